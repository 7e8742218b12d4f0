/*
** modeller/relational/connectors/choix.cpp  --  the choice and specialization concept
**
** A choice groups directions leaving one table; a specialization is a choice
** whose `est_spec` is true.  A new one is named from its kind's prefix and
** gets a symbol below its table's box in each diagram that takes new objects,
** unless the tool that made it placed the symbol itself (it marks the choice).
**
** Interface (connecteurs.h):  zoq_obj_choix, choix_symbole_placer
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/prefs.h"

#include "repository/store/meta_image.h"

#include "platform/base/sys_temps.h"

#include <cctype>

namespace {

/* The preference that generates columns for new choices when the model does not say. */
constexpr uint32_t PREF_GEN_COLONNE = 10072;

struct defauts_genre {
    std::string prefixe, min, max;
};
// Indexed by est_spec: 0 for a choice, 1 for a specialization. These values hold until message 1
// of zoq_obj_choix reads the lists.
defauts_genre g_defauts[2] = {{"Choice-", "1", "1"}, {"Spec-", "1", "1"}};

const meta_attr* ac(const char* nom) { return cn::a("choix", nom); }

bool egal_sans_casse(const std::string& x, const std::string& y)
{
    if (x.size() != y.size()) return false;
    // The cast matters: std::tolower is undefined for a negative char, which an accented letter
    // can be.
    for (size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i]))) return false;
    return true;
}

// Takes the lowest free number from 1 up, ignoring case. If the others are named "Choice-1" and
// "CHOICE-3", the choice becomes "Choice-2". The choice's own name does not count as taken, so it
// may be given again. est_spec must be settled before the call, as it picks the prefix.
void nommer(bd_base* base, const ii* choix, int spec)
{
    /* The repository keys choices by name in their schema: a name free in the table only would
    ** refuse the whole transaction when another table has it. */
    ii table{}, schema{};
    cn::lien(base, choix, ac("le_table"), &table);
    std::vector<ii> autres = cn::membres(base, &table, cn::a("table", "les_choix"));
    // The choice's own schema link is preferred; the table's schema stands in when that link is
    // not set. A choice listed under both table and schema is compared twice, without effect on
    // the result.
    if (cn::lien(base, choix, ac("le_repres_velq"), &schema) || cn::lien(base, &table, cn::a("table", "le_repres_velq"), &schema))
        for (const ii& x : cn::membres(base, &schema, cn::a("repres_velq", "les_choix"))) autres.push_back(x);
    for (uint32_t n = 1;; ++n) {
        const std::string essai = g_defauts[spec].prefixe + std::to_string(n);
        bool pris = false;
        for (const ii& x : autres)
            if (!cn::meme(x, *choix) && egal_sans_casse(cn::texte(base, &x, ac("nom")), essai)) pris = true;
        if (!pris) {
            cn::texte_ecrire(base, choix, ac("nom"), essai.c_str());
            return;
        }
    }
}

