/*
** modeller/modelfile/coll.cpp  --  attribute values as display text, through one 'COLL' state
**
** A value is written as its type writes it, a choice as its label, a link
** as the identification of the occurrence it reaches: the owner chain
** (through the sort direction of the concept's identifying collection, up to
** a stop concept), then the key values.  Typical use: a report or a listing
** formats thousands of values with one state; a mode 1 result grows by 255
** bytes at a time.  In old-values mode, a value is the one before the
** current transaction, and an occurrence destroyed in it is read from the log.
**
** Interface (coll.h):  coll_ouvrir, coll_fermer, coll_valeur_texte, coll_init, coll_init_standard,
**     attr_valeur_lire, attr_valeur_texte, attr_valeur_texte_alloc
** Interface (modelfile_int.h):  mf::coll_ajouter, mf::coll_occ_texte, mf::coll_convertir
** Calls:  repository (meta lookups, reads, the log), modeller/shell (cc_no_comp_to_str),
**         platform/base (mm, tr, val)
*/
#include "modeller/modelfile/coll.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/depot_aides.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/tr.h"
#include "platform/base/val_types.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

// Turns an attribute value or an occurrence into text by appending pieces to a coll_etat, whose
// longueur tells where the next piece goes. The attr_valeur_texte functions set up a local state
// and pass through formater, which first reads the attribute when it is handed an occurrence.
// coll_valeur_texte then restarts the text and sends links and occurrences to coll_occ_texte,
// other values to coll_convertir. coll_occ_texte calls itself for owners and linked keys, and
// coll_convertir for plain keys. A state must be initialised before its buffer, size or special
// stop list is set.
constexpr uint32_t TAG_COLL = tag4("COLL"), TAG_BDUT = tag4("BDUT");
constexpr uint32_t PAS_COLL = 255;
constexpr size_t TEXTE_VALEUR = 244;
enum : uint16_t {
    T_CONN_1 = 7, T_TEXTE = 10, T_CONN_N = 11, T_HM = 13, T_RECT = 16, T_POINT = 17, T_COULEUR = 19, T_ROLE = 20,
    T_PRINT = 22, T_CHOIX = 23, T_ID_NS = 31,
};
enum : int32_t { ERR_BDII = 358, ERR_CONVERSION = 361, ERR_PMATTR = 362 };

// Raises instead of answering null, so callers use the base without a test.
bd_base* base_courante()
{
    bd_base* b = data_base_courante(mf::ctx());
    if (!b) raise_erreur_avec_msg(mf::ctx(), ERR_PRECONDITION, "no current database");
    return b;
}

// For these two types coll_valeur_texte reads the value's bytes as a db_objet and shows the
// occurrence it names.
bool est_lien(const meta_type* t) { return t && (t->define == T_CONN_1 || t->define == T_CHOIX); }

/* A link attribute that holds no key of its own has no value to show. */
bool sans_valeur(const meta_attr* a)
{
    // A missing attribute or type answers false, so the caller goes on to its own null handling or
    // error.
    if (!a || !a->pmtype) return false;
    uint16_t d = a->pmtype->define;
    return (d == T_CONN_1 || d == T_CHOIX || d == T_ROLE || d == T_CONN_N) && !a->pm_cle;
}

bool arret(const coll_etat* s, const meta_comp* c)
{
    for (uint32_t i = 0; i < s->nb_arrets; ++i)
        if (s->arrets[i] == c) return true;
    return false;
}

/* A value, the current one or (from the log) the one before the transaction. */
void lire(bd_base* base, const ii* o, const meta_attr* a, bd_valeur* v, bool depuis_log)
{
    *v = bd_valeur{};
    if (!depuis_log) {
        bdut_consulter(base, o, a, v);
        return;
    }
    // The change flag is cleared on the copy only: deux keeps it, because bd_new_from_old still
    // needs both sides to put the old value in v. The caller releases what v holds.
    bd_valeur deux{};
    bd_log_consulter_pii(base, o, a, &deux);
    bd_valeur courant = deux;
    courant.flags &= ~uint32_t(BD_VAL_CHANGE);
    bd_mem_incr_decr(base->ctx, &courant, 0);
    bd_new_from_old(base->ctx, v, &deux);
}

