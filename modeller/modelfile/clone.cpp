/*
** modeller/modelfile/clone.cpp  --  a clone of a model: a copy that counts as a new, distinct model
**
** The clone is prepared inside the open model's database, in a transaction
** that is rolled back once the file is written: every occurrence of the
** project's diagram schemas gets a fresh identity stamp and today's
** creation and modification dates, the model's representation a new
** version marked " (CLONE)", which the other schemas' representations name
** in their paths.  The open model is left exactly as it was.
**
** Interface (modele_fic.h):  clone_sauver, clone_preparer, clone_ecrire
** Calls:  modele_sauver.cpp, repository (ts_generer, enumerations, transactions),
**         modeller/integration (schema_chemin_maj), platform/base (dialogs, sys_temps)
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

enum : uint32_t { CLONE_NOM = 0, CLONE_CREE = 2, CLONE_MARQUE = 3, CLONE_CHEMIN_LONG = 4 };
constexpr size_t VERSION_BASE_MAX = 231, VERSION_MAX = 240;

/* One row of the stamp table: whose occurrences, through which link, and
** the three descriptors to stamp (null when the concept has none). */
struct estampille {
    bool representation;            /* owner: the representation, else the schema */
    const meta_comp* comp;          /* null: the owner itself */
    const meta_attr* lien;          /* the owner's link to them, null: a concept under the owner */
    const meta_attr* cle, *creation, *modif;
};

std::vector<estampille> table_construire()
{
    std::vector<estampille> t;
    auto ligne = [&](bool repres, const meta_comp* c, const meta_comp* niveau, const meta_attr* lien) {
        const meta_comp* x = c ? c : niveau;
        contexte_module* ctx = mf::ctx();
        uint32_t f = bd_tool_filter(ctx);
        t.push_back({repres, c, lien, bd_pmattr_from_nom_tf(ctx, x, "cle", f),
                     bd_pmattr_from_nom_tf(ctx, x, "date_creation", f), bd_pmattr_from_nom_tf(ctx, x, "date_modif", f)});
    };
    const meta_comp* schema = mf::comp("repres_velq");
    const meta_comp* represent = mf::comp("represent");
    ligne(false, nullptr, schema, nullptr);
    for (void* p : meta_composantes) {
        const meta_comp* c = static_cast<const meta_comp*>(p);
        const meta_attr* e = c ? c->pmetoile : nullptr;
        const meta_dir* d = e ? e->pmdir : nullptr;
        /* Through the schema's own link to them: the schemas below it have their turn. */
        if (d && d->pmcomp_dest == schema && d->pmdir_dest && d->pmdir_dest->pmattr)
            ligne(false, c, c, d->pmdir_dest->pmattr);
    }
    ligne(true, nullptr, represent, nullptr);
    for (const char* nom : {"repres_type", "repres_item_c", "repres_dom", "repres_struct", "repres_comp", "repres_rep"}) {
        const meta_comp* c = mf::comp_si(nom);
        const meta_attr* vers = c ? mf::attr_si(nom, "le_represent") : nullptr;
        const meta_dir* retour = vers && vers->pmdir ? vers->pmdir->pmdir_dest : nullptr;
        if (retour && retour->pmattr) ligne(true, c, c, retour->pmattr);
    }
    return t;
}

void estampiller(bd_base* base, const ii* occ, const estampille& e, uint32_t aujourdhui)
{
    contexte_module* ctx = base->ctx;
    if (e.cle) {
        bd_ts ts = ts_generer(ctx);
        bd_valeur v{};
        v.type = e.cle->pmtype;
        std::memcpy(bd_val(&v), &ts, sizeof ts);
        bdut_modifier(base, occ, e.cle, &v);
    }
    for (const meta_attr* a : {e.creation, e.modif}) {
        if (!a) continue;
        bd_valeur v{};
        v.type = a->pmtype;
        std::memcpy(bd_val(&v), &aujourdhui, std::min<size_t>(sizeof aujourdhui, v.type->longueur));
        bdut_modifier(base, occ, a, &v);
    }
}

