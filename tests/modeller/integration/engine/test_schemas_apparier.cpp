/*
** Foreign-key columns of two schemas paired again after the plain
** occurrences were: every column is derived again from the B column its
** key entries lead to, by time stamp and by link, whatever link it had; a
** column nothing leads to keeps its former link.  A copy through a
** direction is paired so only for the SDF import.  A domain under a target
** system the run leaves as it is is paired when a column asks for it.  An
** integration across two models with foreign keys pairs them again first.
*/
#include "../../tools/foreignkeys/cles_test.h"

#include "modeller/integration/engine/integ.h"
#include "modeller/tools/derivation/derivation.h"

#include <cstring>

using namespace essai;

namespace {

uint64_t ts_lire(bd_base* b, const ii& x, const char* comp)
{
    bd_valeur v{};
    bdut_consulter(b, &x, attr(comp, "ts_super"), &v);
    uint64_t t = 0;
    if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&t, bd_val(&v), std::min<size_t>(sizeof t, v.type->longueur));
    bd_mem_incr_decr(qor_ctx(), &v, 0);
    return t;
}

/* Derives `x` of A from `y` of B (null `y`: no derivation). */
void deriver(bd_base* b, const ii& x, const char* comp, const ii& y, bool par_ts)
{
    if (!par_ts) {
        lier(b, x, comp, (std::string("le_") + comp + "_su").c_str(), y);
        return;
    }
    const meta_attr* a = attr(comp, "ts_super");
    bd_valeur v{};
    v.type = a->pmtype;
    if (ii_est_nul(&y)) {
        v.flags = BD_VAL_NUL;
    } else {
        const uint64_t t = bd_get_ts(b, &y);
        std::memcpy(bd_val(&v), &t, std::min<size_t>(sizeof t, v.type->longueur));
    }
    bdut_modifier(b, &x, a, &v);
}

/* The B column an A column is derived from, or null. */
ii derivee_de(scene_cles& a, scene_cles& b, const ii& x, bool par_ts)
{
    if (!par_ts) return suivre(a.b, x, "colonne", "le_colonne_su");
    const uint64_t t = ts_lire(a.b, x, "colonne");
    for (const ii& y : voisins(b.b, b.m.schema, "repres_velq", "les_colonne"))
        if (t && bd_get_ts(b.b, &y) == t) return y;
    return ii{};
}

std::string nom_complet(scene_cles& s, const ii& col)
{
    if (ii_est_nul(&col)) return "-";
    return texte(s.b, suivre(s.b, col, "colonne", "le_table"), "table", "nom") + "." + texte(s.b, col, "colonne", "nom");
}

/* The plain occurrences of A derived from B's by name; directions by their two tables. */
void apparier_simples(scene_cles& a, scene_cles& b, bool par_ts, bool avec_direction_d)
{
    auto nom_t = [](scene_cles& s, const ii& t) { return texte(s.b, t, "table", "nom"); };
    for (const ii& ta : voisins(a.b, a.m.schema, "repres_velq", "les_table"))
        for (const ii& tb : voisins(b.b, b.m.schema, "repres_velq", "les_table"))
            if (nom_t(a, ta) == nom_t(b, tb)) {
                deriver(a.b, ta, "table", tb, par_ts);
                for (const ii& ca : a.colonnes(ta))
                    if (entier(a.b, ca, "colonne", "categorie") == 0)
                        deriver(a.b, ca, "colonne", b.colonne(tb, texte(a.b, ca, "colonne", "nom")), par_ts);
            }
    auto cles_d = [](scene_cles& s, const ii& d) {
        return texte(s.b, suivre(s.b, d, "direction", "le_table"), "table", "nom") + ">" +
               texte(s.b, suivre(s.b, d, "direction", "le_table_etran"), "table", "nom");
    };
    for (const ii& da : voisins(a.b, a.m.schema, "repres_velq", "les_direction"))
        for (const ii& db : voisins(b.b, b.m.schema, "repres_velq", "les_direction"))
            if (cles_d(a, da) == cles_d(b, db) && (avec_direction_d || cles_d(a, da) != "D>P"))
                deriver(a.b, da, "direction", db, par_ts);
}

}  // namespace

