/*
** modeller/shell/chemin_objet.cpp  --  object paths of a diagram window (event 77)
**
** Every refusal answers 0 and leaves the output as it was; the count and a
** representation's reference replace the whole output.  A segment is at
** most 240 characters; a longer one is refused before it is read.
**
** Interface (chemin_objet.h):  chemin_objet_resoudre, repres_compter, repres_par_cle,
**     repres_par_rang, repres_reference_ecrire, objets_representes_ecrire,
**     objet_ref_formater, chemin_objet_transmettre
*/
#include "modeller/shell/chemin_objet.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/fen_requetes.h"
#include "platform/base/gui/port.h"
#include "platform/base/str_dyn.h"
#include "platform/base/val_types.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Answers a path request on a diagram window by taking the first segment and choosing one of three
// routes. An empty segment counts the representations, a bracketed rank describes one of them, and
// a key finds one and hands the rest of the path to the dispatch procedure of its object's class.
// All three routes walk the same query through parcourir, with a visitor that decides when to
// stop. Descriptions are built element by element by objet_ref_formater, which relies on the
// output's current length to choose its separator.
constexpr size_t SEGMENT_MAX = 240;
constexpr uint32_t DEFINE_CONCEPT = 12, DEFINE_RECT = 16;
constexpr uint32_t CONCEPT_SYMBOLE = 86800, CONCEPT_LIEN = 86300;

/* Runs the query of the window's representations; `f` answers true to stop. */
void parcourir(fen_repres* f, const std::function<bool(const ii& representation, const ii& objet)>& visiter)
{
    // Without a window, a base or a diagram nothing is visited, so the count is 0 and both
    // searches fail.
    if (!f || !f->base || ii_est_nul(&f->diagramme)) return;
    bd_programme* requete = repres_requete_get(8);
    a_la_sortie liberer([&] { repres_requete_liberer(requete); });
    ii representation{}, objet{};
    // Declared after `liberer`, so the run is closed before its query is released. The two
    // occurrences are locals of this walk; a visitor has to copy what it wants to keep.
    bd_run_garde run(bd_exec(f->base, requete, &f->diagramme, &representation, &objet));
    while (bd_suivant(run.get()))
        if (visiter(representation, objet)) return;
}

// Borrows the type of the type_role attribute so that a bare class number is formatted as that
// attribute's value would be.
const meta_type* type_concept()
{
    return shell::attr("rep_graphique", "type_role")->pmtype;
}

// Follows one link of the object and writes its target. When the attribute does not exist or the
// join finds nothing, `si_present` decides: true writes nothing, false writes a "NULL" element
// that holds the place.
void ecrire_lien(fen_repres* f, const ii* objet, const char* lien, bool si_present, str_dyn sortie)
{
    const meta_comp* c = ii_to_pmcomp(f->base, objet->objet);
    const meta_attr* a = c ? bd_pmattr_from_nom_tf(f->base->ctx, c, lien, 0) : nullptr;
    ii cible{II_NUL, bd_type_ii(), 0, 0};
    bool trouve = a && bdut_join(f->base, objet, a, &cible);
    if (!trouve) cible = ii{II_NUL, bd_type_ii(), 0, 0};
    // This calls back into objets_representes_ecrire, so a target that is itself a symbol or a
    // link is expanded in turn, until a null object or another class is reached.
    if (trouve || !si_present) objets_representes_ecrire(f, &cible, sortie);
}

}  // namespace

