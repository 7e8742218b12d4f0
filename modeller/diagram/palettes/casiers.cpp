/*
** modeller/diagram/palettes/casiers.cpp  --  the component palettes: the project block and the global lists
**
** Each loaded project keeps its category palettes' rows in a block that
** lives from the chunk's arrival to its removal, found by database and
** project.  It is never a value of the project: a dynamic attribute on
** `projet` went into the saved model, and a model saved with it reopened
** without its diagram windows; a handle means nothing in another run anyway.  The two global palettes (Common Items,
** Data Structures) list the current project's occurrences of their concept
** by name.
**
** Interface (palettes.h):  casier_trig_init, casier_projet_bloc, casiers_projet_montrer,
**                          casiers_fermer_tous, casier_global_proc
*/
#include "modeller/diagram/palettes/palettes_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t TAG_ACDI = tag4("ACDI");

/* One category row of a project: its open window, its last place, the category. */
struct casier_ligne {
    ::fenetre fenetre;
    rect position;
    ii categorie;
};

bd_trap_proc g_chunk_ajoute = nullptr, g_chunk_enleve = nullptr;
bool g_inscrits = false;
using trap_chunk_fn = void (*)(bd_base*, const ii*);
ii g_projet_montre{};

bool est_projet(bd_base* base, const ii* chunk)
{
    return !ii_est_nul(chunk) && ii_to_pmcomp(base, chunk->objet) == dg::comp("projet");
}

/* Every block made, by database and project. */
struct casier_entree {
    bd_base* base;
    db_objet projet;
    hmem bloc;
};
std::vector<casier_entree> g_blocs;

hmem bloc_enregistre(bd_base* base, const ii* projet)
{
    for (const casier_entree& e : g_blocs)
        if (e.base == base && e.projet == projet->objet && mm_est_valide(e.bloc)) return e.bloc;
    return 0;
}

hmem bloc_lire(bd_base* base, const ii* projet) { return bloc_enregistre(base, projet); }

void lignes_construire(bd_base* base, const ii* projet, casier_projet* b)
{
    contexte_module* c = dg::ctx();
    hmem anciennes = b->lignes ? vec_copier(c, b->lignes) : 0;
    if (b->lignes) vec_liberer(c, b->lignes);
    vec_allouer(c, &b->lignes, 0, sizeof(casier_ligne), 455, 4);
    const meta_attr* genre = dg::attr_si("categ_comp", "struct_itc");
    ii cat{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, projet, dg::attr("projet", "les_categ_comp"), &cat);
    while (ii_enum_suivant(&e)) {
        uint32_t g = 0;
        if (genre) dg::lire_entier(base, &cat, genre, &g);
        if (g > 1) continue;
        casier_ligne l{};
        l.categorie = cat;
        if (anciennes) {
            const uint32_t n = vec_get_nb(c, anciennes);
            for (uint32_t i = 0; i < n; ++i) {
                casier_ligne a{};
                vec_trf(c, anciennes, i, &a);
                if (a.categorie.objet == cat.objet) {
                    l.fenetre = a.fenetre;
                    l.position = a.position;
                }
            }
        }
        vec_inserer(c, b->lignes, -1, &l);
    }
    ii_enum_fin(&e);
    if (anciennes) vec_liberer(c, anciennes);
}

void trap_chunk_ajoute(bd_base* base, const ii* chunk)
{
    if (g_chunk_ajoute) reinterpret_cast<trap_chunk_fn>(g_chunk_ajoute)(base, chunk);
    if (!est_projet(base, chunk) || bloc_lire(base, chunk)) return;
    contexte_module* c = dg::ctx();
    hmem h = mm_alloc(c, TAG_ACDI, sizeof(casier_projet), 1);
    auto* b = static_cast<casier_projet*>(mm_ptr(c, h));
    lignes_construire(base, chunk, b);
    g_blocs.push_back({base, chunk->objet, h});
}

void bloc_liberer(const ii* projet, hmem h)
{
    contexte_module* c = dg::ctx();
    auto* b = static_cast<casier_projet*>(mm_ptr(c, h));
    if (b->lignes) {
        const uint32_t n = vec_get_nb(c, b->lignes);
        for (uint32_t i = 0; i < n; ++i) {
            casier_ligne l{};
            vec_trf(c, b->lignes, i, &l);
            if (l.fenetre && fen_existe(l.fenetre)) fen_detruire(l.fenetre);
        }
        vec_liberer(c, b->lignes);
        b->lignes = 0;
    }
    if (dg::meme(g_projet_montre, *projet)) g_projet_montre = ii{};
    mm_decr_refc(c, h);
    g_blocs.erase(std::remove_if(g_blocs.begin(), g_blocs.end(), [&](const casier_entree& e) { return e.bloc == h; }),
                  g_blocs.end());
}

