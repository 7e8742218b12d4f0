/*
** modeller/integration/engine/integ_commande.cpp  --  Tools > Integrate: the Schema Integration dialog and the run
**
** The command integrates the schema of the current diagram with its
** super-schema (or two schemas given by the caller, or any two the user
** picks with "...") after the user chose the options, the scope and the
** preselection.  Whether two schemas can be integrated, and which one is
** the derived side, follows from their derivation: parent and child in one
** tree, a root derived by time stamp from a schema of another tree, or two
** unrelated roots, of which one is made the sub-schema of the other once
** the user agrees.
**
** Interface (integ.h):  integ_commande, integ_schemas_lies (schema_super_trouver: modeller/modelfile/schema_op.cpp)
** Calls:  modeller/integration/scopes (the scope state and its editor),
**         modeller/modelfile (the schema chooser, schema titles), platform/base (dialog, report stream)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/modelfile/schema_op.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/str_fmt.h"

#include <cstring>

namespace {

using namespace itg;

enum : int32_t {
    DLG_INTEGRATION = 21654, I_INTEGRER = 1, I_ANNULER = 2, I_EVALUER = 4, I_SOURCE = 7, I_CHOIX_SOURCE = 8,
    I_DEST = 10, I_CHOIX_DEST = 11, I_CLES = 14, I_VALEURS = 15, I_PORTEE = 16, I_POPUP_PORTEE = 17,
    I_PROPAGER = 18, I_POPUP_PRESEL = 20, I_STOCKAGE = 21, I_NOMS_CODES = 22,
};
enum : int32_t { MENU_PRESEL = 21650, PRESEL_AUCUNE = 21651 };
/* The scope popup: the schema's own scope, then the predefined ones. */
const uint32_t PORTEES[] = {0, SCOPE_REMPLACER, SCOPE_FUSION_SQUELETTE, SCOPE_FUSION, SCOPE_FUSION_MINIMALE};

struct commande {
    integ_requete* r;
    menu_h portees = 0;
};

/* A schema's title: its window's and its path, so that a root schema is named too. */
std::string titre(bd_base* base, const ii& schema)
{
    if (!base || ii_est_nul(&schema)) return {};
    char t[1024] = "";
    schema_titre_get(t, sizeof t, base, &schema);
    return t;
}

ii racine(bd_base* base, const ii& schema)
{
    ii s = schema;
    for (int n = 0; n < 256; ++n) {
        ii p = suivre(base, s, m().s_super);
        if (ii_est_nul(&p)) break;
        s = p;
    }
    return s;
}

uint64_t ts_super(bd_base* base, const ii& schema, bool* nul)
{
    valeur v(base, schema, m().s_ts_super);
    *nul = v.nul();
    uint64_t t = 0;
    if (!v.nul()) std::memcpy(&t, bd_val(&v.v), std::min<size_t>(sizeof t, v.v.type->longueur));
    return t;
}

void portee_preparer(fenetre dlg, commande* c)
{
    integ_requete* r = c->r;
    if (r->portee_prete) scope_etat_liberer(&r->portee);
    r->portee_prete = 0;
    dlg_enable_item(dlg, I_INTEGRER, r->lies);
    dlg_enable_item(dlg, I_EVALUER, r->lies);
    dlg_enable_item(dlg, I_PORTEE, r->lies);
    dlg_enable_item(dlg, I_POPUP_PORTEE, r->lies);
    if (!r->lies) return;
    uint32_t sel = (r->options & INTEG_O_SOURCE_DERIVEE) ? SCOPE_SEL_SUPER : SCOPE_SEL_SOUS;
    scope_etat_init(&r->portee, r->base_source, &r->schema_source, sel);
    r->portee_prete = 1;
    r->portee_choix = 0;
    char t[256] = "";
    menu_get_texte(c->portees, 1, t, sizeof t);
    dlg_set_popup_texte(dlg, I_POPUP_PORTEE, t);
}

