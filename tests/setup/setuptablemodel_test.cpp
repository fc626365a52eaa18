// A configuration grid's model made on the hall's connection to a PostgreSQL host that
// takes the bytes and never answers: the driver's read of the table's columns and key is
// given up at the database's deadline and the model's reads fail, instead of holding the
// window for as long as the host stays silent.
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

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, GridOnSilentHost, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
