/*
** modeller/shell/voisins_diagram.cpp  --  stand-ins of the diagram windows subsystem
**
** The vector of diagram window records is the shell's (row 1 of the module
** table); the records themselves, the palettes, the titles and the drawing
** handlers come with modeller/diagram/, which replaces each function here.
** The two creators (a model occurrence, a project) do their whole job: File
** > New relies on them.
*/
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"

#include <pwd.h>
#include <unistd.h>

fen_repres* fen_repres_trouver(bd_base* base, const ii* representation)
{
    contexte_module* ctx = qor_ctx();
    uint32_t vec = fen_repres_vecteur();
    if (!vec || !representation || ii_est_nul(representation)) return nullptr;
    for (uint32_t i = 0; i < vec_get_nb(ctx, vec); ++i) {
        fen_repres* f = *static_cast<fen_repres**>(vec_get_ptr(ctx, vec, i));
        if (f && f->base == base && f->representation.objet == representation->objet) return f;
    }
    return nullptr;
}

void fen_repres_enregistrer(fen_repres* f)
{
    vec_inserer(qor_ctx(), fen_repres_vecteur(), -1, &f);
}

void fen_repres_oublier(fen_repres* f)
{
    vec_trouver_et_enlever(qor_ctx(), fen_repres_vecteur(), &f);
}

void fen_nb_possible_verifier()
{
    if (fen_get_nb_possible(qor_ctx()) <= 0) raise_erreur_avec_msg(qor_ctx(), ERR_FENETRES);
}

void fen_top_base_activer() {}

int schema_courant_get(ii* representation)
{
    *representation = ii{II_NUL, bd_type_ii(), 0, 0};
    return 0;
}

void modele_occ_creer(bd_base* base, ii* modele, const ii* projet)
{
    const meta_comp* represent = shell::comp("represent");
    bd_log_garde transaction(base, nullptr);
    bdut_add(base, modele, represent);
    shell::ecrire_lien(base, modele, shell::attr("represent", "le_projet"), projet);
    bd_valeur nom{};
    nom_unique_generer(base, projet, represent, LISTE_NOMS_DEFAUT, &nom);
    bdut_modifier(base, modele, shell::attr("represent", "nom"), &nom);
    if (const passwd* p = getpwuid(getuid()); p && p->pw_name)
        shell::ecrire_texte(base, modele, shell::attr("represent", "createur"), p->pw_name);
    shell::ecrire_entier(base, modele, shell::attr("represent", "date_creation"), today_to_pkdate(base->ctx));
    transaction.fin();
}

void projet_creer(bd_base* base, ii* projet, bd_base*)
{
    /* Copying a project from the dictionary or another database comes with
    ** the dictionary link and the model files; until then a new project is empty. */
    bdut_add(base, projet, shell::comp("projet"));
}

void schema_curseurs_init() {}
void casier_trig_init() {}
void palette_creer(appli_descripteur*, appli_palette*) {}
void palettes_detruire(appli_descripteur* d)
{
    for (uint32_t i = 0; i < d->nb_palettes; ++i) {
        fenetre f = fenetre(d->palettes[i].mots[21]);
        if (f && fen_existe(f)) fen_detruire(f);
        d->palettes[i].mots[21] = 0;
    }
}
void schema_descripteur_init(appli_descripteur*) {}
void menu_groupes_indexer(appli_descripteur*) {}
int dessin_graphique_dispatch(const ii*, intptr_t*) { return 0; }
void repres_precharger(bd_base* base, const ii* representation) { bd_preload(base, representation, 1); }
void fen_titres_maj(bd_base*, const ii*) {}