/* A choice of the scope popup is the run's scope at once, so that "Scope..."
** edits the scope chosen and the run takes the edited one: the schema's own
** outgoing scope, or a predefined one adapted to the project. */
void portee_choisir(commande* c, uint32_t choix)
{
    integ_requete* r = c->r;
    r->portee_choix = choix;
    if (!r->portee_prete) return;
    const uint32_t sel = (r->options & INTEG_O_SOURCE_DERIVEE) ? SCOPE_SEL_SUPER : SCOPE_SEL_SOUS;
    scope_etat_liberer(&r->portee);
    if (choix > 0 && choix < std::size(PORTEES)) {
        ii projet = suivre(r->base_source, r->schema_source, m().s_projet);
        scope_etat_predefini(&r->portee, r->base_source, &projet, PORTEES[choix]);
    } else {
        scope_etat_init(&r->portee, r->base_source, &r->schema_source, sel);
    }
}

/* After "Scope...": the popup shows the edited scope under its name. */
void portee_montrer(fenetre dlg, const integ_requete* r)
{
    scope_rec* x = r->portee.texte ? scope_texte_lire(nullptr, r->portee.texte) : nullptr;
    if (!x) return;
    dlg_set_popup_texte(dlg, I_POPUP_PORTEE, x->nom.c_str());
    scope_liberer(x);
}

/* Whether the two schemas can be integrated, and the run buttons and the scope as it says. */
void paire_preparer(fenetre dlg, commande* c)
{
    c->r->lies = uint32_t(integ_schemas_lies(c->r));
    portee_preparer(dlg, c);
}

/* "...": another source or destination from the schemas of every open
** database; a choice that changes nothing keeps the scope as it was set. */
void schema_choisir(fenetre dlg, commande* c, bool source)
{
    integ_requete* r = c->r;
    bd_base*& base = source ? r->base_source : r->base_destination;
    ii& schema = source ? r->schema_source : r->schema_destination;
    bd_base* choisie = base;
    ii choisi = schema;
    const bool sans_courant = !base || ii_est_nul(&schema);
    if (!schema_choisir_dlg(dlg, &choisie, &choisi, nullptr, sans_courant ? nullptr : &schema, &schemas_filtre, 0,
                            nullptr))
        return;
    if (!choisie || ii_est_nul(&choisi)) return;
    if (!sans_courant && choisie == base && choisi.objet == schema.objet) return;
    base = choisie;
    schema = choisi;
    dlg_set_libelle(dlg, source ? I_SOURCE : I_DEST, titre(base, schema).c_str());
    paire_preparer(dlg, c);
}

void ouvrir(fenetre dlg, commande* c)
{
    integ_requete* r = c->r;
    dlg_set_libelle(dlg, I_SOURCE, titre(r->base_source, r->schema_source).c_str());
    dlg_set_libelle(dlg, I_DEST, titre(r->base_destination, r->schema_destination).c_str());
    menu_creer_avec_texte(qor_ctx(), &c->portees, "", 0);
    for (size_t i = 0; i < std::size(PORTEES); ++i) {
        std::string n = PORTEES[i] ? chaine(PORTEES[i]) : cpt::liste_texte(21662, 3);
        menu_ajouter(c->portees, -1, int32_t(i + 1), MENU_ITEM, 0, n.c_str());
    }
    dlg_set_popup(dlg, I_POPUP_PORTEE, c->portees);
    paire_preparer(dlg, c);
    dlg_set_porte(dlg, I_VALEURS, 1);
    dlg_set_porte(dlg, I_CLES, 1);
    menu_h presel = 0;
    menu_get(qor_ctx(), &presel, nullptr, MENU_PRESEL);
    if (presel) {
        dlg_set_popup(dlg, I_POPUP_PRESEL, presel);
        char t[128] = "";
        menu_get_texte(presel, PRESEL_AUCUNE, t, sizeof t);
        dlg_set_popup_texte(dlg, I_POPUP_PRESEL, t);
    }
}

