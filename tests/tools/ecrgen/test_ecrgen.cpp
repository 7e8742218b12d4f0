/* The screens generator's hand-page fields: a field of the generated screen
** also shown in a control of a hand page's own dialog, lists only a hand page
** shows, hand pages after the generated ones, buttons acting on a list's link,
** character validators, multi-valued fields and the tables named for them,
** and the settings it refuses, each with its line. */
#include "tools/ecrgen/ecrgen.h"

#include <gtest/gtest.h>

namespace {

/* A concept with a text, a flag, a value list, a long text and owned rows (no naming attribute of
** their own, a link to a named concept, a text, a star link like their owner's, a calculated
** value), of the product's tools; the screen operations. */
const char* const SOURCE = R"(image { outil=DEZ version_outil=370 }
type UINT { define=1 type_oracle=9501 longueur=2 }
type BOOL { define=5 type_oracle=9505 longueur=2 }
type CONN_1 { define=7 type_oracle=9507 longueur=4 flags=0x2 }
type CHAINE { define=8 type_oracle=9508 longueur=4 }
type TEXTE { define=10 type_oracle=9510 longueur=4 }
type CONN_N { define=11 type_oracle=9515 longueur=4 flags=0x2 }
proc ecran_page_exec
proc p
proc p9000
proc ecran_ajouter
proc ecran_ajouter_modifier
proc ecran_modifier
proc ecran_detruire
proc ecran_fermer
proc ecran_annuler
proc ecran_detacher_n
proc chiffres
operation op_detacher_n { nom="_detacher_n" pmproc=ecran_detacher_n card_max=-1 card_min=1 type=7 }
operation op_ajouter { nom="_ajouter" pmproc=ecran_ajouter card_max=-1 card_min=0 type=2 }
operation op_ajouter_modifier { nom="_ajouter_modifier" pmproc=ecran_ajouter_modifier type=11 }
operation op_modifier { nom="_modifier" pmproc=ecran_modifier card_max=-1 card_min=1 type=3 }
operation op_supprimer { nom="_supprimer" pmproc=ecran_detruire card_max=-1 card_min=1 type=4 }
operation op_ok { nom="_ok" pmproc=ecran_fermer }
operation op_annuler { nom="_annuler" pmproc=ecran_annuler }
comp autre { numero=12 tool_filter=0x10000 ppmattr=[] }
comp cible { numero=9 tool_filter=0x2 ppmattr=[cible.les_ligne cible.nom] }
attr cible.nom { pmtype=CHAINE numero=16 tool_filter=0x2 pmcomp=cible }
attr cible.les_ligne { pmtype=CONN_N numero=17 tool_filter=0x2 pmcomp=cible pmdir=cible.les_ligne }
dir cible.les_ligne { pmattr=cible.les_ligne pmcomp_dest=ligne pmcomp_orig=cible pmdir_dest=ligne.la_cible
    tool_filter=0x2 card_max=-1 card_min=0 }
comp fiche { numero=7 tool_filter=0x2 ppmattr=[fiche.actif fiche.genre fiche.le_lot fiche.les_ligne fiche.nom fiche.notice] }
attr fiche.le_lot { pmtype=CONN_1 numero=18 tool_filter=0x2 pmcomp=fiche pmdir=fiche.le_lot }
dir fiche.le_lot { pmattr=fiche.le_lot pmcomp_dest=lot pmcomp_orig=fiche pmdir_dest=lot.les_fiche
    tool_filter=0x2 card_max=1 card_min=0 }
attr fiche.les_ligne { pmtype=CONN_N numero=12 tool_filter=0x2 pmcomp=fiche pmdir=fiche.les_ligne }
dir fiche.les_ligne { pmattr=fiche.les_ligne pmcomp_dest=ligne pmcomp_orig=fiche pmdir_dest=ligne.la_fiche
    tool_filter=0x2 card_max=-1 card_min=0 }
comp ligne { numero=8 tool_filter=0x2 ppmattr=[ligne.la_cible ligne.la_fiche ligne.le_lot ligne.symbole]
    ppmattr_calc=[ligne.fpoids] pmetoile=ligne.le_lot }
attr_calc ligne.fpoids { pmtype=UINT numero=30 pmcomp=ligne pmproc=p }
attr ligne.le_lot { pmtype=CONN_1 numero=19 tool_filter=0x2 pmcomp=ligne pmdir=ligne.le_lot }
dir ligne.le_lot { pmattr=ligne.le_lot pmcomp_dest=lot pmcomp_orig=ligne pmdir_dest=lot.les_ligne
    tool_filter=0x2 card_max=1 card_min=0 }
attr ligne.la_fiche { pmtype=CONN_1 numero=13 tool_filter=0x2 flags=0x1 pmcomp=ligne pmdir=ligne.la_fiche }
dir ligne.la_fiche { pmattr=ligne.la_fiche pmcomp_dest=fiche pmcomp_orig=ligne pmdir_dest=fiche.les_ligne
    tool_filter=0x2 card_max=1 card_min=1 }
attr ligne.la_cible { pmtype=CONN_1 numero=14 tool_filter=0x2 pmcomp=ligne pmdir=ligne.la_cible }
dir ligne.la_cible { pmattr=ligne.la_cible pmcomp_dest=cible pmcomp_orig=ligne pmdir_dest=cible.les_ligne
    tool_filter=0x2 card_max=1 card_min=0 }
attr ligne.symbole { pmtype=CHAINE numero=15 tool_filter=0x2 pmcomp=ligne }
comp lot { numero=10 tool_filter=0x2 ppmattr=[lot.les_fiche lot.les_ligne lot.nom] }
attr lot.nom { pmtype=CHAINE numero=20 tool_filter=0x2 pmcomp=lot }
attr lot.les_fiche { pmtype=CONN_N numero=21 tool_filter=0x2 pmcomp=lot pmdir=lot.les_fiche }
dir lot.les_fiche { pmattr=lot.les_fiche pmcomp_dest=fiche pmcomp_orig=lot pmdir_dest=fiche.le_lot
    tool_filter=0x2 card_max=-1 card_min=0 }
attr lot.les_ligne { pmtype=CONN_N numero=22 tool_filter=0x2 pmcomp=lot pmdir=lot.les_ligne }
dir lot.les_ligne { pmattr=lot.les_ligne pmcomp_dest=ligne pmcomp_orig=lot pmdir_dest=ligne.le_lot
    tool_filter=0x2 card_max=-1 card_min=0 }
attr fiche.nom { pmtype=CHAINE numero=8 tool_filter=0x2 pmcomp=fiche }
attr fiche.actif { pmtype=BOOL numero=9 tool_filter=0x2 pmcomp=fiche }
attr fiche.genre { pmtype=UINT numero=10 tool_filter=0x2 pmcomp=fiche ppmval_possible=[fiche.genre.1 fiche.genre.2] }
domaine fiche.genre.1 { valeur=1 }
domaine fiche.genre.2 { valeur=2 }
attr fiche.notice { pmtype=TEXTE numero=11 tool_filter=0x2 pmcomp=fiche }
)";

