/*
** addins/pbuilder/e_valider.cpp  --  Validate: the run over a schema's specifications and its report
**
** The program's integrity verification goes first; only a schema it finds
** sound gets the Prototype Builder's own checks.  Findings are filed in
** lists and written at the end, group by group in a fixed order, each under
** its header, so that a group whose findings all belong to another code of
** its list leaves no trace.  The groups that depend on coded names are left
** out when a column or table has none: they would only repeat that fault.
** Typical load: a few hundred occurrences; the lists are plain vectors.
**
** Interface (pb_int.h):  specifications_valider
** Interface (e_int.h):   e_probleme, e_progresser, the repository shorthands
** Calls:                 the program's services 24, 26 to 35; the checks of
**                        e_noms.cpp, e_colonnes.cpp, e_fenetres.cpp
*/
#include "addins/pbuilder/e_int.h"

#include "addins/common/depot_lire.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/attente.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "platform/base/tr.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

namespace {

using preparer_fn = void (*)();
using verif_init_fn = void (*)(e_verif_contexte* c, const ii* schema, const es_flux* rapport);
using analyse_fn = uint32_t (*)(e_verif_contexte* c, uint32_t bits);
using analyse_simple_fn = uint32_t (*)(e_verif_contexte* c);
using rien_fn = void (*)();
using coll_ouvrir_fn = hmem (*)(void** etat, uint32_t memoire_tr, uint32_t mode, uint32_t nb, ...);
using coll_fermer_fn = void (*)(void* etat);
using coll_texte_fn = hmem (*)(void* etat, const ii* occ, const meta_attr* a);

// Nothing checks that F matches the slot: a wrong pairing compiles and is undefined when called,
// so each slot must keep its own function type.
template <class F>
F service(int slot) { return reinterpret_cast<F>(pb_service(slot)); }

/* ---- the report's groups ---- */

struct groupe_def {
    uint32_t entete;
    // EL_NB marks a row without a list (group 2). rapport_ecrire writes that row itself, as
    // indexing the run's lists with EL_NB would go past their end.
    e_liste liste;
    uint32_t entree;        /* 0: by the entry's kind */
    // Compared with the entry's valeur, which e_probleme derives from the group number, so both
    // must agree: group 21 files 21 - 19 = 2, and row 21 has code 2.
    uint32_t code;          /* 0: every entry of the list */
    bool supprimable;       /* left out when a column or table lacks a coded name */
};

/* The report's order; group n of the checks is row n - 1. */
const groupe_def GROUPES[] = {
    {2, EL_SANS_CODE, 0, 0, false},         {24, EL_NB, 10, 0, false},
    {3, EL_CODE_INVALIDE, 0, 0, false},     {28, EL_TYPES_CODES, 1, 0, false},
    {19, EL_IMAGE, 1, 0, false},            {20, EL_IMAGE_INVALIDE, 1, 0, false},
    {12, EL_DOMAINE, 1, 0, false},          {26, EL_TEMPORAIRE, 1, 0, false},
    {13, EL_DOMAINE_TYPE, 1, 0, false},     {29, EL_SOUS_DOMAINE, 1, 0, false},
    {14, EL_TYPES_INCORRECTS, 1, 0, false}, {17, EL_CODE_LONG, 18, 0, false},
    {27, EL_NOM_LONG, 18, 0, false},        {21, EL_ALIAS, 1, 0, false},
    {22, EL_SUPERCOLONNE, 1, 0, true},      {23, EL_COPIE, 1, 0, true},
    {25, EL_DERIVEES, 1, 1, true},          {49, EL_DERIVEES, 1, 2, true},
    {50, EL_DERIVEES, 1, 3, true},          {30, EL_FENETRES, 1, 1, true},
    {34, EL_FENETRES, 1, 2, true},          {35, EL_FENETRES, 1, 3, true},
    {36, EL_FENETRES, 1, 4, true},          {37, EL_FENETRES, 1, 5, true},
    {38, EL_FENETRES, 1, 6, true},          {39, EL_FENETRES, 1, 7, true},
    {40, EL_FENETRES, 1, 8, true},          {48, EL_FENETRES, 1, 9, true},
    {31, EL_ACTIONS, 1, 1, true},           {42, EL_ACTIONS, 1, 2, true},
    {41, EL_ACTIONS, 1, 3, true},           {41, EL_ACTIONS, 1, 4, true},
    {44, EL_ACTIONS, 1, 5, true},           {43, EL_ACTIONS, 1, 6, true},
    {45, EL_ACTIONS, 1, 7, true},           {46, EL_ACTIONS, 1, 8, true},
    {47, EL_ACTIONS, 1, 9, true},           {51, EL_ACTIONS, 1, 10, true},
    {15, EL_DOUBLONS, 16, 0, false},
};
// Group numbers are positions in this table, so inserting or moving a row renumbers the groups
// that the checks pass and shifts the ranges tested in e_probleme.
constexpr int NB_GROUPES = int(sizeof GROUPES / sizeof GROUPES[0]);

/* The entry line of groups 1 and 3 by the component's kind; 0 writes nothing. */
uint32_t entree_par_genre(uint32_t genre)
{
    static const uint32_t entrees[] = {4, 5, 0, 7, 8, 9, 10, 11, 6, 0, 32, 33};
    return genre < sizeof entrees / sizeof entrees[0] ? entrees[genre] : 0;
}

/* ---- the value-to-text states ---- */

void etats_ouvrir(e_run& r)
{
    contexte_module* ctx = g_pb.ctx;
    const meta_comp* projet = bd_pmcomp_from_nom_tf(ctx, "projet", bd_tool_filter(ctx));
    const meta_comp* schema = bd_pmcomp_from_nom_tf(ctx, "repres_velq", bd_tool_filter(ctx));
    auto ouvrir = service<coll_ouvrir_fn>(ADDIN_COLL_OUVRIR);
    // The fourth argument is the number of component pointers after it, which a variadic call
    // cannot verify. The components listed are the owners that the state leaves out of its texts:
    // project and schema, project alone, none.
    ouvrir(&r.etats[E_COURT], 0, 1, 2, projet, schema);
    ouvrir(&r.etats[E_SCHEMA], 0, 1, 1, projet);
    ouvrir(&r.etats[E_COMPLET], 0, 1, 0);
}

void etats_fermer(e_run& r)
{
    for (void*& e : r.etats) {
        if (e) service<coll_fermer_fn>(ADDIN_COLL_FERMER)(e);
        e = nullptr;
    }
}

// The handle belongs to the entry that receives it and is given back with mm_decr_refc, by
// groupe_ecrire once handled or else by listes_liberer. The states must be open, so no check may
// file a finding before etats_ouvrir.
hmem texte_de(e_run& r, e_texte t, const ii& occ)
{
    return service<coll_texte_fn>(ADDIN_COLL_VALEUR_TEXTE)(r.etats[t], &occ, nullptr);
}

// Releases what the report did not: entries of a withheld group or of a run that failed. Handles
// that groupe_ecrire has given back were set to 0 there, so they are not released twice.
void listes_liberer(e_run& r)
{
    for (auto& l : r.listes) {
        for (e_entree& e : l)
            if (e.texte) mm_decr_refc(g_pb.ctx, e.texte);
        l.clear();
    }
}

/* ---- the report ---- */

void entree_ecrire(validation_ctx* v, uint32_t index, e_entree& e)
{
    if (index == 18) {
        uint32_t limite = e.valeur;
        validation_rapport_ecrire(v, PB_LISTE_VALIDATION, index, &e.texte, &limite);
    } else {
        validation_rapport_ecrire(v, PB_LISTE_VALIDATION, index, &e.texte);
    }
}

void groupe_ecrire(e_run& r, const groupe_def& g, int sans_code)
{
    std::vector<e_entree>& l = r.listes[g.liste];
    if (l.empty()) return;
    // The header is only announced here: its number is set and its flag cleared before the first
    // entry. If every entry is then skipped, this function writes nothing for the group.
    r.v->entete_ecrit = 0;
    r.v->entete_no = g.entete;
    bool ecrit = false;
    for (e_entree& e : l) {
        // Skipped entries keep their handle for a later group of the same list: an entry with code
        // 2 is passed over by group 17 and written by group 18.
        if (g.code && e.valeur != g.code) continue;
        // A suppressed entry is not written but still reaches the release below, and it stays in
        // the error count.
        if (!(g.supprimable && sans_code)) {
            uint32_t index = g.entree ? g.entree : entree_par_genre(e.valeur);
            if (index) {
                entree_ecrire(r.v, index, e);
                ecrit = true;
            }
        }
        if (e.texte) mm_decr_refc(g_pb.ctx, e.texte);
        e.texte = 0;
    }
    if (ecrit) es_ecrire_fmt(g_pb.ctx, &r.v->rapport, "$n");
}

void rapport_ecrire(e_run& r)
{
    // Kinds 0 and 1 alone withhold the dependent groups; a project without a coded name, kind 4,
    // does not.
    int sans_code = 0;
    for (const e_entree& e : r.listes[EL_SANS_CODE])
        if (e.valeur == 0 || e.valeur == 1) sans_code = 1;
    for (int i = 0; i < NB_GROUPES; ++i) {
        const groupe_def& g = GROUPES[i];
        if (i == 1) {
            /* A root schema without a coded column gives nothing to generate. */
            if (r.schema_vide && r.v->nb_erreurs == 0) {
                // This finding does not pass through e_probleme, so the count and the flag are set
                // by hand: the call of types_coder depends on the first, validite_noter on the
                // second.
                r.v->nb_erreurs = 1;
                r.erreur_vue = 1;
                e_entree e{texte_de(r, E_COMPLET, r.racine), 0};
                r.v->entete_ecrit = 0;
                r.v->entete_no = g.entete;
                entree_ecrire(r.v, g.entree, e);
                if (e.texte) mm_decr_refc(g_pb.ctx, e.texte);
                es_ecrire_fmt(g_pb.ctx, &r.v->rapport, "$n");
            }
            continue;
        }
        // Duplicates are reported only in a run with no error so far, group 2's included; entries
        // left in the list are released by listes_liberer.
        if (g.liste == EL_DOUBLONS && r.erreur_vue) continue;
        groupe_ecrire(r, g, sans_code);
    }
}

/* ---- the run's steps ---- */

uint32_t nb(const ii& o, const char* comp, const char* attr)
{
    return depot_nb_voisins(g_pb.base, o, e_attr(comp, attr));
}

void progression_ouvrir(e_run& r)
{
    contexte_module* ctx = g_pb.ctx;
    char titre[241] = "";
    sys_get_str_ind2(ctx, g_pb.module, titre, sizeof titre, PB_LISTE_VALIDATION, 0);
    progress_cmd(ctx, PROGRESS_OUVRIR, 1, 0);
    progress_cmd(ctx, PROGRESS_TEXTE, titre);
    // Stands for the steps the checks will report through e_progresser, so a check that gains a
    // step needs its share here. With 5 domains, 100 columns, 10 tables, 8 directions and 4
    // indexes it is 5 + 200 + 10 + 8 + 4 = 227; a sub-schema table of 12 columns adds 14.
    uint32_t total = nb(r.v->projet, "projet", "les_domaine") + 2 * nb(r.racine, "repres_velq", "les_colonne") +
                     nb(r.racine, "repres_velq", "les_table") + nb(r.racine, "repres_velq", "les_direction") +
                     nb(r.racine, "repres_velq", "les_index");
    for (const ii& s : e_voisins(r.racine, "repres_velq", "les_repres_velq_so"))
        for (const ii& t : e_voisins(s, "repres_velq", "les_table")) total += 2 + nb(t, "table", "les_colonne");
    progress_cmd(ctx, PROGRESS_JAUGE, int32_t(total), progres_pas_calculer(total + 1));
}

void verifications_executer(e_run& r)
{
    // The key correspondences are built before the checks that look them up. The order of the
    // calls also sets the order of lines inside a group, as findings are appended: the root's
    // directions come before the project's domains.
    e_correspondances_construire(r);
    e_noms_racine(r);
    e_colonnes_racine(r);
    e_regles_racine(r);
    e_types_domaines(r);
    e_composants_racine(r);
    e_sous_schemas_verifier(r);
    e_tables_sous_schemas(r);
    e_tables_sans_super(r);
    e_colonnes_sous_schemas(r);
    e_fenetres_verifier(r);
}

/* The program's verification of the schema: the number of errors it wrote. */
uint32_t integrite_verifier(e_run& r)
{
    // Zeroed, and on the heap as it holds over 4096 bytes; the guard below frees it even when one
    // of the services raises an error.
    auto* c = static_cast<e_verif_contexte*>(std::calloc(1, sizeof(e_verif_contexte)));
    if (!c) raise_erreur_avec_msg(g_pb.ctx, ERR_MEMOIRE);
    struct liberer {
        e_verif_contexte* c;
        ~liberer() { std::free(c); }
    } fin{c};
    service<preparer_fn>(ADDIN_INTEGRITE_PROGS_PREPARER)();
    service<verif_init_fn>(ADDIN_VERIF_CONTEXTE_INIT)(c, &r.v->schema, &r.v->rapport);
    uint32_t n = service<analyse_fn>(ADDIN_INTEGRITE_CONNECTEURS)(c, 15);
    n += service<analyse_simple_fn>(ADDIN_INTEGRITE_DEPENDANCES)(c);
    n += service<analyse_fn>(ADDIN_INTEGRITE_COMBINAISONS)(c, 30);
    n += service<analyse_simple_fn>(ADDIN_INTEGRITE_DERIVES)(c);
    // The analyses write through the context's own stream, so its state is copied back for the
    // report to go on from where they stopped.
    r.v->rapport = c->rapport;
    service<rien_fn>(ADDIN_RIEN)();
    return n;
}

/* Coded names for the project's data types that have none. */
void types_coder(e_run& r)
{
    bd_base* b = g_pb.base;
    const meta_attr* a = e_attr("type_base", "nom_code");
    for (const e_type_a_coder& t : r.types_a_coder) {
        bd_valeur v{};
        v.type = a->pmtype;
        from_str(g_pb.ctx, bd_val(&v), a->pmtype, t.nom.c_str());
        bd_log_debut_nommer(b, nullptr);
        bdut_modifier(b, &t.type, a, &v);
        bd_log_fin2(b, 0);
    }
}

/* Bit 0 of the root schema's word: whether its specifications can be generated. */
void validite_noter(e_run& r)
{
    bd_base* b = g_pb.base;
    const meta_attr* a = e_attr("repres_velq", "s_est_valide_ga");
    bd_log_debut_nommer(b, nullptr);
    bd_valeur v{};
    // The word is read first because only bit 0 is decided here: 6 becomes 7 after a run without
    // errors, 7 becomes 6 after one with errors. A null word counts as 0.
    bdut_consulter(b, &r.racine, a, &v);
    uint32_t mot = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&mot, bd_val(&v), std::min<size_t>(sizeof mot, a->pmtype->longueur));
    mot = r.erreur_vue ? (mot & ~1u) : (mot | 1u);
    // Without clearing the flag, a word that was null would still be marked null when written.
    v.flags &= ~BD_VAL_NUL;
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &mot, std::min<size_t>(sizeof mot, a->pmtype->longueur));
    bdut_modifier(b, &r.racine, a, &v);
    bd_log_fin2(b, 0);
}

