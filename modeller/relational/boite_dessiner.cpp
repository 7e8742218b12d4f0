/*
** modeller/relational/boite_dessiner.cpp  --  laying a table box out, drawing it, sizing it, finding items in it
**
** One pass serves every message: each shown zone lists its rows (one
** program run per zone), each row reads its cells (one run per row), each
** cell is formatted and measured, cells line up in columns as wide as their
** widest, and rows go down from the top of the shape's contents rectangle.
** The pass then draws, or only measures, or looks for a point, or keeps what
** it laid out.  A large diagram draws thousands of boxes per paint, so what
** a box laid out is kept until its data or its window's settings change.
**
** Interface (boite.h):  boite_contenu_dessiner, vec_trouver_noter, boite_lignes_lire
** Interface (boite_int.h):  disposition_oublier, dispositions_oublier
*/
#include "modeller/relational/boite_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/chemin_objet.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_dyn.h"
#include "platform/base/str_fmt.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

using namespace bx;

namespace {

cpt::ref_attr G_SURF{"rep_graphique", "surf"}, G_EVIDENCE{"rep_graphique", "est_evidence"},
    T_CATEGORIE{"table", "categorie"};

/* A cell is this much wider than its text; a row's next line starts this far below it. */
constexpr int32_t MARGE_CELLULE = 200, INTERLIGNE = 27;
constexpr int32_t ENCART_EVIDENCE = 27, SEPARATEUR_MIN = 81;
constexpr int32_t BORD = 27, BORD_EVIDENCE = 81;
constexpr int32_t REGLE_EPAISSEUR = 27, REGLE_RECUL = 100;

struct cellule {
    uint32_t indice = 0;            /* the sub-zone's position in its zone */
    uint32_t sequence_sz = 0;
    const void* attribut = nullptr;
    std::string texte;
    std::vector<strstyle> runs;
    fonte police{};
    int32_t largeur = 0, hauteur = 0, ascent = 0;
    uint32_t justification = 0, tronque = 0;
    uint32_t pixmap = 0, pixmap_id = 0;
    int32_t retrait = 0;
    bool supprime = false;
    double em = 0;                  /* the largest em of its fonts, in drawing units */
};

struct rangee {
    ii proprietaire{}, occurrence{};
    std::vector<cellule> cellules;
    /* How far below the row's top each cell's text ends, once a pass has
    ** wrapped it: a box too small to read is drawn from these, without
    ** laying its texts out again.  Empty until then. */
    mutable std::vector<int32_t> descentes;
};

/* A zone's rows as laid out for one box: its cells formatted and measured,
** its columns as wide as their widest cell. */
struct zone_disposee {
    bool faite = false;
    std::vector<rangee> rangees;
    std::vector<int32_t> colonnes;
    int32_t ligne_h = 0, retrait = 0;
};

/* What a box's layout was made from besides its own data: a box is laid
** out again when any of it differs, or when a trigger noted the box. */
struct disposition {
    bd_base* base = nullptr;
    hmem fenetre = 0;
    uint64_t signature = 0, epoque = 0;
    std::vector<zone_disposee> zones;
};

struct moteur {
    fen_repres* f = nullptr;
    bd_base* base = nullptr;
    presentation* p = nullptr;
    ii boite{}, graphique{};
    int message = 0;
    port_h port = 0;
    rect surf{}, interieur{};
    int32_t encart = 0;
    bool evidence = false;
    fenetre_format format;
    const boite_dessin* dessin = nullptr;
    symbole_dessin symbole{};
    point pt{};
    /* Pixels of the port per drawing unit, 0 when unknown (every text is then drawn). */
    double px_par_unite = 0;
    boite_item* item = nullptr;
    std::vector<boite_ligne>* liste = nullptr;
    bool cellule_trouvee = false;
    /* Size: the widest row and the zones' heights. */
    int64_t largeur_max = 0;
    /* What the window and the box add to the layout (see signature_calculer). */
    uint64_t signature = 0;
    disposition* gardee = nullptr;
    disposition locale;
};

/* ---- laid-out boxes kept between paints ----
** A paint at a reduced zoom draws every box; laying each out again (zone
** programs, formatters, measures) took most of the time.  A box's layout is
** kept until a trigger notes the box (its data changed), until the window's
** settings, fonts or presentation differ (the signature), or until an undo,
** redo or rollback (which run no trigger).  Texts measure the same at
** every zoom, so a layout outlives zooming.  Only what paints keep: hits
** and lists, on the reference port, are one box at a time. */
std::unordered_map<db_objet, disposition> g_dispositions;
uint64_t g_rechargements = 0;

struct hachage {
    uint64_t h = 1469598103934665603ull;
    /* Eight bytes a step: every box of a paint hashes its window's fonts. */
    void octets(const void* p, size_t n)
    {
        const auto* c = static_cast<const unsigned char*>(p);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, c + i, 8);
            h = (h ^ w) * 1099511628211ull;
            h ^= h >> 29;
        }
        for (; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    }
    template <class T>
    void valeur(const T& v)
    {
        octets(&v, sizeof v);
    }
};

bool dessine(const moteur& m) { return m.message == BOITE_DESSINER; }

