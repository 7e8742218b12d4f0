/*
** modeller/relational/calculs.cpp  --  calculated attributes: shown, in the primary key, index number
**
** Screens show these like stored attributes.  "Shown" and "in the primary
** key" can be set, which places or removes a symbol, or adds or removes a
** key member; both watch the repository once per process so that open
** screens re-read a value that a change elsewhere moved.
**
** Interface (relationnel.h):  zoq_choix_fmontre_calc, zoq_connecteur_fmontre_calc,
**     zoq_table_fmontre_calc, zoq_colonne_fprimaire_calc, zoq_index_fnumero_calc
** Also (relationnel_calc.h):  calc_notification_poser
*/
#include "modeller/diagram/diagramme.h"
#include "modeller/relational/edition_int.h"
#include "modeller/relational/relationnel_calc.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/voisins.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Used by calling them, as in CHOIX(). trig_montre and symboles_de compare these components by
// pointer to tell which of the three kinds of symbol or owner they were given.
cpt::ref_comp CONNECTEUR{"connecteur"}, CHOIX{"choix"}, RG_CONNECTEUR{"rg_connecteur"}, RG_CHOIX{"rg_choix"},
    COMBINAISON{"combinaison"};
// Three parallel sets, for tables, connectors and choices: the owner's list of symbols, the
// symbol's link back to its owner, and the link to the schema. trig_montre picks a back link and a
// list with the same tests, so a new kind of symbol needs an entry in each set and a branch in
// both choices.
cpt::ref_attr T_SYMBOLES{"table", "les_rg_table"}, K_SYMBOLES{"connecteur", "les_rg_connecteur"},
    CH_SYMBOLES{"choix", "les_rg_choix"}, RT_TABLE{"rg_table", "le_table"}, RK_CONNECTEUR{"rg_connecteur", "le_connecteur"},
    RC_CHOIX{"rg_choix", "le_choix"}, T_SCHEMA{"table", "le_repres_velq"},
    K_SCHEMA{"connecteur", "le_repres_velq"}, CH_SCHEMA{"choix", "le_repres_velq"}, G_SCHEMA{"diagramme", "le_repres_velq"};
// A column reaches a key through a `comb_coln` member, with M_CLE on one side and M_COLONNE on the
// other. K_GENRE and K_NUMERO together decide whether that key is the primary one.
cpt::ref_attr C_MEMBRES{"colonne", "les_comb_coln"}, C_SCHEMA{"colonne", "le_repres_velq"}, C_TABLE{"colonne", "le_table"},
    M_CLE{"comb_coln", "le_combinaison"}, M_COLONNE{"comb_coln", "le_colonne"}, K_GENRE{"combinaison", "categorie"},
    K_NUMERO{"combinaison", "no_cle"}, K_MEMBRES{"combinaison", "les_comb_coln"}, K_TABLE{"combinaison", "le_table"},
    K_INDEX{"combinaison", "le_index"}, I_CLE{"index", "le_combinaison"}, T_CLES{"table", "les_combinaison"};

// Zero means not registered yet. The handles are shared by the whole process, so many screens
// asking for the same calculated attribute get one trigger.
hmem g_trig_montre = 0, g_trig_primaire = 0;
// There is one observer slot, and null means nobody is told beyond the propagation itself.
calc_notification_fn g_observateur = nullptr;

// Sends a new yes/no value for one occurrence, first to the screen elements attached to the
// trigger, then to the observer. The observer gets the plain bool, so it does not depend on the
// BOOL type being found.
void notifier(hmem trigger, bd_base* base, const ii* occ, bool valeur)
{
    bd_valeur v{};
    v.type = bd_pmtype_from_nom(base->ctx, "BOOL");
    uint32_t n = valeur ? 1 : 0;
    // The copy is cut to the type's own length, so a one-byte BOOL receives one byte of n. Without
    // a type there is no length to go by and nothing is copied.
    if (v.type) std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    calc_trig_propager(trigger, occ, &v);
    if (g_observateur) g_observateur(trigger, occ, valeur);
}

// Stores the answer to a read request. The null flag has to be cleared as well, or the number
// would still be taken for a null value. r->valeur must be set and have room for four bytes.
void resultat(calc_requete* r, uint32_t n)
{
    r->valeur->flags &= ~uint32_t(BD_VAL_NUL);
    std::memcpy(bd_val(r->valeur), &n, sizeof n);
}

// Reads the value a caller wants to write. A missing or null value counts as 0, so writing null to
// "shown" or "in the primary key" means no. Without a type, one byte is read.
uint32_t valeur_demandee(const calc_requete* r)
{
    if (!r->valeur || (r->valeur->flags & BD_VAL_NUL)) return 0;
    uint32_t n = 0;
    std::memcpy(&n, bd_val(r->valeur), r->valeur->type ? std::min<size_t>(sizeof n, r->valeur->type->longueur) : 1);
    if (r->valeur->type && r->valeur->type->longueur == 1) n &= 0xFF;
    if (r->valeur->type && r->valeur->type->longueur == 2) n &= 0xFFFF;
    return n;
}

