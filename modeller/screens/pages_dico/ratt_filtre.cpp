/*
** modeller/screens/pages_dico/ratt_filtre.cpp  --  attach operations that offer only fitting occurrences
**
** The generic attach operations of the engine offer every occurrence of the
** candidates' concept; these add a filter by concept: representations of
** the "other" kind, diagrams of the current model, component categories and
** components outside the product's own family (and of the kind the screen
** is about), sub-structures of the operation's category.  Unless schemas
** are attached, only candidates not attached yet are offered.  A
** sub-structure that a data structure already contains is never offered to
** reference it: the structure would contain itself.  Phase 0 chooses; the
** later phases are the generic attach-many operation's.
**
** Interface (pages_dico.h):  ratt1_avec_filtre, rattn_avec_filtre, rattacher_n_don, rattacher_n_ss,
**                            rattn_schemas
** Calls:  modeller/diagram (the current schema), modeller/tools/structures (compositions)
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/tools/structures/structures.h"

#include "platform/base/val_types.h"
#include "platform/base/vec.h"
#include "repository/store/meta_module.h"

#include <cstring>

using namespace pdico;

namespace {

enum : uint32_t { MODE_SIMPLE = 0, MODE_ELEMENTS = 1, MODE_SOUS_STRUCTURES = 2, MODE_SCHEMAS = 1000 };
enum : uint32_t { LISTE_SOUS_STRUCT = 8286, TITRE_ELEMENTS = 8 };

struct filtre_ratt {
    bd_base* base;
    const meta_comp* lignes;
    uint32_t mode;
    bool structure;                 /* the operation's table belongs to the data structure screen */
    const meta_attr* lien;          /* only rows where it is null; none for schemas */
    ii modele;                      /* schemas: the current diagram's model */
    ii racine;                      /* sub-structures: the root of the structure they would reference */
};

bool famille_propre(bd_base* b, const ii& categorie) { return vrai(b, categorie, A(comp_de(b, categorie)->nom, "est_velquor")); }

int ligne_gardee(const ii* ligne, const void* donnees)
{
    auto* f = static_cast<const filtre_ratt*>(donnees);
    bd_base* b = f->base;
    const ii& o = *ligne;
    if (f->lien && !bdut_is_null(b, &o, f->lien)) return 0;
    const std::string n = f->lignes ? f->lignes->nom : "";
    if (n == "represent") {
        const meta_comp* autre = C("autre_repres");
        return autre && entier(b, o, A("represent", "type_role")) == autre->numero;
    }
    if (n == "repres_velq") {
        if (!vrai(b, o, A("repres_velq", "est_diagramme"))) return 0;
        ii m{};
        bd_modele_from_repvlq(b, &m, &o);
        return meme(m, f->modele);
    }
    if (n == "composante") {
        ii cat{};
        if (!suivre(b, o, A("composante", "le_categ_comp"), &cat) || famille_propre(b, cat)) return 0;
        return entier(b, cat, A("categ_comp", "struct_itc")) == (f->structure ? 0u : 1u);
    }
    if (n == "caract") {
        ii comp{}, cat{};
        if (!suivre(b, o, A("caract", "le_composante"), &comp) || !suivre(b, comp, A("composante", "le_categ_comp"), &cat))
            return 1;
        return !famille_propre(b, cat);
    }
    if (n == "categ_comp") {
        if (vrai(b, o, A("categ_comp", "est_velquor"))) return 0;
        return !f->structure || entier(b, o, A("categ_comp", "struct_itc")) == 0;
    }
    if (n == "categ_corresp") return !vrai(b, o, A("categ_corresp", "est_velquor"));
    if (n == "sous_struct")
        return entier(b, o, A("sous_struct", "categorie")) == f->mode && !composition_contient(b, &f->racine, &o);
    return 1;
}

const meta_table* table_voisine(const meta_element* e)
{
    if (!e || !e->pmrubrique) return nullptr;
    if (genre_element(e) == GENRE_VOISIN_INTER) return static_cast<const meta_voisin_inter*>(e->pmrubrique)->pmtable;
    if (genre_element(e) == GENRE_VOISIN_INTRA) return static_cast<const meta_voisin_intra*>(e->pmrubrique)->pmtable;
    return nullptr;
}

bool table_de_structure(const meta_table* t)
{
    const meta_ecran* e = t ? t->pmecran : nullptr;
    return e && e == ecran_ecran_defaut(C("structure"));
}

filtre_ratt filtre_preparer(ecran_donnees* s, const meta_table* t, const meta_element* e, uint32_t mode, bool lien)
{
    filtre_ratt f{s->base, t ? t->pmcomp : nullptr, mode, table_de_structure(e ? e->pmtable : t), nullptr, ii_de_objet(0),
                  ii_de_objet(0)};
    if (lien && mode != MODE_SCHEMAS && e) f.lien = e->pmattr;
    ii structure{};
    const meta_table* v = f.lien && f.lien == A("sous_struct", "le_structure") ? table_voisine(e) : nullptr;
    if (v && table_occ_unique(s, v, &structure)) suivre(s->base, structure, A("structure", "le_noeud_struct"), &f.racine);
    ii schema{};
    if (f.lignes == C("repres_velq") && schema_courant_get(&schema)) bd_modele_from_repvlq(s->base, &f.modele, &schema);
    return f;
}

/* The hierarchical name of a component's node, the one column of modes 1 and 2. */
bd_programme* colonne_hierar()
{
    static programme_garde g;
    return programme_du_run(g, [] {
        auto op = [](const void* x) { return reinterpret_cast<uintptr_t>(x); };
        bd_global(ctx(), BD_OP_JOIN, bd_arg(0), op(A("sous_struct", "le_noeud_struct")), bd_tmp(0));
        bd_global(ctx(), BD_OP_OUTER);
        bd_global(ctx(), BD_OP_CONSULTER, bd_tmp(0), op(A("noeud_struct", "nom_hierar")), bd_arg(1));
    });
}

