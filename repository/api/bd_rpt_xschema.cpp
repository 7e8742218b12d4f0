/*
** repository/api/bd_rpt_xschema.cpp  --  the documentation of the repository's storage, from the meta-model
**
** For every stored concept its storage table and label, then each stored
** attribute with its column, storage type and label; then the VALUES
** report: the possible values of the attributes that have them.  The text
** goes to a file stream the user names; cancelling the choice writes
** nothing anywhere.
**
** Interface (db_hidcom.h):  bd_rpt_xschema_main
** Calls:  repository/store (meta-model, binding), the report generator's
**         storage types, platform/base (streams, alert)
*/
#include "repository/api/db_hidcom.h"

#include "repository/api/bd.h"
#include "repository/api/bd_occ_int.h"
#include "repository/store/data_base.h"
#include "repository/store/db_corps.h"
#include "repository/store/meta_lier.h"

#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/sys_str.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds one table of the report with the attributes that get a line. collecter fills and sorts
// these entries, then ecrire walks the same list twice, so both halves of the report show the same
// order. The pointers are borrowed from the meta-model, which has to stay loaded until the writing
// is done.
struct entree_table {
    const meta_comp* comp;
    std::vector<const meta_attr*> attrs;
};

const char* nom_ou_vide(const char* s) { return s ? s : ""; }

// A missing name compares as an empty string, so it sorts first instead of handing null to strcmp.
int cmp_oracle(const char* a, const char* b) { return std::strcmp(nom_ou_vide(a), nom_ou_vide(b)); }

// An attribute without a type answers 0, which spares the callers a null check on pmtype.
uint16_t define_de(const meta_attr* a) { return a->pmtype ? a->pmtype->define : 0; }

// Booleans are left out because their line already ends in ", 0 or 1". The note under an attribute
// and the VALUES report both rely on this test, so a note is always matched by an entry there.
bool a_valeurs_possibles(const meta_attr* a) { return a->ppmval_possible.nb() && define_de(a) != DEF_BOOL; }

/* The storage slot of an attribute; a part of a composite value is stored in its composite's. */
db_objet slot_stockage(const bd_base* base, const meta_attr* a)
{
    // 0 means no slot of its own. An attribute with pmcoll_dir_type also lands here, yet collecter
    // keeps it and ligne_attribut gives it a fixed type.
    if ((a->flags & 4) || define_de(a) == DEF_CONN_1 || a->pm_cle || a->pmcoll_dir_type) return 0;
    return bd_slot_de(base, a->pmcomposante ? a->pmcomposante : a);
}

std::vector<entree_table> collecter(const bd_base* base, const meta_modele* mm)
{
    std::vector<entree_table> v;
    for (const meta_comp& c : meta_records<meta_comp>(mm)) {
        if (!c.tool_filter || (c.flags & 0x40)) continue;
        entree_table e{&c, {}};
        // A composite is skipped in favour of its parts, and the concept's own key because ecrire
        // writes the K line for every table.
        for (const meta_attr* a : c.ppmattr) {
            if (!a->tool_filter || a->ppmcompose.nb() || a == c.pmcle) continue;
            if (slot_stockage(base, a) || a->pmcoll_dir_type) e.attrs.push_back(a);
        }
        // The sort is stable, so attributes with equal names keep their meta-model order.
        std::stable_sort(e.attrs.begin(), e.attrs.end(),
                         [](auto* x, auto* y) { return cmp_oracle(x->oracle, y->oracle) < 0; });
        // A concept with no attribute left is still added and prints its heading and K line.
        v.push_back(std::move(e));
    }
    std::stable_sort(v.begin(), v.end(),
                     [](const entree_table& x, const entree_table& y) { return cmp_oracle(x.comp->oracle, y.comp->oracle) < 0; });
    return v;
}

