// The one-row menu bar with its drop-down menus.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/device.h"
#include "screen/box_chars.h"
#include "screen/screen.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace ui {

namespace {

// One menu title or entry. An entry whose text is "-" is a separator and cannot be chosen even
// when enabled. accessPos counts from 1; a position outside the text means no access key.
struct Entry {
    bool defined = false;
    EntryState state = EntryState::kDisabled;
    std::string text;
    int accessPos = 0;
    bool separator() const { return text == "-"; }
    bool choosable() const { return defined && state == EntryState::kEnabled && !separator(); }
};

// titleCol is filled in by UiMenuLayout, so the layout must run after the titles are set and
// before the bar is drawn or searched for a click.
struct Menu {
    std::array<Entry, kMaxMenuItems + 1> items;  // item 0 is the title
    int titleCol = 0;                            // column of the title's text
};

// RunMenus records a choice in pending, pendingMenu and pendingItem; UiMenuQuery clears pending
// and keeps the entry in takenItem, so menu and entry can be asked for one after the other.
struct MenuState {
    std::array<Menu, kMaxMenus + 1> menus;  // menus 1..10
    bool enabled = true;
    int fore = 0, back = 7, disabledFore = 8;
    bool pending = false;
    int pendingMenu = 0, pendingItem = 0;
    int takenItem = 0;
    // Button state at the previous poll, so that a held button counts as one press.
    bool leftWasDown = false;
};

MenuState& St() {
    static MenuState state;
    return state;
}

bool TitleDefined(int m) {
    return m >= 1 && m <= kMaxMenus && St().menus[static_cast<std::size_t>(m)].items[0].defined;
}

// For the text "Exit" with accessPos 2 this gives 'X'. Upper case lets the callers compare without
// regard to case; 0 means no key.
char AccessKey(const Entry& e) {
    if (e.accessPos < 1 || e.accessPos > static_cast<int>(e.text.size())) return 0;
    char c = e.text[static_cast<std::size_t>(e.accessPos - 1)];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return c;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::vector<int> DefinedMenus() {
    std::vector<int> out;
    for (int m = 1; m <= kMaxMenus; ++m)
        if (TitleDefined(m)) out.push_back(m);
    return out;
}

// The highest defined number, not the count: with entries 1 and 4 defined it gives 4, and the two
// between take up rows as well.
int LastItem(const Menu& menu) {
    int last = 0;
    for (int i = 1; i <= kMaxMenuItems; ++i)
        if (menu.items[static_cast<std::size_t>(i)].defined) last = i;
    return last;
}

void WriteText(Screen& s, int row, int col, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        int c = col + static_cast<int>(i);
        if (c >= 1 && c <= kCols) s.at(row, c) = Cell{static_cast<std::uint8_t>(text[i]), attr};
    }
}

// The drop-down of one menu: its frame, entries and the screen it covers.
class DropDown {
public:
    // Works out the frame and saves the rows it will cover. With titleCol 3 and the entries "Open"
    // and "Exit", width_ is 4 + 2 = 6, and the frame spans columns 2 to 9 and rows 2 to 5.
    explicit DropDown(int menu) : menu_(menu) {
        const Menu& m = St().menus[static_cast<std::size_t>(menu)];
        last_ = LastItem(m);
        width_ = 0;
        for (int i = 1; i <= last_; ++i)
            width_ = std::max(width_, static_cast<int>(m.items[static_cast<std::size_t>(i)].text.size()));
        width_ += 2;
        left_ = std::max(1, m.titleCol - 1);
        // Two shadow columns stand right of the frame. When they would pass column 80 the box
        // moves left: a width_ of 20 then gives left_ 57, right_ 78 and the shadow in 79 and 80.
        if (left_ + width_ + 1 + 2 > kCols) left_ = std::max(1, kCols - width_ - 3);
        top_ = 2;
        bottom_ = top_ + last_ + 1;
        right_ = left_ + width_ + 1;
        Screen& s = M().screen();
        // Row 1 is saved because Draw highlights the title there, and bottom_ + 1 because of the
        // shadow.
        for (int r = 1; r <= std::min(kRows, bottom_ + 1); ++r)
            for (int c = 1; c <= kCols; ++c) saved_.push_back(s.at(r, c));
    }
    // Puts the cells back in the order they were saved, so both loops must keep the same bounds.
    // RunMenus relies on this at every return and before it opens a neighbouring menu.
    ~DropDown() {
        Screen& s = M().screen();
        std::size_t i = 0;
        for (int r = 1; r <= std::min(kRows, bottom_ + 1); ++r)
            for (int c = 1; c <= kCols; ++c) s.at(r, c) = saved_[i++];
    }
    int last() const { return last_; }

