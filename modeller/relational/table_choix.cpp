/*
** modeller/relational/table_choix.cpp  --  which tables a screen offers when it links one
**
** A link to a table is chosen from the schema's tables by name (the shared
** preparation of the list classes); some links take no view, and a few no
** table that already has its storage configuration.
**
** Interface (edition_int.h):  table_choix_preparer
*/
#include "modeller/relational/edition_int.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/occ_liste.h"

#include <cstring>

namespace {

cpt::ref_attr T_VUE{"table", "est_vue"}, T_STOCKAGE{"table", "le_stor_config"};

int pas_une_vue(const ii* ligne, const void*)
{
    bool nul = false;
    return cpt::lire_entier(base_courante(), ligne, T_VUE(), &nul) && !nul ? 0 : 1;
}

int pas_une_vue_sans_stockage(const ii* ligne, const void*)
{
    return pas_une_vue(ligne, nullptr) && cpt::est_nul(base_courante(), ligne, T_STOCKAGE()) ? 1 : 0;
}

/* The candidate filter by the candidates' screen table, or none. */
int (*filtre_candidats(const char* table))(const ii*, const void*)
{
    static const char* const sans_vues[] = {"t8tab_tabspace", "t9table_dest", "t18table", "t21table_dest",
                                            "t21table_orig", "t29table", "t31table_dest", "t38table", "t42table",
                                            "t62tab_tabspace", "t69tab_tabspace", "t71tab_tabspace", "t75tab_tabspace"};
    static const char* const sans_stockage[] = {"t24table", "t74table", "t76table"};
    for (const char* t : sans_vues)
        if (std::strcmp(t, table) == 0) return pas_une_vue;
    for (const char* t : sans_stockage)
        if (std::strcmp(t, table) == 0) return pas_une_vue_sans_stockage;
    return nullptr;
}

}  // namespace

int table_choix_preparer(intptr_t* message)
{
    int reponse = classe_prog_preparer(message);
    auto* m = reinterpret_cast<lien_message*>(message[1]);
    if (m && m->descripteur && m->table && m->table->nom)
        if (auto filtre = filtre_candidats(m->table->nom)) m->descripteur->filtre = filtre;
    return reponse;
}
