// The DOS machine of this run: the screen model, the keyboard buffer and the
// mouse driver, over the device that shows and feeds them. The console
// operations and the toolkit work on the current machine.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/device.h"
#include "screen/box_chars.h"
#include "screen/screen.h"

namespace ui {

// The toolkit draws in the screen's own terms.
using video::Cell;
using video::kCols;
using video::kRows;
using video::MakeAttr;
using video::Rgb;
using video::Screen;
namespace cp437 = video::cp437;

class Machine {
public:
    explicit Machine(std::unique_ptr<platform::Device> device);

    Screen& screen() { return screen_; }
    platform::Device& device() { return *device_; }

    // INKEY$: "" when no key waits, one byte, or byte 0 and a scan code.
    // An idle poll waits a few milliseconds for input instead of spinning.
    std::string ReadKeyNoWait();
    // Waits until a key is there and reads it.
    std::string WaitKey();
    bool KeyWaiting();
    // Whether ReadKeyNoWait gives the refused key (a character outside the
    // code page) instead of dropping it; the line input wants it.
    void WantRefusedKeys(bool wanted) { wantRefused_ = wanted; }
    // Empties the key buffer without waiting.
    void DiscardKeys();

    // The mouse driver.
    platform::MouseState PollMouse();
    // Sets the pointer's cell (the driver's set-position service); it stands
    // until the next movement is reported.
    void SetMousePosition(int row, int col);
    void ShowPointer(bool shown);

    // Shows the screen now (force) or when a frame is due.
    void Refresh(bool force = false);
    void Beep() { device_->Beep(); }

private:
    void Pump(int waitMs);
    void SyncPointer();

    std::unique_ptr<platform::Device> device_;
    Screen screen_;
    std::deque<std::uint8_t> keys_;
    platform::MouseState mouse_;
    bool wantRefused_ = false;
};

// The machine of this run; tests install their own.
Machine& M();
void InstallMachine(std::unique_ptr<Machine> machine);
bool HasMachine();

}  // namespace ui