std::string generer(const std::string& reglages, eg_sortie& s)
{
    eg_reglages r;
    std::string faute = eg_reglages_lire(reglages, ".", r);
    if (!faute.empty()) return faute;
    mc_modele m;
    mc_erreurs err;
    if (!mc_lire_sources({{"s.meta", SOURCE}}, m, err)) return "source: " + (err.messages.empty() ? "" : err.messages[0]);
    faute = eg_generer(m, r, {}, s);
    if (!faute.empty()) return faute;
    /* What is generated must resolve against the sources, as metac will check it at build time. */
    mc_modele tout;
    if (!mc_lire_sources({{"s.meta", SOURCE}, {"g.meta", s.meta}}, tout, err))
        return "generated: " + (err.messages.empty() ? "" : err.messages[0]);
    return {};
}

/* The text of one record of the generated source, from its table and label to its closing brace. */
std::string record(const std::string& meta, const std::string& tete)
{
    size_t d = meta.find(tete + " {");
    if (d == std::string::npos) return {};
    return meta.substr(d, meta.find('}', d) - d + 1);
}

TEST(Ecrgen, HandPageFieldsShareTheGeneratedControls)
{
    eg_sortie s;
    ASSERT_EQ(generer("page fiche 9000 p9000\n"
                      "champ fiche 9000 5 nom\n"
                      "champ fiche 9000 6 actif   # a check box\n"
                      "champ fiche 9000 7 genre\n",
                      s),
              "");
    /* One item per bound control on the hand page, of the field's kind, and the control lists it beside
       the generated page's item, so both pages show and store the same value. */
    EXPECT_NE(record(s.meta, "item it_fiche_propre_5").find("pm=boite:bo_fiche__nom"), std::string::npos);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_5").find("type=6 "), std::string::npos);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_6").find("type=28 "), std::string::npos);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_7").find("type=39 "), std::string::npos);
    std::string boite = record(s.meta, "boite bo_fiche__nom");
    EXPECT_NE(boite.find("it_fiche_1_"), std::string::npos) << boite;
    EXPECT_NE(boite.find("it_fiche_propre_5"), std::string::npos) << boite;
    std::string page = record(s.meta, "page pg_fiche_propre");
    EXPECT_NE(page.find("it_fiche_propre_5 it_fiche_propre_6 it_fiche_propre_7"), std::string::npos) << page;

    /* A page whose own layout uses item 22 for a field moves its pages popup elsewhere. */
    ASSERT_EQ(generer("page fiche 9000 p9000 90\nchamp fiche 9000 22 nom\n", s), "");
    EXPECT_NE(record(s.meta, "item it_fiche_propre_90").find("pm=popup:pp_fiche"), std::string::npos);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_22").find("pm=boite:bo_fiche__nom"), std::string::npos);
}

