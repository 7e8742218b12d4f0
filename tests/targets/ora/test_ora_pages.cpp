/*
** qor_ora's wizard pages driven headless on the library's own dialogs: the
** Enable/Disable mode of the first forward page (the Next button follows
** the checked statements, the script holds only enable and disable
** statements in kind order), the options page's Default and its drop-only
** state, the reverse and synchronisation pages' conditions and view
** families (off when the catalogue comes from a file), and the rebuild option.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/ddl_int.h"
#include "modeller/targethost/ddl_portee.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "targets/ora/ora_int.h"

namespace {

void dossier_oracle()
{
    essai::dossier_cibles();
    essai::fs::path bin = essai::fs::path(QOR_BIN_DIR) / "target_s";
    for (const char* f : {"qor_ora.so", "ora.tpl", "ora11g.typ"})
        essai::fs::copy_file(bin / f, essai::fs::path("app/target_s") / f, essai::fs::copy_options::overwrite_existing);
    cibles_dossier_poser("app");
}

int rien(fenetre, fen_evt*) { return 0; }

/* The library's dialog `id`, modeless, over nothing. */
fenetre page(cible_descripteur* d, int32_t id)
{
    fenetre f = 0;
    dlg_creer2(qor_ctx(), &f, 0, d->lib_handle, id, DLG_NON_MODAL, rien, 0, nullptr);
    return f;
}

int32_t evenement(cible_page_proc p, cible_descripteur* d, fenetre f, intptr_t genre, intptr_t item = 0, intptr_t ligne = 0)
{
    fen_evt e{};
    e.w[0] = genre;
    e.w[1] = item;
    e.w[2] = ligne;
    return p(d, f, &e);
}

