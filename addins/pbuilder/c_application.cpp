/*
** addins/pbuilder/c_application.cpp  --  one application generation run: windows, forms, module procedures
**
** After the application pass has filled the generation tables, the run
** registers the lookup links of the action windows, writes one MS Access
** form procedure per window of each chosen module, the optional global
** functions and PowerBuilder frame, and the procedures that create every
** form and the menu form.  It owns the text buffers the generators share
** and the register of generated objects, which the module procedures read
** back; both are released on every path, an error of a generator included.
**
** Interface (pb_int.h):  application_generer, objet_enregistrer, the run's buffers,
**                        objets_generes, gen_format_decimal, gen_pb_version
** Calls:      the generators (c_formulaire.cpp, c_procedures.cpp, b2_*, and those
**             still standing in), platform/base (memory, vectors, progress)
*/
#include "addins/pbuilder/c_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>

char* gen_tampon_rsfm = nullptr;
char* gen_tampon_edfm = nullptr;
char* gen_tampon_buf1 = nullptr;
char* gen_tampon_buf2 = nullptr;
char* gen_tampon_buf3 = nullptr;
char* gen_noms_run[6] = {};
char gen_format_decimal[9] = "#,##0.00";
int32_t gen_pb_version = 0;
hmem objets_generes = 0;

namespace {

constexpr size_t NOM_FORME_MAX = 38;
constexpr int32_t MODULE_MODELE = 9999;

/* The buffers of one run, taken in order and released in reverse on every
** path. */
class tampons_run {
public:
    bool prendre()
    {
        static const uint32_t grands[5] = {tag4("RSFM"), tag4("EDFM"), tag4("BUF1"), tag4("BUF2"), tag4("BUF3")};
        char** cellules[5] = {&gen_tampon_rsfm, &gen_tampon_edfm, &gen_tampon_buf1, &gen_tampon_buf2, &gen_tampon_buf3};
        for (int i = 0; i < 5; ++i)
            if (!prendre_un(grands[i], GEN_TAMPON_FORME, cellules[i])) return false;
        static const uint32_t noms[6] = {tag4("S001"), tag4("S002"), tag4("S003"),
                                         tag4("S004"), tag4("S005"), tag4("S006")};
        for (int i = 0; i < 6; ++i)
            if (!prendre_un(noms[i], GEN_TAMPON_NOM, &gen_noms_run[i])) return false;
        return true;
    }
    ~tampons_run()
    {
        contexte_module* c = g_pb.ctx;
        for (size_t i = nb_; i-- > 0;) {
            /* A generator may have left a lock of its own on a buffer. */
            while (mm_entree_vivante(poignees_[i]) && mm_entree_vivante(poignees_[i])->verrous > 0)
                mm_unlock(c, poignees_[i]);
            mm_decr_refc(c, poignees_[i]);
        }
    }

private:
    bool prendre_un(uint32_t tag, size_t taille, char** cellule)
    {
        hmem h = 0;
        try {
            h = mm_alloc(g_pb.ctx, tag, taille, 1);
            if (!h) return false;
            poignees_[nb_++] = h;
            *cellule = static_cast<char*>(mm_lock(g_pb.ctx, h));
        } catch (const erreur_qor&) {
            return false;
        }
        return *cellule != nullptr;
    }
    hmem poignees_[11] = {};
    size_t nb_ = 0;
};

/* The register lives for the run. */
struct registre_run {
    registre_run() { vec_allouer(g_pb.ctx, &objets_generes, 0, sizeof(objet_genere), 64, 16); }
    ~registre_run()
    {
        vec_liberer(g_pb.ctx, objets_generes);
        objets_generes = 0;
    }
};

void progresser(int32_t pas)
{
    for (int32_t i = 0; i < pas; ++i) progress_cmd(g_pb.ctx, PROGRESS_AVANCER, 1);
}

gen_module_ligne module_lire(int32_t m) { return gen_lire<gen_module_ligne>(gen_module, m); }
gen_action_ligne action_lire(int32_t a) { return gen_lire<gen_action_ligne>(gen_action, a); }

/* A module the user did not choose carries "/" before its prefix. */
bool choisi(const gen_module_ligne& m) { return m.prefixe[0] != '/'; }

std::vector<int32_t> actions_de(int32_t module)
{
    std::vector<int32_t> v;
    int32_t nb = gen_nb(gen_action);
    for (int32_t a = 0; a < nb; ++a)
        if (action_lire(a).module == module) v.push_back(a);
    return v;
}

std::vector<int32_t> fenetres_de(int32_t module, int32_t action)
{
    std::vector<int32_t> v;
    int32_t nb = gen_nb(gen_fenetre);
    for (int32_t w = 0; w < nb; ++w) {
        gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, w);
        if (f.module == module && f.action == action && f.table != -1) v.push_back(w);
    }
    return v;
}

std::string nom_forme(const char* prefixe, const char* table, bool recherche)
{
    std::string n = pb_formater(recherche ? "%s_%s_Lup" : "%s_%s", prefixe, table);
    if (n.size() > NOM_FORME_MAX) n.resize(NOM_FORME_MAX);
    return n;
}

