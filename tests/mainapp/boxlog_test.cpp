// The main program's log names every modal box it shows, and only those.
#include "mainapp/ui/boxlog.h"

#include "engine/shared/clock.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/logcapture.h"

#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using hall::test::LogCapture;

TEST(BoxLog, ModalBoxesAreLoggedWithTheirTextOtherWindowsAreNot)
{
    LogCapture log(hall::DefaultClock());
    const hall::BoxLog boxLog;
    hall::test::BoxAnswerer answerer;

    QMessageBox::warning(nullptr, QStringLiteral("Orvin"), QStringLiteral("Port in use"));
    // A modal dialog that is not a message box is named by its title.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("SQL Login"));
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    dialog.exec();
    // A window shown without modality asks nothing.
    QDialog modeless;
    modeless.setWindowTitle(QStringLiteral("Connected Clients"));
    modeless.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&modeless));
    modeless.hide();
    modeless.show();

    EXPECT_EQ(log.LinesStartingWith("Box shown: "),
              (QList<QByteArray>{"Box shown: Orvin: Port in use", "Box shown: SQL Login"}));
}
