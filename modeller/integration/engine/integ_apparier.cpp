/*
** modeller/integration/engine/integ_apparier.cpp  --  pairing the occurrences of one concept under two owners
**
** Before anything is decided, the occurrences of a concept under an owner of
** the source schema and its counterpart owner in the destination are put in
** three vectors: only in the source, only in the destination, paired.  An
** occurrence of the derived side A finds its counterpart in B through its
** derivation link inside one derivation tree, through the time stamp it
** keeps of it across trees and databases, and, for project-level concepts,
** through its name.  Typical load: a few hundred tables, tens of columns
** each; B's occurrences are looked up in a sorted vector or a time-stamp
** map, never by scanning.
**
** Interface (integ_int.h):  designation, designation_user, paire_avant, paires_construire,
**                           correspondant_get, proprietaire_apparier, correspondants_noter,
**                           correspondants_effacer, ligne_de_lien
** Calls:  repository/api (occurrences, time stamps, scratch words)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace itg {

namespace {

// Chooses the attribute that names a row's concept. Under INTEG_O_NOMS_CODES `nom_code` wins when
// the concept has one, otherwise `nom` is taken. Null means the concept has neither, and
// designation then names the occurrence through what it refers to.
const meta_attr* attr_nom(uint32_t l)
{
    const meta_comp* c = L(l).comp;
    if (f(INTEG_O_NOMS_CODES))
        if (const meta_attr* a = attr_si(c, "nom_code")) return a;
    return attr_si(c, "nom");
}

/* The members of an owner that the row takes part in. */
std::vector<ii> occurrences(uint32_t l, bd_base* base, const ii& proprio)
{
    // The link is asked for without an occurrence, which suits rows whose owner link does not
    // depend on one. The link of `part` depends on its occurrence, so parts are reached through
    // sous_collection instead.
    const meta_attr* lien = integ_concept_lien_get(l, base, nullptr);
    if (!lien || !lien->pmdir || !lien->pmdir->pmdir_dest) raise_erreur_avec_msg(qor_ctx(), ERR_INTEG_CONCEPT);
    // The owner link is followed to its opposite end: that attribute is the owner's collection
    // holding the members. Connectors take the schema's connector collection instead.
    const meta_attr* inverse = lien->pmdir->pmdir_dest->pmattr;
    if (l == INTEG_CONNECTEUR) inverse = m().s_connecteurs;
    return membres(base, proprio, inverse);
}

/* A connector's directions ordered by their end. */
std::vector<ii> directions(bd_base* base, const ii& c)
{
    // The sort makes position meaningful: callers take front() as the direction with the lowest
    // end number, and pair the directions of two connectors index by index.
    std::vector<ii> v = membres(base, c, m().cn_directions);
    std::stable_sort(v.begin(), v.end(), [&](const ii& a, const ii& b) {
        return entier(base, a, m().d_extremite) < entier(base, b, m().d_extremite);
    });
    return v;
}

// Tells key and derived columns by their category: 1, 2 and 3 answer true, while 0 or 4 answers
// false.
bool marquee_cle(bd_base* base, const ii& col)
{
    uint32_t c = entier(base, col, m().col_categorie);
    return c >= 1 && c <= 3;
}

// Tables are tested in every run, columns only under INTEG_O_TEMP_COLONNES, and other rows are
// never temporary. In a physical run a true answer sets the operation to INTEG_AUCUNE, so the
// occurrence stays listed but is left alone.
bool temporaire(uint32_t l, bd_base* base, const ii& o)
{
    if (l == INTEG_TABLE) return entier(base, o, m().t_est_temp) != 0;
    if (l == INTEG_COLONNE && f(INTEG_O_TEMP_COLONNES)) return entier(base, o, m().col_temp) != 0;
    return false;
}

