/*
** modeller/integration/engine/integ_executer.cpp  --  one integration run, from its installation to its commit
**
** The run walks the concepts in a fixed order: project-level concepts when
** the schemas are in different projects, error messages, tables (compared
** first, applied after the schema-level storage concepts so that their
** links resolve), connectors, then each table's components.  Every change
** happens inside one named transaction per database; nothing reaches the
** committed state before the end, and an evaluation, a cancel or an error
** rolls both back.  One run exists at a time: its state is this file's.
**
** Interface (integ.h):      integ_executer, integ_installer, integ_liberer, integ_attrs_reinit,
**                           integ_annulation_confirmer
** Interface (integ_int.h):  E, concept_comparer, paires_appliquer, progression_avancer,
**                           propagation_poser, superviseur_suspendre
** Calls:  modeller/integration/scopes (the run's scope), modeller/shell (process_db_error),
**         repository/api (transactions, occurrences), platform/base (progress, messages, streams)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/integration/integration.h"
#include "modeller/integration/schemas/superviseur.h"
#include "modeller/shell/erreurs.h"

#include "repository/api/bd_contexte.h"
#include "repository/store/data_base.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace itg {

namespace {

// The run's whole shared state: request, bases, schemas, flags and one set of pair vectors per
// concept row. integ_installer fills it before any other step reads it, so a second run started
// inside the first would overwrite the first one's data.
etat g_etat;

}  // namespace

etat& E() { return g_etat; }

void propagation_poser(int32_t mode) { propagation_auto_active = mode; }
void superviseur_suspendre(int32_t sens)
{
    // A positive value suspends and any other value resumes, zero included. The leading :: is
    // needed because this function hides the global one of the same name.
    if (sens > 0) ::superviseur_suspendre();
    else ::superviseur_reprendre();
}

namespace {

// Climbs the s_super links until one is null, so a schema without a parent is its own root. The
// limit of 256 steps ends the walk even if the links form a loop.
ii racine_de(bd_base* base, const ii& schema)
{
    ii s = schema;
    for (int n = 0; n < 256; ++n) {
        ii p = suivre(base, s, m().s_super);
        if (ii_est_nul(&p)) break;
        s = p;
    }
    return s;
}

/* The destination's first diagram, unless its "add symbols" option is switched off. */
ii premier_diagramme(bd_base* base, const ii& schema)
{
    const meta_attr* diagrammes = attr_si(m().schema, "les_diagramme");
    std::vector<ii> v = membres(base, schema, diagrammes);
    if (v.empty() || !diagrammes->pmdir) return ii{};
    const meta_attr* ajouter = attr_si(diagrammes->pmdir->pmcomp_dest, "s_ajouter_rg");
    bool nul = false;
    // Only an explicit 0 switches the diagram off: a null option also reads as no choice made, and
    // the diagram is then kept.
    if (ajouter && entier(base, v.front(), ajouter, &nul) == 0 && !nul) return ii{};
    return v.front();
}

// Counts the rows of one vector that have real work to do. run() adds two of these counts to size
// the progress gauge.
uint32_t compter(uint32_t l, int n)
{
    uint32_t c = 0;
    for (const integ_paire& p : E().v[l][n])
        if (p.operation != INTEG_AUCUNE) ++c;
    return c;
}

/* ---- the progress window ------------------------------------------------------------ */

void progression_ouvrir(int32_t total)
{
    etat& e = E();
    if (f(INTEG_F_TRANS_DLG)) return;
    try {
        erreur_cadre cadre(qor_ctx());
        // The flags are raised before the first progress command, so that a window half opened by
        // a failing command is still closed by progression_fermer.
        e.drapeaux |= INTEG_F_TRANS_DLG | INTEG_F_PROGRES;
        progress_cmd(qor_ctx(), PROGRESS_OUVRIR, 1, 1);
        progress_cmd(qor_ctx(), PROGRESS_TEXTE, cpt::liste_texte(LISTE_PROGRES, 0).c_str());
        progress_cmd(qor_ctx(), PROGRESS_TEXTE, cpt::liste_texte(LISTE_PROGRES, 1).c_str());
        // With no table to treat the total is 0; the gauge is then given 1 as its length.
        progress_cmd(qor_ctx(), PROGRESS_JAUGE, std::max<int32_t>(total, 1), 1);
    } catch (const erreur_qor&) {
        // The error stops here and becomes the failure flag. run() therefore has to test echec()
        // right after this call.
        e.drapeaux |= INTEG_F_ECHEC;
    }
}

