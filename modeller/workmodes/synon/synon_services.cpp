/*
** modeller/workmodes/synon/synon_services.cpp  --  Synon/2E shared services
**
** The four user-defined fields of the work mode, the principal foreign-key
** membership of a merged column, the key designation of a relation, the
** facts of one connector for the Relations Report, and the virtual attribute
** rows an SDF import hangs on directions.  Every read goes through the
** repository; nothing here changes the model but synon_info_trouver, which
** makes the column a virtual attribute redirects to.
**
** Interface (synon.h):  synon_caracteristiques_trouver, synon_valeur_lire,
**                       colonne_cle_etrangere_trouver, synon_relation_classer,
**                       colonne_fk_multiple, connecteur_relation_lire, synon_info_liste_poser,
**                       synon_info_liste, synon_info_trouver, synon_info_maj
** Calls:  repository/api, modeller/shell, modeller/relational, platform/base
*/
#include "modeller/workmodes/synon/synon_int.h"

#include "modeller/relational/edition.h"
#include "modeller/relational/tools/outils_relationnels.h"
#include "modeller/shell/depot_aides.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <climits>
#include <cstring>
#include <map>
#include <utility>

using namespace syn;

// Answers the questions the Relations Report and the SDF import put to the model: where the
// user-defined fields are, which foreign key stands for a merged column, and how a connector
// relates its two tables. connecteur_relation_lire draws on the others: it reads both ends, has
// synon_relation_classer classify the child's foreign key, then looks its code up in the
// connectivity table, which must be loaded by then. The virtual attribute rows are shared state,
// kept by base and direction: synon_info_liste_poser hangs them, synon_info_trouver searches them
// and synon_info_maj records the member made for a row.
void synon_caracteristiques_trouver(bd_base* base, synon_caracteristiques* sortie, const ii* projet)
{
    *sortie = synon_caracteristiques{};
    ii* resultats[4] = {&sortie->domaine, &sortie->type_base, &sortie->table, &sortie->represent};
    const meta_comp* comps[4] = {C("domaine"), C("type_base"), C("table"), C("represent")};
    std::string noms[4];
    uint32_t nb = 0;
    // Row 0 of the list holds the number of pairs, then each pair takes two rows, a name and a
    // concept number: rows 1 and 2 for the first, 3 and 4 for the second. An unreadable count
    // means no pairs.
    if (str_to_uint(ctx(), &nb, liste(SYN_LISTE_CHAMPS, 0).c_str()) != 0) nb = 0;
    for (uint32_t i = 0; i < nb; ++i) {
        const std::string nom = liste(SYN_LISTE_CHAMPS, 1 + 2 * i);
        uint32_t numero = 0;
        if (str_to_uint(ctx(), &numero, liste(SYN_LISTE_CHAMPS, 2 + 2 * i).c_str()) != 0) continue;
        for (int k = 0; k < 4; ++k)
            if (comps[k]->numero == numero) noms[k] = nom;
    }
    for (const ii& c : membres(base, *projet, A("projet", "les_caracter_cplt"))) {
        bool nul = true;
        const uint32_t numero = entier(base, c, A("caracter_cplt", "no_composante"), &nul);
        if (nul) continue;
        const std::string nom = texte(base, c, A("caracter_cplt", "nom"));
        // A concept that the list gives no name is never matched and its result stays null. When
        // several characteristics match, the last one read is kept.
        for (int k = 0; k < 4; ++k)
            if (comps[k]->numero == numero && !noms[k].empty() && egaux(nom, noms[k])) *resultats[k] = c;
    }
}

