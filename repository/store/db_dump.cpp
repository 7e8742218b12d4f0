/*
** repository/store/db_dump.cpp  --  dump of the classes and their stored and memory-owning slots
**
** A diagnostic of the developer menu, through the trace output.
**
** Interface (db.h):  db_classes_print
** Calls:             platform/base (err_print)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <string>
#include <vector>

namespace {

// Prints the name and type of each slot in the vector; a null handle or a vector that cannot be
// viewed prints nothing.
void lister(db_contexte* ctx, db_objet liste)
{
    db_vec_vue v;
    if (!liste || !db_vec_voir(ctx, liste, &v)) return;
    std::vector<db_objet> slots(v.nb);
    // The handles are copied out so that the loop does not depend on the view while it calls back
    // into the store. The test avoids a memcpy on the null data of an empty vector.
    if (v.nb) std::memcpy(slots.data(), v.elems, size_t(v.nb) * 4);
    for (db_objet s : slots) {
        auto* c = db_rec<db_corps_slot>(ctx, s);
        std::string nom = db_hstring_texte(ctx, c->hname);
        err_print(ctx->ctx, "  %-20.20s %s\n", nom.c_str(), db_classe_nom(ctx, c->htype));
    }
}

} // namespace

void db_classes_print(db_contexte* ctx)
{
    db_objet courante = 0;
    // The enumeration reports each class through courante, which must stay alive until
    // db_enum_fin.
    db_objet e = db_calc_all_instance(ctx, 0, ctx->classes[DBC_CLASS], &courante);
    db_objet c_atom = ctx->classes[DBC_C_ATOM];
    while (db_enum_suivant(ctx, e)) {
        db_objet classe = courante;
        // Atoms are skipped: their own class is C_ATOM.
        if (db_class_is_a(ctx, db_obj_classe(ctx, classe), c_atom)) continue;
        db_pfns* t = db_classe_pfns(ctx, classe);
        if (t && db_pf_delta(t)) continue;
        std::string nom = db_classe_nom(ctx, classe);
        err_print(ctx->ctx, "%-28.28s\n", nom.c_str());
        db_corps_classe* c = db_classe_corps(ctx, classe);
        if (!c->hs_hvec_xxx) {
            err_print(ctx->ctx, "  Would enum all anchors\n");
            continue;
        }
        // Both handles are read before any listing, so c is not needed after the calls made by
        // lister.
        db_objet base = c->hvec_slot_base, wam = c->hvec_slot_wam;
        err_print(ctx->ctx, " HVEC_SLOT_BASE\n");
        lister(ctx, base);
        err_print(ctx->ctx, " HVEC_SLOT_WAM\n");
        lister(ctx, wam);
    }
    db_enum_fin(ctx, e);
}
