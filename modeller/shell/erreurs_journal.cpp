/*
** modeller/shell/erreurs_journal.cpp  --  the repository's error log, filtered, ordered and written
**
** While an operation touches several schemas (propagation, integration,
** clean-up), an error is classed by the schema of its representation: 1 for
** the schema the operation started from, 2 for another one.  The errors of
** the starting schema come first and, when there are any, hide those of the
** schemas the change was propagated to; each group is headed by its schema.
** Without such an operation every entry is class 3 (or 0) and the log keeps
** the repository's order.
**
** Interface (erreurs.h):  erreurs_par_schema, schema_reference, erreur_classer,
**     erreurs_comparer, erreurs_preparer, erreurs_montrer, erreurs_trier,
**     erreurs_ecrire
*/
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/vec.h"

#include <vector>

uint32_t erreurs_par_schema = 0;
ii schema_reference = {II_NUL, nullptr, 0, 0};

/* Set when the work database is made; cleared by the program-error display
** while it writes a log of its own. */
uint32_t erreurs_regroupement = 0;

namespace {

bd_base* g_base_tri = nullptr;

int comparer_pour_tri(const void* a, const void* b)
{
    return erreurs_comparer(g_base_tri, static_cast<const bd_erreur*>(a), static_cast<const bd_erreur*>(b));
}

void trier(bd_base* base, hmem log)
{
    g_base_tri = base;
    vec_trier(base->ctx, log, &comparer_pour_tri);
    g_base_tri = nullptr;
}

/* The project number of a schema and "/" with its path. */
void schema_designer(bd_base* base, const ii* role, uint32_t* no_projet, std::string* chemin)
{
    *no_projet = 0;
    chemin->clear();
    ii projet{};
    bd_get_ii_projet_from_ii(base, &projet, role);
    if (!ii_est_nul(&projet)) *no_projet = bd_get_no_projet(base, &projet);
    ii parent{};
    if (!bdut_join(base, role, shell::attr("repres_velq", "le_repres_velq_su"), &parent)) return;
    char texte[120];
    schema_chemin_texte(base, role, texte, sizeof texte);
    /* The path follows the project's number: "(1/Sub)". */
    *chemin = std::string("/") + texte;
}

bool memes(const ii& a, const ii& b)
{
    return ii_est_nul(&a) == ii_est_nul(&b) && (ii_est_nul(&a) || a.objet == b.objet);
}

}  // namespace

int erreur_classer(bd_base* base, const bd_erreur* e, ii* role)
{
    *role = ii{II_NUL, bd_type_ii(), 0, 0};
    const meta_comp* c = e->feuille;
    if (!c || !bd_pmattr_from_nom_tf(base->ctx, c, "le_repres_velq", bd_tool_filter(base->ctx)) || c == shell::comp_si("comp_table"))
        return 0;
    hmem bloc = e->cle;
    if (!e->attribut) bloc = e->code == BD_ERR_DOUBLON && e->autre_cle ? e->autre_cle : 0;
    if (!bloc) return 0;
    /* The schema is named in the key by its model's name, whose role it is,
    ** or by a name of its own. */
    const meta_attr* nom_modele = shell::attr("represent", "nom");
    const meta_comp* schema = shell::comp("repres_velq");
    auto* cle = static_cast<const bd_cle_info*>(mm_ptr(base->ctx, bloc));
    for (uint32_t i = 0; i < cle->nb && i < BD_CLE_NB_SLOTS; ++i) {
        const bd_cle_slot& s = cle->slots[i];
        if (s.attribut == nom_modele) {
            bdut_join(base, &s.occurrence, shell::attr("represent", "le_role"), role);
            break;
        }
        if (s.attribut && s.attribut->pmcomp == schema) {
            *role = s.occurrence;
            break;
        }
    }
    if (!erreurs_par_schema || ii_est_nul(&schema_reference)) return 3;
    return memes(*role, schema_reference) ? 1 : 2;
}

int erreurs_comparer(bd_base* base, const bd_erreur* a, const bd_erreur* b)
{
    ii ra{}, rb{};
    int ca = erreur_classer(base, a, &ra), cb = erreur_classer(base, b, &rb);
    if (ca != cb) return ca - cb;
    if (ca > 1)
        if (int r = schema_ordre(base, &ra, &rb)) return r;
    return bdut_cmp_erreurs(a, b);
}

