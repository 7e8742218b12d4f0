/* Schema copies through model files and the key matching before a copy:
** project-level occurrences mapped onto equal ones of the target (and
** schemas never), a root hierarchy saved straight to a file with what it
** does not use left out, and a model file brought into a database as a new
** project (renamed on a clash) or merged into a chosen one. */
#include "modelfile_test.h"

#include "modeller/modelfile/copie_occ.h"
#include "modeller/modelfile/fichier_depot_int.h"
#include "modeller/modelfile/schema_fichier.h"

namespace {

using namespace essai;

// Builds small models, runs a matching or copy operation described by a schema_op_rec, then reads
// the result back through links and attributes. The lookups of users, target systems and user
// fields all rest on one walk over a multiple link. Test bodies run inside lancer, whose status
// and remaining block count are checked afterwards, so a base loaded with charger or a copie_occ
// set up in a body is released there. Lasting changes to a base sit between a bd_log_garde and its
// fin().
std::vector<ii> membres(bd_base* b, const ii& o, const char* c, const char* lien)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    // The enumeration gets the address of x here and writes the current member into it, so the
    // loop copies x out before the next step overwrites it.
    ii_enum_debut(b, &e, 0, &o, attr(c, lien), &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

// at(0) throws when the project has no user, so a broken scene stops here instead of passing a
// null occurrence on.
ii premier_user(bd_base* b, const ii& projet) { return membres(b, projet, "projet", "les_user").at(0); }

/* An sgbd of the project that no schema uses. */
void sgbd_ajouter(const modele& m, uint32_t id)
{
    bd_log_garde g(m.base, "sgbd");
    ii s{};
    bdut_add(m.base, &s, mf::comp("sgbd"));
    // This link is what puts the occurrence among the project's les_sgbd, where nb_sgbd counts it.
    // The id must not be 18, which that count leaves out.
    lier(m.base, s, "sgbd", "le_projet", m.projet);
    entier_poser(m.base, s, "sgbd", "id", id);
    g.fin();
}

TEST(SchemaFichier, MatchingMapsProjectLevelOccurrencesButNeverSchemas)
{
    qor_run run = lancer([&] {
        modele mb = modele_creer(1, 1, "B");
        // B goes through a file into a new base, so the matching runs between two databases. The
        // target used from here on is the reloaded b, not mb.
        ASSERT_EQ(sauver(mb, "b.qor"), 1);
        bd_base* base_b = charger("b.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(base_b, nullptr);
        modele b = dernier(base_b);
        modele a = modele_creer(1, 1, "A");
        ii a_user = premier_user(a.base, a.projet), b_user = premier_user(b.base, b.projet);
        for (uint32_t prioritaire : {0u, 1u}) {
            SCOPED_TRACE(prioritaire);
            schema_op_rec r{};
            r.mode = SOP_DEPOT;
            r.base_source = a.base;
            r.base_cible = b.base;
            r.projet_cible = b.projet;
            r.source_prioritaire = prioritaire;
            copie_occ c;
            copie_occ_init(&c, a.base, b.base, prioritaire, 0);
            // The operation and the copy record are used together by schema_copie_apparier:
            // occurrences are added to c first, matched next, and only then looked up with
            // copie_occ_pii_get.
            r.copie = &c;
            for (const ii* o : {&a.projet, &a_user, &a.schema, &a.represent}) copie_occ_ajouter(&c, o, nullptr);
            schema_copie_apparier(&c, &r);
            ASSERT_EQ(c.echec, 0u);
            ii h{};
            copie_occ_pii_get(&c, &h, &a.projet);
            EXPECT_EQ(h.objet, b.projet.objet) << "the source project takes the target's";
            copie_occ_pii_get(&c, &h, &a_user);
            EXPECT_EQ(h.objet, b_user.objet) << "same name under the matched project";
            // Without priority the matched target user carries the source user's object number as
            // its info; with priority it carries 0. The round without priority runs first, so the
            // second also shows that its mark does not linger.
            EXPECT_EQ(bd_pii_get_info(b.base, &b_user), prioritaire ? 0u : a_user.objet)
                << "without override the existing one keeps its values";
            // h still holds the user found above, so a null result here means the call itself
            // cleared it.
            copie_occ_pii_get(&c, &h, &a.schema);
            EXPECT_TRUE(ii_est_nul(&h)) << "a diagram schema is never matched";
            copie_occ_pii_get(&c, &h, &a.represent);
            EXPECT_TRUE(ii_est_nul(&h)) << "nor is its model";
            copie_occ_liberer(&c);
        }

        /* A component set (not a diagram) matches a component set of the same name only. */
        for (int cible_ensemble : {0, 1}) {
            SCOPED_TRACE(cible_ensemble);
            // These logs are left open on purpose: the change of est_diagramme is needed for one
            // round only and is rolled back at its end.
            bd_log_debut_nommer(a.base, "ensemble");
            entier_poser(a.base, a.schema, "repres_velq", "est_diagramme", 0);
            bd_log_debut_nommer(b.base, "ensemble");
            // With cible_ensemble 0 the target stays a diagram while the source is a set, and no
            // match is expected; with 1 both are sets and the source maps onto b.schema.
            entier_poser(b.base, b.schema, "repres_velq", "est_diagramme", cible_ensemble ? 0 : 1);
            schema_op_rec r{};
            r.mode = SOP_DEPOT;
            r.base_source = a.base;
            r.base_cible = b.base;
            r.projet_cible = b.projet;
            copie_occ c;
            copie_occ_init(&c, a.base, b.base, 0, 0);
            r.copie = &c;
            copie_occ_ajouter(&c, &a.projet, nullptr);
            copie_occ_ajouter(&c, &a.schema, nullptr);
            schema_copie_apparier(&c, &r);
            ii h{};
            copie_occ_pii_get(&c, &h, &a.schema);
            EXPECT_EQ(h.objet, cible_ensemble ? b.schema.objet : 0u);
            copie_occ_liberer(&c);
            // Puts est_diagramme back in both bases, so the next round starts from the same state.
            bd_log_rollback(b.base);
            bd_log_rollback(a.base);
        }
        data_base_liberer(b.base);
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* The target systems a project holds besides the logical one every project gets. */
size_t nb_sgbd(bd_base* b, const ii& projet)
{
    size_t n = 0;
    for (const ii& s : membres(b, projet, "projet", "les_sgbd")) {
        bd_valeur v{};
        bdut_consulter(b, &s, mf::attr("sgbd", "id"), &v);
        uint32_t id = 0;
        // Copies no more than the attribute's own length, so a narrower id does not read past its
        // value; the remaining bytes keep the zero set above. A null id stays 0 and is therefore
        // counted.
        if (!(v.flags & BD_VAL_NUL)) std::memcpy(&id, bd_val(&v), std::min<size_t>(sizeof id, v.type->longueur));
        if (id != 18) ++n;
    }
    return n;
}

TEST(SchemaFichier, ARootHierarchySavedStraightToAFile)
{
    qor_run run = lancer([&] {
        modele a = modele_creer(2, 2, "A");
        sgbd_ajouter(a, 77);
        {
            /* User fields of a concept this view shows, and of one it does not. */
            bd_log_garde g(a.base, "champs");
            // F0 belongs to the concept table, F1 to number 40000. Only F0 is expected in the
            // file.
            const uint32_t numeros[] = {mf::comp("table")->numero, 40000};
            for (uint32_t i = 0; i < 2; ++i) {
                ii d{};
                bdut_add(a.base, &d, mf::comp("caracter_cplt"));
                lier(a.base, d, "caracter_cplt", "le_projet", a.projet);
                entier_poser(a.base, d, "caracter_cplt", "no_composante", numeros[i]);
                texte_poser(a.base, d, "caracter_cplt", "nom", "F" + std::to_string(i));
                entier_poser(a.base, d, "caracter_cplt", "sequence", i + 1);
            }
            g.fin();
        }
        for (uint32_t tout : {0u, 1u}) {
            SCOPED_TRACE(tout);
            schema_op_rec r{};
            r.mode = SOP_FICHIER;
            r.base_source = a.base;
            r.projet_source = a.projet;
            // The source schema is its own root, so the whole hierarchy is copied from the top.
            r.schema_source = r.racine_source = a.schema;
            r.copier_tout = tout;
            // The name is an input that the operation empties on success, so it is set again for
            // each round; both rounds write the same file.
            r.nom_sauver = "copie.qor";
            schema_fichier_copier(&r);
            EXPECT_EQ(r.message, 0u);
            EXPECT_TRUE(r.nom_sauver.empty());
            // The checks read a fresh load of the file, not the source base, so they see what was
            // really saved.
            bd_base* b = charger("copie.qor", nullptr, BASE_NOUVELLE);
            ASSERT_NE(b, nullptr);
            modele m = dernier(b);
            EXPECT_EQ(tables(b, m.schema), (std::vector<std::string>{"A1(C1,C2)", "A2(C1,C2)"}));
            EXPECT_EQ(nb_sgbd(b, m.projet), tout ? 1u : 0u) << "an unused DBMS definition stays behind";
            std::vector<ii> champs = membres(b, m.projet, "projet", "les_caracter_cplt");
            // Expected in both rounds: copier_tout brings system 77 along, but not F1.
            ASSERT_EQ(champs.size(), 1u) << "a user field of a concept not shown stays behind";
            EXPECT_EQ(texte(b, champs[0], "caracter_cplt", "nom"), "F0");
            data_base_liberer(b);
        }
        EXPECT_EQ(nb_sgbd(a.base, a.projet), 1u) << "the source keeps it";

        /* A file that cannot be written: the operation says it was cancelled. */
        schema_op_rec r{};
        r.mode = SOP_FICHIER;
        r.base_source = a.base;
        r.projet_source = a.projet;
        r.schema_source = r.racine_source = a.schema;
        // The directory does not exist, so the file cannot be created. The failure comes back in
        // r.message, which is 0 after a successful copy.
        r.nom_sauver = "absent/copie.qor";
        schema_fichier_copier(&r);
        EXPECT_EQ(r.message, uint32_t(SOP_MSG_ANNULE));
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* Files of the current version need no upgrade: the loads here leave the
** application's upgrade out, so that they show the integration alone. */
struct sans_upgrade {
    // Initialised before the constructor body runs, so it holds the old callback before that is
    // set to null. The destructor restores it even when a failed ASSERT leaves the test body
    // early.
    modele_cvt_rappel avant = appli_modele_contexte()->conversion;
    sans_upgrade() { appli_modele_contexte()->conversion = nullptr; }
    ~sans_upgrade() { appli_modele_contexte()->conversion = avant; }
};

TEST(SchemaFichier, AFileBecomesANewProjectRenamedOnAClash)
{
    qor_run run = lancer([&] {
        modele b = modele_creer(1, 1, "B");
        ASSERT_EQ(sauver(b, "b.qor"), 1);
        const std::string nom = texte(b.base, b.projet, "projet", "nom");
        const uint32_t nb = bd_get_nb_projet(b.base);
        schema_op_rec r{};
        r.mode = SOP_FICHIER_DEPOT;
        // projet_cible stays null, which asks for a new project. The file was saved from this same
        // base, so its project name is bound to clash.
        r.fichier = "b.qor";
        sans_upgrade u;
        fdep::copier(&r, BASE_TRAVAIL);
        ASSERT_EQ(bd_get_nb_projet(b.base), nb + 1);
        // dernier picks up the model just brought in; the comparison with r.nouveau_schema below
        // confirms it.
        modele m = dernier(b.base);
        EXPECT_EQ(texte(b.base, m.projet, "projet", "nom"), nom + ".1");
        EXPECT_EQ(r.message, uint32_t(SOP_MSG_PROJET_RENOMME));
        EXPECT_EQ(r.nouveau_schema.objet, m.schema.objet);
        EXPECT_EQ(tables(b.base, m.schema), tables(b.base, b.schema));
        EXPECT_NE(bd_get_ts(b.base, &m.projet), bd_get_ts(b.base, &b.projet)) << "a new project key";
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* The user of the file equals the project's (same name): merged, with its
** comment kept, overridden or merged as the options say. */
TEST(SchemaFichier, AFileMergedIntoAChosenProject)
{
    struct cas {
        uint32_t prioritaire, fusion;
        const char* notice;
    };
    // The project's comment is "projet" and the file's is "fichier". Without priority the first
    // stays, with priority the second replaces it, and with fusion as well the two are joined, the
    // project's first.
    for (const cas& k : {cas{0, 0, "projet"}, cas{1, 0, "fichier"}, cas{1, 1, "projetfichier"}}) {
        SCOPED_TRACE(k.notice);
        // Both models are built anew for each case, because the merge changes the target project.
        qor_run run = lancer([&] {
            /* The schemas' own names differ: a clash of those is the final
            ** commit's validation repair, not the merge's. */
            modele b = modele_creer(1, 1, "B");
            // 55 travels in the file and no schema uses it, while 77 is already in the target.
            // After the merge one system is left: 55 is dropped and 77 stays, although it is just
            // as unused.
            sgbd_ajouter(b, 55);
            {
                bd_log_garde g(b.base, "nom");
                // These values have to be set before sauver, since the merge reads the file and
                // not b.
                texte_poser(b.base, b.schema, "repres_velq", "nom", "FICHIER");
                texte_poser(b.base, premier_user(b.base, b.projet), "user", "notice", "fichier");
                g.fin();
            }
            ASSERT_EQ(sauver(b, "b.qor"), 1);
            // Read from B before the merge; A's model bears the same name, so the one brought in
            // is expected with ".1" added.
            const std::string nom_modele = texte(b.base, b.represent, "represent", "nom");
            modele a = modele_creer(2, 1, "A");
            sgbd_ajouter(a, 77);
            {
                bd_log_garde g(a.base, "notice");
                texte_poser(a.base, premier_user(a.base, a.projet), "user", "notice", "projet");
                g.fin();
            }
            const uint32_t nb = bd_get_nb_projet(a.base);
            schema_op_rec r{};
            r.mode = SOP_FICHIER_DEPOT;
            r.fichier = "b.qor";
            r.projet_cible = a.projet;
            r.source_prioritaire = k.prioritaire;
            r.fusionner_commentaires = k.fusion;
            sans_upgrade u;
            fdep::copier(&r, BASE_TRAVAIL);
            EXPECT_EQ(r.message, uint32_t(SOP_MSG_RENOMME)) << "both models are named alike";
            EXPECT_EQ(bd_get_nb_projet(a.base), nb) << "the file's project is gone";
            ASSERT_FALSE(ii_est_nul(&r.nouveau_schema));
            ii modele = suivre(a.base, r.nouveau_schema, "repres_velq", "le_represent");
            EXPECT_EQ(texte(a.base, modele, "represent", "nom"), nom_modele + ".1");
            EXPECT_EQ(texte(a.base, r.nouveau_schema, "repres_velq", "s_nom_local"), nom_modele + ".1");
            EXPECT_EQ(suivre(a.base, r.nouveau_schema, "repres_velq", "le_projet").objet, a.projet.objet);
            EXPECT_EQ(tables(a.base, r.nouveau_schema), (std::vector<std::string>{"B1(C1)"}));
            EXPECT_EQ(tables(a.base, a.schema), (std::vector<std::string>{"A1(C1)", "A2(C1)"}));
            std::vector<ii> users = membres(a.base, a.projet, "projet", "les_user");
            ASSERT_EQ(users.size(), 1u) << "the file's owner is the project's";
            EXPECT_EQ(texte(a.base, users[0], "user", "notice"), k.notice);
            // The file brings a single table, so following the multiple link can only give B1. Its
            // owner must now be the project's user, which shows that links to the merged user were
            // redirected.
            ii t = suivre(a.base, r.nouveau_schema, "repres_velq", "les_table");
            EXPECT_EQ(suivre(a.base, t, "table", "le_user").objet, users[0].objet);
            EXPECT_EQ(nb_sgbd(a.base, a.projet), 1u) << "what the file brought and nothing uses is dropped, the "
                                                        "project's own stays";
        });
        EXPECT_EQ(run.statut, 0);
        EXPECT_EQ(run.blocs_restants, 0u);
    }
}

}  // namespace
