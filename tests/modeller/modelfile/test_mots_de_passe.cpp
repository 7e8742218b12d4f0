/* Model passwords: the Password dialog's states (new and confirm, old first,
** an empty one removes it), the Passwords dialogs of a file model and of a
** repository model, the Open password of a model file (a hash in the file,
** asked when the file opens), the Save password asked once or at every
** save, and the dialog as it shows on Qt. */
#include "modelfile_test.h"

#include "../../platform/base/gui/png_lu.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"

namespace {

using namespace essai;

// Item numbers inside the Password dialog: repondre types into SAISIE and reads the prompt from
// MESSAGE. The buttons are pressed by plain number, 1 to accept and 2 to cancel.
enum : int32_t { SAISIE = 6, MESSAGE = 5 };

/* The Password dialog answered: each text typed then OK, the prompts seen on the way. */
void repondre(std::vector<std::string> saisies, std::vector<std::string>* vus, bool annuler_apres = false)
{
    // The reply is registered before the call that opens the dialog and runs only once that dialog
    // is up, after repondre has returned. The texts are therefore captured by copy. vus is only a
    // pointer, so the caller's vector must outlive the dialog.
    gui_repondre_dialogue([saisies, vus, annuler_apres](fenetre d) {
        for (const std::string& s : saisies) {
            // Read before typing, so entry i of vus is the prompt that text i answered.
            if (vus) vus->push_back(dlg_libelle(d, MESSAGE));
            simul_saisir(d, SAISIE, s.c_str());
            simul_presser(d, 1);
            // An accepted OK can close the dialog. Leaving here keeps the loop from typing into a
            // window that is gone, and also skips the cancel below.
            if (!fen_existe(d)) return;
        }
        // Reached only while the dialog is still open. With no texts at all, this is an immediate
        // cancel.
        if (annuler_apres) simul_presser(d, 2);
    });
}

// A null value of the attribute's type, which stands for "no password yet": mot_de_passe_saisir
// then starts at the new password instead of asking for an old one.
bd_valeur valeur_code(const meta_attr* a)
{
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = BD_VAL_NUL;
    return v;
}

// The value's bytes hold a handle, copied out with memcpy. The null flag is tested first, so
// code_est_empreinte is never called for a null value.
bool est_empreinte(const bd_valeur& v)
{
    hmem h = 0;
    std::memcpy(&h, bd_val(&v), sizeof h);
    return !(v.flags & BD_VAL_NUL) && code_est_empreinte(mf::ctx(), h);
}

TEST(MotsDePasse, ANewPasswordIsConfirmedAndKeptAsAHashOnly)
{
    lancer([&] {
        const meta_attr* a = attr("repres_velq", "mot_passe_lec");
        bd_valeur v = valeur_code(a);
        std::vector<std::string> vus;
        gui_journal_effacer();
        // "s3cret" answers the first prompt, "typo" fails the confirmation and raises the alert,
        // and the second "s3cret" answers the repeated confirmation. That makes three prompts and
        // one alert.
        repondre({"s3cret", "typo", "s3cret"}, &vus);
        ASSERT_EQ(mot_de_passe_saisir(0, &v, nullptr, 0, MDP_OUVRIR, nullptr), 1)
            << testing::PrintToString(vus) << testing::PrintToString(alertes());
        EXPECT_EQ(vus, (std::vector<std::string>{"Enter your new password:", "Reenter this password to confirm:",
                                                  "Reenter this password to confirm:"}))
            << "a wrong confirmation stays";
        EXPECT_EQ(alertes(), std::vector<std::string>{"Your new password must be correctly reentered."});
        ASSERT_TRUE(est_empreinte(v));
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        std::string stocke = static_cast<const char*>(mm_ptr(mf::ctx(), h));
        EXPECT_EQ(stocke.find("s3cret"), std::string::npos);
        EXPECT_EQ(code_verifier(mf::ctx(), bd_val(&v), "s3cret"), 1);

        /* Changing it asks the old one first; an empty new one removes it. */
        vus.clear();
        gui_journal_effacer();
        // v must still hold the hash from the first half, otherwise no old password would be
        // asked. "wrong" is refused, "s3cret" passes, and the two empty texts are the new password
        // and its confirmation.
        repondre({"wrong", "s3cret", "", ""}, &vus);
        ASSERT_EQ(mot_de_passe_saisir(0, &v, nullptr, 0, MDP_OUVRIR, nullptr), 1);
        EXPECT_EQ(vus, (std::vector<std::string>{"Enter your old password:", "Enter your old password:",
                                                  "Enter your new password:", "Reenter this password to confirm:"}));
        EXPECT_EQ(alertes(), std::vector<std::string>{"This is not the correct password."});
        EXPECT_TRUE(v.flags & BD_VAL_NUL);

        /* Cancel changes nothing. */
        repondre({}, nullptr, true);
        EXPECT_EQ(mot_de_passe_saisir(0, &v, nullptr, 0, MDP_OUVRIR, nullptr), 0);
        EXPECT_TRUE(v.flags & BD_VAL_NUL);
    });
}

/* Sets the model's Open password through its Passwords dialog. */
void mot_de_passe_ouverture(const modele& m, const char* mdp)
{
    // Replies are used in the order they are registered. This one serves the outer Passwords
    // dialog, whose button 4 opens the Password dialog answered by the repondre below; button 1
    // then accepts the outer one.
    gui_repondre_dialogue([](fenetre d) {
        simul_presser(d, 4);
        simul_presser(d, 1);
    });
    // Two texts are enough only while the model has no Open password; otherwise the old one would
    // be asked first.
    repondre({mdp, mdp}, nullptr);
    mots_de_passe_dlg(0, m.base, &m.schema, attr("repres_velq", "mot_passe_lec"), attr("repres_velq", "mot_passe_maj"),
                      attr("repres_velq", "mp_prem_sauve"), attr("repres_velq", "mot_passe_sup"));
}

TEST(MotsDePasse, TheOpenPasswordGoesToTheFileAsItsHashAndIsAskedWhenTheFileOpens)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        // Saved before the password is set, so that the end of the test has a file that opens
        // freely.
        ASSERT_EQ(sauver(m, "libre.qor"), 1);
        mot_de_passe_ouverture(m, "s3cret");
        bd_valeur v{};
        bdut_consulter(m.base, &m.schema, attr("repres_velq", "mot_passe_lec"), &v);
        EXPECT_TRUE(est_empreinte(v));
        bd_mem_incr_decr(m.base->ctx, &v, 0);
        ASSERT_EQ(sauver(m, "garde.qor"), 1);
        modele_fermer_base(&m.schema);
        std::string octets = lire_fichier("garde.qor");
        EXPECT_EQ(octets.find("s3cret"), std::string::npos) << "no clear text in the file";
        std::vector<section> s = sections(octets);
        // The hash text starts 6 bytes after the champ of the third section; 19 is the length of
        // the expected prefix.
        EXPECT_EQ(octets.substr(s[2].champ + 6, 19), "$qor-pbkdf2-sha256$");

