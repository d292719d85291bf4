#include "dmx/network_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "dmx/ola_output.h"

namespace tarvolin {

namespace {

// A socket that could not be opened is tried again this often.
constexpr auto kSocketRetry = std::chrono::seconds(1);

// The counters have one writer, the cycle; others only read them.
void bump(std::atomic<std::uint64_t>& counter) {
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

bool isMulticast(const NetworkOutputConfig& config) {
    return config.protocol == NetworkProtocol::Sacn && config.host == "multicast";
}

}  // namespace

// Works on a fresh config, so `out` is untouched on an error, and on success its channel window
// returns to the defaults.
std::string NetworkOutputConfig::Parse(NetworkProtocol protocol, const std::string& text,
                                       NetworkOutputConfig& out) {
    NetworkTarget target;
    std::string error = ParseNetworkTarget(protocol, text, target);
    if (!error.empty())
        return error;
    NetworkOutputConfig c;
    c.protocol = protocol;
    c.host = target.host;
    c.port = target.port;
    c.universe = target.universe;
    out = c;
    return "";
}

std::string NetworkOutputConfig::describe() const {
    const std::string name = NetworkProtocolName(protocol);
    if (protocol == NetworkProtocol::Ola)
        return name + " universe " + std::to_string(universe);
    return name + " " + host + " universe " + std::to_string(universe);
}

NetworkOutput::NetworkOutput(NetworkOutputConfig config, std::unique_ptr<UdpSender> sender, Log log)
    : config_(std::move(config)), sender_(std::move(sender)), log_(std::move(log)) {
    // The first channel is clamped before the count, whose limit depends on it. In a 512-channel
    // frame, first channel 500 with count 100 is cut to 13 channels.
    config_.firstChannel = std::clamp(config_.firstChannel, 1, kDmxChannels);
    config_.channelCount =
        std::clamp(config_.channelCount, 1, kDmxChannels - config_.firstChannel + 1);
}

// Only closes the socket. The sACN termination packets come from stop(), which has to be called
// before this.
NetworkOutput::~NetworkOutput() {
    sender_->close();
}

std::string NetworkOutput::openSender() {
    std::string error = sender_->open();
    if (error.empty() && multicastInterface_ != 0)
        error = sender_->setMulticastInterface(multicastInterface_);
    return error;
}

bool NetworkOutput::addressKnown() const {
    return isMulticast(config_) || published_.load(std::memory_order_acquire) != 0;
}

std::uint32_t NetworkOutput::address() const {
    return isMulticast(config_) ? SacnMulticastGroup(static_cast<std::uint16_t>(config_.universe))
                                : published_.load(std::memory_order_acquire);
}

std::string NetworkOutput::open(const SacnSource& sacnSource, const ResolveIpv4Fn& resolve,
                                bool deferLookup) {
    sacn_ = sacnSource;
    if (config_.priority >= 0)
        sacn_.priority = static_cast<std::uint8_t>(std::min(config_.priority, 200));
    stopped_ = false;
    to_.port = config_.port                                  ? config_.port
               : config_.protocol == NetworkProtocol::ArtNet ? kArtNetPort
                                                             : kSacnPort;
    std::string error;
    openError_.clear();
    if (isMulticast(config_)) {
        to_.address = SacnMulticastGroup(static_cast<std::uint16_t>(config_.universe));
    } else if (deferLookup && hasHostName()) {
        to_.address = 0;
        lookupWanted_.store(true, std::memory_order_release);
    } else {
        to_.address = 0;
        // An address needs no name service, which may be slow.
        error = hasHostName() ? resolve(config_.host, to_.address)
                              : ResolveIpv4(config_.host, to_.address);
        if (!error.empty()) {
            to_.address = 0;
            lookupWanted_.store(true, std::memory_order_release);
            error = "cannot find the address of '" + config_.host + "': " + error;
        } else {
            published_.store(to_.address, std::memory_order_release);
        }
    }
    multicastInterface_ = 0;
    if (error.empty() && !config_.interfaceName.empty())
        error = FindInterfaceIndex(config_.interfaceName, multicastInterface_);
    socketOpen_.store(false, std::memory_order_release);
    if (error.empty()) {
        error = openSender();
        if (!error.empty())
            error = "cannot open a network socket: " + error;
        else
            socketOpen_.store(true, std::memory_order_release);
    }
    if (error.empty() && to_.address == 0) {
        // Waits for its address: the first send after it is published sends.
        ready_.store(false, std::memory_order_release);
        failing_ = true;
        return "";
    }
    ready_.store(error.empty(), std::memory_order_release);
    if (!error.empty()) {
        failing_ = true;
        openError_ = error;
        const std::string message = config_.describe() + ": " + error;
        if (log_)
            log_(message);
        return message;
    }
    return "";
}

// Fills the packet of the configured protocol and advances the sequence number, so every call uses
// one up, even if the send then fails.
std::size_t NetworkOutput::build(const DmxUniverse& frame, bool terminated) {
    const std::uint8_t* channels = frame.data() + (config_.firstChannel - 1);
    const std::size_t count = static_cast<std::size_t>(config_.channelCount);
    // Sequence numbers run 1..255 for Art-Net (0 would switch reordering off) and 0..255 for sACN.
    if (config_.protocol == NetworkProtocol::ArtNet) {
        sequence_ = static_cast<std::uint8_t>(sequence_ == 255 ? 1 : sequence_ + 1);
        return BuildArtDmx(artPacket_, ArtNetAddress{static_cast<std::uint16_t>(config_.universe)},
                           sequence_, channels, count);
    }
    // The 8-bit counter wraps from 255 to 0 by itself.
    ++sequence_;
    return BuildSacnData(sacnPacket_, sacn_, static_cast<std::uint16_t>(config_.universe),
                         sequence_, terminated, channels, count);
}

bool NetworkOutput::hasHostName() const {
    return !isMulticast(config_) && !IsIpv4Literal(config_.host);
}

bool NetworkOutput::socketWanted() const {
    return !stopped_ && !socketOpen_.load(std::memory_order_acquire) && !interfaceMissing();
}

void NetworkOutput::reopenSocket() {
    // Its first send tells that it sends again.
    if (socketWanted() && openSender().empty())
        socketOpen_.store(true, std::memory_order_release);
}

void NetworkOutput::publishAddress(std::uint32_t address) {
    // Address 0 stands for "not known" and is never published. The exchange returns the former
    // address, so an unchanged one is not logged. The log function is called here on the lookup
    // thread and in send() on the cycle thread, so it has to cope with both.
    if (address == 0 || published_.exchange(address, std::memory_order_acq_rel) == address)
        return;
    if (log_)
        log_(config_.describe() + ": found at " + FormatIpv4(address));
}

void NetworkOutput::publishLookupFailure(const std::string& why) {
    bool first = false;
    {
        std::lock_guard lock(lookupFailureMutex_);
        first = lookupFailure_.empty() && !why.empty();
        lookupFailure_ = why;
    }
    // A failure open() met was logged there already.
    if (first && openError_.empty() && log_)
        log_(config_.describe() + ": cannot find the address of '" + config_.host + "': " + why +
             "; still trying");
}

std::string NetworkOutput::lookupFailure() const {
    std::lock_guard lock(lookupFailureMutex_);
    return lookupFailure_;
}

void NetworkOutput::reportFailure(int error) {
    bump(sendFailures_);
    lastSendError_.store(error, std::memory_order_relaxed);
    // A receiver that moved may have a new address under its name.
    lookupWanted_.store(true, std::memory_order_release);
    if (failing_)
        return;
    failing_ = true;
    if (reportOffCycle_) {
        failedWith_.store(error, std::memory_order_relaxed);
        failuresBegun_.fetch_add(1, std::memory_order_release);
    } else if (log_) {
        log_(config_.describe() + ": sending failed (" + std::strerror(error) + "); still trying");
    }
}

void NetworkOutput::reportSending() {
    const std::uint32_t ended = failuresEnded_.load(std::memory_order_acquire);
    const std::uint32_t begun = failuresBegun_.load(std::memory_order_acquire);
    const bool wasFailing = reportedBegun_ != reportedEnded_;
    const bool failingNow = begun != ended;
    // What happened since is told shortened to its last turn: a failure told of ends, and the
    // output may fail again; or a failure begins, and may have ended already.
    const bool changed = wasFailing ? ended != reportedEnded_ : begun != reportedBegun_;
    reportedBegun_ = begun;
    reportedEnded_ = ended;
    if (!changed || !log_)
        return;
    const std::string failed = config_.describe() + ": sending failed (" +
                               std::strerror(failedWith_.load(std::memory_order_relaxed)) +
                               "); still trying";
    const std::string again = config_.describe() + ": sending again";
    if (wasFailing) {
        log_(again);
        if (failingNow)
            log_(failed);
    } else {
        log_(failed);
        if (!failingNow)
            log_(again);
    }
}

void NetworkOutput::send(const DmxUniverse& frame) {
    if (stopped_)
        return;
    // A host name is never looked up from the cycle: the lookup thread publishes its address.
    if (const std::uint32_t published = published_.load(std::memory_order_acquire);
        published != 0 && published != to_.address)
        to_.address = published;
    if (!ready_.load(std::memory_order_relaxed)) {
        // The socket is opened off the cycle (a socket and its options are system calls that may
        // allocate and wait); an interface that was missing at set-up stays an error until the
        // output is set up again.
        if (to_.address == 0 || (!config_.interfaceName.empty() && multicastInterface_ == 0) ||
            !socketOpen_.load(std::memory_order_acquire))
            return;
        ready_.store(true, std::memory_order_release);
    }
    const std::size_t size = build(frame, false);
    const std::uint8_t* data =
        config_.protocol == NetworkProtocol::ArtNet ? artPacket_.data() : sacnPacket_.data();
    const int error = sender_->send(to_, data, size);
    if (error != 0) {
        reportFailure(error);
        return;
    }
    bump(framesSent_);
    if (failing_) {
        failing_ = false;
        lastSendError_.store(0, std::memory_order_relaxed);
        lookupWanted_.store(false, std::memory_order_release);
        if (reportOffCycle_)
            failuresEnded_.fetch_add(1, std::memory_order_release);
        else if (log_)
            log_(config_.describe() + ": sending again");
    }
}

void NetworkOutput::stop() {
    stopped_ = true;
    if (!ready_.load(std::memory_order_relaxed))
        return;
    if (config_.protocol == NetworkProtocol::Sacn && !streamHandedOn_) {
        // Receivers drop the source at once instead of waiting for its data to time out.
        DmxUniverse last{};
        for (int i = 0; i < 3; ++i) {
            const std::size_t size = build(last, true);
            sender_->send(to_, sacnPacket_.data(), size);
        }
    }
    sender_->close();
    socketOpen_.store(false, std::memory_order_release);
    ready_.store(false, std::memory_order_release);
}

bool NetworkOutput::sameStream(const NetworkOutputConfig& other) const {
    return other.enabled && other.protocol == config_.protocol && other.host == config_.host &&
           other.port == config_.port && other.universe == config_.universe &&
           other.interfaceName == config_.interfaceName;
}

NetworkOutputs::NetworkOutputs() = default;

NetworkOutputs::~NetworkOutputs() {
    stopLookups();
    for (auto& o : olaOutputs_)
        o->stop();
}

void NetworkOutputs::send(const DmxUniverse& frame) {
    for (auto& o : outputs_)
        o->send(frame);
    for (auto& o : olaOutputs_)
        o->send(frame);
}

void NetworkOutputs::continueStreamsOf(const NetworkOutputs& previous) {
    for (auto& o : outputs_) {
        for (const auto& p : previous.outputs_) {
            if (p->sameStream(o->config())) {
                o->continueSequence(*p);
                break;
            }
        }
    }
}

void NetworkOutputs::stop() {
    stopLookups();
    for (auto& o : outputs_)
        o->stop();
    for (auto& o : olaOutputs_)
        o->stop();
}

std::string NetworkOutputs::add(const NetworkOutputConfig& config, NetworkOutput::Log log,
                                std::unique_ptr<UdpSender> sender) {
    if (config.protocol == NetworkProtocol::Ola) {
        std::unique_ptr<OlaConnection> connection = ola_ ? ola_() : nullptr;
        if (!connection) {
            const std::string message = config.describe() + ": this program cannot send to OLA";
            if (log)
                log(message);
            return message;
        }
        olaOutputs_.push_back(
            std::make_unique<OlaOutput>(config, std::move(connection), std::move(log)));
        olaOutputs_.back()->start();
        return "";
    }
    if (!sender)
        sender = std::make_unique<PosixUdpSender>();
    outputs_.push_back(std::make_unique<NetworkOutput>(config, std::move(sender), std::move(log)));
    return outputs_.back()->open(sacn_, resolve_, deferLookups_);
}

void NetworkOutputs::startLookups(std::chrono::milliseconds retry,
                                  std::chrono::milliseconds refresh) {
    stopLookups();
    // The thread also tells of the cycle's sending failures, so it runs without host names too.
    for (const auto& o : outputs_)
        o->reportOffCycle();
    lookupStop_ = false;
    lookups_ = std::thread([this, retry, refresh] { lookupLoop(retry, refresh); });
}

void NetworkOutputs::stopLookups() {
    if (!lookups_.joinable())
        return;
    {
        std::lock_guard lock(lookupMutex_);
        lookupStop_ = true;
    }
    lookupWake_.notify_all();
    lookups_.join();
    for (const auto& o : outputs_)
        o->reportSending();
}

void NetworkOutputs::lookupLoop(std::chrono::milliseconds retry,
                                std::chrono::milliseconds refresh) {
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> last(outputs_.size(), Clock::now());
    std::vector<Clock::time_point> lastSocketTry(outputs_.size(), Clock::now());
    // A name nobody looked up yet (the outputs were added without lookups) is looked up at once.
    for (std::size_t i = 0; i < outputs_.size(); ++i)
        if (outputs_[i]->lookupWanted() && outputs_[i]->framesSent() == 0 &&
            outputs_[i]->openError().empty())
            last[i] -= retry;
    const auto step = std::min<std::chrono::milliseconds>(retry, std::chrono::milliseconds(250));
    const auto socketRetry = std::min<std::chrono::milliseconds>(retry, kSocketRetry);
    std::unique_lock lock(lookupMutex_);
    do {
        lock.unlock();
        for (std::size_t i = 0; i < outputs_.size(); ++i) {
            NetworkOutput& o = *outputs_[i];
            o.reportSending();
            const auto now = Clock::now();
            if (o.socketWanted() && now - lastSocketTry[i] >= socketRetry) {
                lastSocketTry[i] = now;
                o.reopenSocket();
            }
            if (!o.hasHostName())
                continue;
            if (now - last[i] < (o.lookupWanted() ? retry : refresh))
                continue;
            last[i] = now;
            std::uint32_t address = 0;
            std::string why = resolve_(o.config().host, address);
            if (why.empty()) {
                o.publishAddress(address);
                o.publishLookupFailure("");
            } else {
                o.publishLookupFailure(why);
            }
        }
        lock.lock();
    } while (!lookupWake_.wait_for(lock, step, [this] { return lookupStop_; }));
}

SacnCid GenerateSacnCid() {
    std::random_device random;
    SacnCid cid{};
    for (std::size_t i = 0; i < cid.size(); i += 4) {
        const std::uint32_t r = random();
        std::memcpy(cid.data() + i, &r, 4);
    }
    // Only the upper four bits are replaced: 0xAB becomes 0x4B. The line below replaces the top
    // two bits, so 0xFF becomes 0xBF.
    cid[6] = static_cast<std::uint8_t>((cid[6] & 0x0F) | 0x40);  // version 4
    cid[8] = static_cast<std::uint8_t>((cid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return cid;
}

}  // namespace tarvolin