/* What a row leaves out: connectors whose tables have no counterpart yet,
** foreign combinations, foreign-key and derived columns. */
bool retenue(uint32_t l, bd_base* base, const ii& o, bool cote_source)
{
    // On the source side both ends must lead to a table that already has a counterpart, so tables
    // have to be paired or created before connectors are paired. On the destination side, tested
    // in two-way runs, it is enough that the tables exist.
    if (l == INTEG_CONNECTEUR && (cote_source || f(INTEG_O_DEUX_SENS))) {
        for (const ii& d : directions(base, o)) {
            ii t = suivre(base, d, m().d_table);
            if (ii_est_nul(&t) || (cote_source && !correspondant_get(INTEG_TABLE, t.objet))) return false;
        }
    }
    // Keys of categories 0 and 3 are paired here as members of their table. The other categories
    // hang from a direction, a choice or a column and are handled by cles_etrangeres once the
    // columns are done.
    if (l == INTEG_COMBINAISON) {
        uint32_t c = entier(base, o, m().k_categorie);
        if (c != 0 && c != 3) return false;
    }
    if (l == INTEG_COLONNE && !f(INTEG_O_CLES_ETRANGERES) && marquee_cle(base, o)) return false;
    return true;
}

// With `traduire` the owner user of a source occurrence is replaced by its destination
// counterpart, so that users of both sides can be compared as destination handles. The result is 0
// when the concept has no user link, when none is set, or when the source user has no counterpart.
db_objet user_de(uint32_t l, bd_base* base, const ii& o, bool traduire)
{
    const meta_attr* a = attr_si(L(l).comp, "le_user");
    if (!a) return 0;
    ii u = suivre(base, o, a);
    if (ii_est_nul(&u)) return 0;
    return traduire ? correspondant_get(INTEG_USER, u.objet) : u.objet;
}

uint64_t ts_de(bd_base* base, const ii& o, const meta_attr* a)
{
    valeur x(base, o, a);
    if (x.nul()) return 0;
    // The stamp is copied into a zeroed 64-bit word, at most 8 bytes of it, so a shorter type
    // leaves the remaining bytes at zero. A result of 0 stands for no stamp and is not looked up.
    uint64_t t = 0;
    std::memcpy(&t, bd_val(&x.v), std::min<size_t>(sizeof t, x.v.type->longueur));
    return t;
}

/* What pairs a project-level occurrence by name: its coded name under
** option bit 13 (none when that is null), else its designation. */
std::string cle_projet(uint32_t l, bd_base* base, const ii& o)
{
    if (f(INTEG_O_NOMS_CODES))
        if (const meta_attr* a = attr_si(L(l).comp, "nom_code")) return texte(base, o, a);
    return designation(l, base, o);
}

// Sorting takes name and user from the source when there is one, because nom_destination is
// emptied for pairs whose names agree.
const std::string& nom_de(const integ_paire& p) { return p.source ? p.nom_source : p.nom_destination; }
db_objet user_tri(const integ_paire& p) { return p.source ? p.user_source : p.user_destination; }

}  // namespace