void progression_fermer(bool reussie)
{
    etat& e = E();
    // Only the first close acts. When a commit fails after conclure has closed the window as
    // successful, the later call from integ_executer with false finds the flag gone and does
    // nothing.
    if (!(e.drapeaux & INTEG_F_PROGRES)) return;
    e.drapeaux &= ~(INTEG_F_PROGRES | INTEG_F_TRANS_DLG);
    progress_cmd(qor_ctx(), reussie ? PROGRESS_FERMER : PROGRESS_ABANDON);
}

/* ---- the rows ------------------------------------------------------------------------ */

int concept_integrer(uint32_t l, int mode)
{
    // Returns 1 when the run must stop, 0 to go on. Rows below 8 belong to the project and the
    // others to the schema, which decides the owner handed to each pair.
    etat& e = E();
    if (concept_comparer(l, mode) || echec()) return 1;
    bool projet = l < 8;
    ii proprio = projet ? e.projet_d : e.schema_d;
    vecteurs& v = e.v[l];
    if (l == INTEG_SGBD) {
        /* The logical target system goes first: the domains of the others may derive from its. */
        for (integ_paire& p : v[V_PAIRES])
            if (p.source && entier(e.base_s, occ(p.source), m().sg_id) == 18) {
                if (paire_appliquer(l, p, proprio)) return 1;
            }
    }
    // One-sided rows go before the matched pairs. Applying a row may give it a destination, so the
    // correspondences are noted after this step and again after the pairs, which may refer to what
    // was just created.
    if (paires_appliquer(l, v[V_DESTINATION], proprio) || paires_appliquer(l, v[V_SOURCE], proprio)) return 1;
    correspondants_noter(l, v);
    if (paires_appliquer(l, v[V_PAIRES], proprio)) return 1;
    correspondants_noter(l, v);
    return echec() ? 1 : 0;
}

/* The two schemas' database occurrences form one pair. */
void database_integrer()
{
    etat& e = E();
    uint32_t fl = L(INTEG_DATABASE).flags;
    const int32_t* d = e.defauts;
    vecteurs& v = e.v[INTEG_DATABASE];
    // This concept does not go through concept_comparer, so its vectors are emptied and filled
    // here. The defaults are read by case: d[0] when both sides exist, d[2] for a source alone,
    // d[3] for a destination alone.
    for (auto& x : v) x.clear();
    integ_paire p;
    p.source = e.db_s.objet;
    p.destination = e.db_d.objet;
    if (p.source) {
        p.nom_source = designation(INTEG_DATABASE, e.base_s, e.db_s);
        if (p.destination)
            p.operation = (fl & SCOPE_C_MODIF) ? d[0] : INTEG_AUCUNE;
        else {
            int32_t op = d[2];
            // The scope right required depends on the operation: adding, or noting a difference
            // for the destination, needs SCOPE_C_AJOUT, anything else SCOPE_C_SUPPR. Without that
            // right the row stays but its operation becomes INTEG_AUCUNE.
            uint32_t besoin = (op == INTEG_AJOUTER || op == INTEG_DIFF_DEST) ? SCOPE_C_AJOUT : SCOPE_C_SUPPR;
            p.operation = (fl & besoin) ? op : INTEG_AUCUNE;
        }
        v[p.destination ? V_PAIRES : V_SOURCE].push_back(p);
        // The stored copy is applied, not the local p, so that a destination set by
        // paire_appliquer remains in the vector. That destination then replaces e.db_d, which is
        // what the rest of the run reads.
        integ_paire& x = v[p.destination ? V_PAIRES : V_SOURCE].back();
        if (paire_appliquer(INTEG_DATABASE, x, e.schema_d) == 0 && x.destination) e.db_d = occ(x.destination);
    } else if (p.destination) {
        p.nom_destination = designation(INTEG_DATABASE, e.base_d, e.db_d);
        if (d[3] == INTEG_SUPPRIMER && (fl & SCOPE_C_SUPPR)) {
            rapport_chemin(INTEG_DATABASE, e.base_d, e.db_d, INTEG_SUPPRIMER);
            bdut_detruire(e.base_d, &e.db_d);
            // The destroyed occurrence must not be reached through the state any more.
            e.db_d = ii{};
        } else if (d[3] == INTEG_DIFF_DEST && (fl & SCOPE_C_AJOUT)) {
            difference_noter(INTEG_DATABASE, 0, p.destination, INTEG_DIFF_DEST, nullptr);
        }
    }
}

void transactions_ouvrir()
{
    etat& e = E();
    // When source and destination share one base, a single transaction covers both; opening it
    // twice would nest two on the same base.
    if (e.base_s != e.base_d) bd_log_debut_nommer(e.base_s, nullptr);
    bd_log_debut_nommer(e.base_d, nullptr);
}

