/*
** modeller/diagram/palettes/casiers.cpp  --  the component palettes: the project block and the global lists
**
** Each loaded project keeps its category palettes' rows in a block held by
** the project's dynamic attribute 1, from the chunk's arrival (trap 40) to
** its removal (trap 41).  The attribute is not transactioned: a memory
** handle written in place, also while a load or File > New runs with no
** named transaction to join, never undone and never in a model file, since
** a handle means nothing in another run.  Every block made is also listed
** here, so that the program's end can release what a lost database left
** behind.  Only the current project's palettes show.  The two global
** palettes (Common Items, Data Structures) list the current project's
** occurrences of their concept by name.
**
** Interface (palettes.h):  casier_trig_init, casier_trig_fin, casier_projet_bloc,
**     casiers_projet_montrer, casiers_fermer_tous, casiers_liberer, casier_titre, casiers_toolbar_lignes,
**     casier_toolbar_appliquer, casier_global_proc
*/
#include "modeller/diagram/palettes/palettes_int.h"
#include "modeller/modelfile/modele_fic.h"

#include "repository/api/bd_avertir.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>

/* The category palettes' window side (casier_fen.cpp). */
void casier_liste_remplir(::fenetre w);
void casier_terminer(::fenetre w);
void casier_global_deposer(palette_bloc* b, const point* pt, intptr_t glisse);

namespace {

constexpr uint32_t TAG_ACDI = tag4("ACDI");
/* The project's dynamic attribute that holds its block. */
constexpr uint32_t INFO_CASIER = 1;

bd_trap_proc g_base_creee = nullptr, g_chunk_ajoute = nullptr, g_chunk_enleve = nullptr;
bool g_inscrits = false;
using trap_chunk_fn = void (*)(bd_base*, const ii*);

/* The project whose palettes show, and its database. */
ii g_projet_montre{};
bd_base* g_base_montree = nullptr;

/* Every block made and not yet released; each entry holds one reference of
** its block, the project's attribute the other. */
struct casier_entree {
    bd_base* base;
    db_objet projet;
    hmem bloc;
};
std::vector<casier_entree> g_blocs;

bool est_projet(bd_base* base, const ii* chunk)
{
    return !ii_est_nul(chunk) && ii_to_pmcomp(base, chunk->objet) == dg::comp("projet");
}

/* Attribute 1 of `projet`, made when asked for a database that was created
** before the trap was in place. */
meta_attr* attribut(bd_base* base, bool creer)
{
    const meta_comp* projet = dg::comp("projet");
    meta_attr* a = bd_attr_find(base, projet, INFO_CASIER);
    if (a || !creer) return a;
    a = bd_attr_alloc(base, projet, INFO_CASIER, bd_pmtype_from_nom(dg::ctx(), "HM"));
    bd_attr_set_is_not_transactioned(base, a, 1);
    return a;
}

hmem bloc_lire(bd_base* base, const ii* projet)
{
    if (!base || ii_est_nul(projet) || !attribut(base, false)) return 0;
    /* A destroyed project has no attribute values to read. */
    if (!bd_pii_existe(base, projet) || bd_log_get_statut(base, projet) == BD_STATUT_DETRUIT) return 0;
    uint8_t tampon[BD_LONGUEUR_MAX] = {};
    if (!bd_info_get(base, projet, INFO_CASIER, tampon)) return 0;
    hmem h = 0;
    std::memcpy(&h, tampon, sizeof h);
    if (!h || !mm_est_valide(h)) return 0;
    /* The read handed over a reference; the attribute keeps its own. */
    mm_decr_refc(dg::ctx(), h);
    return mm_est_valide(h) && mm_get_tag(dg::ctx(), h) == TAG_ACDI ? h : 0;
}

void bloc_ecrire(bd_base* base, const ii* projet, hmem h)
{
    uint8_t tampon[BD_LONGUEUR_MAX] = {};
    std::memcpy(tampon, &h, sizeof h);
    bd_info_set(base, projet, INFO_CASIER, h ? tampon : nullptr);
}

casier_projet* bloc_ptr(hmem h) { return h ? static_cast<casier_projet*>(mm_ptr(dg::ctx(), h)) : nullptr; }

uint32_t nb_lignes(const casier_projet* b) { return b && b->lignes ? vec_get_nb(dg::ctx(), b->lignes) : 0; }

casier_ligne ligne_lire(const casier_projet* b, uint32_t i)
{
    casier_ligne l{};
    vec_trf(dg::ctx(), b->lignes, i, &l);
    return l;
}

bool fenetre_ouverte(const casier_ligne& l) { return l.fenetre && fen_existe(l.fenetre); }

/* A close request, as the window's own close box sends it. */
void fermer(::fenetre w)
{
    fen_evt e{};
    e.w[0] = EV_FERMER;
    fm_send(w, &e);
}

/* The rows follow the project's categories; a category kept keeps its window and place. */
void lignes_construire(bd_base* base, const ii* projet, casier_projet* b)
{
    contexte_module* c = dg::ctx();
    hmem anciennes = b->lignes ? vec_copier(c, b->lignes) : 0;
    if (b->lignes) vec_liberer(c, b->lignes);
    b->lignes = 0;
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
        const uint32_t n = anciennes ? vec_get_nb(c, anciennes) : 0;
        for (uint32_t i = 0; i < n; ++i) {
            casier_ligne a{};
            vec_trf(c, anciennes, i, &a);
            if (a.categorie.objet == cat.objet) {
                l.fenetre = a.fenetre;
                l.position = a.position;
            }
        }
        vec_inserer(c, b->lignes, -1, &l);
    }
    ii_enum_fin(&e);
    /* A category that left the project takes its open palette along. */
    const uint32_t n = anciennes ? vec_get_nb(c, anciennes) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        casier_ligne a{};
        vec_trf(c, anciennes, i, &a);
        bool garde = false;
        for (uint32_t k = 0; k < nb_lignes(b) && !garde; ++k) garde = ligne_lire(b, k).categorie.objet == a.categorie.objet;
        if (!garde && fenetre_ouverte(a)) casier_terminer(a.fenetre);
    }
    if (anciennes) vec_liberer(c, anciennes);
}

