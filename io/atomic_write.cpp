// Safe replacement of a file: a temporary file beside the target, synced, then renamed.
#include "io/atomic_write.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const std::string& text, int& err) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file with a name of its own in the target's folder, created exclusively (never an
// existing file), with the permissions a plain create would give.
int createTemporary(const std::string& target, std::string& name, int& err) {
    static unsigned counter = 0;
    const std::size_t slash = target.rfind('/');
    // A short stem keeps the name within the file system's limit whatever the target's length.
    const std::string stem =
        target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 32);
    const std::string folder = folderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/." + stem + ".tmp" + std::to_string(::getpid()) + "-" +
               std::to_string(counter++) + "-" + std::to_string(std::rand());
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            err = errno;
            return -1;
        }
    }
    err = EEXIST;
    return -1;
}

// Devices, pipes and the like cannot be replaced by a rename: write to them directly.
bool writeInPlace(const std::string& target, const std::string& text, std::string& error) {
    // Non-blocking open so that a pipe without a reader fails instead of waiting.
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    int err = 0;
    const bool written = writeAll(fd, text, err);
    if (::close(fd) != 0 && written) {
        err = errno;
        error = std::strerror(err);
        return false;
    }
    if (!written) {
        error = std::strerror(err);
        return false;
    }
    return true;
}

} // namespace

bool writeFileReplacing(const std::string& path, const std::string& text, std::string& error) {
    std::string target = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        return writeInPlace(target, text, error);
    }

    std::string temporary;
    int err = 0;
    const int fd = createTemporary(target, temporary, err);
    if (fd < 0) {
        error = std::strerror(err);
        return false;
    }
    bool ok = true;
    if (exists && ::fchmod(fd, info.st_mode & 07777) != 0) {
        err = errno;
        ok = false;
    }
    ok = ok && writeAll(fd, text, err);
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    // Close errors (a deferred write error on some file systems) count as failures too.
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = std::strerror(err);
        return false;
    }
    // Make the rename itself durable; a folder that cannot be synced does not undo the save.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
