// The logo editor "LoGo editor": a new white logo of the printer's largest size or a
// 24-bit bitmap file of the data folder's Data, shown zoomed four pixels a dot; the left
// button alone paints a dot grey (printed), any other button white; the result saved as a
// 24-bit bitmap file. Opened modally from the ticket designer.
#pragma once

#include "ticket/forms/bitmapfile.h"
#include "ticket/forms/logoimage.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QAction;

namespace Ui {
class frmEditLogo;
}

namespace hall {

class IniFile;
class ZoomedView;

class frmEditLogo : public QDialog
{
    Q_OBJECT

public:
    // `corsys` must outlive the window; `dataPath` holds the Data folder of the logos;
    // `limits` is the largest picture the program's printers take.
    frmEditLogo(const IniFile &corsys, QString dataPath, const LogoLimits &limits = {},
                QWidget *parent = nullptr);
    ~frmEditLogo() override;

    // The window's operations, as the menus and the pen run them.
    // Saves the picture, asking for a file first while it is untitled; true when written.
    bool SaveLogo();
    // Reads a file into the editing area; false, with the picture kept, for a file that
    // cannot be read or is larger than the printer's logo.
    bool LoadLogoFile(const QString &path);
    void resizeView();
    void ShowPixelVal(int xTwips, int yTwips);
    void doPenAction(Qt::MouseButtons buttons, int x, int y);
    void PaintPixelOnBitmap(int x, int y, QRgb colour);

    // The menu commands.
    void New();
    void Open();
    void Save();
    // Close: the question, [Logo] Filename, the window closed; false when it stays open.
    bool CloseLogo();

    bool LogoModified() const { return m_logoModified; }
    bool LogoUntitled() const { return m_logoUntitled; }
    int16_t LogoWidth() const { return m_logoWidth; }
    int16_t LogoHeight() const { return m_logoHeight; }
    const QString &LogoPath() const { return m_logoPath; }
    const QImage &Picture() const;
    ZoomedView *EditingArea() const { return m_picEdit; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // The question before a changed picture is left: true to go on (No, or Yes and the
    // picture written).
    bool AskToSave();
    void OnPenDown(Qt::MouseButtons buttons, int xTwips, int yTwips);
    void OnPenMoved(Qt::MouseButtons buttons, int xTwips, int yTwips);

    Ui::frmEditLogo *m_ui = nullptr;
    const IniFile &m_corsys;
    QString m_dataPath;
    ZoomedView *m_picEdit = nullptr;
    QAction *m_mnSave = nullptr;

    bool m_logoModified = false;
    bool m_logoUntitled = false;
    int16_t m_logoWidth = 0;
    int16_t m_logoHeight = 0;
    QString m_logoPath;
    bool m_penDown = false;
    Bitmap24 m_logoPixels;
    LogoLimits m_limits;
    bool m_closing = false; // CloseLogo has decided: the close goes through
};

} // namespace hall
