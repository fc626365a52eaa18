// The ticket designer on the seeded hall's engine, offscreen: drags into the layout, the
// format buttons, the layout files and settings, the close questions, and the sends to one
// dispenser and to all of them over the emulated bus while the hall is served.
#include "ticket/ui/frmdesignticket.h"

#include "engine/qman/formuploadjob.h"
#include "engine/shared/inifile.h"
#include "tests/engine/qman/scanrunner.h"
#include "tests/setup/hallwindowfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "tests/ticket/forms/ticketdata.h"
#include "ticket/ui/layoutedit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>

using hall::frmDesignTicket;
using hall::test::Answer;
using hall::test::BoxAnswerer;
using hall::test::DialogAnswerer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;
using namespace std::chrono_literals;

namespace {

// Passed to QSignalSpy::wait, so a send that never signals its end fails the test after 30 s
// instead of hanging.
constexpr auto kPatience = 30000; // ms a test waits for a send to end

// Each test opens the designer over the fixture's engine, options and data folder. The helpers
// below find widgets by object name, drive drags and sends, and read Corsys.ini back.
class DesignTicket : public hall::test::HallWindowFixture
{
protected:
    // The window as the main window opens it.
    frmDesignTicket &Open(const hall::UnitPauses &pauses = hall::UnitPauses::NoPauses(),
                          const hall::DesignProfile &profile = hall::MainDesignProfile())
    {
        // Assigning a new window destroys the one from an earlier Open, so a reopening builds a
        // fresh designer that reads its settings and last layout again.
        window = std::make_unique<frmDesignTicket>(engine, options, corsys,
                                                   hall::test::GeneratedVniTables(), uniVni,
                                                   m_dir.Path(), pauses, nullptr, profile);
        window->show();
        window->activateWindow();
        // The window must be active for the key clicks that later tests send to its focused combo
        // boxes.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
    // The lookup is by object name, so the names used in these tests are the window's own widget
    // names; an unknown name yields nullptr.
    template <typename W> W *Child(const char *name) const
    {
        return window->findChild<W *>(QString::fromLatin1(name));
    }
    bool Checked(const char *name) const { return Child<QRadioButton>(name)->isChecked(); }
    QString Text() const { return window->Layout()->toPlainText(); }
    // QTextCursor::selectedText returns a paragraph break as U+2029, not as "\n".
    QString Selected() const { return window->Layout()->textCursor().selectedText(); }
    // Drags entry `row` of a token list onto the layout and drops it at `at`.
    void Drag(const char *list, int row, QPoint at)
    {
        auto *source = Child<QListWidget>(list);
        // The list's own model builds the drag data for that row, exactly as a real drag would.
        // The unique_ptr owns the new QMimeData for the whole sequence.
        std::unique_ptr<QMimeData> data(
            source->model()->mimeData({source->model()->index(row, 0)}));
        ASSERT_NE(data, nullptr);
        QWidget *target = window->Layout()->viewport();
        // Enter, move and drop are sent straight to the viewport in the order a real drag delivers
        // them, without the platform's drag loop.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    void ChoosePrinter(const QString &text)
    {
        auto *list = Child<QComboBox>("cboPrinters");
        // findText needs the exact entry text. A miss fails the test and prints the text that was
        // sought.
        const int index = list->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        list->setCurrentIndex(index);
    }
    // Presses "Send to Printer" and waits for the send's messages.
    bool SendAndWait(const std::function<void()> &send)
    {
        // The spy is attached before the send starts. wait returns false if SendEnded does not
        // arrive within kPatience.
        QSignalSpy ended(window.get(), &frmDesignTicket::SendEnded);
        send();
        return ended.wait(kPatience);
    }
    // Form files are looked for in the data folder's root, not in its Data subfolder.
    bool FormFile(const QString &name) const { return QFile::exists(m_dir.File(name)); }
    QByteArray Ini(const char *section, const char *key) const
    {
        QByteArray value;
        corsys.ReadIni(section, key, value);
        return value;
    }
    // Every dispenser but those listed is something else here.
    void OnlyDispensers(std::initializer_list<int16_t> kept)
    {
        // A listed dispenser keeps its type; any other becomes a BusCounter. With an empty list
        // the printer box offers only "All".
        for (const int16_t q : {seeded::Dispenser, seeded::AskingDispenser, seeded::HubDispenser})
            if (std::find(kept.begin(), kept.end(), q) == kept.end())
                Object(q).d_Type = hall::DeviceType::BusCounter;
    }

    // corsys is declared before window, so the window, which was handed corsys when built, is
    // destroyed first.
    hall::IniFile corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
    std::unique_ptr<frmDesignTicket> window;
};

} // namespace

TEST_P(DesignTicket, DraggedTokensGoInAtTheCaretSelected)
{
    // A .bmp file and a .txt file go into Data; only the bitmap should appear in the logo list.
    hall::test::WriteLogo(m_dir, QStringLiteral("logo.bmp"), hall::test::LogoPicture(8, 8));
    m_dir.Write(QStringLiteral("Data/notes.txt"), "not a logo");
    Open();
    auto *fields = Child<QListWidget>("lstFields");
    ASSERT_EQ(fields->count(), 8);
    EXPECT_EQ(fields->item(7)->text(), QStringLiteral("Time wait "));
    auto *logos = Child<QListWidget>("fileLogos");
    ASSERT_EQ(logos->count(), 1);
    EXPECT_EQ(logos->item(0)->text(), QStringLiteral("logo.bmp"));
    auto *printers = Child<QComboBox>("cboPrinters");
    QStringList texts;
    for (int i = 0; i < printers->count(); ++i)
        texts << printers->itemText(i);
    // The printer box starts with "All", then each dispenser's name with its bus address.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("All"), QStringLiteral("Dispenser (32)"),
                                  QStringLiteral("Asking dispenser (33)"),
                                  QStringLiteral("Hub dispenser (34)")}));

    // A drop into the empty layout inserts the token, selects it and marks the layout modified.
    Drag("lstFields", 3, QPoint(100, 100));
    EXPECT_EQ(Text(), QStringLiteral("$VAR(3)"));
    EXPECT_EQ(Selected(), QStringLiteral("$VAR(3)"));
    EXPECT_TRUE(window->LayoutModified());

    // Dropped far past the text: it still goes in at the caret, the start of the selection.
    Drag("fileLogos", 0, QPoint(300, 200));
    // The new token lands before the earlier one, at position 0 where the caret was, not at the
    // drop point.
    EXPECT_EQ(Text(), QStringLiteral("$BMP(logo.bmp)$VAR(3)"));
    EXPECT_EQ(Selected(), QStringLiteral("$BMP(logo.bmp)"));
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmDesignTicket"));
}