/* Below this em height in pixels a text is a smudge, not letters: a box
** drawn that small keeps its frame, rules and separators and leaves its
** texts out, which is most of what a paint at the fit reduction costs. */
constexpr double EM_LISIBLE_PX = 3.0;

double em_unites(const fonte& f) { return (f.taille > 0 ? f.taille : 10) * 2540.0 / 72.0; }

double em_cellule(const cellule& c)
{
    double em = em_unites(c.police);
    for (const strstyle& r : c.runs) em = std::max(em, em_unites(r.police));
    return em;
}

bool texte_lisible(const moteur& m, const cellule& c) { return m.px_par_unite <= 0 || c.em * m.px_par_unite >= EM_LISIBLE_PX; }

/* Only a window's screen is read at its pixels: printed pages, copied
** pictures and their previews are enlarged afterwards, so they draw every text. */
double px_par_unite_lire(port_h port)
{
    if (g_get_type(port) != PORT_FENETRE) return 0;
    constexpr int32_t ETENDUE = 100000;
    rect r{0, 0, ETENDUE, ETENDUE};
    g_cvt_rect_2global(port, &r);
    const double px = std::abs(double(r.y2) - r.y1);
    return px > 0 ? px / ETENDUE : 0;
}
bool mesure_seule(const moteur& m) { return m.message == BOITE_TAILLE; }

pixmap_h pixmap_de(uint32_t id)
{
    static std::map<uint32_t, pixmap_h> charges;
    auto it = charges.find(id);
    if (it != charges.end()) return it->second;
    pixmap_h p = 0;
    try {
        pixmap_load(ctx(), &p, nullptr, int32_t(id));
    } catch (const erreur_qor&) {
        p = 0;      /* a missing picture shows nothing */
    }
    charges.emplace(id, p);
    return p;
}

void mesurer(moteur& m, cellule& c, bool plusieurs, int32_t largeur_zone)
{
    if (c.supprime) {
        c.largeur = c.hauteur = c.ascent = 0;
        return;
    }
    point t{};
    if (c.pixmap) {
        if (pixmap_h px = pixmap_de(c.pixmap_id)) pixmap_get_taille(px, &t);
        c.ascent = t.y;
    } else {
        g_set_fonte(m.port, &c.police);
        if (c.runs.empty()) string_extent(m.port, c.texte.c_str(), int(c.texte.size()), &t);
        else g_strstyle_extent(m.port, c.texte.c_str(), c.runs.data(), int(c.runs.size()), &t);
        int32_t a = 0, d = 0, i = 0;
        fonte_metriques(m.port, &a, &d, &i);
        c.ascent = a;
        t.y = std::max(t.y, a + d);
    }
    c.hauteur = t.y;
    c.largeur = plusieurs ? t.x + MARGE_CELLULE : largeur_zone;
}

/* Appends a combined cell to the one before it, runs and all. */
void combiner(cellule& avant, const cellule& c)
{
    if (avant.runs.empty() && !avant.texte.empty())
        avant.runs.push_back(strstyle{0, int32_t(avant.texte.size()), avant.police});
    const int32_t debut = int32_t(avant.texte.size());
    if (c.runs.empty()) {
        if (!c.texte.empty()) avant.runs.push_back(strstyle{debut, int32_t(c.texte.size()), c.police});
    } else {
        for (strstyle r : c.runs) {
            r.debut += debut;
            avant.runs.push_back(r);
        }
    }
    avant.texte += c.texte;
}

std::string valeur_texte(const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type || !v.type->pmto_str) return {};
    char t[STR_TAILLE_VALEUR] = "";
    to_str(ctx(), t, v.type, bd_val(&v));
    return t;
}

