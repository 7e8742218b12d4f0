/*
** The final pass of an integration: a foreign key made on a table whose
** parent is left as it is still references the parent's key (paired on
** demand), down to its key entries; a foreign key whose referenced key does
** not exist in the destination is not left referencing nothing.
*/
#include "integ_test.h"

#include <tuple>

using namespace essai_integ;

namespace {

ii cle_ajouter(deux_schemas& s, char cote, const std::string& table, uint32_t categorie, const std::string& colonne,
               ii* entree)
{
    const ii& schema = s.schema_de(cote);
    ii k{};
    bdut_add(s.b, &k, mf::comp("combinaison"));
    lier(s.b, k, "combinaison", "le_repres_velq", schema);
    lier(s.b, k, "combinaison", "le_table", s.t.at(std::string(1, cote) + "." + table));
    entier_poser(s.b, k, "combinaison", "categorie", categorie);
    entier_poser(s.b, k, "combinaison", "no_cle", categorie == 0 ? 0 : 1);
    bdut_add(s.b, entree, mf::comp("comb_coln"));
    lier(s.b, *entree, "comb_coln", "le_repres_velq", schema);
    lier(s.b, *entree, "comb_coln", "le_combinaison", k);
    lier(s.b, *entree, "comb_coln", "le_colonne", s.c.at(std::string(1, cote) + "." + table + "." + colonne));
    entier_poser(s.b, *entree, "comb_coln", "sequence", 10);
    return k;
}

/* The super-schema has P(ID) with its primary key when `pk_destination`,
** and C(ID, PID); the sub-schema derives both tables (and the key), and
** adds a connector from P to C with C's foreign key on PID referencing
** P's key, entry by entry. */
struct parent_enfant {
    deux_schemas s;
    ii pk_s{}, pk_s_entree{}, cn{};

    explicit parent_enfant(bool pk_destination)
    {
        s.table('S', "P", {"ID"});
        s.table('S', "C", {"ID", "PID"});
        if (pk_destination) {
            bd_log_garde g(s.b, "pk");
            pk_s = cle_ajouter(s, 'S', "P", 0, "ID", &pk_s_entree);
            g.fin();
        }
        s.table('U', "P", {"ID"}, true);
        s.table('U', "C", {"ID", "PID"}, true);
        cn = s.connecteur('U', "R1", "P", "C");
        bd_log_garde g(s.b, "fk");
        ii pk_entree{}, fk_entree{};
        ii pk = cle_ajouter(s, 'U', "P", 0, "ID", &pk_entree);
        if (pk_destination) lier(s.b, pk, "combinaison", "le_combinaison_su", pk_s);
        ii fk = cle_ajouter(s, 'U', "C", 1, "PID", &fk_entree);
        ii enfant{};
        for (const ii& d : s.essai_sch_membres(cn, "connecteur", "les_direction"))
            if (essai_sch::entier(s.b, d, "direction", "est_enfant")) enfant = d;
        lier(s.b, fk, "combinaison", "le_direction", enfant);
        lier(s.b, fk, "combinaison", "le_combinaison_cv", pk);
        lier(s.b, fk_entree, "comb_coln", "le_comb_coln_cv", pk_entree);
        g.fin();
        bd_log_reset(s.b);
    }

    /* Only the child table and the connector are integrated: P stays as it is. */
    std::pair<int, std::string> integrer_enfant()
    {
        integ_requete r = s.requete(INTEG_O_CLES_ETRANGERES | INTEG_O_AUTO | INTEG_O_RESTREINT);
        r.tables = {s.t.at("U.C")};
        r.connecteurs = {cn};
        bd_log_debut_nommer(s.b, "caller");
        return integrer(r);
    }

    std::vector<ii> cles_etrangeres() const
    {
        std::vector<ii> v;
        for (const ii& k : s.essai_sch_membres(s.t.at("S.C"), "table", "les_combinaison"))
            if (essai_sch::entier(s.b, k, "combinaison", "categorie") == 1) v.push_back(k);
        return v;
    }
};

}  // namespace

TEST(IntegrationFinalPass, AForeignKeyReferencesTheKeyOfAParentLeftAsItIs)
{
    lancer([&] {
        parent_enfant x(true);
        auto [res, rapport] = x.integrer_enfant();
        ASSERT_EQ(res, 1) << rapport;
        std::vector<ii> fks = x.cles_etrangeres();
        ASSERT_EQ(fks.size(), 1u) << rapport;
        EXPECT_EQ(suivre(x.s.b, fks[0], "combinaison", "le_combinaison_cv").objet, x.pk_s.objet)
            << "the parent's key was paired when the foreign key needed it";
        std::vector<ii> entrees = x.s.essai_sch_membres(fks[0], "combinaison", "les_comb_coln");
        ASSERT_EQ(entrees.size(), 1u);
        EXPECT_EQ(suivre(x.s.b, entrees[0], "comb_coln", "le_colonne").objet, x.s.c.at("S.C.PID").objet);
        EXPECT_EQ(suivre(x.s.b, entrees[0], "comb_coln", "le_comb_coln_cv").objet, x.pk_s_entree.objet)
            << "and so were its key entries";
        EXPECT_EQ(x.s.essai_sch_membres(x.s.t.at("S.P"), "table", "les_combinaison").size(), 1u)
            << "the parent left as it is gained no key";
    });
}

TEST(IntegrationFinalPass, AForeignKeyWhoseReferencedKeyIsMissingIsNotLeftDangling)
{
    lancer([&] {
        parent_enfant x(false);
        auto [res, rapport] = x.integrer_enfant();
        ASSERT_EQ(res, 1) << rapport;
        EXPECT_TRUE(x.cles_etrangeres().empty()) << "a foreign key referencing no key is deleted";
        EXPECT_TRUE(x.s.essai_sch_membres(x.s.t.at("S.P"), "table", "les_combinaison").empty())
            << "the parent left as it is gained no key";
        EXPECT_EQ(x.s.essai_sch_membres(x.s.super, "repres_velq", "les_connecteur").size(), 1u)
            << "the connector itself is integrated";
        EXPECT_LT(x.s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
    });
}
