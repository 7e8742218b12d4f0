/*
** targets/srv/srv_reverse.cpp  --  qor_srv's reverse records and their callbacks
**
** Every catalogue row (a live query's row or an extraction file's
** occurrence) is one record of the table below: the repository's reverse
** engine finds or makes its occurrence by key and stores its fields; the
** callbacks turn SQL Server's catalogue conventions into the model's
** (names delivered as "table.index", lengths in bytes, texts with their
** CREATE words).  A record's fields start with its key fields, in the
** order of the concept's key: a table by its name, a column by its table's
** name and its own, a key or an index key by its table's name and its own.
** Every callback takes an empty value as nothing to store, so that one
** odd catalogue value never abandons the reverse.
**
** Interface (srv_int.h):  srv_rev_remplir, srv_after_rev_pfn
** Calls:  the host's services 6, 12, 23, 24, 26, 27; rev_get_val
*/
#include "targets/srv/srv_int.h"

#include "platform/base/str.h"
#include "repository/api/rev.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>

namespace {

const meta_attr* A(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

/* ---- the host's services, typed ---- */

using s_proprietaire = void (*)(cible_descripteur*, ii*, const char*);
using s_trouver = int32_t (*)(cible_descripteur*, const ii*, const meta_comp*, const char*, ii*);
using s_ordonner = void (*)(bd_base*, const ii*, int32_t);
using s_remplacer = int32_t (*)(cible_descripteur*, ii*, const char*, const char*);

cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }
const char* val(void* d, int32_t champ)
{
    auto cellule = static_cast<rev_etat*>(D(d)->rev.lecteur);
    return cellule ? rev_get_val(cellule, champ) : "";
}

void ecrire_texte(bd_base* db, const ii& o, const meta_attr* a, const std::string& t)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    from_str(db->ctx, bd_val(&v), a->pmtype, t.c_str());
    bdut_modifier(db, &o, a, &v);
}
void ecrire_entier(bd_base* db, const ii& o, const meta_attr* a, uint32_t n)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, a->pmtype->longueur));
    bdut_modifier(db, &o, a, &v);
}
void ecrire_nul(bd_base* db, const ii& o, const meta_attr* a)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = BD_VAL_NUL;
    bdut_modifier(db, &o, a, &v);
}
void lier(bd_base* db, const ii& o, const meta_attr* a, const ii& cible)
{
    if (!a) return;
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(db, &o, a, &v);
}

