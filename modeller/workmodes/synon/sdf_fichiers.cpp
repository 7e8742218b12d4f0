/*
** modeller/workmodes/synon/sdf_fichiers.cpp  --  SDF file records: entity attributes, relations, virtual attributes
**
** A table becomes a file record: its own fields (the columns the outside tool
** holds as the file's, with their key role) and its relations (the connectors
** it takes part in, each carrying the related file's key fields as virtual
** attributes).  Items are gathered per table, sorted (identifying relations,
** then key fields, then the rest), reordered so that a relation whose key
** columns are redirected to another's comes after it, and the members of
** foreign-key columns shared by several relations are marked, so that each
** is written plainly once and by its bridge name elsewhere.
**
** Interface (sdf_int.h):  sdf_table_ecrire
** Calls:  repository/api, platform/base (streams), modeller/tools/integrity (cardinality values)
*/
#include "modeller/workmodes/synon/sdf_int.h"

#include "modeller/relational/edition.h"
#include "modeller/tools/integrity/integrite.h"

#include "platform/base/str.h"

#include <algorithm>

using namespace syn;

namespace {

// Splits bridge information into name and identifier for nom_pont, and must stay the same byte as
// in the field records.
constexpr char SEPARATEUR_PONT = 127;
/* dint_valider's answer for a text that is not a number, with that mode. */
constexpr int32_t PAS_UN_NOMBRE = 999999999;

// A place in a relation's key. With partage at 1, sdf_attribut_virtuel_ecrire takes the name from
// the bridge information and gives the column's usual name as the source.
struct sdf_membre {
    ii membre;
    int partage;
};
struct sdf_element {
    ii occ;                         /* a column (kinds 1-4) or a direction (5-8) */
    // 1 is a plain column; 2, 3 and 4 are primary key columns. 5 is an identifying relation seen
    // from the child, 6 a one-to-one extension seen from the parent, 7 an ordinary relation and 8
    // one that derives everything. Values from 5 up mean that occ is a direction.
    uint32_t genre;
    std::vector<sdf_membre> membres;
};
using elements = std::vector<sdf_element>;

bool est_relation(uint32_t genre) { return genre >= 5; }

/* ---- collecting ---- */

std::vector<ii> tries_par(bd_base* base, std::vector<ii> v, const meta_attr* a)
{
    // The sort key is read once per object and not inside the comparison. Equal keys keep the
    // order in which the repository gave them.
    std::vector<std::pair<uint32_t, ii>> t;
    for (const ii& o : v) t.emplace_back(entier(base, o, a), o);
    std::stable_sort(t.begin(), t.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < v.size(); ++i) v[i] = t[i].second;
    return v;
}

void sdf_colonnes_collecter(sdf_export_ctx* x, const ii& table, elements* v)
{
    bd_base* base = x->base;
    ii cle{};
    const bool a_cle = cle_primaire(base, table, &cle);
    const std::vector<ii> cle_membres = a_cle ? membres(base, cle, A("combinaison", "les_comb_coln")) : std::vector<ii>{};
    for (const ii& col : tries_par(base, membres(base, table, A("table", "les_colonne")), A("colonne", "sequence"))) {
        bool nul = true;
        // Foreign key columns, copied columns and virtual columns are not the file's own fields,
        // so they are left out here; the relations' virtual attributes deal with key columns.
        if (entier(base, col, A("colonne", "categorie"), &nul) == 1 && !nul) continue;
        if (vrai(base, col, A("colonne", "est_deriv_cpy")) || sdf_colonne_virtuelle(x, col)) continue;
        uint32_t genre = 1;
        for (const ii& m : cle_membres) {
            ii c{};
            if (!lien(base, m, A("comb_coln", "le_colonne"), &c) || !memes(c, col)) continue;
            bool vide = true;
            const uint32_t p = entier(base, m, A("comb_coln", "param_recher"), &vide);
            // The member's param_recher gives the key role: null gives 2, written as SDF_V_Y; 0
            // gives 3, written as SDF_V_PRV; any other number gives 4, written as SDF_V_NXT.
            genre = vide ? 2 : p == 0 ? 3 : 4;
            break;
        }
        v->push_back({col, genre, {}});
    }
}

std::vector<sdf_membre> sdf_relation_membres_collecter(sdf_export_ctx* x, const ii& table, const ii& d, uint32_t genre)
{
    bd_base* base = x->base;
    std::vector<sdf_membre> r;
    // For an extension the members come from the direction itself, and only those whose key hangs
    // from a virtual column are kept. The other kinds read the keys that this table holds for the
    // direction.
    if (genre == 6) {
        for (const ii& m : membres(base, d, A("direction", "les_comb_coln_dv"))) {
            ii cle{}, col{};
            if (lien(base, m, A("comb_coln", "le_combinaison"), &cle) && lien(base, cle, A("combinaison", "le_colonne"), &col) &&
                sdf_colonne_virtuelle(x, col))
                r.push_back({m, 0});
        }
        return r;
    }
    struct cle_triee {
        uint32_t categorie, numero;
        ii cle;
    };
    std::vector<cle_triee> cles;
    for (const ii& c : membres(base, table, A("table", "les_combinaison"))) {
        ii dc{};
        if (!lien(base, c, A("combinaison", "le_direction"), &dc) || !memes(dc, d)) continue;
        cles.push_back({entier(base, c, A("combinaison", "categorie")), entier(base, c, A("combinaison", "no_cle")), c});
    }
    // Highest category first, then highest key number: keys (1,2), (7,1) and (1,3) come out as
    // (7,1), (1,3), (1,2). Within a key the members then follow their sequence.
    std::stable_sort(cles.begin(), cles.end(), [](const cle_triee& a, const cle_triee& b) {
        return a.categorie != b.categorie ? a.categorie > b.categorie : a.numero > b.numero;
    });
    for (const cle_triee& c : cles)
        for (const ii& m : tries_par(base, membres(base, c.cle, A("combinaison", "les_comb_coln")), A("comb_coln", "sequence")))
            r.push_back({m, 0});
    return r;
}

void sdf_relations_collecter(sdf_export_ctx* x, const ii& table, elements* v)
{
    bd_base* base = x->base;
    for (const ii& d : tries_par(base, membres(base, table, A("table", "les_direction")),
                                 A("direction", "numero"))) {
        const bool enfant = vrai(base, d, A("direction", "est_enfant"));
        bool nul = true;
        const bool max_un = texte(base, d, A("direction", "conn_max"), &nul) == "1" && !nul;
        // Seen from the parent, a relation is kept only when at most one child is allowed; the
        // test below also wants the child's side to be in its primary key.
        if (!enfant && !max_un) continue;
        uint32_t genre = 0;
        if (enfant) {
            // The primary key test comes first, so an identifying relation that also derives
            // everything is kind 5 and not 8.
            genre = direction_dans_cle_primaire(base, d) ? 5 : vrai(base, d, A("direction", "derive_tout")) ? 8 : 7;
        } else {
            ii o{};
            if (!lien(base, d, A("direction", "le_direction_src"), &o) || !direction_dans_cle_primaire(base, o)) continue;
            genre = 6;
        }
        v->push_back({d, genre, sdf_relation_membres_collecter(x, table, d, genre)});
    }
}

// Used with a stable sort. Plain columns and kinds 6 to 8 share rank 2, and since columns are
// collected before relations, they also stay before them in the file.
int rang(uint32_t genre) { return genre == 5 ? 0 : (genre >= 2 && genre <= 4) ? 1 : 2; }

/* ---- ordering ---- */

size_t position(const elements& v, const ii& d)
{
    // Columns are skipped, as their identifiers name another kind of object. Callers read the size
    // of the list as "not there" and compare positions on that basis.
    for (size_t i = 0; i < v.size(); ++i)
        if (est_relation(v[i].genre) && memes(v[i].occ, d)) return i;
    return v.size();
}

/* Moves item `i` to stand immediately behind item `j` (j > i; j equal to the size appends). */
template <class T>
void deplacer_derriere(std::vector<T>& v, size_t i, size_t j)
{
    if (i >= v.size() || j <= i) return;
    T e = std::move(v[i]);
    v.erase(v.begin() + std::ptrdiff_t(i));
    // Removing item i shifts the rest down by one, so inserting at j lands just behind the old
    // item j. With A B C D, i = 0 and j = 2, the list becomes B C D and then B C A D. With j = 4
    // the position is cut to 3 and A goes last.
    const size_t cible = std::min(j, v.size());
    v.insert(v.begin() + std::ptrdiff_t(cible), std::move(e));
}

ii direction_de_cle(bd_base* base, const ii& cle)
{
    ii d{};
    // A key without a direction gives a null identifier, which callers must allow for.
    lien(base, cle, A("combinaison", "le_direction"), &d);
    return d;
}

/* The column's combinations of categories 1 and 7. */
std::vector<ii> cles_etrangeres_ou_copies(bd_base* base, const ii& col)
{
    std::vector<ii> r;
    for (const ii& m : membres(base, col, A("colonne", "les_comb_coln"))) {
        ii cle{};
        if (!lien(base, m, A("comb_coln", "le_combinaison"), &cle)) continue;
        bool nul = true;
        const uint32_t k = entier(base, cle, A("combinaison", "categorie"), &nul);
        if (!nul && (k == CLE_ETRANGERE || k == CLE_COPIE_CIBLE)) r.push_back(cle);
    }
    return r;
}

// Works on the list after it has been sorted by rank, and may move a relation out of its rank: an
// identifying relation can end up behind key fields when it depends on a later one.
void sdf_relations_ordonner(sdf_export_ctx* x, const ii& table, elements* v)
{
    bd_base* base = x->base;
    for (const ii& fk : membres(base, table, A("table", "les_combinaison"))) {
        bool nul = true;
        if (entier(base, fk, A("combinaison", "categorie"), &nul) != CLE_ETRANGERE || nul) continue;
        const ii d_fk = direction_de_cle(base, fk);
        for (const ii& m : membres(base, fk, A("combinaison", "les_comb_coln"))) {
            ii red{};
            if (!lien(base, m, A("comb_coln", "le_colonne_red "), &red)) continue;
            bool n = true;
            const bool etrangere = entier(base, red, A("colonne", "categorie"), &n) == 1 && !n;
            // Only a redirection to a foreign key column or a copied column ties two relations
            // together; one to a column of the table's own imposes no order.
            if (!etrangere && !vrai(base, red, A("colonne", "est_deriv_cpy"))) continue;
            for (const ii& autre : cles_etrangeres_ou_copies(base, red)) {
                const ii d2 = direction_de_cle(base, autre);
                if (memes(d2, d_fk)) continue;
                // Positions are looked up again for each pair because an earlier move may have
                // changed them. If the other direction has no element, j is the size of the list
                // and the relation goes last; if this one has none, i is the size and nothing
                // moves.
                const size_t i = position(*v, d_fk), j = position(*v, d2);
                if (i < j) deplacer_derriere(*v, i, j);
            }
        }
    }
}

ii colonne_de(bd_base* base, const ii& membre)
{
    ii c{};
    lien(base, membre, A("comb_coln", "le_colonne"), &c);
    return c;
}

// Has to run on ordered relations, since for a column without a designated member the earliest
// relation in the list decides which member stays plain. It can still move relations itself when
// colonne_cle_etrangere_trouver gives a direction R.
void sdf_colonnes_partagees_marquer(sdf_export_ctx* x, const ii& table, elements* v)
{
    bd_base* base = x->base;
    for (const ii& col : membres(base, table, A("table", "les_colonne"))) {
        ii M{}, R{};
        std::vector<ii> directions;
        for (const ii& cle : cles_etrangeres_ou_copies(base, col)) {
            const ii d = direction_de_cle(base, cle);
            // Several keys may belong to one direction, so each direction is kept once; otherwise
            // a single relation could look like two sharing the column.
            if (!ii_est_nul(&d) && std::none_of(directions.begin(), directions.end(), [&](const ii& e) { return memes(e, d); }))
                directions.push_back(d);
        }
        if (colonne_cle_etrangere_trouver(base, &col, &M, &R)) {
            for (const ii& D : directions) {
                if (!ii_est_nul(&R) && !memes(D, R)) {
                    const size_t i = position(*v, D), j = position(*v, R);
                    // Puts D behind R, provided R is itself in the list. The position of D is then
                    // read again before its members are touched.
                    if (i < j && j < v->size()) deplacer_derriere(*v, i, j);
                }
                const size_t p = position(*v, D);
                if (p >= v->size()) continue;
                std::vector<sdf_membre>& ms = (*v)[p].membres;
                std::vector<sdf_membre> fin;
                for (size_t k = 0; k < ms.size();) {
                    if (memes(colonne_de(base, ms[k].membre), col) && !memes(ms[k].membre, M)) {
                        ms[k].partage = 1;
                        ii cle{};
                        lien(base, ms[k].membre, A("comb_coln", "le_combinaison"), &cle);
                        if (!ii_est_nul(&R) && memes(direction_de_cle(base, cle), R)) {
                            // Marked members whose key belongs to R are set aside and put back at
                            // the end of their relation, in the same order. The index stays where
                            // it is after the removal because the next member has moved into that
                            // place.
                            fin.push_back(ms[k]);
                            ms.erase(ms.begin() + std::ptrdiff_t(k));
                            continue;
                        }
                    }
                    ++k;
                }
                ms.insert(ms.end(), fin.begin(), fin.end());
            }
        } else if (directions.size() >= 2) {
            // With no designated member, the relation written first wins. For relations at places
            // 3 and 5 that share a column, the first member on it at place 3 becomes M and stays
            // plain, and the one at place 5 is marked.
            size_t premiere = v->size();
            ii principale{};
            for (const ii& D : directions) {
                const size_t p = position(*v, D);
                if (p < premiere) {
                    premiere = p;
                    principale = D;
                }
            }
            if (premiere >= v->size()) continue;
            for (const sdf_membre& m : (*v)[premiere].membres)
                if (memes(colonne_de(base, m.membre), col)) {
                    M = m.membre;
                    break;
                }
            for (const ii& D : directions) {
                const size_t p = position(*v, D);
                if (p >= v->size()) continue;
                for (sdf_membre& m : (*v)[p].membres)
                    if (memes(colonne_de(base, m.membre), col) && !memes(m.membre, M)) m.partage = 1;
            }
        }
    }
}

/* ---- writing ---- */

std::string nom_de(bd_base* base, const ii& occ, const char* comp)
{
    return ii_est_nul(&occ) ? std::string() : texte(base, occ, A(comp, "nom"));
}

void sdf_attribut_ecrire(sdf_export_ctx* x, const sdf_element& e)
{
    bd_base* base = x->base;
    // Indexed by the element's kind, so it may be used only for columns, kinds 1 to 4; entry 0
    // just fills the unused place.
    static const uint32_t cles[5] = {0, SDF_V_N, SDF_V_Y, SDF_V_PRV, SDF_V_NXT};
    const std::string n = sdf_texte_echapper(texte(base, e.occ, A("colonne", "nom")), x->remplacement);
    const std::string id = sdf_identifiant(base, e.occ, A("colonne", "id_pont"));
    es_ecrire_fmt(ctx(), x->flux, ":%0$n    %1 = %2$n    %3 = '%4'$n    %5 = '%6'$n", sdf_mot(x, SDF_ENTATTR),
                  sdf_mot(x, SDF_KEY), sdf_valeur(x, cles[e.genre]), sdf_mot(x, SDF_NAME), n.c_str(), sdf_mot(x, SDF_OBJECTID),
                  id.c_str());
    sdf_commentaire_ecrire(x, texte(base, e.occ, A("colonne", "notice")));
}

void sdf_relation_ecrire(sdf_export_ctx* x, const sdf_element& e)
{
    bd_base* base = x->base;
    const ii& d = e.occ;
    ii autre_table{}, oppose{};
    lien(base, d, A("direction", "le_table_etran"), &autre_table);
    // MAXCARD and MINCARD are read from the opposite direction, while OPTIONAL further down comes
    // from this direction's own minimum.
    lien(base, d, A("direction", "le_direction_src"), &oppose);
    const std::string entite = sdf_texte_echapper(nom_de(base, autre_table, "table"), x->remplacement);
    const std::string omax = ii_est_nul(&oppose) ? std::string() : texte(base, oppose, A("direction", "conn_max"));
    const std::string omin = ii_est_nul(&oppose) ? std::string() : texte(base, oppose, A("direction", "conn_min"));
    const int32_t vmax = dint_valider(omax.c_str(), PAS_UN_NOMBRE);
    // An opposite maximum of "1" gives 1, "0" gives -1, and a text that is no number gives the
    // word at SDF_V_M.
    const std::string maxcard = vmax == PAS_UN_NOMBRE ? std::string(sdf_valeur(x, SDF_V_M))
                                                      : std::to_string(vmax < 1 ? -1 : vmax);
    int32_t mincard = dint_valider(omin.c_str(), 0);
    // An empty minimum, or no opposite direction, is written as -1 to keep it apart from a real 0.
    if (omin.empty()) mincard = -1;
    es_ecrire_fmt(ctx(), x->flux, ":%0$n    %1 = '%2'$n    %3 = %4$n    %5 = %6$n    %7 = %di8$n", sdf_mot(x, SDF_RELATION),
                  sdf_mot(x, SDF_ENTITY), entite.c_str(), sdf_mot(x, SDF_KEYDEP),
                  sdf_valeur(x, e.genre == 5 ? SDF_V_Y : SDF_V_N), sdf_mot(x, SDF_MAXCARD), maxcard.c_str(),
                  sdf_mot(x, SDF_MINCARD), &mincard);
    const bool a_type = e.genre == 6 || e.genre == 8;
    const std::string nom = texte(base, d, A("direction", "nom"));
    // A computed name is not written, and neither is any name of kinds 6 and 8, which get a TYPE
    // line instead.
    if (!a_type && !nom.empty() && !vrai(base, d, A("direction", "nom_calcule")))
        es_ecrire_fmt(ctx(), x->flux, "    %0 = '%1'$n", sdf_mot(x, SDF_NAME), sdf_texte_echapper(nom, x->remplacement).c_str());
    const std::string id = sdf_identifiant(base, d, A("direction", "id_pont"));
    bool nul = true;
    const std::string propre_min = texte(base, d, A("direction", "conn_min"), &nul);
    const bool optionnel = !nul && !propre_min.empty() && dint_valider(propre_min.c_str(), 0) == 0;
    // The last line is left open on purpose: both branches below begin with the line end that
    // finishes it.
    es_ecrire_fmt(ctx(), x->flux, "    %0 = '%1'$n    %2 = %3", sdf_mot(x, SDF_OBJECTID), id.c_str(), sdf_mot(x, SDF_OPTIONAL),
                  sdf_valeur(x, optionnel ? SDF_V_Y : SDF_V_N));
    if (a_type)
        es_ecrire_fmt(ctx(), x->flux, "$n    %0 = %1$n", sdf_mot(x, SDF_TYPE),
                      sdf_valeur(x, e.genre == 6 ? SDF_V_EXTENDEDBY : SDF_V_INCLUDES));
    else
        es_ecrire_fmt(ctx(), x->flux, "$n");
    sdf_commentaire_ecrire(x, texte(base, d, A("direction", "notice")));
}

/* The name of the field a member's bridge information names. */
std::string nom_pont(sdf_export_ctx* x, const std::string& pont)
{
    // The identifier is tried first, so a field renamed in the project appears under its present
    // name. The name stored in the bridge information serves only when no item has that
    // identifier. Each call goes through all the project's items.
    bd_base* base = x->base;
    const size_t sep = pont.find(SEPARATEUR_PONT);
    const std::string nom = pont.substr(0, sep);
    const std::string id = sep == std::string::npos ? std::string() : pont.substr(sep + 1);
    for (const ii& item : membres(base, x->projet, A("projet", "les_item_commun")))
        if (sdf_identifiant(base, item, A("item_commun", "s_id_pont")) == id) return texte(base, item, A("item_commun", "nom"));
    return nom;
}

void sdf_attribut_virtuel_ecrire(sdf_export_ctx* x, const sdf_membre& m)
{
    bd_base* base = x->base;
    const ii col = colonne_de(base, m.membre);
    ii cv{}, cle{}, col_cle{};
    lien(base, m.membre, A("comb_coln", "le_comb_coln_cv"), &cv);
    lien(base, m.membre, A("comb_coln", "le_combinaison"), &cle);
    lien(base, cle, A("combinaison", "le_colonne"), &col_cle);
    // a is the member's own column, b the column of the member linked by le_comb_coln_cv, c the
    // column the key hangs from. Without c the attribute is b and its local name a; with c the
    // attribute is a and its local name c.
    const std::string a = nom_de(base, col, "colonne");
    const std::string b = nom_de(base, colonne_de(base, cv), "colonne");
    const std::string c = nom_de(base, col_cle, "colonne");
    std::string candidat = c.empty() ? a : c;
    const std::string entattr = c.empty() ? b : a;
    es_ecrire_fmt(ctx(), x->flux, ":%0$n    %1 = '%2'$n", sdf_mot(x, SDF_VENTATTR), sdf_mot(x, SDF_ENTATTR),
                  sdf_texte_echapper(entattr, x->remplacement).c_str());
    std::string source;
    // Say a is CUST_ID, b is ID and there is no c. A shared member without bridge information
    // writes attribute ID and source CUST_ID with no NAME line; with bridge information the NAME
    // is that field's name, if it differs from ID.
    if (m.partage) {
        source = candidat;
        const std::string pont = texte(base, m.membre, A("comb_coln", "info_pont"));
        ii item{};
        if (!pont.empty() && lien(base, col, A("colonne", "le_item_commun"), &item)) candidat = nom_pont(x, pont);
        else if (pont.empty()) candidat.clear();
    }
    if (!candidat.empty() && !egaux(candidat, entattr))
        es_ecrire_fmt(ctx(), x->flux, "    %0 = '%1'$n", sdf_mot(x, SDF_NAME), sdf_texte_echapper(candidat, x->remplacement).c_str());
    // A plain member has a source only if one of the column's members is redirected; the first one
    // found gives it. Otherwise the record ends here.
    if (!m.partage) {
        bool trouve = false;
        for (const ii& mc : membres(base, col, A("colonne", "les_comb_coln"))) {
            ii red{};
            if (lien(base, mc, A("comb_coln", "le_colonne_red "), &red)) {
                source = nom_de(base, red, "colonne");
                trouve = true;
                break;
            }
        }
        if (!trouve) return;
    }
    es_ecrire_fmt(ctx(), x->flux, "    %0 = '%1'$n", sdf_mot(x, SDF_SOURCE), sdf_texte_echapper(source, x->remplacement).c_str());
}

void sdf_elements_ecrire(sdf_export_ctx* x, const elements& v)
{
    for (const sdf_element& e : v) {
        if (!est_relation(e.genre)) {
            sdf_attribut_ecrire(x, e);
            continue;
        }
        // A relation stays open while its virtual attributes are written and needs its closing
        // keyword; a column's record has none.
        sdf_relation_ecrire(x, e);
        for (const sdf_membre& m : e.membres) sdf_attribut_virtuel_ecrire(x, m);
        es_ecrire_fmt(ctx(), x->flux, ":%0$n", sdf_mot(x, SDF_ERELATION));
    }
}

void sdf_entite_ecrire(sdf_export_ctx* x, const ii& table)
{
    bd_base* base = x->base;
    const std::string n = sdf_texte_echapper(texte(base, table, A("table", "nom")), x->remplacement);
    const std::string id = sdf_identifiant(base, table, A("table", "id_pont"));
    std::string genre = synon_valeur_lire(base, &x->car.table, &table);
    /* 14 characters, never a part of one. */
    const char* fin = str_car_fin(ctx(), genre.c_str(), 14);
    genre.resize(size_t(fin - genre.c_str()));
    // A table without its own type is written with the word at SDF_V_REF, so the TYPE line always
    // has a value.
    if (genre.empty()) genre = sdf_valeur(x, SDF_V_REF);
    bool nul = true;
    const uint32_t date = entier(base, table, A("table", "date_pont"), &nul);
    nul = nul || date == 0;
    es_ecrire_fmt(ctx(), x->flux, ":%0$n", sdf_mot(x, SDF_ENTITY));
    sdf_date_ecrire(x, nul, date, false);
    es_ecrire_fmt(ctx(), x->flux, "    %0 = '%1'$n    %2 = '%3'$n", sdf_mot(x, SDF_NAME), n.c_str(), sdf_mot(x, SDF_OBJECTID),
                  id.c_str());
    sdf_date_ecrire(x, nul, date, true);
    es_ecrire_fmt(ctx(), x->flux, "    %0 = %1$n", sdf_mot(x, SDF_TYPE), genre.c_str());
    sdf_commentaire_ecrire(x, texte(base, table, A("table", "notice")));
}

}  // namespace

// The order of calls matters: ranks first, then dependencies between relations, then the marking
// of shared columns, which relies on the positions reached so far. The file's own record stays
// open until the last line, so every element falls inside it.
void sdf_table_ecrire(sdf_export_ctx* x, const ii& table)
{
    sdf_entite_ecrire(x, table);
    elements v;
    sdf_colonnes_collecter(x, table, &v);
    sdf_relations_collecter(x, table, &v);
    std::stable_sort(v.begin(), v.end(), [](const sdf_element& a, const sdf_element& b) { return rang(a.genre) < rang(b.genre); });
    sdf_relations_ordonner(x, table, &v);
    sdf_colonnes_partagees_marquer(x, table, &v);
    sdf_elements_ecrire(x, v);
    es_ecrire_fmt(ctx(), x->flux, ":%0$n", sdf_mot(x, SDF_EENTITY));
}
