// The splash window.
#include "mainapp/ui/frmsplash.h"

#include "ui_frmsplash.h"

#include "engine/shared/filenames.h"
#include "engine/shared/ui/aboutinfo.h"
#include "engine/shared/ui/productlogo.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPixmap>

#include <cmath>

namespace hall {

namespace {

constexpr int kTitlePointSize = 18;
constexpr int kLogoSize = 96;

} // namespace

// A frameless splash-screen window with no title bar.
frmSplash::frmSplash(const QString &programFolder, const QString &fileVersion, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_ui(new Ui::frmSplash)
{
    m_ui->setupUi(this);
    ShowShadowTitle(m_ui->Label1_0, m_ui->Label1_1, kTitlePointSize);
    // A logo file that is missing or cannot be read leaves the drawn one.
    QPixmap logo;
    // The logo is looked up without regard to case. A file that is missing or fails to load falls
    // back to the drawn logo at 96 pixels.
    const QString logoFile = FindFileNoCase(programFolder, QString::fromLatin1(kSplashLogoFile));
    if (!QFileInfo::exists(logoFile) || !logo.load(logoFile))
        logo = ProductLogoPixmap(kLogoSize);
    m_ui->Image2->setPixmap(logo);
    m_ui->lblVersion->setText(VersionBuildText(fileVersion));
    m_ui->lblProductName->setText(QString::fromLatin1(kSplashProductName));
    // The frame, the image and both title labels are filtered, so a click on any of them closes
    // the splash.
    for (QWidget *w :
         {static_cast<QWidget *>(m_ui->Frame1), static_cast<QWidget *>(m_ui->Image2),
          static_cast<QWidget *>(m_ui->Label1_0), static_cast<QWidget *>(m_ui->Label1_1)})
        w->installEventFilter(this);
    // Marks the window loaded so that only the first close emits Unloaded.
    m_loaded = true;
}

frmSplash::~frmSplash()
{
    delete m_ui;
}

void frmSplash::SetStatus(float seconds)
{
    // Truncates toward zero: 2.9 shows "2" and -0.5 shows "0". repaint draws at once rather than
    // waiting for the event loop.
    m_ui->lblStatus->setText(QString::number(static_cast<long>(std::trunc(seconds))));
    repaint();
}

void frmSplash::SetStatusText(const QString &text)
{
    m_ui->lblStatus->setText(text);
    repaint();
}

// Any mouse press on a filtered widget closes the window and is consumed; other events pass on.
bool frmSplash::eventFilter(::QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Any key closes the splash.
void frmSplash::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    close();
}

// Unloaded is emitted once; closes after the first find the flag cleared and return.
void frmSplash::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (!m_loaded)
        return;
    m_loaded = false;
    emit Unloaded();
}

} // namespace hall
