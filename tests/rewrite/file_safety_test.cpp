// The rewrite never puts the original at risk: read-only files, a full
// disk, failing writes, a process killed or interrupted in the middle leave
// it byte for byte as it was, and no temporary file stays behind for long.
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_error.h"
#include "rewrite/normalise_engine.h"
#include "support/dos_codes.h"

namespace {

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// expected content fails instead of throwing. Binary mode keeps CR LF pairs exactly as they are on
// disk.
std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Cuts an existing file to nothing and fills it again rather than replacing it, so its permission
// bits stay. The stream closes on return, which flushes the content before the code under test
// opens the file.
void Write(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
}

// A shuffled file of n individuals with LF ends and trailing blanks: every
// record needs work.
std::string Big(int n) {
    // Only the LF ends, the blank after INDI and the order of the numbers call for work; the
    // identifiers already have their I. The lone byte 0xC9 is an accented letter in Windows ANSI
    // and is not valid UTF-8.
    std::string s = "0 HEAD\n1 SOUR X\n1 CHAR ANSI\n";
    for (int i = 0; i < n; ++i) {
        // Steps through 1 to n without repeating a number as long as n is not a multiple of the
        // prime 7919. With n = 3000, i = 0, 1, 2 give 1, 1920, 839. The product is taken in long
        // long because i near 2000000 would overflow an int.
        int k = static_cast<int>((static_cast<long long>(i) * 7919) % n) + 1;
        s += "0 @I" + std::to_string(k) + "@ INDI \n1 NAME Jean /DUPR\xC9/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Lyon\n";
    }
    return s + "0 TRLR\n";
}

// The names come in the order readdir gives them, unsorted, so compare the list with at most one
// expected name or sort it first. A folder that cannot be opened gives an empty list.
std::vector<std::string> WorkFiles(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (gedcom::IsWorkFileName(e->d_name)) out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

using testing_support::DosCodeOf;

// Gives each test a new folder of its own, so whatever WorkFiles finds there comes from that test.
// SetUp only chooses the path in ged_; the test creates what stands there, be it a file or a FIFO.
class Safety : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/tilberon-safe-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ged_ = dir_ + "/GEDCOM.GED";
    }
    // GoogleTest also calls this after a failed or skipped test, so the folder goes in those cases
    // too. Write permission is given back first because rm cannot empty a folder that lacks it.
    void TearDown() override { std::system(("chmod -R u+w " + dir_ + " 2>/dev/null; rm -rf " + dir_).c_str()); }
    std::string dir_, ged_;
};

// The smallest input that shows three changes at once: LF becomes CR LF, @2@ becomes @I2@, and the
// individuals come out in the order of their numbers, 1 before 2.
const char kSample[] = "0 HEAD\n0 @2@ INDI\n0 @I1@ INDI\n";
const char kSampleOut[] = "0 HEAD\r\n0 @I1@ INDI\r\n0 @I2@ INDI\r\n";

TEST_F(Safety, InPlaceAndToAnotherFile) {
    Write(ged_, kSample);
    chmod(ged_.c_str(), 0640);
    // The run to another file has to come first: the second call replaces ged_, after which the
    // input could no longer be compared with kSample.
    gedcom::NormaliseFile(ged_, dir_ + "/OUT.GED");
    EXPECT_EQ(Read(ged_), kSample) << "the input is left alone";
    EXPECT_EQ(Read(dir_ + "/OUT.GED"), kSampleOut);
    gedcom::NormaliseFile(ged_, ged_);
    EXPECT_EQ(Read(ged_), kSampleOut);
    struct stat st;
    ASSERT_EQ(stat(ged_.c_str(), &st), 0);
    // The mask 07777 takes in the set-user, set-group and sticky bits as well as the nine
    // permission bits, so a replacement that gained one of them would fail here.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replacement keeps the original's permissions";
    EXPECT_TRUE(WorkFiles(dir_).empty());
}

