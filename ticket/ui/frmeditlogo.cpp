// The logo editor window.
#include "ticket/ui/frmeditlogo.h"

#include "engine/shared/inifile.h"
#include "ticket/design/logoedit.h"
#include "ticket/design/zoomedpicture.h"
#include "ticket/ui/datafiledialog.h"
#include "ticket/ui/zoomedview.h"
#include "ui_frmeditlogo.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

namespace hall {

namespace {

// The section and key of Corsys.ini that CloseLogo writes the label's text to.
constexpr char kLogo[] = "Logo";
constexpr char kFilenameKey[] = "Filename";

// Every message box of the editor takes the application's display name as its title.
QString BoxTitle()
{
    return QGuiApplication::applicationDisplayName();
}

} // namespace

frmEditLogo::frmEditLogo(const IniFile &corsys, QString dataPath, const LogoLimits &limits,
                         QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmEditLogo), m_corsys(corsys), m_dataPath(std::move(dataPath)),
      m_limits(limits)
{
    // setupUi must come first: picView exists only after it, and the zoomed view is then put
    // inside that scroll area as its widget.
    m_ui->setupUi(this);
    m_picEdit = new ZoomedView;
    m_picEdit->setObjectName(QStringLiteral("picEdit"));
    m_ui->picView->setWidget(m_picEdit);

    auto *bar = new QMenuBar(this);
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnFile"));
    // Each action is named so it can be reached with findChild; the lambda returns the action so
    // Save's can be kept and enabled later.
    auto add = [this, file](const QString &text, const char *name, auto slot) {
        QAction *action = file->addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    add(QStringLiteral("&New"), "mnNew", &frmEditLogo::New);
    add(QStringLiteral("&Open"), "mnOpen", &frmEditLogo::Open);
    m_mnSave = add(QStringLiteral("&Save"), "mnSave", &frmEditLogo::Save);
    file->addSeparator();
    add(QStringLiteral("&Close"), "mnExit", &frmEditLogo::CloseLogo);
    // The dialog has no menu bar of its own, so the bar is set on the layout that setupUi gave the
    // dialog.
    layout()->setMenuBar(bar);
    // Nothing to save before New or Open.
    m_mnSave->setEnabled(false);

    connect(m_picEdit, &ZoomedView::PenDown, this, &frmEditLogo::OnPenDown);
    connect(m_picEdit, &ZoomedView::PenMoved, this, &frmEditLogo::OnPenMoved);
    // Releasing the button only ends the drag; later moves show the pixel under the cursor instead
    // of painting.
    connect(m_picEdit, &ZoomedView::PenUp, this, [this] { m_penDown = false; });
}

frmEditLogo::~frmEditLogo()
{
    delete m_ui;
}

const QImage &frmEditLogo::Picture() const
{
    return m_picEdit->Picture();
}

bool frmEditLogo::SaveLogo()
{
    if (Picture().isNull())
        return false;
    QString path = m_logoPath;
    // A picture from New has no file yet, so a bmp name in the data folder is asked for; a
    // cancelled choice or a failed write leaves m_logoPath as it was.
    if (m_logoUntitled) {
        path = ChooseDataFile(this, m_dataPath, logotext::kFilter, QStringLiteral("bmp"), true);
        if (path.isEmpty())
            return false;
    }
    if (!WriteBitmap24(Picture(), path)) {
        QMessageBox::critical(this, BoxTitle(),
                              QStringLiteral("The logo could not be saved to %1.").arg(path));
        return false;
    }
    m_logoPath = path;
    return true;
}

bool frmEditLogo::LoadLogoFile(const QString &path)
{
    Bitmap24 bitmap;
    const BitmapStatus status = ReadBitmap24(path, bitmap);
    // A file error is shown with its path as critical; any other status but Read is a warning, and
    // an oversize picture gets the limits' text; in every failed case no member changes, so the
    // picture shown stays.
    if (status == BitmapStatus::FileError) {
        QMessageBox::critical(this, BoxTitle(),
                              QStringLiteral("%1: %2").arg(BitmapStatusText(status), path));
        return false;
    }
    if (status != BitmapStatus::Read) {
        QMessageBox::warning(this, BoxTitle(), BitmapStatusText(status));
        return false;
    }
    if (!LogoFits(bitmap, m_limits)) {
        QMessageBox::warning(this, BoxTitle(), LogoTooLargeText(m_limits));
        return false;
    }
    m_logoPixels = std::move(bitmap);
    m_picEdit->Draw(m_logoPixels);
    // These sizes are the bounds PaintPixelOnBitmap checks every dot against.
    m_logoWidth = static_cast<int16_t>(m_logoPixels.width);
    m_logoHeight = static_cast<int16_t>(m_logoPixels.height);
    m_logoPath = path;
    return true;
}

void frmEditLogo::resizeView()
{
    m_picEdit->FitToPicture();
}

void frmEditLogo::ShowPixelVal(int xTwips, int yTwips)
{
    m_ui->lblPixprop->setText(PixelPropText(ChangePosition(xTwips), ChangePosition(yTwips)));
}

void frmEditLogo::doPenAction(Qt::MouseButtons buttons, int x, int y)
{
    PaintPixelOnBitmap(x, y, PenColour(buttons));
    m_logoModified = true;
}

void frmEditLogo::PaintPixelOnBitmap(int x, int y, QRgb colour)
{
    // Dots off the picture are dropped: on a 100×50 logo, x = 100 or y = -1 paints nothing.
    if (x >= 0 && x < m_logoWidth && y >= 0 && y < m_logoHeight)
        m_picEdit->SetDot(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
}

void frmEditLogo::OnPenDown(Qt::MouseButtons buttons, int xTwips, int yTwips)
{
    m_penDown = true;
    doPenAction(buttons, ChangePosition(xTwips), ChangePosition(yTwips));
}

void frmEditLogo::OnPenMoved(Qt::MouseButtons buttons, int xTwips, int yTwips)
{
    // With the button held each move paints the next dot of the stroke; otherwise it only shows
    // the position under the cursor.
    if (m_penDown)
        doPenAction(buttons, ChangePosition(xTwips), ChangePosition(yTwips));
    else
        ShowPixelVal(xTwips, yTwips);
}

bool frmEditLogo::AskToSave()
{
    // With no picture there is nothing to save.
    if (!m_logoModified || Picture().isNull())
        return true;
    QMessageBox box(QMessageBox::NoIcon, BoxTitle(), logotext::kSaveQuestion,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    // Cancel, or closing the box, returns false, and the command that asked stops.
    switch (box.exec()) {
    case QMessageBox::Yes:
        // A save cancelled or failed keeps the picture: the command does not go on.
        return SaveLogo();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void frmEditLogo::New()
{
    if (!AskToSave())
        return;
    m_logoUntitled = true;
    m_ui->Label1->setText(logotext::kNewLogo);
    // The blank picture is sized from the limits, and resizeView below fits the view to it once it
    // is drawn.
    m_logoPixels = NewLogoBitmap(m_limits);
    m_logoWidth = static_cast<int16_t>(m_logoPixels.width);
    m_logoHeight = static_cast<int16_t>(m_logoPixels.height);
    m_logoPath.clear();
    m_picEdit->Draw(m_logoPixels);
    resizeView();
    // From here on a picture exists, so Save stays enabled.
    m_mnSave->setEnabled(true);
}

void frmEditLogo::Open()
{
    if (!AskToSave())
        return;
    const QString path =
        ChooseDataFile(this, m_dataPath, logotext::kFilter, QStringLiteral("bmp"), false);
    // A cancelled choice or an unreadable file returns before anything else, so the label and the
    // flags keep their old values.
    if (path.isEmpty() || !LoadLogoFile(path))
        return;
    resizeView();
    // The label shows the file, and CloseLogo writes whatever this label holds to [Logo] Filename.
    m_ui->Label1->setText(path);
    m_logoModified = false;
    m_logoUntitled = false;
    m_mnSave->setEnabled(true);
}

void frmEditLogo::Save()
{
    if (!SaveLogo())
        return;
    m_logoModified = false;
    m_logoUntitled = false;
}

bool frmEditLogo::CloseLogo()
{
    if (!AskToSave())
        return false;
    // The text goes through the local file-name encoding; a failed write is only reported, and the
    // window closes anyway.
    if (!m_corsys.WriteIni(kLogo, kFilenameKey, QFile::encodeName(m_ui->Label1->text())))
        QMessageBox::critical(
            this, BoxTitle(),
            QStringLiteral("Could not write [Logo] Filename to %1.").arg(m_corsys.Path()));
    // The flag tells closeEvent, should the close started by reject reach it, that the question
    // was already answered, so it is not asked twice.
    m_closing = true;
    QDialog::reject();
    m_closing = false;
    return true;
}

void frmEditLogo::closeEvent(QCloseEvent *event)
{
    // The frame's close box closes as "&Close" does.
    if (m_closing || CloseLogo())
        event->accept();
    else
        event->ignore();
}

// The result is dropped: after Cancel in the question the window simply stays open.
void frmEditLogo::reject()
{
    // Esc closes as "&Close" does.
    CloseLogo();
}

} // namespace hall
