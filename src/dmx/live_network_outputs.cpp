#include "dmx/live_network_outputs.h"

#include <chrono>
#include <cstring>

#include "dmx/ola_output.h"

namespace tarvolin {

namespace {

// While an offer waits for the cycle, the worker looks for the set the cycle gave back often, so
// the next offer finds the slot empty.
constexpr std::chrono::milliseconds kWhileOffered{5};
constexpr std::chrono::milliseconds kStatusInterval{250};
// How often an output whose interface was missing looks for it again.
constexpr std::chrono::seconds kInterfaceRetry{2};

}  // namespace

NetworkOutputStatus DescribeNetworkOutput(const NetworkOutput& output) {
    using State = NetworkOutputStatus::State;
    const NetworkOutputConfig& config = output.config();
    if (!output.addressKnown()) {
        if (!output.openError().empty())
            return {State::Failing, output.openError() + "; trying again"};
        const std::string failure = output.lookupFailure();
        if (failure.empty())
            return {State::Starting, "Looking up '" + config.host + "'..."};
        return {State::Failing,
                "cannot find the address of '" + config.host + "': " + failure + "; trying again"};
    }
    if (const int error = output.lastSendError(); error != 0)
        return {State::Failing,
                std::string("sending failed: ") + std::strerror(error) + "; trying again"};
    if (!output.ready()) {
        if (!output.openError().empty())
            return {State::Failing, output.openError() + "; trying again"};
        return {State::Waiting, "Found at " + FormatIpv4(output.address())};
    }
    if (output.framesSent() == 0)
        return {State::Waiting, "Ready for " + FormatIpv4(output.address())};
    return {State::Sending, "Sending to " + FormatIpv4(output.address())};
}

NetworkOutputStatus DescribeOlaOutput(const OlaOutput& output) {
    using State = NetworkOutputStatus::State;
    switch (output.link()) {
        case OlaOutput::Link::Connecting:
            return {State::Starting, "Connecting to olad..."};
        case OlaOutput::Link::NotRunning:
            return {State::Failing, output.problem() + "; trying again"};
        case OlaOutput::Link::Sending:
            break;
    }
    if (output.framesSent() == 0)
        return {State::Waiting, "Connected to olad"};
    return {State::Sending, "Sending to olad universe " + std::to_string(output.config().universe)};
}

LiveNetworkOutputs::~LiveNetworkOutputs() {
    stop();
}

std::unique_ptr<NetworkOutputs> LiveNetworkOutputs::build(
    const std::vector<NetworkOutputConfig>& configs) {
    auto set = std::make_unique<NetworkOutputs>();
    set->setResolver(resolve_);
    set->setOlaConnector(ola_);
    set->deferLookups();
    set->setSacnSource(source_);
    built_.clear();
    for (const NetworkOutputConfig& config : configs) {
        if (!config.enabled) {
            built_.push_back({-1, ""});
            continue;
        }
        const std::size_t before = set->outputs().size();
        const std::size_t olaBefore = set->olaOutputs().size();
        std::string problem = set->add(config, log_);
        // An output the set could not take at all has only its reason.
        if (set->outputs().size() != before)
            built_.push_back({static_cast<int>(before), ""});
        else if (set->olaOutputs().size() != olaBefore)
            built_.push_back({-1, "", static_cast<int>(olaBefore)});
        else
            built_.push_back({-1, std::move(problem)});
    }
    set->startLookups();
    return set;
}

void LiveNetworkOutputs::start(std::vector<NetworkOutputConfig> configs) {
    std::unique_ptr<NetworkOutputs> set = build(configs);
    newest_ = set.get();
    newestConfigs_ = configs;
    newestBuilt_ = built_;
    handover_.install(std::move(set));
    std::lock_guard lock(mutex_);
    configs_ = std::move(configs);
    newestGeneration_ = applied_;
    handedOver_ = applied_;
    status_.assign(configs_.size(), NetworkOutputStatus{});
    startThreads();
}

void LiveNetworkOutputs::startThreads() {
    if (worker_.joinable())
        return;
    stop_ = false;
    worker_ = std::thread([this] { run(); });
    disposer_ = std::thread([this] { dispose(); });
}

void LiveNetworkOutputs::apply(std::vector<NetworkOutputConfig> configs) {
    {
        std::lock_guard lock(mutex_);
        configs_ = configs;
        pending_ = std::move(configs);
        ++applied_;
        startThreads();
    }
    wake_.notify_all();
}

std::vector<NetworkOutputConfig> LiveNetworkOutputs::configs() const {
    std::lock_guard lock(mutex_);
    return configs_;
}

std::vector<NetworkOutputStatus> LiveNetworkOutputs::status() const {
    std::lock_guard lock(mutex_);
    if (newestGeneration_ != applied_ || status_.size() != configs_.size())
        return std::vector<NetworkOutputStatus>(
            configs_.size(), {NetworkOutputStatus::State::Starting, "Starting..."});
    return status_;
}

std::uint64_t LiveNetworkOutputs::handedOver() const {
    std::lock_guard lock(mutex_);
    return handedOver_;
}

void LiveNetworkOutputs::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    dyingWake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    if (disposer_.joinable())
        disposer_.join();
    // What the worker gave up while both were ending.
    for (auto& set : dying_)
        set->stop();
    dying_.clear();
}

