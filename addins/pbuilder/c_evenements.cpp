/*
** addins/pbuilder/c_evenements.cpp  --  the event code of MS Access forms: lookups, navigation, defaults
**
** A form procedure attaches Access Basic code to the form it builds: a
** lookup form copies the chosen record back into the form that opened it
** (or attaches it with an UPDATE), a form with navigation actions gets a
** combo box that opens the target form on the current record, and fields
** get their default values.  The code is text built here from the
** add-in's formats; the generated code itself assembles the module text
** at run time inside MS Access, which is why the pieces below are
** fragments of Basic string expressions.
**
** Interface (pb_int.h):  champ_lien_trouver, lookup_retour_affectations, lookup_retour_update,
**                        navigation_combo_generer, champ_valeur_defaut, domaine_valeur_comparer
** Calls:      the join columns (c_jointures.cpp), the template lines, the output writer
*/
#include "addins/pbuilder/c_int.h"

#include "platform/base/str.h"

#include <cstring>
#include <string>

namespace {

enum : uint32_t {
    FORMAT_AFFECTATION = 24962,         /* the calling form shown alone */
    FORMAT_AFFECTATION_MAITRE = 24963,  /* the calling form inside its master */
    FORMAT_SI_CHARGE = 24964,           /* the test that the calling form waits for the value */
    FORMAT_SI_CHARGE_MAJ = 24972,       /* the same around an UPDATE */
    FORMAT_MISE_A_JOUR = 24974,         /* the UPDATE that attaches the chosen row */
};

/* The joint between two assignments of one quoted Basic text: it closes
** the first quote before the continuation, so that the text stays valid. */
const char* const JOINT = "\" _ \n\t\t& vbCrLf & \"";

gen_fenetre_ligne fenetre_lire(int32_t i) { return gen_lire<gen_fenetre_ligne>(gen_fenetre, i); }
gen_champ_ligne champ_lire(int32_t i) { return gen_lire<gen_champ_ligne>(gen_champ, i); }


/* The prefix of a module as forms are named: without the mark of a module
** that was not chosen. */
std::string prefixe_de(int32_t module)
{
    if (module < 0 || module >= gen_nb(gen_module)) return "";
    std::string p = gen_lire<gen_module_ligne>(gen_module, module).prefixe;
    if (!p.empty() && p[0] == '/') p.erase(0, 1);
    return p;
}

void condition_ajouter(char* condition, const char* prefixe, const char* fenetre)
{
    std::string c = condition;
    c += c.empty() ? " & " : "\" Or \" &";
    c += pb_formater("\"OpenArgs = \" & Chr(34) & \"%s_%s\" & Chr(34) &", prefixe, fenetre);
    str_ncpy(g_pb.ctx, condition, c.c_str(), C_CONDITION_MAX);
}

/* An unresolved target of a link stays 0, which is also a row: the target
** counts only when it lies in the link's lookup window. */
bool cible_resolue(const gen_lien_ligne& l)
{
    return l.champ_cible >= 0 && l.champ_cible < gen_nb(gen_champ) &&
           champ_lire(l.champ_cible).fenetre == l.fenetre_recherche;
}

/* The lookup links whose target field is `champ`, each as (calling window,
** its master or -1, calling field). */
template <class F>
bool liens_cibles(int32_t champ, F f)
{
    bool un = false;
    int32_t nb = gen_nb(gen_lien);
    for (int32_t i = 0; i < nb; ++i) {
        gen_lien_ligne l = gen_lire<gen_lien_ligne>(gen_lien, i);
        if (l.champ_cible != champ || !cible_resolue(l) || l.fenetre < 0 || l.fenetre >= gen_nb(gen_fenetre))
            continue;
        un = true;
        f(l, c_maitre_trouver(fenetre_lire(l.fenetre)));
    }
    return un;
}


}  // namespace

void champ_lien_trouver(int32_t champ, char* fenetre_nom, char* champ_nom)
{
    int32_t nb = gen_nb(gen_lien);
    for (int32_t i = 0; i < nb; ++i) {
        gen_lien_ligne l = gen_lire<gen_lien_ligne>(gen_lien, i);
        if (l.champ != champ) continue;
        if (l.fenetre_recherche >= 0 && l.fenetre_recherche < gen_nb(gen_fenetre))
            str_ncpy(g_pb.ctx, fenetre_nom, fenetre_lire(l.fenetre_recherche).table_nom_code, 34);
        if (cible_resolue(l)) str_ncpy(g_pb.ctx, champ_nom, champ_lire(l.champ_cible).nom, 31);
    }
}

