/*
** modeller/modelfile/udf/udf_gestionnaires.cpp  --  the forward handlers of the target-specific rows
**
** A handler continues its row with str_tok, looks up the fields it names
** (a field the project lacks is passed over), turns each occurrence's text
** into physical concepts and descriptors, and deletes the definitions it
** used.  Texts that do not parse are passed over: an older model's fields
** were free text, and a migration that stopped at the first odd value would
** leave the user with half a model.
**
** Interface (udf_int.h):  g_taille_unite, g_options_index, g_tablespaces, g_devices, g_log_chemin,
**             g_log_mode, g_contrainte, regles_marquees_oublier, g_placement, g_defaut, g_regle, g_msg_erreur,
**             g_proprietaire; (udf_cibles.h) udf_regle_migrer
** Calls:      udf_outils.cpp, modeller/targethost (target families), platform/base (str_tok)
*/
#include "modeller/modelfile/udf/udf_cibles.h"
#include "modeller/modelfile/udf/udf_int.h"

#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>

using namespace udfc;

namespace {

contexte_module* ctx() { return qor_ctx(); }

// An empty result means the row has no more tokens; handlers with optional fields test for it
// before looking up a definition.
std::string jeton(const char* sep)
{
    const char* t = str_tok(ctx(), nullptr, sep);
    return t ? t : "";
}

/* A decimal number of at most `max`: false for anything else. */
bool nombre(const std::string& t, uint64_t max, uint32_t* n)
{
    // Ten digits are enough for the largest 32-bit number, 4294967295, and cannot overflow the
    // 64-bit sum. Longer texts fail even if they begin with zeros.
    if (t.empty() || t.size() > 10) return false;
    uint64_t x = 0;
    for (char c : t) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        x = x * 10 + uint64_t(c - '0');
    }
    // Compared while still 64 bits wide: 4294967296 would become 0 if it were narrowed first. On
    // failure *n keeps its old value.
    if (x > max) return false;
    *n = uint32_t(x);
    return true;
}

// Checks existence before each deletion, so a definition that has already gone, or is listed
// twice, does no harm. Handlers call it last because field values are read through the definition.
void detruire(const std::vector<ii>& defs)
{
    for (const ii& d : defs)
        if (bd_pii_existe(base(), &d)) bdut_detruire(base(), &d);
}

// False for a null schema, one without a DBMS link, or a DBMS without an id. The id is taken to
// its family root before the test, so it need not be 10 or 11 itself.
bool est_sqlserver_sybase(const ii& schema)
{
    ii sgbd{};
    if (ii_est_nul(&schema) || !lien(schema, A("repres_velq", "le_sgbd"), &sgbd)) return false;
    bool sans = true;
    int32_t id = int32_t(entier(sgbd, A("sgbd", "id"), &sans));
    if (sans) return false;
    const int32_t racine = cible_racine_get(&id);
    return racine == 10 || racine == 11;
}

/* The base type's name of a domain, or of a column's domain. */
std::string type_base_nom(const ii& occ)
{
    // A domain is used directly and a column goes through its domain. A column without a domain,
    // or a domain without a base type, gives an empty name, which type_caractere does not match.
    ii dom = occ, tb{};
    if (comp_de(occ) == C("colonne") && !lien(occ, A("colonne", "le_domaine"), &dom)) return {};
    if (!lien(dom, A("domaine", "le_type_base"), &tb)) return {};
    return texte(tb, A("type_base", "nom"));
}

// Decides whether a literal is put between quotes. Date and time types are listed beside the
// character ones because their literals are quoted too.
bool type_caractere(const std::string& nom)
{
    static const char* const types[] = {"CHAR", "CHAR VARYING", "CHARACTER", "CHARACTER VARYING", "DATETIME", "DATETIMN",
                                        "NATIONAL CHAR", "NATIONAL CHAR VARYING", "NATIONAL CHARACTER",
                                        "NATIONAL CHARACTER VARYING", "NCHAR", "NCHAR VARYING", "NVARCHAR",
                                        "SMALLDATETIME", "TEXT", "TIMESTAMP", "VARCHAR"};
    for (const char* t : types)
        if (egal(nom, t)) return true;
    return false;
}

