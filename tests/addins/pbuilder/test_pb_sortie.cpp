/*
** The output files of a run: the chosen file and the type its proposed
** name asks for, the stream of generated sources byte for byte (object
** headers, CR LF, the PowerBuilder 5/6 function names), the Watcom SQL
** script and its parts; files the disk refuses or a failed run drops,
** which leave the older ones whole; a chosen folder of a long path; and
** the settings file QORPB.INI.
*/
#include "tests/addins/pbuilder/pb_modele.h"

#include "platform/base/fic.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Binary mode keeps CR LF as it is on disk. A file that cannot be opened gives an empty string and
// no error, so a missing file shows up as a failed comparison.
std::string lire(const std::string& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The slash at the end matches the form in which sortie_dossier returns the folder.
std::string ici() { return std::filesystem::current_path().string() + "/"; }

// The buffer passed to sortie_nommer goes both ways: it holds the proposed name on entry and the
// chosen base name once a file is chosen.
TEST(PbSortie, TheProposedNameGivesTheFileTypeAndTheChoiceNamesTheRun)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        auto nommer = PB(sortie_nommer);
        struct cas {
            const char* propose;
            const char* extension;      /* of the type offered; null: none */
        } table[] = {{"app.TXT", "TXT"}, {"app.SQL", "SQL"}, {"app.DAT", "DAT"}, {"app.sql", nullptr}, {"app", nullptr}};
        // The extension is compared with its case: "app.SQL" gets a type offered, "app.sql" gets
        // none, like a name without extension.
        for (const cas& c : table) {
            char t[256];
            std::strcpy(t, c.propose);
            // The start value remains when the selector sees no type, which tells "none offered"
            // apart from an empty extension.
            std::string propose, offert = "<none>";
            // Returning false stands for a cancelled dialog, which sortie_nommer reports as 0.
            fic_set_selecteur([&](fic_choix& q) {
                propose = q.nom_propose;
                if (q.types && !q.types->types.empty()) offert = q.types->types[0].extensions;
                return false;
            });
            EXPECT_EQ(nommer(t, 5), 0) << "cancelled";
            // The selector is removed so that it does not answer in place of the scripted choice
            // used below.
            fic_set_selecteur(nullptr);
            EXPECT_EQ(propose, c.propose);
            EXPECT_EQ(offert, c.extension ? c.extension : "<none>") << c.propose;
        }
        std::filesystem::create_directory("out");
        char t[256] = "app.SQL";
        fic_script_ajouter((ici() + "out/CUSTOMERDB.SQL").c_str());
        ASSERT_EQ(nommer(t, 5), 1);
        // The buffer gets the base name in full, without folder or extension, while the short name
        // keeps its first 8 characters; the script files are named after the short one.
        EXPECT_STREQ(t, "CUSTOMERDB");
        EXPECT_EQ(std::string(PB(sortie_dossier)()), ici() + "out/");
        EXPECT_STREQ(PB(sortie_nom_court)(), "CUSTOMER");

        /* The script: NAME.SQL, then parts of the first 7 characters and a number. */
        auto script = PB(script_ecrire);
        // script_ecrire formats its arguments like printf, and a null format closes the script.
        script("GRANT CONNECT TO %s IDENTIFIED BY %s;\n\n", "DBA", "SQL");
        const std::string dix_mille(10000, 'x');
        // The GRANT line takes 41 bytes, so two blocks bring the part to 20041. The third would
        // make 30041, over 30000, and goes whole into the second part. The block serves as the
        // format, which works because it holds no percent sign.
        for (int i = 0; i < 3; ++i) script(dix_mille.c_str());
        script(nullptr);
        // The second part is the first 7 characters, "CUSTOME", and the number 2, which keeps the
        // name at 8 characters.
        std::string premier = lire("out/CUSTOMER.SQL"), second = lire("out/CUSTOME2.SQL");
        EXPECT_EQ(premier, "GRANT CONNECT TO DBA IDENTIFIED BY SQL;\n\n" + dix_mille + dix_mille);
        EXPECT_EQ(second, dix_mille) << "the part switches before the write that passes 30000";
        script("COMMIT;\n\n");
        script(nullptr);
        EXPECT_EQ(lire("out/CUSTOMER.SQL"), "COMMIT;\n\n") << "the next run starts a fresh first part";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The last argument of sortie_ecrire picks the action: 4 opens the file named, 1 writes an object
// header, 2 writes text, 5 closes. Text sent before the opening or after the close is dropped
// without an error.
TEST(PbSortie, TheSourceStreamByteForByte)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        auto ecrire = PB(sortie_ecrire);
        char t[256] = "appli.TXT";
        fic_script_ajouter((ici() + "appli.TXT").c_str());
        ASSERT_EQ(PB(sortie_nommer)(t, 5), 1);
        EXPECT_STREQ(t, "appli");
        ecrire("", "dropped: nothing is open", 8, 2);
        EXPECT_EQ(ecrire(t, "", 8, 4), 1);
        // The part before the backslash does not reach the header of this window, but the menu
        // name below, which begins with a backslash, keeps it.
        ecrire("w_dc_m\\w_app", "", 9, 1);
        ecrire("w_app", "a\nb\n", 9, 2);
        // Without a PB VERSION property the "dw" in front of the function names is removed
        // whatever its case; "dw_1" is a control name and stays.
        ecrire("w_app", "dw_1.dwResetUpdate()\nx.DWMODIFY(s) + dwdescribe\n", 9, 2);
        ecrire("w_app", "", 9, 3);
        ecrire("\\m_main", "Main Window Menu", 10, 1);
        ecrire("", "", 8, 5);
        ecrire("", "after the close\n", 8, 2);
        EXPECT_EQ(lire("appli.txt"),
                  "Sub w_app()\r\n\t' \r\n"
                  "a\r\nb\r\n"
                  "dw_1.ResetUpdate()\r\nx.MODIFY(s) + describe\r\n"
                  "Sub \\m_main()\r\n\t' Main Window Menu\r\n");

        /* PowerBuilder 4 keeps the names; a base name of 60 characters is cut to 50. */
        gen_propriete_ligne p{};
        // The version is read from a property row of the run, so it is added before the next file
        // is written.
        p.genre = 6;
        p.proprietaire = -1;
        p.code = 35;
        std::strcpy(p.nom, "PB VERSION");
        std::strcpy(p.valeur, "4");
        pb_essai::ajouter(PB(gen_propriete), p);
        std::string long60(60, 'n');
        EXPECT_EQ(ecrire(long60.c_str(), "", 8, 4), 1);
        ecrire("o", "dwModify()\n", 9, 2);
        ecrire("", "", 8, 5);
        // Only the function names depend on the version; the line feed still becomes CR LF.
        EXPECT_EQ(lire(std::string(50, 'n') + ".txt"), "dwModify()\r\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The order in which a directory is walked is unspecified, so the names are sorted before they are
// compared with a fixed list.
std::vector<std::string> dossier_lister(const std::string& dossier)
{
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dossier)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

/* A file of the run that the disk refuses raises as it closes, and the older
** file of that name stays whole; so does one a failed run drops. */
TEST(PbSortie, AFileTheDiskRefusesOrARunDropsKeepsTheOlderOne)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        auto ecrire = PB(sortie_ecrire);
        auto script = PB(script_ecrire);
        std::filesystem::create_directory("refus");
        // The unnamed streams are closed at the end of each statement, so both older files are
        // complete on disk before the add-in opens its own.
        std::ofstream("refus/ORDERS.SQL") << "older script";
        std::ofstream("refus/ORDERS.txt") << "older sources";
        char t[256] = "app.SQL";
        fic_script_ajouter((ici() + "refus/ORDERS.SQL").c_str());
        ASSERT_EQ(PB(sortie_nommer)(t, 5), 1);

        // Only writes fail, with a full disk; a 0 lets the other operations go on as usual.
        fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_ECRIRE ? ENOSPC : 0; });
        script("CREATE TABLE %s;\n\n", "orders");
        // The text written just before raises nothing: the error comes out at the close, which is
        // where a caller must expect it.
        EXPECT_THROW(script(nullptr), erreur_qor);
        EXPECT_EQ(ecrire("ORDERS", "", 8, 4), 1);
        ecrire("", "Sub Create_Menu()\n", 8, 2);
        EXPECT_THROW(ecrire("", "", 8, 5), erreur_qor);
        // From here on writes succeed again, so in the second half only the abandon can keep the
        // older files in place.
        fic_set_injecteur({});
        EXPECT_EQ(lire("refus/ORDERS.SQL"), "older script");
        EXPECT_EQ(lire("refus/ORDERS.txt"), "older sources");
        // A close that raised still counts as a close: this text is dropped, and the openings
        // below start afresh.
        ecrire("", "after the failed close\n", 8, 2);

        script("COMMIT;\n\n");
        EXPECT_EQ(ecrire("ORDERS", "", 8, 4), 1);
        ecrire("", "half a run\n", 8, 2);
        // Both files are open with text pending. After the abandon the two closing calls neither
        // raise nor replace the older files.
        PB(sortie_abandonner)();
        ecrire("", "", 8, 5);
        script(nullptr);
        EXPECT_EQ(lire("refus/ORDERS.SQL"), "older script");
        EXPECT_EQ(lire("refus/ORDERS.txt"), "older sources");
        EXPECT_EQ(dossier_lister("refus"), (std::vector<std::string>{"ORDERS.SQL", "ORDERS.txt"})) << "no temporary left";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A chosen folder whose path is longer than any fixed buffer: the run's files
