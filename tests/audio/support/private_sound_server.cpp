/*
 * Runs a private PulseAudio process in a temporary directory and feeds sine tones to its null
 * sinks. The constructor points the PULSE_ environment variables at that directory before it
 * spawns the server, so the child and the clients of this process agree on one socket. kill() and
 * start() can then alternate, because directory, sink names and environment outlast the process.
 * TonePlayer shares no object with the server: it connects by the default server address and sink
 * name, and retries from its own thread whenever a connection or write fails.
 */
#include "audio/support/private_sound_server.h"

#include <fcntl.h>
#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/adapters/pulse_sound.h"
#include "platform/sound_devices.h"

extern char** environ;

namespace tarvolin {

PrivateSoundServer::PrivateSoundServer(std::vector<std::string> sinks) : sinks_(std::move(sinks)) {
    char pattern[] = "/tmp/tarvolin-pulse-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    // mkdtemp has filled in the pattern in place. If it failed, dir_ stays empty, which makes
    // start() return false and the destructor skip the removal.
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/runtime");
    std::filesystem::create_directories(dir_ + "/state");
    const std::pair<const char*, std::string> environment[] = {
        {"PULSE_SERVER", "unix:" + dir_ + "/pulse.sock"},
        {"PULSE_RUNTIME_PATH", dir_ + "/runtime"},
        {"PULSE_STATE_PATH", dir_ + "/state"}};
    for (const auto& [name, value] : environment) {
        const char* before = std::getenv(name);
        // An unset variable is kept as nullopt, apart from one set to an empty string, so that the
        // destructor can unset it again.
        kept_.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    start();
}

PrivateSoundServer::~PrivateSoundServer() {
    kill();
    for (const Kept& k : kept_) {
        if (k.value)
            setenv(k.name, k.value->c_str(), 1);
        else
            unsetenv(k.name);
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

void PrivateSoundServer::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Reaps the child so that no zombie remains; clearing pid_ then lets start() spawn again.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool PrivateSoundServer::start() {
    if (dir_.empty() || pid_ > 0)
        return pid_ > 0;
    std::vector<std::string> args{
        "pulseaudio",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--disallow-exit",
        "--use-pid-file=no",
        "-n",
        "--disable-shm=yes",
        "--log-target=file:" + dir_ + "/pulse.log",
        "--load=module-native-protocol-unix socket=" + dir_ + "/pulse.sock auth-anonymous=1"};
    for (const std::string& sink : sinks_)
        args.push_back("--load=module-null-sink sink_name=" + sink + " rate=22050 channels=1");
    // argv points into the strings of args, so args must not change from here until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "pulseaudio", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    pid_ = pid;
    // A successful spawn does not mean the socket accepts clients yet, so this polls every 50 ms
    // for up to 10 seconds. On timeout the process is killed, which leaves ok() false.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (pulseServerAvailable())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill();
    return false;
}

TonePlayer::TonePlayer(std::string sink, double hz, double amplitude)
    : sink_(std::move(sink)), hz_(hz), amplitude_(amplitude), thread_([this] { run(); }) {}

TonePlayer::~TonePlayer() {
    stop_.store(true);
    thread_.join();
}

void TonePlayer::run() {
    const pa_sample_spec format{PA_SAMPLE_S16LE, kCaptureRate, 1};
    // Small buffers, so the tone starts and stops soon after the server does.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // In bytes: 2048 samples of two bytes, about 93 ms at 22 050 Hz. The fields set to -1 leave
    // the choice to the server.
    attr.tlength = 2048 * 2;
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    std::vector<std::int16_t> chunk(441);
    // Counts samples across chunks and reconnections, so the sine has no phase jump between
    // chunks.
    std::uint64_t n = 0;
    pa_simple* out = nullptr;
    while (!stop_.load()) {
        if (out == nullptr) {
            int error = 0;
            out = pa_simple_new(nullptr, "capture test", PA_STREAM_PLAYBACK, sink_.c_str(), "tone",
                                &format, nullptr, &attr, &error);
            if (out == nullptr) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
        }
        for (std::int16_t& x : chunk)
            x = static_cast<std::int16_t>(
                amplitude_ * std::sin(2.0 * M_PI * hz_ * static_cast<double>(n++) / kCaptureRate));
        int error = 0;
        if (pa_simple_write(out, chunk.data(), chunk.size() * sizeof(std::int16_t), &error) < 0) {
            pa_simple_free(out);
            // The next pass reconnects; the failed chunk is not sent again.
            out = nullptr;
        }
    }
    if (out != nullptr)
        pa_simple_free(out);
}

}  // namespace tarvolin