// Tells a default that calls a function from a plain literal, since quoting GETDATE() would turn
// the call into text. The opening parenthesis is part of most entries so that a word merely
// starting with the same letters does not match.
bool commence_par_fonction(const std::string& v)
{
    static const char* const noms[] = {"CHAR(", "COL_NAME(", "CONVERT(", "DATENAME(", "DB_NAME(", "GETDATE(",
                                       "HOST_NAME(", "INDEX_COL(", "INTTOHEX(", "ISNULL(", "LOWER(", "LTRIM(",
                                       "OBJECT_NAME(", "REPLICATE(", "REVERSE(", "RIGHT(", "RTRIM(", "SOUNDEX(",
                                       "SPACE(", "STR(", "STUFF(", "SUBSTRING(", "SUSER_NAME(", "UPPER(", "USER",
                                       "USER_NAME("};
    for (const char* n : noms)
        if (v.size() >= std::strlen(n) && str_compare(ctx(), v.c_str(), n, 1, std::strlen(n)) == 0) return true;
    return false;
}

// Inner quotes are doubled as SQL requires: O'Neil becomes 'O''Neil'.
std::string entre_apostrophes(const std::string& t)
{
    std::string r = "'";
    for (char c : t) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

}  // namespace

/* Kind 2: a size with its unit letter ("10K", "5m", "100"). */
void g_taille_unite(const ii* projet, uint32_t*, const char* sep)
{
    // The tokens come in separate declarators, which C++ evaluates from left to right; as
    // arguments of one call their order would not be fixed.
    const std::string comp = jeton(sep), champ = jeton(sep), taille = jeton(sep), unite = jeton(sep);
    if (comp.empty()) return;
    ii def{};
    if (!definition(*projet, comp.c_str(), champ, &def)) return;
    const meta_attr* a_taille = A(comp.c_str(), taille.c_str());
    const meta_attr* a_unite = A(comp.c_str(), unite.c_str());
    for (const ii& o : occurrences(*projet, comp.c_str())) {
        std::string v;
        if (!valeur_champ(def, o, &v)) continue;
        v = rogne(v);
        if (v.empty()) continue;
        char lettre = 0;
        // One trailing letter at most is taken as the unit. "10K" leaves "10", whereas "5 MB"
        // leaves "5 M", which is no number.
        if (std::isalpha(static_cast<unsigned char>(v.back()))) {
            lettre = v.back();
            v.pop_back();
        }
        const std::string n = rogne(v);
        const bool chiffres = !n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        // Text that is not a number writes size 0 and leaves the unit alone.
        if (!chiffres) {
            entier_ecrire(o, a_taille, 0);
            continue;
        }
        // An unknown letter gives unit 0 and the number is still used: "12Q" becomes 12 with no
        // unit.
        entier_ecrire(o, a_unite, (lettre == 'K' || lettre == 'k') ? 1 : (lettre == 'M' || lettre == 'm') ? 2 : 0);
        uint32_t x = 0;
        // Digits beyond the attribute's maximum give a null size, not a cut one; the unit has been
        // written by then.
        if (nombre(n, max_de(a_taille), &x)) entier_ecrire(o, a_taille, x);
        else nul_ecrire(o, a_taille);
    }
    detruire({def});
}

/* Kind 3: the WITH options of an index. */
void g_options_index(const ii* projet, uint32_t*, const char*)
{
    // Same lists and positions as r_options_index: noms[0] is the field, noms[1] to noms[4] the
    // attributes, mots the words looked for.
    const std::vector<std::string> noms = decouper(shell::liste(LISTE_OPTIONS_INDEX, 0), ':');
    const std::vector<std::string> mots = decouper(shell::liste(LISTE_OPTIONS_INDEX, 1), ':');
    if (noms.size() < 5 || mots.size() < 5) return;
    ii def{};
    if (!definition(*projet, "index", noms[0], &def)) return;
    auto contient = [](const std::string& v, const std::string& m) { return str_str2(ctx(), v.c_str(), m.c_str(), 0) != nullptr; };
    for (const ii& o : occurrences(*projet, "index")) {
        std::string v;
        if (!valeur_champ(def, o, &v)) continue;
        if (contient(v, mots[0])) {
            std::string chiffres;
            for (char c : v)
                if (std::isdigit(static_cast<unsigned char>(c))) chiffres += c;
            uint32_t n = 0;
            const meta_attr* ff = A("index", noms[1].c_str());
            // The word without digits, or with too large a number, leaves the fill attribute as it
            // was, because nombre fails on both.
            if (nombre(chiffres, max_de(ff), &n))
                entier_ecrire(o, ff, n);
        }
        if (contient(v, mots[1])) entier_ecrire(o, A("index", noms[2].c_str()), 1);
        if (contient(v, mots[2])) entier_ecrire(o, A("index", noms[3].c_str()), 1);
        // mots[3] is tried first, so a text holding both words gives 1. With neither word nothing
        // is written, which keeps the unset state apart from 0.
        if (contient(v, mots[3])) entier_ecrire(o, A("index", noms[4].c_str()), 1);
        else if (contient(v, mots[4])) entier_ecrire(o, A("index", noms[4].c_str()), 0);
    }
    detruire({def});
}