// The log path reads the link's old value and takes the object from it, since a join would follow
// the current state. The output is preset to null, so a null link leaves a null identifier.
void suivre(bd_base* base, const ii* o, const meta_attr* lien, ii* sortie, bool depuis_log)
{
    *sortie = ii{II_NUL, bd_type_ii(), 0, 0};
    if (!depuis_log) {
        bdut_join(base, o, lien, sortie);
        return;
    }
    bd_valeur v{};
    lire(base, o, lien, &v, true);
    if (!(v.flags & BD_VAL_NUL)) ii_poser(sortie, *static_cast<const db_objet*>(bd_val(&v)));
}

std::string texte_handle(hmem h)
{
    if (!h || !mm_est_valide(h)) return {};
    const char* p = static_cast<const char*>(mm_ptr(mf::ctx(), h));
    // The length is bounded by the block's size, so a text that fills its block without a final
    // zero is not read past the end.
    return std::string(p, strnlen(p, mm_get_size(mf::ctx(), h)));
}

std::string points_texte(hmem h)
{
    /* The list of points of "les_points": "{" then each 8-byte point. */
    contexte_module* ctx = mf::ctx();
    // Eight bytes make a point: a 24-byte block gives 3 points, and a null or invalid handle gives
    // "{}".
    size_t n = h && mm_est_valide(h) ? mm_get_size(ctx, h) / 8 : 0;
    hmem bloc = mm_alloc(ctx, TAG_BDUT, n * 30 + 3, 1);
    a_la_sortie liberer([&] { mm_decr_refc(ctx, bloc); });
    std::string t = "{";
    for (size_t i = 0; i < n; ++i) {
        char un[TEXTE_VALEUR] = {};
        point_to_str(ctx, un, static_cast<const char*>(mm_ptr(ctx, h)) + 8 * i);
        t += un;
    }
    return t + "}";
}

}  // namespace

