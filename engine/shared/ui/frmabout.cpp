// The about box.
#include "engine/shared/ui/frmabout.h"

#include "ui_frmabout.h"

#include "engine/shared/ui/aboutinfo.h"
#include "engine/shared/ui/productlogo.h"
#include "engine/shared/ui/sysinfo.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>

#include <iterator>

namespace hall {

namespace {

// The point size that ShowShadowTitle gives the two stacked title labels.
constexpr int kTitlePointSize = 16;

} // namespace

frmAbout::frmAbout(const QString &title, const QString &version, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmAbout), m_version(version)
{
    // setupUi has to run first, because every m_ui widget used below is created in it.
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("About ") + title);
    m_ui->lblVersion->setText(AboutVersionText(version));
    m_ui->Image1->setPixmap(ProductLogoPixmap());
    // The filter lets eventFilter see presses on the logo.
    m_ui->Image1->installEventFilter(this);

    ShowShadowTitle(m_ui->lblTitle_0, m_ui->lblTitle_1, kTitlePointSize);

    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cmdSysInfo, &QPushButton::clicked, this, &frmAbout::OnSysInfoClicked);
    // The size is fixed to the current hint, and each setter that changes a text fixes it again.
    setFixedSize(sizeHint());
}

frmAbout::~frmAbout()
{
    delete m_ui;
}

bool frmAbout::eventFilter(::QObject *watched, QEvent *event)
{
    // Only a press on the logo while m_buildInfoShown is on is looked at.
    if (m_buildInfoShown && watched == m_ui->Image1 && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The modifiers must be exactly Shift, so Shift+Ctrl with a left click does not open the
        // box.
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::ShiftModifier) {
            QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                            BuildInfoText(m_version, m_printerType, m_sqlBuildInfo),
                            QMessageBox::Ok, this);
            box.exec();
            // Returning true consumes the press, so the logo never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::SetVersionText(const QString &text)
{
    m_ui->lblVersion->setText(text);
    setFixedSize(sizeHint());
}

void frmAbout::SetFeatureText(const QString &text)
{
    m_ui->lblFeature->setText(text);
    m_ui->lblFeature->setVisible(!text.isEmpty());
    setFixedSize(sizeHint());
}

void frmAbout::SetMakerLines(const QStringList &lines)
{
    QLabel *const labels[] = {m_ui->lblMaker_0, m_ui->lblMaker_1, m_ui->lblMaker_2};
    // Two lines, for example, fill labels 0 and 1, while label 2 is emptied and hidden; a fourth
    // line is never shown.
    for (int i = 0; i < std::ssize(labels); ++i) {
        labels[i]->setText(i < lines.size() ? lines.at(i) : QString());
        labels[i]->setVisible(i < lines.size());
    }
    setFixedSize(sizeHint());
}

void frmAbout::OnSysInfoClicked()
{
    // An empty m_sysInfoPaths makes the tool search the PATH.
    StartSysInfo(this, m_sysInfoPaths);
}

} // namespace hall