/* Kind 4: the schema's tablespaces, one field "TABLESPACE.n" each on its
** description, as thirteen positional items. */
void g_tablespaces(const ii* projet, uint32_t*, const char*)
{
    const std::string prefixe = mot(4);
    std::vector<ii> defs;
    for (const ii& d : membres(*projet, A("projet", "les_caracter_cplt"))) {
        const std::string nom = texte(d, A("caracter_cplt", "nom"));
        // The fields are found by prefix among all the project's definitions, because their number
        // is not known beforehand. The number after the prefix is not read.
        if (nom.size() >= prefixe.size() && nom.compare(0, prefixe.size(), prefixe) == 0) defs.push_back(d);
    }
    const meta_attr* TS = A("repres_velq", "les_tablespace");
    auto a = [](const char* n) { return A("tablespace", n); };
    for (const ii& def : defs)
        for (const ii& s : schemas(*projet)) {
            ii desc{};
            std::string v;
            if (!lien(s, A("repres_velq", "le_represent"), &desc) || !valeur_champ(def, desc, &v)) continue;
            std::vector<std::string> items = decouper(v, ',');
            // Trimming turns the single spaces r_tablespaces writes for missing items into empty
            // strings, which the loop below skips.
            for (std::string& i : items) i = rogne(i);
            if (items[0].empty()) continue;
            // The name is the only required item. Two fields with the same name in a schema fill
            // the same tablespace, the later one overwriting the items it gives.
            const ii t = nomme(s, TS, "tablespace", "le_repres_velq", items[0]);
            // Starts at 1 because the name is done. The switch uses p + 1 so that its cases count
            // from one, and items beyond the thirteenth are ignored.
            for (size_t p = 1; p < items.size() && p < 13; ++p) {
                const std::string& i = items[p];
                if (i.empty()) continue;
                uint32_t n = 0;
                switch (p + 1) {
                case 2: lier(t, a("le_stogroup"), nomme(s, A("repres_velq", "les_stogroup"), "stogroup", "le_repres_velq", i)); break;
                case 3: if (nombre(i, max_de(a("initial_extnt")), &n)) entier_ecrire(t, a("initial_extnt"), n); break;
                case 4: if (nombre(i, max_de(a("next_extnt")), &n)) entier_ecrire(t, a("next_extnt"), n); break;
                case 5: entier_ecrire(t, a("erase"), egal(i, mot(5)) ? 1 : 0); break;
                // The limit is the smaller of 65535 and the attribute's own maximum; a number
                // above it is passed over and the descriptor keeps its value.
                case 6: if (nombre(i, std::min(0xFFFFu, max_de(a("freepage"))), &n)) entier_ecrire(t, a("freepage"), n); break;
                case 7: if (nombre(i, std::min(0xFFFFu, max_de(a("pctfree"))), &n)) entier_ecrire(t, a("pctfree"), n); break;
                case 8: if (nombre(i, max_de(a("segsize")), &n)) entier_ecrire(t, a("segsize"), n); break;
                // Unlike the numeric items, an unknown word is not skipped: it writes 0.
                case 9: entier_ecrire(t, a("locksize"), egal(i, mot(1)) ? 1 : egal(i, mot(2)) ? 2 : egal(i, mot(3)) ? 3 : 0); break;
                case 10: texte_ecrire(t, a("bufferpool"), i); break;
                // Only mot(6) gives 0, the same leaning as c_close.
                case 11: entier_ecrire(t, a("close"), egal(i, mot(6)) ? 0 : 1); break;
                case 12: texte_ecrire(t, a("dsetpass"), i); break;
                case 13: entier_ecrire(t, a("compress"), egal(i, mot(5)) ? 1 : 0); break;
                default: break;
                }
            }
        }
    detruire(defs);
}

