/*
** modeller/modelfile/jqm.cpp  --  design extracts: a schema written to one, one read into a new model
**
** The extracts belong to an outside library loaded by name for each use and
** unloaded after it; when it does not load, the file type is not offered and
** an extract opens as text.  The library is handed records of functions, so
** that it never holds the program's types: the export reads the schema
** through the repository interface (the template words), the import creates
** tables and columns through the model-editing creators.  A repository error
** met inside a function is kept and raised again once the library has
** returned, never thrown through the library's frames.  The whole import is
** one transaction: an extract refused halfway leaves no model behind.
**
** Interface (fichier_commandes.h):  jqm_disponible, jqm_extension_est, jqm_importer, jqm_exporter,
**                                   jqm_bibliotheque_nommer
** Calls:  platform/jd (through the loader only), repi_charger (modeller/commands), projet_modele_creer
**         (modeller/shell), the creators (modeller/relational), schema_cible_get (modeller/targethost)
*/
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/relational/edition.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/fic_lib.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/jd/jd.h"
#include "repository/api/repi.h"

#include <cstring>
#include <deque>
#include <exception>
#include <string>

namespace {

constexpr const char* BIBLIOTHEQUE = "libqor_jd.so";
/* The extracts' messages (modelfile_textes.qrs). */
constexpr uint32_t LISTE_EXTRAIT = 9038;
enum : uint32_t {
    EXTRAIT_ILLISIBLE = 0, EXTRAIT_PAS_EXTRAIT = 1, EXTRAIT_LIGNE = 2, EXTRAIT_REFUS = 3,
    EXTRAIT_ECRITURE = 4, EXTRAIT_VERSION = 5, EXTRAIT_CIBLE = 6,
};

std::string g_bibliotheque = BIBLIOTHEQUE;

using zoq_ooj_fn = int32_t (*)(void*, const jd_lecture*, void*, const void*, const char*);
using ooj_zoq_fn = int32_t (*)(void*, jd_import*, const char*);
using sgbd_fn = int32_t (*)(void*, const char*);

/* The library loaded with the entries asked for, unloaded with the scope; null when it does not load. */
struct bibliotheque {
    void* h = nullptr;
    void* entrees[3] = {};
    bibliotheque(const char* const* noms, int nb)
    {
        contexte_module* ctx = mf::ctx();
        erreur_cadre cadre(ctx);
        try {
            h = fic_load_library(ctx, g_bibliotheque.c_str(), noms, entrees, nb, nullptr);
            on_error_pop(ctx, &cadre);
        } catch (const erreur_qor&) {
            /* A library that is not there is no error: the type is simply not offered. */
            cadre.remettre();
            h = nullptr;
        }
    }
    ~bibliotheque()
    {
        if (h) fic_unload_library(mf::ctx(), h);
    }
    bibliotheque(const bibliotheque&) = delete;
    bibliotheque& operator=(const bibliotheque&) = delete;
};

void signaler(uint32_t entree, const char* fichier, const std::string& autre = {})
{
    std::string format = mf::liste(LISTE_EXTRAIT, entree);
    mf::alerte(str_fmt_texte(mf::ctx(), format.c_str(), fichier, autre.c_str()), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
}

/* The first repository error met inside the library's calls, kept for after them. */
struct erreur_gardee {
    std::exception_ptr e;
    template <class F>
    bool garder(F f)
    {
        if (e) return false;
        try {
            erreur_cadre cadre(mf::ctx());
            f();
            return true;
        } catch (const erreur_qor&) {
            e = std::current_exception();
            return false;
        }
    }
};

/* A value held for the scope: its handles are dropped at the end. */
struct valeur_tenue {
    bd_valeur v{};
    bool lue = false;
    ~valeur_tenue()
    {
        if (lue && !(v.flags & BD_VAL_NUL) && v.type) bd_mem_incr_decr(mf::ctx(), &v, 0);
    }
};

/* ---- the export's reading functions ------------------------------------------------------- */

struct lecture_etat {
    repi* r;
    bd_base* base;
    erreur_gardee erreur;
};

struct parcours {
    repi_enum e{};
    ii occ{}, sortie{};
    bool ouvert = false;
};

int32_t lecture_champ(void* user, const char* mot, int connecteur)
{
    auto* s = static_cast<lecture_etat*>(user);
    return mot ? repi_get_fno(mf::ctx(), s->r, mot, connecteur) : -1;
}

int lecture_texte(void* user, int32_t champ, const void* occ, char* sortie, size_t taille)
{
    auto* s = static_cast<lecture_etat*>(user);
    if (!sortie || !taille) return -1;
    sortie[0] = 0;
    int r = 0;
    bool ok = s->erreur.garder([&] {
        ii x = *static_cast<const ii*>(occ);
        valeur_tenue v;
        repi_get_val(s->r, champ, s->base, &x, &v.v);
        v.lue = true;
        if ((v.v.flags & BD_VAL_NUL) || !v.v.type) return;
        /* A value's text never exceeds the base library's value size. */
        char t[2 * STR_TAILLE_VALEUR] = {};
        to_str(mf::ctx(), t, v.v.type, bd_val(&v.v));
        t[sizeof t - 1] = 0;
        std::strncpy(sortie, t, taille - 1);
        sortie[taille - 1] = 0;
        r = 1;
    });
    return ok ? r : -1;
}

void* lecture_parcours_debut(void* user, int32_t champ, const void* occ)
{
    auto* s = static_cast<lecture_etat*>(user);
    auto* p = new parcours;
    p->occ = *static_cast<const ii*>(occ);
    s->erreur.garder([&] {
        repi_enum_begin(&p->e, s->r, champ, s->base, &p->occ, &p->sortie);
        p->ouvert = true;
    });
    if (!p->ouvert) {
        delete p;
        return nullptr;
    }
    return p;
}

const void* lecture_parcours_suivant(void* user, void* x)
{
    auto* s = static_cast<lecture_etat*>(user);
    auto* p = static_cast<parcours*>(x);
    int encore = 0;
    s->erreur.garder([&] { encore = repi_enum_next(&p->e); });
    return encore ? &p->sortie : nullptr;
}

int lecture_parcours_fin(void* user, void* x)
{
    auto* s = static_cast<lecture_etat*>(user);
    auto* p = static_cast<parcours*>(x);
    s->erreur.garder([&] { repi_enum_end(&p->e); });
    delete p;
    return s->erreur.e ? -1 : 0;
}

/* ---- the import's creators ------------------------------------------------------------------- */

/* A table made, as the library holds it: the handle stays where it is. */
struct table_faite {
    ii occ;
    uint32_t nb_colonnes;
};

struct import_etat {
    bd_base* base;
    ii schema;
    ii sgbd;
    std::deque<table_faite> tables;
    erreur_gardee erreur;
};

/* `texte` as a value of `a`'s type; false when the text is not one. */
bool valeur_de(valeur_tenue* v, const meta_attr* a, const char* texte)
{
    v->v.type = a->pmtype;
    if (!texte) {
        v->v.flags = BD_VAL_NUL;
        return true;
    }
    if (from_str(mf::ctx(), bd_val(&v->v), v->v.type, texte) != 0) return false;
    v->lue = true;
    return true;
}

std::string texte_lu(bd_base* base, const ii* occ, const meta_attr* a)
{
    valeur_tenue v;
    bdut_consulter(base, occ, a, &v.v);
    v.lue = true;
    if (v.v.flags & BD_VAL_NUL) return {};
    char t[2 * STR_TAILLE_VALEUR] = {};
    to_str(base->ctx, t, v.v.type, bd_val(&v.v));
    return t;
}

/* The target's domain of that coded name, else the first of that base type; null when none. */
ii domaine_trouver(import_etat* s, const char* code, const char* type)
{
    ii trouve{};
    trouve.flags = II_NUL;
    if ((!code && !type) || ii_est_nul(&s->sgbd)) return trouve;
    ii par_type = trouve, d{};
    ii_enum e;
    ii_enum_debut(s->base, &e, 0, &s->sgbd, mf::attr("sgbd", "les_domaine"), &d);
    while (ii_enum_suivant(&e)) {
        if (code && texte_lu(s->base, &d, mf::attr("domaine", "nom_code")) == code) {
            trouve = d;
            break;
        }
        if (type && ii_est_nul(&par_type)) {
            ii t{};
            if (bdut_join(s->base, &d, mf::attr("domaine", "le_type_base"), &t) && !ii_est_nul(&t) &&
                texte_lu(s->base, &t, mf::attr("type_base", "nom_code")) == type)
                par_type = d;
        }
    }
    ii_enum_fin(&e);
    return ii_est_nul(&trouve) ? par_type : trouve;
}

void* import_table(void* user, const jd_table* t)
{
    auto* s = static_cast<import_etat*>(user);
    valeur_tenue nom, code;
    if (!t || !valeur_de(&nom, mf::attr("table", "nom"), t->nom) ||
        !valeur_de(&code, mf::attr("table", "nom_code"), t->nom_code))
        return nullptr;
    ii table{};
    if (!s->erreur.garder([&] { table_creer(&table, &s->schema, &nom.v, &code.v, nullptr, nullptr); }) ||
        ii_est_nul(&table))
        return nullptr;
    s->tables.push_back({table, 0});
    return &s->tables.back();
}

int import_colonne(void* user, void* h, const jd_colonne* c)
{
    auto* s = static_cast<import_etat*>(user);
    auto* table = static_cast<table_faite*>(h);
    if (!c || !table) return 0;
    valeur_tenue nom, code, longueur, decimales, nulls, sequence;
    if (!valeur_de(&nom, mf::attr("colonne", "nom"), c->nom) ||
        !valeur_de(&code, mf::attr("colonne", "nom_code"), c->nom_code) ||
        !valeur_de(&longueur, mf::attr("colonne", "longueur"), c->longueur) ||
        !valeur_de(&decimales, mf::attr("colonne", "nb_decimale"), c->nb_decimale) ||
        !valeur_de(&nulls, mf::attr("colonne", "null_poss"), c->null_poss))
        return 0;
    /* Columns keep the extract's order: 10, 20, 30... */
    const std::string rang_texte = std::to_string(10 * ++table->nb_colonnes);
    if (!valeur_de(&sequence, mf::attr("colonne", "sequence"), rang_texte.c_str())) return 0;
    return s->erreur.garder([&] {
        ii domaine = domaine_trouver(s, c->domaine, c->type);
        ii colonne{};
        colonne_creer(&colonne, &s->schema, &table->occ, &nom.v, nullptr, &code.v, nullptr, &domaine, &longueur.v,
                      &decimales.v, nullptr, &sequence.v);
        /* Inside the import's transaction; the write consumes its copy of the value. */
        if (c->null_poss) {
            bd_valeur v = nulls.v;
            bd_mem_incr_decr(s->base->ctx, &v, 1);
            bdut_modifier(s->base, &colonne, mf::attr("colonne", "null_poss"), &v);
        }
    }) ? 1 : 0;
}

/* The message of an import that did not end well. */
void import_signaler(int32_t r, const char* fichier, uint32_t ligne)
{
    const std::string n = std::to_string(ligne);
    switch (r) {
    case JD_ERR_ENTETE: signaler(EXTRAIT_PAS_EXTRAIT, fichier); break;
    case JD_ERR_LIGNE: signaler(EXTRAIT_LIGNE, fichier, n); break;
    case JD_ERR_REFUS: signaler(EXTRAIT_REFUS, fichier, n); break;
    case JD_ERR_VERSION: signaler(EXTRAIT_VERSION, fichier); break;
    default: signaler(EXTRAIT_ILLISIBLE, fichier); break;
    }
}

/* Makes `avant` current again, unless it was the work database and that went with the failed import. */
void base_remettre(bd_base* avant, bd_base* base)
{
    if (!avant) return;
    if (avant == base && mf::base_travail_si() != base) return;
    data_base_switch(avant);
}

}  // namespace

void jqm_bibliotheque_nommer(const char* nom)
{
    g_bibliotheque = nom ? nom : BIBLIOTHEQUE;
}

int jqm_disponible()
{
    const char* noms[] = {"zoq_ooj", "ooj_zoq", "getSGBD_ID"};
    bibliotheque b(noms, 3);
    return b.h ? 1 : 0;
}

int jqm_extension_est(const char* fichier)
{
    if (!fichier) return 0;
    const char* point = std::strrchr(fichier, '.');
    const char* barre = std::strrchr(fichier, '/');
    if (!point || (barre && point < barre)) return 0;
    return str_compare(mf::ctx(), point + 1, "vqx", STR_SANS_CASSE, 0) == 0 ? 1 : 0;
}

int jqm_importer(const char* fichier, int* importe)
{
    if (importe) *importe = 0;
    contexte_module* ctx = mf::ctx();
    const char* noms[] = {"ooj_zoq", "getSGBD_ID"};
    bibliotheque b(noms, 2);
    if (!b.h) return 0;
    const int32_t sgbd = reinterpret_cast<sgbd_fn>(b.entrees[1])(ctx, fichier);
    if (sgbd < 0) {
        signaler(EXTRAIT_PAS_EXTRAIT, fichier);
        return 1;
    }
    /* A target the catalogue does not know is said before anything is made. */
    cible_catalogue_entree entree{};
    bd_base* avant = data_base_courante(ctx);
    bd_base* base = nullptr;
    ii schema{};
    if (!cible_trouver(&entree, sgbd) || !projet_modele_creer(&base, &schema, sgbd, 1, 1) || !base) {
        base_remettre(avant, base);
        signaler(EXTRAIT_CIBLE, fichier, std::to_string(sgbd));
        return 1;
    }
    data_base_switch(base);
    import_etat s{base, schema, {}, {}, {}};
    s.sgbd.flags = II_NUL;
    bdut_join(base, &schema, mf::attr("repres_velq", "le_sgbd"), &s.sgbd);
    jd_import record{base, meta_attributs.data(), JD_VERSION, &s, &import_table, &import_colonne, 0, &schema};
    int32_t r = JD_OK;
    try {
        erreur_cadre cadre(ctx);
        bd_log_garde t(base, nullptr);
        r = reinterpret_cast<ooj_zoq_fn>(b.entrees[0])(ctx, &record, fichier);
        if (s.erreur.e) std::rethrow_exception(s.erreur.e);
        if (r == JD_OK) t.fin();
    } catch (const erreur_qor& e) {
        /* The repository's processing of a code rolls back what the current
        ** database has open: the import's database, before its model goes
        ** (the work database may go with it), and not the one current before. */
        data_base_switch(base);
        const bool traite = process_db_error(e.code, nullptr) != 0;
        data_base_switch(base);
        modele_fermer_base(&schema);
        base_remettre(avant, base);
        if (!traite) throw;
        return 1;
    }
    if (r != JD_OK) {
        data_base_switch(base);
        modele_fermer_base(&schema);
        base_remettre(avant, base);
        import_signaler(r, fichier, record.ligne);
        return 1;
    }
    /* Like a model just opened, the import is no step to undo. */
    bd_log_reset(base);
    base_remettre(avant, base);
    if (importe) *importe = 1;
    return 1;
}

int jqm_exporter(const ii* schema, const char* fichier)
{
    contexte_module* ctx = mf::ctx();
    bd_base* base = data_base_courante(ctx);
    const char* noms[] = {"zoq_ooj"};
    bibliotheque b(noms, 1);
    if (!b.h || !base) return 0;
    repi interface{};
    if (!repi_charger(&interface, nullptr)) return 0;
    lecture_etat s{&interface, base, {}};
    jd_lecture lecture{JD_VERSION, &interface, &s, schema_cible_get(base, schema, nullptr, 0),
                       &lecture_champ, &lecture_texte, &lecture_parcours_debut, &lecture_parcours_suivant,
                       &lecture_parcours_fin};
    const int32_t r = reinterpret_cast<zoq_ooj_fn>(b.entrees[0])(base, &lecture, b.h, schema, fichier);
    repi_exit(ctx, &interface);
    if (s.erreur.e) std::rethrow_exception(s.erreur.e);
    if (r == JD_OK) return 1;
    signaler(r == JD_ERR_VERSION ? EXTRAIT_VERSION : EXTRAIT_ECRITURE, fichier);
    return 0;
}
