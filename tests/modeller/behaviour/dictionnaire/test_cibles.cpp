/*
** Target systems of schemas, domains and data types: what new objects get,
** the numbers of new target systems, the conversion of a schema's columns
** when it changes target system, copies of domains into another target
** system, and the choice of the target system a project keeps.
*/
#include "tests/modeller/behaviour/dictionnaire/dico_test.h"

namespace {

using namespace dt;

/* Target numbers no catalogue holds: their type mappings cannot be loaded. */
constexpr int32_t CIBLE_A = 900, CIBLE_B = 901;

// Makes a schema in one transaction, a root one when the parent is null. It never sets le_sgbd, so
// whatever target system a test reads from the result was given by the program.
ii schema_sous(const modele& m, const ii& parent, const char* nom)
{
    ii s{};
    transaction([&] {
        s = ajouter("repres_velq");
        lier(s, "repres_velq", "le_projet", m.projet);
        texte(s, "repres_velq", "nom", nom);
        if (!ii_est_nul(&parent)) lier(s, "repres_velq", "le_repres_velq_su", parent);
    });
    return s;
}

// Makes a table and its column "C" in one transaction and returns the column. The column is linked
// to the schema as well as to its table, and its domain is set last. The static counter names the
// tables T1, T2 and so on, so two calls in one test do not clash.
ii colonne_de(const modele& m, const ii& schema, const ii& dom)
{
    static int n = 0;
    ii t{}, c{};
    transaction([&] {
        t = ajouter("table");
        lier(t, "table", "le_repres_velq", schema);
        texte(t, "table", "nom", ("T" + std::to_string(++n)).c_str());
        c = ajouter("colonne");
        lier(c, "colonne", "le_repres_velq", schema);
        lier(c, "colonne", "le_table", t);
        texte(c, "colonne", "nom", "C");
        lier(c, "colonne", "le_domaine", dom);
    });
    (void)m;
    return c;
}

// Relinks the schema in a transaction of its own. The callers read the columns' domains straight
// after it returns, so the conversion must be finished by then.
void schema_vers(const ii& schema, const ii& sgbd)
{
    transaction([&] { lier(schema, "repres_velq", "le_sgbd", sgbd); });
}

}  // namespace

// Checks the defaults one after the other: schema without a parent, schema under a parent, domain,
// data type, then the numbers of target systems made by hand.
TEST(CiblesDictionnaire, NewObjectsAndTargetSystemsGetTheirTargets)
{
    // The body is a lambda, so a failing ASSERT leaves only the lambda and the check of statut
    // after it still runs.
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii logique{};
        ASSERT_TRUE(cible_occ_trouver(18, &m.projet, &logique)) << "a new project has its logical target system";
        EXPECT_TRUE(meme(lien(m.schema, "repres_velq", "le_sgbd"), logique)) << "a schema without a parent: the logical one";

        // The parent is moved off the logical target system first; otherwise an inherited target
        // could not be told from the default one.
        ii a = cible(m, CIBLE_A);
        schema_vers(m.schema, a);
        ii sous = schema_sous(m, m.schema, "SUB");
        EXPECT_TRUE(meme(lien(sous, "repres_velq", "le_sgbd"), a)) << "a schema under a parent takes the parent's";

        ii sans = domaine(m, ii{}, "LOOSE");
        EXPECT_TRUE(meme(lien(sans, "domaine", "le_sgbd"), logique)) << "a domain without column: the logical one";
        ii type{};
        transaction([&] {
            type = ajouter("type_base");
            lier(type, "type_base", "le_projet", m.projet);
            texte(type, "type_base", "nom", "CHAR");
        });
        EXPECT_TRUE(meme(lien(type, "type_base", "le_sgbd"), logique));

        /* User target systems are numbered from 1000 up, skipping the numbers in use. */
        ii u1{}, u2{}, u3{};
        // u1 gets no number while u2 asks for 1001 in the same transaction. Numbers 18 and 900,
        // already in the project, lie below 1000 and do not count.
        transaction([&] {
            u1 = ajouter("sgbd");
            lier(u1, "sgbd", "le_projet", m.projet);
            u2 = ajouter("sgbd");
            lier(u2, "sgbd", "le_projet", m.projet);
            entier(u2, "sgbd", "id", 1001);
        });
        EXPECT_EQ(entier(u1, "sgbd", "id"), 1000);
        EXPECT_EQ(entier(u2, "sgbd", "id"), 1001) << "a given number stays";
        transaction([&] {
            u3 = ajouter("sgbd");
            lier(u3, "sgbd", "le_projet", m.projet);
        });
        // 1000 and 1001 are both held by now, so the next free number is 1002.
        EXPECT_EQ(entier(u3, "sgbd", "id"), 1002);
    });
    EXPECT_EQ(r.statut, 0);
}

