/*
** modeller/tools/deduction/deduction.cpp  --  Tools > Deduce: the command, the driver and the key phases
**
** The command asks for the deductions, the scope and the report's file,
** then the driver runs the asked phases in one named transaction: primary
** keys, foreign keys and connectors (deduction_connecteurs.cpp), alternate
** keys, then the tie of keys to the directions of the foreign keys they
** hold.  A cancel in the progress window or an error rolls the whole run
** back, and the report keeps its header only.
**
** Primary keys come from unique indexes on mandatory columns ("candidates"):
** a table's only candidate, else its first clustered one, else the one
** scoring highest against the other tables' combinations of the same
** column names and domains (a candidate that repeats another table's
** primary key or foreign key is a poor primary key here; fewer columns are
** better).  Typical load: a few hundred tables, a few indexes each; the
** scoring compares every candidate with every combination in scope.
**
** Interface (deduction.h):  deduction_options_remplir, deduction_dlg, deduire_connecteurs,
**                           deduction_entete_ecrire, deduction_executer, deduction_perimetre
** Calls:      repository/api, modeller/targethost (keys, catalogue), modeller/screens (the
**             tables of the data entry windows), modeller/shell (errors), platform/base
*/
#include "modeller/tools/deduction/deduction_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/valeur_afficher.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

