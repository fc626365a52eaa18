// The grids' view of stored bytes: VNI columns shown as Unicode and stored back as the same
// bytes, and the column sizes counted on the stored form.
#include "setup/gridproxy.h"

#include "engine/db/dbwork.h"
#include "engine/db/univnidb.h"
#include "engine/vni/univni.h"
#include "tests/support/printers.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>

using hall::GridColumn;
using hall::GridProxy;

namespace {

class GridProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hall::LoadUniVni(hall::test::ProgramFolder(), uniVni));
        source.setColumnCount(2);
        source.setRowCount(1);
        proxy.setSourceModel(&source);
        GridColumn name;
        name.kind = GridColumn::Kind::VniText;
        name.editable = true;
        name.maxBytes = 8;
        proxy.SetColumn(0, name);
        GridColumn voicer;
        voicer.kind = GridColumn::Kind::Text;
        voicer.editable = true;
        voicer.maxBytes = 4;
        proxy.SetColumn(1, voicer);
    }

    hall::UniVniTable uniVni;
    QStandardItemModel source;
    GridProxy proxy{uniVni};
};

} // namespace

TEST_F(GridProxyTest, AVniColumnIsEditedAsUnicodeAndStoredAsItsBytes)
{
    const QModelIndex cell = proxy.index(0, 0);
    ASSERT_TRUE(proxy.setData(cell, QStringLiteral("Mỵ Đức")));
    // Stored as the table converts it; ỵ is VNI's single byte 0xEE.
    EXPECT_EQ(hall::ValueBytes(source.index(0, 0).data()),
              hall::UnicodeToVni(uniVni, QStringLiteral("Mỵ Đức")));
    EXPECT_EQ(hall::ValueBytes(source.index(0, 0).data()).left(2), QByteArray("M\xEE"));
    EXPECT_EQ(cell.data().toString(), QStringLiteral("Mỵ Đức"));
}

TEST_F(GridProxyTest, SizesCountTheStoredBytes)
{
    const struct
    {
        int column;
        QString text;
        bool fits;
    } cases[] = {
        {0, QStringLiteral("abcdefgh"), true},    {0, QStringLiteral("abcdefghi"), false},
        {0, QStringLiteral("Tiếng"), true},       // ế takes two bytes: 6 in all
        {0, QStringLiteral("Tiếng Việt"), false}, // 12 bytes
        {1, QStringLiteral("abcd"), true},        {1, QStringLiteral("abcde"), false},
        {1, QStringLiteral("Việt"), false}, // a plain text column holds single bytes only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(proxy.Fits(c.column, c.text), c.fits);
        EXPECT_EQ(proxy.setData(proxy.index(0, c.column), c.text), c.fits);
    }
}

TEST_F(GridProxyTest, ExtraColumnsMirrorASourceColumnOrStayEmptyAndAreReadOnly)
{
    source.setData(source.index(0, 1), QStringLiteral("42"));
    GridColumn key;
    key.caption = QStringLiteral("key again");
    key.editable = true; // refused: an extra column is never edited
    GridColumn blank;
    blank.caption = QStringLiteral("Notes");
    blank.shaded = true;
    proxy.SetExtraColumns({{key, 1}, {blank, -1}});
    ASSERT_EQ(proxy.columnCount(), 4);
    EXPECT_EQ(proxy.ExtraColumnIndex(1), 3);
    EXPECT_EQ(proxy.headerData(2, Qt::Horizontal).toString(), QStringLiteral("key again"));
    const QModelIndex mirror = proxy.index(0, 2);
    ASSERT_TRUE(mirror.isValid());
    EXPECT_EQ(mirror.data().toString(), QStringLiteral("42"));
    EXPECT_FALSE(proxy.flags(mirror) & Qt::ItemIsEditable);
    EXPECT_FALSE(proxy.setData(mirror, QStringLiteral("7")));
    EXPECT_EQ(source.index(0, 1).data().toString(), QStringLiteral("42"));
    EXPECT_EQ(proxy.sibling(0, 3, mirror).data(), QVariant());
    EXPECT_EQ(proxy.index(0, 3).data(Qt::BackgroundRole).value<QColor>(), hall::GridShade());
    EXPECT_EQ(proxy.sibling(0, 1, mirror).data().toString(), QStringLiteral("42"));
    EXPECT_FALSE(proxy.index(1, 2).isValid()) << "past the last row";

    // A source row added later has its extra cells too.
    source.insertRow(1);
    source.setData(source.index(1, 1), QStringLiteral("43"));
    EXPECT_EQ(proxy.index(1, 2).data().toString(), QStringLiteral("43"));
}
