/*
** addins/pbuilder/e_fenetres.cpp  --  Validate: window structures and navigation
**
** The windows of a prototype are described by the actions of the
** sub-schemas' tables.  The window model is set up exactly as generation
** sets it up (the generation tables, filled by the same registrations), so
** that what the checks accept is what generation will find; then every
** window description, navigation, computation action and lookup window is
** checked against it.  Datablocks are the rows of gen_fenetre, the windows
** the statements name are the rows of gen_action.
**
** Interface (e_int.h):  e_fenetres_verifier, e_espaces_souligner, e_fenetre_nom_couper,
**                       e_maitre_detail_valide
*/
#include "addins/pbuilder/e_int.h"

#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>

namespace {

/* Columns of datablocks that carry action columns: a trigger names one. */
struct colonne_bloc {
    // The row in gen_fenetre, or -1 when the look-up by name found none; calcul_verifier never
    // matches -1.
    int32_t bloc;
    // Cut to 30 characters with its case kept; the comparison lowers it and underscores its
    // blanks.
    std::string nom;
};

// Filled for all modules by module_construire before any check runs, then read by calcul_verifier.
struct modele_fenetres {
    std::vector<colonne_bloc> colonnes;
};

// The conversions work in place on a copy. Returning c_str() rebuilds the string up to its first
// NUL, so a text shortened by a conversion carries no leftover tail.
std::string ascii_majuscules(const std::string& t)
{
    std::string c = t;
    str_upper(g_pb.ctx, c.data());
    str_ascii(g_pb.ctx, c.data());
    return c.c_str();
}

std::string ascii(const std::string& t)
{
    std::string c = t;
    str_ascii(g_pb.ctx, c.data());
    return c.c_str();
}

/* The position of the first keyword of `mots` in `texte` at a place up to
** `derniere`; `quel` the keyword's index; npos when none. */
size_t mot_trouver(const std::string& texte, size_t derniere, const char* const* mots, int nb, int* quel)
{
    // Position wins over keyword order: an earlier place in the text is preferred, and the table's
    // order only decides between keywords matching at the same place.
    for (size_t p = 0; p <= derniere && p < texte.size(); ++p)
        for (int i = 0; i < nb; ++i) {
            size_t n = std::strlen(mots[i]);
            // An empty entry in the keyword table would match everywhere, so it is skipped.
            if (n && texte.compare(p, n, mots[i]) == 0) {
                if (quel) *quel = i;
                return p;
            }
        }
    return std::string::npos;
}

// Turns the keyword table into the pointer array that mot_trouver takes. The array is static so
// that it outlives the call, and it is refilled on each call.
const char* const* mots_fenetre()
{
    static const char* m[3];
    for (int i = 0; i < 3; ++i) m[i] = mots_cles_fenetre[i];
    return m;
}

const char* const* mots_aller()
{
    static const char* m[3];
    for (int i = 0; i < 3; ++i) m[i] = mots_cles_aller[i];
    return m;
}

/* The rows of the sub-schema's tables: one per table box, with its highlight. */
struct ligne_table {
    ii table;
    int evidence;
};
// A table drawn in two boxes gives two rows, and a table without a box gives none. Registration
// and checks both go through this list, so an undrawn table takes part in neither.
std::vector<ligne_table> lignes_tables(const ii& schema)
{
    std::vector<ligne_table> v;
    for (const ii& t : e_voisins(schema, "repres_velq", "les_table"))
        for (const ii& rg : e_voisins(t, "table", "les_rg_table")) {
            ii rep = e_joindre(rg, "rg_table", "le_rep_graphique");
            v.push_back({t, e_entier(rep, "rep_graphique", "est_evidence") != 0});
        }
    return v;
}

/* The window description of a table: the name of its first query or display action that holds a window keyword. */
std::string texte_fenetre(const ii& table)
{
    // Actions come ordered by name, which decides the winner when several hold a window keyword.
    for (const ii& a : e_voisins_par_texte(table, "table", "les_action", "action", "nom")) {
        std::string categ = e_majuscules(e_debut(e_texte_de(e_joindre(a, "action", "le_categ_action"), "categ_action", "nom"), 30));
        if (categ != "QUERY" && categ != "DISPLAY" && categ != "INTERROGATION" && categ != "AFFICHAGE") continue;
        std::string nom;
        if (!e_lire(a, "action", "nom", &nom)) continue;
        // The keyword must begin within the first 24 characters (positions 0 to 23); the cut at 29
        // leaves room for the letters that follow.
        if (mot_trouver(ascii_majuscules(e_debut(nom, 29)), 23, mots_fenetre(), 3, nullptr) == std::string::npos)
            continue;
        return ascii(e_debut(nom, 511));
    }
    return {};
}

// Unpacks the stored date and copies it out as the two words that fenetre_dates_fixer is given.
void date_lire(const ii& t, const char* attr, uint32_t mots[2])
{
    date_rec d{};
    pkdate_to_date(g_pb.ctx, uint32_t(e_entier(t, "table", attr)), &d);
    static_assert(sizeof d == 2 * sizeof(uint32_t), "a date is two words");
    std::memcpy(mots, &d, sizeof d);
}

// The first row of the module with exactly this name, -1 when none. Callers pass names already in
// lower case, as module_construire registers them. With avec_code, a row also needs a table code
// to count.
int32_t bloc_trouver(int32_t module, const std::string& nom, bool avec_code = false)
{
    for (int32_t i = 0, n = gen_nb(gen_fenetre); i < n; ++i) {
        gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        if (f.module == module && nom == f.nom && (!avec_code || f.table_nom_code[0])) return i;
    }
    return -1;
}

// Computation names write blanks and hyphens as underscores, so the datablock "order lines" has to
// be found as "order_lines".
bool bloc_souligne_existe(int32_t module, const std::string& nom)
{
    for (int32_t i = 0, n = gen_nb(gen_fenetre); i < n; ++i) {
        gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        if (f.module == module && e_espaces_souligner(f.nom) == nom) return true;
    }
    return false;
}

bool fenetre_existe(int32_t module, const std::string& nom)
{
    for (int32_t i = 0, n = gen_nb(gen_action); i < n; ++i) {
        gen_action_ligne a = gen_lire<gen_action_ligne>(gen_action, i);
        if (a.module == module && nom == a.nom) return true;
    }
    return false;
}

// Searches all modules, unlike the window look-up, since a navigation may lead to another module.
// The name must come in lower case.
bool module_existe(const std::string& nom)
{
    for (int32_t i = 0, n = gen_nb(gen_module); i < n; ++i)
        if (e_minuscules(gen_lire<gen_module_ligne>(gen_module, i).nom_local) == nom) return true;
    return false;
}

/* ---- setting the model up ---- */

/* The coded name (30 bytes) of the supertable of the table that a table's
** first temporary connection leads to; "" when there is none.  Read
** directly: the value must be the caller's, not a query run's. */
std::string table_source_nommer(const ii& table)
{
    for (const ii& d : e_voisins(table, "table", "les_direction")) {
        if (!e_entier(d, "direction", "est_temporaire")) continue;
        ii etrangere = e_joindre(d, "direction", "le_table_etran");
        ii sup = e_joindre(etrangere, "table", "le_table_su");
        return e_debut(e_texte_de(sup, "table", "nom_code"), 30);
    }
    return {};
}

void tables_racine_ajouter(e_run& r)
{
    for (const ii& t : e_voisins(r.racine, "repres_velq", "les_table")) {
        std::string code;
        if (!e_lire(t, "table", "nom_code", &code)) continue;
        std::string alias = e_debut(e_texte_de(t, "table", "alias"), 30);
        // Lower case matters: e_maitre_detail_valide lowers the correspondence names before
        // comparing them with the table rows' codes.
        code = e_minuscules(e_normaliser(e_debut(code, 30)));
        table_ajouter(code.c_str(), alias.c_str(), 0);
        if (e_normaliser(e_texte_de(t, "table", "nom")).size() > 60) e_probleme(r, 13, E_SCHEMA, t, 60);
    }
}

// Registers one sub-schema as a module, then a window or datablock for each of its table boxes.
// The parameter no must be the number the module's rows carry, because bloc_trouver selects rows
// by it.
void module_construire(modele_fenetres& m, int32_t no, const ii& s)
{
    ii rep = e_joindre(s, "repres_velq", "le_represent");
    std::string local = e_debut(e_texte_de(s, "repres_velq", "s_nom_local"), 80);
    std::string notice;
    bool avec_notice = e_lire(rep, "represent", "notice", &notice);
    char alias[16] = "";
    str_ncpy(g_pb.ctx, alias, e_debut(e_texte_de(rep, "represent", "alias"), 8).c_str(), sizeof alias);
    // A notice that can't be read is passed as a null pointer, which keeps it apart from an empty
    // one.
    module_ajouter(local.c_str(), local.c_str(), avec_notice ? notice.c_str() : nullptr, alias, s);
    for (const ligne_table& l : lignes_tables(s)) {
        const ii& t = l.table;
        std::string description = e_debut(e_texte_de(t, "table", "notice"), 80);
        std::string nom = e_debut(e_texte_de(t, "table", "nom"), 40);
        std::string super;
        ii sup = e_joindre(t, "table", "le_table_su");
        // Without a supertable, the table reached by the first temporary connection stands in for
        // it.
        if (!ii_est_nul(&sup)) {
            super = e_normaliser(e_debut(e_texte_de(sup, "table", "nom_code"), 40));
        } else {
            super = table_source_nommer(t);
        }
        std::string code = e_normaliser(e_debut(e_texte_de(t, "table", "nom_code"), 30));
        uint32_t creation[2], modif[2];
        date_lire(t, "date_creation", creation);
        date_lire(t, "date_modif", modif);
        std::string texte = texte_fenetre(t);
        // A window text takes the place of the table's notice, so the two are never registered
        // together.
        if (!texte.empty()) description.clear();
        code = e_minuscules(code);
        nom = e_minuscules(nom);
        super = e_minuscules(super);
        // A window action needs both a text and a source table; with either one lacking, the box
        // is registered as a plain datablock.
        if (!texte.empty() && !super.empty()) {
            e_fenetre_nom_couper(texte);
            texte.erase(0, texte.find_first_not_of(' '));
            fenetre_action_ajouter(nom.c_str(), code.c_str(), description.c_str(), super.c_str(), l.evidence ? 1 : 0,
                                   texte.c_str());
        } else {
            fenetre_table_ajouter(nom.c_str(), description.c_str(), super.c_str());
        }
        // The dates and the look-up below go by name, so they come after the registration of that
        // name.
        fenetre_dates_fixer(nom.c_str(), creation, modif);
        int32_t bloc = bloc_trouver(no, nom);
        // Adds one entry for each action column, so a column without any is never listed and can't
        // serve as a trigger. Repeated entries do no harm, as the check only asks whether one
        // exists.
        for (const ii& c : e_voisins_par_nombre(t, "table", "les_colonne", "colonne", "sequence"))
            for (size_t i = 0, n = e_voisins(c, "colonne", "les_action_col").size(); i < n; ++i)
                m.colonnes.push_back({bloc, e_debut(e_texte_de(c, "colonne", "nom"), 30)});
    }
    e_progresser();
}

/* ---- the checks ---- */

struct verif_module {
    e_run& r;
    modele_fenetres& m;
    int32_t no;
    // Starts empty for each module, so the same datablock name may be used in two modules.
    std::vector<std::pair<std::string, std::string>> vues;     /* {window, datablock} */
};

// Reads the owner and, for a trigger, the column out of the computation's name. "total_by_orders"
// belongs to "orders"; "price_trig_lines" is fired by the column "price" and belongs to "lines". A
// name with neither marker is not checked.
void calcul_verifier(verif_module& v, const ii& action, const std::string& nom, int32_t bloc)
{
    std::string t = e_minuscules(nom);
    // Six characters are the least that leave a start position of 1. A shorter text would make the
    // unsigned subtraction below wrap or leave nothing to scan.
    if (t.size() < 6) return;
    std::string proprietaire, colonne;
    bool declencheur = false, trouve = false;
    // Scans from the end, so the last marker wins and earlier ones stay part of the name. Position
    // 0 is left out, because something must precede the marker.
    for (size_t p = t.size() - 5; p >= 1 && !trouve; --p) {
        if (t.compare(p, 4, "_by_") == 0) {
            proprietaire = t.substr(p + 4);
            trouve = true;
        } else if (t.compare(p, 6, "_trig_") == 0) {
            colonne = e_debut(t.substr(0, p), 60);
            proprietaire = t.substr(p + 6);
            trouve = declencheur = true;
        }
    }
    if (!trouve) return;
    if (!bloc_souligne_existe(v.no, proprietaire)) e_probleme(v.r, 31, E_SCHEMA, action);
    if (!declencheur) return;
    // The column must belong to the datablock of the table that holds the action, not to the owner
    // named after the marker.
    bool existe = std::any_of(v.m.colonnes.begin(), v.m.colonnes.end(), [&](const colonne_bloc& c) {
        return c.bloc == bloc && bloc >= 0 && e_espaces_souligner(e_minuscules(c.nom)) == colonne;
    });
    if (!existe) e_probleme(v.r, 35, E_SCHEMA, action);
}

// Works on the names left by action_analyser: noms[0] is the window, noms[1] the master datablock
// and the rest its details. It must therefore run right after the parse, before another text
// replaces them.
void description_verifier(verif_module& v, const ii& action)
{
    int n = nb_noms;
    auto nom = [&](int i) { return e_minuscules(noms[i]); };
    bool inconnu = false;
    // Each unknown datablock gets its own report; one is enough to skip the pair and duplicate
    // checks below.
    for (int i = 1; i < n; ++i)
        if (bloc_trouver(v.no, nom(i)) < 0) {
            e_probleme(v.r, 21, E_SCHEMA, action);
            inconnu = true;
        }
    bool faute = inconnu;
    if (n > 2 && !faute) {
        int32_t maitre = bloc_trouver(v.no, nom(1));
        for (int i = 2; i < n && !faute; ++i) {
            // A detail must also have a table code, so a name accepted by the loop above can still
            // be reported here. The first bad detail ends the loop.
            int32_t detail = bloc_trouver(v.no, nom(i), true);
            if (detail < 0) {
                e_probleme(v.r, 21, E_SCHEMA, action);
                faute = true;
            } else if (!e_maitre_detail_valide(maitre, detail)) {
                e_probleme(v.r, 23, E_SCHEMA, action);
                faute = true;
            }
        }
    }
    // Needed on its own: a datablock listed twice passes the master/detail test, which accepts two
    // blocks of the same root table.
    if (n > 2 && !faute) {
        bool double_vu = false;
        for (int i = 1; i < n && !double_vu; ++i)
            for (int j = i + 1; j < n && !double_vu; ++j) double_vu = nom(i) == nom(j);
        if (double_vu) e_probleme(v.r, 24, E_SCHEMA, action);
    }
    if (n > 1) {
        std::string fenetre = e_debut(nom(0), 40);
        for (int i = 1; i < n; ++i) {
            std::string bloc = e_debut(nom(i), 40);
            // The first window to list a datablock keeps it. If "w1" lists "orders" and "w2" lists
            // it later, "w2" is reported and the recorded pair stays with "w1".
            auto it = std::find_if(v.vues.begin(), v.vues.end(), [&](const auto& p) { return p.second == bloc; });
            if (it != v.vues.end() && it->first != fenetre) e_probleme(v.r, 26, E_SCHEMA, action);
            else v.vues.push_back({fenetre, bloc});
        }
    }
    if (!identificateur_valide(noms[0])) e_probleme(v.r, 27, E_SCHEMA, action);
    // The earlier cut leaves up to 60 characters of the name, so one over 30 still shows here.
    if (std::strlen(noms[0]) > 30) e_probleme(v.r, 28, E_SCHEMA, action);
}

// Takes the text by value because the name is shortened in place before parsing. A query or
// display action without a window keyword describes no window and is passed over, while a
// navigation must have its keyword.
void fenetre_verifier(verif_module& v, const ii& action, std::string texte, bool navigation)
{
    std::string debut = ascii_majuscules(e_debut(texte, 13));
    int forme = 1;
    size_t p = mot_trouver(debut, debut.size(), navigation ? mots_aller() : mots_fenetre(), 3, nullptr);
    if (p == std::string::npos) {
        if (navigation) e_probleme(v.r, 20, E_SCHEMA, action);
        return;
    }
    // A blank 3, 4 or 5 characters after the start of the keyword means a window of this module
    // (form 2); otherwise the target is a module (form 3).
    if (navigation) {
        auto espace = [&](size_t d) { return p + d < debut.size() && debut[p + d] == ' '; };
        forme = espace(4) || espace(5) || espace(3) ? 2 : 3;
    }
    e_fenetre_nom_couper(texte);
    // The order is fixed: load the text, parse it, then read noms and nb_noms, which hold the
    // result for description_verifier too.
    action_initialiser(texte.c_str());
    if (action_analyser() != 0) e_probleme(v.r, 20, E_SCHEMA, action);
    std::string cible = ascii(e_minuscules(noms[0]));
    if (navigation && forme == 2) {
        if (!fenetre_existe(v.no, cible)) e_probleme(v.r, 22, E_SCHEMA, action);
    } else if (navigation) {
        if (!module_existe(cible)) e_probleme(v.r, 22, E_SCHEMA, action);
    } else {
        description_verifier(v, action);
    }
}

/* Symbols of action columns may name a lookup window ("lup_..."); one right after an at sign is a field reference. */
void recherches_verifier(verif_module& v, const ii& table)
{
    for (const ii& c : e_voisins(table, "table", "les_colonne"))
        for (const ii& ac : e_voisins(c, "colonne", "les_action_col")) {
            std::string symbole;
            if (!e_lire(ac, "action_col", "symbole", &symbole)) continue;
            symbole = e_minuscules(e_debut(symbole, 299));
            // Occurrences right after an at sign are skipped: in "@lup_a lup_city" the first is at
            // 1, the search resumes at 2 and stops at 7. Only the first one that qualifies is
            // checked.
            size_t p = symbole.find("lup_");
            while (p != std::string::npos && p > 0 && symbole[p - 1] == '@') p = symbole.find("lup_", p + 1);
            if (p == std::string::npos) continue;
            // Without a blank after the word, the length comes out huge and substr stops at the
            // end of the text.
            std::string mot = symbole.substr(p, symbole.find(' ', p) - p);
            if (!fenetre_existe(v.no, mot)) e_probleme(v.r, 34, E_SCHEMA, c);
        }
}

void module_verifier(verif_module& v, const ii& s)
{
    for (const ligne_table& l : lignes_tables(s)) {
        // The name is cut and lowered exactly as in module_construire; any difference would make
        // the row impossible to find.
        int32_t bloc = bloc_trouver(v.no, e_minuscules(e_debut(e_texte_de(l.table, "table", "nom"), 40)));
        for (const ii& a : e_voisins_par_texte(l.table, "table", "les_action", "action", "nom")) {
            std::string categ;
            if (!e_lire(e_joindre(a, "action", "le_categ_action"), "categ_action", "nom", &categ)) continue;
            categ = e_majuscules(categ);
            std::string texte = e_texte_de(a, "action", "nom");
            if (categ == "COMPUTATION") calcul_verifier(v, a, texte, bloc);
            else if (categ == "NAVIGATION") fenetre_verifier(v, a, texte, true);
            else if (categ == "QUERY" || categ == "DISPLAY" || categ == "INTERROGATION" || categ == "AFFICHAGE")
                fenetre_verifier(v, a, texte, false);
        }
        recherches_verifier(v, l.table);
    }
    bool une = false, entree = false;
    // A module that has windows needs at least one whose mode is set; a module without any window
    // is not reported.
    for (int32_t i = 0, n = gen_nb(gen_action); i < n; ++i) {
        gen_action_ligne a = gen_lire<gen_action_ligne>(gen_action, i);
        if (a.module != v.no) continue;
        une = true;
        entree = entree || a.mode;
    }
    if (une && !entree) e_probleme(v.r, 25, E_SCHEMA, s);
    e_progresser();
}

}  // namespace

