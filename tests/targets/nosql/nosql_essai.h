/*
** What the tests and the benchmark of qor_nosql share, inside a running qor:
** the library and its target-system files put in the test's target systems
** folder, a connection opened through the SQL layer with a real connection
** string, and a live reverse run as the host's connection command hands it
** over: the connection in the descriptor, the library's connection step,
** then the host's reverse run into a new model.
**
** The host's service 13 (a target system's domain of a name, made with its
** base type when missing) is not in the host's table yet: runs here get the
** table with a stand-in in that slot.
*/
#pragma once

#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/hote_int.h"
#include "platform/base/vec.h"
#include "repository/sql/dc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

namespace nosql_essai {

namespace fs = std::filesystem;

inline const meta_attr* attr(const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(qor_ctx(), c, a, bd_tool_filter(qor_ctx()));
}
inline const meta_comp* comp(const char* c) { return bd_pmcomp_from_nom_tf(qor_ctx(), c, bd_tool_filter(qor_ctx())); }

inline void texte_ecrire(bd_base* b, const ii& o, const char* c, const char* a, const std::string& t)
{
    const meta_attr* x = attr(c, a);
    bd_valeur v{};
    v.type = x->pmtype;
    from_str(b->ctx, bd_val(&v), x->pmtype, t.c_str());
    bdut_modifier(b, &o, x, &v);
}
inline void lier(bd_base* b, const ii& o, const char* c, const char* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(attr(c, a), &cible);
    bdut_modifier(b, &o, attr(c, a), &v);
}

/* Stand-in of service 13: the target system's domain of that name, made with a base type of the
** same name when missing, becomes the column's domain. */
inline int32_t domaine_nom_creer(bd_base* db, ii* occ, const char* nom, uint32_t, void* dv)
{
    auto d = static_cast<cible_descripteur*>(dv);
    if (!nom || !*nom || !occ || ii_est_nul(occ)) return 1;
    ii dom{};
    if (!rev_occ_trouver_nom(d, &d->phys_target_ii, comp("domaine"), nom, &dom)) {
        ii type{};
        bdut_add_hier(db, &type, comp("type_base"), &d->phys_project_ii);
        lier(db, type, "type_base", "le_sgbd", d->phys_target_ii);
        lier(db, type, "type_base", "le_projet", d->phys_project_ii);
        texte_ecrire(db, type, "type_base", "nom", nom);
        texte_ecrire(db, type, "type_base", "nom_code", nom);
        bdut_add_hier(db, &dom, comp("domaine"), &d->phys_project_ii);
        lier(db, dom, "domaine", "le_projet", d->phys_project_ii);
        lier(db, dom, "domaine", "le_sgbd", d->phys_target_ii);
        lier(db, dom, "domaine", "le_type_base", type);
        texte_ecrire(db, dom, "domaine", "nom", nom);
        texte_ecrire(db, dom, "domaine", "nom_code", nom);
    }
    lier(db, *occ, "colonne", "le_domaine", dom);
    return 1;
}

inline void* const* services()
{
    static std::vector<void*> t = [] {
        std::vector<void*> v(cible_services, cible_services + CIBLE_NB_SERVICES);
        if (!v[CS_REV_OCC_NOM_CREER]) v[CS_REV_OCC_NOM_CREER] = reinterpret_cast<void*>(&domaine_nom_creer);
        return v;
    }();
    return t.data();
}

/* The library and its files from the build's target systems folder into `dossier`/target_s. */
inline void dossier_cibles(const fs::path& bin, const fs::path& dossier = "app")
{
    fs::remove_all(dossier);
    fs::create_directories(dossier / "target_s");
    for (const char* f : {"qor_nosql.so", "nosql.tpl", "cassandra.typ", "odbc.typ"})
        fs::copy_file(bin / "target_s" / f, dossier / "target_s" / f, fs::copy_options::overwrite_existing);
    cibles_dossier_poser(dossier.string().c_str());
}

/* The library's descriptor for a DBMS id, as the host's commands set it up; null when refused. */
inline cible_descripteur* descripteur(int32_t id, const char* extra = "")
{
    cible_catalogue_entree e{};
    if (!cible_trouver(&e, id)) return nullptr;
    char message[CIBLE_TAILLE_MESSAGE] = {};
    std::strncpy(message, extra, sizeof message - 1);
    cible_descripteur* d = cible_lib_charger(nullptr, cible_lib_fichier(e).c_str(), &e, id, message);
    if (!d) return nullptr;
    d->services = services();
    d->meta_attributs = meta_attributs.data();
    d->dbms_id = id;
    d->root_id = e.id_racine;
    return d;
}

/* One connection through the SQL layer. */
struct connexion {
    sql_env* env = nullptr;
    sql_connexion* c = nullptr;
    std::string erreur;
    explicit connexion(const std::string& chaine)
    {
        if (sql_alloc_env(qor_ctx(), &env) < 0 || sql_alloc_connect(env, &c) < 0) {
            char etat[6] = {};
            char msg[512] = {};
            int16_t n = 0;
            sql_error(qor_ctx(), env, nullptr, nullptr, etat, nullptr, msg, sizeof msg, &n);
            erreur = std::string("no environment: ") + etat + " " + msg;
            return;
        }
        char sortie[1024] = {};
        int16_t l = 0;
        if (sql_driver_connect(c, 0, chaine.c_str(), SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT) < 0) {
            char etat[6] = {};
            char msg[512] = {};
            int16_t n = 0;
            sql_error(qor_ctx(), env, c, nullptr, etat, nullptr, msg, sizeof msg, &n);
            erreur = std::string(etat) + " " + msg;
            sql_free_connect(c);
            c = nullptr;
        }
    }
    ~connexion()
    {
        if (c) {
            sql_transact(env, c, SQL_COMMIT);
            sql_disconnect(c);
            sql_free_connect(c);
        }
        if (env) sql_free_env(env);
    }
    /* Runs a statement; its error text, or "" when it ran. */
    std::string executer(const std::string& texte)
    {
        sql_stmt* s = nullptr;
        if (sql_alloc_stmt(c, &s) < 0) return "no statement";
        std::string r;
        if (sql_exec_direct(s, texte.c_str(), SQL_NTS) < 0) {
            char etat[6] = {};
            char msg[512] = {};
            int16_t n = 0;
            sql_error(qor_ctx(), env, c, s, etat, nullptr, msg, sizeof msg, &n);
            r = std::string(etat) + " " + msg;
        }
        sql_free_stmt(s, SQL_DROP);
        return r;
    }
};

/* An owner row of the reverse scope: every table (tables empty and `tous`), or those named. */
struct proprietaire {
    std::string nom;
    bool tous;
    std::vector<std::pair<std::string, bool>> tables;
};

inline hmem portee_creer(const std::vector<proprietaire>& ps)
{
    contexte_module* ctx = qor_ctx();
    hmem v = vec_allouer(ctx, nullptr, 0, sizeof(portee_proprietaire), 0, 0);
    for (const proprietaire& p : ps) {
        portee_proprietaire r{};
        r.selectionne = 1;
        std::strncpy(r.nom, p.nom.c_str(), sizeof r.nom - 1);
        r.selections[0] = p.tous ? PORTEE_TOUS : PORTEE_AUCUN;
        r.selections[1] = r.selections[2] = PORTEE_AUCUN;
        if (!p.tables.empty()) {
            hmem l = vec_allouer(ctx, nullptr, 0, sizeof(portee_objet), 0, 0);
            for (const auto& [nom, choisi] : p.tables) {
                portee_objet o{};
                o.selectionne = choisi;
                std::strncpy(o.nom, nom.c_str(), sizeof o.nom - 1);
                vec_inserer(ctx, l, -1, &o);
            }
            r.selections[0] = l;
        }
        vec_inserer(ctx, v, -1, &r);
    }
    return v;
}

inline void portee_liberer(hmem v)
{
    contexte_module* ctx = qor_ctx();
    for (uint32_t i = 0; v && i < vec_get_nb(ctx, v); i++) {
        portee_proprietaire r{};
        vec_trf(ctx, v, i, &r);
        if (r.selections[0] > PORTEE_AUCUN) vec_liberer(ctx, r.selections[0]);
    }
    if (v) vec_liberer(ctx, v);
}

/* A live reverse into a new model over `c`; 1 on success, the schema reversed into `schema`.
** The scope is the run's: the host frees it at the end, whatever happens. */
inline int reverse_direct(int32_t id, sql_connexion* c, hmem portee, uint32_t options2, ii* schema,
                          cible_descripteur** garder = nullptr)
{
    cible_descripteur* d = descripteur(id);
    if (!d) {
        portee_liberer(portee);
        return 0;
    }
    d->connection = c;
    if (d->connect(d) != 1) {
        cible_pilote_fermer(d);
        portee_liberer(portee);
        return 0;
    }
    d->rev.connexion = c;
    d->owner_scope = portee;
    d->options = CIBLE_OPT_LIVE;
    d->options2 |= options2;
    int r = 0;
    try {
        r = cible_reverse_executer(d);
    } catch (...) {
        d->owner_scope = 0;
        cible_pilote_fermer(d);
        throw;
    }
    if (schema) *schema = d->phys_schema_ii;
    d->owner_scope = 0;
    if (garder) *garder = d;
    else cible_pilote_fermer(d);
    return r;
}

/* An extraction file reversed into a new model as the host's command does, with the services above. */
inline int reverse_fichier(int32_t id, const char* chemin, ii* schema)
{
    es_flux flux{};
    if (es_ouvrir2(qor_ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin, nullptr) != 0) return 0;
    cible_descripteur* d = descripteur(id);
    if (!d) {
        es_abandonner(qor_ctx(), &flux);
        return 0;
    }
    d->rev.entree = &flux;
    int r = 0;
    try {
        r = cible_reverse_executer(d);
    } catch (...) {
        cible_pilote_fermer(d);
        es_abandonner(qor_ctx(), &flux);
        throw;
    }
    if (schema) *schema = d->phys_schema_ii;
    cible_pilote_fermer(d);
    es_abandonner(qor_ctx(), &flux);
    return r;
}

/* ---- what a test reads of a schema ---- */

inline std::string texte(bd_base* b, const ii& o, const char* c, const char* a)
{
    if (ii_est_nul(&o)) return "<none>";
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    if (v.flags & BD_VAL_NUL) return "<null>";
    char t[4096] = {};
    to_str(b->ctx, t, v.type, bd_val(&v));
    bd_mem_incr_decr(b->ctx, &v, 0);
    return t;
}
inline ii joindre(bd_base* b, const ii& o, const char* c, const char* a)
{
    ii x{};
    x.flags = II_NUL;
    if (!ii_est_nul(&o)) bdut_join(b, &o, attr(c, a), &x);
    return x;
}
inline std::vector<ii> voisins(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> r;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &o, attr(c, a), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

/* A table as a text: its columns "name type(length,decimals) null|not null", then its keys
** "category/number name(members)" with, for a foreign key, the table it references and its rule,
** then its indexes "name(members)". */
inline std::vector<std::string> decrire(bd_base* b, const ii& t)
{
    std::vector<std::string> r;
    std::vector<std::pair<uint32_t, std::string>> cols;
    for (const ii& c : voisins(b, t, "table", "les_colonne")) {
        std::string type = texte(b, joindre(b, c, "colonne", "le_domaine"), "domaine", "nom");
        std::string l = texte(b, c, "colonne", "longueur"), dd = texte(b, c, "colonne", "nb_decimale");
        if (l != "<null>") type += "(" + l + (dd != "<null>" ? "," + dd : "") + ")";
        cols.push_back({uint32_t(std::atoi(texte(b, c, "colonne", "sequence").c_str())),
                        texte(b, c, "colonne", "nom") + " " + type +
                            (texte(b, c, "colonne", "null_poss") == "0" ? " not null" : " null")});
    }
    std::sort(cols.begin(), cols.end());
    for (auto& [s, c] : cols) r.push_back(c);
    auto membres = [&](const ii& k) {
        std::vector<std::pair<uint32_t, std::string>> m;
        for (const ii& x : voisins(b, k, "combinaison", "les_comb_coln"))
            m.push_back({uint32_t(std::atoi(texte(b, x, "comb_coln", "sequence").c_str())),
                         texte(b, joindre(b, x, "comb_coln", "le_colonne"), "colonne", "nom") +
                             (texte(b, x, "comb_coln", "tri_ascendant") == "0" ? " desc" : "")});
        std::sort(m.begin(), m.end());
        std::string s;
        for (auto& [q, n] : m) s += (s.empty() ? "" : ",") + n;
        return "(" + s + ")";
    };
    std::vector<std::string> cles;
    for (const ii& k : voisins(b, t, "table", "les_combinaison")) {
        std::string s = texte(b, k, "combinaison", "categorie") + "/" + texte(b, k, "combinaison", "no_cle") + " " +
                        texte(b, k, "combinaison", "nom") + membres(k);
        ii ref = joindre(b, k, "combinaison", "le_combinaison_cv");
        if (!ii_est_nul(&ref)) {
            ii dir = joindre(b, joindre(b, k, "combinaison", "le_direction"), "direction", "le_direction_src");
            s += " -> " + texte(b, joindre(b, ref, "combinaison", "le_table"), "table", "nom") + membres(ref) + " " +
                 texte(b, dir, "direction", "regle_effacmt");
        }
        ii index = joindre(b, k, "combinaison", "le_index");
        if (!ii_est_nul(&index))
            s += " index " + texte(b, index, "index", "nom") + (texte(b, index, "index", "unique") == "1" ? " unique" : "");
        cles.push_back(s);
    }
    std::sort(cles.begin(), cles.end());
    r.insert(r.end(), cles.begin(), cles.end());
    return r;
}

inline std::map<std::string, std::vector<std::string>> schema_decrire(bd_base* b, const ii& schema)
{
    std::map<std::string, std::vector<std::string>> m;
    for (const ii& t : voisins(b, schema, "repres_velq", "les_table")) m[texte(b, t, "table", "nom")] = decrire(b, t);
    return m;
}

}  // namespace nosql_essai
