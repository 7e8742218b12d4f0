/*
** addins/pbuilder/b1_champs.cpp  --  window fields, hidden key fields and window actions
**
** Each window of a module gets one field per column of its table, then the
** key columns it must carry to update a row even when the designer did not
** show them, then its actions.  Fields are added window by window: the
** hidden keys of a window are found as the last rows of the field table.
**
** Interface (pb_int.h):  champ_ajouter, champs_cles_ajouter,
**                        action_fenetre_ajouter, champ_proprietes_lire
** Calls:                 the generation tables, fonction_module_ajouter,
**                        navigation_ajouter, propriete_enregistrer; repository reads
*/
#include "addins/pbuilder/pb_int.h"

#include "addins/common/depot_lire.h"
#include "platform/base/str.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The comparison is case-sensitive; champ_ajouter puts the type name in upper case before it
// reaches these tests.
bool prefixe(const char* texte, const char* debut) { return std::strncmp(texte, debut, std::strlen(debut)) == 0; }

/* The class of a field: a memo has a class of its own, and currency is a number. */
int32_t champ_classe(const char* t, int32_t longueur)
{
    // The longer prefix is tested first: after the DATE test, "DATETIME" would come out as 5
    // instead of 3.
    if (prefixe(t, "DATETIME") || prefixe(t, "TIMEST")) return 3;
    if (prefixe(t, "DATE")) return 5;
    if (prefixe(t, "MEMO")) return 6;
    for (const char* p : {"NUM", "SHO", "INT", "DEC", "SMA"})
        if (prefixe(t, p)) return 1;
    // An exact match, not a prefix: a type whose name merely begins with LONG goes on to the
    // length test below.
    if (std::strcmp(t, "LONG") == 0) return 1;
    for (const char* p : {"BOO", "DOU", "FLO", "REA", "AUT", "CUR"})
        if (prefixe(t, p)) return 1;
    // Every other type is sorted by length alone: 255 gives 2, 256 gives 4, and an unset length of
    // 0 gives 2.
    return longueur <= 255 ? 2 : 4;
}

int32_t largeur_calculer(int32_t classe, int32_t longueur)
{
    // Class 3 never gets less than 10. For the others a missing length gives 8, and a length of 4
    // stays 4.
    if (longueur < 1) return classe == 3 ? 10 : 8;
    if (longueur < 10) return classe == 3 ? 10 : longueur;
    return longueur;
}

// Row of the first table with exactly this coded name, or -1. The -1 is stored as it stands in a
// window or field row and means no table.
int32_t table_trouver(const char* nom_code)
{
    contexte_module* ctx = g_pb.ctx;
    const uint32_t n = vec_get_nb(ctx, gen_table);
    for (uint32_t i = 0; i < n; ++i) {
        gen_table_ligne t;
        vec_trf(ctx, gen_table, i, &t, VEC_LIRE);
        if (std::strcmp(t.nom_code, nom_code) == 0) return int32_t(i);
    }
    return -1;
}

// On false `*f` is left untouched, so callers either return at once or pass a row they have
// initialised.
bool fenetre_courante_lire(gen_fenetre_ligne* f)
{
    contexte_module* ctx = g_pb.ctx;
    if (gen_fenetre_courante < 0 || uint32_t(gen_fenetre_courante) >= vec_get_nb(ctx, gen_fenetre)) return false;
    vec_trf(ctx, gen_fenetre, uint32_t(gen_fenetre_courante), f, VEC_LIRE);
    return true;
}

char* texte_copier(const char* t)
{
    size_t n = std::strlen(t);
    // The extra zeroed byte is the terminator. The result is null when memory runs out; otherwise
    // the copy is handed to the text row that stores it.
    char* c = static_cast<char*>(std::calloc(n + 1, 1));
    if (c) std::memcpy(c, t, n);
    return c;
}

/* The category code of a window action from the first three letters of its
** category; derivations and computations are no window action (they become
** functions): `regle` says so. */
std::string categorie_coder(const char* categorie, bool* regle)
{
    *regle = false;
    const char* p = categorie;
    // Steps by character rather than by byte, so "CRÉATION" yields "CRÉ" even where the accented
    // letter takes several bytes. A shorter name stops at its end.
    for (int i = 0; i < 3 && *p; ++i) p = str_next(g_pb.ctx, p);
    std::string trois(categorie, size_t(p - categorie));
    struct lettres_code {
        const char* lettres;
        const char* code;
    };
    // English and French prefixes share one code: "INSERT" gives ADD, while "INTERROGATION" gives
    // QUE. The match is exact, so the category must already be in upper case.
    static const lettres_code codes[] = {
        {"ADD", "ADD"}, {"INS", "ADD"}, {"WRI", "ADD"}, {"CRÉ", "ADD"}, {"CHA", "CHG"}, {"UPD", "CHG"},
        {"CHG", "CHG"}, {"MOD", "CHG"}, {"DEL", "DEL"}, {"SUP", "DEL"}, {"QUE", "QUE"}, {"INT", "QUE"},
        {"DIS", "DIS"}, {"AFF", "DIS"}, {"NAV", "NAV"},
    };
    for (const lettres_code& c : codes)
        if (trois == c.lettres) return c.code;
    *regle = trois == "DER" || trois == "COM" || trois == "CAL";
    // An unknown category is not refused: its own first three letters become the code.
    return trois;
}

