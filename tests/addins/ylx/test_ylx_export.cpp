/*
** The export to the entity-relationship exchange file, run through the
** program's File menu entry: two tables shown in one diagram and the
** connector between them give the file's exact records and ids; a schema
** without tables still gives every section; a cancelled file prompt writes
** nothing; two runs give the same ids; a file the disk refuses keeps the
** older one and is no completed transformation.
*/
#include "tests/modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/shell/addins.h"
#include "platform/base/fic.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>

namespace {

using essai::attr;
using essai::lire;

const char* const TYP =
    "FILE = { TARGET ID = 601, NAME = Ylt, TEMPLATE = ylt.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, TEXT, TEXT, LONG, LONG }\nUSER FIELD LIST = { }\n";

/* The records are those of the one diagram a case draws: the schema starts
** without the diagram File > New gives it, which would show the tables too. */
struct sans_diagramme_neuf {
    int avant = schema_diagramme_defaut();
    sans_diagramme_neuf() { schema_diagramme_defaut_poser(0); }
    ~sans_diagramme_neuf() { schema_diagramme_defaut_poser(avant); }
};

ii diagramme(essai::modele& m)
{
    ii d{};
    m.transaction("diagram", [&] {
        d = m.ajouter("diagramme", &m.schema);
        essai::lien(m.b, d, "diagramme", "le_repres_velq", m.schema);
        essai::entier(m.b, d, "diagramme", "est_montre", 0);
    });
    return d;
}

ii graphique(essai::modele& m, const ii& d, const ii& role, uint32_t type, const rect* r)
{
    ii g = m.ajouter("rep_graphique", nullptr);
    essai::lien(m.b, g, "rep_graphique", "le_diagramme", d);
    essai::lien(m.b, g, "rep_graphique", "le_repres_velq", m.schema);
    essai::lien(m.b, g, "rep_graphique", "le_role", role);
    essai::entier(m.b, g, "rep_graphique", "type_role", type);
    if (r) {
        bd_valeur v{};
        v.type = attr("rep_graphique", "surf")->pmtype;
        std::memcpy(bd_val(&v), r, sizeof *r);
        bdut_modifier(m.b, &g, attr("rep_graphique", "surf"), &v);
    }
    return g;
}

ii boite(essai::modele& m, const ii& d, const ii& table, const rect& r)
{
    ii rg{};
    m.transaction("box", [&] {
        rg = m.ajouter("rg_table", nullptr);
        essai::lien(m.b, rg, "rg_table", "le_repres_velq", m.schema);
        essai::lien(m.b, rg, "rg_table", "le_table", table);
        graphique(m, d, rg, 22200, &r);
    });
    return rg;
}

ii ligne(essai::modele& m, const ii& d, const ii& conn, const ii& b1, const ii& b2, std::vector<point> points)
{
    ii rg{};
    m.transaction("line", [&] {
        rg = m.ajouter("rg_connecteur", nullptr);
        essai::lien(m.b, rg, "rg_connecteur", "le_repres_velq", m.schema);
        essai::lien(m.b, rg, "rg_connecteur", "le_connecteur", conn);
        essai::lien(m.b, rg, "rg_connecteur", "le_choix_b1", b1);
        essai::lien(m.b, rg, "rg_connecteur", "le_choix_b2", b2);
        hmem h = mm_alloc(qor_ctx(), tag4("PTS "), points.size() * 8, 0);
        std::memcpy(mm_ptr(qor_ctx(), h), points.data(), points.size() * 8);
        bd_valeur v{};
        v.type = attr("rg_connecteur", "les_points")->pmtype;
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(m.b, &rg, attr("rg_connecteur", "les_points"), &v);
        graphique(m, d, rg, 22000, nullptr);
    });
    return rg;
}

std::vector<ii> sous(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &o, attr(c, a), &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

ii joint(bd_base* b, const ii& o, const char* c, const char* a)
{
    ii x{};
    bdut_join(b, &o, attr(c, a), &x);
    return x;
}

std::string cle(bd_base* b, const ii& o, const char* c)
{
    std::string k = lire(b, o, c, "cle");
    return k == "<null>" ? "" : k;
}

std::string texte(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::string t = lire(b, o, c, a);
    return t == "<null>" ? "" : t;
}

/* Runs File > Export to YLT's entry on the schema's diagram; the file's text, "" when none. */
std::string exporter(const ii& d, const char* fichier = "export.txt")
{
    std::filesystem::remove("export.txt");
    fen_repres_garde garde(fen_repres_get(&d));
    EXPECT_NE(garde.get(), nullptr);
    fic_script_ajouter(fichier);
    gui_journal_effacer();
    export_addin_executer(garde.get());
    return essai::lire_fichier("export.txt");
}

std::vector<std::string> sections(const std::string& t)
{
    std::vector<std::string> v;
    size_t p = 0;
    for (size_t q = t.find('\x1c'); q != std::string::npos; p = q + 1, q = t.find('\x1c', p)) v.push_back(t.substr(p, q - p));
    v.push_back(t.substr(p));
    return v;
}

std::string rec(std::initializer_list<std::string> champs)
{
    std::string r;
    for (const std::string& c : champs) r += (r.empty() && &c == champs.begin() ? "" : "\t") + c;
    return r;
}

const std::string STX = "\x02", ETX = "\x03";

TEST(YlxExport, TwoTablesAndTheirConnectorGiveTheExactRecords)
{
    sans_diagramme_neuf sans;
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"ylt.typ", TYP}}, false);
        essai::modele m = essai::modele_creer(601);
        bd_base* b = m.b;
        ii t1 = m.table("customer", "CUSTOMER"), t2 = m.table("order", "ORDER");
        ii id = m.colonne(t1, "id", "LONG", -1, false);
        ii nom = m.colonne(t1, "name", "TEXT", 40, true);
        m.transaction("notice", [&] { essai::texte(b, nom, "colonne", "notice", "two\nlines"); });
        ii oid = m.colonne(t2, "id", "LONG", -1, false);
        ii ocl = m.colonne(t2, "customer", "LONG", -1, false);
        m.transaction("fk column", [&] { essai::entier(b, ocl, "colonne", "categorie", 1); });
        ii pk = m.cle(t1, "PK_CUSTOMER", 0, 0, {id});
        m.cle(t2, "PK_ORDER", 0, 0, {oid});
        ii fk = m.fk(t2, t1, pk, "FK_ORDER", {ocl});
        ii conn = joint(b, joint(b, fk, "combinaison", "le_direction"), "direction", "le_connecteur");
        ii d = diagramme(m);
        ii b1 = boite(m, d, t1, rect{1000, -4000, 4000, -2000});
        ii b2 = boite(m, d, t2, rect{11000, -4000, 14000, -2000});
        std::vector<ii> dirs = sous(b, conn, "connecteur", "les_direction");
        ASSERT_EQ(dirs.size(), 2u);
        /* Side b1 ends on the first direction's table. */
        bool premier_enfant = joint(b, dirs[0], "direction", "le_table").objet == t2.objet;
        ii ligne_c = ligne(m, d, conn, premier_enfant ? b2 : b1, premier_enfant ? b1 : b2, {{0, 0}, {10000, 0}});

        std::string fichier = exporter(d);
        ASSERT_FALSE(fichier.empty());
        EXPECT_EQ(gui_journal().back().texte, "Transformation completed");
        EXPECT_EQ(gui_journal().back().titre, "Export to YLT");
        std::vector<std::string> s = sections(fichier);
        ASSERT_EQ(s.size(), 17u) << fichier;

        const std::string kp = cle(b, m.projet, "projet"), km = cle(b, m.modele_, "represent");
        const std::string k1 = cle(b, t1, "table"), k2 = cle(b, t2, "table"), kc = cle(b, conn, "connecteur");
        const std::string g1 = cle(b, b1, "rg_table"), g2 = cle(b, b2, "rg_table"), gc = cle(b, ligne_c, "rg_connecteur");
        auto gr = [&](const ii& rg, const char* c) { return cle(b, joint(b, rg, c, "le_rep_graphique"), "rep_graphique"); };
        const std::string M = "1000017";
        EXPECT_EQ(s[0], rec({k1, "customer", "CUSTOMER", "ENTITE", STX + ETX, "O", M}) + "\n" +
                            rec({k2, "order", "ORDER", "ENTITE", STX + ETX, "O", M}) + "\n" +
                            rec({kc, "FK_ORDER", "", "ASSOCIATION", STX + ETX, "N", M}));
        EXPECT_EQ(s[1], rec({"1000000", k1, M}) + "\n" + rec({"1000001", k2, M}));
        EXPECT_EQ(s[2], rec({"1000002", kc, M}));
        const std::string dl = cle(b, m.domaine("LONG"), "domaine"), dt = cle(b, m.domaine("TEXT"), "domaine");
        EXPECT_EQ(s[3], rec({cle(b, id, "colonne"), "id", "id", k1, "10", dl, "", "", "O", "N", "N", "N", STX + ETX, M}) + "\n" +
                            rec({cle(b, nom, "colonne"), "name", "name", k1, "20", dt, "40", "", "N", "N", "N", "O",
                                 STX + "two\nlines" + ETX, M}) + "\n" +
                            rec({cle(b, oid, "colonne"), "id", "id", k2, "10", dl, "", "", "O", "N", "N", "N", STX + ETX, M}))
            << "the foreign-key column is left out";
        /* Arc i: its derived keys, the direction's own values and key flags. */
        std::string arcs, graphiques, go, conns, libelles;
        for (int i = 0; i < 2; ++i) {
            uint32_t base = 1000003 + uint32_t(i) * 7;
            ii t = joint(b, dirs[size_t(i)], "direction", "le_table");
            bool enfant = t.objet == t2.objet;
            std::string sep = i ? "\n" : "";
            arcs += sep + rec({std::to_string(base + 1), texte(b, dirs[size_t(i)], "direction", "nom"), "",
                               enfant ? "1000001" : "1000000", "1000002", "", "", "N", "N", "N", M});
            go += sep + rec({std::to_string(base), std::to_string(base + 2), std::to_string(base + 1),
                             enfant ? g2 : g1, gc, STX + "150 0 150 0 " + ETX + " AS", M});
            conns += sep + rec({std::to_string(base + 5), std::to_string(base + 6), std::to_string(base + 1), M});
            libelles += sep + rec({std::to_string(base + 3), std::to_string(base + 4), std::to_string(base + 1), M});
            uint32_t id7 = 1000024 + uint32_t(i) * 3;
            graphiques += "\n" + rec({std::to_string(base + 2), std::to_string(id7), "1000018", "RG_ARC", "0", "0", "150", "150", M}) +
                          "\n" + rec({std::to_string(base + 6), std::to_string(id7 + 1), "1000018", "RG_CONNECTIVITE", "0", "0", "150", "150", M}) +
                          "\n" + rec({std::to_string(base + 4), std::to_string(id7 + 2), "1000018", "RG_LIBELLE", "0", "0", "150", "150", M});
        }
        EXPECT_EQ(s[4], arcs);
        EXPECT_EQ(s[5], rec({"1000018", "1000019", M}));
        EXPECT_EQ(s[6], rec({gr(b1, "rg_table"), "1000021", "1000018", "RG_ENTITE", "-59", "-119", "30", "120", M}) + "\n" +
                            rec({gr(b2, "rg_table"), "1000022", "1000018", "RG_ENTITE", "-59", "-119", "330", "420", M}) + "\n" +
                            rec({gr(ligne_c, "rg_connecteur"), "1000023", "1000018", "RG_ASSOCIATION", "23", "-22", "120", "180", M}) +
                            graphiques);
        EXPECT_EQ(s[7], rec({g1, gr(b1, "rg_table"), "1000000", M}) + "\n" + rec({g2, gr(b2, "rg_table"), "1000001", M}));
        EXPECT_EQ(s[8], rec({gc, gr(ligne_c, "rg_connecteur"), "1000002", M}));
        EXPECT_EQ(s[9], go);
        EXPECT_EQ(s[10], conns);
        EXPECT_EQ(s[11], libelles);
        EXPECT_EQ(std::count(s[12].begin(), s[12].end(), '\n'), 1) << "the two domains the columns use:\n" << s[12];
        EXPECT_NE(s[12].find(rec({dt, "TEXT", kp})), std::string::npos) << s[12];
        EXPECT_EQ(std::count(s[13].begin(), s[13].end(), '\n'), 1) << "the two base types, each used by a domain:\n" << s[13];
        EXPECT_EQ(s[14], rec({kp, texte(b, m.projet, "projet", "nom"), texte(b, m.projet, "projet", "nom_code"),
                              texte(b, m.projet, "projet", "organisation"), texte(b, m.projet, "projet", "responsable"),
                              STX + texte(b, m.projet, "projet", "notice") + ETX}));
        EXPECT_EQ(s[15].substr(0, km.size() + 1), km + "\t");
        EXPECT_EQ(s[16], rec({M, km, kp, "P"}));

        /* Again: the same ids. */
        EXPECT_EQ(exporter(d), fichier);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(YlxExport, AnEmptySchemaGivesEverySectionAndACancelWritesNothing)
{
    sans_diagramme_neuf sans;
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"ylt.typ", TYP}}, false);
        essai::modele m = essai::modele_creer(601);
        ii d = diagramme(m);
        std::string f = exporter(d);
        std::vector<std::string> s = sections(f);
        ASSERT_EQ(s.size(), 17u);
        for (int i : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}) EXPECT_EQ(s[size_t(i)], "") << i;
        EXPECT_EQ(std::count(s[13].begin(), s[13].end(), '\n'), 1) << "the base types that domains use:\n" << s[13];
        EXPECT_EQ(s[5], "1000001\t1000002\t1000000") << "m is the first id, then d";
        EXPECT_EQ(s[16].substr(0, 8), "1000000\t");
        /* A cancelled prompt: no file, no message. */
        std::filesystem::remove("export.txt");
        fen_repres_garde garde(fen_repres_get(&d));
        fic_script_vider();
        gui_journal_effacer();
        export_addin_executer(garde.get());
        EXPECT_FALSE(std::filesystem::exists("export.txt"));
        EXPECT_TRUE(gui_journal().empty());
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A small file reaches the disk only as it closes: a full disk found then
** leaves the older file and is no completed transformation. */
TEST(YlxExport, AFileThatCannotBeWrittenKeepsTheOldOneAndIsNotCompleted)
{
    sans_diagramme_neuf sans;
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"ylt.typ", TYP}}, false);
        essai::modele m = essai::modele_creer(601);
        ii d = diagramme(m);
        {
            std::ofstream("export.txt") << "older export";
        }
        fen_repres_garde garde(fen_repres_get(&d));
        fic_script_ajouter("export.txt");
        gui_journal_effacer();
        testing::internal::CaptureStderr();
        fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_ECRIRE ? ENOSPC : 0; });
        export_addin_executer(garde.get());
        fic_set_injecteur({});
        EXPECT_NE(testing::internal::GetCapturedStderr().find("No space left"), std::string::npos) << "the failure is said";
        EXPECT_EQ(essai::lire_fichier("export.txt"), "older export");
        for (const auto& e : gui_journal()) EXPECT_NE(e.texte, "Transformation completed");
        cibles_oublier();
    });
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
