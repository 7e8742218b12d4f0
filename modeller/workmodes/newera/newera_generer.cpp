/*
** modeller/workmodes/newera/newera_generer.cpp  --  writing a SuperView into the NewEra dictionary, and deleting one
**
** Only a valid SuperView is written, from the chain of tables and the list of
** columns its verification built.  Every row of one SuperView, the deletion
** of its earlier rows included, belongs to one database transaction: an
** error or a cancel rolls it back and the dictionary keeps what it had.  The
** creator's authorisation row is written once, when the SuperView is new.
**
** Interface (newera.h):  superview_generer
** Also (newera_dico.h):   superview_ecrire, superview_supprimer, superview_numero
*/
#include "modeller/workmodes/newera/newera_dico.h"

#include "modeller/relational/edition.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace ne;

enum : uint32_t { M_ANNULE = 0, A_GENERER = 0 };
enum : uint16_t { OPTION_MAX_LIGNES = 1 };
// Indexed by the op_relation value of a column relation. The order is shared with MIROIR in
// jointures_ecrire, so the two must change together.
const char* const OPERATEURS[6] = {"=", "<>", ">", ">=", "<", "<="};

bool nul(const ii& a) { return ii_est_nul(&a) != 0; }
// The result starts as a null ii, and callers test it with nul() before following it further.
ii suivre(bd_base* b, const ii& o, const char* comp, const char* a)
{
    ii x{};
    lien(b, &o, attr(comp, a), &x);
    return x;
}
ii table_de(bd_base* b, const ii& colonne) { return suivre(b, colonne, "colonne", "le_table"); }

// Writes the rows below the syssuperviews row from the chain and columns that verification left in
// the record. c->svwid must be set first, since each row carries it. Nothing is committed here: a
// failure raises and superview_ecrire rolls back.
struct ecrivain {
    newera_connexion* c;
    bd_base* b;

    // Entries are keyed by the direction that reached them, not by table, so one table reached by
    // two directions stays two entries. A null key finds the master, which has no direction. The
    // pointer goes into c->chaine and is good only while that vector is unchanged.
    const superview_chainon* entree(const ii& cle)
    {
        for (const superview_chainon& e : c->chaine)
            if (nul(cle) ? nul(e.direction) : meme(e.direction, cle)) return &e;
        return nullptr;
    }

    /* The alias under which a column is listed for an entry. */
    std::string alias_de(const ii& colonne, const superview_chainon& e)
    {
        // Column and entry must both match first, because a table present twice in the chain has
        // the same columns under different aliases.
        for (const superview_colonne& x : c->colonnes)
            if (meme(x.colonne, colonne) && (nul(e.direction) ? nul(x.cle_table) : meme(x.cle_table, e.direction)))
                return x.alias;
        // Failing that, the column is looked for as the SuperView's own listed column, whatever
        // its entry.
        for (const superview_colonne& x : c->colonnes)
            if (meme(x.listee, colonne)) return x.alias;
        // A join or order row cannot name a column that has no alias, so the whole generation is
        // abandoned.
        raise_erreur_avec_msg(ctx(), NEWERA_ERR_INTERNE, "column not listed", lire_texte(b, &colonne, attr("colonne", "nom")).c_str());
    }

    bool premier_du_niveau(const superview_chainon& e) { return !e.recherche && meme(e.direction, e.tete); }

    // Called once per chain entry and once per column, which is the total superview_ecrire gives
    // the gauge.
    void avancer() { progress_cmd(ctx(), PROGRESS_AVANCER, 1); }

