// The grid's model over a fetched row buffer.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "lookup/row_buffer_model.h"

using namespace korvitan;
using namespace korvitan::lookup;

namespace {

// Values are appended cell by cell in row-major order, three per row, giving four rows; the third
// column is NULL in every row. The Firma texts differ in case and diacritics, so matching can be
// shown to ignore case while keeping Š apart from S.
db::RowBuffer Orgs() {
    db::RowBuffer rows({{QStringLiteral("ID"), Variant::Type::Integer},
                        {QStringLiteral("Firma"), Variant::Type::Text},
                        {QStringLiteral("Nazev"), Variant::Type::Text}});
    const struct {
        int id;
        const char16_t* firma;
    } data[] = {{5, u"Šroubárna Beneš"}, {6, u"Sroubarna Export"}, {7, u"D'Agostino"}, {8, u"šroubky"}};
    for (const auto& d : data) {
        rows.append(Variant(d.id));
        rows.append(Variant(QString::fromUtf16(d.firma)));
        rows.append(Variant::Null());
    }
    return rows;
}

}  // namespace

TEST(RowBufferModel, ServesTheBufferReadOnly) {
    // Three columns but only two captions, the first of them empty.
    RowBufferModel model(Orgs(), 3, {QString(), QStringLiteral("Název")});
    // The Fatal tester checks the model's structural consistency at once and aborts on the first
    // fault.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Šroubárna Beneš"));
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("7"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QString());  // NULL shows empty
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Název"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QString());  // caption list was shorter
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
}

TEST(RowBufferModel, MatchAsTheIncrementalSearchUsesIt) {
    RowBufferModel model(Orgs(), 3, {});
    const auto rowsOf = [](const QModelIndexList& found) {
        std::vector<int> rows;
        for (const QModelIndex& i : found) rows.push_back(i.row());
        return rows;
    };
    // In the first search from row 1 with one hit wanted, rows 1 and 2 fail and row 3 matches.
    const auto startsWith = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap);
    // Case-insensitive also for Czech letters, wrapping past the end, from the given row on.
    EXPECT_EQ(rowsOf(model.match(model.index(1, 1), Qt::DisplayRole, QStringLiteral("šr"), 1, startsWith)),
              std::vector<int>{3});
    // -1 asks for every match: rows 0 and 3, but not row 1, whose plain S is a different letter
    // from Š.
    EXPECT_EQ(rowsOf(model.match(model.index(0, 1), Qt::DisplayRole, QStringLiteral("ŠR"), -1, startsWith)),
              (std::vector<int>{0, 3}));
    // Starting at the last row, wrapping carries the search round to row 2.
    EXPECT_EQ(rowsOf(model.match(model.index(3, 1), Qt::DisplayRole, QStringLiteral("D'"), 1, startsWith)),
              std::vector<int>{2});
    // Without MatchWrap the search covers only row 3, which does not match.
    EXPECT_TRUE(model.match(model.index(3, 1), Qt::DisplayRole, QStringLiteral("D'"), 1, Qt::MatchStartsWith).isEmpty());
}
