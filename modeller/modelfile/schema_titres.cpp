/*
** modeller/modelfile/schema_titres.cpp  --  hierarchy order, diagram titles, the diagrams of new objects
**
** Small services many commands share around the schema hierarchy: the order
** of two schemas (a schema before its sub-schemas, brothers by name and
** version), the title a diagram window takes from its schema (the path and
** the marks that the schema is not verified or has generated foreign keys),
** which diagrams of a schema receive the graphic objects of a new occurrence,
** and on which side of its connector a direction starts.
**
** Interface (schema_op.h):  schemas_comparer, diagramme_titre_former, diagramme_titre_marque,
**                           occ_nouveau_marque, voisins_modifies_traiter, occ_meme_origine
*/
#include "modeller/modelfile/schema_op.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/voisins.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const cpt::ref_comp DIAGRAMME{"diagramme"};
const cpt::ref_attr SU{"repres_velq", "le_repres_velq_su"}, DIAGRAMMES{"repres_velq", "les_diagramme"},
    NOM_LOCAL{"repres_velq", "s_nom_local"}, VERS_LOCAL{"repres_velq", "s_vers_local"},
    VERIFIE{"repres_velq", "s_est_verifie"}, CLE_GENEREE{"repres_velq", "s_cle_genere"},
    D_SCHEMA{"diagramme", "le_repres_velq"}, AJOUTER{"diagramme", "s_ajouter_rg"},
    DIR_CONNECTEUR{"direction", "le_connecteur"}, DIR_TABLE{"direction", "le_table"},
    PAIRES{"connecteur", "les_rel_coln"}, COLONNE1{"rel_coln", "le_colonne1"}, COL_TABLE{"colonne", "le_table"};

constexpr uint32_t LISTE_PRODUIT = 21002, ENTREE_CHEMIN_MARQUES = 9, ENTREE_MARQUES = 10;
/* The mark of a schema not verified. */
constexpr int32_t CHAINE_NON_VERIFIE = 23118;
constexpr size_t CHEMIN_MAX = 120, MARQUE_MAX = 6, SUFFIXE_MAX = 20;
/* A schema tree is shallow: the bound only stops a loop a damaged model could hold. */
constexpr int PROFONDEUR_MAX = 1000;

contexte_module* ctx() { return qor_ctx(); }

bool parent(bd_base* base, const ii& s, ii* p)
{
    ii x{};
    if (!cpt::lien(base, &s, SU(), &x)) return false;
    *p = x;
    return true;
}

bool meme(const ii& a, const ii& b) { return ii_est_nul(&a) == ii_est_nul(&b) && (ii_est_nul(&a) || a.objet == b.objet); }

/* The first `n` characters of `t`: the limits of a title count letters, and a
** cut inside one would leave no text. */
std::string coupe(std::string t, size_t n)
{
    const char* fin = str_car_fin(ctx(), t.c_str(), n);
    t.resize(size_t(fin - t.c_str()));
    return t;
}

std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* lien)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, occ, lien, &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

/* Two sub-schemas of one parent (or two roots) in the order of their local
** names, then versions, each compared as its type orders it. */
int freres_comparer(bd_base* base, const ii& a, const ii& b)
{
    for (const meta_attr* attr : {NOM_LOCAL(), VERS_LOCAL()}) {
        bd_valeur va{}, vb{};
        bdut_consulter(base, &a, attr, &va);
        bdut_consulter(base, &b, attr, &vb);
        const int c = bd_compare(base->ctx, &va, &vb);
        bd_mem_incr_decr(base->ctx, &va, 0);
        bd_mem_incr_decr(base->ctx, &vb, 0);
        if (c) return c;
    }
    return 0;
}

}  // namespace

int schemas_comparer(bd_base* base, const ii* a, const ii* b)
{
    ii racine{};
    const int da = schema_racine_get(base, &racine, a), db = schema_racine_get(base, &racine, b);
    if (std::min(da, db) == 0) return da - db;
    ii x = *a, y = *b;
    for (int n = da; n > db; --n) parent(base, x, &x);
    for (int n = db; n > da; --n) parent(base, y, &y);
    for (int n = 0; n < PROFONDEUR_MAX; ++n) {
        ii px{}, py{};
        const bool hx = parent(base, x, &px), hy = parent(base, y, &py);
        if (hx == hy && (!hx || meme(px, py))) break;
        x = px;
        y = py;
    }
    /* Brothers by their order; one schema under the other (the same schema
    ** once climbed) puts the upper first, so that a sort lists a tree
    ** depth first. */
    const int c = meme(x, y) ? 0 : freres_comparer(base, x, y);
    return c ? c : da - db;
}

