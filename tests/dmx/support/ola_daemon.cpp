#include "ola_daemon.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <ola/Callback.h>
#include <ola/Constants.h>
#include <ola/DmxBuffer.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <ola/network/IPV4Address.h>
#include <ola/network/SocketAddress.h>
#include <ola/network/TCPSocket.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tarvolin::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kUser = "tarvolin-test";  // olad refuses to run as root

int sh(const std::string& command) {
    return std::system(command.c_str());
}

// Every plugin the Debian package ships, so that a test enables exactly one.
constexpr const char* kPlugins[] = {
    "artnet",    "dummy",   "e131",    "espnet",           "ftdidmx", "gpio",     "karate",
    "kinet",     "milinst", "opendmx", "openpixelcontrol", "osc",     "pathport", "renard",
    "sandnet",   "shownet", "spi",     "stageprofi",       "uartdmx", "usbdmx",   "usbserial",
    "dmx4linux", "nanoleaf"};

// Whether process `pid` still runs: a zombie nobody has reaped yet has ended too.
bool running(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto state = line.rfind(')');
    return state != std::string::npos && line.size() > state + 2 && line[state + 2] != 'Z';
}

// Readiness is awaited, never slept for: these bound only a daemon that is broken, and are far
// beyond what a loaded 2-core machine takes.
constexpr auto kStartLimit = 30s;
constexpr auto kStopLimit = 30s;

}  // namespace

std::string OlaDaemonMissing() {
    for (const char* program : {"olad", "ola_patch", "ola_dev_info", "unshare", "setpriv"}) {
        if (sh(std::string("command -v ") + program + " >/dev/null 2>&1") != 0)
            return std::string(program) + " is not installed (test.sh installs it)";
    }
    if (geteuid() != 0)
        return "a private network namespace needs root";
    return "";
}

