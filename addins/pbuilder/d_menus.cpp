/*
** addins/pbuilder/d_menus.cpp  --  the main menu and the selection window of a PowerBuilder prototype
**
** The main menu m_main (File: connect, open a window, selection window,
** close, exit; Edit: record commands sent to the active sheet) and the
** selection window w_<application>_menu, with one command button per
** window the menu offers, are written from the same list of windows
** (d_menu_fenetres), so that every button clicks an item that exists.
**
** Interface (pb_int.h):  menu_principal_generer, fenetre_menu_generer
** Calls:      d_communs.cpp, application_nom_lire, the generation tables
*/
#include "addins/pbuilder/d_int.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

namespace {

// This bound covers only a window's own title or name; the module texts that may replace it in
// texte_menu are held to 40 bytes by their own tests.
constexpr size_t TEXTE_MENU_MAX = 40;
constexpr size_t LIBELLE_MAX = 80;

// A double quote would end the quoted string of the generated source that carries the text. The
// swap is one byte for one byte, so a bound applied before it still holds.
void apostrophes(std::string& s) { std::replace(s.begin(), s.end(), '"', '\''); }

/* Bounds count letters: a cut inside one would leave no text. */
void borner(std::string& s, size_t max)
{
    // The offset is taken from the pointer before the string is resized, since the resize may
    // invalidate it.
    const char* fin = str_car_fin(g_pb.ctx, s.c_str(), max);
    s.resize(size_t(fin - s.c_str()));
}

// A table field filled to its last byte may carry no terminator, so the length stops at the
// field's size.
std::string texte_borne(const char* texte, size_t taille) { return std::string(texte, strnlen(texte, taille)); }

/* The text of a window's item in the Open submenu: short module titles and descriptions win. */
std::string texte_menu(const d_menu_fenetre& f)
{
    gen_action_ligne a = gen_lire<gen_action_ligne>(gen_action, f.action);
    gen_module_ligne m = gen_lire<gen_module_ligne>(gen_module, f.module);
    // The size must follow the same choice as the field: title when there is one, otherwise name.
    std::string texte = texte_borne(a.titre[0] ? a.titre : a.nom, a.titre[0] ? sizeof a.titre : sizeof a.nom);
    borner(texte, TEXTE_MENU_MAX);
    const std::string titre = texte_borne(m.nom, sizeof m.nom);
    // The test counts bytes, not letters. "Sales/Orders" turns the text into "Orders"; a title
    // without a slash, or one over 40 bytes, leaves the window's own text in place.
    if (!titre.empty() && titre.size() < 41) {
        size_t barre = titre.find('/');
        if (barre != std::string::npos) texte = titre.substr(barre + 1);
    }
    // Coming last, a short description overrides both the window's text and the module title.
    if (m.notice && std::strlen(m.notice) < 41) {
        size_t n = 0;
        while (m.notice[n]) {
            const unsigned char c = static_cast<unsigned char>(m.notice[n]);
            // The copy ends at the first control character or byte above 127: "Orders", a line end
            // and "list" give "Orders". If the very first byte is refused, n stays 0 and the
            // earlier text is kept.
            if (c < 32 || c > 127) break;
            ++n;
        }
        if (n) texte.assign(m.notice, n);
    }
    apostrophes(texte);
    return texte;
}

/* The label of a module's buttons: its description's first line, the part of
** its title after a slash, or its first listed window's title. */
std::string libelle_module(const d_menu_fenetre& f)
{
    // Each source is tried only while the label is still empty, so a description that starts with
    // a line end falls through to the title.
    gen_module_ligne m = gen_lire<gen_module_ligne>(gen_module, f.module);
    std::string libelle;
    if (m.notice) {
        const char* p = m.notice;
        while (*p && *p != '\n' && *p != '\r') ++p;
        libelle.assign(m.notice, size_t(p - m.notice));
    }
    if (libelle.empty()) {
        const std::string titre = texte_borne(m.nom, sizeof m.nom);
        size_t barre = titre.find('/');
        if (barre != std::string::npos) libelle = titre.substr(barre + 1);
    }
    if (libelle.empty()) {
        gen_action_ligne a = gen_lire<gen_action_ligne>(gen_action, f.action);
        libelle = texte_borne(a.titre, sizeof a.titre);
    }
    borner(libelle, LIBELLE_MAX);
    apostrophes(libelle);
    return libelle;
}

// Longer labels get smaller type because every button has the same width. Letters are counted, not
// bytes: 14 letters give 16, 15 to 23 give 14, and 24 or more give 12.
int32_t taille_libelle(const std::string& libelle)
{
    const size_t n = str_nb_char(g_pb.ctx, libelle.c_str());
    if (n < 15) return 16;
    if (n < 24) return 14;
    return 12;
}

std::string titre_application()
{
    char titre[sizeof gen_propriete_ligne::valeur];
    application_nom_lire(titre, sizeof titre);
    std::string s(titre);
    apostrophes(s);
    return s;
}

}  // namespace

