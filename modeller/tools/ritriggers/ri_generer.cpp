/*
** modeller/tools/ritriggers/ri_generer.cpp  --  the triggers of a run, and the command
**
** Pairs of one table are taken together; for each operation the parts of
** the table's connector ends (a part template per side, operation and
** rule) are joined into one trigger, between the header and "ri_end" of
** the template file, separated by "ri_sep" and framed by the part comments.
** A part template that writes nothing contributes nothing, not even its
** separator; an operation of a table that gets no part gets no action.  An
** update trigger records the columns that fire it: the foreign key's on the
** child side, the primary key's on the parent side.  Typical load: tens of
** tables, a handful of connector ends each.
**
** Interface (ri_triggers.h):  ri_generer_exec, ri_triggers_generer, cible_a_templ_ri
** Calls:      repository/api (occurrences, transactions, template engine),
**             modeller/targethost (the catalogue), modeller/shell (errors,
**             messages, root schema), platform/base (streams, wait)
*/
#include "modeller/tools/ritriggers/ri_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

// Turns the pairs of a run into stored actions. ri_triggers_generer fills one ri_generation from
// the dialog, binds the value interface, parses the target's template file and hands over to
// ri_generer_exec, which opens the transaction and cuts the pairs into runs of one table.
// table_generer builds one text per operation, and trigger_enregistrer names, stores and reports
// it. The ri_generation is the shared state: it is also the user value of the templates, so its
// fields must be set before a template runs.
contexte_module* ctx() { return qor_ctx(); }

cpt::ref_comp ACTION{"action"}, ACTION_COL{"action_col"}, PROCEDURE{"procedure"};
cpt::ref_attr S_SGBD{"repres_velq", "le_sgbd"}, SG_ID{"sgbd", "id"}, S_CATEG{"repres_velq", "les_categ_action"},
    S_PROCEDURES{"repres_velq", "les_procedure"};
cpt::ref_attr T_CODE{"table", "nom_code"}, T_NOM{"table", "nom"}, T_ACTIONS{"table", "les_action"},
    T_CLES{"table", "les_combinaison"};
cpt::ref_attr D_ENFANT{"direction", "est_enfant"}, D_OPPOSEE{"direction", "le_direction_src"},
    D_CLES{"direction", "les_combinaison"}, D_AJOUT{"direction", "regle_ajout"}, D_MODIF{"direction", "regle_modif"},
    D_EFFACE{"direction", "regle_effacmt"};
cpt::ref_attr K_CATEGORIE{"combinaison", "categorie"}, K_NO{"combinaison", "no_cle"},
    K_MEMBRES{"combinaison", "les_comb_coln"}, M_COLONNE{"comb_coln", "le_colonne"}, C_ACTIONS{"colonne", "les_action_col"};
cpt::ref_attr A_SCHEMA{"action", "le_repres_velq"}, A_TABLE{"action", "le_table"}, A_NOM{"action", "nom"},
    A_CODE{"action", "nom_code"}, A_DEFINITION{"action", "definition"}, A_CATEG{"action", "le_categ_action"};
cpt::ref_attr AC_SCHEMA{"action_col", "le_repres_velq"}, AC_COLONNE{"action_col", "le_colonne"},
    AC_ACTION{"action_col", "le_action"};
cpt::ref_attr CA_CATEGORIE{"categ_action", "categorie"};
cpt::ref_attr P_NOM{"procedure", "nom"}, P_CODE{"procedure", "nom_code"}, P_SCHEMA{"procedure", "le_repres_velq"},
    P_DEFINITION{"procedure", "definition"};

// One operation's constants: `mot` goes to the part comment, `entete` is the header template,
// `prefixe` starts the trigger's name, `categorie` is matched against the root schema's action
// categories, `regle` is the direction's rule attribute and `abrege` goes into the part template
// names.
struct operation_ligne {
    const char* mot;
    const char* entete;
    const char* prefixe;
    uint32_t categorie;
    const cpt::ref_attr* regle;
    const char* abrege;
};
// The row index is stored in g->operation and tested as `j == 1` for UPDATE, so the order of the
// rows matters. The category numbers follow an order of their own: 2, 1, 3.
const operation_ligne OPERATIONS[3] = {
    {"INSERT", "ri_ins_header", "i_", 2, &D_AJOUT, "ins"},
    {"UPDATE", "ri_upd_header", "u_", 1, &D_MODIF, "upd"},
    {"DELETE", "ri_del_header", "d_", 3, &D_EFFACE, "del"},
};
// REGLES and SUFFIXES are read with the same index: a rule "SET NULL" is found at 2 and gives the
// suffix "setn".
const char* const REGLES[4] = {"RESTRICT", "CASCADE", "SET NULL", "NOT ALLOWED"};
const char* const SUFFIXES[4] = {"res", "cas", "setn", "na"};