void objet_ref_formater(contexte_module* ctx, str_dyn sortie, const meta_type* type, const void* valeur)
{
    // An empty output gets the opening brace, any other a comma. The caller must therefore empty
    // the output before the first element and add the closing brace after the last.
    str_dyn_cat(ctx, sortie, str_dyn_get_longueur(ctx, sortie) ? "," : "{");
    if (!valeur) {
        str_enquote_sd(ctx, sortie, "NULL", '"');
        return;
    }
    char texte[STR_TAILLE_VALEUR] = {};
    uint32_t filtre = bd_tool_filter(ctx);
    if (type && type->define == DEFINE_CONCEPT) {
        uint32_t numero = 0;
        std::memcpy(&numero, valeur, sizeof numero);
        // The number is looked up first as a class, giving "c.name", then as an attribute, giving
        // "a.class.name"; a number that is neither is written as a plain value.
        if (const meta_comp* c = bd_pmcomp_from_numero_tf(ctx, numero, filtre)) {
            std::snprintf(texte, sizeof texte, "c.%s", c->nom);
        } else if (const meta_attr* a = bd_pmattr_from_numero_tf(ctx, static_cast<const meta_comp*>(nullptr), numero, filtre)) {
            std::snprintf(texte, sizeof texte, "a.%s.%s", a->pmcomp ? a->pmcomp->nom : "", a->nom);
        } else {
            to_str(ctx, texte, type, valeur);
        }
        str_enquote_sd(ctx, sortie, texte, '"');
        return;
    }
    if (type && type->define == DEFINE_RECT) {
        rect r;
        // Copied out because the conversion below changes the rectangle in place, and the caller's
        // value must stay as it is.
        std::memcpy(&r, valeur, sizeof r);
        str_dyn_fmt(ctx, sortie, "{%di0,%di1,%di2,%di3}", &r.x1, &r.y1, &r.x2, &r.y2);
        /* The same rectangle in the pixels of the top diagram window. */
        if (fenetre haut = fen_get_top(ctx, FEN_DOCUMENT))
            if (port_h p = fen_get_port(haut)) g_cvt_rect_2global(p, &r);
        // This second rectangle is written even when there is no top window or port; it then
        // repeats the first, so a rectangle takes two elements in either case.
        str_dyn_fmt(ctx, sortie, ",{%di0,%di1,%di2,%di3}", &r.x1, &r.y1, &r.x2, &r.y2);
        return;
    }
    to_str(ctx, texte, type, valeur);
    str_enquote_sd(ctx, sortie, texte, '"');
}

uint32_t repres_compter(fen_repres* f)
{
    uint32_t n = 0;
    parcourir(f, [&](const ii&, const ii&) {
        ++n;
        return false;
    });
    return n;
}

// Ranks start at 0 and follow the order of the query's rows: rank 2 passes over two rows and stops
// on the third. Past the last row the answer is 0 and both outputs are untouched.
int repres_par_rang(fen_repres* f, ii* representation, ii* objet, uint32_t rang)
{
    uint32_t i = 0;
    int trouve = 0;
    parcourir(f, [&](const ii& r, const ii& o) {
        if (i++ != rang) return false;
        *representation = r;
        *objet = o;
        trouve = 1;
        return true;
    });
    return trouve;
}

int repres_par_cle(fen_repres* f, ii* representation, ii* objet, const bd_valeur* cle)
{
    const meta_attr* a = shell::attr("rep_graphique", "cle");
    int trouve = 0;
    parcourir(f, [&](const ii& r, const ii& o) {
        bd_valeur v{};
        bdut_consulter(f->base, &r, a, &v);
        // A representation whose key is null matches nothing, whatever `cle` holds.
        bool egal = !(v.flags & BD_VAL_NUL) && bd_compare(f->base->ctx, &v, cle) == 0;
        // Released before the early return, so the rows passed over give back their value as well
        // as the one that matches.
        bd_mem_incr_decr(f->base->ctx, &v, 0);
        if (!egal) return false;
        *representation = r;
        *objet = o;
        trouve = 1;
        return true;
    });
    return trouve;
}

void objets_representes_ecrire(fen_repres* f, const ii* objet, str_dyn sortie)
{
    contexte_module* ctx = qor_ctx();
    if (!objet || ii_est_nul(objet)) {
        objet_ref_formater(ctx, sortie, nullptr, nullptr);
        return;
    }
    const meta_comp* c = ii_to_pmcomp(f->base, objet->objet);
    uint32_t numero = c ? c->numero : 0;
    // A symbol writes le_object in any case and le_object_sc only when it is set, so the number of
    // elements varies; a link writes an entry for both of its ends.
    if (numero == CONCEPT_SYMBOLE) {
        ecrire_lien(f, objet, "le_object", false, sortie);
        ecrire_lien(f, objet, "le_object_sc", true, sortie);
        return;
    }
    if (numero == CONCEPT_LIEN) {
        ecrire_lien(f, objet, "le_object_b1", false, sortie);
        ecrire_lien(f, objet, "le_object_b2", false, sortie);
        return;
    }
    ii feuille{};
    const meta_comp* niveau = bd_get_ii_leaf(f->base, objet, &feuille);
    // Falls back on the class of the occurrence itself when no leaf class is found.
    uint32_t n = niveau ? niveau->numero : numero;
    objet_ref_formater(ctx, sortie, type_concept(), &n);
}

