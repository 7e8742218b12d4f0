/*
** modeller/shell/appli_triggers.cpp  --  the start-up registrations: triggers and traps of the shell
**
** Three groups, registered once per modeller run: the views (diagram titles,
** pages, fonts and window geometry follow the data), the start-up group (new
** occurrences get their defaults, display settings reach the windows, a
** changed key structure makes the schema unverified, representation settings
** spread over a schema tree) and the chunks (loaded chunks, locks, titles).
** Every trigger the shell registers is kept in a book and removed when the
** run ends; every trap chains to the handler it replaced.
**
** Interface (appli.h):  trig_vues_installer, trig_demarrage_installer,
**                       trig_chunks_installer, trig_shell_liberer, trig_occ_nouvelle,
**                       operation_en_cours
*/
#include "modeller/commands/commandes.h"
#include "modeller/shell/appli.h"
#include "modeller/behaviour/comportement.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/integration/scopes/portees.h"
#include "modeller/modelfile/depot.h"
#include "modeller/relational/relationnel.h"
#include "modeller/screens/physique/physique.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

// Changes made in the repository are turned here into window redraws, new titles, refreshed view
// settings and reset schema flags. The installers pass concept and attribute names to
// `enregistrer`, which resolves them, adds the trigger and notes its handle for
// trig_shell_liberer. When a trigger fires, its procedure finds the representation, schema or
// diagrams concerned, then updates windows or writes back to the base. Several procedures return
// at once while operation_en_cours is nonzero, so a long operation must reset it when it ends.
uint32_t operation_en_cours = 0;

