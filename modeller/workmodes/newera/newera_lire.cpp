/*
** modeller/workmodes/newera/newera_lire.cpp  --  reading a SuperView from the NewEra dictionary into the model
**
** The rows of one SuperView become a new SuperView schema under the DB
** schema: its tables (copies of the DB tables of the same coded names), the
** connectors that hang each table from its master, the columns with their
** aliases, labels and marks, derived copies for the columns NewEra shows
** through lookup tables, the formats, input attributes and values, the join
** columns (a foreign key where they match the DB schema's keys) and the sort
** order.  Rows that contradict each other raise 5379: the SuperView is
** corrupted, and what the readers made is rolled back.
**
** Interface (newera_dico.h):  superview_lire
*/
#include "modeller/workmodes/newera/newera_dico.h"

#include "modeller/relational/edition.h"
#include "modeller/shell/erreurs.h"
#include "modeller/tools/derivation/derivation.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace ne;

// Indexes into the string lists: A_LIRE_SV into NE_LISTE_ATTENTE, the two M_ values into
// NE_LISTE_MESSAGES.
enum : uint32_t { A_LIRE_SV = 2, M_LECTURE_ANNULEE = 5, M_CORROMPUE = 6 };
// The position in this table is what op_relation stores, so the order must not change;
// jointure_creer also counts on "=" being 0.
const char* const OPERATEURS[6] = {"=", "<>", ">", ">=", "<", "<="};

bool nul(const ii& a) { return ii_est_nul(&a) != 0; }
ii aucun()
{
    ii x{};
    x.flags = II_NUL;
    return x;
}
// The answer of lien is dropped, so a caller that must know whether there was a target tests the
// result with nul().
ii suivre(bd_base* b, const ii& o, const char* comp, const char* a)
{
    ii x{};
    lien(b, &o, attr(comp, a), &x);
    return x;
}
// Does not return, which lets callers use a looked-up value right after the check. The text given
// here goes into the error only; superview_lire shows the user its own message with the
// SuperView's name.
[[noreturn]] void corrompue(const char* quoi) { raise_erreur_avec_msg(ctx(), NEWERA_ERR_SUPERVIEW, quoi); }

/* A value record that gives its text handle back when it goes: the creators take their own reference. */
struct valeur_tenue {
    bd_valeur v{};
    valeur_tenue() = default;
    // Copies are forbidden because two records would each give back the same text handle.
    valeur_tenue(const valeur_tenue&) = delete;
    valeur_tenue& operator=(const valeur_tenue&) = delete;
    ~valeur_tenue() { bd_mem_incr_decr(ctx(), &v, 0); }
    /* Passed where the creators want a value record's address. */
    bd_valeur* operator&() { return &v; }
};

// Converts the text to the attribute's own type. An empty text, or one that from_str refuses,
// becomes a null value and raises nothing.
void valeur_texte(valeur_tenue& sortie, const meta_attr* a, const std::string& t)
{
    bd_valeur& v = sortie.v;
    v.type = a->pmtype;
    if (t.empty() || from_str(ctx(), bd_val(&v), v.type, t.c_str()) != 0) {
        // What a failed conversion may have left is given back before the bytes are cleared; the
        // other way round the handle would be lost.
        bd_mem_incr_decr(ctx(), &v, 0);
        std::memset(v.octets, 0, sizeof v.octets);
        v.flags = BD_VAL_NUL;
    }
}

/* An occurrence of a collection whose coded name is `code`. */
ii par_code(bd_base* b, const ii& proprietaire, const char* comp, const char* coll, const char* comp_membre,
            const std::string& code)
{
    // A null owner is a normal case: a table with no counterpart in the DB schema has none to
    // search, and its columns are then taken as having no DB column either.
    if (nul(proprietaire)) return aucun();
    for (const ii& x : voisins(b, &proprietaire, attr(comp, coll)))
        if (lire_texte(b, &x, attr(comp_membre, "nom_code")) == code) return x;
    return aucun();
}

// One row of the SuperView's table list. `direction` goes from the master's table to this one and
// stays empty without a master. `tete` marks the cardinalities M, N and n, whose tables show their
// own columns; the others are lookup tables, whose columns move up to a master.
struct table_lue {
    ii table{}, direction{};
    std::string alias, maitre;
    char cardinalite = 0;
    bool tete = false;
};
// The table that shows the column and the column as it stands there. For a lookup column this is
// the copy reached at the end of the climb, not the column of the table named in the alias row.
struct colonne_lue {
    ii table{}, colonne{};
};

