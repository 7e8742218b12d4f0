/*
** modeller/tools/integrity/integrite_connecteurs.cpp  --  connectors, choices and specializations
**
** A connector is judged on its two sides at once (connectivities, which
** side is the child); a choice on its connectivities against its
** directions; a specialization also on the key each specialized table
** inherits through its direction.  Connectivities are texts ("0", "1",
** "N"): dint_valider reads them, and an unreadable one is a finding.
**
** Interface (integrite.h):  integrite_connecteurs_analyser, integrite_choix_spec_analyser
** Calls:      repository/api (reads), the shared reads of integrite_progs.cpp
*/
#include "modeller/tools/integrity/integrite_int.h"

#include "modeller/shell/shell.h"

using namespace integ;

namespace {

// The mode decides how a text such as "N" reads: 999999999 with DINT_MAX, -1 with DINT_MIN. A null
// or empty text gives -1 in both modes, so callers test for a negative value to find an unreadable
// connectivity.
int32_t lire(bd_base* base, const ii& occ, const meta_attr* a, int32_t mode)
{
    valeur v(base, occ, a);
    return dint_valider(&v.v, mode);
}

/* The key state of the specialized table for its inherited direction `o`:
** 1 with `k` its inherited key, 2 when `o` only shares a key, else 0. */
int cle_heritee(bd_base* base, const ii& table, const ii& o, ii* k)
{
    const meta& x = m();
    bool partagee = false;
    // Stops at the first key inherited whole. A key that merely shares `o` is only remembered,
    // because a later key of the table may still qualify and then takes precedence.
    for (const ii& c : combinaisons(base, table)) {
        if (entier(base, c, x.c_categorie) != 0) continue;
        std::vector<ii> liens = membres(base, c, x.c_comb_dir);
        bool contient = false;
        for (const ii& kd : liens) contient = contient || meme(suivre(base, kd, x.kd_direction), o);
        if (!contient) continue;
        // One column of category 0 is enough to make the key more than an inherited one.
        bool propre = false;
        for (const ii& kc : membres(base, c, x.c_comb_coln))
            propre = propre || entier(base, suivre(base, kc, x.kc_colonne), x.col_categorie) == 0;
        // A key holding only `o` and columns of other categories than 0 gives 1. Add a second
        // direction, or one column of category 0, and the same key only counts as sharing `o`. `k`
        // is written in this branch alone, so callers may use it only when the answer is 1.
        if (liens.size() == 1 && !propre) {
            *k = c;
            return 1;
        }
        partagee = true;
    }
    return partagee ? 2 : 0;
}

/* Another key of the table misuses the inherited direction `o` when it
** holds it with another element or with a column of a foreign key. */
bool cle_abuse(bd_base* base, const ii& c, const ii& o)
{
    const meta& x = m();
    std::vector<ii> liens = membres(base, c, x.c_comb_dir);
    bool contient = false;
    for (const ii& kd : liens) contient = contient || meme(suivre(base, kd, x.kd_direction), o);
    if (!contient) return false;
    // `o` is among the links, so any size other than 1 means another direction stands beside it.
    if (liens.size() != 1) return true;
    // With `o` as the sole direction, columns of category 0 are accepted beside it; a single
    // column of category 1 makes the key a misuse.
    for (const ii& kc : membres(base, c, x.c_comb_coln))
        if (entier(base, suivre(base, kc, x.kc_colonne), x.col_categorie) == 1) return true;
    return false;
}

// Answers 1 or 0 for the whole specialization, however many lines it writes, so the caller's total
// counts specializations and not messages.
uint32_t specialisation_verifier(integrite_ctx* c, const ii& table, const ii& spec, uint32_t bits)
{
    bd_base* base = c->base;
    const meta& x = m();
    bool ecrit = false;
    // Writes header 34 just before the first finding, so a specialization without findings leaves
    // nothing in the report.
    auto ligne = [&](uint32_t index, const ii& table_spec, const ii& direction) {
        if (!ecrit) {
            valeur nt(base, table, x.t_nom), ns(base, spec, x.ch_nom);
            integrite_message_ecrire(c, INTEGRITE_LISTE, 34, &nt.v, &ns.v);
            ecrit = true;
        }
        valeur nt(base, table_spec, x.t_nom), nd(base, direction, x.d_nom);
        integrite_message_ecrire(c, INTEGRITE_LISTE, index, &nt.v, &nd.v);
    };
    for (const ii& d : membres(base, spec, x.ch_directions)) {
        // `d` belongs to the specialization; its opposite `o` starts from the specialized table,
        // and it is `o` that the keys of that table are searched for.
        ii o = opposee(base, d);
        ii specialisee = suivre(base, o, x.d_table);
        // "N" reads as 999999999 and is reported here; an unreadable maximum reads as -1 and is
        // not.
        if ((bits & SPEC_MAX) && lire(base, d, x.d_max, DINT_MAX) > 1) ligne(44, specialisee, d);
        if (!(bits & (SPEC_SANS_CLE | SPEC_CLE_PARTAGEE | SPEC_AUTRES_CLES))) continue;
        ii k{};
        int etat = cle_heritee(base, specialisee, o, &k);
        if ((bits & SPEC_SANS_CLE) && etat == 0) ligne(41, specialisee, o);
        // Needs state 1, since only then does `k` name the inherited key that the loop must leave
        // out.
        if ((bits & SPEC_AUTRES_CLES) && etat == 1) {
            for (const ii& autre : combinaisons(base, specialisee)) {
                if (meme(autre, k) || entier(base, autre, x.c_categorie) != 0) continue;
                if (cle_abuse(base, autre, o)) {
                    ligne(42, specialisee, o);
                    // One misusing key is enough: the message names the table and the direction,
                    // not the key, so further ones would repeat the line.
                    break;
                }
            }
        }
        if ((bits & SPEC_CLE_PARTAGEE) && etat == 2) {
            ligne(43, specialisee, o);
            break;
        }
    }
    return ecrit ? 1 : 0;
}

}  // namespace

