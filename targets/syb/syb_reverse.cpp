/*
** targets/syb/syb_reverse.cpp  --  qor_syb's reverse records and their callbacks
**
** Every catalogue row (a live query's row or an extraction file's
** occurrence) is one record of the table below: the repository's reverse
** engine finds or makes its occurrence by key and stores its fields; the
** callbacks turn Sybase's catalogue conventions into the model's (names
** delivered as "table.index", lengths in bytes, texts with their CREATE
** words, defaults declared with their column kept as default objects).  A
** record's fields start with its key fields, in the order of the concept's
** key: a table by its name, a column by its table's name and its own, a
** key or an index key by its table's name and its own.  Every callback
** takes an empty value as nothing to store, so that one odd catalogue
** value never abandons the reverse.
**
** Interface (syb_int.h):  syb_rev_remplir, syb_after_rev_pfn, syb_rev_col_def_value, syb_rev_default
** Calls:  the host's services 6, 12, 23, 24, 26, 27; rev_get_val; cible_tsql_rev_* (columns and user data types)
*/
#include "targets/syb/syb_int.h"

#include "platform/base/str.h"
#include "repository/api/rev.h"
#include "targets/common/cible_rev.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

const meta_attr* A(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }
const char* val(void* d, int32_t champ)
{
    auto cellule = static_cast<rev_etat*>(D(d)->rev.lecteur);
    return cellule ? rev_get_val(cellule, champ) : "";
}

std::string majuscules(std::string t)
{
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

/* Sybase delimits names with double quotes, which the texts keep as they are. */
constexpr bool CROCHETS = false;

/* ---- field callbacks: (db, occurrence, value, argument, descriptor) -> 1 ---- */

int32_t syb_rev_col_dom(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_col_dom(syb_de(d)->m, db, occ, v, argument, d);
}

/* Field indexes of "prec" and "scale" in "user_def_type". */
constexpr int32_t CHAMP_PRECISION_DOMAINE = 3, CHAMP_ECHELLE_DOMAINE = 4;

/* A user data type's length, or its precision and scale when the catalogue gives them. */
int32_t syb_rev_length(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    const syb_meta& m = syb_de(d)->m;
    const char* precision = val(d, CHAMP_PRECISION_DOMAINE);
    const char* echelle = val(d, CHAMP_ECHELLE_DOMAINE);
    if (*precision || *echelle) {
        if (*precision) cible_ecrire_entier(db, *occ, m.domaine_longueur, uint32_t(std::atol(precision)));
        if (*echelle) cible_ecrire_entier(db, *occ, m.domaine_nb_decimale, uint32_t(std::atol(echelle)));
    } else if (*v) {
        cible_ecrire_entier(db, *occ, m.domaine_longueur, uint32_t(std::atol(v)));
    }
    return 1;
}

/* A column's length, for a base type that takes one; the record's own fields give precision and scale. */
int32_t syb_rev_col_len(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    const syb_meta& m = syb_de(d)->m;
    ii dom{};
    if (const ii* note = cible_tsql_rev_domaine_note(d, *occ)) dom = *note;
    else if (!cible_joindre(db, occ, m.colonne_le_domaine, &dom)) return 1;
    std::string type;
    uint32_t flags = 0;
    if (cible_tsql_rev_type(m, db, d, dom, &type, &flags) && (flags & CIBLE_TYPE_LONGUEUR))
        cible_ecrire_entier(db, *occ, m.colonne_longueur, uint32_t(std::atol(v)));
    return 1;
}

/* A column's precision (argument 0) or scale (1): the catalogue gives none for the other types, and an
** empty field would blank the length just read. */
int32_t syb_rev_col_prec(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    const syb_meta& m = syb_de(d)->m;
    cible_ecrire_entier(db, *occ, argument ? m.colonne_nb_decimale : m.colonne_longueur, uint32_t(std::atol(v)));
    return 1;
}

/* A user data type belongs to the target system, whose domains the columns are looked up in. */
int32_t syb_rev_dom_type(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_dom_type(db, occ, v, argument, d);
}

/* A user data type record may have made a domain of a name the columns name. */
int32_t syb_rev_dom_comp(bd_base* db, ii* occ, int32_t phase, uint32_t argument, void* d)
{
    return cible_tsql_rev_dom_comp(db, occ, phase, argument, d);
}

int32_t syb_rev_view_txt(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_view_txt(CROCHETS, db, occ, v, d);
}
int32_t syb_rev_proc_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_proc_text(CROCHETS, db, occ, v, d);
}
int32_t syb_rev_check_text(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    return cible_tsql_rev_check_text(CROCHETS, db, occ, v);
}
/* Defaults, rules, triggers, computed columns: the text after the first "AS". */
int32_t syb_rev_default_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_apres_as(CROCHETS, db, occ, v, d, "defaut", "expression");
}
int32_t syb_rev_rule_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_apres_as(CROCHETS, db, occ, v, d, "rule", "expression");
}
int32_t syb_rev_act_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_apres_as(CROCHETS, db, occ, v, d, "action", "definition");
}
/* ---- keys, indexes and checks ---- */