// The work file is given room for the input's size before it is written:
// the file put in place holds what was written and no more, and no room of
// its own past it, whether the output is larger than the input (LF ends
// become CR LF) or much smaller (long trailing blanks removed).
TEST_F(Safety, OutputOfAnySizeHoldsNothingPastWhatIsWritten) {
    // Each record carries 200 blanks that the rewrite drops: about 4.5 MB goes in and about 0.53
    // MB comes out, so room reserved for the input's size is far more than the output needs.
    std::string shrinking = "0 HEAD\r\n1 CHAR ANSI\r\n";
    for (int i = 1; i <= 20000; ++i)
        shrinking += "0 @I" + std::to_string(i) + "@ INDI\r\n1 NOTE x" + std::string(200, ' ') + "\r\n";
    shrinking += "0 TRLR\r\n";
    for (const std::string& input : {Big(30000), shrinking}) {
        Write(ged_, input);
        const std::string out = dir_ + "/OUT.GED";
        gedcom::NormaliseFile(ged_, out);
        const std::string expected = gedcom::NormaliseToString(input);
        EXPECT_TRUE(Read(out) == expected) << input.size();
        struct stat st;
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(static_cast<std::size_t>(st.st_size), expected.size());
        // The size alone does not show blocks reserved past the end of a file; st_blocks does, in
        // units of 512 bytes. For the shrinking input the limit is about 0.53 MB plus 1 MiB, so
        // keeping the 4.5 MB reserved would fail. The spare 1 MiB allows for the file system's own
        // rounding.
        EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, expected.size() + (1u << 20)) << input.size();
    }
}

TEST_F(Safety, RefusedBeforeAnythingIsWritten) {
    Write(ged_, kSample);
    // Read-only by its mode bits: refused, also for root.
    chmod(ged_.c_str(), 0444);
    EXPECT_EQ(DosCodeOf([&] { gedcom::NormaliseFile(ged_, ged_); }), dos::kPathFileAccessError);
    EXPECT_EQ(Read(ged_), kSample);
    // An output that is read-only, or a folder.
    Write(dir_ + "/RO.GED", "mine");
    chmod((dir_ + "/RO.GED").c_str(), 0444);
    EXPECT_EQ(DosCodeOf([&] { gedcom::NormaliseFile(ged_, dir_ + "/RO.GED"); }), dos::kPathFileAccessError);
    EXPECT_EQ(Read(dir_ + "/RO.GED"), "mine");
    mkdir((dir_ + "/SUB").c_str(), 0755);
    // A folder as target gives the same code as a read-only file, although its own mode, 0755,
    // would let the owner write.
    EXPECT_EQ(DosCodeOf([&] { gedcom::NormaliseFile(ged_, dir_ + "/SUB"); }), dos::kPathFileAccessError);
    // Missing input, missing folder.
    EXPECT_EQ(DosCodeOf([&] { gedcom::NormaliseFile(dir_ + "/NONE.GED", dir_ + "/X.GED"); }), dos::kFileNotFound);
    // The output folder exists here, so the code can only come from the input. A missing last name
    // gives file not found, a missing folder on the way gives path not found; the next line checks
    // the same for the output.
    EXPECT_EQ(DosCodeOf([&] { gedcom::NormaliseFile(dir_ + "/NO/NONE.GED", dir_ + "/X.GED"); }), dos::kPathNotFound);
    EXPECT_EQ(DosCodeOf([&] { gedcom::NormaliseFile(ged_, dir_ + "/NO/X.GED"); }), dos::kPathNotFound);
    EXPECT_TRUE(WorkFiles(dir_).empty());
}

// Writes fail with a given errno once some bytes have gone through.
int g_failErrno = 0;
// The bytes that may still be written, counted down by FailingWrite. It has to be set again before
// each run, because a run uses it up.
std::size_t g_failAfter = 0;
ssize_t FailingWrite(int fd, const void* data, std::size_t size) {
    // A write that does not fit in what is left fails whole; there is no short write. With 100
    // left, a write of 40 passes and leaves 60, then one of 80 fails with nothing written.
    if (size > g_failAfter) {
        errno = g_failErrno;
        return -1;
    }
    g_failAfter -= size;
    return ::write(fd, data, size);
}

