/*
** libFuzzer target: template sources, parsed and then run.  Any bytes must
** parse or fail with errors, never crash or leak; a set that parsed must hold
** well-formed expressions whose references name its own declarations, and
** every declaration of it runs over a small model (a schema, its tables,
** their columns and keys, through the words of qor_repi), raising at most a
** coded error, giving back every block and writing files only inside the
** output folder.
**
** A template may nest declarations so that its text doubles at every level;
** that is the template's own cost, not a fault, so a set whose expansion
** over this model would pass a budget is parsed and checked but not run.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic_lib.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_dyn.h"
#include "repository/api/bd.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"
#include "repository/api/templ_int.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

contexte_module* ctx;
bd_base* courante;
bd_base* base;
repi interface{};
std::vector<ii> occurrences;      /* the schema, a table, a column, a key */
std::string dossier;              /* the output folder of FILE, this process's own */

/* "f": the parameter, then the value's text. */
int32_t fonction(str_dyn sortie, bd_base* db, ii*, bd_valeur* v, const char* parm, void*)
{
    if (parm) str_dyn_cat(db->ctx, sortie, parm);
    char t[STR_TAILLE_VALEUR] = "";
    if (v && !(v->flags & BD_VAL_NUL)) to_str(db->ctx, t, v->type, bd_val(v));
    str_dyn_cat(db->ctx, sortie, t);
    return 0;
}

void* resoudre_fonction(contexte_module*, const char* nom, void*)
{
    return std::strcmp(nom, "f") == 0 ? reinterpret_cast<void*>(&fonction) : nullptr;
}

int32_t resoudre_condition(contexte_module*, const char* nom, void*)
{
    if (std::strcmp(nom, "c") == 0) return 0;
    if (std::strcmp(nom, "d") == 0) return 1;
    return -1;
}

/* "c" holds for tables and columns only, "d" never. */
int32_t evaluer_condition(int32_t no, bd_base* db, ii* occ, void*)
{
    if (no != 0 || ii_est_nul(occ)) return 0;
    const meta_comp* c = ii_to_pmcomp(db, occ->objet);
    return c && (std::strcmp(c->nom, "table") == 0 || std::strcmp(c->nom, "colonne") == 0);
}

void verifier_expr(const templ_contexte& t, hmem h)
{
    if (!h) return;
    size_t taille = mm_get_size(ctx, h);
    templ_expr_vue v = templ_expr_lire(mm_ptr(ctx, h), taille);
    verifier(v.nb || v.longueur);
    uint16_t avant = 0;
    for (uint16_t i = 0; i < v.nb; i++) {
        templ_item it = templ_expr_item(v, i);
        verifier(it.position >= avant && it.position <= v.longueur);
        avant = it.position;
        verifier(it.genre >= TEMPL_I_DECL && it.genre <= TEMPL_I_COLONNE);
        if (it.genre == TEMPL_I_DECL) verifier(mbd_get_type(ctx, t.ensemble, it.decl) == TEMPL_T_DECL);
        if (it.genre == TEMPL_I_VAR) verifier(it.nombre >= 0 && it.nombre <= 9);
    }
}

void verifier_ensemble(const templ_contexte& t)
{
    mbd_enum e;
    mbd_enum_init(&e, t.ensemble, TEMPL_T_DECL);
    while (mbd_rec r = mbd_enum_next(ctx, &e)) {
        auto d = static_cast<const templ_decl*>(mbd_get_ptr2(ctx, t.ensemble, r, MBD_FIXE));
        verifier(d->etat & TEMPL_DEFINI);
        verifier(d->classe >= 0 && d->classe < TEMPL_C_IDOM);
        verifier(templ_exists(&t, static_cast<const char*>(mbd_get_ptr2(ctx, t.ensemble, r, MBD_NOM))));
        for (hmem h : {d->pref, d->suf, d->sep, d->a, d->null_, d->pref1, d->suf1, d->b, d->fichier, d->parm})
            verifier_expr(t, h);
        for (hmem h : d->var) verifier_expr(t, h);
    }
    mbd_enum_init(&e, t.ensemble, TEMPL_T_DOMAINE);
    while (mbd_rec r = mbd_enum_next(ctx, &e)) {
        auto d = static_cast<const templ_domaine*>(mbd_get_ptr2(ctx, t.ensemble, r, MBD_FIXE));
        verifier(d->flags & TEMPL_DEFINI);
        verifier_expr(t, d->null_);
        verifier_expr(t, d->defaut);
    }
}

