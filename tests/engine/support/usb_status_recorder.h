// The receiving side's share of the USB output's failures: the write statuses the cycle posted
// for the statistics log, in order.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/message.h"

namespace tarvolin::testing {

class UsbStatusRecorder final : public MessageHandler {
public:
    int handleMessage(const Message& message) override;
    std::vector<std::int32_t> statuses;
};

}  // namespace tarvolin::testing