// Holds what one reading shares between its steps. tables_lire fills `tables`, then alias_lire
// fills the three column collections, and the formats, inputs, values, joins and order find their
// columns there by alias. The steps must run in that order, and `sv` must already be the new
// schema.
struct lecture {
    newera_connexion* c;
    bd_base* b;
    ii sv{};
    // Keyed by table alias. Other steps keep pointers to the entries, which stay valid because a
    // map does not move its elements and nothing is added after tables_lire.
    std::map<std::string, table_lue> tables;
    std::map<std::string, colonne_lue> colonnes;
    /* A lookup table's key columns are listed nowhere: only its join rows name them. */
    std::map<std::string, ii> jointes;
    // Holds the column aliases of all rows read, listed or not, so that listee can tell a column
    // that is merely not shown from an alias that does not exist.
    std::set<std::string> alias_connus;

    // Restricts a query to the current SuperView, so c->svwid must be set first. With svwid 7 and
    // "ORDER BY seqno" it gives "WHERE svwid = 7 ORDER BY seqno".
    std::string clause(const char* suite = nullptr) const
    {
        return "WHERE svwid = " + std::to_string(c->svwid) + (suite ? std::string(" ") + suite : std::string());
    }

    /* ---- tables and connectors ---- */

    void tables_lire()
    {
        dico_lecture l(c, T_SVWTABLES, clause("ORDER BY tableseq"));
        while (l.suivante()) {
            const dico_rangee& r = l.rangee;
            const std::string code = r.texte("tabname"), alias = r.texte("tabalias");
            // A table name that comes back under another alias finds the table already made. Two
            // entries of `tables` may then hold the same occurrence, whose svw_alias remains the
            // first alias.
            ii t = par_code(b, sv, "repres_velq", "les_table", "table", code);
            if (nul(t)) {
                const ii db = par_code(b, c->schema_db, "repres_velq", "les_table", "table", code);
                const meta_attr* nom = attr("table", "nom");
                valeur_tenue v_nom;
                // The logical name comes from the DB table; a table unknown to the DB schema takes
                // its coded name instead.
                valeur_texte(v_nom, nom, nul(db) ? code : lire_texte(b, &db, nom));
                valeur_tenue v_code;
                valeur_texte(v_code, attr("table", "nom_code"), code);
                table_creer(&t, &sv, &v_nom, &v_code, nullptr, nullptr);
                ecrire_texte(b, &t, attr("table", "svw_alias"), alias);
                if (!nul(db)) {
                    // The later steps follow this link to find the DB columns, in alias_lire, and
                    // the DB primary key, in cles_preparer.
                    ecrire_lien(b, &t, attr("table", "le_table_su"), &db);
                    ecrire_entier(b, &t, attr("table", "est_vue"), lire_entier(b, &db, attr("table", "est_vue")));
                }
            }
            table_lue e;
            e.table = t;
            e.alias = alias;
            e.maitre = r.texte("masteralias");
            const std::string card = r.texte("cardinality");
            // Only the first character counts, and its case matters: N and n differ in their
            // minimum. An empty text gives 0, which is accepted only for a table without a master.
            e.cardinalite = card.empty() ? 0 : card[0];
            if (e.cardinalite == 'M') ecrire_entier(b, &t, attr("table", "est_maitresse"), 1);
            if (e.cardinalite == 'M' || e.cardinalite == 'N' || e.cardinalite == 'n') {
                e.tete = true;
                ecrire_texte(b, &t, attr("table", "svw_levelname"), r.texte("levelname"));
            }
            tables[alias] = e;
        }
        // A second pass, because a master may come after its detail in tableseq and both tables
        // must exist before a connector can join them.
        for (auto& [alias, e] : tables) {
            if (e.maitre.empty()) continue;
            auto m = tables.find(e.maitre);
            if (m == tables.end()) corrompue("master alias");
            const char* min = nullptr;
            const char* max = nullptr;
            // Gives the minimum and maximum of detail rows for one master row. Any other value
            // raises, including M, since a main table cannot have a master itself.
            switch (e.cardinalite) {
            case '0': min = "0", max = "1"; break;
            case '1': min = "1", max = "1"; break;
            case 'N': min = "1", max = "N"; break;
            case 'n': min = "0", max = "N"; break;
            default: corrompue("cardinality");
            }
            e.direction = connecteur_creer_entre(m->second.table, e.table, min, max);
        }
    }