/* What the run holds between its start and its report, released on both paths. */
struct ressources {
    e_run& r;
    hmem liste = 0;
    bool mots = false;
    ~ressources()
    {
        etats_fermer(r);
        listes_liberer(r);
        e_correspondances_liberer();
        gen_programmes_garder_liberer();
        /* Outside a generation run its lists do not exist: this frees the
        ** column-source programs that the derivation checks compiled. */
        listes_generation_liberer();
        if (liste) {
            mm_unlock(g_pb.ctx, liste);
            mm_decr_refc(g_pb.ctx, liste);
        }
        if (mots) {
            mots_reserves_liberer();
            types_base_liberer();
        }
    }
};

void controles_executer(e_run& r)
{
    contexte_module* ctx = g_pb.ctx;
    ressources res{r};
    types_base_charger();
    mots_reserves_charger();
    res.mots = true;
    mots_cles_charger();
    res.liste = sys_get_str_all2(ctx, g_pb.module, PB_LISTE_VALIDATION);
    if (res.liste) mm_lock(ctx, res.liste);
    etats_ouvrir(r);
    bool ouvert = false;
    try {
        erreur_cadre cadre(ctx);
        tr_debutt(ctx);
        progression_ouvrir(r);
        // The catch block abandons the gauge only if progression_ouvrir came through.
        ouvert = true;
        verifications_executer(r);
        rapport_ecrire(r);
        progress_cmd(ctx, PROGRESS_JAUGE_FIN);
        progress_cmd(ctx, PROGRESS_FERMER);
        tr_fin(ctx);
    } catch (const erreur_qor&) {
        /* The caller abandons the report; the model is left as it was. */
        tr_abort(ctx);
        if (ouvert) progress_cmd(ctx, PROGRESS_ABANDON);
        // Rethrowing skips the end of specifications_valider, so neither the types' coded names
        // nor the validity bit are written after a failure.
        throw;
    }
}

}  // namespace

