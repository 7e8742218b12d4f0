/* A schema built the way the program builds one, as an example of the
** repository API: a project and a model, three tables of four columns, a
** primary key and a connector, made through bdut_add and bdut_modifier
** inside one named transaction; update triggers that complete the columns
** pass by pass; a mandatory value left null refused with its message;
** undo and redo of a rename. */
#include "depot_test.h"

#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstring>

namespace {

struct Scenario : DepotTest {
    const meta_attr* a(const char* c, const char* nom) const { return attr(c, nom); }

    ii ajouter(const char* c)
    {
        ii o{};
        bdut_add(base, &o, comp(c));
        return o;
    }
    void lier(const ii& o, const char* c, const char* lien, const ii& cible)
    {
        bd_valeur v = bd_valeur_lien(a(c, lien), &cible);
        bdut_modifier(base, &o, a(c, lien), &v);
    }
    void texte(const ii& o, const char* c, const char* attribut, const char* t)
    {
        bd_valeur v{};
        v.type = a(c, attribut)->pmtype;
        hmem h = 0;
        str_to_ident(ctx(), &h, t);
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(base, &o, a(c, attribut), &v);
    }
    void entier(const ii& o, const char* c, const char* attribut, uint32_t n)
    {
        bd_valeur v{};
        v.type = a(c, attribut)->pmtype;
        std::memcpy(bd_val(&v), &n, v.type->longueur);
        bdut_modifier(base, &o, a(c, attribut), &v);
    }
    std::string lire(const ii& o, const char* c, const char* attribut)
    {
        bd_valeur v{};
        bdut_consulter(base, &o, a(c, attribut), &v);
        if (v.flags & BD_VAL_NUL) return "<null>";
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        std::string r = static_cast<const char*>(mm_ptr(ctx(), h));
        bd_mem_incr_decr(ctx(), &v, 0);
        return r;
    }
    /* An occurrence of the model: its schema link and its name. */
    ii dans_modele(const char* c, const char* nom)
    {
        ii o = ajouter(c);
        lier(o, c, "le_repres_velq", modele_);
        if (nom) texte(o, c, "nom", nom);
        return o;
    }
    ii table_(const char* nom)
    {
        ii t = dans_modele("table", nom);
        lier(t, "table", "le_user", user_);
        return t;
    }
    ii colonne(const ii& t, const char* nom)
    {
        ii col = dans_modele("colonne", nom);
        lier(col, "colonne", "le_table", t);
        return col;
    }
    /* The direction of a connector from one table to the other. */
    ii direction(const ii& conn, const ii& de, const ii& vers)
    {
        ii d = dans_modele("direction", nullptr);
        lier(d, "direction", "le_connecteur", conn);
        lier(d, "direction", "le_table", de);
        lier(d, "direction", "le_table_etran", vers);
        return d;
    }

    /* The headline of a 273 entry, as the error display writes it. */
    std::string message(const bd_erreur& e)
    {
        char format[241], attribut[241], nom_concept[241], sortie[512];
        sys_get_str2(ctx(), nullptr, format, sizeof format, 5101);
        sys_get_str_ind2(ctx(), nullptr, attribut, sizeof attribut, e.attribut->no_ressource, 0);
        sys_get_str_ind2(ctx(), nullptr, nom_concept, sizeof nom_concept, e.feuille->no_ressource, 0);
        const void* args[2] = {attribut, nom_concept};
        str_fmt_indirect(ctx(), sortie, sizeof sortie, format, args, 2);
        return sortie;
    }

