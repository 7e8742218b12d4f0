/*
** modeller/workmodes/newera/newera_verifier.cpp  --  SuperView verification: the chain of tables and the columns
**
** A SuperView is a master table, one chain of one-to-many relations below it
** (one level per relation), and the lookup tables that derived columns take
** their sources from.  Verifying walks that structure, names every table and
** column as NewEra will, and writes each fault as one report line; the
** result says whether the SuperView can be written.  Faults are never errors:
** only the repository or the DBMS raise, and those go on after clean-up.
**
** Interface (newera.h):  superview_verifier
** Also (newera_dico.h):   superview_rapport_ecrire, superview_rapport_fermer,
**     superview_tables_collecter, superview_verifier_contenu, schema_db_verifier,
**     newera_tables_compter
*/
#include "modeller/workmodes/newera/newera_dico.h"

#include "modeller/relational/edition.h"
#include "modeller/tools/foreignkeys/cles_etrangeres.h"
#include "modeller/tools/integrity/integrite.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

using namespace ne;

// Positions in the NE_LISTE_RAPPORT list: the first two are report titles, the rest are the format
// strings of the faults. The numbers must stay in step with that list, because
// superview_rapport_ecrire looks the text up by position.
enum : uint32_t {
    R_TITRE_SV = 0, R_TITRE_DB = 1, R_NOM_SV = 2, R_ALIAS_TABLE = 3, R_ALIAS_COLONNE = 4, R_ALIAS_DOUBLE = 5,
    R_CODE_TABLE = 6, R_CODE_COLONNE = 7, R_TABLE_ABSENTE = 8, R_TABLE_MULTIPLE = 9, R_SANS_SOURCE = 10,
    R_SANS_JOINTURE = 11, R_JOINTURE_DERIVEE = 12, R_MAITRE = 13, R_CYCLE = 14, R_DEUX_CHAINES = 15,
    R_UN_N_SOUS_UN_UN = 16, R_ANCRE_SOURCE = 17, R_NIVEAU = 18,
};
// Positions in the separate NE_LISTE_MESSAGES list, shown in a dialog once a verification has
// ended.
enum : uint32_t { M_ERREURS_GENERATION = 1, M_ERREURS_SCHEMA = 2, M_VALIDE = 3, M_ERREURS = 4 };

bool nul(const ii& a) { return ii_est_nul(&a) != 0; }
// Absence is carried by the II_NUL flag. The master table has no relation above it, so its
// direction is this value, and later tests on a chain entry rely on it.
ii aucun()
{
    ii x{};
    x.flags = II_NUL;
    return x;
}

bool vrai(bd_base* b, const ii& o, const char* comp, const char* a) { return lire_entier(b, &o, attr(comp, a)) != 0; }
ii suivre(bd_base* b, const ii& o, const char* comp, const char* a)
{
    ii x{};
    lien(b, &o, attr(comp, a), &x);
    return x;
}

/* The column's owning table. */
ii table_de(bd_base* b, const ii& colonne) { return suivre(b, colonne, "colonne", "le_table"); }

// Takes the first name that is not empty. In code mode that is the coded name, then the plain
// name; otherwise the table's own alias, then the alias of its database counterpart, then the
// plain name.
std::string description_table(bd_base* b, const ii& table, bool code)
{
    std::string t;
    if (code) {
        t = lire_texte(b, &table, attr("table", "nom_code"));
        if (t.empty()) t = lire_texte(b, &table, attr("table", "nom"));
    } else {
        t = lire_texte(b, &table, attr("table", "svw_alias"));
        if (t.empty()) {
            ii db = suivre(b, table, "table", "le_table_su");
            if (!nul(db)) t = lire_texte(b, &db, attr("table", "svw_alias"));
        }
        if (t.empty()) t = lire_texte(b, &table, attr("table", "nom"));
    }
    return t;
}

