/*
** modeller/screens/pages/page_schemas.cpp  --  the Schemas page and the check of a new schema
**
** A new schema may not take the local name and version of a sibling, nor
** give its representation the name and version of another of the project,
** nor have a path longer than a name holds.  The check runs before the
** default Add, so a refused schema is never made.  Adding or deleting
** schemas cannot be undone: the transaction log is reset after both.
**
** Interface (pages_schema.h):  schema_nouveau_verifier, p70schemas_exec
*/
#include "modeller/screens/pages/pages_int.h"

#include "modeller/integration/schemas/schemas.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str.h"
#include "platform/base/mm.h"
#include "repository/api/ii_membres.h"

#include <cstring>

using namespace psch;

namespace {

enum : int32_t { I_AJOUTER = 9, I_SUPPRIMER = 12 };
enum : uint32_t {
    CHAINE_MEME_SCHEMA = 21102, CHAINE_MEME_ENSEMBLE = 21103, LISTE_NOM_TROP_LONG = 21021,
    LISTE_AJOUT_SCHEMA = 21025, ENTREE_SUPPRIMER = 8,
};
constexpr size_t CHEMIN_MAX = 240;

std::string texte_de(const bd_valeur* v) { return v ? shell::texte_de(ctx(), *v) : std::string(); }

bool meme_nom_version(bd_base* b, const ii& o, const meta_attr* nom, const meta_attr* vers, const std::string& n,
                      const std::string& v)
{
    return texte(b, o, nom) == n && texte(b, o, vers) == v;
}

/* The path text of the new schema under `parent`, its own version left out. */
std::string chemin_nouveau(bd_base* b, const ii* parent, const bd_valeur* nom, const bd_valeur* version)
{
    hmem chemin = schema_chemin_get(b, parent);
    if (!chemin) return {};
    std::string t;
    try {
        schema_chemin_ajouter(chemin, nom, version);
        hmem f = schema_chemin_formater(chemin, CHEMIN_SANS_DERNIERE_VERSION, nullptr);
        t = static_cast<const char*>(mm_ptr(ctx(), f));
        mm_decr_refc(ctx(), f);
    } catch (...) {
        schema_chemin_liberer(chemin);
        throw;
    }
    schema_chemin_liberer(chemin);
    return t;
}

/* The value a field of the screen's schema table holds for the attribute. */
bool valeur_champ(ecran_donnees* s, const meta_attr* a, bd_valeur* v)
{
    for (const meta_table* t : s->ecran->ppmtable) {
        if (t->pmcomp != C("repres_velq")) continue;
        for (const meta_element* e : t->ppmelement)
            if (e->pmattr == a && !e->ppmch_int_tab.nb()) {
                *v = eetat(s, e)->courante;
                return true;
            }
    }
    return false;
}

/* Answers 1 when the new schema's fields call for a message (shown here). */
int nouveau_schema_refuser(fenetre f)
{
    hmem h = page_ecran(f);
    if (!h) return 0;
    uint32_t message = 0;
    erreur_cadre cadre(ctx());
    try {
        ecran_tenu s(h);
        bd_valeur parent{}, nom{}, version{};
        if (!valeur_champ(s.get(), A("repres_velq", "le_repres_velq_su"), &parent)) {
            on_error_pop(ctx(), &cadre);
            return 0;
        }
        valeur_champ(s.get(), A("repres_velq", "s_nom_local"), &nom);
        valeur_champ(s.get(), A("repres_velq", "s_vers_local"), &version);
        ii p = ii_de_valeur(&parent);
        if (!ii_est_nul(&p)) message = schema_nouveau_verifier(s->base, &p, &nom, &version);
        on_error_pop(ctx(), &cadre);
    } catch (const erreur_qor& x) {
        /* What cannot be read cannot be added: the error shown is the answer. */
        erreur_montrer_et_continuer(cadre, x);
        return 1;
    }
    if (!message) return 0;
    std::string t = message == LISTE_NOM_TROP_LONG ? shell::liste(message, 0) : shell::chaine(message);
    dlg_alerte2(ctx(), "", t.c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
    return 1;
}

/* A row's match text: its schema's local name, nothing for a schema gone. */
int nom_local(fenetre f, int32_t item, int32_t ligne, char* tampon, size_t taille, void*)
{
    ii schema{};
    item_vec_get(f, item, uint32_t(ligne), &schema);
    bd_base* b = ecran_db_get(f);
    std::string n = b && !ii_est_nul(&schema) && bd_pii_existe(b, &schema) ? texte(b, schema, A("repres_velq", "s_nom_local"))
                                                                          : std::string();
    str_ncpy(ctx(), tampon, n.c_str(), taille);
    return 1;
}

}  // namespace

uint32_t schema_nouveau_verifier(bd_base* b, const ii* parent, const bd_valeur* nom, const bd_valeur* version)
{
    if (!b || !parent || ii_est_nul(parent)) return 0;
    const std::string n = texte_de(nom), v = texte_de(version);
    const meta_attr* local = A("repres_velq", "s_nom_local");
    const meta_attr* local_vers = A("repres_velq", "s_vers_local");
    for (const ii& frere : ii_membres(b, parent, A("repres_velq", "les_repres_velq_so")))
        if (meme_nom_version(b, frere, local, local_vers, n, v)) return CHAINE_MEME_SCHEMA;
    const std::string chemin = chemin_nouveau(b, parent, nom, version);
    ii projet{};
    bd_get_ii_projet_from_ii(b, &projet, parent);
    if (!ii_est_nul(&projet))
        for (const ii& r : ii_membres(b, &projet, A("projet", "les_represent")))
            if (meme_nom_version(b, r, A("represent", "nom"), A("represent", "version"), chemin, v))
                return CHAINE_MEME_ENSEMBLE;
    return chemin.size() > CHEMIN_MAX ? uint32_t(LISTE_NOM_TROP_LONG) : 0u;
}

int p70schemas_exec(fenetre f, fen_evt* e)
{
    const int code = int(e->w[0]);
    const int32_t id = int32_t(e->w[1]);
    const bool commande = code == EV_ITEM && (id == I_AJOUTER || id == I_SUPPRIMER);
    if (commande && id == I_AJOUTER) {
        erreur_cadre cadre(ctx());
        try {
            fen_nb_possible_verifier();
            on_error_pop(ctx(), &cadre);
        } catch (const erreur_qor& x) {
            erreur_montrer_et_continuer(cadre, x);
            return 1;
        }
        if (nouveau_schema_refuser(f)) return 1;
    }
    if (commande && id == I_SUPPRIMER) {
        std::string q = shell::liste(LISTE_AJOUT_SCHEMA, ENTREE_SUPPRIMER);
        if (dlg_alerte2(ctx(), "", q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_NON) != REP_OUI) return 1;
    }
    if (code == EV_LISTE_FRAPPE && e->w[2] && liste_get_nb(f, id) > 0) {
        fen_exec_liste_match(f, id, reinterpret_cast<const char*>(e->w[2]), &nom_local);
        /* The list field takes the row now selected as its choice. */
        fen_evt choix = *e;
        choix.w[0] = EV_LISTE_SELECTION;
        ecran_page_exec(f, &choix);
        return 1;
    }
    int r = ecran_page_exec(f, e);
    if (commande)
        if (bd_base* b = ecran_db_get(f)) bd_log_reset(b);
    return r;
}
