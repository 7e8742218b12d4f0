/*
** targets/ter/ter_reverse.cpp  --  qor_ter's reverse records and their callbacks
**
** Every catalogue row (a live query's row or an extraction file's
** occurrence) is one record of the table below.  A record's fields start
** with its key fields in the order of the concept's key (a column by its
** table's name and its own); the owner of a child object is read after
** them.  The callbacks turn the DBC views' conventions into the model's:
** two-letter type codes with their character set and compression become
** the data types of the target system, lengths of multi-byte character
** sets are halved, indexes are made as "table.index" while the reverse
** runs (index names are unique per table only) and stripped after it, and
** foreign keys become connectors whose directions are numbered per pair of
** tables.  Every callback takes an empty value as nothing to store.
**
** Interface (ter_int.h):  ter_rev_remplir, ter_after_rev_pfn
** Calls:  the host's services 6, 12, 23, 24, 26, 27, 29; rev_get_val
*/
#include "targets/ter/ter_int.h"

#include "repository/api/rev.h"
#include "targets/common/cible_rev.h"
#include "targets/common/cible_ti_rev.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using s_ordonner = void (*)(bd_base*, const ii*, int32_t);
using s_remplacer = int32_t (*)(cible_descripteur*, ii*, const char*, const char*);
using s_membre_creer = void (*)(bd_base*, const ii*, ii*);

cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }
contexte_module* X(bd_base* db) { return db->ctx; }
const meta_attr* A(bd_base* db, const char* c, const char* a) { return ter_attr(db->ctx, c, a); }

using namespace cible_ti_rev;

/* `nom` and `nom_code` of an occurrence of concept `c`, and its alias under "Name also in alias". */
void nommer(bd_base* db, const ii& o, const char* c, const std::string& nom, void* d)
{
    ecrire_texte(db, o, A(db, c, "nom"), nom);
    ecrire_texte(db, o, A(db, c, "nom_code"), nom);
    if (alias(d)) ecrire_texte(db, o, A(db, c, "alias"), nom);
}


/* A number of a catalogue column, 0 when empty, kept within what a 32-bit attribute holds so that
** the sequences made from it (ten times a position) cannot overflow. */
int64_t nombre(const char* v)
{
    long long n = std::strtoll(v, nullptr, 10);
    return n < 0 ? 0 : n > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : int64_t(n);
}
uint32_t sequence_de(int64_t n) { return n > 0xFFFFFFFFLL / 10 ? 0xFFFFFFFFu : uint32_t(n * 10); }

/* ---- the column records: field indexes, the type codes ---- */

enum : int32_t { C_TYPE = 3, C_LONGUEUR = 4, C_DECLONG = 5, C_DECECHELLE = 6, C_CHARSET = 9, C_COMPRESS = 10 };

struct code_type {
    const char* code;
    const char* type;
    const char* valeur_utilisateur;
    uint32_t regles;
};
enum : uint32_t { R_LONGUEUR = 0x1, R_DECLONG = 0x2, R_ECHELLE = 0x4, R_ECHANGER = 0x8, R_UTILISATEUR = 0x10 };
const code_type CODES[] = {
    {"AT", "TIME", nullptr, 12}, {"BF", "BYTE", nullptr, 1}, {"BO", "BLOB", "LOB SIZE", 16}, {"BV", "VARBYTE", nullptr, 1},
    {"CF", "CHAR", nullptr, 1}, {"CO", "CLOB", "LOB SIZE", 16}, {"CV", "VARCHAR", nullptr, 1}, {"D", "DECIMAL", nullptr, 6},
    {"DA", "DATE", nullptr, 0}, {"DH", "INTERVAL DAY TO HOUR", nullptr, 2}, {"DM", "INTERVAL DAY TO MINUTE", nullptr, 2},
    {"DS", "INTERVAL DAY TO SECOND", nullptr, 6}, {"DY", "INTERVAL DAY", nullptr, 2}, {"F", "FLOAT", nullptr, 0},
    {"GF", "GRAPHIC", nullptr, 1}, {"GV", "VARGRAPHIC", nullptr, 1}, {"HM", "INTERVAL HOUR TO MINUTE", nullptr, 2},
    {"HR", "INTERVAL HOUR", nullptr, 2}, {"HS", "INTERVAL HOUR TO SECOND", nullptr, 6}, {"I", "INTEGER", nullptr, 0},
    {"I1", "BYTEINT", nullptr, 0}, {"I2", "SMALLINT", nullptr, 0}, {"I8", "BIGINT", nullptr, 0},
    {"MI", "INTERVAL MINUTE", nullptr, 2}, {"MO", "INTERVAL MONTH", nullptr, 2}, {"MS", "INTERVAL MINUTE TO SECOND", nullptr, 6},
    {"SC", "INTERVAL SECOND", nullptr, 6}, {"SZ", "TIMESTAMP WITH TIME ZONE", nullptr, 12}, {"TS", "TIMESTAMP", nullptr, 12},
    {"TZ", "TIME WITH TIME ZONE", nullptr, 12}, {"YM", "INTERVAL YEAR TO MONTH", nullptr, 2}, {"YR", "INTERVAL YEAR", nullptr, 2},
    {"PD", "PERIOD(DATE)", nullptr, 0}, {"PT", "PERIOD(TIME)", nullptr, 12}, {"PZ", "PERIOD(TIME WITH TIME ZONE)", nullptr, 12},
    {"PS", "PERIOD(TIMESTAMP)", nullptr, 12}, {"PM", "PERIOD(TIMESTAMP WITH TIME ZONE)", nullptr, 12},
};
static_assert(std::size(CODES) == 37);

