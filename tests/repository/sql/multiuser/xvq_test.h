/*
** What the tests of the multi-user module share: sessions of one shared
** repository, each an open of its own (its own connection) through
** RAM <- RDBMS <- X <- XVQ on the private PostgreSQL that scripts/pg runs.
** Every test works in a database of its own, dropped at the end, so that
** two runs never meet; the test skips without the server or its ODBC driver.
*/
#pragma once

#include "../storage/stockage_test.h"

#include "repository/api/bd.h"
#include "repository/api/bdvq_int.h"
#include "repository/sql/multiuser/xvq.h"
#include "repository/store/data_base.h"
#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"
#include "repository/store/meta_lier.h"
#include "repository/store/meta_module.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

/* A statement on a connection of its own to the private server, outside any
** repository (on database `sur` when given), committed. */
inline void pg_admin(const pg_serveur& pg, const std::string& pilote, const std::string& texte,
                     const std::string& sur = "")
{
    sql_env* env = nullptr;
    sql_connexion* c = nullptr;
    sql_stmt* st = nullptr;
    ASSERT_EQ(sql_alloc_env(ctx(), &env), SQL_SUCCESS);
    ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
    pg_serveur p = pg;
    if (!sur.empty()) p.base = sur;
    std::string cs = p.chaine(pilote);
    char sortie[512];
    int16_t n = 0;
    ASSERT_GE(sql_driver_connect(c, 0, cs.c_str(), SQL_NTS, sortie, sizeof sortie, &n, SQL_DRIVER_NOPROMPT), 0)
        << tout_texte(env, c);
    ASSERT_EQ(sql_alloc_stmt(c, &st), SQL_SUCCESS);
    EXPECT_GE(sql_exec_direct(st, texte.c_str(), SQL_NTS), 0) << texte << ": " << tout_texte(nullptr, c, st);
    sql_free_stmt(st, SQL_DROP);
    sql_transact(nullptr, c, SQL_COMMIT);
    sql_disconnect(c);
    sql_free_connect(c);
    sql_free_env(env);
}

/* What the opener's procedures saw. */
struct Rappels {
    int version_refusee = 0;
    int attentes = 0;
    std::function<void()> pendant_attente;
    std::vector<std::array<uint32_t, 3>> mortes;     /* {uid, own uid, seconds} */
    std::vector<uint32_t> verrous_changes;
};
inline Rappels* rappels_vus = nullptr;

enum : int32_t { ERR_REFUS = 9101, ERR_UTILISE = 9102, ERR_VERROUILLE = 9103, ERR_PERDUE = 9104 };

inline const xvq_rappels rappels_test = {
    ERR_REFUS, ERR_UTILISE, ERR_VERROUILLE, ERR_PERDUE,
    [](rdbms_contexte*) { ++rappels_vus->version_refusee; },
    nullptr,
    nullptr,
    [](rdbms_contexte*, uint32_t cle) { rappels_vus->verrous_changes.push_back(cle); },
    nullptr,
    [](contexte_module*) {
        ++rappels_vus->attentes;
        if (rappels_vus->pendant_attente) rappels_vus->pendant_attente();
    },
    nullptr,
    nullptr,
    [](rdbms_contexte*, uint32_t uid, uint32_t own, uint32_t sec) { rappels_vus->mortes.push_back({uid, own, sec}); },
};

struct Multi : CoucheSql {
    db_noyau* noyau = nullptr;
    db_module* xvq = nullptr;
    pg_serveur pg;
    std::string pilote, base, chaine;
    Rappels vus;
    std::vector<db_contexte*> ouvertes;

    void SetUp() override
    {
        pg = pg_lire();
        pilote = pilote_odbc("psqlodbca.so");
        if (!pg.present() || pilote.empty()) GTEST_SKIP() << "no private PostgreSQL (scripts/pg) or no psqlODBC driver";
        rappels_vus = &vus;
        demarrer();
        noyau = db_noyau_creer(ctx());
        db_module_declarer(noyau, db_module_ram);
        db_module_declarer(noyau, db_module_rdbms);
        db_module_declarer(noyau, db_module_x);
        xvq = db_module_declarer(noyau, db_module_xvq);
        static int n = 0;
        base = "xvq_" + std::to_string(getpid()) + "_" + std::to_string(++n);
        /* A database of the test's own, made through a session-less connection. */
        executer_admin("CREATE DATABASE " + base);
        pg_serveur p = pg;
        p.base = base;
        chaine = p.chaine(pilote);
    }
    void TearDown() override
    {
        if (noyau) {
            for (auto it = ouvertes.rbegin(); it != ouvertes.rend(); ++it) fermer(*it);
            db_noyau_detruire(noyau);
            executer_admin("DROP DATABASE " + base);
        }
        noyau = nullptr;
        rappels_vus = nullptr;
        CoucheSql::TearDown();
    }
    void executer_admin(const std::string& texte) { pg_admin(pg, pilote, texte); }

