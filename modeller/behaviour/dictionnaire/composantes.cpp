/*
** modeller/behaviour/dictionnaire/composantes.cpp  --  categories, components, correspondences, characteristics,
**                                                    representations and projects
**
** Categories delivered with the product are built-in (`est_velquor`): what
** they classify may not be changed from the object screens.  The screens
** ask (codes 80 and 81) and are refused; a creation that slips through a
** screen operation is logged as an error, so that the transaction end
** refuses it.  Changes made by commands, loads or other triggers are not
** refused: the rules only hold while a screen operation is applied.
**
** Interface (comportement.h):  caract_categorie_propre
** Interface (dictionnaire.h):  dez_obj_categ_comp, dez_obj_categ_corresp, dez_obj_composante,
**     dez_obj_correspond, dez_obj_caract, dez_obj_represent, dez_obj_projet, projet_libelle_get
*/
#include "modeller/behaviour/dictionnaire/dictionnaire_int.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/gui/port.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstring>

using dz::A;

namespace {

/* Messages of the refusals. */
constexpr uint32_t MSG_VELQUOR = 8020, MSG_AUTRE_MODELE = 8021, MSG_STRUCTURE = 8025;
/* Base of the names of new projects; label format of a project and its marks. */
constexpr uint32_t LISTE_PROJET = 8000, LISTE_LIBELLE = 8650;
constexpr uint32_t MARQUE_DEPOT = 501, MARQUE_VERROU_AUTRE = 505, MARQUE_VERROU = 506;

// While `dico_synchro_en_cours` is nonzero, the triggers that test this return before they stamp
// dates or write anything. `trig_caract_creee` and `trig_caract_numero` leave the test out, so a
// characteristic still gets its sequence number during that time.
bool suspendue() { return dico_synchro_en_cours != 0; }
bool vivante(const trig_appel* t) { return cpt::existe(t->base, t->occurrence); }
bool ecran_en_cours() { return operation_en_cours != 0; }
bd_base* courante() { return data_base_courante(qor_ctx()); }
// Covers both ways of having no occurrence: a null pointer and an identifier flagged null. Callers
// test it before they read `occ->objet`.
bool occ_valide(const ii* occ) { return occ && !ii_est_nul(occ); }

/* ---- built-in tests ---------------------------------------------------------- */

bool categorie_velquor(bd_base* b, const ii* categorie) { return dz::vrai(b, categorie, dz::A(
    ii_to_pmcomp(b, categorie->objet) == dz::C("categ_comp") ? "categ_comp" : "categ_corresp", "est_velquor")); }

// An occurrence with no category counts as not built-in, because the failed link read ends the
// test with false.
bool par_lien_velquor(bd_base* b, const ii* occ, const meta_attr* lien)
{
    ii categorie{};
    return cpt::lien(b, occ, lien, &categorie) && categorie_velquor(b, &categorie);
}

bool composante_velquor(bd_base* b, const ii* c) { return par_lien_velquor(b, c, A("composante", "le_categ_comp")); }
bool correspond_velquor(bd_base* b, const ii* c) { return par_lien_velquor(b, c, A("correspond", "le_categ_corresp")); }
// Two links are followed, from the characteristic to its component and from there to the category.
// A gap at either step gives false.
bool caract_velquor(bd_base* b, const ii* c)
{
    ii composante{};
    return cpt::lien(b, c, A("caract", "le_composante"), &composante) && composante_velquor(b, &composante);
}

/* A representation whose role is a schema; `schema` receives it. */
bool role_schema(bd_base* b, const ii* represent, ii* schema = nullptr)
{
    bool nul = false;
    uint32_t role = cpt::lire_entier(b, represent, A("represent", "type_role"), &nul);
    // `type_role` holds the number of the role's concept, so it is compared with the number of
    // `repres_velq`; a null type is not a schema.
    if (nul || role != dz::C("repres_velq")->numero) return false;
    ii r{};
    // When the type says schema but the role can't be reached, the answer depends on the caller:
    // true if it passed no `schema`, false if it did. A caller that asked for the schema can thus
    // use it whenever the result is true.
    if (!bdut_join(b, represent, A("represent", "le_role"), &r) || ii_est_nul(&r)) return schema == nullptr;
    if (schema) *schema = r;
    return true;
}

// The error is attached to the trigger's own occurrence, concept and attribute. The trigger then
// returns normally, and what it wrote before, such as the dates, is not undone here.
void erreur_velquor(trig_appel* t)
{
    bd_log_add_err_warn(t->base, 0, int32_t(MSG_VELQUOR), t->occurrence, t->comp, t->attribut, nullptr, nullptr, 0, 0);
}

/* ---- creations ----------------------------------------------------------------- */

void trig_categorie_creee(trig_appel* t)
{
    if (suspendue() || !vivante(t)) return;
    dates_estampiller(t);
    const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(t->base, t->occurrence->objet);
    // Looked up by name on the actual concept because one trigger serves both kinds of category; a
    // concept without the attribute under the current filter is left alone. Outside a screen a
    // value already present is kept, so a loaded 1 stays 1 and a null becomes 0; during a screen
    // operation the same 1 is reset to 0.
    const meta_attr* velquor = bd_pmattr_from_nom_tf(qor_ctx(), c, "est_velquor", bd_tool_filter(qor_ctx()));
    if (!velquor) return;
    /* A category made from a screen is never one of the product's. */
    if (cpt::est_nul(t->base, t->occurrence, velquor) || ecran_en_cours()) cpt::ecrire_entier(t->base, t->occurrence, velquor, 0);
}

// The category must already be linked when this runs: with none, `composante_velquor` is false and
// no error is logged.
void trig_composante_creee(trig_appel* t)
{
    if (suspendue() || !vivante(t)) return;
    dates_estampiller(t);
    if (ecran_en_cours() && composante_velquor(t->base, t->occurrence)) erreur_velquor(t);
}

void trig_correspond_creee(trig_appel* t)
{
    if (suspendue() || !vivante(t)) return;
    dates_estampiller(t);
    if (ecran_en_cours() && correspond_velquor(t->base, t->occurrence)) erreur_velquor(t);
}

// Gives the next number in the component's `les_caract`, provided the characteristic has a
// component and no number yet. A number already set is kept, so a second call changes nothing;
// without a component there is no series to count in and the sequence stays null.
void caract_numeroter(bd_base* b, const ii* c)
{
    ii composante{};
    if (!cpt::est_nul(b, c, A("caract", "sequence")) || !cpt::lien(b, c, A("caract", "le_composante"), &composante))
        return;
    bd_valeur n{};
    sequence_suivante_defaut(b, &composante, A("composante", "les_caract"), &n);
    cpt::ecrire_entier(b, c, A("caract", "sequence"), shell::entier_de(n));
}

void trig_caract_creee(trig_appel* t)
{
    if (!vivante(t)) return;
    bd_base* b = t->base;
    caract_numeroter(b, t->occurrence);
    dates_estampiller(t);
    // Numbering and dating apply to every creation that reaches this point; the rule below holds
    // for screens alone. It follows component, representation and schema, and logs the error when
    // that schema is a diagram, whatever the component's category. A missing link on the way means
    // no error.
    if (!ecran_en_cours()) return;
    ii composante{}, represent{}, schema{};
    if (cpt::lien(b, t->occurrence, A("caract", "le_composante"), &composante) &&
        cpt::lien(b, &composante, A("composante", "le_represent"), &represent) && role_schema(b, &represent, &schema) &&
        dz::vrai(b, &schema, A("repres_velq", "est_diagramme")))
        erreur_velquor(t);
}

void trig_caract_numero(trig_appel* t)
{
    if (vivante(t)) caract_numeroter(t->base, t->occurrence);
}

/* A characteristic changed or detached dates its component. */
void trig_caract_date(trig_appel* t)
{
    if (suspendue()) return;
    bd_base* b = t->base;
    const ii* c = t->occurrence;
    ii composante{};
    // With the characteristic gone or detached, its former link tells which component lost it, and
    // that component is dated today. The component may have been deleted too, hence the test that
    // it exists before the write.
    if (!cpt::existe(b, c) || !cpt::lien(b, c, A("caract", "le_composante"), &composante)) {
        if (cpt::lien_ancien(b, c, A("caract", "le_composante"), &composante) && cpt::existe(b, &composante))
            cpt::ecrire_entier(b, &composante, A("composante", "date_modif"), today_to_pkdate(b->ctx));
        return;
    }
    // A characteristic still attached passes on its own date instead of today's, so both show the
    // same one. A null is copied as well and clears the component's date.
    bool nul = false;
    uint32_t date = cpt::lire_entier(b, c, A("caract", "date_modif"), &nul);
    if (nul) cpt::ecrire_nul(b, &composante, A("composante", "date_modif"));
    else cpt::ecrire_entier(b, &composante, A("composante", "date_modif"), date);
}

void trig_represent_cree(trig_appel* t)
{
    if (suspendue() || !vivante(t)) return;
    bd_base* b = t->base;
    const ii* r = t->occurrence;
    dates_estampiller(t);
    // A representation created without a role gets one here: a new `autre_repres` in the same
    // project, linked back through `le_represent`. One that arrives with a role, such as a schema,
    // keeps it. With no project or no name on the representation, the matching attributes of the
    // role are left unset.
    if (cpt::est_nul(b, r, A("represent", "le_role"))) {
        ii projet{}, autre{};
        cpt::lien(b, r, A("represent", "le_projet"), &projet);
        bdut_add(b, &autre, dz::C("autre_repres"));
        if (!ii_est_nul(&projet)) cpt::ecrire_lien(b, &autre, A("autre_repres", "le_projet"), &projet);
        cpt::ecrire_lien(b, &autre, A("autre_repres", "le_represent"), r);
        /* Roles are known by their names in a project: the representation's serves. */
        bool nul = false;
        std::string nom = cpt::lire_texte(b, r, A("represent", "nom"), &nul);
        if (!nul) {
            dz::texte_ecrire(b, &autre, A("autre_repres", "nom"), nom);
            dz::texte_ecrire(b, &autre, A("autre_repres", "nom_code"), nom);
        }
    }
    // The default font fills a gap and does not replace a font that came with the representation.
    if (cpt::est_nul(b, r, A("represent", "fonte_not"))) {
        fonte police{};
        fonte_defaut(&police);
        const meta_attr* a = A("represent", "fonte_not");
        bd_valeur v{};
        v.type = a->pmtype;
        val_fonte vf{};
        str_to_chaine(b->ctx, &vf.nom, police.nom);
        // The size is held at 0 or above before it becomes unsigned: -12 gives 0, where a plain
        // conversion would give 4294967284.
        vf.taille = uint32_t(std::max(police.taille, 0));
        vf.style = police.style;
        std::memcpy(bd_val(&v), &vf, sizeof vf);
        bdut_modifier(b, r, a, &v);
    }
}

void trig_projet_cree(trig_appel* t)
{
    if (suspendue() || !vivante(t)) return;
    bd_base* b = t->base;
    dates_estampiller(t);
    const meta_attr* nom = A("projet", "nom");
    if (!cpt::est_nul(b, t->occurrence, nom)) return;
    // Counting the projects gives a first suffix that is probably free, which saves trying from 0.
    // If the enumeration returns 3 projects, the first name tried is the base text followed by 3,
    // then 4 if that one is taken, and so on.
    uint32_t n = 0;
    {
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, II_ENUM_COMP, nullptr, dz::C("projet"), &x);
        while (ii_enum_suivant(&e)) ++n;
        ii_enum_fin(&e);
    }
    const std::string base = shell::liste(LISTE_PROJET, 0);
    // There is no upper limit on the tries; the loop ends at the first suffix for which the lookup
    // finds no project.
    for (;; ++n) {
        std::string essai = base + std::to_string(n);
        bd_valeur v = shell::valeur_de_texte(b->ctx, nom, essai.c_str());
        uint32_t pris = bdut_find_occ_by_id(b, nullptr, nullptr, nom, &v, nullptr);
        // Released on each pass before the result is tested, so that neither the return nor the
        // next try leaves the value's memory held.
        bd_mem_incr_decr(b->ctx, &v, 0);
        if (!pris) {
            dz::texte_ecrire(b, t->occurrence, nom, essai);
            return;
        }
    }
}