/* ---- the budget of a run: an upper bound of the work, counted in
** declarations entered and literal bytes copied ---- */

constexpr uint64_t BUDGET = 1u << 20;
constexpr uint64_t ENFANTS_MAX = 4;   /* the most children a connector word reaches in the model */

struct estimation {
    const templ_contexte& t;
    uint64_t cout = 0;
    bool depasse() const { return cout > BUDGET; }
    void decl(mbd_rec r, int32_t profondeur);
    void expr(hmem h, int32_t profondeur, uint64_t fois);
    void domaine(mbd_rec r, int32_t profondeur, uint64_t fois);
};

void estimation::expr(hmem h, int32_t profondeur, uint64_t fois)
{
    if (!h || depasse()) return;
    templ_expr_vue v = templ_expr_lire(mm_ptr(ctx, h), mm_get_size(ctx, h));
    cout += fois * (1 + v.longueur);
    for (uint16_t i = 0; i < v.nb && !depasse(); i++) {
        templ_item it = templ_expr_item(v, i);
        if (it.genre != TEMPL_I_DECL) continue;
        for (uint64_t k = 0; k < fois && !depasse(); k++) decl(it.decl, profondeur + 1);
    }
}

void estimation::domaine(mbd_rec r, int32_t profondeur, uint64_t fois)
{
    if (!r || depasse()) return;
    auto d = static_cast<const templ_domaine*>(mbd_get_ptr2(ctx, t.ensemble, r, MBD_FIXE));
    expr(d->null_, profondeur, fois);
    expr(d->defaut, profondeur, fois);
    for (int32_t type : {TEMPL_T_VAL_ENTIER, TEMPL_T_VAL_TEXTE}) {
        mbd_enum e;
        mbd_enum_child_init(&e, t.ensemble, r, type, 0);
        while (mbd_rec v = mbd_enum_next(ctx, &e)) {
            if (depasse()) return;
            expr(static_cast<const templ_valeur*>(mbd_get_ptr2(ctx, t.ensemble, v, MBD_FIXE))->expr, profondeur, fois);
        }
    }
}

void estimation::decl(mbd_rec r, int32_t profondeur)
{
    ++cout;
    if (depasse() || profondeur > TEMPL_PROFONDEUR_MAX) return;
    auto d = static_cast<const templ_decl*>(mbd_get_ptr2(ctx, t.ensemble, r, MBD_FIXE));
    uint64_t fois = d->classe == TEMPL_C_CONN ? ENFANTS_MAX : 1;
    for (hmem h : {d->pref, d->suf, d->sep, d->null_, d->pref1, d->suf1, d->fichier, d->parm})
        expr(h, profondeur, 1);
    for (hmem h : d->var) expr(h, profondeur, 1);
    expr(d->a, profondeur, fois);
    expr(d->b, profondeur, fois);
    domaine(d->domaine, profondeur, fois);
    if (d->classe == TEMPL_C_GROUP) {
        mbd_enum e;
        mbd_enum_child_init(&e, t.ensemble, r, TEMPL_T_MEMBRE, 0);
        while (mbd_rec m = mbd_enum_next(ctx, &e)) {
            if (depasse()) return;
            decl(static_cast<const templ_membre*>(mbd_get_ptr2(ctx, t.ensemble, m, MBD_FIXE))->membre, profondeur + 1);
        }
    }
}