// Builds the text put into a fault line. A table gives its name, a column or direction gives
// "table.name", and a null object or another component gives an empty string, so faults without an
// object can pass nullptr.
std::string description(bd_base* b, const ii* objet, bool code)
{
    if (!objet || nul(*objet)) return {};
    const meta_comp* c = ii_to_pmcomp(b, objet->objet);
    if (c == comp("table")) return description_table(b, *objet, code);
    if (c == comp("colonne")) {
        std::string n = code ? lire_texte(b, objet, attr("colonne", "nom_code")) : std::string();
        if (!code) {
            n = lire_texte(b, objet, attr("colonne", "svw_alias"));
            if (n.empty()) {
                ii db = suivre(b, *objet, "colonne", "le_colonne_su");
                if (!nul(db)) n = lire_texte(b, &db, attr("colonne", "svw_alias"));
            }
        }
        if (n.empty()) n = lire_texte(b, objet, attr("colonne", "nom"));
        return description_table(b, table_de(b, *objet), code) + "." + n;
    }
    if (c == comp("direction"))
        return description_table(b, suivre(b, *objet, "direction", "le_table"), code) + "." +
               lire_texte(b, objet, attr("direction", "nom"));
    return {};
}

int32_t maximum(bd_base* b, const ii& direction)
{
    return dint_valider(lire_texte(b, &direction, attr("direction", "conn_max")).c_str(), DINT_MAX);
}

// Tells whether the direction carries the source side of a derived copy. The walk does not pass
// through such directions; source tables join the chain later, through entree_source.
bool porte_copie_source(const ii& direction)
{
    ii k{};
    return cle_get_par_genre(&direction, CLE_COPIE_SOURCE, &k) != 0;
}

/* ---- the walk ---- */

struct pas {
    // The direction is the one followed from the parent table to reach this table, null for the
    // master.
    ii table, direction;
    int32_t niveau;
};

// State of one depth-first walk. chemin is the path from the master to the table being visited;
// resultat is a copy of it taken at the first chain end, provided no fault had been found by then.
struct marche {
    bd_base* b = nullptr;
    newera_rapport* r = nullptr;
    std::vector<superview_cote>* cote = nullptr;
    int erreurs = 0;
    bool trouve = false;
    std::vector<pas> chemin, resultat;

    // Counts the fault even without a report, since superview_tables_collecter uses the count to
    // refuse the chain.
    void signaler(uint32_t index, const ii* objet)
    {
        ++erreurs;
        if (r) superview_rapport_ecrire(r, index, objet, false);
    }

    // Keeps the list sorted by table object, with one entry per table. A table met again keeps its
    // lowest level and gathers the flag: reached one-to-one at level 2, then one-to-many at level
    // 1, it ends with level 1 and flag 1.
    void noter(const ii& table, int32_t niveau, bool un_n)
    {
        if (!cote) return;
        auto it = std::lower_bound(cote->begin(), cote->end(), table.objet,
                                   [](const superview_cote& x, db_objet o) { return x.table.objet < o; });
        if (it != cote->end() && it->table.objet == table.objet) {
            it->niveau = std::min(it->niveau, niveau);
            it->flag |= un_n ? 1u : 0u;
            return;
        }
        superview_cote x;
        x.table = table;
        x.niveau = niveau;
        x.flag = un_n ? 1 : 0;
        cote->insert(it, x);
    }