TEST_P(DesignTicket, TheLaterBuildOffersSevenFieldsAndNamesItsSecondPrinterFamily)
{
    Open(hall::UnitPauses::NoPauses(),
         hall::MainDesignProfile(hall::MakeProgramProfile(hall::Program::Orvinsql)));
    auto *fields = Child<QListWidget>("lstFields");
    ASSERT_EQ(fields->count(), 7);
    EXPECT_EQ(fields->item(6)->text(), QStringLiteral("Date English (6)"));
    Drag("lstFields", 6, QPoint(100, 100));
    EXPECT_EQ(Text(), QStringLiteral("$VAR(6)"));

    auto *kinds = Child<QComboBox>("cboPrinterType");
    ASSERT_EQ(kinds->count(), 3);
    EXPECT_EQ(kinds->itemText(1), QStringLiteral("EPSON,CITIZEN"));
    kinds->setFocus();
    // One key press moves the type from index 0 to 1. The choice is stored at once, in the options
    // and in Corsys.ini, with no save.
    QTest::keyClick(kinds, Qt::Key_Down);
    EXPECT_EQ(kinds->currentText(), QStringLiteral("EPSON,CITIZEN"));
    EXPECT_EQ(options.PrinterType, 1);
    EXPECT_EQ(Ini("options", "PrinterType"), "1");
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmDesignTicketLater"));
}

