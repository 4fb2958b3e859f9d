// The selection dialog and the resolution of typed text against the simulator's demo ERP data,
// with the statements read back as the server received them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "common/version.h"
#include "db/database_error.h"
#include "db/sql_session.h"
#include "lookup/selection_dialog.h"
#include "lookup/row_buffer_model.h"
#include "sim_suite.h"

using namespace korvitan;
using namespace korvitan::lookup;

namespace {

// The first selected column is the ID the dialog returns; the other three are the listed texts.
const QString kOrders = QStringLiteral(
    "SELECT Z.ID, Z.CisloZakazky, Z.Nazev, CO.Firma FROM TabZakazka Z LEFT OUTER JOIN TabCisOrg CO ON "
    "(CO.CisloOrg=Z.Prijemce) ");
const QString kOpenOrders = QStringLiteral("Z.JeProjekt=0 AND Z.Ukonceno=0");
// Each column entry is a caption and a width; the empty caption hides the ID column.
const LookupQuery kOrderList = {
    .select = kOrders,
    .where = kOpenOrders,
    .column = QStringLiteral("CisloZakazky"),
    .columns = {{QString(), 0}, {"Číslo", 20}, {"Název", 50}, {"Příjemce", 50}},
};
// The open non-project orders by number: 100 101 102 200 202 300 3001 30010 310 320.
const std::vector<int> kAllOpenOrders = {10, 11, 12, 20, 22, 30, 31, 32, 33, 34};

// Column 0 of the model holds the IDs, so this gives the rows' IDs in listed order.
std::vector<int> Ids(const SelectionDialog& d) {
    std::vector<int> ids;
    for (int r = 0; r < d.model()->rowCount(); ++r) ids.push_back(d.model()->cell(r, 0).toInt());
    return ids;
}

// These helpers find children by object name, so they depend on the dialog keeping those names.
QTableView* List(const SelectionDialog& d) { return d.findChild<QTableView*>("dxTreeList1"); }
QPushButton* ChooseButton(const SelectionDialog& d) { return d.findChild<QPushButton*>("ButtonOk"); }
QLabel* NothingFound(const SelectionDialog& d) { return d.findChild<QLabel*>("LabelNicNenalezeno"); }

// The width a column needs to show its texts whole.
int TextsWidth(const SelectionDialog& d, int column) {
    const QAbstractItemView* view = List(d);
    return view->sizeHintForColumn(column);
}

// -1 stands for no focused row.
int Focused(const SelectionDialog& d) { return d.focusedId().value_or(-1); }

// Runs answer inside the dialog's modal loop; rejects the dialog afterwards if it is still open,
// so that a failed expectation cannot leave the test waiting.
void Answer(std::function<void(SelectionDialog&)> answer) {
    // A zero-delay single shot runs only once the event loop turns. Here that is the modal loop
    // inside choose, so Answer must be called before the blocking call.
    QTimer::singleShot(0, [answer] {
        auto* d = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) {
            ADD_FAILURE() << "the selection dialog is not shown";
            return;
        }
        answer(*d);
        // Rejecting returns control to choose, which then yields no ID.
        if (d->isVisible()) d->reject();
    });
}

class SelectionDialogTest : public korvitan::test::SimSuiteTest {
protected:
    void SetUp() override {
        SimSuiteTest::SetUp();
        if (SetUpStopped()) return;
        // The remembered geometry is static and shared by every dialog. Resetting it makes each
        // test open at the design size.
        SelectionDialog::rememberedGeometry() = {};
        // Cleared so that Batches holds only the statements of this test.
        sim->clearBatches();
    }

    // The text of each batch, in the order the server received it; each one ends in CR LF.
    static std::vector<QString> Batches() {
        std::vector<QString> texts;
        for (const auto& b : sim->batches()) texts.push_back(QString::fromStdString(b.text));
        return texts;
    }

    // Opens the dialog over kOrderList with no parent and blocks until it closes, so any Answer
    // must be queued first.
    std::optional<qint32> Orders(qint32 id, const QString& typed) {
        return SelectionDialog::choose(sql, kOrderList, id, typed, nullptr);
    }
};

}  // namespace