    /* A connector from the master's table to the other, both directions non-key. */
    ii connecteur_creer_entre(const ii& maitre, const ii& table, const char* min, const char* max)
    {
        // Makes the connector and its two directions. The master's direction carries the given
        // minimum and maximum; the opposite one is always 0 to 1. Returns the master's direction,
        // from which the other is reached through le_direction_src.
        ii k{}, d_maitre{}, d_autre{};
        connecteur_creer(&k, &sv, nullptr);
        const meta_attr* cmin = attr("direction", "conn_min");
        const meta_attr* cmax = attr("direction", "conn_max");
        const meta_attr* enfant = attr("direction", "est_enfant");
        // With a maximum of 1 the master is marked as the child side, otherwise the detail is:
        // cardinality '1' gives est_enfant 1 and 0, cardinality 'N' gives 0 and 1.
        const bool maitre_enfant = std::string(max) == "1";
        valeur_tenue v1, v2, v3, v4;
        valeur_texte(v1, cmin, min);
        valeur_texte(v2, cmax, max);
        valeur_texte(v3, cmin, "0");
        valeur_texte(v4, cmax, "1");
        bd_valeur e1{}, e2{};
        e1.type = e2.type = enfant->pmtype;
        const uint32_t un = 1, zero = 0;
        // Copies no more than the attribute's own length, so an attribute narrower than four bytes
        // is not overrun.
        std::memcpy(bd_val(&e1), maitre_enfant ? &un : &zero, std::min<size_t>(4, enfant->pmtype->longueur));
        std::memcpy(bd_val(&e2), maitre_enfant ? &zero : &un, std::min<size_t>(4, enfant->pmtype->longueur));
        direction_creer(&d_maitre, &sv, &maitre, &table, nullptr, &v1, &v2, &e1, nullptr, &k, nullptr, nullptr);
        direction_creer(&d_autre, &sv, &table, &maitre, nullptr, &v3, &v4, &e2, &d_maitre, &k, nullptr, nullptr);
        // The first direction was created before the second existed, so it could not name it. The
        // link is written only if direction_creer has not already completed it; jointure_creer
        // needs it.
        if (nul(suivre(b, d_maitre, "direction", "le_direction_src")))
            ecrire_lien(b, &d_maitre, attr("direction", "le_direction_src"), &d_autre);
        // Both sides start as non-key; jointure_creer clears the mark once it has found a foreign
        // key for the join.
        for (const ii& d : {d_maitre, d_autre}) ecrire_entier(b, &d, attr("direction", "est_non_cle"), 1);
        return d_maitre;
    }

    const table_lue* maitre_de(const table_lue& e)
    {
        auto m = tables.find(e.maitre);
        return m == tables.end() ? nullptr : &m->second;
    }

    /* ---- columns ---- */

    ii extension(const ii& col)
    {
        // Created on first need and reused afterwards, so the alias rows and the input attributes
        // of a column write to the same extension.
        ii x = suivre(b, col, "colonne", "le_svw_colext");
        if (!nul(x)) return x;
        x = creer(b, "svw_colext");
        ecrire_lien(b, &x, attr("svw_colext", "le_colonne"), &col);
        ecrire_lien(b, &x, attr("svw_colext", "le_repres_velq"), &sv);
        return x;
    }

    // Adds the column at the end of the table's primary key, which is created with the first
    // member. Sequences go by ten: with two members already there, the new one gets 30.
    void cle_membre_ajouter(const ii& table, const ii& col)
    {
        ii k{};
        cle_creer_si_absente(&k, &sv, &table, nullptr, CLE_IDENTIFIANTE, 0);
        uint32_t nb = 0;
        bdut_nb_voisins(b, &k, attr("combinaison", "les_comb_coln"), &nb);
        ii m{};
        bd_valeur seq{};
        const meta_attr* s = attr("comb_coln", "sequence");
        seq.type = s->pmtype;
        const uint32_t n = (nb + 1) * 10;
        std::memcpy(bd_val(&seq), &n, std::min<size_t>(4, s->pmtype->longueur));
        cle_colonne_creer(&m, &sv, &k, &col, nullptr, &seq, nullptr);
    }

