// The configuration program's windows over a working file of a small hall, offscreen: the
// start with the database dialog answered, the bus on the emulator's pseudo-terminal.
#pragma once

#include "cfgprog/cfgprogram.h"
#include "cfgprog/ui/cfgwindows.h"
#include "cfgprog/ui/frmmain.h"
#include "engine/shared/programprofile.h"
#include "tests/cfgprog/cfgfolder.h"
#include "tests/support/busemulator.h"
#include "tests/support/fakeclock.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>

#include <gtest/gtest.h>

namespace hall::test {

// Answers the file dialog as it is shown: the file given, or Cancel for an empty one.
class FileDialogAnswerer final : public ::QObject
{
public:
    explicit FileDialogAnswerer(QString file) : m_file(std::move(file))
    {
        qApp->installEventFilter(this);
    }
    ~FileDialogAnswerer() override { qApp->removeEventFilter(this); }

    QStringList filters;
    QString folder;
    int shown = 0;

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (dialog == nullptr || event->type() != QEvent::Show)
            return false;
        ++shown;
        filters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        QMetaObject::invokeMethod(
            dialog,
            [dialog, file = m_file] {
                SaveScreenshot(dialog, QStringLiteral("orvincfg_database_dialog"));
                if (file.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(file);
                static_cast<QDialog *>(dialog)->accept();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QString m_file;
};

class CfgWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("Corbase.mdb"),
                                        CfgFolder::SmallHall(QStringLiteral("working"))));
        folder.Write(QStringLiteral("Corsys.ini"),
                     "[Comm]\r\nDevice=" + emulator.DevicePath() + "\r\nBaud=9600\r\n");
        windows.Attach(program);
    }
    QList<QByteArray> Log() const { return folder.LogLines(clock.Today().day()); }
    // The start with Corbase.mdb chosen; the main window, or null when the start failed.
    hall::frmMain *StartOnTheWorkingFile()
    {
        FileDialogAnswerer dialog(folder.File(QStringLiteral("Corbase.mdb")));
        return program.Main() ? windows.MainWindow() : nullptr;
    }

    hall::test::FakeClock clock;
    CfgFolder folder;
    hall::test::BusEmulator emulator;
    int quits = 0;
    hall::CfgWindows windows{[this] { ++quits; }};
    hall::CfgProgram program{folder.Path(), hall::MakeProgramProfile(hall::Program::Orvincfg),
                             clock, windows};
};

} // namespace hall::test