TEST_F(Safety, FailedWritesLeaveTheOriginal) {
    const std::string original = Big(60000);  // about 4 MB
    Write(ged_, original);
    struct Row {
        int err;
        std::size_t after;
        int code;
    };
    // The rows fail at the first byte, after 3000000 of the 4 MB or so, and at points between.
    // ENOSPC and EDQUOT must both end as disk full, while EIO must end as a device error.
    for (Row r : {Row{ENOSPC, 0, dos::kDiskFull}, Row{ENOSPC, 3000000, dos::kDiskFull},
                  Row{EDQUOT, 100, dos::kDiskFull}, Row{EIO, 1 << 20, dos::kDeviceIoError}}) {
        g_failErrno = r.err;
        g_failAfter = r.after;
        gedcom::EngineOptions options;
        // Stands in for the system call, so the errors come at a chosen byte without a full or
        // broken disk.
        options.write = FailingWrite;
        options.threads = 3;
        options.sliceBytes = 64 << 10;
        EXPECT_EQ(DosCodeOf([&] { gedcom::NormaliseFile(ged_, ged_, nullptr, options); }), r.code) << r.after;
        EXPECT_TRUE(Read(ged_) == original);
        EXPECT_TRUE(WorkFiles(dir_).empty());
    }
}

// A real full disk: a small tmpfs (needs root and mount rights).
TEST_F(Safety, FullDisk) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
    std::string mnt = dir_ + "/small";
    mkdir(mnt.c_str(), 0755);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    std::string ged = mnt + "/GEDCOM.GED";
    std::string original = Big(3000);  // about 270 kB
    // Three copies make about 654 kB. They fit once in the 1 MiB disk, but the 390 kB or so left
    // over cannot hold a rewritten copy of the same length, so the disk fills in the middle of the
    // writing.
    original = original + original + original;
    Write(ged, original);
    ASSERT_EQ(Read(ged), original) << "the fixture fits the disk";
    int code = DosCodeOf([&] { gedcom::NormaliseFile(ged, ged); });
    bool same = Read(ged) == original;
    bool clean = WorkFiles(mnt).empty();
    // What the tmpfs holds is gone once it is unmounted, so the file and the folder are looked at
    // before this. It must also be unmounted before TearDown, since rm cannot remove a folder that
    // is a mount point.
    umount(mnt.c_str());
    EXPECT_EQ(code, dos::kDiskFull);
    EXPECT_TRUE(same);
    EXPECT_TRUE(clean);
}

// Slow writes, so that the child is surely in the middle of its work.
ssize_t SlowWrite(int fd, const void* data, std::size_t size) {
    usleep(2000);
    return ::write(fd, data, size);
}

TEST_F(Safety, KilledInTheMiddle) {
    const std::string original = Big(400000);  // about 35 MB
    Write(ged_, original);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        gedcom::EngineOptions options;
        options.write = SlowWrite;
        // No exception may leave the child. It is a copy of the test program, and going on would
        // make it run TearDown and delete the folder that the parent is still using.
        try {
            gedcom::NormaliseFile(ged_, ged_, nullptr, options);
        } catch (...) {}
        _exit(0);
    }
    // Wait until its temporary file has grown, then kill it.
    const std::string temp = dir_ + "/.tilberon-" + std::to_string(child) + ".tmp";
    bool seen = false;
    // Waits for at least 10 seconds in all, 20000 times 500 microseconds. Asking for more than 1
    // MiB in the file makes sure that the kill comes after real content was written, not just
    // after the file was created.
    for (int i = 0; i < 20000 && !seen; ++i) {
        struct stat st;
        seen = stat(temp.c_str(), &st) == 0 && st.st_size > (1 << 20);
        if (!seen) usleep(500);
    }
    // SIGKILL cannot be caught, so the child has no chance to tidy up. That is why one work file
    // is expected below, where the test with SIGTERM expects none.
    kill(child, SIGKILL);
    int status = 0;
    // Until it is waited for, a killed child keeps its process number. The work file's name
    // carries that number, so the child must be gone before the next rewrite decides whether the
    // file's owner is still alive.
    waitpid(child, &status, 0);
    ASSERT_TRUE(seen) << "the child's temporary file never grew";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(Read(ged_) == original) << "GEDCOM.GED is byte for byte as before";
    ASSERT_EQ(WorkFiles(dir_).size(), 1u) << "a killed process leaves its temporary file";
    // The next rewrite removes it.
    gedcom::NormaliseFile(ged_, ged_);
    EXPECT_TRUE(WorkFiles(dir_).empty());
    EXPECT_NE(Read(ged_), original);
}

