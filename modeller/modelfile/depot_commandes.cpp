/*
** modeller/modelfile/depot_commandes.cpp  --  Open From, New On and Delete From Repository, the delete check,
**                                            the active connection
**
** Each command asks for nothing without a connection; with one it fills the
** browser's request and lets the browser choose and call the action.  The
** delete check tells every refusal and asks last, defaulting to No, since a
** deletion cannot be undone.  A chunk turned into an ordinary occurrence for
** its destruction takes its chunk type back when the destruction fails, so a
** refused deletion leaves the project or model loaded as it was.
**
** Interface (depot.h):  depot_ouvrir_cmd, depot_ajouter_cmd, depot_supprimer_cmd,
**     depot_supprimer_verifier, depot_requete_remplir
** Interface (modele_fic.h):  connexion_active_get
** Calls:  the browser and the connection (repository/api/bdvq.h), chunks, named
**         transactions, progress, the passwords, the shell's error hand-over,
**         the access options dialog (integration/schemas), the current schema (diagram)
*/
#include "modeller/modelfile/depot.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/modelfile/modelfile_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <cstdio>
#include <cstring>

namespace {

/* The program's lists of the repository commands. */
enum : uint32_t {
    LISTE_OUVRIR = 9025,            /* #0 "Open" */
    LISTE_AJOUTER = 9026,           /* #0 "Add", #1 "Add..." */
    LISTE_SUPPRIMER = 9027,         /* #0 "Delete", #1 "project", #2 "model", #3 .. #7 the check's texts */
    LISTE_NAVIGATEUR = 21031,       /* the browser's column title and explanations */
};
enum : uint32_t { S_PROJET = 1, S_MODELE = 2, S_MODELES = 3, S_UTILISE = 4, S_PROGRES_PROJET = 5,
                  S_PROGRES_MODELE = 6, S_QUESTION = 7 };
constexpr size_t TAILLE_NOM = 241;

void libelle(char (&sortie)[30], uint32_t liste, uint32_t index)
{
    std::snprintf(sortie, sizeof sortie, "%s", mf::liste(liste, index).c_str());
}

int supprimer_action(const ii* occ, int, hmem)
{
    return occ ? depot_supprimer_verifier(occ) : 0;
}

/* The program's model upgrade, as the connection's data upgrade calls it. */
modele_cvt_rappel g_conversion = nullptr;

int maj_adapter(int phase, bdvq_maj_requete* r)
{
    if (!g_conversion || !r) return 1;
    upgrade_rec u{};
    if (r->projet) u.projet = *r->projet;
    if (r->modele) u.modele = *r->modele;
    std::snprintf(u.version, sizeof u.version, "%s", r->version ? r->version : "");
    u.contexte = appli_modele_contexte();
    return int(g_conversion(uint32_t(phase), &u));
}

void alerte(const std::string& texte)
{
    dlg_alerte2(mf::ctx(), "", texte.c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
}

bool contient_modeles(bd_base* base, const ii* projet)
{
    const meta_attr* est = mf::attr("repres_velq", "est_diagramme");
    ii s{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, projet, mf::attr("projet", "les_repres_velq"), &s);
    a_la_sortie fin([&] { ii_enum_fin(&e); });
    while (ii_enum_suivant(&e)) {
        if (ii_est_nul(&s)) continue;
        bd_valeur v{};
        bdut_consulter(base, &s, est, &v);
        uint32_t n = 0;
        if (!(v.flags & BD_VAL_NUL) && v.type)
            std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
        if (v.type && v.type->longueur == 1) n &= 0xFF;
        if (v.type && v.type->longueur == 2) n &= 0xFFFF;
        if (n) return true;
    }
    return false;
}

int commande(uint32_t genre, apm_action_proc action)
{
    contexte_module* ctx = mf::ctx();
    if (!connexion_active_get(0)) return 0;
    apm_requete r{};
    depot_requete_remplir(&r, genre, action);
    return bdvq_action_proj_mod(ctx, &r);
}

}  // namespace

void depot_requete_remplir(apm_requete* r, uint32_t genre, apm_action_proc action)
{
    *r = apm_requete{};
    r->genre = genre;
    r->liste_textes = LISTE_NAVIGATEUR;
    r->enfants = &depot_schemas_enfants;
    switch (genre) {
    case APM_OUVRIR:
        r->niveaux = APM_MODELES_OUVRABLES | APM_PROJETS_OUVRABLES;
        libelle(r->libelle_projet, LISTE_OUVRIR, 0);
        libelle(r->libelle_modele, LISTE_OUVRIR, 0);
        r->action = action;
        r->options_proc = &schema_options_dlg_proc;
        r->options_modele = SCHEMA_DLG_OPTIONS;
        break;
    case APM_AJOUTER:
        r->sans_selection = 1;
        r->projet = 1;
        r->niveaux = APM_MODELES_OUVRABLES | APM_PROJETS_OUVRABLES;
        libelle(r->libelle_projet, LISTE_AJOUTER, 0);
        libelle(r->libelle_modele, LISTE_AJOUTER, 1);
        r->action = action;
        break;
    case APM_SUPPRIMER:
        r->projet = 1;
        r->rester = 1;
        r->niveaux = APM_PROJETS_OUVRABLES;
        libelle(r->libelle_projet, LISTE_SUPPRIMER, 0);
        libelle(r->libelle_modele, LISTE_SUPPRIMER, 0);
        r->action = &supprimer_action;
        break;
    default:
        break;
    }
}

bd_base* connexion_active_get(int force)
{
    contexte_module* ctx = mf::ctx();
    bd_base* base = bdvq_connexion_get(ctx);
    if (!base || force) {
        connexion_requete q{};
        connexion_params_preparer(&q);
        bdvq_connexion_params p{};
        std::snprintf(p.version_donnees, sizeof p.version_donnees, "%s", q.version);
        g_conversion = q.conversion;
        p.mettre_a_jour = q.conversion ? &maj_adapter : nullptr;
        std::snprintf(p.produit, sizeof p.produit, "%.*s", int(sizeof q.outil), q.outil);
        try {
            erreur_cadre cadre(ctx);
            bdvq_connexion_active_assigner(ctx, &p);
        } catch (const erreur_qor& e) {
            /* A connection that could not be made leaves the one there was. */
            if (!process_db_error(e.code, nullptr)) erreur_afficher(e.code);
        }
        base = bdvq_connexion_get(ctx);
    }
    if (base) data_base_switch(base);
    return base;
}

int depot_ouvrir_cmd(apm_action_proc ouvrir)
{
    return commande(APM_OUVRIR, ouvrir);
}

int depot_ajouter_cmd(apm_action_proc ajouter)
{
    return commande(APM_AJOUTER, ajouter);
}

int depot_supprimer_cmd()
{
    int r = commande(APM_SUPPRIMER, nullptr);
    /* The front window's database is current again. */
    ii schema{};
    schema_courant_get(&schema);
    return r;
}

int depot_supprimer_verifier(const ii* occ)
{
    contexte_module* ctx = mf::ctx();
    bd_base* base = bdvq_connexion_get(ctx);
    if (!base) base = data_base_courante(ctx);
    if (!base || ii_est_nul(occ)) return 0;
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    bool projet = c == mf::comp("projet");
    if (!projet && c != mf::comp("repres_velq")) return 0;
    if (!projet) {
        bd_valeur mdp{};
        bdut_consulter(base, occ, mf::attr("repres_velq", "mot_passe_sup"), &mdp);
        int ok = mot_de_passe_demander(base, &mdp, MDP_SUPPRIMER);
        bd_mem_incr_decr(ctx, &mdp, 0);
        if (!ok) return 0;
    }
    std::string genre = mf::liste(LISTE_SUPPRIMER, projet ? S_PROJET : S_MODELE);
    if (projet && contient_modeles(base, occ)) {
        alerte(str_fmt_texte(ctx, mf::liste(LISTE_SUPPRIMER, S_MODELES).c_str(), genre.c_str()));
        return 0;
    }
    char qui[TAILLE_NOM] = {};
    if (bd_is_chunk_used_by_other(base, occ, qui)) {
        alerte(str_fmt_texte(ctx, mf::liste(LISTE_SUPPRIMER, S_UTILISE).c_str(), genre.c_str(), qui));
        return 0;
    }
    std::string q = str_fmt_texte(ctx, mf::liste(LISTE_SUPPRIMER, S_QUESTION).c_str(), genre.c_str());
    if (dlg_alerte2(ctx, "", q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_NON) != REP_OUI) return 0;

    data_base_switch(base);
    bool chunk = bd_global(ctx, BD_OP_IS_CHUNK, occ) != 0;
    if (chunk) bd_change_chunk_type(base, occ, 0, 1);
    bd_progress_garde progres(ctx, LISTE_SUPPRIMER * 65536 + (projet ? S_PROGRES_PROJET : S_PROGRES_MODELE), 0, 5000);
    try {
        erreur_cadre cadre(ctx);
        bd_log_debut_nommer(base, nullptr);
        bdut_detruire(base, occ);
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        auto remettre = [&] {
            if (chunk && bd_pii_existe(base, occ) && !bd_global(ctx, BD_OP_IS_CHUNK, occ))
                bd_change_chunk_type(base, occ, 1, 1);
        };
        if (e.code == ERR_ANNULE) {
            bd_log_rollback_refresh(base);
            remettre();
            return 0;
        }
        if (process_db_error(e.code, nullptr)) {
            remettre();
            return 0;
        }
        throw;
    }
    return 1;
}
