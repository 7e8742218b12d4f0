/*
** modeller/targethost/commands/synchro_script.cpp  --  the synchronisation's report sections and ALTER script
**
** Called by the integration engine at the end of a successful run, before
** the model's transaction ends: the physical side's differences go to the
** report, then become the delta list (one entry per object to create,
** alter or drop, with the classes of what changed), which is sorted so
** that drops come first and creates follow in dependency order, and is
** written through the target's templates and the library's delta
** callbacks.  Whatever a template or a callback cannot handle is a line of
** the report, never a stop.  Typical load: a few hundred entries; the list
** is a plain vector searched linearly.
**
** Interface (cible_synchro.h):  cible_synchro_script
** Calls:  integ_differences, integ_difference_rapporter, templ_exec_v, the kind rows and
**         hooks of the descriptor, ddl_commentaire_sortir, es_ouvrir_avec_fa2
*/
#include "modeller/targethost/cible_synchro.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"
#include "modeller/targethost/synchro_int.h"

#include "modeller/integration/engine/integ.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/str_dyn.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Entry numbers in the text list LISTE_DDL. SECTION_CADRE is the format into which section() puts
// the other section titles, AUCUNE is the line for a section with nothing to say, and the two
// SCRIPT_ entries feed the file dialog.
enum : uint32_t {
    SECTION_CADRE = 0, SECTION_QOR = 2, SECTION_PHYSIQUE = 3, SECTION_MESSAGES = 4, SECTION_FIN = 5, AUCUNE = 6,
    SCRIPT_TITRE = 9, SCRIPT_NOM = 10,
};
// Holds three formats per object word, one for each status; non_traite works out the entry number.
constexpr uint32_t LISTE_NON_TRAITE = 21672;

// Delta entries and differences carry bare db_objet values, while the hote and bd calls take an
// ii; this makes the bridge. Callers test the identifier for zero themselves where a side may be
// absent.
ii occ(db_objet o)
{
    ii x{};
    ii_poser(&x, o);
    x.type = bd_type_ii();
    return x;
}
const meta_attr* A(const char* c, const char* a) { return hote::attr(c, a); }

/* ---- the report ------------------------------------------------------------------- */

void section(cible_descripteur* d, uint32_t titre)
{
    std::string t = hote::liste(LISTE_DDL, titre);
    es_ecrire_fmt(hote::ctx(), &d->synchro_report, hote::liste(LISTE_DDL, SECTION_CADRE).c_str(), t.c_str());
}
void aucune(cible_descripteur* d) { es_ecrire_fmt(hote::ctx(), &d->synchro_report, hote::liste(LISTE_DDL, AUCUNE).c_str()); }

/* ---- change classes ----------------------------------------------------------------- */

/* The class of a changed attribute: the library's own, else by what it is. */
uint32_t classe(cible_descripteur* d, const meta_attr* a)
{
    // A null attribute gives 0, so the result of a name lookup can be passed in unchecked; ajouter
    // then drops an alter whose class is 0 unless it merges with an existing entry.
    if (!a) return 0;
    // The library's table ends at attribut -1 and other negative values are skipped. The stored
    // value is four times the position in meta_attributs, so 12 designates meta_attributs[3]. The
    // first match wins, and its bits are returned as they are, even if they are 0.
    if (d->attr_change_bits && d->meta_attributs)
        for (const cible_bits_attr* l = d->attr_change_bits; l->attribut != -1; ++l)
            if (l->attribut >= 0 && d->meta_attributs[l->attribut / 4] == a) return l->bits;
    if (!std::strcmp(a->nom, "nom_code")) return SYNCHRO_CLASSE_NOM;
    if (!std::strcmp(a->nom, "notice") && (a->pmcomp == hote::m().table || a->pmcomp == hote::m().colonne))
        return SYNCHRO_CLASSE_NOTICE;
    // A notice on anything but a table or a column also ends here, so it counts as an ordinary
    // change.
    return SYNCHRO_CLASSE_AUTRE;
}

/* The mask of a difference's descriptors, noting in the library's word what kind of change it saw. */
uint32_t masque(cible_descripteur* d, const integ_difference& x)
{
    uint32_t m = 0;
    for (const meta_attr* a : x.descripteurs) {
        uint32_t c = classe(d, a);
        m |= c;
        // These bits follow the attribute and not its class: a changed nom_code has class NOM by
        // default, yet sets SYNCHRO_OPT2_AUTRE. They accumulate in the descriptor over all the
        // differences, so they describe the run and not one object.
        if (!std::strcmp(a->nom, "notice") && a->pmcomp == hote::m().table) d->options2 |= SYNCHRO_OPT2_NOTICE_TABLE;
        else if (!std::strcmp(a->nom, "notice") && a->pmcomp == hote::m().colonne) d->options2 |= SYNCHRO_OPT2_NOTICE_COLONNE;
        else d->options2 |= SYNCHRO_OPT2_AUTRE;
    }
    return m;
}

// Compares by name alone, whatever concept the attribute belongs to; a difference without
// descriptors gives false.
bool change(const integ_difference& x, const char* nom)
{
    return std::any_of(x.descripteurs.begin(), x.descripteurs.end(), [&](const meta_attr* a) { return !std::strcmp(a->nom, nom); });
}

/* ---- the delta list ------------------------------------------------------------------ */

