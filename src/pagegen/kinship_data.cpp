// The relationship finder's data and its page. Only the people the site
// publishes are in the data, each with the parents and spouses that it
// publishes too: a link through a living person is not there at all, for
// the data are read by anyone, and a living person's place between their
// parents and their children is not published anywhere else.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "pagegen/html.h"
#include "pagegen/kinship_script.h"
#include "pagegen/pages.h"

namespace pagegen {

namespace {

// Each file is cut once it holds this much.
constexpr std::size_t kLinkFileBytes = 256 * 1024;
constexpr std::size_t kNameFileBytes = 64 * 1024;

// Files of entries, one for each person in order, each cut once it holds
// limit bytes (or one entry): named prefix0.js, prefix1.js ..., each a call
// of the function named call with its number and its entries; starts
// gets the first person of each.
class FileCutter {
public:
    FileCutter(KinshipData& data, std::string& starts, const char* prefix, const char* call, std::size_t limit)
        : data_(data), starts_(starts), prefix_(prefix), call_(call), limit_(limit) {}
    // The entry of the next person.
    void Add(std::string_view entry) {
        if (count_ > 0 && body_.size() + entry.size() >= limit_) Flush();
        if (count_++ > 0) body_ += ",\n";
        body_ += entry;
    }
    void Flush() {
        if (!starts_.empty()) starts_ += ' ';
        starts_ += std::to_string(first_);
        std::string number = std::to_string(number_++);
        data_.files.emplace_back(prefix_ + number + ".js", call_ + "(" + number + ",[\n" + body_ + "\n]);\n");
        body_.clear();
        first_ += count_;
        count_ = 0;
    }

private:
    KinshipData& data_;
    std::string& starts_;
    std::string prefix_, call_;
    std::size_t limit_, first_ = 0, count_ = 0, number_ = 0;
    std::string body_;
};

}  // namespace

KinshipData PageRenderer::Kinship() const {
    KinshipData data;
    FileCutter links(data, data.linkStarts, "g", "parenteGraphe", kLinkFileBytes);
    FileCutter names(data, data.nameStarts, "n", "parenteNoms", kNameFileBytes);
    auto shown = [&](int person) { return person != gedcom::kNone && !tree_.people[person].living ? person : -1; };
    std::string link, name;
    std::vector<int> spouses;
    for (std::size_t i = 0; i < tree_.people.size(); ++i) {
        const int p = static_cast<int>(i);
        if (tree_.people[p].living) {
            links.Add("0");
            names.Add("0");
            continue;
        }
        const gedcom::Person& person = tree_.people[p].record;
        const std::string& file = tree_.people[p].file;
        link = person.sex == 'M' ? "[1," : person.sex == 'F' ? "[2," : "[0,";
        link += std::to_string(shown(Father(p)));
        link += ',';
        link += std::to_string(shown(Mother(p)));
        spouses.clear();
        for (int f : person.spouseFamilies) {
            const gedcom::Family& family = tree_.families[f].record;
            int other = shown(family.husband == p ? family.wife : family.husband);
            if (other >= 0 && other != p && std::find(spouses.begin(), spouses.end(), other) == spouses.end())
                spouses.push_back(other);
        }
        for (int s : spouses) {
            link += ',';
            link += std::to_string(s);
        }
        link += ']';
        links.Add(link);
        name = "[";
        AppendJsString(name, DisplayName(person));
        name += ',';
        AppendJsString(name, info_[p].years);
        name += ',';
        AppendJsString(name, std::string_view(file).substr(0, file.size() - 4));
        name += ']';
        names.Add(name);
    }
    links.Flush();
    names.Flush();
    return data;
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
