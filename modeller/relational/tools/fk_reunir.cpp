/*
** modeller/relational/tools/fk_reunir.cpp  --  Merge Foreign Keys: one column replaces another
**
** A table that receives the same parent key twice holds duplicate
** foreign-key columns; dragging one onto the other makes the target stand
** for both in every key, and the replacement spreads first to the tables
** that inherit the merged columns through their primary key, so that no
** child is left with a column whose origin is gone.  Two columns of the same
** foreign key can only be merged where their origins part, in a parent
** table: the user is asked before that table changes.
**
** Interface (outils_relationnels.h):  fk_reunir_outil, fk_reunir
*/
#include "modeller/relational/tools/fk_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/integration/integration.h"
#include "modeller/relational/boite.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_temps.h"

#include <algorithm>

using namespace fk;

namespace {

cpt::ref_attr C_TEMPORAIRE{"colonne", "est_temporaire"}, C_NOM{"colonne", "nom"},
    C_MEMBRES{"colonne", "les_comb_coln"}, K_MEMBRES{"combinaison", "les_comb_coln"},
    M_DERIVES{"comb_coln", "les_comb_coln_cv "}, T_NOM{"table", "nom"};

/* Kinds whose memberships the surviving column takes over. */
bool genre_suit(uint32_t g)
{
    return g == CLE_IDENTIFIANTE || g == CLE_ETRANGERE || g == CLE_COPIE_CIBLE || g == CLE_AUTRE;
}

bool membre_de(bd_base* base, const ii* colonne, const ii* cle, ii* membre)
{
    for (const ot::rangee_cle& r : ot::rangees_cle(base, colonne))
        if (ot::meme(r.cle, *cle)) {
            if (membre) *membre = r.membre;
            return true;
        }
    return false;
}

bool primaire(bd_base* base, const ii* colonne, ii* cle, ii* membre)
{
    for (const ot::rangee_cle& r : ot::rangees_cle(base, colonne))
        if (!r.genre_nul && r.genre == CLE_IDENTIFIANTE && r.numero == 0) {
            *cle = r.cle;
            *membre = r.membre;
            return true;
        }
    return false;
}

void colonne_reunir(bd_base* base, const ii& x, const ii& y, std::vector<db_objet>& en_cours);

/* Children first: the columns derived from X's primary-key membership go
** into the columns of the same foreign key derived from Y's. */
void dependants_reunir(bd_base* base, const ii& mx, const ii& my, std::vector<db_objet>& en_cours)
{
    for (const ii& d : ot::membres(base, &mx, M_DERIVES())) {
        ii cle{}, colonne_d{};
        if (!lien(&d, M_CLE(), &cle) || !lien(&d, M_COLONNE(), &colonne_d)) continue;
        for (const ii& e : ot::membres(base, &cle, K_MEMBRES())) {
            ii origine{}, colonne_e{};
            if (!lien(&e, M_ORIGINE(), &origine) || !ot::meme(origine, my)) continue;
            if (lien(&e, M_COLONNE(), &colonne_e) && !ot::meme(colonne_e, colonne_d))
                colonne_reunir(base, colonne_d, colonne_e, en_cours);
            break;
        }
    }
}

void colonne_reunir(bd_base* base, const ii& x, const ii& y, std::vector<db_objet>& en_cours)
{
    /* A merge already under way for this column (a cycle of origins) is not begun again. */
    if (!cpt::existe(base, &x) || !cpt::existe(base, &y) ||
        std::find(en_cours.begin(), en_cours.end(), x.objet) != en_cours.end())
        return;
    en_cours.push_back(x.objet);
    ii kx{}, mx{}, ky{}, my{};
    if (primaire(base, &x, &kx, &mx) && primaire(base, &y, &ky, &my) && ot::meme(kx, ky))
        dependants_reunir(base, mx, my, en_cours);
    static cpt::ref_attr M_COL{"comb_coln", "le_colonne"};
    for (const ot::rangee_cle& r : ot::rangees_cle(base, &x)) {
        if (r.genre_nul || !genre_suit(r.genre)) continue;
        if (membre_de(base, &y, &r.cle, nullptr)) bdut_detruire(base, &r.membre);
        else cpt::ecrire_lien(base, &r.membre, M_COL(), &y);
    }
    const bool temporaire = cpt::lire_entier(base, &x, C_TEMPORAIRE()) && cpt::lire_entier(base, &y, C_TEMPORAIRE());
    cpt::ecrire_entier(base, &y, C_TEMPORAIRE(), temporaire ? 1 : 0);
    colonne_recalculer(base, &y);
    /* What stays of X (sort orders, choices, derivations) goes with it. */
    for (const ii& m : ot::membres(base, &x, C_MEMBRES())) bdut_detruire(base, &m);
    bdut_detruire(base, &x);
}

/* The first foreign membership of the column a membership's origin belongs to. */
bool monter(bd_base* base, const ii& membre, ii* suivant, ii* cle)
{
    ii origine{}, colonne{};
    if (!lien(&membre, M_ORIGINE(), &origine) || !lien(&origine, M_COLONNE(), &colonne)) return false;
    for (const ot::rangee_cle& r : ot::rangees_cle(base, &colonne))
        if (!r.genre_nul && genre_etranger(r.genre)) {
            *suivant = r.membre;
            *cle = r.cle;
            return true;
        }
    return false;
}

bool reunir_transaction(bd_base* base, const ii& x, const ii& y)
{
    ot::attente attente;
    fusion drapeau;
    return ot::transaction(base, ot::outil_nom(2007), [&] {
        std::vector<db_objet> en_cours;
        colonne_reunir(base, x, y, en_cours);
    });
}

/* ---- the drag ---- */

struct glisser {
    fk_contexte* c;
    rect examine;               /* the last row examined, widened */
    bool a_examine = false;
    bool inverse = false;
};

void rangee_cadrer(fk_contexte* c)
{
    if (!c->port) return;
    const couleur blanc{255, 255, 255};
    g_push(c->port);
    g_set_pen_mode(c->port, MODE_XOR);
    g_set_fgnd_couleur(c->port, &blanc);
    rect_frame(c->port, &c->source_rect);
    g_pop(c->port);
}

int suivre(void* donnees, int code, point* pt)
{
    auto* g = static_cast<glisser*>(donnees);
    fk_contexte* c = g->c;
    if (code == SOURIS_DEBUT) {
        rangee_cadrer(c);
        return 0;
    }
    if (code == SOURIS_ANNULE) c->annule = 1;
    if (code != SOURIS_BOUGE) return 1;
    rangee_cadrer(c);
    const int32_t dy = pt->y - c->courant.y;
    c->source_rect.y1 += dy;
    c->source_rect.y2 += dy;
    rect dessin = c->f->dessin;
    if (c->source_rect.y2 > dessin.y2) rect_offset(&c->source_rect, 0, dessin.y2 - c->source_rect.y2);
    if (c->source_rect.y1 < dessin.y1) rect_offset(&c->source_rect, 0, dessin.y1 - c->source_rect.y1);
    c->courant = *pt;
    rangee_cadrer(c);
    if (g->a_examine && rect_pt_in(&g->examine, pt)) return 0;
    if (g->inverse && c->port) rect_invert(c->port, &c->cible_rect);
    g->inverse = false;
    c->cible_colonne.flags = II_NUL;
    boite_item item;
    point p = *pt;
    if (boite_contenu_dessiner(c->f, &c->boite, BOITE_TOUCHER, &p, nullptr, &item) && item.trouve &&
        ot::concept_nom(c->f->base, &item.occurrence) == "colonne") {
        g->examine = rect{item.ligne.x1 - ELARGIR, item.ligne.y1, item.ligne.x2 + ELARGIR, item.ligne.y2};
        g->a_examine = true;
        if (colonne_fk_verifier(c, &item.occurrence)) {
            c->cible_rect = item.ligne;
            if (c->port) rect_invert(c->port, &c->cible_rect);
            g->inverse = true;
        } else {
            c->cible_colonne.flags = II_NUL;
        }
    } else {
        g->a_examine = false;
    }
    boite_contenu_dessiner(c->f, &c->boite, BOITE_LIBERER, nullptr, nullptr, &item);
    return 0;
}

/* The whole key: each source membership at least as deep as the dragged one
** meets the target membership whose origins end on the same column. */
void cle_entiere_reunir(bd_base* base, fk_contexte* c)
{
    int32_t profondeur = 0;
    colonne_fk_chaine(&profondeur, nullptr, nullptr, &c->membre);
    std::vector<std::pair<ii, ii>> paires;
    for (const ii& s : ot::membres(base, &c->cle, K_MEMBRES())) {
        int32_t p = 0;
        ii fin_s{};
        colonne_fk_chaine(&p, nullptr, &fin_s, &s);
        if (p < profondeur || ii_est_nul(&fin_s)) continue;
        for (const ii& t : ot::membres(base, &c->cible_cle, K_MEMBRES())) {
            int32_t q = 0;
            ii fin_t{};
            colonne_fk_chaine(&q, nullptr, &fin_t, &t);
            if (!ii_est_nul(&fin_t) && ot::meme(fin_t, fin_s)) {
                paires.push_back({s, t});
                break;
            }
        }
    }
    for (const auto& pq : paires) {
        ii cs{}, ct{};
        if (lien(&pq.first, M_COLONNE(), &cs) && lien(&pq.second, M_COLONNE(), &ct) && !ot::meme(cs, ct))
            fk_reunir(&pq.first, &pq.second, c, 1);
    }
}

}  // namespace

