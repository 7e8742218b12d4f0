/*
** modeller/modelfile/udf/udf_arriere.cpp  --  the reverse migration: physical concepts back to fields
**
** Saving for an older format writes a target's physical options back as the
** user-defined fields that format keeps.  The reverse handlers read the
** physical concepts of each schema and write one text per field; a field
** definition is made the first time a value needs it, and an empty text
** writes nothing.  The converters give a descriptor's text form.
**
** Interface (udf_cibles.h):  udf_tables_inverses; (udf_int.h) r_taille_unite, r_options_index,
**             r_tablespaces, r_devices, r_log_chemin, r_log_mode, r_contrainte, r_placement
** Calls:      udf_outils.cpp, modeller/tools/structures (engine), platform/base (str_tok)
*/
#include "modeller/modelfile/udf/udf_cibles.h"
#include "modeller/modelfile/udf/udf_int.h"

#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace udfc;

namespace {

contexte_module* ctx() { return qor_ctx(); }

// Takes the next token of the row already being cut. The position is kept in the module context,
// not here, so a handler must ask for its tokens in the row's order and once each. A row that ends
// early gives an empty string.
std::string jeton(const char* sep)
{
    const char* t = str_tok(ctx(), nullptr, sep);
    return t ? t : "";
}

/* One field of the row: its definition made when a first value needs it. */
class champ {
public:
    // comp is kept as a bare pointer and not copied, so it must outlive the object; the handlers
    // below pass literals.
    champ(const ii& projet, const char* comp, std::string nom) : projet_(projet), comp_(comp), nom_(std::move(nom)) {}
    void ecrire(const ii& occ, const std::string& t)
    {
        // An empty nom turns the whole field off, which r_contrainte relies on for target 6.
        if (t.empty() || nom_.empty()) return;
        // Once this has succeeded, later occurrences reuse def_ without asking for the definition
        // again.
        if (!def_ok_) def_ok_ = definition(projet_, comp_, nom_, &def_, true);
        champ_ecrire(projet_, def_, occ, t);
    }

private:
    ii projet_;
    const char* comp_;
    std::string nom_;
    ii def_{};
    bool def_ok_ = false;
};

/* A descriptor's text form; empty when null. */
std::string forme(const ii& occ, const meta_attr* a) { return texte(occ, a); }

// Follows lien_attr from occ and gives the name of the occurrence it reaches, whose component is
// comp_lien. An unset link gives an empty string, which r_tablespaces pads to a blank item.
std::string nom_de(const ii& occ, const char* lien_attr, const char* comp_lien)
{
    ii x{};
    if (!lien(occ, A(comp_de(occ)->nom, lien_attr), &x)) return {};
    return texte(x, A(comp_lien, "nom"));
}

// Common reader of the converters below. It sets *sans when there is no value, and the 0 returned
// then means nothing. Callers must test sans before n, because 0 is a real choice for several of
// these descriptors.
uint32_t valeur_n(const bd_valeur* v, bool* sans)
{
    *sans = (v->flags & BD_VAL_NUL) != 0 || !v->type;
    if (*sans) return 0;
    if (v->type->define != 1 && v->type->define != 3 && v->type->define != 5) {
        /* A choice some targets keep as text (a column's subtype). */
        char t[STR_TAILLE_VALEUR] = {};
        // The number is read from the start of the text: "12 x" gives 12, while a text that begins
        // with no number leaves fin at t and so counts as no value.
        to_str(ctx(), t, v->type, bd_val(v));
        char* fin = nullptr;
        const unsigned long n = std::strtoul(t, &fin, 10);
        *sans = fin == t;
        return uint32_t(n);
    }
    uint32_t n = 0;
    // At most four bytes are copied, so a longer type cannot overrun n. A shorter one fills only
    // part of n, which is why n starts at zero.
    std::memcpy(&n, bd_val(v), std::min<size_t>(sizeof n, v->type->longueur));
    if (v->type->longueur == 2) n &= 0xFFFF;
    if (v->type->longueur == 1) n &= 0xFF;
    return n;
}

// The buffer t must hold STR_TAILLE_VALEUR bytes; a longer text is cut to leave room for the final
// zero.
void poser(char* t, const std::string& s)
{
    const size_t n = std::min<size_t>(s.size(), STR_TAILLE_VALEUR - 1);
    std::memcpy(t, s.data(), n);
    t[n] = 0;
}

// Zero and null both give an empty text, not mot(6). The forward converter for these attributes is
// c_non_vide, which takes any non-blank text as 1, so a written refusal would come back as a yes.
void i_oui_vide(const ii*, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    poser(t, !sans && n ? mot(5) : "");
}
// For attributes read forward by c_oui, which compares with mot(5). Zero and null can therefore be
// spelled out as mot(6) and still come back as 0.
void i_oui_non(const ii*, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    poser(t, !sans && n ? mot(5) : mot(6));
}
// Only a stored 0 gives mot(6); null is written as mot(5), like any other number. c_close leans
// the same way, taking everything but mot(6) as 1.
void i_close(const ii*, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    poser(t, !sans && !n ? mot(6) : mot(5));
}
// 0 gives mot(7) and 1 gives mot(8), the pairs c_owner_read knows. Null or any other number gives
// an empty text, so no field is written.
void i_owner_read(const ii*, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    poser(t, sans ? "" : n == 0 ? mot(7) : n == 1 ? mot(8) : "");
}
// Only 0 has a word here, as in c_changes; a stored 1 is written the same way as null, with
// nothing.
void i_changes(const ii*, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    poser(t, !sans && n == 0 ? mot(9) : "");
}
// mot(9) stands for 1 here but for 0 in i_changes, so the two converters cannot be exchanged.
void i_audit(const ii*, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    poser(t, sans ? "" : n == 0 ? mot(10) : n == 1 ? mot(9) : "");
}
// The sense is reversed: the stored choice 0 is the one that gives mot(5). A test for non-zero, as
// in i_oui_vide, would write the field for the wrong columns.
void i_bit_data(const ii*, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    poser(t, !sans && n == 0 ? mot(5) : "");
}
// The number is a position in LISTE_SOUS_PAGES. Position 0 and anything above 5 write no field.
void i_subpages(const ii*, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    poser(t, !sans && n >= 1 && n <= 5 ? shell::liste(LISTE_SOUS_PAGES, n) : "");
}
// An index may use the first three entries of LISTE_STRUCTURES_STOCKAGE, a table the first five. A
// stored 3 thus gives a text for a table and nothing for an index. c_structure must keep the same
// limits.
void i_structure(const ii* o, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    const uint32_t max = comp_de(*o) == C("index") ? 3 : 5;
    poser(t, !sans && n < max ? shell::liste(LISTE_STRUCTURES_STOCKAGE, n) : "");
}
// 1 gives mot(1) and 2 gives mot(13); 0, like null, leaves the field out.
void i_lock_mode(const ii*, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    poser(t, sans ? "" : n == 1 ? mot(1) : n == 2 ? mot(13) : "");
}
// One text carries two descriptors. Null or non-zero gives "NULL". Zero gives mot(11) when the
// domain's s_identite is set, otherwise an empty text. c_null_identite splits them again: "NULL"
// becomes 1, and mot(11) becomes 0 with s_identite set to 1.
void i_null_identite(const ii* o, const meta_attr*, const bd_valeur* v, char* t)
{
    bool sans = false;
    const uint32_t n = valeur_n(v, &sans);
    if (sans || n) poser(t, "NULL");
    else poser(t, vrai(*o, A("domaine", "s_identite")) ? mot(11) : "");
}

using inverse = void (*)(const ii*, const meta_attr*, const bd_valeur*, char*);
// Component and attribute are held by name; udf_tables_inverses turns them into descriptors with
// A(), for the chosen target only.
struct inv_nom {
    const char* comp;
    const char* attr;
    inverse f;
};

// Each entry must undo the one for the same attribute in convertisseurs_de, that is, write a text
// the forward converter reads back to the same number. Target 2 has no entry for the tablespace
// lock size because r_tablespaces writes it inside its own list.
std::vector<inv_nom> inverses_de(uint32_t cible)
{
    switch (cible) {
    case 2:
        return {{"database", "roshare", i_owner_read}, {"table", "data_capture", i_changes}, {"table", "audit", i_audit},
                {"index", "erase", i_oui_non},        {"index", "close", i_close},          {"colonne", "db2_subtype", i_bit_data},
                {"index", "subpages", i_subpages}};
    case 23: return {{"procedure", "est_fonction", i_oui_vide}};
    case 10: case 11: return {{"colonne", "identite", i_oui_vide}, {"domaine", "s_null_poss", i_null_identite}};
    case 6: return {{"table", "lock_mode", i_lock_mode}};
    case 3:
        return {{"table", "journaling", i_oui_non},    {"colonne", "identite", i_oui_non}, {"table", "key_compress", i_oui_non},
                {"table", "data_compress", i_oui_non}, {"index", "key_compress", i_oui_non}, {"table", "struct_type", i_structure},
                {"index", "struct_type", i_structure}};
    case 21:
        return {{"colonne", "case_senstv", i_oui_vide}, {"index", "word", i_oui_vide}, {"index", "abbreviated", i_oui_vide}};
    default: return {};
    }
}

// The number is the row kind and has to match the forward table, since both directions walk the
// same keyword list. Kinds 261 to 264 are handled forward only.
std::vector<udf_genre_entree> gestionnaires_de(uint32_t cible)
{
    switch (cible) {
    case 2: return {{4, r_tablespaces}, {10, r_placement}};
    case 23: return {{2, r_taille_unite}, {8, r_contrainte}, {10, r_placement}};
    case 10: case 11: return {{3, r_options_index}, {5, r_devices}, {8, r_contrainte}, {10, r_placement}};
    case 6: return {{6, r_log_chemin}, {7, r_log_mode}, {8, r_contrainte}, {10, r_placement}};
    case 3: return {{10, r_placement}};
    default: return {};
    }
}

}  // namespace