TEST(OraPages, EnableDisableStatementsReplaceTheCreateAndDropPasses)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        essai::modele m = essai::modele_creer(88);
        ii t = m.table("CLIENT");
        ii id = m.colonne(t, "ID", "NUMBER", 10, false);
        m.cle(t, "PK_CLIENT", 0, 0, {id});
        m.check(t, "CK_ID", "ID > 0");
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        ddl_options_defaut(d);
        fenetre f = page(d, 21670);
        ASSERT_NE(f, 0u);
        auto p = d->main_forward_proc;
        evenement(p, d, f, EV_CREER);
        EXPECT_EQ(d->gen_other_ready, 1);
        evenement(p, d, f, EV_ITEM, 8);
        EXPECT_EQ(d->gen_other_pass, 1);
        EXPECT_EQ(liste_get_nb(f, 11), 10);
        /* Unchecking every row turns Next off; checking one turns it on again. */
        for (int32_t l = 0; l < 10; ++l) liste_select(f, 11, l, 1);
        evenement(p, d, f, EV_ITEM, 13);
        EXPECT_EQ(d->gen_other_ready, 0);
        evenement(p, d, f, EV_LISTE_CLIC, 11, 3);
        EXPECT_EQ(d->gen_other_ready, 1);
        evenement(p, d, f, EV_LISTE_CLIC, 11, 5);
        /* Row 3 enables the checks, row 5 disables the primary keys: enable before disable, kind order. */
        d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES);
        ASSERT_EQ(es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "etats.sql", nullptr), 0);
        EXPECT_EQ(ddl_generer_ecrire(d), 1);
        std::string script, l;
        std::istringstream lignes(essai::lire_fichier("etats.sql"));
        while (std::getline(lignes, l))
            if (!l.empty() && l[0] != '/' && l[0] != '*' && l[0] != '\t') script += l + "\n";
        EXPECT_EQ(script, "ALTER TABLE CLIENT DISABLE PRIMARY KEY;\nALTER TABLE CLIENT ENABLE CONSTRAINT CK_ID;\n")
            << "primary keys (kind 12) before checks (kind 15), and no create or drop statement";
        /* Back to Create: every kind with a create template is checked again. */
        d->gen_flags = 0;
        evenement(p, d, f, EV_ITEM, 5);
        EXPECT_EQ(d->gen_other_pass, 0);
        EXPECT_TRUE(d->gen_flags & cible_bit(CIBLE_TABLE));
        EXPECT_TRUE(d->gen_flags & cible_bit(CIBLE_SEQUENCE));
        EXPECT_FALSE(d->gen_flags & cible_bit(CIBLE_COLONNE));
        fen_detruire(f);
        ddl_portee_liberer(d);
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(OraPages, OptionsAndReversePagesFollowTheirItems)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        essai::modele m = essai::modele_creer(88);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        ora_descripteur* o = ora_de(d);
        fenetre f = page(d, 21682);
        ASSERT_NE(f, 0u);
        evenement(d->forward_option_proc, d, f, EV_CREER);
        EXPECT_EQ(dlg_get_porte(f, 6), 1);
        EXPECT_TRUE(d->options & CIBLE_OPT_PHYSIQUE);
        simul_cocher(f, 22, 1);
        evenement(d->forward_option_proc, d, f, EV_ITEM, 22);
        EXPECT_EQ(o->gen_parallel, 1);
        EXPECT_EQ(d->get_cond(10, m.b, &m.schema, d), 1);
        evenement(d->forward_option_proc, d, f, EV_ITEM, 21);
        EXPECT_EQ(o->gen_parallel, 0);
        d->options = (d->options | CIBLE_OPT_DETRUIRE) & ~CIBLE_OPT_CREER;
        evenement(d->forward_option_proc, d, f, EV_ACTIVER);
        for (int32_t i : {6, 7, 22, 23}) EXPECT_EQ(dlg_est_actif_item(f, i), 0) << i;
        EXPECT_EQ(dlg_est_actif_item(f, 15), 1);
        fen_detruire(f);

        fenetre rev = page(d, 21683);
        ASSERT_NE(rev, 0u);
        d->options &= ~CIBLE_OPT_LIVE;
        evenement(d->reverse_proc, d, rev, EV_CREER);
        EXPECT_EQ(d->rev.conditions, 0xEu);
        for (int32_t i : {20, 21, 22}) EXPECT_EQ(dlg_est_actif_item(rev, i), 0) << "offline: no view family";
        simul_cocher(rev, 16, 0);
        evenement(d->reverse_proc, d, rev, EV_ITEM, 16);
        EXPECT_EQ(d->rev.conditions, 0xAu);
        d->options |= CIBLE_OPT_LIVE;
        evenement(d->reverse_proc, d, rev, EV_ITEM, 14);
        EXPECT_EQ(d->rev.conditions, 0xEu);
        EXPECT_STREQ(d->owner_list_sql, "SELECT user, user FROM DUAL");
        evenement(d->reverse_proc, d, rev, EV_ITEM, 22);
        EXPECT_STREQ(d->owner_list_sql, "SELECT username, username FROM DBA_USERS ORDER BY DBA_USERS.USERNAME");
        EXPECT_STREQ(d->object_list_sql[0], "SELECT table_name FROM DBA_TABLES WHERE owner = ? ORDER BY table_name");
        ASSERT_NE(d->rev.requetes, nullptr);
        fen_detruire(rev);

        /* The synchronisation page: the database's physical options and defaults are read, the
        ** rebuild option follows its box until Default, and the view family is the live one. */
        fenetre syn = page(d, 21684);
        ASSERT_NE(syn, 0u);
        d->rev.conditions = 0;
        evenement(d->synchro_option_proc, d, syn, EV_CREER);
        EXPECT_EQ(d->rev.conditions, 0x6u);
        simul_cocher(syn, 25, 1);
        evenement(d->synchro_option_proc, d, syn, EV_ITEM, 25);
        EXPECT_EQ(o->recreate_tables, 1);
        evenement(d->synchro_option_proc, d, syn, EV_ITEM, 21);
        EXPECT_STREQ(d->owner_list_sql, "SELECT username, username FROM ALL_USERS ORDER BY ALL_USERS.USERNAME");
        evenement(d->synchro_option_proc, d, syn, EV_ACTIVER);
        EXPECT_STREQ(d->owner_list_sql, "SELECT user, user FROM DUAL") << "live: the user views";
        EXPECT_EQ(dlg_get_porte(syn, 20), 1);
        d->options &= ~CIBLE_OPT_LIVE;
        evenement(d->synchro_option_proc, d, syn, EV_ITEM, 19);
        EXPECT_EQ(o->recreate_tables, 0);
        EXPECT_EQ(dlg_get_porte(syn, 25), 0);
        for (int32_t i : {20, 21, 22}) EXPECT_EQ(dlg_est_actif_item(syn, i), 0) << "offline: no view family";
        fen_detruire(syn);
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
