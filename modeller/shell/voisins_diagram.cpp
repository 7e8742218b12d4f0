/*
** modeller/shell/voisins_diagram.cpp  --  stand-ins of the diagram windows subsystem
**
** The vector of diagram window records is the shell's (row 1 of the module
** table); the records, their windows and titles live in modeller/diagram/;
** the palettes and the drawing handlers still stand here.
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

void schema_descripteur_init(appli_descripteur*) {}
void menu_groupes_indexer(appli_descripteur*) {}
int dessin_graphique_dispatch(const ii*, intptr_t*) { return 0; }
void repres_precharger(bd_base* base, const ii* representation) { bd_preload(base, representation, 1); }
