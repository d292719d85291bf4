/*
 * Builds a small dialog with a channel field and a value field for each of red, green and blue,
 * and hands their contents to a callback as one request. Values arrive by typing or from a
 * replaceable chooser function, whose last colour is kept for its next use. The fields hold plain
 * text that is parsed only when a request is made, so range checks happen there and not while
 * typing. Typing a red channel also fills in the other two until one of those is edited by hand.
 */
#include "scenes/windows/color_picker_dialog.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dmx/c_number.h"

namespace tarvolin {

ColorPickerDialog::ColorPickerDialog(std::function<void(const ColorRequest&)> send, QWidget* parent)
    : QDialog(parent), send_(std::move(send)) {
    setWindowTitle(QStringLiteral("Color Picker"));
    chooser_ = [](QWidget* owner, const QColor& current) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(current, owner);
        // QColorDialog reports a cancel as an invalid colour; it becomes an empty optional here so
        // that onSetColor keeps the colour it holds.
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };

    auto* grid = new QGridLayout;
    auto* dmxLabel = new QLabel(QStringLiteral("&DMX:"));
    auto* colourLabel = new QLabel(QStringLiteral("C&olor:"));
    grid->addWidget(dmxLabel, 0, 1);
    grid->addWidget(colourLabel, 0, 2);
    // A row's letter reaches its channel; the column heads reach the red row's fields.
    const char* names[3] = {"&R:", "&G:", "&B:"};
    for (int i = 0; i < 3; ++i) {
        auto* name = new QLabel(QString::fromLatin1(names[i]));
        grid->addWidget(name, i + 1, 0);
        channels_[static_cast<std::size_t>(i)] = new QLineEdit;
        values_[static_cast<std::size_t>(i)] = new QLineEdit;
        name->setBuddy(channels_[static_cast<std::size_t>(i)]);
        // Three characters fit 512 and 255 but also 999, so the limit does not replace the
        // handling of large numbers in onApply.
        channels_[static_cast<std::size_t>(i)]->setMaxLength(3);
        values_[static_cast<std::size_t>(i)]->setMaxLength(3);
        grid->addWidget(channels_[static_cast<std::size_t>(i)], i + 1, 1);
        grid->addWidget(values_[static_cast<std::size_t>(i)], i + 1, 2);
    }
    dmxLabel->setBuddy(channels_[0]);
    colourLabel->setBuddy(values_[0]);
    // textEdited fires for typing only, never for the texts the window sets itself.
    connect(channels_[0], &QLineEdit::textEdited, this, [this] { onRedChannelEdited(); });
    for (int i = 1; i < 3; ++i) {
        connect(channels_[static_cast<std::size_t>(i)], &QLineEdit::textEdited, this,
                [this] { autoFillStopped_ = true; });
    }

    auto* setColor = new QPushButton(QStringLiteral("&Set Color"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* apply = new QPushButton(QStringLiteral("&Apply"));
    ok->setDefault(true);
    connect(setColor, &QPushButton::clicked, this, &ColorPickerDialog::onSetColor);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &ColorPickerDialog::onOk);
    connect(apply, &QPushButton::clicked, this, &ColorPickerDialog::onApply);
    grid->addWidget(setColor, 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    buttons->addWidget(apply);

    // The fields and buttons were made without a parent; adding their layouts to the dialog's own
    // layout makes the dialog their owner.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Must come after the loop that creates the fields, since it writes through their pointers.
    initialise();
}

void ColorPickerDialog::initialise() {
    for (int i = 0; i < 3; ++i) {
        channels_[static_cast<std::size_t>(i)]->setText(QString::number(i + 1));
        values_[static_cast<std::size_t>(i)]->setText(QStringLiteral("0"));
    }
    autoFillStopped_ = false;
}

void ColorPickerDialog::onRedChannelEdited() {
    if (autoFillStopped_)
        return;
    const std::int64_t red = ParseCNumber(channels_[0]->text().toStdString());
    // Red 10 gives green 11 and blue 12. These setText calls do not emit textEdited, so filling
    // the fields does not stop the next fill.
    channels_[1]->setText(QString::number(red + 1));
    channels_[2]->setText(QString::number(red + 2));
}

void ColorPickerDialog::onSetColor() {
    if (chooser_) {
        if (std::optional<QColor> chosen = chooser_(this, colour_))
            colour_ = *chosen;
    }
    // Also runs after a cancel: the fields then show the kept colour, replacing typed values.
    values_[0]->setText(QString::number(colour_.red()));
    values_[1]->setText(QString::number(colour_.green()));
    values_[2]->setText(QString::number(colour_.blue()));
}

void ColorPickerDialog::onApply() {
    ColorRequest request;
    for (std::size_t i = 0; i < 3; ++i) {
        // Keeps the low eight bits and does not clamp: 255 stays 255, while 300 becomes 44.
        request.values[i] =
            static_cast<std::uint8_t>(ParseCNumber(values_[i]->text().toStdString()) & 0xFF);
        const std::int64_t channel = ParseCNumber(channels_[i]->text().toStdString());
        // One channel out of range drops the whole request, as nothing is sent until all three
        // have passed. Red 511 filled onwards gives blue 513, which ends here.
        if (channel < 1 || channel > 512)
            return;
        // Users count channels from 1, the request from 0: 512 becomes 511.
        request.channels[i] = static_cast<int>(channel - 1);
    }
    if (send_)
        send_(request);
}

void ColorPickerDialog::onOk() {
    // Sending comes first; the dialog then closes even if onApply returned early.
    onApply();
    accept();
}

}  // namespace tarvolin