/* Step C: the cells of one row. */
void cellules_construire(moteur& m, zone_rec& z, rangee& r, bool plusieurs, int32_t largeur_zone)
{
    std::vector<bd_valeur> valeurs;
    zone_valeurs_lire(m.base, &z, &r.occurrence, &valeurs);
    for (uint32_t k = 0; k < z.sous_zones.size(); ++k) {
        const sous_zone_rec& s = z.sous_zones[k];
        if (!s.active) continue;
        format_rec fr{};
        fr.sequence_zone = z.sequence;
        fr.proprietaire = r.proprietaire;
        fr.occurrence = r.occurrence;
        fr.attribut = s.attribut;
        fr.bloc = z.bloc ? mm_ptr(ctx(), z.bloc) : nullptr;
        fr.police = m.format.fen.elements[0].police;
        const bool nul = k >= valeurs.size() || (valeurs[k].flags & BD_VAL_NUL);
        std::string brut = nul ? valeur_texte(s.texte_si_null) : valeur_texte(valeurs[k]);
        str_ncpy(ctx(), fr.texte, brut.c_str(), sizeof fr.texte);
        if (s.formateur && s.attribut) s.formateur(&m.format.fen, &fr, s.sequence);
        /* A cell's own font is the presentation's choice over the attribute's. */
        if (s.fonte_propre && !fr.runs_fontes) fr.police = s.police;
        if (!fr.pixmap && !nul && !(s.format.flags & BD_VAL_NUL) && s.format.type) {
            std::string format = valeur_texte(s.format);
            char t[STR_TAILLE_VALEUR] = "";
            str_fmt(ctx(), t, sizeof t, format.c_str(), fr.texte);
            str_ncpy(ctx(), fr.texte, t, sizeof fr.texte);
        }
        cellule c;
        c.indice = k;
        c.sequence_sz = s.sequence;
        c.attribut = s.attribut;
        c.texte = fr.texte;
        c.police = fr.police;
        if (fr.runs_fontes) {
            int32_t debut = 0;
            for (size_t i = 0; i < fr.runs_fontes->size() && i < fr.runs_longueurs->size(); ++i) {
                int32_t lg = int32_t((*fr.runs_longueurs)[i]);
                c.runs.push_back(strstyle{debut, lg, (*fr.runs_fontes)[i]});
                debut += lg;
            }
        }
        format_rec_vider(&fr);
        c.justification = s.justification;
        c.tronque = s.tronque;
        c.supprime = fr.supprimer != 0;
        c.pixmap = fr.pixmap;
        c.pixmap_id = fr.pixmap_ids[0];
        c.retrait = fr.retrait;
        c.em = em_cellule(c);
        if (s.combine && !r.cellules.empty()) {
            cellule& avant = r.cellules.back();
            combiner(avant, c);
            avant.em = std::max(avant.em, c.em);
            mesurer(m, avant, plusieurs, largeur_zone);
            continue;
        }
        mesurer(m, c, plusieurs, largeur_zone);
        r.cellules.push_back(std::move(c));
    }
    for (bd_valeur& v : valeurs) bd_mem_incr_decr(ctx(), &v, 0);
}

/* Step Z: the rows a zone keeps for this box. */
std::vector<rangee> rangees_lire(moteur& m, zone_rec& z)
{
    std::vector<rangee> rangees;
    std::vector<zone_ligne> lignes;
    zone_lignes_lire(m.base, &z, &m.boite, &lignes);
    for (const zone_ligne& l : lignes) {
        if (ii_est_nul(&l.occurrence)) continue;
        if (z.filtre) {
            format_rec fr{};
            fr.sequence_zone = z.sequence;
            fr.proprietaire = l.proprietaire;
            fr.occurrence = l.occurrence;
            fr.bloc = z.bloc ? mm_ptr(ctx(), z.bloc) : nullptr;
            const uint32_t garder = z.filtre(&m.format.fen, &fr);
            format_rec_vider(&fr);
            if (!garder) continue;
        }
        rangee r;
        r.proprietaire = l.proprietaire;
        r.occurrence = l.occurrence;
        rangees.push_back(std::move(r));
    }
    return rangees;
}

void ligne_noter(moteur& m, const zone_rec& z, const rangee* r, const rect& ligne, const boite_cellule* c)
{
    if (!m.liste) return;
    ii occ{};
    occ.flags = II_NUL;
    if (r) occ = r->occurrence;
    if (m.liste->empty() || m.liste->back().sequence_zone != z.sequence || !r ||
        m.liste->back().occurrence.objet != occ.objet || ii_est_nul(&m.liste->back().occurrence)) {
        boite_ligne l{z.sequence, ligne, occ, z.attribut_liste, {}};
        m.liste->push_back(std::move(l));
    }
    if (c) m.liste->back().cellules.push_back(*c);
}

void cellule_toucher(moteur& m, const zone_rec& z, const rangee& r, const cellule& c, const rect& cel, const rect& txt,
                     const rect& ligne)
{
    if (m.message != BOITE_TOUCHER || m.cellule_trouvee || !rect_pt_in(&cel, &m.pt)) return;
    boite_item* it = m.item;
    m.cellule_trouvee = true;
    it->trouve = 1;
    it->nul = 0;
    it->pt = m.pt;
    it->occurrence = r.occurrence;
    it->attribut_liste = z.attribut_liste;
    it->sequence_zone = z.sequence;
    it->sequence_sz = c.sequence_sz;
    it->attribut = c.attribut;
    it->ligne = ligne;
    it->cellule = cel;
    it->texte = txt;
    it->police = c.police;
}

