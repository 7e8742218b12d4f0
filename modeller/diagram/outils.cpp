/*
** modeller/diagram/outils.cpp  --  texts, lookups, value shapes and guarded transactions of the diagram windows
**
** Interface (diagram_int.h):  dg::ctx, dg::ad, dg::lire_*, dg::ecrire_*, dg::point_de,
**     dg::rect_de, dg::ii_de, dg::transaction_fn, dg::creation_forcee
*/
#include "modeller/diagram/diagram_int.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/val_types.h"

#include <cstring>

namespace dg {

// Turns raw repository values into typed points, rectangles, integers, flags and links, and back,
// for the diagram code. The scalar readers go through lire and the writers through ecrire, while
// ecrire_nul builds its own value and lire_lien asks the database for a join. On a null value the
// point, rectangle and integer readers return false and leave the caller's output as it was.
// transaction_fn runs a callback inside a logged transaction and sorts out the database errors it
// throws.
int creation_forcee = 0;

contexte_module* ctx() { return qor_ctx(); }

const meta_attr* ad(const char* nom) { return attr("diagramme", nom); }

namespace {

/* Reads a value and copies `n` bytes of it; false when null. */
bool lire(bd_base* base, const ii* occ, const meta_attr* a, void* sortie, size_t n)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    bool nul = (v.flags & BD_VAL_NUL) != 0;
    // The copy stops at the type's own length. The typed readers pass zeroed buffers, so a 2-byte
    // value read into a uint32_t leaves the other two bytes 0.
    if (!nul) std::memcpy(sortie, bd_val(&v), std::min<size_t>(n, v.type ? v.type->longueur : n));
    // Runs for null values too, and after the copy, which still reads from v.
    bd_mem_incr_decr(base->ctx, &v, 0);
    return !nul;
}

void ecrire(bd_base* base, const ii* occ, const meta_attr* a, const void* octets, size_t n)
{
    bd_valeur v{};
    // The type is set first because the copy below takes its length limit from it.
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), octets, std::min<size_t>(n, v.type->longueur));
    bdut_modifier(base, occ, a, &v);
}

}  // namespace

bool lire_point(bd_base* base, const ii* occ, const meta_attr* a, point* p)
{
    val_point x{};
    if (!lire(base, occ, a, &x, sizeof x)) return false;
    *p = point{x.x, x.y};
    return true;
}

bool lire_rect(bd_base* base, const ii* occ, const meta_attr* a, rect* r)
{
    val_rect x{};
    if (!lire(base, occ, a, &x, sizeof x)) return false;
    *r = rect{x.x0, x.y0, x.x1, x.y1};
    return true;
}

bool lire_entier(bd_base* base, const ii* occ, const meta_attr* a, uint32_t* n)
{
    uint32_t x = 0;
    if (!lire(base, occ, a, &x, sizeof x)) return false;
    *n = x;
    return true;
}

// A null value gives si_nul, so the caller chooses the default; a stored value is true as soon as
// it is not 0.
bool lire_bool(bd_base* base, const ii* occ, const meta_attr* a, bool si_nul)
{
    uint32_t x = 0;
    if (!lire(base, occ, a, &x, sizeof x)) return si_nul;
    return x != 0;
}

bool lire_lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie)
{
    *sortie = ii{II_NUL, bd_type_ii(), 0, 0};
    // A join can succeed and still give a null link, so both tests are needed before the caller
    // may use sortie.
    return bdut_join(base, occ, a, sortie) != 0 && !ii_est_nul(sortie);
}

void ecrire_point(bd_base* base, const ii* occ, const meta_attr* a, const point& p)
{
    val_point x{p.x, p.y};
    ecrire(base, occ, a, &x, sizeof x);
}

void ecrire_rect(bd_base* base, const ii* occ, const meta_attr* a, const rect& r)
{
    val_rect x{r.x1, r.y1, r.x2, r.y2};
    ecrire(base, occ, a, &x, sizeof x);
}

void ecrire_entier(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n) { ecrire(base, occ, a, &n, sizeof n); }

void ecrire_nul(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = BD_VAL_NUL;
    bdut_modifier(base, occ, a, &v);
}

// Looks at neither the null flag nor the type: the value passed must hold a full val_point.
point point_de(const bd_valeur& v)
{
    val_point x{};
    std::memcpy(&x, bd_val(&v), sizeof x);
    return point{x.x, x.y};
}

rect rect_de(const bd_valeur& v)
{
    val_rect x{};
    std::memcpy(&x, bd_val(&v), sizeof x);
    return rect{x.x0, x.y0, x.x1, x.y1};
}

ii ii_de(db_objet objet)
{
    ii x{};
    x.type = bd_type_ii();
    ii_poser(&x, objet);
    return x;
}

// When travail throws, fin() is skipped and both guards are destroyed before the handler runs. The
// result is false if process_db_error takes the error code; otherwise the exception goes on to the
// caller.
bool transaction_fn(bd_base* base, const char* nom, void (*travail)(void*), void* donnees)
{
    contexte_module* c = ctx();
    try {
        erreur_cadre cadre(c);
        bd_log_garde t(base, nom);
        travail(donnees);
        t.fin();
        return true;
    } catch (const erreur_qor& e) {
        if (process_db_error(e.code, nullptr)) return false;
        throw;
    }
}

}  // namespace dg
