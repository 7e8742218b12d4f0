/*
** modeller/tools/names/noms_codes_generer.cpp  --  Generate > Coded Names: the record of a run, its rules and the command
**
** One record per run holds the concept rules (those in use for the
** schema's target system, and the others, whose settings are saved too),
** the dictionary, the parsed templates and the value interface they read
** through.  The settings are stored whenever the sheet closes; Generate
** then runs the generation (noms_codes_executer.cpp) in one transaction,
** one undo step.
**
** Interface (noms_codes.h):      noms_codes_generer, noms_codes_generer_fen, noms_codes_crochets_appli
** Interface (noms_codes_int.h):  noms_codes_ctx_creer, noms_codes_ctx_liberer, noms_codes_regles_charger,
**                                gabarit_noms_codes_charger, noms_codes_gabarit_fermer,
**                                noms_codes_generation_possible, noms_codes_parametres_sauver,
**                                noms_codes_schema_cible
** Calls:      regles.cpp, abreviations.cpp, the dialog, repository/api (templates, values),
**             modeller/modelfile (word delimiters), modeller/shell, modeller/targethost (repi_charger)
*/
#include "modeller/tools/names/noms_codes_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

contexte_module* ctx() { return qor_ctx(); }

/* The rules' own preferences, index for index with their lists. */
constexpr uint32_t PREFS_PROJET[] = {69, 67, 62, 71, 65, 66, 68, 63, 64, 70, 72, 73, 75};
// The position matters: entry i is the preference of row i in both LISTE_NC_DEFAUTS_SCHEMA and
// LISTE_NC_NOMS_SCHEMA. Moving an entry would attach a user's saved settings to another concept. A
// row added to the lists is ignored until it has an entry here, because regles_niveau stops at the
// shorter of the two.
constexpr uint32_t PREFS_SCHEMA[] = {10229, 10225, 10228, 10203, 10230, 10216, 10204, 10205, 10206, 10207, 10208,
                                     10209, 10210, 10211, 10212, 10218, 10202, 10213, 10200, 10201, 10220, 10227,
                                     10215, 10226, 10223, 10217, 10219, 10224, 10214, 10221, 10222};

// Needs r->schema already set, and must run before the rules are loaded, since regles_niveau
// compares each rule with r->cible. Without a schema the target becomes 0.
int cible_init(noms_codes_ctx* r)
{
    r->cible = noms_codes_schema_cible(r->base, &r->schema);
    return 1;
}

const noms_codes_crochets g_crochets{&cible_init, nullptr, &repi_charger};

// Appends one level's rules to r->regles or r->exclues without emptying them, which
// noms_codes_regles_charger does beforehand. Row i of the defaults, row i of the names and
// prefs[i] together describe one rule.
void regles_niveau(noms_codes_ctx* r, uint32_t liste_defauts, uint32_t liste_noms, const uint32_t* prefs,
                   size_t nb_prefs, uint32_t niveau, int defauts)
{
    uint32_t nb = std::min<uint32_t>(sys_get_str_nb2(ctx(), nullptr, liste_defauts), uint32_t(nb_prefs));
    for (uint32_t i = 0; i < nb; ++i) {
        noms_codes_regle regle{};
        std::string defaut = shell::liste(liste_defauts, i), noms = shell::liste(liste_noms, i);
        regle.preference = prefs[i];
        char pref[256] = {};
        // With defauts set the preference is not even read, so the saved settings stay stored but
        // have no effect. An empty preference counts as none.
        bool lu = !defauts && prefs_lire(PREF_TEXTE, regle.preference, pref, sizeof pref) == PREFS_OK && *pref;
        /* A preference that names no concept of this meta-model falls back to the default. */
        if (!(lu && noms_codes_regle_decoder_texte(r->base, &regle, pref, noms.c_str(), niveau)) &&
            !noms_codes_regle_decoder_texte(r->base, &regle, defaut.c_str(), noms.c_str(), niveau))
            continue;
        noms_codes_programme_preparer(r->base, &regle);
        // An excluded rule is kept with en_usage at 0, from the value-initialisation above, so
        // that noms_codes_parametres_sauver can still write its settings back.
        if (noms_codes_concept_exclu(r->cible, regle)) {
            r->exclues.push_back(std::move(regle));
        } else {
            regle.en_usage = 1;
            r->regles.push_back(std::move(regle));
        }
    }
}