/* ---- shared with the checks ---- */

void e_probleme(e_run& r, int groupe, e_texte t, const ii& occ, uint32_t valeur)
{
    // Groups 17 to 38 overwrite the caller's `valeur` with their code within the shared list: 29
    // becomes 1 and 38 becomes 10. The other groups keep it as the kind or the limit.
    r.v->nb_erreurs++;
    r.erreur_vue = 1;
    e_liste l;
    if (groupe >= 17 && groupe <= 19) {
        l = EL_DERIVEES;
        valeur = uint32_t(groupe - 16);
    } else if (groupe >= 20 && groupe <= 28) {
        l = EL_FENETRES;
        valeur = uint32_t(groupe - 19);
    } else if (groupe >= 29 && groupe <= 38) {
        l = EL_ACTIONS;
        valeur = uint32_t(groupe - 28);
    } else {
        /* Group 2 is the report's own; no check files under it. */
        assert(groupe >= 1 && groupe <= NB_GROUPES && groupe != 2);
        l = GROUPES[groupe - 1].liste;
    }
    // The entry is added with an empty handle before its text is made. The list thus owns the
    // handle from the start, and if making the text fails, the 0 is skipped on release.
    r.listes[l].push_back({0, valeur});
    r.listes[l].back().texte = texte_de(r, t, occ);
}