    void tables_ecrire()
    {
        dico_insertion tables(c, T_SVWTABLES), jointures(c, T_SVWJOINS), ordre(c, T_SVWORDER);
        // Shared by all the ordre_ecrire calls, so the order columns are numbered through the
        // whole SuperView and not per table.
        int32_t seqno = 0;
        for (size_t i = 0; i < c->chaine.size(); ++i) {
            const superview_chainon& e = c->chaine[i];
            const bool maitre = nul(e.direction);
            dico_rangee& r = tables.rangee;
            // The same buffers serve each row. Without this, a column that is set only
            // conditionally, such as masteralias, would keep the previous table's value.
            r.vider();
            r.entier("svwid", c->svwid);
            r.entier("tableseq", int32_t(i + 1));
            if (e.owner.empty()) r.nul("owner");
            else r.texte("owner", e.owner);
            r.texte("tabname", e.nom);
            // Null for the master, which therefore gets neither a masteralias nor join rows.
            const superview_chainon* m = maitre ? nullptr : entree(e.direction_maitre);
            if (m) r.texte("masteralias", m->alias);
            // "M" marks the master. The first table of a level gets "N" or "n", any other table
            // "1" or "0"; the first of each pair means conn_min is 1. For example, a level's first
            // table with conn_min 1 gives "N", and a lookup table with conn_min 0 or empty gives
            // "0".
            std::string cardinalite = "M";
            if (!maitre) {
                const bool obligatoire =
                    std::atoi(lire_texte(b, &e.direction, attr("direction", "conn_min")).c_str()) == 1;
                cardinalite = premier_du_niveau(e) ? (obligatoire ? "N" : "n") : (obligatoire ? "1" : "0");
            }
            r.texte("cardinality", cardinalite);
            r.texte("usetype", "L");
            r.texte("tabalias", e.alias);
            if (const superview_chainon* t = entree(e.tete)) r.texte("levelname", t->nom_niveau);
            tables.executer();
            if (m) jointures_ecrire(jointures, e, *m);
            // Only the master and the first table of each level set a sort order; the other tables
            // of a level and the lookup tables add none.
            if (maitre || premier_du_niveau(e)) ordre_ecrire(ordre, e, &seqno);
            avancer();
        }
    }

    void jointures_ecrire(dico_insertion& ins, const superview_chainon& e, const superview_chainon& m)
    {
        const ii d = e.direction;
        std::vector<std::pair<std::pair<ii, ii>, uint32_t>> paires;   /* {{master side, detail side}, operator} */
        // A key relation takes its pairs from the foreign key, always with "="; a non-key relation
        // lists its own column pairs, each with an operator.
        if (!lire_entier(b, &d, attr("direction", "est_non_cle"))) {
            const ii inverse = suivre(b, d, "direction", "le_direction_src");
            // The foreign key is looked up from the child's end of the relation, so the inverse
            // direction is used when this one is not the child's.
            const ii enfant = lire_entier(b, &d, attr("direction", "est_enfant")) ? d : inverse;
            ii fk{};
            if (cle_get_par_genre(&enfant, CLE_ETRANGERE, &fk))
                for (const ii& membre : voisins(b, &fk, attr("combinaison", "les_comb_coln"))) {
                    const ii col = suivre(b, membre, "comb_coln", "le_colonne");
                    const ii cv = suivre(b, membre, "comb_coln", "le_comb_coln_cv");
                    const ii ref = nul(cv) ? cv : suivre(b, cv, "comb_coln", "le_colonne");
                    // A foreign key member without its column or its referenced counterpart yields
                    // no pair.
                    if (nul(col) || nul(ref)) continue;
                    // Pairs are held master side first. When the foreign key column is in this
                    // entry's table, the referenced column is the master's; otherwise the two
                    // change places.
                    if (meme(table_de(b, col), e.table)) paires.push_back({{ref, col}, 0});
                    else paires.push_back({{col, ref}, 0});
                }
        } else {
            const ii connecteur = suivre(b, d, "direction", "le_connecteur");
            for (const ii& x : par_sequence(b, &connecteur, "connecteur", "les_rel_coln", "rel_coln")) {
                ii c1 = suivre(b, x, "rel_coln", "le_colonne1"), c2 = suivre(b, x, "rel_coln", "le_colonne2");
                uint32_t op = lire_entier(b, &x, attr("rel_coln", "op_relation"));
                // The value indexes both MIROIR and OPERATEURS, which have six entries each.
                if (op > 5) raise_erreur_avec_msg(ctx(), NEWERA_ERR_INTERNE, "join operator");
                /* The relation reads from its first column's table: read from the
                ** detail's side, the columns change places and the operator turns. */
                if (meme(table_de(b, c1), e.table)) {
                    std::swap(c1, c2);
                    // Equality and inequality stay as they are, while 2 and 4, and 3 and 5, change
                    // places. For example, "detail.a > master.b" (2) becomes "master.b < detail.a"
                    // (4).
                    static const uint32_t MIROIR[6] = {0, 1, 4, 5, 2, 3};
                    op = MIROIR[op];
                }
                paires.push_back({{c1, c2}, op});
            }
        }
        // Restarts at 1 for each detail table, unlike the order numbering.
        int32_t seq = 0;
        for (const auto& [p, op] : paires) {
            dico_rangee& r = ins.rangee;
            r.vider();
            r.entier("svwid", c->svwid);
            r.texte("tabalias", e.alias);
            r.entier("jcolseq", ++seq);
            // Each side is resolved against its own entry, so a table joined to itself gets the
            // right alias on both sides.
            r.texte("mastercol", alias_de(p.first, m));
            r.texte("detailcol1", alias_de(p.second, e));
            r.texte("joinoperator", OPERATEURS[op]);
            ins.executer();
        }
    }