void rollback(bd_base* base)
{
    // Does nothing for a null base or one whose state is below BD_ETAT_MOTEUR, so the failure
    // paths can call it without knowing how far the transaction got.
    if (base && base->trans_etat >= BD_ETAT_MOTEUR) bd_log_rollback_refresh(base);
}

/* A cancel rolls back silently; other errors go to the repository's handler. */
int erreur_traiter(int32_t code)
{
    // A nonzero result means the error is dealt with and need not be thrown again; the failure
    // flag is set in either case. The cancel branch rolls back the current base, so callers must
    // switch to the right one first.
    etat& e = E();
    e.drapeaux |= INTEG_F_ECHEC;
    if (code == ERR_ANNULE) {
        rollback(data_base_courante(qor_ctx()));
        return 1;
    }
    return process_db_error(code, nullptr);
}

/* A name (or any identifier) made unique again: "_1" appended, or the number after the last "_" raised. */
std::string suivant(const std::string& t)
{
    size_t n = t.size();
    while (n > 0 && std::isdigit(static_cast<unsigned char>(t[n - 1]))) --n;
    // Without digits after a final underscore, the suffix is added: "CLIENT" gives "CLIENT_1",
    // "T9" gives "T9_1", and "123", which is all digits, gives "123_1".
    if (n == t.size() || n == 0 || t[n - 1] != '_') return t + "_1";
    /* The number is raised as text: a name may carry more digits than any integer holds. */
    size_t debut = t.find_first_not_of('0', n);
    // Leading zeros are dropped before the increment, so "T_007" becomes "T_8". A number made only
    // of zeros counts as "0", and "T_000" becomes "T_1".
    std::string nombre = debut == std::string::npos ? "0" : t.substr(debut);
    // The carry runs from the right: each trailing 9 turns to 0 and the digit before it rises. If
    // every digit was 9, a 1 is put in front, so "T_99" becomes "T_100".
    size_t i = nombre.size();
    while (i > 0 && nombre[i - 1] == '9') nombre[--i] = '0';
    if (i > 0) ++nombre[i - 1];
    else nombre.insert(0, 1, '1');
    return t.substr(0, n) + nombre;
}