namespace mf {

void coll_ajouter(coll_etat* s, const char* t)
{
    if (!t || !*t) return;
    contexte_module* c = ctx();
    if (s->mode == 0) {
        // One byte is kept for the final zero: with a 10-byte buffer, a text of 9 characters is
        // full and further pieces are dropped.
        if (!s->tampon || s->pas == 0 || s->longueur + 1 >= s->pas) return;
        str_ncpy(c, s->tampon + s->longueur, t, s->pas - s->longueur);
        // Measured again rather than added up, because the copy may have been cut.
        s->longueur = uint32_t(std::strlen(s->tampon));
        return;
    }
    uint32_t n = uint32_t(std::strlen(t));
    /* Room for the text and its final zero. */
    int64_t manque = int64_t(s->longueur) + n + 1 - (s->resultat ? int64_t(s->alloue) : 0);
    if (manque > 0) {
        // Grows by whole steps. A first text of 5 bytes lacks 6, so 255 are allocated; with 250
        // used of 255, 10 more bytes again lack 6 and the block becomes 510.
        uint32_t taille = s->alloue + s->pas * (uint32_t(manque) / s->pas + 1);
        if (!s->resultat) {
            s->resultat = s->memoire_tr ? tr_mem_allouer(c, TAG_COLL, taille, 1) : mm_alloc(c, TAG_COLL, taille, 1);
        } else {
            mm_resize(c, s->resultat, taille);
        }
        s->alloue = taille;
    }
    // The address is taken after the resize, which may move the block.
    char* p = static_cast<char*>(mm_ptr(c, s->resultat));
    std::memcpy(p + s->longueur, t, n + 1);
    // The final zero was copied but is not counted, so the next piece overwrites it.
    s->longueur += n;
}

void coll_convertir(coll_etat* s, const meta_attr* a, const bd_valeur* v, const ii* o);

void coll_occ_texte(coll_etat* s, const ii* o)
{
    bd_base* base = base_courante();
    contexte_module* c = ctx();
    // A null occurrence still gets its separator, which keeps its place visible among the other
    // parts even when texte_nul is empty.
    if (ii_est_nul(o)) {
        if (s->longueur) coll_ajouter(s, s->separateur1);
        coll_ajouter(s, s->texte_nul);
        return;
    }
    const meta_comp* comp = ii_to_pmcomp(base, o->objet);
    const meta_coll* cle = comp ? bd_find_pmcoll_type_ordre(c, comp, 1, 2) : nullptr;
    if (!cle) return;
    // In old-values mode the log serves occurrences that no longer exist; one still in the base is
    // identified from its current values.
    bool log = s->anciennes && !bd_pii_existe(base, o);
    // The owner is written before the occurrence's own keys, so the recursion puts the outermost
    // owner first. It ends at a stop concept, or where the collection has no sort direction.
    if (const meta_dir* d = cle->pmdir_tri; d && d->pmattr && !arret(s, d->pmcomp_dest)) {
        ii proprietaire{};
        suivre(base, o, d->pmattr, &proprietaire, log);
        coll_occ_texte(s, &proprietaire);
    }
    // Plain keys come first. After an owner text "A", keys "B" and "C" give "A; B, C"; with no
    // owner text, the first key has no separator.
    bool premier = true;
    for (const meta_attr_coll* k : cle->ppmattr_coll) {
        const meta_attr* a = k ? k->pmattr : nullptr;
        if (!a || a->pm_cle) continue;
        /* A link without a key of its own (a column extension's column) has
        ** no value to show: the owner chain above already named what it reaches. */
        bd_valeur v{};
        if (sans_valeur(a)) v.flags = BD_VAL_NUL;
        else lire(base, o, a, &v, log);
        a_la_sortie liberer([&] { bd_mem_incr_decr(c, &v, 0); });
        if (s->longueur) coll_ajouter(s, premier ? s->separateur1 : s->separateur2);
        premier = false;
        coll_convertir(s, a, &v, o);
    }
    // Second pass, for keys that are themselves links: each adds the whole identification of the
    // occurrence it reaches, after the plain keys.
    for (const meta_attr_coll* k : cle->ppmattr_coll) {
        const meta_attr* a = k ? k->pmattr : nullptr;
        if (!a || !a->pm_cle || !k->ordre_tri) continue;
        const meta_comp* dest = a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
        // The stop list applies only to links without pmcoll_dir_role; a link that has one is
        // followed even to a stop concept.
        if (!a->pmcoll_dir_role && arret(s, dest)) continue;
        ii atteint{};
        suivre(base, o, a, &atteint, log);
        coll_occ_texte(s, &atteint);
    }
}

// The order of the cases matters: null, text, T_ID_NS and listed values are settled before the
// type's own conversion, and the switch is the last resort.
void coll_convertir(coll_etat* s, const meta_attr* a, const bd_valeur* v, const ii* o)
{
    contexte_module* c = ctx();
    if (!v || (v->flags & BD_VAL_NUL)) {
        coll_ajouter(s, s->texte_nul);
        return;
    }
    const meta_type* t = v->type;
    if (!t) raise_erreur_avec_msg(c, ERR_PMATTR, "a value without its type");
    hmem h = 0;
    // The bytes are copied as a handle before the type is examined; h is used only in the text and
    // "les_points" cases.
    std::memcpy(&h, bd_val(v), sizeof h);
    if (t->define == T_TEXTE) {
        // Appended straight from its handle, so a long text is not limited by the TEXTE_VALEUR
        // buffer used below.
        coll_ajouter(s, texte_handle(h).c_str());
        return;
    }
    if (t->define == T_ID_NS) {
        char un[TEXTE_VALEUR] = {};
        id_ns_to_str(c, un, bd_val(v));
        coll_ajouter(s, un);
        return;
    }
    // An attribute with listed values shows the matching label; a number found in no entry adds
    // nothing.
    if (a && a->ppmval_possible.nb() > 0) {
        uint32_t x = 0;
        if (t->longueur == 2) x = *static_cast<const uint16_t*>(bd_val(v));
        else if (t->longueur == 4) x = *static_cast<const uint32_t*>(bd_val(v));
        for (const meta_domaine* d : a->ppmval_possible)
            if (d && d->valeur == x) {
                coll_ajouter(s, liste(d->no_ress_trans, 0).c_str());
                break;
            }
        return;
    }
    char un[TEXTE_VALEUR] = {};
    // The test on a matters: no_composante may be null, and a null attribute would otherwise match
    // it.
    if (a && a == s->no_composante) {
        cc_no_comp_to_str(c, un, bd_val(v));
    } else if (t->pmto_str && t->pmto_str->proc && meta_proc_est_construite(t->pmto_str->proc)) {
        reinterpret_cast<proc_to_str>(t->pmto_str->proc)(c, un, bd_val(v));
    } else {
        switch (t->define) {
        case T_RECT: rect_to_str(c, un, bd_val(v)); break;
        case T_POINT: point_to_str(c, un, bd_val(v)); break;
        case T_COULEUR: couleur_to_str(c, un, bd_val(v)); break;
        case T_PRINT: str_ncpy(c, un, "format d'impression", sizeof un); break;
        case T_HM:
            if (a && a->nom && std::strcmp(a->nom, "les_points") == 0) {
                // Bypasses the local buffer, which a long list of points would overflow.
                coll_ajouter(s, points_texte(h).c_str());
                return;
            }
            if (a && a->nom && std::strcmp(a->nom, "image") == 0) str_ncpy(c, un, "image", sizeof un);
            break;
        default:
            // An unknown type raises an error with its name rather than passing for an empty
            // value.
            raise_erreur_avec_msg(c, ERR_CONVERSION, t->nom);
        }
    }
    coll_ajouter(s, un);
    (void)o;
}

}  // namespace mf