TEST_P(DesignTicket, TheFormatButtonsShowTheSelectionAndSetIt)
{
    Open();
    hall::LayoutEdit *layout = window->Layout();
    QTextCursor cursor = layout->textCursor();
    cursor.insertText(QStringLiteral("plain "));
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontWeight(QFont::Bold);
    red.setFontPointSize(12);
    cursor.insertText(QStringLiteral("Red"), red);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // setBlockFormat centres the whole block, "plain " included.
    cursor.setBlockFormat(centred);

    // "plain " takes positions 0 to 5 and "Red" takes 6 to 8, so this selects just "Red".
    cursor.setPosition(6);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    layout->setTextCursor(cursor);
    EXPECT_TRUE(Checked("optColor1"));
    EXPECT_TRUE(Checked("optEffect1"));
    EXPECT_TRUE(Checked("optSize1"));
    EXPECT_TRUE(Checked("optAlign2"));
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmDesignTicket-formats"));

    // The buttons set the format of the selection.
    cursor.setPosition(0);
    // Positions 0 to 5 select "plain", which has default formats, so every group shows its first
    // button.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    layout->setTextCursor(cursor);
    EXPECT_TRUE(Checked("optColor0"));
    EXPECT_TRUE(Checked("optEffect0"));
    EXPECT_TRUE(Checked("optSize0"));
    // The buttons act on the current selection: size 2 is 22 points, colour 2 is 192 grey, and
    // align 1 is right. The checks read the first fragment and the first block.
    Child<QRadioButton>("optSize2")->click();
    Child<QRadioButton>("optColor2")->click();
    Child<QRadioButton>("optAlign1")->click();
    const QTextCharFormat set = layout->document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(set.fontPointSize(), 22);
    EXPECT_EQ(set.foreground().color(), QColor(192, 192, 192));
    EXPECT_TRUE(layout->document()->begin().blockFormat().alignment() & Qt::AlignRight);
}

TEST_P(DesignTicket, ASendToOneDispenserWritesItsOwnFormWhileTheHallIsServed)
{
    // Dispenser number 7 names the form file Ticket7.bin instead of the shared Ticket.bin.
    Object(seeded::Dispenser).d_Number = 7;
    KeepOnly({seeded::Counter1, seeded::Dispenser});
    hall::test::EmulatedUnit &keypad = AddUnit(1, UnitKind::CounterKeypad);
    hall::test::EmulatedUnit &dispenser = AddUnit(32, UnitKind::TicketDispenser);
    Issue(seeded::A, 5, 100);
    hall::UnitPauses pauses = hall::UnitPauses::NoPauses();
    // The pause after the form keeps the upload running while ScanRunner goes on serving the
    // keypad.
    pauses.afterForm = 3s; // the dispenser stores its form; the hall goes on meanwhile
    Open(pauses);
    hall::test::ScanRunner scan(engine, m_clock);

    // Once the form is in, Next is pressed on counter 1.
    dispenser.SetResponder([&](const hall::test::ReceivedCommand &c) {
        if (c.letter == 'V')
            keypad.QueueAnswer(Answer::Reply("0e0000"));
        return Answer::Reply({});
    });
    // Each field starts as the opposite of what the test expects, so a snapshot that was never
    // taken fails every check.
    struct
    {
        bool answered = false;
        bool sending = false;
        bool sendEnabled = true;
        bool closeEnabled = true;
        bool menuEnabled = true;
        bool closed = true;
    } duringUpload;
    keypad.SetResponder([&](const hall::test::ReceivedCommand &c) {
        if (c.letter == 'H' && !duringUpload.answered) {
            duringUpload = {true,
                            window->Sending(),
                            Child<QPushButton>("cmdSend")->isEnabled(),
                            Child<QPushButton>("cmdClose")->isEnabled(),
                            Child<QMenu>("mnCommunication")->isEnabled(),
                            window->close()};
        }
        return Answer::Reply("0.0000");
    });

    window->Layout()->insertPlainText(QStringLiteral("$VAR(3)"));
    ChoosePrinter(QStringLiteral("Dispenser (32)"));
    BoxAnswerer boxes;
    // BoxAnswerer is created before the send so that it catches the box that ends it.
    ASSERT_TRUE(SendAndWait([&] { Child<QPushButton>("cmdSend")->click(); }));

    EXPECT_TRUE(FormFile(QStringLiteral("Ticket7.bin")));
    EXPECT_FALSE(FormFile(QStringLiteral("Ticket.bin")));
    const QByteArray form = dispenser.Uploads().form;
    EXPECT_TRUE(form.contains(QByteArray::fromHex("24 56 41 52 28 33 29")))
        << form.toHex(' ').toStdString();
    EXPECT_TRUE(form.endsWith(QByteArray::fromHex("31 34"))) << form.toHex(' ').toStdString();
    // The bytes the dispenser received are exactly the window's compiled form buffer.
    EXPECT_EQ(form, window->CompiledForm().TicketFormBuffer);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Set done."));
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Information);

    // Next was answered while the upload still ran, with the window's sends held.
    EXPECT_TRUE(duringUpload.answered);
    EXPECT_TRUE(duringUpload.sending);
    EXPECT_FALSE(duringUpload.sendEnabled);
    EXPECT_FALSE(duringUpload.closeEnabled);
    EXPECT_FALSE(duringUpload.menuEnabled);
    EXPECT_FALSE(duringUpload.closed);
    // The keypad's H command carries "0005", the number 5 that was passed to Issue above.
    EXPECT_EQ(Received(1, 'H').constFirst().data, "0005");
    // After the send the window is still open and Send is enabled again.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Child<QPushButton>("cmdSend")->isEnabled());
}