TEST_F(Safety, LeftOversOfDeadProcessesOnly) {
    // A child that exits at once and is waited for gives a number that was just in use and now
    // belongs to no process.
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string deadFile = ".tilberon-" + std::to_string(dead) + ".tmp";
    // The parent of the test program serves as the live process: its number is not the test's own,
    // and its file must be kept.
    const std::string liveFile = ".tilberon-" + std::to_string(getppid()) + ".tmp";
    for (const std::string& name :
         {deadFile, liveFile, std::string("entete.txt"), std::string(".tilberon-x.tmp"), std::string("12.ind")})
        Write(dir_ + "/" + name, "x");
    gedcom::RemoveLeftOverWorkFiles(dir_);
    // The file .tilberon-x.tmp is still there but is not listed, because a work file's name needs
    // digits between the dash and the ending. The loop below shows that it and the two unrelated
    // files were left alone.
    EXPECT_EQ(WorkFiles(dir_), std::vector<std::string>{liveFile});
    for (const char* name : {"entete.txt", ".tilberon-x.tmp", "12.ind"})
        EXPECT_EQ(Read(dir_ + "/" + name), "x") << name;
    EXPECT_TRUE(gedcom::IsWorkFileName(".tilberon-123.tmp"));
    EXPECT_FALSE(gedcom::IsWorkFileName(".tilberon-.tmp"));
    EXPECT_FALSE(gedcom::IsWorkFileName("tilberon-1.tmp"));
}