/* Kind 5: log and data devices of the schema's database, "name = size, ...". */
void g_devices(const ii* projet, uint32_t*, const char* sep)
{
    const std::string champs[2] = {jeton(sep), jeton(sep)};
    // The three arrays run in parallel: the row's first field makes log files of category 1, its
    // second data files of category 0, each with its own database link.
    const uint32_t categories[2] = {1, 0};
    const char* liens[2] = {"le_database_log", "le_database_data"};
    std::vector<ii> defs;
    for (int k = 0; k < 2; ++k) {
        ii def{};
        if (!definition(*projet, "represent", champs[k], &def)) continue;
        defs.push_back(def);
        for (const paire& x : occurrences_s(*projet, "represent")) {
            std::string v;
            if (!valeur_champ(def, x.o, &v)) continue;
            for (const std::string& brut : decouper(v, ',')) {
                const std::string item = rogne(brut);
                if (item.empty()) continue;
                const size_t eg = item.find('=');
                // Without an equals sign eg is npos, so substr returns the whole item and the name
                // stands alone.
                const std::string nom = rogne(item.substr(0, eg));
                if (nom.empty()) continue;
                bool avec_taille = false;
                uint32_t taille = 0;
                // A missing or unreadable size leaves avec_taille false, and the file is then made
                // with a null size. "a = 10, b = x" gives a with 10 and b without.
                if (eg != std::string::npos) avec_taille = nombre(rogne(item.substr(eg + 1)), max_de(A("file", "size")), &taille);
                bool existe = false;
                for (const ii& f : membres(x.schema, A("repres_velq", "les_file")))
                    existe = existe || texte(f, A("file", "nom")) == nom;
                // A name already in the schema is left as it is. As the log field is read first, a
                // name listed in both fields gives one file, of category 1.
                if (existe) continue;
                const ii f = creer("file", "le_repres_velq", x.schema);
                texte_ecrire(f, A("file", "nom"), nom);
                texte_ecrire(f, A("file", "nom_code"), nom);
                if (avec_taille) entier_ecrire(f, A("file", "size"), taille);
                else nul_ecrire(f, A("file", "size"));
                entier_ecrire(f, A("file", "categorie"), categories[k]);
                ii db{};
                // The file is kept even when no database is obtained; only the link is then
                // absent.
                if (database_de(x.schema, &db, true)) lier(f, A("file", liens[k]), db);
            }
        }
    }
    detruire(defs);
}

/* Kind 6: the log path and ANSI mode of the schema's database. */
void g_log_chemin(const ii* projet, uint32_t*, const char* sep)
{
    const std::string champ = jeton(sep), attr = jeton(sep), champ_ansi = jeton(sep), attr_ansi = jeton(sep);
    ii def{}, def_ansi{};
    const bool avec = definition(*projet, "represent", champ, &def);
    const bool avec_ansi = definition(*projet, "represent", champ_ansi, &def_ansi);
    if (avec)
        for (const paire& x : occurrences_s(*projet, "represent")) {
            std::string v, w;
            ii db{};
            if (!valeur_champ(def, x.o, &v) || !database_de(x.schema, &db, true)) continue;
            texte_ecrire(db, A("database", attr.c_str()), v);
            // Any value sets the flag, whatever its text, just as r_log_chemin writes this field
            // only for true.
            if (avec_ansi && valeur_champ(def_ansi, x.o, &w)) entier_ecrire(db, A("database", attr_ansi.c_str()), 1);
        }
    std::vector<ii> defs;
    if (avec) defs.push_back(def);
    if (avec_ansi) defs.push_back(def_ansi);
    detruire(defs);
}

/* Kind 7: the database's log mode from three yes fields. */
void g_log_mode(const ii* projet, uint32_t*, const char* sep)
{
    const std::string champs[3] = {jeton(sep), jeton(sep), jeton(sep)};
    const std::string attr = jeton(sep);
    // The fields do not follow the numeric order: the second one stands for mode 2 and the third
    // for mode 1. r_log_mode uses the same mapping.
    const uint32_t modes[3] = {0, 2, 1};
    ii defs[3] = {};
    bool avec[3] = {};
    std::vector<ii> utilises;
    for (int k = 0; k < 3; ++k)
        if ((avec[k] = definition(*projet, "represent", champs[k], &defs[k]))) utilises.push_back(defs[k]);
    // With no field defined the handler leaves before the loop, so no database is asked for on
    // behalf of schemas that have nothing to say.
    if (utilises.empty()) return;
    for (const paire& x : occurrences_s(*projet, "represent")) {
        ii db{};
        if (!database_de(x.schema, &db, true)) continue;
        for (int k = 0; k < 3; ++k) {
            std::string v;
            if (avec[k] && valeur_champ(defs[k], x.o, &v)) {
                entier_ecrire(db, A("database", attr.c_str()), modes[k]);
                // The first field with a value decides and the later ones are not read. The text
                // itself is not compared.
                break;
            }
        }
    }
    detruire(utilises);
}