/* ---- answers to the screens ------------------------------------------------------ */

constexpr intptr_t CHANGER = OP_MASQUE_MODIFIER | OP_MASQUE_DETRUIRE | OP_MASQUE_DETACHER_N;

bool table_nommee(const meta_table* t, const char* nom) { return t && t->nom && std::strcmp(t->nom, nom) == 0; }
// Messages carry pointers in integer words, and the table's place depends on the code: word 1 for
// a key lookup or a navigation, word 3 for the operations on a representation.
const meta_table* table_du_message(const intptr_t* message, int mot) { return reinterpret_cast<const meta_table*>(message[mot]); }

/* Something of the other product's concepts linked to the category. */
bool lie_hors_produit(bd_base* b, const ii* categorie)
{
    contexte_module* ctx = qor_ctx();
    const uint32_t filtre = bd_tool_filter(ctx);
    // Filters 3 and 5 are each other's counterpart; under any other value there is no second
    // product to look for and the answer is false.
    const uint32_t autre = filtre == 3 ? 5 : filtre == 5 ? 3 : 0;
    if (!autre) return false;
    const meta_comp* c = ii_to_pmcomp(b, categorie->objet);
    for (const meta_attr* a : c->ppmattr) {
        if (!a->pmdir || !(a->pmdir->tool_filter & autre)) continue;
        const meta_comp* vers = a->pmdir->pmcomp_dest;
        // Destinations that belong to DEZ are skipped. A concept with no tool name is not, so a
        // link to it can still count as a use.
        if (!vers || (vers->outil && std::strcmp(vers->outil, "DEZ") == 0)) continue;
        ii x{};
        if (bdut_join(b, categorie, a, &x) && !ii_est_nul(&x)) return true;
    }
    return false;
}

