/*
** addins/ylx/ylx_collecte.cpp  --  reading the schema into the export's records
**
** Foreign-key columns are left out: in the entity-relationship model they
** are carried by the arcs.  Domains and base types go only when something
** of the schema's target system uses them.
*/
#include "addins/common/depot_lire.h"
#include "addins/ylx/ylx_int.h"

#include <cstring>

namespace {

// Reads the current project and schema into the flat lists of ylx_export, which the association
// step and the writer then use without going back to these objects for their texts.
// ylx_listes_allouer must empty the lists first, as the collector only appends. The collector goes
// from project and model to tables, columns, connector directions, domains and base types; the
// project comes first because its key is copied into later records. Missing links and null numbers
// become empty texts.
const meta_attr* A(const char* c, const char* n) { return depot_attr(g_ylx.ctx, c, n); }
std::string T(const ii& o, const char* c, const char* n) { return depot_texte(g_ylx.base, o, A(c, n)); }
int64_t N(const ii& o, const char* c, const char* n, bool* nul = nullptr)
{
    return depot_entier(g_ylx.base, o, A(c, n), nul);
}
ii J(const ii& o, const char* c, const char* n) { return depot_joindre(g_ylx.base, o, A(c, n)); }
std::vector<ii> V(const ii& o, const char* c, const char* n) { return depot_voisins(g_ylx.base, o, A(c, n)); }

/* A number as text, "" when null. */
std::string nombre(const ii& o, const char* c, const char* n)
{
    bool nul = false;
    int64_t v = N(o, c, n, &nul);
    return nul ? std::string() : std::to_string(v);
}

ylx_rect rect_lire(const ii& graphique)
{
    ylx_rect r{};
    bd_valeur v = depot_valeur(g_ylx.base, graphique, A("rep_graphique", "surf"));
    // The type must be at least 16 bytes long, the four coordinates, since that many are copied;
    // otherwise the rectangle stays all zero.
    if (!(v.flags & BD_VAL_NUL) && v.type && v.type->longueur >= sizeof r) std::memcpy(&r, bd_val(&v), sizeof r);
    bd_mem_incr_decr(g_ylx.ctx, &v, 0);
    return r;
}

/* Key `no` of category 0 of the table (0 the primary key) holds `membre`,
** reached from its members through `lien_membres` and `lien_membre`. */
int32_t dans_cle(const ii& table, int64_t no, const ii& membre, const char* lien_membres, const char* comp_membre,
                 const char* lien_membre)
{
    for (const ii& k : V(table, "table", "les_combinaison")) {
        // Both tests matter: keys of another category may carry the same number, and the foreign
        // keys are numbered on their own.
        if (N(k, "combinaison", "categorie") != 0 || N(k, "combinaison", "no_cle") != no) continue;
        for (const ii& m : V(k, "combinaison", lien_membres))
            if (J(m, comp_membre, lien_membre).objet == membre.objet) return 1;
    }
    return 0;
}

}  // namespace

// g_ylx outlives a run, so what an earlier one left is cleared. The reserved sizes only save
// reallocations: the lists grow past them.
void ylx_listes_allouer(ylx_export* x)
{
    x->objets.clear();
    x->attributs_.clear();
    x->arcs.clear();
    x->domaines.clear();
    x->types_base.clear();
    x->objets.reserve(512);
    x->attributs_.reserve(315);
    x->arcs.reserve(105);
}

