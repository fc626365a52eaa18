// The database login window.
#include "engine/ui/frmsqllogin.h"

#include "ui_frmsqllogin.h"

#include "engine/shared/inifile.h"

#include <QMessageBox>

namespace hall {

namespace {

// Combo1's list indexes are the stored mode numbers.
constexpr int kModeWindows = 0;
// Only this mode enables the user and password boxes. Load shows any stored SqlMode other than 0
// as this mode, and Values writes it back as 1.
constexpr int kModeLogin = 1;

} // namespace

frmSQLLogin::frmSQLLogin(const IniFile &ini, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmSQLLogin), m_ini(ini)
{
    m_ui->setupUi(this);
    // Each driver entry carries its key as data, which Load finds with findData and Values
    // returns. SQLite comes first because index 0 is the fallback for a stored driver that matches
    // no entry.
    m_ui->cboDriver->addItem(QStringLiteral("SQLite (file in the data folder)"),
                             QByteArray("sqlite"));
    m_ui->cboDriver->addItem(QStringLiteral("PostgreSQL server"), QByteArray("postgresql"));
    connect(m_ui->Combo1, &QComboBox::currentIndexChanged, this, &frmSQLLogin::OnModeChanged);
    connect(m_ui->cmdSet, &QPushButton::clicked, this, &frmSQLLogin::OnSetClicked);
    connect(m_ui->Command2, &QPushButton::clicked, this, &frmSQLLogin::OnCloseClicked);
    // Run once by hand so the user and password boxes start out matching the mode index already
    // selected.
    OnModeChanged(m_ui->Combo1->currentIndex());
}

frmSQLLogin::~frmSQLLogin()
{
    delete m_ui;
}

void frmSQLLogin::Load(const SqlLogin &login)
{
    m_ui->txtServer->setText(QString::fromUtf8(login.SqlServer));
    m_ui->txtUser->setText(QString::fromUtf8(login.SqlUser));
    m_ui->txtPsw->setText(QString::fromUtf8(login.SqlPassword));
    m_ui->txtDb->setText(QString::fromUtf8(login.SqlDatabase));
    m_ui->Combo1->setCurrentIndex(login.SqlMode == 0 ? kModeWindows : kModeLogin);
    const int driver = m_ui->cboDriver->findData(login.SqlDriver);
    m_ui->cboDriver->setCurrentIndex(driver < 0 ? 0 : driver);
    // setCurrentIndex signals only on a change, so this call keeps the boxes right when the stored
    // mode equals the mode already shown.
    OnModeChanged(m_ui->Combo1->currentIndex());
}

SqlLogin frmSQLLogin::Values() const
{
    SqlLogin login;
    login.SqlServer = m_ui->txtServer->text().toUtf8();
    login.SqlMode = static_cast<uint8_t>(m_ui->Combo1->currentIndex() == kModeWindows ? 0 : 1);
    login.SqlUser = m_ui->txtUser->text().toUtf8();
    login.SqlPassword = m_ui->txtPsw->text().toUtf8();
    login.SqlDatabase = m_ui->txtDb->text().toUtf8();
    login.SqlDriver = m_ui->cboDriver->currentData().toByteArray();
    return login;
}

void frmSQLLogin::OnModeChanged(int index)
{
    const bool withLogin = index == kModeLogin;
    m_ui->txtUser->setEnabled(withLogin);
    m_ui->txtPsw->setEnabled(withLogin);
}

void frmSQLLogin::OnSetClicked()
{
    const SqlLogin login = Values();
    // The password is checked first: when it fails, nothing is written and the dialog stays open.
    if (!CanStorePassword(login.SqlPassword)) {
        QMessageBox::critical(this, windowTitle(),
                              QStringLiteral("This password cannot be stored. "
                                             "Please use plain letters, digits and signs."));
        return;
    }
    // A failed write also keeps the dialog open and leaves m_loginSet as the caller set it.
    if (!SaveSQLLogin(m_ini, login)) {
        QMessageBox::critical(this, windowTitle(),
                              QStringLiteral("The settings could not be written to ") +
                                  m_ini.Path());
        return;
    }
    // Set before accept() so a caller reading LoginSet after exec() returns sees the stored state.
    m_loginSet = true;
    accept();
}

void frmSQLLogin::OnCloseClicked()
{
    m_loginSet = false;
    reject();
}

} // namespace hall