    /* Answers whether T was reached one-to-many. */
    bool visiter(const ii& t, const ii& d, bool parent_un_n, int32_t niveau)
    {
        // The master counts as one-to-many, so it can start the chain and can also be the whole of
        // it.
        bool un_n = true;
        if (!nul(d)) {
            un_n = maximum(b, d) > 1;
            // Once the path has gone through a one-to-one relation, a one-to-many below it cannot
            // extend the chain. It is reported, then treated as one-to-one so that the walk can go
            // on and find further faults.
            if (un_n && !parent_un_n) {
                signaler(R_UN_N_SOUS_UN_UN, &d);
                un_n = false;
            }
        }
        // Stops the recursion when the table is already on the current path. Coming back through a
        // one-to-many relation is a fault; through a one-to-one it just ends this branch. The
        // return comes before the push, so chemin stays balanced.
        for (const pas& p : chemin)
            if (meme(p.table, t)) {
                if (un_n && !nul(d)) signaler(R_CYCLE, &t);
                return false;
            }
        // The level grows only across a one-to-many relation: master 0, its detail 1, and a table
        // tied one-to-one to that detail stays at 1.
        const int32_t niv = niveau + (un_n && !nul(d) ? 1 : 0);
        noter(t, niv, un_n);
        chemin.push_back(pas{t, d, niv});
        // The opposite direction of the relation just followed, skipped below so that the walk
        // does not go straight back to the parent. A second relation to the same parent is still
        // followed and meets the path test above.
        const ii retour = nul(d) ? aucun() : suivre(b, d, "direction", "le_direction_src");
        bool suite_un_n = false;
        for (const ii& x : voisins(b, &t, attr("table", "les_direction"))) {
            if (meme(x, retour)) continue;
            // A table of the one-to-many chain may not serve as the source of derived copies, so
            // this is a fault there. On a one-to-one table the direction is merely skipped.
            if (porte_copie_source(x)) {
                if (un_n) signaler(R_ANCRE_SOURCE, &t);
                continue;
            }
            const ii autre = suivre(b, x, "direction", "le_table_etran");
            if (nul(autre)) continue;
            if (visiter(autre, x, un_n, niv)) suite_un_n = true;
        }
        // A one-to-many table with no one-to-many table below it is the end of a chain. The first
        // end saves the path; another end means the master branches into two chains, for example
        // two separate details under one master.
        if (un_n && !suite_un_n) {
            if (!trouve) {
                if (erreurs == 0) resultat = chemin;
            } else {
                signaler(R_DEUX_CHAINES, nullptr);
            }
            // Set even when earlier faults kept the path from being saved, so that a second chain
            // end is still reported.
            trouve = true;
        }
        chemin.pop_back();
        return un_n;
    }
};

/* ---- the checks of one SuperView ---- */

struct verification {
    // The connection holds the results the checks share: the chain, the columns and the report.
    // The methods change them in place, so their order of calls matters.
    newera_connexion* c;
    bd_base* b;

    void signaler(uint32_t index, const ii* objet, bool code)
    {
        superview_rapport_ecrire(&c->rapport, index, objet, code);
    }

    // The entry at index sauf is left out, otherwise an entry would clash with its own alias.
    bool alias_pris(const std::string& a, size_t sauf)
    {
        for (size_t i = 0; i < c->chaine.size(); ++i)
            if (i != sauf && c->chaine[i].alias == a) return true;
        return false;
    }

    /* Alias, uniqueness, coded name and existence of a chain entry. */
    void table_verifier(size_t i)
    {
        superview_chainon& e = c->chaine[i];
        if (!table_alias(c, b, &e.table, &e.alias)) signaler(R_ALIAS_TABLE, &e.table, false);
        // An empty alias has already been reported or has nothing to compare, so it is not made
        // unique.
        if (!e.alias.empty()) alias_unique(&e.alias, c->max_table, [&](const std::string& a) { return alias_pris(a, i); });
        if (!table_nom_code(c, b, &e.table, &e.owner, &e.nom)) {
            signaler(R_CODE_TABLE, &e.table, true);
        } else if (c->connecte) {
            // Asks the database only when a coded name could be built and a connection exists.
            // Exactly one match passes; none and several are separate faults.
            const int n = newera_tables_compter(c, e.owner, e.nom);
            if (n == 0) signaler(R_TABLE_ABSENTE, &e.table, true);
            if (n > 1) signaler(R_TABLE_MULTIPLE, &e.table, true);
        }
    }

    superview_chainon* entree(const ii& cle)
    {
        for (superview_chainon& e : c->chaine)
            if (nul(cle) ? nul(e.direction) : meme(e.direction, cle)) return &e;
        return nullptr;
    }

    bool est_copie(const ii& colonne) { return vrai(b, colonne, "colonne", "est_deriv_cpy"); }

