/*
** modeller/tools/foreignkeys/cles_generer.cpp  --  Foreign Keys > Generate: the command, its run and its report
**
** The schema is verified first (a key depending on itself would keep the
** dependency order waiting for ever), then the dialog's deletion mode and
** the generation pass run in one transaction, so that one Undo takes the
** whole run back and Evaluate Impact can show the report and roll back
** unless the user accepts.  The report lists what changed by kind; a key
** is noted with its column list the first time it is seen, and listed as
** changed only when that list differs at the end.
**
** Interface (cles_etrangeres.h):  fk_options_get, fk_dlg, fk_generer, fk_generer_silencieux,
**                                 fk_generer_schema, fk_generer_executer, fk_transaction_debut,
**                                 fk_transaction_fin, fk_rapport_noter
** Calls:      modeller/tools/integrity (the verification before), modeller/tools/derivation
**             (copie_en_cours, the copies' maintenance held during the commit), modeller/shell
**             (errors, texts, view settings), platform/base (dialog, report stream, wait cursor)
*/
#include "modeller/tools/foreignkeys/cles_etrangeres_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/tools/derivation/derivation.h"
#include "modeller/tools/integrity/integrite.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

using namespace fke;

namespace {

// Takes a generation run from the user's choices to a committed or rolled-back transaction.
// fk_generer and fk_generer_silencieux verify the schema, then hand it to fk_generer_executer,
// which deletes, regenerates, writes the report and ends the transaction; fk_generer_schema runs
// the generation pass alone. The passes record through fk_rapport_noter into one fk_rapport, which
// rapport_ecrire turns into text before the transaction ends. copie_en_cours is raised before the
// transaction opens and lowered once it has been committed or rolled back.
enum : int32_t { G_COMPLET = 4, G_PARTIEL = 5, G_ORPHELINES = 6, G_ORDRE = 7, G_BASE = 8 };

cpt::ref_attr DG_CLE_MONTRE{"diagramme", "s_cle_etran_montre"};

/* Radio button and check boxes as the mode allows them. */
void cases_selon_mode(fenetre dlg, int32_t radio)
{
    // Complete forces the default order, so the pass later receives garder_ordre 0. The box is
    // checked before it is disabled because its state is still read when a button is pressed.
    if (radio == G_COMPLET) dlg_set_porte(dlg, G_ORDRE, 1);
    // Orphan columns as base columns goes only with the third radio button; clearing the box keeps
    // a stale 1 from being read back in another mode.
    if (radio != G_ORPHELINES) dlg_set_porte(dlg, G_BASE, 0);
    dlg_enable_item(dlg, G_ORDRE, radio != G_COMPLET);
    dlg_enable_item(dlg, G_BASE, radio == G_ORPHELINES);
}

int dlg_proc(fenetre dlg, fen_evt* e)
{
    // Slot 0 holds the address fk_dlg passed at creation, so the answers below go straight into
    // the caller's record.
    auto* d = reinterpret_cast<fk_dialogue*>(fen_get_data(dlg, 0));
    if (!d) return 0;
    switch (e->w[0]) {
    case EV_CREER: {
        // The radio buttons follow the modes in order from 4: mode 2 gives button 6, and a
        // remembered mode outside 0 to 2 is clamped first.
        const int32_t radio = G_COMPLET + std::clamp(d->mode, 0, 2);
        dlg_set_choix(dlg, G_COMPLET, G_ORPHELINES, radio);
        dlg_set_porte(dlg, G_ORDRE, d->ordre_defaut);
        dlg_set_porte(dlg, G_BASE, d->orphelines_base);
        dlg_enable_item(dlg, G_ORDRE, radio != G_COMPLET);
        dlg_enable_item(dlg, G_BASE, radio == G_ORPHELINES);
        return 1;
    }
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item >= G_COMPLET && item <= G_ORPHELINES) {
            cases_selon_mode(dlg, dlg_get_choix(dlg, G_COMPLET, G_ORPHELINES));
            return 0;
        }
        // Only these two buttons copy the answers out. Cancel leaves the FK_ANNULER that fk_dlg
        // stored beforehand.
        if (item == FK_GENERER || item == FK_EVALUER) {
            d->mode = dlg_get_choix(dlg, G_COMPLET, G_ORPHELINES) - G_COMPLET;
            d->ordre_defaut = dlg_get_porte(dlg, G_ORDRE);
            d->orphelines_base = dlg_get_porte(dlg, G_BASE);
            d->resultat = item;
            dlg_terminer_code(dlg, 0);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Either the link or a non-null s_ts_super is enough, so a schema without the link can still count
// as having a super-schema.
bool a_super_schema(const ii& schema) { return !absent(lien(schema, S_SUPER())) || !cpt::est_nul(base(), &schema, S_TS_SUPER()); }

std::string nom_de(const ii& occ)
{
    const meta_comp* c = bd_get_ii_leaf(base(), &occ, nullptr);
    if (c == COLONNE()) return texte(occ, C_NOM());
    return texte(occ, K_NOM());
}

// An occurrence that is not a column is read as a key, here and in nom_de; noting any other
// component would read the wrong attributes.
ii table_de(const ii& occ)
{
    const meta_comp* c = bd_get_ii_leaf(base(), &occ, nullptr);
    return lien(occ, c == COLONNE() ? C_TABLE() : K_TABLE());
}

/* The report's body: kinds in order, each under its heading, "None" when empty. */
void rapport_ecrire(es_flux* flux, fk_rapport* r)
{
    std::vector<fk_entree*> es;
    for (auto& [objet, e] : r->entrees) es.push_back(&e);
    // The map is ordered by object number, which means nothing to a reader, so entries are sorted
    // by kind, then table, then name.
    std::stable_sort(es.begin(), es.end(), [](const fk_entree* a, const fk_entree* b) {
        if (a->genre != b->genre) return a->genre < b->genre;
        if (a->table != b->table) return a->table < b->table;
        return a->nom < b->nom;
    });
    const std::string aucun = shell::liste(FK_LISTE_GENERER, 2);
    const std::string change = shell::liste(FK_LISTE_GENERER, 1);
    // The kind is also the index of its heading in list 21404, and FK_R_COLONNE_BASE is the upper
    // bound: a kind added after it needs this bound moved.
    for (uint32_t genre = 0; genre <= FK_R_COLONNE_BASE; ++genre) {
        es_ecrire_fmt(ctx(), flux, shell::liste(FK_LISTE_GENRES, genre).c_str());
        bool ecrit = false;
        for (const fk_entree* e : es) {
            if (e->genre != genre) continue;
            if (genre == FK_R_CLE_CHANGEE) {
                const std::string apres = e->colonnes_apres;
                // A key noted with "A, B" that ends as "B, A" is listed; one that ends as "A, B"
                // again is skipped, and does not stop "None" from being written.
                if (apres == e->colonnes) continue;
                es_ecrire_fmt(ctx(), flux, change.c_str(), e->table.c_str(), e->nom.c_str(), e->colonnes.c_str(),
                              apres.c_str());
            } else {
                es_ecrire_fmt(ctx(), flux, "%0.%1$n", e->table.c_str(), e->nom.c_str());
            }
            ecrit = true;
        }
        if (!ecrit) es_ecrire_fmt(ctx(), flux, aucun.c_str());
    }
}

/* A blank line, then the closing line: the text upper-cased between markers. */
void rapport_clore(es_flux* flux, uint32_t liste, uint32_t index)
{
    std::string fin = shell::liste(liste, index);
    str_upper(ctx(), fin.data());
    es_ecrire_fmt(ctx(), flux, "$n --------- %0 --------- ", fin.c_str());
    // Acceptance starts at 0, so an evaluated run is kept only if closing the report sets it.
    flux->accepter = 0;
    flux->liste_messages = int32_t(liste);
}

// A failed end may already have closed the transaction, so the state is tested before rolling
// back.
void rollback_si_ouverte(bd_base* b)
{
    if (b->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(b);
}

}  // namespace

fk_options* fk_options_get()
{
    static fk_options o;
    return &o;
}

void fk_rapport_noter(fk_rapport* r, const ii* occ, uint32_t genre)
{
    if (!r || ii_est_nul(occ)) return;
    auto it = r->entrees.find(occ->objet);
    if (it != r->entrees.end()) {
        // A later note replaces the kind, except that "changed" never does: a key added and then
        // changed stays under added, while one changed and then deleted moves to deleted. Names
        // and the first column list are kept.
        if (genre != FK_R_CLE_CHANGEE) it->second.genre = genre;
        return;
    }
    fk_entree e;
    // Names are copied now because the occurrence may be gone when the report is written; a
    // deletion must therefore be noted before it is done.
    e.nom = nom_de(*occ);
    e.table = texte(table_de(*occ), T_NOM());
    e.genre = genre;
    e.occ = *occ;
    // This is the "before" list, so the caller must note the key before touching its members.
    if (genre == FK_R_CLE_CHANGEE) e.colonnes = liste_colonnes(*occ);
    r->entrees.emplace(occ->objet, std::move(e));
}

int32_t fk_dlg(fenetre parent, fk_dialogue* d)
{
    d->resultat = FK_ANNULER;
    // The dialog data is the pointer itself, not a copy of the record, which is why its address
    // and size are passed.
    fk_dialogue* adresse = d;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, parent, nullptr, FK_DLG_GENERER, DLG_MODAL, &dlg_proc, sizeof adresse, &adresse) != 0)
        d->resultat = FK_ANNULER;
    return d->resultat;
}

void fk_transaction_debut() { bd_log_debut_nommer(base(), nullptr); }

// Propagation is switched off only around the commit and restored on both paths. An error that
// process_db_error does not handle is rethrown with the transaction state left to the caller.
int fk_transaction_fin()
{
    bd_base* b = base();
    derivation_propagation_set(0);
    try {
        erreur_cadre cadre(ctx());
        bd_log_fin2(b, 0);
    } catch (const erreur_qor& e) {
        derivation_propagation_set(1);
        copie_en_cours = 0;
        if (!process_db_error(e.code, nullptr)) throw;
        rollback_si_ouverte(b);
        return 1;
    }
    derivation_propagation_set(1);
    copie_en_cours = 0;
    return 0;
}

void fk_generer_executer(fen_repres* f, es_flux* rapport, int32_t mode, int32_t ordre_defaut, int32_t orphelines_base,
                         int32_t commande)
{
    bd_base* b = f->base;
    data_base_switch(b);
    const ii schema = f->repres;
    fk_rapport r;
    // Without a stream the passes get a null report, and fk_rapport_noter returns at once.
    fk_rapport* rp = rapport ? &r : nullptr;
    copie_en_cours = 1;
    try {
        erreur_cadre cadre(ctx());
        fk_transaction_debut();
        if (mode == FK_COMPLET) fk_supprimer_tout(rp, &schema);
        else fk_supprimer_partiel(rp, &schema, mode == FK_PARTIEL_ORPHELINES, orphelines_base);
        // The sense is inverted: default order 1 means garder_ordre 0.
        fk_generer_passe(rp, &schema, ordre_defaut ? 0 : 1);
        bool garder = true;
        if (rapport) {
            // The "after" lists are read while the run's changes still exist, before any rollback.
            // A key destroyed meanwhile gets its "before" list, so it is not reported as changed.
            for (auto& [objet, e] : r.entrees)
                if (e.genre == FK_R_CLE_CHANGEE)
                    e.colonnes_apres = existe_encore(e.occ) ? liste_colonnes(e.occ) : e.colonnes;
            rapport_ecrire(rapport, &r);
            rapport_clore(rapport, FK_LISTE_GENERER, commande == FK_EVALUER ? 4 : 3);
            if (commande == FK_EVALUER) {
                // The transaction stays open while the report is closed in evaluation mode;
                // accepter then tells whether to commit or roll back.
                rapport->evaluation = 1;
                es_fermer2(ctx(), rapport);
                garder = rapport->accepter != 0;
            }
        }
        if (!garder) {
            bd_log_rollback(b);
            copie_en_cours = 0;
            return;
        }
        if (!ii_est_nul(&f->diagramme)) ecrire_entier(f->diagramme, DG_CLE_MONTRE(), 1);
        // The window's own setting follows the diagram's attribute, so both say that foreign keys
        // are shown.
        if (const vue_ligne* l = vue_ligne_de(DG_CLE_MONTRE())) f->vue.valeurs[l->indice] = 1;
        ecrire_entier(schema, S_CLE_GENERE(), 1);
        // The failure has already been reported and rolled back, so only the report is left to
        // drop.
        if (fk_transaction_fin() != 0) {
            if (rapport) es_abandonner(ctx(), rapport);
            return;
        }
        if (rapport) {
            // Still 0 means a plain Generate, whose report is closed here, after the commit. An
            // accepted evaluation has closed its report already and gets a message instead.
            if (!rapport->accepter) {
                rapport->evaluation = 0;
                es_fermer2(ctx(), rapport);
            } else {
                message_montrer(shell::liste(FK_LISTE_GENERER, 3) + ".");
            }
        }
    } catch (const erreur_qor&) {
        if (rapport) es_abandonner(ctx(), rapport);
        rollback_si_ouverte(b);
        copie_en_cours = 0;
        throw;
    }
}

void fk_generer(fen_repres* f)
{
    if (!f) return;
    data_base_switch(f->base);
    if (!integrite_verifier_lot(f->base, &f->repres)) return;
    fk_options* o = fk_options_get();
    const bool sous = a_super_schema(f->repres);
    fk_dialogue d;
    d.mode = sous ? o->mode_sous_schema : o->mode_schema;
    d.ordre_defaut = o->ordre_defaut;
    d.orphelines_base = o->orphelines_base;
    if (fk_dlg(f->fenetre, &d) == FK_ANNULER) return;
    (sous ? o->mode_sous_schema : o->mode_schema) = d.mode;
    o->ordre_defaut = d.ordre_defaut;
    o->orphelines_base = d.orphelines_base;
    const std::string titre = shell::liste(FK_LISTE_GENERER, 0);
    const std::string nom = texte(f->repres, S_NOM_LOCAL());
    std::string t = titre;
    if (size_t i = t.find("^0"); i != std::string::npos) t.replace(i, 2, nom);
    es_flux rapport{};
    if (es_ouvrir2(ctx(), nullptr, &rapport, ES_RAPPORT, FK_FENETRE_TEXTE, nullptr, t.c_str()) != 0) return;
    fk_generer_executer(f, &rapport, d.mode, d.ordre_defaut, d.orphelines_base, d.resultat);
}

void fk_generer_silencieux(fen_repres* f, int32_t mode)
{
    if (!f) return;
    data_base_switch(f->base);
    wait_rec attente;
    wait_init(ctx(), &attente);
    // The wait state ends on every way out, including a failed verification or an exception.
    a_la_sortie fin([&] { wait_exec(&attente, 2); });
    if (!integrite_verifier_lot(f->base, &f->repres)) return;
    fk_generer_executer(f, nullptr, mode, 1, 0, FK_GENERER);
}

// Nothing is verified or deleted first, and the current database is used as it stands, so the
// caller must have made the schema's database current.
int fk_generer_schema(const ii* schema)
{
    copie_en_cours = 1;
    try {
        erreur_cadre cadre(ctx());
        fk_transaction_debut();
        fk_generer_passe(nullptr, schema, 0);
        ecrire_entier(*schema, S_CLE_GENERE(), 1);
    } catch (const erreur_qor&) {
        rollback_si_ouverte(base());
        copie_en_cours = 0;
        throw;
    }
    // Outside the try because fk_transaction_fin lowers copie_en_cours itself.
    return fk_transaction_fin();
}