TEST(SchemasApparier, ColonnesEtrangeresRederiveesParLeursCles)
{
    qor_run r = lancer([] {
        scene_cles a, b;
        a.generer();
        b.generer();
        ASSERT_EQ(a.etat(), b.etat());
        const ii bc_pid = b.colonne(b.tc, "PID"), bc_qa = b.colonne(b.tc, "QA"), bc_qb = b.colonne(b.tc, "QB"),
                 bd_pid = b.colonne(b.td, "PID");
        ASSERT_FALSE(ii_est_nul(&bc_qb));
        ASSERT_FALSE(ii_est_nul(&bd_pid));
        struct cas {
            const char* table;
            const char* colonne;
            ii avant;               /* the B column it is derived from before */
            const char* apres;      /* expected after, as "TABLE.COLUMN" */
            bool id_change;         /* it takes the B column's global identifier */
        };
        for (const bool par_ts : {true, false}) {
            SCOPED_TRACE(par_ts ? "by time stamp" : "by link");
            const cas table[] = {
                {"C", "PID", bc_qa, "C.PID", true},     /* derived from the wrong column */
                {"C", "QA", bc_qb, "C.QA", true},       /* two columns of one key crossed */
                {"C", "QB", ii{}, "C.QB", true},        /* no derivation at all */
                {"C", "CID", bc_pid, "C.PID", false},   /* a plain column is left as it is */
                {"D", "PID", bc_pid, "C.PID", false},   /* its direction has no counterpart: it keeps its link */
            };
            {
                bd_log_garde g(a.b, "derivations");
                apparier_simples(a, b, par_ts, false);
                for (const cas& c : table) {
                    const ii x = a.colonne(std::string(c.table) == "C" ? a.tc : a.td, c.colonne);
                    deriver(a.b, x, "colonne", c.avant, par_ts);
                    texte_poser(a.b, x, "colonne", "id_pont", "avant");
                }
                for (const ii& y : voisins(b.b, b.m.schema, "repres_velq", "les_colonne"))
                    texte_poser(b.b, y, "colonne", "id_pont", "B " + nom_complet(b, y));
                schemas_apparier(a.b, &a.m.schema, b.b, &b.m.schema, 0, par_ts ? 1 : 0);
                g.fin();
            }
            for (const cas& c : table) {
                SCOPED_TRACE(std::string(c.table) + "." + c.colonne);
                const ii x = a.colonne(std::string(c.table) == "C" ? a.tc : a.td, c.colonne);
                EXPECT_EQ(nom_complet(b, derivee_de(a, b, x, par_ts)), c.apres);
                /* A new pairing by time stamp carries the bridge identifier over (a column
                ** linked to its super column has none of its own). */
                if (par_ts) {
                    EXPECT_EQ(texte(a.b, x, "colonne", "id_pont"), c.id_change ? "B " + std::string(c.apres) : "avant");
                }
            }
            /* Paired again with every link in place, nothing moves. */
            {
                bd_log_garde g(a.b, "again");
                apparier_simples(a, b, par_ts, true);
                schemas_apparier(a.b, &a.m.schema, b.b, &b.m.schema, 0, par_ts ? 1 : 0);
                g.fin();
            }
            EXPECT_EQ(nom_complet(b, derivee_de(a, b, a.colonne(a.td, "PID"), par_ts)), "D.PID");
            EXPECT_EQ(nom_complet(b, derivee_de(a, b, a.colonne(a.tc, "QB"), par_ts)), "C.QB");
            /* Clean the other way's links before the next round. */
            bd_log_garde g(a.b, "clean");
            for (const ii& x : voisins(a.b, a.m.schema, "repres_velq", "les_colonne")) deriver(a.b, x, "colonne", ii{}, par_ts);
            for (const ii& x : voisins(a.b, a.m.schema, "repres_velq", "les_direction"))
                deriver(a.b, x, "direction", ii{}, par_ts);
            for (const ii& x : voisins(a.b, a.m.schema, "repres_velq", "les_table")) deriver(a.b, x, "table", ii{}, par_ts);
            g.fin();
        }
    });
    EXPECT_EQ(r.statut, 0);
}

namespace {

/* A target system (id 99) with the domain "D" in the scene's project, the
** scene's schema moved to it before it has columns: a column linked to "D"
** stays linked to it. */
ii domaine_poser(scene_boites& s)
{
    ii sgbd = s.ajouter("sgbd");
    lier(s.b, sgbd, "sgbd", "le_projet", s.m.projet);
    entier_poser(s.b, sgbd, "sgbd", "id", 99);
    texte_poser(s.b, sgbd, "sgbd", "nom", "X");
    lier(s.b, s.m.schema, "repres_velq", "le_sgbd", sgbd);
    ii dom = s.ajouter("domaine");
    lier(s.b, dom, "domaine", "le_projet", s.m.projet);
    lier(s.b, dom, "domaine", "le_sgbd", sgbd);
    texte_poser(s.b, dom, "domaine", "nom", "D");
    return dom;
}

}  // namespace