std::string majuscules(std::string t)
{
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

/* Brackets become blanks: the model keeps names bare, the generator delimits them again. */
std::string nettoyer(const char* t)
{
    std::string r = t ? t : "";
    std::replace(r.begin(), r.end(), '[', ' ');
    std::replace(r.begin(), r.end(), ']', ' ');
    return r;
}

/* The text after a whole word and its blanks, or the whole text. */
std::string apres_mot(cible_descripteur* d, const std::string& t, const char* mot)
{
    auto chercher = cible_service<cs_texte_mot_chercher>(d, CS_TEXTE_MOT_CHERCHER);
    const char* p = chercher(t.c_str(), t.size(), mot);
    if (!p) return t;
    p += std::strlen(mot);
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
    return p;
}

/* ---- field callbacks: (db, occurrence, value, argument, descriptor) -> 1 ---- */

int32_t srv_rev_notice(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (D(d)->dbms_id <= 90 || !*v || ii_est_nul(occ)) return 1;
    const meta_comp* c = ii_to_pmcomp(db, occ->objet);
    if (c) ecrire_texte(db, *occ, A(db->ctx, c->nom, "notice"), v);
    return 1;
}

int32_t srv_rev_col_dom(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    ii dom{};
    auto trouver = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    if (trouver(D(d), &D(d)->phys_target_ii, bd_pmcomp_from_nom_tf(db->ctx, "domaine", bd_tool_filter(db->ctx)), v,
                &dom))
        lier(db, *occ, A(db->ctx, "colonne", "le_domaine"), dom);
    return 1;
}

/* The base type of the column's domain, upper case, and its flags in the library's type table. */
bool type_de(cible_descripteur* d, bd_base* db, const ii& col, std::string* nom, uint32_t* flags)
{
    srv_meta& m = srv_de(d)->m;
    ii dom{}, type{};
    if (!srv_joindre(db, &col, m.colonne_le_domaine, &dom) || !srv_joindre(db, &dom, m.domaine_le_type_base, &type))
        return false;
    *nom = majuscules(srv_texte(db, &type, A(db->ctx, "type_base", "nom")));
    for (int32_t i = 0; i < d->nb_data_types; i++)
        if (majuscules(d->data_types[i].nom) == *nom) {
            *flags = d->data_types[i].flags;
            return true;
        }
    return false;
}

/* The field index of "scale" in the column records (after "prec"). */
constexpr int32_t CHAMP_ECHELLE = 6;

int32_t srv_rev_col_len(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    std::string type;
    uint32_t flags = 0;
    if (!type_de(D(d), db, *occ, &type, &flags) || !(flags & CIBLE_TYPE_LONGUEUR)) return 1;
    int32_t id = D(d)->dbms_id;
    long n = std::atol(v);
    const meta_attr* longueur = A(db->ctx, "colonne", "longueur");
    if (argument == 0) {
        bool max_possible = type == "NVARCHAR" || type == "VARCHAR" || type == "VARBINARY";
        if (id > 90 && (type == "NVARCHAR" || type == "NCHAR") && n > 0) n /= 2;
        if ((n == -1 && max_possible) || n > 65535) {
            ecrire_nul(db, *occ, longueur);
            std::string nom = type == "NVARCHAR" ? "nvarchar(max)" : type == "VARCHAR" ? "varchar(max)" : "varbinary(max)";
            srv_rev_col_dom(db, occ, nom.c_str(), 0, d);
        } else if (n >= 0) {
            ecrire_entier(db, *occ, longueur, uint32_t(n));
        }
        return 1;
    }
    static const char* const TEXTES[] = {"NVARCHAR", "NCHAR", "VARBINARY", "BINARY", "CHAR", "VARCHAR"};
    bool texte = std::find(std::begin(TEXTES), std::end(TEXTES), type) != std::end(TEXTES);
    if (id >= 91 && texte) return 1;
    if (id > 90 && type == "DATETIME2") n = n < 20 ? 0 : n - 20;
    if (id > 90 && type == "TIME") n = n < 9 ? 0 : n - 9;
    ecrire_entier(db, *occ, longueur, uint32_t(n));
    const char* echelle = val(d, CHAMP_ECHELLE);
    if ((flags & CIBLE_TYPE_DECIMALES) && *echelle)
        ecrire_entier(db, *occ, A(db->ctx, "colonne", "nb_decimale"), uint32_t(std::atol(echelle)));
    return 1;
}

int32_t srv_rev_col_def_value(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    if (!*v || ii_est_nul(occ)) return 1;
    const meta_attr* a = A(db->ctx, "colonne", "val_defaut");
    std::string t = v;
    std::string u = majuscules(t);
    if (t == "('')" || t == "()") {
        ecrire_texte(db, *occ, a, "''");
        return 1;
    }
    if (u == "(NULL)") {
        ecrire_nul(db, *occ, a);
        return 1;
    }
    size_t o = t.find('('), f = t.rfind(')');
    if (o != std::string::npos && f != std::string::npos && f > o) {
        o++;
        while (o < f && t[o] == ' ') o++;
        t = t.substr(o, f - o);
    }
    if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') {
        std::string r;
        for (size_t i = 1; i + 1 < t.size(); i++) {
            r += t[i];
            if (t[i] == '\'' && i + 2 < t.size() && t[i + 1] == '\'') i++;
        }
        t = r;
    }
    ecrire_texte(db, *occ, a, t);
    return 1;
}