// Both the null flag and a zero memory handle count as null and give an empty string; `nul` lets
// the caller tell that from an empty text.
std::string texte(bd_base* base, const ii& occ, const meta_attr* a, bool* nul = nullptr)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    std::string t;
    bool est_nul = (v.flags & BD_VAL_NUL) != 0;
    if (!est_nul) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) t = static_cast<const char*>(mm_ptr(base->ctx, h));
        else est_nul = true;
    }
    // The read took a reference on the value; it is given back once the characters have been
    // copied into `t`.
    bd_mem_incr_decr(base->ctx, &v, 0);
    if (nul) *nul = est_nul;
    return t;
}

void texte_ecrire(bd_base* base, const ii& occ, const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    // A text that cannot be converted to the attribute's type is written as null.
    if (from_str(ctx(), bd_val(&v), v.type, t.c_str()) != 0) v.flags = BD_VAL_NUL;
    bdut_modifier(base, &occ, a, &v);
}

/* One template's text for an occurrence, through a memory stream of its own. */
std::string executer(ri_generation* g, const char* nom, const ii& occ, std::vector<const char*> parametres = {})
{
    es_flux f{};
    if (es_ouvrir2(ctx(), nullptr, &f, ES_MEMOIRE, 0, nullptr, nullptr) != 0) raise_erreur_avec_msg(ctx(), 1027);
    // The returned string is built before the local guards run, so the stream can be dropped on a
    // normal return as well as on an exception.
    a_la_sortie fermer([&] { es_abandonner(ctx(), &f); });
    ii x = occ;
    templ_exec_v(&g->moteur, &f, nom, g->base, &x, 0, g, int32_t(parametres.size()), parametres.data());
    return es_get_texte(&f);
}

// The first key of the direction with that category; `cle` is left untouched when there is none. A
// null category does not match.
bool cle_de_genre(bd_base* base, const ii& direction, uint32_t genre, ii* cle)
{
    for (const ii& k : ii_membres(base, &direction, D_CLES())) {
        bool nul = false;
        if (cpt::lire_entier(base, &k, K_CATEGORIE(), &nul) == genre && !nul) {
            *cle = k;
            return true;
        }
    }
    return false;
}

// The primary key is the key with category 0 and number 0. Both null flags are tested so that an
// unset value does not pass for 0.
bool primaire(bd_base* base, const ii& table, ii* cle)
{
    for (const ii& k : ii_membres(base, &table, T_CLES())) {
        bool nul_c = false, nul_n = false;
        if (cpt::lire_entier(base, &k, K_CATEGORIE(), &nul_c) == 0 && !nul_c &&
            cpt::lire_entier(base, &k, K_NO(), &nul_n) == 0 && !nul_n) {
            *cle = k;
            return true;
        }
    }
    return false;
}

// Links the action to each column of the key, once per column. One trigger may come here several
// times: a parent table referenced by two children passes its primary key twice, and the second
// pass adds nothing.
void colonnes_declencheuses(ri_generation* g, const ii& action, const ii& cle)
{
    for (const ii& mb : ii_membres(g->base, &cle, K_MEMBRES())) {
        ii col{};
        if (!cpt::lien(g->base, &mb, M_COLONNE(), &col)) continue;
        bool deja = false;
        for (const ii& ac : ii_membres(g->base, &col, C_ACTIONS())) {
            ii a{};
            // Same action means same object number; links to other actions of the column do not
            // count.
            if (cpt::lien(g->base, &ac, AC_ACTION(), &a) && a.objet == action.objet) deja = true;
        }
        if (deja) continue;
        ii ac{};
        bdut_add(g->base, &ac, ACTION_COL());
        cpt::ecrire_lien(g->base, &ac, AC_SCHEMA(), &g->schema);
        cpt::ecrire_lien(g->base, &ac, AC_COLONNE(), &col);
        cpt::ecrire_lien(g->base, &ac, AC_ACTION(), &action);
    }
}

