/*
** modeller/integration/engine/integ_appliquer.cpp  --  applying the decisions to the destination schema
**
** A pair carries its operation; applying it creates, updates or deletes the
** destination occurrence, copies the descriptor values with every link
** translated to its counterpart, integrates the components of target
** systems and tables, keeps the member lists of keys in step, writes the
** derivation links between the two schemas and renumbers ordered members.
** Created occurrences become counterparts at once (their handles enter the
** pair rows and the scratch words), so that later rows resolve their links.
** Everything goes through the repository API inside the run's transactions.
**
** Interface (integ_int.h):  paire_appliquer, occ_appliquer, valeurs_copier, composants_integrer,
**                           concept_lier, integ_lier, integ_delier, difference_noter,
**                           occ_supprimer, sequences_renumeroter, valeurs_different, liste_membres,
**                           comb_etrangere, rel_coln_differes, sous_lignes, sous_paires,
**                           sous_renumeroter, directions_apparier
** Interface (integ.h):      integ_differences
** Calls:  repository/api (occurrences and values), modeller/behaviour (guarded writes)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>

namespace itg {

namespace {

/* The link of a home: the project for project-level rows, else the schema. */
const meta_attr* lien_maison(uint32_t l)
{
    // Project-level rows belong to the project and the others to the schema. A concept without the
    // preferred link falls back on `le_projet`, and null means there is no home link to write.
    if (const meta_attr* a = attr_si(L(l).comp, L(l).projet ? "le_projet" : "le_repres_velq")) return a;
    return attr_si(L(l).comp, "le_projet");
}

/* The bridge identifier of `de` (its own, or its origin's) written on `sur`:
** the occurrence that takes over a derivation keeps the dictionary's identity
** that the derived one loses once it is linked. */
void id_pont_donner(uint32_t l, bd_base* base_de, const ii& de, bd_base* base_sur, const ii& sur)
{
    const meta_attr* id = attr_si(L(l).comp, "id_pont");
    std::string t;
    // Nothing is written when the concept has no `id_pont` or when no identifier can be generated.
    // The text is converted to the attribute's type first, and a failed conversion also leaves
    // `sur` unchanged.
    if (!id || !sch::ident_global_generer(base_de, &de, &t)) return;
    bd_valeur v{};
    v.type = id->pmtype;
    if (from_str(qor_ctx(), bd_val(&v), v.type, t.c_str()) == 0) bdut_modifier(base_sur, &sur, id, &v);
}

/* Concepts the meta-model keeps per root schema (action categories): each tree has its own. */
constexpr uint32_t COMP_PAR_RACINE = 0x10;

/* The destination tree's own occurrence for one kept per root schema: the one
** of the same `categorie`, else of the same semantic key, else a copy made
** under the destination's root.  Linking to the source tree's would tie the
** destination to an occurrence that lives and dies with another tree. */
ii par_racine(const meta_comp* c, const ii& cible)
{
    etat& e = E();
    const meta_attr* maison = attr_si(c, "le_repres_velq");
    if (!maison || !maison->pmdir || !maison->pmdir->pmdir_dest || ii_est_nul(&e.racine_d)) return ii{};
    // The candidates are the members of the destination's root schema, read through the opposite
    // end of the home link. Without that link or without a root the answer is null and the
    // caller's link stays untranslated.
    std::vector<ii> d = membres(e.base_d, e.racine_d, maison->pmdir->pmdir_dest->pmattr);
    if (const meta_attr* cat = attr_si(c, "categorie")) {
        valeur vs(e.base_s, cible, cat);
        // A source whose `categorie` is null skips this search and goes to the comparison by key
        // below; two null categories are not taken as a match.
        if (!vs.nul())
            for (const ii& x : d) {
                valeur vx(e.base_d, x, cat);
                if (!vx.nul() && bd_compare(qor_ctx(), &vs.v, &vx.v) == 0) return x;
            }
    }
    for (const ii& x : d)
        if (occ_valeurs_egales(e.base_s, &cible, e.base_d, &x)) return x;
    ii n{};
    bdut_add(e.base_d, &n, c);
    // The copy takes plain values only: links, collections and the concept's key are passed over.
    // Null values are skipped because the new occurrence has nothing to overwrite.
    for (const meta_attr* a : c->ppmattr) {
        if (!a || a->pmdir || a->pmconn_cle || a->pmcoll_dir_type || a == c->pmcle) continue;
        valeur v(e.base_s, cible, a);
        if (v.nul()) continue;
        bd_valeur w = v.v;
        v.v.type = nullptr;
        cpt::ecrire(e.base_d, &n, a, &w);
    }
    // The copy is attached to the destination's root before its links are copied, so a later call
    // finds it among the root's members and does not make another.
    lier(e.base_d, n, maison, e.racine_d);
    occ_liens_copier(e.base_s, &cible, e.base_d, &n);
    return n;
}

/* The counterpart of a link's target in the destination, or null. */
ii cible_traduite(const meta_attr* a, const ii& cible)
{
    // The cases are tried in order: a null target, a concept kept per root schema, a concept
    // outside the table, the schema, and finally the recorded counterpart. A null answer means
    // either that there was no target or that it has no counterpart yet.
    etat& e = E();
    if (ii_est_nul(&cible)) return ii{};
    if (f(INTEG_F_ARBRES) && a->pmdir && a->pmdir->pmcomp_dest && (a->pmdir->pmcomp_dest->flags & COMP_PAR_RACINE))
        return par_racine(a->pmdir->pmcomp_dest, cible);
    int l = ligne_de_lien(a);
    if (l < 0) {
        /* A concept integration does not handle: usable only inside one project. */
        return (e.base_s == e.base_d && !f(INTEG_F_PROJETS)) ? cible : ii{};
    }
    if (a == m().s_projet || (L(uint32_t(l)).comp == m().schema)) return e.schema_d;
    db_objet o = correspondant_get(uint32_t(l), cible.objet);
    return o ? occ(o) : ii{};
}

// Names the collections that collection_integrer can rebuild. For another one valeurs_different
// reports no difference, and valeur_ecrire raises 10499 if asked to write it.
bool collection_connue(const meta_attr* a)
{
    static const char* const noms[] = {"les_direction", "les_comb_dir", "les_comb_coln", "les_file_tabspace",
                                       "les_file_stogroup", "les_rel_coln"};
    return std::any_of(std::begin(noms), std::end(noms), [&](const char* n) { return !std::strcmp(a->nom, n); });
}

/* The members of a key or an association list, ordered by their `sequence` when they have one. */
std::vector<ii> membres_ordonnes(bd_base* base, const ii& o, const meta_attr* a)
{
    std::vector<ii> v = membres(base, o, a);
    if (v.empty()) return v;
    const meta_comp* c = a->pmdir && a->pmdir->pmcomp_dest ? a->pmdir->pmcomp_dest : nullptr;
    const meta_attr* seq = attr_si(c, "sequence");
    // The sort is stable, so members with the same `sequence` keep the order in which the
    // repository returned them.
    if (seq)
        std::stable_sort(v.begin(), v.end(),
                         [&](const ii& x, const ii& y) { return entier(base, x, seq) < entier(base, y, seq); });
    return v;
}

/* What a member of an association stands for: the link that pairs it. */
const meta_attr* lien_membre(const meta_attr* coll)
{
    // Null is returned for `les_direction` and `les_rel_coln`: the first holds the directions
    // themselves and the second pairs by two columns, so callers treat both apart.
    const meta_comp* c = coll->pmdir ? coll->pmdir->pmcomp_dest : nullptr;
    std::string n = coll->nom;
    if (n == "les_comb_coln") return attr_si(c, "le_colonne");
    if (n == "les_comb_dir") return attr_si(c, "le_direction");
    if (n == "les_file_tabspace") return attr_si(c, "le_tablespace");
    if (n == "les_file_stogroup") return attr_si(c, "le_stogroup");
    return nullptr;
}

}  // namespace

