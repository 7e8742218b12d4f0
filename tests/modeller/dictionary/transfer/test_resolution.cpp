/*
** What the import decides for each record beyond its key: records that
** would repeat a unique key are listed and changed while the rest of the
** file goes in (a new one loses the clashing value, one that stands for an
** existing occurrence leaves that occurrence's key as it was, and so do the
** current project, schema and component set); a record that names an
** existing occurrence but plays another role is not merged into it; a table
** box that stands for an existing one, by its key or by its table, carries
** its graphic representation's values into that box's own, and a new one
** gets them in its own representation.  A data type or a domain that names
** no target system is looked for in the project's logical one.  The files
** are written here field by field, in the parameters' layout, so that each
** case holds exactly the records it needs.
*/
#include "transfert_test.h"

#include "modeller/targethost/cible_hote.h"

#include <algorithm>
#include <map>

using namespace essai;

namespace {

using enregistrement = std::map<std::string, std::string>;

/* A data file in the default separators: the records of each transferred
** concept in the parameters' order, each record's fields (by attribute
** name, empty when not given) in its descriptors' order. */
std::string donnees(const transfert_params& p, const std::map<std::string, std::vector<enregistrement>>& contenu)
{
    // The separators sit between items and not after them: \x1c between concepts, CR LF between
    // records, a tab between fields. Nothing in the text names a concept or a field, so position
    // alone identifies them, and the two loops have to follow the order of p.concepts and of each
    // concept's descriptors.
    std::string f;
    bool premier = true;
    for (const transfert_concept& c : p.concepts) {
        if (!c.transfere) continue;
        if (!premier) f += '\x1c';
        premier = false;
        auto it = contenu.find(c.comp->nom);
        // The \x1c is already written by now, so a transferred concept without records keeps its
        // empty place and the concepts after it do not shift. Two transferred concepts with
        // records for the first only give those records followed by one \x1c.
        if (it == contenu.end()) continue;
        for (size_t i = 0; i < it->second.size(); ++i) {
            if (i) f += "\r\n";
            bool premier_champ = true;
            for (const transfert_descripteur& d : c.descripteurs) {
                if (!d.transfere) continue;
                if (!premier_champ) f += '\t';
                premier_champ = false;
                // A transferred descriptor that the record does not give still has its tab, which
                // leaves an empty field: with the descriptors cle, nom and sequence, a record
                // giving 1 and C1 becomes "1", tab, "C1", tab. A name in the record that is not
                // among the transferred descriptors is dropped without a word, so a misspelt name
                // shows up as an empty field.
                auto v = it->second[i].find(d.attr->nom);
                if (v != it->second[i].end()) f += v->second;
            }
        }
    }
    return f;
}

bool contient(const std::string& t, const std::string& m) { return t.find(m) != std::string::npos; }

/* The member of `proprietaire`'s link `lien` whose `nom` is the name given. */
ii nomme(bd_base* b, const ii& proprietaire, const char* comp, const char* lien, const char* membre, const std::string& nom)
{
    // The enumeration puts each member in turn into x, and a match is copied to trouve. The loop
    // does not stop at a match, so with two members of one name the last one wins, and ii_enum_fin
    // is reached on every path. When no member has the name the answer is the null ii, which
    // callers pass on unchecked in places.
    ii x{}, trouve{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &proprietaire, attr(comp, lien), &x);
    while (ii_enum_suivant(&e))
        if (texte(b, x, membre, "nom") == nom) trouve = x;
    ii_enum_fin(&e);
    return trouve;
}

std::string cle_de(const ii& o, const char* comp) { return valeur_texte(o, comp, "cle"); }

}  // namespace

