// Tests of safe file replacement: new and existing targets, and failures that keep the old file.
#include "io/atomic_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own and the helpers to fill it and look into it. Tests in
// one process share the folder name, so TearDown has to clear it: a leftover file would upset the
// next test's entries() count.
class AtomicWrite : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder = fs::path(testing::TempDir()) / ("velorin_write_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // ReadOnlyFolderKeepsTheOldFile takes write permission off the folder, and a failed ASSERT
        // there returns before its own chmod back. Without the owner's bits restored here,
        // remove_all could not unlink the files inside for a user other than root.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }

    // Binary mode hands back the bytes as they are, so carriage returns and zero bytes can be
    // compared. A file that cannot be opened gives an empty string, not an error.
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void put(const fs::path& path, const std::string& text) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the caller goes on. An existing file is truncated first.
        std::ofstream(path, std::ios::binary) << text;
    }
    // stat follows symbolic links, so the mode is that of the file a link leads to. The mask 07777
    // drops the file type and keeps the permission bits together with set-user-id, set-group-id
    // and sticky.
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }
    // Nothing but the named entries is left in the folder: no stray temporary file.
    std::size_t entries() const {
        // Counts direct entries only: a subfolder is one entry however much it holds, and a
        // symbolic link counts apart from its target.
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
    std::string errorText;
};