std::string designation(uint32_t l, bd_base* base, const ii& o)
{
    const meta& x = m();
    // In a physical run a direction is called after the table its `d_table_etran` link leads to,
    // and a connector after the same table of its child direction. If that table is missing, the
    // ordinary naming below applies.
    if (f(INTEG_O_PHYSIQUE) && (l == INTEG_CONNECTEUR || l == INTEG_DIRECTION)) {
        ii d = o;
        bool direction = l == INTEG_DIRECTION;
        if (l == INTEG_CONNECTEUR)
            for (const ii& e : directions(base, o))
                if (entier(base, e, x.d_enfant)) d = e, direction = true;
        /* A connector without a child end is named by its own name. */
        ii t = direction ? suivre(base, d, x.d_table_etran) : ii{};
        if (!ii_est_nul(&t)) return designation(INTEG_TABLE, base, t);
    }
    if (const meta_attr* a = attr_nom(l)) {
        std::string t = texte(base, o, a);
        // An empty coded name falls back on the plain name, so an occurrence without a code can
        // still be recognised in lists and reports.
        if (t.empty() && f(INTEG_O_NOMS_CODES)) t = texte(base, o, attr_si(L(l).comp, "nom"));
        return t;
    }
    const meta_comp* c = L(l).comp;
    // Concepts without a name attribute borrow one: rows 10 and 31 that of their tablespace, rows
    // 27 and 24 that of their action or column, and rows 26 and 6 their value. A row that has no
    // case here raises 10496.
    switch (l) {
    case 10: case 31: return designation(15, base, suivre(base, o, attr_si(c, "le_tablespace")));
    case 27: return designation(22, base, suivre(base, o, attr_si(c, "le_action")));
    case 24: return designation(INTEG_COLONNE, base, suivre(base, o, attr_si(c, "le_colonne")));
    case 25: {
        std::string t = texte(base, o, x.fmt_check);
        return t.empty() ? chaine(CHAINE_DEFAUT) : t;
    }
    case 26: case 6: return texte(base, o, attr_si(c, "valeur"));
    case INTEG_MSG_ERREUR: return texte(base, o, x.msg_numero);
    default: raise_erreur_avec_msg(qor_ctx(), ERR_INTEG_CONCEPT);
    }
}

// Puts the owner user before the designation: a table CLIENT owned by DBO gives "DBO.CLIENT".
// Without a user the plain designation is returned.
std::string designation_user(uint32_t l, bd_base* base, const ii& o)
{
    std::string n = designation(l, base, o);
    if (const meta_attr* a = attr_si(L(l).comp, "le_user")) {
        ii u = suivre(base, o, a);
        if (!ii_est_nul(&u)) return designation(INTEG_USER, base, u) + "." + n;
    }
    return n;
}

// Orders a match vector: pairs whose two names or users differ come first, recognised by a
// nom_destination that was not emptied, then names without regard to case, then the user. The
// handle decides last, so two different rows do not compare as equal.
bool paire_avant(const integ_paire& a, const integ_paire& b)
{
    bool da = !a.nom_destination.empty() && a.source && a.destination;
    bool db = !b.nom_destination.empty() && b.source && b.destination;
    if (da != db) return da;
    int c = comparer_sans_casse(nom_de(a), nom_de(b));
    if (c) return c < 0;
    if (user_tri(a) != user_tri(b)) return user_tri(a) < user_tri(b);
    return (a.source ? a.source : a.destination) < (b.source ? b.source : b.destination);
}

// Gives the first row of the concept table whose concept is the link's target. The answer is -1
// for a null attribute, for one that is not a link, and for a concept outside the table, so
// callers must test it before using it as a row.
int ligne_de_lien(const meta_attr* a)
{
    if (!a || !a->pmdir || !a->pmdir->pmcomp_dest) return -1;
    const meta_comp* c = a->pmdir->pmcomp_dest;
    std::vector<ligne>& v = lignes();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].comp == c) return int(i);
    return -1;
}

