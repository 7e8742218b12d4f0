/*
** targets/inf/inf_reverse.cpp  --  qor_inf's reverse records and their callbacks
**
** Every catalogue row (a live query's row or an extraction file's
** occurrence) is one record of the table below.  A record's fields start
** with its key fields in the order of the concept's key (a column by its
** table's name and its own); the owner of a child object is read after
** them.  The callbacks turn the system tables' conventions into the
** model's: a column's type number carries its NOT NULL bit and a code,
** its length packs precision and scale, a VARCHAR's maximum and minimum,
** or a DATETIME's qualifier (which names a domain of its own, made when
** the project has none); key members come from the index a constraint
** owns, its parts given as column numbers (negative: descending);
** procedure, view and trigger texts come in rows that are joined first.
** A reverse names a procedure "name.number" (version 9 overloads names);
** after it, the first procedure of a name takes the plain name.  Every
** callback takes an empty value as nothing to store.
**
** Interface (inf_int.h):  inf_rev_remplir, inf_before_rev, inf_after_rev
** Calls:  the host's services 6 to 9, 12, 13, 23 to 27, 29, 31; rev_get_val
*/
#include "targets/inf/inf_int.h"

#include "platform/base/str_fmt.h"
#include "repository/api/rev.h"
#include "targets/common/cible_rev.h"
#include "targets/common/cible_ti_rev.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

using s_ordonner = void (*)(bd_base*, const ii*, int32_t);
using s_remplacer = int32_t (*)(cible_descripteur*, ii*, const char*, const char*);
using s_membre_creer = void (*)(bd_base*, const ii*, ii*);
using s_texte_apres_mot = void (*)(cible_descripteur*, bd_valeur*, const char*, const char*);
using s_mot_chercher = const char* (*)(const char*, size_t, const char*);

cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }
contexte_module* X(bd_base* db) { return db->ctx; }
const meta_attr* A(bd_base* db, const char* c, const char* a) { return inf_attr(db->ctx, c, a); }

using namespace cible_ti_rev;



/* A number of the catalogue, 0 when empty, kept within 32 bits with its sign. */
int64_t nombre(const char* v)
{
    long long n = std::strtoll(v, nullptr, 10);
    return n < -0x7FFFFFFFLL ? -0x7FFFFFFFLL : n > 0x7FFFFFFFLL ? 0x7FFFFFFFLL : int64_t(n);
}

std::string rogner(const std::string& t)
{
    size_t a = t.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = t.find_last_not_of(" \t\r\n");
    return t.substr(a, b - a + 1);
}

/* A text without its final ";" and the blanks around it. */
std::string sans_point_virgule(const std::string& t)
{
    std::string r = rogner(t);
    if (!r.empty() && r.back() == ';') r.pop_back();
    return rogner(r);
}

/* ---- columns: fields of "column" ---- */

enum : int32_t { C_TYPE = 4, C_LONGUEUR = 5, C_XTYPE = 6, C_DEFAUT = 7 };
enum : int32_t { T_CHAR = 0, T_FLOAT = 3, T_DEC = 5, T_MONEY = 8, T_DATETIME = 10, T_VARCHAR = 13, T_INTERVAL = 14, T_NCHAR = 15,
                 T_NVARCHAR = 16, T_DERNIER = 18 };
const char* const TYPES[T_DERNIER + 1] = {"CHAR", "SMALLINT", "INT",      "FLOAT",   "SMALLFLOAT", "DEC",   "SERIAL",
                                          "DATE", "MONEY",    nullptr,    "DATETIME", "BYTE",      "TEXT",  "VARCHAR",
                                          "INTERVAL", "NCHAR", "NVARCHAR", "INT8",    "SERIAL8"};
constexpr uint32_t REV_C_DEFAUTS = 0x2;

/* A DATETIME or INTERVAL qualifier's field, by its code; null for a code that names none. */
const char* champ_temps(uint32_t code)
{
    static const char* const NOMS[16] = {"YEAR",   nullptr,        "MONTH",        nullptr,        "DAY",          nullptr,
                                         "HOUR",   nullptr,        "MINUTE",       nullptr,        "SECOND",       "FRACTION(1)",
                                         "FRACTION(2)", "FRACTION(3)", "FRACTION(4)", "FRACTION(5)"};
    return NOMS[code & 0xF];
}

