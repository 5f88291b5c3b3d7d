// The text-mode user-interface toolkit: framed windows that save and restore
// the screen beneath them, command buttons, the one-row menu bar with its
// drop-down menus, and the mouse. Coordinates of a window are those of its
// interior; positions inside a window count from 1.
#pragma once

#include <string>

namespace ui {

constexpr int kMaxWindows = 10;
constexpr int kMaxMenus = 10;
constexpr int kMaxMenuItems = 20;

// How UiWindowPrint places a text on the print row: centred is the one mode
// the program uses.
enum class PrintMode { kCentred = 4 };
// A command button's look: its arrows in the text colours, or in the
// highlight colour for the default button.
enum class ButtonState { kNormal = 1, kDefault = 2 };
// The kinds of button: the command button, drawn "◄ text ►".
enum class ButtonType { kCommand = 1 };
// A menu entry's state.
enum class EntryState { kDisabled = 0, kEnabled = 1 };
// What UiMenuQuery is asked.
enum class MenuQuery {
    kTakeMenu = 0,   // the chosen menu's number, the choice taken (0 when none is pending)
    kTakenItem = 1,  // the entry of the choice last taken
    kPending = 2,    // -1 when a choice is pending, else 0
};

// Creates the toolkit's tables (windows, menus), all empty.
void UiCreateTables();

// Mouse.
void UiMouseStart();
void UiMouseShow();
void UiMouseHide();
struct MousePoll {
    int row = 0;
    int col = 0;
    bool left = false;  // held down
    bool right = false;
};
MousePoll UiMousePoll();

// Windows.
void UiWindowsReset();
int UiFreeWindowHandle();
struct WindowSpec {
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    int textFore = 0, textBack = 7;
    int frameFore = 0, frameBack = 7;
    int highlight = 15;
    bool movable = false, closable = false, sizable = false, modal = true;
    int frameStyle = 1;
    std::string title;
};
// The program's dialog window over an interior: text and frame 0 on 7,
// highlight 15, not movable, no close box, not resizable, modal, single
// line frame.
WindowSpec DialogWindow(int row1, int col1, int row2, int col2, const std::string& title = std::string());
// Opens the window; nothing happens (false) outside 3 <= row1, row2 <= 24,
// 2 <= col1, col2 <= 79, or for a handle outside 1..10 or in use.
bool UiOpenWindow(int handle, const WindowSpec& params);
void UiCloseWindow(int handle);
bool UiWindowIsOpen(int handle);
// Centred: the text centred on the current window's print row, then the
// print row moves down one, scrolling the interior at its end.
void UiWindowPrint(PrintMode mode, const std::string& text);
void UiWindowRule(int row);
// A command button: "◄ text ►" at that interior row and column; the
// default one has its arrows in the highlight colour. Drawn only.
void UiOpenButton(int handle, ButtonState state, const std::string& text, int row, int col, int row2, int col2,
                  ButtonType type);

// Menu bar.
void UiMenuReset();
void UiMenuSetItem(int menu, int item, EntryState state, const std::string& text, int accessKeyPosition);
void UiMenuLayout();
void UiMenuDraw();
// Reads at most one key and runs the menu interaction; "menu" when a choice
// is pending afterwards, else the key read ("" when none).
std::string UiMenuPollKey();
// See MenuQuery.
int UiMenuQuery(MenuQuery action);
// Menu handling off for good: Alt and clicks on row 1 do nothing.
void UiMenuDisable();
bool UiMenuEnabled();

}  // namespace ui

namespace ui {

// The alert box: a modal framed window over the interior row1..row2,
// col1..col2 with the text split at every "|" and printed in the given mode,
// a rule on the interior's second-last row and up to three command buttons
// on its last row (an empty label1 becomes "OK"; empty label2/label3 mean
// no such button). Gives the number of the button chosen (a click on it, or
// Enter on the current default, which Tab and Shift+Tab move), 0 for Escape
// or a click on the close box. The screen under it is put back.
int UiAlertBox(PrintMode mode, const std::string& text, int row1, int col1, int row2, int col2,
               const std::string& label1, const std::string& label2, const std::string& label3,
               const std::string& title);

}  // namespace ui