void trig_ajout(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* c = t->occurrence;
    if (!cn::existe(base, c)) return;
    ii table{}, schema{};
    cn::lien(base, c, ac("le_table"), &table);
    // A view takes no choice: the new occurrence is destroyed at once, and nothing after this
    // point may use it.
    if (cn::vrai(base, &table, cn::a("table", "est_vue"))) {
        bdut_detruire(base, c);
        sys_beep();
        return;
    }
    // Filled first because the prefix, the minimum and the maximum below are all picked by
    // est_spec. Values already given by the creator are kept, here and in the tests that follow.
    cpt::ecrire_si_nul(base, c, ac("est_spec"), 0);
    const int spec = cn::vrai(base, c, ac("est_spec")) ? 1 : 0;
    cpt::ecrire_si_nul(base, c, ac("nom_calcule"), 1);
    if (cpt::est_nul(base, c, ac("nom"))) nommer(base, c, spec);
    const defauts_genre& d = g_defauts[spec];
    if (cpt::est_nul(base, c, ac("conn_min"))) cn::texte_ecrire(base, c, ac("conn_min"), d.min.empty() ? nullptr : d.min.c_str());
    if (cpt::est_nul(base, c, ac("conn_max"))) cn::texte_ecrire(base, c, ac("conn_max"), d.max.empty() ? nullptr : d.max.c_str());
    cn::lien(base, &table, cn::a("table", "le_repres_velq"), &schema);
    // Three sources in order: the choice's own value, the schema's s_gen_colonne, then the user's
    // preference. nul starts true so that a missing schema attribute also falls through to the
    // preference.
    if (cpt::est_nul(base, c, ac("gen_colonne"))) {
        const meta_attr* g = dg::attr_si("repres_velq", "s_gen_colonne");
        bool nul = true;
        uint32_t v = g ? cn::entier(base, &schema, g, &nul) : 0;
        if (nul) {
            /* The user's preference, on when it cannot be read. */
            uint32_t pref = 1;
            v = prefs_lire(PREF_BOOL, PREF_GEN_COLONNE, &pref, sizeof pref) == PREFS_OK ? (pref ? 1 : 0) : 1;
        }
        cpt::ecrire_entier(base, c, ac("gen_colonne"), v);
    }
    // choix_outil sets this mark before it creates the symbol. It is cleared here so that it
    // counts once, and returning keeps the loop below from adding a second symbol.
    if (bd_pii_get_info(base, c)) {
        bd_pii_set_info(base, c, 0);
        return;
    }
    if (!cn::membres(base, c, ac("les_rg_choix")).empty()) return;
    for (const ii& d2 : cn::membres(base, &schema, cn::a("repres_velq", "les_diagramme"))) {
        bool nul = false;
        const uint32_t ajouter = cn::entier(base, &d2, cn::a("diagramme", "s_ajouter_rg"), &nul);
        // A diagram where the setting is null takes new objects; only an explicit 0 leaves it out.
        if (!nul && !ajouter) continue;
        choix_symbole_placer(base, c, &d2);
    }
}

// Brings existing symbols in line with a changed est_spec: their height, the category of their
// label and that of the box on their line. The name follows last, if it is still a computed one.
void trig_spec(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* c = t->occurrence;
    if (!cn::existe(base, c)) return;
    const int spec = cn::vrai(base, c, ac("est_spec")) ? 1 : 0;
    for (const ii& s : cn::membres(base, c, ac("les_rg_choix"))) {
        ii g{}, l{}, ligne{}, boite{};
        rect r{};
        if (cn::graphique(base, &s, &g) && cn::surf_lire(base, &g, &r)) {
            // Only y1 moves, so the y2 edge stays in place. A choice from 0 to 1000 becomes a
            // specialization from 500 to 1000; going back, h is 500 and y1 returns to 0.
            const int32_t h = r.y2 - r.y1;
            if (spec) r.y1 += h / 2;
            else r.y1 -= h;
            cn::surf_ecrire(base, &g, r);
        }
        if (cn::lien(base, &s, cn::a("rg_choix", "le_rg_libelle"), &l))
            cpt::ecrire_entier(base, &l, cn::a("rg_libelle", "categorie"), spec ? 4 : 3);
        if (cn::lien(base, &s, cn::a("rg_choix", "le_rg_lign_choix"), &ligne) &&
            cn::lien(base, &ligne, cn::a("rg_lign_choix", "le_rg_conn"), &boite))
            cpt::ecrire_entier(base, &boite, cn::a("rg_conn", "categorie"), spec ? 4 : 3);
    }
    bd_valeur v{};
    bd_log_consulter_pii(base, c, ac("nom"), &v);
    // The flag is copied out before the value is released. A name changed along with the kind is
    // left alone, even if nom_calcule is still set.
    const bool nom_change = (v.flags & BD_VAL_CHANGE) != 0;
    bd_log_liberer(base->ctx, &v);
    /* The new name is free among the others: the choice's own is not counted, so no clearing first. */
    if (cn::vrai(base, c, ac("nom_calcule")) && !nom_change) nommer(base, c, spec);
}

