/*
** modeller/shell/valeur_afficher.cpp  --  attribute values as the short texts of lists and titles
**
** Interface (valeur_afficher.h):  valeur_afficher_formater, valeur_liberer,
**     occ_valeur_formater, occ_valeur_texte, unite_temps_suffixe
*/
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/valeur_afficher.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/val_types.h"

#include <cstring>
#include <string>

namespace {

/* The first line of a text, at most 240 bytes, never cut inside a character. */
std::string premiere_ligne(contexte_module* ctx, const char* t)
{
    std::string s = t ? t : "";
    size_t fin = s.find(str_fin_ligne());
    // The earlier of the two line ends wins. npos is the largest size_t, so a mark that is absent
    // loses the comparison, and npos remains only when neither is found.
    fin = std::min(fin, s.find('\n'));
    if (fin != std::string::npos) s.resize(fin);
    // A cut made at the '\n' of a "\r\n" pair leaves the '\r' behind; it is removed here.
    if (!s.empty() && s.back() == '\r') s.pop_back();
    char tampon[STR_TAILLE_VALEUR];
    str_ncpy(ctx, tampon, s.c_str(), sizeof tampon);
    return tampon;
}

/* Title case: each word's first letter up. */
std::string titre(contexte_module* ctx, const std::string& t)
{
    std::string r;
    bool debut = true;
    for (const char* p = t.c_str(); *p;) {
        // Stepping by whole characters keeps the bytes of a multi-byte character together when its
        // case is changed.
        const char* q = str_next(ctx, p);
        std::string c(p, q);
        if (debut) {
            str_upper(ctx, c.data());
        } else {
            str_lower(ctx, c.data());
        }
        r += c;
        // A space, hyphen or underscore starts a new word: "DATE_heure-fin" becomes
        // "Date_Heure-Fin".
        debut = c == " " || c == "-" || c == "_";
        p = q;
    }
    return r;
}

// Decides whether valeur_possible may change the case of a listed text; without such an element
// the text is shown as stored.
bool a_element_3003(const meta_attr* a)
{
    for (meta_element* e : a->ppmelement)
        if (e && e->type == 3003) return true;
    return false;
}

// Finds the listed value equal to n and answers its text from the program's string lists. A number
// that is not listed is shown in decimal, so an unexpected value stays visible.
std::string valeur_possible(contexte_module* ctx, const meta_attr* a, uint32_t n, uint32_t flags)
{
    for (meta_domaine* d : a->ppmval_possible) {
        if (!d || d->valeur != n) continue;
        std::string t;
        if (flags & VAL_AFF_SECONDE) t = shell::liste(d->no_ress_trans, 1);
        // Serves both the ordinary case and a second text that was asked for but is empty.
        if (t.empty()) t = shell::liste(d->no_ress_trans, 0);
        if (!a_element_3003(a)) return t;
        // A leading '~' asks for capitals throughout instead of title case: "~abc" gives "ABC",
        // while "abc" gives "Abc".
        if (!t.empty() && t[0] == '~') {
            t.erase(0, 1);
            str_upper(ctx, t.data());
            return t;
        }
        return titre(ctx, t);
    }
    return std::to_string(n);
}

std::string nom_meta(contexte_module* ctx, const void* meta, uint32_t quoi)
{
    char t[STR_TAILLE_VALEUR] = "";
    auto nommer = reinterpret_cast<bd_hook_nom>(*bdut_trap_add(ctx, BD_HOOK_NOM, nullptr, nullptr));
    // With no name hook in place the buffer stays empty, and so does the answer.
    if (nommer) nommer(ctx, t, sizeof t, quoi, meta, nullptr);
    return t;
}

// The order of the tests matters. Types 31 and 10 are handled before the list of possible values,
// so that list is not consulted for them; type 12 comes after it, so an attribute with listed
// values shows their text and not a concept's name. The attribute may be null, which skips the
// list.
std::string texte_valeur(contexte_module* ctx, const meta_attr* a, const bd_valeur* v, uint32_t flags)
{
    uint32_t define = v->type ? v->type->define : 0;
    if (define == 31) {
        char t[STR_TAILLE_VALEUR] = "";
        id_ns_to_str(ctx, t, bd_val(v));
        return t;
    }
    if (define == 10) {
        // The value holds a memory handle, not the characters; a zero handle reads as an empty
        // text.
        hmem h = 0;
        std::memcpy(&h, bd_val(v), sizeof h);
        return h ? premiere_ligne(ctx, static_cast<const char*>(mm_ptr(ctx, h))) : std::string();
    }
    if (a && a->ppmval_possible.nb()) return valeur_possible(ctx, a, shell::entier_de(*v), flags);
    if (define == 12) {
        uint32_t n = shell::entier_de(*v);
        // The number is tried as a concept, then as an attribute shown as concept.attribute, and
        // is printed as it is when neither is found.
        if (const meta_comp* c = bd_pmcomp_from_numero_tf(ctx, n, bd_tool_filter(ctx))) return nom_meta(ctx, c, BD_NOM_COMP);
        if (const meta_attr* x = bd_pmattr_from_numero_tf(ctx, static_cast<const meta_comp*>(nullptr), n, bd_tool_filter(ctx)))
            return nom_meta(ctx, x->pmcomp, BD_NOM_COMP) + "." + nom_meta(ctx, x, BD_NOM_ATTR);
        return std::to_string(n);
    }
    return shell::texte_de(ctx, *v);
}

// Appends in place, so sortie must already be a terminated string. With "A" in it, "B" gives "A,
// B", or "A B" under VAL_AFF_BLANC. An empty text adds no separator either.
void ajouter(contexte_module* ctx, char* sortie, size_t taille, const std::string& t, uint32_t flags)
{
    if (t.empty() || !taille) return;
    if (sortie[0]) str_ncat(ctx, sortie, (flags & VAL_AFF_BLANC) ? " " : ", ", taille);
    str_ncat(ctx, sortie, t.c_str(), taille);
}

// Values of these types lead to another occurrence: texte_occ follows them instead of formatting
// them. A null attribute or type counts as no link.
bool est_lien(const meta_attr* a)
{
    uint32_t d = a && a->pmtype ? a->pmtype->define : 0;
    return d == 7 || d == 20 || d == 23;
}

// Builds an occurrence's text from the attributes of one collection of its concept, in the
// collection's order. Plain values are appended directly; a link calls the method again on its
// target, so the target's text lands at the link's place.
void texte_occ(bd_base* base, char* sortie, size_t taille, const ii* occ, const ii* autre, uint32_t flags, int profondeur)
{
    contexte_module* ctx = base->ctx;
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    const meta_coll* coll = c ? bd_find_pmcoll_type_ordre(ctx, c, 1, 2) : nullptr;
    // The depth limit ends the descent when links form a cycle: depths 0 to 16 are formatted,
    // deeper ones add nothing.
    if (!coll || profondeur > 16) return;
    const meta_comp* projet = shell::comp_si("projet");
    const meta_comp* repres = shell::comp_si("repres_velq");
    for (meta_attr_coll* ac : coll->ppmattr_coll) {
        const meta_attr* a = ac->pmattr;
        if (!a) continue;
        if (!est_lien(a)) {
            bd_valeur v{};
            bdut_consulter(base, occ, a, &v);
            if (!(v.flags & BD_VAL_NUL)) ajouter(ctx, sortie, taille, texte_valeur(ctx, a, &v, flags), flags);
            bd_mem_incr_decr(ctx, &v, 0);
            continue;
        }
        ii cible{};
        if (!bdut_join(base, occ, a, &cible)) continue;
        const meta_comp* cc = ii_to_pmcomp(base, cible.objet);
        // Links to a project or a schema are left out unless VAL_AFF_REPRES asks for them, and
        // even then when they lead to the same object as autre.
        if (cc == projet || cc == repres) {
            if (!(flags & VAL_AFF_REPRES)) continue;
            if (autre && !ii_est_nul(autre) && autre->objet == cible.objet) continue;
        }
        texte_occ(base, sortie, taille, &cible, autre, flags, profondeur + 1);
    }
    /* A sub-structure is shown by what it leads to, to the end of the chain. */
    if (c == shell::comp_si("sous_struct"))
        for (const char* lien : {"le_structure", "le_item_commun"}) {
            ii cible{};
            if (bdut_join(base, occ, shell::attr("sous_struct", lien), &cible))
                texte_occ(base, sortie, taille, &cible, autre, flags, profondeur + 1);
        }
}

}  // namespace