// The mask in `message[1]` is edited in place: bits are cleared, not added, and the caller reads
// the result there. A built-in category loses modify and detach at once, but loses delete only
// while something uses it. Other categories keep all they came with.
int operations_categorie(const ii* occ, intptr_t* message, const char* membres)
{
    if (!occ_valide(occ)) return 1;
    bd_base* b = courante();
    const bool velquor = categorie_velquor(b, occ);
    intptr_t& masque = message[1];
    if ((masque & (OP_MASQUE_MODIFIER | OP_MASQUE_DETACHER_N)) && velquor)
        masque &= ~intptr_t(OP_MASQUE_MODIFIER | OP_MASQUE_DETACHER_N);
    if (masque & OP_MASQUE_DETRUIRE) {
        const meta_comp* c = ii_to_pmcomp(b, occ->objet);
        bool utilisee = velquor && !dz::membres(b, occ, A(c->nom, membres)).empty();
        // The wider search runs only when no member was found, and only for correspondences: a
        // single link from another product's concept is enough to forbid the deletion.
        if (!utilisee && velquor && c == dz::C("categ_corresp")) utilisee = lie_hors_produit(b, occ);
        if (utilisee) masque &= ~intptr_t(OP_MASQUE_DETRUIRE);
    }
    return 1;
}