/* Step W: one row from the line `y` down; answers the line where the next row starts. */
int32_t rangee_dessiner(moteur& m, const zone_rec& z, const rangee& r, const std::vector<int32_t>& colonnes, bool plusieurs,
                        int32_t y)
{
    /* A row too small to read, laid out before: only where it ends matters. */
    if (dessine(m) && !r.cellules.empty() && r.descentes.size() == r.cellules.size()) {
        bool muette = true;
        int32_t descente = 0;
        for (size_t i = 0; muette && i < r.cellules.size(); ++i) {
            const cellule& c = r.cellules[i];
            muette = c.supprime || (!c.pixmap && !texte_lisible(m, c));
            descente = std::max(descente, r.descentes[i]);
        }
        if (muette) return int32_t(std::max<int64_t>(int64_t(y) - descente - INTERLIGNE, INT32_MIN / 2));
    }
    const rect& in = m.interieur;
    int64_t x = in.x1;
    int32_t bas = y;
    struct place {
        rect cel, txt;
    };
    std::vector<place> places;
    places.reserve(r.cellules.size());
    const bool descentes_connues = r.descentes.size() == r.cellules.size();
    if (!descentes_connues) r.descentes.assign(r.cellules.size(), 0);
    for (size_t i = 0; i < r.cellules.size(); ++i) {
        const cellule& c = r.cellules[i];
        if (i == 0) x += c.retrait;
        const int32_t largeur = plusieurs ? colonnes[c.indice] : c.largeur;
        int64_t x2 = std::min<int64_t>(x + largeur, in.x2);
        if (plusieurs && z.sous_zones[c.indice].derniere_active) x2 = in.x2;
        rect cel{int32_t(x), y, int32_t(std::max<int64_t>(x2, x)), y};
        rect txt = cel;
        int32_t fond = y;
        if (c.supprime) {
            fond = y;
        } else if (c.pixmap) {
            fond = y - c.hauteur;
            pixmap_h px = pixmap_de(c.pixmap_id);
            if (dessine(m) && px) {
                rect pr{cel.x1, fond, int32_t(std::min<int64_t>(int64_t(cel.x1) + c.largeur, in.x2)), y};
                pixmap_dessiner(m.port, px, &pr);
            }
        } else if (dessine(m) && descentes_connues && !texte_lisible(m, c)) {
            fond = y - r.descentes[i];
        } else if (c.tronque) {
            fond = y - c.hauteur;
            if (dessine(m) && texte_lisible(m, c)) {
                g_set_fonte(m.port, &c.police);
                move_abs(m.port, cel.x1, y - c.ascent);
                const int32_t place = cel.x2 - cel.x1;
                if (c.runs.empty()) string_fit2(m.port, c.texte.c_str(), int(c.texte.size()), place, 1);
                else g_strstyle_fit(m.port, c.texte.c_str(), c.runs.data(), int(c.runs.size()), place, 1);
            }
        } else {
            rect zone{cel.x1, INT32_MIN / 2, cel.x2, y};
            if (c.justification == 2 && zone.x2 - zone.x1 > MARGE_CELLULE) zone.x2 -= MARGE_CELLULE;
            const int drapeaux = dessine(m) && texte_lisible(m, c) ? GERER_DESSINER : GERER_MESURER;
            g_set_fonte(m.port, &c.police);
            if (c.runs.empty()) fond = gerer_string2(m.port, c.texte.c_str(), int(c.texte.size()), &zone, drapeaux);
            else fond = g_strstyle_gerer(m.port, c.texte.c_str(), c.runs.data(), int(c.runs.size()), &zone, drapeaux);
            fond = std::min(fond, y - c.hauteur);
        }
        r.descentes[i] = int32_t(std::clamp<int64_t>(int64_t(y) - fond, 0, INT32_MAX));
        txt.y1 = fond;
        cel.y1 = fond;
        places.push_back({cel, txt});
        bas = std::min(bas, fond);
        x = plusieurs ? x2 : x + largeur;
    }
    if (r.cellules.empty()) bas = y;
    const rect ligne{in.x1, bas, in.x2, y};
    for (size_t i = 0; i < r.cellules.size(); ++i) {
        rect cel = places[i].cel;
        cel.y1 = bas;
        cellule_toucher(m, z, r, r.cellules[i], cel, places[i].txt, ligne);
        if (m.liste) {
            boite_cellule bc{r.cellules[i].sequence_sz, cel, places[i].txt, r.cellules[i].police};
            ligne_noter(m, z, &r, ligne, &bc);
        }
    }
    if (m.liste && r.cellules.empty()) ligne_noter(m, z, &r, ligne, nullptr);
    return bas - INTERLIGNE;
}

/* Step V: the zone's vertical rules. */
void regles_dessiner(moteur& m, const zone_rec& z, const std::vector<int32_t>& colonnes, int32_t haut, int32_t bas)
{
    const rect& in = m.interieur;
    int64_t x = int64_t(in.x1) - REGLE_RECUL;
    g_push(m.port);
    g_set_clip_rect(m.port, &m.surf);
    g_set_pen_size(m.port, REGLE_EPAISSEUR);
    g_set_fgnd_couleur(m.port, &m.symbole.cadre);
    for (uint32_t k = 0; k + 1 < z.sous_zones.size(); ++k) {
        const sous_zone_rec& s = z.sous_zones[k];
        if (!s.active || !s.ligne || s.combine || !colonnes[k]) continue;
        x += colonnes[k];
        if (x < in.x2) {
            move_abs(m.port, int32_t(x), haut);
            line_abs(m.port, int32_t(x), bas);
        }
    }
    g_pop(m.port);
}

/* Steps Z and C for one zone, or what the box kept of them. */
const zone_disposee& zone_disposer(moteur& m, size_t iz, zone_rec& z, bool plusieurs, int32_t largeur_interieure)
{
    disposition& d = m.gardee ? *m.gardee : m.locale;
    if (d.zones.size() != m.p->zones.size()) d.zones.assign(m.p->zones.size(), zone_disposee{});
    zone_disposee& zd = d.zones[iz];
    if (zd.faite && m.gardee) return zd;
    zd = zone_disposee{};
    zd.rangees = rangees_lire(m, z);
    zd.colonnes.assign(z.sous_zones.size(), 0);
    for (rangee& r : zd.rangees) {
        cellules_construire(m, z, r, plusieurs, largeur_interieure);
        for (const cellule& c : r.cellules) {
            zd.colonnes[c.indice] = std::max(zd.colonnes[c.indice], c.largeur);
            zd.ligne_h = std::max(zd.ligne_h, c.hauteur);
        }
        if (!r.cellules.empty()) zd.retrait = std::max(zd.retrait, r.cellules.front().retrait);
    }
    zd.faite = true;
    return zd;
}

