#include "client/workspace/TblModel.h"
#include "foundation/ExceptionPos.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TRow row(int AKey)
{
    return {Variant(qint64(AKey)), Variant(QStringLiteral("Клиент %1").arg(AKey % 3)), Variant::null()};
}

std::vector<TRow> contents(const TTblModel &AModel)
{
    std::vector<TRow> r;
    for (int i = 0; i < AModel.RowCount(); ++i) {
        TRow values;
        for (int c = 0; c < AModel.Width(); ++c)
            values.push_back(AModel.Value(i, c));
        r.push_back(values);
    }
    return r;
}

} // namespace

// Rows kept in blocks behave as one list: inserts and removals on both sides of block edges, against a plain vector.
TEST(TblModelTest, RowsInsertedRemovedAndReplacedAcrossBlocks)
{
    TTblModel m;
    std::vector<TRow> expected;
    std::vector<Variant> batch;
    const int n = TTblModel::BlockRows * 2 + 10;
    for (int i = 0; i < n; ++i) {
        for (Variant &v : row(i))
            batch.push_back(v);
        expected.push_back(row(i));
    }
    m.AppendRows(std::move(batch), 3);
    m.SetChecked(TTblModel::BlockRows, true);

    struct Step { char op; int at; };
    const Step steps[] = {{'i', 0}, {'i', TTblModel::BlockRows}, {'i', n + 2}, {'r', TTblModel::BlockRows - 1},
                          {'r', 0}, {'x', TTblModel::BlockRows + 1}, {'r', n}, {'a', 0}};
    int key = 10000;
    for (const Step &s : steps) {
        switch (s.op) {
        case 'i':
            m.InsertRow(s.at, row(key));
            expected.insert(expected.begin() + s.at, row(key++));
            break;
        case 'r':
            m.RemoveRow(s.at);
            expected.erase(expected.begin() + s.at);
            break;
        case 'x':
            m.ReplaceRow(s.at, row(key));
            expected[size_t(s.at)] = row(key++);
            break;
        case 'a':
            m.AppendRow(row(key));
            expected.push_back(row(key++));
            break;
        }
        ASSERT_EQ(contents(m), expected) << s.op << " at " << s.at;
    }
    // The checked row moved with its row: one insert before it, one removal before it.
    EXPECT_TRUE(m.Checked(TTblModel::BlockRows));
    EXPECT_EQ(m.Value(TTblModel::BlockRows, 0), Variant(qint64(TTblModel::BlockRows)));

    // Rows of another width are refused; after Clear any width starts afresh.
    EXPECT_FALSE(ERROR_TEXT_OF(m.AppendRow({Variant(1)})).isEmpty());
    m.Clear();
    m.AppendRow({Variant(1)});
    EXPECT_EQ(m.Width(), 1);
    EXPECT_EQ(m.RowCount(), 1);
}
