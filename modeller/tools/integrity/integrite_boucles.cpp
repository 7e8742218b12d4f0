/*
** modeller/tools/integrity/integrite_boucles.cpp  --  loops: keys that depend on themselves,
** columns derived from themselves
**
** A walk goes depth first from a start table along "Derive all"
** specifications (derive mode) or along the directions of primary keys
** (key mode).  The path is the chain of records on the walk's own stack;
** a child found at the start closes a loop and is reported, one found
** further down means the start leads into a loop reported from elsewhere.
** Each start is marked on its table's information word (3 on a loop, 2
** without), and a table on a loop is never followed again in the same
** analysis, so each loop is reported once, from its first table.
**
** Interface (integrite.h):  integrite_dependances_analyser
** Interface (integrite_int.h):  integ::boucle_parcourir
** Calls:      repository/api (reads, information words)
*/
#include "modeller/tools/integrity/integrite_int.h"

#include "modeller/shell/shell.h"

using namespace integ;

namespace {

enum : uint32_t { MARQUE_SANS_BOUCLE = 2, MARQUE_BOUCLE = 3 };

struct maillon {
    ii noeud{};
    ii cle{};
    ii direction{};
    maillon* suivant = nullptr;
};

struct parcours {
    integrite_ctx* c;
    bool mode_cle;
    maillon* depart;
};

struct enfant {
    ii noeud, cle, direction;
};

std::vector<enfant> enfants(const parcours& p, const maillon& r)
{
    bd_base* base = p.c->base;
    const meta& x = m();
    std::vector<enfant> v;
    if (!p.mode_cle) {
        for (const ii& d : membres(base, r.noeud, x.t_directions)) {
            ii o = opposee(base, d);
            if (vrai(base, o, x.d_enfant) && vrai(base, o, x.d_derive_tout))
                v.push_back({suivre(base, d, x.d_table_etran), ii{}, d});
        }
        return v;
    }
    for (const ii& kd : membres(base, r.cle, x.c_comb_dir)) {
        ii d = suivre(base, kd, x.kd_direction);
        ii t = suivre(base, d, x.d_table_etran);
        ii k = primaire(base, t);
        if (!ii_est_nul(&t) && !ii_est_nul(&k)) v.push_back({t, k, d});
    }
    return v;
}

void boucle_rapporter(const parcours& p)
{
    integrite_ctx* c = p.c;
    bd_base* base = c->base;
    const meta& x = m();
    const maillon* depart = p.depart;
    ++c->table_constats;
    ++c->comb_constats;
    if (c->table_constats == 1) {
        valeur nt(base, depart->noeud, x.t_nom);
        integrite_message_ecrire(c, INTEGRITE_LISTE, 18, &nt.v);
    }
    if (p.mode_cle && c->comb_constats == 1) {
        valeur nk(base, depart->cle, x.c_nom), nt(base, depart->noeud, x.t_nom);
        integrite_message_ecrire(c, INTEGRITE_LISTE, 19, &nk.v, &nt.v);
    }
    uint32_t n = 0;
    for (const maillon* r = depart->suivant; r; r = r->suivant) ++n;
    if (n < 2) {
        valeur nc(base, suivre(base, depart->suivant->direction, x.d_connecteur), x.k_nom);
        integrite_message_ecrire(c, INTEGRITE_LISTE, p.mode_cle ? 30 : 63, &nc.v);
        return;
    }
    integrite_message_ecrire(c, INTEGRITE_LISTE, p.mode_cle ? 29 : 61, &n);
    std::string avant = p.mode_cle ? libelle_cle(base, depart->cle) : std::string();
    for (const maillon* r = depart->suivant; r; r = r->suivant) {
        valeur nc(base, suivre(base, r->direction, x.d_connecteur), x.k_nom);
        valeur nt(base, suivre(base, r->direction, x.d_table), x.t_nom);
        valeur ne(base, suivre(base, r->direction, x.d_table_etran), x.t_nom);
        if (!p.mode_cle) {
            integrite_message_ecrire(c, INTEGRITE_LISTE, 62, &nt.v, &ne.v, &nc.v);
            continue;
        }
        std::string ici = libelle_cle(base, r->cle);
        integrite_message_ecrire(c, INTEGRITE_LISTE, 31, &nt.v, avant.c_str(), &ne.v, ici.c_str(), &nc.v);
        avant = ici;
    }
}

int pas(const parcours& p, maillon& r)
{
    bd_base* base = p.c->base;
    int resultat = 0;
    for (const enfant& e : enfants(p, r)) {
        if (bd_pii_get_info(base, &e.noeud) == MARQUE_BOUCLE) continue;
        /* The path is the chain up to `r`: an earlier sibling is no longer on it. */
        r.suivant = nullptr;
        maillon fils;
        fils.noeud = e.noeud;
        fils.cle = e.cle;
        fils.direction = e.direction;
        const maillon* trouve = nullptr;
        for (const maillon* q = p.depart; q; q = q->suivant)
            if (meme(q->noeud, e.noeud)) {
                trouve = q;
                break;
            }
        if (trouve == p.depart) {
            r.suivant = &fils;
            boucle_rapporter(p);
            resultat = 1;
        } else if (trouve) {
            resultat = 1;
        } else {
            r.suivant = &fils;
            if (pas(p, fils) == 1) resultat = 1;
        }
    }
    r.suivant = nullptr;
    return resultat;
}

}  // namespace

namespace integ {

int boucle_parcourir(integrite_ctx* c, const ii& depart, const ii& cle, bool mode_cle)
{
    maillon debut;
    debut.noeud = depart;
    debut.cle = cle;
    parcours p{c, mode_cle, &debut};
    int r = pas(p, debut);
    bd_pii_set_info(c->base, &depart, r == 1 ? MARQUE_BOUCLE : MARQUE_SANS_BOUCLE);
    return r;
}

}  // namespace integ

uint32_t integrite_dependances_analyser(integrite_ctx* c)
{
    contexte_completer(c);
    uint32_t nb = 0;
    try {
        for (const ii& t : tables(c->base, c->schema)) {
            c->table_constats = 0;
            if (boucle_parcourir(c, t, ii{}, false) == 1) ++nb;
        }
    } catch (...) {
        marques_effacer(c->base, c->schema);
        throw;
    }
    marques_effacer(c->base, c->schema);
    return nb;
}