/* The text of a collection's members for the report: designations joined by ";". */
std::string liste_membres(bd_base* base, const ii& o, const meta_attr* coll)
{
    // The text is also what valeurs_different compares, so a change of order, of sort direction or
    // of search parameter counts as a difference just as a missing member does.
    std::string t;
    const meta_attr* lien = lien_membre(coll);
    std::string n = coll->nom;
    for (const ii& mb : membres_ordonnes(base, o, coll)) {
        std::string x;
        if (n == "les_direction") {
            x = designation(INTEG_DIRECTION, base, mb);
        } else if (n == "les_rel_coln") {
            const meta_comp* c = coll->pmdir->pmcomp_dest;
            x = designation(INTEG_COLONNE, base, suivre(base, mb, attr_si(c, "le_colonne1"))) + " " +
                texte(base, mb, attr_si(c, "op_relation")) + " " +
                designation(INTEG_COLONNE, base, suivre(base, mb, attr_si(c, "le_colonne2")));
        } else if (lien) {
            ii cible = suivre(base, mb, lien);
            int l = ligne_de_lien(lien);
            if (l >= 0 && !ii_est_nul(&cible)) x = designation(uint32_t(l), base, cible);
            if (n == "les_comb_coln") {
                const meta_comp* c = coll->pmdir->pmcomp_dest;
                std::string tri = texte(base, mb, attr_si(c, "tri_ascendant")),
                            par = texte(base, mb, attr_si(c, "param_recher"));
                // Trailing commas are dropped: "A" with no parameter gives "A," and then NOM(A),
                // while two empty texts give NOM(). An empty first part keeps its comma, so (,X)
                // cannot be mistaken for (X).
                std::string p = tri + "," + par;
                while (!p.empty() && p.back() == ',') p.pop_back();
                x += "(" + p + ")";
            }
        }
        if (!t.empty()) t += ";";
        t += x;
    }
    return t;
}

namespace {

/* A key entry's direction and the column it redefines, each the counterpart of
** the source entry's; a direction holds one entry, so its former one lets it go.
** A target whose counterpart is not known yet leaves the link as it is. */
void entree_liens_copier(const meta_comp* mc, const ii& source, const ii& x)
{
    etat& e = E();
    for (const char* c : {"le_direction", "le_colonne_red"}) {
        const meta_attr* a = attr_si(mc, c);
        if (!a) continue;
        ii cs = suivre(e.base_s, source, a), t = cible_traduite(a, cs);
        // The source has a target but its counterpart is not known, so clearing the destination's
        // link here would lose a value that may be right.
        if (!ii_est_nul(&cs) && ii_est_nul(&t)) continue;
        if (suivre(e.base_d, x, a).objet == t.objet && !ii_est_nul(&t)) continue;
        // The other entries of the target direction are detached before this one is attached,
        // which keeps one entry per direction.
        if (!ii_est_nul(&t) && !std::strcmp(c, "le_direction") && a->pmdir && a->pmdir->pmdir_dest)
            for (const ii& autre : membres(e.base_d, t, a->pmdir->pmdir_dest->pmattr))
                if (autre.objet != x.objet) lier(e.base_d, autre, a, ii{});
        if (ii_est_nul(&t) && cpt::est_nul(e.base_d, &x, a)) continue;
        lier(e.base_d, x, a, t);
    }
}

/* Makes the destination's members of a key or association list those of the source. */
void collection_integrer(uint32_t l, const meta_attr* coll, const ii& source, const ii& destination, bool creation)
{
    // Brings the destination's members in line in four steps: pair them with the source's members,
    // destroy the spare ones, create the missing ones, then write the values and order of those
    // kept. Directions and relationship columns of new connectors leave early.
    etat& e = E();
    std::string n = coll->nom;
    const meta_comp* mc = coll->pmdir->pmcomp_dest;
    // The directions of a choice exist on their own, so none is created or destroyed here. Those
    // that are not counterparts of the source's directions let go of the choice, and the wanted
    // ones are attached to it.
    if (n == "les_direction") {
        const meta_attr* choix = attr_si(mc, "le_choix");
        std::vector<db_objet> voulues;
        for (const ii& d : membres(e.base_s, source, coll))
            if (db_objet x = correspondant_get(INTEG_DIRECTION, d.objet)) voulues.push_back(x);
        for (const ii& d : membres(e.base_d, destination, coll))
            if (std::find(voulues.begin(), voulues.end(), d.objet) == voulues.end()) lier(e.base_d, d, choix, ii{});
        for (db_objet x : voulues) {
            ii d = occ(x);
            cpt::ecrire_lien(e.base_d, &d, choix, &destination);
        }
        return;
    }
    if (n == "les_rel_coln") {
        // A new connector may come before the columns it relates have counterparts. The pair of
        // handles is kept, and rel_coln_differes calls back later with `creation` false, which
        // passes this test.
        if (creation) {
            e.rel_differes.emplace_back(source.objet, destination.objet);
            return;
        }
    }
    const meta_attr* proprio = coll->pmdir->pmdir_dest ? coll->pmdir->pmdir_dest->pmattr : nullptr;
    const meta_attr* seq = attr_si(mc, "sequence");
    std::vector<ii> ms = membres_ordonnes(e.base_s, source, coll), md = membres_ordonnes(e.base_d, destination, coll);
    std::vector<ii> gardes(ms.size());
    // Both sides are reduced to a key made of destination handles, the source's being translated
    // first, so they can be compared directly. A zero in the first place means that the source
    // member has no counterpart to stand for.
    auto cle_de = [&](bd_base* base, const ii& mb, bool cote_source) -> std::pair<db_objet, db_objet> {
        if (n == "les_rel_coln") {
            ii c1 = suivre(base, mb, attr_si(mc, "le_colonne1")), c2 = suivre(base, mb, attr_si(mc, "le_colonne2"));
            if (!cote_source) return {c1.objet, c2.objet};
            return {correspondant_get(INTEG_COLONNE, c1.objet), correspondant_get(INTEG_COLONNE, c2.objet)};
        }
        const meta_attr* lien = lien_membre(coll);
        ii c = suivre(base, mb, lien);
        if (!cote_source) return {c.objet, 0};
        int lc = ligne_de_lien(lien);
        return {lc < 0 ? 0 : correspondant_get(uint32_t(lc), c.objet), 0};
    };
    // A destination member is taken at most once, so if the source lists the same target twice and
    // the destination once, the second one is created rather than matched again.
    std::vector<bool> pris(md.size(), false);
    for (size_t i = 0; i < ms.size(); ++i) {
        auto k = cle_de(e.base_s, ms[i], true);
        if (!k.first) continue;
        for (size_t j = 0; j < md.size(); ++j)
            if (!pris[j] && cle_de(e.base_d, md[j], false) == k) {
                pris[j] = true;
                gardes[i] = md[j];
                break;
            }
    }
    // Entries of a foreign key that have no match in the source are kept, since its category is
    // neither 0 nor 3. For other collections the unmatched members are destroyed.
    bool cle_etrangere = n == "les_comb_coln" && entier(e.base_d, destination, m().k_categorie) != 0 &&
                         entier(e.base_d, destination, m().k_categorie) != 3;
    for (size_t j = 0; j < md.size(); ++j)
        if (!pris[j] && !cle_etrangere) bdut_detruire(e.base_d, &md[j]);
    uint32_t s = 0;
    for (size_t i = 0; i < ms.size(); ++i) {
        ii x = gardes[i];
        if (ii_est_nul(&x)) {
            auto k = cle_de(e.base_s, ms[i], true);
            // A member whose target has no counterpart is left out and uses up no sequence number;
            // a relationship column needs both of its columns.
            if (!k.first || (n == "les_rel_coln" && !k.second)) continue;
            bdut_add(e.base_d, &x, mc);
            lier(e.base_d, x, proprio, destination);
            if (const meta_attr* home = attr_si(mc, "le_repres_velq")) lier(e.base_d, x, home, e.schema_d);
            if (n == "les_rel_coln") {
                lier(e.base_d, x, attr_si(mc, "le_colonne1"), occ(k.first));
                lier(e.base_d, x, attr_si(mc, "le_colonne2"), occ(k.second));
            } else {
                lier(e.base_d, x, lien_membre(coll), occ(k.first));
                /* A column that joins a foreign key is a foreign-key column. */
                if (n == "les_comb_coln" && entier(e.base_d, destination, m().k_categorie) == 1) {
                    // The category is written on the column itself, so that later tests such as
                    // marquee_cle see it as a key column.
                    ii col = occ(k.first);
                    cpt::ecrire_entier(e.base_d, &col, m().col_categorie, 1);
                }
            }
        }
        // These values belong to the membership, not to its target, so they are written on kept
        // entries as well as new ones. A null in the source is written as a null and wipes the
        // destination's old value.
        for (const char* c : {"tri_ascendant", "param_recher", "info_pont", "op_relation"})
            if (const meta_attr* a = attr_si(mc, c)) {
                valeur v(e.base_s, ms[i], a);
                bd_valeur w = v.v;
                v.v.type = nullptr;
                if (!w.type) w = cpt::nul(a);
                cpt::ecrire(e.base_d, &x, a, &w);
            }
        // Members are renumbered in source order: three of them get 10, 20 and 30, whatever
        // numbers the source uses.
        if (seq) cpt::ecrire_entier(e.base_d, &x, seq, s += 10);
        if (n == "les_comb_coln") entree_liens_copier(mc, ms[i], x);
        if (n == "les_comb_coln") {
            /* The entry is a counterpart now; what it references waits for every key's. */
            info_set(e.base_s, ms[i].objet, x.objet);
            if (const meta_attr* cv = attr_si(mc, "le_comb_coln_cv")) {
                ii ref = suivre(e.base_s, ms[i], cv);
                // The referenced entry may belong to a key not yet handled, so the link is queued
                // with both handles and the destination key's category instead of being written
                // now.
                if (!ii_est_nul(&ref))
                    e.liens_differes.push_back({cv, ms[i].objet, x.objet, entier(e.base_d, destination, m().k_categorie)});
            }
        }
    }
    (void)l;
}

// Compares the translated source target with the destination's present target. A source target
// without a counterpart translates to null and therefore differs from a destination link that is
// set.
bool valeur_lien_differe(const meta_attr* a, const ii& source, const ii& destination)
{
    etat& e = E();
    ii cs = suivre(e.base_s, source, a), cd = suivre(e.base_d, destination, a);
    ii t = cible_traduite(a, cs);
    return t.objet != cd.objet || ii_est_nul(&t) != ii_est_nul(&cd);
}

/* Writes one descriptor's source value on the destination (links translated). */
void valeur_ecrire(uint32_t l, const meta_attr* a, const ii& source, const ii& destination, bool creation)
{
    etat& e = E();
    if (est_collection(a)) {
        if (!collection_connue(a)) raise_erreur_avec_msg(qor_ctx(), ERR_INTEG_COLLECTION);
        collection_integrer(l, a, source, destination, creation);
        return;
    }
    if (est_lien(a)) {
        ii t = cible_traduite(a, suivre(e.base_s, source, a));
        // On a new occurrence a null link needs no write. On an existing one the null is written,
        // so a link the source does not have, or that has no counterpart, is cleared in the
        // destination.
        if (creation && ii_est_nul(&t)) return;
        cpt::ecrire_lien(e.base_d, &destination, a, &t);
        return;
    }
    valeur v(e.base_s, source, a);
    if (creation && v.nul()) return;
    bd_valeur w = v.v;
    v.v.type = nullptr;
    // A null in the source becomes an explicit null of the attribute, so an update can erase a
    // value.
    if (!w.type) w = cpt::nul(a);
    cpt::ecrire(e.base_d, &destination, a, &w);
}

}  // namespace

