// The compatibility check: the product and verdict of a header, and each
// verdict's alert and answers on the screen model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_end.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "screen/screen.h"
#include "site/check_gedcom_source.h"
#include "support/scripted_device.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace {

using gedcom::Verdict;

// Feeds the lines to ScanHeader through its callback, where false means end of input. The optional
// count tells how many lines the scan asked for and got, which shows where it stopped.
gedcom::HeaderScan Scan(const std::vector<std::string>& lines, std::size_t* read = nullptr) {
    std::size_t i = 0;
    gedcom::HeaderScan scan = gedcom::ScanHeader([&](std::string& line) {
        if (i == lines.size()) return false;
        line = lines[i++];
        return true;
    });
    if (read) *read = i;
    return scan;
}

TEST(SourceCheck, VerdictOfHeaders) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        bool versionFound;
        std::string product;
        Verdict verdict;
    };
    // The product is the last source value before the version line, a blank, then the version,
    // cleaned up before the lookup: "FSB" and "3,0" give "FSB 3.0". With no source line yet, the
    // version stands alone. Without a version line the product stays empty even if a source was
    // read, so versionFound is what separates that from a version line with empty values.
    const Row rows[] = {
        {"four-letter tag: its blank is squashed away",
         {"0 HEAD", "1 SOUR HEREDIS", "2 VERS 98 PC 4.0"},
         true,
         "HEREDIS 98 PC 4.0",
         Verdict::kNeedsTreatment},
        {"comma made point", {"1 SOUR FSB", "2 VERS 3,0"}, true, "FSB 3.0", Verdict::kCompatible},
        {"Windows è (232) and a trailing date",
         {"1 SOUR Parent\xE8le  ", "2 VERS Version 2.5.1a 12/03/1999"},
         true,
         "Parent\x8Ale Version 2.5.1a",
         Verdict::kNeedsTreatment},
        {"version before any source", {"0 HEAD", "2 VERS 5.5", "1 SOUR FSB"}, true, "5.5", Verdict::kUntested},
        {"the second of two source lines counts",
         {"1 SOUR AGF", "1 SOUR FSB", "2 VERS 2.02"},
         true,
         "FSB 2.02",
         Verdict::kCompatible},
        {"letter case counts", {"1 SOUR heredis", "2 VERS 98 PC 4.0"}, true, "heredis 98 PC 4.0", Verdict::kUntested},
        {"a product the table does not list",
         {"1 SOUR Gramps", "2 VERS 5.1.5"},
         true,
         "Gramps 5.1.5",
         Verdict::kUntested},
        {"a listed untested product",
         {"1 SOUR BROSKEEP", "2 VERS 5.2 WINDOWS"},
         true,
         "BROSKEEP 5.2 WINDOWS",
         Verdict::kUntested},
        {"not working", {"1 SOUR AGF", "2 VERS 2.00"}, true, "AGF 2.00", Verdict::kNotWorking},
        {"runs of blanks squashed",
         {"1 SOUR  GENEATIQUE_POUR_WINDOWS  ", "2 VERS 97.2   32  bits"},
         true,
         "GENEATIQUE_POUR_WINDOWS 97.2 32 bits",
         Verdict::kNeedsTreatment},
        {"empty values", {"1 SOUR", "2 VER"}, true, "", Verdict::kUntested},
        {"a header without a version line", {"0 HEAD", "1 CHAR ANSI", "1 SOUR FSB"}, false, "", Verdict::kUntested},
        {"an empty file", {}, false, "", Verdict::kUntested},
    };
    for (const Row& r : rows) {
        gedcom::HeaderScan scan = Scan(r.lines);
        EXPECT_EQ(scan.versionFound, r.versionFound) << r.name;
        EXPECT_EQ(scan.product, r.product) << r.name;
        EXPECT_EQ(scan.verdict, r.verdict) << r.name;
    }
}