// A name that has been written stops being a computed one; otherwise trig_spec would replace it at
// the next change of kind.
void trig_nom(trig_appel* t)
{
    if (cn::existe(t->base, t->occurrence) && cpt::passe_premiere(t->base))
        cpt::ecrire_entier(t->base, t->occurrence, ac("nom_calcule"), 0);
}

/* "1" unless the diagram of the occurrence (of the current schema without
** one) adds new objects by itself no more. */
const char* montre_defaut(bd_base* base, const ii* occ)
{
    ii diagramme{}, schema{};
    if (occ && !ii_est_nul(occ) && cn::existe(base, occ)) {
        // The first symbol that leads to a diagram decides. A choice without one falls back to its
        // schema, then to the current schema, and the first diagram listed there is used.
        for (const ii& s : cn::membres(base, occ, ac("les_rg_choix")))
            if (cn::diagramme_de(base, &s, &diagramme)) break;
        if (ii_est_nul(&diagramme)) cn::lien(base, occ, ac("le_repres_velq"), &schema);
    }
    if (ii_est_nul(&diagramme) && (ii_est_nul(&schema) ? schema_courant_get(&schema) && !ii_est_nul(&schema) : true)) {
        const std::vector<ii> ds = cn::membres(base, &schema, cn::a("repres_velq", "les_diagramme"));
        if (!ds.empty()) diagramme = ds[0];
    }
    if (ii_est_nul(&diagramme)) return "1";
    bool nul = false;
    const uint32_t v = cn::entier(base, &diagramme, cn::a("diagramme", "s_ajouter_rg"), &nul);
    // A null setting counts as on, as in trig_ajout. The results are string literals, so the
    // caller may keep the pointer.
    return nul || v ? "1" : "0";
}

}  // namespace


// May be called again without harm: a diagram that already shows the choice is left as it is.
// Nothing is created either when the table has no box in the diagram.
void choix_symbole_placer(bd_base* base, const ii* choix, const ii* diagramme)
{
    for (const ii& s : cn::membres(base, choix, ac("les_rg_choix"))) {
        ii d{};
        if (cn::diagramme_de(base, &s, &d) && cn::meme(d, *diagramme)) return;
    }
    ii table{}, boite{}, representation{};
    cn::lien(base, choix, ac("le_table"), &table);
    if (!cn::boite_trouver(base, &table, diagramme, nullptr, &boite, true)) return;
    rect r{};
    boite_rectangle_lire(base, &boite, &r);
    const int spec = cn::vrai(base, choix, ac("est_spec")) ? 1 : 0;
    // Centred on the box in x, and 2000 plus the symbol's full height under its y1 edge. For a box
    // with y1 = 10000, a choice gets y = 7000 and a specialization y = 7500.
    const point pt{cn::centre(r).x, r.y1 - 2000 - 2 * (spec ? 250 : 500)};
    dg::lire_lien(base, diagramme, cn::a("diagramme", "le_repres_velq"), &representation);
    ii symbole{};
    choix_symbole_creer(base, choix, spec, &representation, diagramme, &pt, &symbole);
    // Branches already drawn in this diagram are tied to the new symbol. extremite 1 means the
    // branch's second end, hence le_choix_b2; other values mean le_choix_b1.
    // branche_connecteur_dessiner reads these links and gives up when either is not set.
    for (const ii& d : cn::membres(base, choix, ac("les_direction"))) {
        ii connecteur{}, b{};
        if (!cn::lien(base, &d, cn::a("direction", "le_connecteur"), &connecteur)) continue;
        if (!connecteur_branche_existe(&b, &connecteur, diagramme)) continue;
        const bool fin = cn::entier(base, &d, cn::a("direction", "extremite")) == 1;
        cpt::ecrire_lien(base, &b, cn::a("rg_connecteur", fin ? "le_choix_b2" : "le_choix_b1"), &symbole);
    }
}

