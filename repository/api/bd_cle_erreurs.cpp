/*
** repository/api/bd_cle_erreurs.cpp  --  the developer listing of a database's error log
**
** Written through the trace output for whoever debugs a validation that
** failed: one block per entry, naming the occurrence by its key.  A
** handful of entries as a rule.
**
** Interface (bd.h):  bdut_err_duplicat, bdut_print_errors
** Calls:  bd_cle_coll.cpp (key texts), the error log (bd_log_erreurs), platform/base (vec, err_print)
*/
#include "repository/api/bd_occ_int.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <string>

namespace {

/* The label of a code the repository records; null for any other. */
const char* libelle(int32_t code)
{
    switch (code) {
    case 273: return "NULL pas permis";
    case 274: return "Card min.";
    case 275: return "Card max.";
    case 276: return "Invalid length";
    case 277: return "Invalid character";
    case 279: return "Duplicat";
    case 291: return "Out of range";
    default: return nullptr;
    }
}

std::string texte(contexte_module* ctx, hmem cle)
{
    char t[STR_TAILLE_VALEUR];
    bdut_coll_info_to_str(ctx, cle, t, sizeof t);
    return t;
}

} // namespace

uint32_t bdut_err_duplicat(bd_base* base, const meta_coll* coll)
{
    data_base_switch(base);
    hmem log = bd_log_erreurs(base, 0);
    uint32_t n = log ? vec_get_nb(base->ctx, log) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const auto* e = static_cast<const bd_erreur*>(vec_get_ptr(base->ctx, log, i));
        if (e->code == BD_ERR_DOUBLON && e->collection == coll) return 1;
    }
    return 0;
}

void bdut_print_errors(bd_base* base)
{
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    hmem log = bd_log_erreurs(base, 0);
    uint32_t n = log ? vec_get_nb(ctx, log) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        bd_erreur e = *static_cast<const bd_erreur*>(vec_get_ptr(ctx, log, i));
        const char* titre = libelle(e.code);
        if (!titre) {
            /* The program's own codes may carry the procedure that words them. */
            if (auto f = reinterpret_cast<bd_erreur_fmt>(e.valeur2)) {
                char t[STR_TAILLE_VALEUR] = {};
                f(&e, t, sizeof t, 0);
                t[sizeof t - 1] = 0;
                err_print(ctx, "%s\n", t);
                continue;
            }
            titre = "????????";
        }
        err_print(ctx, "    %s pour %s.", titre, e.feuille && e.feuille->nom ? e.feuille->nom : "");
        if (e.attribut) {
            err_print(ctx, "%s", e.attribut->nom ? e.attribut->nom : "");
        } else if (e.collection) {
            err_print(ctx, "(");
            const char* prefixe = "";
            for (const meta_attr_coll* m : e.collection->ppmattr_coll) {
                if (!m->ordre_tri || !m->pmattr) continue;
                err_print(ctx, "%s%s", prefixe, m->pmattr->nom ? m->pmattr->nom : "");
                prefixe = ", ";
            }
            err_print(ctx, " (%s)", texte(ctx, e.cle_collection ? e.cle_collection : e.cle).c_str());
            err_print(ctx, " vs (%s))", texte(ctx, e.autre_cle).c_str());
        } else {
            err_print(ctx, "*");
        }
        err_print(ctx, " (%s)\n", texte(ctx, e.cle).c_str());
    }
    err_flush(ctx);
}