bool schema_present(const noms_codes_ctx* r) { return !ii_est_nul(&r->schema); }

// Follows the link Linux keeps to the running executable. If it can't be read the result is empty,
// and the caller's default file name is then resolved against the current directory.
std::string dossier_programme()
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.parent_path().string();
}

// Lists the missing template names in a report. Row 15 is used as a format taking one name. When
// the report can't be opened, nothing is shown and loading goes on.
void erreurs_gabarit_montrer(const std::vector<std::string>& manquants)
{
    es_flux rapport{};
    std::string titre = liste_texte(LISTE_GABARIT_ERREURS, 1);
    if (es_ouvrir2(ctx(), nullptr, &rapport, ES_RAPPORT, 0, nullptr, titre.c_str()) != 0) return;
    std::string ligne = liste_texte(LISTE_GABARIT_ERREURS, 15);
    for (const std::string& m : manquants) es_ecrire_fmt(ctx(), &rapport, ligne.c_str(), m.c_str());
    es_fermer2(ctx(), &rapport);
}

}  // namespace

const noms_codes_crochets* noms_codes_crochets_appli() { return &g_crochets; }

// Returns 0 when there is no schema; every other failure to find an identifier gives 18, and so
// does an identifier of 0. A caller can therefore read 0 as "no schema".
uint32_t noms_codes_schema_cible(bd_base* base, const ii* schema)
{
    if (!schema || ii_est_nul(schema)) return 0;
    ii sgbd{};
    const meta_attr* lien = shell::attr_si("repres_velq", "le_sgbd");
    const meta_attr* id = shell::attr_si("sgbd", "id");
    if (!lien || !id || !bdut_join(base, schema, lien, &sgbd)) return 18;
    bd_valeur v{};
    bdut_consulter(base, &sgbd, id, &v);
    uint32_t n = 18;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        // Clearing n first matters for identifiers shorter than four bytes: the two bytes 2C 01
        // fill the low half on a little-endian machine and give 300, with the upper half still
        // zero. The min keeps a longer value from overrunning n.
        n = 0;
        std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
        if (v.type->longueur == 2) n &= 0xFFFF;
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    return n ? n : 18;
}

// Rebuilds both lists from scratch, so pointers or references to earlier rules are invalid
// afterwards. Nothing is written to the preferences here, even with defauts set; that waits for
// noms_codes_parametres_sauver.
void noms_codes_regles_charger(noms_codes_ctx* r, int defauts)
{
    noms_codes_regles_liberer(ctx(), &r->regles);
    noms_codes_regles_liberer(ctx(), &r->exclues);
    regles_niveau(r, LISTE_NC_DEFAUTS_PROJET, LISTE_NC_NOMS_PROJET, PREFS_PROJET, std::size(PREFS_PROJET), 1, defauts);
    if (schema_present(r))
        regles_niveau(r, LISTE_NC_DEFAUTS_SCHEMA, LISTE_NC_NOMS_SCHEMA, PREFS_SCHEMA, std::size(PREFS_SCHEMA), 0,
                      defauts);
    // This is alphabetical order by label, not the order of generation: noms_codes_executer sorts
    // its own pointers by `ordre`. Being stable, the sort leaves rules with equal labels in
    // loading order, project level first.
    std::stable_sort(r->regles.begin(), r->regles.end(), [](const noms_codes_regle& a, const noms_codes_regle& b) {
        return str_compare(ctx(), noms_codes_regle_libelle(a).c_str(), noms_codes_regle_libelle(b).c_str(),
                           STR_SANS_CASSE, 0) < 0;
    });
}

