/*
** repository/api/bd_progress_ihm.cpp  --  the window layer of the progress indicator, and its display-less stand-in
**
** The stand-in keeps the one progress window a display would show, as plain
** state, and refuses an advance with 2818 once Cancel was pressed, as the
** base library's window does.
**
** Interface (bd_progress_ihm.h):  bd_progress_set_ihm, bd_progress_ihm_courante,
**     bd_progress_sans_ecran_etat, bd_progress_sans_ecran_annuler, bd_progress_sans_ecran_raz
*/
#include "repository/api/bd_progress_ihm.h"

#include "platform/base/erreur.h"

namespace {

bd_progress_sans_ecran& etat()
{
    static bd_progress_sans_ecran e;
    return e;
}

void avancer_ou_refuser(contexte_module* ctx)
{
    bd_progress_sans_ecran& e = etat();
    if (e.annulation && e.annulable) {
        e.annulation = 0;
        raise_erreur_avec_msg(ctx, ERR_ANNULE);
    }
}

int commande(contexte_module* ctx, int operation, intptr_t a, intptr_t b)
{
    bd_progress_sans_ecran& e = etat();
    switch (operation) {
    case BD_PW_AVANCER:
        avancer_ou_refuser(ctx);
        e.position += uint32_t(a);
        return 0;
    case BD_PW_TOURNER:
        avancer_ou_refuser(ctx);
        return 0;
    case BD_PW_JAUGE:
    case BD_PW_VERS_JAUGE:
        e.jauge = 1;
        e.animee = 0;
        e.total = uint32_t(a);
        e.position = 0;
        return 0;
    case BD_PW_JAUGE_FIN:
        e.jauge = 0;
        return 0;
    case BD_PW_ANIMATION:
    case BD_PW_VERS_ANIMATION:
        e.animee = 1;
        e.jauge = 0;
        return 0;
    case BD_PW_OUVRIR: {
        bd_progress_sans_ecran n;
        n.ouverte = 1;
        n.annulable = int(b != 0);
        n.nb_ouvertures = e.nb_ouvertures + 1;
        n.curseur = e.curseur;
        n.nb_pompages = e.nb_pompages;
        e = n;
        return 0;
    }
    case BD_PW_FERMER:
        e.ouverte = e.montree = e.animee = e.jauge = 0;
        e.annulation = 0;
        return 0;
    case BD_PW_TEXTE:
        e.texte = a ? reinterpret_cast<const char*>(a) : "";
        return 0;
    case BD_PW_EST_OUVERTE: return e.ouverte;
    case BD_PW_EST_ANIMEE: return e.animee;
    case BD_PW_ANNULABLE:
        e.annulable = int(a != 0);
        return 0;
    case BD_PW_MONTRER:
        e.montree = 1;
        return 0;
    default: return 0;
    }
}

uint32_t curseur_get(contexte_module*) { return etat().curseur; }
void curseur_set(contexte_module*, uint32_t c) { etat().curseur = c; }
uint32_t curseur_occupe(contexte_module*) { return BD_CURSEUR_OCCUPE; }
void curseur_normal_set(contexte_module*) { etat().curseur = BD_CURSEUR_FLECHE; }
uint32_t curseur_load(contexte_module*, int32_t id) { return 0x100 + uint32_t(id); }
void boucle_sec(contexte_module*) { ++etat().nb_pompages; }

const bd_progress_ihm sans_ecran = {commande, curseur_get, curseur_set, curseur_occupe,
                                    curseur_normal_set, curseur_load, boucle_sec};

const bd_progress_ihm*& installee()
{
    static const bd_progress_ihm* i = &sans_ecran;
    return i;
}

} // namespace

void bd_progress_set_ihm(const bd_progress_ihm* ihm)
{
    installee() = ihm ? ihm : &sans_ecran;
}

const bd_progress_ihm& bd_progress_ihm_courante()
{
    return *installee();
}

bd_progress_sans_ecran& bd_progress_sans_ecran_etat()
{
    return etat();
}

void bd_progress_sans_ecran_annuler()
{
    etat().annulation = 1;
}

void bd_progress_sans_ecran_raz()
{
    etat() = bd_progress_sans_ecran{};
}