/* "Integrate" or "Evaluate Impact": the question of unlinked schemas, then the options. */
void lancer(fenetre dlg, commande* c, bool evaluer)
{
    integ_requete* r = c->r;
    if (!r->lies) return;
    if (r->options & INTEG_O_NON_LIES) {
        std::string s = titre(r->base_source, r->schema_source), d = titre(r->base_destination, r->schema_destination);
        bool source_derivee = (r->options & INTEG_O_SOURCE_DERIVEE) != 0;
        std::string q;
        const void* args[] = {source_derivee ? s.c_str() : d.c_str(), source_derivee ? d.c_str() : s.c_str()};
        str_fmt_ajouter(qor_ctx(), q, chaine(CHAINE_NON_LIES).c_str(), args, 2);
        if (dlg_alerte2(qor_ctx(), nullptr, q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) != REP_OUI) return;
    }
    if (dlg_get_porte(dlg, I_CLES)) r->options |= INTEG_O_CLES_ETRANGERES;
    if (dlg_get_porte(dlg, I_PROPAGER)) r->options |= INTEG_O_PROPAGER;
    if (dlg_get_porte(dlg, I_VALEURS)) r->options_rapport |= INTEG_R_VALEURS;
    if (dlg_get_porte(dlg, I_STOCKAGE) || (r->options & INTEG_O_NON_LIES)) r->options |= INTEG_O_STOCKAGE;
    if (dlg_get_porte(dlg, I_NOMS_CODES)) r->options |= INTEG_O_NOMS_CODES;
    if (r->preselection == 1) r->options |= INTEG_O_PRESEL_GRAPHIQUE;
    if (r->preselection == 2) r->options |= INTEG_O_PRESEL_ECRANS;
    if (evaluer) r->options |= INTEG_O_EVALUER;
    dlg_terminer(dlg);
}

int commande_proc(fenetre dlg, fen_evt* ev)
{
    auto* c = reinterpret_cast<commande*>(fen_get_data(dlg, 0));
    if (!c) return 0;
    integ_requete* r = c->r;
    switch (ev->w[0]) {
    case EV_CREER: ouvrir(dlg, c); return 1;
    case EV_POPUP_COMMANDE:
        if (ev->w[1] == I_POPUP_PORTEE && ev->w[2] >= 1 && size_t(ev->w[2]) <= std::size(PORTEES)) {
            portee_choisir(c, uint32_t(ev->w[2] - 1));
            char t[256] = "";
            menu_get_texte(c->portees, int32_t(ev->w[2]), t, sizeof t);
            dlg_set_popup_texte(dlg, I_POPUP_PORTEE, t);
        } else if (ev->w[1] == I_POPUP_PRESEL && ev->w[2] >= PRESEL_AUCUNE && ev->w[2] <= PRESEL_AUCUNE + 2) {
            r->preselection = uint32_t(ev->w[2] - PRESEL_AUCUNE);
            menu_h presel = dlg_get_popup(dlg, I_POPUP_PRESEL);
            char t[128] = "";
            if (presel) menu_get_texte(presel, int32_t(ev->w[2]), t, sizeof t);
            dlg_set_popup_texte(dlg, I_POPUP_PRESEL, t);
        }
        return 1;
    case EV_ITEM:
        switch (ev->w[1]) {
        case I_INTEGRER: lancer(dlg, c, false); return 1;
        case I_EVALUER: lancer(dlg, c, true); return 1;
        case I_CHOIX_SOURCE: schema_choisir(dlg, c, true); return 1;
        case I_CHOIX_DEST: schema_choisir(dlg, c, false); return 1;
        case I_PORTEE:
            if (r->lies && r->portee_prete && scope_etat_editer(dlg, &r->portee, 1)) portee_montrer(dlg, r);
            return 1;
        case I_ANNULER:
            r->options |= INTEG_O_ANNULE;
            dlg_terminer(dlg);
            return 1;
        default: return 0;
        }
    case EV_FERMER:
        r->options |= INTEG_O_ANNULE;
        return 1;
    default: return 0;
    }
}

}  // namespace