/* The commit's repair of duplicates the run made: a time-stamp key gets a
** new stamp, an identifier a new value, reported.  Installed again after
** each repair, until validation finds no duplicate left. */
int conflits_reparer(void* arg)
{
    bd_base* base = static_cast<bd_base*>(arg);
    contexte_module* ctx = qor_ctx();
    etat& e = E();
    hmem log = bd_log_erreurs(base, 0);
    // The duplicates are copied out of the log first, because the repairs below change the base
    // and then remove entries from that same log.
    std::vector<bd_erreur> doublons;
    for (uint32_t k = 0, n = log ? vec_get_nb(ctx, log) : 0; k < n; ++k) {
        const auto* x = static_cast<const bd_erreur*>(vec_get_ptr(ctx, log, k));
        if (x->code == BD_ERR_DOUBLON && !ii_est_nul(&x->occurrence)) doublons.push_back(*x);
    }
    int repare = 0;
    std::vector<db_objet> faits;
    for (const bd_erreur& x : doublons) {
        /* Of the duplicate's key, the identifier (or time stamp) that a new value makes unique. */
        const meta_attr* a = x.attribut && !est_lien(x.attribut) ? x.attribut : nullptr;
        // When the duplicate concerns a collection's key, the first attribute of that key which is
        // not a link is chosen. Changing a link would alter the model's structure rather than its
        // naming; a key made only of links is left as it is.
        if (!a && x.collection)
            for (const meta_attr_coll* k : x.collection->ppmattr_coll)
                if (k && k->pmattr && !est_lien(k->pmattr) && !a) a = k->pmattr;
        if (!a || !a->pmtype) continue;
        /* Both ends of a duplicate are listed: one of them takes the new value. */
        if (std::find(faits.begin(), faits.end(), x.occurrence.objet) != faits.end()) continue;
        // If A is listed against B and B against A, A gets the new value at the first entry and
        // the second is skipped. Changing both could make them equal again: "T" and "T" would each
        // become "T_1".
        if (!ii_est_nul(&x.autre) && std::find(faits.begin(), faits.end(), x.autre.objet) != faits.end()) continue;
        faits.push_back(x.occurrence.objet);

        bd_valeur v{};
        v.type = a->pmtype;
        if (!std::strcmp(a->nom, "cle")) {
            bd_ts ts = ts_generer(ctx);
            // The copy is limited to the shorter of the stamp and the attribute's type, so it
            // never writes past the value.
            std::memcpy(bd_val(&v), &ts, std::min<size_t>(sizeof ts, v.type->longueur));
            bdut_modifier(base, &x.occurrence, a, &v);
            repare = 1;
            continue;
        }
        std::string avant = texte(base, x.occurrence, a);
        if (avant.empty()) continue;
        std::string apres = suivant(avant);
        if (from_str(ctx, bd_val(&v), v.type, apres.c_str()) != 0) continue;
        bdut_modifier(base, &x.occurrence, a, &v);
        repare = 1;
        const meta_comp* c = a->pmcomp;
        // Finds the concept row of the attribute's class, which gives the report a readable title.
        // With no such row, l stays -1 and the old value serves as the title.
        int l = -1;
        for (size_t i = 0; i < lignes().size(); ++i)
            if (lignes()[i].comp == c) l = int(i);
        bool montrer = e.rapport && es_est_ouvert(e.rapport) && (e.rapport_opts & INTEG_R_RAPPORT) &&
                       !f(INTEG_O_EVALUER) && !(l == INTEG_PART && f(INTEG_O_PHYSIQUE));
        if (montrer) {
            std::string lib = nom_concept(c), titre = l >= 0 ? designation_user(uint32_t(l), base, x.occurrence) : avant,
                        nom = nom_attr(a);
            es_ecrire_fmt(ctx, e.rapport, chaine(CHAINE_CONFLIT).c_str(), lib.c_str(), titre.c_str(), nom.c_str(),
                          avant.c_str(), apres.c_str());
        }
    }
    /* The entries repaired leave the log: validation judges the new values afresh. */
    auto repare_de = [&](const bd_erreur& x) {
        return std::find(faits.begin(), faits.end(), x.occurrence.objet) != faits.end() ||
               (!ii_est_nul(&x.autre) && std::find(faits.begin(), faits.end(), x.autre.objet) != faits.end());
    };
    for (const bd_erreur& x : doublons)
        if (repare && repare_de(x)) bd_log_del_err_warn(base, 0, &x);
    // The handler is installed again only if this pass changed something. A pass that repairs
    // nothing returns 0 and leaves it uninstalled, which ends the cycle.
    if (repare) {
        bd_contexte* bd = bd_contexte_de(base->ctx);
        bd->trans.reparer = &conflits_reparer;
        bd->trans.arg_reparer = base;
    }
    return repare;
}

/* Ends one database's transaction; a failure rolls it back and says whether it was handled. */
bool terminer(bd_base* base)
{
    // True means committed. False means the failure was handled and the flag is set; an error that
    // erreur_traiter does not handle goes on to the caller.
    try {
        erreur_cadre cadre(qor_ctx());
        data_base_switch(base);
        bd_log_fin_avec_recuperation(base, &conflits_reparer, base);
        bd_log_reset(base);
    } catch (const erreur_qor& x) {
        // The switch is repeated before the error is treated, because a cancel rolls back
        // whichever base is current at that moment.
        data_base_switch(base);
        rollback(base);
        if (!erreur_traiter(x.code)) throw;
        return false;
    }
    return true;
}

void sous_schema_faire()
{
    etat& e = E();
    bd_base* ba = a_est_source() ? e.base_s : e.base_d;
    bd_base* bb = a_est_source() ? e.base_d : e.base_s;
    // A schema that already names a parent stamp is cleared first: its stamps refer to the former
    // parent and would pair its objects wrongly with the new one.
    if (!cpt::est_nul(ba, &e.schema_a, m().s_ts_super)) integ_attrs_reinit(ba, &e.schema_a);
    const meta_type* type = m().s_ts_super ? m().s_ts_super->pmtype : nullptr;
    if (!type) return;
    // Schema A records the time stamp of schema B as its parent, which makes A the derived side
    // from here on.
    uint64_t ts = bd_get_ts(bb, &e.schema_b);
    bd_valeur v{};
    v.type = type;
    std::memcpy(bd_val(&v), &ts, std::min<size_t>(sizeof ts, type->longueur));
    bdut_modifier(ba, &e.schema_a, m().s_ts_super, &v);
}