namespace {

/* The constraints kind 8 made for a SQL Server or Sybase schema: rules to be.  A constraint's
** category is a number in the meta-model (the catalogue's own, as reverse engineering reads it),
** so the mark "rule" cannot be written there; the post-pass takes them from this list instead. */
std::vector<ii> g_regles_marquees;

}  // namespace

// Lets udf_tables_cible empty the list, which is private to this file.
void regles_marquees_oublier() { g_regles_marquees.clear(); }

/* Kind 8: a column's check constraint from its value and name fields. */
void g_contrainte(const ii* projet, uint32_t* cible, const char* sep)
{
    // comp only moves the row forward; the handler works on columns whatever it says.
    const std::string comp = jeton(sep), champ_valeur = jeton(sep), champ_nom = jeton(sep);
    ii def_v{}, def_n{};
    const bool avec_v = definition(*projet, "colonne", champ_valeur, &def_v);
    // Target 6 ignores the name field, so its constraints get names built from the table and the
    // column.
    const bool avec_n = *cible != 6 && !champ_nom.empty() && definition(*projet, "colonne", champ_nom, &def_n);
    if (!avec_v && !avec_n) return;
    for (const paire& x : occurrences_s(*projet, "colonne")) {
        ii table{};
        // A column outside a table is skipped, since the constraint has to be linked to both.
        if (!lien(x.o, A("colonne", "le_table"), &table)) continue;
        std::string nom, valeur;
        const bool a_valeur = avec_v && valeur_champ(def_v, x.o, &valeur);
        // Gives base_nom if it is free in the collection, otherwise the first free numbered form:
        // with CK and CK_1 taken the result is CK_2. The names are read again for each column, so
        // those just made count as taken.
        auto unique = [](const ii& owner, const meta_attr* coll, const std::string& base_nom) {
            std::vector<std::string> pris;
            for (const ii& c : membres(owner, coll)) pris.push_back(texte(c, A("contrainte", "nom")));
            auto pris_ = [&](const std::string& n) { return std::find(pris.begin(), pris.end(), n) != pris.end(); };
            if (!pris_(base_nom)) return base_nom;
            for (uint32_t i = 1;; ++i)
                if (std::string n = base_nom + "_" + std::to_string(i); !pris_(n)) return n;
        };
        // Three cases. A name from the field is made unique within the table, even if there is no
        // value. A value alone gets table_column, made unique within the schema. With neither, no
        // constraint is made.
        if (avec_n && valeur_champ(def_n, x.o, &nom)) {
            nom = unique(table, A("table", "les_contrainte"), nom);
        } else if (a_valeur) {
            nom = unique(x.schema, A("repres_velq", "les_contrainte"),
                         texte(table, A("table", "nom")) + "_" + texte(x.o, A("colonne", "nom")));
        } else {
            continue;
        }
        const ii c = creer("contrainte", "le_repres_velq", x.schema);
        texte_ecrire(c, A("contrainte", "nom"), nom);
        texte_ecrire(c, A("contrainte", "nom_code"), nom);
        lier(c, A("contrainte", "le_colonne"), x.o);
        lier(c, A("contrainte", "le_table"), table);
        if (a_valeur) texte_ecrire(c, A("contrainte", "definition"), valeur);
        // The mark is held outside the model, so udf_regle_migrer must take it up before the list
        // is cleared. Constraints of other families are not marked and stay constraints.
        if (est_sqlserver_sybase(x.schema)) g_regles_marquees.push_back(c);
    }
    std::vector<ii> defs;
    if (avec_v) defs.push_back(def_v);
    if (avec_n) defs.push_back(def_n);
    detruire(defs);
}

/* Kind 10: a table's or an index's tablespaces by name. */
void g_placement(const ii* projet, uint32_t* cible, const char* sep)
{
    const std::string comp = jeton(sep), champ = jeton(sep);
    const bool table = comp == "table";
    // Only tables and indexes have link components to tablespaces; any other row is dropped before
    // its definition is looked up.
    if (!table && comp != "index") return;
    ii def{};
    if (!definition(*projet, comp.c_str(), champ, &def)) return;
    const char* lien_comp = table ? "tab_tabspace" : "indx_tabspace";
    const char* vers_occ = table ? "le_table" : "le_index";
    const meta_attr* liens = A(comp.c_str(), table ? "les_tab_tabspace" : "les_indx_tabspace");
    for (const paire& x : occurrences_s(*projet, comp.c_str())) {
        std::string v;
        if (!valeur_champ(def, x.o, &v)) continue;
        std::vector<std::string> items = decouper(v, ',');
        // Outside target 3 only the first name counts: "a,b" places the object in a alone. resize
        // also guarantees exactly one item, and an empty one is skipped below.
        if (*cible != 3) items.resize(1);
        for (const std::string& brut : items) {
            const std::string nom = rogne(brut);
            if (nom.empty()) continue;
            const ii ts = nomme(x.schema, A("repres_velq", "les_tablespace"), "tablespace", "le_repres_velq", nom);
            bool deja = false;
            // Existing links are compared by the tablespace's object, so "a,a", or a placement the
            // model already has, does not create a second link.
            for (const ii& l : membres(x.o, liens)) {
                ii t{};
                deja = deja || (lien(l, A(lien_comp, "le_tablespace"), &t) && t.objet == ts.objet);
            }
            if (deja) continue;
            // The placement is an occurrence of its own, owned by the schema and linked to both
            // ends, because a table or an index may sit in several tablespaces.
            const ii l = creer(lien_comp, "le_repres_velq", x.schema);
            lier(l, A(lien_comp, vers_occ), x.o);
            lier(l, A(lien_comp, "le_tablespace"), ts);
        }
    }
    detruire({def});
}

