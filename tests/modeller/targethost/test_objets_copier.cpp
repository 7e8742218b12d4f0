/*
** Target-system objects copied into another project: a domain brings its
** target system, data type, values and user-defined field values; a second
** copy, or a counterpart the destination already has, creates nothing;
** without creation nothing is made; other concepts are refused.  A uniform
** domain's change reaches its columns, common items and the characteristics
** of the tool's own categories at once.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "platform/base/erreur.h"

namespace {

// Target 500 with two types and no user field: the Owner field used below has to be created by
// hand in the source project, so its presence in the destination can only come from the copy.
const char* const TYP =
    "FILE = { TARGET ID = 500, NAME = Essai, VERSION = \"2.0\" }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505, LENGTH = 508 }\n"
    "CONCEPTS INTERNAL NUMBER = { TABLE = 22500 }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE, LENGTH }, CHAR, CHAR, 10, int, int, \"\" }\n"
    "USER FIELD LIST = { }\n";

// Used mostly in pairs around a copy: equal counts mean that a counterpart was reused, one more
// means that an object was created.
uint32_t nb(bd_base* b, const ii& o, const char* c, const char* lien)
{
    uint32_t n = 0;
    bdut_nb_voisins(b, &o, essai::attr(c, lien), &n);
    return n;
}

// The result is marked null before the join, so a link that leads nowhere can be tested with
// ii_est_nul. On a link to several objects it gives just one of them, which is why the tests first
// assert that the count is 1.
ii suivre(bd_base* b, const ii& o, const char* c, const char* lien)
{
    ii x{};
    x.flags = II_NUL;
    bdut_join(b, &o, essai::attr(c, lien), &x);
    return x;
}

/* The project's target system of that number (null when none). */
ii cible_de(bd_base* b, const ii& projet, uint32_t id)
{
    // The result starts null and is replaced on a match. The loop runs to its end instead of
    // returning from the middle, so ii_enum_fin is reached in every case.
    ii_enum e;
    ii s{}, r{};
    r.flags = II_NUL;
    ii_enum_debut(b, &e, 0, &projet, essai::attr("projet", "les_sgbd"), &s);
    while (ii_enum_suivant(&e))
        if (essai::lire(b, s, "sgbd", "id") == std::to_string(id)) r = s;
    ii_enum_fin(&e);
    return r;
}

// An identifier has meaning only with the base it belongs to, so the two travel together.
struct projet_vide {
    bd_base* b = nullptr;
    ii projet{};
};
// Uses EXPECT and not ASSERT because the function returns a value, and ASSERT can only leave a
// function returning void. The new project is taken as the last one of the current base, at count
// minus 1.
projet_vide nouveau_projet()
{
    projet_vide p;
    EXPECT_EQ(modele_nouveau(nullptr, 1), 1);
    p.b = data_base_courante(qor_ctx());
    bd_get_ii_projet(p.b, bd_get_nb_projet(p.b) - 1, &p.projet);
    return p;
}

// Runs f between the opening and the closing of a named log and passes its result on. The result
// is stored first so that the log is closed before returning; f must therefore return something,
// and must not throw, as the closing call would be skipped.
template <class F>
auto en_transaction(bd_base* b, F f)
{
    bd_log_debut_nommer(b, "Copy");
    auto r = f();
    bd_log_fin2(b, 0);
    return r;
}

