/*
** addins/pbuilder/c_donnees_test.cpp  --  Create_Data: ten rows of made-up values in every table
**
** With "Generate Testing Data" the run appends an Access Basic procedure
** that empties the prototype's tables (children first) and fills each with
** ten rows (parents first), so that the generated forms have something to
** show.  Values follow the column's type: letters for texts, numbers that
** fit the column's precision, dates in January 1995; a nullable column of a
** table's reference to itself stays NULL.
**
** Interface (pb_int.h):  donnees_test_generer
** Calls:      the run's lists (gen_table_sql, gen_colonne_sql, gen_reference,
**             gen_cle_etrangere), type_classe_valeur, the output writer
*/
#include "addins/pbuilder/c_int.h"

#include "platform/base/str.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/* The owner prefix the generated SQL puts before a table: always empty. */
const char* const PREFIXE = "";
constexpr size_t LIGNE_MAX = 200;

void ecrire(const std::string& texte) { sortie_ecrire("Create_Menu", texte.c_str(), 8, 2); }

bool reference_existe(const std::vector<gen_reference_ligne>& refs, const char* table, const char* referencee)
{
    for (const gen_reference_ligne& r : refs)
        if (std::strcmp(r.table, table) == 0 && std::strcmp(r.table_referencee, referencee) == 0) return true;
    return false;
}

/* Referenced tables before the tables that reference them.  A cycle through
** three or more tables would exchange forever: each position starts again
** at most as many times as there are tables, after which its order stays. */
void tables_ordonner(std::vector<gen_table_sql_ligne>& tables)
{
    std::vector<gen_reference_ligne> refs;
    for (int32_t i = 0; i < gen_nb(gen_reference); ++i) refs.push_back(gen_lire<gen_reference_ligne>(gen_reference, i));
    const size_t n = tables.size();
    for (size_t i = 0; i < n; ++i) {
        size_t reprises = 0;
        for (size_t j = i + 1; j < n; ++j) {
            const std::string a = tables[i].nom_code, b = tables[j].nom_code;
            bool reprendre = false;
            for (const gen_reference_ligne& r : refs) {
                if (a != r.table || b != r.table_referencee) continue;
                std::swap(tables[i], tables[j]);
                if (!reference_existe(refs, b.c_str(), a.c_str())) {
                    reprendre = true;
                    break;
                }
                /* Two tables that reference each other: the pair's other rows
                ** are read with the names as they were, and j goes on. */
            }
            if (reprendre && reprises < n) {
                ++reprises;
                j = i;      /* the loop's ++j starts again at i + 1 */
            }
        }
    }
}

bool reference_a_soi(const gen_colonne_sql_ligne& c)
{
    int32_t nb = gen_nb(gen_cle_etrangere);
    for (int32_t i = 0; i < nb; ++i) {
        gen_cle_etrangere_ligne k = gen_lire<gen_cle_etrangere_ligne>(gen_cle_etrangere, i);
        if (std::strcmp(k.table_referencee, c.table) == 0 && std::strcmp(k.table_referencant, c.table) == 0 &&
            std::strcmp(k.colonne_referencant, c.colonne) == 0)
            return true;
    }
    return false;
}

/* The value of a column in row r (0 to 9), with its comma. */
std::string valeur(gen_colonne_sql_ligne c, int r)
{
    if ((c.classe_cle & 2) && c.nullable && reference_a_soi(c)) return "NULL,";
    switch (type_classe_valeur(c.type)) {
    case 1: {
        int32_t w = c.longueur < 1 ? 1 : c.longueur > 20 ? 20 : c.longueur;
        return "'" + std::string(size_t(w), char('A' + r)) + "',";
    }
    case 3:
        return pb_formater(r < 9 ? "'1995-01-0%d'," : "'1995-01-%d',", r + 1);
    default: {
        int32_t d = c.longueur - c.nb_decimale;
        int32_t base = d < 2 ? 0 : d == 2 ? 11 : d == 3 ? 101 : 1001;
        if (c.nb_decimale > 0) return pb_formater("%.2f,", double(base + r));
        return pb_formater("%d,", base + r);
    }
    }
}

void insertions_ecrire(const gen_table_sql_ligne& t, const std::vector<gen_colonne_sql_ligne>& colonnes)
{
    for (int r = 0; r < 10; ++r) {
        ecrire(pb_formater("CurrentDB.Execute \"INSERT INTO %s[%s] VALUES (", PREFIXE, t.nom_code));
        std::string ligne;
        for (const gen_colonne_sql_ligne& c : colonnes) {
            if (std::strcmp(c.table, t.nom_code) != 0) continue;
            if (ligne.size() > LIGNE_MAX) {
                ligne += " _ \n\t";
                ecrire(ligne);
                ligne = "& \"";
            }
            ligne += valeur(c, r);
        }
        if (!ligne.empty()) ligne.pop_back();
        ecrire(ligne);
        ecrire(");\"\n");
    }
    ecrire("\n");
}

}  // namespace

void donnees_test_generer()
{
    ecrire("\nSub Create_Data()\n\n");
    std::vector<gen_table_sql_ligne> tables;
    for (int32_t i = 0; i < gen_nb(gen_table_sql); ++i) tables.push_back(gen_lire<gen_table_sql_ligne>(gen_table_sql, i));
    tables_ordonner(tables);
    /* The order stays for the rest of the run. */
    for (size_t i = 0; i < tables.size(); ++i) gen_ecrire(gen_table_sql, int32_t(i), tables[i]);
    for (size_t i = tables.size(); i-- > 0;)
        ecrire(pb_formater("CurrentDB.Execute \"DELETE FROM %s[%s];\"\n\n", PREFIXE, tables[i].nom_code));
    std::vector<gen_colonne_sql_ligne> colonnes;
    for (int32_t i = 0; i < gen_nb(gen_colonne_sql); ++i)
        colonnes.push_back(gen_lire<gen_colonne_sql_ligne>(gen_colonne_sql, i));
    for (const gen_table_sql_ligne& t : tables) insertions_ecrire(t, colonnes);
    char texte[1100];
    texte_ligne_ajouter(965, texte, 1);
    ecrire(texte);
    ecrire("End Sub");
}