/* Kind 261: named defaults of domains and columns. */
void g_defaut(const ii* projet, uint32_t*, const char* sep)
{
    // The component comes from the row and picks the attribute that holds the value. The third
    // field is used for domains only.
    const std::string comp = jeton(sep), champ = jeton(sep), champ_futur = jeton(sep);
    const bool domaine = comp == "domaine";
    ii def{}, def_f{};
    const bool avec = definition(*projet, comp.c_str(), champ, &def);
    const bool avec_f = domaine && !champ_futur.empty() && definition(*projet, comp.c_str(), champ_futur, &def_f);
    const meta_attr* valeur_defaut = A(comp.c_str(), domaine ? "s_val_defaut" : "val_defaut");
    // With neither field defined the loop gets an empty list, so no occurrence is visited.
    for (const ii& o : (avec || avec_f) ? occurrences(*projet, comp.c_str()) : std::vector<ii>{}) {
        std::string v;
        if (avec && valeur_champ(def, o, &v)) {
            // The field's text is the name of a default held by the project, so occurrences giving
            // the same name share one. The last of them with a value of its own sets the
            // expression.
            const ii d = nomme(*projet, A("projet", "les_defaut"), "defaut", "le_projet", v);
            lier(o, A(comp.c_str(), "le_defaut"), d);
            bool sans = true;
            const std::string val = texte(o, valeur_defaut, &sans);
            if (!sans) {
                // A plain value of a character or date type is quoted and a function call is not:
                // abc becomes 'abc' while GETDATE() stays as it is.
                const bool quoter = type_caractere(type_base_nom(o)) && !commence_par_fonction(val);
                texte_ecrire(d, A("defaut", "expression"), quoter ? entre_apostrophes(val) : val);
                // The value now lives in the shared default, so it is cleared here to avoid
                // stating it twice. An occurrence without a value keeps its link only.
                nul_ecrire(o, valeur_defaut);
            }
        }
        std::string f;
        // A blank text writes 0; any other text writes 1.
        if (avec_f && valeur_champ(def_f, o, &f)) entier_ecrire(o, A("domaine", "s_futuronly_def"), rogne(f).empty() ? 0 : 1);
    }
    std::vector<ii> defs;
    if (avec) defs.push_back(def);
    if (avec_f) defs.push_back(def_f);
    detruire(defs);
}