    // Each row finds or makes the column in its own table, then takes one of two ways: a key
    // column of a lookup table is only remembered for the joins, while any other column is brought
    // to the table that shows it and gets its alias, labels and marks. Sequences are put in order
    // at the very end.
    void alias_lire()
    {
        dico_lecture l(c, T_SVWALIASES, clause());
        while (l.suivante()) {
            const dico_rangee& r = l.rangee;
            auto it = tables.find(r.texte("tabalias"));
            if (it == tables.end()) corrompue("table alias");
            table_lue* e = &it->second;
            const std::string code = r.texte("colname"), alias = r.texte("colalias");
            const int32_t colseq = r.entier("colseq");
            alias_connus.insert(alias);
            // Two aliases of one column share the occurrence; the creation below, and the key mark
            // with it, happens only for the first.
            ii col = par_code(b, e->table, "table", "les_colonne", "colonne", code);
            if (nul(col)) {
                const ii db_table = suivre(b, e->table, "table", "le_table_su");
                const ii db = par_code(b, db_table, "table", "les_colonne", "colonne", code);
                const meta_attr* nom = attr("colonne", "nom");
                valeur_tenue v_nom;
                valeur_texte(v_nom, nom, nul(db) ? code : lire_texte(b, &db, nom));
                valeur_tenue v_code;
                valeur_texte(v_code, attr("colonne", "nom_code"), code);
                valeur_tenue v_alias;
                valeur_texte(v_alias, attr("colonne", "svw_alias"), alias);
                const meta_attr* sequence = attr("colonne", "sequence");
                bd_valeur v_seq{};
                v_seq.type = sequence->pmtype;
                // The sign of colseq only marks a hidden column, so -3 is placed as 3. Zero means
                // no place and becomes the largest 32-bit number, which sorts the column last when
                // renumeroter runs.
                const uint32_t n = colseq == 0 ? uint32_t(-1) : uint32_t(colseq < 0 ? -colseq : colseq);
                std::memcpy(bd_val(&v_seq), &n, std::min<size_t>(4, sequence->pmtype->longueur));
                colonne_creer(&col, &sv, &e->table, &v_nom, nullptr, &v_code, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &v_seq);
                ecrire_texte(b, &col, attr("colonne", "svw_alias"), alias);
                if (!nul(db)) {
                    // cles_preparer and jointure_creer match SuperView columns to DB columns
                    // through this link; a column without it can take no part in a key derived
                    // from the DB schema.
                    ecrire_lien(b, &col, attr("colonne", "le_colonne_su"), &db);
                    ecrire_entier(b, &col, attr("colonne", "categorie"), lire_entier(b, &db, attr("colonne", "categorie")));
                }
                // Bit 1 of flag marks a primary key column. For a table known to the DB schema
                // this key is provisional: cles_preparer replaces it.
                if (!r.est_nul("flag") && (r.entier("flag") & 1)) cle_membre_ajouter(e->table, col);
            }
            // Such a column serves joins only. It goes into `jointes`, gets no extension and stays
            // out of `colonnes`, so format, input and value rows on its alias are passed over.
            if (colseq == 0 && !e->tete) {
                jointes[alias] = col;
                continue;
            }
            /* A lookup table's column is shown by its master, copied from table to table. */
            int garde = 0;
            // Climbs until a table that shows its own columns, or one without a master. If C is a
            // lookup of B and B a lookup of A, a column of C is copied to B, then to A, and A's
            // copy is the one kept. The limit of 64 ends the loop when lookup tables name each
            // other as masters.
            while (!e->tete && !e->maitre.empty() && garde++ < 64) {
                ii copie{};
                colonne_deriver_copie(&e->direction, &col, &copie);
                const table_lue* m = maitre_de(*e);
                if (!m || nul(copie)) corrompue("lookup master");
                col = copie;
                // The entry belongs to this object's own map; only maitre_de's return type makes
                // it const.
                e = const_cast<table_lue*>(m);
            }
            // Written again because after a climb `col` is the copy, not the column that received
            // the alias at creation.
            ecrire_texte(b, &col, attr("colonne", "svw_alias"), alias);
            const ii ext = extension(col);
            newera_valeur_lire(r, "label", b, &ext, attr("svw_colext", "label"));
            newera_valeur_lire(r, "title", b, &ext, attr("svw_colext", "title"));
            ecrire_entier(b, &ext, attr("svw_colext", "is_hidden"), colseq < 0 ? 1 : 0);
            // A null flag leaves both marks unwritten. Bits 2 and 4 are independent of the key bit
            // 1: a flag of 6 sets both marks on a column outside the key.
            if (!r.est_nul("flag")) {
                const int32_t flag = r.entier("flag");
                ecrire_entier(b, &ext, attr("svw_colext", "values_from_svw_only"), (flag & 2) ? 1 : 0);
                ecrire_entier(b, &ext, attr("svw_colext", "formats_from_svw_only"), (flag & 4) ? 1 : 0);
            }
            // Here `e` is the table reached by the climb, so ordre_lire groups lookup columns
            // under the table that shows them.
            colonnes[alias] = colonne_lue{e->table, col};
        }
        // Done once all rows are read, since the climb may add columns to a table at any point of
        // the loop.
        for (const ii& t : voisins(b, &sv, attr("repres_velq", "les_table")))
            renumeroter(t);
    }

    // Replaces the provisional sequences by 10, 20, 30 in the same order: 3, 4294967295, 1 become
    // 20, 30, 10. Equal ones keep the collection's order.
    void renumeroter(const ii& t)
    {
        std::vector<std::pair<uint32_t, ii>> v;
        const meta_attr* s = attr("colonne", "sequence");
        for (const ii& col : voisins(b, &t, attr("table", "les_colonne"))) v.push_back({lire_entier(b, &col, s), col});
        std::stable_sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        uint32_t n = 0;
        for (const auto& x : v) ecrire_entier(b, &x.second, s, n += 10);
    }

