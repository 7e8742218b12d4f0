/*
** repository/api/repi_lire.cpp  --  reading the value of an attribute word
**
** Called once per ATTR declaration and occurrence while a template runs
** (tens of thousands of times for a large schema): a path entry is a few
** link reads and one attribute read, with no lookup by name.
**
** Interface (repi.h):      repi_get_val
** Interface (repi_int.h):  repi_erreur
** Calls:                   bdut_join, bdut_consulter, bd_exec, bd_suivant, bd_fin, string list 1820
*/
#include "repository/api/repi_int.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstring>
#include <string>

namespace {

/* Longest concept name the message shows. */
constexpr size_t NOM_COMP_MAX = 32;

void lire_chemin(const repi* r, const repi_entree& e, bd_base* db, ii* occ, bd_valeur* sortie)
{
    uint32_t n = e.mot.chemin & REPI_CHEMIN_NB;
    if (n < 1 || n > 4) raise_erreur_avec_msg(db->ctx, ERR_PRECONDITION, "a path has 1 to 4 steps", e.nom);
    ii courant = *occ;
    for (uint32_t i = 0; i < n; i++) {
        auto a = static_cast<const meta_attr*>(repi_meta(r->metas, e.pas[i]));
        if (!a) raise_erreur_avec_msg(db->ctx, ERR_PRECONDITION, "no attribute at this step of the path", e.nom);
        const void* m = (i == 0 && (e.mot.chemin & REPI_CHEMIN_UNIQ)) ? static_cast<const void*>(a->pmattr_uniq) : a;
        if (i + 1 < n) {
            if (!bdut_join(db, &courant, m, &courant)) return;
        } else {
            bdut_consulter(db, &courant, m, sortie);
        }
    }
}

} // namespace

void repi_erreur(contexte_module* ctx, int32_t code, const char* genre, const char* nom, bd_base* db, const ii* occ)
{
    std::string comp;
    if (db && !ii_est_nul(occ)) {
        const meta_comp* c = ii_to_pmcomp(db, occ->objet);
        if (c && c->nom) comp.assign(c->nom, std::min(std::strlen(c->nom), NOM_COMP_MAX));
    }
    char format[512];
    sys_get_str_ind2(ctx, nullptr, format, sizeof format, REPI_LISTE_MESSAGES, 0);
    int32_t haut = code / 256, bas = code & 0xFF;
    std::string texte;
    const void* args[] = {&haut, &bas, genre, nom ? nom : "", comp.c_str()};
    str_fmt_ajouter(ctx, texte, format, args, 5);
    raise_erreur_avec_msg(ctx, code, texte.c_str());
}

void repi_get_val(repi* r, int32_t fno, bd_base* db, ii* occ, bd_valeur* sortie)
{
    contexte_module* ctx = db->ctx;
    sortie->flags |= BD_VAL_NUL;
    const char* nom = nullptr;
    try {
        erreur_cadre cadre(ctx);
        if (!r || fno < 0 || fno >= r->nb_attributs)
            raise_erreur_avec_msg(ctx, REPI_ERR_FNO, "no attribute word of that number");
        const repi_entree& e = r->attributs[fno];
        nom = e.nom;
        switch (e.pas[0]) {
        case REPI_PROGRAMME: {
            /* The value a run reads is the run's until it ends: the caller gets its own. */
            bd_programme* run = bd_exec(db, e.mot.programme, occ, sortie);
            bd_run_garde garde(run);
            if (run && bd_suivant(run) && !(sortie->flags & BD_VAL_NUL)) bd_mem_incr_decr(ctx, sortie, 1);
            else sortie->flags |= BD_VAL_NUL;
            break;
        }
        case REPI_RAPPEL: {
            auto f = reinterpret_cast<repi_attr_rappel>(e.mot.fonction);
            uint32_t parametres = (uint32_t(uint16_t(e.pas[1])) << 16) | uint16_t(e.pas[2]);
            f(db, occ, r->metas, sortie, parametres, r->user);
            break;
        }
        default:
            lire_chemin(r, e, db, occ, sortie);
        }
    } catch (const erreur_qor& err) {
        repi_erreur(ctx, err.code, "ATTR", nom, db, occ);
    }
}
