/*
** addins/pbuilder/d_regles.cpp  --  rule calls of business-rule statements made commented calls
**
** The global and computation functions copy the model's rule statements
** into the generated PowerScript.  A statement that executes or checks a
** rule (EXECUTE / CHECK and their other forms) names a rule function or a
** constraint that the generator turned into a function of its own; the
** statement becomes a commented-out call of that function with the rule's
** parameter names, so the prototype compiles and the designer sees where
** the call belongs.
**
** Interface (pb_int.h):  regle_appel_commenter, regle_fonction_trouver, regle_parametres_lire
** Calls:      the generation tables (gen_fonction, gen_contrainte, gen_parametre),
**             the action-language keyword tables, platform/base
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr size_t FENETRE_MOT_CLE = 14;
constexpr size_t PARAMETRES_MAX = 240;

std::string minuscules(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/* The name as the look-ups compare it: up to its first comma or blank, lower case. */
std::string nom_cle(const char* nom)
{
    std::string s;
    for (const char* p = nom; *p && *p != ',' && *p != ' '; ++p) s += *p;
    return minuscules(s);
}

/* The row of gen_fonction (kind 1) or gen_contrainte (kind 2) the name designates, -1 when none. */
int32_t regle_ligne(const char* nom, int32_t genre, std::string* nom_code)
{
    const std::string cle = nom_cle(nom);
    if (genre == 1) {
        for (int32_t i = 0, n = gen_nb(gen_fonction); i < n; ++i) {
            gen_fonction_ligne f = gen_lire<gen_fonction_ligne>(gen_fonction, i);
            if (minuscules(std::string(f.premiere_partie) + "_by_" + f.seconde_partie) != cle) continue;
            if (nom_code) *nom_code = f.nom_code;
            return i;
        }
    } else if (genre == 2) {
        for (int32_t i = 0, n = gen_nb(gen_contrainte); i < n; ++i) {
            gen_contrainte_ligne c = gen_lire<gen_contrainte_ligne>(gen_contrainte, i);
            if (minuscules(c.nom) != cle) continue;
            if (nom_code) *nom_code = c.nom_code;
            return i;
        }
    }
    return -1;
}

/* The arguments of the call: the last word of each piece of the parameter list. */
std::string arguments(const char* parametres)
{
    std::string liste, piece;
    auto terminer = [&] {
        size_t p = piece.find_last_of(" ,");
        if (!liste.empty()) liste += ", ";
        liste += p == std::string::npos ? piece : piece.substr(p + 1);
        piece.clear();
    };
    for (const char* p = parametres;; ++p) {
        if (*p == 0) {
            terminer();
            break;
        }
        if (*p == ',') terminer();
        else piece += *p;
    }
    return liste;
}

bool fin_de_mot(char c, bool point)
{
    return c == 0 || c == ' ' || c == ',' || c == '\r' || c == '\n' || c == ';' || (point && c == '.');
}

/* The form of the keyword table that the upper-cased text begins with, followed by a blank. */
bool mot_cle_trouve(const char* fenetre, char (*formes)[12], size_t* longueur)
{
    for (int i = 0; i < 3; ++i) {
        size_t l = std::strlen(formes[i]);
        if (l == 0 || std::strncmp(fenetre, formes[i], l) != 0 || fenetre[l] != ' ') continue;
        *longueur = l;
        return true;
    }
    return false;
}

/* The commented call for the words after the keyword; empty when none names a rule. */
std::string appel_construire(const char* p, int32_t genre)
{
    std::string ligne;
    for (;;) {
        while (*p && static_cast<unsigned char>(*p) <= 32) ++p;
        const char* debut = p;
        while (!fin_de_mot(*p, true)) ++p;
        if (*p == '.') {
            /* An object's function: the object's name is dropped. */
            debut = ++p;
            while (!fin_de_mot(*p, false)) ++p;
        }
        std::string mot(debut, size_t(p - debut));
        if (mot.empty()) break;
        char nom_fonction[64] = "";
        if (regle_fonction_trouver(mot.c_str(), nom_fonction, genre))
            ligne = "//  if " + std::string(nom_fonction) + "(" + arguments(regle_parametres_lire(mot.c_str(), genre)) +
                    ") = FALSE then return FALSE\n";
        if (*p == 0) break;
        ++p;
    }
    return ligne;
}

}  // namespace

int regle_fonction_trouver(const char* nom, char* resultat, int32_t genre)
{
    std::string nom_code;
    resultat[0] = 0;
    if (regle_ligne(nom, genre, &nom_code) < 0) return 0;
    std::strcpy(resultat, nom_code.c_str());   /* at most 40 characters: a coded name */
    return 1;
}

const char* regle_parametres_lire(const char* nom, int32_t genre)
{
    static char parametres[PARAMETRES_MAX + 1];
    parametres[0] = 0;
    const int32_t ligne = regle_ligne(nom, genre, nullptr);
    if (ligne < 0) return parametres;
    const int32_t genre_parametre = genre == 1 ? 2 : 1;
    for (int32_t i = 0, n = gen_nb(gen_parametre); i < n; ++i) {
        gen_parametre_ligne p = gen_lire<gen_parametre_ligne>(gen_parametre, i);
        if (p.proprietaire != ligne || p.genre != genre_parametre) continue;
        std::string texte = minuscules(std::string(p.parametres, strnlen(p.parametres, sizeof p.parametres)));
        if (texte.size() > PARAMETRES_MAX) texte.resize(PARAMETRES_MAX);
        for (size_t r; (r = texte.find("ref ")) != std::string::npos;) texte.erase(r, 4);
        std::memcpy(parametres, texte.c_str(), texte.size() + 1);
        break;
    }
    return parametres;
}

void regle_appel_commenter(char* instruction, int32_t mode)
{
    if (mode != 1) return;
    for (char* p = instruction; *p; ++p) {
        if ((p[0] == '/' && (p[1] == '/' || p[1] == '*')) || (p[0] == '*' && p[1] == '/')) return;
        char fenetre[FENETRE_MOT_CLE + 1];
        str_ncpy(g_pb.ctx, fenetre, p, sizeof fenetre);
        str_ascii(g_pb.ctx, fenetre);
        str_upper(g_pb.ctx, fenetre);
        size_t longueur = 0;
        int32_t genre = 0;
        if (mot_cle_trouve(fenetre, mots_cles_executer, &longueur)) genre = 1;
        else if (mot_cle_trouve(fenetre, mots_cles_verifier, &longueur)) genre = 2;
        if (!genre) continue;
        std::string ligne = appel_construire(p + longueur, genre);
        if (ligne.empty()) continue;
        /* The callers' statements are 500-byte work areas; a call line is far shorter. */
        std::memcpy(instruction, ligne.c_str(), ligne.size() + 1);
        return;
    }
}
