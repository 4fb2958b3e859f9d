/*
 * Tests how createMessageDlgCZ builds the caption from the application title and a Czech word for
 * the message type, and checks the Czech button texts. Also tests that messageDlgCZ maps the
 * clicked QMessageBox button back to a MessageButton.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include "common/messagedlg.h"
#include "common/version.h"

using namespace korvitan;

namespace {

// The texts are sorted so the comparison ignores the order in which the box lays out its buttons.
QStringList buttonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* b : box.buttons()) texts << b->text();
    texts.sort();
    return texts;
}

// Sets the global application title for one case and puts the previous one back on destruction, so
// no case leaks its title into the next case or into other tests.
struct TitleGuard {
    explicit TitleGuard(const QString& t) : saved(applicationTitle()) { setApplicationTitle(t); }
    ~TitleGuard() { setApplicationTitle(saved); }
    QString saved;
};

}  // namespace

TEST(MessageDlgCZ, CaptionsAndButtons) {
    struct Case {
        QString title;
        MessageType type;
        MessageButtons buttons;
        QString caption;
        QStringList texts;
    };
    // The title is trimmed and joined to the type word with " - ". An empty title leaves the word
    // alone, Custom has an empty word, and Yes, No and Cancel get Czech texts with & mnemonics.
    const Case cases[] = {
        {"Korvitan - morvadel v1.7", MessageType::Error, MessageButton::OK, "Korvitan - morvadel v1.7 - Chyba", {"OK"}},
        {"Korvitan - morvadel v1.7", MessageType::Confirmation,
         MessageButton::Yes | MessageButton::No | MessageButton::Cancel, "Korvitan - morvadel v1.7 - Potvrzení",
         {"&Ano", "&Ne", "&Storno"}},
        {"  T  ", MessageType::Warning, MessageButton::OK, "T - Upozornění", {"OK"}},
        {"T", MessageType::Information, MessageButton::OK, "T - Informace", {"OK"}},
        {"T", MessageType::Custom, MessageButton::OK, "T - ", {"OK"}},
        {"", MessageType::Error, MessageButton::OK, "Chyba", {"OK"}},
        // The plain box ("Konfiguraci nelze uložit. ...", "Není zadán typ činnosti."): the title alone.
        {"Korvitan - morvadel v1.7", MessageType::Plain, MessageButton::OK, "Korvitan - morvadel v1.7", {"OK"}},
        {"", MessageType::Plain, MessageButton::OK, "", {"OK"}},
    };
    for (const Case& c : cases) {
        TitleGuard title(c.title);
        const auto box = createMessageDlgCZ("Zpráva", c.type, c.buttons);
        EXPECT_EQ(box->windowTitle(), c.caption);
        EXPECT_EQ(box->text(), "Zpráva");
        EXPECT_EQ(buttonTexts(*box), c.texts);
    }
}

TEST(MessageDlgCZ, ReturnsThePressedButton) {
    const std::pair<QMessageBox::StandardButton, MessageButton> cases[] = {
        {QMessageBox::Yes, MessageButton::Yes},
        {QMessageBox::No, MessageButton::No},
        {QMessageBox::Cancel, MessageButton::Cancel}};
    for (const auto& [button, result] : cases) {
        // Press the button from inside the modal loop, once the box is up.
        QTimer::singleShot(0, [button = button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(button)->click();
        });
        EXPECT_EQ(messageDlgCZ("?", MessageType::Confirmation,
                               MessageButton::Yes | MessageButton::No | MessageButton::Cancel),
                  result);
    }
    EXPECT_EQ(messageButtonOf(QMessageBox::Ok), MessageButton::OK);
    // A button outside the mapping yields an empty set.
    EXPECT_EQ(messageButtonOf(QMessageBox::Help), MessageButton{});
}