TEST(SourceCheck, ScanStopsAtTheFirstVersionLine) {
    std::size_t read = 0;
    gedcom::HeaderScan scan = Scan({"1 SOUR FSB", "2 VERS 3.0", "2 VERS 2.02", "1 SOUR AGF"}, &read);
    // Two lines read, not four: the later version and source lines are never asked for, so they
    // cannot alter the product.
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(scan.product, "FSB 3.0");
}

TEST(SourceCheck, TableOfTestedProducts) {
    ASSERT_EQ(gedcom::kTestedProducts.size(), 25u);
    EXPECT_STREQ(gedcom::kTestedProducts[0].text, "AGF 2.00");
    EXPECT_STREQ(gedcom::kTestedProducts[20].text, "Parent\x8Ale Version 2.5.1a");
    EXPECT_STREQ(gedcom::kTestedProducts[24].text, "Win Genealogic 4.10");
    // Indexed by the verdict's numeric value, so the four verdicts must stay within 0 to 3. The
    // counts below add up to the 25 entries: 16 + 2 + 4 + 3.
    int count[4] = {0, 0, 0, 0};
    for (const gedcom::TestedProduct& p : gedcom::kTestedProducts) {
        ++count[static_cast<int>(p.verdict)];
        // Each text must lead back to its own verdict; the same text listed twice with different
        // verdicts would fail here.
        EXPECT_EQ(gedcom::LookUpProduct(p.text), p.verdict) << p.text;
    }
    EXPECT_EQ(count[static_cast<int>(Verdict::kUntested)], 16);
    EXPECT_EQ(count[static_cast<int>(Verdict::kCompatible)], 2);
    EXPECT_EQ(count[static_cast<int>(Verdict::kNotWorking)], 4);
    EXPECT_EQ(count[static_cast<int>(Verdict::kNeedsTreatment)], 3);
}

// A scripted device that keeps the screen as last shown.
class SnapshotDevice : public testing_support::ScriptedDevice {
public:
    void Present(const video::Screen& screen, bool force) override {
        // Only the first frame is copied, since the alert is gone from the screen by the time the
        // check returns. The base class still gets every frame.
        if (!shown) shown = screen;
        ScriptedDevice::Present(screen, force);
    }
    std::optional<video::Screen> shown;  // the first screen shown
};

// Each test gets its own temporary folder as the DOS drive's root, so GEDCOM.GED is looked for
// there and nothing outside it is touched.
class CheckOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/tilberon-check-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        dos::SetDriveRoot(dir_);
        Reset();
    }
    // A fresh machine and program state.
    void Reset() {
        auto device = std::make_unique<SnapshotDevice>();
        // The machine takes ownership of the device just below; the plain pointer is kept so that
        // a test can add keys and look at the frame. It must be taken before the move, and a later
        // Reset replaces it.
        device_ = device.get();
        ui::InstallMachine(std::make_unique<ui::Machine>(std::move(device)));
        ui::UiCreateTables();
        // The machine has met its mouse, as after the title screen.
        device_->Idle();
        ui::M().PollMouse();
    }
    void TearDown() override {
        // Files are closed before their folder is removed, and the table of open files, shared by
        // the tests, is left empty for the next one.
        dos::OpenFiles().CloseAll();
        std::system(("rm -rf " + dir_).c_str());
    }
    // Binary mode keeps the line ends as given, which matters because the cases use CR LF, LF and
    // CR alone. The temporary stream is closed at the end of the statement, so the content is on
    // disk before the check opens it.
    void WriteGedcom(const std::string& content) { std::ofstream(dir_ + "/GEDCOM.GED", std::ios::binary) << content; }
    // Runs the check; true when it ended the program (status 0).
    bool Run() {
        try {
            // When the check ends the program by throwing, this assignment does not happen and
            // decision_ keeps its former value; callers look at it only after a false result.
            decision_ = site::CheckGedcomSource();
        } catch (const app::ProgramEnd& end) {
            EXPECT_EQ(end.status, 0);
            return true;
        }
        return false;
    }
    std::string dir_;
    // Not owned: it points into the installed machine and is valid until the next Reset.
    SnapshotDevice* device_ = nullptr;
    site::SourceDecision decision_;
};

