/*
 * Maps letters to PC scan codes and back by their position in three keyboard row strings, with 0
 * as the answer for whatever lies outside them.
 */
#include <cstring>

#include "platform/device.h"

namespace platform::scan {

namespace {
// The keyboard rows of the PC: Q..P start at 16, A..L at 30, Z..M at 44.
constexpr const char* kRow1 = "QWERTYUIOP";
constexpr const char* kRow2 = "ASDFGHJKL";
constexpr const char* kRow3 = "ZXCVBNM";
}  // namespace

std::uint8_t AltLetter(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    if (letter < 'A' || letter > 'Z') return 0;
    // The range check above also keeps out '\0', which strchr would find at the end of the row.
    // 'e' becomes 'E', index 2 of the first row, so the code is 18.
    if (const char* p = std::strchr(kRow1, letter)) return static_cast<std::uint8_t>(16 + (p - kRow1));
    if (const char* p = std::strchr(kRow2, letter)) return static_cast<std::uint8_t>(30 + (p - kRow2));
    if (const char* p = std::strchr(kRow3, letter)) return static_cast<std::uint8_t>(44 + (p - kRow3));
    return 0;
}

char LetterOfAlt(std::uint8_t code) {
    if (code >= 16 && code < 26) return kRow1[code - 16];
    if (code >= 30 && code < 39) return kRow2[code - 30];
    if (code >= 44 && code < 51) return kRow3[code - 44];
    return 0;
}

}  // namespace platform::scan