TEST_P(DesignTicket, ASilentDispenserIsNamedAfterTheUploadsOwnMessage)
{
    // The dispenser never answers, so the upload fails on the emulated bus.
    AddUnit(32, UnitKind::TicketDispenser).SetResponder([](const hall::test::ReceivedCommand &) {
        return Answer::Silent();
    });
    Open();
    window->Layout()->insertPlainText(QStringLiteral("$VAR(3)"));
    ChoosePrinter(QStringLiteral("Dispenser (32)"));
    BoxAnswerer boxes;
    ASSERT_TRUE(SendAndWait([&] { window->Send(); }));
    // Two warnings appear, in this order; the second names the printer by its name.
    EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("Could'n start send ticket form!"),
                                          QStringLiteral("Set ticket form to printer #Dispenser "
                                                         "error!")}));
    for (const BoxAnswerer::Box &box : boxes.Boxes())
        EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(FormFile(QStringLiteral("Ticket50.bin"))); // compiled before the send
}

TEST_P(DesignTicket, AllWithNoDispenserWritesTicketBinAndSaysSetDone)
{
    // With no dispensers, "All" alone still compiles, writes Ticket.bin and reports success.
    OnlyDispensers({});
    Open();
    auto *printers = Child<QComboBox>("cboPrinters");
    ASSERT_EQ(printers->count(), 1);
    EXPECT_EQ(printers->itemText(0), QStringLiteral("All"));
    BoxAnswerer boxes;
    ASSERT_TRUE(SendAndWait([&] { window->Send(); }));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Set done.")});
    EXPECT_TRUE(FormFile(QStringLiteral("Ticket.bin")));
}

TEST_P(DesignTicket, TheConfigurationProfileListsCompilesAndSendsByItsOwnRules)
{
    hall::test::WriteLogo(m_dir, QStringLiteral("logo.bmp"), hall::test::LogoPicture(8, 8));
    m_dir.Write(QStringLiteral("Ticket50.bin"), "an older form");
    // PrinterZR is set in the engine before the window opens, and the send's form is checked for
    // the ZR flag.
    engine.run.PrinterZR = true;
    Open(hall::UnitPauses::NoPauses(), hall::CfgDesignProfile());
    EXPECT_EQ(Child<QListWidget>("lstFields")->item(7)->text(),
              QStringLiteral("Time/Service Ticket Number (7)"));
    EXPECT_EQ(Child<QListWidget>("fileLogos")->count(), 1);
    // This profile hides the printer-type box.
    EXPECT_FALSE(Child<QComboBox>("cboPrinterType")->isVisible());
    // Dispensers of type 1 by name alone; the one that asks for its numbers is not served.
    auto *printers = Child<QComboBox>("cboPrinters");
    QStringList texts;
    for (int i = 0; i < printers->count(); ++i)
        texts << printers->itemText(i);
    // Dispensers are named without their addresses, and the asking dispenser is left out.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("All"), QStringLiteral("Dispenser"),
                                  QStringLiteral("Hub dispenser")}));
    EXPECT_EQ(printers->currentIndex(), 0);

    // "D-Width" sets 12 points and shows again for them; the caret position shows.
    auto *dWidth = Child<QRadioButton>("optSize3");
    ASSERT_TRUE(dWidth->isVisible());
    window->Layout()->insertPlainText(QStringLiteral("AB"));
    window->Layout()->selectAll();
    dWidth->click();
    // D-Width gives the selection 12 points.
    EXPECT_EQ(window->Layout()->textCursor().charFormat().fontPointSize(), 12);
    Child<QRadioButton>("optSize0")->click();
    // After optSize0 and after D-Width, GetCurrentFormats checks again the button that was clicked
    // last.
    window->GetCurrentFormats();
    EXPECT_TRUE(Checked("optSize0"));
    dWidth->click();
    window->GetCurrentFormats();
    EXPECT_TRUE(Checked("optSize3"));
    window->Layout()->moveCursor(QTextCursor::End);
    // The caret at the end of "AB" is position 2, and the label shows it.
    EXPECT_EQ(Child<QLabel>("lblSelStart")->text(), QStringLiteral("2"));
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmDesignTicket-cfg"));

    // The flags as they stand at the send: ZR, no head; the form file alone, the older
    // forms left.
    OnlyDispensers({});
    BoxAnswerer boxes;
    ASSERT_TRUE(SendAndWait([&] { window->Send(); }));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Set done.")});
    const QByteArray form = window->CompiledForm().TicketFormBuffer;
    // The first two bytes of the buffer are skipped; the prefix is followed by the layout's text
    // "AB".
    EXPECT_TRUE(
        form.mid(2).startsWith(QByteArray::fromHex("1b4530 1d2100 000000 1b6130 1d2110") + "AB"))
        << form.toHex().toStdString();
    EXPECT_TRUE(FormFile(QStringLiteral("Ticket.bin")));
    // Only Ticket.bin is written: no p2.bin, no logo.bin, and the earlier Ticket50.bin stays.
    EXPECT_FALSE(FormFile(QStringLiteral("p2.bin")));
    EXPECT_FALSE(FormFile(QStringLiteral("logo.bin")));
    EXPECT_TRUE(FormFile(QStringLiteral("Ticket50.bin")));
}

