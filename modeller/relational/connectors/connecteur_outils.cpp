/*
** modeller/relational/connectors/connecteur_outils.cpp  --  the Connector and Non-Key Relationship tools
**
** The user draws a line from a symbol to a symbol, with bends where the
** clicks land on nothing; the connector, its two directions, the key a
** specialization needs and the branch line along the drawn points are
** made in one named transaction, so one Undo takes them all back.
**
** Interface (connecteurs.h):  connecteur_outil_tracer, relation_non_cle_outil, ligne_style_appliquer
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/edition.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>

namespace {

// One end of the drawn line, as the click callback resolved it. choix stays null when the end is a
// table box, and creer turns that into a null argument for direction_creer; table is filled for
// both kinds of end.
struct bout_trace {
    ii symbole{}, table{}, choix{};
    int est_spec = 0;
    bool est_boite = false;
};

// The state cn::ligne_tracer hands back untyped to the callback at each click, and that outil and
// creer read afterwards. An abandoned trace returns no points, so sur_ligne is what tells a click
// meant to restyle an existing line from a failed drawing.
struct connecteur_trace {
    fen_repres* f;
    int32_t outil, clic;
    bool sur_ligne = false;
    bool refuser_choix = false;
    bout_trace debut, fin;
    ii ligne{}, ligne_graphique{};
};

const meta_attr* ag(const char* nom) { return cn::a("rep_graphique", nom); }

/* 2 abandon, 3 a bend (or the start), 4 the line ends here. */
int connecteur_trace_suivre(point* pt, int i, connecteur_trace* x)
{
    bd_base* base = x->f->base;
    ii g{}, role{};
    const bool objet = fen_objet_au_point(x->f, *pt, &g) && cn::lien(base, &g, ag("le_role"), &role);
    // Zero stands for empty space or an object with no role, so such a click matches none of the
    // symbol types below and becomes a bend.
    const uint32_t n = objet ? cn::numero_concept(base, &role) : 0;
    // Only the first click can pick an existing line. Returning 2 stops the drawing, and outil
    // then applies the style to the line kept here.
    if (i == 0 && (x->clic & 1) && (n == TYPE_RG_CONNECTEUR || n == TYPE_RG_LIGN_CHOIX)) {
        x->sur_ligne = true;
        x->ligne = role;
        x->ligne_graphique = g;
        return 2;
    }
    const bool boite = n == TYPE_RG_TABLE;
    const bool choix = n == TYPE_RG_CHOIX && !x->refuser_choix;
    // A line cannot start in empty space, but may bend there. With refuser_choix set, a choice
    // symbol counts as empty space too.
    if (!boite && !choix) return i == 0 ? 2 : 3;
    bout_trace b;
    b.symbole = role;
    b.est_boite = boite;
    if (boite) {
        cn::lien(base, &role, cn::a("rg_table", "le_table"), &b.table);
    } else {
        // A choice has no table of its own on the symbol, so the table is reached through the
        // choice.
        cn::lien(base, &role, cn::a("rg_choix", "le_choix"), &b.choix);
        cn::lien(base, &b.choix, cn::a("choix", "le_table"), &b.table);
        b.est_spec = cn::vrai(base, &b.choix, cn::a("choix", "est_spec")) ? 1 : 0;
    }
    if (i == 0) {
        x->debut = b;
        return 3;
    }
    // A second click on the starting symbol abandons the line. After at least one bend the index
    // is 2 or more, so a line may come back to its own box and link a table to itself.
    if (i == 1 && cn::meme(role, x->debut.symbole)) return 2;
    x->fin = b;
    // At least one end must be a table box: box to choice or choice to box ends the line, choice
    // to choice abandons it. Hence est_spec is never set at both ends in creer.
    return x->debut.est_boite || boite ? 4 : 2;
}

/* Each click of the line goes to connecteur_trace_suivre. */
int suivre_connecteur(point* pt, int i, void* x) { return connecteur_trace_suivre(pt, i, static_cast<connecteur_trace*>(x)); }

struct trace_souris {
    port_h port;
    rect dessin;
    point dernier, courant;
};

// Drawing the same segment twice in XOR restores the pixels, so one call both shows and erases it.
// The push and pop keep the pen mode and colour from reaching later drawing.
void segment_xor(port_h p, const point& a, const point& b)
{
    const point v[2] = {a, b};
    g_push(p);
    g_set_pen_mode(p, MODE_XOR);
    const couleur blanc{255, 255, 255};
    g_set_fgnd_couleur(p, &blanc);
    poly_line(p, v, 2);
    g_pop(p);
}

// The segment from dernier to courant is erased with its old end before courant changes; otherwise
// the old one would stay on screen. Any code other than start or move leaves it erased and returns
// 1.
int trace_cb(void* c, int code, point* pt)
{
    auto* x = static_cast<trace_souris*>(c);
    if (code == SOURIS_DEBUT) return 0;
    segment_xor(x->port, x->dernier, x->courant);
    if (code == SOURIS_BOUGE) {
        point p = *pt;
        pt_fit(&p, &x->dessin);
        x->courant = p;
        segment_xor(x->port, x->dernier, x->courant);
        return 0;
    }
    return 1;
}

