/*
** repository/api/rev_source_fichier.cpp  --  the reader of extraction files (rev_source_fichier.h)
**
** Files are as large as the catalogue they describe (tens of thousands of
** records), so the reader goes through the stream once, a line at a time,
** and keeps nothing but the current line and value (and, per record, whether
** its fields' names all differ); the line that starts the next record is
** held for the next call.  A line is read in place in the stream's window,
** never copied (a quoted value excepted): a file of 20,000 tables has some
** 360,000 lines.  A malformed file stops the
** run at the first fault, since every record after it would be misread.
**
** Interface (rev_source_fichier.h):  rev_fichier_debut, rev_fichier_lire,
**                                    rev_fichier_fin
** Calls:                             es_lire_ligne_vue, str_dequote_sd,
**                                    rev_ligne_*, string list 1810, api_alerte
*/
#include "repository/api/rev_source_fichier.h"
#include "repository/api/rev_ligne_int.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/es_vue.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "repository/api/api_alerte.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t LISTE_MESSAGES = 1810;
constexpr size_t MORCEAU = 64;
constexpr size_t EXTRAIT = 100;   /* characters of the faulty line in the message */

bool blanc(char c)
{
    return c == ' ' || c == '\t';
}

/* `nom` is the whole of `texte`: compared in place, the name's length never counted (most
** candidates differ at the first character).  A zero byte in the line never matches. */
bool meme_nom(std::string_view texte, const char* nom)
{
    size_t i = 0;
    for (; i < texte.size(); i++)
        if (!nom[i] || nom[i] != texte[i]) return false;
    return !nom[i];
}

/* A marker of the block as a view: its length is counted once a record, not once a line. */
std::string_view marque_de(const char* marque)
{
    return marque ? std::string_view(marque) : std::string_view();
}

/* Every line is asked whether it opens a record: most differ at the first character. */
bool commence_par(std::string_view texte, std::string_view marque)
{
    return !marque.empty() && texte.size() >= marque.size() && texte[0] == marque[0]
           && std::memcmp(texte.data(), marque.data(), marque.size()) == 0;
}

struct lecture {
    contexte_module* ctx;
    rev_bloc* bloc;
    rev_lecteur* l;
    rev_ligne* ligne;
    std::string_view mot_enreg = marque_de(bloc->mot_enreg);
    std::string_view fin_texte = marque_de(bloc->marque_fin_texte);
    std::string_view fin_enreg = marque_de(bloc->marque_fin_enreg);
    std::string_view texte() const { return l->ligne; }
    bool jetons() const { return bloc->flags & REV_JETONS; }

    /* The next line as it is; false at the end of the input. */
    bool brute()
    {
        if (l->fin) return false;
        if (es_lire_ligne_vue(ctx, bloc->entree, &l->ligne) != 0) {
            l->fin = 1;
            return false;
        }
        l->no_ligne++;
        l->position = 0;
        return true;
    }

    /* The next line that is not blank; false at the end of the input. */
    bool suivante()
    {
        while (brute()) {
            for (char c : texte())
                if (!blanc(c)) return true;
        }
        return false;
    }

    bool debut_enreg() const
    {
        std::string_view t = texte();
        return commence_par(t, mot_enreg) && t.size() > mot_enreg.size() && blanc(t[mot_enreg.size()]);
    }

    size_t sauter_blancs(size_t p) const
    {
        std::string_view t = texte();
        while (p < t.size() && blanc(t[p]))
            p++;
        return p;
    }

    size_t fin_mot(size_t p) const
    {
        std::string_view t = texte();
        while (p < t.size() && !blanc(t[p]))
            p++;
        return p;
    }

