#include "dmx/ola_output.h"

#include <algorithm>

namespace tarvolin {

OlaOutput::OlaOutput(NetworkOutputConfig config, std::unique_ptr<OlaConnection> connection, Log log,
                     std::chrono::milliseconds retry)
    : config_(std::move(config)),
      connection_(std::move(connection)),
      log_(std::move(log)),
      retry_(retry) {
    config_.firstChannel = std::clamp(config_.firstChannel, 1, kDmxChannels);
    config_.channelCount =
        std::clamp(config_.channelCount, 1, kDmxChannels - config_.firstChannel + 1);
}

OlaOutput::~OlaOutput() {
    stop();
}

void OlaOutput::start() {
    if (thread_.joinable())
        return;
    stopping_.store(false);
    thread_ = std::thread([this] { run(); });
}

void OlaOutput::send(const DmxUniverse& frame) {
    frames_.publish(frame, config_.channelCount);
    // While the daemon is away the thread sleeps until its next try: frames only wait for it.
    if (link_.load(std::memory_order_acquire) == Link::Sending)
        wake_.set();
}

void OlaOutput::stop() {
    if (!thread_.joinable())
        return;
    stopping_.store(true);
    wake_.set();
    thread_.join();
    connection_->close();
}

std::string OlaOutput::problem() const {
    std::lock_guard lock(problemMutex_);
    return problem_;
}

void OlaOutput::setProblem(const std::string& text) {
    std::lock_guard lock(problemMutex_);
    problem_ = text;
}

bool OlaOutput::connect(bool& reported) {
    const std::string why = connection_->connect();
    if (!why.empty()) {
        setProblem(why);
        link_.store(Link::NotRunning, std::memory_order_release);
        if (!reported && log_)
            log_(config_.describe() + ": " + why + "; still trying");
        reported = true;
        return false;
    }
    setProblem("");
    link_.store(Link::Sending, std::memory_order_release);
    if (reported && log_)
        log_(config_.describe() + ": sending to olad again");
    reported = false;
    return true;
}

bool OlaOutput::deliver(const DmxFrameMailbox::Frame& frame) {
    if (!connection_->send(static_cast<unsigned>(config_.universe),
                           frame.channels.data() + (config_.firstChannel - 1), frame.count))
        return false;
    framesSent_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void OlaOutput::lose(bool& reported) {
    const std::string why = "the connection to olad was lost";
    setProblem(why);
    link_.store(Link::NotRunning, std::memory_order_release);
    if (!reported && log_)
        log_(config_.describe() + ": " + why + "; still trying");
    reported = true;
}

void OlaOutput::run() {
    DmxFrameMailbox::Frame frame;
    bool haveFrame = false;
    bool connected = false;
    bool reported = false;  // the current outage was logged
    while (!stopping_.load()) {
        if (!connected) {
            connected = connect(reported);
            // The universe gets the show's present state at once, not at its next change.
            if (connected && (frames_.take(frame) || haveFrame)) {
                haveFrame = true;
                if (!deliver(frame)) {
                    lose(reported);
                    connected = false;
                }
            }
            if (!connected) {
                wake_.waitFor(retry_);
                continue;
            }
        }
        wake_.waitFor(retry_);
        if (stopping_.load() || !frames_.take(frame))
            continue;
        haveFrame = true;
        if (!deliver(frame)) {
            lose(reported);
            connected = false;
        }
    }
}

}  // namespace tarvolin