void erreurs_trier(bd_base* base, es_flux*, const meta_attr* const*)
{
    superviseur_rapport_ecrire();
    if (hmem log = bd_log_erreurs(base, 0)) trier(base, log);
}

void erreurs_preparer()
{
    superviseur_rapport_ecrire();
    bd_base* base = data_base_courante(qor_ctx());
    if (!base || !erreurs_par_schema || ii_est_nul(&schema_reference)) return;
    hmem log = bd_log_erreurs(base, 0);
    if (!log) return;
    trier(base, log);
    std::vector<bd_erreur> caches;
    uint32_t nb_classe1 = 0;
    for (uint32_t i = 0; i < vec_get_nb(base->ctx, log); ++i) {
        bd_erreur e = *static_cast<const bd_erreur*>(vec_get_ptr(base->ctx, log, i));
        ii role{};
        int c = erreur_classer(base, &e, &role);
        if (c == 1) ++nb_classe1;
        else if (c == 2 && nb_classe1) caches.push_back(e);
    }
    for (const bd_erreur& e : caches) bd_log_del_err_warn(base, 0, &e);
}

void erreurs_montrer()
{
    contexte_module* ctx = qor_ctx();
    bd_base* base = data_base_courante(ctx);
    if (!base) return;
    hmem log = bd_log_erreurs(base, 0);
    if (!log) return;
    std::string format = shell::chaine(CHAINE_PROPAGATION);
    for (uint32_t i = 0; log && i < vec_get_nb(ctx, log); ++i) {
        bd_erreur e = *static_cast<const bd_erreur*>(vec_get_ptr(ctx, log, i));
        std::string texte = ecran_erreur_message(&e);
        if (texte.empty()) continue;
        ii role{};
        if (erreur_classer(base, &e, &role) == 2) {
            uint32_t no = 0;
            std::string chemin;
            schema_designer(base, &role, &no, &chemin);
            texte = str_fmt_texte(ctx, format.c_str(), &no, chemin.c_str(), texte.c_str());
        }
        dlg_alerte2(ctx, "", texte.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
        log = bd_log_erreurs(base, 0);
    }
}

void erreurs_ecrire(bd_base* base, es_flux* flux, const meta_attr* const*)
{
    contexte_module* ctx = base->ctx;
    hmem log = bd_log_erreurs(base, 0);
    if (!log) return;
    const meta_attr* avec_schema[] = {shell::attr("represent", "nom"), shell::attr("projet", "nom"), nullptr};
    const meta_attr* sans_schema[] = {shell::attr("projet", "nom"), nullptr};
    /* A group opens where the schema changes: the records of no schema
    ** before the first one (a project's) stand under no header. */
    bool ecrit = false, premier_groupe = true;
    ii role_precedent{II_NUL, bd_type_ii(), 0, 0};
    const meta_comp* concept_precedent = nullptr;
    for (uint32_t i = 0; i < vec_get_nb(ctx, log); ++i) {
        bd_erreur e = *static_cast<const bd_erreur*>(vec_get_ptr(ctx, log, i));
        ii role{};
        int classe = erreur_classer(base, &e, &role);
        if (erreurs_regroupement && !memes(role, role_precedent)) {
            if (!premier_groupe) es_ecrire_fmt(ctx, flux, "$n");
            uint32_t no = 0;
            std::string chemin;
            if (!ii_est_nul(&role)) schema_designer(base, &role, &no, &chemin);
            std::string tete = shell::chaine(classe == 2 ? CHAINE_ERREURS_PROPAGATION : CHAINE_ERREURS_SCHEMA);
            es_ecrire_fmt(ctx, flux, tete.c_str(), &no, chemin.c_str());
            premier_groupe = false;
            role_precedent = role;
            ecrit = true;
        }
        if (e.feuille != concept_precedent && ecrit) es_ecrire_fmt(ctx, flux, "$n");
        concept_precedent = e.feuille;
        bdut_fmt_msg_erreur(base, flux, classe ? avec_schema : sans_schema, &e);
        ecrit = true;
    }
}
