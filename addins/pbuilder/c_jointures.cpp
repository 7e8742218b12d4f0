/*
** addins/pbuilder/c_jointures.cpp  --  a window's tables, their join columns, the FROM and ORDER BY texts
**
** A generated form reads its fields from its own table and the tables its
** fields come from, joined along the model's foreign keys.  The alias list
** holds those tables (plus a table that links one of them to the window's
** table when the module shows it); the join-column look-ups pair the
** columns of a foreign key; the FROM clause nests MS Access joins, the
** window's table kept on the preserved side.  Typical load: a window reads
** two to five tables and the run a few dozen foreign-key pairs, so every
** look-up is a linear scan of the run's lists.
**
** Interface (pb_int.h):  jointure_alias_construire, jointure_alias_liberer,
**             colonnes_jointure_trouver, colonnes_jointure_module_trouver,
**             champs_jointure_trouver, access_from_liste, access_jointures_ecrire,
**             order_by_ecrire
** Calls:      repository/api (one query program), platform/base
*/
#include "addins/pbuilder/c_int.h"

#include "platform/base/str.h"

#include <cctype>
#include <cstring>
#include <string>
#include <utility>

namespace {

/* The caller's texts are the run's 32000-byte buffers. */
constexpr size_t TEXTE_MAX = 32000;

// Copies a finished clause into the caller's buffer and cuts what does not fit. A text of 32000
// bytes or more keeps its first 31999, so the closing zero lands on index 31999, the buffer's last
// byte. The caller's buffer must have the full TEXTE_MAX bytes.
void texte_poser(char* texte, const std::string& s)
{
    size_t n = s.size() < TEXTE_MAX ? s.size() : TEXTE_MAX - 1;
    std::memcpy(texte, s.data(), n);
    texte[n] = 0;
}

// Decides how table names are written below: for the user DBA they stand alone in brackets, for
// another user they carry the user's name as owner prefix. The comparison is exact, so "dba"
// counts as another user.
bool dba() { return std::strcmp(cnx_utilisateur, "DBA") == 0; }

/* The first column of a table whose coded name is `nom`, -1 when none. */
int32_t colonne_de_table(int32_t table, const char* nom)
{
    int32_t nb = gen_nb(gen_colonne);
    for (int32_t i = 0; i < nb; ++i) {
        gen_colonne_ligne c = gen_lire<gen_colonne_ligne>(gen_colonne, i);
        if (c.table == table && c_egal_minuscules(c.nom_code, nom)) return i;
    }
    return -1;
}

/* The first field of a window that shows a column, -1 when none. */
int32_t champ_de_colonne(int32_t fenetre, int32_t colonne)
{
    int32_t nb = gen_nb(gen_champ);
    for (int32_t i = 0; i < nb; ++i) {
        gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
        if (c.fenetre == fenetre && c.colonne == colonne) return i;
    }
    return -1;
}

// The row of the first table with this coded name, compared without regard to case, or -1. The
// foreign-key rows hold names and not row numbers, so this leads from a key back to gen_table.
int32_t table_de_nom(const char* nom)
{
    int32_t nb = gen_nb(gen_table);
    for (int32_t i = 0; i < nb; ++i)
        if (c_egal_minuscules(gen_lire<gen_table_ligne>(gen_table, i).nom_code, nom)) return i;
    return -1;
}

// An index outside gen_table gives "" and not an error. paires_trouver takes the empty name as "no
// such table" and returns no pairs.
std::string table_nom(int32_t table)
{
    if (table < 0 || table >= gen_nb(gen_table)) return "";
    return gen_lire<gen_table_ligne>(gen_table, table).nom_code;
}

/* The pairs of a foreign key by which table B references table A, with a
** further test per row when given. */
template <class T>
int paires_trouver(int32_t table_a, int32_t table_b, int32_t colonnes_a[11], int32_t colonnes_b[11], T tester)
{
    std::string a = table_nom(table_a), b = table_nom(table_b);
    if (a.empty() || b.empty()) return 0;
    int nb = 0;
    int32_t n = gen_nb(gen_cle_etrangere);
    // The output arrays hold 11 entries, so the scan stops at the eleventh pair and leaves further
    // rows unread.
    for (int32_t i = 0; i < n && nb < 11; ++i) {
        gen_cle_etrangere_ligne k = gen_lire<gen_cle_etrangere_ligne>(gen_cle_etrangere, i);
        if (!c_egal_minuscules(k.table_referencee, a.c_str()) || !c_egal_minuscules(k.table_referencant, b.c_str()))
            continue;
        // Tested after the names, because the module variant runs a repository query here; rows of
        // other tables must not pay for it.
        if (!tester()) continue;
        int32_t ca = colonne_de_table(table_a, k.colonne_referencee);
        int32_t cb = colonne_de_table(table_b, k.colonne_referencant);
        // A key row whose column is not in gen_colonne is dropped alone and the others still
        // count. Both arrays therefore hold valid column rows, and entry k of one belongs to entry
        // k of the other.
        if (ca < 0 || cb < 0) continue;
        colonnes_a[nb] = ca;
        colonnes_b[nb] = cb;
        ++nb;
    }
    return nb;
}

/* The directions of a sub-schema from table A (le_table) to table B
** (le_table_etran), by coded name. */
bd_programme* prog_directions = nullptr;

// Builds the query once and keeps it in prog_directions; later calls return at once unless the
// driver reports the program invalid. Its arguments are the schema (0), the coded name of table A
// (1) and that of table B (2), the order in which direction_existe fills its array.
void prog_directions_compiler()
{
    contexte_module* c = g_pb.ctx;
    if (prog_directions && !bd_prog_invalide(c, prog_directions)) return;
    prog_directions = nullptr;
    const meta_type* ident = bd_pmtype_from_nom(c, "IDENT");
    auto op = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    bd_ouvrir(c, &prog_directions);
    // The path runs from the schema to its directions (tmp 0), then to both end tables (tmp 1 and
    // 2) and their coded names (tmp 3 and 4). Both ends start from the same tmp 0, so the two
    // names tested belong to one direction.
    bd_global(c, BD_OP_JOIN, bd_arg(0), op(pb_attr("repres_velq", "les_direction")), bd_tmp(0));
    bd_global(c, BD_OP_JOIN, bd_tmp(0), op(pb_attr("direction", "le_table")), bd_tmp(1));
    bd_global(c, BD_OP_JOIN, bd_tmp(0), op(pb_attr("direction", "le_table_etran")), bd_tmp(2));
    bd_global(c, BD_OP_CONSULTER, bd_tmp(1), op(pb_attr("table", "nom_code")), bd_tmp(3));
    bd_global(c, BD_OP_CONSULTER, bd_tmp(2), op(pb_attr("table", "nom_code")), bd_tmp(4));
    // The names are cast to IDENT because the arguments arrive as IDENT values. The result cell
    // comes first here, whereas the joins above name theirs last.
    bd_global(c, BD_OP_CAST, bd_tmp(5), op(ident), bd_tmp(3));
    bd_global(c, BD_OP_CAST, bd_tmp(6), op(ident), bd_tmp(4));
    bd_global(c, BD_OP_EQ, bd_tmp(5), bd_arg(1));
    bd_global(c, BD_OP_EQ, bd_tmp(6), bd_arg(2));
    bd_global(c, BD_OP_AND);
    bd_fermer(c);
    /* Kept for the run: the driver frees it at the run's end and clears the cell. */
    gen_programme_garder(&prog_directions);
}

/* An identifier value; its handle is dropped with the value. */
struct valeur_ident {
    bd_valeur v{};
    explicit valeur_ident(const char* texte)
    {
        // The type is set before the text is converted into the value, and the destructor needs it
        // too when it releases the handle.
        v.type = bd_pmtype_from_nom(g_pb.ctx, "IDENT");
        str_to_ident(g_pb.ctx, bd_val(&v), texte);
    }
    ~valeur_ident() { bd_mem_incr_decr(g_pb.ctx, &v, 0); }
    // A copy would share the handle, and the two destructors would then drop it twice.
    valeur_ident(const valeur_ident&) = delete;
    valeur_ident& operator=(const valeur_ident&) = delete;
};

// Whether the module's sub-schema holds a direction from table A to table B. A bad module row or a
// closed repository answers false, so the module variant of the join look-up then finds no pairs.
bool direction_existe(int32_t module, int32_t table_a, int32_t table_b)
{
    if (module < 0 || module >= gen_nb(gen_module) || !g_pb.base) return false;
    prog_directions_compiler();
    gen_module_ligne m = gen_lire<gen_module_ligne>(gen_module, module);
    valeur_ident a(table_nom(table_a).c_str()), b(table_nom(table_b).c_str());
    // The array holds addresses, so m, a and b must stay alive until the query has run.
    void* args[3] = {&m.schema, &a.v, &b.v};
    return bd_exec_indirect_et_lire(g_pb.base, prog_directions, args) != 0;
}

// The comparison is exact while the list holds lower-case names, so the caller lowers the name
// first.
bool dans_liste(const char* nom)
{
    for (const alias_ligne& a : alias_liste)
        if (std::strcmp(a.nom, nom) == 0) return true;
    return false;
}

// Appends without looking for a duplicate; callers ask dans_liste first. The coded name is lowered
// here, which dans_liste relies on.
void alias_ajouter(int32_t table)
{
    alias_ligne a{};
    std::string nom = table_nom(table);
    for (char& c : nom) c = char(std::tolower(static_cast<unsigned char>(c)));
    str_ncpy(g_pb.ctx, a.nom, nom.c_str(), sizeof a.nom);
    str_ncpy(g_pb.ctx, a.nom_sql, c_table_sql(table).c_str(), sizeof a.nom_sql);
    a.table = table;
    // The letter follows the order of entry: the first table gets A, the third C, and the 27th
    // starts again at A. It stays with its row when jointure_alias_construire later moves the
    // window's table to the front.
    a.lettre[0] = char('A' + alias_liste.size() % 26);
    alias_liste.push_back(a);
}

/* Whether the module shows a window on a table. */
bool module_montre(int32_t module, int32_t table)
{
    int32_t nb = gen_nb(gen_fenetre);
    for (int32_t i = 0; i < nb; ++i) {
        gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        if (f.module == module && f.table == table) return true;
    }
    return false;
}

// True when table B references table A: the referenced table comes first. The two arrays only
// receive the pairs, which are not used here.
bool reference(int32_t table_a, int32_t table_b)
{
    int32_t ca[11], cb[11];
    return colonnes_jointure_trouver(table_a, table_b, ca, cb) > 0;
}

/* Tables that link a listed table E to the window's table W: W references
** M, M references E. */
void tables_liaison_ajouter(const gen_fenetre_ligne& f, const std::string& w)
{
    // With W = order lines and E = customers, neither references the other, but lines reference
    // orders and orders reference customers, so orders is M and joins the list. The size is read
    // again on each turn, so a table added here is examined in its turn.
    for (size_t e = 0; e < alias_liste.size(); ++e) {
        // A copy, not a reference: alias_ajouter may make the vector reallocate while this entry
        // is still in use.
        const alias_ligne le = alias_liste[e];
        // Nothing to link when E is the window's table or when W already references E directly.
        if (le.nom == w || reference(le.table, f.table)) continue;
        bool referencee = false;
        for (size_t r = 0; r < alias_liste.size() && !referencee; ++r)
            if (r != e && reference(le.table, alias_liste[r].table)) referencee = true;
        // Another listed table already references E and can serve as its link, so no further table
        // is sought.
        if (referencee) continue;
        int32_t nb = gen_nb(gen_cle_etrangere);
        for (int32_t i = 0; i < nb; ++i) {
            gen_cle_etrangere_ligne r1 = gen_lire<gen_cle_etrangere_ligne>(gen_cle_etrangere, i);
            if (!c_egal_minuscules(r1.table_referencee, le.nom)) continue;
            for (int32_t j = 0; j < nb; ++j) {
                gen_cle_etrangere_ligne r2 = gen_lire<gen_cle_etrangere_ligne>(gen_cle_etrangere, j);
                if (!c_egal_minuscules(r2.table_referencant, w.c_str()) ||
                    !c_egal_minuscules(r2.table_referencee, r1.table_referencant))
                    continue;
                int32_t m = table_de_nom(r1.table_referencant);
                if (m < 0 || !module_montre(f.module, m)) continue;
                std::string nom = table_nom(m);
                for (char& c : nom) c = char(std::tolower(static_cast<unsigned char>(c)));
                // Keys of several columns bring the same M back for several row pairs; without
                // this test it would be listed more than once.
                if (!dans_liste(nom.c_str())) alias_ajouter(m);
            }
        }
    }
}

/* One join step of the FROM clause. */
struct jointure_etape {
    // The table whose key is referenced goes into `reference`, the one that holds the foreign key
    // into `referencant`, and `table` is the gen_table row of the latter.
    char reference[40];
    char referencant[40];
    char condition[240];
    int32_t table;
};
// Once five steps exist both loops of access_jointures_ecrire stop, so later table pairs add no
// join.
constexpr size_t NB_ETAPES_MAX = 5;

// A column pair already written into a condition, so that it is not written again from the other
// direction.
struct condition_utilisee {
    int32_t table_a, colonne_a, table_b, colonne_b;
};

}  // namespace

