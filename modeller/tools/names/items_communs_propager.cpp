/*
** modeller/tools/names/items_communs_propager.cpp  --  Tools > Propagate Common Items
**
** Each common item of the project gives its length, decimals and domain to
** every column linked to it and, as the user chose, its name, alias, coded
** name and comment.  A name, alias or coded name that another column of
** the same table already carries is not copied (a table cannot hold two
** columns of one name): the column keeps its own, and the conflict goes
** to the report file the user names.  One named transaction, one Undo.
**
** Interface (items_communs.h):  propagation_ic_options_dlg, propager_items_communs_executer,
**                               propager_items_communs
** Calls:      repository/api (occurrences, transactions), modeller/shell (texts,
**             errors), platform/base (streams, dialogs, dates)
*/
#include "modeller/tools/names/items_communs.h"
#include "modeller/tools/names/items_communs_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/erreur.h"
#include "repository/api/ii_membres.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <cstring>

namespace {

enum : uint32_t { LISTE_PROP = 21520, DLG_PROP = 21520 };

contexte_module* ctx() { return qor_ctx(); }
const meta_attr* A(const char* c, const char* a) { return shell::attr(c, a); }

/* A value read from the repository, released when it goes. */
struct valeur {
    bd_valeur v{};
    valeur() = default;
    valeur(bd_base* base, const ii& occ, const meta_attr* a) { bdut_consulter(base, &occ, a, &v); }
    valeur(const valeur&) = delete;
    valeur& operator=(const valeur&) = delete;
    ~valeur() { bd_mem_incr_decr(ctx(), &v, 0); }
    bool nul() const { return (v.flags & BD_VAL_NUL) != 0; }
    /* A copy with its own reference, for a write that consumes it. */
    bd_valeur copie(const meta_attr* a) const
    {
        bd_valeur c = v;
        if (nul()) {
            c = bd_valeur{};
            c.flags = BD_VAL_NUL;
        } else {
            bd_mem_incr_decr(ctx(), &c, 1);
        }
        c.type = a->pmtype;
        return c;
    }
};

bool egaux(const valeur& a, const valeur& b) { return bd_compare(ctx(), &a.v, &b.v) == 0; }

/* 1 when a column of `table` other than `colonne` has `v` in attribute `a`;
** `texte`, when given, is compared to each one's text letter case aside, as
** the table holds its columns' names. */
bool table_a_deja(bd_base* base, const ii& table, const ii& colonne, const meta_attr* a, const valeur& v,
                  const std::string* texte)
{
    for (const ii& c : ii_membres(base, &table, A("table", "les_colonne"))) {
        if (c.objet == colonne.objet) continue;
        valeur x(base, c, a);
        if (x.nul()) continue;
        if (texte ? str_compare(ctx(), ic::texte_de(base, c, a).c_str(), texte->c_str(), STR_SANS_CASSE, 0) == 0
                  : egaux(x, v))
            return true;
    }
    return false;
}

struct propagation {
    bd_base* base;
    const propagation_ic_options& o;
    es_flux rapport{};
    bool un_conflit = false;        /* in the run */
    bool conflit_item = false;      /* for the current item */
};

void conflit_ecrire(propagation* p, const ii& item, const ii& colonne, uint32_t index)
{
    bd_base* base = p->base;
    if (!p->un_conflit) es_ecrire_fmt(ctx(), &p->rapport, liste_texte(LISTE_PROP, 16).c_str());
    p->un_conflit = true;
    if (!p->conflit_item) {
        valeur nom(base, item, A("item_commun", "nom"));
        es_ecrire_fmt(ctx(), &p->rapport, liste_texte(LISTE_PROP, 17).c_str(), &nom.v);
    }
    p->conflit_item = true;
    ii table{}, schema{}, repres{};
    bdut_join(base, &colonne, A("colonne", "le_table"), &table);
    bdut_join(base, &table, A("table", "le_repres_velq"), &schema);
    bdut_join(base, &schema, A("repres_velq", "le_represent"), &repres);
    valeur col(base, colonne, A("colonne", "nom"));
    valeur tab(base, table, A("table", "nom"));
    valeur nom(base, repres, A("represent", "nom"));
    valeur version(base, repres, A("represent", "version"));
    es_ecrire_fmt(ctx(), &p->rapport, liste_texte(LISTE_PROP, index).c_str(), &col.v, &tab.v, &nom.v, &version.v);
}

/* One descriptor that must stay unique within the table: copied, or reported. */
void unique_propager(propagation* p, const ii& item, const ii& colonne, const ii& table, const char* attribut,
                     uint32_t conflit, bool nul_libre)
{
    bd_base* base = p->base;
    const meta_attr* a = A("colonne", attribut);
    valeur de_item(base, item, A("item_commun", attribut));
    valeur de_col(base, colonne, a);
    if (egaux(de_item, de_col)) return;
    /* An item without a name has none to give: the column's stays. */
    if (!nul_libre && de_item.nul()) return;
    bool nom = std::strcmp(attribut, "nom") == 0;
    std::string texte = nom && !de_item.nul() ? ic::texte_de(base, item, A("item_commun", attribut)) : std::string();
    if ((nul_libre && de_item.nul()) ||
        !table_a_deja(base, table, colonne, a, de_item, nom && !de_item.nul() ? &texte : nullptr)) {
        bd_valeur v = de_item.copie(a);
        bdut_modifier(base, &colonne, a, &v);
    } else {
        conflit_ecrire(p, item, colonne, conflit);
    }
}

void paire_propager(propagation* p, const ii& item, const ii& colonne)
{
    bd_base* base = p->base;
    for (const char* n : {"longueur", "nb_decimale"}) {
        valeur v(base, item, A("item_commun", n));
        bd_valeur c = v.copie(A("colonne", n));
        bdut_modifier(base, &colonne, A("colonne", n), &c);
    }
    ii dom{};
    bd_valeur d{};
    if (bdut_join(base, &item, A("item_commun", "le_domaine"), &dom)) {
        d = bd_valeur_lien(A("colonne", "le_domaine"), &dom);
    } else {
        d.type = A("colonne", "le_domaine")->pmtype;
        d.flags = BD_VAL_NUL;
    }
    bdut_modifier(base, &colonne, A("colonne", "le_domaine"), &d);
    ii table{};
    bdut_join(base, &colonne, A("colonne", "le_table"), &table);
    if (p->o.nom) unique_propager(p, item, colonne, table, "nom", 18, false);
    if (p->o.alias) unique_propager(p, item, colonne, table, "alias", 19, true);
    if (p->o.nom_code) unique_propager(p, item, colonne, table, "nom_code", 20, true);
    if (p->o.notice) {
        /* Cleared first, so that the comment counts as written even when it is the same. */
        const meta_attr* a = A("colonne", "notice");
        bd_valeur nul{};
        nul.type = a->pmtype;
        nul.flags = BD_VAL_NUL;
        bdut_modifier(base, &colonne, a, &nul);
        valeur v(base, item, A("item_commun", "notice"));
        bd_valeur c = v.copie(a);
        bdut_modifier(base, &colonne, a, &c);
    }
}

void entete_ecrire(propagation* p, const ii& projet)
{
    auto ligne = [&](uint32_t i, const void* a = nullptr) {
        es_ecrire_fmt(ctx(), &p->rapport, liste_texte(LISTE_PROP, i).c_str(), a);
    };
    valeur nom(p->base, projet, A("projet", "nom"));
    date_rec d{};
    today(ctx(), &d);
    char jour[32] = {};
    date_to_str(ctx(), &d, jour, sizeof jour);
    std::string pas = liste_texte(LISTE_PROP, 15);
    ligne(2);
    ligne(4, &nom.v);
    es_ecrire_fmt(ctx(), &p->rapport, liste_texte(LISTE_PROP, 5).c_str(), jour);
    ligne(6);
    int choix[4] = {p->o.nom, p->o.alias, p->o.nom_code, p->o.notice};
    for (uint32_t i = 0; i < 4; ++i)
        es_ecrire_fmt(ctx(), &p->rapport, liste_texte(LISTE_PROP, 7 + i).c_str(), choix[i] ? "" : pas.c_str());
    ligne(11);
    ligne(12);
    ligne(13);
}

int options_proc(fenetre dlg, fen_evt* e)
{
    auto* o = reinterpret_cast<propagation_ic_options*>(fen_get_data(dlg, 0));
    if (!o) return 0;
    if (e->w[0] == EV_CREER) {
        int* v[4] = {&o->nom, &o->alias, &o->nom_code, &o->notice};
        for (int32_t i = 0; i < 4; ++i) dlg_set_porte(dlg, 5 + i, *v[i]);
        return 1;
    }
    if (e->w[0] == EV_ITEM && e->w[1] == 1) {
        int* v[4] = {&o->nom, &o->alias, &o->nom_code, &o->notice};
        for (int32_t i = 0; i < 4; ++i) *v[i] = dlg_get_porte(dlg, 5 + i) ? 1 : 0;
        dlg_terminer_code(dlg, 0);
        return 1;
    }
    return 0;
}

}  // namespace

