/*
** modeller/shell/voisins_modelfile.cpp  --  stand-ins of the model-file subsystem
**
** The least of what the shell relies on from model files and schemas that
** modeller/modelfile/ does not hold yet: File > Open's dialog and a few
** attribute and text services.  The program-error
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

void message_montrer(const std::string& texte)
{
    if (gui_sans_ecran()) {
        std::fprintf(stderr, "qor: %s\n", texte.c_str());
        return;
    }
    std::string titre = shell::liste(LISTE_PRODUIT, 3);
    dlg_alerte2(qor_ctx(), titre.c_str(), texte.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
}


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
