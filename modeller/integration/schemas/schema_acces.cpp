/*
** modeller/integration/schemas/schema_acces.cpp  --  the open options of a schema and Tools > Preload...
**
** A model (a root schema and its tree) is open in one access mode: write,
** or read only.  Opening one of its schemas again in the other mode is
** refused with a message that says how to change it; so is a read-only
** open in a project that holds other models, since the project would have
** to be read only for them too.  A refused open leaves the database as it
** was: what it loaded is unloaded, a temporary chunk is made temporary again.
** Preloading brings a shared repository's schema or project in at once
** rather than object by object.
**
** Interface (schemas.h):  schema_acces_dlg, schema_options_dlg_proc, schema_precharger_dlg
** Calls:  modeller/shell (passwords, root schema), modeller/diagram (window record),
**         repository/ (vqdb40), platform/base (dialogs, memory)
*/
#include "modeller/integration/schemas/schemas_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <string>

namespace {

constexpr uint32_t TAG_OPTIONS = 0x53434820; /* "SCH " */
constexpr int32_t OPT_ECRITURE = 4, OPT_LECTURE = 5, OPT_SCHEMA = 8, OPT_PROJET = 9;
constexpr int32_t PRE_SCHEMA = 5, PRE_PROJET = 6;

std::string chaine(uint32_t id)
{
    char t[1024] = "";
    sys_get_str2(sch::ctx(), nullptr, t, sizeof t, id);
    return t;
}

/* The access message: 1 when the user goes on (OK), 0 when he cancels. */
int acces_message(const std::string& quoi, uint32_t mode_existant)
{
    contexte_module* c = sch::ctx();
    const std::string acces = sch::liste(SCHEMA_LISTE_ACCES, mode_existant == BD_CHUNK_LECTURE ? 1 : 0);
    const std::string texte = str_fmt_texte(c, chaine(SCHEMA_CHAINE_ACCES).c_str(), quoi.c_str(), acces.c_str(), quoi.c_str());
    return dlg_alerte2(c, "", texte.c_str(), ALERTE_ATTENTION, BOUTONS_OK_ANNULER, REP_OK) == REP_OK ? 1 : 0;
}

std::string projet_libelle()
{
    char t[256] = "";
    bon_pmobject_to_str(sch::ctx(), t, sizeof t, 1, sch::PROJET(), nullptr);
    return t;
}

schema_options options_lire(hmem h)
{
    schema_options o{};
    if (h && mm_est_valide(h) && mm_get_size(sch::ctx(), h) >= sizeof o)
        o = *static_cast<const schema_options*>(mm_ptr(sch::ctx(), h));
    return o;
}

/* What an open loaded, so that a refusal unloads it. */
struct chargement {
    bd_base* base;
    ii chunk{};
    bool charge = false, temporaire = false;

    void charger(const ii& occ)
    {
        chunk = occ;
        if (bdut_is_chunk(base, &occ)) return;
        temporaire = bd_is_chunk_tmp(base, &occ) != 0;
        charge = bd_add_ii_chunk2(base, &occ, 1) != 0;
    }
    void defaire()
    {
        if (!charge) return;
        if (temporaire) bd_change_chunk_type(base, &chunk, 0, 1);
        else bd_remove_ii_chunk2(base, &chunk, 1);
        charge = false;
    }
};

void precharger(bd_base* base, const ii* schema, const ii* projet, bool du_schema, bool du_projet)
{
    contexte_module* c = base->ctx;
    if (!du_schema && !du_projet) return;
    bd_curseur_attente_debut(c);
    a_la_sortie fin([&] { bd_curseur_attente_fin(c); });
    if (du_projet && !ii_est_nul(projet)) bd_preload(base, projet, 1);
    if (du_schema) bd_preload(base, schema, 1);
}

}  // namespace