struct liste {
    cible_descripteur* d;
    std::vector<cible_delta> entrees;
    // Entries that cles_index takes out of the list. They produce no statement, but
    // generation::ecrire reports each of them through non_traite.
    std::vector<cible_delta> messages;
    /* The two sides of each key whose category changed: its entry keeps only one, and the
    ** key-index option turns it into an entry on the other. */
    std::vector<std::pair<db_objet, db_objet>> contreparties;   /* physical key, model key */

    /* A create keeps only the model side, a drop only the physical side; alters of one object merge. */
    void ajouter(cible_delta e)
    {
        // The identifier of the other side is cleared here, so callers may pass both. Code that
        // later needs the lost side of a recategorised key has to go through contreparties.
        if (e.statut == CIBLE_DELTA_CREER) e.base = 0;
        if (e.statut == CIBLE_DELTA_DETRUIRE) e.modele = 0;
        if (e.statut != CIBLE_DELTA_MODIFIER) {
            // A create without a model object or a drop without a physical one has nothing to act
            // on and is ignored. Creates and drops are not compared with earlier entries, so
            // adding one twice gives two entries.
            if (e.statut == CIBLE_DELTA_CREER ? !e.modele : !e.base) return;
            entrees.push_back(e);
            return;
        }
        // Two alters are the same when kind and both identifiers agree. A column reached by its
        // own difference and again through its domain thus ends as one entry with the classes of
        // both, and is written once.
        for (cible_delta& x : entrees)
            if (x.statut == e.statut && x.genre == e.genre && x.modele == e.modele && x.base == e.base) {
                x.bits |= e.bits;
                x.flags |= e.flags;
                return;
            }
        // An alter with no class bits would generate nothing, so it does not enter the list.
        if (e.bits) entrees.push_back(e);
    }
};

// An object present at the destination alone, the model, must be created in the database; one with
// differing descriptors is altered; any other operation counts as a drop.
uint32_t statut_de(int32_t operation)
{
    return operation == INTEG_DIFF_DEST ? CIBLE_DELTA_CREER : operation == INTEG_DIFF_DESCR ? CIBLE_DELTA_MODIFIER
                                                                                            : CIBLE_DELTA_DETRUIRE;
}

// Category 0 (primary or unique key) gives CIBLE_INDEX_2, category 1 (foreign key) gives
// CIBLE_INDEX_3, and the rest, including the 3 that categorie_index returns for an index without a
// key, gives CIBLE_INDEX.
int32_t genre_index(uint32_t categorie) { return categorie == 0 ? CIBLE_INDEX_2 : categorie == 1 ? CIBLE_INDEX_3 : CIBLE_INDEX; }

/* The category of an index's key, on the side where it is. */
uint32_t categorie_index(bd_base* db, const ii& index)
{
    ii k{};
    if (!hote::joindre(db, &index, hote::m().index_le_combinaison, &k)) return 3;
    return hote::entier(db, &k, hote::m().combinaison_categorie);
}

// A direction without a connector counts as not enforced by trigger.
bool par_trigger(bd_base* db, const ii& direction)
{
    ii cn{};
    return hote::joindre(db, &direction, hote::m().direction_le_connecteur, &cn) &&
           hote::vrai(db, &cn, hote::m().connecteur_est_par_trig);
}

/* The columns of a domain that lie in the physical schema outside views, each with its model counterpart
** whose domain is the domain's counterpart: alters of kind 8 with class `c`. */
void colonnes_du_domaine(cible_descripteur* d, liste& l, const ii& dom_b, const ii& dom_m, uint32_t c)
{
    const auto& m = hote::m();
    const meta_attr* les_colonne = A("domaine", "les_colonne");
    const meta_attr* ts = A("colonne", "ts_super");
    if (!les_colonne || !ts) return;
    for (const ii& col : hote::voisins(d->phys_db, &dom_b, les_colonne)) {
        ii t{};
        // Columns without a table and columns of views are left out; the next test also drops
        // tables that belong to another schema than the one being synchronised.
        if (!hote::joindre(d->phys_db, &col, m.colonne_le_table, &t) || hote::vrai(d->phys_db, &t, m.table_est_vue)) continue;
        ii r{};
        if (!hote::joindre(d->phys_db, &t, m.table_le_repres_velq, &r) || r.objet != d->phys_schema_ii.objet) continue;
        /* The counterpart is found through the pairing stamp the run wrote. */
        uint64_t cle = synchro_ts_lire(d->phys_db, col, ts);
        // A zero stamp means the run paired this column with nothing. Otherwise the model column
        // must carry that stamp and still belong to dom_m: a column that has moved to another
        // domain is not matched here, its own difference covers it.
        if (!cle) continue;
        for (const ii& cm : hote::voisins(d->db, &dom_m, les_colonne))
            if (bd_get_ts(d->db, &cm) == cle) l.ajouter({cm.objet, col.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, c, 0, 0});
    }
}

