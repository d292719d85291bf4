// The small two-state row button: "X" (crossed) or "O" (ringed), never both. In the symptom list
// crossed forces a row on and ringed mutes it.
#pragma once

#include <QPushButton>
#include <QString>
#include <cstdint>

namespace tarvolin {

// The button's state on its own, so the symptom list can keep one per row without a widget.
struct ToggleButtonState {
    std::uint8_t crossed = 0;  // 0 or 255
    std::uint8_t ringed = 0;   // 0 or 255

    void leftClick() {
        ringed = 0;
        crossed = crossed ? 0 : 255;
    }
    void rightRelease() {
        crossed = 0;
        ringed = ringed ? 0 : 255;
    }
    // 0 clears both, 1 crosses, 2 rings; any other value changes nothing.
    void set(int state) {
        if (state == 0 || state == 1 || state == 2) {
            crossed = state == 1 ? 255 : 0;
            ringed = state == 2 ? 255 : 0;
        }
    }
    QString caption() const {
        return crossed ? QStringLiteral("X") : ringed ? QStringLiteral("O") : QString();
    }
};

class ToggleButton : public QPushButton {
    Q_OBJECT
public:
    explicit ToggleButton(QWidget* parent = nullptr);

    void setButtonState(int state);
    const ToggleButtonState& state() const { return state_; }
    bool crossed() const { return state_.crossed != 0; }
    bool ringed() const { return state_.ringed != 0; }

signals:
    void stateChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    ToggleButtonState state_;
};

}  // namespace tarvolin