/* Finds the layout kept for the box on this port, or starts a new one. */
void disposition_trouver(moteur& m)
{
    m.gardee = nullptr;
    if (mesure_seule(m) || !m.f->handle) return;
    hachage h;
    h.valeur(m.signature);
    h.valeur(m.port);
    h.valeur(int64_t(m.interieur.x2) - m.interieur.x1);
    disposition& d = g_dispositions[m.boite.objet];
    const uint64_t historique = graphiques_historique_epoque();
    if (!historique) return;
    const uint64_t epoque = (g_rechargements << 32) + historique;
    if (d.base != m.base || d.fenetre != m.f->handle || d.signature != h.h || d.epoque != epoque) {
        d = disposition{};
        d.base = m.base;
        d.fenetre = m.f->handle;
        d.signature = h.h;
        d.epoque = epoque;
    }
    m.gardee = &d;
}

/* Everything the layout reads of the window and of the box besides the rows' data. */
uint64_t signature_calculer(const moteur& m, uint32_t categorie)
{
    hachage h;
    h.valeur(m.p);
    h.valeur(m.p->id.objet);
    h.valeur(m.format.empreinte_elements);
    const format_fenetre& x = m.format.fen;
    h.valeur(x.options);
    h.valeur(x.attribut_nom);
    h.valeur(x.superview_membre);
    h.valeur(x.superview_niveau);
    h.valeur(x.numero_boite);
    h.valeur(x.nb_boites);
    h.valeur(categorie);
    h.valeur(m.encart);
    return h.h;
}

/* Step D (and S): every shown zone from the top; answers the contents' height for sizing. */
int64_t zones_parcourir(moteur& m)
{
    presentation* p = m.p;
    const rect& in = m.interieur;
    const int32_t largeur_interieure = int32_t(std::clamp<int64_t>(int64_t(in.x2) - in.x1, 0, INT32_MAX));
    int32_t y = in.y2;
    int32_t bord_precedent = in.y2;
    int64_t hauteur = 0;
    int64_t dernier_gap_bas = 0, dernier_vide = 0;
    bool premiere = true;
    size_t derniere = p->zones.size();
    for (size_t i = p->zones.size(); i-- > 0;)
        if (p->zones[i].active && p->zones[i].nb_sous_zones_actives) {
            derniere = i;
            break;
        }
    for (size_t iz = 0; iz < p->zones.size(); ++iz) {
        zone_rec& z = p->zones[iz];
        if (!z.active || !z.nb_sous_zones_actives) continue;
        const bool plusieurs = z.nb_sous_zones_actives > 1 || mesure_seule(m);
        const zone_disposee& zd = zone_disposer(m, iz, z, plusieurs, largeur_interieure);
        const std::vector<rangee>& rangees = zd.rangees;
        const std::vector<int32_t>& colonnes = zd.colonnes;
        const int32_t ligne_h = zd.ligne_h, retrait = zd.retrait;
        /* Rows line up in columns as wide as their widest cell, so the widest
        ** row is the sum of the columns: a narrower box would cut the last ones. */
        int64_t zone_largeur = 0;
        for (int32_t c : colonnes) zone_largeur += c;
        if (!rangees.empty()) zone_largeur += retrait - MARGE_CELLULE;
        for (uint32_t k = 0; k < z.sous_zones.size(); ++k) z.sous_zones[k].largeur = colonnes[k];
        z.nb_lignes = uint32_t(rangees.size());
        if (!rangees.empty()) z.eu_lignes = 1;
        const int32_t haut_zone = premiere ? in.y2 : bord_precedent;
        int32_t gap_bas = z.gap_bas;
        if (z.ligne) gap_bas = std::max(gap_bas, SEPARATEUR_MIN);
        int64_t zone_h = 0;
        if (mesure_seule(m)) {
            /* Step S: rows of one line each. */
            zone_h = rangees.empty() ? z.hauteur_vide : int64_t(rangees.size()) * (ligne_h + INTERLIGNE);
            m.largeur_max = std::max(m.largeur_max, zone_largeur);
            hauteur += z.gap_haut + gap_bas + zone_h + 2 * m.encart;
            dernier_gap_bas = gap_bas;
            dernier_vide = rangees.empty() ? z.hauteur_vide : 0;
            premiere = false;
            continue;
        }
        int32_t fin = y;
        if (rangees.empty()) {
            fin = y - z.hauteur_vide;
            if (m.liste) ligne_noter(m, z, nullptr, rect{in.x1, fin, in.x2, y}, nullptr);
        }
        for (const rangee& r : rangees) fin = rangee_dessiner(m, z, r, colonnes, plusieurs, fin);
        const int32_t bord = fin - m.encart - z.gap_haut;
        if (dessine(m) && !rangees.empty()) {
            const int32_t haut = premiere ? m.surf.y2 : haut_zone;
            const int32_t bas = iz == derniere ? m.surf.y1 : bord;
            regles_dessiner(m, z, colonnes, haut, bas);
        }
        premiere = false;
        const int32_t suivante = bord - gap_bas - m.encart;
        if (m.message == BOITE_TOUCHER && !m.item->attribut_liste && !m.item->sequence_zone && suivante < m.pt.y) {
            m.item->attribut_liste = z.attribut_liste;
            m.item->sequence_zone = z.sequence;
        }
        if (int64_t(bord) - z.gap_bas - m.encart < in.y1) break;
        if (z.ligne && dessine(m)) symbole_separateur_dessiner(&m.symbole, int(p->forme), &m.surf, 1, bord, 0);
        bord_precedent = bord;
        y = suivante;
    }
    if (mesure_seule(m) && hauteur) hauteur -= dernier_gap_bas + m.encart + dernier_vide;
    return hauteur;
}

