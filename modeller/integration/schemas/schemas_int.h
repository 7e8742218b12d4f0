/*
** modeller/integration/schemas/schemas_int.h  --  private to the schema services: lookups, reads and writes
**
** Lookups by name are cached per meta-model (cpt::ref_*); texts are read
** whole from their handles, since a path may be longer than the display
** width of a value.
*/
#pragma once

#include "modeller/integration/schemas/schemas.h"

#include "modeller/behaviour/comportement.h"

#include <string>

namespace sch {

inline contexte_module* ctx() { return qor_ctx(); }

/* A concept or attribute of the meta-model; raises 256 naming it when absent. */
const meta_comp* comp(const char* nom);
const meta_attr* attr(const char* c, const char* a);

/* The schema's attributes, looked up once per meta-model. */
extern cpt::ref_comp SCHEMA, REPRESENT, DIAGRAMME, PROJET;
extern cpt::ref_attr SU, SO, NOM_LOCAL, VERS_LOCAL, LE_REPRESENT, LE_PROJET, LES_DIAGRAMME, EST_DIAGRAMME,
    REPRESENT_NOM, REPRESENT_VERSION, REPRESENT_PROJET, REPRESENT_ROLE, TYPE_ROLE, DIAGRAMME_SCHEMA,
    DIAGRAMME_MONTRE, PROJET_SCHEMAS, PROJET_REPRESENTS;

/* The whole text of a text value ("" when null). */
std::string texte_de(const bd_valeur& v);
/* The whole text of an attribute ("" when null). */
std::string lire_texte(bd_base* base, const ii* occ, const meta_attr* a);
/* A text value of the attribute's type (one reference, the caller's); null for null. */
bd_valeur valeur_texte(const meta_attr* a, const char* texte);
/* Writes a text when it differs from the stored one. */
void ecrire_texte(bd_base* base, const ii* occ, const meta_attr* a, const std::string& texte);
/* Entry `index` of a string list of the program. */
std::string liste(uint32_t liste, uint32_t index);
/* An identifier naming the engine object. */
ii ii_de(db_objet objet);
inline bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

/* The super-schema: true with it. */
bool super_de(bd_base* base, const ii* schema, ii* super);
/* The first diagram of a schema: true with it. */
bool diagramme_de(bd_base* base, const ii* schema, ii* diagramme);

/* The global identifier of an occurrence of a concept with a bridge identifier:
** its origin's (the occurrence its super links lead to, as the transaction's
** log sees them) stored identifier, else "ZEBQOR" and the origin's key stamp.
** False when the concept has no bridge identifier. */
bool ident_global_generer(bd_base* base, const ii* occ, std::string* sortie);

}  // namespace sch
