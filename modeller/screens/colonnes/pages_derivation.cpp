/*
** modeller/screens/colonnes/pages_derivation.cpp  --  the derivation rule and copy-source pages of a column
**
** The rule page offers to paste source column names only while the column
** is derived; a trigger follows the two derivation flags for as long as the
** page is open, since another window may change them.  The copy-source page
** lists where the column is copied from and says so when its source is out
** of the current sub-schema's scope.
**
** Interface (colonnes.h):  cln_drv_rule_exe, zoq_cln_drv_src_exec
*/
#include "modeller/screens/colonnes/colonnes_int.h"

#include "modeller/screens/pages_dico/pages_dico.h"
#include "modeller/tools/derivation/derivation.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"

#include <cstring>

using namespace colp;

namespace {

/* ---- Column Derivation Rule (11022) ---- */

enum : int32_t { R_COLLER = 4 };
constexpr uint32_t TRIG_DERIVATION = 0x5048;

bool colonne_derivee(fenetre f)
{
    ii col{};
    return principale(f, &col) && (vrai(ecran_db_get(f), col, A("colonne", "est_deriv_cpy")) ||
                                   vrai(ecran_db_get(f), col, A("colonne", "est_deriv_fn")));
}

hmem trigger_de(fenetre f) { return hmem(fen_get_data(f, SLOT_PAGE)); }

void trig_derivation(trig_appel* t)
{
    fenetre f = 0;
    if (!t->donnees || t->statut == BD_STATUT_DETRUIT) return;
    std::memcpy(&f, t->donnees, sizeof f);
    /* A window of the same handle that is not this page's any more keeps a trigger of its own. */
    if (!f || !fen_existe(f) || trigger_de(f) != t->trigger) return;
    ii col{};
    if (!principale(f, &col) || !t->occurrence || t->occurrence->objet != col.objet) return;
    dlg_enable_item(f, R_COLLER, colonne_derivee(f));
}

void regle_suivre(fenetre f)
{
    if (trigger_de(f)) return;
    const meta_attr* attrs[] = {A("colonne", "est_deriv_cpy"), A("colonne", "est_deriv_fn")};
    if (!attrs[0] || !attrs[1]) return;
    fenetre donnee = f;
    hmem h = bd_trig_add(ctx(), TRIG_DERIVATION, &trig_derivation, -2, attrs, uint32_t(sizeof donnee), &donnee);
    fen_set_data(f, SLOT_PAGE, intptr_t(h));
}

void regle_oublier(fenetre f)
{
    if (hmem h = trigger_de(f)) {
        fen_set_data(f, SLOT_PAGE, 0);
        bd_trig_del(ctx(), h);
    }
}

void regle_coller(fenetre f)
{
    hmem h = page_ecran(f);
    if (!h) return;
    ecran_tenu s(h);
    fn_paste_coln_name(s.get(), nullptr, nullptr, 0);
}

/* ---- Source Columns [derived by copy] (11026) ---- */

enum : int32_t { S_SOURCES = 10, S_TITRE_TABLE = 11, S_TITRE_COLONNE = 12 };
enum : uint32_t { PROG_SOURCE_COPIE = 1, PROG_MEMBRES_CATEGORIE = 3, CATEGORIE_COPIE_CIBLE = 7 };
enum : uint32_t { LISTE_DERIVATION = 21700, MESSAGE_SOURCE_ABSENTE = 7 };

struct sources {
    std::vector<ii> lignes;
};

sources* sources_de(fenetre f) { return reinterpret_cast<sources*>(fen_get_data(f, SLOT_PAGE)); }

void sources_lire(fenetre f)
{
    sources* s = sources_de(f);
    if (!s) {
        s = new sources;
        fen_set_data(f, SLOT_PAGE, reinterpret_cast<intptr_t>(s));
    }
    s->lignes.clear();
    bd_base* b = ecran_db_get(f);
    ii col{};
    bd_programme* p = derivation_prog_get(PROG_SOURCE_COPIE);
    if (p && principale(f, &col)) {
        ii source{};
        bd_run_garde run(bd_exec(b, p, &col, &source));
        while (run.get() && bd_suivant(run.get()))
            if (!ii_est_nul(&source)) s->lignes.push_back(source);
    }
    liste_set(f, S_SOURCES, int32_t(s->lignes.size()));
}

void sources_textes(fenetre f, int32_t ligne)
{
    sources* s = sources_de(f);
    bd_base* b = ecran_db_get(f);
    ii col{}, table{};
    if (s && ligne >= 0 && size_t(ligne) < s->lignes.size()) col = s->lignes[size_t(ligne)];
    suivre(b, col, A("colonne", "le_table"), &table);
    liste_add_text_str(f, S_SOURCES, texte(b, table, A("table", "nom")).c_str());
    liste_add_text_str(f, S_SOURCES, texte(b, col, A("colonne", "nom")).c_str());
}

void sources_liberer(fenetre f)
{
    if (sources* s = sources_de(f)) {
        fen_set_data(f, SLOT_PAGE, 0);
        delete s;
    }
}

/* A copy's target membership is what ties the column to its source; without one
** the source lies outside the sub-schema the column is seen in. */
void source_verifier(fenetre f)
{
    bd_base* b = ecran_db_get(f);
    ii col{};
    const meta_attr* cat = A("combinaison", "categorie");
    bd_programme* p = derivation_prog_get(PROG_MEMBRES_CATEGORIE);
    if (!p || !cat || !principale(f, &col)) return;
    ii membre{};
    bd_valeur categorie{};
    categorie.type = cat->pmtype;
    const uint32_t n = CATEGORIE_COPIE_CIBLE;
    std::memcpy(bd_val(&categorie), &n, std::min<size_t>(sizeof n, categorie.type->longueur));
    void* const args[3] = {&col, &membre, &categorie};
    if (bd_exec_indirect_et_lire(b, p, args)) return;
    const std::string t = shell::liste(LISTE_DERIVATION, MESSAGE_SOURCE_ABSENTE);
    dlg_alerte2(ctx(), "", t.c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
}

}  // namespace

int cln_drv_rule_exe(fenetre f, fen_evt* e)
{
    switch (int(e->w[0])) {
    case EV_ITEM:
        if (int32_t(e->w[1]) != R_COLLER) break;
        regle_coller(f);
        return 1;
    case EV_DETRUIRE: regle_oublier(f); break;
    default: break;
    }
    const int r = ecran_page_exec(f, e);
    if (r && e->w[0] == EV_CREER && fen_existe(f)) {
        dlg_enable_item(f, R_COLLER, colonne_derivee(f));
        regle_suivre(f);
    }
    return r;
}

int zoq_cln_drv_src_exec(fenetre f, fen_evt* e)
{
    const int32_t id = int32_t(e->w[1]);
    switch (int(e->w[0])) {
    case EV_DETRUIRE: sources_liberer(f); return ecran_page_exec(f, e);
    case EV_LISTE_COLONNES:
        /* Asked once, maybe while the page is still being made: the columns need no record. */
        if (id != S_SOURCES) break;
        liste_reset_columns(f, S_SOURCES);
        liste_add_column_from_static2(f, S_SOURCES, S_TITRE_TABLE, 150);
        liste_add_column_from_static2(f, S_SOURCES, S_TITRE_COLONNE, 150);
        return 1;
    case EV_LISTE_TEXTES:
        if (id != S_SOURCES || !sources_de(f)) break;
        sources_textes(f, int32_t(e->w[2]));
        return 1;
    default: break;
    }
    const int r = ecran_page_exec(f, e);
    if (!r || !creation_ou_rafraichir(e) || !fen_existe(f)) return r;
    sources_lire(f);
    if (e->w[0] == EV_CREER) source_verifier(f);
    return r;
}
