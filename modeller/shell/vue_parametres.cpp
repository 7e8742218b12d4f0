/*
** modeller/shell/vue_parametres.cpp  --  the view settings of diagram windows, the window class's hooks
**
** A diagram window keeps its display settings in a block of its record, one
** word per setting, read from the diagram and its representation (the
** setting's default when the value is null).  A changed setting updates
** only its word; a changed name or label kind chooses again which attributes
** name tables and label the symbols.
**
** Interface (appli.h):  vue_table, vue_ligne_de, vue_parametres_lire,
**     vue_parametres_maj, vue_libelles_choisir, schema_fen_nouveau,
**     schema_fen_fermer, schema_fen_relire, fen_enfants_reparenter, zoq_obj_diagramme
*/
#include "modeller/shell/appli.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

/* Name and label kinds: their rows. */
constexpr uint32_t IND_GENRE_NOM = 6, IND_GENRE_LIBELLE = 7;

/* Every display setting, its word, its default and whether a change redraws. */
const vue_ligne TABLE[] = {
    {"repres_velq", "s_cle_genere", 0, 0, 0},     {"repres_velq", "s_opt_itc_col", 1, 0, 0},
    {"repres_velq", "s_gen_appl", 2, 0, 0},       {"repres_velq", "s_sgbd", 3, 0, 0},
    {"diagramme", "s_cadrer_auto", 4, 0, 1},      {"diagramme", "s_prefix_col_alig", 5, 0, 1},
    {"diagramme", "s_repl_colonne", 6, 1, 1},     {"diagramme", "s_repl_libelle", 7, 1, 1},
    {"diagramme", "s_spec_montre", 8, 1, 1},      {"diagramme", "s_action_montre", 9, 0, 1},
    {"diagramme", "s_caract_montre", 10, 0, 1},   {"diagramme", "s_cspec_montre", 11, 1, 1},
    {"diagramme", "s_cchoix_montre", 12, 1, 1},   {"diagramme", "s_lspec_montre", 13, 1, 1},
    {"diagramme", "s_lchoix_montre", 14, 1, 1},   {"diagramme", "s_ldirc_montre", 15, 1, 1},
    {"diagramme", "s_ldirp_montre", 16, 1, 1},    {"diagramme", "s_lconn_montre", 17, 1, 1},
    {"diagramme", "s_cdirc_montre", 18, 1, 1},    {"diagramme", "s_cdirp_montre", 19, 1, 1},
    {"diagramme", "s_no_dir_mon", 20, 0, 1},      {"diagramme", "s_coln_copie_montre", 21, 1, 1},
    {"diagramme", "s_cle_etran_montre", 22, 1, 1}, {"diagramme", "s_ident_montre", 23, 1, 1},
    {"diagramme", "s_colonne_montre", 24, 1, 1},  {"diagramme", "s_desc_col_extra", 25, 0, 1},
    {"diagramme", "s_desc_tab_extra", 26, 0, 1},  {"diagramme", "s_user_montre", 27, 0, 1},
    {"diagramme", "s_ndx_uniq_montre", 28, 0, 1}, {"diagramme", "s_ndx_cat_montre", 29, 0, 1},
    {"diagramme", "s_index_montre", 30, 0, 1},    {"diagramme", "s_gabarit_montre", 31, 0, 1},
    {"diagramme", "s_defaut_montre", 32, 0, 1},   {"diagramme", "s_nul_poss_montre", 33, 1, 1},
    {"diagramme", "s_longueur_montre", 34, 1, 1}, {"diagramme", "s_type_montre", 35, 1, 1},
    {"diagramme", "s_domaine_montre", 36, 0, 1},  {"diagramme", "s_neighor_copied", 37, 0, 1},
    {"diagramme", "s_anchor_notused", 38, 0, 1},  {"diagramme", "s_anchor_copied", 39, 0, 1},
    {"diagramme", "s_levelanchor", 40, 0, 1},     {"diagramme", "s_levelname", 41, 0, 1},
    {"diagramme", "s_levelno", 42, 0, 1},         {"diagramme", "s_viewpoint", 43, 0, 1},
    {"diagramme", "s_colonne_caract", 44, 0, 1},
};
constexpr uint32_t NB_LIGNES = sizeof TABLE / sizeof TABLE[0];
// The check counts rows while the code addresses the words by indice, so it bounds the writes only
// as long as indice runs from 0 to 44 in row order. A row added to the table must take the next
// number.
static_assert(NB_LIGNES <= VUE_NB_PARAMETRES);

// The listed define codes are the types mot_valeur reduces to a presence flag. A null type is
// taken as code 0, which is not listed, and so gives false.
bool est_handle(const meta_type* t)
{
    switch (t ? t->define : 0) {
    case 8: case 9: case 10: case 13: case 21: case 24: case 27: case 28: case 29: case 30: case 31:
        return true;
    default:
        return false;
    }
}

