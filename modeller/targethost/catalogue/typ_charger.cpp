/*
** modeller/targethost/catalogue/typ_charger.cpp  --  a ".typ" file read from disk, and what a fault shows
**
** The reader (typ_lire.cpp) raises; this file is the frame around one read:
** it opens the file, hands its bytes to the reader, and turns a format
** fault into the designed message, completed with the file and the line
** where the fault stands, so that whoever writes a target file can find it.
**
** Interface (typ.h):  typ_charger, typ_erreur_traiter
** Calls:              typ_texte_poser, typ_analyser, fic_*, process_db_error
*/
#include "modeller/targethost/hote_int.h"
#include "modeller/targethost/typ.h"

#include "modeller/shell/erreurs.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t MSG_FORMAT = 0;
constexpr uint32_t MSG_LIEU = 5;

/* The bytes of a file, or false when it cannot be opened. */
bool lire_fichier(typ_etat* t, std::vector<char>& octets)
{
    fichier* f = nullptr;
    try {
        erreur_cadre cadre(t->ctx);
        f = fic_ouvrir(t->ctx, t->fichier, FIC_LIRE);
    } catch (const erreur_qor&) {
        return false;
    }
    try {
        int64_t taille = fic_get_taille(t->ctx, f);
        if (taille < 0 || uint64_t(taille) > TYP_TAILLE_MAX) raise_erreur_avec_msg(t->ctx, TYP_ERR_FORMAT);
        octets.resize(size_t(taille));
        if (taille) fic_lire(t->ctx, f, octets.data(), octets.size());
    } catch (...) {
        fic_abandonner(t->ctx, f);
        throw;
    }
    try {
        fic_fermer(t->ctx, f);
    } catch (const erreur_qor&) {
        raise_erreur_avec_msg(t->ctx, TYP_ERR_FERMER);
    }
    return true;
}

}  // namespace

int typ_charger(typ_etat* t, int entete_seul, int montrer)
{
    try {
        erreur_cadre cadre(t->ctx);
        std::vector<char> octets;
        if (!t->fichier || !lire_fichier(t, octets)) return 0;
        t->ligne_erreur = 0;
        typ_texte_poser(t, octets.data(), octets.size());
        typ_analyser(t, entete_seul);
        return 1;
    } catch (const erreur_qor& e) {
        if (!typ_erreur_traiter(t, e.code, montrer)) throw;
        return 0;
    }
}

int typ_erreur_traiter(typ_etat* t, int32_t code, int montrer)
{
    if (code == BD_ERR_VALIDATION) {
        process_db_error(code, nullptr);
    } else if (code >= 1280 && code <= 1535) {
        if (montrer) fic_afficher_erreur(t->ctx);
    } else if (code >= 7680 && code <= 7935) {
        if (montrer) {
            std::string texte = hote::liste(LISTE_MESSAGES_TYP, MSG_FORMAT);
            if (t->fichier) {
                std::string nom = fic_nom(t->ctx, t->fichier);
                uint32_t ligne = t->ligne_erreur;
                texte += "\n" + hote::liste_fmt(LISTE_MESSAGES_TYP, MSG_LIEU, nom.c_str(), &ligne);
            }
            hote::message(texte, 3);
        }
    } else {
        return 0;
    }
    t->nom[0] = 0;
    t->version[0] = 0;
    typ_listes_liberer(t);
    return 1;
}