// Fills the three vectors for one row under a pair of owners. It indexes B's members, looks for
// the counterpart of each A member, then lists the B members nobody took. The answer is 1 when
// either owner has members, even if retenue left them out, and 0 when both are empty.
int paires_construire(uint32_t l, vecteurs& v, const ii& proprio_s, const ii& proprio_d, int32_t defaut)
{
    etat& e = E();
    for (auto& x : v) x.clear();
    const ligne& lg = L(l);
    // A is the derived side, the one that carries derivation links and stamps; it may be the
    // source or the destination. Matching runs from A to B, and `a_source` puts each result back
    // on the right side.
    bool a_source = a_est_source();
    bd_base* ba = a_source ? e.base_s : e.base_d;
    bd_base* bb = a_source ? e.base_d : e.base_s;
    const ii& pa = a_source ? proprio_s : proprio_d;
    const ii& pb = a_source ? proprio_d : proprio_s;
    // Connectors are matched through their directions, since those carry the derivation link and
    // stamp. For this row objets_b and par_ts therefore hold direction handles, not connector
    // handles.
    uint32_t ligne_match = l == INTEG_CONNECTEUR ? INTEG_DIRECTION : l;
    const ligne& lm = L(ligne_match);
    bool physique = f(INTEG_O_PHYSIQUE);

    /* B's members, sorted for the membership test, and by time stamp across trees. */
    std::vector<ii> occ_b = occurrences(l, bb, pb);
    std::vector<db_objet> objets_b;
    std::unordered_map<uint64_t, db_objet> par_ts;
    std::multimap<std::string, db_objet> par_nom;
    for (const ii& y : occ_b) {
        if (l == INTEG_CONNECTEUR) {
            for (const ii& d : directions(bb, y)) {
                objets_b.push_back(d.objet);
                if (f(INTEG_F_ARBRES)) par_ts.emplace(bd_get_ts(bb, &d), d.objet);
            }
        } else {
            objets_b.push_back(y.objet);
            if (f(INTEG_F_ARBRES)) par_ts.emplace(bd_get_ts(bb, &y), y.objet);
        }
        // Two members may share a name under different users, hence the multimap. Empty names stay
        // out, or unnamed occurrences would pair with each other.
        if (lg.projet) {
            const std::string k = cle_projet(l, bb, y);
            if (!k.empty()) par_nom.emplace(k, y.objet);
        }
    }
    std::sort(objets_b.begin(), objets_b.end());
    auto dans_b = [&](db_objet o) { return std::binary_search(objets_b.begin(), objets_b.end(), o); };

    std::vector<integ_paire>& seul_a = v[a_source ? V_SOURCE : V_DESTINATION];
    std::vector<integ_paire>& seul_b = v[a_source ? V_DESTINATION : V_SOURCE];
    std::vector<integ_paire>& paires = v[V_PAIRES];
    std::vector<db_objet> b_paires;
    bool vu = !occ_b.empty();

    for (const ii& x : occurrences(l, ba, pa)) {
        vu = true;
        if (!retenue(l, ba, x, a_source)) continue;
        integ_paire p;
        std::string nom_x = designation(l, ba, x);
        db_objet user_x = user_de(l, ba, x, a_source);
        /* Matching: the first rule that applies. */
        db_objet y = 0;
        ii cle_x = x;
        if (l == INTEG_CONNECTEUR) {
            std::vector<ii> ds = directions(ba, x);
            if (ds.empty()) continue;
            cle_x = ds.front();
        }
        if (lg.projet) {
            // Target systems are paired by their `sg_id` number. Other project-level rows take the
            // first B member with the same name whose user, as a destination handle, is the same;
            // the user is not looked at when the concept has none.
            if (l == INTEG_SGBD) {
                uint32_t id = entier(ba, x, m().sg_id);
                for (const ii& z : occ_b)
                    if (entier(bb, z, m().sg_id) == id) y = z.objet;
            } else if (const std::string k = cle_projet(l, ba, x); !k.empty()) {
                auto [deb, fin] = par_nom.equal_range(k);
                for (auto it = deb; it != fin && !y; ++it)
                    if (user_de(l, bb, occ(it->second), !a_source) == user_x || !attr_si(lg.comp, "le_user"))
                        y = it->second;
            }
        } else if (!f(INTEG_F_ARBRES)) {
            // Inside one tree the derivation link counts only if its target is a member of this
            // very owner. An occurrence derived from something under another owner is treated as
            // unpaired here.
            ii z = suivre(ba, cle_x, lm.derive);
            if (!ii_est_nul(&z) && dans_b(z.objet)) y = z.objet;
        } else {
            uint64_t t = ts_de(ba, cle_x, lm.ts);
            if (t) {
                auto it = par_ts.find(t);
                if (it != par_ts.end()) y = it->second;
            }
        }
        // Without the foreign-key option a key column cannot pair with a plain one. A's derivation
        // link is cleared at once, so this step writes to A's database during matching, and the
        // column goes on as unpaired.
        if (y && l == INTEG_COLONNE && !f(INTEG_O_CLES_ETRANGERES) && marquee_cle(bb, occ(y)) != marquee_cle(ba, x)) {
            lier(ba, x, lm.derive, ii{});
            y = 0;
        }
        if (!y) {
            if (physique && temporaire(l, ba, x))
                p.operation = INTEG_AUCUNE;
            else
                p.operation = integ_operation_defaut(defaut, lg.flags, !a_source);
            if (a_source) {
                p.source = x.objet, p.nom_source = nom_x, p.user_source = user_x;
            } else {
                p.destination = x.objet, p.nom_destination = nom_x, p.user_destination = user_x;
            }
            seul_a.push_back(std::move(p));
            continue;
        }
        ii oy = occ(y);
        uint32_t croise = 0;
        if (l == INTEG_CONNECTEUR) {
            // At this point `y` is still the counterpart direction. If A's first direction is at
            // end 0 and its counterpart at end 1, the connector runs the other way and is marked
            // crossed. After that `y` becomes the connector's handle.
            if (entier(ba, cle_x, m().d_extremite) != entier(bb, oy, m().d_extremite)) croise = INTEG_P_CROISE;
            oy = suivre(bb, oy, m().d_connecteur);
            y = oy.objet;
        }
        b_paires.push_back(l == INTEG_CONNECTEUR ? y : y);
        std::string nom_y = designation(l, bb, oy);
        db_objet user_y = user_de(l, bb, oy, !a_source);
        // In an automatic run a row with none of its three low flags set is out of scope, so its
        // pairs get no operation; otherwise they take the caller's default.
        p.operation = (f(INTEG_O_AUTO) && !(lg.flags & 7)) ? INTEG_AUCUNE : defaut;
        p.flags = croise;
        if (a_source) {
            p.source = x.objet, p.nom_source = nom_x, p.user_source = user_x;
            p.destination = y, p.nom_destination = nom_y, p.user_destination = user_y;
        } else {
            p.source = y, p.nom_source = nom_y, p.user_source = user_y;
            p.destination = x.objet, p.nom_destination = nom_x, p.user_destination = user_x;
        }
        // An empty nom_destination says "same name, same user". Physical names are compared
        // without case, so Client and CLIENT count as equal there, while other runs would show
        // them as renamed.
        bool memes = physique ? egaux_sans_casse(p.nom_source, p.nom_destination) : p.nom_source == p.nom_destination;
        if (memes && p.user_source == p.user_destination) p.nom_destination.clear();
        if (physique && temporaire(l, bb, oy)) p.operation = INTEG_AUCUNE;
        paires.push_back(std::move(p));
    }

    /* Every occurrence of B that found no partner. */
    std::sort(b_paires.begin(), b_paires.end());
    // What B has left becomes the other one-sided vector. The test uses connector handles for
    // connectors, which is why `y` was converted from its direction before being recorded.
    for (const ii& y : occ_b) {
        if (std::binary_search(b_paires.begin(), b_paires.end(), y.objet)) continue;
        if (!retenue(l, bb, y, !a_source)) continue;
        integ_paire p;
        std::string nom_y = designation(l, bb, y);
        db_objet user_y = user_de(l, bb, y, !a_source);
        if (physique && temporaire(l, bb, y))
            p.operation = INTEG_AUCUNE;
        else
            p.operation = integ_operation_defaut(defaut, lg.flags, a_source);
        if (a_source) {
            p.destination = y.objet, p.nom_destination = nom_y, p.user_destination = user_y;
        } else {
            p.source = y.objet, p.nom_source = nom_y, p.user_source = user_y;
        }
        seul_b.push_back(std::move(p));
    }
    for (auto& x : v) std::sort(x.begin(), x.end(), paire_avant);
    return vu ? 1 : 0;
}

