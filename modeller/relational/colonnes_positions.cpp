/*
** modeller/relational/colonnes_positions.cpp  --  columns in key order, and the refresh after each transaction
**
** Key columns first in key order, plain columns next, foreign-key and
** choice columns last grouped by connector.  Tables whose keys change are
** noted while a transaction ends and put back in key order once a trigger
** pass logs nothing, where the model's first diagram asks for it; table
** boxes noted meanwhile are refreshed then.  A table holds tens of columns,
** so the sets are sorted vectors searched by bisection.
**
** Interface (relationnel.h):  colonnes_repositionner, colonnes_fin_transaction_debut,
**     colonnes_fin_transaction_passe, colonnes_table_noter, redessin_composante_noter,
**     redessin_rafraichir_poser
** Interface (edition.h):  colonnes_repositionnement_suspendre
*/
#include "modeller/relational/edition_int.h"
#include "modeller/integration/integration.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

cpt::ref_comp COLONNE{"colonne"}, COMB_COLN{"comb_coln"}, COMBINAISON{"combinaison"}, DIRECTION{"direction"};
cpt::ref_attr T_COLONNES{"table", "les_colonne"}, T_CLES{"table", "les_combinaison"}, T_SCHEMA{"table", "le_repres_velq"},
    C_TABLE{"colonne", "le_table"}, C_SEQUENCE{"colonne", "sequence"}, M_COLONNE{"comb_coln", "le_colonne"},
    M_SEQUENCE{"comb_coln", "sequence"}, K_TABLE{"combinaison", "le_table"}, K_GENRE{"combinaison", "categorie"},
    K_NUMERO{"combinaison", "no_cle"}, K_MEMBRES{"combinaison", "les_comb_coln"},
    K_DIRECTION{"combinaison", "le_direction"}, K_CHOIX{"combinaison", "le_choix"}, D_TABLE{"direction", "le_table"},
    D_NUMERO{"direction", "numero"}, CH_DIRECTIONS{"choix", "les_direction"},
    S_DIAGRAMMES{"repres_velq", "les_diagramme"}, G_REPL{"diagramme", "s_repl_colonne"};

/* The tables to reposition: alive from the start of a transaction's end to
** its first quiet pass. */
bool g_noter = false;
std::vector<db_objet> g_repositionner;
std::vector<db_objet> g_redessiner;
redessin_rafraichir_fn g_rafraichir = nullptr;
/* Runs that write columns in an order of their own (a reverse) hold this up. */
uint32_t g_suspendu = 0;

/* Where the last insertion found or put its table: the events of one
** table's columns come one after another, and the place, looked at again,
** says at once whether the table is there still. */
size_t g_place = 0;

void inserer(std::vector<db_objet>& v, db_objet o)
{
    if (g_place < v.size() && v[g_place] == o) return;
    auto it = std::lower_bound(v.begin(), v.end(), o);
    if (it == v.end() || *it != o) it = v.insert(it, o);
    g_place = size_t(it - v.begin());
}

int32_t entier_ou(bd_base* base, const ii* occ, const meta_attr* a, int32_t defaut)
{
    bool nul = false;
    uint32_t n = cpt::lire_entier(base, occ, a, &nul);
    return nul ? defaut : int32_t(n);
}

/* The connector number of a foreign key or a choice combination. */
int32_t numero_connecteur(bd_base* base, const ii* cle, uint32_t genre)
{
    int32_t d = 16383;
    if (genre == CLE_ETRANGERE) {
        ii direction{};
        if (cpt::lien(base, cle, K_DIRECTION(), &direction)) d = entier_ou(base, &direction, D_NUMERO(), 16383);
        return d;
    }
    ii choix{};
    if (!cpt::lien(base, cle, K_CHOIX(), &choix)) return d;
    for (const ii& x : ii_membres(base, &choix, CH_DIRECTIONS())) {
        bool nul = false;
        uint32_t n = cpt::lire_entier(base, &x, D_NUMERO(), &nul);
        if (!nul) d = std::min(d, int32_t(n));
    }
    return d;
}

struct entree {
    std::array<int32_t, 5> k;
    ii colonne;
};

}  // namespace

