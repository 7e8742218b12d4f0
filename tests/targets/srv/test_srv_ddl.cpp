/*
** The SQL Server library's scripts on a small model, compared line by line
** with reviewed files of tests/fixtures/cibles/srv/: user data types, rules
** and defaults with their binds, user messages, keys, foreign keys, indexes,
** a trigger whose events its category gives, names that must be delimited
** and texts holding quotes.  Comment headers
** are off so that a script does not carry the day's date.  The template
** functions, conditions and forward options are checked on their own.  With
** QOR_GOLDEN_ECRIRE set the files are written instead of compared, for a
** reviewer to read the difference.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"
#include "tests/targets/common/cible_ti_essai.h"

#include "modeller/targethost/ddl_int.h"
#include "modeller/targethost/ddl_portee.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "targets/common/cible.h"
#include "targets/srv/srv_int.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

struct modele_srv {
    essai::modele m;
    ii commande{}, client{}, qty{};
};

/* Two tables, one with a blank in its name and a reserved word as a column;
** keys, a foreign key with its index, a user data type, a rule and a default
** bound to a column, a user message, descriptions holding quotes. */
modele_srv construire()
{
    modele_srv s;
    essai::modele& m = s.m;
    m = essai::modele_creer(115);
    s.client = m.table("Client", "client");
    ii cid = m.colonne(s.client, "id", "int", -1, false);
    ii cnom = m.colonne(s.client, "nom", "nvarchar", 40, false);
    ii pk_client = m.cle(s.client, "pk_client", 0, 0, {cid});
    s.commande = m.table("Order Line", "Order Line");
    ii oid = m.colonne(s.commande, "id", "int", -1, false);
    ii sel = m.colonne(s.commande, "select", "varchar", 20, true, "it's new");
    s.qty = m.colonne(s.commande, "qty", "int", -1, true, "0");
    ii ref = m.colonne(s.commande, "client_id", "int", -1, false);
    m.cle(s.commande, "pk_order_line", 0, 0, {oid});
    ii uk = m.cle(s.commande, "uk_select", 0, 1, {sel});
    m.index(uk, "ix_select", true);
    ii fk = m.fk(s.commande, s.client, pk_client, "fk_client", {ref}, 1, "CASCADE");
    m.index(fk, "ix_client");
    m.check(s.commande, "ck_qty", "qty >= 0", &s.qty);
    /* A trigger of the model's "Insert or Update" category: its events come from the category. */
    m.transaction("trigger", [&] {
        ii categorie{};
        ii_enum e;
        ii c{};
        ii_enum_debut(m.b, &e, 0, &m.schema, essai::attr("repres_velq", "les_categ_action"), &c);
        while (ii_enum_suivant(&e))
            if (essai::lire(m.b, c, "categ_action", "categorie") == "7") categorie = c;
        ii_enum_fin(&e);
        ii tr = m.ajouter("action", &m.schema);
        essai::lien(m.b, tr, "action", "le_repres_velq", m.schema);
        essai::lien(m.b, tr, "action", "le_table", s.commande);
        if (!ii_est_nul(&categorie)) essai::lien(m.b, tr, "action", "le_categ_action", categorie);
        m.nommer(tr, "action", "tr_order_line");
        essai::texte(m.b, tr, "action", "definition", "UPDATE [Order Line] SET qty = 0 WHERE qty IS NULL");
    });
    m.transaction("descriptions", [&] {
        essai::texte(m.b, s.commande, "table", "notice", "Lines of the client's orders");
        (void)cnom;
    });
    m.transaction("user type, rule, default, message", [&] {
        ii type_dec{};
        ii dom_dec = m.domaine("decimal");
        bdut_join(m.b, &dom_dec, essai::attr("domaine", "le_type_base"), &type_dec);
        ii d = m.ajouter("domaine", &m.projet);
        essai::lien(m.b, d, "domaine", "le_projet", m.projet);
        essai::lien(m.b, d, "domaine", "le_sgbd", m.sgbd);
        essai::lien(m.b, d, "domaine", "le_type_base", type_dec);
        m.nommer(d, "domaine", "amount");
        essai::entier(m.b, d, "domaine", "longueur", 12);
        essai::entier(m.b, d, "domaine", "nb_decimale", 2);
        essai::texte(m.b, d, "domaine", "s_user_type", "amount");
        /* A new domain's null-allowed flag defaults to false: this one allows nulls. */
        essai::entier(m.b, d, "domaine", "s_null_poss", 1);
        ii r = m.ajouter("rule", &m.projet);
        essai::lien(m.b, r, "rule", "le_projet", m.projet);
        m.nommer(r, "rule", "r_positive");
        essai::texte(m.b, r, "rule", "expression", "@v >= 0");
        essai::lien(m.b, s.qty, "colonne", "le_rule", r);
        ii df = m.ajouter("defaut", &m.projet);
        essai::lien(m.b, df, "defaut", "le_projet", m.projet);
        m.nommer(df, "defaut", "d_zero");
        essai::texte(m.b, df, "defaut", "expression", "0");
        essai::lien(m.b, ref, "colonne", "le_defaut", df);
        ii msg = m.ajouter("msg_erreur", &m.schema);
        essai::lien(m.b, msg, "msg_erreur", "le_repres_velq", m.schema);
        essai::entier(m.b, msg, "msg_erreur", "numero", 50001);
        essai::texte(m.b, msg, "msg_erreur", "texte", "Can't delete a client's order");
    });
    return s;
}

