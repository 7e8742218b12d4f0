/*
** addins/pbuilder/d_cadre.cpp  --  the frame of a PowerBuilder prototype application
**
** Beside the windows of its modules, a prototype needs its frame: the fixed
** utility functions, a menu template, the declaration stubs that let the
** library import resolve the main objects before they exist, the connection
** window, the main menu and the selection window, the MDI main window, the
** application object, and the settings file from which the generated
** application reads its connection.  Without a chosen module only the menus
** and the settings file are written.
**
** Interface (pb_int.h):  cadre_application_generer
** Calls:      d_communs.cpp, fonctions_sql_generer, menu_principal_generer,
**             fenetre_menu_generer, application_nom_lire, objet_enregistrer
*/
#include "addins/pbuilder/d_int.h"

#include <cstring>

namespace {

/* The versions whose editions are double-byte take the Shift-JIS character set. */
bool double_octet(int32_t version) { return version == 30 || version == 40 || version == 50 || version == 60; }

void modele_menu(const std::string& app)
{
    const char* t = "template";
    d_objet_debut("m_qor_t\\m_template", texte_ligne_lire(715));
    d_ecrire(pb_formater(d_lignes({{2428, 2432}, {2739, 2740}, {2433, 2471}, {2472, 2476}, {2477, 2489}, {2493, 2510}})
                            .c_str(),
                        t, t, t, t, t, t, t, t, app.c_str()));
    d_ecrire(d_lignes({{2741, 2744}}));
    for (int32_t n = 2745; n <= 2750; n += 2) {
        d_ecrire(pb_formater(d_lignes({n}).c_str(), app.c_str()));
        d_ecrire(d_lignes({n + 1}));
    }
    d_ecrire(pb_formater(d_lignes({{2734, 2735}, {2511, 2518}, 190, {2519, 2528}, 203, {2529, 2674}}).c_str(),
                        app.c_str()));
    d_objet_fin();
    objet_enregistrer(31, "m_qor_t", "m_template");
}

void declaration(const char* court, const std::string& nom, const char* classe, int32_t genre)
{
    d_objet_debut(std::string(court) + "\\" + nom, "");
    d_ecrire(pb_formater(d_lignes({1805}).c_str(), nom.c_str(), classe, nom.c_str(), nom.c_str()));
    d_objet_fin();
    objet_enregistrer(genre, court, nom.c_str());
}

void fenetre_connexion(const std::string& app)
{
    const char* a = app.c_str();
    d_objet_debut("w_sqlca", texte_ligne_lire(716));
    d_ecrire(pb_formater(d_lignes({{491, 569}, 436, {570, 664}, {665, 683}}).c_str(), a, a, a, a, a, a, a, a, a));
    const int32_t fonte = double_octet(gen_pb_version) ? 707 : 697;
    const std::string statique = d_lignes({{684, 696}, fonte, {698, 699}});
    for (int32_t n = 1; n <= 7; ++n) {
        const std::string libelle = texte_ligne_lire(700 + n - 1);
        d_ecrire(pb_formater(statique.c_str(), n, 37, 141 + 128 * (n - 1), 599, libelle.c_str()));
    }
    static const struct {
        const char* nom;
        int32_t y, ordre;
    } saisies[] = {{"dbms", 141, 30},   {"database", 269, 40}, {"userid", 397, 50}, {"dbpass", 525, 60},
                   {"logid", 653, 70}, {"logpass", 781, 80},  {"server", 909, 90}};
    const std::string simple = d_lignes({{797, 807}, fonte, {809, 813}});
    const std::string secret = d_lignes({{797, 803}, 796, {804, 807}, fonte, {809, 813}});
    for (const auto& s : saisies) {
        const std::string& modele = std::strcmp(s.nom, "dbpass") == 0 ? secret : simple;
        d_ecrire(pb_formater(modele.c_str(), s.nom, s.y, s.ordre));
    }
    d_objet_fin();
    objet_enregistrer(25, "w_sqlca", "w_sqlca");
}

void fenetre_principale(const std::string& app)
{
    const char* a = app.c_str();
    char titre[sizeof gen_propriete_ligne::valeur];
    application_nom_lire(titre, sizeof titre);
    /* The title stands between double quotes of the generated source. */
    for (char* p = titre; *p; ++p)
        if (*p == '"') *p = '\'';
    const std::string nom = "w_" + app;
    d_objet_debut(nom, pb_formater(texte_ligne_lire(717), a));
    d_ecrire(pb_formater(d_lignes({{2220, 2226}, {158, 163}, {2227, 2244}, 2304, {2245, 2249}, 2330, {2250, 2261},
                                  {2305, 2307}})
                            .c_str(),
                        a, a, a, titre, a, a));
    const bool barre = gen_pb_version != 30;
    const std::string outils = d_lignes({1758, 1758});
    if (barre) d_ecrire(pb_formater(outils.c_str(), "connect", "true", "close", "false"));
    d_ecrire(pb_formater(d_lignes({{2308, 2311}}).c_str(), a, a));
    if (barre) d_ecrire(pb_formater(outils.c_str(), "connect", "false", "close", "true"));
    d_ecrire(pb_formater((d_lignes({{2312, 2313}}) + "on closequery\n" + d_lignes({{2315, 2319}})).c_str(), a, a));
    d_ecrire(pb_formater(d_lignes({2262, 2696, {2263, 2264}, 2697, {2265, 2279}}).c_str(), a, a, a, a));
    d_objet_fin();
}

void objet_application(const std::string& app)
{
    const char* a = app.c_str();
    d_objet_debut(app, pb_formater(texte_ligne_lire(714), a));
    d_ecrire(d_lignes({{2185, 2191}, 2195}));
    d_ecrire(d_lignes({2192}));
    const std::string variable = d_lignes({2193});
    d_ecrire(pb_formater(variable.c_str(), "window", "wc"));
    d_ecrire(pb_formater(variable.c_str(), "datawindow", "dw"));
    d_ecrire(pb_formater(variable.c_str(), "string", "window_name"));
    d_ecrire(d_lignes({2194}));
    d_ecrire(pb_formater(d_lignes({{2195, 2218}}).c_str(), a, a, a, a, a, a, a));
    d_objet_fin();
}

void fichier_reglages(const std::string& app)
{
    const char* dbms = std::strcmp(cnx_systeme, "WATCOM") == 0 || std::strcmp(cnx_systeme, "ODBC") == 0
                           ? "ODBC"
                           : cnx_systeme;
    d_objet_debut(app, "");
    d_ecrire(pb_formater(d_lignes({{2282, 2292}}).c_str(), dbms, cnx_base, cnx_utilisateur, cnx_mot_passe));
    d_objet_fin();
}

}  // namespace

void cadre_application_generer(int32_t module_choisi)
{
    const std::string app = nom_application;
    if (module_choisi) {
        fonctions_sql_generer();
        modele_menu(app);
        d_progresser();
        declaration("w_dc_m", "w_" + app, "window", 23);
        declaration("m_dc_m", "m_main", "menu", 33);
        declaration("w_dc_s", "w_" + app + "_menu", "window", 23);
        fenetre_connexion(app);
        d_progresser();
    }
    /* The main menu advances the progress display itself. */
    menu_principal_generer();
    fenetre_menu_generer();
    objet_enregistrer(28, "w_menu", ("w_" + app + "_menu").c_str());
    objet_enregistrer(34, "m_main", "m_main");
    if (module_choisi) {
        fenetre_principale(app);
        objet_application(app);
        d_progresser();
        objet_enregistrer(24, ("w_" + app).c_str(), ("w_" + app).c_str());
        objet_enregistrer(1, app.c_str(), app.c_str());
        d_progresser();
    }
    fichier_reglages(app);
    d_progresser();
}
