/*
** What a table box shows, without drawing it: the default presentation of a
** new diagram against the grid the display options address, its compiled
** programs, the rows and values they give for a small table, presentations
** that name nothing, the display options, and the formatters' texts.
*/
#include "tests/modeller/screens/ecran_test.h"

#include "modeller/relational/edition.h"
#include "modeller/relational/presentation/presentation.h"
#include "modeller/relational/relationnel.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/occs_listes.h"
#include "platform/base/erreur.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace et;

// The join's return value is dropped and x starts zeroed, so a caller that needs a linked object
// must test the result itself, as the first test does with ii_est_nul.
ii suivre(const ii& o, const char* c, const char* a)
{
    ii x{};
    bdut_join(base(), &o, attr(c, a), &x);
    return x;
}

// Adds an occurrence of the concept and attaches it to the model's schema. The concept must have a
// le_repres_velq attribute; a user hangs from the project instead and is therefore added by hand
// further down. Callers run it inside a transaction, either directly or through boite_creer.
ii ajouter(const modele& m, const char* c)
{
    ii x{};
    bdut_add(base(), &x, comp(c));
    lier(x, attr(c, "le_repres_velq"), m.schema);
    return x;
}

/* A diagram added to the model, as a user adds one, and the presentation it receives. */
ii contenu_du_modele(const modele& m, ii* diagramme = nullptr)
{
    // No contenu is created or linked here: the one returned is whatever the diagram's le_contenu
    // leads to once the transaction has ended. That makes it a check of what adding a diagram does
    // by itself. The diagram is handed back through the optional pointer.
    ii d{};
    transaction([&] {
        bdut_add(base(), &d, comp("diagramme"));
        lier(d, attr("diagramme", "le_repres_velq"), m.schema);
    });
    if (diagramme) *diagramme = d;
    return suivre(d, "diagramme", "le_contenu");
}

// A sub-zone's attribute is an untyped pointer to either a stored or a calculated attribute, and
// both kinds keep their number in their own structure. The kind has to be tested before the cast.
// 0 stands for no attribute, so a missing one fails a comparison with a grid number rather than
// crashing.
uint32_t numero(const void* a)
{
    if (!a) return 0;
    if (is_good_pm(ctx(), a, MC_attr_calc)) return static_cast<const meta_attr_calc*>(a)->numero;
    return static_cast<const meta_attr*>(a)->numero;
}

std::string imprimer(const zone_rec& z)
{
    std::string sortie;
    // The sink writes into the local string by reference, so it has to be removed before the
    // function returns; a later message would otherwise be written to a dead string.
    err_set_sortie([&](const char* s) { sortie += s; });
    presentation_programme_imprimer(&z);
    err_set_sortie(nullptr);
    return sortie;
}

std::string texte(const bd_valeur& v)
{
    // A null value is told by its flag before any conversion. The marker <null> is the text the
    // tests compare with, which keeps a null distinct from an empty string.
    if (v.flags & BD_VAL_NUL) return "<null>";
    char t[512] = "";
    to_str(ctx(), t, v.type, bd_val(&v));
    return t;
}

// Releases what the values hold before the records go. Each vector filled by zone_valeurs_lire
// passes through here before it is filled again or goes out of scope, since the tests end by
// expecting no block left.
void vider(std::vector<bd_valeur>& v)
{
    for (bd_valeur& x : v) bd_mem_incr_decr(ctx(), &x, 0);
    v.clear();
}

/* A box of the table in the diagram: its graphic and its table level. */
ii boite_creer(const modele& m, const ii& diagramme, const ii& table)
{
    // Two occurrences make a box: the rep_graphique belongs to the diagram, and the rg_table ties
    // that graphic to the table. The rg_table is the one returned because the zone programs start
    // from it: their argument 0 is joined through rg_table.le_table. No surface is set, as nothing
    // is drawn.
    ii rep = ajouter(m, "rep_graphique");
    lier(rep, attr("rep_graphique", "le_diagramme"), diagramme);
    ii boite = ajouter(m, "rg_table");
    lier(boite, attr("rg_table", "le_rep_graphique"), rep);
    lier(boite, attr("rg_table", "le_table"), table);
    return boite;
}

// Ties the loaded presentation to a scope. An ASSERT that fails returns from the lambda at once,
// and the destructor still frees the zones. The identifier is marked null so that the structure
// starts out as holding no presentation.
struct charge {
    presentation p{};
    charge() { p.id.flags = II_NUL; }
    ~charge() { presentation_liberer(&p); }
};

}  // namespace

