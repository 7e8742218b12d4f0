/*
** modeller/shell/modele_nouveau.cpp  --  File > New: a project, its model and the model's root schema
**
** Each step is a transaction of its own (named "Add Model"), ended under the
** repository error policy: a code the repository handles ends File > New
** quietly with 0, any other goes to the command's frame.  What a step did is
** undone when a later one fails: a chunk loaded here is unloaded (or made
** temporary again), a project or model created here is destroyed.  The undo
** log is empty afterwards: File > New is not a step one undoes.
**
** Interface (modele_nouveau.h):  modele_nouveau, chunk_ajouter, diagramme_cacher
*/
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/gui/dlg.h"

#include <string>

namespace {

/* What File > New did, so that a failure undoes it. */
struct etapes {
    bool projet_cree = false, modele_cree = false;
    bool projet_charge = false, projet_temporaire = false;
    bool schema_charge = false, schema_temporaire = false;
};

void chunk_defaire(bd_base* base, const ii* chunk, bool temporaire, bool charge)
{
    if (temporaire) bd_change_chunk_type(base, chunk, 0, 1);
    else if (charge) bd_remove_ii_chunk2(base, chunk, 1);
}

bool est_chunk(bd_base* base, const ii* occ)
{
    return bdut_is_chunk(base, occ) != 0;
}

}  // namespace

int chunk_ajouter(bd_base* base, const ii* occ, int par_trap)
{
    if (!par_trap) return bd_add_ii_chunk2(base, occ, 1) ? 1 : 0;
    auto ajoute = bd_trap<void (*)(bd_base*, const ii*)>(base->ctx, BD_TRAP_CHUNK_AJOUTER);
    return transaction_depot(base, nullptr, [&] {
        if (ajoute) ajoute(base, occ);
    }) ? 1 : 0;
}

void diagramme_cacher(bd_base* base, const ii* diagramme, int, void*)
{
    shell::ecrire_entier(base, diagramme, shell::attr("diagramme", "est_montre"), 0);
}

