/* The repository image end to end: a model saved and loaded into a fresh
** database comes back the same; the header as written; the other byte
** order; every truncation of an image refused with the database left as
** it was. */
#include "image_test.h"
#include "singe_test.h"

#include "platform/base/gui/attente.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <set>

namespace {

struct Image : ImageTest {};

TEST_F(Image, AModelSavedAndLoadedComesBackTheSame)
{
    enrichir();
    octets image = sauver(base, projet);
    ASSERT_GE(image.size(), 5u);
    EXPECT_EQ(image[0], 3) << "version 3";
    EXPECT_EQ((octets{image.begin() + 1, image.begin() + 5}), (octets{0x78, 0x56, 0x34, 0x12}))
        << "the marker in the writer's (little-endian) order";

    auto avant = vidage(base, projet);
    for (const char* c : {"projet", "table", "colonne", "connecteur", "direction", "combinaison", "comb_coln",
                          "diagramme", "rep_graphique", "rg_table", "rg_connecteur", "fonte"}) {
        bool vu = false;
        for (auto& [k, v] : avant) vu |= k.rfind(std::string(c) + "#", 0) == 0;
        EXPECT_TRUE(vu) << c << " is in the image";
    }

    bd_base* autre = nouvelle_base();
    charger(autre, image);
    ii p = projet_de(autre);
    EXPECT_EQ(vidage(autre, p), avant);
    EXPECT_EQ(bd_log_revert_possible(autre, BD_REJEU_UNDO), 0u) << "a load is not a step to undo";

    /* The name both tables' coded names shared came back as one block. */
    std::string commande = "COMMANDE";
    auto fois = std::search(image.begin(), image.end(), commande.begin(), commande.end());
    ASSERT_NE(fois, image.end());
    EXPECT_EQ(std::search(fois + 1, image.end(), commande.begin(), commande.end()), image.end())
        << "a shared text is written once";
    std::set<hmem> codes;
    ii s{}, t{};
    bdut_join(autre, &p, attr("projet", "les_repres_velq"), &s);
    ii_enum e;
    ii_enum_debut(autre, &e, 0, &s, attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) {
        bd_valeur v{};
        if (bdut_consulter(autre, &t, attr("table", "nom_code"), &v) & BD_VAL_NUL) continue;
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        codes.insert(h);
        bd_mem_incr_decr(ctx(), &v, 0);
    }
    ii_enum_fin(&e);
    EXPECT_EQ(codes.size(), 1u) << "two values, one handle";
}

/* What random API calls leave (occurrences deleted, steps undone and
** redone, stale handles written through and refused) is saved and loaded
** back as it stands. */
TEST_F(Image, WhatRandomApiSequencesLeaveIsSavedAndLoadedBackTheSame)
{
    singe_fin f = singe_jouer(*this, 7, 3000);
    octets image = sauver(base, f.projet);
    auto avant = vidage(base, f.projet);
    EXPECT_GT(avant.size(), 3u) << "more than the project, user and schema it starts with";
    bd_base* autre = nouvelle_base();
    charger(autre, image);
    EXPECT_EQ(vidage(autre, projet_de(autre)), avant);
}

/* A damaged image whose text lost its ending NUL: the text comes back ended, so that the
** readers that read a text up to its end stop within its block. */
TEST_F(Image, ATextThatLostItsEndIsEndedWhenLoaded)
{
    enrichir();
    octets image = sauver(base, projet);
    const std::string fin("COMMANDE", 9);
    auto o = std::search(image.begin(), image.end(), fin.begin(), fin.end());
    ASSERT_NE(o, image.end());
    o[8] = 'X';

    bd_base* autre = nouvelle_base();
    charger(autre, image);
    ii p = projet_de(autre), s{}, t{};
    bdut_join(autre, &p, attr("projet", "les_repres_velq"), &s);
    ii_enum e;
    ii_enum_debut(autre, &e, 0, &s, attr("repres_velq", "les_table"), &t);
    uint32_t vus = 0;
    while (ii_enum_suivant(&e)) {
        bd_valeur v{};
        if (bdut_consulter(autre, &t, attr("table", "nom_code"), &v) & BD_VAL_NUL) continue;
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        const size_t n = mm_get_size(ctx(), h);
        const char* texte = static_cast<const char*>(mm_ptr(ctx(), h));
        ASSERT_EQ(n, 10u);
        EXPECT_EQ(texte[n - 1], 0);
        EXPECT_STREQ(texte, "COMMANDEX");
        bd_mem_incr_decr(ctx(), &v, 0);
        ++vus;
    }
    ii_enum_fin(&e);
    EXPECT_EQ(vus, 2u) << "both values share the ended block";
}

} // namespace

