// Driving a modal dialog from a test: the command that opens it runs its own event loop, so the
// test's answer is queued to run once the dialog is up.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tarvolin::testing {

// Runs `command`, which opens a modal dialog of type D, and lets `answer` work on that dialog
// once it is up; a dialog still open afterwards is rejected. Another dialog in its place is
// closed rather than left waiting for a person. False when no dialog of type D came up.
template <typename D>
bool WithModal(const std::function<void()>& command, const std::function<void(D&)>& answer) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<D*>(modal);
        if (!dialog) {
            if (modal) {
                modal->close();
            }
            return;
        }
        seen = true;
        answer(*dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    command();
    return seen;
}

}  // namespace tarvolin::testing