TEST_P(DesignTicket, AllRemovesTheOwnFormsOfTheDispensersThatTookIt)
{
    // Three dispensers; the one behind the hub does not answer (no hub on the bus).
    AddUnit(32, UnitKind::TicketDispenser);
    // Only addresses 32 and 33 have units. The hub dispenser's upload fails.
    AddUnit(33, UnitKind::AskingDispenser);
    for (const char *name : {"Ticket50.bin", "Ticket51.bin", "Ticket52.bin"})
        m_dir.Write(QString::fromLatin1(name), "an older form");
    Open();
    // The three boxes are answered in order: Ok to the start error, Yes to continue past the hub's
    // error, and Ok to the final summary.
    BoxAnswerer boxes{QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Ok};
    ASSERT_TRUE(SendAndWait([&] { Child<QAction>("mnSend")->trigger(); }));
    EXPECT_EQ(boxes.Texts(),
              (QStringList{QStringLiteral("Could'n start send ticket form!"),
                           QStringLiteral("Set ticket form to printer #Hub dispenser error! Do "
                                          "you want to continue?"),
                           QStringLiteral("There're errors on setting ticket form.")}));
    EXPECT_TRUE(FormFile(QStringLiteral("Ticket.bin")));
    // The two dispensers that took the form lose their own form files, while Ticket.bin holds the
    // form for all.
    EXPECT_FALSE(FormFile(QStringLiteral("Ticket50.bin")));
    EXPECT_FALSE(FormFile(QStringLiteral("Ticket51.bin")));
    EXPECT_TRUE(FormFile(QStringLiteral("Ticket52.bin"))); // it still has its own
}

