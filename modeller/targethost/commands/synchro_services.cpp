/*
** modeller/targethost/commands/synchro_services.cpp  --  what a synchronisation script asks of the host
**
** While a synchronisation writes its script, the delta entry being written
** is the descriptor's current one (word 195); the library's delta callbacks
** name its object in their report lines through slot 32.  Before the
** comparison the host resolves the physical project's "VQ CHECK NAME" field
** (word 196), under which a reverse kept the names the database gave to the
** check constraints of domains: the library drops a changed domain's check
** under that name.  The comparison run itself comes with its command; these
** two are all a library relies on.
**
** Interface (cible_synchro.h):  ddl_occ_nom, synchro_check_nom_resoudre
*/
#include "modeller/targethost/cible_synchro.h"
#include "modeller/targethost/hote_int.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cstring>
#include <string>

void ddl_occ_nom(cible_descripteur* d, char* sortie, int32_t taille)
{
    if (!sortie || taille <= 0) return;
    sortie[0] = 0;
    auto e = d ? static_cast<const cible_delta*>(d->delta_current) : nullptr;
    if (!e) return;
    /* A dropped object exists only in the database; anything else is named as the model names it. */
    bool cote_base = e->statut == CIBLE_DELTA_DETRUIRE || !e->modele;
    bd_base* db = cote_base ? d->phys_db : d->db;
    ii occ{};
    ii_poser(&occ, cote_base ? e->base : e->modele);
    if (!db || ii_est_nul(&occ)) return;
    std::string nom = hote::texte(db, &occ, hote::attr_de(db, &occ, "nom_code"));
    if (nom.empty()) nom = hote::texte(db, &occ, hote::attr_de(db, &occ, "nom"));
    /* The library's buffer is sized in bytes: whole characters only. */
    str_ncpy(hote::ctx(), sortie, nom.c_str(), size_t(taille));
}

void synchro_check_nom_resoudre(cible_descripteur* d)
{
    ii_poser(&d->check_name_cu, 0);
    bd_base* db = d->phys_db;
    const meta_comp* colonne = hote::comp("colonne");
    if (!db || !colonne || ii_est_nul(&d->phys_project_ii)) return;
    for (const ii& u : hote::voisins(db, &d->phys_project_ii, hote::attr("projet", "les_caracter_cplt")))
        if (hote::entier(db, &u, hote::attr("caracter_cplt", "no_composante")) == colonne->numero
            && hote::texte(db, &u, hote::attr("caracter_cplt", "nom")) == CIBLE_UDF_CHECK) {
            d->check_name_cu = u;
            return;
        }
}