// Decides whether an update has something to do for a descriptor. Collections compare as report
// text and links by translated target. For plain values two nulls are equal and a null differs
// from a value.
bool valeurs_different(uint32_t l, const meta_attr* a, const ii& source, const ii& destination)
{
    etat& e = E();
    if (est_collection(a)) {
        if (!collection_connue(a)) return false;
        return liste_membres(e.base_s, source, a) != liste_membres(e.base_d, destination, a);
    }
    if (est_lien(a)) return valeur_lien_differe(a, source, destination);
    valeur x(e.base_s, source, a), y(e.base_d, destination, a);
    if (x.nul() != y.nul()) return true;
    if (x.nul()) return false;
    // Physical names that differ only in case are the same name, so reading back CLIENT does not
    // rename Client.
    if (f(INTEG_O_PHYSIQUE) && !std::strcmp(a->nom, "nom"))
        return !egaux_sans_casse(valeur_texte(e.base_s, &x.v, a), valeur_texte(e.base_d, &y.v, a));
    (void)l;
    return bd_compare(qor_ctx(), &x.v, &y.v) != 0;
}

// Copies in two passes: the compared descriptors chosen by `masque`, which on an update are
// tested, put to the caller and reported, then the attributes carried along with the occurrence,
// which are written without comparison or report.
void valeurs_copier(uint32_t l, uint16_t masque, const ii& source, const ii& destination, bool creation)
{
    etat& e = E();
    ligne& lg = L(l);
    const meta_attr* nom_calcule = attr_si(lg.comp, "nom_calcule");
    for (descr& d : lg.compares) {
        if (!d.a || !(d.flags & masque)) continue;
        if (!creation && !valeurs_different(l, d.a, source, destination)) continue;
        // When the source's name is computed, an update leaves the destination's name alone.
        // Otherwise the computed flag is written before the name, so that the two agree.
        if (!std::strcmp(d.a->nom, "nom") && nom_calcule) {
            if (!creation && entier(e.base_s, source, nom_calcule)) continue;
            valeur_ecrire(l, nom_calcule, source, destination, creation);
        }
        if (!creation && (d.flags & D_CONTROLE) && e.r->controles) {
            // The descriptor's index picks its control in the caller's list. An answer of 0 skips
            // both the report and the write.
            const integ_controle& c = e.r->controles[d.index];
            if (!c.proc(e.base_s, &source, e.base_d, &destination, d.a, e.r->controle_contexte)) continue;
        }
        // The report must come before the write, while the destination still holds its old value.
        if (!creation) rapport_valeur(l, d.a, source, destination);
        valeur_ecrire(l, d.a, source, destination, creation);
    }
    for (const meta_attr* a : lg.portes) {
        if (!a) continue;
        std::string n = a->nom;
        if (n == "le_combinaison_cv") {
            // The key referred to may not have its counterpart yet, so the link waits in
            // liens_differes with both handles and the source key's category.
            ii cv = suivre(e.base_s, source, a);
            if (!ii_est_nul(&cv))
                e.liens_differes.push_back({a, source.objet, destination.objet, entier(e.base_s, source, m().k_categorie)});
            continue;
        }
        if (n == "no_cle") {
            // The key number is carried over for categories 0 and 3 only. Keys that comb_etrangere
            // creates are numbered by no_cle_suivant, and copying the source's number could clash
            // with a key already on the table.
            uint32_t c = entier(e.base_s, source, m().k_categorie);
            if (c != 0 && c != 3) continue;
        }
        // These attributes are set once, when the occurrence is created. An update must not
        // replace the destination's own end number, identity, dates or column category with the
        // source's.
        bool creation_seule = n == "extremite" || n == "s_date_pont" || n == "s_id_pont" || n == "date_creation" ||
                              (l == INTEG_COLONNE && (n == "categorie" || n == "est_deriv_cpy"));
        if (creation_seule && !creation) continue;
        valeur_ecrire(l, a, source, destination, creation);
    }
}

