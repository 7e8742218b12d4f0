/*
** modeller/screens/pages_dico/cc_definitions.cpp  --  the User Defined Fields page (dialog 4000)
**
** The page lists the concepts that may carry user-defined fields (item 10);
** choosing one shows that concept's definitions in the screen's definitions
** list (item 9) and makes a new definition belong to it.  The project-level
** page lists only the concepts of this product's own tool.  A model's
** representation is offered under the names of both the schema and the
** model, since a definition for it applies to both.
**
** Interface (pages_dico.h):  cc_definition_exec, cc_projet_exec
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "modeller/shell/depot_aides.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str.h"
#include "repository/store/meta_image.h"

#include <algorithm>
#include <cstring>

using namespace pdico;

namespace {

// Each window keeps its own record in a data slot, holding the concepts in the same order as the
// rows of item 10, so a row index converts directly into a concept. Choosing a row sends that
// concept's number to the page's number selector and to the displayed number item.
// definitions_exec answers the concept list's messages itself and leaves most others to the
// generic page handler, sometimes refreshing the number afterwards. Both entry points share it and
// differ only in how the list is filtered.
enum : int32_t { I_NOM = 3, I_SUPPRIMER = 7, I_DEFINITIONS = 9, I_CONCEPTS = 10, I_NO_COMPOSANTE = 14 };
constexpr int SLOT = 3;

struct concept_ligne {
    const meta_comp* comp;
    std::string nom;
};
struct page_definitions {
    std::vector<concept_ligne> lignes;
};

page_definitions* rec(fenetre f) { return reinterpret_cast<page_definitions*>(fen_get_data(f, SLOT)); }

std::string nom_concept(const meta_comp* c) { return meta_nom(1, c); }

// A concept is kept only if it shares a bit with the current tool filter and has both bits of 0xC
// set: flags 0xD pass, while 0x4 or 0x8 alone fail. The project variant also drops concepts whose
// tool is null.
std::vector<concept_ligne> concepts_lister(bool projet)
{
    std::vector<concept_ligne> r;
    uint32_t filtre = bd_tool_filter(ctx());
    const meta_comp *represent = C("represent"), *schema = C("repres_velq");
    for (const meta_comp& c : meta_records<meta_comp>(meta_courant(ctx()))) {
        if (!(c.tool_filter & filtre) || (c.flags & 0xC) != 0xC) continue;
        if (projet && (!c.outil || std::strcmp(c.outil, "DEZ") != 0)) continue;
        std::string nom = nom_concept(&c);
        // The combined label is built before the sort, so this row is placed by the schema's name,
        // which comes first.
        if (&c == represent && schema) nom = nom_concept(schema) + " or " + nom;
        r.push_back({&c, nom});
    }
    // The comparison ignores case; names that compare equal keep the order of the repository's
    // records.
    std::stable_sort(r.begin(), r.end(), [](const concept_ligne& a, const concept_ligne& b) {
        return str_compare(ctx(), a.nom.c_str(), b.nom.c_str(), STR_SANS_CASSE, 0) < 0;
    });
    return r;
}

// Searching from -1 includes row 0. No selection, or an index beyond the record's rows, gives
// null, which callers treat as no concept.
const meta_comp* premier_choisi(fenetre f, const page_definitions* p)
{
    int32_t r = liste_get_suivant(f, I_CONCEPTS, -1);
    return r >= 0 && r < int32_t(p->lignes.size()) ? p->lignes[size_t(r)].comp : nullptr;
}

/* The concept's number as a value of the definitions' number attribute (null for none). */
bd_valeur numero_valeur(const meta_comp* c)
{
    bd_valeur v{};
    const meta_attr* a = A("caracter_cplt", "no_composante");
    v.type = a ? a->pmtype : nullptr;
    if (!c || !v.type) {
        v.flags = BD_VAL_NUL;
        return v;
    }
    uint32_t n = c->numero;
    // The copy is bounded by both sizes: a 2-byte attribute type receives two bytes, not four.
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

void numero_montrer(fenetre f, const page_definitions* p)
{
    const meta_comp* c = premier_choisi(f, p);
    bd_valeur v = numero_valeur(c);
    page_item_valeur_set(f, I_NO_COMPOSANTE, &v);
    dlg_set_libelle(f, I_NO_COMPOSANTE, c ? nom_concept(c).c_str() : "");
}

void concept_choisi(fenetre f, const page_definitions* p)
{
    const meta_comp* c = premier_choisi(f, p);
    bd_valeur v = numero_valeur(c);
    page_item_table_occ_set(f, I_DEFINITIONS, 0, nullptr, 0);
    const meta_page* page = page_fen_page_get(f);
    const meta_attr* a = A("caracter_cplt", "no_composante");
    // Only the first table with a list selector on the number attribute is set.
    if (page && page->pmecran && a)
        for (const meta_table* t : page->pmecran->ppmtable)
            if (const meta_element* e = element_trouver(t, GENRE_SEL_LISTE, a)) {
                page_element_valeur_set(f, e, &v);
                break;
            }
    numero_montrer(f, p);
    // The whole name is selected, so typing replaces it.
    dlg_set_sel_boite(f, I_NOM, 0, int32_t(dlg_libelle(f, I_NOM).size()));
}

int nom_ligne(fenetre, int32_t, int32_t r, char* tampon, size_t taille, void* donnees)
{
    auto* p = static_cast<page_definitions*>(donnees);
    if (r < 0 || r >= int32_t(p->lignes.size())) return 0;
    str_ncpy(ctx(), tampon, p->lignes[size_t(r)].nom.c_str(), taille);
    return 1;
}

int definitions_exec(fenetre f, fen_evt* e, bool projet)
{
    const int code = int(e->w[0]);
    const int32_t id = int32_t(e->w[1]);
    page_definitions* p = rec(f);
    if (code == EV_CREER) {
        int r = ecran_page_exec(f, e);
        // A failed creation leaves no record, and a repeated creation message does not replace an
        // existing one.
        if (r && !p) {
            p = new page_definitions;
            // The record must be in the slot before the selection message below, whose handling
            // finds it through rec.
            fen_set_data(f, SLOT, reinterpret_cast<intptr_t>(p));
            p->lignes = concepts_lister(projet);
            liste_set(f, I_CONCEPTS, int32_t(p->lignes.size()));
            if (!p->lignes.empty()) liste_select(f, I_CONCEPTS, 0, 1);
            // Sent even when the list is empty, so that the selector and number item are then set
            // to null.
            envoyer(f, EV_LISTE_SELECTION, I_CONCEPTS);
        }
        return r;
    }
    if (code == EV_DETRUIRE) {
        if (p) {
            // The slot is emptied before the delete, so messages arriving while the generic
            // handler destroys the page take the no-record path.
            fen_set_data(f, SLOT, 0);
            delete p;
        }
        return ecran_page_exec(f, e);
    }
    // Answered ahead of the record test, since the columns don't depend on the record.
    if (code == EV_LISTE_COLONNES && id == I_CONCEPTS) {
        liste_reset_columns(f, I_CONCEPTS);
        liste_add_column_standard2(f, I_CONCEPTS, "", 200);
        return 1;
    }
    if (!p) return ecran_page_exec(f, e);
    if (id == I_CONCEPTS) switch (code) {
        case EV_LISTE_SELECTION: concept_choisi(f, p); return 1;
        case EV_LISTE_TEXTES: {
            int32_t r = int32_t(e->w[2]);
            if (r >= 0 && r < int32_t(p->lignes.size())) liste_add_text_str(f, I_CONCEPTS, p->lignes[size_t(r)].nom.c_str());
            return 1;
        }
        case EV_LISTE_FRAPPE:
            fen_exec_liste_match(f, I_CONCEPTS, reinterpret_cast<const char*>(e->w[2]), &nom_ligne, p);
            envoyer(f, EV_LISTE_SELECTION, I_CONCEPTS);
            return 1;
        case EV_LISTE_DESSINER:
        case EV_LISTE_PEUT_DEPLACER:
        case EV_LISTE_CLIC: return 0;
        default: break;
        }
    if (code == EV_LISTE_PEUT_DEPLACER && id == I_DEFINITIONS) return 1;
    if (code == EV_LISTE_DOUBLE_CLIC && id != I_DEFINITIONS) return 1;
    if (code == EV_LISTE_SELECTION) {
        int r = ecran_page_exec(f, e);
        numero_montrer(f, p);
        return r;
    }
    if (code == EV_ITEM) {
        int r = ecran_page_exec(f, e);
        // The generic handler may have closed the page and freed the record, so the pointer is
        // fetched again before use.
        if (id == I_SUPPRIMER && (p = rec(f)) != nullptr) numero_montrer(f, p);
        return r;
    }
    return ecran_page_exec(f, e);
}

}  // namespace

int cc_definition_exec(fenetre f, fen_evt* e) { return definitions_exec(f, e, false); }
int cc_projet_exec(fenetre f, fen_evt* e) { return definitions_exec(f, e, true); }
