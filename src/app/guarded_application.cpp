/*
 * Wraps every event delivery of the application in a catch-all. An escaping exception is turned
 * into text by the describe callback and shown by the show callback. Without a show callback, or
 * when a callback fails, the text is written to standard error, and the event counts as handled.
 */
#include "guarded_application.h"

#include <cstdio>

namespace korvitan::app {

bool deliverGuarded(const std::function<bool()>& deliver, const DescribeError& describe,
                    const ShowError& show) {
    try {
        return deliver();
    } catch (...) {
        // The box runs an event loop of its own: an error inside it must not open the next box.
        static bool showing = false;
        QString text = QStringLiteral("Neočekávaná chyba.");
        try {
            if (describe) text = describe(std::current_exception());
        } catch (...) {
        }
        if (showing || !show) {
            std::fprintf(stderr, "korvitan: %s\n", text.toLocal8Bit().constData());
            return true;
        }
        showing = true;
        try {
            show(text);
        } catch (...) {
            std::fprintf(stderr, "korvitan: %s\n", text.toLocal8Bit().constData());
        }
        showing = false;
        return true;
    }
}

void GuardedApplication::setErrorHandling(DescribeError describe, ShowError show) {
    describe_ = std::move(describe);
    show_ = std::move(show);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    return deliverGuarded([&] { return QApplication::notify(receiver, event); }, describe_, show_);
}

}  // namespace korvitan::app
