/*
** addins/pbuilder/e_colonnes.cpp  --  Validate: columns, derivations, derived tables, key correspondences
**
** A sub-schema column must be traceable to the root schema: through its
** supercolumn, through the key it is copied by, or as a computed column
** of a numeric type.  A sub-schema table without supertable must hang on
** exactly one temporary connection.  The key correspondence list records,
** for each column of a root table's key, the columns that correspond to it
** in other tables; the window checks judge master/detail pairs by it.
**
** Interface (e_int.h):   correspondances_cles, e_correspondances_construire,
**                        e_correspondances_liberer, e_colonnes_racine, e_tables_sans_super,
**                        e_colonnes_sous_schemas
*/
#include "addins/pbuilder/e_int.h"

#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <cstring>

// Checks root and sub-schema columns and tables by walking named relations from r.racine, and
// hands each finding to e_probleme. The root pass also decides r.schema_vide; the sub-schema
// passes follow a column back to its origin by supercolumn, copy or reference. This vector is the
// shared result of a separate step: e_correspondances_construire fills it from the keys of the
// root tables, and it stays filled until e_correspondances_liberer. e_maitre_detail_valide reads
// it, so it has to be built before the windows are checked.
std::vector<correspondance_cle> correspondances_cles;

namespace {

// A result of 0 means the word is not free, hence the inverted test.
bool reserve(const std::string& nom) { return mot_reserve_libre(nom.c_str()) == 0; }

void copier(char* dest, size_t taille, const std::string& t) { str_ncpy(g_pb.ctx, dest, t.c_str(), taille); }

/* One result of the correspondence query: a root table's column in a key and a column that corresponds to it. */
void correspondance_ajouter(const ii& table, const ii& colonne, const ii& correspondant)
{
    // The path runs from the corresponding key column to its own column, and through its key to
    // the relationship whose code serves as the role name.
    ii colonne_ref = e_joindre(correspondant, "comb_coln", "le_colonne");
    ii comb = e_joindre(correspondant, "comb_coln", "le_combinaison");
    ii direction = e_joindre(comb, "combinaison", "le_direction");
    std::string role;
    if (!e_lire(direction, "direction", "nom_code", &role)) return;
    role = e_debut(role, 30);
    // Compared before normalising and with case: "Foreign-12" is dropped here, "foreign-12" would
    // be kept as a role.
    if (role.compare(0, 7, "Primary") == 0 || role.compare(0, 8, "Primaire") == 0 ||
        role.compare(0, 8, "Foreign-") == 0 || role.compare(0, 8, "Alternat") == 0)
        return;
    role = e_normaliser(role);
    std::string nom;
    if (!e_lire(table, "table", "nom", &nom)) return;
    correspondance_cle c{};
    // The role is kept only when it says more than the table's name; otherwise nom_role stays
    // empty from the zero initialisation. Both sides are cut to 30 and normalised first, so that
    // they compare alike.
    if (e_normaliser(e_debut(nom, 30)) != role) copier(c.nom_role, sizeof c.nom_role, role);
    std::string code_table, code_table_ref, code_colonne, code_colonne_ref;
    // Any unreadable code abandons the whole correspondence. The entry is pushed last, so the list
    // never holds a half-filled one.
    if (!e_lire(table, "table", "nom_code", &code_table)) return;
    if (!e_lire(e_joindre(colonne_ref, "colonne", "le_table"), "table", "nom_code", &code_table_ref)) return;
    if (!e_lire(colonne, "colonne", "nom_code", &code_colonne)) return;
    if (!e_lire(colonne_ref, "colonne", "nom_code", &code_colonne_ref)) return;
    copier(c.nom_table, sizeof c.nom_table, e_normaliser(e_debut(code_table, 30)));
    copier(c.nom_table_ref, sizeof c.nom_table_ref, e_normaliser(e_debut(code_table_ref, 30)));
    copier(c.nom_colonne, sizeof c.nom_colonne, e_normaliser(e_debut(code_colonne, 30)));
    copier(c.nom_colonne_ref, sizeof c.nom_colonne_ref, e_normaliser(e_debut(code_colonne_ref, 30)));
    c.id_colonne_ref = colonne_ref;
    c.id_colonne = colonne;
    correspondances_cles.push_back(c);
}

/* Data types a computed column may have: numbers only. */
bool type_numerique(const std::string& code)
{
    // Three letters settle most types, so "DECIMAL" passes by "DEC". LONG must match whole: "LONG
    // VARCHAR" is cut to "LONG VARCH" and is refused.
    std::string c = e_majuscules(e_debut(code, 10));
    for (const char* p : {"INT", "DEC", "NUM", "FLO", "DOU", "SMA", "AUT", "CUR"})
        if (c.compare(0, 3, p) == 0) return true;
    return c == "LONG";
}

// The read results are compared as well as the texts: a column without a code never equals one
// that has a code, even an empty one.
bool meme_code(const ii& a, const ii& b)
{
    std::string x, y;
    bool px = e_lire(a, "colonne", "nom_code", &x), py = e_lire(b, "colonne", "nom_code", &y);
    return px == py && x == y;
}

/* The checks of one column of a sub-schema table; `visites` ends cycles of copies. */
void colonne_verifier(e_run& r, const ii& c, hmem visites)
{
    bool temporaire = e_entier(c, "colonne", "est_temporaire") != 0;
    bool copie = e_entier(c, "colonne", "est_deriv_cpy") != 0;
    ii domaine = e_joindre(c, "colonne", "le_domaine");
    if (ii_est_nul(&domaine)) e_probleme(r, 7, E_COMPLET, c);
    // Cutting at 61 keeps one character beyond the limit of 60, enough to see that the name is too
    // long.
    if (e_debut(e_texte_de(c, "colonne", "nom"), 61).size() > 60) e_probleme(r, 13, E_COMPLET, c, 60);
    std::string code;
    if (!e_lire(c, "colonne", "nom_code", &code)) {
        e_probleme(r, 1, E_COMPLET, c, 0);
    } else {
        // The same device with a limit of 30: a 35-character code is cut to 31 and still reported
        // as too long. The chain below gives at most one problem per code: length, then validity,
        // then reserved word.
        code = e_debut(code, 31);
        bool ident = identificateur_valide(code.c_str()) != 0;
        if (ident && e_nb_car(code) > 30) e_probleme(r, 12, E_COMPLET, c, 30);
        else if (!ident) e_probleme(r, 3, E_COMPLET, c, 0);
        else if (reserve(code)) e_probleme(r, 3, E_COMPLET, c, 0);
    }
    // A computed column of a numeric type needs no origin, so its checks end here. Another type is
    // reported and the search for an origin goes on, as it does when the base type has no readable
    // code.
    if (temporaire && !copie) {
        std::string type_code;
        ii type = e_joindre(domaine, "domaine", "le_type_base");
        if (e_lire(type, "type_base", "nom_code", &type_code)) {
            if (type_numerique(type_code)) return;
            e_probleme(r, 33, E_SCHEMA, c);
        }
    }
    ii origine{};
    origine.flags = II_NUL;
    if (copie) {
        int32_t index = 0;
        // The copy chain is tried first, then the reference. Only a source found by the copy chain
        // must carry the same code as the column.
        origine = colonne_source_copie(c, visites, 0, &index);
        if (ii_est_nul(&origine)) {
            origine = colonne_source_reference(c);
            if (ii_est_nul(&origine)) e_probleme(r, 16, E_SCHEMA, c);
        } else if (!meme_code(origine, c)) {
            e_probleme(r, 16, E_SCHEMA, c);
        }
    } else {
        // A column that is not a copy is traced by its supercolumn; failing that, a source found
        // by reference is enough and skips the origin test below.
        origine = e_joindre(c, "colonne", "le_colonne_su");
        if (ii_est_nul(&origine)) {
            ii sup = colonne_source_reference(c);
            if (!ii_est_nul(&sup)) {
                e_progresser();
                return;
            }
        }
    }
    // Only permanent columns need a permanent origin. A permanent copy with no source at all
    // therefore gets problem 16 above and problem 15 here.
    if (ii_est_nul(&origine)) {
        if (!temporaire) e_probleme(r, 15, E_SCHEMA, c);
    } else if (e_entier(origine, "colonne", "est_temporaire") && !temporaire) {
        e_probleme(r, 15, E_SCHEMA, c);
    }
    e_progresser();
}

}  // namespace