namespace dedu {

namespace {

// Deduces primary, foreign and alternate keys from a schema's indexes and columns and writes a
// report. deduire_connecteurs collects the options, opens the report and resolves the scope, then
// deduction_executer runs the phases over one `etat` that carries the options, the candidates, the
// counters and the failure flag. Primary keys come first because the alternate key phase passes
// over tables that have none. A cancel sets `echec`, which makes the loops stop at their next
// progress step; other errors travel as exceptions up to deduction_executer, which settles the
// transaction and the report.
const meta_attr* A(const char* c, const char* a) { return cpt::ref_attr{c, a}(); }

meta g_meta{};
const meta_modele* g_meta_de = nullptr;
uint32_t g_meta_generation = 0;

}  // namespace

// Attribute descriptors are looked up once and kept while the current model and the behaviour
// generation stay the same. The result refers to one shared structure that a later call may
// refill, so it is better called again than kept across a change of model.
const meta& m()
{
    if (g_meta_de == cpt::modele_courant() && g_meta_generation == comportement_generation() && g_meta.t_nom)
        return g_meta;
    meta& x = g_meta;
    x.s_tables = A("repres_velq", "les_table");
    x.s_index = A("repres_velq", "les_index");
    x.s_connecteurs = A("repres_velq", "les_connecteur");
    x.s_projet = A("repres_velq", "le_projet");
    x.s_sgbd = A("repres_velq", "le_sgbd");
    x.s_nom = A("repres_velq", "nom");
    x.p_nom = A("projet", "nom");
    x.sg_id = A("sgbd", "id");
    x.t_nom = A("table", "nom");
    x.t_est_vue = A("table", "est_vue");
    x.t_colonnes = A("table", "les_colonne");
    x.t_combinaisons = A("table", "les_combinaison");
    x.t_directions = A("table", "les_direction");
    x.t_rg = A("table", "les_rg_table");
    x.col_nom = A("colonne", "nom");
    x.col_null = A("colonne", "null_poss");
    x.col_domaine = A("colonne", "le_domaine");
    x.col_longueur = A("colonne", "longueur");
    x.col_membres = A("colonne", "les_comb_coln");
    x.col_table = A("colonne", "le_table");
    x.dom_nom = A("domaine", "nom");
    x.k_nom = A("combinaison", "nom");
    x.k_categorie = A("combinaison", "categorie");
    x.k_no_cle = A("combinaison", "no_cle");
    x.k_table = A("combinaison", "le_table");
    x.k_membres = A("combinaison", "les_comb_coln");
    x.k_index = A("combinaison", "le_index");
    x.k_direction = A("combinaison", "le_direction");
    x.k_schema = A("combinaison", "le_repres_velq");
    x.k_comb_dir = A("combinaison", "les_comb_dir");
    x.k_cv = A("combinaison", "le_combinaison_cv");
    x.m_colonne = A("comb_coln", "le_colonne");
    x.m_sequence = A("comb_coln", "sequence");
    x.m_tri = A("comb_coln", "tri_ascendant");
    x.m_schema = A("comb_coln", "le_repres_velq");
    x.m_combinaison = A("comb_coln", "le_combinaison");
    x.i_unique = A("index", "unique");
    x.i_categorie = A("index", "categorie");
    x.i_combinaison = A("index", "le_combinaison");
    x.d_enfant = A("direction", "est_enfant");
    x.d_connecteur = A("direction", "le_connecteur");
    x.cn_nom = A("connecteur", "nom");
    x.rg_rep = A("rg_table", "le_rep_graphique");
    x.rep_select = A("rep_graphique", "est_select");
    x.combinaison = cpt::ref_comp{"combinaison"}();
    x.comb_coln = cpt::ref_comp{"comb_coln"}();
    x.connecteur = cpt::ref_comp{"connecteur"}();
    x.table = cpt::ref_comp{"table"}();
    // The model and generation are noted only after the members are filled, so a fill broken off
    // by an error does not pass for the new model's.
    g_meta_de = cpt::modele_courant();
    g_meta_generation = comportement_generation();
    return x;
}

// A null occurrence or a missing attribute gives a null value instead of a read, which lets
// callers pass the result of suivre without testing it.
valeur::valeur(bd_base* base, const ii& occ, const meta_attr* a)
{
    if (ii_est_nul(&occ) || !a) {
        v.flags = BD_VAL_NUL;
        return;
    }
    bdut_consulter(base, &occ, a, &v);
}

// The value is released with the object, so a pointer obtained through it must not outlive it;
// texte copies its string for that reason.
valeur::~valeur() { bd_mem_incr_decr(qor_ctx(), &v, 0); }

// A null reads as 0, which is also a real value here: category 0 and key number 0 mark a primary
// key. Callers for which the difference matters pass `nul`.
uint32_t entier(bd_base* base, const ii& occ, const meta_attr* a, bool* nul)
{
    valeur x(base, occ, a);
    if (nul) *nul = x.nul() || !x.v.type;
    if (x.nul() || !x.v.type) return 0;
    uint32_t n = 0;
    // At most four bytes are copied into a zeroed number. A one-byte attribute fills the low byte
    // on a little-endian machine, and the attribute's length keeps the copy within its value.
    std::memcpy(&n, bd_val(&x.v), std::min<size_t>(sizeof n, x.v.type->longueur));
    return n;
}

// Looks at the first byte only, and a null counts as false: a column with no setting for null_poss
// is taken as mandatory, an index with none for `unique` as not unique.
bool vrai(bd_base* base, const ii& occ, const meta_attr* a)
{
    valeur x(base, occ, a);
    return !x.nul() && static_cast<const uint8_t*>(bd_val(&x.v))[0] != 0;
}

// A null start, a missing attribute and an absent link all give a null occurrence, so links can be
// chained and tested once at the end.
ii suivre(bd_base* base, const ii& occ, const meta_attr* a)
{
    ii x{};
    if (ii_est_nul(&occ) || !a || !bdut_join(base, &occ, a, &x)) return ii{};
    return x;
}

std::string texte(bd_base* base, const ii& occ, const meta_attr* a)
{
    valeur x(base, occ, a);
    if (x.nul()) return {};
    hmem h = 0;
    std::memcpy(&h, bd_val(&x.v), sizeof h);
    return h ? static_cast<const char*>(mm_ptr(base->ctx, h)) : std::string();
}

// Views are left out, so no phase that goes through tables_perimetre gives one a key.
std::vector<ii> tables(bd_base* base, const ii& schema)
{
    std::vector<ii> v = ii_membres(base, &schema, m().s_tables);
    std::erase_if(v, [&](const ii& t) { return vrai(base, t, m().t_est_vue); });
    return v;
}

// A negative `categorie` returns the whole list. With a filter, a combination whose category is
// null is dropped; without that test it would pass for category 0.
std::vector<ii> combinaisons(bd_base* base, const ii& table, int categorie)
{
    std::vector<ii> v = ii_membres(base, &table, m().t_combinaisons);
    if (categorie >= 0)
        std::erase_if(v, [&](const ii& k) {
            bool nul = false;
            return entier(base, k, m().k_categorie, &nul) != uint32_t(categorie) || nul;
        });
    return v;
}

// Gives the key's columns by member sequence: members numbered 2, 1, 3 come out as 1, 2, 3. Equal
// numbers keep their stored order, and a member without a column is skipped, so the result may be
// shorter than the member list.
std::vector<ii> colonnes(bd_base* base, const ii& cle)
{
    std::vector<std::pair<uint32_t, ii>> v;
    for (const ii& membre : ii_membres(base, &cle, m().k_membres))
        v.emplace_back(entier(base, membre, m().m_sequence), suivre(base, membre, m().m_colonne));
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ii> r;
    for (const auto& [s, c] : v)
        if (!ii_est_nul(&c)) r.push_back(c);
    return r;
}

// The first combination of category 0 whose key number is 0 and not null; a null occurrence when
// the table has none.
ii primaire(bd_base* base, const ii& table)
{
    for (const ii& k : combinaisons(base, table, 0)) {
        bool nul = false;
        if (entier(base, k, m().k_no_cle, &nul) == 0 && !nul) return k;
    }
    return ii{};
}

// Streams still open at this point are abandoned, so leaving through an error does not leave them
// behind.
etat::~etat()
{
    for (es_flux& f : flux)
        if (es_est_ouvert(&f)) es_abandonner(qor_ctx(), &f);
}

// Advances the gauge by one and gives false once the run must stop. The window reports a cancel as
// the error ERR_ANNULE, which becomes the `echec` flag here; any other error goes on to the
// caller. Once set, the flag stays, and later calls return at once.
bool progresser(etat* e)
{
    if (e->echec) return false;
    try {
        erreur_cadre cadre(qor_ctx());
        progress_cmd(qor_ctx(), PROGRESS_AVANCER, 1);
    } catch (const erreur_qor& x) {
        if (x.code != ERR_ANNULE) throw;
        e->echec = true;
        return false;
    }
    return true;
}

// For loops whose length is not known beforehand: the gauge moves when the counter is 0 or a
// multiple of `pas`, up to ten times it. With `pas` 5 it moves at 0, 5, 10 and so on to 50, eleven
// times at most, however long the loop is. The counter goes up by one on each call.
bool progresser_par(etat* e, uint32_t* compteur, uint32_t pas)
{
    bool ok = true;
    if (*compteur % pas == 0 && *compteur <= 10 * pas) ok = progresser(e);
    ++*compteur;
    return ok && !e->echec;
}

namespace {

/* ---- primary and alternate keys ------------------------------------------------ */

bool nom_egal(bd_base* base, const ii& a, const ii& b)
{
    valeur x(base, a, m().col_nom), y(base, b, m().col_nom);
    // Two null names could compare equal, so a null name is refused explicitly; unnamed columns do
    // not match each other.
    return bd_compare(qor_ctx(), x.p(), y.p()) == 0 && !x.nul();
}

// Two columns without a domain agree; one with a domain and one without do not.
bool domaine_egal(bd_base* base, const ii& a, const ii& b)
{
    ii da = suivre(base, a, m().col_domaine), db = suivre(base, b, m().col_domaine);
    return ii_est_nul(&da) == ii_est_nul(&db) && (ii_est_nul(&da) || da.objet == db.objet);
}

bool contient(const std::vector<ii>& v, const ii& x)
{
    return std::any_of(v.begin(), v.end(), [&](const ii& y) { return y.objet == x.objet; });
}

/* 2: the other has exactly K's columns; 3: it has them and more; 1 otherwise. */
int cles_comparer_colonnes(const std::vector<ii>& k, const std::vector<ii>& autre)
{
    // Order plays no part. With K (A, B), the other key (B, A) gives 2, (A, B, C) gives 3 and (A,
    // C) gives 1.
    for (const ii& c : k)
        if (!contient(autre, c)) return 1;
    return autre.size() == k.size() ? 2 : 3;
}

/* The same by names and domains: every column of K has in C one of its name and domain. */
int cles_comparer_noms(bd_base* base, const std::vector<ii>& k, const std::vector<ii>& c)
{
    // A shorter combination cannot hold all of K's columns, so the name and domain reads are
    // saved.
    if (c.size() < k.size()) return 1;
    for (const ii& x : k) {
        bool trouve = false;
        for (const ii& y : c)
            if (nom_egal(base, x, y) && domaine_egal(base, x, y)) {
                trouve = true;
                break;
            }
        if (!trouve) return 1;
    }
    return c.size() == k.size() ? 2 : 3;
}

/* 1 primary key, 2 alternate key, 3 foreign key, 4 another category. */
int combinaison_genre(bd_base* base, const ii& c)
{
    bool nul = false;
    uint32_t cat = entier(base, c, m().k_categorie, &nul);
    // A null category would read as 0 and pass for a primary key.
    if (nul) return 4;
    if (cat == 0) return entier(base, c, m().k_no_cle) == 0 ? 1 : 2;
    return cat == 1 ? 3 : 4;
}

bool une_colonne_nulle(bd_base* base, const std::vector<ii>& cols)
{
    return std::any_of(cols.begin(), cols.end(), [&](const ii& c) { return vrai(base, c, m().col_null); });
}

/* 5 unique without a nullable column, 6 unique with one, 7 not unique with one, 8 not unique without, 9 no index. */
int combinaison_index_genre(bd_base* base, const ii& c, const std::vector<ii>& cols)
{
    ii index = suivre(base, c, m().k_index);
    if (ii_est_nul(&index)) return 9;
    bool nulle = une_colonne_nulle(base, cols);
    if (vrai(base, index, m().i_unique)) return nulle ? 6 : 5;
    return nulle ? 7 : 8;
}

// A candidate is a combination of category 3 tied to a unique index, with at least one column and
// no nullable one. The list is rebuilt on each call, so the alternate key phase also works when
// primary keys were not asked for, and `utilisee` marks from an earlier phase do not carry over.
void cles_candidates_collecter(etat* e)
{
    bd_base* base = e->base;
    e->candidates.clear();
    for (const ii& index : ii_membres(base, &e->schema, m().s_index)) {
        if (!progresser(e)) return;
        ii cle = suivre(base, index, m().i_combinaison);
        bool nul = false;
        if (ii_est_nul(&cle) || entier(base, cle, m().k_categorie, &nul) != 3 || nul) continue;
        if (!vrai(base, index, m().i_unique)) continue;
        std::vector<ii> cols = colonnes(base, cle);
        if (cols.empty() || une_colonne_nulle(base, cols)) continue;
        candidate c;
        c.index = index;
        c.cle = cle;
        c.table = suivre(base, cle, m().k_table);
        /* The category as the user reads it: the display name of its value.  Without
        ** a name for it the number shows, and the reverse engineerings write a
        ** clustered index as 1. */
        valeur cat(base, index, m().i_categorie);
        char categorie[256] = "";
        if (!cat.nul()) valeur_afficher_formater(base, categorie, sizeof categorie, m().i_categorie, cat.p(), 0, &index);
        // The length test comes before the seven-character comparison, so a shorter display name
        // does not count as clustered.
        c.cluster = (std::strlen(categorie) >= 7 && str_compare(qor_ctx(), categorie, "Cluster", 1, 7) == 0) ||
                    std::strcmp(categorie, "1") == 0;
        c.nb_colonnes = uint32_t(cols.size());
        e->candidates.push_back(c);
    }
}

// The pointers lead into e->candidates and become invalid when cles_candidates_collecter rebuilds
// that list.
std::vector<candidate*> candidates_de(etat* e, const ii& table)
{
    std::vector<candidate*> v;
    for (candidate& c : e->candidates)
        if (c.table.objet == table.objet) v.push_back(&c);
    return v;
}

void primaire_poser(etat* e, const candidate& c)
{
    // The last argument is 1 for a primary key; cles_alternatives_deduire passes 0 for an
    // alternate one.
    rev_membre_ordonner(e->base, &c.cle, 1);
    ++e->nb_primaires;
    e->col_primaires += c.nb_colonnes;
}

std::vector<ii> tables_perimetre(etat* e)
{
    std::vector<ii> v = tables(e->base, e->schema);
    std::erase_if(v, [&](const ii& t) { return !deduction_perimetre(&e->o, &t); });
    return v;
}

// Settles the tables that need no scoring. A table that already has a primary key is left alone,
// and one with several candidates but no clustered one waits for cles_primaires_choisir.
void cles_primaires_evidentes(etat* e)
{
    for (const ii& t : tables_perimetre(e)) {
        if (!progresser(e)) return;
        ii pk = primaire(e->base, t);
        if (!ii_est_nul(&pk)) continue;
        std::vector<candidate*> cs = candidates_de(e, t);
        if (cs.empty()) continue;
        candidate* choisie = nullptr;
        if (cs.size() == 1) {
            choisie = cs[0];
        } else {
            // With several clustered candidates the first in index order wins.
            for (candidate* c : cs)
                if (c->cluster) {
                    choisie = c;
                    break;
                }
        }
        if (!choisie) continue;
        primaire_poser(e, *choisie);
        // The table's other candidates are marked too, so that the scoring, the costliest step,
        // passes over them.
        for (candidate* c : cs) c->utilisee = true;
    }
}

// Gives each candidate still unused a note, by comparing its column names and domains with the
// combinations of the other tables in scope. The candidate's own table does not count, and
// combinations that lack one of its columns are ignored.
void cles_candidates_noter(etat* e)
{
    bd_base* base = e->base;
    std::vector<ii> perimetre = tables_perimetre(e);
    for (candidate& k : e->candidates) {
        if (!progresser(e)) return;
        if (k.utilisee) continue;
        std::vector<ii> kcols = colonnes(base, k.cle);
        uint32_t a = 0, b = 0, c = 0, d = 0, e5 = 0, e6 = 0;
        for (const ii& u : perimetre) {
            if (u.objet == k.table.objet) continue;
            std::vector<ii> combs = combinaisons(base, u);
            /* A larger primary key counts only when no foreign key of U repeats K. */
            bool fk_exacte = false;
            // Needs a pass of its own: the primary key of U may come before its foreign key in the
            // list, and the count below must already know about both.
            for (const ii& cc : combs)
                if (combinaison_genre(base, cc) == 3 && cles_comparer_noms(base, kcols, colonnes(base, cc)) == 2)
                    fk_exacte = true;
            // Exact matches with a primary or foreign key go to `a` and `d`; a larger foreign key
            // counts nowhere. Alternate keys count whether exact or larger, and other combinations
            // are sorted by their index: unique on mandatory columns in `e5`, the remaining
            // indexed ones in `e6`.
            for (const ii& cc : combs) {
                std::vector<ii> ccols = colonnes(base, cc);
                int r = cles_comparer_noms(base, kcols, ccols);
                if (r == 1) continue;
                switch (combinaison_genre(base, cc)) {
                case 1:
                    if (r == 2) ++a;
                    else if (!fk_exacte) ++b;
                    break;
                case 2: ++c; break;
                case 3:
                    if (r == 2) ++d;
                    break;
                default: {
                    int g = combinaison_index_genre(base, cc, ccols);
                    if (g == 5) ++e5;
                    else if (g >= 6 && g <= 8) ++e6;
                }
                }
            }
        }
        /* Unsigned arithmetic on purpose: the fields are bytes of one sort key. */
        uint32_t f = 255u - d - a, ee = c + e6 + b, h = 255u - k.nb_colonnes;
        // The leading byte falls with each exact primary or foreign key match, so it decides
        // first; then come the other matches, fewer columns, and `e5` last. A one-column candidate
        // repeated by one foreign key gives 254, 0, 254, 0, that is 0xFE00FE00. A two-column one
        // with no match gives 255, 0, 253, 0, that is 0xFF00FD00, and wins despite its extra
        // column.
        k.note = ((f * 256u + ee) * 256u + h) * 256u + e5;
    }
}

// Needs the notes of cles_candidates_noter. Tables settled earlier now have a primary key and are
// passed over.
void cles_primaires_choisir(etat* e)
{
    for (const ii& t : tables_perimetre(e)) {
        if (!progresser(e)) return;
        ii pk = primaire(e->base, t);
        if (!ii_est_nul(&pk)) continue;
        candidate* meilleure = nullptr;
        for (candidate* c : candidates_de(e, t)) {
            if (c->utilisee) continue;
            // With equal notes the later candidate wins, because the comparison includes equality.
            if (!meilleure || c->note >= meilleure->note) meilleure = c;
        }
        if (!meilleure) continue;
        for (candidate* c : candidates_de(e, t)) c->utilisee = true;
        primaire_poser(e, *meilleure);
    }
}

void cles_alternatives_deduire(etat* e)
{
    bd_base* base = e->base;
    for (const ii& t : tables_perimetre(e)) {
        if (!progresser(e)) return;
        for (candidate* c : candidates_de(e, t)) {
            std::vector<ii> kcols = colonnes(base, c->cle);
            // Read again for each candidate, so that keys changed by the previous turn are taken
            // into account.
            std::vector<ii> ident = combinaisons(base, t, 0);
            ii pk = primaire(base, t);
            // Without a primary key, the table gets no alternate one.
            if (ii_est_nul(&pk)) continue;
            bool repetee = false;
            // A candidate is dropped when a different identifying key has exactly its columns, in
            // any order. A key on (A, B) does not rule out a candidate on (A, B, C) or on A alone.
            for (const ii& i : ident)
                if (i.objet != c->cle.objet && cles_comparer_colonnes(kcols, colonnes(base, i)) == 2) repetee = true;
            if (repetee) continue;
            rev_membre_ordonner(base, &c->cle, 0);
            ++e->nb_alternatives;
            e->col_alternatives += c->nb_colonnes;
        }
    }
}

/* ---- the progress window --------------------------------------------------------- */

struct progression {
    bool ouverte = false;
    bool reussie = false;
    progression()
    {
        progress_cmd(qor_ctx(), PROGRESS_OUVRIR, 1, 1);
        ouverte = true;
        progress_cmd(qor_ctx(), PROGRESS_TEXTE, cpt::liste_texte(LISTE_PROGRES, 0).c_str());
    }
    void phase(uint32_t entree, int32_t total)
    {
        progress_cmd(qor_ctx(), PROGRESS_TEXTE, cpt::liste_texte(LISTE_PROGRES, entree).c_str());
        // The gauge gets a total of at least 1, even for a schema without tables or indexes.
        progress_cmd(qor_ctx(), PROGRESS_JAUGE, std::max<int32_t>(total, 1), 1);
    }
    ~progression()
    {
        if (ouverte) progress_cmd(qor_ctx(), reussie ? PROGRESS_FERMER : PROGRESS_ABANDON);
    }
};

void executer(etat* e)
{
    bd_base* base = e->base;
    const deduction_options& o = e->o;
    // Declared before the transaction, so it is destroyed after it: on an early exit the rollback
    // comes first and the window goes last.
    progression p;
    bd_log_garde transaction(base, nullptr);
    uint32_t nb_index = 0, nb_tables = 0;
    bdut_nb_voisins(base, &e->schema, m().s_index, &nb_index);
    bdut_nb_voisins(base, &e->schema, m().s_tables, &nb_tables);
    if (o.primaires && !e->echec) {
        // One step per index for the collection and one per table for each of the two passes that
        // pick keys: 40 indexes and 10 tables give 60.
        p.phase(1, int32_t(nb_index + 2 * nb_tables));
        cles_candidates_collecter(e);
        // The order of these four calls matters: the collection feeds the obvious choices, these
        // mark the candidates that need no note, and the last call compares the notes.
        cles_primaires_evidentes(e);
        cles_candidates_noter(e);
        cles_primaires_choisir(e);
    }
    if (o.etrangeres && !e->echec) {
        p.phase(2, 20);
        connecteurs_deduire(e);
    }
    if (o.alternatives && !e->echec) {
        p.phase(3, int32_t(nb_index + nb_tables));
        cles_candidates_collecter(e);
        cles_alternatives_deduire(e);
    }
    if (e->echec) return;   /* the guard rolls the run back */
    if (o.etrangeres) parents_associatifs_compter(e);
    p.phase(4, 1);
    // Runs whichever phases were asked for, and before the transaction ends, so that the ties
    // between keys and directions are undone together with the keys.
    rev_cles_deduire(base, &e->schema);
    transaction.fin();
    // Set only after the transaction has ended, so an error while ending it still shows as an
    // abandoned run.
    p.reussie = true;
}

/* ---- the dialog ----------------------------------------------------------------- */

constexpr int32_t DLG_DEDUCTION = 22500, MENU_PERIMETRE = 22500, PREMIER_PERIMETRE = 22501;
enum : int32_t { D_DEDUIRE = 1, D_ANNULER = 2, D_PRIMAIRES = 4, D_ETRANGERES = 5, D_ALTERNATIVES = 6, D_PERIMETRE = 7 };

// Marks the chosen entry, unmarks the others and shows its text on the popup button. Entries
// without a positive id are left alone.
void perimetre_montrer(fenetre dlg, int32_t choisi)
{
    menu_h menu = dlg_get_popup(dlg, D_PERIMETRE);
    if (!menu) return;
    for (int i = 0, n = menu_get_nb_item(menu); i < n; ++i) {
        int32_t id = menu_get_id(menu, i);
        if (id > 0) menu_marquer(menu, id, id == choisi);
    }
    char t[256] = "";
    menu_get_texte(menu, choisi, t, sizeof t);
    dlg_set_popup_texte(dlg, D_PERIMETRE, t);
}

// Works directly on the caller's options, whose address deduction_dlg stored in the window.
int deduction_dlg_proc(fenetre dlg, fen_evt* ev)
{
    auto* o = reinterpret_cast<deduction_options*>(fen_get_data(dlg, 0));
    if (!o) return 0;
    switch (ev->w[0]) {
    case EV_CREER: {
        // Each opening starts with no box checked and the whole schema as scope, whatever the
        // options held before. `resultat` stays 1 until Deduce is pressed, so closing the window
        // by other means counts as a cancel.
        o->primaires = o->alternatives = o->etrangeres = 0;
        o->perimetre = DEDUCTION_TOUTES;
        o->resultat = 1;
        menu_h menu = 0;
        if (menu_get(qor_ctx(), &menu, nullptr, MENU_PERIMETRE) == 0 && menu) {
            dlg_set_popup(dlg, D_PERIMETRE, menu);
            perimetre_montrer(dlg, PREMIER_PERIMETRE);
        }
        dlg_enable_item(dlg, D_DEDUIRE, 0);
        return 1;
    }
    case EV_POPUP_COMMANDE:
        if (ev->w[1] == D_PERIMETRE && ev->w[2] >= PREMIER_PERIMETRE && ev->w[2] <= PREMIER_PERIMETRE + 2) {
            // The menu ids follow the order of the scopes: 22501 gives 0, 22502 gives 1 and 22503
            // gives 2.
            o->perimetre = int32_t(ev->w[2]) - PREMIER_PERIMETRE;
            perimetre_montrer(dlg, int32_t(ev->w[2]));
        }
        return 1;
    case EV_ITEM:
        switch (ev->w[1]) {
        case D_PRIMAIRES: o->primaires = dlg_get_porte(dlg, D_PRIMAIRES) ? 1 : 0; break;
        case D_ETRANGERES: o->etrangeres = dlg_get_porte(dlg, D_ETRANGERES) ? 1 : 0; break;
        case D_ALTERNATIVES: o->alternatives = dlg_get_porte(dlg, D_ALTERNATIVES) ? 1 : 0; break;
        // Returns before the line that updates the Deduce button, as do the items not handled
        // here.
        case D_DEDUIRE: o->resultat = 0; return 0;
        default: return 0;
        }
        // Deduce is usable only while at least one deduction is checked.
        dlg_enable_item(dlg, D_DEDUIRE, o->primaires || o->etrangeres || o->alternatives);
        return 1;
    default:
        return 0;
    }
}

/* The domain rule of targets of the root family 6: a SERIAL parent column may have an INT child. */
int domaines_comparer(bd_base* base, const ii& parent, const ii& enfant)
{
    ii dp = suivre(base, parent, m().col_domaine), de = suivre(base, enfant, m().col_domaine);
    if (ii_est_nul(&dp) || ii_est_nul(&de)) return 0;
    if (dp.objet == de.objet) return 1;
    std::string np = texte(base, dp, m().dom_nom), ne = texte(base, de, m().dom_nom);
    return str_compare(qor_ctx(), np.c_str(), "SERIAL", 1, 0) == 0 && str_compare(qor_ctx(), ne.c_str(), "INT", 1, 0) == 0;
}

/* Scope 1: the tables with a selected shape; scope 2: those of the open data entry windows. */
void deduction_tables_collecter(bd_base* base, const ii& schema, deduction_options* o)
{
    o->tables.clear();
    if (o->perimetre == DEDUCTION_GRAPHIQUE) {
        for (const ii& t : ii_membres(base, &schema, m().s_tables))
            for (const ii& rg : ii_membres(base, &t, m().t_rg)) {
                ii rep = suivre(base, rg, m().rg_rep);
                if (!ii_est_nul(&rep) && vrai(base, rep, m().rep_select)) {
                    o->tables.push_back(t.objet);
                    // One selected shape is enough; stopping here keeps a table drawn and selected
                    // several times from entering the list twice.
                    break;
                }
            }
    } else if (o->perimetre == DEDUCTION_ECRANS) {
        hmem v = ecrans_occ_collecter(base, &schema, m().table);
        if (v) {
            for (uint32_t i = 0, n = vec_get_nb(qor_ctx(), v); i < n; ++i) {
                ii t{};
                vec_trf(qor_ctx(), v, i, &t);
                o->tables.push_back(t.objet);
            }
            vec_liberer(qor_ctx(), v);
        }
    }
    // deduction_perimetre looks tables up by binary search, which requires this order.
    std::sort(o->tables.begin(), o->tables.end());
}

}  // namespace

}  // namespace dedu