/* The grid the display options address, sub-zone by sub-zone, in the
** presentation every new diagram receives. */
TEST(Presentation, DefaultPresentationMatchesTheGridAndCompiles)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii d{};
        ii contenu = contenu_du_modele(m, &d);
        // A failed ASSERT leaves only the lambda; the checks on the run's result after it are
        // still made.
        ASSERT_FALSE(ii_est_nul(&contenu));
        charge c;
        // The return value counts the active zones, not the loaded ones: here 2, while four zones
        // are present in the vector. Hidden zones are loaded and compiled like the others, which
        // is why the loop below can check their programs.
        uint32_t actives = presentation_charger(&c.p, &contenu, zone_routine_fournir, attr_routine_fournir, nullptr, 0);
        EXPECT_EQ(actives, 2u) << "indexes and actions start hidden";
        EXPECT_EQ(c.p.forme, 1u);
        // One row per zone in sequence order, one attribute number per sub-zone. The position
        // matters as much as the number, because the display options address cells by it: row 1,
        // position 9 is 20408, the decimals, right after 20407, the length, at position 8.
        const std::vector<std::vector<uint32_t>> grille = {
            {131784, 29301, 22510},
            {20406, 20401, 20409, 20443, 20440, 20441, 410, 504, 20407, 20408, 20413, 20455, 20456},
            {21578, 21503, 21505, 21506},
            {20006},
        };
        ASSERT_EQ(c.p.zones.size(), grille.size());
        for (size_t z = 0; z < grille.size(); ++z) {
            const zone_rec& zone = c.p.zones[z];
            // Zones are numbered from 1 and sub-zones from 0, so zones[1] has sequence 2 while its
            // sous_zones[1] has sequence 1. Code that addresses a cell by sequence must keep the
            // two bases apart.
            EXPECT_EQ(zone.sequence, z + 1);
            EXPECT_FALSE(zone.invalide) << z;
            EXPECT_NE(zone.programme, nullptr) << z;
            ASSERT_EQ(zone.sous_zones.size(), grille[z].size()) << z;
            for (size_t s = 0; s < grille[z].size(); ++s) {
                const sous_zone_rec& sz = zone.sous_zones[s];
                SCOPED_TRACE("zone " + std::to_string(z) + " sub-zone " + std::to_string(s));
                EXPECT_EQ(sz.sequence, s);
                EXPECT_EQ(numero(sz.attribut), grille[z][s]);
                const zone_attr_formateur* ligne = formateur_trouver(grille[z][s]);
                ASSERT_NE(ligne->numero, 0u) << "every shown attribute has its row in the formatter table";
                // A row of the formatter table may leave its formatter null. The loaded sub-zone
                // then still gets a callable one, so code that formats a cell need not test for
                // null.
                if (ligne->formateur) EXPECT_EQ(sz.formateur, ligne->formateur);
                else EXPECT_NE(sz.formateur, nullptr) << "the default formatter";
            }
        }
        EXPECT_EQ(c.p.zones[1].filtre, &colonne_filtre) << "the columns zone filters its rows";
        EXPECT_NE(c.p.zones[1].bloc, 0u);
        EXPECT_EQ(c.p.zones[0].filtre, nullptr);
        EXPECT_EQ(c.p.zones[1].sous_zones[9].combine, 1u) << "the decimals follow the length";
        EXPECT_EQ(c.p.zones[0].gap_haut, 54);
        EXPECT_EQ(c.p.zones[0].gap_bas, 81);
        EXPECT_EQ(c.p.zones[0].hauteur_vide, 200);
        // The search skips the two hidden zones at the end and stops at the columns. 22525 is no
        // cell of the grid: it belongs to the zone's path, and the broken presentations below use
        // the same number as a step argument.
        EXPECT_EQ(numero(presentation_zone_derniere(&c.p)), 22525u) << "the last active zone: the columns";

        /* One step: its target in argument 2, the box copied into argument 1. */
        EXPECT_EQ(imprimer(c.p.zones[0]),
                  "PROG DEBUT =========== 3 ================\n"
                  "bd_join, bd_arg(0), a.rg_table.le_table, bd_arg(2)\n"
                  "bd_dupl, bd_arg(1), bd_arg(0)\n"
                  "PROG FIN   =============================\n"
                  "PROG DEBUT =========== 7 ================\n"
                  "bd_consulter, bd_arg(0), a.table.categorie, bd_arg(2)\n"
                  "bd_dupl, bd_arg(1), bd_arg(0)\n"
                  "bd_consulter, bd_arg(0), a.table.est_maitresse, bd_arg(4)\n"
                  "bd_dupl, bd_arg(3), bd_arg(0)\n"
                  "bd_consulter, bd_arg(0), a.table.nom, bd_arg(6)\n"
                  "bd_dupl, bd_arg(5), bd_arg(0)\n"
                  "PROG FIN   =============================\n");
        /* Three steps: a temporary, then arguments 1 and 2; the outer join of the index. */
        std::string indexes = imprimer(c.p.zones[2]);
        EXPECT_NE(indexes.find("bd_join, bd_arg(0), a.rg_table.le_table, bd_tmp(0)\n"
                               "bd_sjoin, bd_tmp(0), c.combinaison(le_table,categorie,no_cle), bd_arg(1)\n"
                               "bd_join, bd_arg(1), a.combinaison.le_index, bd_arg(2)\n"
                               ),
                  std::string::npos)
            << indexes;
        EXPECT_NE(indexes.find("bd_consulter, bd_arg(0), ac.index.fnumero, bd_arg(2)\n"), std::string::npos) << indexes;
        /* A sub-zone path of three steps: temporaries before arguments 2k+1 and 2k+2. */
        std::string colonnes = imprimer(c.p.zones[1]);
        // This is sub-zone 7, attribute 504, so its pair is 2*7+1 = 15 and 2*7+2 = 16. The domain
        // goes to a temporary, the base type to argument 15 and its name to argument 16. The last
        // line sets argument 15 back to the row's occurrence, overwriting the base type that was
        // read through it.
        EXPECT_NE(colonnes.find("bd_join, bd_arg(0), a.colonne.le_domaine, bd_tmp(0)\n"
                                
                                "bd_join, bd_tmp(0), a.domaine.le_type_base, bd_arg(15)\n"
                                
                                "bd_consulter, bd_arg(15), a.type_base.nom, bd_arg(16)\n"
                                "bd_dupl, bd_arg(15), bd_arg(0)\n"),
                  std::string::npos)
            << colonnes;
        // The columns are reached through the pair (le_table, sequence), and this is what makes
        // the rows come out by sequence when the program runs.
        EXPECT_NE(colonnes.find("bd_sjoin, bd_arg(1), c.colonne(le_table,sequence), bd_arg(2)\n"), std::string::npos)
            << colonnes;

        /* The programs run: a box of a table lists its columns in order, with their values. */
        ii t = table(m, "ORDERS");
        // B is created before A but gets the higher sequence, 20 against 10. Rows listed in order
        // of creation would put B first and fail the checks below.
        ii b = colonne(m, t, "B"), a = colonne(m, t, "A");
        ii boite{};
        transaction([&] {
            poser(b, "colonne", "sequence", 20);
            poser(a, "colonne", "sequence", 10);
            poser(a, "colonne", "longueur", 10);
            boite = boite_creer(m, d, t);
        });
        std::vector<zone_ligne> lignes;
        zone_lignes_lire(base(), &c.p.zones[1], &boite, &lignes);
        ASSERT_EQ(lignes.size(), 2u);
        EXPECT_EQ(lignes[0].occurrence.objet, a.objet);
        EXPECT_EQ(lignes[1].occurrence.objet, b.objet);
        // The owner of a row is the object its last step started from: the table for a column,
        // reached through box, table, column. In the name zone the path has a single step, so the
        // owner there is the box itself.
        EXPECT_EQ(lignes[0].proprietaire.objet, t.objet);
        std::vector<bd_valeur> valeurs;
        zone_valeurs_lire(base(), &c.p.zones[1], &a, &valeurs);
        // There is one value per sub-zone, hidden ones included, and the index is the position in
        // the grid: 2 is the name, 6 the domain name, 8 the length. A column without a domain
        // still gets its value at 6, a null one, so the later positions do not shift.
        ASSERT_EQ(valeurs.size(), 13u);
        EXPECT_EQ(texte(valeurs[2]), "A");
        EXPECT_EQ(texte(valeurs[8]), "10");
        EXPECT_EQ(texte(valeurs[6]), "<null>") << "no domain: the outer join reads nothing";
        vider(valeurs);
        zone_lignes_lire(base(), &c.p.zones[0], &boite, &lignes);
        ASSERT_EQ(lignes.size(), 1u);
        EXPECT_EQ(lignes[0].proprietaire.objet, boite.objet);
        zone_valeurs_lire(base(), &c.p.zones[0], &lignes[0].occurrence, &valeurs);
        EXPECT_EQ(texte(valeurs[2]), "ORDERS");
        vider(valeurs);
        zone_lignes_lire(base(), &c.p.zones[2], &boite, &lignes);
        // The table was given no combinaison, and index rows are reached through them.
        EXPECT_TRUE(lignes.empty()) << "no key, no index row";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The display options switch places of the grid; hiding the indexes also