void ligne_estampiller(bd_base* base, const ii* proprietaire, const estampille& e, uint32_t aujourdhui)
{
    if (!e.comp) {
        estampiller(base, proprietaire, e, aujourdhui);
        return;
    }
    std::vector<ii> occs;
    ii x{};
    ii_enum en;
    if (e.lien) ii_enum_debut(base, &en, 0, proprietaire, e.lien, &x);
    else ii_enum_debut(base, &en, II_ENUM_COMP, proprietaire, e.comp, &x);
    while (ii_enum_suivant(&en)) occs.push_back(x);
    ii_enum_fin(&en);
    for (const ii& o : occs) estampiller(base, &o, e, aujourdhui);
}

std::string lire_texte(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL)) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h && mm_est_valide(h)) t = static_cast<const char*>(mm_ptr(base->ctx, h));
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

void ecrire_texte(bd_base* base, const ii* occ, const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (from_str(base->ctx, bd_val(&v), v.type, t.c_str()) != 0) v.flags = BD_VAL_NUL;
    bdut_modifier(base, occ, a, &v);
}

/* The project's diagram schemas (a null `est_diagramme` counts as one) with their representation. */
struct schema_repres {
    ii schema, represent;
};
std::vector<schema_repres> schemas_diagrammes(bd_base* base, const ii* projet)
{
    const meta_attr* diagramme = mf::attr("repres_velq", "est_diagramme");
    const meta_attr* le_represent = mf::attr("repres_velq", "le_represent");
    std::vector<schema_repres> v;
    ii s{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, projet, mf::attr("projet", "les_repres_velq"), &s);
    while (ii_enum_suivant(&e)) {
        bd_valeur d{};
        bdut_consulter(base, &s, diagramme, &d);
        uint32_t oui = 0;
        std::memcpy(&oui, bd_val(&d), std::min<size_t>(sizeof oui, d.type ? d.type->longueur : 0));
        if (!(d.flags & BD_VAL_NUL) && !oui) continue;
        schema_repres r{s, ii{II_NUL, bd_type_ii(), 0, 0}};
        bdut_join(base, &s, le_represent, &r.represent);
        v.push_back(r);
    }
    ii_enum_fin(&e);
    return v;
}

/* Another representation of the project with that name and that version? */
bool version_prise(bd_base* base, const ii* projet, const ii* moi, const std::string& nom, const std::string& version)
{
    const meta_attr* a_nom = mf::attr("represent", "nom");
    const meta_attr* a_version = mf::attr("represent", "version");
    ii r{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COMP, projet, mf::comp("represent"), &r);
    bool prise = false;
    while (!prise && ii_enum_suivant(&e))
        prise = r.objet != moi->objet && lire_texte(base, &r, a_nom) == nom && lire_texte(base, &r, a_version) == version;
    ii_enum_fin(&e);
    return prise;
}

