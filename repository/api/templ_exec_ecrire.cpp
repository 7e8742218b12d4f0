/*
** repository/api/templ_exec_ecrire.cpp  --  a template run's result written out
**
** The writer walks a result once, linked results in place, and lays the
** text out: margins, line breaks that indent, columns.  Generated scripts
** are megabytes, so text goes out in pieces of tens of kilobytes, never
** value by value.
**
** Interface (templ_exec_int.h):  templ_ecrire
** Calls:                         es_ecrire, es_fin_ligne
*/
#include "repository/api/templ_exec_int.h"

#include "platform/base/es.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

/* Text goes to the stream in pieces of about this size: a script's values,
** blanks and line ends are a few bytes each. */
constexpr size_t TAMPON = 32768;

struct ecrivain {
    templ_exec_ctx& x;
    es_flux* flux;
    std::string tampon{};

    void vider()
    {
        if (tampon.empty()) return;
        es_ecrire(x.ctx, flux, tampon.data(), tampon.size());
        tampon.clear();
    }

    void ajouter(const char* p, size_t n)
    {
        tampon.append(p, n);
        if (tampon.size() >= TAMPON) vider();
    }

    void texte(const char* p, size_t n)
    {
        if (!n) return;
        ajouter(p, n);
        x.colonne += int32_t(n);
    }

    void repeter(char c, int32_t n)
    {
        if (n > 0) tampon.append(size_t(n), c);
        if (tampon.size() >= TAMPON) vider();
    }

    /* `n` columns of blanks, through tab stops when a tab width is set. */
    void blancs(int32_t n)
    {
        if (n <= 0) return;
        int32_t t = x.tabulation, reste = n;
        if (t > 0 && n >= t) {
            int32_t avant = x.colonne % t ? std::min(reste, t - x.colonne % t) : 0;
            repeter(' ', avant);
            reste -= avant;
            repeter('\t', reste / t);
            reste %= t;
        }
        repeter(' ', reste);
        x.colonne += n;
    }

    void ecrire(hmem h)
    {
        templ_expr_vue v = templ_res_vue(x, templ_resultat{h, true});
        size_t p = 0;
        for (uint16_t i = 0; i < v.nb; i++) {
            templ_item it = templ_expr_item(v, i);
            size_t pos = std::min<size_t>(it.position, v.longueur);
            if (pos > p) texte(v.texte + p, pos - p);
            p = std::max(p, pos);
            int32_t base = it.relatif ? x.marge : 0;
            switch (it.genre) {
            case TEMPL_I_RESULTAT:
                ecrire(hmem(it.decl));
                break;
            case TEMPL_I_MARGE:
                x.marge = std::max(0, base + it.nombre);
                break;
            case TEMPL_I_LIGNE:
                if (const char* fin = es_fin_ligne(flux)) ajouter(fin, std::strlen(fin));
                x.colonne = 0;
                blancs(base + it.nombre);
                break;
            case TEMPL_I_COLONNE:
                blancs(std::max(1, base + it.nombre - x.colonne));
                break;
            }
        }
        if (v.longueur > p) texte(v.texte + p, v.longueur - p);
    }
};

} // namespace

void templ_ecrire(templ_exec_ctx& x, es_flux* flux, const templ_resultat& r)
{
    x.marge = 0;
    x.colonne = 0;
    if (r.vide()) return;
    ecrivain e{x, flux};
    e.ecrire(r.h);
    e.vider();
}