int modele_nouveau(const ii* occ, int nouveau)
{
    contexte_module* ctx = qor_ctx();
    fen_nb_possible_verifier();
    bd_curseur_attente_debut(ctx);
    a_la_sortie fin([&] {
        if (bd_base* c = data_base_courante(ctx)) bd_log_reset(c);
        bd_curseur_attente_fin(ctx);
    });

    bool creer_projet = nouveau, creer_modele = nouveau;
    bd_base* courante_avant = data_base_courante(ctx);
    bd_base* base = nullptr;
    ii projet{II_NUL, bd_type_ii(), 0, 0}, schema = projet, modele = projet;
    if (nouveau) {
        base = base_travail_get();
        if (!base) return 0;
    } else {
        base = courante_avant;
        if (!base) return 0;
        if (!occ || ii_est_nul(occ)) {
            std::string question = shell::chaine(CHAINE_QUESTION_PROJET);
            if (dlg_alerte2(ctx, "", question.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_NON) != REP_OUI) return 0;
            creer_projet = creer_modele = true;
            data_base_switch(base);
        } else if (ii_to_pmcomp(base, occ->objet) == shell::comp("repres_velq")) {
            ii racine{};
            schema_racine_get(base, &racine, occ);
            bdut_join(base, &racine, shell::attr("repres_velq", "le_projet"), &projet);
        } else {
            projet = *occ;
            creer_modele = true;
        }
    }
    std::string nom = shell::liste(LISTE_TRANSACTIONS, 2).substr(0, 60);
    etapes e;
    bool ok = true;

    if (creer_projet) {
        ok = transaction_depot(base, nom.c_str(), [&] {
            const meta_comp* c = shell::comp("projet");
            ii courant{};
            if (!nouveau) {
                bdut_add(base, &projet, c);
            } else if (bd_base* dico = dico_base_get()) {
                projet_creer(base, &projet, dico);
            } else if (courante_avant == base && bd_get_nb_projet(base) && schema_courant_get(&courant) &&
                       bdut_join(base, &courant, shell::attr("repres_velq", "le_projet"), &projet)) {
                /* The front model's project lends its settings, not its
                ** name: a new project is told apart from it by name. */
                projet_creer(base, &projet, base);
                bd_valeur nom_neuf{};
                nom_unique_generer(base, nullptr, c, LISTE_NOMS_DEFAUT, &nom_neuf);
                bdut_modifier(base, &projet, shell::attr("projet", "nom"), &nom_neuf);
            } else {
                bdut_add(base, &projet, c);
            }
        });
        if (ok) {
            prefs_appliquer(&projet);
            if (!chunk_ajouter(base, &projet, 0)) {
                transaction_depot(base, nom.c_str(), [&] { bdut_detruire(base, &projet); });
                ok = false;
            } else {
                e.projet_cree = e.projet_charge = true;
            }
        }
    } else if (!est_chunk(base, &projet)) {
        e.projet_temporaire = bd_is_chunk_tmp(base, &projet) != 0;
        e.projet_charge = true;
        ok = chunk_ajouter(base, &projet, 0) != 0;
    }

    if (creer_modele && ok) {
        ok = transaction_depot(base, nom.c_str(), [&] {
            modele_occ_creer(base, &modele, &projet);
            bdut_add(base, &schema, shell::comp("repres_velq"));
            shell::ecrire_lien(base, &schema, shell::attr("repres_velq", "le_represent"), &modele);
            shell::ecrire_lien(base, &schema, shell::attr("repres_velq", "le_projet"), &projet);
        });
        if (ok) {
            e.modele_cree = true;
            prefs_appliquer(&schema);
            ok = chunk_ajouter(base, &schema, 0) != 0;
            e.schema_charge = ok;
        }
        if (!ok) {
            /* Destroyed first, while the chunk is in memory (an unloaded
            ** occurrence of a shared repository would stay on the server);
            ** then the chunk goes too: a project made here and destroyed
            ** while still listed would stay counted as a dead entry. */
            if (e.projet_cree || e.modele_cree) {
                transaction_depot(base, nom.c_str(), [&] {
                    if (e.projet_cree) {
                        if (bd_pii_existe(base, &projet)) bdut_detruire(base, &projet);
                        return;
                    }
                    if (bd_pii_existe(base, &modele)) bdut_detruire(base, &modele);
                    if (bd_pii_existe(base, &schema)) bdut_detruire(base, &schema);
                });
            }
            chunk_defaire(base, &projet, e.projet_temporaire, e.projet_charge);
        }
    }

    if (!creer_projet && !creer_modele && ok) {
        ii racine{};
        schema_racine_get(base, &racine, occ);
        if (!est_chunk(base, &racine)) {
            e.schema_temporaire = bd_is_chunk_tmp(base, &racine) != 0;
            if (chunk_ajouter(base, &racine, 0)) {
                e.schema_charge = true;
                ok = transaction_depot(base, nullptr, [&] { hierarchie_parcourir_occ(base, &racine, 4, &diagramme_cacher, nullptr); });
            } else {
                ok = false;
            }
        }
        if (ok && e.schema_charge) {
            bd_valeur mot{};
            bdut_consulter(base, &racine, shell::attr("repres_velq", "mot_passe_maj"), &mot);
            ok = mot_de_passe_demander(base, &mot, 4) != 0;
            bd_mem_incr_decr(ctx, &mot, 0);
        }
        if (ok) {
            schema_ajouter(base, occ, 0);
            data_base_switch(base);
        } else {
            chunk_defaire(base, &racine, e.schema_temporaire, e.schema_charge);
            chunk_defaire(base, &projet, e.projet_temporaire, e.projet_charge);
        }
    }
    /* A model just made holds only its defaults, its diagram's among them:
    ** closing it untouched asks nothing. */
    if (ok && e.modele_cree) {
        if (e.projet_cree) bd_chunk_has_changed_reset(base, &projet);
        bd_chunk_has_changed_reset(base, &schema);
    }
    return ok ? 1 : 0;
}