// Answers the number of connectors with at least one finding; a connector with several messages
// counts once.
uint32_t integrite_connecteurs_analyser(integrite_ctx* c, uint32_t bits)
{
    contexte_completer(c);
    bd_base* base = c->base;
    const meta& x = m();
    uint32_t nb = 0;
    for (const ii& k : membres(base, c->schema, x.s_connecteurs)) {
        std::vector<ii> dirs = membres(base, k, x.k_directions);
        // Guards the access to `dirs[0]` below.
        if (dirs.empty()) continue;
        const ii& d = dirs[0];
        ii o = opposee(base, d);
        // When no opposite is recorded, the connector's second direction serves as the other side.
        if (ii_est_nul(&o) && dirs.size() > 1) o = dirs[1];
        // Minimum and maximum need different modes: "N" is unreadable as a minimum (-1) but means
        // many as a maximum, while "0" is a valid minimum and gives -1 as a maximum.
        const int32_t min_a = lire(base, d, x.d_min, DINT_MIN), max_a = lire(base, d, x.d_max, DINT_MAX);
        const int32_t min_b = lire(base, o, x.d_min, DINT_MIN), max_b = lire(base, o, x.d_max, DINT_MAX);
        const bool illisible_a = (bits & CONN_ILLISIBLE) && (min_a < 0 || max_a < 0);
        const bool illisible_b = (bits & CONN_ILLISIBLE) && (min_b < 0 || max_b < 0);
        /* An unreadable side is never "max<min", whether or not it is reported. */
        const bool inverse_a = (bits & CONN_MAX_MIN) && min_a > max_a && min_a >= 0 && max_a >= 0;
        const bool inverse_b = (bits & CONN_MAX_MIN) && min_b > max_b && min_b >= 0 && max_b >= 0;
        const bool plusieurs = (bits & CONN_PLUSIEURS) && max_a > 1 && max_b > 1;
        const bool enfant_a = vrai(base, d, x.d_enfant), enfant_b = vrai(base, o, x.d_enfant);
        // Exactly one side must be the child, and its maximum must be 1. Equal flags cover both no
        // child and two children. A child maximum of "N" (999999999) or an unreadable one (-1)
        // also differs from 1.
        const bool cotes = (bits & CONN_PARENT_ENFANT) &&
                           (enfant_a == enfant_b || (enfant_a && max_a != 1) || (enfant_b && max_b != 1));
        // All tests are settled before anything is written, so the connector's header appears only
        // when a finding follows.
        if (!(illisible_a || illisible_b || inverse_a || inverse_b || plusieurs || cotes)) continue;
        valeur nk(base, k, x.k_nom);
        valeur na(base, suivre(base, d, x.d_table), x.t_nom), nb_(base, suivre(base, d, x.d_table_etran), x.t_nom);
        integrite_message_ecrire(c, INTEGRITE_LISTE, 6, &nk.v, &na.v, &nb_.v);
        // Picks 7 when both texts are unreadable, 9 for the minimum alone, 8 for the maximum
        // alone. Minimum "N" with maximum "1" gives -1 and 1, hence 9.
        auto illisible = [&](bool mauvais, int32_t mn, int32_t mx, valeur& nom) {
            if (!mauvais) return;
            uint32_t index = mn < 0 && mx < 0 ? 7 : mn < 0 ? 9 : 8;
            integrite_message_ecrire(c, INTEGRITE_LISTE, index, &nom.v);
        };
        illisible(illisible_a, min_a, max_a, na);
        illisible(illisible_b, min_b, max_b, nb_);
        if (inverse_a && inverse_b) integrite_message_ecrire(c, INTEGRITE_LISTE, 11);
        else if (inverse_a) integrite_message_ecrire(c, INTEGRITE_LISTE, 10, &na.v);
        else if (inverse_b) integrite_message_ecrire(c, INTEGRITE_LISTE, 10, &nb_.v);
        if (plusieurs) integrite_message_ecrire(c, INTEGRITE_LISTE, 12);
        if (cotes) {
            // Without a child there is no child maximum to judge, so 13 stands alone. With two
            // children, 14 may be written for each side before 15.
            if (!enfant_a && !enfant_b) {
                integrite_message_ecrire(c, INTEGRITE_LISTE, 13);
            } else {
                if (enfant_a && max_a != 1) integrite_message_ecrire(c, INTEGRITE_LISTE, 14, &na.v);
                if (enfant_b && max_b != 1) integrite_message_ecrire(c, INTEGRITE_LISTE, 14, &nb_.v);
                if (enfant_a && enfant_b) integrite_message_ecrire(c, INTEGRITE_LISTE, 15);
            }
        }
        ++nb;
    }
    return nb;
}