// A key is primary when its kind is CLE_IDENTIFIANTE and its number is 0. The null flags are
// tested too, so a key whose kind or number is not filled in yet is not mistaken for it.
bool est_primaire(bd_base* base, const ii* cle)
{
    bool gn = false, nn = false;
    uint32_t g = cpt::lire_entier(base, cle, K_GENRE(), &gn);
    uint32_t n = cpt::lire_entier(base, cle, K_NUMERO(), &nn);
    return !gn && !nn && g == CLE_IDENTIFIANTE && n == 0;
}

/* ---- shown ---- */

const meta_attr* symboles_de(bd_base* base, const ii* occ)
{
    // The component is found from the occurrence itself, which lets one fmontre serve three
    // calculated attributes. Whatever is neither a choice nor a connector is handled as a table.
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    if (c == CHOIX()) return CH_SYMBOLES();
    if (c == CONNECTEUR()) return K_SYMBOLES();
    return T_SYMBOLES();
}

// Runs when a symbol is created or destroyed, or when the diagram setting changes. For symbols it
// reports only the passage between none and one: with two symbols on screen, removing one leaves a
// count of 1 and nothing is sent, and removing the other gives 0 and sends false.
void trig_montre(trig_appel* t)
{
    bd_base* base = t->base;
    const meta_comp* c = t->attribut ? t->attribut->pmcomp : t->comp;
    if (t->attribut) {
        /* A diagram's "add symbols" setting: what is shown of every table,
        ** connector and choice of its model may change, so their lists are
        ** told that the model's members changed. */
        ii repr{};
        // The diagram may be gone or have no schema by the time the trigger runs, and then there
        // is no model to name in the messages.
        if (!cpt::existe(base, t->occurrence) || !cpt::lien(base, t->occurrence, G_SCHEMA(), &repr)) return;
        for (const meta_attr* a : {T_SCHEMA(), K_SCHEMA(), CH_SCHEMA()}) {
            bd_valeur v = cpt::nul(a);
            // cpt::nul supplies a value of the attribute's type, and clearing its flags makes it a
            // real link to the schema.
            v.flags = 0;
            std::memcpy(bd_val(&v), &repr.objet, sizeof repr.objet);
            calc_attr_propager(t->occurrence, a, &v);
        }
        return;
    }
    const meta_attr* vers = c == RG_CONNECTEUR() ? RK_CONNECTEUR() : c == RG_CHOIX() ? RC_CHOIX() : RT_TABLE();
    const meta_attr* retour = c == RG_CONNECTEUR() ? K_SYMBOLES() : c == RG_CHOIX() ? CH_SYMBOLES() : T_SYMBOLES();
    ii proprietaire{};
    uint32_t nb = 0;
    if (t->statut == BD_STATUT_CREE) {
        if (!cpt::lien(base, t->occurrence, vers, &proprietaire)) return;
        bdut_nb_voisins(base, &proprietaire, retour, &nb);
        // The new symbol is already counted, so 1 means it is the owner's first. A second symbol
        // gives 2, and the value was already yes.
        if (nb == 1) notifier(t->trigger, base, &proprietaire, true);
    } else if (t->statut == BD_STATUT_DETRUIT) {
        // The destroyed symbol no longer has a current link, so its owner is read from the old
        // state. An owner deleted along with its symbols has no value left to refresh.
        if (!cpt::lien_ancien(base, t->occurrence, vers, &proprietaire) || !cpt::existe(base, &proprietaire)) return;
        bdut_nb_voisins(base, &proprietaire, retour, &nb);
        if (nb == 0) notifier(t->trigger, base, &proprietaire, false);
    }
}

