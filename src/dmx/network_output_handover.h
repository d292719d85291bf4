// The network outputs the cycle sends to, replaced while it runs: another thread builds a new set
// (sockets opened, names left to its lookup thread) and offers it; the cycle takes it at its next
// send by swapping a pointer and gives the old set back, which that thread stops and frees. The
// cycle neither waits, nor allocates, nor frees.
#pragma once

#include <atomic>
#include <memory>

#include "dmx/network_output.h"

namespace tarvolin {

class NetworkOutputHandover {
public:
    NetworkOutputHandover() = default;
    // After the cycle stopped: every set still here is stopped and freed.
    ~NetworkOutputHandover();
    NetworkOutputHandover(const NetworkOutputHandover&) = delete;
    NetworkOutputHandover& operator=(const NetworkOutputHandover&) = delete;

    // While no cycle runs: the set in use from now on (null: none); the previous one is stopped
    // and freed.
    void install(std::unique_ptr<NetworkOutputs> outputs);
    // While no cycle runs: the set in use.
    NetworkOutputs* current() { return current_; }

    // Any thread but the cycle (one at a time): `next` replaces the set in use at the cycle's
    // next send. Returns an earlier offer the cycle had not taken yet, for the caller to stop and
    // free.
    std::unique_ptr<NetworkOutputs> offer(std::unique_ptr<NetworkOutputs> next);
    // Any thread but the cycle (the one that offers): the set the cycle gave up, or null.
    std::unique_ptr<NetworkOutputs> takeRetired();
    // Whether the cycle has taken every offer (tests, the window's listing).
    bool offerTaken() const { return offered_.load(std::memory_order_acquire) == nullptr; }

    // Cycle thread.
    void send(const DmxUniverse& frame) {
        takeOffer();
        if (current_)
            current_->send(frame);
    }

private:
    void takeOffer();

    std::atomic<NetworkOutputs*> offered_{nullptr};
    // The cycle gives a set back only into an empty slot, so none is ever lost; while the slot is
    // full it keeps its set a cycle longer.
    std::atomic<NetworkOutputs*> retired_{nullptr};
    NetworkOutputs* current_ = nullptr;  // the cycle's
};

}  // namespace tarvolin
