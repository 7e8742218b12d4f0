/*
** modeller/tools/views/vues_generer.cpp  --  Generate > Views (From Sub-Schemas): dialog 21720 and the run
**
** The candidates are the master tables of the view sub-schemas; each
** selected one becomes, or replaces, a view table of the super table's
** schema and owner, with copies of the sub-table's columns and its
** selection rule.  A table of that name that is not a view, or another
** table with the same coded name or alias, keeps the view from being
** made.  The whole run is one transaction: a repository error takes every
** view of the run back.  Typical load: a few views of tens of columns.
**
** Interface (vues.h):  vues_candidats, vues_dlg, vues_generer_exec, vues_generer
** Calls:      repository/api (occurrences, transactions), modeller/targethost
**             (the target catalogue), modeller/integration (the propagation
**             switch), modeller/shell (errors, texts), platform/base (dialog,
**             lists, report stream, wait cursor)
*/
#include "modeller/tools/views/vues_int.h"

#include "modeller/integration/integration.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "modeller/tools/liste_cochee.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

namespace vues {

namespace {

// Turns the ticked master tables of the view sub-schemas into view tables, or only reports what
// would happen. vues_generer looks up the target's root id, lists the candidates and opens the
// dialog, which writes ticks and options straight into the caller's data; vues_generer_exec then
// opens the report and one transaction and hands each ticked table to candidat_traiter. A single
// generation record travels through the run, and its per-view fields are refilled before
// regle_former reads them. Validating takes the same path as generating but skips the repository
// writes.
contexte_module* ctx() { return qor_ctx(); }
const meta_attr* A(const char* c, const char* a) { return cpt::ref_attr{c, a}(); }

// The handles found by the last lookup, with the model and the generation they were found for.
// Both stamps must match before the handles are used again.
meta g_meta{};
const meta_modele* g_meta_de = nullptr;
uint32_t g_meta_generation = 0;

}  // namespace

// Looks the handles up on the first call and keeps them until the current model or
// comportement_generation() changes. The result refers to g_meta itself, so a call made after such
// a change also rewrites what an earlier caller still holds.
const meta& m()
{
    // The t_nom test makes a lookup that did not find the table's name run again at the next call
    // instead of being kept.
    if (g_meta_de == cpt::modele_courant() && g_meta_generation == comportement_generation() && g_meta.t_nom)
        return g_meta;
    meta& x = g_meta;
    x.s_sous = A("repres_velq", "les_repres_velq_so");
    x.s_categorie = A("repres_velq", "s_categorie");
    x.s_tables = A("repres_velq", "les_table");
    x.s_nom = A("repres_velq", "s_nom_local");
    x.s_sgbd = A("repres_velq", "le_sgbd");
    x.sg_id = A("sgbd", "id");
    x.t_nom = A("table", "nom");
    x.t_code = A("table", "nom_code");
    x.t_alias = A("table", "alias");
    x.t_notice = A("table", "notice");
    x.t_maitresse = A("table", "est_maitresse");
    x.t_su = A("table", "le_table_su");
    x.t_vue = A("table", "est_vue");
    x.t_regle = A("table", "regle_select");
    x.t_user = A("table", "le_user");
    x.t_schema = A("table", "le_repres_velq");
    x.t_colonnes = A("table", "les_colonne");
    x.t_cles = A("table", "les_combinaison");
    x.c_table = A("colonne", "le_table");
    x.c_schema = A("colonne", "le_repres_velq");
    x.c_domaine = A("colonne", "le_domaine");
    x.c_nom = A("colonne", "nom");
    x.c_code = A("colonne", "nom_code");
    x.c_alias = A("colonne", "alias");
    x.c_sequence = A("colonne", "sequence");
    x.c_longueur = A("colonne", "longueur");
    x.c_decimales = A("colonne", "nb_decimale");
    x.c_gabarit = A("colonne", "gabarit");
    x.c_defaut = A("colonne", "val_defaut");
    x.c_null = A("colonne", "null_poss");
    x.c_notice = A("colonne", "notice");
    x.c_su = A("colonne", "le_colonne_su");
    x.c_fn = A("colonne", "est_deriv_fn");
    x.c_cpy = A("colonne", "est_deriv_cpy");
    x.c_regle = A("colonne", "regle_deriv");
    x.c_fonction = A("colonne", "le_combinaison");
    x.c_membres = A("colonne", "les_comb_coln");
    x.m_cle = A("comb_coln", "le_combinaison");
    x.m_colonne = A("comb_coln", "le_colonne");
    x.m_dv = A("comb_coln", "le_direction_dv");
    x.m_cv = A("comb_coln", "le_comb_coln_cv");
    x.m_sequence = A("comb_coln", "sequence");
    x.k_categorie = A("combinaison", "categorie");
    x.k_no = A("combinaison", "no_cle");
    x.k_direction = A("combinaison", "le_direction");
    x.k_membres = A("combinaison", "les_comb_coln");
    x.d_su = A("direction", "le_direction_su");
    x.d_nom = A("direction", "nom");
    x.d_table = A("direction", "le_table");
    x.d_etran = A("direction", "le_table_etran");
    x.d_enfant = A("direction", "est_enfant");
    x.d_opposee = A("direction", "le_direction_src");
    x.d_cles = A("direction", "les_combinaison");
    x.u_nom = A("user", "nom");
    x.u_code = A("user", "nom_code");
    x.table = cpt::ref_comp{"table"}();
    x.colonne = cpt::ref_comp{"colonne"}();
    g_meta_de = cpt::modele_courant();
    g_meta_generation = comportement_generation();
    return x;
}

// A null occurrence, a null value and a value without a memory handle give "" with *nul true; a
// stored empty text gives "" with *nul false. Callers that compare texts need *nul to tell the two
// apart.
std::string texte(bd_base* base, const ii& occ, const meta_attr* a, bool* nul)
{
    std::string t;
    bool est_nul = true;
    if (!ii_est_nul(&occ)) {
        bd_valeur v{};
        bdut_consulter(base, &occ, a, &v);
        if (!(v.flags & BD_VAL_NUL)) {
            hmem h = 0;
            // The value's bytes hold a memory handle, not the characters. mm_ptr gives their
            // address, and they are copied before the value is released below.
            std::memcpy(&h, bd_val(&v), sizeof h);
            if (h) {
                t = static_cast<const char*>(mm_ptr(base->ctx, h));
                est_nul = false;
            }
        }
        bd_mem_incr_decr(base->ctx, &v, 0);
    }
    if (nul) *nul = est_nul;
    return t;
}

// Answers a null starting occurrence with a null result and false, so that a chain of links can be
// followed without a test at each step.
bool lien(bd_base* base, const ii& occ, const meta_attr* a, ii* sortie)
{
    if (ii_est_nul(&occ)) {
        *sortie = ii{};
        sortie->flags = II_NUL;
        return false;
    }
    return cpt::lien(base, &occ, a, sortie);
}

// A null flag counts as false, whatever number is read with it.
bool vrai(bd_base* base, const ii& occ, const meta_attr* a)
{
    bool nul = false;
    return cpt::lire_entier(base, &occ, a, &nul) != 0 && !nul;
}

// Reads each sequence number once, before the sort, so that comparing costs no repository read.
// The sort is stable: members numbered 20, 10, 10 come out as 10, 10, 20, the two tens in the
// order of the link.
std::vector<ii> par_sequence(bd_base* base, const ii& occ, const meta_attr* lien, const meta_attr* sequence)
{
    std::vector<std::pair<uint32_t, ii>> t;
    for (const ii& x : ii_membres(base, &occ, lien)) t.emplace_back(cpt::lire_entier(base, &x, sequence), x);
    std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ii> r;
    for (const auto& p : t) r.push_back(p.second);
    return r;
}

namespace {

/* A value copied from one occurrence to another of the same concept. */
void copier(bd_base* base, const ii& source, const ii& cible, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, &source, a, &v);
    // A null is copied too, so on a replaced view it clears the old value.
    bdut_modifier(base, &cible, a, &v);
}

// Writes one report line about g.source. The text comes from g.liste, so one index has a wording
// for generating and another for validating, and it serves as the format that receives the table's
// name.
void message(generation& g, uint32_t index)
{
    bd_valeur nom{};
    bdut_consulter(g.base, &g.source, m().t_nom, &nom);
    std::string f = liste_texte(g.liste, index);
    es_ecrire_fmt(ctx(), g.rapport, f.c_str(), &nom);
    bd_mem_incr_decr(ctx(), &nom, 0);
}

/* Another table of the schema and owner than `sauf` whose attribute holds `t`. */
bool autre_table(const generation& g, const ii& user, const ii& sauf, const meta_attr* a, const std::string& t)
{
    for (const ii& x : ii_membres(g.base, &g.schema, m().s_tables)) {
        // The view about to be replaced is passed over, or its own code would block its
        // replacement. A null `sauf` means there is no such view and nothing is passed over.
        if (!ii_est_nul(&sauf) && x.objet == sauf.objet) continue;
        ii u{};
        // Owners agree when both are absent or both are the same user; an owned table and an
        // unowned one do not meet.
        bool a_user = lien(g.base, x, m().t_user, &u);
        if (a_user != !ii_est_nul(&user) || (a_user && u.objet != user.objet)) continue;
        bool nul = false;
        // A null attribute reads as "", so `nul` keeps it from matching an empty text.
        if (texte(g.base, x, a, &nul) == t && !nul) return true;
    }
    return false;
}

// Rebuilds the columns instead of matching old with new: the old ones are destroyed, then the
// sub-table's are copied in sequence order. Links to super columns and derivations are not copied;
// they stay on the sub-table, where regle_former reads them.
void colonnes_creer(generation& g, const ii& vue)
{
    for (const ii& c : ii_membres(g.base, &vue, m().t_colonnes)) bdut_detruire(g.base, &c);
    for (const ii& c : par_sequence(g.base, g.source, m().t_colonnes, m().c_sequence)) {
        ii n{};
        bdut_add(g.base, &n, m().colonne);
        // The caller must pass a record whose schema is the view's own, not the one the run was
        // started on.
        cpt::ecrire_lien(g.base, &n, m().c_schema, &g.schema);
        cpt::ecrire_lien(g.base, &n, m().c_table, &vue);
        for (const meta_attr* a : {m().c_domaine, m().c_nom, m().c_code, m().c_alias, m().c_sequence, m().c_longueur,
                                   m().c_decimales, m().c_gabarit, m().c_defaut, m().c_null, m().c_notice})
            copier(g.base, c, n, a);
    }
}

// Finds the super table, settles the view's schema and owner, looks for an obstacle, then writes
// the view and its rule. Every refusal prints one message and returns before the first write, so a
// refused candidate changes nothing and the run goes on with the next.
void candidat_traiter(generation& g, const ii& source)
{
    g.source = source;
    // Gaps are remembered per view: left over from the last candidate, they would silence the same
    // gap in this one.
    g.manques.clear();
    g.manques_annonces = false;
    if (!lien(g.base, source, m().t_su, &g.super)) {
        message(g, M_SANS_SUPER);
        return;
    }
    ii schema{}, user{};
    lien(g.base, g.super, m().t_schema, &schema);
    lien(g.base, g.super, m().t_user, &user);
    // A super table without a schema falls back on the schema the run was started on.
    if (ii_est_nul(&schema)) schema = g.schema;
    // The copy carries the view's schema to autre_table and colonnes_creer, while g.schema keeps
    // the starting one for the next candidate.
    generation gs = g;
    gs.schema = schema;
    /* The repository keeps table names unique in a schema whatever the
    ** owner: a table of another owner with the view's name blocks it as one
    ** of its own would, or the end of the run would refuse every view. */
    bd_valeur nom{};
    bdut_consulter(g.base, &source, m().t_nom, &nom);
    a_la_sortie nom_liberer([&] { bd_mem_incr_decr(ctx(), &nom, 0); });
    ii vue{};
    // Still null after the loop, it means a new view; otherwise it is the table of that name and
    // owner.
    vue.flags = II_NUL;
    bool autre_proprietaire = false;
    for (const ii& x : ii_membres(g.base, &schema, m().s_tables)) {
        bd_valeur n{};
        bdut_consulter(g.base, &x, m().t_nom, &n);
        const bool meme_nom = !(n.flags & BD_VAL_NUL) && bd_compare(ctx(), &n, &nom) == 0;
        bd_mem_incr_decr(ctx(), &n, 0);
        if (!meme_nom) continue;
        ii u{};
        bool a_user = lien(g.base, x, m().t_user, &u);
        if (a_user != !ii_est_nul(&user) || (a_user && u.objet != user.objet)) {
            autre_proprietaire = true;
            continue;
        }
        vue = x;
        break;
    }
    if (autre_proprietaire || (!ii_est_nul(&vue) && !vrai(g.base, vue, m().t_vue))) {
        message(g, M_MEME_NOM);
        return;
    }
    bool nul = false;
    std::string code = texte(g.base, source, m().t_code, &nul);
    // A null code, like a null alias below, cannot collide and is not searched for.
    if (!nul && autre_table(gs, user, vue, m().t_code, code)) {
        message(g, M_MEME_CODE);
        return;
    }
    std::string alias = texte(g.base, source, m().t_alias, &nul);
    if (!nul && autre_table(gs, user, vue, m().t_alias, alias)) {
        message(g, M_MEME_ALIAS);
        return;
    }
    // Reported before the writes, because a new view is no longer null once bdut_add has filled
    // `vue`.
    message(g, ii_est_nul(&vue) ? M_AJOUTEE : M_REMPLACEE);
    if (g.options->generer) {
        // Schema, owner and view flag are set on a new view only: a replaced one was found by the
        // first two and has passed the test of the third.
        if (ii_est_nul(&vue)) {
            bdut_add(g.base, &vue, m().table);
            cpt::ecrire_lien(g.base, &vue, m().t_schema, &schema);
            if (!ii_est_nul(&user)) cpt::ecrire_lien(g.base, &vue, m().t_user, &user);
            cpt::ecrire_entier(g.base, &vue, m().t_vue, 1);
        }
        for (const meta_attr* a : {m().t_nom, m().t_code, m().t_alias, m().t_notice}) copier(g.base, source, vue, a);
        gs.schema = schema;
        colonnes_creer(gs, vue);
    }
    // Formed in both modes, since it is the forming that reports missing information; a validation
    // then drops the text.
    std::string regle = regle_former(g);
    if (g.options->generer) {
        bd_valeur v{};
        v.type = m().t_regle->pmtype;
        // A rule that from_str cannot convert is stored as null.
        if (regle.empty() || from_str(ctx(), bd_val(&v), v.type, regle.c_str()) != 0) v.flags = BD_VAL_NUL;
        bdut_modifier(g.base, &vue, m().t_regle, &v);
    }
    if (g.manques_annonces) es_ecrire_fmt(ctx(), g.rapport, "$n");
}

/* ---- dialog 21720 ---------------------------------------------------------- */

enum : int32_t { I_LISTE = 8, I_COCHE = 9, I_PROPRIETAIRE = 10, I_VALIDER = 11 };

// What the dialog procedure works on. The result stays 0 unless one of the two run buttons ends
// the dialog.
struct dlg_donnees {
    std::vector<vue_candidat>* candidats;
    vues_options* options;
    int resultat;
};

// Item 1 generates and I_VALIDER validates; both stay disabled until a candidate is ticked, so
// that an empty run cannot be asked for.
void boutons(fenetre dlg, const dlg_donnees* d)
{
    bool un = std::any_of(d->candidats->begin(), d->candidats->end(), [](const vue_candidat& c) { return c.choisi; });
    dlg_enable_item(dlg, 1, un);
    dlg_enable_item(dlg, I_VALIDER, un);
}

int vues_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* d = reinterpret_cast<dlg_donnees*>(fen_get_data(dlg, 0));
    if (!d) return 0;
    auto& c = *d->candidats;
    // The check-list helper sees each event first; the switch gets those it does not take.
    if (liste_cochee_evenement(dlg, e, I_LISTE, I_COCHE, c, [&] { boutons(dlg, d); })) return 1;
    switch (e->w[0]) {
    case EV_CREER:
        liste_set(dlg, I_LISTE, int32_t(c.size()));
        dlg_set_porte(dlg, I_PROPRIETAIRE, d->options->avec_proprietaire);
        boutons(dlg, d);
        return 1;
    case EV_LISTE_COLONNES:
        // Each column starts where the last one ends: 0 + 20 = 20, then 20 + 160 = 180.
        // EV_LISTE_TEXTES must add its texts in this same order.
        liste_add_column(dlg, I_LISTE, 0, 20, LISTE_COL_COCHE, "");
        liste_add_column(dlg, I_LISTE, 20, 160, 0, liste_texte(LISTE_GENERER, 8).c_str());
        liste_add_column(dlg, I_LISTE, 180, 160, 0, liste_texte(LISTE_GENERER, 9).c_str());
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t l = int32_t(e->w[2]);
        if (l < 0 || size_t(l) >= c.size()) return 1;
        liste_add_text_bool(dlg, I_LISTE, c[size_t(l)].choisi);
        liste_add_text_str(dlg, I_LISTE, c[size_t(l)].nom.c_str());
        liste_add_text_str(dlg, I_LISTE, c[size_t(l)].sous_schema.c_str());
        return 1;
    }
    case EV_ITEM:
        switch (e->w[1]) {
        case 1:
        case I_VALIDER:
            d->options->avec_proprietaire = dlg_get_porte(dlg, I_PROPRIETAIRE);
            // The two buttons differ in this alone: item 1 asks for the views to be written.
            d->options->generer = e->w[1] == 1;
            d->resultat = 1;
            dlg_terminer(dlg);
            return 1;
        case 2:
            d->resultat = 0;
            return 0;
        default: return 0;
        }
    default:
        return 0;
    }
}

}  // namespace

}  // namespace vues

