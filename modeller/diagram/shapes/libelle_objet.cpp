/*
** modeller/diagram/shapes/libelle_objet.cpp  --  the label as a graphic object: handler, triggers, creation
**
** A label is an `rg_libelle` with a graphic occurrence of its own.  Where it
** sits along its line is decided by the line's layout procedure, which the
** relational symbols install here (libelle_placement_installer); until one
** is installed a label keeps the place it has.  The triggers only find the
** lines whose labels a change shows on and hand them to that procedure.
**
** Interface (formes.h):  zoq_obj_rg_libelle, libelle_partie_redessiner,
**     libelle_creer, libelle_placement_installer, formes_procedures_enregistrer
*/
#include "modeller/diagram/formes.h"
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/diagram/shapes/formes_int.h"

#include "repository/store/data_base.h"
#include "repository/store/meta_module.h"

#include <cstring>

namespace {

/* Parts of a line that a label is laid out on (ORed with the request bits). */
enum : int {
    PARTIE_CHOIX = 1, PARTIE_DIRECTION = 2, PARTIE_CONNECTEUR = 4, PARTIE_EXTREMITE = 8,
    PARTIE_NOM_CHANGE = 0x20, PARTIE_REDESSINER = 0x40,
};

/* Words of the draw message (3): message, port, rectangle, frame, fill and
** text colours, highlighted, frame on, fill on, text on, dashed, window record. */
enum : int { M3_PORT = 1, M3_RECT = 2, M3_FOND = 4, M3_TEXTE = 5, M3_FEN = 11 };
/* Message 30: message, an ignored word, window record. */
enum : int { M30_FEN = 2 };

libelle_placer_proc g_placer = nullptr;

using dispatch_fn = int (*)(const ii*, intptr_t*);

const meta_attr* a(const char* comp, const char* nom) { return dg::attr(comp, nom); }

void placer(fen_repres* f, const ii* ligne, int partie, int choix)
{
    if (g_placer && f) g_placer(f, ligne, partie, choix);
}

/* The view row of a diagram setting.  Every label of a paint asks whether
** its window shows it: looking its attribute up by name each time was a
** quarter of a paint at the fit reduction, so each row is found once (the
** table is fixed; a setting the meta-model lacks shows nothing). */
const vue_ligne* reglage_ligne(const char* nom)
{
    struct trouve {
        const char* nom;
        const meta_modele* mm;
        const vue_ligne* ligne;
    };
    static trouve lignes[8] = {};
    const meta_modele* mm = meta_courant(dg::ctx());
    for (trouve& t : lignes)
        if (t.nom == nom && t.mm == mm) return t.ligne;
    const vue_ligne* l = vue_ligne_de(dg::attr_si("diagramme", nom));
    for (trouve& t : lignes)
        if (!t.nom || t.nom == nom || t.mm != mm) {
            t = trouve{nom, mm, l};
            break;
        }
    return l;
}

/* The view setting that shows a label of that category. */
bool montre(bd_base* base, const fen_repres* f, int categorie, const ii* objet)
{
    const char* nom = "s_lspec_montre";
    switch (categorie) {
    case LIBELLE_DIRECTION: case LIBELLE_DIRECTION_EXTREMITE:
        nom = objet && dg::lire_bool(base, objet, a("direction", "est_enfant"), false) ? "s_ldirc_montre" : "s_ldirp_montre";
        break;
    case LIBELLE_CONNECTEUR: nom = "s_lconn_montre"; break;
    case LIBELLE_CHOIX: nom = "s_lchoix_montre"; break;
    default: break;
    }
    const vue_ligne* l = reglage_ligne(nom);
    return l && l->indice < VUE_NB_PARAMETRES && f->vue.valeurs[l->indice] != 0;
}

int transmettre(bd_base* base, const ii* libelle, intptr_t* message)
{
    ii objet{};
    libelle_cible_lire(base, libelle, &objet, nullptr);
    if (ii_est_nul(&objet)) return 0;
    const meta_comp* c = ii_to_pmcomp(base, objet.objet);
    if (!c || !c->pmdispatch || !c->pmdispatch->proc || !meta_proc_est_construite(c->pmdispatch->proc)) return 0;
    return reinterpret_cast<dispatch_fn>(c->pmdispatch->proc)(&objet, message);
}

/* What a label does not handle itself is a rectangle's: its selection marks
** and handles, the resize they drag (written to its graphic occurrence's
** rectangle), hit, move, hide and select.  A label without a graphic
** occurrence has no rectangle to mark: it still may be hit, moved, hidden
** and selected. */
int forme_rectangle(bd_base* base, const ii* libelle, intptr_t* message)
{
    ii graphique{};
    if (dg::lire_lien(base, libelle, a("rg_libelle", "le_rep_graphique"), &graphique) && !ii_est_nul(&graphique))
        return forme_msg_proc(&graphique, a("rep_graphique", "surf"), FORME_RECT, message);
    switch (message[0]) {
    case 5: case 12: case 23: case 34: return 1;
    default: return 0;
    }
}

/* Event 21: the rectangle around the text, about the same centre. */
void recentrer(bd_base* base, const ii* libelle)
{
    ii graphique{};
    if (!dg::lire_lien(base, libelle, a("rg_libelle", "le_rep_graphique"), &graphique)) return;
    bd_valeur v{};
    bd_log_consulter_pii(base, &graphique, a("rep_graphique", "surf"), &v);
    const bool deja = (v.flags & BD_VAL_CHANGE) != 0, nul = (v.flags & BD_VAL_NUL) != 0;
    rect avant = nul ? rect{} : dg::rect_de(v);
    bd_log_liberer(base->ctx, &v);
    /* Already moved in this transaction: whoever moved it placed it. */
    if (deja || nul) return;
    fen_repres_garde garde(fen_repres_get(libelle));
    fen_repres* f = garde.get();
    if (!f) return;
    rect mesure = avant;
    libelle_dessin d;
    d.libelle = libelle;
    d.f = f;
    d.port = fen_port_reference_get(f);
    d.r = &mesure;
    d.mode = LIBELLE_MESURER;
    libelle_texte_dessiner(&d);
    const int64_t l = int64_t(mesure.x2) - mesure.x1, h = int64_t(mesure.y2) - mesure.y1;
    rect r;
    r.x1 = borne32((int64_t(avant.x1) + avant.x2) / 2 - l / 2);
    r.x2 = borne32(r.x1 + l);
    r.y1 = borne32((int64_t(avant.y1) + avant.y2) / 2 - h / 2);
    r.y2 = borne32(r.y1 + h);
    dg::transaction(base, "label", [&] { dg::ecrire_rect(base, &graphique, a("rep_graphique", "surf"), r); });
}

/* The lines of a collection, laid out again through the installed procedure. */
void lignes_redessiner(bd_base* base, const ii* proprietaire, const meta_attr* collection, int partie, int choix,
                       const meta_attr* change)
{
    if (!proprietaire || ii_est_nul(proprietaire) || !collection) return;
    std::vector<ii> lignes;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, proprietaire, collection, &x);
    while (ii_enum_suivant(&e)) lignes.push_back(x);
    ii_enum_fin(&e);
    if (lignes.empty()) return;
    fen_repres_garde garde(fen_repres_get(&lignes.front()));
    fen_repres* f = garde.get();
    if (!f) return;
    /* A name attribute this window does not show changes nothing it draws;
    ** prefixes follow the other attributes, which always show. */
    if (change) {
        const char* n = change->nom;
        const bool nom = !std::strcmp(n, "nom") || !std::strcmp(n, "nom_code") || !std::strcmp(n, "alias");
        const void* montre_nom = choix ? f->vue.libelles[4] : partie & PARTIE_CONNECTEUR ? f->vue.libelles[3] : f->vue.libelles[2];
        if (nom && montre_nom && static_cast<const meta_attr*>(montre_nom) != change &&
            std::strcmp(static_cast<const meta_attr*>(montre_nom)->nom, n) != 0)
            return;
    }
    for (const ii& l : lignes) placer(f, &l, partie, choix);
}

