/*
** modeller/workmodes/synon/synon_env.cpp  --  Synon > Set Up Environment and Synon > Relations Report
**
** Set Up Environment binds a project and its schema to the Synon/2E target
** system: the system's definition, the work mode's four user-defined fields,
** the notation and its font, and the "S/2E DATA TYPE" values of the data
** types the definition brought; one transaction, one Undo.  The Relations
** Report writes, for every connector of the schema, the file-to-file
** relation it stands for in the outside tool's words.  (Generate Domains
** lives with the common-item tools, modeller/tools/names/.)
**
** Interface (synon.h):  relations_rapport, synon_env_installer, synon_env_preparer
** Calls:  repository/api, modeller/targethost (installation, base types), modeller/options
**         (notation), modeller/diagram (fonts), modeller/shell, platform/base (streams, alerts)
*/
#include "modeller/workmodes/synon/synon_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/options/options.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

using namespace syn;

namespace {

// These are positions in string lists, so they must follow the lists' order. Entries 7 to 10 fill
// mots[0] to mots[3] in rapport_ecrire, and 13 and 14 are line formats. FIN_ENV indexes a
// different list, SYN_LISTE_FIN.
enum : uint32_t {
    RAP_TITRE_INVALIDE = 0, RAP_QUESTION_INVALIDE = 1, RAP_INVITE = 2, RAP_DEFAUT = 3, RAP_FINI = 4, RAP_ENTETE = 5,
    RAP_REFERE = 7, RAP_POSSEDE = 8, RAP_ETENDU = 9, RAP_INCLUT = 10, RAP_LIGNE = 13, RAP_LIGNE_ETENDU = 14,
    FIN_ENV = 2,
    /* The type field of a base type's default values. */
    CHAMP_TYPE_DONNEES = static_cast<uint32_t>(-1000),
};

// The value -1 gives "N"; 5 gives "5".
std::string maximum_texte(int32_t m) { return m == -1 ? std::string("N") : std::to_string(m); }

/* The wording of a connector's relation. */
std::string relation_libelle(bd_base* base, const synon_relation_faits& r, const std::string mots[4])
{
    // A child maximum of 1 is decided from the direction alone, without the connectivity kind. The
    // derive_tout test comes first, so it wins even when the direction is in the primary key.
    if (r.enfant_max == 1) {
        const ii& d = r.enfant_direction;
        if (vrai(base, d, A("direction", "derive_tout"))) return mots[3];
        if (r.enfant_min == 1 && direction_dans_cle_primaire(base, d)) return mots[1];
        return mots[0];
    }
    // Kind 0, an unknown connectivity code, falls to the default and gets mots[3].
    switch (r.genre) {
    case 5: return mots[1];
    case 6: return mots[2];
    case 7: return mots[0];
    default: return mots[3];
    }
}

void rapport_ecrire(bd_base* base, es_flux* flux, const ii& schema)
{
    // The order of this array is what relation_libelle relies on when it answers by index.
    const std::string mots[4] = {liste(SYN_LISTE_RAPPORT, RAP_REFERE).substr(0, 20),
                                 liste(SYN_LISTE_RAPPORT, RAP_POSSEDE).substr(0, 20),
                                 liste(SYN_LISTE_RAPPORT, RAP_ETENDU).substr(0, 20),
                                 liste(SYN_LISTE_RAPPORT, RAP_INCLUT).substr(0, 20)};
    const std::string entete = liste(SYN_LISTE_RAPPORT, RAP_ENTETE);
    es_ecrire_fmt(ctx(), flux, "%0$n$n", entete.c_str());
    const std::string ligne = liste(SYN_LISTE_RAPPORT, RAP_LIGNE);
    const std::string ligne_etendu = liste(SYN_LISTE_RAPPORT, RAP_LIGNE_ETENDU);
    for (const ii& c : membres(base, schema, A("repres_velq", "les_connecteur"))) {
        synon_relation_faits r;
        // This needs the connectivity table, which relations_rapport loads before calling. The
        // null last argument means that choices are not collected.
        connecteur_relation_lire(base, &r, &c, A("table", "nom"), nullptr);
        const std::string w = relation_libelle(base, r, mots);
        bd_valeur p{}, e{};
        valeur_ident_set(&p, r.parent_nom.c_str());
        valeur_ident_set(&e, r.enfant_nom.c_str());
        const std::string pmax = maximum_texte(r.parent_max), emax = maximum_texte(r.enfant_max);
        try {
            // Minimums are passed by address as numbers, but maximums go in as text because one of
            // them may be "N".
            es_ecrire_fmt(ctx(), flux, ligne.c_str(), &p, &r.parent_min, pmax.c_str(), &r.enfant_min, emax.c_str(), &e,
                          w.c_str());
            es_ecrire_fmt(ctx(), flux, "$n $n");
            // The relation is recognised by comparing its words, so entries 8 to 10 of the list
            // must stay different from one another within their first 20 characters. When the
            // parent's maximum is also 1, a second line with mots[2] follows; otherwise a line end
            // takes its place.
            if (w == mots[1] && r.parent_max == 1)
                es_ecrire_fmt(ctx(), flux, ligne_etendu.c_str(), &p, &e, mots[2].c_str());
            else
                es_ecrire_fmt(ctx(), flux, "$n");
        } catch (...) {
            // Both values are given up here as well as on the normal path, so a failed write does
            // not leave them held.
            bd_mem_incr_decr(base->ctx, &p, 0);
            bd_mem_incr_decr(base->ctx, &e, 0);
            throw;
        }
        bd_mem_incr_decr(base->ctx, &p, 0);
        bd_mem_incr_decr(base->ctx, &e, 0);
    }
}

}  // namespace

