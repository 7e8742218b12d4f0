/*
** modeller/shell/voisins_modelfile.cpp  --  stand-ins of the model-file subsystem
**
** The least of what the shell relies on from model files and schemas that
** modeller/modelfile/ does not hold yet: File > Open's dialog, schema
** hierarchy walks, and a few attribute and text services.  The program-error
** display, the work database, opening a model file and the passwords are
** modeller/modelfile/'s.  Each function here is replaced by its own.
*/
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"

#include <cstdio>
#include <cstring>

namespace {


void enfants(bd_base* base, const ii* occ, const char* c, const char* lien, std::vector<ii>& sortie)
{
    ii_enum e;
    ii x{};
    ii_enum_debut(base, &e, 0, occ, shell::attr(c, lien), &x);
    while (ii_enum_suivant(&e)) sortie.push_back(x);
    ii_enum_fin(&e);
}

void schema_parcourir(bd_base* base, const ii* schema, int profondeur, uint32_t flags, hierarchie_rappel rappel,
                      void* donnees)
{
    if (flags & 2) rappel(base, schema, profondeur, donnees);
    if (flags & 4) {
        std::vector<ii> diagrammes;
        enfants(base, schema, "repres_velq", "les_diagramme", diagrammes);
        for (const ii& d : diagrammes) rappel(base, &d, profondeur, donnees);
    }
    if (flags & 8) return;
    std::vector<ii> sous;
    enfants(base, schema, "repres_velq", "les_repres_velq_so", sous);
    for (const ii& s : sous) schema_parcourir(base, &s, profondeur + 1, flags, rappel, donnees);
}

}  // namespace

void message_montrer(const std::string& texte)
{
    if (gui_sans_ecran()) {
        std::fprintf(stderr, "qor: %s\n", texte.c_str());
        return;
    }
    std::string titre = shell::liste(LISTE_PRODUIT, 3);
    dlg_alerte2(qor_ctx(), titre.c_str(), texte.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
}



void struct_constantes_init() {}

int schema_racine_get(bd_base* base, ii* racine, const ii* schema)
{
    const meta_attr* su = shell::attr("repres_velq", "le_repres_velq_su");
    *racine = *schema;
    int niveaux = 0;
    ii parent{};
    /* A schema tree is shallow; the bound only stops a loop a damaged model could hold. */
    while (niveaux < 1000 && bdut_join(base, racine, su, &parent)) {
        *racine = parent;
        ++niveaux;
    }
    return niveaux;
}

void hierarchie_parcourir_occ(bd_base* base, const ii* occ, uint32_t flags, hierarchie_rappel rappel, void* donnees)
{
    if (ii_to_pmcomp(base, occ->objet) == shell::comp("projet")) {
        if (flags & 1) rappel(base, occ, 0, donnees);
        std::vector<ii> schemas;
        enfants(base, occ, "projet", "les_repres_velq", schemas);
        const meta_attr* su = shell::attr("repres_velq", "le_repres_velq_su");
        for (const ii& s : schemas)
            if (shell::est_nul(base, &s, su)) schema_parcourir(base, &s, 1, flags, rappel, donnees);
        return;
    }
    schema_parcourir(base, occ, 1, flags, rappel, donnees);
}

int attr_copier_si_nul(bd_base* base, const ii* occ, const meta_attr* a, const ii* autre)
{
    if (!shell::est_nul(base, occ, a)) return 0;
    if (!autre || ii_est_nul(autre)) return 1;
    bd_valeur v{};
    bdut_consulter(base, autre, a, &v);
    if (v.flags & BD_VAL_NUL) return 1;
    v.flags &= ~uint32_t(BD_VAL_CHANGE);
    bdut_modifier(base, occ, a, &v);
    return 0;
}

hmem chaine_concatener(contexte_module* ctx, hmem a, hmem b)
{
    auto texte = [&](hmem h) -> std::string { return h ? static_cast<const char*>(mm_ptr(ctx, h)) : ""; };
    std::string t = texte(a) + texte(b);
    hmem h = mm_alloc(ctx, tag4("TCHN"), t.size() + 1, 0);
    std::memcpy(mm_ptr(ctx, h), t.c_str(), t.size() + 1);
    return h;
}

int schema_ordre(bd_base* base, const ii* a, const ii* b)
{
    if (ii_est_nul(a) || ii_est_nul(b)) return ii_est_nul(a) - ii_est_nul(b);
    const meta_comp* schema = shell::comp("repres_velq");
    /* A damaged model can name something else as an entry's schema: it sorts apart. */
    if (ii_to_pmcomp(base, a->objet) != schema || ii_to_pmcomp(base, b->objet) != schema)
        return (ii_to_pmcomp(base, a->objet) != schema) - (ii_to_pmcomp(base, b->objet) != schema);
    const meta_coll* cle = bd_find_pmcoll_type_ordre(base->ctx, schema, 1, 2);
    return cle ? bdut_pmcoll_compare(base, a, b, cle) : 0;
}

int modele_upgrade_requis(bd_base*, const ii*) { return 0; }
void schema_portees_reecrire(bd_base*, const ii*) {}