// Adds to what sortie already holds; a null value leaves it untouched, without a separator.
void valeur_afficher_formater(bd_base* base, char* sortie, size_t taille, const meta_attr* a, const bd_valeur* v,
                              uint32_t flags, const ii*)
{
    if (!v || (v->flags & BD_VAL_NUL)) return;
    ajouter(base->ctx, sortie, taille, texte_valeur(base->ctx, a, v, flags), flags);
}

void valeur_liberer(contexte_module* ctx, bd_valeur* v)
{
    bd_mem_incr_decr(ctx, v, 0);
}

// Walks from the occurrence towards the concept that holds the attribute, one link at a time, and
// formats the value there. An empty link on the way ends quietly with nothing added; finding no
// path, or not arriving within 16 steps, raises an error naming the attribute.
void occ_valeur_formater(bd_base* base, char* sortie, size_t taille, const ii* occ, const meta_attr* a,
                         uint32_t largeur, uint32_t flags)
{
    contexte_module* ctx = base->ctx;
    ii courant = *occ;
    for (int pas = 0; pas < 16; ++pas) {
        const meta_comp* c = ii_to_pmcomp(base, courant.objet);
        if (!c) return;
        if (bd_pmcomp_is_under_pmc2(ctx, c, a->pmcomp)) {
            bd_valeur v{};
            bdut_consulter(base, &courant, a, &v);
            // The width counts bytes, plus one for the terminator, and never exceeds the output's
            // size: width 10 with taille 256 gives 11 bytes, with taille 8 it gives 8.
            std::string t(largeur + 1 < taille ? largeur + 1 : taille, '\0');
            if (!t.empty()) valeur_afficher_formater(base, t.data(), t.size(), a, &v, flags, &courant);
            bd_mem_incr_decr(ctx, &v, 0);
            // c_str() drops the zero padding. Passed whole, the string would never look empty to
            // ajouter, and an empty value would leave a stray separator.
            ajouter(ctx, sortie, taille, t.c_str(), flags);
            return;
        }
        const meta_coll* vers = pmcoll_vers_trouver(ctx, a->pmcomp, c);
        // Only the first link of the path is followed; the next turn looks up the path again from
        // the concept reached.
        if (!vers || !vers->ppmattr_coll.nb()) break;
        ii suivant{};
        if (!bdut_join(base, &courant, vers->ppmattr_coll[0]->pmattr, &suivant)) return;
        courant = suivant;
    }
    raise_erreur_avec_msg(ctx, ERR_VAL_AFF_LIEN, a->nom);
}