std::string generer(modele_srv& s, const std::function<void(cible_descripteur*)>& regler)
{
    return essai::sans_entete(essai::script_ddl(s.m.b, s.m.schema, [&](cible_descripteur* d) {
        d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES);
        regler(d);
    }));
}

void comparer(const std::string& script, const char* nom) { essai::comparer_fixture(script, std::string("cibles/srv/") + nom); }

TEST(SrvDdl, TheCreatePassWritesEveryKindOfStatement)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        modele_srv s = construire();
        std::string script = generer(s, [](cible_descripteur* d) {
            d->options = (d->options & ~CIBLE_OPT_DETRUIRE) | CIBLE_OPT_CREER;
        });
        comparer(script, "creer.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SrvDdl, TheDropPassUndoesItInReverseAndKeywordsMayBeLowerCase)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        modele_srv s = construire();
        std::string script = generer(s, [](cible_descripteur* d) {
            d->options = (d->options & ~CIBLE_OPT_CREER) | CIBLE_OPT_DETRUIRE | CIBLE_OPT_MINUSCULES;
        });
        comparer(script, "detruire.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A coded name the model holds between double quotes is one name delimited once, and goes into the
** literals of the system procedures as the server keeps it. */
TEST(SrvDdl, ACodedNameBetweenDoubleQuotesIsDelimitedOnceAndBareInLiterals)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        essai::modele m = essai::modele_creer(115);
        ii t = m.table("Order", "\"Order\"");
        ii c = m.colonne(t, "Select", "int");
        m.transaction("coded name, descriptions", [&] {
            essai::texte(m.b, c, "colonne", "nom_code", "\"Select\"");
            essai::texte(m.b, t, "table", "notice", "orders");
            essai::texte(m.b, c, "colonne", "notice", "what is chosen");
        });
        std::string s = essai::sans_entete(essai::script_ddl(m.b, m.schema, [](cible_descripteur* d) {
            d->options = (d->options & ~(CIBLE_OPT_ENTETES | CIBLE_OPT_DETRUIRE)) | CIBLE_OPT_CREER;
        }));
        for (const char* attendu : {"CREATE TABLE [Order] (\n    [Select] int NULL\n)", "N'TABLE', N'Order'\n",
                                    "N'TABLE', N'Order', N'COLUMN', N'Select'\n"})
            EXPECT_NE(s.find(attendu), std::string::npos) << attendu << "\n" << s;
        EXPECT_EQ(s.find("\"Order\""), std::string::npos) << s;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* What the templates reach the library through: names read back from a catalogue, trigger events, the
** device counter, comments as literals, two conditions, the kind words and the forward options by version. */
TEST(SrvDdl, TemplateFunctionsConditionsAndForwardOptions)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        essai::modele m = essai::modele_creer(115);
        ii t = m.table("t");
        ii id = m.colonne(t, "id", "int", -1, false);
        m.transaction("notice", [&] { essai::texte(m.b, t, "table", "notice", "l'article"); });
        ii pk = m.cle(t, "pk_t", 0, 0, {id});
        ii ix_pk = m.index(pk, "pk_t", true);
        ii fk = m.fk(t, t, pk, "fk_t", {id});
        ii ix_fk = m.index(fk, "ix_fk");
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        using cible_ti_essai::appeler;
        using cible_ti_essai::fonction;
        const struct {
            const char* fn;
            const char* valeur;
            const char* attendu;
        } cas[] = {
            {"srv_index_name", "dbo.IX1", "IX1"}, {"srv_index_name", "dbo.  IX1", "IX1"}, {"srv_index_name", "IX1", "IX1"},
            {"srv_rule_name", "dbo.r1", "r1"},    {"srv_fk_name", "FK1.123", "FK1"},    {"srv_fk_name", "FK1", "FK1"},
            {"srv_act_cat", "UPDATE, DELETE", "UPDATE, DELETE"}, {"srv_act_cat", "DELETE", "DELETE"},
            {"srv_act_cat", "INSERT, UPDATE, DELETE", "INSERT, UPDATE, DELETE"}, {"srv_act_cat", nullptr, "????"},
        };
        for (const auto& c : cas) EXPECT_EQ(appeler(fonction(d, c.fn), d, m.b, t, c.valeur), c.attendu) << c.fn << " " << (c.valeur ? c.valeur : "null");
        for (const char* n : {"1", "2", "3"}) EXPECT_EQ(appeler(fonction(d, "srv_device_number"), d, m.b, t), n);
        EXPECT_EQ(appeler(fonction(d, "srv_get_comment"), d, m.b, t), "l''article");
        EXPECT_EQ(appeler(fonction(d, "srv_get_comment"), d, m.b, id), "");

        /* "index_ok": never without indexes; with them, a key's own index only when asked for. */
        const uint32_t index = uint32_t(1) << CIBLE_INDEX;
        for (auto [drapeaux, sans_cles, ix, attendu] :
             {std::tuple{0u, false, ix_fk, 0}, {0u, false, ix_pk, 0}, {index, true, ix_pk, 0}, {index, true, ix_fk, 1},
              {index, false, ix_pk, 1}}) {
            d->gen_flags = (d->gen_flags & ~index) | drapeaux;
            d->options2 = sans_cles ? d->options2 | CIBLE_OPT2_SANS_INDEX_CLE : d->options2 & ~CIBLE_OPT2_SANS_INDEX_CLE;
            EXPECT_EQ(d->get_cond(8, m.b, &ix, d) != 0, attendu != 0) << drapeaux << sans_cles;
        }
        EXPECT_EQ(d->get_cond(10, m.b, &t, d), 0) << "temp_table outside a synchronisation";

        char mot[64] = "";
        EXPECT_EQ(d->rename_object(d, mot, sizeof mot, CIBLE_USER), 1);
        EXPECT_STREQ(mot, "schema (via user)");
        EXPECT_EQ(d->rename_object(d, mot, sizeof mot, CIBLE_STOGROUP), 1);
        EXPECT_STREQ(mot, "filegroup");
        EXPECT_EQ(d->rename_object(d, mot, sizeof mot, CIBLE_TABLE), 0);

        /* Without windows the options page sets the version's defaults in the descriptor. */
        for (auto [id_sgbd, attendu] : {std::pair{109, 0u}, {120, 0u}, {115, uint32_t(SRV_BIND_RULE | SRV_BIND_DEFAULT)}}) {
            d->dbms_id = id_sgbd;
            srv_de(d)->sql_options = SRV_PRINT | SRV_TOUS_TYPES_USER | (id_sgbd == 115 ? 0 : SRV_BIND_RULE | SRV_BIND_DEFAULT);
            d->options2 &= ~CIBLE_OPT2_SANS_INDEX_CLE;
            fen_evt e{};
            e.w[0] = EV_CREER;
            d->forward_option_proc(d, 0, &e);
            EXPECT_EQ(srv_de(d)->sql_options, attendu) << id_sgbd;
            EXPECT_TRUE(d->options2 & CIBLE_OPT2_SANS_INDEX_CLE) << id_sgbd;
        }
        d->dbms_id = 115;
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The generators alone: a rule's binds stop at a temporary column of the script (its unbinds do not), and
** every primary key is declared to the catalogue before any foreign key, which goes first in the drop. */
TEST(SrvDdl, RuleBindsStopAtATemporaryColumnAndSyskeysDeclarePrimaryKeysFirst)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        essai::modele m = essai::modele_creer(115);
        ii t = m.table("t");
        ii a = m.colonne(t, "a", "int", -1, false);
        ii b = m.colonne(t, "b", "int");
        m.transaction("temporary", [&] { essai::entier(m.b, a, "colonne", "est_temporaire", 1); });
        ii regle{};
        m.transaction("rule", [&] {
            regle = m.ajouter("rule", &m.projet);
            essai::lien(m.b, regle, "rule", "le_projet", m.projet);
            m.nommer(regle, "rule", "r1");
            essai::texte(m.b, regle, "rule", "expression", "@v > 0");
            essai::lien(m.b, a, "colonne", "le_rule", regle);
            essai::lien(m.b, b, "colonne", "le_rule", regle);
        });
        ii pk = m.cle(t, "pk_t", 0, 0, {a});
        ii u = m.table("u");
        ii ua = m.colonne(u, "ua", "int", -1, false);
        m.fk(u, t, pk, "fk_u1", {ua});
        m.fk(u, t, pk, "fk_u2", {ua}, 2);
        m.cle(u, "pk_u", 0, 0, {ua});
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES);
        d->gen_flags |= cible_bit(CIBLE_RULE) | cible_bit(CIBLE_SYSKEYS);
        srv_de(d)->sql_options |= SRV_BIND_RULE;
        /* The library's own generator of a kind, as the host's generation order names it. */
        auto generateur = [&](int32_t genre) {
            for (int32_t i = 0; i < d->nb_gen_steps; ++i)
                if (d->gen_steps[i].genre == genre) return d->gen_steps[i].generateur;
            return cible_generateur{};
        };
        const cible_generateur srv_gen_rule = generateur(CIBLE_RULE), srv_gen_syskeys = generateur(CIBLE_SYSKEYS);
        ASSERT_TRUE(srv_gen_rule && srv_gen_syskeys);
        auto script = [&](cible_generateur generer, int32_t creer) {
            es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "gen.sql", nullptr);
            generer(d, creer);
            es_fermer2(qor_ctx(), &d->out);
            return essai::lire_fichier("gen.sql");
        };
        auto fois = [](const std::string& s, const std::string& motif) {
            size_t n = 0;
            for (size_t p = s.find(motif); p != std::string::npos; p = s.find(motif, p + 1)) ++n;
            return n;
        };
        std::string s = script(srv_gen_rule, 1);
        EXPECT_EQ(fois(s, "CREATE RULE r1"), 1u) << s;
        EXPECT_EQ(fois(s, "sp_bindrule"), 0u) << "nothing bound after the temporary column: " << s;
        s = script(srv_gen_rule, 0);
        EXPECT_EQ(fois(s, "sp_unbindrule N't.a'"), 1u) << s;
        EXPECT_EQ(fois(s, "sp_unbindrule N't.b'"), 1u) << s;
        EXPECT_LT(s.find("sp_unbindrule"), s.find("DROP RULE r1")) << s;
        d->options |= CIBLE_OPT_COLONNES_TEMP;
        s = script(srv_gen_rule, 1);
        EXPECT_EQ(fois(s, "sp_bindrule N'r1', N't.a'"), 1u) << s;
        EXPECT_EQ(fois(s, "sp_bindrule N'r1', N't.b'"), 1u) << s;
        srv_de(d)->sql_options &= ~SRV_BIND_RULE;
        s = script(srv_gen_rule, 1);
        EXPECT_EQ(fois(s, "bindrule"), 0u) << s;
        EXPECT_EQ(fois(script(srv_gen_rule, 0), "bindrule"), 0u);

        s = script(srv_gen_syskeys, 1);
        EXPECT_EQ(fois(s, "sp_primarykey"), 2u) << s;
        EXPECT_EQ(fois(s, "sp_foreignkey"), 2u) << s;
        EXPECT_LT(s.rfind("sp_primarykey"), s.find("sp_foreignkey")) << s;
        s = script(srv_gen_syskeys, 0);
        EXPECT_EQ(fois(s, "sp_dropkey N'foreign'"), 2u) << s;
        EXPECT_LT(s.rfind("sp_dropkey N'foreign'"), s.find("sp_dropkey N'primary'")) << s;
        /* The tables' enumeration is the host's, whose generation frees it at its end. */
        ddl_portee_liberer(d);
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The comment header of a user message names its kind with up to 50 characters of the kind's word. */
TEST(SrvDdl, AMessagesHeaderKeepsFiftyCharactersOfTheKindsWord)
{
    std::string s;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        essai::modele m = essai::modele_creer(115);
        m.transaction("message", [&] {
            ii msg = m.ajouter("msg_erreur", &m.schema);
            essai::lien(m.b, msg, "msg_erreur", "le_repres_velq", m.schema);
            essai::entier(m.b, msg, "msg_erreur", "numero", 50001);
        });
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_ENTETES;
        d->gen_flags |= cible_bit(CIBLE_MESSAGE);
        /* A kind's word longer than the header takes. */
        d->rename_object = [](cible_descripteur*, char* sortie, size_t taille, int32_t) -> int32_t {
            std::snprintf(sortie, taille, "%s", (std::string(50, 'M') + "XYZ").c_str());
            return 1;
        };
        cible_generateur generer{};
        for (int32_t i = 0; i < d->nb_gen_steps; ++i)
            if (d->gen_steps[i].genre == CIBLE_MESSAGE) generer = d->gen_steps[i].generateur;
        ASSERT_TRUE(generer);
        es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "gen.sql", nullptr);
        generer(d, 1);
        es_fermer2(qor_ctx(), &d->out);
        s = essai::lire_fichier("gen.sql");
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_NE(s.find(std::string(50, 'M')), std::string::npos) << s;
    EXPECT_NE(s.find("50001"), std::string::npos) << s;
    EXPECT_EQ(s.find("MX"), std::string::npos) << s;
}