// One key difference can give two entries, one for the key and one for its index. The physical
// side is read when there is one, so cat and no describe the key as it stands in the database, and
// the model's key just for a create.
void cle_ajouter(cible_descripteur* d, liste& l, const integ_difference& x, uint32_t statut, uint32_t bits)
{
    const auto& m = hote::m();
    ii km = occ(x.destination), kb = occ(x.source);
    bool cote_b = x.source != 0;
    bd_base* db = cote_b ? d->phys_db : d->db;
    const ii& k = cote_b ? kb : km;
    uint32_t cat = hote::entier(db, &k, m.combinaison_categorie);
    uint32_t no = hote::entier(db, &k, m.combinaison_no_cle);
    // Stays -1 for categories other than 0 and 1: such a combination is a plain index, so it gets
    // no key entry and goes on to the index part.
    int32_t genre = -1;
    if (cat == 0) genre = no == 0 ? CIBLE_CLE_PRIMAIRE : CIBLE_CLE_UNIQUE;
    if (cat == 1) {
        ii dir{};
        // A foreign key enforced by triggers has no constraint in the database, so neither the key
        // nor its index gets an entry.
        if (hote::joindre(db, &k, m.combinaison_le_direction, &dir) && par_trigger(db, dir)) return;
        genre = CIBLE_CLE_ETRANGERE;
    }
    cible_delta e{x.destination, x.source, statut, genre, bits, 0, 0};
    if (statut == CIBLE_DELTA_MODIFIER && x.destination && x.source) {
        uint32_t cat_m = hote::entier(d->db, &km, m.combinaison_categorie);
        if (cat_m != cat) {
            // Only the entry's status is changed below; the local statut remains an alter, so the
            // index part still follows the alter path. The flag is what lets cles_index find this
            // entry, and the pair saved next gives it back the side that ajouter clears.
            e.flags = SYNCHRO_DELTA_CATEGORIE;
            l.contreparties.emplace_back(x.source, x.destination);
            if (cat_m == 0) {
                e.statut = CIBLE_DELTA_DETRUIRE;
                e.genre = hote::entier(d->db, &km, m.combinaison_no_cle) == 0 ? CIBLE_CLE_PRIMAIRE : CIBLE_CLE_UNIQUE;
            } else {
                e.statut = CIBLE_DELTA_CREER;
            }
        }
    }
    if (e.genre >= 0) l.ajouter(e);
    /* The key's index, when the key has one on each side it exists. */
    ii im{}, ib{};
    // An absent side counts as satisfied, while a side that exists must have an index. With the
    // key on both sides and an index on just one of them, no index entry is made.
    bool a_m = !x.destination || hote::joindre(d->db, &km, m.combinaison_le_index, &im);
    bool a_b = !x.source || hote::joindre(d->phys_db, &kb, m.combinaison_le_index, &ib);
    if (!a_m || !a_b) return;
    const meta_attr* membres = m.combinaison_les_comb_coln;
    if (statut == CIBLE_DELTA_MODIFIER) {
        // Of all the changes to a key, its column list is the one that touches the index; a
        // renamed key, for instance, leaves the index alone.
        if (!change(x, "les_comb_coln")) return;
    } else if ((d->options2 & SYNCHRO_OPT2_INDEX_CLE3) && cat != 3) {
        return;
    }
    l.ajouter({im.objet, ib.objet, statut, genre_index(cat), classe(d, membres), 0, 0});
}

