/*
** samples/demo_ecrire.cpp  --  writes samples/demo.qor through the program's own File > New and save
**
** Runs the program (on Qt, offscreen), makes a new model as File > New
** does, gives its schema a diagram, adds a small order-entry schema (a
** dozen tables with their columns, primary keys, foreign keys between them,
** a view and a domain) through the repository API inside one transaction,
** and saves it with the program's model-file save, as File > Save would.
** Each table and the view is placed on the diagram by the box creator of
** the Table tool and the Tables palette (repres_creer); the connectors'
** lines are drawn by the connector's own creation rule, as for a user's
** connector between tables a diagram shows.
**
**   demo_ecrire samples/demo.qor      (samples/refaire builds and runs it)
*/
#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/relational/boite.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/val_types.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct colonne_def {
    const char* nom;
    bool montant;           /* takes the AMOUNT domain */
};
struct table_def {
    const char* nom;
    std::vector<colonne_def> colonnes;   /* the first one is the primary key */
};
struct cle_etrangere {
    const char* enfant, *parent, *colonne;
};

const std::vector<table_def> TABLES = {
    {"CUSTOMER", {{"CUSTOMER_ID", false}, {"NAME", false}, {"EMAIL", false}, {"CREDIT_LIMIT", true}}},
    {"ADDRESS", {{"ADDRESS_ID", false}, {"CUSTOMER_ID", false}, {"STREET", false}, {"CITY", false}, {"ZIP", false}}},
    {"CATEGORY", {{"CATEGORY_ID", false}, {"LABEL", false}}},
    {"SUPPLIER", {{"SUPPLIER_ID", false}, {"NAME", false}, {"COUNTRY", false}}},
    {"PRODUCT", {{"PRODUCT_ID", false}, {"CATEGORY_ID", false}, {"SUPPLIER_ID", false}, {"NAME", false}, {"PRICE", true}}},
    {"WAREHOUSE", {{"WAREHOUSE_ID", false}, {"CITY", false}}},
    {"DEPARTMENT", {{"DEPARTMENT_ID", false}, {"NAME", false}}},
    {"EMPLOYEE", {{"EMPLOYEE_ID", false}, {"DEPARTMENT_ID", false}, {"NAME", false}, {"SALARY", true}}},
    {"ORDERS", {{"ORDER_ID", false}, {"CUSTOMER_ID", false}, {"EMPLOYEE_ID", false}, {"ORDER_DATE", false}}},
    {"ORDER_LINE", {{"LINE_ID", false}, {"ORDER_ID", false}, {"PRODUCT_ID", false}, {"QUANTITY", false}, {"AMOUNT", true}}},
    {"INVOICE", {{"INVOICE_ID", false}, {"ORDER_ID", false}, {"TOTAL", true}}},
    {"PAYMENT", {{"PAYMENT_ID", false}, {"INVOICE_ID", false}, {"PAID", true}}},
};
const std::vector<cle_etrangere> CLES = {
    {"ADDRESS", "CUSTOMER", "CUSTOMER_ID"},   {"PRODUCT", "CATEGORY", "CATEGORY_ID"},
    {"PRODUCT", "SUPPLIER", "SUPPLIER_ID"},   {"EMPLOYEE", "DEPARTMENT", "DEPARTMENT_ID"},
    {"ORDERS", "CUSTOMER", "CUSTOMER_ID"},    {"ORDERS", "EMPLOYEE", "EMPLOYEE_ID"},
    {"ORDER_LINE", "ORDERS", "ORDER_ID"},     {"ORDER_LINE", "PRODUCT", "PRODUCT_ID"},
    {"INVOICE", "ORDERS", "ORDER_ID"},        {"PAYMENT", "INVOICE", "INVOICE_ID"},
};

/* Where each box stands: column and row of a grid, every parent next to its
** children (above, below or beside them) so that no line crosses a box. */
struct place {
    const char* table;
    int32_t colonne, rangee;
};
const std::vector<place> PLACES = {
    {"ADDRESS", 0, 0},    {"CUSTOMER", 1, 0},      {"CATEGORY", 2, 0},   {"SUPPLIER", 3, 0},
    {"EMPLOYEE", 0, 1},   {"ORDERS", 1, 1},        {"PRODUCT", 2, 1},
    {"DEPARTMENT", 0, 2}, {"INVOICE", 1, 2},       {"ORDER_LINE", 2, 2},
    {"PAYMENT", 1, 3},    {"V_ORDER_TOTAL", 0, 3}, {"WAREHOUSE", 3, 3},
};
/* Two columns to a page and four rows to its height, on two pages across: a
** box (about 6000 x 2500 drawing units) is measured to its table around its
** cell's centre, never across a page boundary, and the room left is the
** lines'.  The drawing keeps a box inside it, so one page would push the
** last columns onto each other. */
constexpr point PAGES{2, 1};
constexpr int32_t COLONNES_PAR_PAGE = 2, RANGEES = 4;

