// Safe replacement of a file: a temporary file beside the target, synced, then renamed.
#include "io/atomic_write.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// As many links as the system itself follows before it gives up (Linux's limit).
constexpr int kMaxLinks = 40;

bool writeAll(int fd, std::string_view text, int& err) {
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

// The produced pieces through writeAll; a producer that stops without a write error is EIO.
bool writeProduced(int fd, const FilePieces& produce, int& err) {
    err = 0;
    const bool written =
        produce([fd, &err](std::string_view piece) { return writeAll(fd, piece, err); });
    if (!written && err == 0) {
        err = EIO;
    }
    return written;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links from path to the name that is no link (or does not exist yet), as
// opening it would; 0 or the system's error, ELOOP for a loop.
int followLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) {
            // A name that does not exist yet is created; anything else is the system's reason.
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(info.st_mode)) {
            return 0;
        }
        if (hops == kMaxLinks) {
            return ELOOP;
        }
        std::vector<char> buffer(static_cast<std::size_t>(info.st_size) + 2);
        const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return errno;
        }
        // A link that grew since lstat is read again on the next round.
        if (static_cast<std::size_t>(length) >= buffer.size()) {
            --hops;
            continue;
        }
        const std::string next(buffer.data(), static_cast<std::size_t>(length));
        target = next.front() == '/' ? next : folderOf(target) + "/" + next;
    }
}

// The temporary file being written, for removePendingTemporary; set only while it exists.
char pendingName[4096];
volatile std::sig_atomic_t pendingSet = 0;

void setPending(const std::string& name) {
    pendingSet = 0;
    if (name.size() < sizeof pendingName) {
        std::memcpy(pendingName, name.c_str(), name.size() + 1);
        pendingSet = 1;
    }
}

void clearPending() {
    pendingSet = 0;
}

// Sixteen hexadecimal digits no other process can foresee.
std::string randomSuffix() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        // Without the system's generator, the time and the process still make a name that
        // O_EXCL guards.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        bits = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^
               static_cast<std::uint64_t>(now.tv_sec) ^
               (static_cast<std::uint64_t>(::getpid()) << 44);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// A new file with a name of its own in the target's folder, created exclusively (never an
// existing file), with the permissions a plain create would give.
int createTemporary(const std::string& target, std::string& name, int& err) {
    const std::size_t slash = target.rfind('/');
    // A short stem keeps the name within the file system's limit whatever the target's length.
    const std::string stem =
        target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 32);
    const std::string folder = folderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/." + stem + "." + randomSuffix() + ".tmp";
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            setPending(name);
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

// Why an existing file the process may not write is not replaced.
std::string notWritable(const struct stat& info, int err) {
    if (err != EACCES) {
        return std::strerror(err);
    }
    if (info.st_uid == ::geteuid()) {
        return "the file is read-only";
    }
    std::string owner = "user " + std::to_string(info.st_uid);
    if (const passwd* entry = ::getpwuid(info.st_uid)) {
        owner = entry->pw_name;
    }
    return "the file belongs to " + owner + ", and you may not write it";
}

// Devices, pipes and the like cannot be replaced by a rename: write to them directly.
bool writeInPlace(const std::string& target, const FilePieces& produce, std::string& error) {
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
    const bool written = writeProduced(fd, produce, err);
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

void removePendingTemporary() {
    if (pendingSet) {
        ::unlink(pendingName);
        pendingSet = 0;
    }
}

bool writeFileReplacing(const std::string& path, const std::string& text, std::string& error) {
    return writeFileReplacing(
        path, [&text](const std::function<bool(std::string_view)>& piece) { return piece(text); },
        error);
}

bool writeFileReplacing(const std::string& path, const FilePieces& produce, std::string& error) {
    std::string target;
    if (const int err = followLinks(path, target); err != 0) {
        error = std::strerror(err);
        return false;
    }
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        return writeInPlace(target, produce, error);
    }

    std::string temporary;
    int err = 0;
    const int fd = createTemporary(target, temporary, err);
    if (fd < 0) {
        error = std::strerror(err);
        return false;
    }
    bool ok = true;
    if (exists) {
        // The folder allows the rename, but the file itself says whether it may be replaced.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            const int accessError = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            clearPending();
            error = notWritable(info, accessError);
            return false;
        }
        // Owner and group where this process may give them (root may; others only their own
        // groups), then the permission bits without set-uid and set-gid, which would otherwise
        // be granted on a file of a new owner.
        if (::fchown(fd, info.st_uid, info.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
            // Neither could be given: the file is this process's, as any file it creates.
        }
        if (::fchmod(fd, info.st_mode & 0777) != 0) {
            err = errno;
            ok = false;
        }
    }
    ok = ok && writeProduced(fd, produce, err);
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
    clearPending();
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
