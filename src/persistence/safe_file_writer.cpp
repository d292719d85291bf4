#include "persistence/safe_file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/input_file.h"

namespace tarvolin {

namespace {

std::atomic<unsigned> temporaryCounter{0};

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A save through a symbolic link replaces the file it points to, not the link itself.
std::string resolveLink(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Temporaries of earlier saves of `target` whose process is gone (killed, or the power went)
// would stay for good, each as large as the file. Only names of exactly our pattern are touched,
// and only when no process of that number is alive: a save running elsewhere keeps its own.
void removeStaleTemporaries(const std::string& folder, const std::string& target) {
    const std::string prefix = "." + baseNameOf(target) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) ||
            !allDigits(rest.substr(dash + 1)) || dash > 9) {
            continue;
        }
        const long pid = std::strtol(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
            errno != ESRCH) {
            continue;
        }
        const std::string path = folder + "/" + std::string(name);
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // best effort: the rename itself already happened
    ::close(fd);
}

}  // namespace

SafeFileWriter::SafeFileWriter(std::string targetPath) : target_(resolveLink(targetPath)) {}

SafeFileWriter::~SafeFileWriter() {
    if (!committed_)
        discard();
}

bool SafeFileWriter::open() {
    if (fd_ >= 0)
        return !failed_;
    // Writing in place would fail on a file its owner made read-only; the rename must not get
    // around that.
    if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) {
        failed_ = true;
        return false;
    }
    const std::string stem =
        folderOf(target_) + "/." + baseNameOf(target_) + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath_ = stem + std::to_string(temporaryCounter.fetch_add(1));
        // 0666 lets the umask decide, as for any newly created file.
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            break;
        if (errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        tempPath_.clear();
        failed_ = true;
        return false;
    }
    // A replaced file keeps the permissions its owner gave it.
    struct stat info {};
    if (::stat(target_.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        ::fchmod(fd_, info.st_mode & 07777);
    }
    return true;
}

bool SafeFileWriter::write(std::string_view bytes) {
    if (failed_ || fd_ < 0) {
        failed_ = true;
        return false;
    }
    if (!writeAll(fd_, bytes.data(), bytes.size()))
        failed_ = true;
    return !failed_;
}

bool SafeFileWriter::commit() {
    if (committed_)
        return true;
    if (fd_ < 0 || failed_) {
        discard();
        return false;
    }
    bool ok = ::fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok)
        ok = ::rename(tempPath_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        failed_ = true;
        discard();
        return false;
    }
    committed_ = true;
    tempPath_.clear();
    syncFolder(folderOf(target_));
    removeStaleTemporaries(folderOf(target_), target_);
    return true;
}

void SafeFileWriter::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

bool WriteFileSafely(const std::string& path, std::string_view contents, std::string* error) {
    SafeFileWriter writer(path);
    errno = 0;
    const bool saved = writer.open() && writer.write(contents) && writer.commit();
    if (!saved && error != nullptr) {
        // A read-only file is refused before any call fails; everything else left its errno.
        *error = errno != 0 ? std::strerror(errno) : "the file is read-only";
    }
    return saved;
}

bool ReadWholeFile(const std::string& path, std::string& out, std::string& error,
                   std::size_t limit) {
    return ReadRegularFile(path, out, limit, error) == FileReadStatus::Read;
}

bool ReadWholeFile(const std::string& path, std::string& out, std::size_t limit) {
    std::string error;
    return ReadWholeFile(path, out, error, limit);
}

}  // namespace tarvolin
