/*
** modeller/relational/valeurs_col.cpp  --  attribute sets, column values, and a presentation repair
**
** Interface (relationnel.h):  zoq_obj_attribute_set, zoq_obj_valeur_col, presentation_acces_reparer
*/
#include "modeller/relational/edition_int.h"
#include "modeller/shell/depot_aides.h"

#include <cstring>
#include <vector>

namespace {

// Fills null attributes of attribute_set and valeur_col through triggers, narrows the bits of one
// message for column values, and resets a combine attribute in the zones of a presentation. The
// two zoq_obj handlers register the triggers when they receive message 1, so no default is applied
// before that call. The repair is a separate entry point that the caller runs on a base and a
// model.
cpt::ref_attr AS_LECTURE{"attribute_set", "read_only"}, AS_REQUIS{"attribute_set", "required"},
    AS_TRANSLIT{"attribute_set", "transliterate"}, AS_MONNAIE{"attribute_set", "currency"},
    AS_VISIBLE{"attribute_set", "visible"};
cpt::ref_attr V_SEQUENCE{"valeur_col", "sequence"}, V_COLONNE{"valeur_col", "le_colonne"},
    C_VALEURS{"colonne", "les_valeur_col"}, C_SCHEMA{"colonne", "le_repres_velq"},
    S_CATEGORIE{"repres_velq", "s_categorie"};
cpt::ref_attr Z_SEQUENCE{"zone", "sequence"}, Z_SOUS_ZONES{"zone", "les_sous_zone"},
    SZ_SEQUENCE{"sous_zone", "sequence"}, SZ_COMBINE{"sous_zone", "combine"};
cpt::ref_comp ZONE{"zone"};

void trig_attribute_set(trig_appel* t)
{
    // The occurrence may no longer exist when the trigger runs; nothing may then be written to it.
    if (!cpt::existe(t->base, t->occurrence)) return;
    for (const meta_attr* a : {AS_LECTURE(), AS_REQUIS(), AS_TRANSLIT(), AS_MONNAIE()})
        cpt::ecrire_si_nul(t->base, t->occurrence, a, 0);
    cpt::ecrire_si_nul(t->base, t->occurrence, AS_VISIBLE(), 1);
}

// Numbers a valeur_col among the values of its own column. Both registrations below share it, so
// it must do nothing once a sequence is present.
void trig_valeur_ordre(trig_appel* t)
{
    bd_base* base = t->base;
    ii colonne{};
    // A sequence already set is kept, and without a column there is no set to number in, so the
    // sequence stays null.
    if (!cpt::existe(base, t->occurrence) || !cpt::est_nul(base, t->occurrence, V_SEQUENCE()) ||
        !cpt::lien(base, t->occurrence, V_COLONNE(), &colonne))
        return;
    bd_valeur v{};
    sequence_suivante(base, &colonne, C_VALEURS(), nullptr, nullptr, V_SEQUENCE(), 10, 10, &v);
    cpt::ecrire(base, t->occurrence, V_SEQUENCE(), &v);
}

}  // namespace

int zoq_obj_attribute_set(const ii*, intptr_t* message)
{
    if (message[0] != 1) return 0;
    cpt::trig_enregistrer(0xA081, &trig_attribute_set, {"attribute_set"});
    return 1;
}

int zoq_obj_valeur_col(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case 1:
        cpt::trig_enregistrer(0xA081, &trig_valeur_ordre, {"valeur_col"});
        cpt::trig_enregistrer(0x5288, &trig_valeur_ordre, {}, {"valeur_col.sequence"});
        return 1;
    case 2:
        return 1;
    case 80: {
        const auto* table = reinterpret_cast<const meta_table*>(message[3]);
        // Bits 0x6 matter only for this table; any other request is answered 1 with its message
        // unchanged.
        if (!table || !table->nom || std::strcmp(table->nom, "t93valeur_col") != 0 || !(message[1] & 0x6)) return 1;
        bd_base* base = base_courante();
        ii colonne{}, schema{};
        // Both links must resolve and s_categorie must be 1 before the bits go: 0x7 becomes 0x1.
        // Otherwise they stay set.
        if (occ && !ii_est_nul(occ) && cpt::lien(base, occ, V_COLONNE(), &colonne) &&
            cpt::lien(base, &colonne, C_SCHEMA(), &schema) && cpt::lire_entier(base, &schema, S_CATEGORIE()) == 1)
            message[1] &= ~intptr_t(0x6);
        return 1;
    }
    default:
        return 0;
    }
}

// Answers 1 when at least one combine was rewritten, 0 when nothing needed it.
uint32_t presentation_acces_reparer(bd_base* base, const ii* modele)
{
    uint32_t change = 0;
    // The enumeration reuses z for each zone, so copies are kept and the enumeration is closed
    // before anything is written.
    std::vector<ii> zones;
    ii z{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COMP, modele, ZONE(), &z);
    while (ii_enum_suivant(&e)) zones.push_back(z);
    ii_enum_fin(&e);
    for (const ii& zone : zones) {
        bool nul = false;
        if (cpt::lire_entier(base, &zone, Z_SEQUENCE(), &nul) != 2 || nul) continue;
        ii sz{};
        ii_enum es;
        ii_enum_debut(base, &es, 0, &zone, Z_SOUS_ZONES(), &sz);
        std::vector<ii> sous;
        while (ii_enum_suivant(&es)) sous.push_back(sz);
        ii_enum_fin(&es);
        for (const ii& s : sous) {
            bool sn = false, cn = false;
            if (cpt::lire_entier(base, &s, SZ_SEQUENCE(), &sn) != 7 || sn) continue;
            // A null combine stays null; only a stored value other than 0 is reset.
            if (cpt::lire_entier(base, &s, SZ_COMBINE(), &cn) != 0 && !cn) {
                cpt::ecrire_entier(base, &s, SZ_COMBINE(), 0);
                change = 1;
            }
        }
    }
    return change;
}