TEST_F(AtomicWrite, CreatesANewFileWithPlainPermissions) {
    const fs::path target = folder / "new.dat";
    std::string error;
    ASSERT_TRUE(writeFileReplacing(target.string(), "1 1\n", error)) << error;
    EXPECT_EQ(contents(target), "1 1\n");
    // The mask can only be read by setting another, so it is swapped for 0 and put back at once by
    // the next call.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 the expected mode is 0666 & ~022 = 0644. A temporary file left with
    // owner-only bits such as 0600 would fail this check.
    EXPECT_EQ(modeOf(target), 0666 & ~mask);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, ReplacesAnExistingFileKeepingItsPermissions) {
    const fs::path target = folder / "old.dat";
    // The old text is far longer than the new one, so an overwrite that did not cut the file to
    // length would leave a tail of x in the comparison below.
    put(target, std::string(10000, 'x'));
    ::chmod(target.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(writeFileReplacing(target.string(), "short", error)) << error;
    EXPECT_EQ(contents(target), "short");
    // Under the common umask 022 a new file would get 0644, so 0640 shows that the bits were
    // carried over from the old file.
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, WritesThroughASymbolicLink) {
    const fs::path real = folder / "real.dat";
    const fs::path link = folder / "link.dat";
    put(real, "old");
    fs::create_symlink(real, link);
    std::string error;
    ASSERT_TRUE(writeFileReplacing(link.string(), "new", error)) << error;
    // Renaming a temporary file onto the link's own path would turn the link into a regular file
    // and leave real.dat with the old text. The two entries counted below are the link and its
    // target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
    EXPECT_EQ(entries(), 2u);
}

TEST_F(AtomicWrite, FailsInAFolderThatDoesNotExist) {
    std::string error;
    EXPECT_FALSE(writeFileReplacing((folder / "none" / "a.dat").string(), "x", error));
    // The reason is compared whole: it must be the system's own text for the error code, with no
    // path or prefix added.
    EXPECT_EQ(error, std::strerror(ENOENT));
    EXPECT_EQ(entries(), 0u);
}

TEST_F(AtomicWrite, RefusesADirectoryAsTarget) {
    const fs::path target = folder / "sub";
    fs::create_directory(target);
    // A file inside the directory lets the test see that the refusal left the directory's contents
    // alone as well.
    put(target / "inside", "kept");
    std::string error;
    EXPECT_FALSE(writeFileReplacing(target.string(), "x", error));
    EXPECT_EQ(error, std::strerror(EISDIR));
    EXPECT_EQ(contents(target / "inside"), "kept");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, WriteErrorKeepsTheOldFileByteForByte) {
    const fs::path target = folder / "kept.dat";
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The literal has 14 characters, and 15 also takes in its closing zero; with 500 more the old
    // file is 515 bytes, well under the limit set below.
    const std::string old = std::string("old\0contents\r\n", 15) + std::string(500, 'q');
    put(target, old);
    // A file size limit makes the write itself fail, as a full disk would, even for root.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without being root.
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process. While it is ignored, a write beyond the limit returns
    // the error EFBIG instead, which is the reason expected below.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The limit covers whatever file this process writes, so the outcome is only stored here and
    // checked once the limit and the signal handler are back.
    const bool ok = writeFileReplacing(target.string(), std::string(100000, 'n'), error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(contents(target), old);
    EXPECT_EQ(entries(), 1u);
}

// A large text comes in pieces: the file holds them in order, and a producer that stops halfway
// replaces nothing and leaves no temporary file.
TEST_F(AtomicWrite, PiecesMakeTheFileAndAStoppedProducerKeepsTheOld) {
    const fs::path target = folder / "pieces.dat";
    put(target, "old");
    std::string error;
    // Makes a producer that hands over up to three blocks of 5000 equal letters and gives up
    // before block number count. pieces(3) never meets k == 3 and delivers a, b and c; pieces(2)
    // delivers a and b, then returns false at k == 2.
    const auto pieces = [](int count) {
        return [count](const std::function<bool(std::string_view)>& piece) {
            for (int k = 0; k < 3; ++k) {
                // A false from piece means the block could not be taken, and the producer passes
                // it on by stopping. The string is a temporary, so the view on it is valid only
                // during the call.
                if (k == count || !piece(std::string(5000, static_cast<char>('a' + k)))) {
                    return false;
                }
            }
            return true;
        };
    };
    ASSERT_TRUE(writeFileReplacing(target.string(), pieces(3), error)) << error;
    EXPECT_EQ(contents(target),
              std::string(5000, 'a') + std::string(5000, 'b') + std::string(5000, 'c'));
    // The text saved by the first call becomes the old file that the stopped second call must
    // leave in place.
    const std::string whole = contents(target);
    EXPECT_FALSE(writeFileReplacing(target.string(), pieces(2), error));
    // A producer that gives up has no system error code of its own; the expected reason is the
    // text of EIO.
    EXPECT_EQ(error, std::strerror(EIO));
    EXPECT_EQ(contents(target), whole);
    EXPECT_EQ(entries(), 1u);
}

// A signal in the middle of the write (here the file size limit's SIGXFSZ, which arrives while
// the temporary file is being written) finds the temporary file to remove, as the tool's
// handlers of SIGTERM, SIGHUP and SIGINT do before they end it.
TEST_F(AtomicWrite, ASignalDuringTheWriteCanRemoveTheTemporaryFile) {
    const fs::path target = folder / "kept.dat";
    put(target, "old\n");
    // The limit, the handler and the early exit belong to a child process, so the test process
    // keeps its own limits and survives the signal.
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct rlimit small {};
        // Both limits can be lowered here, since the child ends without needing them back.
        small.rlim_cur = small.rlim_max = 4096;
        // The handler leaves with _exit, which may be called from a signal handler and skips the
        // exit work of the test program copied by fork. Status 9 tells this path from the status 1
        // used when the write returns without a signal.
        std::signal(SIGXFSZ, [](int) {
            removePendingTemporary();
            ::_exit(9);
        });
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::string error;
        writeFileReplacing(target.string(), std::string(100000, 'n'), error);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by the signal itself has not exited in this sense, so this also shows that
    // the handler ran in place of the default action.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(contents(target), "old\n");
    EXPECT_EQ(entries(), 1u);
    // With no write in progress it removes nothing.
    removePendingTemporary();
    EXPECT_EQ(entries(), 1u);
}

// The old file itself stays writable; what the folder's mode 0555 forbids is creating or renaming
// an entry beside it.
TEST_F(AtomicWrite, ReadOnlyFolderKeepsTheOldFile) {
    const fs::path target = folder / "kept.dat";
    put(target, "old");
    ::chmod(folder.c_str(), 0555);
    // Root writes into read-only folders: as root, write with the effective user nobody (the
    // saved user id lets the test become root again).
    const bool asRoot = ::geteuid() == 0;
    // Only the effective id changes, and only for root. The condition is true at once for an
    // ordinary user, for whom the mode 0555 already bars writing.
    ASSERT_TRUE(!asRoot || ::seteuid(65534) == 0);
    std::string error;
    const bool written = writeFileReplacing(target.string(), "new", error);
    // Root's id comes back before the outcome is checked, because the chmod at the end needs the
    // folder's owner or root.
    ASSERT_TRUE(!asRoot || ::seteuid(0) == 0);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, std::strerror(EACCES));
    EXPECT_EQ(contents(target), "old");
    ::chmod(folder.c_str(), 0755);
}

TEST_F(AtomicWrite, DeviceIsWrittenInPlaceAndNeverReplaced) {
    struct stat before {};
    // Each write to /dev/full fails with ENOSPC, which gives a certain failure without filling a
    // disk. The test is skipped where the path is missing or is not a character device.
    if (::stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode)) {
        GTEST_SKIP() << "no full device";
    }
    std::string error;
    EXPECT_FALSE(writeFileReplacing("/dev/full", "x", error));
    // This reason can only come from writing to the device itself; a temporary file beside it
    // would fail for another cause or not at all.
    EXPECT_EQ(error, std::strerror(ENOSPC));
    struct stat after {};
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    // st_rdev is the number of the device a node stands for, so equal values mean the path still
    // leads to the same device.
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

// Saves over the targets a user meets: each row prepares the folder, saves to one name as the
// test's own user or as another one, and checks the outcome and what is left in the folder.
struct SaveTarget {
    // Also becomes the last part of the test's name, so it must be unique among the rows and hold
    // only letters, digits and underscores.
    const char* name;
    // What the folder holds before the save; returns the path saved to.
    std::function<std::string(const fs::path& folder, uid_t other, gid_t otherGroup)> prepare;
    // Save as the other user (rows that need one skip themselves where it cannot be had).
    bool asOther = false;
    // Empty for a save that must succeed; otherwise the exact reason.
    std::string refusal;
    // Further checks of the folder afterwards.
    std::function<void(const fs::path& folder, uid_t other, gid_t otherGroup)> check;
    // Entries the folder holds afterwards: no temporary file is ever left.
    std::size_t entries = 1;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its output;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const SaveTarget& t, std::ostream* os) {
    *os << t.name;
}

// The result of one save, in the same shape whether it ran in this process or came back from a
// child.
struct Saved {
    bool ok = false;
    std::string error;
};

// writeFileReplacing as the given user, in a child process so the test's own ids stay.
Saved saveAs(uid_t uid, gid_t gid, const std::string& path, const std::string& text) {
    // The child's answer returns through a pipe, since memory written after fork is not shared
    // with the parent.
    int channel[2];
    if (::pipe(channel) != 0) {
        return {false, "pipe failed"};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string error;
        bool ok = false;
        // The order matters: dropping the extra groups and changing the group both need root, so
        // the user id goes last. If root's extra groups stayed, they could grant access that the
        // other user does not have.
        if (::setgroups(0, nullptr) == 0 && ::setegid(gid) == 0 && ::seteuid(uid) == 0) {
            ok = writeFileReplacing(path, text, error);
        } else {
            error = "could not become the other user";
        }
        // One character for the outcome, then the reason: a refused save sends for example "0the
        // file is read-only", a successful one "1" and whatever error holds.
        const std::string report = (ok ? "1" : "0") + error;
        static_cast<void>(::write(channel[1], report.data(), report.size()) > 0);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[256];
    ssize_t n = 0;
    // The read ends when no write end is open any more, which is why the parent closed its own
    // copy first. Reading before waitpid also keeps a child with a long report from blocking on a
    // full pipe.
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) {
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Nothing at all arrives if the child dies before its write; the check also guards report[0]
    // below.
    if (report.empty()) {
        return {false, "the child reported nothing"};
    }
    return {report[0] == '1', report.substr(1)};
}

class SaveTargets : public AtomicWrite, public testing::WithParamInterface<SaveTarget> {};

TEST_P(SaveTargets, ReplaceOrRefuseAndLeaveNoTemporary) {
    const SaveTarget& t = GetParam();
    uid_t other = ::geteuid();
    gid_t otherGroup = ::getegid();
    if (t.asOther) {
        const passwd* nobody = ::getpwnam("nobody");
        // Only root can take on another user's ids, and the name must exist on this machine, so
        // otherwise the row is skipped instead of failing.
        if (::geteuid() != 0 || nobody == nullptr) {
            GTEST_SKIP() << "acting as another user needs root and a user \"nobody\"";
        }
        other = nobody->pw_uid;
        otherGroup = nobody->pw_gid;
        // The folder lets the other user create and rename: only the file may refuse.
        ::chmod(folder.c_str(), 0777);
    }
    // This runs under the test's own ids even for rows that save as another user, so files made
    // here belong to root in those rows unless prepare hands them over.
    const std::string path = t.prepare(folder, other, otherGroup);
    // Values in a braced list are evaluated from left to right, so errorText is copied only after
    // the save has filled it. In plain function arguments that order would not be certain.
    const Saved saved = t.asOther ? saveAs(other, otherGroup, path, "new")
                                  : Saved{writeFileReplacing(path, "new", errorText), errorText};
    if (t.refusal.empty()) {
        EXPECT_TRUE(saved.ok) << saved.error;
    } else {
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(saved.error, t.refusal);
    }
    // Calling an empty std::function throws, so a row may leave its check out.
    if (t.check) {
        t.check(folder, other, otherGroup);
    }
    EXPECT_EQ(entries(), t.entries);
}

// The word struct is needed in the return type because the function stat hides the type of the
// same name. Links are followed, so a link reports its target.
struct stat statOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

// Builds the owner's name for an expected reason, with a form such as "user 1234" for an id that
// has no account entry.
std::string nameOfUser(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry != nullptr ? entry->pw_name : "user " + std::to_string(uid);
}

// Fields follow the order of SaveTarget: name, prepare, asOther, refusal, check, entries. Rows
// without a last number keep the default of one entry; those with links count each link and the
// final file.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveTargets,
    testing::Values(
        SaveTarget{"ExistingFileKeepsItsOwnerGroupAndBits",
                   [](const fs::path& f, uid_t, gid_t) {
                       const fs::path p = f / "a.dat";
                       std::ofstream(p) << "old";
                       ::chmod(p.c_str(), 0640);
                       return p.string();
                   },
                   false, "",
                   [](const fs::path& f, uid_t, gid_t) {
                       const struct stat info = statOf(f / "a.dat");
                       EXPECT_EQ(info.st_mode & 07777, 0640u);
                       EXPECT_EQ(info.st_uid, ::geteuid());
                   }},
        SaveTarget{"SetUidFileOfAnotherUserKeepsItsOwnerButNotTheBit",
                   [](const fs::path& f, uid_t other, gid_t otherGroup) {
                       const fs::path p = f / "tool";
                       std::ofstream(p) << "old";
                       // As root the file is another user's; otherwise it is the test's own.
                       if (::geteuid() == 0) {
                           // This row saves as the test's own user, so the ids passed in are its
                           // own. As root the file needs a different owner, or a save that lost
                           // the ownership would go unnoticed.
                           const passwd* nobody = ::getpwnam("nobody");
                           if (nobody != nullptr) {
                               other = nobody->pw_uid;
                               otherGroup = nobody->pw_gid;
                           }
                       }
                       // Changing the owner comes before chmod, because chown can clear the
                       // set-user-id and set-group-id bits that the next line sets.
                       EXPECT_EQ(::chown(p.c_str(), other, otherGroup), 0);
                       ::chmod(p.c_str(), 06755);
                       return p.string();
                   },
                   false, "",
                   [](const fs::path& f, uid_t, gid_t) {
                       const struct stat info = statOf(f / "tool");
                       // From 06755 both special bits, 04000 and 02000, are gone and the ordinary
                       // 0755 remains.
                       EXPECT_EQ(info.st_mode & 07777, 0755u);
                       if (::geteuid() == 0 && ::getpwnam("nobody") != nullptr) {
                           EXPECT_EQ(info.st_uid, ::getpwnam("nobody")->pw_uid);
                           EXPECT_EQ(info.st_gid, ::getpwnam("nobody")->pw_gid);
                       }
                   }},
        SaveTarget{"ReadOnlyFileInAWritableFolderIsRefused",
                   [](const fs::path& f, uid_t other, gid_t otherGroup) {
                       const fs::path p = f / "a.dat";
                       std::ofstream(p) << "old";
                       // The file is handed to the user who will save, so the refusal must come
                       // from its mode 0444 and not from its ownership. The folder is open to that
                       // user, so a rename alone would have succeeded.
                       EXPECT_EQ(::chown(p.c_str(), other, otherGroup), 0);
                       ::chmod(p.c_str(), 0444);
                       return p.string();
                   },
                   true, "the file is read-only",
                   [](const fs::path& f, uid_t, gid_t) {
                       std::ifstream in(f / "a.dat");
                       EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
                   }},
        SaveTarget{"AnotherUsersFileInASharedFolderIsRefused",
                   [](const fs::path& f, uid_t, gid_t) {
                       // Created by root with mode 0644, the file can be read but not written by
                       // the other user, although the folder would let that user replace it.
                       const fs::path p = f / "theirs.dat";
                       std::ofstream(p) << "old";
                       ::chmod(p.c_str(), 0644);
                       return p.string();
                   },
                   true, "the file belongs to " + nameOfUser(0) + ", and you may not write it",
                   [](const fs::path& f, uid_t, gid_t) {
                       EXPECT_EQ(statOf(f / "theirs.dat").st_uid, 0u);
                       std::ifstream in(f / "theirs.dat");
                       EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
                   }},
        SaveTarget{"LinkChainWritesTheFinalTarget",
                   [](const fs::path& f, uid_t, gid_t) {
                       std::ofstream(f / "real.dat") << "old";
                       // A relative link is resolved from the folder that holds it, not from the
                       // working directory; the next link is absolute, so the chain covers both
                       // kinds.
                       fs::create_symlink("real.dat", f / "middle");
                       fs::create_symlink(f / "middle", f / "link.dat");
                       return (f / "link.dat").string();
                   },
                   false, "",
                   [](const fs::path& f, uid_t, gid_t) {
                       EXPECT_TRUE(fs::is_symlink(f / "link.dat"));
                       EXPECT_TRUE(fs::is_symlink(f / "middle"));
                       std::ifstream in(f / "real.dat");
                       EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
                   },
                   3},
        SaveTarget{"DanglingLinkCreatesItsTarget",
                   [](const fs::path& f, uid_t, gid_t) {
                       // The target does not exist yet and is named relative to the link, so the
                       // save has to create made.dat in the link's folder.
                       fs::create_symlink("made.dat", f / "link.dat");
                       return (f / "link.dat").string();
                   },
                   false, "",
                   [](const fs::path& f, uid_t, gid_t) {
                       EXPECT_TRUE(fs::is_symlink(f / "link.dat"));
                       std::ifstream in(f / "made.dat");
                       EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
                   },
                   2},
        SaveTarget{"LoopOfLinksIsRefused",
                   [](const fs::path& f, uid_t, gid_t) {
                       // a leads to b and b back to a, so following them never reaches a file and
                       // the system's answer is ELOOP.
                       fs::create_symlink("b", f / "a");
                       fs::create_symlink("a", f / "b");
                       return (f / "a").string();
                   },
                   false, std::strerror(ELOOP),
                   [](const fs::path& f, uid_t, gid_t) {
                       // is_symlink looks at the link itself without following it, so it works
                       // even on a loop.
                       EXPECT_TRUE(fs::is_symlink(f / "a"));
                       EXPECT_TRUE(fs::is_symlink(f / "b"));
                   },
                   2}),
    [](const testing::TestParamInfo<SaveTarget>& info) { return std::string(info.param.name); });

} // namespace