    void Draw(int highlighted) {
        Screen& s = M().screen();
        MenuState& st = St();
        const Menu& m = st.menus[static_cast<std::size_t>(menu_)];
        std::uint8_t frame = MakeAttr(st.fore, st.back);
        std::uint8_t hi = MakeAttr(7, 0);
        // the title shown selected on the bar
        WriteText(s, 1, m.titleCol - 1, " " + m.items[0].text + " ", hi);
        auto put = [&](int r, int c, std::uint8_t ch, std::uint8_t a) {
            if (r >= 1 && r <= kRows && c >= 1 && c <= kCols) s.at(r, c) = Cell{ch, a};
        };
        put(top_, left_, cp437::kTopLeft, frame);
        put(top_, right_, cp437::kTopRight, frame);
        put(bottom_, left_, cp437::kBottomLeft, frame);
        put(bottom_, right_, cp437::kBottomRight, frame);
        for (int c = left_ + 1; c < right_; ++c) {
            put(top_, c, cp437::kHorizontal, frame);
            put(bottom_, c, cp437::kHorizontal, frame);
        }
        for (int i = 1; i <= last_; ++i) {
            const Entry& e = m.items[static_cast<std::size_t>(i)];
            int r = top_ + i;
            if (e.separator()) {
                put(r, left_, cp437::kTeeRight, frame);
                for (int c = left_ + 1; c < right_; ++c) put(r, c, cp437::kHorizontal, frame);
                put(r, right_, cp437::kTeeLeft, frame);
                continue;
            }
            put(r, left_, cp437::kVertical, frame);
            put(r, right_, cp437::kVertical, frame);
            std::uint8_t attr =
                i == highlighted ? hi : (e.state == EntryState::kEnabled ? frame : MakeAttr(st.disabledFore, st.back));
            std::string text = " " + e.text;
            // Padding to the inner width lets the highlight bar reach from frame to frame.
            text.resize(static_cast<std::size_t>(width_), ' ');
            WriteText(s, r, left_ + 1, text, attr);
            // The text starts at left_ + 2, so character 1 is at left_ + 1 + 1. The highlighted
            // row keeps one colour throughout.
            if (e.state == EntryState::kEnabled && i != highlighted && e.accessPos >= 1 &&
                e.accessPos <= static_cast<int>(e.text.size()))
                s.at(r, left_ + 1 + e.accessPos).attr = MakeAttr(15, st.back);
        }
        // shadow
        std::uint8_t shadow = MakeAttr(8, 0);
        for (int r = top_ + 1; r <= bottom_ + 1 && r <= kRows; ++r)
            for (int c = right_ + 1; c <= right_ + 2 && c <= kCols; ++c) s.at(r, c).attr = shadow;
        if (bottom_ + 1 <= kRows)
            for (int c = left_ + 2; c <= right_ && c <= kCols; ++c) s.at(bottom_ + 1, c).attr = shadow;
    }
    // The entry under a screen cell, 0 for none.
    int EntryAt(int row, int col) const {
        // The frame counts as outside. Separators and disabled entries are returned like the
        // others, so callers test choosable themselves.
        if (col <= left_ || col >= right_) return 0;
        int i = row - top_;
        return (i >= 1 && i <= last_) ? i : 0;
    }

private:
    int menu_;
    int last_ = 0, width_ = 0, left_ = 0, top_ = 0, bottom_ = 0, right_ = 0;
    std::vector<Cell> saved_;
};

int TitleAt(int col) {
    for (int m : DefinedMenus()) {
        const Menu& menu = St().menus[static_cast<std::size_t>(m)];
        // One blank on each side belongs to the title, as in the highlight Draw gives it: "File"
        // at column 3 covers columns 2 to 7.
        int first = menu.titleCol - 1;
        int last = menu.titleCol + static_cast<int>(menu.items[0].text.size());
        if (col >= first && col <= last) return m;
    }
    return 0;
}

// Moves on from the given entry, wrapping at both ends, for at most as many steps as there are
// rows. Starting at 0 with step 1 tries entry 1 first; starting at last + 1 with step -1 tries the
// last one first. Gives 0 when nothing can be chosen.
int NextChoosable(const Menu& m, int from, int step, int last) {
    if (last == 0) return 0;
    int i = from;
    for (int n = 0; n < last; ++n) {
        i += step;
        if (i < 1) i = last;
        if (i > last) i = 1;
        if (m.items[static_cast<std::size_t>(i)].choosable()) return i;
    }
    return 0;
}

// Runs the opened menus until an entry is chosen (true) or they are left.
bool RunMenus(int menu, bool byMouse) {
    std::vector<int> menus = DefinedMenus();
    MenuState& st = St();
    int highlighted = byMouse ? 0
                              : NextChoosable(st.menus[static_cast<std::size_t>(menu)], 0, 1,
                                              LastItem(st.menus[static_cast<std::size_t>(menu)]));
    // An opening press is still held, so its release over the title leaves the menu open and a
    // drag onto an entry can choose it.
    bool leftDown = byMouse;
    for (;;) {
        // One box per pass of the outer loop: leaving the pass restores the screen before the next
        // box saves it.
        DropDown drop(menu);
        const Menu& m = st.menus[static_cast<std::size_t>(menu)];
        int switchTo = 0;
        for (;;) {
            drop.Draw(highlighted);
            platform::MouseState mouse = M().PollMouse();
            // This call also hands the drawn box to the device and waits briefly when no key is
            // there, which keeps the loop from spinning.
            std::string key = M().ReadKeyNoWait();
            if (mouse.present && mouse.known) {
                int entry = drop.EntryAt(mouse.row, mouse.col);
                if (mouse.left) {
                    if (entry && m.items[static_cast<std::size_t>(entry)].choosable()) highlighted = entry;
                    if (mouse.row == 1) {
                        int t = TitleAt(mouse.col);
                        if (t && t != menu) {
                            switchTo = t;
                            highlighted = 0;
                            leftDown = true;
                            break;
                        }
                    }
                    // Only a fresh press closes the menus; dragging a held button outside does
                    // not.
                    if (!leftDown && !entry && mouse.row != 1) {
                        st.leftWasDown = true;
                        return false;  // a press outside the menus leaves them
                    }
                    leftDown = true;
                } else if (leftDown) {
                    // A release chooses the entry under the pointer if it can be chosen; over
                    // anything else the menu stays open.
                    leftDown = false;
                    if (entry && m.items[static_cast<std::size_t>(entry)].choosable()) {
                        st.pendingMenu = menu;
                        st.pendingItem = entry;
                        st.pending = true;
                        return true;
                    }
                }
            }
            if (key.empty()) continue;
            if (key.size() == 2 && key[0] == 0) {
                auto code = static_cast<std::uint8_t>(key[1]);
                std::size_t pos = static_cast<std::size_t>(std::find(menus.begin(), menus.end(), menu) - menus.begin());
                if (code == platform::scan::kLeft || code == platform::scan::kRight) {
                    std::size_t n = menus.size();
                    // pos is unsigned, so n is added before subtracting: from 0 of 3 menus, Left
                    // gives (0 + 3 - 1) % 3 = 2.
                    pos = code == platform::scan::kLeft ? (pos + n - 1) % n : (pos + 1) % n;
                    if (menus[pos] != menu) {
                        switchTo = menus[pos];
                        highlighted = NextChoosable(st.menus[static_cast<std::size_t>(switchTo)], 0, 1,
                                                    LastItem(st.menus[static_cast<std::size_t>(switchTo)]));
                        break;
                    }
                } else if (code == platform::scan::kDown) {
                    highlighted = NextChoosable(m, highlighted, 1, drop.last());
                } else if (code == platform::scan::kUp) {
                    highlighted = NextChoosable(m, highlighted == 0 ? drop.last() + 1 : highlighted, -1, drop.last());
                } else if (code == platform::scan::kF10) {
                    return false;
                }
                continue;
            }
            char c = key[0];
            if (c == 27) return false;
            if (c == 13) {
                if (highlighted && m.items[static_cast<std::size_t>(highlighted)].choosable()) {
                    st.pendingMenu = menu;
                    st.pendingItem = highlighted;
                    st.pending = true;
                    return true;
                }
                continue;
            }
            // Here the plain letter is enough, without Alt; when entries share one, the lowest
            // number wins.
            for (int i = 1; i <= drop.last(); ++i) {
                const Entry& e = m.items[static_cast<std::size_t>(i)];
                if (e.choosable() && AccessKey(e) == Upper(c)) {
                    st.pendingMenu = menu;
                    st.pendingItem = i;
                    st.pending = true;
                    return true;
                }
            }
        }
        menu = switchTo;
    }
}

}  // namespace

