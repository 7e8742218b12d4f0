/*
** modeller/screens/pages_dico/ops_descripteurs.cpp  --  operations of the relational descriptor screens
**
** Buttons of the combination, column and action screens: locate the
** occurrence (or its parent) in a diagram; attach several directions,
** columns or actions through a selection of those not yet attached; choose
** the source columns of a derived column; copy a domain's descriptors to
** columns.  Each is a screen operation run in phases by the engine: phase 0
** asks the user and counts the work, phase 1 writes inside the engine's
** transaction, phases 3 and 4 free what phase 0 kept.  Locating changes
** nothing: it clears the log so that it leaves nothing to undo.
**
** Interface (pages_dico.h):  ecran_rechercher, rechercher_schema_su, ecran_directions, ecran_colonnes,
**                            spec_coln_colonne, spec_coln_action, ecran_coln_src_fn, dom_get_dom_val,
**                            col_get_dom_val
** Calls:  modeller/diagram (window records), modeller/tools/derivation, modeller/relational (keys),
**         modeller/targethost (domain descriptors)
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/relational/edition.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/tools/derivation/derivation.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

using namespace pdico;

namespace {

enum : int32_t { MONTRER_SYMBOLE = 14 };

const meta_table* table_de(const void* t) { return static_cast<const meta_table*>(t); }

// Frees the vector phase 0 left in the table's state and zeroes the handle, so a second call does
// nothing. That matters because it runs before a new choice is stored as well as in phases 3 and
// 4.
void choisis_liberer(ecran_donnees* s, const meta_table* t)
{
    table_etat* te = tetat(s, t);
    if (te->choisis) vec_liberer(ctx(), te->choisis);
    te->choisis = 0;
}

/* The occurrence's representation: a schema is its own. */
bool representation_de(bd_base* b, const ii& occ, ii* repres)
{
    const meta_comp* c = comp_de(b, occ);
    if (!c) return false;
    if (c == C("repres_velq")) {
        *repres = occ;
        return true;
    }
    // The link bears the same name on several concepts, so it is found in two steps: the shared
    // unique attribute by name, then the attribute of it that belongs to this concept. When either
    // is lacking, a is null and suivre answers false with a null representation.
    const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), "le_repres_velq", uint32_t(-1));
    const meta_attr* a = u ? bd_find_pmattr_tf(ctx(), c, u, uint32_t(-1)) : nullptr;
    return suivre(b, occ, a, repres);
}

/* Asks the occurrence's concept to select and show its symbol in the window of `f`. */
void montrer(bd_base* b, const ii& occ, fen_repres* f)
{
    intptr_t message[3] = {MONTRER_SYMBOLE, 0, reinterpret_cast<intptr_t>(f)};
    // The window record is released here on both paths, so the caller gives it up and must not use
    // it after the call. A null record is allowed and nothing is released for it.
    try {
        comp_envoyer(b, comp_de(b, occ), &occ, message);
    } catch (...) {
        if (f) fen_repres_relacher(f);
        throw;
    }
    if (f) fen_repres_relacher(f);
}

/* ---- selection of several occurrences ---- */

/* What a candidate must pass: the links that already attach it to the screen's occurrence. */
struct filtre_donnees {
    bd_base* base;
    ii courant;                     /* the screen's occurrence */
    const meta_attr* liens;         /* candidate -> link occurrences */
    const meta_attr* retour;        /* link occurrence -> the screen's concept */
    // A null attribute here, or in categorie below, switches the matching test off; attacher fills
    // them according to the candidate concept.
    const meta_attr* non_cle;       /* directions: not offered when true */
    const meta_attr* categorie;     /* columns: category 0 only, and not derived by copy */
    const meta_attr* copie;
    bool tout;                      /* columns of a combination of category 3: all of them */
};

// Filter called by the selection list: 1 keeps the candidate, 0 hides it. The cheap tests on the
// candidate's own attributes come before the walk through its links.
int candidat_libre(const ii* ligne, const void* donnees)
{
    auto* f = static_cast<const filtre_donnees*>(donnees);
    bd_base* b = f->base;
    if (f->non_cle && vrai(b, *ligne, f->non_cle)) return 0;
    // A column of category 0 that is not derived by copy passes; one of category 2, or of category
    // 0 but copied, is refused. With tout set neither condition is looked at, though the link test
    // below still applies.
    if (f->categorie && !f->tout && (entier(b, *ligne, f->categorie) != 0 || vrai(b, *ligne, f->copie))) return 0;
    // Only a link leading back to the screen's own occurrence hides the candidate. A column
    // already in combination X is thus still offered on the screen of combination Y.
    for (const ii& l : ii_membres(b, ligne, f->liens)) {
        ii x{};
        if (suivre(b, l, f->retour, &x) && meme(x, f->courant)) return 0;
    }
    return 1;
}

