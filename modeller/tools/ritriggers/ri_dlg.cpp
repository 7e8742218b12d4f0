/*
** modeller/tools/ritriggers/ri_dlg.cpp  --  dialog 21730, the connectors it lists, and the user functions of the templates
**
** Only connectors whose ends are maintained by triggers are listed.  Each
** selected connector gives two pairs, its parent end and its child end,
** and the pairs of one table are kept together so that one trigger per
** table and operation can gather them.
**
** Interface (ri_triggers.h):  ri_connecteurs, ri_paires, ri_dlg
**            (ri_int.h):      fonction_resoudre
** Calls:      repository/api (occurrences), platform/base (dialog, lists, texts)
*/
#include "modeller/tools/ritriggers/ri_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"

#include "modeller/tools/liste_cochee.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_dyn.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Lets the user pick trigger-maintained connectors of a schema and turns the choice into
// table/direction pairs, and supplies the two message functions that templates call by name. The
// dialog fills the connector list when it is created, recounts the checked rows as they change,
// and on item 1 replaces the list with its pairs. One ri_generation carries the state throughout:
// the dialog writes the first error number and the pairs there, and the message functions read the
// number and the current operation from it.
contexte_module* ctx() { return qor_ctx(); }

cpt::ref_attr S_CONNECTEURS{"repres_velq", "les_connecteur"}, CN_TRIG{"connecteur", "est_par_trig"},
    CN_NOM{"connecteur", "nom"}, CN_DIRECTIONS{"connecteur", "les_direction"};
cpt::ref_attr D_ENFANT{"direction", "est_enfant"}, D_OPPOSEE{"direction", "le_direction_src"},
    D_TABLE{"direction", "le_table"}, D_ETRAN{"direction", "le_table_etran"};
cpt::ref_attr T_NOM{"table", "nom"}, T_CODE{"table", "nom_code"};
cpt::ref_attr K_TABLE{"combinaison", "le_table"}, K_DIRECTION{"combinaison", "le_direction"};

// The value holds a memory handle rather than characters, so the text is copied into a string
// before the value's reference is given back. A null value or a zero handle gives an empty string.
std::string texte(bd_base* base, const ii& occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL)) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) t = static_cast<const char*>(mm_ptr(base->ctx, h));
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

// A null value counts as false, so a connector whose flag was never set is treated like one where
// it is off.
bool vrai(bd_base* base, const ii& occ, const meta_attr* a)
{
    bool nul = false;
    return cpt::lire_entier(base, &occ, a, &nul) != 0 && !nul;
}

/* "%i0": the number the template gives plus the first error number the user typed. */
int32_t msg_no(str_dyn sortie, bd_base*, ii*, bd_valeur*, const char* parametre, void* user)
{
    auto* g = static_cast<ri_generation*>(user);
    // With a first number of 20000, parameter "3" gives 20003; a missing or non-numeric parameter
    // counts as 0 and gives 20000 itself.
    int32_t n = int32_t(std::strtol(parametre ? parametre : "0", nullptr, 10)) + g->premier_no_erreur;
    str_dyn_fmt(ctx(), sortie, "%i0", &n);
    return 1;
}

/* Item N of list 21730 with the operation's word and the coded names of
** the key's table and of the table at the other end of its direction. */
int32_t msg(str_dyn sortie, bd_base* base, ii* occ, bd_valeur*, const char* parametre, void* user)
{
    auto* g = static_cast<ri_generation*>(user);
    static const char* const MOTS[3] = {"INSERT", "UPDATE", "DELETE"};
    uint32_t n = uint32_t(std::strtoul(parametre ? parametre : "0", nullptr, 10));
    std::string format = liste_texte(ri::LISTE_MESSAGES, n);
    ii table{}, direction{}, autre{};
    // Marked null up front so that the tests below skip the reads for whichever table has not been
    // reached, for instance when there is no occurrence.
    table.flags = direction.flags = autre.flags = II_NUL;
    if (occ && !ii_est_nul(occ)) {
        cpt::lien(base, occ, K_TABLE(), &table);
        if (cpt::lien(base, occ, K_DIRECTION(), &direction)) cpt::lien(base, &direction, D_ETRAN(), &autre);
    }
    bd_valeur v1{}, v2{};
    // Both start as nulls, so the format still receives two valid arguments when a table is
    // absent.
    v1.flags = v2.flags = BD_VAL_NUL;
    if (!ii_est_nul(&table)) bdut_consulter(base, &table, T_CODE(), &v1);
    if (!ii_est_nul(&autre)) bdut_consulter(base, &autre, T_CODE(), &v2);
    // The operation indexes the words, 0 to 2; the clamp keeps an outside value within the array,
    // so 5 would read as DELETE.
    const char* mot = MOTS[std::clamp(g->operation, 0, 2)];
    str_dyn_fmt(ctx(), sortie, format.c_str(), mot, &v1, &v2);
    bd_mem_incr_decr(ctx(), &v1, 0);
    bd_mem_incr_decr(ctx(), &v2, 0);
    return 1;
}

