/*
** Import Specifications into a new schema: fields, files, keys, relations
** declared from one or both ends, virtual attributes that rename a
** foreign-key column or that never resolve; a Cancel met while the foreign
** keys are generated.
*/
#include "synon_test.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/workmodes/synon/sdf_import_int.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/gui_int.h"

using namespace essai;

namespace {

/* Three fields (full form, short form, short form of an unknown domain);
** Customer extends to Order (declared on both ends, Order identified by
** Customer), Line depends on Order (declared by Line alone, key-dependent). */
std::string fichier_sdf(const std::string& ventattr_order)
{
    return ":ATTRIB\n    ATTRTYPE = 'CHA'\n    LENGTH = 6\n    NAME = 'Customer code'\n    OBJECTID = 'CU0001'\n"
           "    DATE = 03/04/99\n    TIME = 10:11:12\n    TYPE = CHA\n.The customer's code.\n:EATTRIB\n"
           ":ATTRIB\n    DOMAIN = 'Customer code'\n    NAME = 'Ship-to customer'\n    OBJECTID = 'CU0002'\n:EATTRIB\n"
           ":ATTRIB\n    DOMAIN = 'Nowhere'\n    NAME = 'Lost'\n    OBJECTID = 'CU0009'\n:EATTRIB\n"
           ":ENTITY\n    NAME = 'Customer'\n    OBJECTID = 'CU0003'\n    TYPE = REF\n"
           ":ENTATTR\n    KEY = Y\n    NAME = 'Customer code'\n    OBJECTID = 'CU0004'\n"
           ":ENTATTR\n    NAME = 'Customer  name'\n    OBJECTID = 'CU0005'\n"
           ":RELATION\n    ENTITY = 'Order'\n    NAME = 'is extended by'\n    OBJECTID = 'RL0002'\n    TYPE = EXTENDEDBY\n"
           ":ERELATION\n"
           ":EENTITY\n"
           ":ENTITY\n    NAME = 'Order'\n    OBJECTID = 'OR0000'\n"
           ":ENTATTR\n    KEY = Y\n    NAME = 'Order no'\n    OBJECTID = 'OR0001'\n"
           ":ENTATTR\n    NAME = 'Order date'\n    OBJECTID = 'OR0002'\n"
           ":RELATION\n    ENTITY = 'Customer'\n    KEYDEP = Y\n    MAXCARD = M\n    MINCARD = 0\n    NAME = 'places'\n"
           "    OBJECTID = 'RL0001'\n    OPTIONAL = N\n    TYPE = REFTO\n" +
           ventattr_order +
           ":ERELATION\n"
           ":EENTITY\n"
           ":ENTITY\n    NAME = 'Line'\n    OBJECTID = 'LI0000'\n    TYPE = CPT\n"
           ":ENTATTR\n    KEY = Y\n    NAME = 'Line no'\n    OBJECTID = 'LI0001'\n"
           ":RELATION\n    ENTITY = 'Order'\n    KEYDEP = y\n    MAXCARD = M\n    MINCARD = 1\n    NAME = 'belongs to'\n"
           "    OBJECTID = 'RL0003'\n    OPTIONAL = N\n    TYPE = OWNEDBY\n"
           ":VENTATTR\n    ENTATTR = 'Order date'\n    NAME = 'Date of order'\n"
           ":ERELATION\n"
           ":EENTITY\n";
}

const char* const RENOMMER = ":VENTATTR\n    ENTATTR = 'Customer code'\n    NAME = 'Ship-to customer'\n";

void ecrire(const std::string& nom, const std::string& texte)
{
    std::ofstream f(nom, std::ios::binary | std::ios::trunc);
    f << texte;
}

/* Answers the file, message file, replacement and final dialogs of one import. */
void repondre(const char* sdf, const char* messages, const char* remplacement, int ok = 1)
{
    fic_script_ajouter(sdf);
    fic_script_ajouter(messages);
    const std::string r = remplacement;
    gui_repondre_dialogue([r, ok](fenetre dlg) {
        simul_saisir(dlg, 3, r.c_str());
        simul_presser(dlg, ok ? 1 : 2);
    });
    gui_repondre_alerte(REP_OK);
}

ii table_nommee(bd_base* b, const ii& schema, const std::string& nom)
{
    for (const ii& t : voisins(b, schema, "repres_velq", "les_table"))
        if (texte(b, t, "table", "nom") == nom) return t;
    return ii{};
}

std::vector<std::string> noms_colonnes(bd_base* b, const ii& table)
{
    std::vector<std::string> r;
    for (const ii& c : voisins(b, table, "table", "les_colonne")) r.push_back(texte(b, c, "colonne", "nom"));
    std::sort(r.begin(), r.end());
    return r;
}

ii item_nomme(bd_base* b, const ii& projet, const std::string& nom)
{
    for (const ii& i : voisins(b, projet, "projet", "les_item_commun"))
        if (texte(b, i, "item_commun", "nom") == nom) return i;
    return ii{};
}

std::string derniere_alerte()
{
    for (auto it = gui_journal().rbegin(); it != gui_journal().rend(); ++it)
        if (it->genre == "alerte") return it->texte;
    return {};
}

}  // namespace

