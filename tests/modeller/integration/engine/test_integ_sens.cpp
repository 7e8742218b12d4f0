/*
** Integration in both directions over a schema with one occurrence of each
** kind a table carries (columns, a key with its index, a format, values, a
** connector, a view): the super-schema carried down into an empty
** sub-schema, changed there and carried back up, each time compared with
** its source descriptor by descriptor, every occurrence linked to the one it
** came from, and a second run finding nothing left to do.
*/
#include "integ_test.h"

#include "modeller/shell/textes_meta.h"

#include <algorithm>
#include <cstring>

using namespace essai_integ;

namespace {

/* A primary key on columns of a table, with its index. */
ii cle_primaire(deux_schemas& s, char cote, const std::string& table, std::initializer_list<std::string> colonnes)
{
    bd_log_garde g(s.b, "key");
    // The maps of the fixture are keyed by side letter, table and column, as in "S.T2;--" and
    // "S.T2;--.X". at() throws when the entry is absent, so the table and its columns must have
    // been made before the key.
    const std::string t = std::string(1, cote) + "." + table;
    ii k{}, x{};
    bdut_add(s.b, &k, mf::comp("combinaison"));
    lier(s.b, k, "combinaison", "le_repres_velq", s.schema_de(cote));
    lier(s.b, k, "combinaison", "le_table", s.t.at(t));
    texte_poser(s.b, k, "combinaison", "nom", "PK");
    entier_poser(s.b, k, "combinaison", "categorie", 0);
    entier_poser(s.b, k, "combinaison", "no_cle", 0);
    // The step is added before the value is stored: the first column gets 10 and the second 20.
    // For {"B", "A"}, B holds 10 and A holds 20, an order that differs from the one the table's
    // columns were given in.
    uint32_t seq = 0;
    for (const std::string& c : colonnes) {
        ii mb{};
        bdut_add(s.b, &mb, mf::comp("comb_coln"));
        lier(s.b, mb, "comb_coln", "le_repres_velq", s.schema_de(cote));
        lier(s.b, mb, "comb_coln", "le_combinaison", k);
        lier(s.b, mb, "comb_coln", "le_colonne", s.c.at(t + "." + c));
        entier_poser(s.b, mb, "comb_coln", "sequence", seq += 10);
    }
    bdut_add(s.b, &x, mf::comp("index"));
    lier(s.b, x, "index", "le_repres_velq", s.schema_de(cote));
    lier(s.b, x, "index", "le_combinaison", k);
    texte_poser(s.b, x, "index", "nom", "IX_" + table);
    // Key and index point at each other. schema_texte reaches the index from the key through this
    // link, so without it the index would drop out of the text.
    lier(s.b, k, "combinaison", "le_index", x);
    g.fin();
    bd_log_reset(s.b);
    return k;
}

/* One occurrence as text: each descriptor the integration compares, as shown. */
std::string decrire(uint32_t ligne, const ii& o, const std::string& retrait)
{
    // The row supplies both the component's name and the list of descriptors to show, so a
    // descriptor added to the integration's own table enters this comparison without a change
    // here.
    const integ_ligne_nom& l = integ_descripteurs_noms()[ligne];
    std::string r = retrait + l.comp + ":";
    // strncmp gives 0 when the name starts with "les_", which leaves member lists out; their
    // members are written by schema_texte instead. A descriptor that attr_si does not find for the
    // component is passed over too.
    for (const integ_descr_nom& d : l.compares)
        if (std::strncmp(d.nom, "les_", 4) && shell::attr_si(l.comp, d.nom))
            r += std::string(" ") + d.nom + "=" + valeur_texte(o, l.comp, d.nom);
    return r + "\n";
}

/* A whole side as text, in an order that does not depend on the occurrences' numbers. */
std::string schema_texte(deux_schemas& s, char cote)
{
    // Each table or connector becomes one block holding the text of its members, and blocks are
    // sorted whole. Sorting single lines instead would hide a column that had moved from one table
    // to another.
    std::vector<std::string> blocs;
    auto trier_joindre = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        std::string r;
        for (const std::string& x : v) r += x;
        return r;
    };
    for (const ii& t : s.essai_sch_membres(s.schema_de(cote), "repres_velq", "les_table")) {
        std::vector<std::string> sous;
        for (const ii& c : s.essai_sch_membres(t, "table", "les_colonne")) {
            std::string x = decrire(INTEG_COLONNE, c, "  ");
            // Formats and values are appended in the order the member list gives them, unlike the
            // columns, which are sorted; both sides must therefore list them alike. The literal
            // rows 25 and 26 depend on the order of the table behind integ_descripteurs_noms.
            for (const ii& f : s.essai_sch_membres(c, "colonne", "les_svw_format")) x += decrire(25, f, "    ");
            for (const ii& v : s.essai_sch_membres(c, "colonne", "les_valeur_col"))
                x += "    " + texte(s.b, v, "valeur_col", "valeur") + decrire(26, v, " ");
            sous.push_back(x);
        }
        for (const ii& k : s.essai_sch_membres(t, "table", "les_combinaison")) {
            std::string x = decrire(INTEG_COMBINAISON, k, "  ");
            // A key member is shown by its sequence and the name of its column, since the column's
            // occurrence differs from one side to the other.
            for (const ii& mb : s.essai_sch_membres(k, "combinaison", "les_comb_coln"))
                x += "    " + valeur_texte(mb, "comb_coln", "sequence") + " " +
                     texte(s.b, suivre(s.b, mb, "comb_coln", "le_colonne"), "colonne", "nom") + "\n";
            // A key without an index adds nothing here, so an index present on one side alone
            // makes the two texts differ.
            ii ix = suivre(s.b, k, "combinaison", "le_index");
            if (!ii_est_nul(&ix)) x += decrire(INTEG_INDEX, ix, "    ");
            sous.push_back(x);
        }
        // The view mark is written by hand next to the compared descriptors, so that losing it
        // shows whether or not the table's row lists it.
        blocs.push_back(decrire(INTEG_TABLE, t, "") + "  view=" + valeur_texte(t, "table", "est_vue") + "\n" +
                        trier_joindre(sous));
    }
    for (const ii& cn : s.essai_sch_membres(s.schema_de(cote), "repres_velq", "les_connecteur")) {
        std::vector<std::string> sous;
        for (const ii& d : s.essai_sch_membres(cn, "connecteur", "les_direction"))
            sous.push_back(decrire(INTEG_DIRECTION, d, "  ") + "    " +
                           texte(s.b, suivre(s.b, d, "direction", "le_table"), "table", "nom") + " > " +
                           texte(s.b, suivre(s.b, d, "direction", "le_table_etran"), "table", "nom") + "\n");
        blocs.push_back(decrire(INTEG_CONNECTEUR, cn, "") + trier_joindre(sous));
    }
    return trier_joindre(blocs);
}