    /* `liste`: 0 for a join or key column, 1 for a listed one, -1 for a hidden
    ** one; a listed column takes the next position when it enters. */
    void colonne_ajouter(const ii& colonne, const ii& cle_table, const ii& listee, int32_t liste)
    {
        // A column is identified together with the relation that reached its table, so one table
        // reached by two relations can enter its columns twice. A repeat leaves before nb_listees
        // moves, so no position is used up.
        for (const superview_colonne& x : c->colonnes)
            if (meme(x.colonne, colonne) && (nul(cle_table) ? nul(x.cle_table) : meme(x.cle_table, cle_table))) return;
        superview_colonne n;
        n.colonne = colonne;
        n.cle_table = cle_table;
        n.listee = listee;
        // Hidden columns use up a position too, but carry it as a negative number. With two
        // columns already counted, the next gets 3 if visible and -3 if hidden; a join or key
        // column gets 0 and leaves the counter alone.
        const int32_t sequence = liste == 0 ? 0 : int32_t(++c->nb_listees) * liste;
        n.sequence = sequence;
        ii membre{};
        n.cle = cle_primaire_membre_est(&colonne, &membre) ? 1 : 0;
        // The alias comes from the listed column, while the coded name further down comes from the
        // column that really holds the data. For a derived copy these are two different columns.
        if (!colonne_nom(c, b, &listee, false, &n.alias)) {
            signaler(R_ALIAS_COLONNE, &listee, false);
        } else {
            // The test is a binary search, so it depends on the columns being sorted by alias.
            const bool change = alias_unique(&n.alias, c->max_colonne, [&](const std::string& a) {
                auto it = std::lower_bound(c->colonnes.begin(), c->colonnes.end(), a,
                                           [](const superview_colonne& x, const std::string& y) { return x.alias < y; });
                return it != c->colonnes.end() && it->alias == a;
            });
            // A changed alias is a fault only for a column with a position; join and key columns
            // are renamed without a report.
            if (change && sequence != 0) signaler(R_ALIAS_DOUBLE, &listee, false);
        }
        if (!colonne_nom(c, b, &colonne, true, &n.nom_code)) signaler(R_CODE_COLONNE, &colonne, true);
        // Inserting at the upper bound keeps the alias order that the search above needs.
        auto it = std::upper_bound(c->colonnes.begin(), c->colonnes.end(), n.alias,
                                   [](const std::string& a, const superview_colonne& x) { return a < x.alias; });
        c->colonnes.insert(it, n);
    }

    /* The entry a copy's source table has, added after level `courant` when new. */
    size_t entree_source(const ii& source, const ii& direction, size_t courant)
    {
        // Copies that use the same relation share one chain entry, so its table is verified once.
        for (size_t i = 0; i < c->chaine.size(); ++i)
            if (meme(c->chaine[i].direction, direction)) return i;
        // Taken as a copy because the insertion below may move the vector's elements.
        const superview_chainon cour = c->chaine[courant];
        superview_chainon n;
        n.table = table_de(b, source);
        n.direction = direction;
        n.direction_maitre = cour.direction;
        n.niveau = cour.niveau + 1;
        n.tete = direction;
        n.recherche = true;
        // The chain is ordered by level, and the new entry goes after the others of its own level.
        // With levels 0, 1, 2 and a source below level 0, the new entry has level 1 and lands at
        // index 2.
        size_t place = c->chaine.size();
        for (size_t i = 0; i < c->chaine.size(); ++i)
            if (c->chaine[i].niveau > n.niveau) {
                place = i;
                break;
            }
        // Joins an existing level by taking over its head and name; otherwise the source table is
        // the head of its own level.
        for (size_t i = 0; i < place; ++i)
            if (c->chaine[i].niveau == n.niveau) {
                n.tete = c->chaine[i].tete;
                n.nom_niveau = c->chaine[i].nom_niveau;
                break;
            }
        // The place is after the current entry, whose level is lower, so the caller's index stays
        // valid and the loop in superview_verifier_contenu still reaches the new entry.
        c->chaine.insert(c->chaine.begin() + std::ptrdiff_t(place), n);
        // The pass that verifies the chain's tables has already run, so the added entry is
        // verified here.
        table_verifier(place);
        return place;
    }