        std::vector<std::string> vus;
        gui_journal_effacer();
        // One wrong text, then a cancel: the prompt is recorded once, the load yields null, and no
        // working base may remain.
        repondre({"wrong"}, &vus, true);
        EXPECT_EQ(charger("garde.qor"), nullptr);
        EXPECT_EQ(vus, std::vector<std::string>{"Enter password for Open access:"});
        EXPECT_EQ(alertes(), std::vector<std::string>{"This is not the correct password."});
        EXPECT_EQ(mf::base_travail_si(), nullptr);

        repondre({"s3cret"}, nullptr);
        bd_base* b = charger("garde.qor");
        ASSERT_NE(b, nullptr);
        modele n = dernier(b);
        modele_fermer_base(&n.schema);

        /* No password: FF 00, and no dialog. */
        gui_journal_effacer();
        EXPECT_NE(charger("libre.qor"), nullptr);
        for (const gui_trace& t : gui_journal()) EXPECT_NE(t.genre, "dialogue");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(MotsDePasse, TheSavePasswordIsAskedOnceOrAtEverySave)
{
    lancer([&] {
        modele m = modele_creer(0, 0);
        bd_log_garde g(m.base, "mdp");
        bd_valeur v = valeur_code(attr("repres_velq", "mot_passe_maj"));
        ASSERT_EQ(str_to_code(mf::ctx(), bd_val(&v), "w"), 0);
        // The value began as null, so the flag has to be cleared once the code is in place, or the
        // model would be given a null password.
        v.flags = 0;
        bdut_modifier(m.base, &m.schema, attr("repres_velq", "mot_passe_maj"), &v);
        g.fin();
        fen_repres f{};
        f.base = m.base;
        f.projet = m.projet;
        f.repres_racine = m.schema;
        f.repres = m.schema;
        /* "On the first save only" (null counts as checked): once per window. */
        repondre({"w"}, nullptr);
        EXPECT_EQ(modele_sauver_verifier(&f), 1);
        EXPECT_EQ(modele_sauver_verifier(&f), 1) << "not asked again";
        EXPECT_EQ(gui_journal().size(), 1u);
        /* Unchecked: every save asks; a cancel refuses the save. */
        bd_log_garde h(m.base, "chaque fois");
        entier_poser(m.base, m.schema, "repres_velq", "mp_prem_sauve", 0);
        h.fin();
        repondre({"w"}, nullptr);
        // The same f already gave the right password above, yet it is asked again now that
        // mp_prem_sauve is 0.
        EXPECT_EQ(modele_sauver_verifier(&f), 1);
        repondre({}, nullptr, true);
        EXPECT_EQ(modele_sauver_verifier(&f), 0);
    });
}

TEST(MotsDePasse, ARepositoryModelNeedsAWritePasswordBeforeAReadOnlyOne)
{
    lancer([&] {
        modele m = modele_creer(0, 0);
        // Raised only around the dialog, to make it treat this base as a repository, and lowered
        // again before the results are checked.
        m.base->partage = 1;
        std::vector<std::string> boutons;
        gui_repondre_dialogue([&](fenetre d) {
            // An absent item adds an empty string, so boutons has two entries either way and
            // {"delete", ""} means item 9 is there and item 8 is not.
            boutons.push_back(dlg_item_existe(d, 9) ? "delete" : "");
            boutons.push_back(dlg_item_existe(d, 8) ? "first save" : "");
            // Button 4 takes "r" twice as the read-only password. OK is then refused because there
            // is no write password, so only Cancel can close the dialog.
            simul_presser(d, 4);
            simul_presser(d, 1);
            EXPECT_TRUE(fen_existe(d)) << "refused: the dialog stays";
            simul_presser(d, 2);
        });
        repondre({"r", "r"}, nullptr);
        gui_journal_effacer();
        mots_de_passe_dlg(0, m.base, &m.schema, attr("repres_velq", "mot_passe_lec"),
                          attr("repres_velq", "mot_passe_maj"), attr("repres_velq", "mp_prem_sauve"),
                          attr("repres_velq", "mot_passe_sup"));
        m.base->partage = 0;
        EXPECT_EQ(boutons, (std::vector<std::string>{"delete", ""}));
        EXPECT_EQ(alertes(), std::vector<std::string>{
                                 "To set a password for Read Only access, you must also set a password for Write access."});
        EXPECT_EQ(texte(m.base, m.schema, "repres_velq", "mot_passe_lec"), "<null>") << "Cancel wrote nothing";
    });
}

TEST(MotsDePasse, OnQtThePasswordDialogShowsItsPromptAndTheEntry)
{
    // Set before the run starts, so that the run picks the Qt backend, and removed afterwards so
    // that later tests are not affected.
    setenv("QOR_GUI", "qt", 1);
    std::string backend, saisi;
    qor_run r = lancer([&] {
        backend = gui_backend();
        gui_repondre_dialogue([&](fenetre d) {
            simul_saisir(d, SAISIE, "s3cret");
            // The picture has to be taken between typing and Cancel, while the dialog still shows
            // the text.
            EXPECT_EQ(gui_capturer(d, "mdp.png"), 1);
            simul_presser(d, 2);
        });
        // The length passed is 4, without the terminating zero. OK is never pressed, so these
        // bytes are not checked against what was typed.
        char octets[] = "$qor";
        EXPECT_EQ(mot_de_passe_saisir(appli()->bureau, nullptr, octets, 4, MDP_OUVRIR, nullptr), 0);
        /* On a display the program runs until its user quits. */
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_poster(appli()->bureau, fermer);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    png_lu im;
    ASSERT_TRUE(png_lire("mdp.png", im));
    /* The prompt is dark text in the dialog's upper third. */
    int sombres = 0;
    // Counts dark pixels: for a picture 150 high, rows 0 to 49 here and rows 50 to 99 in the next
    // loop.
    for (int y = 0; y < im.h / 3; ++y)
        for (int x = 0; x < im.l; ++x) sombres += im.noir(x, y);
    EXPECT_GT(sombres, 20) << "no prompt text in the dialog";
    /* What was typed shows as dark marks in the entry, in the middle third. */
    int marques = 0;
    // Only the left half is scanned, so dark pixels further right cannot make up for an empty
    // entry.
    for (int y = im.h / 3; y < 2 * im.h / 3; ++y)
        for (int x = 0; x < im.l / 2; ++x) marques += im.noir(x, y);
    EXPECT_GT(marques, 20) << "nothing shows in the entry";
}

}  // namespace
