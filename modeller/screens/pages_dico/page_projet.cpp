/*
** modeller/screens/pages_dico/page_projet.cpp  --  the Project Description page (dialog 8340)
**
** The page lists ten concepts of the project with the number of their
** occurrences.  In a database held in memory the counts are live: a trigger
** on the ten concepts redraws the row of a concept whose occurrence of this
** project was added or destroyed.  A shared repository loads occurrences on
** demand, and counting would load them all: there the counts stay empty
** until the user asks for them (Count) and confirms; comptes_concepts.cpp
** counts.
**
** Interface (pages_dico.h):  p8340_projet_exec
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "modeller/screens/comptes_concepts.h"

#include "modeller/shell/depot_aides.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"
#include "repository/api/ii_membres.h"

#include <array>

using namespace pdico;

namespace {

enum : int32_t { I_LISTE = 10, I_ENTETE_CONCEPT = 21, I_COMPTER = 23, I_ENTETE_NOMBRE = 25, I_MODIFS = 26 };
enum : uint32_t { CHAINE_PRECHARGER = 8010 };
constexpr int32_t NB_LIGNES = 10;

const char* const g_noms[NB_LIGNES] = {"sgbd",      "item_commun", "domaine",    "type_base", "structure",
                                       "represent", "categ_comp",  "composante", "caract",    "categ_corresp"};
std::array<compte_concept, NB_LIGNES> g_concepts{};

std::string nom_concept(const meta_comp* c) { return shell::liste(c->no_ressource, 0); }

/* How many changes the project's schemas went through. */
void modifs_montrer(fenetre f, comptage* z)
{
    bd_base* b = ecran_db_get(f);
    uint32_t total = 0;
    const meta_attr* nb_modif = A("repres_velq", "nb_modif");
    for (const ii& s : ii_membres(b, &z->proprio, A("projet", "les_repres_velq"))) total += entier(b, s, nb_modif);
    char t[32] = "";
    udint_to_str(ctx(), t, &total);
    dlg_set_libelle(f, I_MODIFS, t);
}

const comptes_page g_page = {
    g_noms, NB_LIGNES, g_concepts.data(), "le_projet", &nom_concept,
    I_LISTE, I_ENTETE_CONCEPT, I_ENTETE_NOMBRE, I_COMPTER, CHAINE_PRECHARGER, REP_OK,
    false, &modifs_montrer,
};

}  // namespace

int p8340_projet_exec(fenetre f, fen_evt* e)
{
    int r = 0;
    if (comptes_exec(f, e, g_page, &r)) return r;
    return ecran_page_exec(f, e);
}
