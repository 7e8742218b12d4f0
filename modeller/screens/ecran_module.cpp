/*
** modeller/screens/ecran_module.cpp  --  the screen engine's module: start, end, traps, per-meta-model state
**
** The engine follows the repository through three traps (an update was
** published, a database is released, a chunk was removed) and the meta-model
** through the loader's hooks: the switch makes a meta-model's state current,
** the unload frees its programs and triggers.  Each handler chains to the one
** it replaced.  A meta-model's screens are laid out when the first of them
** opens rather than when it loads: the program's own load hook adjusts
** attribute flags (optional links) after the engine's hooks returned, and the
** layout reads them.
**
** Interface (ecran.h, ecran_int.h):  ecran_module_init, ecran_module_exit, ecrans_ouverts, ecrans_preparer,
**     ecrans_ouverts_nb, texte_vide, op_ajouter, op_modifier, meta_etat, meta_etat_de,
**     ecran_apres_charger_poser, comp_envoyer, proc_de, ecr_ctx, base_courante_garde,
**     ecran_tenu, utf8_de, ii_egaux, ii_de_objet, prog_slot
*/
#include "modeller/screens/ecran_meta.h"

#include "modeller/shell/shell.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <cstring>

namespace {

// Handles can go stale while still listed, so each walk over this list tests mm_est_valide before
// it touches the screen.
std::vector<hmem> g_ouverts;
// Held through unique_ptr so that an ecran_meta keeps its address when the vector grows: g_courant
// and the callers of meta_etat_de keep raw pointers to it.
std::vector<std::unique_ptr<ecran_meta>> g_metas;
ecran_meta* g_courant = nullptr;
void (*g_apres_charger)() = nullptr;
bd_valeur g_texte_vide{};
hmem g_texte_vide_h = 0;
bool g_init = false;

// Filled by bd_trap_add with the handler each trap replaced. They are stored under a general
// procedure type, so each call casts back to the real signature first.
bd_trap_proc g_maj = nullptr, g_liberer = nullptr, g_chunk = nullptr;
meta_procedure g_switch = nullptr, g_decharger = nullptr;

/* ---- repository traps ---- */

void trap_maj(bd_base* base)
{
    contexte_module* ctx = ecr_ctx();
    // The handles are copied out first because screens can close further down, and the loops must
    // not depend on g_ouverts staying unchanged.
    std::vector<hmem> ecrans;
    for (hmem h : g_ouverts)
        if (mm_est_valide(h) && static_cast<ecran_donnees*>(mm_ptr(ctx, h))->base == base) ecrans.push_back(h);
    // First pass, before the chained handler: every screen of the base is marked as refreshing and
    // its old flags are dropped, so the TE_DISPARUS and TE_NAVIGUER found by the second pass were
    // set after this point.
    for (hmem h : ecrans) {
        if (!mm_est_valide(h)) continue;
        ecran_tenu s(h);
        s->etat |= EC_RAFRAICHIR;
        for (const meta_table* t : s->ecran->ppmtable) tetat(s.get(), t)->etat &= ~(TE_DISPARUS | TE_NAVIGUER);
        listes_marquer(s.get());
    }
    if (g_maj) reinterpret_cast<void (*)(bd_base*)>(g_maj)(base);
    for (hmem h : ecrans) {
        // Tested again because the chained handler, or the work on an earlier screen of this loop,
        // may have ended this one.
        if (!mm_est_valide(h)) continue;
        bool fermer = false;
        {
            // The hold and the current-base guard live in this inner block only. The closing test
            // after it needs verrous without this hold's own count, which would keep it above
            // zero.
            ecran_tenu s(h);
            base_courante_garde garde(s->base);
            listes_reconstruire(s.get());
            for (const meta_table* t : s->ecran->ppmtable)
                if (tetat(s.get(), t)->etat & TE_DISPARUS) table_occ_nettoyer(s.get(), t);
            /* A dropped occurrence may be the source of a list: that list follows now. */
            listes_reconstruire(s.get());
            for (const meta_table* t : s->ecran->ppmtable) {
                table_etat* te = tetat(s.get(), t);
                // A primary table below its minimum leaves the screen nothing to show: with
                // card_min 1 and its only occurrence dropped, nb is 0, 0 < 1, and the screen
                // closes.
                if (t->primaire && int32_t(te->nb) < t->card_min) fermer = true;
                // A table showing a single occurrence picked from a list is checked against that
                // list, run afresh. If the object is no longer among the rows the screen closes;
                // if it is still there and TE_NAVIGUER was set, the table navigates to it.
                if (te->nb == 1 && te->liste) {
                    occ_liste_executer(te->liste);
                    hmem lignes = occ_liste_lignes_vec(te->liste);
                    db_objet o = te->occ.objet;
                    if (vec_trouver(ctx, lignes, &o) < 0) fermer = true;
                    else if (te->etat & TE_NAVIGUER) ecran_naviguer(s.get(), t, 4);
                }
            }
            s->etat &= ~EC_RAFRAICHIR;
            if (fermer) ecran_pages_terminer(s.get());
        }
        // Ending the pages may already have freed the screen, hence the new validity test. With a
        // lock or an open page left, the screen is not released here.
        if (fermer && mm_est_valide(h)) {
            ecran_donnees* s = static_cast<ecran_donnees*>(mm_ptr(ctx, h));
            if (!s->verrous && !s->nb_pages_ouvertes) {
                ecran_valeurs_liberer(s);
                mm_decr_refc(ctx, h);
            }
        }
    }
    // Runs after the loop, so the second phase starts once the screens agree with the update.
    if (base->trans_etat == BD_ETAT_NOTIFICATION) operation_phase2_notifier(base);
}

bd_base* trap_liberer(bd_base* base)
{
    contexte_module* ctx = ecr_ctx();
    std::vector<hmem> ecrans;
    for (hmem h : g_ouverts)
        if (mm_est_valide(h) && static_cast<ecran_donnees*>(mm_ptr(ctx, h))->base == base) ecrans.push_back(h);
    // Screens close before the chained handler gets the base, while they can still use it. The
    // handle is tested each time, as closing one screen may take another with it.
    for (hmem h : ecrans)
        if (mm_est_valide(h)) ecran_fermer_tout(h);
    return g_liberer ? reinterpret_cast<bd_trap_liberer>(g_liberer)(base) : nullptr;
}

void trap_chunk(bd_base* base, const ii* chunk)
{
    contexte_module* ctx = ecr_ctx();
    // Unlike the other two traps, this one looks at the screens of every base, not only those of
    // the base passed in.
    std::vector<hmem> ecrans = g_ouverts;
    for (hmem h : ecrans) {
        if (!mm_est_valide(h)) continue;
        {
            ecran_tenu s(h);
            for (const meta_page* p : s->ecran->ppmpage) {
                page_etat* pe = petat(s.get(), p);
                // A page still flagged as existing whose window is gone is recorded as closed,
                // which lets the count of open pages reach zero below.
                if ((pe->flags & PE_EXISTE) && !fen_existe(pe->fen)) page_fermee(s.get(), p);
            }
        }
        ecran_donnees* s = static_cast<ecran_donnees*>(mm_ptr(ctx, h));
        // Tested after the hold above has ended, so verrous counts other holders only.
        if (!s->verrous && !s->nb_pages_ouvertes) {
            ecran_valeurs_liberer(s);
            mm_decr_refc(ctx, h);
        }
    }
    if (g_chunk) reinterpret_cast<void (*)(bd_base*, const ii*)>(g_chunk)(base, chunk);
}

/* ---- meta-model hooks ---- */

meta_modele* meta_switch(contexte_module* ctx, meta_modele* mm)
{
    // The replaced hook runs first, and its result is returned on both paths, even when mm is null
    // and no state becomes current.
    meta_modele* avant = reinterpret_cast<meta_hook_switch>(g_switch)(ctx, mm);
    g_courant = mm ? meta_etat_de(mm) : nullptr;
    if (!g_courant) return avant;
    // Looked up again at each switch, since these point into the records of the meta-model. The
    // first operation of each name wins; a name not found leaves null.
    g_courant->op_ajouter = g_courant->op_modifier = nullptr;
    for (meta_operation& op : meta_records<meta_operation>(mm)) {
        if (op.nom && !std::strcmp(op.nom, "_ajouter") && !g_courant->op_ajouter) g_courant->op_ajouter = &op;
        if (op.nom && !std::strcmp(op.nom, "_modifier") && !g_courant->op_modifier) g_courant->op_modifier = &op;
    }
    g_courant->type_role = nullptr;
    if (meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx, "type_role", bd_tool_filter(ctx)))
        g_courant->type_role = u->ppmattr.nb() ? u->ppmattr[0] : nullptr;
    return avant;
}

