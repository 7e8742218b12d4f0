/*
** repository/store/db_marquer.cpp  --  reachability scan: the heap blocks no object reaches
**
** A diagnostic over the whole heap (tens of thousands of objects in a large
** model): marks everything reachable from the root object through stored
** handle slots and vectors of handles, depth first on an explicit stack of
** 1,024-frame pages so that long chains do not exhaust the call stack, then
** lists the allocated blocks left unmarked.  Only values that are live heap
** handles are followed: a 4-byte element that is not a handle is skipped,
** and one that happens to equal a live handle only keeps that block listed
** as reachable.
**
** Interface (db.h):  db_marquer, db_print_unreachables
** Calls:             platform/base (err_print, erreur)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <cstdio>

namespace {

constexpr uint32_t FRAMES_PAGE = 1024;
constexpr uint32_t ELEMENTS = 0x80000000;   /* the frame walks vector elements */

struct cadre {
    db_objet obj;
    db_objet slots;    /* the record of the class's stored-slot list */
    uint32_t pos;
};
static_assert(sizeof(cadre) == 12);

bool marque(const mo_bloc* e) { return e->taille & MO_MARQUE; }

/* The stack: a directory of page handles and pages, all heap blocks. */
struct pile {
    mo_tas* tas;
    db_objet repertoire = 0;
    uint32_t nb_pages = 0;
    uint32_t profondeur = 0;

    cadre* at(uint32_t i)
    {
        db_objet page = static_cast<db_objet*>(mo_data(tas, repertoire))[i / FRAMES_PAGE];
        return static_cast<cadre*>(mo_data(tas, page)) + i % FRAMES_PAGE;
    }
    void liberer()
    {
        for (uint32_t i = 0; i < nb_pages; ++i) mo_free(tas, static_cast<db_objet*>(mo_data(tas, repertoire))[i]);
        if (repertoire) mo_free(tas, repertoire);
        repertoire = 0;
        nb_pages = 0;
    }
    void pousser(const cadre& c)
    {
        if (profondeur == nb_pages * FRAMES_PAGE) {
            try {
                erreur_cadre f(tas->context);
                if (!repertoire) repertoire = mo_alloc(tas, 4, 0);
                else mo_realloc(tas, repertoire, size_t(nb_pages + 1) * 4, 0);
                db_objet page = mo_alloc(tas, FRAMES_PAGE * sizeof(cadre), 0);
                static_cast<db_objet*>(mo_data(tas, repertoire))[nb_pages++] = page;
            } catch (const erreur_qor&) {
                liberer();
                throw;
            }
        }
        *at(profondeur++) = c;
    }
};

db_objet record_brut(db_contexte* ctx, db_objet o)
{
    if (!db_est_objet(ctx, o)) return 0;
    return db_pf_delta(db_obj_pfns(ctx, o)) ? db_brut<db_corps_dob>(ctx, o)->hlob : o;
}

/* The record of the stored-slot list of an object's class, and its count. */
db_objet liste_slots(db_contexte* ctx, db_objet o, uint32_t* nb)
{
    *nb = 0;
    db_pfns* t = db_obj_pfns(ctx, o);
    if (!t) return 0;
    db_objet classe = record_brut(ctx, t->classe);
    if (!classe) return 0;
    db_vec_vue v;
    db_objet liste = db_brut<db_corps_classe>(ctx, classe)->hvec_slot_base;
    if (!liste || !db_vec_voir(ctx, liste, &v)) return 0;
    *nb = v.nb;
    return v.rec;
}

/* A handle slot's value in the object, or 0. */
db_objet valeur_handle(db_contexte* ctx, db_objet o, db_objet slot)
{
    db_objet rec = record_brut(ctx, slot);
    if (!rec) return 0;
    auto* s = db_brut<db_corps_slot_base>(ctx, rec);
    if (!(s->status & DB_SS_STOCKE)) return 0;
    db_objet type = record_brut(ctx, s->htype);
    if (!type) return 0;
    db_pfns* tt = db_pfns_de_hmem(ctx->ctx, db_brut<db_corps_classe>(ctx, type)->pfns);
    if (!tt || !(tt->flags & DB_ATOME_HANDLE)) return 0;
    if (uint32_t(s->offset) + 4 > mo_taille(ctx->tas, o)) return 0;
    return db_lire32(db_corps(ctx, o), s->offset);
}

