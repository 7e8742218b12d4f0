/*
** addins/pbuilder/b2_parametres.cpp  --  parameter lists of constraints and rule functions
**
** The designer lists the arguments of a business rule ("PB CONSTRAINT
** PARM") or of a rule function ("PB ACTION PARM") as a comma-separated list
** in which an argument is either declared with its PowerScript type ("int
** qty", "ref string name") or only names a column or window field.  The
** list becomes a complete argument list: declared arguments stay as written,
** a bare name takes the type of the column or field of that name, and a
** name without one is a string.  One gen_parametre row per list, bound to
** the constraint or function recorded last.
**
** The field holds 243 characters: an argument that would not fit whole is
** left out with the ones after it, so that the list stays a list of whole
** declarations rather than ending in half a type.
**
** Interface (pb_int.h):  parametres_enregistrer
** Calls:                 platform/base
*/
#include "addins/pbuilder/b2_int.h"
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

contexte_module* ctx() { return g_pb.ctx; }

/* Types that mark an argument as declared, found anywhere in it. */
const char* const types_courts[] = {"int ", "integer ", "string ", "dec ", "decimal ", "date ", "time ",
                                    "boolean ", "datetime "};
const char* const types_longs[] = {"char ", "character ", "double ", "long ", "real ", "unsigned", "uint ",
                                   "ulong "};

struct candidat {
    char nom[41];
    int32_t classe_type, longueur, nb_decimale;
};

/* Where the arguments' names are looked up, and how their types are written. */
struct choix {
    std::vector<candidat> candidats;
    bool liste_longue;
    bool capitales;
};

bool declare(const std::string& argument, bool liste_longue)
{
    for (const char* t : types_courts)
        if (argument.find(t) != std::string::npos) return true;
    if (liste_longue)
        for (const char* t : types_longs)
            if (argument.find(t) != std::string::npos) return true;
    return false;
}

const char* type_texte(const candidat& c, bool capitales)
{
    switch (c.classe_type) {
    case 1:
        if (c.nb_decimale > 0) return capitales ? "Dec" : "dec";
        if (c.longueur > 4) return capitales ? "Long" : "long";
        return capitales ? "Integer" : "integer";
    case 3: return "datetime ";
    case 5: return "date ";
    case 6: return "time ";
    default: return "string ";
    }
}

void colonnes_candidates(choix& c, int32_t table)
{
    for (int32_t i = 0, n = gen_nb(gen_colonne); i < n; ++i) {
        gen_colonne_ligne l = gen_lire<gen_colonne_ligne>(gen_colonne, i);
        if (l.table != table) continue;
        candidat k{};
        str_ncpy(ctx(), k.nom, l.nom_code, sizeof k.nom);
        k.classe_type = l.classe_type;
        k.longueur = l.longueur;
        k.nb_decimale = l.nb_decimale;
        c.candidats.push_back(k);
    }
}

void champs_candidats(choix& c, int32_t fenetre)
{
    for (int32_t i = 0, n = gen_nb(gen_champ); i < n; ++i) {
        gen_champ_ligne l = gen_lire<gen_champ_ligne>(gen_champ, i);
        if (l.fenetre != fenetre) continue;
        candidat k{};
        str_ncpy(ctx(), k.nom, l.nom, sizeof k.nom);
        k.classe_type = l.classe_type;
        k.longueur = l.longueur;
        k.nb_decimale = l.nb_decimale;
        c.candidats.push_back(k);
    }
}

/* The candidates of a constraint's list; false when its table or window is not found. */
bool contrainte_choisir(choix& c, int32_t proprietaire)
{
    if (proprietaire < 0) return false;
    gen_contrainte_ligne k = gen_lire<gen_contrainte_ligne>(gen_contrainte, proprietaire);
    c.capitales = true;
    if (k.genre == 1) {
        c.liste_longue = true;
        for (int32_t i = 0, n = gen_nb(gen_table); i < n; ++i)
            if (std::strcmp(gen_lire<gen_table_ligne>(gen_table, i).nom_code, k.table_nom_code) == 0) {
                colonnes_candidates(c, i);
                return true;
            }
        return false;
    }
    c.liste_longue = false;
    for (int32_t i = 0, n = gen_nb(gen_fenetre); i < n; ++i) {
        gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        if (f.module == k.module && std::strcmp(f.table_nom_code, k.table_nom_code) == 0) {
            champs_candidats(c, i);
            return true;
        }
    }
    return false;
}

void fonction_choisir(choix& c, int32_t proprietaire)
{
    if (proprietaire < 0) return;
    gen_fonction_ligne f = gen_lire<gen_fonction_ligne>(gen_fonction, proprietaire);
    if (f.module == GEN_MODULE_MODELE) {
        c.liste_longue = c.capitales = true;
        colonnes_candidates(c, f.proprietaire);
    } else {
        c.liste_longue = c.capitales = false;
        champs_candidats(c, f.fenetre);
    }
}

/* One argument of the list as it is written in the result. */
std::string argument_ecrire(std::string argument, const choix& c)
{
    bool reference = false;
    for (size_t pos = 0; pos + 4 <= argument.size(); ++pos)
        if (b2_egal_sans_casse(argument.c_str() + pos, "ref ", 4)) {
            argument.erase(0, pos + 4);
            reference = true;
            break;
        }
    str_lower(ctx(), argument.data());
    std::string ecrit;
    if (declare(argument, c.liste_longue)) {
        ecrit = argument;
    } else {
        const char* type = "string";
        for (const candidat& k : c.candidats)
            if (argument == k.nom) {
                type = type_texte(k, c.capitales);
                break;
            }
        ecrit = std::string(type) + " " + argument;
    }
    return reference ? "ref " + ecrit : ecrit;
}

}  // namespace

void parametres_enregistrer(int32_t genre, const char* nom, const char* valeur)
{
    (void)nom;
    gen_parametre_ligne p{};
    p.genre = genre;
    p.proprietaire = genre == 1 ? gen_nb(gen_contrainte) - 1 : gen_nb(gen_fonction) - 1;
    const char* v = valeur ? valeur : "";
    choix c{};
    bool trouve = true;
    if (*v) {
        if (genre == 1)
            trouve = contrainte_choisir(c, p.proprietaire);
        else
            fonction_choisir(c, p.proprietaire);
    }
    if (*v && trouve) {
        std::string liste;
        const char* debut = v;
        for (;;) {
            const char* virgule = std::strchr(debut, ',');
            std::string argument(debut, virgule ? size_t(virgule - debut) : std::strlen(debut));
            std::string ecrit = argument_ecrire(argument, c);
            std::string suite = liste.empty() ? ecrit : liste + ", " + ecrit;
            if (suite.size() > sizeof p.parametres - 1) break;
            liste = suite;
            if (!virgule) break;
            debut = virgule + 1;
            while (*debut == ' ') ++debut;
        }
        std::memcpy(p.parametres, liste.c_str(), liste.size() + 1);
    }
    gen_ajouter(gen_parametre, p);
}