/* The prefix and the table's coded name, free among the table's actions. */
std::string nom_unique(ri_generation* g, const ii& table, const char* prefixe)
{
    // With prefix "i_" and table code "EMP" the name is "i_EMP"; if that is taken, "i_EMP_1", then
    // "i_EMP_2". Names are compared exactly, and against this table's actions alone.
    std::set<std::string> pris;
    for (const ii& a : ii_membres(g->base, &table, T_ACTIONS())) pris.insert(texte(g->base, a, A_CODE()));
    std::string base = std::string(prefixe) + texte(g->base, table, T_CODE());
    std::string nom = base;
    for (int n = 1; pris.count(nom); ++n) nom = base + "_" + std::to_string(n);
    return nom;
}

/* The error-message procedure, once per schema name; an existing one is never overwritten. */
void procedure_erreurs(ri_generation* g)
{
    if (!templ_exists(&g->moteur, "ri_proc_msg_err")) return;
    std::string t = executer(g, "ri_proc_msg_err", g->schema);
    // The text is cut at the first parenthesis, or without one at the first blank after the first
    // word. "p_err (n int)" gives the name "p_err" and the definition "(n int)", parenthesis
    // included.
    size_t p = t.find('(');
    if (p == std::string::npos) p = t.find_first_of(" \t\r\n", t.find_first_not_of(" \t\r\n"));
    std::string nom = t.substr(0, p == std::string::npos ? t.size() : p), definition = p == std::string::npos ? "" : t.substr(p);
    nom.erase(0, nom.find_first_not_of(" \t\r\n"));
    nom.erase(nom.find_last_not_of(" \t\r\n") + 1);
    // A template that writes nothing, or only blanks, leaves no name and so no procedure.
    if (nom.empty()) return;
    for (const ii& x : ii_membres(g->base, &g->schema, S_PROCEDURES()))
        if (texte(g->base, x, P_NOM()) == nom) return;
    ii proc{};
    bdut_add(g->base, &proc, PROCEDURE());
    cpt::ecrire_lien(g->base, &proc, P_SCHEMA(), &g->schema);
    texte_ecrire(g->base, proc, P_NOM(), nom);
    texte_ecrire(g->base, proc, P_CODE(), nom);
    if (!definition.empty()) texte_ecrire(g->base, proc, P_DEFINITION(), definition);
}

// Completes an action that table_generer has already added. The name is chosen first, while the
// action is not yet among the table's own, so that it is compared with the other actions only.
void trigger_enregistrer(ri_generation* g, const ii& table, const ii& action, const operation_ligne& op,
                         const std::string& definition)
{
    std::string nom = nom_unique(g, table, op.prefixe);
    cpt::ecrire_lien(g->base, &action, A_SCHEMA(), &g->schema);
    cpt::ecrire_lien(g->base, &action, A_TABLE(), &table);
    texte_ecrire(g->base, action, A_NOM(), nom);
    texte_ecrire(g->base, action, A_CODE(), nom);
    texte_ecrire(g->base, action, A_DEFINITION(), definition);
    ii racine{};
    // The categories belong to the root schema, not to the schema of the run. Without a matching
    // one the trigger is still stored, with no category.
    if (schema_racine_get(g->base, &racine, &g->schema) >= 0 && !ii_est_nul(&racine))
        for (const ii& c : ii_membres(g->base, &racine, S_CATEG())) {
            bool nul = false;
            if (cpt::lire_entier(g->base, &c, CA_CATEGORIE(), &nul) == op.categorie && !nul) {
                cpt::ecrire_lien(g->base, &action, A_CATEG(), &c);
                break;
            }
        }
    // The first trigger of the run opens the report and adds the error procedure, so a run that
    // yields no trigger leaves neither behind.
    if (g->nb_triggers == 0) {
        std::string titre = liste_texte(ri::LISTE_RAPPORT, ri::R_TITRE);
        if (es_ouvrir2(ctx(), nullptr, &g->rapport, ES_RAPPORT, 0x2800, nullptr, titre.c_str()) != 0)
            raise_erreur_avec_msg(ctx(), 1027);
        procedure_erreurs(g);
    }
    std::string ligne = liste_texte(ri::LISTE_RAPPORT, ri::R_AJOUTE);
    bd_valeur v_nom{}, v_table{};
    bdut_consulter(g->base, &action, A_NOM(), &v_nom);
    bdut_consulter(g->base, &table, T_NOM(), &v_table);
    // The two values must outlive the formatted write below, which reads them through pointers;
    // the guard releases them even if that write raises.
    a_la_sortie liberer([&] {
        bd_mem_incr_decr(ctx(), &v_nom, 0);
        bd_mem_incr_decr(ctx(), &v_table, 0);
    });
    es_ecrire_fmt(ctx(), &g->rapport, ligne.c_str(), &v_nom, &v_table);
    ++g->nb_triggers;
}