void InOwnNetworkNamespace(void (*body)()) {
    constexpr const char* kInside = "TARVOLIN_OLA_DAEMON_NETNS";
    if (std::getenv(kInside)) {
        body();
        return;
    }
    if (const std::string missing = OlaDaemonMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int status = sh(std::string("unshare -n env ") + kInside + "=1 " + self +
                          " --gtest_filter=" + test.test_suite_name() + "." + test.name());
    EXPECT_EQ(status, 0) << "the namespace run failed (its output is above)";
}

OlaDaemon::OlaDaemon(fs::path folder, std::string where)
    : folder_(std::move(folder)), where_(std::move(where)) {
    fs::create_directories(folder_);
}

OlaDaemon::~OlaDaemon() {
    stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string OlaDaemon::start(const std::string& plugin, const std::string& settings) {
    if (sh(std::string("id ") + kUser + " >/dev/null 2>&1") != 0 &&
        sh(std::string("useradd -r -M -s /usr/sbin/nologin ") + kUser) != 0)
        return "cannot add the user olad runs as";
    const std::string c = folder_.string();
    if (!fs::exists(folder_ / "ola-dummy.conf")) {
        for (const char* p : kPlugins)
            std::ofstream(folder_ / ("ola-" + std::string(p) + ".conf"))
                << (p == plugin ? "enabled = true\n" + settings : "enabled = false\n");
    }
    if (sh("chown -R " + std::string(kUser) + " " + c) != 0)
        return "cannot give " + c + " to " + kUser;
    // setpriv runs olad itself as the user (no session process between), so its id is the one
    // to end; the timeout ends a daemon a failed test left behind.
    if (sh(where_ + "timeout 120 setpriv --reuid=" + std::string(kUser) + " --regid=" + kUser +
           " --clear-groups olad -c " + c + " --no-http --no-register-with-dns-sd >>" + c +
           "/olad.log 2>&1 & echo $! >" + c + "/olad.pid") != 0)
        return "cannot start olad";
    std::ifstream(folder_ / "olad.pid") >> pid_;
    // It answers before its plugins have all made their devices (the E1.31 one does so once
    // its interface is set up): a device listed is what a patch needs.
    const auto end = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < end) {
        if (sh(where_ + "ola_dev_info 2>/dev/null | grep -q '^Device '") == 0)
            return "";
        if (!running(pid_))
            return "olad ended; its log:\n" + log();
        std::this_thread::sleep_for(20ms);
    }
    return "olad did not list its device; its log:\n" + log();
}

void OlaDaemon::stop() {
    if (pid_ <= 0)
        return;
    const auto pid = static_cast<pid_t>(pid_);
    ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + kStopLimit;
    while (running(pid_) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    if (running(pid_)) {
        ::kill(pid, SIGKILL);
        while (running(pid_))
            std::this_thread::sleep_for(10ms);
    }
    pid_ = 0;
}

int OlaDaemon::tool(const std::string& command) const {
    return sh(where_ + command + " >>" + folder_.string() + "/tools.log 2>&1");
}

std::string OlaDaemon::log() const {
    std::ifstream in(folder_ / "olad.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A client of the daemon's own, without the library's wrapper: the wrapper leaves its close
// handler behind when the connection outlives it.
struct OlaUniverseReader::Client {
    explicit Client(OlaUniverseReader& reader) : reader(reader) {}

    void onDmx(const ola::client::DMXMetadata&, const ola::DmxBuffer& data) {
        std::lock_guard lock(reader.mutex_);
        reader.frames_.emplace_back(data.GetRaw(), data.GetRaw() + data.Size());
        reader.changed_.notify_all();
    }
    void onRegistered(const ola::client::Result& result) {
        std::lock_guard lock(reader.mutex_);
        reader.registered_ = result.Success() ? 1 : -1;
        reader.changed_.notify_all();
    }

    OlaUniverseReader& reader;
    ola::io::SelectServer server;
    std::unique_ptr<ola::network::TCPSocket> socket;
    std::unique_ptr<ola::client::OlaClient> client;
};

OlaUniverseReader::OlaUniverseReader() : client_(std::make_unique<Client>(*this)) {}

OlaUniverseReader::~OlaUniverseReader() {
    if (thread_.joinable()) {
        client_->server.Terminate();
        thread_.join();
    }
    if (client_->client) {
        client_->server.RemoveReadDescriptor(client_->socket.get());
        client_->client->Stop();
    }
}

bool OlaUniverseReader::open(unsigned universe, std::chrono::milliseconds limit, long netnsOf) {
    auto connect = [this] {
        client_->socket.reset(ola::network::TCPSocket::Connect(ola::network::IPV4SocketAddress(
            ola::network::IPV4Address::Loopback(), ola::OLA_DEFAULT_PORT)));
    };
    if (netnsOf == 0) {
        connect();
    } else {
        // A socket stays in the namespace it was made in, so a thread of its own enters the
        // daemon's namespace to connect and ends there; the rest of the program stays here.
        std::thread([&] {
            const int ns = ::open(("/proc/" + std::to_string(netnsOf) + "/ns/net").c_str(),
                                  O_RDONLY | O_CLOEXEC);
            if (ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0)
                connect();
            if (ns >= 0)
                ::close(ns);
        }).join();
    }
    if (!client_->socket)
        return false;
    client_->client = std::make_unique<ola::client::OlaClient>(client_->socket.get());
    if (!client_->client->Setup())
        return false;
    client_->server.AddReadDescriptor(client_->socket.get());
    ola::client::OlaClient& client = *client_->client;
    client.SetDMXCallback(ola::NewCallback(client_.get(), &Client::onDmx));
    client.RegisterUniverse(universe, ola::client::REGISTER,
                            ola::NewSingleCallback(client_.get(), &Client::onRegistered));
    thread_ = std::thread([this] { client_->server.Run(); });
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return registered_ != 0; }) && registered_ == 1;
}

std::vector<std::vector<std::uint8_t>> OlaUniverseReader::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

bool OlaUniverseReader::waitForFrames(std::size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return frames_.size() >= n; });
}

}  // namespace tarvolin::test
