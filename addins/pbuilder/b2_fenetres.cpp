/*
** addins/pbuilder/b2_fenetres.cpp  --  windows of query and display actions
**
** A table whose entry action holds a window statement ("WINDOW Orders(id)
** .{lines, notes}") gets, instead of its table window, the window that the
** statement opens, an action row for the statement's target, and one
** window of kind 3 for each further name its list carries.  A kind-3 window
** made by a list receives its table when its own statement is read later in
** the module.  Typical load: one statement per table of a module.
**
** The target name and gen_action_courante carry over from one statement to
** the windows of its list and to the driver's next steps for the same
** action (its fields and actions).  The target name is cleared before each
** statement, so that a statement without a window keyword never takes the
** lookup kind from the target of an earlier one.
**
** Interface (pb_int.h):  fenetre_action_ajouter, action_ajouter,
**                        fenetre_cible_ajouter, appel_genre_lire
** Calls:                 the parser (b2_action.cpp), nom_normaliser, platform/base
*/
#include "addins/pbuilder/b2_int.h"
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstring>

namespace {

/* The window name taken from the statement: at most 60 characters, in a
** buffer that nom_normaliser may work in. */
constexpr size_t CIBLE_MAX = 60;
char nom_cible[256];

contexte_module* ctx() { return g_pb.ctx; }

template <size_t N>
void copier(char (&champ)[N], const char* texte)
{
    str_ncpy(ctx(), champ, texte ? texte : "", N);
}

int32_t fenetre_du_module(const char* nom)
{
    for (int32_t i = 0, n = gen_nb(gen_fenetre); i < n; ++i) {
        gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        if (f.module == gen_module_courant && std::strcmp(f.nom, nom) == 0) return i;
    }
    return -1;
}

int32_t table_trouver(const char* nom_code)
{
    for (int32_t i = 0, n = gen_nb(gen_table); i < n; ++i)
        if (std::strcmp(gen_lire<gen_table_ligne>(gen_table, i).nom_code, nom_code) == 0) return i;
    return -1;
}

/* The action row met last, or -1 when there is none in this run yet. */
int32_t action_courante()
{
    return gen_action_courante >= 0 && gen_action_courante < gen_nb(gen_action) ? gen_action_courante : -1;
}

/* Where the window keyword ends in the statement: searched in the first 29
** characters, in upper case, starting at positions 0 to 23; -1 when absent. */
int32_t mot_fenetre_fin(const char* instruction)
{
    char tete[30] = {};
    std::strncpy(tete, instruction, 29);
    str_upper(ctx(), tete);
    for (int32_t pos = 0; pos <= 23 && tete[pos]; ++pos) {
        for (const char* mot : mots_cles_fenetre) {
            size_t l = std::strlen(mot);
            /* A form the template left empty matches nothing. */
            if (l && std::strncmp(tete + pos, mot, l) == 0) return pos + int32_t(l);
        }
    }
    return -1;
}

inline bool ouvrante_ou_blanc(char c) { return c == '(' || c == '{' || c == ' '; }

/* Copies the target name that starts at `p` into nom_cible; answers where it ended. */
const char* cible_lire(const char* p)
{
    while (*p && ouvrante_ou_blanc(*p)) ++p;
    size_t n = 0;
    while (*p && !ouvrante_ou_blanc(*p)) {
        const char* s = str_next(ctx(), p);
        size_t l = size_t(s - p);
        if (n + l > CIBLE_MAX) break;
        std::memcpy(nom_cible + n, p, l);
        n += l;
        p = s;
    }
    nom_cible[n] = 0;
    /* A name cut at 60 characters still ends the statement's name where it ends. */
    while (*p && !ouvrante_ou_blanc(*p)) p = str_next(ctx(), p);
    return p;
}

}  // namespace

int32_t appel_genre_lire(const char* texte)
{
    const char* p = texte ? texte : "";
    while (*p == ' ') ++p;
    if (b2_egal_sans_casse(nom_cible, "LUP", 3)) return 5;
    const char* ouvrante = nullptr;
    for (const char* q = p; *q; q = str_next(ctx(), q))
        if (*q == '(' || *q == '{') {
            ouvrante = q;
            break;
        }
    for (const char* q = ouvrante ? ouvrante : p; *q; q = str_next(ctx(), q)) {
        if (*q != ')' && *q != '}') continue;
        if (ouvrante && *ouvrante == '(' && *q == ')') return 1;
        if (ouvrante && *ouvrante == '{' && *q == '}') return 4;
        return 0;
    }
    return 1;
}

