/*
** modeller/screens/pages/copier_cible.cpp  --  "Copy to" of a target system's screen, bullet conversions
**
** The rows selected on a target system's screen (domains and data types)
** are copied into another target system of the project that the user
** chooses; the copies are made by the dictionary's copies, which name them
** uniquely in their new target system.  Phase 0 only counts the work, so
** that a cancelled choice opens no transaction.
**
** Interface (pages_schema.h):  sgbd_copier_vers, boulet_to_str, texte_to_boulet
*/
#include "modeller/screens/pages/pages_int.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"

#include "platform/base/str.h"

#include <cstring>

using namespace psch;

namespace {

enum : uint32_t { CHAINE_COPIER_VERS = 8011 };
/* The bullet a list shows for a set value. */
constexpr const char* BOULET = "\xE2\x80\xA2";

int autre_cible(const ii* ligne, const void* donnees)
{
    return !meme(*ligne, *static_cast<const ii*>(donnees));
}

bool valeur_posee(const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return false;
    const auto* octets = static_cast<const unsigned char*>(bd_val(v));
    for (uint32_t i = 0; i < v->type->longueur && i < sizeof v->octets; ++i)
        if (octets[i]) return true;
    return false;
}

}  // namespace

int sgbd_copier_vers(ecran_donnees* s, fen_evt*, const void* cible, int phase)
{
    if (phase == 0) {
        ++s->compteur_operation;
        return 1;
    }
    if (phase != 1) return 1;
    bd_base* b = s->base;
    const meta_table* tp = ecran_table_primaire(s->ecran);
    ii sgbd{}, projet{};
    if (!b || !tp || !table_occ_unique(s, tp, &sgbd) || !suivre(b, sgbd, A("sgbd", "le_projet"), &projet)) return 1;
    occ_liste_descripteur d{};
    d.base = b;
    d.comp_entree = C("projet");
    d.lien = A("projet", "les_sgbd");
    d.lignes = C("sgbd");
    d.filtre = &autre_cible;
    d.donnees_filtre = &sgbd;
    selection_options o{};
    o.flags = SEL_UN;
    o.titre = CHAINE_COPIER_VERS;
    bd_valeur arg{};
    std::memcpy(&arg, &projet, sizeof projet);
    ii choisi = ii_de_objet(0);
    if (!selection_dlg(&choisi, &o, &d, {&arg}) || ii_est_nul(&choisi)) return 1;
    const auto* t = static_cast<const meta_table*>(cible);
    if (!t) return 1;
    const meta_comp* type_base = C("type_base");
    for (const ii& occ : table_occs(s, t)) {
        ii copie{};
        if (comp_de(b, occ) == type_base) type_copier_cible(b, &occ, &choisi, &copie, nullptr, 0);
        else domaine_copier_cible(b, &occ, &choisi, &copie, nullptr, nullptr, 0);
    }
    return 1;
}

void texte_to_boulet(char* texte, const ii*, const void*, const bd_valeur* v)
{
    texte[0] = 0;
    if (v && !(v->flags & BD_VAL_NUL)) std::strcpy(texte, BOULET);
}

void boulet_to_str(char* texte, const ii*, const void*, const bd_valeur* v)
{
    std::strcpy(texte, valeur_posee(v) ? "1" : "0");
}