// Leaves propre, tampon and the stop list alone: coll_ouvrir fills its block's handle and stops
// before this call, and a local record must set its own.
void coll_init(coll_etat* s, uint32_t memoire_tr, uint32_t mode)
{
    s->mode = mode ? 1 : 0;
    s->resultat = 0;
    // In mode 0 the size stays 0 until the caller sets it, and coll_ajouter drops all text
    // meanwhile.
    s->pas = s->mode ? PAS_COLL : 0;
    s->longueur = 0;
    s->alloue = 0;
    s->anciennes = 0;
    s->memoire_tr = memoire_tr ? 1 : 0;
    s->separateur1 = "; ";
    s->separateur2 = ", ";
    s->texte_nul = "";
    s->texte_sans_valeur = nullptr;
    s->no_composante = mf::attr_si("caracter_cplt", "no_composante");
    s->valeur = mf::attr_si("val_car_cplt", "valeur");
    s->cle_choix = mf::attr_si("val_car_cplt", "cle_choix");
}

void coll_init_standard(coll_etat* s, uint32_t memoire_tr, uint32_t mode)
{
    coll_init(s, memoire_tr, mode);
    // Marks a local record, which coll_fermer then ignores.
    s->propre = 0;
    s->nb_arrets = 0;
    const meta_comp* arrets[] = {mf::comp_si("projet"), mf::comp_si("represent"),
                                 bd_pmcomp_from_numero_tf(mf::ctx(), 1000, bd_tool_filter(mf::ctx()))};
    for (const meta_comp* c : arrets)
        if (c) s->arrets[s->nb_arrets++] = c;
}

hmem coll_ouvrir(coll_etat** etat, uint32_t memoire_tr, uint32_t mode, uint32_t nb_arrets, ...)
{
    contexte_module* c = mf::ctx();
    // Checked before the loop below, which would otherwise write past the arrets array.
    if (nb_arrets > COLL_ARRETS_MAX) raise_erreur_avec_msg(c, ERR_PRECONDITION, "too many stop concepts");
    hmem h = memoire_tr ? tr_mem_allouer(c, TAG_COLL, sizeof(coll_etat), 1) : mm_alloc(c, TAG_COLL, sizeof(coll_etat), 1);
    // The block stays locked until coll_fermer, which keeps the pointer given in *etat valid.
    auto* s = static_cast<coll_etat*>(mm_lock(c, h));
    s->propre = h;
    va_list ap;
    va_start(ap, nb_arrets);
    for (uint32_t i = 0; i < nb_arrets; ++i) s->arrets[i] = va_arg(ap, const meta_comp*);
    va_end(ap);
    s->nb_arrets = nb_arrets;
    coll_init(s, memoire_tr, mode);
    if (etat) *etat = s;
    return h;
}

void coll_fermer(coll_etat* s)
{
    if (!s || !s->propre) return;
    contexte_module* c = mf::ctx();
    // The handle and the memory kind are copied out first, because the state lives in the block
    // about to be released.
    hmem h = s->propre;
    bool tr = s->memoire_tr != 0;
    mm_unlock(c, h);
    if (tr) tr_mem_liberer(c, h);
    else mm_decr_refc(c, h);
}

