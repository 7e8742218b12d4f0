/*
** modeller/screens/pages_dico/coller_noms.cpp  --  pasting chosen names into a text item
**
** A derived column's function text and an action's symbol text are typed by
** hand; these operations let the user choose the source columns (or symbols)
** and insert their names at the caret instead, with a blank kept on each
** side so that the names never run into the words around them.  Column
** names are those the schema's diagram shows (name, coded name or alias), so
** that what is pasted reads as the diagram does.
**
** Interface (pages_dico.h):  fn_paste_coln_name, coller_nom_colonne2, texte_inserer_noms,
**                            item_inserer_noms, symboles_joindre, symboles_coller
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/tools/derivation/derivation.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <list>

using namespace pdico;

namespace {

enum : int32_t { I_TEXTE = 3 };
enum : uint32_t { LISTE_COLLER = 20110, LISTE_SEPARATEUR = 21700, INDEX_SEPARATEUR = 6, SOURCES_COPIE = 1,
                  SOURCES_FONCTION = 2 };

std::string separateur()
{
    std::string s = shell::liste(LISTE_SEPARATEUR, INDEX_SEPARATEUR);
    return s.empty() ? std::string(", ") : s;
}

/* The names a diagram window shows (name, coded name or alias): a table's, and a column's of the
** same universal name. */
struct nommage {
    const meta_attr* table;
    const meta_attr* colonne;
};

/* The naming of the window of the column's schema: its open window, else its first diagram's
** record; a schema without diagram names by `nom`. */
nommage nommage_de(bd_base* b, const ii& colonne)
{
    nommage n{A("table", "nom"), A("colonne", "nom")};
    const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), "le_repres_velq", uint32_t(-1));
    const meta_attr* lien = u ? bd_find_pmattr_tf(ctx(), C("colonne"), u, uint32_t(-1)) : nullptr;
    ii repres{};
    if (!suivre(b, colonne, lien, &repres)) return n;
    fen_repres* f = repres_fenetre(b, repres);
    if (!f) return n;
    const auto* a = static_cast<const meta_attr*>(f->vue.nom_table);
    fen_repres_relacher(f);
    if (!a) return n;
    if (a->pmcomp == C("table")) n.table = a;
    const meta_attr* c = a->pmcomp == C("colonne") ? a
                         : a->pmattr_uniq          ? bd_find_pmattr_tf(ctx(), C("colonne"), a->pmattr_uniq, uint32_t(-1))
                                                   : nullptr;
    if (c) n.colonne = c;
    return n;
}

/* The columns of the candidate list: table name, column category, column name, by the window's
** naming; one kept program per naming. */
nommage g_nommage{};
bd_programme* colonnes_programme(const nommage& n)
{
    struct garde_nommage {
        nommage n;
        programme_garde g;
    };
    /* A list: the kept programs are released through their gardes' addresses. */
    static std::list<garde_nommage> gardes;
    auto it = std::find_if(gardes.begin(), gardes.end(),
                           [&](const garde_nommage& x) { return x.n.table == n.table && x.n.colonne == n.colonne; });
    if (it == gardes.end()) it = gardes.insert(gardes.end(), {n, {}});
    g_nommage = n;
    return programme_du_run(it->g, [] {
        auto op = [](const void* x) { return reinterpret_cast<uintptr_t>(x); };
        bd_global(ctx(), BD_OP_JOIN, bd_arg(0), op(A("colonne", "le_table")), bd_tmp(0));
        bd_global(ctx(), BD_OP_OUTER);
        bd_global(ctx(), BD_OP_CONSULTER, bd_tmp(0), op(g_nommage.table), bd_arg(1));
        bd_global(ctx(), BD_OP_CONSULTER, bd_arg(0), op(A("colonne", "categorie")), bd_arg(2));
        bd_global(ctx(), BD_OP_CONSULTER, bd_arg(0), op(g_nommage.colonne), bd_arg(3));
    });
}

/* The source columns the user chose; empty when none. */
std::vector<ii> sources_choisir(ecran_donnees* s, const ii& colonne, uint32_t genre, const nommage& n)
{
    bd_programme* prog = derivation_prog_get(genre);
    if (!prog) return {};
    occ_liste_descripteur d{};
    d.base = s->base;
    d.prog = prog;
    d.lignes = C("colonne");
    d.prog_colonnes = colonnes_programme(n);
    selection_options o{};
    o.flags = SEL_N | SEL_TITRE_LISTE | SEL_OK_LISTE;
    o.titre = LISTE_COLLER;
    o.titre_index = 0;
    o.ok_texte = LISTE_COLLER;
    o.ok_index = 1;
    bd_valeur arg{};
    std::memcpy(&arg, &colonne, sizeof colonne);
    hmem v = 0;
    selection_dlg(&v, &o, &d, {&arg});
    std::vector<ii> r = ii_du_vecteur(v);
    if (v) vec_liberer(ctx(), v);
    return r;
}