int32_t srv_rev_view_txt(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    std::string t = apres_mot(D(d), nettoyer(v), "CREATE VIEW");
    auto extraire = reinterpret_cast<rev_rappel_champ>(D(d)->services[CS_REV_TEXTE_EXTRAIRE2]);
    extraire(db, occ, t.c_str(), 0, d);
    return 1;
}

int32_t srv_rev_proc_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    std::string t = nettoyer(v);
    auto chercher = cible_service<cs_texte_mot_chercher>(D(d), CS_TEXTE_MOT_CHERCHER);
    t = apres_mot(D(d), t, chercher(t.c_str(), t.size(), "CREATE PROCEDURE") ? "CREATE PROCEDURE" : "CREATE PROC");
    std::string nom = srv_texte(db, occ, A(db->ctx, "procedure", "nom"));
    if (!nom.empty() && chercher(t.c_str(), t.size(), nom.c_str())) t = apres_mot(D(d), t, nom.c_str());
    ecrire_texte(db, *occ, A(db->ctx, "procedure", "definition"), t);
    return 1;
}

int32_t srv_rev_check_text(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    if (!*v || ii_est_nul(occ)) return 1;
    std::string t = nettoyer(v);
    size_t o = t.find('(');
    if (o != std::string::npos) {
        o++;
        while (o < t.size() && t[o] == ' ') o++;
        t = t.substr(o);
        if (!t.empty() && t.back() == ')') t.pop_back();
    }
    ecrire_texte(db, *occ, A(db->ctx, "contrainte", "definition"), t);
    return 1;
}

int32_t srv_rev_index_col(bd_base* db, ii* occ, const char* v, uint32_t position, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    ii table{}, col{}, schema{};
    if (!srv_joindre(db, occ, A(ctx, "combinaison", "le_table"), &table)) return 1;
    auto trouver = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    if (!trouver(D(d), &table, bd_pmcomp_from_nom_tf(ctx, "colonne", bd_tool_filter(ctx)), v, &col)) return 1;
    srv_joindre(db, occ, A(ctx, "combinaison", "le_repres_velq"), &schema);
    ii m{};
    bdut_add_hier(db, &m, bd_pmcomp_from_nom_tf(ctx, "comb_coln", bd_tool_filter(ctx)), &schema);
    lier(db, m, A(ctx, "comb_coln", "le_repres_velq"), schema);
    lier(db, m, A(ctx, "comb_coln", "le_combinaison"), *occ);
    lier(db, m, A(ctx, "comb_coln", "le_colonne"), col);
    ecrire_entier(db, m, A(ctx, "comb_coln", "sequence"), position * 10);
    ecrire_entier(db, m, A(ctx, "comb_coln", "tri_ascendant"), 1);
    return 1;
}

/* Field index of the parent's owner in "fk_sysreference". */
constexpr int32_t CHAMP_FK_PROPRIETAIRE = 2;

int32_t srv_rev_comb_fk_ref(bd_base*, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    auto remplacer = cible_service<s_remplacer>(D(d), CS_REV_CLE_REMPLACER);
    /* A key whose parent is not in this reverse is gone: its remaining fields have nothing to fill. */
    return remplacer(D(d), occ, val(d, CHAMP_FK_PROPRIETAIRE), v);
}

/* ---- record callbacks: (db, occurrence, phase, argument, descriptor) -> 1 ---- */

int32_t srv_rev_pk_comp(bd_base* db, ii* occ, int32_t phase, uint32_t premiere, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    cible_service<s_ordonner>(D(d), CS_REV_MEMBRE_ORDONNER)(db, occ, int32_t(premiere));
    return 1;
}

int32_t srv_rev_idx_comb_comp(bd_base* db, ii* occ, int32_t phase, uint32_t, void*)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    ecrire_entier(db, *occ, A(db->ctx, "combinaison", "categorie"), 3);
    return 1;
}

