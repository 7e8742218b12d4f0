/*
** modeller/modelfile/copie_occ.cpp  --  the occurrence copy: the record, the collected set, the closure, the execution
**
** A copy moves a schema's worth of occurrences (hundreds to a few
** thousand, of a few dozen concepts) per command.  Collected occurrences
** are kept per concept in vectors of engine handles, rows in the order of
** the concept table, so that counterparts are created concept by concept
** and every link target exists before links are written (two passes).
**
** Interface (copie_occ.h):  copie_occ_init, copie_occ_ajouter, copie_occ_ajouter_nouveau,
**             copie_occ_fermeture, copie_occ_garder_cle, copie_occ_garder_cle_dez,
**             copie_occ_ligne_de, copie_occ_executer, copie_occ_pii_get, copie_occ_enum_*,
**             copie_occ_parcours_*, copie_occ_compter, copie_occ_marquer,
**             copie_occ_remarquer, copie_occ_liberer
** Calls:      copie_occ_valeurs.cpp (the value copy of a concept), repository/ (vqdb40),
**             platform/base (mm, vec, wait objects, error frames)
*/
#include "modeller/modelfile/copie_occ.h"
#include "modeller/modelfile/copie_occ_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <cstring>

namespace copie {

// Gathers source occurrences into one vector per concept, extends the set along their links,
// creates the missing counterparts and then has each concept's values written. The steps share the
// rows and the scratch word of each occurrence, which carries first the progress of the closure
// and later the handle of the counterpart. The calls run init, additions, closure if wanted,
// execution, then release; the walks and counts need the rows and so come before release. Once
// `echec` is set, the later phases do nothing.
bool passe(contexte_module* ctx, uint32_t tool_filter)
{
    uint32_t f = bd_tool_filter(ctx);
    // An all-ones filter accepts everything, even a mask of 0. Otherwise one common bit is enough:
    // under filter 0x2, a mask of 0x6 passes and 0x4 does not.
    return f == 0xFFFFFFFFu || (tool_filter & f) != 0;
}

bool est_lien(const meta_attr* a) { return a && a->pmtype && (a->pmtype->flags & 2); }

ii occ_de(db_objet objet)
{
    ii o{};
    ii_poser(&o, objet);
    return o;
}

uint32_t mot_de(bd_base* base, db_objet objet)
{
    ii o = occ_de(objet);
    return bd_pii_get_info(base, &o);
}

void mot_poser(bd_base* base, db_objet objet, uint32_t mot)
{
    ii o = occ_de(objet);
    bd_pii_set_info(base, &o, mot);
}

// 0 and the two closure marks are the only words that are not handles, so code reading a word as a
// counterpart must test it here first. 0xFFFFFFFE, for instance, would otherwise be taken for an
// occurrence.
bool est_homologue(uint32_t mot) { return mot != 0 && mot != COPIE_A_SUIVRE && mot != COPIE_VU; }

void progres(copie_occ* c, uint32_t code, int32_t total)
{
    // The wait object takes precedence: when there is one, the callback is not called at all.
    if (c->attente) wait_exec(c->attente, code == 1 ? 8 : code == 2 ? 9 : 10, total);
    else if (c->progres) c->progres(code, total, c->progres_donnees);
}

}  // namespace copie

using namespace copie;

