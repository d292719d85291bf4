// A fresh folder under /tmp for one benchmark's program folder, removed with everything in it
// when the benchmark ends, however it ends.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tarvolin::bench {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem) : path_("/tmp/" + stem + "-XXXXXX") {
        made_ = mkdtemp(path_.data()) != nullptr;
    }
    ~ScratchFolder() {
        if (made_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool made() const { return made_; }
    // Whether the folder was made; when not, `state` is stopped with the reason.
    bool madeFor(benchmark::State& state) const {
        if (!made_)
            state.SkipWithError("no temporary folder");
        return made_;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool made_ = false;
};

}  // namespace tarvolin::bench
