/*
** addins/pbuilder/pb_generer.cpp  --  the generation driver: one run of Generate...
**
** Asks what to generate, which sub-schemas become modules and where the
** output goes, reads the model through the run's query programs into the
** generation tables, then runs the phases in a fixed order: database
** script, application pass, application sources, testing data.  Everything
** the run takes (programs, lists, tables, work buffers, progress, cursor)
** is released on every path, also when a phase raises.
**
** Interface (pb_int.h):  prototype_generer, the run's options and state,
**     gen_prog, the run's lists, gen_programme_garder
*/
#include "addins/common/depot_lire.h"
#include "addins/pbuilder/pb_int.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/tr.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Runs one generation from start to end: prototype_generer reads the project's settings, asks for
// options, compiles the query programs, creates the lists and tables, then calls the phases, which
// live in other files. The options, connection texts, application name and work buffers are
// globals, filled here or by the called steps, so the order of the steps matters. Each early
// return undoes by hand what has been taken so far, and the catch block does the same for a raised
// error. The work buffers and the lists are released by local destructors instead.
int32_t gen_opt_schema, gen_opt_code, gen_opt_menu, gen_opt_test, gen_opt_regles, gen_opt_fonctions;
int32_t gen_annule;
char cnx_base[20], cnx_utilisateur[20], cnx_mot_passe[20], cnx_systeme[20];
char nom_application[31];
int16_t gen_no_instruction_cle = 1;
char* gen_tampon_tab1;
char* gen_tampon_col1;
uint32_t gen_nb_pas;
char gen_message[1024];
gen_programmes_t gen_prog;
hmem gen_cle_primaire, gen_cle_etrangere, gen_table_referencee, gen_instruction_differee, gen_table_sql,
    gen_colonne_sql, gen_reference;

namespace {

// The list holds addresses of cells, not programs. Being a function-local static, it is built at
// the first call, whichever file makes it.
std::vector<bd_programme**>& gardes()
{
    static std::vector<bd_programme**> v;
    return v;
}

}  // namespace

// The cell is read only at release, so it may be registered before or after its program is
// compiled. Registering the same cell twice keeps one entry.
void gen_programme_garder(bd_programme** cellule)
{
    for (bd_programme** c : gardes())
        if (c == cellule) return;
    gardes().push_back(cellule);
}

// Empty cells are skipped, and the list ends empty, so a second call does nothing.
void gen_programmes_garder_liberer()
{
    for (bd_programme** c : gardes()) {
        if (*c) bd_libere(g_pb.ctx, *c);
        *c = nullptr;
    }
    gardes().clear();
}