/* The domain "TYPE FIRST TO LAST" of the project, made on the plain type's base type when there is none. */
bool domaine_qualifie(void* d, bd_base* db, const ii& simple, const char* type, uint32_t longueur, ii* sortie)
{
    const char* premier = champ_temps((longueur >> 4) & 0xF);
    const char* dernier = champ_temps(longueur & 0xF);
    if (!premier || !dernier) return false;
    std::string nom = std::string(type) + " " + premier + " TO " + dernier;
    if (trouver(d, nullptr, "domaine", nom.c_str(), sortie)) return true;
    ii dom{}, base{};
    ii projet = D(d)->phys_project_ii;
    bdut_add_hier(db, &dom, inf_comp(X(db), "domaine"), &projet);
    lier(db, dom, A(db, "domaine", "le_projet"), projet);
    lier(db, dom, A(db, "domaine", "le_sgbd"), D(d)->phys_target_ii);
    if (cible_joindre(db, &simple, A(db, "domaine", "le_type_base"), &base)) lier(db, dom, A(db, "domaine", "le_type_base"), base);
    ecrire_texte(db, dom, A(db, "domaine", "nom"), nom);
    ecrire_texte(db, dom, A(db, "domaine", "nom_code"), nom);
    *sortie = dom;
    return true;
}

/* The default value of a column of type `code` (-1: an extended type). */
void defaut(void* d, bd_base* db, const ii& col, int32_t code)
{
    const char* v = val(d, C_DEFAUT);
    if (!(D(d)->rev.conditions & REV_C_DEFAUTS) || !*v) return;
    std::string t = v;
    /* Other types store their value's internal form, a blank, then the value. */
    bool caracteres = code == T_CHAR || code == T_VARCHAR || code == T_NCHAR || code == T_NVARCHAR;
    if (!caracteres) {
        size_t blanc = t.find(' ');
        if (blanc != std::string::npos) t = rogner(t.substr(blanc + 1));
    }
    ecrire_texte(db, col, A(db, "colonne", "val_defaut"), t.substr(0, 240));
}

int32_t inf_rev_col_type_len(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    uint32_t n = uint32_t(nombre(v));
    ecrire_entier(db, *occ, A(db, "colonne", "null_poss"), (n & 0x100) ? 0 : 1);
    int32_t code = int32_t(n & 0xFF);
    const char* xtype = val(d, C_XTYPE);
    if (*xtype) {
        cible_service<rev_rappel_champ>(D(d), CS_REV_OCC_NOM_CREER)(db, occ, xtype, 0, d);
        defaut(d, db, *occ, -1);
        return 1;
    }
    if (code > T_DERNIER || !TYPES[code]) return 1;
    ii dom{};
    if (!trouver(d, &D(d)->phys_target_ii, "domaine", TYPES[code], &dom)) return 1;
    lier(db, *occ, A(db, "colonne", "le_domaine"), dom);
    const char* texte_longueur = val(d, C_LONGUEUR);
    if (*texte_longueur) {
        uint32_t l = uint32_t(nombre(texte_longueur)) & 0xFFFF;
        const meta_attr *longueur = A(db, "colonne", "longueur"), *decimales = A(db, "colonne", "nb_decimale");
        switch (code) {
        case T_CHAR:
        case T_FLOAT:
        case T_NCHAR: ecrire_entier(db, *occ, longueur, l); break;
        case T_DEC:
        case T_MONEY:
            ecrire_entier(db, *occ, longueur, l >> 8);
            if ((l & 0xFF) != 0xFF) ecrire_entier(db, *occ, decimales, l & 0xFF);
            break;
        case T_DATETIME:
        case T_INTERVAL: {
            ii qualifie{};
            if (domaine_qualifie(d, db, dom, TYPES[code], l, &qualifie)) lier(db, *occ, A(db, "colonne", "le_domaine"), qualifie);
            break;
        }
        case T_VARCHAR:
        case T_NVARCHAR:
            ecrire_entier(db, *occ, longueur, l & 0xFF);
            ecrire_entier(db, *occ, decimales, l >> 8);
            break;
        default: break;
        }
    }
    defaut(d, db, *occ, code);
    return 1;
}