int lookup_retour_affectations(int32_t champ, const char* prefixe, char* condition)
{
    c_code_texte.clear();
    condition[0] = 0;
    if (champ < 0 || champ >= gen_nb(gen_champ)) return 0;
    const gen_champ_ligne cible = champ_lire(champ);
    const std::string f_simple = pb_chaine(FORMAT_AFFECTATION), f_maitre = pb_chaine(FORMAT_AFFECTATION_MAITRE);
    const std::string f_si = pb_chaine(FORMAT_SI_CHARGE);
    return liens_cibles(champ, [&](const gen_lien_ligne& l, int32_t maitre) {
        const gen_fenetre_ligne appelante = fenetre_lire(l.fenetre);
        const std::string nom_maitre = maitre >= 0 ? fenetre_lire(maitre).table_nom_code : "";
        const char* m = nom_maitre.c_str();
        auto affectation = [&](const char* champ_appelant, const char* champ_recherche) {
            if (maitre < 0)
                return pb_formater(f_simple.c_str(), prefixe, appelante.table_nom_code, champ_appelant, champ_recherche);
            return pb_formater(f_maitre.c_str(), prefixe, m, prefixe, appelante.table_nom_code, champ_appelant,
                              champ_recherche);
        };
        std::string affectations = affectation(champ_lire(l.champ).nom, cible.nom);
        /* Fields marked "@" in the lookup form come back under their own name. */
        int32_t nb = gen_nb(gen_champ);
        for (int32_t i = 0; i < nb; ++i) {
            gen_champ_ligne autre = champ_lire(i);
            if (i == champ || autre.fenetre != cible.fenetre || !autre.arobase) continue;
            affectations += JOINT + affectation(autre.nom, autre.nom);
        }
        const char* a_tester = maitre >= 0 ? m : appelante.table_nom_code;
        c_code_texte += pb_formater(f_si.c_str(), prefixe, a_tester, prefixe, appelante.table_nom_code,
                                   affectations.c_str());
        condition_ajouter(condition, prefixe, appelante.table_nom_code);
    }) ? 1 : 0;
}

int lookup_retour_update(int32_t champ, const char* prefixe, char* condition)
{
    c_code_texte.clear();
    condition[0] = 0;
    if (champ < 0 || champ >= gen_nb(gen_champ)) return 0;
    const std::string f_maj = pb_chaine(FORMAT_MISE_A_JOUR), f_si = pb_chaine(FORMAT_SI_CHARGE_MAJ);
    return liens_cibles(champ, [&](const gen_lien_ligne& l, int32_t maitre) {
        const gen_fenetre_ligne appelante = fenetre_lire(l.fenetre);
        /* The calling form's rows hang on the master's key: attaching a row
        ** sets its link column to the key the master shows. */
        const int32_t source = maitre >= 0 ? maitre : l.fenetre;
        int32_t ca[11], fa[11], cb[11], fb[11];
        if (champs_jointure_trouver(source, l.fenetre, ca, fa, cb, fb) == 0) return;
        const gen_fenetre_ligne s = fenetre_lire(source);
        const std::string valeur = pb_formater("Forms!%s_%s!%s", prefixe, s.table_nom_code, c_colonne_sql(ca[0]).c_str());
        const std::string forme = maitre >= 0 ? pb_formater("Forms!%s_%s!%s_%s.Form", prefixe, s.table_nom_code, prefixe,
                                                           appelante.table_nom_code)
                                              : pb_formater("Forms!%s_%s", prefixe, appelante.table_nom_code);
        const std::string cle = c_colonne_sql(c_cle_primaire(appelante.table));
        const std::string maj = pb_formater(f_maj.c_str(), c_table_sql(appelante.table).c_str(),
                                           c_colonne_sql(cb[0]).c_str(), valeur.c_str(), cle.c_str(), cle.c_str(),
                                           forme.c_str());
        c_code_texte += pb_formater(f_si.c_str(), prefixe, s.table_nom_code, prefixe, appelante.table_nom_code,
                                   maj.c_str());
        condition_ajouter(condition, prefixe, appelante.table_nom_code);
    }) ? 1 : 0;
}

