// The operator edit dialog.
#include "setup/ui/frmedituser.h"

#include "ui_frmedituser.h"

#include "engine/db/dbnames.h"
#include "engine/vni/univni.h"

#include <QShowEvent>
#include <QValidator>

namespace hall {

namespace {

// Accepts a text whose stored VNI bytes fit its column (a letter may take two).
class StorableText : public QValidator
{
public:
    StorableText(const UniVniTable &uniVni, int size, ::QObject *parent)
        : QValidator(parent), m_uniVni(uniVni), m_size(size)
    {
    }
    State validate(QString &input, int &) const override
    {
        // The whole text is measured in its VNI form, and the validator never answers
        // Intermediate. So a key or paste that would take the bytes past m_size is rejected
        // outright. For example, with a limit of 30, sixteen two-byte letters make 32 bytes and
        // are refused.
        return UnicodeToVni(m_uniVni, input).size() <= m_size ? Acceptable : Invalid;
    }

private:
    const UniVniTable &m_uniVni;
    int m_size;
};

} // namespace

frmEditUser::frmEditUser(const UniVniTable &uniVni, QWidget *parent, bool descriptions)
    : QDialog(parent), m_ui(new Ui::frmEditUser), m_uniVni(uniVni), m_descriptions(descriptions)
{
    m_ui->setupUi(this);
    // Both validators are parented to the dialog, so Qt deletes them with it.
    m_ui->txtUserName->setValidator(new StorableText(uniVni, kOperatorNameSize, this));
    // The box takes 30 characters, as the name's, though the column holds 50 bytes.
    m_ui->txtDesc->setValidator(new StorableText(uniVni, kOperatorDescSize, this));
    m_ui->Label4->setVisible(descriptions);
    m_ui->txtDesc->setVisible(descriptions);
    // With the description row hidden, the height shrinks to the minimum so the hidden row leaves
    // no gap.
    if (!descriptions)
        resize(width(), minimumSizeHint().height());
    // OK records 1 before accepting. showEvent resets it to 0 at each showing, so an earlier OK
    // does not carry over.
    connect(m_ui->cmdAdd, &QPushButton::clicked, this, [this] {
        m_editResult = 1;
        accept();
    });
    // This button closes the dialog as rejected and leaves m_editResult at 0.
    connect(m_ui->cmdSave, &QPushButton::clicked, this, &QDialog::reject);
}

frmEditUser::~frmEditUser()
{
    delete m_ui;
}

void frmEditUser::SetTexts(const QString &userId, const QString &name, const QString &description)
{
    m_ui->txtUserId->setText(userId);
    m_ui->txtUserName->setText(name);
    m_ui->txtDesc->setText(description);
    // The password box is cleared at each fill, so a password typed for one operator is never kept
    // for the next.
    m_ui->txtUserPsw->clear();
}

QString frmEditUser::UserIdText() const
{
    return m_ui->txtUserId->text();
}

QByteArray frmEditUser::NameBytes() const
{
    // The name is converted when it is asked for, from whatever the box holds at that moment.
    return UnicodeToVni(m_uniVni, m_ui->txtUserName->text());
}

std::optional<QByteArray> frmEditUser::DescriptionBytes() const
{
    // Without the box this returns nullopt, which the caller can tell apart from an empty
    // description.
    if (!m_descriptions)
        return std::nullopt;
    return UnicodeToVni(m_uniVni, m_ui->txtDesc->text());
}

QByteArray frmEditUser::PasswordText() const
{
    return m_ui->txtUserPsw->text().toUtf8();
}

void frmEditUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // The dialog is reused between showings, so the result is reset and the focus goes back to
        // the number box each time.
        m_editResult = 0;
        m_ui->txtUserId->setFocus();
    }
}

} // namespace hall