    /* The listed column of an alias; null for a known alias with none, 5379 for an unknown one. */
    ii listee(const std::string& alias)
    {
        auto it = colonnes.find(alias);
        if (it != colonnes.end()) return it->second.colonne;
        if (!alias_connus.count(alias)) corrompue("column alias");
        return aucun();
    }

    /* The column a join row names: listed, else a lookup table's key column. */
    ii jointe(const std::string& alias)
    {
        // alias_lire puts the alias of each row in `jointes` or in `colonnes`, so the fallback
        // either finds the column or raises for an unknown alias.
        auto it = jointes.find(alias);
        return it != jointes.end() ? it->second : listee(alias);
    }

    // Calls f with each row of the table, the column it concerns and that column's next sequence.
    // Rows on unlisted columns are skipped before they are counted.
    template <class F>
    void par_colonne(uint32_t table, const char* ordre, F f)
    {
        dico_lecture l(c, table, clause(ordre));
        // One counter per column, starting at zero: rows for a, a, b receive 10, 20, 10. The
        // numbers follow the order of the query, so `ordre` matters wherever f uses them.
        std::map<db_objet, uint32_t> sequences;
        while (l.suivante()) {
            const ii col = listee(l.rangee.texte("colalias"));
            if (nul(col)) continue;
            f(l.rangee, col, sequences[col.objet] += 10);
        }
    }

    /* ---- joins ---- */

    ii cle_primaire(const ii& table)
    {
        // A table without a primary key gives a null key, not an error.
        ii k{};
        if (cle_trouver(&k, &table, CLE_IDENTIFIANTE, 0) != 0) return aucun();
        return k;
    }

    std::vector<ii> membres(const ii& k)
    {
        // A null key has no members, which lets callers loop or compare sizes without a test of
        // their own.
        return nul(k) ? std::vector<ii>{} : par_sequence(b, &k, "combinaison", "les_comb_coln", "comb_coln");
    }

    // Rebuilds the primary key of the tables that come from the DB schema, each member linked to
    // the SuperView's column. Must run after alias_lire, which makes the columns, and before the
    // joins are examined, because jointure_creer looks for its master columns among these members.
    void cles_preparer()
    {
        for (const ii& t : voisins(b, &sv, attr("repres_velq", "les_table"))) {
            const ii db = suivre(b, t, "table", "le_table_su");
            // A table unknown to the DB schema keeps the key built from the flags of its alias
            // rows.
            if (nul(db)) continue;
            const ii ancienne = cle_primaire(t);
            // The provisional key goes first, so that cle_primaire later finds the new one alone.
            if (!nul(ancienne)) bdut_detruire(b, &ancienne);
            const ii db_pk = cle_primaire(db);
            ii k = creer(b, "combinaison");
            ecrire_lien(b, &k, attr("combinaison", "le_repres_velq"), &sv);
            ecrire_lien(b, &k, attr("combinaison", "le_table"), &t);
            ecrire_entier(b, &k, attr("combinaison", "categorie"), CLE_IDENTIFIANTE);
            ecrire_entier(b, &k, attr("combinaison", "no_cle"), 0);
            if (!nul(db_pk)) ecrire_lien(b, &k, attr("combinaison", "le_combinaison_su"), &db_pk);
            uint32_t seq = 0;
            for (const ii& m : membres(db_pk)) {
                const ii db_col = suivre(b, m, "comb_coln", "le_colonne");
                // A DB key column that the SuperView does not carry is left out, so the key may be
                // shorter than its source: a DB key on two columns of which one is present gives
                // one member, with sequence 10.
                for (const ii& col : voisins(b, &t, attr("table", "les_colonne")))
                    if (meme(suivre(b, col, "colonne", "le_colonne_su"), db_col)) {
                        ii x = creer(b, "comb_coln");
                        ecrire_lien(b, &x, attr("comb_coln", "le_repres_velq"), &sv);
                        ecrire_lien(b, &x, attr("comb_coln", "le_combinaison"), &k);
                        ecrire_lien(b, &x, attr("comb_coln", "le_colonne"), &col);
                        ecrire_entier(b, &x, attr("comb_coln", "sequence"), seq += 10);
                        ecrire_entier(b, &x, attr("comb_coln", "tri_ascendant"),
                                      lire_entier(b, &m, attr("comb_coln", "tri_ascendant")));
                        break;
                    }
            }
        }
    }

    // One join row: its two columns, the rel_coln created for it and the operator's position in
    // OPERATEURS. The rel_coln is kept at hand because jointure_creer deletes it when a foreign
    // key takes its place.
    struct paire {
        ii maitre, detail, rel;
        uint32_t op;
    };

