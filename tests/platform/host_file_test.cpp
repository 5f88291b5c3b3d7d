// Host files on a file system without modes: a mode change it refuses
// leaves the file as it was made, and is no failure; a file replaced from
// pieces is the old one or the whole new one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host_file.h"

namespace {

int gRefusal = 0;
int RefusingChange(int, mode_t) {
    errno = gRefusal;
    return -1;
}

TEST(HostFile, AModeChangeTheFileSystemRefusesIsNoFailure) {
    char path[] = "/tmp/tilberon-mode-XXXXXX";
    int raw = mkstemp(path);
    ASSERT_GE(raw, 0);
    platform::FileDescriptor fd(raw);
    ASSERT_EQ(fchmod(fd.get(), 0600), 0);
    struct Case {
        int err;
        int result;
    };
    // As FAT (EPERM), or a file system with no modes at all; a failure of
    // the disk stays one.
    for (Case c :
         {Case{ENOSYS, 0}, Case{EPERM, 0}, Case{ENOTSUP, 0}, Case{EOPNOTSUPP, 0}, Case{EIO, EIO}, Case{EROFS, EROFS}}) {
        SCOPED_TRACE(c.err);
        gRefusal = c.err;
        EXPECT_EQ(platform::KeepMode(fd.get(), 0644, RefusingChange), c.result);
        struct stat st;
        ASSERT_EQ(fstat(fd.get(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    // Where modes are kept, the mode is given.
    EXPECT_EQ(platform::KeepMode(fd.get(), 0640), 0);
    struct stat st;
    ASSERT_EQ(fstat(fd.get(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    unlink(path);
}

// The files of a folder, hidden ones included.
std::vector<std::string> FilesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HostFile, AFileGivenPieceByPieceReplacesTheOldOneWholeOrNotAtAll) {
    char pattern[] = "/tmp/tilberon-pieces-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/LIST";
    platform::ReplaceFileAt(AT_FDCWD, path, "old\n", platform::NewFileMode(), false, "Test");
    // Every piece, in order, and nothing else beside it.
    const std::vector<std::string> pieces = {"one\n", "", "two\n", "three\n"};
    std::size_t next = 0;
    platform::ReplaceFileAt(
        AT_FDCWD, path,
        [&](std::string& piece) {
            if (next == pieces.size()) return false;
            piece = pieces[next++];
            return true;
        },
        platform::NewFileMode(), false, "Test");
    EXPECT_EQ(platform::ReadWholeFile(platform::OpenRegularFile(path, "Test").get(), "Test"), "one\ntwo\nthree\n");
    EXPECT_EQ(FilesOf(folder), std::vector<std::string>{"LIST"});
    // One that fails half-way leaves the old file, and no half-written one.
    bool given = false;
    EXPECT_THROW(platform::ReplaceFileAt(
                     AT_FDCWD, path,
                     [&given](std::string& piece) -> bool {
                         if (given) throw std::runtime_error("no more");
                         piece = "half";
                         return given = true;
                     },
                     platform::NewFileMode(), false, "Test"),
                 std::runtime_error);
    EXPECT_EQ(platform::ReadWholeFile(platform::OpenRegularFile(path, "Test").get(), "Test"), "one\ntwo\nthree\n");
    EXPECT_EQ(FilesOf(folder), std::vector<std::string>{"LIST"});
    std::filesystem::remove_all(folder);
}

}  // namespace