/* Field "def_type": a default that is a keyword replaces the value; a literal keeps the one "def_val" gave. */
int32_t inf_rev_col_def_type(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ) || !(D(d)->rev.conditions & REV_C_DEFAUTS)) return 1;
    static const std::pair<char, const char*> MOTS[] = {{'C', "CURRENT"}, {'S', "DBSERVERNAME"}, {'T', "TODAY"}, {'U', "USER"}};
    for (const auto& [lettre, mot] : MOTS)
        if (v[0] == lettre && !v[1]) ecrire_texte(db, *occ, A(db, "colonne", "val_defaut"), mot);
    return 1;
}

/* ---- keys ---- */

int32_t inf_rev_comb_pk_uk(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    bool primaire = v[0] == 'P';
    if (primaire || (D(d)->rev.genres & cible_bit(CIBLE_CLE_UNIQUE))) {
        cible_service<s_ordonner>(D(d), CS_REV_MEMBRE_ORDONNER)(db, occ, primaire ? 1 : 0);
        return 1;
    }
    bdut_detruire(db, occ);
    ii_poser(occ, 0);
    return 0;
}

/* Fields of "comb_fk". */
enum : int32_t { FK_PROPRIO_REF = 3 };

int32_t inf_rev_comb_fk(bd_base*, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    return cible_service<s_remplacer>(D(d), CS_REV_CLE_REMPLACER)(D(d), occ, val(d, FK_PROPRIO_REF), v);
}

/* ---- indexes: fields of "index" ---- */

enum : int32_t { I_PROPRIO_TABLE = 2, I_TABLE = 3 };

int32_t inf_rev_comp_index(bd_base*, ii*, int32_t, uint32_t, void*) { return 1; }

int32_t inf_rev_index_comb(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    ii user{}, table{}, comb{};
    proprietaire(d, &user, val(d, I_PROPRIO_TABLE));
    if (!trouver(d, &user, "table", val(d, I_TABLE), &table) || !nouveau(db, table)) {
        bdut_detruire(db, occ);
        ii_poser(occ, 0);
        return 0;
    }
    if (!*v || !trouver(d, &table, "combinaison", v, &comb)) cible_service<s_membre_creer>(D(d), CS_REV_MEMBRE_CREER)(db, &table, &comb);
    lier(db, *occ, A(db, "index", "le_combinaison"), comb);
    return 1;
}

int32_t inf_rev_index_col(bd_base* db, ii* occ, const char* v, uint32_t args, void* d)
{
    int64_t n = nombre(v);
    if (n == 0 || ii_est_nul(occ)) return 1;
    uint32_t partie = args & 0xFFFF;
    ii comb{}, table{};
    if (!cible_joindre(db, occ, A(db, "index", "le_combinaison"), &comb) || !cible_joindre(db, &comb, A(db, "combinaison", "le_table"), &table))
        return 1;
    /* The column records store colno x 10. */
    uint32_t sequence = uint32_t((n < 0 ? -n : n) * 10);
    const meta_attr* seq = A(db, "colonne", "sequence");
    for (const ii& col : cible_voisins(db, &table, A(db, "table", "les_colonne"))) {
        bool nul = false;
        if (cible_entier(db, &col, seq, &nul) != sequence || nul) continue;
        ii schema = *schema_rev(d), m{};
        bdut_add_hier(db, &m, inf_comp(X(db), "comb_coln"), &schema);
        lier(db, m, A(db, "comb_coln", "le_repres_velq"), schema);
        lier(db, m, A(db, "comb_coln", "le_combinaison"), comb);
        lier(db, m, A(db, "comb_coln", "le_colonne"), col);
        ecrire_entier(db, m, A(db, "comb_coln", "sequence"), partie * 10);
        ecrire_entier(db, m, A(db, "comb_coln", "tri_ascendant"), n > 0 ? 1 : 0);
        break;
    }
    return 1;
}

/* ---- procedures: fields of "procedure" ---- */

enum : int32_t { P_NOM = 0, P_NOM_SEUL = 2 };