void run()
{
    etat& e = E();
    integ_requete* r = e.r;
    bool automatique = f(INTEG_O_AUTO);
    // An automatic run opens no transaction here but still ends one in conclure, so it relies on
    // the one already open on the base.
    if (!automatique) transactions_ouvrir();
    if (f(INTEG_O_NON_LIES)) sous_schema_faire();
    if (f(INTEG_F_PROJETS)) {
        // Project rows are taken as 1, 2, 3, 0, 7, not in numeric order, and row 0 alone is
        // compared in mode 1.
        for (auto [l, mode] : {std::pair{1u, 2}, {2u, 2}, {3u, 2}, {0u, 1}, {7u, 2}})
            if (concept_integrer(l, mode)) return;
    }
    if (!f(INTEG_O_RESTREINT) && concept_integrer(INTEG_MSG_ERREUR, 2)) return;
    if (concept_comparer(INTEG_TABLE, 0) || echec()) return;
    /* Across trees the dependent columns' time stamps may name columns that
    ** play another part now: they are paired again before any column is. */
    if (f(INTEG_F_ARBRES) && f(INTEG_O_CLES_ETRANGERES) && !f(INTEG_O_NON_LIES) && !f(INTEG_O_AUTO))
        schemas_apparier(e.base_a, &e.schema_a, e.base_b, &e.schema_b, 0, 1);
    if (!f(INTEG_O_RESTREINT)) {
        for (uint32_t l = 11; l <= 19; ++l) {
            if (l == INTEG_DATABASE) {
                // This call returns no status. A failure inside it is caught by the echec() tests
                // of the next concept or of the table step.
                database_integrer();
                continue;
            }
            if (concept_integrer(l, 2)) return;
        }
    }
    vecteurs& t = e.v[INTEG_TABLE];
    // Tables found on one side only are applied before the connectors are compared, so that
    // connectors can refer to newly created tables. The matched tables wait until the connectors
    // exist on both sides.
    if (paires_appliquer(INTEG_TABLE, t[V_DESTINATION], e.schema_d) ||
        paires_appliquer(INTEG_TABLE, t[V_SOURCE], e.schema_d))
        return;
    correspondants_noter(INTEG_TABLE, t);
    if (concept_comparer(INTEG_CONNECTEUR, 2) || echec()) return;
    vecteurs& c = e.v[INTEG_CONNECTEUR];
    if (paires_appliquer(INTEG_CONNECTEUR, c[V_DESTINATION], e.schema_d) ||
        paires_appliquer(INTEG_CONNECTEUR, c[V_SOURCE], e.schema_d))
        return;
    correspondants_noter(INTEG_CONNECTEUR, c);
    progression_ouvrir(int32_t(compter(INTEG_TABLE, V_PAIRES) + compter(INTEG_TABLE, V_SOURCE)));
    if (echec()) return;
    /* The components of the tables created from the source, unreported. */
    uint32_t muet = e.rapport_opts & INTEG_R_MUET;
    e.rapport_opts |= INTEG_R_MUET;
    for (integ_paire& p : t[V_SOURCE])
        if (p.destination && p.operation == INTEG_AJOUTER) {
            // A break, not a return: the mute bit borrowed for this loop must be put back before
            // the failure is tested. The saved bit restores the caller's own choice, whether it
            // was set or not.
            if (composants_integrer(INTEG_TABLE, p, INTEG_INTEGRER)) break;
        }
    e.rapport_opts = (e.rapport_opts & ~INTEG_R_MUET) | muet;
    if (echec()) return;
    if (paires_appliquer(INTEG_TABLE, t[V_PAIRES], e.schema_d)) return;
    if (paires_appliquer(INTEG_CONNECTEUR, c[V_PAIRES], e.schema_d)) return;
    e.drapeaux |= INTEG_F_FINALE;
    passe_finale();
    progression_avancer(-1);
    if (echec()) return;
    // The request's callback runs only after a complete walk, and before conclure. What it changes
    // in the bases is thus still part of the open transactions and shares their commit or
    // rollback.
    if (r->fin) r->fin(r->fin_argument);
}

/* Option "move": the source's tables go once the integration has them. */
void deplacer()
{
    etat& e = E();
    if (e.base_s != e.base_d) {
        rollback(e.base_s);
        return;
    }
    // In a shared base these deletions belong to the integration's own transaction, so an
    // evaluation that is not accepted undoes them too.
    for (const ii& t : membres(e.base_s, e.schema_s, m().s_tables)) bdut_detruire(e.base_s, &t);
}

