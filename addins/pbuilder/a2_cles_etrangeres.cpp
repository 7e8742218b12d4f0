/*
** addins/pbuilder/a2_cles_etrangeres.cpp  --  the ALTER TABLE statements of the database script
**
** A foreign key is declared once every table and index exists: the
** statements of a table are kept in the deferred list and written just
** before the COMMIT.  The named foreign keys come one row per column pair
** (gen_cle_etrangere); a statement gathers the rows of one name, in list
** order, for one pair of referencing and referenced tables.  The column
** lists grow as needed, so a key of many columns is never cut, and a
** statement longer than a row of the deferred list goes on in the next rows.
**
** Interface (pb_int.h):  cle_etrangere_tables_lister, cle_etrangere_instructions
** Interface (a2_int.h):  instruction_differee_ajouter
*/
#include "addins/pbuilder/a2_int.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* The owner prefix of every table name: the script connects as DBA. */
const char* const PROPRIETAIRE = "";

}  // namespace

void instruction_differee_ajouter(const std::string& instruction)
{
    const size_t place = sizeof(gen_instruction_differee_ligne::texte) - 1;
    for (size_t debut = 0; debut < instruction.size(); debut += place) {
        gen_instruction_differee_ligne l{};
        a2_copier(l.texte, instruction.substr(debut, place));
        gen_ajouter(gen_instruction_differee, l);
    }
}

void cle_etrangere_tables_lister(const char* table)
{
    const int32_t nb = gen_nb(gen_cle_etrangere);
    for (int32_t i = 0; i < nb; ++i) {
        auto r = gen_lire<gen_cle_etrangere_ligne>(gen_cle_etrangere, i);
        if (std::strcmp(r.table_referencant, table) != 0) continue;
        bool deja = false;
        for (int32_t j = 0; j < gen_nb(gen_table_referencee) && !deja; ++j)
            deja = std::strcmp(gen_lire<gen_table_referencee_ligne>(gen_table_referencee, j).nom_code,
                               r.table_referencee) == 0;
        if (deja) continue;
        gen_table_referencee_ligne t{};
        a2_copier(t.nom_code, std::string(r.table_referencee));
        gen_ajouter(gen_table_referencee, t);
    }
}

void cle_etrangere_instructions(const char* table, int32_t indice)
{
    if (indice < 0 || indice >= gen_nb(gen_table_referencee)) return;
    const std::string ref = gen_lire<gen_table_referencee_ligne>(gen_table_referencee, indice).nom_code;
    std::vector<gen_cle_etrangere_ligne> paire;
    const int32_t nb = gen_nb(gen_cle_etrangere);
    for (int32_t i = 0; i < nb; ++i) {
        auto r = gen_lire<gen_cle_etrangere_ligne>(gen_cle_etrangere, i);
        if (ref == r.table_referencee && std::strcmp(r.table_referencant, table) == 0) paire.push_back(r);
    }
    std::vector<std::string> noms;
    for (const gen_cle_etrangere_ligne& r : paire)
        if (std::find(noms.begin(), noms.end(), r.nom) == noms.end()) noms.emplace_back(r.nom);
    for (const std::string& nom : noms) {
        std::string colonnes, references;
        for (const gen_cle_etrangere_ligne& r : paire) {
            if (nom != r.nom) continue;
            if (!colonnes.empty()) colonnes += ", ";
            colonnes += r.colonne_referencant;
            if (!references.empty()) references += ", ";
            references += r.colonne_referencee;
        }
        /* The stem is the referenced table's first three characters. */
        instruction_differee_ajouter(std::string("ALTER TABLE ") + PROPRIETAIRE + table + " ADD FOREIGN KEY FK_" +
                                     ref.substr(0, 3) + std::to_string(gen_no_instruction_cle) + " (" + colonnes +
                                     ") REFERENCES " + PROPRIETAIRE + ref + "(" + references + ");\n\n");
        ++gen_no_instruction_cle;
    }
}
