// The running show's network outputs as the Network Output window edits them: a worker thread of
// its own builds every new list into a set, hands it to the cycle, stops and frees the set the
// cycle gave back, and keeps the listing's status (sending, looking a name up, why not sending)
// up to date. Neither the window nor the cycle waits for a name service or a socket.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dmx/network_output.h"
#include "dmx/network_output_handover.h"

namespace tarvolin {

struct NetworkOutputStatus {
    enum class State { Starting, Waiting, Sending, Failing, Off };
    State state = State::Starting;
    std::string text;  // "Sending to 10.0.0.5", "cannot find the address of 'node': …"
};

class LiveNetworkOutputs {
public:
    using Log = NetworkOutput::Log;

    explicit LiveNetworkOutputs(NetworkOutputHandover& handover) : handover_(handover) {}
    // Ends the worker; the sets it handed over stay the hand-over's.
    ~LiveNetworkOutputs();
    LiveNetworkOutputs(const LiveNetworkOutputs&) = delete;
    LiveNetworkOutputs& operator=(const LiveNetworkOutputs&) = delete;

    // Setup thread, before the first apply: the name service (the system's by default), where
    // the outputs' problems go (from several threads; must not block), and the sACN identity.
    void setResolver(ResolveIpv4Fn resolve) { resolve_ = std::move(resolve); }
    const ResolveIpv4Fn& resolver() const { return resolve_; }
    void setLog(Log log) { log_ = std::move(log); }
    // How OLA outputs reach the local daemon; without one they are refused.
    void setOlaConnector(OlaConnector connector) { ola_ = std::move(connector); }
    void setSacnSource(const SacnSource& source) { source_ = source; }
    const SacnSource& sacnSource() const { return source_; }
    // Setup thread, while no cycle runs: builds the list at once (names are looked up by the
    // set's lookup thread, so this never waits) and installs it in the hand-over. From then on
    // the hand-over's sets are this object's: nothing else may install one.
    void start(std::vector<NetworkOutputConfig> configs);

    // Window thread: the outputs the show sends to from now on. Returns at once; the cycle sends
    // to the new list from its first send after the worker built it.
    void apply(std::vector<NetworkOutputConfig> configs);
    // Window thread: the list last applied (or adopted) and one status per entry.
    std::vector<NetworkOutputConfig> configs() const;
    std::vector<NetworkOutputStatus> status() const;
    // Window thread: how many applied lists the worker has handed to the cycle (tests wait for it).
    std::uint64_t handedOver() const;

    // Ends the worker (the program's end); apply starts it again.
    void stop();

private:
    void run();
    void dispose();
    // Worker, with mutex_ held: `set` goes to the disposer; its sACN streams that go on in the
    // newest list are not ended there.
    void retire(std::unique_ptr<NetworkOutputs> set);
    bool missingInterfaceAppeared() const;
    std::unique_ptr<NetworkOutputs> build(const std::vector<NetworkOutputConfig>& configs);
    void updateStatus();
    void startThreads();

    NetworkOutputHandover& handover_;
    ResolveIpv4Fn resolve_ = ResolveIpv4;
    OlaConnector ola_;
    Log log_;
    SacnSource source_;

    mutable std::mutex mutex_;  // never taken by the cycle
    std::condition_variable wake_;
    std::thread worker_;
    // Stops and frees the sets the cycle gave back: stopping waits for a set's lookup thread,
    // which may be inside a slow name service.
    std::thread disposer_;
    std::vector<std::unique_ptr<NetworkOutputs>> dying_;
    std::condition_variable dyingWake_;
    bool stop_ = false;
    std::optional<std::vector<NetworkOutputConfig>> pending_;
    std::vector<NetworkOutputConfig> configs_;
    std::vector<NetworkOutputStatus> status_;
    std::uint64_t applied_ = 0;
    std::uint64_t handedOver_ = 0;

    // The worker's: the newest set it built (alive until the cycle gives it back, which it does
    // only for a newer one) and the list it was built from.
    NetworkOutputs* newest_ = nullptr;
    std::vector<NetworkOutputConfig> newestConfigs_;
    // Per entry of a list: its output in the set (or its OLA output), or -1 with why it has
    // none.
    struct Built {
        int output = -1;
        std::string problem;
        int ola = -1;
    };
    std::vector<Built> built_;  // of the set build() made last
    std::vector<Built> newestBuilt_;
    std::uint64_t newestGeneration_ = 0;
};

// The listing's words for how `output` fares ("Sending to 10.0.0.5", …). Any thread but the
// cycle.
NetworkOutputStatus DescribeNetworkOutput(const NetworkOutput& output);
NetworkOutputStatus DescribeOlaOutput(const OlaOutput& output);

}  // namespace tarvolin