/* Code 81: the occurrence a key lookup found, refused with its alert (1) or taken (0). */
int cle_trouvee(const ii* occ, const intptr_t* message, bool (*velquor)(bd_base*, const ii*))
{
    const meta_table* t = table_du_message(message, 1);
    if (!occ_valide(occ)) return 0;
    // These two tables, and the screen tested next, accept built-in occurrences, so they must
    // leave before the `velquor` test.
    if (table_nommee(t, "tepico_comp_ori") || table_nommee(t, "tepico_repres_ori")) return 0;
    if (t && t->pmecran && t->pmecran->nom && std::strcmp(t->pmecran->nom, "eepi_categ_corresp") == 0) return 0;
    bd_base* b = courante();
    // This table wants what the final test refuses. For a representation, `velquor` is true on any
    // schema, whereas here a schema is accepted if it is in the same model as the current one. The
    // branch therefore returns in every case before reaching that test. With no current schema, or
    // a role that is not a schema, the choice is refused.
    if (table_nommee(t, "t70represent_su")) {
        ii schema{}, courant{}, m1{}, m2{};
        if (role_schema(b, occ, &schema) && schema_courant_get(&courant) && !ii_est_nul(&courant)) {
            bd_modele_from_repvlq(b, &m1, &schema);
            bd_modele_from_repvlq(b, &m2, &courant);
            if (dz::meme(m1, m2)) return 0;
        }
        dz::alerte(MSG_AUTRE_MODELE);
        return 1;
    }
    if (velquor(b, occ)) {
        dz::alerte(MSG_VELQUOR);
        return 1;
    }
    return 0;
}

