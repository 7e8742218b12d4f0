/*
** modeller/behaviour/relationnel/rel_int.h  --  private to modeller/behaviour/relationnel/
**
** Reads and guarded writes the rules of this folder share.  A write that
** finds the value in place writes nothing: a logged change would fire the
** rule that made it again in the next trigger pass.
*/
#pragma once

#include "modeller/behaviour/comportement.h"

#include <string>

namespace rel {

inline contexte_module* ctx() { return qor_ctx(); }
inline bd_base* base() { return data_base_courante(qor_ctx()); }

/* A concept or attribute of the current meta-model by name, looked up each
** call: for the rules that run once a user action, not once an occurrence. */
const meta_comp* C(const char* comp);
const meta_attr* A(const char* comp, const char* attr);

/* The text an attribute holds, "" when null (`nul` says which). */
inline std::string texte(bd_base* b, const ii* occ, const meta_attr* a, bool* nul = nullptr)
{
    return cpt::lire_texte(b, occ, a, nul);
}
/* Writes the text when it differs; an empty text writes null unless
** `vide_non_nul`, which stores the empty text itself. */
bool texte_ecrire(bd_base* b, const ii* occ, const meta_attr* a, const std::string& t, bool vide_non_nul = false);
/* The same only while the attribute is null. */
bool texte_si_nul(bd_base* b, const ii* occ, const meta_attr* a, const std::string& t);
/* A boolean's value; `nul` tells when it holds none (false then). */
bool vrai(bd_base* b, const ii* occ, const meta_attr* a, bool* nul = nullptr);
/* The link's target, or, when it has none now (a destroyed occurrence),
** the one it had before the transaction. */
bool lien_ou_ancien(bd_base* b, const ii* occ, const meta_attr* a, ii* sortie);
/* True when the transaction changed the attribute of that occurrence. */
bool change_dans_transaction(bd_base* b, const ii* occ, const meta_attr* a);
/* A new occurrence of the concept, in the caller's transaction. */
ii creer(bd_base* b, const meta_comp* c);
inline bool egaux(const ii& x, const ii& y) { return x.objet == y.objet; }
/* The next `sequence` of a new member of the owner's collection (10, then +10). */
uint32_t sequence_suivante_de(bd_base* b, const ii* proprietaire, const meta_attr* collection);
/* Numbers a member whose `sequence` is null after its owner's others. */
void numeroter(bd_base* b, const ii* occ, const meta_attr* sequence, const meta_attr* vers_proprietaire,
               const meta_attr* collection);
/* The work modes some codes depend on. */
bool mode_newera();
bool mode_delphi();

}  // namespace rel
