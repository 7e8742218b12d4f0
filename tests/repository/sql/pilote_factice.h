/*
** Stand-ins for the native drivers, installed in the registry rows of
** Oracle (2) and Sybase (4) by the tests that check what the layer does
** around a driver: which slot it calls, with what, and what it does with
** the answer.  Each records its calls; the knobs below set its answers.
** Its SQLDriverConnect logs in through the layer's login dialog unless the
** completion mode forbids prompting, as a native driver does.
*/
#pragma once

#include "sql_test.h"

#include "platform/base/sys_str.h"

#include <cstring>
#include <string>
#include <vector>

/* Records what a fake driver was asked to do and decides what it answers, one record per driver
   flag. The driver's entry points are captureless lambdas in a table of function pointers, so they
   reach their record through the static f() rather than through an argument. A test calls
   installer(), sets the knobs, drives the layer, then reads the calls back in order from appels.
   Both the record and the table are static, so they outlive a test, and installer() is what gives
   the next one a fresh start. */
struct factice {
    uint32_t flag;
    std::vector<std::string> appels;       /* "connect:<dsn>|<uid>|<pwd>", "driver_connect:<in>|<mode>" ... */
    /* A negative value also posts S1000 on the statement; zero or a positive value is returned
       with no record posted. */
    sql_retour code_free_stmt = 0;
    /* Returned as it stands, as is code_transact: neither posts an error record, even when
       negative. */
    sql_retour code_alloc_stmt = 0;
    sql_retour code_transact = 0;
    std::string pwd_accepte = "tiger";     /* the password its connect accepts */
    int sources_donnees = 1;               /* pseudo data sources still to list */
    /* Only a negative value counts: the environment hook then posts Z1003 for Oracle or Z1004 for
       Sybase. */
    sql_retour code_env = 0;
    sql_retour code_driver_connect = 0;    /* negative: SQLDriverConnect fails with 08001 */
};

inline factice& factice_de(uint32_t flag)
{
    /* Any flag other than DC_ORACLE yields the Sybase record. */
    static factice oracle{DC_ORACLE, {}}, sybase{DC_SYBASE, {}};
    return flag == DC_ORACLE ? oracle : sybase;
}

/* The flag is a template parameter so that each driver gets its own table, hooks and record from
   the same code. */