hmem bloc_creer(bd_base* base, const ii* projet)
{
    contexte_module* c = dg::ctx();
    hmem h = mm_alloc(c, TAG_ACDI, sizeof(casier_projet), 1);
    auto* b = bloc_ptr(h);
    *b = casier_projet{};
    b->base = base;
    b->projet = *projet;
    g_blocs.push_back({base, projet->objet, h});
    /* The attribute takes a reference of its own. */
    mm_incr_refc(c, h);
    attribut(base, true);
    bloc_ecrire(base, projet, h);
    lignes_construire(base, projet, b);
    return h;
}

/* A new database shows the values its commits repair (the conversions of
** a load, above all), and gets the attribute, in a logged transaction as
** every change to its concepts. */
bd_base* trap_base_creee(contexte_module* ctx, meta_modele* meta, uint32_t partage, bd_creation* creation)
{
    bd_base* base = reinterpret_cast<bd_trap_creer>(g_base_creee)(ctx, meta, partage, creation);
    if (!base) return base;
    bd_log_avertir_installer(ctx, &conversions_avertir, CONVERSIONS_MOT);
    if (!dg::comp_si("projet") || !bd_pmtype_from_nom(ctx, "HM")) return base;
    bd_base* avant = data_base_switch(base);
    {
        bd_log_garde t(base, nullptr);
        attribut(base, true);
        t.fin();
    }
    if (avant) data_base_switch(avant);
    return base;
}

void trap_chunk_ajoute(bd_base* base, const ii* chunk)
{
    if (g_chunk_ajoute) reinterpret_cast<trap_chunk_fn>(g_chunk_ajoute)(base, chunk);
    if (!est_projet(base, chunk) || bloc_lire(base, chunk)) return;
    bloc_creer(base, chunk);
}