int32_t inf_rev_proc_txt(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    std::string nom = val(d, P_NOM_SEUL);
    if (nom.empty()) nom = val(d, P_NOM);
    bd_valeur texte{};
    cible_service<s_texte_apres_mot>(D(d), CS_REV_TEXTE_APRES_MOT)(D(d), &texte, v, nom.c_str());
    std::string t = cible_texte_valeur(X(db), &texte, nullptr);
    if (!(texte.flags & BD_VAL_NUL) && texte.type) bd_mem_incr_decr(X(db), &texte, 0);
    ecrire_texte(db, *occ, A(db, "procedure", "definition"), t);
    return 1;
}

/* ---- triggers: fields of "action" and "action2" ---- */

enum : int32_t { T_ANCIEN = 5, T_NOUVEAU = 6 };

int32_t inf_rev_act_cat(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    uint32_t categorie = v[0] == 'D' ? 3 : v[0] == 'I' ? 2 : v[0] == 'U' ? 1 : 0;
    if (!categorie) return 1;
    for (const ii& c : cible_voisins(db, schema_rev(d), A(db, "repres_velq", "les_categ_action"))) {
        bool nul = false;
        if (cible_entier(db, &c, A(db, "categ_action", "categorie"), &nul) != categorie || nul) continue;
        lier(db, *occ, A(db, "action", "le_categ_action"), c);
        break;
    }
    return 1;
}

int32_t inf_rev_act_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    std::string ancien = rogner(val(d, T_ANCIEN)), neuf = rogner(val(d, T_NOUVEAU)), t;
    if (!ancien.empty() || !neuf.empty()) {
        t = "REFERENCING";
        if (!ancien.empty()) t += " OLD AS " + ancien;
        if (!neuf.empty()) t += " NEW AS " + neuf;
        t += str_fin_ligne();
    }
    t += sans_point_virgule(v);
    ecrire_texte(db, *occ, A(db, "action", "definition"), t);
    return 1;
}

int32_t inf_rev_act_cols(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    const char* of = cible_service<s_mot_chercher>(D(d), CS_TEXTE_MOT_CHERCHER)(v, std::strlen(v), "OF");
    ii table{};
    if (!of || !cible_joindre(db, occ, A(db, "action", "le_table"), &table)) return 1;
    const char* p = of + 2;
    for (;;) {
        while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) ++p;
        const char* debut = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p)) && *p != ',') ++p;
        std::string nom(debut, size_t(p - debut));
        if (nom.size() >= 2 && nom.front() == '"' && nom.back() == '"') nom = nom.substr(1, nom.size() - 2);
        ii col{};
        if (nom.empty() || strcasecmp(nom.c_str(), "ON") == 0 || !trouver(d, &table, "colonne", nom.c_str(), &col)) break;
        ii schema = *schema_rev(d), ac{};
        bdut_add_hier(db, &ac, inf_comp(X(db), "action_col"), &schema);
        lier(db, ac, A(db, "action_col", "le_repres_velq"), schema);
        lier(db, ac, A(db, "action_col", "le_action"), *occ);
        lier(db, ac, A(db, "action_col", "le_colonne"), col);
    }
    return 1;
}

/* ---- checks: "constraint" and "constraint2" ---- */

int32_t inf_rev_comp_constraint(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || !occ || ii_est_nul(occ)) return 1;
    std::string nom = cible_texte(db, occ, A(db, "contrainte", "nom"));
    /* A generated name: "VQ", four letters, then the coded name of the domain the check comes from. */
    if (nom.size() <= 6 || cible_numero_check(nom.c_str()) < 0) return 1;
    return cible_service<rev_rappel_enreg>(D(d), CS_REV_DOMAINE_COMMENTAIRE)(db, occ, 1, 0, d);
}

int32_t inf_rev_check_cols(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    /* The rows of a check on several columns are joined into one long value: it names none. */
    if (!*v || std::strlen(v) > 18 || ii_est_nul(occ)) return 1;
    ii table{}, col{};
    if (cible_joindre(db, occ, A(db, "contrainte", "le_table"), &table) && trouver(d, &table, "colonne", v, &col))
        lier(db, *occ, A(db, "contrainte", "le_colonne"), col);
    return 1;
}

