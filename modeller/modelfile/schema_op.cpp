/*
** modeller/modelfile/schema_op.cpp  --  the schema commands: Detach, Attach, Copy to File, Copy to Repository
**
** The command layer: the operation record filled by the mode's dialog, a
** proposed target, the checks before the work (lost levels, a target inside
** the source's own hierarchy, a source linked elsewhere, a name already
** taken), the colour repair of the source, the error policy and the final
** report.  The work itself is schema_detacher_executer (schema_deplacer.cpp).
**
** Interface (schema_op.h):  schema_operation, schema_op_dialogue, schema_op_dlg_proc,
**                           schema_op_cible_defaut, schema_op_cible_filtre, schema_op_verifier,
**                           schema_op_erreur, schema_super_trouver, schema_profondeur,
**                           couleurs_corriger
*/
#include "modeller/modelfile/schema_op.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/copie_occ.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/voisins.h"

#include "repository/api/bdvq.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_temps.h"

#include <cctype>
#include <cstring>

namespace {

contexte_module* ctx() { return qor_ctx(); }

const cpt::ref_comp SCHEMA{"repres_velq"}, PROJET{"projet"};
const cpt::ref_attr SU{"repres_velq", "le_repres_velq_su"}, SO{"repres_velq", "les_repres_velq_so"},
    LE_PROJET{"repres_velq", "le_projet"}, TS_SUPER{"repres_velq", "s_ts_super"},
    NOM_LOCAL{"repres_velq", "s_nom_local"}, VERS_LOCAL{"repres_velq", "s_vers_local"},
    LE_REPRESENT{"repres_velq", "le_represent"}, REP_GRAPHIQUES{"repres_velq", "les_rep_graphique"},
    DIAGRAMMES{"repres_velq", "les_diagramme"}, REPRESENT_NOM{"represent", "nom"},
    REPRESENT_VERSION{"represent", "version"}, ROLE{"represent", "le_role"}, PROJET_REPRESENTS{"projet", "les_represent"};

// The one error code that schema_op_erreur handles with a log stream of its own.
constexpr int32_t ERR_CONFLIT = 272;

/* One row of the dialog table: the dialog and its controls (0 when it has none). */
struct ligne_dlg {
    // The rows below fill these fields by position, and ligne() indexes the rows by mode, so
    // neither order can change alone. Code using an optional control tests its number for 0 first.
    int32_t dlg, fic_btn, fic_txt, source, cible_btn, cible, tout, prioritaire, fusion, niveaux, supprimer;
};
/* Detach always offers its full form: a target to choose and the copy options. */
const ligne_dlg LIGNES[] = {
    {SCHEMA_OP_DLG_DETACHER, 0, 0, 4, 6, 7, 9, 10, 11, 13, 14},
    {SCHEMA_OP_DLG_ATTACHER, 0, 0, 4, 6, 7, 9, 10, 11, 13, 0},
    {SCHEMA_OP_DLG_FICHIER, 0, 0, 4, 0, 0, 6, 0, 0, 8, 0},
    {SCHEMA_OP_DLG_DEPOT, 0, 0, 4, 6, 7, 9, 10, 11, 13, 0},
    {SCHEMA_OP_DLG_FICHIER_DEPOT, 14, 4, 0, 6, 7, 9, 10, 11, 0, 0},
};
constexpr int32_t I_ACTION = 1, I_ANNULER = 2;

std::string texte(uint32_t entree) { return shell::liste(SCHEMA_OP_LISTE, entree); }

// A mode outside 0 to 4 falls back on the first row, so the index stays inside the table.
const ligne_dlg& ligne(const schema_op_rec* r) { return LIGNES[r->mode >= 0 && r->mode <= 4 ? r->mode : 0]; }

/* A question or message of list 21030 under the command's title. */
int alerte(const schema_op_rec* r, uint32_t entree, int icone, int boutons, int defaut, const uint32_t* nombre = nullptr)
{
    const std::string format = texte(entree);
    const std::string t = nombre ? str_fmt_texte(ctx(), format.c_str(), nombre) : format;
    // The first entries of the list are the command titles in mode order, which lets the mode
    // serve directly as the entry number.
    const std::string titre = texte(uint32_t(r->mode >= 0 && r->mode <= 4 ? r->mode : 0));
    return dlg_alerte2(ctx(), titre.c_str(), t.c_str(), icone, boutons, defaut);
}

// Returns a snapshot, so the links may change while the caller works through it.
std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* lien)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, occ, lien, &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

/* The 8 bytes of a time-stamp attribute; false when null. */
bool ts_lire(bd_base* base, const ii* occ, const meta_attr* a, uint64_t* ts)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    // The caller's *ts is left untouched when the attribute is null.
    if (v.flags & BD_VAL_NUL) return false;
    *ts = 0;
    std::memcpy(ts, bd_val(&v), std::min<size_t>(sizeof *ts, v.type ? v.type->longueur : 0));
    return true;
}

