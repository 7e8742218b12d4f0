/*
** The target driver: a schema's target library loaded for one command,
** its descriptor completed (service offsets turned into services, the
** create mask, template names the file lacks blanked), the template
** engine's resolvers, and every way opening can fail, each with its message.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/cible_synchro.h"
#include "modeller/targethost/cible_valider.h"
#include "modeller/targethost/ddl_rappels.h"
#include "platform/base/gui/gui_script.h"

#include <cstring>

namespace {

// Checks what a descriptor holds once cible_pilote_ouvrir has returned, and what is reported when
// none can be had. dossier() puts six target files in place, written by typ(), and
// essai::modele_creer(id) makes a model on the target of that id, so the id picks the situation
// under test. Bodies that open a target run inside qor_lancer, close the descriptor they got and
// end with cibles_oublier; results needed afterwards go into captured variables. The last test
// looks at the services table directly.
std::string typ(int id, const char* nom, const char* dll, const char* gabarit = "essai.tpl")
{
    return "FILE = { TARGET ID = " + std::to_string(id) + ", ROOT ID = 500, NAME = \"" + nom + "\", DLL E = \"" + dll +
           "\", TEMPLATE = \"" + gabarit + "\" }\n"
           "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
           "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, int, int }\nUSER FIELD LIST = { }\n";
}

// Target 500 opens in full; the others differ from it in one respect: 501 and 502 name other
// libraries, 503 names none, 504 has the library of 500 but a template file that is not there, and
// 505 puts a directory step in the library's name. Tests call this before they make a model.
void dossier()
{
    essai::dossier_cibles({{"essai.typ", typ(500, "Essai", "qor_essai_cible")},
                           {"absent.typ", typ(501, "Absent", "qor_absent")},
                           {"refus.typ", typ(502, "Refus", "qor_essai_refus")},
                           {"sans_dll.typ", typ(503, "Sans", "")},
                           {"sans_gabarit.typ", typ(504, "Sans gabarit", "qor_essai_cible", "nulle_part.tpl")},
                           {"evasion.typ", typ(505, "Evasion", "../qor_essai_cible")}});
}

// Keeps the alert entries of the journal, in journal order, and drops the other kinds, so that a
// test can count alerts alone.
std::vector<std::string> messages()
{
    std::vector<std::string> r;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") r.push_back(t.texte);
    return r;
}

TEST(Pilote, TheDescriptorIsCompletedAndTheTemplateFileParsed)
{
    qor_run r = qor_lancer({}, [] {
        dossier();
        essai::modele m = essai::modele_creer(500);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        // ASSERT_NE returns from the lambda when it fails, so a null descriptor is not read below,
        // while the check of r.statut after the run still takes place.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->dbms_id, 500);
        EXPECT_EQ(d->root_id, 500);
        EXPECT_EQ(d->services, cible_services);
        EXPECT_EQ(d->db, m.b);
        EXPECT_EQ(d->schema_ii.objet, m.schema.objet);
        EXPECT_EQ(d->target_ii.objet, m.sgbd.objet);
        EXPECT_EQ(d->project_ii.objet, m.projet.objet);
        EXPECT_EQ(d->templ_analyse, 1);
        /* A comparison below 248 is the service at that offset; 248 and more stay. */
        EXPECT_EQ(d->synchro_cmp[0].comparaison, reinterpret_cast<uintptr_t>(cible_services[CS_TEXTE_MOT_CHERCHER]));
        EXPECT_EQ(d->synchro_cmp[1].comparaison, 300u);
        /* Names the template file lacks are blanked; the create mask follows the rows that remain. */
        EXPECT_EQ(d->delta_table[CIBLE_DATABASE].detruire, nullptr);
        EXPECT_STREQ(d->delta_table[CIBLE_DATABASE].creer, "c_base");
        EXPECT_EQ(d->delta_table[CIBLE_FILE].creer, nullptr);
        uint32_t attendu = 0;
        // Fourteen positions, each turned into its bit by cible_bit and joined by OR; comparing
        // the whole mask also catches a bit set for a position left out, such as 2 or 8.
        for (int32_t k : {0, 1, 6, 7, 9, 12, 13, 14, 15, 16, 17, 18, 19, 24}) attendu |= cible_bit(k);
        EXPECT_EQ(d->gen_flags, attendu) << "no bit for columns nor the third index row, none for a blanked row";
        /* The resolvers: exact names, services by offset, conditions by position. */
        EXPECT_EQ(cible_fonction_trouver(qor_ctx(), "mot_chercher", d), cible_services[CS_TEXTE_MOT_CHERCHER]);
        EXPECT_NE(cible_fonction_trouver(qor_ctx(), "a_moi", d), nullptr);
        EXPECT_EQ(cible_fonction_trouver(qor_ctx(), "A_MOI", d), nullptr);
        EXPECT_EQ(cible_condition_trouver(qor_ctx(), "vrai", d), 1);
        EXPECT_EQ(cible_condition_trouver(qor_ctx(), "autre", d), -1);
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        EXPECT_EQ(schema_cible_dll_existe(m.b, &m.schema), 1);
        EXPECT_EQ(schema_cible_gabarit_existe(m.b, &m.schema), 1);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The model's name in the descriptor keeps what its field holds, never half a letter. */