/* Candidates in the order of their names. */
const meta_attr* g_nom_tri = nullptr;
// The comparison receives two rows and no context, so the base and the name attribute reach it
// through these globals. attacher sets both before opening the dialog; they must match the
// candidate concept being listed.
bd_base* g_base_tri = nullptr;
// Reads each row as starting with its db_objet, then compares the names without regard to case.
// Each comparison reads both names from the base.
int par_nom(const void* a, const void* b)
{
    ii x = ii_de_objet(*static_cast<const db_objet*>(a)), y = ii_de_objet(*static_cast<const db_objet*>(b));
    std::string n = texte(g_base_tri, x, g_nom_tri), m = texte(g_base_tri, y, g_nom_tri);
    return str_compare(ctx(), n.c_str(), m.c_str(), STR_SANS_CASSE, 0);
}

// The names that tell one attaching screen from another, so that attacher can serve them all. They
// are resolved through A and C at run time, so a misspelt name is not caught when compiling.
struct attacher_def {
    const char* depuis;             /* the screen's concept */
    const char* vers_table;         /* its link to the table */
    const char* candidats;          /* the concept to choose */
    const char* table_lien;         /* table -> candidates */
    const char* lien_concept;       /* the link concept */
    const char* candidat_liens;     /* candidate -> link occurrences */
    const char* retour;             /* link occurrence -> screen's concept */
};

/* The directions program's columns: name, connectivities, child flag, foreign table. */
bd_programme* colonnes_directions()
{
    // The guard is static because programme_du_run keeps its address and hands the same compiled
    // program back until the run changes or the program becomes invalid.
    static programme_garde g;
    return programme_du_run(g, [] {
        auto op = [](const void* x) { return reinterpret_cast<uintptr_t>(x); };
        // Argument 0 is the direction; results go to arguments 1 to 5, in the order of the five
        // column definitions attacher passes. Adding or moving a column means changing both places
        // and nb_colonnes.
        bd_global(ctx(), BD_OP_CONSULTER, bd_arg(0), op(A("direction", "nom")), bd_arg(1));
        bd_global(ctx(), BD_OP_CONSULTER, bd_arg(0), op(A("direction", "conn_min")), bd_arg(2));
        bd_global(ctx(), BD_OP_CONSULTER, bd_arg(0), op(A("direction", "conn_max")), bd_arg(3));
        bd_global(ctx(), BD_OP_CONSULTER, bd_arg(0), op(A("direction", "est_enfant")), bd_arg(4));
        bd_global(ctx(), BD_OP_JOIN, bd_arg(0), op(A("direction", "le_table_etran")), bd_tmp(0));
        bd_global(ctx(), BD_OP_OUTER);
        bd_global(ctx(), BD_OP_CONSULTER, bd_tmp(0), op(A("table", "nom")), bd_arg(5));
    });
}