int integ_schemas_lies(integ_requete* r)
{
    r->options &= ~(INTEG_O_SOURCE_DERIVEE | INTEG_O_NON_LIES | INTEG_O_ARBRES);
    if (!r->base_source || !r->base_destination || ii_est_nul(&r->schema_source) || ii_est_nul(&r->schema_destination))
        return 0;
    bd_base* bs = r->base_source;
    bd_base* bd = r->base_destination;
    const ii& s = r->schema_source;
    const ii& d = r->schema_destination;
    if (bs == bd) {
        if (suivre(bs, s, m().s_super).objet == d.objet) {
            r->options |= INTEG_O_SOURCE_DERIVEE;
            return 1;
        }
        if (suivre(bd, d, m().s_super).objet == s.objet) return 1;
    }
    ii rs = racine(bs, s), rd = racine(bd, d);
    if (bs == bd && rs.objet == rd.objet) return 0;
    bool s_racine = rs.objet == s.objet, d_racine = rd.objet == d.objet;
    if (!s_racine && !d_racine) return 0;
    r->options |= INTEG_O_ARBRES;
    bool nul = true;
    if (s_racine && ts_super(bs, s, &nul) == bd_get_ts(bd, &d) && !nul) {
        r->options |= INTEG_O_SOURCE_DERIVEE;
        return 1;
    }
    if (d_racine && ts_super(bd, d, &nul) == bd_get_ts(bs, &s) && !nul) return 1;
    r->options |= INTEG_O_NON_LIES;
    if (s_racine) r->options |= INTEG_O_SOURCE_DERIVEE;
    return 1;
}

void integ_commande(bd_base* source, const ii* schema_source, bd_base* destination, const ii* schema_destination)
{
    contexte_module* ctx = qor_ctx();
    integ_requete r;
    r.base_source = source;
    if (source && schema_source) r.schema_source = *schema_source;
    else r.schema_source.flags |= II_NUL;
    r.base_destination = destination;
    if (destination && schema_destination) r.schema_destination = *schema_destination;
    else r.schema_destination.flags |= II_NUL;
    r.options_rapport = INTEG_R_RAPPORT;
    commande c{&r};
    commande* adresse = &c;
    fenetre dlg = 0;
    a_la_sortie fin([&] {
        if (c.portees) menu_detruire(c.portees);
        if (r.portee_prete && (r.options & INTEG_O_ANNULE)) scope_etat_liberer(&r.portee);
    });
    dlg_creer2(ctx, &dlg, fen_get_top(ctx, FEN_DOCUMENT), nullptr, DLG_INTEGRATION, DLG_MODAL, &commande_proc,
               sizeof adresse, &adresse);
    if (r.options & INTEG_O_ANNULE) return;
    r.options &= ~INTEG_O_ARBRES;
    es_flux flux{};
    std::string nom = cpt::liste_texte(LISTE_PROGRES, 0);
    if (es_ouvrir2(ctx, nullptr, &flux, ES_RAPPORT, 0, nullptr, nom.c_str()) != 0) {
        scope_etat_liberer(&r.portee);
        return;
    }
    /* The schemas the dialog ended with, which "..." may have changed. */
    std::string ts = titre(r.base_source, r.schema_source), td = titre(r.base_destination, r.schema_destination);
    es_ecrire_fmt(ctx, &flux, cpt::liste_texte(LISTE_ENTETE, 0).c_str(), ts.c_str());
    es_ecrire_fmt(ctx, &flux, cpt::liste_texte(LISTE_ENTETE, 1).c_str(), td.c_str());
    r.rapport = &flux;
    a_la_sortie fermer([&] {
        if (es_est_ouvert(&flux)) es_abandonner(ctx, &flux);
    });
    integ_executer(&r);
}