std::string synon_valeur_lire(bd_base* base, const ii* caracteristique, const ii* occ)
{
    if (ii_est_nul(caracteristique) || ii_est_nul(occ)) return {};
    bd_valeur v{};
    occ_index_consulter(base, &v, caracteristique, occ);
    std::string t;
    // A null, a value without type and a failed conversion all give an empty text, so the caller
    // cannot tell them apart.
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        char tampon[STR_TAILLE_VALEUR] = "";
        if (to_str(base->ctx, tampon, v.type, bd_val(&v)) == 0) t = tampon;
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

/* ---- foreign-key memberships ------------------------------------------------------- */

namespace {

uint32_t categorie_de(bd_base* base, const ii& cle, bool* nul = nullptr)
{
    return entier(base, cle, A("combinaison", "categorie"), nul);
}

/* The column's memberships in combinations of the given categories. */
struct appartenance {
    // The direction stays null when the key has none, and colonne_cle_etrangere_trouver tests for
    // that.
    ii membre, cle, direction;
    uint32_t categorie;
};
std::vector<appartenance> appartenances(bd_base* base, const ii& colonne, std::initializer_list<uint32_t> categories)
{
    std::vector<appartenance> r;
    for (const ii& m : membres(base, colonne, A("colonne", "les_comb_coln"))) {
        ii cle{};
        if (!lien(base, m, A("comb_coln", "le_combinaison"), &cle)) continue;
        bool nul = true;
        const uint32_t k = categorie_de(base, cle, &nul);
        // A null category would read as 0, which is a real category, so such keys are left out.
        if (nul) continue;
        for (uint32_t c : categories)
            if (c == k) {
                appartenance a{m, cle, {}, k};
                lien(base, cle, A("combinaison", "le_direction"), &a.direction);
                r.push_back(a);
                break;
            }
    }
    return r;
}

/* The name of the column of a member's counterpart in the referenced key; false without counterpart. */
bool contrepartie_nom(bd_base* base, const ii& membre, std::string* nom)
{
    // The counterpart decides the result, not its name: a counterpart without column gives true
    // with an empty name.
    ii cv{}, col{};
    if (!lien(base, membre, A("comb_coln", "le_comb_coln_cv"), &cv)) return false;
    if (lien(base, cv, A("comb_coln", "le_colonne"), &col)) *nom = texte(base, col, A("colonne", "nom"));
    else nom->clear();
    return true;
}

}  // namespace

int colonne_fk_multiple(bd_base* base, const ii* membre)
{
    ii colonne{};
    if (!lien(base, *membre, A("comb_coln", "le_colonne"), &colonne)) return 0;
    return appartenances(base, colonne, {CLE_ETRANGERE}).size() > 1 ? 1 : 0;
}

// Returns 0 when the column is in one foreign key at most, or when no membership can be preferred.
// Otherwise a target-copy membership with a counterpart wins, then a foreign key whose direction
// is in the table's primary key, then one whose referenced column has the same name.
int colonne_cle_etrangere_trouver(bd_base* base, const ii* colonne, ii* membre, ii* direction)
{
    if (membre) *membre = ii{};
    if (direction) *direction = ii{};
    const std::vector<appartenance> etrangeres = appartenances(base, *colonne, {CLE_ETRANGERE});
    if (etrangeres.size() <= 1) return 0;
    bool nul = true;
    // This column category answers 1 with `membre` and `direction` still null, so callers must
    // test them even on success.
    if (entier(base, *colonne, A("colonne", "categorie"), &nul) == 0 && !nul) return 1;
    const std::string nom = texte(base, *colonne, A("colonne", "nom"));
    const std::vector<appartenance> liste = appartenances(base, *colonne, {CLE_ETRANGERE, CLE_COPIE_CIBLE});
    const appartenance* pris = nullptr;
    bool nom_pareil = false;
    for (const appartenance& a : liste) {
        std::string nom_cv;
        const bool cv = contrepartie_nom(base, a.membre, &nom_cv);
        if (a.categorie == CLE_COPIE_CIBLE) {
            // A copy replaces a foreign key chosen earlier in the loop and ends the search; one
            // without counterpart is passed over.
            if (cv) {
                pris = &a;
                break;
            }
            continue;
        }
        const bool pareil = cv && nom_cv == nom;
        // A key in the primary key is taken at once, but only an equal name stops the loop, so
        // without one the last such key stays. Outside the primary key an equal name is merely
        // noted, because a better membership may still follow.
        if (!ii_est_nul(&a.direction) && direction_dans_cle_primaire(base, a.direction)) {
            pris = &a;
            if (pareil) break;
        } else if (pareil) {
            nom_pareil = true;
        }
    }
    // Reached with a choice still open only when names alone can settle it: the first foreign key
    // with the same name is taken.
    if (!pris && nom_pareil)
        for (const appartenance& a : liste) {
            std::string nom_cv;
            if (a.categorie == CLE_ETRANGERE && contrepartie_nom(base, a.membre, &nom_cv) && nom_cv == nom) {
                pris = &a;
                break;
            }
        }
    if (!pris) return 0;
    if (membre) *membre = pris->membre;
    if (direction) *direction = pris->direction;
    return 1;
}

// Sets `genre` from 1 to 5 by comparing the key's columns that serve several foreign keys with
// those that serve this one alone. `membre` is filled for genre 3 only and is null otherwise.
void synon_relation_classer(bd_base* base, uint32_t* genre, ii* membre, const ii* direction)
{
    if (membre) *membre = ii{};
    ii schema{};
    lien(base, *direction, A("direction", "le_repres_velq"), &schema);
    // When the schema does not generate keys there are no chains to compare, and the answer is 2
    // at once.
    if (!vrai(base, schema, A("repres_velq", "s_cle_genere"))) {
        *genre = 2;
        return;
    }
    *genre = 1;
    ii cle{};
    bool trouvee = false;
    // Only the direction's first combination is examined; if it is missing or not a foreign key,
    // genre stays 1.
    for (const ii& c : membres(base, *direction, A("direction", "les_combinaison"))) {
        cle = c;
        trouvee = true;
        break;
    }
    if (!trouvee || categorie_de(base, cle) != CLE_ETRANGERE) return;
    // Stays true while no shared column has a chain of length 1 and no unshared one has a chain
    // longer than 1.
    bool tous_directs = true;
    int32_t a_min = INT32_MAX, b_max = -1;
    ii a_membre{};
    bool a_vide = true, b_vide = true;
    for (const ii& m : membres(base, cle, A("combinaison", "les_comb_coln"))) {
        int32_t longueur = 0;
        ii table{}, colonne{};
        colonne_fk_chaine(&longueur, &table, &colonne, &m);
        if (colonne_fk_multiple(base, &m)) {
            // The strict comparison keeps the first of several shared columns with equally short
            // chains, and that column becomes the one designated by genre 3.
            if (a_vide || longueur < a_min) {
                a_min = longueur;
                a_membre = m;
            }
            a_vide = false;
            if (longueur == 1) tous_directs = false;
        } else {
            b_vide = false;
            if (longueur > b_max) b_max = longueur;
            if (longueur > 1) tous_directs = false;
        }
    }
    // The order of the tests matters. Shared 2 with unshared 1 gives 2; shared 2 with unshared 2
    // gives 5, since 2 >= 2; shared 3 with unshared 2 gives 3 and designates the shared column. No
    // unshared column at all gives 4, no shared one gives 1.
    if (b_vide) *genre = 4;
    else if (!a_vide && tous_directs) *genre = 2;
    else if (!a_vide && b_max >= a_min) *genre = 5;
    else if (!a_vide) {
        *genre = 3;
        if (membre) *membre = a_membre;
    } else {
        *genre = 1;
    }
}

/* ---- the facts of a connector ------------------------------------------------------- */

namespace {

// -1 stands for "many", and a text that is not a number is read the same way.
int32_t maximum_lire(const std::string& t)
{
    if (egaux(t, "N")) return -1;
    int32_t n = 0;
    if (str_to_int(ctx(), &n, t.c_str()) != 0) return -1;
    return n;
}

uint32_t minimum_lire(const std::string& t)
{
    uint32_t n = 0;
    if (str_to_uint(ctx(), &n, t.c_str()) != 0) return 0;
    return n;
}

// The code tells only 0, 1 and many apart, so a maximum of 5 is written N just like -1.
std::string code_max(int32_t m) { return m == -1 || m >= 2 ? std::string("N") : std::to_string(m); }

}  // namespace

// The directions may come in either order, so each end is stored as it is met and whatever needs
// both waits until after the loop. With a null `nom`, the table and direction names stay empty.
// `choix` may be null when no choice rows are wanted.
void connecteur_relation_lire(bd_base* base, synon_relation_faits* sortie, const ii* connecteur, const meta_attr* nom,
                              std::vector<synon_choix_ligne>* choix)
{
    *sortie = synon_relation_faits{};
    ii choix_vu{};
    bool choix_enfant = false;
    ii parent_table{};
    for (const ii& d : membres(base, *connecteur, A("connecteur", "les_direction"))) {
        const uint32_t mn = minimum_lire(texte(base, d, A("direction", "conn_min")));
        const int32_t mx = maximum_lire(texte(base, d, A("direction", "conn_max")));
        ii table{}, ch{};
        lien(base, d, A("direction", "le_table"), &table);
        const bool a_choix = lien(base, d, A("direction", "le_choix"), &ch);
        const std::string n = nom && !ii_est_nul(&table) ? texte(base, table, nom) : std::string();
        if (vrai(base, d, A("direction", "est_enfant"))) {
            sortie->enfant_nom = n;
            sortie->enfant_min = mn;
            sortie->enfant_max = mx;
            sortie->enfant_table = table;
            sortie->enfant_direction = d;
            if (nom) sortie->direction_nom = texte(base, d, A("direction", "nom"));
            uint32_t genre = 0;
            ii m{};
            synon_relation_classer(base, &genre, &m, &d);
            // Genres 4 and 5 have no column to name and keep the invalid mark; genre 3 replaces it
            // with the name of the designated column.
            std::string designation = genre == 1 ? "NONE" : genre == 2 ? "ALL" : "**INVALID**";
            if (genre == 3) {
                ii col{};
                designation = lien(base, m, A("comb_coln", "le_colonne"), &col) ? texte(base, col, A("colonne", "nom")) : "";
            }
            str_ncpy(ctx(), sortie->designation, designation.c_str(), sizeof sortie->designation);
            if (a_choix) {
                choix_vu = ch;
                choix_enfant = true;
            }
        } else {
            sortie->parent_nom = n;
            sortie->parent_min = mn;
            sortie->parent_max = mx;
            parent_table = table;
            // On the parent's end a choice counts only when est_spec is set, while on the child's
            // end it is always noted. If both ends have one, the direction read last prevails.
            if (a_choix && vrai(base, ch, A("choix", "est_spec"))) {
                choix_vu = ch;
                choix_enfant = false;
            }
        }
    }
    // The key mark needs both conditions: a child end in its table's primary key but with a
    // minimum of 0 is still coded N.
    const bool cle = !ii_est_nul(&sortie->enfant_direction) &&
                     direction_dans_cle_primaire(base, sortie->enfant_direction) && sortie->enfant_min != 0;
    // Parent minimum and maximum, child minimum and maximum, then the key mark: a parent 1,1 with
    // a child 0,N outside the key gives 110NN, and a child 1,N inside it gives 111NO. Rows of the
    // connectivity table must spell their codes this way.
    const std::string code = std::to_string(sortie->parent_min) + code_max(sortie->parent_max) +
                             std::to_string(sortie->enfant_min) + code_max(sortie->enfant_max) + (cle ? "O" : "N");
    str_ncpy(ctx(), sortie->code, code.c_str(), sizeof sortie->code);
    // With no table loaded or no such code, genre, premier and second keep their initial values.
    if (const connectivite* c = connectivite_trouver(code.c_str())) {
        sortie->genre = c->genre;
        sortie->premier = c->premier;
        sortie->second = c->second;
    }
    // The row is added after the lookup because it copies the genre. It names the table at the
    // opposite end, but takes the minimum and maximum of the end that holds the choice.
    if (!ii_est_nul(&choix_vu) && choix) {
        synon_choix_ligne l{};
        l.choix = choix_vu;
        l.table_nom = choix_enfant ? sortie->parent_nom : sortie->enfant_nom;
        l.min = choix_enfant ? sortie->enfant_min : sortie->parent_min;
        l.max = choix_enfant ? sortie->enfant_max : sortie->parent_max;
        l.genre = sortie->genre;
        choix->push_back(l);
    }
}

/* ---- virtual attribute rows of directions ------------------------------------------- */

namespace {

// The base is part of the key so that equal objects of two open bases do not share rows. The map
// holds bare pointers and frees none of them.
std::map<std::pair<const bd_base*, db_objet>, std::vector<sdf_ventattr_ligne>*>& listes()
{
    static std::map<std::pair<const bd_base*, db_objet>, std::vector<sdf_ventattr_ligne>*> m;
    return m;
}

}  // namespace

// The vector stays the caller's: it must outlive its entry, and a null `lignes` removes the entry
// without deleting the vector.
void synon_info_liste_poser(bd_base* base, const ii* direction, std::vector<sdf_ventattr_ligne>* lignes)
{
    const auto cle = std::make_pair(static_cast<const bd_base*>(base), direction->objet);
    if (lignes) listes()[cle] = lignes;
    else listes().erase(cle);
}

std::vector<sdf_ventattr_ligne>* synon_info_liste(bd_base* base, const ii* direction)
{
    auto it = listes().find(std::make_pair(static_cast<const bd_base*>(base), direction->objet));
    return it == listes().end() ? nullptr : it->second;
}

// Returns 1 when a row carries the name. `colonne` works both ways: on entry the column to
// replace, on exit the one created, or null. Without a match nothing in the model changes and
// `indice` is left untouched.
int synon_info_trouver(bd_base* base, const ii* direction, const char* nom, bd_valeur* nom_sortie, ii* item,
                       ii* colonne, uint32_t* indice)
{
    if (nom_sortie) {
        *nom_sortie = bd_valeur{};
        nom_sortie->flags = BD_VAL_NUL;
    }
    if (item) *item = ii{};
    // The given column is set aside first, because the output is cleared before the search and
    // would otherwise be lost.
    const ii colonne_donnee = colonne ? *colonne : ii{};
    if (colonne) *colonne = ii{};
    std::vector<sdf_ventattr_ligne>* lignes = synon_info_liste(base, direction);
    if (!lignes) return 0;
    const sdf_ventattr_ligne* trouvee = nullptr;
    // The loop runs to the end, so with duplicate names the last row wins and `indice` follows it.
    for (size_t i = 0; i < lignes->size(); ++i)
        if (egaux((*lignes)[i].entattr, nom)) {
            trouvee = &(*lignes)[i];
            if (indice) *indice = uint32_t(i);
        }
    if (!trouvee) return 0;
    // Destroyed only once a row is found, and even when that row has no source column to put in
    // its place.
    if (!ii_est_nul(&colonne_donnee)) bdut_detruire(base, &colonne_donnee);
    ii table{}, schema{}, projet{};
    lien(base, *direction, A("direction", "le_table"), &table);
    lien(base, table, A("table", "le_repres_velq"), &schema);
    lien(base, schema, A("repres_velq", "le_projet"), &projet);
    // A name that differs from the searched one only by case counts as no renaming, and the output
    // name stays null.
    if (trouvee->nom[0] && !egaux(trouvee->nom, trouvee->entattr)) {
        if (nom_sortie) valeur_ident_set(nom_sortie, trouvee->nom);
        if (item) *item = occ_nom_trouver(base, &projet, C("item_commun"), trouvee->nom, nullptr);
    }
    if (trouvee->source[0] && colonne) {
        bd_valeur v{};
        valeur_ident_set(&v, trouvee->source);
        v.type = A("colonne", "nom")->pmtype;
        colonne_creer(colonne, &schema, &table, &v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr);
        bd_mem_incr_decr(base->ctx, &v, 0);
    }
    return 1;
}

// Takes the index that synon_info_trouver gave. An index past the end, or a direction without
// rows, is ignored.
void synon_info_maj(bd_base* base, const ii* direction, uint32_t indice, const ii* membre)
{
    std::vector<sdf_ventattr_ligne>* lignes = synon_info_liste(base, direction);
    if (lignes && indice < lignes->size()) (*lignes)[indice].membre = *membre;
}
