/*
** addins/pbuilder/pb_dialogue.cpp  --  the main dialog 23201 and what Validate owns
**
** Four buttons: Setup Environment, Validate, Generate... and Close.  The
** commands run inside the dialog's item handler, so an error they raise
** goes on to the program's frames; the blocks locked while an item is
** handled are unlocked on that path too.  Validate builds the record the
** checks fill (validation_ctx), opens the report the user names, and says
** "Validation completed. Schema is correct." only when the report closed
** well and nothing was found.
**
** Interface (pb_int.h):  pb_dlg_ouvrir, pb_dlg_exec, pb_generer, pb_valider,
**     validation_noms_preparer, composants_codes, validation_rapport_ecrire_v
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"

#include <cstring>

composant_code composants_codes[PB_NB_COMPOSANTS_CODES];

namespace {

enum : int32_t { IT_GENERER = 1, IT_FERMER = 2, IT_VALIDER = 4, IT_ENVIRONNEMENT = 5 };

constexpr uint32_t TAG_UNIF = 0x554E4946;   /* "UNIF" */
constexpr uint32_t TAG_FMSA = 0x464D5341;   /* "FMSA" */

/* The dialog's record: of its 244 bytes only the handle of the "FMSA" block is used. */
struct pb_dlg_etat {
    hmem fmsa;
    uint8_t reste[240];
};
static_assert(sizeof(pb_dlg_etat) == 244);

hmem etat_de(fenetre dlg) { return hmem(fen_get_data(dlg, 0)); }

/* Locks the record, its "FMSA" block and the add-in's block while an item is handled. */
struct verrous {
    hmem etat = 0, fmsa = 0, bloc = 0;
    explicit verrous(hmem h) : etat(h)
    {
        if (!etat) return;
        pb_dlg_etat* e = static_cast<pb_dlg_etat*>(mm_lock(g_pb.ctx, etat));
        fmsa = e->fmsa;
        if (fmsa) mm_lock(g_pb.ctx, fmsa);
        bloc = g_pb.bloc ? g_pb.bloc->bloc : 0;
        if (bloc) mm_lock(g_pb.ctx, bloc);
    }
    ~verrous()
    {
        if (bloc) mm_unlock(g_pb.ctx, bloc);
        if (fmsa) mm_unlock(g_pb.ctx, fmsa);
        if (etat) mm_unlock(g_pb.ctx, etat);
    }
};

ii schema_appelant()
{
    addin_appelant* a = pb_appelant();
    ii s{};
    if (a) s = a->repres;
    else s.flags = II_NUL;
    return s;
}

int item_traiter(fenetre dlg, int32_t item)
{
    verrous v(etat_de(dlg));
    switch (item) {
    case IT_GENERER:
        pb_generer(dlg, schema_appelant());
        return 1;
    case IT_FERMER:
        dlg_terminer(dlg);
        return 0;
    case IT_VALIDER:
        pb_valider(dlg, schema_appelant());
        return 1;
    case IT_ENVIRONNEMENT:
        environnement_preparer(pb_appelant());
        return 1;
    default:
        return 0;
    }
}

}  // namespace

int pb_dlg_ouvrir(fenetre parent)
{
    hmem etat = mm_alloc(g_pb.ctx, TAG_UNIF, sizeof(pb_dlg_etat), 1);
    intptr_t data = intptr_t(etat);
    fenetre dlg = 0;
    return dlg_creer2(g_pb.ctx, &dlg, parent, g_pb.module, PB_DLG_PRINCIPAL, DLG_MODAL, &pb_dlg_exec, sizeof data,
                      &data);
}

