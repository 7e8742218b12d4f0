/*
** modeller/tools/directions/regles_generer.cpp  --  Generate > Direction Rules
**
** Fills or corrects the insert, update and delete rules of every direction
** of the current schema with the default of its key.  The run is one
** named transaction (the command's text names it in the undo history): it
** commits whole or leaves the model as it was.  Typical load: a few hundred
** directions, three rules each; the directions are gathered first, so the
** writes never disturb the walk.
**
** Interface (regles_direction.h):  regles_generer, regles_generer_dlg
** Calls:      repository/api (transactions), modeller/diagram (current schema),
**             modeller/shell (texts, errors), platform/base (dialogs, formats)
*/
#include "modeller/tools/directions/regles_direction.h"
#include "modeller/tools/directions/regles_direction_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str_fmt.h"
#include "repository/api/ii_membres.h"

namespace {

cpt::ref_attr S_DIRECTIONS{"repres_velq", "les_direction"};
cpt::ref_attr D_AJOUT{"direction", "regle_ajout"}, D_MODIF{"direction", "regle_modif"},
    D_EFFACEMENT{"direction", "regle_effacmt"};

/* The generation record: what the dialog and the run share. */
struct regles_generation {
    int mode = REGLES_PARTIEL;
    fenetre haut = 0;
    ii schema{};
    bd_base* base = nullptr;
    uint32_t nombre = 0;
    regle_table table{};
    bd_programme* prog_cles = nullptr;  /* the keys of a child end, for the whole run */

    regles_generation() = default;
    regles_generation(const regles_generation&) = delete;
    regles_generation& operator=(const regles_generation&) = delete;
    ~regles_generation()
    {
        if (prog_cles) bd_libere(qor_ctx(), prog_cles);
    }
};

bool agir(int mode, bool present, bool valide)
{
    switch (mode) {
    case REGLES_COMPLET: return true;
    case REGLES_PARTIEL: return !present;
    default: return !valide;
    }
}

void code_ecrire(bd_base* base, const ii& direction, const meta_attr* a, const char* code)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (from_str(qor_ctx(), bd_val(&v), v.type, code) != 0) v.flags = BD_VAL_NUL;
    bdut_modifier(base, &direction, a, &v);
}

void direction_traiter(regles_generation* r, const ii& direction)
{
    const meta_attr* regles[3] = {D_AJOUT(), D_MODIF(), D_EFFACEMENT()};
    char cle[DIRECTION_CLE_TAILLE];
    direction_cle_construire(cle, r->base, &direction, &r->prog_cles);
    for (int operation = REGLE_AJOUT; operation <= REGLE_EFFACEMENT; ++operation) {
        std::string valeur;
        bool present = texte_lire(r->base, direction, regles[operation], &valeur);
        regles_autorisees_marquer(&r->table, cle, operation);
        if (!agir(r->mode, present, regle_valide(&r->table, present ? valeur.c_str() : nullptr))) continue;
        for (const regle_table::entree& e : r->table.entrees)
            if (e.etat == REGLE_DEFAUT) {
                code_ecrire(r->base, direction, regles[operation], e.code);
                ++r->nombre;
                break;
            }
    }
}

/* 1 when the run committed; 0 when its end failed and the error was reported. */
int generation_executer(regles_generation* r)
{
    bool en_fin = false;
    try {
        erreur_cadre cadre(qor_ctx());
        bd_log_garde transaction(r->base, nullptr);
        for (const ii& d : ii_membres(r->base, &r->schema, S_DIRECTIONS())) direction_traiter(r, d);
        en_fin = true;
        transaction.fin();
    } catch (const erreur_qor& e) {
        if (en_fin && process_db_error(e.code, nullptr)) return 0;
        throw;
    }
    return 1;
}

int regles_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* r = reinterpret_cast<regles_generation*>(fen_get_data(dlg, 0));
    if (!r) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        r->nombre = 0;
        dlg_set_choix(dlg, REGLES_COMPLET, REGLES_CORRIGER, REGLES_PARTIEL);
        return 1;
    case EV_ITEM:
        if (e->w[1] == 1) r->mode = dlg_get_choix(dlg, REGLES_COMPLET, REGLES_CORRIGER);
        return 0;
    default:
        return 0;
    }
}

void bilan_montrer(const regles_generation* r)
{
    uint32_t premier = r->mode == REGLES_CORRIGER ? 3 : 0;
    uint32_t index = premier + (r->nombre == 0 ? 0 : r->nombre == 1 ? 1 : 2);
    std::string format = shell::liste(LISTE_REGLES_BILAN, index);
    std::string texte = str_fmt_texte(qor_ctx(), format.c_str(), &r->nombre);
    dlg_alerte2(qor_ctx(), nullptr, texte.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
}

}  // namespace

int32_t regles_generer(bd_base* base, const ii* schema, int mode)
{
    regles_generation r;
    r.base = base;
    r.schema = *schema;
    r.mode = mode;
    regles_table_init(&r.table);
    if (!generation_executer(&r)) return -1;
    return int32_t(r.nombre);
}

void regles_generer_dlg(fen_repres* f)
{
    contexte_module* ctx = qor_ctx();
    regles_generation r;
    regles_table_init(&r.table);
    /* The window the command came from, else the diagram window on top. */
    if (f) {
        r.schema = f->repres;
        r.base = f->base;
    } else if (schema_courant_get(&r.schema)) {
        r.base = data_base_courante(ctx);
    }
    r.haut = fen_get_top(ctx, FEN_DOCUMENT);
    regles_generation* adresse = &r;
    fenetre dlg = 0;
    if (dlg_creer2(ctx, &dlg, r.haut, nullptr, DLG_REGLES, DLG_MODAL, &regles_dlg_proc, sizeof adresse, &adresse) != 0)
        return;
    if (!r.base || ii_est_nul(&r.schema)) return;
    if (!generation_executer(&r)) return;
    bilan_montrer(&r);
}
