#include "messagedlg.h"

#include <QPushButton>

#include "text.h"
#include "version.h"

namespace korvitan {

namespace {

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

std::unique_ptr<QMessageBox> CreateMessageDlgCZ(const QString& aMsg, MessageType aType, MessageButtons aButtons,
                                                QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(iconOf(aType));
    box->setText(aMsg);

    if (aType == MessageType::Plain) {
        box->setWindowTitle(ApplicationTitle());
    } else {
        QString caption = Trim(ApplicationTitle());
        if (!caption.isEmpty()) caption += QStringLiteral(" - ");
        box->setWindowTitle(caption + captionWord(aType));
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
        if (!aButtons.testFlag(b.flag)) continue;
        QAbstractButton* button = box->addButton(b.button);
        if (b.caption != nullptr) button->setText(QString::fromUtf16(b.caption));
    }
    return box;
}

quint16 ModalResultOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok: return mrOk;
        case QMessageBox::Cancel: return mrCancel;
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        default: return mrNone;
    }
}

quint16 MessageDlgCZ(const QString& aMsg, MessageType aType, MessageButtons aButtons, QWidget* parent) {
    const std::unique_ptr<QMessageBox> box = CreateMessageDlgCZ(aMsg, aType, aButtons, parent);
    return ModalResultOf(static_cast<QMessageBox::StandardButton>(box->exec()));
}

}  // namespace korvitan
