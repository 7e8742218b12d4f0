/*
** platform/base/mparse.cpp  --  the tokenizer of text sources (rules in mparse.h)
**
** Reads its stream a line at a time and walks the line; only a string that
** runs over line ends makes it read on inside a token.  Typical load: a
** template file of a few thousand lines, read once per generation.
**
** Interface (mparse.h):  mparse_init, mparse_get_token, mparse_skip_spaces,
**                        mparse_ligne, mparse_exit
** Calls:                 es_lire_ligne
*/
#include "platform/base/mparse.h"

#include "platform/base/es.h"

#include <climits>
#include <cstring>

struct mparse {
    es_flux* flux = nullptr;
    std::string separateurs;
    std::string commentaire;
    std::string ligne;          /* the line being walked */
    size_t pos = 0;
    int32_t no_ligne = 0;       /* number of `ligne`; 0 before the first */
    int32_t ligne_jeton = 0;    /* line of the last token delivered */
    bool fin = false;           /* the stream has no more lines */
};

namespace {

bool blanc(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

/* Moves to the next line; false at the end of the input. */
bool ligne_suivante(contexte_module* ctx, mparse* mp)
{
    if (mp->fin) return false;
    if (es_lire_ligne(ctx, mp->flux, &mp->ligne) != 0) {
        mp->fin = true;
        mp->ligne.clear();
        mp->pos = 0;
        return false;
    }
    mp->no_ligne++;
    mp->pos = 0;
    return true;
}

bool est_separateur(const mparse* mp, unsigned char c)
{
    return c != 0 && mp->separateurs.find(char(c)) != std::string::npos;
}

/* Skips blanks and comments up to the next token; false at the end. */
bool sauter(contexte_module* ctx, mparse* mp)
{
    for (;;) {
        while (mp->pos < mp->ligne.size() && blanc(uint8_t(mp->ligne[mp->pos])))
            mp->pos++;
        bool reste = mp->pos < mp->ligne.size();
        if (reste && !mp->commentaire.empty() &&
            mp->ligne.compare(mp->pos, mp->commentaire.size(), mp->commentaire) == 0)
            reste = false;
        if (reste) return true;
        if (!ligne_suivante(ctx, mp)) return false;
    }
}

void lire_chaine(contexte_module* ctx, mparse* mp, mparse_jeton* j)
{
    char guillemet = mp->ligne[mp->pos++];
    for (;;) {
        size_t q = mp->ligne.find(guillemet, mp->pos);
        if (q == std::string::npos) {
            j->texte.append(mp->ligne, mp->pos, std::string::npos);
            if (!ligne_suivante(ctx, mp)) {
                j->genre = MPARSE_ERREUR;
                return;
            }
            j->texte += '\n';
            continue;
        }
        j->texte.append(mp->ligne, mp->pos, q - mp->pos);
        mp->pos = q + 1;
        if (mp->pos < mp->ligne.size() && mp->ligne[mp->pos] == guillemet) {
            j->texte += guillemet;
            mp->pos++;
            continue;
        }
        j->genre = MPARSE_CHAINE;
        return;
    }
}

/* A run of word characters from `debut`, with the sign in front when given. */
void lire_mot(mparse* mp, mparse_jeton* j, size_t debut, bool signe)
{
    size_t fin = debut;
    bool chiffres = true;
    while (fin < mp->ligne.size() && mparse_car_mot(uint8_t(mp->ligne[fin]))) {
        chiffres = chiffres && mparse_car_chiffre(uint8_t(mp->ligne[fin]));
        fin++;
    }
    if (signe && !chiffres) {
        /* A sign in front of a word is a character of its own. */
        j->genre = MPARSE_AUTRE;
        j->texte.assign(1, mp->ligne[mp->pos]);
        mp->pos++;
        return;
    }
    j->texte.assign(mp->ligne, mp->pos, fin - mp->pos);
    mp->pos = fin;
    if (!chiffres) {
        j->genre = MPARSE_MOT;
        return;
    }
    bool negatif = signe && j->texte[0] == '-';
    long long v = 0;
    for (size_t i = signe ? 1 : 0; i < j->texte.size(); i++) {
        v = v * 10 + (j->texte[i] - '0');
        if (v > 1LL + INT32_MAX) {
            j->genre = MPARSE_HORS_LIMITE;
            return;
        }
    }
    if (negatif) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) {
        j->genre = MPARSE_HORS_LIMITE;
        return;
    }
    j->genre = MPARSE_NOMBRE;
    j->nombre = int32_t(v);
}

} // namespace

mparse* mparse_init(contexte_module*, es_flux* flux, const char* separateurs, const char* commentaire)
{
    auto mp = new mparse;
    mp->flux = flux;
    mp->separateurs = separateurs ? separateurs : "";
    mp->commentaire = commentaire ? commentaire : "";
    return mp;
}

int mparse_skip_spaces(contexte_module* ctx, mparse* mp)
{
    return sauter(ctx, mp) ? 1 : 0;
}

int mparse_get_token(contexte_module* ctx, mparse* mp, mparse_jeton* j)
{
    j->genre = 0;
    j->nombre = 0;
    j->texte.clear();
    if (!sauter(ctx, mp)) return 0;
    mp->ligne_jeton = mp->no_ligne;
    j->ligne = mp->no_ligne;
    unsigned char c = uint8_t(mp->ligne[mp->pos]);
    unsigned char suivant = mp->pos + 1 < mp->ligne.size() ? uint8_t(mp->ligne[mp->pos + 1]) : 0;
    if (est_separateur(mp, c)) {
        j->genre = MPARSE_SEPARATEUR;
        j->texte.assign(1, char(c));
        mp->pos++;
    } else if (c == '"' || c == '\'') {
        lire_chaine(ctx, mp, j);
    } else if ((c == '-' || c == '+') && mparse_car_chiffre(suivant)) {
        lire_mot(mp, j, mp->pos + 1, true);
    } else if (mparse_car_mot(c)) {
        lire_mot(mp, j, mp->pos, false);
    } else {
        j->genre = MPARSE_AUTRE;
        j->texte.assign(1, char(c));
        mp->pos++;
    }
    return 1;
}

int32_t mparse_ligne(const mparse* mp)
{
    return mp ? mp->ligne_jeton : 0;
}

void mparse_exit(contexte_module*, mparse* mp)
{
    delete mp;
}
