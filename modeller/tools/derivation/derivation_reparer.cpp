/*
** modeller/tools/derivation/derivation_reparer.cpp  --  derivations repaired after an import, and the names
**                                                        other folders reach this folder by
**
** An import writes combinations and members as the file gives them: a copy
** pair may lack its other half or its members, a member its counterpart,
** a flag its links.  The repair keeps what holds together, sets the flags
** from the links, and turns a column flagged both ways into a function
** derivation that includes its former copy source (a column cannot be a
** copy and computed at once).  Sweeps read the schema's collections into
** vectors first: they destroy as they go.
**
** Interface (derivation.h):  derivation_import_reparer, derivation_procedures_enregistrer
*/
#include "modeller/tools/derivation/derivation_int.h"

#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "repository/store/meta_module.h"

using namespace drv;

namespace {

cpt::ref_attr S_CLES{"repres_velq", "les_combinaison"}, S_MEMBRES{"repres_velq", "les_comb_coln"},
    S_COLONNES{"repres_velq", "les_colonne"};

bool copie_categorie(const ii* k)
{
    bool nul = true;
    const uint32_t c = categorie(k, &nul);
    return !nul && (c == CLE_COPIE_SOURCE || c == CLE_COPIE_CIBLE);
}

/* Program 13. */
void paires_orphelines_detruire(const ii* schema)
{
    for (const ii& k : membres(schema, S_CLES())) {
        if (!existe(&k) || !copie_categorie(&k)) continue;
        ii cv{};
        const bool seule = !lien(&k, K_CV(), &cv) && membres(&k, K_LES_CV()).empty();
        if (seule || membres(&k, K_MEMBRES()).empty()) bdut_detruire(base(), &k);
    }
}

/* Program 14. */
void membres_orphelins_detruire(const ii* schema)
{
    for (const ii& m : membres(schema, S_MEMBRES())) {
        ii k{}, cv{};
        if (!existe(&m) || !lien(&m, M_CLE(), &k) || !copie_categorie(&k)) continue;
        if (!lien(&m, M_CV(), &cv) && membres(&m, M_LES_CV()).empty()) bdut_detruire(base(), &m);
    }
}

/* Program 20. */
void marques_fn_effacer(const ii* schema)
{
    for (const ii& c : membres(schema, S_COLONNES())) {
        if (!vrai(&c, C_DERIV_FN())) continue;
        ii k{};
        bool nul = true;
        if (!lien(&c, C_COMB_FN(), &k) || categorie(&k, &nul) != CLE_DERIVATION || nul) ecrire_entier(&c, C_DERIV_FN(), 0);
    }
}

struct rangee {
    ii occ, colonne;
    bool cpy, fn;
};

std::vector<rangee> rangees(uint32_t programme, const ii* schema)
{
    std::vector<rangee> v;
    ii a0 = *schema, o{}, col{};
    bd_valeur cpy{}, fn{};
    void* const args[5] = {&a0, &o, &col, &cpy, &fn};
    bd_run_garde run(bd_exec_indirect(base(), derivation_prog(programme), args));
    auto oui = [](const bd_valeur& x) {
        uint32_t n = 0;
        if (!(x.flags & BD_VAL_NUL) && x.type) std::memcpy(&n, bd_val(&x), std::min<size_t>(sizeof n, x.type->longueur));
        return n != 0;
    };
    while (bd_suivant(run.get())) v.push_back({o, col, oui(cpy), oui(fn)});
    return v;
}

void derivation_marques_reparer(const ii* schema)
{
    for (const rangee& r : rangees(15, schema)) {
        if (!existe(&r.occ) || !existe(&r.colonne)) continue;
        if (r.fn && !r.cpy) bdut_detruire(base(), &r.occ);
        else ecrire_entier(&r.colonne, C_DERIV_CPY(), 1);
    }
    for (const rangee& r : rangees(16, schema)) {
        if (!existe(&r.occ) || !existe(&r.colonne)) continue;
        if (r.cpy && !r.fn) bdut_detruire(base(), &r.occ);
        else ecrire_entier(&r.colonne, C_DERIV_FN(), 1);
    }
}

void derivation_doubles_convertir(const ii* schema)
{
    struct double_ {
        ii colonne, membre, fonction, direction, source;
    };
    std::vector<double_> v;
    {
        ii a0 = *schema;
        double_ x{};
        void* const args[6] = {&a0, &x.colonne, &x.membre, &x.fonction, &x.direction, &x.source};
        bd_run_garde run(bd_exec_indirect(base(), derivation_prog(17), args));
        while (bd_suivant(run.get())) v.push_back(x);
    }
    for (double_& x : v) {
        if (!existe(&x.colonne) || !existe(&x.membre)) continue;
        if (ii_est_nul(&x.fonction) || !existe(&x.fonction)) {
            ii table{};
            lien(&x.colonne, C_TABLE(), &table);
            derivation_combinaison_creer(&x.fonction, &table, CLE_DERIVATION, nullptr, nullptr, &x.colonne);
        }
        const ii* d = ii_est_nul(&x.direction) ? nullptr : &x.direction;
        ii m{};
        if (existe(&x.source) && cle_colonne_existe(&m, &x.fonction, &x.source, d) != 0)
            derivation_appliquer(&x.fonction, &x.source, d);
        bdut_detruire(base(), &x.membre);
        ecrire_entier(&x.colonne, C_DERIV_CPY(), 0);
    }
}

template <class F>
void enregistrer(const char* nom, F f)
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

void derivation_import_reparer(const ii* schema)
{
    derivation_ctx* c = derivation_ctx_get();
    c->schema = *schema;
    derivation_ctx_rendre(c);
    bd_base* b = base();
    erreur_cadre cadre(ctx());
    try {
        bd_log_debut_nommer(b, nullptr);
        paires_orphelines_detruire(schema);
        membres_orphelins_detruire(schema);
        marques_fn_effacer(schema);
        derivation_marques_reparer(schema);
        derivation_doubles_convertir(schema);
        bd_log_fin2(b, 0);
    } catch (const erreur_qor& e) {
        if (!process_db_error(e.code, nullptr)) throw;
    }
}

void derivation_procedures_enregistrer()
{
    enregistrer("colonne_deriver_copie_outil", &colonne_deriver_copie_outil);
    enregistrer("colonne_deriver_fn_outil", &colonne_deriver_fn_outil);
    enregistrer("colonne_deriver", &colonne_deriver);
    enregistrer("colonne_deriver_copie", &colonne_deriver_copie);
    enregistrer("derivation_appliquer", &derivation_appliquer);
    enregistrer("derivation_prog_get", &derivation_prog_get);
    enregistrer("derivation_propagation_set", &derivation_propagation_set);
    enregistrer("derivation_import_reparer", &derivation_import_reparer);
    enregistrer("colonnes_liees_collecter", &colonnes_liees_collecter);
    enregistrer("colonne_origine_trouver", &colonne_origine_trouver);
    enregistrer("fk_colonne_deriver", &fk_colonne_deriver);
}