    void ordre_ecrire(dico_insertion& ins, const superview_chainon& e, int32_t* seqno)
    {
        ii k{};
        // A table without such a key simply adds no order rows.
        if (!cle_trouver_index(b, &e.table, CLE_RELATION, 1, &k) || nul(k)) return;
        for (const ii& membre : par_sequence(b, &k, "combinaison", "les_comb_coln", "comb_coln")) {
            const ii col = suivre(b, membre, "comb_coln", "le_colonne");
            dico_rangee& r = ins.rangee;
            r.vider();
            r.entier("svwid", c->svwid);
            // Advances the caller's counter: if the master's key has two columns they take 1 and
            // 2, and the next level's first column takes 3.
            r.entier("seqno", ++*seqno);
            r.texte("colalias", alias_de(col, e));
            r.texte("sorttype", lire_entier(b, &membre, attr("comb_coln", "tri_ascendant")) ? "A" : "D");
            ins.executer();
        }
    }

    /* The listed column's extension, else that of the DB column it comes from. */
    std::string extension_texte(const ii& listee, const char* nom)
    {
        // The fallback works text by text: a SuperView column with its own label but no title
        // keeps the label and takes the title of its DB column. A missing link at any step gives
        // "".
        const ii ext = suivre(b, listee, "colonne", "le_svw_colext");
        std::string t = nul(ext) ? std::string() : lire_texte(b, &ext, attr("svw_colext", nom));
        if (t.empty()) {
            const ii db = suivre(b, listee, "colonne", "le_colonne_su");
            const ii ext_db = nul(db) ? db : suivre(b, db, "colonne", "le_svw_colext");
            if (!nul(ext_db)) t = lire_texte(b, &ext_db, attr("svw_colext", nom));
        }
        return t;
    }

    void colonnes_ecrire()
    {
        dico_insertion alias(c, T_SVWALIASES), formats(c, T_SVWFORMATS), saisie(c, T_SVWINPUT), valeurs(c, T_SVWINCLUDE);
        for (const superview_colonne& x : c->colonnes) {
            const superview_chainon* e = entree(x.cle_table);
            if (!e) raise_erreur_avec_msg(ctx(), NEWERA_ERR_INTERNE, "column entry");
            const ii ext = suivre(b, x.listee, "colonne", "le_svw_colext");
            dico_rangee& r = alias.rangee;
            r.vider();
            r.entier("svwid", c->svwid);
            r.texte("tabalias", e->alias);
            r.entier("colseq", x.sequence);
            r.texte("colname", x.nom_code);
            r.texte("colalias", x.alias);
            // Read from the listed column rather than x.colonne, which for a derived column is the
            // source it is copied from.
            const std::string label = extension_texte(x.listee, "label"), titre = extension_texte(x.listee, "title");
            if (!label.empty()) r.texte("label", label);
            if (!titre.empty()) r.texte("title", titre);
            // A sum of bits: 1 for a primary key column, 2 for values and 4 for formats taken from
            // the SuperView only. A key column with both options gives 1 + 2 + 4 = 7.
            int32_t flag = int32_t(x.cle);
            if (!nul(ext) && lire_entier(b, &ext, attr("svw_colext", "values_from_svw_only"))) flag += 2;
            if (!nul(ext) && lire_entier(b, &ext, attr("svw_colext", "formats_from_svw_only"))) flag += 4;
            r.entier("flag", flag);
            alias.executer();
            // The three writers below fill only their own columns and rely on these keys being in
            // the row already. Clearing first removes what the previous column left.
            for (dico_insertion* ins : {&formats, &saisie, &valeurs}) {
                ins->rangee.vider();
                ins->rangee.entier("svwid", c->svwid);
                ins->rangee.texte("colalias", x.alias);
            }
            colonne_formats_ecrire(formats, b, &x.listee, true);
            // Only the listed column's own extension counts here; unlike label and title, there is
            // no fallback to the DB column.
            if (!nul(ext)) colonne_saisie_ecrire(saisie, b, &ext, true);
            colonne_valeurs_ecrire(valeurs, b, &x.listee);
            avancer();
        }
    }
};