/* A length of the catalogue, halved for the multi-byte character sets; false when empty. */
bool longueur_de(const char* v, const char* charset, int64_t* n)
{
    if (!*v) return false;
    *n = nombre(v);
    if (std::strlen(charset) == 1 && charset[0] >= '2' && charset[0] <= '5') *n /= 2;
    return true;
}

int32_t ter_rev_col_type(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    std::string code = v;
    while (!code.empty() && code.back() == ' ') code.pop_back();
    const code_type* c = nullptr;
    for (const code_type& x : CODES)
        if (code == x.code) {
            c = &x;
            break;
        }
    if (!c) return 1;
    const char* charset = val(d, C_CHARSET);
    std::string type = c->type;
    if (std::strcmp(charset, "2") == 0) type += "-UNICODE";
    if (std::strcmp(val(d, C_COMPRESS), "C") == 0) type += "-COMPRESS";
    ii dom{};
    if (!trouver(d, &D(d)->phys_target_ii, "domaine", type.c_str(), &dom)) return 1;
    lier(db, *occ, A(db, "colonne", "le_domaine"), dom);
    const meta_attr *longueur = A(db, "colonne", "longueur"), *decimales = A(db, "colonne", "nb_decimale");
    int64_t n = 0;
    if ((c->regles & R_LONGUEUR) && longueur_de(val(d, C_LONGUEUR), charset, &n)) ecrire_entier(db, *occ, longueur, uint32_t(n));
    if ((c->regles & R_DECLONG) && longueur_de(val(d, C_DECLONG), charset, &n)) ecrire_entier(db, *occ, longueur, uint32_t(n));
    if ((c->regles & R_ECHELLE) && *val(d, C_DECECHELLE)) ecrire_entier(db, *occ, decimales, uint32_t(nombre(val(d, C_DECECHELLE))));
    if (c->regles & R_ECHANGER) {
        bool nl = false, nd = false;
        uint32_t l = cible_entier(db, occ, longueur, &nl), e = cible_entier(db, occ, decimales, &nd);
        if (nd) cible_ecrire_nul(db, *occ, longueur);
        else ecrire_entier(db, *occ, longueur, e);
        if (nl) cible_ecrire_nul(db, *occ, decimales);
        else ecrire_entier(db, *occ, decimales, l);
    }
    if ((c->regles & R_UTILISATEUR) && longueur_de(val(d, C_LONGUEUR), charset, &n)) {
        ii cu{}, projet{};
        cible_joindre(db, schema_rev(d), A(db, "repres_velq", "le_projet"), &projet);
        const meta_type* t_nom = A(db, "caracter_cplt", "nom")->pmtype;
        const meta_type* t_valeur = A(db, "val_car_cplt", "valeur")->pmtype;
        bd_valeur nom{};
        nom.type = t_nom;
        if (from_str(X(db), bd_val(&nom), t_nom, c->valeur_utilisateur) == 0
            && bd_cu_find_from_nom(db, &projet, ter_comp(X(db), "colonne"), &nom, &cu, 1)) {
            bd_valeur texte{};
            texte.type = t_valeur;
            std::string t = std::to_string(n);
            if (from_str(X(db), bd_val(&texte), t_valeur, t.c_str()) == 0) bd_cu_set_valeur(db, occ, &cu, &texte);
        }
        if (!(nom.flags & BD_VAL_NUL) && nom.type) bd_mem_incr_decr(X(db), &nom, 0);
    }
    return 1;
}