point centre_de(const char* table, const point& page)
{
    const int32_t l = page.x / COLONNES_PAR_PAGE, h = page.y / RANGEES;
    for (const place& p : PLACES)
        if (std::strcmp(p.table, table) == 0) return point{l / 2 + p.colonne * l, -h / 2 - p.rangee * h};
    return point{0, 0};
}

class modele {
public:
    explicit modele(bd_base* base) : base_(base) {}

    ii ajouter(const char* c)
    {
        ii o{};
        bdut_add(base_, &o, mf::comp(c));
        return o;
    }
    void lier(const ii& o, const char* c, const char* a, const ii& cible)
    {
        bd_valeur v = bd_valeur_lien(mf::attr(c, a), &cible);
        bdut_modifier(base_, &o, mf::attr(c, a), &v);
    }
    void texte(const ii& o, const char* c, const char* a, const std::string& t)
    {
        bd_valeur v{};
        v.type = mf::attr(c, a)->pmtype;
        if (from_str(base_->ctx, bd_val(&v), v.type, t.c_str()) != 0)
            raise_erreur_avec_msg(base_->ctx, ERR_PRECONDITION, "a value that does not read", t.c_str());
        bdut_modifier(base_, &o, mf::attr(c, a), &v);
    }

private:
    bd_base* base_;
};