namespace {

constexpr uint32_t TAG_TAB1 = 0x54414231;   /* "TAB1" */
constexpr uint32_t TAG_COL1 = 0x434F4C31;   /* "COL1" */
constexpr uint32_t TAILLE_TAMPON = 40000;

/* The run's two work buffers, released at its end on every path. */
struct tampons {
    hmem tab1 = 0, col1 = 0;
    // May return false with the first buffer already held; the destructor then gives it back when
    // the caller returns.
    bool prendre()
    {
        tab1 = mm_alloc(g_pb.ctx, TAG_TAB1, TAILLE_TAMPON, 1);
        gen_tampon_tab1 = tab1 ? static_cast<char*>(mm_lock(g_pb.ctx, tab1)) : nullptr;
        if (!gen_tampon_tab1) return false;
        col1 = mm_alloc(g_pb.ctx, TAG_COL1, TAILLE_TAMPON, 1);
        gen_tampon_col1 = col1 ? static_cast<char*>(mm_lock(g_pb.ctx, col1)) : nullptr;
        return gen_tampon_col1 != nullptr;
    }
    // Unlocks only a block whose lock gave a pointer, then drops the reference. Clearing the
    // handles makes a repeat call harmless, which the error path relies on: it calls this before
    // the destructor does.
    void rendre()
    {
        if (tab1) {
            if (gen_tampon_tab1) mm_unlock(g_pb.ctx, tab1);
            mm_decr_refc(g_pb.ctx, tab1);
        }
        if (col1) {
            if (gen_tampon_col1) mm_unlock(g_pb.ctx, col1);
            mm_decr_refc(g_pb.ctx, col1);
        }
        tab1 = col1 = 0;
        gen_tampon_tab1 = gen_tampon_col1 = nullptr;
    }
    ~tampons() { rendre(); }
};

void message(const char* texte)
{
    // The copy matters because the pointer from texte_ligne_lire is valid only until its next
    // call.
    str_ncpy(g_pb.ctx, gen_message, texte, sizeof gen_message);
    dlg_alerte2(g_pb.ctx, "", gen_message, ALERTE_INFO, BOUTONS_OK, REP_OK);
}

void copier(char* dest, const std::string& texte, size_t taille) { str_ncpy(g_pb.ctx, dest, texte.c_str(), taille); }

/* Project characteristics: (project; out value, characteristic's name). */
template <class F>
void proprietes_projet(const ii& projet, F traiter)
{
    // Without a compiled program or a project, traiter is never called and callers keep the values
    // they set beforehand.
    if (!gen_prog.proprietes_projet || ii_est_nul(&projet)) return;
    bd_valeur valeur{}, nom{};
    bd_run_garde run(bd_exec(g_pb.base, gen_prog.proprietes_projet, const_cast<ii*>(&projet), &valeur, &nom));
    while (bd_suivant(run.get())) {
        // Both buffers are refilled for each row, so traiter must copy what it wants to keep.
        char n[31], v[82];
        copier(n, depot_valeur_texte(g_pb.ctx, nom), sizeof n);
        copier(v, depot_valeur_texte(g_pb.ctx, valeur), sizeof v);
        traiter(n, v);
    }
}

// Case-sensitive, and text after the prefix is accepted: "PB DB NAME 2" matches "PB DB NAME",
// while "PB DB" does not.
bool commence(const char* nom, const char* prefixe) { return std::strncmp(nom, prefixe, std::strlen(prefixe)) == 0; }

void cnx_lire(const ii& projet)
{
    // Cleared first so that a property absent from this project does not keep the previous run's
    // value. If several rows match one prefix, the last one read wins.
    cnx_base[0] = cnx_utilisateur[0] = cnx_mot_passe[0] = cnx_systeme[0] = 0;
    proprietes_projet(projet, [](const char* nom, const char* valeur) {
        if (commence(nom, "PB TARGET SYSTEM")) {
            str_ncpy(g_pb.ctx, cnx_systeme, valeur, sizeof cnx_systeme);
            str_upper(g_pb.ctx, cnx_systeme);
        } else if (commence(nom, "PB DB NAME")) {
            str_ncpy(g_pb.ctx, cnx_base, valeur, sizeof cnx_base);
        } else if (commence(nom, "PB USERID")) {
            str_ncpy(g_pb.ctx, cnx_utilisateur, valeur, sizeof cnx_utilisateur);
        } else if (commence(nom, "PB USERPASSWORD")) {
            str_ncpy(g_pb.ctx, cnx_mot_passe, valeur, sizeof cnx_mot_passe);
        }
    });
}

void application_nommer(const ii& projet)
{
    // Sized for nom_normaliser, which needs at least 256 bytes, although the copies below are
    // limited to 31.
    char nom[256];
    bd_valeur v = depot_valeur(g_pb.base, projet, pb_attr("projet", "nom_code"));
    if (depot_valeur_nulle(v)) copier(nom, "QOR_PB", 31);
    else copier(nom, depot_valeur_texte(g_pb.ctx, v), 31);
    // Placed after both branches: nom has its own copy of the text by now and v is not read again.
    bd_mem_incr_decr(g_pb.ctx, &v, 0);
    nom_normaliser(nom);
    copier(nom_application, nom, sizeof nom_application);
    str_lower(g_pb.ctx, nom_application);
}

void programmes_liberer()
{
    programmes_generation_liberer();
    gen_programmes_garder_liberer();
}

}  // namespace