namespace {

TEST_F(Image, EveryTruncationIsRefusedAndLeavesTheDatabaseAsItWas)
{
    enrichir();
    octets image = sauver(base, projet);
    auto avant = vidage(base, projet);
    uint32_t defaire = bd_log_revert_possible(base, BD_REJEU_UNDO);
    size_t blocs = blocs_hors_tas();
    fs::path p = chemin("tronque.img");
    for (size_t n = 0; n < image.size(); ++n) {
        ecrire_fichier(p, octets(image.begin(), image.begin() + std::ptrdiff_t(n)));
        fichier* f = fic_ouvrir_nom(ctx(), p.c_str(), FIC_LIRE);
        int32_t code = code_leve([&] { bd_charger(base, f, nullptr, nullptr, nullptr); });
        fic_abandonner(ctx(), f);
        ASSERT_EQ(code, BD_ERR_IMAGE) << "cut after " << n << " of " << image.size() << " bytes";
        ASSERT_EQ(base->trans_etat, BD_ETAT_AUCUNE) << n;
        ASSERT_EQ(blocs_hors_tas(), blocs) << "nothing kept, nothing leaked, cut after " << n;
        ASSERT_EQ(bd_log_revert_possible(base, BD_REJEU_UNDO), defaire) << n;
    }
    EXPECT_EQ(vidage(base, projet), avant);
}

} // namespace

namespace {

/* A wait object that notes what it is told and, when asked, cancels at
** its second step report. */
struct attente_test {
    wait_rec w;
    std::vector<std::pair<int, intptr_t>> requetes;
    bool annuler = false;
};
int noter(wait_rec* w, int requete, intptr_t argument)
{
    auto* a = reinterpret_cast<attente_test*>(w);
    a->requetes.push_back({requete, argument});
    if (a->annuler && requete == 7 && a->requetes.size() > 2) raise_erreur_avec_msg(ctx_occ(), ERR_ANNULE);
    return 0;
}

TEST_F(Image, ProgressGoesToTheWaitObjectWhichMayCancel)
{
    enrichir();
    /* A clock that moves 600 ms a reading: every step is reported. */
    uint32_t temps = 0;
    sys_set_horloge([&] { return temps += 600; });
    attente_test a{{ctx(), &noter, 0, 0}, {}, false};
    bd_selection sel{};
    bd_select_begin(base, &sel);
    bd_select_one(&sel, &projet, 1);
    fs::path p = chemin("progres.img");
    fichier* f = fic_ouvrir_nom(ctx(), p.c_str(), FIC_CREER);
    bd_sauver(base, f, 0, 0, &sel, &a.w);
    fic_fermer(ctx(), f);
    bd_select_end(&sel);
    ASSERT_GE(a.requetes.size(), 3u);
    EXPECT_EQ(a.requetes.front().first, 8);
    EXPECT_EQ(a.requetes.back().first, 10);
    intptr_t pas = 0;
    for (auto& [r, n] : a.requetes) pas += r == 7 ? n : 0;
    EXPECT_EQ(pas, a.requetes.front().second) << "every record reported";

    /* A load the user cancels leaves nothing. */
    octets image = lire_fichier(p);
    bd_base* b = nouvelle_base();
    attente_test c{{ctx(), &noter, 0, 0}, {}, true};
    f = fic_ouvrir_nom(ctx(), p.c_str(), FIC_LIRE);
    EXPECT_EQ(code_leve([&] { bd_charger(b, f, nullptr, nullptr, &c.w); }), ERR_ANNULE);
    fic_abandonner(ctx(), f);
    sys_set_horloge(nullptr);
    EXPECT_EQ(c.requetes.back().first, 10) << "the gauge is closed";
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, II_ENUM_COMP, nullptr, comp("projet"), &x);
    EXPECT_EQ(ii_enum_suivant(&e), 0u);
    ii_enum_fin(&e);
}

} // namespace