/* ---- the record table ---- */

const void* S(int32_t slot) { return reinterpret_cast<const void*>(cible_service_offset(slot)); }
const rev_correspondance LOG[] = {{"1", 0}, {"3", 1}, {"5", 2}, {nullptr, 0}};
const rev_correspondance VERROU[] = {{"B", 1}, {"P", 1}, {"R", 2}, {nullptr, 0}};
const rev_correspondance UNIQUE[] = {{"U", 1}, {REV_TOUT_TEXTE, 0}, {nullptr, 0}};
const rev_correspondance DBA[] = {{"D", 1}, {REV_TOUT_TEXTE, 0}, {nullptr, 0}};
const rev_correspondance FONCTION[] = {{"f", 1}, {REV_TOUT_TEXTE, 0}, {nullptr, 0}};
/* A clustered index has the category 1, as the host's validation and the templates read it. */
const rev_correspondance CLUSTER[] = {{"C", 1}, {REV_TOUT_TEXTE, 0}, {nullptr, 0}};
const char* const T_CASCADE = "CASCADE";
const rev_correspondance CASCADE[] = {{"C", reinterpret_cast<uintptr_t>(T_CASCADE)}, {nullptr, 0}};
/* Physical specifications are read with reverse condition 0x1 (option 1), defaults with 0x2 (option 2). */
constexpr uint32_t PHYSIQUE = 0x10000000u, DEFAUT = 0x20000000u;
/* Texts that come in rows of fixed width, joined in their order. */
constexpr uint32_t MORCEAUX = REV_CHAMP_MORCEAUX | REV_CHAMP_TEXTE | REV_CHAMP_CONCAT;

struct constructeur : cible_constructeur_rev {
    using cible_constructeur_rev::cible_constructeur_rev;
    cible_champ_rev a(const char* nom, const char* c, const char* at, uint16_t l = 32, const void* carte = nullptr, uint32_t plus = 0)
    {
        return {nom, carte, {off(c, at)}, l, 1 | plus};
    }
    static cible_champ_rev cb(const char* nom, const void* f, int16_t arg = 0, uint16_t l = 32, uint32_t plus = 0)
    {
        return {nom, f, {0, arg}, l, REV_CHAMP_RAPPEL | plus};
    }
    static cible_champ_rev rien(const char* nom, uint16_t l = 32, uint32_t plus = 0) { return {nom, nullptr, {0}, l, plus}; }
};