std::string libelle(contexte_module* ctx, uint32_t liste)
{
    char t[241] = "";
    // A zero list number or a failed lookup gives an empty label, whatever the lookup left in the
    // buffer.
    if (!liste || !sys_get_str_ind2(ctx, nullptr, t, sizeof t, liste, 0)) t[0] = 0;
    return t;
}

// Brings the label to column 12 with tab stops every 4 columns: a 3-letter name takes three tabs,
// a 7-letter one two, an 8-letter one a single tab. Names of 12 letters or more push it further
// right.
const char* tabs_table(const char* nom)
{
    size_t n = std::strlen(nom);
    return n < 4 ? "\t\t\t" : n < 8 ? "\t\t" : "\t";
}

void entete_table(contexte_module* ctx, es_flux* f, const meta_comp* c)
{
    std::string nom = nom_ou_vide(c->oracle);
    std::string lib = libelle(ctx, c->no_ressource);
    // Only the tabs are spliced into the format; name and label go in as arguments, so a % in them
    // is not read as a command.
    std::string format = std::string("$n%0") + tabs_table(nom.c_str()) + "%1$n$n";
    es_ecrire_fmt(ctx, f, format.c_str(), nom.c_str(), lib.c_str());
}

void ligne_attribut(contexte_module* ctx, es_flux* f, db_contexte* bd, const bd_base* base, const meta_attr* a)
{
    std::string type;
    if (db_objet slot = slot_stockage(base, a)) {
        char t[300];
        bd_rpt_field_type(bd, slot, t, sizeof t);
        type = t;
    } else if (a->pmcoll_dir_type) {
        // Same type as the K line, since no slot exists to ask bd_rpt_field_type about.
        type = "NUMBER(10, 0)";
    }
    bool booleen = define_de(a) == DEF_BOOL;
    std::string suffixe = booleen ? ", 0 or 1" : "";
    std::string nom = nom_ou_vide(a->oracle);
    size_t n = nom.size();
    // Puts the type at column 20 for names under 12 letters, counting the 4-space indent; the K
    // line in ecrire is spaced by hand to match.
    std::string format = std::string("    %0") + (n < 4 ? "\t\t\t\t" : n < 8 ? "\t\t\t" : "\t\t") + "%1%2";
    // "NUMBER(10, 0)" has 13 characters and needs no extra tab; the two tabs before the label then
    // reach column 40. A boolean gets none because its suffix already widens the type.
    if (!booleen) format += type.size() < 8 ? "\t\t" : type.size() < 12 ? "\t" : "";
    es_ecrire_fmt(ctx, f, format.c_str(), nom.c_str(), type.c_str(), suffixe.c_str());
    // An attribute with pm_cle takes its label from that key attribute, not from itself.
    std::string lib = libelle(ctx, (a->pm_cle ? a->pm_cle : a)->no_ressource);
    if (nom.find("SpecK") != std::string::npos || (define_de(a) == DEF_CONN_1 && !a->pm_cle)) lib += " key";
    es_ecrire_fmt(ctx, f, "\t\t%0$n", lib.c_str());
}

// Null means no separate table is named, and ecrire then writes no note.
const char* table_longue(uint16_t define)
{
    switch (define) {
    case DEF_TEXTE: return "tLongTxt";
    case DEF_PRINT: return "tPrtParm";
    case DEF_HPINT: return "tItgParm";
    case DEF_HIMAGE: return "tImage";
    default: return nullptr;
    }
}

// Tries the translated label first, then, for DEF_DOMAINE, the name of the concept bearing that
// number, and finally the number itself: an unlabelled 12 prints as "12".
std::string texte_valeur(contexte_module* ctx, const meta_attr* a, const meta_domaine* d)
{
    std::string t = libelle(ctx, d->no_ress_trans);
    if (!t.empty()) return t;
    if (define_de(a) == DEF_DOMAINE) {
        if (const meta_comp* c = bd_pmcomp_from_numero_tf(ctx, d->valeur, 0xFFFFFFFF)) return nom_ou_vide(c->nom);
    }
    return std::to_string(d->valeur);
}

