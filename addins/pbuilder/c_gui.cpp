/*
** addins/pbuilder/c_gui.cpp  --  fonts, colours and the GUI properties of windows and fields
**
** The form generators size controls from a font and place them from the
** model's "PB ..." properties.  Two constant tables turn a font and a
** colour text into numbers; the look-ups read the property lists that the
** run filled before any generator ran and never change them.  Typical load:
** a few hundred property rows, scanned linearly per field, which costs less
** than indexing them for one run.
**
** Interface (pb_int.h):  fonte_metrique_lire, couleur_valeur, fenetre_dw_position,
**                        fenetre_dw_couleur, fenetre_dw_fonte, champ_format_affichage,
**                        champ_style_edition, champ_dw_couleurs, champ_dw_position
** Calls:      platform/base (vectors, texts), the template lines, nom_normaliser
*/
#include "addins/pbuilder/c_int.h"

#include "platform/base/str.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct fonte_metrique {
    int32_t famille;
    int32_t taille;
    float largeur;          /* per character, in the generator's layout unit */
    int32_t hauteur;        /* of one text line */
};

enum : int32_t { ARIAL = 1, COURIER = 2, SYSTEM = 3, TIMES = 4, AUTRE = 5 };

/* By family, then by ascending size: the look-up walks it backwards. */
const fonte_metrique fontes_metriques[57] = {
    {ARIAL, 8, 153.76f, 240}, {ARIAL, 9, 34.0f, 61},    {ARIAL, 10, 39.4f, 65},   {ARIAL, 11, 39.4f, 73},
    {ARIAL, 12, 48.54f, 81},  {ARIAL, 14, 57.38f, 93},  {ARIAL, 16, 65.77f, 101}, {ARIAL, 18, 74.23f, 121},
    {ARIAL, 20, 83.76f, 133}, {ARIAL, 22, 83.76f, 141}, {ARIAL, 24, 100.6f, 153}, {ARIAL, 26, 101.0f, 169},
    {ARIAL, 28, 118.5f, 181},
    {COURIER, 8, 32.2f, 57},   {COURIER, 9, 32.2f, 65},   {COURIER, 10, 36.8f, 65},  {COURIER, 11, 41.3f, 69},
    {COURIER, 12, 45.9f, 73},  {COURIER, 14, 50.4f, 85},  {COURIER, 16, 59.5f, 93},  {COURIER, 18, 64.1f, 109},
    {COURIER, 20, 73.2f, 121}, {COURIER, 22, 77.8f, 129}, {COURIER, 24, 87.0f, 145}, {COURIER, 26, 100.0f, 157},
    {COURIER, 28, 100.7f, 157},
    {SYSTEM, 8, 36.0f, 65}, {SYSTEM, 9, 36.0f, 65}, {SYSTEM, 10, 36.0f, 65}, {SYSTEM, 17, 76.0f, 129},
    {SYSTEM, 26, 114.0f, 193},
    {TIMES, 8, 35.2f, 53},    {TIMES, 9, 35.2f, 65},    {TIMES, 10, 39.46f, 65},  {TIMES, 11, 48.23f, 73},
    {TIMES, 12, 48.23f, 81},  {TIMES, 14, 56.69f, 93},  {TIMES, 16, 65.77f, 101}, {TIMES, 18, 74.61f, 109},
    {TIMES, 20, 83.38f, 129}, {TIMES, 22, 87.92f, 133}, {TIMES, 24, 101.0f, 149}, {TIMES, 26, 109.76f, 165},
    {TIMES, 28, 118.0f, 177},
    {AUTRE, 8, 32.2f, 57},   {AUTRE, 9, 32.2f, 65},   {AUTRE, 10, 36.8f, 65},  {AUTRE, 11, 41.3f, 69},
    {AUTRE, 12, 45.9f, 73},  {AUTRE, 14, 50.4f, 85},  {AUTRE, 16, 59.5f, 93},  {AUTRE, 18, 64.1f, 109},
    {AUTRE, 20, 73.2f, 121}, {AUTRE, 22, 77.8f, 129}, {AUTRE, 24, 87.0f, 145}, {AUTRE, 26, 100.0f, 157},
    {AUTRE, 28, 100.7f, 157},
};

struct couleur_nom {
    char nom[16];
    int32_t valeur;         /* 0x00BBGGRR */
};

