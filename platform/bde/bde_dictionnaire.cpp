/*
** platform/bde/bde_dictionnaire.cpp  --  data dictionaries: objects, properties and links
**
** A dictionary is one database file: objects {id, version, type, name},
** their named properties, and links {relation, source, destination}.  Names
** are found without regard to case, as the dictionary's users expect.
** Bringing a database into the dictionary makes (or finds) its "DATABASE"
** object, a "TABLE" for each table under "DBTABLES" and a "FIELD" for each
** field under "TABLEFLDS"; fields the table no longer has go, with their
** links.
**
** Interface (bde.h):  TDictionaryValueList, bde_dictionnaire_ouvrir,
**     bde_dictionnaire_fermer, dict_trouver, dict_trouver_lie, dict_creer,
**     dict_ecrire, dict_lire, dict_lier, dict_liens, bde_dictionnaire_importer_base
*/
#include "platform/bde/bde_int.h"

#include <algorithm>

// Keeps a data dictionary in one SQLite file: objects, their named properties, and the links
// between them. The dict_* functions go through a shared handle to this record, which ouvert
// checks before the database is touched. Changes of several rows run inside en_transaction, which
// cannot be nested, so the import calls the helpers that open no transaction of their own. Lookups
// answer a null dict_id when nothing matches, while writing or linking with a null id raises.
struct bde_dictionnaire {
    std::string nom;
    bde_sqlite s;
    explicit bde_dictionnaire(const std::string& n, const std::string& chemin) : nom(n), s(chemin) {}
};

// Replaces in place when the name is already there in any case, keeping its position and first
// spelling: setting "Size" to 1 and then "SIZE" to 2 leaves one entry, "Size" with 2.
void TDictionaryValueList::fixer(const std::string& nom, dict_valeur v)
{
    for (auto& [n, ancienne] : valeurs_)
        if (bde_egal_sans_casse(n, nom)) {
            ancienne = std::move(v);
            return;
        }
    valeurs_.emplace_back(nom, std::move(v));
}

bde_dict_h bde_dictionnaire_ouvrir(const std::string& nom)
{
    // Resolved first, so an undeclared dictionary or one without a PATH raises before a database
    // is opened.
    std::string chemin = bde_chemin_de("DICTIONARY", nom);
    auto d = std::make_shared<bde_dictionnaire>(nom, chemin);
    // Runs at each opening; IF NOT EXISTS leaves existing data alone. NOCASE on proprietes.nom is
    // part of the primary key, so names differing only in ASCII case are one property of an
    // object.
    d->s.executer("CREATE TABLE IF NOT EXISTS objets(id INTEGER PRIMARY KEY, version INTEGER NOT NULL, "
                  "type TEXT NOT NULL, nom TEXT NOT NULL);"
                  "CREATE INDEX IF NOT EXISTS objets_nom ON objets(type, nom COLLATE NOCASE);"
                  "CREATE TABLE IF NOT EXISTS proprietes(objet INTEGER NOT NULL, nom TEXT NOT NULL COLLATE NOCASE, "
                  "genre INTEGER NOT NULL, valeur, PRIMARY KEY(objet, nom));"
                  "CREATE TABLE IF NOT EXISTS liens(rang INTEGER PRIMARY KEY, relation TEXT NOT NULL, "
                  "src_id INTEGER, src_ver INTEGER, dst_id INTEGER, dst_ver INTEGER);"
                  "CREATE INDEX IF NOT EXISTS liens_src ON liens(relation, src_id, src_ver);");
    return d;
}

// Gives up the caller's handle only; the database closes when the last copy of the handle is gone.
void bde_dictionnaire_fermer(bde_dict_h& dict) { dict.reset(); }

