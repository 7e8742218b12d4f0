/*
** repository/api/templ_domaine.cpp  --  the parser of IDOM and CDOM domains
**
** A domain maps values to expressions: entries "(" keys "," expression ")"
** with number keys (IDOM) or text keys (CDOM), and DEFAULT and NULL.  Keys
** are checked as they are read, so that a duplicate is reported on its own
** line; the values are made once the entry's expression is read.
**
** Interface (templ_int.h):  templ_analyser_domaine
** Calls:                    mbd_* (values keyed under their domain)
*/
#include "repository/api/templ_int.h"

#include "platform/base/str.h"

#include <cstring>

namespace {

enum genre_cle { CLE_VALEUR, CLE_DEFAUT, CLE_NULL };

struct cle_lue {
    genre_cle genre;
    int32_t entier;
    std::string texte;
};

/* Case-blind test of a word: DEFAULT and NULL may be written in any case. */
bool mot_est(contexte_module* ctx, const mparse_jeton& j, const char* mot)
{
    return j.genre == MPARSE_MOT && str_compare(ctx, j.texte.c_str(), mot, STR_SANS_CASSE, 0) == 0 &&
           j.texte.size() == std::strlen(mot);
}

struct entree_domaine {
    templ_analyse& a;
    mbd_rec dom;
    bool cdom;
    std::vector<cle_lue> cles;

    templ_domaine* fixe() const
    {
        return static_cast<templ_domaine*>(mbd_get_ptr2(a.ctx, a.ensemble, dom, MBD_FIXE));
    }

    int32_t type_valeur() const { return cdom ? TEMPL_T_VAL_TEXTE : TEMPL_T_VAL_ENTIER; }

    bool deja(const cle_lue& c) const
    {
        for (const cle_lue& autre : cles)
            if (autre.genre == c.genre && autre.entier == c.entier && autre.texte == c.texte) return true;
        if (c.genre == CLE_DEFAUT) return fixe()->flags & TEMPL_DOM_DEFAUT;
        if (c.genre == CLE_NULL) return fixe()->flags & TEMPL_DOM_NULL;
        mbd_cle k{c.entier, c.texte.data(), c.texte.size()};
        return mbd_find_child(a.ctx, a.ensemble, dom, type_valeur(), 0, &k) != 0;
    }

    /* One key in a.jeton; false when the entry cannot go on. */
    bool lire_cle()
    {
        const mparse_jeton& j = a.jeton;
        cle_lue c{CLE_VALEUR, 0, {}};
        if (mot_est(a.ctx, j, "DEFAULT")) {
            c.genre = CLE_DEFAUT;
        } else if (mot_est(a.ctx, j, "NULL")) {
            c.genre = CLE_NULL;
        } else if (!cdom && j.genre == MPARSE_NOMBRE) {
            c.entier = j.nombre;
        } else if (cdom && j.genre == MPARSE_CHAINE) {
            c.texte = j.texte;
        } else {
            templ_erreur(a, cdom ? TEMPL_E_CHAINE : TEMPL_E_NOMBRE, j.texte);
            return !templ_est_sep(a, ';');
        }
        if (deja(c)) {
            templ_erreur(a, TEMPL_E_VALEUR_DOUBLE, j.genre == MPARSE_MOT ? templ_nom(a.ctx, j.texte) : j.texte);
            return true;
        }
        cles.push_back(std::move(c));
        return true;
    }

    /* The keys: one key or "(" key, key ... ")"; false when the declaration ended. */
    bool lire_cles()
    {
        if (!templ_suivant(a)) return false;
        if (!templ_est_sep(a, '(')) return lire_cle();
        for (;;) {
            if (!templ_suivant(a) || !lire_cle()) return false;
            if (!templ_suivant(a)) return false;
            if (templ_est_sep(a, ')')) return true;
            if (!templ_est_sep(a, ',')) return manque(")");
        }
    }

    /* Error 14; the rest of the declaration is skipped.  Always false. */
    bool manque(const char* quoi)
    {
        templ_erreur(a, TEMPL_E_MANQUE, quoi);
        if (!templ_est_sep(a, ';')) templ_sauter_fin(a);
        return false;
    }