// The command: its answers, its status, and a signal in the middle.
class Command : public Safety {
protected:
    static std::string Binary() { return std::string(TILBERON_BINARY_DIR) + "/tilberon-normalise"; }
    void SetUp() override {
        // The base must run first, because it makes dir_ and sets ged_. A skip raised in SetUp
        // keeps the test body from running.
        Safety::SetUp();
        if (access(Binary().c_str(), X_OK) != 0) GTEST_SKIP() << "tilberon-normalise not built";
    }
    // Runs the command; its status, standard output and standard error.
    int Run(const std::string& args, std::string* out, std::string* err) {
        // The shell splits args and handles the redirections, so paths are passed without quotes;
        // the folder's name, made from the mkdtemp template, has no blanks.
        int rc = std::system((Binary() + " " + args + " >" + dir_ + "/o.txt 2>" + dir_ + "/e.txt").c_str());
        *out = Read(dir_ + "/o.txt");
        *err = Read(dir_ + "/e.txt");
        // Gives -1 when the shell did not exit normally or could not be started, a value that no
        // exit status can have.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
};

TEST_F(Command, StatusAndMessages) {
    std::string out, err;
    EXPECT_EQ(Run("--help", &out, &err), 0);
    EXPECT_THAT(out, testing::HasSubstr("usage: tilberon-normalise FILE"));
    // The byte 0xE8 is an accented letter in Windows ANSI; the report shows it in UTF-8 as C3 A8.
    // The version is shown without the year that follows it, and @3@ is the one identifier to
    // rename.
    Write(ged_, "0 HEAD\r\n1 SOUR Parent\xE8le\r\n2 VERS Version 2.5.1a 1999\r\n0 @3@ INDI\r\n0 @I1@ INDI\r\n");
    const std::string original = Read(ged_);
    EXPECT_EQ(Run("--check " + ged_, &out, &err), 0);
    EXPECT_EQ(out,
              "Parent\xC3\xA8le Version 2.5.1a\nNeedsTreatment\n"
              "charset: ANSI/IBMPC/other (no CHAR line), folded as Windows ANSI in every line\n"
              "records renamed: 1\npointers renamed: 0\ntrailer: none\n");
    EXPECT_EQ(Read(ged_), original);
    EXPECT_EQ(Run(ged_ + " -o " + dir_ + "/OUT.GED", &out, &err), 0);
    EXPECT_EQ(Read(ged_), original);
    EXPECT_EQ(Read(dir_ + "/OUT.GED").substr(0, 8), "0 HEAD\r\n");
    EXPECT_EQ(Run(ged_, &out, &err), 0);
    // Rewriting in place must give the same bytes as writing to another file, so the earlier
    // output serves as the expected result.
    EXPECT_EQ(Read(ged_), Read(dir_ + "/OUT.GED"));
    EXPECT_EQ(out + err, "");
    chmod(ged_.c_str(), 0444);
    EXPECT_EQ(Run(ged_, &out, &err), 1);
    EXPECT_EQ(err, "tilberon-normalise: " + ged_ + ": Path/File access error\n");
    EXPECT_EQ(Run(dir_ + "/NONE.GED -o " + dir_ + "/X", &out, &err), 1);
    EXPECT_EQ(err, "tilberon-normalise: " + dir_ + "/NONE.GED: File not found\n");
    // Wrong usage has its own status, 2, apart from the 1 of a file that could not be treated.
    EXPECT_EQ(Run("--bad", &out, &err), 2);
}

// What --check says the rewrite would change.
TEST_F(Command, CheckReportsTheChanges) {
    // In the first row, 12, 7 and 3I are the three records renamed, and FAMS, HUSB and WIFE the
    // three pointers. In the second, two records are called @5@, so the pointer to it is ambiguous
    // and stays. The UTF-16 row gives its length, 16, because the text holds zero bytes. The octal
    // escapes before a digit 0 end after three digits, where a hexadecimal one would take the 0
    // in.
    struct Row {
        std::string input, report;
    } rows[] = {
        {"0 HEAD\n1 CHAR ANSEL\n0 @12@ INDI\n1 FAMS @7@\n0 TRLR\n0 @7@ FAM\n1 HUSB @12@\n1 WIFE @3I@\n"
         "0 @3I@ INDI\n0 @I3I@ NOTE\n",
         "charset: ANSEL (1 CHAR ANSEL), folded as ANSEL in every line\nrecords renamed: 3\npointers renamed: 3\n"
         "record renamed: @3I@ becomes @I3I_2@ (@I3I@ is taken)\ntrailer: moved to the end\n"},
        {"0 @5@ INDI\n0 @5@ FAM\n0 @F1@ FAM\n1 WIFE @5@\n",
         "charset: ANSI/IBMPC/other (no CHAR line), folded as Windows ANSI in every line\nrecords renamed: 2\n"
         "pointers renamed: 0\npointers kept: @5@ (more than one record has that identifier)\ntrailer: none\n"},
        {"\xEF\xBB\2770 HEAD\n1 GEDC\n2 VERS 7.0\n0 @I1@ INDI\n0 TRLR\n",
         "charset: UTF-8 (byte-order mark), nothing folded\nrecords renamed: 0\npointers renamed: 0\ntrailer: last "
         "already\n"},
        {"0 HEAD\n1 CHAR ANSI\n0 @I2@ INDI\n0 @I1@ INDI\n0 TRLR\n",
         "charset: ANSI/IBMPC/other (1 CHAR ANSI), folded as Windows ANSI up to the first 1 CHAR ANSI, IBMPC or UTF-8 "
         "line\nrecords renamed: 0\npointers renamed: 0\ntrailer: last already\n"},
        {"0 HEAD\n1 NOTE Zo\xC3\xA9\n0 TRLR\n",
         "charset: UTF-8 (no CHAR line, UTF-8 bytes), nothing folded, 1 CHAR UTF-8 added at the end of the header "
         "record\nrecords renamed: 0\npointers renamed: 0\ntrailer: last already\n"},
        {"0 HEAD\n1 CHAR ANSEL\n1 NOTE \xCE\xC2\xC5\xD7\n",
         "charset: not ANSEL (1 CHAR ANSEL, but 1 byte that ANSEL leaves unassigned, the first 0xD7 on line 3), "
         "nothing folded: the bytes are kept as they are\nrecords renamed: 0\npointers renamed: 0\ntrailer: none\n"},
        {"0 HEAD\n1 GEDC\n2 VERS 7.0\n0 TRLR\n0 TRLR\n",
         "charset: UTF-8 (GEDCOM 7.0), nothing folded\nrecords renamed: 0\npointers renamed: 0\n"
         "trailer: 2 found, written once at the end\n"},
        {std::string("\xFF\3760\0 \0H\0E\0A\0D\0\n\0", 16),
         "charset: UTF-16LE (byte-order mark), written as UTF-8 with 1 CHAR UTF-8, nothing folded\n"
         "records renamed: 0\npointers renamed: 0\ntrailer: none\n"},
        {"0 HEAD\n1 CHAR ANSI\n",
         "charset: ANSI/IBMPC/other (1 CHAR ANSI), folded as Windows ANSI up to the first "
         "1 CHAR ANSI, IBMPC or UTF-8 line\nrecords renamed: 0\npointers renamed: 0\ntrailer: none\n"},
    };
    for (const Row& r : rows) {
        Write(ged_, r.input);
        std::string out, err;
        EXPECT_EQ(Run("--check " + ged_, &out, &err), 0);
        // After the product and verdict lines.
        EXPECT_EQ(out.substr(out.find('\n', out.find('\n') + 1) + 1), r.report) << r.input;
        EXPECT_EQ(Read(ged_), r.input);
    }
}

TEST_F(Command, InterruptedRunRemovesItsTemporaryFile) {
    // The command may finish before the signal reaches it. The larger file is a second try that
    // gives the signal more time to arrive in the middle.
    for (int records : {1000000, 2000000}) {
        const std::string original = Big(records);
        const std::string normalised = gedcom::NormaliseToString(original);
        Write(ged_, original);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl(Binary().c_str(), "tilberon-normalise", ged_.c_str(), static_cast<char*>(nullptr));
            // Reached only when the command could not be started. On success execl keeps the
            // process number, which is why the parent can work out the work file's name from
            // child.
            _exit(127);
        }
        const std::string temp = dir_ + "/.tilberon-" + std::to_string(child) + ".tmp";
        bool seen = false;
        for (int i = 0; i < 100000 && !seen; ++i) {
            struct stat st;
            seen = stat(temp.c_str(), &st) == 0 && st.st_size > 0;
            if (!seen) usleep(100);
        }
        // Unlike SIGKILL, SIGTERM can be handled, so the command is expected to remove its work
        // file before it ends.
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string after = Read(ged_);
        // Either way nothing is lost and no temporary file stays.
        EXPECT_TRUE(after == original || after == normalised);
        EXPECT_TRUE(WorkFiles(dir_).empty());
        // Only this combination shows an interruption in the middle: the work file had content,
        // the process died of a signal and the original is intact. Any other outcome passes the
        // checks above but proves less, so the loop goes on.
        if (seen && WIFSIGNALED(status) && after == original) {
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
            return;
        }
    }
    GTEST_SKIP() << "the command always finished before the signal";
}

}  // namespace