/* A project that had lost its logical target system gets it back for a new schema. */
TEST(CiblesDictionnaire, ANewRootSchemaRecreatesTheLogicalTargetSystem)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii logique{};
        ASSERT_TRUE(cible_occ_trouver(18, &m.projet, &logique));
        ii a = cible(m, CIBLE_A);
        // The existing schema leaves the logical target system before that one is destroyed, so
        // the new root schema is the one that needs it again.
        schema_vers(m.schema, a);
        transaction([&] { bdut_detruire(base(), &logique); });
        ASSERT_FALSE(cible_occ_trouver(18, &m.projet, &logique));
        ii s = schema_sous(m, ii{}, "ROOT2");
        // The lookup fills logique again with the new occurrence; the identifier it held before
        // belonged to the destroyed one.
        ASSERT_TRUE(cible_occ_trouver(18, &m.projet, &logique));
        EXPECT_TRUE(meme(lien(s, "repres_velq", "le_sgbd"), logique));
    });
    EXPECT_EQ(r.statut, 0);
}

// Takes one schema through three cases in turn: an equivalent domain exists, the target is the
// logical one, and no equivalent exists so that one must be made. The steps build on each other,
// so their order matters.
TEST(CiblesDictionnaire, ASchemaChangingTargetSystemConvertsItsColumnsDomains)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii logique = cible(m, 18), a = cible(m, CIBLE_A), b = cible(m, CIBLE_B);
        // The schema goes to A before any column exists, so the first column starts with a domain
        // of its schema's own target system.
        schema_vers(m.schema, a);

        /* An equivalent in the new target system (a physical domain of the same
        ** logical one): relinked, nothing made. */
        ii dl = domaine(m, logique, "AMOUNT");
        // da and db have different names; their common logical domain dl is what makes one the
        // equivalent of the other.
        ii da = domaine(m, a, "MONEY", &dl);
        ii db = domaine(m, b, "MONEY_B", &dl);
        ii c1 = colonne_de(m, m.schema, da);
        // Counted after the three domains are made and just before the move, so a needless copy
        // would show as one more.
        const size_t avant = membres(m.projet, "projet", "les_domaine").size();
        schema_vers(m.schema, b);
        EXPECT_TRUE(meme(lien(c1, "colonne", "le_domaine"), db));
        EXPECT_EQ(membres(m.projet, "projet", "les_domaine").size(), avant);

        /* To the logical target system: the logical domain. */
        schema_vers(m.schema, logique);
        EXPECT_TRUE(meme(lien(c1, "colonne", "le_domaine"), dl));

        /* A physical domain without a logical one, to another physical target system:
        ** a copy there, and a logical domain (in a logical target system made again) for both. */
        schema_vers(m.schema, a);
        ii seul = domaine(m, a, "CODE");
        // Gives the domain an alias, a length and one value, so that the copy has something of
        // each kind to carry over.
        transaction([&] {
            texte(seul, "domaine", "alias", "CD");
            entier(seul, "domaine", "longueur", 12);
            ii v = ajouter("valeur_dom");
            lier(v, "valeur_dom", "le_domaine", seul);
            lier(v, "valeur_dom", "le_projet", m.projet);
            texte(v, "valeur_dom", "valeur", "X");
        });
        ii c2 = colonne_de(m, m.schema, seul);
        // Destroyed while the schema is in A, so that the move to B has to make the logical target
        // system again before it can place a logical domain there.
        transaction([&] { bdut_detruire(base(), &logique); });
        schema_vers(m.schema, b);
        ii copie = lien(c2, "colonne", "le_domaine");
        ASSERT_FALSE(ii_est_nul(&copie));
        EXPECT_FALSE(meme(copie, seul));
        EXPECT_TRUE(meme(lien(copie, "domaine", "le_sgbd"), b));
        // The source keeps CODE, so the copy takes the first free suffix, CODE_1. The logical
        // domain made for both then finds CODE and CODE_1 taken and becomes CODE_2. Only nom is
        // changed: nom_code stays CODE.
        EXPECT_EQ(texte(copie, "domaine", "nom"), "CODE_1") << "domain names are unique in a project";
        EXPECT_EQ(texte(copie, "domaine", "nom_code"), "CODE");
        EXPECT_EQ(texte(copie, "domaine", "alias"), "CD");
        EXPECT_EQ(entier(copie, "domaine", "longueur"), 12);
        ASSERT_EQ(membres(copie, "domaine", "les_valeur_dom").size(), 1u) << "the values come with the copy";
        EXPECT_EQ(texte(membres(copie, "domaine", "les_valeur_dom")[0], "valeur_dom", "valeur"), "X");
        ii nouveau_logique{};
        ASSERT_TRUE(cible_occ_trouver(18, &m.projet, &nouveau_logique));
        ii l = lien(seul, "domaine", "le_domaine_logiq");
        ASSERT_FALSE(ii_est_nul(&l));
        EXPECT_TRUE(meme(lien(l, "domaine", "le_sgbd"), nouveau_logique));
        EXPECT_EQ(texte(l, "domaine", "nom"), "CODE_2");
        EXPECT_TRUE(meme(lien(copie, "domaine", "le_domaine_logiq"), l));
        EXPECT_EQ(sous_schemas_convertir, 0);
    });
    EXPECT_EQ(r.statut, 0);
}

