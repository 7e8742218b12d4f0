/*
** A small model for the tests of the target-system host and of the target
** libraries, built through the repository API inside a running qor: File >
** New gives the project, its model and root schema; the target system is
** installed (its data types and domains come from its ".typ" file); tables,
** columns, keys, foreign keys, indexes and the rest are added by the calls
** below, each in a named transaction, so that each test states the few
** objects its case needs.  It also writes a model's script and compares a
** text with a reviewed file of the test fixtures.
**
** The target systems folder is made in the test's own folder ("app/target_s")
** from the ".typ" texts a test gives and from the SQL Server library built
** in bin/target_s.
*/
#pragma once

#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/ddl_int.h"
#include "modeller/targethost/ddl_portee.h"
#include "platform/base/es.h"
#include "platform/base/mm.h"
#include "repository/api/bd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace essai {

namespace fs = std::filesystem;

inline const meta_comp* comp(const char* c) { return bd_pmcomp_from_nom_tf(qor_ctx(), c, bd_tool_filter(qor_ctx())); }
inline const meta_attr* attr(const char* c, const char* a)
{
    const meta_attr* x = bd_pmattr_from_nom_tf(qor_ctx(), c, a, bd_tool_filter(qor_ctx()));
    if (!x) ADD_FAILURE() << "no attribute " << c << "." << a;
    return x;
}

inline void texte(bd_base* b, const ii& o, const char* c, const char* a, const char* t)
{
    const meta_attr* x = attr(c, a);
    bd_valeur v{};
    v.type = x->pmtype;
    if (!t) {
        v.flags = BD_VAL_NUL;
    } else {
        EXPECT_EQ(from_str(b->ctx, bd_val(&v), x->pmtype, t), 0) << c << "." << a << " = " << t;
    }
    bdut_modifier(b, &o, x, &v);
}
inline void entier(bd_base* b, const ii& o, const char* c, const char* a, uint32_t n)
{
    const meta_attr* x = attr(c, a);
    bd_valeur v{};
    v.type = x->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, x->pmtype->longueur));
    bdut_modifier(b, &o, x, &v);
}
inline void lien(bd_base* b, const ii& o, const char* c, const char* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(attr(c, a), &cible);
    bdut_modifier(b, &o, attr(c, a), &v);
}
inline std::string lire(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    if ((v.flags & BD_VAL_NUL) || !v.type) return "<null>";
    std::string r;
    if (v.type->define == 10) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        r = h ? static_cast<const char*>(mm_ptr(b->ctx, h)) : "";
    } else {
        char t[256] = "";
        to_str(b->ctx, t, v.type, bd_val(&v));
        r = t;
    }
    bd_mem_incr_decr(b->ctx, &v, 0);
    return r;
}

/* The target systems folder of the test: the library and template built in
** bin/target_s, the target files of the tree, and those a test gives. */
inline void dossier_cibles(const std::map<std::string, std::string>& typ = {}, bool avec_srv = true)
{
    fs::remove_all("app");
    fs::create_directories("app/target_s");
    fs::path bin = fs::path(QOR_BIN_DIR) / "target_s";
    if (avec_srv)
        for (const char* f : {"qor_srv.so", "srv.tpl", "srv2019.typ", "srv2008.typ", "logique.typ"})
            fs::copy_file(bin / f, fs::path("app/target_s") / f, fs::copy_options::overwrite_existing);
#ifdef QOR_CIBLES_ESSAI
    for (const char* f : {"qor_essai_refus.so", "qor_essai_cible.so"})
        fs::copy_file(fs::path(QOR_CIBLES_ESSAI) / f, fs::path("app/target_s") / f, fs::copy_options::overwrite_existing);
    if (const char* fixtures = std::getenv("QOR_TEST_FIXTURES"))
        fs::copy_file(fs::path(fixtures) / "cibles/essai.tpl", "app/target_s/essai.tpl", fs::copy_options::overwrite_existing);
#endif
    for (const auto& [nom, contenu] : typ) {
        fs::path p = fs::path("app/target_s") / nom;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contenu;
    }
    cibles_dossier_poser("app");
}

/* A model of the running program on a target system. */
struct modele {
    bd_base* b = nullptr;
    ii projet{}, modele_{}, schema{}, sgbd{}, user{};
    std::map<std::string, ii> domaines;

