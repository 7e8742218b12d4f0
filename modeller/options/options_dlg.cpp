/*
** modeller/options/options_dlg.cpp  --  the Options sheet, its page table, and preferences for new diagrams
**
** The sheet edits one representation inside one named transaction per OK
** or Apply; a repository error at its end goes to the error handler and,
** when handled, keeps the sheet open with its pages as the user left them.
** The same preference numbers that Save writes are applied to every new
** diagram through callbacks registered with the preference store; they are
** registered again after every sheet, since Save may have created entries
** that did not exist before.
**
** Interface (options.h):  options_dlg, options_pages, options_preferences_installer,
**     option_preference_appliquer, schema_notation_appliquer, options_page_fenetre,
**     options_page_de (options_int.h)
*/
#include "modeller/options/options_int.h"

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "repository/store/data_base.h"

#include <cstdlib>
#include <cstring>

namespace {

// Runs the modal Options sheet and carries saved preferences into new diagrams. options_dlg fills
// six rows, each pairing a dialog with its handlers, and wraps them in onglet pages whose
// callbacks receive the row as data. debut and fin bracket the sheet's writes in one repository
// transaction. Apart from the sheet, options_preferences_installer registers callbacks by
// preference number; a callback resolves its message to a representation and that representation's
// diagram through cible, then writes the value held in the message's text to one of them.
constexpr uint32_t LISTE_FEUILLE = 9015;

/* The sheet being shown (one at a time: it is modal). */
onglet_descripteur* g_feuille = nullptr;

/* ---- the pages' handlers over the row tables ---- */

void feuille_assurer(options_page_rec* p)
{
    // The flag makes the block be read from the repository once. A second read would replace
    // values the user has edited but not yet applied; liberer_page clears the flag.
    if (p->feuille_construite) return;
    options_feuille_bloc_creer(p->f, &p->feuille);
    p->feuille_construite = true;
}

int feuille_appliquer(options_page_rec* p)
{
    // The handler does not rely on the page's window having built the block. Without this call,
    // applying a page that was never opened would write an empty block over the diagram's values.
    feuille_assurer(p);
    options_feuille_appliquer(p->f, &p->feuille);
    return 1;
}

int feuille_sauver(options_page_rec* p)
{
    feuille_assurer(p);
    options_feuille_sauver(&p->feuille);
    return 1;
}

int feuille_charger(options_page_rec* p, fenetre page)
{
    feuille_assurer(p);
    options_feuille_charger(&p->feuille);
    // With a window, EV_ACTIVER is sent by hand so that the page refreshes its items from the
    // loaded block. Without one only the block changes, and EV_CREER shows it later.
    if (page) {
        fen_evt e;
        e.w[0] = EV_ACTIVER;
        fm_send(page, &e);
    }
    return 1;
}

void ligne_poser(options_page_rec* p, int32_t dialogue, fen_proc proc, int (*appliquer)(options_page_rec*),
                 int (*sauver)(options_page_rec*), int (*charger)(options_page_rec*, fenetre))
{
    p->dialogue = dialogue;
    p->proc = proc;
    p->appliquer = appliquer;
    // Cleared here, so a row that owns pictures or a font block must set liberer after this call,
    // as options_dlg does for rows 1 to 3.
    p->liberer = nullptr;
    p->sauver = sauver;
    p->charger = charger;
}

/* The onglet handlers, given the row as their data. */
int ok_page(void* d)
{
    auto* p = static_cast<options_page_rec*>(d);
    // A row without a handler answers 1, the same as a handler that succeeded.
    return p->appliquer ? p->appliquer(p) : 1;
}
// Both go through one path, so a page cannot write one thing on OK and another on Apply.
int appliquer_page(void* d) { return ok_page(d); }
int sauver_page(void* d)
{
    auto* p = static_cast<options_page_rec*>(d);
    return p->sauver ? p->sauver(p) : 1;
}
int charger_page(void* d, fenetre page)
{
    auto* p = static_cast<options_page_rec*>(d);
    return p->charger ? p->charger(p, page) : 1;
}
void liberer_page(void* d)
{
    auto* p = static_cast<options_page_rec*>(d);
    // The row's own handler runs first, while the row still holds what it must free. Clearing the
    // flag afterwards makes a later use read the block afresh.
    if (p->liberer) p->liberer(p);
    p->bloc = options_bloc{};
    p->feuille_construite = false;
}

/* The sheet's transaction. */
using transaction_feuille = options_feuille_etat;

int debut(void* a)
{
    bd_log_debut_nommer(static_cast<transaction_feuille*>(a)->base, nullptr);
    return 1;
}

// Closes the transaction that debut opened on the same base, and answers 1 when that succeeds. The
// error frame is a local, so it is popped on both paths before the function goes on.
int fin(void* a)
{
    contexte_module* c = opt::ctx();
    bd_base* base = static_cast<transaction_feuille*>(a)->base;
    erreur_cadre cadre(c);
    try {
        bd_log_fin2(base, 0);
        on_error_pop(c, &cadre);
        return 1;
    } catch (const erreur_qor& e) {
        on_error_pop(c, &cadre);
        // An error that process_db_error declines is thrown on to the caller; a handled one
        // becomes the answer 0.
        if (!process_db_error(e.code, nullptr)) throw;
        cadre.remettre();
        return 0;
    }
}

/* ---- preferences applied to new diagrams ---- */

bd_base* base_courante() { return data_base_courante(opt::ctx()); }

/* The representation and its diagram of a message, false when it names none. */
bool cible(const prefs_message* m, bd_base* base, ii* repres, ii* diagramme)
{
    // The tests run left to right, so m and m->projet are known to be set before they are read.
    if (!base || !m || m->code != 3 || !m->projet || ii_est_nul(m->projet)) return false;
    if (ii_to_pmcomp(base, m->projet->objet) != dg::comp("repres_velq")) return false;
    *repres = *m->projet;
    // The null test covers a join that yields no diagram, so a caller that gets true holds two
    // usable identifiers.
    return bdut_join(base, repres, dg::attr("repres_velq", "les_diagramme"), diagramme) && !ii_est_nul(diagramme);
}

const char* texte_de(const prefs_message* m)
{
    if (!m->valeur) return nullptr;
    const char* t = static_cast<const char*>(mm_ptr(opt::ctx(), m->valeur));
    // The text must end inside its own block, because callers treat it as a C string. Four bytes
    // holding "ab", a zero and "x" are accepted as "ab"; four bytes "abcd" give null.
    return t && std::memchr(t, 0, mm_get_size(opt::ctx(), m->valeur)) ? t : nullptr;
}

/* Writes `texte` into the attribute with the attribute's own conversion; false when it does not convert. */
bool ecrire_texte(bd_base* base, const ii* occ, const meta_attr* a, const char* texte)
{
    bd_valeur v{};
    v.type = a->pmtype;
    /* The conversion answers 0 when the text is a value of the type. */
    if (from_str(opt::ctx(), bd_val(&v), a->pmtype, texte) != 0) return false;
    bdut_modifier(base, occ, a, &v);
    return true;
}

// Answers 1 once a row carries the number, even when its attribute is missing or the text does not
// convert. 0 means no target, no text or no such row.
int appliquer_table(uint32_t numero, prefs_message* m, const option_table* const* tables, size_t nb)
{
    bd_base* base = base_courante();
    ii repres{}, diagramme{};
    if (!cible(m, base, &repres, &diagramme)) return 0;
    const char* texte = texte_de(m);
    if (!texte) return 0;
    bool trouve = false;
    // The search goes on after a match, so rows that share a preference number all receive the
    // text.
    for (size_t k = 0; k < nb; ++k) {
        const option_table& t = *tables[k];
        for (size_t i = 0; i < t.nb; ++i) {
            const option_ligne& l = t.lignes[i];
            if (l.pref != numero) continue;
            trouve = true;
            const meta_attr* a = opt::attribut(l);
            if (!a) continue;
            // The row's component picks the occurrence: repres_velq goes to the representation,
            // any other name to the diagram.
            const bool du_repres = std::strcmp(l.comp, "repres_velq") == 0;
            ecrire_texte(base, du_repres ? &repres : &diagramme, a, texte);
        }
    }
    return trouve ? 1 : 0;
}

// A callback gets only the number and the message, so the tables are fixed here. They must be the
// ones options_preferences_installer registers with this function, or a number would find no row.
void rappel_affichage(uint32_t n, prefs_message* m)
{
    const option_table* t[] = {&TABLE_AFFICHAGE, &TABLE_LIBELLES};
    appliquer_table(n, m, t, 2);
}
void rappel_divers(uint32_t n, prefs_message* m)
{
    const option_table* t[] = {&TABLE_DIVERS};
    appliquer_table(n, m, t, 1);
}
void rappel_notation(uint32_t n, prefs_message* m)
{
    const option_table* t[] = {&TABLE_NOTATION, &TABLE_SYMBOLES};
    appliquer_table(n, m, t, 2);
}

/* Preferences 30 to 36: the grid lengths are texts in the unit of preference 32. */
void rappel_feuille(uint32_t n, prefs_message* m)
{
    bd_base* base = base_courante();
    ii repres{}, diagramme{};
    if (!cible(m, base, &repres, &diagramme)) return;
    const char* texte = texte_de(m);
    if (!texte) return;
    // Indexed by n - PREF_PAGES_MONTRE, so the order follows the preference numbers: 35 gives
    // offset 5, grille_active. The null entries are the unit and the two grid lengths, which are
    // handled before the lookup.
    static const char* const ATTRS[] = {"page_montre", "no_page_pos", nullptr, nullptr, nullptr, "grille_active",
                                        "grille_montre"};
    if (n == PREF_UNITE) {
        ecrire_texte(base, &repres, dg::attr("repres_velq", "unite_mesure"), texte);
        return;
    }
    if (n == PREF_GRILLE_TEXTE_X || n == PREF_GRILLE_TEXTE_Y) {
        char* bout = nullptr;
        const double d = std::strtod(texte, &bout);
        // A text that does not start with a number leaves the grid as it is.
        if (bout == texte) return;
        // The length was saved in the saved unit, so the unit comes from the store and not from
        // the representation. Any value but UNITE_POUCE counts as UNITE_CM.
        uint32_t unite = UNITE_CM;
        prefs_lire(PREF_UDINT, PREF_UNITE, &unite, sizeof unite);
        bool plafonne = false;
        const int32_t u = grille_saisir(d, unite == UNITE_POUCE ? UNITE_POUCE : UNITE_CM, &plafonne);
        if (u <= 0) return;
        // Each axis has its own preference, so the present pair is read, one half replaced and the
        // pair written back; otherwise setting X would lose Y. A length under GRILLE_MIN is raised
        // to it.
        point g{1000, 1000};
        dg::lire_point(base, &diagramme, dg::ad("grille"), &g);
        (n == PREF_GRILLE_TEXTE_X ? g.x : g.y) = std::max(u, int32_t(GRILLE_MIN));
        dg::ecrire_point(base, &diagramme, dg::ad("grille"), g);
        return;
    }
    if (n >= PREF_PAGES_MONTRE && n <= PREF_GRILLE_MONTRE && ATTRS[n - PREF_PAGES_MONTRE])
        ecrire_texte(base, &diagramme, dg::ad(ATTRS[n - PREF_PAGES_MONTRE]), texte);
}

/* Fonts and prefixes of new diagrams (10199, Align Column Prefixes, names no entry and gets no callback). */
void rappel_fontes(uint32_t n, prefs_message* m)
{
    bd_base* base = base_courante();
    ii repres{}, diagramme{};
    if (!cible(m, base, &repres, &diagramme)) return;
    if (const char* texte = texte_de(m)) options_fontes_rappel(n, base, &repres, &diagramme, texte);
}

void tables_installer(const option_table& t, prefs_rappel r)
{
    // A row needs both a number to register under and an attribute to write.
    for (size_t i = 0; i < t.nb; ++i)
        if (t.lignes[i].pref && t.lignes[i].attr) prefs_rappel_set(t.lignes[i].pref, r);
}

}  // namespace

