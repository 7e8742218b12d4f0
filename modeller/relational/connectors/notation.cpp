/*
** modeller/relational/connectors/notation.cpp  --  connector notations: the standard table, a diagram's own
**
** A diagram stores its notation as fifteen attributes; the six standard
** notations come from a string list, sixteen entries a row.  The window's
** current notation is read from its diagram when asked: a diagram holds a
** few dozen lines at most per paint band, and reading fifteen attributes
** cannot go stale the way a copy kept beside the window record could.
**
** Interface (connecteurs.h):  connecteur_constantes_init, notation_charger, notation_nb,
**     notation_trouver, notation_defaut, notation_get, notation_nom, repres_notation_lire,
**     repres_notation_ecrire, repres_notation_defaut_ecrire, fen_notation, fen_notation_marques,
**     cardinalite_texte_code, cardinalite_attr_code
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Position is the contract here: entry i is held in mot[i + 1], and notation_charger fills the
// same words from columns 1 to 15 of a row. Reordering this array alone would store values under
// the wrong attribute and make notation_trouver miss.
const char* const ATTRIBUTS[15] = {
    "s_min_montre_t", "s_max_montre_t", "s_pos_conn_t", "s_min_montre_g", "s_max_montre_g",
    "s_pos_conn_g", "s_connect_div", "s_pos_enfant_g", "s_bout_min_0", "s_bout_min_1",
    "s_bout_min_n", "s_bout_max_1", "s_bout_max_n", "s_bout_enfant", "s_bout_dependant",
};
/* Words 1, 2, 4, 5 and 7 are flags: "1..." reads as 1, anything else as 0. */
bool est_drapeau(int mot) { return mot == 1 || mot == 2 || mot == 4 || mot == 5 || mot == 7; }

// Filled together by notation_charger, so one index serves both vectors. Both are empty until the
// first load.
std::vector<notation> g_notations;
std::vector<std::string> g_noms;

// Derives mot[NOT_MARQUES] from the end words; it has no attribute of its own, so it must be
// recomputed after those words change.
void marques_poser(notation* n)
{
    n->mot[NOT_MARQUES] = 0;
    for (int i = NOT_BOUT_MIN_0; i <= NOT_BOUT_DEPENDANT; ++i)
        if (n->mot[i] != 0) n->mot[NOT_MARQUES] = 1;
}

// Reads a raw value of one, two or four bytes without sign extension: a two-byte FFFF gives 65535,
// not -1. An absent, null or untyped value gives 0.
int32_t mot_de(const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return 0;
    uint32_t x = 0;
    std::memcpy(&x, bd_val(v), std::min<size_t>(sizeof x, v->type->longueur));
    if (v->type->longueur == 2) x &= 0xFFFF;
    if (v->type->longueur == 1) x &= 0xFF;
    return int32_t(x);
}

}  // namespace

void notation_charger()
{
    g_notations.clear();
    g_noms.clear();
    contexte_module* ctx = qor_ctx();
    const uint32_t nb = sys_get_str_nb2(ctx, nullptr, LISTE_NOTATIONS);
    // The bound leaves out an incomplete last row: with 96 entries the rows start at 0, 16, up to
    // 80; with 100 the four extra entries are ignored.
    for (uint32_t ligne = 0; ligne + 16 <= nb; ligne += 16) {
        notation n{};
        char t[30];
        sys_get_str_ind2(ctx, nullptr, t, sizeof t, LISTE_NOTATIONS, ligne);
        g_noms.emplace_back(t);
        for (int i = 1; i <= 15; ++i) {
            // Emptied before each read, so that an entry that leaves the buffer untouched counts
            // as 0 instead of repeating the previous column.
            t[0] = 0;
            sys_get_str_ind2(ctx, nullptr, t, sizeof t, LISTE_NOTATIONS, ligne + uint32_t(i));
            n.mot[i] = est_drapeau(i) ? (t[0] == '1' ? 1 : 0) : int32_t(std::strtoul(t, nullptr, 10));
        }
        // Stored without its marks word, which notation_get computes on the copy it hands out.
        g_notations.push_back(n);
    }
}

const int32_t bout_longueurs[16] = {0, 300, 600, 450, 220, 250, 200, 260, 260, 300, 200, 200, 200, 200, 150, 600};

void connecteur_constantes_init() { notation_charger(); }

int notation_nb() { return int(g_notations.size()); }

// Compares words 1 to 15 only, the ones an attribute stores. If two rows are equal the lower index
// wins; -1 means a notation of the diagram's own, or a table not loaded yet.
int notation_trouver(const notation* n)
{
    for (size_t i = 0; i < g_notations.size(); ++i)
        if (std::memcmp(&g_notations[i].mot[1], &n->mot[1], 15 * sizeof(int32_t)) == 0) return int(i);
    return -1;
}