/* What libelle_nom_trig compares and follows, looked up when it is
** registered: it fires only until the run's end removes it, on the concepts
** and attributes of the meta-model it was registered with, and an import
** fires it for every direction. */
struct noms_trig {
    const meta_comp* direction = nullptr;
    const meta_comp* connecteur = nullptr;
    const meta_attr* direction_su = nullptr;
    const meta_attr* choix_su = nullptr;
    const meta_attr* d_connecteur = nullptr;
    const meta_attr* d_extremite = nullptr;
    const meta_attr* c_lignes = nullptr;
    const meta_attr* choix_lignes = nullptr;
} g_noms;

/* The attributes the meta-model may lack: looked up again when asked, which
** raises as the look-up always did. */
const meta_attr* ou_chercher(const meta_attr* x, const char* comp, const char* nom) { return x ? x : a(comp, nom); }
const meta_attr* d_connecteur() { return ou_chercher(g_noms.d_connecteur, "direction", "le_connecteur"); }
const meta_attr* d_extremite() { return ou_chercher(g_noms.d_extremite, "direction", "extremite"); }
const meta_attr* c_lignes() { return ou_chercher(g_noms.c_lignes, "connecteur", "les_rg_connecteur"); }
const meta_attr* choix_lignes() { return ou_chercher(g_noms.choix_lignes, "choix", "les_rg_choix"); }