namespace {

/* The condition a rule states for a domain, from its bounds, picture,
** validation rule and values; empty when it has none. */
std::string regle_expression(const ii& dom)
{
    const std::string fin = str_fin_ligne();
    bool sans_code = true, sans_min = true, sans_max = true, sans_gabarit = true, sans_regle = true;
    std::string code = texte(dom, A("domaine", "nom_code"), &sans_code);
    const std::string vmin = texte(dom, A("domaine", "valeur_min"), &sans_min);
    const std::string vmax = texte(dom, A("domaine", "valeur_max"), &sans_max);
    const std::string gabarit = texte(dom, A("domaine", "gabarit"), &sans_gabarit);
    const std::string regle = rogne(texte(dom, A("domaine", "regle_valid"), &sans_regle));
    std::vector<std::pair<std::string, std::string>> valeurs;
    for (const ii& v : membres(dom, A("domaine", "les_valeur_dom")))
        valeurs.push_back({texte(v, A("valeur_dom", "valeur")), texte(v, A("valeur_dom", "valeur"))});
    // Sorted by text, so the IN list does not depend on the order in which the model returns the
    // values. As text, "10" comes before "9".
    std::stable_sort(valeurs.begin(), valeurs.end());
    // Null, not empty, is tested here. A blank validation rule gets past this line and can still
    // end in an empty result, which g_regle checks for.
    if (sans_gabarit && sans_min && sans_max && sans_regle && valeurs.empty()) return {};
    const bool car = type_caractere(type_base_nom(dom));
    // Bounds and listed values are quoted by the domain's type. The picture is always quoted
    // further down, because LIKE takes a string pattern.
    auto q = [&](const std::string& t) { return car ? entre_apostrophes(t) : t; };
    const std::string var = "@" + (sans_code ? std::string("????") : code);
    std::string r;
    bool avant = false;
    // For code AGE with bounds 1 and 9 this gives @AGE BETWEEN 1 AND 9. A single bound gives >= or
    // <= instead.
    if (!sans_min && !sans_max) r += var + " BETWEEN " + q(vmin) + " AND " + q(vmax) + fin;
    else if (!sans_min) r += var + " >= " + q(vmin) + fin;
    else if (!sans_max) r += var + " <= " + q(vmax) + fin;
    // avant tells whether a condition already stands in r, and thus whether the next one needs OR
    // before it.
    avant = !r.empty();
    if (!sans_gabarit) {
        r += std::string(avant ? "OR  " : "") + var + " LIKE " + entre_apostrophes(gabarit) + fin;
        avant = true;
    }
    if (!sans_regle && !regle.empty()) {
        auto debut = [&](const char* m) { return str_compare(ctx(), regle.c_str(), m, 1, std::strlen(m)) == 0; };
        std::string t = regle;
        // As the first condition, the user's rule loses a leading OR or AND, which would have
        // nothing on its left. After another condition it keeps its own connective, and receives
        // OR only if it has none.
        if (!avant && debut("OR")) t = rogne(t.substr(2));
        else if (!avant && debut("AND")) t = rogne(t.substr(3));
        else if (avant && !debut("OR") && !debut("AND")) t = "OR  " + t;
        r += t + fin;
        avant = true;
    }
    if (!valeurs.empty()) {
        // With a minimum of 1 and the values 3 and 5 on a numeric domain, the result is a >= 1
        // line followed by an OR line ending in IN (3, 5).
        r += std::string(avant ? "OR  " : "") + var + " IN (";
        for (size_t i = 0; i < valeurs.size(); ++i) r += (i ? ", " : "") + q(valeurs[i].first);
        r += ")" + fin;
    }
    return r;
}

}  // namespace

/* Kind 262: a domain's rule and its condition. */
void g_regle(const ii* projet, uint32_t*, const char* sep)
{
    const std::string comp = jeton(sep), champ = jeton(sep), champ_futur = jeton(sep);
    // The row names a component like the others, but a rule's condition is built from domain
    // attributes, so nothing else is accepted.
    if (comp != "domaine") return;
    ii def{}, def_f{};
    const bool avec = definition(*projet, comp.c_str(), champ, &def);
    const bool avec_f = !champ_futur.empty() && definition(*projet, comp.c_str(), champ_futur, &def_f);
    for (const ii& o : (avec || avec_f) ? occurrences(*projet, "domaine") : std::vector<ii>{}) {
        std::string v;
        if (avec && valeur_champ(def, o, &v)) {
            // Rules are shared by name in the project. When two domains name the same one, the
            // expression built for the later domain replaces the earlier, although its variable
            // comes from that domain's code.
            const ii r = nomme(*projet, A("projet", "les_rule"), "rule", "le_projet", v);
            lier(o, A("domaine", "le_rule"), r);
            const std::string e = regle_expression(o);
            // A domain that states no condition leaves the expression the rule already had.
            if (!e.empty()) texte_ecrire(r, A("rule", "expression"), e);
        }
        std::string f;
        if (avec_f && valeur_champ(def_f, o, &f)) entier_ecrire(o, A("domaine", "s_futuronly_rule"), rogne(f).empty() ? 0 : 1);
    }
    std::vector<ii> defs;
    if (avec) defs.push_back(def);
    if (avec_f) defs.push_back(def_f);
    detruire(defs);
}