void meta_decharger(contexte_module* ctx, meta_modele* mm)
{
    for (auto it = g_metas.begin(); it != g_metas.end(); ++it) {
        if ((*it)->mm != mm) continue;
        // Cleared before the erase, which destroys the state and would leave g_courant dangling.
        // Triggers and programs are also freed before the chained hook gets the meta-model.
        if (g_courant == it->get()) g_courant = nullptr;
        trig_liberer(it->get());
        programmes_liberer(it->get());
        g_metas.erase(it);
        break;
    }
    reinterpret_cast<meta_hook_decharger>(g_decharger)(ctx, mm);
}

void rien_proc() {}
int rien_zero() { return 0; }
/* The concepts' dispatchers among them are called with a dispatcher's
** arguments: calling a function through a pointer of another type is
** undefined, so they get a nothing of their own type. */
int rien_dispatch(const ii*, intptr_t*) { return 0; }
// Both prefixes are 8 characters long: "dez_obj_rule" matches and gets the two-argument version,
// "sqld_page_exec" does not.
bool est_dispatcher(const char* nom) { return std::strncmp(nom, "zoq_obj_", 8) == 0 || std::strncmp(nom, "dez_obj_", 8) == 0; }

/* The names the meta-model gives its one shared procedure that does nothing. */
const char* const NOMS_RIEN[] = {
    "sqld_page_exec", "cmp_hm_hierar", "dez_obj_autre_repres", "dez_obj_defaut", "dez_obj_noeud_struct",
    "dez_obj_repres_comp", "dez_obj_repres_dom", "dez_obj_repres_item_c", "dez_obj_repres_rep",
    "dez_obj_repres_struct", "dez_obj_repres_type", "dez_obj_rule", "dez_obj_struct_ext", "hm_hierar_to_str",
    "like_hm_hierar", "zoq_obj_acces_sz", "zoq_obj_acces_zone", "zoq_obj_cartouche", "zoq_obj_comp_table",
    "zoq_obj_contenu", "zoq_obj_dimension", "zoq_obj_figure", "zoq_obj_fonte", "zoq_obj_pmq_col_ext",
    "zoq_obj_pmq_link", "zoq_obj_pmq_location", "zoq_obj_pmq_section", "zoq_obj_image", "zoq_obj_index_md",
    "zoq_obj_ligne", "zoq_obj_msg_erreur", "zoq_obj_rep_graphique", "zoq_obj_rg_cartouche", "zoq_obj_rg_figure",
    "zoq_obj_rg_image", "zoq_obj_rg_ligne", "zoq_obj_rg_text_libre", "zoq_obj_rollback_seg", "zoq_obj_sous_zone",
    "zoq_obj_sqld_col", "zoq_obj_sqld_fld", "zoq_obj_sqld_fld_val", "zoq_obj_texte_libre", "zoq_obj_zone",
    "str_to_hm_hierar", "valid_hm_hierar", "valid_hm_hierar_car",
};
// Catches an entry lost or added by mistake when the list is edited; a new name means changing the
// count too.
static_assert(sizeof NOMS_RIEN / sizeof NOMS_RIEN[0] == 47, "47 entries share the procedure that does nothing");

} // namespace