/* The triggers of table `table` from its pairs [debut, fin). */
void table_generer(ri_generation* g, const ii& table, size_t debut, size_t fin)
{
    for (int j = 0; j < 3; ++j) {
        const operation_ligne& op = OPERATIONS[j];
        g->operation = j;
        ii action{};
        // A null action means that no connector end has qualified yet. It is created at the first
        // one that does, which keeps operations without a part out of the repository.
        action.flags = II_NUL;
        std::string definition;
        int m = 0;
        for (size_t i = debut; i < fin; ++i) {
            ii d = g->paires[i].direction;
            bool nul = false;
            std::string regle = texte(g->base, d, (*op.regle)(), &nul);
            // An end with no rule for this operation, or with a text that is not in REGLES,
            // contributes nothing; the other ends still do.
            if (nul) continue;
            int genre = -1;
            for (int k = 0; k < 4 && genre < 0; ++k)
                if (str_compare(ctx(), regle.c_str(), REGLES[k], STR_SANS_CASSE, 0) == 0) genre = k;
            if (genre < 0) continue;
            bool enfant = cpt::lire_entier(g->base, &d, D_ENFANT(), &nul) != 0 && !nul;
            // A parent end with CASCADE on DELETE gives "ri_p_del_cas", a child end with RESTRICT
            // on INSERT "ri_c_ins_res". The template file decides which combinations are
            // maintained: a name it lacks is skipped.
            std::string partie = std::string("ri_") + (enfant ? "c" : "p") + "_" + op.abrege + "_" + SUFFIXES[genre];
            if (!templ_exists(&g->moteur, partie.c_str())) continue;
            // The foreign key hangs on the child's direction. A parent end therefore goes through
            // the opposite direction, and the part templates receive the same key from both sides.
            if (!enfant) {
                ii opposee{};
                if (!cpt::lien(g->base, &d, D_OPPOSEE(), &opposee)) continue;
                d = opposee;
            }
            ii cle{};
            if (!cle_de_genre(g->base, d, 1, &cle)) continue;
            if (ii_est_nul(&action)) {
                bdut_add(g->base, &action, ACTION());
                definition = executer(g, op.entete, table);
                m = 0;
            }
            // With three ends of which the second writes nothing, the text is header, part 1,
            // separator, part 3, end, and m is 2. The separator and comment made for the second
            // end are dropped with it, and m does not move.
            std::string separateur = m > 0 ? executer(g, "ri_sep", table) : "";
            std::string commentaire = executer(g, "ri_part_cmt", cle,
                                               {enfant ? "CHILD" : "PARENT", op.mot, regle.c_str(), "VELQUOR_TRIGGER"});
            std::string texte_partie = executer(g, partie.c_str(), cle);
            if (texte_partie.empty()) continue;
            definition += separateur + commentaire + texte_partie + executer(g, "ri_part_cmtz", table, {"VELQUOR_TRIGGER_END"});
            ++m;
            if (j == 1) {
                // `cle` is the foreign key on both sides, so a parent end has to replace it with
                // the table's primary key. If the table has none, the part stays in the trigger
                // but adds no firing column.
                ii declencheuse = cle;
                if (!enfant && !primaire(g->base, table, &declencheuse)) continue;
                colonnes_declencheuses(g, action, declencheuse);
            }
        }
        if (ii_est_nul(&action)) continue;
        // An end qualified, so the action exists, but each part came out empty: the action is
        // removed again.
        if (m == 0) {
            bdut_detruire(g->base, &action);
            continue;
        }
        definition += executer(g, "ri_end", table);
        trigger_enregistrer(g, table, action, op, definition);
    }
}

}  // namespace