// Common body of the three "shown" attributes. Reading looks for at least one symbol; writing asks
// the component's own dispatch procedure to place or remove one; registering puts trig_montre in
// place.
uint32_t fmontre(calc_requete* r)
{
    switch (r->requete) {
    case CALC_LIRE: {
        ii symbole{};
        resultat(r, cpt::lien(r->base, r->occurrence, symboles_de(r->base, r->occurrence), &symbole) ? 1 : 0);
        return 0;
    }
    case CALC_ECRIRE: {
        bd_base* base = r->base;
        ii repr{};
        const meta_attr_uniq* schema = T_SCHEMA()->pmattr_uniq;
        if (schema) bdut_join(base, r->occurrence, schema, &repr);
        // f stays null when no schema is reached, and is passed on as such in the third word of
        // the message.
        fen_repres* f = ii_est_nul(&repr) ? nullptr : fen_repres_de_repres(base, &repr);
        const meta_comp* c = ii_to_pmcomp(base, r->occurrence->objet);
        // A component without a dispatch procedure answers 0. It therefore counts as not drawn,
        // and a request to show it has no effect.
        auto envoyer = [&](intptr_t code) -> int {
            if (!c || !c->pmdispatch || !c->pmdispatch->proc) return 0;
            intptr_t m[3] = {code, 0, reinterpret_cast<intptr_t>(f)};
            return reinterpret_cast<int (*)(const ii*, intptr_t*)>(c->pmdispatch->proc)(r->occurrence, m);
        };
        bool voulu = valeur_demandee(r) != 0;
        // The present state is asked first with 103, so 104 and 105 go out only for a real change.
        // Writing yes on an occurrence already drawn sends nothing more.
        bool dessine = envoyer(103) != 0;
        if (voulu && !dessine) envoyer(104);
        else if (!voulu && dessine) envoyer(105);
        else if (!voulu && bd_log_get_statut(base, r->occurrence) == BD_STATUT_CREE) bd_pii_set_info(base, r->occurrence, 1);
        return 0;
    }
    // The trigger is registered on the first request and its handle reused afterwards, until
    // calculs_oublier clears it.
    case CALC_ENREGISTRER:
        if (!g_trig_montre)
            g_trig_montre = cpt::trig_enregistrer(0xF00B, &trig_montre, {"rg_table", "rg_connecteur", "rg_choix"},
                                                  {"diagramme.s_ajouter_rg"});
        /* A caller with no screen field only wants the trigger in place. */
        return r->argument ? calc_trig_element_ajouter(g_trig_montre, reinterpret_cast<const meta_element*>(r->argument)) : 0;
    default:
        return 0;
    }
}

/* ---- in the primary key ---- */

void trig_primaire(trig_appel* t)
{
    bd_base* base = t->base;
    if (!t->attribut) {
        ii cle{}, col{};
        if (t->statut == BD_STATUT_CREE) {
            if (cpt::lien(base, t->occurrence, M_CLE(), &cle) && est_primaire(base, &cle) &&
                cpt::lien(base, t->occurrence, M_COLONNE(), &col))
                notifier(t->trigger, base, &col, true);
        } else if (t->statut == BD_STATUT_DETRUIT) {
            // Both the member's links and the key's kind and number are read from the old state,
            // since the key may have been destroyed together with its members.
            if (!cpt::lien_ancien(base, t->occurrence, M_CLE(), &cle)) return;
            bool gn = false, nn = false;
            uint32_t g = cpt::entier_ancien(base, &cle, K_GENRE(), &gn);
            uint32_t n = cpt::entier_ancien(base, &cle, K_NUMERO(), &nn);
            if (!gn && !nn && g == 0 && n == 0 && cpt::lien_ancien(base, t->occurrence, M_COLONNE(), &col))
                notifier(t->trigger, base, &col, false);
        }
        return;
    }
    // One of the two attributes changed, and the other must be 0 for the change to matter. For a
    // new kind on a key numbered 2, the key is not primary either way and the work stops here.
    const meta_attr* autre = t->attribut == K_GENRE() ? K_NUMERO() : K_GENRE();
    bool an = false;
    if (cpt::lire_entier(base, t->occurrence, autre, &an) != 0 || an) return;
    bool ancien_nul = false, nouveau_nul = false;
    uint32_t ancien = cpt::entier_ancien(base, t->occurrence, t->attribut, &ancien_nul);
    uint32_t nouveau = cpt::lire_entier(base, t->occurrence, t->attribut, &nouveau_nul);
    // With number 0, a kind going from 1 to 0 gives etait false and est true, so each member's
    // column is told yes. A kind going from 1 to 3 gives false twice and sends nothing.
    bool etait = !ancien_nul && ancien == 0, est = !nouveau_nul && nouveau == 0;
    if (etait == est) return;
    for (const ii& m : ii_membres(base, t->occurrence, K_MEMBRES())) {
        ii col{};
        if (cpt::lien(base, &m, M_COLONNE(), &col)) notifier(t->trigger, base, &col, est);
    }
}

}  // namespace

uint32_t zoq_choix_fmontre_calc(calc_requete* r) { return fmontre(r); }
uint32_t zoq_connecteur_fmontre_calc(calc_requete* r) { return fmontre(r); }
uint32_t zoq_table_fmontre_calc(calc_requete* r) { return fmontre(r); }

