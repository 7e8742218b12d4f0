/*
** modeller/targethost/commands/extraction_entete.cpp  --  the header of an extraction file
**
** The header names the interface, its version, the database and the DBMS
** id whose library reads the body.  It reaches us after a script ran on a
** database server and a query tool saved its output, so the reader is
** lenient about what surrounds the labels (column titles, dashed rules,
** the "vq_rem" word a query puts before each header row) and strict about
** the labels themselves: they come in their order or the file is refused.
** Only the top of the file is read: at most a few thousand lines.
**
** Interface (cible_reverse.h):  extraction_entete_lire2
** Calls:  es_get_position, es_lire_ligne, es_set_position, sys_get_str_ind2 (list 21688)
*/
#include "modeller/targethost/cible_reverse.h"
#include "platform/base/sys_str.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

/* The header sits at the top; a file whose labels are not found this early is no extraction file. */
constexpr int LIGNES_MAX = 4096;
constexpr int NB_LABELS = 5;
constexpr uint32_t LISTE_ENTETE = 21688;

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\r'; }

/* The label text without the blanks a list entry pads it with ("--Version:  "). */
std::string label_attendu(contexte_module* ctx, int i)
{
    char tampon[64] = "";
    sys_get_str_ind2(ctx, nullptr, tampon, sizeof tampon, LISTE_ENTETE, uint32_t(i + 1));
    std::string t = tampon;
    while (!t.empty() && blanc(t.back())) t.pop_back();
    return t;
}

/* `ligne` without the word "vq_rem" wherever it stands. */
std::string sans_vq_rem(const std::string& ligne)
{
    std::string r;
    size_t i = 0;
    while (i < ligne.size()) {
        if (ligne.compare(i, 6, "vq_rem") == 0 && (i == 0 || blanc(ligne[i - 1]) || ligne[i - 1] == '-')
            && (i + 6 == ligne.size() || blanc(ligne[i + 6]) || ligne[i + 6] == '-')) {
            i += 6;
            continue;
        }
        r += ligne[i++];
    }
    return r;
}

struct lecteur_entete {
    std::string labels[NB_LABELS];
    int attendu = 0;                  /* the next expected label */
    int valeur_de = -1;               /* the label whose value is being collected */
    std::string valeur;
    std::string valeurs[NB_LABELS - 1];
    bool fini = false, refuse = false;

    void ranger()
    {
        if (valeur_de >= 0 && valeur_de < NB_LABELS - 1) valeurs[valeur_de] = valeur;
        valeur_de = -1;
        valeur.clear();
    }
    /* One line: labels open at "--" and close at ':'; a value runs to the next "--" or the line's end. */
    void lire(const std::string& brute)
    {
        std::string l = sans_vq_rem(brute);
        size_t i = 0;
        while (i < l.size() && !fini && !refuse) {
            if (l.compare(i, 2, "--") != 0) {
                if (valeur_de >= 0) valeur += l[i];
                i++;
                continue;
            }
            ranger();
            while (i < l.size() && l[i] == '-') i++;
            /* The label's words, one blank between them, up to ':' or the next "--". */
            std::string mots;
            size_t j = i;
            while (j < l.size() && l[j] != ':' && l.compare(j, 2, "--") != 0) {
                if (blanc(l[j])) {
                    if (!mots.empty() && mots.back() != ' ') mots += ' ';
                } else {
                    mots += l[j];
                }
                j++;
            }
            if (j >= l.size() || l[j] != ':') {
                i = j;   /* a rule or a title line: no label here */
                continue;
            }
            while (!mots.empty() && mots.back() == ' ') mots.pop_back();
            std::string lu = "--" + mots + ":";
            const std::string& attendu_ = labels[attendu];
            if (attendu_.compare(0, lu.size(), lu) != 0 || lu.size() < attendu_.size()) {
                refuse = true;
                return;
            }
            if (++attendu == NB_LABELS) {
                fini = true;
                return;
            }
            valeur_de = attendu - 1;
            i = j + 1;
            while (i < l.size() && blanc(l[i])) i++;
        }
        if (valeur_de >= 0) {
            /* A value ends with its line: the header's values are one line each. */
            if (!valeur.empty() && valeur.back() == '\r') valeur.pop_back();
            ranger();
        }
    }
};

/* Copies a value into its field; false when it does not fit and must not be cut. */
bool copier(contexte_module* ctx, char* champ, size_t taille, const std::string& v, bool couper)
{
    if (v.size() >= taille && !couper) return false;
    /* The fields are sized in bytes: a cut keeps whole characters. */
    str_ncpy(ctx, champ, v.c_str(), taille);
    return true;
}

bool que_chiffres(const std::string& v)
{
    if (v.empty()) return false;
    for (char c : v)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

int extraction_entete_lire2(contexte_module* ctx, extraction_entete* entete, es_flux* flux)
{
    uint64_t debut = es_get_position(ctx, flux);
    lecteur_entete l;
    for (int i = 0; i < NB_LABELS; i++) l.labels[i] = label_attendu(ctx, i);
    std::string ligne;
    try {
        for (int n = 0; n < LIGNES_MAX && !l.fini && !l.refuse && es_lire_ligne(ctx, flux, &ligne) == 0; n++) l.lire(ligne);
    } catch (const erreur_qor&) {
        es_set_position(ctx, flux, debut);
        throw;
    }
    es_set_position(ctx, flux, debut);
    if (!l.fini) return 0;
    std::string id = l.valeurs[3];
    while (!id.empty() && blanc(id.back())) id.pop_back();
    /* A DBMS id cut to its field would name another target: refused instead. */
    if (!que_chiffres(id) || id.size() > 6) return 0;
    extraction_entete e{};
    copier(ctx, e.interface, sizeof e.interface, l.valeurs[0], true);
    copier(ctx, e.version, sizeof e.version, l.valeurs[1], true);
    copier(ctx, e.database, sizeof e.database, l.valeurs[2], true);
    copier(ctx, e.dbms_id, sizeof e.dbms_id, id, false);
    e.attendus = entete->attendus;
    *entete = e;
    return 1;
}