/* Index options: a value other than none or "0" is the option's. */
void option_index(bd_base* db, ii* occ, const char* v, const meta_attr* a)
{
    if (ii_est_nul(occ) || !*v || std::strcmp(v, "0") == 0) return;
    cible_ecrire_entier(db, *occ, a, uint32_t(std::atol(v)));
}
int32_t syb_rev_max_row_page(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    option_index(db, occ, v, A(db->ctx, "index", "maxextents"));
    return 1;
}
int32_t syb_rev_idx_fillfactor(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    option_index(db, occ, v, A(db->ctx, "index", "fillfactor"));
    return 1;
}

/* Keys, indexes and checks: as SQL Server's and Sybase's catalogues both deliver them. */
int32_t syb_rev_dup_row(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_dup_row(syb_de(d)->m, db, occ, v, argument, d);
}
int32_t syb_rev_check_col(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_check_col(db, occ, v, argument, d);
}
int32_t syb_rev_comb_fk(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_comb_fk(db, occ, v, argument, d);
}
int32_t syb_rev_fk_syskey_name(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_fk_syskey_name(db, occ, v, argument, d);
}
int32_t syb_rev_index_col(bd_base* db, ii* occ, const char* v, uint32_t position, void* d)
{
    return cible_tsql_rev_index_col(syb_de(d)->m, db, occ, v, position, d);
}
int32_t syb_rev_comb_fk_ref(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_comb_fk_ref(db, occ, v, argument, d);
}
int32_t syb_rev_pk_comp(bd_base* db, ii* occ, int32_t phase, uint32_t premiere, void* d)
{
    return cible_tsql_rev_pk_comp(db, occ, phase, premiere, d);
}
int32_t syb_rev_idx_comb_comp(bd_base* db, ii* occ, int32_t phase, uint32_t argument, void* d)
{
    return cible_tsql_rev_idx_comb_comp(syb_de(d)->m, db, occ, phase, argument, d);
}
int32_t syb_rev_idx_dup(bd_base* db, ii* occ, int32_t phase, uint32_t index, void* d)
{
    return cible_tsql_rev_idx_dup(syb_de(d)->m, db, occ, phase, index, d);
}

int32_t syb_rev_view_comp(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    auto defaut = reinterpret_cast<rev_rappel_enreg>(D(d)->services[CS_REV_ATTR_DEFAUT]);
    defaut(db, occ, phase, 0, d);
    return 1;
}

/* A device can hold both the data and the log of a database. */
int32_t syb_rev_log_comp(bd_base* db, ii* occ, int32_t phase, uint32_t, void*)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    ii base{};
    if (cible_joindre(db, occ, A(db->ctx, "file", "le_database_data"), &base)
        && cible_joindre(db, occ, A(db->ctx, "file", "le_database_log"), &base))
        cible_ecrire_entier(db, *occ, A(db->ctx, "file", "categorie"), 2);
    return 1;
}

/* Field index of the trigger's body. */
constexpr int32_t CHAMP_CORPS_TRIGGER = 3;

