/*
 * Chooses the program's folder, creates it and remembers it for the other threads.
 * InitProgramDirectory resolves the path, makes the folder and only then stores it under the
 * mutex; ProgramDirectory returns the stored path, or resolves it anew from the environment while
 * none is stored. Failures are returned as false with an optional error text, not thrown.
 */
#include "engine/program_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tarvolin {

namespace {

const char* systemGetEnv(const char* name) {
    return std::getenv(name);
}

// The size check keeps the root folder: "/data//" becomes "/data", but "/" stays "/".
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An empty HOME counts as unset. The user database comes next, and the current folder is the last
// resort, so the result is not empty unless the database entry is.
std::string userHome(const char* (*getEnv)(const char*)) {
    if (const char* home = getEnv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return ".";
}

std::mutex directoryMutex;
std::string currentDirectory;

}  // namespace

std::string ResolveProgramDirectory(const std::optional<std::string>& homeOption,
                                    const char* (*getEnv)(const char*)) {
    if (!getEnv)
        getEnv = systemGetEnv;
    // An empty option counts as not given, so the environment still decides.
    if (homeOption && !homeOption->empty())
        return withoutTrailingSlash(*homeOption);
    if (const char* home = getEnv("TARVOLIN_HOME"); home && *home) {
        return withoutTrailingSlash(home);
    }
    // XDG says a relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const char* config = getEnv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return withoutTrailingSlash(config) + "/tarvolin";
    }
    return withoutTrailingSlash(userHome(getEnv)) + "/.config/tarvolin";
}

bool EnsureDirectory(const std::string& folder, std::string* error) {
    if (folder.empty()) {
        if (error)
            *error = "empty folder name";
        return false;
    }
    // Creates the path from the top down, one part at each slash and the last at the end of the
    // string. For "/a/b" it makes "/a" at position 2 and "/a/b" at position 4; starting at 1 skips
    // the leading slash, which would give an empty name.
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        // EEXIST is also returned for a plain file of that name, which is why the check after the
        // loop is needed.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            if (error)
                *error = "cannot create folder '" + part + "': " + std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = "'" + folder + "' is not a folder";
        return false;
    }
    return true;
}

bool CanWriteInFolder(const std::string& folder, std::string* error) {
    // Permission bits alone do not tell: a read-only mount, a full disk or a folder of another
    // user refuse as well, and root ignores the bits.
    std::string name = withoutTrailingSlash(folder.empty() ? std::string(".") : folder) +
                       "/.tarvolin-write-test-XXXXXX";
    // mkstemp writes the name it chose into the string, so the unlink below removes exactly this
    // new file; it does not open an existing one.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(name.c_str());
    return true;
}

bool InitProgramDirectory(const std::optional<std::string>& homeOption, std::string* error) {
    const std::string folder = ResolveProgramDirectory(homeOption);
    if (!EnsureDirectory(folder, error))
        return false;
    // Reached only once the folder exists, so a failed call leaves the earlier folder in force.
    // The lock covers just the assignment, not the disk work.
    std::lock_guard lock(directoryMutex);
    currentDirectory = folder;
    return true;
}

std::string ProgramDirectory() {
    {
        std::lock_guard lock(directoryMutex);
        if (!currentDirectory.empty())
            return currentDirectory;
    }
    return ResolveProgramDirectory(std::nullopt);
}

std::string ProgramFile(const std::string& name) {
    return ProgramDirectory() + "/" + name;
}

}  // namespace tarvolin