// The row names the component, the field, the size attribute and the unit attribute. Size 10 with
// unit 1 is written "10K", with unit 2 "10M", and with any other unit "10"; g_taille_unite parses
// these forms back.
void r_taille_unite(const ii* projet, uint32_t*, const char* sep)
{
    const std::string comp = jeton(sep), nom = jeton(sep), taille = jeton(sep), unite = jeton(sep);
    if (comp != "table" && comp != "index") return;
    champ f(*projet, comp == "table" ? "table" : "index", nom);
    for (const ii& o : occurrences(*projet, comp.c_str())) {
        bool sans = true;
        const uint32_t n = entier(o, A(comp.c_str(), taille.c_str()), &sans);
        // Without a size the unit alone has no text form, so the occurrence gets no field.
        if (sans) continue;
        const uint32_t u = entier(o, A(comp.c_str(), unite.c_str()));
        f.ecrire(o, std::to_string(n) + (u == 1 ? "K" : u == 2 ? "M" : ""));
    }
}

// The first list holds the field name and then four attributes, the second the five words. Both
// are indexed by fixed position, hence the size test before any use.
void r_options_index(const ii* projet, uint32_t*, const char*)
{
    const std::vector<std::string> noms = decouper(shell::liste(LISTE_OPTIONS_INDEX, 0), ':');
    const std::vector<std::string> mots = decouper(shell::liste(LISTE_OPTIONS_INDEX, 1), ':');
    if (noms.size() < 5 || mots.size() < 5) return;
    champ f(*projet, "index", noms[0]);
    for (const ii& o : occurrences(*projet, "index")) {
        std::vector<std::string> parts;
        bool sans = true;
        const uint32_t ff = entier(o, A("index", noms[1].c_str()), &sans);
        // A fill value of 80 gives mots[0] followed by "=80"; a stored 0 gives the word alone.
        if (!sans) parts.push_back(mots[0] + (ff ? "=" + std::to_string(ff) : std::string()));
        if (vrai(o, A("index", noms[2].c_str()))) parts.push_back(mots[1]);
        if (vrai(o, A("index", noms[3].c_str()))) parts.push_back(mots[2]);
        // Three outcomes: 1 gives mots[3], 0 gives mots[4], and null gives neither, so an unset
        // choice stays unset after a round trip.
        const uint32_t dup = entier(o, A("index", noms[4].c_str()), &sans);
        if (!sans && dup == 1) parts.push_back(mots[3]);
        else if (!sans && dup == 0) parts.push_back(mots[4]);
        std::string t;
        for (const std::string& p : parts) t += (t.empty() ? "" : ", ") + p;
        f.ecrire(o, t);
    }
}

