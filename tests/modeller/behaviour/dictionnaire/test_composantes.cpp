/*
** Categories, components, characteristics and projects: built-in
** categories protected from the screens but not from loads, the operations
** a screen may offer on them, the selection list by name of a category
** link, the dates a characteristic gives its component, new projects' names
** and a project's label.
*/
#include "tests/modeller/behaviour/dictionnaire/dico_test.h"

#include "modeller/shell/appli.h"
#include "platform/base/sys_temps.h"

#include <array>

namespace {

using namespace dt;

// Makes one category of concept c and returns it once its transaction has ended, so the tests read
// what the creation rules left, not just what was written. A negative velquor leaves est_velquor
// unwritten, which lets a test see its default. struct_itc goes only to categ_comp; for
// categ_corresp the argument is ignored.
ii categorie(const modele& m, const char* c, const char* nom, int64_t velquor, uint32_t struct_itc = 1)
{
    ii k{};
    transaction([&] {
        k = ajouter(c);
        lier(k, c, "le_projet", m.projet);
        texte(k, c, "nom", nom);
        if (velquor >= 0) entier(k, c, "est_velquor", uint32_t(velquor));
        if (std::string(c) == "categ_comp") entier(k, c, "struct_itc", struct_itc);
    });
    return k;
}

// The component and the represent it hangs from share a name and are made in one transaction, so a
// refusal concerns both. Nothing is caught here: an erreur_qor from the transaction passes to the
// caller, and the first test relies on that.
ii composante(const modele& m, const ii& categ, const char* nom)
{
    ii k{};
    transaction([&] {
        ii ensemble = ajouter("represent");
        lier(ensemble, "represent", "le_projet", m.projet);
        texte(ensemble, "represent", "nom", nom);
        k = ajouter("composante");
        lier(k, "composante", "le_represent", ensemble);
        lier(k, "composante", "le_projet", m.projet);
        lier(k, "composante", "le_categ_comp", categ);
        texte(k, "composante", "nom", nom);
    });
    return k;
}

// Asks a concept's handler which operations it allows. The mask goes in as message[1] and the
// handler narrows it in place, so the result is read back from there and the handler's own return
// value is dropped. lie, an occurrence to be linked, travels as an address in message[2] and is
// null when not given.
intptr_t masque_80(comp_dispatch f, const ii* occ, intptr_t masque, const ii* lie = nullptr)
{
    intptr_t message[4] = {COMP_OPERATIONS, masque, reinterpret_cast<intptr_t>(lie), 0};
    f(occ, message);
    return message[1];
}

}  // namespace

