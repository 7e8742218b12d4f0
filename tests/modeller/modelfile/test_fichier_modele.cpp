/* The bytes of a model file and its round trip: the sections as designed
** ("VERSION" ... "DB" ending at the file's size), the same occurrences back
** in a new run and in another process, what a save selects, and the
** questions a load asks of older versions and files without a character
** table. */
#include "modelfile_test.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace essai;

TEST(FichierModele, AFileWrittenNowIsFramedAsDesigned)
{
    std::string octets, sans_cvt;
    qor_run r = lancer([&] {
        modele m = modele_creer(3, 2);
        ASSERT_EQ(sauver(m, "m.qor"), 1);
        voisin::conversion_off_poser(1);
        ASSERT_EQ(sauver(m, "sans_cvt.qor"), 1);
        voisin::conversion_off_poser(0);
        octets = lire_fichier("m.qor");
        sans_cvt = lire_fichier("sans_cvt.qor");
    });
    ASSERT_EQ(r.statut, 0);
    std::vector<section> s = sections(octets);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].tag, "VERSION");
    EXPECT_EQ(s[1].tag, "CVT");
    EXPECT_EQ(s[2].tag, "APPL");
    EXPECT_EQ(s[3].tag, "DB");
    /* Each end is where the next tag starts; the last is the file's size. */
    for (size_t i = 0; i + 1 < s.size(); ++i) EXPECT_EQ(s[i].fin, s[i + 1].debut) << s[i].tag;
    EXPECT_EQ(s[3].fin, octets.size());
    EXPECT_EQ(octets.substr(0, 8), "VERSION\n");
    EXPECT_EQ(octets.substr(12, s[0].fin - 12), "QOR\n3.6\nMODEL\n3.6\nWIN\n");
    /* No password: FF 00. */
    EXPECT_EQ(octets.substr(s[2].champ + 4, 2), std::string("\xFF\x00", 2));
    EXPECT_EQ(s[2].fin, s[2].champ + 6);
    /* The character table: 128, then the 128 bytes. */
    EXPECT_EQ(uint8_t(octets[s[1].champ + 4]), 128);
    std::vector<section> t = sections(sans_cvt);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].tag, "APPL");
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