hmem coll_valeur_texte(coll_etat* s, const bd_valeur* v, const meta_attr* a)
{
    if (s->mode) {
        // The previous result is forgotten, not freed: it belongs to the caller, and this call
        // builds a new handle.
        s->resultat = 0;
        s->alloue = 0;
    }
    s->longueur = 0;
    if (s->mode == 0 && s->tampon && s->pas) s->tampon[0] = 0;
    if (a && sans_valeur(a)) {
        mf::coll_ajouter(s, s->texte_sans_valeur);
    } else if (v && v->type == bd_type_ii()) {
        /* An occurrence's identifier: shorter than a value record, read as itself. */
        const ii* p = reinterpret_cast<const ii*>(v);
        ii o{II_NUL, bd_type_ii(), 0, 0};
        if (!ii_est_nul(p)) ii_poser(&o, p->objet);
        mf::coll_occ_texte(s, &o);
    } else if (v && est_lien(v->type)) {
        bd_valeur x = *v;
        // In old-values mode x receives the value from before the change, so the link shown is the
        // one then in place.
        if (s->anciennes) bd_new_from_old(mf::ctx(), &x, v);
        ii o{II_NUL, bd_type_ii(), 0, 0};
        if (!(x.flags & BD_VAL_NUL)) ii_poser(&o, *static_cast<const db_objet*>(bd_val(&x)));
        mf::coll_occ_texte(s, &o);
    } else {
        bd_valeur x = v ? *v : bd_valeur{BD_VAL_NUL, nullptr, {}};
        if (s->anciennes && v) bd_new_from_old(mf::ctx(), &x, v);
        mf::coll_convertir(s, a, &x, nullptr);
    }
    if (s->mode == 0) return 0;
    // Gives back the unused end of the last step: a 10-character text in a 255-byte block is cut
    // to 11 bytes. When nothing was appended the answer stays 0.
    if (s->resultat && s->longueur + 1 < s->alloue) {
        mm_resize(mf::ctx(), s->resultat, s->longueur + 1);
        s->alloue = s->longueur + 1;
    }
    return s->resultat;
}

int attr_valeur_lire(const ii* occ, const meta_attr* a, bd_valeur* v, int depuis_log)
{
    *v = bd_valeur{};
    v->flags = BD_VAL_NUL;
    v->type = a ? a->pmtype : nullptr;
    if (!a) raise_erreur_avec_msg(mf::ctx(), ERR_PMATTR, "an attribute is required");
    // Answered before the base and the occurrence are checked, so such an attribute gives null
    // even for a null occurrence.
    if (sans_valeur(a)) return 0;
    bd_base* base = base_courante();
    // With depuis_log the existence test is skipped, since an occurrence destroyed in the
    // transaction can still be read from the log.
    if (ii_est_nul(occ) || (!depuis_log && !bd_pii_existe(base, occ)))
        raise_erreur_avec_msg(mf::ctx(), ERR_BDII, "no such occurrence");
    lire(base, occ, a, v, depuis_log != 0);
    return (v->flags & BD_VAL_NUL) ? 0 : 1;
}

namespace {

/* The value to show: an occurrence's attribute, or the value given. */
hmem formater(coll_etat* s, const bd_valeur* v, const meta_attr* a)
{
    // An attribute without a value is not read here; coll_valeur_texte gives it texte_sans_valeur.
    // With no attribute, the occurrence's identification is shown.
    if (v && v->type == bd_type_ii() && a && !sans_valeur(a)) {
        bd_valeur x{};
        attr_valeur_lire(reinterpret_cast<const ii*>(v), a, &x, 0);
        a_la_sortie liberer([&] { bd_mem_incr_decr(mf::ctx(), &x, 0); });
        return coll_valeur_texte(s, &x, a);
    }
    return coll_valeur_texte(s, v, a);
}

// Replaces the stops set by coll_init_standard, so it must run after it.
void projet_seul_poser(coll_etat* s, int projet_seul)
{
    if (!projet_seul) return;
    s->nb_arrets = 0;
    if (const meta_comp* p = mf::comp_si("projet")) s->arrets[s->nb_arrets++] = p;
}

}  // namespace

char* attr_valeur_texte(char* tampon, size_t taille, const bd_valeur* v, const meta_attr* a, int projet_seul)
{
    coll_etat s{};
    coll_init_standard(&s, 0, 0);
    projet_seul_poser(&s, projet_seul);
    s.tampon = tampon;
    // Set after the initialisation, which resets pas to 0 in mode 0.
    s.pas = uint32_t(taille);
    if (tampon && taille) tampon[0] = 0;
    formater(&s, v, a);
    return tampon;
}

hmem attr_valeur_texte_alloc(hmem* sortie, uint32_t memoire_tr, const bd_valeur* v, const meta_attr* a,
                             int projet_seul)
{
    coll_etat s{};
    coll_init_standard(&s, memoire_tr, 1);
    projet_seul_poser(&s, projet_seul);
    // The same handle goes to *sortie and to the return value; it is one block to release, not
    // two.
    hmem h = formater(&s, v, a);
    if (sortie) *sortie = h;
    return h;
}
