// What the DOS machine's keyboard, mouse and display are on this platform:
// a device that delivers keys and mouse states and shows the screen model.
// The terminal is one such device; tests use a scripted one.
#pragma once

#include <cstdint>
#include <deque>

namespace video {
struct Screen;
}

namespace platform {

struct MouseState {
    bool present = false;  // a mouse (or mouse reporting) exists
    bool known = false;    // its position has been reported
    int row = 1;           // text cell, from 1
    int col = 1;
    bool left = false;  // held down
    bool right = false;
};

// DOS scan codes of the extended keys that arrive as byte 0 + scan code.
namespace scan {
constexpr std::uint8_t kShiftTab = 15, kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
                       kEnd = 79, kDown = 80, kPgDn = 81, kInsert = 82, kDelete = 83, kF11 = 133, kF12 = 134;
// A typed character that code page 437 cannot hold. Only the line input
// asks for it (to beep); every other reader never sees it.
constexpr std::uint8_t kRefused = 255;
// Alt+letter: the scan code of the letter's key.
std::uint8_t AltLetter(char letter);  // 0 when not a letter
char LetterOfAlt(std::uint8_t code);  // 0 when not an Alt+letter code
}  // namespace scan

constexpr int kCollectOnly = -1;

class Device {
public:
    virtual ~Device() = default;
    // Moves what has arrived into keys (CP437 bytes; 0 then a scan code for
    // an extended key) and updates mouse. When nothing is pending, waits at
    // most waitMs milliseconds for input; waitMs < 0 (kCollectOnly) only
    // collects what is there, without waiting.
    virtual void Pump(std::deque<std::uint8_t>& keys, MouseState& mouse, int waitMs) = 0;
    // Shows the screen; unless force, at most about 60 times a second.
    virtual void Present(const video::Screen& screen, bool force) = 0;
    virtual void Beep() = 0;
    // Gives the terminal back as it was (cursor, colours, mouse, screen).
    virtual void Restore() {}
};

}  // namespace platform
