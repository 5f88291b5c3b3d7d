// A test that makes the whole site of one crafted tree, on the day the
// tests count from, and reads its pages.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pagegen/generator.h"
#include "pagegen_fixture.h"
#include "text/today.h"

namespace pagegen_test {

class SiteOfTree : public ::testing::Test {
protected:
    // onDrive: files put on the drive before the run, by their path there.
    explicit SiteOfTree(const char* gedcom, std::map<std::string, std::string> onDrive = {})
        : gedcom_(gedcom), onDrive_(std::move(onDrive)) {}
    void SetUp() override {
        text::SetDateSource([] { return text::Date{24, 12, 2026}; });
        drive_.Prepare(gedcom_);
        for (const auto& [path, bytes] : onDrive_) {
            fs::create_directories((drive_.root() / path).parent_path());
            WriteFile(drive_.root() / path, bytes);
        }
        summary_ = pagegen::GenerateSite(nullptr);
        files_ = drive_.SiteFiles();
    }
    void TearDown() override { text::SetDateSource({}); }
    const std::string& Page(const std::string& name) {
        auto it = files_.find(name);
        if (it == files_.end()) {
            ADD_FAILURE() << "no page " << name;
            static const std::string none;
            return none;
        }
        return it->second;
    }
    static bool Has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }
    // The text of a page in order: where a comes before b.
    static bool Before(const std::string& page, const std::string& a, const std::string& b) {
        std::size_t i = page.find(a), j = page.find(b);
        return i != std::string::npos && j != std::string::npos && i < j;
    }

    const char* gedcom_;
    std::map<std::string, std::string> onDrive_;
    TempDrive drive_;
    pagegen::SiteSummary summary_;
    std::map<std::string, std::string> files_;
};

}  // namespace pagegen_test