/* Kind 263: a constraint's error message. */
void g_msg_erreur(const ii* projet, uint32_t*, const char* sep)
{
    const std::string comp = jeton(sep);
    std::string champs[6];
    // The row fixes the order: number, text, severity, replace flag, log flag, then the
    // replication flag.
    for (std::string& c : champs) c = jeton(sep);
    ii defs[6] = {};
    bool avec[6] = {};
    for (int k = 0; k < 6; ++k) avec[k] = definition(*projet, "contrainte", champs[k], &defs[k]);
    // The number identifies the message, so without its field the row does nothing and the other
    // definitions stay in place.
    if (!avec[0]) return;
    auto val = [&](int k, const ii& o, std::string* t) { return avec[k] && valeur_champ(defs[k], o, t); };
    for (const paire& x : occurrences_s(*projet, "contrainte")) {
        std::string v;
        uint32_t numero = 0;
        // A constraint whose number is missing, not decimal or too large is skipped whole, its
        // other fields included.
        if (!val(0, x.o, &v) || !nombre(rogne(v), max_de(A("msg_erreur", "numero")), &numero)) continue;
        ii m{};
        bool trouve = false;
        for (const ii& e : membres(x.schema, A("repres_velq", "les_msg_erreur"))) {
            bool sans = true;
            // sans is tested after the call that fills it, an order && guarantees. Without it, a
            // message whose number is null could pass for number 0.
            if (entier(e, A("msg_erreur", "numero"), &sans) == numero && !sans) {
                m = e;
                trouve = true;
                break;
            }
        }
        // One message serves all constraints of the schema that carry its number; texts and flags
        // given by a later constraint are written over the earlier ones.
        if (!trouve) m = creer("msg_erreur", "le_repres_velq", x.schema);
        entier_ecrire(m, A("msg_erreur", "numero"), numero);
        lier(x.o, A("contrainte", "le_msg_erreur"), m);
        std::string t;
        uint32_t n = 0;
        if (val(1, x.o, &t)) texte_ecrire(m, A("msg_erreur", "texte"), t);
        // Each optional field writes only when it has a value, so a message found in the schema
        // keeps what this constraint does not mention.
        if (val(2, x.o, &t) && nombre(rogne(t), max_de(A("msg_erreur", "severity")), &n)) entier_ecrire(m, A("msg_erreur", "severity"), n);
        // For this flag and the next two the presence of a value is enough and its text is not
        // read. The last one goes on the constraint, not on the message.
        if (val(3, x.o, &t)) entier_ecrire(m, A("msg_erreur", "replace"), 1);
        if (val(4, x.o, &t)) entier_ecrire(m, A("msg_erreur", "with_log"), 1);
        if (val(5, x.o, &t)) entier_ecrire(x.o, A("contrainte", "not_for_replication"), 1);
    }
    std::vector<ii> utilises;
    for (int k = 0; k < 6; ++k)
        if (avec[k]) utilises.push_back(defs[k]);
    detruire(utilises);
}

/* Kind 264: the owner of a table or an index. */
void g_proprietaire(const ii* projet, uint32_t*, const char* sep)
{
    // The link attribute comes from the row too, so the same code serves each component that has
    // an owner.
    const std::string comp = jeton(sep), champ = jeton(sep), lien_user = jeton(sep);
    ii def{};
    if (comp.empty() || !definition(*projet, comp.c_str(), champ, &def)) return;
    for (const ii& o : occurrences(*projet, comp.c_str())) {
        std::string v;
        if (!valeur_champ(def, o, &v)) continue;
        // The owner is a user of the project, looked up by name and made if absent, so objects
        // with the same owner text share one user.
        lier(o, A(comp.c_str(), lien_user.c_str()), nomme(*projet, A("projet", "les_user"), "user", "le_projet", v));
    }
    detruire({def});
}

void udf_regle_migrer(bd_base*, const ii* projet)
{
    std::vector<ii> marquees;
    // The swap empties the shared list before the work starts, so a second call finds nothing to
    // convert.
    marquees.swap(g_regles_marquees);
    for (const ii& c : marquees) {
        // Time passes between marking and this pass: a constraint deleted since then is skipped,
        // and so is an identifier that no longer designates a constraint.
        if (!bd_pii_existe(base(), &c) || comp_de(c) != C("contrainte")) continue;
        const std::string nom = texte(c, A("contrainte", "nom"));
        bool cree = false;
        const ii r = nomme(*projet, A("projet", "les_rule"), "rule", "le_projet", nom, &cree);
        // Only a newly made rule takes the constraint's definition. A rule that already had this
        // name, perhaps from g_regle, keeps its expression and just gains the column.
        if (cree) texte_ecrire(r, A("rule", "expression"), texte(c, A("contrainte", "definition")));
        ii col{};
        // The column is read from the constraint, so this link must be made before the constraint
        // is deleted below.
        if (lien(c, A("contrainte", "le_colonne"), &col)) lier(col, A("colonne", "le_rule"), r);
        bdut_detruire(base(), &c);
    }
}