    ii ajouter(const char* c, const ii* parent)
    {
        ii o{};
        if (parent) bdut_add_hier(b, &o, comp(c), parent);
        else bdut_add(b, &o, comp(c));
        return o;
    }
    void nommer(const ii& o, const char* c, const char* nom, const char* nom_code = nullptr)
    {
        texte(b, o, c, "nom", nom);
        texte(b, o, c, "nom_code", nom_code ? nom_code : nom);
    }
    /* The domain of a data type the target installed (its name, letter case as in the file). */
    ii domaine(const char* type)
    {
        auto it = domaines.find(type);
        if (it != domaines.end()) return it->second;
        ADD_FAILURE() << "no domain " << type;
        return ii{};
    }
    template <class F>
    void transaction(const char* nom, F f)
    {
        bd_log_debut_nommer(b, nom);
        f();
        bd_log_fin2(b, 0);
    }
    ii table(const char* nom, const char* nom_code = nullptr, const ii* proprio = nullptr)
    {
        ii t{};
        transaction("table", [&] {
            t = ajouter("table", &schema);
            lien(b, t, "table", "le_repres_velq", schema);
            nommer(t, "table", nom, nom_code);
            if (proprio) lien(b, t, "table", "le_user", *proprio);
        });
        return t;
    }
    ii colonne(const ii& t, const char* nom, const char* type, int32_t longueur = -1, bool nul = true,
               const char* defaut = nullptr)
    {
        ii c{};
        transaction("column", [&] {
            c = ajouter("colonne", &schema);
            lien(b, c, "colonne", "le_repres_velq", schema);
            lien(b, c, "colonne", "le_table", t);
            nommer(c, "colonne", nom);
            uint32_t n = 0;
            bdut_nb_voisins(b, &t, attr("table", "les_colonne"), &n);
            entier(b, c, "colonne", "sequence", n * 10);
            if (type) lien(b, c, "colonne", "le_domaine", domaine(type));
            if (longueur >= 0) entier(b, c, "colonne", "longueur", uint32_t(longueur));
            entier(b, c, "colonne", "null_poss", nul ? 1 : 0);
            if (defaut) texte(b, c, "colonne", "val_defaut", defaut);
        });
        return c;
    }
    ii cle(const ii& t, const char* nom, uint32_t categorie, uint32_t no, const std::vector<ii>& colonnes)
    {
        ii k{};
        transaction("key", [&] {
            k = ajouter("combinaison", &schema);
            lien(b, k, "combinaison", "le_repres_velq", schema);
            lien(b, k, "combinaison", "le_table", t);
            nommer(k, "combinaison", nom);
            entier(b, k, "combinaison", "categorie", categorie);
            entier(b, k, "combinaison", "no_cle", no);
            uint32_t s = 0;
            for (const ii& c : colonnes) {
                ii m = ajouter("comb_coln", &schema);
                lien(b, m, "comb_coln", "le_repres_velq", schema);
                lien(b, m, "comb_coln", "le_combinaison", k);
                lien(b, m, "comb_coln", "le_colonne", c);
                entier(b, m, "comb_coln", "sequence", s += 10);
            }
        });
        return k;
    }
    /* A foreign key of `enfant` on `colonnes`, referencing `cle_parent`. */
    ii fk(const ii& enfant, const ii& parent, const ii& cle_parent, const char* nom, const std::vector<ii>& colonnes,
          uint32_t no = 1, const char* effacement = nullptr, bool par_trigger = false)
    {
        ii k = cle(enfant, nom, 1, no, colonnes);
        transaction("foreign key", [&] {
            ii conn = ajouter("connecteur", &schema);
            lien(b, conn, "connecteur", "le_repres_velq", schema);
            entier(b, conn, "connecteur", "est_par_trig", par_trigger ? 1 : 0);
            texte(b, conn, "connecteur", "nom", nom);
            ii fille = ajouter("direction", &schema), mere = ajouter("direction", &schema);
            for (auto [d, de, vers, est_enfant] : {std::tuple{fille, enfant, parent, 1u}, std::tuple{mere, parent, enfant, 0u}}) {
                lien(b, d, "direction", "le_repres_velq", schema);
                lien(b, d, "direction", "le_connecteur", conn);
                lien(b, d, "direction", "le_table", de);
                lien(b, d, "direction", "le_table_etran", vers);
                entier(b, d, "direction", "est_enfant", est_enfant);
                texte(b, d, "direction", "nom", (std::string(nom) + (est_enfant ? "+" : "-")).c_str());
            }
            lien(b, fille, "direction", "le_direction_src", mere);
            lien(b, mere, "direction", "le_direction_src", fille);
            if (effacement) texte(b, fille, "direction", "regle_effacmt", effacement);
            lien(b, k, "combinaison", "le_direction", fille);
            lien(b, k, "combinaison", "le_combinaison_cv", cle_parent);
        });
        return k;
    }
    ii index(const ii& combinaison, const char* nom, bool unique = false, uint32_t categorie = 0)
    {
        ii x{};
        transaction("index", [&] {
            x = ajouter("index", &schema);
            lien(b, x, "index", "le_repres_velq", schema);
            nommer(x, "index", nom);
            entier(b, x, "index", "unique", unique ? 1 : 0);
            entier(b, x, "index", "categorie", categorie);
            lien(b, combinaison, "combinaison", "le_index", x);
        });
        return x;
    }
    ii check(const ii& t, const char* nom, const char* definition, const ii* colonne = nullptr)
    {
        ii c{};
        transaction("check", [&] {
            c = ajouter("contrainte", &schema);
            lien(b, c, "contrainte", "le_repres_velq", schema);
            lien(b, c, "contrainte", "le_table", t);
            nommer(c, "contrainte", nom);
            if (definition) texte(b, c, "contrainte", "definition", definition);
            if (colonne) lien(b, c, "contrainte", "le_colonne", *colonne);
        });
        return c;
    }
    ii utilisateur(const char* nom)
    {
        ii u{};
        transaction("user", [&] {
            u = ajouter("user", &projet);
            lien(b, u, "user", "le_projet", projet);
            nommer(u, "user", nom);
        });
        return u;
    }
};