void menu_principal_generer()
{
    const std::vector<d_menu_fenetre> fenetres = d_menu_fenetres();
    const char* app = nom_application;
    // The second argument tells how many times the key is filled into the template, and must match
    // the placeholders of the lines passed.
    auto pour_chaque = [&](const std::string& modele, int fois) {
        for (const d_menu_fenetre& f : fenetres)
            d_ecrire(fois == 1 ? pb_formater(modele.c_str(), f.cle.c_str())
                               : pb_formater(modele.c_str(), f.cle.c_str(), f.cle.c_str()));
    };
    d_objet_debut("m_main", texte_ligne_lire(709));
    d_ecrire(d_lignes({{1, 9}}));
    pour_chaque(d_lignes({10, 11}), 1);
    d_ecrire(d_lignes({12}));
    pour_chaque(d_lignes({13}), 2);
    d_ecrire(pb_formater(d_lignes({14, {19, 27}, 18, {28, 65}, {158, 163}, {66, 124}}).c_str(), app));
    pour_chaque(d_lignes({125}), 2);
    d_ecrire(d_lignes({126, 127, {130, 133}}));
    pour_chaque(d_lignes({134}), 2);
    for (size_t i = 0; i < fenetres.size(); ++i) {
        const char* cle = fenetres[i].cle.c_str();
        if (i == 0) d_ecrire(pb_formater(d_lignes({137}).c_str(), cle, fenetres.size() == 1 ? "}" : ",&"));
        else if (i + 1 < fenetres.size()) d_ecrire(pb_formater(d_lignes({138}).c_str(), cle, ",&"));
        else d_ecrire(pb_formater(d_lignes({139}).c_str(), cle));
    }
    d_ecrire(d_lignes({{140, 142}}));
    pour_chaque(d_lignes({143}), 1);
    d_ecrire(d_lignes({144, 145}));
    const std::string article = d_lignes({{148, 157}});
    for (const d_menu_fenetre& f : fenetres) {
        const char* cle = f.cle.c_str();
        // The text returned by texte_menu is a temporary that lives until the end of this
        // statement, long enough for the formatter to read it.
        d_ecrire(pb_formater(article.c_str(), cle, cle, "ParentWindow", cle, app, cle, texte_menu(f).c_str()));
    }
    d_ecrire(pb_formater(d_lignes({{2682, 2695}}).c_str(), app, app, app));
    d_ecrire(pb_formater(d_lignes({{178, 180}, 259, 260, {181, 319}, {327, 406}}).c_str(), app, app, app, app, app,
                        app, app, app, app, app, app));
    d_objet_fin();
    d_progresser();
}