TEST_F(CheckOnScreen, EachVerdictsAlertAndAnswers) {
    const std::string untested = "|n'a pas \x82t\x82 test\202e||souhaitez vous Continuez";
    // An empty title, text or buttons means that part of the alert is not compared; those rows
    // test only the answer. The value of wanted counts only where ends is false.
    struct Row {
        const char* name;
        std::string header;
        std::string keys;
        bool ends;
        bool wanted;
        std::string title;
        std::vector<std::string> text;  // the alert's lines, rows 11 on
        std::string buttons;            // row 17
    };
    const std::string noOui = "\x11 Non \x10";
    // Escape does not mean the same in every alert: for an untested product it goes on with the
    // treatment, while for one that needs treatment it ends the program. Enter takes the first
    // button, which is "Non" in the first case and "Continuer" in the second. A compatible product
    // is the one case that goes on with the file left as it is.
    const Row rows[] = {
        {"untested, Enter: the first button, Non",
         "1 SOUR Gramps\r\n2 VERS 5.1\r\n",
         "\r",
         true,
         false,
         " la compatibilit\x82 de Gramps 5.1 ",
         {"", "n'a pas \x82t\x82 test\202e", "", "souhaitez vous Continuez"},
         "\x11 Oui \x10"},
        {"untested, Escape: go on", "1 SOUR Gramps\r\n2 VERS 5.1\r\n", "\x1b", false, true, "", {}, ""},
        {"untested, Oui", "1 SOUR Gramps\r\n2 VERS 5.1\r\n", "\t\r", false, true, "", {}, ""},
        {"not working, Non",
         "1 SOUR AGF\n2 VERS 2.00\n",
         "\r",
         true,
         false,
         " la compatibilit\x82 de AGF 2.00 ",
         {"", "a \x82t\x82 test\202e et ne fonctionne pas", "", "souhaitez vous Continuez"},
         "\x11 Oui \x10"},
        {"not working, Oui", "1 SOUR AGF\n2 VERS 2.00\n", "\t\r", false, true, "", {}, ""},
        {"compatible: one button, the file as it is",
         "1 SOUR FSB\r2 VERS 3,0\r",
         "\r",
         false,
         false,
         " FSB 3.0 ",
         {"", "est compatible avec TILBERON", "", "nous contacter en cas de probl\x8Ame"},
         "\x11 Continuer \x10"},
        {"needs treatment, Continuer",
         "1 SOUR HEREDIS\r\n2 VERS 98 PC 4.0\r\n",
         "\r",
         false,
         true,
         " HEREDIS 98 PC 4.0 ",
         {"", "est compatible avec TILBERON", "mais necessite un petit traitement",
          "les caract\x8Ares accentu\x82s risquent d'\x88tre modifi\x82s"},
         "\x11 Abandonner \x10"},
        {"needs treatment, Abandonner", "1 SOUR HEREDIS\r\n2 VERS 98 PC 4.0\r\n", "\t\r", true, false, "", {}, ""},
        {"needs treatment, Escape ends", "1 SOUR HEREDIS\r\n2 VERS 98 PC 4.0\r\n", "\x1b", true, false, "", {}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Reset();
        WriteGedcom("0 HEAD\r\n" + r.header + "1 CHAR ANSI\r\n0 TRLR\r\n");
        // The keys go in after Reset, which has just replaced the device; given earlier they would
        // be lost with the old one.
        device_->Keys(r.keys);
        // The home page file is still open when the check starts.
        dos::OpenFiles().OpenForOutput(3, "INDEX.HTM");
        // Cleared so that an answer from the case before cannot pass for this one's.
        decision_ = {};
        EXPECT_EQ(Run(), r.ends);
        if (!r.ends) {
            EXPECT_EQ(decision_.normalise, r.wanted);
            EXPECT_EQ(decision_.stem, "GEDCOM");
        }
        // Zero on both ways out: the check closes the home page file opened above as well as the
        // GEDCOM it read itself, even when the program ends.
        EXPECT_EQ(dos::OpenFiles().OpenCount(), 0);
        // ASSERT, because the frame is dereferenced on the next line.
        ASSERT_TRUE(device_->shown.has_value());
        const video::Screen& s = *device_->shown;
        EXPECT_TRUE(s.pointerShown) << "pointer shown while the alert is up";
        if (!r.title.empty()) {
            EXPECT_THAT(s.Text(10), testing::HasSubstr(r.title));
        }
        for (std::size_t i = 0; i < r.text.size(); ++i) {
            // Line i of the alert is on screen row 11 + i, so the second text is read from row 12.
            // Blanks at both ends are cut before comparing, so the centring is not tested here,
            // and a wholly blank row counts as "".
            std::string row = s.Text(11 + static_cast<int>(i), 10, 71);
            std::size_t first = row.find_first_not_of(' ');
            std::string shown =
                first == std::string::npos ? "" : row.substr(first, row.find_last_not_of(' ') - first + 1);
            EXPECT_EQ(shown, r.text[i]) << "line " << i + 1;
        }
        if (!r.buttons.empty()) {
            EXPECT_THAT(s.Text(17), testing::HasSubstr(r.buttons));
        }
        // The first button of the other alerts must be absent, which shows that this alert offers
        // no refusal.
        if (r.buttons == "\x11 Continuer \x10") {
            EXPECT_THAT(s.Text(17), testing::Not(testing::HasSubstr(noOui))) << "one button only";
        }
        if (r.ends) {
            // The refusal exit hands the screen back: 7 on 0, cleared.
            EXPECT_EQ(ui::M().screen().at(12, 40), (video::Cell{' ', video::MakeAttr(7, 0)}));
        } else {
            EXPECT_FALSE(ui::M().screen().pointerShown);
        }
        // Normally nothing is left to close; after a failed count this keeps the leftover from
        // spoiling the cases that follow.
        dos::OpenFiles().CloseAll();
    }
}

TEST_F(CheckOnScreen, NoVersionLineNoAlert) {
    // Both contents run on the machine from SetUp, whose script is empty: an alert waiting for an
    // answer would run out of events. Writing replaces the file, so the second content is not
    // added to the first.
    for (const char* content : {"", "0 HEAD\r\n1 CHAR ANSI\r\n"}) {
        WriteGedcom(content);
        decision_ = {};
        EXPECT_FALSE(Run());
        EXPECT_FALSE(decision_.normalise);
        EXPECT_FALSE(device_->shown.has_value()) << "no alert, no poll";
        EXPECT_EQ(dos::OpenFiles().OpenCount(), 0);
    }
}

TEST_F(CheckOnScreen, MissingFileIsFileNotFoundSayingWhere) {
    // No GEDCOM.GED is written, so the new folder is empty. A plain try block is used instead of
    // EXPECT_THROW because the code and both texts of the error are examined afterwards.
    try {
        site::CheckGedcomSource();
        FAIL() << "no error";
    } catch (const dos::DosError& e) {
        EXPECT_EQ(e.code(), dos::kFileNotFound);
        EXPECT_STREQ(e.what(), "File not found");
        // The report keeps its line; the next one says which file, and where.
        EXPECT_EQ(e.detail(),
                  "GEDCOM.GED introuvable dans le dossier " + dir_ +
                      " : le programme le cherche dans le dossier o\u00f9 il est lanc\u00e9 (sous ce nom, en "
                      "majuscules ou en minuscules).");
    }
    // The error comes before any alert is drawn.
    EXPECT_FALSE(device_->shown.has_value());
}

}  // namespace