// Files one text under an action row. `partie` is 0 for the definition, 1 for the pre-condition
// and 2 for the post-condition.
void texte_attacher(uint32_t proprietaire, int32_t partie, const char* texte)
{
    gen_texte_ligne t{};
    t.proprietaire = int32_t(proprietaire);
    t.genre_proprietaire = 1;
    t.partie = partie;
    t.texte = texte_copier(texte);
    vec_inserer(g_pb.ctx, gen_texte, -1, &t);
}

}  // namespace

// Adds one field to the current window. Returns 1 when the row was added and 0 when it was
// refused, in which case the caller must not attach a domain or specifications.
int champ_ajouter(const char* nom_champ, const char* nom_colonne_racine, const char* libelle, int32_t longueur,
                  int32_t nb_decimale, const char* nom_domaine, char* nom_type, int32_t obligatoire,
                  int32_t derive_copie, int32_t derive_fonction, int32_t temporaire, const char* nom_code_table)
{
    (void)derive_fonction;
    contexte_module* ctx = g_pb.ctx;
    gen_champ_ligne c{};
    c.fenetre = gen_fenetre_courante;
    str_ncpy(ctx, c.nom, nom_champ ? nom_champ : "", sizeof c.nom);
    str_ncpy(ctx, c.libelle, libelle ? libelle : "", sizeof c.libelle);
    // -1 stands for no root column; the search below replaces it when one is found.
    c.colonne = -1;
    c.no_domaine = -1;
    c.nb_decimale = nb_decimale;
    c.obligatoire = obligatoire;
    c.temporaire = temporaire;
    c.longueur = longueur;

    int32_t table = gen_table_courante;
    gen_fenetre_ligne f{};
    const bool a_fenetre = fenetre_courante_lire(&f);
    if (derive_copie) {
        // A copied column comes from another table than the current one, so its root column must
        // be searched under the named table.
        table = table_trouver(nom_code_table ? nom_code_table : "");
        // A window that has no table yet takes the table of its first copied column. The row was
        // read by value, so it has to be written back.
        if (a_fenetre && f.table == -1) {
            f.table = table;
            vec_trf(ctx, gen_fenetre, uint32_t(gen_fenetre_courante), &f, VEC_ECRIRE);
        }
    }
    const uint32_t nb_colonnes = vec_get_nb(ctx, gen_colonne);
    // An empty source name skips the search altogether and leaves the field without a column.
    for (uint32_t i = 0; i < nb_colonnes && nom_colonne_racine && *nom_colonne_racine; ++i) {
        gen_colonne_ligne col;
        vec_trf(ctx, gen_colonne, i, &col, VEC_LIRE);
        if (col.table != table || std::strcmp(col.nom_code, nom_colonne_racine) != 0) continue;
        c.colonne = int32_t(i);
        // A copy from the window's own table is an ordinary field. This also covers the table
        // adopted just above: the copied column that gave the window its table ends up open to
        // entry.
        if (a_fenetre && col.table == f.table) derive_copie = 0;
        break;
    }

    str_ncpy(ctx, c.domaine, nom_domaine ? nom_domaine : "", sizeof c.domaine);
    str_lower(ctx, c.domaine);
    char type_vide[1] = "";
    if (!nom_type) nom_type = type_vide;
    // Changes the caller's buffer; a null type was replaced above by a local empty one so that
    // there is something to write to.
    str_upper(ctx, nom_type);
    c.classe_type = champ_classe(nom_type, longueur);
    c.largeur = largeur_calculer(c.classe_type, longueur);
    // A field copied from another table is display only: external, not entered, and protected on
    // both insert and update. The flag is read here after the search may have cleared it.
    c.externe = derive_copie;
    c.saisie = derive_copie ? 0 : 1;
    c.protege_insert = derive_copie ? 1 : 0;
    c.protege_update = derive_copie ? 1 : 0;

    // Without a root column only a field of class 1 is kept: an unmatched NUMERIC is added, an
    // unmatched DATE or short text is refused.
    if (c.colonne == -1 && c.classe_type != 1) return 0;
    vec_inserer(ctx, gen_champ, -1, &c);
    return 1;
}