TEST(Ecrgen, HandPageButtonsAndFieldsOfAListsSelectedRow)
{
    eg_sortie s;
    ASSERT_EQ(generer("colonnes ligne la_cible la_fiche symbole   # la_fiche: the list's own link\n"
                      "page fiche 9000 p9000\n"
                      "champ fiche 9000 10 les_ligne 11 12\n"
                      "champ fiche 9000 5 les_ligne.symbole\n"
                      "champ fiche 9000 6 les_ligne.la_cible\n"
                      "action fiche 9000 9 op_ajouter les_ligne\n"
                      "action fiche 9000 8 op_supprimer\n",
                      s),
              "");
    /* Rows without a naming attribute get a list from their `colonnes`; a link column shows the
       linked occurrence's name, read through the link. */
    std::string colonne = record(s.meta, "element el_fiche__les_ligne__la_cible");
    EXPECT_NE(colonne.find("ppmch_int_tab=[ci_fiche__les_ligne__la_cible]"), std::string::npos) << colonne;
    EXPECT_NE(colonne.find("pmattr=cible.nom"), std::string::npos) << colonne;
    EXPECT_NE(record(s.meta, "ch_int_tab ci_fiche__les_ligne__la_cible").find("pmattr=ligne.la_cible"), std::string::npos);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_11").find("pm=attr_liste:al_fiche__les_ligne__la_cible"),
              std::string::npos);
    EXPECT_NE(record(s.meta, "liste li_fiche__les_ligne")
                  .find("ppmattr_liste=[al_fiche__les_ligne__la_cible al_fiche__les_ligne__symbole]"),
              std::string::npos)
        << "a row's link back to the screen's occurrence is no column";

    /* A field of the selected row lives on the list's table: added and modified with it; a link of
       the row shows its name, read-only. */
    std::string champ = record(s.meta, "element el_fiche__les_ligne__symbole__ligne");
    EXPECT_NE(champ.find("pmtable=tg_fiche__les_ligne"), std::string::npos) << champ;
    EXPECT_NE(champ.find("flags=5"), std::string::npos) << champ;
    EXPECT_NE(record(s.meta, "item it_fiche_propre_5").find("pm=boite:bo_fiche__les_ligne__symbole__ligne"),
              std::string::npos);
    std::string lien = record(s.meta, "element el_fiche__les_ligne__la_cible__ligne");
    EXPECT_NE(lien.find("pmattr=cible.nom"), std::string::npos) << lien;
    EXPECT_EQ(lien.find("flags="), std::string::npos) << lien;

    /* Buttons: an action whose sub-action runs the operation on the list's table, or the primary
       one; a row added from the page joins the screen's occurrence through a neighbour field. */
    EXPECT_NE(record(s.meta, "item it_fiche_propre_9").find("pm=action:ac_fiche_propre_9"), std::string::npos);
    std::string sa = record(s.meta, "sous_action sa_fiche_propre_9");
    EXPECT_NE(sa.find("pmtable=tg_fiche__les_ligne"), std::string::npos) << sa;
    EXPECT_NE(sa.find("pmoperation=op_ajouter"), std::string::npos) << sa;
    EXPECT_NE(record(s.meta, "sous_action sa_fiche_propre_8").find("pmtable=tg_fiche "), std::string::npos);
    std::string tl = record(s.meta, "table tg_fiche__les_ligne");
    for (const char* x : {"sa_fiche_propre_9", "el_fiche__les_ligne__symbole__ligne", "el_fiche__les_ligne__proprio"})
        EXPECT_NE(tl.find(x), std::string::npos) << x << " in " << tl;
    std::string t0 = record(s.meta, "table tg_fiche");
    EXPECT_NE(t0.find("sa_fiche_propre_8"), std::string::npos) << t0;
    EXPECT_NE(t0.find("ppmvoisin_inter=[vi_fiche__les_ligne vi_fiche__les_ligne__etoile]"), std::string::npos) << t0;
    EXPECT_NE(record(s.meta, "element el_fiche__les_ligne__proprio").find("pmattr=ligne.la_fiche"), std::string::npos);
    /* The row's star link takes the screen occurrence's link of the same name. */
    std::string etoile = record(s.meta, "voisin_inter vi_fiche__les_ligne__etoile");
    EXPECT_NE(etoile.find("ppmch_inter=[ch_fiche__les_ligne__etoile]"), std::string::npos) << etoile;
    EXPECT_NE(record(s.meta, "ch_inter ch_fiche__les_ligne__etoile").find("pmattr=fiche.le_lot"), std::string::npos);
    EXPECT_NE(record(s.meta, "element el_fiche__les_ligne__etoile").find("pmattr=ligne.le_lot"), std::string::npos);

    /* Without a hand button the list's table stays as it was: no neighbour field. */
    ASSERT_EQ(generer("colonnes ligne symbole\n", s), "");
    EXPECT_EQ(s.meta.find("el_fiche__les_ligne__proprio"), std::string::npos);
    EXPECT_EQ(s.meta.find("el_fiche__les_ligne__etoile"), std::string::npos);
}

TEST(Ecrgen, HandPageListsOfCollectionsNoGeneratedPageShows)
{
    constexpr auto nulle_part = std::string::npos;
    eg_sortie s;
    /* Members that live without the occurrence: no list unless a hand page asks for one. */
    ASSERT_EQ(generer("colonnes ligne symbole\n", s), "");
    EXPECT_EQ(s.meta.find("li_lot__les_fiche"), nulle_part);
    EXPECT_EQ(s.meta.find("li_lot__les_ligne"), nulle_part);

    ASSERT_EQ(generer("colonnes ligne symbole la_cible\n"
                      "conversion ligne la_cible p\n"
                      "page lot 9000 p9000\n"
                      "champ lot 9000 10 les_fiche 11\n"
                      "page fiche 9000 p9000\n"
                      "champ fiche 9000 10 le_lot.les_ligne 11 12\n",
                      s),
              "");
    /* The list is the hand page's alone, loaded from the screen's occurrence. */
    std::string liste = record(s.meta, "liste li_lot__les_fiche") + " ";
    for (size_t k; (k = liste.find('\n')) != nulle_part;) liste.replace(k, 1, " ");
    EXPECT_NE(liste.find("ppmitem=[it_lot_propre_10]"), nulle_part) << liste;
    EXPECT_NE(liste.find("pmtable_src=tg_lot "), nulle_part) << liste;
    EXPECT_NE(record(s.meta, "attr_liste al_lot__les_fiche__nom").find("ppmitem=[it_lot_propre_11]"), nulle_part);
    EXPECT_NE(record(s.meta, "table tg_lot").find("ppmliste_dep=[li_lot__les_fiche]"), nulle_part);
    EXPECT_NE(record(s.meta, "element el_lot__les_fiche").find("pmattr=fiche.le_lot"), nulle_part);

    /* Through a link: a table of the linked occurrence, set from a neighbour field that is never
       written, is the source of the list. */
    std::string voisin = record(s.meta, "element el_fiche__le_lot__voisin");
    for (const char* x : {"pmtable=tg_fiche ", "pmattr=fiche.le_lot", "type=38", "pmrubrique=voisin_intra:vt_fiche__le_lot"})
        EXPECT_NE(voisin.find(x), nulle_part) << x << " in " << voisin;
    EXPECT_EQ(voisin.find("flags="), nulle_part) << voisin;
    EXPECT_NE(record(s.meta, "voisin_intra vt_fiche__le_lot").find("pmtable=tg_fiche__le_lot__voisin"), nulle_part);
    std::string tv = record(s.meta, "table tg_fiche__le_lot__voisin");
    EXPECT_NE(tv.find("pmcomp=lot"), nulle_part) << tv;
    EXPECT_NE(tv.find("ppmliste_dep=[li_fiche__le_lot__les_ligne]"), nulle_part) << tv;
    EXPECT_NE(record(s.meta, "ecran eg_fiche").find("tg_fiche__le_lot__voisin"), nulle_part);
    liste = record(s.meta, "liste li_fiche__le_lot__les_ligne");
    EXPECT_NE(liste.find("pmtable_src=tg_fiche__le_lot__voisin"), nulle_part) << liste;
    EXPECT_NE(liste.find("ppmattr_liste=[al_fiche__le_lot__les_ligne__symbole al_fiche__le_lot__les_ligne__la_cible]"),
              nulle_part)
        << liste;
    EXPECT_NE(record(s.meta, "element el_fiche__le_lot__les_ligne").find("pmattr=ligne.le_lot"), nulle_part);
    /* A converted link column reads the link itself and names the conversion. */
    std::string conv = record(s.meta, "element el_fiche__le_lot__les_ligne__la_cible");
    EXPECT_NE(conv.find("pmattr=ligne.la_cible"), nulle_part) << conv;
    EXPECT_NE(conv.find("pmtostr=p "), nulle_part) << conv;
    EXPECT_EQ(conv.find("ppmch_int_tab"), nulle_part) << conv;
}