uint32_t integrite_choix_spec_analyser(integrite_ctx* c, uint32_t bits)
{
    contexte_completer(c);
    bd_base* base = c->base;
    const meta& x = m();
    uint32_t nb = 0;
    for (const ii& table : tables(base, c->schema, true)) {
        for (const ii& ch : choix(base, table)) {
            const bool spec = vrai(base, ch, x.ch_est_spec);
            if (bits & (CHOIX_ILLISIBLE | CHOIX_MAX_MIN | CHOIX_TROP | CHOIX_SANS_DIRECTION)) {
                const int32_t nb_dirs =
                    (bits & CHOIX_SANS_DIRECTION) ? int32_t(membres(base, ch, x.ch_directions).size()) : 1;
                /* "N" is no maximum for a choice: it counts its directions. */
                const int32_t mn = lire(base, ch, x.ch_min, DINT_MIN), mx = lire(base, ch, x.ch_max, DINT_MIN);
                // Both texts are read with DINT_MIN, so a maximum of "0" is readable here: minimum
                // "1" with maximum "0" is an inversion, not an unreadable text.
                const bool illisible = mn < 0 || mx < 0;
                // Unreadable values are left out because -1 would otherwise compare as a real
                // maximum: minimum 1 against -1 would look inverted.
                const bool inverse = mn > mx && !illisible;
                const bool trop = mx > nb_dirs && !illisible;
                if (illisible || inverse || trop || nb_dirs == 0) {
                    valeur nt(base, table, x.t_nom), nc(base, ch, x.ch_nom);
                    integrite_message_ecrire(c, INTEGRITE_LISTE, spec ? 34 : 33, &nt.v, &nc.v);
                    if ((bits & CHOIX_ILLISIBLE) && illisible)
                        integrite_message_ecrire(c, INTEGRITE_LISTE, mn < 0 && mx < 0 ? 35 : mn < 0 ? 37 : 36);
                    if ((bits & CHOIX_MAX_MIN) && inverse) integrite_message_ecrire(c, INTEGRITE_LISTE, 38);
                    if ((bits & CHOIX_TROP) && trop) integrite_message_ecrire(c, INTEGRITE_LISTE, 39);
                    if ((bits & CHOIX_SANS_DIRECTION) && nb_dirs == 0) integrite_message_ecrire(c, INTEGRITE_LISTE, 40);
                    ++nb;
                }
            }
            // Counted apart from the connectivity findings above, so one specialization can add 2
            // to the total.
            if (spec && (bits & (SPEC_SANS_CLE | SPEC_CLE_PARTAGEE | SPEC_AUTRES_CLES | SPEC_MAX)))
                nb += specialisation_verifier(c, table, ch, bits);
        }
    }
    return nb;
}