namespace {

contexte_module* ctx_de(const copie_occ* c) { return c->source->ctx; }

/* Runs `corps` under a frame of its own: a caught error fails the copy and
** goes no further, as every phase's does. */
template <class F>
void phase(copie_occ* c, F corps)
{
    // Testing here lets callers chain phases without looking at `echec` between them.
    if (c->echec) return;
    contexte_module* ctx = ctx_de(c);
    erreur_cadre cadre(ctx);
    try {
        corps();
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor&) {
        on_error_pop(ctx, &cadre);
        c->echec = 1;
        cadre.remettre();
    }
}

/* Every collected handle, rows in order; `f` may append to the row it walks. */
template <class F>
void pour_chaque(copie_occ* c, F f)
{
    contexte_module* ctx = ctx_de(c);
    for (uint32_t i = 0; i < c->nb_lignes; ++i) {
        copie_occ_ligne& l = c->lignes[i];
        if (!l.collectes) continue;
        // The length is taken once, so elements that `f` appends to this row are not visited by
        // this walk.
        uint32_t n = vec_get_nb(ctx, l.collectes);
        for (uint32_t k = 0; k < n; ++k) {
            db_objet o = 0;
            vec_trf(ctx, l.collectes, k, &o);
            f(l, o);
        }
    }
}

void ligne_ajouter(copie_occ* c, copie_occ_ligne* l, db_objet objet)
{
    contexte_module* ctx = ctx_de(c);
    // The vector is allocated at the first addition; until then a handle of 0 stands for an empty
    // row, which the walks test for.
    if (!l->collectes) vec_allouer(ctx, &l->collectes, 0, sizeof(db_objet), 64, 16);
    vec_inserer(ctx, l->collectes, -1, &objet);
}

/* C4: the links of one occurrence.  Answers how many it added. */
uint32_t visiter(copie_occ* c, db_objet objet, const copie_occ_gestionnaire* g)
{
    bd_base* src = c->source;
    contexte_module* ctx = ctx_de(c);
    const meta_comp* comp = ii_to_pmcomp(src, objet);
    if (!comp) return 0;
    uint32_t ajoutes = 0;
    ii o = occ_de(objet);
    bd_programme* joindre = bd_prog_standard(ctx, BD_PROG_JOIN);
    for (const meta_attr* a : comp->ppmattr) {
        if (!passe(ctx, a->tool_filter) || !est_lien(a)) continue;
        ii r{};
        void* args[3] = {&o, const_cast<meta_attr*>(a), &r};
        bd_run_garde run(bd_exec_indirect(src, joindre, args));
        while (bd_suivant(run.get())) {
            // A nonzero word means the target is already collected or already has a counterpart.
            // This test keeps an occurrence reached by several links from being added twice, and
            // lets cycles of links end.
            if (ii_est_nul(&r) || bd_pii_get_info(src, &r) != 0) continue;
            copie_occ_ligne* l = copie_occ_ligne_de(c, ii_to_pmcomp(src, r.objet));
            /* An occurrence of a concept the copy has no row for cannot be copied. */
            if (!l) continue;
            uint32_t bits = g && g->fn ? g->fn(&o, a, &r, comp, g->donnees) : COPIE_AJOUTER | COPIE_SUIVRE;
            // COPIE_SUIVRE alone has no effect. A refused occurrence keeps its word at 0, so the
            // handler is asked again if another link leads to it.
            if (!(bits & COPIE_AJOUTER)) continue;
            ligne_ajouter(c, l, r.objet);
            // The mark is set at once, so that the next link to the same occurrence finds it
            // taken.
            bd_pii_set_info(src, &r, (bits & COPIE_SUIVRE) ? COPIE_A_SUIVRE : COPIE_VU);
            ++ajoutes;
        }
    }
    return ajoutes;
}

/* C3: one pass over the rows; rows grow while they are walked. */
uint32_t passe_fermeture(copie_occ* c, const copie_occ_gestionnaire* g)
{
    contexte_module* ctx = ctx_de(c);
    uint32_t ajoutes = 0;
    for (uint32_t i = 0; i < c->nb_lignes && !c->echec; ++i) {
        copie_occ_ligne* l = &c->lignes[i];
        if (!l->collectes) continue;
        // The length is read again at each step, so what is appended to this row or a later one is
        // followed in the same pass. What lands in an earlier row waits for the next pass: if row
        // 5 adds to row 2, this pass answers at least 1 and the caller runs another.
        for (uint32_t k = 0; k < vec_get_nb(ctx, l->collectes); ++k) {
            db_objet o = 0;
            vec_trf(ctx, l->collectes, k, &o);
            progres(c, 2, 0);
            if (mot_de(c->source, o) != COPIE_A_SUIVRE) continue;
            // The word changes before the links are read, so an occurrence that links to itself is
            // neither added nor followed again.
            mot_poser(c->source, o, COPIE_VU);
            ajoutes += visiter(c, o, g);
        }
    }
    return ajoutes;
}

/* E2: one counterpart per collected occurrence of an active row that has none. */
void creer_homologues(copie_occ* c)
{
    contexte_module* ctx = ctx_de(c);
    for (uint32_t i = 0; i < c->nb_lignes; ++i) {
        copie_occ_ligne& l = c->lignes[i];
        if (!l.collectes) continue;
        uint32_t n = vec_get_nb(ctx, l.collectes);
        for (uint32_t k = 0; k < n; ++k) {
            db_objet o = 0;
            vec_trf(ctx, l.collectes, k, &o);
            ii source = occ_de(o);
            /* A mark left by an addition that no closure followed is no
            ** counterpart: the occurrence still needs one. */
            if (est_homologue(bd_pii_get_info(c->source, &source))) {
                progres(c, 2, 0);
                continue;
            }
            if (!l.actif) continue;
            bd_valeur cle{};
            const meta_attr* pmcle = l.garder_cle ? l.comp->pmcle : nullptr;
            if (pmcle) bdut_consulter(c->source, &source, pmcle, &cle);
            // If creating the counterpart raises, this guard gives back the key that was read. It
            // is cancelled just before the key is written, and from then on this function no
            // longer releases it.
            a_la_sortie rendre([&] { if (pmcle) bd_mem_incr_decr(ctx, &cle, 0); });
            data_base_switch(c->cible);
            ii nouveau{};
            bdut_add(c->cible, &nouveau, l.comp);
            if (pmcle) {
                rendre.annuler();
                bd_valeur v = cle;
                v.flags &= ~uint32_t(BD_VAL_CHANGE);
                bdut_modifier(c->cible, &nouveau, pmcle, &v);
            }
            // The source is made current again before its word is written and before the next
            // element is read.
            data_base_switch(c->source);
            bd_pii_set_info(c->source, &source, nouveau.objet);
            progres(c, 2, 0);
        }
    }
}

/* V3: the values of every collected occurrence of one concept. */
void copier_concept(copie_occ* c, copie_occ_ligne& l)
{
    contexte_module* ctx = ctx_de(c);
    copie_valeurs v;
    // Prepared once for the concept and reused for each of its occurrences; the guard below frees
    // it even when a write raises.
    copie_valeurs_preparer(c, &v, l.comp, c->filtre);
    a_la_sortie liberer([&] { copie_valeurs_liberer(&v); });
    uint32_t n = vec_get_nb(ctx, l.collectes);
    for (uint32_t k = 0; k < n && !c->echec; ++k) {
        db_objet o = 0;
        vec_trf(ctx, l.collectes, k, &o);
        progres(c, 2, 0);
        uint32_t mot = mot_de(c->source, o);
        if (!est_homologue(mot)) continue;
        ii source = occ_de(o), homologue = occ_de(mot);
        data_base_switch(c->cible);
        // A nonzero word here means this counterpart has had its values. When two source
        // occurrences share one counterpart, or one was collected twice, the first entry writes
        // and the others are passed over.
        if (bd_pii_get_info(c->cible, &homologue) != 0) continue;
        copie_valeurs_occ(&v, &source, &homologue);
        // Written only after the values, since it is what marks them as done.
        bd_pii_set_info(c->cible, &homologue, o);
    }
    data_base_switch(c->source);
}

}  // namespace

