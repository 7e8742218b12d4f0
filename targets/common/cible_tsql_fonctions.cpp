/*
** targets/common/cible_tsql_fonctions.cpp  --  the template functions the SQL Server and Sybase libraries share
**
** Names read back from a catalogue ("table.index", "rule.column"), trigger
** events, a column's user data type, print statements and the columns a
** rebuilt table does not carry over: the two dialects write them alike.
** Each library's exported function passes what of its descriptor it needs.
**
** Interface (cible_tsql.h):  cible_tsql_texte_impression, cible_tsql_col_rule_name, cible_tsql_fk_name,
**                            cible_tsql_index_name, cible_tsql_act_cat,
**                            cible_tsql_get_dom_name, cible_tsql_check_migr_col
*/
#include "targets/common/cible_tsql.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

void ajouter(str_dyn s, contexte_module* ctx, const std::string& t)
{
    if (!t.empty()) str_dyn_catn(ctx, s, t.data(), t.size());
}

bool est(bd_base* db, const ii* occ, const meta_comp* c) { return c && !ii_est_nul(occ) && ii_to_pmcomp(db, occ->objet) == c; }

/* The text after the first "." and the blanks that follow it; the whole text without a ".". */
std::string apres_point(const std::string& t)
{
    size_t p = t.find('.');
    if (p == std::string::npos) return t;
    ++p;
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
    return t.substr(p);
}

}  // namespace

/* The print statement text of an object (lists 21693 and 21694). */
int32_t cible_tsql_texte_impression(const cible_tsql_meta& m, cible_descripteur* d, bool imprimer, str_dyn s,
                                    bd_base* db, ii* occ, uint32_t liste)
{
    if (!imprimer) return 1;
    const meta_comp* c = ii_est_nul(occ) ? nullptr : ii_to_pmcomp(db, occ->objet);
    int32_t entree = -1;
    const meta_attr* nom = nullptr;
    if (c == m.database) entree = 0, nom = m.nom_code_database;
    else if (c == m.table) entree = cible_entier(db, occ, m.table_est_vue) ? 7 : 1, nom = m.nom_code_table;
    else if (c == m.index) entree = 2, nom = m.index_nom_code;
    else if (c == m.rule) entree = 3, nom = m.nom_code_rule;
    else if (c == m.defaut) entree = 4, nom = m.nom_code_defaut;
    else if (c == m.procedure) entree = 5, nom = m.nom_code_procedure;
    else if (c == m.action) entree = 6, nom = m.nom_code_action;
    if (entree < 0) return 1;
    std::string n = cible_nul(db, occ, nom) ? "????" : cible_texte(db, occ, nom);
    char f[256] = "";
    sys_get_str_ind2(db->ctx, d->lib_handle, f, sizeof f, liste, uint32_t(entree));
    /* The name is a text: its placeholder is read as one. */
    for (char* p = f; *p; ++p)
        if (p[0] == '^' && p[1] >= '0' && p[1] <= '9') p[0] = '%';
    ajouter(s, db->ctx, str_fmt_texte(db->ctx, f, n.c_str()));
    return 1;
}


int32_t cible_tsql_col_rule_name(const cible_tsql_meta& m, str_dyn s, bd_base* db, ii* occ)
{
    std::string nom = cible_texte(db, occ, m.contrainte_nom_code);
    size_t p = nom.find('.');
    ii col{};
    std::string colonne = cible_joindre(db, occ, m.contrainte_le_colonne, &col) ? cible_texte(db, &col, m.colonne_nom_code) : "";
    /* A name read back as rule, point, column names the rule by its first part. */
    if (p != std::string::npos && (colonne.empty() || strcasecmp(apres_point(nom).c_str(), colonne.c_str()) == 0))
        nom.resize(p);
    ajouter(s, db->ctx, nom);
    return 1;
}

int32_t cible_tsql_fk_name(str_dyn s, bd_base* db, bd_valeur* v, const char* p)
{
    std::string t = cible_texte_valeur(db->ctx, v, p);
    ajouter(s, db->ctx, t.substr(0, t.find('.')));
    return 1;
}

int32_t cible_tsql_index_name(str_dyn s, bd_base* db, bd_valeur* v, const char* p)
{
    ajouter(s, db->ctx, apres_point(cible_texte_valeur(db->ctx, v, p)));
    return 1;
}

int32_t cible_tsql_act_cat(cible_descripteur* d, str_dyn s, bd_base* db, bd_valeur* v, const char* p)
{
    contexte_module* ctx = db->ctx;
    if (v && ((v->flags & BD_VAL_NUL) || !v->type)) {
        ajouter(s, ctx, "????");
        return 1;
    }
    if (!v && !p) {
        ajouter(s, ctx, "????");
        return 1;
    }
    std::string t = cible_texte_valeur(ctx, v, p);
    auto chercher = cible_service<cs_texte_mot_chercher>(d, CS_TEXTE_MOT_CHERCHER);
    for (const char* mot : {"INSERT", "UPDATE", "DELETE"}) {
        if (!chercher(t.c_str(), t.size(), mot)) continue;
        if (str_dyn_get_longueur(ctx, s)) str_dyn_cat(ctx, s, ", ");
        str_dyn_cat(ctx, s, mot);
    }
    return 1;
}

int32_t cible_tsql_get_dom_name(const cible_tsql_meta& m, cible_descripteur* d, bool tous_types_user, str_dyn s,
                                bd_base* db, ii* occ, bd_valeur* v, const char* p)
{
    ii dom{}, tb{};
    bool a_domaine = cible_joindre(db, occ, m.colonne_le_domaine, &dom);
    auto type_hote = [&] {
        return reinterpret_cast<templ_fonction>(d->services[CS_TEMPL_TYPE_LONGUEUR])(s, db, occ, v, p, d);
    };
    if (!a_domaine) return type_hote();
    if (tous_types_user) {
        bool a_type = cible_joindre(db, &dom, m.domaine_le_type_base, &tb);
        if (cible_nul(db, &dom, m.domaine_nom_code) || !a_type || cible_nul(db, &tb, m.type_base_nom_code)) return 1;
        std::string nd = cible_texte(db, &dom, m.domaine_nom_code), nt = cible_texte(db, &tb, m.type_base_nom_code);
        if (nd == nt) return type_hote();
        ajouter(s, db->ctx, cible_identifiant(d, nd.c_str()));
        return 1;
    }
    /* A user data type is a domain whose user-type mark is set. */
    if (!cible_nul(db, &dom, m.domaine_s_user_type)) {
        if (!cible_nul(db, &dom, m.domaine_nom_code))
            ajouter(s, db->ctx, cible_identifiant(d, cible_texte(db, &dom, m.domaine_nom_code).c_str()));
        return 1;
    }
    return type_hote();
}

int32_t cible_tsql_check_migr_col(const cible_tsql_meta& m, bool recreer_tables, hmem colonnes_non_migrees, str_dyn s,
                                  bd_base* db, ii* occ)
{
    if (!recreer_tables || !colonnes_non_migrees || !est(db, occ, m.colonne)) return 1;
    uint32_t n = vec_get_nb(db->ctx, colonnes_non_migrees);
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<const ii*>(vec_get_ptr(db->ctx, colonnes_non_migrees, i))->objet == occ->objet) return 1;
    ajouter(s, db->ctx, "Y");
    return 1;
}