// The index is not checked against the table. A text without leading digits gives 0, and
// notation_get copes with an index out of range.
int notation_defaut()
{
    char t[10] = {};
    sys_get_str2(qor_ctx(), nullptr, t, sizeof t, CHAINE_NOTATION_DEFAUT);
    return int(std::strtol(t, nullptr, 10));
}

// An index out of range, -1 from notation_trouver included, gives a notation whose words are all
// 0.
void notation_get(notation* n, int index)
{
    *n = notation{};
    if (index >= 0 && size_t(index) < g_notations.size()) *n = g_notations[size_t(index)];
    marques_poser(n);
}

std::string notation_nom(int index)
{
    return index >= 0 && size_t(index) < g_noms.size() ? g_noms[size_t(index)] : std::string();
}

// Works in two ways. Without `change` it reads the fifteen attributes and returns 1. With it, only
// the word of that attribute is replaced, from `valeur`, so *n must already hold the others; the
// result is 0 when the attribute is not one of the notation's.
int repres_notation_lire(notation* n, bd_base* base, const ii* diagramme, const meta_attr* change,
                         const bd_valeur* valeur)
{
    int trouve = 0;
    for (int i = 0; i < 15; ++i) {
        const meta_attr* a = cn::a("diagramme", ATTRIBUTS[i]);
        if (change) {
            // Descriptors are compared by address, not by name. A change of s_pos_conn_t, entry 2,
            // lands in mot[3].
            if (a != change) continue;
            n->mot[i + 1] = mot_de(valeur);
            trouve = 1;
            continue;
        }
        bool nul = false;
        const uint32_t x = cn::entier(base, diagramme, a, &nul);
        n->mot[i + 1] = nul ? 0 : int32_t(x);
    }
    // Needed even after a single word changed: clearing the last nonzero end word turns the marks
    // off.
    marques_poser(n);
    return change ? trouve : 1;
}

void repres_notation_ecrire(const notation* n, bd_base* base, const ii* diagramme)
{
    try {
        bd_log_garde t(base, "notation");
        for (int i = 0; i < 15; ++i) cpt::ecrire_entier(base, diagramme, cn::a("diagramme", ATTRIBUTS[i]), uint32_t(n->mot[i + 1]));
        // Reached only when all the writes went through; an error leaves the block before it. An
        // error that process_db_error handles ends here, and the caller is not told.
        t.fin();
    } catch (erreur_qor& e) {
        if (!process_db_error(e.code, nullptr)) throw;
    }
}

/* A new diagram's notation attributes still null take the default notation's values. */
void repres_notation_defaut_ecrire(bd_base* base, const ii* diagramme)
{
    // Without the table, notation_get would give zeros and these would be written as the diagram's
    // notation.
    if (g_notations.empty()) notation_charger();
    notation d{};
    notation_get(&d, notation_defaut());
    for (int i = 0; i < 15; ++i) cpt::ecrire_si_nul(base, diagramme, cn::a("diagramme", ATTRIBUTS[i]), uint32_t(d.mot[i + 1]));
}

notation fen_notation(const fen_repres* f)
{
    notation n{};
    if (f && !ii_est_nul(&f->diagramme)) repres_notation_lire(&n, f->base, &f->diagramme, nullptr, nullptr);
    return n;
}

// Narrower than mot[NOT_MARQUES]: the child and dependent ends do not count, and nothing counts
// unless the G side shows a minimum or maximum and its position is other than 2.
int fen_notation_marques(const fen_repres* f)
{
    const notation n = fen_notation(f);
    if (!(n.mot[NOT_MIN_G] || n.mot[NOT_MAX_G]) || n.mot[NOT_POS_G] == 2) return 0;
    for (int i = NOT_BOUT_MIN_0; i <= NOT_BOUT_MAX_N; ++i)
        if (n.mot[i] != 0) return 1;
    return 0;
}

// The match is exact, so "n", "01" and an empty text all give 2. A null text follows code_zero:
// with 0 it gives 0, with 3 it gives 2, while "0" gives 3.
int cardinalite_texte_code(const char* texte, int code_zero)
{
    if (!texte) return code_zero == 0 ? 0 : 2;
    if (std::strcmp(texte, "0") == 0) return code_zero;
    if (std::strcmp(texte, "1") == 0) return 1;
    return 2;
}

int cardinalite_attr_code(bd_base* base, const ii* occ, const meta_attr* a, int code_zero)
{
    bool nul = false;
    const std::string t = cn::texte(base, occ, a, &nul);
    // Null is passed on as a null pointer, since an empty string would give 2 whatever code_zero
    // is.
    return cardinalite_texte_code(nul ? nullptr : t.c_str(), code_zero);
}