using namespace vues;

// Keeps the sub-schemas whose category is 3, a null one being left out. Sorting by name is stable,
// so tables of the same name stay in the order of their sub-schemas.
std::vector<vue_candidat> vues_candidats(bd_base* base, const ii* schema)
{
    std::vector<vue_candidat> r;
    for (const ii& s : ii_membres(base, schema, m().s_sous)) {
        bool nul = false;
        if (cpt::lire_entier(base, &s, m().s_categorie, &nul) != 3 || nul) continue;
        std::string nom_s = texte(base, s, m().s_nom);
        for (const ii& t : ii_membres(base, &s, m().s_tables)) {
            if (!vrai(base, t, m().t_maitresse)) continue;
            vue_candidat c;
            c.table = t;
            c.nom = texte(base, t, m().t_nom);
            c.sous_schema = nom_s;
            r.push_back(c);
        }
    }
    std::stable_sort(r.begin(), r.end(), [](const vue_candidat& a, const vue_candidat& b) { return a.nom < b.nom; });
    return r;
}

int vues_dlg(fenetre parent, std::vector<vue_candidat>* candidats, vues_options* o)
{
    dlg_donnees donnees{candidats, o, 0};
    // The dialog is given the bytes of this pointer, not the record. The record lives in this
    // call, which is enough because the dialog is modal and over when dlg_creer2 returns.
    dlg_donnees* adresse = &donnees;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_VUES, DLG_MODAL, &vues_dlg_proc, sizeof adresse, &adresse) != 0)
        return 0;
    return donnees.resultat;
}

