/*
** repository/api/bd_progress_ihm.cpp  --  the progress indicator's window layer: the base library's GUI half
**
** The one place where the repository's progress and cursors reach the GUI
** half of the base library, which shows a real window on a display and
** keeps the same state without one, so that the indicator runs headless.
**
** Interface (bd_progress_ihm.h):  bd_progress_set_ihm, bd_progress_ihm_courante, bd_progress_ihm_base
*/
#include "repository/api/bd_progress_ihm.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"

namespace {

int commande(contexte_module* ctx, int operation, intptr_t a, intptr_t b)
{
    if (operation == BD_PW_TEXTE) return progress_cmd(ctx, PROGRESS_TEXTE, reinterpret_cast<const char*>(a));
    return progress_cmd(ctx, operation, int32_t(a), int32_t(b));
}

uint32_t lire_curseur(contexte_module* ctx)
{
    curseur_h c = 0;
    curseur_get(ctx, &c);
    return c;
}

void poser_curseur(contexte_module* ctx, uint32_t c) { curseur_set(ctx, c); }
uint32_t occupe(contexte_module*) { return CURSEUR_ATTENTE; }
void normal(contexte_module* ctx) { curseur_normal_set(ctx); }

uint32_t charger_curseur(contexte_module* ctx, int32_t id)
{
    curseur_h c = 0;
    curseur_load(ctx, &c, id);
    return c;
}

void pomper(contexte_module* ctx) { fen_boucle_sec(ctx, 0); }

const bd_progress_ihm base = {commande, lire_curseur, poser_curseur, occupe, normal, charger_curseur, pomper};

const bd_progress_ihm*& installee()
{
    static const bd_progress_ihm* i = &base;
    return i;
}

} // namespace

void bd_progress_set_ihm(const bd_progress_ihm* ihm)
{
    installee() = ihm ? ihm : &base;
}

const bd_progress_ihm& bd_progress_ihm_courante()
{
    return *installee();
}

const bd_progress_ihm& bd_progress_ihm_base()
{
    return base;
}