void e_progresser() { progress_cmd(g_pb.ctx, PROGRESS_AVANCER, 1); }

const meta_attr* e_attr(const char* comp, const char* nom) { return pb_attr(comp, nom); }

int e_lire(const ii& o, const char* comp, const char* attr, std::string* texte)
{
    return e_lire_attr(o, e_attr(comp, attr), texte);
}

int e_lire_attr(const ii& o, const meta_attr* a, std::string* texte)
{
    bd_valeur v = depot_valeur(g_pb.base, o, a);
    // Presence depends on the null flag and the type, not on the text: a value that is present but
    // empty gives 1 and "".
    int present = !(v.flags & BD_VAL_NUL) && v.type;
    *texte = present ? depot_valeur_texte(g_pb.ctx, v) : std::string();
    bd_mem_incr_decr(g_pb.ctx, &v, 0);
    return present;
}

std::string e_texte_de(const ii& o, const char* comp, const char* attr)
{
    return depot_texte(g_pb.base, o, e_attr(comp, attr));
}

int64_t e_entier(const ii& o, const char* comp, const char* attr)
{
    return depot_entier(g_pb.base, o, e_attr(comp, attr));
}

ii e_joindre(const ii& o, const char* comp, const char* attr) { return depot_joindre(g_pb.base, o, e_attr(comp, attr)); }