/* With the sub-schemas flag, the schemas below move and convert too; without it they stay. */
TEST(CiblesDictionnaire, SubSchemasFollowOnlyWhenAsked)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii a = cible(m, CIBLE_A), b = cible(m, CIBLE_B);
        schema_vers(m.schema, a);
        ii sous = schema_sous(m, m.schema, "SUB");
        ii d = domaine(m, a, "NAME");
        // The column is in the sub-schema, so its domain changes only if the conversion goes down
        // below the schema being moved.
        ii c = colonne_de(m, sous, d);
        schema_vers(m.schema, b);
        EXPECT_TRUE(meme(lien(sous, "repres_velq", "le_sgbd"), a));
        EXPECT_TRUE(meme(lien(c, "colonne", "le_domaine"), d));
        // Back to A so that the next move to B is a real change again.
        schema_vers(m.schema, a);
        // Set just before the move it is meant for: a conversion clears the flag, so setting it
        // before the return to A would spend it there.
        sous_schemas_convertir = 1;
        schema_vers(m.schema, b);
        EXPECT_EQ(sous_schemas_convertir, 0) << "the conversion clears the flag";
        EXPECT_TRUE(meme(lien(sous, "repres_velq", "le_sgbd"), b));
        // B has no equivalent of NAME, so a new domain is expected; the test checks its target
        // system, as it has no identifier to compare with.
        EXPECT_TRUE(meme(lien(lien(c, "colonne", "le_domaine"), "domaine", "le_sgbd"), b));
    });
    EXPECT_EQ(r.statut, 0);
}

// Calls the copying functions directly, without moving a schema, to check the aliases, the data
// type that comes along and the reuse of an earlier copy.
TEST(CiblesDictionnaire, CopiesMakeAliasesUniqueAndReuseWhatIsThere)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii a = cible(m, CIBLE_A), b = cible(m, CIBLE_B);
        // Holds the alias AL in B before the copies arrive. Both sources carry AL too, so the
        // first copy becomes AL_1 and the second AL_2.
        ii occupe = domaine(m, b, "TAKEN");
        transaction([&] { texte(occupe, "domaine", "alias", "AL"); });
        ii d1 = domaine(m, a, "ONE"), d2 = domaine(m, a, "TWO");
        ii type{};
        transaction([&] {
            texte(d1, "domaine", "alias", "AL");
            texte(d2, "domaine", "alias", "AL");
            type = ajouter("type_base");
            lier(type, "type_base", "le_projet", m.projet);
            lier(type, "type_base", "le_sgbd", a);
            texte(type, "type_base", "nom", "VARCHAR");
            lier(d1, "domaine", "le_type_base", type);
        });
        ii c1{}, c2{}, encore{};
        // Both copies share one transaction, so the second must already take account of the alias
        // given to the first.
        transaction([&] {
            domaine_copier_cible(base(), &d1, &b, &c1, nullptr, nullptr, 0);
            domaine_copier_cible(base(), &d2, &b, &c2, nullptr, nullptr, 0);
        });
        EXPECT_EQ(texte(c1, "domaine", "nom"), "ONE_1");
        EXPECT_EQ(texte(c1, "domaine", "alias"), "AL_1");
        EXPECT_EQ(texte(c2, "domaine", "alias"), "AL_2");
        ii t1 = lien(c1, "domaine", "le_type_base");
        ASSERT_FALSE(ii_est_nul(&t1)) << "the data type is copied along";
        EXPECT_TRUE(meme(lien(t1, "type_base", "le_sgbd"), b));
        EXPECT_EQ(texte(t1, "type_base", "nom"), "VARCHAR");
        transaction([&] { domaine_copier_cible(base(), &d1, &b, &encore, nullptr, nullptr, 0); });
        EXPECT_TRUE(meme(encore, c1)) << "the domain already copied there is the answer";
        ii sans{};
        // The test makes no data type named OTHER, so there is nothing to reuse and the result
        // stays null.
        transaction([&] { type_copier_cible(base(), &type, &a, &sans, "OTHER", 1); });
        EXPECT_TRUE(ii_est_nul(&sans)) << "no creation asked: none";
    });
    EXPECT_EQ(r.statut, 0);
}