TEST(Ecrgen, HandPagesAfterTheGeneratedOnesFieldOperationsOfAListAndValidators)
{
    constexpr auto nulle_part = std::string::npos;
    eg_sortie s;
    ASSERT_EQ(generer("colonnes ligne symbole\n"
                      "page fiche 9000 p9000 apres\n"
                      "page fiche 9001 p9000 40\n"
                      "champ fiche 9000 10 les_ligne 11\n"
                      "action fiche 9000 12 op_detacher_n les_ligne\n"
                      "action fiche 9000 13 op_supprimer les_ligne\n"
                      "validation fiche nom chiffres\n",
                      s),
              "");
    /* A page marked `apres` follows the generated ones: the screen opens on those first. */
    EXPECT_NE(record(s.meta, "ecran eg_fiche").find("ppmpage=[pg_fiche_propre2 pg_fiche_1 pg_fiche_propre]"), nulle_part)
        << record(s.meta, "ecran eg_fiche");

    /* Detaching several acts on a field: the rows' link back to the screen's occurrence, whose
       element names the sub-action so that the button follows its availability; a delete stays on
       the list's table. */
    std::string sa = record(s.meta, "sous_action sa_fiche_propre_12");
    EXPECT_NE(sa.find("pmelement=el_fiche__les_ligne__proprio"), nulle_part) << sa;
    EXPECT_EQ(sa.find("pmtable="), nulle_part) << sa;
    std::string proprio = record(s.meta, "element el_fiche__les_ligne__proprio");
    EXPECT_NE(proprio.find("pmattr=ligne.la_fiche"), nulle_part) << proprio;
    EXPECT_NE(proprio.find("ppmsaction=[sa_fiche_propre_12]"), nulle_part) << proprio;
    EXPECT_NE(record(s.meta, "sous_action sa_fiche_propre_13").find("pmtable=tg_fiche__les_ligne"), nulle_part);
    std::string tl = record(s.meta, "table tg_fiche__les_ligne");
    EXPECT_NE(tl.find("ppmsous_action=[sa_fiche_propre_13]"), nulle_part) << tl;
    EXPECT_NE(record(s.meta, "item it_fiche_propre_12").find("pm=action:ac_fiche_propre_12"), nulle_part);

    /* The validator goes to the generated text field alone. */
    EXPECT_NE(record(s.meta, "element el_fiche__nom").find("pmvalid_car=chiffres"), nulle_part);
    EXPECT_EQ(record(s.meta, "element el_fiche__actif").find("pmvalid_car"), nulle_part);
}

