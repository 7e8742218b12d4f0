/*
** modeller/screens/pages/pages_courantes.cpp  --  pages that show the current diagram's schema
**
** List pages of a schema's members (columns, tables, actions ...) open on
** the schema of the diagram window in front, and follow it: a refresh takes
** the current schema again, the diagram window tells its pages when its
** schema changes, the schema screens tell the action pages.  Each such page
** keeps the screen table it set in its window data (SLOT_TABLE_SCHEMA).
**
** Interface (pages_schema.h):  page_schema_exec, p102colonnes_exec, p114_domaine_exec, p88actions_exec,
**                               pages_actions_maj, pages_schema_suivre, ecrans_recibler
*/
#include "modeller/screens/pages/pages_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/appli.h"

#include "platform/base/gui/fen.h"

using namespace psch;

namespace {

bool courant(ii* schema)
{
    *schema = ii_de_objet(0);
    return schema_courant_get(schema) && !ii_est_nul(schema);
}

bool dans(int32_t no, std::initializer_list<int32_t> liste)
{
    for (int32_t p : liste)
        if (p == no) return true;
    return false;
}

/* Builds the page's first list again: its rows follow what the page's tables show now. */
void premiere_liste_construire(ecran_donnees* s, const meta_page* page)
{
    if (!page) return;
    for (const meta_item* i : page->ppmitem) {
        if (genre_item_brut(i) != GENRE_LISTE) continue;
        if (const meta_element* e = static_cast<const meta_liste*>(i->pm)->pmelement) {
            liste_lignes_construire(s, e);
            return;
        }
    }
}

/* Shows `occ` in the page's table and rebuilds the page's first list. */
void montrer(const page_vue& p, const meta_table* t, const ii& occ)
{
    ecran_table_set_occ(p.s, t, 1, &occ, 0, 1);
    premiere_liste_construire(p.s, p.page);
}

/* The domain list of a rule's or a default's page keeps the domains of `sgbd`: the value of its
** selection field, which builds it again. */
void domaines_de_la_cible(fenetre f, ecran_donnees* s, const ii& sgbd)
{
    const meta_attr* a = A("domaine", "le_sgbd");
    if (!a) return;
    for (const meta_table* t : s->ecran->ppmtable)
        if (const meta_element* e = element_trouver(t, GENRE_SEL_LISTE, a)) {
            bd_valeur v = bd_valeur_lien(a, &sgbd);
            page_element_valeur_set(f, e, &v);
            return;
        }
}

void garder(fenetre f, const meta_table* t) { fen_set_data(f, SLOT_TABLE_SCHEMA, reinterpret_cast<intptr_t>(t)); }

}  // namespace

int page_schema_exec(fenetre f, fen_evt* e, const meta_table* table)
{
    const int code = int(e->w[0]);
    if (code == 1002) {
        ii schema{};
        const meta_table* t = table_gardee(f);
        if (t && courant(&schema)) page_table_occ_set(f, t, 1, &schema, 0);
    }
    int r = ecran_page_exec(f, e);
    if (code == EV_CREER && r) {
        /* The page is tied to its screen only once the default has made it. */
        hmem h = page_ecran(f);
        if (!h) return r;
        const meta_table* t = table;
        if (!t) {
            ecran_tenu s(h);
            t = table_non_primaire(s->ecran, C("repres_velq"));
        }
        ii schema{};
        if (t && courant(&schema)) {
            page_table_occ_set(f, t, 1, &schema, 0);
            /* The list was built with the page, before it knew the schema its rows are ordered by. */
            ecran_tenu s(h);
            premiere_liste_construire(s.get(), page_fen_page_get(f));
        }
        garder(f, t);
    }
    return r;
}

int p102colonnes_exec(fenetre f, fen_evt* e) { return page_schema_exec(f, e, nullptr); }

