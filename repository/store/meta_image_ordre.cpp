/*
** repository/store/meta_image_ordre.cpp  --  orders of concepts and attributes for lists, transfers, reports
**
** Sorts of a few hundred records at most (141 concepts, the attributes of
** one concept), run when a list or a report is built.  A display label is
** entry 0 of the string list numbered by the record's `no_ressource`, in the
** caller's module, at most 241 bytes; labels compare as a user reads them,
** without regard to letter case.
**
** Interface (meta_image_ordre.h):  the comparators listed there
** Calls:  platform/base (sys_str, str)
*/
#include "repository/store/meta_image_ordre.h"
#include "repository/store/meta_image.h"

#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <cstring>

namespace {

const meta_comp& comp(const void* e) { return **static_cast<const meta_comp* const*>(e); }
const meta_attr& attr(const void* e) { return **static_cast<const meta_attr* const*>(e); }
const meta_attr_ordres& ordres(const void* e) { return *static_cast<const meta_attr_ordres*>(e); }

int signe(int v) { return (v > 0) - (v < 0); }

/* Never 0: equal keys keep no particular order. */
int par_nombre(uint32_t a, uint32_t b) { return a > b ? 1 : -1; }

int par_nom(const char* a, const char* b)
{
    return signe(std::strcmp(a ? a : "", b ? b : ""));   /* strcmp compares unsigned bytes */
}

uint32_t transfert(uint32_t tool_filter) { return (tool_filter >> 16) & 0xFF; }
uint32_t rapport(uint32_t tool_filter) { return tool_filter >> 24; }

int par_libelle(void* arg, uint16_t liste_a, uint16_t liste_b)
{
    contexte_module* ctx = static_cast<contexte_module*>(arg);
    char a[241], b[241];
    sys_get_str_ind2(ctx, ctx->module, a, sizeof a, liste_a, 0);
    sys_get_str_ind2(ctx, ctx->module, b, sizeof b, liste_b, 0);
    return signe(str_compare(ctx, a, b, STR_SANS_CASSE, 0));
}

int puis(int premier, int ensuite) { return premier ? premier : ensuite; }

} // namespace

int cmp_composantes_langue(const void* a, const void* b, void* ctx)
{
    return par_libelle(ctx, comp(a).no_ressource, comp(b).no_ressource);
}

int sort_pmcomp(const void* a, const void* b, void* ctx) { return cmp_composantes_langue(a, b, ctx); }

int cmp_composantes_nom(const void* a, const void* b) { return par_nom(comp(a).nom, comp(b).nom); }

int cmp_composantes_normal(const void* a, const void* b)
{
    uint32_t ta = transfert(comp(a).tool_filter), tb = transfert(comp(b).tool_filter);
    return puis(signe(int(ta) - int(tb)), cmp_composantes_nom(a, b));
}

int cmp_composantes_nu(const void* a, const void* b) { return par_nombre(comp(a).numero, comp(b).numero); }

int cmp_composantes_transfert(const void* a, const void* b)
{
    return par_nombre(transfert(comp(a).tool_filter), transfert(comp(b).tool_filter));
}

int cmp_composantes_rapport(const void* a, const void* b)
{
    return par_nombre(rapport(comp(a).tool_filter), rapport(comp(b).tool_filter));
}

int rap_sort_pmattr(const void* a, const void* b, void* ctx)
{
    uint32_t ra = rapport(attr(a).tool_filter), rb = rapport(attr(b).tool_filter);
    return puis(signe(int(ra) - int(rb)), cmp_attributs_langue(a, b, ctx));
}

int trf_sort_pmattr(const void* a, const void* b, void* ctx)
{
    uint32_t ta = transfert(attr(a).tool_filter), tb = transfert(attr(b).tool_filter);
    return puis(signe(int(ta) - int(tb)), cmp_attributs_langue(a, b, ctx));
}

int cmp_attributs_nom(const void* a, const void* b) { return par_nom(attr(a).nom, attr(b).nom); }

int cmp_attributs_langue(const void* a, const void* b, void* ctx)
{
    return par_libelle(ctx, attr(a).no_ressource, attr(b).no_ressource);
}

int cmp_attributs_nu(const void* a, const void* b) { return par_nombre(attr(a).numero, attr(b).numero); }

int cmp_attributs_normal(const void* a, const void* b) { return par_nombre(ordres(a).normal, ordres(b).normal); }

int cmp_attributs_transfert(const void* a, const void* b)
{
    return par_nombre(ordres(a).transfert, ordres(b).transfert);
}

int cmp_attributs_rapport(const void* a, const void* b) { return par_nombre(ordres(a).rapport, ordres(b).rapport); }