std::vector<ii> e_voisins(const ii& o, const char* comp, const char* attr)
{
    return depot_voisins(g_pb.base, o, e_attr(comp, attr));
}

std::vector<ii> e_voisins_par_texte(const ii& o, const char* comp, const char* attr, const char* comp_el,
                                    const char* cle)
{
    std::vector<ii> v = e_voisins(o, comp, attr);
    depot_trier_texte(g_pb.base, v, e_attr(comp_el, cle));
    return v;
}

std::vector<ii> e_voisins_par_nombre(const ii& o, const char* comp, const char* attr, const char* comp_el,
                                     const char* cle)
{
    std::vector<ii> v = e_voisins(o, comp, attr);
    depot_trier_entier(g_pb.base, v, e_attr(comp_el, cle));
    return v;
}

std::string e_debut(const std::string& t, size_t n) { return t.substr(0, std::min(n, t.size())); }

std::string e_minuscules(const std::string& t)
{
    std::string c = t;
    // Folds the copy's buffer in place. Returning through c_str() rebuilds the string up to its
    // terminator, so its size is right even if the fold shortened the text.
    str_lower(g_pb.ctx, c.data());
    return c.c_str();
}

std::string e_majuscules(const std::string& t)
{
    std::string c = t;
    str_upper(g_pb.ctx, c.data());
    return c.c_str();
}