// Returns 1 when the run went to its end, even if candidates were refused, and 0 when the report
// could not be opened or a repository error was dealt with.
int vues_generer_exec(bd_base* base, const ii* schema, const std::vector<vue_candidat>& candidats,
                      const vues_options& o, int32_t id_racine)
{
    uint32_t liste = o.generer ? LISTE_GENERER : LISTE_VALIDER;
    es_flux rapport{};
    std::string titre = liste_texte(liste, M_TITRE);
    if (es_ouvrir2(ctx(), nullptr, &rapport, ES_RAPPORT, 0x2800, nullptr, titre.c_str()) != 0) return 0;
    generation g{base, *schema, {}, {}, &rapport, {}, {}, false, &o, liste, id_racine};
    try {
        erreur_cadre cadre(ctx());
        wait_rec attente;
        wait_init(ctx(), &attente);
        // The guards declared here are undone in reverse order, on an exception too: transaction,
        // propagation, then cursor.
        a_la_sortie curseur([&] { wait_exec(&attente, 2); });
        a_la_sortie propagation([&] { propagation_auto_active = 1; });
        bd_log_garde transaction(base, nullptr);
        for (const vue_candidat& c : candidats)
            if (c.choisi) candidat_traiter(g, c.table);
        // Switched off just before transaction.fin(); the guard above sets it back to 1.
        propagation_auto_active = 0;
        transaction.fin();
    } catch (const erreur_qor& e) {
        // The guards have already run here. The report is dropped because its lines speak of views
        // that were taken back; an error process_db_error does not accept goes on to the caller.
        es_abandonner(ctx(), &rapport);
        data_base_switch(base);
        if (process_db_error(e.code, nullptr)) return 0;
        throw;
    }
    es_fermer2(ctx(), &rapport);
    return 1;
}

void vues_generer(bd_base* base, const ii* schema)
{
    // Decides how the FROM clause writes an owner: 6 puts it in single quotes, while another
    // number, such as the 0 kept when the schema names no target, leaves it bare.
    int32_t racine = 0;
    ii sgbd{};
    if (lien(base, *schema, m().s_sgbd, &sgbd)) {
        cible_catalogue_entree e{};
        // A target the catalogue does not know ends the command before the dialog opens.
        if (!cible_trouver(&e, int32_t(cpt::lire_entier(base, &sgbd, m().sg_id)))) return;
        racine = e.id_racine;
    }
    std::vector<vue_candidat> candidats = vues_candidats(base, schema);
    vues_options o;
    if (!vues_dlg(fen_get_top(ctx(), FEN_DOCUMENT), &candidats, &o)) return;
    vues_generer_exec(base, schema, candidats, o, racine);
}