// Turns one difference into delta entries by the concept of its object, read on the physical side
// when there is one. Some concepts have no statement of their own and are passed on to an owner: a
// domain to its columns, a tablespace link to its table, index or tablespace, a connector or
// direction to its foreign keys. A concept not named here adds nothing.
void difference_ajouter(cible_descripteur* d, liste& l, const integ_difference& x)
{
    const auto& m = hote::m();
    uint32_t statut = statut_de(x.operation);
    bool cote_b = x.source != 0;
    bd_base* db = cote_b ? d->phys_db : d->db;
    ii o = occ(cote_b ? x.source : x.destination);
    std::string c = hote::concept_de(db, &o);
    // masque also records option bits in the descriptor, so those bits come from alters; creates
    // and drops carry no class.
    uint32_t bits = statut == CIBLE_DELTA_MODIFIER ? masque(d, x) : 0;
    auto simple = [&](int32_t genre) { l.ajouter({x.destination, x.source, statut, genre, bits, 0, 0}); };
    if (c == "rule") simple(CIBLE_RULE);
    else if (c == "defaut") simple(CIBLE_DEFAUT);
    else if (c == "msg_erreur") simple(CIBLE_MESSAGE);
    else if (c == "procedure") simple(CIBLE_PROCEDURE);
    else if (c == "stogroup") simple(CIBLE_STOGROUP);
    else if (c == "tablespace") simple(CIBLE_TABLESPACE);
    else if (c == "database") simple(CIBLE_DATABASE);
    else if (c == "file") simple(CIBLE_FILE);
    else if (c == "sequence") simple(CIBLE_SEQUENCE);
    else if (c == "action") simple(CIBLE_TRIGGER);
    else if (c == "contrainte") simple(CIBLE_CHECK);
    else if (c == "part") simple(CIBLE_PARTITION);
    else if (c == "table") simple(hote::vrai(db, &o, m.table_est_vue) ? CIBLE_VUE : CIBLE_TABLE);
    else if (c == "index") simple(genre_index(categorie_index(db, o)));
    else if (c == "combinaison") cle_ajouter(d, l, x, statut, bits);
    else if (c == "colonne") {
        ii t{};
        // The columns of a view follow from the view's own statement and get no entry.
        if (hote::joindre(db, &o, m.colonne_le_table, &t) && hote::vrai(db, &t, m.table_est_vue)) return;
        if (statut == CIBLE_DELTA_MODIFIER && change(x, "le_domaine") && x.source && x.destination) {
            ii b = occ(x.source), mo = occ(x.destination);
            // Moving a column to another domain adds the base type's class just when the two
            // resulting types differ, so a switch between domains of equivalent type is not taken
            // for a change of type.
            if (!synchro_types_equivalents(d->phys_db, &b, d->db, &mo)) bits |= classe(d, m.domaine_le_type_base);
        }
        simple(CIBLE_COLONNE);
    } else if (c == "domaine") {
        // A library that handles domains as objects gets the domain itself. Otherwise a changed
        // domain becomes alters of the columns that use it, and a created or dropped domain gives
        // no entry, as its columns have their own differences.
        if (d->options2 & CIBLE_OPT2_DOMAINE_DELTA) {
            simple(CIBLE_DOMAINE);
        } else if (statut == CIBLE_DELTA_MODIFIER && x.source && x.destination) {
            bool type = change(x, "le_type_base");
            bool autres = std::any_of(x.descripteurs.begin(), x.descripteurs.end(),
                                      [](const meta_attr* a) { return std::strcmp(a->nom, "le_type_base") != 0; });
            // If le_type_base alone changed, the columns get the base type's class; if just other
            // attributes changed, they get the class of a column's domain link; with both, the two
            // are combined.
            uint32_t cl = (autres ? classe(d, m.colonne_le_domaine) : 0) | (type ? classe(d, m.domaine_le_type_base) : 0);
            colonnes_du_domaine(d, l, occ(x.source), occ(x.destination), cl);
        }
    } else if (c == "valeur_dom") {
        const meta_attr* dom = A("valeur_dom", "le_domaine");
        ii db_dom{}, dm_dom{};
        if (x.source) hote::joindre(d->phys_db, &o, dom, &db_dom);
        if (x.destination) {
            ii om = occ(x.destination);
            hote::joindre(d->db, &om, dom, &dm_dom);
        }
        if (d->options2 & CIBLE_OPT2_DOMAINE_DELTA)
            l.ajouter({dm_dom.objet, db_dom.objet, CIBLE_DELTA_MODIFIER, CIBLE_DOMAINE, classe(d, A("domaine", "les_valeur_dom")), 0, 0});
        else if (db_dom.objet && dm_dom.objet)
            colonnes_du_domaine(d, l, db_dom, dm_dom, classe(d, m.colonne_le_domaine));
    } else if (c == "tab_tabspace" || c == "indx_tabspace" || c == "file_tabspace") {
        const char* lien = c == "tab_tabspace" ? "le_table" : c == "indx_tabspace" ? "le_index" : "le_tablespace";
        const char* coll = c == "tab_tabspace" ? "les_tab_tabspace" : c == "indx_tabspace" ? "les_indx_tabspace" : "les_file_tabspace";
        ii pb{}, pm{};
        if (x.source) hote::joindre(d->phys_db, &o, A(c.c_str(), lien), &pb);
        if (x.destination) {
            ii om = occ(x.destination);
            hote::joindre(d->db, &om, A(c.c_str(), lien), &pm);
        }
        // The owner is taken from the physical side when found there, and pdb must be chosen with
        // it, since an occurrence can be read only in its own database.
        const ii& p = pb.objet ? pb : pm;
        bd_base* pdb = pb.objet ? d->phys_db : d->db;
        int32_t genre = c == "tab_tabspace" ? CIBLE_TABLE : c == "indx_tabspace" ? genre_index(categorie_index(pdb, p)) : CIBLE_TABLESPACE;
        const meta_comp* pc = c == "tab_tabspace" ? m.table : c == "indx_tabspace" ? m.index : m.tablespace;
        const meta_attr* ca = pc ? A(pc->nom, coll) : nullptr;
        l.ajouter({pm.objet, pb.objet, CIBLE_DELTA_MODIFIER, genre, classe(d, ca), 0, 0});
    } else if (c == "connecteur") {
        if (!change(x, "est_par_trig") || !x.source || !x.destination) return;
        ii cm = occ(x.destination);
        bool trig = hote::vrai(d->db, &cm, m.connecteur_est_par_trig);
        // When the model now enforces the link by trigger, the database's foreign keys are
        // dropped, so they are listed on the physical side. When it no longer does, they are
        // created from the model's side.
        bd_base* cdb = trig ? d->phys_db : d->db;
        ii cn = trig ? occ(x.source) : cm;
        for (const ii& dir : hote::voisins(cdb, &cn, A("connecteur", "les_direction")))
            for (const ii& k : hote::voisins(cdb, &dir, A("direction", "les_combinaison")))
                if (hote::entier(cdb, &k, m.combinaison_categorie) == 1)
                    l.ajouter({trig ? 0 : k.objet, trig ? k.objet : 0, trig ? CIBLE_DELTA_DETRUIRE : CIBLE_DELTA_CREER,
                               CIBLE_CLE_ETRANGERE, 0, 0, 0});
    } else if (c == "direction") {
        if (statut != CIBLE_DELTA_MODIFIER || !x.source || !x.destination) return;
        ii dm = occ(x.destination), dbo = occ(x.source);
        if (par_trigger(d->db, dm)) return;
        // Gives the direction's first combination of category 1, or an empty ii, which the test on
        // objet below rejects.
        auto fk = [&](bd_base* b, const ii& dir) {
            for (const ii& k : hote::voisins(b, &dir, A("direction", "les_combinaison")))
                if (hote::entier(b, &k, m.combinaison_categorie) == 1) return k;
            return ii{};
        };
        ii km = fk(d->db, dm), kb = fk(d->phys_db, dbo);
        // The direction's classes go to its foreign key. If the key also has an alter of its own,
        // ajouter merges the two.
        if (km.objet && kb.objet) l.ajouter({km.objet, kb.objet, CIBLE_DELTA_MODIFIER, CIBLE_CLE_ETRANGERE, bits, 0, 0});
    }
}

