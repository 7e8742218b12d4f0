/* The occurrence copy between two databases: a model's tables and columns
** copied into another database's schema with their links translated, what
** the closure handler, inactive rows, kept keys and merged texts change, a
** copy that fails midway (rolled back by its caller), the key order and the
** key matcher, and moving what a duplicate owned onto its replacement. */
#include "modelfile_test.h"

#include "modeller/modelfile/copie_occ.h"

#include "platform/base/vec.h"

namespace {

using namespace essai;

/* Source: model "A" (tables A1, A2 of columns C1, C2) in the work database;
** target: model "B" (table B1) saved and loaded into a database of its own. */
struct deux_bases {
    modele a, b;
    // The owners of the tables on each side. modele_creer names both "OWNER", which the matcher
    // test relies on to find one from the other.
    ii a_user{}, b_user{};

    // B is made, saved and reloaded before A is made. modele_creer returns the last project of its
    // database, so a is the model just created, whatever was there before it.
    deux_bases()
    {
        modele mb = modele_creer(1, 1, "B");
        EXPECT_EQ(sauver(mb, "b.qor"), 1);
        bd_base* base_b = charger("b.qor", nullptr, BASE_NOUVELLE);
        EXPECT_NE(base_b, nullptr);
        b = dernier(base_b);
        b_user = suivre(b.base, suivre(b.base, b.schema, "repres_velq", "les_table"), "table", "le_user");
        a = modele_creer(2, 2, "A");
        a_user = suivre(a.base, suivre(a.base, a.schema, "repres_velq", "les_table"), "table", "le_user");
    }
    // Only B's database belongs to this object. A copy_occ still holding words in it has to be
    // released first, which is why the tests call copie_occ_liberer inside the body, before f goes
    // out of scope.
    ~deux_bases() { data_base_liberer(b.base); }

