// What the terminal sends, turned into what the DOS keyboard and mouse
// driver deliver: CP437 bytes, byte 0 + scan code for extended keys, and
// mouse states from xterm SGR (and X10) mouse reports.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device.h"

namespace platform {

class InputDecoder {
public:
    // How long a lone Esc (or the start of a sequence) waits for the rest
    // before it counts as the key itself.
    explicit InputDecoder(int escapeTimeoutMs = 50) : escapeTimeoutMs_(escapeTimeoutMs) {}

    // A key sequence of this terminal (from terminfo) and the scan code it
    // stands for. The usual xterm, VT and Linux console sequences are known
    // without it.
    void AddKeySequence(std::string sequence, std::uint8_t scanCode);

    // Decodes bytes that arrived at nowMs (any monotonic clock in
    // milliseconds): keys go to keys, mouse reports wait for ApplyMouse. A
    // sequence cut short is kept until more bytes come or until the escape
    // timeout has passed (see Flush).
    void Feed(std::string_view bytes, long long nowMs, std::deque<std::uint8_t>& keys);
    // Decodes what is kept once the escape timeout has passed since it
    // arrived: a lone Esc becomes 27, an Esc and a letter Alt+letter.
    void Flush(long long nowMs, std::deque<std::uint8_t>& keys);

    // The mouse reports that came, in order, applied to mouse at nowMs; but
    // a button that changed stays so for at least kMinButtonMs, so that a
    // click whose press and release came together (a tap on a touchpad, a
    // slow link) is seen held by the program's polls, and a quick second
    // click is not lost. What must wait stays for a later call.
    static constexpr int kMinButtonMs = 50;
    void ApplyMouse(MouseState& mouse, long long nowMs);
    bool MousePending() const { return !reports_.empty(); }
    // Milliseconds until ApplyMouse can apply more (-1 when nothing waits).
    int MsUntilMouse(long long nowMs) const;

    bool Pending() const { return !pending_.empty(); }
    // Milliseconds until Flush would decode what is kept (0 when due, -1
    // when nothing is kept).
    int MsUntilFlush(long long nowMs) const;

private:
    enum class Match { kNeedMore, kDone };
    // Decodes from the start of pending_; removes what it used.
    struct MouseReport {
        int b, col, row;
        bool press;
    };
    Match DecodeOne(bool final, std::deque<std::uint8_t>& keys);
    Match DecodeEscape(bool final, std::deque<std::uint8_t>& keys);
    void Consume(std::size_t n) { pending_.erase(0, n); }

    int escapeTimeoutMs_;
    std::string pending_;
    long long pendingSince_ = 0;
    std::vector<std::pair<std::string, std::uint8_t>> sequences_;
    std::deque<MouseReport> reports_;
    long long leftChangedMs_ = -1000000, rightChangedMs_ = -1000000;
};

// The scan code of a CSI or SS3 key: final byte and first parameter
// ("\x1b[5~" → '~', 5; "\x1b[A" or "\x1bOA" → 'A', 0). 0 when unknown.
std::uint8_t ScanOfSequence(char final, int firstParam);

// Applies one mouse report to the state: button code b as xterm gives it
// (0 left, 1 middle, 2 right, 3 none; +32 motion; +64 wheel; +4/8/16
// modifiers), 1-based cell, press or release. The cell is kept within the
// 80 x 25 screen.
void ApplyMouseReport(int b, int col, int row, bool press, MouseState& mouse);

}  // namespace platform