void occ_valeur_texte(bd_base* base, char* sortie, size_t taille, const ii* occ, const ii* autre, uint32_t largeur,
                      uint32_t flags)
{
    std::string t(largeur + 1 < taille ? largeur + 1 : taille, '\0');
    if (t.empty()) return;
    // The width bounds the whole composed text, not each part. The parts are joined in a buffer of
    // their own, then added to sortie as one piece.
    texte_occ(base, t.data(), t.size(), occ, autre, flags, 0);
    ajouter(base->ctx, sortie, taille, t.c_str(), flags);
}

// Replaces a unit code by its label in place: "2" becomes "/ Min." for frequence and "Min." for
// periode. Other attributes keep their text, while an unknown code of these three becomes empty.
// The buffer must hold STR_TAILLE_VALEUR bytes, the size given to the copy.
void unite_temps_suffixe(const meta_attr* a, char* texte)
{
    std::string nom = a && a->nom ? a->nom : "";
    bool taux = nom == "frequence";
    bool duree = nom == "periode" || nom == "s_periode";
    std::string code = texte;
    std::string r;
    if (duree || taux) {
        if (code == "1") r = taux ? "/ Sec." : "Sec.";
        else if (code == "2") r = taux ? "/ Min." : "Min.";
        else if (code == "3") r = taux ? "/ Hr." : "Hrs.";
    } else {
        return;
    }
    str_ncpy(qor_ctx(), texte, r.c_str(), STR_TAILLE_VALEUR);
}