// Fills alias_liste in three steps: the tables of the window's fields in field order, then the
// linking tables, then the window's table brought to the front. A bad window or one without a
// table leaves the list empty. The join writers below read this list, so this must run before them
// for the same window.
void jointure_alias_construire(int32_t fenetre)
{
    alias_liste.clear();
    if (fenetre < 0 || fenetre >= gen_nb(gen_fenetre)) return;
    gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, fenetre);
    if (f.table < 0) return;
    std::string w = table_nom(f.table);
    for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
    int32_t nb = gen_nb(gen_champ);
    for (int32_t i = 0; i < nb; ++i) {
        gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
        if (c.fenetre != fenetre || c.colonne < 0 || c.colonne >= gen_nb(gen_colonne)) continue;
        int32_t t = gen_lire<gen_colonne_ligne>(gen_colonne, c.colonne).table;
        std::string nom = table_nom(t);
        for (char& ch : nom) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (!nom.empty() && !dans_liste(nom.c_str())) alias_ajouter(t);
    }
    tables_liaison_ajouter(f, w);
    // access_jointures_ecrire tries the first entry first as the referencing side, so a window's
    // table that references a listed one opens the clause. The window's table enters through its
    // fields like the others; when it is absent the order stays as it is.
    for (size_t i = 1; i < alias_liste.size(); ++i)
        if (w == alias_liste[i].nom) {
            std::swap(alias_liste[0], alias_liste[i]);
            break;
        }
}

