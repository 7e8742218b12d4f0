/*
** modeller/screens/cibles/cibles_int.h  --  what the Setup for Target System files share (private)
*/
#pragma once

#include "modeller/screens/cibles/cibles.h"
#include "modeller/targethost/typ.h"

#include <string>

/* Texts of list 8370 and dialogs of the setup. */
enum : uint32_t { LISTE_CIBLES_TEXTES = 8370, LISTE_MISE_A_JOUR = 8384 };
enum : uint32_t {
    TXT_SELECT = 0, TXT_UTILISATEUR = 4, TXT_INCONNU = 5, TXT_ANNULE = 8, TXT_REUSSI = 9,
};
enum : int32_t {
    DLG_INSTALLER = 8377, DLG_EXISTANTE = 8384, DLG_NOUVELLE = 8385, DLG_ASSISTANT_1 = 8378, DLG_ASSISTANT_2 = 8379,
    DLG_ASSISTANT_3 = 8380, DLG_ASSISTANT_4 = 8383, DLG_ASSISTANT_5 = 8381, DLG_ASSISTANT_6 = 8382,
    IMAGE_ASSISTANT = 8379,
};
constexpr int32_t ID_LOGIQUE = 18;

struct onglet_descripteur;

namespace cibles {

/* One run of the setup: shared by its dialogs and the wizard's pages. */
struct installation {
    typ_etat typ;
    char nom[50];
    char version[50];
    int assistant, sous_schemas, confirme;
    ii projet, schema;
    pixmap_h image;
    bd_base* base;
    bool a_sous_schemas;
};

std::string texte(uint32_t index);
/* Whether the chosen target is already a target system of the project. */
bool existe(const installation& s);
/* The chosen target's name and version into the record (and the dialog's items 6 and 7 when given). */
void cible_montrer(installation& s, fenetre dlg);
/* The wizard; 1 when it ended with Finish. */
int assistant(installation& s);
/* The wizard while it runs (null otherwise): tests reach its pages through it. */
onglet_descripteur* assistant_en_cours();
/* How many pages the wizard moves past its usual step when leaving page
** `page` (0 to 5) forward or back: the skipped pages, negative going back. */
int32_t pages_sautees(int32_t page, bool suivant, bool existe, bool types, bool sous_schemas);

}  // namespace cibles
