// Network DMX outputs: besides the USB interfaces, every frame the cycle composes goes to any
// number of Art-Net or sACN receivers (nodes, other consoles, lighting daemons).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dmx/network_packets.h"
#include "dmx/network_target.h"
#include "platform/ola_connection.h"
#include "platform/udp_sender.h"
#include "scenes/scene_data.h"

namespace tarvolin {

struct NetworkOutputConfig {
    NetworkProtocol protocol = NetworkProtocol::ArtNet;
    std::string host;           // address, host name, or "multicast" (sACN only); "" for OLA
    int universe = 0;           // Art-Net port-address 0..32767; sACN universe 1..63999; OLA's own
    int firstChannel = 1;       // the window of the frame this output sends, as for the USB outputs
    int channelCount = 512;     // 1..512
    std::uint16_t port = 0;     // 0: the protocol's own port (6454, 5568)
    int priority = -1;          // sACN priority 0..200; -1: the machine's default
    std::string interfaceName;  // sACN multicast leaves through it; empty: the system's choice
    bool enabled = true;        // kept in the list, but sends nothing when false

    // Parses a receiver as ParseNetworkTarget reads it ("10.0.0.5:6455/0.0.3", "multicast/7",
    // an OLA universe "1").
    // Empty result on success, else what is wrong.
    static std::string Parse(NetworkProtocol protocol, const std::string& text,
                             NetworkOutputConfig& out);
    // "Art-Net 10.0.0.5 universe 0", "sACN multicast universe 1", "OLA universe 1".
    std::string describe() const;
};

// One receiver. Built and opened on the setup thread; send() runs on the cycle thread and never
// waits; stop() sends sACN's stream-termination packets.
class NetworkOutput {
public:
    using Log = std::function<void(const std::string&)>;

    NetworkOutput(NetworkOutputConfig config, std::unique_ptr<UdpSender> sender, Log log);
    ~NetworkOutput();

    // Resolves the host and prepares the socket. "" when the output is ready; otherwise the
    // message (also logged once). An output whose socket could not be opened has it opened again
    // by the outputs' own thread (reopenSocket), never by the cycle; sends begin once the socket
    // is open and the address known.
    // With `deferLookup` a host name is not looked up here: the output waits, without an error,
    // for the address the lookup thread publishes.
    std::string open(const SacnSource& sacnSource, const ResolveIpv4Fn& resolve = ResolveIpv4,
                     bool deferLookup = false);
    void send(const DmxUniverse& frame);
    void stop();
    // Setup thread, before the first send: the cycle leaves the start and the end of a sending
    // failure for reportSending() instead of logging them itself, as a log may allocate, write
    // and wait.
    void reportOffCycle() { reportOffCycle_ = true; }
    // Any thread but the cycle, one at a time: logs the failures the cycle left since the last
    // call, and their ends.
    void reportSending();
    // Before stop(), on the thread that stops: an output of the set that replaces this one goes
    // on with the same stream, so stop() does not end it for the receivers (they would drop the
    // source the show still sends).
    void handStreamOn() { streamHandedOn_ = true; }
    // Whether `other` sends the same stream to the same receiver.
    bool sameStream(const NetworkOutputConfig& other) const;
    // Cycle thread, before the first send: this output takes over `previous`'s stream, whose
    // receivers would discard packets that seem older than those they had.
    void continueSequence(const NetworkOutput& previous) { sequence_ = previous.sequence_; }

    // Lookup thread. Whether the host is a name worth looking up again (not an address, not a
    // multicast group); whether the output needs it soon (its host was not found, or sending
    // fails); and the address the name has now, which the next send switches to.
    bool hasHostName() const;
    bool lookupWanted() const { return lookupWanted_.load(std::memory_order_acquire); }
    // Lookup thread: whether the socket still has to be opened, and one attempt at it (the cycle
    // sends on it from its next send after a success).
    bool socketWanted() const;
    void reopenSocket();
    void publishAddress(std::uint32_t address);
    // Lookup thread: why the name was not found ("" once it is); logged when it first fails.
    void publishLookupFailure(const std::string& why);
    // Any thread but the cycle: the last lookup's failure, "" when none failed since it worked.
    std::string lookupFailure() const;
    // What open() reported ("" when the output opened or waits for its address).
    const std::string& openError() const { return openError_; }
    // Any thread but the cycle: the interface it names was missing when it opened.
    bool interfaceMissing() const {
        return !config_.interfaceName.empty() && multicastInterface_ == 0;
    }

    const NetworkOutputConfig& config() const { return config_; }
    // Any thread: how the output fares, for the window's listing.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    bool addressKnown() const;
    std::uint32_t address() const;  // host order; 0 while not known
    int lastSendError() const { return lastSendError_.load(std::memory_order_relaxed); }
    std::uint64_t framesSent() const { return framesSent_.load(std::memory_order_relaxed); }
    std::uint64_t sendFailures() const { return sendFailures_.load(std::memory_order_relaxed); }
    std::uint8_t sequence() const { return sequence_; }

private:
    std::size_t build(const DmxUniverse& frame, bool terminated);
    void reportFailure(int error);
    std::string openSender();

