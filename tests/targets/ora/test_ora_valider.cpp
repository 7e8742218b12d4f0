/*
** qor_ora's validation of a faulty schema under Oracle 11g and Oracle 7:
** reserved words in any letter case and accepted between double quotes,
** names too long, illegal characters reported once, sequence bounds,
** partitioned tables and their columns, and the Oracle 7 limits.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "platform/base/es.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/gui_script.h"
#include "targets/common/cible.h"

#include <vector>

namespace {

// Every path is relative, so this has to run inside qor_lancer, in the working directory of the
// run. overwrite_existing lets a copy replace a file of the same name already there, where
// copy_file would otherwise fail.
void dossier_oracle()
{
    essai::dossier_cibles();
    essai::fs::path bin = essai::fs::path(QOR_BIN_DIR) / "target_s";
    for (const char* f : {"qor_ora.so", "ora.tpl", "ora7.typ", "ora11g.typ"})
        essai::fs::copy_file(bin / f, essai::fs::path("app/target_s") / f, essai::fs::copy_options::overwrite_existing);
    cibles_dossier_poser("app");
}

// A null bound leaves its attribute unset, which differs from zero: the checks can then tell "no
// maximum" from a maximum of 0. Creation, links and texts share one transaction.
ii sequence(essai::modele& m, const char* nom, const char* debut, const char* mini, const char* maxi)
{
    ii s{};
    m.transaction("sequence", [&] {
        s = m.ajouter("sequence", &m.schema);
        essai::lien(m.b, s, "sequence", "le_repres_velq", m.schema);
        m.nommer(s, "sequence", nom);
        if (debut) essai::texte(m.b, s, "sequence", "start_with", debut);
        if (mini) essai::texte(m.b, s, "sequence", "minvalue", mini);
        if (maxi) essai::texte(m.b, s, "sequence", "maxvalue", maxi);
    });
    return s;
}

/* The report of Validate on a schema of the target `id`, built by `remplir`. */
std::string valider(int32_t id, const std::function<void(essai::modele&)>& remplir)
{
    std::string rapport;
    qor_run r = qor_lancer({}, [&] {
        dossier_oracle();
        essai::modele m = essai::modele_creer(id);
        remplir(m);
        // The viewer takes the report's text instead of showing it. It is installed after the
        // model is filled and removed straight after the validation, because it writes through a
        // reference into this function's own string.
        es_set_visionneuse({nullptr, [&](contexte_module*, es_flux*, const std::string& t) { rapport = t; }});
        cible_valider(m.b, &m.schema);
        es_set_visionneuse({});
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    return rapport;
}

// The partition hangs on the schema and on its table; the second link lets the report write it as
// "PARTIE.order". No column is attached to it, which the 11g test relies on for its last message.
ii partitionner(essai::modele& m, const ii& t, const char* nom)
{
    ii p{};
    m.transaction("partition", [&] {
        p = m.ajouter("part", &m.schema);
        essai::lien(m.b, p, "part", "le_repres_velq", m.schema);
        essai::lien(m.b, p, "part", "le_table", t);
        m.nommer(p, "part", nom);
    });
    return p;
}

TEST(OraValider, NamesSequencesAndPartitionsUnderOracle11g)
{
    std::string rapport = valider(88, [](essai::modele& m) {
        ii t = m.table("order");
        m.colonne(t, "ID", "NUMBER", 10, false);
        // Oracle 11g names hold at most 30 characters, so 31 is the shortest length that must be
        // reported.
        ii l = m.table(std::string(31, 'T').c_str());
        m.colonne(l, "ID", "NUMBER", 10, false);
        ii x = m.table("1A-B");
        m.colonne(x, "ID", "NUMBER", 10, false);
        // S_OK and S_BAS share a minimum of 10 above a start of 5. Only S_BAS has a maximum, 100,
        // and only it is reported. S_HAUT sets its minimum of 100 against a maximum of 10.
        sequence(m, "S_OK", "5", "10", nullptr);
        sequence(m, "S_BAS", "5", "10", "100");
        sequence(m, "S_HAUT", "1", "100", "10");
        ii p = m.table("PARTIE");
        m.colonne(p, "DOC", "CLOB");
        partitionner(m, p, "order");
        partitionner(m, p, "\"ORDER\"");
    });
    auto contient = [&](const std::string& t) { return rapport.find(t) != std::string::npos; };
    EXPECT_TRUE(contient("Table order - coded name is a reserved keyword.\n")) << rapport;
    EXPECT_TRUE(contient("PARTIE.order - coded name is a reserved keyword.\n")) << rapport;
    EXPECT_FALSE(contient("PARTIE.\"ORDER\"")) << "a quoted name is accepted as it is\n" << rapport;
    EXPECT_TRUE(contient("Table " + std::string(31, 'T') + " - coded name too long.\n")) << rapport;
    // The name breaks the rules twice, with a leading digit and a hyphen. The second search starts
    // one character past the first hit, so it finds only a repeated report.
    size_t car = rapport.find("1A-B - illegal characters in coded name.");
    EXPECT_NE(car, std::string::npos) << rapport;
    EXPECT_EQ(rapport.find("1A-B - illegal characters", car + 1), std::string::npos) << "reported once";
    EXPECT_TRUE(contient("The following sequences have invalid values :")) << rapport;
    EXPECT_TRUE(contient("S_BAS- MIN VALUE higher than START VALUE.")) << rapport;
    EXPECT_TRUE(contient("S_HAUT- MIN VALUE higher than MAX VALUE.")) << rapport;
    EXPECT_FALSE(contient("S_OK")) << "no maximum: nothing to say\n" << rapport;
    EXPECT_TRUE(contient("The following partitioned tables have at least one mistyped column :")) << rapport;
    EXPECT_TRUE(contient("PARTIE- Large Object (LOB) datatypes not allowed.")) << rapport;
    EXPECT_TRUE(contient("The partitions of the following tables must have at least one column :")) << rapport;
}

TEST(OraValider, Oracle7KnowsNoPartitions)
{
    std::string rapport = valider(23, [](essai::modele& m) {
        ii p = m.table("PARTIE");
        m.colonne(p, "ID", "NUMBER", 10, false);
        // This name would fail an identifier check, so its absence from the report shows that the
        // partition was skipped.
        partitionner(m, p, "1 bad name");
    });
    EXPECT_NE(rapport.find("The following tables cannot be partitioned in Oracle 7 :"), std::string::npos) << rapport;
    EXPECT_EQ(rapport.find("1 bad name"), std::string::npos) << "its partitions' names are not checked\n" << rapport;
}

/* The checks run under the busy cursor, and the cursor the user had comes back after them. */
TEST(OraValider, TheChecksRunUnderTheBusyCursor)
{
    // Static, because the replacement service must be a plain function pointer: a lambda that
    // captures cannot be converted to one, while a static variable needs no capture.
    static curseur_h pendant = 0;
    qor_run r = qor_lancer({}, [&] {
        dossier_oracle();
        essai::modele m = essai::modele_creer(88);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        es_ouvrir2(qor_ctx(), nullptr, &d->valid_flux, ES_FICHIER, 0, "valider.txt", nullptr);
        /* The host's generic pass stands in for every check: it notes the cursor it runs under. */
        void* const* hote = d->services;
        // The slot is changed in a copy, so the host's own table stays as it was. The vector has
        // to outlive the call to validate, and the host's table is put back before the descriptor
        // is closed.
        std::vector<void*> services(hote, hote + CIBLE_NB_SERVICES);
        services[CS_VALID_EXECUTER] = reinterpret_cast<void*>(+[](cible_descripteur*) { curseur_get(qor_ctx(), &pendant); });
        d->services = services.data();
        // The cross differs from the busy cursor, so a cursor left unrestored would show in the
        // last comparison.
        curseur_set(qor_ctx(), CURSEUR_CROIX);
        d->validate(d);
        curseur_h apres = 0;
        curseur_get(qor_ctx(), &apres);
        EXPECT_EQ(pendant, curseur_h(CURSEUR_ATTENTE));
        EXPECT_EQ(apres, curseur_h(CURSEUR_CROIX));
        d->services = hote;
        es_fermer2(qor_ctx(), &d->valid_flux);
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