namespace {

/* A dynamic attribute not transactioned holds the caller's memory: neither
** the attribute nor its value leaves a byte in the image, and a database
** loaded from it has no value. */
TEST_F(Image, AValueKeptInPlaceLeavesNoTraceInTheImage)
{
    enrichir();
    octets sans = sauver(base, projet);
    meta_attr* a = bd_attr_alloc(base, comp("projet"), 1, bd_pmtype_from_nom(ctx(), "HM"));
    bd_attr_set_is_not_transactioned(base, a, 1);
    hmem bloc = mm_alloc(ctx(), tag4("ACDI"), 8, 1);
    uint8_t t[BD_LONGUEUR_MAX] = {};
    std::memcpy(t, &bloc, sizeof bloc);
    bd_info_set(base, &projet, 1, t);
    EXPECT_EQ(sauver(base, projet), sans);

    bd_base* autre = nouvelle_base();
    charger(autre, sans);
    ii p = projet_de(autre);
    bd_attr_set_is_not_transactioned(autre, bd_attr_alloc(autre, comp("projet"), 1, bd_pmtype_from_nom(ctx(), "HM")), 1);
    EXPECT_EQ(bd_info_get(autre, &p, 1, t), 0u);
    EXPECT_EQ(vidage(autre, p), vidage(base, projet));
    bd_info_set(base, &projet, 1, nullptr);
    EXPECT_FALSE(mm_est_valide(bloc)) << "clearing the value let its handle go";
}

} // namespace

namespace {

/* A loaded model is judged on what its image gives: a value out of its
** domain is refused, a mandatory value the image leaves out is missing on
** every occurrence, one it gives is not; with or without a conversion
** callback.  Afterwards, in the same database, a new occurrence without the
** value is refused too: nothing the load knew stays behind. */
int32_t rien(uint32_t, void*, const meta_type*, const meta_type*, bd_valeur*) { return 0; }

TEST_F(Image, TheLoadsValidationJudgesTheValuesGivenAndFindsThoseMissing)
{
    enrichir();
    bd_log_debut_nommer(base, "long name");
    ecrire_texte(commande, "table", "nom", std::string(300, 'x').c_str());
    octets image = sauver(base, projet);
    bd_log_rollback(base);

    /* The rules change after the save: a column has a name and an alias. */
    meta_attr* nom = const_cast<meta_attr*>(attr("colonne", "nom"));
    meta_attr* alias = const_cast<meta_attr*>(attr("colonne", "alias"));
    nom->flags |= 0x01;
    alias->flags |= 0x01;
    a_la_sortie regles([&] {
        nom->flags &= ~0x01;
        alias->flags &= ~0x01;
    });
    using E = std::multiset<std::pair<int32_t, std::string>>;
    auto erreurs = [&](bd_base* b) {
        E r;
        for (uint32_t i = 0; b->log_erreurs && i < vec_get_nb(ctx(), b->log_erreurs); ++i) {
            auto* e = static_cast<bd_erreur*>(vec_get_ptr(ctx(), b->log_erreurs, i));
            r.insert({e->code, std::string(e->feuille ? e->feuille->nom : "?") + "." + (e->attribut ? e->attribut->nom : "-")});
        }
        return r;
    };
    E attendues{{BD_ERR_LONGUEUR, "table.nom"}};
    for (int i = 0; i < 6; ++i) attendues.insert({BD_ERR_NUL, "colonne.alias"});
    for (bd_charger_cvt cvt : {bd_charger_cvt(nullptr), bd_charger_cvt(&rien)}) {
        SCOPED_TRACE(cvt ? "with a callback" : "without a callback");
        bd_base* autre = nouvelle_base();
        EXPECT_EQ(code_leve([&] { charger(autre, image, cvt); }), BD_ERR_VALIDATION);
        EXPECT_EQ(erreurs(autre), attendues);
        EXPECT_EQ(autre->trans_etat, BD_ETAT_AUCUNE) << "the refused load rolled back";

        /* The same image without the long name loads; the database then
        ** judges its own transactions on their values. */
        alias->flags &= ~0x01;
        bd_log_debut_nommer(base, "name");
        ecrire_texte(commande, "table", "nom", "COMMANDE");
        ASSERT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), 0);
        bd_base* bonne = nouvelle_base();
        EXPECT_EQ(code_leve([&] { charger(bonne, sauver(base, projet), cvt); }), 0);
        alias->flags |= 0x01;
        bd_log_debut_nommer(bonne, "column");
        ii c{};
        bdut_add(bonne, &c, comp("colonne"));
        bd_valeur v{};
        v.type = nom->pmtype;
        str_to_chaine(ctx(), bd_val(&v), "C");
        bdut_modifier(bonne, &c, nom, &v);
        EXPECT_EQ(code_leve([&] { bd_log_fin2(bonne, 0); }), BD_ERR_VALIDATION);
        EXPECT_EQ(erreurs(bonne).count({BD_ERR_NUL, "colonne.alias"}), 1u);
        bd_log_rollback(bonne);
    }
}

} // namespace