// Body shared by the four attaching screens. Phase 0 lets the user choose and keeps the vector in
// the table's state, phase 1 turns it into link occurrences, and phases 3 and 4 free it. It needs
// exactly the occurrence that table_occ_unique yields; without it, nothing is asked or written.
int attacher(ecran_donnees* s, const meta_table* t, int phase, const attacher_def& def)
{
    if (!t) return 0;
    ii courant{};
    switch (phase) {
    case 0: {
        if (!table_occ_unique(s, t, &courant)) return 0;
        ii table{};
        // The candidates are those of the occurrence's own table, so an occurrence without a table
        // ends the operation before any dialog opens.
        if (!suivre(s->base, courant, A(def.depuis, def.vers_table), &table)) return 0;
        filtre_donnees f{s->base, courant, A(def.candidats, def.candidat_liens), A(def.lien_concept, def.retour),
                         nullptr, nullptr, nullptr, false};
        if (!std::strcmp(def.candidats, "direction")) f.non_cle = A("direction", "est_non_cle");
        // The category rule concerns columns offered to a combination; columns offered to an
        // action keep the null attributes and are filtered by their links alone.
        if (!std::strcmp(def.depuis, "combinaison") && !std::strcmp(def.candidats, "colonne")) {
            f.categorie = A("colonne", "categorie");
            f.copie = A("colonne", "est_deriv_cpy");
            f.tout = entier(s->base, courant, A("combinaison", "categorie")) == 3;
        }
        occ_liste_descripteur d{};
        d.base = s->base;
        d.comp_entree = C("table");
        d.lien = A("table", def.table_lien);
        d.lignes = C(def.candidats);
        d.filtre = &candidat_libre;
        d.donnees_filtre = &f;
        g_nom_tri = A(def.candidats, "nom");
        g_base_tri = s->base;
        d.comparer = &par_nom;
        occ_colonne_def colonnes[5] = {};
        if (f.non_cle) {
            const meta_type *ident = bd_pmtype_from_nom(ctx(), "IDENT"), *uint = bd_pmtype_from_nom(ctx(), "UINT");
            // The multiplication comes first so that integer division does not lose the fraction:
            // a format of 31 gives 31 * 2 / 3 = 20 for texts, and one of 10 gives 10 * 3 / 5 = 6
            // for numbers.
            uint32_t texte = colonne_format_get(ident) * 2 / 3, nombre = colonne_format_get(uint) * 3 / 5;
            colonnes[0].poids = texte;
            colonnes[1].poids = colonnes[2].poids = colonnes[3].poids = nombre;
            colonnes[4].poids = texte;
            colonnes[4].type = ident;
            d.prog_colonnes = colonnes_directions();
            d.colonnes = colonnes;
            d.nb_colonnes = 5;
        }
        // The list takes its entry as a bd_valeur, so the table's ii is copied over the start of a
        // zeroed one. This entry is what the link from table to candidates starts from.
        bd_valeur arg{};
        std::memcpy(&arg, &table, sizeof table);
        hmem v = 0;
        selection_n_dlg(&v, &d, {&arg});
        // The earlier choice is dropped only once the dialog has returned; if the dialog throws,
        // the state still holds it for the later phases to free.
        choisis_liberer(s, t);
        // Confirming with nothing ticked is treated like cancelling: the empty vector is freed,
        // choisis stays 0 and no operation is counted.
        if (v && vec_get_nb(ctx(), v) == 0) {
            vec_liberer(ctx(), v);
            v = 0;
        }
        tetat(s, t)->choisis = v;
        if (v) ++s->compteur_operation;
        return 0;
    }
    case 1: {
        table_etat* te = tetat(s, t);
        // The current occurrence is looked up again rather than kept from phase 0; choisis is the
        // one thing carried between the phases.
        if (!te->choisis || !table_occ_unique(s, t, &courant)) return 0;
        // The creation call takes the unique attribute behind the link to the representation, not
        // the concept's own attribute. q stays null when the link concept has no such attribute.
        const meta_attr* repres = A(def.lien_concept, "le_repres_velq");
        const meta_attr* q = repres && repres->pmattr_uniq ? reinterpret_cast<const meta_attr*>(repres->pmattr_uniq) : nullptr;
        associations_creer(nullptr, C(def.lien_concept), &courant, te->choisis, q);
        return 0;
    }
    case 3:
    case 4: choisis_liberer(s, t); return 0;
    default: return 0;
    }
}

/* ---- source columns of a derived column ---- */

struct source_ligne {
    db_objet colonne;               /* first: the row's occurrence */
    db_objet direction;             /* 0 for the table's own columns */
    // Position of the row's texts in the source_textes vector, which is how a cell finds what to
    // display.
    uint32_t indice;
};
struct source_textes {
    std::string colonne, origine, categorie, table;
};
// Set only while the selection dialog is open, as it points to a local vector of sources_choisir.
// Outside that time it is null and the cells come out empty.
thread_local const std::vector<source_textes>* g_sources = nullptr;

// One cell procedure for the four columns; the template argument picks which text of the row is
// shown. The value received is the row's indice, since the columns are declared with the offset of
// that field.
template <std::string source_textes::*champ>
int source_cellule(contexte_module*, char* sortie, const void* valeur)
{
    uint32_t i = 0;
    std::memcpy(&i, valeur, sizeof i);
    sortie[0] = 0;
    if (g_sources && i < g_sources->size()) {
        std::string t = (*g_sources)[i].*champ;
        // Leaves room for the closing zero, so a cell never takes more than STR_TAILLE_VALEUR
        // bytes.
        if (t.size() > STR_TAILLE_VALEUR - 1) t.resize(STR_TAILLE_VALEUR - 1);
        std::memcpy(sortie, t.c_str(), t.size() + 1);
    }
    return 0;
}