    /* A derived copy is listed as its source column, followed from copy to
    ** copy into the tables the sources belong to. */
    void source_ajouter(const ii& listee, size_t courant, int32_t liste)
    {
        ii col = listee;
        /* Copies chain through distinct tables; the bound only stops a damaged model. */
        for (int pas = 0; pas < 64; ++pas) {
            ii source = aucun(), direction = aucun();
            // Looks for the column's membership in a copy-target combination. The counterpart of
            // that member gives the source column, and the combination gives the relation leading
            // to its table.
            for (const ii& m : voisins(b, &col, attr("colonne", "les_comb_coln"))) {
                const ii k = suivre(b, m, "comb_coln", "le_combinaison");
                if (lire_entier(b, &k, attr("combinaison", "categorie")) != CLE_COPIE_CIBLE) continue;
                const ii cv = suivre(b, m, "comb_coln", "le_comb_coln_cv");
                if (nul(cv)) continue;
                source = suivre(b, cv, "comb_coln", "le_colonne");
                direction = suivre(b, k, "combinaison", "le_direction");
                break;
            }
            if (nul(source) || nul(direction)) {
                signaler(R_SANS_SOURCE, &col, false);
                return;
            }
            // The next hop starts from the entry of this source, so a copy of a copy puts its
            // table one level deeper again.
            courant = entree_source(source, direction, courant);
            if (!est_copie(source)) {
                // The end of the copies holds the data, but the first column stays the listed one
                // and provides the alias.
                colonne_ajouter(source, c->chaine[courant].direction, listee, liste);
                return;
            }
            col = source;
        }
        signaler(R_SANS_SOURCE, &col, false);
    }

