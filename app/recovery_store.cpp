// Recovery copies on disk: writing, removing, and finding those whose editor is gone.
#include "app/recovery_store.h"

#include "io/atomic_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

// Opens (creating with create) a lock file and takes it without waiting; -1 when another
// process holds it or it cannot be opened.
int takeLock(const std::string& path, bool create) {
    // O_CLOEXEC keeps programs started by the editor from inheriting the descriptor, which would
    // hold the lock after the editor ends. O_NOFOLLOW refuses a symbolic link in place of the lock
    // file.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void removeFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

// ---- RecoveryCopy ----

RecoveryCopy::RecoveryCopy(std::string id, std::string folder, int lockFd)
    : m_id(std::move(id)), m_folder(std::move(folder)), m_lockFd(lockFd) {}

RecoveryCopy::~RecoveryCopy() {
    release();
}

// The lock descriptor must have one owner: the source gets -1, so its destructor does not close
// the lock that now belongs here.
RecoveryCopy::RecoveryCopy(RecoveryCopy&& other) noexcept
    : m_id(std::move(other.m_id)), m_folder(std::move(other.m_folder)), m_lockFd(other.m_lockFd),
      m_originalPath(std::move(other.m_originalPath)), m_pid(other.m_pid),
      m_noteRead(other.m_noteRead), m_modified(other.m_modified) {
    other.m_lockFd = -1;
}

RecoveryCopy& RecoveryCopy::operator=(RecoveryCopy&& other) noexcept {
    if (this != &other) {
        // Gives up the lock held so far before its descriptor is overwritten, or it would stay
        // open and locked until the process ends.
        release();
        m_id = std::move(other.m_id);
        m_folder = std::move(other.m_folder);
        m_lockFd = other.m_lockFd;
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
    removeFile(file(".dat"));
    removeFile(file(".info"));
    removeFile(file(".lock"));
    release();
}

std::string RecoveryCopy::moveAside() {
    // claimOrphans() finds copies by their .lock file, so the renamed text, left without one, is
    // not offered again.
    const std::string aside = file(kAsideExtension);
    std::error_code error;
    std::filesystem::rename(file(".dat"), aside, error);
    removeFile(file(".info"));
    removeFile(file(".lock"));
    release();
    return error ? std::string() : aside;
}

// ---- RecoveryStore ----

std::string RecoveryStore::defaultFolder() {
    // A relative XDG_STATE_HOME is ignored, as the XDG rules ask. Without a usable HOME either,
    // the system's temporary folder is the last resort.
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        base = std::string(home) + "/.local/state";
    } else {
        base = std::filesystem::temp_directory_path().string();
    }
    return base + "/velorin/recovery";
}

RecoveryStore::RecoveryStore(std::string folder) : m_folder(std::move(folder)), m_id(randomId()) {}

RecoveryStore::~RecoveryStore() {
    if (m_lockFd >= 0) {
        // Without a copy the lock guards nothing; with one it marks the copy as left behind.
        if (!m_written) {
            removeFile(file(".lock"));
        }
        ::close(m_lockFd);
    }
}

std::string RecoveryStore::file(const char* extension) const {
    return m_folder + "/" + m_id + extension;
}

// Runs at each write but does its work once: the folder and lock file appear only when there is
// something to keep. The lock must be held before the text is written, or another editor could
// take the new copy for an orphan.
bool RecoveryStore::ensureLock(std::string& error) {
    if (m_lockFd >= 0) {
        return true;
    }
    std::error_code made;
    std::filesystem::create_directories(m_folder, made);
    if (made) {
        error = m_folder + ": " + made.message();
        return false;
    }
    // The copies hold the user's work: only the user may read them.
    ::chmod(m_folder.c_str(), 0700);
    m_lockFd = takeLock(file(".lock"), true);
    if (m_lockFd < 0) {
        error = file(".lock") + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RecoveryStore::write(const std::string& text, const std::string& originalPath,
                          std::string& error) {
    if (!ensureLock(error)) {
        return false;
    }
    std::ostringstream note;
    note << kNoteHeader << "\npid " << ::getpid() << "\npath " << encodePath(originalPath) << "\n";
    std::string reason;
    // The text goes first and the note second; m_written is set only once both are in place.
    if (!writeFileReplacing(file(".dat"), text, reason) ||
        !writeFileReplacing(file(".info"), note.str(), reason)) {
        error = m_folder + ": " + reason;
        return false;
    }
    m_written = true;
    return true;
}

// Keeps the lock and its file, so a later write() can use the same id again.
void RecoveryStore::remove() {
    if (!m_written) {
        return;
    }
    removeFile(file(".dat"));
    removeFile(file(".info"));
    m_written = false;
}

std::vector<RecoveryCopy> RecoveryStore::claimOrphans() {
    std::vector<RecoveryCopy> copies;
    std::error_code error;
    std::filesystem::directory_iterator entries(m_folder, error);
    if (error) {
        return copies;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::filesystem::path name = entry.path();
        if (name.extension() != ".lock") {
            continue;
        }
        // The lock's name without its extension is the id, from which the .dat and .info names are
        // built.
        const std::string id = name.stem().string();
        if (id == m_id) {
            continue;
        }
        const int fd = takeLock(name.string(), false);
        if (fd < 0) {
            continue; // its editor is still running
        }
        RecoveryCopy copy(id, m_folder, fd);
        struct stat data = {};
        if (::stat(copy.dataPath().c_str(), &data) != 0) {
            // An editor that ended before it wrote anything, or a copy half removed.
            copy.discard();
            continue;
        }
        // Whole nanoseconds, so copies written within the same second still sort correctly.
        copy.m_modified =
            static_cast<long long>(data.st_mtim.tv_sec) * 1000000000LL + data.st_mtim.tv_nsec;
        std::ifstream in(copy.file(".info"));
        std::string line;
        bool header = std::getline(in, line) && line == kNoteHeader;
        bool pathRead = false;
        while (header && std::getline(in, line)) {
            if (line.rfind("pid ", 0) == 0) {
                copy.m_pid = std::strtol(line.c_str() + 4, nullptr, 10);
            } else if (line.rfind("path ", 0) == 0) {
                // An untitled document has the bare line "path ", which decodes to an empty path
                // and still counts as read; a missing path line does not.
                pathRead = decodePath(line.substr(5), copy.m_originalPath);
            }
        }
        copy.m_noteRead = header && pathRead;
        copies.push_back(std::move(copy));
    }
    // Moving the copies about while sorting hands the locks along with them, so each stays held.
    std::sort(copies.begin(), copies.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) {
        return a.m_modified > b.m_modified;
    });
    return copies;
}