/* Library option 0x2: a key whose category changed is handled as an index, and the index rows of
** primary and unique keys fold into their key. */
void cles_index(cible_descripteur* d, liste& l)
{
    const auto& m = hote::m();
    std::vector<cible_delta> v;
    for (size_t i = 0; i < l.entrees.size();) {
        // Taken by copy, because the erase below would invalidate a reference. The index is not
        // advanced after an erase, as the next entry has moved into the freed place.
        const cible_delta e = l.entrees[i];
        if (!(e.flags & SYNCHRO_DELTA_CATEGORIE)) {
            ++i;
            continue;
        }
        /* The key's entry becomes the index's: a drop a creation on the model's key, a creation a
        ** drop of the database's. */
        cible_delta n{};
        n.genre = CIBLE_INDEX;
        for (const auto& [b, mo] : l.contreparties)
            if (e.statut == CIBLE_DELTA_DETRUIRE ? b == e.base : mo == e.modele) {
                n.modele = e.statut == CIBLE_DELTA_DETRUIRE ? mo : 0;
                n.base = e.statut == CIBLE_DELTA_DETRUIRE ? 0 : b;
            }
        n.statut = e.statut == CIBLE_DELTA_DETRUIRE ? CIBLE_DELTA_CREER : CIBLE_DELTA_DETRUIRE;
        l.entrees.erase(l.entrees.begin() + long(i));
        if (n.modele || n.base) v.push_back(n);
    }
    for (const cible_delta& n : v) {
        // An entry already present for the same object is overwritten rather than joined by a
        // second one. The tests for non-zero keep the cleared side of n from matching the cleared
        // side of every other create or drop.
        auto it = std::find_if(l.entrees.begin(), l.entrees.end(), [&](const cible_delta& x) {
            return (n.modele && x.modele == n.modele) || (n.base && x.base == n.base);
        });
        if (it != l.entrees.end()) *it = n;
        else l.entrees.push_back(n);
    }
    for (size_t i = 0; i < l.entrees.size();) {
        cible_delta& e = l.entrees[i];
        if (e.genre != CIBLE_INDEX_2) {
            ++i;
            continue;
        }
        if (e.statut != CIBLE_DELTA_MODIFIER) {
            // e refers into entrees, so it has to be copied before the erase. The creation or drop
            // of a key's index leaves the script here and comes back as a report line.
            l.messages.push_back(e);
            l.entrees.erase(l.entrees.begin() + long(i));
            continue;
        }
        ii index = occ(e.modele), k{};
        if (!hote::joindre(d->db, &index, m.index_le_combinaison, &k)) {
            ++i;
            continue;
        }
        auto cle = std::find_if(l.entrees.begin(), l.entrees.end(), [&](const cible_delta& x) {
            return x.modele == k.objet && (x.genre == CIBLE_CLE_PRIMAIRE || x.genre == CIBLE_CLE_UNIQUE);
        });
        if (cle != l.entrees.end()) {
            // The key already has an entry: it takes over the index's classes, so the key is
            // written once for both changes.
            cle->bits |= e.bits;
            l.messages.push_back(e);
            l.entrees.erase(l.entrees.begin() + long(i));
            continue;
        }
        ii kb{};
        ii ib = occ(e.base);
        hote::joindre(d->phys_db, &ib, m.index_le_combinaison, &kb);
        // No entry exists for the key, so the index row is turned into one. Both keys were looked
        // up beforehand because the next lines overwrite the index identifiers they were found
        // from. The physical key may remain 0 if the lookup failed.
        e.genre = hote::entier(d->db, &k, m.combinaison_no_cle) ? CIBLE_CLE_UNIQUE : CIBLE_CLE_PRIMAIRE;
        e.modele = k.objet;
        e.base = kb.objet;
        ++i;
    }
}