using namespace dedu;

// Leaves the chosen deductions and the scope untouched, so it can run after the dialog. It
// replaces the rule list rather than adding to it.
void deduction_options_remplir(deduction_options* o, int32_t racine)
{
    o->regle_choix = 8;
    o->attr_nom = m().col_nom;
    o->regles.clear();
    // Only the root family 6 gets its own domain comparison; for the others the function is null.
    o->regles.push_back({m().col_domaine, racine == 6 ? &domaines_comparer : nullptr, 1});
    o->regles.push_back({m().col_longueur, nullptr, 0});
    o->rapport_obligatoires = o->rapport_dependances = o->rapport_groupes = o->rapport_associatifs = 1;
    o->items_communs = 0;
}

// For a limited scope, `tables` must have been filled and sorted by deduction_tables_collecter; an
// empty list then means that no table is in scope.
int deduction_perimetre(const deduction_options* o, const ii* table)
{
    if (o->perimetre == DEDUCTION_TOUTES) return 1;
    return std::binary_search(o->tables.begin(), o->tables.end(), table->objet) ? 1 : 0;
}

int deduction_dlg(fenetre parent, deduction_options* o)
{
    // The window data is the pointer itself, not a copy of the options, so what the user checks
    // lands in the caller's structure.
    deduction_options* adresse = o;
    fenetre dlg = 0;
    o->resultat = 1;
    if (dlg_creer2(qor_ctx(), &dlg, parent, nullptr, DLG_DEDUCTION, DLG_MODAL, &deduction_dlg_proc, sizeof adresse,
                   &adresse) != 0)
        return 0;
    // 1 only when Deduce was pressed with something checked; a dialog that could not be created
    // gives 0 as well.
    return o->resultat == 0 && (o->primaires || o->etrangeres || o->alternatives) ? 1 : 0;
}

