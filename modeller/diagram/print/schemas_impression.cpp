/*
** modeller/diagram/print/schemas_impression.cpp  --  Select Schemas: page setup and printing of several schemas
**
** The dialog lists the window's schema tree depth first; with "Include
** sub-schemas" a selected schema brings its whole sub-tree and a deselected
** one takes it out.  Page setup of several schemas starts from what they
** have in common in the most generous way (colour or frame on when any of
** them has it) and gives every one the same settings in one transaction.
** A repository trigger keeps every open dialog's tree current: a schema
** added, deleted or renamed in its tree rebuilds it, so that a deleted
** schema is never printed.  Trees hold tens of schemas.
**
** Interface (impression.h):  schemas_impression_dlg, schemas_imprimer, impression_params_combiner,
**     schemas_impression_trig, schemas_impression_trig_installer, schema_imprimer,
**     DLG_SCHEMAS_IMPRESSION
*/
#include "modeller/diagram/print/impression.h"
#include "modeller/diagram/print/format_imp.h"

#include "modeller/diagram/diagram_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/print.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t ITEM_ACTION = 1, ITEM_FERMER = 2, ITEM_LISTE = 4, ITEM_SOUS = 5;
constexpr uint32_t LISTE_TEXTES = 21140;

struct rangee {
    ii schema;
    uint32_t nb_sous;       /* direct sub-schemas */
};

/* What a Select Schemas dialog keeps. */
struct schemas_impression {
    ii schema{};                    /* the window's schema */
    ii racine{};                    /* the root of its tree */
    bd_base* base = nullptr;
    int action = 0;                 /* 1 page setup, 2 print */
    std::vector<rangee> arbre;      /* the root first, each schema followed by its sub-schemas */
    std::vector<int32_t> precedente;
    bool ignorer = false;
};

/* The dialogs open now: the trigger does nothing while there is none. */
std::vector<fenetre> g_ouverts;

void arbre_remplir(bd_base* base, const ii& schema, std::vector<rangee>& arbre)
{
    const size_t ici = arbre.size();
    arbre.push_back({schema, 0});
    std::vector<ii> sous;
    ii s{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &schema, dg::attr("repres_velq", "les_repres_velq_so"), &s);
    while (ii_enum_suivant(&e)) sous.push_back(s);
    ii_enum_fin(&e);
    arbre[ici].nb_sous = uint32_t(sous.size());
    for (const ii& x : sous) arbre_remplir(base, x, arbre);
}

/* The row after the sub-tree of row i. */
size_t fin_sous_arbre(const std::vector<rangee>& a, size_t i)
{
    size_t j = i + 1;
    for (uint32_t k = 0; k < a[i].nb_sous && j < a.size(); ++k) j = fin_sous_arbre(a, j);
    return j;
}

