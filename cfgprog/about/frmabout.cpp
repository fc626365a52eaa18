// The about box.
#include "cfgprog/about/frmabout.h"

#include "ui_frmabout.h"

#include "cfgprog/about/aboutinfo.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace hall {

namespace {

// Side of the square pixmap in pixels; every coordinate drawn in LogoPixmap assumes a 64 by 64
// square.
constexpr int kLogoSize = 64;
constexpr int kTitlePointSize = 16;
constexpr int kShadowOffset = 2; // the second title lies behind the first as its shadow

// The logo: a ticket with a number on it.
QPixmap LogoPixmap()
{
    QPixmap pixmap(kLogoSize, kLogoSize);
    // The pixmap starts transparent, so the corners outside the rounded ticket show the label's
    // own background.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 3));
    painter.setBrush(QColor(0xe8, 0xf0, 0xfa));
    painter.drawRoundedRect(QRectF(6, 10, 52, 44), 6, 6);
    painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 2, Qt::DashLine));
    // A dashed line at x = 20 divides the ticket; the text is centred in the 34-pixel-wide area to
    // its right (22 to 56).
    painter.drawLine(QPointF(20, 12), QPointF(20, 52));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(QColor(0x1f, 0x4e, 0x8c));
    painter.drawText(QRectF(22, 10, 34, 44), Qt::AlignCenter, QStringLiteral("12"));
    return pixmap;
}

} // namespace

frmAbout::frmAbout(const QString &title, const QString &version, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmAbout), m_version(version)
{
    // setupUi creates every widget that m_ui names, so it must run before any m_ui-> access below.
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("About ") + title);
    m_ui->lblVersion->setText(AboutVersionText(version));
    m_ui->Image1->setPixmap(LogoPixmap());
    // Presses on the logo label then pass through frmAbout::eventFilter first, which is where
    // Shift+click is caught.
    m_ui->Image1->installEventFilter(this);

    QFont titleFont = m_ui->lblTitle_0->font();
    titleFont.setPointSize(kTitlePointSize);
    titleFont.setBold(true);
    m_ui->lblTitle_0->setFont(titleFont);
    m_ui->lblTitle_1->setFont(titleFont);
    // The shadow's text is pushed 2 px right and down, and the front label gets the same 2 px on
    // its other sides, so both labels have the same total margins and size hints.
    m_ui->lblTitle_1->setContentsMargins(kShadowOffset, kShadowOffset, 0, 0);
    QPalette shadow = m_ui->lblTitle_1->palette();
    // The shadow colour comes from the dialog's Mid palette role, so it follows the active style.
    shadow.setColor(QPalette::WindowText, palette().color(QPalette::Mid));
    m_ui->lblTitle_1->setPalette(shadow);
    m_ui->lblTitle_0->setContentsMargins(0, 0, kShadowOffset, kShadowOffset);
    // Raised so the front title is painted over its shadow label.
    m_ui->lblTitle_0->raise();

    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cmdSysInfo, &QPushButton::clicked, this, &frmAbout::OnSysInfoClicked);
    // Default sink: a modal box titled with the application name, with a Critical icon or none.
    // SetMessageSink can replace it, or clear it so that ShowMessage shows nothing.
    m_messages = [](QWidget *parent, const QString &text, bool critical) {
        QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::NoIcon,
                        QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
        box.exec();
    };
    // Taken after the title fonts are enlarged, so the fixed size fits them; the dialog cannot be
    // resized.
    setFixedSize(sizeHint());
}

frmAbout::~frmAbout()
{
    // m_ui is allocated with new in the constructor and owned only here.
    delete m_ui;
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses on the logo are examined; every other object or event goes to the base filter.
    if (watched == m_ui->Image1 && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The modifiers must be exactly Shift: Shift+Ctrl, or a plain click, does not show the
        // build information.
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::ShiftModifier) {
            // m_printerType stays 0 unless SetPrinterType was called before the click.
            ShowMessage(BuildInfoText(m_version, m_printerType), false);
            // Returning true consumes the press, so the label never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::OnSysInfoClicked()
{
    // An empty m_sysInfoPaths makes the tool search the PATH; a failed start shows
    // kSysInfoUnavailable as a critical box.
    if (!StartSysInfo(SysInfoTools(), m_sysInfoPaths))
        ShowMessage(QString::fromLatin1(kSysInfoUnavailable), true);
}

void frmAbout::ShowMessage(const QString &text, bool critical)
{
    // An empty std::function would throw if called, so a cleared sink silently drops the message.
    if (m_messages)
        m_messages(this, text, critical);
}

} // namespace hall