void occ_supprimer(uint32_t l, db_objet destination)
{
    etat& e = E();
    ii d = occ(destination);
    // The occurrence may have gone already, for instance with its owner, and is then neither
    // reported nor destroyed again.
    if (!bd_pii_existe(e.base_d, &d)) return;
    // The path is written while the occurrence still exists, because its name and owners are read
    // from the repository. For a key, its index gets a line of its own.
    rapport_chemin(l, e.base_d, d, INTEG_SUPPRIMER);
    if (l == INTEG_COMBINAISON) {
        ii x = suivre(e.base_d, d, m().k_index);
        if (!ii_est_nul(&x)) rapport_chemin(INTEG_INDEX, e.base_d, x, INTEG_SUPPRIMER);
    }
    bdut_detruire(e.base_d, &d);
}

/* The members of a row under one owner of row `proprio`: parts hang from
** their table, tablespace or index by a link of their own. */
const meta_attr* sous_collection(uint32_t l, uint32_t proprio)
{
    if (l == INTEG_PART) return attr_si(L(proprio).comp, "les_part");
    // For the other rows the collection is the opposite end of the owner link. Null means that the
    // row cannot hang from an owner, and sous_paires then returns empty vectors.
    const meta_attr* lien = integ_concept_lien_get(l, nullptr, nullptr);
    if (!lien || !lien->pmdir || !lien->pmdir->pmdir_dest) return nullptr;
    return lien->pmdir->pmdir_dest->pmattr;
}

// Pairs the members of one sub-collection in two passes: by derivation first, then by second owner
// or name. The vectors are returned to the caller and the run's own are not touched, so it can be
// called while those are being walked.
vecteurs sous_paires(uint32_t l, uint32_t proprio, const ii& proprio_s, const ii& proprio_d, int32_t op)
{
    etat& e = E();
    vecteurs v;
    const ligne& lg = L(l);
    const meta_attr* inverse = sous_collection(l, proprio);
    if (!inverse) return v;
    std::vector<ii> ms = membres(e.base_s, proprio_s, inverse), md;
    // With a null destination owner there are no members to match, and what the source has goes
    // into the source vector.
    if (!ii_est_nul(&proprio_d)) md = membres(e.base_d, proprio_d, inverse);
    std::vector<bool> pris(md.size(), false);
    /* A derivation link goes from side A to side B, or is kept as B's time stamp across trees. */
    auto derive_de = [&](const ii& x, const ii& y) {
        if (!lg.derive) return false;
        // The link or stamp is read on A and compared with B, so the two arguments change roles
        // when the destination is the derived side.
        bool a_source = a_est_source();
        bd_base* ba = a_source ? e.base_s : e.base_d;
        bd_base* bb = a_source ? e.base_d : e.base_s;
        const ii& xa = a_source ? x : y;
        ii xb = a_source ? y : x;
        if (!f(INTEG_F_ARBRES)) return suivre(ba, xa, lg.derive).objet == xb.objet;
        if (!lg.ts) return false;
        valeur t(ba, xa, lg.ts);
        if (t.nul()) return false;
        uint64_t ts = 0;
        std::memcpy(&ts, bd_val(&t.v), std::min<size_t>(sizeof ts, t.v.type->longueur));
        return ts == bd_get_ts(bb, &xb);
    };
    /* Values are told apart by their exact value ("y" is not "Y"); names fold case. */
    bool par_valeur = l == 6 || l == 26;
    auto meme_nom = [&](const ii& y, const std::string& nom) {
        std::string n = designation(l, e.base_d, y);
        return par_valeur ? n == nom : egaux_sans_casse(n, nom);
    };
    std::vector<integ_paire> source(ms.size());
    // Derivation is tried for the whole list before names are. Otherwise a source member could
    // take by name a destination member that another one is linked to.
    for (size_t i = 0; i < ms.size(); ++i) {
        integ_paire& p = source[i];
        p.source = ms[i].objet;
        p.nom_source = designation(l, e.base_s, ms[i]);
        p.operation = op;
        if (lg.proprio2 || !lg.derive) continue;
        for (size_t j = 0; j < md.size() && !p.destination; ++j)
            if (!pris[j] && derive_de(ms[i], md[j])) pris[j] = true, p.destination = md[j].objet;
    }
    /* What no derivation link pairs is paired by its second owner, or else by name. */
    for (size_t i = 0; i < ms.size(); ++i) {
        integ_paire& p = source[i];
        // A row with a second owner is matched on that owner alone, after translation. If it has
        // no counterpart the result is 0, which matches nothing, and the member stays in the
        // source vector.
        db_objet second = lg.proprio2 ? cible_traduite(lg.proprio2, suivre(e.base_s, ms[i], lg.proprio2)).objet : 0;
        for (size_t j = 0; j < md.size() && !p.destination; ++j) {
            if (pris[j]) continue;
            bool ok = lg.proprio2 ? second && suivre(e.base_d, md[j], lg.proprio2).objet == second
                                  : meme_nom(md[j], p.nom_source);
            if (ok) pris[j] = true, p.destination = md[j].objet;
        }
        v[p.destination ? V_PAIRES : V_SOURCE].push_back(std::move(p));
    }
    for (size_t j = 0; j < md.size(); ++j)
        if (!pris[j]) {
            integ_paire p;
            p.destination = md[j].objet;
            p.nom_destination = designation(l, e.base_d, md[j]);
            p.operation = op;
            v[V_DESTINATION].push_back(std::move(p));
        }
    return v;
}

void sous_renumeroter(uint32_t l, vecteurs& v, const ii& proprio_d)
{
    etat& e = E();
    if (!attr_si(L(l).comp, "sequence")) return;
    // sequences_renumeroter reads the pairs from the run's state, so the local vectors are swapped
    // in for the call and swapped out again, which leaves the run's own pairs as they were.
    std::swap(e.v[l], v);
    sequences_renumeroter(l, proprio_d);
    std::swap(e.v[l], v);
}

namespace {

/* Members of one owner's sub-collection, paired and applied (values, formats, parts ...). */
void sous_collection_integrer(uint32_t l, uint32_t proprio, const ii& proprio_s, const ii& proprio_d, int32_t op)
{
    const ligne& lg = L(l);
    vecteurs v = sous_paires(l, proprio, proprio_s, proprio_d, op);
    // INTEG_REMPLACER overrides the scope: spare members are deleted and missing ones added even
    // when the row's flags would not allow it. Other operations need the deletion or addition
    // flag.
    bool tout = op == INTEG_REMPLACER;
    for (integ_paire& p : v[V_DESTINATION])
        if (tout || (lg.flags & SCOPE_C_SUPPR)) occ_supprimer(l, p.destination);
    // An added member enters its destination handle in the pair, which the renumbering at the end
    // relies on to find its source sequence.
    for (integ_paire& p : v[V_SOURCE])
        if (tout || (lg.flags & SCOPE_C_AJOUT)) occ_appliquer(l, p, proprio_d, ii{}, INTEG_AJOUTER);
    for (integ_paire& p : v[V_PAIRES]) occ_appliquer(l, p, proprio_d, ii{}, op);
    sous_renumeroter(l, v, proprio_d);
}

/* The sub-collections integrated with an occurrence, by row. */
}  // namespace