    /* The member of a DB foreign key the DB column is, whose corresponding member holds `db_pk_col`. */
    ii fk_membre_db(const ii& db_col, const ii& db_pk_col)
    {
        for (const ii& m : voisins(b, &db_col, attr("colonne", "les_comb_coln"))) {
            const ii k = suivre(b, m, "comb_coln", "le_combinaison");
            // A column may belong to several keys, its own table's primary key included; only
            // foreign key members have a counterpart worth comparing.
            if (lire_entier(b, &k, attr("combinaison", "categorie")) != CLE_ETRANGERE) continue;
            const ii cv = suivre(b, m, "comb_coln", "le_comb_coln_cv");
            if (meme(suivre(b, cv, "comb_coln", "le_colonne"), db_pk_col)) return m;
        }
        return aucun();
    }

    // Turns the joins of one detail table into a foreign key if they cover the master's whole
    // primary key, with equalities only, and each pair matches a foreign key member of the DB
    // schema. All the tests come before the first write, so any early return leaves the join as
    // plain column relations on a non-key connector.
    void jointure_creer(const table_lue& e, const std::vector<paire>& paires)
    {
        const table_lue* m = maitre_de(e);
        if (!m || paires.empty()) return;
        const std::vector<ii> pk = membres(cle_primaire(m->table));
        // A partial join is no foreign key: one pair against a key of two columns stays a
        // relation.
        if (pk.size() != paires.size()) return;
        std::vector<ii> membres_pk;
        ii db_direction = aucun();
        for (const paire& p : paires) {
            if (p.op != 0) return;
            ii membre = aucun();
            for (const ii& x : pk)
                if (meme(suivre(b, x, "comb_coln", "le_colonne"), p.maitre)) membre = x;
            // The master column must itself be a member of the master's key; the member found is
            // kept for the link from the foreign key.
            if (nul(membre)) return;
            const ii db_detail = suivre(b, p.detail, "colonne", "le_colonne_su");
            const ii db_maitre = suivre(b, p.maitre, "colonne", "le_colonne_su");
            if (nul(db_detail) || nul(db_maitre)) return;
            const ii db_m = fk_membre_db(db_detail, db_maitre);
            if (nul(db_m)) return;
            db_direction = suivre(b, suivre(b, db_m, "comb_coln", "le_combinaison"), "combinaison", "le_direction");
            membres_pk.push_back(membre);
        }
        const ii d_maitre = e.direction, d_detail = suivre(b, d_maitre, "direction", "le_direction_src");
        if (!nul(db_direction)) {
            // The DB schema's cardinalities replace those derived from the SuperView's cardinality
            // letter: the foreign key's direction gives the detail's side, its opposite the
            // master's side.
            const ii db_inverse = suivre(b, db_direction, "direction", "le_direction_src");
            for (const char* a : {"conn_min", "conn_max"}) {
                ecrire_texte(b, &d_detail, attr("direction", a), lire_texte(b, &db_direction, attr("direction", a)));
                if (!nul(db_inverse))
                    ecrire_texte(b, &d_maitre, attr("direction", a), lire_texte(b, &db_inverse, attr("direction", a)));
            }
        }
        ii fk = creer(b, "combinaison");
        ecrire_lien(b, &fk, attr("combinaison", "le_repres_velq"), &sv);
        ecrire_lien(b, &fk, attr("combinaison", "le_table"), &e.table);
        // The foreign key belongs to the detail table and hangs on the direction that goes from it
        // to the master.
        ecrire_lien(b, &fk, attr("combinaison", "le_direction"), &d_detail);
        ecrire_entier(b, &fk, attr("combinaison", "categorie"), CLE_ETRANGERE);
        ecrire_entier(b, &fk, attr("combinaison", "no_cle"), 1);
        uint32_t seq = 0;
        for (size_t i = 0; i < paires.size(); ++i) {
            ii x = creer(b, "comb_coln");
            ecrire_lien(b, &x, attr("comb_coln", "le_repres_velq"), &sv);
            ecrire_lien(b, &x, attr("comb_coln", "le_combinaison"), &fk);
            ecrire_lien(b, &x, attr("comb_coln", "le_colonne"), &paires[i].detail);
            // membres_pk received one member per pair in the same order, so the index i matches on
            // both sides.
            ecrire_lien(b, &x, attr("comb_coln", "le_comb_coln_cv"), &membres_pk[i]);
            ecrire_entier(b, &x, attr("comb_coln", "sequence"), seq += 10);
        }
        // The key now expresses the join; the relations left in place would state it a second
        // time.
        for (const paire& p : paires) bdut_detruire(b, &p.rel);
        for (const ii& d : {d_maitre, d_detail}) ecrire_entier(b, &d, attr("direction", "est_non_cle"), 0);
    }

