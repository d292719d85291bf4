// A driver without interfaces and a port opener without ports: what a program runs over when it
// has no USB-DMX512 or parallel-port hardware support, so its menus and outputs still work and
// find nothing.
#pragma once

#include <memory>
#include <vector>

#include "platform/ftdi_device.h"
#include "platform/parallel_port.h"

namespace tarvolin {

class NoFtdiDriver final : public FtdiDriver {
public:
    FtdiStatus enumerate(std::vector<FtdiDeviceInfo>& out) override {
        out.clear();
        return kFtdiOk;
    }
    FtdiStatus open(int, std::unique_ptr<FtdiDevice>&) override { return kFtdiDeviceNotFound; }
};

class NoParallelPorts final : public ParallelPortOpener {
public:
    std::unique_ptr<ParallelPort> open(std::int32_t) override { return nullptr; }
};

}  // namespace tarvolin