// The null test comes first, so an absent value gives the row's default even for a handle type. A
// handle that is present counts as 1 whatever it holds; other types give their integer. For
// s_spec_montre, whose default is 1, a null value gives 1 and a stored 0 gives 0.
uint32_t mot_valeur(const bd_valeur* v, uint32_t defaut)
{
    if (!v || (v->flags & BD_VAL_NUL)) return defaut;
    if (est_handle(v->type)) return 1;
    return shell::entier_de(*v);
}

// Falls back to the concept's "nom" when the wanted attribute is not found. The result is untyped
// because vue_libelles_choisir stores it in the same fields as a calculated attribute.
const void* attribut_ou_nom(const char* nom_comp, const char* nom)
{
    if (const meta_attr* a = shell::attr_si(nom_comp, nom)) return a;
    return shell::attr_si(nom_comp, "nom");
}

}  // namespace

const vue_ligne* vue_table(uint32_t* nb)
{
    if (nb) *nb = NB_LIGNES;
    return TABLE;
}

const vue_ligne* vue_ligne_de(const meta_attr* a)
{
    // Without this test a null attribute would match the first row whose own attribute is not
    // found, since both sides would compare as null.
    if (!a) return nullptr;
    for (const vue_ligne& l : TABLE)
        if (shell::attr_si(l.nom_concept, l.attribut) == a) return &l;
    return nullptr;
}

void vue_parametres_lire(fen_repres* f)
{
    for (const vue_ligne& l : TABLE) {
        const meta_attr* a = shell::attr_si(l.nom_concept, l.attribut);
        // Rows 0 to 3 belong to the schema, the others to the diagram, so one block mixes settings
        // of two occurrences.
        const ii* occ = std::strcmp(l.nom_concept, "repres_velq") == 0 ? &f->repres : &f->diagramme;
        // The default goes in before the tests below, so a missing attribute or a null occurrence
        // still leaves a defined word.
        f->vue.valeurs[l.indice] = l.defaut;
        if (!a || ii_est_nul(occ)) continue;
        bd_valeur v{};
        bdut_consulter(f->base, occ, a, &v);
        f->vue.valeurs[l.indice] = mot_valeur(&v, l.defaut);
        // mot_valeur kept only a number, so the block does not depend on the value's handles after
        // this point.
        bd_mem_incr_decr(f->base->ctx, &v, 0);
    }
    // Done after the loop because the choice needs both kind words, rows 6 and 7, in their final
    // state.
    vue_libelles_choisir(&f->vue, f->vue.valeurs[IND_GENRE_NOM], f->vue.valeurs[IND_GENRE_LIBELLE]);
}

// Takes the new value from the caller instead of reading the database again; a null `valeur`
// restores the row's default. A null `a` means that any setting may have changed: the whole block
// is read again and the window redrawn.
void vue_parametres_maj(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* valeur)
{
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    fen_repres* f = c == shell::comp("repres_velq") ? fen_repres_de_repres(base, occ) : fen_repres_chercher(base, occ);
    if (!f) return;
    if (!a) {
        vue_parametres_lire(f);
        if (f->fenetre && fen_existe(f->fenetre)) fen_invalide(f->fenetre);
        return;
    }
    const vue_ligne* l = vue_ligne_de(a);
    if (!l) return;
    f->vue.valeurs[l->indice] = mot_valeur(valeur, l->defaut);
    // The chosen attributes derive from these two words and would go stale if only the word
    // changed.
    if (l->indice == IND_GENRE_NOM || l->indice == IND_GENRE_LIBELLE)
        vue_libelles_choisir(&f->vue, f->vue.valeurs[IND_GENRE_NOM], f->vue.valeurs[IND_GENRE_LIBELLE]);
    // The four schema rows have redessiner at 0, so changing them updates the word without a
    // redraw.
    if (l->redessiner && f->fenetre && fen_existe(f->fenetre)) fen_invalide(f->fenetre);
}

// The name kind decides only nom_table; the label kind decides the table's label and those of the
// seven other concepts. For example, name kind 3 with label kind 2 names tables by "nom_code" and
// labels symbols by "alias". An unlisted kind falls back to "nom".
void vue_libelles_choisir(vue_parametres* v, uint32_t genre_nom, uint32_t genre_libelle)
{
    v->genre_nom = genre_nom;
    v->genre_libelle = genre_libelle;
    const char* nom = genre_nom == 2 ? "alias" : genre_nom == 3 ? "nom_code" : "nom";
    v->nom_table = attribut_ou_nom("table", nom);
    const char* libelle = genre_libelle == 2 ? "alias" : genre_libelle == 1 ? "nom" : nullptr;
    const char* calcule = genre_libelle == 3   ? "fsvw_alias"
                          : genre_libelle == 4 ? "fsvw_label"
                          : genre_libelle == 5 ? "fsvw_title"
                                               : nullptr;
    if (calcule) {
        const meta_comp* c = shell::comp_si("svw_colext");
        // Label kinds 3 to 5 use a calculated attribute of svw_colext. If that concept is absent
        // the table label stays null, with no fallback to "nom".
        v->libelle = c ? static_cast<const void*>(bd_pmattr_calc_from_nom_tf(qor_ctx(), c, calcule, bd_tool_filter(qor_ctx()))) : nullptr;
    } else {
        v->libelle = attribut_ou_nom("table", libelle ? libelle : "nom");
    }
    const char* concepts[7] = {"action", "index", "direction", "connecteur", "choix", "domaine", "type_base"};
    // Calculated labels apply to tables only: with kinds 3 to 5 `libelle` is null, and these
    // concepts use "nom".
    for (int i = 0; i < 7; ++i) v->libelles[i] = attribut_ou_nom(concepts[i], libelle ? libelle : "nom");
}

