/*
** modeller/behaviour/dictionnaire/cibles_choix.cpp  --  a project's target system chosen, set by default, changed
**
** A project reduced to one target system keeps the one that holds its
** domains and data types, or asks which when several do; its schemas move
** to it (the schema trigger converts their columns), the objects that use a
** domain are relinked to the domain's equivalent there, and the other
** target systems go.  Also the Domain Columns page's warning when the
** domain shown is of another target system than the current diagram, and
** the shell's hook that notes a schema's target family.
**
** Interface (dictionnaire.h):  sgbd_choisir, sgbd_defaut_init, sgbd_changer, domaines_relier_cible,
**     p101colonnes_exec, cible_racine_noter
*/
#include "modeller/behaviour/dictionnaire/dictionnaire_int.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"

#include <cstring>

using dz::A;

namespace {

constexpr int32_t DLG_CIBLE_GARDER = 8700;
enum : int32_t { I_OK = 1, I_TOUT_GARDER = 2, I_LISTE = 4 };
/* The warning of the Domain Columns page: list 8370, entry 7. */
constexpr uint32_t LISTE_CIBLES_TEXTES = 8370, ENTREE_AUTRE_CIBLE = 7;
constexpr int32_t ITEM_COLONNES = 3;

/* Without "Keep All": the list's own procedure, the button hidden first. */
int garder_un_proc(fenetre dlg, fen_evt* e)
{
    if (e->w[0] == EV_CREER) {
        dlg_montrer_item(dlg, I_TOUT_GARDER, 0);
        dlg_enable_item(dlg, I_TOUT_GARDER, 0);
    }
    return occ_liste_dlg_proc(dlg, e);
}

ii nul_ii()
{
    ii x{};
    x.flags = II_NUL;
    return x;
}

}  // namespace

int sgbd_choisir(bd_base* base, const ii* projet, ii* sortie, int sans_tout_garder)
{
    *sortie = nul_ii();
    ii premier = nul_ii();
    bool ambigu = false;
    for (const ii& s : dz::membres(base, projet, A("projet", "les_sgbd"))) {
        if (dz::membres(base, &s, A("sgbd", "les_domaine")).empty() && dz::membres(base, &s, A("sgbd", "les_type_base")).empty())
            continue;
        if (ii_est_nul(&premier)) premier = s;
        else {
            ambigu = true;
            break;
        }
    }
    if (!ambigu) {
        if (!ii_est_nul(&premier) && dz::numero_cible(base, &premier) != SGBD_LOGIQUE) *sortie = premier;
        return ii_est_nul(sortie) ? 0 : 1;
    }
    occ_liste_descripteur d{};
    d.base = base;
    d.comp_entree = "projet";
    d.lien = "les_sgbd";
    d.lignes = "sgbd";
    /* Each row by its target system's name: the concept's own ordered columns begin with
    ** its project, the same on every row. */
    d.prog_colonnes = dz::nom_programme();
    ii logique{};
    if (dz::cible_trouver(base, projet, SGBD_LOGIQUE, &logique, false)) {
        d.flags |= OCC_LISTE_PRESELECT;
        d.preselection = logique;
    }
    selection_options o{};
    o.flags = SEL_UN;
    o.dialogue = DLG_CIBLE_GARDER;
    o.modal = 1;
    o.liste = I_LISTE;
    o.ok = I_OK;
    o.annuler = I_TOUT_GARDER;
    if (sans_tout_garder) o.proc = &garder_un_proc;
    ii choisi{};
    /* The project as a whole value record: the list copies its arguments whole. */
    bd_valeur arg{};
    std::memcpy(&arg, projet, sizeof *projet);
    if (!selection_dlg(&choisi, &o, &d, {&arg}) || ii_est_nul(&choisi)) return 0;
    *sortie = choisi;
    return 1;
}

void sgbd_defaut_init(bd_base* base, const ii* projet, ii* sortie)
{
    ii cible{};
    bd_log_garde t(base, nullptr);
    dz::cible_trouver(base, projet, SGBD_LOGIQUE, &cible, true);
    t.fin();
    if (!base->partage) {
        bd_base* avant = data_base_courante(base->ctx);
        if (avant != base) data_base_switch(base);
        cible_defaut_dlg(projet, &cible);
        if (avant && avant != base) data_base_switch(avant);
    }
    if (sortie) *sortie = cible;
    if (ii_est_nul(&cible)) return;
    bd_log_garde u(base, nullptr);
    for (const char* c : {"domaine", "type_base"})
        for (const ii& o : dz::membres(base, projet, A("projet", c == std::string("domaine") ? "les_domaine" : "les_type_base")))
            if (cpt::est_nul(base, &o, A(c, "le_sgbd"))) cpt::ecrire_lien(base, &o, A(c, "le_sgbd"), &cible);
    u.fin();
}

