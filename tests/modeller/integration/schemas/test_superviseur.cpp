/*
** The supervisor of operations on derivation sources inside a real run of
** qor: a column C1 of table A is the source of D1 in table B (a derivation
** function's key); per schema window the supervisor refuses its deletion
** with an explanation, or writes an impact report, or does nothing at all
** by default, while suspended, or for a column that derives nothing.
*/
#include "../engine/integ_test.h"
#include "../../diagram/diagramme_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/integration/schemas/superviseur.h"
#include "modeller/integration/scopes/portees.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace essai_integ;

namespace {

struct derivation {
    deux_schemas s;
    fen_repres f{};
    derivation()
    {
        s.table('S', "A", {"C1", "C2"});
        s.table('S', "B", {"D1"});
        bd_log_garde g(s.b, "derivation");
        ii k{}, m{};
        bdut_add(s.b, &k, mf::comp("combinaison"));
        lier(s.b, k, "combinaison", "le_repres_velq", s.super);
        lier(s.b, k, "combinaison", "le_table", s.t.at("S.B"));
        lier(s.b, k, "combinaison", "le_colonne", s.c.at("S.B.D1"));
        entier_poser(s.b, k, "combinaison", "categorie", 5);
        bdut_add(s.b, &m, mf::comp("comb_coln"));
        lier(s.b, m, "comb_coln", "le_repres_velq", s.super);
        lier(s.b, m, "comb_coln", "le_combinaison", k);
        lier(s.b, m, "comb_coln", "le_colonne", s.c.at("S.A.C1"));
        g.fin();
        bd_log_reset(s.b);
        f.base = s.b;
        f.repres = s.super;
        superviseur_etat_creer(&f);
    }
    ~derivation() { superviseur_etat_liberer(&f); }
    superviseur_etat& etat() { return *superviseur_etat_de(s.b, &s.super); }
    /* A transaction; its error code (0 when committed), the supervisor's messages taken first. */
    template <class F>
    int32_t essayer(F fn)
    {
        return code_leve([&] {
            try {
                bd_log_debut_nommer(s.b, "change");
                fn();
                bd_log_fin2(s.b, 0);
            } catch (const erreur_qor&) {
                superviseur_rapport_ecrire();
                bd_log_rollback(s.b);
                throw;
            }
        });
    }
};

}  // namespace

TEST(Superviseur, DefaultsControlDeletionsAndReportChangesButBothSwitchesStartOff)
{
    lancer([&] {
        derivation d;
        const superviseur_etat& e = d.etat();
        ASSERT_EQ(e.lignes.size(), 10u);
        EXPECT_EQ(e.controle, 0u);
        EXPECT_EQ(e.rapport, 0u);
        EXPECT_EQ(e.lignes[0].texte, "Deletion of a derivation source column");
        for (uint32_t r : {0u, 5u, 6u}) EXPECT_EQ(e.lignes[r].controle * 10 + e.lignes[r].rapport, 10u) << r;
        for (uint32_t r : {1u, 2u, 3u, 4u, 7u, 8u, 9u}) EXPECT_EQ(e.lignes[r].controle * 10 + e.lignes[r].rapport, 1u) << r;
        visionneuse v;
        EXPECT_EQ(d.essayer([&] { texte_poser(d.s.b, d.s.c.at("S.A.C1"), "colonne", "nom", "C9"); }), 0);
        EXPECT_EQ(d.essayer([&] { bdut_detruire(d.s.b, &d.s.c.at("S.A.C1")); }), 0) << "integrity control is off";
        EXPECT_EQ(v.texte, "");

        /* A sub-schema's window starts with its super-schema's preferences. */
        d.etat().controle = 1;
        d.etat().lignes[1].controle = 1;
        d.etat().lignes[1].rapport = 0;
        fen_repres sous{};
        sous.base = d.s.b;
        sous.repres = d.s.sous;
        superviseur_etat_creer(&sous);
        superviseur_etat* es = superviseur_etat_de(d.s.b, &d.s.sous);
        ASSERT_NE(es, nullptr);
        EXPECT_EQ(es->controle, 1u);
        EXPECT_EQ(es->lignes[1].controle, 1u);
        superviseur_etat_liberer(&sous);
    });
}