** takes away the line under the columns when the actions are hidden too. */
TEST(Presentation, DisplayOptionsSwitchZonesSeparatorsAndCells)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii d{};
        ii contenu = contenu_du_modele(m, &d);
        charge c;
        presentation_charger(&c.p, &contenu, zone_routine_fournir, attr_routine_fournir, nullptr, 0);
        ASSERT_EQ(c.p.zones.size(), 4u);
        // The options start at zero, so whatever is not set here is switched off by the call,
        // whatever the loaded presentation showed before. Three zones stay active: name, columns
        // and indexes.
        presentation_options o{};
        o.s_index_montre = 1;
        o.s_ndx_cat_montre = 1;
        o.s_longueur_montre = 1;
        o.s_nul_poss_montre = 1;
        presentation_options_appliquer(&c.p, &o);
        EXPECT_EQ(c.p.nb_zones_actives, 3u);
        EXPECT_TRUE(c.p.zones[2].active);
        EXPECT_TRUE(c.p.zones[1].ligne);
        EXPECT_FALSE(c.p.zones[2].ligne) << "a line under the indexes only when actions follow";
        EXPECT_TRUE(c.p.zones[2].sous_zones[2].active);
        EXPECT_FALSE(c.p.zones[2].sous_zones[3].active);
        // Counts the flags afresh, to compare them with the count the zone stores. A change that
        // switches a sub-zone without updating nb_sous_zones_actives fails here.
        auto actives = [&](uint32_t z) {
            uint32_t n = 0;
            for (const sous_zone_rec& s : c.p.zones[z].sous_zones) n += s.active;
            return n;
        };
        EXPECT_EQ(c.p.zones[1].nb_sous_zones_actives, actives(1)) << "the count follows the flags";
        EXPECT_FALSE(c.p.zones[1].sous_zones[6].active) << "domain";
        EXPECT_TRUE(c.p.zones[1].sous_zones[8].active) << "length";
        EXPECT_TRUE(c.p.zones[1].sous_zones[2].combine) << "no naming setting: the name joins the markers";
        o.s_action_montre = 1;
        // Applies one named option instead of the whole set. The value is read from the structure,
        // so the field must be changed before the call. With actions shown, a zone now follows the
        // indexes and their line appears.
        presentation_option_appliquer(&c.p, &o, "s_action_montre");
        EXPECT_EQ(c.p.nb_zones_actives, 4u);
        EXPECT_TRUE(c.p.zones[2].ligne);
        // Both fields are cleared before either option is applied. Only the state after the two
        // calls is checked: two active zones, and no line under the columns since nothing is shown
        // below them.
        o.s_index_montre = o.s_action_montre = 0;
        presentation_option_appliquer(&c.p, &o, "s_index_montre");
        presentation_option_appliquer(&c.p, &o, "s_action_montre");
        EXPECT_FALSE(c.p.zones[2].active);
        EXPECT_FALSE(c.p.zones[1].ligne) << "the separator of the hidden zones goes";
        EXPECT_EQ(c.p.nb_zones_actives, 2u);
        o.s_prefix_col_alig = 1;
        o.nommage_colonne = 2;
        // The whole set is applied again with aligned markers and column naming 2. The naming
        // cells are then no longer joined: sub-zone 1 stands apart and sub-zone 2 is active, while
        // without a naming setting sub-zone 2 was combined with the markers.
        presentation_options_appliquer(&c.p, &o);
        EXPECT_EQ(c.p.zones[1].sous_zones[0].justification, 2u);
        EXPECT_FALSE(c.p.zones[1].sous_zones[1].combine);
        EXPECT_TRUE(c.p.zones[1].sous_zones[2].active);
        EXPECT_EQ(c.p.zones[1].nb_sous_zones_actives, actives(1));
        EXPECT_EQ(c.p.zones[1].sous_zones.back().derniere_active, 1u) << "the stored mark stays";

        /* Showing indexes gives the indexed-key marker its number. */
        ii x{};
        {
            ii f{};
            ii_enum e;
            ii_enum_debut(base(), &e, 0, &d, attr("diagramme", "les_fonte"), &f);
            // The loop runs to the end without leaving early, and the enumeration is closed before
            // the transaction that may add a font is opened. x stays null when the diagram has no
            // font of that number.
            while (ii_enum_suivant(&e))
                if (lire_texte(f, attr("fonte", "numero")) == "10160") x = f;
            ii_enum_fin(&e);
        }
        transaction([&] {
            // The font is added only when the diagram lacks it, so the check does not depend on
            // what a new diagram holds. The prefix is set to a known text either way.
            if (ii_est_nul(&x)) {
                x = ajouter(m, "fonte");
                lier(x, attr("fonte", "le_diagramme"), d);
                poser(x, "fonte", "numero", 10160);
            }
            ecrire_texte(x, attr("fonte", "prefix"), "X");
        });
        transaction([&] { presentation_index_prefixe(base(), &d); });
        EXPECT_EQ(lire_texte(x, attr("fonte", "prefix")), "X%0");
        // A second run must find the %0 already in place: a prefix that grew at each call would
        // read X%0%0.
        transaction([&] { presentation_index_prefixe(base(), &d); });
        EXPECT_EQ(lire_texte(x, attr("fonte", "prefix")), "X%0") << "once";

        /* The naming mode changes the attribute a sub-zone reads. */
        transaction([&] { zone_attribut_trouver(base(), &contenu, 2, 1, 20411); });
        // The attribute was changed in the model, and the loaded presentation does not follow by
        // itself: it has to be loaded again. The cell was addressed by sequences, zone 2 and
        // sub-zone 1, which is zones[1].sous_zones[1] here; it read 20401 until then.
        presentation_charger(&c.p, &contenu, zone_routine_fournir, attr_routine_fournir, nullptr, 0);
        EXPECT_EQ(numero(c.p.zones[1].sous_zones[1].attribut), 20411u);
        EXPECT_EQ(numero(c.p.zones[1].sous_zones[2].attribut), 20409u) << "only that sub-zone";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A presentation comes from a model file: what it names may not exist. */
