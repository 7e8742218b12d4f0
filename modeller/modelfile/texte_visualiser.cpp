/*
** modeller/modelfile/texte_visualiser.cpp  --  the read-only text viewer of File > Open
**
** A file that is not one of ours opens as text in dialog 3025.  At most
** 32,700 bytes are shown, cut back to the start of a UTF-8 character so a
** multi-byte character is never split; zero bytes of a binary file become
** blanks so that the text shown does not stop at the first of them.
**
** Interface (fichier_commandes.h):  texte_visualiser
*/
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t DLG_TEXTE = 3025;
constexpr int32_t ITEM_TEXTE = 3;
constexpr uint32_t CHAINE_VISIBLE = 9013;
constexpr uint32_t TAG_YVIW = tag4("YVIW");

struct vue_etat {
    hmem texte;
    char titre[256];
};

int vue_proc(fenetre dlg, fen_evt* e)
{
    const vue_etat* s = reinterpret_cast<const vue_etat*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER:
        if (e->w[1]) {
            s = *reinterpret_cast<vue_etat* const*>(e->w[1]);
            fen_set_data(dlg, 0, intptr_t(s));
        }
        if (s) {
            fen_set_titre(dlg, s->titre);
            dlg_set_libelle(dlg, ITEM_TEXTE, static_cast<const char*>(mm_ptr(mf::ctx(), s->texte)));
        }
        return 1;
    case EV_ITEM:
        if (e->w[1] == 1 || e->w[1] == 2) {
            dlg_terminer(dlg);
            return 1;
        }
        return dlg_defaut(dlg, e);
    default:
        return dlg_defaut(dlg, e);
    }
}

/* The length to keep of `n` bytes cut from a longer text: a character whose
** bytes run past the cut goes. */
size_t coupure_utf8(const char* o, size_t n)
{
    size_t p = n;
    int suite = 0;
    while (p > 0 && suite < 4 && (static_cast<unsigned char>(o[p - 1]) & 0xC0) == 0x80) --p, ++suite;
    if (p == 0) return n;
    unsigned char tete = static_cast<unsigned char>(o[p - 1]);
    size_t lg = tete < 0x80 ? 1 : (tete >> 5) == 6 ? 2 : (tete >> 4) == 14 ? 3 : (tete >> 3) == 30 ? 4 : 1;
    return (p - 1) + lg > n ? p - 1 : n;
}

}  // namespace

void texte_visualiser(const char* nom, fenetre parent)
{
    contexte_module* c = mf::ctx();
    hmem bloc = 0;
    try {
        erreur_cadre cadre(c);
        fichier* f = fic_ouvrir_nom(c, nom, FIC_LIRE);
        int64_t taille = fic_get_taille(c, f);
        size_t a_lire = size_t(std::min<int64_t>(taille, TEXTE_MAX_VISIBLE));
        if (taille > TEXTE_MAX_VISIBLE) {
            int64_t pour_cent = std::min<int64_t>(99, int64_t(TEXTE_MAX_VISIBLE) * 100 / taille);
            std::string n = std::to_string(pour_cent);
            std::string message = str_fmt_texte(c, mf::chaine(CHAINE_VISIBLE).c_str(), n.c_str());
            mf::alerte(message, ALERTE_INFO, BOUTONS_OK, REP_OK);
        }
        bloc = mm_alloc(c, TAG_YVIW, a_lire + 1, 1);
        char* octets = static_cast<char*>(mm_ptr(c, bloc));
        size_t lus = fic_lire(c, f, octets, a_lire);
        fic_fermer(c, f);
        size_t garde = int64_t(lus) < taille ? coupure_utf8(octets, lus) : lus;
        std::replace(octets, octets + garde, '\0', ' ');
        octets[garde] = 0;
        vue_etat etat{bloc, {}};
        std::string titre = nom;
        size_t barre = titre.find_last_of('/');
        if (barre != std::string::npos) titre = titre.substr(barre + 1);
        titre.copy(etat.titre, sizeof etat.titre - 1);
        const vue_etat* p = &etat;
        fenetre dlg = 0;
        dlg_creer2(c, &dlg, parent, nullptr, DLG_TEXTE, DLG_MODAL, &vue_proc, sizeof p, &p);
    } catch (const erreur_qor& e) {
        if (bloc) mm_decr_refc(c, bloc);
        bloc = 0;
        if ((e.code & 0xFF00) != 0x500) throw;
        fic_afficher_erreur(c, &e);
    }
    if (bloc) mm_decr_refc(c, bloc);
}