void LiveNetworkOutputs::updateStatus() {
    // Only the worker frees sets (through the disposer, and never the newest), so the newest
    // set's outputs are alive here.
    std::vector<NetworkOutputStatus> status;
    status.reserve(newestConfigs_.size());
    for (std::size_t i = 0; i < newestConfigs_.size() && i < newestBuilt_.size(); ++i) {
        const Built& built = newestBuilt_[i];
        if (!newestConfigs_[i].enabled)
            status.push_back({NetworkOutputStatus::State::Off, "Off"});
        else if (built.output >= 0 && newest_)
            status.push_back(
                DescribeNetworkOutput(*newest_->outputs()[static_cast<std::size_t>(built.output)]));
        else if (built.ola >= 0 && newest_)
            status.push_back(
                DescribeOlaOutput(*newest_->olaOutputs()[static_cast<std::size_t>(built.ola)]));
        else
            status.push_back({NetworkOutputStatus::State::Failing, built.problem});
    }
    std::lock_guard lock(mutex_);
    status_ = std::move(status);
}

bool LiveNetworkOutputs::missingInterfaceAppeared() const {
    if (!newest_)
        return false;
    for (const auto& output : newest_->outputs()) {
        unsigned index = 0;
        if (output->interfaceMissing() &&
            FindInterfaceIndex(output->config().interfaceName, index).empty())
            return true;
    }
    return false;
}

void LiveNetworkOutputs::run() {
    std::unique_lock lock(mutex_);
    auto nextInterfaceCheck = std::chrono::steady_clock::now() + kInterfaceRetry;
    while (!stop_) {
        // An interface plugged in later (a USB network adapter) is taken by building the list
        // again; the cycle swaps it in as any edit.
        if (!pending_ && std::chrono::steady_clock::now() >= nextInterfaceCheck) {
            nextInterfaceCheck = std::chrono::steady_clock::now() + kInterfaceRetry;
            if (missingInterfaceAppeared())
                pending_ = newestConfigs_;
        }
        if (pending_) {
            std::vector<NetworkOutputConfig> configs = std::move(*pending_);
            pending_.reset();
            const std::uint64_t generation = applied_;
            lock.unlock();
            std::unique_ptr<NetworkOutputs> set = build(configs);
            NetworkOutputs* built = set.get();
            std::unique_ptr<NetworkOutputs> retired = handover_.takeRetired();
            std::unique_ptr<NetworkOutputs> untaken = handover_.offer(std::move(set));
            newest_ = built;
            newestConfigs_ = std::move(configs);
            newestBuilt_ = built_;
            lock.lock();
            newestGeneration_ = generation;
            handedOver_ = generation;
            if (retired)
                retire(std::move(retired));
            if (untaken)
                retire(std::move(untaken));
        }
        if (std::unique_ptr<NetworkOutputs> retired = handover_.takeRetired())
            retire(std::move(retired));
        if (!dying_.empty())
            dyingWake_.notify_all();
        lock.unlock();
        updateStatus();
        lock.lock();
        wake_.wait_for(lock, handover_.offerTaken() ? kStatusInterval : kWhileOffered,
                       [this] { return stop_ || pending_.has_value(); });
    }
}

void LiveNetworkOutputs::retire(std::unique_ptr<NetworkOutputs> set) {
    for (const auto& output : set->outputs()) {
        for (const NetworkOutputConfig& config : newestConfigs_) {
            if (output->sameStream(config)) {
                output->handStreamOn();
                break;
            }
        }
    }
    dying_.push_back(std::move(set));
}

void LiveNetworkOutputs::dispose() {
    std::unique_lock lock(mutex_);
    for (;;) {
        dyingWake_.wait(lock, [this] { return stop_ || !dying_.empty(); });
        if (dying_.empty())
            return;
        std::vector<std::unique_ptr<NetworkOutputs>> sets = std::move(dying_);
        dying_.clear();
        lock.unlock();
        for (auto& set : sets)
            set->stop();
        sets.clear();
        lock.lock();
    }
}

}  // namespace tarvolin