/* Steps after a successful walk: the end of the report, the evaluation's
** question, then the commit or the rollback of both databases. */
void conclure()
{
    etat& e = E();
    bool automatique = f(INTEG_O_AUTO);
    bool evaluation = f(INTEG_O_EVALUER);
    progression_fermer(true);
    if (f(INTEG_O_DEPLACER)) deplacer();
    bool depuis_evaluation = false;
    if (!automatique) {
        rapport_fin();
        // Closing an evaluation's report is what asks the user. If accepter comes back set, the
        // evaluation turns into a real integration and takes the commit path below.
        if (evaluation && e.rapport && es_est_ouvert(e.rapport)) {
            e.rapport->evaluation = 1;
            e.rapport->liste_messages = int32_t(LISTE_FIN);
            es_fermer2(qor_ctx(), e.rapport);
            if (e.rapport->accepter) {
                evaluation = false;
                depuis_evaluation = true;
            }
        }
    }
    if (evaluation) {
        if (e.base_s != e.base_d) rollback(e.base_s);
        // The destination's transaction is put through its end checks to show whether the
        // integration would succeed, then rolled back whatever the outcome. A handled failure here
        // still makes integ_executer return 0.
        if (e.base_d->trans_etat >= BD_ETAT_NOMMEE) {
            try {
                erreur_cadre cadre(qor_ctx());
                data_base_switch(e.base_d);
                /* Duplicates the commit would repair are repaired here too, unreported:
                ** an evaluation must not fail where the integration succeeds. */
                bd_contexte* bd = bd_contexte_de(e.base_d->ctx);
                bd->trans.reparer = &conflits_reparer;
                bd->trans.arg_reparer = e.base_d;
                bd_log_fin2(e.base_d, 1);
            } catch (const erreur_qor& x) {
                if (!erreur_traiter(x.code)) throw;
            }
        }
        rollback(e.base_d);
        return;
    }
    // The source ends first. If it fails, the destination is rolled back as well and does not
    // receive half of the work.
    if (e.base_s != e.base_d && !f(INTEG_O_DEPLACER) && e.base_s->trans_etat >= BD_ETAT_NOMMEE) {
        if (!terminer(e.base_s)) {
            rollback(e.base_d);
            return;
        }
    }
    if (f(INTEG_O_PROPAGER)) {
        // The starting points are recorded before the commit, and mode 2 is active only while it
        // lasts. Should terminer throw, integ_executer restores the former mode.
        propagation_depart_poser(e.base_d, &e.schema_d, e.base_s, &e.schema_s);
        propagation_poser(2);
    }
    bool ok = terminer(e.base_d);
    if (f(INTEG_O_PROPAGER)) propagation_poser(0);
    if (!ok || automatique) return;
    // The report was already closed to ask the question, so a short message announces the end
    // instead.
    if (depuis_evaluation) {
        std::string t = cpt::liste_texte(LISTE_FIN, 0) + ".";
        dlg_alerte2(qor_ctx(), nullptr, t.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
    } else if (e.rapport && es_est_ouvert(e.rapport)) {
        es_fermer2(qor_ctx(), e.rapport);
    }
}

}  // namespace

int concept_comparer(uint32_t l, int mode)
{
    etat& e = E();
    bool projet = l < 8;
    const ii& ps = projet ? e.projet_s : e.schema_s;
    const ii& pd = projet ? e.projet_d : e.schema_d;
    // Zero lets the run continue, and nothing to pair is such a case. A nonzero result comes only
    // from decision_dlg and stops the run.
    if (!paires_construire(l, e.v[l], ps, pd, e.defauts[0])) return 0;
    if (f(INTEG_O_RESTREINT) && (l == INTEG_TABLE || l == INTEG_CONNECTEUR)) {
        const std::vector<ii>& liste = l == INTEG_TABLE ? e.r->tables : e.r->connecteurs;
        auto dedans = [&](db_objet o) {
            return std::any_of(liste.begin(), liste.end(), [&](const ii& x) { return x.objet == o; });
        };
        // Rows outside the requested lists stay in the vectors with no operation, so they are
        // still known as pairs. Destination-only rows are not filtered here.
        for (int n : {V_SOURCE, V_PAIRES})
            for (integ_paire& p : e.v[l][n])
                if (!dedans(p.source)) p.operation = INTEG_AUCUNE;
    }
    bool dans_portee = (L(l).flags & 7) != 0;
    // Automatic runs keep the default operations without a dialog, unless the scope is to be
    // honoured and this concept has at least one of its three scope bits.
    if (f(INTEG_O_AUTO)) {
        if (!f(INTEG_O_AUTO_PORTEE) || !dans_portee) return 0;
    }
    if ((L(l).genre & GENRE_STOCKAGE) && !f(INTEG_O_STOCKAGE)) return 0;
    if (projet && !f(INTEG_F_PROJETS)) return 0;
    return decision_dlg(l, mode, nullptr);
}