// The caller must set *cellule to null before the first call, since a non-null value selects the
// reset branch. On failure it returns 0 and *cellule stays null, so there is nothing for the
// caller to free.
int noms_codes_ctx_creer(noms_codes_ctx** cellule, bd_base* base, const ii* schema, const ii* projet,
                         const noms_codes_crochets* crochets)
{
    if (*cellule) {
        /* Default: the rules again from their defaults; the rest stays. */
        noms_codes_regles_charger(*cellule, 1);
        return 1;
    }
    auto* r = new noms_codes_ctx;
    r->base = base;
    // The pointer is kept, not the structure, so the hooks must outlive the record;
    // noms_codes_ctx_liberer still reads them.
    r->crochets = crochets;
    if (schema && !ii_est_nul(schema)) r->schema = *schema;
    else r->schema.flags = II_NUL;
    r->projet = *projet;
    // Called between setting the schema and loading the rules, because the hook may set r->cible,
    // which decides the rules that are excluded.
    if (crochets && crochets->cree) crochets->cree(r);
    noms_codes_regles_charger(r, 0);
    /* Without hooks the value interface is opened with the program's own loader. */
    int (*ouvrir)(repi*, void*) = crochets ? crochets->interface_ouvrir : &repi_charger;
    if (!ouvrir || !ouvrir(&r->interface, nullptr)) {
        noms_codes_regles_liberer(ctx(), &r->regles);
        noms_codes_regles_liberer(ctx(), &r->exclues);
        delete r;
        return 0;
    }
    r->interface_ouverte = 1;
    *cellule = r;
    // Comes after the rules and the interface, as it checks the file against r->regles and parses
    // through r->interface. Its result is ignored: a record without templates can still be used
    // for settings, and noms_codes_generation_possible then answers 0.
    gabarit_noms_codes_charger(r, 0);
    abreviations_charger(r, 0);
    r->guillemets = 0;
    return 1;
}

// The templates go before the interface they were parsed with. Clearing each flag makes a second
// call harmless.
void noms_codes_gabarit_fermer(noms_codes_ctx* r)
{
    if (r->gabarits_charges) templ_exit(&r->gabarits);
    r->gabarits_charges = 0;
    if (r->interface_ouverte) repi_exit(ctx(), &r->interface);
    r->interface_ouverte = 0;
}

// Accepts null. The `fini` hook runs while the record still exists but after its rules, templates
// and interface are gone, so it must not use them.
void noms_codes_ctx_liberer(noms_codes_ctx* r, int appeler_fini)
{
    if (!r) return;
    noms_codes_regles_liberer(ctx(), &r->regles);
    noms_codes_regles_liberer(ctx(), &r->exclues);
    noms_codes_gabarit_fermer(r);
    if (appeler_fini && r->crochets && r->crochets->fini) r->crochets->fini(r);
    delete r;
}

// Returns 0 on every path, so success shows in r->gabarits_charges, not in the result. Without
// NC_DEMANDER it tries the preferred file, then the default beside the program, and asks the user
// if neither exists.
int gabarit_noms_codes_charger(noms_codes_ctx* r, int flags)
{
    bool demander = (flags & NC_DEMANDER) != 0;
    // Keeps the caller's original request, because `demander` may turn true later when the
    // automatic choice fails.
    const bool interactif = demander;
    std::string chemin;
    std::error_code ec;
    if (!demander) {
        char pref[1024] = {};
        if (prefs_lire(PREF_TEXTE, PREF_NC_GABARIT, pref, sizeof pref) == PREFS_OK && *pref) {
            if (std::filesystem::is_regular_file(pref, ec)) chemin = pref;
            else message_montrer(message_texte(LISTE_NC_MESSAGES, NC_MSG_GABARIT, pref));
        }
        if (chemin.empty()) {
            std::string defaut = liste_texte(LISTE_NC_MESSAGES, NC_MSG_GABARIT_DEFAUT);
            std::filesystem::path p = std::filesystem::path(dossier_programme()) / defaut;
            if (std::filesystem::is_regular_file(p, ec)) {
                chemin = p.string();
            } else {
                message_montrer(message_texte(LISTE_NC_MESSAGES, NC_MSG_GABARIT, defaut.c_str()));
                demander = true;
            }
        }
    }
    // Each turn tries one file. The loop ends when opening fails, the engine refuses the file, the
    // file is complete, or an incomplete file came from an explicit request.
    for (;;) {
        fic_attr* types = fic_charger_attr2(ctx(), nullptr, LISTE_NC_TYPES_GABARIT);
        es_flux source{};
        int ouvert = es_ouvrir_avec_fa2(ctx(), nullptr, &source, ES_FICHIER, ES_F_LIRE,
                                        demander ? nullptr : chemin.c_str(), nullptr, types);
        fic_liberer_attr(ctx(), types);
        if (ouvert != 0) return 0;
        std::string nom = es_get_nom(&source);
        templ_contexte t{};
        static const templ_rappels rappels{nullptr, nullptr, nullptr};
        int analyse = 0;
        {
            a_la_sortie fermer([&] { es_abandonner(ctx(), &source); });
            analyse = templ_init(ctx(), &t, &rappels, &r->interface, &source, r);
        }
        /* The engine said what was wrong; the templates loaded before stay. */
        if (!analyse) return 0;
        std::vector<std::string> manquants;
        for (const noms_codes_regle& regle : r->regles)
            if (!templ_exists(&t, regle.gabarit)) manquants.push_back(regle.gabarit);
        if (manquants.empty()) {
            // The old templates are released only once the new file has passed every check. The
            // context is then handed over by plain assignment, so `t` must not go through
            // templ_exit on this path.
            if (r->gabarits_charges) templ_exit(&r->gabarits);
            r->gabarits = t;
            r->gabarits_charges = 1;
            r->gabarit_chemin = nom;
            prefs_ecrire(PREF_TEXTE, PREF_NC_GABARIT, nom.c_str(), 1);
            return 0;
        }
        templ_exit(&t);
        std::sort(manquants.begin(), manquants.end());
        message_montrer(message_texte(LISTE_NC_MESSAGES, NC_MSG_GABARIT, nom.c_str()));
        erreurs_gabarit_montrer(manquants);
        if (interactif) return 0;
        // At start-up an incomplete file is forgotten, so the next run won't pick it again, and
        // the next turn asks the user for another.
        prefs_supprimer(PREF_NC_GABARIT);
        demander = true;
    }
}