void deduction_entete_ecrire(bd_base* base, const ii* schema, es_flux* rapport)
{
    std::string titre = texte(base, *schema, m().s_nom);
    ii projet = suivre(base, *schema, m().s_projet);
    std::string projet_nom = ii_est_nul(&projet) ? std::string() : texte(base, projet, m().p_nom);
    if (!projet_nom.empty()) titre += " - " + projet_nom;
    char date[32] = "";
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
    // The format comes from the program's text list and receives the title, then the date, in that
    // order.
    es_ecrire_fmt(qor_ctx(), rapport, cpt::liste_texte(LISTE_RAPPORT, R_ENTETE).c_str(), titre.c_str(),
                  static_cast<const char*>(date));
}

// Returns 1 when the run succeeded or nothing was asked, 0 after a cancel or an error that
// process_db_error dealt with. Any other error is raised again, once the report has been finished.
int deduction_executer(bd_base* base, const ii* schema, es_flux* rapport, const deduction_options* o)
{
    if (!o->primaires && !o->etrangeres && !o->alternatives) return 1;
    etat e;
    e.o = *o;
    e.base = base;
    e.schema = *schema;
    e.rapport = rapport;
    int32_t code = 0;
    try {
        erreur_cadre cadre(qor_ctx());
        flux_ouvrir(&e);
        executer(&e);
    } catch (const erreur_qor& x) {
        e.echec = true;
        code = x.code;
    }
    if (e.echec) {
        // Covers the case where a named transaction is still open after the guard in executer has
        // gone.
        if (base->trans_etat >= BD_ETAT_NOMMEE) bd_log_rollback(base);
        if (code && process_db_error(code, nullptr)) code = 0;
        if (code == ERR_ANNULE) code = 0;
    }
    // Comes before the error is raised again, so the report is finished on each of the ways out.
    rapport_terminer(&e, !e.echec);
    if (code) raise_erreur_avec_msg(qor_ctx(), code);
    return e.echec ? 0 : 1;
}

