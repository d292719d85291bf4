#include "ui/qt_user_messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "ui/message_box.h"

namespace tarvolin {

namespace {
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Information:
        default:
            return QMessageBox::Information;
    }
}

QMessageBox::StandardButtons qtButtons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MessageButtons::Ok:
        default:
            return QMessageBox::Ok;
    }
}
}  // namespace

MessageAnswer QtUserMessages::show(std::string_view text, std::string_view title, MessageIcon icon,
                                   MessageButtons buttons) {
    // Dialogs exist only on the window thread; a message from anywhere else is written out
    // instead of crashing the program.
    if (QApplication::instance() == nullptr ||
        QThread::currentThread() != QApplication::instance()->thread()) {
        return fallback_.show(text, title, icon, buttons);
    }
    // A plain message without a title is the program's own rather than a window's: it goes
    // through the program's message dialog.
    if (title.empty() && buttons == MessageButtons::Ok) {
        MessageBox box(owner_);
        box.showMessage(fromView(text), MessageBox::kStyleIconInformation);
        return MessageAnswer::Ok;
    }
    QMessageBox box(qtIcon(icon), fromView(title), fromView(text), qtButtons(buttons), owner_);
    box.setObjectName(QStringLiteral("userMessage"));
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        default:
            // A box closed without a button: the safe answer of its button set.
            return buttons == MessageButtons::Ok      ? MessageAnswer::Ok
                   : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                      : MessageAnswer::Cancel;
    }
}

}  // namespace tarvolin