namespace {

struct ImageOrdre : ImageTest {};

/* Names whose order depends on letter case being folded, accented letters
** among them, sequences out of order, stamps: the collections a load sorts
** at its end list their members as the model built one insertion at a time
** did. */
TEST_F(ImageOrdre, ALoadSortsItsCollectionsAsInsertionsDidAndStampsEveryOccurrence)
{
    bd_log_debut_nommer(base, "names");
    for (const char* n : {"b", "C", "a", "\xc3\x89t\xc3\xa9", "eTE", "Z", "_x", "aB", "y"}) {
        ii t = table(n, {});
        uint16_t seq[] = {5, 300, 2, 9, 1, 7};
        int i = 0;
        for (const char* c : {"x", "\xc3\xa9", "Y", "\xc3\x89" "a", "e", "_"}) colonne(t, c, seq[i++]);
    }
    ASSERT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), 0) << [&] {
        std::string r;
        for (uint32_t i = 0; base->log_erreurs && i < vec_get_nb(ctx(), base->log_erreurs); ++i) {
            auto* e = static_cast<bd_erreur*>(vec_get_ptr(ctx(), base->log_erreurs, i));
            r += std::to_string(e->code) + " " + (e->feuille ? e->feuille->nom : "?") + "." + (e->attribut ? e->attribut->nom : "-") + "; ";
        }
        return r;
    }();
    auto txt = [&](bd_base* b, const ii& o, const char* c, const char* a) {
        bd_valeur v{};
        if (bdut_consulter(b, &o, attr(c, a), &v) & BD_VAL_NUL) return std::string("<null>");
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        std::string r = h ? static_cast<const char*>(mm_ptr(ctx(), h)) : "";
        bd_mem_incr_decr(ctx(), &v, 0);
        return r;
    };
    /* Tables by name and by stamp in the schema, each table's columns by
    ** name and by sequence. */
    auto ordre = [&](bd_base* b, const ii& p) {
        std::vector<std::string> r;
        ii s{}, t{}, c{};
        bdut_join(b, &p, attr("projet", "les_repres_velq"), &s);
        for (uint32_t par_table : {2u, 1u}) {
            ii_enum e;
            ii_enum_debut(b, &e, II_ENUM_COLL, &s, bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, par_table), &t);
            while (ii_enum_suivant(&e)) {
                r.push_back(txt(b, t, "table", "nom") + ":");
                for (uint32_t par_colonne : {2u, 3u}) {
                    ii_enum f;
                    ii_enum_debut(b, &f, II_ENUM_COLL, &t, bd_find_pmcoll_type_ordre(ctx(), comp("colonne"), 1, par_colonne), &c);
                    while (ii_enum_suivant(&f)) r.back() += " " + txt(b, c, "colonne", "nom");
                    ii_enum_fin(&f);
                }
            }
            ii_enum_fin(&e);
        }
        return r;
    };
    auto avant = ordre(base, projet);
    ASSERT_EQ(avant.size(), 24u);
    bd_base* autre = nouvelle_base();
    charger(autre, sauver(base, projet));
    EXPECT_EQ(ordre(autre, projet_de(autre)), avant);

    /* A record that gives no stamp keeps the one its occurrence was made with. */
    bd_log_debut_nommer(base, "no stamp");
    bd_valeur nul{};
    nul.type = attr("table", "cle")->pmtype;
    nul.flags = BD_VAL_NUL;
    bdut_modifier(base, &vide, attr("table", "cle"), &nul);
    octets image = sauver(base, projet);
    bd_log_rollback(base);
    bd_base* troisieme = nouvelle_base();
    charger(troisieme, image);
    ii p = projet_de(troisieme), s{}, t{};
    bdut_join(troisieme, &p, attr("projet", "les_repres_velq"), &s);
    std::vector<std::string> par_cle;
    ii_enum e;
    ii_enum_debut(troisieme, &e, II_ENUM_COLL, &s, bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, 1), &t);
    while (ii_enum_suivant(&e)) {
        bd_valeur v{};
        EXPECT_FALSE(bdut_consulter(troisieme, &t, attr("table", "cle"), &v) & BD_VAL_NUL) << txt(troisieme, t, "table", "nom");
        par_cle.push_back(txt(troisieme, t, "table", "nom"));
    }
    ii_enum_fin(&e);
    ASSERT_EQ(par_cle.size(), 12u);
    EXPECT_EQ(std::count(par_cle.begin(), par_cle.end(), "VIDE"), 1);
}

} // namespace
