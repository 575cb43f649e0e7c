// The recovery folder against another local user: a folder that is not the owner's own is never
// used, and nothing planted in it is followed, overwritten or offered. The other user is the
// password database's unprivileged "nobody"; the tests need root to act as it and skip without.
#include "editor_fixture.h"

#include "app/recovery_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct OtherUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The other user, or nothing where this process may not act as one.
std::optional<OtherUser> otherUser() {
    if (::geteuid() != 0) {
        return std::nullopt;
    }
    const passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr || entry->pw_uid == 0) {
        return std::nullopt;
    }
    return OtherUser{entry->pw_uid, entry->pw_gid};
}

// Runs work as the other user in a child process; true when it succeeded there.
bool asOtherUser(const OtherUser& user, const std::function<bool()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0 && work();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool makeFolder(const std::string& path, mode_t mode) {
    return ::mkdir(path.c_str(), mode) == 0 && ::chmod(path.c_str(), mode) == 0;
}

void writeText(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
}

// A file planted by the other user: written here, then given to them.
void plant(const OtherUser& user, const std::string& path, const std::string& text, mode_t mode) {
    writeText(path, text, mode);
    ASSERT_EQ(::lchown(path.c_str(), user.uid, user.gid), 0) << std::strerror(errno);
}

const char* const kSurface = "2 2\npoints[2][2] =\n0 0 0\n1 0 0\n\n0 1 0\n1 1 0\n\n";
const char* const kPrivate = "the owner's own work\n";
const char* const kRefused = "belongs to another user (or others may write it)";

std::string planted(const std::string& victim) {
    return "velorin recovery 1\npid 1\npath " + victim + "\n";
}

struct Scene {
    std::string folder; // the recovery folder
    std::string victim; // the owner's private file, which must stay as it was
    OtherUser other;
};

struct FolderCase {
    const char* name;
    // Prepares the folder (or leaves it to the store to create, for the rows about its files).
    std::function<void(Scene&)> prepare;
    // Whether the store refuses the folder as a whole.
    bool refused;
};

bool isLinkRow(const FolderCase& row) {
    return std::string(row.name).find("in place of the folder") != std::string::npos;
}

const std::vector<FolderCase>& folderCases() {
    static const std::vector<FolderCase> cases = {
        {"a folder the other user made first",
         [](Scene& s) {
             ASSERT_TRUE(asOtherUser(s.other, [&] { return makeFolder(s.folder, 0755); }));
         },
         true},
        {"a folder of the other user that anyone may write",
         [](Scene& s) {
             ASSERT_TRUE(asOtherUser(s.other, [&] { return makeFolder(s.folder, 0777); }));
             // The other user's copy, note and open lock, waiting for the owner.
             asOtherUser(s.other, [&] {
                 writeText(s.folder + "/1-0123456789abcdef.dat", kSurface, 0644);
                 writeText(s.folder + "/1-0123456789abcdef.info", planted(s.victim), 0644);
                 writeText(s.folder + "/1-0123456789abcdef.lock", "", 0666);
                 return true;
             });
         },
         true},
        {"the owner's own folder that others may write",
         [](Scene& s) { ASSERT_TRUE(makeFolder(s.folder, 0777)); }, true},
        {"a link to the owner's file in place of the folder",
         [](Scene& s) { ASSERT_EQ(::symlink(s.victim.c_str(), s.folder.c_str()), 0); }, true},
        {"a copy, note and lock of the other user's in the owner's folder",
         [](Scene& s) {
             ASSERT_TRUE(makeFolder(s.folder, 0700));
             plant(s.other, s.folder + "/1-0123456789abcdef.dat", kSurface, 0600);
             plant(s.other, s.folder + "/1-0123456789abcdef.info", planted(s.victim), 0600);
             plant(s.other, s.folder + "/1-0123456789abcdef.lock", "", 0600);
         },
         false},
        {"a lock of mode 0666 beside the owner's copy",
         [](Scene& s) {
             ASSERT_TRUE(makeFolder(s.folder, 0700));
             writeText(s.folder + "/1-0123456789abcdef.dat", kSurface, 0600);
             writeText(s.folder + "/1-0123456789abcdef.info", planted(s.victim), 0600);
             writeText(s.folder + "/1-0123456789abcdef.lock", "", 0666);
         },
         false},
        {"a link to the owner's file in place of a copy",
         [](Scene& s) {
             ASSERT_TRUE(makeFolder(s.folder, 0700));
             ASSERT_EQ(::symlink(s.victim.c_str(), (s.folder + "/1-0123456789abcdef.dat").c_str()),
                       0);
             ::lchown((s.folder + "/1-0123456789abcdef.dat").c_str(), s.other.uid, s.other.gid);
             writeText(s.folder + "/1-0123456789abcdef.info", planted(s.victim), 0600);
             writeText(s.folder + "/1-0123456789abcdef.lock", "", 0600);
         },
         false},
    };
    return cases;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A scratch folder the other user may make folders in, as in a shared temporary folder.
std::string sharedScratch() {
    const std::string scratch = scratchFolder();
    const std::string shared = scratch + "/shared";
    makeFolder(shared, 01777);
    ::chmod(scratch.c_str(), 0755);
    return shared;
}

} // namespace

TEST(RecoveryFolder, NoFolderOrFileOfAnotherUserIsUsedFollowedOrOffered) {
    const std::optional<OtherUser> other = otherUser();
    if (!other) {
        GTEST_SKIP() << "needs root and the user nobody, to act as another local user";
    }
    for (const FolderCase& row : folderCases()) {
        SCOPED_TRACE(row.name);
        const std::string shared = sharedScratch();
        Scene scene{shared + "/recovery", scratchFolder() + "/work.dat", *other};
        writeText(scene.victim, kPrivate, 0600);
        row.prepare(scene);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        const std::vector<std::string> before = namesIn(scene.folder);

        RecoveryStore store(scene.folder);
        EXPECT_TRUE(store.claimOrphans().empty());
        std::string error;
        const bool written = store.write(kSurface, "", error);
        EXPECT_EQ(written, !row.refused) << error;
        if (row.refused && !isLinkRow(row)) {
            EXPECT_EQ(error, "the folder " + scene.folder + " " + kRefused);
        } else if (row.refused) {
            EXPECT_EQ(error.find(scene.folder + ": "), 0u) << error;
        } else {
            // Written beside what was planted, 0600, and what was planted is left alone.
            EXPECT_EQ(namesIn(scene.folder).size(), before.size() + 3);
            for (const std::string& name : namesIn(scene.folder)) {
                struct stat info {};
                ASSERT_EQ(::lstat((scene.folder + "/" + name).c_str(), &info), 0);
                if (name.rfind("1-", 0) != 0) {
                    EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
                    EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
                }
            }
            // A second editor sees the planted files no more than the first did.
            RecoveryStore next(scene.folder);
            EXPECT_TRUE(next.claimOrphans().empty());
        }
        store.remove();
        EXPECT_EQ(namesIn(scene.folder).size(), before.size() + (written ? 1 : 0)); // the lock
        EXPECT_EQ(readFile(scene.victim), kPrivate);
        struct stat victim {};
        ASSERT_EQ(::stat(scene.victim.c_str(), &victim), 0);
        EXPECT_EQ(victim.st_mode & 0777, 0600u);
    }
}

// A link planted in place of the owner's own copy, between two writes, is replaced, not followed.
TEST(RecoveryFolder, ALinkInPlaceOfTheCopyIsReplacedNotFollowed) {
    const std::string scratch = scratchFolder();
    const std::string folder = scratch + "/state/velorin/recovery";
    const std::string victim = scratchFolder() + "/work.dat";
    writeText(victim, kPrivate, 0600);
    RecoveryStore store(folder);
    std::string error;
    ASSERT_TRUE(store.write(kSurface, "", error)) << error;
    std::string copy;
    for (const std::string& name : namesIn(folder)) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".dat") {
            copy = folder + "/" + name;
        }
    }
    ASSERT_FALSE(copy.empty());
    std::filesystem::remove(copy);
    ASSERT_EQ(::symlink(victim.c_str(), copy.c_str()), 0);
    ASSERT_TRUE(store.write("changed\n", "", error)) << error;
    EXPECT_EQ(readFile(victim), kPrivate);
    EXPECT_EQ(readFile(copy), "changed\n");
    struct stat info {};
    ASSERT_EQ(::lstat(copy.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Each level the store made is the user's alone.
    for (const std::string& level : {scratch + "/state", folder}) {
        ASSERT_EQ(::stat(level.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << level;
    }
}

TEST(RecoveryFolder, WithoutHomeOrStateFolderThePasswordDatabaseGivesTheHome) {
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string savedState =
        std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_STATE_HOME");
    const std::string folder = RecoveryStore::defaultFolder();
    if (!savedHome.empty()) {
        ::setenv("HOME", savedHome.c_str(), 1);
    }
    if (!savedState.empty()) {
        ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    }
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(folder, std::string(entry->pw_dir) + "/.local/state/velorin/recovery");
    EXPECT_EQ(folder.find(std::filesystem::temp_directory_path().string()), std::string::npos);
}

// The editor started over a folder the other user prepared: nothing is offered, the owner's
// file stays as it was, and the copies are said to be off.
TEST_F(EditorTest, APlantedRecoveryFolderIsNeitherOfferedNorWritten) {
    const std::optional<OtherUser> other = otherUser();
    if (!other) {
        GTEST_SKIP() << "needs root and the user nobody, to act as another local user";
    }
    const std::string shared = sharedScratch();
    ::setenv("XDG_STATE_HOME", shared.c_str(), 1);
    const std::string folder = recoveryFolder();
    const std::string work = scratchFolder() + "/work.dat";
    std::filesystem::copy_file(sourcePath("examples/saddle.dat"), work);
    const std::string original = readFile(work);
    ASSERT_TRUE(asOtherUser(*other, [&] {
        if (!makeFolder(shared + "/velorin", 0777) || !makeFolder(folder, 0777)) {
            return false;
        }
        writeText(folder + "/1-0123456789abcdef.dat", kSurface, 0644);
        writeText(folder + "/1-0123456789abcdef.info", planted(work), 0644);
        writeText(folder + "/1-0123456789abcdef.lock", "", 0666);
        return true;
    }));
    start({work});
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(readFile(work), original);
    std::string error;
    EXPECT_FALSE(app().recovery()->write(kSurface, work, error));
    EXPECT_EQ(error, "the folder " + folder + " " + kRefused);
    EXPECT_EQ(readFile(work), original);
}
