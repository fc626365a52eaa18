// The operator edit dialog.
#include "setup/ui/frmedituser.h"

#include "ui_frmedituser.h"

#include "engine/db/dbnames.h"
#include "engine/vni/univni.h"

#include <QShowEvent>
#include <QValidator>

namespace hall {

namespace {

// Accepts a name whose stored VNI bytes fit the column (a letter may take two).
class StorableName : public QValidator
{
public:
    StorableName(const UniVniTable &uniVni, QObject *parent) : QValidator(parent), m_uniVni(uniVni)
    {
    }
    State validate(QString &input, int &) const override
    {
        return UnicodeToVni(m_uniVni, input).size() <= kOperatorNameSize ? Acceptable : Invalid;
    }

private:
    const UniVniTable &m_uniVni;
};

} // namespace

frmEditUser::frmEditUser(const UniVniTable &uniVni, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmEditUser), m_uniVni(uniVni)
{
    m_ui->setupUi(this);
    m_ui->txtUserName->setValidator(new StorableName(uniVni, this));
    connect(m_ui->cmdAdd, &QPushButton::clicked, this, [this] {
        m_editResult = 1;
        accept();
    });
    connect(m_ui->cmdSave, &QPushButton::clicked, this, &QDialog::reject);
}

frmEditUser::~frmEditUser()
{
    delete m_ui;
}

void frmEditUser::SetTexts(const QString &userId, const QString &name)
{
    m_ui->txtUserId->setText(userId);
    m_ui->txtUserName->setText(name);
    m_ui->txtUserPsw->clear();
}

QString frmEditUser::UserIdText() const
{
    return m_ui->txtUserId->text();
}

QByteArray frmEditUser::NameBytes() const
{
    return UnicodeToVni(m_uniVni, m_ui->txtUserName->text());
}

QByteArray frmEditUser::PasswordText() const
{
    return m_ui->txtUserPsw->text().toUtf8();
}

void frmEditUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        m_editResult = 0;
        m_ui->txtUserId->setFocus();
    }
}

} // namespace hall