/* The master-file pages' needs: a value list shown as radio buttons, rows with no name listed by
** a calculated value, the rows of a list reached through a link modified and deleted from the
** page, and values of the occurrences the screen's links lead to. */
TEST(Ecrgen, RadioButtonsCalculatedColumnsAndValuesThroughLinks)
{
    constexpr auto nulle_part = std::string::npos;
    eg_sortie s;
    ASSERT_EQ(generer("choix fiche genre\n"
                      "colonnes ligne fpoids\n"
                      "page fiche 9000 p9000\n"
                      "champ fiche 9000 3 genre\n"
                      "champ fiche 9000 10 le_lot.les_ligne 11\n"
                      "champ fiche 9000 5 le_lot.les_ligne.symbole\n"
                      "action fiche 9000 12 op_modifier le_lot.les_ligne\n"
                      "action fiche 9000 14 op_supprimer le_lot.les_ligne\n"
                      "champ fiche 9000 6 le_lot.nom\n"
                      "page ligne 9001 p9000\n"
                      "champ ligne 9001 5 la_fiche.notice\n"
                      "champ ligne 9001 6 la_fiche.le_lot\n",
                      s),
              "");
    /* One choice field: its radio buttons on the generated page follow each other from the item's
       id, one per possible value, and the hand page's item shares the control. */
    std::string el = record(s.meta, "element el_fiche__genre");
    EXPECT_NE(el.find("type=7 pmrubrique=choix:cx_fiche__genre"), nulle_part) << el;
    EXPECT_NE(record(s.meta, "item it_fiche_propre_3").find("type=7 pm=choix:cx_fiche__genre"), nulle_part);
    std::string choix = record(s.meta, "choix cx_fiche__genre");
    EXPECT_NE(choix.find("it_fiche_propre_3"), nulle_part) << choix;
    size_t i = choix.find("it_fiche_1_");
    ASSERT_NE(i, nulle_part) << choix;
    const std::string premier = choix.substr(i + 11, choix.find_first_of(" ]", i) - i - 11);
    const int n = std::stoi(premier);
    for (int k = 0; k < 2; ++k)
        EXPECT_NE(s.dialogues.find("radio " + std::to_string(n + k) + " "), nulle_part) << n + k;
    EXPECT_EQ(s.dialogues.find("radio " + std::to_string(n + 2) + " "), nulle_part);
    EXPECT_EQ(s.meta.find("vp_fiche__genre"), nulle_part) << "no combo box beside the buttons";

    /* Rows without a name are listed by their calculated value, read by the engine from the row. */
    std::string colonne = record(s.meta, "element el_fiche__le_lot__les_ligne__fpoids");
    EXPECT_NE(colonne.find("pmattr_calc=ligne.fpoids"), nulle_part) << colonne;
    EXPECT_NE(colonne.find("type=4 "), nulle_part) << colonne;
    EXPECT_NE(record(s.meta, "liste li_fiche__le_lot__les_ligne").find("ppmattr_liste=[al_fiche__le_lot__les_ligne__fpoids]"),
              nulle_part);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_11").find("attr_liste:al_fiche__le_lot__les_ligne__fpoids"), nulle_part);

    /* The selected row's field, and Modify and Delete on the list's own table; no row joins the
       screen's occurrence from there. */
    std::string ligne = record(s.meta, "element el_fiche__le_lot__les_ligne__symbole__ligne");
    EXPECT_NE(ligne.find("pmtable=tg_fiche__le_lot__les_ligne "), nulle_part) << ligne;
    EXPECT_NE(ligne.find("flags=5"), nulle_part) << ligne;
    for (const char* sa : {"sous_action sa_fiche_propre_12", "sous_action sa_fiche_propre_14"})
        EXPECT_NE(record(s.meta, sa).find("pmtable=tg_fiche__le_lot__les_ligne "), nulle_part) << sa;
    EXPECT_NE(record(s.meta, "table tg_fiche__le_lot__les_ligne").find("sa_fiche_propre_12 sa_fiche_propre_14"), nulle_part);
    EXPECT_EQ(s.meta.find("el_fiche__le_lot__les_ligne__proprio"), nulle_part);

    /* Values through links: stored along a link that is never empty, read-only along one that may
       be, or through two, or as a linked name. */
    struct cas {
        const char* element;
        const char* attr;
        const char* liens;
        bool stocke;
    } const table_cas[] = {
        {"element el_fiche__le_lot__nom__lien", "pmattr=lot.nom", "[ci_fiche__le_lot__nom__lien1]", false},
        {"element el_ligne__la_fiche__notice__lien", "pmattr=fiche.notice type=23", "[ci_ligne__la_fiche__notice__lien1]", true},
        {"element el_ligne__la_fiche__le_lot__lien", "pmattr=lot.nom type=6",
         "[ci_ligne__la_fiche__le_lot__lien1 ci_ligne__la_fiche__le_lot__lien2]", false},
    };
    for (const cas& c : table_cas) {
        std::string e = record(s.meta, c.element);
        EXPECT_NE(e.find(c.attr), nulle_part) << e;
        EXPECT_NE(e.find(std::string("ppmch_int_tab=") + c.liens), nulle_part) << e;
        EXPECT_EQ(e.find("flags=5") != nulle_part, c.stocke) << e;
    }
    EXPECT_NE(record(s.meta, "ch_int_tab ci_ligne__la_fiche__le_lot__lien2").find("pmattr=fiche.le_lot"), nulle_part);
}

TEST(Ecrgen, RefusesFieldsItCannotPlace)
{
    struct cas {
        const char* reglages;
        const char* faute;
    } const cas_[] = {
        {"champ fiche 9000 5\n", "line 1: champ names a concept"},
        {"champ fiche x 5 nom\n", "line 1: champ names a concept"},
        {"champ fiche 9000 5 nom 3 y\n", "line 1: 'y' is not an item number"},
        {"page fiche 9000 p\nchamp fiche 9000 5 nom\nchamp fiche 9000 5 actif\n", "line 3: item 5 of page 9000 is already bound"},
        {"page fiche 9000 p\nchamp fiche 9001 5 nom\n", "champ of line 2: page 9001 is not a hand page of fiche"},
        {"page fiche 9000 p\nchamp fiche 9000 5 absent\n", "champ of line 2: fiche.absent has no field"},
        {"page fiche 9000 p\nchamp fiche 9000 1 nom\n", "champ of line 2: items 1, 2 and 22 of page 9000"},
        {"page fiche 9000 p 90\nchamp fiche 9000 90 nom\n", "champ of line 2: items 1, 2 and 90 of page 9000"},
        {"page fiche 9000 p 2\n", "line 1: items 1 and 2 of a hand page"},
        {"page fiche 9000 p x\n", "line 1: page names a concept"},
        {"page fiche 9000 p\nchamp fiche 9000 5 nom 40\n", "champ of line 2: more column titles than"},
        {"champ autre 9000 5 nom\n", "champ of line 1: autre has no generated screen"},
        {"page fiche 9000 p\nchamp fiche 9000 5 les_rien.nom\n", "champ of line 2: fiche.les_rien has no list"},
        {"colonnes ligne symbole\npage fiche 9000 p\nchamp fiche 9000 5 les_ligne.absent\n",
         "champ of line 3: ligne.absent has no field in fiche.les_ligne's rows"},
        {"colonnes ligne symbole\npage fiche 9000 p\nchamp fiche 9000 5 les_ligne.la_fiche\n",
         "champ of line 3: ligne.la_fiche has no field"},
        {"action fiche 9000 9\n", "line 1: action names a concept"},
        {"action fiche 9000 9 op_ajouter\naction fiche 9000 9 op_supprimer\n", "line 2: item 9 of page 9000 is already a button"},
        {"page fiche 9000 p\naction fiche 9001 9 op_ajouter\n", "action of line 2: page 9001 is not a hand page of fiche"},
        {"page fiche 9000 p\naction fiche 9000 9 op_rien\n", "action of line 2: there is no operation 'op_rien'"},
        {"page fiche 9000 p\naction fiche 9000 2 op_ajouter\n", "action of line 2: item 2 of page 9000 is already"},
        {"page fiche 9000 p\nchamp fiche 9000 9 nom\naction fiche 9000 9 op_ajouter\n",
         "action of line 3: item 9 of page 9000 is already"},
        {"page fiche 9000 p\naction fiche 9000 9 op_ajouter les_rien\n", "action of line 2: fiche.les_rien has no list"},
        {"conversion ligne la_cible\n", "line 1: conversion names a concept"},
        {"conversion ligne la_cible absente\n", "conversion of ligne.la_cible: there is no procedure 'absente'"},
        {"validation fiche nom\n", "line 1: validation names a concept"},
        {"validation fiche nom absente\n", "validation of fiche.nom: there is no procedure 'absente'"},
        {"validation fiche actif chiffres\n", "validation of fiche.actif: fiche has no text field for it"},
        {"validation autre nom chiffres\n", "validation of autre.nom: autre has no generated screen"},
        {"page fiche 9000 p apres x\n", "line 1: page names a concept"},
        {"page fiche 9000 p\nchamp fiche 9000 5 le_lot.absent\n", "champ of line 2: lot.absent has no field to show"},
        {"page fiche 9000 p\nchamp fiche 9000 5 le_lot.nom.x\n", "champ of line 2: lot.nom is no link to one"},
        {"choix fiche\n", "line 1: choix names a concept and at least one attribute"},
        {"choix fiche nom\n", "choix of fiche.nom: fiche has no field with possible values"},
        {"choix autre genre\n", "choix of autre.genre: autre has no generated screen"},
        {"colonnes ligne symbole\npage fiche 9000 p\nchamp fiche 9000 5 le_lot.les_ligne\naction fiche 9000 9 op_ajouter le_lot.les_ligne\n",
         "action of line 4: fiche.le_lot.les_ligne has no list"},
    };
    for (const cas& c : cas_) {
        eg_sortie s;
        std::string faute = generer(c.reglages, s);
        EXPECT_EQ(faute.rfind(c.faute, 0), 0u) << c.reglages << " -> " << faute;
    }
}

