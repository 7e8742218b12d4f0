/*
** modeller/modelfile/udf/udf_avant.cpp  --  Tools > User Defined Fields Migration: tables and converters
**
** Each of the seven target families gets its keyword list, the handlers of
** the row kinds it has, the database creator and the converters that turn a
** field's text into one descriptor.  A converter that does not recognise the
** text writes nothing: the descriptor keeps what it had.
**
** Interface (udf_cibles.h):  udf_migrer, udf_tables_cible
** Calls:      udf_gestionnaires.cpp, modeller/tools/structures (engine, dialog), modeller/targethost
*/
#include "modeller/modelfile/udf/udf_cibles.h"
#include "modeller/modelfile/udf/udf_int.h"

#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/targethost/cible_hote.h"

#include <vector>

using namespace udfc;

namespace {

void ecrire(const ii* occ, const meta_attr* a, uint32_t n) { entier_ecrire(*occ, a, n); }

// Blank text writes 0 and any other text 1, even a text that says no. It suits fields whose
// presence is the answer.
void c_non_vide(const ii* o, const meta_attr* a, const char* t) { ecrire(o, a, rogne(t).empty() ? 0 : 1); }
// Writes in every case: any text other than mot(5) gives 0, replacing what the descriptor held.
void c_oui(const ii* o, const meta_attr* a, const char* t) { ecrire(o, a, egal(rogne(t), mot(5)) ? 1 : 0); }
// Leans the other way from c_oui: only mot(6) gives 0, so an unknown text gives 1.
void c_close(const ii* o, const meta_attr* a, const char* t) { ecrire(o, a, egal(rogne(t), mot(6)) ? 0 : 1); }
void c_owner_read(const ii* o, const meta_attr* a, const char* t)
{
    if (egal(t, mot(7))) ecrire(o, a, 0);
    else if (egal(t, mot(8))) ecrire(o, a, 1);
}
// mot(9) means 0 here and 1 in c_audit. No text leads to another number, so the rest leaves the
// descriptor as it was.
void c_changes(const ii* o, const meta_attr* a, const char* t)
{
    if (egal(t, mot(9))) ecrire(o, a, 0);
}
void c_audit(const ii* o, const meta_attr* a, const char* t)
{
    if (egal(t, mot(10))) ecrire(o, a, 0);
    else if (egal(t, mot(9))) ecrire(o, a, 1);
}
// The yes text selects choice 0, not 1; i_bit_data holds the same reversal.
void c_bit_data(const ii* o, const meta_attr* a, const char* t)
{
    if (egal(rogne(t), mot(5))) ecrire(o, a, 0);
}
// The position in LISTE_SOUS_PAGES is the stored number, so reordering that list would change the
// meaning of values already saved.
void c_subpages(const ii* o, const meta_attr* a, const char* t)
{
    for (uint32_t i = 0; i < 6; ++i)
        if (egal(t, shell::liste(LISTE_SOUS_PAGES, i))) {
            ecrire(o, a, i);
            return;
        }
}
/* A data set password: the older field held it in clear, the descriptor keeps its hash. */
void c_mot_de_passe(const ii* o, const meta_attr* a, const char* t) { texte_ecrire(*o, a, rogne(t)); }
// Writes 4, a value outside the 1 to 3 that g_tablespaces gets from its own words; any other text
// leaves the lock size alone.
void c_row_lock(const ii* o, const meta_attr* a, const char* t)
{
    if (egal(rogne(t), mot(5))) ecrire(o, a, 4);
}
// Looks only at the first three entries for an index and the first five otherwise, so an index can
// never be given 3 or 4.
void c_structure(const ii* o, const meta_attr* a, const char* t)
{
    const uint32_t n = comp_de(*o) == C("index") ? 3 : 5;
    for (uint32_t i = 0; i < n; ++i)
        if (egal(t, shell::liste(LISTE_STRUCTURES_STOCKAGE, i))) {
            ecrire(o, a, i);
            return;
        }
}
void c_lock_mode(const ii* o, const meta_attr* a, const char* t)
{
    if (egal(t, mot(1))) ecrire(o, a, 1);
    else if (egal(t, mot(13))) ecrire(o, a, 2);
}
// A blank text is an answer here and writes 0. mot(11) sets s_identite on the same domain as well
// as 0, and anything else, such as "NULL", writes 1. This is the one converter that touches a
// second attribute.
void c_null_identite(const ii* o, const meta_attr* a, const char* t)
{
    const std::string r = rogne(t);
    if (r.empty()) {
        ecrire(o, a, 0);
    } else if (egal(t, mot(11))) {
        entier_ecrire(*o, A("domaine", "s_identite"), 1);
        ecrire(o, a, 0);
    } else {
        ecrire(o, a, 1);
    }
}

using convertisseur = void (*)(const ii*, const meta_attr*, const char*);
struct conv_nom {
    const char* comp;
    const char* attr;
    convertisseur f;
};

// Attributes spelled as pure presence use c_non_vide and those with a yes or no text use c_oui;
// the reverse table must pick the matching writer, i_oui_vide or i_oui_non.
std::vector<conv_nom> convertisseurs_de(uint32_t cible)
{
    switch (cible) {
    case 2:
        return {{"database", "roshare", c_owner_read}, {"table", "data_capture", c_changes}, {"table", "audit", c_audit},
                {"index", "erase", c_oui},           {"index", "close", c_close},          {"colonne", "db2_subtype", c_bit_data},
                {"index", "subpages", c_subpages},   {"tablespace", "locksize", c_row_lock},
                {"index", "dsetpass", c_mot_de_passe}};
    case 23: return {{"procedure", "est_fonction", c_non_vide}};
    case 10: case 11:
        return {{"colonne", "identite", c_non_vide}, {"domaine", "s_null_poss", c_null_identite},
                {"file", "delete_file", c_non_vide}, {"database", "for_load", c_non_vide}};
    case 6: return {{"table", "lock_mode", c_lock_mode}};
    case 3:
        return {{"table", "journaling", c_oui},     {"colonne", "identite", c_oui},   {"table", "key_compress", c_oui},
                {"table", "data_compress", c_oui},  {"index", "key_compress", c_oui}, {"table", "struct_type", c_structure},
                {"index", "struct_type", c_structure}};
    case 21:
        return {{"colonne", "case_senstv", c_non_vide}, {"index", "word", c_non_vide}, {"index", "abbreviated", c_non_vide}};
    default: return {};
    }
}

// Kinds 2 to 10 also have a reverse handler in the other table for the same targets, and a format
// change in one must be made in both. Kinds 261 to 264 exist only here.
std::vector<udf_genre_entree> gestionnaires_de(uint32_t cible)
{
    switch (cible) {
    case 2: return {{4, g_tablespaces}, {10, g_placement}, {264, g_proprietaire}};
    case 23: return {{2, g_taille_unite}, {8, g_contrainte}, {10, g_placement}};
    case 10: case 11:
        return {{3, g_options_index}, {5, g_devices}, {8, g_contrainte}, {10, g_placement},
                {261, g_defaut},      {262, g_regle}, {263, g_msg_erreur}};
    case 6: return {{6, g_log_chemin}, {7, g_log_mode}, {8, g_contrainte}, {10, g_placement}};
    case 3: return {{10, g_placement}};
    default: return {};
    }
}

}  // namespace