    void poser(const std::vector<unsigned char>& bloc)
    {
        for (const cle_lue& c : cles) {
            if (c.genre == CLE_DEFAUT) {
                mbd_set_var(a.ctx, a.ensemble, dom, 1, bloc.data(), bloc.size());
                fixe()->flags |= TEMPL_DOM_DEFAUT;
            } else if (c.genre == CLE_NULL) {
                mbd_set_var(a.ctx, a.ensemble, dom, 0, bloc.data(), bloc.size());
                fixe()->flags |= TEMPL_DOM_NULL;
            } else {
                mbd_rec v = mbd_add(a.ctx, a.ensemble, type_valeur(), nullptr);
                mbd_cle k{c.entier, c.texte.data(), c.texte.size()};
                mbd_conn2(a.ctx, a.ensemble, v, 0, dom, &k);
                mbd_set_var(a.ctx, a.ensemble, v, 0, bloc.data(), bloc.size());
            }
        }
    }

    /* After its "(": keys "," expression ")".  false when the declaration ended. */
    bool lire()
    {
        cles.clear();
        if (!lire_cles()) return false;
        if (!templ_suivant(a)) return false;
        if (!templ_est_sep(a, ',')) return manque(",");
        std::vector<unsigned char> bloc;
        bool bon = templ_analyser_expression(a, &bloc);
        if (!templ_suivant(a)) return false;
        if (!templ_est_sep(a, ')')) return manque(")");
        if (bon) poser(bloc);
        return true;
    }
};

/* NOCASE: every key again in upper case (at most 240 bytes), two alike are an error. */
void cles_en_majuscules(templ_analyse& a, mbd_rec dom)
{
    std::vector<mbd_rec> valeurs;
    mbd_enum e;
    mbd_enum_child_init(&e, a.ensemble, dom, TEMPL_T_VAL_TEXTE, 0);
    while (mbd_rec v = mbd_enum_next(a.ctx, &e))
        valeurs.push_back(v);
    std::vector<std::string> cles;
    for (mbd_rec v : valeurs) {
        size_t n = 0;
        auto p = static_cast<const char*>(mbd_get_ptr2(a.ctx, a.ensemble, v, MBD_CLE, &n));
        char tampon[STR_TAILLE_VALEUR];
        str_ncpy(a.ctx, tampon, std::string(p, n).c_str(), sizeof tampon);
        str_upper(a.ctx, tampon);
        cles.push_back(tampon);
    }
    for (size_t i = valeurs.size(); i-- > 0;)
        mbd_disconn(a.ctx, a.ensemble, valeurs[i], 0);
    for (size_t i = 0; i < valeurs.size(); i++) {
        mbd_cle k{0, cles[i].data(), cles[i].size()};
        if (!mbd_conn2(a.ctx, a.ensemble, valeurs[i], 0, dom, &k)) templ_erreur(a, TEMPL_E_VALEUR_DOUBLE, cles[i]);
    }
}

} // namespace

void templ_analyser_domaine(templ_analyse& a, const std::string& nom, bool cdom)
{
    mbd_rec dom = templ_domaine_trouver(a, nom);
    auto fixe = static_cast<templ_domaine*>(mbd_get_ptr2(a.ctx, a.ensemble, dom, MBD_FIXE));
    if (fixe->flags & TEMPL_DEFINI) {
        templ_erreur(a, TEMPL_E_DOM_DOUBLE, nom);
        templ_sauter_fin(a);
        return;
    }
    fixe->flags |= TEMPL_DEFINI | (cdom ? TEMPL_DOM_CDOM : 0);
    entree_domaine entree{a, dom, cdom, {}};
    bool premier = true;
    while (!a.arret) {
        if (!templ_suivant(a)) return;
        if (templ_est_sep(a, ',')) {
            if (!templ_suivant(a)) return;
            if (!templ_est_sep(a, '(')) {
                entree.manque("(");
                return;
            }
        }
        if (templ_est_sep(a, '(')) {
            if (!entree.lire()) return;
            premier = false;
            continue;
        }
        if (premier) {
            entree.manque("(");
            return;
        }
        if (templ_est_sep(a, ';')) return;
        if (cdom && mot_est(a.ctx, a.jeton, "NOCASE")) {
            if (!templ_suivant(a)) return;
            if (!templ_est_sep(a, ';')) {
                templ_erreur(a, TEMPL_E_MOT_CLE, a.jeton.texte);
                templ_sauter_fin(a);
                return;
            }
            fixe = static_cast<templ_domaine*>(mbd_get_ptr2(a.ctx, a.ensemble, dom, MBD_FIXE));
            fixe->flags |= TEMPL_DOM_NOCASE;
            cles_en_majuscules(a, dom);
            return;
        }
        templ_erreur(a, TEMPL_E_MOT_CLE, a.jeton.texte);
        templ_sauter_fin(a);
        return;
    }
}
