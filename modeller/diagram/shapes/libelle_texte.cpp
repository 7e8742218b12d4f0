/*
** modeller/diagram/shapes/libelle_texte.cpp  --  the text of a label: runs, measure, drawing
**
** A label reads "prefixes, a space, the name": each shown prefix in its
** display slot's font, the name in the category's font with the style bits
** the prefixes add.  The text is one growing string and every run appends
** exactly the bytes it accounts for, so prefixes and a 240-byte name never
** overflow it and the runs always add up to it.  Typical load: a few dozen
** labels a diagram, measured when a line is laid out and drawn each paint.
**
** Interface (formes.h):  libelle_run_ajouter, libelle_runs_collecter,
**     libelle_runs_choix, libelle_nom_formater, libelle_cible_lire,
**     libelle_mot_max_largeur, libelle_runs_construire, libelle_texte_dessiner
*/
#include "modeller/diagram/formes.h"
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/shapes/formes_int.h"
#include "modeller/commands/commandes.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

namespace {

/* The longest name a label shows, in bytes. */
constexpr size_t NOM_MAX = STR_TAILLE_VALEUR - 1;
/* A wrapped label is this much wider than its widest word, for the frame. */
constexpr int32_t MARGE_LIGNE = 27;

/* Text font slot of each category. */
uint32_t slot_texte(int categorie)
{
    switch (categorie) {
    case LIBELLE_DIRECTION: case LIBELLE_DIRECTION_EXTREMITE: return 3;
    case LIBELLE_CONNECTEUR: return 2;
    case LIBELLE_CHOIX: return 5;
    default: return 7;
    }
}

std::string prefixe_de(const fen_repres* f, const fen_slot& s)
{
    if (!s.prefix || !f->base) return {};
    contexte_module* ctx = f->base->ctx;
    if (!mm_est_valide(s.prefix)) return {};
    /* The handle holds the text zero-ended; never read past its block. */
    const char* t = static_cast<const char*>(mm_ptr(ctx, s.prefix));
    return std::string(t, strnlen(t, mm_get_size(ctx, s.prefix)));
}

bool booleen(bd_base* base, const ii* occ, const char* comp, const char* nom)
{
    const meta_attr* a = dg::attr_si(comp, nom);
    return a && dg::lire_bool(base, occ, a, false);
}

bool a_lien(bd_base* base, const ii* occ, const char* comp, const char* nom)
{
    const meta_attr* a = dg::attr_si(comp, nom);
    ii x{};
    return a && dg::lire_lien(base, occ, a, &x) && !ii_est_nul(&x);
}

uint32_t nb_voisins(bd_base* base, const ii* occ, const char* comp, const char* nom)
{
    const meta_attr* a = dg::attr_si(comp, nom);
    uint32_t nb = 0;
    if (a) bdut_nb_voisins(base, occ, a, &nb);
    return nb;
}

/* The longest prefix of `t` of at most `max` bytes that ends between characters. */
size_t coupure(const std::string& t, size_t max)
{
    if (t.size() <= max) return t.size();
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    return n;
}

std::vector<strstyle> styles(const libelle_runs& r)
{
    std::vector<strstyle> s(r.fontes.size());
    int32_t debut = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        s[i].debut = debut;
        s[i].lg = r.longueurs[i];
        s[i].police = r.fontes[i];
        debut += r.longueurs[i];
    }
    return s;
}