void taille_calculer(moteur& m)
{
    m.largeur_max = 0;
    const int64_t h = std::max<int64_t>(0, zones_parcourir(m));
    const int64_t l = std::max<int64_t>(0, m.largeur_max);
    /* Halves round down (an arithmetic shift), so that measuring twice keeps the centre. */
    const int64_t cx = (int64_t(m.surf.x1) + m.surf.x2) >> 1, cy = (int64_t(m.surf.y1) + m.surf.y2) >> 1;
    const int64_t bord = m.evidence ? BORD_EVIDENCE : BORD;
    auto b = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    rect contenu{b(cx - (l >> 1) - bord), b(cy - (h >> 1)), b(cx - (l >> 1) + l + bord), b(cy - (h >> 1) + h)};
    rect exterieur{};
    symbole_rect_exterieur(int(m.p->forme), &contenu, &exterieur);
    if (!(exterieur == m.surf)) rect_ecrire(m.base, &m.graphique, exterieur);
    m.surf = exterieur;
}

/* ---- item references (message 7) ---- */

/* A reference in the shared form of object paths: `{"number",{rect},{rect in
** points},"a.concept.attribute"}`, each value through the shell's formatter. */
void reference_ecrire(str_dyn sortie, uint32_t numero, const rect& r, const void* attribut)
{
    contexte_module* c = ctx();
    str_dyn_shorten(c, sortie, 0);
    objet_ref_formater(c, sortie, bd_pmtype_from_nom(c, "UDINT"), &numero);
    objet_ref_formater(c, sortie, G_SURF()->pmtype, &r);
    if (!attribut) {
        objet_ref_formater(c, sortie, nullptr, nullptr);
    } else {
        /* Calculated attributes have numbers of their own: the text is made here for both kinds. */
        const bool calcule = is_good_pm(c, attribut, MC_attr_calc);
        const meta_comp* comp = calcule ? static_cast<const meta_attr_calc*>(attribut)->pmcomp
                                        : static_cast<const meta_attr*>(attribut)->pmcomp;
        const char* nom = calcule ? static_cast<const meta_attr_calc*>(attribut)->nom : static_cast<const meta_attr*>(attribut)->nom;
        char t[512] = "";
        std::snprintf(t, sizeof t, "a.%s.%s", comp && comp->nom ? comp->nom : "", nom ? nom : "");
        str_dyn_cat(c, sortie, ",");
        str_enquote_sd(c, sortie, t, '"');
    }
    str_dyn_cat(c, sortie, "}");
}

/* A segment: plain number, bracketed number, or empty. */
bool segment_lire(const std::string& s, bool* crochets, uint32_t* n)
{
    std::string t = s;
    *crochets = t.size() >= 2 && t.front() == '[' && t.back() == ']';
    if (*crochets) t = t.substr(1, t.size() - 2);
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    *n = uint32_t(std::stoul(t));
    return true;
}