enum : int32_t { I_LISTE = 9, I_COCHE = 10, I_PREMIER_NO = 12 };

struct dlg_donnees {
    ri_generation* g;
    int resultat;
};

// Recounts from the rows instead of adjusting a running total, so it can be called after any
// change. Item 1 stays disabled while nothing is checked.
void compter(fenetre dlg, ri_generation* g)
{
    g->nb_choisis = 0;
    for (const ri_connecteur& c : g->connecteurs) g->nb_choisis += c.choisi ? 1 : 0;
    dlg_enable_item(dlg, 1, g->nb_choisis > 0);
}

int ri_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* d = reinterpret_cast<dlg_donnees*>(fen_get_data(dlg, 0));
    // The window's data is the address stored by ri_dlg; an event that finds none there is left
    // unhandled.
    if (!d) return 0;
    ri_generation* g = d->g;
    auto& c = g->connecteurs;
    // The checked list sees each event first; the switch below gets only what it does not take.
    // The callback keeps the count and item 1 in step with the checks.
    if (liste_cochee_evenement(dlg, e, I_LISTE, I_COCHE, c, [&] { compter(dlg, g); })) return 1;
    switch (e->w[0]) {
    case EV_CREER:
        c = ri_connecteurs(g->base, &g->schema);
        // Only the row count is given here; the texts are supplied row by row in EV_LISTE_TEXTES.
        liste_set(dlg, I_LISTE, int32_t(c.size()));
        compter(dlg, g);
        return 1;
    case EV_LISTE_COLONNES:
        // Each column starts where the previous one ends: 0 + 20 = 20, 20 + 110 = 130, 130 + 110 =
        // 240. EV_LISTE_TEXTES must add its cells in this same order.
        liste_add_column(dlg, I_LISTE, 0, 20, LISTE_COL_COCHE, "");
        liste_add_column(dlg, I_LISTE, 20, 110, 0, liste_texte(ri::LISTE_MESSAGES, ri::C_PARENT).c_str());
        liste_add_column(dlg, I_LISTE, 130, 110, 0, liste_texte(ri::LISTE_MESSAGES, ri::C_ENFANT).c_str());
        liste_add_column(dlg, I_LISTE, 240, 110, 0, liste_texte(ri::LISTE_MESSAGES, ri::C_CONNECTEUR).c_str());
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t l = int32_t(e->w[2]);
        if (l < 0 || size_t(l) >= c.size()) return 1;
        const ri_connecteur& x = c[size_t(l)];
        liste_add_text_bool(dlg, I_LISTE, x.choisi);
        liste_add_text_str(dlg, I_LISTE, x.nom_parent.c_str());
        liste_add_text_str(dlg, I_LISTE, x.nom_enfant.c_str());
        liste_add_text_str(dlg, I_LISTE, x.nom.c_str());
        return 1;
    }
    case EV_ITEM:
        switch (e->w[1]) {
        case 1: {
            char no[51] = {};
            dlg_get_libelle(dlg, I_PREMIER_NO, no, sizeof no);
            g->premier_no_erreur = int32_t(std::strtol(no, nullptr, 10));
            // The pairs must be built before the list is cleared, since they are taken from its
            // checked rows.
            g->paires = ri_paires(c);
            c.clear();
            d->resultat = 1;
            return 0;
        }
        case 2:
            c.clear();
            d->resultat = 0;
            return 0;
        default: return 0;
        }
    default:
        return 0;
    }
}

}  // namespace