    /* The join columns of the relation that joins the entry's table to its master. */
    void jointures_verifier(size_t i)
    {
        const superview_chainon e = c->chaine[i];
        // The master has no relation above it, hence nothing to join.
        if (nul(e.direction)) return;
        const ii d = e.direction, inverse = suivre(b, d, "direction", "le_direction_src");
        // The relation may have been followed from either side. The foreign key is read on the
        // child side and the identifying key on the parent's table, whichever side the walk came
        // from.
        const ii enfant = vrai(b, d, "direction", "est_enfant") ? d : inverse;
        const ii parent = meme(enfant, d) ? inverse : d;
        // Gives a join column the relation under which its table stands in the chain: this entry's
        // own, or its master's for the table above.
        auto cle_de = [&](const ii& table) { return meme(table, e.table) ? e.direction : e.direction_maitre; };
        std::vector<ii> colonnes;
        if (!vrai(b, d, "direction", "est_non_cle")) {
            ii fk{}, pk{};
            if (cle_get_par_genre(&enfant, CLE_ETRANGERE, &fk))
                for (const ii& m : voisins(b, &fk, attr("combinaison", "les_comb_coln")))
                    colonnes.push_back(suivre(b, m, "comb_coln", "le_colonne"));
            const ii t_parent = suivre(b, parent, "direction", "le_table");
            // Without foreign key columns the parent key is not added, so the list stays empty and
            // the missing join is reported.
            if (!colonnes.empty() && cle_trouver(&pk, &t_parent, CLE_IDENTIFIANTE, 0) == 0)
                for (const ii& m : voisins(b, &pk, attr("combinaison", "les_comb_coln")))
                    colonnes.push_back(suivre(b, m, "comb_coln", "le_colonne"));
        } else {
            // A relation not based on keys keeps its column pairs on the connector. They are taken
            // in sequence order, both columns of a pair together.
            const ii connecteur = suivre(b, d, "direction", "le_connecteur");
            std::vector<std::pair<uint32_t, ii>> rel;
            for (const ii& x : voisins(b, &connecteur, attr("connecteur", "les_rel_coln")))
                rel.push_back({lire_entier(b, &x, attr("rel_coln", "sequence")), x});
            std::stable_sort(rel.begin(), rel.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            for (const auto& [s, x] : rel)
                for (const char* a : {"le_colonne1", "le_colonne2"}) colonnes.push_back(suivre(b, x, "rel_coln", a));
        }
        // Links that lead nowhere are removed first, so a relation with nothing but such links
        // counts as having no join.
        colonnes.erase(std::remove_if(colonnes.begin(), colonnes.end(), [](const ii& x) { return nul(x); }), colonnes.end());
        if (colonnes.empty()) {
            signaler(R_SANS_JOINTURE, &d, false);
            return;
        }
        for (const ii& col : colonnes) {
            // A derived column cannot take part in a join. It is reported, and the remaining
            // columns are still added.
            if (est_copie(col)) {
                signaler(R_JOINTURE_DERIVEE, &col, false);
                continue;
            }
            colonne_ajouter(col, cle_de(table_de(b, col)), col, 0);
        }
    }

    void colonnes_lister(size_t i)
    {
        // Works on a copy because source_ajouter may insert entries into the chain during the
        // loop.
        const superview_chainon e = c->chaine[i];
        // Only a chain table that heads its level lists its columns. A lookup table gives just its
        // primary key columns here, at position 0; its other columns come in through the copies
        // that use them.
        const bool tete = !e.recherche && (nul(e.direction) || meme(e.direction, e.tete));
        std::vector<std::pair<uint32_t, ii>> cols;
        for (const ii& x : voisins(b, &e.table, attr("table", "les_colonne")))
            cols.push_back({lire_entier(b, &x, attr("colonne", "sequence")), x});
        // Positions are handed out in the order of this loop, so the columns must be sorted by
        // their sequence first.
        std::stable_sort(cols.begin(), cols.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [s, col] : cols) {
            if (!tete) {
                ii m{};
                if (cle_primaire_membre_est(&col, &m)) colonne_ajouter(col, e.direction, col, 0);
                continue;
            }
            // A column without an extension record counts as visible.
            ii ext = suivre(b, col, "colonne", "le_svw_colext");
            const bool cache = !nul(ext) && vrai(b, ext, "svw_colext", "is_hidden");
            const int32_t liste = cache ? -1 : 1;
            if (est_copie(col)) source_ajouter(col, i, liste);
            else colonne_ajouter(col, e.direction, col, liste);
        }
    }

    void niveaux_nommer()
    {
        std::vector<std::string> donnes;
        for (size_t i = 0; i < c->chaine.size(); ++i) {
            superview_chainon& e = c->chaine[i];
            // Compares with the previous entry only, which is enough because the chain is ordered
            // by level.
            if (i > 0 && c->chaine[i - 1].niveau == e.niveau) {
                e.tete = c->chaine[i - 1].tete;
                e.nom_niveau = c->chaine[i - 1].nom_niveau;
                continue;
            }
            e.tete = e.direction;
            e.nom_niveau = lire_texte(b, &e.table, attr("table", "svw_levelname"));
            // Falls back on the table's alias, so table_verifier must have run on the entry
            // before.
            if (e.nom_niveau.empty()) e.nom_niveau = e.alias;
            // A level name may have at most 32 characters and must differ from those of the levels
            // above it.
            if (e.nom_niveau.size() > 32 || std::find(donnes.begin(), donnes.end(), e.nom_niveau) != donnes.end())
                signaler(R_NIVEAU, &e.table, false);
            donnes.push_back(e.nom_niveau);
        }
    }
};

std::string nom_local(bd_base* b, const ii& schema) { return lire_texte(b, &schema, attr("repres_velq", "s_nom_local")); }

void message(uint32_t index, bd_base* b, const ii* schema)
{
    const std::string t = texte_schema(liste(NE_LISTE_MESSAGES, index), b, schema);
    dlg_alerte2(ctx(), nullptr, t.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK, REP_OK);
}

}  // namespace

/* ---- the report ---- */

void superview_rapport_ecrire(newera_rapport* r, uint32_t index, const ii* objet, bool code)
{
    // Set before the silent case returns, so a caller that wants no output can still read the
    // outcome from the flags.
    r->flags |= RAPPORT_ERREURS;
    if (r->flags & RAPPORT_MUET) return;
    contexte_module* x = ctx();
    // The report opens at the first fault, so a faultless run shows none. If opening fails, the
    // line is lost but the fault stays recorded, and the next fault tries again.
    if (!r->ouvert) {
        const std::string titre =
            texte_schema(liste(NE_LISTE_RAPPORT, (r->flags & RAPPORT_SCHEMA_DB) ? R_TITRE_DB : R_TITRE_SV), r->base, r->schema);
        if (es_ouvrir2(x, nullptr, &r->flux, ES_RAPPORT, (r->flags & RAPPORT_FLUX) ? 10240 : 10241, nullptr,
                       titre.c_str()) != 0)
            return;
        r->ouvert = true;
        es_ecrire_fmt(x, &r->flux, "%0$n", titre.c_str());
    }
    const std::string d = description(r->base, objet, code);
    es_ecrire_fmt(x, &r->flux, liste(NE_LISTE_RAPPORT, index).c_str(), d.c_str());
}

