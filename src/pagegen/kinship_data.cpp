// The relationship finder's data and its page. Only the people the site
// publishes are in the data, each with the parents and spouses that it
// publishes too: a link through a living person is not there at all, for
// the data are read by anyone, and a living person's place between their
// parents and their children is not published anywhere else.
#include <algorithm>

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
void AddFiles(KinshipData& data, std::string& starts, const std::string& prefix, const char* call,
              const std::vector<std::string>& entries, std::size_t limit) {
    std::size_t first = 0, number = 0;
    do {
        std::string body;
        std::size_t last = first;
        while (last < entries.size() && (last == first || body.size() + entries[last].size() < limit)) {
            if (last > first) body += ",\n";
            body += entries[last++];
        }
        if (!starts.empty()) starts += ' ';
        starts += std::to_string(first);
        data.files.emplace_back(prefix + std::to_string(number) + ".js",
                                std::string(call) + "(" + std::to_string(number) + ",[\n" + body + "\n]);\n");
        ++number;
        first = last;
    } while (first < entries.size());
}

}  // namespace

KinshipData PageRenderer::Kinship() const {
    const std::size_t n = tree_.people.size();
    std::vector<std::string> links(n, "0"), names(n, "0");
    auto shown = [&](int person) { return person != gedcom::kNone && !tree_.people[person].living ? person : -1; };
    for (std::size_t i = 0; i < n; ++i) {
        const int p = static_cast<int>(i);
        if (tree_.people[p].living) continue;
        const gedcom::Person& person = tree_.people[p].record;
        const std::string& file = tree_.people[p].file;
        std::string& link = links[p];
        link = "[" + std::string(person.sex == 'M' ? "1" : person.sex == 'F' ? "2" : "0") + "," +
               std::to_string(shown(Father(p))) + "," + std::to_string(shown(Mother(p)));
        std::vector<int> spouses;
        for (int f : person.spouseFamilies) {
            const gedcom::Family& family = tree_.families[f].record;
            int other = shown(family.husband == p ? family.wife : family.husband);
            if (other >= 0 && other != p && std::find(spouses.begin(), spouses.end(), other) == spouses.end())
                spouses.push_back(other);
        }
        for (int s : spouses) link += "," + std::to_string(s);
        link += "]";
        std::string& name = names[p];
        name = "[";
        AppendJsString(name, DisplayName(person));
        name += ',';
        AppendJsString(name, info_[p].years);
        name += ',';
        AppendJsString(name, std::string_view(file).substr(0, file.size() - 4));
        name += ']';
    }
    KinshipData data;
    AddFiles(data, data.linkStarts, "g", "parenteGraphe", links, kLinkFileBytes);
    AddFiles(data, data.nameStarts, "n", "parenteNoms", names, kNameFileBytes);
    return data;
}

void PageRenderer::KinshipPage(std::string& out, const KinshipData& data) const {
    Head(out, "Lien de parenté");
    out += "<h1>Lien de parenté</h1>\n"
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
    out += "</div>\n<div id=\"parente-reponse\" aria-live=\"polite\"></div>\n"
           "<noscript><p>Cette page a besoin de JavaScript pour trouver un lien de parenté.</p></noscript>\n"
           "<p class=\"note\">Les personnes vivantes ne figurent pas dans ces données : un lien qui passe par l'une "
           "d'elles n'est pas trouvé. Seuls comptent les liens de filiation et de mariage de la généalogie publiée.</p>\n"
           "<script src=\"" + std::string(app::kKinshipScriptFile) + "\" data-indiv=\"../" +
           names_[app::Folder::kIndiv] + "/\" data-graphe=\"" + data.linkStarts + "\" data-noms=\"" + data.nameStarts +
           "\" defer></script>\n";
    Foot(out);
}

}  // namespace pagegen