int repres_reference_ecrire(fen_repres* f, const ii* representation, const ii* objet, str_dyn sortie)
{
    contexte_module* ctx = qor_ctx();
    // Starting from length 0 is what makes the first formatted element open the brace.
    str_dyn_shorten(ctx, sortie, 0);
    for (const char* nom : {"cle", "surf", "est_select", "type_role"}) {
        const meta_attr* a = bd_pmattr_from_nom_tf(ctx, shell::comp("rep_graphique"), nom, bd_tool_filter(ctx));
        bd_valeur v{};
        if (a) bdut_consulter(f->base, representation, a, &v);
        bool nul = !a || (v.flags & BD_VAL_NUL);
        // A missing attribute or a null value still yields a "NULL" element, so the later ones do
        // not shift into its place. The value is released only after this call, which reads it in
        // place.
        objet_ref_formater(ctx, sortie, a ? a->pmtype : nullptr, nul ? nullptr : bd_val(&v));
        if (a) bd_mem_incr_decr(ctx, &v, 0);
    }
    objets_representes_ecrire(f, objet, sortie);
    str_dyn_cat(ctx, sortie, "}");
    return 1;
}

int chemin_objet_transmettre(fen_repres* f, const ii* representation, const ii* objet, fen_evt* requete)
{
    // The cast to unsigned also refuses a negative level.
    if (uint32_t(requete->w[1]) >= 2 || !objet || ii_est_nul(objet)) return 0;
    const meta_comp* c = ii_to_pmcomp(f->base, objet->objet);
    if (!c || !c->pmdispatch || !c->pmdispatch->proc || !meta_proc_est_construite(c->pmdispatch->proc)) return 0;
    // Words 1 to 3 of the request are carried over unchanged, followed by the representation and
    // the window as addresses. Both the array and the representation may be locals of the callers,
    // so the receiver can use them only during the call.
    intptr_t message[6] = {CHEMIN_MESSAGE, requete->w[1], requete->w[2], requete->w[3],
                           reinterpret_cast<intptr_t>(representation), reinterpret_cast<intptr_t>(f)};
    using dispatch_fn = int (*)(const ii* occ, intptr_t* message);
    return reinterpret_cast<dispatch_fn>(c->pmdispatch->proc)(objet, message);
}

int chemin_objet_resoudre(fen_repres* f, fen_evt* e)
{
    contexte_module* ctx = qor_ctx();
    uint32_t niveau = uint32_t(e->w[1]);
    if (niveau >= 2) return 0;
    const char* chemin = e->w[2] ? reinterpret_cast<const char*>(e->w[2]) : "";
    str_dyn sortie = str_dyn(e->w[3]);
    const char* barre = std::strchr(chemin, '/');
    // Only the part before the first "/" is examined here: for "[3]/x" the length is 3.
    size_t lg = barre ? size_t(barre - chemin) : std::strlen(chemin);
    if (lg > SEGMENT_MAX) return 0;
    std::string segment(chemin, lg);
    if (segment.empty()) {
        // Counting is answered at level 0 only. The refusal comes before the output is emptied,
        // which keeps it intact; with three representations the result is "{3}".
        if (niveau != 0) return 0;
        uint32_t n = repres_compter(f);
        str_dyn_shorten(ctx, sortie, 0);
        str_dyn_fmt(ctx, sortie, "{%udi0}", &n);
        return 1;
    }
    ii representation{}, objet{};
    // The length test leaves "[]" out of this branch, so it goes on to the key check below.
    if (segment.size() > 2 && segment.front() == '[' && segment.back() == ']') {
        std::string indice = segment.substr(1, segment.size() - 2);
        // A rank is accepted at level 1 only, and must be a valid unsigned number before it is
        // converted.
        if (niveau != 1 || !valid_udint(ctx, indice.c_str())) return 0;
        uint32_t rang = 0;
        str_to_udint(ctx, &rang, indice.c_str());
        if (!repres_par_rang(f, &representation, &objet, rang)) return 0;
        return repres_reference_ecrire(f, &representation, &objet, sortie);
    }
    // Checked before the conversion so that a malformed key is refused without searching.
    if (!valid_ts(ctx, segment.c_str())) return 0;
    const meta_attr* cle = shell::attr("rep_graphique", "cle");
    bd_valeur v{};
    v.type = cle->pmtype;
    str_to_ts(ctx, bd_val(&v), segment.c_str());
    if (!repres_par_cle(f, &representation, &objet, &v)) return 0;
    fen_evt suite;
    suite.w[0] = EV_CHEMIN_OBJET;
    suite.w[1] = intptr_t(niveau);
    // Points into the caller's own path text, not into the local `segment`. A path with no "/"
    // passes 0, while one ending in "/" passes an empty text.
    suite.w[2] = barre ? reinterpret_cast<intptr_t>(barre + 1) : 0;
    suite.w[3] = intptr_t(sortie);
    return chemin_objet_transmettre(f, &representation, &objet, &suite);
}
