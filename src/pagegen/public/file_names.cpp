#include "pagegen/public/file_names.h"

#include "gedcom/unicode.h"
#include "gedcom/unicode_tables.h"
#include "text/helpers.h"

namespace pagegen {

namespace {

constexpr std::size_t kMaxStem = 96;

bool Kept(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string SafeStem(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    if (text.empty()) return "__0";
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (out.size() + 3 > kMaxStem) break;  // the rest is told apart by FileNamer
        if (Kept(c)) {
            out.push_back(ch);
        } else {
            out.push_back('_');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string SurnameStem(std::string_view surname) {
    std::string folded;
    for (std::size_t pos = 0; pos < surname.size();) {
        std::size_t start = pos;
        std::uint32_t cp = gedcom::NextCodePoint(surname, pos);
        if (cp == ' ' || cp == '\'' || cp == 0x2019 || cp == '-') {
            if (!folded.empty() && folded.back() != '-') folded.push_back('-');
            continue;
        }
        if (cp < 0x80) {
            folded.push_back(static_cast<char>(cp >= 'a' && cp <= 'z' ? cp - 32 : cp));
            continue;
        }
        std::string base = gedcom::OrderKey(surname.substr(start, pos - start));
        if (!base.empty() && static_cast<unsigned char>(base[0]) < 0x80) folded += base;
        else folded.append(surname.substr(start, pos - start));
    }
    while (!folded.empty() && folded.back() == '-') folded.pop_back();
    return SafeStem(folded);
}

FileNamer::FileNamer(std::initializer_list<const char*> reserved) {
    // Names that DOS and Windows keep for devices.
    for (const char* d : {"CON", "PRN", "AUX", "NUL", "CLOCK$"}) taken_.insert(d);
    for (int i = 1; i <= 9; ++i) {
        taken_.insert("COM" + std::to_string(i));
        taken_.insert("LPT" + std::to_string(i));
    }
    for (const char* r : reserved) taken_.insert(text::UpperAscii(r));
}

std::string FileNamer::Claim(const std::string& base) {
    std::string key = text::UpperAscii(base);
    if (taken_.insert(key).second) return base;
    for (int n = 2;; ++n) {
        std::string suffix = "__" + std::to_string(n);
        if (taken_.insert(key + suffix).second) return base + suffix;
    }
}

}  // namespace pagegen