namespace {

// The list is a local static so that it exists at the first call, whichever file notes a handle
// first.
std::vector<hmem>& livre()
{
    static std::vector<hmem> l;
    return l;
}

/* Registers `proc` for `masque` on the concepts and the "concept.attribute" names given. */
hmem enregistrer(uint32_t masque, bd_trig_proc proc, std::initializer_list<const char*> comps,
                 std::initializer_list<const char*> attrs)
{
    std::vector<const meta_comp*> c;
    std::vector<const meta_attr*> a;
    for (const char* n : comps) c.push_back(shell::comp(n));
    for (const char* n : attrs) {
        // Splits at the first point: in "represent.nom" it is found at 9, giving concept
        // "represent" and attribute "nom". The point is required, because without it both halves
        // would be the whole string.
        std::string s = n;
        size_t point = s.find('.');
        a.push_back(shell::attr(s.substr(0, point).c_str(), s.substr(point + 1).c_str()));
    }
    hmem h = 0;
    contexte_module* ctx = qor_ctx();
    // The bits of `masque`, not the lists themselves, choose the form of the call. Names given in
    // a list whose bit is absent are resolved but not passed on, so a new registration must keep
    // its mask and lists in agreement. Counts go in negated, each followed by its array, concepts
    // before attributes.
    bool lc = masque & BD_TRIG_LISTE_COMPS, la = masque & BD_TRIG_LISTE_ATTRS;
    if (lc && la) h = bd_trig_add(ctx, masque, proc, -int(c.size()), c.data(), -int(a.size()), a.data());
    else if (lc) h = bd_trig_add(ctx, masque, proc, -int(c.size()), c.data());
    else if (la) h = bd_trig_add(ctx, masque, proc, -int(a.size()), a.data());
    else h = bd_trig_add(ctx, masque, proc);
    return shell::trig_noter(h);
}

/* The representation of an occurrence: itself, or the schema that owns it. */
bool representation_de(bd_base* base, const ii* occ, const meta_comp* c, ii* sortie)
{
    // A `repres_velq` is its own representation, a `represent` reaches it through le_role, and
    // other concepts go through their owner link. The result is false when the concept has no such
    // link or the join fails, and callers use `sortie` only after true.
    if (c == shell::comp("repres_velq")) {
        *sortie = *occ;
        return true;
    }
    if (c == shell::comp("represent")) return bdut_join(base, occ, shell::attr("represent", "le_role"), sortie);
    return c && c->pmetoile && bdut_join(base, occ, c->pmetoile, sortie);
}

/* The window of the occurrence's representation is marked for redrawing. */
void fenetre_redessiner(trig_appel* t)
{
    // Only asks for a repaint, and changes no data. A representation without a window record, or
    // whose window is not there, is passed over.
    if (operation_en_cours) return;
    ii r{};
    if (!representation_de(t->base, t->occurrence, t->comp, &r)) return;
    if (fen_repres* f = fen_repres_de_repres(t->base, &r); f && f->fenetre && fen_existe(f->fenetre))
        fen_invalide(f->fenetre);
}

void trig_fonte_notice(trig_appel* t)
{
    // A replayed event or a destroyed occurrence is left alone; otherwise the changed attribute is
    // applied through fonte_notice_set.
    if (shell::trig_rejoue(t) || (t->statut == BD_STATUT_DETRUIT)) return;
    fonte_notice_set(t->base, t->occurrence, t->attribut);
}

// Clears bit 0x2 of `etats` in the windows of this base whose root representation is the changed
// one. A change of mot_passe_maj clears it whatever the value; the other registered attribute does
// so only when it receives a non-null value.
void trig_mot_de_passe(trig_appel* t)
{
    if (shell::trig_rejoue(t)) return;
    fen_repres* tous[1024];
    // The returned count is capped at the size of the array, so the loop stays inside `tous` even
    // if more windows are reported.
    uint32_t n = std::min<uint32_t>(fen_repres_enumerer(tous, 1024), 1024);
    bool efface = t->attribut == shell::attr("repres_velq", "mot_passe_maj") || (t->valeur && !(t->valeur->flags & BD_VAL_NUL));
    for (uint32_t i = 0; i < n && efface; ++i)
        if (tous[i]->base == t->base && tous[i]->repres_racine.objet == t->occurrence->objet) tous[i]->etats &= ~uint32_t(0x2);
}

// A setting on the representation concerns all its diagrams, so it is fanned out to each of them;
// a setting on a diagram goes straight to vue_parametres_maj.
void trig_vue_parametres(trig_appel* t)
{
    if (operation_en_cours) return;
    if (t->comp == shell::comp("repres_velq")) {
        if (shell::trig_rejoue(t)) return;
        // The diagrams are collected first and updated once the enumeration is closed, so no
        // enumeration is open while the settings are applied.
        std::vector<ii> diagrammes;
        ii_enum e;
        ii d{};
        ii_enum_debut(t->base, &e, 0, t->occurrence, shell::attr("repres_velq", "les_diagramme"), &d);
        while (ii_enum_suivant(&e)) diagrammes.push_back(d);
        ii_enum_fin(&e);
        for (const ii& x : diagrammes) vue_parametres_maj(t->base, &x, t->attribut, t->valeur);
        return;
    }
    vue_parametres_maj(t->base, t->occurrence, t->attribut, t->valeur);
}

// Null does not count as false. A null flag therefore gets an explicit 0 from ecrire_faux, a 1 is
// overwritten with 0, and a 0 is left as it is.
bool valeur_fausse(const bd_valeur& v)
{
    return !(v.flags & BD_VAL_NUL) && shell::entier_de(v) == 0;
}

void ecrire_faux(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    // The test must come before the release on the next line, which gives back the value it reads.
    // Writing only when needed avoids a change to the base that alters nothing.
    bool deja = valeur_fausse(v);
    bd_mem_incr_decr(base->ctx, &v, 0);
    if (!deja) shell::ecrire_entier(base, occ, a, 0);
}

/* The link of an occurrence, read as it was before the transaction when the
** occurrence was destroyed in it. */
bool lien_lu(bd_base* base, const ii* occ, const meta_attr* a, bool detruite, ii* sortie)
{
    // For a surviving occurrence the ordinary join is enough; only a destroyed one needs the old
    // value from the log.
    if (!detruite) return bdut_join(base, occ, a, sortie);
    bd_valeur v{};
    bd_log_consulter_pii(base, occ, a, &v);
    // An old value that was null gives 0, and the function then returns false. The identifier is
    // copied out here because bd_val_ancien points into the value that is released next.
    db_objet cible = (v.flags & BD_VAL_ANCIEN_NUL) ? 0 : *static_cast<const db_objet*>(bd_val_ancien(&v));
    bd_log_liberer(base->ctx, &v);
    *sortie = ii{};
    sortie->type = bd_type_ii();
    ii_poser(sortie, cible);
    return cible != 0;
}

/* Looked up once per meta-model: a reverse fires this for every key member and direction link. */
cpt::ref_comp V_COMBINAISON{"combinaison"}, V_COMB_COLN{"comb_coln"}, V_COMB_DIR{"comb_dir"};
cpt::ref_attr V_COLN_CLE{"comb_coln", "le_combinaison"}, V_DIR_CLE{"comb_dir", "le_combinaison"},
    V_CATEGORIE{"combinaison", "categorie"}, V_VERIFIE{"repres_velq", "s_est_verifie"},
    V_CLE_GENERE{"repres_velq", "s_cle_genere"};

/* Which of a schema's two flags this trigger pass found or made false
** (bit 1 verified, bit 2 keys generated): the events of an import's every
** key member and direction reach one schema, and no trigger sets either
** flag back (a validation or a generation does, outside the passes). */
cpt::memo_passe<uint8_t> g_faux;

// Finds the schema that owns the changed occurrence and makes its verified flag false. Its
// keys-generated flag is made false too, unless the event belongs to a combination of category 2,
// 3, 5, 6 or 7. Events on tables, connectors, choices and directions carry no combination, so they
// concern both flags.
void trig_schema_verifie(trig_appel* t)
{
    if (operation_en_cours) return;
    bd_base* base = t->base;
    bool detruite = t->statut == BD_STATUT_DETRUIT;
    const meta_comp* c = t->comp;
    ii schema{};
    if (!c->pmetoile || !lien_lu(base, t->occurrence, c->pmetoile, detruite, &schema)) return;
    // The schema may have been destroyed along with the occurrence, and then there is no flag left
    // to write.
    if (!bd_pii_existe(base, &schema)) return;
    auto* faux = g_faux.de(base, passe_numero());
    // Stands in when there is no memo for this pass: both flags then look untouched, and
    // ecrire_faux does the checking each time.
    uint8_t rien = 0;
    uint8_t& deja = faux ? (*faux)[schema.objet] : rien;
    // With the memo, a key member of category 2 takes `deja` from 0 to 1, a table event in the
    // same pass takes it from 1 to 3, and later events for that schema stop here.
    if (deja == 3) return;
    /* The combination whose category decides whether keys are concerned. */
    ii combinaison{};
    bool a_comb = false;
    if (c == V_COMBINAISON()) {
        combinaison = *t->occurrence;
        a_comb = true;
    } else if (c == V_COMB_COLN()) {
        a_comb = lien_lu(base, t->occurrence, V_COLN_CLE(), detruite, &combinaison);
    } else if (c == V_COMB_DIR()) {
        a_comb = lien_lu(base, t->occurrence, V_DIR_CLE(), detruite, &combinaison);
    }
    // Starts true so that an event without a combination, or one whose category is null, still
    // counts as a change to the keys.
    bool cles = true;
    if (a_comb) {
        bd_valeur v{};
        bd_log_consulter_pii(base, &combinaison, V_CATEGORIE(), &v);
        // A destroyed combination is judged by the category it had before, a living one by its
        // present value; the null test and the copy below must pick the same side.
        bool nul = (detruite ? (v.flags & BD_VAL_ANCIEN_NUL) : (v.flags & BD_VAL_NUL)) != 0;
        uint32_t cat = 0;
        // At most four bytes are copied into a zeroed word, so a shorter category also reads
        // correctly on a little-endian machine: a two-byte 5 gives 5.
        if (!nul) std::memcpy(&cat, detruite ? bd_val_ancien(&v) : bd_val(&v), std::min<size_t>(4, v.type->longueur));
        bd_log_liberer(base->ctx, &v);
        if (!nul && (cat == 2 || cat == 3 || cat == 5 || cat == 6 || cat == 7)) cles = false;
    }
    if (!(deja & 1)) ecrire_faux(base, &schema, V_VERIFIE());
    deja |= 1;
    /* A foreign-key tool writes this flag itself in the transaction whose keys it changes. */
    if (cles && !(deja & 2) && !fk_fusion_en_cours) {
        ecrire_faux(base, &schema, V_CLE_GENERE());
        // Set only when the flag was really handled. An event skipped because of its category or a
        // running key tool leaves the bit clear, so a later event of the same pass can still reset
        // the flag.
        deja |= 2;
    }
}

void trig_fonte_numero(trig_appel* t) { fenetre_redessiner(t); }
void trig_caract_affichage(trig_appel* t) { fenetre_redessiner(t); }
void trig_connecteur_bouts(trig_appel* t) { fenetre_redessiner(t); }
void trig_presentation_options(trig_appel* t) { fenetre_redessiner(t); }
void trig_local_nom(trig_appel*) {}

/* A representation setting spreads over the whole schema tree it belongs to. */
void trig_repres_propager(trig_appel* t)
{
    bd_base* base = t->base;
    // Writes are made only in the trigger phase of a transaction, and a destroyed occurrence or a
    // missing value leaves nothing to copy.
    if (base->trans_etat != BD_ETAT_TRIGGERS || t->statut == BD_STATUT_DETRUIT || !t->valeur) return;
    // Tells which side carries the setting: when it is on `represent`, each member's le_represent
    // link must be followed to reach the occurrence to write.
    bool modele = t->comp == shell::comp("represent");
    ii schema{}, racine{};
    if (!representation_de(base, t->occurrence, t->comp, &schema)) return;
    // Starting from the root makes the setting reach parents and siblings as well as the schemas
    // below the changed one.
    schema_racine_get(base, &racine, &schema);
    hmem famille = bd_allouer_vec_repvlq(base, &racine);
    // Frees the vector on every way out, including an exception raised by one of the writes.
    a_la_sortie liberer([&] { vec_liberer(base->ctx, famille); });
    const meta_attr* le_represent = shell::attr("repres_velq", "le_represent");
    for (uint32_t i = 0; i < vec_get_nb(base->ctx, famille); ++i) {
        ii membre{};
        membre.type = bd_type_ii();
        ii_poser(&membre, *static_cast<db_objet*>(vec_get_ptr(base->ctx, famille, i)));
        ii cible = membre;
        if (modele && !bdut_join(base, &membre, le_represent, &cible)) continue;
        // The occurrence that fired the event already holds the value.
        if (cible.objet == t->occurrence->objet) continue;
        bd_valeur v{};
        bdut_consulter(base, &cible, t->attribut, &v);
        bd_valeur nouvelle{};
        bd_bd_dupl(base->ctx, &nouvelle, t->valeur);
        // The comparison also ends the propagation: if a write below fires this trigger again, the
        // members already holding the value are skipped. With a unit changed from 1 to 2 in A,
        // schemas B and C are written once and then compare equal.
        bool egal = bd_compare(base->ctx, &v, &nouvelle) == 0;
        bd_mem_incr_decr(base->ctx, &v, 0);
        if (egal) continue;
        // The reference is added only for a member that is about to be written, hence after the
        // equality test. The change mark copied from the event's value is then removed, so that
        // the write starts from an unmarked value.
        bd_mem_incr_decr(base->ctx, &nouvelle, 1);
        nouvelle.flags &= ~uint32_t(BD_VAL_CHANGE);
        bdut_modifier(base, &cible, t->attribut, &nouvelle);
    }
}

// Window titles are refreshed for the whole project, since the event may come from a `represent`
// or a `repres_velq`. Screen titles are refreshed only for the latter, because ecran_titres_maj is
// given the occurrence itself.
void trig_repres_titre(trig_appel* t)
{
    if (operation_en_cours) return;
    ii projet{};
    bd_get_ii_projet_from_ii(t->base, &projet, t->occurrence);
    fen_titres_maj(t->base, &projet);
    if (t->comp == shell::comp("repres_velq")) ecran_titres_maj(t->base, t->occurrence);
}

// Acts only on a shared base and when the diagram becomes shown: a missing or zero value returns
// before any join. The whole representation is then preloaded, not just the diagram.
void trig_diagramme_montre(trig_appel* t)
{
    if (!t->base->partage || !t->valeur || shell::entier_de(*t->valeur) == 0) return;
    ii r{};
    if (bdut_join(t->base, t->occurrence, shell::attr("diagramme", "le_repres_velq"), &r)) repres_precharger(t->base, &r);
}

/* ---- traps: each chains to the handler it replaced ---- */

bd_trap_proc g_chunk_ajoute = nullptr, g_verrou = nullptr;

using trap_verrou_fn = void (*)(bd_base*, const ii*, uint32_t);
using trap_chunk_fn = void (*)(bd_base*, const ii*);

// Has the form hierarchie_parcourir_occ expects of a callback. Attribute and value are null
// because no single setting has changed.
void diagramme_relire(bd_base* base, const ii* d, int, void*)
{
    vue_parametres_maj(base, d, nullptr, nullptr);
}

// The order matters for a representation: its scopes are rewritten before the earlier handlers see
// the chunk, and its diagrams are reread only after those handlers have run. Other chunks just go
// down the chain.
void trap_chunk_ajoute(bd_base* base, const ii* chunk)
{
    bool representation = ii_to_pmcomp(base, chunk->objet) == shell::comp("repres_velq");
    if (representation) {
        /* Scopes that cannot be written (a chunk this session may not
        ** change) stay as stored: the chained handlers must still run. */
        try {
            erreur_cadre cadre(base->ctx);
            schema_portees_reecrire(base, chunk);
        } catch (const erreur_qor&) {
        }
    }
    reinterpret_cast<trap_chunk_fn>(g_chunk_ajoute)(base, chunk);
    if (!representation) return;
    hierarchie_parcourir_occ(base, chunk, 4, &diagramme_relire, nullptr);
}

// The replaced handlers run first, so the titles are rebuilt from the state they leave behind.
void trap_verrou(bd_base* base, const ii* chunk, uint32_t mode)
{
    reinterpret_cast<trap_verrou_fn>(g_verrou)(base, chunk, mode);
    fen_titres_maj(base, chunk);
    ecran_titres_maj(base, chunk);
}

// `cellule` receives the handler being replaced, which the trap procedures call without a null
// test. Each trap therefore needs a cell of its own, kept for as long as the trap is installed.
void trap(int32_t code, bd_trap_proc handler, bd_trap_proc* cellule)
{
    bd_trap_add(qor_ctx(), code, handler, cellule);
}

}  // namespace

