// The about box.
#include "engine/shared/ui/frmabout.h"

#include "ui_frmabout.h"

#include "engine/shared/ui/aboutinfo.h"
#include "engine/shared/ui/sysinfo.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <iterator>

namespace hall {

namespace {

constexpr int kLogoSize = 64;
constexpr int kTitlePointSize = 16;
constexpr int kShadowOffset = 2; // the second title lies behind the first as its shadow

// The logo: a ticket with a number on it.
QPixmap LogoPixmap()
{
    QPixmap pixmap(kLogoSize, kLogoSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 3));
    painter.setBrush(QColor(0xe8, 0xf0, 0xfa));
    painter.drawRoundedRect(QRectF(6, 10, 52, 44), 6, 6);
    painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 2, Qt::DashLine));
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
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("About ") + title);
    m_ui->lblVersion->setText(AboutVersionText(version));
    m_ui->Image1->setPixmap(LogoPixmap());
    m_ui->Image1->installEventFilter(this);

    QFont titleFont = m_ui->lblTitle_0->font();
    titleFont.setPointSize(kTitlePointSize);
    titleFont.setBold(true);
    m_ui->lblTitle_0->setFont(titleFont);
    m_ui->lblTitle_1->setFont(titleFont);
    m_ui->lblTitle_1->setContentsMargins(kShadowOffset, kShadowOffset, 0, 0);
    QPalette shadow = m_ui->lblTitle_1->palette();
    shadow.setColor(QPalette::WindowText, palette().color(QPalette::Mid));
    m_ui->lblTitle_1->setPalette(shadow);
    m_ui->lblTitle_0->setContentsMargins(0, 0, kShadowOffset, kShadowOffset);
    m_ui->lblTitle_0->raise();

    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cmdSysInfo, &QPushButton::clicked, this, &frmAbout::OnSysInfoClicked);
    setFixedSize(sizeHint());
}

frmAbout::~frmAbout()
{
    delete m_ui;
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (m_buildInfoShown && watched == m_ui->Image1 && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::ShiftModifier) {
            QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                            BuildInfoText(m_version, m_printerType), QMessageBox::Ok, this);
            box.exec();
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
    for (int i = 0; i < std::ssize(labels); ++i) {
        labels[i]->setText(i < lines.size() ? lines.at(i) : QString());
        labels[i]->setVisible(i < lines.size());
    }
    setFixedSize(sizeHint());
}

void frmAbout::OnSysInfoClicked()
{
    StartSysInfo(this, m_sysInfoPaths);
}

} // namespace hall
