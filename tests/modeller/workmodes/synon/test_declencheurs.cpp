/*
** The Synon/2E triggers: the bridge dates of tables and common items that
** changes stamp, and the validity bit of schemas that changes clear; both
** stay still while an import or the dictionary synchronisation runs.
*/
#include "synon_test.h"

using namespace essai;

namespace {

// Each date test first sets the stamps to a known old day, makes one small change in its own
// transaction, and after fin() compares the stamps with today's date or the old one. A second
// table or item that must not move usually serves as the control. The validity test works the same
// way on the schema's word instead of a date. The import and synchronisation flags are globals
// shared with the triggers, so each block that raises one must lower it again before the next
// change is tested.
constexpr int64_t MAINTENANT = 1700000000;   /* 14 November 2023 */

// Holds the clock still for the life of the object, so the date a trigger stamps and the date the
// test computes cannot fall on two sides of midnight. The destructor removes the fixed clock, even
// when an ASSERT ends the run early.
struct horloge_figee {
    horloge_figee() { sys_set_maintenant([] { return MAINTENANT; }); }
    ~horloge_figee() { sys_set_maintenant(nullptr); }
};

// Unlike validite, this asks for no null flag, so an unset date is not told apart; the tests write
// a known date beforehand.
uint32_t date_de(bd_base* b, const ii& o, const char* c, const char* a) { return cpt::lire_entier(b, &o, attr(c, a)); }

/* Writes the bridge dates back to an old day, with no trigger stamping. */
void dates_vieillir(scene_cles& s, std::initializer_list<ii> tables, std::initializer_list<ii> items = {})
{
    // The flag covers the writes and fin(), and drops only afterwards. It is set to 0 rather than
    // to its former value, so a call made in the middle of a simulated import would end that
    // import.
    sdf_import_en_cours = 1;
    bd_log_garde t(s.b, "dates");
    for (const ii& x : tables) entier_poser(s.b, x, "table", "date_pont", date_ancienne());
    for (const ii& x : items) entier_poser(s.b, x, "item_commun", "s_date_pont", date_ancienne());
    t.fin();
    sdf_import_en_cours = 0;
}

// Opens no transaction of its own: the caller must hold one. With a null domaine the item stays
// without a domain, out of reach of changes that travel through domains.
ii item_creer(scene_cles& s, const char* nom, const ii* domaine)
{
    ii i{};
    bdut_add(s.b, &i, mf::comp("item_commun"));
    lier(s.b, i, "item_commun", "le_projet", s.m.projet);
    texte_poser(s.b, i, "item_commun", "nom", nom);
    if (domaine) lier(s.b, i, "item_commun", "le_domaine", *domaine);
    return i;
}

}  // namespace