// Two clashes are tried. In the first, both sides are new records of one file, and the first
// record keeps the value while the second loses it. In the second, a record stands for an existing
// table through its key and asks for the name of its neighbour.
TEST(TransfertResolution, RecordsThatRepeatAUniqueKeyAreListedAndChangedAndTheRestIsImported)
{
    qor_run run = lancer([] {
        /* New records: two tables of one name, two columns of one sequence in a table. */
        modele cible = modele_creer(1, 1);
        /* Links to the schema and the project always lead to the current ones, whatever key they carry. */
        const std::pair<const std::string, std::string> schema{"cle_repres_velq", "0"};
        // The file has no user record, so this has to be the real key of a user the model already
        // holds. Both tables get the same one.
        const std::pair<const std::string, std::string> user{
            "cle_user", cle_de(nomme(cible.base, cible.projet, "projet", "les_user", "user", "OWNER"), "user")};
        transfert_params p = params_pour({{"table", {"cle", "nom", "cle_repres_velq", "cle_user"}},
                                           {"colonne", {"cle", "nom", "cle_table", "cle_repres_velq", "sequence"}}});
        // Tables 1 and 2 both ask for the name T9. Columns 11 and 12 both name table 1 and ask for
        // sequence 10 in it. Everything else differs, so the name and the sequence are the only
        // values that can clash, and table 2 stays without columns.
        ecrire_fichier("doublons.txt",
                       donnees(p, {{"table", {{{"cle", "1"}, {"nom", "T9"}, schema, user},
                                             {{"cle", "2"}, {"nom", "T9"}, schema, user}}},
                                   {"colonne", {{{"cle", "11"}, {"nom", "C1"}, {"cle_table", "1"}, schema, {"sequence", "10"}},
                                                {{"cle", "12"}, {"nom", "C2"}, {"cle_table", "1"}, schema, {"sequence", "10"}}}}}));
        // Emptied just before the import, so that the check on alertes() bears on this import and
        // not on earlier messages.
        gui_journal_effacer();
        auto [r, journal] = importer(p, cible, "doublons.txt");
        EXPECT_EQ(r, 1) << journal << ::testing::PrintToString(alertes());
        EXPECT_TRUE(alertes().empty()) << ::testing::PrintToString(alertes());
        /* The second table lost its name and the second column its sequence; the model names and numbers them anew. */
        const std::vector<std::string> t = tables(cible.base, cible.schema);
        // T1 was in the model beforehand, and the file adds two tables. The one that lost its name
        // is still imported, which is why three are expected and not two.
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(std::count(t.begin(), t.end(), "T1(C1)"), 1);
        EXPECT_EQ(std::count(t.begin(), t.end(), "T9(C1,C2)"), 1);
        // The prefix is counted, not the whole text, so the name the model gives the second table
        // may not begin with T9 either. The one entry counted is T9(C1,C2), which also shows that
        // column 12 went in without its sequence.
        EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& x) { return x.starts_with("T9"); }), 1);
        const std::string table = entree(p, "table")->nom, colonne = entree(p, "colonne")->nom;
        // The log shows the concept and the descriptor by their names in the parameters, not by
        // their component and attribute names, hence the look-up through entree and descripteur.
        // Key 2, and 12 below, is the record that came second in the file.
        EXPECT_TRUE(contient(journal, "    Concept: \"" + table + "\", key:  2\n"
                                      "        Duplicates on descriptor: \"" + descripteur(p, "table", "nom")->nom +
                                      "\" content: \"T9\"\n")) << journal;
        EXPECT_TRUE(contient(journal, "    Concept: \"" + colonne + "\", key:  12\n"
                                      "        Duplicates on descriptor: \"" + descripteur(p, "colonne", "sequence")->nom +
                                      "\" content: \"10\"\n")) << journal;
        EXPECT_FALSE(contient(journal, "could not be resolved")) << journal;
        const ii t9 = nomme(cible.base, cible.schema, "repres_velq", "les_table", "table", "T9");
        const ii c1 = nomme(cible.base, t9, "table", "les_colonne", "colonne", "C1");
        const ii c2 = nomme(cible.base, t9, "table", "les_colonne", "colonne", "C2");
        EXPECT_EQ(valeur_texte(c1, "colonne", "sequence"), "10");
        // Only the difference from 10 is checked, as the new number is the model's own choice.
        EXPECT_NE(valeur_texte(c2, "colonne", "sequence"), "10");

        /* A record found by its key that would take another table's name: the table keeps its own. */
        modele source = modele_creer(2, 0);
        const ii t1 = nomme(source.base, source.schema, "repres_velq", "les_table", "table", "T1");
        transfert_params q = params_pour({{"table", {"cle", "nom", "cle_repres_velq"}}});
        // The key is T1's real one, so the record is matched by key before its name matters. The
        // name T2 belongs to the other table. Taking it would repeat a name, and adding a table
        // instead would show as a third entry in the list checked below.
        ecrire_fichier("renomme.txt", donnees(q, {{"table", {{{"cle", cle_de(t1, "table")}, {"nom", "T2"}, schema}}}}));
        std::tie(r, journal) = importer(q, source, "renomme.txt");
        EXPECT_EQ(r, 1) << journal << ::testing::PrintToString(alertes());
        EXPECT_EQ(tables(source.base, source.schema), (std::vector<std::string>{"T1()", "T2()"}));
        EXPECT_TRUE(contient(journal, "    Concept: \"" + table + "\", key:  " + cle_de(t1, "table") + "\n"
                                      "        Duplicates on descriptor: \"" + descripteur(q, "table", "nom")->nom +
                                      "\" content: \"T2\"\n")) << journal;
    });
    EXPECT_TRUE(run.corps_execute);
}

