// OSC over UDP with liblo: each received datagram is parsed by liblo (a bundle's messages one by
// one) and handed to the sink on the endpoint's receiving thread; a sending thread asks its
// source every few milliseconds and sends what is due, serialised by liblo.
//
// liblo 0.31's own servers always bind every interface; receiving only on 127.0.0.1 or on the
// interface the user chose needs a socket of our own, so liblo parses and serialises here and
// the sockets are the program's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/osc_endpoint.h"
#include "platform/udp_socket.h"

namespace tarvolin {

class EngineClock;

class LibloOscEndpoint final : public OscEndpoint {
public:
    // `clock` gives the sending thread its time; it must outlive the endpoint.
    explicit LibloOscEndpoint(EngineClock& clock) : clock_(clock) {}
    ~LibloOscEndpoint() override;

    std::string listen(std::uint32_t address, std::uint16_t port, SenderFilter allowed,
                       OscPacketSink& sink) override;
    std::uint16_t listeningPort() const override { return port_.load(); }
    void stopListening() override;
    std::string sendTo(OscReceiver receiver, OscSource& source) override;
    void stopSending() override;
    std::string sendProblem() const override;

    // How often the sending thread asks its source.
    static constexpr int kSendPollMs = 5;
    // How long the sending thread waits before it looks the receiver up again after a failure.
    static constexpr int kResolveRetryMs = 2000;

private:
    void receiveLoop(SenderFilter allowed, OscPacketSink& sink);
    void sendLoop(OscReceiver receiver, OscSource& source);
    void setSendProblem(std::string problem);

    EngineClock& clock_;
    UdpSocket receiver_;
    std::thread receiving_;
    std::atomic<bool> stopReceiving_{false};
    std::atomic<std::uint16_t> port_{0};

    UdpSocket sender_;
    std::thread sending_;
    std::mutex sendMutex_;  // guards stopSending_ for the sending thread's wait
    std::condition_variable sendWake_;
    bool stopSending_ = false;
    mutable std::mutex problemMutex_;  // guards sendProblem_
    std::string sendProblem_;
};

}  // namespace tarvolin