// Builds a domain with everything that hangs from it, copies it into an empty project, then copies
// it again. The first half checks that the links of each copy lead to objects of the destination,
// the second that nothing is doubled.
TEST(ObjetsCopier, ADomainBringsWhatItDependsOnAndIsCopiedOnce)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}}, false);
        essai::modele src = essai::modele_creer(500);
        ii dom = src.domaine("CHAR");
        ii udf{};
        src.transaction("values", [&] {
            // One domain value, one user field and one value of that field are added, each linked
            // explicitly to the project. They are the dependents that the copy has to find by
            // itself, since only the domain is passed to it.
            ii v = src.ajouter("valeur_dom", &src.projet);
            essai::lien(src.b, v, "valeur_dom", "le_projet", src.projet);
            essai::lien(src.b, v, "valeur_dom", "le_domaine", dom);
            essai::texte(src.b, v, "valeur_dom", "valeur", "A");
            essai::entier(src.b, v, "valeur_dom", "sequence", 30);
            udf = src.ajouter("caracter_cplt", &src.projet);
            essai::lien(src.b, udf, "caracter_cplt", "le_projet", src.projet);
            essai::texte(src.b, udf, "caracter_cplt", "nom", "Owner");
            ii val = src.ajouter("val_car_cplt", &src.projet);
            essai::lien(src.b, val, "val_car_cplt", "le_projet", src.projet);
            essai::lien(src.b, val, "val_car_cplt", "le_caracter_cplt", udf);
            // The link le_choix attaches the field value to the domain. From the domain's side the
            // same value is reached through les_val_car_cplt, which the checks on the copy use.
            essai::lien(src.b, val, "val_car_cplt", "le_choix", dom);
            essai::texte(src.b, val, "val_car_cplt", "valeur", "dba");
        });

        projet_vide d = nouveau_projet();
        ii avant = cible_de(d.b, d.projet, 500);
        ASSERT_TRUE(ii_est_nul(&avant)) << "the destination starts without the target";
        // A new project may already hold targets of its own, so the check is on one more than this
        // count and not on a fixed number.
        uint32_t cibles = nb(d.b, d.projet, "projet", "les_sgbd");
        ii copie{};
        // The result is 0 when the copy had to be created and 1 when a counterpart was found, as
        // in the second call below. The identifier received in the last but one argument tells
        // whether there is an object at all.
        EXPECT_EQ(en_transaction(d.b, [&] { return occ_copier_projet(src.b, &dom, d.b, &d.projet, &copie, 1); }), 0);
        ASSERT_FALSE(ii_est_nul(&copie));
        ii cible = cible_de(d.b, d.projet, 500);
        ASSERT_FALSE(ii_est_nul(&cible)) << "the target system came along";
        EXPECT_EQ(nb(d.b, d.projet, "projet", "les_sgbd"), cibles + 1);
        EXPECT_EQ(essai::lire(d.b, cible, "sgbd", "nom"), "Essai");
        // Object numbers are compared, not names: the copied domain must point to the very target
        // that came along, and a second target with the same name would fail here.
        EXPECT_EQ(suivre(d.b, copie, "domaine", "le_sgbd").objet, cible.objet);
        EXPECT_EQ(suivre(d.b, copie, "domaine", "le_projet").objet, d.projet.objet);
        EXPECT_EQ(essai::lire(d.b, copie, "domaine", "nom"), "CHAR");
        ii type = suivre(d.b, copie, "domaine", "le_type_base");
        ASSERT_FALSE(ii_est_nul(&type)) << "its data type came along";
        EXPECT_EQ(essai::lire(d.b, type, "type_base", "nom"), "CHAR");
        EXPECT_EQ(suivre(d.b, type, "type_base", "le_sgbd").objet, cible.objet);
        ASSERT_EQ(nb(d.b, copie, "domaine", "les_valeur_dom"), 1u);
        ii v = suivre(d.b, copie, "domaine", "les_valeur_dom");
        EXPECT_EQ(essai::lire(d.b, v, "valeur_dom", "valeur"), "A");
        EXPECT_EQ(essai::lire(d.b, v, "valeur_dom", "sequence"), "30");
        EXPECT_EQ(suivre(d.b, v, "valeur_dom", "le_projet").objet, d.projet.objet);
        ASSERT_EQ(nb(d.b, copie, "domaine", "les_val_car_cplt"), 1u) << "its user-defined field value came along";
        ii val = suivre(d.b, copie, "domaine", "les_val_car_cplt");
        EXPECT_EQ(essai::lire(d.b, val, "val_car_cplt", "valeur"), "dba");
        // The copied value must lead to a copied field. The name shows that it is the right field,
        // and the project link that it belongs to the destination and not to the source.
        ii champ = suivre(d.b, val, "val_car_cplt", "le_caracter_cplt");
        EXPECT_EQ(essai::lire(d.b, champ, "caracter_cplt", "nom"), "Owner");
        EXPECT_EQ(suivre(d.b, champ, "caracter_cplt", "le_projet").objet, d.projet.objet) << "the field's copy";
        // The comparison works across two bases. The second call sets CHAR against int and shows
        // that a difference is really detected.
        EXPECT_EQ(occ_valeurs_egales(src.b, &dom, d.b, &copie), 1);
        EXPECT_EQ(occ_valeurs_egales(src.b, &dom, src.b, &src.domaines.at("int")), 0);

        /* Again: the counterpart is found by its time stamp; nothing new. */
        uint32_t domaines = nb(d.b, cible, "sgbd", "les_domaine"), types = nb(d.b, cible, "sgbd", "les_type_base");
        uint32_t champs = nb(d.b, d.projet, "projet", "les_caracter_cplt");
        ii encore{};
        // Returns 1 and the same object as before, although creation is still allowed: looking for
        // a counterpart comes before creating one.
        EXPECT_EQ(en_transaction(d.b, [&] { return occ_copier_projet(src.b, &dom, d.b, &d.projet, &encore, 1); }), 1);
        EXPECT_EQ(encore.objet, copie.objet);
        EXPECT_EQ(nb(d.b, d.projet, "projet", "les_sgbd"), cibles + 1);
        EXPECT_EQ(nb(d.b, cible, "sgbd", "les_domaine"), domaines);
        EXPECT_EQ(nb(d.b, cible, "sgbd", "les_type_base"), types);
        EXPECT_EQ(nb(d.b, copie, "domaine", "les_valeur_dom"), 1u);
        EXPECT_EQ(nb(d.b, d.projet, "projet", "les_caracter_cplt"), champs);

        /* The field values copied again onto the copy reuse its value of that field. */
        en_transaction(d.b, [&] {
            occ_liens_copier(src.b, &dom, d.b, &copie);
            return 0;
        });
        EXPECT_EQ(nb(d.b, copie, "domaine", "les_val_car_cplt"), 1u);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

