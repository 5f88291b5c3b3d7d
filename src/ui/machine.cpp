/*
 * Keeps the one current machine and passes input and output between its device and the rest of the
 * program. Pump lets the device fill the key buffer and the mouse state, then copies the pointer
 * to the screen model, which Refresh hands to the device. A machine must be installed before M is
 * called, which throws without one.
 */
#include "ui/machine.h"

#include <stdexcept>

namespace ui {

namespace {
constexpr int kIdleWaitMs = 5;
std::unique_ptr<Machine>& Slot() {
    static std::unique_ptr<Machine> machine;
    return machine;
}
}  // namespace

Machine::Machine(std::unique_ptr<platform::Device> device) : device_(std::move(device)) {}

void Machine::Pump(int waitMs) {
    device_->Pump(keys_, mouse_, waitMs);
    SyncPointer();
}

void Machine::SyncPointer() {
    screen_.pointerKnown = mouse_.present && mouse_.known;
    screen_.pointerRow = mouse_.row;
    screen_.pointerCol = mouse_.col;
}

std::string Machine::ReadKeyNoWait() {
    Refresh();
    // The wait is only for an empty buffer; keys already waiting are read without delay.
    Pump(keys_.empty() ? kIdleWaitMs : 0);
    while (!keys_.empty()) {
        std::string key(1, static_cast<char>(keys_.front()));
        keys_.pop_front();
        if (key[0] == 0 && !keys_.empty()) {
            key.push_back(static_cast<char>(keys_.front()));
            keys_.pop_front();
        }
        bool refused = key.size() == 2 && static_cast<std::uint8_t>(key[1]) == platform::scan::kRefused;
        // An unwanted refused key is dropped and the next one tried, so the result can be empty
        // although a key was waiting.
        if (!refused || wantRefused_) return key;
    }
    return std::string();
}

std::string Machine::WaitKey() {
    for (;;) {
        std::string key = ReadKeyNoWait();
        if (!key.empty()) return key;
    }
}

bool Machine::KeyWaiting() {
    Refresh();
    Pump(keys_.empty() ? kIdleWaitMs : 0);
    return !keys_.empty();
}

void Machine::DiscardKeys() {
    Pump(platform::kCollectOnly);
    keys_.clear();
}

platform::MouseState Machine::PollMouse() {
    Pump(platform::kCollectOnly);
    return mouse_;
}

void Machine::SetMousePosition(int row, int col) {
    mouse_.row = row;
    mouse_.col = col;
    mouse_.known = true;
    SyncPointer();
}

// Presence is tested at the time of the call, so the mouse has to be polled first, as UiMouseStart
// does.
void Machine::ShowPointer(bool shown) { screen_.pointerShown = shown && mouse_.present; }

void Machine::Refresh(bool force) { device_->Present(screen_, force); }

Machine& M() {
    if (!Slot()) throw std::logic_error("no machine installed");
    return *Slot();
}

void InstallMachine(std::unique_ptr<Machine> machine) { Slot() = std::move(machine); }

bool HasMachine() { return Slot() != nullptr; }

}  // namespace ui
