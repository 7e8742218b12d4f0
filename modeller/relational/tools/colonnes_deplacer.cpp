/*
** modeller/relational/tools/colonnes_deplacer.cpp  --  Reorder and Move Columns, copies of columns,
**                                                      and the renumbering of ordered items
**
** Reorder Columns renumbers a table's columns so that the dragged ones stand
** together where they were dropped; Move Columns copies them into another
** table, puts the copies in place the same way and, unless the copy
** modifier was held, deletes the sources once the copies exist.  Order
** values are rewritten as multiples of 10, so that the next item added by
** hand (last + 10) never collides.
**
** Interface (outils_relationnels.h):  colonnes_deplacer_outil, colonnes_copier, ordre_renumeroter
*/
#include "modeller/relational/tools/outils_int.h"

#include "modeller/diagram/diagramme.h"

#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>

namespace {

// Dragged columns end up in their new place by one of two paths that share the same renumbering.
// The mouse selection receives deplacer as its callback; within one table deplacer only calls
// ordre_renumeroter, and across tables it first calls colonnes_copier and renumbers the copies.
// All of this runs in one transaction. colonnes_copier and ordre_renumeroter can also be called on
// their own, and both work on the current base.
cpt::ref_attr T_COLONNES{"table", "les_colonne"}, T_SCHEMA{"table", "le_repres_velq"}, C_SEQUENCE{"colonne", "sequence"},
    C_NOM{"colonne", "nom"}, C_ITEM{"colonne", "le_item_commun"}, S_OPT_ITC{"repres_velq", "s_opt_itc_col_cop"};

/* Copied as they stand. */
const char* const COPIES[] = {"nom_montre", "null_poss",  "regle_deriv", "spec_insert", "spec_query",
                              "spec_update", "identite", "case_senstv", "val_defaut",  "gabarit"};
/* Cleared on the copy: it is nobody's derivation yet. */
const char* const FAUX[] = {"nom_calcule", "est_deriv_cpy", "est_deriv_fn", "est_temporaire"};

void deplacer(colonnes_suivi* s)
{
    bd_base* base = s->f->base;
    if (s->annule || ii_est_nul(&s->cible_table) || s->choisies.empty()) {
        sys_beep();
        return;
    }
    const bool meme_table = ot::meme(s->cible_table, s->table);
    // A reorder dropped on another table, or a move dropped on its own table, ends here without a
    // beep or a change.
    if (s->reordonner != (meme_table ? 1 : 0)) return;
    std::vector<ii> deplaces;
    for (const colonnes_choix& c : s->choisies) deplaces.push_back(c.colonne);
    const ii* reference = ii_est_nul(&s->cible_colonne) ? nullptr : &s->cible_colonne;
    const int32_t id = s->reordonner ? 2005 : 2016;
    ot::transaction(base, ot::outil_nom(id), [&] {
        if (meme_table) {
            ordre_renumeroter(deplaces, &s->table, reference, s->ajout, s->position, T_COLONNES(), C_SEQUENCE());
            return;
        }
        std::vector<ii> nouvelles;
        colonnes_copier(&s->cible_table, &s->choisies, nullptr, s->copie, &nouvelles);
        ordre_renumeroter(nouvelles, &s->cible_table, reference, s->ajout, s->position, T_COLONNES(), C_SEQUENCE());
        // Sources go last, because the copies are read from them.
        if (!s->copie)
            for (const ii& c : deplaces) bdut_detruire(base, &c);
    });
}

// The test runs against the target table as it stands. When two sources share a name, the second
// one meets the first copy, which is already named.
std::string nom_unique(bd_base* base, const ii* table, const std::string& voulu)
{
    if (!ed::membre_avec(base, table, T_COLONNES(), C_NOM(), voulu, nullptr)) return voulu;
    return ed::nom_libre(base, table, T_COLONNES(), C_NOM(), voulu, "_", 1, nullptr);
}

void attribut_copier(bd_base* base, const ii* source, const ii* cible, const char* nom)
{
    static cpt::ref_comp COLONNE{"colonne"};
    const meta_attr* a = bd_pmattr_from_nom_tf(base->ctx, COLONNE(), nom, bd_tool_filter(base->ctx));
    // An attribute that the current tool filter does not yield is skipped, and the copy keeps what
    // its creation gave it.
    if (!a) return;
    bd_valeur v = ed::lire(base, source, a);
    ed::champ_ecrire(base, cible, a, &v);
    bd_mem_incr_decr(base->ctx, &v, 0);
}

void faux_ecrire(bd_base* base, const ii* cible, const char* nom)
{
    static cpt::ref_comp COLONNE{"colonne"};
    if (const meta_attr* a = bd_pmattr_from_nom_tf(base->ctx, COLONNE(), nom, bd_tool_filter(base->ctx)))
        cpt::ecrire_entier(base, cible, a, 0);
}

}  // namespace