bd_valeur valeur_texte(const meta_attr* a, const char* t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    from_str(qor_ctx(), bd_val(&v), v.type, t);
    return v;
}

// Copies no more bytes than the attribute's type holds, so a short type is not overrun; a longer
// one keeps zeros in the rest.
bd_valeur valeur_entier(const meta_attr* a, uint32_t n)
{
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

void liberer(bd_valeur* v) { bd_mem_incr_decr(qor_ctx(), v, 0); }

/* The connector, its directions, its key and its line; `non_cle` for the Non-Key Relationship tool. */
int creer(connecteur_trace* x, const std::vector<point>& pts, uint32_t style, bool non_cle)
{
    fen_repres* f = x->f;
    bd_base* base = f->base;
    const int s1 = non_cle ? 0 : x->debut.est_spec, s2 = non_cle ? 0 : x->fin.est_spec;
    // v1 goes to the direction leaving the start table, v2 to the one leaving the end table. Drawn
    // from A to B with no specialization, A gets 0,N and B gets 1,1 as the child.
    struct valeurs {
        const char *min, *max;
        uint32_t enfant;
    } v1{"0", "N", 0}, v2{"1", "1", 1};
    // The specialization end gets 0,1 and the table at the other end becomes the child with 1,1,
    // whichever way the line was drawn.
    if (s1) v1 = {"0", "1", 0}, v2 = {"1", "1", 1};
    else if (s2) v1 = {"1", "1", 1}, v2 = {"0", "1", 0};
    wait_rec attente;
    wait_init(qor_ctx(), &attente);
    // The destructor ends the wait on every way out, including the rethrow below.
    struct attente_fin {
        wait_rec* w;
        ~attente_fin() { wait_exec(w, 2); }
    } garde_attente{&attente};
    try {
        bd_log_garde t(base, "connector");
        ii c{}, d1{}, d2{};
        // connecteur_defauts reads this mark, clears it and returns before adding branches, so it
        // must be set before the triggers run.
        connecteur_creer(&c, &f->repres, nullptr);
        /* The tool draws its own line: the connector's defaults make none. */
        bd_pii_set_info(base, &c, 1);
        const meta_attr *amin = cn::a("direction", "conn_min"), *amax = cn::a("direction", "conn_max"),
                        *aenf = cn::a("direction", "est_enfant"), *aext = cn::a("direction", "extremite");
        bd_valeur min2 = valeur_texte(amin, v2.min), max2 = valeur_texte(amax, v2.max), enf2 = valeur_entier(aenf, v2.enfant);
        bd_valeur ext1 = valeur_entier(aext, 1);
        // d2 is made first because d1 takes it as an argument; the link from d2 back to d1 has to
        // be written afterwards. The extremite values, 0 at the start and 1 at the end, are what
        // connecteur_clic_direction searches by.
        direction_creer(&d2, &f->repres, &x->fin.table, &x->debut.table, nullptr, &min2, &max2, &enf2, nullptr, &c, &ext1,
                        ii_est_nul(&x->fin.choix) ? nullptr : &x->fin.choix);
        bd_valeur min1 = valeur_texte(amin, v1.min), max1 = valeur_texte(amax, v1.max), enf1 = valeur_entier(aenf, v1.enfant);
        bd_valeur ext0 = valeur_entier(aext, 0);
        direction_creer(&d1, &f->repres, &x->debut.table, &x->fin.table, nullptr, &min1, &max1, &enf1, &d2, &c, &ext0,
                        ii_est_nul(&x->debut.choix) ? nullptr : &x->debut.choix);
        for (bd_valeur* v : {&min1, &max1, &min2, &max2}) liberer(v);
        cpt::ecrire_lien(base, &d2, cn::a("direction", "le_direction_src"), &d1);
        if (non_cle) {
            cpt::ecrire_entier(base, &d1, cn::a("direction", "est_non_cle"), 1);
            cpt::ecrire_entier(base, &d2, cn::a("direction", "est_non_cle"), 1);
        } else if (s1 || s2) {
            /* The table at the other end of a specialization is keyed through the direction leaving it. */
            const ii& table = s1 ? x->fin.table : x->debut.table;
            // With the specialization at the start, the keyed table is the end one, and d2 is the
            // direction leaving it; otherwise d1 leaves the start table.
            const ii& dir = s1 ? d2 : d1;
            cle_numero_requete q{};
            q.table = table;
            q.genre = CLE_IDENTIFIANTE;
            cle_numero_libre(&q);
            ii cle{}, lien{};
            bd_valeur genre = valeur_entier(cn::a("combinaison", "categorie"), CLE_IDENTIFIANTE);
            bd_valeur numero = valeur_entier(cn::a("combinaison", "no_cle"), q.numero);
            if (cle_trouver(&cle, &table, CLE_IDENTIFIANTE, q.numero)) {
                cle_creer(&cle, &f->repres, &table, nullptr, &genre, &numero, nullptr, nullptr);
            }
            cle_connecteur_creer(&lien, &f->repres, &cle, &dir, nullptr);
        }
        ii b{}, g{};
        branche_creer(base, &x->debut.symbole, &x->fin.symbole, &f->repres, &f->diagramme, pts.data(), int32_t(pts.size()),
                      style, &b, &g, &c);
        if (non_cle) cpt::ecrire_entier(base, &g, ag("est_pointille"), 1);
        // Clears the old selection first, so the new line ends up as the only selected object.
        cn::selection_vider(base, &f->diagramme);
        cpt::ecrire_entier(base, &g, ag("est_select"), 1);
        t.fin();
        return 1;
    } catch (erreur_qor& e) {
        // The transaction guard is already destroyed here, since it lives inside the try block. An
        // error that process_db_error does not take goes on to the caller.
        if (!process_db_error(e.code, nullptr)) throw;
        return 0;
    }
}

int outil(fen_repres* f, int32_t style, const point& pt, int32_t clic, bool non_cle)
{
    data_base_switch(f->base);
    connecteur_trace x{};
    x.f = f;
    x.outil = style;
    x.clic = clic;
    x.refuser_choix = non_cle;
    const std::vector<point> pts = cn::ligne_tracer(f, pt, &suivre_connecteur, &x);
    if (pts.size() < 2) {
        if (x.sur_ligne) ligne_style_appliquer(f, &x.ligne_graphique, &x.ligne, style);
        else sys_beep();
        return 0;
    }
    return creer(&x, pts, uint32_t(style), non_cle);
}

}  // namespace

