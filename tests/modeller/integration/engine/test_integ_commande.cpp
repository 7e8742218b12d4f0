/*
** Tools > Integrate's schema choosers: "..." picks either side among the
** schemas of every open database, and the dialog follows the pair it then
** holds (the titles, the run buttons, the scope); a cancelled choice
** changes nothing.  A root schema, which has no super-schema, reaches the
** dialog from the Tools menu and is integrated with the root of another
** model after the "not linked" question, which leaves it derived from that
** root by time stamp.
*/
#include "integ_test.h"
#include "../../diagram/diagramme_test.h"

#include "modeller/commands/commandes.h"
#include "modeller/modelfile/schema_op.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

using namespace essai_integ;

namespace {

enum : int32_t {
    I_INTEGRER = 1, I_EVALUER = 4, I_SOURCE = 7, I_CHOIX_SOURCE = 8, I_DEST = 10, I_CHOIX_DEST = 11, I_PORTEE = 16,
};

std::string titre_de(bd_base* b, const ii& schema)
{
    char t[1024] = "";
    schema_titre_get(t, sizeof t, b, &schema);
    return t;
}

/* The chooser's next answer: the one row titled `titre`, or Cancel for "". */
void choisir(const std::string& titre)
{
    gui_repondre_dialogue([titre](fenetre dlg) {
        int32_t trouve = -1, nb = 0;
        for (int32_t i = 0, n = liste_get_nb(dlg, 4); i < n; ++i) {
            char l[1024] = "";
            liste_get_texte(dlg, 4, i, 0, l, sizeof l);
            if (!titre.empty() && titre == l) trouve = i, ++nb;
        }
        EXPECT_EQ(nb, titre.empty() ? 0 : 1) << "rows titled \"" << titre << "\"";
        if (trouve < 0) {
            simul_presser(dlg, 2);
            return;
        }
        simul_liste_choisir(dlg, 4, trouve);
        simul_presser(dlg, 1);
    });
}

/* What the dialog shows of its pair. */
struct vu {
    std::string source, dest;
    bool integrer = false, evaluer = false, portee = false, choix_source = false, choix_dest = false;
};
vu voir(fenetre dlg)
{
    auto libelle = [&](int32_t item) { return dlg_libelle(dlg, item); };
    auto actif = [&](int32_t item) { return dlg_est_actif_item(dlg, item) != 0; };
    return {libelle(I_SOURCE), libelle(I_DEST), actif(I_INTEGRER), actif(I_EVALUER), actif(I_PORTEE),
            actif(I_CHOIX_SOURCE), actif(I_CHOIX_DEST)};
}

}  // namespace

TEST(IntegrateCommand, TheChoosersPickEitherSchemaAndTheDialogFollowsThePair)
{
    lancer([&] {
        deux_schemas s;
        ii soeur = essai_sch::schema_ajouter(s.b, s.m, s.super, "SIB");
        s.table('S', "T1", {"C1"});
        s.table('U', "T1", {"C1", "C2"}, true);
        const std::string t_sous = titre_de(s.b, s.sous), t_super = titre_de(s.b, s.super), t_soeur = titre_de(s.b, soeur);
        ASSERT_FALSE(t_super.empty()) << "a root schema is titled too";
        std::vector<vu> etapes;
        visionneuse vue;
        gui_repondre_dialogue([&](fenetre dlg) {
            etapes.push_back(voir(dlg));
            choisir(t_soeur);
            simul_presser(dlg, I_CHOIX_DEST);
            etapes.push_back(voir(dlg));
            choisir("");
            simul_presser(dlg, I_CHOIX_SOURCE);
            etapes.push_back(voir(dlg));
            choisir(t_super);
            simul_presser(dlg, I_CHOIX_DEST);
            etapes.push_back(voir(dlg));
            accepter_dialogues(1);
            simul_presser(dlg, I_INTEGRER);
        });
        integ_commande(s.b, &s.sous, nullptr, nullptr);
        struct cas {
            const char* quoi;
            std::string source, dest;
            bool lies;
        };
        const cas attendus[] = {
            {"no destination: nothing can run", t_sous, "", false},
            {"a sibling of one tree: still nothing", t_sous, t_soeur, false},
            {"a cancelled choice keeps the pair", t_sous, t_soeur, false},
            {"the super-schema: the run buttons and the scope", t_sous, t_super, true},
        };
        ASSERT_EQ(etapes.size(), std::size(attendus));
        for (size_t i = 0; i < etapes.size(); ++i) {
            SCOPED_TRACE(attendus[i].quoi);
            const vu& v = etapes[i];
            EXPECT_EQ(v.source, attendus[i].source);
            EXPECT_EQ(v.dest, attendus[i].dest);
            EXPECT_EQ(v.integrer, attendus[i].lies);
            EXPECT_EQ(v.evaluer, attendus[i].lies);
            EXPECT_EQ(v.portee, attendus[i].lies);
            EXPECT_TRUE(v.choix_source && v.choix_dest);
        }
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1,C2)"})) << vue.texte;
        EXPECT_TRUE(contient(vue.texte, "Destination schema: " + t_super + "\n")) << vue.texte;
    });
}