// The whole record is reset, so the wait object, the progress callback and a preset `echec` must
// be set after this call.
void copie_occ_init(copie_occ* c, bd_base* source, bd_base* cible, uint32_t option, uint32_t fusion_textes)
{
    contexte_module* ctx = source->ctx;
    *c = copie_occ{};
    c->source = source;
    c->cible = cible;
    c->option = option;
    c->fusion_textes = fusion_textes;
    const bd_meta_classe* classe = bd_meta_classe_de(ctx, MC_comp);
    uint32_t filtre = bd_tool_filter(ctx);
    c->nb_lignes = nb_meta_filtre(ctx, filtre, classe);
    // At least one row is allocated, so the block exists even when no concept passes the filter.
    c->h_lignes = mm_alloc(ctx, tag4("BDU0"), sizeof(copie_occ_ligne) * (c->nb_lignes ? c->nb_lignes : 1), 1);
    c->lignes = static_cast<copie_occ_ligne*>(mm_lock(ctx, c->h_lignes));
    for (uint32_t i = 0; i < c->nb_lignes; ++i) {
        copie_occ_ligne& l = c->lignes[i];
        l.copie = c;
        l.comp = static_cast<const meta_comp*>(ptr_meta_filtre(ctx, filtre, classe, i));
        l.actif = 1;
        l.garder_cle = 0;
        l.collectes = 0;
    }
}