void superview_rapport_fermer(newera_rapport* r)
{
    // Does nothing on a report that was never opened or is already closed, so clean-up paths can
    // call it freely.
    if (!r->ouvert) return;
    r->ouvert = false;
    es_fermer2(ctx(), &r->flux);
}

int newera_tables_compter(newera_connexion* c, const std::string& owner, const std::string& nom)
{
    // The statement is shared by successive calls; its cursor is closed before the query and again
    // after the last row so that it can be used anew.
    sql_free_stmt(c->stmt, SQL_CLOSE);
    // An empty owner is passed as null, which leaves the search open to tables of other owners.
    sql_erreur_verifier(c, c->stmt,
                        sql_tables(c->stmt, nullptr, 0, owner.empty() ? nullptr : owner.c_str(),
                                   owner.empty() ? int16_t(0) : int16_t(SQL_NTS), nom.c_str(), SQL_NTS, nullptr, 0));
    int n = 0;
    for (sql_retour r; (r = sql_fetch(c->stmt)) != SQL_NO_DATA_FOUND; ++n) sql_erreur_verifier(c, c->stmt, r);
    sql_free_stmt(c->stmt, SQL_CLOSE);
    return n;
}

std::vector<superview_chainon> superview_tables_collecter(bd_base* b, const ii* superview,
                                                           std::vector<superview_cote>* cote, newera_rapport* r)
{
    std::vector<ii> maitres;
    for (const ii& t : voisins(b, superview, attr("repres_velq", "les_table")))
        if (vrai(b, t, "table", "est_maitresse")) maitres.push_back(t);
    // None and several masters are the same fault. Without a report the caller just gets an empty
    // chain.
    if (maitres.size() != 1) {
        if (r) superview_rapport_ecrire(r, R_MAITRE, nullptr, false);
        return {};
    }
    marche m;
    m.b = b;
    m.r = r;
    m.cote = cote;
    m.visiter(maitres[0], aucun(), true, 0);
    std::vector<superview_chainon> chaine;
    // One fault anywhere in the walk discards the whole chain, even if a path was saved before it
    // was found.
    if (m.erreurs) return chaine;
    for (size_t i = 0; i < m.resultat.size(); ++i) {
        superview_chainon e;
        e.table = m.resultat[i].table;
        e.direction = m.resultat[i].direction;
        // Each table of the chain hangs from the one before it. For the first detail this is null
        // too, since the master's own direction is null.
        e.direction_maitre = i ? m.resultat[i - 1].direction : aucun();
        e.tete = e.direction;
        e.niveau = m.resultat[i].niveau;
        chaine.push_back(e);
    }
    return chaine;
}