void prototype_generer(const ii* schema)
{
    contexte_module* ctx = g_pb.ctx;
    /* 1: reset */
    gen_opt_schema = 0;
    gen_no_instruction_cle = 1;
    mots_cles_charger();
    tampons t;
    if (!t.prendre()) return;
    reglages_lire();
    // Preset to the caller's schema, because the result of the service call below is not tested.
    ii racine = *schema;
    pb_schema_racine_get(&racine, *schema);
    ii projet = depot_joindre(g_pb.base, racine, pb_attr("repres_velq", "le_projet"));
    /* 2: connection settings from the project */
    programme_projet_compiler();
    // Must follow programme_projet_compiler: with no program the reader returns silently and all
    // four settings stay empty.
    cnx_lire(projet);
    /* 3: options */
    if (!options_generation_demander(0, 0)) {
        // Lists and tables do not exist yet at this point, so the programs are all there is to
        // free by hand.
        programmes_liberer();
        return;
    }
    /* 4, 5 */
    application_nommer(projet);
    programmes_generation_compiler();
    listes_generation_creer();
    struct fin_de_run {
        // Covers the early returns below as well as errors. Declared after t, it runs before the
        // work buffers' destructor.
        ~fin_de_run() { listes_generation_liberer(); }
    } fin;
    /* 6: the guarded work */
    erreur_cadre cadre(ctx);
    // Each flag is set after its resource is taken; crochet and progres are cleared once theirs is
    // closed, so the catch block undoes only what is still open.
    bool crochet = false, progres = false;
    curseur_h sauve = 0;
    bool curseur_pris = false;
    try {
        if (!tables_generation_allouer()) {
            tables_generation_liberer();
            programmes_liberer();
            // Every return inside the try block has to pop the frame itself, as the normal end
            // does.
            on_error_pop(ctx, &cadre);
            return;
        }
        // Opened before modules_selectionner, which puts the user's choice into the model as
        // marks.
        tr_debutt(ctx);
        crochet = true;
        curseur_get(ctx, &sauve);
        curseur_pris = true;
        curseur_set(ctx, CURSEUR_ATTENTE);
        /* 7 */
        proprietes_projet(projet, [](const char* nom, const char* valeur) {
            // 12 and 10 are the lengths of the two literals, so these are prefix tests too.
            if (std::strncmp(nom, "PB APPL NAME", 12) == 0) {
                char proprietaire[32] = "APPL";
                propriete_enregistrer(6, -1, proprietaire, nom, valeur);
            } else if (std::strncmp(nom, "PB VERSION", 10) == 0) {
                char proprietaire[32] = "VERSION";
                propriete_enregistrer(6, -1, proprietaire, nom, valeur);
            }
        });
        /* 8, 9 */
        gen_nb_pas = 1;
        domaines_capturer(projet);
        // The step total must be complete before the gauge opens. By the counts given in pb_int.h,
        // 10 tables and 2 candidates take it from 1 to 1 + 10 + 14 = 25.
        cles_primaires_lister(racine);
        /* 10 */
        int32_t nb_candidats = 0, choisi = 0;
        modules_selectionner(racine, &nb_candidats, &choisi);
        /* 11 */
        if (!((gen_opt_code && nb_candidats > 0) || gen_opt_test || gen_opt_schema)) {
            // Reached when nothing is left to produce: code counts only if there is a candidate,
            // while testing data or the schema is enough alone. The transaction is closed and the
            // cursor restored before the message waits for the user.
            tables_generation_liberer();
            programmes_liberer();
            tr_fin(ctx);
            crochet = false;
            curseur_set(ctx, sauve);
            if (nb_candidats > 0) message(texte_ligne_lire(734));
            else if (gen_annule) message(pb_liste_texte(PB_LISTE_MESSAGES, 6).c_str());
            else message(texte_ligne_lire(765));
            on_error_pop(ctx, &cadre);
            return;
        }
        /* 12 */
        char fichier[256];
        // Code takes precedence over schema, and schema over data. For "qor_pb", code with two
        // candidates proposes "qor_pb.TXT"; code with none plus schema proposes "qor_pb.SQL".
        const char* format = (gen_opt_code && nb_candidats > 0) ? "%s.TXT" : gen_opt_schema ? "%s.SQL" : "%s.DAT";
        std::snprintf(fichier, sizeof fichier, format, nom_application);
        // On confirmation fichier is overwritten with the chosen name without its extension, the
        // form passed on to the writers below.
        if (!sortie_nommer(fichier, 5)) {
            tables_generation_liberer();
            programmes_liberer();
            tr_fin(ctx);
            crochet = false;
            curseur_set(ctx, sauve);
            message(pb_liste_texte(PB_LISTE_MESSAGES, 6).c_str());
            on_error_pop(ctx, &cadre);
            return;
        }
        nom_normaliser(nom_application);
        /* 13 */
        curseur_set(ctx, CURSEUR_ATTENTE);
        progress_cmd(ctx, PROGRESS_OUVRIR, 1, 0);
        progres = true;
        progress_cmd(ctx, PROGRESS_TEXTE, texte_ligne_lire(727));
        progress_cmd(ctx, PROGRESS_JAUGE, int32_t(gen_nb_pas), progres_pas_calculer(gen_nb_pas));
        /* 14, 15 */
        cles_etrangeres_nommees_lire(racine);
        schema_tables_passe(racine);
        /* 16 */
        /* A stream file the folder refused was shown as it opened: the run goes on
        ** without it, but no success is said of it. */
        bool sortie_ouverte = false, sortie_refusee = false;
        if (gen_opt_code) {
            application_passe(racine);
            sortie_refusee = !sortie_ecrire(fichier, "", 8, 4);
            // Set even when the opening was refused, so the testing-data step does not try the
            // same file again.
            sortie_ouverte = true;
            if (nb_candidats > 0) application_generer(fichier);
        }
        /* 17: the testing data asked for go to the chosen file even when no module was generated */
        if (gen_opt_test && !sortie_ouverte) sortie_refusee = !sortie_ecrire(fichier, "", 8, 4);
        if (gen_opt_test) donnees_test_generer();
        tables_generation_liberer();
        // Also reached by a schema-only run, which made no open request before it.
        sortie_ecrire("", "", 8, 5);
        /* 18 */
        progress_cmd(ctx, PROGRESS_JAUGE_FIN);
        progress_cmd(ctx, PROGRESS_FERMER);
        progres = false;
        programmes_liberer();
        tr_fin(ctx);
        crochet = false;
        curseur_set(ctx, sauve);
        /* 19 */
        const char* fin_texte = texte_ligne_lire(726);
        // Copied because another texte_ligne_lire call may follow before the text is shown.
        std::string texte = fin_texte;
        bool dire = !sortie_refusee;
        // Candidates existed but none was chosen: this text replaces the success message, even
        // after a refused file, and setting gen_opt_code makes the test below pass.
        if (nb_candidats > 0 && !choisi) {
            texte = texte_ligne_lire(734);
            gen_opt_code = 1;
            dire = true;
        }
        if (dire && (gen_opt_code || gen_opt_schema || gen_opt_test)) message(texte.c_str());
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        if (crochet) tr_abort(ctx);
        if (progres) progress_cmd(ctx, PROGRESS_ABANDON);
        programmes_liberer();
        /* What the run left open is dropped, so an older file keeps its place. */
        sortie_abandonner();
        tables_generation_liberer();
        // Released here rather than left to the destructor, so the buffers are gone before
        // remettre is called.
        t.rendre();
        if (curseur_pris) curseur_set(ctx, sauve);
        // Keeps only the second-lowest byte of the code: 0x0512 gives 0x0500 and is displayed,
        // 0x0612 gives 0x0600 and is not.
        if ((e.code & 0xFF00) == 0x500) fic_afficher_erreur(ctx, &e);
        cadre.remettre();
    }
}