bool abordable(const templ_contexte& t)
{
    estimation e{t};
    mbd_enum en;
    mbd_enum_init(&en, t.ensemble, TEMPL_T_DECL);
    while (mbd_rec r = mbd_enum_next(ctx, &en)) {
        for (size_t k = 0; k < 4 && !e.depasse(); k++) e.decl(r, 1);   /* once per occurrence */
        if (e.depasse()) return false;
    }
    return true;
}

/* Every declaration for every occurrence of the model. */
void executer(templ_contexte& t)
{
    t.dossier_sortie = dossier.c_str();
    std::vector<std::string> noms;
    templ_enum e;
    templ_enum_begin(&t, &e, 0);
    char nom[TEMPL_NOM_MAX + 1];
    while (templ_enum_next(&e, nom, sizeof nom)) noms.push_back(nom);
    const char* args[] = {";", "x/y.sql", ""};
    for (const std::string& n : noms) {
        for (ii& o : occurrences) {
            es_flux sortie{};
            es_ouvrir2(ctx, nullptr, &sortie, ES_MEMOIRE, 0, nullptr, nullptr);
            try {
                templ_exec_v(&t, &sortie, n.c_str(), base, &o, n.size() % 3 == 0 ? 4 : 0, nullptr, 3, args);
            } catch (const erreur_qor&) {
            }
            es_abandonner(ctx, &sortie);
        }
    }
    bd_log_rollback(base);
}

/* ---- the model ---- */

const meta_attr* attribut(const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, bd_pmcomp_from_nom_tf(ctx, c, 3), a, 3);
}

ii creer(const char* c, const ii* parent)
{
    ii o{};
    bdut_add_hier(base, &o, bd_pmcomp_from_nom_tf(ctx, c, 3), parent);
    return o;
}

void poser(const ii& o, const char* c, const char* a, const char* texte)
{
    const meta_attr* m = attribut(c, a);
    bd_valeur v{};
    v.type = m->pmtype;
    from_str(ctx, bd_val(&v), m->pmtype, texte);
    bdut_modifier(base, &o, m, &v);
}

void lier(const ii& o, const char* c, const char* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(attribut(c, a), &cible);
    bdut_modifier(base, &o, attribut(c, a), &v);
}

void nommer(const ii& o, const char* c, const char* nom)
{
    poser(o, c, "nom", nom);
    poser(o, c, "nom_code", nom);
}

/* The checks of the end of a transaction want links this model leaves out. */
void sans_validation(bd_base*) {}

void modele()
{
    bd_trap_proc avant = nullptr;
    bd_trap_add(ctx, BD_TRAP_LOG_VALIDER, bd_trap_fn(&sans_validation), &avant);
    bd_log_debut_nommer(base, "model");
    ii projet{};
    bdut_add(base, &projet, bd_pmcomp_from_nom_tf(ctx, "projet", 3));
    poser(projet, "projet", "nom", "p");
    ii schema = creer("repres_velq", &projet);
    nommer(schema, "repres_velq", "VENTES");
    ii type = creer("type_base", &projet);
    nommer(type, "type_base", "INTEGER");
    ii dom = creer("domaine", &projet);
    nommer(dom, "domaine", "entier");
    lier(dom, "domaine", "le_type_base", type);
    occurrences.push_back(schema);
    for (const char* t : {"CLIENT", "COMMANDE"}) {
        ii table = creer("table", &schema);
        nommer(table, "table", t);
        poser(table, "table", "notice", std::string(300, 'n').c_str());
        ii premiere{};
        for (int i = 1; i <= 3; i++) {
            ii c = creer("colonne", &schema);
            lier(c, "colonne", "le_table", table);
            nommer(c, "colonne", (std::string(t) + "_C" + std::to_string(i)).c_str());
            poser(c, "colonne", "sequence", std::to_string(i).c_str());
            poser(c, "colonne", "null_poss", i == 1 ? "0" : "1");
            if (i < 3) lier(c, "colonne", "le_domaine", dom);
            if (i == 1) premiere = c;
        }
        ii k = creer("combinaison", &schema);
        lier(k, "combinaison", "le_table", table);
        nommer(k, "combinaison", (std::string("PK_") + t).c_str());
        poser(k, "combinaison", "categorie", "0");
        poser(k, "combinaison", "no_cle", "0");
        ii m = creer("comb_coln", &schema);
        lier(m, "comb_coln", "le_combinaison", k);
        lier(m, "comb_coln", "le_colonne", premiere);
        poser(m, "comb_coln", "sequence", "1");
        if (occurrences.size() == 1) {
            occurrences.push_back(table);
            occurrences.push_back(premiere);
            occurrences.push_back(k);
        }
    }
    bd_log_fin2(base, 0);
    bd_trap_del(ctx, BD_TRAP_LOG_VALIDER, &avant);
}

