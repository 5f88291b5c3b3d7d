/*
 * Turns the run's missing picture names into a text file, or removes the earlier one when there
 * are none. The heading that opens the text is also what the removal check reads back, so the two
 * must stay the same bytes.
 */
#include "pagegen/site/missing_pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"

namespace pagegen {

namespace {

// The list's first line, by which a later run knows the file as its own.
constexpr const char kHeading[] = "Images de GEDCOM.GED introuvables ou illisibles";

bool IsOurList(const std::string& path) {
    try {
        platform::FileDescriptor fd = platform::OpenRegularFile(path, "ReadMissingPictures");
        // Without the closing 0 byte, which the file does not hold; a shorter file gives a smaller
        // n and is not ours.
        char head[sizeof kHeading - 1];
        ssize_t n = pread(fd.get(), head, sizeof head, 0);
        return n == static_cast<ssize_t>(sizeof head) && std::string_view(head, sizeof head) == kHeading;
    } catch (const dos::DosError&) {
        return false;
    }
}

}  // namespace

std::string MissingPicturesText(const std::vector<std::string>& files) {
    std::string text = std::string(kHeading) +
                       " (écrit par tilbero1) : chacune est cherchée sous ce nom, relatif au dossier de GEDCOM.GED "
                       "(un chemin d'un autre ordinateur, ou qui sort de ce dossier, sous son seul nom de fichier, "
                       "partout dans ce dossier hors du site, où un seul fichier doit le porter), et doit être une "
                       "image (JPEG, PNG, GIF, WebP ou BMP).\n";
    for (const std::string& file : files) text += file + "\n";
    return text;
}

void ListMissingPictures(SiteSummary& summary) {
    // Emptied first, so that each early return or failure below leaves no path named.
    summary.missingPictureList.clear();
    std::string path;
    try {
        path = dos::CurrentDrive().Resolve(kMissingPicturesFile);
    } catch (const dos::DosError&) {
        return;
    }
    if (summary.missingPictureFiles.empty()) {
        // lstat, not stat: a symbolic link of that name is not a regular file here, and stays.
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsOurList(path)) unlink(path.c_str());
        return;
    }
    try {
        platform::ReplaceFile(path, MissingPicturesText(summary.missingPictureFiles), platform::NewFileMode(),
                              "WriteMissingPictures");
        // Reached only once ReplaceFile has returned without throwing.
        summary.missingPictureList = path;
    } catch (const dos::DosError&) {}
}

}  // namespace pagegen
