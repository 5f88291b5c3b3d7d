// A device for tests on the screen model: it plays a script poll by poll.
// Each step of the script is what one waiting poll of the machine delivers
// (a key read without waiting that found the buffer empty): keys, and
// optionally a new mouse state. Polls that only collect (the mouse poll,
// the keyboard flush) see the current state without moving on. When the script runs out the device
// throws ScriptEnded, so a loop that would wait for ever ends the test.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/device.h"
#include "screen/screen.h"
#include "ui/machine.h"

namespace testing_support {

struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("input script ended") {}
};

struct Step {
    std::string keys;                           // bytes; "\0" + scan for extended keys
    std::optional<platform::MouseState> mouse;  // a new mouse state
};

class ScriptedDevice : public platform::Device {
public:
    explicit ScriptedDevice(bool mouse = true) { mouse_.present = mouse; }

    // Adds steps: keys typed, then a mouse state, then an empty poll.
    ScriptedDevice& Keys(const std::string& keys) {
        steps_.push_back({keys, std::nullopt});
        return *this;
    }
    ScriptedDevice& Key(std::uint8_t scanCode) { return Keys(std::string("\0", 1) + static_cast<char>(scanCode)); }
    ScriptedDevice& Mouse(int row, int col, bool left = false, bool right = false) {
        platform::MouseState m;
        m.present = mouse_.present;
        m.known = true;
        m.row = row;
        m.col = col;
        m.left = left;
        m.right = right;
        steps_.push_back({"", m});
        return *this;
    }
    // A click: pressed at one poll, released at the next.
    ScriptedDevice& Click(int row, int col) { return Mouse(row, col, true).Mouse(row, col, false); }
    ScriptedDevice& Idle(int polls = 1) {
        for (int i = 0; i < polls; ++i) steps_.push_back({"", std::nullopt});
        return *this;
    }
    // Keys that are in the buffer before the first poll.
    ScriptedDevice& Preload(const std::string& keys) {
        preload_ += keys;
        return *this;
    }

    void Pump(std::deque<std::uint8_t>& keys, platform::MouseState& mouse, int waitMs) override {
        if (!started_) {
            started_ = true;
            mouse = mouse_;
            for (char c : preload_) keys.push_back(static_cast<std::uint8_t>(c));
            if (!preload_.empty()) return;  // the first pump delivers what was typed before
        }
        if (waitMs == platform::kCollectOnly || !keys.empty()) return;
        if (steps_.empty()) throw ScriptEnded();
        Step step = steps_.front();
        steps_.pop_front();
        for (char c : step.keys) keys.push_back(static_cast<std::uint8_t>(c));
        if (step.mouse) mouse = *step.mouse;
        ++pumps_;
    }
    void Present(const video::Screen& screen, bool) override {
        ++frames_;
        lastFrame_ = screen;
    }
    // The screen as last shown: what the user saw at the last poll.
    const video::Screen& lastFrame() const { return lastFrame_; }
    void Beep() override { ++beeps_; }

    int beeps() const { return beeps_; }
    int frames() const { return frames_; }
    bool finished() const { return steps_.empty(); }

private:
    std::deque<Step> steps_;
    video::Screen lastFrame_;
    std::string preload_;
    platform::MouseState mouse_;
    bool started_ = false;
    int beeps_ = 0;
    int frames_ = 0;
    int pumps_ = 0;
};

// Installs a fresh machine on a scripted device and gives the device.
inline ScriptedDevice& InstallScriptedMachine(bool mouse = true) {
    auto device = std::make_unique<ScriptedDevice>(mouse);
    ScriptedDevice& ref = *device;
    ui::InstallMachine(std::make_unique<ui::Machine>(std::move(device)));
    return ref;
}

}  // namespace testing_support