// Follows the choice as domains are added: none, then one target system with domains, then two,
// which calls for the dialog. It ends by reducing the project to the one kept.
TEST(CiblesDictionnaire, TheTargetSystemKeptIsTheOnlyOneWithDomainsWithoutAsking)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii a = cible(m, CIBLE_A);
        cible(m, CIBLE_B);
        ii choisi{};
        EXPECT_EQ(sgbd_choisir(base(), &m.projet, &choisi, 0), 0) << "nothing anywhere: none";
        ii d = domaine(m, a, "ONLY");
        (void)d;
        // Emptied here so that the check below speaks only of the call that follows.
        gui_journal_effacer();
        EXPECT_EQ(sgbd_choisir(base(), &m.projet, &choisi, 0), 1);
        EXPECT_TRUE(meme(choisi, a));
        EXPECT_TRUE(gui_journal().empty()) << "no dialog";

        /* Domains in two: asked, the logical one preselected; without "Keep All" when told. */
        ii logique = cible(m, 18);
        domaine(m, logique, "LOGICAL");
        // Counts the dialogs, since the checks inside the answerer would prove nothing if it were
        // never called.
        int vu = 0;
        gui_repondre_dialogue([&](fenetre dlg) {
            ++vu;
            EXPECT_FALSE(dlg_est_montre_item(dlg, 2));
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(sgbd_choisir(base(), &m.projet, &choisi, 1), 1);
        EXPECT_EQ(vu, 1);
        // The answerer pressed item 1 without touching the list, so getting the logical one shows
        // that it was preselected.
        EXPECT_TRUE(meme(choisi, logique));
        gui_repondre_dialogue([&](fenetre dlg) { simul_presser(dlg, 2); });
        EXPECT_EQ(sgbd_choisir(base(), &m.projet, &choisi, 0), 0) << "Keep All: none";
        transaction([&] { bdut_detruire(base(), &logique); });

        /* The project reduced to it: the schema moves there, the others go. */
        ii gardee{};
        EXPECT_EQ(sgbd_changer(base(), &m.projet, 0, nullptr, 0, &gardee), 1);
        EXPECT_TRUE(meme(gardee, a));
        EXPECT_TRUE(meme(lien(m.schema, "repres_velq", "le_sgbd"), a));
        // B goes too, although it never had a domain; only A is left in the project.
        EXPECT_EQ(membres(m.projet, "projet", "les_sgbd").size(), 1u);
    });
    EXPECT_EQ(r.statut, 0);
}

/* The rows of the choice show each target system by its own name, not the project's. */
TEST(CiblesDictionnaire, TheTargetSystemChoiceListsEachTargetByItsName)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii a = cible(m, CIBLE_A), b = cible(m, CIBLE_B);
        // The project gets a name unlike those of the targets, so a row showing the wrong name
        // would be noticed.
        transaction([&] {
            texte(m.projet, "projet", "nom", "THE PROJECT");
            texte(a, "sgbd", "nom", "ALPHA");
            texte(b, "sgbd", "nom", "BETA");
        });
        domaine(m, a, "ONE");
        domaine(m, b, "TWO");
        std::vector<std::string> lignes;
        gui_repondre_dialogue([&](fenetre dlg) {
            // Rows are read while the dialog is open, from column 0 of item 4, and kept in a
            // vector that outlives the answerer.
            for (int32_t i = 0; i < liste_get_nb(dlg, 4); ++i) {
                char t[128] = "";
                liste_get_texte(dlg, 4, i, 0, t, sizeof t);
                lignes.push_back(t);
            }
            simul_presser(dlg, 2);
        });
        ii choisi{};
        EXPECT_EQ(sgbd_choisir(base(), &m.projet, &choisi, 0), 0);
        // Sorted because the order of the rows is not under test. The logical target system is
        // listed although no domain was made in it.
        std::sort(lignes.begin(), lignes.end());
        EXPECT_EQ(lignes, (std::vector<std::string>{"<Logical>", "ALPHA", "BETA"}));
    });
    EXPECT_EQ(r.statut, 0);
}