/* The occurrences of the sub-schema not derived from one of the super-schema. */
std::vector<std::string> non_derives(deux_schemas& s)
{
    std::vector<std::string> r;
    // An occurrence counts as derived when its link leads to one owned by the super-schema. A null
    // link fails, and so does a link into another schema; the null test comes first so that the
    // owner is looked up from a real occurrence. Names are collected rather than numbers, to make
    // a failed comparison readable.
    auto voir = [&](const ii& o, const char* comp, const char* lien, const std::string& nom) {
        ii su = suivre(s.b, o, comp, lien);
        if (ii_est_nul(&su) || suivre(s.b, su, comp, "le_repres_velq").objet != s.super.objet) r.push_back(nom);
    };
    for (const ii& t : s.essai_sch_membres(s.sous, "repres_velq", "les_table")) {
        const std::string n = texte(s.b, t, "table", "nom");
        voir(t, "table", "le_table_su", n);
        for (const ii& c : s.essai_sch_membres(t, "table", "les_colonne")) {
            voir(c, "colonne", "le_colonne_su", n + "." + texte(s.b, c, "colonne", "nom"));
            for (const ii& f : s.essai_sch_membres(c, "colonne", "les_svw_format"))
                voir(f, "svw_format", "le_svw_format_su", n + " format " + texte(s.b, f, "svw_format", "checktext"));
        }
        for (const ii& k : s.essai_sch_membres(t, "table", "les_combinaison"))
            voir(k, "combinaison", "le_combinaison_su", n + " key");
    }
    for (const ii& cn : s.essai_sch_membres(s.sous, "repres_velq", "les_connecteur"))
        for (const ii& d : s.essai_sch_membres(cn, "connecteur", "les_direction"))
            voir(d, "direction", "le_direction_su", texte(s.b, cn, "connecteur", "nom"));
    return r;
}

}  // namespace