/* Prepares the clone; true when a schema's path would grow past 240 characters. */
bool preparer(bd_base* base, const ii* modele)
{
    contexte_module* ctx = base->ctx;
    ii projet{}, represent{};
    bdut_join(base, modele, mf::attr("repres_velq", "le_projet"), &projet);
    bdut_join(base, modele, mf::attr("repres_velq", "le_represent"), &represent);
    std::vector<estampille> table = table_construire();
    uint32_t aujourdhui = today_to_pkdate(ctx);
    std::vector<schema_repres> schemas = schemas_diagrammes(base, &projet);
    const meta_attr* nb_modif = mf::attr("repres_velq", "nb_modif");
    for (const schema_repres& s : schemas) {
        for (const estampille& e : table) {
            const ii* proprietaire = e.representation ? &s.represent : &s.schema;
            if (!ii_est_nul(proprietaire)) ligne_estampiller(base, proprietaire, e, aujourdhui);
        }
        bd_valeur z{};
        z.type = nb_modif->pmtype;
        bdut_modifier(base, &s.schema, nb_modif, &z);
    }
    if (!ii_est_nul(&represent)) {
        std::string nom = lire_texte(base, &represent, mf::attr("represent", "nom"));
        /* The stored version counts bytes: the cut keeps whole letters within them. */
        const std::string version_lue = lire_texte(base, &represent, mf::attr("represent", "version"));
        const char* fin = version_lue.c_str();
        while (*fin) {
            const char* q = str_next(ctx, fin);
            if (size_t(q - version_lue.c_str()) > VERSION_BASE_MAX) break;
            fin = q;
        }
        std::string base_version =
            std::string(version_lue.c_str(), fin) + mf::liste(LISTE_CLONE, CLONE_MARQUE);
        std::string version = base_version;
        for (uint32_t n = 1; version_prise(base, &projet, &represent, nom, version); ++n) {
            char t[VERSION_MAX + 1];
            str_ncpy(ctx, t, base_version.c_str(), sizeof t);
            str_append_no(ctx, t, n, VERSION_MAX);
            version = t;
        }
        ecrire_texte(base, &represent, mf::attr("represent", "version"), version);
        ecrire_texte(base, modele, mf::attr("repres_velq", "s_vers_local"), version);
    }
    /* The other schemas' representations are named after their path from the
    ** root, whose version just changed; a path too long to store is left as a
    ** warning of the transaction, which refuses the clone. */
    auto avertissements = [&] {
        hmem v = bd_log_erreurs(base, 1);
        return v ? vec_get_nb(ctx, v) : 0u;
    };
    const uint32_t avant = avertissements();
    for (const schema_repres& s : schemas)
        if (s.schema.objet != modele->objet) schema_chemin_maj(base, &s.schema);
    return avertissements() > avant;
}

}  // namespace

void clone_preparer(bd_base* base, const ii* modele)
{
    data_base_switch(base);
    bd_log_debut_nommer(base, mf::liste(LISTE_CLONE, CLONE_MARQUE).c_str());
    preparer(base, modele);
}

int clone_ecrire(fen_repres* f, const char* nom)
{
    bd_base* base = f->base;
    const ii* modele = &f->repres_racine;
    ii projet = f->projet;
    if (ii_est_nul(&projet)) bdut_join(base, modele, mf::attr("repres_velq", "le_projet"), &projet);
    modele_fic_contexte* c = appli_modele_contexte();
    modele_fic_contexte_poser(c, &projet, modele);
    c->progress = nullptr;
    bd_valeur mot{};
    bdut_consulter(base, modele, mf::attr("repres_velq", "mot_passe_lec"), &mot);
    a_la_sortie liberer([&] { bd_mem_incr_decr(base->ctx, &mot, 0); });
    data_base_switch(base);
    return modele_sauver_fic(nom, versions_modele[0], &appl_ecrire, (mot.flags & BD_VAL_NUL) ? nullptr : &mot, c);
}

int clone_sauver(fen_repres* f, const char* nom, bool* ecrit)
{
    contexte_module* ctx = mf::ctx();
    bd_base* base = f->base;
    data_base_switch(base);
    int message = -1;
    bd_curseur_attente_debut(ctx);
    a_la_sortie curseur([&] { bd_curseur_attente_fin(ctx); });
    try {
        bd_log_debut_nommer(base, mf::liste(LISTE_CLONE, CLONE_MARQUE).c_str());
        if (preparer(base, &f->repres_racine)) message = CLONE_CHEMIN_LONG;
        else if (clone_ecrire(f, nom)) message = CLONE_CREE;
    } catch (...) {
        bd_log_rollback_refresh(base);
        throw;
    }
    bd_log_rollback_refresh(base);
    if (message == CLONE_CHEMIN_LONG)
        mf::alerte(mf::liste(LISTE_CLONE, CLONE_CHEMIN_LONG), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
    else if (message == CLONE_CREE)
        mf::alerte(mf::liste(LISTE_CLONE, CLONE_CREE), ALERTE_INFO, BOUTONS_OK, REP_OK);
    if (ecrit) *ecrit = message == CLONE_CREE;
    return 1;
}