/* Stores a default without its enclosing quotes; no record of the library names it (the "def_val"
** fields store the value as the catalogue gives it). */
[[maybe_unused]] int32_t ter_rev_col_default(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!(D(d)->rev.conditions & 0x2) || !*v || ii_est_nul(occ)) return 1;
    std::string t = std::string(v).substr(0, 240);
    if (!t.empty() && (t[0] == '"' || t[0] == '\'')) {
        char q = t[0];
        t.erase(0, 1);
        if (!t.empty() && t.back() == q) t.pop_back();
    }
    ecrire_texte(db, *occ, A(db, "colonne", "val_defaut"), t);
    return 1;
}

/* ---- keys ---- */

int32_t ter_rev_comb_pk_uk(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    bool primaire = v[0] == 'K';
    if (primaire || (D(d)->rev.genres & cible_bit(CIBLE_CLE_UNIQUE))) {
        cible_service<s_ordonner>(D(d), CS_REV_MEMBRE_ORDONNER)(db, occ, primaire ? 1 : 0);
        return 1;
    }
    bdut_detruire(db, occ);
    ii_poser(occ, 0);
    return 0;
}

/* Fields of "comb_fk". */
enum : int32_t { FK_TABLE = 0, FK_NOM = 1, FK_PROPRIO_REF = 3, FK_TABLE_REF = 4 };

int32_t ter_rev_comb_fk(bd_base*, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    return cible_service<s_remplacer>(D(d), CS_REV_CLE_REMPLACER)(D(d), occ, val(d, FK_PROPRIO_REF), v);
}

/* A key member of `comb` on `col`. */
void membre_creer(void* d, bd_base* db, const ii& comb, const ii& col, int64_t sequence)
{
    ii schema = *schema_rev(d), m{};
    bdut_add_hier(db, &m, ter_comp(X(db), "comb_coln"), &schema);
    lier(db, m, A(db, "comb_coln", "le_repres_velq"), schema);
    lier(db, m, A(db, "comb_coln", "le_combinaison"), comb);
    lier(db, m, A(db, "comb_coln", "le_colonne"), col);
    ecrire_entier(db, m, A(db, "comb_coln", "sequence"), uint32_t(std::min<int64_t>(std::max<int64_t>(sequence, 0), 0xFFFFFFFFLL)));
    ecrire_entier(db, m, A(db, "comb_coln", "tri_ascendant"), 1);
}

/* Field "col_name" of "cst_pk_uk_col" (argument 4: its position field, times 10) and of "cst_fk_col"
** (argument 6: its sequence field, as it is). */
int32_t ter_rev_comb_col(bd_base* db, ii* occ, const char* v, uint32_t args, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    ii table{}, col{};
    if (!cible_joindre(db, occ, A(db, "combinaison", "le_table"), &table) || !trouver(d, &table, "colonne", v, &col)) return 1;
    int32_t champ = int32_t(args & 0xFFFF);
    int64_t n = nombre(val(d, champ));
    membre_creer(d, db, *occ, col, champ == 4 ? int64_t(sequence_de(n)) : n);
    return 1;
}

int32_t ter_rev_check_definition(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    if (ii_est_nul(occ)) return 1;
    std::string t = v;
    size_t p = t.find('(');
    if (p != std::string::npos) {
        t.erase(0, p + 1);
        size_t a = t.find_first_not_of(" \t\r\n");
        t.erase(0, a == std::string::npos ? t.size() : a);
        if (!t.empty() && t.back() == ')') t.pop_back();
    }
    ecrire_texte(db, *occ, A(db, "contrainte", "definition"), t);
    return 1;
}

/* ---- indexes: "index" (owner, name, table) and "index_col" (owner, table, index, column, position) ---- */