bool separateur(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

int libelle_run_ajouter(libelle_runs* r, const fen_repres* f, uint32_t slot)
{
    if (slot >= FEN_NB_FONTES) return 0;
    const fen_slot& s = f->fontes[slot];
    std::string prefixe = prefixe_de(f, s);
    if (prefixe.empty() || !s.prefix_disp) {
        if (s.style_add && s.prefix_disp) r->style |= s.style_add;
        return 0;
    }
    r->fontes.push_back(s.police);
    r->longueurs.push_back(int32_t(prefixe.size()));
    r->texte += prefixe;
    r->style |= s.style_add;
    return 1;
}

int libelle_runs_collecter(libelle_runs* r, const fen_repres* f, const ii* direction, int court)
{
    bd_base* base = f->base;
    const uint32_t decalage = court ? 0 : 4;
    int ajoutes = 0;
    bool temporaire = booleen(base, direction, "direction", "est_temporaire");
    ajoutes += libelle_run_ajouter(r, f, (temporaire ? 48 : 47) + decalage);
    if (a_lien(base, direction, "direction", "le_direction_su")) ajoutes += libelle_run_ajouter(r, f, 49 + decalage);
    const fen_slot& s50 = f->fontes[50 + decalage];
    if (s50.prefix_disp && nb_voisins(base, direction, "direction", "les_direction_so") > 0)
        ajoutes += libelle_run_ajouter(r, f, 50 + decalage);
    return ajoutes > 0 ? 1 : 0;
}

int libelle_runs_choix(libelle_runs* r, const fen_repres* f, const ii* choix)
{
    bd_base* base = f->base;
    int ajoutes = 0;
    if (a_lien(base, choix, "choix", "le_choix_su")) ajoutes += libelle_run_ajouter(r, f, 49);
    if (f->fontes[50].prefix_disp && nb_voisins(base, choix, "choix", "les_choix_so") > 0)
        ajoutes += libelle_run_ajouter(r, f, 50);
    return ajoutes > 0 ? 1 : 0;
}

std::string libelle_nom_formater(const fen_repres* f, int categorie, const ii* objet)
{
    if (!objet || ii_est_nul(objet)) return {};
    const void* a = nullptr;
    switch (categorie) {
    case LIBELLE_DIRECTION: case LIBELLE_DIRECTION_EXTREMITE:
        a = (mode_travail & MODE_NEWERA) ? dg::attr_si("direction", "nom") : f->vue.libelles[2];
        if (!a) a = dg::attr_si("direction", "nom");
        break;
    case LIBELLE_CONNECTEUR: a = f->vue.libelles[3] ? f->vue.libelles[3] : dg::attr_si("connecteur", "nom"); break;
    default: a = f->vue.libelles[4] ? f->vue.libelles[4] : dg::attr_si("choix", "nom"); break;
    }
    if (!a) return {};
    bd_valeur v{};
    bdut_consulter(f->base, objet, static_cast<const meta_attr*>(a), &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        std::vector<char> tampon(STR_TAILLE_VALEUR * 4, 0);
        to_str(f->base->ctx, tampon.data(), v.type, bd_val(&v));
        t = tampon.data();
    }
    bd_mem_incr_decr(f->base->ctx, &v, 0);
    t.resize(coupure(t, NOM_MAX));
    return t;
}

namespace {

using dg::a_niveau;

/* The category of a label whose stored one does not fit its object: the
** object decides, since every read of the label's text and settings goes to
** the concept the category names, and a model file can hold a label that
** names a connector under a direction's category.  -1: none fits. */
int categorie_de_l_objet(bd_base* base, const ii* objet, int categorie)
{
    switch (categorie) {
    case LIBELLE_DIRECTION: case LIBELLE_DIRECTION_EXTREMITE:
        if (a_niveau(base, objet, "direction")) return categorie;
        break;
    case LIBELLE_CONNECTEUR:
        if (a_niveau(base, objet, "connecteur")) return categorie;
        break;
    default:
        if (a_niveau(base, objet, "choix")) return categorie;
        break;
    }
    if (a_niveau(base, objet, "direction")) return LIBELLE_DIRECTION;
    if (a_niveau(base, objet, "connecteur")) return LIBELLE_CONNECTEUR;
    if (a_niveau(base, objet, "choix")) return LIBELLE_CHOIX;
    return -1;
}

}  // namespace

int libelle_cible_lire(bd_base* base, const ii* libelle, ii* objet, ii* ligne)
{
    uint32_t categorie = 0;
    dg::lire_entier(base, libelle, dg::attr("rg_libelle", "categorie"), &categorie);
    *objet = ii{};
    dg::lire_lien(base, libelle, dg::attr("rg_libelle", "le_choix"), objet);
    if (ligne) {
        *ligne = ii{};
        dg::lire_lien(base, libelle, dg::attr("rg_libelle", "le_choix_rg"), ligne);
    }
    if (ii_est_nul(objet)) return int(categorie);
    /* An object none of the three shows as a label with no object: nothing to read. */
    int c = categorie_de_l_objet(base, objet, int(categorie));
    if (c < 0) *objet = ii{};
    return c < 0 ? int(categorie) : c;
}

int32_t libelle_mot_max_largeur(port_h port, const std::string& texte, const libelle_runs* runs)
{
    std::vector<strstyle> s;
    if (runs) s = styles(*runs);
    int32_t max = 0;
    size_t i = 0;
    while (i < texte.size()) {
        while (i < texte.size() && separateur(texte[i])) ++i;
        size_t fin = i;
        while (fin < texte.size() && !separateur(texte[fin])) ++fin;
        if (fin == i) break;
        point taille;
        if (runs) {
            /* The word keeps the fonts of the runs it lies in. */
            std::vector<strstyle> mot;
            for (strstyle x : s) {
                int32_t a = std::max<int32_t>(x.debut, int32_t(i)), b = std::min<int32_t>(x.debut + x.lg, int32_t(fin));
                if (a >= b) continue;
                x.debut = a - int32_t(i);
                x.lg = b - a;
                mot.push_back(x);
            }
            std::string m = texte.substr(i, fin - i);
            g_strstyle_extent(port, m.c_str(), mot.data(), int(mot.size()), &taille);
        } else {
            string_extent(port, texte.c_str() + i, int(fin - i), &taille);
        }
        max = std::max(max, taille.x);
        i = fin;
    }
    return max;
}

void libelle_runs_construire(libelle_runs* r, const fen_repres* f, int categorie, const ii* objet)
{
    *r = libelle_runs{};
    std::string nom = libelle_nom_formater(f, categorie, objet);
    int avec_runs = 0;
    if (categorie == LIBELLE_DIRECTION || categorie == LIBELLE_DIRECTION_EXTREMITE)
        avec_runs = libelle_runs_collecter(r, f, objet, 1);
    else if (categorie == LIBELLE_CHOIX || categorie == LIBELLE_SPECIALISATION)
        avec_runs = libelle_runs_choix(r, f, objet);
    fonte police = f->fontes[slot_texte(categorie)].police;
    if (!avec_runs) {
        /* A plain text: the name alone, in the category's font. */
        r->fontes.clear();
        r->longueurs.clear();
        r->texte = nom;
        police.style |= r->style;
        r->fontes.push_back(police);
        r->longueurs.push_back(int32_t(nom.size()));
        return;
    }
    r->texte += ' ';
    r->fontes.push_back(r->fontes.back());
    r->longueurs.push_back(1);
    police.style |= r->style;
    r->texte += nom;
    r->fontes.push_back(police);
    r->longueurs.push_back(int32_t(nom.size()));
}

namespace {

/* The largest ascent and descent over the runs' fonts: a wrapped label keeps
** one line height whatever font each piece is in. */
int32_t hauteur_lignes(port_h port, const libelle_runs& r, const std::string& texte, const std::vector<strstyle>& s,
                       const rect& cadre, bool stylise)
{
    if (!stylise) return borne32(int64_t(cadre.y2) - gerer_string2(port, texte.c_str(), int(texte.size()), &cadre, GERER_MESURER));
    fonte sauve;
    g_get_fonte(port, &sauve);
    fonte haute = r.fontes.front();
    int32_t meilleur = -1;
    for (const fonte& x : r.fontes) {
        int32_t a = 0, d = 0, i = 0;
        g_set_fonte(port, &x);
        fonte_metriques(port, &a, &d, &i);
        if (a + d + i > meilleur) {
            meilleur = a + d + i;
            haute = x;
        }
    }
    g_set_fonte(port, &haute);
    int32_t bas = g_strstyle_gerer(port, texte.c_str(), s.data(), int(s.size()), &cadre, GERER_MESURER);
    g_set_fonte(port, &sauve);
    return borne32(int64_t(cadre.y2) - bas);
}

}  // namespace

void libelle_texte_dessiner(libelle_dessin* d)
{
    fen_repres* f = d->f;
    if (!f || !d->r) return;
    int categorie = d->categorie;
    ii objet{};
    if (d->objet) objet = *d->objet;
    else if (d->libelle) categorie = libelle_cible_lire(f->base, d->libelle, &objet, nullptr);
    port_h port = d->port ? d->port : f->port;
    if (!port) return;
    libelle_runs r;
    libelle_runs_construire(&r, f, categorie, &objet);
    const bool stylise = r.fontes.size() > 1;
    std::vector<strstyle> s = styles(r);
    g_push(port);
    if (!stylise) g_set_fonte(port, &r.fontes.front());
    if (d->mode == LIBELLE_DESSINER) {
        g_set_bgnd_couleur(port, &d->fond);
        g_set_fgnd_couleur(port, &d->texte);
        g_set_clip_rect(port, d->r);
        if (stylise) g_strstyle_gerer(port, r.texte.c_str(), s.data(), int(s.size()), d->r, GERER_DESSINER);
        else gerer_string2(port, r.texte.c_str(), int(r.texte.size()), d->r, GERER_DESSINER);
        g_pop(port);
        return;
    }
    point taille;
    if (stylise) g_strstyle_extent(port, r.texte.c_str(), s.data(), int(s.size()), &taille);
    else string_extent(port, r.texte.c_str(), int(r.texte.size()), &taille);
    /* The stored rectangle may span the whole plane. */
    const int32_t w = borne32(int64_t(d->r->x2) - d->r->x1);
    const bool tient = stylise ? (w == 0 || w > taille.x) : (w == 0 || w >= taille.x);
    if (tient) {
        *d->r = rect{0, 0, taille.x, taille.y};
        g_pop(port);
        return;
    }
    const int32_t mot = libelle_mot_max_largeur(port, r.texte, stylise ? &r : nullptr);
    const int64_t largeur = stylise ? int64_t(std::max(w, mot)) + MARGE_LIGNE : (int64_t(w) - MARGE_LIGNE >= mot ? w : mot);
    /* Measured in a frame of the same size at the origin: the lines' height does not
    ** depend on where the label stands, and one standing at the plane's edge would
    ** have its lines laid out past it. */
    const rect cadre{0, borne32(int64_t(d->r->y1) - d->r->y2), borne32(largeur), 0};
    int32_t h = hauteur_lignes(port, r, r.texte, s, cadre, stylise);
    g_pop(port);
    d->r->x2 = borne32(int64_t(d->r->x1) + cadre.x2);
    d->r->y1 = borne32(int64_t(d->r->y2) - h);
}
