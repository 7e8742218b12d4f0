/*
** modeller/tools/integrity/integrite_combinaisons.cpp  --  the shape of key combinations
**
** Per table, in the combinations' order (category, then number): empty
** combinations, the directions of keys (connectivity (1,1), child side,
** what the opposite maximum says of a one-direction key), keys that depend
** on themselves through connectors, and a table without a primary key.  A
** table's header is written before its first finding, a combination's or a
** direction's before theirs.
**
** Interface (integrite.h):  integrite_combinaisons_analyser
** Calls:      repository/api (reads), the walks of integrite_boucles.cpp
*/
#include "modeller/tools/integrity/integrite_int.h"

#include "modeller/shell/shell.h"

using namespace integ;

namespace {

int32_t lire(bd_base* base, const ii& occ, const meta_attr* a, int32_t mode)
{
    valeur v(base, occ, a);
    return dint_valider(&v.v, mode);
}

/* A table needs no primary key when its columns all come by "Derive all"
** from a parent and no key takes its child directions. */
bool exemptee(bd_base* base, const ii& table)
{
    const meta& x = m();
    bool derive = false;
    for (const ii& d : membres(base, table, x.t_directions_opp)) {
        if (!vrai(base, d, x.d_enfant)) continue;
        for (const ii& kd : membres(base, d, x.d_comb_dir))
            if (entier(base, suivre(base, kd, x.kd_combinaison), x.c_categorie) == 0) return false;
        derive = derive || vrai(base, d, x.d_derive_tout);
    }
    return derive;
}

struct table_en_cours {
    integrite_ctx* c;
    const ii& table;
    uint32_t nb = 0;
    bool entete = false;
    /* The header goes before the first finding written: a loop that the
    ** walk counted without reporting it writes nothing. */
    void constat()
    {
        ++nb;
        if (!entete) {
            valeur nt(c->base, table, m().t_nom);
            integrite_message_ecrire(c, INTEGRITE_LISTE, 18, &nt.v);
            entete = true;
        }
    }
};

void directions_verifier(table_en_cours& t, const ii& cle, uint32_t ndir, uint32_t ncol, uint32_t netr,
                         uint32_t bits, uint32_t* i)
{
    integrite_ctx* c = t.c;
    bd_base* base = c->base;
    const meta& x = m();
    uint32_t n = 0;
    for (const ii& kd : membres(base, cle, x.c_comb_dir)) {
        ii d = suivre(base, kd, x.kd_direction);
        auto constat = [&](uint32_t index) {
            t.constat();
            ++*i;
            if (++n == 1) {
                valeur nd(base, d, x.d_nom), ne(base, suivre(base, d, x.d_table_etran), x.t_nom);
                valeur nk(base, cle, x.c_nom), nt(base, t.table, x.t_nom);
                integrite_message_ecrire(c, INTEGRITE_LISTE, 20, &nd.v, &ne.v, &nk.v, &nt.v);
            }
            integrite_message_ecrire(c, INTEGRITE_LISTE, index);
        };
        if ((bits & COMB_UN_UN) && (lire(base, d, x.d_min, DINT_MIN) != 1 || lire(base, d, x.d_max, DINT_MAX) != 1))
            constat(22);
        if ((bits & COMB_ENFANT) && !vrai(base, d, x.d_enfant)) constat(23);
        const int32_t max_opp = lire(base, opposee(base, d), x.d_max, DINT_MAX);
        if ((bits & COMB_ETRANGERE) && ndir == 1 && ncol == netr && max_opp != 1) constat(24);
        if ((bits & COMB_PROPRE) && ndir == 1 && ncol != netr && max_opp <= 1) constat(25);
    }
}

uint32_t table_analyser(integrite_ctx* c, const ii& table, uint32_t bits)
{
    bd_base* base = c->base;
    const meta& x = m();
    table_en_cours t{c, table};
    bool primaire = false;
    uint32_t i = 0;
    for (const ii& cle : combinaisons(base, table)) {
        i = 0;
        const uint32_t categorie = entier(base, cle, x.c_categorie);
        if (categorie != 0 && categorie != 3) continue;
        std::vector<ii> membres_k = membres(base, cle, x.c_comb_coln);
        const uint32_t ncol = uint32_t(membres_k.size());
        uint32_t netr = 0;
        for (const ii& kc : membres_k)
            if (entier(base, suivre(base, kc, x.kc_colonne), x.col_categorie) == 1) ++netr;
        const uint32_t ndir = uint32_t(membres(base, cle, x.c_comb_dir).size());
        if ((bits & COMB_VIDE) && ndir == 0 && ncol == 0) {
            t.constat();
            ++i;
            valeur nk(base, cle, x.c_nom), nt(base, table, x.t_nom);
            integrite_message_ecrire(c, INTEGRITE_LISTE, 19, &nk.v, &nt.v);
            integrite_message_ecrire(c, INTEGRITE_LISTE, 21);
        }
        if (categorie != 0) continue;
        if (entier(base, cle, x.c_no_cle) == 0) primaire = true;
        if ((bits & (COMB_UN_UN | COMB_ENFANT | COMB_ETRANGERE | COMB_PROPRE)) && ndir > 0)
            directions_verifier(t, cle, ndir, ncol, netr, bits, &i);
        if ((bits & COMB_BOUCLE) && bd_pii_get_info(base, &table) == 0 && ndir > 0) {
            c->table_constats = t.nb;
            c->comb_constats = i;
            if (boucle_parcourir(c, table, cle, true) == 1) {
                if (c->table_constats != t.nb) t.entete = true;
                ++t.nb;
                ++i;
            }
        }
    }
    if ((bits & COMB_PRIMAIRE) && !primaire && !exemptee(base, table)) {
        t.constat();
        if (i >= 1) es_ecrire_fmt(qor_ctx(), &c->rapport, "$n");
        integrite_message_ecrire(c, INTEGRITE_LISTE, 26);
    }
    return t.nb;
}

}  // namespace

uint32_t integrite_combinaisons_analyser(integrite_ctx* c, uint32_t bits)
{
    contexte_completer(c);
    uint32_t nb = 0;
    try {
        for (const ii& table : tables(c->base, c->schema)) nb += table_analyser(c, table, bits);
    } catch (...) {
        marques_effacer(c->base, c->schema);
        throw;
    }
    marques_effacer(c->base, c->schema);
    return nb;
}