// Resolves a source handle to its destination handle, or 0. Depending on the row the answer is the
// handle itself, the scratch word, the destination's database, the index of the key's counterpart,
// or a search of the current match vectors.
db_objet correspondant_get(uint32_t l, db_objet source)
{
    etat& e = E();
    if (!source) return 0;
    // Within one project both schemas share the occurrences of rows 0 to 7, so the source handle
    // is already the destination handle.
    if (l < 8 && !f(INTEG_F_PROJETS)) return source;
    if (l < INTEG_NB_LIGNES && (L(l).genre & GENRE_CORRESPONDANT)) {
        db_objet r = info_get(e.base_s, source);
        /* A domain under a target system left as it is, or a column of a table
        ** left as it is that a foreign key references, was never paired. */
        if (!r && (l == INTEG_DOMAINE || (l == INTEG_COLONNE && f(INTEG_F_FINALE)))) {
            // proprietaire_apparier answers 0 when it has just paired the owner's components, so
            // the scratch word is worth reading again; with 1 nothing has changed.
            const ii o = occ(source);
            const ii proprio = suivre(e.base_s, o, integ_concept_lien_get(l, e.base_s, &o));
            if (!ii_est_nul(&proprio) && !proprietaire_apparier(l, proprio.objet)) r = info_get(e.base_s, source);
        }
        return r;
    }
    if (l == INTEG_DATABASE) return e.db_d.objet;
    if (l == INTEG_INDEX) {
        ii k = suivre(e.base_s, occ(source), attr_si(L(l).comp, "le_combinaison"));
        db_objet kd = correspondant_get(INTEG_COMBINAISON, k.objet);
        return kd ? suivre(e.base_d, occ(kd), m().k_index).objet : 0;
    }
    if (l >= INTEG_NB_DESCR) raise_erreur_avec_msg(qor_ctx(), ERR_INTEG_CONCEPT);
    // A row only in the source has destination 0 until it is created, so a link to it resolves to
    // null before that and to the new occurrence afterwards.
    for (int n : {V_PAIRES, V_SOURCE})
        for (const integ_paire& p : e.v[l][n])
            if (p.source == source) return p.destination;
    return 0;
}