void ri_generer_exec(ri_generation* g)
{
    try {
        // Declared inside the try block, so an exception unwinds the transaction before the
        // handler below discards the report.
        bd_log_garde transaction(g->base, nullptr);
        // Equal tables must be adjacent. Pairs of tables A, A, B give the ranges [0, 2) and [2,
        // 3); an A after B would start a second set of triggers for A.
        for (size_t i = 0; i < g->paires.size();) {
            size_t fin = i;
            while (fin < g->paires.size() && g->paires[fin].table.objet == g->paires[i].table.objet) ++fin;
            table_generer(g, g->paires[i].table, i, fin);
            i = fin;
        }
        if (g->nb_triggers > 0) es_ecrire_fmt(ctx(), &g->rapport, liste_texte(ri::LISTE_RAPPORT, ri::R_FINI).c_str());
        transaction.fin();
    } catch (...) {
        /* The report of a run taken back is discarded. */
        if (es_est_ouvert(&g->rapport)) es_abandonner(ctx(), &g->rapport);
        throw;
    }
    // The report is closed after the transaction has ended, and only if a trigger opened it.
    if (es_est_ouvert(&g->rapport)) es_fermer2(ctx(), &g->rapport);
}

namespace {

// False when the schema has no target system or the catalogue does not know its id. Without a
// linked system `e` is not touched, so callers zero it beforehand.
bool entree_cible(bd_base* base, const ii* schema, cible_catalogue_entree* e)
{
    ii sgbd{};
    if (!cpt::lien(base, schema, S_SGBD(), &sgbd)) return false;
    return cible_trouver(e, int32_t(cpt::lire_entier(base, &sgbd, SG_ID()))) != 0;
}

}  // namespace

int cible_a_templ_ri(bd_base* base, const ii* schema)
{
    cible_catalogue_entree e{};
    return entree_cible(base, schema, &e) && e.gabarit_ri[0] ? 1 : 0;
}

void ri_triggers_generer(bd_base* base, const ii* schema)
{
    ri_generation g;
    g.base = base;
    g.schema = *schema;
    if (!ri_dlg(fen_get_top(ctx(), FEN_DOCUMENT), &g) || g.paires.empty()) return;
    if (!repi_charger(&g.interface, &g)) return;
    // Guards run in reverse order: the engine, which was given the interface, is released before
    // it.
    a_la_sortie interface([&] { repi_exit(ctx(), &g.interface); });
    cible_catalogue_entree e{};
    entree_cible(base, schema, &e);
    std::string chemin;
    // The template file is looked for beside the target's own file: for "a/b/x" and "ri.t" the
    // path is "a/b/ri.t". No target or no template name leaves the path empty, which ends in the
    // same message as a file that cannot be opened.
    if (e.fichier && e.gabarit_ri[0])
        chemin = (std::filesystem::path(fic_nom(ctx(), e.fichier)).parent_path() / e.gabarit_ri).string();
    es_flux source{};
    if (chemin.empty() || es_ouvrir2(ctx(), nullptr, &source, ES_FICHIER, ES_F_LIRE, chemin.c_str(), nullptr) != 0) {
        message_montrer(message_texte(21670, 28, e.gabarit_ri));
        return;
    }
    static const templ_rappels rappels{&ri::fonction_resoudre, nullptr, nullptr};
    int analyse = 0;
    {
        // The stream is needed for parsing alone and is dropped at the end of this block, whether
        // parsing succeeds or not.
        a_la_sortie fermer([&] { es_abandonner(ctx(), &source); });
        analyse = templ_init(ctx(), &g.moteur, &rappels, &g.interface, &source, &g);
    }
    if (!analyse) return;
    a_la_sortie moteur([&] { templ_exit(&g.moteur); });
    try {
        erreur_cadre cadre(ctx());
        wait_rec attente;
        wait_init(ctx(), &attente);
        a_la_sortie curseur([&] { wait_exec(&attente, 2); });
        ri_generer_exec(&g);
    } catch (const erreur_qor& x) {
        data_base_switch(base);
        // An error that process_db_error deals with ends the command here, without the "no
        // trigger" message; others go on to the caller.
        if (process_db_error(x.code, nullptr)) return;
        throw;
    }
    if (g.nb_triggers == 0) message_montrer(liste_texte(ri::LISTE_RAPPORT, ri::R_AUCUN));
}