void bloc_liberer(bd_base* base, const ii* projet, hmem h, bool relacher)
{
    contexte_module* c = dg::ctx();
    casier_projet* b = bloc_ptr(h);
    const uint32_t n = nb_lignes(b);
    for (uint32_t i = 0; i < n; ++i) {
        const casier_ligne l = ligne_lire(b, i);
        if (fenetre_ouverte(l)) casier_terminer(l.fenetre);
    }
    b = bloc_ptr(h);
    if (b->lignes) vec_liberer(c, b->lignes);
    b->lignes = 0;
    if (g_base_montree == base && dg::meme(g_projet_montre, *projet)) {
        g_projet_montre = ii{};
        g_base_montree = nullptr;
    }
    if (!relacher) return;
    /* Written in place, the attribute is cleared in any transaction state, a failed one's included. */
    if (attribut(base, false) && bd_pii_existe(base, projet) && bd_log_get_statut(base, projet) != BD_STATUT_DETRUIT)
        bloc_ecrire(base, projet, 0);
    const auto fin = std::remove_if(g_blocs.begin(), g_blocs.end(), [&](const casier_entree& e) { return e.bloc == h; });
    const bool liste = fin != g_blocs.end();
    g_blocs.erase(fin, g_blocs.end());
    if (liste && mm_est_valide(h)) mm_decr_refc(c, h);
}

void trap_chunk_enleve(bd_base* base, const ii* chunk)
{
    if (est_projet(base, chunk)) {
        hmem h = bloc_lire(base, chunk);
        /* A project destroyed before its chunk goes has no value to read: the list still knows its block. */
        for (const casier_entree& e : g_blocs)
            if (!h && e.base == base && e.projet == chunk->objet && mm_est_valide(e.bloc)) h = e.bloc;
        if (h) bloc_liberer(base, chunk, h, true);
    }
    if (g_chunk_enleve) reinterpret_cast<trap_chunk_fn>(g_chunk_enleve)(base, chunk);
}

/* The project an occurrence hangs from through `lien`: its logged old value
** for a deletion, and only a project that still exists. */
bool projet_de(bd_base* base, const ii* occ, const meta_attr* lien, bool detruit, ii* projet)
{
    if (!detruit) return dg::lire_lien(base, occ, lien, projet);
    bd_valeur v{};
    bd_log_consulter_pii(base, occ, lien, &v);
    const db_objet o = (v.flags & BD_VAL_ANCIEN_NUL) ? 0 : *static_cast<const db_objet*>(bd_val_ancien(&v));
    bd_log_liberer(base->ctx, &v);
    if (!o) return false;
    *projet = dg::ii_de(o);
    return bd_pii_existe(base, projet) && bd_log_get_statut(base, projet) != BD_STATUT_DETRUIT;
}

/* The row of a category in its project's block, -1 when none. */
int32_t ligne_de(const casier_projet* b, db_objet categorie)
{
    for (uint32_t i = 0; i < nb_lignes(b); ++i)
        if (ligne_lire(b, i).categorie.objet == categorie) return int32_t(i);
    return -1;
}

void categorie_maj(trig_appel* t)
{
    bd_base* base = t->base;
    const bool detruit = t->statut == BD_STATUT_DETRUIT;
    ii projet{};
    if (!projet_de(base, t->occurrence, dg::attr("categ_comp", "le_projet"), detruit, &projet)) return;
    casier_projet* b = bloc_ptr(bloc_lire(base, &projet));
    if (!b) return;
    if (detruit) {
        const int32_t i = ligne_de(b, t->occurrence->objet);
        if (i >= 0) {
            const casier_ligne l = ligne_lire(b, uint32_t(i));
            vec_enlever(dg::ctx(), b->lignes, uint32_t(i));
            if (fenetre_ouverte(l)) casier_terminer(l.fenetre);
        }
    } else {
        lignes_construire(base, &projet, b);
    }
    b->montre = 0;
}