// With a typed text and ID 0, the caller's filter is wrapped in parentheses and ANDed with a LIKE
// on the column. With a non-zero ID the text is ignored, and the row with that ID is focused, or
// the first row if none has it. Without a column there is neither a filter nor an order. The typed
// text keeps _ as a wildcard, and each apostrophe in it is doubled.
TEST_F(SelectionDialogTest, ListsWhatTheComposedStatementSelects) {
    const QString projects = QStringLiteral("SELECT Z.ID, Z.CisloZakazky, Z.Nazev\r  FROM TabZakazka Z");
    const QString orgs = QStringLiteral("SELECT ID, Firma, CisloOrg FROM TabCisOrg");
    const QString centres = QStringLiteral("SELECT ID, Cislo, Nazev FROM TabStrom");
    struct Case {
        const char* name;
        QString select, where, column, typed;
        qint32 id;
        QString sent;
        std::vector<int> ids;  // in the order listed; empty: compared as a set with unordered
        std::vector<int> unordered;
        // -2 marks a case whose focused row is never compared.
        int focused;
    };
    // Example: the typed "30" matches 300, 3001 and 30010, so IDs 30, 31 and 32 are listed and 30
    // is focused.
    const Case cases[] = {
        {"typed prefix", kOrders, kOpenOrders, "CisloZakazky", "30", 0,
         kOrders + " WHERE (Z.JeProjekt=0 AND Z.Ukonceno=0) AND CisloZakazky LIKE N'30%' ORDER BY CisloZakazky",
         {30, 31, 32}, {}, 30},
        {"selected object ignores the text", kOrders, kOpenOrders, "CisloZakazky", "30", 33,
         kOrders + " WHERE Z.JeProjekt=0 AND Z.Ukonceno=0 ORDER BY CisloZakazky", kAllOpenOrders, {}, 33},
        {"unknown object focuses the first row", kOrders, kOpenOrders, "CisloZakazky", "", 999,
         kOrders + " WHERE Z.JeProjekt=0 AND Z.Ukonceno=0 ORDER BY CisloZakazky", kAllOpenOrders, {}, 10},
        {"wildcards stay wildcards", projects, "Z.JeProjekt=1", "CisloZakazky", "P-_0", 0,
         projects + " WHERE (Z.JeProjekt=1) AND CisloZakazky LIKE N'P-_0%' ORDER BY CisloZakazky", {1, 2}, {}, 1},
        {"apostrophe doubled", orgs, "Stav=0", "Firma", "D'Ag", 0,
         orgs + " WHERE (Stav=0) AND Firma LIKE N'D''Ag%' ORDER BY Firma", {7}, {}, 7},
        {"Czech text", orgs, "Stav=0", "Firma", "Žďár", 0,
         orgs + " WHERE (Stav=0) AND Firma LIKE N'Žďár%' ORDER BY Firma", {2}, {}, 2},
        {"typed text without a filter of the caller", centres, "", "Cislo", "3", 0,
         centres + " WHERE Cislo LIKE N'3%' ORDER BY Cislo", {4, 5}, {}, 4},
        {"no column: neither filter nor order", orgs, "Stav=0", "", "10", 0, orgs + " WHERE Stav=0", {},
         {1, 2, 3, 5, 6, 7, 8, 10, 11}, -2},
        {"whole statement passed alone", centres + " ORDER BY Cislo", "", "", "", 0, centres + " ORDER BY Cislo",
         {1, 2, 3, 4, 5, 6, 7}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->clearBatches();
        std::vector<int> listed;
        int focused = -1;
        Answer([&](SelectionDialog& d) {
            listed = Ids(d);
            focused = Focused(d);
        });
        // These captions differ from kOrderList's, yet the statement sent is the same: the
        // captions do not reach the SQL.
        const LookupQuery query{c.select, c.where, c.column, {{QString(), 0}, {"A", 10}, {"B", 10}}};
        EXPECT_EQ(SelectionDialog::choose(sql, query, c.id, c.typed, nullptr), std::nullopt);
        // Exactly one batch is expected per opening.
        EXPECT_EQ(Batches(), std::vector<QString>{c.sent + "\r\n"});
        if (c.unordered.empty()) {
            EXPECT_EQ(listed, c.ids);
            EXPECT_EQ(focused, c.focused);
        } else {
            // Without ORDER BY the rows come in the server's order, so they are compared sorted.
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, c.unordered);
        }
    }
}