bool categ_velquor_test(bd_base* b, const ii* o) { return categorie_velquor(b, o); }
// `cle_trouvee` takes a function of two parameters, and a default argument does not carry over to
// a pointer. Called without `schema`, `role_schema` also answers true when the type says schema
// but the role is missing.
bool represent_schema_test(bd_base* b, const ii* o) { return role_schema(b, o); }

// The link's list shows its rows through the name program in place of its own columns. The answer
// stays 0, as the descriptor is changed in place.
int liste_par_nom(intptr_t* message)
{
    auto* m = reinterpret_cast<lien_message*>(message[1]);
    if (m && m->descripteur) m->descripteur->prog_colonnes = dz::nom_programme();
    return 0;
}

// One flag per concept, so that triggers are registered once even if COMP_DEBUT comes again.
// COMP_FIN neither removes the triggers nor resets the flags.
bool g_categ_comp = false, g_categ_corresp = false, g_composante = false, g_correspond = false, g_caract = false,
     g_represent = false, g_projet = false;

}  // namespace

bool caract_categorie_propre(bd_base* base, const ii* caract) { return caract_velquor(base, caract); }

int dez_obj_categ_comp(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (dz::une_fois(g_categ_comp)) {
            cpt::trig_enregistrer(0xA081, &trig_categorie_creee, {"categ_comp"});
            cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"categ_comp"});
        }
        return 1;
    case COMP_FIN: return 1;
    case COMP_OPERATIONS: return operations_categorie(occ, message, "les_composante");
    case COMP_CLE_TROUVEE: {
        int r = cle_trouvee(occ, message, &categ_velquor_test);
        // The common rules come first and their refusal stands. This table then adds its own: a
        // category whose `struct_itc` is other than 0 is refused with the structure message.
        if (r || !table_nommee(table_du_message(message, 1), "tepist_categ_comp")) return r;
        bd_base* b = courante();
        if (categorie_velquor(b, occ) || cpt::lire_entier(b, occ, A("categ_comp", "struct_itc")) != 0) {
            dz::alerte(MSG_STRUCTURE);
            return 1;
        }
        return 0;
    }
    case COMP_LIEN_UN:
    case COMP_LIEN_N: return liste_par_nom(message);
    default: return 0;
    }
}

int dez_obj_categ_corresp(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (dz::une_fois(g_categ_corresp)) {
            cpt::trig_enregistrer(0xA081, &trig_categorie_creee, {"categ_corresp"});
            cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"categ_corresp"});
        }
        return 1;
    case COMP_FIN: return 1;
    case COMP_OPERATIONS: return operations_categorie(occ, message, "les_correspond");
    case COMP_CLE_TROUVEE: return cle_trouvee(occ, message, &categ_velquor_test);
    case COMP_LIEN_UN:
    case COMP_LIEN_N: return liste_par_nom(message);
    default: return 0;
    }
}