namespace fk {

/* A merge's changes propagate between schemas whatever an earlier bulk
** operation left the gate at: it is opened when the merge starts and ends. */
fusion::fusion()
{
    using bascule_fn = void (*)(int);
    fk_fusion_en_cours = 1;
    propagation_auto_active = 1;
    if (auto p = reinterpret_cast<bascule_fn>(ot::procedure_si("derivation_propagation_set"))) p(0);
}

fusion::~fusion()
{
    using bascule_fn = void (*)(int);
    fk_fusion_en_cours = 0;
    propagation_auto_active = 1;
    if (auto p = reinterpret_cast<bascule_fn>(ot::procedure_si("derivation_propagation_set"))) p(1);
}

void colonne_recalculer(bd_base* base, const ii* colonne)
{
    bool copie = false;
    for (const ot::rangee_cle& r : ot::rangees_cle(base, colonne))
        if (!r.genre_nul && r.genre == CLE_COPIE_CIBLE) copie = true;
    cpt::ecrire_entier(base, colonne, C_CATEGORIE(), colonne_marque_cle(base, colonne));
    cpt::ecrire_entier(base, colonne, C_DERIV_CPY(), copie ? 1 : 0);
}

}  // namespace fk

int fk_reunir(const ii* p, const ii* q, fk_contexte* c, int lot)
{
    bd_base* base = base_courante();
    ii x{}, y{};
    if (!ot::meme(c->cle, c->cible_cle)) {
        if (!lien(p, M_COLONNE(), &x) || !lien(q, M_COLONNE(), &y)) return 0;
        if (lot) {
            std::vector<db_objet> en_cours;
            colonne_reunir(base, x, y, en_cours);
            return 1;
        }
        return reunir_transaction(base, x, y) ? 1 : 0;
    }
    /* The same key: climb both origins together to where they part. */
    ii mp = *p, mq = *q, kp{}, kq{};
    std::vector<db_objet> vus;
    bool trouve = false;
    for (;;) {
        ii sp{}, sq{};
        if (!monter(base, mp, &sp, &kp) || !monter(base, mq, &sq, &kq)) break;
        if (std::find(vus.begin(), vus.end(), sp.objet) != vus.end()) break;
        vus.push_back(sp.objet);
        mp = sp;
        mq = sq;
        if (!ot::meme(kp, kq)) {
            trouve = true;
            break;
        }
    }
    if (!trouve) {
        if (!lot) alerte_fmt(int32_t(LISTE_FUSION_FK), -1, 1, BOUTONS_OK, REP_OK, 0);
        return 0;
    }
    if (!lien(&mp, M_COLONNE(), &x) || !lien(&mq, M_COLONNE(), &y)) return 0;
    if (lot) {
        std::vector<db_objet> en_cours;
        colonne_reunir(base, x, y, en_cours);
        return 1;
    }
    ii table{};
    cpt::lien(base, &kp, K_TABLE(), &table);
    /* The question names repository values: "^N" takes value records. */
    bd_valeur v[3] = {ed::lire(base, &table, T_NOM()), ed::lire(base, &x, C_NOM()), ed::lire(base, &y, C_NOM())};
    const void* args[3] = {&v[0], &v[1], &v[2]};
    char texte[1024] = "";
    str_fmt_indirect(qor_ctx(), texte, sizeof texte, cpt::liste_texte(LISTE_FUSION_FK, 0).c_str(), args, 3);
    for (bd_valeur& x_v : v) bd_mem_incr_decr(base->ctx, &x_v, 0);
    if (dlg_alerte2(qor_ctx(), nullptr, texte, ALERTE_QUESTION, BOUTONS_OK_ANNULER, REP_OK) != REP_OK) return 0;
    return reunir_transaction(base, x, y) ? 1 : 0;
}

