/*
** modeller/tools/index/index_generer.cpp  --  Generate > Indexes
**
** Walks the schema's tables and their keys of the chosen kinds: a key with
** an index has it made unique when it should be (never the reverse); a key
** without one gets a new index named after the table and the key.  In
** complete mode the chosen kinds' indexes are destroyed first.  The run is
** one named transaction (the command's text names it in the undo history):
** it commits whole or leaves the model as it was.  Typical load: a few
** hundred tables of a few keys each.
**
** Index names are unique among the schema's indexes, the collection the
** repository refuses duplicates in: the name itself first, then the name
** followed by "_" and 1, 2, ...
**
** Interface (index_generer.h):  index_options_get, index_dlg, index_generer_exec, index_generer
** Calls:      repository/api (occurrences, transactions, unique names),
**             modeller/shell (errors), platform/base (dialogs, vectors, identifiers)
*/
#include "modeller/tools/index/index_generer.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"
#include "repository/api/ii_membres.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t DLG_INDEX = 21310;
enum : int32_t { I_COMPLET = 4, I_PARTIEL = 5, I_PRIMAIRE = 7, I_ALTERNATIVE = 8, I_ETRANGERE = 9, I_AUTRE = 10 };

cpt::ref_comp INDEX{"index"};
cpt::ref_attr S_TABLES{"repres_velq", "les_table"}, S_INDEX{"repres_velq", "les_index"};
cpt::ref_attr T_NOM{"table", "nom"}, T_USER{"table", "le_user"}, T_CLES{"table", "les_combinaison"};
cpt::ref_attr K_NOM{"combinaison", "nom"}, K_GENRE{"combinaison", "categorie"}, K_NUMERO{"combinaison", "no_cle"},
    K_INDEX{"combinaison", "le_index"}, K_DIRECTION{"combinaison", "le_direction"};
cpt::ref_attr D_OPPOSEE{"direction", "le_direction_src"}, D_MAX{"direction", "conn_max"};
cpt::ref_attr X_NOM{"index", "nom"}, X_UNIQUE{"index", "unique"}, X_CLE{"index", "le_combinaison"},
    X_USER{"index", "le_user"}, X_SCHEMA{"index", "le_repres_velq"};

contexte_module* ctx() { return qor_ctx(); }

std::string texte_de(bd_base* base, const ii& occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL)) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) t = static_cast<const char*>(mm_ptr(base->ctx, h));
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

/* Whether the chosen kinds take a key of that category and number. */
bool genre_choisi(const index_options* o, bool genre_nul, uint32_t genre, uint32_t numero)
{
    if (genre_nul) return false;
    switch (genre) {
    case 0: return numero == 0 ? o->primaire : o->alternative;
    case 1: return o->etrangere;
    case 3: return o->autre;
    default: return false;
    }
}

bool cle_choisie(bd_base* base, const index_options* o, const ii& cle)
{
    bool nul = false;
    uint32_t genre = cpt::lire_entier(base, &cle, K_GENRE(), &nul);
    return genre_choisi(o, nul, genre, cpt::lire_entier(base, &cle, K_NUMERO()));
}

/* A foreign key is unique when its connector is one-to-one: the parent end
** reaches at most one child. */
bool etrangere_unique(bd_base* base, const ii& cle)
{
    ii direction{}, opposee{};
    if (!cpt::lien(base, &cle, K_DIRECTION(), &direction)) return false;
    if (!cpt::lien(base, &direction, D_OPPOSEE(), &opposee)) return false;
    bd_valeur v{};
    bdut_consulter(base, &opposee, D_MAX(), &v);
    bool un = false;
    if (!(v.flags & BD_VAL_NUL)) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        un = h && std::strcmp(static_cast<const char*>(mm_ptr(base->ctx, h)), "1") == 0;
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return un;
}

/* What a run keeps: the two programs of the repeat test and the foreign
** keys handled in the current table. */
struct passe_index {
    bd_base* base;
    ii schema;
    bd_programme* prog_table = nullptr;
    bd_programme* prog_colonnes = nullptr;
    hmem etrangeres = 0;

    ~passe_index()
    {
        if (etrangeres) vec_liberer(ctx(), etrangeres);
        if (prog_table) bd_libere(ctx(), prog_table);
        if (prog_colonnes) bd_libere(ctx(), prog_colonnes);
    }
};