/* The category of a column as its screen shows it. */
std::string texte_valeur_categorie(bd_base* b, const ii& colonne)
{
    bool nul = true;
    uint32_t n = entier(b, colonne, A("colonne", "categorie"), &nul);
    // A null category gives an empty cell, whereas category 0 is shown as a number; entier returns
    // 0 for both, hence the flag.
    if (nul) return {};
    char t[32] = "";
    udint_to_str(ctx(), t, &n);
    return t;
}

// What phase 0 leaves for phase 1: lignes holds every row offered, choisies copies of the rows
// ticked. sources_liberer must run to free lignes, as the structure has no destructor for it.
struct sources_etat {
    hmem lignes = 0;
    std::vector<source_ligne> choisies;
};
/* One derivation choice at a time: the dialog is modal and the phases follow at once. */
sources_etat g_sources_etat;

void sources_liberer()
{
    if (g_sources_etat.lignes) vec_liberer(ctx(), g_sources_etat.lignes);
    g_sources_etat = sources_etat{};
}

// Builds the list of possible source columns, shows it and copies the ticked rows into
// g_sources_etat.choisies. Returns 1 when at least one was chosen, which is what makes the caller
// count an operation.
int sources_choisir(ecran_donnees* s)
{
    bd_base* b = s->base;
    const meta_table* p = ecran_table_primaire(s->ecran);
    ii derivee{}, table{}, cle{};
    if (!p || !table_occ_unique(s, p, &derivee) || !suivre(b, derivee, A("colonne", "le_table"), &table)) return 0;
    // The result is not tested: a derived column without a combination leaves cle null, and
    // ajouter then offers the columns without consulting the key.
    suivre(b, derivee, A("colonne", "le_combinaison"), &cle);
    const meta_attr *nom_col = A("colonne", "nom"), *nom_dir = A("direction", "nom"), *nom_table = A("table", "nom");
    // Takes its vector by value, so it can sort the copy and return it. Members whose names differ
    // only by case compare equal and keep the order in which they were read.
    auto par_nom = [&](std::vector<ii> v, const meta_attr* nom) {
        std::stable_sort(v.begin(), v.end(), [&](const ii& x, const ii& y) {
            return str_compare(ctx(), texte(b, x, nom).c_str(), texte(b, y, nom).c_str(), STR_SANS_CASSE, 0) < 0;
        });
        return v;
    };
    std::vector<source_textes> textes;
    sources_liberer();
    g_sources_etat.lignes = vec_allouer(ctx(), nullptr, 0, sizeof(source_ligne), 16, 4);
    auto ajouter = [&](const ii& colonne, const ii& direction, const ii& origine_table) {
        if (!ii_est_nul(&cle)) {
            // With a key, a column for which cle_colonne_existe returns 0 is left out. The
            // direction is passed along, so the same column may be refused through one direction
            // and offered through another.
            ii membre{};
            ii d = direction;
            if (cle_colonne_existe(&membre, &cle, &colonne, &d) == 0) return;
        }
        // indice is taken before the texts are pushed, so the first row gets 0 and the third 2.
        // Row and texts must be added together, after the filter above, or the cells would show
        // another row's names.
        source_ligne l{colonne.objet, ii_est_nul(&direction) ? 0 : direction.objet, uint32_t(textes.size())};
        std::string origine = ii_est_nul(&direction) ? texte(b, origine_table, nom_table) : texte(b, direction, nom_dir);
        textes.push_back({texte(b, colonne, nom_col), origine, texte_valeur_categorie(b, colonne),
                          texte(b, origine_table, nom_table)});
        vec_inserer(ctx(), g_sources_etat.lignes, -1, &l);
    };
    // Columns of the foreign tables come first, by direction name and then column name. A table
    // reached by two directions is listed once for each, with the direction's name as origin. A
    // direction without a foreign table is skipped.
    for (const ii& d : par_nom(ii_membres(b, &table, A("table", "les_direction")), nom_dir)) {
        ii etrangere{};
        if (!suivre(b, d, A("direction", "le_table_etran"), &etrangere)) continue;
        for (const ii& c : par_nom(ii_membres(b, &etrangere, A("table", "les_colonne")), nom_col)) ajouter(c, d, etrangere);
    }
    // The table's own columns close the list; their null direction makes the table's name serve as
    // origin.
    for (const ii& c : par_nom(ii_membres(b, &table, A("table", "les_colonne")), nom_col))
        ajouter(c, ii_de_objet(0), table);
    const meta_type* entier_t = bd_pmtype_from_nom(ctx(), "UINT");
    const uint32_t dec = uint32_t(offsetof(source_ligne, indice));
    const occ_colonne_def colonnes[4] = {
        {0, nullptr, entier_t, 3, 0, &source_cellule<&source_textes::colonne>, nullptr, dec},
        {0, nullptr, entier_t, 3, 0, &source_cellule<&source_textes::origine>, nullptr, dec},
        {0, nullptr, entier_t, 2, 0, &source_cellule<&source_textes::categorie>, nullptr, dec},
        {0, nullptr, entier_t, 3, 0, &source_cellule<&source_textes::table>, nullptr, dec},
    };
    occ_liste_descripteur d{};
    d.base = b;
    d.flags = OCC_LISTE_FIXES;
    d.fixes = g_sources_etat.lignes;
    d.lignes = C("colonne");
    d.colonnes = colonnes;
    d.nb_colonnes = 4;
    selection_options o{};
    // Positions are asked for rather than occurrences: the same column can stand in several rows,
    // and only the position tells which direction was meant.
    o.flags = SEL_N | SEL_INDICES;
    hmem indices = 0;
    g_sources = &textes;
    try {
        selection_dlg(&indices, &o, &d);
    } catch (...) {
        g_sources = nullptr;
        throw;
    }
    g_sources = nullptr;
    for (uint32_t k = 0; indices && k < vec_get_nb(ctx(), indices); ++k) {
        int32_t i = *static_cast<const int32_t*>(vec_get_ptr(ctx(), indices, k));
        // The rows are copied out, so choisies does not depend on the list's storage. A position
        // outside the list is passed over.
        if (i >= 0 && uint32_t(i) < vec_get_nb(ctx(), g_sources_etat.lignes))
            g_sources_etat.choisies.push_back(*static_cast<const source_ligne*>(vec_get_ptr(ctx(), g_sources_etat.lignes, uint32_t(i))));
    }
    if (indices) vec_liberer(ctx(), indices);
    return g_sources_etat.choisies.empty() ? 0 : 1;
}