TEST(SdfImport, NouveauSchemaComplet)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_boites s;
        ecrire("in.sdf", fichier_sdf(RENOMMER));
        repondre("in.sdf", "in.msg", "_");
        const ii schema = sdf_importer(s.f, nullptr, nullptr, 1);
        ASSERT_FALSE(ii_est_nul(&schema));
        EXPECT_NE(schema.objet, s.m.schema.objet);
        EXPECT_TRUE(voisins(s.b, s.m.schema, "repres_velq", "les_table").empty());
        EXPECT_EQ(derniere_alerte(), "Import from Synon/2E has completed");
        fen_repres* nf = fen_repres_get(&schema);
        bd_base* b = nf->base;
        const ii projet = nf->projet;

        /* Fields: the full form made a domain and a data type; the short forms took their domain by name. */
        const ii code = item_nomme(b, projet, "Customer code"), ship = item_nomme(b, projet, "Ship-to customer"),
                 perdu = item_nomme(b, projet, "Lost");
        ASSERT_FALSE(ii_est_nul(&code));
        ii dom{}, dom_ship{}, dom_perdu{};
        ASSERT_TRUE(cpt::lien(b, &code, attr("item_commun", "le_domaine"), &dom));
        EXPECT_EQ(texte(b, dom, "domaine", "nom"), "Customer code");
        EXPECT_EQ(entier(b, dom, "domaine", "longueur"), 6u);
        ASSERT_TRUE(cpt::lien(b, &ship, attr("item_commun", "le_domaine"), &dom_ship));
        EXPECT_EQ(dom_ship.objet, dom.objet);
        EXPECT_FALSE(cpt::lien(b, &perdu, attr("item_commun", "le_domaine"), &dom_perdu));
        EXPECT_EQ(texte(b, code, "item_commun", "notice"), "The customer's code.");
        EXPECT_EQ(texte(b, code, "item_commun", "s_id_pont"), "CU0001");
        EXPECT_NE(entier(b, code, "item_commun", "s_date_pont"), 0u);

        /* Files: tables with their bridge identifiers, keys, the blank replaced. */
        const ii client = table_nommee(b, schema, "Customer"), commande = table_nommee(b, schema, "Order"),
                 ligne = table_nommee(b, schema, "Line");
        ASSERT_FALSE(ii_est_nul(&client));
        ASSERT_FALSE(ii_est_nul(&commande));
        ASSERT_FALSE(ii_est_nul(&ligne));
        EXPECT_EQ(texte(b, client, "table", "id_pont"), "CU0003");
        EXPECT_EQ(noms_colonnes(b, client), (std::vector<std::string>{"Customer _name", "Customer code"}));
        /* The relation renamed the migrated key: Order holds "Ship-to customer", not "Customer code". */
        EXPECT_EQ(noms_colonnes(b, commande), (std::vector<std::string>{"Order date", "Order no", "Ship-to customer"}));
        /* Line is identified by Order, itself identified by Customer: both migrate into Line; the
        ** virtual attribute copies a non-key column of Order under its own name. */
        EXPECT_EQ(noms_colonnes(b, ligne),
                  (std::vector<std::string>{"Date of order", "Line no", "Order no", "Ship-to customer"}));
        for (const ii& c : voisins(b, commande, "table", "les_colonne"))
            if (texte(b, c, "colonne", "nom") == "Ship-to customer") {
                ii item{};
                ASSERT_TRUE(cpt::lien(b, &c, attr("colonne", "le_item_commun"), &item));
                EXPECT_EQ(item.objet, ship.objet);
            }
        ii pk{};
        for (const ii& k : voisins(b, client, "table", "les_combinaison"))
            if (entier(b, k, "combinaison", "categorie") == 0) pk = k;
        ASSERT_FALSE(ii_est_nul(&pk));
        EXPECT_EQ(voisins(b, pk, "combinaison", "les_comb_coln").size(), 1u);

        /* Two connectors, each with both ends: one paired from both files, one completed from MINCARD/MAXCARD. */
        const std::vector<ii> connecteurs = voisins(b, schema, "repres_velq", "les_connecteur");
        EXPECT_EQ(connecteurs.size(), 2u);
        for (const ii& k : connecteurs) EXPECT_EQ(voisins(b, k, "connecteur", "les_direction").size(), 2u);
        for (const ii& d : voisins(b, ligne, "table", "les_direction")) {
            ii src{};
            ASSERT_TRUE(cpt::lien(b, &d, attr("direction", "le_direction_src"), &src));
            EXPECT_EQ(texte(b, src, "direction", "conn_min"), "1");
            EXPECT_EQ(texte(b, src, "direction", "conn_max"), "N");
        }
        for (const ii& d : voisins(b, schema, "repres_velq", "les_direction"))
            EXPECT_FALSE(entier(b, d, "direction", "est_temporaire"));

        /* The new schema counts as verified and valid. */
        EXPECT_EQ(entier(b, schema, "repres_velq", "s_est_verifie"), 1u);
        EXPECT_EQ(validite(b, schema) & 2, 2);
        EXPECT_EQ(sdf_import_en_cours, 0);
        fen_repres_relacher(nf);
    });
    EXPECT_EQ(r.statut, 0);
}

