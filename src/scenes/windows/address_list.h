// The editable drop-down list of DMX addresses "1" .. "512" the patch dialogs share, and how a
// typed address is read (as a C number: "0x10" is 16, "010" is 8).
#pragma once

#include <QComboBox>
#include <cstdint>

namespace tarvolin {

class AddressList final : public QComboBox {
    Q_OBJECT
public:
    explicit AddressList(QWidget* parent = nullptr);

    // The selected or typed number; 0 for text that is no number.
    std::int64_t number() const;
    // Selects entry `n` - 1 when n lies in 1..512, otherwise no entry (the text is then empty).
    void selectNumber(int n);
};

}  // namespace tarvolin