/* In this order: a text that begins several names takes the first. */
const couleur_nom couleurs_noms[16] = {
    {"BLACK", 0},              {"WHITE", 16777215},      {"RED", 255},          {"MAGENTA", 16711935},
    {"GREEN", 65280},          {"YELLOW", 65535},        {"BLUE", 16711680},    {"CYAN", 16776960},
    {"DARK RED", 128},         {"DARK MAGENTA", 8388736}, {"DARK GREEN", 32768}, {"BROWN", 32896},
    {"DARK BLUE", 8388608},    {"DARK CYAN", 8421376},   {"DARK GRAY", 8421504}, {"GRAY", 12632256},
};

/* The comparisons work on copies of at most 19 characters. */
enum : size_t { COPIE_MAX = 20 };

/* Byte by byte: a double-byte face name is no UTF-8, and only ASCII
** letters take part in the tests. */
void copier_majuscules(char (&copie)[COPIE_MAX], const char* texte)
{
    size_t n = 0;
    for (const char* p = texte ? texte : ""; *p && n + 1 < sizeof copie; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        copie[n++] = c < 128 ? char(std::toupper(c)) : char(c);
    }
    copie[n] = 0;
}

/* A decimal number ("%d" rules: leading blanks and a sign allowed); false
** leaves the caller's value as it was. */
bool nombre_lire(const char* texte, int32_t* n)
{
    int v = 0;
    if (std::sscanf(texte, "%d", &v) != 1) return false;
    *n = v;
    return true;
}

/* Every row of a property list, in its stored order. */
template <class F>
void proprietes_parcourir(hmem liste, F f)
{
    int32_t nb = gen_nb(liste);
    for (int32_t i = 0; i < nb; ++i) {
        gen_propriete_ligne p = gen_lire<gen_propriete_ligne>(liste, i);
        if (!f(p)) return;
    }
}

/* The position codes `premier` to `premier` + 3 of one owner: each record
** read in order, a later one of a code overwriting an earlier; an output is
** written only when its number is not zero. */
void positions_lire(hmem liste, int32_t genre, int32_t proprietaire, int32_t premier, int32_t* x, int32_t* y,
                    int32_t* largeur, int32_t* hauteur)
{
    int32_t v[4] = {0, 0, 0, 0};
    proprietes_parcourir(liste, [&](const gen_propriete_ligne& p) {
        if (p.genre == genre && p.proprietaire == proprietaire && p.code >= premier && p.code < premier + 4)
            nombre_lire(p.valeur, &v[p.code - premier]);
        return true;
    });
    int32_t* sorties[4] = {x, y, largeur, hauteur};
    for (int k = 0; k < 4; ++k)
        if (v[k] != 0 && sorties[k]) *sorties[k] = v[k];
}

/* The first record of a kind, owner and code: its value, or null. */
bool propriete_trouver(hmem liste, int32_t genre, int32_t proprietaire, int32_t code, gen_propriete_ligne* trouve)
{
    bool ok = false;
    proprietes_parcourir(liste, [&](const gen_propriete_ligne& p) {
        if (p.genre == genre && p.proprietaire == proprietaire && p.code == code) {
            *trouve = p;
            ok = true;
        }
        return !ok;
    });
    return ok;
}

/* The domain record whose owner name, normalised, is `domaine`. */
bool propriete_domaine_trouver(const char* domaine, int32_t code, gen_propriete_ligne* trouve)
{
    bool ok = false;
    proprietes_parcourir(gen_propriete, [&](const gen_propriete_ligne& p) {
        if (p.genre != 5 || p.code != code) return true;
        char nom[256];
        str_ncpy(g_pb.ctx, nom, p.nom_proprietaire, sizeof nom);
        nom_normaliser(nom);
        if (std::strcmp(nom, domaine) == 0) {
            *trouve = p;
            ok = true;
        }
        return !ok;
    });
    return ok;
}

/* The search of the display format and of the edit style: the field's own
** record, its column's, then its domain's. */
bool champ_propriete(int32_t champ, int32_t code, gen_propriete_ligne* trouve)
{
    if (propriete_trouver(gen_propriete_colonne, 4, champ, code, trouve)) return true;
    gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, champ);
    if (c.colonne >= 0 && c.colonne < gen_nb(gen_colonne)) {
        if (propriete_trouver(gen_propriete, 3, c.colonne, code, trouve)) return true;
        gen_colonne_ligne col = gen_lire<gen_colonne_ligne>(gen_colonne, c.colonne);
        return propriete_domaine_trouver(col.domaine, code, trouve);
    }
    /* Without a column the field's own domain stands for it. */
    return propriete_domaine_trouver(c.domaine, code, trouve);
}