// Answering 1 means that templates are loaded and a rule in use is enabled. It does not promise
// names: noms_codes_executer also skips rules with no way to reach occurrences or no coded-name
// attribute.
int noms_codes_generation_possible(const noms_codes_ctx* r)
{
    if (!r->gabarits_charges) return 0;
    for (const noms_codes_regle& regle : r->regles)
        if (regle.statut != NC_DESACTIVE) return 1;
    return 0;
}

void noms_codes_parametres_sauver(noms_codes_ctx* r)
{
    prefs_ecrire(PREF_TEXTE, PREF_NC_DELIMITEURS, r->delimiteurs, 1);
    prefs_ecrire(PREF_UINT, PREF_NC_GUILLEMETS, &r->guillemets, 1);
    // The delimiters also go into the project, from where noms_codes_executer reads them back, so
    // saving must come before the run.
    wordbreaks_modele_ecrire(r->base, &r->projet, r->delimiteurs);
    for (const noms_codes_regle& regle : r->regles) noms_codes_regle_ecrire(r->base, regle);
    for (const noms_codes_regle& regle : r->exclues) noms_codes_regle_ecrire(r->base, regle);
}

void noms_codes_generer(bd_base* base, const ii* schema, const ii* projet, int annoncer,
                        const noms_codes_crochets* crochets)
{
    noms_codes_ctx* r = nullptr;
    if (!base || !projet || !noms_codes_ctx_creer(&r, base, schema, projet, crochets)) return;
    int generer = 0, resultat = 0;
    try {
        // A request for the words report closes the sheet with rapport_demande set; the report is
        // made, then the sheet is shown again on the same record, with unsaved changes intact.
        for (;;) {
            generer = noms_codes_dlg(r);
            if (!r->rapport_demande) break;
            r->rapport_demande = 0;
            mots_sans_abreviation_rapport(r);
        }
        noms_codes_parametres_sauver(r);
        if (generer) resultat = noms_codes_executer(r);
    } catch (...) {
        noms_codes_ctx_liberer(r, 0);
        throw;
    }
    // `resultat` is 1 only for a run completed without numbered names. A cancelled run gives 0, as
    // does one that shows its conflict report, so neither is announced as finished.
    if (generer && resultat && annoncer) message_montrer(shell::chaine(CHAINE_NC_FINI));
    noms_codes_ctx_liberer(r, 1);
}

void noms_codes_generer_fen(fen_repres* f)
{
    if (!f || !f->base) return;
    // f->repres may be a null identifier; noms_codes_ctx_creer then loads the project rules alone.
    noms_codes_generer(f->base, &f->repres, &f->projet, 1, noms_codes_crochets_appli());
}