void ylx_modele_collecter(ylx_export* x)
{
    const ii& projet = x->appelant->projet;
    const ii& schema = x->appelant->repres;
    x->projet = {T(projet, "projet", "cle"), T(projet, "projet", "nom"), T(projet, "projet", "nom_code"),
                 T(projet, "projet", "responsable"), T(projet, "projet", "organisation"), T(projet, "projet", "notice")};
    ii m = J(schema, "repres_velq", "le_represent");
    x->modele = {T(m, "represent", "cle"), x->projet.cle, T(m, "represent", "nom"), T(m, "represent", "version"),
                 T(m, "represent", "nom_code"), T(m, "represent", "responsable"), T(m, "represent", "createur"),
                 T(m, "represent", "notice")};

    // Kept for two passes, so that the entities are complete before the columns are read and the
    // repository is asked for the tables once.
    std::vector<ii> tables = depot_occurrences(x->base, schema, "table");
    for (const ii& t : tables) {
        // Braced values are evaluated from left to right, one number per table, so the ids follow
        // the order of the tables.
        ylx_objet o{T(t, "table", "cle"), ylx_id_prendre(), T(t, "table", "nom"), T(t, "table", "nom_code"),
                    T(t, "table", "notice"), {}, YLX_ENTITE};
        // One symbol for each place where the table is drawn; a table drawn nowhere is still
        // exported, with an empty list.
        for (const ii& rg : V(t, "table", "les_rg_table")) {
            ii g = J(rg, "rg_table", "le_rep_graphique");
            o.symboles.push_back({T(rg, "rg_table", "cle"), T(g, "rep_graphique", "cle"), rect_lire(g)});
        }
        x->objets.push_back(std::move(o));
    }

    for (const ii& t : tables) {
        std::string cle_table = T(t, "table", "cle");
        for (const ii& c : V(t, "table", "les_colonne")) {
            if (N(c, "colonne", "categorie") == 1) continue;
            ii d = J(c, "colonne", "le_domaine");
            // Length and decimals stay texts so that a null gives "" and not "0", while the null
            // flag is reduced to 0 or 1.
            ylx_attribut a{cle_table, T(c, "colonne", "cle"), T(c, "colonne", "nom"), T(c, "colonne", "nom_code"),
                           uint32_t(N(c, "colonne", "sequence")), ii_est_nul(&d) ? std::string() : T(d, "domaine", "cle"),
                           nombre(c, "colonne", "longueur"), nombre(c, "colonne", "nb_decimale"),
                           T(c, "colonne", "notice"), 0, 0, 0, int32_t(N(c, "colonne", "null_poss") != 0)};
            // Key numbers 0, 1 and 2 fill the three flags independently: a column in both the
            // primary key and key 1 gets 1, 1, 0.
            a.dans_cp = dans_cle(t, 0, c, "les_comb_coln", "comb_coln", "le_colonne");
            a.dans_ca1 = dans_cle(t, 1, c, "les_comb_coln", "comb_coln", "le_colonne");
            a.dans_ca2 = dans_cle(t, 2, c, "les_comb_coln", "comb_coln", "le_colonne");
            x->attributs_.push_back(std::move(a));
        }
    }

    // The directions of one connector must stay next to each other in the list, because
    // ylx_associations_creer takes the arcs two by two and reads the connector's names from the
    // first of the pair.
    for (const ii& k : depot_occurrences(x->base, schema, "connecteur")) {
        for (const ii& d : V(k, "connecteur", "les_direction")) {
            ii t = J(d, "direction", "le_table");
            ylx_arc a;
            a.connecteur = k;
            a.cle_table = T(t, "table", "cle");
            a.conn_nom = T(k, "connecteur", "nom");
            a.conn_nom_code = T(k, "connecteur", "nom_code");
            a.notice = T(k, "connecteur", "notice");
            a.dir_nom = T(d, "direction", "nom");
            a.dir_nom_code = T(d, "direction", "nom_code");
            a.conn_min = T(d, "direction", "conn_min");
            a.conn_max = T(d, "direction", "conn_max");
            // An arc belongs to a key through the key's direction members, as the foreign-key
            // columns themselves are not exported.
            a.dans_cp = dans_cle(t, 0, d, "les_comb_dir", "comb_dir", "le_direction");
            a.dans_ca1 = dans_cle(t, 1, d, "les_comb_dir", "comb_dir", "le_direction");
            a.dans_ca2 = dans_cle(t, 2, d, "les_comb_dir", "comb_dir", "le_direction");
            x->arcs.push_back(std::move(a));
        }
    }

    ii sgbd = J(schema, "repres_velq", "le_sgbd");
    for (const ii& d : V(projet, "projet", "les_domaine")) {
        if (J(d, "domaine", "le_sgbd").objet != sgbd.objet) continue;
        // The count has no filter on schema or column category, so a domain used only by
        // foreign-key columns is kept although those columns are left out above.
        if (depot_nb_voisins(x->base, d, A("domaine", "les_colonne")) == 0) continue;
        ii tb = J(d, "domaine", "le_type_base");
        // The object is stored beside its texts; a domain without base type gets an empty key
        // there.
        x->domaines.push_back({d, T(d, "domaine", "cle"), ii_est_nul(&tb) ? std::string() : T(tb, "type_base", "cle"),
                               x->projet.cle, T(d, "domaine", "nom"), T(d, "domaine", "nom_code"),
                               nombre(d, "domaine", "longueur"), nombre(d, "domaine", "nb_decimale"),
                               int32_t(N(d, "domaine", "valeur_unif") != 0), T(d, "domaine", "gabarit"),
                               T(d, "domaine", "notice")});
    }
    for (const ii& b : V(projet, "projet", "les_type_base")) {
        if (J(b, "type_base", "le_sgbd").objet != sgbd.objet) continue;
        // What counts is having a domain at all, not one kept above: a base type whose only domain
        // has no column still goes out.
        if (depot_nb_voisins(x->base, b, A("type_base", "les_domaine")) == 0) continue;
        x->types_base.push_back({b, T(b, "type_base", "cle"), x->projet.cle, T(b, "type_base", "nom"),
                                 T(b, "type_base", "nom_code"), nombre(b, "type_base", "longueur"),
                                 int32_t(N(b, "type_base", "valeur_unif") != 0), T(b, "type_base", "gabarit"),
                                 T(b, "type_base", "notice")});
    }
}