// Pairs on demand the components of an owner that was left as it is. It answers 0 when it did so
// and 1 when there was nothing to do: the owner has an operation of its own, was handled before,
// or has no counterpart.
int proprietaire_apparier(uint32_t l, db_objet proprio)
{
    const int lp = ligne_de_lien(L(l).proprio);
    if (lp < 0 || lp >= int(INTEG_NB_DESCR)) return 1;
    for (integ_paire& p : E().v[size_t(lp)][V_PAIRES]) {
        if (p.source != proprio) continue;
        if (p.operation != INTEG_AUCUNE || (p.flags & INTEG_P_COMPOSANTS) || !p.destination) return 1;
        // Local vectors are used because the run's own vectors for this row may be in use by the
        // caller. The handles survive in the scratch words, and the flag keeps the work from being
        // repeated.
        vecteurs v;
        paires_construire(l, v, occ(p.source), occ(p.destination), INTEG_INTEGRER);
        correspondants_noter(l, v);
        p.flags |= INTEG_P_COMPOSANTS;
        return 0;
    }
    return 1;
}

// Stores the counterpart of each complete pair in the scratch word of its source. Source rows are
// read as well as pairs, because an occurrence just created has filled in its destination there.
void correspondants_noter(uint32_t l, vecteurs& v)
{
    etat& e = E();
    bool connecteur = l == INTEG_CONNECTEUR;
    if (!(L(l).genre & GENRE_CORRESPONDANT) && !connecteur) return;
    for (int n : {V_PAIRES, V_SOURCE})
        for (const integ_paire& p : v[n]) {
            if (!p.source || !p.destination) continue;
            if (!connecteur) {
                info_set(e.base_s, p.source, p.destination);
                if (f(INTEG_O_DEUX_SENS)) info_set(e.base_d, p.destination, p.source);
                continue;
            }
            // A connector's counterparts are stored on its directions. Both sides need exactly
            // two, ordered by end, and a crossed pair swaps the destination's two before they are
            // matched by index.
            std::vector<ii> ds = directions(e.base_s, occ(p.source)), dd = directions(e.base_d, occ(p.destination));
            if (ds.size() != 2 || dd.size() != 2) continue;
            if (p.flags & INTEG_P_CROISE) std::swap(dd[0], dd[1]);
            for (int i = 0; i < 2; ++i) {
                bd_pii_set_info(e.base_s, &ds[i], dd[i].objet);
                if (f(INTEG_O_DEUX_SENS)) bd_pii_set_info(e.base_d, &dd[i], ds[i].objet);
            }
        }
}

