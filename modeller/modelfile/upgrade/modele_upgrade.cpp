/*
** modeller/modelfile/upgrade/modele_upgrade.cpp  --  the table of format versions, its walk, the
** renumbering of the file's dictionary and the pass every loaded model gets
**
** A step converts a model of its row's version towards the next one, so a
** model runs every step from its own row to the end.
**
** Interface (upgrade.h):  modele_upgrade, version_convert_table, table_renumerotation,
**                         index_numeros_migrer
*/
#include "modeller/modelfile/upgrade/upgrade_int.h"

#include "modeller/integration/scopes/portees.h"
#include "modeller/relational/edition.h"
#include "modeller/relational/relationnel.h"
#include "modeller/shell/depot_aides.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"

#include "repository/api/bd_contexte.h"

#include <cctype>
#include <string>

// Takes a model from the version text in its file to the current format by walking a table ordered
// from the oldest release to the newest. The first row that matches is the entry point, and every
// step from there on runs, once per phase. Rows without a step are kept so that files of those
// versions still find their place. Steps may call back here to renumber the file's dictionary from
// a text resource in phase 1. Phase 2 ends with a final pass that does not depend on the version:
// it removes empty occurrences, initialises the rest and completes the index zones.
const version_convert version_convert_table[16] = {
    {"2.0", &upg::etape_2_0},       {"2.1", &upg::etape_2_1},     {"2.2", nullptr},
    {"2.2.1", nullptr},             {"2.3", nullptr},             {"2.3.1", &upg::etape_2_3_1},
    {"3.0", &upg::etape_3_0},       {"3.1", nullptr},             {"3.2L", &upg::etape_3_2l},
    {"3.2", &upg::etape_3_2},       {"3.2.1", &upg::etape_3_2_1}, {"3.3", nullptr},
    {"3.3.1", &upg::etape_3_3_1},   {"3.4", &upg::etape_3_4},     {"3.5", &upg::etape_3_5},
    {"3.6", &upg::etape_3_6},
};

