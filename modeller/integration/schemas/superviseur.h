/*
** modeller/integration/schemas/superviseur.h  --  the supervisor of operations on derivation sources
**
** Columns derived from other columns (by a derivation function, or by copy
** through a direction) break silently when their sources change or go.  The
** supervisor watches ten such operations through repository triggers and,
** per schema window, refuses them (integrity control: the transaction fails
** with an explanation) or records them in an impact report file.
**
** Interface:  superviseur_ligne, superviseur_etat, SUPERVISEUR_*, superviseur_init,
**             superviseur_suspendre, superviseur_reprendre, superviseur_suspendu,
**             superviseur_etat_creer, superviseur_etat_liberer, superviseur_etat_de,
**             superviseur_dlg, superviseur_rapport, superviseur_rapport_ecrire,
**             superviseur_pending_liberer, superviseur_fichier_poser, superviseur_rapport_activer
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct fen_repres;

enum : uint32_t {
    SUPERVISEUR_NB_OPERATIONS = 10,
    SUPERVISEUR_CODE = 21510,           /* error code of row r: 21510 + r */
    SUPERVISEUR_LISTE_OPERATIONS = 21510, /* {text, default control, default report} per row */
    SUPERVISEUR_LISTE_TEXTES = 21511,
    SUPERVISEUR_LISTE_ENTETES = 21512,
    SUPERVISEUR_DLG = 21510,
};

/* One supervised operation of a schema. */
struct superviseur_ligne {
    uint32_t numero = 0;
    std::string texte;
    uint32_t controle = 0;
    uint32_t rapport = 0;               /* never both set */
};
/* The preferences of one schema window. */
struct superviseur_etat {
    uint32_t controle = 0;              /* integrity control switch */
    uint32_t rapport = 0;               /* impact report switch */
    std::vector<superviseur_ligne> lignes;
};

/* Registers the triggers (at start). */
void superviseur_init();
/* Bulk operations bracket their work: the supervisor acts only at 0. */
void superviseur_suspendre();
void superviseur_reprendre();
int superviseur_suspendu();

/* A window's state is made with its record (from its super-schema's window
** when there is one) and goes with it. */
void superviseur_etat_creer(fen_repres* f);
void superviseur_etat_liberer(fen_repres* f);
/* The state of a schema's window, or null when it has none. */
superviseur_etat* superviseur_etat_de(bd_base* base, const ii* schema);
/* The state a new window of the schema starts with. */
superviseur_etat superviseur_etat_defaut(bd_base* base, const ii* schema);

/* Tools > Supervisor... */
void superviseur_dlg(fen_repres* f);
/* Writes one report entry (the heading, where, old and new values, the
** affected derived columns) for the operation `code` on `occ`. */
void superviseur_rapport(std::string& tampon, int32_t code, bd_base* base, const ii* occ, const meta_attr* a,
                         const bd_valeur* valeur);
/* The refused operations of the error log, shown and taken out of it. */
void superviseur_rapport_ecrire();
/* At the modeller's exit. */
void superviseur_pending_liberer();

/* The impact report: its file (asked once by the dialog), and its trap
** handlers installed (1) or removed (0). */
void superviseur_fichier_poser(const char* nom);
const std::string& superviseur_fichier();
void superviseur_rapport_activer(int oui);