size_t e_nb_car(const std::string& t) { return str_nb_char(g_pb.ctx, t.c_str()); }

std::string e_normaliser(const std::string& t)
{
    char tampon[256] = "";
    // A text of 256 bytes or more comes back unchanged. At 255 bytes one zero is left in the
    // zero-filled buffer, which ends the string, as memcpy copies no terminator.
    if (t.size() >= sizeof tampon) return t;
    std::memcpy(tampon, t.data(), t.size());
    nom_normaliser(tampon);
    return tampon;
}

std::vector<ii> e_sous_schemas(const e_run& r)
{
    std::vector<ii> v;
    for (const ii& s : e_voisins(r.racine, "repres_velq", "les_repres_velq_so")) {
        ii rep = e_joindre(s, "repres_velq", "le_represent");
        if (!ii_est_nul(&rep)) v.push_back(s);
    }
    return v;
}

/* ---- the entry ---- */

void specifications_valider(validation_ctx* v)
{
    contexte_module* ctx = g_pb.ctx;
    e_run r;
    r.v = v;
    r.racine = v->schema;
    pb_schema_racine_get(&r.racine, v->schema);
    curseur_h avant{};
    curseur_get(ctx, &avant);
    curseur_set(ctx, CURSEUR_ATTENTE);
    struct curseur_remettre {
        contexte_module* ctx;
        curseur_h c;
        ~curseur_remettre() { curseur_set(ctx, c); }
    } remettre{ctx, avant};

    // A count that the caller brings in is added to, and any error at this point, old or new,
    // skips the add-in's own checks. erreur_vue is set here because integrity errors do not pass
    // through e_probleme.
    v->nb_erreurs += integrite_verifier(r);
    if (v->nb_erreurs) r.erreur_vue = 1;
    else controles_executer(r);

    if (v->nb_erreurs == 0) types_coder(r);
    r.types_a_coder.clear();
    // Done with or without findings, so an earlier mark of validity is withdrawn when errors turn
    // up.
    validite_noter(r);
    v->statut2 = uint32_t(r.erreur_vue);
    v->statut3 = uint32_t(r.schema_vide);
}