int paires_appliquer(uint32_t l, std::vector<integ_paire>& v, const ii& proprio_d)
{
    // A pair that returns nonzero ends this vector, yet the result reports only the failure flag.
    // The run therefore goes on to its next step if no failure was recorded.
    for (size_t i = 0; i < v.size() && !echec(); ++i)
        if (paire_appliquer(l, v[i], proprio_d)) break;
    return echec() ? 1 : 0;
}

void progression_avancer(int32_t pas)
{
    etat& e = E();
    if (!(e.drapeaux & INTEG_F_PROGRES) || echec()) return;
    try {
        erreur_cadre cadre(qor_ctx());
        // A negative step shows the text of the final phase and leaves the gauge where it is.
        if (pas < 0) {
            progress_cmd(qor_ctx(), PROGRESS_TEXTE, cpt::liste_texte(LISTE_PROGRES, 2).c_str());
            progress_cmd(qor_ctx(), PROGRESS_AVANCER, 0);
        } else {
            progress_cmd(qor_ctx(), PROGRESS_AVANCER, pas);
        }
    } catch (const erreur_qor&) {
        e.drapeaux |= INTEG_F_ECHEC;
    }
}

}  // namespace itg

using namespace itg;

// Prepares the state from the request. Pointers into the request are kept, so it must outlive the
// run, and the whole state is reset first so that nothing of the previous run survives.
void integ_installer(integ_requete* r)
{
    etat& e = E();
    for (auto& l : e.v)
        for (auto& x : l) x.clear();
    e = etat{};
    e.r = r;
    e.base_s = r->base_source;
    e.base_d = r->base_destination;
    e.schema_s = r->schema_source;
    e.schema_d = r->schema_destination;
    // Only the low 24 bits of the options are taken: 0x1000005 gives 0x5. A request therefore
    // cannot preset anything above them.
    e.drapeaux = (r->options & 0xFFFFFFu) | INTEG_F_EN_COURS;
    e.rapport_opts = r->options_rapport;
    e.rapport = r->rapport;
    bool propres = (r->options & INTEG_O_OPERATIONS) != 0;
    // Each table falls back to its default on its own: a request may supply its own defauts and
    // leave listes null. Without INTEG_O_OPERATIONS all three are ignored.
    e.menu_base = propres && r->menu_base ? r->menu_base : integ_menu_base_defaut;
    e.listes = propres && r->listes ? r->listes : integ_operations_defaut();
    e.defauts = propres && r->defauts ? r->defauts : integ_defauts_defaut();
    bool a_source = (r->options & INTEG_O_SOURCE_DERIVEE) != 0;
    e.base_a = a_source ? e.base_s : e.base_d;
    e.base_b = a_source ? e.base_d : e.base_s;
    e.schema_a = a_source ? e.schema_s : e.schema_d;
    e.schema_b = a_source ? e.schema_d : e.schema_s;
    const meta& x = m();
    e.racine_s = racine_de(e.base_s, e.schema_s);
    e.racine_d = racine_de(e.base_d, e.schema_d);
    e.projet_s = suivre(e.base_s, e.schema_s, x.s_projet);
    e.projet_d = suivre(e.base_d, e.schema_d, x.s_projet);
    std::vector<ii> ds = membres(e.base_s, e.schema_s, x.s_database), dd = membres(e.base_d, e.schema_d, x.s_database);
    e.db_s = ds.empty() ? ii{} : ds.front();
    e.db_d = dd.empty() ? ii{} : dd.front();
    ii sgbd = suivre(e.base_s, e.schema_s, x.s_sgbd);
    e.cible = ii_est_nul(&sgbd) ? 18 : int32_t(entier(e.base_s, sgbd, x.sg_id));
    e.diagramme_d = premier_diagramme(e.base_d, e.schema_d);
    // Object numbers are compared only within one base; two different bases always count as
    // different trees and different projects.
    if (e.base_s != e.base_d || e.racine_s.objet != e.racine_d.objet) e.drapeaux |= INTEG_F_ARBRES;
    if (e.base_s != e.base_d || e.projet_s.objet != e.projet_d.objet) e.drapeaux |= INTEG_F_PROJETS;
    for (uint32_t i = 0; i < INTEG_NB_DESCR; ++i) {
        ligne& lg = L(i);
        // The concept rows are not part of the state and outlast a run, so the three scope bits
        // are replaced, not added to. The attribute flags below are cleared for the same reason.
        lg.flags = (lg.flags & ~7u) | (scope_concept_get(&r->portee, lg.comp) & 7);
        for (descr& d : lg.compares) {
            d.flags &= uint16_t(~(D_INTEGRER | D_COMPARER | D_CONTROLE | D_CHOISI));
            if (!d.a) continue;
            // An attribute that is not displayed has no scope setting and gets 3, both compared
            // and integrated. Otherwise bit 1 compares and bit 2 integrates: a setting of 0 on an
            // attribute whose own flag 1 is set gives comparison only.
            uint32_t p = d.a->affiche ? scope_attr_get(&r->portee, d.a) : 3;
            if ((p & 1) || (d.a->flags & 1)) d.flags |= D_COMPARER;
            if (p & 2) d.flags |= D_INTEGRER;
        }
    }
    // A restricted run may always add the listed tables and connectors but never delete: what the
    // destination holds besides them must stay.
    if (r->options & INTEG_O_RESTREINT)
        for (uint32_t i : {uint32_t(INTEG_TABLE), uint32_t(INTEG_CONNECTEUR)})
            L(i).flags = (L(i).flags | SCOPE_C_AJOUT) & ~SCOPE_C_SUPPR;
    // The list of controls ends at the first null proc. The position n is stored with the
    // attribute, so its control can be found again without a search.
    if (propres && r->controles)
        for (uint16_t n = 0; r->controles[n].proc; ++n)
            for (ligne& lg : lignes())
                for (descr& d : lg.compares)
                    if (d.a == r->controles[n].attr) d.flags |= D_CONTROLE, d.index = n;
}