/* Drops first (unlisted kinds first, files last), then creates and alters in the listed order. */
void trier(cible_descripteur* d, std::vector<cible_delta>& v)
{
    static const int32_t ORDRE[] = {CIBLE_FILE, CIBLE_STOGROUP, CIBLE_DATABASE, CIBLE_TABLESPACE, CIBLE_RULE,
                                    CIBLE_DEFAUT, CIBLE_DOMAINE, CIBLE_TABLE, CIBLE_COLONNE, CIBLE_CLE_PRIMAIRE};
    for (cible_delta& e : v) {
        const int32_t* f = std::find(std::begin(ORDRE), std::end(ORDRE), e.genre);
        uint32_t p = uint32_t(f - std::begin(ORDRE));
        // With ten listed kinds, drops get 22 to 32 and the others 33 to 43. A table has p = 7, so
        // its drop is 25 and its create 40; a column has p = 8, so its drop, 24, precedes its
        // table's and its create, 41, follows it. An unlisted kind such as an index has p = 10:
        // dropped at 22, created at 43. The list may grow to 32 kinds before 32 - p wraps around.
        e.ordre = e.statut == CIBLE_DELTA_DETRUIRE ? 32 - p : p + 33;
    }
    // The sort must be stable: entries of equal rank keep the order in which they were added or in
    // which the library's hook left them.
    std::stable_sort(v.begin(), v.end(), [](const cible_delta& a, const cible_delta& b) { return a.ordre < b.ordre; });
    /* New columns of one table in their sequence order, among the places they hold. */
    const auto& m = hote::m();
    auto nouvelle_colonne = [](const cible_delta& e) { return e.statut == CIBLE_DELTA_CREER && e.genre == CIBLE_COLONNE; };
    // The positions that new columns occupy are kept and refilled from the reordered list, so no
    // other entry moves. Columns T1.c2, T2.a, T1.c1 come back as T1.c1, T1.c2, T2.a.
    std::vector<size_t> places;
    for (size_t i = 0; i < v.size(); ++i)
        if (nouvelle_colonne(v[i])) places.push_back(i);
    std::vector<cible_delta> cols;
    for (size_t i : places) cols.push_back(v[i]);
    auto table_de = [&](const cible_delta& e) {
        ii c = occ(e.modele), t{};
        hote::joindre(d->db, &c, m.colonne_le_table, &t);
        return t.objet;
    };
    auto seq = [&](const cible_delta& e) {
        ii c = occ(e.modele);
        return hote::entier(d->db, &c, m.colonne_sequence);
    };
    /* Grouped by table in the order the tables first appear, each group in sequence order. */
    std::vector<db_objet> tables;
    for (const cible_delta& e : cols)
        if (std::find(tables.begin(), tables.end(), table_de(e)) == tables.end()) tables.push_back(table_de(e));
    std::vector<cible_delta> ranges;
    for (db_objet t : tables) {
        std::vector<cible_delta> g;
        for (const cible_delta& e : cols)
            if (table_de(e) == t) g.push_back(e);
        std::stable_sort(g.begin(), g.end(), [&](const cible_delta& a, const cible_delta& b) { return seq(a) < seq(b); });
        ranges.insert(ranges.end(), g.begin(), g.end());
    }
    // ranges has as many elements as places, because each column falls into exactly one table
    // group, a column whose table is not found going to the group of object 0.
    for (size_t i = 0; i < places.size(); ++i) v[places[i]] = ranges[i];
}

/* ---- generation ----------------------------------------------------------------------- */

struct generation {
    cible_descripteur* d;
    std::vector<std::pair<db_objet, std::string>> renommes;   /* physical occurrence, new coded name */

    void non_traite(const cible_delta& e)
    {
        char mot[241] = "";
        int32_t w = cible_mot_objet(d, mot, sizeof mot, e.genre, 0);
        // A dropped object exists just in the physical schema, so its name is read there; the same
        // goes for an entry without a model side.
        bool base = e.statut == CIBLE_DELTA_DETRUIRE || !e.modele;
        bd_base* db = base ? d->phys_db : d->db;
        ii o = occ(base ? e.base : e.modele);
        std::string nom = hote::texte(db, &o, hote::attr_de(db, &o, "nom_code"));
        if (nom.empty()) nom = hote::texte(db, &o, hote::attr_de(db, &o, "nom"));
        // Each object word owns three consecutive formats: word 4 with status 1 reads entry 13. A
        // negative word index falls back to the first group, and a status above 2 uses the third
        // format.
        std::string f = hote::liste(LISTE_NON_TRAITE, uint32_t(3 * std::max(w, 0)) + std::min<uint32_t>(e.statut, 2));
        es_ecrire_fmt(hote::ctx(), &d->synchro_report, f.c_str(), mot, nom.c_str());
    }

    void executer(const char* gabarit, bd_base* db, db_objet o, int32_t nb = 0, const char* const* args = nullptr)
    {
        ii x = occ(o);
        templ_exec_v(&d->templ, &d->out, gabarit, db, &x, 0, d, nb, args);
    }
    // Rows of the delta table may leave a template name null; that counts as a missing template
    // and leads to a report line.
    bool existe(const char* gabarit) { return gabarit && templ_exists(&d->templ, gabarit); }

    void renommer(const cible_table_delta& r, const cible_delta& e)
    {
        ii om = occ(e.modele), ob = occ(e.base);
        std::string nom = hote::texte(d->db, &om, hote::attr_de(d->db, &om, "nom_code"));
        const char* args[1] = {nom.c_str()};
        // The statement is generated while the physical occurrence still has its old name; the new
        // one travels as the template's argument. Writing the name first would lose the old one.
        executer(r.renommer, d->phys_db, e.base, 1, args);
        /* Later statements name the object as it is now called. */
        if (const meta_attr* a = hote::attr_de(d->phys_db, &ob, "nom_code")) {
            hote::ecrire_texte(d->phys_db, ob, a, nom);
            renommes.emplace_back(e.base, nom);
        }
    }