void titre_maj(trig_appel* t)
{
    bd_base* base = t->base;
    ii projet{};
    if (!projet_de(base, t->occurrence, dg::attr("categ_comp", "le_projet"), false, &projet)) return;
    casier_projet* b = bloc_ptr(bloc_lire(base, &projet));
    const int32_t i = ligne_de(b, t->occurrence->objet);
    if (i < 0) return;
    const casier_ligne l = ligne_lire(b, uint32_t(i));
    if (fenetre_ouverte(l)) fen_set_titre(l.fenetre, casier_titre(pal::lire_texte(base, t->occurrence, dg::attr("categ_comp", "nom")).c_str()).c_str());
}

void categorie_rafraichir(bd_base* base, const ii& projet, db_objet categorie)
{
    casier_projet* b = bloc_ptr(bloc_lire(base, &projet));
    const int32_t i = ligne_de(b, categorie);
    if (i < 0) return;
    const casier_ligne l = ligne_lire(b, uint32_t(i));
    if (fenetre_ouverte(l)) casier_liste_remplir(l.fenetre);
}

void composante_maj(trig_appel* t)
{
    bd_base* base = t->base;
    const bool detruit = t->statut == BD_STATUT_DETRUIT;
    ii projet{};
    if (!projet_de(base, t->occurrence, dg::attr("composante", "le_projet"), detruit, &projet)) return;
    bd_valeur v{};
    bd_log_consulter_pii(base, t->occurrence, dg::attr("composante", "le_categ_comp"), &v);
    const db_objet actuelle = (v.flags & BD_VAL_NUL) || detruit ? 0 : *static_cast<const db_objet*>(bd_val(&v));
    const db_objet ancienne = (v.flags & BD_VAL_ANCIEN_NUL) ? 0 : *static_cast<const db_objet*>(bd_val_ancien(&v));
    bd_log_liberer(base->ctx, &v);
    const auto existe = [&](db_objet o) {
        ii x = dg::ii_de(o);
        return o && bd_pii_existe(base, &x) && bd_log_get_statut(base, &x) != BD_STATUT_DETRUIT;
    };
    if (actuelle) categorie_rafraichir(base, projet, actuelle);
    if (ancienne && ancienne != actuelle && existe(ancienne)) categorie_rafraichir(base, projet, ancienne);
}

void modele_maj(trig_appel* t)
{
    bd_base* base = t->base;
    ii projet{};
    if (!dg::lire_lien(base, t->occurrence, dg::attr("represent", "le_projet"), &projet)) return;
    casier_projet* b = bloc_ptr(bloc_lire(base, &projet));
    for (uint32_t i = 0; i < nb_lignes(b); ++i) {
        const casier_ligne l = ligne_lire(b, i);
        if (fenetre_ouverte(l)) casier_liste_remplir(l.fenetre);
    }
}

void trig_inscrire(uint32_t masque, bd_trig_proc proc, const meta_comp* comp, const meta_attr* a1, const meta_attr* a2)
{
    contexte_module* c = dg::ctx();
    hmem t = 0;
    if (comp) t = bd_trig_add(c, masque, proc, 1, comp, 1, a1);
    else if (a2) t = bd_trig_add(c, masque, proc, 2, a1, a2);
    else t = bd_trig_add(c, masque, proc, 1, a1);
    dg::trig_noter(t);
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

/* Common Items: the name and the alias, half the list each. */
int items_colonnes(palette_bloc* b, fen_evt* e)
{
    const int32_t item = int32_t(e->w[1]);
    const int32_t moitie = std::max(1, b->liste_largeur / 2);
    liste_add_column(b->fenetre, item, 0, moitie, 0, "");
    liste_add_column(b->fenetre, item, moitie, moitie, 0, "");
    return 1;
}

int items_texte(const void* ligne, palette_bloc* b, fen_evt* e)
{
    const auto* l = static_cast<const palette_ligne*>(ligne);
    const int32_t item = int32_t(e->w[1]);
    bd_base* base = pal::record_base(b->cible);
    std::string nom, alias;
    if (base) {
        const ii o = dg::ii_de(l->objet);
        bd_base* avant = data_base_switch(base);
        nom = pal::lire_texte(base, &o, dg::attr("item_commun", "nom"));
        if (const meta_attr* a = dg::attr_si("item_commun", "alias")) alias = pal::lire_texte(base, &o, a);
        if (avant) data_base_switch(avant);
    }
    liste_add_text_str(b->fenetre, item, nom.c_str());
    liste_add_text_str(b->fenetre, item, alias.c_str());
    return 1;
}

}  // namespace