// The swap with an empty vector gives the memory back, which clear() alone need not do.
void jointure_alias_liberer() { std::vector<alias_ligne>().swap(alias_liste); }

// Table A is the referenced one and table B holds the foreign key; swapping them asks for the
// opposite relation. Returns the number of pairs, 0 when there is none.
int colonnes_jointure_trouver(int32_t table_a, int32_t table_b, int32_t colonnes_a[11], int32_t colonnes_b[11])
{
    return paires_trouver(table_a, table_b, colonnes_a, colonnes_b, [] { return true; });
}

int colonnes_jointure_module_trouver(int32_t module, int32_t table_a, int32_t table_b, int32_t colonnes_a[11],
                                     int32_t colonnes_b[11])
{
    // The test does not depend on the key row, so either all pairs of the two tables pass or none
    // does.
    return paires_trouver(table_a, table_b, colonnes_a, colonnes_b,
                          [&] { return direction_existe(module, table_a, table_b); });
}

// Pairs the key columns of two windows and finds the field that shows each. It scans the keys
// itself instead of calling paires_trouver, because a self-referencing table may still give a pair
// when its foreign column is missing. A field entry may be -1 when the window does not show the
// column, so callers must test it.
int champs_jointure_trouver(int32_t fenetre_a, int32_t fenetre_b, int32_t colonnes_a[11], int32_t champs_a[11],
                            int32_t colonnes_b[11], int32_t champs_b[11])
{
    int32_t nbf = gen_nb(gen_fenetre);
    if (fenetre_a < 0 || fenetre_a >= nbf || fenetre_b < 0 || fenetre_b >= nbf) return 0;
    gen_fenetre_ligne fa = gen_lire<gen_fenetre_ligne>(gen_fenetre, fenetre_a);
    gen_fenetre_ligne fb = gen_lire<gen_fenetre_ligne>(gen_fenetre, fenetre_b);
    if (fa.table < 0 || fb.table < 0) return 0;
    std::string a = table_nom(fa.table), b = table_nom(fb.table);
    int nb = 0;
    int32_t n = gen_nb(gen_cle_etrangere);
    for (int32_t i = 0; i < n && nb < 11; ++i) {
        gen_cle_etrangere_ligne k = gen_lire<gen_cle_etrangere_ligne>(gen_cle_etrangere, i);
        if (!c_egal_minuscules(k.table_referencant, b.c_str()) || !c_egal_minuscules(k.table_referencee, a.c_str()))
            continue;
        int32_t ca = colonne_de_table(fa.table, k.colonne_referencee);
        if (ca < 0) continue;
        int32_t cb = colonne_de_table(fb.table, k.colonne_referencant);
        int32_t chb = cb >= 0 ? champ_de_colonne(fenetre_b, cb) : -1;
        // For an employee table whose manager column references its number: if window B shows the
        // number but not the manager, both sides of the pair become the number column.
        if (chb < 0 && fa.table == fb.table) {
            /* One table in both windows: the detail shows the key itself. */
            int32_t autre = champ_de_colonne(fenetre_b, ca);
            if (autre >= 0) {
                cb = ca;
                chb = autre;
            }
        }
        // Only a missing column drops the pair; a column without a field is kept, with -1 as its
        // field.
        if (cb < 0) continue;
        colonnes_a[nb] = ca;
        champs_a[nb] = champ_de_colonne(fenetre_a, ca);
        colonnes_b[nb] = cb;
        champs_b[nb] = chb;
        ++nb;
    }
    return nb;
}