contexte_module* ecr_ctx() { return qor_ctx(); }

std::vector<hmem>& ecrans_ouverts() { return g_ouverts; }
uint32_t ecrans_ouverts_nb() { return uint32_t(g_ouverts.size()); }
const bd_valeur& texte_vide() { return g_texte_vide; }
const meta_operation* op_ajouter() { return g_courant ? g_courant->op_ajouter : nullptr; }
const meta_operation* op_modifier() { return g_courant ? g_courant->op_modifier : nullptr; }
ecran_meta* meta_etat() { return g_courant; }

void ecrans_preparer()
{
    if (!g_courant || g_courant->dispose) return;
    // Set before the work starts, so a call that comes back here during the hook or the layout
    // returns at once.
    g_courant->dispose = true;
    if (g_apres_charger) g_apres_charger();
    genres_init();
    ecrans_disposer(g_courant->mm, bd_tool_filter(ecr_ctx()));
}
const meta_attr* type_role_attr() { return g_courant ? g_courant->type_role : nullptr; }

// Never returns null: an unknown meta-model gets a new, empty state that is not yet laid out.
ecran_meta* meta_etat_de(meta_modele* mm)
{
    for (auto& e : g_metas)
        if (e->mm == mm) return e.get();
    g_metas.push_back(std::make_unique<ecran_meta>());
    g_metas.back()->mm = mm;
    return g_metas.back().get();
}