    xvq_requete requete(uint16_t creation, int16_t version = 370, int16_t second = 0)
    {
        xvq_requete x{};
        x.rappels = &rappels_test;
        x.composants[0] = {"SYSTEME", 12, 0};
        x.composants[1] = {"MODELE", version, second};
        x.creation = creation;
        return x;
    }
    /* A session of the repository: the first one creates it. */
    xvq_contexte* session(xvq_requete* x = nullptr)
    {
        xvq_requete defaut = requete(ouvertes.empty());
        if (!x) x = &defaut;
        rdbms_requete rq{chaine.c_str(), 0, nullptr, x};
        db_requete r{};
        r.suite = &rq;
        db_contexte* bd = db_module_ouvrir(xvq, &r);
        if (!bd) return nullptr;
        ouvertes.push_back(bd);
        xvq_contexte* s = xvq_de(bd);
        if (x->creation) {
            EXPECT_EQ(db_xvq_session_ouvrir(s, &x->version), 1);
            db_xvq_creer_fin(s, 1);
        }
        return s;
    }
    void fermer(db_contexte* bd)
    {
        for (auto& o : ouvertes)
            if (o == bd) o = nullptr;
        if (bd) db_module_fermer(bd);
    }
    /* Runs a text on a session's connection and commits; fails the test when it fails. */
    static void sql(xvq_contexte* s, const std::string& texte)
    {
        sql_stmt* st = nullptr;
        ASSERT_EQ(sql_alloc_stmt(s->connexion, &st), SQL_SUCCESS);
        EXPECT_GE(sql_exec_direct(st, texte.c_str(), SQL_NTS), 0) << texte << ": " << tout_texte(nullptr, s->connexion, st);
        sql_free_stmt(st, SQL_DROP);
        sql_transact(nullptr, s->connexion, SQL_COMMIT);
    }
    /* One integer read back (-1 when there is no row). */
    static long valeur(xvq_contexte* s, const std::string& texte)
    {
        sql_stmt* st = nullptr;
        EXPECT_EQ(sql_alloc_stmt(s->connexion, &st), SQL_SUCCESS);
        int32_t v = -1;
        sql_len ind = 0;
        EXPECT_GE(sql_exec_direct(st, texte.c_str(), SQL_NTS), 0) << texte << ": " << tout_texte(nullptr, s->connexion, st);
        sql_bind_col(st, 1, SQL_C_LONG, &v, sizeof v, &ind);
        if (sql_fetch(st) != SQL_SUCCESS) v = -1;
        sql_free_stmt(st, SQL_DROP);
        sql_transact(nullptr, s->connexion, SQL_COMMIT);
        return v;
    }
    static uint32_t uid(xvq_contexte* s) { return s->etat->base->uid; }
};

