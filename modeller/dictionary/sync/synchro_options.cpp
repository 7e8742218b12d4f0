/*
** modeller/dictionary/sync/synchro_options.cpp  --  the options block: one row per nom_concept, sixteen sub-rows
**
** Every nom_concept of the dictionary tool gets a row that says, per direction,
** whether its occurrences are selected, listed in the Concepts dialog,
** added, modified or deleted, which row owns them and how they are matched.
** Sixteen sub-rows split component sets, components, characteristics,
** categories, correspondences and structure nodes by kind (made by this
** product family or not, current or not, root or member).  Rows are ordered
** so that a nom_concept follows the concepts it references: owners are then
** matched before their members.  Built once per program run: about forty
** rows, so plain scans do.
**
** Interface (synchro_int.h):  synchro_options_creer, ligne_trouver, ligne_classer, ligne_index_classer,
**                             ligne_get, ligne_sous_trouver, ligne_sous_numero, ligne_nom_get,
**                             ensemble_non_vq_get, ensemble_vq_get
** Calls:  synchro_attributs.cpp (value rows and keys), repository/api
*/
#include "modeller/dictionary/sync/synchro_int.h"

#include <algorithm>
#include <cstring>

namespace synchro {

namespace {

/* Add, Modify, Delete of one direction. */
struct amd {
    int8_t a, m, d;
};
// The digits are the a, m and d flags, repeated for directions 0, 1 and 2: TOUS_110 adds and
// modifies without deleting, TOUS_000 does nothing.
constexpr amd TOUS_110[3] = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
constexpr amd TOUS_111[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
constexpr amd TOUS_000[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
// All three operations in directions 0 and 2, none in direction 1.
constexpr amd PRESENCES[3] = {{1, 1, 1}, {0, 0, 0}, {1, 1, 1}};

/* The defaults of a nom_concept row; per-direction triples are for directions 0, 1, 2. */
struct concept_defaut {
    const char* nom_concept;
    const char* proprio;            /* the owner nom_concept in every direction, or null */
    uint8_t ordre;                  /* display order in the Concepts dialog */
    amd ops[3];
    // One value copied to all three directions, whereas sous_defaut holds one per direction.
    int8_t liste;
    int8_t selection[3];
    int8_t rapporte;
    // Copied in this order to par_cle_interne, par_cle_semantique, semantique_forcee and
    // compte_selection.
    int8_t interne, semantique, forcee, portee;
    // Becomes chercher_suppr of each direction.
    int8_t chercher[3];
};

// Entries are looked up by name, so their order here has no effect on row positions, which come
// from lignes_ordonner. An ordre of 0 keeps a row out of the report's option list. categ_comp and
// categ_corresp carry an ordre (5 and 6) but a liste of 0: sub-rows 9 and 11 inherit the ordre by
// copy and set liste to 1, so the sub-row is listed in place of its parent.
const concept_defaut CONCEPTS[] = {
    {"projet", nullptr, 0, {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}}, 0, {1, 1, 1}, 1, 0, 0, 0, 0, {1, 1, 1}},
    {"sgbd", nullptr, 7, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 1, {1, 1, 1}, 1, 1, 1, 1, 1, {1, 1, 1}},
    {"represent", nullptr, 0, {TOUS_000[0], TOUS_000[1], TOUS_000[2]}, 0, {0, 0, 0}, 1, 1, 1, 0, 1, {0, 0, 0}},
    {"autre_repres", nullptr, 0, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 0, {1, 1, 1}, 0, 1, 1, 0, 0, {0, 0, 0}},
    {"repres_velq", nullptr, 0, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 0, {1, 1, 1}, 0, 1, 1, 0, 0, {0, 0, 0}},
    {"structure", nullptr, 4, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 1, {1, 1, 1}, 1, 1, 1, 0, 1, {0, 0, 0}},
    {"domaine", nullptr, 2, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 1, {1, 1, 1}, 1, 1, 1, 0, 1, {1, 1, 1}},
    {"type_base", nullptr, 1, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 1, {1, 1, 1}, 1, 1, 1, 0, 1, {0, 0, 0}},
    {"item_commun", nullptr, 3, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 1, {1, 1, 1}, 1, 1, 1, 0, 1, {0, 0, 0}},
    {"valeur_dom", "domaine", 0, {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, 0, {1, 1, 1}, 1, 1, 1, 0, 0, {0, 0, 0}},
    {"noeud_struct", "structure", 0, {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, 0, {1, 1, 1}, 0, 1, 1, 0, 0, {1, 1, 1}},
    {"sous_struct", "structure", 0, {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, 0, {1, 1, 1}, 1, 1, 0, 0, 0, {0, 0, 0}},
    {"categ_comp", nullptr, 5, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 0, {0, 0, 0}, 1, 1, 1, 0, 0, {0, 0, 0}},
    {"composante", nullptr, 0, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 0, {0, 0, 0}, 1, 1, 1, 0, 0, {0, 0, 0}},
    {"caract", nullptr, 0, {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, 0, {0, 0, 0}, 1, 1, 1, 0, 0, {0, 0, 0}},
    {"categ_corresp", nullptr, 6, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 0, {1, 0, 1}, 1, 1, 1, 0, 0, {0, 0, 0}},
    {"correspond", nullptr, 0, {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, 0, {1, 0, 1}, 1, 1, 1, 0, 0, {0, 0, 0}},
    {"repres_item_c", nullptr, 0, {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, 0, {1, 0, 1}, 0, 1, 1, 1, 0, {0, 0, 0}},
    {"repres_type", nullptr, 0, {PRESENCES[0], PRESENCES[1], PRESENCES[2]}, 0, {1, 0, 1}, 0, 1, 1, 1, 0, {0, 0, 0}},
    {"repres_comp", nullptr, 0, {PRESENCES[0], PRESENCES[1], PRESENCES[2]}, 0, {1, 0, 1}, 0, 1, 1, 1, 0, {0, 0, 0}},
    {"repres_dom", nullptr, 0, {PRESENCES[0], PRESENCES[1], PRESENCES[2]}, 0, {1, 0, 1}, 0, 1, 1, 1, 0, {0, 0, 0}},
    {"repres_struct", nullptr, 0, {PRESENCES[0], PRESENCES[1], PRESENCES[2]}, 0, {1, 0, 1}, 0, 1, 1, 1, 0, {0, 0, 0}},
    {"repres_rep", nullptr, 0, {PRESENCES[0], PRESENCES[1], PRESENCES[2]}, 0, {1, 0, 1}, 0, 1, 1, 1, 0, {0, 0, 0}},
    {"caracter_cplt", nullptr, 0, {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, 0, {1, 1, 1}, 1, 1, 1, 0, 0, {0, 0, 0}},
    {"val_car_cplt", nullptr, 0, {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, 0, {1, 1, 1}, 1, 1, 1, 1, 0, {0, 0, 0}},
};

/* The defaults of a sub-row; owners are sub-row numbers per direction 0, 1, 2 (-1 none). */
struct sous_defaut {
    const char* nom_concept;
    amd ops[3];
    int8_t liste[3];
    int8_t selection[3];
    // Numbers index SOUS_CONCEPTS and become row pointers in step 8 of synchro_options_creer, once
    // the rows have stopped moving.
    int8_t proprio[3];
    int8_t interne, semantique, forcee;
    int8_t chercher[3];
};

// The index in this table is the sub-row number, and the classer_ functions, ensemble_vq_get and
// the owner columns use those numbers literally: inserting or reordering entries means changing
// all of them, and the LISTE_SOUS_LIGNES names too. Sub-rows 0, 1 and 2 each work in the one
// direction of the same number. Sub-row 5 is therefore owned by 0, 1 or 2 according to direction,
// while sub-row 4 is owned by 3 in all three.
const sous_defaut SOUS_CONCEPTS[16] = {
    {"represent", {{1, 1, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, {1, 0, 0}, {-1, -1, -1}, 1, 0, 0, {1, 0, 0}},
    {"represent", {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}}, {0, 0, 0}, {0, 1, 0}, {-1, -1, -1}, 1, 0, 0, {0, 1, 0}},
    {"represent", {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}}, {0, 0, 0}, {0, 0, 1}, {-1, -1, -1}, 1, 0, 0, {0, 0, 1}},
    {"represent", {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, {0, 0, 0}, {1, 1, 1}, {-1, -1, -1}, 1, 1, 0, {0, 0, 0}},
    {"composante", {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, {0, 0, 0}, {1, 1, 1}, {3, 3, 3}, 1, 1, 0, {0, 0, 0}},
    {"composante", {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, {0, 0, 0}, {1, 1, 1}, {0, 1, 2}, 1, 1, 0, {1, 1, 1}},
    {"correspond", {{1, 1, 1}, {0, 0, 0}, {1, 1, 1}}, {0, 0, 0}, {1, 0, 1}, {-1, -1, -1}, 1, 1, 0, {0, 0, 0}},
    {"correspond", {{1, 1, 0}, {0, 0, 0}, {1, 1, 0}}, {0, 0, 0}, {1, 0, 1}, {-1, -1, -1}, 1, 1, 0, {0, 0, 0}},
    {"categ_comp", {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, {0, 0, 0}, {1, 1, 1}, {-1, -1, -1}, 1, 0, 0, {0, 0, 0}},
    {"categ_comp", {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, {1, 1, 1}, {1, 1, 1}, {-1, -1, -1}, 1, 1, 0, {0, 0, 0}},
    {"categ_corresp", {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, {0, 0, 0}, {1, 0, 1}, {-1, -1, -1}, 1, 0, 0, {0, 0, 0}},
    {"categ_corresp", {TOUS_110[0], TOUS_110[1], TOUS_110[2]}, {1, 1, 1}, {1, 1, 1}, {-1, -1, -1}, 1, 1, 0, {0, 0, 0}},
    {"caract", {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, {0, 0, 0}, {1, 1, 1}, {0, 1, 2}, 1, 1, 0, {0, 0, 0}},
    {"caract", {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, {0, 0, 0}, {1, 1, 1}, {3, 3, 3}, 1, 1, 0, {0, 0, 0}},
    {"noeud_struct", {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, {0, 0, 0}, {1, 1, 1}, {-1, -1, -1}, 1, 1, 0, {1, 1, 1}},
    {"noeud_struct", {TOUS_111[0], TOUS_111[1], TOUS_111[2]}, {0, 0, 0}, {1, 1, 1}, {14, 14, 14}, 1, 0, 0, {1, 1, 1}},
};
// Index of the root entry in SOUS_CONCEPTS. Sub-row 15 names it as owner; the root itself is owned
// by the structure row, which has no sub-row number, so step 8 treats it apart.
constexpr int32_t SOUS_NOEUD_RACINE = 14;

/* The concepts a row references through its stored dictionary links (itself excepted). */
std::vector<const meta_comp*> references(const synchro_ligne& l)
{
    std::vector<const meta_comp*> r;
    for (const meta_attr* a : l.comp->ppmattr) {
        const attr_entree* e = a && (a->tool_filter & filtre()) ? attr_filtre_get(a) : nullptr;
        // A link counts only if it is both a dictionary value and a reference, and has a position
        // in the filtered attributes.
        if (!e || !(e->flags & AF_DICO) || !(e->flags & AF_REFERENCE) || !e->position) continue;
        // A link back to the same concept is dropped because a row enters places only once it is
        // placed: counting it would keep the row from ever being ready. Duplicates may remain,
        // since the caller only tests membership.
        if (a->pmdir && a->pmdir->pmcomp_dest && a->pmdir->pmcomp_dest != l.comp) r.push_back(a->pmdir->pmcomp_dest);
    }
    return r;
}

// Greedy ordering in place: each slot takes the row already there if everything it references has
// been placed, otherwise the first later row that is ready is swapped in. With rows A (references
// B), B, C, slot 0 finds A not ready, swaps in B, and A then fits slot 1. When no remaining row is
// ready, as in a cycle, the slot keeps the row it has, so the loop always ends but the order is
// then only partial.
void lignes_ordonner(synchro_options* o, uint32_t nb)
{
    std::vector<const meta_comp*> places;
    // A row is ready when each concept it references is already in places; a row without
    // references is ready at once.
    auto pret = [&](const synchro_ligne& l) {
        for (const meta_comp* c : references(l))
            if (std::find(places.begin(), places.end(), c) == places.end()) return false;
        return true;
    };
    for (uint32_t i = 0; i < nb; ++i) {
        if (!pret(o->lignes[i]))
            for (uint32_t j = i + 1; j < nb; ++j)
                if (pret(o->lignes[j])) {
                    std::swap(o->lignes[i], o->lignes[j]);
                    break;
                }
        places.push_back(o->lignes[i].comp);
    }
    // Provisional positions: the sub-rows copy them in step 5, and the sort of step 6 uses them to
    // group each family.
    for (uint32_t i = 0; i < nb; ++i) o->lignes[i].position = uint8_t(i);
}

// A null occurrence or an unknown attribute reads as 0 through entier_lire, hence false.
bool est_velquor(bd_base* base, const ii* occ, const char* c)
{
    return entier_lire(base, occ, attr(c, "est_velquor")) != 0;
}

/* ---- classification callbacks: the sub-row an occurrence belongs to ---- */

synchro_ligne* classer_represent(synchro_options* o, uint8_t sens, bd_base* base, const ii* occ)
{
    const meta_comp* velq = comp("repres_velq");
    // Any role other than repres_velq goes to sub-row 3 whatever the direction, and so does
    // everything when the repres_velq concept is missing. The rest of the function only separates
    // sub-rows 0, 1 and 2.
    if (!velq || entier_lire(base, occ, attr("represent", "type_role")) != velq->numero)
        return ligne_sous_numero(o, 3);
    dico_synchro_rec* d = rec();
    if (sens == SENS_VERS_DICO) {
        // On the target side nothing is compared with the scope: these occurrences all go to
        // sub-row 1.
        if (d && base == d->base_cible) return ligne_sous_numero(o, 1);
        try {
            ii ens{};
            // The current set is the one the scope (d->portee) points to. Only the object part of
            // the identifiers is compared.
            const bool courant = d && lien(base, &d->portee, attr("repres_velq", "le_represent"), &ens) &&
                                 ens.objet == occ->objet;
            return ligne_sous_numero(o, courant ? 0 : 1);
        } catch (const erreur_qor& e) {
            // A cancellation has to reach the caller. Any other read error leaves the occurrence
            // without a row, which ligne_index_classer reports as 0xFF.
            if (e.code == ERR_ANNULE) throw;
            return nullptr;
        }
    }
    if (sens == SENS_VERS_MODELE) {
        ii role{};
        bool diagramme = false;
        const meta_coll* c = bd_find_pmcoll_type_ordre(ctx(), velq, 1, 1);
        // The source occurrence cannot tell whether it is a diagram in the target, so its role's
        // key is read here and searched for in the target base. Without a record, an index or a
        // role, the answer stays false and sub-row 1 is used.
        if (d && c && lien(base, occ, attr("represent", "le_role"), &role)) {
            bd_valeur cle{};
            bdut_consulter(base, &role, velq->pmcle, &cle);
            // A null key cannot identify anything in the target, so the search is skipped.
            if (!(cle.flags & BD_VAL_NUL)) {
                // The guard covers just this block, the index search and the est_diagramme read,
                // both made in the target base while occ belongs to another base.
                base_garde garde(d->base_cible);
                ii trouve{};
                const void* cles[] = {bd_val(&cle)};
                if (bdut_find_in_index_indirect(d->base_cible, &d->racine_cible, c, &trouve, cles))
                    diagramme = entier_lire(d->base_cible, &trouve, attr("repres_velq", "est_diagramme")) != 0;
            }
        }
        return ligne_sous_numero(o, diagramme ? 0 : 1);
    }
    // In the remaining direction every repres_velq set shares sub-row 2.
    return ligne_sous_numero(o, 2);
}

// A component without a category gets no row at all, unlike classer_caract, which falls back on a
// default. Sub-rows 5 and 4 differ by owner: 5 belongs to sets 0, 1 or 2, and 4 to set 3.
synchro_ligne* classer_composante(synchro_options* o, uint8_t, bd_base* base, const ii* occ)
{
    ii categ{};
    if (!lien(base, occ, attr("composante", "le_categ_comp"), &categ)) return nullptr;
    return ligne_sous_numero(o, est_velquor(base, &categ, "categ_comp") ? 5 : 4);
}

// Follows characteristic, component, category. The first join may fail unchecked, because lien
// leaves a null identifier and the second call accepts it. A broken chain ends in sub-row 13,
// whose owner is set 3, just as a category with est_velquor at 0 does.
synchro_ligne* classer_caract(synchro_options* o, uint8_t, bd_base* base, const ii* occ)
{
    ii c{}, categ{};
    lien(base, occ, attr("caract", "le_composante"), &c);
    lien(base, &c, attr("composante", "le_categ_comp"), &categ);
    return ligne_sous_numero(o, !ii_est_nul(&categ) && est_velquor(base, &categ, "categ_comp") ? 12 : 13);
}

// No null test is needed on occ: ligne_classer calls the classifiers only with a non-null
// occurrence.
synchro_ligne* classer_categ_comp(synchro_options* o, uint8_t, bd_base* base, const ii* occ)
{
    return ligne_sous_numero(o, est_velquor(base, occ, "categ_comp") ? 8 : 9);
}

// Without a category the occurrence falls in sub-row 7. The choice matters for deletion: in
// directions 0 and 2, sub-row 6 may delete and sub-row 7 may not.
synchro_ligne* classer_correspond(synchro_options* o, uint8_t, bd_base* base, const ii* occ)
{
    ii categ{};
    lien(base, occ, attr("correspond", "le_categ_corresp"), &categ);
    return ligne_sous_numero(o, !ii_est_nul(&categ) && est_velquor(base, &categ, "categ_corresp") ? 6 : 7);
}

synchro_ligne* classer_categ_corresp(synchro_options* o, uint8_t, bd_base* base, const ii* occ)
{
    return ligne_sous_numero(o, est_velquor(base, occ, "categ_corresp") ? 10 : 11);
}

synchro_ligne* classer_noeud(synchro_options* o, uint8_t, bd_base* base, const ii* occ)
{
    const meta_comp* noeud = comp("noeud_struct");
    // An occurrence whose own concept is not exactly noeud_struct gets no row.
    if (!noeud || comp_de(base, occ) != noeud) return nullptr;
    const meta_comp* structure = comp("structure");
    // A node is a root when its type_role holds the number of the structure concept. If that
    // concept is missing, every node is taken as a member, sub-row 15.
    const bool racine = structure && entier_lire(base, occ, attr("noeud_struct", "type_role")) == structure->numero;
    return ligne_sous_numero(o, racine ? SOUS_NOEUD_RACINE : 15);
}

}  // namespace

// Programs are freed row by row, while value rows and keys are freed once from the lists of the
// options block: sub-rows are copies of their parent, so freeing those through the rows would free
// them several times. lignes may still be null when construction failed early.
synchro_options::~synchro_options()
{
    if (lignes)
        for (uint32_t i = 0; i < nb_lignes; ++i) ligne_programmes_liberer(&lignes[i]);
    delete[] lignes;
    for (synchro_valeurs* v : valeurs) delete v;
    for (synchro_cle* c : cles) delete c;
}

// Builds the block in a local pointer and hands it over at the very end, so *sortie is untouched
// on failure. The steps depend on each other: names are searched once nb_lignes is set, sub-rows
// copy finished parents, and pointers between rows are taken only after the last sort has moved
// them.
void synchro_options_creer(synchro_options** sortie, synchro_attr_filtre*)
{
    auto* o = new synchro_options;
    try {
        /* 1-2: one row per nom_concept of the dictionary tool, and room for the sub-rows. */
        std::vector<const meta_comp*> concepts;
        const bd_meta_classe* classe = bd_meta_classe_de(ctx(), MC_comp);
        for (uint32_t i = 0, n = nb_meta_filtre(ctx(), filtre(), classe); i < n; ++i) {
            auto* c = static_cast<const meta_comp*>(ptr_meta_filtre(ctx(), filtre(), classe, i));
            if (c && nom_est(c->outil, "DEZ")) concepts.push_back(c);
        }
        // Sized once for all sub-rows. The array is not reallocated later, so row pointers stay
        // valid while step 5 appends.
        o->capacite = uint32_t(concepts.size()) + 16;
        o->lignes = new synchro_ligne[o->capacite];
        o->reconstruire = 1;
        const uint32_t nb = uint32_t(concepts.size());
        for (uint32_t i = 0; i < nb; ++i) {
            synchro_ligne& l = o->lignes[i];
            l.comp = concepts[i];
            l.mode_arguments = 2;
            ligne_valeurs_creer(o, &l);
        }
        /* 3: a nom_concept after the concepts it references. */
        lignes_ordonner(o, nb);
        // Set before step 4 because ligne_trouver scans only nb_lignes rows. Positions are held in
        // a byte and 0xFF stands for no row, so the total with sub-rows has to fit below that.
        o->nb_lignes = uint8_t(nb);

        /* 4: the nom_concept defaults. */
        for (const concept_defaut& d : CONCEPTS) {
            synchro_ligne* l = ligne_trouver(o, comp(d.nom_concept));
            // A concept unknown to this dictionary, or outside the tool filter, has no row, and
            // its defaults are skipped.
            if (!l) continue;
            l->rapporte = d.rapporte;
            l->par_cle_interne = d.interne;
            l->par_cle_semantique = d.semantique;
            l->semantique_forcee = d.forcee;
            l->compte_selection = d.portee;
            l->ordre_affichage = d.ordre;
            for (int s = 0; s < 3; ++s) {
                synchro_volet& v = l->volets[s];
                v.ajout = d.ops[s].a;
                v.modif = d.ops[s].m;
                v.suppr = d.ops[s].d;
                v.liste = d.liste;
                v.selection = d.selection[s];
                v.chercher_suppr = uint8_t(d.chercher[s]);
            }
        }

        /* 5: the sub-rows, each a copy of its nom_concept's row. */
        uint32_t n = nb;
        // nb_lignes still counts only the concept rows here; the new rows are appended behind them
        // and become visible to the searches after the loop.
        for (int32_t k = 0; k < 16; ++k) {
            const sous_defaut& d = SOUS_CONCEPTS[k];
            synchro_ligne* base = ligne_trouver(o, comp(d.nom_concept));
            if (!base) continue;
            synchro_ligne& l = o->lignes[n++];
            // The copy brings the parent's position, display order, value rows and keys. The
            // classifiers are installed later, on concept rows alone, so the copy does not pick
            // one up.
            l = *base;
            // Each row frees its own programs, so a copy must start with empty ones rather than
            // share its parent's.
            l.creation = l.maj = l.lecture = l.chemin = synchro_programme{};
            l.sous_numero = k;
            l.par_cle_interne = d.interne;
            l.par_cle_semantique = d.semantique;
            l.semantique_forcee = d.forcee;
            for (int s = 0; s < 3; ++s) {
                synchro_volet& v = l.volets[s];
                v.ajout = d.ops[s].a;
                v.modif = d.ops[s].m;
                v.suppr = d.ops[s].d;
                v.liste = d.liste[s];
                v.selection = d.selection[s];
                v.chercher_suppr = uint8_t(d.chercher[s]);
                // Owners are row addresses and the sort below moves rows, so they are filled in
                // step 8.
                v.proprio = nullptr;
            }
        }
        o->nb_lignes = uint8_t(n);

        /* 6: by position, a nom_concept row before its sub-rows. */
        std::stable_sort(o->lignes, o->lignes + n, [](const synchro_ligne& a, const synchro_ligne& b) {
            if (a.position != b.position) return a.position < b.position;
            return a.sous_numero < b.sous_numero;
        });
        // From here on position equals the index in the array, which ligne_get relies on.
        for (uint32_t i = 0; i < n; ++i) o->lignes[i].position = uint8_t(i);
        // Parent pointers are taken after the sort, since an address taken in step 5 could now
        // designate another row.
        for (uint32_t i = 0; i < n; ++i)
            o->lignes[i].base = o->lignes[i].sous_numero < 0 ? nullptr : ligne_trouver(o, o->lignes[i].comp);
        // Needs the final positions; without a projet row the field keeps its initial value.
        if (synchro_ligne* p = ligne_trouver(o, comp("projet"))) o->ligne_projet = p->position;

        /* 7: classification callbacks. */
        const struct {
            const char* c;
            ligne_classer_fn f;
        } classeurs[] = {{"represent", &classer_represent},   {"composante", &classer_composante},
                         {"correspond", &classer_correspond}, {"categ_comp", &classer_categ_comp},
                         {"categ_corresp", &classer_categ_corresp}, {"caract", &classer_caract},
                         {"noeud_struct", &classer_noeud}};
        // Only concept rows receive a classifier: ligne_classer starts from the concept row, and
        // the classifier answers with a sub-row.
        for (const auto& k : classeurs)
            if (synchro_ligne* l = ligne_trouver(o, comp(k.c))) l->classer = k.f;

        /* 8: the owner rows. */
        for (const concept_defaut& d : CONCEPTS) {
            synchro_ligne* l = d.proprio ? ligne_trouver(o, comp(d.nom_concept)) : nullptr;
            // The same owner goes in all three directions; it is null if the owner concept has no
            // row.
            if (l)
                for (synchro_volet& v : l->volets) v.proprio = ligne_trouver(o, comp(d.proprio));
        }
        for (int32_t k = 0; k < 16; ++k) {
            synchro_ligne* l = ligne_sous_numero(o, k);
            if (!l) continue;
            for (int s = 0; s < 3; ++s) {
                // Sub-row 14 takes its owner by concept. The others go through the number in the
                // table, where -1 leaves the null set in step 5.
                if (k == SOUS_NOEUD_RACINE) l->volets[s].proprio = ligne_trouver(o, comp("structure"));
                else if (SOUS_CONCEPTS[k].proprio[s] >= 0)
                    l->volets[s].proprio = ligne_sous_numero(o, SOUS_CONCEPTS[k].proprio[s]);
            }
        }
    } catch (...) {
        // The destructor also handles a partly built block, freeing programs only for the rows
        // counted so far.
        delete o;
        throw;
    }
    *sortie = o;
}

// Finds the concept row only; sub-rows share its comp but have a sous_numero of 0 or more and are
// passed over. Null for a null or unknown concept.
synchro_ligne* ligne_trouver(synchro_options* o, const meta_comp* c)
{
    if (!o || !c) return nullptr;
    for (uint32_t i = 0; i < o->nb_lignes; ++i)
        if (o->lignes[i].comp == c && o->lignes[i].sous_numero < 0) return &o->lignes[i];
    return nullptr;
}

// Goes from a concept to the precise row of one occurrence. Without an occurrence, or for a
// concept that has no classifier, the concept row itself is the answer. A classifier may also
// return null, so callers have to test the result.
synchro_ligne* ligne_classer(synchro_options* o, const meta_comp* c, uint8_t sens, bd_base* base, const ii* occ)
{
    synchro_ligne* l = ligne_trouver(o, c);
    if (l && l->classer && occ && !ii_est_nul(occ)) return l->classer(o, sens, base, occ);
    return l;
}

// Same search, but yields the position as a byte, with 0xFF when no row applies.
uint8_t ligne_index_classer(synchro_options* o, const meta_comp* c, uint8_t sens, bd_base* base, const ii* occ)
{
    synchro_ligne* l = ligne_classer(o, c, sens, base, occ);
    return l ? l->position : 0xFF;
}

// Bounds check included, so the 0xFF of ligne_index_classer comes back as null.
synchro_ligne* ligne_get(synchro_options* o, uint32_t position)
{
    return o && position < o->nb_lignes ? &o->lignes[position] : nullptr;
}

synchro_ligne* ligne_sous_trouver(synchro_options* o, const meta_comp* c, int32_t numero)
{
    for (uint32_t i = 0; o && i < o->nb_lignes; ++i)
        if (o->lignes[i].comp == c && o->lignes[i].sous_numero == numero) return &o->lignes[i];
    return nullptr;
}

// Sub-row numbers are unique across concepts, so no concept is needed. A negative number returns
// null instead of matching a concept row, whose sous_numero is also negative.
synchro_ligne* ligne_sous_numero(synchro_options* o, int32_t numero)
{
    if (numero < 0) return nullptr;
    for (uint32_t i = 0; o && i < o->nb_lignes; ++i)
        if (o->lignes[i].sous_numero == numero) return &o->lignes[i];
    return nullptr;
}

// Sub-rows take their name from a list indexed by sub-row number, concept rows from the concept's
// own resource.
std::string ligne_nom_get(const synchro_ligne* l)
{
    if (!l) return "";
    return l->sous_numero < 0 ? comp_nom(l->comp) : liste(LISTE_SOUS_LIGNES, uint32_t(l->sous_numero));
}

// Sub-row 3 serves the three directions, so no direction is asked for.
synchro_ligne* ensemble_non_vq_get(synchro_options* o) { return ligne_sous_numero(o, 3); }

// Works because sub-rows 0, 1 and 2 are numbered like the direction they serve; a larger value is
// brought down to 2.
synchro_ligne* ensemble_vq_get(synchro_options* o, uint8_t sens) { return ligne_sous_numero(o, sens > 2 ? 2 : sens); }

}  // namespace synchro
