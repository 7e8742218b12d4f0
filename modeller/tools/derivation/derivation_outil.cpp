/*
** modeller/tools/derivation/derivation_outil.cpp  --  Derive a Column by Copy and by Function
**
** The palette tools pick columns of one table box and drop them on another
** place of a box: the picked columns are the sources, the drop place gives
** the derived column.  The direction between the two tables is the only
** one there is, or the user's choice among several.  One drop is one named
** transaction, so one undo takes the whole derivation back.  While it runs
** the column trigger is suspended: the links the derivation writes are its
** own, not a user's change to be undone.
**
** Interface (derivation.h):  colonne_deriver_copie_outil, colonne_deriver_fn_outil, derivation_outil_action,
**                            colonne_deriver
** Also (derivation_int.h):   derivation_directions, derivation_copie_executer,
**                            derivation_fonction_executer, derivation_erreur_texte
*/
#include "modeller/tools/derivation/derivation_int.h"

#include "modeller/diagram/palettes/palettes.h"
#include "modeller/relational/tools/outils_relationnels.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/tr.h"

#include <algorithm>
#include <cstring>

using namespace drv;

namespace {

[[noreturn]] void lever(int32_t code) { raise_erreur_avec_msg(ctx(), code); }

/* The tool's name, as its tooltip gives it ("C2017;Derive a Column by Copy"). */
std::string outil_nom(int32_t id)
{
    char tampon[256] = {};
    const std::string cle = "C" + std::to_string(id);
    if (!cle_texte_trouver(tampon, sizeof tampon, cle.c_str(), LISTE_NOMS_OUTILS_DRV)) return {};
    return tampon;
}

/* Chooses the direction of the derivation and stores it with the schema in the context. */
void derivation_preparer(derivation_ctx* c, const derivation_choix& x)
{
    if (!existe(&x.table_cible)) {
        sys_beep();
        lever(DERIVATION_ERR_ANNULEE);
    }
    c->direction.flags = c->direction_inverse.flags = II_NUL;
    const std::vector<ii> v = derivation_directions(c->genre, &x.table_cible, &x.table_source);
    ii d{};
    d.flags = II_NUL;
    if (v.empty()) {
        if (!(c->genre == DERIVATION_FONCTION && meme(x.table_source, x.table_cible))) lever(DERIVATION_ERR_SANS_DIRECTION);
    } else if (v.size() == 1) {
        d = v.front();
    } else if (!derivation_direction_dlg(c->genre, &x.table_cible, &x.table_source, &d)) {
        d.flags = II_NUL;
    }
    if (!ii_est_nul(&d)) {
        c->direction = d;
        lien(&d, D_SRC(), &c->direction_inverse);
    }
    lien(&x.table_source, T_SCHEMA(), &c->schema);
    lien(&c->schema, S_PROJET(), &c->projet);
}

/* Creates the function's new column named "column/fn" (made unique with "_"). */
void derivation_colonne_fn_creer(const ii* table, uint32_t permanent, ii* sortie)
{
    std::string nom = cpt::liste_texte(LISTE_DERIVATION, 0);
    const std::string debut = nom;
    auto pris = [&](const std::string& n) {
        for (const ii& col : membres(table, C_COLONNES_T()))
            if (texte(&col, C_NOM()) == n) return true;
        return false;
    };
    for (uint32_t i = 1; pris(nom); ++i) nom = debut + "_" + std::to_string(i);
    bd_valeur v = valeur_texte(C_NOM(), nom);
    ii schema{};
    lien(table, T_SCHEMA(), &schema);
    colonne_creer(sortie, &schema, table, &v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    bd_mem_incr_decr(ctx(), &v, 0);
    unite(nullptr, [&] {
        ecrire_entier(sortie, C_TEMPORAIRE(), permanent ? 0 : 1);
        ecrire_entier(sortie, C_CATEGORIE(), 0);
    });
}

void renumeroter(const std::vector<ii>& nouvelles, const derivation_choix& x, const ii* reference)
{
    ordre_renumeroter(nouvelles, &x.table_cible, reference, x.apres, x.cote, C_COLONNES_T(), C_SEQUENCE());
}

/* Runs one derivation of the context's kind in a base-library transaction and a named unit. */
void derivation_executer(derivation_ctx* c, const derivation_choix& x, const std::string& nom, bool preparer)
{
    contexte_module* k = ctx();
    tr_debutt(k);
    try {
        erreur_cadre cadre(k);
        if (preparer) derivation_preparer(c, x);
        bd_base* b = base();
        bd_log_debut_nommer(b, nom.empty() ? nullptr : nom.c_str());
        try {
            erreur_cadre interne(k);
            if (c->genre == DERIVATION_COPIE) derivation_copie_executer(c, x);
            else derivation_fonction_executer(c, x);
            bd_log_fin2(b, 0);
        } catch (const erreur_qor& e) {
            if (!bd_log_is_empty(b)) bd_log_rollback(b);
            process_db_error(e.code, nullptr);
            throw;
        }
        tr_fin(k);
    } catch (...) {
        tr_abort(k);
        throw;
    }
}

/* The end of an action: silent codes dropped, derivation codes shown, others raised. */
void erreur_traiter(const erreur_qor& e)
{
    if (e.code == DERIVATION_ERR_ANNULEE || e.code == ERR_ANNULE || ((e.code >> 8) & 0xFF) == 1) return;
    if (e.code >= DERIVATION_ERR_PREMIER && e.code <= DERIVATION_ERR_DERNIER) {
        const std::string t = derivation_erreur_texte(e.code);
        dlg_alerte2(ctx(), "", t.c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
        return;
    }
    throw;
}

int outil_lancer(fen_repres* f, const point& pt, int32_t clic, uint32_t genre)
{
    derivation_ctx* c = derivation_ctx_get();
    c->genre = genre;
    if (genre == DERIVATION_COPIE) copie_en_cours = 1;
    colonnes_requete r{f, pt, clic, 0, &derivation_outil_action, genre == DERIVATION_FONCTION ? 1 : 0,
                       reinterpret_cast<intptr_t>(c)};
    int fait = 0;
    try {
        fait = colonnes_choisir_souris(&r);
    } catch (...) {
        derivation_ctx_rendre(c);
        if (genre == DERIVATION_COPIE) copie_en_cours = 0;
        throw;
    }
    derivation_ctx_rendre(c);
    if (genre == DERIVATION_COPIE) copie_en_cours = 0;
    return fait;
}

}  // namespace

std::string derivation_erreur_texte(int32_t code)
{
    return cpt::liste_texte(LISTE_DERIVATION_ERREURS, uint32_t(code - DERIVATION_ERR_PREMIER));
}

std::vector<ii> derivation_directions(uint32_t genre, const ii* cible, const ii* source)
{
    bd_programme* p = derivation_prog(genre == DERIVATION_COPIE ? 11 : 10);
    ii a0 = *cible, a1 = *source, d{};
    std::vector<ii> v;
    bd_run_garde run(bd_exec(base(), p, &a0, &a1, &d));
    while (bd_suivant(run.get())) v.push_back(d);
    std::stable_sort(v.begin(), v.end(), [](const ii& a, const ii& b) { return texte(&a, D_NOM()) < texte(&b, D_NOM()); });
    return v;
}

void derivation_copie_executer(derivation_ctx* c, const derivation_choix& x)
{
    if (!derivation_copie_comb_trouver(&c->direction, &c->copie_source, &c->cible))
        derivation_paire_copie_creer(&c->copie_source, &c->cible, &c->direction_inverse, &c->direction);
    std::vector<ii> nouvelles;
    for (const ii& col : x.colonnes) {
        ii m{};
        if (cle_colonne_existe(&m, &c->copie_source, &col, nullptr) == 0) lever(DERIVATION_ERR_DEJA_COPIEE);
        ii n{};
        colonne_copie_deriver(c, &col, &n, x.permanent ? 0 : 1);
        nouvelles.push_back(n);
    }
    renumeroter(nouvelles, x, ii_est_nul(&x.reference) ? nullptr : &x.reference);
}

void derivation_fonction_executer(derivation_ctx* c, const derivation_choix& x)
{
    ii cible{};
    const bool nouvelle = x.cote != 0 || x.apres;
    if (nouvelle) {
        derivation_colonne_fn_creer(&x.table_cible, x.permanent, &cible);
    } else {
        cible = x.reference;
        if (vrai(&cible, C_DERIV_CPY())) lever(DERIVATION_ERR_CIBLE_COPIE);
    }
    ii k{};
    if (!lien(&cible, C_COMB_FN(), &k) || !existe(&k)) {
        unite(nullptr, [&] { derivation_combinaison_creer(&k, &x.table_cible, CLE_DERIVATION, nullptr, nullptr, &cible); });
    }
    c->cible = k;
    const ii* d = ii_est_nul(&c->direction) ? nullptr : &c->direction;
    for (const ii& col : x.colonnes) {
        ii m{};
        if (cle_colonne_existe(&m, &k, &col, d) == 0) lever(DERIVATION_ERR_DEJA_SOURCE);
        derivation_appliquer(&k, &col, d);
    }
    if (nouvelle) renumeroter({cible}, x, ii_est_nul(&x.reference) ? nullptr : &x.reference);
}

void derivation_outil_action(colonnes_suivi* s)
{
    if (s->annule) return;
    auto* c = reinterpret_cast<derivation_ctx*>(s->donnees);
    derivation_choix x;
    x.table_source = s->table;
    x.table_cible = s->cible_table;
    x.reference = s->cible_colonne;
    x.cote = s->position;
    /* Dropped in a box off its rows: the derived columns go to the table's end. */
    x.apres = s->ajout;
    x.permanent = s->copie;
    for (const colonnes_choix& k : s->choisies) x.colonnes.push_back(k.colonne);
    if (ii_est_nul(&x.table_cible)) x.table_cible.flags = II_NUL;
    c->suspendu = 1;
    try {
        derivation_executer(c, x, outil_nom(c->genre == DERIVATION_COPIE ? 2017 : 2006), true);
    } catch (const erreur_qor& e) {
        c->suspendu = 0;
        erreur_traiter(e);
        return;
    } catch (...) {
        c->suspendu = 0;
        throw;
    }
    c->suspendu = 0;
}

int colonne_deriver_copie_outil(fen_repres* f, const point& pt, int32_t clic)
{
    return outil_lancer(f, pt, clic, DERIVATION_COPIE);
}

int colonne_deriver_fn_outil(fen_repres* f, const point& pt, int32_t clic)
{
    return outil_lancer(f, pt, clic, DERIVATION_FONCTION);
}

void colonne_deriver(uint32_t genre, const ii* source, const ii* direction)
{
    derivation_ctx* c = derivation_ctx_get();
    if (genre == DERIVATION_COPIE) copie_en_cours = 1;
    c->genre = genre;
    c->suspendu = 1;
    auto finir = [&] {
        c->suspendu = 0;
        if (genre == DERIVATION_COPIE) copie_en_cours = 0;
        derivation_ctx_rendre(c);
    };
    try {
        derivation_choix x;
        x.colonnes.push_back(*source);
        lien(direction, D_TABLE(), &x.table_cible);
        lien(source, C_TABLE(), &x.table_source);
        x.reference.flags = II_NUL;
        x.cote = 1;
        x.apres = 1;
        x.permanent = 0;
        lien(source, C_SCHEMA(), &c->schema);
        lien(&c->schema, S_PROJET(), &c->projet);
        c->direction = *direction;
        lien(direction, D_SRC(), &c->direction_inverse);
        derivation_executer(c, x, {}, false);
    } catch (const erreur_qor& e) {
        finir();
        if (((e.code >> 8) & 0xFF) == 1) return;
        throw;
    } catch (...) {
        finir();
        throw;
    }
    finir();
}