void direction_lignes(bd_base* base, const ii* direction, const meta_attr* change)
{
    ii connecteur{};
    if (!dg::lire_lien(base, direction, d_connecteur(), &connecteur)) return;
    int partie = PARTIE_NOM_CHANGE |
                 (dg::lire_bool(base, direction, d_extremite(), false) ? PARTIE_EXTREMITE : PARTIE_DIRECTION);
    lignes_redessiner(base, &connecteur, c_lignes(), partie, 0, change);
}

/* The link's value before the transaction. */
ii lien_avant(bd_base* base, const ii* occ, const meta_attr* lien)
{
    bd_valeur v{};
    bd_log_consulter_pii(base, occ, lien, &v);
    ii x{};
    if (!(v.flags & BD_VAL_ANCIEN_NUL)) std::memcpy(&x, bd_val_ancien(&v), sizeof x);
    bd_log_liberer(base->ctx, &v);
    return x;
}

void libelle_nom_trig(trig_appel* t)
{
    bd_base* base = t->base;
    const meta_comp* c = t->comp;
    const ii* o = t->occurrence;
    const noms_trig& n = g_noms;
    const bool cree_detruit = t->statut == BD_STATUT_CREE || t->statut == BD_STATUT_DETRUIT;
    if (c == n.connecteur) {
        if (!cree_detruit) lignes_redessiner(base, o, c_lignes(), PARTIE_NOM_CHANGE | PARTIE_CONNECTEUR, 0, t->attribut);
        return;
    }
    const bool direction = c == n.direction;
    const meta_attr* su = direction ? n.direction_su : n.choix_su;
    if (cree_detruit) {
        ii ancien = lien_avant(base, o, su);
        if (ii_est_nul(&ancien)) return;
        if (direction) direction_lignes(base, &ancien, nullptr);
        else lignes_redessiner(base, &ancien, choix_lignes(), PARTIE_NOM_CHANGE | PARTIE_CHOIX, 1, nullptr);
        return;
    }
    if (direction) direction_lignes(base, o, t->attribut);
    else lignes_redessiner(base, o, choix_lignes(), PARTIE_NOM_CHANGE | PARTIE_CHOIX, 1, t->attribut);
    if (t->attribut == su) {
        ii ancien = lien_avant(base, o, su);
        if (ii_est_nul(&ancien)) return;
        if (direction) direction_lignes(base, &ancien, nullptr);
        else lignes_redessiner(base, &ancien, choix_lignes(), PARTIE_NOM_CHANGE | PARTIE_CHOIX, 1, nullptr);
    }
}

