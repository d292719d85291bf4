/*
 * Finds a shipped file by trying a few places in order, those relative to the running executable
 * first, and returning the first regular file.
 */
#include "platform/program_assets.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace tarvolin {

namespace fs = std::filesystem;

std::string findProgramAsset(const std::string& name) {
    std::error_code ec;
    std::vector<fs::path> places;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        places.push_back(exe.parent_path() / name);
        // For /usr/bin/x this gives /usr/bin/../share/tarvolin/name, which lexically_normal()
        // shortens on return.
        places.push_back(exe.parent_path() / ".." / "share" / "tarvolin" / name);
    }
#ifdef TARVOLIN_SOURCE_ASSETS
    places.push_back(fs::path(TARVOLIN_SOURCE_ASSETS) / name);
#endif
    for (const fs::path& p : places) {
        if (fs::is_regular_file(p, ec))
            return p.lexically_normal().string();
    }
    return "";
}

}  // namespace tarvolin