// Writes one field per tablespace, named mot(4) and a number that starts again at 1 in each
// schema. The thirteen items are positional and g_tablespaces reads them by index, so their order
// must not change.
void r_tablespaces(const ii* projet, uint32_t*, const char*)
{
    auto a = [](const char* n) { return A("tablespace", n); };
    // A missing item becomes a single space to hold its place between commas; the forward side
    // trims it to empty and skips it.
    auto blanc = [](const std::string& t) { return t.empty() ? std::string(" ") : t; };
    auto oui = [](bool b) { return b ? mot(5) : mot(6); };
    for (const ii& s : schemas(*projet)) {
        ii desc{};
        if (!lien(s, A("repres_velq", "le_represent"), &desc)) continue;
        uint32_t n = 0;
        for (const ii& t : membres(s, A("repres_velq", "les_tablespace"))) {
            ++n;
            bool sans = true;
            const uint32_t lock = entier(t, a("locksize"), &sans);
            // Null must not count as false: only a stored 0 gives mot(6) further down, and null
            // gives mot(5).
            const bool close_faux = !nul(t, a("close")) && !vrai(t, a("close"));
            const std::string items[13] = {blanc(texte(t, a("nom"))),
                                           blanc(nom_de(t, "le_stogroup", "stogroup")),
                                           blanc(forme(t, a("initial_extnt"))),
                                           blanc(forme(t, a("next_extnt"))),
                                           oui(vrai(t, a("erase"))),
                                           blanc(forme(t, a("freepage"))),
                                           blanc(forme(t, a("pctfree"))),
                                           blanc(forme(t, a("segsize"))),
                                           !sans && lock >= 1 && lock <= 3 ? mot(lock) : std::string(" "),
                                           blanc(forme(t, a("bufferpool"))),
                                           close_faux ? mot(6) : mot(5),
                                           blanc(forme(t, a("dsetpass"))),
                                           oui(vrai(t, a("compress")))};
            std::string v;
            for (int i = 0; i < 13; ++i) v += (i ? "," : "") + items[i];
            champ(*projet, "represent", mot(4) + std::to_string(n)).ecrire(desc, v);
        }
    }
}