/* Two stored classes of every session, tables and their columns, bound by hand as a repository's
** binding would: the test's own model of a collection read from storage. */
struct TablesColonnes : Multi {
    /* Numbers of the storage classes and of the key column that keeps a table's columns. */
    enum : uint32_t { N_TABLE = 1, N_COLONNE = 2, N_LE_TABLE = 5 };
    struct modele {
        db_objet table = 0, colonne = 0, t_nom = 0, c_nom = 0, le_table = 0, les_colonne = 0;
    };
    /* Tables and their columns as every session's binding declares them, the link marked as one
    ** whose ends may lie in different chunks (`marque`: its link options, 0x180 as a stored
    ** binding marks such a link); the first session makes the tables. */
    modele declarer(xvq_contexte* s, bool ddl, uint16_t marque = 0x180)
    {
        modele m;
        db_objet udint = s->classes[DBC_UDINT], usint = s->classes[DBC_USINT], texte = s->classes[DBC_HSTRING];
        m.table = db_class_creer(s, 0, tag4("TABL"), "tabl", s->classes[DBC_LOB], 0, 0, 1);
        m.colonne = db_class_creer(s, 0, tag4("COLO"), "colonne", s->classes[DBC_LOB], 0, 0, 1);
        for (db_objet c : {m.table, m.colonne}) {
            db_classe_corps(s, c)->hc_vob = s->classes[XVQC_VOB];
            if (db_objet vc = db_classe_corps(s, c)->hc_vec) db_classe_corps(s, vc)->hc_vob = s->classes[XVC_VVEC];
        }
        db_objet tt = db_slot_base_creer(s, m.table, "transno", DB_FIN, 0, udint);
        db_objet tc = db_slot_base_creer(s, m.colonne, "transno", DB_FIN, 0, udint);
        m.t_nom = db_slot_base_creer(s, m.table, "nom", DB_FIN, 0, texte);
        m.c_nom = db_slot_base_creer(s, m.colonne, "nom", DB_FIN, 0, texte);
        db_objet rel = db_obj_nomme_creer(s, "tabl-colonne");
        db_objet bp = db_link_creer(s, rel, m.table, 0, 0, 0xFFFFFFFF);
        db_objet be = db_link_creer(s, rel, m.colonne, 1, 0, 1);
        m.les_colonne = db_slot_link_creer(s, m.table, "les_colonne", DB_FIN, bp);
        m.le_table = db_slot_link_creer(s, m.colonne, "le_table", DB_FIN, be);
        if (marque) db_lien_marquer(s, be, marque);
        auto table = [&](db_objet classe, db_objet transno, uint32_t n, const char* nom) {
            xvq_xclass* xc = db_xvq_xclass_creer(s, classe, n, nom);
            xvq_xslot* k = db_xvq_xslot_key_creer(s, xc, 0, 1, "K", udint, XS_PKEY);
            xvq_xslot* tn = db_xvq_xslot_base_creer(s, xc, 0, 2, "zTransNo", udint);
            xvq_xslot* st = db_xvq_xslot_base_creer(s, xc, 0, 3, "zStatus", usint);
            db_xvq_xslot_delta_creer(s, xc, transno, k, tn, st);
            return xc;
        };
        xvq_xclass* xt = table(m.table, tt, N_TABLE, "zTabl");
        db_xvq_xslot_base_creer(s, xt, m.t_nom, 4, "nom", texte);
        xvq_xclass* xc = table(m.colonne, tc, N_COLONNE, "zColonne");
        db_xvq_xslot_base_creer(s, xc, m.c_nom, 4, "nom", texte);
        db_xvq_xslot_fkey_creer(s, xc, m.le_table, N_LE_TABLE, "le_table", udint, xt);
        if (ddl)
            for (xvq_xclass* x : {xt, xc}) {
                s->flux->vider();
                db_xvq_texte_ddl(s, x, s->flux);
                sql(s, s->flux->texte);
            }
        return m;
    }
    /* An object of `classe` held loaded by a session, in the chunk of key `chunk`. */
    db_objet tenir(xvq_contexte* s, const modele& m, db_objet classe, uint32_t cle, uint32_t chunk)
    {
        db_objet c = db_fid_trouver_ou_creer(s, m.table, chunk, nullptr);
        db_objet o = db_fid_trouver_ou_creer(s, classe, cle, nullptr);
        db_brut<db_corps_fvob>(s, o)->hchunk = c;
        db_objet h = 0;
        db_slot_get(s, classe == m.table ? m.t_nom : m.c_nom, o, &h);
        return o;
    }
    /* A table's columns as a transaction (or the session itself) sees them, loaded when they
    ** must be, sorted. */
    static std::vector<db_objet> membres(db_contexte* t, const modele& m, db_objet table)
    {
        std::vector<db_objet> r;
        db_objet c = 0;
        db_objet e = db_slot_venum_debut(t, m.les_colonne, table, &c);
        while (db_enum_suivant(t, e)) r.push_back(c);
        db_enum_fin(t, e);
        std::sort(r.begin(), r.end());
        return r;
    }
    /* The keys of a table's columns, as the session reads them. */
    static std::vector<uint32_t> colonnes(xvq_contexte* s, const modele& m, db_objet table)
    {
        std::vector<uint32_t> r;
        for (db_objet c : membres(s, m, table)) r.push_back(db_x_cle_objet(s, c));
        std::sort(r.begin(), r.end());
        return r;
    }
    /* A top-level transaction of the repository layer; fails the test when the commit refuses. */
    template <class F>
    void transaction(xvq_contexte* s, F f)
    {
        db_contexte* t = db_trans_debut(s, DB_TF_TOP);
        f(t);
        db_arg r = db_trans_fin(t, nullptr, nullptr);
        EXPECT_EQ(r, 0u);
        if (r) db_trans_annuler(t);
        else db_trans_valider(t);
    }
};