    // Groups the join rows by detail table, writes each as a rel_coln, and hands each complete
    // group to jointure_creer, which may replace it by a foreign key.
    void jointures_lire()
    {
        cles_preparer();
        // Sorting by tabalias is what makes the grouping work, as a group ends at the first change
        // of alias; jcolseq orders the pairs within it.
        dico_lecture l(c, T_SVWJOINS, clause("ORDER BY tabalias, jcolseq"));
        std::string groupe;
        const table_lue* e = nullptr;
        std::vector<paire> paires;
        // Closes the current group, if there is one, and empties the pairs for the next.
        auto finir = [&] {
            if (e) jointure_creer(*e, paires);
            paires.clear();
        };
        while (l.suivante()) {
            const dico_rangee& r = l.rangee;
            const std::string alias = r.texte("tabalias");
            // The test on `e` opens the first group even when its alias is empty, like the initial
            // value of `groupe`.
            if (alias != groupe || !e) {
                finir();
                auto it = tables.find(alias);
                // A join hangs on the connector to the master, so a table with no connector cannot
                // have one.
                if (it == tables.end() || nul(it->second.direction)) corrompue("join table");
                e = &it->second;
                groupe = alias;
            }
            const std::string op = r.texte("joinoperator");
            const auto p = std::find(std::begin(OPERATEURS), std::end(OPERATEURS), op);
            if (p == std::end(OPERATEURS)) corrompue("join operator");
            const ii c1 = jointe(r.texte("mastercol")), c2 = jointe(r.texte("detailcol1"));
            if (nul(c1) || nul(c2)) corrompue("join column");
            const ii connecteur = suivre(b, e->direction, "direction", "le_connecteur");
            ii rel = creer(b, "rel_coln");
            ecrire_lien(b, &rel, attr("rel_coln", "le_repres_velq"), &sv);
            ecrire_lien(b, &rel, attr("rel_coln", "le_connecteur"), &connecteur);
            ecrire_lien(b, &rel, attr("rel_coln", "le_colonne1"), &c1);
            ecrire_lien(b, &rel, attr("rel_coln", "le_colonne2"), &c2);
            // The pair is added only below, hence the + 1: the rows of a group get 10, 20, 30, and
            // each group starts again at 10.
            ecrire_entier(b, &rel, attr("rel_coln", "sequence"), uint32_t(paires.size() + 1) * 10);
            const uint32_t n = uint32_t(p - std::begin(OPERATEURS));
            ecrire_entier(b, &rel, attr("rel_coln", "op_relation"), n);
            paires.push_back({c1, c2, rel, n});
        }
        // No change of alias follows the last group, so it is closed here.
        finir();
    }

    /* ---- order ---- */

    void ordre_lire()
    {
        // Writes the sort order as keys of category CLE_RELATION, one for each run of rows on the
        // same table.
        dico_lecture l(c, T_SVWORDER, clause("ORDER BY seqno"));
        ii table_prec = aucun(), k = aucun();
        uint32_t seq = 0;
        while (l.suivante()) {
            auto it = colonnes.find(l.rangee.texte("colalias"));
            // Only columns that are shown can be sorted on; the alias of a column kept just for
            // joins raises here too.
            if (it == colonnes.end()) corrompue("order alias");
            const colonne_lue& x = it->second;
            // Only the previous row's table is compared. Rows on tables A, A, B, A make three
            // keys, with sequences 10 and 20, then 10, then 10.
            if (nul(k) || !meme(x.table, table_prec)) {
                k = creer(b, "combinaison");
                ecrire_lien(b, &k, attr("combinaison", "le_repres_velq"), &sv);
                ecrire_lien(b, &k, attr("combinaison", "le_table"), &x.table);
                ecrire_entier(b, &k, attr("combinaison", "categorie"), CLE_RELATION);
                ecrire_entier(b, &k, attr("combinaison", "no_cle"), 1);
                table_prec = x.table;
                seq = 0;
            }
            ii m = creer(b, "comb_coln");
            ecrire_lien(b, &m, attr("comb_coln", "le_repres_velq"), &sv);
            ecrire_lien(b, &m, attr("comb_coln", "le_combinaison"), &k);
            ecrire_lien(b, &m, attr("comb_coln", "le_colonne"), &x.colonne);
            ecrire_entier(b, &m, attr("comb_coln", "sequence"), seq += 10);
            // Descending needs exactly "D"; any other value, an empty one included, sorts
            // ascending.
            ecrire_entier(b, &m, attr("comb_coln", "tri_ascendant"), l.rangee.texte("sorttype") == "D" ? 0 : 1);
        }
    }
};

}  // namespace

