// A terminal screen in memory: bytes a program writes go in, cells come out
// (character, colours as RGB, attributes), read through libvterm.
#pragma once

#include <string>
#include <string_view>

#include <vterm.h>

#include "screen/screen.h"

namespace pty_harness {

struct VtCell {
    char32_t ch = U' ';  // a blank cell reads as a space
    video::Rgb fore{0, 0, 0};
    video::Rgb back{0, 0, 0};
    bool blink = false;
    bool reverse = false;
    bool bold = false;
};

class VtScreen {
public:
    VtScreen(int rows, int cols);
    ~VtScreen();
    VtScreen(const VtScreen&) = delete;
    VtScreen& operator=(const VtScreen&) = delete;

    void Feed(std::string_view bytes);
    void Resize(int rows, int cols);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // 1-based. Colours are resolved to RGB (indexed and default colours
    // through the terminal's palette).
    VtCell Cell(int row, int col) const;
    // The characters of a row in UTF-8, trailing blanks kept.
    std::string RowText(int row) const;
    // Every row, each ended by '\n'.
    std::string Text() const;
    bool Contains(std::string_view utf8) const;

    bool cursorVisible() const { return cursorVisible_; }
    bool altScreen() const { return altScreen_; }
    int cursorRow() const;  // 1-based
    int cursorCol() const;

    // What the terminal answers (to status queries), for the program.
    std::string TakeReplies();

private:
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user);
    static void Output(const char* s, std::size_t len, void* user);

    VTerm* vt_;
    VTermScreen* screen_;
    int rows_, cols_;
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    std::string replies_;
};

}  // namespace pty_harness
