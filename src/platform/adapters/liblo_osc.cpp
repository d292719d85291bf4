/*
 * Runs two independent threads, one turning received datagrams into sink calls and one turning a
 * source's due items into OSC packets. A datagram passes the sender filter, then dispatchPacket
 * unwraps bundles until dispatchMessage can hand single messages to the sink. Each direction has
 * its own socket, thread and stop flag, and starting either one first stops its earlier run. Sink
 * and source are held by reference, so they must live until the matching stop call returns.
 */
#include "platform/adapters/liblo_osc.h"

#include <lo/lo.h>

#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/clock.h"

namespace tarvolin {

namespace {

constexpr std::size_t kMostArguments = 8;
constexpr int kMostBundleDepth = 4;
constexpr char kBundleHead[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

// liblo's arguments point into the message at 4-byte steps, so an 8-byte value may sit where an
// lo_arg cannot: each is copied out as bytes.
template <typename T>
T readArgument(const void* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Every numeric type becomes a double. LO_TRUE has its value in the tag alone, so `a` is not read
// for it; false and types without a number give 0.
double argumentValue(char type, const void* a) {
    switch (type) {
        case LO_INT32:
            return readArgument<std::int32_t>(a);
        case LO_INT64:
            return static_cast<double>(readArgument<std::int64_t>(a));
        case LO_FLOAT:
            return readArgument<float>(a);
        case LO_DOUBLE:
            return readArgument<double>(a);
        case LO_TRUE:
            return 1.0;
        default:
            return 0.0;
    }
}

// One message: liblo checks the address, the type tags, every argument's size and the padding.
void dispatchMessage(std::uint8_t* data, std::size_t size, OscPacketSink& sink) {
    // Address, types and arguments point into the packet or the liblo message, so the message is
    // freed only after the sink returns, and a sink that keeps any of them must copy it.
    int result = 0;
    lo_message message = lo_message_deserialise(data, size, &result);
    const char* address = message ? lo_get_path(data, static_cast<ssize_t>(size)) : nullptr;
    if (!message || !address) {
        if (message)
            lo_message_free(message);
        sink.malformed();
        return;
    }
    const char* typeText = lo_message_get_types(message);
    std::string_view types = typeText ? typeText : "";
    // Without a leading comma types[i] and argv[i] share an index.
    if (!types.empty() && types.front() == ',')
        types.remove_prefix(1);
    lo_arg** argv = lo_message_get_argv(message);
    const std::size_t count = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(lo_message_get_argc(message), 0)), kMostArguments);
    std::array<OscArgument, kMostArguments> arguments{};
    for (std::size_t i = 0; i < count && i < types.size(); ++i)
        arguments[i] =
            OscArgument{types[i], argumentValue(types[i], static_cast<const void*>(argv[i]))};
    // More arguments than any of our messages takes: the types tell the parser so.
    sink.message(address, types, std::span<const OscArgument>(arguments.data(), count));
    lo_message_free(message);
}

// Each byte is widened before its shift, so a top byte of 0x80 or more never reaches a sign bit.
// The bytes 00 00 00 14 give 20.
std::uint32_t readBigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// A bundle's elements are messages or bundles, each after its size; their time tags are not
// kept (a command is carried out when it arrives).
void dispatchPacket(std::uint8_t* data, std::size_t size, OscPacketSink& sink, int depth) {
    if (size < sizeof kBundleHead || std::memcmp(data, kBundleHead, sizeof kBundleHead) != 0) {
        dispatchMessage(data, size, sink);
        return;
    }
    // The 16 bytes are the 8-byte head and the 8-byte time tag. Depth starts at 0, so four bundles
    // may nest and a fifth is malformed. A bundle of exactly 16 bytes is empty and calls nothing.
    if (depth >= kMostBundleDepth || size < 16) {
        sink.malformed();
        return;
    }
    std::size_t at = 16;
    while (at < size) {
        if (size - at < 4) {
            sink.malformed();
            return;
        }
        const std::uint32_t length = readBigEndian(data + at);
        at += 4;
        // Comparing with what is left, rather than adding to `at`, cannot overflow. In a 40-byte
        // bundle the first size is read at 16, leaving 20 bytes: a length of 20 fits, 24 is
        // malformed. Elements before a bad one have already reached the sink.
        if (length == 0 || length % 4 != 0 || length > size - at) {
            sink.malformed();
            return;
        }
        dispatchPacket(data + at, length, sink, depth + 1);
        at += length;
    }
}

}  // namespace

// Both threads use the members and must be joined before those are destroyed.
LibloOscEndpoint::~LibloOscEndpoint() {
    stopListening();
    stopSending();
}

std::string LibloOscEndpoint::listen(std::uint32_t address, std::uint16_t port,
                                     SenderFilter allowed, OscPacketSink& sink) {
    stopListening();
    const std::string error = receiver_.open(port, false, nullptr, address);
    if (!error.empty())
        return error;
    port_.store(receiver_.localPort());
    // Cleared before the thread starts, since stopListening() has just set it and the loop would
    // end at once.
    stopReceiving_.store(false);
    receiving_ =
        std::thread([this, allowed = std::move(allowed), &sink] { receiveLoop(allowed, sink); });
    return "";
}

void LibloOscEndpoint::stopListening() {
    stopReceiving_.store(true);
    // Joined before the socket closes, so the loop never receives on a closed one. The sink must
    // not call this from its callbacks, as the receiving thread would then join itself.
    if (receiving_.joinable())
        receiving_.join();
    receiver_.close();
    port_.store(0);
}

void LibloOscEndpoint::receiveLoop(SenderFilter allowed, OscPacketSink& sink) {
    // The largest UDP datagram: nothing arrives cut short by the buffer.
    std::vector<std::uint8_t> buffer(65536);
    UdpEndpoint from;
    while (!stopReceiving_.load()) {
        // The timeout lets the loop see the stop flag when nothing arrives. A negative result
        // sleeps as long, so a lasting error does not spin.
        const long got =
            receiver_.receive(buffer.data(), buffer.size(), from, std::chrono::milliseconds(100));
        // Checked before liblo or the parser sees a byte of it.
        if (got > 0 && !allowed.allows(from.address))
            sink.refusedSender();
        else if (got > 0)
            dispatchPacket(buffer.data(), static_cast<std::size_t>(got), sink, 0);
        else if (got < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string LibloOscEndpoint::sendTo(OscReceiver receiver, OscSource& source) {
    stopSending();
    const std::string error = sender_.open(0, true);
    if (!error.empty())
        return error;
    {
        std::lock_guard lock(sendMutex_);
        stopSending_ = false;
    }
    setSendProblem("");
    sending_ = std::thread(
        [this, receiver = std::move(receiver), &source] { sendLoop(receiver, source); });
    return "";
}

void LibloOscEndpoint::stopSending() {
    {
        // Set under the mutex, so the sending thread cannot miss the wake between testing the flag
        // and going to sleep.
        std::lock_guard lock(sendMutex_);
        stopSending_ = true;
    }
    sendWake_.notify_all();
    if (sending_.joinable())
        sending_.join();
    sender_.close();
}

std::string LibloOscEndpoint::sendProblem() const {
    std::lock_guard lock(problemMutex_);
    return sendProblem_;
}

void LibloOscEndpoint::setSendProblem(std::string problem) {
    std::lock_guard lock(problemMutex_);
    sendProblem_ = std::move(problem);
}

void LibloOscEndpoint::sendLoop(OscReceiver receiver, OscSource& source) {
    std::array<OscOutgoing, 8> due{};
    std::array<std::uint8_t, 256> packet{};
    UdpEndpoint target{0, receiver.port};
    bool resolved = false;
    std::int64_t nextLookupMs = 0;
    std::unique_lock lock(sendMutex_);
    // A timeout returns false and runs one pass; a stop returns true and ends the loop. The lock
    // is dropped during the pass, so stopSending() can set the flag while a lookup or send is
    // under way.
    while (!sendWake_.wait_for(lock, std::chrono::milliseconds(kSendPollMs),
                               [this] { return stopSending_; })) {
        lock.unlock();
        const auto nowMs = static_cast<std::int64_t>(clock_.counterToMs(clock_.counter()));
        if (!resolved && nowMs >= nextLookupMs) {
            std::string problem = receiver.resolve ? receiver.resolve(receiver.host, target.address)
                                                   : ResolveIpv4(receiver.host, target.address);
            resolved = problem.empty();
            if (!resolved)
                nextLookupMs = nowMs + kResolveRetryMs;
            // A successful lookup stores an empty text, which clears the earlier problem.
            setSendProblem(std::move(problem));
        }
        // What falls due while the receiver is unknown is dropped: beats and levels are only
        // worth their moment.
        const int n = source.collect(nowMs, due);
        // A failed send clears `resolved`, which also drops the rest of this batch.
        for (int i = 0; i < n && resolved; ++i) {
            lo_message message = lo_message_new();
            if (due[static_cast<std::size_t>(i)].hasValue)
                lo_message_add_float(message, due[static_cast<std::size_t>(i)].value);
            const char* address = due[static_cast<std::size_t>(i)].address;
            // A message longer than the 256-byte packet, or one liblo cannot serialise, is skipped
            // and leaves `resolved` as it was; only a failed send forces a new lookup.
            std::size_t size = lo_message_length(message, address);
            if (size <= packet.size() &&
                lo_message_serialise(message, address, packet.data(), &size) &&
                sender_.send(target, packet.data(), size) != 0) {
                // The address may have moved (a DHCP lease, a renamed host): looked up again.
                resolved = false;
                // After a failure at 10000 ms the next lookup comes at 12000 ms or later.
                nextLookupMs = nowMs + kResolveRetryMs;
            }
            lo_message_free(message);
        }
        lock.lock();
    }
}

}  // namespace tarvolin
