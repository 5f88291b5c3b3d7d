/*
 * Turns the bytes a terminal sends into DOS keys and mouse states. Feed appends them to a pending
 * buffer and decodes items from its front; an unfinished sequence stays there until more bytes
 * complete it or Flush finds it too old and forces a reading. Ordinary keys come out as one byte,
 * extended keys as 0 followed by a scan code. Mouse reports met on the way are queued, and
 * ApplyMouse applies them in order, at a pace a polling program can follow. The times passed in
 * must be milliseconds of one and the same clock.
 */
#include "platform/terminal_input.h"

#include <algorithm>

#include "screen/cp437.h"

namespace platform {

namespace {

constexpr char kEsc = '\x1b';
// A control sequence longer than this is not one the keyboard sends.
constexpr std::size_t kMaxSequence = 32;

void PushExtended(std::deque<std::uint8_t>& keys, std::uint8_t code) {
    keys.push_back(0);
    keys.push_back(code);
}

// The length a UTF-8 lead byte announces, 0 when it cannot start one.
std::size_t Utf8Length(unsigned char lead) {
    // C0 and C1 could only start overlong forms, and F5 upwards would go past U+10FFFF, so none of
    // them counts as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// DOS Alt+digit codes: Alt+1 .. Alt+9, Alt+0, Alt+-, Alt+=.
std::uint8_t AltOther(char c) {
    // '3' gives 120 + 2 = 122.
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
    if (c == '0') return 129;
    if (c == '-') return 130;
    if (c == '=') return 131;
    return 0;
}

}  // namespace

// A letter decides the key by itself; only '~' looks at the number, so ESC [ 5 ~ is PgUp. The
// answer is 0 when no key matches.
std::uint8_t ScanOfSequence(char final, int firstParam) {
    switch (final) {
        case 'A': return scan::kUp;
        case 'B': return scan::kDown;
        case 'C': return scan::kRight;
        case 'D': return scan::kLeft;
        case 'H': return scan::kHome;
        case 'F': return scan::kEnd;
        case 'Z': return scan::kShiftTab;
        case 'P': return scan::kF1;
        case 'Q': return scan::kF1 + 1;
        case 'R': return scan::kF1 + 2;
        case 'S': return scan::kF1 + 3;
        case '~': break;
        default: return 0;
    }
    switch (firstParam) {
        case 1:
        case 7: return scan::kHome;
        case 2: return scan::kInsert;
        case 3: return scan::kDelete;
        case 4:
        case 8: return scan::kEnd;
        case 5: return scan::kPgUp;
        case 6: return scan::kPgDn;
        case 23: return scan::kF11;
        case 24: return scan::kF12;
        default: break;
    }
    // The numbering skips 16: 11 to 15 are F1 to F5 and 17 to 21 are F6 to F10, so 17 gives kF1 +
    // 5.
    if (firstParam >= 11 && firstParam <= 15) return static_cast<std::uint8_t>(scan::kF1 + firstParam - 11);
    if (firstParam >= 17 && firstParam <= 21) return static_cast<std::uint8_t>(scan::kF1 + 5 + firstParam - 17);
    return 0;
}

// The low two bits of b name the button, 32 marks motion and 64 the wheel; 35 is thus motion with
// no button held. Other bits are ignored, and positions beyond 80 by 25 are held at the edge.
void ApplyMouseReport(int b, int col, int row, bool press, MouseState& mouse) {
    mouse.known = true;
    mouse.col = Clamp(col, 1, 80);
    mouse.row = Clamp(row, 1, 25);
    if (b & 64) return;  // wheel: only the position
    int button = b & 3;
    if (b & 32) {
        // Motion: the button it names is held; "none" means nothing is.
        if (button == 0) mouse.left = true;
        if (button == 2) mouse.right = true;
        if (button == 3) mouse.left = mouse.right = false;
        return;
    }
    if (button == 3) {  // X10 release: which button is not said
        mouse.left = mouse.right = false;
    } else if (button == 0) {
        mouse.left = press;
    } else if (button == 2) {
        mouse.right = press;
    }
}

void InputDecoder::AddKeySequence(std::string sequence, std::uint8_t scanCode) {
    // A bare Esc as a sequence would take the Esc key and the start of unknown sequences with it,
    // so at least two bytes are required.
    if (sequence.size() < 2 || sequence[0] != kEsc || scanCode == 0) return;
    sequences_.emplace_back(std::move(sequence), scanCode);
}

void InputDecoder::Feed(std::string_view bytes, long long nowMs, std::deque<std::uint8_t>& keys) {
    if (bytes.empty()) return;
    // The timeout runs from the moment the buffer stops being empty; bytes that only lengthen an
    // unfinished sequence do not restart it.
    if (pending_.empty()) pendingSince_ = nowMs;
    pending_.append(bytes);
    bool used = false;
    while (!pending_.empty()) {
        std::size_t before = pending_.size();
        if (DecodeOne(false, keys) == Match::kNeedMore) break;
        used = used || pending_.size() != before;
    }
    // Something was consumed, so what is left is the start of another item and gets a full timeout
    // of its own.
    if (used && !pending_.empty()) pendingSince_ = nowMs;
}

void InputDecoder::Flush(long long nowMs, std::deque<std::uint8_t>& keys) {
    // Once the time is up everything is decoded with final set. Each such step consumes at least
    // one byte, so the loop ends.
    if (pending_.empty() || nowMs - pendingSince_ < escapeTimeoutMs_) return;
    while (!pending_.empty()) DecodeOne(true, keys);
}

void InputDecoder::ApplyMouse(MouseState& mouse, long long nowMs) {
    // Reports beyond this many are applied at once: a program that does not
    // poll must not make them pile up.
    constexpr std::size_t kMaxWaiting = 256;
    while (!reports_.empty()) {
        const MouseReport& r = reports_.front();
        // The report is tried on a copy, to see whether it changes a button before deciding to
        // accept it.
        MouseState next = mouse;
        ApplyMouseReport(r.b, r.col, r.row, r.press, next);
        bool left = next.left != mouse.left, right = next.right != mouse.right;
        // A button must keep its state for kMinButtonMs before it changes again. If a press and
        // its release arrive in one read, the press is applied now and the release waits for a
        // later call, so a polling program can see the click. Reports behind it wait too, which
        // keeps their order.
        bool early =
            (left && nowMs - leftChangedMs_ < kMinButtonMs) || (right && nowMs - rightChangedMs_ < kMinButtonMs);
        if (early && reports_.size() <= kMaxWaiting) break;
        if (left) leftChangedMs_ = nowMs;
        if (right) rightChangedMs_ = nowMs;
        mouse = next;
        reports_.pop_front();
    }
}

// -1 means that no report is waiting, 0 that the front one can be applied now.
int InputDecoder::MsUntilMouse(long long nowMs) const {
    if (reports_.empty()) return -1;
    long long until = std::max(leftChangedMs_, rightChangedMs_) + kMinButtonMs - nowMs;
    return until > 0 ? static_cast<int>(until) : 0;
}

// With a timeout of 50, bytes pending since 1000 and a clock at 1020, 30 ms are left; -1 means
// nothing is pending.
int InputDecoder::MsUntilFlush(long long nowMs) const {
    if (pending_.empty()) return -1;
    long long left = pendingSince_ + escapeTimeoutMs_ - nowMs;
    return left > 0 ? static_cast<int>(left) : 0;
}

// Takes one item from the front of pending_, which must not be empty. kNeedMore is returned only
// when final is false and leaves the buffer as it was; with final set, some bytes are always
// consumed, even if they yield no key.
InputDecoder::Match InputDecoder::DecodeOne(bool final, std::deque<std::uint8_t>& keys) {
    unsigned char b = static_cast<unsigned char>(pending_[0]);
    if (b == 0x1B) return DecodeEscape(final, keys);
    if (b < 0x80) {
        switch (b) {
            case 0x00: PushExtended(keys, 3); break;  // Ctrl+@
            case 0x7F: keys.push_back(8); break;      // Backspace
            default: keys.push_back(b); break;        // Enter 13, Tab 9, Ctrl+letter, ASCII
        }
        Consume(1);
        return Match::kDone;
    }
    // A byte that starts no UTF-8 character is a key typed with a Meta key
    // that sets the eighth bit: Alt+letter when it is a letter's.
    auto meta = [&] {
        // 0xE1 without its top bit is 'a', which gives scan code 30. A byte that stands for no
        // letter is dropped without a key.
        if (std::uint8_t code = scan::AltLetter(static_cast<char>(b & 0x7F))) PushExtended(keys, code);
        Consume(1);
        return Match::kDone;
    };
    std::size_t length = Utf8Length(b);
    if (length == 0) return meta();
    if (pending_.size() < length) {
        bool continuing = std::all_of(pending_.begin() + 1, pending_.end(),
                                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
        // A lead byte waits only while what follows it looks like continuation bytes. Otherwise,
        // or once the time is up, it is read as a Meta key.
        if (continuing && !final) return Match::kNeedMore;
        return meta();
    }
    video::Utf8Step step = video::DecodeUtf8(pending_);
    // Malformed text costs only its first byte; the bytes after it are decoded afresh.
    if (step.code == 0xFFFD) return meta();
    Consume(step.length);
    int byte = video::UnicodeToCp437(step.code);
    // Only printable characters are typed; the glyphs of the control bytes
    // would read as Ctrl keys. A character the code page lacks arrives as
    // the refused key, so that the line input can beep for it.
    if (byte >= 0x80) keys.push_back(static_cast<std::uint8_t>(byte));
    else PushExtended(keys, scan::kRefused);
    return Match::kDone;
}

// The order matters: the terminal's own sequences, then ESC [, then ESC O, then Alt keys, and a
// plain Esc when nothing else fits. The general rules would otherwise misread sequences particular
// to this terminal.
InputDecoder::Match InputDecoder::DecodeEscape(bool final, std::deque<std::uint8_t>& keys) {
    // This terminal's own key sequences first, the longest that matches.
    std::size_t best = 0;
    std::uint8_t bestScan = 0;
    bool longer = false;
    for (const auto& [seq, code] : sequences_) {
        if (pending_.compare(0, seq.size(), seq) == 0) {
            if (seq.size() > best) best = seq.size(), bestScan = code;
        } else if (seq.size() > pending_.size() && seq.compare(0, pending_.size(), pending_) == 0) {
            longer = true;
        }
    }
    // When the bytes are also the beginning of a longer known sequence, waiting goes before a
    // shorter match; that match is taken only after the timeout.
    if (longer && !final) return Match::kNeedMore;
    if (best > 0) {
        PushExtended(keys, bestScan);
        Consume(best);
        return Match::kDone;
    }

    auto loneEscape = [&] {
        keys.push_back(27);
        Consume(1);
        return Match::kDone;
    };
    if (pending_.size() < 2) return final ? loneEscape() : Match::kNeedMore;
    char second = pending_[1];

    if (second == '[') {
        // On timeout ESC [ gives the Esc key, and the '[' left in the buffer is then typed as a
        // character.
        if (pending_.size() < 3) return final ? loneEscape() : Match::kNeedMore;
        if (pending_[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
            if (pending_.size() < 4) return final ? loneEscape() : Match::kNeedMore;
            char k = pending_[3];
            // Other letters yield no key, but all four bytes are consumed so that none of them is
            // typed.
            if (k >= 'A' && k <= 'E') PushExtended(keys, static_cast<std::uint8_t>(scan::kF1 + (k - 'A')));
            Consume(4);
            return Match::kDone;
        }
        if (pending_[2] == 'M') {  // X10 mouse report: ESC [ M b x y, each + 32
            if (pending_.size() < 6) {
                if (!final) return Match::kNeedMore;
                // A report cut short is dropped whole, since its bytes would otherwise turn into
                // keys.
                Consume(pending_.size());
                return Match::kDone;
            }
            int cb = static_cast<unsigned char>(pending_[3]) - 32;
            int cx = static_cast<unsigned char>(pending_[4]) - 32;
            int cy = static_cast<unsigned char>(pending_[5]) - 32;
            // The bytes 32, 33, 33 give button 0 pressed at column 1, row 1. This form marks a
            // release by button bits of 3.
            reports_.push_back({cb, cx, cy, (cb & 3) != 3});
            Consume(6);
            return Match::kDone;
        }
        // CSI: parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, a final
        // byte 0x40-0x7E.
        std::size_t i = 2;
        while (i < pending_.size()) {
            unsigned char c = static_cast<unsigned char>(pending_[i]);
            if (c >= 0x40 && c <= 0x7E) break;
            // The offending byte itself stays in the buffer, so an Esc that interrupts a sequence
            // can start the next one.
            if (c < 0x20 || c > 0x3F || i >= kMaxSequence) {
                Consume(i);  // not a sequence a key sends: dropped
                return Match::kDone;
            }
            ++i;
        }
        if (i >= pending_.size()) {
            if (!final) return Match::kNeedMore;
            Consume(pending_.size());
            return Match::kDone;
        }
        char fin = pending_[i];
        std::string params = pending_.substr(2, i - 2);
        Consume(i + 1);
        // SGR mouse report: ESC [ < 0 ; 10 ; 5 M is the left button pressed at column 10, row 5,
        // and a final 'm' is its release.
        if (!params.empty() && params[0] == '<') {
            if (fin != 'M' && fin != 'm') return Match::kDone;
            int v[3] = {0, 0, 0};
            int n = 0;
            for (std::size_t k = 1; k < params.size() && n < 3; ++k) {
                char c = params[k];
                if (c >= '0' && c <= '9') {
                    // The cap keeps a long run of digits from overflowing the int.
                    v[n] = std::min(v[n] * 10 + (c - '0'), 100000);
                } else if (c == ';') {
                    ++n;
                } else {
                    return Match::kDone;
                }
            }
            // n counts the semicolons, so a report with fewer or more than three numbers is
            // ignored.
            if (n == 2) reports_.push_back({v[0], v[1], v[2], fin == 'M'});
            return Match::kDone;
        }
        if (!params.empty() && (params[0] < '0' || params[0] > ';')) return Match::kDone;  // replies
        int first = 0;
        // Only the first number is read. ESC [ 1 ; 5 A stops at the semicolon and gives plain Up,
        // without its modifier.
        for (char c : params) {
            if (c < '0' || c > '9') break;
            first = std::min(first * 10 + (c - '0'), 10000);
        }
        if (std::uint8_t code = ScanOfSequence(fin, first)) PushExtended(keys, code);
        return Match::kDone;
    }

    if (second == 'O') {  // SS3: ESC O [modifier digits] final
        std::size_t i = 2;
        while (i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9' && i < 4) ++i;
        if (i >= pending_.size()) {
            if (!final) return Match::kNeedMore;
            // ESC O with nothing after it by the timeout is Alt+O; with digits after it, it is an
            // unfinished sequence and is dropped.
            if (pending_.size() == 2) {
                PushExtended(keys, scan::AltLetter('O'));
                Consume(2);
            } else {
                Consume(pending_.size());
            }
            return Match::kDone;
        }
        char fin = pending_[i];
        Consume(i + 1);
        if (fin == 'M') {
            keys.push_back(13);  // keypad Enter
        } else if (std::uint8_t code = ScanOfSequence(fin, 0)) {
            PushExtended(keys, code);
        }
        return Match::kDone;
    }

    // ESC x is Alt+X, scan code 45. Alt+O does not get here, because ESC O is handled above.
    if (std::uint8_t code = scan::AltLetter(second)) {
        PushExtended(keys, code);
        Consume(2);
        return Match::kDone;
    }
    if (std::uint8_t code = AltOther(second)) {
        PushExtended(keys, code);
        Consume(2);
        return Match::kDone;
    }
    // Esc followed by anything else (another Esc included): the Esc, then
    // the rest on its own.
    return loneEscape();
}

}  // namespace platform