void domaines_relier_cible(bd_base* base, const ii* sgbd, const ii* proprietaire, uint32_t nb,
                           const meta_attr* const* collections)
{
    contexte_module* ctx = base->ctx;
    const meta_attr_uniq* universel = bd_find_pmattr_uniq_tf(ctx, "le_domaine", bd_tool_filter(ctx));
    for (uint32_t i = 0; i < nb; ++i) {
        if (!collections[i]) continue;
        for (const ii& m : dz::membres(base, proprietaire, collections[i])) {
            const meta_comp* c = ii_to_pmcomp(base, m.objet);
            const meta_attr* lien = universel ? bd_find_pmattr_tf(ctx, c, universel, BD_FILTRE_TOUS) : nullptr;
            ii domaine{}, cible{}, equivalent{};
            if (!lien || !cpt::lien(base, &m, lien, &domaine)) continue;
            cpt::lien(base, &domaine, A("domaine", "le_sgbd"), &cible);
            if (dz::meme(cible, *sgbd)) continue;
            if (domaine_equivalent_trouver(base, &equivalent, sgbd, &domaine)) cpt::ecrire_lien(base, &m, lien, &equivalent);
        }
    }
}

int sgbd_changer(bd_base* base, const ii* projet, uint32_t nb, const meta_attr* const* collections, int sans_tout_garder,
                 ii* sortie)
{
    if (sortie) *sortie = nul_ii();
    ii cible{};
    if (!sgbd_choisir(base, projet, &cible, sans_tout_garder)) return 0;
    contexte_module* ctx = base->ctx;
    erreur_cadre cadre(ctx);
    try {
        bd_log_garde t(base, nullptr);
        const meta_attr* propres[] = {A("projet", "les_caract"), A("projet", "les_item_commun"),
                                      A("projet", "les_sous_struct"), A("projet", "les_caracter_cplt")};
        domaines_relier_cible(base, &cible, projet, 4, propres);
        const std::vector<ii> schemas = dz::membres(base, projet, A("projet", "les_repres_velq"));
        if (nb)
            for (const ii& s : schemas) domaines_relier_cible(base, &cible, &s, nb, collections);
        for (const ii& s : schemas) {
            ii actuelle{};
            cpt::lien(base, &s, A("repres_velq", "le_sgbd"), &actuelle);
            if (!dz::meme(actuelle, cible)) cpt::ecrire_lien(base, &s, A("repres_velq", "le_sgbd"), &cible);
        }
        for (const ii& s : dz::membres(base, projet, A("projet", "les_sgbd")))
            if (!dz::meme(s, cible)) bdut_detruire(base, &s);
        t.fin();
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        on_error_pop(ctx, &cadre);
        if (e.code != ERR_ANNULE && process_db_error(e.code, nullptr)) {
            cadre.remettre();
            return 0;
        }
        throw;
    }
    if (sortie) *sortie = cible;
    return 1;
}

int p101colonnes_exec(fenetre page, fen_evt* e)
{
    if (e->w[0] == EV_ITEM && int32_t(e->w[1]) == ITEM_COLONNES) {
        bd_base* base = data_base_courante(qor_ctx());
        ii schema{}, domaine{}, sgbd{};
        int32_t du_schema = 0;
        if (base && schema_courant_get(&schema) && !ii_est_nul(&schema) && ecran_table_principale(page, &domaine) &&
            !ii_est_nul(&domaine)) {
            schema_cible_get(base, &schema, &du_schema, 0);
            cpt::lien(base, &domaine, A("domaine", "le_sgbd"), &sgbd);
            if (uint32_t(du_schema) != dz::numero_cible(base, &sgbd)) {
                std::string t = shell::liste(LISTE_CIBLES_TEXTES, ENTREE_AUTRE_CIBLE);
                if (dlg_alerte2(qor_ctx(), "", t.c_str(), ALERTE_ATTENTION, BOUTONS_OK_ANNULER, 1) != REP_OK) return 0;
            }
        }
    }
    /* The page is the domain screen's own: it lists the columns itself (the
    ** schema pages' column list works through list fields it has none of). */
    return domaine_colonnes_remplir(page, e);
}

int cible_racine_noter(hmem enregistrement)
{
    contexte_module* ctx = qor_ctx();
    if (!enregistrement) return 1;
    auto* r = static_cast<cible_racine_enreg*>(mm_lock(ctx, enregistrement));
    a_la_sortie deverrouiller([&] { mm_unlock(ctx, enregistrement); });
    bd_base* base = data_base_courante(ctx);
    int32_t cible = 0;
    if (base && !ii_est_nul(&r->schema)) schema_cible_get(base, &r->schema, &cible, 1);
    else cible = int32_t(SGBD_LOGIQUE);
    r->cible = cible;
    return 1;
}