TEST_F(SelectionDialogTest, ColumnsHiddenOrShownWithTheirTexts) {
    Answer([](SelectionDialog& d) {
        ASSERT_EQ(d.model()->columnCount(), 4);
        EXPECT_TRUE(List(d)->isColumnHidden(0));  // caption empty
        EXPECT_FALSE(List(d)->isColumnHidden(1));
        EXPECT_TRUE(List(d)->isColumnHidden(2));  // width 0
        EXPECT_TRUE(List(d)->isColumnHidden(3));  // caption empty, width given
        EXPECT_EQ(d.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Číslo"));
        EXPECT_EQ(d.model()->data(d.model()->index(0, 2)).toString(),
                  QStringLiteral("Lisovací nástroj – revize"));
        // Row 4 has no receiver, and its NULL shows as an empty text.
        EXPECT_EQ(d.model()->data(d.model()->index(4, 3)).toString(), QString());  // NULL receiver
        EXPECT_EQ(d.windowTitle(), applicationTitle() + QStringLiteral(" - Výběr"));
    });
    // A copy, so that the shared kOrderList stays unchanged.
    LookupQuery query = kOrderList;
    query.columns = {{QString(), 5}, {"Číslo", 20}, {"Název", 0}, {QString(), 30}};
    SelectionDialog::choose(sql, query, 0, QString(), nullptr);
}

TEST_F(SelectionDialogTest, ColumnsFitTheirTextsWithinTheDialog) {
    struct Case {
        const char* name;
        SelectionDialog::Geometry opened;
        QSize resized;           // by the user once open; empty: not
        std::vector<int> whole;  // the columns whose texts show whole
    };
    // Where not everything fits, the wide names give way and the numbers stay whole.
    const Case cases[] = {
        {"design size", {}, {}, {1, 2, 3}},
        {"smallest", {false, 320, 200}, {}, {1}},
        {"made smaller", {}, {330, 300}, {1}},
        {"made larger again", {false, 320, 200}, {780, 500}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty geometry means the design size.
        SelectionDialog::rememberedGeometry() = c.opened;
        Answer([&](SelectionDialog& d) {
            if (!c.resized.isEmpty()) {
                d.resize(c.resized);
                // The short wait lets the resize and the layout run before anything is measured.
                QTest::qWait(10);
            }
            const QHeaderView* header = List(d)->horizontalHeader();
            int right = 0;
            // The right end of the furthest shown column.
            for (int i = 1; i < 4; ++i)
                right = std::max(right, header->sectionViewportPosition(i) + header->sectionSize(i));
            // The last column ends at the list's edge: not cut, and no gap after it.
            EXPECT_EQ(right, List(d)->viewport()->width());
            for (const int i : c.whole) EXPECT_GE(header->sectionSize(i), TextsWidth(d, i)) << i;
            // With only the number column whole, the last column must be cut, which proves the
            // case really ran short of room.
            if (c.whole.size() == 1) {
                EXPECT_LT(header->sectionSize(3), TextsWidth(d, 3));  // the case does cut
            }
        });
        Orders(0, QString());
    }
}

TEST_F(SelectionDialogTest, AnEmptyListSaysSo) {
    struct Case {
        const char* typed;
        bool said;
    };
    for (const Case& c : {Case{"zzz", true}, Case{"30", false}}) {
        SCOPED_TRACE(c.typed);
        // Starts as the opposite of the expected value, so an Answer that never runs fails the
        // check.
        bool said = !c.said;
        QRect where, list;
        Answer([&](SelectionDialog& d) {
            said = NothingFound(d)->isVisible();
            where = NothingFound(d)->geometry();
            list = List(d)->viewport()->rect();
        });
        Orders(0, c.typed);
        EXPECT_EQ(said, c.said);
        if (c.said) {
            EXPECT_EQ(where, list);
        }
    }
    // A dialog created on its own, without a query, already carries the label's text.
    EXPECT_EQ(NothingFound(SelectionDialog())->text(), QStringLiteral("Nic nenalezeno."));
}

TEST_F(SelectionDialogTest, ChoosingAndCancelling) {
    const std::function<void(SelectionDialog&)> ways[] = {
        [](SelectionDialog& d) { QTest::keyClick(List(d), Qt::Key_Return, Qt::ControlModifier); },
        [](SelectionDialog& d) { QTest::keyClick(List(d), Qt::Key_Return); },
        [](SelectionDialog& d) {
            const QRect r = List(d)->visualRect(List(d)->currentIndex());
            // The first click of a real double click comes as a click of its own.
            QTest::mouseClick(List(d)->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(List(d)->viewport(), Qt::LeftButton, {}, r.center());
        },
        [](SelectionDialog& d) { ChooseButton(d)->click(); },
        [](SelectionDialog& d) { QTest::keyClick(List(d), Qt::Key_Escape); },
        [](SelectionDialog& d) { d.findChild<QPushButton*>("ButtonStorno")->click(); },
    };
    const char* names[] = {"Ctrl+Enter", "Enter", "double click", "Výběr", "Esc", "Zpět"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        // The first four ways choose; Esc and the cancel button do not.
        const bool chooses = i < 4;
        bool stillOpen = false;
        Answer([&](SelectionDialog& d) {
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            QTest::keyClick(List(d), Qt::Key_Down);  // from 30010 to 310
            ways[i](d);
            stillOpen = d.isVisible();
        });
        // Opened at ID 32, the Down key moves to ID 33, which is what a choosing way returns.
        EXPECT_EQ(Orders(32, QString()), chooses ? std::optional<qint32>(33) : std::nullopt);
        EXPECT_FALSE(stillOpen);
    }
}

TEST_F(SelectionDialogTest, TypingSearchesTheFocusedColumn) {
    int focused = 0;
    Answer([&](SelectionDialog& d) {
        // The keys build up "32" as a prefix. Searching the focused column from the focused row,
        // it matches only 320, which is ID 34.
        QTest::keyClicks(List(d), "32");
        focused = Focused(d);
    });
    Orders(32, QString());
    EXPECT_EQ(focused, 34);
}

TEST_F(SelectionDialogTest, EmptyListCannotBeChosen) {
    bool enabled = true, stillOpen = false;
    Answer([&](SelectionDialog& d) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        enabled = ChooseButton(d)->isEnabled() || d.findChild<QAction*>("ActionVyber")->isEnabled();
        QTest::keyClick(List(d), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(List(d), Qt::Key_Return);
        // The list is empty, so this point lies on no row.
        QTest::mouseClick(List(d)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseDClick(List(d)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        stillOpen = d.isVisible();
        // Esc is still needed, because no attempt to choose closed the dialog.
        QTest::keyClick(List(d), Qt::Key_Escape);
    });
    EXPECT_EQ(Orders(0, QStringLiteral("zzz")), std::nullopt);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(stillOpen);
}

// When the statement fails, or returns fewer columns than the list defines, choose throws
// DatabaseError. No dialog is shown or left behind, and the remembered geometry stays as it was.
TEST_F(SelectionDialogTest, ErrorsReachTheCallerBeforeTheDialogShows) {
    struct Case {
        const char* name;
        QString select;
    };
    const Case cases[] = {
        {"rejected statement", QStringLiteral("SELECT ID, Nazev FROM TabNeexistuje")},
        {"fewer columns than the list", QStringLiteral("SELECT ID FROM TabStrom")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-default geometry makes any overwrite by the failed call visible.
        SelectionDialog::rememberedGeometry() = {false, 500, 400};
        const LookupQuery query{.select = c.select, .columns = {{QString(), 0}, {"A", 20}}};
        EXPECT_THROW(SelectionDialog::choose(sql, query, 3, QString(), nullptr), db::DatabaseError);
        const auto g = SelectionDialog::rememberedGeometry();
        EXPECT_EQ(std::tuple(g.maximized, g.width, g.height), std::tuple(false, 500, 400));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const QWidgetList windows = QApplication::topLevelWidgets();
        EXPECT_TRUE(std::none_of(windows.begin(), windows.end(),
                                 [](QWidget* w) { return qobject_cast<SelectionDialog*>(w) != nullptr; }));
    }
}

// The first opening uses the design size. Closing while maximized is remembered, so the next
// opening is maximized. The size at the last close, 500 by 300, is then restored, centred on the
// screen.
TEST_F(SelectionDialogTest, RemembersTheGeometryOfTheLastClose) {
    QSize first;
    Answer([&](SelectionDialog& d) {
        first = d.size();
        d.showMaximized();
        QTest::qWait(10);
    });
    Orders(0, QString());
    EXPECT_EQ(first, QSize(643, 516));
    EXPECT_TRUE(SelectionDialog::rememberedGeometry().maximized);

    bool maximized = false;
    Answer([&](SelectionDialog& d) {
        maximized = d.isMaximized();
        d.showNormal();
        d.resize(500, 300);
        QTest::qWait(10);
    });
    Orders(0, QString());
    EXPECT_TRUE(maximized);

    QRect placed;
    QRect screen;
    Answer([&](SelectionDialog& d) {
        placed = d.geometry();
        screen = d.screen()->availableGeometry();
        ChooseButton(d)->click();  // choosing remembers as well
    });
    EXPECT_NE(Orders(0, QString()), std::nullopt);
    EXPECT_EQ(placed.size(), QSize(500, 300));
    EXPECT_LE((placed.center() - screen.center()).manhattanLength(), 8);  // give or take the window frame
    EXPECT_EQ(SelectionDialog::rememberedGeometry().width, 500);
}

// A non-zero incoming ID, or an empty text, sends nothing. Otherwise an exact comparison is tried
// first, and one row found gives its ID. Failing that, a LIKE prefix is tried, and one row found
// gives its ID. With several rows or none, the user is asked through the edit's buttonClicked,
// with the edit focused.
TEST_F(SelectionDialogTest, ResolvingTriesExactlyThenByPrefixThenAsksTheUser) {
    const QString orders = QStringLiteral("SELECT ID FROM TabZakazka");
    const QString open = QStringLiteral("JeProjekt=0 AND Ukonceno=0");
    const QString ordersWhere = orders + " WHERE (JeProjekt=0 AND Ukonceno=0) AND CisloZakazky";
    const QString parts = QStringLiteral("SELECT ID FROM TabKmenZbozi");
    const QString orgs = QStringLiteral("SELECT ID FROM TabCisOrg");
    struct Case {
        const char* name;
        QString select, where, column, text;
        qint32 idIn;
        bool result;
        qint32 idOut;
        std::vector<QString> sent;
        int dialogs;
    };
    const Case cases[] = {
        {"exact wins over prefix", orders, open, "CisloZakazky", "300", 0, true, 30,
         {ordersWhere + "=N'300'"}, 0},
        {"one by prefix", orders, open, "CisloZakazky", "32", 0, true, 34,
         {ordersWhere + "=N'32'", ordersWhere + " LIKE N'32%'"}, 0},
        {"several by prefix", orders, open, "CisloZakazky", "30", 0, false, 0,
         {ordersWhere + "=N'30'", ordersWhere + " LIKE N'30%'"}, 1},
        {"none", orders, open, "CisloZakazky", "999", 0, false, 0,
         {ordersWhere + "=N'999'", ordersWhere + " LIKE N'999%'"}, 1},
        {"several exact", parts, "", "SkupZbo", "100", 0, false, 0,
         {parts + " WHERE SkupZbo=N'100'", parts + " WHERE SkupZbo LIKE N'100%'"}, 1},
        {"apostrophe", orgs, "", "Firma", "D'Agostino Stavby s.r.o.", 0, true, 7,
         {orgs + " WHERE Firma=N'D''Agostino Stavby s.r.o.'"}, 0},
        {"Czech text", orgs, "Stav=0", "Firma", "Žďárské dopravníky s.r.o.", 0, true, 2,
         {orgs + " WHERE (Stav=0) AND Firma=N'Žďárské dopravníky s.r.o.'"}, 0},
        {"already resolved", orders, open, "CisloZakazky", "300", 12, false, 12, {}, 0},
        {"nothing typed", orders, open, "CisloZakazky", "", 0, false, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        // The other edit takes focus first, so the test can check that resolve moves focus to the
        // lookup edit before asking.
        auto* other = new QLineEdit(&form);
        auto* edit = new LookupEdit(&form);
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(other);
        layout->addWidget(edit);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        edit->setText(c.text);
        other->setFocus();
        int dialogs = 0;
        // No Answer is queued here; being asked is counted through this signal.
        QObject::connect(edit, &LookupEdit::buttonClicked, [&] {
            ++dialogs;
            EXPECT_TRUE(edit->hasFocus());
        });
        sim->clearBatches();

        // The query gets only its statement, filter and column; its list of columns stays empty.
        const std::optional<qint32> resolved =
            SelectionDialog::resolve(sql, {c.select, c.where, c.column}, c.idIn, edit);

        EXPECT_EQ(resolved, c.result ? std::optional<qint32>(c.idOut) : std::nullopt);
        std::vector<QString> sent;
        for (const QString& s : c.sent) sent.push_back(s + "\r\n");
        EXPECT_EQ(Batches(), sent);
        EXPECT_EQ(dialogs, c.dialogs);
    }
}

TEST_F(SelectionDialogTest, ResolvePassesAServerErrorOn) {
    LookupEdit edit;
    edit.setText(QStringLiteral("1"));
    const LookupQuery query{.select = QStringLiteral("SELECT ID FROM TabNeexistuje"),
                            .column = QStringLiteral("Cislo")};
    EXPECT_THROW(SelectionDialog::resolve(sql, query, 0, &edit), db::DatabaseError);
}

// Zero widths stay zero. Room to spare goes to the last column: 70 pixels make 80 into 150. When
// short of room, the widest columns are cut to a common width: 400 and 300 share the 400 left
// after 50 and become 200 each. From 341, after 40, the 301 left splits into 151 and 150, the odd
// pixel going to the first cut column.
TEST(SelectionDialog, fitColumnWidths) {
    struct Case {
        const char* name;
        QList<int> wanted;
        int available;
        QList<int> widths;
    };
    const Case cases[] = {
        {"room to spare goes to the last", {0, 50, 100, 80}, 300, {0, 50, 100, 150}},
        {"exactly", {0, 50, 100}, 150, {0, 50, 100}},
        {"the widest cut to a common width", {0, 50, 400, 300}, 450, {0, 50, 200, 200}},
        {"the narrow ones keep theirs", {100, 120, 500}, 400, {100, 120, 180}},
        {"leftover pixels", {40, 400, 300}, 341, {40, 151, 150}},
        {"all cut", {300, 300}, 100, {50, 50}},
        {"no room", {50, 60}, 0, {0, 0}},
        {"nothing shown", {0, 0}, 100, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitColumnWidths(c.wanted, c.available), c.widths);
    }
}

// forgetObject sets the ID to 0 and clears each passed edit other than the sender, without any
// changed signal. An edit left out of the list keeps its text, like the third one in the first
// case.
TEST(SelectionDialog, ForgettingTheObjectClearsOnlyTheOtherEdits) {
    struct Case {
        int sender;
        bool third;  // whether a third edit is passed
        QStringList texts;
    };
    const Case cases[] = {
        {0, false, {"a", "", "c"}},
        {1, true, {"", "b", ""}},
    };
    for (const Case& c : cases) {
        LookupEdit edits[3];
        int changes = 0;
        const QStringList before = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            edits[i].setText(before[i]);
            QObject::connect(&edits[i], &LookupEdit::changed, [&] { ++changes; });
        }
        qint32 id = 12;
        QList<LookupEdit*> passed = {&edits[0], &edits[1]};
        if (c.third) passed << &edits[2];
        SelectionDialog::forgetObject(id, &edits[c.sender], passed);
        EXPECT_EQ(id, 0);
        EXPECT_EQ((QStringList{edits[0].text(), edits[1].text(), edits[2].text()}), c.texts);
        EXPECT_EQ(changes, 0);
    }
}