namespace shell {
// Returns the handle unchanged so that it can wrap a registration, as `enregistrer` does. A zero
// handle is passed through but not noted, so there is nothing to delete for it later.
hmem trig_noter(hmem h)
{
    if (h) livre().push_back(h);
    return h;
}
}  // namespace shell

void trig_shell_liberer()
{
    vues_triggers_liberer();
    sequence_suivante_oublier();
    contexte_module* ctx = qor_ctx();
    std::vector<hmem> l;
    // Emptying the book before the deletions means a second call finds nothing to delete, and the
    // next run starts with an empty list even when the function leaves early below.
    l.swap(livre());
    // Without a context there is nothing to delete the triggers from, so the handles are simply
    // dropped.
    if (!bd_contexte_ou_nul(ctx)) return;
    for (hmem h : l) bd_trig_del(ctx, h);
}

namespace {

/* A NewEra diagram shows its representation's title block: one is made for
** a new diagram that has none among its graphics. */
void cartouche_newera(bd_base* b, const ii* diagramme)
{
    ii repres{};
    // A diagram not yet linked to a representation gets no title block, since there would be
    // nothing to attach it to.
    if (!bdut_join(b, diagramme, shell::attr("diagramme", "le_repres_velq"), &repres)) return;
    const meta_comp* rg_cartouche = shell::comp("rg_cartouche");
    const meta_attr* role = shell::attr("rep_graphique", "le_role");
    bool trouve = false;
    {
        // The inner block closes the enumeration before anything is added to the base further
        // down.
        ii_enum e;
        ii g{};
        ii_enum_debut(b, &e, 0, diagramme, shell::attr("diagramme", "les_rep_graphique"), &g);
        a_la_sortie fin([&] { ii_enum_fin(&e); });
        while (!trouve && ii_enum_suivant(&e)) {
            ii r{};
            // A graphic without a role makes the join fail and is passed over; the search stops at
            // the first one whose role is a title block.
            trouve = bdut_join(b, &g, role, &r) && ii_to_pmcomp(b, r.objet) == rg_cartouche;
        }
    }
    if (trouve) return;
    ii cartouche{};
    bdut_add(b, &cartouche, shell::comp("cartouche"));
    shell::ecrire_lien(b, &cartouche, shell::attr("cartouche", "le_repres_velq"), &repres);
}

}  // namespace

