/*
** repository/api/bdvq_maj.cpp  --  a project's models as the browser lists them, and the data upgrade on connection
**
** A project's members are its component sets; the browser and the upgrade
** both keep only this program's top-level schemas (a sub-schema is listed
** under its super-schema, never beside it).  The upgrade walks every
** project once: one already marked updated is skipped with all its models,
** so a stopped upgrade resumes where it stopped.
**
** Interface (bdvq.h):  bdvq_donnees_mettre_a_jour
** Interface (bdvq_int.h):  bdvq_modele_accepter, bdvq_modeles_lister
** Calls:  enumerations, occurrence reads, chunks, named transactions, progress,
**         sql/multiuser (the storage's updated marks), platform/base (alerts)
*/
#include "repository/api/bdvq_int.h"

#include "repository/sql/multiuser/xvq.h"
#include "repository/store/data_base.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstring>

namespace {

/* Meta numbers of the membership and the model. */
constexpr uint32_t A_LES_REPRESENT = 1240, A_TYPE_ROLE = 2165, A_LE_ROLE = 2145, A_EST_DIAGRAMME = 1125,
                   A_LE_REPRES_SU = 22946;
constexpr uint32_t TYPE_SCHEMA = 1100;
enum : uint32_t { M_DROITS = 1, M_DEMANDE = 2, M_FINI = 3 };

const meta_attr* attribut(bd_base* base, const meta_comp* comp, uint32_t numero, uint32_t filtre)
{
    return comp ? bd_pmattr_from_numero_tf(base->ctx, comp, numero, filtre) : nullptr;
}

uint32_t mot(const bd_valeur& v)
{
    if (v.flags & BD_VAL_NUL || !v.type) return 0;
    uint32_t n = 0;
    std::memcpy(&n, v.octets, std::min<size_t>(sizeof n, v.type->longueur));
    return v.type->longueur == 2 ? (n & 0xFFFF) : v.type->longueur == 1 ? (n & 0xFF) : n;
}

/* The storage's updated mark of a chunk; a repository in memory has none. */
bool marque(bd_base* base, db_objet chunk)
{
    xvq_contexte* s = base->racine ? xvq_de(base->racine) : nullptr;
    return s && db_xvq_chunk_is_updated(s, xvq_chunk_cle(s, chunk));
}

void marquer(bd_base* base, db_objet chunk)
{
    if (xvq_contexte* s = base->racine ? xvq_de(base->racine) : nullptr)
        db_xvq_chunk_set_is_updated(s, xvq_chunk_cle(s, chunk));
}

/* One chunk through the program's upgrade: 1 done, 0 refused or failed. */
int chunk_mettre_a_jour(bd_base* base, const ii* projet, const ii* modele)
{
    contexte_module* ctx = base->ctx;
    bdvq_etat* e = bdvq_etat_de(ctx);
    /* The models this program lists are its own: another product's program upgrades them. */
    if (modele && e->params.produit[0] && std::strcmp(e->params.produit, "QOR") != 0) return 0;
    if (!e->params.mettre_a_jour) return 1;
    bdvq_maj_requete r{projet, modele, e->params.version_donnees, base, ctx};
    try {
        erreur_cadre cadre(ctx);
        bd_log_debut_nommer(base, "");
        e->params.mettre_a_jour(2, &r);
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& err) {
        if (bdvq_process_db_error(ctx, err.code, nullptr)) return 0;
        throw;
    }
    return 1;
}

} // namespace

