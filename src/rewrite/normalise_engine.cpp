#include "rewrite/normalise_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "platform/signal_cleanup.h"
#include "platform/text_lines.h"
#include "rewrite/input_guard.h"
#include "rewrite/record_index.h"
#include "rewrite/slice_writer.h"
#include "rewrite/work_sharing.h"

namespace gedcom {

using platform::Line;
using platform::LineScanner;
using platform::LineText;

namespace {

// ---------------------------------------------------------------------------
// Files.

// Writes to the temporary file, asking the system to start writing each
// few megabytes to disk at once, so that the final flush has little left.
class FileSink : public OutputSink {
public:
    FileSink(int fd, platform::WriteFunction write) : fd_(fd), write_(write) {}
    void Write(const char* data, std::size_t size) override {
        if (int err = platform::WriteAll(fd_, data, size, write_)) dos::ThrowErrno(err, "WriteFile");
        written_ += size;
        if (written_ - started_ >= kStartWriteback) StartWriteback();
    }

    // Room on the disk taken at once for about that many bytes, where the
    // file system can: writing into it costs less than finding room as the
    // pages come. Without it (or without the room) the writes find their
    // own, as usual.
    void Reserve(std::uint64_t size) {
        if (size == 0) return;
        if (fallocate(fd_, 0, 0, static_cast<off_t>(size)) == 0) {
            reserved_ = true;
        } else if (errno != EOPNOTSUPP && errno != ENOSYS) {
            // (Some of it may have been taken before it failed.)
            if (ftruncate(fd_, 0) != 0) dos::ThrowErrno(errno, "WriteFile");
        }
    }
    // The file cut to what was written (the room reserved past it given
    // back), and what is not yet on its way to the disk sent there.
    void Finish() {
        if (reserved_ && ftruncate(fd_, static_cast<off_t>(written_)) != 0) dos::ThrowErrno(errno, "WriteFile");
        StartWriteback();
    }

private:
    void StartWriteback() {
        if (written_ > started_)
            sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                            SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }

    static constexpr std::uint64_t kStartWriteback = 8u << 20;
    int fd_;
    platform::WriteFunction write_;
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;
    bool reserved_ = false;
};

std::string WorkFileName() { return ".tilberon-" + std::to_string(getpid()) + ".tmp"; }

// The input is no longer what was opened: another size or time of change.
bool Changed(int fd, const struct stat& before) {
    struct stat now;
    if (fstat(fd, &now) != 0) return true;
    return now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
}

[[noreturn]] void ThrowInputChanged() { throw dos::DosError(dos::kDeviceIoError, kInputChanged); }

// The name of the backup of a file: its stem and "BAK", in the case of the
// stem (GEDCOM.GED gives GEDCOM.BAK, gedcom.ged gives gedcom.bak).
std::string BackupName(const std::string& name) {
    std::string stem = name.substr(0, name.rfind('.'));
    bool lower = std::any_of(stem.begin(), stem.end(), [](unsigned char ch) { return std::islower(ch); });
    return stem + (lower ? ".bak" : ".BAK");
}

// A file of that name in the folder, whatever its case (DOS does not tell them apart).
bool ExistsInAnyCase(const std::string& folder, const std::string& name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return false;
    while (dirent* e = readdir(dir.get()))
        if (strcasecmp(e->d_name, name.c_str()) == 0) return true;
    return false;
}

// Keeps the original beside it before its first rewrite, written as safely
// as the rewrite: to the work file, flushed, then linked under the backup's
// name, which never replaces an existing backup (it holds an older original).
void KeepBackup(int in, const struct stat& inStat, const std::string& target, const std::string& folder,
                const std::string& temp, platform::WriteFunction write) {
    const std::string::size_type slash = target.rfind('/');
    const std::string backup = BackupName(slash == std::string::npos ? target : target.substr(slash + 1));
    if (ExistsInAnyCase(folder, backup)) return;
    platform::FileDescriptor out(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid()) platform::ThrowOpenError(errno, temp, "OpenForOutput");
    struct Remove {
        const std::string& path;
        ~Remove() { unlink(path.c_str()); }
    } remove{temp};
    off_t at = 0;
    const off_t size = inStat.st_size;
    while (at < size) {
        ssize_t n = copy_file_range(in, &at, out.get(), nullptr, static_cast<std::size_t>(size - at), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) continue;
        if (n == 0) ThrowInputChanged();  // shorter than it was
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            dos::ThrowErrno(errno, "WriteFile");
        // No copy in the kernel here: through a buffer.
        std::unique_ptr<char[]> buffer(new char[1 << 20]);
        while (at < size) {
            ssize_t r = pread(in, buffer.get(), 1 << 20, at);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) dos::ThrowErrno(errno, "ReadFile");
            if (r == 0) ThrowInputChanged();
            if (int err = platform::WriteAll(out.get(), buffer.get(), static_cast<std::size_t>(r), write))
                dos::ThrowErrno(err, "WriteFile");
            at += r;
        }
    }
    if (Changed(in, inStat)) ThrowInputChanged();
    if (int err = platform::KeepMode(out.get(), inStat.st_mode & 07777)) dos::ThrowErrno(err, "CloseFile");
    if (geteuid() == 0) (void)!fchown(out.get(), inStat.st_uid, inStat.st_gid);
    if (fsync(out.get()) != 0) dos::ThrowErrno(errno, "CloseFile");
    if (out.Close() != 0) dos::ThrowErrno(errno, "CloseFile");
    const std::string path = folder + "/" + backup;
    if (link(temp.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) return;
        // A file system without hard links: renamed, once more sure that no backup is there.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) dos::ThrowErrno(errno, "RenameFile");
        if (ExistsInAnyCase(folder, backup)) return;
        if (rename(temp.c_str(), path.c_str()) != 0) dos::ThrowErrno(errno, "RenameFile");
    }
    platform::FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) (void)fsync(dir.get());
}

}  // namespace

