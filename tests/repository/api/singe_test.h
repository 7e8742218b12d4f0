/* tests/repository/api/singe_test.h -- random sequences of API calls over a small model
**
** As a careless caller makes them: occurrences made, named, linked and
** deleted, transactions ended, rolled back, undone and redone, and handles
** kept past all that (those of occurrences made in a transaction rolled
** back are soon another object's).  Refusals are expected; every 25 steps
** the links of live tables and columns must name live occurrences.
** SINGE_GRAINE and SINGE_PAS choose another sequence and length,
** SINGE_TRACE prints the steps, the handles they make, link and delete,
** and the errors.
*/
#pragma once

#include "occ_test.h"

#include "repository/api/bd_occ_int.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

struct singe_fin {
    int erreurs = 0;   /* steps refused */
    size_t nb = 0;     /* handles made, stale ones included */
    ii projet{};       /* the project the sequence built under */
};

/* The sequence SINGE_GRAINE chooses (`graine` otherwise), SINGE_PAS steps long (`pas`). */
inline singe_fin singe_jouer(OccTest& t, unsigned graine, int pas)
{
    if (const char* g = std::getenv("SINGE_GRAINE")) graine = unsigned(std::atoi(g));
    if (const char* p = std::getenv("SINGE_PAS")) pas = std::atoi(p);
    bd_base* base = t.base;
    auto comp = [&](const char* c) { return t.comp(c); };
    auto attr = [&](const char* c, const char* a) { return t.attr(c, a); };
    auto nouveau = [&](const char* c) { return t.nouveau(c); };
    const bool trace = std::getenv("SINGE_TRACE") != nullptr;
    auto lier = [&](const ii& o, const char* c, const char* a, const ii& x) {
        if (trace) std::fprintf(stderr, "  link %u.%s -> %u\n", o.objet, a, x.objet);
        t.lier(o, c, a, x);
    };
    auto ecrire_texte = [&](const ii& o, const char* c, const char* a, const char* x) { t.ecrire_texte(o, c, a, x); };
    std::mt19937 rng(graine);
    auto au = [&](int n) { return int(rng() % unsigned(n)); };
    const ii aucun = [] {
        ii n{};
        n.flags = BD_VAL_NUL;
        return n;
    }();
    std::vector<ii> pool;
    /* A live occurrence of concept c from the pool, or none. */
    auto pris = [&](const char* c) {
        std::vector<ii> v;
        for (const ii& o : pool)
            if (bd_pii_existe(base, &o) && ii_to_pmcomp(base, o.objet) == comp(c)) v.push_back(o);
        return v.empty() ? aucun : v[size_t(au(int(v.size())))];
    };
    auto quelconque = [&] { return pool.empty() ? aucun : pool[size_t(au(int(pool.size())))]; };
    const char* noms[] = {"A", "B", "CLIENT", "a", "", "x'y", "T1"};
    bd_log_debut_nommer(base, "base");
    ii projet = nouveau("projet"), user = nouveau("user"), schema0 = nouveau("repres_velq");
    lier(user, "user", "le_projet", projet);
    ecrire_texte(user, "user", "nom", "U");
    lier(schema0, "repres_velq", "le_projet", projet);
    ecrire_texte(schema0, "repres_velq", "nom", "S");
    bd_log_fin2(base, 0);
    /* No undo takes the project away: every step builds under it. */
    bd_log_reset(base);
    pool.push_back(schema0);
    auto table_neuve = [&] {
        ii t = nouveau("table");
        if (trace) std::fprintf(stderr, "  table %u\n", t.objet);
        ii s = pris("repres_velq");
        lier(t, "table", "le_repres_velq", ii_est_nul(&s) ? schema0 : s);
        lier(t, "table", "le_user", user);
        ecrire_texte(t, "table", "nom", noms[au(7)]);
        return t;
    };
    auto colonne_neuve = [&] {
        ii c = nouveau("colonne");
        if (trace) std::fprintf(stderr, "  column %u\n", c.objet);
        ii t = pris("table");
        if (ii_est_nul(&t)) t = table_neuve();
        ii s{};
        bdut_join(base, &t, attr("table", "le_repres_velq"), &s);
        lier(c, "colonne", "le_repres_velq", s);
        lier(c, "colonne", "le_table", t);
        ecrire_texte(c, "colonne", "nom", noms[au(7)]);
        return c;
    };
    auto finir = [&] {
        if (base->trans_etat == BD_ETAT_AUCUNE) return;
        bd_log_fin2(base, 0);
        if (trace) std::fprintf(stderr, "  fin -> etat %d\n", int(base->trans_etat));
        if (base->trans_etat == BD_ETAT_ECHEC) bd_log_rollback(base);
    };
    int erreurs = 0;
    for (int i = 0; i < pas; ++i) {
        try {
            if (base->trans_etat == BD_ETAT_AUCUNE) bd_log_debut_nommer(base, "pas");
            const int op = au(20);
            if (trace) std::fprintf(stderr, "step %d: %d\n", i, op);
            switch (op) {
            case 0:
            case 1: pool.push_back(table_neuve()); break;
            case 2: pool.push_back(colonne_neuve()); break;
            case 3: {
                ii r = nouveau("repres_velq");
                lier(r, "repres_velq", "le_projet", projet);
                ecrire_texte(r, "repres_velq", "nom", noms[au(7)]);
                pool.push_back(r);
                break;
            }
            case 4:
            case 5: {
                const char* c = au(2) ? "table" : "colonne";
                ii o = pris(c);
                if (!ii_est_nul(&o)) ecrire_texte(o, c, "nom", noms[au(7)]);
                break;
            }
            case 6: {
                ii t = pris("table"), s = pris("repres_velq");
                if (!ii_est_nul(&t) && !ii_est_nul(&s)) lier(t, "table", "le_repres_velq", s);
                break;
            }
            case 7: {
                ii c = pris("colonne"), t = pris("table");
                if (!ii_est_nul(&c) && !ii_est_nul(&t)) lier(c, "colonne", "le_table", t);
                break;
            }
            case 8: {
                ii o = quelconque();
                if (trace && !ii_est_nul(&o)) std::fprintf(stderr, "  delete %u\n", o.objet);
                if (!ii_est_nul(&o)) bdut_detruire(base, &o);
                break;
            }
            case 9: {
                /* Whatever it is, deleted or not a table. */
                ii o = quelconque();
                if (!ii_est_nul(&o)) ecrire_texte(o, "table", "nom", "Z");
                break;
            }
            case 10: finir(); break;
            case 11: bd_log_rollback(base); break;
            case 12: finir(); bd_log_undo(base); break;
            case 13: finir(); bd_log_redo(base); break;
            /* A command run inside another: its end only closes its own level. */
            case 14: bd_log_debut_nommer(base, "dedans"); break;
            /* Triggers and validation run, the transaction stays open. */
            case 15: bd_log_fin2(base, 1); break;
            case 16: {
                finir();
                bd_log_undo(base);
                bd_log_undo(base);
                bd_log_redo(base);
                break;
            }
            case 17:
                if (au(4) == 0) {
                    finir();
                    bd_log_reset(base);
                }
                break;
            case 19: {
                /* Reads through any handle, stale ones included. */
                ii o = quelconque(), c{};
                if (ii_est_nul(&o)) break;
                bdut_get_chunk(base, &o, &c);
                bdut_is_chunk(base, &o);
                bd_get_ts(base, &o);
                uint32_t nb = 0;
                bdut_nb_voisins(base, &o, attr("repres_velq", "les_table"), &nb);
                bdut_join(base, &o, attr("table", "le_repres_velq"), &c);
                break;
            }
            case 18: {
                /* Rings included: a schema under itself, or under one below it. */
                ii s = pris("repres_velq"), su = pris("repres_velq");
                if (!ii_est_nul(&s) && !ii_est_nul(&su)) lier(s, "repres_velq", "le_repres_velq_su", su);
                break;
            }
            }
        } catch (const erreur_qor& x) {
            ++erreurs;
            if (trace) std::fprintf(stderr, "%d: %s\n", i, x.what());
            if (base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
        }
        if (i % 25 || base->trans_etat != BD_ETAT_AUCUNE) continue;
        for (const ii& o : pool) {
            if (!bd_pii_existe(base, &o)) continue;
            const meta_comp* c = ii_to_pmcomp(base, o.objet);
            const meta_attr* a = c == comp("table") ? attr("table", "le_repres_velq")
                                 : c == comp("colonne") ? attr("colonne", "le_table") : nullptr;
            ii x{};
            if (a && bdut_join(base, &o, a, &x) && !ii_est_nul(&x)) {
                EXPECT_EQ(bd_pii_existe(base, &x), 1u) << "step " << i << ": " << o.objet << " -> " << x.objet;
            }
        }
    }
    if (base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
    return {erreurs, pool.size(), projet};
}