/* ---- domain descriptors ---- */

void descripteurs_copier(bd_base* b, const ii& domaine, const std::vector<ii>& cibles)
{
    // The domain is read once and the same values are written to each target; the attributes read
    // are freed whether the writes succeed or throw.
    domaine_caracteristiques r{};
    occ_attributs_lire(b, &domaine, &r);
    try {
        for (const ii& c : cibles) occ_attributs_ecrire(b, &c, &r);
    } catch (...) {
        occ_attributs_liberer(b, &r);
        throw;
    }
    occ_attributs_liberer(b, &r);
}

}  // namespace

// Phase 0 counts the work without checking anything, so the search itself happens in phase 1,
// where a missing occurrence or representation simply ends it. Phase 3 resets the log.
int ecran_rechercher(ecran_donnees* s, fen_evt*, const void* table, int phase)
{
    const meta_table* t = table_de(table);
    if (phase == 0) {
        ++s->compteur_operation;
        return 0;
    }
    if (phase == 3) {
        bd_log_reset(s->base);
        return 0;
    }
    if (phase != 1 || !t) return 0;
    ii occ{}, repres{};
    if (!table_occ_unique(s, t, &occ) || !representation_de(s->base, occ, &repres)) return 0;
    // May be null when the representation has neither an open window nor a diagram; montrer
    // accepts that and still sends the message.
    fen_repres* f = repres_fenetre(s->base, repres);
    montrer(s->base, occ, f);
    return 0;
}