// With i = 5 on a vector of 2, it grows to 6 and slots 2 to 5 are null, meaning not compiled. The
// reference dies at the next growth of the same vector, so don't keep it across another call.
bd_programme*& prog_slot(std::vector<bd_programme*>& v, uint32_t i)
{
    if (i >= v.size()) v.resize(size_t(i) + 1, nullptr);
    return v[i];
}

// One hook only: a later call replaces the earlier one. It must be set before ecrans_preparer
// first runs for a meta-model, as the layout is done once.
void ecran_apres_charger_poser(void (*hook)()) { g_apres_charger = hook; }

void ecran_module_init()
{
    contexte_module* ctx = ecr_ctx();
    if (g_init) return;
    operations_enregistrer();
    for (const char* nom : NOMS_RIEN)
        meta_callbacks_enregistrer(nom, est_dispatcher(nom) ? reinterpret_cast<meta_procedure>(&rien_dispatch)
                                                            : reinterpret_cast<meta_procedure>(&rien_zero));
    /* The column copy and move entries are the same do-nothing procedure. */
    for (const char* nom : {"ecran_dummy", "fn_coln_copier", "fn_coln_deplacer"})
        meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(&rien_proc));
    g_ouverts.clear();
    // Room taken in advance, not a limit: the vector still grows past 4096 screens.
    g_ouverts.reserve(4096);
    bd_trap_add(ctx, BD_TRAP_LOG_MAJ, bd_trap_fn(&trap_maj), &g_maj);
    bd_trap_add(ctx, BD_TRAP_BASE_LIBERER, bd_trap_fn(&trap_liberer), &g_liberer);
    bd_trap_add(ctx, BD_TRAP_CHUNK_ENLEVER, bd_trap_fn(&trap_chunk), &g_chunk);
    str_to_chaine(ctx, &g_texte_vide_h, "");
    g_texte_vide = {};
    // The value carries the string's handle as raw bytes. The reference itself belongs to
    // g_texte_vide_h, which ecran_module_exit releases once.
    std::memcpy(bd_val(&g_texte_vide), &g_texte_vide_h, sizeof g_texte_vide_h);
    meta_trap_add(ctx, META_HOOK_SWITCH, reinterpret_cast<meta_procedure>(&meta_switch), &g_switch);
    meta_trap_add(ctx, META_HOOK_DECHARGER, reinterpret_cast<meta_procedure>(&meta_decharger), &g_decharger);
    erreurs_hooks_init();
    ec_calc_init();
    g_init = true;
}

void ecran_module_exit()
{
    contexte_module* ctx = ecr_ctx();
    if (!g_init) return;
    g_init = false;
    // Works on a copy, as in the traps, while ecran_fermer_tout closes the screens. This comes
    // before the traps are removed and the programs freed.
    std::vector<hmem> restants = g_ouverts;
    for (hmem h : restants)
        if (mm_est_valide(h)) ecran_fermer_tout(h);
    g_ouverts.clear();
    // Traps come off in the reverse of the order in which they were added.
    bd_trap_del(ctx, BD_TRAP_CHUNK_ENLEVER, &g_chunk);
    bd_trap_del(ctx, BD_TRAP_BASE_LIBERER, &g_liberer);
    bd_trap_del(ctx, BD_TRAP_LOG_MAJ, &g_maj);
    for (auto& e : g_metas) {
        trig_liberer(e.get());
        programmes_liberer(e.get());
    }
    g_metas.clear();
    g_courant = nullptr;
    /* The loader's hooks stay chained: the meta-models are unloaded before this exit runs. */
    if (g_texte_vide_h) mm_decr_refc(ctx, g_texte_vide_h);
    g_texte_vide_h = 0;
    g_texte_vide = {};
    g_apres_charger = nullptr;
    ec_calc_exit();
}