// Only the object number is compared, which means something within one base only. Callers that may
// hold two bases compare those first, as meme_projet does.
bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

// Without a target project this is false, because meme refuses nulls.
bool meme_projet(const schema_op_rec* r)
{
    return r->base_cible == r->base_source && meme(r->projet_cible, r->projet_source);
}

/* The title of the target: its schema's, else its project's, else "New File" for a detach. */
std::string titre_cible(const schema_op_rec* r)
{
    // Stays empty for a command other than Detach that has no target yet.
    char t[512] = "";
    if (r->base_cible && !ii_est_nul(&r->schema_cible)) schema_titre_get(t, sizeof t, r->base_cible, &r->schema_cible);
    else if (r->base_cible && !ii_est_nul(&r->projet_cible)) occ_projet_libelle(t, sizeof t, r->base_cible, &r->projet_cible);
    else if (r->mode == SOP_DETACHER) return texte(SOP_NOUVEAU_FICHIER);
    return t;
}

void niveaux_montrer(fenetre dlg, schema_op_rec* r)
{
    const ligne_dlg& l = ligne(r);
    if (!l.niveaux) return;
    // A niveaux of 0 means all levels and is shown as the full depth: with a depth of 4, niveaux 0
    // shows "4" and niveaux 2 shows "2".
    std::snprintf(r->niveaux_texte, sizeof r->niveaux_texte, "%u", r->niveaux ? r->niveaux : r->profondeur);
    dlg_set_libelle(dlg, l.niveaux, r->niveaux_texte);
}

/* D8: which options apply to the chosen target. */
void options_appliquer(fenetre dlg, schema_op_rec* r)
{
    const ligne_dlg& l = ligne(r);
    const bool meme_p = meme_projet(r) && r->mode != SOP_FICHIER_DEPOT;
    if (l.tout) {
        // Only the box is cleared for a copy within one project. The record keeps the user's
        // choice, so picking another project as target brings the tick back.
        dlg_set_porte(dlg, l.tout, r->copier_tout && !meme_p);
        dlg_enable_item(dlg, l.tout, !meme_p && (r->mode != SOP_FICHIER_DEPOT || r->fichier_choisi));
    }
    const bool autre_projet = r->base_cible && !meme_projet(r);
    if (l.prioritaire) {
        dlg_set_porte(dlg, l.prioritaire, autre_projet && r->source_prioritaire);
        dlg_enable_item(dlg, l.prioritaire, autre_projet);
    }
    if (l.fusion) {
        // Merging comments depends on the source overriding the target, so this box goes off and
        // grey with the one above.
        dlg_set_porte(dlg, l.fusion, autre_projet && r->source_prioritaire && r->fusionner_commentaires);
        dlg_enable_item(dlg, l.fusion, autre_projet && r->source_prioritaire);
    }
    // These two modes need an existing target. Detach and Copy to File can go ahead without one.
    if (r->mode == SOP_ATTACHER || r->mode == SOP_DEPOT) dlg_enable_item(dlg, I_ACTION, r->base_cible != nullptr);
    if (r->mode == SOP_FICHIER_DEPOT) dlg_enable_item(dlg, I_ACTION, r->fichier_choisi && r->base_cible);
}

void titres_montrer(fenetre dlg, schema_op_rec* r)
{
    const ligne_dlg& l = ligne(r);
    if (l.cible) dlg_set_libelle(dlg, l.cible, titre_cible(r).c_str());
    options_appliquer(dlg, r);
}

/* The model-file chooser (mode 4). */
bool fichier_choisir(schema_op_rec* r, fenetre parent)
{
    contexte_module* c = ctx();
    hmem ref = 0;
    const int ok = fic_dlg_ouvrir2(c, reinterpret_cast<void*>(uintptr_t(parent)), &ref, nullptr, nullptr, nullptr);
    // A cancelled chooser leaves the previous file and fichier_choisi as they were.
    if (!ok) return false;
    r->fichier = fic_nom(c, ref);
    mm_decr_refc(c, ref);
    r->fichier_choisi = 1;
    return true;
}

