/*
 * A set of outputs is owned by one place at a time: the offered slot, current_, the retired slot,
 * or the caller that offer() or takeRetired() handed it to. Only sets still held here are stopped
 * and deleted here, never on the path the cycle takes through takeOffer().
 */
#include "dmx/network_output_handover.h"

namespace tarvolin {

namespace {

void stopAndFree(NetworkOutputs* outputs) {
    if (!outputs)
        return;
    outputs->stop();
    delete outputs;
}

}  // namespace

NetworkOutputHandover::~NetworkOutputHandover() {
    stopAndFree(offered_.exchange(nullptr));
    stopAndFree(retired_.exchange(nullptr));
    stopAndFree(current_);
}

void NetworkOutputHandover::install(std::unique_ptr<NetworkOutputs> outputs) {
    stopAndFree(offered_.exchange(nullptr));
    stopAndFree(retired_.exchange(nullptr));
    stopAndFree(current_);
    current_ = outputs.release();
}

std::unique_ptr<NetworkOutputs> NetworkOutputHandover::offer(std::unique_ptr<NetworkOutputs> next) {
    return std::unique_ptr<NetworkOutputs>(
        offered_.exchange(next.release(), std::memory_order_acq_rel));
}

std::unique_ptr<NetworkOutputs> NetworkOutputHandover::takeRetired() {
    return std::unique_ptr<NetworkOutputs>(retired_.exchange(nullptr, std::memory_order_acq_rel));
}

void NetworkOutputHandover::takeOffer() {
    if (offered_.load(std::memory_order_acquire) == nullptr ||
        retired_.load(std::memory_order_acquire) != nullptr)
        return;
    // Another offer() may have swapped the slot since the check above, so the exchanged pointer
    // counts and may be null.
    NetworkOutputs* next = offered_.exchange(nullptr, std::memory_order_acq_rel);
    if (!next)
        return;
    // Has to come before the old set is published as retired: from then on the other thread may
    // free it.
    if (current_)
        next->continueStreamsOf(*current_);
    retired_.store(current_, std::memory_order_release);
    current_ = next;
}

}  // namespace tarvolin