TEST(IntegrationDirections, DownIntoAnEmptySubSchemaThenBackUpGivesEachSideTheOther)
{
    lancer([&] {
        deux_schemas s;
        // The names and the notice carry quotes, accents, semicolons and comment marks, which have
        // to come through both directions unchanged.
        ii t1 = s.table('S', "Entrée \"q\"", {"A:10", "B:20", "C"});
        s.table('S', "T2;--", {"X", "Y"});
        ii vue = s.table('S', "Vue", {"X"});
        {
            // The inner braces end this guard's life before cle_primaire opens one of its own.
            bd_log_garde g(s.b, "descriptors");
            entier_poser(s.b, vue, "table", "est_vue", 1);
            texte_poser(s.b, t1, "table", "alias", "alias 'x'");
            texte_poser(s.b, t1, "table", "notice", "/* comment */ -- line ; drop");
            entier_poser(s.b, s.c.at("S.Entrée \"q\".A"), "colonne", "null_poss", 0);
            g.fin();
            bd_log_reset(s.b);
        }
        cle_primaire(s, 'S', "Entrée \"q\"", {"B", "A"});
        cle_primaire(s, 'S', "T2;--", {"X"});
        s.connecteur('S', "R1", "Entrée \"q\"", "T2;--");
        const ii a = s.c.at("S.Entrée \"q\".A");
        // Two values that differ only by case: a match that ignored case would take them for one,
        // and the texts of the two sides would no longer agree.
        membre_colonne(s, 'S', a, "valeur_col", "valeur", "y", "description", "lower", 10);
        membre_colonne(s, 'S', a, "valeur_col", "valeur", "Y", "description", "upper", 20);
        membre_colonne(s, 'S', a, "svw_format", "checktext", "F", "fontname", "Courier", 0);

        /* Down: the sub-schema is the derived side, the destination. */
        integ_requete bas = s.requete();
        // The option and the two schemas change together. The request made by default has the
        // sub-schema as its source and derived side; here the derived side is the destination, so
        // the option has to be cleared.
        bas.options &= ~INTEG_O_SOURCE_DERIVEE;
        bas.schema_source = s.super;
        bas.schema_destination = s.sous;
        accepter_dialogues(2);
        auto [res, rapport] = integrer(bas);
        EXPECT_EQ(res, 1);
        EXPECT_EQ(schema_texte(s, 'U'), schema_texte(s, 'S')) << rapport;
        // Equal texts do not prove the links, because a copy made without them would read the
        // same.
        EXPECT_EQ(non_derives(s), std::vector<std::string>{});

        /* Changed in the sub-schema: a column renamed and moved first, a key
        ** member dropped, a format renamed, a value added, a table added, the
        ** connector renamed. */
        ii tu = suivre(s.b, s.sous, "repres_velq", "les_table");
        for (const ii& t : s.essai_sch_membres(s.sous, "repres_velq", "les_table"))
            if (texte(s.b, t, "table", "nom") == "Entrée \"q\"") tu = t;
        {
            bd_log_garde g(s.b, "changes");
            for (const ii& c : s.essai_sch_membres(tu, "table", "les_colonne")) {
                std::string n = texte(s.b, c, "colonne", "nom");
                if (n == "C") {
                    // With its name and its sequence both changed, this column can be tied to C of
                    // the super-schema by its derivation link but no longer by its name. The copy
                    // in n still holds the old name for the test that follows.
                    texte_poser(s.b, c, "colonne", "nom", "C déplacée");
                    entier_poser(s.b, c, "colonne", "sequence", 5);
                }
                if (n == "A")
                    for (const ii& f : s.essai_sch_membres(c, "colonne", "les_svw_format"))
                        if (texte(s.b, f, "svw_format", "checktext") == "F")
                            texte_poser(s.b, f, "svw_format", "checktext", "F'2");
            }
            // The key came down as B then A; removing A leaves B alone, and the run upwards must
            // then delete a member on the super-schema's side.
            for (const ii& k : s.essai_sch_membres(tu, "table", "les_combinaison"))
                for (const ii& mb : s.essai_sch_membres(k, "combinaison", "les_comb_coln"))
                    if (texte(s.b, suivre(s.b, mb, "comb_coln", "le_colonne"), "colonne", "nom") == "A")
                        bdut_detruire(s.b, &mb);
            for (const ii& cn : s.essai_sch_membres(s.sous, "repres_velq", "les_connecteur"))
                texte_poser(s.b, cn, "connecteur", "nom", "R1 renommé");
            g.fin();
            bd_log_reset(s.b);
        }
        for (const ii& c : s.essai_sch_membres(tu, "table", "les_colonne"))
            if (texte(s.b, c, "colonne", "nom") == "A") membre_colonne(s, 'U', c, "valeur_col", "valeur", "N", "description", "no", 30);
        // This table starts in the sub-schema, yet after the run upwards it must be the derived
        // one, linked to the table created from it; non_derives checks that below.
        s.table('U', "Nouvelle", {"Z"});

        /* Up: the sub-schema is the derived side, the source. */
        integ_requete haut = s.requete();
        accepter_dialogues(2);
        auto [res2, rapport2] = integrer(haut);
        EXPECT_EQ(res2, 1);
        EXPECT_EQ(schema_texte(s, 'S'), schema_texte(s, 'U')) << rapport2;
        EXPECT_EQ(non_derives(s), std::vector<std::string>{});
        // The heading names the format by its former text, F. The values then follow with the
        // source's first, F'2, and the replaced one, F, after it.
        EXPECT_TRUE(contient(rapport2, "- - NewEra column format \"F\" modified\n\tchecktext\tF'2\tF\n")) << rapport2;

        /* Nothing is left to do either way. */
        for (bool descendre : {false, true}) {
            // The copy of bas keeps its swapped schemas and cleared option, but that request has
            // already served for a run, so the report is set to null and the scope taken from a
            // fresh request.
            integ_requete r = descendre ? bas : s.requete();
            r.rapport = nullptr;
            r.portee = s.requete().portee;
            accepter_dialogues(2);
            auto [res3, rapport3] = integrer(r);
            EXPECT_EQ(res3, 1);
            // The tab is looked for as well because the report sets off descriptor values with
            // tabs, as in the format's line above; one tab is enough to betray a difference.
            EXPECT_FALSE(contient(rapport3, " added\n") || contient(rapport3, " deleted\n") ||
                         contient(rapport3, " modified\n") || contient(rapport3, "\t"))
                << (descendre ? "down" : "up") << ":\n" << rapport3;
        }
    });
}
