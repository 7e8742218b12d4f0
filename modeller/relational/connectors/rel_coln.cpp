/*
** modeller/relational/connectors/rel_coln.cpp  --  column relations of non-key relationships, table constraints
**
** Interface (connecteurs.h):  zoq_obj_rel_coln, zoq_obj_contrainte, connecteur_sens_inverser
*/
#include "modeller/relational/connectors/connecteurs_int.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/sys_temps.h"

namespace {

// Keeps column relations and table constraints complete through triggers, and mirrors a
// connector's relations when its direction is turned round. The two zoq_obj handlers register the
// triggers on message 1; trig_relation and trig_contrainte then destroy an occurrence that has no
// place, or fill its null descriptors. Both concepts share sequence_defaut, which the triggers on
// their order attributes call again. connecteur_sens_inverser is a separate entry that rewrites
// the relations of one connector.
const meta_attr* ar(const char* nom) { return cn::a("rel_coln", nom); }

/* A null order takes the last member's plus 10, 10 for the first. */
void sequence_defaut(bd_base* base, const ii* occ, const meta_attr* proprio, const meta_attr* collection,
                     const meta_attr* sequence)
{
    // An order already set is kept, so the order's own trigger can call this again after the write
    // below without looping.
    if (!cpt::est_nul(base, occ, sequence)) return;
    ii p{};
    if (!cn::lien(base, occ, proprio, &p)) return;
    uint32_t plus_grand = 0;
    for (const ii& x : cn::membres(base, &p, collection)) {
        bool nul = false;
        const uint32_t n = cn::entier(base, &x, sequence, &nul);
        // The largest order counts, wherever its member stands in the collection, and nulls are
        // skipped: 10, 30 and null give 40.
        if (!nul && n > plus_grand) plus_grand = n;
    }
    cpt::ecrire_entier(base, occ, sequence, plus_grand + 10);
}

void trig_relation(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* r = t->occurrence;
    if (!cn::existe(base, r)) return;
    ii c{};
    cn::lien(base, r, ar("le_connecteur"), &c);
    const std::vector<ii> dirs = cn::membres(base, &c, cn::a("connecteur", "les_direction"));
    // Only the first direction is asked, and a connector without directions counts as a key one.
    // The return is needed because the writes below require a living occurrence.
    if (dirs.empty() || !cn::vrai(base, &dirs[0], cn::a("direction", "est_non_cle"))) {
        bdut_detruire(base, r);
        return;
    }
    cpt::ecrire_si_nul(base, r, ar("op_relation"), 0);
    ii schema{};
    // Copied only when the relation has no schema and the connector has one, so a link already set
    // is not replaced.
    if (cpt::est_nul(base, r, ar("le_repres_velq")) && cn::lien(base, &c, cn::a("connecteur", "le_repres_velq"), &schema))
        cpt::ecrire_lien(base, r, ar("le_repres_velq"), &schema);
    sequence_defaut(base, r, ar("le_connecteur"), cn::a("connecteur", "les_rel_coln"), ar("sequence"));
}

void trig_relation_sequence(trig_appel* t)
{
    if (cn::existe(t->base, t->occurrence))
        sequence_defaut(t->base, t->occurrence, ar("le_connecteur"), cn::a("connecteur", "les_rel_coln"), ar("sequence"));
}

void trig_contrainte(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* k = t->occurrence;
    if (!cn::existe(base, k)) return;
    ii table{};
    cn::lien(base, k, cn::a("contrainte", "le_table"), &table);
    // A view takes no constraint: it is destroyed, with a beep, before any default is written.
    if (cn::vrai(base, &table, cn::a("table", "est_vue"))) {
        bdut_detruire(base, k);
        sys_beep();
        return;
    }
    cpt::ecrire_si_nul(base, k, cn::a("contrainte", "local"), 0);
    sequence_defaut(base, k, cn::a("contrainte", "le_table"), cn::a("table", "les_contrainte"), cn::a("contrainte", "sequence"));
    descripteurs_defaut_completer(base, k, 20100);
}

void trig_contrainte_sequence(trig_appel* t)
{
    if (cn::existe(t->base, t->occurrence))
        sequence_defaut(t->base, t->occurrence, cn::a("contrainte", "le_table"), cn::a("table", "les_contrainte"),
                        cn::a("contrainte", "sequence"));
}

}  // namespace

void connecteur_sens_inverser(bd_base* base, const ii* direction)
{
    ii c{};
    if (!cn::lien(base, direction, cn::a("direction", "le_connecteur"), &c)) return;
    for (const ii& r : cn::membres(base, &c, cn::a("connecteur", "les_rel_coln"))) {
        ii c1{}, c2{};
        // Both columns are read before either is written, since the first write overwrites a link
        // that the second still needs.
        cn::lien(base, &r, ar("le_colonne1"), &c1);
        cn::lien(base, &r, ar("le_colonne2"), &c2);
        cpt::ecrire_lien(base, &r, ar("le_colonne1"), ii_est_nul(&c2) ? nullptr : &c2);
        cpt::ecrire_lien(base, &r, ar("le_colonne2"), ii_est_nul(&c1) ? nullptr : &c1);
        bool nul = false;
        const uint32_t op = cn::entier(base, &r, ar("op_relation"), &nul);
        /* x > y reads y < x from the other side; equality and difference read the same. */
        static const uint32_t MIROIR[6] = {0, 1, 4, 5, 2, 3};
        // MIROIR is its own inverse: 2 becomes 4 and 4 becomes 2, so inverting twice restores the
        // operator. A null or a value above 5 stays unchanged, and the test keeps the index inside
        // the table.
        if (!nul && op < 6) cpt::ecrire_entier(base, &r, ar("op_relation"), MIROIR[op]);
    }
}

int zoq_obj_rel_coln(const ii*, intptr_t* message)
{
    switch (message[0]) {
    case 1:
        cpt::trig_enregistrer(0xA081, &trig_relation, {"rel_coln"});
        cpt::trig_enregistrer(0x5288, &trig_relation_sequence, {}, {"rel_coln.sequence"});
        return 1;
    case 2:
        return 1;
    default:
        return 0;
    }
}

int zoq_obj_contrainte(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case 1:
        cpt::trig_enregistrer(0xA081, &trig_contrainte, {"contrainte"});
        cpt::trig_enregistrer(0x5288, &trig_contrainte_sequence, {}, {"contrainte.sequence"});
        return 1;
    case 2:
        return 1;
    case 82:
    case 87: {
        /* A constraint's description pages belong to its schema's target system. */
        const auto* page = reinterpret_cast<const meta_page*>(message[1]);
        return cmd_cible_valide(cn::base(), page ? int32_t(page->no_ressource) : 0, occ);
    }
    default:
        return 0;
    }
}