void deduire_connecteurs(fen_repres* f)
{
    contexte_module* ctx = qor_ctx();
    bd_base* base = nullptr;
    ii schema{};
    if (f) {
        base = f->base;
        schema = f->repres;
    } else if (schema_courant_get(&schema)) {
        // Without a diagram window the command falls back on the current schema and its database,
        // and does nothing when there is none.
        base = data_base_courante(ctx);
    }
    if (!base || ii_est_nul(&schema)) return;
    deduction_options o;
    if (!deduction_dlg(fen_get_top(ctx, FEN_DOCUMENT), &o)) return;
    es_flux rapport{};
    std::string nom = cpt::liste_texte(LISTE_RAPPORT, R_NOM), invite = cpt::liste_texte(LISTE_RAPPORT, R_INVITE);
    // The file is asked for only after the dialog was accepted; giving up here ends the command
    // before anything in the schema has changed.
    if (es_ouvrir2(ctx, nullptr, &rapport, ES_FICHIER, 0x3001, nom.c_str(), invite.c_str()) != 0) return;
    try {
        erreur_cadre cadre(ctx);
        deduction_entete_ecrire(base, &schema, &rapport);
        // Stays 0 when the schema has no DBMS or the catalogue does not know its id; no special
        // domain rule applies then.
        int32_t racine = 0;
        ii sgbd = suivre(base, schema, m().s_sgbd);
        cible_catalogue_entree entree{};
        if (!ii_est_nul(&sgbd) && cible_trouver(&entree, int32_t(entier(base, sgbd, m().sg_id))))
            racine = entree.id_racine;
        deduction_options_remplir(&o, racine);
        // Needs the scope chosen in the dialog and must come before the run, whose phases test
        // each table against this list.
        deduction_tables_collecter(base, schema, &o);
        deduction_executer(base, &schema, &rapport, &o);
    } catch (const erreur_qor&) {
        // The report is closed here before the error goes on, since the normal close below is then
        // skipped.
        es_fermer2(ctx, &rapport);
        throw;
    }
    es_fermer2(ctx, &rapport);
}