void trap_chunk_enleve(bd_base* base, const ii* chunk)
{
    if (est_projet(base, chunk))
        if (hmem h = bloc_lire(base, chunk)) bloc_liberer(chunk, h);
    if (g_chunk_enleve) reinterpret_cast<trap_chunk_fn>(g_chunk_enleve)(base, chunk);
}

/* Palettes 7 and 8: the project's common items or data structures, by name. */
void global_remplir(palette_bloc* b)
{
    const bool items = b->description == &palettes_table()[PAL_ITEMS_COMMUNS];
    const char* nom_concept = items ? "item_commun" : "structure";
    const meta_attr* coll = dg::attr_si("projet", items ? "les_item_commun" : "les_structure");
    const meta_attr* nom = dg::attr_si(nom_concept, "nom");
    if (!coll || !nom || !b->base) return;
    struct rangee {
        std::string nom;
        db_objet objet;
    };
    std::vector<rangee> v;
    ii o{};
    ii_enum e;
    ii_enum_debut(b->base, &e, 0, &b->identifiant, coll, &o);
    while (ii_enum_suivant(&e)) v.push_back({pal::lire_texte(b->base, &o, nom), o.objet});
    ii_enum_fin(&e);
    std::stable_sort(v.begin(), v.end(), [](const rangee& a, const rangee& c) { return a.nom < c.nom; });
    contexte_module* c = dg::ctx();
    for (const rangee& r : v) {
        hmem h = mm_alloc(c, tag4("TXT "), r.nom.size() + 1, 1);
        std::memcpy(mm_ptr(c, h), r.nom.c_str(), r.nom.size() + 1);
        pal::ligne_ajouter(b, r.objet, h);
        mm_decr_refc(c, h);
    }
}

}  // namespace

void casier_trig_init()
{
    /* Once per desktop loop: the repository's traps are those of this run. */
    contexte_module* c = dg::ctx();
    if (g_inscrits) casier_trig_fin();
    bd_trap_add(c, BD_TRAP_CHUNK_AJOUTER, bd_trap_fn(&trap_chunk_ajoute), &g_chunk_ajoute);
    bd_trap_add(c, BD_TRAP_CHUNK_ENLEVER, bd_trap_fn(&trap_chunk_enleve), &g_chunk_enleve);
    g_inscrits = true;
    palette_description* t = palettes_table();
    t[PAL_ITEMS_COMMUNS].remplir = &global_remplir;
    t[PAL_STRUCTURES].remplir = &global_remplir;
}

void casier_trig_fin()
{
    if (!g_inscrits) return;
    g_inscrits = false;
    contexte_module* c = dg::ctx();
    try {
        erreur_cadre cadre(c);
        bd_trap_del(c, BD_TRAP_CHUNK_AJOUTER, &g_chunk_ajoute);
        bd_trap_del(c, BD_TRAP_CHUNK_ENLEVER, &g_chunk_enleve);
    } catch (const erreur_qor&) {
        /* The repository went first: its traps went with it. */
    }
    g_chunk_ajoute = g_chunk_enleve = nullptr;
}

casier_projet* casier_projet_bloc(bd_base* base, const ii* projet)
{
    hmem h = bloc_lire(base, projet);
    return h ? static_cast<casier_projet*>(mm_ptr(dg::ctx(), h)) : nullptr;
}

void casiers_projet_montrer(const ii* projet)
{
    if (projet) g_projet_montre = *projet;
}

void casiers_fermer_tous()
{
    /* The category palettes' windows go with their project's block; none is open without one. */
}

int casier_global_proc(::fenetre w, fen_evt* e)
{
    const int r = palette_fen_proc(w, e);
    if (e->w[0] == EV_CREER) {
        if (palette_bloc* b = palette_bloc_de(w)) {
            const bool items = b->description == &palettes_table()[PAL_ITEMS_COMMUNS];
            fen_set_titre(w, dg::liste(LISTE_CASIERS, items ? 0 : 1).c_str());
            if (!b->trigs || vec_get_nb(dg::ctx(), b->trigs) == 0) {
                const char* nom_concept = items ? "item_commun" : "structure";
                palette_trig_ajouter(b->description, 1, dg::comp(nom_concept), 0);
                palette_trig_ajouter(b->description, 0, dg::attr(nom_concept, "nom"), 0);
            }
        }
    }
    return r;
}