void relations_rapport(fen_repres* f)
{
    bd_base* base = f->base;
    const ii schema = f->repres;
    bool nul = true;
    const uint32_t valide = entier(base, schema, A("repres_velq", "s_est_valide_ga"), &nul);
    // A null validity counts as not valid. Answering No leaves before the table is loaded or the
    // output is opened.
    if (nul || valide == 0) {
        const std::string titre = liste(SYN_LISTE_RAPPORT, RAP_TITRE_INVALIDE);
        const std::string question = liste(SYN_LISTE_RAPPORT, RAP_QUESTION_INVALIDE);
        if (dlg_alerte2(ctx(), titre.c_str(), question.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) != REP_OUI)
            return;
    }
    connectivites_charger();
    // The guards cover every later exit, including a refused file and an exception. They run in
    // reverse order, the wait cursor's first and then the table's release, which balances the load
    // above.
    a_la_sortie liberer([] { connectivites_liberer(); });
    wait_rec attente;
    wait_init(ctx(), &attente);
    a_la_sortie curseur([&] { wait_exec(&attente, 2); });
    es_flux flux{};
    const std::string invite = liste(SYN_LISTE_RAPPORT, RAP_INVITE);
    const std::string defaut = liste(SYN_LISTE_RAPPORT, RAP_DEFAUT);
    if (es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_DEMANDER, defaut.c_str(), invite.c_str()) != 0) return;
    try {
        rapport_ecrire(base, &flux, schema);
    } catch (...) {
        // A report that failed part way is abandoned, not closed as if it were complete, and the
        // error goes on to the caller.
        es_abandonner(ctx(), &flux);
        throw;
    }
    // This is the guard's own call made early, so that it comes before the closing message; the
    // guard repeats it on the way out.
    wait_exec(&attente, 2);
    if (es_fermer2(ctx(), &flux) == ES_FERME) message_montrer(liste(SYN_LISTE_RAPPORT, RAP_FINI));
}

/* ---- Set Up Environment ---------------------------------------------------------------- */