/* The supervisor's state and the outgoing scope indexes are made with the
** schema's window record and go with it: a state left behind would go on
** refusing changes of a schema no window shows, and meet any later window
** with the same database and schema number. */
TEST(Superviseur, TheWindowRecordMakesAndFreesItsStateAndScopes)
{
    lancer([&] {
        derivation d;
        fen_repres* f = fen_repres_get(&d.s.super);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(superviseur_etat_de(d.s.b, &d.s.super), nullptr) << "made with the record";
        d.etat().controle = 1;
        auto deux_etats = [&] {
            scope_etat a{}, b{};
            scope_etat_init(&a, d.s.b, &d.s.super, SCOPE_SEL_SUPER);
            scope_etat_init(&b, d.s.b, &d.s.super, SCOPE_SEL_SUPER);
            std::pair<hmem, hmem> r{a.index, b.index};
            scope_etat_liberer(&a);
            scope_etat_liberer(&b);
            return r;
        };
        auto [a, b] = deux_etats();
        EXPECT_NE(a, 0u);
        EXPECT_EQ(a, b) << "the states share the window's index";
        EXPECT_EQ(d.essayer([&] { bdut_detruire(d.s.b, &d.s.c.at("S.A.C1")); }), BD_ERR_VALIDATION);

        /* A second diagram of the schema shares its state: opening and
        ** closing that window neither resets nor drops it. */
        diagramme_ajouter(d.s.b, d.s.m, 0);  /* the first is File > New's own */
        const ii second = diagramme_ajouter(d.s.b, d.s.m, 0);
        fen_repres* autre = fen_repres_get(&second);
        ASSERT_NE(autre, nullptr);
        ASSERT_NE(autre, f);
        EXPECT_EQ(d.etat().controle, 1u);
        fen_repres_liberer(autre);
        ASSERT_NE(superviseur_etat_de(d.s.b, &d.s.super), nullptr);
        EXPECT_EQ(d.etat().controle, 1u);

        fen_repres_liberer(f);
        EXPECT_EQ(superviseur_etat_de(d.s.b, &d.s.super), nullptr);
        std::tie(a, b) = deux_etats();
        EXPECT_NE(a, b) << "without a window each state reads its own index";
        EXPECT_EQ(d.essayer([&] { bdut_detruire(d.s.b, &d.s.c.at("S.A.C1")); }), 0) << "no window supervises it";
    });
}

TEST(Superviseur, IntegrityControlRefusesTheDeletionOfASourceAndExplainsIt)
{
    lancer([&] {
        derivation d;
        d.etat().controle = 1;
        visionneuse v;
        EXPECT_EQ(d.essayer([&] { bdut_detruire(d.s.b, &d.s.c.at("S.A.C1")); }), BD_ERR_VALIDATION);
        EXPECT_TRUE(cpt::existe(d.s.b, &d.s.c.at("S.A.C1"))) << "nothing of the transaction is kept";
        EXPECT_TRUE(contient(v.texte, "*** OPERATIONS CANCELLED BY SUPERVISOR ***\n\n")) << v.texte;
        EXPECT_TRUE(contient(v.texte, "----- Deletion of a derivation source column:\nColumn \"C1\" in table \"A\".\n"))
            << v.texte;
        EXPECT_TRUE(contient(v.texte, "[in \"")) << v.texte;
        EXPECT_TRUE(contient(v.texte, "----- Affected derived columns:\nSource column \"A, C1\", Derived column \"B, D1\".\n"))
            << v.texte;
        EXPECT_EQ(bd_log_erreurs(d.s.b, 0), 0u) << "the supervisor's entries leave the error log";

        /* The table holding a source goes the same way; a column that derives nothing is free. */
        v.texte.clear();
        EXPECT_EQ(d.essayer([&] { bdut_detruire(d.s.b, &d.s.t.at("S.A")); }), BD_ERR_VALIDATION);
        EXPECT_TRUE(contient(v.texte, "Table \"A\".")) << v.texte;
        EXPECT_EQ(d.essayer([&] { bdut_detruire(d.s.b, &d.s.c.at("S.A.C2")); }), 0);

        /* While an integration runs nothing is controlled. */
        superviseur_suspendre();
        superviseur_suspendre();
        superviseur_reprendre();
        EXPECT_EQ(d.essayer([&] { bdut_detruire(d.s.b, &d.s.c.at("S.A.C1")); }), 0);
        superviseur_reprendre();
        superviseur_reprendre();
        EXPECT_EQ(superviseur_suspendu(), 0) << "the counter never goes below 0";
    });
}

TEST(Superviseur, TheImpactReportAppendsCommittedChangesToItsFile)
{
    std::string fichier = std::string(::testing::TempDir()) + "superviseur_" + std::to_string(getpid()) + ".txt";
    std::remove(fichier.c_str());
    lancer([&] {
        derivation d;
        d.etat().rapport = 1;
        superviseur_fichier_poser(fichier.c_str());
        superviseur_rapport_activer(1);
        EXPECT_EQ(d.essayer([&] { texte_poser(d.s.b, d.s.c.at("S.A.C1"), "colonne", "nom", "C9"); }), 0);
        EXPECT_EQ(d.essayer([&] { texte_poser(d.s.b, d.s.c.at("S.A.C2"), "colonne", "nom", "C8"); }), 0);
        EXPECT_EQ(d.essayer([&] { texte_poser(d.s.b, d.s.c.at("S.A.C1"), "colonne", "alias", "X"); }), 0);
        superviseur_rapport_activer(0);
        EXPECT_EQ(d.essayer([&] { texte_poser(d.s.b, d.s.c.at("S.A.C1"), "colonne", "nom", "C7"); }), 0);
        superviseur_pending_liberer();
    });
    std::ifstream in(fichier);
    std::stringstream t;
    t << in.rdbuf();
    std::string r = t.str();
    EXPECT_TRUE(contient(r, "----- Name change for a derivation source column:\nColumn \"C9\" in table \"A\".\n")) << r;
    EXPECT_TRUE(contient(r, "Old  value: \"C1\"     New value: \"C9\"\n")) << r;
    EXPECT_TRUE(contient(r, "Alias change")) << r;
    EXPECT_FALSE(contient(r, "C8")) << "C2 derives nothing";
    EXPECT_FALSE(contient(r, "C7")) << "the report was turned off";
    std::remove(fichier.c_str());
}