int schema_acces_dlg(bd_base* base, const ii* schema, hmem h_options)
{
    const schema_options o = options_lire(h_options);
    const uint32_t voulu = o.lecture_seule ? BD_CHUNK_LECTURE : BD_CHUNK_ECRITURE;
    data_base_switch(base);
    ii racine{}, projet{};
    schema_racine_get(base, &racine, schema);
    if (ii_est_nul(&racine)) racine = *schema;
    cpt::lien(base, &racine, sch::LE_PROJET(), &projet);
    const std::string modele = chaine(SCHEMA_CHAINE_MODELE);
    chargement du_projet{base}, de_racine{base};
    if (bdut_is_chunk(base, &racine)) {
        /* The model is open: its mode stands; the user may go on in it. */
        const uint32_t mode = bd_get_ii_chunk_lock_mode(base, &racine);
        if ((mode == BD_CHUNK_LECTURE) != (voulu == BD_CHUNK_LECTURE) && !acces_message(modele, mode)) return 0;
    } else {
        if (!ii_est_nul(&projet)) du_projet.charger(projet);
        de_racine.charger(racine);
        auto refuser = [&] {
            de_racine.defaire();
            du_projet.defaire();
            return 0;
        };
        bd_valeur mot{};
        bdut_consulter(base, &racine, sch::attr("repres_velq", o.lecture_seule ? "mot_passe_lec" : "mot_passe_maj"), &mot);
        const int accepte = mot_de_passe_demander(base, &mot, o.lecture_seule ? 3 : 4);
        bd_mem_incr_decr(base->ctx, &mot, 0);
        if (!accepte) return refuser();
        const uint32_t mode_projet = ii_est_nul(&projet) ? BD_CHUNK_ECRITURE : bd_get_ii_chunk_lock_mode(base, &projet);
        if (o.lecture_seule) {
            if (mode_projet != BD_CHUNK_LECTURE && !ii_est_nul(&projet) && bd_get_nb_modele(base, &projet) > 1) {
                if (!acces_message(projet_libelle(), mode_projet)) return refuser();
            } else if (!ii_est_nul(&projet) && mode_projet != BD_CHUNK_LECTURE) {
                bd_lock_ii_chunk(base, &projet, BD_CHUNK_LECTURE);
            }
            bd_lock_ii_chunk(base, &racine, BD_CHUNK_LECTURE);
        } else if (mode_projet == BD_CHUNK_LECTURE && !acces_message(projet_libelle(), mode_projet)) {
            return refuser();
        }
        if (de_racine.charge) bd_chunk_has_changed_reset(base, &racine);
    }
    precharger(base, schema, &projet, o.precharger_schema != 0, o.precharger_projet != 0);
    bd_log_reset(base);
    return 1;
}

int schema_options_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* cellule = reinterpret_cast<hmem*>(fen_get_data(dlg, 0));
    if (!cellule) return 0;
    contexte_module* c = sch::ctx();
    switch (e->w[0]) {
    case EV_CREER: {
        if (!*cellule || !mm_est_valide(*cellule)) *cellule = mm_alloc(c, TAG_OPTIONS, sizeof(schema_options), 1);
        const schema_options o = options_lire(*cellule);
        dlg_set_choix(dlg, OPT_ECRITURE, OPT_LECTURE, o.lecture_seule ? OPT_LECTURE : OPT_ECRITURE);
        dlg_set_porte(dlg, OPT_SCHEMA, int(o.precharger_schema));
        dlg_set_porte(dlg, OPT_PROJET, int(o.precharger_projet));
        return 1;
    }
    case EV_ITEM:
        if (e->w[1] != 1) return 0;
        if (auto* o = static_cast<schema_options*>(mm_ptr(c, *cellule))) {
            o->lecture_seule = dlg_get_choix(dlg, OPT_ECRITURE, OPT_LECTURE) == OPT_LECTURE ? 1 : 0;
            o->precharger_schema = dlg_get_porte(dlg, OPT_SCHEMA) ? 1 : 0;
            o->precharger_projet = dlg_get_porte(dlg, OPT_PROJET) ? 1 : 0;
        }
        dlg_terminer(dlg);
        return 1;
    default:
        return 0;
    }
}

void schema_precharger_dlg(fen_repres* f)
{
    if (!f || !f->base) return;
    /* The choices stay for the next Preload of the run. */
    static int du_schema = 1, du_projet = 0;
    struct choix {
        int* schema;
        int* projet;
    } ch{&du_schema, &du_projet};
    auto proc = [](fenetre dlg, fen_evt* e) -> int {
        auto* z = reinterpret_cast<choix*>(fen_get_data(dlg, 0));
        if (!z) return 0;
        if (e->w[0] == EV_CREER) {
            dlg_set_porte(dlg, PRE_SCHEMA, *z->schema);
            dlg_set_porte(dlg, PRE_PROJET, *z->projet);
            return 1;
        }
        if (e->w[0] == EV_ITEM && e->w[1] == 1) {
            *z->schema = dlg_get_porte(dlg, PRE_SCHEMA) ? 1 : 0;
            *z->projet = dlg_get_porte(dlg, PRE_PROJET) ? 1 : 0;
            dlg_terminer(dlg);
            return 1;
        }
        return 0;
    };
    contexte_module* c = sch::ctx();
    fenetre dlg = 0;
    choix* adresse = &ch;
    const int fin = dlg_creer2(c, &dlg, f->fenetre ? f->fenetre : fen_get_top(c, FEN_BUREAU), nullptr,
                               SCHEMA_DLG_PRECHARGER, DLG_MODAL, proc, sizeof adresse, &adresse);
    if (fin != 0) return;
    ii projet{};
    cpt::lien(f->base, &f->repres, sch::LE_PROJET(), &projet);
    data_base_switch(f->base);
    precharger(f->base, &f->repres, &projet, du_schema != 0, du_projet != 0);
}