/* The events a trigger fires on, as the model's action categories. */
int32_t syb_rev_action_categ(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    std::string corps = majuscules(cible_tsql_nettoyer(val(d, CHAMP_CORPS_TRIGGER), CROCHETS));
    auto chercher = cible_service<cs_texte_mot_chercher>(D(d), CS_TEXTE_MOT_CHERCHER);
    const char* debut = nullptr;
    /* Sybase names the events after FOR only. */
    if ((debut = chercher(corps.c_str(), corps.size(), "FOR"))) debut += std::strlen("FOR");
    if (!debut) return 1;
    size_t p = size_t(debut - corps.c_str());
    const char* as = chercher(debut, corps.size() - p, "AS");
    if (!as) return 1;
    std::string evenements = corps.substr(p, size_t(as - debut));
    bool ins = evenements.find("INSERT") != std::string::npos, upd = evenements.find("UPDATE") != std::string::npos,
         del = evenements.find("DELETE") != std::string::npos;
    uint32_t cat = ins && upd && del ? 10 : ins && upd ? 7 : ins && del ? 8 : upd && del ? 9 : ins ? 2 : upd ? 1 : del ? 3 : 0;
    if (!cat) return 1;
    for (const ii& c : cible_voisins(db, &D(d)->phys_schema_ii, A(ctx, "repres_velq", "les_categ_action")))
        if (!cible_nul(db, &c, A(ctx, "categ_action", "categorie")) && cible_entier(db, &c, A(ctx, "categ_action", "categorie")) == cat) {
            cible_lier(db, *occ, A(ctx, "action", "le_categ_action"), c);
            break;
        }
    return 1;
}

}  // namespace


/* A column's own default: "DEFAULT" and its value.  A text that creates a default object is the
** object's, which its own records read; a text without "DEFAULT" is nothing this record knows. */
int32_t syb_rev_col_def_value(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    auto chercher = cible_service<cs_texte_mot_chercher>(D(d), CS_TEXTE_MOT_CHERCHER);
    std::string t = v;
    if (chercher(t.c_str(), t.size(), "CREATE")) return 0;
    const char* p = chercher(t.c_str(), t.size(), "DEFAULT");
    if (!p) return 0;
    p += std::strlen("DEFAULT");
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
    std::string valeur = p;
    while (!valeur.empty() && std::isspace(static_cast<unsigned char>(valeur.back()))) valeur.pop_back();
    if (!valeur.empty() && (valeur.front() == '\'' || valeur.front() == '"')) {
        /* A literal: its quotes off, a doubled quote inside read once. */
        char q = valeur.front();
        std::string r;
        size_t fin = valeur.size() >= 2 && valeur.back() == q ? valeur.size() - 1 : valeur.size();
        for (size_t i = 1; i < fin; i++) {
            r += valeur[i];
            if (valeur[i] == q && i + 1 < fin && valeur[i + 1] == q) i++;
        }
        valeur = r;
    }
    cible_ecrire_texte(db, *occ, A(db->ctx, "colonne", "val_defaut"), valeur);
    return 1;
}

/* A default declared with its column is a default object in the catalogue: its text says DEFAULT,
** and the column's own record has it; the object is not the model's. */
int32_t syb_rev_default(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    std::string t = cible_texte(db, occ, A(db->ctx, "defaut", "expression"));
    auto chercher = cible_service<cs_texte_mot_chercher>(D(d), CS_TEXTE_MOT_CHERCHER);
    if (t.empty() || !chercher(t.c_str(), t.size(), "DEFAULT")) return 1;
    bdut_detruire(db, occ);
    ii_poser(occ, 0);
    return 0;
}

/* Each name is read once: a rename writes only the occurrence renamed, and
** the lists below follow it. */
void syb_after_rev_pfn(cible_descripteur* d)
{
    cible_tsql_apres_reverse(syb_de(d)->m, d);
}

/* ---- the record table ----------------------------------------------------------- */

namespace {

const rev_correspondance CLUSTER[] = {{"1", 1}, {"0", 0}, {nullptr, 0}};
const rev_correspondance CATEGORIE_FICHIER[] = {{"PHY_CAT_DATA", 0}, {"PHY_CAT_LOG", 1}, {nullptr, 0}};

struct constructeur : cible_constructeur_rev {
    using cible_constructeur_rev::cible_constructeur_rev;

