/*
** addins/pbuilder/b1_proprietes.cpp  --  prototype properties of the model
**
** The designer's "PB ..." characteristics, classified by name into a code,
** bound to the generation row of their owner and kept in two lists that the
** GUI-attribute look-ups scan in order.  Field properties live in a list of
** their own because they are read again for every module's windows.
**
** Interface (pb_int.h):  propriete_enregistrer
** Calls:                 the generation tables, platform/base
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstring>
#include <string>

namespace {

struct code_propriete {
    const char* nom;
    int32_t code;
};

/* Tested in this order, by prefix: the longer "PB DW FONT SIZE" stands
** before "PB DW FONT" so that it keeps its own code. */
const code_propriete codes[] = {
    {"PB VALIDATION RULE", 1}, {"PB VALIDATION MSG", 2}, {"PB DISPLAY FORMAT", 3}, {"PB EDIT STYLE", 4},
    {"PB INIT VALUE", 5},      {"PB WINDOW POS X", 6},   {"PB WINDOW POS Y", 7},   {"PB WINDOW POS W", 8},
    {"PB WINDOW POS H", 9},    {"PB WINDOW COLOR", 10},  {"PB WINDOW TEMPL", 11},  {"PB DW FONT SIZE", 13},
    {"PB DW FONT", 12},        {"PB DW COLOR", 14},      {"PB DW POS X", 15},      {"PB DW POS Y", 16},
    {"PB DW POS W", 17},       {"PB DW POS H", 18},      {"PB DW COL COLOR F", 19}, {"PB DW COL COLOR B", 20},
    {"PB DW COL POS X", 21},   {"PB DW COL POS Y", 22},  {"PB DW COL POS W", 23},  {"PB DW COL POS H", 24},
    {"PB DW HDR COLOR F", 25}, {"PB DW HDR COLOR B", 26}, {"PB DW HDR POS X", 27}, {"PB DW HDR POS Y", 28},
    {"PB DW HDR POS W", 29},   {"PB DW HDR POS H", 30},  {"PB DW MAX ROW", 31},    {"PB APPL NAME", 32},
    {"PB VERSION", 35},        {"PB ACTION MODE", 34},
};

int32_t code_trouver(const char* nom)
{
    for (const code_propriete& c : codes)
        if (std::strncmp(nom, c.nom, std::strlen(c.nom)) == 0) return c.code;
    return 0;
}

/*
** An initial value becomes a quoted literal of the generated code: quotes
** inside it turn into blanks so that they cannot end the literal early, and
** the inside is cut so that the closing quote always fits the field.
*/
void valeur_citer(const char* valeur, char* sortie, size_t taille)
{
    std::string copie = valeur;
    for (char& c : copie)
        if (c == '"' || c == '\'') c = ' ';
    const size_t n = std::strlen(valeur);
    if (n && (valeur[n - 1] == '"' || valeur[n - 1] == '\'')) copie.pop_back();
    if (!copie.empty() && copie[0] == ' ') copie.erase(0, 1);
    if (copie.size() > taille - 3) copie.resize(taille - 3);
    std::string literal = "'" + copie + "'";
    std::memcpy(sortie, literal.c_str(), literal.size() + 1);
}

}  // namespace

void propriete_enregistrer(int32_t genre, int32_t proprietaire, char* nom_proprietaire, const char* nom_propriete,
                           const char* valeur)
{
    contexte_module* ctx = g_pb.ctx;
    char vide[1] = "";
    if (!nom_proprietaire) nom_proprietaire = vide;
    if (!nom_propriete) nom_propriete = "";
    if (!valeur) valeur = "";
    gen_propriete_ligne p{};
    p.genre = genre;
    p.proprietaire = proprietaire;
    str_ncpy(ctx, p.nom_proprietaire, nom_proprietaire, sizeof p.nom_proprietaire);
    str_lower(ctx, p.nom_proprietaire);
    str_ncpy(ctx, p.nom, nom_propriete, sizeof p.nom);
    str_ncpy(ctx, p.valeur, valeur, sizeof p.valeur);

    if (genre == 1) {
        for (int32_t i = 0, n = gen_nb(gen_table); i < n; ++i)
            if (std::strcmp(gen_lire<gen_table_ligne>(gen_table, i).nom_code, nom_proprietaire) == 0) {
                p.proprietaire = i;
                break;
            }
    } else if (genre == 2 || genre == 7) {
        p.proprietaire = gen_fenetre_courante;
    } else if (genre == 3) {
        str_lower(ctx, nom_proprietaire);
        for (int32_t i = 0, n = gen_nb(gen_colonne); i < n; ++i) {
            const gen_colonne_ligne c = gen_lire<gen_colonne_ligne>(gen_colonne, i);
            if (c.table == gen_table_courante && std::strcmp(c.nom_code, nom_proprietaire) == 0) {
                p.proprietaire = i;
                break;
            }
        }
    }

    p.code = code_trouver(nom_propriete);
    if (!p.code) return;
    if (p.code == 5) valeur_citer(valeur, p.valeur, sizeof p.valeur);
    gen_ajouter(genre == 4 ? gen_propriete_colonne : gen_propriete, p);
}
