/*
** qor_inf's template functions on their edge cases, called through the
** descriptor's function table as the template engine calls them: the
** qualifiers of DATETIME and INTERVAL columns and their defaults, SERIAL
** columns that are foreign-key columns, the generated check names (their
** letters, the counter and the name a synchronisation keeps), procedure
** names with the number a reverse gives them; and the reverse's side of
** the generated names: a check named "VQ" + four letters + a domain's
** coded name is handed to the host's service that ties it to its domain.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/inf/inf_essai.h"
#include "tests/targets/common/cible_ti_fonctions.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "repository/api/rev.h"

namespace {

using namespace inf_essai;

// Adds a procedure under the model's schema and names it with nom_code. The link and the name are
// written in one transaction, and p is captured by reference so that the id made inside it can be
// returned afterwards.
ii procedure(essai::modele& m, const char* nom_code)
{
    ii p{};
    m.transaction("procedure", [&] {
        p = m.ajouter("procedure", &m.schema);
        essai::lien(m.b, p, "procedure", "le_repres_velq", m.schema);
        m.nommer(p, "procedure", nom_code);
    });
    return p;
}

TEST(InfFonctions, DefaultsTypesAndQualifiers)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        essai::modele m = essai::modele_creer(ID_95);
        /* SERIAL, DATETIME and INTERVAL are domains the target system installs. */
        domaine(m, "DATETIME HOUR TO SECOND", "DATETIME");
        ii t = m.table("T");
        ii serie = m.colonne(t, "S", "SERIAL");
        ii serie_fk = m.colonne(t, "S_FK", "SERIAL");
        // Category 1 marks S_FK as a foreign-key column. S and S_FK share the SERIAL type, so this
        // value alone accounts for the different results expected below, INTEGER and SERIAL.
        m.transaction("category", [&] { essai::entier(m.b, serie_fk, "colonne", "categorie", 1); });
        // A length of -1 means none is given, where the CHAR column below passes 10. The last
        // argument is the bare text of the default: quotes, qualifier and keyword are added by the
        // library.
        ii dt = m.colonne(t, "DT", "DATETIME", -1, true, "current");
        ii dt_heure = m.colonne(t, "DTH", "DATETIME HOUR TO SECOND", -1, true, "10:00:00");
        ii iv = m.colonne(t, "IV", "INTERVAL", -1, true, "5");
        ii entier = m.colonne(t, "N", "INTEGER", -1, true, "0");
        ii texte = m.colonne(t, "C", "CHAR", 10, true, "O'Neil");
        ii sans = m.colonne(t, "X", "INTEGER");
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        auto type = fonction(d, "inf_get_col_type");
        EXPECT_EQ(appeler(type, d, m.b, serie_fk), "INTEGER") << "a foreign-key column is no serial of its own";
        EXPECT_EQ(appeler(type, d, m.b, serie), "SERIAL");
        // IV gives no qualifier, so the function supplies DAY(3) TO HOUR, as it supplies YEAR TO
        // YEAR for the plain DATETIME column. DTH's domain has a qualifier in its name and comes
        // out unchanged.
        EXPECT_EQ(appeler(type, d, m.b, iv), "INTERVAL DAY(3) TO HOUR");
        EXPECT_EQ(appeler(type, d, m.b, dt_heure), "DATETIME HOUR TO SECOND");
        EXPECT_EQ(appeler(type, d, m.b, dt), "DATETIME YEAR TO YEAR");
        auto clause = fonction(d, "inf_get_col_default");
        // current is a function and not a literal, so it gets the qualifier but no DATETIME(...)
        // around it, unlike 10:00:00 in the next case.
        EXPECT_EQ(appeler(clause, d, m.b, dt), "DEFAULT current YEAR TO YEAR");
        EXPECT_EQ(appeler(clause, d, m.b, dt_heure), "DEFAULT DATETIME(10:00:00) HOUR TO SECOND");
        EXPECT_EQ(appeler(clause, d, m.b, iv), "DEFAULT INTERVAL(5) DAY(3) TO HOUR");
        EXPECT_EQ(appeler(clause, d, m.b, entier), "DEFAULT 0");
        EXPECT_EQ(appeler(clause, d, m.b, texte), "DEFAULT 'O''Neil'") << "a character literal, its quote doubled";
        // A column without a default gives an empty text, not a DEFAULT keyword with nothing after
        // it.
        EXPECT_EQ(appeler(clause, d, m.b, sans), "");
        // The option acts on the descriptor already open. It is set last because the expectations
        // above are in capitals.
        d->options |= CIBLE_OPT_MINUSCULES;
        EXPECT_EQ(appeler(type, d, m.b, iv), "INTERVAL day(3) to hour");
        EXPECT_EQ(appeler(clause, d, m.b, dt_heure), "default datetime(10:00:00) HOUR TO SECOND")
            << "the domain's own qualifier stays as written";
        fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(InfFonctions, CheckNamesCountInBase26AndASynchronisationKeepsAColumnsName)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        // The counter's address is handed over, not its value, so the shared routine can set the
        // counter as well as read it.
        noms_de_checks(ID_95, "inf_get_dom_check_name", [](cible_descripteur* d) { return &inf_de(d)->check_counter; });
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(InfFonctions, ProcedureNamesLoseTheNumberOfTheirReverse)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        essai::modele m = essai::modele_creer(ID_95);
        ii p12 = procedure(m, "P1.12"), p1 = procedure(m, "P1");
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        // inf_get_proc_name answers for both procedures and cuts ".12" when it is there.
        // inf_check_procid_in_name answers the cut name when there is a number to cut, and an
        // empty text for P1.
        auto proc = fonction(d, "inf_get_proc_name"), procid = fonction(d, "inf_check_procid_in_name");
        EXPECT_EQ(appeler(proc, d, m.b, p12), "P1");
        EXPECT_EQ(appeler(procid, d, m.b, p12), "P1");
        EXPECT_EQ(appeler(proc, d, m.b, p1), "P1");
        EXPECT_EQ(appeler(procid, d, m.b, p1), "");
        fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* What the host's service 8 was handed, in place of the service. */
