#include "dmx/network_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "dmx/ola_output.h"

namespace tarvolin {

namespace {

// While a receiver is unreachable, opening is tried again after this many frames (about 1 s).
constexpr int kRetryFrames = 50;

}  // namespace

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
    config_.firstChannel = std::clamp(config_.firstChannel, 1, kDmxChannels);
    config_.channelCount =
        std::clamp(config_.channelCount, 1, kDmxChannels - config_.firstChannel + 1);
}

NetworkOutput::~NetworkOutput() {
    sender_->close();
}

std::string NetworkOutput::open(const SacnSource& sacnSource, const ResolveIpv4Fn& resolve) {
    sacn_ = sacnSource;
    stopped_ = false;
    to_.port = config_.port                                  ? config_.port
               : config_.protocol == NetworkProtocol::ArtNet ? kArtNetPort
                                                             : kSacnPort;
    std::string error;
    if (config_.protocol == NetworkProtocol::Sacn && config_.host == "multicast") {
        to_.address = SacnMulticastGroup(static_cast<std::uint16_t>(config_.universe));
    } else {
        to_.address = 0;
        error = resolve(config_.host, to_.address);
        if (!error.empty()) {
            to_.address = 0;
            lookupWanted_.store(true, std::memory_order_release);
            error = "cannot find the address of '" + config_.host + "': " + error;
        } else {
            published_.store(to_.address, std::memory_order_release);
        }
    }
    if (error.empty()) {
        error = sender_->open();
        if (!error.empty())
            error = "cannot open a network socket: " + error;
    }
    ready_ = error.empty();
    if (!ready_) {
        failing_ = true;
        framesUntilRetry_ = kRetryFrames;
        const std::string message = config_.describe() + ": " + error;
        if (log_)
            log_(message);
        return message;
    }
    return "";
}

std::size_t NetworkOutput::build(const DmxUniverse& frame, bool terminated) {
    const std::uint8_t* channels = frame.data() + (config_.firstChannel - 1);
    const std::size_t count = static_cast<std::size_t>(config_.channelCount);
    // Sequence numbers run 1..255 for Art-Net (0 would switch reordering off) and 0..255 for sACN.
    if (config_.protocol == NetworkProtocol::ArtNet) {
        sequence_ = static_cast<std::uint8_t>(sequence_ == 255 ? 1 : sequence_ + 1);
        return BuildArtDmx(artPacket_, ArtNetAddress{static_cast<std::uint16_t>(config_.universe)},
                           sequence_, channels, count);
    }
    ++sequence_;
    return BuildSacnData(sacnPacket_, sacn_, static_cast<std::uint16_t>(config_.universe),
                         sequence_, terminated, channels, count);
}

bool NetworkOutput::hasHostName() const {
    return !(config_.protocol == NetworkProtocol::Sacn && config_.host == "multicast") &&
           !IsIpv4Literal(config_.host);
}

void NetworkOutput::publishAddress(std::uint32_t address) {
    if (address == 0 || published_.exchange(address, std::memory_order_acq_rel) == address)
        return;
    if (log_)
        log_(config_.describe() + ": found at " + FormatIpv4(address));
}

void NetworkOutput::reportFailure(int error) {
    ++sendFailures_;
    // A receiver that moved may have a new address under its name.
    lookupWanted_.store(true, std::memory_order_release);
    if (failing_)
        return;
    failing_ = true;
    if (log_)
        log_(config_.describe() + ": sending failed (" + std::strerror(error) + "); still trying");
}

void NetworkOutput::send(const DmxUniverse& frame) {
    if (stopped_)
        return;
    // A host name is never looked up from the cycle: the lookup thread publishes its address.
    if (const std::uint32_t published = published_.load(std::memory_order_acquire);
        published != 0 && published != to_.address) {
        to_.address = published;
        framesUntilRetry_ = 0;
    }
    if (!ready_) {
        if (--framesUntilRetry_ > 0)
            return;
        framesUntilRetry_ = kRetryFrames;
        if (to_.address == 0 || !sender_->open().empty())
            return;
        ready_ = true;
    }
    const std::size_t size = build(frame, false);
    const std::uint8_t* data =
        config_.protocol == NetworkProtocol::ArtNet ? artPacket_.data() : sacnPacket_.data();
    const int error = sender_->send(to_, data, size);
    if (error != 0) {
        reportFailure(error);
        return;
    }
    ++framesSent_;
    if (failing_) {
        failing_ = false;
        lookupWanted_.store(false, std::memory_order_release);
        if (log_)
            log_(config_.describe() + ": sending again");
    }
}

void NetworkOutput::stop() {
    stopped_ = true;
    if (!ready_)
        return;
    if (config_.protocol == NetworkProtocol::Sacn) {
        // Receivers drop the source at once instead of waiting for its data to time out.
        DmxUniverse last{};
        for (int i = 0; i < 3; ++i) {
            const std::size_t size = build(last, true);
            sender_->send(to_, sacnPacket_.data(), size);
        }
    }
    sender_->close();
    ready_ = false;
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
    return outputs_.back()->open(sacn_, resolve_);
}

void NetworkOutputs::startLookups(std::chrono::milliseconds retry,
                                  std::chrono::milliseconds refresh) {
    stopLookups();
    bool any = false;
    for (const auto& o : outputs_)
        any = any || o->hasHostName();
    if (!any)
        return;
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
}

void NetworkOutputs::lookupLoop(std::chrono::milliseconds retry,
                                std::chrono::milliseconds refresh) {
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> last(outputs_.size(), Clock::now());
    const auto step = std::min<std::chrono::milliseconds>(retry, std::chrono::milliseconds(250));
    std::unique_lock lock(lookupMutex_);
    while (!lookupWake_.wait_for(lock, step, [this] { return lookupStop_; })) {
        lock.unlock();
        for (std::size_t i = 0; i < outputs_.size(); ++i) {
            NetworkOutput& o = *outputs_[i];
            if (!o.hasHostName())
                continue;
            const auto now = Clock::now();
            if (now - last[i] < (o.lookupWanted() ? retry : refresh))
                continue;
            last[i] = now;
            std::uint32_t address = 0;
            if (resolve_(o.config().host, address).empty())
                o.publishAddress(address);
        }
        lock.lock();
    }
}

SacnCid GenerateSacnCid() {
    std::random_device random;
    SacnCid cid{};
    for (std::size_t i = 0; i < cid.size(); i += 4) {
        const std::uint32_t r = random();
        std::memcpy(cid.data() + i, &r, 4);
    }
    cid[6] = static_cast<std::uint8_t>((cid[6] & 0x0F) | 0x40);  // version 4
    cid[8] = static_cast<std::uint8_t>((cid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return cid;
}

}  // namespace tarvolin
