/* Values as text: an occurrence identified by its owner chain and its keys,
** cut at the stop concepts; choices by their labels; a buffer never
** overrun; a growing handle sized to its text; the values before the
** current transaction; and the dump of occurrences to "bd_dump.txt". */
#include "modelfile_test.h"

namespace {

using namespace essai;

struct essai_coll : modele {
    ii table, colonne;
};

essai_coll preparer()
{
    essai_coll e;
    static_cast<modele&>(e) = modele_creer(1, 1);
    e.table = suivre(e.base, e.schema, "repres_velq", "les_table");
    e.colonne = suivre(e.base, e.table, "table", "les_colonne");
    return e;
}

std::string texte_de(hmem h)
{
    if (!h) return "<none>";
    std::string t = static_cast<const char*>(mm_ptr(mf::ctx(), h));
    mm_decr_refc(mf::ctx(), h);
    return t;
}

TEST(Coll, ValuesReadAsTheProgramShowsThem)
{
    qor_run r = lancer([&] {
        essai_coll e = preparer();
        const bd_valeur* table = reinterpret_cast<const bd_valeur*>(&e.table);
        const bd_valeur* colonne = reinterpret_cast<const bd_valeur*>(&e.colonne);
        char t[128];
        /* Identification: the chain stops below the project; with no stop it runs up to it. */
        EXPECT_STREQ(attr_valeur_texte(t, sizeof t, colonne, nullptr, 0), "Untitled1; T1; C1");
        EXPECT_STREQ(attr_valeur_texte(t, sizeof t, colonne, nullptr, 1), "Untitled1; T1; C1");
        coll_etat* s = nullptr;
        coll_ouvrir(&s, 0, 1, 0);
        EXPECT_EQ(texte_de(coll_valeur_texte(s, colonne, nullptr)), "Untitled1; Untitled1; T1; C1");
        /* A link attribute shows the occurrence it reaches; one without a value of its own shows nothing. */
        EXPECT_STREQ(attr_valeur_texte(t, sizeof t, colonne, attr("colonne", "le_table"), 0), "Untitled1; T1");
        EXPECT_STREQ(attr_valeur_texte(t, sizeof t, table, attr("table", "les_colonne"), 0), "");
        /* A choice shows its label; a value outside the domain adds nothing. */
        bd_log_garde g(e.base, "categorie");
        entier_poser(e.base, e.table, "table", "categorie", 1);
        g.fin();
        EXPECT_STREQ(attr_valeur_texte(t, sizeof t, table, attr("table", "categorie"), 0), "Fact");
        bd_log_garde h(e.base, "hors domaine");
        entier_poser(e.base, e.table, "table", "categorie", 7);
        h.fin();
        EXPECT_STREQ(attr_valeur_texte(t, sizeof t, table, attr("table", "categorie"), 0), "");
        /* A caller's buffer is never overrun: the text is cut. */
        char petit[8];
        std::memset(petit, '#', sizeof petit);
        attr_valeur_texte(petit, 6, colonne, nullptr, 0);
        EXPECT_STREQ(petit, "Untit");
        EXPECT_EQ(petit[6], '#');
        /* A growing handle is given back at the text's size. */
        hmem poignee = 0;
        attr_valeur_texte_alloc(&poignee, 0, colonne, nullptr, 0);
        ASSERT_NE(poignee, 0u);
        EXPECT_EQ(mm_get_size(mf::ctx(), poignee), std::strlen("Untitled1; T1; C1") + 1);
        mm_decr_refc(mf::ctx(), poignee);
        /* Old values: as they were before the current transaction. */
        bd_log_debut_nommer(e.base, "renommer");
        texte_poser(e.base, e.table, "table", "nom", "RENAMED");
        bd_valeur nom{};
        bdut_consulter(e.base, &e.table, attr("table", "nom"), &nom);
        EXPECT_EQ(texte_de(coll_valeur_texte(s, &nom, attr("table", "nom"))), "RENAMED");
        bd_valeur deux{};
        bd_log_consulter_pii(e.base, &e.table, attr("table", "nom"), &deux);
        s->anciennes = 1;
        EXPECT_EQ(texte_de(coll_valeur_texte(s, &deux, attr("table", "nom"))), "T1");
        s->anciennes = 0;
        /* Both halves of the log's pair hold a reference. */
        bd_mem_incr_decr(mf::ctx(), &deux, 0);
        bd_new_from_old(mf::ctx(), &deux, &deux);
        bd_mem_incr_decr(mf::ctx(), &deux, 0);
        bd_mem_incr_decr(mf::ctx(), &nom, 0);
        bd_log_rollback(e.base);
        coll_fermer(s);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Coll, TheDumpWritesOccurrencesAttributeByAttribute)
{
    qor_run r = lancer([&] {
        essai_coll e = preparer();
        base_dump(nullptr, e.base, BASE_DUMP_OCC | BASE_DUMP_FICHIER | BASE_DUMP_PROGRESS, &e.table);
        std::string d = lire_fichier("bd_dump.txt");
        EXPECT_EQ(d.substr(0, d.find('\n') + 1), "\tocc:\tUntitled1; Untitled1; T1\t\n");
        EXPECT_NE(d.find("\n\ttable\tname\t[T1]\n"), std::string::npos);
        EXPECT_NE(d.find("\n\ttable\tcolumns\t[----]\n"), std::string::npos) << "a link to many shows its marker";
        EXPECT_NE(d.find("\n\ttable\tcomment\t\n"), std::string::npos) << "a null value shows no brackets";
        base_dump(nullptr, e.base, BASE_DUMP_COMP | BASE_DUMP_FICHIER, mf::comp("colonne"));
        d = lire_fichier("bd_dump.txt");
        EXPECT_EQ(d.substr(0, d.find('\n') + 1), "\tocc:\tUntitled1; Untitled1; T1; C1\t\n");
        /* Without the file bit nothing is written; the state is closed whatever happens. */
        std::remove("bd_dump.txt");
        base_dump(nullptr, e.base, BASE_DUMP_BASE, nullptr);
        EXPECT_EQ(lire_fichier("bd_dump.txt"), "");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A NewEra column extension is identified through its column, a link
** without a key of its own: its text, and the dump of a model holding one. */
TEST(Coll, AnOccurrenceKeyedByALinkWithoutAKeyOfItsOwnIsShownAndDumped)
{
    qor_run r = lancer([&] {
        essai_coll e = preparer();
        bd_log_garde g(e.base, "extension");
        ii ext{};
        bdut_add(e.base, &ext, mf::comp("svw_colext"));
        lier(e.base, ext, "svw_colext", "le_repres_velq", e.schema);
        lier(e.base, ext, "svw_colext", "le_colonne", e.colonne);
        texte_poser(e.base, ext, "svw_colext", "label", "Label");
        g.fin();
        char t[128];
        EXPECT_STREQ(attr_valeur_texte(t, sizeof t, reinterpret_cast<const bd_valeur*>(&ext), nullptr, 0),
                     "Untitled1; T1; C1; ");
        std::remove("bd_dump.txt");
        base_dump(nullptr, e.base, BASE_DUMP_BASE | BASE_DUMP_FICHIER, nullptr);
        std::string d = lire_fichier("bd_dump.txt");
        EXPECT_NE(d.find("\tocc:\tUntitled1; Untitled1; T1; C1; \t\n"), std::string::npos) << "the whole model is dumped";
        EXPECT_NE(d.find("[Label]"), std::string::npos);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