const options_page* options_pages(uint32_t* nb)
{
    /* Display, Sheet, Fonts, Prefixes, Notation, Misc. */
    static const options_page pages[OPT_NB_PAGES] = {{DLG_OPT_AFFICHAGE, 0}, {DLG_OPT_FEUILLE, 0},
                                                     {DLG_OPT_FONTES, 0},    {DLG_OPT_PREFIXES, 0},
                                                     {DLG_OPT_NOTATION, 0},  {DLG_OPT_DIVERS, 0}};
    // nb may be null. The array is static, so the pointer stays valid and the caller must not free
    // it.
    if (nb) *nb = OPT_NB_PAGES;
    return pages;
}

int options_dlg(fen_repres* f, int32_t dialogue)
{
    contexte_module* c = opt::ctx();
    // The pages point at these rows and the descriptor points at the pages, so both arrays must
    // stay in place until onglet_do returns.
    options_page_rec lignes[OPT_NB_PAGES];
    ligne_poser(&lignes[0], DLG_OPT_AFFICHAGE, options_affichage_proc, options_affichage_appliquer,
                options_affichage_sauver, options_affichage_charger);
    ligne_poser(&lignes[1], DLG_OPT_FEUILLE, options_feuille_proc, feuille_appliquer, feuille_sauver, feuille_charger);
    lignes[1].liberer = options_feuille_liberer;
    ligne_poser(&lignes[2], DLG_OPT_FONTES, options_fontes_proc, options_fontes_appliquer, options_fontes_sauver,
                options_fontes_charger);
    lignes[2].liberer = options_fontes_liberer;
    // Fonts and Prefixes share their apply and free handlers; each row has its own block, whose
    // mode tells the handlers what to write.
    ligne_poser(&lignes[3], DLG_OPT_PREFIXES, options_prefixes_proc, options_fontes_appliquer, options_prefixes_sauver,
                options_prefixes_charger);
    lignes[3].liberer = options_fontes_liberer;
    ligne_poser(&lignes[4], DLG_OPT_NOTATION, options_notation_proc, options_notation_appliquer,
                options_notation_sauver, options_notation_charger);
    ligne_poser(&lignes[5], DLG_OPT_DIVERS, options_divers_proc, options_divers_appliquer, options_divers_sauver,
                options_divers_charger);
    const int32_t nb = int32_t(std::size(lignes));
    onglet_page pages[std::size(lignes)];
    // A dialogue that matches no row opens the sheet on the first page.
    int32_t initiale = 0;
    for (int32_t i = 0; i < nb; ++i) {
        lignes[i].f = f;
        pages[i].dlg_id = lignes[i].dialogue;
        pages[i].proc = lignes[i].proc;
        pages[i].ok = &ok_page;
        pages[i].donnees = &lignes[i];
        pages[i].sauver = &sauver_page;
        pages[i].charger = &charger_page;
        pages[i].liberer = &liberer_page;
        if (lignes[i].dialogue == dialogue) initiale = i;
    }
    // The descriptor keeps only c_str pointers, so these strings must outlive onglet_do;
    // temporaries would leave them dangling.
    std::string textes[5], titre = opt::liste(LISTE_FEUILLE, 5).substr(0, 8);
    onglet_descripteur d;
    d.ctx = c;
    d.page_initiale = initiale;
    d.nb_pages = nb;
    d.pages = pages;
    d.titre = titre.c_str();
    d.appliquer = &appliquer_page;
    transaction_feuille t;
    t.base = f->base;
    d.debut = &debut;
    d.fin = &fin;
    d.arg = &t;
    for (int i = 0; i < 5; ++i) {
        textes[i] = opt::liste(LISTE_FEUILLE, uint32_t(i));
        d.textes[i] = textes[i].c_str();
    }
    int r = 0;
    {
        // Set before onglet_do so that options_page_fenetre works while the sheet runs. The
        // restore runs on any way out of the block, an exception included, so g_feuille is not
        // left pointing at this frame.
        onglet_descripteur* avant = g_feuille;
        g_feuille = &d;
        a_la_sortie reinstaller([avant] {
            g_feuille = avant;
            options_preferences_installer();
        });
        r = onglet_do(&d, f->fenetre ? f->fenetre : 0);
    }
    // fen_existe covers a window that went away while the sheet was up.
    if (r && f->fenetre && fen_existe(f->fenetre)) fen_invalide(f->fenetre);
    return r;
}