    // Writes one entry in fixed stages: an early rename if the row asks for it, then the library's
    // callback, then the templates. An entry that a stage cannot handle goes to non_traite, and
    // the run continues.
    void entree(cible_delta& e)
    {
        if (e.genre < 0 || e.genre >= CIBLE_NB_LIGNES_DELTA || !d->delta_table) {
            non_traite(e);
            return;
        }
        const cible_table_delta& r = d->delta_table[e.genre];
        bool renomme = e.statut == CIBLE_DELTA_MODIFIER && (e.bits & SYNCHRO_CLASSE_NOM);
        bool renomme_fait = false;
        // Renaming first lets the callback and the templates after it work with the new name. It
        // is pointless when another change will have the object dropped and created again, hence
        // the last condition.
        if (renomme && (r.mode & CIBLE_DELTA_RENOMMER_DABORD) && existe(r.renommer) &&
            (!(e.bits & SYNCHRO_CLASSE_AUTRE) || !(r.mode & CIBLE_DELTA_RECREER_MODIFIE))) {
            renommer(r, e);
            renomme_fait = true;
        }
        if (r.rappel) {
            ii b = occ(e.base), m = occ(e.modele);
            int32_t x = r.rappel(d, e.base ? &b : nullptr, e.modele ? &m : nullptr);
            // The callback returns 0 when it has dealt with the entry, 2 when it cannot be
            // handled, and anything else to go on with the templates. A rename already written
            // stays in the script in all three cases.
            if (x == 0) return;
            if (x == 2) {
                non_traite(e);
                return;
            }
        }
        if (e.statut == CIBLE_DELTA_CREER || e.statut == CIBLE_DELTA_DETRUIRE) {
            bool creer = e.statut == CIBLE_DELTA_CREER;
            const char* g = creer ? r.creer : r.detruire;
            if (!existe(g)) non_traite(e);
            else executer(g, creer ? d->db : d->phys_db, creer ? e.modele : e.base);
            return;
        }
        if (!(e.bits & SYNCHRO_CLASSES)) return;
        // Computed again because d->delta_current points at this entry during the callback, which
        // may have changed its bits.
        renomme = (e.bits & SYNCHRO_CLASSE_NOM) != 0;
        bool autre = (e.bits & SYNCHRO_CLASSE_AUTRE) != 0;
        if ((autre && (r.mode & CIBLE_DELTA_RECREER_MODIFIE)) || (renomme && (r.mode & CIBLE_DELTA_RECREER_RENOMME))) {
            // Both templates are checked before either is run, so that the script does not drop an
            // object it cannot create again.
            if (!existe(r.detruire) || !existe(r.creer)) {
                non_traite(e);
                return;
            }
            executer(r.detruire, d->phys_db, e.base);
            executer(r.creer, d->db, e.modele);
            return;
        }
        bool modifier = (e.bits & (SYNCHRO_CLASSE_AUTRE | SYNCHRO_CLASSE_NOTICE)) != 0;
        // Rename and alter are likewise checked together: if one needed template is missing,
        // neither is written and the object is reported, apart from a rename done earlier.
        if ((renomme && !renomme_fait && !existe(r.renommer)) || (modifier && !existe(r.modifier))) {
            non_traite(e);
            return;
        }
        // The rename precedes the alter because the alter is generated from the model occurrence,
        // which bears the new name.
        if (renomme && !renomme_fait) renommer(r, e);
        if (modifier) executer(r.modifier, d->db, e.modele);
    }

    void ecrire(const std::vector<cible_delta>& messages)
    {
        contexte_module* ctx = hote::ctx();
        if (d->root_id == 54 && d->dbms_id > 90 && existe("use_database_i")) {
            std::vector<ii> bases = hote::voisins(d->db, &d->schema_ii, hote::m().schema_les_database);
            // Comes before the header, and uses the first database of the schema; a schema without
            // one gets no such statement.
            if (!bases.empty()) executer("use_database_i", d->db, bases.front().objet);
        }
        if (existe("ddl_header")) executer("ddl_header", d->db, d->schema_ii.objet);
        /* Callbacks may add entries behind the one being written: the list is read again each step. */
        for (uint32_t i = 0; i < vec_get_nb(ctx, d->delta_list); ++i) {
            cible_delta e{};
            vec_trf(ctx, d->delta_list, i, &e);
            // The callbacks see the entry through this pointer to a local copy. It is reset at the
            // end of each step, before the copy goes out of scope, and the copy is written back
            // below so that their changes persist.
            d->delta_current = &e;
            a_la_sortie courant([&] { d->delta_current = nullptr; });
            entree(e);
            // The size is tested again, since a callback may have shortened the list in the
            // meantime.
            if (i < vec_get_nb(ctx, d->delta_list)) vec_trf(ctx, d->delta_list, i, &e, VEC_ECRIRE);
        }
        // Foreign keys and triggers of new tables wait for a second pass, when the creates have
        // been written: a foreign key may refer to a table that comes later in the list. Views get
        // triggers alone.
        for (uint32_t i = 0; i < vec_get_nb(ctx, d->delta_list); ++i) {
            cible_delta e{};
            vec_trf(ctx, d->delta_list, i, &e);
            if (e.statut != CIBLE_DELTA_CREER || (e.genre != CIBLE_TABLE && e.genre != CIBLE_VUE)) continue;
            if (e.genre == CIBLE_TABLE && existe("add_all_fks")) executer("add_all_fks", d->db, e.modele);
            if (existe("add_all_trigs")) executer("add_all_trigs", d->db, e.modele);
        }
        // The new names are set once more after all entries, so the physical side ends with them
        // whatever was written to those objects in between.
        for (const auto& [o, nom] : renommes) {
            ii x = occ(o);
            if (const meta_attr* a = hote::attr_de(d->phys_db, &x, "nom_code")) hote::ecrire_texte(d->phys_db, x, a, nom);
        }
        for (const cible_delta& e : messages) non_traite(e);
        if (existe("ddl_trailer")) executer("ddl_trailer", d->db, d->schema_ii.objet);
    }
};