TEST(IntegrateCommand, ARootIsIntegratedFromTheToolsMenuIntoTheRootOfAnotherModel)
{
    lancer([&] {
        modele b = modele_creer(0, 0);
        modele a = modele_creer(1, 2, "A");
        ii d = diagramme_ajouter(a.base, a, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        ASSERT_NE(f, nullptr);
        const std::string t_a = titre_de(a.base, a.schema), t_b = titre_de(b.base, b.schema);
        ASSERT_NE(t_a, t_b);
        vu avant, apres;
        visionneuse vue;
        gui_journal_effacer();
        gui_repondre_dialogue([&](fenetre dlg) {
            avant = voir(dlg);
            choisir(t_b);
            simul_presser(dlg, I_CHOIX_DEST);
            apres = voir(dlg);
            gui_repondre_alerte(REP_OUI);
            /* The decision dialogs of the project-level concepts and of the tables. */
            for (int i = 0; i < 12; ++i) gui_repondre_dialogue([](fenetre x) { simul_presser(x, 1); });
            simul_presser(dlg, I_INTEGRER);
        });
        fen_evt e{};
        e.w[0] = EV_COMMANDE;
        e.w[1] = 1551;
        EXPECT_EQ(cmd_router(f, &e), 1);
        gui_repondeurs_effacer();
        EXPECT_EQ(avant.source, t_a);
        EXPECT_EQ(avant.dest, "");
        EXPECT_FALSE(avant.integrer);
        EXPECT_EQ(apres.dest, t_b);
        EXPECT_TRUE(apres.integrer);

        std::string question;
        for (const gui_trace& t : gui_journal())
            if (t.genre == "alerte") question = t.texte;
        EXPECT_EQ(question, "These 2 schemas are not linked. The process will consider \"" + t_a +
                                "\" as a sub-schema of \"" + t_b + "\".");
        EXPECT_EQ(tables(b.base, b.schema), (std::vector<std::string>{"A1(C1,C2)"})) << vue.texte;

        /* Now derived from B by time stamp: linked, and no question any more. */
        integ_requete r;
        r.base_source = a.base;
        r.schema_source = a.schema;
        r.base_destination = b.base;
        r.schema_destination = b.schema;
        EXPECT_EQ(integ_schemas_lies(&r), 1);
        EXPECT_TRUE(r.options & INTEG_O_SOURCE_DERIVEE);
        EXPECT_FALSE(r.options & INTEG_O_NON_LIES);
    });
}

/* A scope chosen in the popup and then edited with "Scope..." is the scope the run takes:
** "Merge" with the table's A cleared adds no table (the edit was dropped for the plain
** predefined scope when the run started). */
TEST(IntegrateCommand, TheScopeChosenAndThenEditedIsTheOneTheRunTakes)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1"});
        s.table('U', "T1", {"C1"}, true);
        s.table('U', "NEW", {"X1"});
        std::string titre, montre;
        gui_repondre_dialogue([&](fenetre dlg) {
            fen_evt e{};
            e.w[0] = EV_POPUP_COMMANDE;
            e.w[1] = 17;
            e.w[2] = 4;     /* "Merge" */
            fm_send(dlg, &e);
            gui_repondre_dialogue([&](fenetre ed) {
                char t[256] = "";
                fen_get_titre(ed, t, sizeof t);
                titre = t;
                for (int32_t i = 0, n = liste_get_nb(ed, 13); i < n; ++i) {
                    char l[256] = "";
                    liste_get_texte(ed, 13, i, 0, l, sizeof l);
                    if (std::string(l) == "Table" || std::string(l) == "table") simul_liste_choisir(ed, 13, i);
                }
                simul_presser(ed, 15);      /* A off */
                simul_presser(ed, 1);
            });
            accepter_dialogues(4);      /* the run's decision dialogs, after the editor */
            simul_presser(dlg, I_PORTEE);
            montre = dlg_libelle(dlg, 17);
            simul_presser(dlg, I_INTEGRER);
        });
        visionneuse vue;
        integ_commande(s.b, &s.sous, s.b, &s.super);
        EXPECT_EQ(titre, "Integration Scope");
        EXPECT_EQ(montre, "Merge (modified)");
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1)"})) << vue.texte;
    });
}