/* Between two projects, with a scope that leaves target systems as they are
** but sets a column's domain, a column created in the destination still finds
** its domain there. */
TEST(SchemasApparier, DomaineDUnSystemeLaisseTelQuelTrouveALaDemande)
{
    qor_run r = lancer([] {
        scene_boites a, b;
        ii dom_b{};
        {
            bd_log_garde g(a.b, "source");
            const ii dom_a = domaine_poser(a);
            std::vector<ii> cols;
            a.table("N", {"V"}, &cols);
            lier(a.b, cols[0], "colonne", "le_domaine", dom_a);
            g.fin();
        }
        {
            bd_log_garde g(b.b, "destination");
            dom_b = domaine_poser(b);
            g.fin();
        }
        integ_requete q;
        q.base_source = a.b;
        q.base_destination = b.b;
        q.schema_source = a.m.schema;
        q.schema_destination = b.m.schema;
        q.options = INTEG_O_SOURCE_DERIVEE | INTEG_O_APPELANT | INTEG_O_AUTO;
        scope_etat_predefini(&q.portee, b.b, &b.m.projet, SCOPE_FUSION_MINIMALE);
        /* "Merge (minimal)" leaves a column's domain out: this scope takes it. */
        scope_attr_set(&q.portee, attr("colonne", "le_domaine"), SCOPE_D_AJOUT | SCOPE_D_MODIF);
        if (a.b != b.b) bd_log_debut_nommer(a.b, nullptr);
        bd_log_debut_nommer(b.b, nullptr);
        ASSERT_EQ(integ_executer(&q), 1);
        const std::vector<ii> tables = voisins(b.b, b.m.schema, "repres_velq", "les_table");
        ASSERT_EQ(tables.size(), 1u);
        const std::vector<ii> cols = voisins(b.b, tables[0], "table", "les_colonne");
        ASSERT_EQ(cols.size(), 1u);
        EXPECT_EQ(suivre(b.b, cols[0], "colonne", "le_domaine").objet, dom_b.objet);
        EXPECT_EQ(voisins(b.b, b.m.projet, "projet", "les_domaine").size(), 1u) << "no second domain";
    });
    EXPECT_EQ(r.statut, 0);
}

/* A column copied through a direction is paired again by its copy only for the SDF import (mode 2). */
TEST(SchemasApparier, CopieRederiveeSeulementEnMode2)
{
    qor_run r = lancer([] {
        scene_cles a, b;
        for (scene_cles* s : {&a, &b}) colonne_deriver(DERIVATION_COPIE, &s->p[1], &s->c_p);
        const ii copie_a = a.colonne(a.tc, "PNOM"), copie_b = b.colonne(b.tc, "PNOM");
        ASSERT_FALSE(ii_est_nul(&copie_a));
        ASSERT_FALSE(ii_est_nul(&copie_b));
        ASSERT_TRUE(entier(a.b, copie_a, "colonne", "est_deriv_cpy"));
        for (const auto& [mode, attendu] : {std::pair{0, "C.CID"}, {2, "C.PNOM"}}) {
            SCOPED_TRACE(mode);
            bd_log_garde g(a.b, "pairing");
            apparier_simples(a, b, true, true);
            deriver(a.b, copie_a, "colonne", b.colonne(b.tc, "CID"), true);
            schemas_apparier(a.b, &a.m.schema, b.b, &b.m.schema, mode, 1);
            g.fin();
            EXPECT_EQ(nom_complet(b, derivee_de(a, b, copie_a, true)), attendu);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

/* Tools > Integrate across two models with foreign keys pairs the foreign-key columns again first. */
TEST(SchemasApparier, LIntegrationEntreArbresLesRapparieDAbord)
{
    qor_run r = lancer([] {
        scene_cles a, b;
        a.generer();
        b.generer();
        const ii pid = a.colonne(a.tc, "PID");
        {
            bd_log_garde g(a.b, "derivations");
            apparier_simples(a, b, true, true);
            deriver(a.b, pid, "colonne", b.colonne(b.tc, "QA"), true);
            g.fin();
        }
        integ_requete q;
        q.base_source = a.b;
        q.base_destination = b.b;
        q.schema_source = a.m.schema;
        q.schema_destination = b.m.schema;
        q.options = INTEG_O_SOURCE_DERIVEE | INTEG_O_CLES_ETRANGERES;
        q.portee.defaut = 7;
        for (int i = 0; i < 8; ++i) gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
        es_flux f{};
        es_ouvrir2(qor_ctx(), nullptr, &f, ES_RAPPORT, 0, nullptr, "Schema Integration");
        q.rapport = &f;
        integ_executer(&q);
        if (es_est_ouvert(&f)) es_fermer2(qor_ctx(), &f);
        EXPECT_EQ(nom_complet(b, derivee_de(a, b, pid, true)), "C.PID");
    });
    EXPECT_EQ(r.statut, 0);
}
