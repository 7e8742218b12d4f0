/*
** platform/base/gui/fen_demarrage.cpp  --  the desktop's start-up event from the command line
**
**   qor                          event 38: start without files
**   qor file...                  event 39: open the files
**   qor -p file...               event 40: print the files (also /p)
**   qor -g model template out    event 41: run a template generation (also /g)
**
** The names travel in a parameter list (w1) read with fic_param_suivant,
** each as a file reference; the list lives while the event runs.
**
** Interface (fen.h):  fen_evenement_demarrage, fic_param_suivant
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"

#include <cstring>

namespace gui {
namespace {

struct liste_parametres {
    uint32_t marque = 0x50415241;   /* "PARA": a list, not any address */
    std::vector<std::string> noms;
    size_t suivant = 0;
};

bool option(const char* a, char lettre)
{
    return (a[0] == '-' || a[0] == '/') && (a[1] == lettre || a[1] == (lettre - 'a' + 'A')) && a[2] == 0;
}

}  // namespace
}  // namespace gui

using namespace gui;

int fen_evenement_demarrage(contexte_module* ctx, fenetre bureau)
{
    int argc = edc_argc();
    char** argv = edc_argv();
    liste_parametres l;
    int numero = EV_DEMARRER;
    for (int i = 1; i < argc; ++i) {
        if (option(argv[i], 'p')) numero = EV_IMPRIMER_FICHIERS;
        else if (option(argv[i], 'g')) numero = EV_GENERER;
        else l.noms.emplace_back(argv[i]);
    }
    if (numero == EV_DEMARRER && !l.noms.empty()) numero = EV_OUVRIR_FICHIERS;
    fen_evt e;
    e.w[0] = numero;
    e.w[1] = numero == EV_DEMARRER ? 0 : reinterpret_cast<intptr_t>(&l);
    (void)ctx;
    return fm_send(bureau, &e);
}

int fic_param_suivant(contexte_module* ctx, void* liste, hmem* texte)
{
    auto* l = static_cast<liste_parametres*>(liste);
    *texte = 0;
    if (!l) return 0;
    if (l->marque != 0x50415241) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "fic_param_suivant");
    if (l->suivant >= l->noms.size()) return 0;
    *texte = fic_ref_creer(ctx, l->noms[l->suivant++].c_str());
    return 1;
}
