/*
** modeller/modelfile/mots_de_passe_dlg.cpp  --  the Passwords dialog of a model (or of a project)
**
** Works on copies of the model's password values, so that Cancel changes
** nothing; OK writes, in one transaction, the passwords that were set and
** the "first save only" box of a file model.  A copy holds a hash, never a
** password: the Password dialog hashes what is typed.
**
** Interface (modele_fic.h):  mots_de_passe_dlg
** Calls:  mot_de_passe.cpp, repository (bdut_consulter, bdut_modifier, transactions),
**         modeller/shell (process_db_error)
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

#include <cstring>

namespace {

enum : int32_t { ITEM_LECTURE = 4, ITEM_ECRITURE = 7, ITEM_PREMIERE = 8, ITEM_SUPPRESSION = 9 };
enum : uint32_t { MSG_LECTURE_SANS_ECRITURE = 10 };

/* One Passwords dialog's state. */
struct mdp_dlg_etat {
    bd_base* base;
    ii occ;
    const meta_attr* attrs[3];      /* read, write, delete */
    const meta_attr* premiere;
    bd_valeur copies[3];
    bool pose[3];
    bool garde[3];                  /* the copy still holds its reference */
    bd_valeur prem_sauve;
    bool partage;
};

bool vrai(const bd_valeur& v)
{
    uint32_t oui = 0;
    std::memcpy(&oui, bd_val(&v), std::min<size_t>(sizeof oui, v.type ? v.type->longueur : 0));
    return oui != 0;
}

void enregistrer(fenetre dlg, mdp_dlg_etat* s)
{
    contexte_module* ctx = mf::ctx();
    bd_base* base = s->base;
    data_base_switch(base);
    erreur_cadre cadre(ctx);
    try {
        char titre[64] = {};
        fen_get_titre(dlg, titre, sizeof titre);
        bd_log_debut_nommer(base, titre);
        for (int i = 0; i < 3; ++i) {
            if (!s->attrs[i] || !s->garde[i] || !s->pose[i]) continue;
            s->garde[i] = false;
            bdut_modifier(base, &s->occ, s->attrs[i], &s->copies[i]);
        }
        if (!s->partage && s->premiere) {
            bd_valeur v{};
            v.type = s->premiere->pmtype;
            uint32_t oui = dlg_get_porte(dlg, ITEM_PREMIERE) ? 1 : 0;
            std::memcpy(bd_val(&v), &oui, std::min<size_t>(sizeof oui, v.type->longueur));
            bdut_modifier(base, &s->occ, s->premiere, &v);
        }
        bd_log_fin2(base, 0);
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        erreur_vers_depot(cadre, e);
    }
}

int proc(fenetre dlg, fen_evt* e)
{
    auto* s = reinterpret_cast<mdp_dlg_etat*>(fen_get_data(dlg, 0));
    if (!s) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        if (!s->partage && dlg_item_existe(dlg, ITEM_PREMIERE))
            dlg_set_porte(dlg, ITEM_PREMIERE, (s->prem_sauve.flags & BD_VAL_NUL) || vrai(s->prem_sauve) ? 1 : 0);
        return 0;
    case EV_ITEM: {
        int k = e->w[1] == ITEM_LECTURE ? 0 : e->w[1] == ITEM_ECRITURE ? 1 : e->w[1] == ITEM_SUPPRESSION ? 2 : -1;
        if (k >= 0) {
            if (s->attrs[k] && mot_de_passe_saisir(dlg, &s->copies[k], nullptr, 0, MDP_SAUVER, nullptr))
                s->pose[k] = true;
            return 1;
        }
        if (e->w[1] != 1) return 0;
        if (s->partage && !(s->copies[0].flags & BD_VAL_NUL) && (s->copies[1].flags & BD_VAL_NUL)) {
            mf::alerte(mf::liste(LISTE_MDP, MSG_LECTURE_SANS_ECRITURE), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
            return 1;
        }
        enregistrer(dlg, s);
        dlg_terminer(dlg);
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace

void mots_de_passe_dlg(fenetre parent, bd_base* base, const ii* occ, const meta_attr* lecture, const meta_attr* ecriture,
                       const meta_attr* premiere, const meta_attr* suppression)
{
    contexte_module* ctx = mf::ctx();
    mdp_dlg_etat s{};
    s.base = base;
    s.occ = *occ;
    s.attrs[0] = lecture;
    s.attrs[1] = ecriture;
    s.attrs[2] = suppression;
    s.premiere = premiere;
    s.partage = base->partage != 0;
    a_la_sortie liberer([&] {
        for (int i = 0; i < 3; ++i)
            if (s.garde[i]) bd_mem_incr_decr(ctx, &s.copies[i], 0);
    });
    for (int i = 0; i < 3; ++i) {
        s.copies[i].flags = BD_VAL_NUL;
        if (!s.attrs[i]) continue;
        bdut_consulter(base, occ, s.attrs[i], &s.copies[i]);
        s.garde[i] = true;
    }
    s.prem_sauve.flags = BD_VAL_NUL;
    if (premiere && !s.partage) bdut_consulter(base, occ, premiere, &s.prem_sauve);
    fenetre dlg = 0;
    mdp_dlg_etat* donnees = &s;
    dlg_creer2(ctx, &dlg, parent, nullptr, s.partage ? DLG_MOTS_DE_PASSE_DEPOT : DLG_MOTS_DE_PASSE, DLG_MODAL, &proc,
               sizeof donnees, &donnees);
}
