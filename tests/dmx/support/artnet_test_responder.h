// A stand-in Art-Net node on the loopback interface: answers the first ArtPoll it gets with the
// given datagrams, to the port the poll came from or, as real nodes do, to a fixed port.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "artnet_reply_builder.h"
#include "platform/udp_socket.h"

namespace tarvolin::test {

class TestResponder {
public:
    explicit TestResponder(std::vector<std::vector<std::uint8_t>> replies,
                           std::uint16_t replyPort = 0)
        : replies_(std::move(replies)), replyPort_(replyPort) {
        EXPECT_EQ(socket_.open(0, false), "");
        port = socket_.localPort();
        thread_ = std::thread([this] { answer(); });
    }
    ~TestResponder() {
        if (thread_.joinable())
            thread_.join();
    }

    std::uint16_t port = 0;

    // The poll it received, once it has answered.
    const std::vector<std::uint8_t>& receivedPoll() {
        if (thread_.joinable())
            thread_.join();
        return poll_;
    }

private:
    void answer() {
        std::uint8_t buffer[600];
        UdpEndpoint from;
        const long got = socket_.receive(buffer, sizeof buffer, from, std::chrono::seconds(5));
        if (got <= 0)
            return;
        poll_.assign(buffer, buffer + got);
        if (replyPort_)
            from.port = replyPort_;
        for (const auto& r : replies_)
            socket_.send(from, r.data(), r.size());
    }

    std::vector<std::vector<std::uint8_t>> replies_;
    std::uint16_t replyPort_;
    std::vector<std::uint8_t> poll_;
    UdpSocket socket_;
    std::thread thread_;
};

}  // namespace tarvolin::test
