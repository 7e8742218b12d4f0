/*
** modeller/behaviour/dictionnaire/domaines.cpp  --  domains, data types, domain values, common items, user-defined fields
**
** New occurrences get their dates and the defaults that make them usable
** (whether a domain imposes its values, the next number of a value or of a
** user-defined field); a data type that imposes its length gives it to its
** domains; a domain that is no longer a user type loses its rule and its
** default.  What a domain imposes on the objects it types is kept by the
** target-system host (domaine_unif_trig), registered for domains and common
** items with the columns; the user-defined fields register it here.  Stamps
** and defaults keep away while the dictionary synchronisation runs, except
** the user-defined fields' null flag and number, which a load needs too.
**
** Interface (dictionnaire.h):  dez_obj_domaine, dez_obj_type_base, dez_obj_valeur_dom,
**     dez_obj_item_commun, dez_obj_caracter_cplt, dez_obj_val_car_cplt, dictionnaire::sequences_renumeroter
*/
#include "modeller/behaviour/dictionnaire/dictionnaire_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/targethost/cible_hote.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using dz::A;

namespace {

bool suspendue() { return dico_synchro_en_cours != 0; }
bool vivante(const trig_appel* t) { return cpt::existe(t->base, t->occurrence); }

/* ---- data types and domains ----------------------------------------------- */

void trig_type_cree(trig_appel* t)
{
    if (suspendue() || !vivante(t)) return;
    dates_estampiller(t);
    dz::booleen_si_nul(t->base, t->occurrence, A("type_base", "valeur_unif"), false);
}

void trig_domaine_cree(trig_appel* t)
{
    if (suspendue() || !vivante(t)) return;
    bd_base* b = t->base;
    const ii* d = t->occurrence;
    dates_estampiller(t);
    if (cpt::est_nul(b, d, A("domaine", "valeur_unif"))) {
        ii sgbd{};
        bool uniforme = cpt::lien(b, d, A("domaine", "le_sgbd"), &sgbd) && dz::numero_cible(b, &sgbd) == SGBD_UNIFORME;
        dz::booleen_si_nul(b, d, A("domaine", "valeur_unif"), uniforme);
    }
    dz::booleen_si_nul(b, d, A("domaine", "est_discret"), false);
}

void longueur_copier(bd_base* b, const ii* type, const ii* domaine)
{
    bool nul = false;
    uint32_t l = cpt::lire_entier(b, type, A("type_base", "longueur"), &nul);
    if (nul) cpt::ecrire_nul(b, domaine, A("domaine", "longueur"));
    else cpt::ecrire_entier(b, domaine, A("domaine", "longueur"), l);
}

/* A data type that imposes its values gives its length to its domains; a
** domain takes its type's length when the type imposes it, or when it has
** none of its own and has just been created or given that type. */
void trig_longueur(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* occ = t->occurrence;
    if (!vivante(t)) return;
    const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(b, occ->objet);
    if (c == dz::C("type_base")) {
        if (!dz::vrai(b, occ, A("type_base", "valeur_unif"))) return;
        for (const ii& d : dz::membres(b, occ, A("type_base", "les_domaine"))) longueur_copier(b, occ, &d);
        return;
    }
    ii type{};
    if (!cpt::lien(b, occ, A("domaine", "le_type_base"), &type)) return;
    if (dz::vrai(b, &type, A("type_base", "valeur_unif"))) {
        longueur_copier(b, &type, occ);
        return;
    }
    if (suspendue() || !cpt::est_nul(b, occ, A("domaine", "longueur"))) return;
    if (t->statut == BD_STATUT_CREE || t->attribut == A("domaine", "le_type_base")) longueur_copier(b, &type, occ);
}

/* The physical flags of a new domain: loads and imports too, like every
** occurrence's physical defaults. */
void trig_domaine_defauts(trig_appel* t)
{
    if (!vivante(t)) return;
    const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(t->base, t->occurrence->objet);
    if (c) descripteurs_defaut_completer(t->base, t->occurrence, c->numero, c, true);
}

/* The user type a domain stands for: its name, empty when it is none. */
bool type_utilisateur(bd_base* b, const ii* d)
{
    bool nul = false;
    std::string t = cpt::lire_texte(b, d, A("domaine", "s_user_type"), &nul);
    return !nul && !t.empty();
}

/* A domain that is no longer a user type keeps no rule nor default. */
void trig_type_utilisateur(trig_appel* t)
{
    bd_base* b = t->base;
    if (!vivante(t) || type_utilisateur(b, t->occurrence)) return;
    for (const char* lien : {"le_rule", "le_defaut"})
        if (!cpt::est_nul(b, t->occurrence, A("domaine", lien))) cpt::ecrire_nul(b, t->occurrence, A("domaine", lien));
}

/* ---- values, user-defined fields ------------------------------------------ */

void trig_valeur_creee(trig_appel* t)
{
    if (!vivante(t)) return;
    dates_estampiller(t);
    bd_base* b = t->base;
    const ii* v = t->occurrence;
    ii domaine{};
    if (!cpt::est_nul(b, v, A("valeur_dom", "sequence")) || !cpt::lien(b, v, A("valeur_dom", "le_domaine"), &domaine))
        return;
    bd_valeur n{};
    sequence_suivante_defaut(b, &domaine, A("domaine", "les_valeur_dom"), &n);
    cpt::ecrire_entier(b, v, A("valeur_dom", "sequence"), shell::entier_de(n));
}

/* The next number among the project's fields of the same concept. */
void champ_numeroter(bd_base* b, const ii* champ)
{
    const meta_attr* seq = A("caracter_cplt", "sequence");
    const meta_attr* composante = A("caracter_cplt", "no_composante");
    ii projet{};
    if (!cpt::est_nul(b, champ, seq) || !cpt::lien(b, champ, A("caracter_cplt", "le_projet"), &projet)) return;
    const uint32_t no = cpt::lire_entier(b, champ, composante);
    uint32_t dernier = 0;
    for (const ii& f : dz::membres(b, &projet, A("projet", "les_caracter_cplt"))) {
        if (f.objet == champ->objet || cpt::lire_entier(b, &f, composante) != no) continue;
        dernier = std::max(dernier, cpt::lire_entier(b, &f, seq));
    }
    if (dernier + 10 >= BD_SEQ_MAX) {
        /* The numbers ran out: the others are renumbered from 10, this one after them. */
        uint32_t n = 0;
        for (const ii& f : dz::membres(b, &projet, A("projet", "les_caracter_cplt")))
            if (f.objet != champ->objet && cpt::lire_entier(b, &f, composante) == no) cpt::ecrire_entier(b, &f, seq, n += 10);
        dernier = n;
    }
    cpt::ecrire_entier(b, champ, seq, dernier + 10);
}

void trig_champ_cree(trig_appel* t)
{
    if (!vivante(t)) return;
    dz::booleen_si_nul(t->base, t->occurrence, A("caracter_cplt", "null_poss"), true);
    champ_numeroter(t->base, t->occurrence);
}

void trig_champ_numero(trig_appel* t)
{
    if (vivante(t)) champ_numeroter(t->base, t->occurrence);
}

/* ---- answers to the screens ------------------------------------------------- */

int domaine_logique(const ii* ligne, const void*)
{
    bd_base* b = data_base_courante(qor_ctx());
    ii sgbd{};
    return cpt::lien(b, ligne, A("domaine", "le_sgbd"), &sgbd) && dz::numero_cible(b, &sgbd) == SGBD_LOGIQUE ? 1 : 0;
}

int domaine_sans_regle(const ii* ligne, const void*)
{
    bd_base* b = data_base_courante(qor_ctx());
    return type_utilisateur(b, ligne) && cpt::est_nul(b, ligne, A("domaine", "le_rule")) ? 1 : 0;
}

int domaine_sans_defaut(const ii* ligne, const void*)
{
    bd_base* b = data_base_courante(qor_ctx());
    return type_utilisateur(b, ligne) && cpt::est_nul(b, ligne, A("domaine", "le_defaut")) ? 1 : 0;
}

bool table_nommee(const lien_message* m, const char* nom)
{
    return m && m->table && m->table->nom && std::strcmp(m->table->nom, nom) == 0;
}

/* Pages 11021 and 11044 by work mode, others by the target system of the occurrence. */
int page_menu(const ii* occ, const intptr_t* message)
{
    const int32_t page = dz::page_du_message(message);
    const bool delphi = dz::mode_delphi();
    if (page == 11021) return delphi ? 1 : 0;
    if (page == 11044) return delphi ? 0 : 1;
    if (!occ || ii_est_nul(occ)) return 0;
    return cmd_cible_valide(data_base_courante(qor_ctx()), page, occ);
}

void description_ouvrir(const char* ecran, const char* table, const ii* occ)
{
    if (occ && !ii_est_nul(occ) && appli()) ecran_description_ouvrir(appli()->bureau, ecran, table, occ);
}

bool g_domaine = false, g_type = false, g_valeur = false, g_item = false, g_champ = false, g_valeur_champ = false;
bool g_champ_permanents = false;

}  // namespace

