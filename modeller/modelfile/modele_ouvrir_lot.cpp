/*
** modeller/modelfile/modele_ouvrir_lot.cpp  --  a model file opened for a run without windows
**
** The command line ("qor MODEL TEMPLATE OUTPUT", "qor -p MODEL") needs a
** model's database and root schema, and no window: the model is loaded
** into the shared work database by the same load as File > Open, and what
** it refuses is said once (the load's own alerts reach stderr when there
** is no display).  The only thing a run without a display cannot do is
** answer the Open password: that is said in the shell's words instead of
** a silent cancel.  Each model opened here is closed by modele_fermer_lot,
** last opened first.
**
** Interface (modeller/commands/voisins_commandes.h):  modele_ouvrir_lot, modele_fermer_lot
** Calls:  modele_charger.cpp, modele_fermer.cpp, modele_ouvrir.cpp, sections_modele.cpp (appl_lire),
**         modeller/shell (messages)
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/shell/messages.h"

#include "platform/base/gui/gui.h"

#include <utility>
#include <vector>

namespace {

/* The models this file opened, with the database each went to. */
std::vector<std::pair<bd_base*, ii>> g_ouverts;

struct lot_donnees {
    const char* nom;
};

/* The Open password: asked as File > Open asks it; without a display
** nobody can answer, and the run says why it stops. */
int appl_lire_lot(fichier* f, void* donnees, int64_t fin)
{
    auto* d = static_cast<appl_donnees*>(donnees);
    int r = appl_lire(f, donnees, fin);
    if (!r && gui_sans_ecran())
        message_montrer(message_texte(LISTE_MESSAGES_SHELL, MSG_MODELE_MDP_LOT, static_cast<lot_donnees*>(d->donnees)->nom));
    return r;
}

}  // namespace

bd_base* modele_ouvrir_lot(const char* nom, void* fichiers, ii* schema)
{
    *schema = ii{II_NUL, bd_type_ii(), 0, 0};
    /* A missing or unreadable file is the common mistake on a command line:
    ** said with the system's reason, before any load starts. */
    if (!modele_lisible(nom)) return nullptr;
    auto* f = fichiers ? static_cast<appli_fichiers_t*>(fichiers) : appli_fichiers();
    modele_fic_contexte c = f->contexte ? *f->contexte : *appli_modele_contexte();
    modele_fic_contexte_poser(&c, nullptr, nullptr);
    lot_donnees d{nom};
    bd_base* base = modele_charger(nom, nullptr, BASE_TRAVAIL, f->versions_modele, 0, &appl_lire_lot, &d, &c);
    base_exclue = nullptr;
    if (!base) return nullptr;
    *schema = c.modele;
    g_ouverts.emplace_back(base, c.modele);
    return base;
}

void modele_fermer_lot(bd_base* base)
{
    for (auto i = g_ouverts.rbegin(); i != g_ouverts.rend(); ++i) {
        if (i->first != base) continue;
        ii modele = i->second;
        g_ouverts.erase(std::next(i).base());
        data_base_switch(base);
        modele_fermer_base(&modele);
        return;
    }
}