int champs_cles_ajouter()
{
    contexte_module* ctx = g_pb.ctx;
    gen_fenetre_ligne f;
    if (!fenetre_courante_lire(&f)) return 0;
    // A window without an action, a kind or a table gets no hidden keys.
    if (f.action == -1 || f.genre == -1 || f.table == -1) return 0;

    const uint32_t nb_champs = vec_get_nb(ctx, gen_champ);
    uint32_t premier = nb_champs;
    // Walks back over the trailing rows of the current window. If rows 0 to 6 belong to an earlier
    // window and 7 to 9 to this one, `premier` stops at 7. Rows of another window in between would
    // end the walk too early.
    while (premier > 0) {
        gen_champ_ligne c;
        vec_trf(ctx, gen_champ, premier - 1, &c, VEC_LIRE);
        if (c.fenetre != gen_fenetre_courante) break;
        --premier;
    }
    // A window that shows no field at all receives no keys.
    if (premier == nb_champs) return 0;

    const uint32_t nb_colonnes = vec_get_nb(ctx, gen_colonne);
    for (uint32_t i = 0; i < nb_colonnes; ++i) {
        gen_colonne_ligne col;
        vec_trf(ctx, gen_colonne, i, &col, VEC_LIRE);
        if (col.table != f.table || !col.est_cle_primaire) continue;
        bool montre = false;
        // The row count is read again for each key column, because the insertion below makes the
        // table grow.
        for (uint32_t j = premier, n = vec_get_nb(ctx, gen_champ); j < n && !montre; ++j) {
            gen_champ_ligne c;
            vec_trf(ctx, gen_champ, j, &c, VEC_LIRE);
            // Compared by column row, not by name, so a key shown under another field name still
            // counts as shown.
            montre = c.colonne == int32_t(i);
        }
        if (montre) continue;
        /* The name area holds 30 characters: a longer coded name is cut,
        ** the field still carries the key through its column. */
        gen_champ_ligne c{};
        c.fenetre = gen_fenetre_courante;
        str_ncpy(ctx, c.nom, "pk_", sizeof c.nom);
        // The size given is that of the whole area, prefix included: "cust_id" becomes
        // "pk_cust_id".
        str_ncat(ctx, c.nom, col.nom_code, sizeof c.nom);
        str_ncpy(ctx, c.libelle, col.nom_code, sizeof c.libelle);
        c.colonne = int32_t(i);
        c.longueur = c.largeur = col.longueur;
        c.nb_decimale = col.nb_decimale;
        c.classe_type = col.classe_type;
        c.obligatoire = 1;
        // Hidden but still marked as entered and mandatory, unlike a copied field, which has entry
        // switched off.
        c.saisie = 1;
        c.cache = 1;
        vec_inserer(ctx, gen_champ, -1, &c);
    }
    return 1;
}

// Records a window action or, for a rule, a function. A rule returns 1 or 0; an action returns 2
// for a pre-condition plus 4 for a post-condition, so both give 6 and bit 1 stays reserved for
// functions. `categorie` is put in upper case in place.
int action_fenetre_ajouter(const char* nom, char* categorie, const char* definition, const char* pre_condition,
                           const char* post_condition, const char* nom_code_action)
{
    contexte_module* ctx = g_pb.ctx;
    if (!nom) nom = "";
    str_upper(ctx, categorie);
    bool regle = false;
    const std::string code = categorie_coder(categorie, &regle);

    if (regle) {
        gen_fenetre_ligne f;
        char table[64] = "";
        // The table number can be -1, so it is checked before the read; the function is then
        // recorded with an empty table name.
        if (fenetre_courante_lire(&f) && f.table >= 0 && uint32_t(f.table) < vec_get_nb(ctx, gen_table)) {
            gen_table_ligne t;
            vec_trf(ctx, gen_table, uint32_t(f.table), &t, VEC_LIRE);
            str_ncpy(ctx, table, t.nom_code, sizeof table);
        }
        /* A duplicate function answers 0: its parameters then go nowhere
        ** rather than to the function recorded last. */
        return fonction_module_ajouter(nom, definition, table, nom_code_action ? nom_code_action : "") ? 1 : 0;
    }
    char nom_code[256];
    str_ncpy(ctx, nom_code, nom_code_action ? nom_code_action : "", sizeof nom_code);
    // Navigation is recorded twice: as a target to be resolved after all modules are read, and as
    // an ordinary action row below. Only here is the coded name put in lower case.
    if (code == "NAV") {
        str_lower(ctx, nom_code);
        navigation_ajouter(nom);
    }

    gen_action_fenetre_ligne a{};
    a.fenetre = gen_fenetre_courante;
    str_ncpy(ctx, a.categorie, code.c_str(), sizeof a.categorie);
    str_ncpy(ctx, a.nom, nom, sizeof a.nom);
    str_ncpy(ctx, a.nom_code, nom_code, sizeof a.nom_code);
    // The row goes in first because the texts refer to it by its number.
    const uint32_t ligne = vec_inserer(ctx, gen_action_fenetre, -1, &a);
    if (pre_condition) texte_attacher(ligne, 1, pre_condition);
    if (definition) texte_attacher(ligne, 0, definition);
    if (post_condition) texte_attacher(ligne, 2, post_condition);
    if (pre_condition || definition || post_condition) {
        a.a_textes = 1;
        // The stored row is a copy, so the flag must be written back; an action without texts
        // keeps 0.
        vec_trf(ctx, gen_action_fenetre, ligne, &a, VEC_ECRIRE);
    }
    return (pre_condition ? 2 : 0) + (post_condition ? 4 : 0);
}