// The log field comes first in the row and the data field second. Category 0 goes to data, 1 to
// log and 2 to both. File a of size 10 and category 2, then file b without size and of category 0,
// give data "a = 10, b" and log "a = 10".
void r_devices(const ii* projet, uint32_t*, const char* sep)
{
    const std::string champ_log = jeton(sep), champ_data = jeton(sep);
    champ f_log(*projet, "represent", champ_log), f_data(*projet, "represent", champ_data);
    for (const ii& s : schemas(*projet)) {
        ii desc{};
        if (!lien(s, A("repres_velq", "le_represent"), &desc)) continue;
        std::string data, log;
        for (const ii& f : membres(s, A("repres_velq", "les_file"))) {
            bool sans = true;
            const uint32_t cat = entier(f, A("file", "categorie"), &sans);
            if (sans || cat > 2) continue;
            std::string e = texte(f, A("file", "nom"));
            if (!nul(f, A("file", "size"))) e += " = " + forme(f, A("file", "size"));
            if (cat == 0 || cat == 2) data += (data.empty() ? "" : ", ") + e;
            if (cat == 1 || cat == 2) log += (log.empty() ? "" : ", ") + e;
        }
        f_data.ecrire(desc, data);
        f_log.ecrire(desc, log);
    }
}

// The row gives two pairs, each a field name then its database attribute. Both fields sit on the
// schema's description although the values come from its database, so a schema lacking either one
// is passed over.
void r_log_chemin(const ii* projet, uint32_t*, const char* sep)
{
    const std::string champ_chemin = jeton(sep), attr = jeton(sep), champ_ansi = jeton(sep), attr_ansi = jeton(sep);
    champ f(*projet, "represent", champ_chemin), f_ansi(*projet, "represent", champ_ansi);
    for (const ii& s : schemas(*projet)) {
        ii desc{}, db{};
        if (!lien(s, A("repres_velq", "le_represent"), &desc) || !database_de(s, &db, false)) continue;
        f.ecrire(desc, texte(db, A("database", attr.c_str())));
        // The field is written only when the attribute is true, because g_log_chemin takes its
        // mere presence as 1.
        if (vrai(db, A("database", attr_ansi.c_str()))) f_ansi.ecrire(desc, mot(5));
    }
}