    ii projet_{}, user_{}, modele_{}, tables_[3]{}, colonnes_[3][4]{}, cle_{}, connecteur_{};
};

/* Update triggers that complete a schema: a new column gets a coded name
** from its name; a coded name that changes is noted with the pass it was
** seen in. */
int g_passe = 0;
std::vector<std::pair<int, std::string>> g_vus;
Scenario* g_s = nullptr;
void compter_passe() { ++g_passe; }
void nom_code(trig_appel* t)
{
    std::string n = g_s->lire(*t->occurrence, "colonne", "nom");
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    g_s->texte(*t->occurrence, "colonne", "nom_code", n.c_str());
}
void vu_nom_code(trig_appel* t)
{
    g_vus.push_back({g_passe, g_s->lire(*t->occurrence, "colonne", "nom_code")});
}

TEST_F(Scenario, ASchemaBuiltChangedUndoneAndRedone)
{
    g_s = this;
    hmem cree = bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS, &nom_code, 1, comp("colonne"));
    hmem change = bd_trig_add(ctx(), 0x5288 | BD_TRIG_LISTE_ATTRS, &vu_nom_code, 1, a("colonne", "nom_code"));
    bd_contexte_de(ctx())->trans.passe = &compter_passe;

    bd_log_debut_nommer(base, "New schema");
    projet_ = ajouter("projet");
    texte(projet_, "projet", "nom", "Sales");
    user_ = ajouter("user");
    lier(user_, "user", "le_projet", projet_);
    texte(user_, "user", "nom", "dbo");
    modele_ = ajouter("repres_velq");
    lier(modele_, "repres_velq", "le_projet", projet_);
    texte(modele_, "repres_velq", "nom", "Orders");
    const char* noms[3] = {"customer", "orders", "item"};
    for (int i = 0; i < 3; ++i) {
        tables_[i] = table_(noms[i]);
        for (int j = 0; j < 4; ++j) colonnes_[i][j] = colonne(tables_[i], (std::string("c") + char('0' + j)).c_str());
    }
    /* A connector from orders to customer, with its two directions. */
    connecteur_ = dans_modele("connecteur", "places");
    ii aller = direction(connecteur_, tables_[1], tables_[0]);
    ii retour = direction(connecteur_, tables_[0], tables_[1]);
    lier(aller, "direction", "le_direction_src", retour);
    lier(retour, "direction", "le_direction_src", aller);
    /* The primary key of customer: an identifying combination of its first
    ** column, which the connector's direction towards it carries. */
    cle_ = dans_modele("combinaison", "pk_customer");
    lier(cle_, "combinaison", "le_table", tables_[0]);
    entier(cle_, "combinaison", "categorie", 0);
    ii membre = dans_modele("comb_coln", nullptr);
    lier(membre, "comb_coln", "le_combinaison", cle_);
    lier(membre, "comb_coln", "le_colonne", colonnes_[0][0]);
    lier(membre, "comb_coln", "le_direction_dv", aller);
    g_passe = 0;
    code_leve([&] { bd_log_fin2(base, 0); });
    if (base->log_erreurs) {
        for (uint32_t i = 0; i < vec_get_nb(ctx(), base->log_erreurs); ++i) {
            auto* e = static_cast<bd_erreur*>(vec_get_ptr(ctx(), base->log_erreurs, i));
            ADD_FAILURE() << e->code << " " << (e->feuille ? e->feuille->nom : "?") << "."
                          << (e->attribut ? e->attribut->nom : "-");
        }
    }
    ASSERT_EQ(base->trans_etat, BD_ETAT_AUCUNE);

    /* Pass 1 saw the new columns and coded their names; pass 2 saw those
    ** twelve new values and changed nothing, so no third pass ran. */
    EXPECT_EQ(g_passe, 2);
    ASSERT_EQ(g_vus.size(), 12u);
    for (auto& [passe, code] : g_vus) {
        EXPECT_EQ(passe, 1) << "seen in the second pass";
        EXPECT_EQ(code.size(), 2u);
    }
    EXPECT_EQ(lire(colonnes_[2][3], "colonne", "nom_code"), "C3");
    uint32_t nb = 0;
    bdut_nb_voisins(base, &tables_[0], a("table", "les_colonne"), &nb);
    EXPECT_EQ(nb, 4u);