void cn::selection_vider(bd_base* base, const ii* diagramme)
{
    // Only selected objects are written, which keeps the others out of the transaction.
    for (const ii& g : cn::membres(base, diagramme, cn::a("diagramme", "les_rep_graphique")))
        if (cn::vrai(base, &g, ag("est_select"))) cpt::ecrire_entier(base, &g, ag("est_select"), 0);
}

// Returns the points from start to end, or an empty vector when the line is abandoned. The
// callback must answer 3 to the start; each point is stored after its call, so a callback may move
// it.
std::vector<point> cn::ligne_tracer(fen_repres* f, const point& depart, trace_suivre suivre, void* donnees)
{
    std::vector<point> pts;
    point p = depart;
    pt_fit(&p, &f->dessin);
    if (suivre(&p, 0, donnees) != 3) return {};
    pts.push_back(p);
    // Checked after the first callback, so a click that only picks a line needs no window.
    if (!f->fenetre || !fen_existe(f->fenetre)) return {};
    trace_souris t{fen_get_port(f->fenetre), f->dessin, p, p};
    // Counting the start, a line has at most POINTS_MAX points; one not ended by then is dropped
    // whole.
    for (int i = 1; i < POINTS_MAX; ++i) {
        point q = t.dernier;
        t.courant = t.dernier;
        if (!mouse_move(f->fenetre, &q, &trace_cb, &t)) return {};
        // The point kept is the one fitted to the drawing area by trace_cb, not the raw mouse
        // position. Without a move it equals the previous point.
        q = t.courant;
        const int r = suivre(&q, i, donnees);
        if (r == 2) return {};
        pts.push_back(q);
        t.dernier = q;
        if (r == 4) return pts;
    }
    return {};
}

int connecteur_outil_tracer(fen_repres* f, int32_t valeur, const point& pt, int32_t clic)
{
    // Above 4, the style sits over the low four bits and the line is a non-key one: 32 gives style
    // 2.
    if (valeur > 4) return relation_non_cle_outil(f, valeur >> 4, pt, clic);
    return outil(f, valeur, pt, clic, false);
}

int relation_non_cle_outil(fen_repres* f, int32_t style, const point& pt, int32_t clic)
{
    return outil(f, style, pt, clic, true);
}

void ligne_style_appliquer(fen_repres* f, const ii* graphique, const ii* ligne, int32_t style)
{
    bd_base* base = f->base;
    std::vector<ii> lignes;
    // A click on a selected line restyles every selected connector or choice line of the diagram;
    // on an unselected one, that line alone.
    if (cn::vrai(base, graphique, ag("est_select"))) {
        for (const ii& g : cn::membres(base, &f->diagramme, cn::a("diagramme", "les_rep_graphique"))) {
            ii r{};
            if (!cn::vrai(base, &g, ag("est_select")) || !cn::lien(base, &g, ag("le_role"), &r)) continue;
            const uint32_t n = cn::numero_concept(base, &r);
            if (n == TYPE_RG_CONNECTEUR || n == TYPE_RG_LIGN_CHOIX) lignes.push_back(r);
        }
    } else {
        lignes.push_back(*ligne);
    }
    dg::transaction(base, nullptr, [&] {
        for (const ii& l : lignes) {
            // The list can mix connector branches and choice lines, so categorie is looked up
            // under each object's own concept.
            const meta_comp* c = ii_to_pmcomp(base, l.objet);
            cpt::ecrire_entier(base, &l, cn::a(c->nom, "categorie"), uint32_t(style));
        }
    });
}