int propagation_ic_options_dlg(fenetre parent, propagation_ic_options* o)
{
    propagation_ic_options copie = *o;
    propagation_ic_options* adresse = &copie;
    fenetre dlg = 0;
    int code = dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_PROP, DLG_MODAL, &options_proc, sizeof adresse, &adresse);
    if (code != 0) {
        o->annule = 1;
        return 0;
    }
    *o = copie;
    o->annule = 0;
    return 1;
}

int propager_items_communs_executer(bd_base* base, const ii* projet, const propagation_ic_options& o,
                                    const char* nom_fichier)
{
    propagation p{base, o};
    std::string nom = nom_fichier ? nom_fichier : liste_texte(LISTE_PROP, 0);
    if (es_ouvrir2(ctx(), nullptr, &p.rapport, ES_FICHIER, 0x7001, nom.c_str(), liste_texte(LISTE_PROP, 1).c_str()) != 0)
        return 0;
    bool au_commit = false;
    try {
        erreur_cadre cadre(ctx());
        entete_ecrire(&p, *projet);
        bd_log_debut_nommer(base, nullptr);
        for (const ii& item : ii_membres(base, projet, A("projet", "les_item_commun"))) {
            p.conflit_item = false;
            for (const ii& colonne : ii_membres(base, &item, A("item_commun", "les_colonne")))
                paire_propager(&p, item, colonne);
        }
        if (!p.un_conflit) es_ecrire_fmt(ctx(), &p.rapport, liste_texte(LISTE_PROP, 21).c_str());
        au_commit = true;
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        /* The report of a run that did not stay would mislead: it goes too. */
        es_abandonner(ctx(), &p.rapport);
        if (base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
        if (au_commit && process_db_error(e.code, nullptr)) return 0;
        throw;
    }
    /* The changes stay; but a report that failed as it closed was shown by
    ** the close and is not there to consult. */
    if (es_fermer2(ctx(), &p.rapport) != ES_ECHEC) message_montrer(liste_texte(LISTE_PROP, 14));
    return 1;
}

void propager_items_communs(fen_repres* f)
{
    propagation_ic_options o;
    {
        valeur v(f->base, f->repres, A("repres_velq", "s_opt_itc_col"));
        o.nom = !v.nul() && static_cast<const uint8_t*>(bd_val(&v.v))[0] != 0;
    }
    if (!propagation_ic_options_dlg(f->fenetre, &o)) return;
    propager_items_communs_executer(f->base, &f->projet, o);
}