void UiMenuReset() {
    // This also turns menu handling on again after UiMenuDisable and drops a pending choice.
    MenuState& st = St();
    st = MenuState{};
}

void UiMenuSetItem(int menu, int item, EntryState state, const std::string& text, int accessKeyPosition) {
    if (menu < 1 || menu > kMaxMenus || item < 0 || item > kMaxMenuItems) return;
    Entry& e = St().menus[static_cast<std::size_t>(menu)].items[static_cast<std::size_t>(item)];
    e.defined = true;
    e.state = state;
    e.text = text;
    e.accessPos = accessKeyPosition;
}

void UiMenuLayout() {
    // Two columns separate the titles: "File" at column 3 puts the next one at 3 + 4 + 2 = 9. A
    // menu without a title takes no room.
    int col = 3;
    for (int m = 1; m <= kMaxMenus; ++m) {
        Menu& menu = St().menus[static_cast<std::size_t>(m)];
        if (!menu.items[0].defined) continue;
        menu.titleCol = col;
        col += static_cast<int>(menu.items[0].text.size()) + 2;
    }
}

void UiMenuDraw() {
    Screen& s = M().screen();
    MenuState& st = St();
    for (int c = 1; c <= kCols; ++c) s.at(1, c) = Cell{' ', MakeAttr(st.fore, st.back)};
    for (int m : DefinedMenus()) {
        const Menu& menu = st.menus[static_cast<std::size_t>(m)];
        std::uint8_t attr = MakeAttr(menu.items[0].state == EntryState::kEnabled ? st.fore : st.disabledFore, st.back);
        WriteText(s, 1, menu.titleCol, menu.items[0].text, attr);
    }
}