/* A list a page filters keeps its rows by a selection field the page sets; a flag shown through a
** conversion is text; a whole-text validator; lines of columns that add up, and what is refused. */
TEST(Ecrgen, FilteredListsConvertedFlagsAndWholeTextValidators)
{
    constexpr auto nulle_part = std::string::npos;
    eg_sortie s;
    ASSERT_EQ(generer("colonnes ligne symbole\n"
                      "colonnes ligne la_fiche symbole\n"
                      "page cible 9000 p9000\n"
                      "champ cible 9000 10 les_ligne 11\n"
                      "selection cible les_ligne symbole\n"
                      "colonnes fiche actif\n"
                      "conversion fiche actif p\n"
                      "page lot 9001 p9000\n"
                      "champ lot 9001 10 les_fiche 11 12\n"
                      "validation_texte fiche nom chiffres\n",
                      s),
              "");
    /* The selection field lives on the list's table, bound to the members' attribute, and the list
       names its criterion: equal to the field's value. */
    std::string el = record(s.meta, "element el_cible__les_ligne__filtre");
    for (const char* x : {"pmtable=tg_cible__les_ligne ", "pmattr=ligne.symbole ", "type=31", "pmrubrique=sel_liste:sl_cible__les_ligne"})
        EXPECT_NE(el.find(x), nulle_part) << x << " in " << el;
    std::string sl = record(s.meta, "sel_liste sl_cible__les_ligne");
    for (const char* x : {"pmliste=li_cible__les_ligne ", "pmelement=el_cible__les_ligne__filtre ", "condition=0"})
        EXPECT_NE(sl.find(x), nulle_part) << x << " in " << sl;
    EXPECT_NE(record(s.meta, "liste li_cible__les_ligne").find("ppmsel_liste=[sl_cible__les_ligne]"), nulle_part);
    EXPECT_NE(record(s.meta, "table tg_cible__les_ligne").find("el_cible__les_ligne__filtre"), nulle_part);
    /* The second line of columns added to the first instead of replacing it. */
    EXPECT_NE(record(s.meta, "liste li_cible__les_ligne").find("al_cible__les_ligne__symbole al_cible__les_ligne__la_fiche"),
              nulle_part)
        << record(s.meta, "liste li_cible__les_ligne");

    /* A converted flag is a text column; a flag without conversion stays a check box. */
    std::string actif = record(s.meta, "element el_lot__les_fiche__actif");
    EXPECT_NE(actif.find("pmtostr=p "), nulle_part) << actif;
    EXPECT_NE(actif.find("flags=384"), nulle_part) << actif;
    EXPECT_NE(record(s.meta, "element el_fiche__nom").find("pmvalid_str=chiffres"), nulle_part);
    EXPECT_EQ(record(s.meta, "element el_fiche__notice").find("pmvalid_str"), nulle_part);

    /* A collection the generated pages list keeps its list there, every row; the hand page that
       filters it has a list of its own. */
    ASSERT_EQ(generer("colonnes ligne symbole\n"
                      "page fiche 9000 p9000 apres\n"
                      "champ fiche 9000 10 les_ligne\n"
                      "champ fiche 9000 5 les_ligne.symbole\n"
                      "selection fiche les_ligne symbole\n",
                      s),
              "");
    EXPECT_EQ(record(s.meta, "liste li_fiche__les_ligne").find("ppmsel_liste"), nulle_part);
    EXPECT_NE(record(s.meta, "liste li_fiche__les_ligne__selection").find("ppmsel_liste=[sl_fiche__les_ligne__selection]"),
              nulle_part);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_10").find("pm=liste:li_fiche__les_ligne__selection"), nulle_part);
    EXPECT_NE(record(s.meta, "element el_fiche__les_ligne__selection__symbole__ligne").find("pmtable=tg_fiche__les_ligne__selection"),
              nulle_part);
    EXPECT_NE(record(s.meta, "page pg_fiche_1").find("it_fiche_1_"), nulle_part);
    EXPECT_EQ(record(s.meta, "page pg_fiche_1").find("selection"), nulle_part) << "the generated page lists every row";


    struct cas {
        const char* reglages;
        const char* faute;
    } const refus[] = {
        {"selection cible les_ligne\n", "line 1: selection names a concept, one of its collections"},
        {"selection cible les_ligne symbole\nselection cible les_ligne la_fiche\n", "line 2: cible.les_ligne has a selection already"},
        {"selection cible les_ligne symbole\n", "selection of cible.les_ligne: cible has no list of it on its pages"},
        {"colonnes ligne symbole\npage cible 9000 p\nchamp cible 9000 10 les_ligne\nselection cible les_ligne absent\n",
         "selection of cible.les_ligne: ligne.absent has no value to compare"},
        {"selection autre les_x y\n", "selection of autre.les_x: autre has no generated screen"},
        {"validation_texte fiche nom absente\n", "validation_texte of fiche.nom: there is no procedure 'absente'"},
        {"validation_texte fiche actif chiffres\n", "validation_texte of fiche.actif: fiche has no text field for it"},
    };
    for (const cas& c : refus) {
        std::string faute = generer(c.reglages, s);
        EXPECT_EQ(faute.rfind(c.faute, 0), 0u) << c.reglages << " -> " << faute;
    }
}