TEST(Pilote, ALongAccentedModelNameIsCutAtAWholeLetter)
{
    std::string e_aigu;
    for (int i = 0; i < 100; ++i) e_aigu += "\u00e9";
    std::string lu;
    qor_run r = qor_lancer({}, [&] {
        dossier();
        essai::modele m = essai::modele_creer(500);
        m.transaction("name", [&] { essai::texte(m.b, m.modele_, "represent", "nom", ("a" + e_aigu).c_str()); });
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        lu = d->represent_nom;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    // The name given has 201 bytes. What is kept is 1 + 2 * 63 = 127 bytes, which ends right after
    // a whole letter; after the leading a, a cut at an even length would leave half of one.
    EXPECT_EQ(lu, "a" + e_aigu.substr(0, 2 * 63));
}

/* The current object's name, as a library's buffer takes it: cut at a whole letter. */
TEST(Pilote, TheCurrentObjectsNameFitsTheBufferAtAWholeLetter)
{
    struct cas {
        int32_t taille;
        const char* attendu;
    };
    // The name takes 1 + 2 + 2 = 5 bytes, and the size counts the terminating zero. Size 6 holds
    // it whole; size 5 leaves 4 bytes, so the second accented letter goes and 3 are used; size 3
    // leaves 2 bytes, too few for the a and an accented letter; size 1 has room for the zero
    // alone.
    const cas cas_[] = {{16, "a\u00e9\u00e9"}, {6, "a\u00e9\u00e9"}, {5, "a\u00e9"}, {3, "a"}, {1, ""}};
    std::vector<std::string> lus;
    qor_run r = qor_lancer({}, [&] {
        dossier();
        essai::modele m = essai::modele_creer(500);
        const ii t = m.table("a\u00e9\u00e9", "a\u00e9\u00e9");
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        cible_delta e{t.objet, 0, CIBLE_DELTA_CREER, CIBLE_TABLE, 0, 0, 0};
        d->delta_current = &e;
        for (const cas& c : cas_) {
            char tampon[16];
            // Filled with a non-zero byte so that the end of the text read below has to be a zero
            // the call wrote.
            std::memset(tampon, 'x', sizeof tampon);
            ddl_occ_nom(d, tampon, c.taille);
            lus.push_back(tampon);
        }
        // delta_current points at e, a local of this body, so it is taken out before the
        // descriptor is closed.
        d->delta_current = nullptr;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    ASSERT_EQ(lus.size(), std::size(cas_));
    for (size_t i = 0; i < std::size(cas_); ++i) EXPECT_EQ(lus[i], cas_[i].attendu) << cas_[i].taille;
}

TEST(Pilote, EveryWayOpeningFailsSaysWhatItShould)
{
    qor_run r = qor_lancer({}, [] {
        dossier();
        struct cas {
            int32_t id;
            int avec_gabarits;
            std::string message;
        } cas_[] = {
            {501, 1, "The DBMS interface \"QOR-Absent\" is not installed by default."},
            {502, 1, "Bad version of \"qor_essai_refus\"."},
            {503, 1, ""},
            {504, 1, "The DBMS interface \"QOR-Sans gabarit\" is not installed by default."},
            {505, 1, "The DBMS interface \"QOR-Evasion\" is not installed by default."},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.id);
            essai::modele m = essai::modele_creer(c.id);
            // Emptied for each case; otherwise the count of one alert below would include those of
            // earlier cases.
            gui_journal_effacer();
            EXPECT_EQ(cible_pilote_ouvrir(m.b, &m.schema, c.avec_gabarits), nullptr);
            std::vector<std::string> ms = messages();
            // An empty message stands for a silent failure: the target without a library still
            // gives a null descriptor, but no alert.
            if (c.message.empty()) {
                EXPECT_TRUE(ms.empty());
            } else {
                ASSERT_EQ(ms.size(), 1u);
                // rfind with position 0 matches at the start only, so the alert may go on after
                // the expected sentence.
                EXPECT_EQ(ms[0].rfind(c.message, 0), 0u) << ms[0];
            }
        }
        /* Without templates the template file is never read. */
        essai::modele m = essai::modele_creer(504);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        /* A schema without target system, and one whose target has no library. */
        essai::modele sans = essai::modele_creer(503);
        EXPECT_EQ(schema_cible_dll_existe(sans.b, &sans.schema), 0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Pilote, TheServicesTableHoldsTheHostsServicesAtTheirSlots)
{
    EXPECT_EQ(cible_services[0], nullptr);
    EXPECT_EQ(cible_services[CS_TEMPL_TYPE_LONGUEUR], reinterpret_cast<void*>(&templ_type_longueur));
    EXPECT_EQ(cible_services[CS_VALID_MESSAGE_ECRIRE], reinterpret_cast<void*>(&valid_message_ecrire));
    EXPECT_EQ(cible_services[CS_CIBLE_TROUVER], reinterpret_cast<void*>(&cible_trouver));
    EXPECT_EQ(cible_services[CS_DDL_COMMENTAIRE_ECRIRE], reinterpret_cast<void*>(&ddl_commentaire_ecrire));
    // Pinned as a number because descriptors name services by offset, as synchro_cmp does in the
    // first test.
    EXPECT_EQ(cible_service_offset(CS_CIBLE_TEMPL_EXEC), 216u);
}

}  // namespace