    /* Shows the fault with the current line; reading stops.  Always 0. */
    int erreur()
    {
        const std::string t(texte());
        const char* debut = t.c_str();
        const char* p = debut;
        for (size_t i = 0; i < EXTRAIT && size_t(p - debut) < t.size(); i++)
            p = str_next(ctx, p);
        std::string extrait(debut, size_t(p - debut));
        char format[256];
        sys_get_str_ind2(ctx, nullptr, format, sizeof format, LISTE_MESSAGES, 0);
        int32_t no = l->no_ligne;
        std::string message = str_fmt_texte(ctx, format, &no, extrait.c_str());
        str_dyn_shorten(ctx, l->message, 0);
        str_dyn_cat(ctx, l->message, message.c_str());
        api_alerte(ctx, "", message.c_str());
        bloc->flags |= REV_MALFORME;
        l->fin = 1;
        l->gardee = 0;
        return 0;
    }

    /* Where a value starts after a field name ending at `fin_nom`. */
    size_t debut_valeur(size_t fin_nom) const
    {
        if (jetons() || bloc->colonne <= 0) return sauter_blancs(fin_nom);
        size_t c = std::max(size_t(bloc->colonne), fin_nom);
        return std::min(c, texte().size());
    }

    /* Line mode: the rest of the line, and for a multi-line field the lines
    ** up to the one that begins with the text end marker. */
    bool valeur_ligne(const cible_champ_rev& champ, size_t debut, std::string* v)
    {
        *v = texte().substr(debut);
        if ((champ.flags & REV_CHAMP_TEXTE) && !fin_texte.empty()) {
            for (;;) {
                if (!brute()) return false;
                std::string_view t = texte();
                if (commence_par(t, fin_texte)) break;
                size_t c = size_t(bloc->colonne > 0 ? bloc->colonne : 0);
                if ((bloc->flags & REV_SUITE_COLONNE) && c) {
                    size_t n = std::min(c, t.size());
                    bool blancs = true;
                    for (size_t i = 0; i < n; i++)
                        blancs = blancs && blanc(t[i]);
                    if (blancs) t.remove_prefix(n);
                }
                *v += str_fin_ligne();
                *v += t;
            }
        }
        l->position = uint32_t(texte().size());
        return true;
    }

    /* Token mode: up to the text end marker, a quoted string, or a word. */
    bool valeur_jeton(const cible_champ_rev& champ, size_t debut, std::string* v)
    {
        std::string_view t = texte();
        if ((champ.flags & REV_CHAMP_JUSQUA_MARQUE) && !fin_texte.empty()) {
            size_t p = debut;
            v->clear();
            for (;;) {
                t = texte();
                size_t q = t.find(fin_texte, p);
                if (q != std::string_view::npos) {
                    *v += t.substr(p, q - p);
                    l->position = uint32_t(q + fin_texte.size());
                    return true;
                }
                *v += t.substr(p);
                if (!brute()) return false;
                *v += str_fin_ligne();
                p = 0;
            }
        }
        if (debut < t.size() && (t[debut] == '\'' || t[debut] == '"')) {
            char guillemet = t[debut];
            str_dyn_shorten(ctx, l->valeur, 0);
            l->copie.assign(t);
            const char* base = l->copie.c_str();
            const char* reste = str_dequote_sd(ctx, l->valeur, base + debut, 0);
            while (!reste) {
                if (!brute()) return false;
                str_dyn_cat(ctx, l->valeur, str_fin_ligne());
                l->copie.assign(texte());
                base = l->copie.c_str();
                reste = str_dequote_sd(ctx, l->valeur, base, guillemet);
            }
            l->position = uint32_t(reste - base);
            v->assign(str_dyn_get_texte(ctx, l->valeur), str_dyn_get_longueur(ctx, l->valeur));
            return true;
        }
        size_t fin = fin_mot(debut);
        *v = t.substr(debut, fin - debut);
        l->position = uint32_t(fin);
        return true;
    }