int pb_dlg_exec(fenetre dlg, fen_evt* e)
{
    switch (e->w[0]) {
    case EV_CREER: {
        int actif = g_pb.base != nullptr;
        dlg_enable_item(dlg, IT_VALIDER, actif);
        dlg_enable_item(dlg, IT_GENERER, actif);
        hmem etat = e->w[1] ? hmem(*reinterpret_cast<const intptr_t*>(e->w[1])) : 0;
        fen_set_data(dlg, 0, intptr_t(etat));
        if (etat) {
            pb_dlg_etat* p = static_cast<pb_dlg_etat*>(mm_lock(g_pb.ctx, etat));
            p->fmsa = mm_alloc(g_pb.ctx, TAG_FMSA, 84, 1);
            mm_unlock(g_pb.ctx, etat);
        }
        return 1;
    }
    case EV_ITEM:
        return item_traiter(dlg, int32_t(e->w[1]));
    case EV_FERMER:
        dlg_terminer(dlg);
        return 1;
    case EV_DETRUIRE: {
        hmem etat = etat_de(dlg);
        if (!etat) return 1;
        pb_dlg_etat* p = static_cast<pb_dlg_etat*>(mm_lock(g_pb.ctx, etat));
        hmem fmsa = p->fmsa;
        p->fmsa = 0;
        mm_unlock(g_pb.ctx, etat);
        if (fmsa) mm_decr_refc(g_pb.ctx, fmsa);
        mm_decr_refc(g_pb.ctx, etat);
        fen_set_data(dlg, 0, 0);
        return 1;
    }
    default:
        return 0;
    }
}

void pb_generer(fenetre, const ii& schema) { prototype_generer(&schema); }

void validation_noms_preparer()
{
    composants_codes[0] = {pb_attr("repres_velq", "les_colonne"), pb_attr("colonne", "nom_code"), 0};
    composants_codes[1] = {pb_attr("repres_velq", "les_table"), pb_attr("table", "nom_code"), 1};
    composants_codes[2] = {pb_attr("repres_velq", "les_direction"), pb_attr("direction", "nom_code"), 8};
    composants_codes[3] = {pb_attr("repres_velq", "les_index"), pb_attr("index", "nom_code"), 3};
}

void pb_valider(fenetre dlg, const ii& schema)
{
    validation_noms_preparer();
    validation_ctx v{};
    v.nb_erreurs = 1;
    v.schema = schema;
    v.projet.flags = II_NUL;
    v.sgbd.flags = II_NUL;
    bdut_join(g_pb.base, &v.schema, pb_attr("repres_velq", "le_projet"), &v.projet);
    bdut_join(g_pb.base, &v.schema, pb_attr("repres_velq", "le_sgbd"), &v.sgbd);
    v.dialogue = dlg;
    sys_get_str_ind2(g_pb.ctx, nullptr, v.titre, sizeof v.titre, PB_LISTE_VALIDER_PROGRAMME, 1);
    sys_get_str_ind2(g_pb.ctx, nullptr, v.texte, sizeof v.texte, PB_LISTE_VALIDER_PROGRAMME, 0);
    if (es_ouvrir2(g_pb.ctx, reinterpret_cast<void*>(intptr_t(dlg)), &v.rapport, ES_RAPPORT, 0x3801, nullptr,
                   v.texte) != 0) {
        return;
    }
    v.nb_erreurs = 0;
    v.attr_nom = reinterpret_cast<const meta_attr*>(bd_find_pmattr_uniq_tf(g_pb.ctx, "nom", bd_tool_filter(g_pb.ctx)));
    v.mode = 6;
    try {
        specifications_valider(&v);
    } catch (...) {
        es_abandonner(g_pb.ctx, &v.rapport);
        throw;
    }
    int fin = es_fermer2(g_pb.ctx, &v.rapport);
    if (fin != ES_ECHEC && v.nb_erreurs == 0 && v.statut2 == 0 && v.statut3 == 0) {
        char t[241] = "";
        sys_get_str_ind2(g_pb.ctx, nullptr, t, sizeof t, PB_LISTE_VALIDER_PROGRAMME, 2);
        dlg_alerte2(g_pb.ctx, "", t, 3, 1, 1, 0, 0);
    }
}

void validation_rapport_ecrire_v(validation_ctx* v, uint32_t liste, uint32_t indice, const void* const* valeurs,
                                 uint32_t nb)
{
    if (!v->entete_ecrit) {
        sys_get_str_ind2(g_pb.ctx, g_pb.module, v->texte, sizeof v->texte, liste, v->entete_no);
        es_ecrire_fmt_indirect(g_pb.ctx, &v->rapport, v->texte, nullptr, 0);
        v->entete_ecrit = 1;
    }
    sys_get_str_ind2(g_pb.ctx, g_pb.module, v->texte, sizeof v->texte, liste, indice);
    es_ecrire_fmt_indirect(g_pb.ctx, &v->rapport, v->texte, valeurs, nb);
}