void libelle_modifie_trig(trig_appel* t)
{
    fen_repres_garde garde(fen_repres_get(t->occurrence));
    fen_repres* f = garde.get();
    if (!f || bd_log_get_statut(t->base, &f->diagramme) == BD_STATUT_CREE) return;
    libelle_partie_redessiner(t->occurrence, f);
}

/* Once a run: the diagram windows remove every trigger they noted when the run ends. */
void triggers_enregistrer()
{
    contexte_module* ctx = dg::ctx();
    const meta_comp* libelle[1] = {dg::comp("rg_libelle")};
    hmem h = bd_trig_add(ctx, BD_TRIG_LISTE_COMPS | BD_TRIG_COMP | BD_TRIG_MAJ | BD_TRIG_CREE, &libelle_modifie_trig, -1,
                         libelle);
    if (h) dg::trig_noter(h);
    g_noms = noms_trig{dg::comp("direction"), dg::comp("connecteur"), a("direction", "le_direction_su"),
                       a("choix", "le_choix_su"), dg::attr_si("direction", "le_connecteur"),
                       dg::attr_si("direction", "extremite"), dg::attr_si("connecteur", "les_rg_connecteur"),
                       dg::attr_si("choix", "les_rg_choix")};
    const meta_comp* concepts[3] = {g_noms.direction, dg::comp("choix"), g_noms.connecteur};
    const meta_attr* attributs[12] = {
        a("connecteur", "nom"), a("connecteur", "nom_code"), a("connecteur", "alias"), a("direction", "nom"),
        a("direction", "nom_code"), a("direction", "alias"), a("direction", "est_temporaire"),
        a("direction", "le_direction_su"), a("choix", "nom"), a("choix", "nom_code"), a("choix", "alias"),
        a("choix", "le_choix_su")};
    h = bd_trig_add(ctx, BD_TRIG_LISTE_COMPS | BD_TRIG_LISTE_ATTRS | BD_TRIG_COMP | BD_TRIG_ATTR | BD_TRIG_MAJ |
                             BD_TRIG_CHANGE | BD_TRIG_DETRUIT | BD_TRIG_CREE,
                    &libelle_nom_trig, -3, concepts, -12, attributs);
    if (h) dg::trig_noter(h);
}

}  // namespace

void libelle_placement_installer(libelle_placer_proc proc) { g_placer = proc; }

void libelle_partie_redessiner(const ii* libelle, fen_repres* f)
{
    bd_base* base = f->base;
    ii objet{}, ligne{};
    int categorie = libelle_cible_lire(base, libelle, &objet, &ligne);
    switch (categorie) {
    case LIBELLE_CHOIX: case LIBELLE_SPECIALISATION: placer(f, &ligne, PARTIE_CHOIX | PARTIE_REDESSINER, 1); break;
    case LIBELLE_DIRECTION: placer(f, &ligne, PARTIE_DIRECTION | PARTIE_REDESSINER, 0); break;
    case LIBELLE_DIRECTION_EXTREMITE: placer(f, &ligne, PARTIE_EXTREMITE | PARTIE_REDESSINER, 0); break;
    case LIBELLE_CONNECTEUR: placer(f, &ligne, PARTIE_CONNECTEUR | PARTIE_REDESSINER, 0); break;
    default: placer(f, &ligne, PARTIE_REDESSINER, 0); break;
    }
}