// Matches the directions of a paired connector by end number, swapping the destination's when the
// pair is crossed. The result is empty unless both connectors have exactly two, and the callers'
// loops then do nothing.
std::vector<std::pair<ii, ii>> directions_apparier(const integ_paire& p)
{
    etat& e = E();
    std::vector<ii> ds = membres(e.base_s, occ(p.source), m().cn_directions),
                    dd = membres(e.base_d, occ(p.destination), m().cn_directions);
    if (ds.size() != 2 || dd.size() != 2) return {};
    auto ext = [](bd_base* b, std::vector<ii>& v) {
        std::stable_sort(v.begin(), v.end(), [&](const ii& a, const ii& c) {
            return entier(b, a, m().d_extremite) < entier(b, c, m().d_extremite);
        });
    };
    ext(e.base_s, ds);
    ext(e.base_d, dd);
    if (p.flags & INTEG_P_CROISE) std::swap(dd[0], dd[1]);
    return {{ds[0], dd[0]}, {ds[1], dd[1]}};
}

// Lists the rows integrated together with an occurrence. It is applied again to the members found,
// so a key brings its index and the index its rows 31 and parts. Columns and keys of a table are
// not here: composants_integrer pairs them.
std::vector<uint32_t> sous_lignes(uint32_t l)
{
    switch (l) {
    case INTEG_DOMAINE: return {6};
    case INTEG_TABLE: return {10, INTEG_PART};
    case 15: return {INTEG_PART};    /* tablespace */
    case INTEG_COLONNE: return {27, 24, 25, 26};
    case INTEG_COMBINAISON: return {INTEG_INDEX};
    case INTEG_INDEX: return {31, INTEG_PART};
    default: return {};
    }
}

namespace {

void directions_creer(const ii& cs, const ii& cd)
{
    etat& e = E();
    const meta& x = m();
    std::vector<ii> ds = membres(e.base_s, cs, x.cn_directions);
    std::vector<ii> nouvelles;
    for (const ii& d : ds) {
        ii n{};
        bdut_add(e.base_d, &n, x.direction);
        lier(e.base_d, n, attr_si(x.direction, "le_repres_velq"), e.schema_d);
        lier(e.base_d, n, x.d_connecteur, cd);
        // Both table links are translated, so the connector's tables must have counterparts by
        // now; retenue holds back source connectors whose `d_table` has none.
        lier(e.base_d, n, x.d_table, occ(correspondant_get(INTEG_TABLE, suivre(e.base_s, d, x.d_table).objet)));
        lier(e.base_d, n, x.d_table_etran,
             occ(correspondant_get(INTEG_TABLE, suivre(e.base_s, d, x.d_table_etran).objet)));
        valeurs_copier(INTEG_DIRECTION, MASQUE_CREATION, d, n, true);
        // The counterpart is recorded before the derivation is written, so that choices and keys
        // hanging from this direction can resolve it later.
        info_set(e.base_s, d.objet, n.objet);
        integ_lier(INTEG_DIRECTION, d.objet, n.objet);
        nouvelles.push_back(n);
    }
    // The two new directions are made to point at each other. This waits for the loop to end
    // because the second one does not exist while the first is being filled.
    if (nouvelles.size() == 2) {
        lier(e.base_d, nouvelles[0], x.d_src, nouvelles[1]);
        lier(e.base_d, nouvelles[1], x.d_src, nouvelles[0]);
    }
}

void directions_maj(const integ_paire& p, int32_t op)
{
    // The direction row has its own scope flag, so directions can stay unchanged while their
    // connector is updated; a replacement ignores the flag.
    for (auto [s, d] : directions_apparier(p))
        if ((L(INTEG_DIRECTION).flags & SCOPE_C_MODIF) || op == INTEG_REMPLACER)
            valeurs_copier(INTEG_DIRECTION, MASQUE_MAJ, s, d, false);
}

}  // namespace

// Applies one operation to one occurrence: creates or updates it, writes its report line, then
// goes down into its directions and sub-collections. The new handle is returned in
// `p.destination`, and sub-members come back here through sous_collection_integrer.
void occ_appliquer(uint32_t l, integ_paire& p, const ii& proprio_d, const ii& proprio2_d, int32_t op)
{
    etat& e = E();
    ligne& lg = L(l);
    ii src = occ(p.source);
    bool creation = op == INTEG_AJOUTER;
    ii dst = occ(p.destination);
    if (creation) {
        bdut_add(e.base_d, &dst, lg.comp);
        if (const meta_attr* home = lien_maison(l)) lier(e.base_d, dst, home, lg.projet ? e.projet_d : e.schema_d);
        p.destination = dst.objet;
        // The counterpart is recorded before the values are copied, so a link that leads back to
        // this occurrence can already be resolved.
        if (lg.genre & GENRE_CORRESPONDANT) info_set(e.base_s, p.source, dst.objet);
        const meta_attr* proprio = integ_concept_lien_get(l, e.base_s, &src);
        if (proprio && !ii_est_nul(&proprio_d)) lier(e.base_d, dst, proprio, proprio_d);
        if (lg.proprio2) {
            ii second = proprio2_d;
            // When the caller gives no second owner, it is found by translating the source's. If
            // that gives nothing the link is left unset.
            if (ii_est_nul(&second)) second = cible_traduite(lg.proprio2, suivre(e.base_s, src, lg.proprio2));
            if (!ii_est_nul(&second)) lier(e.base_d, dst, lg.proprio2, second);
        }
        valeurs_copier(l, MASQUE_CREATION, src, dst, true);
        // The identifier has to be taken before integ_lier runs, because the derived side loses it
        // once it is linked. It is handed over only when the source is the derived side.
        if (a_est_source()) id_pont_donner(l, e.base_s, src, e.base_d, dst);
        integ_lier(l, p.source, p.destination);
    } else if ((lg.flags & SCOPE_C_MODIF) || op == INTEG_REMPLACER) {
        // INTEG_MODIFIER copies the descriptors selected by MASQUE_CHOIX; the other operations use
        // the update mask.
        valeurs_copier(l, op == INTEG_MODIFIER ? MASQUE_CHOIX : MASQUE_MAJ, src, dst, false);
    }
    champs_integrer(l, src, dst, op, creation);
    // The silent bit is saved because this method calls itself through the sub-collections. Under
    // a created occurrence the members are not reported one by one: the line for the occurrence
    // covers them.
    uint32_t muet = e.rapport_opts & INTEG_R_MUET;
    if (creation) {
        /* A physical run names a connector by its child end, which the copy does not have yet. */
        if (l == INTEG_CONNECTEUR && f(INTEG_O_PHYSIQUE))
            rapport_chemin(l, e.base_s, src, INTEG_AJOUTER);
        else
            rapport_chemin(l, e.base_d, dst, INTEG_AJOUTER);
        e.rapport_opts |= INTEG_R_MUET;
    }
    if (l == INTEG_CONNECTEUR) {
        if (creation)
            directions_creer(src, dst);
        else
            directions_maj(p, op);
    }
    for (uint32_t s : sous_lignes(l)) {
        // The index of a new key still gets its own line, unless the caller had already silenced
        // the report.
        if (s == INTEG_INDEX && !muet) e.rapport_opts &= ~INTEG_R_MUET;
        sous_collection_integrer(s, l, src, dst, creation ? INTEG_AJOUTER : op);
    }
    // Only the silent bit is put back, so a change made meanwhile to another report option is
    // kept.
    e.rapport_opts = (e.rapport_opts & ~INTEG_R_MUET) | muet;
}

