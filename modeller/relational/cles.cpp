/*
** modeller/relational/cles.cpp  --  key services: numbers, lookups, creation of keys, members and links
**
** A key (`combinaison`) has a kind and a number unique per table and kind:
** the primary keys count from 0, every other kind from 1.  Foreign-key
** generation, the palette tools, integration and the target libraries all
** number and create keys here, so the numbering never differs between them.
** A table holds a handful of keys, so walking its collection is cheaper
** than any index.
**
** Interface (edition.h):  cle_numero_libre, cle_get_par_genre, cle_trouver,
**     cle_trouver_index, cle_creer, cle_creer_si_absente, cles_renumeroter,
**     cle_colonne_existe, cle_colonne_creer, cle_colonne_ajouter,
**     cle_connecteur_existe, cle_connecteur_creer, cle_connecteur_ajouter,
**     cle_primaire_membre_est
*/
#include "modeller/relational/edition_int.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace ed;

namespace {

cpt::ref_comp COMBINAISON{"combinaison"}, COMB_COLN{"comb_coln"}, COMB_DIR{"comb_dir"}, COLONNE{"colonne"};
cpt::ref_attr T_CLES{"table", "les_combinaison"}, D_CLES{"direction", "les_combinaison"};
// A key holds two sorts of dependents: columns through K_MEMBRES and directions through K_LIENS.
// It counts as empty only when it has neither.
cpt::ref_attr K_SCHEMA{"combinaison", "le_repres_velq"}, K_TABLE{"combinaison", "le_table"}, K_NOM{"combinaison", "nom"},
    K_GENRE{"combinaison", "categorie"}, K_NUMERO{"combinaison", "no_cle"}, K_DIRECTION{"combinaison", "le_direction"},
    K_CHOIX{"combinaison", "le_choix"}, K_MEMBRES{"combinaison", "les_comb_coln"}, K_LIENS{"combinaison", "les_comb_dir"};
// M_SOURCE names the direction a member came from, and is part of what identifies the member
// within its key.
cpt::ref_attr M_SCHEMA{"comb_coln", "le_repres_velq"}, M_CLE{"comb_coln", "le_combinaison"},
    M_COLONNE{"comb_coln", "le_colonne"}, M_SEQUENCE{"comb_coln", "sequence"}, M_ASC{"comb_coln", "tri_ascendant"},
    M_SOURCE{"comb_coln", "le_direction_dv"};
cpt::ref_attr L_SCHEMA{"comb_dir", "le_repres_velq"}, L_CLE{"comb_dir", "le_combinaison"},
    L_DIRECTION{"comb_dir", "le_direction"}, L_SEQUENCE{"comb_dir", "sequence"};
cpt::ref_attr C_TABLE{"colonne", "le_table"}, DIR_TABLE{"direction", "le_table"};

/* The collection of a table's keys by kind and number.  A reverse asks for
** it once per foreign key, and the search gathers its keys into a new
** vector each time: the answer is kept for the attributes it was found
** with, in the meta-model and run it was found in, like the references. */
const meta_coll* collection_cles(bd_base* base)
{
    static const meta_attr *lien = nullptr, *genre = nullptr, *numero = nullptr;
    static const meta_modele* mm = nullptr;
    static uint32_t generation = 0;
    static const meta_coll* coll = nullptr;
    const meta_attr *l = T_CLES(), *g = K_GENRE(), *n = K_NUMERO();
    const meta_modele* courant = cpt::modele_courant();
    // The stored answer is used only if the three attributes, the model and the generation are all
    // unchanged; a pointer kept from another meta-model would be wrong. A search that found
    // nothing is not kept, so it is tried again on the next call.
    if (coll && l == lien && g == genre && n == numero && mm == courant && generation == cpt::generation_courante)
        return coll;
    coll = bd_find_pmcoll(base->ctx, l, g, 1, n, 1, static_cast<const meta_attr*>(nullptr));
    lien = l, genre = g, numero = n, mm = courant, generation = cpt::generation_courante;
    return coll;
}

/* The table's keys in the order of their kind and number. */
std::vector<ii> cles_ordonnees(bd_base* base, const ii* table)
{
    std::vector<ii> v;
    const meta_coll* coll = collection_cles(base);
    // Without the collection the keys come from the table's own list, in whatever order that list
    // gives.
    if (!coll) return ii_membres(base, table, T_CLES());
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COLL, table, coll, &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

// Two occurrences are the same when their object identifiers match. A null b matches nothing, so
// callers can pass an optional argument straight through.
bool meme(const ii& a, const ii* b) { return !ii_est_nul(b) && a.objet == b->objet; }

// A null kind belongs to no kind, so a key still being filled in is not taken for one of kind 0.
bool est_du_genre(bd_base* base, const ii* cle, uint32_t genre)
{
    bool nul = false;
    uint32_t g = cpt::lire_entier(base, cle, K_GENRE(), &nul);
    return !nul && g == genre;
}

// Builds a non-null value of the attribute's own type. The copy is cut to the type's length, so a
// shorter attribute is not overrun.
bd_valeur entier(const meta_attr* a, uint32_t n)
{
    bd_valeur v = cpt::nul(a);
    v.flags = 0;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

}  // namespace

// Proposes a number for a new key of the given kind, preferring to reuse an empty key. Returns 0
// when r->cle holds such a key, and 1 when r->numero is a new number and r->cle was not touched.
// With 1, 2 and 3 in use the answer is 4; if 2 has no columns and no directions, the answer is 2
// and that key is handed back.
uint32_t cle_numero_libre(cle_numero_requete* r)
{
    bd_base* base = base_courante();
    uint32_t plus_grand = 0, plus_petit_vide = 0;
    bool vide = false;
    for (const ii& k : ii_membres(base, &r->table, T_CLES())) {
        if (!est_du_genre(base, &k, r->genre)) continue;
        bool nul = false;
        uint32_t n = cpt::lire_entier(base, &k, K_NUMERO(), &nul);
        // This tracks the highest number plus one, so gaps are not filled: 1 and 5 in use give 6.
        // Keys with a null number do not count.
        if (!nul) plus_grand = std::max(plus_grand, n + 1);
        uint32_t nb_membres = 0, nb_liens = 0;
        bdut_nb_voisins(base, &k, K_MEMBRES(), &nb_membres);
        bdut_nb_voisins(base, &k, K_LIENS(), &nb_liens);
        // The lowest-numbered empty key wins, whatever order the list has. The separate flag is
        // needed because 0 is a valid number and could not stand for "none found".
        if (!nb_membres && !nb_liens && !nul && (!vide || n < plus_petit_vide)) {
            plus_petit_vide = n;
            vide = true;
            r->cle = k;
        }
    }
    r->numero = vide ? plus_petit_vide : plus_grand;
    return vide ? 0 : 1;
}

// Gives the first key of this kind attached to a direction. It returns 1 when found and 0 when
// not, the reverse of cle_trouver, and leaves *cle alone when there is none.
uint32_t cle_get_par_genre(const ii* direction, uint32_t genre, ii* cle)
{
    bd_base* base = base_courante();
    for (const ii& k : ii_membres(base, direction, D_CLES()))
        if (est_du_genre(base, &k, genre)) {
            *cle = k;
            return 1;
        }
    return 0;
}

// Returns 0 when the key is found and 1 when it is not, in which case *cle is unchanged. A key
// with a null number does not match, even when 0 is asked for.
uint32_t cle_trouver(ii* cle, const ii* table, uint32_t genre, uint32_t numero)
{
    bd_base* base = base_courante();
    for (const ii& k : ii_membres(base, table, T_CLES())) {
        bool nul = false;
        uint32_t n = cpt::lire_entier(base, &k, K_NUMERO(), &nul);
        if (!nul && n == numero && est_du_genre(base, &k, genre)) {
            *cle = k;
            return 0;
        }
    }
    return 1;
}

// Same question as cle_trouver, answered through the collection instead of a walk. Here 0 is what
// comes back when the collection does not exist, whereas cle_trouver uses 0 for success, so the
// two results cannot be swapped.
uint32_t cle_trouver_index(bd_base* base, const ii* table, uint32_t genre, uint32_t numero, ii* cle)
{
    const meta_coll* coll = collection_cles(base);
    if (!coll) return 0;
    // The search values are built in the types of the two attributes and passed in the
    // collection's order, kind then number.
    bd_valeur g = entier(K_GENRE(), genre), n = entier(K_NUMERO(), numero);
    return bdut_find_in_index(base, table, coll, cle, bd_val(&g), bd_val(&n));
}

// Adds the key, then fills it, within one named log group closed by transaction_finir. Callers may
// pass null for what they do not have, such as the name, direction or choice. No check is made for
// an existing key with the same kind and number; cle_creer_si_absente does that first.
void cle_creer(ii* cle, const ii* schema, const ii* table, const bd_valeur* nom, const bd_valeur* genre,
               const bd_valeur* numero, const ii* direction, const ii* choix)
{
    bd_base* base = base_courante();
    bd_log_debut_nommer(base, nullptr);
    // The occurrence has to exist before its links and fields are written, and this call is what
    // fills *cle for them.
    bdut_add(base, cle, COMBINAISON());
    lien_ecrire(base, cle, K_SCHEMA(), schema);
    lien_ecrire(base, cle, K_TABLE(), table);
    champ_ecrire(base, cle, K_NOM(), nom);
    champ_ecrire(base, cle, K_GENRE(), genre);
    champ_ecrire(base, cle, K_NUMERO(), numero);
    lien_ecrire(base, cle, K_DIRECTION(), direction);
    lien_ecrire(base, cle, K_CHOIX(), choix);
    transaction_finir(base);
}

void cle_creer_si_absente(ii* cle, const ii* schema, const ii* table, const bd_valeur* nom, uint32_t genre,
                          uint32_t numero)
{
    // A key already present is returned as it is: the schema and name given here are not applied
    // to it.
    if (cle_trouver(cle, table, genre, numero) == 0) return;
    bd_valeur g = entier(K_GENRE(), genre), n = entier(K_NUMERO(), numero);
    cle_creer(cle, schema, table, nom, &g, &n, nullptr, nullptr);
}

// Renumbers a table's keys of one kind without gaps, optionally moving one key to the front or the
// end. With A, B and C numbered 1 to 3, C at position 0 gives C 1, A 2, B 3; A at position -1
// gives B 1, C 2, A 3. A null cle just closes the gaps.
void cles_renumeroter(const ii* table, uint32_t genre, const ii* cle, int32_t position)
{
    bd_base* base = base_courante();
    const meta_attr* numero = K_NUMERO();
    uint32_t compteur = genre ? 1 : 0;
    bool donnee = !ii_est_nul(cle);
    /* The order is read first: each new number moves the key in the index. */
    std::vector<ii> cles = cles_ordonnees(base, table);
    // The given key takes the first number before the others are walked. Its kind is not checked,
    // so the caller must pass a key of the kind being renumbered.
    if (donnee && position == 0) cpt::ecrire_entier(base, cle, numero, compteur++);
    // The given key is left out here whatever the position, otherwise it would use up a number
    // twice.
    for (const ii& k : cles)
        if (!(donnee && meme(k, cle)) && est_du_genre(base, &k, genre)) cpt::ecrire_entier(base, &k, numero, compteur++);
    // Both -1 and 0xFFFF mean last, so an end position that went through an unsigned 16-bit value
    // is still recognised.
    if (donnee && (position == -1 || position == 0xFFFF)) cpt::ecrire_entier(base, cle, numero, compteur);
}

// Looks for a column in a key, taking into account the direction it came from. The same column
// brought by two directions makes two distinct members. Returns 0 when found and 1 when not.
uint32_t cle_colonne_existe(ii* membre, const ii* cle, const ii* colonne, const ii* direction_source)
{
    bd_base* base = base_courante();
    for (const ii& m : ii_membres(base, cle, K_MEMBRES())) {
        ii c{}, d{};
        if (!cpt::lien(base, &m, M_COLONNE(), &c) || !meme(c, colonne)) continue;
        bool a_source = cpt::lien(base, &m, M_SOURCE(), &d);
        // A member with a source must have the same one as requested; a member without a source
        // matches only when none is requested. A null direction_source therefore does not mean
        // "any source".
        if (a_source ? meme(d, direction_source) : ii_est_nul(direction_source)) {
            *membre = m;
            return 0;
        }
    }
    return 1;
}

// Creates the member without looking for a duplicate, so callers check with cle_colonne_existe
// first or use cle_colonne_ajouter. The sequence, sort direction and source may be null.
void cle_colonne_creer(ii* membre, const ii* schema, const ii* cle, const ii* colonne, const ii* direction_source,
                       const bd_valeur* sequence, const bd_valeur* ascendant)
{
    bd_base* base = base_courante();
    bd_log_debut_nommer(base, nullptr);
    bdut_add(base, membre, COMB_COLN());
    lien_ecrire(base, membre, M_SCHEMA(), schema);
    lien_ecrire(base, membre, M_CLE(), cle);
    lien_ecrire(base, membre, M_COLONNE(), colonne);
    champ_ecrire(base, membre, M_SEQUENCE(), sequence);
    champ_ecrire(base, membre, M_ASC(), ascendant);
    lien_ecrire(base, membre, M_SOURCE(), direction_source);
    transaction_finir(base);
}

void cle_colonne_ajouter(ii* membre, const ii* schema, const ii* cle, const ii* colonne, const ii* direction_source,
                         const bd_valeur* sequence, const bd_valeur* ascendant)
{
    // An existing member is handed back in *membre with its own sequence and sort direction; the
    // ones given here are used only for a new member.
    if (cle_colonne_existe(membre, cle, colonne, direction_source) == 0) return;
    cle_colonne_creer(membre, schema, cle, colonne, direction_source, sequence, ascendant);
}

// The direction alone identifies a link within a key. Returns 0 and fills *lien when found, and 1
// when not.
uint32_t cle_connecteur_existe(ii* lien, const ii* cle, const ii* direction)
{
    bd_base* base = base_courante();
    for (const ii& l : ii_membres(base, cle, K_LIENS())) {
        ii d{};
        if (cpt::lien(base, &l, L_DIRECTION(), &d) && meme(d, direction)) {
            *lien = l;
            return 0;
        }
    }
    return 1;
}

// Counterpart of cle_colonne_creer for directions, again without a check for duplicates.
void cle_connecteur_creer(ii* lien, const ii* schema, const ii* cle, const ii* direction, const bd_valeur* sequence)
{
    bd_base* base = base_courante();
    bd_log_debut_nommer(base, nullptr);
    bdut_add(base, lien, COMB_DIR());
    lien_ecrire(base, lien, L_SCHEMA(), schema);
    lien_ecrire(base, lien, L_CLE(), cle);
    lien_ecrire(base, lien, L_DIRECTION(), direction);
    champ_ecrire(base, lien, L_SEQUENCE(), sequence);
    transaction_finir(base);
}

void cle_connecteur_ajouter(ii* lien, const ii* schema, const ii* cle, const ii* direction, const bd_valeur* sequence)
{
    // If the link exists it is returned and its sequence is not updated, so repeating the call
    // adds no second link.
    if (cle_connecteur_existe(lien, cle, direction) == 0) return;
    cle_connecteur_creer(lien, schema, cle, direction, sequence);
}

// Tells whether a column or a direction belongs to its table's primary key, and returns the member
// or link found. The result is 1 for yes and 0 for no, turned round from the search functions it
// calls. An occurrence without a table, or a table without a primary key, gives 0.
uint32_t cle_primaire_membre_est(const ii* occ, ii* membre)
{
    bd_base* base = base_courante();
    // Anything that is not a column is handled as a direction, so callers must pass one or the
    // other.
    bool colonne = ii_to_pmcomp(base, occ->objet) == COLONNE();
    ii table{}, primaire{};
    if (!cpt::lien(base, occ, colonne ? C_TABLE() : DIR_TABLE(), &table)) return 0;
    if (cle_trouver(&primaire, &table, CLE_IDENTIFIANTE, 0) != 0) return 0;
    // With a null source, a column whose only member in the primary key came from a direction
    // gives 0.
    if (colonne) return cle_colonne_existe(membre, &primaire, occ, nullptr) == 0 ? 1 : 0;
    return cle_connecteur_existe(membre, &primaire, occ) == 0 ? 1 : 0;
}