// "order lines" and "order-lines" both become "order_lines", so names that differ only in this way
// count as the same.
std::string e_espaces_souligner(std::string t)
{
    for (char& c : t)
        if (c == ' ' || c == '-') c = '_';
    return t;
}

void e_fenetre_nom_couper(std::string& texte)
{
    // The converted copy serves only to recognise the leading keyword; the text itself keeps its
    // case.
    std::string debut = ascii_majuscules(e_debut(texte, 15));
    size_t p = 0;
    if (debut.compare(0, 7, "WINDOW ") == 0) p = 7;
    else if (debut.compare(0, 8, "FENETRE ") == 0) p = 8;
    size_t fin = texte.find_first_of(" \t", p);
    if (fin == std::string::npos) fin = texte.size();
    // Removes the excess from the middle and keeps what follows the name. After "WINDOW ", a
    // 70-character name runs from 7 to 77, and the 10 characters from position 67 go.
    if (fin - p > 60) texte.erase(p + 60, fin - p - 60);
}

// Answers 1 when the two rows of gen_fenetre can be linked: same root table, or a key
// correspondence from the master's table to the detail's. The direction counts, since the reverse
// pair needs an entry of its own. With an empty correspondence list, only blocks of the same root
// table pass.
int e_maitre_detail_valide(int32_t maitre, int32_t detail)
{
    if (maitre < 0 || detail < 0) return 0;
    gen_fenetre_ligne m = gen_lire<gen_fenetre_ligne>(gen_fenetre, maitre);
    gen_fenetre_ligne d = gen_lire<gen_fenetre_ligne>(gen_fenetre, detail);
    // A negative table means the datablock has no root table, so nothing can link it.
    if (m.table < 0 || d.table < 0) return 0;
    if (m.table == d.table) return 1;
    std::string racine_m = gen_lire<gen_table_ligne>(gen_table, m.table).nom_code;
    std::string racine_d = gen_lire<gen_table_ligne>(gen_table, d.table).nom_code;
    for (const correspondance_cle& c : correspondances_cles)
        if (e_minuscules(c.nom_table) == racine_m && e_minuscules(c.nom_table_ref) == racine_d) return 1;
    return 0;
}

void e_fenetres_verifier(e_run& r)
{
    if (!tables_generation_allouer()) return;
    // Declared only once the allocation has succeeded, so the tables are released on leaving the
    // function and not when there was nothing to release.
    struct liberer {
        ~liberer() { tables_generation_liberer(); }
    } fin;
    modele_fenetres m;
    tables_racine_ajouter(r);
    std::vector<ii> sous = e_sous_schemas(r);
    // All modules are registered before the first check, because a navigation may name a module
    // that comes later in the list. The index serves as module number in both loops, so both must
    // walk the same list in the same order.
    for (size_t i = 0; i < sous.size(); ++i) module_construire(m, int32_t(i), sous[i]);
    for (size_t i = 0; i < sous.size(); ++i) {
        verif_module v{r, m, int32_t(i), {}};
        module_verifier(v, sous[i]);
    }
    e_progresser();
}
