// A drive C: of its own for a test: a fresh folder holding GEDCOM.GED and
// the site folders as TILBERON leaves them, removed again at the end.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos_drive.h"
#include "support/files.h"

namespace pagegen_test {

namespace fs = std::filesystem;

using testing_support::ReadFile;
using testing_support::WriteFile;

// TILBERON's home page: ten lines ending with CR LF.
inline std::string TenLineHomePage() {
    return "<HTML>\r\n<HEAD>\r\n<META NAME=\"Date\" CONTENT=\"22/12/2026\">\r\n"
           "<BODY LINK=\"#0000ff\" VLINK=\"#800080\" BACKGROUND=\"IMAGE1.JPG\">\r\n"
           "<B><FONT SIZE=6 COLOR=\"#000080\"><P ALIGN=\"CENTER\">La Page de G&eacute;n&eacute;alogie</P>\r\n"
           "<B><FONT SIZE=6 COLOR=\"#000080\"><P ALIGN=\"CENTER\">de Jean Martin</P>\r\n"
           "<B><FONT SIZE=4 COLOR=\"#000080\"><P ALIGN=\"CENTER\"><A "
           "HREF=\"mailto:jm@example.org\"><B>Ecrivez-moi</B></A></P></BODY>\r\n"
           "<B><FONT SIZE=4 COLOR=\"#000080\"><P ALIGN=\"CENTER\">mise &agrave; jour le 22/12/2026</P>\r\n"
           "<B><FONT SIZE=3 COLOR=\"#000000\"><P ALIGN=\"CENTER\">Pour les respect des lois, les dates apr&egrave;s "
           "1900 "
           "sont volontairement supprim&eacute;es</P>\r\n\r\n";
}

// The links of every page that do not resolve, as "page -> target".
inline std::vector<std::string> BrokenLinks(const fs::path& site) {
    static const std::regex href("href=\"([^\"]*)\"", std::regex::icase);
    static const std::regex id("id=\"([^\"]*)\"");
    std::vector<std::string> broken;
    for (const auto& e : fs::recursive_directory_iterator(site)) {
        if (e.path().extension() != ".htm" && e.path().extension() != ".html") continue;
        std::string page = ReadFile(e.path());
        std::set<std::string> ids;
        for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it)
            ids.insert((*it)[1]);
        for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator(); ++it) {
            std::string target = (*it)[1];
            if (target.rfind("mailto:", 0) == 0 || target.rfind("https://", 0) == 0) continue;
            bool ok;
            if (target.rfind('#', 0) == 0) {
                ok = ids.count(target.substr(1)) != 0;
            } else {
                std::string file = target.substr(0, target.find('#'));
                fs::path resolved = fs::weakly_canonical(e.path().parent_path() / file);
                ok = fs::is_regular_file(resolved) && resolved.string().rfind(site.string(), 0) == 0;
            }
            if (!ok) broken.push_back(fs::relative(e.path(), site).string() + " -> " + target);
        }
    }
    return broken;
}

class TempDrive {
public:
    TempDrive() {
        std::string pattern = (fs::temp_directory_path() / "pagegen-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        root_ = pattern;
        dos::SetDriveRoot(root_.string());
    }
    ~TempDrive() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }
    fs::path site() const { return root_ / "site"; }

    // GEDCOM.GED, the site folder with its five folders as TILBERON makes
    // them (in small letters), and the home page.
    void Prepare(const std::string& gedcom) {
        WriteFile(root_ / "GEDCOM.GED", gedcom);
        for (const char* d : {"patro", "indiv", "familles", "epoux", "epouses"}) fs::create_directories(site() / d);
        WriteFile(site() / "index.htm", TenLineHomePage());
    }

    // Every file under the site folder, by its path relative to it.
    std::map<std::string, std::string> SiteFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(site()))
            if (e.is_regular_file()) files[fs::relative(e.path(), site()).string()] = ReadFile(e.path());
        return files;
    }

private:
    fs::path root_;
};

// The built tilbero1 as TILBERON starts it, without a terminal.
struct ChildRun {
    int status = -1;
    std::string out, err;
};

// Runs tilbero1 in folder with no arguments, standard input /dev/null and
// standard output and error to files.
// before: run in the child before the generator starts (exit status 77
// from it: the test cannot be made here).
inline ChildRun RunGenerator(const fs::path& folder, const std::function<void()>& before = nullptr) {
    fs::path out = folder.parent_path() / (folder.filename().string() + ".out");
    fs::path err = folder.parent_path() / (folder.filename().string() + ".err");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        if (before) before();
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::string program = std::string(TILBERON_BINARY_DIR) + "/tilbero1";
        char* argv[] = {program.data(), nullptr};
        execv(program.c_str(), argv);
        _exit(121);
    }
    ChildRun r;
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

// Pictures as a camera would leave them: the left half red, the right half
// blue, as RGB pixels and as a JPEG.
inline std::vector<unsigned char> Halves(int width, int height) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = x < width / 2 ? 220 : 20;
            p[1] = 20;
            p[2] = x < width / 2 ? 20 : 220;
        }
    return rgb;
}

inline std::string Jpeg(const std::vector<unsigned char>& rgb, int width, int height) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0), 0);
    std::string jpeg(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

}  // namespace pagegen_test