int32_t ter_rev_index(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase == 0) {
        const char* nom = val(d, 1);
        if (!*nom) return 0;
        ii user{}, schema = *schema_rev(d), x{};
        proprietaire(d, &user, val(d, 0));
        bdut_add_hier(db, &x, ter_comp(X(db), "index"), &schema);
        lier(db, x, A(db, "index", "le_repres_velq"), schema);
        if (!ii_est_nul(&user)) lier(db, x, A(db, "index", "le_user"), user);
        /* The long form stays when the short one is the owner's already: its alias follows it. */
        nommer(db, x, "index", (std::string(val(d, 2)) + "." + nom).substr(0, 240), d);
        *occ = x;
        return 1;
    }
    if (ii_est_nul(occ) || !bd_pii_existe(db, occ)) return 1;
    ii user{}, table{};
    proprietaire(d, &user, val(d, 0));
    if (!trouver(d, &user, "table", val(d, 2), &table) || !nouveau(db, table)) {
        bdut_detruire(db, occ);
        ii_poser(occ, 0);
        return 0;
    }
    ii comb{};
    cible_service<s_membre_creer>(D(d), CS_REV_MEMBRE_CREER)(db, &table, &comb);
    lier(db, *occ, A(db, "index", "le_combinaison"), comb);
    return 1;
}

int32_t ter_rev_index_col(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 0) return 1;
    ii user{}, x{}, comb{}, table{}, col{};
    proprietaire(d, &user, val(d, 0));
    std::string nom = std::string(val(d, 1)) + "." + val(d, 2);
    if (!trouver(d, &user, "index", nom.substr(0, 240).c_str(), &x) || !nouveau(db, x)) return 0;
    if (!cible_joindre(db, &x, A(db, "index", "le_combinaison"), &comb) || !cible_joindre(db, &comb, A(db, "combinaison", "le_table"), &table)
        || !trouver(d, &table, "colonne", val(d, 3), &col))
        return 0;
    ii schema = *schema_rev(d), m{};
    bdut_add_hier(db, &m, ter_comp(X(db), "comb_coln"), &schema);
    lier(db, m, A(db, "comb_coln", "le_repres_velq"), schema);
    lier(db, m, A(db, "comb_coln", "le_combinaison"), comb);
    lier(db, m, A(db, "comb_coln", "le_colonne"), col);
    ecrire_entier(db, m, A(db, "comb_coln", "sequence"), sequence_de(nombre(val(d, 4))));
    ecrire_entier(db, m, A(db, "comb_coln", "tri_ascendant"), 1);
    *occ = m;
    return 1;
}

/* ---- relationships ---- */

/* The directions of `table` whose foreign table is `autre`. */
uint32_t ter_rev_get_dir_num(bd_base* db, const ii& table, const ii& autre)
{
    uint32_t n = 0;
    for (const ii& x : cible_voisins(db, &table, A(db, "table", "les_direction"))) {
        ii t{};
        if (cible_joindre(db, &x, A(db, "direction", "le_table_etran"), &t) && t.objet == autre.objet) ++n;
    }
    return n;
}

int32_t ter_rev_rel_conn_dir(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ) || !bd_pii_existe(db, occ)) return 1;
    ii user{}, parent{}, primaire{};
    proprietaire(d, &user, val(d, FK_PROPRIO_REF));
    if (!trouver(d, &user, "table", val(d, FK_TABLE_REF), &parent)) return 0;
    bool a_primaire = false;
    for (const ii& k : cible_voisins(db, &parent, A(db, "table", "les_combinaison")))
        if (cible_entier(db, &k, A(db, "combinaison", "categorie")) == 0 && cible_entier(db, &k, A(db, "combinaison", "no_cle")) == 0)
            a_primaire = true, primaire = k;
    if (!a_primaire) return 0;
    ii fille{}, mere{}, conn{}, enfant{};
    if (!cible_joindre(db, occ, A(db, "combinaison", "le_direction"), &fille) || !cible_joindre(db, &fille, A(db, "direction", "le_direction_src"), &mere)
        || !cible_joindre(db, &fille, A(db, "direction", "le_connecteur"), &conn) || !cible_joindre(db, occ, A(db, "combinaison", "le_table"), &enfant))
        return 0;
    std::string nom_table = val(d, FK_TABLE), nom_ref = val(d, FK_TABLE_REF);
    std::string nom_conn = std::string(val(d, FK_NOM)) + "." + nom_table;
    nommer(db, conn, "connecteur", nom_conn, d);
    uint32_t nb_enfant = uint32_t(cible_voisins(db, &enfant, A(db, "table", "les_direction")).size());
    std::string nf = nom_ref + "." + std::to_string(ter_rev_get_dir_num(db, enfant, parent));
    nommer(db, fille, "direction", nf, d);
    ecrire_entier(db, fille, A(db, "direction", "numero"), nb_enfant);
    std::string nm;
    uint32_t numero = 0;
    if (enfant.objet == parent.objet) {
        nm = nom_table + "." + std::to_string(int64_t(ter_rev_get_dir_num(db, enfant, parent)) - 1);
        numero = nb_enfant ? nb_enfant - 1 : 0;
    } else {
        nm = nom_table + "." + std::to_string(ter_rev_get_dir_num(db, parent, enfant));
        numero = uint32_t(cible_voisins(db, &parent, A(db, "table", "les_direction")).size());
    }
    nommer(db, mere, "direction", nm, d);
    ecrire_entier(db, mere, A(db, "direction", "numero"), numero);
    ecrire_texte(db, mere, A(db, "direction", "regle_ajout"), "NONE");
    ecrire_texte(db, mere, A(db, "direction", "regle_modif"), "NONE");
    ecrire_texte(db, fille, A(db, "direction", "regle_ajout"), "RESTRICT");
    ecrire_texte(db, fille, A(db, "direction", "regle_modif"), "NOT ALLOWED");
    ecrire_texte(db, fille, A(db, "direction", "regle_effacmt"), "NONE");
    return 1;
}

