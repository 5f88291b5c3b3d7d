// The relationship finder's data and its page. Only the people the site
// publishes are in the data, each with the parents and spouses that it
// publishes too: a link through a living person is not there at all, for
// the data are read by anyone, and a living person's place between their
// parents and their children is not published anywhere else.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "pagegen/html.h"
#include "pagegen/kinship_script.h"
#include "pagegen/page_inputs.h"
#include "pagegen/pages.h"

namespace pagegen {

namespace {

// Each file is cut once it holds this much.
constexpr std::size_t kLinkFileBytes = 256 * 1024;
constexpr std::size_t kNameFileBytes = 64 * 1024;

// Files of entries, one for each person in order, each cut once it holds
// limit bytes (or one entry): named prefix0.js, prefix1.js ..., each a call
// of parenteGraphe (links) or parenteNoms (names) with its number and its
// entries; starts gets the first person of each. Only where each is cut,
// and a digest of the entries it holds, are worked out here: the entries
// are made again when the file is, and only when that digest changed.
class FileCutter {
public:
    FileCutter(KinshipData& data, std::string& starts, const char* prefix, bool names, std::size_t limit)
        : data_(data), starts_(starts), prefix_(prefix), names_(names), limit_(limit) {}
    // The entry of the next person.
    void Add(std::string_view entry) {
        if (count_ > 0 && body_ + entry.size() >= limit_) Flush();
        if (count_++ > 0) body_ += 2;
        body_ += entry.size();
        held_.Text(entry);
    }
    void Flush() {
        if (!starts_.empty()) starts_ += ' ';
        starts_ += std::to_string(first_);
        data_.files.push_back({prefix_ + std::to_string(number_) + ".js", first_, first_ + count_, number_, names_,
                               held_.Num(names_).Num(number_).Num(first_).Num(count_).value()});
        ++number_;
        body_ = 0;
        first_ += count_;
        count_ = 0;
        held_ = InputHash();
    }

private:
    KinshipData& data_;
    std::string& starts_;
    std::string prefix_;
    bool names_;
    std::size_t limit_, first_ = 0, count_ = 0, number_ = 0, body_ = 0;
    InputHash held_;
};

}  // namespace

void PageRenderer::KinshipEntry(std::string& out, int p, bool name) const {
    if (tree_.people[p].living) {
        out += '0';
        return;
    }
    const gedcom::Person& person = tree_.people[p].record;
    if (name) {
        const std::string& file = tree_.people[p].file;
        out += '[';
        AppendJsString(out, DisplayName(person));
        out += ',';
        AppendJsString(out, info_[p].years);
        out += ',';
        AppendJsString(out, std::string_view(file).substr(0, file.size() - 4));
        out += ']';
        return;
    }
    auto shown = [&](int other) { return other != gedcom::kNone && !tree_.people[other].living ? other : -1; };
    auto number = [&out](int n) {
        char digits[16];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    };
    out += person.sex == 'M' ? "[1," : person.sex == 'F' ? "[2," : "[0,";
    number(shown(Father(p)));
    out += ',';
    number(shown(Mother(p)));
    // Each spouse once, where first met (a person has few unions).
    const auto& unions = person.spouseFamilies;
    auto spouse = [&](std::size_t u) {
        const gedcom::Family& family = tree_.families[unions[u]].record;
        return shown(family.husband == p ? family.wife : family.husband);
    };
    for (std::size_t u = 0; u < unions.size(); ++u) {
        const int other = spouse(u);
        if (other < 0 || other == p) continue;
        bool met = false;
        for (std::size_t v = 0; v < u && !met; ++v) met = spouse(v) == other;
        if (met) continue;
        out += ',';
        number(other);
    }
    out += ']';
}

KinshipData PageRenderer::Kinship() const {
    KinshipData data;
    FileCutter links(data, data.linkStarts, "g", false, kLinkFileBytes);
    FileCutter names(data, data.nameStarts, "n", true, kNameFileBytes);
    std::string entry;
    for (std::size_t i = 0; i < tree_.people.size(); ++i) {
        const int p = static_cast<int>(i);
        entry.clear();
        KinshipEntry(entry, p, false);
        links.Add(entry);
        entry.clear();
        KinshipEntry(entry, p, true);
        names.Add(entry);
    }
    links.Flush();
    names.Flush();
    return data;
}

void PageRenderer::KinshipFile(std::string& out, const KinshipData& data, std::size_t file) const {
    const KinshipData::File& f = data.files[file];
    out += f.names ? "parenteNoms(" : "parenteGraphe(";
    out += std::to_string(f.number) + ",[\n";
    for (std::size_t p = f.first; p < f.end; ++p) {
        if (p > f.first) out += ",\n";
        KinshipEntry(out, static_cast<int>(p), f.names);
    }
    out += "\n]);\n";
}

void PageRenderer::KinshipPage(std::string& out, const KinshipData& data) const {
    Head(out, "Lien de parenté");
    out +=
        "<h1>Lien de parenté</h1>\n"
        "<p>Choisissez deux personnes de la généalogie : leur lien de parenté s'affiche, avec les personnes "
        "qui les relient.</p>\n<div class=\"parente\">\n";
    for (int k = 1; k <= 2; ++k) {
        std::string id = "parente-" + std::to_string(k);
        out += "<div class=\"choix\"><label for=\"" + id + "\">" + (k == 1 ? "Première personne" : "Seconde personne") +
               "</label> <input type=\"search\" id=\"" + id +
               "\" autocomplete=\"off\" placeholder=\"Nom, pr&eacute;nom\"><ul id=\"" + id +
               "-liste\" class=\"choix-liste\" hidden></ul></div>\n";
    }
    // The script and the data beside the page.
    out +=
        "</div>\n<div id=\"parente-reponse\" aria-live=\"polite\"></div>\n"
        "<noscript><p>Cette page a besoin de JavaScript pour trouver un lien de parenté.</p></noscript>\n"
        "<p class=\"note\">Les personnes vivantes ne figurent pas dans ces données : un lien qui passe par l'une "
        "d'elles n'est pas trouvé. Seuls comptent les liens de filiation et de mariage de la généalogie publiée.</p>\n"
        "<script src=\"" +
        std::string(app::kKinshipScriptFile) + "\" data-indiv=\"../" + names_[app::Folder::kIndiv] +
        "/\" data-graphe=\"" + data.linkStarts + "\" data-noms=\"" + data.nameStarts + "\" defer></script>\n";
    Foot(out);
}

}  // namespace pagegen