namespace {

/* The scopes and the supervisor's state are the schema's, shared by the
** windows of all its diagrams: another live record of the schema keeps them. */
bool autre_fenetre_du_schema(const fen_repres* f)
{
    // The first call, without a buffer, gives the count that sizes the vector; the second fills
    // it.
    std::vector<fen_repres*> v(fen_repres_enumerer(nullptr, 0));
    fen_repres_enumerer(v.data(), uint32_t(v.size()));
    return std::any_of(v.begin(), v.end(), [&](const fen_repres* g) {
        // A record marked libere does not count, so it cannot keep the schema's shared state
        // alive.
        return g != f && !g->libere && g->base == f->base && !ii_est_nul(&g->repres) && g->repres.objet == f->repres.objet;
    });
}

}  // namespace

// Prepares a new window record: root schema and model, counters, settings, default folder, then
// the state shared by the schema's windows.
void schema_fen_nouveau(fen_repres* f)
{
    ii racine{};
    schema_racine_get(f->base, &racine, &f->repres);
    f->repres_racine = racine;
    bdut_join(f->base, &racine, shell::attr("repres_velq", "le_represent"), &f->modele_racine);
    f->nb_select = f->nb_montres = f->nb_caches = 0;
    f->vue.presentation_chargee = 0;
    vue_parametres_lire(f);
    env_modeleur& e = env();
    hmem dossier = 0;
    if (prefs_lire(PREF_HANDLE, PREF_DOSSIER_DEFAUT, &dossier, sizeof dossier) == PREFS_OK && dossier) {
        if (e.dossier_defaut) mm_decr_refc(qor_ctx(), e.dossier_defaut);
        // The environment holds its own copy, whose previous handle is released just above.
        e.dossier_defaut = mm_copy(qor_ctx(), dossier);
        fic_set_working_dir(qor_ctx(), static_cast<const char*>(mm_ptr(qor_ctx(), e.dossier_defaut)));
    }
    // Only the first live window of a schema goes further; a second diagram of the same schema
    // finds the scopes and state already made.
    if (ii_est_nul(&f->repres) || autre_fenetre_du_schema(f)) return;
    schema_scopes_lire(f);
    superviseur_etat_creer(f);
}

/* The scopes and the supervisor's state are keyed by database and schema:
** left behind, they would serve a later window that meets the same key (the
** schema reopened, or another model at the same address). */
void schema_fen_fermer(fen_repres* f)
{
    f->vue.presentation_chargee = 0;
    // Same test as in schema_fen_nouveau, so the two stay paired: with two windows on a schema,
    // closing the first frees nothing and closing the second frees both.
    if (ii_est_nul(&f->repres) || autre_fenetre_du_schema(f)) return;
    schema_scopes_liberer(f);
    superviseur_etat_liberer(f);
}

void schema_fen_relire(fen_repres* f)
{
    vue_parametres_lire(f);
    if (f->fenetre && fen_existe(f->fenetre)) fen_invalide(f->fenetre);
}

/* Windows inside a diagram window stay where they are until diagram windows hold any. */
void fen_enfants_reparenter(fenetre) {}

// Handles message 14 only and answers 1 when it did. A diagram that already has a window is
// brought to the front; otherwise it is marked as shown in the database.
int zoq_obj_diagramme(const ii* diagramme, intptr_t* message)
{
    if (!message || message[0] != 14 || !diagramme) return 0;
    bd_base* base = data_base_courante(qor_ctx());
    if (!base) return 0;
    ii r{};
    // `r` stays null when the diagram has no schema, which the preload test below relies on.
    bdut_join(base, diagramme, shell::attr("diagramme", "le_repres_velq"), &r);
    if (fen_repres* f = fen_repres_chercher(base, diagramme); f && f->fenetre && fen_existe(f->fenetre)) {
        fen_set_active(fen_get_parent(f->fenetre), f->fenetre);
        return 1;
    }
    shell::ecrire_entier(base, diagramme, shell::attr("diagramme", "est_montre"), 1);
    if (base->partage && !ii_est_nul(&r)) {
        // The progress guard lives to the end of this block, so it covers the preload.
        bd_progress_garde attente(qor_ctx(), 21033, 0, 0);
        repres_precharger(base, &r);
    }
    return 1;
}