void demarrer()
{
    ctx = edc_init(0, nullptr);
    /* The display-less GUI answers the alerts; reports go nowhere. */
    gui_init(ctx, "headless");
    es_set_visionneuse({nullptr, [](contexte_module*, es_flux*, const std::string&) {}});
    bd_init(ctx, &courante);
    bd_tool_filter_set(ctx, 3);
    meta_load(ctx, META_ID_IMAGE, meta_callbacks, nullptr);
    base = data_base_creer(ctx, nullptr, 0, nullptr);
    modele();

    /* The interface reads attributes through the array for as long as it lives. */
    static std::vector<void*> metas(nb_meta_filtre(ctx, 3, bd_meta_classe_de(ctx, MC_attr)));
    bd_meta_map(ctx, MC_attr, 3, metas.data());
    void* lib = fic_load_library(ctx, "qor_repi.dll");
    using entree_t = int32_t (*)(contexte_module*, repi*, void* const*, const void*, void*, int32_t);
    auto entree = reinterpret_cast<entree_t>(fic_get_proc_address(ctx, lib, "zoq_repi_init2"));
    verifier(entree && entree(ctx, &interface, metas.data(), nullptr, nullptr, 2) == 1);
    /* A connector's program keeps what its first run builds: walk each once
    ** now, so that the blocks counted around an input are the input's own. */
    for (int32_t i = 0; i < interface.nb_connecteurs; i++) {
        for (ii& o : occurrences) {
            repi_enum e{};
            ii suivant{};
            try {
                repi_enum_begin(&e, &interface, i, base, &o, &suivant);
                while (repi_enum_next(&e)) {
                }
            } catch (const erreur_qor&) {
            }
            repi_enum_end(&e);
        }
    }
    bd_log_rollback(base);
    dossier = (std::filesystem::current_path() / fichier_de_travail("fuzz_templ_sortie", "")).string();
}

} // namespace

/* The database kept from input to input holds its blocks by handle, which
** the leak sanitizer cannot follow; leaks are counted here instead, in the
** base library's own blocks. */
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static bool pret = (demarrer(), true);
    (void)pret;
    gui_journal_effacer();
    size_t avant = mm_nb_blocs();
    {
        const templ_rappels rappels{resoudre_fonction, resoudre_condition, evaluer_condition};
        es_flux flux{};
        es_ouvrir_memoire(ctx, &flux, donnees, taille);
        templ_contexte t{};
        int bon = templ_init(ctx, &t, &rappels, &interface, &flux, nullptr);
        es_abandonner(ctx, &flux);
        verifier(bon == (t.ensemble != nullptr));
        if (bon) {
            verifier_ensemble(t);
            if (abordable(t)) executer(t);
        }
        templ_exit(&t);
    }
    verifier(mm_nb_blocs() == avant);
    /* What FILE wrote goes with the input that wrote it. */
    std::error_code ec;
    std::filesystem::remove_all(dossier, ec);
    return 0;
}