void index_creer(passe_index* p, const ii& table, const ii& cle, bool unique)
{
    bd_base* base = p->base;
    std::string nom = texte_de(base, table, T_NOM());
    std::string nom_cle = texte_de(base, cle, K_NOM());
    if (!nom_cle.empty()) nom += " " + nom_cle;
    /* The text as an identifier (blanks around it dropped), then free in the schema. */
    hmem ident = 0;
    str_to_ident(ctx(), &ident, nom.c_str());
    std::string base_nom = ident ? static_cast<const char*>(mm_ptr(ctx(), ident)) : "";
    if (ident) mm_decr_refc(ctx(), ident);
    ii index{};
    bdut_add(base, &index, INDEX());
    cpt::ecrire_lien(base, &index, X_SCHEMA(), &p->schema);
    ii user{};
    if (cpt::lien(base, &table, T_USER(), &user)) cpt::ecrire_lien(base, &index, X_USER(), &user);
    cpt::ecrire_lien(base, &index, X_CLE(), &cle);
    cpt::ecrire_entier(base, &index, X_UNIQUE(), unique ? 1 : 0);
    /* The name last: its value holds a reference that nothing may raise past. */
    const meta_coll* noms = bd_find_pmcoll(ctx(), S_INDEX(), X_NOM(), 1, static_cast<const meta_attr*>(nullptr));
    bd_valeur v{};
    bdut_gen_nom_unique_pmcoll(base, &p->schema, noms, base_nom.c_str(), BD_NOM_BASE_D_ABORD | '_', nullptr, &v,
                               &p->schema);
    v.type = X_NOM()->pmtype;
    bdut_modifier(base, &index, X_NOM(), &v);
}

void cle_traiter(passe_index* p, const ii& table, const ii& cle)
{
    bd_base* base = p->base;
    uint32_t genre = cpt::lire_entier(base, &cle, K_GENRE());
    bool unique = genre == 0 || (genre == 1 && etrangere_unique(base, cle));
    if (genre == 1) {
        if (index_equivalent_existe(p->etrangeres, &cle, &p->prog_table, &p->prog_colonnes)) return;
        vec_inserer(ctx(), p->etrangeres, -1, &cle);
    }
    ii index{};
    if (cpt::lien(base, &cle, K_INDEX(), &index)) {
        if (unique) cpt::ecrire_entier(base, &index, X_UNIQUE(), 1);
        return;
    }
    index_creer(p, table, cle, unique);
}

void index_passe(passe_index* p, const index_options* o)
{
    bd_base* base = p->base;
    for (const ii& table : ii_membres(base, &p->schema, S_TABLES())) {
        /* The repeat test looks only at the foreign keys of the same table. */
        if (uint32_t nb = vec_get_nb(ctx(), p->etrangeres)) vec_enlever(ctx(), p->etrangeres, 0, nb);
        for (const ii& cle : ii_membres(base, &table, T_CLES()))
            if (cle_choisie(base, o, cle)) cle_traiter(p, table, cle);
    }
}

void index_detruire(passe_index* p, const index_options* o)
{
    bd_base* base = p->base;
    for (const ii& index : ii_membres(base, &p->schema, S_INDEX())) {
        ii cle{};
        if (cpt::lien(base, &index, X_CLE(), &cle) && cle_choisie(base, o, cle)) bdut_detruire(base, &index);
    }
}

int index_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* o = reinterpret_cast<index_options*>(fen_get_data(dlg, 0));
    if (!o) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        dlg_set_choix(dlg, I_COMPLET, I_PARTIEL, o->complet ? I_COMPLET : I_PARTIEL);
        dlg_set_porte(dlg, I_PRIMAIRE, o->primaire);
        dlg_set_porte(dlg, I_ALTERNATIVE, o->alternative);
        dlg_set_porte(dlg, I_ETRANGERE, o->etrangere);
        dlg_set_porte(dlg, I_AUTRE, o->autre);
        return 1;
    case EV_ITEM:
        if (e->w[1] == 1) {
            o->complet = dlg_get_choix(dlg, I_COMPLET, I_PARTIEL) == I_COMPLET;
            o->primaire = dlg_get_porte(dlg, I_PRIMAIRE);
            o->alternative = dlg_get_porte(dlg, I_ALTERNATIVE);
            o->etrangere = dlg_get_porte(dlg, I_ETRANGERE);
            o->autre = dlg_get_porte(dlg, I_AUTRE);
            o->resultat = 1;
        } else if (e->w[1] == 2) {
            o->resultat = 0;
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

index_options* index_options_get()
{
    static index_options options;
    return &options;
}

int index_dlg(fenetre parent, index_options* o)
{
    index_options* adresse = o;
    fenetre dlg = 0;
    int code = dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_INDEX, DLG_MODAL, &index_dlg_proc, sizeof adresse, &adresse);
    if (code != 0) o->resultat = 0;
    return o->resultat;
}

int index_generer_exec(bd_base* base, const ii* schema, const index_options* o)
{
    passe_index p{base, *schema};
    vec_allouer(ctx(), &p.etrangeres, 0, sizeof(ii), 0, 0);
    bool en_fin = false;
    try {
        erreur_cadre cadre(ctx());
        bd_log_garde transaction(base, nullptr);
        if (o->complet) index_detruire(&p, o);
        index_passe(&p, o);
        en_fin = true;
        transaction.fin();
    } catch (const erreur_qor& e) {
        if (en_fin && process_db_error(e.code, nullptr)) return 0;
        throw;
    }
    return 1;
}

void index_generer(fen_repres* f)
{
    index_options* o = index_options_get();
    if (!index_dlg(fen_get_top(ctx(), FEN_DOCUMENT), o)) return;
    index_generer_exec(f->base, &f->repres, o);
}