/* The library's pages on their dialogs: the forward options of each version, what each box keeps and what
** "Default" puts back; the synchronisation page's choice to rebuild tables. */
TEST(SrvDdl, TheOptionsPagesFollowTheVersionAndTheirBoxes)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        essai::modele m = essai::modele_creer(115);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        auto page = [&](int32_t id) {
            fenetre f = 0;
            dlg_creer2(qor_ctx(), &f, 0, d->lib_handle, id, DLG_NON_MODAL, [](fenetre, fen_evt*) { return 0; }, 0, nullptr);
            return f;
        };
        auto evenement = [&](cible_page_proc p, fenetre f, int32_t genre, int32_t item = 0) {
            fen_evt e{};
            e.w[0] = genre;
            e.w[1] = item;
            p(d, f, &e);
        };
        /* {item, ticked, enabled} after the initialisation, by version. */
        struct etat {
            int32_t item, coche, actif;
        };
        const std::vector<etat> anciens = {{5, -1, 0}, {10, 0, 0}, {11, -1, 0}, {22, 0, 1}, {23, 0, 0}, {24, 0, 0}, {25, 0, 0}};
        const std::vector<etat> recents = {{5, -1, 1}, {10, -1, 1}, {22, 0, 1}, {23, 1, 1}, {24, 1, 1}, {25, 0, 1}};
        for (auto [id, attendus, options] : {std::tuple{109, anciens, 0u}, {120, std::vector<etat>{{5, -1, 1}, {23, 0, 0}, {25, 0, 0}}, 0u},
                                             {115, recents, uint32_t(SRV_BIND_RULE | SRV_BIND_DEFAULT)}}) {
            d->dbms_id = id;
            fenetre f = page(21682);
            ASSERT_NE(f, 0u);
            dlg_set_porte(f, 10, 1);
            dlg_set_porte(f, 26, 1);
            evenement(d->forward_option_proc, f, EV_CREER);
            for (const etat& x : attendus) {
                if (x.coche >= 0) EXPECT_EQ(dlg_get_porte(f, x.item), x.coche) << id << " item " << x.item;
                EXPECT_EQ(dlg_est_actif_item(f, x.item) != 0, x.actif != 0) << id << " item " << x.item;
            }
            EXPECT_FALSE(dlg_est_montre_item(f, 26)) << id;
            EXPECT_EQ(dlg_get_porte(f, 26), 0) << id;
            EXPECT_EQ(srv_de(d)->sql_options, options) << id;
            EXPECT_TRUE(d->options2 & CIBLE_OPT2_SANS_INDEX_CLE) << id;
            if (id == 115) {
                /* Each box its bit; the index box clears "no index for keys"; Default puts everything back. */
                for (auto [item, bit] : {std::pair{22, uint32_t(SRV_PRINT)}, {23, uint32_t(SRV_BIND_DEFAULT)},
                                         {24, uint32_t(SRV_BIND_RULE)}, {25, uint32_t(SRV_TOUS_TYPES_USER)}}) {
                    const int coche = !dlg_get_porte(f, item);
                    dlg_set_porte(f, item, coche);
                    evenement(d->forward_option_proc, f, EV_ITEM, item);
                    EXPECT_EQ((srv_de(d)->sql_options & bit) != 0, coche != 0) << item;
                }
                dlg_set_porte(f, 26, 1);
                evenement(d->forward_option_proc, f, EV_ITEM, 26);
                EXPECT_FALSE(d->options2 & CIBLE_OPT2_SANS_INDEX_CLE);
                evenement(d->forward_option_proc, f, EV_ITEM, 21);
                EXPECT_EQ(srv_de(d)->sql_options, options);
                EXPECT_TRUE(d->options2 & CIBLE_OPT2_SANS_INDEX_CLE);
                for (const etat& x : recents)
                    if (x.coche >= 0) EXPECT_EQ(dlg_get_porte(f, x.item), x.coche) << "Default, item " << x.item;
                EXPECT_EQ(dlg_get_porte(f, 26), 0);
            }
            fen_detruire(f);
        }

        fenetre f = page(21684);
        ASSERT_NE(f, 0u);
        dlg_set_porte(f, 20, 1);
        srv_de(d)->recreer_tables = 1;
        d->rev.genres |= cible_bit(CIBLE_SYSKEYS);
        evenement(d->synchro_option_proc, f, EV_CREER);
        EXPECT_EQ(dlg_get_porte(f, 20), 0);
        EXPECT_EQ(srv_de(d)->recreer_tables, 0);
        EXPECT_EQ(srv_de(d)->synchro, 1);
        EXPECT_FALSE(d->rev.genres & cible_bit(CIBLE_SYSKEYS));
        dlg_set_porte(f, 20, 1);
        evenement(d->synchro_option_proc, f, EV_ITEM, 20);
        EXPECT_EQ(srv_de(d)->recreer_tables, 1);
        evenement(d->synchro_option_proc, f, EV_ITEM, 19);
        EXPECT_EQ(dlg_get_porte(f, 20), 0);
        EXPECT_EQ(srv_de(d)->recreer_tables, 0);
        fen_detruire(f);
        d->dbms_id = 115;
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
