/*
** modeller/screens/pages_dico/pages_dico_int.h  --  private to pages_dico/: look-ups and value helpers
**
** Concepts and attributes by name under the program's tool filter, the
** reading and writing of plain values, and the page events these procedures
** send themselves.
*/
#pragma once

#include "modeller/screens/pages_dico/pages_dico.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/shell/textes_meta.h"

#include <string>
#include <vector>

struct fen_repres;

namespace pdico {

contexte_module* ctx();

inline const meta_comp* C(const char* c) { return shell::comp_si(c); }
inline const meta_attr* A(const char* c, const char* a) { return shell::attr_si(c, a); }

/* The text of a value through its type ("" when null). */
std::string texte_valeur(const bd_valeur* v);
/* An attribute's text, its unsigned number (0 when null), a boolean (false when null). */
std::string texte(bd_base* b, const ii& o, const meta_attr* a, bool* nul = nullptr);
uint32_t entier(bd_base* b, const ii& o, const meta_attr* a, bool* nul = nullptr);
bool vrai(bd_base* b, const ii& o, const meta_attr* a);
/* The occurrence a link leads to; false (and a null *sortie) when none. */
bool suivre(bd_base* b, const ii& o, const meta_attr* a, ii* sortie);
/* The concept of an occurrence, null for a null occurrence. */
const meta_comp* comp_de(bd_base* b, const ii& o);
bool meme(const ii& a, const ii& b);
/* The rows of a vector of ii (an hmem the caller keeps). */
std::vector<ii> ii_du_vecteur(hmem v);
/* Sends a page event {code, item} to the window. */
int envoyer(fenetre f, int code, int32_t item);
/* The diagram record a schema is seen through: its open window's, else its first diagram's
** (given back with fen_repres_relacher); null for a schema without diagram. */
fen_repres* repres_fenetre(bd_base* b, const ii& repres);

/* A query program kept for the run: compiled on first use, compiled again when a new meta-model
** made it invalid, given back at the run's end while the repository context it belongs to lives. */
struct programme_garde {
    bd_programme* p = nullptr;
    uint32_t generation = 0;
};
/* The kept program, `compiler` filling it between bd_ouvrir and bd_fermer when there is none. */
bd_programme* programme_du_run(programme_garde& g, void (*compiler)());

}  // namespace pdico