    /* A value in 64-character chunks, one a line, each line opening with the field's name. */
    bool valeur_morceaux(const cible_champ_rev& champ, size_t fin_nom, std::string* v)
    {
        size_t longueur = champ.longueur;
        size_t nb = longueur ? (longueur - 1) / MORCEAU + 1 : 1;
        size_t dernier = longueur % MORCEAU ? longueur % MORCEAU : MORCEAU;
        v->clear();
        for (size_t k = 0; k < nb; k++) {
            if (k > 0) {
                if (!suivante()) return false;
                fin_nom = fin_mot(0);
                if (texte().substr(0, fin_nom) != champ.nom) return false;
            }
            size_t taille = k + 1 == nb ? dernier : MORCEAU;
            std::string morceau(texte().substr(debut_valeur(fin_nom)).substr(0, taille));
            morceau.resize(taille, ' ');
            *v += morceau;
        }
        l->position = uint32_t(texte().size());
        return true;
    }

    /* Whether the current record's fields' names all differ, found once a record kind. */
    bool noms_distincts(const cible_enreg_rev& enreg)
    {
        const int32_t n = enreg.nb_champs;
        const int32_t k = ligne->enreg;
        if (k < 0) return false;
        if (size_t(k) >= l->noms_distincts.size()) l->noms_distincts.resize(size_t(k) + 1, 0);
        uint8_t& distincts = l->noms_distincts[size_t(k)];
        if (!distincts) {
            distincts = 1;
            for (int32_t a = 0; a < n && distincts == 1; a++)
                for (int32_t b = a + 1; b < n; b++)
                    if (std::strcmp(enreg.champs[a].nom, enreg.champs[b].nom) == 0) {
                        distincts = 2;
                        break;
                    }
        }
        return distincts == 1;
    }

    /* The end of the field name at the reading position when it is field
    ** `j`'s name whole (a blank or the line's end after it), 0 when not: the
    ** usual next field is tried in the one pass that would find where the
    ** name ends. */
    size_t nom_attendu(const cible_enreg_rev& enreg, int32_t j) const
    {
        std::string_view t = texte();
        size_t p = l->position;
        for (const char* nom = enreg.champs[j].nom; *nom; nom++, p++)
            if (p >= t.size() || t[p] != *nom) return 0;
        return p > l->position && (p == t.size() || blanc(t[p])) ? p : 0;
    }

    /* The field of the current record named `nom` (the first so named), -1
    ** for none.  Files give a record's fields in the record's order, so that
    ** the one after the last read is tried first when no two share a name. */
    int32_t chercher_champ(const cible_enreg_rev& enreg, std::string_view nom)
    {
        const int32_t n = enreg.nb_champs;
        const int32_t debut = noms_distincts(enreg) && l->champ_suivant < n ? l->champ_suivant : 0;
        for (int32_t i = 0; i < n; i++) {
            const int32_t j = debut + i < n ? debut + i : debut + i - n;
            if (meme_nom(nom, enreg.champs[j].nom)) return j;
        }
        return -1;
    }

