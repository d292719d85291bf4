// Helpers of the project, config and settings file tests: a scratch folder, a recorder of the
// messages the core shows, and a file-size limit that makes writes fail part-way like a full disk.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_messages.h"

namespace tarvolin::testing_support {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvolin-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Names of everything in the folder, to see that no temporary file was left behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

private:
    std::string path_;
};

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ShownMessage {
    std::string text;
    std::string title;
    MessageIcon icon;
};

// Installs itself as the receiver of user messages for its lifetime.
class RecordingMessages final : public UserMessages {
public:
    RecordingMessages() { setUserMessages(this); }
    ~RecordingMessages() override { setUserMessages(nullptr); }
    MessageAnswer show(std::string_view text, std::string_view title, MessageIcon icon,
                       MessageButtons buttons) override {
        shown.push_back({std::string(text), std::string(title), icon});
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : answer;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& m : shown)
            t.push_back(m.text);
        return t;
    }
    std::vector<ShownMessage> shown;
    MessageAnswer answer = MessageAnswer::Yes;
};

// While alive, no file of this process may grow beyond `bytes`: a write past it fails as on a
// full disk (the signal the kernel sends for it is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    sighandler_t previous_{};
};

}  // namespace tarvolin::testing_support