void construire(contexte_module* ctx, void* const* metas, cible_table_rev& t)
{
    constructeur k{ctx, metas, t};
    t.champs.reserve(20);
    const uint16_t CLE = REV_ENREG_PAR_CLE, NEUF = REV_ENREG_PAR_CLE | REV_ENREG_NOUVEAU, TROUVE = REV_ENREG_PAR_CLE | REV_ENREG_TROUVER;
    k.enreg("dbspace", "tablespace", CIBLE_TABLESPACE, CLE, {k.a("name", "tablespace", "nom", 128), k.rien("dummy", 5)});
    k.enreg("database", "database", CIBLE_DATABASE, CLE,
            {k.a("name", "database", "nom", 128), k.a("dbs_name", "database", "le_tablespace", 128), k.a("log", "database", "ol_log", 6, LOG)});
    k.enreg("user", "user", -1, CLE, {k.a("name", "user", "nom"), k.rien("dummy", 5)});
    k.enreg("table", "table", CIBLE_TABLE, NEUF,
            {k.a("name", "table", "nom", 128), k.a("owner", "table", "le_user"), k.cb("dbs_name", S(CS_REV_LIEN_NOM_CREER1), 0, 128),
             k.a("lock_mode", "table", "lock_mode", 1, VERROU, PHYSIQUE), k.a("init_size", "table", "initial_extnt", 11, nullptr, PHYSIQUE),
             k.a("next_size", "table", "next_extnt", 11, nullptr, PHYSIQUE), k.a("path", "table", "pathname", 64)});
    k.enreg("tab_dbspace", "tab_tabspace", -1, CLE,
            {k.a("tab_name", "tab_tabspace", "le_table", 128), k.a("dbs_name", "tab_tabspace", "le_tablespace", 128), k.rien("owner"),
             k.rien("frag_type", 1), k.a("frag_rule", "tab_tabspace", "regle_fragment", 256, nullptr, REV_CHAMP_TEXTE)});
    k.enreg("view", "table", CIBLE_VUE, NEUF | REV_ENREG_FUSION,
            {k.a("name", "table", "nom", 128), k.a("owner", "table", "le_user"), k.rien("seq", 6),
             k.cb("select", S(CS_REV_TEXTE_EXTRAIRE2), 0, 64, REV_CHAMP_CONCAT | REV_CHAMP_TEXTE)},
            S(CS_REV_ATTR_DEFAUT));
    k.enreg("column", "colonne", -1, CLE,
            {k.a("tab_name", "colonne", "le_table", 128), k.a("name", "colonne", "nom", 128), k.rien("owner"),
             k.a("seq", "colonne", "sequence", 6), k.cb("type", cible_fn(inf_rev_col_type_len), 0, 6), k.rien("length", 6),
             k.rien("xtype", 128), k.rien("def_val", 256, REV_CHAMP_MORCEAUX | REV_CHAMP_TEXTE),
             k.cb("def_type", cible_fn(inf_rev_col_def_type), 0, 1, DEFAUT)});
    k.enreg("comb_pk_uk", "combinaison", CIBLE_CLE_PRIMAIRE, CLE,
            {k.a("tab_name", "combinaison", "le_table", 128), k.a("name", "combinaison", "nom", 128), k.rien("owner"),
             k.cb("type", cible_fn(inf_rev_comb_pk_uk), 0, 1)});
    /* FK_PROPRIO_REF: 3. */
    cible_champ_rev regle = {"del_rule", CASCADE, {k.off("combinaison", "le_direction"), k.off("direction", "regle_effacmt")}, 1, 2};
    k.enreg("comb_fk", "combinaison", CIBLE_CLE_ETRANGERE, CLE,
            {k.a("tab_name", "combinaison", "le_table", 128), k.a("name", "combinaison", "nom", 128), k.rien("owner"), k.rien("powner"),
             k.cb("ptab_name", cible_fn(inf_rev_comb_fk), 0, 128), regle});
    /* I_*: 2 table owner, 3 table name. */
    std::vector<cible_champ_rev> index = {k.a("name", "index", "nom", 128),
                                          k.a("owner", "index", "le_user"),
                                          k.rien("tab_owner"),
                                          k.rien("tab_name", 128),
                                          k.cb("comb_name", cible_fn(inf_rev_index_comb), 0, 128),
                                          k.a("unique", "index", "unique", 1, UNIQUE),
                                          k.a("cluster", "index", "categorie", 1, CLUSTER)};
    static const char* const PARTIES[16] = {"col_no1", "col_no2",  "col_no3",  "col_no4",  "col_no5",  "col_no6",
                                            "col_no7", "col_no8",  "col_no9",  "col_no10", "col_no11", "col_no12",
                                            "col_no13", "col_no14", "col_no15", "col_no16"};
    for (int16_t i = 0; i < 16; ++i) index.push_back(k.cb(PARTIES[i], cible_fn(inf_rev_index_col), int16_t(i + 1), 6));
    k.enreg("index", "index", -1, NEUF, index, cible_fn(inf_rev_comp_index));
    k.enreg("idx_dbspace", "indx_tabspace", -1, CLE,
            {k.a("idx_name", "indx_tabspace", "le_index", 128), k.a("dbs_name", "indx_tabspace", "le_tablespace", 128), k.rien("owner"),
             k.a("frag_rule", "indx_tabspace", "regle_fragment", 256, nullptr, REV_CHAMP_TEXTE)});
    /* P_*: 0 name, 2 name alone. */
    k.enreg("procedure", "procedure", CIBLE_PROCEDURE, NEUF | REV_ENREG_FUSION,
            {k.a("name", "procedure", "nom", 257), k.a("owner", "procedure", "le_user"), k.a("name_only", "procedure", "nom_code", 128),
             k.rien("procid", 128), k.a("dba", "procedure", "dba_privilege", 1, DBA), k.a("is_proc", "procedure", "est_fonction", 1, FONCTION),
             k.rien("seq", 11), k.cb("text", cible_fn(inf_rev_proc_txt), 0, 256, MORCEAUX)});
    /* T_*: 5 old, 6 new. */
    k.enreg("action", "action", CIBLE_TRIGGER, CLE | REV_ENREG_FUSION,
            {k.a("tab_name", "action", "le_table", 128), k.a("name", "action", "nom", 128), k.rien("owner"), k.rien("seq", 11),
             k.cb("act_cat", cible_fn(inf_rev_act_cat), 0, 1), k.rien("old", 128), k.rien("new", 128),
             k.cb("text", cible_fn(inf_rev_act_text), 0, 256, MORCEAUX)},
            S(CS_REV_TRIGGER_ANALYSER));
    k.enreg("action2", "action", CIBLE_TRIGGER, TROUVE | REV_ENREG_FUSION,
            {k.a("tab_name", "action", "le_table", 128), k.a("name", "action", "nom", 128), k.rien("owner"), k.rien("seq", 11),
             k.cb("act_cols", cible_fn(inf_rev_act_cols), 0, 256, MORCEAUX)});
    k.enreg("constraint", "contrainte", CIBLE_CHECK, CLE | REV_ENREG_FUSION,
            {k.a("tab_name", "contrainte", "le_table", 128), k.a("name", "contrainte", "nom", 128), k.rien("owner"), k.rien("seq", 6),
             k.a("text", "contrainte", "definition", 32, nullptr, REV_CHAMP_TEXTE | REV_CHAMP_CONCAT)},
            cible_fn(inf_rev_comp_constraint));
    k.enreg("constraint2", "contrainte", CIBLE_CHECK, TROUVE | REV_ENREG_FUSION,
            {k.a("tab_name", "contrainte", "le_table", 128), k.a("name", "contrainte", "nom", 128), k.rien("owner"),
             k.cb("col_name", cible_fn(inf_rev_check_cols), 0, 128, REV_CHAMP_CONCAT)});
}