int dez_obj_type_base(const ii*, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (dz::une_fois(g_type)) {
            cpt::trig_enregistrer(0xA081, &trig_type_cree, {"type_base"});
            cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"type_base"});
            cpt::trig_enregistrer(0xF089 | BD_TRIG_SANS_VALEUR, &trig_longueur, {"type_base"},
                                  {"type_base.valeur_unif", "type_base.longueur"});
        }
        return 1;
    case COMP_FIN:
        return 1;
    default:
        return 0;
    }
}

int dez_obj_domaine(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (dz::une_fois(g_domaine)) {
            cpt::trig_enregistrer(0xA081, &trig_domaine_cree, {"domaine"});
            cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"domaine"});
            cpt::trig_enregistrer(0xA081, &trig_domaine_defauts, {"domaine"});
            cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_type_utilisateur, {}, {"domaine.s_user_type"});
            cpt::trig_enregistrer(0xF089 | BD_TRIG_SANS_VALEUR, &trig_longueur, {"domaine"},
                                  {"domaine.longueur", "domaine.le_type_base"});
        }
        return 1;
    case COMP_FIN:
        return 1;
    case COMP_PAGE: {
        if (dz::page_du_message(message) != 8227 || !occ || ii_est_nul(occ)) return 0;
        bd_base* b = data_base_courante(qor_ctx());
        ii sgbd{};
        return cpt::lien(b, occ, A("domaine", "le_sgbd"), &sgbd) && dz::numero_cible(b, &sgbd) == SGBD_LOGIQUE ? 0 : 1;
    }
    case COMP_LIEN_UN: {
        auto* m = reinterpret_cast<lien_message*>(message[1]);
        if (!table_nommee(m, "tepi_le_dom_log") || !m->descripteur) return 0;
        m->descripteur->filtre = &domaine_logique;
        m->descripteur->prog_colonnes = dz::nom_programme();
        return 0;
    }
    case COMP_LIEN_N: {
        auto* m = reinterpret_cast<lien_message*>(message[1]);
        if (!m || !m->descripteur) return 0;
        if (table_nommee(m, "t166domaine0")) m->descripteur->filtre = &domaine_sans_regle;
        else if (table_nommee(m, "t163domaine0")) m->descripteur->filtre = &domaine_sans_defaut;
        return 0;
    }
    case COMP_PAGE_MENU:
        return page_menu(occ, message);
    default:
        return 0;
    }
}

