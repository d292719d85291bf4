/*
 * A push button whose caption follows a state object that left and right clicks change in
 * different ways. Both clicks, like SetButtonState(), end in refresh(), which rewrites the caption
 * before it emits stateChanged(), so listeners find the new text in place.
 */
#include "ui/button2.h"

#include <QMouseEvent>

namespace tarvolin {

CButton2::CButton2(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        state_.leftClick();
        refresh();
    });
}

void CButton2::SetButtonState(int state) {
    state_.set(state);
    refresh();
}

void CButton2::mousePressEvent(QMouseEvent* event) {
    // The right button is taken here so that its release comes back to this button.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void CButton2::mouseReleaseEvent(QMouseEvent* event) {
    // QPushButton reports clicked for the left button only, so a right click has to change the
    // state here.
    if (event->button() == Qt::RightButton) {
        state_.rightRelease();
        refresh();
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

void CButton2::refresh() {
    setText(state_.caption());
    emit stateChanged();
}

}  // namespace tarvolin