/* The font of one kind's records of one owner, until both are set. */
void fonte_lire(int32_t genre, int32_t proprietaire, char* nom, int32_t* taille)
{
    proprietes_parcourir(gen_propriete, [&](const gen_propriete_ligne& p) {
        if (p.genre != genre || p.proprietaire != proprietaire) return true;
        if (p.code == 12) str_ncpy(g_pb.ctx, nom, p.valeur, sizeof p.valeur);
        if (p.code == 13) nombre_lire(p.valeur, taille);
        return !(nom[0] && *taille);
    });
}

}  // namespace

int fonte_metrique_lire(const char* nom, int32_t taille, float* largeur, int32_t* hauteur)
{
    char copie[COPIE_MAX];
    copier_majuscules(copie, nom);
    int32_t famille = SYSTEM;
    if (std::strncmp(copie, "ARIAL", 5) == 0) famille = ARIAL;
    else if (std::strncmp(copie, "COURIER", 7) == 0) famille = COURIER;
    else if (std::strncmp(copie, "SYSTEM", 6) == 0) famille = SYSTEM;
    else if (std::strncmp(copie, "TIMES", 5) == 0) famille = TIMES;
    else {
        for (const char* p = copie; *p; ++p)
            if (static_cast<unsigned char>(*p) > 128) famille = AUTRE;
    }
    int32_t t = taille < 8 ? 8 : taille > 28 ? 28 : taille;
    for (int i = 56; i >= 0; --i) {
        const fonte_metrique& f = fontes_metriques[i];
        if (f.famille == famille && f.taille <= t) {
            *largeur = f.largeur;
            *hauteur = f.hauteur;
            return 1;
        }
    }
    return 0;
}

int32_t couleur_valeur(const char* texte, int32_t defaut)
{
    const char* t = texte ? texte : "";
    bool chiffres = *t != 0;
    for (const char* p = t; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) chiffres = false;
    if (chiffres) return int32_t(std::strtol(t, nullptr, 10));
    char copie[COPIE_MAX];
    copier_majuscules(copie, t);
    size_t n = std::strlen(copie);
    if (n > 0)
        for (const couleur_nom& c : couleurs_noms)
            if (std::strncmp(c.nom, copie, n) == 0) return c.valeur;
    return defaut >= 1 && defaut <= 16 ? couleurs_noms[defaut - 1].valeur : -1;
}

void fenetre_dw_position(int32_t fenetre, int32_t* x, int32_t* y, int32_t* largeur, int32_t* hauteur)
{
    positions_lire(gen_propriete, 2, fenetre, 15, x, y, largeur, hauteur);
}

int32_t fenetre_dw_couleur(int32_t fenetre)
{
    gen_propriete_ligne p;
    if (propriete_trouver(gen_propriete, 2, fenetre, 14, &p)) return couleur_valeur(p.valeur, 2);
    gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, fenetre);
    if (f.table >= 0 && propriete_trouver(gen_propriete, 1, f.table, 14, &p)) return couleur_valeur(p.valeur, 2);
    return int32_t(std::strtol(texte_ligne_lire(793), nullptr, 10));
}

void fenetre_dw_fonte(int32_t fenetre, char* nom, int32_t* taille)
{
    nom[0] = 0;
    *taille = 0;
    fonte_lire(2, fenetre, nom, taille);
    if (nom[0]) return;
    gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, fenetre);
    if (f.table >= 0) fonte_lire(1, f.table, nom, taille);
}

int champ_format_affichage(int32_t champ, char* texte)
{
    gen_propriete_ligne p;
    if (!champ_propriete(champ, 3, &p)) return 0;
    str_ncpy(g_pb.ctx, texte, p.valeur, sizeof p.valeur);
    return 1;
}

int champ_style_edition(int32_t champ, char* texte)
{
    texte[0] = 0;
    gen_propriete_ligne p;
    if (!champ_propriete(champ, 4, &p)) return 0;
    str_ncpy(g_pb.ctx, texte, p.valeur, 11);
    return 1;
}

void champ_dw_couleurs(int32_t champ, int32_t* texte, int32_t* fond, int32_t entete)
{
    *texte = -1;
    *fond = -1;
    const int32_t code_texte = entete ? 25 : 19;
    proprietes_parcourir(gen_propriete_colonne, [&](const gen_propriete_ligne& p) {
        if (p.genre != 4 || p.proprietaire != champ) return true;
        if (p.code == code_texte) *texte = couleur_valeur(p.valeur, 0);
        if (p.code == code_texte + 1) *fond = couleur_valeur(p.valeur, 0);
        return *texte == -1 || *fond == -1;
    });
}

void champ_dw_position(int32_t champ, int32_t* x, int32_t* y, int32_t* largeur, int32_t* hauteur, int32_t entete)
{
    positions_lire(gen_propriete_colonne, 4, champ, entete ? 27 : 21, x, y, largeur, hauteur);
}