/* A name text is cut to its record's 59 bytes on a whole character. */
TEST(SdfImport, UnNomCoupeGardeDesCaracteresEntiers)
{
    auto e = [](size_t n) {
        std::string t;
        for (size_t i = 0; i < n; ++i) t += "\xc3\xa9";
        return t;
    };
    const struct {
        std::string nom, garde;
    } cas[] = {
        {std::string(58, 'a') + e(2), std::string(58, 'a')},
        {e(30), e(29)},
        {std::string(57, 'a') + e(1), std::string(57, 'a') + e(1)},
    };
    qor_run r = lancer([&] {
        cible_synon_poser();
        scene_boites s;
        std::string attributs;
        int n = 0;
        for (const auto& c : cas)
            attributs += ":ATTRIB\n    DOMAIN = 'Nowhere'\n    NAME = '" + c.nom + "'\n    OBJECTID = 'AC000" +
                         std::to_string(n++) + "'\n:EATTRIB\n";
        ecrire("in.sdf", attributs + fichier_sdf(RENOMMER));
        repondre("in.sdf", "in.msg", "_");
        const ii schema = sdf_importer(s.f, nullptr, nullptr, 1);
        ASSERT_FALSE(ii_est_nul(&schema));
        fen_repres* nf = fen_repres_get(&schema);
        for (const auto& c : cas) {
            const ii item = item_nomme(nf->base, nf->projet, c.garde);
            EXPECT_FALSE(ii_est_nul(&item)) << c.nom;
        }
        fen_repres_relacher(nf);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SdfImport, AttributVirtuelIntrouvableListe)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_boites s;
        ecrire("in.sdf", fichier_sdf(std::string(RENOMMER) + ":VENTATTR\n    ENTATTR = 'Nothing'\n"));
        repondre("in.sdf", "in.msg", "");
        const ii schema = sdf_importer(s.f, nullptr, nullptr, 1);
        EXPECT_TRUE(ii_est_nul(&schema));
        EXPECT_EQ(derniere_alerte(), "One of the import transactions has not succeeded. Please consult the message file.");
        EXPECT_EQ(fichier_lire("in.msg"), "\nVENTATTRs that could not be resolved :"
                                          "\nDirection : places   - ENTATTR : Nothing, NAME :             , SOURCE :             ");
        EXPECT_EQ(sdf_import_en_cours, 0);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SdfImport, FichierRefuseOuAnnuleRienNeReste)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_boites s;
        /* Cancel in the replacement dialog: no model is made. */
        ecrire("in.sdf", fichier_sdf(RENOMMER));
        fic_script_ajouter("in.sdf");
        fic_script_ajouter("in.msg");
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 2); });
        ecrire("in.msg", "older messages");
        ecrire("faux.msg", "older messages");
        const size_t avant = fen_repres_enumerer(nullptr, 0);
        const ii aucun = sdf_importer(s.f, nullptr, nullptr, 1);
        EXPECT_TRUE(ii_est_nul(&aucun));
        EXPECT_EQ(fen_repres_enumerer(nullptr, 0), avant);
        /* Nothing was imported: an older message file stays whole. */
        EXPECT_EQ(fichier_lire("in.msg"), "older messages");
        /* A file the reader refuses: said once, nothing more, the flag down. */
        ecrire("faux.sdf", ":ENTITY\n    NAME = 'X'\n");
        fic_script_ajouter("faux.sdf");
        fic_script_ajouter("faux.msg");
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
        gui_repondre_alerte(REP_OK);
        gui_journal_effacer();
        const ii schema = sdf_importer(s.f, nullptr, nullptr, 1);
        EXPECT_TRUE(ii_est_nul(&schema));
        EXPECT_EQ(derniere_alerte(), "The format of this file is not accepted.");
        /* The temporary model went with it. */
        EXPECT_EQ(fen_repres_enumerer(nullptr, 0), avant);
        EXPECT_EQ(fichier_lire("faux.msg"), "older messages");
        EXPECT_EQ(sdf_import_en_cours, 0);
    });
    EXPECT_EQ(r.statut, 0);
}

