// Writing one byte to a parallel port's data register. Opened by the port's I/O address (0x378 is
// the first port, 0x278 the second); adapters use Linux's parallel-port devices or direct port
// access where the process has the right.
#pragma once

#include <cstdint>
#include <memory>

namespace tarvolin {

class ParallelPort {
public:
    virtual ~ParallelPort() = default;
    // Puts `value` on data lines D0..D7. Returns false when the write failed.
    virtual bool writeData(std::uint8_t value) = 0;
};

class ParallelPortOpener {
public:
    virtual ~ParallelPortOpener() = default;
    // The port at I/O `address`, or null when it cannot be used (no device, no right).
    virtual std::unique_ptr<ParallelPort> open(std::int32_t address) = 0;
};

}  // namespace tarvolin