// The plain list of tables, such as "[ORDERS], [CUSTOMERS]" for DBA, without any join condition.
// An empty alias list gives an empty text.
void access_from_liste(char* texte)
{
    std::string s;
    for (size_t i = 0; i < alias_liste.size(); ++i) {
        if (i) s += ", ";
        if (!dba()) s += std::string(cnx_utilisateur) + ".";
        s += std::string("[") + alias_liste[i].nom_sql + "]";
    }
    texte_poser(texte, s);
}

// Collects up to five join steps from the alias list, then nests them into one text. It needs the
// list built for this same window; `second` is only emptied.
void access_jointures_ecrire(int32_t fenetre, char* texte, char* second, int32_t /* drapeau */)
{
    texte[0] = 0;
    second[0] = 0;
    if (fenetre < 0 || fenetre >= gen_nb(gen_fenetre)) return;
    gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, fenetre);
    const bool est_dba = dba();
    std::vector<condition_utilisee> utilisees;
    std::vector<jointure_etape> etapes;
    for (size_t ia = 0; ia < alias_liste.size() && etapes.size() < NB_ETAPES_MAX; ++ia) {
        const alias_ligne& a = alias_liste[ia];
        for (size_t ib = 0; ib < alias_liste.size() && etapes.size() < NB_ETAPES_MAX; ++ib) {
            const alias_ligne& b = alias_liste[ib];
            if (ia == ib) continue;
            bool deja = false;
            for (const jointure_etape& e : etapes)
                if (std::strcmp(e.referencant, b.nom_sql) == 0 && std::strcmp(e.reference, a.nom_sql) == 0) deja = true;
            // The same two tables are already joined the other way round, which happens when each
            // references the other; a second step would bring both in again.
            if (deja) continue;
            int32_t cb[11], ca[11];
            // B is passed as the referenced table and A as the one holding the key, so the first
            // array filled is B's.
            int n = colonnes_jointure_module_trouver(f.module, b.table, a.table, cb, ca);
            if (n == 0) continue;
            std::string condition;
            for (int k = 0; k < n; ++k) {
                bool vue = false;
                // Two foreign keys from orders to customers, one for billing and one for delivery,
                // both pair with the customer number. Keeping the first alone avoids a condition
                // that asks both to be the same customer.
                for (int j = 0; j < k; ++j) vue = vue || cb[j] == cb[k];
                for (const condition_utilisee& u : utilisees) {
                    vue = vue || (u.table_a == a.table && u.colonne_a == ca[k] && u.table_b == b.table &&
                                  u.colonne_b == cb[k]);
                    vue = vue || (u.table_a == b.table && u.colonne_a == cb[k] && u.table_b == a.table &&
                                  u.colonne_b == ca[k]);
                }
                if (vue) continue;
                utilisees.push_back({a.table, ca[k], b.table, cb[k]});
                std::string col_b = c_colonne_sql(cb[k]), col_a = c_colonne_sql(ca[k]);
                /* A key of several columns joins on all of them. */
                if (est_dba)
                    condition += pb_formater(condition.empty() ? "ON [%s].%s = [%s].%s" : " AND [%s].%s = [%s].%s",
                                            b.nom_sql, col_b.c_str(), a.nom_sql, col_a.c_str());
                else
                    condition += pb_formater(condition.empty() ? "%s.%s.%s = %s.%s.%s" : " AND %s.%s.%s = %s.%s.%s",
                                            cnx_utilisateur, a.nom_sql, col_a.c_str(), cnx_utilisateur, b.nom_sql,
                                            col_b.c_str());
            }
            // Every pair was already used, so a step would join without a condition.
            if (condition.empty()) continue;
            jointure_etape e{};
            str_ncpy(g_pb.ctx, e.reference, b.nom_sql, sizeof e.reference);
            str_ncpy(g_pb.ctx, e.referencant, a.nom_sql, sizeof e.referencant);
            str_ncpy(g_pb.ctx, e.condition, condition.c_str(), sizeof e.condition);
            e.table = a.table;
            etapes.push_back(e);
        }
    }
    if (etapes.empty()) {
        access_from_liste(texte);
        return;
    }
    // When the first step's referencing table is the window's own, LEFT JOIN keeps its rows even
    // without a match; otherwise RIGHT JOIN keeps the rows of the referenced table.
    const bool gauche = etapes[0].table == f.table;
    std::string resultat = pb_formater(gauche ? "[%s] LEFT JOIN [%s] %s" : "[%s] RIGHT JOIN [%s] %s",
                                      etapes[0].referencant, etapes[0].reference, etapes[0].condition);
    // Each further step puts the text so far in parentheses on the right of a RIGHT JOIN, which
    // keeps its rows. Orders that reference customers and shops give "[SHOPS] RIGHT JOIN ([ORDERS]
    // LEFT JOIN [CUSTOMERS] ON ...) ON ...".
    for (size_t i = 1; i < etapes.size(); ++i) {
        const jointure_etape& e = etapes[i];
        std::string enveloppe = "(" + resultat + ") ";
        // The table to add is normally the referenced one. When the window's table did not open
        // the clause and is the referencing side of this step, it is the one added.
        const char* nom = e.table == f.table && !gauche ? e.referencant : e.reference;
        resultat = pb_formater("[%s] RIGHT JOIN %s %s", nom, enveloppe.c_str(), e.condition);
    }
    texte_poser(texte, resultat);
}

// Writes the sort list without the ORDER BY words, in the order of the field rows, such as
// "[CUSTOMERS].NAME ASC, [CUSTOMERS].CITY DESC". No sorted field leaves the text empty, which the
// caller can test.
void order_by_ecrire(int32_t fenetre, char* texte)
{
    std::string s;
    int32_t nb = gen_nb(gen_champ);
    for (int32_t i = 0; i < nb; ++i) {
        gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
        if (c.fenetre != fenetre || c.tri == 0 || c.colonne < 0 || c.colonne >= gen_nb(gen_colonne)) continue;
        int32_t t = gen_lire<gen_colonne_ligne>(gen_colonne, c.colonne).table;
        if (t < 0 || t >= gen_nb(gen_table)) continue;
        if (!s.empty()) s += ", ";
        if (dba()) s += pb_formater("[%s].%s", c_table_sql(t).c_str(), c_colonne_sql(c.colonne).c_str());
        else s += pb_formater("%s.%s.%s", cnx_utilisateur, c_table_sql(t).c_str(), c_colonne_sql(c.colonne).c_str());
        // Zero was skipped above; 2 sorts downwards and any other value upwards.
        s += c.tri == 2 ? " DESC" : " ASC";
    }
    texte_poser(texte, s);
}
