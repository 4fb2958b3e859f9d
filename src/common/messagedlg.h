// The program's message box: the application title and the kind of message in its caption, and
// Czech button captions.
#pragma once

#include <QFlags>
#include <QMessageBox>
#include <QString>

#include <memory>


namespace korvitan {

// Custom has the kind's word left empty, so its caption ends in " - "; Plain is the toolkit's plain
// box: the application title alone as caption and no icon.
enum class MessageType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4, Plain = 5 };

// No flag set (MessageButton{}) stands for no button: a box closed otherwise.
enum class MessageButton { OK = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8 };
Q_DECLARE_FLAGS(MessageButtons, MessageButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageButtons)

// Builds the box without showing it; messageDlgCZ shows it. Tests inspect the built box.
std::unique_ptr<QMessageBox> createMessageDlgCZ(const QString& msg, MessageType type, MessageButtons buttons,
                                                QWidget* parent = nullptr);

// Shows the box modally and returns the button that closed it.
MessageButton messageDlgCZ(const QString& msg, MessageType type, MessageButtons buttons,
                           QWidget* parent = nullptr);

// Our button that a standard button stands for; none for others.
MessageButton messageButtonOf(QMessageBox::StandardButton button);

}  // namespace korvitan