fenetre options_page_fenetre(int32_t dialogue)
{
    // With no sheet running the answer is 0, the same as for a dialogue that is not one of its
    // pages.
    if (!g_feuille) return 0;
    for (int32_t i = 0; i < g_feuille->nb_pages; ++i)
        if (g_feuille->pages[i].dlg_id == dialogue) return onglet_page_fenetre(g_feuille, i);
    return 0;
}

void options_preferences_installer()
{
    for (uint32_t n = PREF_PAGES_MONTRE; n <= PREF_GRILLE_MONTRE; ++n) prefs_rappel_set(n, &rappel_feuille);
    tables_installer(TABLE_AFFICHAGE, &rappel_affichage);
    tables_installer(TABLE_LIBELLES, &rappel_affichage);
    tables_installer(TABLE_DIVERS, &rappel_divers);
    tables_installer(TABLE_NOTATION, &rappel_notation);
    tables_installer(TABLE_SYMBOLES, &rappel_notation);
    for (uint32_t n = 37; n <= 40; ++n) prefs_rappel_set(n, &rappel_fontes);
    for (uint32_t n = 10000; n < 10000 + FEN_NB_FONTES_1; ++n) prefs_rappel_set(n, &rappel_fontes);
    // Each category takes two numbers, an even offset for the prefix and the next for its font
    // line, hence the doubled count.
    for (uint32_t n = 10100; n < 10100 + 2 * FEN_NB_FONTES_2; ++n) prefs_rappel_set(n, &rappel_fontes);
}

// Applies a number over the five tables at once and hands back the answer the callbacks drop; a
// number in none of them gives 0.
int option_preference_appliquer(uint32_t numero, prefs_message* m)
{
    const option_table* t[] = {&TABLE_AFFICHAGE, &TABLE_LIBELLES, &TABLE_DIVERS, &TABLE_NOTATION, &TABLE_SYMBOLES};
    return appliquer_table(numero, m, t, std::size(t));
}

int schema_notation_appliquer(fen_repres* f, int numero)
{
    wait_rec attente;
    wait_init(opt::ctx(), &attente);
    // Ends the wait on any way out, an exception from the writes included.
    a_la_sortie fin_attente([&] { wait_exec(&attente, 2); });
    notation n{};
    notation_get(&n, numero);
    repres_notation_ecrire(&n, f->base, &f->diagramme);
    return 1;
}
