/*
** modeller/workmodes/newera/newera_int.h  --  what the NewEra files share (private to this folder)
**
** Lookups of the meta-model by name, reads and writes of attributes, the
** work mode's resource numbers, and the option tables of the display forms.
*/
#pragma once

#include "modeller/workmodes/newera/newera.h"

#include <cstdint>
#include <string>
#include <vector>

/* Resources of the work mode (newera.qrs). */
enum : uint32_t {
    NE_LISTE_RAPPORT = 20100,       /* verification report lines */
    NE_LISTE_MESSAGES = 20101,      /* alerts and questions */
    NE_LISTE_ATTENTE = 20102,       /* texts of the wait windows */
    NE_LISTE_SYNCHRO = 20103,       /* lines of the synchronisation dialog */
    NE_LISTE_DEFINIR = 20108,       /* the Set As DB Schema question */
    NE_LISTE_PREFIXES = 21009,      /* the column label categories, six items a row */
    NE_DLG_SUPERVIEW = 20010,
    NE_DLG_SCHEMA_DB = 20011,
    NE_AIDE_SUPERVIEW = 12325,
};

namespace ne {

contexte_module* ctx();
const meta_comp* comp(const char* nom);
/* Raise when the meta-model lacks the attribute. */
const meta_attr* attr(const char* comp, const char* nom);
const meta_attr_calc* calc(const char* comp, const char* nom);

uint32_t lire_entier(bd_base* b, const ii* o, const meta_attr* a, bool* nul = nullptr);
void ecrire_entier(bd_base* b, const ii* o, const meta_attr* a, uint32_t n);
/* The text of a text attribute, "" when null. */
std::string lire_texte(bd_base* b, const ii* o, const meta_attr* a);
/* An empty text writes null. */
void ecrire_texte(bd_base* b, const ii* o, const meta_attr* a, const std::string& t);
bool lien(bd_base* b, const ii* o, const meta_attr* a, ii* sortie);
void ecrire_lien(bd_base* b, const ii* o, const meta_attr* a, const ii* cible);
/* The occurrences a link to many reaches, in the collection's order. */
std::vector<ii> voisins(bd_base* b, const ii* o, const meta_attr* a);
/* A new occurrence of the concept (every level). */
ii creer(bd_base* b, const char* comp);
/* Entry of a string list of the program. */
std::string liste(uint32_t l, uint32_t index);

/* True when both name the same occurrence, whatever level of it each holds. */
bool meme(const ii& a, const ii& b);
/* A format whose "^0" is the schema's local name (a repository value). */
std::string texte_schema(const std::string& format, bd_base* b, const ii* schema);

/* The schema's category: 0 when null or another value than 1 and 2. */
uint32_t categorie(bd_base* b, const ii* schema);

/* One display option: the dialog control and the diagram attribute (plain
** or calculated, by name); `defaut` holds the DB schema default in [0], the
** SuperView defaults of viewpoints 0, 1, 2 in [1..3]. */
struct option_ligne {
    int32_t controle;
    const char* attribut;
    uint32_t defaut[4];
};
/* The rows of the DB schema form (28) and of the SuperView form (38). */
const std::vector<option_ligne>& options_schema_db();
const std::vector<option_ligne>& options_superview();
/* The default column of a row for a schema kind and a viewpoint. */
uint32_t option_defaut(const option_ligne& l, uint32_t categorie, uint32_t viewpoint);

}  // namespace ne