// Either list may be null; when both are given, choisies comes first. New columns are appended to
// nouvelles, which is not emptied beforehand.
void colonnes_copier(const ii* table, const std::vector<colonnes_choix>* choisies, const std::vector<ii>* colonnes,
                     int copie, std::vector<ii>* nouvelles)
{
    bd_base* base = base_courante();
    ii schema{};
    cpt::lien(base, table, T_SCHEMA(), &schema);
    // A move (copie 0) keeps the link to the common item; a true copy keeps it only if the target
    // table's schema option says so.
    const bool garder_item = !copie || cpt::lire_entier(base, &schema, S_OPT_ITC()) != 0;
    std::vector<ii> sources;
    if (choisies)
        for (const colonnes_choix& c : *choisies) sources.push_back(c.colonne);
    if (colonnes) sources.insert(sources.end(), colonnes->begin(), colonnes->end());
    using derivation_fn = bd_programme* (*)(uint32_t genre);
    for (const ii& source : sources) {
        // The name is chosen before the new column exists, so the copy cannot clash with itself.
        const std::string nom = nom_unique(base, table, ot::nom(base, &source, C_NOM()));
        ii nouvelle{};
        colonne_creer_depuis(&nouvelle, &schema, table, &source);
        bd_valeur v = cpt::nul(C_NOM());
        hmem h = 0;
        str_to_ident(base->ctx, &h, nom.c_str());
        v.flags = 0;
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(base, &nouvelle, C_NOM(), &v);
        for (const char* a : COPIES) attribut_copier(base, &source, &nouvelle, a);
        for (const char* a : FAUX) faux_ecrire(base, &nouvelle, a);
        /* The derivation data of the source go with the copy. */
        auto derivation = reinterpret_cast<derivation_fn>(ot::procedure_requise("derivation_prog_get"));
        // The procedure is found by name and cast, so derivation_fn has to match its real
        // signature by hand. A null program means there is nothing to carry over.
        if (bd_programme* prog = derivation(0)) {
            ii a0 = source;
            bd_exec_et_lire(base, prog, &a0, &nouvelle);
        }
        if (!garder_item) cpt::ecrire_lien(base, &nouvelle, C_ITEM(), nullptr);
        if (nouvelles) nouvelles->push_back(nouvelle);
    }
}

// The moved items must already belong to proprietaire, since n counts them. The others are
// numbered from the end down, leaving a gap of m places at the reference. With A B C D and D
// dropped before B, C gets 40, B 30, A 10 and D 20; with position above 0, D lands after B: A 10,
// B 20, D 30, C 40.
void ordre_renumeroter(const std::vector<ii>& deplaces, const ii* proprietaire, const ii* reference, int32_t ajout,
                       int32_t position, const meta_attr* lien, const meta_attr* ordre)
{
    bd_base* base = base_courante();
    struct item {
        ii occ;
        uint32_t valeur;
        bool nul;
    };
    std::vector<item> items;
    for (const ii& x : ot::membres(base, proprietaire, lien)) {
        bool nul = false;
        const uint32_t v = cpt::lire_entier(base, &x, ordre, &nul);
        items.push_back({x, v, nul});
    }
    std::stable_sort(items.begin(), items.end(), [](const item& a, const item& b) {
        // Items without an order value sort last; the stable sort leaves equal values in the order
        // the link gave them.
        if (a.nul != b.nul) return b.nul;
        return a.valeur < b.valeur;
    });
    const int32_t n = int32_t(items.size()), m = int32_t(deplaces.size());
    // These starting places hold only when no reference is met in the walk, which is also the case
    // when the reference is itself being moved. D then gets 50 with ajout, after C at 40, or 0
    // without it, before A at 20.
    int32_t s = ajout ? n + 1 : 0;
    int32_t compteur = n;
    auto deplace = [&](const ii& x) {
        return std::any_of(deplaces.begin(), deplaces.end(), [&](const ii& d) { return ot::meme(d, x); });
    };
    std::vector<std::pair<ii, uint32_t>> valeurs;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (deplace(it->occ)) continue;
        const bool est_reference = reference && ot::meme(it->occ, *reference);
        if (est_reference && position > 0) {
            compteur -= m;
            s = compteur + 1;
        }
        valeurs.push_back({it->occ, uint32_t(10 * std::max(compteur, 0))});
        --compteur;
        if (est_reference && position <= 0) {
            compteur -= m;
            s = compteur + 1;
        }
    }
    // Held at 0, because a negative place turned unsigned would become a huge order value.
    for (const ii& d : deplaces) valeurs.push_back({d, uint32_t(10 * std::max(s++, 0))});
    for (const auto& v : valeurs) cpt::ecrire_entier(base, &v.first, ordre, v.second);
}

int colonnes_deplacer_outil(fen_repres* f, const point& pt, int32_t clic, int32_t reordonner)
{
    colonnes_requete r{f, pt, clic, reordonner, &deplacer, 0, 0};
    return colonnes_choisir_souris(&r);
}
