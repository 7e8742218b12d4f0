/*
** modeller/relational/tools/outils_communs.cpp  --  what the relational tools share, and their dispatch
**
** The palettes hand a click to one entry that knows the relational tools by
** id.  The procedures of later parts of the program (column derivation,
** integration, dictionary conversions) are reached by name through the
** procedure registry, so that each starts working the day it registers and
** until then answers with a clear "not built yet" error instead of a silent
** half-done change.
**
** Interface (outils_relationnels.h):  outil_relationnel_executer
*/
#include "modeller/relational/tools/outils_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/diagram/palettes/palettes.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"
#include "repository/store/meta_module.h"
#include "repository/api/ii_membres.h"

#include <cstring>

namespace ot {

std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* lien)
{
    return ii_membres(base, occ, lien);
}

bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

std::vector<rangee_cle> rangees_cle(bd_base* base, const ii* colonne)
{
    static cpt::ref_attr C_MEMBRES{"colonne", "les_comb_coln"}, M_CLE{"comb_coln", "le_combinaison"},
        K_GENRE{"combinaison", "categorie"}, K_NUMERO{"combinaison", "no_cle"};
    std::vector<rangee_cle> v;
    for (const ii& m : membres(base, colonne, C_MEMBRES())) {
        rangee_cle r{m, {}, 0, 0, false};
        if (!cpt::lien(base, &m, M_CLE(), &r.cle)) continue;
        r.genre = cpt::lire_entier(base, &r.cle, K_GENRE(), &r.genre_nul);
        r.numero = cpt::lire_entier(base, &r.cle, K_NUMERO());
        v.push_back(r);
    }
    return v;
}

std::string nom(bd_base* base, const ii* occ, const meta_attr* a)
{
    if (!occ || ii_est_nul(occ)) return {};
    bd_valeur v = ed::lire(base, occ, a);
    std::string s = ed::texte(base, v);
    bd_mem_incr_decr(base->ctx, &v, 0);
    return s;
}

std::string concept_nom(bd_base* base, const ii* occ)
{
    const meta_comp* c = occ && !ii_est_nul(occ) ? ii_to_pmcomp(base, occ->objet) : nullptr;
    return c && c->nom ? c->nom : "";
}

bool role_au_point(fen_repres* f, const point& pt, ii* graphique, ii* role, std::string* nom_concept)
{
    static cpt::ref_attr G_ROLE{"rep_graphique", "le_role"};
    ii g{};
    if (!fen_objet_au_point(f, pt, &g) || !cpt::lien(f->base, &g, G_ROLE(), role)) return false;
    if (graphique) *graphique = g;
    if (nom_concept) *nom_concept = concept_nom(f->base, role);
    return true;
}

std::string outil_nom(int32_t id)
{
    char tampon[256] = {};
    const std::string cle = "C" + std::to_string(id);
    if (!cle_texte_trouver(tampon, sizeof tampon, cle.c_str(), LISTE_NOMS_OUTILS)) return {};
    return tampon;
}

void* procedure_si(const char* nom)
{
    meta_procedure p = meta_callbacks_chercher(nom);
    return p && meta_proc_est_construite(p) ? reinterpret_cast<void*>(p) : nullptr;
}

void* procedure_requise(const char* nom)
{
    if (void* p = procedure_si(nom)) return p;
    const std::string t = std::string("the procedure ") + nom + " is not built yet";
    raise_erreur_avec_msg(qor_ctx(), META_ERR_NON_CONSTRUIT, t.c_str());
}

bool transaction(bd_base* base, const std::string& nom, void (*travail)(void*), void* donnees, palette_bloc* liste)
{
    erreur_cadre cadre(qor_ctx());
    try {
        bd_log_debut_nommer(base, nom.empty() ? nullptr : nom.c_str());
        travail(donnees);
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        if (!bd_log_is_empty(base)) bd_log_rollback(base);
        if (!(liste ? liste_erreur_signaler(liste, e.code) : process_db_error(e.code, nullptr))) throw;
        return false;
    }
    return true;
}

attente::attente() : w_(new wait_rec) { wait_init(qor_ctx(), static_cast<wait_rec*>(w_)); }
attente::~attente()
{
    wait_exec(static_cast<wait_rec*>(w_), 2);
    delete static_cast<wait_rec*>(w_);
}

}  // namespace ot

int outil_relationnel_executer(fen_repres* f, const point& pt, int32_t clic, int32_t id)
{
    if (!f || !f->base) return -1;
    /* Ctrl held at the click adds a row to the picked columns. */
    const int32_t touches = fen_get_key_state(qor_ctx());
    const int32_t clic_suivi = clic | ((touches & MOD_CTRL) ? SUIVI_AJOUTER : 0);
    switch (id) {
    case 2003:
        return combinaison_outil(f, CLE_IDENTIFIANTE, f->outils.cle_genre, 1, pt, clic);
    case 2120: case 2121: case 2122: case 2123: case 2124: case 2125:
        return combinaison_outil(f, CLE_IDENTIFIANTE, uint32_t(id - 2120), 1, pt, clic);
    case 2204:
        return combinaison_outil(f, CLE_RELATION, 1, f->outils.tri_ordre ? 1 : 0, pt, clic);
    case 2320:
    case 2321:
        return combinaison_outil(f, CLE_RELATION, 1, id == 2320 ? 1 : 0, pt, clic);
    case 2008: case 2205: case 2403:
        return doublons_reunir_outil(f, pt, clic);
    case 2005: case 2202: case 2402:
        return colonnes_deplacer_outil(f, pt, clic_suivi, 1);
    case 2016:
        return colonnes_deplacer_outil(f, pt, clic_suivi, 0);
    case 2007:
        /* Shift at the press merges the whole key. */
        return fk_reunir_outil(f, pt, clic | ((touches & MOD_MAJ) ? 2 : 0));
    case 2018:
        return fk_separer_outil(f, pt);
    case 2006:
    case 2017: {
        /* Column derivation lives with the transformation tools, reached by name. */
        using outil_fn = int (*)(fen_repres*, const point&, int32_t);
        auto p = reinterpret_cast<outil_fn>(
            ot::procedure_requise(id == 2017 ? "colonne_deriver_copie_outil" : "colonne_deriver_fn_outil"));
        return p(f, pt, clic_suivi);
    }
    default:
        return -1;
    }
}