void integ_liberer()
{
    etat& e = E();
    for (auto& l : e.v)
        for (auto& x : l) x.clear();
    // From here integ_annulation_confirmer no longer asks anything. The other flags stay until the
    // next installation.
    e.drapeaux &= ~INTEG_F_EN_COURS;
}

// Returns 1 on success and 0 after a cancel or a handled failure. Other errors are raised to the
// caller, but only once everything has been put back.
int integ_executer(integ_requete* r)
{
    contexte_module* ctx = qor_ctx();
    integ_installer(r);
    etat& e = E();
    int32_t code = 0;
    int32_t propagation_avant = propagation_auto_active;
    propagation_poser(0);
    superviseur_suspendre(1);
    try {
        erreur_cadre cadre(ctx);
        correspondants_effacer();
        run();
        correspondants_effacer();
        if (!echec()) conclure();
    } catch (const erreur_qor& x) {
        code = x.code;
        e.drapeaux |= INTEG_F_ECHEC;
        // This cleanup has its own error frame: a second error here is dropped so that the first
        // code is the one reported.
        try {
            erreur_cadre cadre(ctx);
            correspondants_effacer();
        } catch (const erreur_qor&) {
        }
    }
    bool reussi = !echec();
    if (!reussi) {
        progression_fermer(false);
        rollback(e.base_s);
        if (e.base_d != e.base_s) rollback(e.base_d);
        if (e.rapport && es_est_ouvert(e.rapport) && (e.rapport_opts & INTEG_R_RAPPORT)) es_abandonner(ctx, e.rapport);
    }
    // Reached on success and failure alike, since the errors were caught above. The propagation
    // mode and the supervisor must be restored before anything is raised.
    propagation_poser(propagation_avant);
    superviseur_suspendre(-1);
    integ_liberer();
    scope_etat_liberer(&r->portee);
    // A cancel is the user's choice, not an error: the caller sees only the 0 result.
    if (code == ERR_ANNULE) code = 0;
    if (code) raise_erreur_avec_msg(ctx, code);
    return reussi ? 1 : 0;
}

void integ_attrs_reinit(bd_base* base, const ii* schema)
{
    cpt::ecrire_nul(base, schema, m().s_ts_super);
    for (uint32_t l = 8; l < INTEG_NB_DESCR; ++l) {
        const ligne& lg = L(l);
        if (!lg.ts || !lg.comp) continue;
        // The schema's collection for each concept is found through the metamodel, as the reverse
        // of the class's "le_repres_velq" link. Rows without a stamp attribute or without that
        // link are passed over, and rows below 8 belong to the project.
        const meta_attr* home = attr_si(lg.comp, "le_repres_velq");
        if (!home || !home->pmdir || !home->pmdir->pmdir_dest) continue;
        for (const ii& o : membres(base, *schema, home->pmdir->pmdir_dest->pmattr)) cpt::ecrire_nul(base, &o, lg.ts);
    }
}

int integ_annulation_confirmer()
{
    // With no run in progress there is nothing to lose, so the answer is yes without a question.
    // During a run, No is the default button.
    if (!(E().drapeaux & INTEG_F_EN_COURS)) return 1;
    std::string t = chaine(E().menu_base);
    return dlg_alerte2(qor_ctx(), nullptr, t.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_NON) == REP_OUI ? 1 : 0;
}