// Carries out the operation stored in a pair. The answer is 1 when a dialog was cancelled or the
// run has failed, and callers must then stop; 0 means go on.
int paire_appliquer(uint32_t l, integ_paire& p, const ii& proprio_d)
{
    // The flag is set before the work starts, so a pair met again in a later pass is skipped and
    // an addition cannot create a second occurrence.
    if (p.flags & INTEG_P_FAITE) return 0;
    p.flags |= INTEG_P_FAITE;
    etat& e = E();
    switch (p.operation) {
    case INTEG_INTEGRER: case INTEG_LIER_INTEGRER: case INTEG_REMPLACER:
        occ_appliquer(l, p, proprio_d, ii{}, p.operation);
        if (composants_integrer(l, p, p.operation)) return 1;
        break;
    case INTEG_INTERACTIF: case INTEG_DETAILLE: case INTEG_DIFF_INTERACTIF:
        if (descripteurs_dlg(l, p)) return 1;
        if (composants_integrer(l, p, p.operation)) return 1;
        break;
    case INTEG_AJOUTER: {
        occ_appliquer(l, p, proprio_d, ii{}, INTEG_AJOUTER);
        // For a new target system this brings in the components without separate report lines. A
        // new table is passed over, so its columns and keys are not integrated by this call.
        if (l != INTEG_TABLE) {
            uint32_t muet = e.rapport_opts & INTEG_R_MUET;
            e.rapport_opts |= INTEG_R_MUET;
            int r = composants_integrer(l, p, INTEG_INTEGRER);
            e.rapport_opts = (e.rapport_opts & ~INTEG_R_MUET) | muet;
            if (r) return 1;
        }
        /* A connector's symbols wait for the final pass: its ends' symbols must exist. */
        if (l == INTEG_TABLE || l == 28) symboles_copier(l, p.source, p.destination);
        break;
    }
    case INTEG_SUPPRIMER: occ_supprimer(l, p.destination); break;
    // For callers with their own operation lists the one-sided occurrence is recorded as a
    // difference and the destination is not changed.
    case INTEG_DIFF_SOURCE: case INTEG_DIFF_DEST:
        difference_noter(l, p.source, p.destination, p.operation, nullptr);
        break;
    case INTEG_AUCUNE: break;
    // INTEG_MODIFIER and INTEG_DIFF_DESCR are not operations of a whole pair and raise the error
    // here, as an unknown code does.
    default: raise_erreur_avec_msg(qor_ctx(), ERR_INTEG_CONCEPT);
    }
    return echec() ? 1 : 0;
}

namespace {

/* The next free key number of a category on a table. */
uint32_t no_cle_suivant(const ii& table, uint32_t categorie)
{
    etat& e = E();
    uint32_t n = 0;
    bool vu = false;
    // Takes the highest number in use plus one and does not fill gaps: keys 1, 2 and 5 give 6.
    // Keys without a number are not counted. When none has a number, category 0 starts at 0 and
    // the others at 1.
    for (const ii& k : membres(e.base_d, table, attr_si(m().table, "les_combinaison"))) {
        bool nul = false;
        if (entier(e.base_d, k, m().k_categorie) != categorie) continue;
        uint32_t x = entier(e.base_d, k, m().k_no_cle, &nul);
        if (!nul) n = std::max(n, x), vu = true;
    }
    return vu ? n + 1 : (categorie == 0 ? 0 : 1);
}

}  // namespace

/* A key that a direction (or a choice, or a column) carries: the destination's
** key of the same category on the counterpart of what the source key is
** attached to, created when missing, updated otherwise. */
ii comb_etrangere(uint32_t categorie, const ii& ks, const ii& td, const meta_attr* lien, int32_t op)
{
    etat& e = E();
    int lc = ligne_de_lien(lien);
    ii attache = suivre(e.base_s, ks, lien);
    if (lc < 0 || ii_est_nul(&attache)) return ii{};
    // Without an attachment, or without a counterpart for it, there is no place to put the key and
    // a null handle is returned; callers that go on to use the key must test for it.
    db_objet ad = correspondant_get(uint32_t(lc), attache.objet);
    if (!ad || !lien->pmdir || !lien->pmdir->pmdir_dest) return ii{};
    ii kd{};
    for (const ii& k : membres(e.base_d, occ(ad), lien->pmdir->pmdir_dest->pmattr))
        if (entier(e.base_d, k, m().k_categorie) == categorie) kd = k;
    uint32_t muet = e.rapport_opts & INTEG_R_MUET;
    // Keys of category 1 appear in the report; the other categories are handled silently.
    if (categorie != 1) e.rapport_opts |= INTEG_R_MUET;
    if (ii_est_nul(&kd)) {
        if (op < INTEG_DIFF_INTERACTIF) {
            bdut_add(e.base_d, &kd, m().combinaison);
            lier(e.base_d, kd, attr_si(m().combinaison, "le_repres_velq"), e.schema_d);
            lier(e.base_d, kd, m().k_table, td);
            lier(e.base_d, kd, lien, occ(ad));
            // The category is written before the values are copied, because collection_integrer
            // reads it from the destination key to decide whether spare entries stay and whether
            // columns become key columns.
            cpt::ecrire_entier(e.base_d, &kd, m().k_categorie, categorie);
            cpt::ecrire_entier(e.base_d, &kd, m().k_no_cle, no_cle_suivant(td, categorie));
            valeurs_copier(INTEG_COMBINAISON, MASQUE_CREATION, ks, kd, true);
            rapport_chemin(INTEG_COMBINAISON, e.base_d, kd, INTEG_AJOUTER);
        }
    } else if (op < INTEG_DIFF_INTERACTIF && ((L(INTEG_COMBINAISON).flags & SCOPE_C_MODIF) || op == INTEG_REMPLACER)) {
        valeurs_copier(INTEG_COMBINAISON, MASQUE_MAJ, ks, kd, false);
    }
    e.rapport_opts = (e.rapport_opts & ~INTEG_R_MUET) | muet;
    if (ii_est_nul(&kd)) return ii{};
    // The pair is recorded and linked even when an existing key was not updated, so that entries
    // and deferred links can still find it. A comparison run that found no key has already
    // returned.
    info_set(e.base_s, ks.objet, kd.objet);
    integ_lier(INTEG_COMBINAISON, ks.objet, kd.objet);
    return kd;
}

namespace {

/* The keys of a table: its own keys' entries recorded, the foreign ones
** through their directions, choices or columns (those of columns once every
** column has its counterpart). */
void cles_etrangeres(const ii& ts, const ii& td, int32_t op)
{
    etat& e = E();
    const meta_attr* dir = attr_si(m().combinaison, "le_direction");
    bool etrangeres = f(INTEG_O_CLES_ETRANGERES);
    for (const ii& k : membres(e.base_s, ts, attr_si(m().table, "les_combinaison"))) {
        uint32_t c = entier(e.base_s, k, m().k_categorie);
        switch (c) {
        // Keys of the table itself were paired with the components before this call, so what is
        // left is to record their entries, which foreign keys refer to.
        case 0: case 3:
            if (db_objet kd = correspondant_get(INTEG_COMBINAISON, k.objet)) entrees_noter(k, occ(kd));
            break;
        case 1: if (etrangeres) comb_etrangere(c, k, td, dir, op); break;
        case 4: if (etrangeres) comb_etrangere(c, k, td, attr_si(m().combinaison, "le_choix"), op); break;
        // This category hangs from a column, so the key and the destination table are queued. A
        // comparison run queues nothing, as it must not write.
        case 5: if (op < INTEG_DIFF_INTERACTIF) e.etrangeres_differees.emplace_back(k.objet, td.objet); break;
        case 6: {
            ii kd = comb_etrangere(c, k, td, dir, op);
            if (!ii_est_nul(&kd)) {
                // Keys of category 6 are built whatever the foreign-key option says, and the
                // destination key is also put on the list to be verified.
                entrees_noter(k, kd);
                e.a_verifier.push_back(kd.objet);
            }
            break;
        }
        case 7: comb_etrangere(c, k, td, dir, op); break;
        default: break;
        }
    }
}

}  // namespace

