/*
** modeller/tools/foreignkeys/cles_supprimer.cpp  --  Foreign Keys > Delete, and the deletion that opens a generation
**
** The complete pass takes away every foreign key, choice column and
** "Derive all" copy, keeping only what the user derived by copy himself.
** The partial pass takes away what is no longer valid: foreign keys whose
** connector changed, members whose origin went, and the columns left in no
** foreign key; each destruction may orphan further members, so the column
** and member passes run again until neither destroys anything.
**
** Interface (cles_etrangeres.h):  fk_supprimer_dlg, fk_supprimer_mode_get, fk_supprimer_tout,
**                                 fk_supprimer_partiel, fk_colonne_supprimer, fk_membre_supprimer
** Calls:      modeller/tools/derivation (connectivity numbers), modeller/tools/integrity (choices'),
**             platform/base (the dialog)
*/
#include "modeller/tools/foreignkeys/cles_etrangeres_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/relational/edition.h"
#include "modeller/tools/derivation/derivation.h"
#include "modeller/tools/integrity/integrite.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

#include <algorithm>

using namespace fke;

namespace {

// Item numbers of the dialog: the first two are the exclusive choices read by dlg_get_choix, the
// last two the buttons reported through EV_ITEM.
enum : int32_t { S_COMPLET = 4, S_PARTIEL = 5, S_SUPPRIMER = 1, S_ANNULER = 2 };

// What a column's memberships say about it. The flags are independent: a column copied by the user
// and by "Derive all" has both cible_ flags set, and fk_supprimer_tout then lets the user's copy
// win.
struct appartenances {
    bool cible_utilisateur = false, cible_tout = false, primaire = false, copie = false;
    uint32_t etrangeres = 0;
};

appartenances appartenances_lire(const ii& colonne)
{
    appartenances a;
    for (const ii& m : membres(colonne, C_MEMBRES())) {
        const ii k = lien(m, M_CLE());
        bool n = false;
        const uint32_t cat = categorie(k, &n);
        // A member whose key has no readable category counts for nothing.
        if (n) continue;
        if (cat == CLE_COPIE_CIBLE) {
            a.copie = true;
            const ii d = lien(k, K_DIRECTION());
            // The conditional picks which flag to set, from the direction that made the copy. A
            // copy key without a direction sets neither.
            if (!ii_est_nul(&d)) (vrai(d, D_DERIVE_TOUT()) ? a.cible_tout : a.cible_utilisateur) = true;
        } else if (cat == CLE_ETRANGERE) {
            ++a.etrangeres;
        } else if (cat == CLE_IDENTIFIANTE) {
            bool nn = false;
            // Key number 0 is the primary key. The null flag is tested after the call because the
            // call fills it, so a null number that reads as 0 is not taken for the primary.
            if (entier(k, K_NUMERO(), &nn) == 0 && !nn) a.primaire = true;
        }
    }
    return a;
}

/* The column leaves the identifying and other keys. */
void cles_propres_quitter(fk_rapport* r, const ii& colonne)
{
    for (const ii& m : membres(colonne, C_MEMBRES())) {
        bool n = false;
        const uint32_t cat = categorie(lien(m, M_CLE()), &n);
        if (!n && (cat == CLE_IDENTIFIANTE || cat == CLE_AUTRE)) fk_membre_supprimer(r, &m);
    }
}

// Members and direction links go before the key they hang from. Nothing is reported here, so a
// caller that wants the key in the report notes it first, while it still exists.
void cle_detruire(const ii& cle)
{
    for (const ii& m : membres(cle, K_MEMBRES())) bdut_detruire(base(), &m);
    for (const ii& kd : membres(cle, K_COMB_DIR())) bdut_detruire(base(), &kd);
    bdut_detruire(base(), &cle);
}

// Returns a separate list, so callers can destroy columns while walking it. The handles are not
// refreshed: test them with existe_encore where an earlier step may have destroyed their column.
std::vector<ii> colonnes_schema(const ii& schema)
{
    std::vector<ii> v;
    for (const ii& t : tables(schema))
        for (const ii& c : colonnes(t)) v.push_back(c);
    return v;
}

std::vector<ii> cles_schema(const ii& schema)
{
    std::vector<ii> v;
    for (const ii& t : tables(schema))
        for (const ii& k : membres(t, T_CLES())) v.push_back(k);
    return v;
}

// A foreign key stays valid while it has both a referenced key and a direction, the direction is a
// child end of maximum connectivity 1, and the referenced key is still identifying key number 0.
// If that key is renumbered from 0 to 1, the foreign key is invalid.
bool etrangere_invalide(const ii& k)
{
    const ii cv = lien(k, K_CV()), d = lien(k, K_DIRECTION());
    if (ii_est_nul(&cv) || ii_est_nul(&d)) return true;
    if (connectivite_max_lire(base(), &d) != 1 || !vrai(d, D_ENFANT())) return true;
    bool nc = false, nn = false;
    return categorie(cv, &nc) != CLE_IDENTIFIANTE || nc || entier(cv, K_NUMERO(), &nn) != 0 || nn;
}

/* Step 2 of the partial pass: true when it destroyed a column. */
bool colonnes_orphelines(fk_rapport* r, const ii& schema, int32_t garder, int32_t base_orph)
{
    bool detruite = false;
    for (const ii& c : colonnes_schema(schema)) {
        if (!existe_encore(c)) continue;
        bool n = false;
        const uint32_t cat = entier(c, C_CATEGORIE(), &n);
        const bool fk_col = !n && cat == 1;
        uint32_t nb_fk = 0;
        bool orpheline = false, copie = false;
        for (const ii& m : membres(c, C_MEMBRES())) {
            bool kn = false;
            const uint32_t kc = categorie(lien(m, M_CLE()), &kn);
            if (kn) continue;
            if (kc == CLE_ETRANGERE) {
                ++nb_fk;
                // The origin of this foreign member is gone. The member goes even when garder is
                // set; what becomes of the column is decided after the loop.
                if (absent(lien(m, M_CV()))) {
                    fk_membre_supprimer(r, &m);
                    orpheline = true;
                }
            } else if (kc == CLE_COPIE_CIBLE) {
                copie = true;
            }
        }
        if (!fk_col && nb_fk == 0) continue;
        // nb_fk was counted before the destructions above, so a column whose single foreign member
        // has just gone still shows 1. The orpheline flag catches that case.
        const bool sans_cle = fk_col && (orpheline || nb_fk == 0);
        if (!garder && sans_cle) {
            // A column that is also a copy survives as an ordinary one: category 0, and out of the
            // identifying and other keys. It does not set detruite, and with category 0 it no
            // longer qualifies on the next run, so the caller's loop can end.
            if (!copie && !vrai(c, C_DERIV_CPY())) {
                fk_colonne_supprimer(r, &c);
                detruite = true;
            } else {
                ecrire_entier(c, C_CATEGORIE(), 0);
                cles_propres_quitter(r, c);
            }
        } else if (base_orph && garder && sans_cle) {
            // When columns are kept, base_orph turns the orphan into an ordinary column and
            // reports it. Without base_orph it stays as it is.
            ecrire_entier(c, C_CATEGORIE(), 0);
            fk_rapport_noter(r, &c, FK_R_COLONNE_BASE);
        }
    }
    return detruite;
}

/* Step 3: members of dependent keys whose origin no direction of the key
** explains any more; true when one was destroyed. */
bool membres_orphelins(fk_rapport* r, const ii& schema, int32_t garder)
{
    bool detruit = false;
    for (const ii& k : cles_schema(schema)) {
        bool n = false;
        const uint32_t cat = categorie(k, &n);
        if (n || (cat != CLE_IDENTIFIANTE && cat != CLE_AUTRE)) continue;
        std::vector<ii> ds;
        for (const ii& kd : liens_cle(k)) ds.push_back(lien(kd, KD_DIRECTION()));
        for (const ii& mm : membres(k, K_MEMBRES())) {
            const ii origine = lien(mm, M_CV());
            // A member without an origin is the key's own and needs no explanation.
            if (ii_est_nul(&origine)) continue;
            const ii col = lien(mm, M_COLONNE());
            bool explique = false;
            for (const ii& d : ds) {
                ii pk{};
                const ii parent = lien(d, D_ETRAN());
                if (ii_est_nul(&parent) || table_cle_primaire_trouver(&parent, &pk) != 0) continue;
                // A direction explains the member when two things hold: the origin belongs to the
                // present primary key of the direction's parent table, and one of the direction's
                // keys contains the member's column. A parent that has changed its primary key
                // therefore orphans the members drawn from the old one.
                if (!meme(lien(origine, M_CLE()), pk)) continue;
                for (const ii& kk : membres(d, D_CLES()))
                    for (const ii& x : membres(kk, K_MEMBRES()))
                        if (meme(lien(x, M_COLONNE()), col)) explique = true;
                if (explique) break;
            }
            if (explique) continue;
            if (garder) {
                // With garder the member stays and loses its origin, so later runs skip it as the
                // key's own. It is not counted as a destruction.
                ecrire_nul(mm, M_CV());
            } else {
                fk_membre_supprimer(r, &mm);
                detruit = true;
            }
        }
    }
    return detruit;
}

// Finds the key of a choice by its direct link, else by searching the table's choice keys for one
// that points back to it. Returns the null identifier when neither gives one.
ii choix_cle_trouver(const ii& table, const ii& choix)
{
    ii k = lien(choix, CH_CLE());
    if (!ii_est_nul(&k)) return k;
    for (const ii& x : membres(table, T_CLES())) {
        bool n = false;
        if (categorie(x, &n) == CLE_CHOIX && !n && meme(lien(x, K_CHOIX()), choix)) return x;
    }
    return nul();
}

int dlg_proc(fenetre dlg, fen_evt* e)
{
    // The dialog's data is the address of the caller's int32_t, so the answer is written straight
    // into it: 0 complete, 1 partial, -1 cancelled.
    auto* mode = reinterpret_cast<int32_t*>(fen_get_data(dlg, 0));
    if (!mode) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        dlg_set_choix(dlg, S_COMPLET, S_PARTIEL, *mode == 0 ? S_COMPLET : S_PARTIEL);
        return 1;
    case EV_ITEM:
        if (e->w[1] == S_SUPPRIMER) *mode = dlg_get_choix(dlg, S_COMPLET, S_PARTIEL) == S_COMPLET ? 0 : 1;
        else if (e->w[1] == S_ANNULER) *mode = -1;
        return 0;
    default:
        return 0;
    }
}

}  // namespace

