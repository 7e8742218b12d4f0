/*
** modeller/workmodes/newera/newera_schema.cpp  --  the schema-level attributes of the NewEra DB schema
**
** Besides SuperViews the dictionary holds the database's own display
** extensions: table aliases and, per column, alias, label, title, formats,
** input attributes and included values.  Writing replaces the rows of every
** table and column of the DB schema in one database transaction; reading
** rebuilds the DB schema's extensions from every row, in one repository
** transaction.  Rows are matched to the model by coded name.
**
** Interface (newera_dico.h):  schema_extensions_ecrire, schema_extensions_lire
*/
#include "modeller/workmodes/newera/newera_dico.h"

#include "modeller/shell/erreurs.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"

#include <map>

namespace {

using namespace ne;

// Moves display extensions between the model and five dictionary tables, in two opposite passes.
// Writing walks the schema's tables and their columns, deletes the rows held under each name,
// refills one reusable row per dictionary table and commits at the end. Reading resets or destroys
// the extensions in the model, indexes its tables and columns, then goes through the dictionary
// tables in turn and skips rows that match nothing. Both passes show progress, and both turn a
// cancellation into a message and a return of 0.
enum : uint32_t { A_ECRIRE = 1, A_LIRE = 3, M_GENERATION_ANNULEE = 0, M_LECTURE_ANNULEE = 5 };

bool nul(const ii& a) { return ii_est_nul(&a) != 0; }
// The result of lien is dropped on purpose: a missing link leaves x null, which callers test with
// nul.
ii suivre(bd_base* b, const ii& o, const char* comp, const char* a)
{
    ii x{};
    lien(b, &o, attr(comp, a), &x);
    return x;
}
/* A value of its own: the "calculated" flag null or false. */
bool propre(bd_base* b, const ii& o, const char* comp, const char* a) { return lire_entier(b, &o, attr(comp, a)) == 0; }

/* The owner the database gives the table, and whether it holds it exactly once. */
bool table_unique(newera_connexion* c, const std::string& owner, const std::string& nom, std::string* owner_base)
{
    // The connection's statement is shared with lignes_supprimer, so a cursor still open on it is
    // closed before the catalogue query.
    sql_free_stmt(c->stmt, SQL_CLOSE);
    // Without an owner in the coded name the search is not limited by owner. A table of that name
    // under two owners then gives two rows and is refused as ambiguous.
    sql_erreur_verifier(c, c->stmt,
                        sql_tables(c->stmt, nullptr, 0, owner.empty() ? nullptr : owner.c_str(),
                                   owner.empty() ? int16_t(0) : int16_t(SQL_NTS), nom.c_str(), SQL_NTS, nullptr, 0));
    int n = 0;
    for (sql_retour r; (r = sql_fetch(c->stmt)) != SQL_NO_DATA_FOUND; ++n) {
        sql_erreur_verifier(c, c->stmt, r);
        char t[129] = "";
        sql_len ind = 0;
        // Column 2 of the catalogue result is the table's owner. A null one becomes an empty
        // string, which the callees turn into a NULL key.
        sql_get_data(c->stmt, 2, SQL_C_CHAR, t, sizeof t, &ind);
        *owner_base = ind == SQL_NULL_DATA ? std::string() : std::string(t);
    }
    sql_free_stmt(c->stmt, SQL_CLOSE);
    // No row means the table is absent, and two or more mean it is ambiguous. owner_base holds the
    // last row's owner, so it is meaningful only when this is true.
    return n == 1;
}

/* DELETE of a table's or a column's rows, its names as parameters. */
void lignes_supprimer(newera_connexion* c, uint32_t table, const std::string& owner, const std::string& tabname,
                      const std::string* colname)
{
    // An equality test against NULL matches no row in SQL, so a missing owner needs IS NULL and
    // takes no parameter. With an owner and a column the condition becomes "owner = ? AND tabname
    // = ? AND colname = ?"; without an owner, tabname is parameter 1 and colname parameter 2.
    std::string texte = std::string("DELETE FROM ") + dico_table_get(table).nom +
                        (owner.empty() ? " WHERE owner IS NULL AND tabname = ?" : " WHERE owner = ? AND tabname = ?");
    if (colname) texte += " AND colname = ?";
    // The driver reads bound buffers and lengths when the statement executes, not when they are
    // bound, so both arrays must outlive the loop below.
    char v[3][33] = {};
    sql_len l[3] = {};
    // The order of this list must follow the order of the markers in the text, because position i
    // is bound as parameter i + 1.
    std::vector<const std::string*> valeurs;
    if (!owner.empty()) valeurs.push_back(&owner);
    valeurs.push_back(&tabname);
    if (colname) valeurs.push_back(colname);
    sql_free_stmt(c->stmt, SQL_CLOSE);
    sql_free_stmt(c->stmt, SQL_RESET_PARAMS);
    for (size_t i = 0; i < valeurs.size(); ++i) {
        // Names are cut to the 32 characters declared for the parameter. Each buffer has 33 zeroed
        // bytes, so a terminator remains.
        const std::string t = valeurs[i]->substr(0, 32);
        std::copy(t.begin(), t.end(), v[i]);
        l[i] = sql_len(t.size());
        sql_erreur_verifier(c, c->stmt, sql_bind_parameter(c->stmt, uint16_t(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR,
                                                           32, 0, v[i], sizeof v[i], &l[i]));
    }
    // The return code is kept and checked after the parameters are reset. If the check raises, the
    // shared statement no longer points at this function's local arrays.
    const sql_retour r = sql_exec_direct(c->stmt, texte.c_str(), SQL_NTS);
    sql_free_stmt(c->stmt, SQL_RESET_PARAMS);
    sql_erreur_verifier(c, c->stmt, r);
}

// Empties the reused row before setting its keys, so values from the previous table or column do
// not carry over. colname is set just for dictionary tables that have that column, which is why
// the table-level call can pass an empty one.
void cles_poser(dico_rangee& r, const std::string& owner, const std::string& tabname, const std::string& colname)
{
    r.vider();
    if (owner.empty()) r.nul("owner");
    else r.texte("owner", owner);
    r.texte("tabname", tabname);
    if (dico_colonne_position(r.table, "colname") >= 0) r.texte("colname", colname);
}

void annonce(uint32_t index)
{
    dlg_alerte2(ctx(), nullptr, liste(NE_LISTE_MESSAGES, index).c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK, REP_OK);
}

/* ---- reading ---- */

struct lecteur {
    newera_connexion* c;
    bd_base* b;
    std::map<std::string, ii> tables;                    /* by coded name */
    std::map<std::pair<db_objet, std::string>, ii> colonnes;   /* by table and coded name */
    // A column's first access creates a counter at 0 and each row adds 10, so its rows are
    // numbered 10, 20, 30. Formats and values count separately.
    std::map<db_objet, uint32_t> sequences_formats, sequences_valeurs;

    // Must run before table or colonne is used, since both search these maps alone. Objects
    // without a coded name are left out, and when a key occurs twice the first object is kept.
    void indexer()
    {
        for (const ii& t : voisins(b, &c->schema_db, attr("repres_velq", "les_table"))) {
            const std::string code = lire_texte(b, &t, attr("table", "nom_code"));
            if (!code.empty()) tables.emplace(code, t);
            for (const ii& col : voisins(b, &t, attr("table", "les_colonne"))) {
                const std::string cc = lire_texte(b, &col, attr("colonne", "nom_code"));
                if (!cc.empty()) colonnes.emplace(std::make_pair(t.objet, cc), col);
            }
        }
    }

    bool table(const dico_rangee& r, ii* t)
    {
        auto it = tables.find(r.texte("tabname"));
        if (it == tables.end()) return false;
        *t = it->second;
        return true;
    }

    // The key includes the table's identifier, so columns with the same coded name in two tables
    // stay apart. On failure col is left unchanged.
    bool colonne(const dico_rangee& r, ii* col)
    {
        ii t{};
        if (!table(r, &t)) return false;
        auto it = colonnes.find({t.objet, r.texte("colname")});
        if (it == colonnes.end()) return false;
        *col = it->second;
        return true;
    }

    // Finds or creates the column's extension. A column with rows in both T_COLUMNEXT and
    // T_COLINPUT thus gets one extension, whichever row comes first.
    ii extension(const ii& col)
    {
        ii x = suivre(b, col, "colonne", "le_svw_colext");
        if (!nul(x)) return x;
        x = creer(b, "svw_colext");
        ecrire_lien(b, &x, attr("svw_colext", "le_colonne"), &col);
        ecrire_lien(b, &x, attr("svw_colext", "le_repres_velq"), &c->schema_db);
        return x;
    }

    template <class F>
    void parcourir(uint32_t table, const std::string& clause, F f)
    {
        // f receives the same row object at each step, so it must copy anything it wants to keep
        // after returning.
        dico_lecture l(c, table, clause);
        while (l.suivante()) {
            f(l.rangee);
            progress_cmd(ctx(), PROGRESS_AVANCER, 1);
        }
    }
};

}  // namespace

/* ---- column rows shared with SuperViews' reading ---- */

void format_lire(bd_base* b, const dico_rangee& r, const ii* colonne, const ii* schema, uint32_t sequence)
{
    // The schema is a parameter, so the same code can attach formats to the DB schema or to
    // another one. The caller supplies the sequence, which sets the order among the column's
    // formats.
    ii f = creer(b, "svw_format");
    ecrire_lien(b, &f, attr("svw_format", "le_colonne"), colonne);
    ecrire_lien(b, &f, attr("svw_format", "le_repres_velq"), schema);
    ecrire_entier(b, &f, attr("svw_format", "sequence"), sequence);
    newera_valeur_lire(r, "typeface", b, &f, attr("svw_format", "fontname"));
    newera_valeur_lire(r, "fontsize", b, &f, attr("svw_format", "fontsize"));
    newera_valeur_lire(r, "fontstyle", b, &f, attr("svw_format", "fontstyle"));
    newera_valeur_lire(r, "fontcolor", b, &f, attr("svw_format", "fontcolor"));
    newera_valeur_lire(r, "formatmask", b, &f, attr("svw_format", "formatmask"));
    newera_valeur_lire(r, "format4gl", b, &f, attr("svw_format", "format4gl"));
    newera_valeur_lire(r, "align", b, &f, attr("svw_format", "align"), &CONV_ALIGNEMENT);
    newera_valeur_lire(r, "case", b, &f, attr("svw_format", "charcase"), &CONV_CASSE);
    // For rule type "D" the check text is not copied, and the new format keeps its attribute
    // unset.
    if (r.texte("ruletype") != "D") newera_valeur_lire(r, "checktext", b, &f, attr("svw_format", "checktext"));
}

void valeur_lire(bd_base* b, const dico_rangee& r, const ii* colonne, const ii* schema, uint32_t sequence)
{
    ii v = creer(b, "valeur_col");
    ecrire_lien(b, &v, attr("valeur_col", "le_colonne"), colonne);
    ecrire_lien(b, &v, attr("valeur_col", "le_repres_velq"), schema);
    ecrire_entier(b, &v, attr("valeur_col", "sequence"), sequence);
    newera_valeur_lire(r, "extvalue", b, &v, attr("valeur_col", "valeur"));
    // intvalue is an upper bound just for ranges. With range "y", extvalue 10 and intvalue 20, the
    // object gets valeur 10 and valeur_sup 20; otherwise valeur_sup stays unset.
    if (r.texte("range") == "y") newera_valeur_lire(r, "intvalue", b, &v, attr("valeur_col", "valeur_sup"));
}

int schema_extensions_ecrire(newera_connexion* c)
{
    c->schema = c->schema_db;
    // Checked before the progress window opens and before any row is deleted, so a refusal returns
    // 0 with the dictionary rows untouched by this function.
    if (!schema_db_verifier(c)) return 0;
    bd_base* b = c->base;
    contexte_module* x = ctx();
    // Tells the error handler whether there is a progress window to abandon, since an error can
    // come before it opens.
    bool progression = false;
    try {
        erreur_cadre cadre(x);
        uint32_t nb = 0;
        bdut_nb_voisins(b, &c->schema_db, attr("repres_velq", "les_colonne"), &nb);
        progress_cmd(x, PROGRESS_OUVRIR, 1, 1);
        progression = true;
        progress_cmd(x, PROGRESS_TEXTE, liste(NE_LISTE_ATTENTE, A_ECRIRE).c_str());
        progress_cmd(x, PROGRESS_JAUGE, int32_t(nb), 1);
        progress_cmd(x, PROGRESS_MONTRER);
        dico_insertion tables(c, T_TABLEEXT), colonnes(c, T_COLUMNEXT), formats(c, T_COLFORMATS),
            saisie(c, T_COLINPUT), valeurs(c, T_COLINCLUDE);
        for (const ii& t : voisins(b, &c->schema_db, attr("repres_velq", "les_table"))) {
            std::string owner, nom, owner_base;
            // One table with an invalid name, or not found exactly once in the database, stops the
            // whole write. The handler then rolls back the tables already done.
            if (!table_nom_code(c, b, &t, &owner, &nom) || !table_unique(c, owner, nom, &owner_base))
                raise_erreur_avec_msg(x, NEWERA_ERR_INTERNE, "table", lire_texte(b, &t, attr("table", "nom_code")).c_str());
            // Uses the owner reported by the database, not the one in the coded name, for deleting
            // and inserting alike, so both address the same key.
            lignes_supprimer(c, T_TABLEEXT, owner_base, nom, nullptr);
            // A calculated alias is not stored: the old row is already gone and no new one
            // replaces it.
            if (propre(b, t, "table", "svw_alias_calcule")) {
                cles_poser(tables.rangee, owner_base, nom, {});
                newera_valeur_ecrire(tables.rangee, "tabalias", b, &t, attr("table", "svw_alias"));
                tables.executer();
            }
            for (const ii& col : voisins(b, &t, attr("table", "les_colonne"))) {
                // Derived copies are skipped before the deletions, so this pass neither removes
                // nor writes rows for them.
                if (lire_entier(b, &col, attr("colonne", "est_deriv_cpy"))) continue;
                std::string colname;
                colonne_nom(c, b, &col, true, &colname);
                // Rows are removed from all four column tables even when nothing will be inserted,
                // so extensions dropped from the model also disappear from the dictionary.
                for (uint32_t k : {T_COLUMNEXT, T_COLFORMATS, T_COLINPUT, T_COLINCLUDE})
                    lignes_supprimer(c, k, owner_base, nom, &colname);
                const ii ext = suivre(b, col, "colonne", "le_svw_colext");
                cles_poser(colonnes.rangee, owner_base, nom, colname);
                newera_valeur_ecrire(colonnes.rangee, "colalias", b, &col, attr("colonne", "svw_alias"));
                const bool alias_propre = propre(b, col, "colonne", "svw_alias_calcule");
                // A column row is inserted when the alias, label or title is the model's own
                // value. Without an extension object, the alias alone decides.
                bool inserer = alias_propre;
                if (!nul(ext)) {
                    newera_valeur_ecrire(colonnes.rangee, "collabel", b, &ext, attr("svw_colext", "label"));
                    newera_valeur_ecrire(colonnes.rangee, "coltitle", b, &ext, attr("svw_colext", "title"));
                    inserer = alias_propre || propre(b, ext, "svw_colext", "label_calcule") ||
                              propre(b, ext, "svw_colext", "title_calcule");
                    // When all three are calculated, a coded name that differs from the column's
                    // name still calls for a row. For example, code "CUST_NO" with name "Customer
                    // number" is inserted, whereas identical texts are not.
                    if (!inserer) {
                        const std::string code = lire_texte(b, &col, attr("colonne", "nom_code"));
                        inserer = !code.empty() && code != lire_texte(b, &col, attr("colonne", "nom"));
                    }
                }
                if (inserer) colonnes.executer();
                cles_poser(formats.rangee, owner_base, nom, colname);
                colonne_formats_ecrire(formats, b, &col, false);
                // Input attributes hang from the extension object, so a column without one has
                // none to write; formats and values are reached from the column itself.
                if (!nul(ext)) {
                    cles_poser(saisie.rangee, owner_base, nom, colname);
                    colonne_saisie_ecrire(saisie, b, &ext, false);
                }
                cles_poser(valeurs.rangee, owner_base, nom, colname);
                colonne_valeurs_ecrire(valeurs, b, &col);
                progress_cmd(x, PROGRESS_AVANCER, 1);
            }
        }
        // The single commit comes after the last table, so the deletions and insertions take
        // effect together.
        newera_commit(c);
    } catch (const erreur_qor& e) {
        if (progression) progress_cmd(x, PROGRESS_ABANDON);
        // Rolls back before deciding what the error was, so a cancellation also restores the
        // deleted rows. Other errors then continue to the caller.
        newera_rollback(c);
        if (e.code != ERR_ANNULE) throw;
        annonce(M_GENERATION_ANNULEE);
        return 0;
    }
    progress_cmd(x, PROGRESS_JAUGE_FIN);
    progress_cmd(x, PROGRESS_FERMER);
    return 1;
}

int schema_extensions_lire(newera_connexion* c)
{
    bd_base* b = c->base;
    contexte_module* x = ctx();
    bool progression = false;
    try {
        erreur_cadre cadre(x);
        progress_cmd(x, PROGRESS_OUVRIR, 1, 1);
        progression = true;
        progress_cmd(x, PROGRESS_TEXTE, liste(NE_LISTE_ATTENTE, A_LIRE).c_str());
        progress_cmd(x, PROGRESS_ANIMATION, 100);
        progress_cmd(x, PROGRESS_MONTRER);
        const std::string nom = liste(NE_LISTE_ATTENTE, A_LIRE);
        bd_log_garde tr(b, nom.c_str());
        // Extension objects are reset and kept, so lecteur::extension can find them again, while
        // formats and values are destroyed and created anew from the rows.
        for (const ii& ext : voisins(b, &c->schema_db, attr("repres_velq", "les_svw_colext"))) saisie_reinitialiser(b, &ext);
        for (const char* coll : {"les_svw_format", "les_valeur_col"})
            for (const ii& o : voisins(b, &c->schema_db, attr("repres_velq", coll))) bdut_detruire(b, &o);
        lecteur l{c, b, {}, {}, {}, {}};
        // Fills the name maps before the first row is read; without this each lookup would fail
        // and every row would be skipped.
        l.indexer();
        l.parcourir(T_TABLEEXT, {}, [&](const dico_rangee& r) {
            ii t{};
            if (l.table(r, &t)) newera_valeur_lire(r, "tabalias", b, &t, attr("table", "svw_alias"));
        });
        l.parcourir(T_COLUMNEXT, {}, [&](const dico_rangee& r) {
            ii col{};
            if (!l.colonne(r, &col)) return;
            newera_valeur_lire(r, "colalias", b, &col, attr("colonne", "svw_alias"));
            // The alias belongs to the column itself, but label and title belong to its extension,
            // which is created here if the column has none.
            const ii ext = l.extension(col);
            newera_valeur_lire(r, "collabel", b, &ext, attr("svw_colext", "label"));
            newera_valeur_lire(r, "coltitle", b, &ext, attr("svw_colext", "title"));
        });
        // Sequences are handed out in reading order, so sorting by priority within a column makes
        // the lowest priority number 10, the next 20. Both formats and included values depend on
        // this clause.
        const std::string ordre = "ORDER BY owner, tabname, colname, priority";
        l.parcourir(T_COLFORMATS, ordre, [&](const dico_rangee& r) {
            ii col{};
            if (l.colonne(r, &col)) format_lire(b, r, &col, &c->schema_db, l.sequences_formats[col.objet] += 10);
        });
        l.parcourir(T_COLINPUT, {}, [&](const dico_rangee& r) {
            ii col{};
            if (!l.colonne(r, &col)) return;
            const ii ext = l.extension(col);
            // Each row carries one attribute as a name and value pair, so a column's input
            // settings build up on the same extension over several rows.
            saisie_lire(b, &ext, r.texte("attrname"), r.texte("attrval"));
        });
        l.parcourir(T_COLINCLUDE, ordre, [&](const dico_rangee& r) {
            ii col{};
            if (l.colonne(r, &col)) valeur_lire(b, r, &col, &c->schema_db, l.sequences_valeurs[col.objet] += 10);
        });
        // Reached once all five dictionary tables have been read. An exception skips it, and tr
        // leaves scope before the handler below runs.
        tr.fin();
    } catch (const erreur_qor& e) {
        if (progression) progress_cmd(x, PROGRESS_ABANDON);
        if (e.code == ERR_ANNULE) {
            annonce(M_LECTURE_ANNULEE);
            return 0;
        }
        // An error that process_db_error accepts ends the reading with 0 like a cancellation, but
        // without the cancellation message; others go on to the caller.
        if (process_db_error(e.code, nullptr)) return 0;
        throw;
    }
    progress_cmd(x, PROGRESS_FERMER);
    return 1;
}
