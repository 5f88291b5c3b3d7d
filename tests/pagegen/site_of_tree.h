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
    explicit SiteOfTree(const char* gedcom) : gedcom_(gedcom) {}
    void SetUp() override {
        text::SetDateSource([] { return text::Date{24, 12, 2026}; });
        drive_.Prepare(gedcom_);
        pagegen::GenerateSite(nullptr);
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
    TempDrive drive_;
    std::map<std::string, std::string> files_;
};

}  // namespace pagegen_test