std::string casier_titre(const char* nom)
{
    std::string court = nom ? nom : "";
    const std::string long_ = dg::liste(LISTE_CASIER_TEXTES, 2), bref = dg::liste(LISTE_CASIER_TEXTES, 3);
    if (!long_.empty())
        for (size_t p = court.find(long_); p != std::string::npos; p = court.find(long_, p + bref.size()))
            court.replace(p, long_.size(), bref);
    /* Cut to the title's 241 bytes on a whole character: a long accented name keeps a valid text. */
    const std::string titre = dg::liste(LISTE_CASIER_TEXTES, 0) + court;
    char tampon[241];
    str_ncpy(dg::ctx(), tampon, titre.c_str(), sizeof tampon);
    return tampon;
}

void casier_trig_init()
{
    /* Once per desktop loop: the repository's traps and triggers are those of this run. */
    contexte_module* c = dg::ctx();
    if (g_inscrits) casier_trig_fin();
    /* A run that ended without its exit (casiers_liberer) leaves entries naming databases that are gone. */
    g_blocs.clear();
    g_projet_montre = ii{};
    g_base_montree = nullptr;
    bd_trap_add(c, BD_TRAP_BASE_CREER, bd_trap_fn(&trap_base_creee), &g_base_creee);
    bd_trap_add(c, BD_TRAP_CHUNK_AJOUTER, bd_trap_fn(&trap_chunk_ajoute), &g_chunk_ajoute);
    bd_trap_add(c, BD_TRAP_CHUNK_ENLEVER, bd_trap_fn(&trap_chunk_enleve), &g_chunk_enleve);
    g_inscrits = true;
    trig_inscrire(0xF00B, &categorie_maj, dg::comp("categ_comp"), dg::attr("categ_comp", "nom"), nullptr);
    trig_inscrire(0x5008, &titre_maj, nullptr, dg::attr("categ_comp", "nom"), nullptr);
    dg::trig_noter(bd_trig_add(c, 0xF00B, &composante_maj, 1, dg::comp("composante"), 2, dg::attr("composante", "nom"),
                                  dg::attr("composante", "le_categ_comp")));
    trig_inscrire(0x5008, &modele_maj, nullptr, dg::attr("represent", "nom"), dg::attr("represent", "version"));
    palette_description* t = palettes_table();
    for (uint32_t n : {PAL_ITEMS_COMMUNS, PAL_STRUCTURES}) {
        t[n].remplir = &global_remplir;
        t[n].deposer = &casier_global_deposer;
    }
    t[PAL_ITEMS_COMMUNS].colonnes = &items_colonnes;
    t[PAL_ITEMS_COMMUNS].ligne_texte = &items_texte;
}

void casier_trig_fin()
{
    if (!g_inscrits) return;
    g_inscrits = false;
    contexte_module* c = dg::ctx();
    try {
        erreur_cadre cadre(c);
        bd_trap_del(c, BD_TRAP_BASE_CREER, &g_base_creee);
        bd_trap_del(c, BD_TRAP_CHUNK_AJOUTER, &g_chunk_ajoute);
        bd_trap_del(c, BD_TRAP_CHUNK_ENLEVER, &g_chunk_enleve);
        bd_log_avertir_installer(c, nullptr, nullptr);
    } catch (const erreur_qor&) {
        /* The repository went first: its traps went with it. */
    }
    g_base_creee = g_chunk_ajoute = g_chunk_enleve = nullptr;
    /* Without the chunk traps nothing tells this module that the shown project goes. */
    g_projet_montre = ii{};
    g_base_montree = nullptr;
}

casier_projet* casier_projet_bloc(bd_base* base, const ii* projet) { return bloc_ptr(bloc_lire(base, projet)); }

