/*
** modeller/screens/ecran_disposer.cpp  --  the layout of the open screens' records, from the meta-model
**
** Every screen of the product gets its record's layout written into its meta
** records (the typed records of the loaded meta-model, so two loaded
** meta-models keep their own): tables, then each table's fields with their
** value areas, then pages and items.  Fields complete their flags here:
** read-only when their kind cannot write or their calculated attribute
** cannot be written, may stay empty when one of the attributes they show or
** pass through is not mandatory.  A screen whose record would outgrow the
** 16-bit offsets keeps the length 0 and never opens.
**
** Interface (ecran_int.h):  ecrans_disposer
*/
#include "modeller/screens/ecran_meta.h"

#include "platform/base/erreur.h"

namespace {

/* The repository's mandatory bit of an attribute's flags. */
constexpr uint16_t ATTR_OBLIGATOIRE = 0x01;
constexpr uint32_t MAX_LONGUEUR = 0xFFFF;

uint32_t aligne(uint32_t n) { return (n + 7u) & ~7u; }

bool a_son_etat(int genre)
{
    switch (genre) {
    case GENRE_TEXTE: case GENRE_CHOIX: case GENRE_LISTE: case GENRE_MULTI: case GENRE_NOTICE: case GENRE_PORTE:
    case GENRE_SEL_LISTE: case GENRE_TITRE: case GENRE_USER_ITEM: case GENRE_VOISIN_INTER: case GENRE_VOISIN_INTRA:
    case GENRE_VP: case GENRE_COMBO:
        return true;
    default:
        return false;
    }
}

void drapeaux_completer(meta_element& e)
{
    contexte_module* ctx = ecr_ctx();
    const element_genre& g = genre_de(genre_element(&e));
    uint32_t info = 0;
    if (e.pmattr_calc) {
        info = calc_get_info(ctx, e.pmattr_calc);
        if (info & 2) e.pmattr_calc->flags |= 2;
    }
    if ((!g.valeur_ajouter && !g.valeur_modifier) || (e.pmattr_calc && (info & 1))) e.flags |= EF_LECTURE;
    bool vide = false;
    if (e.pmattr && !(e.pmattr->flags & ATTR_OBLIGATOIRE)) vide = true;
    if (e.pmattr || e.ppmch_int_tab.nb())
        for (const meta_ch_int_tab* c : e.ppmch_int_tab)
            if (c->pmattr && !(c->pmattr->flags & ATTR_OBLIGATOIRE)) vide = true;
    if (e.pmattr_calc && !(e.pmattr_calc->flags & 1)) vide = true;
    if (vide) e.flags |= EF_VIDE_PERMIS;
}

/* 0 when the screen outgrew the offsets. */
uint32_t disposer(meta_ecran& ecran)
{
    uint32_t off = aligne(sizeof(ecran_donnees));
    const uint32_t partage = uint32_t(offsetof(ecran_donnees, partage));
    auto poser = [&](uint16_t& champ, uint32_t taille) {
        champ = uint16_t(off);
        off += aligne(taille);
        return off <= MAX_LONGUEUR;
    };
    for (meta_table* t : ecran.ppmtable) {
        if (!poser(t->offset, sizeof(table_etat))) return 0;
        for (meta_element* e : t->ppmelement) {
            if (e->type == GENRE_VP) {
                e->type = GENRE_COMBO;
                if (auto* vp = static_cast<meta_vp*>(e->pmrubrique))
                    for (meta_item* i : vp->ppmitem) i->type = GENRE_COMBO;
            }
            int genre = genre_element(e);
            if (a_son_etat(genre)) {
                if (!poser(e->offset, sizeof(element_etat))) return 0;
            } else {
                e->offset = uint16_t(partage);
            }
            if (genre == GENRE_LISTE || genre == GENRE_SEL_LISTE || genre == GENRE_VOISIN_INTER || !a_son_etat(genre)) {
                e->flags |= EF_SANS_ETAT;
                e->numero = 0;
            }
            if (!poser(e->off_rubrique, genre_de(genre).taille_valeur)) return 0;
            if (genre == GENRE_MULTI)
                if (auto* m = static_cast<meta_multi*>(e->pmrubrique))
                    for (meta_multi_val* mv : m->ppmmulti_val) {
                        uint32_t taille = mv->type == 0xFFFF ? sizeof(ii) : genre_de(mv->type).taille_valeur;
                        if (!poser(mv->offset, taille)) return 0;
                    }
            drapeaux_completer(*e);
        }
    }
    for (meta_page* p : ecran.ppmpage) {
        if (!poser(p->offset, sizeof(page_etat))) return 0;
        for (meta_item* i : p->ppmitem)
            if (!poser(i->offset, sizeof(item_etat))) return 0;
    }
    return off;
}

} // namespace

uint32_t ecrans_disposer(meta_modele* mm, uint32_t filtre)
{
    uint32_t n = 0;
    for (meta_ecran& e : meta_records<meta_ecran>(mm)) {
        if (!(e.tool_filter & filtre)) {
            e.longueur = 0;
            continue;
        }
        uint32_t longueur = disposer(e);
        e.longueur = uint16_t(longueur);
        if (!longueur) {
            err_print(ecr_ctx(), "screen %s: its record outgrows %u bytes; it cannot open\n", e.nom ? e.nom : "?",
                      unsigned(MAX_LONGUEUR));
            continue;
        }
        ++n;
    }
    return n;
}