    NetworkOutputConfig config_;
    std::unique_ptr<UdpSender> sender_;
    Log log_;
    SacnSource sacn_;
    UdpEndpoint to_{};
    // Written by the lookup thread, taken by the cycle at its next send.
    std::atomic<std::uint32_t> published_{0};
    std::atomic<bool> lookupWanted_{false};
    mutable std::mutex lookupFailureMutex_;  // never taken by the cycle
    std::string lookupFailure_;
    std::string openError_;
    unsigned multicastInterface_ = 0;  // interface index; 0: the system's choice
    // Written by the cycle only; atomic so the window's listing may read them.
    std::atomic<bool> ready_{false};
    // Set once the socket is open (by open(), or by the lookup thread); from then on the socket
    // is the cycle's, until stop().
    std::atomic<bool> socketOpen_{false};
    std::atomic<int> lastSendError_{0};
    std::atomic<std::uint64_t> framesSent_{0};
    std::atomic<std::uint64_t> sendFailures_{0};
    bool stopped_ = false;
    bool streamHandedOn_ = false;
    bool failing_ = false;  // the last send failed; logged once until a send works again
    bool reportOffCycle_ = false;
    // Written by the cycle: failures begun and ended, and the error the last one began with.
    std::atomic<std::uint32_t> failuresBegun_{0};
    std::atomic<std::uint32_t> failuresEnded_{0};
    std::atomic<int> failedWith_{0};
    std::uint32_t reportedBegun_ = 0;  // reportSending's
    std::uint32_t reportedEnded_ = 0;
    std::uint8_t sequence_ = 0;
    ArtDmxPacket artPacket_{};
    SacnPacket sacnPacket_{};
};

class OlaOutput;

// All network outputs of the run, sent to once per cycle after the USB senders.
class NetworkOutputs {
public:
    NetworkOutputs();
    ~NetworkOutputs();
    NetworkOutputs(const NetworkOutputs&) = delete;
    NetworkOutputs& operator=(const NetworkOutputs&) = delete;

    // The name service the outputs are opened and looked up with (the system's by default).
    // Setup thread, before the first add.
    void setResolver(ResolveIpv4Fn resolve) { resolve_ = std::move(resolve); }
    // Host names are left to the lookup thread, which looks them up at once: adding never waits
    // for the name service. Setup thread, before the first add.
    void deferLookups() { deferLookups_ = true; }
    // Looks the receivers' host names up again on a thread of its own, never on the cycle's: every
    // `retry` while an output's host was not found or its sending fails, else every `refresh`,
    // so a show started before the name service, or a receiver that moved, is found. The thread
    // also logs the sending failures the cycle leaves to it, and opens again, every `retry` but
    // at least once a second, a socket that could not be opened. Setup thread, after the outputs
    // were added and before the cycle sends; stopLookups() (or stop, or the end) ends it.
    void startLookups(std::chrono::milliseconds retry = std::chrono::seconds(2),
                      std::chrono::milliseconds refresh = std::chrono::minutes(5));
    void stopLookups();

    // How OLA outputs reach the daemon; without one they are refused. Setup thread, before the
    // first add.
    void setOlaConnector(OlaConnector connector) { ola_ = std::move(connector); }
    // Setup thread: adds an output (with a real socket unless `sender` is given) and opens it.
    // Returns the open result as NetworkOutput::open. An OLA output connects in the background
    // and logs its problems from its own thread.
    std::string add(const NetworkOutputConfig& config, NetworkOutput::Log log,
                    std::unique_ptr<UdpSender> sender = nullptr);
    void setSacnSource(const SacnSource& source) { sacn_ = source; }
    const SacnSource& sacnSource() const { return sacn_; }

    // Cycle thread.
    void send(const DmxUniverse& frame);
    // Cycle thread, before this set's first send: its outputs go on with the streams they share
    // with `previous`, the set sent to until now.
    void continueStreamsOf(const NetworkOutputs& previous);
    // Setup thread, when output stops.
    void stop();
    bool empty() const { return outputs_.empty() && olaOutputs_.empty(); }
    const std::vector<std::unique_ptr<NetworkOutput>>& outputs() const { return outputs_; }
    const std::vector<std::unique_ptr<OlaOutput>>& olaOutputs() const { return olaOutputs_; }

private:
    void lookupLoop(std::chrono::milliseconds retry, std::chrono::milliseconds refresh);

    SacnSource sacn_;
    std::vector<std::unique_ptr<NetworkOutput>> outputs_;
    std::vector<std::unique_ptr<OlaOutput>> olaOutputs_;
    OlaConnector ola_;
    ResolveIpv4Fn resolve_ = ResolveIpv4;
    bool deferLookups_ = false;
    std::thread lookups_;
    std::mutex lookupMutex_;
    std::condition_variable lookupWake_;
    bool lookupStop_ = false;
};

// A new random sACN component id (a version 4 UUID).
SacnCid GenerateSacnCid();

}  // namespace tarvolin