int dez_obj_composante(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (dz::une_fois(g_composante)) {
            cpt::trig_enregistrer(0xA081, &trig_composante_creee, {"composante"});
            cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"composante"});
        }
        return 1;
    case COMP_FIN: return 1;
    case 13:
        if (occ_valide(occ) && appli()) ecran_description_ouvrir(appli()->bureau, "eepi_composante", "tepico_composante", occ);
        return 1;
    case COMP_OPERATIONS: {
        bd_base* b = courante();
        intptr_t& masque = message[1];
        const ii* lie = reinterpret_cast<const ii*>(message[2]);
        // `lie` is the occurrence the component would be added under. A representation accepts it
        // if its role type is null or `autre_repres`; one that stands for a schema loses the add
        // bit.
        if ((masque & OP_MASQUE_AJOUTER) && occ_valide(lie) && ii_to_pmcomp(b, lie->objet) == dz::C("represent")) {
            bool nul = false;
            uint32_t role = cpt::lire_entier(b, lie, A("represent", "type_role"), &nul);
            if (!nul && role != dz::C("autre_repres")->numero) masque &= ~intptr_t(OP_MASQUE_AJOUTER);
        }
        if ((masque & CHANGER) && occ_valide(occ) && composante_velquor(b, occ)) masque &= ~CHANGER;
        return 1;
    }
    case COMP_CLE_TROUVEE: return cle_trouvee(occ, message, &composante_velquor);
    case COMP_PAGE: {
        // For page 8335 the answer is 0 when the category has `struct_itc` 1, the value
        // `dez_obj_caract` also requires before a characteristic may be added. A missing category
        // or another value, such as 2, gives 1.
        if (dz::page_du_message(message) != 8335 || !occ_valide(occ)) return 0;
        bd_base* b = courante();
        ii categorie{};
        return cpt::lien(b, occ, A("composante", "le_categ_comp"), &categorie) &&
                       cpt::lire_entier(b, &categorie, A("categ_comp", "struct_itc")) == 1
                   ? 0
                   : 1;
    }
    case COMP_PAGE_MENU:
        return occ_valide(occ) ? cmd_cible_valide(courante(), dz::page_du_message(message), occ) : 0;
    default: return 0;
    }
}

int dez_obj_correspond(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (dz::une_fois(g_correspond)) cpt::trig_enregistrer(0xA081, &trig_correspond_creee, {"correspond"});
        return 1;
    case COMP_FIN: return 1;
    case COMP_OPERATIONS:
        if ((message[1] & CHANGER) && occ_valide(occ) && correspond_velquor(courante(), occ)) message[1] &= ~CHANGER;
        return 1;
    default: return 0;
    }
}

int dez_obj_caract(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (dz::une_fois(g_caract)) {
            cpt::trig_enregistrer(0xA081, &trig_caract_creee, {"caract"});
            // The first list names concepts, the second attributes as concept.attribute. These two
            // triggers leave the first empty, which ties them to a single attribute.
            cpt::trig_enregistrer(0x5688 | BD_TRIG_SANS_VALEUR, &trig_caract_date, {}, {"caract.date_modif"});
            cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_caract_numero, {}, {"caract.sequence"});
            cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"caract"});
            cpt::trig_enregistrer(0xF089 | BD_TRIG_SANS_VALEUR, &domaine_unif_trig, {"caract"},
                                  {"caract.longueur", "caract.nb_decimale", "caract.le_domaine"});
        }
        return 1;
    case COMP_FIN: return 1;
    case COMP_OPERATIONS: {
        bd_base* b = courante();
        intptr_t& masque = message[1];
        const ii* composante = reinterpret_cast<const ii*>(message[2]);
        if ((masque & OP_MASQUE_AJOUTER) && occ_valide(composante)) {
            /* Characteristics go only to components of a category of kind
            ** Characteristics that is not the product's. */
            ii categorie{};
            // The link is read first because the other two tests need the category it returns; a
            // component without a category therefore takes no characteristics.
            bool permis = cpt::lien(b, composante, A("composante", "le_categ_comp"), &categorie) &&
                          !categorie_velquor(b, &categorie) &&
                          cpt::lire_entier(b, &categorie, A("categ_comp", "struct_itc")) == 1;
            if (!permis) masque &= ~intptr_t(OP_MASQUE_AJOUTER);
        }
        if ((masque & CHANGER) && occ_valide(occ) && caract_velquor(b, occ)) masque &= ~CHANGER;
        return 1;
    }
    case COMP_CLE_TROUVEE: return cle_trouvee(occ, message, &caract_velquor);
    default: return 0;
    }
}