    /* One field from the reading position; false on a fault (already shown). */
    bool lire_champ(const cible_enreg_rev& enreg)
    {
        std::string_view t = texte();
        int32_t j = l->champ_suivant;
        size_t fin_nom = j < enreg.nb_champs && noms_distincts(enreg) ? nom_attendu(enreg, j) : 0;
        if (!fin_nom) {
            fin_nom = fin_mot(l->position);
            j = chercher_champ(enreg, t.substr(l->position, fin_nom - l->position));
        }
        if (j < 0) return erreur();
        l->champ_suivant = j + 1;
        const cible_champ_rev& champ = enreg.champs[j];
        bool fixe = (champ.flags & REV_CHAMP_CONCAT) && !(champ.flags & REV_CHAMP_LIGNES);
        /* Most values of a token file end on their own line: they go to the row from the line. */
        if (jetons() && !fixe && (champ.flags & (REV_CHAMP_MORCEAUX | REV_CHAMP_JUSQUA_MARQUE)) == REV_CHAMP_JUSQUA_MARQUE
            && !fin_texte.empty()) {
            size_t debut = debut_valeur(fin_nom);
            size_t q = t.find(fin_texte, debut);
            if (q != std::string_view::npos) {
                std::string_view v = t.substr(debut, q - debut);
                l->position = uint32_t(q + fin_texte.size());
                while (!v.empty() && blanc(v.back()))
                    v.remove_suffix(1);
                if (!v.empty()) rev_ligne_mettre(ctx, ligne, j, v.data(), v.size(), champ.flags & REV_CHAMP_CONCAT);
                return true;
            }
        }
        std::string v;
        bool lu = champ.flags & REV_CHAMP_MORCEAUX ? valeur_morceaux(champ, fin_nom, &v)
                  : jetons()                       ? valeur_jeton(champ, debut_valeur(fin_nom), &v)
                                                   : valeur_ligne(champ, debut_valeur(fin_nom), &v);
        if (!lu) return erreur();
        if (fixe) {
            if (v.size() < champ.longueur) v.resize(champ.longueur, ' ');
        } else {
            while (!v.empty() && blanc(v.back()))
                v.pop_back();
        }
        if (!v.empty()) rev_ligne_mettre(ctx, ligne, j, v.data(), v.size(), champ.flags & REV_CHAMP_CONCAT);
        return true;
    }

    /* Fields up to the next record, the record end marker or the end of the input. */
    int lire_champs(const cible_enreg_rev& enreg)
    {
        for (;;) {
            l->position = uint32_t(sauter_blancs(l->position));
            if (l->position >= texte().size()) {
                if (!suivante()) return 1;
                if (debut_enreg()) {
                    l->gardee = 1;
                    return 1;
                }
            }
            if (commence_par(texte().substr(l->position), fin_enreg)) {
                l->position = uint32_t(texte().size());
                return 1;
            }
            if (!lire_champ(enreg)) return 0;
        }
    }

    int lire()
    {
        if (!l->gardee && !suivante()) return 0;
        l->gardee = 0;
        while (!debut_enreg())
            if (!suivante()) return 0;
        size_t p = sauter_blancs(mot_enreg.size());
        std::string_view t = texte();
        size_t fin = jetons() ? fin_mot(p) : t.size();
        std::string_view nom = t.substr(p, fin - p);
        if (!jetons())
            while (!nom.empty() && blanc(nom.back()))
                nom.remove_suffix(1);
        /* A file gives its records kind by kind: the last row's kind, the first of its name, is tried first. */
        int32_t i = l->enreg_dernier;
        if (i < 0 || i >= bloc->nb_enregs || !meme_nom(nom, bloc->enregs[i].nom)) {
            i = 0;
            while (i < bloc->nb_enregs && !meme_nom(nom, bloc->enregs[i].nom))
                i++;
            if (i == bloc->nb_enregs) return erreur();
            l->enreg_dernier = i;
        }
        l->position = uint32_t(fin);
        l->champ_suivant = 0;
        rev_ligne_vider(ctx, ligne, i, bloc->enregs[i].nb_champs);
        return lire_champs(bloc->enregs[i]);
    }
};

} // namespace

void rev_fichier_debut(contexte_module* ctx, rev_lecteur* l)
{
    *l = rev_lecteur{};
    str_dyn_init(ctx, &l->valeur);
    str_dyn_init(ctx, &l->message);
}

int rev_fichier_lire(contexte_module* ctx, rev_bloc* bloc, rev_lecteur* l, rev_ligne* ligne)
{
    if (!bloc || !bloc->entree || !bloc->mot_enreg || !*bloc->mot_enreg)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "rev_fichier_lire: block");
    if (l->fin && !l->gardee) return 0;
    lecture lec{ctx, bloc, l, ligne};
    return lec.lire();
}

void rev_fichier_fin(contexte_module* ctx, rev_lecteur* l)
{
    str_dyn_free(ctx, l->valeur);
    str_dyn_free(ctx, l->message);
    *l = rev_lecteur{};
}
