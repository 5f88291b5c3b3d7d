/*
 * Turns a GEDCOM text into its normalised form, from memory to memory or from file to file. Either
 * way BuildIndex goes through the input first, and WriteNormalised then takes the same text with
 * that index and hands its output to a sink, a string or a work file. The file route writes beside
 * the target and renames over it only after the bytes are flushed, so the target's name leads to
 * the old file or to the complete new one. Work files carry their process number in their name,
 * which is how a later run recognises those whose process has ended.
 */
#include "gedcom/normalise_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gedcom/record_index.h"
#include "gedcom/slice_writer.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "platform/signal_cleanup.h"
#include "platform/text_lines.h"

namespace gedcom {

using platform::Line;
using platform::LineScanner;
using platform::LineText;

namespace {

class StringSink : public OutputSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void Write(const char* data, std::size_t size) override { out_.append(data, size); }

private:
    std::string& out_;
};

// ---------------------------------------------------------------------------
// Files.

WriteFunction g_write = nullptr;

// Writes to the temporary file, asking the system to start writing each
// few megabytes to disk at once, so that the final flush has little left.
class FileSink : public OutputSink {
public:
    // The descriptor stays the caller's to close. Offsets are counted from 0, so it must stand at
    // the start of an empty file.
    explicit FileSink(int fd) : fd_(fd) {}
    void Write(const char* data, std::size_t size) override {
        if (int err = platform::WriteAll(fd_, data, size, g_write)) dos::ThrowErrno(err, "WriteFile");
        written_ += size;
        if (written_ - started_ >= kStartWriteback) {
            // Only starts the writing and ignores the result: the fsync in NormaliseFile is what
            // decides whether the data reached the disk.
            sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                            SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
    }

private:
    static constexpr std::uint64_t kStartWriteback = 8u << 20;
    int fd_;
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;
};

// The mask can only be read by setting it, hence the second call to put it back.
mode_t CurrentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Process 4321 gets ".tilberon-4321.tmp". IsWorkFileName and the offset of 10 in
// RemoveLeftOverWorkFiles depend on this shape.
std::string WorkFileName() { return ".tilberon-" + std::to_string(getpid()) + ".tmp"; }

}  // namespace

// Only the first line of the record counts; a record without any line gets the key of an empty
// text.
std::string RecordKeyOf(std::string_view record, RecordKind kind) {
    LineScanner scanner(record);
    Line line;
    std::string scratch;
    if (!scanner.Next(line)) return RecordKey("", kind);
    return RecordKey(TransformLine(LineText(line, scratch), false), kind);
}

NormaliseSummary NormaliseText(std::string_view input, OutputSink& out, ProgressObserver* observer,
                               const EngineOptions& options) {
    engine::Index ix = engine::BuildIndex(input, observer, options);
    return engine::WriteNormalised(input, ix, out, observer, options);
}

std::string NormaliseToString(std::string_view input, const EngineOptions& options) {
    std::string out;
    // A sixteenth more than the input, 1700 bytes for 1600, spares most regrowth when the output
    // is slightly longer.
    out.reserve(input.size() + input.size() / 16);
    StringSink sink(out);
    NormaliseText(input, sink, nullptr, options);
    return out;
}

bool IsWorkFileName(std::string_view name) {
    constexpr std::string_view kPrefix = ".tilberon-", kSuffix = ".tmp";
    // Prefix and suffix make 14 characters, so the bare ".tilberon-.tmp" is refused: at least one
    // digit must stand between them.
    if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix)
        return false;
    std::string_view pid = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    // Ten digits are enough for INT_MAX, 2147483647. A larger number such as 9999999999 still
    // passes here and is dealt with by the caller.
    if (pid.size() > 10) return false;
    return std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Returns 0, or the errno of the first removal that failed; the others are still tried. A folder
// that cannot be opened counts as having nothing to remove.
int RemoveLeftOverWorkFiles(const std::string& hostFolder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(hostFolder.c_str()), closedir);
    if (!dir) return 0;
    const long self = static_cast<long>(getpid());
    std::vector<std::string> gone;
    while (dirent* e = readdir(dir.get())) {
        std::string_view name = e->d_name;
        if (!IsWorkFileName(name)) continue;
        long pid = std::strtol(e->d_name + 10, nullptr, 10);
        // A file with our own number comes from an earlier process, as NormaliseFile calls this
        // before creating its own. Signal 0 sends nothing and only asks whether the process
        // exists; EPERM means it does, under another user, so its file stays. The range tests come
        // first because kill gives 0 and negative numbers another meaning.
        bool dead = pid == self || pid <= 0 || pid > INT_MAX ||
                    (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        // Names are gathered first and removed afterwards, so the folder does not change while it
        // is being read.
        if (dead) gone.emplace_back(name);
    }
    int failure = 0;
    for (const std::string& name : gone)
        if (unlink((hostFolder + "/" + name).c_str()) != 0 && errno != ENOENT && failure == 0) failure = errno;
    return failure;
}

void RemoveLeftOverWorkFiles() {
    int failure = RemoveLeftOverWorkFiles(platform::ParentFolder(dos::CurrentDrive().Resolve("GEDCOM.GED")));
    if (failure == EACCES || failure == EPERM || failure == EROFS)
        throw dos::DosError(dos::kPathFileAccessError, "DeleteWorkFile");
    if (failure != 0) throw dos::DosError(dos::kFileNotFound, "DeleteWorkFile");
}

void SetWriteFunctionForTesting(WriteFunction write) { g_write = write; }

NormaliseSummary NormaliseFile(const std::string& inputPath, const std::string& outputPath, ProgressObserver* observer,
                               const EngineOptions& options) {
    // The target: a link is followed, so that the file it names is the one
    // replaced. It must be writable by its mode bits, whoever runs this.
    std::string target = outputPath;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // For a link that leads nowhere realpath fails, target remains the link's own path, and
        // the final rename replaces the link itself.
        if (char* real = realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    bool exists = false;
    struct stat targetStat;
    if (stat(target.c_str(), &targetStat) == 0) {
        exists = true;
        if (!S_ISREG(targetStat.st_mode) || (targetStat.st_mode & 0222) == 0)
            throw dos::DosError(dos::kPathFileAccessError, "OpenForOutput");
    } else if (errno != ENOENT) {
        platform::ThrowOpenError(errno, target, "OpenForOutput");
    }

    // The input is opened before any work file is made, so a missing input leaves nothing behind.
    platform::FileDescriptor in = platform::OpenRegularFile(inputPath, "OpenForInput");
    struct stat inStat;
    if (fstat(in.get(), &inStat) != 0) dos::ThrowErrno(errno, "OpenForInput");

    const std::string folder = platform::ParentFolder(target);
    {
        struct stat fst;
        if (stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode)) throw dos::DosError(dos::kPathNotFound, "OpenForOutput");
    }
    // The result is ignored: a leftover that cannot be removed does not stop this run.
    RemoveLeftOverWorkFiles(folder);
    // In the target's own folder, because rename cannot cross file systems.
    const std::string temp = folder + "/" + WorkFileName();
    // Registered before it is created, so that it never exists unregistered.
    platform::RegisterTempFile(temp);
    platform::FileDescriptor out(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0 && errno == EEXIST && unlink(temp.c_str()) == 0)
        out.Reset(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        // Saved at once, since the next call may change errno.
        int err = errno;
        platform::UnregisterTempFile();
        platform::ThrowOpenError(err, temp, "OpenForOutput");
    }

    try {
        platform::MappedFile map(in.get(), static_cast<std::size_t>(inStat.st_size), "ReadFile");
        map.Advise(MADV_SEQUENTIAL);
        engine::Index ix = engine::BuildIndex(map.view(), observer, options);
        map.Advise(MADV_NORMAL);
        FileSink sink(out.get());
        NormaliseSummary summary = engine::WriteNormalised(map.view(), ix, sink, observer, options);

        if (observer) observer->PhaseStarted(Phase::kCommitting, PhaseInfo{});
        // An existing target passes on its mode; a new file gets the usual one, 0644 under a umask
        // of 022. Until here the work file is 0600, readable by its owner only.
        mode_t mode = exists ? (targetStat.st_mode & 07777) : (0666 & ~CurrentUmask());
        if (fchmod(out.get(), mode) != 0) dos::ThrowErrno(errno, "CloseFile");
        if (exists && geteuid() == 0) (void)!fchown(out.get(), targetStat.st_uid, targetStat.st_gid);
        // Must come before the rename: otherwise a crash could leave the target's name on a file
        // whose data never reached the disk.
        if (fsync(out.get()) != 0) dos::ThrowErrno(errno, "CloseFile");
        if (out.Close() != 0) dos::ThrowErrno(errno, "CloseFile");
        if (rename(temp.c_str(), target.c_str()) != 0) dos::ThrowErrno(errno, "RenameFile");
        platform::UnregisterTempFile();
        // The rename itself to disk. The new file is complete already; if
        // this fails, a crash could only bring the old file back whole.
        platform::FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0) (void)fsync(dir.get());
        if (observer) observer->PhaseEnded(Phase::kCommitting, 0);
        return summary;
    } catch (...) {
        // A failure before the rename leaves the target untouched; after it, the unlink simply
        // finds no work file.
        out.Close();
        unlink(temp.c_str());
        platform::UnregisterTempFile();
        throw;
    }
}

}  // namespace gedcom