int p114_domaine_exec(fenetre f, fen_evt* e)
{
    const int code = int(e->w[0]);
    int r = ecran_page_exec(f, e);
    if (!r || (code != EV_CREER && code != 1002)) return r;
    bd_base* b = ecran_db_get(f);
    ii schema{}, sgbd{};
    if (!b || !courant(&schema) || !suivre(b, schema, A("repres_velq", "le_sgbd"), &sgbd)) return r;
    hmem h = page_ecran(f);
    if (!h) return r;
    const meta_table* cible = nullptr;
    {
        ecran_tenu s(h);
        const meta_table* tp = ecran_table_primaire(s->ecran);
        if (!tp || (tp->pmcomp != C("defaut") && tp->pmcomp != C("rule"))) return r;
        cible = table_non_primaire(s->ecran, C("sgbd"));
    }
    if (!cible) return r;
    page_table_occ_set(f, cible, 1, &sgbd, 0);
    ecran_tenu s(h);
    domaines_de_la_cible(f, s.get(), sgbd);
    return r;
}

int p88actions_exec(fenetre f, fen_evt* e)
{
    int r = ecran_page_exec(f, e);
    if (int(e->w[0]) != EV_CREER || !r) return r;
    bd_base* b = ecran_db_get(f);
    hmem h = page_ecran(f);
    ii schema{};
    if (!b || !h || !courant(&schema)) return r;
    /* Only a table the page may retarget: on a schema's own screen the schema
    ** table is the primary one, and moving it to the front diagram's root
    ** would turn the whole screen to another schema, which the screen's
    ** reuse for its own schema then no longer finds. */
    const meta_table* t = nullptr;
    {
        ecran_tenu s(h);
        t = table_non_primaire(s->ecran, C("repres_velq"));
    }
    if (!t) return r;
    ii root = racine(b, schema);
    page_table_occ_set(f, t, 1, &root, 0);
    garder(f, t);
    return r;
}

void pages_actions_maj(bd_base* base, const ii* schema)
{
    if (!schema) return;
    for (const page_vue& p : pages_ouvertes()) {
        if (p.s->base != base || !dans(int32_t(p.page->no_ressource), {11016, 11090, 11091, 11202})) continue;
        if (const meta_table* t = table_gardee(p.f)) page_table_occ_set(p.f, t, 1, schema, 0);
    }
}

void pages_schema_suivre(bd_base* base, const ii* schema, fenetre diagramme)
{
    if (!base || !schema || ii_est_nul(schema)) return;
    ii projet{};
    bd_get_ii_projet_from_ii(base, &projet, schema);
    for (const page_vue& p : pages_ouvertes()) {
        if (p.s->base != base) continue;
        if (!dans(int32_t(p.page->no_ressource),
                  {11511, 11501, 11520, 11530, 11152, 11202, 11402, 11452, 11474, 11475, 11476, 11477}))
            continue;
        const meta_table* t = table_gardee(p.f);
        ii montre{}, son_projet{};
        if (!t || !table_occ_unique(p.s, t, &montre) || meme(montre, *schema)) continue;
        bd_get_ii_projet_from_ii(base, &son_projet, &montre);
        if (!meme(son_projet, projet)) continue;
        p.s->fenetre_parent = diagramme;
        montrer(p, t, *schema);
        ecran_titre_maj(p.f);
    }
}

void ecrans_recibler(const meta_ecran* ecran, const ii* occ, fenetre parent, recibler_rappel rappel,
                     const int32_t* dialogues)
{
    if (!occ || !dialogues) return;
    for (const page_vue& p : pages_ouvertes()) {
        if (ecran && p.s->ecran != ecran) continue;
        bool voulu = false;
        for (const int32_t* d = dialogues; *d; ++d) voulu = voulu || *d == int32_t(p.page->no_ressource);
        if (!voulu) continue;
        const meta_table* t = table_gardee(p.f);
        if (!t) {
            const meta_comp* c = comp_de(p.s->base, *occ);
            for (const meta_table* x : p.s->ecran->ppmtable)
                if (x->pmcomp == c) {
                    t = x;
                    break;
                }
        }
        ii montre{};
        if (!t || (table_occ_unique(p.s, t, &montre) && meme(montre, *occ))) continue;
        if (parent) p.s->fenetre_parent = parent;
        montrer(p, t, *occ);
        if (rappel) rappel(p.f, occ, occ);
    }
}