void e_correspondances_construire(e_run& r)
{
    // Clearing first lets the list be rebuilt without doubling its entries.
    correspondances_cles.clear();
    for (const ii& t : e_voisins(r.racine, "repres_velq", "les_table"))
        for (const ii& c : e_voisins(t, "table", "les_colonne"))
            for (const ii& m : e_voisins(c, "colonne", "les_comb_coln"))
                for (const ii& cv : e_voisins(m, "comb_coln", "les_comb_coln_cv "))
                    correspondance_ajouter(t, c, cv);
}

void e_correspondances_liberer() { correspondances_cles.clear(); }

void e_colonnes_racine(e_run& r)
{
    // Counts columns with a readable code, reserved words included. A schema whose columns all
    // lack codes is thus marked empty, just like one without columns.
    uint32_t codees = 0;
    for (const ii& c : e_voisins(r.racine, "repres_velq", "les_colonne")) {
        if (e_entier(c, "colonne", "est_temporaire")) e_probleme(r, 8, E_COURT, c);
        std::string code;
        if (e_lire(c, "colonne", "nom_code", &code)) {
            if (reserve(code)) e_probleme(r, 3, E_COURT, c, 0);
            ++codees;
        }
        ii domaine = e_joindre(c, "colonne", "le_domaine");
        if (ii_est_nul(&domaine)) e_probleme(r, 7, E_COURT, c);
        e_progresser();
    }
    r.schema_vide = codees == 0;
}

void e_tables_sans_super(e_run& r)
{
    for (const ii& s : e_voisins(r.racine, "repres_velq", "les_repres_velq_so"))
        for (const ii& t : e_voisins(s, "repres_velq", "les_table")) {
            ii sup = e_joindre(t, "table", "le_table_su");
            if (ii_est_nul(&sup)) {
                // States 1 to 3 become problems 17 to 19; any other state passes. Only the state
                // is used here, the name read into code is not.
                char code[31] = "";
                int etat = table_su_nom_unique_lire(t, code);
                if (etat >= 1 && etat <= 3) e_probleme(r, 16 + etat, E_SCHEMA, t);
            }
            e_progresser();
        }
}

void e_colonnes_sous_schemas(e_run& r)
{
    contexte_module* ctx = g_pb.ctx;
    for (const ii& s : e_voisins(r.racine, "repres_velq", "les_repres_velq_so"))
        for (const ii& t : e_voisins(s, "repres_velq", "les_table")) {
            // One visited list serves all the columns of a table and is released by the guard
            // below before the next table starts.
            hmem visites = vec_allouer(ctx, nullptr, 0, sizeof(db_objet), 64, 16);
            struct liberer {
                hmem v;
                ~liberer() { vec_liberer(g_pb.ctx, v); }
            } fin{visites};
            for (const ii& c : e_voisins_par_nombre(t, "table", "les_colonne", "colonne", "sequence"))
                colonne_verifier(r, c, visites);
        }
}