/* The procedures this reverse made or changed. */
std::vector<ii> procedures_revues(cible_descripteur* d, bd_base* db)
{
    std::vector<ii> r;
    for (const ii& p : cible_voisins(db, &d->phys_schema_ii, A(db, "repres_velq", "les_procedure"))) {
        uint32_t s = bd_log_get_statut(db, &p);
        if (s == BD_STATUT_CREE || s == BD_STATUT_MODIFIE) r.push_back(p);
    }
    return r;
}

}  // namespace

void inf_before_rev(cible_descripteur* d)
{
    ii user{};
    proprietaire(d, &user, "informix");
}

void inf_after_rev(cible_descripteur* d)
{
    bd_base* db = d->phys_db;
    if (!db) return;
    const meta_attr *nom = A(db, "procedure", "nom"), *nom_code = A(db, "procedure", "nom_code");
    std::vector<ii> procs = procedures_revues(d, db);
    for (const ii& p : procs) {
        if (cible_nul(db, &p, nom)) continue;
        std::string n = cible_texte(db, &p, nom);
        std::string r = rogner(n.substr(0, 240));
        if (r != n) ecrire_texte(db, p, nom, r);
    }
    /* The first procedure of a name takes it plain; the others keep "name.number" as both names. */
    for (const ii& p : procs) {
        if (cible_nul(db, &p, nom_code)) continue;
        std::string code = cible_texte(db, &p, nom_code), n = cible_texte(db, &p, nom);
        if (code == n) continue;
        /* Procedure names are unique in the schema, whoever owns the one that has it. */
        ii autre{};
        if (trouver(d, nullptr, "procedure", code.c_str(), &autre) && autre.objet != p.objet) {
            ecrire_texte(db, p, nom_code, n);
            continue;
        }
        ecrire_texte(db, p, nom, code);
        if (alias(d)) ecrire_texte(db, p, A(db, "procedure", "alias"), code);
    }
}

void inf_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas)
{
    static std::unique_ptr<cible_table_rev> t;
    cible_rev_remplir(d, ctx, metas, t, construire);
}