void cible_choisir(fenetre dlg, schema_op_rec* r)
{
    bd_base* base = r->base_cible;
    ii choisi = !ii_est_nul(&r->schema_cible) ? r->schema_cible : r->projet_cible;
    const ii courant = choisi;
    if (!schema_choisir_dlg(dlg, &base, &choisi, nullptr, ii_est_nul(&courant) ? nullptr : &courant,
                            &schema_op_cible_filtre, 0, r))
        return;
    // Choosing the same target again, or nothing both times, changes nothing and skips the reset
    // below.
    if (base == r->base_cible && (ii_est_nul(&choisi) ? ii_est_nul(&courant) : meme(choisi, courant))) return;
    r->base_cible = base;
    r->schema_cible = ii{};
    r->projet_cible = ii{};
    // The chooser returns no base when the new-file entry is picked, which schema_op_cible_filtre
    // allows for Detach only.
    r->nouveau_fichier = base ? 0 : 1;
    // A chosen schema also fixes the project through its link. Otherwise the choice is itself the
    // project, and the schema stays null.
    if (base && ii_to_pmcomp(base, choisi.objet) == SCHEMA()) {
        r->schema_cible = choisi;
        cpt::lien(base, &choisi, LE_PROJET(), &r->projet_cible);
    } else if (base) {
        r->projet_cible = choisi;
    }
    titres_montrer(dlg, r);
}

/* D6: the levels field takes a number or nothing, else its last text comes back. */
void niveaux_changer(fenetre dlg, schema_op_rec* r)
{
    const ligne_dlg& l = ligne(r);
    char t[64] = "";
    dlg_get_libelle(dlg, l.niveaux, t, sizeof t);
    bool blanc = true, chiffres = true;
    for (const char* p = t; *p; ++p) {
        // The cast keeps characters above 127 from reaching the ctype functions as negative
        // numbers, which is undefined behaviour.
        if (!std::isspace(uint8_t(*p))) blanc = false;
        if (!std::isdigit(uint8_t(*p)) && !std::isspace(uint8_t(*p))) chiffres = false;
    }
    // Sixty-four bits let an entry such as 4294967296 be recognised as too large for the 32-bit
    // niveaux. Blanks between digits are skipped, so "1 2" reads as 12.
    uint64_t n = 0;
    if (!blanc && chiffres) {
        for (const char* p = t; *p; ++p)
            if (std::isdigit(uint8_t(*p))) n = n * 10 + uint64_t(*p - '0');
    }
    if (blanc || (chiffres && n <= 0xFFFFFFFFu && std::strlen(t) < sizeof r->niveaux_texte)) {
        // With a depth of 5, "3" gives 3, while "5", "9", "0" and a blank field all give 0,
        // meaning every level.
        r->niveaux = blanc || n >= r->profondeur ? 0 : uint32_t(n);
        str_ncpy(ctx(), r->niveaux_texte, t, sizeof r->niveaux_texte);
        // The caret is saved with each accepted text, so that a refused entry can put both back as
        // they were.
        dlg_get_sel_boite(dlg, l.niveaux, &r->niveaux_sel[0], &r->niveaux_sel[1]);
        return;
    }
    sys_beep();
    dlg_set_libelle(dlg, l.niveaux, r->niveaux_texte);
    dlg_set_sel_boite(dlg, l.niveaux, r->niveaux_sel[0], r->niveaux_sel[1]);
}

/* D7: the action button; true when the dialog may close. */
bool action(fenetre dlg, schema_op_rec* r)
{
    const ligne_dlg& l = ligne(r);
    // Read before schema_op_verifier, whose checks depend on whether the source is to be deleted.
    if (l.supprimer) r->supprimer_apres = dlg_get_porte(dlg, l.supprimer) ? 1 : 0;
    // A target project that is not yet a chunk is made one here, once. The chunk_ajoute flag
    // prevents a second attempt and tells schema_operation to undo it if the dialog is then
    // cancelled.
    if (r->base_cible && ii_est_nul(&r->schema_cible) && !ii_est_nul(&r->projet_cible) && !r->chunk_ajoute &&
        !bdut_is_chunk(r->base_cible, &r->projet_cible)) {
        try {
            if (!bd_add_ii_chunk2(r->base_cible, &r->projet_cible, 1)) return false;
        } catch (const erreur_qor& e) {
            // A cancel by the user is not shown as an error. In both cases the dialog stays open.
            if (e.code != ERR_ANNULE) process_db_error(e.code, nullptr);
            return false;
        }
        r->chunk_ajoute = 1;
    }
    // Copy File to Repository skips the checks, since its source schema is not known while the
    // dialog is open.
    if (r->mode != SOP_FICHIER_DEPOT && schema_op_verifier(r) == 2) return false;
    // The boxes are read as shown, so an option that options_appliquer switched off for this
    // target counts as off here whatever the record held.
    if (l.tout) r->copier_tout = dlg_get_porte(dlg, l.tout) ? 1 : 0;
    if (l.prioritaire) r->source_prioritaire = dlg_get_porte(dlg, l.prioritaire) ? 1 : 0;
    if (l.fusion) r->fusionner_commentaires = dlg_get_porte(dlg, l.fusion) ? 1 : 0;
    // The file name is asked for last, once the checks have passed. Cancelling that chooser
    // returns to the open dialog.
    if (r->mode == SOP_FICHIER) {
        contexte_module* c = ctx();
        ii modele{};
        cpt::lien(r->base_source, &r->schema_source, LE_REPRESENT(), &modele);
        const std::string propose = cpt::lire_texte(r->base_source, &modele, REPRESENT_NOM());
        hmem ref = 0;
        if (!fic_dlg_sauver2(c, nullptr, &ref, nullptr, propose.c_str(), nullptr, nullptr)) return false;
        r->nom_sauver = fic_nom(c, ref);
        mm_decr_refc(c, ref);
    }
    return true;
}