namespace {

// The original is kept once, beside it, before its first rewrite in place.
TEST_F(Safety, OriginalKeptAsBakOnce) {
    Write(ged_, kSample);
    chmod(ged_.c_str(), 0640);
    gedcom::NormaliseFile(ged_, dir_ + "/OUT.GED");
    EXPECT_NE(access((dir_ + "/GEDCOM.BAK").c_str(), F_OK), 0) << "no backup when the input stays";
    gedcom::NormaliseFile(ged_, ged_);
    // The backup takes both the content and, as checked below, the permission bits of the
    // original.
    EXPECT_EQ(Read(dir_ + "/GEDCOM.BAK"), kSample);
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/GEDCOM.BAK").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A later rewrite leaves the first original alone.
    Write(ged_, "0 HEAD\n0 @I9@ INDI\n");
    gedcom::NormaliseFile(ged_, ged_);
    EXPECT_EQ(Read(dir_ + "/GEDCOM.BAK"), kSample);
    EXPECT_EQ(Read(ged_), "0 HEAD\r\n0 @I9@ INDI\r\n");
    EXPECT_TRUE(WorkFiles(dir_).empty());
    // Nor is one whose name differs only in case replaced.
    const std::string other = dir_ + "/sub";
    mkdir(other.c_str(), 0755);
    Write(other + "/gedcom.ged", kSample);
    Write(other + "/Gedcom.Bak", "older");
    gedcom::NormaliseFile(other + "/gedcom.ged", other + "/gedcom.ged");
    EXPECT_EQ(Read(other + "/Gedcom.Bak"), "older");
    // Gedcom.Bak counts as the backup of gedcom.ged, so no second one is made under the lower-case
    // name, even where the file system would allow both.
    EXPECT_NE(access((other + "/gedcom.bak").c_str(), F_OK), 0);
    EXPECT_EQ(Read(other + "/gedcom.ged"), kSampleOut);
}

// Only a regular file is read: a FIFO, a device or a folder is refused at
// once, never waited on.
TEST_F(Safety, OnlyRegularFilesAreRead) {
    ASSERT_EQ(mkfifo(ged_.c_str(), 0644), 0);
    mkdir((dir_ + "/DIR.GED").c_str(), 0755);
    // /dev/zero can be opened and read but has no end, so it has to be refused for its type and
    // not for a failed read.
    for (const std::string& path : {ged_, std::string("/dev/zero"), dir_ + "/DIR.GED"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DosCodeOf([&] { gedcom::NormaliseFile(path, dir_ + "/OUT.GED"); }), dos::kPathFileAccessError);
        EXPECT_EQ(DosCodeOf([&] { gedcom::CheckFile(path); }), dos::kPathFileAccessError);
    }
    EXPECT_EQ(DosCodeOf([&] { gedcom::NormaliseFile(ged_, ged_); }), dos::kPathFileAccessError);
    EXPECT_NE(access((dir_ + "/OUT.GED").c_str(), F_OK), 0);
    EXPECT_TRUE(WorkFiles(dir_).empty());
}

// Changes the input when the writing begins, the index read.
class ChangeOnWrite : public gedcom::ProgressObserver {
public:
    ChangeOnWrite(std::string path, std::function<void(const std::string&)> change)
        : path_(std::move(path)), change_(std::move(change)) {}
    void PhaseStarted(gedcom::Phase phase, const gedcom::PhaseInfo&) override {
        // The change is made inside the callback, so it is complete before the rewrite goes on
        // from the start of this phase.
        if (phase == gedcom::Phase::kWritingHeader) change_(path_);
    }

private:
    std::string path_;
    std::function<void(const std::string&)> change_;
};

// An input that shrinks or is written to while it is read: "Device I/O
// error", nothing replaced, no work file, no signal death.
TEST_F(Safety, InputChangedWhileRead) {
    const std::string original = Big(100000);  // about 7 MB
    // Two rows change the file's length and the third only its content. In the changes, the !
    // before a call uses its result, since a cast to void alone does not quiet GCC's warning about
    // an ignored one.
    struct Row {
        const char* what;
        std::function<void(const std::string&)> change;
        bool inPlace;
    } rows[] = {
        {"shrunk to half", [](const std::string& p) { (void)!truncate(p.c_str(), 3 << 20); }, true},
        {"shrunk to nothing", [](const std::string& p) { (void)!truncate(p.c_str(), 0); }, false},
        {"written to",
         [](const std::string& p) {
             // The one-byte write leaves the length as it was. The pause lets the file's
             // modification time move on, as the kernel's file times may advance only every few
             // milliseconds.
             usleep(20000);
             int fd = open(p.c_str(), O_WRONLY);
             (void)!pwrite(fd, "X", 1, 100);
             close(fd);
         },
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Write(ged_, original);
        unlink((dir_ + "/GEDCOM.BAK").c_str());
        for (unsigned threads : {1u, 4u}) {
            // The run before left the file cut or altered, so each thread count starts again from
            // the full original.
            Write(ged_, original);
            ChangeOnWrite observer(ged_, r.change);
            gedcom::EngineOptions options;
            options.threads = threads;
            const std::string target = r.inPlace ? ged_ : dir_ + "/OUT.GED";
            EXPECT_EQ(DosCodeOf([&] { gedcom::NormaliseFile(ged_, target, &observer, options); }), dos::kDeviceIoError);
            // A rewritten file would start with these 16 bytes, CR LF included. The original has a
            // bare LF after HEAD, and a file cut to nothing gives an empty string, so both differ
            // from them.
            EXPECT_NE(Read(ged_).substr(0, 16), "0 HEAD\r\n1 SOUR X") << "not replaced by a rewrite";
            EXPECT_NE(access((dir_ + "/OUT.GED").c_str(), F_OK), 0);
            EXPECT_TRUE(WorkFiles(dir_).empty());
        }
    }
}

// The command on a FIFO, and on an input that shrinks under it.
TEST_F(Command, RefusesWhatIsNoFileAndSaysWhenTheInputChanged) {
    ASSERT_EQ(mkfifo(ged_.c_str(), 0644), 0);
    for (const std::string& args : {ged_, "--check " + ged_}) {
        // (Under a time limit: a FIFO opened for reading would wait for a writer.)
        int rc = std::system(("timeout 10 " + Binary() + " " + args + " 2>" + dir_ + "/e.txt").c_str());
        // The timeout command exits with 124 when the time runs out, so a status of 1 can only be
        // the command's own refusal.
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << args;
        EXPECT_EQ(Read(dir_ + "/e.txt"), "tilberon-normalise: " + ged_ + ": Path/File access error\n");
    }
    // The FIFO must go first: opening it for writing would wait for a reader that does not exist.
    unlink(ged_.c_str());
    const std::string original = Big(1000000);
    Write(ged_, original);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open((dir_ + "/e.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Descriptor 2 stays open across execl, so the command's messages land in e.txt.
        dup2(fd, 2);
        execl(Binary().c_str(), "tilberon-normalise", ged_.c_str(), "-o", (dir_ + "/OUT.GED").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string temp = dir_ + "/.tilberon-" + std::to_string(child) + ".tmp";
    bool seen = false;
    for (int i = 0; i < 100000 && !seen; ++i) {
        struct stat st;
        seen = stat(temp.c_str(), &st) == 0;
        if (!seen) usleep(100);
    }
    (void)!truncate(ged_.c_str(), 1000);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // A status of 0 means that the output was complete before the file was cut, so there is
    // nothing to judge and the test is skipped.
    if (WEXITSTATUS(status) == 0) GTEST_SKIP() << "the command finished before the input shrank";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Read(dir_ + "/e.txt"), "tilberon-normalise: " + ged_ + ": input changed while being read\n");
    EXPECT_NE(access((dir_ + "/OUT.GED").c_str(), F_OK), 0);
    EXPECT_TRUE(WorkFiles(dir_).empty());
}

}  // namespace
