/*
** modeller/shell/attr_texte_joindre.cpp  --  a text attribute merged from one occurrence into another
**
** When two occurrences become one (common items joined, a copy onto an
** existing occurrence), their notices must not lose either text: the target
** keeps its text, a line break, then the source's.  Equal texts are not
** repeated, and a merge that would pass 32000 bytes is not made.
**
** Interface (chaines.h):  attr_texte_joindre
*/
#include "modeller/shell/chaines.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "repository/api/bdvq.h"

#include "platform/base/mm.h"

#include <cstring>

namespace {

constexpr size_t FUSION_MAX = 32000;

hmem handle_de(const bd_valeur& v)
{
    hmem h = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(&v), sizeof h);
    return h;
}

}  // namespace

void attr_texte_joindre(bd_base* base, const ii* source, const ii* cible, const meta_attr* attr,
                        const meta_attr* attr_source)
{
    contexte_module* ctx = base->ctx;
    hmem fin_ligne = chaines_fin_ligne(ctx);
    if (!attr_source) attr_source = attr;
    bd_log_garde transaction(base, nullptr);
    bd_valeur vc{}, vs{};
    bdut_consulter(base, cible, attr, &vc);
    bdut_consulter(base, source, attr_source, &vs);
    a_la_sortie liberer([&] {
        bd_mem_incr_decr(ctx, &vc, 0);
        bd_mem_incr_decr(ctx, &vs, 0);
    });
    bool nulle_c = vc.flags & BD_VAL_NUL, nulle_s = vs.flags & BD_VAL_NUL;
    bool ecrire = false;
    bd_valeur nouvelle{};
    if (nulle_c && !nulle_s) {
        bd_bd_dupl(ctx, &nouvelle, &vs);
        nouvelle.type = attr->pmtype;
        bd_mem_incr_decr(ctx, &nouvelle, 1);
        ecrire = true;
    } else if (!nulle_c && !nulle_s && bd_compare(ctx, &vc, &vs) != 0) {
        hmem hc = handle_de(vc), hs = handle_de(vs);
        if (mm_get_size(ctx, hc) + mm_get_size(ctx, hs) < FUSION_MAX) {
            hmem debut = chaine_concatener(ctx, hc, fin_ligne);
            hmem tout = chaine_concatener(ctx, debut, hs);
            mm_decr_refc(ctx, debut);
            nouvelle.type = attr->pmtype;
            std::memcpy(bd_val(&nouvelle), &tout, sizeof tout);
            ecrire = true;
        }
    }
    if (ecrire) {
        nouvelle.flags &= ~uint32_t(BD_VAL_CHANGE | BD_VAL_NUL);
        bdut_modifier(base, cible, attr, &nouvelle);
    }
    erreur_cadre cadre(ctx);
    try {
        transaction.fin();
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        on_error_pop(ctx, &cadre);
        if (!bdvq_process_db_error(ctx, e.code, nullptr))
            raise_erreur_avec_msg(ctx, e.code, e.a.c_str(), e.b.c_str(), e.ou);
        cadre.remettre();
    }
}
