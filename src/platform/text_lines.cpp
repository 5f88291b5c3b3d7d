#include "platform/text_lines.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos_error.h"

namespace platform {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    LineScanner scanner(text);
    Line line;
    std::string scratch;
    while (scanner.Next(line)) lines.emplace_back(LineText(line, scratch));
    return lines;
}

bool StreamLineReader::Fill() {
    if (eof_) return false;
    for (;;) {
        ssize_t n = ::read(fd_, buf_, sizeof buf_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) dos::ThrowErrno(errno, "ReadLine");
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        if (n == 0) eof_ = true;
        return n > 0;
    }
}

bool StreamLineReader::Next(std::string& line) {
    line.clear();
    if (pos_ == len_ && !Fill()) return false;
    for (;;) {
        while (pos_ < len_) {
            char c = buf_[pos_++];
            if (c == '\n') return true;
            if (c == '\r') {
                if (pos_ == len_ && !Fill()) return true;
                if (buf_[pos_] == '\n') ++pos_;
                return true;
            }
            if (c != '\0') line.push_back(c);
        }
        if (!Fill()) return true;
    }
}

}  // namespace platform
