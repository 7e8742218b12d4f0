/*
** addins/pbuilder/d_communs.cpp  --  small services of the PowerBuilder generators
**
** Blocks are put together from template lines and filled into a text sized
** for them (the lines are ours, the values the model's and always passed as
** arguments, never as formats), then written whole by the code writer,
** which makes every LF a CR LF.  The menus and the selection window take
** their windows from here so that the two objects always agree.
**
** Interface (d_int.h):  d_lignes, d_formater, d_objet_debut, d_ecrire, d_objet_fin,
**                       d_progresser, d_texte_lignes, d_menu_fenetres, d_module_code
** Calls:      the template lines and the code writer (pb_int.h), platform/base
*/
#include "addins/pbuilder/d_int.h"

#include "platform/base/gui/attente.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

std::string d_lignes(std::initializer_list<d_plage> plages)
{
    std::string modele;
    /* A line holds at most 999 characters after its count of TABs. */
    char ligne[1100];
    for (const d_plage& p : plages)
        for (int32_t n = p.premiere; n <= p.derniere; ++n) {
            texte_ligne_ajouter(n, ligne, 1);
            modele += ligne;
        }
    return modele;
}

void d_objet_debut(const std::string& chemin, const std::string& commentaire)
{
    sortie_ecrire(chemin.c_str(), commentaire.c_str(), 8, 1);
}

void d_ecrire(const std::string& texte) { sortie_ecrire("", texte.c_str(), 8, 2); }

void d_objet_fin() { sortie_ecrire("", "", 8, 3); }

void d_progresser() { progress_cmd(g_pb.ctx, PROGRESS_AVANCER, 1); }

std::vector<std::string> d_texte_lignes(const char* texte)
{
    std::vector<std::string> lignes;
    if (!texte) return lignes;
    std::string courante;
    for (const char* p = texte;; ++p) {
        if (*p == 0 || *p == '\r' || *p == '\n') {
            if (!courante.empty()) lignes.push_back(courante);
            courante.clear();
            if (*p == 0) break;
        } else {
            courante += *p;
        }
    }
    return lignes;
}

std::string d_module_code(int32_t module)
{
    gen_module_ligne m = gen_lire<gen_module_ligne>(gen_module, module);
    if (m.prefixe[0]) return m.prefixe;
    return std::to_string(module + 1);
}

std::vector<d_menu_fenetre> d_menu_fenetres()
{
    const int32_t nb_modules = gen_nb(gen_module);
    std::vector<std::string> codes;
    bool normal = false;
    for (int32_t m = 0; m < nb_modules; ++m) {
        codes.push_back(d_module_code(m));
        if (codes.back()[0] != '/') normal = true;
    }
    std::vector<d_menu_fenetre> liste;
    const int32_t nb_actions = gen_nb(gen_action);
    for (int32_t m = 0; m < nb_modules; ++m) {
        std::string code = codes[size_t(m)];
        /* A slash in front marks a module left out of the menus; when every
        ** module carries one, a single slash no longer leaves it out. */
        const bool seconde_barre = code.size() > 1 && code[1] == '/';
        if (normal) {
            if (code[0] == '/' || seconde_barre) continue;
        } else {
            if (seconde_barre) continue;
            code.erase(0, 1);
        }
        for (int32_t a = 0; a < nb_actions; ++a) {
            gen_action_ligne act = gen_lire<gen_action_ligne>(gen_action, a);
            if (act.module != m || act.mode == 0 || act.genre == 3 || act.genre == 5) continue;
            std::string cle = code + "_" + act.nom;
            for (char& c : cle) c = char(std::tolower(static_cast<unsigned char>(c)));
            liste.push_back({m, a, code, cle});
        }
    }
    return liste;
}