namespace {

void champs_creer(bd_base* base, const ii& projet)
{
    // Entry 0 of the list is the number of fields, and pairs of name and component number follow:
    // field i = 0 uses entries 1 and 2, field i = 2 uses 5 and 6. An unreadable count adds
    // nothing.
    uint32_t nb = 0;
    if (str_to_uint(ctx(), &nb, liste(SYN_LISTE_CHAMPS, 0).c_str()) != 0) return;
    const std::vector<ii> existants = membres(base, projet, A("projet", "les_caracter_cplt"));
    std::vector<std::pair<std::string, uint32_t>> deja;
    for (const ii& c : existants) {
        bool n = true;
        const uint32_t numero = entier(base, c, A("caracter_cplt", "no_composante"), &n);
        if (!n) deja.emplace_back(texte(base, c, A("caracter_cplt", "nom")), numero);
    }
    for (uint32_t i = 0; i < nb; ++i) {
        const std::string nom = liste(SYN_LISTE_CHAMPS, 1 + 2 * i);
        uint32_t numero = 0;
        if (str_to_uint(ctx(), &numero, liste(SYN_LISTE_CHAMPS, 2 + 2 * i).c_str()) != 0) continue;
        // Name and number must both match, so the same name may exist for two components. This is
        // what lets the command run again on a project without doubling its fields.
        const bool present = std::any_of(deja.begin(), deja.end(),
                                         [&](const auto& d) { return d.second == numero && egaux(d.first, nom); });
        if (present) continue;
        ii c{};
        bdut_add(base, &c, C("caracter_cplt"));
        texte_poser(base, c, A("caracter_cplt", "nom"), nom);
        entier_poser(base, c, A("caracter_cplt", "no_composante"), numero);
        lier(base, c, A("caracter_cplt", "le_projet"), &projet);
        deja.emplace_back(nom, numero);
    }
}

void police_notation_poser(bd_base* base, const ii& represent)
{
    const meta_attr* a = A("represent", "fonte_not");
    fonte f{};
    fonte_attr_lire(base, &represent, a, &f);
    uint32_t nb = 0;
    if (str_to_uint(ctx(), &nb, liste(SYN_LISTE_POLICES, 0).c_str()) != 0 || nb == 0) return;
    /* The display layer draws any face it is given (it falls back on its
    ** own): the first font of the list is the one it offers. */
    const std::string nom = liste(SYN_LISTE_POLICES, 1);
    int32_t taille = 0;
    uint32_t style = 0;
    // Size and style must both convert before anything is written; otherwise the stored font stays
    // as it is.
    if (str_to_int(ctx(), &taille, liste(SYN_LISTE_POLICES, 2).c_str()) != 0 ||
        str_to_uint(ctx(), &style, liste(SYN_LISTE_POLICES, 3).c_str()) != 0)
        return;
    fonte_set(&f, nom.c_str(), taille, style);
    fonte_attr_ecrire(base, &represent, a, f);
}

/* The "S/2E DATA TYPE" of the data types the installation added. */
void types_donnees_completer(bd_base* base, const ii& projet, const ii& sgbd, const std::vector<ii>& avant)
{
    hmem types = 0;
    if (!cible_ouvrir(CIBLE_SYNON, &types, SYN_LISTE_TYPES_BASE)) return;
    a_la_sortie fermer([&] { cible_fermer(types, SYN_LISTE_TYPES_BASE); });
    ii champ{};
    for (const ii& c : membres(base, projet, A("projet", "les_caracter_cplt")))
        if (entier(base, c, A("caracter_cplt", "no_composante")) == C("type_base")->numero) champ = c;
    if (ii_est_nul(&champ)) return;
    for (const ii& t : membres(base, sgbd, A("sgbd", "les_type_base"))) {
        // Types that existed before the installation are skipped, which leaves any value a user
        // gave them untouched.
        if (std::any_of(avant.begin(), avant.end(), [&](const ii& x) { return memes(x, t); })) continue;
        typ_type_ligne ligne{};
        if (!cible_type_trouver(types, texte(base, t, A("type_base", "nom")).c_str(), &ligne)) continue;
        char valeur[STR_TAILLE_VALEUR] = "";
        // The constant is held unsigned in the enum, and the cast turns it back into -1000 for the
        // call. An empty default creates no value.
        if (!cible_type_champ_trouver(&ligne, nullptr, int32_t(CHAMP_TYPE_DONNEES), valeur, sizeof valeur) || !valeur[0])
            continue;
        bd_valeur v{};
        valeur_chaine_set(&v, valeur);
        // The value was made as a plain string, so it takes the attribute's own type before it is
        // stored.
        v.type = A("val_car_cplt", "valeur")->pmtype;
        occ_index_creer_maj(base, &v, &champ, &t, &projet);
    }
}

void environnement_preparer(fen_repres* f)
{
    bd_base* base = f->base;
    ii sgbd{};
    std::vector<ii> types_avant;
    // This list must be taken before the installation, or the new types could not be told from the
    // old. When the target system is not there yet the list stays empty and every type counts as
    // new.
    if (cible_occ_trouver(CIBLE_SYNON, &f->projet, &sgbd)) types_avant = membres(base, sgbd, A("sgbd", "les_type_base"));
    if (!cible_installer(CIBLE_SYNON, &f->projet, &sgbd, 1, 1, 1, 0, 0, 0))
        raise_erreur_avec_msg(ctx(), ERR_ANNULE);
    entier_poser(base, f->repres, A("repres_velq", "s_sgbd"), uint32_t(CIBLE_SYNON));
    lier(base, f->repres, A("repres_velq", "le_sgbd"), &sgbd);
    entier_poser(base, f->repres, A("repres_velq", "s_gen_appl"), 1);
    entier_poser(base, f->repres, A("repres_velq", "s_opt_itc_col"), 1);
    // A schema without a diagram is accepted: this setting and the notation are then skipped, and
    // the rest goes on.
    if (!ii_est_nul(&f->diagramme)) entier_poser(base, f->diagramme, A("diagramme", "s_repl_colonne"), 1);
    int notation = 2;
    str_to_int(ctx(), &notation, chaine(SYN_CHAINE_NOTATION).c_str());
    if (!ii_est_nul(&f->diagramme)) schema_notation_appliquer(f, notation);
    ii represent{};
    if (lien(base, f->repres, A("repres_velq", "le_represent"), &represent)) police_notation_poser(base, represent);
    // The fields must exist before the next call, which looks up the data type field among them
    // and gives up if it is missing.
    champs_creer(base, f->projet);
    types_donnees_completer(base, f->projet, sgbd, types_avant);
}

}  // namespace

int synon_env_preparer(fen_repres* f)
{
    bd_base* base = f->base;
    // Becomes true just before the commit, so that process_db_error is offered only errors raised
    // by the commit; errors from the preparation itself are thrown on.
    bool au_commit = false;
    try {
        erreur_cadre cadre(ctx());
        bd_log_debut_nommer(base, nullptr);
        environnement_preparer(f);
        au_commit = true;
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        // The state is tested because the error may have come when no transaction was open.
        if (base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
        if (e.code == ERR_ANNULE) return 0;
        if (au_commit && process_db_error(e.code, nullptr)) return 0;
        throw;
    }
    return 1;
}

void synon_env_installer(fen_repres* f)
{
    if (synon_env_preparer(f)) message_montrer(liste(SYN_LISTE_FIN, FIN_ENV));
}