void trig_occ_nouvelle(trig_appel* t)
{
    // Only creation counts: the registration may deliver other events, and giving defaults again
    // would overwrite what the user has set since.
    if (operation_en_cours || t->statut != BD_STATUT_CREE) return;
    occ_nouvelle_init(t->base, t->occurrence);
    // The mode is tested as a bit because mode_travail can hold several. The general defaults
    // above are given in every mode, before the title block is looked for.
    if ((mode_travail & MODE_NEWERA) && ii_to_pmcomp(t->base, t->occurrence->objet) == shell::comp("diagramme"))
        cartouche_newera(t->base, t->occurrence);
}

void trig_vues_installer()
{
    enregistrer(20488, &trig_fonte_notice, {}, {"represent.fonte_not"});
    enregistrer(20488, &trig_mot_de_passe, {}, {"repres_velq.mot_passe_maj", "repres_velq.mp_prem_sauve"});
    /* Titles, pages, fonts, window geometry and the transaction traps of the views. */
    vues_triggers_installer();
    trap_modele_installer();
}

void trig_demarrage_installer()
{
    enregistrer(41089, &trig_occ_nouvelle, {"projet", "represent", "repres_velq", "diagramme"}, {});
    enregistrer(21000, &trig_vue_parametres, {},
                {"repres_velq.s_cle_genere", "repres_velq.s_opt_itc_col", "repres_velq.s_gen_appl",
                 "repres_velq.s_sgbd", "diagramme.s_cadrer_auto", "diagramme.s_prefix_col_alig",
                 "diagramme.s_repl_colonne", "diagramme.s_repl_libelle", "diagramme.s_spec_montre",
                 "diagramme.s_action_montre", "diagramme.s_caract_montre", "diagramme.s_cspec_montre",
                 "diagramme.s_cchoix_montre", "diagramme.s_lspec_montre", "diagramme.s_lchoix_montre",
                 "diagramme.s_ldirc_montre", "diagramme.s_ldirp_montre", "diagramme.s_lconn_montre",
                 "diagramme.s_cdirc_montre", "diagramme.s_cdirp_montre", "diagramme.s_no_dir_mon",
                 "diagramme.s_coln_copie_montre", "diagramme.s_cle_etran_montre", "diagramme.s_ident_montre",
                 "diagramme.s_colonne_montre"});
    enregistrer(21000, &trig_vue_parametres, {},
                {"diagramme.s_desc_col_extra", "diagramme.s_desc_tab_extra", "diagramme.s_user_montre",
                 "diagramme.s_ndx_uniq_montre", "diagramme.s_ndx_cat_montre", "diagramme.s_index_montre",
                 "diagramme.s_gabarit_montre", "diagramme.s_defaut_montre", "diagramme.s_nul_poss_montre",
                 "diagramme.s_longueur_montre", "diagramme.s_type_montre", "diagramme.s_domaine_montre"});
    enregistrer(21000, &trig_vue_parametres, {},
                {"diagramme.s_neighor_copied", "diagramme.s_anchor_notused", "diagramme.s_anchor_copied",
                 "diagramme.s_levelanchor", "diagramme.s_levelname", "diagramme.s_levelno", "diagramme.s_viewpoint",
                 "diagramme.s_colonne_caract"});
// The same fifteen connector-end attributes go into two registrations with different masks;
// keeping them in one macro keeps the two lists equal.
#define BOUTS                                                                                                        \
    "diagramme.s_bout_dependant", "diagramme.s_bout_enfant", "diagramme.s_bout_max_n", "diagramme.s_bout_max_1",    \
        "diagramme.s_bout_min_n", "diagramme.s_bout_min_1", "diagramme.s_bout_min_0", "diagramme.s_pos_enfant_g",  \
        "diagramme.s_connect_div", "diagramme.s_pos_conn_g", "diagramme.s_max_montre_g", "diagramme.s_min_montre_g", \
        "diagramme.s_pos_conn_t", "diagramme.s_max_montre_t", "diagramme.s_min_montre_t"
    enregistrer(20488, &trig_connecteur_bouts, {}, {BOUTS});
    // Many of these attributes are also registered with trig_vue_parametres above. That one
    // updates the settings held for the window, while this one only asks for the redraw.
    enregistrer(21000, &trig_presentation_options, {},
                {"diagramme.s_ndx_uniq_montre", "diagramme.s_ndx_cat_montre", "diagramme.s_index_montre",
                 "diagramme.s_prefix_col_alig", "diagramme.s_action_montre", "diagramme.s_gabarit_montre",
                 "diagramme.s_defaut_montre", "diagramme.s_nul_poss_montre", "diagramme.s_longueur_montre",
                 "diagramme.s_type_montre", "diagramme.s_domaine_montre", "diagramme.s_spec_montre"});
    enregistrer(20616, &trig_connecteur_bouts, {},
                {BOUTS, "diagramme.s_coln_copie_montre", "diagramme.s_cle_etran_montre", "diagramme.s_no_dir_mon"});
#undef BOUTS
    // `direction` is absent from the concept list and appears only through its attributes, so of
    // its changes just those five attributes are named here.
    enregistrer(61579, &trig_schema_verifie, {"table", "connecteur", "combinaison", "comb_coln", "comb_dir", "choix"},
                {"choix.est_spec", "choix.conn_max", "choix.conn_min", "combinaison.no_cle", "combinaison.categorie",
                 "direction.le_choix", "direction.derive_tout", "direction.est_enfant", "direction.conn_max",
                 "direction.conn_min"});
    enregistrer(20616, &trig_fonte_numero, {}, {"fonte.fonte", "fonte.prefix", "fonte.style_add", "fonte.prefix_disp"});
    enregistrer(21128, &trig_caract_affichage, {}, {"diagramme.s_caract_montre", "diagramme.s_colonne_caract"});
    enregistrer(21000, &trig_caract_affichage, {}, {"diagramme.s_caract_montre", "diagramme.s_colonne_caract"});
    // These are the settings that spread over the schema tree, one on each side of the test in
    // trig_repres_propager. Another attribute of either concept can be added here without changing
    // that procedure.
    enregistrer(20616, &trig_repres_propager, {}, {"represent.fonte_not", "repres_velq.unite_mesure"});
    trig_bureau_init();
    enregistrer(61451, &trig_local_nom, {"repres_velq"}, {"repres_velq.s_nom_local", "repres_velq.s_vers_local"});
    /* The schema tree's names, paths, super links and bridge identifiers. */
    schema_triggers_installer();
}

void trig_chunks_installer()
{
    trap(BD_TRAP_CHUNK_AJOUTER, bd_trap_fn(&trap_chunk_ajoute), &g_chunk_ajoute);
    trap(BD_TRAP_CHUNK_VERROU, bd_trap_fn(&trap_verrou), &g_verrou);
    // The list mixes attributes of `represent` and `repres_velq`, which is why trig_repres_titre
    // tests the concept before it refreshes the screens.
    enregistrer(20488, &trig_repres_titre, {},
                {"represent.nom", "represent.version", "repres_velq.s_cle_genere", "repres_velq.s_est_verifie",
                 "repres_velq.le_repres_velq_su"});
    enregistrer(20488, &trig_diagramme_montre, {}, {"diagramme.est_montre"});
}