/* ---- the record table ---- */

const void* S(int32_t slot) { return reinterpret_cast<const void*>(cible_service_offset(slot)); }
const rev_correspondance YN[] = {{"Y", 1}, {"N", 0}, {nullptr, 0}};
/* Comments are read with reverse condition 0x4 (option 3), defaults with 0x2 (option 2). */
constexpr uint32_t COMMENTAIRE = 0x30000000u | REV_CHAMP_TEXTE, DEFAUT = 0x20000000u;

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
    static cible_champ_rev propriete(const char* nom, const char* p, uint16_t l) { return {nom, p, {0}, l, REV_CHAMP_PROPRIETE}; }
    static cible_champ_rev rien(const char* nom, uint16_t l = 32) { return {nom, nullptr, {0}, l, 0}; }
};

std::vector<cible_champ_rev> colonne_champs(constructeur& k)
{
    /* Indexes 3 to 6, 9 and 10 are read by the type (C_*). */
    return {k.a("tab_name", "colonne", "le_table", 128), k.a("name", "colonne", "nom", 128), k.rien("owner"),
            k.cb("type", cible_fn(ter_rev_col_type), 0, 2), k.rien("length", 10), k.rien("declength", 6), k.rien("decscale", 6),
            k.a("col_null", "colonne", "null_poss", 1, YN), k.propriete("casetype", "CASESPECIFIC", 1),
            k.propriete("charset", "CHARACTER SET", 6), k.rien("compress", 1), k.a("compresval", "colonne", "regle_deriv", 255),
            k.a("compresvec", "colonne", "regle_deriv", 8192), k.a("def_val", "colonne", "val_defaut", 1024, nullptr, DEFAUT),
            k.a("notice", "colonne", "notice", 256, nullptr, COMMENTAIRE)};
}

