/*
 * Turns the text of the address setting into the address of the site folder, and a list of pages
 * into the text of the map files. ReadSiteAddress fetches the setting from the drive and hands it
 * to ParseSiteAddress, which refuses it with a reason in French or returns an address ending with
 * a slash. SitemapFiles joins that address to the path of each page by way of UrlSet, and returns
 * names with contents; it writes nothing itself. The map relies on the checks of the parsing:
 * AppendXml escapes so little because Plain has refused the rest.
 */
#include "pagegen/site/sitemap.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "app/site_layout.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "text/helpers.h"

namespace pagegen {

namespace {

constexpr std::size_t kLongestAddress = 1500;
// The largest address file read: a few lines at most.
constexpr off_t kLargestAddressFile = 4096;

// A character that may stand in the address as it is: printable ASCII that
// neither the XML of the map nor an address line gives another meaning.
bool Plain(char c) {
    // Bytes of 0x80 and above fail whether char is signed (they are negative, so below the blank)
    // or not (they are above 0x7f). An ampersand passes, since AppendXml escapes it, and so does a
    // percent sign, so an address already escaped stays as typed.
    return c > ' ' && c < 0x7f && c != '"' && c != '\'' && c != '<' && c != '>' && c != '\\' && c != '`' && c != '{' &&
           c != '}' && c != '|' && c != '^';
}

// The character of text at byte i, as the user would call it: a blank, a
// tabulation, or the character itself between quotes (a UTF-8 one whole).
std::string NamedCharacter(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ') return "un blanc";
    if (c == '\t') return "une tabulation";
    if (c < ' ' || c == 0x7f) return "un caractère de contrôle";
    std::size_t end = i + 1;
    // A first byte of 0xC0 or more opens a UTF-8 character, whose next bytes all look like
    // 10xxxxxx: for C3 A9 both bytes are quoted, not half a character.
    if (c >= 0xC0)
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return "« " + std::string(text.substr(i, end - i)) + " »";
}

// The place of byte i in text, in characters counted from 1.
std::size_t CharacterNumber(std::string_view text, std::size_t i) {
    std::size_t n = 1;
    for (std::size_t k = 0; k < i; ++k) n += (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80;
    return n;
}

// A path of the site in an address: what is not unreserved is escaped.
void AppendPath(std::string& out, std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    // Taken as unsigned, so that c >> 4 stays within the 16 digits for bytes above 0x7f. A blank
    // becomes %20 and C3 A9 becomes %C3%A9; nothing left in the path then needs XML escaping.
    for (unsigned char c : path) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

void AppendXml(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else out += c;
    }
}

// Takes the pages [from, to). The address must end with a slash, as the path is put straight after
// it.
std::string UrlSet(const std::string& address, const std::vector<MappedPage>& pages, std::size_t from, std::size_t to) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (std::size_t i = from; i < to; ++i) {
        out += "<url><loc>";
        AppendXml(out, address);
        AppendPath(out, pages[i].path);
        out += "</loc>";
        std::tm day;
        std::time_t t = static_cast<std::time_t>(pages[i].modified);
        // A page with no known time, or one that gmtime_r cannot convert, is listed without a
        // date. The day is that of UTC: 86400 gives 1970-01-02.
        if (pages[i].modified > 0 && gmtime_r(&t, &day)) {
            char date[40];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
            out += "<lastmod>" + std::string(date) + "</lastmod>";
        }
        out += "</url>\n";
    }
    return out + "</urlset>\n";
}

}  // namespace

std::optional<std::string> ParseSiteAddress(std::string_view text, std::string& why) {
    // A UTF-8 byte order mark would otherwise stand before the scheme and have a good address
    // refused.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::string_view line;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        line = text.substr(0, nl);
        // The end is tested apart because npos + 1 wraps to 0: a blank last line without a line
        // feed would be read again for ever.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (!line.empty()) break;
    }
    if (line.empty()) {
        why = "le fichier est vide";
        return std::nullopt;
    }
    const std::string head = text::LowerAscii(std::string(line.substr(0, 8)));
    const std::size_t scheme = head.starts_with("https://") ? 8 : head.starts_with("http://") ? 7 : 0;
    if (scheme == 0) {
        why = "l'adresse doit commencer par https:// ou http://";
        return std::nullopt;
    }
    if (line.size() > kLongestAddress) {
        why = "l'adresse est trop longue";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < line.size(); ++i)
        if (!Plain(line[i])) {
            why = "l'adresse contient " + NamedCharacter(line, i) + " (au caractère " +
                  std::to_string(CharacterNumber(line, i)) + "), qui n'a pas sa place dans une adresse";
            return std::nullopt;
        }
    std::string_view rest = line.substr(scheme);
    std::size_t hostEnd = rest.find_first_of("/?#");
    std::string_view host = rest.substr(0, hostEnd);
    if (host.empty() || host.find('@') != std::string_view::npos) {
        why = "l'adresse ne nomme pas de serveur";
        return std::nullopt;
    }
    if (line.find_first_of("?#") != std::string_view::npos) {
        why = "l'adresse du dossier du site ne prend ni ? ni #";
        return std::nullopt;
    }
    // The scheme in small letters, as the map's readers expect it.
    std::string address = head.substr(0, scheme) + std::string(rest);
    if (hostEnd == std::string_view::npos) {
        address += '/';
    } else if (address.back() != '/') {
        // The address of a page of the folder: the folder's.
        std::size_t slash = address.rfind('/');
        std::string_view last = std::string_view(address).substr(slash + 1);
        if (last.find('.') != std::string_view::npos) address.resize(slash + 1);
        else address += '/';
    }
    return address;
}

