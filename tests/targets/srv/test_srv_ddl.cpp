/*
** The SQL Server library's scripts on a small model, compared line by line
** with reviewed files of tests/fixtures/cibles/srv/: user data types, rules
** and defaults with their binds, user messages, keys, foreign keys, indexes,
** a trigger whose events its category gives, names that must be delimited
** and texts holding quotes.  Comment headers
** are off so that a script does not carry the day's date.  With
** QOR_GOLDEN_ECRIRE set the files are written instead of compared, for a
** reviewer to read the difference.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/ddl_int.h"
#include "modeller/targethost/ddl_portee.h"
#include "platform/base/es.h"
#include "targets/common/cible.h"

#include <functional>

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

}  // namespace