std::string RecordKeyOf(std::string_view record, RecordKind kind) {
    LineScanner scanner(record);
    Line line;
    std::string scratch;
    if (!scanner.Next(line)) return RecordKey("", kind);
    return RecordKey(TransformLine(LineText(line, scratch), Folding::kNone), kind);
}

namespace {

class NullSink : public OutputSink {
public:
    void Write(const char*, std::size_t) override {}
};

// The character set decided, a UTF-16 text decoded, then the two passes.
// map, when given, holds input and is told how it is read.
NormaliseSummary Run(std::string_view input, OutputSink& out, ProgressObserver* observer, const EngineOptions& options,
                     const platform::MappedFile* map) {
    // The threads every step of this run shares its work out to (when the
    // system gives none, each step starts its own as it can).
    const unsigned threads = engine::ThreadCount(options, input.size());
    std::optional<engine::Workers> workers;
    try {
        if (threads > 1) workers.emplace(threads);
    } catch (const std::system_error&) {
        // (None kept: the steps share their work out without them.)
    }
    const CharsetDecision decision = DecideCharset(input);
    std::string decoded;
    std::string_view text = input;
    if (decision.utf16()) {
        if (map) map->Advise(MADV_SEQUENTIAL);
        decoded = DecodeUtf16File(input, decision.charset == SourceCharset::kUtf16Be);
        text = decoded;
        if (map) map->Advise(MADV_DONTNEED);
    } else if (map) {
        map->Advise(MADV_SEQUENTIAL);
    }
    engine::Index ix = engine::BuildIndex(text, FoldingOf(decision), observer, options);
    if (decision.charLineAt != CharsetDecision::kNoPlace) ix.charLineAt = decision.charLineAt;
    if (map && !decision.utf16()) map->Advise(MADV_NORMAL);
    NormaliseSummary summary = engine::WriteNormalised(text, ix, out, observer, options);
    summary.charset = decision.charset;
    summary.charsetReason = decision.reason;
    summary.charLineAdded = ix.charLineAt != engine::kNowhere;
    return summary;
}

}  // namespace

NormaliseSummary NormaliseText(std::string_view input, OutputSink& out, ProgressObserver* observer,
                               const EngineOptions& options) {
    return Run(input, out, observer, options, nullptr);
}

std::string NormaliseToString(std::string_view input, const EngineOptions& options) {
    std::string out;
    out.reserve(input.size() + input.size() / 16);
    StringSink sink(out);
    NormaliseText(input, sink, nullptr, options);
    return out;
}