/* File > New, the target system installed and made the schema's. */
inline modele modele_creer(int32_t id = 115)
{
    modele m;
    EXPECT_EQ(modele_nouveau(nullptr, 1), 1);
    m.b = data_base_courante(qor_ctx());
    bd_get_ii_projet(m.b, bd_get_nb_projet(m.b) - 1, &m.projet);
    bdut_join(m.b, &m.projet, attr("projet", "les_repres_velq"), &m.schema);
    bdut_join(m.b, &m.schema, attr("repres_velq", "le_represent"), &m.modele_);
    EXPECT_EQ(cible_installer(id, &m.projet, &m.sgbd, 1, 1, 0, 0, 0, 0), 1);
    /* The scripts give the columns in the order the tests write them: a
    ** diagram of the schema (File > New's) would put foreign-key columns last
    ** at each commit. */
    m.transaction("target", [&] {
        lien(m.b, m.schema, "repres_velq", "le_sgbd", m.sgbd);
        ii diagramme{};
        if (bdut_join(m.b, &m.schema, attr("repres_velq", "les_diagramme"), &diagramme))
            entier(m.b, diagramme, "diagramme", "s_repl_colonne", 0);
    });
    ii_enum e;
    ii d{};
    ii_enum_debut(m.b, &e, 0, &m.sgbd, attr("sgbd", "les_domaine"), &d);
    while (ii_enum_suivant(&e)) m.domaines[lire(m.b, d, "domaine", "nom")] = d;
    ii_enum_fin(&e);
    return m;
}

/* The text of a file ("" when missing). */
inline std::string lire_fichier(const std::string& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

/* The script the target's driver writes for `schema` into `fichier`, with
** the wizard's defaults and then what `regler` sets; "" when the driver
** does not open. */
inline std::string script_ddl(bd_base* b, const ii& schema, const std::function<void(cible_descripteur*)>& regler = {},
                              const char* fichier = "genddl.sql")
{
    cible_descripteur* d = cible_pilote_ouvrir(b, &schema, 1);
    EXPECT_NE(d, nullptr);
    if (!d) return {};
    ddl_options_defaut(d);
    if (regler) regler(d);
    EXPECT_EQ(es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, fichier, nullptr), 0);
    EXPECT_EQ(ddl_generer_ecrire(d), 1);
    ddl_portee_liberer(d);
    cible_fermer(d->types_base, 3);
    d->types_base = 0;
    cible_pilote_fermer(d);
    return lire_fichier(fichier);
}

/* A script after its header, which is written whatever the options and
** carries the day. */
inline std::string sans_entete(const std::string& script)
{
    size_t fin = script.find("*/\n");
    return fin == std::string::npos ? script : script.substr(fin + 3);
}

/* `script` compared with the reviewed file `chemin` of the test fixtures;
** with QOR_GOLDEN_ECRIRE set it is written there instead, for a reviewer to
** read the difference. */
inline void comparer_fixture(const std::string& script, const std::string& chemin)
{
    const char* fixtures = std::getenv("QOR_TEST_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    std::string complet = std::string(fixtures) + "/" + chemin;
    if (std::getenv("QOR_GOLDEN_ECRIRE")) {
        std::ofstream(complet, std::ios::binary) << script;
        return;
    }
    EXPECT_EQ(script, lire_fichier(complet)) << "the script differs from " << complet;
}

}  // namespace essai
