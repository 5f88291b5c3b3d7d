// The built program in a pseudo-terminal, started in a fresh folder that is
// its drive C:.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "pty/pty_session.h"
#include "support/files.h"

namespace app_test {

namespace fs = std::filesystem;

using testing_support::ReadFile;
using testing_support::WriteFile;

class AppInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tilberon-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        session_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Starts build/tilberon in the test's folder.
    pty_harness::PtySession& Start(int rows = 25, int cols = 80) {
        pty_harness::LaunchOptions options;
        options.program = std::string(TILBERON_BINARY_DIR) + "/tilberon";
        options.workingDir = folder_.string();
        options.rows = rows;
        options.cols = cols;
        std::string error;
        session_ = pty_harness::PtySession::Start(options, &error);
        if (!session_) ADD_FAILURE() << error;
        return *session_;
    }
    // The title window is up, then Enter closes it and the menu bar shows.
    void PastTitle() {
        ASSERT_TRUE(session_->WaitForText("\xE2\x97\x84 OK \xE2\x96\xBA"));  // "◄ OK ►"
        session_->Send(pty_harness::keys::kEnter);
        ASSERT_TRUE(session_->WaitForText("Fichiers"));
        ASSERT_TRUE(session_->WaitForText("GEDCOM => CREATION DE SITE"));
    }
    fs::path folder_;
    std::unique_ptr<pty_harness::PtySession> session_;
};

}  // namespace app_test