namespace {

bde_dictionnaire& ouvert(const bde_dict_h& d)
{
    if (!d) throw EDBEngineError("The data dictionary is not open");
    return *d;
}

// Expects the id in column col and the version in the one after it, so each SELECT must list them
// in that order.
dict_id id_de(bde_requete& q, int col) { return dict_id{uint32_t(q.entier(col)), uint16_t(q.entier(col + 1))}; }

// Removes links at both ends, whether the object is source or destination, so that none is left
// pointing at a missing object. The three deletions need a transaction opened by the caller.
void supprimer(bde_dictionnaire& d, dict_id o)
{
    bde_requete(d.s, "DELETE FROM liens WHERE (src_id = ? AND src_ver = ?) OR (dst_id = ? AND dst_ver = ?)")
        .lier(1, o.objet).lier(2, o.version).lier(3, o.objet).lier(4, o.version).executer();
    bde_requete(d.s, "DELETE FROM proprietes WHERE objet = ?").lier(1, o.objet).executer();
    bde_requete(d.s, "DELETE FROM objets WHERE id = ?").lier(1, o.objet).executer();
}

// Adds without removing the source's other links, unlike dict_lier, and opens no transaction, so
// it can be used inside one.
void lien_ajouter(bde_dictionnaire& d, const std::string& relation, dict_id s, dict_id t)
{
    bde_requete(d.s, "INSERT INTO liens(relation, src_id, src_ver, dst_id, dst_ver) VALUES (?, ?, ?, ?, ?)")
        .lier(1, relation).lier(2, s.objet).lier(3, s.version).lier(4, t.objet).lier(5, t.version).executer();
}

/* One engine transaction around a change of several rows. */
template <class F>
void en_transaction(bde_dictionnaire& d, F f)
{
    // SQLite refuses a BEGIN inside an open transaction, so f must not call dict_ecrire or
    // dict_lier on the same dictionary.
    d.s.executer("BEGIN");
    try {
        f();
        d.s.executer("COMMIT");
    } catch (...) {
        // The result is ignored on purpose: the exception passed on is the one that stopped the
        // work, not a failure of the rollback.
        sqlite3_exec(d.s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

// When several objects share the type and name, the lowest id wins.
dict_id dict_trouver(const bde_dict_h& dh, const std::string& type, const std::string& nom)
{
    auto& d = ouvert(dh);
    bde_requete q(d.s, "SELECT id, version FROM objets WHERE type = ? AND nom = ? COLLATE NOCASE ORDER BY id");
    q.lier(1, type).lier(2, nom);
    return q.pas() ? id_de(q, 0) : dict_id{};
}

// Both the id and the version of the destination must match the link; among several matches the
// earliest link by rang is taken.
dict_id dict_trouver_lie(const bde_dict_h& dh, const std::string& relation, dict_id source, const std::string& type,
                         const std::string& nom)
{
    auto& d = ouvert(dh);
    if (source.nul()) return {};
    bde_requete q(d.s, "SELECT o.id, o.version FROM liens l JOIN objets o ON o.id = l.dst_id AND o.version = l.dst_ver "
                       "WHERE l.relation = ? AND l.src_id = ? AND l.src_ver = ? AND o.type = ? "
                       "AND o.nom = ? COLLATE NOCASE ORDER BY l.rang");
    q.lier(1, relation).lier(2, source.objet).lier(3, source.version).lier(4, type).lier(5, nom);
    return q.pas() ? id_de(q, 0) : dict_id{};
}

// Does not look for an existing object: a second call with the same name makes a second object, so
// callers search first.
dict_id dict_creer(const bde_dict_h& dh, const std::string& type, const std::string& nom)
{
    auto& d = ouvert(dh);
    bde_requete(d.s, "INSERT INTO objets(version, type, nom) VALUES (1, ?, ?)").lier(1, type).lier(2, nom).executer();
    // Must be read before the next INSERT, which would change the connection's last row id.
    dict_id r{uint32_t(sqlite3_last_insert_rowid(d.s.db)), 1};
    bde_requete(d.s, "INSERT INTO proprietes VALUES (?, 'Name', 0, ?)").lier(1, r.objet).lier(2, nom).executer();
    return r;
}

// Properties not named in the list keep their values; a failure on one undoes them all.
void dict_ecrire(const bde_dict_h& dh, dict_id objet, const TDictionaryValueList& valeurs)
{
    auto& d = ouvert(dh);
    if (objet.nul()) throw EDBEngineError("No such dictionary object");
    en_transaction(d, [&] {
        for (const auto& [nom, v] : valeurs.valeurs()) {
            // The key ignores case, so writing "name" replaces the row "Name", and the new
            // spelling is the one stored.
            bde_requete q(d.s, "INSERT OR REPLACE INTO proprietes VALUES (?, ?, ?, ?)");
            q.lier(1, objet.objet).lier(2, nom).lier(3, int64_t(v.genre));
            if (v.genre == dict_valeur::TEXTE) q.lier(4, v.texte);
            else q.lier(4, v.entier);
            q.executer();
        }
    });
}

// An object without properties, or an unknown id, gives an empty list rather than an error.
std::vector<std::pair<std::string, dict_valeur>> dict_lire(const bde_dict_h& dh, dict_id objet)
{
    auto& d = ouvert(dh);
    std::vector<std::pair<std::string, dict_valeur>> r;
    bde_requete q(d.s, "SELECT nom, genre, valeur FROM proprietes WHERE objet = ? ORDER BY nom");
    q.lier(1, objet.objet);
    while (q.pas()) {
        dict_valeur v;
        v.genre = dict_valeur::genre_t(q.entier(1));
        if (v.genre == dict_valeur::TEXTE) v.texte = q.texte(2);
        else v.entier = q.entier(2);
        r.emplace_back(q.texte(0), std::move(v));
    }
    return r;
}

void dict_lier(const bde_dict_h& dh, const std::string& relation, dict_id source, dict_id destination)
{
    auto& d = ouvert(dh);
    if (source.nul() || destination.nul()) throw EDBEngineError("No such dictionary object");
    en_transaction(d, [&] {
        // Clearing first leaves the source with a single destination for this relation; its links
        // under other relations stay.
        bde_requete(d.s, "DELETE FROM liens WHERE relation = ? AND src_id = ? AND src_ver = ?")
            .lier(1, relation).lier(2, source.objet).lier(3, source.version).executer();
        lien_ajouter(d, relation, source, destination);
    });
}

std::vector<dict_id> dict_liens(const bde_dict_h& dh, const std::string& relation, dict_id source)
{
    auto& d = ouvert(dh);
    std::vector<dict_id> r;
    bde_requete q(d.s, "SELECT dst_id, dst_ver FROM liens WHERE relation = ? AND src_id = ? AND src_ver = ? "
                       "ORDER BY rang");
    q.lier(1, relation).lier(2, source.objet).lier(3, source.version);
    while (q.pas()) r.push_back(id_de(q, 0));
    return r;
}

// Can be repeated: objects found again keep their ids, and only missing ones are created. Tables
// absent from the base are not visited, so their objects stay.
void bde_dictionnaire_importer_base(const bde_dict_h& dh, const bde_base_h& base)
{
    auto& d = ouvert(dh);
    // Read before the transaction begins, so a failure here leaves nothing to roll back.
    std::vector<bde_table_desc> tables = bde_tables_lire(base);
    std::string alias = bde_base_alias(base);
    en_transaction(d, [&] {
        dict_id db = dict_trouver(dh, "DATABASE", alias);
        if (db.nul()) db = dict_creer(dh, "DATABASE", alias);
        for (const bde_table_desc& t : tables) {
            // Searched through the database's links rather than by name alone, so two databases
            // with a table CLIENTS each have their own object.
            dict_id tab = dict_trouver_lie(dh, "DBTABLES", db, "TABLE", t.nom);
            if (tab.nul()) {
                tab = dict_creer(dh, "TABLE", t.nom);
                // dict_lier would not do here: it would drop the links to the tables already
                // attached, and its BEGIN would fail.
                lien_ajouter(d, "DBTABLES", db, tab);
            }
            std::vector<dict_id> gardes;
            for (const bde_champ& c : t.champs) {
                dict_id f = dict_trouver_lie(dh, "TABLEFLDS", tab, "FIELD", c.nom);
                if (f.nul()) {
                    f = dict_creer(dh, "FIELD", c.nom);
                    lien_ajouter(d, "TABLEFLDS", tab, f);
                }
                // Only these five properties are refreshed; others set on the field are kept. The
                // first pair is spelled out so the list's element type can be deduced.
                for (auto [nom, val] : {std::pair{"FieldNo", int64_t(c.numero)}, {"FieldType", int64_t(c.type)},
                                        {"SubType", int64_t(c.sous_type)}, {"Units1", int64_t(c.unites1)},
                                        {"Units2", int64_t(c.unites2)}})
                    bde_requete(d.s, "INSERT OR REPLACE INTO proprietes VALUES (?, ?, 1, ?)")
                        .lier(1, f.objet).lier(2, nom).lier(3, val).executer();
                gardes.push_back(f);
            }
            // dict_liens returns a finished copy, so links can be deleted during the walk. With A,
            // B and C linked and a table now holding A and C, gardes has two ids and B is removed.
            for (dict_id f : dict_liens(dh, "TABLEFLDS", tab))
                if (std::find(gardes.begin(), gardes.end(), f) == gardes.end()) supprimer(d, f);
        }
    });
}