copie_occ_ligne* copie_occ_ligne_de(copie_occ* c, const meta_comp* comp)
{
    if (!comp || !c->lignes) return nullptr;
    contexte_module* ctx = ctx_de(c);
    uint32_t filtre = bd_tool_filter(ctx);
    if (filtre != 0xFFFFFFFFu && !(comp->tool_filter & filtre)) return nullptr;
    uint32_t i = ind_meta_filtre(ctx, filtre, bd_meta_classe_de(ctx, MC_comp), comp);
    // Rows are numbered under the filter in force at init. If it has changed since, the index may
    // fall on another concept's row; comparing the concept then gives null instead of the wrong
    // row.
    return i < c->nb_lignes && c->lignes[i].comp == comp ? &c->lignes[i] : nullptr;
}

void copie_occ_ajouter(copie_occ* c, const ii* occ, const ii* homologue)
{
    contexte_module* ctx = ctx_de(c);
    data_base_switch(c->source);
    if (ii_est_nul(occ)) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a null occurrence added to a copy");
    copie_occ_ligne* l = copie_occ_ligne_de(c, ii_to_pmcomp(c->source, occ->objet));
    if (!l) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "an occurrence of a concept the copy does not take");
    // Duplicates are not looked for: an occurrence added twice holds two places, is counted twice
    // and is walked twice.
    ligne_ajouter(c, l, occ->objet);
    // Without a counterpart the word is left as it was, so one recorded earlier is kept.
    if (!ii_est_nul(homologue)) bd_pii_set_info(c->source, occ, homologue->objet);
}

void copie_occ_ajouter_nouveau(copie_occ* c, const ii* occ)
{
    copie_occ_ajouter(c, occ, nullptr);
    // The closure starts only from words equal to 0, so this mark keeps it from following the
    // occurrence, while links that lead to it see it as already collected.
    bd_pii_set_info(c->source, occ, COPIE_VU);
}

void copie_occ_fermeture(copie_occ* c, const copie_occ_gestionnaire* gestionnaire)
{
    phase(c, [&] {
        pour_chaque(c, [&](copie_occ_ligne&, db_objet o) {
            // Occurrences that already have a counterpart keep their word, and their links are
            // therefore not followed.
            if (mot_de(c->source, o) == 0) mot_poser(c->source, o, COPIE_A_SUIVRE);
        });
        progres(c, 1, -2);
        // Passes repeat until one adds nothing. The test on `echec` also stops the loop if the
        // handler or the progress callback sets it.
        while (!c->echec && passe_fermeture(c, gestionnaire) != 0) {
        }
        if (c->echec) return;
        progres(c, 3, 0);
        pour_chaque(c, [&](copie_occ_ligne&, db_objet o) {
            // Back to 0, meaning no counterpart yet; the handles of known counterparts stay.
            if (mot_de(c->source, o) == COPIE_VU) mot_poser(c->source, o, 0);
        });
    });
}

void copie_occ_garder_cle(copie_occ* c, const meta_comp* comp, uint32_t valeur)
{
    // A concept without a row is ignored silently.
    if (copie_occ_ligne* l = copie_occ_ligne_de(c, comp)) l->garder_cle = valeur;
}

void copie_occ_garder_cle_dez(copie_occ* c)
{
    for (uint32_t i = 0; i < c->nb_lignes; ++i)
        if (c->lignes[i].comp->outil && std::strcmp(c->lignes[i].comp->outil, "DEZ") == 0) c->lignes[i].garder_cle = 1;
}

void copie_occ_executer(copie_occ* c, const copie_attr_filtre* filtre)
{
    c->filtre = filtre;
    if (c->echec) return;
    // Two steps per occurrence of an active row, one at creation and one for the values: 300
    // collected give a total of 600.
    progres(c, 1, int32_t(2 * copie_occ_compter(c)));
    // All counterparts are created before any value is written, because a link may lead to an
    // occurrence in a later row.
    phase(c, [&] { creer_homologues(c); });
    for (uint32_t i = 0; i < c->nb_lignes && !c->echec; ++i) {
        copie_occ_ligne& l = c->lignes[i];
        if (l.actif && l.collectes) phase(c, [&] { copier_concept(c, l); });
    }
    // A phase that failed may have left the target current.
    data_base_switch(c->source);
    if (!c->echec) progres(c, 3, 0);
}