void construire(contexte_module* ctx, void* const* metas, cible_table_rev& t)
{
    constructeur k{ctx, metas, t};
    t.champs.reserve(16);
    const uint16_t CLE = REV_ENREG_PAR_CLE, NEUF = REV_ENREG_PAR_CLE | REV_ENREG_NOUVEAU, TROUVE = REV_ENREG_PAR_CLE | REV_ENREG_TROUVER;
    k.enreg("user", "user", -1, CLE, {k.a("name", "user", "nom")});
    k.enreg("table", "table", CIBLE_TABLE, NEUF,
            {k.a("name", "table", "nom", 64), k.a("owner", "table", "le_user"), k.a("notice", "table", "notice", 256, nullptr, COMMENTAIRE)});
    k.enreg("view", "table", CIBLE_VUE, NEUF | REV_ENREG_FUSION,
            {k.a("name", "table", "nom", 128), k.a("owner", "table", "le_user"), k.cb("select", S(CS_REV_TEXTE_EXTRAIRE2), 0, 32000),
             k.a("notice", "table", "notice", 256, nullptr, COMMENTAIRE)},
            S(CS_REV_ATTR_DEFAUT));
    k.enreg("column", "colonne", CIBLE_TABLE, CLE, colonne_champs(k));
    k.enreg("view_column", "colonne", CIBLE_VUE, CLE, colonne_champs(k));
    k.enreg("comb_pk_uk", "combinaison", CIBLE_CLE_PRIMAIRE, CLE,
            {k.a("tab_name", "combinaison", "le_table", 128), k.a("name", "combinaison", "nom", 128), k.rien("owner"),
             k.cb("type", cible_fn(ter_rev_comb_pk_uk), 0, 1)});
    /* Read by the record's callback: 0 owner, 1 name, 2 table. */
    k.enreg("index", "index", CIBLE_INDEX, 0,
            {k.rien("owner"), k.rien("name", 128), k.rien("table_name", 64), k.a("unique", "index", "unique", 1, YN),
             k.propriete("index_type", "Primary Index?", 1)},
            cible_fn(ter_rev_index));
    /* FK_*: 0 table, 1 name, 3 referenced owner, 4 referenced table. */
    k.enreg("comb_fk", "combinaison", CIBLE_CLE_ETRANGERE, CLE,
            {k.a("tab_name", "combinaison", "le_table", 128), k.a("name", "combinaison", "nom", 128), k.rien("owner"), k.rien("powner"),
             k.cb("ptab_name", cible_fn(ter_rev_comb_fk), 0, 128)},
            cible_fn(ter_rev_rel_conn_dir));
    k.enreg("cst_pk_uk_col", "combinaison", CIBLE_CLE_PRIMAIRE, TROUVE,
            {k.a("table_name", "combinaison", "le_table", 64), k.a("cst_name", "combinaison", "nom", 64), k.rien("owner"),
             k.cb("col_name", cible_fn(ter_rev_comb_col), 4, 64), k.rien("pos", 30)});
    k.enreg("index_col", "comb_coln", CIBLE_INDEX, 0,
            {k.rien("owner"), k.rien("table_name", 64), k.rien("idx_name", 64), k.rien("col_name", 64), k.rien("pos")},
            cible_fn(ter_rev_index_col));
    k.enreg("cst_fk_col", "combinaison", CIBLE_CLE_ETRANGERE, TROUVE,
            {k.a("tablename2", "combinaison", "le_table", 64), k.a("cst_name", "combinaison", "nom", 64), k.rien("owner"),
             k.rien("tablename", 64), k.rien("owner2"), k.cb("col_name", cible_fn(ter_rev_comb_col), 6, 64), k.rien("cst_colseq")});
    k.enreg("constraint", "contrainte", CIBLE_CHECK, CLE,
            {k.a("tab_name", "contrainte", "le_table", 128), k.a("name", "contrainte", "nom", 128), k.rien("owner"),
             k.cb("text", cible_fn(ter_rev_check_definition), 0, 4000)});
}

/* ---- after the reverse ---- */

void index_noms(cible_descripteur* d, bd_base* db)
{
    for (const ii& x : cible_voisins(db, &d->phys_schema_ii, A(db, "repres_velq", "les_index"))) {
        const meta_attr* nom = A(db, "index", "nom");
        if (cible_nul(db, &x, nom)) continue;
        std::string court = ter_nom_sans_prefixe(cible_texte(db, &x, nom));
        ii user{}, autre{};
        cible_joindre(db, &x, A(db, "index", "le_user"), &user);
        if (trouver(d, &user, "index", court.c_str(), &autre) && autre.objet != x.objet) continue;
        nommer(db, x, "index", court, d);
    }
}

void combinaison_noms(cible_descripteur* d, bd_base* db)
{
    for (const ii& x : cible_voisins(db, &d->phys_schema_ii, A(db, "repres_velq", "les_index"))) {
        ii k{}, table{}, autre{};
        if (!cible_joindre(db, &x, A(db, "index", "le_combinaison"), &k)) continue;
        bool sans_cat = false;
        uint32_t cat = cible_entier(db, &k, A(db, "combinaison", "categorie"), &sans_cat);
        if (cible_nul(db, &k, A(db, "combinaison", "nom")) || sans_cat || cat != 3) continue;
        std::string court = ter_nom_sans_prefixe(cible_texte(db, &k, A(db, "combinaison", "nom")));
        cible_joindre(db, &k, A(db, "combinaison", "le_table"), &table);
        if (trouver(d, &table, "combinaison", court.c_str(), &autre) && autre.objet != k.objet) continue;
        nommer(db, k, "combinaison", court, d);
    }
}

}  // namespace

void ter_after_rev_pfn(cible_descripteur* d)
{
    bd_base* db = d->phys_db;
    if (!db) return;
    index_noms(d, db);
    combinaison_noms(d, db);
}

void ter_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas)
{
    static std::unique_ptr<cible_table_rev> t;
    cible_rev_remplir(d, ctx, metas, t, construire);
}
