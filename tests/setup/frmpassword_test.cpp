// The small administration windows of the main program, offscreen: the password prompt
// (Enter checks, a wrong password is said and wiped, Esc gives up, a fresh prompt each
// time), the change-password window, and "Set COM Port" with its refusal, its save and the
// port opened again on a pseudo-terminal.
#include "engine/shared/ui/portnamebox.h"
#include "setup/ui/frmchangepsw.h"
#include "setup/ui/frmpassword.h"
#include "setup/ui/frmsetport.h"

#include "engine/bus/busport.h"
#include "engine/bus/commsettings.h"
#include "engine/bus/commstatus.h"
#include "engine/shared/password.h"
#include "engine/shared/systemoptions.h"
#include "tests/setup/corsysfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/busemulator.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using hall::frmPassword;
using hall::test::BoxAnswerer;
using hall::test::DialogAnswerer;
using namespace Qt::StringLiterals;

namespace {

// A fixed 16-byte salt, so every test builds Psd the same way.
QByteArray Hashed(const QByteArray &plain)
{
    return hall::HashPasswordWith(plain, QByteArray(16, '\x11'), 1);
}

// Returns null when no line edit has that name; callers do not check.
QLineEdit *Box(QWidget &window, const QString &name)
{
    return window.findChild<QLineEdit *>(name);
}

// The text is set directly, without key events; only Return is typed, and Return is what triggers
// the check.
void TypeAndEnter(frmPassword &prompt, const QString &text)
{
    QLineEdit *box = Box(prompt, u"Text1"_s);
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Runs the gate once; `answer` plays the user on the prompt.
bool Gate(const hall::SystemOptions &options, std::function<void(frmPassword &)> answer)
{
    // The answerer plays the user on each frmPassword shown while it lives. Shown() == 1 proves
    // that one call of the gate opens exactly one prompt, with retries happening inside it.
    DialogAnswerer<frmPassword> user(std::move(answer));
    const bool accepted = hall::PasswordAccepted(options, nullptr);
    EXPECT_EQ(user.Shown(), 1);
    return accepted;
}

} // namespace

TEST(frmPassword, EnterChecksAndAWrongPasswordIsWiped)
{
    hall::SystemOptions options;
    options.Psd = Hashed("admin");
    BoxAnswerer boxes;
    bool wiped = false;
    const bool accepted = Gate(options, [&](frmPassword &prompt) {
        // The leading spaces are part of the expected title.
        EXPECT_EQ(prompt.windowTitle(), u"         Enter password"_s);
        EXPECT_EQ(Box(prompt, u"Text1"_s)->echoMode(), QLineEdit::Password);
        hall::test::SaveScreenshot(&prompt, u"frmPassword"_s);
        TypeAndEnter(prompt, u"wrong"_s);
        // Read between the two entries, after the wrong one was refused.
        wiped = Box(prompt, u"Text1"_s)->text().isEmpty();
        TypeAndEnter(prompt, u"admin"_s);
    });
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(wiped);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Texts()[0], u"Password wrong. Try again !!!"_s);
    // The refusal box carries no icon.
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::NoIcon);

    // Every use starts empty: Enter alone does not pass on what was accepted before.
    bool empty = false;
    // A second gate with the same options: Esc on the fresh prompt rejects.
    EXPECT_FALSE(Gate(options, [&](frmPassword &prompt) {
        empty = Box(prompt, u"Text1"_s)->text().isEmpty();
        QTest::keyClick(&prompt, Qt::Key_Escape);
    }));
    EXPECT_TRUE(empty);
}

TEST(frmPassword, EscAndEmptyEntries)
{
    hall::SystemOptions options;
    options.Psd = Hashed("admin");
    BoxAnswerer boxes;
    // With both master settings empty, an empty entry does not pass while Psd is set.
    EXPECT_FALSE(Gate(options, [](frmPassword &prompt) {
        // An empty entry is refused like a wrong one, and the prompt stays open until Esc.
        TypeAndEnter(prompt, QString());
        QTest::keyClick(&prompt, Qt::Key_Escape);
    }));
    EXPECT_EQ(boxes.Texts(), QStringList({u"Password wrong. Try again !!!"_s}));

    // No password set: an empty entry passes.
    options.Psd.clear();
    // With Psd cleared, the empty entry is accepted on the first Enter.
    EXPECT_TRUE(Gate(options, [](frmPassword &prompt) { TypeAndEnter(prompt, QString()); }));
}