std::string texte(bd_base* base, const ii& occ, const char* nom)
{
    const meta_attr* a = dg::attr_si("repres_velq", nom);
    if (!a || ii_est_nul(&occ)) return std::string();
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    std::string r;
    if (!(v.flags & BD_VAL_NUL)) {
        char t[1024] = {};
        to_str(dg::ctx(), t, a->pmtype, bd_val(&v));
        r = t;
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return r;
}

std::vector<int32_t> selection(fenetre dlg)
{
    std::vector<int32_t> s;
    for (int32_t i = liste_get_suivant(dlg, ITEM_LISTE, -1); i >= 0; i = liste_get_suivant(dlg, ITEM_LISTE, i)) s.push_back(i);
    return s;
}

/* Deselected rows take their sub-trees out, then selected rows bring theirs in. */
void selection_etendre(fenetre dlg, schemas_impression* z)
{
    const std::vector<int32_t> maintenant = selection(dlg);
    for (int32_t r : z->precedente)
        if (!std::binary_search(maintenant.begin(), maintenant.end(), r) && size_t(r) < z->arbre.size())
            for (size_t j = size_t(r) + 1; j < fin_sous_arbre(z->arbre, size_t(r)); ++j) liste_select(dlg, ITEM_LISTE, int32_t(j), 0);
    for (int32_t r = liste_get_suivant(dlg, ITEM_LISTE, -1); r >= 0; r = liste_get_suivant(dlg, ITEM_LISTE, r))
        if (size_t(r) < z->arbre.size())
            for (size_t j = size_t(r) + 1; j < fin_sous_arbre(z->arbre, size_t(r)); ++j) liste_select(dlg, ITEM_LISTE, int32_t(j), 1);
}

void selection_changee(fenetre dlg, schemas_impression* z)
{
    if (z->ignorer) {
        z->ignorer = false;
    } else if (dlg_get_porte(dlg, ITEM_SOUS)) {
        selection_etendre(dlg, z);
    }
    z->precedente = selection(dlg);
    dlg_enable_item(dlg, ITEM_ACTION, !z->precedente.empty());
}

void selection_envoyer(fenetre dlg)
{
    fen_evt e;
    e.w[0] = EV_LISTE_SELECTION;
    e.w[1] = ITEM_LISTE;
    fm_send(dlg, &e);
}

void arbre_lire(fenetre dlg, schemas_impression* z)
{
    std::vector<ii> choisis;
    for (int32_t r : selection(dlg))
        if (size_t(r) < z->arbre.size()) choisis.push_back(z->arbre[size_t(r)].schema);
    z->arbre.clear();
    if (bd_pii_existe(z->base, &z->racine)) arbre_remplir(z->base, z->racine, z->arbre);
    liste_set(dlg, ITEM_LISTE, int32_t(z->arbre.size()));
    liste_invalide(dlg, ITEM_LISTE, -1);
    liste_select(dlg, ITEM_LISTE, -1, 0);
    for (size_t i = 0; i < z->arbre.size(); ++i)
        for (const ii& c : choisis)
            if (dg::meme(c, z->arbre[i].schema)) liste_select(dlg, ITEM_LISTE, int32_t(i), 1);
    z->precedente = selection(dlg);
    dlg_enable_item(dlg, ITEM_ACTION, !z->precedente.empty());
}

/* The tree read again after a change in it: row numbers name other
** schemas now, so nothing stays selected. */
void arbre_reconstruire(fenetre dlg, schemas_impression* z)
{
    liste_select(dlg, ITEM_LISTE, -1, 0);
    arbre_lire(dlg, z);
}

/* The root of a schema's tree, up its parent links. */
ii racine_de(bd_base* base, const ii& schema)
{
    const meta_attr* su = dg::attr("repres_velq", "le_repres_velq_su");
    ii racine = schema, p{};
    for (int i = 0; i < 10000 && dg::lire_lien(base, &racine, su, &p) && !ii_est_nul(&p); ++i) racine = p;
    return racine;
}

/* The root of the tree a schema the transaction changed belongs to.  A
** deleted schema is followed up through the parent links it had before
** the transaction, to the first schema still there; null when its whole
** line went or the log cannot tell. */
ii racine_apres_changement(bd_base* base, const ii& schema)
{
    const meta_attr* su = dg::attr("repres_velq", "le_repres_velq_su");
    ii courant = schema;
    erreur_cadre cadre(dg::ctx());
    try {
        for (int i = 0; i < 10000 && !ii_est_nul(&courant); ++i) {
            if (bd_pii_existe(base, &courant) && bd_log_get_statut(base, &courant) != BD_STATUT_DETRUIT)
                return racine_de(base, courant);
            bd_valeur v{};
            bd_log_consulter_pii(base, &courant, su, &v);
            const db_objet avant = (v.flags & BD_VAL_ANCIEN_NUL) ? 0 : *static_cast<const db_objet*>(bd_val_ancien(&v));
            bd_log_liberer(base->ctx, &v);
            if (!avant) break;
            courant = dg::ii_de(avant);
        }
        on_error_pop(dg::ctx(), &cadre);
    } catch (const erreur_qor&) {
        /* The dialogs that hold the schema are still found by their rows. */
        on_error_pop(dg::ctx(), &cadre);
        cadre.remettre();
    }
    return ii{};
}

bool arbre_tient(const schemas_impression* z, const ii& schema)
{
    for (const rangee& r : z->arbre)
        if (dg::meme(r.schema, schema)) return true;
    return false;
}

/* The diagrams' settings written together (page setup of several schemas). */
bool reglages_ecrire(const std::vector<fen_repres*>& fs, const impression_job& job)
{
    contexte_module* c = dg::ctx();
    int32_t l = 0, h = 0;
    print_surface(c, job.format, &l, &h);
    bd_base* base = fs.front()->base;
    return dg::transaction(base, nullptr, [&] {
        for (fen_repres* f : fs) {
            format_imp_ecrire(base, &f->diagramme, job.format);
            dg::ecrire_point(base, &f->diagramme, dg::ad("page"), point{l, h});
            dg::ecrire_entier(base, &f->diagramme, dg::ad("s_couleur_imp"), job.couleur);
            dg::ecrire_entier(base, &f->diagramme, dg::ad("s_cadre_imp"), job.cadre);
        }
    });
}

int valider(fenetre dlg, schemas_impression* z)
{
    std::vector<int32_t> s = selection(dlg);
    if (s.empty()) return 0;
    std::vector<ii> schemas;
    for (int32_t r : s)
        if (size_t(r) < z->arbre.size() && bd_pii_existe(z->base, &z->arbre[size_t(r)].schema))
            schemas.push_back(z->arbre[size_t(r)].schema);
    if (schemas.empty()) return 0;
    return schemas_imprimer(z->base, schemas, z->action);
}

int schemas_proc(fenetre dlg, fen_evt* e)
{
    auto* z = reinterpret_cast<schemas_impression*>(fen_get_data(dlg, 0));
    if (!z) return 0;
    switch (e->w[0]) {
    case EV_CREER: {
        g_ouverts.push_back(dlg);
        dlg_set_libelle(dlg, ITEM_ACTION, dg::liste(LISTE_TEXTES, z->action == 1 ? 1 : 2).c_str());
        dlg_set_porte(dlg, ITEM_SOUS, 0);
        arbre_lire(dlg, z);
        for (size_t i = 0; i < z->arbre.size(); ++i)
            if (dg::meme(z->arbre[i].schema, z->schema)) liste_select(dlg, ITEM_LISTE, int32_t(i), 1);
        selection_envoyer(dlg);
        liste_montrer_select(dlg, ITEM_LISTE);
        return 1;
    }
    case EV_LISTE_COLONNES:
        for (int32_t item : {6, 7, 8, 9}) liste_add_column_from_static2(dlg, ITEM_LISTE, item, 0);
        return 1;
    case EV_LISTE_TEXTES: {
        const int32_t r = int32_t(e->w[2]);
        if (r < 0 || size_t(r) >= z->arbre.size()) return 1;
        const ii& s = z->arbre[size_t(r)].schema;
        ii su{};
        dg::lire_lien(z->base, &s, dg::attr("repres_velq", "le_repres_velq_su"), &su);
        liste_add_text_str(dlg, ITEM_LISTE, texte(z->base, su, "nom").c_str());
        liste_add_text_str(dlg, ITEM_LISTE, texte(z->base, su, "s_vers_local").c_str());
        const std::string local = texte(z->base, s, "s_nom_local");
        liste_add_text_str(dlg, ITEM_LISTE, (local.empty() ? texte(z->base, s, "nom") : local).c_str());
        liste_add_text_str(dlg, ITEM_LISTE, texte(z->base, s, "s_vers_local").c_str());
        return 1;
    }
    case EV_LISTE_SELECTION:
        if (e->w[1] == ITEM_LISTE) selection_changee(dlg, z);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
    case EV_ITEM:
        if (e->w[0] == EV_ITEM && e->w[1] == ITEM_SOUS) {
            selection_envoyer(dlg);
            return 1;
        }
        if (e->w[0] == EV_ITEM && e->w[1] == ITEM_FERMER) {
            dlg_terminer(dlg);
            return 1;
        }
        if (e->w[0] == EV_ITEM && e->w[1] != ITEM_ACTION) return 0;
        if (valider(dlg, z)) {
            dlg_terminer(dlg);
        } else {
            z->ignorer = true;
            selection_envoyer(dlg);
        }
        return 1;
    case EV_FERMER:
        dlg_terminer(dlg);
        return 1;
    case EV_DETRUIRE:
        g_ouverts.erase(std::remove(g_ouverts.begin(), g_ouverts.end(), dlg), g_ouverts.end());
        fen_set_data(dlg, 0, 0);
        delete z;
        return 1;
    default:
        return 0;
    }
}

}  // namespace