int dez_obj_valeur_dom(const ii*, intptr_t* message)
{
    if (message[0] == COMP_DEBUT && dz::une_fois(g_valeur)) {
        cpt::trig_enregistrer(0xA081, &trig_valeur_creee, {"valeur_dom"});
        cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"valeur_dom"});
    }
    return message[0] == COMP_DEBUT || message[0] == COMP_FIN ? 1 : 0;
}

int dez_obj_item_commun(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (dz::une_fois(g_item)) {
            cpt::trig_enregistrer(0xA081, &dates_estampiller, {"item_commun"});
            cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"item_commun"});
        }
        return 1;
    case COMP_FIN:
        return 1;
    case 13:
        description_ouvrir("eepi_item_commun", "tepiit_item_commun", occ);
        return 1;
    case COMP_PAGE_MENU:
        return page_menu(occ, message);
    default:
        return 0;
    }
}

int dez_obj_caracter_cplt(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        /* The null flag and the number serve loads too: registered once for good. */
        if (dz::une_fois(g_champ_permanents)) {
            cpt::trig_enregistrer(0xA081, &trig_champ_cree, {"caracter_cplt"});
            cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_champ_numero, {}, {"caracter_cplt.sequence"});
        }
        if (dz::une_fois(g_champ)) {
            cpt::trig_enregistrer(0xA081, &dates_estampiller, {"caracter_cplt"});
            cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"caracter_cplt"});
            cpt::trig_enregistrer(0xF089 | BD_TRIG_SANS_VALEUR, &domaine_unif_trig, {"caracter_cplt"},
                                  {"caracter_cplt.longueur", "caracter_cplt.nb_decimale", "caracter_cplt.le_domaine"});
        }
        return 1;
    case COMP_FIN:
        return 1;
    case COMP_PAGE: {
        /* No page opens on a field whose concept the product does not have. */
        if (!occ || ii_est_nul(occ)) return 0;
        contexte_module* ctx = qor_ctx();
        bd_base* b = data_base_courante(ctx);
        bool nul = false;
        uint32_t no = cpt::lire_entier(b, occ, A("caracter_cplt", "no_composante"), &nul);
        return !nul && bd_pmcomp_from_numero_tf(ctx, no, bd_tool_filter(ctx)) ? 0 : 1;
    }
    default:
        return 0;
    }
}

int dez_obj_val_car_cplt(const ii*, intptr_t* message)
{
    if (message[0] == COMP_DEBUT && dz::une_fois(g_valeur_champ)) {
        cpt::trig_enregistrer(0xA081, &dates_estampiller, {"val_car_cplt"});
        cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"val_car_cplt"});
    }
    return message[0] == COMP_DEBUT || message[0] == COMP_FIN ? 1 : 0;
}

namespace dictionnaire {

void sequences_renumeroter(bd_base* base, const ii* projet)
{
    const meta_attr* valeur = A("valeur_dom", "valeur");
    const meta_attr* seq = A("valeur_dom", "sequence");
    for (const ii& d : dz::membres(base, projet, A("projet", "les_domaine"))) {
        struct ligne {
            ii v;
            std::string texte;
        };
        std::vector<ligne> lignes;
        for (const ii& v : dz::membres(base, &d, A("domaine", "les_valeur_dom"))) lignes.push_back({v, cpt::lire_texte(base, &v, valeur)});
        std::stable_sort(lignes.begin(), lignes.end(),
                         [](const ligne& a, const ligne& b) { return strcasecmp(a.texte.c_str(), b.texte.c_str()) < 0; });
        uint32_t n = 0;
        for (const ligne& l : lignes) cpt::ecrire_entier(base, &l.v, seq, n += 10);
    }
}

}  // namespace dictionnaire