uint32_t zoq_colonne_fprimaire_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_LIRE: {
        bool oui = false;
        // A column may belong to several keys, and one primary key among them is enough.
        for (const ii& m : ii_membres(r->base, r->occurrence, C_MEMBRES())) {
            ii cle{};
            if (cpt::lien(r->base, &m, M_CLE(), &cle) && est_primaire(r->base, &cle)) {
                oui = true;
                break;
            }
        }
        resultat(r, oui ? 1 : 0);
        return 0;
    }
    case CALC_ECRIRE: {
        bd_base* base = r->base;
        // The key services called below take no base and work on base_courante(), so the request's
        // base is made current first.
        data_base_switch(base);
        bool voulu = valeur_demandee(r) != 0;
        ii schema{}, table{}, cle{}, membre{};
        cpt::lien(base, r->occurrence, C_SCHEMA(), &schema);
        if (!cpt::lien(base, r->occurrence, C_TABLE(), &table)) return 0;
        // cle_trouver returns 0 when it finds the key. If there is no primary key, a no has
        // nothing to remove, while a yes creates the key before adding the column.
        if (cle_trouver(&cle, &table, CLE_IDENTIFIANTE, 0) != 0) {
            if (!voulu) return 0;
            bd_valeur genre = cpt::nul(K_GENRE()), numero = cpt::nul(K_NUMERO());
            // The flags are cleared because a key with a null kind or number would not pass
            // est_primaire.
            genre.flags = numero.flags = 0;
            cle_creer(&cle, &schema, &table, nullptr, &genre, &numero, nullptr, nullptr);
        }
        // The null source matches only a member without a source direction. A member that came
        // from a direction is neither found nor deleted by this write.
        bool membre_est = cle_colonne_existe(&membre, &cle, r->occurrence, nullptr) == 0;
        if (!membre_est && voulu) cle_colonne_creer(&membre, &schema, &cle, r->occurrence, nullptr, nullptr, nullptr);
        else if (membre_est && !voulu) bdut_detruire(base, &membre);
        return 0;
    }
    case CALC_ENREGISTRER:
        if (!g_trig_primaire)
            g_trig_primaire = cpt::trig_enregistrer(0xF00B, &trig_primaire, {"comb_coln"},
                                                    {"combinaison.categorie", "combinaison.no_cle"});
        return r->argument ? calc_trig_element_ajouter(g_trig_primaire, reinterpret_cast<const meta_element*>(r->argument)) : 0;
    default:
        return 0;
    }
}

// Computes the index number by walking the table's keys up to the one that owns this index. It is
// read-only, and gives 0 when the index has no key or the key no table.
uint32_t zoq_index_fnumero_calc(calc_requete* r)
{
    if (r->requete != CALC_LIRE) return 0;
    bd_base* base = r->base;
    ii cle_index{}, table{};
    uint32_t n = 0;
    if (cpt::lien(base, r->occurrence, I_CLE(), &cle_index) && cpt::lien(base, &cle_index, K_TABLE(), &table)) {
        const meta_coll* coll = bd_find_pmcoll_type_ordre(base->ctx, COMBINAISON(), 1, 3);
        std::vector<ii> cles;
        ii x{};
        ii_enum e;
        // The keys are copied out and the enumeration closed before their links are followed. The
        // count below depends on the order they arrive in.
        ii_enum_debut(base, &e, coll ? uint32_t(II_ENUM_COLL) : 0u, &table,
                      coll ? static_cast<const void*>(coll) : static_cast<const void*>(T_CLES()), &x);
        while (ii_enum_suivant(&e)) cles.push_back(x);
        ii_enum_fin(&e);
        for (const ii& k : cles) {
            bool gn = false, nn = false;
            uint32_t g = cpt::lire_entier(base, &k, K_GENRE(), &gn);
            uint32_t no = cpt::lire_entier(base, &k, K_NUMERO(), &nn);
            // Number 0 is kept for the index of the primary key, so any other key moves the count
            // to 1. With a primary key, then two keys of kind 1, all indexed, the results are 0, 1
            // and 2; without an index on the primary key the other two still get 1 and 2.
            if (n == 0 && (gn || g != 0 || (!nn && no != 0))) n = 1;
            ii index{};
            if (!cpt::lien(base, &k, K_INDEX(), &index)) continue;
            // The walk stops before counting the index's own key, so n is the number reached by
            // those ahead of it. Keys without an index were skipped above and use up no number.
            if (k.objet == cle_index.objet) break;
            // An index on a key of another kind, or of null kind, does not advance the count, so
            // the next index gets the same number.
            if (!gn && (g == 0 || g == 1 || g == 3 || g == 4 || g == 7)) ++n;
        }
    }
    resultat(r, n);
    return 0;
}

// After this the next registration request creates the triggers again. The observer is left in
// place.
void calculs_oublier()
{
    g_trig_montre = g_trig_primaire = 0;
}

// A new observer replaces the previous one, and null stops the calls.
void calc_notification_poser(calc_notification_fn f)
{
    g_observateur = f;
}
