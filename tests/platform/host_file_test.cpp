// Host files on a file system without modes: a mode change it refuses
// leaves the file as it was made, and is no failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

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

}  // namespace