// Gives the highest svwid plus one: 8 when the table holds 1, 2 and 7, and 1 when it is empty.
// Gaps are not reused.
int32_t prochain_numero(newera_connexion* c)
{
    sql_free_stmt(c->stmt, SQL_CLOSE);
    // Only the first row of the descending list is needed. The limit stays with the record's
    // shared statement handle, so both ways out set it back to 0, or later queries on it would
    // stop after one row.
    sql_erreur_verifier(c, c->stmt, sql_set_stmt_option(c->stmt, OPTION_MAX_LIGNES, 1));
    int32_t n = 0;
    try {
        sql_erreur_verifier(c, c->stmt, sql_exec_direct(c->stmt, "SELECT svwid FROM syssuperviews ORDER BY svwid DESC", SQL_NTS));
        sql_len ind = 0;
        sql_erreur_verifier(c, c->stmt, sql_bind_col(c->stmt, 1, SQL_C_LONG, &n, sizeof n, &ind));
        const sql_retour r = sql_fetch(c->stmt);
        if (r == SQL_NO_DATA_FOUND || ind == SQL_NULL_DATA) n = 0;
        else sql_erreur_verifier(c, c->stmt, r);
    } catch (...) {
        // These results are not checked, so that the error already raised is the one that reaches
        // the caller.
        sql_free_stmt(c->stmt, SQL_CLOSE);
        sql_free_stmt(c->stmt, SQL_UNBIND);
        sql_set_stmt_option(c->stmt, OPTION_MAX_LIGNES, 0);
        throw;
    }
    sql_free_stmt(c->stmt, SQL_CLOSE);
    // Closing the cursor keeps the column bindings. Without the unbind, a later fetch on this
    // handle would write into n and ind after they have gone out of scope.
    sql_free_stmt(c->stmt, SQL_UNBIND);
    sql_erreur_verifier(c, c->stmt, sql_set_stmt_option(c->stmt, OPTION_MAX_LIGNES, 0));
    return n + 1;
}

// Walks dico_index from T_SUPERVIEWS up to and including `dernier`, so it depends on the order of
// that enum and on each table in the range having a svwid column. The caller commits.
void supprimer_lignes(newera_connexion* c, int32_t numero, uint32_t dernier)
{
    for (uint32_t t = T_SUPERVIEWS; t <= dernier; ++t)
        newera_executer(c, std::string("DELETE FROM ") + dico_table_get(t).nom + " WHERE svwid = " + std::to_string(numero));
}

}  // namespace

int32_t superview_numero(newera_connexion* c, const std::string& nom)
{
    // Cut to 32 characters so that it fits the bound buffer with its terminator.
    std::string n = nom.substr(0, 32);
    char valeur[33] = {};
    std::copy(n.begin(), n.end(), valeur);
    sql_len l_valeur = sql_len(n.size()), ind = 0;
    int32_t numero = 0;
    // A handle of its own leaves the record's shared statement and its bindings alone; it is
    // dropped on both ways out.
    sql_stmt* s = nullptr;
    sql_erreur_verifier(c, nullptr, sql_alloc_stmt(c->cnx, &s));
    try {
        sql_erreur_verifier(c, s, sql_prepare(s, "SELECT svwid FROM syssuperviews WHERE svwname = ?", SQL_NTS));
        sql_erreur_verifier(c, s, sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 32, 0, valeur, sizeof valeur, &l_valeur));
        sql_erreur_verifier(c, s, sql_execute(s));
        sql_erreur_verifier(c, s, sql_bind_col(s, 1, SQL_C_LONG, &numero, sizeof numero, &ind));
        const sql_retour r = sql_fetch(s);
        // No row gives 0, which superview_ecrire takes to mean a new SuperView. If several rows
        // bear the name, the first one fetched is used.
        if (r == SQL_NO_DATA_FOUND || ind == SQL_NULL_DATA) numero = 0;
        else sql_erreur_verifier(c, s, r);
    } catch (...) {
        sql_free_stmt(s, SQL_DROP);
        throw;
    }
    sql_free_stmt(s, SQL_DROP);
    return numero;
}