void fenetre_menu_generer()
{
    // Calling the same function as the main menu gives the same keys in the same order, provided
    // the generation tables do not change between the two calls.
    const std::vector<d_menu_fenetre> fenetres = d_menu_fenetres();
    const std::string base = std::string(nom_application) + "_menu";
    const char* b = base.c_str();
    const int32_t n = int32_t(fenetres.size());
    // Each window adds one button row of 132. Five windows give 1281, six give 1413 and pass the
    // 1350 test below, and seven give 1545, which the later resize line caps at 1500.
    const int32_t hauteur = 621 + 132 * n;
    /* Double-byte editions draw the window in MS Mincho, spelled in Shift-JIS. */
    const bool jis = gen_pb_version == 30 || gen_pb_version == 40 || gen_pb_version == 50 || gen_pb_version == 60;
    // Hex escapes keep these bytes the same whatever encoding the source file is saved in.
    const char* face = jis ? "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9" : "Time New Roman";
    const char* pas = jis ? "Fixed" : "Variable";
    auto fonte = [&](int32_t taille) {
        std::string f = pb_formater(d_lignes({1793, 1794, 1795}).c_str(), taille, face);
        if (jis) f += d_lignes({1796});
        return f + pb_formater(d_lignes({1797, 1798}).c_str(), "Roman", pas);
    };
    // The four values are x, y, width and height, shared by the window, its heading and the
    // buttons.
    const std::string position = d_lignes({{1767, 1770}});

    d_objet_debut("w_menu\\w_" + base, texte_ligne_lire(713));
    for (const d_menu_fenetre& f : fenetres)
        d_ecrire(pb_formater(d_lignes({1761, 970}).c_str(), f.cle.c_str(), b));
    d_ecrire(d_lignes({1762}) + pb_formater(d_lignes({1763, 1764, 1765}).c_str(), "window", "wc"));
    std::string tete = pb_formater(d_lignes({1766}).c_str(), b) + pb_formater(position.c_str(), 1, 280, 2789, hauteur) +
                       d_lignes({1771}) + pb_formater(d_lignes({1772}).c_str(), titre_application().c_str()) +
                       pb_formater(d_lignes({1773}).c_str(), 12632256L) + d_lignes({1774, 1775});
    if (hauteur > 1350) tete += d_lignes({1776});
    d_ecrire(tete + d_lignes({1777}));
    const std::string paire = d_lignes({1764});
    std::string membres = pb_formater(paire.c_str(), "st_1", "st_1");
    for (const d_menu_fenetre& f : fenetres) {
        // The name "cb_" plus key has to be the same in the member list, the control array and the
        // destroy lines.
        const std::string bouton = "cb_" + f.cle;
        membres += pb_formater(paire.c_str(), bouton.c_str(), bouton.c_str());
    }
    d_ecrire(membres);
    d_ecrire(d_lignes({1778}) + pb_formater(d_lignes({1779}).c_str(), b, b));
    std::string creer = pb_formater(d_lignes({1780}).c_str(), b) + pb_formater(d_lignes({1781}).c_str(), "1", "1");
    for (const d_menu_fenetre& f : fenetres) creer += pb_formater(d_lignes({1782}).c_str(), f.cle.c_str(), f.cle.c_str());
    d_ecrire(creer);
    // The heading st_1 always comes first, so each button can bring its own leading separator and
    // the list stays well formed without any window.
    std::string controles = "this.Control[]={ this.st_1";
    for (const d_menu_fenetre& f : fenetres) controles += ",&\nthis.cb_" + f.cle;
    d_ecrire(controles + "}\n" + d_lignes({1468}));
    d_ecrire(pb_formater(d_lignes({1783}).c_str(), 2789, std::min(hauteur, 1500)));
    std::string detruire = pb_formater(d_lignes({1784}).c_str(), b) + pb_formater(d_lignes({1785}).c_str(), "st", "1");
    for (const d_menu_fenetre& f : fenetres) detruire += pb_formater(d_lignes({1785}).c_str(), "cb", f.cle.c_str());
    d_ecrire(detruire + d_lignes({1786}));
    d_ecrire(pb_formater(d_lignes({1787}).c_str(), "1", b) + pb_formater(position.c_str(), 311, 61, 2103, 177) +
             d_lignes({{1788, 1791}}) + pb_formater(d_lignes({1792, 1773}).c_str(), 33554432L, 12632256L) + fonte(24) +
             d_lignes({1799, 1800}));
    int32_t k = 0;
    std::string libelle;
    int32_t module = -1;
    for (const d_menu_fenetre& f : fenetres) {
        // The list is grouped by module, so the label is worked out once, from the module's first
        // window, and shared by its other buttons. No row is -1, so the first pass always enters
        // here.
        if (f.module != module) {
            module = f.module;
            libelle = libelle_module(f);
        }
        // k runs on across modules. The third button (k = 2) starts at 321 + 264 = 585 and, being
        // 109 high, leaves a gap of 23 before the next.
        d_ecrire(pb_formater(d_lignes({1761}).c_str(), f.cle.c_str(), b) +
                 pb_formater(position.c_str(), 599, 321 + 132 * k, 1505, 109) +
                 pb_formater(d_lignes({1801, 1802}).c_str(), 10, libelle.c_str()) + d_lignes({1790}) +
                 fonte(taille_libelle(libelle)) + d_lignes({1800}) +
                 pb_formater(d_lignes({1803, 1804}).c_str(), f.cle.c_str()));
        ++k;
    }
    // The object is only closed here; cadre_application_generer enters it in the register after
    // this call.
    d_objet_fin();
}