/* Index records: field 0 the index's name ("table.index"), 1 its owner, 2 its table's name. */
int32_t srv_rev_idx_comp(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    ii user{}, table{}, cle{};
    cible_service<s_proprietaire>(D(d), CS_REV_PROPRIETAIRE_CREER)(D(d), &user, val(d, 1));
    auto trouver = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    if (!trouver(D(d), ii_est_nul(&user) ? nullptr : &user, bd_pmcomp_from_nom_tf(ctx, "table", bd_tool_filter(ctx)),
                 val(d, 2), &table))
        return 1;
    if (bd_log_get_statut(db, &table) != BD_STATUT_CREE) return 1;
    if (trouver(D(d), &table, bd_pmcomp_from_nom_tf(ctx, "combinaison", bd_tool_filter(ctx)), val(d, 0), &cle))
        lier(db, *occ, A(ctx, "index", "le_combinaison"), cle);
    return 1;
}

/* ---- after the reverse: names without the prefixes the catalogue gave them ---- */

std::string apres_dernier_point(const std::string& t)
{
    size_t p = t.rfind('.');
    if (p == std::string::npos) return t;
    size_t i = p + 1;
    while (i < t.size() && t[i] == ' ') i++;
    return t.substr(i);
}

void renommer(bd_base* db, const ii& o, const char* c, const std::string& nom)
{
    ecrire_texte(db, o, A(db->ctx, c, "nom"), nom);
    ecrire_texte(db, o, A(db->ctx, c, "nom_code"), nom);
}

}  // namespace

void srv_after_rev_pfn(cible_descripteur* d)
{
    bd_base* db = d->phys_db;
    contexte_module* ctx = db->ctx;
    srv_meta& m = srv_de(d)->m;
    const meta_attr* idx_nom = A(ctx, "index", "nom");
    std::vector<ii> index = srv_voisins(db, &d->phys_schema_ii, m.schema_les_index);
    /* Names taken, per owner: a short name that clashes keeps the long form. */
    std::set<std::pair<db_objet, std::string>> pris;
    std::vector<std::pair<ii, db_objet>> a_renommer;
    for (const ii& x : index) {
        ii user{};
        srv_joindre(db, &x, m.index_le_user, &user);
        pris.insert({user.objet, srv_texte(db, &x, idx_nom)});
        a_renommer.push_back({x, user.objet});
    }
    for (const auto& [x, user] : a_renommer) {
        std::string nom = srv_texte(db, &x, idx_nom);
        if (nom.find('.') == std::string::npos) continue;
        std::string court = apres_dernier_point(nom);
        if (court.empty() || !pris.insert({user, court}).second) continue;
        renommer(db, x, "index", court);
    }
    const meta_attr* comb_nom = A(ctx, "combinaison", "nom");
    for (const ii& t : srv_voisins(db, &d->phys_schema_ii, A(ctx, "repres_velq", "les_table"))) {
        std::vector<ii> cles = srv_voisins(db, &t, m.table_les_combinaison);
        for (const ii& k : cles) {
            std::string nom = srv_texte(db, &k, comb_nom);
            if (nom.find('.') == std::string::npos || srv_nul(db, &k, m.combinaison_categorie)) continue;
            std::string court = srv_entier(db, &k, m.combinaison_categorie) == 1 ? nom.substr(0, nom.find('.'))
                                                                                 : apres_dernier_point(nom);
            bool existe = court.empty();
            for (const ii& y : cles) existe = existe || srv_texte(db, &y, comb_nom) == court;
            if (!existe) renommer(db, k, "combinaison", court);
        }
    }
}

/* ---- the record table ----------------------------------------------------------- */

namespace {

const rev_correspondance CLUSTER[] = {{"1", 1}, {"0", 0}, {nullptr, 0}};
const rev_correspondance CASCADE[] = {{"1", reinterpret_cast<uintptr_t>("CASCADE")}, {nullptr, 0}};

struct table_rev {
    const void* metas = nullptr;
    std::vector<std::vector<cible_champ_rev>> champs;
    std::vector<cible_enreg_rev> enregs;
};

template <class F>
const void* fn(F f) { return reinterpret_cast<const void*>(f); }

struct constructeur {
    contexte_module* ctx;
    void* const* metas;
    uint32_t n;
    table_rev& t;