// Here the destination has the target already, from its own installation. The cases are a domain
// with a counterpart, one without when creation is off, a data type on its own, and a concept that
// is refused.
TEST(ObjetsCopier, AnExistingCounterpartIsReusedAndWithoutCreationNothingIsMade)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}}, false);
        essai::modele src = essai::modele_creer(500);
        ii extra{};
        // EXTRA exists only in the source. The file yields just CHAR and int, so installing it in
        // the destination cannot provide a counterpart.
        src.transaction("extra", [&] {
            extra = src.ajouter("domaine", &src.projet);
            essai::lien(src.b, extra, "domaine", "le_projet", src.projet);
            essai::lien(src.b, extra, "domaine", "le_sgbd", src.sgbd);
            essai::texte(src.b, extra, "domaine", "nom", "EXTRA");
        });

        /* The destination installed the same target from its file: other time stamps, same names. */
        projet_vide d = nouveau_projet();
        ii cible{};
        ASSERT_EQ(cible_installer(500, &d.projet, &cible, 1, 1, 0, 0, 0, 0), 1);
        uint32_t domaines = nb(d.b, cible, "sgbd", "les_domaine"), types = nb(d.b, cible, "sgbd", "les_type_base");
        ii dom = src.domaine("int"), trouve{};
        // Creation is allowed, yet 1 is returned: the domain int installed from the file is
        // matched by its name under the same target.
        EXPECT_EQ(en_transaction(d.b, [&] { return occ_copier_projet(src.b, &dom, d.b, &d.projet, &trouve, 1); }), 1);
        ASSERT_FALSE(ii_est_nul(&trouve));
        EXPECT_EQ(essai::lire(d.b, trouve, "domaine", "nom"), "int");
        EXPECT_EQ(suivre(d.b, trouve, "domaine", "le_sgbd").objet, cible.objet);

        ii rien{};
        // The same 0 as for a created copy, but with a null identifier, so a caller that passes
        // create 0 must test the identifier and not the result alone.
        EXPECT_EQ(en_transaction(d.b, [&] { return occ_copier_projet(src.b, &extra, d.b, &d.projet, &rien, 0); }), 0);
        EXPECT_TRUE(ii_est_nul(&rien)) << "create 0: a null identifier";
        EXPECT_EQ(nb(d.b, cible, "sgbd", "les_domaine"), domaines);
        EXPECT_EQ(nb(d.b, cible, "sgbd", "les_type_base"), types);

        /* A data type alone is found under its target by name. */
        ii type = suivre(src.b, dom, "domaine", "le_type_base");
        // Create is 0 and the result is still 1, because the type int is already there and nothing
        // has to be made.
        EXPECT_EQ(en_transaction(d.b, [&] { return occ_copier_projet(src.b, &type, d.b, &d.projet, &trouve, 0); }), 1);
        EXPECT_EQ(essai::lire(d.b, trouve, "type_base", "nom"), "int");

        /* A table is no target-system object. */
        ii table = src.table("T");
        // The log is opened and closed by hand here, since the call throws. EXPECT_THROW catches
        // the exception, so the closing line is still reached.
        bd_log_debut_nommer(d.b, "Copy");
        EXPECT_THROW(occ_copier_projet(src.b, &table, d.b, &d.projet, &rien, 1), erreur_qor);
        bd_log_fin2(d.b, 0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

// Follows one domain through its states: not uniform, made uniform, changed while uniform, then
// changed from the side of its column and its common item. The last part writes the domain's
// record directly onto columns.
TEST(ValeursUnifiees, AUniformDomainsChangeReachesWhatItTypesButADerivedCopy)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}}, false);
        essai::modele m = essai::modele_creer(500);
        ii dom = m.domaine("CHAR");
        ii t = m.table("T");
        // Both columns start with length 10 and the same domain. Only B is then flagged as a
        // derived copy, so any later difference between them comes from that flag.
        ii a = m.colonne(t, "A", "CHAR", 10), copie = m.colonne(t, "B", "CHAR", 10);
        ii item{};
        m.transaction("setup", [&] {
            essai::entier(m.b, copie, "colonne", "est_deriv_cpy", 1);
            item = m.ajouter("item_commun", &m.projet);
            essai::lien(m.b, item, "item_commun", "le_projet", m.projet);
            essai::lien(m.b, item, "item_commun", "le_domaine", dom);
            essai::entier(m.b, item, "item_commun", "longueur", 10);
        });
        // The domain's length becomes 20 but A stays at 10, since valeur_unif is not set yet. This
        // leaves a difference for the next step to carry over.
        m.transaction("not uniform", [&] { essai::entier(m.b, dom, "domaine", "longueur", 20); });
        EXPECT_EQ(essai::lire(m.b, a, "colonne", "longueur"), "10") << "a domain that imposes nothing";

        // The length is not written here, yet the columns receive the 20 set earlier: turning the
        // domain uniform sends out its current values, not just the attributes changed in this
        // transaction.
        m.transaction("uniform", [&] {
            essai::entier(m.b, dom, "domaine", "valeur_unif", 1);
            essai::texte(m.b, dom, "domaine", "gabarit", "XX");
        });
        EXPECT_EQ(essai::lire(m.b, a, "colonne", "longueur"), "20") << "made uniform: its values go out";
        EXPECT_EQ(essai::lire(m.b, a, "colonne", "gabarit"), "XX");
        EXPECT_EQ(essai::lire(m.b, item, "item_commun", "longueur"), "20");
        EXPECT_EQ(essai::lire(m.b, copie, "colonne", "longueur"), "10") << "a derived copy keeps its own";

        m.transaction("length", [&] { essai::entier(m.b, dom, "domaine", "longueur", 30); });
        EXPECT_EQ(essai::lire(m.b, a, "colonne", "longueur"), "30");
        EXPECT_EQ(essai::lire(m.b, item, "item_commun", "longueur"), "30");
        // The opposite direction: A is given 5 and reads 30 once the transaction is closed. The
        // common item gets the same treatment in the next transaction.
        m.transaction("back", [&] { essai::entier(m.b, a, "colonne", "longueur", 5); });
        EXPECT_EQ(essai::lire(m.b, a, "colonne", "longueur"), "30") << "the domain takes its length back";
        m.transaction("item back", [&] { essai::entier(m.b, item, "item_commun", "longueur", 5); });
        EXPECT_EQ(essai::lire(m.b, item, "item_commun", "longueur"), "30");

        /* The domain's record written onto columns: a foreign key's column takes identity 0. */
        ii c = m.colonne(t, "C", nullptr, 1), k = m.colonne(t, "K", nullptr, 1);
        m.cle(t, "FK", 1, 1, {k});
        m.transaction("identity", [&] {
            essai::entier(m.b, dom, "domaine", "s_identite", 1);
            essai::entier(m.b, dom, "domaine", "s_null_poss", 0);
        });
        domaine_caracteristiques rec{};
        // Read after the identity change, so the record holds length 30, template XX, identity 1
        // and null_poss 0. It is freed only after the three writes that use it.
        occ_attributs_lire(m.b, &dom, &rec);
        m.transaction("write", [&] {
            occ_attributs_ecrire(m.b, &c, &rec);
            occ_attributs_ecrire(m.b, &k, &rec);
            occ_attributs_ecrire(m.b, &item, &rec);
        });
        occ_attributs_liberer(m.b, &rec);
        EXPECT_EQ(essai::lire(m.b, c, "colonne", "longueur"), "30");
        EXPECT_EQ(essai::lire(m.b, c, "colonne", "gabarit"), "XX");
        EXPECT_EQ(essai::lire(m.b, c, "colonne", "identite"), "1");
        EXPECT_EQ(essai::lire(m.b, c, "colonne", "null_poss"), "0");
        EXPECT_EQ(essai::lire(m.b, k, "colonne", "longueur"), "30");
        // K takes the length 30 like C but not the identity: the rule for foreign keys drops that
        // one attribute, not the whole record.
        EXPECT_EQ(essai::lire(m.b, k, "colonne", "identite"), "0") << "a member of a foreign key";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A characteristic follows its uniform domain only when its component is of