namespace {

void effacer_sous(bd_base* base, const ii& o, int profondeur);

void effacer_occ(bd_base* base, const ii& o) { bd_pii_set_info(base, &o, 0); }

/* The schema-level rows of kind bit 0 hang under the schema, tables and connectors. */
void effacer_schema(bd_base* base, const ii& schema)
{
    // The scratch words are set to 0, which correspondant_get reads as no counterpart; tables go
    // on to their columns and keys.
    for (uint32_t l : {8u, 9u, 11u, 12u, 13u, 14u, 15u, 17u, 18u})
        for (const ii& o : occurrences(l, base, schema)) {
            effacer_occ(base, o);
            if (l == INTEG_TABLE) effacer_sous(base, o, 0);
        }
    // Connectors have their words on the directions, as correspondants_noter writes them, so those
    // are what is cleared.
    for (const ii& c : occurrences(INTEG_CONNECTEUR, base, schema))
        for (const ii& d : directions(base, c)) effacer_occ(base, d);
}

void effacer_sous(bd_base* base, const ii& table, int)
{
    // Key entries are cleared along with their key, because collection_integrer records them as
    // counterparts too.
    for (uint32_t l : {INTEG_COLONNE, INTEG_COMBINAISON})
        for (const ii& o : occurrences(l, base, table)) {
            effacer_occ(base, o);
            if (l == INTEG_COMBINAISON)
                for (const ii& mb : membres(base, o, m().k_membres)) effacer_occ(base, mb);
        }
}

void effacer_projet(bd_base* base, const ii& projet)
{
    for (uint32_t l : {0u, 1u, 2u, 3u, 7u})
        for (const ii& o : occurrences(l, base, projet)) {
            effacer_occ(base, o);
            if (l == INTEG_SGBD)
                for (const ii& d : occurrences(INTEG_DOMAINE, base, o)) effacer_occ(base, d);
        }
}

}  // namespace

// Clears what the run recorded. The destination is touched only in a two-way run, and
// project-level rows only when the projects differ, since otherwise correspondant_get answers for
// them without reading a scratch word.
void correspondants_effacer()
{
    etat& e = E();
    if (e.base_s && !ii_est_nul(&e.schema_s)) effacer_schema(e.base_s, e.schema_s);
    if (f(INTEG_O_DEUX_SENS) && e.base_d && !ii_est_nul(&e.schema_d)) effacer_schema(e.base_d, e.schema_d);
    if (f(INTEG_F_PROJETS)) {
        if (!ii_est_nul(&e.projet_s)) effacer_projet(e.base_s, e.projet_s);
        if (f(INTEG_O_DEUX_SENS) && !ii_est_nul(&e.projet_d)) effacer_projet(e.base_d, e.projet_d);
    }
}

}  // namespace itg