namespace {

bool attribut_de_notation(const meta_attr* a)
{
    for (const char* nom : ATTRIBUTS)
        if (dg::attr_si("diagramme", nom) == a) return true;
    return false;
}

/* The display flags that put direction numbers into the connectivity texts. */
constexpr const char* DRAPEAUX_TEXTES[] = {"s_cle_etran_montre", "s_coln_copie_montre", "s_no_dir_mon"};

bool drapeau_des_textes(const meta_attr* a)
{
    for (const char* nom : DRAPEAUX_TEXTES)
        if (dg::attr_si("diagramme", nom) == a) return true;
    return false;
}

/* A notation attribute changed: the display flags follow the standard notation it makes; a flag
** that changes the texts' contents changed: the window's copy takes it first.  Either way the
** lines' texts are laid out again, for where the notation puts them and for how wide they now are. */
void trig_maj(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* d = t->occurrence;
    if (dico_synchro_en_cours || !cn::existe(base, d)) return;
    if (attribut_de_notation(t->attribut)) {
        notation n{};
        repres_notation_lire(&n, base, d, nullptr, nullptr);
        const int i = notation_trouver(&n);
        // Row 0 turns the three flags on and rows 1 to 3 turn them off; later rows and a diagram's
        // own notation leave them alone. This trigger is not registered on these flags, so the
        // writes do not call it again.
        if (i >= 0 && i <= 3)
            for (const char* flag : {"s_cdirp_montre", "s_cchoix_montre", "s_cspec_montre"})
                cpt::ecrire_entier(base, d, cn::a("diagramme", flag), i == 0 ? 1 : 0);
    } else if (drapeau_des_textes(t->attribut)) {
        vue_parametres_maj(base, d, t->attribut, t->valeur);
    } else {
        return;
    }
    fen_repres* f = cn::fen_de_diagramme(base, d);
    // Without a window there is nothing to lay out, but the flags above are already written.
    if (!f) return;
    for (const ii& b : cn::membres(base, &f->repres, cn::a("repres_velq", "les_rg_connecteur"))) {
        ii dd{};
        // The window's representation may list lines of other diagrams, so each line's own diagram
        // is checked.
        if (cn::diagramme_de(base, &b, &dd) && cn::meme(dd, *d)) branche_connecteur_dessiner(&b, f, 10);
    }
}

// Only asks for a repaint; since fen_notation reads the attributes afresh, there is no copy to
// update.
void trig_lire(trig_appel* t)
{
    if (dico_synchro_en_cours || !attribut_de_notation(t->attribut)) return;
    fen_repres* f = cn::fen_de_diagramme(t->base, t->occurrence);
    if (f && f->fenetre && fen_existe(f->fenetre)) fen_invalide(f->fenetre);
}

}  // namespace

// These lists repeat ATTRIBUTS, and the first also DRAPEAUX_TEXTES, with the table's name in
// front. An attribute added to the arrays alone would be recognised by the triggers but would not
// call them.
void notation_triggers_enregistrer()
{
    cpt::trig_enregistrer(0x5088, &trig_maj, {},
                          {"diagramme.s_min_montre_t", "diagramme.s_max_montre_t", "diagramme.s_pos_conn_t",
                           "diagramme.s_min_montre_g", "diagramme.s_max_montre_g", "diagramme.s_pos_conn_g",
                           "diagramme.s_connect_div", "diagramme.s_pos_enfant_g", "diagramme.s_bout_min_0",
                           "diagramme.s_bout_min_1", "diagramme.s_bout_min_n", "diagramme.s_bout_max_1",
                           "diagramme.s_bout_max_n", "diagramme.s_bout_enfant", "diagramme.s_bout_dependant",
                           "diagramme.s_cle_etran_montre", "diagramme.s_coln_copie_montre", "diagramme.s_no_dir_mon"});
    cpt::trig_enregistrer(0x5008, &trig_lire, {},
                          {"diagramme.s_min_montre_t", "diagramme.s_max_montre_t", "diagramme.s_pos_conn_t",
                           "diagramme.s_min_montre_g", "diagramme.s_max_montre_g", "diagramme.s_pos_conn_g",
                           "diagramme.s_connect_div", "diagramme.s_pos_enfant_g", "diagramme.s_bout_min_0",
                           "diagramme.s_bout_min_1", "diagramme.s_bout_min_n", "diagramme.s_bout_max_1",
                           "diagramme.s_bout_max_n", "diagramme.s_bout_enfant", "diagramme.s_bout_dependant"});
}