// Returns 1 once the SuperView is read, and 0 after a cancellation, a corrupted SuperView or an
// error that process_db_error has dealt with; other errors are raised again to the caller.
int superview_lire(newera_connexion* c, int32_t numero, const std::string& nom)
{
    bd_base* b = c->base;
    contexte_module* x = ctx();
    // Set before any reader runs, because clause() builds its conditions from it.
    c->svwid = numero;
    // Tells the handler below whether the wait window was opened, so that it abandons only a
    // window that exists.
    bool progression = false;
    try {
        erreur_cadre cadre(x);
        progress_cmd(x, PROGRESS_OUVRIR, 1, 1);
        progression = true;
        progress_cmd(x, PROGRESS_TEXTE, str_fmt_texte(x, liste(NE_LISTE_ATTENTE, A_LIRE_SV).c_str(), nom.c_str()).c_str());
        progress_cmd(x, PROGRESS_ANIMATION, 100);
        progress_cmd(x, PROGRESS_MONTRER);
        std::string svwname, remarques;
        {
            dico_lecture l(c, T_SUPERVIEWS, "WHERE svwid = " + std::to_string(numero));
            // No row under this number is treated like contradictory rows: the SuperView is
            // reported as corrupted.
            if (!l.suivante()) corrompue("superview row");
            svwname = l.rangee.texte("svwname");
            remarques = l.rangee.texte("remarks");
        }
        lecture lu{c, b, {}, {}, {}, {}};
        {
            // The schema occurrence and its links to the project and the DB schema are made in a
            // block of their own, closed by fin() before the second one begins.
            bd_log_garde tr(b, nullptr);
            ii projet = suivre(b, c->schema_db, "repres_velq", "le_projet");
            bdut_add_hier(b, &lu.sv, comp("repres_velq"), nul(projet) ? nullptr : &projet);
            if (!nul(projet)) ecrire_lien(b, &lu.sv, attr("repres_velq", "le_projet"), &projet);
            ecrire_lien(b, &lu.sv, attr("repres_velq", "le_repres_velq_su"), &c->schema_db);
            ecrire_texte(b, &lu.sv, attr("repres_velq", "s_nom_local"), svwname);
            ecrire_texte(b, &lu.sv, attr("repres_velq", "s_definition"), remarques);
            tr.fin();
        }
        // From here the connection names the new schema; a failure further down does not reset it
        // in this function.
        c->schema = lu.sv;
        bd_log_garde tr(b, nullptr);
        ecrire_entier(b, &lu.sv, attr("repres_velq", "s_categorie"), NEWERA_SUPERVIEW);
        // The order is binding: columns need their tables and connectors, and everything after
        // alias_lire finds its column by alias.
        lu.tables_lire();
        lu.alias_lire();
        // Sorted by priority within an alias, so the sequence passed to format_lire follows the
        // priorities of the dictionary.
        lu.par_colonne(T_SVWFORMATS, "ORDER BY colalias, priority",
                       [&](const dico_rangee& r, const ii& col, uint32_t s) { format_lire(b, r, &col, &lu.sv, s); });
        // Input attributes are identified by name, so the rows need no order and the sequence is
        // ignored.
        lu.par_colonne(T_SVWINPUT, nullptr, [&](const dico_rangee& r, const ii& col, uint32_t) {
            const ii ext = lu.extension(col);
            saisie_lire(b, &ext, r.texte("attrname"), r.texte("attrval"));
        });
        lu.par_colonne(T_SVWINCLUDE, "ORDER BY colalias, priority",
                       [&](const dico_rangee& r, const ii& col, uint32_t s) { valeur_lire(b, r, &col, &lu.sv, s); });
        lu.jointures_lire();
        lu.ordre_lire();
        tr.fin();
    } catch (const erreur_qor& e) {
        // The wait window goes before any alert is opened.
        if (progression) progress_cmd(x, PROGRESS_ABANDON);
        if (e.code == ERR_ANNULE) {
            dlg_alerte2(x, nullptr, liste(NE_LISTE_MESSAGES, M_LECTURE_ANNULEE).c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK, REP_OK);
            return 0;
        }
        if (e.code == NEWERA_ERR_SUPERVIEW) {
            const std::string t = str_fmt_texte(x, liste(NE_LISTE_MESSAGES, M_CORROMPUE).c_str(), nom.c_str());
            dlg_alerte2(x, nullptr, t.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK, REP_OK);
            return 0;
        }
        // Database and internal errors of NewEra skip process_db_error and go straight to the
        // caller, as do errors it does not handle.
        if (e.code != NEWERA_ERR_SGBD && e.code != NEWERA_ERR_INTERNE && process_db_error(e.code, nullptr)) return 0;
        throw;
    }
    // Reached only on success; the error paths have already abandoned the window.
    progress_cmd(x, PROGRESS_FERMER);
    return 1;
}