std::optional<std::string> ReadSiteAddress(std::string& why) {
    dos::Drive& drive = dos::CurrentDrive();
    std::string path = drive.Resolve(app::kSiteAddressFile);
    std::string text;
    try {
        // Only a regular file of the drive, not a link, and only a small
        // one: an address is one line.
        platform::FileDescriptor fd = drive.OpenFile(path, "ReadSiteAddress");
        struct stat st;
        if (fstat(fd.get(), &st) != 0) dos::ThrowErrno(errno, "ReadSiteAddress");
        if (st.st_size > kLargestAddressFile) {
            why = "le fichier est trop grand pour une adresse (plus de " + std::to_string(kLargestAddressFile / 1024) +
                  " Ko)";
            return std::nullopt;
        }
        text = platform::ReadWholeFile(fd.get(), "ReadSiteAddress");
    } catch (const dos::DosError& e) {
        // A missing file is no mistake: why is left untouched.
        if (e.code() == dos::kFileNotFound || e.code() == dos::kPathNotFound) return std::nullopt;
        struct stat st;
        // lstat looks at the name itself, not at what a link leads to; it serves only to word the
        // reason.
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) why = "le fichier est un lien, qui n'est pas suivi";
        else why = "le fichier ne peut pas être lu (" + std::string(dos::ErrorMessage(e.code())) + ")";
        return std::nullopt;
    }
    return ParseSiteAddress(text, why);
}

std::vector<std::pair<std::string, std::string>> SitemapFiles(const std::string& address,
                                                              const std::vector<MappedPage>& pages) {
    std::vector<std::pair<std::string, std::string>> files;
    if (pages.size() <= kSitemapLimit) {
        files.emplace_back(app::kSitemapFile, UrlSet(address, pages, 0, pages.size()));
        return files;
    }
    std::string index =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    // Holds the first place for sitemap.xml, whose text is complete only after the loop.
    files.emplace_back(app::kSitemapFile, std::string());
    // With 120000 pages from takes 0, 50000 and 100000: two full files, then one of 20000.
    for (std::size_t from = 0, n = 1; from < pages.size(); from += kSitemapLimit, ++n) {
        std::string name = "sitemap-" + std::to_string(n) + ".xml";
        index += "<sitemap><loc>";
        AppendXml(index, address);
        index += name + "</loc></sitemap>\n";
        files.emplace_back(name, UrlSet(address, pages, from, std::min(pages.size(), from + kSitemapLimit)));
    }
    files.front().second = index + "</sitemapindex>\n";
    return files;
}

}  // namespace pagegen