TEST(Presentation, WhatNamesNothingGivesEmptyZonesAndCells)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii d{}, contenu{}, boite{}, t = table(m, "T");
        contenu_du_modele(m, &d);
        struct pas {
            uint32_t commande, argument;
        };
        // One zone with a single cell: the steps that lead from the box to the rows, the steps
        // that lead from a row to the value, and which of the two is expected to come out empty. A
        // faulty zone and a faulty cell are separate outcomes, hence two flags.
        struct cas_zone {
            const char* quoi;
            std::vector<pas> acces;
            uint32_t acces_by_vec;
            std::vector<pas> cellule;
            bool zone_vide, cellule_vide;
        };
        // The sound case is the reference: 22210 leads from the box to its table and 22510 reads
        // the table's name. The others depart from it at one point. For instance 20409, a column's
        // name, is a valid cell by itself, but not where the zone's rows are tables.
        const std::vector<cas_zone> cas = {
            {"a zone step of command 9", {{2, 22210}, {9, 22525}}, 0, {{1, 20409}}, true, false},
            {"a zone step of command 0", {{0, 22210}}, 0, {{1, 22510}}, true, false},
            {"a zone step naming no attribute", {{2, 22210}, {6, 999999}}, 0, {{1, 20409}}, true, false},
            {"a read step before the end", {{1, 22210}, {2, 22525}}, 0, {{1, 20409}}, true, false},
            {"a step of another concept", {{2, 22525}}, 0, {{1, 20409}}, true, false},
            {"a vector zone without provider", {}, 1, {{2, 22210}, {1, 22510}}, true, false},
            {"a cell naming no attribute", {{2, 22210}}, 0, {{1, 888888}}, false, true},
            {"a cell of command 3", {{2, 22210}}, 0, {{3, 22510}}, false, true},
            {"a cell read on the wrong concept", {{2, 22210}}, 0, {{1, 20409}}, false, true},
            {"a sound zone", {{2, 22210}}, 0, {{1, 22510}}, false, false},
            {"a zone without path: the box, its cell through its own path", {}, 0, {{2, 22210}, {1, 22510}}, false, false},
        };
        transaction([&] {
            contenu = ajouter(m, "contenu");
            ecrire_texte(contenu, attr("contenu", "nom"), "Broken");
            poser(contenu, "contenu", "forme", 40);
            // The box lies in a diagram whose own presentation is a different one. It serves only
            // as the starting point for reading rows; the presentation under test is loaded
            // directly from contenu.
            boite = boite_creer(m, d, t);
            uint32_t sequence = 0;
            for (const cas_zone& x : cas) {
                ii z = ajouter(m, "zone");
                lier(z, attr("zone", "le_contenu"), contenu);
                // Sequences follow the order of the cases, so zones[i] after loading is cas[i].
                // The checks below rely on this pairing.
                poser(z, "zone", "sequence", ++sequence);
                poser(z, "zone", "gap", 101);
                // Written only for the vector case. The last case has no steps either but leaves
                // this attribute alone, and so gives the box as its row instead of nothing.
                if (x.acces_by_vec) poser(z, "zone", "acces_by_vec", 1);
                uint32_t n = 0;
                for (const pas& p : x.acces) {
                    ii a = ajouter(m, "acces_zone");
                    lier(a, attr("acces_zone", "le_zone"), z);
                    poser(a, "acces_zone", "sequence", ++n);
                    poser(a, "acces_zone", "commande", p.commande);
                    poser(a, "acces_zone", "argument", p.argument);
                }
                ii s = ajouter(m, "sous_zone");
                lier(s, attr("sous_zone", "le_zone"), z);
                poser(s, "sous_zone", "sequence", 0);
                // The cell's steps are numbered from 1 again; the counter has just served the
                // zone's steps.
                n = 0;
                for (const pas& p : x.cellule) {
                    ii a = ajouter(m, "acces_sz");
                    lier(a, attr("acces_sz", "le_sous_zone"), s);
                    poser(a, "acces_sz", "sequence", ++n);
                    poser(a, "acces_sz", "commande", p.commande);
                    poser(a, "acces_sz", "argument", p.argument);
                }
            }
        });
        charge c;
        // The count covers all the zones, the broken ones included. A path that cannot be compiled
        // empties its zone at reading time; it does not remove the zone or hide it.
        EXPECT_EQ(presentation_charger(&c.p, &contenu, zone_routine_fournir, attr_routine_fournir, nullptr, 0), cas.size());
        EXPECT_EQ(c.p.forme, 1u) << "a shape out of range is drawn as kind 1";
        ASSERT_EQ(c.p.zones.size(), cas.size());
        for (size_t i = 0; i < cas.size(); ++i) {
            SCOPED_TRACE(cas[i].quoi);
            zone_rec& z = c.p.zones[i];
            std::vector<zone_ligne> lignes;
            zone_lignes_lire(base(), &z, &boite, &lignes);
            EXPECT_EQ(lignes.empty(), cas[i].zone_vide);
            EXPECT_EQ(z.gap_haut, 50);
            EXPECT_EQ(z.gap_bas, 50) << "the odd unit is dropped";
            ASSERT_EQ(z.sous_zones.size(), 1u);
            std::vector<bd_valeur> valeurs;
            // A zone without rows has no occurrence to offer, so the table takes its place. The
            // call must still give one value for the one cell, whatever state the zone is in.
            zone_valeurs_lire(base(), &z, lignes.empty() ? &t : &lignes[0].occurrence, &valeurs);
            ASSERT_EQ(valeurs.size(), 1u);
            // Checked for broken zones too: a faulty zone path leaves the attribute of its cell in
            // place, and only a faulty cell path clears it.
            EXPECT_EQ(z.sous_zones[0].attribut == nullptr, cas[i].cellule_vide);
            // The text is compared only where a real row was read. With the table standing in, a
            // cell that reads a column's name would have nothing meaningful to show.
            if (!cas[i].zone_vide) {
                EXPECT_EQ(texte(valeurs[0]) == "<null>", cas[i].cellule_vide) << texte(valeurs[0]);
            }
            vider(valeurs);
        }
        /* Something else than a presentation loads nothing. */
        EXPECT_EQ(presentation_charger(&c.p, &t, nullptr, nullptr, nullptr, 0), 0u);
        EXPECT_TRUE(c.p.zones.empty());
        /* Loading again frees what the first load made. */
        presentation_charger(&c.p, &contenu, nullptr, nullptr, nullptr, 0);
        // The routine providers are null this time. The number of zones does not depend on them.
        EXPECT_EQ(c.p.zones.size(), cas.size());
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The index zone the model upgrade adds keeps the grid's places. */
TEST(Presentation, UpgradeIndexZoneKeepsTheGrid)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii contenu{};
        transaction([&] {
            contenu = ajouter(m, "contenu");
            ecrire_texte(contenu, attr("contenu", "nom"), "Old");
            // The zone comes entirely from this call; the test itself adds nothing but a named
            // contenu for it to be attached to.
            occs_listes_charger(base(), nullptr, nullptr, 21388, 21393, &m.schema, &contenu);
        });
        charge c;
        presentation_charger(&c.p, &contenu, zone_routine_fournir, attr_routine_fournir, nullptr, 0);
        ASSERT_EQ(c.p.zones.size(), 1u);
        const zone_rec& z = c.p.zones[0];
        // The zone is alone, at index 0 of the vector, yet keeps sequence 3, the indexes' place in
        // the default grid. Its four cells are also the ones of that grid, in the same order. Code
        // that looks for a zone must not take its index for its sequence.
        EXPECT_EQ(z.sequence, 3u);
        EXPECT_TRUE(z.ligne);
        EXPECT_FALSE(z.invalide);
        ASSERT_EQ(z.sous_zones.size(), 4u);
        const uint32_t attendus[] = {21578, 21503, 21505, 21506};
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(numero(z.sous_zones[i].attribut), attendus[i]) << i;
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