void fenetre_enregistrer(int32_t genre, int32_t m, int32_t a)
{
    objet_enregistrer(genre, pb_formater("w_%d_%d", m + 1, a + 1).c_str(),
                      pb_formater("w_%s_%s", module_lire(m).prefixe, action_lire(a).nom).c_str());
}

/* Step 2: the PowerBuilder windows of the actions register their lookups. */
void fenetres_actions(int32_t nb_modules)
{
    for (int32_t m = 0; m < nb_modules; ++m) {
        gen_module_ligne mod = module_lire(m);
        if (!choisi(mod)) {
            progresser(5);
            continue;
        }
        champ_proprietes_lire(mod.schema, m);
        int32_t pas = 0;
        for (int32_t a : actions_de(m)) {
            if (fenetres_de(m, a).empty()) continue;
            gen_action_ligne act = action_lire(a);
            if (act.genre == 4) fenetre_appel_generer(act.mode, 0, m, a);
            else if (act.genre == 1 || act.genre == 2) fenetre_action_generer(m, a, act.genre);
            if (act.genre == 1 || act.genre == 2 || act.genre == 4) fenetre_enregistrer(act.genre == 4 ? 27 : 20, m, a);
            if (pas < 4) {
                progresser(1);
                ++pas;
            }
        }
        progresser(4 - pas);
    }
}

/* Step 3: the lookup windows; whether a module was chosen at all. */
bool fenetres_recherche(int32_t nb_modules)
{
    bool un = false;
    for (int32_t m = 0; m < nb_modules; ++m) {
        gen_module_ligne mod = module_lire(m);
        if (!choisi(mod)) continue;
        un = true;
        champ_proprietes_lire(mod.schema, m);
        for (int32_t a : actions_de(m)) {
            gen_action_ligne act = action_lire(a);
            if (act.genre != 5) continue;
            fenetre_appel_generer(act.mode, 1, m, a);
            fenetre_enregistrer(26, m, a);
        }
        progresser(1);
    }
    return un;
}

/* Step 4: one MS Access form per window of each chosen module. */
void formulaires(int32_t nb_modules)
{
    for (int32_t m = 0; m < nb_modules; ++m) {
        gen_module_ligne mod = module_lire(m);
        if (!choisi(mod)) continue;
        champ_proprietes_lire(mod.schema, m);
        for (int32_t a : actions_de(m))
            for (int32_t w : fenetres_de(m, a)) {
                acces_formulaire_generer(m, w);
                gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, w);
                objet_enregistrer(40, pb_formater("d_%d_%d", m + 1, w + 1).c_str(),
                                  nom_forme(mod.prefixe, f.table_nom_code, f.genre == 5).c_str());
            }
        progresser(1);
    }
}

/* Step 6: the entries of the MS Access menu form. */
void entrees_menu(int32_t nb_modules)
{
    for (int32_t m = 0; m < nb_modules; ++m) {
        gen_module_ligne mod = module_lire(m);
        if (!choisi(mod)) continue;
        for (int32_t a : actions_de(m)) {
            gen_action_ligne act = action_lire(a);
            if (act.genre == 5) continue;
            /* The module's first highlighted window, whichever action opens it. */
            int32_t nb = gen_nb(gen_fenetre);
            for (int32_t w = 0; w < nb; ++w) {
                gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, w);
                if (f.module != m || f.table == -1 || f.mode == 0) continue;
                objet_enregistrer(act.mode ? 30 : 0, act.titre, nom_forme(mod.prefixe, f.table_nom_code, false).c_str());
                break;
            }
        }
    }
    progresser(1);
}

}  // namespace

void objet_enregistrer(int32_t genre, const char* nom_court, const char* nom_objet)
{
    objet_genere o{};
    str_ncpy(g_pb.ctx, o.nom_court, nom_court, sizeof o.nom_court);
    str_ncpy(g_pb.ctx, o.nom_objet, nom_objet, sizeof o.nom_objet);
    o.genre = genre;
    vec_inserer(g_pb.ctx, objets_generes, -1, &o, 1);
}

void application_generer(const char* /* fichier */)
{
    tampons_run tampons;
    if (!tampons.prendre()) return;
    gen_pb_version = pb_version_lire();
    std::memcpy(gen_format_decimal, "#,##0.00", sizeof gen_format_decimal);
    if (std::strlen(cnx_systeme) < 2) str_ncpy(g_pb.ctx, cnx_systeme, "WATCOM", sizeof cnx_systeme);
    str_lower(g_pb.ctx, nom_application);
    registre_run registre;

    const int32_t nb_modules = gen_nb(gen_module);
    fenetres_actions(nb_modules);
    const bool un_module = fenetres_recherche(nb_modules);
    formulaires(nb_modules);
    if (gen_opt_fonctions) {
        domaines_valider_generer();
        contraintes_fonctions_generer();
        fonctions_calcul_generer(MODULE_MODELE);
    }
    progresser(1);
    entrees_menu(nb_modules);
    if (gen_opt_menu) cadre_application_generer(un_module ? 1 : 0);
    menu_acces_generer();
    formulaires_acces_generer();
    if (gen_opt_regles) regles_acces_generer();
}