// The model holds nodes X and Y, each playing the structure of its own name. The file gives a node
// named X under the unknown key 7, so only its name and its role can place it. Playing structure
// X, it merges into node X; playing structure Y, it is refused and listed.
TEST(TransfertResolution, ARecordNamingAnOccurrenceWithAnotherRoleIsNotMergedIntoIt)
{
    qor_run run = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        std::map<std::string, ii> structures, noeuds;
        {
            bd_log_garde t(b, "structures");
            for (const char* nom : {"X", "Y"}) {
                ii s{}, n{};
                bdut_add(b, &s, mf::comp("structure"));
                lier(b, s, "structure", "le_projet", m.projet);
                texte_poser(b, s, "structure", "nom", nom);
                bdut_add(b, &n, mf::comp("noeud_struct"));
                lier(b, n, "noeud_struct", "le_projet", m.projet);
                texte_poser(b, n, "noeud_struct", "nom_hierar", nom);
                // The pair is tied from both ends: the node gets le_role and type_role here, and
                // the structure gets le_noeud_struct just below.
                lier(b, n, "noeud_struct", "le_role", s);
                entier_poser(b, n, "noeud_struct", "type_role", 1600);
                lier(b, s, "structure", "le_noeud_struct", n);
                structures[nom] = s;
                noeuds[nom] = n;
            }
            t.fin();
        }
        const size_t nb_noeuds = nb_occurrences(b, m.projet, "projet", "les_noeud_struct");
        transfert_params p = params_pour({{"structure", {"cle", "nom", "cle_projet"}},
                                          {"noeud_struct", {"cle", "nom_hierar", "cle_projet", "cle_role"}}});
        const std::pair<const std::string, std::string> projet{"cle_projet", "0"};
        const std::string noeud = entree(p, "noeud_struct")->nom;
        struct cas {
            const char* role;
            bool fusionne;
        };
        // Both cases run on the same model, one after the other. The first import has to leave the
        // nodes as they were, since the second is checked against the same count and the same role
        // of X.
        for (const cas& c : {cas{"X", true}, cas{"Y", false}}) {
            /* The node "X" of the file, under a key of its own, plays the structure c.role. */
            ecrire_fichier("noeud.txt",
                           donnees(p, {{"structure", {{{"cle", cle_de(structures["X"], "structure")}, {"nom", "X"}, projet},
                                                      {{"cle", cle_de(structures["Y"], "structure")}, {"nom", "Y"}, projet}}},
                                       {"noeud_struct", {{{"cle", "7"}, {"nom_hierar", "X"}, projet,
                                                          {"cle_role", cle_de(structures[c.role], "structure")}}}}}));
            gui_journal_effacer();
            auto [r, journal] = importer(p, m, "noeud.txt");
            EXPECT_EQ(r, 1) << journal << ::testing::PrintToString(alertes());
            // The count is the same whether the node was merged or refused, so it only rules out
            // an added node. The log check further down tells the two apart, and the role check
            // would catch a merge that moved node X over to structure Y.
            EXPECT_EQ(nb_occurrences(b, m.projet, "projet", "les_noeud_struct"), nb_noeuds) << c.role;
            EXPECT_EQ(suivre(b, noeuds["X"], "noeud_struct", "le_role").objet, structures["X"].objet) << c.role;
            EXPECT_EQ(contient(journal, "Occurrences not imported since these could not be resolved:\n"
                                        "    Concept: \"" + noeud + "\", key:  7\n"), !c.fusionne) << journal;
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

// The box is exported dotted, then made plain in the model, so an import that did nothing would
// leave it plain and fail. The representation's key is also replaced in the file, which leaves the
// link from the box's record as the way to find the representation to update.
TEST(TransfertResolution, AMergedTableBoxCarriesItsGraphicRepresentationsValues)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 0);
        bd_base* b = m.base;
        ASSERT_FALSE(ii_est_nul(&m.diagramme_neuf));
        const ii table = nomme(b, m.schema, "repres_velq", "les_table", "table", "T1");
        ii rg{}, g{};
        {
            bd_log_garde t(b, "box");
            bdut_add(b, &rg, mf::comp("rg_table"));
            lier(b, rg, "rg_table", "le_repres_velq", m.schema);
            lier(b, rg, "rg_table", "le_table", table);
            bdut_add(b, &g, mf::comp("rep_graphique"));
            lier(b, g, "rep_graphique", "le_diagramme", m.diagramme_neuf);
            lier(b, g, "rep_graphique", "le_repres_velq", m.schema);
            lier(b, g, "rep_graphique", "le_role", rg);
            entier_poser(b, g, "rep_graphique", "type_role", 22200);
            entier_poser(b, g, "rep_graphique", "est_pointille", 1);
            t.fin();
        }
        // The box's le_rep_graphique was never written above: it has to result from the le_role
        // and type_role set on the representation. The import is tested through this link, so
        // there is no point in going on without it.
        ASSERT_EQ(suivre(b, rg, "rg_table", "le_rep_graphique").objet, g.objet);
        const std::string pointille = valeur_texte(g, "rep_graphique", "est_pointille");
        transfert_params p = params_pour({{"rg_table", {"cle", "cle_repres_velq", "cle_table", "cle_rep_graphique"}},
                                          {"rep_graphique", {"cle", "cle_repres_velq", "cle_diagramme", "cle_role", "est_pointille"}}});
        exporter(p, m, "boite.txt");
        {
            bd_log_garde t(b, "plain");
            entier_poser(b, g, "rep_graphique", "est_pointille", 0);
            t.fin();
        }
        // The later comparison with pointille proves something only if the two values read
        // differently at this point.
        ASSERT_NE(valeur_texte(g, "rep_graphique", "est_pointille"), pointille);
        /* The representation record under a key the model does not know: only the box names it. */
        std::string f = lire_fichier("boite.txt");
        const std::string ancienne = cle_de(g, "rep_graphique"), nouvelle = "0000BEEF-00000001";
        ASSERT_NE(f.find(ancienne), std::string::npos);
        // Each occurrence is replaced, both the key in the representation's own record and the
        // reference to it in the box's record, so the two still agree with each other. The search
        // starts again from the beginning each time and ends because the new key does not contain
        // the old one.
        for (size_t pos; (pos = f.find(ancienne)) != std::string::npos;) f.replace(pos, ancienne.size(), nouvelle);
        ecrire_fichier("boite.txt", f);
        const size_t graphiques = nb_occurrences(b, m.schema, "repres_velq", "les_rep_graphique");

        auto [r, journal] = importer(p, m, "boite.txt");
        EXPECT_EQ(r, 1) << journal << ::testing::PrintToString(alertes());
        EXPECT_FALSE(contient(journal, "could not be resolved")) << journal;
        EXPECT_EQ(valeur_texte(g, "rep_graphique", "est_pointille"), pointille);
        EXPECT_EQ(nb_occurrences(b, m.schema, "repres_velq", "les_rep_graphique"), graphiques) << "no second representation";
        EXPECT_EQ(suivre(b, rg, "rg_table", "le_rep_graphique").objet, g.objet);
    });
    EXPECT_TRUE(run.corps_execute);
}