TEST(Ecrgen, AFieldThroughALinkEveryShownOccurrenceHoldsIsStored)
{
    /* `le_lot` may be empty for the meta-model; `tenu` says the screen only shows occurrences
       that have it. */
    for (bool tenu : {false, true}) {
        eg_sortie s;
        ASSERT_EQ(generer(std::string(tenu ? "tenu fiche le_lot\n" : "") + "page fiche 9000 p9000\nchamp fiche 9000 6 le_lot.nom\n", s),
                  "");
        std::string e = record(s.meta, "element el_fiche__le_lot__nom__lien");
        EXPECT_EQ(e.find("flags=5") != std::string::npos, tenu) << e;
    }
    eg_reglages r;
    EXPECT_EQ(eg_reglages_lire("tenu fiche\n", ".", r), "line 1: tenu names a concept and at least one of its links");
}

TEST(Ecrgen, ALinkTypedByNameIsEditedOnTheHandPageAlone)
{
    /* The name field of a link typed by name may be edited and emptied; the generated page keeps
       its read-only control, the hand page shows the same field in its own. */
    for (bool par_nom : {false, true}) {
        eg_sortie s;
        ASSERT_EQ(generer(std::string(par_nom ? "par_nom fiche le_lot\n" : "") + "page fiche 9000 p9000\nchamp fiche 9000 6 le_lot\n", s),
                  "");
        std::string e = record(s.meta, "element el_fiche__le_lot");
        EXPECT_EQ(e.find("flags=36") != std::string::npos, par_nom) << e;
        EXPECT_NE(s.meta.find("pm=boite:bo_fiche__le_lot no_item=6"), std::string::npos);
    }
    eg_sortie s;
    EXPECT_EQ(generer("par_nom fiche le_rien\n", s).rfind("par_nom of fiche.le_rien: ", 0), 0u);
    eg_reglages r;
    EXPECT_EQ(eg_reglages_lire("par_nom fiche\n", ".", r), "line 1: par_nom names a concept and at least one of its links");
}