void diagramme_titre_former(char* tampon, size_t taille, bd_base* base, const ii* diagramme, int marques)
{
    if (!taille) return;
    tampon[0] = 0;
    ii schema{};
    if (!base || !diagramme || ii_est_nul(diagramme) || ii_to_pmcomp(base, diagramme->objet) != DIAGRAMME() ||
        !cpt::lien(base, diagramme, D_SCHEMA(), &schema))
        return;
    contexte_module* c = ctx();
    /* Room for CHEMIN_MAX characters of four bytes each, then cut to that many characters. */
    char chemin_complet[4 * CHEMIN_MAX + 1] = "";
    schema_chemin_texte(base, &schema, chemin_complet, sizeof chemin_complet);
    const std::string chemin = coupe(chemin_complet, CHEMIN_MAX);
    std::string t = chemin;
    if (marques) {
        bool nul = false;
        const bool verifie = cpt::lire_entier(base, &schema, VERIFIE(), &nul) != 0 && !nul;
        const bool cles = cpt::lire_entier(base, &schema, CLE_GENEREE(), &nul) != 0 && !nul;
        const std::string marque = verifie ? std::string() : coupe(shell::chaine(CHAINE_NON_VERIFIE), MARQUE_MAX);
        std::string suffixe = marque;
        if (cles)
            suffixe = str_fmt_texte(c, shell::liste(LISTE_PRODUIT, ENTREE_MARQUES).c_str(), marque.c_str(),
                                    marques_noms(0));
        suffixe = coupe(suffixe, SUFFIXE_MAX);
        /* The trailing '-' tells the window title to join the marks without its dash. */
        if (!suffixe.empty() && t.empty()) t = suffixe + "-";
        else if (!suffixe.empty())
            t = str_fmt_texte(c, shell::liste(LISTE_PRODUIT, ENTREE_CHEMIN_MARQUES).c_str(), chemin.c_str(), suffixe.c_str());
    }
    str_ncpy(c, tampon, t.c_str(), taille);
}

void diagramme_titre_marque(char* tampon, size_t taille, const ii* diagramme)
{
    diagramme_titre_former(tampon, taille, data_base_courante(ctx()), diagramme, 1);
}

int occ_nouveau_marque(bd_base* base, const ii* diagramme)
{
    if (bd_log_get_statut(base, diagramme) == BD_STATUT_CREE) return 0;
    bool nul = false;
    const uint32_t v = cpt::lire_entier(base, diagramme, AJOUTER(), &nul);
    return nul || v ? 1 : 0;
}

void voisins_modifies_traiter(bd_base* base, const ii* schema, void* enregistrement, voisin_rappel test,
                              voisin_rappel action)
{
    /* A schema new in the transaction gets its diagrams' objects when they are made. */
    if (!schema || ii_est_nul(schema) || bd_log_get_statut(base, schema) == BD_STATUT_CREE) return;
    for (const ii& d : membres(base, schema, DIAGRAMMES())) {
        if (!occ_nouveau_marque(base, &d)) continue;
        if (test(base, enregistrement, &d) == 0) action(base, enregistrement, &d);
    }
}

int occ_meme_origine(bd_base* base, const ii* direction)
{
    ii connecteur{}, table{}, colonne{}, table_colonne{};
    if (!cpt::lien(base, direction, DIR_CONNECTEUR(), &connecteur)) return -1;
    const std::vector<ii> paires = membres(base, &connecteur, PAIRES());
    if (paires.empty()) return -1;
    cpt::lien(base, direction, DIR_TABLE(), &table);
    if (!cpt::lien(base, &paires.front(), COLONNE1(), &colonne) ||
        !cpt::lien(base, &colonne, COL_TABLE(), &table_colonne))
        return 0;
    return !ii_est_nul(&table) && table.objet == table_colonne.objet ? 1 : 0;
}