TEST_P(DesignTicket, ALayoutChangedIsLeftOnlyAfterTheQuestion)
{
    Open();
    window->Layout()->insertPlainText(QStringLiteral("Số thứ tự"));
    ASSERT_TRUE(window->LayoutModified());
    {
        // Close, the close box and New, each answered No: the window and the layout stay.
        BoxAnswerer boxes{QMessageBox::No, QMessageBox::No, QMessageBox::No};
        // CloseDesign, close() and New each ask the same question; a No keeps the window and the
        // text.
        EXPECT_FALSE(window->CloseDesign());
        EXPECT_FALSE(window->close());
        window->New();
        EXPECT_EQ(boxes.Texts(), QStringList(3, QStringLiteral("File not saved, exit anyway?")));
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Text(), QStringLiteral("Số thứ tự"));
    }
    {
        BoxAnswerer boxes{QMessageBox::Yes};
        window->New();
        EXPECT_TRUE(Text().isEmpty());
        EXPECT_TRUE(window->LayoutModified()); // New counts as a change
    }
    {
        BoxAnswerer boxes{QMessageBox::Yes};
        // A Yes lets CloseDesign close after a single question.
        EXPECT_TRUE(window->CloseDesign());
        EXPECT_EQ(boxes.Boxes().size(), 1);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_P(DesignTicket, LayoutAndSettingsComeBackAtTheNextOpening)
{
    // TicketCopies is written before Open, and the copies box shows it; the digits box falls back
    // to 4.
    corsys.WriteIni("options", "TicketCopies", "2");
    Open();
    EXPECT_EQ(Child<QSpinBox>("txtNumcopy")->value(), 2);
    EXPECT_EQ(Child<QSpinBox>("txtTicketdigits")->value(), 4);
    EXPECT_EQ(Child<QComboBox>("cboPrinterType")->currentText(), QStringLiteral("BIRCH, BIXOLON"));
    Child<QSpinBox>("txtTicketdigits")->setValue(3);
    // A change in the spin box is written at once under the key with its trailing blank.
    EXPECT_EQ(Ini("options", "m_TicketDigits "), "3");
    auto *kinds = Child<QComboBox>("cboPrinterType");
    kinds->setFocus();
    QTest::keyClick(kinds, Qt::Key_Down);
    QTest::keyClick(kinds, Qt::Key_Down);
    // Two key presses move the type from index 0 to 2.
    EXPECT_EQ(kinds->currentText(), QStringLiteral("ZONERICH"));
    EXPECT_EQ(options.PrinterType, 2);
    EXPECT_EQ(Ini("options", "PrinterType"), "2");

    window->Layout()->insertPlainText(QStringLiteral("Vé số $VAR(3)"));
    const QString path = m_dir.File(QStringLiteral("Data/form.rtf"));
    {
        // The dialog answerer selects the path and accepts, as a user would.
        DialogAnswerer<QFileDialog> save([&](QFileDialog &d) {
            d.selectFile(path);
            static_cast<QDialog &>(d).accept();
        });
        window->Save();
        EXPECT_EQ(save.Shown(), 1);
    }
    EXPECT_FALSE(window->LayoutModified());
    EXPECT_TRUE(Child<QLabel>("lblFile")->text().isEmpty()); // a save leaves it
    // Once the layout is saved, CloseDesign closes without asking, and the layout's path is stored
    // as Ticket/LastForm.
    EXPECT_TRUE(window->CloseDesign());
    EXPECT_EQ(QFile::decodeName(Ini("Ticket", "LastForm")), path);

    // Reopening loads the layout from LastForm, shows only its file name, and restores the digits
    // and the printer type from Corsys.ini.
    Open();
    EXPECT_EQ(Text(), QStringLiteral("Vé số $VAR(3)"));
    EXPECT_EQ(Child<QLabel>("lblFile")->text(), QStringLiteral("form.rtf"));
    EXPECT_EQ(Child<QSpinBox>("txtTicketdigits")->value(), 3);
    EXPECT_EQ(Child<QComboBox>("cboPrinterType")->currentText(), QStringLiteral("ZONERICH"));
    EXPECT_FALSE(window->LayoutModified());
    EXPECT_TRUE(window->CloseDesign());

    // A LastForm of another install: an empty layout under its name.
    ASSERT_TRUE(corsys.WriteIni("Ticket", "LastForm", "/elsewhere/Data/old.rtf"));
    Open();
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_EQ(Child<QLabel>("lblFile")->text(), QStringLiteral("old.rtf"));
}

TEST_P(DesignTicket, TheWayInAsksForThePasswordEveryTime)
{
    // The designer's inputs are bundled so that OpenTicketDesigner can build the window itself.
    const hall::DesignerParts parts{engine,
                                    options,
                                    corsys,
                                    hall::test::GeneratedVniTables(),
                                    uniVni,
                                    m_dir.Path(),
                                    hall::UnitPauses::NoPauses()};
    DialogAnswerer<frmDesignTicket> designer(
        [](frmDesignTicket &shown) { EXPECT_TRUE(shown.CloseDesign()); });
    int asked = 0;
    EXPECT_FALSE(hall::OpenTicketDesigner(
        parts, [&](QWidget *) { return ++asked, false; }, nullptr));
    EXPECT_EQ(designer.Shown(), 0);
    EXPECT_TRUE(hall::OpenTicketDesigner(
        parts, [&](QWidget *) { return ++asked, true; }, nullptr));
    EXPECT_EQ(designer.Shown(), 1);
    EXPECT_FALSE(hall::OpenTicketDesigner(parts, {}, nullptr)); // no gate, no way in
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(designer.Shown(), 1);
}

// Each test runs on the SQLite engine only; EngineName names the instance.
INSTANTIATE_TEST_SUITE_P(Engines, DesignTicket, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