int ecrire(const char* chemin)
{
    if (!modele_nouveau(nullptr, 1)) return 1;
    bd_base* base = data_base_courante(qor_ctx());
    ii projet{}, schema{};
    bd_get_ii_projet(base, bd_get_nb_projet(base) - 1, &projet);
    bd_get_ii_modele(base, &projet, 0, &schema);
    modele m(base);
    /* File > New leaves the schema without a diagram; it gets one as a
    ** reverse run's new schema does, before its contents, so that the
    ** connectors made with them find it and draw their lines in it. */
    ii diagramme{};
    {
        bd_log_garde d(base, "diagram");
        diagramme = m.ajouter("diagramme");
        m.lier(diagramme, "diagramme", "le_repres_velq", schema);
        d.fin();
    }
    fen_repres_garde fen(fen_repres_get(&diagramme));
    if (!fen.get()) return 1;
    {
        /* As Drawing Size writes it. */
        bd_log_garde d(base, "drawing size");
        const meta_attr* nb_page = mf::attr("diagramme", "nb_page");
        bd_valeur v{};
        v.type = nb_page->pmtype;
        const val_point pages{PAGES.x, PAGES.y};
        std::memcpy(bd_val(&v), &pages, sizeof pages);
        bdut_modifier(base, &diagramme, nb_page, &v);
        d.fin();
    }
    bd_log_garde t(base, "demo");
    m.texte(projet, "projet", "nom", "DEMO");
    m.texte(schema, "repres_velq", "nom", "ORDERS");
    ii user = m.ajouter("user");
    m.lier(user, "user", "le_projet", projet);
    m.texte(user, "user", "nom", "SALES");
    ii montant = m.ajouter("domaine");
    m.lier(montant, "domaine", "le_projet", projet);
    m.texte(montant, "domaine", "nom", "AMOUNT");
    m.texte(montant, "domaine", "longueur", "12");
    m.texte(montant, "domaine", "nb_decimale", "2");

    std::map<std::string, ii> tables;
    std::map<std::string, std::map<std::string, ii>> colonnes;
    auto table_creer = [&](const char* nom, bool vue) {
        ii table = m.ajouter("table");
        m.lier(table, "table", "le_repres_velq", schema);
        m.lier(table, "table", "le_user", user);
        m.texte(table, "table", "nom", nom);
        if (vue) m.texte(table, "table", "est_vue", "1");
        const point centre = centre_de(nom, fen.get()->page);
        repres_creer(&table, fen.get(), &centre, nullptr, nullptr);
        return table;
    };
    auto colonne_creer = [&](const ii& table, const char* nom, uint32_t sequence) {
        ii c = m.ajouter("colonne");
        m.lier(c, "colonne", "le_repres_velq", schema);
        m.lier(c, "colonne", "le_table", table);
        m.texte(c, "colonne", "nom", nom);
        m.texte(c, "colonne", "sequence", std::to_string(sequence));
        return c;
    };
    /* A key: its combination of one column. */
    auto cle_creer = [&](const ii& table, const ii& colonne, uint32_t categorie, uint32_t numero, const std::string& nom) {
        ii k = m.ajouter("combinaison");
        m.lier(k, "combinaison", "le_repres_velq", schema);
        m.lier(k, "combinaison", "le_table", table);
        m.texte(k, "combinaison", "nom", nom);
        m.texte(k, "combinaison", "categorie", std::to_string(categorie));
        m.texte(k, "combinaison", "no_cle", std::to_string(numero));
        ii kc = m.ajouter("comb_coln");
        m.lier(kc, "comb_coln", "le_repres_velq", schema);
        m.lier(kc, "comb_coln", "le_combinaison", k);
        m.lier(kc, "comb_coln", "le_colonne", colonne);
        m.texte(kc, "comb_coln", "sequence", "10");
        return k;
    };

    for (const table_def& d : TABLES) {
        ii table = table_creer(d.nom, false);
        tables[d.nom] = table;
        uint32_t sequence = 0;
        for (const colonne_def& c : d.colonnes) {
            ii col = colonne_creer(table, c.nom, sequence += 10);
            if (c.montant) m.lier(col, "colonne", "le_domaine", montant);
            colonnes[d.nom][c.nom] = col;
        }
        /* Number 0 of the identifying keys is the primary key; 1 and up would be alternate keys. */
        cle_creer(table, colonnes[d.nom][d.colonnes[0].nom], 0, 0, std::string("PK_") + d.nom);
    }
    std::map<std::string, uint32_t> etrangeres;   /* a table's foreign keys are numbered 1, 2 ... */
    for (const cle_etrangere& k : CLES) {
        /* A connector between the two tables, one direction from each side. */
        ii conn = m.ajouter("connecteur");
        m.lier(conn, "connecteur", "le_repres_velq", schema);
        m.texte(conn, "connecteur", "nom", std::string(k.enfant) + "_" + k.parent);
        ii vers_parent = m.ajouter("direction");
        ii vers_enfant = m.ajouter("direction");
        for (auto [d, de, vers, enfant] : {std::tuple{vers_parent, k.enfant, k.parent, true},
                                           std::tuple{vers_enfant, k.parent, k.enfant, false}}) {
            m.lier(d, "direction", "le_repres_velq", schema);
            m.lier(d, "direction", "le_connecteur", conn);
            m.lier(d, "direction", "le_table", tables[de]);
            m.lier(d, "direction", "le_table_etran", tables[vers]);
            m.texte(d, "direction", "nom", std::string(vers) + (enfant ? "" : std::string("_") + de + "_" + k.colonne));
            m.texte(d, "direction", "est_enfant", enfant ? "1" : "0");
            m.texte(d, "direction", "conn_min", enfant ? "0" : "1");
            m.texte(d, "direction", "conn_max", enfant ? "N" : "1");
        }
        m.lier(vers_parent, "direction", "le_direction_src", vers_enfant);
        m.lier(vers_enfant, "direction", "le_direction_src", vers_parent);
        ii fk = cle_creer(tables[k.enfant], colonnes[k.enfant][k.colonne], 1, ++etrangeres[k.enfant], std::string("FK_") + k.enfant + "_" + k.parent);
        m.lier(fk, "combinaison", "le_direction", vers_parent);
    }
    /* The view: the orders with their totals. */
    ii vue = table_creer("V_ORDER_TOTAL", true);
    colonne_creer(vue, "ORDER_ID", 10);
    ii total = colonne_creer(vue, "TOTAL", 20);
    m.lier(total, "colonne", "le_domaine", montant);
    t.fin();
    bd_log_reset(base);

    modele_fic_contexte c{};
    modele_fic_contexte_init(&c, &projet, &schema);
    return modele_sauver_fic(chemin, versions_modele[0], &appl_ecrire, nullptr, &c) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s model-file\n", argv[0]);
        return 2;
    }
    /* Qt, offscreen: each box is measured with the fonts a desktop draws it
    ** in; the display-less backend's fixed metrics would leave the last rows
    ** of the boxes cut off there. */
    setenv("QOR_GUI", "qt", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int statut = 1;
    bool fait = false;
    demarrage_observateur_poser([&](const char* etape) {
        /* Once: a modeller that starts again after an error does not write again. */
        if (fait || std::strcmp(etape, "fen_boucle") != 0) return;
        fait = true;
        /* Qt's loop runs until the desktop closes, whatever the writing did;
        ** a model left changed by a failure is not saved on the way out. */
        a_la_sortie fermer([] {
            gui_repondre_alerte(REP_NON);
            fen_evt e;
            e.w[0] = EV_FERMER;
            fm_poster(appli()->bureau, e);
        });
        statut = ecrire(argv[1]);
    });
    char nom[] = "qor";
    char* arguments[] = {nom, nullptr};
    int r = qor_executer(1, arguments);
    return statut ? statut : r;
}