namespace upg {

namespace {

/* The numbers of a renumbering text, one after the other; 0 past its end or
** at a character that is no number (a damaged text stops the renumbering). */
class lecteur_nombres {
public:
    // The end is kept as a pointer, so the text needs no terminating zero.
    lecteur_nombres(const char* texte, size_t n) : p_(texte), fin_(texte + n) {}
    // Adds up in 64 bits and checks after each digit, so overflow is caught before the result is
    // narrowed: 4294967295 is returned, 4294967296 gives 0. A 0 written in the text gives the same
    // answer as the end of the text, and the renumbering uses it as its list terminator.
    uint32_t nombre()
    {
        blancs();
        uint64_t n = 0;
        bool lu = false;
        while (p_ < fin_ && std::isdigit(static_cast<unsigned char>(*p_))) {
            n = n * 10 + uint32_t(*p_++ - '0');
            if (n > UINT32_MAX) return 0;
            lu = true;
        }
        return lu ? uint32_t(n) : 0;
    }
    // Passes over one word without returning it; used for the name that follows a component's two
    // numbers.
    void mot()
    {
        blancs();
        while (p_ < fin_ && !std::isspace(static_cast<unsigned char>(*p_))) ++p_;
    }

private:
    void blancs()
    {
        while (p_ < fin_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
    }
    const char* p_;
    const char* fin_;
};

// Initialises the schema's represent, when it has one, then the schema and its diagrams, and only
// then adjusts the scopes. A null project is passed on as a null pointer.
void schema_finir(bd_base* b, const ii& schema, const ii& projet)
{
    ii represent = suivre(schema, "repres_velq", "le_represent");
    if (!est_nul(represent)) occ_nouvelle_init(b, &represent);
    occ_nouvelle_init(b, &schema);
    for (const ii& d : liens(schema, "repres_velq", "les_diagramme")) occ_nouvelle_init(b, &d);
    schema_portees_ajuster(b, &schema, est_nul(projet) ? nullptr : &projet);
}

}  // namespace

// Runs in phase 2 for every model, whatever its version. Deletions come first, so that occurrences
// about to disappear are not initialised. The project and the model are handled separately, as
// either may be absent.
int32_t passe_finale(uint32_t phase, upgrade_rec* u)
{
    if (phase != 2) return 0;
    bd_base* b = base();
    // Images and values without content are purged only when the database is not the shared
    // repository's.
    if (!base_depot()) {
        std::vector<ii> graphiques;
        for (const ii& s : est_nul(u->modele) ? std::vector<ii>{} : schemas(u->modele))
            for (const ii& img : liens(s, "repres_velq", "les_rg_image")) {
                bool nul = false;
                bd_valeur v{};
                bdut_consulter(b, &img, mf::attr("rg_image", "image"), &v);
                nul = (v.flags & BD_VAL_NUL) != 0;
                bd_mem_incr_decr(b->ctx, &v, 0);
                if (!nul) continue;
                // What gets deleted is the graphic the empty image belongs to, not the image
                // alone. Graphics are gathered first and deleted once all the schemas have been
                // walked.
                ii g = suivre(img, "rg_image", "le_rep_graphique");
                if (!est_nul(g)) graphiques.push_back(g);
            }
        for (const ii& g : graphiques) bdut_detruire(b, &g);
        if (!est_nul(u->projet)) {
            std::vector<ii> valeurs;
            for (const ii& v : liens(u->projet, "projet", "les_val_car_cplt")) {
                bd_valeur x{};
                bdut_consulter(b, &v, mf::attr("val_car_cplt", "valeur"), &x);
                if (x.flags & BD_VAL_NUL) valeurs.push_back(v);
                bd_mem_incr_decr(b->ctx, &x, 0);
            }
            for (const ii& v : valeurs) bdut_detruire(b, &v);
        }
    }
    if (!est_nul(u->projet)) {
        occ_nouvelle_init(b, &u->projet);
        const meta_comp* schema = mf::comp("repres_velq");
        for (const ii& r : liens(u->projet, "projet", "les_represent")) {
            ii role = suivre(r, "represent", "le_role");
            // A represent's role may be of another concept, so its component is checked before
            // est_diagramme is read as a repres_velq attribute. Diagram schemas are skipped
            // together with their represent; for a role of another concept only the represent is
            // initialised.
            bool schema_role = !est_nul(role) && ii_to_pmcomp(b, role.objet) == schema;
            if (schema_role && mot(role, "repres_velq", "est_diagramme")) continue;
            occ_nouvelle_init(b, &r);
            if (schema_role) occ_nouvelle_init(b, &role);
        }
    }
    if (!est_nul(u->modele)) {
        ii projet = suivre(u->modele, "repres_velq", "le_projet");
        for (const ii& s : schemas(u->modele)) schema_finir(b, s, projet);
        presentation_acces_reparer(b, &u->modele);
        index_numeros_migrer(b, &u->modele);
    }
    return 1;
}

}  // namespace upg

// The text is a series of components, each followed by its attribute pairs and a 0. With made-up
// numbers, "100 200 name 5 7 6 8 0" renumbers component 100 to 200, then its attributes 5 to 7 and
// 6 to 8; the 0 closes the component, and a 0 in place of the next component ends the text.
void table_renumerotation(uint32_t id)
{
    contexte_module* ctx = mf::ctx();
    hmem h = sys_get_texte2(ctx, nullptr, id);
    if (!h) raise_erreur_avec_msg(ctx, ERR_RESSOURCE, "a renumbering text is missing", std::to_string(id).c_str());
    const char* texte = static_cast<const char*>(mm_lock(ctx, h));
    // The text stays locked until the function is left, because the reader points straight into
    // it.
    a_la_sortie liberer([&] {
        mm_unlock(ctx, h);
        mm_decr_refc(ctx, h);
    });
    upg::lecteur_nombres l(texte, mm_get_size(ctx, h));
    while (uint32_t ancien = l.nombre()) {
        uint32_t nouveau = l.nombre();
        l.mot();
        bdls_comp* c = bdls_comp_changer_numero(ctx, ancien, nouveau);
        // The pairs are read even when the component was not found; otherwise the next number
        // would be taken for a component.
        while (uint32_t a = l.nombre()) {
            uint32_t n = l.nombre();
            /* A file without that component keeps its attributes' numbers. */
            if (c) bdls_attr_changer_numero(ctx, c, a, n);
        }
    }
}

// Sub-zone 0 is the mark: an index zone, of sequence 3, that has one is skipped, so repeated loads
// leave it alone. The rows go to the zone's own schema, or to the model when that link is null.
uint32_t index_numeros_migrer(bd_base*, const ii* modele)
{
    uint32_t change = 0;
    for (const ii& z : upg::occurrences(*modele, "zone")) {
        bool nul = false;
        if (upg::mot(z, "zone", "sequence", &nul) != 3 || nul || upg::sous_zone_de_sequence(z, 0)) continue;
        ii schema = upg::suivre(z, "zone", "le_repres_velq");
        upg::listes_ajouter(upg::est_nul(schema) ? *modele : schema, z, upg::LISTES_NUMERO_INDEX,
                            upg::LISTES_NUMERO_INDEX_FIN);
        /* The zone's second access now opens the index number's command. */
        for (const ii& acces : upg::liens(z, "zone", "les_acces_zone")) {
            bool sans = false;
            if (upg::mot(acces, "acces_zone", "sequence", &sans) != 2 || sans) continue;
            bool nulle = false;
            // Written only when the command is null or differs from 6, which avoids a needless
            // change.
            if (upg::mot(acces, "acces_zone", "commande", &nulle) != 6 || nulle) upg::mot_poser(acces, "acces_zone", "commande", 6);
        }
        change = 1;
    }
    return change;
}

// A file at "3.3" enters on a row without a step and then runs 3.3.1, 3.4, 3.5 and 3.6. A version
// found in no row runs no step, so phase 1 answers 0, but phase 2 still gets the repair and the
// final pass.
int32_t modele_upgrade(uint32_t phase, upgrade_rec* u)
{
    if (phase != 1 && phase != 2) return 0;
    int32_t r = 0;
    bool trouve = false;
    for (const version_convert& ligne : version_convert_table) {
        // The whole field is compared, so "3.2" does not stop at the "3.2L" row that comes before
        // it. Once a row has matched, the later ones are no longer compared.
        if (!trouve && std::strncmp(ligne.version, u->version, sizeof u->version) != 0) continue;
        trouve = true;
        if (ligne.etape) r |= ligne.etape(phase, u);
    }
    if (phase == 2) {
        /* One shot: the repository takes it off when the load's transaction ends. */
        bd_contexte* bd = bd_contexte_de(mf::ctx());
        // Set before the final pass, so the repair is already in place while that pass changes the
        // model.
        bd->trans.reparer = &log_erreurs_reparer;
        bd->trans.arg_reparer = nullptr;
    }
    // The final pass answers 1 in phase 2, so that phase never returns 0; in phase 1 it adds
    // nothing and the steps alone decide.
    return r | upg::passe_finale(phase, u);
}