** one of the tool's own categories, both ways: the domain's change reaches
** it, and its own change is taken back. */
TEST(ValeursUnifiees, OnlyCharacteristicsOfTheToolsOwnCategoriesFollowTheirDomain)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}}, false);
        essai::modele m = essai::modele_creer(500);
        ii dom = m.domaine("CHAR");
        ii propre{}, autre{};
        m.transaction("setup", [&] {
            // Builds the whole chain for one characteristic: a category, a set, a component linked
            // to both, then the characteristic under the component. The two calls differ only in
            // est_velquor and the name, so different behaviour can only come from the category.
            auto caract = [&](uint32_t velquor, const char* nom) {
                ii categ = m.ajouter("categ_comp", nullptr);
                essai::lien(m.b, categ, "categ_comp", "le_projet", m.projet);
                essai::texte(m.b, categ, "categ_comp", "nom", nom);
                essai::entier(m.b, categ, "categ_comp", "est_velquor", velquor);
                ii ensemble = m.ajouter("represent", nullptr);
                essai::lien(m.b, ensemble, "represent", "le_projet", m.projet);
                essai::texte(m.b, ensemble, "represent", "nom", nom);
                ii comp = m.ajouter("composante", nullptr);
                essai::lien(m.b, comp, "composante", "le_represent", ensemble);
                essai::lien(m.b, comp, "composante", "le_projet", m.projet);
                essai::lien(m.b, comp, "composante", "le_categ_comp", categ);
                essai::texte(m.b, comp, "composante", "nom", nom);
                ii k = m.ajouter("caract", nullptr);
                essai::lien(m.b, k, "caract", "le_projet", m.projet);
                essai::lien(m.b, k, "caract", "le_composante", comp);
                essai::texte(m.b, k, "caract", "nom", nom);
                essai::entier(m.b, k, "caract", "longueur", 10);
                essai::entier(m.b, k, "caract", "nb_decimale", 0);
                // The domain is not uniform yet at this point, so the length 10 and the 0 decimals
                // just written stay in place as the starting values.
                essai::lien(m.b, k, "caract", "le_domaine", dom);
                return k;
            };
            propre = caract(1, "OWN");
            autre = caract(0, "USER");
        });
        // Uniformity and both new values are set in a single transaction. OWN goes from 10 and 0
        // to 20 and 2, while USER keeps 10 and 0.
        m.transaction("uniform", [&] {
            essai::entier(m.b, dom, "domaine", "valeur_unif", 1);
            essai::entier(m.b, dom, "domaine", "longueur", 20);
            essai::entier(m.b, dom, "domaine", "nb_decimale", 2);
        });
        EXPECT_EQ(essai::lire(m.b, propre, "caract", "longueur"), "20") << "the tool's own category";
        EXPECT_EQ(essai::lire(m.b, propre, "caract", "nb_decimale"), "2");
        EXPECT_EQ(essai::lire(m.b, autre, "caract", "longueur"), "10") << "the user's own category";
        EXPECT_EQ(essai::lire(m.b, autre, "caract", "nb_decimale"), "0");

        // Both receive 5 in the same transaction. OWN is put back to 20 and USER keeps 5, so the
        // correction is decided for each characteristic, not for the transaction.
        m.transaction("back", [&] {
            essai::entier(m.b, propre, "caract", "longueur", 5);
            essai::entier(m.b, autre, "caract", "longueur", 5);
        });
        EXPECT_EQ(essai::lire(m.b, propre, "caract", "longueur"), "20") << "the domain takes its length back";
        EXPECT_EQ(essai::lire(m.b, autre, "caract", "longueur"), "5") << "the user's own keeps what it was given";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
