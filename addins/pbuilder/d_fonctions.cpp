/*
** addins/pbuilder/d_fonctions.cpp  --  the global functions of a PowerBuilder prototype
**
** Domain checks, constraints and computation actions of the model become
** global functions of the prototype, each one object of the code writer
** with the same head (type, forward prototype, the function's own first
** line); seven fixed utility functions come with the application frame.
** Rule statements of constraints and computations are copied line by line,
** their rule calls turned into commented calls (d_regles.cpp).
**
** Interface (pb_int.h):  domaines_valider_generer, contraintes_fonctions_generer,
**                        fonctions_sql_generer, fonctions_calcul_generer
** Calls:      d_communs.cpp, regle_appel_commenter, the register of the run (objet_enregistrer)
*/
#include "addins/pbuilder/d_int.h"

#include <cstring>

namespace {

constexpr size_t LIGNE_MAX = 500;   /* the work area of one rule line */

/* The argument's type word of a domain validation function. */
const char* type_domaine(const gen_domaine_ligne& d)
{
    switch (d.classe_type) {
    case 1: return d.nb_decimale ? "Dec" : d.longueur > 4 ? "Long" : "Integer";
    case 2:
    case 4: return "String";
    case 3: return "DateTime";
    case 5: return "Date";
    case 6: return "Time";
    default: return "String";
    }
}

/* Every comment marker of the rule blanked, so the rule stays one comment. */
std::string commentaire_neutre(const char* regle)
{
    std::string s(regle);
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if ((s[i] == '/' && s[i + 1] == '*') || (s[i] == '*' && s[i + 1] == '/')) {
            s[i] = s[i + 1] = ' ';
            ++i;
        }
    return s;
}

/* The head of a constraint or computation function and its first line. */
void tete_booleenne(const char* nom, const char* arguments)
{
    d_ecrire(pb_formater(d_lignes({{1332, 1335}, 1341, {1337, 1338}}).c_str(), nom, nom, arguments));
    d_ecrire(pb_formater(d_lignes({1341}).c_str(), nom, arguments));
}

/* The statements of a rule text, each line made a commented call where it calls a rule. */
void regles_ecrire(const char* texte)
{
    for (const std::string& l : d_texte_lignes(texte)) {
        char ligne[LIGNE_MAX];
        /* Longer lines are beyond what the generator handles: they are cut. */
        std::strncpy(ligne, l.c_str(), sizeof ligne - 1);
        ligne[sizeof ligne - 1] = 0;
        ligne_fin_couper(ligne);
        regle_appel_commenter(ligne, 1);
        if (ligne[0]) d_ecrire(std::string(ligne) + "\n");
    }
}

/* The parameter list of the first gen_parametre row of owner `proprietaire` that `garder` accepts. */
template <class F>
std::string parametres_de(int32_t proprietaire, F garder)
{
    for (int32_t i = 0, n = gen_nb(gen_parametre); i < n; ++i) {
        gen_parametre_ligne p = gen_lire<gen_parametre_ligne>(gen_parametre, i);
        if (p.proprietaire == proprietaire && garder(p.genre))
            return std::string(p.parametres, strnlen(p.parametres, sizeof p.parametres));
    }
    return "";
}

void fin_booleenne()
{
    d_ecrire("\n" + d_lignes({1064, {1432, 1433}}));
    d_objet_fin();
}

}  // namespace

void domaines_valider_generer()
{
    for (int32_t d = 0, n = gen_nb(gen_domaine); d < n; ++d) {
        gen_domaine_ligne dom = gen_lire<gen_domaine_ligne>(gen_domaine, d);
        if (!dom.intervalle[0] && !dom.regle_valid[0]) continue;
        const std::string court = pb_formater("dom_%d", d + 1);
        const std::string nom = pb_formater("valid_domain_%s", dom.nom_code);
        const std::string argument = std::string(type_domaine(dom)) + " " + dom.nom_code;
        d_objet_debut(court + "\\" + nom, texte_ligne_lire(1806));
        d_ecrire(pb_formater(d_lignes({1332}).c_str(), nom.c_str()));
        d_ecrire(pb_formater(d_lignes({{1333, 1338}}).c_str(), "Boolean", nom.c_str(), argument.c_str()));
        d_ecrire(pb_formater(d_lignes({1336}).c_str(), "Boolean", nom.c_str(), argument.c_str()));
        if (dom.intervalle[0]) {
            const std::string intervalle(dom.intervalle, strnlen(dom.intervalle, sizeof dom.intervalle));
            const size_t tab = intervalle.find('\t');
            const std::string minimum = intervalle.substr(0, tab);
            const std::string maximum = tab == std::string::npos ? "" : intervalle.substr(tab + 1);
            const std::string test = d_lignes({2399, 2400, 2405});
            if (!minimum.empty())
                d_ecrire(pb_formater(test.c_str(), dom.nom_code, dom.nom_code, "<", "", minimum.c_str(), ""));
            if (!maximum.empty())
                d_ecrire(pb_formater(test.c_str(), dom.nom_code, dom.nom_code, ">", "", maximum.c_str(), ""));
        }
        if (dom.regle_valid[0]) {
            const std::string regle = commentaire_neutre(dom.regle_valid);
            d_ecrire(d_lignes({2387}));
            d_ecrire(pb_formater(d_lignes({2390}).c_str(), regle.c_str()));
            d_ecrire(d_lignes({2391}));
        }
        d_ecrire(d_lignes({1454, 1455}));
        d_objet_fin();
        objet_enregistrer(50, court.c_str(), nom.c_str());
    }
}