/* A repository database of the test's own on the private PostgreSQL, opened as Connect opens it with
** the program's meta-model; the memory blocks live before are compared at the end, so that what the
** opens took is seen given back.  The fixture's SetUp calls depot_preparer (last: it may skip the
** test), its TearDown depot_finir. */
struct DepotMeta : CoucheSql {
    pg_serveur pg;
    std::string pilote, base, chaine;
    meta_modele* mm = nullptr;
    bool initialise = false;
    size_t blocs = 0;

    void depot_preparer(const std::string& prefixe)
    {
        pg = pg_lire();
        pilote = pilote_odbc("psqlodbca.so");
        if (!pg.present() || pilote.empty()) GTEST_SKIP() << "no private PostgreSQL (scripts/pg) or no psqlODBC driver";
        demarrer();
        static int n = 0;
        base = prefixe + "_" + std::to_string(getpid()) + "_" + std::to_string(++n);
        pg_admin(pg, pilote, "CREATE DATABASE " + base);
        pg_serveur p = pg;
        p.base = base;
        chaine = p.chaine(pilote);
        blocs = mm_nb_blocs();
        bd_init(ctx(), nullptr);
        initialise = true;
        bd_tool_filter_set(ctx(), 3);
        mm = meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
        ASSERT_NE(mm, nullptr);
    }
    /* A session opened as Connect opens it, on this test's database. */
    bd_base* connecter()
    {
        bd_creation creation{};
        creation.source = chaine.c_str();
        creation.rappels = const_cast<xvq_rappels*>(bdvq_rappels());
        return data_base_creer(ctx(), nullptr, 1, &creation);
    }
    const meta_comp* comp(const char* c) const { return bd_pmcomp_from_nom_tf(ctx(), c, 3); }
    meta_attr* attr(const char* c, const char* a) const { return bd_pmattr_from_nom_tf(ctx(), comp(c), a, 3); }
    ii creer(bd_base* b, const char* c, const ii* parent)
    {
        ii o{};
        if (parent) bdut_add_hier(b, &o, comp(c), parent);
        else bdut_add(b, &o, comp(c));
        return o;
    }
    void poser(bd_base* b, const ii& o, const char* c, const char* a, const char* texte)
    {
        bd_valeur v{};
        v.type = attr(c, a)->pmtype;
        hmem h = 0;
        str_to_chaine(ctx(), &h, texte);
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(b, &o, attr(c, a), &v);
    }
    void nommer(bd_base* b, const ii& o, const char* c, const char* texte) { poser(b, o, c, "nom", texte); }
    std::string texte(bd_base* b, const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        if (bdut_consulter(b, &o, attr(c, a), &v) & BD_VAL_NUL) return "<null>";
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        std::string s = h ? static_cast<const char*>(mm_ptr(ctx(), h)) : "";
        bd_mem_incr_decr(ctx(), &v, 0);
        return s;
    }
    std::string nom(bd_base* b, const ii& o, const char* c) { return texte(b, o, c, "nom"); }
    /* Renames in a transaction of its own, committed. */
    void renommer(bd_base* b, const ii& o, const char* c, const char* texte)
    {
        bd_log_debut_nommer(b, "ren");
        nommer(b, o, c, texte);
        bd_log_fin2(b, 0);
    }
    static ii occ(db_objet o)
    {
        ii r{};
        ii_poser(&r, o);
        return r;
    }
    /* The occurrence of session `de` as session `vers` reaches it: by its key in the storage. */
    ii chez(bd_base* vers, bd_base* de, const ii& o, const char* c)
    {
        uint32_t k = db_x_cle_objet(xvq_de(de->racine), o.objet);
        EXPECT_NE(k, 0u) << c;
        db_objet classe = vers->lien->classes[comp(c)->idb_class];
        return occ(db_fid_trouver_ou_creer(vers->racine, classe, k, nullptr));
    }
    void depot_finir()
    {
        if (initialise) {
            bd_exit(ctx());
            EXPECT_EQ(mm_nb_blocs(), blocs) << "what the opens took, the texts the objects held among it, is given back";
        }
        initialise = false;
        if (!base.empty()) pg_admin(pg, pilote, "DROP DATABASE " + base);
        base.clear();
    }
};