// Each record carries the key 5 and is still expected to go into the current project, schema or
// component set. Three cases ask for a name already taken and must leave the current name alone;
// the case NEUF asks for a free one and must rename the project.
TEST(TransfertResolution, AProjectSchemaOrComponentSetRecordKeepsTheCurrentOnesKeyWhenItWouldRepeatAnothers)
{
    qor_run run = lancer([] {
        /* Another project in the database, and a sub-schema (with its component set) in this one's project. */
        modele autre = modele_creer(0, 0);
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        // The clash on the project's name needs both projects in one database.
        ASSERT_EQ(autre.base, b);
        ii sous{};
        {
            bd_log_garde t(b, "sub-schema");
            bdut_add(b, &sous, mf::comp("repres_velq"));
            lier(b, sous, "repres_velq", "le_projet", m.projet);
            lier(b, sous, "repres_velq", "le_repres_velq_su", m.schema);
            texte_poser(b, sous, "repres_velq", "nom", "S2");
            t.fin();
        }
        // The sub-schema's component set is not added by hand: it is read once the sub-schema has
        // been made, and the next line makes sure that there is one.
        const ii ensemble = suivre(b, sous, "repres_velq", "le_represent");
        ASSERT_FALSE(ii_est_nul(&ensemble));
        struct cas {
            const char* comp;
            ii courant;
            std::string nom;            /* the name the record gives */
            bool doublon;
            const char* autre_attr;     /* written whatever the name */
            const char* version;        /* the component set's */
        };
        const std::string projet_autre = texte(b, autre.projet, "projet", "nom");
        const std::string ensemble_sous = texte(b, ensemble, "represent", "nom");
        // The cases keep only a pointer into this string, so it has to outlive the loop.
        const std::string version_sous = texte(b, ensemble, "represent", "version");
        for (const cas& c : {cas{"projet", m.projet, projet_autre, true, "organisation", nullptr},
                             cas{"projet", m.projet, "NEUF", false, "organisation", nullptr},
                             cas{"repres_velq", m.schema, "S2", true, "nom_code", nullptr},
                             cas{"represent", m.represent, ensemble_sous, true, "createur", version_sous.c_str()}}) {
            const std::string avant = texte(b, c.courant, c.comp, "nom");
            std::vector<const char*> champs{"cle", "nom", c.autre_attr};
            enregistrement e{{"cle", "5"}, {"nom", c.nom}, {c.autre_attr, "X9"}};
            // The component set's record repeats both the name and the version of the sub-schema's
            // set. The other cases have a null version and write no such field.
            if (c.version) champs.push_back("version"), e["version"] = c.version;
            transfert_params p = params_pour({{c.comp, champs}});
            ecrire_fichier("courant.txt", donnees(p, {{c.comp, {e}}}));
            gui_journal_effacer();
            auto [r, journal] = importer(p, m, "courant.txt");
            ASSERT_EQ(r, 1) << c.comp << journal << ::testing::PrintToString(alertes());
            EXPECT_EQ(texte(b, c.courant, c.comp, "nom"), c.doublon ? avant : c.nom) << c.comp;
            // Checked in the clashing cases too: it shows that the record did reach the current
            // occurrence and lost only its name.
            EXPECT_EQ(texte(b, c.courant, c.comp, c.autre_attr), "X9") << c.comp;
            const std::string entete = "    Concept: \"" + std::string(entree(p, c.comp)->nom) + "\", key:  5\n"
                                       "        Duplicates on descriptor: \"";
            const size_t ligne = journal.find(entete);
            EXPECT_EQ(ligne != std::string::npos, c.doublon) << c.comp << journal;
            if (ligne != std::string::npos) {
                // The heading holds a line break of its own, after the key, so the search for the
                // end of the line starts past the heading. Starting from ligne would cut the text
                // before the descriptor and its content, where the refused name stands.
                EXPECT_TRUE(contient(journal.substr(ligne, journal.find('\n', ligne + entete.size()) - ligne), c.nom))
                    << c.comp << journal;
            }
        }
        EXPECT_EQ(texte(b, autre.projet, "projet", "nom"), projet_autre);
        EXPECT_EQ(texte(b, sous, "repres_velq", "nom"), "S2");
    });
    EXPECT_TRUE(run.corps_execute);
}

