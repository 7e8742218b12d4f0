/*
** modeller/screens/ecran_noms.cpp  --  screens found by the name the program gives them
**
** The menus and the concepts' behaviours name the screen they open
** ("e9table", "e12tables").  The meta-model may hold a screen of that name;
** the one this program builds holds one generated screen per concept
** instead, whose pages show the concept's attributes and list its members.
** A name the meta-model lacks therefore opens the concept's own screen, at
** the page that lists what the name shows.
**
** Interface (ecran.h):  ecran_nomme, ecran_table_primaire, ecran_page_de_liste, ecran_cible_trouver,
**     ecran_description_ouvrir
*/
#include "modeller/screens/ecran.h"
#include "modeller/screens/ecran_int.h"

#include "repository/store/meta_image.h"

#include <cstring>

const meta_ecran* ecran_nomme(const char* nom)
{
    if (!nom) return nullptr;
    if (meta_modele* mm = meta_courant(ecr_ctx()))
        for (const meta_ecran& e : meta_records<meta_ecran>(mm))
            if (e.nom && std::strcmp(e.nom, nom) == 0) return &e;
    return nullptr;
}

const meta_table* ecran_table_primaire(const meta_ecran* e)
{
    if (!e) return nullptr;
    for (const meta_table* t : e->ppmtable)
        if (t->primaire) return t;
    return nullptr;
}

const meta_page* ecran_page_de_liste(const meta_ecran* e, const meta_comp* membres)
{
    if (!e || !membres) return nullptr;
    /* A list shown on several pages opens at the first of them in the screen's order: a page
    ** written for the list (put first on the screen) before the generated one. */
    auto rang = [e](const meta_page* p) {
        for (uint32_t k = 0; k < e->ppmpage.nb(); ++k)
            if (e->ppmpage[k] == p) return k;
        return e->ppmpage.nb();
    };
    for (const meta_table* t : e->ppmtable) {
        if (t->primaire || t->pmcomp != membres) continue;
        for (const meta_element* el : t->ppmelement) {
            if (el->type != 20 || !el->pmrubrique) continue;
            const meta_page* premiere = nullptr;
            for (const meta_item* i : static_cast<const meta_liste*>(el->pmrubrique)->ppmitem)
                if (i->pmpage && (!premiere || rang(i->pmpage) < rang(premiere))) premiere = i->pmpage;
            if (premiere) return premiere;
        }
    }
    return nullptr;
}

bool ecran_cible_trouver(const char* nom, const char* table, int32_t no_page, const meta_comp* comp,
                         const meta_comp* membres, ecran_cible* c)
{
    *c = ecran_cible{};
    if (const meta_ecran* e = ecran_nomme(nom)) {
        c->ecran = e;
        for (const meta_table* t : e->ppmtable)
            if (table && t->nom && std::strcmp(t->nom, table) == 0) c->table = t;
        if (!c->table) c->table = ecran_table_primaire(e);
        for (const meta_page* p : e->ppmpage)
            if (no_page && p->no_ressource == uint32_t(no_page)) c->page = p;
        return c->table != nullptr;
    }
    c->ecran = ecran_ecran_defaut(comp);
    c->table = ecran_table_primaire(c->ecran);
    if (!c->table) return false;
    if (!membres) return true;
    c->page = ecran_page_de_liste(c->ecran, membres);
    return c->page != nullptr;
}

void ecran_description_ouvrir(fenetre parent, const char* nom, const char* table, const ii* occ)
{
    bd_base* base = data_base_courante(ecr_ctx());
    if (!base || !occ || ii_est_nul(occ)) return;
    ecran_cible c;
    if (!ecran_cible_trouver(nom, table, 0, ii_to_pmcomp(base, occ->objet), nullptr, &c)) return;
    hmem h = 0;
    ecran_ouvrir(&h, parent, c.ecran, c.page, {{c.table, 1, occ}});
}