/* The database of the project last shown may have been released while no trap of this run was
** installed (after the desktop loop ended): it is read only while it is still open. */
namespace {
bool base_ouverte(contexte_module* c, const bd_base* base)
{
    for (uint32_t i = 0, n = data_base_nb(c); i < n; ++i)
        if (data_base_de(c, i) == base) return true;
    return false;
}
}  // namespace

void casiers_projet_montrer(const ii* projet)
{
    if (!projet || ii_est_nul(projet)) return;
    bd_base* base = data_base_courante(dg::ctx());
    if (g_base_montree && !base_ouverte(dg::ctx(), g_base_montree)) {
        g_projet_montre = ii{};
        g_base_montree = nullptr;
    }
    casier_projet* nouveau = casier_projet_bloc(base, projet);
    const bool autre = !(g_base_montree == base && dg::meme(g_projet_montre, *projet));
    if (!ii_est_nul(&g_projet_montre) && g_base_montree) {
        if (autre)
            if (casier_projet* ancien = casier_projet_bloc(g_base_montree, &g_projet_montre))
                for (uint32_t i = 0; i < nb_lignes(ancien); ++i) {
                    const casier_ligne l = ligne_lire(ancien, i);
                    if (fenetre_ouverte(l)) fen_montrer(l.fenetre, 0);
                }
        if (nouveau && (autre || nouveau->montre))
            for (uint32_t i = 0; i < nb_lignes(nouveau); ++i) {
                const casier_ligne l = ligne_lire(nouveau, i);
                if (fenetre_ouverte(l)) fen_montrer(l.fenetre, 1);
            }
    }
    if (nouveau) nouveau->montre = 1;
    g_projet_montre = *projet;
    g_base_montree = base;
}

void casiers_fermer_tous()
{
    const std::vector<casier_entree> blocs = g_blocs;
    for (const casier_entree& e : blocs) {
        casier_projet* b = mm_est_valide(e.bloc) ? bloc_ptr(e.bloc) : nullptr;
        for (uint32_t i = 0; i < nb_lignes(b); ++i) {
            const casier_ligne l = ligne_lire(b, i);
            if (fenetre_ouverte(l)) fermer(l.fenetre);
            b = bloc_ptr(e.bloc);
        }
    }
}

void casiers_liberer()
{
    casiers_fermer_tous();
    contexte_module* c = dg::ctx();
    for (const casier_entree& e : g_blocs)
        if (mm_est_valide(e.bloc)) {
            if (casier_projet* b = bloc_ptr(e.bloc); b->lignes) vec_liberer(c, b->lignes);
            mm_decr_refc(c, e.bloc);
        }
    g_blocs.clear();
    g_projet_montre = ii{};
    g_base_montree = nullptr;
}

void casiers_toolbar_lignes(const ii* projet, hmem lignes)
{
    bd_base* base = data_base_courante(dg::ctx());
    casier_projet* b = casier_projet_bloc(base, projet);
    for (uint32_t i = 0; i < nb_lignes(b); ++i) {
        const casier_ligne l = ligne_lire(b, i);
        casier_barre_ligne r{};
        const std::string t = casier_titre(pal::lire_texte(base, &l.categorie, dg::attr("categ_comp", "nom")).c_str());
        std::strncpy(r.titre, t.c_str(), sizeof r.titre - 1);
        r.indice = i;
        r.montre = fenetre_ouverte(l) ? 1 : 0;
        r.un = 1;
        vec_inserer(dg::ctx(), lignes, -1, &r);
    }
}

void casier_toolbar_appliquer(const ii* projet, const casier_barre_ligne& r)
{
    casier_projet* b = casier_projet_bloc(data_base_courante(dg::ctx()), projet);
    if (!b || r.indice >= nb_lignes(b)) return;
    const casier_ligne l = ligne_lire(b, r.indice);
    if (fenetre_ouverte(l)) {
        if (r.montre) {
            fen_montrer(l.fenetre, 1);
            fen_set_active(0, l.fenetre);
        } else {
            fermer(l.fenetre);
        }
    } else if (r.montre) {
        casier_ouvrir(b, r.indice);
    }
}