/* The object's elements as 4-byte words: their start and count (0 when
** none).  Vectors of 8-byte elements are read as two words an element: the
** nodes of a counted paged vector hold {child, running count}. */
uint32_t elements(db_contexte* ctx, db_objet o, const char** debut)
{
    db_pfns* t = db_obj_pfns(ctx, o);
    if (!t || !t->taille_elem) return 0;
    uint32_t taille = mo_taille(ctx->tas, o);
    if (t->longueur > taille) return 0;
    *debut = static_cast<const char*>(db_corps(ctx, o)) + t->longueur;
    if (t->taille_elem == 32768) {
        uint32_t h = db_lire32(db_corps(ctx, o), 0);
        uint32_t w = db_vec_taille_h(h);
        if (w != 4 && w != 8) return 0;
        return std::min(db_vec_nb_h(h) * (w / 4), (taille - t->longueur) / 4);
    }
    return t->taille_elem == 4 ? (taille - t->longueur) / 4 : 0;
}

} // namespace

void db_marquer(db_contexte* ctx, db_objet obj, int poser)
{
    mo_tas* tas = ctx->tas;
    auto a_visiter = [&](db_objet v) {
        return v && mo_est_vivant(tas, v) && marque(mo_entree(tas, v)) != bool(poser);
    };
    auto marquer = [&](db_objet v) {
        mo_bloc* e = mo_entree(tas, v);
        e->taille = poser ? (e->taille | MO_MARQUE) : (e->taille & ~MO_MARQUE);
    };
    auto commencer = [&](db_objet v) {
        marquer(v);
        cadre c{v, 0, 0};
        c.slots = liste_slots(ctx, v, &c.pos);
        return c;
    };
    if (!mo_est_vivant(tas, obj)) return;

    pile p{tas};
    cadre c = commencer(obj);
    while (true) {
        db_objet suivant = 0;
        if (!(c.pos & ELEMENTS)) {
            while (c.pos > 0 && !suivant) {
                --c.pos;
                db_objet slot = db_lire32(static_cast<char*>(db_corps(ctx, c.slots)) + db_obj_pfns(ctx, c.slots)->longueur,
                                          c.pos * 4);
                db_objet v = valeur_handle(ctx, c.obj, slot);
                if (a_visiter(v)) suivant = v;
            }
            if (!suivant) {
                const char* e;
                c.pos = ELEMENTS | elements(ctx, c.obj, &e);
            }
        }
        if (!suivant && (c.pos & ELEMENTS)) {
            const char* e = nullptr;
            uint32_t nb = elements(ctx, c.obj, &e);
            while ((c.pos & ~ELEMENTS) > 0 && !suivant) {
                --c.pos;
                uint32_t i = c.pos & ~ELEMENTS;
                db_objet v = i < nb ? db_lire32(e, i * 4) : 0;
                if (a_visiter(v)) suivant = v;
            }
        }
        if (suivant) {
            p.pousser(c);
            c = commencer(suivant);
            continue;
        }
        if (!p.profondeur) break;
        c = *p.at(--p.profondeur);
    }
    p.liberer();
}

void db_print_unreachables(db_contexte* ctx)
{
    contexte_module* base = ctx->ctx;
    err_print(base, "Unreacheable Objects Begin\n");
    try {
        erreur_cadre cadre_erreur(base);
        mo_marques_effacer(ctx->tas);
        db_marquer(ctx, ctx->racine, 1);
        /* The context's own blocks hang from the context, not from the root. */
        if (mo_est_vivant(ctx->tas, ctx->travail)) mo_entree(ctx->tas, ctx->travail)->taille |= MO_MARQUE;
        mo_enum e;
        mo_enum_debut(&e, ctx->tas);
        e.masque = MO_ALLOUE | MO_MARQUE;
        e.valeur = MO_ALLOUE;
        char texte[301];
        while (db_objet o = mo_enum_suivant(&e)) {
            db_pfns* t = db_obj_pfns(ctx, o);
            if (!t) {
                std::snprintf(texte, sizeof texte, "Not object, length %ld", (long)mo_taille(ctx->tas, o));
            } else if (t->flags & DB_PF_ATOME) {
                db_objet v = o;
                db_obj_to_str(ctx, t->classe, texte, sizeof texte, &v);
            } else {
                db_obj_to_str(ctx, o, texte, sizeof texte, nullptr);
            }
            err_print(base, "  %08lx %s\n", (unsigned long)o, texte);
        }
    } catch (const erreur_qor&) {
        /* A diagnostic: what it could not finish is not reported further. */
    }
    err_print(base, "Unreacheable Objects End\n");
}