namespace {

std::vector<std::string> lignes_triees(const std::string& texte)
{
    std::vector<std::string> v;
    size_t p = 0;
    while (p < texte.size()) {
        size_t nl = texte.find('\n', p);
        if (nl == std::string::npos) nl = texte.size();
        v.push_back(texte.substr(p, nl - p));
        p = nl + 1;
    }
    std::sort(v.begin(), v.end());
    return v;
}

void dump_vers(bd_base* b, const char* nom)
{
    base_dump(nullptr, b, BASE_DUMP_BASE | BASE_DUMP_FICHIER, nullptr);
    ASSERT_EQ(std::rename("bd_dump.txt", nom), 0);
}

TEST(FichierModele, ASavedModelReadsBackTheSameInANewRunAndInAnotherProcess)
{
    std::vector<std::string> avant, apres;
    qor_run r = lancer([&] {
        modele m = modele_creer(4, 3);
        ii t = suivre(m.base, m.schema, "repres_velq", "les_table");
        bd_log_garde g(m.base, "notice");
        texte_poser(m.base, t, "table", "notice", "two\nlines, and a \\ backslash");
        g.fin();
        ASSERT_EQ(sauver(m, "m.qor"), 1);
        avant = tables(m.base, m.schema);
        dump_vers(m.base, "avant.txt");
    });
    ASSERT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    r = lancer([&] {
        bd_base* b = charger("m.qor");
        ASSERT_NE(b, nullptr);
        modele m = dernier(b);
        apres = tables(b, m.schema);
        EXPECT_EQ(bdut_is_chunk(b, &m.schema), 1u);
        EXPECT_EQ(bdut_is_chunk(b, &m.projet), 1u);
        EXPECT_EQ(bd_chunk_has_changed(b, &m.schema), 0u);
        EXPECT_EQ(bd_log_revert_possible(b, 1), 0u) << "a model opened is not a step to undo";
        dump_vers(b, "apres.txt");
    });
    ASSERT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(apres, avant);
    EXPECT_EQ(apres.size(), 4u);
    std::string d_avant = lire_fichier("avant.txt"), d_apres = lire_fichier("apres.txt");
    EXPECT_NE(d_apres.find("two\nlines, and a \\ backslash"), std::string::npos);
    EXPECT_EQ(lignes_triees(d_apres), lignes_triees(d_avant)) << "every value of every occurrence comes back";

    ASSERT_EQ(mkdir("enfant", 0777), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int statut = 1;
        if (chdir("enfant") == 0) {
            qor_run e = lancer([&] {
                bd_base* b = charger("../m.qor");
                if (!b) return;
                base_dump(nullptr, b, BASE_DUMP_BASE | BASE_DUMP_FICHIER, nullptr);
                statut = 0;
            });
            if (e.statut != 0) statut = 1;
        }
        _exit(statut);
    }
    int etat = 0;
    ASSERT_EQ(waitpid(pid, &etat, 0), pid);
    ASSERT_TRUE(WIFEXITED(etat));
    EXPECT_EQ(WEXITSTATUS(etat), 0);
    EXPECT_EQ(lire_fichier("enfant/bd_dump.txt"), d_apres) << "another process reads the same model";
}

TEST(FichierModele, ASaveWritesTheProjectAndThisModelOnly)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(2, 1);
        bd_base* b = m.base;
        ASSERT_EQ(modele_nouveau(&m.projet, 0), 1);
        ASSERT_EQ(bd_get_nb_modele(b, &m.projet), 2u);
        ii autre{};
        bd_get_ii_modele(b, &m.projet, 1, &autre);
        bd_log_garde g(b, "autre");
        ii t{};
        bdut_add(b, &t, mf::comp("table"));
        lier(b, t, "table", "le_repres_velq", autre);
        texte_poser(b, t, "table", "nom", "AUTRE");
        g.fin();
        ASSERT_EQ(sauver(m, "un.qor"), 1);
        modele_fermer_base(&autre);
        modele_fermer_base(&m.schema);
        EXPECT_EQ(mf::base_travail_si(), nullptr) << "the last model closed frees the work database";

        bd_base* c = charger("un.qor");
        ASSERT_NE(c, nullptr);
        modele n = dernier(c);
        EXPECT_EQ(bd_get_nb_modele(c, &n.projet), 1u);
        uint32_t schemas = 0;
        bdut_nb_voisins(c, &n.projet, attr("projet", "les_repres_velq"), &schemas);
        EXPECT_EQ(schemas, 1u) << "the other model's schema is not in the file";
        EXPECT_EQ(tables(c, n.schema), (std::vector<std::string>{"T1(C1)", "T2(C1)"}));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(FichierModele, TheSampleModelOpens)
{
    std::string chemin = std::string(std::getenv("QOR_TEST_FIXTURES")) + "/../../samples/demo.qor";
    qor_run r = qor_lancer({chemin}, [&] {
        bd_base* b = mf::base_travail_si();
        ASSERT_NE(b, nullptr) << "the program opened the model named on its command line";
        modele m = dernier(b);
        std::vector<std::string> t = tables(b, m.schema);
        EXPECT_EQ(t.size(), 13u);
        EXPECT_NE(std::find(t.begin(), t.end(), "V_ORDER_TOTAL(ORDER_ID,TOTAL)"), t.end());
        uint32_t cles = 0, connecteurs = 0;
        bdut_nb_voisins(b, &m.schema, attr("repres_velq", "les_combinaison"), &cles);
        bdut_nb_voisins(b, &m.schema, attr("repres_velq", "les_connecteur"), &connecteurs);
        EXPECT_EQ(cles, 22u) << "twelve primary keys and ten foreign keys";
        EXPECT_EQ(connecteurs, 10u);
        uint32_t domaines = 0;
        bdut_nb_voisins(b, &m.projet, attr("projet", "les_domaine"), &domaines);
        EXPECT_EQ(domaines, 1u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