// The key is looked up and noted before the destruction, since the member is the way to it. Copy
// and choice keys are not noted, and a null report skips the lookup.
void fk_membre_supprimer(fk_rapport* r, const ii* membre)
{
    if (r) {
        const ii k = lien(*membre, M_CLE());
        bool n = false;
        const uint32_t cat = categorie(k, &n);
        if (!n && (cat == CLE_IDENTIFIANTE || cat == CLE_ETRANGERE || cat == CLE_AUTRE))
            fk_rapport_noter(r, &k, FK_R_CLE_CHANGEE);
    }
    bdut_detruire(base(), membre);
}

void fk_colonne_supprimer(fk_rapport* r, const ii* colonne)
{
    if (r) {
        // With a report, members are removed one by one so that each key losing the column is
        // noted as changed.
        for (const ii& m : membres(*colonne, C_MEMBRES())) fk_membre_supprimer(r, &m);
        fk_rapport_noter(r, colonne, FK_R_COLONNE_SUPPRIMEE);
    }
    bdut_detruire(base(), colonne);
}

void fk_supprimer_tout(fk_rapport* r, const ii* schema)
{
    // Columns are handled before keys because appartenances_lire recognises copies through their
    // copy keys. With the keys destroyed first, a "Derive all" column of category 0 would look
    // ordinary and stay.
    for (const ii& c : colonnes_schema(*schema)) {
        if (!existe_encore(c)) continue;
        bool n = false;
        const uint32_t cat = entier(c, C_CATEGORIE(), &n);
        const appartenances a = appartenances_lire(c);
        // A column marked as a copy counts as the user's unless its copy keys trace it to "Derive
        // all" alone.
        const bool copie_utilisateur = a.cible_utilisateur || (vrai(c, C_DERIV_CPY()) && !a.cible_tout);
        if (copie_utilisateur) {
            // Its foreign memberships need no care here: the second loop destroys the foreign keys
            // with their members.
            if (!n && cat == 1) cles_propres_quitter(r, c);
            if (!n && cat != 0) ecrire_entier(c, C_CATEGORIE(), 0);
        } else if (!n && (cat == 1 || cat == 2 || cat == 3)) {
            fk_colonne_supprimer(r, &c);
        } else if (a.cible_tout && !a.primaire) {
            // Reached by "Derive all" copies outside categories 1 to 3. One that is in the primary
            // key is spared.
            fk_colonne_supprimer(r, &c);
        }
    }
    for (const ii& k : cles_schema(*schema)) {
        if (!existe_encore(k)) continue;
        bool n = false;
        const uint32_t cat = categorie(k, &n);
        if (n) continue;
        if (cat == CLE_ETRANGERE) {
            fk_rapport_noter(r, &k, FK_R_CLE_SUPPRIMEE);
            cle_detruire(k);
        } else if (cat == CLE_CHOIX) {
            cle_detruire(k);
        } else if (cat == CLE_COPIE_CIBLE) {
            const ii d = lien(k, K_DIRECTION());
            // Copy keys made by the user stay, as do those without a direction.
            if (!ii_est_nul(&d) && vrai(d, D_DERIVE_TOUT())) cle_detruire(k);
        }
    }
}