void creer(fenetre dlg, schema_op_rec* r)
{
    const ligne_dlg& l = ligne(r);
    if (l.source && r->base_source) {
        char t[512] = "";
        if (!ii_est_nul(&r->schema_source)) schema_titre_get(t, sizeof t, r->base_source, &r->schema_source);
        else occ_projet_libelle(t, sizeof t, r->base_source, &r->projet_source);
        dlg_set_libelle(dlg, l.source, t);
    }
    niveaux_montrer(dlg, r);
    if (l.supprimer) {
        // The box can be changed only if it starts ticked, that is, for a Detach of a schema that
        // has a super-schema.
        dlg_set_porte(dlg, l.supprimer, r->supprimer_apres);
        dlg_enable_item(dlg, l.supprimer, r->supprimer_apres);
    }
    if (r->mode == SOP_FICHIER_DEPOT && r->fichier_choisi) dlg_set_libelle(dlg, l.fic_txt, r->fichier.c_str());
    titres_montrer(dlg, r);
}

/* The error report: offered in a file the user names. */
void rapport_offrir(schema_op_rec* r)
{
    // Cleared by schema_op_erreur for errors it passes to process_db_error in the ordinary way, so
    // nothing more is offered after those.
    if (!r->rapport_offert) return;
    if (r->message == SOP_MSG_ANNULE) {
        alerte(r, SOP_MSG_ANNULE, ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
        return;
    }
    if (r->rapport.empty()) {
        if (r->message) alerte(r, r->message, ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
        return;
    }
    // Without the message for errors beyond repair, a non-empty report is offered as a list of
    // corrected ones.
    const uint32_t question = r->message == SOP_MSG_IRRECUPERABLES ? SOP_MSG_IRRECUPERABLES : SOP_MSG_CORRIGEES;
    if (alerte(r, question, ALERTE_INFO, BOUTONS_OUI_NON, REP_OUI) != REP_OUI) return;
    contexte_module* c = ctx();
    // A file that cannot be opened brings the chooser back for another name. Cancelling the
    // chooser ends the loop without writing the report.
    for (;;) {
        hmem ref = 0;
        if (!fic_dlg_sauver2(c, nullptr, &ref, texte(SOP_NOM_FICHIER_ERREURS).c_str(), texte(SOP_FICHIER_ERREURS).c_str(),
                             nullptr, nullptr))
            return;
        const std::string nom = fic_nom(c, ref);
        mm_decr_refc(c, ref);
        es_flux f{};
        if (es_ouvrir2(c, nullptr, &f, ES_FICHIER, 0, nom.c_str(), nullptr) != 0) continue;
        /* A write or a close that fails is shown, and leaves the older file. */
        try {
            es_ecrire(c, &f, r->rapport.data(), r->rapport.size());
        } catch (const erreur_qor& e) {
            es_abandonner(c, &f);
            fic_afficher_erreur(c, &e);
            return;
        }
        es_fermer2(c, &f);
        return;
    }
}

}  // namespace

/* ---- the record's services ----------------------------------------------------- */

uint32_t schema_profondeur(bd_base* base, const ii* schema)
{
    /* A damaged model could loop its sub-schemas: the depth stops there. */
    struct marche {
        bd_base* base;
        uint32_t operator()(const ii& s, uint32_t niveau) const
        {
            // Cuts the recursion off, so a loop in the links gives a large depth instead of
            // exhausting the stack.
            if (niveau > 1000) return 1;
            uint32_t plus = 0;
            for (const ii& x : membres(base, &s, SO())) plus = std::max(plus, (*this)(x, niveau + 1));
            // A schema counts itself plus its deepest branch: a root with two children, one of
            // which has a child of its own, gives 1 + max(1, 2) = 3.
            return 1 + plus;
        }
    };
    if (!base || ii_est_nul(schema)) return 0;
    return marche{base}(*schema, 0);
}

int schema_super_trouver(bd_base** base_sortie, ii* sortie, bd_base* base, const ii* schema)
{
    *base_sortie = nullptr;
    *sortie = ii{};
    // Both outputs are already null at this point, so a 0 return leaves no stale target behind.
    if (!base || !schema || ii_est_nul(schema)) return 0;
    ii super{};
    // The direct link wins. The remembered time stamp is searched for only when the schema has no
    // super-schema in its own base.
    if (cpt::lien(base, schema, SU(), &super)) {
        *base_sortie = base;
        *sortie = super;
        return 1;
    }
    uint64_t cle = 0;
    if (!ts_lire(base, schema, TS_SUPER(), &cle)) return 0;
    contexte_module* c = ctx();
    bd_base* avant = data_base_courante(c);
    // The search makes each open base current in turn, and this puts the caller's back on
    // whichever return is taken.
    a_la_sortie remettre([&] { data_base_switch(avant); });
    for (uint32_t i = 0, n = data_base_nb(c); i < n; ++i) {
        bd_base* b = data_base_de(c, i);
        if (!b) continue;
        data_base_switch(b);
        for (uint32_t k = 0, np = bd_get_nb_projet(b); k < np; ++k) {
            ii projet{};
            bd_get_ii_projet(b, k, &projet);
            // Projects without a model are passed over before their schemas are listed.
            if (!bd_get_nb_modele(b, &projet)) continue;
            for (const ii& s : membres(b, &projet, cpt::ref_attr{"projet", "les_repres_velq"}())) {
                if (bd_get_ts(b, &s) != cle) continue;
                ii racine{};
                schema_racine_get(b, &racine, &s);
                // A schema with the right time stamp is accepted only if its root is a chunk of
                // that base. Otherwise the search goes on.
                if (!bdut_is_chunk(b, &racine)) continue;
                *base_sortie = b;
                *sortie = s;
                return 1;
            }
        }
    }
    return 0;
}

void schema_op_cible_defaut(schema_op_rec* r)
{
    if (r->mode == SOP_ATTACHER) {
        bd_base* b = nullptr;
        ii super{};
        if (schema_super_trouver(&b, &super, r->base_source, &r->schema_source)) {
            ii projet{};
            cpt::lien(b, &super, LE_PROJET(), &projet);
            // The remembered super-schema is proposed only if it lies in another base or another
            // project. If not, the open windows are tried.
            if (b != r->base_source || !meme(projet, r->projet_source)) {
                r->base_cible = b;
                r->schema_cible = super;
                r->projet_cible = projet;
                return;
            }
        }
        fen_repres* f[256];
        const uint32_t n = fen_repres_enumerer(f, 256);
        // The count is bounded again by the size of the array, in case more windows exist than it
        // can hold.
        for (uint32_t i = 0; i < n && i < 256; ++i) {
            if (!f[i] || !f[i]->base || !f[i]->fenetre || !fen_existe(f[i]->fenetre)) continue;
            // Windows on the source's own project are not proposed, and the first remaining one is
            // taken.
            if (f[i]->base == r->base_source && meme(f[i]->projet, r->projet_source)) continue;
            r->base_cible = f[i]->base;
            r->projet_cible = f[i]->projet;
            r->schema_cible = f[i]->repres;
            return;
        }
    } else if (r->mode == SOP_DETACHER && r->base_source && r->base_source->partage) {
        // In a shared base the proposal is the schema's own project with no schema above, so the
        // detached schema becomes a root there.
        r->base_cible = r->base_source;
        cpt::lien(r->base_source, &r->schema_source, LE_PROJET(), &r->projet_cible);
        r->schema_cible = ii{};
        return;
    }
    // Reached by the other modes, by a Detach from a base that is not shared, and by an Attach for
    // which nothing suitable was found.
    r->base_cible = nullptr;
    r->projet_cible = ii{};
    r->schema_cible = ii{};
    r->nouveau_fichier = 1;
}

int schema_op_cible_filtre(bd_base* base, const ii* occ, void* donnees)
{
    const auto* r = static_cast<const schema_op_rec*>(donnees);
    // A null base stands for the new-file entry, so occ must not be read before this test.
    if (!base) return r->mode == SOP_DETACHER ? 1 : 0;
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    if (r->mode == SOP_DETACHER || r->mode == SOP_DEPOT || r->mode == SOP_FICHIER_DEPOT)
        return c == PROJET() && base->partage ? 1 : 0;
    if (r->mode == SOP_ATTACHER && c == SCHEMA()) {
        ii racine{};
        schema_racine_get(base, &racine, occ);
        // In the source's own base, schemas of its whole hierarchy are refused, not only those
        // below it. The object numbers are compared only when the bases match.
        return base != r->base_source || !meme(racine, r->racine_source) ? 1 : 0;
    }
    return 0;
}

// Returns 1 to go on and 2 to keep the dialog open.
int schema_op_verifier(schema_op_rec* r)
{
    /* K1: a delete that would lose the levels left out. */
    if (r->supprimer_apres && r->niveaux && r->niveaux < r->profondeur) {
        const int rep = alerte(r, SOP_MSG_NIVEAUX, ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_NON, &r->profondeur);
        if (rep == REP_ANNULER) return 2;
        if (rep == REP_NON) {
            r->supprimer_apres = 0;
            return 2;
        }
    }
    // Cleared on each call, because the user can change the target and press the button again.
    r->relier = 0;
    r->conflit_nom = 0;
    // A new file holds nothing that could clash, so the remaining checks do not apply.
    if (!r->base_cible) return 1;
    bd_base* b = r->base_cible;
    /* K3: a target inside the source's own sub-tree. */
    if (!ii_est_nul(&r->schema_cible) && b == r->base_source) {
        // Climbs from the target through its super-schemas, starting with the target itself, so
        // choosing the source as its own target is caught too. The counter stops a climb through
        // looped links.
        ii s = r->schema_cible;
        bool dedans = false;
        for (int garde = 0; garde < 1000 && !ii_est_nul(&s); ++garde) {
            if (meme(s, r->schema_source)) {
                dedans = true;
                break;
            }
            ii super{};
            if (!cpt::lien(b, &s, SU(), &super)) break;
            s = super;
        }
        if (dedans) {
            // Deleting the source would take the target away with it, so this combination is
            // refused outright, whereas a plain copy only needs a confirmation.
            if (r->supprimer_apres) {
                alerte(r, SOP_MSG_MEME_HIERARCHIE, ALERTE_INFO, BOUTONS_OK, REP_OK);
                return 2;
            }
            if (alerte(r, SOP_MSG_COPIE_HIERARCHIE, ALERTE_INFO, BOUTONS_OK_ANNULER, REP_OK) == REP_ANNULER) return 2;
        }
    }
    /* K4: the super-schema the source remembers. */
    uint64_t ts_super = 0;
    const bool a_super = ts_lire(r->base_source, &r->schema_source, TS_SUPER(), &ts_super);
    const std::string nom = cpt::lire_texte(r->base_source, &r->schema_source, NOM_LOCAL());
    const std::string version = cpt::lire_texte(r->base_source, &r->schema_source, VERS_LOCAL());
    if (!ii_est_nul(&r->schema_cible)) {
        // The copy is to be linked back only if the source remembers a super-schema and the target
        // is that very one by time stamp. With another target the user is asked, and relier stays
        // 0.
        r->relier = a_super ? 1 : 0;
        if (a_super && ts_super != bd_get_ts(b, &r->schema_cible)) {
            r->relier = 0;
            if (alerte(r, SOP_MSG_LIE_AILLEURS, ALERTE_INFO, BOUTONS_OK_ANNULER, REP_OK) == REP_ANNULER) return 2;
        }
    }
    /* K5: a name and version already taken where the schema goes. */
    if (!ii_est_nul(&r->schema_cible)) {
        for (const ii& s : membres(b, &r->schema_cible, SO())) {
            if (cpt::lire_texte(b, &s, NOM_LOCAL()) != nom || cpt::lire_texte(b, &s, VERS_LOCAL()) != version) continue;
            // Stays set when the user accepts, so the work that follows can know that the name is
            // taken.
            r->conflit_nom = 1;
            if (alerte(r, SOP_MSG_NOM_SOUS, ALERTE_INFO, BOUTONS_OK_ANNULER, REP_OK) == REP_ANNULER) return 2;
            break;
        }
    } else if (!ii_est_nul(&r->projet_cible)) {
        // Without a parent schema the copy becomes a root, so its model's name and version are
        // compared with those of the project's models.
        ii modele{};
        cpt::lien(r->base_source, &r->schema_source, LE_REPRESENT(), &modele);
        const std::string nom_modele = cpt::lire_texte(r->base_source, &modele, REPRESENT_NOM());
        const std::string vers_modele = cpt::lire_texte(r->base_source, &modele, REPRESENT_VERSION());
        for (const ii& m : membres(b, &r->projet_cible, PROJET_REPRESENTS())) {
            if (cpt::lire_texte(b, &m, REPRESENT_NOM()) != nom_modele ||
                cpt::lire_texte(b, &m, REPRESENT_VERSION()) != vers_modele)
                continue;
            ii role{};
            // The source's own model has the same name by nature and is not counted as a clash.
            if (cpt::lien(b, &m, ROLE(), &role) && b == r->base_source && meme(role, r->schema_source)) continue;
            r->conflit_nom = 1;
            if (alerte(r, SOP_MSG_NOM_RACINE, ALERTE_INFO, BOUTONS_OK_ANNULER, REP_OK) == REP_ANNULER) return 2;
            break;
        }
    }
    return 1;
}

// Returns nonzero when the error has been dealt with. On 0 the caller must let it continue, as
// schema_fichier_copier and couleurs_corriger do.
int schema_op_erreur(schema_op_rec* r, int32_t code)
{
    // Stops the copy engine as well, since its loops test this flag.
    if (r->copie) r->copie->echec = 1;
    r->echec = 1;
    if (code == ERR_ANNULE) {
        // A cancel undoes the work in whichever base is current, so callers must not switch bases
        // before getting here.
        bd_log_rollback_refresh(data_base_courante(ctx()));
        return 1;
    }
    if (code != ERR_CONFLIT) {
        r->rapport_offert = 0;
        return process_db_error(code, nullptr);
    }
    /* The validation hook wrote what it could not repair into the report,
    ** offered at the end: the log goes to a stream nobody sees, not to a
    ** window of its own as well. */
    es_flux temporaire{};
    // If even the memory stream cannot be opened, the error is handled in the ordinary way.
    if (es_ouvrir2(ctx(), nullptr, &temporaire, ES_MEMOIRE, 0, nullptr, nullptr) != 0) return process_db_error(code, nullptr);
    bdvq_err_handlers gestion{&temporaire, nullptr, nullptr, nullptr};
    const int gere = process_db_error(code, &gestion);
    es_abandonner(ctx(), &temporaire);
    return gere;
}

void couleurs_corriger(schema_op_rec* r)
{
    bd_base* b = r->base_source;
    if (!b || ii_est_nul(&r->schema_source)) return;
    // The value is treated as three 16-bit words, and each one equal to 0x8000 becomes 0x7fff:
    // 0x8000, 0x1234, 0x8000 turns into 0x7fff, 0x1234, 0x7fff. An attribute the model lacks or a
    // null value is skipped.
    auto corriger = [&](const ii& o, const meta_attr* a) {
        if (!a) return;
        bd_valeur v{};
        bdut_consulter(b, &o, a, &v);
        if (v.flags & BD_VAL_NUL) return;
        bool change = false;
        uint8_t* p = static_cast<uint8_t*>(bd_val(&v));
        for (int k = 0; k < 3; ++k) {
            uint16_t mot = 0;
            std::memcpy(&mot, p + 2 * k, sizeof mot);
            if (mot != 0x8000) continue;
            mot = 0x7fff;
            std::memcpy(p + 2 * k, &mot, sizeof mot);
            change = true;
        }
        // Values that need no repair are not written back, so sound occurrences are left
        // unmodified.
        if (!change) return;
        v.flags &= ~uint32_t(BD_VAL_CHANGE);
        bdut_modifier(b, &o, a, &v);
    };
    bd_base* avant = data_base_switch(b);
    a_la_sortie remettre([&] { data_base_switch(avant); });
    try {
        // All the repairs share one transaction, closed by fin(). An exception leaves the block
        // before that call is reached.
        bd_log_garde t(b, nullptr);
        const meta_attr* graphiques[3] = {shell::attr_si("rep_graphique", "couleur"), shell::attr_si("rep_graphique", "coul_bgd"),
                                          shell::attr_si("rep_graphique", "coul_txt")};
        for (const ii& g : membres(b, &r->schema_source, REP_GRAPHIQUES()))
            for (const meta_attr* a : graphiques) corriger(g, a);
        const meta_attr* couleur = shell::attr_si("diagramme", "couleur");
        for (const ii& d : membres(b, &r->schema_source, DIAGRAMMES())) corriger(d, couleur);
        t.fin();
    } catch (const erreur_qor& e) {
        // The source base is still current here, as remettre runs only when the function is left,
        // so a rollback acts on the right one.
        if (!schema_op_erreur(r, e.code)) throw;
    }
}

/* ---- the dialog ------------------------------------------------------------------- */

int schema_op_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* r = reinterpret_cast<schema_op_rec*>(fen_get_data(dlg, 0));
    // Events that arrive while the window holds no record yet are left to the default handling.
    if (!r) return 0;
    const ligne_dlg& l = ligne(r);
    switch (e->w[0]) {
    case EV_CREER: creer(dlg, r); return 1;
    case EV_CARACTERE_ITEM:
        if (l.niveaux && int32_t(e->w[1]) == l.niveaux) {
            const auto car = uint32_t(e->w[2]);
            // Control characters such as backspace pass. Other characters that are not digits are
            // stopped here, while niveaux_changer checks the whole text, however it was entered.
            if (car >= 0x20 && !(car >= '0' && car <= '9')) {
                sys_beep();
                return 1;
            }
        }
        return 0;
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item == I_ANNULER) {
            // Makes schema_op_dialogue return 0, which is also how closing the window ends.
            r->annule = 1;
            dlg_terminer(dlg);
        } else if (item == I_ACTION) {
            if (action(dlg, r)) dlg_terminer(dlg);
        } else if (l.niveaux && item == l.niveaux) {
            niveaux_changer(dlg, r);
        } else if (l.prioritaire && item == l.prioritaire) {
            r->source_prioritaire = dlg_get_porte(dlg, item) ? 1 : 0;
            // The merge option depends on this one, so the boxes are refreshed at once.
            options_appliquer(dlg, r);
        } else if (l.fusion && item == l.fusion) {
            r->fusionner_commentaires = dlg_get_porte(dlg, item) ? 1 : 0;
        } else if (l.tout && item == l.tout) {
            r->copier_tout = dlg_get_porte(dlg, item) ? 1 : 0;
        } else if (l.fic_btn && item == l.fic_btn) {
            if (fichier_choisir(r, dlg)) {
                dlg_set_libelle(dlg, l.fic_txt, r->fichier.c_str());
                options_appliquer(dlg, r);
            }
        } else if (l.cible_btn && item == l.cible_btn) {
            cible_choisir(dlg, r);
        } else {
            return 0;
        }
        return 1;
    }
    case EV_FERMER:
        r->annule = 1;
        dlg_terminer(dlg);
        return 1;
    default: return 0;
    }
}