    static constexpr uint32_t M = REV_CHAMP_JUSQUA_MARQUE;
    cible_champ_rev a(const char* nom, const char* c, const char* at, uint16_t l = 128, const void* carte = nullptr)
    {
        return {nom, carte, {off(c, at)}, l, 1 | M};
    }
    static cible_champ_rev cb(const char* nom, const void* f, int16_t arg = 0, uint16_t l = 128, uint32_t plus = 0)
    {
        return {nom, f, {0, arg}, l, REV_CHAMP_RAPPEL | M | plus};
    }
    static cible_champ_rev ignore(const char* nom) { return {nom, nullptr, {0}, 128, M}; }
    std::vector<cible_champ_rev> membres(std::vector<cible_champ_rev> ch, int nb)
    {
        static const char* const COLS[] = {"col1", "col2", "col3", "col4", "col5", "col6", "col7", "col8",
                                           "col9", "col10", "col11", "col12", "col13", "col14", "col15", "col16"};
        for (int i = 0; i < nb; i++) ch.push_back(cb(COLS[i], cible_fn(syb_rev_index_col), int16_t(i + 1)));
        return ch;
    }
};

void construire(contexte_module* ctx, void* const* metas, cible_table_rev& t)
{
    constructeur k{ctx, metas, t};
    t.champs.reserve(48);
    const uint16_t CLE = REV_ENREG_PAR_CLE, TROUVE = REV_ENREG_PAR_CLE | REV_ENREG_TROUVER;
    /* Texts that a catalogue cuts over several rows of one object. */
    const uint16_t JOINT = REV_ENREG_PAR_CLE | REV_ENREG_FUSION, JOINT_TROUVE = TROUVE | REV_ENREG_FUSION;
    const uint32_t MORCEAUX = REV_CHAMP_TEXTE | REV_CHAMP_CONCAT;
    constexpr uint16_t TEXTE = 4000, FICHIER = 260;
    auto fichier = [&](const char* lien_base) {
        return std::vector<cible_champ_rev>{k.a("name", "file", "nom"), k.a("phyname", "file", "name_on_disc", FICHIER),
                                            k.a("mirrorname", "file", "mirror_name", FICHIER), k.a("size", "file", "size", 10),
                                            k.a("category", "file", "categorie", 12, CATEGORIE_FICHIER),
                                            k.a("database", "file", lien_base)};
    };
    k.enreg("database", "database", CIBLE_DATABASE, CLE, {k.a("name", "database", "nom")});
    k.enreg("user", "user", -1, CLE, {k.a("name", "user", "nom")});
    k.enreg("data_device", "file", CIBLE_FILE, CLE, fichier("le_database_data"));
    k.enreg("log_device", "file", CIBLE_FILE, CLE, fichier("le_database_log"), cible_fn(syb_rev_log_comp));
    k.enreg("segment", "tablespace", CIBLE_TABLESPACE, CLE, {k.a("name", "tablespace", "nom"), k.ignore("dev_name")});
    k.enreg("link_seg_dev", "file_tabspace", -1, CLE,
            {k.a("dev_name", "file_tabspace", "le_file"), k.a("seg_name", "file_tabspace", "le_tablespace")});
    k.enreg("user_def_type", "domaine", CIBLE_DOMAINE, CLE,
            {k.a("name", "domaine", "nom"), k.cb("bt_name", cible_fn(syb_rev_dom_type)), k.cb("length", cible_fn(syb_rev_length), 0, 10),
             k.ignore("prec"), k.ignore("scale"), k.a("allownulls", "domaine", "s_null_poss", 1),
             k.a("ident", "domaine", "s_identite", 1), k.a("usertype", "domaine", "s_user_type", 10)},
            cible_fn(syb_rev_dom_comp));
    k.enreg("table", "table", CIBLE_TABLE, CLE, {k.a("name", "table", "nom"), k.a("owner", "table", "le_user")});
    k.enreg("table_part", "table", CIBLE_TABLE, CLE,
            {k.a("name", "table", "nom"), k.a("owner", "table", "le_user"), k.a("nb_part", "table", "nb_partitions", 10)});
    k.enreg("table_segment", "tab_tabspace", -1, CLE,
            {k.a("table_name", "tab_tabspace", "le_table"), k.a("seg_name", "tab_tabspace", "le_tablespace"),
             k.ignore("owner")});
    k.enreg("view", "table", CIBLE_VUE, JOINT,
            {k.a("name", "table", "nom"), k.a("owner", "table", "le_user"),
             k.cb("select", cible_fn(syb_rev_view_txt), 0, TEXTE, MORCEAUX)},
            cible_fn(syb_rev_view_comp));
    k.enreg("column", "colonne", -1, CLE,
            {k.a("table_name", "colonne", "le_table"), k.a("name", "colonne", "nom"), k.a("seq", "colonne", "sequence", 10),
             k.cb("type_name", cible_fn(syb_rev_col_dom)), k.cb("length", cible_fn(syb_rev_col_len), 0, 10),
             k.cb("prec", cible_fn(syb_rev_col_prec), 0, 10), k.cb("scale", cible_fn(syb_rev_col_prec), 1, 10),
             k.a("null_poss", "colonne", "null_poss", 1), k.a("ident", "colonne", "identite", 1)});
    k.enreg("column_def_val", "colonne", -1, JOINT_TROUVE,
            {k.a("table_name", "colonne", "le_table"), k.a("col_name", "colonne", "nom"),
             k.cb("value", cible_fn(syb_rev_col_def_value), 0, TEXTE, MORCEAUX)});
    k.enreg("defaults", "defaut", CIBLE_DEFAUT, JOINT,
            {k.a("name", "defaut", "nom", 257), k.cb("text", cible_fn(syb_rev_default_text), 0, TEXTE, MORCEAUX)},
            cible_fn(syb_rev_default));
    k.enreg("column_default", "colonne", -1, TROUVE,
            {k.a("table_name", "colonne", "le_table"), k.a("col_name", "colonne", "nom"),
             k.a("name", "colonne", "le_defaut", 257)});
    k.enreg("user_def_type_def", "domaine", CIBLE_DOMAINE, TROUVE,
            {k.a("typ_name", "domaine", "nom"), k.a("name", "domaine", "le_defaut", 257)});
    k.enreg("rule", "rule", CIBLE_RULE, JOINT,
            {k.a("name", "rule", "nom", 257), k.cb("text", cible_fn(syb_rev_rule_text), 0, TEXTE, MORCEAUX)});
    k.enreg("column_rule", "colonne", -1, TROUVE,
            {k.a("table_name", "colonne", "le_table"), k.a("col_name", "colonne", "nom"),
             k.a("name", "colonne", "le_rule", 257)});
    k.enreg("user_def_type_rule", "domaine", CIBLE_DOMAINE, TROUVE,
            {k.a("typ_name", "domaine", "nom"), k.a("name", "domaine", "le_rule", 257)});
    for (auto [nom, categorie] : {std::pair{"ins_trigger", 1u}, {"upd_trigger", 2u}, {"del_trigger", 3u}})
        k.enreg(nom, "action", CIBLE_TRIGGER, JOINT,
                {k.a("table_name", "action", "le_table"), k.a("name", "action", "nom"), k.ignore("owner"),
                 k.cb("text", cible_fn(syb_rev_act_text), 0, TEXTE, MORCEAUX)},
                cible_fn(syb_rev_action_categ), categorie);
    auto cle = [&](int nb, uint16_t longueur) {
        return k.membres({k.a("table_name", "combinaison", "le_table"), k.a("name", "combinaison", "nom", longueur)}, nb);
    };
    auto index = [&]() {
        return std::vector<cible_champ_rev>{
            k.a("name", "index", "nom", 257), k.a("owner", "index", "le_user"), k.ignore("table_name"),
            k.a("unique", "index", "unique", 1), k.a("clust", "index", "categorie", 1, CLUSTER),
            k.a("i_dup_key", "index", "ignor_dup_key", 1), k.ignore("a_dup_row"), k.cb("i_dup_row", cible_fn(syb_rev_dup_row), 0, 1),
            k.cb("maxrowpage", cible_fn(syb_rev_max_row_page), 0, 10), k.cb("fillfact", cible_fn(syb_rev_idx_fillfactor), 0, 10),
            k.ignore("table_owner")};
    };
    auto segment_index = [&]() {
        return std::vector<cible_champ_rev>{k.a("index_name", "indx_tabspace", "le_index", 257),
                                            k.a("seg_name", "indx_tabspace", "le_tablespace"), k.ignore("owner")};
    };
    /* Keys join their table once numbered, at the record's end: the table orders its keys by number. */
    const uint16_t CLE_NUMEROTEE = CLE | REV_ENREG_LIENS_A_LA_FIN;
    k.enreg("pk_sysindexe", "combinaison", CIBLE_CLE_PRIMAIRE, CLE_NUMEROTEE, cle(16, 257), cible_fn(syb_rev_pk_comp), 1);
    k.enreg("pidx_sysindexe", "index", CIBLE_CLE_PRIMAIRE, CLE, index(), cible_fn(syb_rev_idx_dup), 0);
    k.enreg("pidx_seg_sysindexe", "indx_tabspace", CIBLE_CLE_PRIMAIRE, CLE, segment_index());
    k.enreg("uk_sysindexe", "combinaison", CIBLE_CLE_UNIQUE, CLE_NUMEROTEE, cle(16, 257), cible_fn(syb_rev_pk_comp), 0);
    k.enreg("uidx_sysindexe", "index", CIBLE_CLE_UNIQUE, CLE, index(), cible_fn(syb_rev_idx_dup), 0);
    k.enreg("uidx_seg_sysindexe", "indx_tabspace", CIBLE_CLE_UNIQUE, CLE, segment_index());
    k.enreg("fk_sysreference", "combinaison", CIBLE_CLE_ETRANGERE, CLE,
            k.membres({k.a("c_tab_name", "combinaison", "le_table"), k.a("name", "combinaison", "nom", 144),
                       /* Before the key joins its table, which orders its keys by the category and
                       ** number this callback gives. */
                       k.ignore("parent_owner"), k.cb("p_tab_name", cible_fn(syb_rev_comb_fk_ref), 0, 128, REV_CHAMP_AVANT_LIENS)},
                      16));
    k.enreg("pk_syskey", "combinaison", CIBLE_SYSKEYS, CLE_NUMEROTEE, cle(8, 7), cible_fn(syb_rev_pk_comp), 1);
    {
        cible_champ_rev table = k.a("table_name", "combinaison", "le_table");
        table.flags |= REV_CHAMP_REQUIS;
        k.enreg("fk_syskey", "combinaison", CIBLE_SYSKEYS, 0,
                k.membres({table, k.ignore("owner"), k.cb("comb_name", cible_fn(syb_rev_fk_syskey_name)),
                           k.cb("r_tab_name", cible_fn(syb_rev_comb_fk))},
                          8));
    }
    k.enreg("idx_column", "combinaison", -1, CLE_NUMEROTEE, cle(16, 257), cible_fn(syb_rev_idx_comb_comp));
    k.enreg("indexe", "index", CIBLE_INDEX, CLE, index(), cible_fn(syb_rev_idx_dup), 1);
    k.enreg("indexe_segment", "indx_tabspace", -1, CLE, segment_index());
    k.enreg("procedure", "procedure", CIBLE_PROCEDURE, JOINT,
            {k.a("name", "procedure", "nom"), k.a("owner", "procedure", "le_user"),
             k.cb("text", cible_fn(syb_rev_proc_text), 0, TEXTE, MORCEAUX)});
    k.enreg("tab_check", "contrainte", CIBLE_CHECK, JOINT,
            {k.a("table_name", "contrainte", "le_table"), k.a("name", "contrainte", "nom"),
             k.a("category", "contrainte", "categorie", 10), k.cb("text", cible_fn(syb_rev_check_text), 0, TEXTE, MORCEAUX)});
    k.enreg("col_check", "contrainte", CIBLE_CHECK, JOINT,
            {k.a("table_name", "contrainte", "le_table"), k.a("name", "contrainte", "nom"),
             k.cb("col_name", cible_fn(syb_rev_check_col)), k.a("category", "contrainte", "categorie", 10),
             k.cb("text", cible_fn(syb_rev_check_text), 0, TEXTE, MORCEAUX)});
    k.enreg("user_message", "msg_erreur", CIBLE_MESSAGE, CLE,
            {k.a("err_number", "msg_erreur", "numero", 10), k.a("text", "msg_erreur", "texte", 255)});
    k.enreg("user_message_cte", "contrainte", CIBLE_CHECK, TROUVE,
            {k.a("table_name", "contrainte", "le_table"), k.a("cons_name", "contrainte", "nom"),
             k.a("err_number", "contrainte", "le_msg_erreur", 10)});
}

}  // namespace

void syb_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas)
{
    static std::unique_ptr<cible_table_rev> t;
    cible_rev_remplir(d, ctx, metas, t, construire);
    d->after_rev = syb_after_rev_pfn;
}