/* ---- small helpers ---- */

int comp_envoyer(bd_base* base, const meta_comp* comp, const ii* occ, intptr_t* message)
{
    // A component given by the caller wins; otherwise it is found from the occurrence's object.
    // With neither, or with no dispatcher, the answer is 0, the same as from a dispatcher that
    // does nothing.
    if (!comp && occ && !ii_est_nul(occ)) comp = ii_to_pmcomp(base, occ->objet);
    if (!comp || !comp->pmdispatch) return 0;
    meta_procedure p = proc_de(comp->pmdispatch);
    return p ? reinterpret_cast<comp_dispatch>(p)(occ && !ii_est_nul(occ) ? occ : nullptr, message) : 0;
}

// Null stands for both a missing procedure and one that is not built, so callers need a single
// test.
meta_procedure proc_de(const meta_proc* p)
{
    return p && p->proc && meta_proc_est_construite(p->proc) ? p->proc : nullptr;
}

// Examples: 0xE9 takes the two-byte branch and gives C3 A9; 0x20AC takes the three-byte one and
// gives E2 82 AC.
std::string utf8_de(uint32_t c)
{
    std::string t;
    if (c < 0x80) {
        t += char(c);
    } else if (c < 0x800) {
        t += char(0xC0 | (c >> 6));
        t += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        t += char(0xE0 | (c >> 12));
        t += char(0x80 | ((c >> 6) & 0x3F));
        t += char(0x80 | (c & 0x3F));
    } else {
        t += char(0xF0 | (c >> 18));
        t += char(0x80 | ((c >> 12) & 0x3F));
        t += char(0x80 | ((c >> 6) & 0x3F));
        t += char(0x80 | (c & 0x3F));
    }
    return t;
}

// Two nulls are equal, a null and a non-null are not. Otherwise only the object decides; the type
// is not compared.
bool ii_egaux(const ii* a, const ii* b)
{
    bool na = ii_est_nul(a), nb = ii_est_nul(b);
    if (na || nb) return na && nb;
    return a->objet == b->objet;
}

ii ii_de_objet(db_objet o)
{
    ii r{};
    ii_poser(&r, o);
    r.type = bd_type_ii();
    return r;
}

ii ii_de_valeur(const bd_valeur* v)
{
    db_objet o = 0;
    // A null value keeps object 0. The bytes are copied rather than read through a cast pointer,
    // which avoids alignment and aliasing trouble.
    if (!(v->flags & BD_VAL_NUL)) std::memcpy(&o, bd_val(v), sizeof o);
    return ii_de_objet(o);
}

base_courante_garde::base_courante_garde(bd_base* base) : base_(base), avant_(data_base_courante(ecr_ctx()))
{
    // Switches only when the base differs, and the destructor makes the same test, so nested
    // guards on one base cost no switch. If no base was current before, the destructor leaves the
    // new one in place.
    if (base_ && avant_ != base_) data_base_switch(base_);
}

base_courante_garde::~base_courante_garde()
{
    if (base_ && avant_ && avant_ != base_) data_base_switch(avant_);
}

ecran_tenu::ecran_tenu(hmem h) : h_(h), s_(static_cast<ecran_donnees*>(mm_lock(ecr_ctx(), h)))
{
    // This count is what the traps read before releasing a screen: while it is above zero they
    // leave the screen alone.
    ++s_->verrous;
}

ecran_tenu::~ecran_tenu() { lacher(); }

void ecran_tenu::lacher()
{
    // Zeroing h_ makes a second call harmless, so a holder can let go early and the destructor
    // then does nothing. The count goes down before the unlock, while s_ is still locked in
    // memory.
    if (!h_) return;
    --s_->verrous;
    mm_unlock(ecr_ctx(), h_);
    h_ = 0;
}