// Locates the parent of a schema or table. Phases 0 and 1 share the same look-up, so an operation
// is counted only if a parent exists, and phase 1 finds it again before showing it.
int rechercher_schema_su(ecran_donnees* s, fen_evt*, const void* table, int phase)
{
    const meta_table* t = table_de(table);
    if (phase == 3) {
        bd_log_reset(s->base);
        return 0;
    }
    if ((phase != 0 && phase != 1) || !t) return 0;
    ii occ{}, parent{};
    if (!table_occ_unique(s, t, &occ)) return 0;
    const meta_comp* c = comp_de(s->base, occ);
    // For another concept the link is null, which makes suivre fail and ends the operation.
    const meta_attr* lien = c == C("repres_velq") ? A("repres_velq", "le_repres_velq_su")
                            : c == C("table")     ? A("table", "le_table_su")
                                                  : nullptr;
    if (!suivre(s->base, occ, lien, &parent)) return 0;
    if (phase == 0) ++s->compteur_operation;
    else montrer(s->base, parent, nullptr);
    return 0;
}

int ecran_directions(ecran_donnees* s, fen_evt*, const void* table, int phase)
{
    // The candidate name also matters to attacher: "direction" brings the key test and the
    // five-column display.
    static const attacher_def d{"combinaison", "le_table", "direction", "les_direction", "comb_dir", "les_comb_dir",
                                "le_combinaison"};
    return attacher(s, table_de(table), phase, d);
}

int ecran_colonnes(ecran_donnees* s, fen_evt*, const void* table, int phase)
{
    static const attacher_def d{"combinaison", "le_table", "colonne", "les_colonne", "comb_coln", "les_comb_coln",
                                "le_combinaison"};
    return attacher(s, table_de(table), phase, d);
}

// This and spec_coln_action create the same link concept, action_col, from opposite ends: here the
// action is current and columns are chosen, there the reverse.
int spec_coln_colonne(ecran_donnees* s, fen_evt*, const void* table, int phase)
{
    static const attacher_def d{"action", "le_table", "colonne", "les_colonne", "action_col", "les_action_col",
                                "le_action"};
    return attacher(s, table_de(table), phase, d);
}

int spec_coln_action(ecran_donnees* s, fen_evt*, const void* table, int phase)
{
    static const attacher_def d{"colonne", "le_table", "action", "les_action", "action_col", "les_action_col",
                                "le_colonne"};
    return attacher(s, table_de(table), phase, d);
}

// Phase 0 fills g_sources_etat, phase 1 applies it to the combination of the derived column, and
// phases 3 and 4 clear it. The table argument is not used: the derived column is the one of the
// screen's primary table.
int ecran_coln_src_fn(ecran_donnees* s, fen_evt*, const void*, int phase)
{
    switch (phase) {
    case 0:
        if (sources_choisir(s)) ++s->compteur_operation;
        return 0;
    case 1: {
        const meta_table* p = ecran_table_primaire(s->ecran);
        ii derivee{}, cle{};
        if (!p || !table_occ_unique(s, p, &derivee) || !suivre(s->base, derivee, A("colonne", "le_combinaison"), &cle))
            return 0;
        for (const source_ligne& l : g_sources_etat.choisies) {
            // A source from the table itself has direction 0, so derivation_appliquer receives a
            // null direction for it.
            ii colonne = ii_de_objet(l.colonne), direction = ii_de_objet(l.direction);
            derivation_appliquer(&cle, &colonne, &direction);
        }
        return 0;
    }
    case 3:
    case 4: sources_liberer(); return 0;
    default: return 0;
    }
}

// The domain is the primary table's occurrence and the targets are what table_occs returns for the
// button's table, so one press may write several columns.
int dom_get_dom_val(ecran_donnees* s, fen_evt*, const void* table, int phase)
{
    const meta_table* t = table_de(table);
    if (phase == 0) {
        ++s->compteur_operation;
        return 0;
    }
    const meta_table* p = ecran_table_primaire(s->ecran);
    ii domaine{};
    if (phase != 1 || !t || !p || !table_occ_unique(s, p, &domaine)) return 0;
    descripteurs_copier(s->base, domaine, table_occs(s, t));
    return 0;
}

// The opposite direction of dom_get_dom_val: the single column on screen fetches the descriptors
// of the domain it refers to. A column without a domain is left as it is.
int col_get_dom_val(ecran_donnees* s, fen_evt*, const void*, int phase)
{
    if (phase == 0) {
        ++s->compteur_operation;
        return 0;
    }
    const meta_table* p = ecran_table_primaire(s->ecran);
    ii colonne{}, domaine{};
    if (phase != 1 || !p || !table_occ_unique(s, p, &colonne)) return 0;
    if (!suivre(s->base, colonne, A("colonne", "le_domaine"), &domaine)) return 0;
    descripteurs_copier(s->base, domaine, {colonne});
    return 0;
}