void impression_params_combiner(impression_job* job, bd_base* base, const ii* diagramme)
{
    contexte_module* c = dg::ctx();
    uint32_t x = 0;
    if (dg::lire_entier(base, diagramme, dg::ad("s_cadre_imp"), &x)) job->cadre |= x & 0xFFFF;
    x = 0;
    if (dg::lire_entier(base, diagramme, dg::ad("s_couleur_imp"), &x)) job->couleur |= x & 0xFFFF;
    bd_valeur v{};
    bdut_consulter(base, diagramme, dg::ad("format_imp"), &v);
    const bool present = !(v.flags & BD_VAL_NUL);
    bd_mem_incr_decr(base->ctx, &v, 0);
    if (!present) return;
    hmem propre = format_imp_lire(base, diagramme);
    print_liberer(c, job->format);
    job->format = propre;
}

int schemas_imprimer(bd_base* base, const std::vector<ii>& schemas, int action)
{
    contexte_module* c = dg::ctx();
    std::vector<fen_repres_garde*> gardes;
    std::vector<fen_repres*> fs;
    a_la_sortie liberer([&] {
        for (fen_repres_garde* g : gardes) delete g;
    });
    for (const ii& s : schemas) {
        fen_repres* f = fen_repres_get(&s);
        if (!f) continue;
        gardes.push_back(new fen_repres_garde(f));
        fs.push_back(f);
    }
    if (fs.empty()) return 0;
    if (action == 1 && fs.size() == 1) {
        impression_job* job = repres_impression_params(fs[0], 0);
        if (!job) return 0;
        impression_fin(job);
        return 1;
    }
    if (action == 1) {
        impression_job job;
        print_allouer(c, &job.format);
        a_la_sortie fin_job([&] { print_liberer(c, job.format); });
        for (fen_repres* f : fs) impression_params_combiner(&job, base, &f->diagramme);
        if (!print_dlg(c, &job, 0)) return 0;
        return reglages_ecrire(fs, job) ? 1 : 0;
    }
    impression_job* job = impression_debut(fs[0], 0);
    if (!job) return 0;
    int fini = 1;
    try {
        if (fs.size() == 1) {
            fini = repres_imprimer_pages(job, fs[0], 0) == 0;
        } else {
            for (fen_repres* f : fs)
                if (repres_imprimer_pages(job, f, 1) != 0) {
                    fini = 0;
                    break;
                }
        }
    } catch (...) {
        impression_fin(job);
        throw;
    }
    impression_fin(job);
    return fini;
}

