// The last line of defence: an exception that leaves an event handler is shown, not fatal.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "app/guarded_application.h"
#include "db/error_text.h"
#include "db/sql_session.h"

using namespace korvitan;
using namespace korvitan::app;

TEST(GuardedApplication, AnEscapingExceptionIsShownAndHandled) {
    db::SqlSession session;  // never opened: the texts need no server
    const DescribeError describe = [&session](const std::exception_ptr& e) {
        return db::userErrorText(e, session);
    };
    struct Case {
        const char* name;
        std::function<bool()> deliver;
        QString shown;  // empty: nothing shown
    };
    const Case cases[] = {
        {"handled normally", [] { return false; }, ""},
        {"server error",
         []() -> bool {
             db::Diagnostic d;
             d.sqlState = "42S02";
             d.nativeError = 208;
             d.message = "Invalid object name 'X'.";
             d.rawMessage = "[FreeTDS][SQL Server]" + d.message;
             throw db::DatabaseError({d});
         },
         "Invalid object name 'X'."},
        {"the database layer's own", []() -> bool { throw db::DatabaseError::ownError("Vlastní zpráva."); },
         "Vlastní zpráva."},
        {"out of memory", []() -> bool { throw std::bad_alloc(); },
         "Nedostatek paměti, akce nebyla dokončena."},
        {"library error", []() -> bool { throw std::out_of_range("vector::_M_range_check"); },
         "Neočekávaná chyba, akce nebyla dokončena.\n\nvector::_M_range_check"},
        {"not an exception class", []() -> bool { throw 42; }, "Neočekávaná chyba, akce nebyla dokončena."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        const bool result = deliverGuarded(c.deliver, describe, [&shown](const QString& t) { shown << t; });
        EXPECT_EQ(result, !c.shown.isEmpty());
        EXPECT_EQ(shown, c.shown.isEmpty() ? QStringList() : QStringList{c.shown});
    }
}

// The box runs its own event loop; an error delivered while it is up goes to stderr, not into a
// second box, and a box that itself fails ends nothing either.
TEST(GuardedApplication, NoBoxInsideTheBox) {
    int boxes = 0;
    const ShowError show = [&](const QString&) {
        ++boxes;
        deliverGuarded([]() -> bool { throw std::runtime_error("inner"); }, {},
                       [&](const QString&) { ++boxes; });
        throw std::runtime_error("the box failed");
    };
    EXPECT_TRUE(deliverGuarded([]() -> bool { throw std::runtime_error("outer"); }, {}, show));
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(deliverGuarded([]() -> bool { throw std::runtime_error("again"); }, {}, show));
    EXPECT_EQ(boxes, 2);
}