int superview_ecrire(newera_connexion* c, const ii* superview, int32_t numero, bool mode_rapport)
{
    c->schema = *superview;
    // Besides checking, this fills c->chaine and c->colonnes, which everything below reads. An
    // invalid SuperView leaves here before any of its rows is deleted or written.
    if (!superview_verifier_contenu(c, false, mode_rapport)) return 0;
    bd_base* b = c->base;
    const std::string nom = lire_texte(b, superview, attr("repres_velq", "s_nom_local"));
    contexte_module* x = ctx();
    // Tells the handler whether there is a progress window to abandon, as opening it may itself
    // raise.
    bool progression = false;
    try {
        erreur_cadre cadre(x);
        progress_cmd(x, PROGRESS_OUVRIR, 1, 1);
        progression = true;
        progress_cmd(x, PROGRESS_TEXTE, texte_schema(liste(NE_LISTE_ATTENTE, A_GENERER), b, superview).c_str());
        // With 3 tables and 12 columns, for example, the gauge has 15 steps.
        progress_cmd(x, PROGRESS_JAUGE, int32_t(c->chaine.size() + c->colonnes.size()), 1);
        progress_cmd(x, PROGRESS_MONTRER);
        if (numero) {
            // Stops just before T_SVWAUTH, so a rewritten SuperView keeps its number and the
            // authorisation rows attached to it.
            supprimer_lignes(c, numero, T_SVWINCLUDE);
        } else {
            numero = prochain_numero(c);
            dico_insertion auth(c, T_SVWAUTH);
            auth.rangee.entier("svwid", numero);
            auth.rangee.texte("username", c->utilisateur);
            auth.rangee.texte("svwauth", "su-id--r");
            auth.executer();
        }
        // Must come before the ecrivain calls, which take the number from the record and not from
        // `numero`.
        c->svwid = numero;
        {
            dico_insertion sv(c, T_SUPERVIEWS);
            sv.rangee.entier("svwid", numero);
            sv.rangee.texte("owner", c->utilisateur);
            sv.rangee.texte("svwname", nom);
            const std::string remarques = lire_texte(b, superview, attr("repres_velq", "s_definition"));
            if (!remarques.empty()) sv.rangee.texte("remarks", remarques);
            sv.executer();
        }
        ecrivain e{c, b};
        e.tables_ecrire();
        e.colonnes_ecrire();
        // The only commit of the generation: until here the deletion and all the new rows can
        // still be undone together.
        newera_commit(c);
    } catch (const erreur_qor& err) {
        if (progression) progress_cmd(x, PROGRESS_ABANDON);
        // Done before the cancel message or the rethrow, so the transaction is already over when
        // the user or the caller gets control.
        newera_rollback(c);
        c->chaine.clear();
        c->colonnes.clear();
        // Only a cancel turns into a return of 0; any other error goes on to the caller.
        if (err.code != ERR_ANNULE) throw;
        dlg_alerte2(x, nullptr, liste(NE_LISTE_MESSAGES, M_ANNULE).c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK, REP_OK);
        return 0;
    }
    progress_cmd(x, PROGRESS_JAUGE_FIN);
    progress_cmd(x, PROGRESS_FERMER);
    c->chaine.clear();
    c->colonnes.clear();
    return 1;
}

void superview_supprimer(newera_connexion* c, int32_t numero)
{
    attente_garde attente;
    // Goes one table further than a rewrite does and takes the authorisation rows too. An error
    // raised before the commit leaves the rollback to the caller or to newera_deconnecter.
    supprimer_lignes(c, numero, T_SVWAUTH);
    newera_commit(c);
}

void superview_generer(bd_base* b, const ii* superview)
{
    newera_connexion c;
    c.base = b;
    c.schema = *superview;
    lien(b, superview, attr("repres_velq", "le_repres_velq_su"), &c.schema_db);
    try {
        erreur_cadre cadre(ctx());
        // A cancelled connection gives 0 and skips the writing, but the handles allocated before
        // the choice still need the newera_deconnecter at the end.
        if (newera_connecter(&c)) {
            // The name alone decides between replacing an existing SuperView and creating a new
            // one.
            const int32_t numero = superview_numero(&c, lire_texte(b, superview, attr("repres_velq", "s_nom_local")));
            superview_ecrire(&c, superview, numero, true);
        }
    } catch (const erreur_qor& e) {
        // The record's destructor only deals with an open report, so each way out must disconnect
        // explicitly. It comes first here, which ends the transaction before a message is shown or
        // the error is passed on.
        newera_deconnecter(&c);
        // Codes from NEWERA_ERR_INTERNE to NEWERA_ERR_SUPERVIEW are shown here; all others are
        // left to the caller.
        if (e.code < NEWERA_ERR_INTERNE || e.code > NEWERA_ERR_SUPERVIEW) throw;
        newera_erreur_montrer(e.code, e.a);
        return;
    }
    newera_deconnecter(&c);
}