namespace {

/* A box of `table` drawn in `diagramme` of `schema`, dotted or not, made by hand. */
ii boite_poser(bd_base* b, const ii& schema, const ii& diagramme, const ii& table, uint32_t pointille)
{
    // The box takes two occurrences, the rg_table for the table in the schema and the
    // rep_graphique that draws it in the diagram, joined by le_role. The box is returned, and
    // callers reach the drawing through its le_rep_graphique. The guard is opened here, and the
    // callers below have none open when they call.
    bd_log_garde t(b, "box");
    ii rg{}, g{};
    bdut_add(b, &rg, mf::comp("rg_table"));
    lier(b, rg, "rg_table", "le_repres_velq", schema);
    lier(b, rg, "rg_table", "le_table", table);
    bdut_add(b, &g, mf::comp("rep_graphique"));
    lier(b, g, "rep_graphique", "le_diagramme", diagramme);
    lier(b, g, "rep_graphique", "le_repres_velq", schema);
    lier(b, g, "rep_graphique", "le_role", rg);
    entier_poser(b, g, "rep_graphique", "type_role", 22200);
    entier_poser(b, g, "rep_graphique", "est_pointille", pointille);
    t.fin();
    return rg;
}

/* The schema's diagram, made when it has none. */
ii diagramme_de(bd_base* b, const ii& schema)
{
    ii d{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &schema, attr("repres_velq", "les_diagramme"), &d);
    // With no member found, d is set back to null explicitly, so that the test two lines down does
    // not depend on what the enumeration left in it. When the schema has several diagrams, the
    // first one enumerated is returned.
    if (!ii_enum_suivant(&e)) d = ii{};
    ii_enum_fin(&e);
    if (!ii_est_nul(&d)) return d;
    bd_log_garde t(b, "diagram");
    bdut_add(b, &d, mf::comp("diagramme"));
    lier(b, d, "diagramme", "le_repres_velq", schema);
    t.fin();
    return d;
}

}  // namespace

