/*
** The repository value interface over a small model: tables built sorted
** from the caller's arrays, attribute words as paths and callbacks,
** connector words as compiled paths (sorted walks, links to one, nested
** walks) and as callbacks of each kind, the errors of inconsistent paths and
** of field numbers, and the qor_repi plug-in's vocabulary.
*/
#include "modele_repi_test.h"

#include "platform/base/vec.h"

namespace {

struct Repi : ModeleRepiTest {
    void TearDown() override
    {
        // The record is released before the base fixture's own TearDown. This is harmless for a
        // test that never built it or has already called repi_exit.
        repi_exit(ctx(), &r);
        ModeleRepiTest::TearDown();
    }

    // Builds the entry of a word that is a path: each pair of concept and attribute becomes one
    // step in `pas`, and the word holds the number of steps, with REPI_CHEMIN_UNIQ added when
    // asked. Two steps with `uniq` give 2 | REPI_CHEMIN_UNIQ. The caller must not give more pairs
    // than `pas` has room for.
    repi_entree chemin(const char* nom, std::initializer_list<std::pair<const char*, const char*>> pas,
                       bool uniq = false)
    {
        repi_entree e{nom, {}, {0}};
        uint32_t n = 0;
        for (auto [c, a] : pas)
            e.pas[n++] = off(c, a);
        e.mot.chemin = n | (uniq ? uint32_t(REPI_CHEMIN_UNIQ) : 0u);
        return e;
    }

    // The value of an attribute word on `o`, as text, "<null>" when it has none. The last argument
    // 0 of repi_get_fno searches the attributes; 1 searches the connectors.
    std::string valeur(const char* mot, const ii& o)
    {
        bd_valeur v{};
        ii x = o;
        repi_get_val(&r, repi_get_fno(ctx(), &r, mot, 0), base, &x, &v);
        return texte(v);
    }

    /* The names (`nom_code`, or what `lien` leads to) of the occurrences a connector word reaches. */
    std::vector<std::string> noms(const char* mot, const ii& o, const meta_attr* lien = nullptr)
    {
        std::vector<std::string> t;
        repi_enum e;
        ii x = o, sortie{};
        // An unknown word gives the field number -1, on which the beginning raises REPI_ERR_FNO.
        repi_enum_begin(&e, &r, repi_get_fno(ctx(), &r, mot, 1), base, &x, &sortie);
        // Set once the walk has begun, so that it is ended even when an error leaves the loop.
        a_la_sortie fin([&] { repi_enum_end(&e); });
        while (repi_enum_next(&e)) {
            EXPECT_EQ(sortie.type, bd_type_ii());
            bd_valeur v{};
            // Without `lien` the name is read on the occurrence itself. With it, the join replaces
            // the target: a member of a key is thus shown by the name of its column.
            ii cible = sortie;
            if (lien) bdut_join(base, &sortie, lien, &cible);
            bdut_consulter(base, &cible, bd_find_pmattr_uniq_tf(ctx(), "nom_code", BD_FILTRE_TOUS), &v);
            t.push_back(texte(v));
        }
        EXPECT_TRUE(ii_est_nul(&sortie)) << "the end leaves the output null";
        return t;
    }

    // The vectors die with this call while `r` is read long after it, so the record must not point
    // into them. 0xCAFE is a marker handed on to the callbacks, which compare it and never follow
    // it.
    void construire(std::vector<repi_entree> attributs, std::vector<repi_entree> connecteurs,
                    bd_programme* const* programmes = nullptr)
    {
        repi_init(ctx(), &r, attributs.data(), int32_t(attributs.size()), connecteurs.data(),
                  int32_t(connecteurs.size()), programmes, metas.data(), reinterpret_cast<void*>(0xCAFE));
    }