namespace {

/* The window's display elements as a new diagram has them: group two from list 21009. */
std::vector<element_affichage> elements_defaut()
{
    // Elements below 25 are simply shown, with no prefix and style 0. From 25 on, each takes six
    // strings of the list: for k = 31, j is (31-25)*6 = 36, the style is string 39 and the prefix
    // string 40. In the style text, the third character is the style digit and the fourth tells
    // whether the element is shown: "0031" would give style 3, shown, and "003" style 3, hidden.
    std::vector<element_affichage> e(ELEMENTS_NB);
    for (uint32_t k = 0; k < ELEMENTS_NB; ++k) {
        e[k].montre = 1;
        if (k < 25) continue;
        uint32_t j = (k - 25) * 6;
        char style[16] = "", prefixe[64] = "";
        sys_get_str_ind2(ctx(), nullptr, style, sizeof style, 21009, j + 3);
        sys_get_str_ind2(ctx(), nullptr, prefixe, sizeof prefixe, 21009, j + 4);
        e[k].prefixe = prefixe;
        e[k].montre = std::strlen(style) > 3 && style[3] == '1';
        e[k].style = std::strlen(style) > 2 && style[2] >= '0' && style[2] <= '9' ? uint32_t(style[2] - '0') : 0;
    }
    return e;
}

/* A cell formatted as a layout would: the value's text in, the formatter's text out. */
struct cellule {
    // The formatter runs inside the constructor, so the object is complete as soon as it exists.
    // f.bloc points into the object itself and the destructor empties f, so a cellule must not be
    // copied: the copy would point at the first one's bloc and f would be emptied twice.
    format_rec f{};
    colonne_bloc bloc{};
    uint32_t reponse = 0;
    cellule(format_fenetre* fen, const ii& occ, uint32_t attribut, const char* valeur, uint32_t sequence_sz = 0)
    {
        f.occurrence = occ;
        f.attribut = bd_pmattr_from_numero_tf(ctx(), static_cast<const meta_comp*>(nullptr), attribut, bd_tool_filter(ctx()));
        f.bloc = &bloc;
        std::strcpy(f.texte, valeur);
        // The formatter is chosen by the same provider the tests pass to presentation_charger, so
        // a case goes through the formatter a loaded presentation would use for that attribute.
        zone_formateur z = attr_routine_fournir(f.attribut, 0);
        reponse = z(fen, &f, sequence_sz);
    }
    ~cellule() { format_rec_vider(&f); }
    std::string texte() const { return f.texte; }
};

}  // namespace