int fk_reunir_outil(fen_repres* f, const point& pt, int32_t clic)
{
    bd_base* base = f->base;
    data_base_switch(base);
    fk_contexte c{};
    c.f = f;
    c.cible_colonne.flags = c.cible_cle.flags = c.cible_membre.flags = II_NUL;
    ii role{};
    std::string nom_concept;
    boite_item item;
    point p = pt;
    bool pris = ot::role_au_point(f, pt, nullptr, &role, &nom_concept) && nom_concept == "rg_table" &&
                boite_contenu_dessiner(f, &role, BOITE_TOUCHER, &p, nullptr, &item) && item.trouve &&
                ot::concept_nom(base, &item.occurrence) == "colonne";
    if (pris) {
        c.boite = role;
        c.colonne = item.occurrence;
        c.source_rect = rect{item.ligne.x1 - ELARGIR, item.ligne.y1, item.ligne.x2 + ELARGIR, item.ligne.y2};
        pris = colonne_fk_trouver(&c.colonne, &c.membre, &c.cle, &c.racine, &c.en_primaire) != 0;
    }
    if (!ii_est_nul(&role)) boite_contenu_dessiner(f, &role, BOITE_LIBERER, nullptr, nullptr, &item);
    if (!pris) {
        sys_beep();
        return 0;
    }
    c.port = f->fenetre ? fen_get_port(f->fenetre) : 0;
    c.depart = c.courant = pt;
    glisser g{&c, {}};
    point q = pt;
    const int relache = f->fenetre ? mouse_move(f->fenetre, &q, &suivre, &g) : 1;
    if (c.port) {
        rangee_cadrer(&c);
        if (g.inverse) rect_invert(c.port, &c.cible_rect);
    }
    if (!relache || c.annule || ii_est_nul(&c.cible_colonne)) {
        sys_beep();
        return 0;
    }
    int fait = 0;
    if ((clic & 2) && !ot::meme(c.cle, c.cible_cle)) {
        ot::attente attente;
        fusion drapeau;
        fait = ot::transaction(base, ot::outil_nom(2007), [&] { cle_entiere_reunir(base, &c); }) ? 1 : 0;
    } else {
        fait = fk_reunir(&c.membre, &c.cible_membre, &c, 0);
    }
    if (!fait) sys_beep();
    return fait;
}
