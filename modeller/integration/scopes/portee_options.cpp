/*
** modeller/integration/scopes/portee_options.cpp  --  Tools > Propagation... and the popups of scopes
**
** "Propagation Options" (dialog 21121) sets how a schema exchanges changes
** with its neighbours: whether it accepts changes at all, whether it
** propagates to its super-schema and its sub-schemas and with which scope,
** and which restricted scopes filter what it receives.  Each scope is chosen
** in a popup among the predefined ones (adapted to the project when chosen)
** or edited with the scope editor; a scope that is not predefined shows
** under its own name behind a separator.  Nothing is written until OK, and
** then all nine values in one transaction.
**
** Interface (portees.h):  propagation_options_dlg
** Calls:  portee_editeur (scope_dlg_ouvrir, scope_nom_reserve), modeller/shell (process_db_error),
**         platform/base/gui
*/
#include "modeller/integration/scopes/portees_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/shell/erreurs.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <cstdlib>
#include <cstring>

namespace {

enum : int32_t { I_PERMIS = 4, ID_SEPARATEUR = 100, ID_COURANT = 101 };

/* The popup that chooses one group's scope among the predefined ones. */
struct scope_popup {
    uint32_t booleen = 0;
    hmem texte = 0;                 /* the group's stored scope (one reference), 0 when null */
    menu_h menu = 0;
    std::vector<hmem> textes;       /* each predefined item's stored text (one reference) */
    std::vector<std::string> noms;
    int32_t item = 0;
    int32_t choisi = -1;            /* the predefined item shown, -1 when none matches */
};

struct groupe {
    const char* booleen;
    const char* texte;
    int32_t case_, popup, bouton;
};
const groupe GROUPES[4] = {
    {"s_propage_super", "s_params_super", 13, 15, 14},
    {"s_propage_sous", "s_params_sous", 16, 18, 17},
    {"s_acc_propag_super", "s_acc_params_super", 5, 7, 6},
    {"s_acc_propag_sous", "s_acc_params_sous", 8, 10, 9},
};

struct options {
    bd_base* base = nullptr;
    ii projet{}, schema{};
    bool annule = true;
    uint32_t permis = 0;
    scope_popup popups[4];
};

options* de(fenetre dlg) { return reinterpret_cast<options*>(fen_get_data(dlg, 0)); }

const meta_attr* attr(const char* nom)
{
    return bd_pmattr_from_nom_tf(scope_ctx(), "repres_velq", nom, bd_tool_filter(scope_ctx()));
}

std::string nom_de(hmem texte)
{
    scope_rec* r = scope_texte_lire(nullptr, texte);
    std::string n = r ? r->nom : std::string();
    bool predefini = r && (r->flags & SCOPE_PREDEFINI);
    scope_liberer(r);
    return predefini ? "\x01" + n : n;
}

void popup_installer(fenetre dlg, scope_popup* p, int32_t item)
{
    contexte_module* ctx = scope_ctx();
    p->item = item;
    menu_creer_avec_texte(ctx, &p->menu, "", 0);
    for (uint32_t i = 0; i < sys_get_str_nb2(ctx, nullptr, SCOPE_LISTE_ORDRE); ++i) {
        uint32_t id = uint32_t(std::strtoul(scope_texte_liste(SCOPE_LISTE_ORDRE, i).c_str(), nullptr, 10));
        hmem t = scope_texte_charger(id);
        if (!t) continue;
        std::string n = nom_de(t);
        if (!n.empty() && n[0] == '\x01') n.erase(0, 1);
        p->textes.push_back(t);
        p->noms.push_back(n);
        menu_ajouter(p->menu, -1, int32_t(p->textes.size()), MENU_ITEM, 0, n.c_str());
    }
    dlg_set_popup(dlg, item, p->menu);
}

/* After the scope changed: a predefined scope selects its item, any other
** shows under its own name behind the predefined ones. */
void popup_maj(fenetre dlg, scope_popup* p)
{
    contexte_module* ctx = scope_ctx();
    menu_enlever(p->menu, ID_SEPARATEUR);
    menu_enlever(p->menu, ID_COURANT);
    for (size_t i = 0; i < p->noms.size(); ++i) menu_marquer(p->menu, int32_t(i + 1), 0);
    std::string n = p->texte ? nom_de(p->texte) : std::string();
    p->choisi = -1;
    std::string montre;
    if (!n.empty() && n[0] == '\x01') {
        n.erase(0, 1);
        for (size_t i = 0; i < p->noms.size(); ++i)
            if (str_compare(ctx, p->noms[i].c_str(), n.c_str(), STR_SANS_CASSE, 0) == 0) p->choisi = int32_t(i);
    }
    if (p->choisi >= 0) {
        menu_marquer(p->menu, p->choisi + 1, 1);
        montre = p->noms[size_t(p->choisi)];
    } else if (!n.empty()) {
        menu_ajouter(p->menu, -1, ID_SEPARATEUR, MENU_SEPARATEUR, 0, nullptr);
        menu_ajouter(p->menu, -1, ID_COURANT, MENU_ITEM, 1, n.c_str());
        montre = n;
    }
    if (dlg) dlg_set_popup_texte(dlg, p->item, montre.c_str());
}

void popup_choisir(fenetre dlg, options* o, scope_popup* p, int32_t id)
{
    if (id < 1 || size_t(id) > p->textes.size() || id - 1 == p->choisi) return;
    contexte_module* ctx = scope_ctx();
    bd_curseur_attente_debut(ctx);
    hmem t = p->textes[size_t(id - 1)];
    mm_incr_refc(ctx, t);
    if (!scope_texte_maj(nullptr, &t, o->base, &o->projet)) {
        mm_decr_refc(ctx, t);
        bd_curseur_attente_fin(ctx);
        return;
    }
    if (p->texte) mm_decr_refc(ctx, p->texte);
    p->texte = t;
    bd_curseur_attente_fin(ctx);
    popup_maj(dlg, p);
}

void popup_liberer(scope_popup* p)
{
    for (hmem t : p->textes) mm_decr_refc(scope_ctx(), t);
    p->textes.clear();
    if (p->menu) menu_detruire(p->menu);
    p->menu = 0;
    if (p->texte) mm_decr_refc(scope_ctx(), p->texte);
    p->texte = 0;
}

void editer(fenetre dlg, options* o, scope_popup* p)
{
    scope_rec* r = scope_texte_lire(nullptr, p->texte);
    if (!r && !p->textes.empty()) {
        /* A group without a scope is edited from the first scope offered, adapted to the
        ** project; the group keeps none unless the editor's OK gives one. */
        hmem t = p->textes[0];
        mm_incr_refc(scope_ctx(), t);
        scope_texte_maj(&r, &t, o->base, &o->projet);
        mm_decr_refc(scope_ctx(), t);
    }
    if (!r) return;
    scope_rec* edite = scope_dlg_ouvrir(dlg, r, o->base, &o->projet, &o->schema);
    scope_liberer(r);
    if (!edite) return;
    if (hmem t = scope_texte_ecrire(edite)) {
        if (p->texte) mm_decr_refc(scope_ctx(), p->texte);
        p->texte = t;
    }
    scope_liberer(edite);
    popup_maj(dlg, p);
}

/* The restricted scopes apply only to a schema that accepts changes. */
void permis_montrer(fenetre dlg, options* o)
{
    bool permis = dlg_get_porte(dlg, I_PERMIS) != 0;
    for (int g : {2, 3}) {
        dlg_enable_item(dlg, GROUPES[g].case_, permis);
        if (!permis) dlg_set_porte(dlg, GROUPES[g].case_, 0);
        else dlg_set_porte(dlg, GROUPES[g].case_, o->popups[g].booleen ? 1 : 0);
    }
}

int options_proc(fenetre dlg, fen_evt* e)
{
    options* o = de(dlg);
    switch (e->w[0]) {
    case EV_CREER:
        if (e->w[1]) {
            o = *reinterpret_cast<options* const*>(e->w[1]);
            fen_set_data(dlg, 0, intptr_t(o));
        }
        if (!o) return 1;
        dlg_set_porte(dlg, I_PERMIS, o->permis ? 1 : 0);
        for (int g = 0; g < 4; ++g) {
            dlg_set_porte(dlg, GROUPES[g].case_, o->popups[g].booleen ? 1 : 0);
            popup_installer(dlg, &o->popups[g], GROUPES[g].popup);
            popup_maj(dlg, &o->popups[g]);
        }
        permis_montrer(dlg, o);
        return 1;
    case EV_POPUP_COMMANDE:
        if (o)
            for (int g = 0; g < 4; ++g)
                if (e->w[1] == GROUPES[g].popup) popup_choisir(dlg, o, &o->popups[g], int32_t(e->w[2]));
        return 1;
    case EV_ITEM:
        if (!o) return dlg_defaut(dlg, e);
        if (e->w[1] == 1) {
            o->permis = dlg_get_porte(dlg, I_PERMIS) ? 1 : 0;
            for (int g = 0; g < 4; ++g) o->popups[g].booleen = dlg_get_porte(dlg, GROUPES[g].case_) ? 1 : 0;
            o->annule = false;
            dlg_terminer(dlg);
            return 1;
        }
        if (e->w[1] == 2) {
            dlg_terminer_code(dlg, ERR_ANNULE);
            return 1;
        }
        if (e->w[1] == I_PERMIS) {
            permis_montrer(dlg, o);
            return 1;
        }
        for (int g = 0; g < 4; ++g) {
            if (e->w[1] == GROUPES[g].bouton) {
                editer(dlg, o, &o->popups[g]);
                return 1;
            }
            /* The group's box remembers its value for when "Allow changes" comes back. */
            if (e->w[1] == GROUPES[g].case_) o->popups[g].booleen = dlg_get_porte(dlg, GROUPES[g].case_) ? 1 : 0;
        }
        return dlg_defaut(dlg, e);
    default:
        return dlg_defaut(dlg, e);
    }
}

uint32_t booleen_lire(bd_base* base, const ii* schema, const char* nom)
{
    bool nul = false;
    uint32_t v = cpt::lire_entier(base, schema, attr(nom), &nul);
    return !nul && v ? 1 : 0;
}

hmem texte_lire(bd_base* base, const ii* schema, const char* nom)
{
    bd_valeur v{};
    bdut_consulter(base, schema, attr(nom), &v);
    if (v.flags & BD_VAL_NUL) return 0;
    hmem h = 0;
    std::memcpy(&h, bd_val(&v), sizeof h);
    return h;
}

void booleen_ecrire(bd_base* base, const ii* schema, const char* nom, uint32_t valeur)
{
    bd_valeur v{};
    v.type = attr(nom)->pmtype;
    std::memcpy(bd_val(&v), &valeur, sizeof valeur);
    bdut_modifier(base, schema, attr(nom), &v);
}

void texte_ecrire(bd_base* base, const ii* schema, const char* nom, hmem texte)
{
    bd_valeur v{};
    v.type = attr(nom)->pmtype;
    if (texte) {
        mm_incr_refc(scope_ctx(), texte);
        std::memcpy(bd_val(&v), &texte, sizeof texte);
    } else {
        v.flags = BD_VAL_NUL;
    }
    bdut_modifier(base, schema, attr(nom), &v);
}

void enregistrer(options* o)
{
    contexte_module* ctx = scope_ctx();
    bd_curseur_attente_debut(ctx);
    a_la_sortie fin([&] { bd_curseur_attente_fin(ctx); });
    bd_log_debut_nommer(o->base, nullptr);
    erreur_cadre cadre(ctx);
    try {
        booleen_ecrire(o->base, &o->schema, "s_integ_permis", o->permis);
        for (int g = 0; g < 4; ++g) {
            booleen_ecrire(o->base, &o->schema, GROUPES[g].booleen, o->popups[g].booleen);
            texte_ecrire(o->base, &o->schema, GROUPES[g].texte, o->popups[g].texte);
        }
        bd_log_fin2(o->base, 0);
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        on_error_pop(ctx, &cadre);
        if (!process_db_error(e.code, nullptr)) throw;
        cadre.remettre();
    }
}

}  // namespace

void propagation_options_dlg(fenetre f, bd_base* base, const ii* schema)
{
    if (!base || ii_est_nul(schema)) return;
    options o;
    o.base = base;
    o.schema = *schema;
    bdut_join(base, schema, attr("le_projet"), &o.projet);
    o.permis = booleen_lire(base, schema, "s_integ_permis");
    for (int g = 0; g < 4; ++g) {
        o.popups[g].booleen = booleen_lire(base, schema, GROUPES[g].booleen);
        o.popups[g].texte = texte_lire(base, schema, GROUPES[g].texte);
    }
    options* donnees = &o;
    fenetre dlg = 0;
    dlg_creer2(scope_ctx(), &dlg, f, nullptr, 21121, DLG_MODAL, &options_proc, sizeof donnees, &donnees);
    if (!o.annule) enregistrer(&o);
    for (scope_popup& p : o.popups) popup_liberer(&p);
}
