// The character sets a GEDCOM file can be written in, how the file tells
// which one it uses, and the decoders that turn its bytes into UTF-8.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace gedcom {

enum class Charset { kUtf8, kWindows1252, kCp437, kAscii, kAnsel, kUtf16Le, kUtf16Be };

// The charset named by the value of a "1 CHAR" line (ANSI, IBMPC, ASCII,
// ANSEL, UTF-8, UNICODE and their usual variants).
Charset CharsetFromName(std::string_view name);

// What the bytes of a whole file start with: a byte-order mark or the
// pattern of UTF-16 text. sure is false when nothing tells the charset.
struct Detected {
    Charset charset = Charset::kUtf8;
    std::size_t bomLength = 0;
    bool sure = false;
};
Detected DetectFromBytes(std::string_view bytes);

// ANSEL gives the byte a meaning: ASCII, or one of its special letters,
// signs and combining marks (0xA1 to 0xFE, with gaps: 0xAF, 0xBB, 0xC9 to
// 0xCC, 0xD0 to 0xDF, 0xFC, 0xFD are unassigned, as are 0x80 to 0xA0 and 0xFF).
bool AnselAssigns(unsigned char b);

// UTF-16 text (without its byte-order mark) as UTF-8; a lone surrogate
// becomes U+FFFD and NUL characters are dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// Decodes the values of a file of one charset into UTF-8, precomposed
// where a letter and its accents have one character. ASCII and UTF-8
// values whose bytes are not valid UTF-8 read each such byte as
// Windows-1252, so nothing is lost.
class Decoder {
public:
    explicit Decoder(Charset charset);
    Charset charset() const { return charset_; }
    std::string Decode(std::string_view bytes) const;

private:
    std::string DecodeSingleByte(std::string_view bytes) const;
    std::string DecodeUtf8(std::string_view bytes) const;
    std::string DecodeAnsel(std::string_view bytes) const;

    Charset charset_;
    // The UTF-8 text of each byte 128-255 (single-byte charsets).
    const std::array<std::string, 128>* high_ = nullptr;
};

}  // namespace gedcom