/* A multi-valued field on hand pages: one element of kind 21 whose `multi` names the procedure, one
** part per control (a check box holds a flag, the other parts the field's value) with an item of
** kind 22 on every page that shows the field; a field through a link to one, and one of a named
** table that follows the primary occurrence through its link (and takes its owner on an add). */
TEST(Ecrgen, MultiValuedFieldsAndTheNamedTablesTheyLiveOn)
{
    eg_sortie s;
    ASSERT_EQ(generer("page fiche 9000 p9000\npage fiche 9001 p\n"
                      "valeurs poids 100 101\n"
                      "table fiche t_lignes ligne op_ajouter_modifier la_fiche\n"
                      "table fiche t_vue ligne -\n"
                      "multi fiche 9000 nom p porte:5 boite:6\n"
                      "multi fiche 9001 nom p porte:15 boite:16\n"
                      "multi fiche 9000 le_lot.nom p porte:7 libelle:8 aucun:9\n"
                      "multi fiche 9000 t_lignes.fpoids p porte:11 combo:12:poids\n",
                      s),
              "");
    const std::string el = record(s.meta, "element el_fiche__nom__multi");
    for (const char* x : {"pmtable=tg_fiche", "pmattr=fiche.nom", "type=21", "pmrubrique=multi:mu_fiche__nom", "flags=5"})
        EXPECT_NE(el.find(x), std::string::npos) << x << " in " << el;
    EXPECT_NE(record(s.meta, "table tg_fiche").find("el_fiche__nom__multi"), std::string::npos) << "a field of the primary table";
    const std::string mu = record(s.meta, "multi mu_fiche__nom");
    EXPECT_NE(mu.find("pmproc=p "), std::string::npos) << mu;
    EXPECT_NE(mu.find("ppmmulti_val=[mv_fiche__nom_0 mv_fiche__nom_1]"), std::string::npos) << mu;
    /* Shown on both pages: each part has its item on each. */
    const std::string mv0 = record(s.meta, "multi_val mv_fiche__nom_0"), mv1 = record(s.meta, "multi_val mv_fiche__nom_1");
    EXPECT_NE(mv0.find("pmtype=BOOL"), std::string::npos) << mv0;
    EXPECT_NE(mv0.find("type=28"), std::string::npos) << mv0;
    EXPECT_NE(mv0.find("ppmitem=[it_fiche_propre_5 it_fiche_propre2_15]"), std::string::npos) << mv0;
    EXPECT_NE(mv1.find("pmtype=CHAINE"), std::string::npos) << mv1;
    EXPECT_NE(mv1.find("type=6"), std::string::npos) << mv1;
    const std::string it = record(s.meta, "item it_fiche_propre2_16");
    for (const char* x : {"pmpage=pg_fiche_propre2", "type=22", "pm=multi_val:mv_fiche__nom_1", "no_item=16"})
        EXPECT_NE(it.find(x), std::string::npos) << x << " in " << it;
    EXPECT_NE(record(s.meta, "page pg_fiche_propre2").find("it_fiche_propre2_16"), std::string::npos);
    /* Through a link: the path to the linked occurrence; a label part and a part without kind. */
    EXPECT_NE(record(s.meta, "element el_fiche__le_lot__nom__multi").find("ppmch_int_tab=[ci_fiche__le_lot__nom__multi]"),
              std::string::npos);
    EXPECT_NE(record(s.meta, "ch_int_tab ci_fiche__le_lot__nom__multi").find("pmattr=fiche.le_lot"), std::string::npos);
    EXPECT_NE(record(s.meta, "multi_val mv_fiche__le_lot__nom_1").find("type=19"), std::string::npos);
    EXPECT_NE(record(s.meta, "multi_val mv_fiche__le_lot__nom_2").find("type=65535"), std::string::npos);
    /* The named table: its link follows the primary occurrence, its owner link the primary's own. */
    const std::string t = record(s.meta, "table t_lignes");
    for (const char* x : {"pmcomp=ligne", "pmecran=eg_fiche", "el_fiche__t_lignes__lien", "el_fiche__t_lignes__etoile",
                          "el_fiche__t_lignes__fpoids__multi", "pmop_defaut=op_ajouter_modifier", "card_max=1"})
        EXPECT_NE(t.find(x), std::string::npos) << x << " in " << t;
    EXPECT_EQ(record(s.meta, "table t_vue").find("pmop_defaut"), std::string::npos) << "OK runs nothing on it";
    EXPECT_NE(record(s.meta, "voisin_inter vi_fiche__t_lignes").find("pmtable=tg_fiche"), std::string::npos);
    EXPECT_NE(record(s.meta, "ch_inter ch_fiche__t_lignes__etoile").find("pmattr=fiche.le_lot"), std::string::npos);
    EXPECT_NE(record(s.meta, "table tg_fiche").find("vi_fiche__t_lignes"), std::string::npos) << "loaded with the primary";
    EXPECT_NE(record(s.meta, "ecran eg_fiche").find("t_lignes"), std::string::npos);
    /* A calculated attribute, and values of the settings' own. */
    EXPECT_NE(record(s.meta, "element el_fiche__t_lignes__fpoids__multi").find("pmattr_calc=ligne.fpoids"), std::string::npos);
    const std::string mvc = record(s.meta, "multi_val mv_fiche__t_lignes__fpoids_1");
    EXPECT_NE(mvc.find("ppmval_possible=[dv_poids_0 dv_poids_1]"), std::string::npos) << mvc;
    EXPECT_NE(mvc.find("pmtype=UINT"), std::string::npos) << mvc;
    EXPECT_NE(record(s.meta, "domaine dv_poids_1").find("no_ress_trans=101"), std::string::npos);
}

TEST(Ecrgen, RefusesMultiValuedFieldsItCannotPlace)
{
    const std::string p = "page fiche 9000 p\n";
    struct cas {
        std::string reglages;
        const char* faute;
    } const cas_[] = {
        {"multi fiche 9000 nom p porte:5\n", "line 1: multi names a concept"},
        {"multi fiche 9000 nom p porte:5 bouton:6\n", "line 1: part 'bouton:6' has no kind"},
        {"multi fiche 9000 nom p porte:5 boite:x\n", "line 1: part 'boite:x' has no item number"},
        {"multi fiche 9000 nom p porte:5 boite:5\n", "line 1: item 5 is two parts of one field"},
        {"valeurs v\n", "line 1: valeurs names a set"},
        {"valeurs v 1\nvaleurs v 2\n", "line 2: values 'v' are already named"},
        {"table fiche t ligne\n", "line 1: table names a concept"},
        {"table fiche t ligne -\ntable cible t ligne -\n", "line 2: table t is already named"},
        {"multi fiche 9001 nom p porte:5 boite:6\n" + p, "line 1: page 9001 is not a hand page of fiche"},
        {p + "multi fiche 9000 nom absente porte:5 boite:6\n", "line 2: there is no procedure 'absente'"},
        {p + "multi fiche 9000 rien p porte:5 boite:6\n", "line 2: fiche.rien has no value a field can show"},
        {p + "multi fiche 9000 x.nom p porte:5 boite:6\n", "line 2: x is neither a named table nor a link to one"},
        {p + "multi fiche 9000 nom p porte:1 boite:6\n", "line 2: item 1 of page 9000 is already"},
        {p + "champ fiche 9000 6 genre\nmulti fiche 9000 nom p porte:5 boite:6\n", "line 3: item 6 of page 9000 is already"},
        {p + "multi fiche 9000 nom p porte:5 combo:6\n", "line 2: part 6 lists values, and nom has none"},
        {p + "multi fiche 9000 nom p porte:5 combo:6:rien\n", "line 2: there are no values 'rien'"},
        {p + "page fiche 9001 p\nmulti fiche 9000 nom p porte:5 boite:6\nmulti fiche 9001 nom p boite:6 porte:5\n",
         "line 4: nom is shown elsewhere with another procedure or other parts"},
        {"table fiche t ligne - la_fiche t0\n", "line 1: table t0 is not named before it"},
        {"table fiche t ligne - la_cible\n", "line 1: ligne.la_cible is no link to the occurrence of tg_fiche"},
        {"table fiche t ligne op_rien\n", "line 1: there is no operation 'op_rien'"},
        {"table fiche t rien -\n", "line 1: rien is no concept of the product"},
        {"multi autre 9000 nom p porte:5 boite:6\n", "line 1: autre has no generated screen"},
    };
    for (const cas& c : cas_) {
        eg_sortie s;
        std::string faute = generer(c.reglages, s);
        EXPECT_EQ(faute.rfind(c.faute, 0), 0u) << c.reglages << " -> " << faute;
    }
}

} // namespace