/* The candidates of an attach through a list's link back to the occurrence shown: the rows
** concept's occurrences under that occurrence's owner (its project or schema).  The list's only
** neighbour is that link, so the generic lookup would reach the candidates through the very link
** being attached, and offer only the rows attached already. */
void candidats_du_proprietaire(ecran_donnees* s, const meta_element* e, occ_liste_descripteur* d, ii* depart)
{
    const meta_table* v = table_voisine(e);
    ii montre{}, proprio{};
    if (!v || !e->pmtable || !table_occ_unique(s, v, &montre)) return;
    const meta_comp* c = comp_de(s->base, montre);
    const meta_attr* etoile = c ? c->pmetoile : nullptr;
    const meta_attr* etoile_lignes = e->pmtable->pmcomp ? e->pmtable->pmcomp->pmetoile : nullptr;
    if (!etoile || !etoile_lignes || !etoile->pmdir || !etoile_lignes->pmdir ||
        etoile->pmdir->pmcomp_dest != etoile_lignes->pmdir->pmcomp_dest || !suivre(s->base, montre, etoile, &proprio))
        return;
    if (bd_programme* p = prog_chemin(false, {etoile_lignes})) {
        d->prog = p;
        *depart = proprio;
    }
}

using generique = int (*)(ecran_donnees*, fen_evt*, const void*, int);

int rattacher_n(ecran_donnees* s, fen_evt* ev, const void* cible, int phase, uint32_t mode)
{
    auto* e = static_cast<const meta_element*>(cible);
    if (!e) return 0;
    if (phase != 0) {
        auto p = reinterpret_cast<generique>(meta_callbacks_chercher("ecran_rattacher_n"));
        return p ? p(s, ev, cible, phase) : 0;
    }
    const meta_table* t = e->pmtable;
    occ_liste_descripteur d{};
    ii depart = ii_de_objet(0);
    rattacher_liste_preparer(s, t, &d, &depart, nullptr, nullptr);
    candidats_du_proprietaire(s, e, &d, &depart);
    filtre_ratt f = filtre_preparer(s, t, e, mode, true);
    d.filtre = &ligne_gardee;
    d.donnees_filtre = &f;
    occ_colonne_def colonne[1] = {};
    if (mode == MODE_ELEMENTS || mode == MODE_SOUS_STRUCTURES) {
        colonne[0].texte = &id_ns_to_str;
        d.prog_colonnes = colonne_hierar();
        d.colonnes = colonne;
        d.nb_colonnes = 1;
    }
    selection_options o{};
    o.flags = SEL_N;
    if (mode == MODE_ELEMENTS) {
        o.flags |= SEL_TITRE_LISTE;
        o.titre = LISTE_SOUS_STRUCT;
        o.titre_index = TITRE_ELEMENTS;
    }
    bd_valeur arg{};
    std::memcpy(&arg, &depart, sizeof depart);
    hmem v = 0;
    selection_dlg(&v, &o, &d, {&arg});
    element_etat* ee = eetat(s, e);
    if (ee->choisis) vec_liberer(ctx(), ee->choisis);
    ee->choisis = v;
    if (v) ++s->compteur_operation;
    return 0;
}

}  // namespace

int ratt1_avec_filtre(ecran_donnees* s, fen_evt*, const void* cible, int phase)
{
    auto* e = static_cast<const meta_element*>(cible);
    const meta_table* t = table_voisine(e);
    if (phase != 0 || !t) return 0;
    occ_liste_descripteur d{};
    ii depart = ii_de_objet(0);
    rattacher_liste_preparer(s, t, &d, &depart, nullptr, nullptr);
    filtre_ratt f = filtre_preparer(s, t, e, MODE_SIMPLE, false);
    d.filtre = &ligne_gardee;
    d.donnees_filtre = &f;
    ii courant{};
    if (table_occ_unique(s, t, &courant)) {
        d.flags |= OCC_LISTE_PRESELECT;
        d.preselection = courant;
    }
    /* The candidates' concept may give the list its columns. */
    occ_liste_descripteur propose{};
    lien_message m{};
    m.code = COMP_LIEN_UN;
    m.descripteur = &propose;
    intptr_t mot[2] = {COMP_LIEN_UN, reinterpret_cast<intptr_t>(&m)};
    if (comp_envoyer(s->base, t->pmcomp, nullptr, mot) && propose.prog_colonnes) d.prog_colonnes = propose.prog_colonnes;
    bd_valeur arg{};
    std::memcpy(&arg, &depart, sizeof depart);
    ii choisi = ii_de_objet(0);
    if (selection_un_dlg(&choisi, &d, {&arg}) && !ii_est_nul(&choisi)) ecran_table_set_occ(s, t, 1, &choisi, 0, 0);
    return 0;
}

int rattn_avec_filtre(ecran_donnees* s, fen_evt* e, const void* c, int p) { return rattacher_n(s, e, c, p, MODE_SIMPLE); }
int rattacher_n_don(ecran_donnees* s, fen_evt* e, const void* c, int p) { return rattacher_n(s, e, c, p, MODE_ELEMENTS); }
int rattacher_n_ss(ecran_donnees* s, fen_evt* e, const void* c, int p) { return rattacher_n(s, e, c, p, MODE_SOUS_STRUCTURES); }
int rattn_schemas(ecran_donnees* s, fen_evt* e, const void* c, int p) { return rattacher_n(s, e, c, p, MODE_SCHEMAS); }