int libelle_creer(ii* libelle, int categorie, const ii* objet, const ii* ligne)
{
    bd_base* base = data_base_courante(dg::ctx());
    *libelle = ii{};
    if (!base || !ligne || ii_est_nul(ligne) || !objet || ii_est_nul(objet)) return 0;
    const meta_comp* c = ii_to_pmcomp(base, ligne->objet);
    const meta_attr* vers_repres = c ? dg::attr_si(c->nom, "le_repres_velq") : nullptr;
    const meta_attr* vers_graphique = c ? dg::attr_si(c->nom, "le_rep_graphique") : nullptr;
    /* A label belongs to a line or symbol drawn in a diagram; anything else has no place for it. */
    if (!vers_repres || !vers_graphique) return 0;
    ii representation{}, graphique_ligne{}, diagramme{};
    dg::lire_lien(base, ligne, vers_repres, &representation);
    dg::lire_lien(base, ligne, vers_graphique, &graphique_ligne);
    if (!dg::lire_lien(base, &graphique_ligne, a("rep_graphique", "le_diagramme"), &diagramme)) return 0;
    return dg::transaction(base, "label", [&] {
        ii graphique{};
        bdut_add(base, &graphique, dg::comp("rep_graphique"));
        bd_valeur v = bd_valeur_lien(a("rep_graphique", "le_repres_velq"), &representation);
        bdut_modifier(base, &graphique, a("rep_graphique", "le_repres_velq"), &v);
        v = bd_valeur_lien(a("rep_graphique", "le_diagramme"), &diagramme);
        bdut_modifier(base, &graphique, a("rep_graphique", "le_diagramme"), &v);
        dg::ecrire_rect(base, &graphique, a("rep_graphique", "surf"), rect{});
        dg::ecrire_entier(base, &graphique, a("rep_graphique", "est_select"), 0);
        ii x{};
        bdut_add(base, &x, dg::comp("rg_libelle"));
        const struct {
            const char* nom;
            const ii* cible;
        } liens[4] = {{"le_repres_velq", &representation}, {"le_rep_graphique", &graphique}, {"le_choix", objet},
                      {"le_choix_rg", ligne}};
        for (const auto& l : liens) {
            v = bd_valeur_lien(a("rg_libelle", l.nom), l.cible);
            bdut_modifier(base, &x, a("rg_libelle", l.nom), &v);
        }
        dg::ecrire_entier(base, &x, a("rg_libelle", "categorie"), uint32_t(categorie));
        *libelle = x;
    }) ? 1 : 0;
}

int zoq_obj_rg_libelle(const ii* libelle, intptr_t* message)
{
    if (!message) return 0;
    switch (message[0]) {
    case 1:
        triggers_enregistrer();
        return 1;
    case 2: return 1;
    default: break;
    }
    if (!libelle) return 0;
    bd_base* base = data_base_courante(dg::ctx());
    switch (message[0]) {
    case 3: {
        auto* f = reinterpret_cast<fen_repres*>(message[M3_FEN]);
        auto* r = reinterpret_cast<rect*>(message[M3_RECT]);
        if (!f || !r || !f->pleine_echelle) return 0;
        libelle_dessin d;
        d.libelle = libelle;
        d.f = f;
        d.port = port_h(message[M3_PORT]);
        d.r = r;
        if (auto* c = reinterpret_cast<const couleur*>(message[M3_FOND])) d.fond = *c;
        if (auto* c = reinterpret_cast<const couleur*>(message[M3_TEXTE])) d.texte = *c;
        d.mode = LIBELLE_DESSINER;
        libelle_texte_dessiner(&d);
        return 0;
    }
    case 9: case 10: case 13: return transmettre(base, libelle, message);
    case 21:
        recentrer(base, libelle);
        return 0;
    case 22: {
        fen_repres_garde garde(fen_repres_get(libelle));
        if (fen_repres* f = garde.get()) libelle_partie_redessiner(libelle, f);
        return 0;
    }
    case 30: {
        auto* f = reinterpret_cast<const fen_repres*>(message[M30_FEN]);
        if (!f) return 0;
        ii objet{};
        int categorie = libelle_cible_lire(base, libelle, &objet, nullptr);
        return montre(base, f, categorie, &objet) ? 0 : 1;
    }
    default: return forme_rectangle(base, libelle, message);
    }
}

void formes_procedures_enregistrer()
{
    meta_callbacks_enregistrer("zoq_obj_rg_libelle", reinterpret_cast<meta_procedure>(&zoq_obj_rg_libelle));
}