int schema_op_dialogue(schema_op_rec* r, fen_repres* f, int mode)
{
    r->mode = mode;
    r->appli = appli();
    if (mode != SOP_FICHIER_DEPOT && f) {
        r->base_source = f->base;
        r->projet_source = f->projet;
        r->schema_source = f->repres;
        // The root and the default target are worked out from the source fields, which therefore
        // have to be set first.
        schema_racine_get(r->base_source, &r->racine_source, &r->schema_source);
        schema_op_cible_defaut(r);
        r->profondeur = schema_profondeur(r->base_source, &r->schema_source);
    } else {
        r->base_source = connexion_active_get(0);
        r->nouveau_fichier = 1;
    }
    r->niveaux = 0;
    r->copier_tout = 0;
    r->chunk_ajoute = 0;
    r->fusionner_commentaires = 1;
    r->source_prioritaire = 1;
    r->rapport_offert = 1;
    // Deleting the source is proposed only when detaching a schema that has a super-schema in its
    // base.
    r->supprimer_apres = mode == SOP_DETACHER && !ii_est_nul(&r->schema_source) &&
                                 !cpt::est_nul(r->base_source, &r->schema_source, SU())
                             ? 1
                             : 0;
    r->ligne = mode;
    // The file is asked for before the dialog opens. If that is cancelled the dialog still
    // appears, with its action button disabled until a file and a target are chosen.
    if (ligne(r).fic_txt) fichier_choisir(r, 0);
    schema_op_rec* adresse = r;
    fenetre dlg = 0;
    // The dialog is given the record's address, not a copy. Being modal, it ends before the
    // caller's record goes out of scope.
    dlg_creer2(ctx(), &dlg, 0, nullptr, ligne(r).dlg, DLG_MODAL, &schema_op_dlg_proc, sizeof adresse, &adresse);
    return r->annule ? 0 : 1;
}