// Records the column properties of one module. It matches repository columns to existing rows, so
// the windows and fields must already be in the tables.
void champ_proprietes_lire(const ii& schema, int32_t module)
{
    contexte_module* ctx = g_pb.ctx;
    bd_base* b = g_pb.base;
    /* The list is emptied as the tables' release and allocation would leave it. */
    vec_liberer(ctx, gen_propriete_colonne);
    gen_propriete_colonne = 0;
    vec_allouer(ctx, &gen_propriete_colonne, 0, sizeof(gen_propriete_ligne), 16384 / sizeof(gen_propriete_ligne), 0);
    // The attributes are looked up once here rather than for each table, column and value in the
    // nested loops.
    const meta_attr* table_nom_code = depot_attr(ctx, "table", "nom_code");
    const meta_attr* les_colonne = depot_attr(ctx, "table", "les_colonne");
    const meta_attr* sequence = depot_attr(ctx, "colonne", "sequence");
    const meta_attr* colonne_nom_code = depot_attr(ctx, "colonne", "nom_code");
    const meta_attr* les_val_car_cplt = depot_attr(ctx, "colonne", "les_val_car_cplt");
    const meta_attr* le_caracter_cplt = depot_attr(ctx, "val_car_cplt", "le_caracter_cplt");
    const meta_attr* valeur = depot_attr(ctx, "val_car_cplt", "valeur");
    const meta_attr* caracter_nom = depot_attr(ctx, "caracter_cplt", "nom");

    for (const ii& t : depot_voisins(b, schema, depot_attr(ctx, "repres_velq", "les_table"))) {
        char code_table[41];
        str_ncpy(ctx, code_table, depot_texte(b, t, table_nom_code).c_str(), sizeof code_table);
        str_lower(ctx, code_table);
        int32_t fenetre = -1;
        for (uint32_t i = 0, n = vec_get_nb(ctx, gen_fenetre); i < n; ++i) {
            gen_fenetre_ligne f;
            vec_trf(ctx, gen_fenetre, i, &f, VEC_LIRE);
            // The module is part of the match, since the same table code may occur in several
            // modules; the first window found is taken.
            if (f.module == module && std::strcmp(f.table_nom_code, code_table) == 0) {
                fenetre = int32_t(i);
                break;
            }
        }
        // A table that produced no window in this module has nowhere to put its properties.
        if (fenetre < 0) continue;
        std::vector<ii> colonnes = depot_voisins(b, t, les_colonne);
        depot_trier_entier(b, colonnes, sequence);
        for (const ii& c : colonnes) {
            char code_colonne[41];
            str_ncpy(ctx, code_colonne, depot_texte(b, c, colonne_nom_code).c_str(), sizeof code_colonne);
            str_lower(ctx, code_colonne);
            int32_t champ = -1;
            gen_champ_ligne ch{};
            for (uint32_t i = 0, n = vec_get_nb(ctx, gen_champ); i < n; ++i) {
                vec_trf(ctx, gen_champ, i, &ch, VEC_LIRE);
                // Leaving the loop on a match keeps the found row in `ch`, whose name is used
                // below; after a failed search `ch` is just the last row read, hence the test on
                // `champ`.
                if (ch.fenetre == fenetre && std::strcmp(ch.nom, code_colonne) == 0) {
                    champ = int32_t(i);
                    break;
                }
            }
            if (champ < 0) continue;
            for (const ii& v : depot_voisins(b, c, les_val_car_cplt)) {
                char nom[31], val[80];
                str_ncpy(ctx, nom, depot_texte(b, depot_joindre(b, v, le_caracter_cplt), caracter_nom).c_str(), sizeof nom);
                str_ncpy(ctx, val, depot_texte(b, v, valeur).c_str(), sizeof val);
                // Here the owner is a real field row, unlike the table and action properties of
                // application_passe, which pass -1 and a name.
                propriete_enregistrer(4, champ, ch.nom, nom, val);
            }
        }
    }
}