template <uint32_t F>
struct pilote_factice {
    static factice& f() { return factice_de(F); }
    static const sql_pilote_table& table()
    {
        static sql_pilote_table t = [] {
            /* Value-initialised, so a slot not assigned below stays null. */
            sql_pilote_table x{};
            x.alloc_stmt = [](sql_connexion*, sql_stmt**) -> sql_retour {
                f().appels.push_back("alloc_stmt");
                return f().code_alloc_stmt;
            };
            x.free_stmt = [](sql_stmt* s, uint16_t o) -> sql_retour {
                f().appels.push_back("free_stmt:" + std::to_string(o));
                if (f().code_free_stmt < 0) return sql_erreur_poster(&s->erreurs, "S1000", 0, "refused", SQL_NTS);
                return f().code_free_stmt;
            };
            x.bind_col = [](sql_stmt*, uint16_t col, int16_t, void*, sql_len taille, sql_len*) -> sql_retour {
                f().appels.push_back("bind_col:" + std::to_string(col) + "," + std::to_string(taille));
                return 0;
            };
            x.fetch = [](sql_stmt*) -> sql_retour {
                f().appels.push_back("fetch");
                return SQL_NO_DATA_FOUND;
            };
            x.exec_direct = [](sql_stmt*, const char* t, int32_t l) -> sql_retour {
                /* The length must be a real count here: a negative one such as SQL_NTS would
                   become a huge size_t. */
                f().appels.push_back("exec_direct:" + std::string(t, size_t(l)));
                return 0;
            };
            x.get_functions = [](sql_connexion*, uint16_t id, uint16_t* e) -> sql_retour {
                f().appels.push_back("get_functions:" + std::to_string(id));
                *e = 1;
                return 0;
            };
            x.connect = [](sql_connexion* c, const char* dsn, int16_t dl, const char* uid, int16_t ul, const char* pwd,
                           int16_t pl) -> sql_retour {
                f().appels.push_back("connect:" + std::string(dsn, size_t(dl)) + "|" + std::string(uid, size_t(ul)) +
                                     "|" + std::string(pwd, size_t(pl)));
                /* The call is already recorded at this point, so a refused login still shows in
                   appels; the connection's table and pilote are left untouched. */
                if (std::string(pwd, size_t(pl)) != f().pwd_accepte)
                    return sql_erreur_poster(&c->erreurs, "28000", 1017, "invalid username/password; logon denied",
                                             SQL_NTS);
                c->table = &table();
                c->pilote = F;
                return 0;
            };
            x.driver_connect = [](sql_connexion* c, uint32_t w, const char* in, int16_t l, char* out, int16_t max,
                                  int16_t* lo, uint16_t mode) -> sql_retour {
                /* Unlike connect, this entry accepts SQL_NTS as the length and measures the string
                   itself. */
                f().appels.push_back("driver_connect:" + std::string(in, l == SQL_NTS ? std::strlen(in) : size_t(l)) +
                                     "|" + std::to_string(mode));
                if (f().code_driver_connect < 0)
                    return sql_erreur_poster(&c->erreurs, "08001", 12545, "target host does not exist", SQL_NTS);
                /* Without prompting, no password is checked: the input string is echoed as the
                   completed connection string. */
                if (mode == SQL_DRIVER_NOPROMPT) {
                    c->table = &table();
                    return sql_copier_sortie(&c->erreurs, in, out, max, lo);
                }
                return sql_login_dialogue(c, w, in, l, out, max, lo);
            };
            x.disconnect = [](sql_connexion*) -> sql_retour {
                f().appels.push_back("disconnect");
                return 0;
            };
            x.free_connect = [](sql_connexion* c) -> sql_retour {
                f().appels.push_back("free_connect");
                c->pilote = 0;
                return 0;
            };
            x.transact = [](sql_env*, sql_connexion* c, uint16_t type) -> sql_retour {
                /* Tests name their connections in a spare word of the driver data area. */
                const char* nom = c->donnees[SQL_PILOTE_MOTS - 1] ? static_cast<const char*>(c->donnees[SQL_PILOTE_MOTS - 1]) : "?";
                /* For example "transact:0:a" for type 0 on a connection named "a"; the name is "?"
                   when the spare word is null. */
                f().appels.push_back("transact:" + std::to_string(type) + ":" + nom);
                return f().code_transact;
            };
            x.data_sources = [](sql_env* e, uint16_t, char* n, int16_t nm, int16_t* nl, char* d, int16_t dm,
                                int16_t* dl) -> sql_retour {
                /* With the count at 1, the first call lists a source and the second ends the
                   listing: it clears this driver's bit in enumeration and rearms the count to 1,
                   whatever the test had set. */
                if (f().sources_donnees <= 0) {
                    e->enumeration &= ~F;
                    f().sources_donnees = 1;
                    return SQL_NO_DATA_FOUND;
                }
                --f().sources_donnees;
                char descr[241] = {};
                sys_get_str2(e->ctx, nullptr, descr, sizeof descr, F == DC_ORACLE ? 1600 : 1601);
                sql_retour r1 = sql_copier_sortie(&e->erreurs, F == DC_ORACLE ? "\\VQORACLE7" : "\\VQSYBASE10", n, nm, nl);
                sql_retour r2 = sql_copier_sortie(&e->erreurs, descr, d, dm, dl);
                /* Both outputs are filled before either result is looked at; a nonzero code from
                   the name wins over the description's. */
                return r1 ? r1 : r2;
            };
            return x;
        }();
        return t;
    }
    static const sql_pilote_hooks& hooks()
    {
        static sql_pilote_hooks h{[](contexte_module*) {}, [](contexte_module*) {},
                                  [](sql_env** e) -> sql_retour {
                                      /* The error goes on the environment's own queue, so *e must
                                         already point to one when this hook runs. */
                                      if (f().code_env < 0)
                                          return sql_erreur_poster(&(*e)->erreurs, F == DC_ORACLE ? "Z1003" : "Z1004",
                                                                   0, nullptr, 0);
                                      return 0;
                                  },
                                  [](sql_env*) -> sql_retour { return 0; }};
        return h;
    }
    static void installer()
    {
        /* Resets the knobs as well as the recorded calls, so a test must set its knobs after
           installer(), not before. */
        f() = factice{F, {}};
        dc_pilote_installer(F, &table(), &hooks());
    }
};

using oracle_factice = pilote_factice<DC_ORACLE>;
using sybase_factice = pilote_factice<DC_SYBASE>;
