/*
 * Turns mouse input into changes of a ToggleButtonState and shows the result. Left clicks arrive
 * through QPushButton's clicked signal, right ones through the release handler, and both end in
 * refresh(), which sets the caption and emits stateChanged.
 */
#include "ui/toggle_button.h"

#include <QMouseEvent>

namespace tarvolin {

ToggleButton::ToggleButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        state_.leftClick();
        refresh();
    });
}

void ToggleButton::setButtonState(int state) {
    state_.set(state);
    // Listeners are told even when set() ignored the value.
    refresh();
}

void ToggleButton::mousePressEvent(QMouseEvent* event) {
    // The right button is taken here so that its release comes back to this button.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void ToggleButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        state_.rightRelease();
        refresh();
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

void ToggleButton::refresh() {
    setText(state_.caption());
    emit stateChanged();
}

}  // namespace tarvolin
