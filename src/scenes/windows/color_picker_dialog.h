// "Color Picker": sets three channels (red, green and blue of a colour-mixing light) of the scene
// window's working scene from a colour chosen in a colour chooser or typed as numbers.
#pragma once

#include <QColor>
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace tarvolin {

// What the picker asks of the scene window: three values and their channel indexes (0-based).
struct ColorRequest {
    std::array<std::uint8_t, 3> values{};
    std::array<int, 3> channels{};
};

class ColorPickerDialog final : public QDialog {
    Q_OBJECT
public:
    // The colour chooser: given the colour it holds, returns the one chosen, or nothing when the
    // person cancels. The default opens the platform's colour dialog.
    using Chooser = std::function<std::optional<QColor>(QWidget* owner, const QColor& current)>;

    // `send` receives every request (window thread).
    explicit ColorPickerDialog(std::function<void(const ColorRequest&)> send,
                               QWidget* parent = nullptr);

    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

    // Channels "1", "2", "3" and values "0", "0", "0"; green and blue follow red again.
    void initialise();
    // "Set Color": the colour fields take the red, green and blue parts of the chooser's colour.
    void onSetColor();
    // "Apply": sends the request unless a channel is 0, negative or above 512.
    void onApply();
    // "OK": "Apply", then closes.
    void onOk();

    QLineEdit& channelEdit(int i) { return *channels_[static_cast<std::size_t>(i)]; }
    QLineEdit& valueEdit(int i) { return *values_[static_cast<std::size_t>(i)]; }
    bool autoFillStopped() const { return autoFillStopped_; }

private:
    void onRedChannelEdited();

    std::function<void(const ColorRequest&)> send_;
    Chooser chooser_;
    QColor colour_{Qt::black};  // the colour the chooser holds, kept between uses
    bool autoFillStopped_ = false;
    std::array<QLineEdit*, 3> channels_{};
    std::array<QLineEdit*, 3> values_{};
};

}  // namespace tarvolin
