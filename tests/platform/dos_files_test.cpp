// Drive C: and its text files against what a folder prepared by someone
// else may hold: links in the way of a written file, folders that are links
// leading out of the drive, and names that are no regular file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

struct Folder {
    Folder() {
        // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tilberon-dos-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() {
        // The overload with an error code reports a failed removal instead of throwing, and an
        // exception leaving a destructor would end the whole test run. Links are removed as links,
        // so what they point to in another folder is left alone.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The drive root must be set before the call. Closing everything at the end frees number 3 for the
// next call and finishes the file before a test reads it back. The line gets a CR LF, so "<html>"
// is read back as "<html>\r\n".
void WriteHome(const char* dosPath, const std::string& line) {
    dos::Files& files = dos::OpenFiles();
    files.OpenForOutput(3, dosPath);
    files.WriteLine(3, line);
    files.CloseAll();
}

TEST(DosFiles, AWrittenFileReplacesALinkInItsWayInsteadOfWritingThroughIt) {
    Folder drive, elsewhere;
    dos::SetDriveRoot(drive.path.string());
    fs::create_directory(drive.path / "site");
    WriteFile(elsewhere.path / "secret", "keep me");
    // The link sits where the DOS name C:\SITE\index.htm leads. A plain open for writing would
    // follow it and empty the secret file outside the drive.
    fs::create_symlink(elsewhere.path / "secret", drive.path / "site" / "index.htm");
    WriteHome("C:\\SITE\\index.htm", "<html>");
    EXPECT_EQ(ReadFile(elsewhere.path / "secret"), "keep me");
    // is_symlink looks at the name itself, while reading follows links, so the text alone would
    // not show that the link is gone.
    EXPECT_FALSE(fs::is_symlink(drive.path / "site" / "index.htm"));
    EXPECT_EQ(ReadFile(drive.path / "site" / "index.htm"), "<html>\r\n");

    // A hard link (a backup made with cp -al) keeps the old text.
    fs::create_hard_link(drive.path / "site" / "index.htm", elsewhere.path / "backup.htm");
    // Both names now share one file on disk. Rewriting it in place would change the backup too;
    // only a new file put under the name leaves the old text there.
    WriteHome("C:\\SITE\\index.htm", "<new>");
    EXPECT_EQ(ReadFile(elsewhere.path / "backup.htm"), "<html>\r\n");
    EXPECT_EQ(ReadFile(drive.path / "site" / "index.htm"), "<new>\r\n");
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(drive.path / "site"), fs::directory_iterator()), 1);
}

TEST(DosFiles, TheReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
    Folder drive;
    dos::SetDriveRoot(drive.path.string());
    WriteFile(drive.path / "kept.htm", "old");
    // With a umask of 022 a new file would get 0644, so finding 0640 afterwards shows that the old
    // mode was carried over.
    chmod((drive.path / "kept.htm").c_str(), 0640);
    WriteHome("kept.htm", "new");
    WriteHome("made.htm", "new");
    struct stat st;
    ASSERT_EQ(stat((drive.path / "kept.htm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The umask can only be read by setting it, so it is put back at once. With 022 the expected
    // mode is 0666 & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(stat((drive.path / "made.htm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST(DosDrive, AFolderThatIsALinkOutOfTheDriveIsRefusedSayingWhich) {
    Folder start, elsewhere;
    // The drive itself may be reached through a link.
    fs::path root = elsewhere.path / "drive-link";
    fs::create_directory(start.path / "drive");
    fs::create_directory_symlink(start.path / "drive", root);
    fs::create_directory(start.path / "drive" / "inside");
    // Two links in a row: site leads to inside, which is on the drive, and indiv within it leads
    // out. C:\SITE\INDIV must pass the first and be stopped at the second.
    fs::create_directory_symlink(start.path / "drive" / "inside", start.path / "drive" / "site");
    fs::create_directory(elsewhere.path / "out");
    fs::create_directory_symlink(elsewhere.path / "out", start.path / "drive" / "inside" / "indiv");
    dos::SetDriveRoot(root.string());
    dos::Drive& drive = dos::CurrentDrive();
    // A link that stays on the drive is followed.
    EXPECT_EQ(drive.Resolve("C:\\SITE\\x.htm"), root.string() + "/site/x.htm");
    // The first path ends on the link, the second goes through it to a file that does not exist;
    // both are refused with the same code and detail.
    for (const char* path : {"C:\\SITE\\INDIV", "C:\\SITE\\INDIV\\I1.htm"}) {
        SCOPED_TRACE(path);
        try {
            drive.Resolve(path);
            ADD_FAILURE() << "resolved";
        } catch (const dos::DosError& e) {
            EXPECT_EQ(e.code(), dos::kPathFileAccessError);
            EXPECT_THAT(e.detail(), testing::HasSubstr("C:\\site\\indiv"));
            EXPECT_THAT(e.detail(), testing::HasSubstr((elsewhere.path / "out").string()));
        }
    }
    EXPECT_THROW(drive.ChangeFolder("C:\\SITE\\INDIV"), dos::DosError);
}

TEST(DosFiles, ANameThatIsNoRegularFileIsRefusedAtOnce) {
    Folder drive;
    dos::SetDriveRoot(drive.path.string());
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(mkfifo((drive.path / "GEDCOM.GED").c_str(), 0644), 0);
    fs::create_directory(drive.path / "folder");
    for (const char* name : {"GEDCOM.GED", "folder"}) {
        SCOPED_TRACE(name);
        auto start = std::chrono::steady_clock::now();
        try {
            dos::OpenFiles().OpenForInput(1, name);
            ADD_FAILURE() << "opened";
        } catch (const dos::DosError& e) {
            EXPECT_EQ(e.code(), dos::kPathFileAccessError);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Number 1 is used again for the next name, so it is freed even if the open went through.
        dos::OpenFiles().CloseAll();
    }
}

}  // namespace