// Gives the keyword list of a family, shared by both directions. 0 marks a target without one, and
// both callers then return before running anything.
uint32_t udf_liste_cible(uint32_t cible)
{
    switch (cible) {
    case 2: return 21471;
    case 23: return 21473;
    case 10: case 11: return 21474;
    case 6: return 21475;
    case 3: return 21476;
    case 21: return 21477;
    default: return 0;
    }
}

void udf_tables_cible(bd_base* base, const ii* projet, udf_migration_params* p)
{
    p->liste = udf_liste_cible(p->cible);
    if (!p->liste) return;
    base_courante courante(base);
    const std::vector<udf_genre_entree> genres = gestionnaires_de(p->cible);
    // Registers database_creer as the creator for the database component, the only one in the
    // table.
    const udf_lien_entree creation[] = {{C("database"), &database_creer}};
    std::vector<udf_convertisseur_entree> convs;
    for (const conv_nom& c : convertisseurs_de(p->cible)) convs.push_back({A(c.comp, c.attr), c.f});
    p->nb_genres = uint32_t(genres.size());
    p->genres = genres.data();
    p->nb_liens = 1;
    p->liens = creation;
    p->nb_convertisseurs = uint32_t(convs.size());
    p->convertisseurs = convs.data();
    /* Marks of a migration that stopped half way must not reach this one, nor this one's the next. */
    struct marques_oubliees {
        // Cleared on entry and again when the scope ends, on an exception too. udf_regle_migrer
        // must therefore run before this function returns, or it finds no marks.
        marques_oubliees() { regles_marquees_oublier(); }
        ~marques_oubliees() { regles_marquees_oublier(); }
    } marques;
    udf_migrer_exec(UDF_VERS_DESCRIPTEURS, base, projet, p);
    /* The arrays end with this call: the descriptor must not point at them. */
    p->genres = nullptr;
    p->liens = nullptr;
    p->convertisseurs = nullptr;
    p->nb_genres = p->nb_liens = p->nb_convertisseurs = 0;
}

void udf_migrer(bd_base* base, const ii* projet, const ii* schema)
{
    udf_migration_params p{};
    int32_t cible = 0;
    schema_cible_get(base, schema, &cible, 0);
    p.cible = uint32_t(cible);
    if (!udf_cible_dlg(0, base, projet, &p.cible)) return;
    udf_tables_cible(base, projet, &p);
}
