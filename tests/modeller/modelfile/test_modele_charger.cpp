/* What a load refuses, and that a refusal leaves everything as it was: a
** file cut at any length, bytes flipped anywhere, an image that does not
** end at its section's end, too many delimiters, a parameter file, an
** older version or a file without a character table when the user says
** no; and the conversions a load makes of older files. */
#include "modelfile_test.h"

#include "platform/base/val_types.h"

#include <fcntl.h>
#include <unistd.h>


namespace {

using namespace essai;

// The two alerts tell how far a load got: REFUS when the file is not recognised as a model at all,
// CORROMPU when it was taken for one and then found damaged. The tests compare the whole text, so
// a change of wording in the program has to be made here too.
const std::string CORROMPU = "This file is corrupted.";
const std::string REFUS = "This file does not belong to QOR";

/* The work database still holds the one model loaded first, and nothing else. */
void un_seul_modele(const std::vector<std::string>& attendu)
{
    // Asks for the work database without making one: the result is null when no model is loaded,
    // which other tests here rely on. A failed ASSERT in this helper returns from the helper
    // alone, and the calling test goes on.
    bd_base* b = mf::base_travail_si();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(bd_get_nb_projet(b), 1u);
    // The count has to be checked first: dernier takes the last project, which is the first model
    // only when there is just one.
    modele m = dernier(b);
    EXPECT_EQ(tables(b, m.schema), attendu);
}

// One saved model is shortened in place a byte at a time, from one byte less than its full size
// down to an empty file. Each length has to give no database and exactly one alert; the memory
// blocks and the surviving model are compared once, after the last cut.
TEST(ModeleCharger, AFileCutAtAnyLengthIsRefusedAndNothingIsLoaded)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(2, 2);
        ASSERT_EQ(sauver(m, "m.qor"), 1);
        std::vector<std::string> attendu = tables(m.base, m.schema);
        std::string octets = lire_fichier("m.qor");
        /* A first refusal takes what the error display keeps for later ones. */
        ecrire_fichier("coupe.qor", octets.substr(0, 20));
        ASSERT_EQ(charger("coupe.qor"), nullptr);
        /* What the reads above left open closes as the idle task closes it:
        ** a refusal leaves the model's transaction alone. */
        EXPECT_EQ(m.base->trans_etat, uint32_t(BD_ETAT_MOTEUR));
        bd_log_rollback(m.base);
        // Counted after the first refusal and the rollback, so that what those two keep or free is
        // not taken for a leak of the loop below.
        size_t blocs = mm_nb_blocs();
        ecrire_fichier("coupe.qor", octets);
        // The test decrements before the body runs: for 300 bytes n goes from 299 to 0, so the
        // whole file, which would load, is never tried, and the unsigned n does not wrap inside
        // the body.
        for (size_t n = octets.size(); n-- > 0;) {
            ASSERT_EQ(truncate("coupe.qor", off_t(n)), 0);
            gui_journal_effacer();
            ASSERT_EQ(charger("coupe.qor"), nullptr) << n;
            std::vector<std::string> a = alertes();
            ASSERT_EQ(a.size(), 1u) << n;
            // With 7 bytes left the file is not recognised and gives REFUS; from 8 bytes on it
            // gives CORROMPU.
            EXPECT_EQ(a[0], n < 8 ? REFUS : CORROMPU) << n;
        }
        EXPECT_EQ(mm_nb_blocs(), blocs);
        un_seul_modele(attendu);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A damaged image whose links delete an occurrence before its own record is read: the values of
** that record are dropped, not written into the deleted object, whose freeing would keep them. */
TEST(ModeleCharger, ARecordOfAnOccurrenceTheLoadDeletedAlreadyLeavesNothingBehind)
{
    qor_run r = lancer([&] {
        // Without the variable the path is relative, so the test then has to be started from the
        // directory that holds tests/fixtures.
        const char* d = std::getenv("QOR_TEST_FIXTURES");
        std::string octets = lire_fichier((std::string(d ? d : "tests/fixtures") + "/modeles/role_repris.qor").c_str());
        // An empty file would be refused as well, and the test would pass without ever reaching
        // the deleted occurrence.
        ASSERT_FALSE(octets.empty());
        ecrire_fichier("role.qor", octets);
        /* A first refusal takes what the error display keeps for later ones. */
        ecrire_fichier("coupe.qor", octets.substr(0, 20));
        ASSERT_EQ(charger("coupe.qor"), nullptr);
        size_t blocs = mm_nb_blocs();
        gui_journal_effacer();
        EXPECT_EQ(charger("role.qor"), nullptr);
        // This is the check that matters: values kept by a deleted object would show as blocks
        // above the count taken just before the load. No model was made in this test, so the work
        // database must be gone too.
        EXPECT_EQ(mm_nb_blocs(), blocs);
        EXPECT_EQ(mf::base_travail_si(), nullptr);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Each pass damages one byte of a single file on disk, loads it, and puts the byte back. Either
// outcome is accepted, but a refusal may give two alerts at most, and a model that loads must be
// readable and must close again, so that the next pass starts from the one first model.
TEST(ModeleCharger, BytesFlippedAnywhereGiveARefusalOrASoundModelNeverACrash)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(2, 2);
        ii t = suivre(m.base, m.schema, "repres_velq", "les_table");
        bd_log_garde g(m.base, "notice");
        texte_poser(m.base, t, "table", "notice", "a comment that the flips may reach");
        g.fin();
        ASSERT_EQ(sauver(m, "m.qor"), 1);
        std::vector<std::string> attendu = tables(m.base, m.schema);
        std::string octets = lire_fichier("m.qor");
        ecrire_fichier("abime.qor", octets);
        int fd = open("abime.qor", O_RDWR);
        ASSERT_GE(fd, 0);
        size_t refus = 0, charges = 0;
        /* Every byte of the framing and the image's header, then every 13th. */
        for (size_t p = 0; p < octets.size(); p += p < 400 ? 1 : 13) {
            // 0xFF inverts the whole byte and gives values far from the original; 0x01 changes the
            // lowest bit alone, a near miss such as 'T' (0x54) becoming 'U' (0x55), which can pass
            // as valid data.
            for (uint8_t masque : {uint8_t(0xFF), uint8_t(0x01)}) {
                char c = char(uint8_t(octets[p]) ^ masque);
                ASSERT_EQ(pwrite(fd, &c, 1, off_t(p)), 1);
                gui_journal_effacer();
                if (bd_base* b = charger("abime.qor")) {
                    /* Whatever loaded is a project the program can show and close. */
                    ++charges;
                    // Two projects: the model kept open from the start, at index 0, and the one
                    // just loaded, at index 1, which is the one read and closed below.
                    EXPECT_EQ(bd_get_nb_projet(b), 2u) << p;
                    ii projet{};
                    bd_get_ii_projet(b, 1, &projet);
                    // A flip can leave a project with no model in it. There is then no schema to
                    // close it by, so the project itself is removed; left in place, it would make
                    // the next pass that loads count three.
                    if (bd_get_nb_modele(b, &projet)) {
                        ii schema{};
                        bd_get_ii_modele(b, &projet, 0, &schema);
                        // The exception is caught here and reported with its position p and its
                        // source line; if it escaped, the model would stay open, the byte would
                        // not be restored and the remaining positions would not be tried.
                        try { (void)tables(b, schema); } catch (const erreur_qor& e) { ADD_FAILURE() << p << " " << e.what() << " " << e.ou.file_name() << ":" << e.ou.line(); }
                        modele_fermer_base(&schema);
                    } else {
                        bd_remove_ii_chunk2(b, &projet, 1);
                    }
                } else {
                    ++refus;
                    EXPECT_LE(alertes().size(), 2u) << p;
                }
                // Restores the original byte, so that each load sees exactly one damaged byte and
                // never the sum of earlier flips.
                ASSERT_EQ(pwrite(fd, &octets[p], 1, off_t(p)), 1);
            }
        }
        close(fd);
        // The two counts guard against a loop that proves nothing: one where everything is
        // refused, or where damage goes unnoticed.
        EXPECT_GT(refus, 100u);
        EXPECT_GT(charges, 0u) << "a flipped letter of a name still loads";
        un_seul_modele(attendu);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A file's sections rebuilt: `payloads` in order, each framed as the writer frames them. */
std::string encadrer(const std::vector<std::pair<std::string, std::string>>& sections)
{
    std::string f;
    for (const auto& [tag, payload] : sections) {
        f += tag + "\n";
        // The four bytes after the tag can be filled in only once the payload is there, because
        // they hold the offset in the file where the section ends, not its length. A first section
        // "DB" with payload "abc" has its field at 3, its payload from 7 to 9, and stores 10; a
        // section that follows counts from the start of the file as well.
        size_t champ = f.size();
        f += std::string(4, '\0');
        f += payload;
        poser_le32(f, champ, uint32_t(f.size()));
    }
    return f;
}

/* A stored hash of our form with that work factor (its salt and key all zero). */
std::string empreinte(const std::string& iterations)
{
    // Salt and key are the same whatever the argument, so two hashes made here differ in their
    // work factor alone, and a refusal can be put down to it.
    return "$qor-pbkdf2-sha256$" + iterations + "$" + std::string(22, 'A') + "==$" + std::string(43, 'A') + "=";
}
std::string appl(const std::string& octets)
{
    // The length goes into one byte, so the text may have 255 bytes at most; 256 would be written
    // as 0. The hash with work factor "1" has 90 bytes and fits.
    return std::string("\xFF", 1) + char(uint8_t(octets.size())) + octets;
}

std::string payload(const std::string& f, const section& s)
{
    // The payload starts after the four bytes of the end field: with champ 3 and fin 10 it is the
    // 3 bytes from offset 7. A fin below champ + 4 would wrap the unsigned length and take the
    // rest of the file.
    return f.substr(s.champ + 4, s.fin - (s.champ + 4));
}

TEST(ModeleCharger, TheFramingAroundTheImageIsCheckedBeforeAnythingIsLoaded)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        ASSERT_EQ(sauver(m, "m.qor"), 1);
        std::vector<std::string> attendu = tables(m.base, m.schema);
        std::string f = lire_fichier("m.qor");
        std::vector<section> s = sections(f);
        // An ASSERT, since the cases below index the sections by position up to 3: APPL is the
        // third and DB the last.
        ASSERT_EQ(s.size(), 4u);
        std::vector<std::pair<std::string, std::string>> base;
        for (const section& x : s) base.push_back({x.tag, payload(f, x)});

        struct cas {
            const char* quoi;
            std::string fichier;
        };
        // Replaces the payload of one section and frames all of them again, so the end offsets
        // agree with the new sizes and the payload is the one thing wrong. A tag the file does not
        // have would give the file back unchanged.
        auto avec = [&](const char* tag, std::string p) {
            auto v = base;
            for (auto& x : v)
                if (x.first == tag) x.second = std::move(p);
            return encadrer(v);
        };
        auto apres_db = [&](std::string suite) { return encadrer(base) + suite; };
        // The count is two bytes, low byte first: F4 00 is 244, followed by as many dashes. Count
        // and text agree, so the number of delimiters is what is at issue. The explicit length 2
        // keeps the zero byte, where a plain literal would stop.
        std::string delim_long = "DELIM\n    " + std::string("\xF4\x00", 2) + std::string(244, '-');
        // In "\xFF\x05" "ab" the literal is split because a hex escape takes every hex digit that
        // follows, and a and b are hex digits. That APPL announces 5 bytes and brings 2.
        const cas cas_[] = {
            {"an image that ends before its section", avec("DB", payload(f, s[3]) + "xxxx")},
            {"bytes after the last section", apres_db("DB\n")},
            {"more delimiters than a model holds", apres_db(delim_long)},
            {"an APPL count past its section", avec("APPL", std::string("\xFF\x05" "ab", 4))},
            {"a password that is not a hash", avec("APPL", std::string("\xFF\x04", 2) + "abcd")},
            {"a hash asking for a weak work factor", avec("APPL", appl(empreinte("1")))},
            {"a hash asking for a check of minutes", avec("APPL", appl(empreinte("999999999")))},
            {"a CVT section cut short", avec("CVT", std::string("\x80", 1) + std::string(20, 'x'))},
            {"no APPL section", encadrer({base[0], base[1], base[3]})},
            {"no DB section", encadrer({base[0], base[1], base[2]})},
        };
        for (const cas& c : cas_) {
            ecrire_fichier("x.qor", c.fichier);
            gui_journal_effacer();
            EXPECT_EQ(charger("x.qor"), nullptr) << c.quoi;
            EXPECT_EQ(alertes(), std::vector<std::string>{CORROMPU}) << c.quoi;
        }
        // Has to come before the load of delim.qor below, which succeeds and adds a second
        // project.
        un_seul_modele(attendu);

        /* Delimiters of an older file end up in the project and as the user's word breaks. */
        std::string d = "DELIM\n" + std::string(4, '\0') + std::string("\x02\x00", 2) + "#~";
        // The field lies at 6, just after "DELIM\n", and the section is the last, so its end is
        // the size of the whole file: f.size() + 14, from 6 bytes of tag, 4 of field, 2 of count
        // and 2 delimiters.
        poser_le32(d, 6, uint32_t(f.size() + d.size()));
        ecrire_fichier("delim.qor", f + d);
        bd_base* b = charger("delim.qor");
        ASSERT_NE(b, nullptr);
        modele n = dernier(b);
        EXPECT_EQ(texte(b, n.projet, "projet", "delim"), "#~");
        EXPECT_EQ(voisin::get_userwordbreaks(), "#~");
        // The load writes the delimiters into the project, yet the project must not count as
        // changed by the user.
        EXPECT_EQ(bd_chunk_has_changed(b, &n.projet), 0u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A file refused by its header, before the load has a database of its own:
** the model the user had current keeps the transaction it has open, and a
** change made in it lands when that transaction ends. */
TEST(ModeleCharger, AFileRefusedByItsHeaderLeavesTheCurrentModelsOpenTransactionAlone)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        ASSERT_EQ(sauver(m, "m.qor"), 1);
        std::string f = lire_fichier("m.qor");
        std::vector<section> s = sections(f);
        ASSERT_EQ(s.size(), 4u);
        std::vector<std::pair<std::string, std::string>> v;
        for (const section& x : s)
            v.push_back({x.tag, x.tag == "APPL" ? std::string("\xFF\x05" "ab", 4) : payload(f, x)});
        ecrire_fichier("entete.qor", encadrer(v));
        const ii table = suivre(m.base, m.schema, "repres_velq", "les_table");
        ASSERT_FALSE(ii_est_nul(&table));
        int n = 0;
        // Both ways of choosing a database are tried, a new one and the work database. Each pass
        // makes m.base current again and uses a new name, R1 then R2, so that the name left by the
        // first pass cannot satisfy the check of the second.
        for (int mode : {BASE_NOUVELLE, BASE_TRAVAIL}) {
            data_base_switch(m.base);
            const std::string nom = "R" + std::to_string(++n);
            bd_log_garde t(m.base, "rename");
            texte_poser(m.base, table, "table", "nom", nom);
            gui_journal_effacer();
            EXPECT_EQ(charger("entete.qor", nullptr, mode), nullptr) << mode;
            EXPECT_EQ(alertes(), std::vector<std::string>{CORROMPU}) << mode;
            EXPECT_EQ(base_courante(), m.base) << mode;
            EXPECT_NE(m.base->trans_etat, uint32_t(BD_ETAT_AUCUNE)) << mode;
            // Ends the transaction opened before the refused load; the rename shows in the tables
            // only if that load neither closed nor rolled it back.
            t.fin();
            EXPECT_EQ(tables(m.base, m.schema), std::vector<std::string>{nom + "(C1)"}) << mode;
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(ModeleCharger, OlderFilesAndFilesWithoutACharacterTableAskBeforeTheyOpen)
{
    const std::string ANCIENNE = "This file has been created with an older version of this application.";
    const std::string CARACTERES = "This model may contain characters that cannot be converted.";
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        ASSERT_EQ(sauver(m, "v36.qor"), 1);
        ASSERT_EQ(sauver(m, "v35.qor", 21102), 1);
        // The setting is global and acts on saving as well as loading: it is on just long enough
        // to write a file without a character table, then off again for the files loaded below.
        voisin::conversion_off_poser(1);
        ASSERT_EQ(sauver(m, "sans_cvt.qor"), 1);
        voisin::conversion_off_poser(0);
        std::string f = lire_fichier("v36.qor");
        std::vector<section> s = sections(f);
        /* A file of before sections: nine texts, then the image. */
        ecrire_fichier("ancien.qor", "QOR\n3.6\nMODEL\n3.6\nWIN\na\nb\nc\n\n" + payload(f, s[3]));
        modele_fermer_base(&m.schema);

        struct cas {
            const char* fichier;
            std::string question;
            int ancienne;
        } cas_[] = {
            {"v36.qor", "", 0},
            {"v35.qor", ANCIENNE, 1},
            {"ancien.qor", ANCIENNE, 1},
            {"sans_cvt.qor", CARACTERES, 0},
        };
        for (const cas& c : cas_) {
            // Refusal comes first, then acceptance. A file with no question loads in both passes,
            // so v36.qor is opened twice.
            for (int oui : {0, 1}) {
                gui_journal_effacer();
                // The answer has to be in place before the load, which asks its question while it
                // runs.
                if (!c.question.empty()) gui_repondre_alerte(oui ? REP_OUI : REP_NON);
                modele_fic_contexte ctx{};
                bd_base* b = charger(c.fichier, &ctx);
                std::vector<std::string> a = alertes();
                if (c.question.empty()) {
                    EXPECT_TRUE(a.empty()) << c.fichier;
                } else {
                    ASSERT_EQ(a.size(), 1u) << c.fichier;
                    // Only the beginning is compared, as the alert may go on after this sentence.
                    EXPECT_EQ(a[0].substr(0, c.question.size()), c.question) << c.fichier;
                }
                if (!oui && !c.question.empty()) {
                    EXPECT_EQ(b, nullptr) << c.fichier;
                    continue;
                }
                ASSERT_NE(b, nullptr) << c.fichier;
                EXPECT_EQ(ctx.version_ancienne, c.ancienne) << c.fichier;
                modele n = dernier(b);
                EXPECT_EQ(tables(b, n.schema), std::vector<std::string>{"T1(C1)"}) << c.fichier;
                modele_fermer_base(&n.schema);
            }
        }
        /* With conversions off, a file without a table asks nothing. */
        voisin::conversion_off_poser(1);
        gui_journal_effacer();
        bd_base* b = charger("sans_cvt.qor");
        voisin::conversion_off_poser(0);
        EXPECT_NE(b, nullptr);
        EXPECT_TRUE(alertes().empty());
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(ModeleCharger, AFontOfA20FileWrittenOnWindowsShrinksToTwoThirds)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_log_garde g(m.base, "fonte");
        texte_poser(m.base, m.represent, "represent", "fonte_not", "Courier,12,1");
        g.fin();
        // The same model is written twice, under an older version number and under the current
        // one, so the two sizes read back differ by the conversion alone: 12 becomes 8, two
        // thirds, in the older file and stays 12 in the other.
        ASSERT_EQ(sauver(m, "v20.qor", 21052), 1);
        ASSERT_EQ(sauver(m, "v36.qor"), 1);
        modele_fermer_base(&m.schema);
        bd_base* b = charger("v20.qor");
        ASSERT_NE(b, nullptr);
        modele n = dernier(b);
        char t[STR_TAILLE_VALEUR];
        bd_valeur v{};
        bdut_consulter(b, &n.represent, attr("represent", "fonte_not"), &v);
        fonte_to_str(b->ctx, t, bd_val(&v));
        bd_mem_incr_decr(b->ctx, &v, 0);
        EXPECT_STREQ(t, "Courier,8,1");
        modele_fermer_base(&n.schema);
        b = charger("v36.qor");
        ASSERT_NE(b, nullptr);
        n = dernier(b);
        EXPECT_EQ(texte(b, n.represent, "represent", "fonte_not").empty(), false);
        bdut_consulter(b, &n.represent, attr("represent", "fonte_not"), &v);
        fonte_to_str(b->ctx, t, bd_val(&v));
        bd_mem_incr_decr(b->ctx, &v, 0);
        EXPECT_STREQ(t, "Courier,12,1") << "a current file keeps its sizes";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The database keeps listing the projects of closed models; a load must
** still tell its own from all of those and from the open ones, whichever
** file comes, into a fresh work database or one that has held many. */
TEST(ModeleCharger, EachLoadFindsItsOwnProjectAmongOpenAndClosedOnes)
{
    qor_run r = lancer([&] {
        modele a = modele_creer(2, 1, "A");
        ASSERT_EQ(sauver(a, "a.qor"), 1);
        modele b = modele_creer(1, 2, "B");
        ASSERT_EQ(sauver(b, "b.qor"), 1);
        // Taken before the models are closed, as the schemas cannot be read afterwards. A has two
        // tables of one column and B one table of two, so a load that found the wrong project
        // would show.
        const std::vector<std::string> tables_a = tables(a.base, a.schema), tables_b = tables(b.base, b.schema);
        modele_fermer_base(&a.schema);
        modele_fermer_base(&b.schema);
        ASSERT_EQ(mf::base_travail_si(), nullptr);
        struct cas {
            const char* fichier;
            bool fermer;   /* closed again at once, or left open */
        };
        // The first and fifth loads stay open, so two projects are counted at the end. The order
        // also loads a.qor again right after closing it, and b.qor while another copy of it is
        // open.
        const cas cas_[] = {{"b.qor", false}, {"a.qor", true}, {"a.qor", true}, {"b.qor", true},
                            {"a.qor", false}, {"b.qor", true}, {"a.qor", true}};
        for (const cas& c : cas_) {
            modele_fic_contexte ctx{};
            modele_fic_contexte_init(&ctx, nullptr, nullptr);
            bd_base* base = charger(c.fichier, &ctx);
            ASSERT_NE(base, nullptr) << c.fichier;
            /* The project found is the one the load made: the chunk just added, holding the file's tables. */
            modele n = dernier(base);
            EXPECT_EQ(ctx.projet.objet, n.projet.objet) << c.fichier;
            EXPECT_EQ(ctx.modele.objet, n.schema.objet) << c.fichier;
            EXPECT_EQ(tables(base, n.schema), c.fichier[0] == 'a' ? tables_a : tables_b) << c.fichier;
            if (c.fermer) modele_fermer_base(&n.schema);
        }
        EXPECT_EQ(bd_get_nb_projet(mf::base_travail_si()), 2u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(ModeleCharger, AParameterFileIsRefusedAsAModel)
{
    qor_run r = lancer([&] {
        contexte_module* ctx = mf::ctx();
        fichier* f = fic_ouvrir_nom(ctx, "rapport.rrp", FIC_CREER);
        version_rec v{};
        version_rec_init(&v, versions_rapport[0]);
        EXPECT_STREQ(v.genre, "PARAM RAPPORT");
        section_ecrire(f, "VERSION", [](fichier* g, void* d) { version_rec_ecrire(g, static_cast<version_rec*>(d)); }, &v);
        // The version section is well formed and only its kind is wrong, so the load must stop
        // there with REFUS, not CORROMPU, and this text is never read as a model.
        fic_ecrire_str(ctx, f, "the report's own payload");
        fic_fermer(ctx, f);
        gui_journal_effacer();
        EXPECT_EQ(charger("rapport.rrp"), nullptr);
        EXPECT_EQ(alertes(), std::vector<std::string>{REFUS});
        EXPECT_EQ(fichier_est_du_type("rapport.rrp", versions_rapport), 1);
        EXPECT_EQ(fichier_est_du_type("rapport.rrp", versions_modele), 0);
        gui_journal_effacer();
        // Opening by name goes further than charger: for the same file it says which kind it is
        // and where it can be opened.
        EXPECT_EQ(modele_ouvrir("rapport.rrp", nullptr, 0), 0u);
        EXPECT_EQ(alertes(), std::vector<std::string>{"This is a report parameter file. It can only be opened from the Report menu."});
        EXPECT_EQ(mf::base_travail_si(), nullptr) << "nothing was loaded, so no work database was made";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(ModeleCharger, VersionListsAcceptTheirOwnAndTellKindsApart)
{
    lancer([&] {
        struct cas {
            uint32_t liste;
            const uint32_t* acceptees;
            int index;
        } cas_[] = {
            {21068, versions_modele, 7},       /* 3.2L, between 3.2 and 3.1 */
            {21105, versions_modele, 0},
            {21052, versions_modele, 15},
            {21086, versions_transfert, 4},    /* 3.2.2, compatible 3.2.1 */
            {21108, versions_modele, -1},      /* a report parameter file */
            {21107, versions_rapport, -1},
        };
        for (const cas& c : cas_) {
            version_rec fic{};
            version_rec_init(&fic, c.liste);
            // Reset for each case, so that a refused version is seen to give -1 and not the
            // position found by the case before. An accepted one gives its position in the list:
            // 21105 is the first of versions_modele, hence 0.
            int index = -1;
            gui_journal_effacer();
            EXPECT_EQ(version_verifier(&fic, c.acceptees, 0, &index, nullptr, 1), c.index >= 0 ? 1 : 0) << c.liste;
            EXPECT_EQ(index, c.index) << c.liste;
            EXPECT_EQ(alertes().size(), c.index >= 0 ? 0u : 1u) << c.liste;
        }
        version_rec rapport{}, modele_{};
        version_rec_init(&rapport, 21108);
        version_rec_init(&modele_, 21105);
        EXPECT_EQ(version_comparer(&rapport, &modele_), 2u) << "only the kind differs";
        version_rec transfert{};
        // The result tells the forms of version apart: 2 here, where the record also gets a
        // compatible version, and -1 below for a code that is not known.
        EXPECT_EQ(version_rec_init(&transfert, 21086), 2);
        EXPECT_STREQ(transfert.genre, "PARAM TRANSFERT");
        EXPECT_STREQ(transfert.compatible, "3.2.1");
        version_rec dico{};
        EXPECT_EQ(version_rec_init(&dico, 23010), -1);
        EXPECT_STREQ(dico.genre, "D") << "a code no triple holds stays as it is";
        EXPECT_EQ(version_type_liste(21121), 21120u);
    });
}

}  // namespace