int navigation_combo_generer(int32_t module, int32_t fenetre, int32_t entete)
{
    if (fenetre < 0 || fenetre >= gen_nb(gen_fenetre)) return 0;
    const gen_fenetre_ligne f = fenetre_lire(fenetre);
    struct entree {
        std::string nom, criteres;
    };
    std::vector<entree> entrees;
    int32_t nb = gen_nb(gen_navigation);
    for (int32_t i = 0; i < nb; ++i) {
        gen_navigation_ligne n = gen_lire<gen_navigation_ligne>(gen_navigation, i);
        if (n.module != module || n.fenetre != fenetre || n.action_source != f.action) continue;
        if (n.module_cible < 0 || n.action_cible < 0 || n.action_cible >= gen_nb(gen_action)) continue;
        gen_action_ligne a = gen_lire<gen_action_ligne>(gen_action, n.action_cible);
        int32_t cible = -1;
        for (int32_t j = 0; j < gen_nb(gen_fenetre) && cible < 0; ++j) {
            gen_fenetre_ligne w = fenetre_lire(j);
            if (w.action == n.action_cible && w.genre == a.genre) cible = j;
        }
        if (cible < 0) continue;
        entree e;
        e.nom = prefixe_de(a.module) + "_" + fenetre_lire(cible).table_nom_code;
        int32_t ca[11], fa[11], cb[11], fb[11];
        int nc = champs_jointure_trouver(fenetre, cible, ca, fa, cb, fb);
        for (int k = 0; k < nc; ++k) {
            const char* guillemet = fa[k] >= 0 && champ_lire(fa[k]).classe_type == 1 ? " " : "'";
            if (k) e.criteres += "\"&\" & Chr(34) & \" AND \" & Chr(34) & \"& \"";
            /* The target form is filtered on its column, the value read from this form's. */
            e.criteres += pb_formater("& Chr(34) & \"%s =%s\" & Chr(34) & \" & Me!", c_colonne_sql(cb[k]).c_str(), guillemet);
            e.criteres += pb_formater("%s &\"  & Chr(34) & \"%s\"", c_colonne_sql(ca[k]).c_str(), guillemet);
        }
        e.criteres += nc ? " & Chr(34)" : "& Chr(34) & Chr(34)";
        entrees.push_back(e);
    }
    if (entrees.empty()) return 0;
    const char* section = entete ? "acHeader" : "acDetail";
    int32_t largeur = c_largeur_libelle > 10 ? c_largeur_libelle : 10;
    std::string source;
    for (size_t i = 0; i < entrees.size(); ++i) {
        if (i) source += pb_parametres.list_separator;
        source += entrees[i].nom;
    }
    const char* type_source = std::strcmp(pb_parametres.access_language, "F") == 0 ? "Liste valeurs" : "Value List";
    c_ecrire(pb_formater(c_lignes({958}).c_str(), section, int32_t(float(largeur) * c_largeur_car), type_source,
                        c_basic_texte(source.c_str()).c_str(), section));
    c_ecrire(c_lignes({959}));
    const std::string ligne = c_lignes({960});
    for (const entree& e : entrees) c_ecrire(pb_formater(ligne.c_str(), e.nom.c_str(), e.nom.c_str(), e.criteres.c_str()));
    c_ecrire(c_lignes({961}));
    return 1;
}

int champ_valeur_defaut(int32_t champ, int32_t classe_type, char* texte)
{
    texte[0] = 0;
    bool examine = false;
    int32_t nb = gen_nb(gen_regle_champ);
    for (int32_t i = 0; i < nb; ++i) {
        gen_regle_champ_ligne r = gen_lire<gen_regle_champ_ligne>(gen_regle_champ, i);
        if (r.champ != champ || r.code != 2) continue;
        examine = true;
        str_ncpy(g_pb.ctx, texte, r.texte, sizeof r.texte);
        if (valeur_defaut_normaliser(texte, classe_type)) return 1;
    }
    texte[0] = 0;
    return examine ? 1 : 0;
}

int domaine_valeur_comparer(const void* a, const void* b)
{
    return str_compare(g_pb.ctx, static_cast<const gen_domaine_valeur_ligne*>(a)->valeur,
                       static_cast<const gen_domaine_valeur_ligne*>(b)->valeur, STR_EXACT, 0);
}
