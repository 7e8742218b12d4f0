/*
** addins/pbuilder/c_procedures.cpp  --  Create_Menu, Create_Form and Create_BR_Display
**
** The form procedures build one form each; these three tie them together
** at the end of the application run: a menu form with one button per menu
** entry of the register, a procedure that calls every form procedure in the
** order the run registered them, and, with the business rules, the form and
** table that show them.  Positions are in twips, as MS Access takes them.
**
** Interface (pb_int.h):  menu_acces_generer, formulaires_acces_generer, regles_acces_generer
** Calls:      the register of the run (c_application.cpp), application_nom_lire,
**             the template lines, the output writer
*/
#include "addins/pbuilder/c_int.h"

#include "platform/base/str.h"

#include <string>
#include <vector>

namespace {

/* Lines 976 to 986: the business-rule form, block by block. */
enum : int32_t { BR_PREMIERE = 976, BR_DERNIERE = 986 };

std::vector<objet_genere> objets(int32_t genre)
{
    std::vector<objet_genere> v;
    int32_t nb = gen_nb(objets_generes);
    for (int32_t i = 0; i < nb; ++i) {
        objet_genere o = gen_lire<objet_genere>(objets_generes, i);
        if (o.genre == genre) v.push_back(o);
    }
    return v;
}

bool court(const char* texte) { return str_nb_char(g_pb.ctx, texte) < 40; }

}  // namespace

void menu_acces_generer()
{
    sortie_ecrire("Create_Menu", "", 8, 1);
    c_ecrire(c_lignes({921}));
    c_ecrire(pb_formater(c_lignes({923, 930, 925}).c_str(), "Menu", "Menu Selection", ".RecordSelectors = False", "\n",
                        "\t\t", ".NavigationButtons = False"));
    char titre[256];
    application_nom_lire(titre);
    const bool titre_court = court(titre);
    c_ecrire(pb_formater(c_lignes({954}).c_str(), "", "", 440, 200, 6620, titre_court ? 540 : 1080, "Menu",
                        c_basic_texte(titre).c_str(), 2, 18, 400));
    int32_t y = titre_court ? 1000 : 1400;
    const std::string bouton = c_lignes({953, 956});
    for (const objet_genere& o : objets(30)) {
        const bool libelle_court = court(o.nom_court);
        const char* f = o.nom_objet;
        c_ecrire(pb_formater(bouton.c_str(), "", 1440, y, 4620, libelle_court ? 540 : 825,
                            c_basic_texte(o.nom_court).c_str(), f, 14, "True", f, f, f, f, f, f));
        y += libelle_court ? 600 : 885;
    }
    if (gen_opt_regles) {
        /* The check box that asks for the business rules, and its label. */
        c_ecrire(pb_formater(c_lignes({949}).c_str(), "acCheckBox", "", 1440, y + 685, 400, 315, "Displ_BR", "True", ""));
        c_ecrire(pb_formater(c_lignes({948}).c_str(), "acDetail", "Displ_BR", 1670, y + 650, "Displ_BR",
                            "Display Business Rules", 2000, 2, "True"));
    }
    c_ecrire(pb_formater(c_lignes({946}).c_str(), "Menu"));
    sortie_ecrire("Create_Menu", "", 8, 3);
}

void formulaires_acces_generer()
{
    sortie_ecrire("Create_Form", "", 8, 1);
    for (const objet_genere& o : objets(40)) c_ecrire(pb_formater("\t%s\n", o.nom_objet));
    c_ecrire(c_lignes({965}));
    sortie_ecrire("Create_Form", "End Sub\n\n", 8, 3);
}

void regles_acces_generer()
{
    sortie_ecrire("Create_BR_Display", "", 8, 1);
    for (int32_t n = BR_PREMIERE; n <= BR_DERNIERE; ++n) {
        std::string bloc = c_lignes({n});
        /* The procedure ends on "End Sub" without a line end of its own. */
        if (n == BR_DERNIERE && !bloc.empty() && bloc.back() == '\n') bloc.pop_back();
        c_ecrire(bloc);
    }
    sortie_ecrire("Create_BR_Display", "", 8, 3);
}