// message[0] selects the request and the later slots carry its arguments, whose types depend on
// it. Unknown requests return 0; for 103 the result is the answer itself.
int zoq_obj_choix(const ii* occ, intptr_t* message)
{
    const bool newera = (mode_travail & MODE_NEWERA) != 0;
    bd_base* base = cn::base();
    switch (message[0]) {
    case 1:
        for (int k = 0; k < 2; ++k) {
            const uint32_t liste = k ? LISTE_DEFAUTS_SPEC : LISTE_DEFAUTS_CHOIX;
            const std::string p = cpt::liste_texte(liste, 0);
            // An empty prefix keeps the built-in one, but an empty minimum or maximum is stored as
            // it is, and trig_ajout then writes a null.
            if (!p.empty()) g_defauts[k].prefixe = p;
            g_defauts[k].min = cpt::liste_texte(liste, 2);
            g_defauts[k].max = cpt::liste_texte(liste, 3);
        }
        cpt::trig_enregistrer(0xA081, &trig_ajout, {"choix"});
        cpt::trig_enregistrer(0x5088, &trig_spec, {}, {"choix.est_spec"});
        cpt::trig_enregistrer(0x5088, &trig_nom, {}, {"choix.nom"});
        return 1;
    case 2:
        return 1;
    case 9: {
        const auto* m = reinterpret_cast<const msg_point*>(message);
        // Under MODE_NEWERA no editor opens, yet the message still counts as handled.
        if (!newera && occ) edition_rapide_ouvrir(EDITION_CHOIX, m->fen, m->pt_ecran, occ);
        return 1;
    }
    case 10:
    case 13:
        if (newera) return 1;
        ecran_description_ouvrir(appli()->bureau, "e31choix", "t31choix", occ);
        return 1;
    case 14:
        cn::occ_montrer(base, occ, ac("nom"), ac("les_rg_choix"), reinterpret_cast<const fen_repres*>(message[1]));
        return 1;
    case COMP_PORTE_DEFAUT: {
        const auto* e = reinterpret_cast<const meta_element*>(message[1]);
        auto* texte = reinterpret_cast<const char**>(message[2]);
        // Only the calculated attribute 20232 is answered here; for others the caller's text is
        // left unchanged.
        if (!e || !texte || !e->pmattr_calc || e->pmattr_calc->numero != 20232) return 1;
        *texte = montre_defaut(base, reinterpret_cast<const ii*>(message[3]));
        return 1;
    }
    case 103: {
        const auto* f = reinterpret_cast<const fen_repres*>(message[1]);
        if (!occ || !f) return 0;
        for (const ii& s : cn::membres(base, occ, ac("les_rg_choix"))) {
            ii d{};
            if (cn::diagramme_de(base, &s, &d) && cn::meme(d, f->diagramme)) return 1;
        }
        return 0;
    }
    case 104: {
        const auto* f = reinterpret_cast<const fen_repres*>(message[1]);
        if (occ && f) choix_symbole_placer(base, occ, &f->diagramme);
        return 1;
    }
    case 105: {
        const auto* f = reinterpret_cast<const fen_repres*>(message[1]);
        if (!occ || !f) return 1;
        // Removes the choice's symbols from this diagram alone; the choice and its symbols
        // elsewhere stay. The list was read before the first deletion, so each symbol is checked
        // again before it is destroyed.
        for (const ii& s : cn::membres(base, occ, ac("les_rg_choix"))) {
            ii d{};
            if (cn::diagramme_de(base, &s, &d) && cn::meme(d, f->diagramme) && cn::existe(base, &s)) bdut_detruire(base, &s);
        }
        return 1;
    }
    default:
        return 0;
    }
}