void colonnes_repositionner(bd_base* base, const ii* table)
{
    std::vector<entree> entrees;
    for (const ii& c : ii_membres(base, table, T_COLONNES()))
        entrees.push_back({{1, 0, 32766, 32767, entier_ou(base, &c, C_SEQUENCE(), 32767)}, c});
    for (const ii& cle : ii_membres(base, table, T_CLES())) {
        bool nul = false;
        uint32_t genre = cpt::lire_entier(base, &cle, K_GENRE(), &nul);
        if (nul || (genre != CLE_IDENTIFIANTE && genre != CLE_ETRANGERE && genre != CLE_CHOIX)) continue;
        int32_t d = genre == CLE_IDENTIFIANTE ? 0 : numero_connecteur(base, &cle, genre);
        for (const ii& m : ii_membres(base, &cle, K_MEMBRES())) {
            ii col{};
            if (!cpt::lien(base, &m, M_COLONNE(), &col)) continue;
            auto it = std::find_if(entrees.begin(), entrees.end(), [&](const entree& e) { return e.colonne.objet == col.objet; });
            if (it == entrees.end()) continue;
            int32_t ms = entier_ou(base, &m, M_SEQUENCE(), 32767);
            std::array<int32_t, 5> candidat = genre == CLE_IDENTIFIANTE
                                                  ? std::array<int32_t, 5>{0, entier_ou(base, &cle, K_NUMERO(), 0), 0, ms, it->k[4]}
                                                  : std::array<int32_t, 5>{2, 0, 2 * d + (genre == CLE_ETRANGERE ? 1 : 0), ms, it->k[4]};
            if (it->k[0] == 1 || candidat < it->k) it->k = candidat;
        }
    }
    /* Equal keys keep the columns' present order. */
    std::stable_sort(entrees.begin(), entrees.end(), [](const entree& a, const entree& b) { return a.k < b.k; });
    contexte_module* ctx = base->ctx;
    try {
        erreur_cadre cadre(ctx);
        bd_log_debut_nommer(base, nullptr);
        uint32_t s = 10;
        for (const entree& e : entrees) {
            cpt::ecrire_entier(base, &e.colonne, C_SEQUENCE(), s);
            s += 10;
        }
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        if (!process_db_error(e.code, nullptr)) raise_erreur_avec_msg(ctx, e.code, e.a.c_str(), e.b.c_str(), e.ou);
    }
}

void colonnes_fin_transaction_debut()
{
    g_repositionner.clear();
    g_noter = true;
    g_redessiner.clear();
    propagation_auto();
}

void colonnes_table_noter(trig_appel* t)
{
    if (!g_noter) return;
    bd_base* base = t->base;
    const meta_comp* c = t->attribut ? t->attribut->pmcomp : t->comp;
    bool detruite = t->statut == BD_STATUT_DETRUIT;
    ii table{};
    if (c == COLONNE()) {
        if (!detruite) colonne_table(base, t->occurrence, &table);
    } else if (c == COMB_COLN()) {
        ii col{};
        if (!detruite && evenement_existe(t)) {
            ii x{};
            if (membre_colonne(base, t->occurrence, &col) && cpt::existe(base, &col) && colonne_table(base, &col, &x))
                table = x;
        } else {
            bool a = detruite ? cpt::lien_ancien(base, t->occurrence, M_COLONNE(), &col)
                              : cpt::lien(base, t->occurrence, M_COLONNE(), &col);
            if (a && cpt::existe(base, &col)) cpt::lien(base, &col, C_TABLE(), &table);
        }
    } else if (c == COMBINAISON()) {
        if (!detruite) cpt::lien(base, t->occurrence, K_TABLE(), &table);
    } else if (c == DIRECTION()) {
        if (!detruite) cpt::lien(base, t->occurrence, D_TABLE(), &table);
    }
    if (!ii_est_nul(&table)) inserer(g_repositionner, table.objet);
}

void colonnes_fin_transaction_passe()
{
    bd_base* base = base_courante();
    if (!base || !bd_log_is_empty(base)) return;
    if (g_noter) {
        /* Noting ends here: what the repositioning changes is not noted again. */
        std::vector<db_objet> tables;
        tables.swap(g_repositionner);
        g_noter = false;
        db_objet modele_precedent = 0;
        bool repl = false;
        for (db_objet o : tables) {
            ii table{}, modele{}, diagramme{};
            table.type = bd_type_ii();
            ii_poser(&table, o);
            if (!cpt::existe(base, &table)) continue;
            cpt::lien(base, &table, T_SCHEMA(), &modele);
            if (modele.objet != modele_precedent || !modele_precedent) {
                modele_precedent = modele.objet;
                repl = !g_suspendu && !ii_est_nul(&modele) && cpt::lien(base, &modele, S_DIAGRAMMES(), &diagramme) &&
                       cpt::lire_entier(base, &diagramme, G_REPL()) != 0;
            }
            if (repl) colonnes_repositionner(base, &table);
        }
    }
    std::vector<db_objet> noter;
    noter.swap(g_redessiner);
    for (db_objet o : noter) {
        ii occ{};
        occ.type = bd_type_ii();
        ii_poser(&occ, o);
        if (cpt::existe(base, &occ) && g_rafraichir) g_rafraichir(base, &occ);
    }
}

void colonnes_repositionnement_suspendre(int oui)
{
    if (oui) ++g_suspendu;
    else if (g_suspendu) --g_suspendu;
}

void redessin_composante_noter(db_objet occ)
{
    inserer(g_redessiner, occ);
}

void positions_oublier()
{
    g_noter = false;
    g_repositionner.clear();
    g_redessiner.clear();
}

void redessin_rafraichir_poser(redessin_rafraichir_fn f)
{
    g_rafraichir = f;
}