// Goes through the queued connectors and completes those whose columns have counterparts by now;
// the rest stay queued for a later call. With `tout` nothing waits: relations that still lack a
// column are left out by collection_integrer.
void rel_coln_differes(bool tout)
{
    etat& e = E();
    const meta_attr* coll = attr_si(m().connecteur, "les_rel_coln");
    if (!coll) {
        e.rel_differes.clear();
        return;
    }
    for (auto it = e.rel_differes.begin(); it != e.rel_differes.end();) {
        // One unresolved column is enough to hold back the whole connector, because rebuilding the
        // collection part by part would renew it several times.
        bool pret = true;
        for (const ii& rc : membres(e.base_s, occ(it->first), coll))
            for (const char* n : {"le_colonne1", "le_colonne2"})
                if (!correspondant_get(INTEG_COLONNE, suivre(e.base_s, rc, attr_si(coll->pmdir->pmcomp_dest, n)).objet))
                    pret = false;
        ii cd = occ(it->second);
        // The connector may have been deleted since it was queued, and its entry is then dropped
        // without any write.
        if (!bd_pii_existe(e.base_d, &cd)) {
            it = e.rel_differes.erase(it);
            continue;
        }
        if (!pret && !tout) {
            ++it;
            continue;
        }
        // Passing `creation` as false matters: with true the connector would be put back on the
        // very list being walked.
        collection_integrer(INTEG_CONNECTEUR, coll, occ(it->first), cd, false);
        it = e.rel_differes.erase(it);
    }
}

// Pairs and applies the components of a target system or table, one row at a time; other rows
// return 0 at once. A table's columns come before its keys, because key entries are translated
// through the columns' counterparts. The answer is 1 on cancel or failure.
int composants_integrer(uint32_t l, integ_paire& p, int32_t op)
{
    etat& e = E();
    std::vector<std::pair<uint32_t, int>> rangs;
    if (l == INTEG_SGBD) rangs = {{4, 2}, {5, 1}};
    else if (l == INTEG_TABLE) rangs = {{22, 2}, {23, 1}, {28, 2}, {29, 1}, {32, 2}};
    else return 0;
    if (!p.source || !p.destination) return 0;
    // A detailed integration applies to the occurrence itself, so its components go down one level
    // to the interactive operation.
    int32_t cop = op == INTEG_DETAILLE ? INTEG_INTERACTIF : op;
    for (auto [c, mode] : rangs) {
        vecteurs& v = e.v[c];
        // The run's vectors for this row are rebuilt for each owner, so after this call they
        // describe the components of the present pair and no longer those of the previous one.
        paires_construire(c, v, occ(p.source), occ(p.destination), cop);
        // A pair made by hand may have components with no derivation links between them, so they
        // are matched by name and linked before decisions are taken.
        if (f(INTEG_O_LIER_COMPOSANTS) && (p.flags & INTEG_P_MAIN)) {
            lier_par_nom(c, e.defauts[0]);
            concept_lier(c, v);
        }
        bool dans_portee = (L(c).flags & 7) != 0;
        if (!f(INTEG_O_AUTO) || c != INTEG_DOMAINE) {
            if (op == INTEG_LIER_INTEGRER) {
                lier_par_nom(c, e.defauts[0]);
                concept_lier(c, v);
            }
            // An interactive run asks only when a component is missing on one side; a detailed one
            // asks even if everything is paired. In an automatic run the row must also be in
            // scope.
            bool seuls = !v[V_SOURCE].empty() || !v[V_DESTINATION].empty();
            bool dlg = (cop == INTEG_INTERACTIF && seuls) || op == INTEG_DETAILLE;
            if (f(INTEG_O_AUTO)) dlg = dlg && dans_portee;
            if (dlg) {
                ii proprio = occ(p.source);
                if (decision_dlg(c, mode, &proprio)) return 1;
            }
        } else if (f(INTEG_O_AUTO) && f(INTEG_O_AUTO_PORTEE) && dans_portee) {
            ii proprio = occ(p.source);
            if (decision_dlg(c, mode, &proprio)) return 1;
        }
        ii dst = occ(p.destination);
        // Deletions and additions come before updates, and the new counterparts are recorded in
        // between, so an updated component can resolve a link to one that was just created.
        if (paires_appliquer(c, v[V_DESTINATION], dst) || paires_appliquer(c, v[V_SOURCE], dst)) return 1;
        correspondants_noter(c, v);
        if (paires_appliquer(c, v[V_PAIRES], dst)) return 1;
        correspondants_noter(c, v);
        // Keys are left out because their members are numbered in collection_integrer, and
        // comparison runs are left out because numbering writes to the destination.
        if (op < INTEG_DIFF_INTERACTIF && c != INTEG_COMBINAISON && attr_si(L(c).comp, "sequence"))
            sequences_renumeroter(c, dst);
    }
    if (l == INTEG_TABLE) {
        // This waits for the loop to end: foreign keys need the counterparts of the columns and of
        // the table's own keys.
        cles_etrangeres(occ(p.source), occ(p.destination), op);
        /* Relationship columns of connectors created before these columns existed. */
        rel_coln_differes(false);
        progression_avancer(1);
    }
    return echec() ? 1 : 0;
}

// Places new members among the destination's without disturbing its own order. If the destination
// has X at 10 and Y at 20, and the source puts N between them, N takes X's rank of 10; the stable
// sort gives X, N, Y, numbered 10, 20, 30.
void sequences_renumeroter(uint32_t l, const ii& proprio_d)
{
    etat& e = E();
    const meta_attr* seq = attr_si(L(l).comp, "sequence");
    const meta_attr* lien = L(l).proprio;
    if (!seq || !lien || !lien->pmdir || !lien->pmdir->pmdir_dest) return;
    // One destination member with its sequence in the source (`s`) and in the destination (`d`);
    // -1 means there is none. The fields are signed 64-bit so that -1 stays apart from any 32-bit
    // number.
    struct rang {
        ii membre;
        int64_t s, d;
    };
    std::vector<rang> v;
    for (const ii& x : membres(e.base_d, proprio_d, lien->pmdir->pmdir_dest->pmattr)) {
        rang r{x, -1, -1};
        bool nul = false;
        uint32_t d = entier(e.base_d, x, seq, &nul);
        if (!nul) r.d = d;
        for (int n : {V_PAIRES, V_SOURCE})
            for (const integ_paire& p : e.v[l][n])
                if (p.destination == x.objet && p.source) {
                    bool sn = false;
                    uint32_t s = entier(e.base_s, occ(p.source), seq, &sn);
                    if (!sn) r.s = s;
                    // An added member may already carry the number copied from the source, which
                    // says nothing about its place here, so it is dropped.
                    if (n == V_SOURCE && p.operation == INTEG_AJOUTER) r.d = -1;
                }
        v.push_back(r);
    }
    std::stable_sort(v.begin(), v.end(), [](const rang& a, const rang& b) { return a.s < b.s; });
    // In source order, a member without a destination rank takes over that of the one before it,
    // which may itself be inherited, so a run of new members stays together. At the head of the
    // list it keeps -1 and comes first.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].d < 0) v[i].d = i ? v[i - 1].d : -1;
    // Stability is what makes this work: members sharing an inherited rank stay in the source
    // order of the previous sort.
    std::stable_sort(v.begin(), v.end(), [](const rang& a, const rang& b) { return a.d < b.d; });
    uint32_t n = 0;
    for (rang& r : v) cpt::ecrire_entier(e.base_d, &r.membre, seq, n += 10);
}