namespace ri {

// The functions are returned untyped, so both must keep the signature the template engine calls
// them with, and the user pointer of the run must be the ri_generation they cast it to. An unknown
// name gives null.
void* fonction_resoudre(contexte_module*, const char* nom, void*)
{
    if (std::strcmp(nom, "gri_get_ri_msg_no") == 0) return reinterpret_cast<void*>(&msg_no);
    if (std::strcmp(nom, "gri_get_ri_msg") == 0) return reinterpret_cast<void*>(&msg);
    return nullptr;
}

}  // namespace ri

std::vector<ri_connecteur> ri_connecteurs(bd_base* base, const ii* schema)
{
    std::vector<ri_connecteur> r;
    for (const ii& cn : ii_membres(base, schema, S_CONNECTEURS())) {
        if (!vrai(base, cn, CN_TRIG())) continue;
        ii premiere{};
        // One direction is enough: the other end is reached through its opposite, and est_enfant
        // tells which of the two is the child, whichever comes first.
        if (!bdut_join(base, &cn, CN_DIRECTIONS(), &premiere)) continue;
        ri_connecteur x;
        x.connecteur = cn;
        ii opposee{};
        cpt::lien(base, &premiere, D_OPPOSEE(), &opposee);
        if (vrai(base, premiere, D_ENFANT())) {
            x.direction_enfant = premiere;
            x.direction_parent = opposee;
        } else {
            x.direction_enfant = opposee;
            x.direction_parent = premiere;
        }
        if (ii_est_nul(&x.direction_enfant) || ii_est_nul(&x.direction_parent)) continue;
        cpt::lien(base, &x.direction_parent, D_TABLE(), &x.table_parent);
        cpt::lien(base, &x.direction_enfant, D_TABLE(), &x.table_enfant);
        x.nom_parent = texte(base, x.table_parent, T_NOM());
        x.nom_enfant = texte(base, x.table_enfant, T_NOM());
        x.nom = texte(base, cn, CN_NOM());
        r.push_back(x);
    }
    // Being stable, the sort leaves connectors with the same parent name in the order the schema
    // enumerates them.
    std::stable_sort(r.begin(), r.end(), [](const ri_connecteur& a, const ri_connecteur& b) {
        return str_compare(ctx(), a.nom_parent.c_str(), b.nom_parent.c_str(), STR_EXACT, 0) < 0;
    });
    return r;
}

// Checked connectors A-B, A-C and B-C give the pairs A, B, A, C, B, C; the tables rank A 0, B 1, C
// 2, and the result is A, A, B, B, C, C. A connector from a table to itself gives two pairs for
// that table.
std::vector<ri_paire> ri_paires(const std::vector<ri_connecteur>& connecteurs)
{
    std::vector<ri_paire> r;
    for (const ri_connecteur& c : connecteurs) {
        if (!c.choisi) continue;
        r.push_back({c.table_parent, c.direction_parent});
        r.push_back({c.table_enfant, c.direction_enfant});
    }
    /* One table's pairs together, the tables in the order the connector list (sorted by parent
    ** name) first meets them: the report then reads the same from one run to the next, which an
    ** order of engine handles would not. */
    std::vector<uint32_t> rang;
    // A table not met yet gets the rank rang.size(), which is how the loop below knows to append
    // it. The sort needs every table ranked first.
    auto rang_de = [&](const ri_paire& p) {
        auto it = std::find(rang.begin(), rang.end(), p.table.objet);
        return size_t(it - rang.begin());
    };
    for (const ri_paire& p : r)
        if (rang_de(p) == rang.size()) rang.push_back(p.table.objet);
    // Stability keeps the pairs within one table in connector order.
    std::stable_sort(r.begin(), r.end(), [&](const ri_paire& a, const ri_paire& b) { return rang_de(a) < rang_de(b); });
    return r;
}

int ri_dlg(fenetre parent, ri_generation* g)
{
    dlg_donnees donnees{g, 0};
    // The dialog copies the pointer, not the structure, so ri_dlg_proc writes its result straight
    // into this local, which must outlive the modal dialog. The result stays 0 unless item 1 is
    // used.
    dlg_donnees* adresse = &donnees;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, parent, nullptr, ri::DLG_RI, DLG_MODAL, &ri_dlg_proc, sizeof adresse, &adresse) != 0)
        return 0;
    return donnees.resultat;
}
