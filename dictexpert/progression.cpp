/*
** dictexpert/progression.cpp  --  the progress window of an import, and the boxes the run asks for
**
** The bar moves one step at the start, one per table and one at the end, so
** that it is full exactly when the import completes; attribute sets change
** only the labels.  After the last step the button ends the program: each
** run of the wizard performs one import.  The clip (bitmap 2000) plays from
** the window's creation until the import ends either way; stopping it also
** closes it, so a second stop at destruction finds nothing to do.
**
** Interface (assistant.h):  TFrmMeter
*/
#include "dictexpert/assistant.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

namespace {

TFrmMeter* meter_de(fenetre d) { return reinterpret_cast<TFrmMeter*>(fen_get_data(d, 0)); }

int meter_proc(fenetre d, fen_evt* e)
{
    TFrmMeter* m = meter_de(d);
    switch (e->w[0]) {
    case EV_CREER:
        m->dlg = d;
        m->FormCreate();
        return 1;
    case EV_ITEM:
        if (e->w[1] != IT_OK) return 0;
        m->OKBtnClick();
        return 1;
    case EV_FERMER:
        /* Only the button closes it, once the import is over (answered: the default would close it). */
        return 1;
    case EV_DETRUIRE:
        m->FormDestroy();
        m->dlg = 0;
        return 1;
    default:
        return 0;
    }
}

struct login {
    std::string titre, utilisateur, mot_de_passe;
};

int login_proc(fenetre d, fen_evt* e)
{
    auto* l = reinterpret_cast<login*>(fen_get_data(d, 0));
    switch (e->w[0]) {
    case EV_CREER:
        dlg_set_libelle(d, 10, l->titre.c_str());
        dlg_set_libelle(d, 12, l->utilisateur.c_str());
        return 1;
    case EV_ITEM:
    case EV_FERMER:
        if (e->w[0] == EV_ITEM && e->w[1] != 1 && e->w[1] != 2) return 0;
        /* The database opens with what the box holds, confirmed or not. */
        l->utilisateur = dlg_libelle(d, 12);
        l->mot_de_passe = dlg_libelle(d, 14);
        return dlg_defaut(d, e);
    default:
        return 0;
    }
}

} // namespace

TFrmMeter::TFrmMeter(contexte_module* ctx, fenetre proprietaire, int32_t* ProgressCount, const int32_t* TableCount)
    : ctx_(ctx), proprietaire_(proprietaire), ProgressCount_(ProgressCount), TableCount_(TableCount)
{
    TFrmMeter* moi = this;
    fenetre f = 0;
    dlg_creer2(ctx, &f, proprietaire, nullptr, DLG_METER, DLG_NON_MODAL, meter_proc, sizeof moi, &moi);
    dlg_set_jauge(dlg, IT_METER, 0, maximum, 0);
    fen_boucle_sec(ctx_);
}

TFrmMeter::~TFrmMeter()
{
    if (dlg && fen_existe(dlg)) fen_detruire(dlg);
}

void TFrmMeter::FormCreate()
{
    animation_arretee = false;
    StartAnimation();
}

void TFrmMeter::FormDestroy() { StopAnimation(); }

void TFrmMeter::SetAnimationStopped(bool valeur)
{
    if (valeur == animation_arretee) return;
    animation_arretee = valeur;
    StopAnimation();
}

void TFrmMeter::StartAnimation()
{
    try {
        dlg_animation_ouvrir(ctx_, dlg, IT_ANIMATION, nullptr, ANIMATION_METER);
    } catch (const erreur_qor&) {
        /* A window without its clip still reports the import. */
    }
}

void TFrmMeter::StopAnimation()
{
    if (dlg && fen_existe(dlg) && dlg_item_existe(dlg, IT_ANIMATION)) dlg_animation_fermer(dlg, IT_ANIMATION);
}

void TFrmMeter::FormClose()
{
    /* The form frees itself; the main form takes input again. */
    if (dlg && fen_existe(dlg)) dlg_terminer(dlg);
}

void TFrmMeter::OKBtnClick()
{
    FormClose();
    if (proprietaire_ && fen_existe(proprietaire_)) dlg_terminer(proprietaire_);
}

void TFrmMeter::ShowProgress(int step, const std::string& name)
{
    if (!dlg) return;
    static const uint32_t TEXTES[] = {TXT_ETAPE_INIT, TXT_ETAPE_TABLE, TXT_ETAPE_ATTRIBUT, TXT_ETAPE_FIN};
    dlg_set_libelle(dlg, IT_ACTION, step >= 1 && step <= 4 ? import_texte(ctx_, TEXTES[step - 1]).c_str() : "");
    if (step == 1) {
        maximum = *TableCount_ + 2;
        dlg_set_libelle(dlg, IT_NAME, "");
    } else if (step == 2 || step == 3) {
        dlg_set_libelle(dlg, IT_NAME, (name + "...").c_str());
    } else if (step == 4) {
        fen_set_titre(dlg, import_texte(ctx_, TXT_IMPORT_FAIT).c_str());
        dlg_set_libelle(dlg, IT_NAME, "");
        SetAnimationStopped(true);
        dlg_enable_item(dlg, IT_OK, 1);
    } else if (step == 5) {
        fen_set_titre(dlg, import_texte(ctx_, TXT_ERREUR).c_str());
        dlg_set_libelle(dlg, IT_NAME, name.c_str());
        dlg_set_libelle(dlg, IT_OK, import_texte(ctx_, TXT_ANNULER).c_str());
        dlg_enable_item(dlg, IT_OK, 1);
        SetAnimationStopped(true);
        position = 0;
    }
    if (step != 3) ++*ProgressCount_;
    if (step != 5) position = *ProgressCount_;
    dlg_set_jauge(dlg, IT_METER, 0, maximum, position);
    fen_boucle_sec(ctx_);
}

void TFrmMeter::erreur(const std::string& message)
{
    dlg_alerte2(ctx_, import_texte(ctx_, TXT_TITRE).c_str(), message.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
}

std::string TFrmMeter::connexion(const std::string& alias, std::string& utilisateur)
{
    login l{import_texte(ctx_, TXT_BASE, {alias}), utilisateur, {}};
    login* p = &l;
    fenetre f = 0;
    dlg_creer2(ctx_, &f, dlg, nullptr, DLG_LOGIN, DLG_MODAL, login_proc, sizeof p, &p);
    utilisateur = l.utilisateur;
    return l.mot_de_passe;
}