class frmChangePswTest : public hall::test::CorsysFixture
{
protected:
    void Change(const QString &old, const QString &new1, const QString &new2, bool expectClosed)
    {
        // Fills the three boxes and clicks Command1. If the window is still open, the change was
        // refused, and Command2 is clicked so exec returns.
        DialogAnswerer<hall::frmChangePsw> user([&](hall::frmChangePsw &window) {
            EXPECT_EQ(window.windowTitle(), u"Change Password"_s);
            EXPECT_TRUE(Box(window, u"txtOld"_s)->text().isEmpty()) << "starts empty";
            Box(window, u"txtOld"_s)->setText(old);
            Box(window, u"txtNew1"_s)->setText(new1);
            Box(window, u"txtNew2"_s)->setText(new2);
            window.findChild<QPushButton *>(u"Command1"_s)->click();
            if (window.isVisible())
                window.findChild<QPushButton *>(u"Command2"_s)->click();
        });
        hall::frmChangePsw window(options, m_corsys);
        // expectClosed stands for exec returning Accepted.
        EXPECT_EQ(window.exec() == QDialog::Accepted, expectClosed);
    }

    hall::SystemOptions options;
};

TEST_F(frmChangePswTest, RefusesThenChanges)
{
    options.Psd = Hashed("admin");
    BoxAnswerer boxes;
    // The old password is right but the new ones differ: the mismatch message is given first.
    Change(u"admin"_s, u"one"_s, u"two"_s, false);
    Change(u"nope"_s, u"new"_s, u"new"_s, false);
    Change(u"admin"_s, u"new"_s, u"new"_s, true);
    EXPECT_EQ(boxes.Texts(), QStringList({u"New password and confirm password must same !!!"_s,
                                          u"Old password is not correct ! Try another."_s,
                                          u"Password change complete !"_s}));
    // Psd now holds a hash that checks against "new".
    EXPECT_TRUE(hall::CheckPassword("new", options.Psd));
}

namespace {

// Keeps every SetCommStatus call in order, so tests can check what the window reported and how
// often.
class RecordingStatus final : public hall::CommStatusView
{
public:
    void SetCommStatus(const QByteArray &portName, const QByteArray &speed, bool connected) override
    {
        calls.append({portName, speed, connected});
    }
    struct Call
    {
        QByteArray port;
        QByteArray speed;
        bool connected;
    };
    QList<Call> calls;
};

class frmSetPortTest : public hall::test::CorsysFixture
{
protected:
    void TearDown() override
    {
        // The port is closed before the base fixture's teardown runs.
        port.ClosePort();
        CorsysFixture::TearDown();
    }
    QComboBox *List(hall::frmSetPort &window, const QString &name)
    {
        return window.findChild<QComboBox *>(name);
    }

    hall::test::BusEmulator emulator;
    hall::BusPort port;
    hall::CommSettings comm;
    RecordingStatus status;
};

} // namespace

TEST_F(frmSetPortTest, ListsShowTheSettingsWhenListed)
{
    comm = {"COM3", "57600"};
    hall::frmSetPort window({comm, m_corsys, port, status});
    EXPECT_EQ(window.windowTitle(), u"Set COM Port"_s);
    EXPECT_EQ(List(window, u"cboModems"_s)->currentText(), u"COM3"_s);
    EXPECT_EQ(List(window, u"cboBaud"_s)->currentText(), u"57600"_s);
    // cboBaud lists ten rates.
    EXPECT_EQ(List(window, u"cboBaud"_s)->count(), 10);
    hall::test::SaveScreenshot(&window, u"frmSetPort"_s);

    // Neither the port nor the rate is in its list, so both combos open with no choice.
    comm = {"COM12", "1234"};
    hall::frmSetPort unlisted({comm, m_corsys, port, status});
    EXPECT_EQ(List(unlisted, u"cboModems"_s)->currentIndex(), -1);
    EXPECT_EQ(List(unlisted, u"cboBaud"_s)->currentIndex(), -1);
}