    /* The byte offset of an attribute in the meta-handle array the host hands over. */
    int16_t off(const char* c, const char* a)
    {
        const meta_attr* x = A(ctx, c, a);
        for (uint32_t i = 0; x && i < n; i++)
            if (metas[i] == x) return int16_t(i * sizeof(void*));
        return -1;
    }
    static constexpr uint32_t M = REV_CHAMP_JUSQUA_MARQUE;
    cible_champ_rev a(const char* nom, const char* c, const char* at, uint16_t l = 128, const void* carte = nullptr)
    {
        return {nom, carte, {off(c, at)}, l, 1 | M};
    }
    cible_champ_rev chemin2(const char* nom, const char* c1, const char* a1, const char* c2, const char* a2,
                            const void* carte)
    {
        return {nom, carte, {off(c1, a1), off(c2, a2)}, 16, 2 | M};
    }
    static cible_champ_rev cb(const char* nom, const void* f, int16_t arg = 0, uint16_t l = 128, uint32_t plus = 0)
    {
        return {nom, f, {0, arg}, l, REV_CHAMP_RAPPEL | M | plus};
    }
    static cible_champ_rev ignore(const char* nom) { return {nom, nullptr, {0}, 128, M}; }
    void enreg(const char* nom, const char* notion, int16_t genre, uint16_t flags, std::vector<cible_champ_rev> ch,
               const void* rappel = nullptr, uint32_t param = 0)
    {
        t.champs.push_back(std::move(ch));
        const std::vector<cible_champ_rev>& c = t.champs.back();
        t.enregs.push_back({nom, rappel, param, c.data(), int16_t(c.size()), off(notion, "cle"), genre, flags});
    }
    std::vector<cible_champ_rev> membres(std::vector<cible_champ_rev> ch, int nb)
    {
        static const char* const COLS[] = {"col1", "col2", "col3", "col4", "col5", "col6", "col7", "col8",
                                           "col9", "col10", "col11", "col12", "col13", "col14", "col15", "col16"};
        for (int i = 0; i < nb; i++) ch.push_back(cb(COLS[i], fn(srv_rev_index_col), int16_t(i + 1)));
        return ch;
    }
};

void construire(contexte_module* ctx, void* const* metas, table_rev& t)
{
    constructeur k{ctx, metas, nb_meta_filtre(ctx, bd_tool_filter(ctx), bd_meta_classe_de(ctx, MC_attr)), t};
    t.champs.reserve(32);
    const uint16_t CLE = REV_ENREG_PAR_CLE, TROUVE = REV_ENREG_PAR_CLE | REV_ENREG_TROUVER;
    const uint32_t TXT = REV_CHAMP_TEXTE;
    const void* vue = reinterpret_cast<const void*>(cible_service_offset(CS_REV_ATTR_DEFAUT));
    k.enreg("user", "user", -1, CLE, {k.a("name", "user", "nom")});
    k.enreg("table", "table", CIBLE_TABLE, CLE,
            {k.a("name", "table", "nom"), k.a("owner", "table", "le_user"),
             k.cb("description", fn(srv_rev_notice), 0, 30000, TXT)});
    k.enreg("view", "table", CIBLE_VUE, CLE,
            {k.a("name", "table", "nom"), k.a("owner", "table", "le_user"),
             k.cb("select", fn(srv_rev_view_txt), 0, 32767, TXT), k.cb("description", fn(srv_rev_notice), 0, 30000, TXT)},
            vue);
    auto colonne = [&](bool calculee) {
        std::vector<cible_champ_rev> c = {
            k.a("table_name", "colonne", "le_table"), k.a("name", "colonne", "nom"), k.a("seq", "colonne", "sequence", 10),
            k.cb("type_name", fn(srv_rev_col_dom)), k.cb("length", fn(srv_rev_col_len), 0, 10),
            k.cb("prec", fn(srv_rev_col_len), 1, 10), k.ignore("scale"), k.a("null_poss", "colonne", "null_poss", 1),
            k.a("ident", "colonne", "identite", 1), {"seed_incr", "IDENTITY", {0}, 40, REV_CHAMP_PROPRIETE | REV_CHAMP_JUSQUA_MARQUE},
            k.cb("description", fn(srv_rev_notice), 0, 30000, TXT)};
        (void)calculee;
        return c;
    };
    k.enreg("column", "colonne", -1, CLE, colonne(false));
    k.enreg("column_def_val", "colonne", -1, TROUVE,
            {k.a("table_name", "colonne", "le_table"), k.a("col_name", "colonne", "nom"),
             k.cb("value", fn(srv_rev_col_def_value), 0, 4000, TXT)});
    k.enreg("pk_sysindexe", "combinaison", CIBLE_CLE_PRIMAIRE, CLE,
            k.membres({k.a("table_name", "combinaison", "le_table"), k.a("name", "combinaison", "nom", 257)}, 16),
            fn(srv_rev_pk_comp), 1);
    auto index = [&]() {
        return std::vector<cible_champ_rev>{k.a("name", "index", "nom", 257), k.a("owner", "index", "le_user"),
                                            k.ignore("table_name"), k.a("unique", "index", "unique", 1),
                                            k.a("clust", "index", "categorie", 1, CLUSTER), k.ignore("i_dup_key")};
    };
    k.enreg("pidx_sysindexe", "index", CIBLE_CLE_PRIMAIRE, CLE, index(), fn(srv_rev_idx_comp));
    k.enreg("uk_sysindexe", "combinaison", CIBLE_CLE_UNIQUE, CLE,
            k.membres({k.a("table_name", "combinaison", "le_table"), k.a("name", "combinaison", "nom", 257)}, 16),
            fn(srv_rev_pk_comp), 0);
    k.enreg("uidx_sysindexe", "index", CIBLE_CLE_UNIQUE, CLE, index(), fn(srv_rev_idx_comp));
    k.enreg("fk_sysreference", "combinaison", CIBLE_CLE_ETRANGERE, CLE,
            k.membres({k.a("c_tab_name", "combinaison", "le_table"), k.a("name", "combinaison", "nom", 144),
                       k.ignore("parent_owner"), k.cb("p_tab_name", fn(srv_rev_comb_fk_ref)),
                       /* On the key's own direction, where forward engineering reads the rules. */
                       k.chemin2("delete_action", "combinaison", "le_direction", "direction", "regle_effacmt", CASCADE),
                       k.chemin2("update_action", "combinaison", "le_direction", "direction", "regle_modif", CASCADE)},
                      16));
    k.enreg("idx_column", "combinaison", -1, CLE,
            k.membres({k.a("table_name", "combinaison", "le_table"), k.a("name", "combinaison", "nom", 257)}, 16),
            fn(srv_rev_idx_comb_comp));
    k.enreg("indexe", "index", CIBLE_INDEX, CLE, index(), fn(srv_rev_idx_comp));
    k.enreg("procedure", "procedure", CIBLE_PROCEDURE, CLE,
            {k.a("name", "procedure", "nom"), k.a("owner", "procedure", "le_user"),
             k.cb("text", fn(srv_rev_proc_text), 0, 32767, TXT)});
    k.enreg("tab_check", "contrainte", CIBLE_CHECK, CLE,
            {k.a("table_name", "contrainte", "le_table"), k.a("name", "contrainte", "nom"),
             k.a("category", "contrainte", "categorie", 10), k.cb("text", fn(srv_rev_check_text), 0, 4000, TXT)});
}

}  // namespace

void srv_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas)
{
    /* Built once per meta-model: the offsets depend on the handles the host hands over. */
    static std::unique_ptr<table_rev> t;
    if (!t || t->metas != metas) {
        auto neuve = std::make_unique<table_rev>();
        neuve->metas = metas;
        if (metas) construire(ctx, metas, *neuve);
        t = std::move(neuve);
    }
    d->rev.enregistrements = t->enregs.data();
    d->rev.nb_enregistrements = int32_t(t->enregs.size());
    d->after_rev = srv_after_rev_pfn;
}
