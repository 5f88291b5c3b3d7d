/*
 * Wraps a libvterm terminal so that tests can ask what a program's output looks like on screen.
 * Bytes given to Feed are interpreted by the library, which calls back with property changes and
 * with replies meant for the program; those pile up until TakeReplies. Rows and columns are
 * 1-based here and 0-based in the library.
 */
#include "vterm_screen.h"

#include "screen/cp437.h"

namespace pty_harness {

namespace {

// The colour is taken by value because the conversion overwrites it in place.
video::Rgb ToRgb(const VTermScreen* screen, VTermColor colour) {
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return video::Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

}  // namespace

VtScreen::VtScreen(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &VtScreen::Output, this);
    screen_ = vterm_obtain_screen(vt_);
    // The library keeps a pointer to this table, so it must outlive every screen. One table serves
    // them all, since the user pointer tells them apart.
    static VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = &VtScreen::SetTermProp;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    // Comes after the callbacks, so that the cursor's initial visibility is reported to
    // SetTermProp.
    vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() { vterm_free(vt_); }

int VtScreen::SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean;
    return 1;
}

void VtScreen::Output(const char* s, std::size_t len, void* user) {
    static_cast<VtScreen*>(user)->replies_.append(s, len);
}

void VtScreen::Feed(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtScreen::Resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
}

VtCell VtScreen::Cell(int row, int col) const {
    VtCell out;
    VTermScreenCell cell;
    VTermPos pos{row - 1, col - 1};
    // A position outside the screen gives a default VtCell.
    if (row < 1 || col < 1 || row > rows_ || col > cols_ || !vterm_screen_get_cell(screen_, pos, &cell)) return out;
    // A cell never written holds 0; a space in its place keeps the columns of RowText aligned.
    out.ch = cell.chars[0] ? static_cast<char32_t>(cell.chars[0]) : U' ';
    out.fore = ToRgb(screen_, cell.fg);
    out.back = ToRgb(screen_, cell.bg);
    out.blink = cell.attrs.blink;
    out.reverse = cell.attrs.reverse;
    out.bold = cell.attrs.bold;
    return out;
}

std::string VtScreen::RowText(int row) const {
    std::string out;
    for (int c = 1; c <= cols_; ++c) video::AppendUtf8(out, Cell(row, c).ch);
    return out;
}

std::string VtScreen::Text() const {
    std::string out;
    for (int r = 1; r <= rows_; ++r) {
        out += RowText(r);
        out.push_back('\n');
    }
    return out;
}

// Rows are joined with a newline, so text that wraps onto the next row is not found.
bool VtScreen::Contains(std::string_view utf8) const { return Text().find(utf8) != std::string::npos; }

int VtScreen::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int VtScreen::cursorCol() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

std::string VtScreen::TakeReplies() {
    std::string out;
    // The swap empties replies_, so no reply is handed out twice.
    out.swap(replies_);
    return out;
}

}  // namespace pty_harness