TEST_F(frmSetPortTest, AConfiguredDevicePathIsListedOnceAndChosen)
{
    const struct
    {
        const char *device;
        bool listed;
    } cases[] = {
        {"/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0", true},
        {"/dev/pts/9", true},
        {" /dev/ttyUSB3 ", true},
        {"COM12", false},         // a COM port past the list
        {"/etc/passwd", false},   // no serial device
        {"/dev/../etc/x", false}, // not a clean path
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        comm = {c.device, "9600"};
        hall::frmSetPort window({comm, m_corsys, port, status});
        QComboBox *ports = List(window, u"cboModems"_s);
        // The expected entry is the trimmed path, as in the " /dev/ttyUSB3 " case.
        const QString device = QString::fromLatin1(c.device).trimmed();
        EXPECT_EQ(ports->currentIndex() >= 0, c.listed);
        if (c.listed) {
            EXPECT_EQ(ports->currentText(), device);
        }
        EXPECT_LE(ports->findText(device), ports->count() - 1);
        // Counting copies shows that a listed path appears once and a refused one not at all.
        int copies = 0;
        for (int i = 0; i < ports->count(); ++i)
            copies += ports->itemText(i) == device;
        EXPECT_EQ(copies, c.listed ? 1 : 0);
    }
}

// A device path longer than the box shows where two adapters of one kind differ, the
// serial number near its end, and the whole path is the box's tooltip.
TEST_F(frmSetPortTest, ALongDevicePathShowsItsSerialNumberAndIsWholeInTheTip)
{
    const QString device = u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3QB-if00-port0"_s;
    comm = {device.toLatin1(), "9600"};
    hall::frmSetPort window({comm, m_corsys, port, status});
    window.show();
    QComboBox *ports = List(window, u"cboModems"_s);
    EXPECT_EQ(ports->currentText(), device);
    EXPECT_EQ(ports->toolTip(), device);
    auto *box = qobject_cast<hall::PortNameBox *>(ports);
    ASSERT_NE(box, nullptr);
    // The visible text keeps the end of the path, where the serial number is.
    EXPECT_TRUE(box->DisplayedText().endsWith(u"A10KZ3QB"_s)) << box->DisplayedText().toStdString();
    hall::test::SaveScreenshot(&window, u"frmSetPort_devicepath"_s);
}

TEST_F(frmSetPortTest, SetWithoutAChoiceChangesNothing)
{
    // comm is left at its default, so neither combo opens with a choice.
    hall::frmSetPort window({comm, m_corsys, port, status});
    BoxAnswerer boxes;
    window.findChild<QPushButton *>(u"cmdOK"_s)->click();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Texts()[0], u"Please select a Device and Baudrate!"_s);
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Critical);
    // A refused OK reports no status and stores no Device key.
    EXPECT_TRUE(status.calls.isEmpty());
    QByteArray stored;
    EXPECT_FALSE(m_corsys.ReadIni("Comm", "Device", stored));
}

TEST_F(frmSetPortTest, SetStoresAndOpensThePortAgain)
{
    ASSERT_TRUE(emulator.IsOpen());
    hall::frmSetPort window({comm, m_corsys, port, status});
    QComboBox *ports = List(window, u"cboModems"_s);
    // The emulator's pseudo-terminal stands for a device the machine lists.
    ports->addItem(QString::fromLatin1(emulator.DevicePath()));
    ports->setCurrentIndex(ports->count() - 1);
    // Index 5 of the baud list is "9600", as the status and stored value below show.
    List(window, u"cboBaud"_s)->setCurrentIndex(5);
    window.show();
    window.findChild<QPushButton *>(u"cmdOK"_s)->click();
    EXPECT_TRUE(port.IsOpen());
    // The window stays open after a successful Set.
    EXPECT_TRUE(window.isVisible()); // the main program's dialog stays for another choice
    ASSERT_EQ(status.calls.size(), 1);
    EXPECT_EQ(status.calls[0].port, emulator.DevicePath());
    EXPECT_EQ(status.calls[0].speed, "9600");
    EXPECT_TRUE(status.calls[0].connected);
    QByteArray stored;
    ASSERT_TRUE(m_corsys.ReadIni("Comm", "Baud", stored));
    EXPECT_EQ(stored, "9600");

    // A port that does not open is stored all the same, said in a box, and shown closed.
    BoxAnswerer boxes;
    // A path that does not open. It is stored in Corsys.ini and in comm all the same, and reported
    // as not connected.
    ports->addItem(u"/dev/ttyNoSuchPort"_s);
    ports->setCurrentIndex(ports->count() - 1);
    window.findChild<QPushButton *>(u"cmdOK"_s)->click();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Critical);
    ASSERT_EQ(status.calls.size(), 2);
    EXPECT_FALSE(status.calls[1].connected);
    ASSERT_TRUE(m_corsys.ReadIni("Comm", "Device", stored));
    EXPECT_EQ(stored, "/dev/ttyNoSuchPort");
    EXPECT_EQ(comm.Device, "/dev/ttyNoSuchPort");
}
