/*
** repository/sql/multiuser/xvq_depot.cpp  --  a shared repository as the repository layer opens it: its open, its tables
**
** The repository layer opens a shared repository with a data source, its
** callbacks and its meta-model; the module binds the meta-model, which
** declares a table per concept.  A data source without zModule has no
** repository yet: the open makes every declared table with its indexes (in
** the transaction of the creation, so that a server whose DDL is
** transactional keeps nothing of a failed one).  Any other open looks its
** declared tables up in the catalogue once, so that a repository of another
** meta-model, or one a person has damaged, is refused by name instead of
** failing later on the first statement that names a missing table.
**
** Interface (xvq.h):  db_xvq_depot_ouvrir, db_xvq_tables_lire, db_xvq_depot_neuf, db_xvq_tables_creer,
**                     db_xvq_tables_manquantes, db_xvq_racine_lire
** Calls:  repository/sql/storage (schema, texts, the checker), the sql_ layer's catalogue, xvq_module.cpp
*/
#include "repository/sql/multiuser/xvq.h"

#include "platform/base/erreur.h"
#include "repository/store/db_modele.h"
#include "repository/store/meta_image.h"
#include "repository/store/meta_lier.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

std::string minuscules(std::string t)
{
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

bool est_controle(const xvq_contexte* s, const xvq_xclass* xc)
{
    const xvq_ctrl_classes* c = s->ctrl;
    return c && (xc == c->control || xc == c->connect || xc == c->chkused || xc == c->chktran || xc == c->module);
}

/* The tables the binding declared, in declaration order. */
std::vector<xvq_xclass*> tables_depot(xvq_contexte* s)
{
    std::vector<xvq_xclass*> t;
    for (auto& xc : s->schema->xclasses)
        if (!est_controle(s, xc.get())) t.push_back(xc.get());
    return t;
}

std::string texte_tag(const char* tag)
{
    return std::string(tag, strnlen(tag, META_TAILLE_TAG));
}

} // namespace

db_contexte* db_xvq_depot_ouvrir(db_module* xvq, const char* source, const xvq_rappels* rappels,
                                 const meta_modele* mm, void* proprietaire)
{
    /* The opener's error words when it gave no callbacks: those the repository shows. */
    static const xvq_rappels defaut = {283, 286, 282, 287, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr};
    std::string outil = mm ? texte_tag(mm->tag_outil) : std::string(), mmc = mm ? texte_tag(mm->tag_mmc) : std::string();
    xvq_requete x{};
    x.rappels = rappels ? rappels : &defaut;
    if (mm) {
        x.composants[0] = {outil.c_str(), int16_t(mm->version_outil), 0};
        x.composants[1] = {mmc.c_str(), int16_t(mm->version_mmc), 0};
    }
    x.proprietaire = proprietaire;
    /* Only the layer's own data sources ("DSN=\\VQANY" and the native ones) ask the user what the
    ** string lacks; a full connection string is taken as it is (the driver manager has no window
    ** to ask in). */
    uint16_t invite = source && strcasestr(source, "DSN=\\") ? 1 : 0;
    rdbms_requete rq{source ? source : "", invite, nullptr, &x};
    db_requete r{};
    r.suite = &rq;
    db_contexte* bd = db_module_ouvrir(xvq, &r);
    if (xvq_contexte* s = bd && proprietaire ? xvq_de(bd) : nullptr) {
        try {
            erreur_cadre cadre(s->ctx);
            db_xvq_racine_lire(s);
        } catch (const erreur_qor&) {
            db_module_fermer(bd);
            throw;
        }
    }
    return bd;
}

void db_xvq_racine_lire(xvq_contexte* s)
{
    meta_lien* lien = meta_lien_de(s);
    if (!lien || !lien->les_projet) return;
    for (uint32_t i = 0; i < lien->nb_classes; ++i) {
        db_objet slot = lien->les_projet[i], classe = lien->classes[i];
        if (!slot || !classe || !db_xvq_get_xclass(s, classe)) continue;
        std::vector<db_objet> lus = db_x_table_lire(s, classe);
        if (lus.empty()) continue;
        std::vector<db_objet> tenus;
        db_objet v = 0;
        if (db_slot_get(s, slot, s->racine, &v) && v && db_est_objet(s, v)) {
            tenus.resize(db_vec_get_nb(s, v));
            if (!tenus.empty()) tenus.resize(db_vec_lire(s, v, 0, uint32_t(tenus.size()), tenus.data()));
            for (db_objet& o : tenus) o = o && db_est_objet(s, o) ? db_obj_identite(s, o) : 0;
        }
        for (db_objet o : lus)
            if (std::find(tenus.begin(), tenus.end(), o) == tenus.end()) db_slot_vadd(s, slot, s->racine, &o);
    }
}

std::vector<std::string> db_xvq_tables_lire(xvq_contexte* s)
{
    sql_stmt* st = nullptr;
    db_xvq_sql_verifier(s, nullptr, sql_alloc_stmt(s->connexion, &st));
    std::vector<std::string> noms;
    a_la_sortie liberer([&] { sql_free_stmt(st, SQL_DROP); });
    db_xvq_sql_verifier(s, st, sql_tables(st, nullptr, 0, nullptr, 0, nullptr, 0, "TABLE", SQL_NTS));
    char nom[256] = {};
    sql_len ind = 0;
    db_xvq_sql_verifier(s, st, sql_bind_col(st, 3, SQL_C_CHAR, nom, sizeof nom, &ind));
    for (;;) {
        sql_retour r = sql_fetch(st);
        if (r == SQL_NO_DATA_FOUND) break;
        db_xvq_sql_verifier(s, st, r);
        if (ind > 0) noms.push_back(minuscules(nom));
    }
    std::sort(noms.begin(), noms.end());
    return noms;
}

bool db_xvq_depot_neuf(xvq_contexte* s)
{
    std::vector<std::string> noms = db_xvq_tables_lire(s);
    return !std::binary_search(noms.begin(), noms.end(), std::string("zmodule"));
}

void db_xvq_tables_creer(xvq_contexte* s)
{
    for (xvq_xclass* xc : tables_depot(s)) {
        db_xvq_table_sql(s, xc);
        xc->flags |= XCL_EXISTE;
    }
}

std::vector<std::string> db_xvq_tables_manquantes(xvq_contexte* s)
{
    std::vector<std::string> noms = db_xvq_tables_lire(s);
    std::vector<std::string> manquantes;
    for (xvq_xclass* xc : tables_depot(s)) {
        if (!std::binary_search(noms.begin(), noms.end(), minuscules(xc->hname))) {
            manquantes.push_back(xc->hname);
            continue;
        }
        xc->flags |= XCL_EXISTE;
    }
    return manquantes;
}