** go to that folder, not beside a path cut short. */
TEST(PbSortie, TheFilesGoToAChosenFolderOfALongPath)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        std::string dossier = ici();
        // Six names of 60 letters with their slashes add 366 characters to the current path, more
        // than the 256 bytes of t. The buffer gets only "DEEP"; the folder has to come from
        // sortie_dossier.
        for (int i = 0; i < 6; ++i) dossier += std::string(60, char('a' + i)) + "/";
        std::filesystem::create_directories(dossier);
        char t[256] = "app.SQL";
        fic_script_ajouter((dossier + "DEEP.SQL").c_str());
        ASSERT_EQ(PB(sortie_nommer)(t, 5), 1);
        EXPECT_EQ(std::string(PB(sortie_dossier)()), dossier);
        PB(script_ecrire)("COMMIT;\n\n");
        PB(script_ecrire)(nullptr);
        EXPECT_EQ(PB(sortie_ecrire)("DEEP", "", 8, 4), 1);
        PB(sortie_ecrire)("", "Sub Create_Menu()\n", 8, 2);
        PB(sortie_ecrire)("", "", 8, 5);
        EXPECT_EQ(lire(dossier + "DEEP.SQL"), "COMMIT;\n\n");
        EXPECT_EQ(lire(dossier + "DEEP.txt"), "Sub Create_Menu()\r\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbSortie, SettingsFileKeysAndDefaults)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        // The record is shared and is not reset between the cases below, so each case starts from
        // what the earlier ones left in it.
        pb_parametres_t* p = PB(pb_parametres);
        /* No settings file beside the program: the defaults, and the path tried noted in "err". */
        std::filesystem::remove("err");
        PB(reglages_lire)();
        EXPECT_EQ(p->charge, 0);
        std::string err = lire("err");
        EXPECT_EQ(err.rfind("Open: ", 0), 0u);
        EXPECT_NE(err.find("QORPB.INI\n"), std::string::npos);
        EXPECT_STREQ(p->datawindow_fontname, "Arial");
        EXPECT_STREQ(p->powerbuilder_ver, "6");
        EXPECT_STREQ(p->access_language, "F");
        EXPECT_STREQ(p->list_separator, ",");

        // A key followed by more characters still counts (Label_Alignment2), but a blank before
        // the key does not (Delete_Title). An unknown color gives 0. Titles keep 19 characters,
        // lose trailing blanks but not leading ones, and an empty value leaves the default.
        struct cas {
            const char* ligne;
            char* champ;
            const char* attendu;
        } table[] = {
            {"Label_Alignment=center\n", p->label_alignment, "2"},
            {"Label_Alignment=Left", p->label_alignment, "0"},
            {"Label_Alignment=x", p->label_alignment, "x"},
            {"Label_Alignment2=1", p->label_alignment, "1"},
            {"Datawindow_Color=RED", p->datawindow_color, "255"},
            {"Datawindow_Color=dark g", p->datawindow_color, "32768"},
            {"Datawindow_Color=255", p->datawindow_color, "255"},
            {"Datawindow_Color=-1", p->datawindow_color, "0"},
            {"Datawindow_Color=PINK", p->datawindow_color, "0"},
            {"Label_Color = 255", p->label_color, "0"},
            {"PowerBuilder_Ver=7", p->powerbuilder_ver, "6"},
            {"PowerBuilder_Ver=50\r\n", p->powerbuilder_ver, "50"},
            {"Insert_Title=ABCDEFGHIJKLMNOPQRSTUVWXY", p->insert_title, "ABCDEFGHIJKLMNOPQRS"},
            {"Update_Title= Modify   ", p->update_title, " Modify"},
            {" Delete_Title=Gone", p->delete_title, "Delete"},
            {"Delete_Title=", p->delete_title, "Delete"},
            {"[GENERAL]", p->delete_title, "Delete"},
        };
        for (const cas& c : table) {
            // The length is passed along, and a line needs no line feed at its end to be read.
            PB(reglages_analyser)(c.ligne, std::strlen(c.ligne));
            EXPECT_STREQ(c.champ, c.attendu) << c.ligne;
        }
        /* The last line of a key wins; a line longer than 199 characters goes on as another. */
        std::string texte = "Attach_Title=One\nAttach_Title=Two\n" + std::string(199, 'z') + "Detach_Title=Cut\n";
        // The 199 letters fill one line exactly, so the next one begins right at "Detach_Title".
        // With 198 it would begin one character later and the key would not be recognised.
        PB(reglages_analyser)(texte.data(), texte.size());
        EXPECT_STREQ(p->attach_title, "Two");
        EXPECT_STREQ(p->detach_title, "Cut");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