    /* The schema's rule: a column has a name.  One left without is refused,
    ** with the error log's message, and the database stays as it was. */
    const_cast<meta_attr*>(a("colonne", "nom"))->flags |= 0x01;
    bd_log_debut_nommer(base, "Add column");
    ii sans_nom = colonne(tables_[2], nullptr);
    EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), BD_ERR_VALIDATION);
    ASSERT_EQ(vec_get_nb(ctx(), base->log_erreurs), 1u);
    const auto* e = static_cast<const bd_erreur*>(vec_get_ptr(ctx(), base->log_erreurs, 0));
    EXPECT_EQ(e->code, BD_ERR_NUL);
    EXPECT_EQ(e->occurrence.objet, sans_nom.objet);
    EXPECT_EQ(e->statut, BD_STATUT_CREE);
    EXPECT_EQ(message(*e), "    No value for descriptor \"name\" of concept \"column\" when" + std::string(str_fin_ligne()));
    bd_log_rollback(base);
    bdut_nb_voisins(base, &tables_[2], a("table", "les_colonne"), &nb);
    EXPECT_EQ(nb, 4u) << "the column went with the rollback";
    EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_UNDO), 1u) << "the history is as it was";
    const_cast<meta_attr*>(a("colonne", "nom"))->flags &= ~0x01;

    /* Rename a table, undo, redo. */
    bd_log_debut_nommer(base, "Rename table");
    texte(tables_[1], "table", "nom", "order_header");
    bd_log_fin2(base, 0);
    EXPECT_EQ(lire(tables_[1], "table", "nom"), "order_header");
    bd_log_undo(base);
    EXPECT_EQ(lire(tables_[1], "table", "nom"), "orders");
    bd_log_redo(base);
    EXPECT_EQ(lire(tables_[1], "table", "nom"), "order_header");

    bd_trig_del(ctx(), cree);
    bd_trig_del(ctx(), change);
    bd_contexte_de(ctx())->trans.passe = nullptr;
}

/* A long text (a column's comment) lives in a value object of its own,
** replaced at each write: undo and redo bring back the right one, and
** clearing it is undone too. */
TEST_F(Scenario, ALongTextChangedUndoneAndRedone)
{
    bd_log_debut_nommer(base, "New schema");
    projet_ = ajouter("projet");
    texte(projet_, "projet", "nom", "Sales");
    user_ = ajouter("user");
    lier(user_, "user", "le_projet", projet_);
    texte(user_, "user", "nom", "dbo");
    modele_ = ajouter("repres_velq");
    lier(modele_, "repres_velq", "le_projet", projet_);
    texte(modele_, "repres_velq", "nom", "Orders");
    ii t = table_("customer");
    ii col = colonne(t, "c0");
    bd_log_fin2(base, 0);

    const char* etapes[] = {"first comment", "second comment", "third comment"};
    for (const char* c : etapes) {
        bd_log_debut_nommer(base, c);
        texte(col, "colonne", "notice", c);
        bd_log_fin2(base, 0);
    }
    bd_log_debut_nommer(base, "clear");
    bd_valeur nul{};
    nul.type = a("colonne", "notice")->pmtype;
    nul.flags = BD_VAL_NUL;
    bdut_modifier(base, &col, a("colonne", "notice"), &nul);
    bd_log_fin2(base, 0);
    EXPECT_EQ(lire(col, "colonne", "notice"), "<null>");

    const char* attendus[] = {"third comment", "second comment", "first comment", "<null>"};
    for (const char* c : attendus) {
        bd_log_undo(base);
        EXPECT_EQ(lire(col, "colonne", "notice"), c) << "undo";
    }
    for (int i = 2; i >= 0; --i) {
        bd_log_redo(base);
        EXPECT_EQ(lire(col, "colonne", "notice"), attendus[i]) << "redo";
    }
    bd_log_redo(base);
    EXPECT_EQ(lire(col, "colonne", "notice"), "<null>") << "redo of the clear";

    /* A deleted column comes back with its comment. */
    bd_log_debut_nommer(base, "comment");
    texte(col, "colonne", "notice", "kept");
    bd_log_fin2(base, 0);
    bd_log_debut_nommer(base, "delete");
    bdut_detruire(base, &col);
    bd_log_fin2(base, 0);
    bd_log_undo(base);
    EXPECT_EQ(lire(col, "colonne", "notice"), "kept");
    bd_log_redo(base);
    bd_log_undo(base);
    EXPECT_EQ(lire(col, "colonne", "notice"), "kept") << "after a redo of the deletion";
}

} // namespace
