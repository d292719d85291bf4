#include "platform/adapters/ola_streaming_connection.h"

#include <ola/Constants.h>
#include <ola/DmxBuffer.h>
#include <ola/client/StreamingClient.h>
#include <pthread.h>
#include <signal.h>

namespace tarvolin {

namespace {

class OlaStreamingConnection final : public OlaConnection {
public:
    explicit OlaStreamingConnection(std::uint16_t port)
        : port_(port != 0 ? port : static_cast<std::uint16_t>(ola::OLA_DEFAULT_PORT)) {}
    ~OlaStreamingConnection() override { close(); }

    std::string connect() override {
        // Writing to a daemon that just died raises SIGPIPE in the writing thread, which would
        // end the program; blocked in this thread, the write fails instead and says so.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

        close();
        ola::client::StreamingClient::Options options;
        // A show never starts a daemon of its own: the user's olad, with its patching, is the one
        // to send to.
        options.auto_start = false;
        options.server_port = port_;
        client_ = std::make_unique<ola::client::StreamingClient>(options);
        if (!client_->Setup()) {
            client_.reset();
            return "OLA is not running (no olad answers on port " + std::to_string(port_) + ")";
        }
        return "";
    }

    bool send(unsigned universe, const std::uint8_t* channels, int count) override {
        if (!client_)
            return false;
        buffer_.Set(channels, static_cast<unsigned>(count));
        if (client_->SendDmx(universe, buffer_))
            return true;
        close();
        return false;
    }

    void close() override {
        if (!client_)
            return;
        client_->Stop();
        client_.reset();
    }

private:
    std::uint16_t port_;
    std::unique_ptr<ola::client::StreamingClient> client_;
    ola::DmxBuffer buffer_;
};

}  // namespace

OlaConnector MakeOlaStreamingConnector(std::uint16_t port) {
    return [port]() -> std::unique_ptr<OlaConnection> {
        return std::make_unique<OlaStreamingConnection>(port);
    };
}

}  // namespace tarvolin