void copie_occ_pii_get(copie_occ* c, ii* sortie, const ii* occ)
{
    uint32_t mot = ii_est_nul(occ) ? 0 : bd_pii_get_info(c->source, occ);
    // Closure marks come out as null, so a caller asking before execution does not receive a mark
    // as a handle.
    ii_poser(sortie, est_homologue(mot) ? mot : 0);
}

/* ---- walks ------------------------------------------------------------------------ */

namespace {

uint32_t suivant(copie_occ_enum* e)
{
    copie_occ* c = e->copie;
    if (!c) return 0;
    contexte_module* ctx = ctx_de(c);
    // Moving to another row restarts the index at 0; the position is kept in the record between
    // calls.
    for (; e->ligne < e->fin_ligne; ++e->ligne, e->indice = 0) {
        hmem v = c->lignes[e->ligne].collectes;
        if (e->indice >= vec_get_nb(ctx, v)) continue;
        db_objet o = 0;
        vec_trf(ctx, v, e->indice++, &o);
        // The source is made current before the handle is given out, whatever the caller did
        // between two steps.
        data_base_switch(c->source);
        ii_poser(e->sortie, o);
        return 1;
    }
    return 0;
}

}  // namespace

void copie_occ_enum_debut(copie_occ_enum* e, copie_occ* c, const meta_comp* comp, ii* sortie)
{
    *e = copie_occ_enum{};
    e->copie = c;
    e->sortie = sortie;
    copie_occ_ligne* l = copie_occ_ligne_de(c, comp);
    // A concept in row 4 gives the range 4 to 5. Without a row the range is 0 to 0, and the first
    // step answers 0.
    e->ligne = l ? uint32_t(l - c->lignes) : 0;
    e->fin_ligne = l ? e->ligne + 1 : 0;
}

uint32_t copie_occ_enum_suivant(copie_occ_enum* e) { return suivant(e); }
void copie_occ_enum_fin(copie_occ_enum* e) { *e = copie_occ_enum{}; }

void copie_occ_parcours_debut(copie_occ_enum* e, copie_occ* c, ii* sortie)
{
    *e = copie_occ_enum{};
    e->copie = c;
    e->sortie = sortie;
    e->fin_ligne = c->nb_lignes;
}

uint32_t copie_occ_parcours_suivant(copie_occ_enum* e) { return suivant(e); }
void copie_occ_parcours_fin(copie_occ_enum* e) { *e = copie_occ_enum{}; }

/* ---- counts and marks ----------------------------------------------------------------- */

uint32_t copie_occ_compter(copie_occ* c)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < c->nb_lignes; ++i)
        if (c->lignes[i].actif) n += vec_get_nb(ctx_de(c), c->lignes[i].collectes);
    return n;
}

void copie_occ_marquer(copie_occ* c, uint32_t force, uint32_t valeur)
{
    pour_chaque(c, [&](copie_occ_ligne&, db_objet o) {
        // When forced, this overwrites counterpart handles too, and the correspondence of those
        // occurrences is lost.
        if (force || mot_de(c->source, o) == 0) mot_poser(c->source, o, valeur);
    });
}

void copie_occ_remarquer(copie_occ* c, uint32_t ancien, uint32_t nouveau)
{
    pour_chaque(c, [&](copie_occ_ligne&, db_objet o) {
        if (mot_de(c->source, o) == ancien) mot_poser(c->source, o, nouveau);
    });
}

void copie_occ_liberer(copie_occ* c)
{
    // A record that was never initialised has no source, and there is nothing to free.
    if (!c->source) return;
    contexte_module* ctx = ctx_de(c);
    if (c->lignes) {
        // The vectors go first, as their handles are stored in the block released below.
        for (uint32_t i = 0; i < c->nb_lignes; ++i)
            if (c->lignes[i].collectes) vec_liberer(ctx, c->lignes[i].collectes);
        mm_unlock(ctx, c->h_lignes);
        mm_decr_refc(ctx, c->h_lignes);
    }
    // With the rows reset, a second call frees nothing twice and only clears the words again.
    c->lignes = nullptr;
    c->h_lignes = 0;
    c->nb_lignes = 0;
    bd_zero_info(c->source);
    // When both databases are the same, the call above has already cleared it.
    if (c->cible && c->cible != c->source) bd_zero_info(c->cible);
}