/* Markers, lengths, NULL, templates and names, from a table of cases on a
** table with a primary key, a foreign key of direction 2 and a sort. */
TEST(Formateurs, MarkersAndValueTextsOfTheTableBox)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii a = colonne(m, t, "A"), b = colonne(m, t, "B"), c = colonne(m, t, "C"), d = colonne(m, t, "D");
        ii action{};
        transaction([&] {
            for (const ii& x : {a, b, c, d}) poser(x, "colonne", "null_poss", 0);
            poser(a, "colonne", "longueur", 10);
            poser(b, "colonne", "null_poss", 1);
            ii parent = ajouter(m, "table"), connecteur = ajouter(m, "connecteur");
            ecrire_texte(parent, attr("table", "nom"), "PARENT");
            ii direction = ajouter(m, "direction"), retour = ajouter(m, "direction");
            // The connector has one direction each way, and each names the other as its source.
            // The foreign key below hangs from the one that goes from T to its parent.
            for (auto [x, de, vers] : {std::tuple{direction, t, parent}, std::tuple{retour, parent, t}}) {
                lier(x, attr("direction", "le_connecteur"), connecteur);
                lier(x, attr("direction", "le_table"), de);
                lier(x, attr("direction", "le_table_etran"), vers);
            }
            lier(direction, attr("direction", "le_direction_src"), retour);
            lier(retour, attr("direction", "le_direction_src"), direction);
            // The direction is number 2 while the foreign key gets number 7. The expected marker
            // FK2 therefore proves that the number shown comes from the direction and not from the
            // key.
            poser(direction, "direction", "numero", 2);
            // Creates a key of T with its member columns, each with a flag for ascending order.
            // Members are numbered 10, 20, 30 in the order given. Only a foreign key is linked to
            // a direction.
            auto cle = [&](uint32_t categorie, uint32_t no, std::vector<std::pair<ii, uint32_t>> membres) {
                ii k = ajouter(m, "combinaison");
                lier(k, attr("combinaison", "le_table"), t);
                poser(k, "combinaison", "categorie", categorie);
                poser(k, "combinaison", "no_cle", no);
                if (categorie == CLE_ETRANGERE) lier(k, attr("combinaison", "le_direction"), direction);
                uint32_t sequence = 0;
                for (auto& [col, asc] : membres) {
                    ii x = ajouter(m, "comb_coln");
                    lier(x, attr("comb_coln", "le_combinaison"), k);
                    lier(x, attr("comb_coln", "le_colonne"), col);
                    poser(x, "comb_coln", "sequence", sequence += 10);
                    poser(x, "comb_coln", "tri_ascendant", asc);
                }
            };
            // A is in the primary key and in the foreign key, so its cell has to carry two
            // markers. The three other columns belong only to the sort, where D is third and
            // descending.
            cle(CLE_IDENTIFIANTE, 0, {{a, 1}});
            cle(CLE_ETRANGERE, 7, {{a, 1}});
            cle(CLE_RELATION, 1, {{b, 1}, {c, 1}, {d, 0}});
            action = ajouter(m, "action");
            lier(action, attr("action", "le_table"), t);
            ecrire_texte(action, attr("action", "nom"), "Audit");
            ecrire_texte(action, attr("action", "pre_condition"), "x > 0");
        });
        std::vector<element_affichage> elements = elements_defaut();
        format_fenetre fen{};
        fen.base = base();
        // The window refers to the vector's storage without copying it. Changes made to the
        // elements later in the test are seen at once by the next cell, but the vector must not be
        // resized while fen is in use.
        fen.elements = elements.data();
        fen.options.s_no_dir_mon = 1;
        fen.options.s_colonne_montre = fen.options.s_ident_montre = fen.options.s_cle_etran_montre = 1;
        struct cas {
            const char* quoi;
            ii occurrence;
            uint32_t attribut;
            const char* valeur;
            const char* attendu;
        };
        // The length cell is given only the text 10, yet closes its parenthesis because column A
        // has no decimals: the formatter looks at the occurrence besides the text. The decimals
        // cell has then nothing left to write.
        const cas table_cas[] = {
            {"primary key and foreign key 2", a, 20406, "1", "<0>FK2 "},
            {"a sort's first member, ascending", b, 20406, "0", "1An "},
            {"a sort's third member, descending", d, 20406, "0", "3D "},
            {"length 10, decimals null", a, 20407, "10", "(10)"},
            {"the decimals of length 10", a, 20408, "", ""},
            {"no length", b, 20407, "", ""},
            {"not null", a, 20413, "0", "NOT NULL"},
            {"null", b, 20413, "1", "NULL"},
            {"a template", a, 20456, "x", "'x'"},
            {"a quoted template", a, 20456, "'y'", "'y'"},
            {"a unique index", a, 21506, "1", "Unique"},
            {"an index not unique", a, 21506, "0", "Not Unique"},
            {"an action with a pre-condition", action, 20006, "Audit", "pre:Audit"},
            {"a domain name without reference", a, 410, "Money", "Money"},
        };
        for (const cas& x : table_cas) {
            SCOPED_TRACE(x.quoi);
            cellule cel(&fen, x.occurrence, x.attribut, x.valeur);
            EXPECT_EQ(cel.texte(), x.attendu);
        }
        /* Markers are runs in their elements' fonts; the name cell takes their style. */
        {
            cellule cel(&fen, a, 20406, "1");
            ASSERT_NE(cel.f.runs_longueurs, nullptr);
            // The run lengths add up to the whole text: 3 for <0>, 3 for FK2 and 1 for the blank
            // make the 7 characters. A marker that changes length must change its run with it.
            EXPECT_EQ(*cel.f.runs_longueurs, (std::vector<uint32_t>{3, 3, 1}));
            EXPECT_EQ(cel.bloc.style, elements[32].style | elements[31].style | elements[25].style);
        }
        /* Key numbers off: one foreign-key marker without its number. */
        fen.options.s_no_dir_mon = 0;
        EXPECT_EQ(cellule(&fen, a, 20406, "1").texte(), "<0>FK ");
        /* Aligned markers carry no separating blank. */
        fen.options.s_prefix_col_alig = 1;
        EXPECT_EQ(cellule(&fen, d, 20406, "0").texte(), "3D");
        /* The column filter: A is a foreign key, C only sorted. */
        fen.options = presentation_options{};
        fen.options.s_cle_etran_montre = 1;
        // The filter takes a cell already filled for the column, so the name cell is formatted
        // first. It answers 1 for a column to list and 0 for one to leave out.
        auto listee = [&](const ii& col) {
            cellule cel(&fen, col, 20409, "");
            return colonne_filtre(&fen, &cel.f);
        };
        EXPECT_EQ(listee(a), 1u);
        EXPECT_EQ(listee(c), 0u);
        // C is in neither the primary nor the foreign key, and only the general option brings it
        // in.
        fen.options.s_colonne_montre = 1;
        EXPECT_EQ(listee(c), 1u);
        /* The second box of a table shown twice; a category picture; no SuperView list. */
        fen.options.numeroter_doubles = 1;
        fen.numero_boite = fen.nb_boites = 2;
        EXPECT_EQ(cellule(&fen, t, 22510, "T").texte(), "T (2/2)");
        // The picture replaces the value: the raw text 1 goes in and an empty text comes out, with
        // the picture's number in pixmap_ids.
        cellule fait(&fen, t, 131784, "1");
        EXPECT_EQ(fait.f.pixmap, 1u);
        EXPECT_EQ(fait.f.pixmap_ids[0], 9951u);
        EXPECT_EQ(fait.texte(), "");
        EXPECT_EQ(cellule(&fen, t, 29301, "0").f.supprimer, 1u);
        char non_unique[64] = "";
        // Ties the text expected from the index cell above to the string resource it is compared
        // with.
        sys_get_str2(ctx(), nullptr, non_unique, sizeof non_unique, 21130);
        EXPECT_STREQ(non_unique, "Not Unique");
        /* The super-table marker: names compared by the window's naming attribute. */
        ii super = table(m, "TSUPER");
        // The two tables differ by name, T against TSUPER, but share a coded name. The same pair
        // thus gives a marker or none, depending only on the attribute the window names by.
        transaction([&] {
            lier(t, attr("table", "le_table_su"), super);
            ecrire_texte(t, attr("table", "nom_code"), "SAME");
            ecrire_texte(super, attr("table", "nom_code"), "SAME");
        });
        fen.options = presentation_options{};
        // With every prefix cleared, nothing but element 46 can put a marker in front of the name.
        for (element_affichage& e : elements) e.prefixe.clear();
        elements[46].montre = 1;
        elements[46].prefixe = "~";
        fen.attribut_nom = nullptr;
        EXPECT_EQ(cellule(&fen, t, 22510, "T").texte(), "~ T") << "names that differ";
        fen.attribut_nom = attr("table", "nom_code");
        EXPECT_EQ(cellule(&fen, t, 22511, "SAME").texte(), "SAME") << "the same coded name";
        /* The owner is named by the window's naming attribute, as the table is. */
        transaction([&] {
            // The owner's two names differ so that the result tells which one was read. The marker
            // of the super-table is switched off afterwards, leaving the owner as the only text
            // before the table's name.
            ii proprio{};
            bdut_add(base(), &proprio, comp("user"));
            lier(proprio, attr("user", "le_projet"), m.projet);
            ecrire_texte(proprio, attr("user", "nom"), "Owner");
            ecrire_texte(proprio, attr("user", "nom_code"), "OWN");
            lier(t, attr("table", "le_user"), proprio);
        });
        elements[46].montre = 0;
        fen.options.proprietaire_montre = 1;
        EXPECT_EQ(cellule(&fen, t, 22511, "SAME").texte(), "OWN.SAME") << "owner by its coded name";
        fen.attribut_nom = nullptr;
        EXPECT_EQ(cellule(&fen, t, 22510, "T").texte(), "Owner.T") << "owner by its name";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* New tables follow the name generator; row lengths are held at 65535. */