int reference_repondre(moteur& m, const std::vector<boite_ligne>& lignes, boite_chemin* c)
{
    if (!c || !c->sortie || (c->genre != 0 && c->genre != 1)) return 0;
    const str_dyn sortie = str_dyn(c->sortie);
    std::vector<std::string> segs;
    std::string chemin = c->chemin ? c->chemin : "";
    size_t debut = 0;
    for (;;) {
        size_t fin = chemin.find('/', debut);
        segs.push_back(chemin.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    if (segs.size() > 3) return 0;
    for (const std::string& s : segs)
        if (s.size() > 240) return 0;
    auto compte = [&](uint32_t n) {
        if (c->genre != 0) return 0;
        str_dyn_shorten(ctx(), sortie, 0);
        str_dyn_fmt(ctx(), sortie, "{%udi0}", &n);
        return 1;
    };
    auto repondre = [&](uint32_t numero, const rect& r, const void* attribut) {
        if (c->genre != 1) return 0;
        reference_ecrire(sortie, numero, r, attribut);
        return 1;
    };
    std::vector<const zone_rec*> actives;
    for (const zone_rec& z : m.p->zones)
        if (z.active && z.nb_sous_zones_actives) actives.push_back(&z);
    /* Zone segment. */
    if (segs[0].empty()) return segs.size() == 1 ? compte(uint32_t(actives.size())) : 0;
    bool crochets = false;
    uint32_t n = 0;
    if (!segment_lire(segs[0], &crochets, &n)) return 0;
    const zone_rec* zone = nullptr;
    if (crochets) {
        if (segs.size() != 1 || n >= actives.size()) return 0;
        zone = actives[n];
    } else {
        for (const zone_rec* z : actives)
            if (z->sequence == n) zone = z;
        if (!zone || segs.size() == 1) return 0;
    }
    std::vector<const boite_ligne*> rangs;
    rect u{};
    bool premier = true;
    for (const boite_ligne& l : lignes)
        if (l.sequence_zone == zone->sequence && !ii_est_nul(&l.occurrence)) {
            rangs.push_back(&l);
            if (premier) u = l.r;
            else rect_union(&u, &u, &l.r);
            premier = false;
        }
    if (crochets) return repondre(zone->sequence, u, zone->attribut_liste);
    /* Row segment. */
    if (segs[1].empty()) return segs.size() == 2 ? compte(uint32_t(rangs.size())) : 0;
    if (!segment_lire(segs[1], &crochets, &n) || n >= rangs.size()) return 0;
    const boite_ligne* rang = rangs[n];
    if (crochets) return segs.size() == 2 ? repondre(n, rang->r, zone->attribut_liste) : 0;
    if (segs.size() != 3) return 0;
    /* Cell segment. */
    if (segs[2].empty()) return compte(uint32_t(rang->cellules.size()));
    if (!segment_lire(segs[2], &crochets, &n) || !crochets || n >= rang->cellules.size()) return 0;
    const boite_cellule& cel = rang->cellules[n];
    const void* attribut = nullptr;
    for (const sous_zone_rec& s : zone->sous_zones)
        if (s.sequence == cel.sequence_sz) attribut = s.attribut;
    return repondre(cel.sequence_sz, cel.cellule, attribut);
}

bool preparer(moteur& m, fen_repres* f, const ii* boite, int message, const ii* graphique)
{
    m.f = f;
    m.base = f->base;
    m.boite = *boite;
    m.message = message;
    ii table{};
    if (!table_de(m.base, boite, &table)) return false;
    if (graphique && !ii_est_nul(graphique)) {
        m.graphique = *graphique;
        rect r{};
        bd_valeur v{};
        bdut_consulter(m.base, graphique, G_SURF(), &v);
        if (!(v.flags & BD_VAL_NUL)) {
            val_rect x{};
            std::memcpy(&x, bd_val(&v), sizeof x);
            r = rect{x.x0, x.y0, x.x1, x.y1};
        }
        bd_mem_incr_decr(ctx(), &v, 0);
        m.surf = r;
    } else if (!graphique_lire(m.base, boite, &m.graphique, &m.surf)) {
        return false;
    }
    m.p = fen_presentation_charger(f);
    if (!m.p) return false;
    /* Settings change in the window's block without a reload: they apply to every layout. */
    presentation_options o = options_lire(f);
    o.categorie = !cpt::est_nul(m.base, &table, T_CATEGORIE());
    presentation_options_appliquer(m.p, &o);
    fenetre_format_remplir(f, boite, &m.format);
    m.evidence = cpt::lire_entier(m.base, &m.graphique, G_EVIDENCE()) != 0;
    m.encart = m.evidence ? ENCART_EVIDENCE : 0;
    m.signature = signature_calculer(m, o.categorie);
    return true;
}

}  // namespace

int boite_contenu_dessiner(fen_repres* f, const ii* boite, int message, void* donnees, const ii* graphique, boite_item* item)
{
    if (message == BOITE_LIBERER) {
        if (item && item->lignes) {
            delete item->lignes;
            item->lignes = nullptr;
        }
        return 1;
    }
    if (!f || !boite || ii_est_nul(boite) || !f->base || !bd_pii_existe(f->base, boite)) return 0;
    bd_base* avant = data_base_switch(f->base);
    struct retour {
        bd_base* b;
        ~retour() { if (b) data_base_switch(b); }
    } retour_base{avant};
    moteur m;
    if (!preparer(m, f, boite, message, graphique)) {
        /* A diagram without presentation still shows where its boxes are. */
        const auto* d = static_cast<const boite_dessin*>(donnees);
        if (message == BOITE_DESSINER && d && d->port) {
            symbole_dessin x{};
            x.port = d->port;
            x.surf = d->r;
            x.cadre = d->coul;
            x.fond = d->coul_fond;
            x.evidence = d->evidence;
            x.cadre_actif = d->cadre_actif;
            x.fond_actif = d->fond_actif;
            g_push(d->port);
            symbole_dessiner(&x, 1, SYMBOLE_SELON_RECORD);
            g_pop(d->port);
        }
        return message == BOITE_DESSINER || message == BOITE_TAILLE ? 1 : 0;
    }
    switch (message) {
    case BOITE_DESSINER: {
        const auto* d = static_cast<const boite_dessin*>(donnees);
        if (!d || !d->port) return 1;
        m.dessin = d;
        m.port = d->port;
        m.px_par_unite = px_par_unite_lire(d->port);
        m.surf = d->r;
        m.symbole.port = d->port;
        m.symbole.surf = d->r;
        m.symbole.cadre = d->coul;
        m.symbole.fond = d->coul_fond;
        m.symbole.evidence = d->evidence;
        m.symbole.cadre_actif = d->cadre_actif;
        m.symbole.fond_actif = d->fond_actif;
        g_push(m.port);
        symbole_dessiner(&m.symbole, int(m.p->forme), SYMBOLE_SELON_RECORD | (d->pointille ? SYMBOLE_POINTILLE : 0));
        g_pop(m.port);
        symbole_rect_interieur(int(m.p->forme), &m.surf, &m.interieur);
        g_push(m.port);
        g_set_fgnd_couleur(m.port, &d->coul_texte);
        g_set_bgnd_couleur(m.port, &d->coul_fond);
        rect clip{}, dans{};
        g_get_clip_rect(m.port, &clip);
        if (!rect_intersect(&dans, &clip, &m.interieur)) dans = rect{m.interieur.x1, m.interieur.y1, m.interieur.x1, m.interieur.y1};
        g_set_clip_rect(m.port, &dans);
        disposition_trouver(m);
        zones_parcourir(m);
        g_pop(m.port);
        return 1;
    }
    case BOITE_TAILLE:
        m.port = fen_port_reference_get(f);
        if (!m.port) return 1;
        symbole_rect_interieur(int(m.p->forme), &m.surf, &m.interieur);
        taille_calculer(m);
        return 1;
    case BOITE_TOUCHER: {
        if (!item || !donnees) return 0;
        m.port = fen_port_reference_get(f);
        if (!m.port) return 0;
        *item = boite_item{};
        item->occurrence.flags = item->dessus.flags = II_NUL;
        item->boite = *boite;
        m.item = item;
        m.pt = *static_cast<const point*>(donnees);
        symbole_rect_interieur(int(m.p->forme), &m.surf, &m.interieur);
        zones_parcourir(m);
        return item->trouve ? 1 : 0;
    }
    case BOITE_LISTER:
    case BOITE_LIGNE:
    case BOITE_REFERENCE: {
        if (!item && message != BOITE_REFERENCE) return 0;
        boite_item temporaire;
        boite_item* it = message == BOITE_REFERENCE || !item ? &temporaire : item;
        const bool relayer = message != BOITE_LIGNE || !it->lignes || it->boite.objet != boite->objet;
        if (relayer) {
            m.port = fen_port_reference_get(f);
            if (!m.port) return 0;
            if (!it->lignes) it->lignes = new std::vector<boite_ligne>;
            it->lignes->clear();
            it->boite = *boite;
            m.liste = it->lignes;
            symbole_rect_interieur(int(m.p->forme), &m.surf, &m.interieur);
            zones_parcourir(m);
        }
        int resultat = 1;
        if (message == BOITE_LIGNE) {
            const point pt = donnees ? *static_cast<const point*>(donnees) : point{};
            it->trouve = 0;
            it->nul = 1;
            it->pt = pt;
            const std::vector<boite_ligne>& v = *it->lignes;
            for (size_t i = 0; i < v.size(); ++i) {
                if (pt.y < v[i].r.y1 || pt.y > v[i].r.y2) continue;
                it->sequence_zone = v[i].sequence_zone;
                it->attribut_liste = v[i].attribut_liste;
                it->ligne = v[i].r;
                it->occurrence = v[i].occurrence;
                it->trouve = ii_est_nul(&v[i].occurrence) ? 0 : 1;
                it->nul = it->trouve ? 0 : 1;
                it->dessus = ii{};
                it->dessus.flags = II_NUL;
                if (i > 0 && v[i - 1].sequence_zone == v[i].sequence_zone) it->dessus = v[i - 1].occurrence;
                break;
            }
            resultat = int(it->trouve);
        } else if (message == BOITE_REFERENCE) {
            m.port = fen_port_reference_get(f);
            resultat = reference_repondre(m, *it->lignes, static_cast<boite_chemin*>(donnees));
        }
        if (it == &temporaire) boite_contenu_dessiner(f, boite, BOITE_LIBERER, nullptr, nullptr, &temporaire);
        return resultat;
    }
    default:
        return 0;
    }
}

void bx::disposition_oublier(db_objet boite) { g_dispositions.erase(boite); }

bool bx::dispositions_vides() { return g_dispositions.empty(); }

void bx::dispositions_oublier(bool toutes)
{
    ++g_rechargements;
    if (toutes) g_dispositions.clear();
}

int vec_trouver_noter(const boite_item* item, std::vector<boite_ligne>** sortie)
{
    if (!item || !item->lignes) return 0;
    if (sortie) *sortie = item->lignes;
    return 1;
}

std::vector<boite_ligne> boite_lignes_lire(fen_repres* f, const ii* boite)
{
    boite_item item;
    std::vector<boite_ligne> v;
    if (boite_contenu_dessiner(f, boite, BOITE_LISTER, nullptr, nullptr, &item) && item.lignes) v = *item.lignes;
    boite_contenu_dessiner(f, boite, BOITE_LIBERER, nullptr, nullptr, &item);
    return v;
}