std::string UiMenuPollKey() {
    MenuState& st = St();
    platform::MouseState mouse = M().PollMouse();
    std::string key = M().ReadKeyNoWait();
    // Compared with the previous poll, so this must come before leftWasDown is updated.
    bool press = mouse.present && mouse.known && mouse.left && !st.leftWasDown;
    st.leftWasDown = mouse.present && mouse.left;
    if (!st.enabled) return key;
    // The choice stays pending, and is reported at each poll, until UiMenuQuery takes it.
    if (st.pending) return "menu";
    int open = 0;
    bool byMouse = false;
    if (press && mouse.row == 1) {
        open = TitleAt(mouse.col);
        byMouse = open != 0;
    } else if (key.size() == 2 && key[0] == 0) {
        auto code = static_cast<std::uint8_t>(key[1]);
        if (code == platform::scan::kF10) {
            std::vector<int> menus = DefinedMenus();
            if (!menus.empty()) open = menus.front();
        } else if (char letter = platform::scan::LetterOfAlt(code)) {
            for (int m : DefinedMenus())
                if (AccessKey(st.menus[static_cast<std::size_t>(m)].items[0]) == letter) {
                    open = m;
                    break;
                }
        }
    }
    if (open) {
        RunMenus(open, byMouse);
        // A press that closed the menus may still be held; recording it keeps the next poll from
        // taking it as a new one.
        st.leftWasDown = M().PollMouse().left;
        UiMenuDraw();
    }
    // When the menus are left without a choice, the key that opened them is returned.
    return st.pending ? std::string("menu") : key;
}

int UiMenuQuery(MenuQuery action) {
    MenuState& st = St();
    switch (action) {
        case MenuQuery::kTakeMenu: {
            if (!st.pending) return 0;
            // A choice is taken once: a second kTakeMenu gives 0, while kTakenItem goes on giving
            // the entry.
            st.pending = false;
            st.takenItem = st.pendingItem;
            return st.pendingMenu;
        }
        case MenuQuery::kTakenItem: return st.takenItem;
        case MenuQuery::kPending: return st.pending ? -1 : 0;
    }
    return 0;
}

void UiMenuDisable() { St().enabled = false; }

bool UiMenuEnabled() { return St().enabled; }

}  // namespace ui