/* A report file that refuses the lines (its temporary copy not made, a write, the
** flush or the replace failing) says so, and the older report stays whole. */
TEST(Superviseur, AnImpactReportFileThatRefusesTheLinesSaysSoAndKeepsTheOldReport)
{
    std::string fichier = std::string(::testing::TempDir()) + "superviseur_echec_" + std::to_string(getpid()) + ".txt";
    /* Large enough that the stream writes to the disk before it closes. */
    const std::string ancien = "old report\n" + std::string(1 << 20, 'x') + "\n";
    for (fic_op echec : {FIC_OP_OUVRIR, FIC_OP_ECRIRE, FIC_OP_SYNC, FIC_OP_RENOMMER}) {
        SCOPED_TRACE(int(echec));
        {
            std::ofstream o(fichier, std::ios::binary);
            o << ancien;
        }
        testing::internal::CaptureStderr();
        lancer([&] {
            derivation d;
            d.etat().rapport = 1;
            superviseur_fichier_poser(fichier.c_str());
            superviseur_rapport_activer(1);
            fic_set_injecteur([&](fic_op op, size_t*) { return op == echec ? ENOSPC : 0; });
            EXPECT_EQ(d.essayer([&] { texte_poser(d.s.b, d.s.c.at("S.A.C1"), "colonne", "nom", "C9"); }), 0);
            fic_set_injecteur({});
            superviseur_pending_liberer();
        });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(contient(err, "No space left on device")) << "the lost lines are not silent:\n" << err;
        std::ifstream in(fichier, std::ios::binary);
        std::stringstream t;
        t << in.rdbuf();
        EXPECT_TRUE(t.str() == ancien) << "the older report stays whole";
    }
    std::remove(fichier.c_str());
}

/* An older report that is there but cannot be read whole (an I/O error, no read
** permission) says so and is left as it is: rewriting it would lose it. */
TEST(Superviseur, AnImpactReportThatCannotBeReadIsSaidAndLeftAsItIs)
{
    std::string fichier = std::string(::testing::TempDir()) + "superviseur_illisible_" + std::to_string(getpid()) + ".txt";
    const std::string ancien = "old report\n";
    for (bool permission : {false, true}) {
        SCOPED_TRACE(permission);
        if (permission && geteuid() == 0) continue;     /* root reads whatever the mode */
        {
            std::ofstream o(fichier, std::ios::binary);
            o << ancien;
        }
        if (permission) ::chmod(fichier.c_str(), 0200);
        testing::internal::CaptureStderr();
        lancer([&] {
            derivation d;
            d.etat().rapport = 1;
            superviseur_fichier_poser(fichier.c_str());
            superviseur_rapport_activer(1);
            if (!permission) fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_LIRE ? EIO : 0; });
            EXPECT_EQ(d.essayer([&] { texte_poser(d.s.b, d.s.c.at("S.A.C1"), "colonne", "nom", "C9"); }), 0);
            fic_set_injecteur({});
            superviseur_pending_liberer();
        });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(contient(err, permission ? "Permission denied" : "Input/output error")) << err;
        ::chmod(fichier.c_str(), 0600);
        std::ifstream in(fichier, std::ios::binary);
        std::stringstream t;
        t << in.rdbuf();
        EXPECT_EQ(t.str(), ancien) << "the older report stays, without the lines";
    }
    std::remove(fichier.c_str());
}

TEST(Superviseur, ThePreferencesDialogKeepsOneFlagARowAndCancelRestores)
{
    lancer([&] {
        derivation d;
        /* Row 1's control cell: control set, report cleared; then the switch. */
        gui_repondre_dialogue([](fenetre dlg) {
            EXPECT_EQ(dlg_est_actif_item(dlg, 9), 1) << "rows 0, 5 and 6 have control";
            simul_liste_clic(dlg, 8, 1, 1);
            simul_cocher(dlg, 9, 1);
            simul_presser(dlg, 1);
        });
        superviseur_dlg(&d.f);
        EXPECT_EQ(d.etat().lignes[1].controle, 1u);
        EXPECT_EQ(d.etat().lignes[1].rapport, 0u);
        EXPECT_EQ(d.etat().controle, 1u);

        gui_repondre_dialogue([](fenetre dlg) {
            for (int32_t l : {0, 1, 5, 6}) simul_liste_clic(dlg, 8, l, 1);
            EXPECT_EQ(dlg_est_actif_item(dlg, 9), 0) << "no row has control any more";
            simul_presser(dlg, 2);
        });
        superviseur_dlg(&d.f);
        EXPECT_EQ(d.etat().controle, 1u);
        EXPECT_EQ(d.etat().lignes[0].controle, 1u);
    });
}