int superview_verifier_contenu(newera_connexion* c, bool interactif, bool mode_rapport)
{
    bd_base* b = c->base;
    const meta_attr* genere = attr("repres_velq", "s_cle_genere");
    // Joins and copies are read from the key combinations, so the keys must have been generated.
    // If they are not, one silent generation is tried when the schema has a window; failing that,
    // the result is 0 with no report or message.
    if (!lire_entier(b, &c->schema, genere)) {
        if (fen_repres* f = fen_repres_de_repres(b, &c->schema)) fk_generer_silencieux(f, 2);
        if (!lire_entier(b, &c->schema, genere)) return 0;
    }
    c->rapport = newera_rapport{};
    c->rapport.base = b;
    // The report points into the connection itself, so the connection must stay in place while the
    // report is in use.
    c->rapport.schema = &c->schema;
    c->rapport.flags = mode_rapport ? uint32_t(RAPPORT_FLUX) : 0u;
    c->chaine.clear();
    c->colonnes.clear();
    c->nb_listees = 0;
    const std::string nom = nom_local(b, c->schema);
    verification v{c, b};
    {
        attente_garde attente;
        try {
            erreur_cadre cadre(ctx());
            if (nom.size() > 32) v.signaler(R_NOM_SV, nullptr, false);
            c->chaine = superview_tables_collecter(b, &c->schema, nullptr, &c->rapport);
            if (!c->chaine.empty()) {
                // Every alias must be settled before the levels are named, since a level may take
                // its table's alias, and the level heads must be known before columns are listed.
                for (size_t i = 0; i < c->chaine.size(); ++i) v.table_verifier(i);
                v.niveaux_nommer();
                // The size is read again at each turn because listing columns can add lookup
                // tables, whose own joins and keys must then be handled.
                for (size_t i = 0; i < c->chaine.size(); ++i) {
                    v.jointures_verifier(i);
                    v.colonnes_lister(i);
                }
            }
        } catch (const erreur_qor&) {
            // Closes the report and drops the partial results before passing the error on, so the
            // caller is not left with half a chain.
            superview_rapport_fermer(&c->rapport);
            c->chaine.clear();
            c->colonnes.clear();
            throw;
        }
    }
    // The flag decides, not the chain: an overlong name or a bad column makes the SuperView
    // invalid even when the chain was built.
    const bool valide = !(c->rapport.flags & RAPPORT_ERREURS);
    if (!valide) {
        message(interactif ? M_ERREURS : M_ERREURS_GENERATION, b, &c->schema);
        superview_rapport_fermer(&c->rapport);
    } else if (interactif) {
        message(M_VALIDE, b, &c->schema);
    }
    // The chain and columns survive only a successful call that is not interactive, where the
    // caller can go on to use them.
    if (!valide || interactif) {
        c->chaine.clear();
        c->colonnes.clear();
    }
    return valide ? 1 : 0;
}

int schema_db_verifier(newera_connexion* c)
{
    bd_base* b = c->base;
    c->rapport = newera_rapport{};
    c->rapport.base = b;
    c->rapport.schema = &c->schema_db;
    // Selects the title used for a database schema; the same line formats serve both kinds of
    // report.
    c->rapport.flags = RAPPORT_SCHEMA_DB;
    verification v{c, b};
    {
        attente_garde attente;
        try {
            erreur_cadre cadre(ctx());
            for (const ii& t : voisins(b, &c->schema_db, attr("repres_velq", "les_table"))) {
                std::string owner, nom;
                if (!table_nom_code(c, b, &t, &owner, &nom)) {
                    v.signaler(R_CODE_TABLE, &t, true);
                    continue;
                }
                // Without a connection only the names are checked.
                if (c->connecte) {
                    const int n = newera_tables_compter(c, owner, nom);
                    if (n != 1) {
                        v.signaler(n == 0 ? R_TABLE_ABSENTE : R_TABLE_MULTIPLE, &t, true);
                        // The columns of a table that is absent or ambiguous are not checked,
                        // which avoids a run of faults with one cause.
                        continue;
                    }
                }
                for (const ii& col : voisins(b, &t, attr("table", "les_colonne"))) {
                    // Derived copies are passed over, as a SuperView uses the coded name of their
                    // source column instead.
                    if (v.est_copie(col)) continue;
                    std::string code;
                    if (!colonne_nom(c, b, &col, true, &code)) v.signaler(R_CODE_COLONNE, &col, true);
                }
            }
        } catch (const erreur_qor&) {
            superview_rapport_fermer(&c->rapport);
            throw;
        }
    }
    if (c->rapport.flags & RAPPORT_ERREURS) {
        message(M_ERREURS_SCHEMA, b, &c->schema_db);
        superview_rapport_fermer(&c->rapport);
        return 0;
    }
    return 1;
}

void superview_verifier(bd_base* b, const ii* superview)
{
    // A local connection holds the results, which are dropped on return; the user learns the
    // outcome from the message and the report.
    newera_connexion c;
    c.base = b;
    c.schema = *superview;
    lien(b, superview, attr("repres_velq", "le_repres_velq_su"), &c.schema_db);
    superview_verifier_contenu(&c, true, true);
}
