// The program's message box.
#include "engine/shared/ui/frmmsgbox.h"

#include "ui_frmmsgbox.h"

#include <QStyle>

namespace hall {

frmMsgBox::frmMsgBox(const QString &text, int buttons, int icon, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmMsgBox)
{
    m_ui->setupUi(this);
    // The caption is left empty on purpose.
    setWindowTitle(QString());
    m_ui->Label->setText(text);
    // Both pictures are drawn at the style's message-box icon size, and only one of them is then
    // shown.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_ui->PicExclamation->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
    m_ui->picCritical->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(size, size));
    // Any value other than kMsgBoxExclamation, for example 1 or 7, shows the critical picture.
    const bool critical = icon != kMsgBoxExclamation;
    m_ui->PicExclamation->setVisible(!critical);
    m_ui->picCritical->setVisible(critical);
    // Any value other than kMsgBoxOkCancel leaves OK as the only button.
    m_ui->cmdCancel->setVisible(buttons == kMsgBoxOkCancel);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, [this] {
        // This is the only place that sets m_okPressed, so Cancel, Esc and closing from the frame
        // all leave it false.
        m_okPressed = true;
        accept();
    });
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmMsgBox::~frmMsgBox()
{
    delete m_ui;
}

bool ShowMessageBox(QWidget *parent, const QString &text, int buttons, int icon)
{
    // The box lives on the stack, and exec() blocks until it is closed.
    frmMsgBox box(text, buttons, icon, parent);
    box.exec();
    return box.OkPressed();
}

} // namespace hall