// The three fields stand for modes 0, 2 and 1 in that order, the same order as modes[] in
// g_log_mode. One field at most is written per schema.
void r_log_mode(const ii* projet, uint32_t*, const char* sep)
{
    const std::string champs[3] = {jeton(sep), jeton(sep), jeton(sep)};
    const std::string attr = jeton(sep);
    champ f[3] = {{*projet, "represent", champs[0]}, {*projet, "represent", champs[1]}, {*projet, "represent", champs[2]}};
    for (const ii& s : schemas(*projet)) {
        ii desc{}, db{};
        if (!lien(s, A("repres_velq", "le_represent"), &desc) || !database_de(s, &db, false)) continue;
        bool sans = true;
        const uint32_t n = entier(db, A("database", attr.c_str()), &sans);
        if (sans) continue;
        if (n == 0) f[0].ecrire(desc, mot(5));
        else if (n == 2) f[1].ecrire(desc, mot(5));
        else if (n == 1) f[2].ecrire(desc, mot(5));
    }
}

// The first token is read only to move past it: the fields go on columns in any case.
void r_contrainte(const ii* projet, uint32_t* cible, const char* sep)
{
    const std::string comp = jeton(sep), champ_valeur = jeton(sep), champ_nom = jeton(sep);
    champ f_valeur(*projet, "colonne", champ_valeur), f_nom(*projet, "colonne", *cible == 6 ? std::string() : champ_nom);
    for (const ii& c : occurrences(*projet, "contrainte")) {
        ii col{};
        bool sans = true;
        const std::string nom = texte(c, A("contrainte", "nom"), &sans);
        // A constraint with no name or tied to no column has no place among column fields and is
        // left out.
        if (sans || !lien(c, A("contrainte", "le_colonne"), &col)) continue;
        f_nom.ecrire(col, nom);
        f_valeur.ecrire(col, texte(c, A("contrainte", "definition")));
    }
}

void r_placement(const ii* projet, uint32_t* cible, const char* sep)
{
    const std::string comp = jeton(sep), nom = jeton(sep);
    const bool table = comp == "table";
    if (!table && comp != "index") return;
    const char* lien_comp = table ? "tab_tabspace" : "indx_tabspace";
    champ f(*projet, table ? "table" : "index", nom);
    for (const ii& o : occurrences(*projet, comp.c_str())) {
        std::string v;
        for (const ii& l : membres(o, A(comp.c_str(), table ? "les_tab_tabspace" : "les_indx_tabspace"))) {
            ii ts{};
            if (!lien(l, A(lien_comp, "le_tablespace"), &ts)) continue;
            v += (v.empty() ? "" : ",") + texte(ts, A("tablespace", "nom"));
            // Target 3 gets the comma-separated list of tablespaces, the others the first one
            // reached. Links that lead to no tablespace are skipped before this test, so they do
            // not use up the single place.
            if (*cible != 3) break;
        }
        f.ecrire(o, v);
    }
}

// Does nothing for a target with no keyword list. Otherwise it lends its tables to the engine
// through p, and the engine calls the handlers by row kind and the converters by descriptor.
void udf_tables_inverses(bd_base* base, const ii* projet, udf_migration_params* p)
{
    p->liste = udf_liste_cible(p->cible);
    if (!p->liste) return;
    base_courante courante(base);
    const std::vector<udf_genre_entree> genres = gestionnaires_de(p->cible);
    // Filled completely before data() is taken, since a later push_back could move the array.
    std::vector<udf_inverse_entree> inv;
    for (const inv_nom& c : inverses_de(p->cible)) inv.push_back({A(c.comp, c.attr), c.f});
    p->nb_genres = uint32_t(genres.size());
    p->genres = genres.data();
    p->nb_inverses = uint32_t(inv.size());
    p->inverses = inv.data();
    udf_migrer_exec(UDF_VERS_CHAMPS, base, projet, p);
    // genres and inv end with this function, so the pointers in the caller's p are cleared along
    // with their counts.
    p->genres = nullptr;
    p->inverses = nullptr;
    p->nb_genres = p->nb_inverses = 0;
}