void contraintes_fonctions_generer()
{
    for (int32_t c = 0, n = gen_nb(gen_contrainte); c < n; ++c) {
        gen_contrainte_ligne k = gen_lire<gen_contrainte_ligne>(gen_contrainte, c);
        if (k.genre != 1) continue;
        const std::string court = pb_formater("cf_%d", c + 1);
        d_objet_debut(court + "\\" + k.nom_code, pb_formater(texte_ligne_lire(739), k.table_nom_code));
        const std::string arguments = parametres_de(c, [](int32_t genre) { return genre == 1; });
        tete_booleenne(k.nom_code, arguments.c_str());
        regles_ecrire(k.texte);
        fin_booleenne();
        objet_enregistrer(50, court.c_str(), k.nom_code);
    }
}

void fonctions_calcul_generer(int32_t module)
{
    int32_t numero = 1;
    const int32_t nb_tables = gen_nb(gen_table);
    for (int32_t i = 0, n = gen_nb(gen_fonction); i < n; ++i) {
        gen_fonction_ligne f = gen_lire<gen_fonction_ligne>(gen_fonction, i);
        if (f.genre != 2 || f.module != module || f.proprietaire < 0) continue;
        const std::string court = pb_formater("uf_%d", numero);
        gen_table_ligne table{};
        if (f.proprietaire < nb_tables) table = gen_lire<gen_table_ligne>(gen_table, f.proprietaire);
        d_objet_debut(court + "\\" + f.nom_code, pb_formater(texte_ligne_lire(1760), table.nom_code));
        const std::string arguments = parametres_de(i, [](int32_t genre) { return genre != 1; });
        tete_booleenne(f.nom_code, arguments.c_str());
        if (f.a_texte) {
            for (int32_t k = 0, nt = gen_nb(gen_texte); k < nt; ++k) {
                gen_texte_ligne t2 = gen_lire<gen_texte_ligne>(gen_texte, k);
                if (t2.genre_proprietaire != 2 || t2.proprietaire != i) continue;
                regles_ecrire(t2.texte);
                break;
            }
        }
        fin_booleenne();
        objet_enregistrer(51, court.c_str(), f.nom_code);
        ++numero;
    }
}

namespace {

struct fonction_sql {
    const char* court;
    const char* nom;
    int32_t commentaire;
    const char* resultat;           /* null: the head carries its own prototype line */
    const char* arguments;
};

void fonction_sql_ecrire(const fonction_sql& f, int32_t prototype, const std::string& corps)
{
    d_objet_debut(std::string(f.court) + "\\" + f.nom, texte_ligne_lire(f.commentaire));
    if (f.resultat) {
        d_ecrire(pb_formater(d_lignes({{1332, 1338}}).c_str(), f.nom, f.resultat, f.nom, f.arguments));
    } else {
        d_ecrire(pb_formater(d_lignes({1332}).c_str(), f.nom));
        d_ecrire(d_lignes({{1333, 1335}, prototype, {1337, 1338}}));
    }
    d_ecrire(corps);
    d_objet_fin();
    objet_enregistrer(50, f.court, f.nom);
}

}  // namespace

void fonctions_sql_generer()
{
    const fonction_sql fonctions[] = {
        {"get_sql", "vq_retrieve_dw_sql", 763, "string", "datawindow curr_dw"},
        {"set_sql", "vq_modify_dw_sql_condition", 764, "boolean", "datawindow curr_dw, string condition"},
        {"str_dt", "str_to_datetime", 753, "datetime", "string str"},
        {"valid_st", "valid_str", 718, "string", "string text"},
        {"valid_nu", "valid_num_date", 719, "string", "string text, int mode"},
        {"comp_exp", "compute_expression", 720, nullptr, nullptr},
        {"col_val", "column_validation", 721, nullptr, nullptr},
    };
    /* Dates of a search criterion: Watcom takes them as yyyymmdd, other systems quoted. */
    const bool watcom = cnx_systeme[0] == 0 || std::strncmp(cnx_systeme, "WAT", 3) == 0;
    fonction_sql_ecrire(fonctions[0], 0, d_lignes({{2707, 2726}}));
    fonction_sql_ecrire(fonctions[1], 0, d_lignes({{759, 762}}));
    fonction_sql_ecrire(fonctions[2], 0, d_lignes({{754, 756}}));
    fonction_sql_ecrire(fonctions[3], 0, d_lignes({{1343, 1433}}));
    fonction_sql_ecrire(fonctions[4], 0,
                        d_lignes({{2057, 2138}, 2407, watcom ? 2408 : 815, {2409, 2414}, {2139, 2141}}));
    fonction_sql_ecrire(fonctions[5], 1209, d_lignes({{1209, 1215}, {1224, 1225}}));
    fonction_sql_ecrire(fonctions[6], 2420, d_lignes({{2420, 2426}, {1216, 1225}}));
}
