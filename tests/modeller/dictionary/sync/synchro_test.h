/*
** What the synchronisation tests share: a run's report read back from its
** file, the dialogs answered (the main dialog's OK, the report file chosen),
** and the domains of a project by name.
*/
#pragma once

#include "../hvk/dico_test.h"

#include "modeller/dictionary/sync/synchro.h"

#include <fstream>
#include <sstream>

namespace essai {

inline std::string fichier_lire(const std::string& chemin)
{
    std::ifstream f(chemin);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::vector<std::string> lignes(const std::string& texte)
{
    std::vector<std::string> r;
    std::stringstream s(texte);
    std::string l;
    while (std::getline(s, l)) r.push_back(l);
    return r;
}

/* A domain of the project, named. */
inline ii domaine_creer(bd_base* b, const ii& projet, const char* nom, const char* notice = nullptr)
{
    ii d{};
    changer(b, [&] {
        bdut_add(b, &d, mf::comp("domaine"));
        lier(b, d, "domaine", "le_projet", projet);
        texte_poser(b, d, "domaine", "nom", nom);
        if (notice) texte_poser(b, d, "domaine", "notice", notice);
    });
    return d;
}

inline std::vector<std::string> domaines(bd_base* b, const ii& projet)
{
    return noms(b, projet, "projet", "les_domaine", "domaine");
}

/* A common item of the project, named. */
inline ii item_creer(bd_base* b, const ii& projet, const char* nom)
{
    ii x{};
    changer(b, [&] {
        bdut_add(b, &x, mf::comp("item_commun"));
        lier(b, x, "item_commun", "le_projet", projet);
        texte_poser(b, x, "item_commun", "nom", nom);
    });
    return x;
}

inline std::vector<std::string> items(bd_base* b, const ii& projet)
{
    return noms(b, projet, "projet", "les_item_commun", "item_commun");
}

/* Runs one of the dictionary menu's commands with the main dialog answered
** by OK (after `avant` ran in it) and the report written to `rapport`. */
template <class F>
void synchro_lancer(int32_t commande, const std::string& rapport, F avant)
{
    fic_script_ajouter(rapport.c_str());
    gui_repondre_dialogue([&](fenetre dlg) {
        avant(dlg);
        simul_presser(dlg, 1);
    });
    fen_evt e{};
    e.w[0] = EV_COMMANDE;
    e.w[1] = commande;
    fm_send(dico_fenetre(), &e);
}

inline void synchro_lancer(int32_t commande, const std::string& rapport)
{
    synchro_lancer(commande, rapport, [](fenetre) {});
}

}  // namespace essai
