/*
** What the foreign-key tests share: a diagram whose schema holds a parent P
** (primary key PID), a parent Q with a composite key (QA, QB), a child C of
** both (its own key CID) and a table D identified by P (its key DA, DB plus
** the direction toward P); the connectors' child sides have a minimum and a
** maximum of 1 unless told.  Reports closed while a test runs are kept.
*/
#pragma once

#include "../../relational/tools/outils_test.h"

#include "modeller/tools/foreignkeys/cles_etrangeres_int.h"

#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace essai {

struct scene_cles : scene_boites {
    ii tp{}, tq{}, tc{}, td{};
    ii pk_p{}, pk_q{}, pk_c{}, pk_d{};
    ii c_p{}, c_q{}, d_p{};        /* child directions: C -> P, C -> Q, D -> P */
    std::vector<ii> p, q, c, d;

    scene_cles()
    {
        bd_log_garde tr(b, "schema");
        tp = table("P", {"PID", "PNOM"}, &p);
        tq = table("Q", {"QA", "QB"}, &q);
        tc = table("C", {"CID"}, &c);
        td = table("D", {"DA", "DB"}, &d);
        entier_poser(b, p[0], "colonne", "longueur", 12);
        pk_p = cle(tp, 0, 0, {p[0]});
        pk_q = cle(tq, 0, 0, {q[0], q[1]});
        pk_c = cle(tc, 0, 0, {c[0]});
        pk_d = cle(td, 0, 0, {d[0], d[1]});
        c_p = enfant(tc, tp, 1, "1");
        c_q = enfant(tc, tq, 2, "0");
        d_p = enfant(td, tp, 1, "1");
        ii lien = ajouter("comb_dir");
        lier(b, lien, "comb_dir", "le_combinaison", pk_d);
        lier(b, lien, "comb_dir", "le_direction", d_p);
        entier_poser(b, lien, "comb_dir", "sequence", 10);
        tr.fin();
        bd_log_reset(b);
    }

    /* A key-carrying connector: the child side's direction, with that minimum and a maximum of 1. */
    ii enfant(const ii& t, const ii& parent, uint32_t numero, const char* min)
    {
        ii dir = relier(t, parent, numero);
        ii retour = suivre(b, dir, "direction", "le_direction_src");
        entier_poser(b, dir, "direction", "est_enfant", 1);
        entier_poser(b, retour, "direction", "est_enfant", 0);
        texte_poser(b, dir, "direction", "conn_min", min);
        texte_poser(b, dir, "direction", "conn_max", "1");
        texte_poser(b, retour, "direction", "conn_min", "0");
        texte_poser(b, retour, "direction", "conn_max", "N");
        return dir;
    }

    std::vector<ii> colonnes(const ii& t) { return voisins(b, t, "table", "les_colonne"); }
    ii colonne(const ii& t, const std::string& nom)
    {
        for (const ii& x : colonnes(t))
            if (texte(b, x, "colonne", "nom") == nom) return x;
        ii n{};
        n.flags = II_NUL;
        return n;
    }
    std::vector<std::string> noms(const ii& t)
    {
        std::vector<std::string> r;
        for (const ii& x : colonnes(t)) r.push_back(texte(b, x, "colonne", "nom"));
        std::sort(r.begin(), r.end());
        return r;
    }
    std::vector<ii> cles(const ii& t, uint32_t categorie)
    {
        std::vector<ii> v;
        for (const ii& k : voisins(b, t, "table", "les_combinaison"))
            if (entier(b, k, "combinaison", "categorie") == categorie) v.push_back(k);
        return v;
    }
    /* A key's columns in member sequence order. */
    std::vector<std::string> ordre(const ii& k)
    {
        std::vector<std::pair<uint32_t, std::string>> v;
        for (const ii& m : voisins(b, k, "combinaison", "les_comb_coln"))
            v.push_back({entier(b, m, "comb_coln", "sequence"),
                         texte(b, suivre(b, m, "comb_coln", "le_colonne"), "colonne", "nom")});
        std::sort(v.begin(), v.end());
        std::vector<std::string> r;
        for (const auto& x : v) r.push_back(x.second);
        return r;
    }
    /* The whole schema as text: each table's columns, then its keys with their category and columns. */
    std::string etat()
    {
        std::string s;
        for (const ii& t : voisins(b, m.schema, "repres_velq", "les_table")) {
            s += texte(b, t, "table", "nom") + ":";
            for (const std::string& n : noms(t)) s += " " + n;
            std::vector<std::string> ks;
            for (const ii& k : voisins(b, t, "table", "les_combinaison")) {
                std::string x = " [" + std::to_string(entier(b, k, "combinaison", "categorie")) + " "
                                + texte(b, k, "combinaison", "nom") + ":";
                for (const std::string& n : ordre(k)) x += " " + n;
                ks.push_back(x + "]");
            }
            std::sort(ks.begin(), ks.end());
            for (const std::string& k : ks) s += k;
            s += "\n";
        }
        return s;
    }
    /* One generation run without report in its own transaction, as the silent command does. */
    void generer(int32_t mode = FK_PARTIEL, int32_t ordre_defaut = 1)
    {
        fk_generer_executer(f, nullptr, mode, ordre_defaut, 0, FK_GENERER);
    }
};

/* The reports closed while it lives; an evaluation is accepted as told. */
struct rapports_vus {
    std::vector<std::string> textes;
    std::vector<std::string> titres;
    int accepter = 0;
    rapports_vus()
    {
        es_set_visionneuse({[this](contexte_module*, es_flux*, void*, const char* titre, int32_t) -> void* {
                                titres.push_back(titre ? titre : "");
                                return nullptr;
                            },
                            [this](contexte_module*, es_flux* f, const std::string& t) {
                                textes.push_back(t);
                                if (f->evaluation) f->accepter = accepter;
                            }});
    }
    ~rapports_vus() { es_set_visionneuse({}); }
};

}  // namespace essai
