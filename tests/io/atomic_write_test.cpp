// Tests of safe file replacement: new and existing targets, and failures that keep the old file.
#include "io/atomic_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicWrite : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(testing::TempDir()) / ("velorin_write_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void put(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }
    // Nothing but the named entries is left in the folder: no stray temporary file.
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
};

TEST_F(AtomicWrite, CreatesANewFileWithPlainPermissions) {
    const fs::path target = folder / "new.dat";
    std::string error;
    ASSERT_TRUE(writeFileReplacing(target.string(), "1 1\n", error)) << error;
    EXPECT_EQ(contents(target), "1 1\n");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(target), 0666 & ~mask);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, ReplacesAnExistingFileKeepingItsPermissions) {
    const fs::path target = folder / "old.dat";
    put(target, std::string(10000, 'x'));
    ::chmod(target.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(writeFileReplacing(target.string(), "short", error)) << error;
    EXPECT_EQ(contents(target), "short");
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
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
    EXPECT_EQ(entries(), 2u);
}

TEST_F(AtomicWrite, FailsInAFolderThatDoesNotExist) {
    std::string error;
    EXPECT_FALSE(writeFileReplacing((folder / "none" / "a.dat").string(), "x", error));
    EXPECT_EQ(error, std::strerror(ENOENT));
    EXPECT_EQ(entries(), 0u);
}

TEST_F(AtomicWrite, RefusesADirectoryAsTarget) {
    const fs::path target = folder / "sub";
    fs::create_directory(target);
    put(target / "inside", "kept");
    std::string error;
    EXPECT_FALSE(writeFileReplacing(target.string(), "x", error));
    EXPECT_EQ(error, std::strerror(EISDIR));
    EXPECT_EQ(contents(target / "inside"), "kept");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, WriteErrorKeepsTheOldFileByteForByte) {
    const fs::path target = folder / "kept.dat";
    const std::string old = std::string("old\0contents\r\n", 15) + std::string(500, 'q');
    put(target, old);
    // A file size limit makes the write itself fail, as a full disk would, even for root.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool ok = writeFileReplacing(target.string(), std::string(100000, 'n'), error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(contents(target), old);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, ReadOnlyFolderKeepsTheOldFile) {
    const fs::path target = folder / "kept.dat";
    put(target, "old");
    ::chmod(folder.c_str(), 0555);
    // Root writes into read-only folders: as root, write with the effective user nobody (the
    // saved user id lets the test become root again).
    const bool asRoot = ::geteuid() == 0;
    ASSERT_TRUE(!asRoot || ::seteuid(65534) == 0);
    std::string error;
    const bool written = writeFileReplacing(target.string(), "new", error);
    ASSERT_TRUE(!asRoot || ::seteuid(0) == 0);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, std::strerror(EACCES));
    EXPECT_EQ(contents(target), "old");
    ::chmod(folder.c_str(), 0755);
}

TEST_F(AtomicWrite, DeviceIsWrittenInPlaceAndNeverReplaced) {
    struct stat before {};
    if (::stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode)) {
        GTEST_SKIP() << "no full device";
    }
    std::string error;
    EXPECT_FALSE(writeFileReplacing("/dev/full", "x", error));
    EXPECT_EQ(error, std::strerror(ENOSPC));
    struct stat after {};
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

} // namespace