    ii table_a(const char* nom) const { return table_de(a.base, a.schema, nom); }
    // Returns a null occurrence when no table has that name, and the last one enumerated when
    // several do.
    static ii table_de(bd_base* base, const ii& schema, const std::string& nom)
    {
        ii t{}, r{};
        ii_enum e;
        ii_enum_debut(base, &e, 0, &schema, attr("repres_velq", "les_table"), &t);
        while (ii_enum_suivant(&e))
            if (texte(base, t, "table", "nom") == nom) r = t;
        ii_enum_fin(&e);
        return r;
    }
};

/* Tables and columns are copied and followed; anything else stays behind. */
uint32_t tables_colonnes(const ii*, const meta_attr*, const ii* lie, const meta_comp*, void* d)
{
    // The linked occurrence belongs to the source, so d must be the source database for its
    // concept to be resolved. A user or a schema gets 0 and is not collected through its link; its
    // counterpart has to be given explicitly.
    const meta_comp* c = ii_to_pmcomp(static_cast<bd_base*>(d), lie->objet);
    return c == mf::comp("table") || c == mf::comp("colonne") ? COPIE_AJOUTER | COPIE_SUIVRE : 0;
}

/* A copy from A's tables into B's schema, the schema and the owner given
** their counterparts, whose own values must stay as they are (their target
** words set beforehand); the target's transaction is the caller's. */
void preparer(copie_occ* c, deux_bases& f, std::initializer_list<const char*> noms, uint32_t fusion = 0)
{
    // The caller must release c with copie_occ_liberer once its transaction is closed or rolled
    // back.
    copie_occ_init(c, f.a.base, f.b.base, 0, fusion);
    copie_occ_ajouter(c, &f.a.schema, &f.b.schema);
    copie_occ_ajouter(c, &f.a_user, &f.b_user);
    // The word set on a target is the object of its source, the same word an executed copy leaves
    // on what it creates. A counterpart added without it, as in the merge cases, has its values
    // overwritten by the source's.
    bd_pii_set_info(f.b.base, &f.b.schema, f.a.schema.objet);
    bd_pii_set_info(f.b.base, &f.b_user, f.a_user.objet);
    for (const char* n : noms) {
        // A null counterpart asks for a new occurrence in the target. The names must exist in A:
        // an unknown one gives a null occurrence, which copie_occ_ajouter refuses with
        // ERR_PRECONDITION.
        ii t = f.table_a(n);
        copie_occ_ajouter(c, &t, nullptr);
    }
}

// Lists what the copy has collected for one concept, read in the source, so it can be called
// before or after execution. Sorting makes the result independent of the order of collection.
std::vector<std::string> noms_collectes(copie_occ* c, const char* nom_comp, const char* attribut)
{
    std::vector<std::string> v;
    ii o{};
    copie_occ_enum e;
    copie_occ_enum_debut(&e, c, mf::comp(nom_comp), &o);
    while (copie_occ_enum_suivant(&e)) v.push_back(texte(c->source, o, nom_comp, attribut));
    copie_occ_enum_fin(&e);
    std::sort(v.begin(), v.end());
    return v;
}

TEST(CopieOcc, AClosureIsCopiedWithItsLinksTranslated)
{
    qor_run r = lancer([&] {
        deux_bases f;
        std::vector<int> codes;
        copie_occ c;
        preparer(&c, f, {"A1", "A2"});
        c.progres = [](uint32_t code, int32_t, uintptr_t d) { reinterpret_cast<std::vector<int>*>(d)->push_back(int(code)); };
        // The callback captures nothing and reaches the vector through this address, so codes must
        // outlive both the closure and the execution.
        c.progres_donnees = reinterpret_cast<uintptr_t>(&codes);
        // The closures in these tests run with the source as the current database.
        data_base_switch(f.a.base);
        copie_occ_gestionnaire g{&tables_colonnes, f.a.base};
        copie_occ_fermeture(&c, &g);
        EXPECT_EQ(noms_collectes(&c, "colonne", "nom"), (std::vector<std::string>{"C1", "C1", "C2", "C2"}));
        // The pairs given by hand count too: schema and owner, then A1 and A2, then two columns
        // for each table, 8 in all.
        EXPECT_EQ(copie_occ_compter(&c), 2u + 2u + 4u);
        // The copy writes into a transaction opened by its caller on the target, who then commits
        // it as here or rolls it back as the other tests do.
        bd_log_debut_nommer(f.b.base, "copie");
        copie_occ_executer(&c, nullptr);
        ASSERT_EQ(c.echec, 0u);
        bd_log_fin2(f.b.base, 0);

        EXPECT_EQ(tables(f.b.base, f.b.schema), (std::vector<std::string>{"A1(C1,C2)", "A2(C1,C2)", "B1(C1)"}));
        ii a1 = f.table_a("A1"), homologue{};
        copie_occ_pii_get(&c, &homologue, &a1);
        ASSERT_FALSE(ii_est_nul(&homologue));
        EXPECT_EQ(ii_to_db(mf::ctx(), homologue.objet), f.b.base);
        EXPECT_EQ(suivre(f.b.base, homologue, "table", "le_user").objet, f.b_user.objet) << "the owner's counterpart";
        EXPECT_EQ(suivre(f.b.base, homologue, "table", "le_repres_velq").objet, f.b.schema.objet);
        // The column was collected by the closure, not given by hand, yet its schema link must
        // also lead to B's schema and not to A's.
        ii col = suivre(f.b.base, homologue, "table", "les_colonne");
        EXPECT_EQ(suivre(f.b.base, col, "colonne", "le_repres_velq").objet, f.b.schema.objet);
        EXPECT_EQ(bd_pii_get_info(f.b.base, &homologue), a1.objet) << "the target's word names its source";
        EXPECT_NE(bd_get_ts(f.b.base, &homologue), bd_get_ts(f.a.base, &a1)) << "a new key unless kept";
        EXPECT_EQ(tables(f.a.base, f.a.schema), (std::vector<std::string>{"A1(C1,C2)", "A2(C1,C2)"}));

        EXPECT_EQ(codes.front(), 1);
        EXPECT_EQ(codes.back(), 3);
        // The same callback serves both calls, and each one reports code 1 once; code 3 is the
        // last one received.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 2) << "closure and execution";

        // The counterpart is looked up before this call, since the words that the copy keeps on
        // the occurrences of both databases go back to 0 here.
        copie_occ_liberer(&c);
        EXPECT_EQ(bd_pii_get_info(f.a.base, &a1), 0u);
        EXPECT_EQ(bd_pii_get_info(f.b.base, &homologue), 0u) << "both databases' words are cleared";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* What the caller's choices change, each case rolled back afterwards. */
TEST(CopieOcc, HandlersInactiveRowsKeptKeysAndMergedTexts)
{
    qor_run r = lancer([&] {
        deux_bases f;
        {
            bd_log_garde g(f.a.base, "notice");
            texte_poser(f.a.base, f.table_a("A1"), "table", "notice", "source");
            g.fin();
        }
        struct cas {
            const char* nom;
            uint32_t bits;      /* the handler's answer for columns */
            bool colonnes_actives, garder_cle, fusion;
        };
        // Refused columns are neither collected nor created. Columns collected but not followed
        // still arrive complete, because their links lead to a table and a schema that already
        // have counterparts. An inactive row keeps its two columns listed but creates none.
        const cas table[] = {
            {"refused columns", 0, true, false, false},
            {"collected, not followed", COPIE_AJOUTER, true, false, false},
            {"inactive column row", COPIE_AJOUTER | COPIE_SUIVRE, false, false, false},
            {"kept keys", COPIE_AJOUTER | COPIE_SUIVRE, true, true, false},
            {"merged texts", COPIE_AJOUTER | COPIE_SUIVRE, true, false, true},
        };
        for (const cas& k : table) {
            SCOPED_TRACE(k.nom);
            copie_occ c;
            preparer(&c, f, {"A1"}, k.fusion);
            // The handler captures nothing, so the database and the answer for columns travel
            // through its data pointer. Other concepts get 0; A1 is in the copy because preparer
            // added it.
            struct etat {
                bd_base* base;
                uint32_t bits;
            } e{f.a.base, k.bits};
            copie_occ_gestionnaire g{[](const ii*, const meta_attr*, const ii* lie, const meta_comp*, void* d) -> uint32_t {
                                         auto* s = static_cast<etat*>(d);
                                         return ii_to_pmcomp(s->base, lie->objet) == mf::comp("colonne") ? s->bits : 0;
                                     },
                                     &e};
            data_base_switch(f.a.base);
            copie_occ_fermeture(&c, &g);
            // Set between the closure and the execution: the columns are already collected, and
            // only their creation is held back.
            copie_occ_ligne_de(&c, mf::comp("colonne"))->actif = k.colonnes_actives;
            if (k.garder_cle) copie_occ_garder_cle(&c, mf::comp("table"), 1);
            bd_log_debut_nommer(f.b.base, "copie");
            ii b1 = deux_bases::table_de(f.b.base, f.b.schema, "B1");
            if (k.fusion) {
                // Written inside the copy's transaction, so the rollback at the end of the case
                // removes it along with the rest.
                texte_poser(f.b.base, b1, "table", "notice", "cible");
                ii a1 = f.table_a("A1");
                // preparer has already added A1 without a counterpart. Adding it again with B1
                // supplies one, and the execution then writes into B1 instead of creating a table.
                copie_occ_ajouter(&c, &a1, &b1);
            }
            copie_occ_executer(&c, nullptr);
            ASSERT_EQ(c.echec, 0u);

            ii a1 = f.table_a("A1"), h{};
            copie_occ_pii_get(&c, &h, &a1);
            ASSERT_FALSE(ii_est_nul(&h));
            std::string attendu = k.bits == 0 || !k.colonnes_actives ? "A1()" : "A1(C1,C2)";
            // When merging, B1 itself takes the name A1, so a list with a separate B1 does not
            // apply.
            if (!k.fusion) {
                EXPECT_EQ(tables(f.b.base, f.b.schema), (std::vector<std::string>{attendu, "B1(C1)"}));
            }
            EXPECT_EQ(noms_collectes(&c, "colonne", "nom").size(), k.bits ? 2u : 0u) << "inactive rows stay listed";
            // The two stamps must be equal exactly when the key was to be kept, so this one line
            // checks both outcomes.
            EXPECT_EQ(bd_get_ts(f.b.base, &h) == bd_get_ts(f.a.base, &a1), k.garder_cle);
            if (k.fusion) {
                EXPECT_EQ(h.objet, b1.objet) << "the counterpart given is written, not a new one";
                EXPECT_EQ(texte(f.b.base, b1, "table", "notice"), "ciblesource") << "the target's text first";
                EXPECT_EQ(texte(f.b.base, b1, "table", "nom"), "A1");
            } else {
                EXPECT_EQ(texte(f.b.base, h, "table", "notice"), "source");
            }
            // Brings B back to its single table, so each case starts from the same target.
            bd_log_rollback(f.b.base);
            copie_occ_liberer(&c);
            EXPECT_EQ(tables(f.b.base, f.b.schema), (std::vector<std::string>{"B1(C1)"}));
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(CopieOcc, TextsAreMergedOnlyWhenTheyDifferAndFit)
{
    qor_run r = lancer([&] {
        deux_bases f;
        ii a1 = f.table_a("A1");
        ii b1 = deux_bases::table_de(f.b.base, f.b.schema, "B1");
        const std::string long_texte(20000, 'x');
        struct cas {
            const char* source;     /* null: no text */
            const char* cible;
            std::string attendu;
        };
        // A null source leaves the target's text alone, and equal texts are not doubled, even at
        // 20000 characters. In the last row 1 + 20000 characters still fit and are joined, the
        // target's first.
        const cas table[] = {
            {nullptr, "cible", "cible"},
            {"meme", "meme", "meme"},
            {"source", nullptr, "source"},
            {long_texte.c_str(), long_texte.c_str(), long_texte},
            {long_texte.c_str(), "y", "y" + long_texte},
        };
        for (size_t i = 0; i < std::size(table); ++i) {
            const cas& k = table[i];
            SCOPED_TRACE(i);
            {
                bd_log_garde g(f.a.base, "notice");
                // The source's text is committed and outlives the case, so each row must write its
                // own, a null included.
                if (k.source) texte_poser(f.a.base, a1, "table", "notice", k.source);
                else {
                    bd_valeur v{};
                    v.type = attr("table", "notice")->pmtype;
                    v.flags = BD_VAL_NUL;
                    bdut_modifier(f.a.base, &a1, attr("table", "notice"), &v);
                }
                g.fin();
            }
            copie_occ c;
            copie_occ_init(&c, f.a.base, f.b.base, 0, 1);
            copie_occ_ajouter(&c, &a1, &b1);
            bd_log_debut_nommer(f.b.base, "fusion");
            // Nothing to write for a null target: the previous rollback has already taken B1's
            // text away.
            if (k.cible) texte_poser(f.b.base, b1, "table", "notice", k.cible);
            copie_occ_executer(&c, nullptr);
            ASSERT_EQ(c.echec, 0u);
            EXPECT_EQ(texte(f.b.base, b1, "table", "notice"), k.attendu);
            bd_log_rollback(f.b.base);
            copie_occ_liberer(&c);
        }
        /* Together past the bound, the source's text alone is written. */
        std::string grand(17000, 'z');
        bd_log_garde g(f.a.base, "notice");
        texte_poser(f.a.base, a1, "table", "notice", grand);
        g.fin();
        copie_occ c;
        copie_occ_init(&c, f.a.base, f.b.base, 0, 1);
        copie_occ_ajouter(&c, &a1, &b1);
        bd_log_debut_nommer(f.b.base, "fusion");
        // 16000 + 17000 makes 33000 characters, too many to join, whereas the 20001 of the table
        // above were accepted. The target's text is then replaced, not cut.
        texte_poser(f.b.base, b1, "table", "notice", std::string(16000, 'w'));
        copie_occ_executer(&c, nullptr);
        EXPECT_EQ(texte(f.b.base, b1, "table", "notice"), grand);
        bd_log_rollback(f.b.base);
        copie_occ_liberer(&c);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* An error inside a phase fails the copy without raising; the following
** phases do nothing and the caller's rollback leaves the target as before. */
TEST(CopieOcc, ACopyThatFailsMidwayLeavesTheTargetAsBefore)
{
    qor_run r = lancer([&] {
        deux_bases f;
        const std::vector<std::string> avant = tables(f.b.base, f.b.schema);
        for (int ou = 0; ou < 2; ++ou) {
            SCOPED_TRACE(ou == 0 ? "in the closure" : "in the value copy of columns");
            copie_occ c;
            preparer(&c, f, {"A1", "A2"});
            // The data pointer selects the failure: null makes the handler raise at the first link
            // it is asked about, while the source database makes it answer normally and leaves the
            // error to the filter.
            copie_occ_gestionnaire g{[](const ii*, const meta_attr*, const ii* lie, const meta_comp*, void* d) -> uint32_t {
                                         if (!d) raise_erreur_avec_msg(mf::ctx(), ERR_PRECONDITION, "refused");
                                         return tables_colonnes(nullptr, nullptr, lie, nullptr, d);
                                     },
                                     ou == 0 ? nullptr : f.a.base};
            // Raises at the first attribute of a column it is asked about, when the tables have
            // already been created.
            copie_attr_filtre filtre{[](const meta_attr* a, void*) -> int {
                                         if (a->pmcomp == mf::comp("colonne"))
                                             raise_erreur_avec_msg(mf::ctx(), ERR_PRECONDITION, "refused");
                                         return 0;
                                     },
                                     nullptr};
            data_base_switch(f.a.base);
            copie_occ_fermeture(&c, &g);
            // The error does not reach the caller as an exception, so echec has to be read after
            // each phase.
            EXPECT_EQ(c.echec, ou == 0 ? 1u : 0u);
            bd_log_debut_nommer(f.b.base, "copie");
            // After a failed closure this call creates nothing and echec stays 1; in the other
            // case it is this call that sets it.
            copie_occ_executer(&c, &filtre);
            EXPECT_EQ(c.echec, 1u);
            ii a1 = f.table_a("A1"), h{};
            copie_occ_pii_get(&c, &h, &a1);
            // In the second case A1's counterpart already exists when the column values fail, so
            // only the rollback removes it from the target.
            EXPECT_EQ(ii_est_nul(&h), ou == 0) << "a failed closure leaves nothing to create";
            bd_log_rollback(f.b.base);
            copie_occ_liberer(&c);
            EXPECT_EQ(tables(f.b.base, f.b.schema), avant);
            EXPECT_EQ(bd_pii_get_info(f.a.base, &a1), 0u);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Inside one database: missing counterparts make duplicates; an occurrence
** added twice is created once, one added as new without a closure too; a
** null occurrence is refused. */
TEST(CopieOcc, ACopyInsideOneDatabase)
{
    qor_run r = lancer([&] {
        deux_bases f;
        bd_base* a = f.a.base;
        copie_occ c;
        copie_occ_init(&c, a, a, 0, 0);
        // The schema and the owner are their own counterparts, so the duplicates are attached to
        // the same ones as the originals.
        copie_occ_ajouter(&c, &f.a.schema, &f.a.schema);
        copie_occ_ajouter(&c, &f.a_user, &f.a_user);
        ii a1 = f.table_a("A1");
        copie_occ_ajouter(&c, &a1, nullptr);
        copie_occ_ajouter(&c, &a1, nullptr);
        data_base_switch(a);
        copie_occ_gestionnaire g{&tables_colonnes, a};
        copie_occ_fermeture(&c, &g);
        bd_log_debut_nommer(a, "doubler");
        copie_occ_executer(&c, nullptr);
        ASSERT_EQ(c.echec, 0u);
        // The original and one duplicate: a second creation for the repeated addition would show
        // A1 three times.
        EXPECT_EQ(tables(a, f.a.schema), (std::vector<std::string>{"A1(C1,C2)", "A1(C1,C2)", "A2(C1,C2)"}));
        bd_log_rollback(a);
        copie_occ_liberer(&c);

        /* Added as new and never followed by a closure: still created. */
        copie_occ_init(&c, a, a, 0, 0);
        copie_occ_ajouter(&c, &f.a.schema, &f.a.schema);
        copie_occ_ajouter(&c, &f.a_user, &f.a_user);
        ii a2 = f.table_a("A2");
        copie_occ_ajouter_nouveau(&c, &a2);
        bd_log_debut_nommer(a, "nouveau");
        copie_occ_executer(&c, nullptr);
        ASSERT_EQ(c.echec, 0u);
        // With no closure the columns of A2 were not collected, so its duplicate has none.
        EXPECT_EQ(tables(a, f.a.schema), (std::vector<std::string>{"A1(C1,C2)", "A2()", "A2(C1,C2)"}));
        bd_log_rollback(a);
        copie_occ_liberer(&c);

        copie_occ_init(&c, a, f.b.base, 0, 0);
        ii vide{};
        EXPECT_EQ(code_leve([&] { copie_occ_ajouter(&c, &vide, nullptr); }), ERR_PRECONDITION);
        copie_occ_liberer(&c);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(CopieOcc, KeyOrderPutsOwnersFirst)
{
    qor_run r = lancer([&] {
        // The vector handle belongs to the caller, who frees it once the concepts have been read.
        hmem v = colls_ordre_cles(mf::ctx(), 1, 2);
        std::vector<const meta_comp*> ordre;
        for (uint32_t i = 0; i < vec_get_nb(mf::ctx(), v); ++i) {
            const meta_coll* k = nullptr;
            vec_trf(mf::ctx(), v, i, &k);
            ordre.push_back(k->pmcomp);
        }
        vec_liberer(mf::ctx(), v);
        // A concept missing from the order gets the rank ordre.size(), after the others.
        auto rang = [&](const char* n) {
            return std::find(ordre.begin(), ordre.end(), mf::comp(n)) - ordre.begin();
        };
        ASSERT_LT(rang("projet"), ptrdiff_t(ordre.size()));
        EXPECT_LT(rang("projet"), rang("user"));
        EXPECT_LT(rang("projet"), rang("represent"));
        // Checked first, because a missing table would rank last and the next comparison would
        // hold for nothing.
        ASSERT_LT(rang("table"), ptrdiff_t(ordre.size()));
        EXPECT_LT(rang("repres_velq"), rang("table"));
        EXPECT_LT(rang("table"), rang("colonne"));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(CopieOcc, TheMatcherFindsTheSameKeysUnderTheOwnersCounterpart)
{
    qor_run r = lancer([&] {
        deux_bases f;
        copie_occ c;
        copie_occ_init(&c, f.a.base, f.b.base, 0, 0);
        const meta_coll* k = bd_find_pmcoll_type_ordre(mf::ctx(), mf::comp("user"), 1, 2);
        ASSERT_NE(k, nullptr);
        apparieur m;
        apparieur_init(&m, f.a.base, f.b.base, k, nullptr, nullptr);
        ii trouve{};
        // The user's key includes its project. Although both users are named "OWNER", there is no
        // match until the projects are paired, and trouve stays null.
        EXPECT_EQ(apparieur_chercher(&m, &f.a_user, &trouve), 0u) << "the owner has no counterpart yet";
        EXPECT_TRUE(ii_est_nul(&trouve));
        // The matcher was not handed c, yet pairing the projects through c is enough to change its
        // answer, so c must stay alive while the matcher is used.
        copie_occ_ajouter(&c, &f.a.projet, &f.b.projet);
        EXPECT_EQ(apparieur_chercher(&m, &f.a_user, &trouve), 1u);
        EXPECT_EQ(trouve.objet, f.b_user.objet);
        EXPECT_EQ(data_base_courante(mf::ctx()), f.a.base) << "the source is current again";
        {
            bd_log_garde g(f.b.base, "nom");
            texte_poser(f.b.base, f.b_user, "user", "nom", "AUTRE");
            g.fin();
        }
        EXPECT_EQ(apparieur_chercher(&m, &f.a_user, &trouve), 0u) << "another name is another key";
        apparieur_liberer(&m);
        copie_occ_liberer(&c);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(CopieOcc, WhatADuplicateOwnedMovesToItsReplacement)
{
    qor_run r = lancer([&] {
        deux_bases f;
        bd_base* a = f.a.base;
        ii a1 = f.table_a("A1"), a2 = f.table_a("A2");
        /* Checked inside the transaction: two columns of one name would not pass validation. */
        bd_log_debut_nommer(a, "rediriger");
        // The columns of the first table go to the second, which ends with its own C1 and C2 plus
        // those of A1. A1 itself stays, without columns.
        liens_inverses_rediriger(a, &a1, &a2);
        EXPECT_EQ(tables(a, f.a.schema), (std::vector<std::string>{"A1()", "A2(C1,C1,C2,C2)"}));
        bd_log_rollback(a);
        EXPECT_EQ(tables(a, f.a.schema), (std::vector<std::string>{"A1(C1,C2)", "A2(C1,C2)"}));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
