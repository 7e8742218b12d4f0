/*
** modeller/modelfile/car_plateforme.cpp  --  the least of the base library's character service
**
** Model files carry the writer's platform, its character table for the
** characters 128 to 255 and its text marker, so that a reader on another
** platform can convert texts.  This system writes "WIN" as its platform and
** keeps texts as UTF-8 bytes: its tables are the identity and its marker is
** the line end its texts hold ("\n").  A file whose table or marker differ
** gets its texts converted through the file's table and this platform's
** (ANSI in between), and its line ends replaced.  The word breaks of the
** design-document analysis live here too, as the base library keeps them.
**
** Interface (modelfile_int.h, namespace voisin):  plateforme_nom, conversion_off,
**     conversion_off_poser, to_ansi, from_ansi, texte_marqueur,
**     cvt_table_fichier_poser, cvt_marqueur_fichier_poser, cvt_marqueur_fichier,
**     chaine_xlate, code_xlate, add_wordbreaks, get_wordbreaks, get_userwordbreaks
*/
#include "modeller/modelfile/modelfile_int.h"

#include <array>
#include <cstring>

namespace {

std::array<uint8_t, 128> identite()
{
    std::array<uint8_t, 128> t{};
    for (int i = 0; i < 128; ++i) t[size_t(i)] = uint8_t(128 + i);
    return t;
}

const std::array<uint8_t, 128> g_to_ansi = identite(), g_from_ansi = identite();
std::array<uint8_t, 128> g_table_fichier = identite();
std::string g_marqueur_fichier = "\n";
uint32_t g_conversion_off = 0;
/* Blanks and punctuation end a word; the user adds a model's own. */
const char MOTS_APPLICATION[] = " \t\r\n,;.:!?()[]{}\"'";
std::string g_mots_utilisateur;

uint8_t convertir(uint8_t c)
{
    if (c < 128) return c;
    uint8_t ansi = g_table_fichier[c - 128];
    return ansi < 128 ? ansi : g_from_ansi[ansi - 128];
}

}  // namespace

namespace voisin {

const char* plateforme_nom() { return "WIN"; }
uint32_t conversion_off() { return g_conversion_off; }
void conversion_off_poser(uint32_t oui) { g_conversion_off = oui ? 1 : 0; }
const uint8_t* to_ansi() { return g_to_ansi.data(); }
const uint8_t* from_ansi() { return g_from_ansi.data(); }
const char* texte_marqueur() { return "\n"; }

void cvt_table_fichier_poser(const uint8_t table[128]) { std::memcpy(g_table_fichier.data(), table, 128); }
void cvt_marqueur_fichier_poser(const char* marqueur) { g_marqueur_fichier = marqueur ? marqueur : ""; }
const char* cvt_marqueur_fichier() { return g_marqueur_fichier.c_str(); }

void chaine_xlate(char* texte)
{
    for (char* p = texte; p && *p; ++p) *p = char(convertir(uint8_t(*p)));
}

void code_xlate(char* texte) { chaine_xlate(texte); }

void octets_xlate(char* octets, size_t n)
{
    for (size_t i = 0; i < n; ++i) octets[i] = char(convertir(uint8_t(octets[i])));
}

void add_wordbreaks(const char* texte, int mode)
{
    if (mode == 0) g_mots_utilisateur.clear();
    for (const char* p = texte ? texte : ""; *p; ++p)
        if (g_mots_utilisateur.find(*p) == std::string::npos) g_mots_utilisateur += *p;
}

std::string get_wordbreaks()
{
    std::string t = MOTS_APPLICATION;
    for (char c : g_mots_utilisateur)
        if (t.find(c) == std::string::npos) t += c;
    return t;
}

std::string get_userwordbreaks() { return g_mots_utilisateur; }

}  // namespace voisin
