// What the site set-up tests share: a scripted machine with fresh toolkit
// tables, drive C: on a temporary folder, a fixed clock, and no file left
// open afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/device.h"
#include "platform/dos_drive.h"
#include "platform/dos_files.h"
#include "screen/screen.h"
#include "support/files.h"
#include "support/scripted_device.h"
#include "text/today.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace site_testing {

namespace fs = std::filesystem;

using testing_support::ReadFile;

// An extended key as it arrives from the keyboard: byte 0, then its scan code.
inline std::string Ext(std::uint8_t scan) { return std::string("\0", 1) + static_cast<char>(scan); }

inline std::string Padded(const std::string& text, std::size_t width) {
    return (text + std::string(width, ' ')).substr(0, width);
}

class SiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tilberon-site-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        dos::SetDriveRoot(root_.string());
        Install(true);
    }

    void TearDown() override {
        dos::OpenFiles().CloseAll();
        text::SetDateSource({});
        dos::SetDriveRoot(fs::current_path().string());
        if (!root_.empty()) fs::remove_all(root_);
    }

    // A fresh machine (with or without a mouse) and an empty drive C:.
    testing_support::ScriptedDevice& Install(bool mouse) {
        device_ = &testing_support::InstallScriptedMachine(mouse);
        ui::UiCreateTables();
        return *device_;
    }

    // Keys typed in one go.
    testing_support::ScriptedDevice& Type(const std::string& keys) { return device_->Keys(keys); }

    testing_support::ScriptedDevice& device() { return *device_; }
    video::Screen& screen() { return ui::M().screen(); }
    const fs::path& root() const { return root_; }

    // Every window of the toolkit closed.
    static bool NoWindowOpen() {
        for (int h = 1; h <= ui::kMaxWindows; ++h)
            if (ui::UiWindowIsOpen(h)) return false;
        return true;
    }

private:
    testing_support::ScriptedDevice* device_ = nullptr;
    fs::path root_;
};

}  // namespace site_testing
