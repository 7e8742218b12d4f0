/*
** modeller/screens/ecran_meta.h  --  private: what the engine keeps per loaded meta-model
**
** Query programs are compiled from the meta-model on first use and kept per
** record (a table's values, a list's rows ...); the trigger registries hold
** one repository trigger per screen table and list, shared by every open
** screen through registrations.  Each loaded meta-model has its own set; the
** switch trap makes one current, the unload trap frees it.
*/
#pragma once

#include "modeller/screens/ecran_int.h"

#include <memory>

struct ecran_trig_etat;

struct ecran_meta {
    meta_modele* mm = nullptr;
    bool dispose = false;                   /* the screens are laid out */
    /* programs by record index */
    std::vector<bd_programme*> valeurs, cles, lignes, colonnes, popups, voisins_inter, voisins_intra, user_items,
        titres;
    std::vector<uint32_t> nb_valeurs, nb_colonnes;
    std::vector<uint8_t> valeurs_prets;     /* a table's value program is built (it may have no column) */
    struct join {
        std::vector<const meta_attr*> liens;
        bd_programme* prog;
    };
    struct chemin {
        bool ordonne;
        std::vector<const void*> pas;
        bd_programme* prog;
    };
    std::vector<join> joins;
    std::vector<chemin> chemins;
    const meta_attr* type_role = nullptr;
    const meta_operation* op_ajouter = nullptr;
    const meta_operation* op_modifier = nullptr;
    ecran_trig_etat* trig = nullptr;
};

/* The set of a meta-model, made on first use. */
ecran_meta* meta_etat_de(meta_modele* mm);
/* A program slot by index, grown on demand. */
bd_programme*& prog_slot(std::vector<bd_programme*>& v, uint32_t i);