bool IsWorkFileName(std::string_view name) {
    constexpr std::string_view kPrefix = ".tilberon-", kSuffix = ".tmp";
    if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix)
        return false;
    std::string_view pid = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (pid.size() > 10) return false;
    return std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int RemoveLeftOverWorkFiles(const std::string& hostFolder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(hostFolder.c_str()), closedir);
    if (!dir) return 0;
    const long self = static_cast<long>(getpid());
    std::vector<std::string> gone;
    while (dirent* e = readdir(dir.get())) {
        std::string_view name = e->d_name;
        if (!IsWorkFileName(name)) continue;
        long pid = std::strtol(e->d_name + 10, nullptr, 10);
        bool dead =
            pid == self || pid <= 0 || pid > INT_MAX || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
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

NormaliseSummary CheckFile(const std::string& inputPath) {
    platform::FileDescriptor in = platform::OpenRegularFile(inputPath, "OpenForInput");
    struct stat st;
    if (fstat(in.get(), &st) != 0) dos::ThrowErrno(errno, "OpenForInput");
    platform::MappedFile map(in.get(), static_cast<std::size_t>(st.st_size), "ReadFile");
    NullSink sink;
    MappedInputGuard guard(map.view());
    NormaliseSummary summary = Run(map.view(), sink, nullptr, EngineOptions{}, &map);
    if (guard.Faulted() || Changed(in.get(), st)) ThrowInputChanged();
    return summary;
}

NormaliseSummary NormaliseFile(const std::string& inputPath, const std::string& outputPath, ProgressObserver* observer,
                               const EngineOptions& options) {
    // The target: a link is followed, so that the file it names is the one
    // replaced. It must be writable by its mode bits, whoever runs this.
    std::string target = outputPath;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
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

    platform::FileDescriptor in = platform::OpenRegularFile(inputPath, "OpenForInput");
    struct stat inStat;
    if (fstat(in.get(), &inStat) != 0) dos::ThrowErrno(errno, "OpenForInput");

    const std::string folder = platform::ParentFolder(target);
    {
        struct stat fst;
        if (stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode))
            throw dos::DosError(dos::kPathNotFound, "OpenForOutput");
    }
    RemoveLeftOverWorkFiles(folder);
    const std::string temp = folder + "/" + WorkFileName();
    platform::RegisterTempFile(temp);
    // Rewritten in place: the original is kept first.
    if (exists && targetStat.st_dev == inStat.st_dev && targetStat.st_ino == inStat.st_ino) {
        try {
            KeepBackup(in.get(), inStat, target, folder, temp, options.write);
        } catch (...) {
            platform::UnregisterTempFile();
            throw;
        }
    }
    platform::FileDescriptor out(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0 && errno == EEXIST && unlink(temp.c_str()) == 0)
        out.Reset(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        int err = errno;
        platform::UnregisterTempFile();
        platform::ThrowOpenError(err, temp, "OpenForOutput");
    }

    try {
        std::optional<platform::MappedFile> map;
        map.emplace(in.get(), static_cast<std::size_t>(inStat.st_size), "ReadFile");
        FileSink sink(out.get(), options.write);
        sink.Reserve(static_cast<std::uint64_t>(inStat.st_size));
        NormaliseSummary summary;
        {
            MappedInputGuard guard(map->view());
            try {
                summary = Run(map->view(), sink, observer, options, &*map);
            } catch (const dos::DosError&) {
                // A write from pages that are gone fails (EFAULT) instead of faulting.
                if (guard.Faulted() || Changed(in.get(), inStat)) ThrowInputChanged();
                throw;
            }
            if (guard.Faulted()) ThrowInputChanged();
        }
        // The file given its size and the rest of it sent on its way to the
        // disk, while the input's mapping is let go.
        sink.Finish();
        map.reset();
        if (Changed(in.get(), inStat)) ThrowInputChanged();

        if (observer) observer->PhaseStarted(Phase::kCommitting, PhaseInfo{});
        mode_t mode = exists ? (targetStat.st_mode & 07777) : platform::NewFileMode();
        if (int err = platform::KeepMode(out.get(), mode)) dos::ThrowErrno(err, "CloseFile");
        if (exists && geteuid() == 0) (void)!fchown(out.get(), targetStat.st_uid, targetStat.st_gid);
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
        out.Close();
        unlink(temp.c_str());
        platform::UnregisterTempFile();
        throw;
    }
}

}  // namespace gedcom