int dez_obj_represent(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (dz::une_fois(g_represent)) {
            cpt::trig_enregistrer(0xA081, &trig_represent_cree, {"represent"});
            cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"represent"});
        }
        return 1;
    case COMP_FIN: return 1;
    case COMP_OPERATIONS: {
        const meta_table* t = table_du_message(message, 3);
        intptr_t& masque = message[1];
        // The limits apply in these two tables; elsewhere the mask goes back unchanged.
        if (!(table_nommee(t, "t49represent") || table_nommee(t, "tepire_represent")) || !(masque & CHANGER) ||
            !occ_valide(occ))
            return 1;
        bd_base* b = courante();
        ii schema{};
        if (!role_schema(b, occ, &schema)) return 1;
        // Any schema loses modify and detach here, but delete goes only for a diagram: the
        // representation of a schema that is not one can still be deleted.
        masque &= ~intptr_t(OP_MASQUE_MODIFIER | OP_MASQUE_DETACHER_N);
        if (!ii_est_nul(&schema) && dz::vrai(b, &schema, A("repres_velq", "est_diagramme"))) masque &= ~intptr_t(OP_MASQUE_DETRUIRE);
        return 1;
    }
    case COMP_CLE_TROUVEE: return cle_trouvee(occ, message, &represent_schema_test);
    case COMP_NAVIGATION:
        return dz::mode_newera() && table_nommee(table_du_message(message, 1), "t26represent") ? 1 : 0;
    default: return 0;
    }
}

int dez_obj_projet(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (dz::une_fois(g_projet)) {
            cpt::trig_enregistrer(0xA081, &trig_projet_cree, {"projet"});
            cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"projet"});
        }
        // Kept outside the one-time block because COMP_FIN removes this trap, unlike the triggers:
        // each start has to install it again.
        trap_projet_detruire_installer();
        return 1;
    case COMP_FIN:
        trap_projet_detruire_retirer();
        return 1;
    case COMP_PAGE_MENU:
        return occ_valide(occ) ? cmd_cible_valide(courante(), dz::page_du_message(message), occ) : 0;
    default: return 0;
    }
}

// Returns the length of the label written to `sortie`, or 0 with nothing written when there is no
// buffer. The lock mark and the name are added if `avec_nom` is set; the number stays 0 for an
// occurrence that is not a chunk.
int projet_libelle_get(char* sortie, int taille, const ii* occ, int avec_nom)
{
    contexte_module* ctx = qor_ctx();
    bd_base* b = courante();
    if (!sortie || taille <= 0) return 0;
    sortie[0] = 0;
    uint32_t numero = 0;
    const bool chunk = b && occ_valide(occ) && ph_bd_is_chunk(b, occ);
    if (chunk) numero = bd_get_no_projet(b, occ);
    std::string format = shell::liste(LISTE_LIBELLE, 1);
    if (format.size() > 49) format.resize(49);
    const std::string depot = b && b->partage ? shell::chaine(MARQUE_DEPOT) : std::string();
    std::string verrou;
    /* The name goes in as a repository value ("^1"). */
    bd_valeur nom{};
    // Marked null from the start, since the release at the end runs even when no name was read.
    nom.flags = BD_VAL_NUL;
    const bd_valeur* nom_arg = nullptr;
    if (avec_nom) {
        if (chunk) {
            // 0 means no lock and leaves the mark empty, 1 gives MARQUE_VERROU, and any other
            // value gives MARQUE_VERROU_AUTRE.
            uint32_t qui = bd_get_chunk_locker(b, occ, nullptr);
            if (qui == 1) verrou = shell::chaine(MARQUE_VERROU);
            else if (qui != 0) verrou = shell::chaine(MARQUE_VERROU_AUTRE);
            if (verrou.size() > 4) verrou.resize(4);
        }
        if (b && occ_valide(occ)) {
            bdut_consulter(b, occ, A("projet", "nom"), &nom);
            if (!(nom.flags & BD_VAL_NUL)) nom_arg = &nom;
        }
    }
    // The order of the arguments is fixed by the format text: number, name, depot mark, lock mark.
    // `nom_arg` points into `nom`, so the value is released after this call and not before.
    std::string t = str_fmt_texte(ctx, format.c_str(), &numero, nom_arg, depot.c_str(), verrou.c_str());
    if (b) bd_mem_incr_decr(ctx, &nom, 0);
    str_ncpy(ctx, sortie, t.c_str(), size_t(taille));
    // Measured on the copy, so a label cut to fit `taille` reports the shortened length.
    return int(std::strlen(sortie));
}
