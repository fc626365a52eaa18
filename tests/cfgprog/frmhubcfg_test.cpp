// The hub options dialog "Counter Options", offscreen over the emulated bus: an entry
// outside 1..10 is refused and sends nothing, a valid one goes to every hub and is kept in
// Corsys.ini only when all took it, and the dialog's buttons wait while it is sent.
#include "cfgprog/ui/frmhubcfg.h"

#include "engine/shared/inifile.h"
#include "tests/cfgprog/cfgunitsfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using hall::DeviceType;
using hall::test::Answer;
using hall::test::BoxAnswerer;
using hall::test::UnitKind;

namespace {

// Fixture that opens the hub dialog, types a value, clicks OK, and reports the message boxes and
// the value saved in Corsys.ini.
class HubOptionsDialog : public hall::test::CfgUnitsFixture
{
protected:
    void SetUp() override
    {
        CfgUnitsFixture::SetUp();
        // Corsys.ini starts with only an empty [options] section, so Saved() stays empty until the
        // dialog writes FromToval.
        folder.Write(QStringLiteral("Corsys.ini"), "[options]\r\n");
    }
    // The dialog with `text` typed and OK clicked; the boxes it showed. `closed` says
    // whether it closed itself.
    QStringList Enter(const QString &text, bool &closed)
    {
        // A fresh dialog each call, so shownValue is what it shows from options.FromToval at that
        // moment.
        hall::frmHUBCfg dialog(options, hubs, runner, corsys);
        dialog.show();
        auto *entry = dialog.findChild<QLineEdit *>(QStringLiteral("txtFromTo"));
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"));
        if (!entry || !ok) {
            ADD_FAILURE() << "the dialog lacks txtFromTo or cmdOK";
            return {};
        }
        shownValue = entry->text();
        hall::test::SaveScreenshot(&dialog, QStringLiteral("orvincfg_frmHUBCfg"));
        // Records whether OK is enabled at the moment the hub run starts.
        const QMetaObject::Connection watch =
            ::QObject::connect(&runner, &hall::UnitRunner::RunningChanged, [&, ok](bool running) {
                if (running)
                    okEnabledWhileSending = ok->isEnabled();
            });
        entry->setText(text);
        BoxAnswerer boxes;
        ok->click();
        // Waits until the dialog either closes or shows a box; a refused entry shows a box and
        // leaves the dialog open.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible() || !boxes.Boxes().isEmpty(); },
                                    10000));
        // One more turn of the event loop before deciding whether the dialog closed.
        QTest::qWait(0);
        closed = !dialog.isVisible();
        ::QObject::disconnect(watch);
        icons.clear();
        for (const BoxAnswerer::Box &box : boxes.Boxes())
            icons.append(box.icon);
        return boxes.Texts();
    }
    QByteArray Saved() const
    {
        QByteArray value;
        // FromToval is read from the options section; it stays empty if that key was never
        // written.
        corsys.ReadIni("options", "FromToval", value);
        return value;
    }

    hall::IniFile corsys{folder.File(QStringLiteral("Corsys.ini"))};
    QString shownValue;
    bool okEnabledWhileSending = true;
    QList<QMessageBox::Icon> icons;
};

} // namespace

TEST_F(HubOptionsDialog, ANumberOutsideOneToTenIsRefusedAndSendsNothing)
{
    AddObject(DeviceType::BusHub, 1, 5);
    emulator.AddUnit(5, UnitKind::Hub);
    // The dialog starts out showing 5.
    options.FromToval = 5;
    for (const char *text : {"0", "11", "99999"}) {
        SCOPED_TRACE(text);
        bool closed = true;
        EXPECT_EQ(Enter(QString::fromLatin1(text), closed),
                  QStringList{QStringLiteral("Valid value is 1..10")});
        EXPECT_EQ(icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        EXPECT_FALSE(closed);
    }
    // The last dialog opened showing 11, the value refused just before it.
    EXPECT_EQ(shownValue, QStringLiteral("11"));
    // A refused number that fits is the running value until a valid one; 99999 does not fit.
    EXPECT_EQ(options.FromToval, 11);
    EXPECT_TRUE(emulator.Frames().isEmpty());
    // No refused value reaches Corsys.ini.
    EXPECT_EQ(Saved(), QByteArray());
}

TEST_F(HubOptionsDialog, TenGoesToEveryHubAndIsKeptOnceAllTookIt)
{
    AddObject(DeviceType::BusHub, 1, 5);
    AddObject(DeviceType::BusHub, 2, 6);
    hall::test::EmulatedUnit &first = emulator.AddUnit(5, UnitKind::Hub);
    hall::test::EmulatedUnit &second = emulator.AddUnit(6, UnitKind::Hub);
    bool closed = false;
    EXPECT_EQ(Enter(QStringLiteral("10"), closed),
              QStringList{QStringLiteral("Set config to all HUBs OK.")});
    EXPECT_EQ(icons, QList<QMessageBox::Icon>{QMessageBox::Information});
    EXPECT_TRUE(closed);
    // OK is disabled while the value is being sent to the hubs.
    EXPECT_FALSE(okEnabledWhileSending);
    // The hub holds the value plus 48 as a single character: 10 gives ':', while 7 gives '7'.
    EXPECT_EQ(first.HubOption(), ":");
    EXPECT_EQ(second.HubOption(), ":");
    EXPECT_EQ(Saved(), "10");
    EXPECT_EQ(options.FromToval, 10);
}

TEST_F(HubOptionsDialog, OneSilentHubKeepsTheValueOutOfCorsysIni)
{
    AddObject(DeviceType::BusHub, 1, 5);
    AddObject(DeviceType::BusHub, 2, 6);
    // The first hub never answers, so the set fails even though the second hub takes the value.
    emulator.AddUnit(5, UnitKind::Hub).SetResponder([](const auto &) { return Answer::Silent(); });
    hall::test::EmulatedUnit &second = emulator.AddUnit(6, UnitKind::Hub);
    bool closed = false;
    EXPECT_EQ(Enter(QStringLiteral("7"), closed),
              QStringList{QStringLiteral("Error on setting config to HUB(s).")});
    EXPECT_EQ(icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
    // The dialog closes after its error box as well.
    EXPECT_TRUE(closed);
    EXPECT_EQ(second.HubOption(), "7"); // every hub is tried
    EXPECT_EQ(Saved(), QByteArray());
}

// With no hubs there is nothing to send, so the value counts as taken by all and is saved.
TEST_F(HubOptionsDialog, WithNoHubTheValueIsKept)
{
    bool closed = false;
    EXPECT_EQ(Enter(QStringLiteral("3"), closed),
              QStringList{QStringLiteral("Set config to all HUBs OK.")});
    EXPECT_TRUE(closed);
    EXPECT_EQ(Saved(), "3");
    EXPECT_TRUE(emulator.Frames().isEmpty());
}