/* The script file, asked for; false when the user cancelled. */
bool script_ouvrir(cible_descripteur* d)
{
    contexte_module* ctx = hote::ctx();
    // A script that is already open is used as it is, without asking the user.
    if (es_est_ouvert(&d->out)) return true;
    std::string titre = hote::liste(LISTE_DDL, SCRIPT_TITRE), nom = hote::liste(LISTE_DDL, SCRIPT_NOM);
    fic_attr* types = fic_charger_attr2(ctx, nullptr, LISTE_FICHIERS_SQL);
    a_la_sortie liberer([&] { fic_liberer_attr(ctx, types); });
    return es_ouvrir_avec_fa2(ctx, nullptr, &d->out, ES_FICHIER, ES_F_DEMANDER, nom.c_str(), titre.c_str(), types) == 0;
}

}  // namespace

void cible_synchro_script(cible_descripteur* d)
{
    contexte_module* ctx = hote::ctx();
    // Must come first: the later steps read concepts and attributes through hote::m().
    hote::m_rafraichir();
    const std::vector<integ_difference>& differences = integ_differences();

    /* The model's side was written by the engine as it changed it. */
    if (integ_rapport_changements()) d->options |= SYNCHRO_OPT_MODELE_CHANGE;
    else aucune(d);
    section(d, SECTION_PHYSIQUE);
    integ_rapport_reprendre();
    {
        bd_curseur_attente_debut(ctx);
        a_la_sortie attente([&] { bd_curseur_attente_fin(ctx); });
        for (const integ_difference& x : differences) integ_difference_rapporter(x);
    }
    if (differences.empty()) {
        aucune(d);
        return;
    }
    // Set before the exits for an evaluation and a cancelled dialog, so it says that differences
    // exist, not that a script was written.
    d->options |= SYNCHRO_OPT_SCRIPT_DU;
    /* An evaluation says what differs and writes nothing else. */
    if (d->options & SYNCHRO_OPT_EVALUER) return;
    if (!script_ouvrir(d)) return;

    str_dyn entete = str_dyn_init(ctx, nullptr);
    a_la_sortie entete_liberer([&] { str_dyn_free(ctx, entete); });
    ddl_entete_construire(d, entete, LISTE_DDL);
    ddl_commentaire_sortir(d, str_dyn_get_texte(ctx, entete), CIBLE_LARGEUR_BLOC, 3, 1);
    // Opened ahead of the generation so that the lines from non_traite fall under this title.
    section(d, SECTION_MESSAGES);

    liste l{d, {}, {}};
    vec_allouer(ctx, &d->delta_list, 0, sizeof(cible_delta), 0, 0);
    // Runs on every way out from here on. A stream still open at that point means the normal close
    // was not reached, so the incomplete script is abandoned rather than closed.
    a_la_sortie fin([&] {
        if (d->delta_list) vec_liberer(ctx, d->delta_list);
        d->delta_list = 0;
        d->delta_current = nullptr;
        if (es_est_ouvert(&d->out)) es_abandonner(ctx, &d->out);
    });
    {
        bd_curseur_attente_debut(ctx);
        a_la_sortie attente([&] { bd_curseur_attente_fin(ctx); });
        db_objet domaine_precedent = 0;
        for (const integ_difference& x : differences) {
            /* Consecutive values of one domain change that domain once. */
            bool cote_b = x.source != 0;
            ii o = occ(cote_b ? x.source : x.destination);
            bd_base* db = cote_b ? d->phys_db : d->db;
            if (!std::strcmp(hote::concept_de(db, &o), "valeur_dom")) {
                ii dom{};
                hote::joindre(db, &o, A("valeur_dom", "le_domaine"), &dom);
                // With values of domains A, A, B, A the second is skipped and the last is handled
                // again. Any other concept in between also resets the memory; a repeated alter is
                // then merged by ajouter.
                if (dom.objet && dom.objet == domaine_precedent) continue;
                domaine_precedent = dom.objet;
            } else {
                domaine_precedent = 0;
            }
            difference_ajouter(d, l, x);
        }
        // Has to precede the copy into d->delta_list, as it works on the vector and on the
        // contreparties kept beside it.
        if (d->options2 & SYNCHRO_OPT2_CLE_INDEX) cles_index(d, l);
        for (const cible_delta& e : l.entrees) vec_inserer(ctx, d->delta_list, -1, &e);
        // The hook sees the list before sorting and may add or remove entries, which is why the
        // size and the contents are read back afterwards.
        if (d->delta_before_gen) d->delta_before_gen(d);
        std::vector<cible_delta> v(vec_get_nb(ctx, d->delta_list));
        for (uint32_t i = 0; i < v.size(); ++i) vec_trf(ctx, d->delta_list, i, &v[i]);
        trier(d, v);
        // The sorted order is written back because the generation walks d->delta_list and not v.
        // Entries that callbacks add later are not sorted and come at the end.
        for (uint32_t i = 0; i < v.size(); ++i) vec_trf(ctx, d->delta_list, i, &v[i], VEC_ECRIRE);
        generation g{d, {}};
        g.ecrire(l.messages);
        if (d->delta_after_gen) d->delta_after_gen(d);
    }
    ddl_commentaire_sortir(d, hote::liste(LISTE_DDL, SECTION_FIN).c_str(), CIBLE_LARGEUR_BLOC, 4, 0);
    int r = es_fermer2(ctx, &d->out);
    // An empty file is accepted like a normal close; any other result tells the user that the
    // script was not written.
    if (r != ES_FERME && r != ES_VIDE) hote::message(hote::liste(LISTE_DDL, DDL_NON_ECRIT));
    // Clears the stream so that the exit handler finds nothing open to abandon.
    d->out = es_flux{};
}
