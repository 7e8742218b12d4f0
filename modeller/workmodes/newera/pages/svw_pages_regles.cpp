/*
** modeller/workmodes/newera/pages/svw_pages_regles.cpp  --  what the SuperView pages decide
**
** The cardinality entries, how far a SuperView's own formats and values may
** be dragged, a connector's two sides and join rows, the direction whose
** comment a connector's comment page edits; the look-ups the pages share.
**
** Interface (svw_pages.h):  cardinalite_scinder, cardinalite_lire, cardinalite_entree,
**             svw_page_refusee, svw_reordre_limite, connecteur_cotes_lire, jointure_lignes_lire, notice_direction_choisir
** Calls:      repository/api, modeller/relational/connectors (cardinality codes),
**             modeller/modelfile (occ_meme_origine), the SuperView screens (format_defaut_get)
*/
#include "modeller/workmodes/newera/pages/svw_pages_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/modelfile/schema_op.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/workmodes/newera/ecrans/svw_ecrans.h"

#include "platform/base/str.h"
#include "repository/api/ii_membres.h"

#include <cstring>

namespace svwp {

bool suivre(bd_base* b, const ii& o, const char* c, const char* a, ii* sortie)
{
    *sortie = ii{};
    // Flagged null before any test, so each early return already hands back a null occurrence;
    // callers such as connecteur_cotes_lire ignore the result and rely on that.
    sortie->flags = II_NUL;
    const meta_attr* lien = A(c, a);
    if (!b || !lien || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return false;
    // The join was given sortie to fill, so after a failure it is cleared and flagged again rather
    // than left with whatever was put there.
    if (!bdut_join(b, &o, lien, sortie) || ii_est_nul(sortie)) {
        *sortie = ii{};
        sortie->flags = II_NUL;
        return false;
    }
    return true;
}

std::string texte(bd_base* b, const ii& o, const char* c, const char* a)
{
    const meta_attr* at = A(c, a);
    if (!b || !at || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return {};
    return cpt::lire_texte(b, &o, at);
}

// Zero alone is ambiguous: a caller that must tell a stored 0 from a null or an unreadable
// attribute passes `nul`, which is set to true before the tests and left so when one fails.
uint32_t entier(bd_base* b, const ii& o, const char* c, const char* a, bool* nul)
{
    if (nul) *nul = true;
    const meta_attr* at = A(c, a);
    if (!b || !at || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return 0;
    return cpt::lire_entier(b, &o, at, nul);
}

// The attribute is dereferenced at once, so it must not be null. No transaction is opened here:
// the pages open one around their calls, so that several writes go together.
void texte_ecrire(bd_base* b, const ii& o, const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    // A text that does not convert to the attribute's type is stored as null too, replacing the
    // former value.
    if (t.empty() || from_str(b->ctx, bd_val(&v), v.type, t.c_str()) != 0) v.flags = BD_VAL_NUL;
    bdut_modifier(b, &o, a, &v);
}

std::vector<ii> membres(bd_base* b, const ii& o, const char* c, const char* a)
{
    const meta_attr* lien = A(c, a);
    if (!b || !lien || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return {};
    return ii_membres(b, &o, lien);
}

// Two null occurrences do not match, so an unset side is never taken for another unset side.
bool meme(const ii& x, const ii& y) { return !ii_est_nul(&x) && !ii_est_nul(&y) && x.objet == y.objet; }

// An occurrence without a schema gives 0, which equals neither category: svw_page_refusee then
// refuses it and svw_reordre_limite does not let it move.
uint32_t categorie_schema(bd_base* b, const ii& o, const char* c)
{
    ii schema{};
    return suivre(b, o, c, "le_repres_velq", &schema) ? entier(b, schema, "repres_velq", "s_categorie") : 0;
}

const meta_table* table_nommee(fenetre page, const char* nom)
{
    const meta_page* p = page_fen_page_get(page);
    if (!p || !p->pmecran || !nom) return nullptr;
    for (const meta_table* t : p->pmecran->ppmtable)
        if (t && t->nom && std::strcmp(t->nom, nom) == 0) return t;
    return nullptr;
}

void table_pointer(fenetre page, const char* nom, const ii* occ)
{
    const meta_table* t = table_nommee(page, nom);
    if (!t) return;
    // A null pointer and an occurrence flagged null both empty the table, so callers may pass the
    // result of a failed suivre as it is.
    const bool aucun = !occ || ii_est_nul(occ);
    page_table_occ_set(page, t, aucun ? 0 : 1, aucun ? nullptr : occ, 0);
}

}  // namespace svwp

using namespace svwp;

// Returns 1 to refuse the page and 0 to let it show. Only the pages listed depend on the schema's
// category; any other number is accepted before the occurrence is looked at.
int svw_page_refusee(bd_base* b, const ii* occ, const char* comp, int32_t page)
{
    uint32_t voulue = 0;
    switch (page) {
    case 23521: case 23531: case 23532: case 23534: case 23536: case 23537: case 23541: case 6003:
        voulue = CATEGORIE_SUPERVIEW;
        break;
    case 23621: case 23632: case 23633: case 23635: case 23637: case 23641: case 23648:
        voulue = CATEGORIE_DB;
        break;
    default: return 0;
    }
    /* Without an occurrence the page shows nothing of its kind. */
    if (!b || !occ || ii_est_nul(occ) || !comp) return 1;
    return categorie_schema(b, *occ, comp) == voulue ? 0 : 1;
}

// The entry's first character is its separator. With "/0/1/0,1" the next separators are at 2 and
// 4, giving min "0", max "1" and label "0,1". The label is the whole remainder, so it may hold the
// separator or be empty. An empty min or max returns false, though the fields of *c have then been
// written.
bool cardinalite_scinder(const std::string& entree, cardinalite* c)
{
    if (entree.size() < 2) return false;
    const char sep = entree[0];
    const size_t p1 = entree.find(sep, 1);
    if (p1 == std::string::npos) return false;
    const size_t p2 = entree.find(sep, p1 + 1);
    if (p2 == std::string::npos) return false;
    c->min = entree.substr(1, p1 - 1);
    c->max = entree.substr(p1 + 1, p2 - p1 - 1);
    c->libelle = entree.substr(p2 + 1);
    return !c->min.empty() && !c->max.empty();
}

bool cardinalite_lire(uint32_t index, cardinalite* c)
{
    return index < 4 && cardinalite_scinder(shell::liste(LISTE_CARDINALITES, index), c);
}

// The result is an index for cardinalite_lire: the maximum weighs 2 and the minimum 1. A maximum
// of code 1 with a minimum of another code gives 2; both of code 1 give 3. The list's entries must
// keep this order, on which the join page also counts when it enables entries 2 and 3 together.
int cardinalite_entree(const std::string& min, const std::string& max)
{
    const int code_max = cardinalite_texte_code(max.empty() ? nullptr : max.c_str(), 1);
    const int code_min = cardinalite_texte_code(min.empty() ? nullptr : min.c_str(), 0);
    return (code_max == 1 ? 2 : 0) + (code_min == 1 ? 1 : 0);
}

// Returns 1 when the row may be dragged. A row inherited from the database column belongs to a
// schema of the other category, so it stays put.
int svw_reordre_limite(bd_base* b, const ii* colonne, const ii* ligne, bool formats, intptr_t* dernier)
{
    const char* c = formats ? "svw_format" : "valeur_col";
    if (!b || !ligne || !colonne || categorie_schema(b, *ligne, c) != CATEGORIE_SUPERVIEW) return 0;
    ii extension{};
    const bool seulement_svw = suivre(b, *colonne, "colonne", "le_svw_colext", &extension) &&
                               entier(b, extension, "svw_colext",
                                      formats ? "formats_from_svw_only" : "values_from_svw_only") != 0;
    // No bound is needed here, and *dernier keeps the value the caller gave it.
    if (seulement_svw) return 1;
    int64_t propres = int64_t(membres(b, *colonne, "colonne", formats ? "les_svw_format" : "les_valeur_col").size());
    ii defaut{};
    /* The default format is not a row of the conditional list. */
    if (formats && format_defaut_get(b, colonne, &defaut)) --propres;
    // Index of the last own row, own rows coming first in the list. Five formats, one of them the
    // default, leave four rows and a limit of 3.
    if (dernier) *dernier = intptr_t(propres - 1);
    return 1;
}

bool connecteur_cotes_lire(bd_base* b, const ii* connecteur, connecteur_cotes* c)
{
    *c = connecteur_cotes{};
    // A side that is not found later stays null instead of looking like a real occurrence.
    for (ii* x : {&c->direction1, &c->direction2, &c->table1, &c->table2}) x->flags = II_NUL;
    if (!connecteur) return false;
    const std::vector<ii> directions = membres(b, *connecteur, "connecteur", "les_direction");
    if (directions.empty()) return false;
    c->direction1 = directions.front();
    // The opposite direction is the one linked to the first; the collection's second member serves
    // only when that link leads nowhere. With a single unlinked direction, direction2 and table2
    // stay null and the result is still true.
    if (!suivre(b, c->direction1, "direction", "le_direction_src", &c->direction2) && directions.size() > 1)
        c->direction2 = directions[1];
    suivre(b, c->direction1, "direction", "le_table", &c->table1);
    suivre(b, c->direction2, "direction", "le_table", &c->table2);
    return true;
}

// Each pair holds the child side's column first, then its counterpart, whichever side the child is
// on; `inverse` tells the page to swap them so that table1's columns stand on the left.
std::vector<std::pair<ii, ii>> jointure_lignes_lire(bd_base* b, const ii* connecteur, bool* inverse)
{
    std::vector<std::pair<ii, ii>> lignes;
    if (inverse) *inverse = false;
    connecteur_cotes c;
    if (!connecteur_cotes_lire(b, connecteur, &c)) return lignes;
    ii enfant{};
    // direction1 is tried first, so it wins if both are marked as child.
    for (const ii& d : {c.direction1, c.direction2})
        if (!ii_est_nul(&d) && entier(b, d, "direction", "est_enfant") != 0) {
            enfant = d;
            break;
        }
    if (ii_est_nul(&enfant)) return lignes;
    ii table{};
    suivre(b, enfant, "direction", "le_table", &table);
    if (inverse) *inverse = !meme(table, c.table1);
    for (const ii& comb : membres(b, enfant, "direction", "les_combinaison")) {
        for (const ii& m : membres(b, comb, "combinaison", "les_comb_coln")) {
            ii col{}, cv{}, col_cv{};
            suivre(b, m, "comb_coln", "le_colonne", &col);
            // A member without a counterpart still makes a row, with only its own column filled.
            if (suivre(b, m, "comb_coln", "le_comb_coln_cv", &cv)) suivre(b, cv, "comb_coln", "le_colonne", &col_cv);
            lignes.emplace_back(col, col_cv);
        }
        // Only the first combination that yields rows is used; empty ones are passed over.
        if (!lignes.empty()) break;
    }
    return lignes;
}

bool notice_direction_choisir(bd_base* b, const ii* connecteur, ii* direction)
{
    *direction = ii{};
    direction->flags = II_NUL;
    if (!connecteur) return false;
    const std::vector<ii> directions = membres(b, *connecteur, "connecteur", "les_direction");
    if (directions.empty()) return false;
    ii d = directions.front();
    // Start from the child side: when the first direction is not it, move to the direction it is
    // linked to, if there is one.
    if (entier(b, d, "direction", "est_enfant") == 0) {
        ii source{};
        if (suivre(b, d, "direction", "le_direction_src", &source)) d = source;
    }
    ii autre{};
    // The opposite direction is the usual answer; `d` itself is kept when elle_meme is set or when
    // there is no opposite.
    suivre(b, d, "direction", "le_direction_src", &autre);
    bool elle_meme = false;
    /* A copy's comment belongs to the copy itself. */
    for (const ii& comb : membres(b, d, "direction", "les_combinaison"))
        if (entier(b, comb, "combinaison", "categorie") == 7) elle_meme = true;
    // For a non-key direction the origin has the last word: any result but -1 replaces what the
    // combinations decided, so a category 7 found above is overruled by an origin of 0.
    if (entier(b, d, "direction", "est_non_cle") != 0) {
        const int origine = occ_meme_origine(b, &d);
        if (origine != -1) elle_meme = origine == 1;
    }
    *direction = elle_meme || ii_est_nul(&autre) ? d : autre;
    return true;
}