int bdvq_modele_accepter(bd_base* base, const ii* membre, db_objet* modele)
{
    *modele = 0;
    contexte_module* ctx = base->ctx;
    uint32_t f = bd_contexte_de(ctx)->tool_filter;
    const meta_comp* represent = base->pm.represent;
    const meta_comp* repres = base->pm.repres_velq;
    if (!represent || !repres || ii_est_nul(membre)) return 0;
    bd_valeur v{};
    bdut_consulter(base, membre, attribut(base, represent, A_TYPE_ROLE, f), &v);
    if (mot(v) != TYPE_SCHEMA) return 0;
    ii m{};
    if (!bdut_join(base, membre, attribut(base, represent, A_LE_ROLE, f), &m) || ii_est_nul(&m)) return 0;
    if (ii_to_pmcomp(base, m.objet) != repres) return 0;
    bd_valeur d{};
    bdut_consulter(base, &m, attribut(base, repres, A_EST_DIAGRAMME, f), &d);
    if (!mot(d)) return 0;
    /* A sub-schema hangs under its super-schema. */
    ii super{};
    if (const meta_attr* su = attribut(base, repres, A_LE_REPRES_SU, BD_FILTRE_TOUS);
        su && bdut_join(base, &m, su, &super) && !ii_est_nul(&super))
        return 0;
    *modele = m.objet;
    return 1;
}

void bdvq_modeles_lister(bd_base* base, const ii* projet, std::vector<db_objet>* modeles)
{
    contexte_module* ctx = base->ctx;
    bdvq_etat* e = bdvq_etat_de(ctx);
    uint32_t f = bd_contexte_de(ctx)->tool_filter;
    const meta_attr* lien = attribut(base, base->pm.projet, A_LES_REPRESENT, f);
    if (!lien || ii_est_nul(projet)) return;
    ii membre{};
    ii_enum en;
    ii_enum_debut(base, &en, 0, projet, lien, &membre);
    if (e->prepare && e->tri_membres[0].attribut) ii_enum_sort(&en, e->tri_membres);
    while (ii_enum_suivant(&en)) {
        db_objet m = 0;
        if (bdvq_modele_accepter(base, &membre, &m)) modeles->push_back(m);
    }
    ii_enum_fin(&en);
}

int bdvq_donnees_mettre_a_jour(bd_base* base, uint32_t, uint16_t permis)
{
    contexte_module* ctx = base->ctx;
    if (!permis) {
        std::string t = str_fmt_texte(ctx, bdvq_texte(ctx, BDVQ_LISTE_CONNEXION, M_DROITS).c_str(), bdvq_famille(ctx));
        dlg_alerte2(ctx, "", t.c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
        return 0;
    }
    std::string q = bdvq_texte(ctx, BDVQ_LISTE_CONNEXION, M_DEMANDE);
    if (dlg_alerte2(ctx, "", q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) == REP_NON) return 0;

    bd_progress_garde progress(ctx, BDVQ_TXT_MISE_A_JOUR, 0, 0);
    std::vector<db_objet> projets;
    {
        ii p{};
        ii_enum en;
        ii_enum_debut(base, &en, II_ENUM_COMP, nullptr, base->pm.projet, &p);
        while (ii_enum_suivant(&en))
            if (!ii_est_nul(&p)) projets.push_back(p.objet);
        ii_enum_fin(&en);
    }
    int ok = 1;
    for (db_objet o : projets) {
        ii projet{};
        ii_poser(&projet, o);
        if (marque(base, o)) continue;
        if (!bd_add_ii_chunk2(base, &projet, 0)) {
            ok = 0;
            break;
        }
        if (chunk_mettre_a_jour(base, &projet, nullptr)) {
            marquer(base, o);
            std::vector<db_objet> modeles;
            bdvq_modeles_lister(base, &projet, &modeles);
            for (db_objet mo : modeles) {
                ii m{};
                ii_poser(&m, mo);
                if (!chunk_mettre_a_jour(base, nullptr, &m)) {
                    ok = 0;
                    break;
                }
                marquer(base, mo);
            }
        } else {
            ok = 0;
        }
        bd_remove_ii_chunk2(base, &projet, 0);
        if (!ok) break;
    }
    if (ok) {
        std::string t = bdvq_texte(ctx, BDVQ_LISTE_CONNEXION, M_FINI);
        dlg_alerte2(ctx, "", t.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
    }
    return ok;
}