bool colonne_primaire(ecran_donnees* s, ii* colonne)
{
    const meta_table* p = ecran_table_primaire(s->ecran);
    return p && table_occ_unique(s, p, colonne);
}

void coller(ecran_donnees* s, const std::vector<std::string>& noms)
{
    if (noms.empty()) return;
    std::string t;
    for (const std::string& n : noms) t += (t.empty() ? "" : separateur()) + n;
    if (s->fenetre_page && fen_existe(s->fenetre_page)) item_inserer_noms(s->fenetre_page, I_TEXTE, t);
}

/* Symbols in their order in the schema. */
const meta_attr* g_seq = nullptr;
bd_base* g_base = nullptr;
int par_sequence(const void* a, const void* b)
{
    ii x = ii_de_objet(*static_cast<const db_objet*>(a)), y = ii_de_objet(*static_cast<const db_objet*>(b));
    uint32_t m = entier(g_base, x, g_seq), n = entier(g_base, y, g_seq);
    return m < n ? -1 : m > n ? 1 : 0;
}

}  // namespace

std::string texte_inserer_noms(const std::string& texte, int32_t debut, int32_t fin, const std::string& noms,
                               int32_t* caret)
{
    const int32_t n = int32_t(texte.size());
    debut = std::clamp<int32_t>(debut, 0, n);
    fin = std::clamp<int32_t>(fin, debut, n);
    std::string r = texte.substr(0, size_t(debut));
    if (debut > 0 && texte[size_t(debut - 1)] != ' ') r += ' ';
    r += noms;
    if (fin < n && texte[size_t(fin)] != ' ') r += ' ';
    r += texte.substr(size_t(fin));
    if (caret) *caret = debut;
    return r;
}

void item_inserer_noms(fenetre page, int32_t item, const std::string& noms, size_t max)
{
    std::string t = dlg_libelle(page, item);
    int32_t debut = 0, fin = 0, caret = 0;
    dlg_get_sel_boite(page, item, &debut, &fin);
    std::string r = texte_inserer_noms(t, debut, fin, noms, &caret);
    if (max && r.size() > max) r = texte_couper(r, max);
    dlg_set_libelle(page, item, r.c_str());
    dlg_set_sel_boite(page, item, caret, caret);
    envoyer(page, EV_ITEM, item);
}

std::string symboles_joindre(const std::vector<std::string>& noms, size_t max)
{
    std::string r;
    for (const std::string& n : noms) {
        std::string morceau = (!r.empty() && !n.empty() && std::isalpha(static_cast<unsigned char>(n[0])) ? " " : "") + n;
        if (r.size() + morceau.size() > max) break;
        r += morceau;
    }
    return r;
}

void symboles_coller(fenetre page, bd_base* base, const ii* schema, int32_t item)
{
    if (!schema || ii_est_nul(schema)) return;
    occ_liste_descripteur d{};
    d.base = base;
    d.comp_entree = C("repres_velq");
    d.lien = A("repres_velq", "les_symbole");
    d.lignes = C("symbole");
    g_seq = A("symbole", "sequence");
    g_base = base;
    d.comparer = &par_sequence;
    bd_valeur arg{};
    std::memcpy(&arg, schema, sizeof *schema);
    hmem v = 0;
    selection_n_dlg(&v, &d, {&arg});
    std::vector<std::string> noms;
    for (const ii& o : ii_du_vecteur(v)) noms.push_back(texte(base, o, A("symbole", "nom")));
    if (v) vec_liberer(ctx(), v);
    std::string t = symboles_joindre(noms);
    if (!t.empty() && fen_existe(page)) item_inserer_noms(page, item, t, 240);
}

int fn_paste_coln_name(ecran_donnees* s, fen_evt*, const void*, int phase)
{
    ii colonne{};
    if (phase != 0 || !colonne_primaire(s, &colonne)) return 0;
    uint32_t genre = vrai(s->base, colonne, A("colonne", "est_deriv_cpy")) ? SOURCES_COPIE : SOURCES_FONCTION;
    const nommage n = nommage_de(s->base, colonne);
    std::vector<std::string> noms;
    for (const ii& c : sources_choisir(s, colonne, genre, n)) noms.push_back(texte(s->base, c, n.colonne));
    coller(s, noms);
    return 0;
}

int coller_nom_colonne2(ecran_donnees* s, fen_evt*, const void*, int phase)
{
    ii colonne{};
    if (phase != 0 || !colonne_primaire(s, &colonne)) return 0;
    const nommage n = nommage_de(s->base, colonne);
    std::vector<std::string> noms;
    for (const ii& c : sources_choisir(s, colonne, SOURCES_COPIE, n)) {
        ii table{};
        suivre(s->base, c, A("colonne", "le_table"), &table);
        noms.push_back(texte(s->base, table, n.table) + "." + texte(s->base, c, n.colonne));
    }
    coller(s, noms);
    return 0;
}