    repi r{};
};

// Answers with its own parameter word, so a test can see what reached it: an entry declared with 3
// and 7 gives 3 * 65536 + 7 = 196615. It clears the null bit itself, without which the value would
// read as null.
void attribut_rappel(bd_base*, ii*, const void*, bd_valeur* sortie, uint32_t parametres, void* user)
{
    EXPECT_EQ(user, reinterpret_cast<void*>(0xCAFE));
    sortie->flags &= ~BD_VAL_NUL;
    sortie->type = bd_pmtype_from_nom(ctx_occ(), "UDINT");
    std::memcpy(bd_val(sortie), &parametres, sizeof parametres);
}

TEST_F(Repi, TablesAreSortedAndWordsFound)
{
    // The words come unsorted on purpose. No callback is given, since this test looks words up and
    // never evaluates them.
    construire({{"type", {}, {REPI_RAPPEL}}, {"alias", {}, {REPI_RAPPEL}}, {"nom", {}, {REPI_RAPPEL}}},
               {{"tables", {}, {REPI_RAPPEL}}, {"colonnes", {}, {REPI_RAPPEL}}});
    std::vector<std::string> ordre;
    for (int32_t i = 0; i < r.nb_attributs; i++)
        ordre.push_back(r.attributs[i].nom);
    EXPECT_EQ(ordre, (std::vector<std::string>{"alias", "nom", "type"}));
    // A field number is the rank in the sorted table, not in the caller's array: "type" was given
    // first and is now 2, after "alias" and "nom"; "tables" comes after "colonnes" and is 1.
    EXPECT_EQ(repi_get_fno(ctx(), &r, "type", 0), 2);
    EXPECT_EQ(repi_get_fno(ctx(), &r, "tables", 1), 1);
    EXPECT_EQ(repi_get_fno(ctx(), &r, "tables", 0), -1) << "connectors and attributes are apart";
    EXPECT_EQ(mm_get_tag(ctx(), r.h_attributs), tag4("REPI"));

    repi jamais{};
    // A record that was only zeroed is accepted too.
    repi_exit(ctx(), &jamais);
    repi_exit(ctx(), &r);
    repi_exit(ctx(), &r); /* a second exit does nothing */
    EXPECT_EQ(r.h_attributs, 0u);
}

TEST_F(Repi, AttributeWordsFollowTheirPaths)
{
    modele();
    ii vide = table("vide");
    // This column gets no type, so the path of "type" meets a link that is not set.
    ii orpheline = colonne(vide, "X", 1);
    repi_entree rappel{"parametres", {reinterpret_cast<void*>(&attribut_rappel)}, {REPI_RAPPEL, 3, 7}};
    /* A caller's query program, which the record owns from then on. */
    bd_programme* lire_nom = nullptr;
    // The read is put in the program between bd_ouvrir and bd_fermer: argument 0 is the occurrence
    // asked about and argument 1 receives its name.
    bd_ouvrir(ctx(), &lire_nom);
    bd_global(ctx(), BD_OP_CONSULTER, bd_arg(0), attr("table", "nom"), bd_arg(1));
    bd_fermer(ctx());
    bd_programme* programmes[] = {lire_nom};
    repi_entree programme{"par_programme", {}, {REPI_PROGRAMME}};
    // The rank of the program in the array given to the build; here there is a single one.
    programme.mot.index = 0;
    construire({chemin("nom_code", {{"table", "nom_code"}}, true),
                chemin("type", {{"colonne", "le_domaine"}, {"domaine", "le_type_base"}, {"type_base", "nom_code"}}),
                chemin("table", {{"colonne", "le_table"}, {"table", "nom_code"}}, true), rappel, programme},
               {chemin("colonnes", {{"table", "les_colonne"}, {"colonne", "sequence"}})}, programmes);
    EXPECT_EQ(valeur("par_programme", client), "client") << "a query program's value, the caller's to release";
    EXPECT_EQ(valeur("nom_code", client), "CLIENT");
    std::vector<std::string> types;
    repi_enum e;
    ii x = client, c{};
    // The record has one connector only, so its field number is 0 without a search.
    repi_enum_begin(&e, &r, 0, base, &x, &c);
    while (repi_enum_next(&e)) {
        types.push_back(valeur("nom_code", c) + ":" + valeur("type", c) + ":" + valeur("table", c));
    }
    repi_enum_end(&e);
    EXPECT_EQ(types, (std::vector<std::string>{"ID:INTEGER:CLIENT", "NOM:VARCHAR:CLIENT", "VILLE:VARCHAR:CLIENT"}))
        << "the universal attribute reads columns too; links are followed to the last step";
    EXPECT_EQ(valeur("type", orpheline), "<null>") << "a link not set leaves the value null";
    EXPECT_EQ(valeur("parametres", client), std::to_string((3u << 16) | 7u));
}

TEST_F(Repi, ConnectorPathsWalkInTheirOrder)
{
    modele();
    // The last step decides the kind of walk. A plain attribute of the concept reached, such as
    // "sequence" or "cle", gives the order, whereas a link goes down one more level:
    // "colonnes_du_schema" passes from the schema to its tables and then to their columns.
    construire({},
               {chemin("colonnes", {{"table", "les_colonne"}, {"colonne", "sequence"}}),
                chemin("membres", {{"combinaison", "les_comb_coln"}, {"comb_coln", "sequence"}}),
                chemin("tables", {{"repres_velq", "les_table"}, {"table", "cle"}}),
                chemin("colonnes_du_schema", {{"repres_velq", "les_table"}, {"table", "les_colonne"}}),
                chemin("table", {{"colonne", "le_table"}}, true),
                chemin("cles", {{"table", "les_combinaison"}})});
    EXPECT_EQ(noms("colonnes", client), (std::vector<std::string>{"ID", "NOM", "VILLE"})) << "by sequence";
    EXPECT_EQ(noms("tables", schema), (std::vector<std::string>{"CLIENT", "COMMANDE"})) << "by name, the semantic key";
    std::vector<std::string> toutes = noms("colonnes_du_schema", schema);
    // This path names no order, so the names are sorted before they are compared. "CLIENT" is here
    // the column of the table COMMANDE, not the table.
    std::sort(toutes.begin(), toutes.end());
    EXPECT_EQ(toutes, (std::vector<std::string>{"CLIENT", "ID", "NO", "NOM", "VILLE"})) << "two levels, backtracking";
    EXPECT_EQ(noms("colonnes", schema), std::vector<std::string>{}) << "a schema owns no such collection: nothing";
    EXPECT_EQ(code_leve([&] { noms("cles", schema); }), ERR_PRECONDITION) << "a schema has no such link";

    /* A walk inside a walk, as a template nests CONN declarations. */
    std::vector<std::string> t;
    repi_enum e;
    ii x = schema, tab{};
    // The outer walk stays open while `noms` begins and ends a full walk on each table, so the
    // inner one is always closed before the outer one moves on.
    repi_enum_begin(&e, &r, repi_get_fno(ctx(), &r, "tables", 1), base, &x, &tab);
    while (repi_enum_next(&e)) {
        for (const std::string& c : noms("colonnes", tab))
            t.push_back(c);
        t.push_back("|");
    }
    repi_enum_end(&e);
    EXPECT_EQ(t, (std::vector<std::string>{"ID", "NOM", "VILLE", "|", "NO", "CLIENT", "|"}));

    ii k{};
    // On a link to many the join gives a single element: the table's key here, and the column ID
    // further down.
    ASSERT_TRUE(bdut_join(base, &client, attr("table", "les_combinaison"), &k));
    EXPECT_EQ(noms("cles", client), (std::vector<std::string>{"PK_CLIENT"}));
    ii id{};
    ASSERT_TRUE(bdut_join(base, &client, attr("table", "les_colonne"), &id));
    EXPECT_EQ(noms("table", id), (std::vector<std::string>{"CLIENT"})) << "a link to one gives one";
    // The walk yields members of the key, so `le_colonne` is followed to get the name of the
    // column.
    EXPECT_EQ(noms("membres", k, attr("comb_coln", "le_colonne")), (std::vector<std::string>{"ID"}));
}

TEST_F(Repi, ARoleFollowedByAnAttributeKeepsTheTargetsOfThatConcept)
{
    schema_vide();
    ii boite = creer("rg_table", schema);
    ii graphique{};
    // The test creates only the box; the graphic occurrence is found already linked to it.
    ASSERT_TRUE(bdut_join(base, &boite, attr("rg_table", "le_rep_graphique"), &graphique));
    // The three words follow the same role and differ only in the second step. Naming an attribute
    // of a concept keeps the targets of that concept: the box is an rg_table, so "boite" keeps it
    // and "symbole" drops it, while "role" has no second step and filters nothing.
    construire({}, {chemin("boite", {{"rep_graphique", "le_role"}, {"rg_table", "cle"}}),
                    chemin("symbole", {{"rep_graphique", "le_role"}, {"rg_choix", "cle"}}),
                    chemin("role", {{"rep_graphique", "le_role"}})});
    // Compares the occurrences themselves rather than their names, unlike `noms`.
    auto cibles = [&](const char* mot) {
        std::vector<db_objet> t;
        repi_enum e;
        ii x = graphique, s{};
        repi_enum_begin(&e, &r, repi_get_fno(ctx(), &r, mot, 1), base, &x, &s);
        a_la_sortie fin([&] { repi_enum_end(&e); });
        while (repi_enum_next(&e))
            t.push_back(s.objet);
        return t;
    };
    EXPECT_EQ(cibles("role"), std::vector<db_objet>{boite.objet});
    EXPECT_EQ(cibles("boite"), std::vector<db_objet>{boite.objet}) << "the role leads to a table box";
    EXPECT_EQ(cibles("symbole"), std::vector<db_objet>{}) << "not to a choice symbol";
}

/* Connector callbacks of every kind: the data word picks what they answer. */
struct rappel_etat {
    std::vector<db_objet> objets;
    size_t position = 0;
    int fins = 0;
};
// Shared between the callback and the test, so it has to be set again before the walks that use
// it.
rappel_etat etat_rappel;
// Operation 0 begins a walk: `arguments` is then a repi_conn_args and the result is the kind of
// enumeration. Operation 2 tells the end. Otherwise the next element is asked for: `arguments` is
// the output occurrence, and the result is 1 when it was filled, 0 when there are no more.
intptr_t connecteur_rappel(void* arguments, int32_t operation)
{
    if (operation == 0) {
        auto* a = static_cast<repi_conn_args*>(arguments);
        // The high half of the parameter word holds the kind and the low half the data, as
        // declared in the entry: REPI_ENUM_UNIQUE with 1 answers the input occurrence, with 0 a
        // null one, which makes an empty walk.
        uint32_t genre = a->parametres >> 16;
        if (genre == REPI_ENUM_UNIQUE) {
            a->etat = reinterpret_cast<void*>(uintptr_t((a->parametres & 0xFFFF) ? a->occ->objet : 0));
        } else if (genre == REPI_ENUM_VECTEUR) {
            hmem v = 0;
            vec_allouer(ctx_occ(), &v, 0, sizeof(db_objet), 4, 4);
            for (db_objet o : etat_rappel.objets)
                vec_inserer(ctx_occ(), v, -1, &o);
            // The vector passes to the enumeration with the state, and this callback never frees
            // it.
            a->etat = reinterpret_cast<void*>(uintptr_t(v));
        } else {
            etat_rappel.position = 0;
            // The state set here is what the later calls receive as `arguments`. It has to be the
            // output occurrence, because the next operation casts it to one.
            a->etat = a->sortie;
        }
        return genre;
    }
    if (operation == 2) {
        etat_rappel.fins++;
        return 0;
    }
    if (etat_rappel.position >= etat_rappel.objets.size()) return 0;
    ii_poser(static_cast<ii*>(arguments), etat_rappel.objets[etat_rappel.position++]);
    return 1;
}

TEST_F(Repi, ConnectorCallbacksOfEachKind)
{
    modele();
    auto f = reinterpret_cast<void*>(&connecteur_rappel);
    construire({}, {{"aucun", {f}, {REPI_RAPPEL, REPI_ENUM_UNIQUE, 0}},
                    {"lui", {f}, {REPI_RAPPEL, REPI_ENUM_UNIQUE, 1}},
                    {"rappel", {f}, {REPI_RAPPEL, REPI_ENUM_RAPPEL, 0}},
                    {"vecteur", {f}, {REPI_RAPPEL, REPI_ENUM_VECTEUR, 0}}});
    // COMMANDE comes before CLIENT, against the order of names, so the results show that the
    // elements are kept in the callback's own order.
    etat_rappel = {{commande.objet, client.objet}, 0, 0};
    EXPECT_EQ(noms("aucun", client), std::vector<std::string>{});
    EXPECT_EQ(noms("lui", client), std::vector<std::string>{"CLIENT"});
    EXPECT_EQ(noms("rappel", client), (std::vector<std::string>{"COMMANDE", "CLIENT"}));
    // Three walks have run and the end was told once: the two of the unique kind do not call back
    // for it.
    EXPECT_EQ(etat_rappel.fins, 1) << "the callback was told the end";
    size_t blocs_avant = mm_nb_blocs();
    EXPECT_EQ(noms("vecteur", client), (std::vector<std::string>{"COMMANDE", "CLIENT"}));
    EXPECT_EQ(mm_nb_blocs(), blocs_avant) << "the vector was freed at the end";
}

TEST_F(Repi, InconsistentPathsAndFieldNumbersRaise)
{
    modele();
    size_t avant = mm_nb_blocs();
    // A connector must walk a link, and "nom" is a plain attribute. The valid word placed before
    // it makes the build fail when part of the work may already be done, which the block count
    // below then checks.
    EXPECT_EQ(code_leve([&] { construire({}, {chemin("bon", {{"table", "les_colonne"}}),
                                              chemin("simple", {{"table", "nom"}})}); }),
              REPI_ERR_CHEMIN);
    EXPECT_EQ(code_leve([&] { construire({}, {chemin("tri", {{"table", "les_colonne"}, {"colonne", "nom_code"}})}); }),
              REPI_ERR_CHEMIN) << "no collection of columns sorted on their coded name";
    // A path marked unique cannot also ask for a sorted walk, though the same two steps are
    // accepted without the mark.
    EXPECT_EQ(code_leve([&] {
                  construire({}, {chemin("uniq_trie", {{"table", "les_colonne"}, {"colonne", "sequence"}}, true)});
              }),
              REPI_ERR_CHEMIN);
    EXPECT_EQ(r.h_attributs, 0u);
    EXPECT_EQ(mm_nb_blocs(), avant) << "nothing kept after a failed build";

    construire({chemin("nom", {{"table", "nom"}})}, {chemin("colonnes", {{"table", "les_colonne"}})});
    bd_valeur v{};
    std::string message;
    try {
        // There is one attribute, so 5 is out of range. No word matches it, which is why the
        // message has nothing between "ATTR:" and the semicolon.
        repi_get_val(&r, 5, base, &client, &v);
    } catch (const erreur_qor& e) {
        EXPECT_EQ(e.code, REPI_ERR_FNO);
        message = e.a;
    }
    EXPECT_EQ(message, "Error 16,2 in repository interface function ATTR:; input occurrence is a \"table\".");
    EXPECT_TRUE(v.flags & BD_VAL_NUL);
    repi_enum e;
    ii s{};
    EXPECT_EQ(code_leve([&] { repi_enum_begin(&e, &r, -1, base, &client, &s); }), REPI_ERR_FNO);
    // Ending is accepted even though the beginning was refused.
    repi_enum_end(&e);

    /* An attribute the concept lacks names the word and the concept. */
    try {
        repi_get_val(&r, 0, base, &schema, &v);
        // Without this, a read that raised nothing would pass unnoticed, as the checks are in the
        // handler.
        ADD_FAILURE() << "a table's attribute read on a schema";
    } catch (const erreur_qor& e) {
        EXPECT_NE(e.a.find("ATTR:nom; input occurrence is a \"repres_velq\""), std::string::npos) << e.a;
    }
}

TEST_F(Repi, ThePluginFillsTheRecordFromTheMetaModelsNames)
{
    modele();
    void* lib = fic_load_library(ctx(), "qor_repi.dll");
    using entree_t = int32_t (*)(contexte_module*, repi*, void* const*, const void*, void*, int32_t);
    // The last argument of the entry point is the interface version: with 1 it returns 0 and
    // builds nothing, with 2 it fills the record.
    auto entree = reinterpret_cast<entree_t>(fic_get_proc_address(ctx(), lib, "zoq_repi_init2"));
    ASSERT_NE(entree, nullptr);
    EXPECT_EQ(entree(ctx(), &r, metas.data(), nullptr, nullptr, 1), 0) << "another interface version is refused";
    EXPECT_EQ(r.h_attributs, 0u);
    ASSERT_EQ(entree(ctx(), &r, metas.data(), nullptr, nullptr, 2), 1);
    for (const char* mot : {"nom_code", "type", "null_poss", "table_reference", "colonne"})
        EXPECT_GE(repi_get_fno(ctx(), &r, mot, 0), 0) << mot;
    EXPECT_EQ(noms("tables", schema), (std::vector<std::string>{"CLIENT", "COMMANDE"}));
    EXPECT_EQ(noms("colonnes", client), (std::vector<std::string>{"ID", "NOM", "VILLE"}));
    ii id{};
    ASSERT_TRUE(bdut_join(base, &client, attr("table", "les_colonne"), &id));
    EXPECT_EQ(valeur("type", id), "INTEGER");
    EXPECT_EQ(valeur("schema", client), "VENTES");
    EXPECT_EQ(valeur("null_poss", id), "0");
    // The record is released while the library is still loaded, since its words may lead to code
    // inside the plug-in. The release in TearDown then finds nothing to do.
    repi_exit(ctx(), &r);
    fic_unload_library(ctx(), lib);
}

} // namespace