int32_t action_ajouter(char* cible, const char* titre, int32_t mode)
{
    nom_normaliser(cible);
    str_lower(ctx(), cible);
    for (int32_t i = 0, n = gen_nb(gen_action); i < n; ++i) {
        gen_action_ligne a = gen_lire<gen_action_ligne>(gen_action, i);
        if (a.module != gen_module_courant || std::strcmp(a.nom, cible) != 0) continue;
        if (mode != 0) a.mode = mode;
        if (titre && *titre) copier(a.titre, titre);
        gen_ecrire(gen_action, i, a);
        return i;
    }
    gen_action_ligne a{};
    a.module = gen_module_courant;
    copier(a.nom, cible);
    if (titre && *titre) {
        copier(a.titre, titre);
    } else {
        /* The name becomes the title, capitalised where it lies: the caller sees it so too. */
        if (cible[0] >= 'a' && cible[0] <= 'z') cible[0] = char(cible[0] - 'a' + 'A');
        str_ncpy(ctx(), a.titre, cible, 61);
    }
    a.mode = mode;
    return gen_ajouter(gen_action, a);
}

void fenetre_cible_ajouter(const char* nom)
{
    int32_t i = fenetre_du_module(nom);
    if (i >= 0) {
        gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        f.genre = 3;
        gen_ecrire(gen_fenetre, i, f);
        return;
    }
    gen_fenetre_ligne f{};
    f.module = gen_module_courant;
    f.action = action_courante();
    copier(f.nom, nom);
    f.table = -1;
    f.genre = 3;
    gen_ajouter(gen_fenetre, f);
}

void fenetre_action_ajouter(const char* table_nom, const char* table_nom_code, const char* description,
                            const char* racine_nom_code, int32_t mode, const char* instruction)
{
    if (!instruction || !*instruction) return;
    action_initialiser(instruction);
    if (action_analyser() != 0 || action_analyse.nb_noms == 0) return;
    const char* desc = description ? description : "";

    gen_table_courante = table_trouver(racine_nom_code ? racine_nom_code : "");
    int32_t existante = fenetre_du_module(table_nom);
    if (existante >= 0) {
        gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, existante);
        if (f.genre != 3) return;
        /* A window another statement listed: it gets its table now. */
        copier(f.table_nom_code, table_nom_code);
        copier(f.description, desc);
        f.table = gen_table_courante;
        gen_ecrire(gen_fenetre, existante, f);
        gen_action_courante = f.action;
        return;
    }

    gen_fenetre_ligne f{};
    f.module = gen_module_courant;
    copier(f.nom, table_nom);
    copier(f.table_nom_code, table_nom_code);
    copier(f.description, desc);
    f.table = gen_table_courante;
    f.mode = mode;

    nom_cible[0] = 0;
    const char* reste = instruction;
    int32_t fin_mot = mot_fenetre_fin(instruction);
    if (fin_mot >= 0) {
        reste = cible_lire(instruction + fin_mot);
        if (nom_cible[0]) gen_action_courante = action_ajouter(nom_cible, desc, mode);
    }
    f.action = action_courante();
    f.genre = appel_genre_lire(reste);
    const int32_t nb_noms_lus = action_analyse.nb_noms;
    if (f.genre == 1 && nb_noms_lus > 2) {
        f.genre = 2;
        f.nb_sous_fenetres = nb_noms_lus - 2;
    }
    gen_ajouter(gen_fenetre, f);

    if (f.genre == 2) {
        for (int32_t i = 2; i < nb_noms_lus; ++i) {
            char nom[ACTION_TAILLE_NOM];
            std::memcpy(nom, action_analyse.noms[i], sizeof nom);
            fenetre_cible_ajouter(str_lower(ctx(), nom));
        }
    }

    if (f.action < 0) return;
    gen_action_ligne a = gen_lire<gen_action_ligne>(gen_action, f.action);
    a.genre = f.genre;
    if (f.genre == 2) {
        if (*desc)
            copier(a.titre, desc);
        else
            str_ncpy(ctx(), a.titre, nom_cible, 61);
    }
    gen_ecrire(gen_action, f.action, a);
}