void ecrire(contexte_module* ctx, es_flux* f, db_contexte* bd, const bd_base* base,
            const std::vector<entree_table>& tables)
{
    for (const entree_table& e : tables) {
        entete_table(ctx, f, e.comp);
        es_ecrire_fmt(ctx, f, "    K\t\t\t\tNUMBER(10, 0)\t\tkey$n");
        for (const meta_attr* a : e.attrs) {
            ligne_attribut(ctx, f, bd, base, a);
            // The VALUES note wins: an attribute with possible values gets no line about a
            // separate table.
            if (a_valeurs_possibles(a)) es_ecrire_fmt(ctx, f, "        see VALUES report for possible values.$n");
            else if (a->pmtype && (a->pmtype->flags & 8) && table_longue(define_de(a)))
                es_ecrire_fmt(ctx, f, "        value is actually stored in \"%0\"$n", table_longue(define_de(a)));
        }
    }
    es_ecrire_fmt(ctx, f, "$n$n$n$n----------------------------------------------------------------------$n");
    es_ecrire_fmt(ctx, f, "$nVALUES Report$n");
    es_ecrire_fmt(ctx, f, "$n----------------------------------------------------------------------$n$n");
    for (const entree_table& e : tables) {
        bool entete = false;
        for (const meta_attr* a : e.attrs) {
            if (!a_valeurs_possibles(a)) continue;
            // The heading waits for the first attribute with values, so a table without any is
            // absent from this half.
            if (!entete) entete_table(ctx, f, e.comp);
            entete = true;
            ligne_attribut(ctx, f, bd, base, a);
            es_ecrire_fmt(ctx, f, "        Possible Values :$n");
            for (const meta_domaine* d : a->ppmval_possible) {
                int32_t n = int32_t(d->valeur);
                std::string t = texte_valeur(ctx, a, d);
                // A four-digit value takes one tab less, so 999 and 1000 both put their text at
                // column 24. The number is passed by address, hence the local n.
                es_ecrire_fmt(ctx, f, n > 999 ? "            %di0\t\t%1$n" : "            %di0\t\t\t%1$n", &n,
                              t.c_str());
            }
        }
    }
}

} // namespace

void bd_rpt_xschema_main(db_contexte* bd)
{
    contexte_module* ctx = bd->ctx;
    bd_base* base = meta_base_de(bd);
    // The order of the tests matters, each pointer being checked before it is followed. An
    // in-memory database is refused too.
    if (!base || !base->lien || !base->lien->mm || db_rec<db_corps_database>(bd, bd->racine)->is_ram) {
        sys_beep();
        char t[200] = "Open any schema from the Repository before issuing this command.";
        sys_get_str_ind2(ctx, nullptr, t, sizeof t, DB_HC_LISTE + 1, 3);
        dlg_alerte2(ctx, nullptr, t, 0, 0, 0);
        return;
    }
    std::vector<entree_table> tables = collecter(base, base->lien->mm);
    char nom[64] = "Meta-Model Doc", invite[200] = "Specify a name for the Repository Meta-Model Documentation";
    sys_get_str_ind2(ctx, nullptr, nom, sizeof nom, DB_HC_LISTE + 1, 4);
    sys_get_str_ind2(ctx, nullptr, invite, sizeof invite, DB_HC_LISTE + 1, 5);
    es_flux f{};
    // Any nonzero answer ends the command here, before anything is written and with no stream to
    // close.
    if (es_ouvrir2(ctx, nullptr, &f, ES_FICHIER, 0x3001, nom, invite) != 0) return;
    try {
        ecrire(ctx, &f, bd, base, tables);
    } catch (...) {
        // An exception drops the stream through es_abandonner and travels on; es_fermer2 is
        // reached only after a complete report, so just one of the two runs.
        es_abandonner(ctx, &f);
        throw;
    }
    es_fermer2(ctx, &f);
}