std::vector<std::string> remis;
// The signature must match the host's call, because the pointer travels through void* and the
// compiler can no longer check it. The phase is recorded with the name to show in which pass the
// call came.
int32_t noter(bd_base* db, ii* occ, int32_t phase, uint32_t, void*)
{
    remis.push_back(essai::lire(db, *occ, "contrainte", "nom") + " " + std::to_string(phase));
    return 1;
}

TEST(InfFonctions, AReversedCheckWithAGeneratedNameGoesToItsDomainsService)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        essai::modele m = essai::modele_creer(ID_95);
        ii t = m.table("T");
        cible_descripteur* d = rev_lib_charger(ID_95);
        ASSERT_NE(d, nullptr);
        // One slot is replaced in a copy, which leaves the host's table as it is for other
        // descriptors. The descriptor keeps a bare pointer into this vector, so the vector must
        // outlive that use.
        std::vector<void*> services(d->services, d->services + CIBLE_NB_SERVICES);
        services[CS_REV_DOMAINE_COMMENTAIRE] = reinterpret_cast<void*>(&noter);
        d->services = services.data();
        auto enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
        const cible_enreg_rev* check = nullptr;
        for (int32_t i = 0; i < d->rev.nb_enregistrements; ++i)
            if (std::string(enregs[i].nom) == "constraint") check = &enregs[i];
        ASSERT_NE(check, nullptr);
        auto rappel = reinterpret_cast<rev_rappel_enreg>(check->rappel);
        remis.clear();
        // VQ + AAAB + QTE_DOM and vq + zzzz + X fit the pattern. VQAB1X has a digit among the four
        // letters, VQABCD has nothing after them, and CK_PRIX lacks the prefix.
        for (const char* nom : {"VQAAABQTE_DOM", "vqzzzzX", "VQAB1XQTE_DOM", "VQABCD", "CK_PRIX"}) {
            ii ck = m.check(t, nom, "QTE > 0");
            EXPECT_EQ(rappel(m.b, &ck, 0, 0, d), 1) << "phase 0 hands nothing";
            // The callback answers 1 for ordinary names too, so its result cannot tell whether the
            // service was called; the list compared after the loop does.
            EXPECT_EQ(rappel(m.b, &ck, 1, 0, d), 1) << nom;
        }
        EXPECT_EQ(remis, (std::vector<std::string>{"VQAAABQTE_DOM 1", "vqzzzzX 1"}))
            << "four letters and something after them, letter case aside";
        // The host's table is put back before closing, so that the close does not go through the
        // local copy.
        d->services = cible_services;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
