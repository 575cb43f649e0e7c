// Recovery copies on disk: writing, removing, and finding those whose editor is gone.
#include "app/recovery_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps one recovery copy per editor on disk and finds the copies that ended editors left.
// RecoveryStore picks a random id, takes a lock on ID.lock at the first write and holds it until
// it is destroyed; the system drops the lock if the process dies. claimOrphans() therefore tries
// each lock file: one it can take has no living owner, and the descriptor moves into a
// RecoveryCopy, which holds the claim until it is discarded, moved aside or destroyed. The note's
// header line must match this constant for a copy to count as readable.
constexpr const char* kNoteHeader = "velorin recovery 1";
constexpr const char* kAsideExtension = ".unreadable";

// Paths may hold any byte but NUL: the note keeps them on one line, bytes outside printable
// ASCII (and '%' itself) written as %XX.
std::string encodePath(const std::string& path) {
    // A newline becomes %0A, so it cannot end the note's path line early, and "/a b" is stored as
    // "/a%20b".
    std::string out;
    for (const unsigned char c : path) {
        if (c <= ' ' || c > '~' || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Reverses encodePath(). False for a '%' without two characters after it, for bad hex digits and
// for %00, as no path can hold a NUL; path may then be partly filled.
bool decodePath(const std::string& text, std::string& path) {
    path.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return false;
        }
        const std::string hex = text.substr(i + 1, 2);
        char* end = nullptr;
        const long value = std::strtol(hex.c_str(), &end, 16);
        if (end != hex.c_str() + 2 || value <= 0) {
            return false;
        }
        path += static_cast<char>(value);
        i += 2;
    }
    return true;
}

// The process id alone could come round again while an old copy still exists, so 64 random bits
// follow it as 16 hex digits.
std::string randomId() {
    std::random_device device;
    std::uniform_int_distribution<unsigned long long> draw;
    char id[64];
    std::snprintf(id, sizeof id, "%ld-%016llx", static_cast<long>(::getpid()), draw(device));
    return id;
}

// The user's own regular file, which no one else may write: the only kind of file in the folder
// that is ever read, offered or locked.
bool ownFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// Opens name in the folder, never through a link, and only if it is the user's own file.
int openOwn(int folderFd, const std::string& name, int flags) {
    const int fd = ::openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !ownFile(info)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Takes an existing lock file without waiting (create false), or creates a new one that no
// other file or link stands in for (create true); -1 when another process holds it or it cannot
// be opened.
int takeLock(int folderFd, const std::string& name, bool create) {
    const int fd = create ? ::openat(folderFd, name.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                          : openOwn(folderFd, name, O_RDWR);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void removeFile(int folderFd, const std::string& name) {
    if (folderFd >= 0) {
        ::unlinkat(folderFd, name.c_str(), 0);
    }
}

bool writeAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The safe save inside the folder: a new 0600 file under a name of its own, synced, then renamed
// over name. A rename replaces whatever stands at name (a link included) and follows nothing.
bool replaceInFolder(int folderFd, const std::string& name,
                     const RecoveryStore::TextProducer& produce, std::string& error) {
    std::random_device device;
    std::uniform_int_distribution<unsigned long long> draw;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", draw(device));
        temporary = "." + name + suffix;
        fd = ::openat(folderFd, temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    int writeError = 0;
    bool ok = produce([fd, &writeError](std::string_view piece) {
        if (writeAll(fd, piece)) {
            return true;
        }
        writeError = errno;
        return false;
    });
    if (!ok) {
        // The producer's own failure, not the disk's, says nothing in errno.
        errno = writeError != 0 ? writeError : EIO;
    }
    ok = ok && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlinkat(folderFd, temporary.c_str(), 0);
        error = std::strerror(err != 0 ? err : EIO);
        return false;
    }
    ::fsync(folderFd);
    return true;
}

// A file's whole text through its descriptor, at most limit bytes.
bool readAll(int fd, std::string& text, std::size_t limit) {
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > limit) {
            return false;
        }
    }
}

// Names this store writes: the process id, a dash and sixteen hexadecimal digits.
bool isCopyId(const std::string& id) {
    const std::size_t dash = id.find('-');
    if (dash == std::string::npos || dash == 0 || id.size() != dash + 17) {
        return false;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool digit = c >= '0' && c <= '9';
        if (i < dash ? !digit : i > dash && !digit && !(c >= 'a' && c <= 'f')) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- RecoveryCopy ----

RecoveryCopy::RecoveryCopy(std::string id, std::string folder, int lockFd, int folderFd)
    : m_id(std::move(id)), m_folder(std::move(folder)), m_lockFd(lockFd),
      m_folderFd(folderFd >= 0 ? ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1) {}

RecoveryCopy::~RecoveryCopy() {
    release();
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
    }
}

RecoveryCopy::RecoveryCopy(RecoveryCopy&& other) noexcept
    : m_id(std::move(other.m_id)), m_folder(std::move(other.m_folder)), m_lockFd(other.m_lockFd),
      m_folderFd(other.m_folderFd), m_originalPath(std::move(other.m_originalPath)),
      m_pid(other.m_pid), m_noteRead(other.m_noteRead), m_modified(other.m_modified) {
    other.m_lockFd = -1;
    other.m_folderFd = -1;
}

RecoveryCopy& RecoveryCopy::operator=(RecoveryCopy&& other) noexcept {
    if (this != &other) {
        release();
        if (m_folderFd >= 0) {
            ::close(m_folderFd);
        }
        m_id = std::move(other.m_id);
        m_folder = std::move(other.m_folder);
        m_lockFd = other.m_lockFd;
        m_folderFd = other.m_folderFd;
        other.m_folderFd = -1;
        m_originalPath = std::move(other.m_originalPath);
        m_pid = other.m_pid;
        m_noteRead = other.m_noteRead;
        m_modified = other.m_modified;
        other.m_lockFd = -1;
    }
    return *this;
}

std::string RecoveryCopy::file(const char* extension) const {
    return m_folder + "/" + m_id + extension;
}

std::string RecoveryCopy::dataPath() const {
    return file(".dat");
}

// Closing the only descriptor frees the lock. The -1 makes a second call harmless, as when the
// destructor follows discard().
void RecoveryCopy::release() {
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void RecoveryCopy::discard() {
    // The lock goes last, so no other editor takes the copy while it is half removed.
    removeFile(m_folderFd, m_id + ".dat");
    removeFile(m_folderFd, m_id + ".info");
    removeFile(m_folderFd, m_id + ".lock");
    release();
}

std::string RecoveryCopy::moveAside() {
    const bool moved =
        m_folderFd >= 0 && ::renameat(m_folderFd, (m_id + ".dat").c_str(), m_folderFd,
                                      (m_id + kAsideExtension).c_str()) == 0;
    removeFile(m_folderFd, m_id + ".info");
    removeFile(m_folderFd, m_id + ".lock");
    release();
    return moved ? file(kAsideExtension) : std::string();
}

// ---- RecoveryStore ----

std::string RecoveryStore::defaultFolder() {
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else if (const passwd* entry = ::getpwuid(::getuid());
               entry && entry->pw_dir && entry->pw_dir[0] == '/') {
        // Never a shared temporary folder, which another user could have made first.
        base = std::string(entry->pw_dir) + "/.local/state";
    } else {
        return {};
    }
    return base + "/velorin/recovery";
}

RecoveryStore::RecoveryStore(std::string folder) : m_folder(std::move(folder)), m_id(randomId()) {}

RecoveryStore::~RecoveryStore() {
    if (m_lockFd >= 0) {
        // Without a copy the lock guards nothing; with one it marks the copy as left behind.
        if (!m_written) {
            removeFile(m_folderFd, m_id + ".lock");
        }
        ::close(m_lockFd);
    }
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
    }
}

std::string RecoveryStore::file(const char* extension) const {
    return m_folder + "/" + m_id + extension;
}

bool RecoveryStore::openFolder(bool create, std::string& error) {
    if (m_folderFd >= 0) {
        return true;
    }
    if (m_folder.empty() || m_folder[0] != '/') {
        error = "there is no home folder to keep them in";
        return false;
    }
    if (create) {
        // Each level made here is the user's alone; levels that exist are left as they are.
        for (std::size_t slash = m_folder.find('/', 1);; slash = m_folder.find('/', slash + 1)) {
            const std::string level = m_folder.substr(0, slash);
            if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
                error = level + ": " + std::strerror(errno);
                return false;
            }
            if (slash == std::string::npos) {
                break;
            }
        }
    }
    const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = m_folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
        ::close(fd);
        error = "the folder " + m_folder + " belongs to another user (or others may write it)";
        return false;
    }
    // The copies hold the user's work: only the user may read them.
    if ((info.st_mode & 077) != 0) {
        ::fchmod(fd, info.st_mode & 0700);
    }
    m_folderFd = fd;
    return true;
}

bool RecoveryStore::ensureLock(std::string& error) {
    if (m_lockFd >= 0) {
        return true;
    }
    if (!openFolder(true, error)) {
        return false;
    }
    m_lockFd = takeLock(m_folderFd, m_id + ".lock", true);
    if (m_lockFd < 0) {
        error = file(".lock") + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RecoveryStore::write(const std::string& text, const std::string& originalPath,
                          std::string& error) {
    return write(
        [&text](const std::function<bool(std::string_view)>& piece) { return piece(text); },
        originalPath, error);
}

bool RecoveryStore::write(const TextProducer& produce, const std::string& originalPath,
                          std::string& error) {
    if (!ensureLock(error)) {
        return false;
    }
    std::ostringstream note;
    note << kNoteHeader << "\npid " << ::getpid() << "\npath " << encodePath(originalPath) << "\n";
    std::string reason;
    const std::string noteText = note.str();
    if (!replaceInFolder(m_folderFd, m_id + ".dat", produce, reason) ||
        !replaceInFolder(
            m_folderFd, m_id + ".info",
            [&noteText](const std::function<bool(std::string_view)>& piece) {
                return piece(noteText);
            },
            reason)) {
        error = m_folder + ": " + reason;
        return false;
    }
    m_written = true;
    return true;
}

void RecoveryStore::remove() {
    if (!m_written) {
        return;
    }
    removeFile(m_folderFd, m_id + ".dat");
    removeFile(m_folderFd, m_id + ".info");
    m_written = false;
}

std::vector<RecoveryCopy> RecoveryStore::claimOrphans() {
    std::vector<RecoveryCopy> copies;
    std::string refused;
    if (!openFolder(false, refused)) {
        return copies;
    }
    std::vector<std::string> ids;
    std::error_code error;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(m_folder, error)) {
        const std::filesystem::path name = entry.path().filename();
        if (name.extension() == ".lock" && isCopyId(name.stem().string()) &&
            name.stem().string() != m_id) {
            ids.push_back(name.stem().string());
        }
    }
    for (const std::string& id : ids) {
        // Anything but the user's own regular files is left alone: not taken, not offered.
        const int fd = takeLock(m_folderFd, id + ".lock", false);
        if (fd < 0) {
            continue; // its editor is still running, or the lock is not the user's
        }
        RecoveryCopy copy(id, m_folder, fd, m_folderFd);
        struct stat data = {};
        if (::fstatat(m_folderFd, (id + ".dat").c_str(), &data, AT_SYMLINK_NOFOLLOW) != 0) {
            // An editor that ended before it wrote anything, or a copy half removed.
            if (errno == ENOENT) {
                copy.discard();
            }
            continue;
        }
        if (!ownFile(data)) {
            continue;
        }
        copy.m_modified =
            static_cast<long long>(data.st_mtim.tv_sec) * 1000000000LL + data.st_mtim.tv_nsec;
        std::string text;
        const int note = openOwn(m_folderFd, id + ".info", O_RDONLY);
        const bool noteText = note >= 0 && readAll(note, text, 1 << 20);
        if (note >= 0) {
            ::close(note);
        } else if (errno != ENOENT) {
            continue; // a note that is not the user's: the copy is not the user's either
        }
        std::istringstream in(text);
        std::string line;
        bool header = noteText && std::getline(in, line) && line == kNoteHeader;
        bool pathRead = false;
        while (header && std::getline(in, line)) {
            if (line.rfind("pid ", 0) == 0) {
                copy.m_pid = std::strtol(line.c_str() + 4, nullptr, 10);
            } else if (line.rfind("path ", 0) == 0) {
                pathRead = decodePath(line.substr(5), copy.m_originalPath);
            }
        }
        copy.m_noteRead = header && pathRead;
        copies.push_back(std::move(copy));
    }
    std::sort(copies.begin(), copies.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) {
        return a.m_modified > b.m_modified;
    });
    return copies;
}