namespace {

/* Closes the progress window once the reading's transaction is committed
** (a notification: during the commit the repository's own progress would
** take the cancel), as a user would: the next step to advance is the
** foreign-key generation's. */
bool annulation_faite = false;
void annuler_a_la_fin_de_la_lecture(trig_appel*)
{
    const fenetre p = gui::progression_fenetre(qor_ctx());
    if (!sdf_import_en_cours || annulation_faite || !p) return;
    annulation_faite = true;
    fen_evt e{};
    e.w[0] = EV_FERMER;
    fm_send(p, &e);
}

}  // namespace

/* A Cancel met while the foreign keys are generated ends the command as one
** met while reading does: quietly, the temporary model gone, the flag down. */
TEST(SdfImport, AnnulerPendantLesClesEtrangeresRienNeReste)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_boites s;
        ecrire("in.sdf", fichier_sdf(RENOMMER));
        fic_script_ajouter("in.sdf");
        fic_script_ajouter("in.msg");
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
        const size_t avant = fen_repres_enumerer(nullptr, 0);
        annulation_faite = false;
        cpt::trig_enregistrer(0xA001, &annuler_a_la_fin_de_la_lecture, {"item_commun"});
        gui_journal_effacer();
        ii schema{};
        EXPECT_NO_THROW(schema = sdf_importer(s.f, nullptr, nullptr, 1));
        EXPECT_TRUE(annulation_faite);
        EXPECT_TRUE(ii_est_nul(&schema));
        EXPECT_EQ(derniere_alerte(), "");
        EXPECT_EQ(sdf_import_en_cours, 0);
        EXPECT_EQ(progress_cmd(qor_ctx(), PROGRESS_OUVERT), 0);
        EXPECT_EQ(fen_repres_enumerer(nullptr, 0), avant);
    });
    EXPECT_EQ(r.statut, 0);
}
