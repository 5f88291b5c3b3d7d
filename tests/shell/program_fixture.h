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

namespace program_test {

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
        if (!install_.empty()) fs::remove_all(install_, ec);
    }
    // An installed copy of build/tilberon in a folder of its own, with the
    // given shell script as its sibling tilbero1; Start runs that copy.
    void InstallWithSibling(const std::string& script) {
        char pattern[] = "/tmp/tilberon-bin-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        install_ = pattern;
        fs::copy_file(fs::path(TILBERON_BINARY_DIR) / "tilberon", install_ / "tilberon");
        WriteFile(install_ / "tilbero1", script);
        fs::permissions(install_ / "tilbero1", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
    // Starts build/tilberon (or the installed copy) in the test's folder.
    pty_harness::PtySession& Start(int rows = 25, int cols = 80) {
        pty_harness::LaunchOptions options;
        options.program =
            install_.empty() ? std::string(TILBERON_BINARY_DIR) + "/tilberon" : (install_ / "tilberon").string();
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
    fs::path install_;
    std::unique_ptr<pty_harness::PtySession> session_;
};

}  // namespace program_test