int schemas_impression_nb_ouverts() { return int(g_ouverts.size()); }

void schemas_impression_trig(trig_appel* t)
{
    if (g_ouverts.empty()) return;
    bd_base* base = t->base;
    const ii schema = *t->occurrence;
    const ii racine = racine_apres_changement(base, schema);
    /* A dialog may close while another one rebuilds: walk a copy. */
    const std::vector<fenetre> ouverts = g_ouverts;
    for (fenetre dlg : ouverts) {
        if (!fen_existe(dlg)) continue;
        auto* z = reinterpret_cast<schemas_impression*>(fen_get_data(dlg, 0));
        if (!z || z->base != base) continue;
        if (dg::meme(z->racine, racine) || arbre_tient(z, schema)) arbre_reconstruire(dlg, z);
    }
}

void schemas_impression_trig_installer()
{
    const meta_comp* schema = dg::comp("repres_velq");
    /* What the list shows of a schema: its name, its local name and version. */
    const meta_attr* attrs[] = {dg::attr("repres_velq", "nom"), dg::attr("repres_velq", "s_nom_local"),
                                dg::attr("repres_velq", "s_vers_local")};
    dg::trig_noter(bd_trig_add(dg::ctx(), 0xF00B, &schemas_impression_trig, 1, schema, -3, attrs));
}

void schema_imprimer(fen_repres* f, int mode) { schemas_impression_dlg(f, mode); }

fenetre schemas_impression_dlg(fen_repres* f, int action)
{
    auto* z = new schemas_impression;
    z->schema = f->repres;
    z->base = f->base;
    z->racine = racine_de(f->base, f->repres);
    z->action = action;
    fenetre dlg = 0;
    try {
        dlg_creer2(dg::ctx(), &dlg, f->fenetre ? f->fenetre : 0, nullptr, DLG_SCHEMAS_IMPRESSION, DLG_NON_MODAL, &schemas_proc,
                   sizeof z, &z);
    } catch (...) {
        if (!dlg) delete z;
        throw;
    }
    return dlg;
}