TEST(SynonDates, ColonnesEtTablesEstampillentLeurTable)
{
    horloge_figee h;
    qor_run r = lancer([] {
        scene_cles s;
        const uint32_t aujourdhui = today_to_pkdate(qor_ctx());
        // Both tables are aged but only the parent's column is renamed, so tq shows that the stamp
        // does not spread.
        dates_vieillir(s, {s.tp, s.tq});
        {
            bd_log_garde t(s.b, "renommer");
            texte_poser(s.b, s.p[1], "colonne", "nom", "PNAME");
            texte_poser(s.b, s.p[1], "colonne", "nom", "PLABEL");
            t.fin();
        }
        EXPECT_EQ(date_de(s.b, s.tp, "table", "date_pont"), aujourdhui);
        EXPECT_EQ(date_de(s.b, s.tq, "table", "date_pont"), date_ancienne());

        /* A date the transaction wrote itself is left as written. */
        dates_vieillir(s, {s.tp});
        {
            bd_log_garde t(s.b, "import");
            // The day after the old date differs both from the old date and from today, so the
            // value read back tells which write won. The rename that follows would stamp the table
            // by itself.
            entier_poser(s.b, s.tp, "table", "date_pont", date_ancienne() + 1);
            texte_poser(s.b, s.tp, "table", "nom", "PARENT");
            t.fin();
        }
        EXPECT_EQ(date_de(s.b, s.tp, "table", "date_pont"), date_ancienne() + 1);

        /* While an SDF import runs nothing is stamped. */
        dates_vieillir(s, {s.tq});
        // Raised before the transaction opens and lowered after fin(), so no part of the change is
        // seen outside the import.
        sdf_import_en_cours = 1;
        {
            bd_log_garde t(s.b, "importer");
            texte_poser(s.b, s.tq, "table", "notice", "imported");
            t.fin();
        }
        sdf_import_en_cours = 0;
        EXPECT_EQ(date_de(s.b, s.tq, "table", "date_pont"), date_ancienne());

        /* A deleted column stamps the table it was in. */
        dates_vieillir(s, {s.tq});
        {
            bd_log_garde t(s.b, "supprimer");
            bdut_detruire(s.b, &s.q[1]);
            t.fin();
        }
        EXPECT_EQ(date_de(s.b, s.tq, "table", "date_pont"), aujourdhui);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SynonDates, TypesDeBaseEtTypesDeFichier)
{
    horloge_figee h;
    qor_run r = lancer([] {
        scene_cles s;
        const uint32_t aujourdhui = today_to_pkdate(qor_ctx());
        ii type{}, dom1{}, dom2{}, i1{}, i2{}, i3{}, type_fichier{}, type_donnees{};
        {
            bd_log_garde t(s.b, "items");
            ii sgbd{};
            bdut_add(s.b, &sgbd, mf::comp("sgbd"));
            lier(s.b, sgbd, "sgbd", "le_projet", s.m.projet);
            // The same number as TARGET ID in the definition that cible_synon_poser writes.
            entier_poser(s.b, sgbd, "sgbd", "id", 16);
            bdut_add(s.b, &type, mf::comp("type_base"));
            lier(s.b, type, "type_base", "le_projet", s.m.projet);
            lier(s.b, type, "type_base", "le_sgbd", sgbd);
            texte_poser(s.b, type, "type_base", "nom", "CHA");
            // Two domains on one base type, each with its own item: renaming the type has to go
            // from the type through every domain to reach I1 and I2. I3 has no domain and is the
            // control.
            for (ii* d : {&dom1, &dom2}) {
                bdut_add(s.b, d, mf::comp("domaine"));
                lier(s.b, *d, "domaine", "le_projet", s.m.projet);
                lier(s.b, *d, "domaine", "le_type_base", type);
                lier(s.b, *d, "domaine", "le_sgbd", sgbd);
            }
            texte_poser(s.b, dom1, "domaine", "nom", "D1");
            texte_poser(s.b, dom2, "domaine", "nom", "D2");
            i1 = item_creer(s, "I1", &dom1);
            i2 = item_creer(s, "I2", &dom2);
            i3 = item_creer(s, "I3", nullptr);
            for (auto [c, nom] : {std::pair{&type_fichier, "s/2e file type"}, std::pair{&type_donnees, "S/2E DATA TYPE"}}) {
                bdut_add(s.b, c, mf::comp("caracter_cplt"));
                lier(s.b, *c, "caracter_cplt", "le_projet", s.m.projet);
                texte_poser(s.b, *c, "caracter_cplt", "nom", nom);
                entier_poser(s.b, *c, "caracter_cplt", "no_composante", 22500);
            }
            t.fin();
        }
        // Comes after the creations, so that nothing they stamped can be taken for the effect of
        // the rename.
        dates_vieillir(s, {s.tp, s.tq}, {i1, i2, i3});
        {
            bd_log_garde t(s.b, "type");
            texte_poser(s.b, type, "type_base", "nom", "CHAR");
            t.fin();
        }
        EXPECT_EQ(date_de(s.b, i1, "item_commun", "s_date_pont"), aujourdhui);
        EXPECT_EQ(date_de(s.b, i2, "item_commun", "s_date_pont"), aujourdhui);
        EXPECT_EQ(date_de(s.b, i3, "item_commun", "s_date_pont"), date_ancienne());

        /* A file type value stamps its table, whatever the case of the field's name; another field does not. */
        {
            bd_log_garde t(s.b, "valeurs");
            bd_valeur v{};
            valeur_chaine_set(&v, "REF");
            // Set again after each valeur_chaine_set, so the value carries the attribute's type
            // whatever the text call left there.
            v.type = attr("val_car_cplt", "valeur")->pmtype;
            occ_index_creer_maj(s.b, &v, &type_fichier, &s.tp, &s.m.projet);
            valeur_chaine_set(&v, "CHA");
            v.type = attr("val_car_cplt", "valeur")->pmtype;
            occ_index_creer_maj(s.b, &v, &type_donnees, &s.tq, &s.m.projet);
            t.fin();
        }
        EXPECT_EQ(date_de(s.b, s.tp, "table", "date_pont"), aujourdhui);
        EXPECT_EQ(date_de(s.b, s.tq, "table", "date_pont"), date_ancienne());
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SynonDates, DirectionsSansCardinaliteUnNeTouchentRien)
{
    horloge_figee h;
    qor_run r = lancer([] {
        scene_cles s;
        // c_q is the child end; le_direction_src leads from it to the opposite end of the same
        // relationship.
        const ii retour = suivre(s.b, s.c_q, "direction", "le_direction_src");
        dates_vieillir(s, {s.tc, s.tq});
        {
            bd_log_garde t(s.b, "notice");
            texte_poser(s.b, retour, "direction", "notice", "many orders");
            t.fin();
        }
        // Both ends are checked, since a stamp on either table would be an effect of the parent
        // end's notice.
        EXPECT_EQ(date_de(s.b, s.tc, "table", "date_pont"), date_ancienne());
        EXPECT_EQ(date_de(s.b, s.tq, "table", "date_pont"), date_ancienne());
        /* The child end's own change stamps its table. */
        {
            bd_log_garde t(s.b, "notice");
            texte_poser(s.b, s.c_q, "direction", "notice", "one customer");
            t.fin();
        }
        EXPECT_EQ(date_de(s.b, s.tc, "table", "date_pont"), today_to_pkdate(qor_ctx()));
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SynonValidite, LesChangementsEffacentLeBitDesSchemas)
{
    qor_run r = lancer([] {
        scene_cles s;
        // Writes the word in a finished transaction of its own, so the change under test starts
        // from a stored value.
        auto poser = [&](uint32_t mot) {
            bd_log_garde t(s.b, "valider");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_est_valide_ga", mot);
            t.fin();
        };
        poser(3);
        {
            bd_log_garde t(s.b, "renommer");
            texte_poser(s.b, s.c[0], "colonne", "nom", "CKEY");
            t.fin();
        }
        // Only the bit of value 2 goes: 3 is 2 + 1 and leaves 1, so the other bit must survive the
        // change.
        EXPECT_EQ(validite(s.b, s.m.schema), 1);

        /* A domain belongs to the project: every schema of it loses the bit. */
        ii dom{};
        {
            bd_log_garde t(s.b, "domaine");
            bdut_add(s.b, &dom, mf::comp("domaine"));
            // The project is the domain's only link and no column uses it, so the schema can be
            // reached through the project alone.
            lier(s.b, dom, "domaine", "le_projet", s.m.projet);
            texte_poser(s.b, dom, "domaine", "nom", "AMOUNT");
            t.fin();
        }
        // Set after the domain exists; otherwise its creation, not the new length, could be what
        // clears the bit.
        poser(2);
        {
            bd_log_garde t(s.b, "longueur");
            entier_poser(s.b, dom, "domaine", "longueur", 12);
            t.fin();
        }
        EXPECT_EQ(validite(s.b, s.m.schema), 0);

        /* The dictionary synchronisation changes nothing of it. */
        poser(2);
        dico_synchro_en_cours = 1;
        {
            bd_log_garde t(s.b, "synchro");
            texte_poser(s.b, s.tp, "table", "nom", "PP");
            t.fin();
        }
        dico_synchro_en_cours = 0;
        EXPECT_EQ(validite(s.b, s.m.schema), 2);

        /* An unset word stays unset. */
        {
            bd_log_garde t(s.b, "effacer");
            bd_valeur v{};
            v.type = attr("repres_velq", "s_est_valide_ga")->pmtype;
            // Writes a null, not a zero. validite gives -1 for null and 0 for a stored zero, so a
            // trigger that cleared the bit by storing 0 would show up below.
            v.flags = BD_VAL_NUL;
            bdut_modifier(s.b, &s.m.schema, attr("repres_velq", "s_est_valide_ga"), &v);
            t.fin();
        }
        {
            bd_log_garde t(s.b, "renommer");
            texte_poser(s.b, s.tq, "table", "nom", "QQ");
            t.fin();
        }
        EXPECT_EQ(validite(s.b, s.m.schema), -1);
    });
    EXPECT_EQ(r.statut, 0);
}