TEST(ComposantesDictionnaire, BuiltInCategoriesComeOnlyFromLoads)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii chargee = categorie(m, "categ_comp", "LOADED", 1);
        EXPECT_EQ(entier(chargee, "categ_comp", "est_velquor"), 1) << "outside a screen operation it stays";
        ii sans = categorie(m, "categ_corresp", "PLAIN", -1);
        EXPECT_EQ(entier(sans, "categ_corresp", "est_velquor"), 0);
        // This global is what makes the same helper count as a screen operation. It goes back to 0
        // straight after, since the reads and the steps that follow expect to run outside one.
        operation_en_cours = 1;
        ii ecran = categorie(m, "categ_comp", "SCREEN", 1);
        operation_en_cours = 0;
        EXPECT_EQ(entier(ecran, "categ_comp", "est_velquor"), 0) << "made from a screen: never built-in";

        /* A component of a built-in category made from a screen: the transaction is refused. */
        const size_t avant = membres(chargee, "categ_comp", "les_composante").size();
        operation_en_cours = 1;
        bool refusee = false;
        // The exception has to be caught here: if it left the body, operation_en_cours would stay
        // at 1 and the count below would never be compared.
        try {
            composante(m, chargee, "REFUSED");
        } catch (const erreur_qor&) {
            refusee = true;
        }
        operation_en_cours = 0;
        EXPECT_TRUE(refusee);
        // Comparing with the count taken before the attempt shows that the refused transaction
        // left no component behind in the category.
        EXPECT_EQ(membres(chargee, "categ_comp", "les_composante").size(), avant);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(ComposantesDictionnaire, ScreensMayNotChangeBuiltInOccurrences)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        constexpr intptr_t TOUT = OP_MASQUE_AJOUTER | OP_MASQUE_MODIFIER | OP_MASQUE_DETRUIRE | OP_MASQUE_DETACHER_N;
        ii vide = categorie(m, "categ_comp", "EMPTY", 1);
        // All four operations are offered and two come back: the modify and detach bits are
        // removed, while add and delete stay because the category is still empty.
        EXPECT_EQ(masque_80(&dez_obj_categ_comp, &vide, TOUT), OP_MASQUE_AJOUTER | OP_MASQUE_DETRUIRE)
            << "a built-in category without components may be deleted, not changed";
        ii pleine = categorie(m, "categ_comp", "FULL", 1);
        ii k = composante(m, pleine, "K");
        // One component is enough to take the delete bit away as well, so only add is left of the
        // four.
        EXPECT_EQ(masque_80(&dez_obj_categ_comp, &pleine, TOUT), OP_MASQUE_AJOUTER);
        EXPECT_EQ(masque_80(&dez_obj_composante, &k, TOUT), OP_MASQUE_AJOUTER);

        /* Characteristics go only to components of a user category of kind Characteristics. */
        ii structure = categorie(m, "categ_comp", "DATA STRUCTURE", 0, 0);
        ii caracteristiques = categorie(m, "categ_comp", "CHARACTERISTICS", 0, 1);
        ii ks = composante(m, structure, "KS"), kc = composante(m, caracteristiques, "KC");
        // There is no characteristic yet, hence the null occurrence: the answer rests on the
        // component passed as lie. KS has a category with struct_itc 0 and gets 0, KC has one with
        // 1 and keeps the add bit. K's category also has struct_itc 1, but est_velquor is 1 there,
        // so it gets 0.
        EXPECT_EQ(masque_80(&dez_obj_caract, nullptr, OP_MASQUE_AJOUTER, &ks), 0);
        EXPECT_EQ(masque_80(&dez_obj_caract, nullptr, OP_MASQUE_AJOUTER, &kc), OP_MASQUE_AJOUTER);
        EXPECT_EQ(masque_80(&dez_obj_caract, nullptr, OP_MASQUE_AJOUTER, &k), 0) << "built-in";
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(ComposantesDictionnaire, ACategoryLinkShowsTheSelectionListByName)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii k = categorie(m, "categ_comp", "MINE", 0);
        ii c = categorie(m, "categ_corresp", "THEIRS", 0);
        struct cas {
            comp_dispatch f;
            intptr_t code;
            const ii* categ;
            const char* nom;
        } cas_[] = {{&dez_obj_categ_comp, COMP_LIEN_UN, &k, "MINE"}, {&dez_obj_categ_comp, COMP_LIEN_N, &k, "MINE"},
                    {&dez_obj_categ_corresp, COMP_LIEN_UN, &c, "THEIRS"},
                    {&dez_obj_categ_corresp, COMP_LIEN_N, &c, "THEIRS"}};
        // Each case starts from an empty descriptor, so a program found in it was put there by
        // this call. The handler reaches it through message[1], then lm.descripteur, and the code
        // is given both in the message and in lm.
        for (const cas& x : cas_) {
            occ_liste_descripteur d{};
            lien_message lm{};
            lm.code = x.code;
            lm.descripteur = &d;
            intptr_t message[2] = {x.code, reinterpret_cast<intptr_t>(&lm)};
            /* A nonzero answer would tell the engine the choice is made: no list would be shown. */
            EXPECT_EQ(x.f(nullptr, message), 0) << x.nom << " " << x.code;
            ASSERT_NE(d.prog_colonnes, nullptr) << x.nom;
            // The program takes untyped, writable pointers, while x.categ points to a const
            // occurrence, so a local copy is passed. The array holds the occurrence going in and
            // the value coming out, and 1 is the number of rows expected.
            ii o = *x.categ;
            bd_valeur nom{};
            ASSERT_EQ(bd_exec_indirect_et_lire(base(), d.prog_colonnes, std::array<void*, 2>{&o, &nom}.data()), 1u);
            char t[64] = "";
            to_str(ctx(), t, nom.type, bd_val(&nom));
            EXPECT_STREQ(t, x.nom);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(ComposantesDictionnaire, ACharacteristicDatesItsComponent)
{
    /* 2024-03-05 at noon, UTC. */
    sys_set_maintenant([] { return int64_t(1709640000) * 1000; });
    qor_run r = qor_lancer({}, [] {
        // Read after the clock was fixed, so the day cannot change between this line and the
        // checks at the end.
        const int64_t jour = today_to_pkdate(ctx());
        modele m = nouveau();
        ii k = composante(m, categorie(m, "categ_comp", "C", 0), "K");
        ii c1{}, c2{};
        for (ii* c : {&c1, &c2})
            transaction([&] {
                *c = ajouter("caract");
                lier(*c, "caract", "le_composante", k);
                lier(*c, "caract", "le_projet", m.projet);
                texte(*c, "caract", "nom", c == &c1 ? "C1" : "C2");
            });
        // Numbers within a component go up by ten: the first characteristic gets 10, the second
        // 20.
        EXPECT_EQ(entier(c1, "caract", "sequence"), 10);
        EXPECT_EQ(entier(c2, "caract", "sequence"), 20);
        // Three days back is chosen to differ from today: the component must show the
        // characteristic's own date, and a stamp with the current day would fail the check.
        transaction([&] { entier(c1, "caract", "date_modif", uint32_t(jour - 3)); });
        EXPECT_EQ(entier(k, "composante", "date_modif"), jour - 3) << "a changed characteristic gives its date";
        // The component stands at jour - 3 before this, so finding jour afterwards can only come
        // from the destruction.
        transaction([&] { bdut_detruire(base(), &c1); });
        EXPECT_EQ(entier(k, "composante", "date_modif"), jour) << "a destroyed one stamps its former component";
    });
    // The clock was set outside the run, so it is cleared here too; otherwise later tests in the
    // same program would keep the fixed noon.
    sys_set_maintenant({});
    EXPECT_EQ(r.statut, 0);
}

TEST(ComposantesDictionnaire, AProjectsLabelShowsItsNumberAndMarks)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii p{};
        transaction([&] { p = ajouter("projet"); });
        char t[100];
        projet_libelle_get(t, sizeof t, &p, 0);
        EXPECT_STREQ(t, "(0) ") << "not a chunk: number 0, no name";
        projet_libelle_get(t, sizeof t, &m.projet, 1);
        const std::string attendu = "(" + std::to_string(bd_get_no_projet(base(), &m.projet)) + ") ";
        // rfind with position 0 tests only whether the label begins with the number in brackets
        // and a space. What follows it is left unchecked.
        EXPECT_EQ(std::string(t).rfind(attendu, 0), 0u) << t;
    });
    EXPECT_EQ(r.statut, 0);
}
