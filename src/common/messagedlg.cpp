/*
 * Builds and runs the program's message boxes. createMessageDlgCZ sets the icon from the message
 * type through iconOf, builds the caption from the application title and the Czech word from
 * captionWord, and adds the requested standard buttons, giving all but OK a Czech caption.
 * messageDlgCZ builds the same box, runs it modally and maps the standard button it returns back
 * through messageButtonOf, so callers deal only with MessageType and MessageButton.
 */
#include "messagedlg.h"

#include <QPushButton>

#include "text.h"
#include "version.h"

namespace korvitan {

namespace {

// Custom and Plain have no word. The return after the switch is reached only by a value outside
// the listed enumerators.
QString captionWord(MessageType type) {
    switch (type) {
        case MessageType::Warning: return QStringLiteral("Upozornění");
        case MessageType::Error: return QStringLiteral("Chyba");
        case MessageType::Information: return QStringLiteral("Informace");
        case MessageType::Confirmation: return QStringLiteral("Potvrzení");
        case MessageType::Custom:
        case MessageType::Plain: return {};
    }
    return {};
}

QMessageBox::Icon iconOf(MessageType type) {
    switch (type) {
        case MessageType::Warning: return QMessageBox::Warning;
        case MessageType::Error: return QMessageBox::Critical;
        case MessageType::Information: return QMessageBox::Information;
        case MessageType::Confirmation: return QMessageBox::Question;
        case MessageType::Custom:
        case MessageType::Plain: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

std::unique_ptr<QMessageBox> createMessageDlgCZ(const QString& msg, MessageType type, MessageButtons buttons,
                                                QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(iconOf(type));
    box->setText(msg);

    if (type == MessageType::Plain) {
        box->setWindowTitle(applicationTitle());
    } else {
        // The title is trimmed, and the separator is added only when something is left. With the
        // title "Korvitan - morvadel v1.7" an Error box is captioned "Korvitan - morvadel v1.7 -
        // Chyba"; with an empty title it is just "Chyba".
        QString caption = trim(applicationTitle());
        if (!caption.isEmpty()) caption += QStringLiteral(" - ");
        box->setWindowTitle(caption + captionWord(type));
    }

    struct Relabel {
        MessageButton flag;
        QMessageBox::StandardButton button;
        const char16_t* caption;  // nullptr keeps the toolkit's own caption
    };
    static constexpr Relabel kButtons[] = {
        {MessageButton::Yes, QMessageBox::Yes, u"&Ano"},
        {MessageButton::No, QMessageBox::No, u"&Ne"},
        {MessageButton::OK, QMessageBox::Ok, nullptr},
        {MessageButton::Cancel, QMessageBox::Cancel, u"&Storno"},
    };
    for (const Relabel& b : kButtons) {
        if (!buttons.testFlag(b.flag)) continue;
        // The Czech caption replaces the toolkit's own one, and the "&" marks the letter that
        // becomes the keyboard shortcut.
        QAbstractButton* button = box->addButton(b.button);
        if (b.caption != nullptr) button->setText(QString::fromUtf16(b.caption));
    }
    return box;
}

MessageButton messageButtonOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok: return MessageButton::OK;
        case QMessageBox::Cancel: return MessageButton::Cancel;
        case QMessageBox::Yes: return MessageButton::Yes;
        case QMessageBox::No: return MessageButton::No;
        // Any other standard button, NoButton included, maps to the empty flag value.
        default: return {};
    }
}

MessageButton messageDlgCZ(const QString& msg, MessageType type, MessageButtons buttons, QWidget* parent) {
    const std::unique_ptr<QMessageBox> box = createMessageDlgCZ(msg, type, buttons, parent);
    // exec returns the standard button that closed the box, and the box is destroyed when box
    // leaves scope.
    return messageButtonOf(static_cast<QMessageBox::StandardButton>(box->exec()));
}

}  // namespace korvitan