void fk_supprimer_partiel(fk_rapport* r, const ii* schema, int32_t garder, int32_t base_orph)
{
    // Invalid keys go first, since losing them is what leaves columns without a foreign key for
    // the loop below.
    for (const ii& k : cles_schema(*schema)) {
        bool n = false;
        if (categorie(k, &n) != CLE_ETRANGERE || n || !etrangere_invalide(k)) continue;
        fk_rapport_noter(r, &k, FK_R_CLE_SUPPRIMEE);
        cle_detruire(k);
    }
    for (;;) {
        // The column pass repeats until it destroys nothing, then the member pass runs; if that
        // destroys a member, the columns are examined again. Each new round needs a destruction,
        // so the loop ends. With garder both passes return false and one round is enough.
        if (colonnes_orphelines(r, *schema, garder, base_orph)) continue;
        if (!membres_orphelins(r, *schema, garder)) break;
    }
    if (!garder) {
        for (const ii& k : cles_schema(*schema)) {
            bool n = false;
            if (categorie(k, &n) == CLE_CHOIX && !n && absent(lien(k, K_CHOIX()))) cle_detruire(k);
        }
        for (const ii& c : colonnes_schema(*schema)) {
            bool n = false;
            const uint32_t cat = entier(c, C_CATEGORIE(), &n);
            if (n || (cat != 2 && cat != 3)) continue;
            // A column of category 2 or 3 is held by a member of a choice key that has at least
            // one direction and whose choice has CH_GEN set. One such member is enough; without
            // any, the column goes.
            bool tenue = false;
            for (const ii& m : membres(c, C_MEMBRES())) {
                const ii k = lien(m, M_CLE());
                bool kn = false;
                if (categorie(k, &kn) != CLE_CHOIX || kn || membres(m, M_DIRECTIONS()).empty()) continue;
                const ii ch = lien(k, K_CHOIX());
                if (!ii_est_nul(&ch) && vrai(ch, CH_GEN())) tenue = true;
            }
            if (!tenue) fk_colonne_supprimer(r, &c);
        }
    }
    // This step runs whatever garder says.
    for (const ii& t : tables(*schema))
        for (const ii& ch : membres(t, T_CHOIX())) {
            if (!vrai(ch, CH_GEN()) || dint_valider(texte(ch, CH_MAX()).c_str(), DINT_MAX) != 1) continue;
            const ii k = choix_cle_trouver(t, ch);
            std::vector<ii> ms = membres(k, K_MEMBRES());
            // Leaves the last member: of three, those at 0 and 1 go. Writing i + 1 < size keeps an
            // empty list from wrapping the unsigned subtraction.
            for (size_t i = 0; i + 1 < ms.size(); ++i) {
                const ii col = lien(ms[i], M_COLONNE());
                if (!ii_est_nul(&col)) fk_colonne_supprimer(r, &col);
                else bdut_detruire(base(), &ms[i]);
            }
        }
}

int32_t* fk_supprimer_mode_get()
{
    // Starts on the partial pass and keeps the last confirmed choice until the program ends.
    static int32_t mode = 1;
    return &mode;
}

void fk_supprimer_dlg(fen_repres* f)
{
    if (!f) return;
    // The dialog works on a copy, so the -1 of a cancel never reaches the remembered mode.
    int32_t choix = *fk_supprimer_mode_get();
    int32_t* adresse = &choix;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, f->fenetre, nullptr, FK_DLG_SUPPRIMER, DLG_MODAL, &dlg_proc, sizeof adresse, &adresse) != 0
        || choix < 0)
        return;
    *fk_supprimer_mode_get() = choix;
    // The passes take no database argument and work on base(), so the window's database is made
    // current before the transaction opens.
    data_base_switch(f->base);
    fk_transaction_debut();
    try {
        if (choix == 0) fk_supprimer_tout(nullptr, &f->repres);
        else fk_supprimer_partiel(nullptr, &f->repres, 0, 0);
    } catch (...) {
        // An error in either pass undoes the partial deletions before it is passed on.
        bd_log_rollback(base());
        throw;
    }
    fk_transaction_fin();
}