/* ---- the command ---------------------------------------------------------------- */

int schema_operation(fen_repres* f, appli_descripteur* d, int mode)
{
    (void)d;
    if (mode < 0 || mode > 4 || (mode != SOP_FICHIER_DEPOT && !f)) return 0;
    fen_nb_possible_verifier();
    schema_op_rec r{};
    if (!schema_op_dialogue(&r, f, mode)) {
        // Takes back the chunk the action button may have added to the target project before the
        // user gave up.
        if (r.chunk_ajoute && r.base_cible && !ii_est_nul(&r.projet_cible)) bd_remove_ii_chunk2(r.base_cible, &r.projet_cible, 1);
        return 0;
    }
    // The colours are repaired in the source before it is copied. A model file has no source
    // schema yet, so that mode does it after the load.
    if (mode != SOP_FICHIER_DEPOT) couleurs_corriger(&r);
    int fait = 0;
    try {
        if (mode == SOP_FICHIER_DEPOT) {
            fichier_depot_copier(&r);
            fait = r.message == SOP_MSG_ANNULE ? 0 : 1;
            if (fait && !ii_est_nul(&r.nouveau_schema)) {
                // The record is pointed at the newly created schema, because couleurs_corriger
                // works on the source fields.
                r.base_source = r.base_cible;
                r.schema_source = r.nouveau_schema;
                couleurs_corriger(&r);
            }
        } else if (mode == SOP_FICHIER && !r.niveaux && meme(r.racine_source, r.schema_source)) {
            // The direct save serves only a root schema taken with all its levels. A limited depth
            // or a sub-schema goes through the general copy below.
            schema_fichier_copier(&r);
            fait = r.message == SOP_MSG_ANNULE ? 0 : 1;
        } else {
            fait = schema_detacher_executer(&r);
        }
    } catch (const erreur_qor&) {
        // The report is offered before the error travels on, since the record holding it
        // disappears with this function.
        rapport_offrir(&r);
        throw;
    }
    rapport_offrir(&r);
    return fait;
}