// Writes the derivation of A from B: a link inside one tree, B's time stamp across trees. The
// handles come as source and destination and are turned round when the destination is the derived
// side.
void integ_lier(uint32_t l, db_objet source, db_objet destination, uint32_t flags_paire)
{
    etat& e = E();
    const ligne& lg = L(l);
    if (!source || !destination) return;
    db_objet a = a_est_source() ? source : destination, b = a_est_source() ? destination : source;
    bd_base* ba = e.base_a;
    bd_base* bb = e.base_b;
    ii oa = occ(a), ob = occ(b);
    if (l == INTEG_CONNECTEUR) {
        /* The directions go together as the pair says: a connector reversed
        ** on one side has its ends' numbers swapped, so they cannot tell. */
        integ_paire p;
        p.source = source, p.destination = destination, p.flags = flags_paire;
        for (auto [ds, dd] : directions_apparier(p)) integ_lier(INTEG_DIRECTION, ds.objet, dd.objet);
        return;
    }
    if (!f(INTEG_F_ARBRES)) {
        if (!lg.derive) return;
        ii x = suivre(ba, oa, lg.derive);
        // A link that is already right is left alone, which avoids a needless write and, above
        // all, the unlinking of everything below it.
        if (x.objet == b) return;
        // The former derivation goes through integ_delier and is not simply overwritten, because
        // the components may still derive from those of the former counterpart.
        if (!ii_est_nul(&x)) integ_delier(l, a);
        cpt::ecrire_lien(ba, &oa, lg.derive, &ob);
        return;
    }
    if (!lg.ts) return;
    uint64_t ts = bd_get_ts(bb, &ob);
    valeur avant(ba, oa, lg.ts);
    uint64_t t = 0;
    if (!avant.nul()) std::memcpy(&t, bd_val(&avant.v), std::min<size_t>(sizeof t, avant.v.type->longueur));
    // An equal stamp ends the work here, so components keep their links and the identifier is not
    // written again.
    if (t == ts && !avant.nul()) return;
    if (!avant.nul()) integ_delier(l, a);
    bd_valeur v{};
    v.type = lg.ts->pmtype;
    std::memcpy(bd_val(&v), &ts, std::min<size_t>(sizeof ts, v.type->longueur));
    bdut_modifier(ba, &oa, lg.ts, &v);
    /* Across trees no derivation link clears A's identifier: it takes B's. */
    id_pont_donner(l, bb, ob, ba, oa);
}

// Clears the derivation of an occurrence of A, then goes down to what hangs from it. A connector
// has no link of its own here, so the call passes to its directions.
void integ_delier(uint32_t l, db_objet a)
{
    etat& e = E();
    const ligne& lg = L(l);
    ii oa = occ(a);
    if (l == INTEG_CONNECTEUR) {
        for (const ii& d : membres(e.base_a, oa, m().cn_directions)) integ_delier(INTEG_DIRECTION, d.objet);
        return;
    }
    const meta_attr* lien = f(INTEG_F_ARBRES) ? lg.ts : lg.derive;
    // A link that is already null stops the descent, so components under an occurrence that was
    // not derived are not visited.
    if (!lien || cpt::est_nul(e.base_a, &oa, lien)) return;
    cpt::ecrire_nul(e.base_a, &oa, lien);
    /* What hangs from an unlinked occurrence stays derived from nothing of the
    ** other side either: a column must not remain derived from a column of a
    ** table its own table is no longer derived from. */
    auto inverse = [](const meta_attr* x) {
        return x && x->pmdir && x->pmdir->pmdir_dest ? x->pmdir->pmdir_dest->pmattr : nullptr;
    };
    auto sous = [&](uint32_t ligne, const ii& o, const meta_attr* coll) {
        if (coll)
            for (const ii& x : membres(e.base_a, o, coll)) integ_delier(ligne, x.objet);
    };
    switch (l) {
    case INTEG_TABLE: {
        // The directions on this table are unlinked together with their opposite ends, since a
        // connector cannot stay half derived.
        for (const ii& d : membres(e.base_a, oa, inverse(m().d_table))) {
            integ_delier(INTEG_DIRECTION, d.objet);
            ii src = suivre(e.base_a, d, m().d_src);
            if (!ii_est_nul(&src)) integ_delier(INTEG_DIRECTION, src.objet);
        }
        for (uint32_t c : {22u, uint32_t(INTEG_COLONNE), 28u, uint32_t(INTEG_COMBINAISON), 32u})
            sous(c, oa, inverse(L(c).proprio));
        sous(INTEG_PART, oa, attr_si(lg.comp, "les_part"));
        const meta_attr* rg = attr_si(lg.comp, "les_rg_table");
        const meta_comp* rgc = rg && rg->pmdir ? rg->pmdir->pmcomp_dest : nullptr;
        // These members are cleared directly, without a recursive call, through the link or the
        // stamp according to the kind of run.
        if (const meta_attr* su = attr_si(rgc, f(INTEG_F_ARBRES) ? "ts_super" : "le_rg_table_su"))
            for (const ii& x : membres(e.base_a, oa, rg))
                if (!cpt::est_nul(e.base_a, &x, su)) cpt::ecrire_nul(e.base_a, &x, su);
        break;
    }
    case 15: sous(INTEG_PART, oa, attr_si(lg.comp, "les_part")); break;
    case INTEG_DIRECTION: sous(INTEG_COMBINAISON, oa, inverse(attr_si(m().combinaison, "le_direction"))); break;
    case INTEG_COLONNE:
        sous(INTEG_COMBINAISON, oa, inverse(attr_si(m().combinaison, "le_colonne")));
        sous(25, oa, inverse(L(25).proprio));
        break;
    case 28: sous(INTEG_COMBINAISON, oa, inverse(attr_si(m().combinaison, "le_choix"))); break;
    case INTEG_COMBINAISON: {
        // Parts hang from the key's index and not from the key, so they are reached through it; a
        // key without an index has nothing more to clear.
        ii index = suivre(e.base_a, oa, m().k_index);
        if (!ii_est_nul(&index)) sous(INTEG_PART, index, attr_si(L(INTEG_INDEX).comp, "les_part"));
        break;
    }
    default: break;
    }
}

void concept_lier(uint32_t l, vecteurs& v)
{
    // Rows without a derivation link have nothing to write, except connectors, whose directions
    // carry it.
    if (!L(l).derive && l != INTEG_CONNECTEUR) return;
    for (const integ_paire& p : v[V_PAIRES]) integ_lier(l, p.source, p.destination, p.flags);
    // What A has alone must not keep an old derivation, or the next run could pair it again with
    // something it was separated from.
    for (const integ_paire& p : v[a_est_source() ? V_SOURCE : V_DESTINATION])
        integ_delier(l, a_est_source() ? p.source : p.destination);
}

void difference_noter(uint32_t l, db_objet source, db_objet destination, int32_t op, const meta_attr* a)
{
    etat& e = E();
    if (op == INTEG_DIFF_DESCR) {
        // Consecutive descriptors of the same pair are gathered in one entry: two differing
        // attributes of a table give one difference with two descriptors. The calls for a pair
        // must therefore follow one another, since just the last entry is examined.
        if (e.differences.empty() || e.differences.back().source != source || e.differences.back().ligne != l ||
            e.differences.back().operation != INTEG_DIFF_DESCR)
            e.differences.push_back({l, source, destination, INTEG_DIFF_DESCR, {}});
        if (a) e.differences.back().descripteurs.push_back(a);
        return;
    }
    e.differences.push_back({l, source, destination, op, {}});
    // The 1 is a mark and not a handle: it makes the scratch word non-zero for an occurrence that
    // exists only in the destination. correspondants_effacer clears the destination's words in
    // such a run.
    if (op == INTEG_DIFF_DEST && f(INTEG_O_DEUX_SENS) && (L(l).genre & GENRE_CORRESPONDANT) && destination)
        info_set(e.base_d, destination, 1);
}

}  // namespace itg

// Returns a reference to the run's own list and not a copy, so a caller that needs the differences
// after the run must copy them while it is in progress.
const std::vector<integ_difference>& integ_differences() { return itg::E().differences; }
