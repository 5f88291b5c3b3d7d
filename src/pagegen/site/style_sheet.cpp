/*
 * Gives out the CSS of the site's pages from text built into the program, so no file has to be
 * read to have it. The sheet runs broadly from the general to the particular: plain elements, then
 * blocks known by class or id (tables of events, charts, lists, the search box, pictures,
 * figures), and at the end one block for narrow screens that takes back widths and columns set
 * above it. That order matters, as between selectors of equal weight the later rule wins. Nothing
 * is filled in at run time, so each call gives the same bytes.
 */
#include "pagegen/site/style_sheet.h"

namespace pagegen {

std::string_view StyleSheet() {
    // A raw literal: quotes and line breaks go out as typed, a backslash would too, and the text
    // ends at the first closing parenthesis directly followed by a double quote, a pair the CSS
    // must therefore not contain. The text keeps to ASCII, its own comments included, so it reads
    // the same in UTF-8 and Latin-1. Grids written minmax(min(100%, 16em), 1fr) shrink their
    // column to a container narrower than 16em; ul.liste and ul.colonnes have fixed minimums of
    // 20em and 17em, which is why the narrow-screen block puts them back to a single column.
    static const char kSheet[] = R"(/* Pages de la genealogie */
body { margin: 0; background: #f4f1ea; color: #1e1e28; font-family: Georgia, "Times New Roman", serif; line-height: 1.45; }
nav { background: #000080; color: #ffffff; padding: 0.5em 1.5em; font-family: Verdana, Arial, sans-serif; font-size: 0.9em; }
nav a { color: #ffffff; }
main { max-width: 60em; margin: 0 auto; padding: 1em 1.5em 2em; background: #ffffff; }
h1 { color: #000080; font-size: 1.8em; margin: 0.3em 0; }
h2 { color: #000080; font-size: 1.25em; border-bottom: 1px solid #c8c2b0; margin-top: 1.4em; }
h3 { font-size: 1.05em; margin: 0.8em 0 0.3em; }
a { color: #0000ff; }
a:visited { color: #800080; }
.identite { color: #555555; }
.annees { color: #555555; font-size: 0.92em; }
.absent { color: #8a2a2a; font-style: italic; }
table.evenements { border-collapse: collapse; width: 100%; }
table.evenements th, table.evenements td { text-align: left; vertical-align: top; padding: 0.2em 0.6em 0.2em 0; border-bottom: 1px dotted #d8d2c0; }
table.evenements th { font-weight: normal; color: #000080; width: 14em; }
table.evenements td:nth-of-type(1) { width: 16em; }
table.evenements td:nth-of-type(2) { overflow-wrap: anywhere; }
.vivant { color: #555555; font-style: italic; }
.note, .precisions { font-size: 0.92em; color: #333333; }
.union { border-left: 3px solid #c8c2b0; padding-left: 0.8em; margin-bottom: 1em; }
table.ascendance { border-collapse: separate; border-spacing: 0.4em 0.3em; }
table.ascendance td { border: 1px solid #9a94c0; border-radius: 4px; padding: 0.3em 0.6em; background: #f0f0fa; vertical-align: middle; min-width: 12em; }
table.ascendance td.g0 { background: #e0e0f5; font-weight: bold; }
.ascendance { display: flex; gap: 0.5em; align-items: stretch; }
.ascendance .generation { flex: 1 1 0; min-width: 0; display: flex; flex-direction: column; }
.ascendance .cases { flex: 1; display: flex; flex-direction: column; justify-content: space-around; gap: 0.3em; }
.ascendance h3 { margin: 0 0 0.2em; font-size: 0.85em; color: #555555; font-weight: normal; }
.ascendance .case { border: 1px solid #9a94c0; border-radius: 4px; padding: 0.25em 0.5em; background: #f0f0fa; font-size: 0.9em; overflow-wrap: anywhere; }
.ascendance .g0 .case { background: #e0e0f5; }
.ascendance .g3 .case { font-size: 0.82em; }
.descendance ul { margin: 0.2em 0; padding-left: 1.4em; }
ul.descendants { list-style: none; padding-left: 0; }
ul.descendants li { margin: 0.1em 0; }
ul.descendants .g2 { margin-left: 1.6em; }
ul.descendants .g3 { margin-left: 3.2em; }
ul.descendants .avec { color: #555555; font-style: italic; margin-top: 0.4em; }
ul.descendants .numero { color: #000080; font-style: normal; margin-right: 0.2em; }
.lettres a { display: inline-block; min-width: 1.4em; text-align: center; font-weight: bold; text-decoration: none; }
ul.liste { display: grid; grid-template-columns: repeat(auto-fill, minmax(20em, 1fr)); gap: 0.15em 1.5em; padding-left: 1.2em; }
ul.colonnes { display: grid; grid-template-columns: repeat(auto-fill, minmax(17em, 1fr)); gap: 0.15em 1.5em; padding-left: 1.2em; }
nav.pages { background: none; color: inherit; padding: 0; margin: 0.8em 0; font-size: 0.95em; line-height: 2; }
nav.pages a { color: #0000ff; }
nav.pages a, nav.pages strong { margin-right: 0.5em; }
ul.parties { columns: 2 24em; }
form.recherche { display: inline-block; position: relative; margin: 0.3em 0 0.3em 1em; }
form.recherche input { font-size: 1em; padding: 0.15em 0.4em; width: 14em; max-width: 60vw; }
#recherche-resultats { position: absolute; right: 0; z-index: 10; margin: 0.2em 0 0; padding: 0.3em 0; list-style: none; width: 26em; max-width: 92vw; max-height: 70vh; overflow-y: auto; background: #ffffff; color: #1e1e28; border: 1px solid #9a94c0; box-shadow: 0 3px 8px rgba(0, 0, 0, 0.25); text-align: left; }
#recherche-resultats li { padding: 0.2em 0.8em; }
#recherche-resultats a { color: #0000ff; }
#recherche-resultats .info { color: #555555; font-style: italic; }
footer { max-width: 60em; margin: 0 auto; padding: 0.6em 1.5em; font-size: 0.85em; color: #555555; text-align: center; }
main { overflow-wrap: break-word; }
img { max-width: 100%; height: auto; }
figure.image { display: inline-block; margin: 0.4em 1em 0.6em 0; max-width: 100%; vertical-align: top; }
figure.image img { display: block; max-height: 18em; border: 1px solid #c8c2b0; }
figure.image figcaption { font-size: 0.88em; color: #555555; max-width: 20em; }
table.evenements td.images figure.image img { max-height: 9em; width: auto; }
ul.galerie { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 15em), 1fr)); gap: 1em 1.5em; list-style: none; padding: 0; }
ul.galerie figure.image { margin: 0; }
ul.galerie figure.image img { max-height: 12em; width: auto; }
/* Accueil, statistiques, lien de parente. */
.auteur, .mise-a-jour { color: #555555; margin: 0.2em 0; }
.accueil-recherche form.recherche { display: block; margin: 1em 0; }
.accueil-recherche form.recherche input { width: 22em; max-width: 100%; box-sizing: border-box; font-size: 1.1em; }
.accueil-recherche #recherche-resultats { left: 0; right: auto; }
ul.chiffres-cles { display: flex; flex-wrap: wrap; gap: 0.5em 1em; list-style: none; padding: 0; }
ul.chiffres-cles li { background: #f0f0fa; border: 1px solid #9a94c0; border-radius: 4px; padding: 0.4em 0.8em; }
ul.chiffres-cles strong { color: #000080; font-size: 1.2em; }
ul.portes { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 16em), 1fr)); gap: 0.3em 1.5em; padding-left: 1.2em; }
.graphiques { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 24em), 1fr)); gap: 1em 2em; }
figure.graphique { margin: 0.8em 0; min-width: 0; }
figure.graphique figcaption { color: #000080; font-weight: bold; margin-bottom: 0.4em; }
figure.graphique svg { display: block; width: 100%; max-width: 30em; height: auto; }
figure.graphique svg text { font-family: Verdana, Arial, sans-serif; fill: #1e1e28; }
figure.graphique .etiquette { font-size: 11px; }
figure.graphique .valeur { font-size: 10px; fill: #555555; }
figure.graphique .barre { fill: #000080; }
figure.graphique .axe { stroke: #9a94c0; stroke-width: 1; }
figure.graphique summary { cursor: pointer; color: #0000ff; font-size: 0.92em; }
table.chiffres { border-collapse: collapse; margin: 0.3em 0; font-size: 0.92em; }
table.chiffres th, table.chiffres td { text-align: left; padding: 0.1em 1em 0.1em 0; border-bottom: 1px dotted #d8d2c0; }
table.chiffres td:nth-of-type(2) { text-align: right; }
.parente { display: flex; flex-wrap: wrap; gap: 1em 2em; margin: 1em 0; }
.parente .choix { position: relative; flex: 1 1 16em; }
.parente label { display: block; font-weight: bold; color: #000080; }
.parente input { width: 100%; box-sizing: border-box; font-size: 1em; padding: 0.2em 0.4em; }
ul.choix-liste { list-style: none; margin: 0.2em 0 0; padding: 0.2em 0; border: 1px solid #9a94c0; max-height: 16em; overflow-y: auto; background: #ffffff; }
ul.choix-liste button { font: inherit; background: none; border: none; color: #0000ff; text-decoration: underline; cursor: pointer; text-align: left; padding: 0.15em 0.8em; }
ul.choix-liste .info, #parente-reponse .info { color: #555555; font-style: italic; padding: 0 0.8em; }
p.lien { font-size: 1.3em; color: #000080; margin: 0.6em 0 0.2em; }
ol.chaine { padding-left: 1.8em; }
ol.chaine li { margin: 0.25em 0; }
ol.chaine .pas { color: #555555; font-style: italic; }
/* Petits ecrans : rien ne deborde, les tableaux s'empilent. */
@media (max-width: 40em) {
  nav { padding: 0.5em 0.8em; }
  main { padding: 0.6em 0.8em 1.5em; }
  h1 { font-size: 1.45em; }
  form.recherche { display: block; margin: 0.4em 0 0; }
  form.recherche input { width: 100%; max-width: none; box-sizing: border-box; }
  #recherche-resultats { left: 0; right: auto; width: 100%; max-width: none; box-sizing: border-box; }
  table.evenements, table.evenements tbody, table.evenements tr, table.evenements th, table.evenements td { display: block; width: auto; }
  table.evenements th, table.evenements td:nth-of-type(1) { width: auto; }
  table.evenements tr { border-bottom: 1px dotted #d8d2c0; padding: 0.2em 0; }
  table.evenements th, table.evenements td { border-bottom: none; padding: 0; }
  table.evenements th { font-weight: bold; }
  table.evenements td:empty { display: none; }
  .ascendance { display: block; }
  .ascendance .generation { margin-bottom: 0.5em; }
  .ascendance .cases { display: grid; grid-template-columns: repeat(auto-fill, minmax(9em, 1fr)); }
  .ascendance .case { font-size: 0.9em; }
  ul.parties { columns: 1; list-style: none; padding-left: 0; }
  ul.parties li { padding: 0.3em 0; border-bottom: 1px dotted #d8d2c0; }
  ul.parties a { display: inline-block; min-width: 1.6em; font-weight: bold; }
  .lieu-suite { display: none; }
  ul.descendants .g2 { margin-left: 0.8em; }
  ul.descendants .g3 { margin-left: 1.6em; }
  ul.colonnes, ul.liste { grid-template-columns: 1fr; }
}
)";
    // The length comes from the array, less one for the zero byte that ends a literal: a text of 5
    // characters has a sizeof of 6 and gives a view of 5. kSheet has to stay an array for this: as
    // a pointer, sizeof would give the size of the pointer, 8 on a 64-bit system, and the view
    // would stop after 7 characters. Without the minus one, the zero byte would be part of the
    // view and go wherever its bytes are copied. The compiler works the length out, so the text is
    // not walked through at each call.
    return {kSheet, sizeof kSheet - 1};
}

}  // namespace pagegen
