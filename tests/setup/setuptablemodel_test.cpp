// A configuration grid's model made on the hall's connection to a PostgreSQL host that
// takes the bytes and never answers: the driver's read of the table's columns and key is
// given up at the database's deadline and the model's reads fail, instead of holding the
// window for as long as the host stays silent. And every failure of a grid's model is in
// the log with its cause, which the window's box ("... See the log.") sends the reader to.
#include "setup/queuegrids.h"
#include "setup/setuptablemodel.h"
#include "tests/engine/db/silenthostfixture.h"

#include <QSqlError>

#include <chrono>
#include <memory>

using hall::test::Engine;
using hall::test::ForwardLater;
using hall::test::SilentHost;
using hall::test::SilentProxy;

namespace {

class GridOnSilentHost : public SilentHost
{
};

TEST_P(GridOnSilentHost, TheCatalogReadIsGivenUpAtTheDeadlineAndTheModelReadsNothing)
{
    using namespace std::chrono_literals;
    // Through the proxy while it answers, the grid reads its table.
    {
        const std::unique_ptr<hall::SetupTableModel> model(
            hall::MakeServicesModel(m_hall, nullptr));
        EXPECT_TRUE(model->select()) << model->lastError().text().toStdString();
    }
    m_hall.SetStatementLimits({200ms, 300ms, 1s}, hall::kLongStatements);
    m_proxy->SetMode(SilentProxy::Mode::Silent);
    std::unique_ptr<hall::SetupTableModel> model;
    {
        ForwardLater forward(*m_proxy, 30s);
        model.reset(hall::MakeServicesModel(m_hall, nullptr));
        EXPECT_TRUE(forward.Now()) << "the model's catalog read waited for the silent host";
    }
    EXPECT_FALSE(model->select());
    EXPECT_EQ(model->lastError().text(), QStringLiteral("no answer within 1 s"));
}

using GridFailure = hall::test::DbFixture;

// The messages window's read and a row's write, each failing on a table that went: the box
// says "See the log", and the log says which table and the database's words.
TEST_P(GridFailure, EachFailureOfTheModelIsLoggedWithItsCause)
{
    const std::unique_ptr<hall::SetupTableModel> model(hall::MakeMessagesModel(m_db, nullptr));
    ASSERT_TRUE(model->select()) << model->lastError().text().toStdString();
    ASSERT_TRUE(model->insertRows(model->rowCount(), 1));
    ASSERT_TRUE(model->setData(
        model->index(model->rowCount() - 1, model->fieldIndex(QStringLiteral("ID"))), 9));
    Exec(QStringLiteral(R"(ALTER TABLE "Message" RENAME TO "MessageAway")"));

    EXPECT_FALSE(model->submitAll());
    EXPECT_EQ(LogLines(R"(SetupTableModel "Message": a new row was not written: )"), 1)
        << LogText().constData();
    EXPECT_FALSE(model->select());
    EXPECT_EQ(LogLines(R"(SetupTableModel "Message": its rows were not read: )"), 1)
        << LogText().constData();
    // The database's own words name what is wrong.
    EXPECT_TRUE(
        LogText().contains(GetParam() == Engine::Sqlite ? "no such table" : "does not exist"))
        << LogText().constData();
}

INSTANTIATE_TEST_SUITE_P(Engines, GridFailure,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, GridOnSilentHost, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