TEST(Table, NewNamesRowLengthAndViewPages)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        auto sans_nom = [&] {
            ii t{};
            // The name is read only after the transaction has ended, when the table has received
            // it.
            transaction([&] { t = ajouter(m, "table"); });
            return t;
        };
        EXPECT_EQ(lire_texte(sans_nom(), attr("table", "nom")), "Table-1") << "the first table of a model";
        for (const char* nom : {"B", "C", "D"}) table(m, nom);
        /* Five tables with the new one: the generator starts after 4. */
        ii cinquieme = sans_nom();
        EXPECT_EQ(lire_texte(cinquieme, attr("table", "nom")), "Table-5");
        table(m, "Table-7");
        // Six tables exist by then, so the seventh would be Table-7. That name was just given to
        // another table, and the generator moves on to 8.
        EXPECT_EQ(lire_texte(sans_nom(), attr("table", "nom")), "Table-8") << "7 is taken";
        EXPECT_EQ(lire_texte(cinquieme, attr("table", "est_vue")), "0");

        ii t = table(m, "WIDE");
        ii c1 = colonne(m, t, "C1"), c2 = colonne(m, t, "C2"), c3 = colonne(m, t, "C3");
        transaction([&] {
            poser(c1, "colonne", "longueur", 40000);
            poser(c2, "colonne", "longueur", 30000);
        });
        // 40000 + 30000 makes 70000, above the limit, so 65535 is stored.
        EXPECT_EQ(lire_texte(t, attr("table", "longueur")), "65535");
        transaction([&] { poser(c2, "colonne", "longueur", 1000); });
        // 40000 + 1000: the total is added up again from the columns. Taking the difference of
        // 29000 off the held value would give 36535 instead, so the stored length must not be used
        // as a base.
        EXPECT_EQ(lire_texte(t, attr("table", "longueur")), "41000");
        transaction([&] { bdut_detruire(base(), &c1); });
        EXPECT_EQ(lire_texte(t, attr("table", "longueur")), "1000") << "a deleted column counts no more";
        (void)c3;

        meta_page page{};
        // The first word is the question and the second the page it is about. The same array and
        // page serve all the checks that follow, which change only the question code or the page
        // number. An answer of 1 means that the page is left out.
        intptr_t message[4] = {82, reinterpret_cast<intptr_t>(&page), 0, 0};
        page.no_ressource = 11007;
        EXPECT_EQ(zoq_obj_table(&t, message), 0) << "not a view";
        // T stays a view from here on, and the checks on its column C2 below depend on it.
        transaction([&] { poser(t, "table", "est_vue", 1); });
        EXPECT_EQ(zoq_obj_table(&t, message), 1);
        page.no_ressource = 11001;
        EXPECT_EQ(zoq_obj_table(&t, message), 0);

        /* A view's column opens on none of the derivation, action, rule or physical pages. */
        for (auto [id, attendu] : {std::pair{11022, 1}, std::pair{11213, 1}, std::pair{11208, 1}, std::pair{11425, 1},
                                   std::pair{11600, 1}, std::pair{11999, 1}, std::pair{11001, 0}, std::pair{12000, 0}}) {
            page.no_ressource = uint32_t(id);
            // 11600 and 11999 are both left out while 12000 is not, which pins the upper edge of
            // the group.
            EXPECT_EQ(zoq_obj_colonne(&c2, message), attendu) << id;
        }

        /* Pages and commands that do not apply to a table. */
        message[0] = 87;
        for (auto [id, attendu] : {std::pair{22657, 1}, std::pair{11021, 0}, std::pair{11044, 1}, std::pair{11001, 0}}) {
            page.no_ressource = uint32_t(id);
            EXPECT_EQ(zoq_obj_table(&t, message), attendu) << id;
        }
        /* A column's popups: the Delphi pages by the work mode, the other target families' pages left out. */
        for (auto [id, attendu] : {std::pair{11209, 1}, std::pair{11600, 1}, std::pair{11021, 0}, std::pair{11044, 1},
                                   std::pair{11001, 0}}) {
            page.no_ressource = uint32_t(id);
            EXPECT_EQ(zoq_obj_colonne(&c3, message), attendu) << id;
        }

    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The "shown" check box of a table: ticked by default while new objects join the diagram. */