// The file comes from another model, so its box has to be placed by its table, T1, within the
// importing schema. A box already here takes the record; with none, or with one in a sub-schema
// only, a new box is made here.
TEST(TransfertResolution, AGraphicRecordOfAnotherModelStandsForTheBoxOfItsTableInThisSchema)
{
    qor_run run = lancer([] {
        modele source = modele_creer(1, 0);
        const ii t_source = nomme(source.base, source.schema, "repres_velq", "les_table", "table", "T1");
        const ii rg_source = boite_poser(source.base, source.schema, diagramme_de(source.base, source.schema), t_source, 1);
        const std::string pointille =
            valeur_texte(suivre(source.base, rg_source, "rg_table", "le_rep_graphique"), "rep_graphique", "est_pointille");
        transfert_params p = params_pour({{"user", {"cle", "nom", "cle_projet"}},
                                          {"table", {"cle", "nom", "cle_repres_velq", "cle_user"}},
                                          {"diagramme", {"cle", "cle_repres_velq"}},
                                          {"rg_table", {"cle", "cle_repres_velq", "cle_table", "cle_rep_graphique", "no_duplicata"}},
                                          {"rep_graphique", {"cle", "cle_repres_velq", "cle_diagramme", "cle_role", "est_pointille"}}});
        exporter(p, source, "boites.txt");

        enum { AUCUNE, ICI, AILLEURS };
        for (const auto& [quoi, boite] : {std::pair{"no box of the table", AUCUNE}, std::pair{"a box of the table here", ICI},
                                          std::pair{"a box of the table in a sub-schema only", AILLEURS}}) {
            // Each case gets a fresh model, so a box made by one import cannot be found by the
            // next.
            modele m = modele_creer(1, 0);
            bd_base* b = m.base;
            const ii t1 = nomme(b, m.schema, "repres_velq", "les_table", "table", "T1");
            ii ou = m.schema, existante{};
            if (boite == AILLEURS) {
                bd_log_garde t(b, "sub-schema");
                bdut_add(b, &ou, mf::comp("repres_velq"));
                lier(b, ou, "repres_velq", "le_projet", m.projet);
                lier(b, ou, "repres_velq", "le_repres_velq_su", m.schema);
                texte_poser(b, ou, "repres_velq", "nom", "S2");
                t.fin();
            }
            // Laid plain, while the source's box is dotted, so the value read after the import
            // tells whether the file's representation was written into it.
            if (boite != AUCUNE) existante = boite_poser(b, ou, diagramme_de(b, ou), t1, 0);
            const ii g_existante = boite == AUCUNE ? ii{} : suivre(b, existante, "rg_table", "le_rep_graphique");
            const std::string pointille_existante =
                boite == AUCUNE ? "" : valeur_texte(g_existante, "rep_graphique", "est_pointille");
            // Counted once the box is laid, and for this schema only. A box already here is
            // therefore in the count and nothing is to be added, while a box in the sub-schema is
            // not in it and one more representation is expected.
            const size_t graphiques = nb_occurrences(b, m.schema, "repres_velq", "les_rep_graphique");

            auto [r, journal] = importer(p, m, "boites.txt");
            ASSERT_EQ(r, 1) << quoi << journal << ::testing::PrintToString(alertes());
            EXPECT_FALSE(contient(journal, "could not be resolved")) << quoi << journal;
            EXPECT_EQ(tables(b, m.schema), (std::vector<std::string>{"T1()"})) << quoi;
            /* One box of T1 here, with the file's representation values. */
            ASSERT_EQ(nb_occurrences(b, m.schema, "repres_velq", "les_rg_table"), 1u) << quoi;
            ii ici{};
            ii_enum e;
            ii_enum_debut(b, &e, 0, &m.schema, attr("repres_velq", "les_rg_table"), &ici);
            // The answer is not tested because the count just checked guarantees one member, which
            // this call puts into ici.
            ii_enum_suivant(&e);
            ii_enum_fin(&e);
            EXPECT_EQ(suivre(b, ici, "rg_table", "le_table").objet, t1.objet) << quoi;
            EXPECT_EQ(valeur_texte(suivre(b, ici, "rg_table", "le_rep_graphique"), "rep_graphique", "est_pointille"), pointille)
                << quoi;
            EXPECT_EQ(nb_occurrences(b, m.schema, "repres_velq", "les_rep_graphique"), graphiques + (boite == ICI ? 0 : 1))
                << quoi;
            if (boite == ICI) {
                EXPECT_EQ(ici.objet, existante.objet) << quoi << ": the record merged into the box";
            }
            if (boite == AILLEURS) {
                EXPECT_NE(ici.objet, existante.objet) << quoi;
                EXPECT_EQ(suivre(b, existante, "rg_table", "le_repres_velq").objet, ou.objet) << "the sub-schema keeps its box";
                EXPECT_EQ(valeur_texte(g_existante, "rep_graphique", "est_pointille"), pointille_existante);
            }
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

// The same two names are imported twice over one model, under keys it does not know. What changes
// is how the records give their target system, and the text in gabarit shows which occurrence each
// record ended in.
TEST(TransfertResolution, ADataTypeOrDomainNamingNoTargetSystemIsTheLogicalOnesOfThatName)
{
    qor_run run = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        /* "CHAR_X" in the logical target system and in another one; "DOM_X" in the logical one. */
        std::map<int32_t, ii> sgbd, types;
        ii domaine{};
        {
            bd_log_garde t(b, "types");
            for (int32_t id : {18, 900}) {
                // Indexing the map makes the entry on first use, and std::map does not move its
                // entries, so the addresses passed here and below stay good while the other
                // identifier is added. The target system is created only when the project does not
                // have it yet.
                if (!cible_occ_trouver(id, &m.projet, &sgbd[id])) cible_occ_creer(id, &m.projet, &sgbd[id]);
                bdut_add(b, &types[id], comp_de("type_base"));
                lier(b, types[id], "type_base", "le_projet", m.projet);
                lier(b, types[id], "type_base", "le_sgbd", sgbd[id]);
                texte_poser(b, types[id], "type_base", "nom", "CHAR_X");
            }
            bdut_add(b, &domaine, comp_de("domaine"));
            lier(b, domaine, "domaine", "le_projet", m.projet);
            lier(b, domaine, "domaine", "le_sgbd", sgbd[18]);
            texte_poser(b, domaine, "domaine", "nom", "DOM_X");
            t.fin();
        }
        const size_t nb_types = nb_occurrences(b, m.projet, "projet", "les_type_base");
        const size_t nb_domaines = nb_occurrences(b, m.projet, "projet", "les_domaine");
        transfert_params p = params_pour({{"type_base", {"cle", "nom", "cle_projet", "cle_sgbd", "gabarit"}},
                                          {"domaine", {"cle", "nom", "cle_projet", "cle_sgbd", "gabarit"}}});
        /* A data type's key of target system must hold a value: 0 is the one that names none. */
        struct cas {
            std::string type_sgbd, domaine_sgbd;    /* the keys of target system the records give */
            int32_t attendue;                       /* the target system whose type the record goes into */
        };
        // In the first case neither record names a target system, the type with 0 and the domain
        // with an empty field, and both go to 18. In the second the type names 900 by its real
        // key, while the domain gives 0 and still goes to 18. The domain is thus tried with both
        // ways of naming none.
        for (const cas& c : {cas{"0", "", 18}, cas{cle_de(sgbd[900], "sgbd"), "0", 900}}) {
            /* Keys the model does not know: only the name and the target system can place the records. */
            const std::string valeur = "lu " + c.type_sgbd;
            // The text in gabarit is built from the type's key of target system, so it differs
            // between the two turns. A value left over from the first import cannot pass for the
            // second's.
            ecrire_fichier("cibles.txt",
                           donnees(p, {{"type_base", {{{"cle", "1"}, {"nom", "CHAR_X"}, {"cle_projet", "0"},
                                                       {"cle_sgbd", c.type_sgbd}, {"gabarit", valeur}}}},
                                       {"domaine", {{{"cle", "2"}, {"nom", "DOM_X"}, {"cle_projet", "0"},
                                                     {"cle_sgbd", c.domaine_sgbd}, {"gabarit", valeur}}}}}));
            gui_journal_effacer();
            auto [r, journal] = importer(p, m, "cibles.txt");
            ASSERT_EQ(r, 1) << c.type_sgbd << journal << ::testing::PrintToString(alertes());
            EXPECT_FALSE(contient(journal, "could not be resolved")) << c.type_sgbd << journal;
            EXPECT_EQ(nb_occurrences(b, m.projet, "projet", "les_type_base"), nb_types) << c.type_sgbd;
            EXPECT_EQ(nb_occurrences(b, m.projet, "projet", "les_domaine"), nb_domaines) << c.type_sgbd;
            EXPECT_EQ(texte(b, types[c.attendue], "type_base", "gabarit"), valeur) << c.type_sgbd;
            // A record giving 0 as its target system must not undo the link of the type it goes
            // into.
            EXPECT_EQ(suivre(b, types[c.attendue], "type_base", "le_sgbd").objet, sgbd[c.attendue].objet) << c.type_sgbd;
            EXPECT_EQ(texte(b, domaine, "domaine", "gabarit"), valeur) << c.type_sgbd;
        }
        /* Each data type took the record that was its own only. */
        EXPECT_EQ(texte(b, types[18], "type_base", "gabarit"), "lu 0");
    });
    EXPECT_TRUE(run.corps_execute);
}