TEST(Table, ShownDefaultFollowsTheDiagramSetting)
{
    qor_run r = qor_lancer({}, [] {
        // The returned model is not used; the call is there because the default is answered from
        // the state of a model that exists. No table is passed either, since the value is wanted
        // before there is one.
        nouveau();
        meta_element element{};
        element.pmattr_calc = bd_pmattr_calc_from_numero(ctx(), comp("table"), 29303);
        ASSERT_NE(element.pmattr_calc, nullptr);
        /* As the screens send it: the answer is written through the third word. */
        const char* texte = nullptr;
        intptr_t message[4] = {90, reinterpret_cast<intptr_t>(&element), reinterpret_cast<intptr_t>(&texte), 0};
        // The answer 1 says that a default was given. The text itself comes back as a pointer,
        // which the test reads but does not free.
        EXPECT_EQ(zoq_obj_table(nullptr, message), 1);
        ASSERT_NE(texte, nullptr);
        EXPECT_STREQ(texte, "1");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A link choice among tables: views are no candidates.  (The shared list
** preparation keeps its program for the whole run: no count of blocks here.) */
TEST(Table, LinkChoicesOfferNoViews)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "V"), autre = table(m, "T");
        transaction([&] { poser(t, "table", "est_vue", 1); });
        /* A link choice among tables: views are no candidates. */
        meta_table candidats{};
        // Static storage keeps the name valid after the lambda has returned, unlike candidats,
        // which refers to it.
        static char nom_candidats[] = "t18table";
        candidats.nom = nom_candidats;
        candidats.pmcomp = const_cast<meta_comp*>(comp("table"));
        occ_liste_descripteur descripteur{};
        lien_message lien{};
        // The code is given twice, here and in the first word of the message, and the two must
        // agree.
        lien.code = 83;
        lien.table = &candidats;
        lien.descripteur = &descripteur;
        intptr_t choix[2] = {83, reinterpret_cast<intptr_t>(&lien)};
        // The result of this call is not its return value but the filter it leaves in the
        // descriptor. The filter is then called directly, once on the view and once on an ordinary
        // table, so a filter that refuses everything would also fail.
        EXPECT_EQ(zoq_obj_table(nullptr, choix), 0);
        ASSERT_NE(descripteur.filtre, nullptr);
        EXPECT_EQ(descripteur.filtre(&t, nullptr), 0) << "a view";
        EXPECT_EQ(descripteur.filtre(&autre, nullptr), 1);
    });
    EXPECT_EQ(r.statut, 0);
}
