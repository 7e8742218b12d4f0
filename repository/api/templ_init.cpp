/*
** repository/api/templ_init.cpp  --  a template set's life: parse, ask, enumerate, free
**
** A set is parsed once per target driver or command and read many times,
** so asking for a declaration is a hashed lookup in the set's store.
**
** Interface (templ.h):      templ_init, templ_exit, templ_exists,
**                           templ_enum_begin, templ_enum_next
** Interface (templ_int.h):  templ_ensemble_creer
** Calls:                    mparse_*, mbd_*, templ_analyser
*/
#include "repository/api/templ_int.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"

#include <cstddef>

namespace {

// Listed in the order of TEMPL_V_*, because a variable field is addressed by its index here:
// var[3] is entry 13, TEMPL_V_VAR0 + 3. Swapping two entries would still compile but would
// exchange their expressions.
const uint32_t VARS_DECL[] = {
    offsetof(templ_decl, pref),   offsetof(templ_decl, suf),    offsetof(templ_decl, sep),
    offsetof(templ_decl, a),      offsetof(templ_decl, null_),  offsetof(templ_decl, pref1),
    offsetof(templ_decl, suf1),   offsetof(templ_decl, b),      offsetof(templ_decl, fichier),
    offsetof(templ_decl, parm),   offsetof(templ_decl, var[0]), offsetof(templ_decl, var[1]),
    offsetof(templ_decl, var[2]), offsetof(templ_decl, var[3]), offsetof(templ_decl, var[4]),
    offsetof(templ_decl, var[5]), offsetof(templ_decl, var[6]), offsetof(templ_decl, var[7]),
    offsetof(templ_decl, var[8]), offsetof(templ_decl, var[9]),
};
const mbd_lien_def LIENS_DECL[] = {{offsetof(templ_decl, domaine), MBD_CLE_AUCUNE}};
// Link 0 hangs the member under its group, link 1 ties it to the declaration it names.
const mbd_lien_def LIENS_MEMBRE[] = {{offsetof(templ_membre, groupe), MBD_CLE_AUCUNE},
                                     {offsetof(templ_membre, membre), MBD_CLE_AUCUNE}};
const uint32_t VARS_DOMAINE[] = {offsetof(templ_domaine, null_), offsetof(templ_domaine, defaut)};
const uint32_t VARS_VALEUR[] = {offsetof(templ_valeur, expr)};
// Integer and text values share one struct; only the key kind of link 0 differs, hence two record
// types.
const mbd_lien_def LIENS_VAL_ENTIER[] = {{offsetof(templ_valeur, domaine), MBD_CLE_ENTIER}};
const mbd_lien_def LIENS_VAL_TEXTE[] = {{offsetof(templ_valeur, domaine), MBD_CLE_TEXTE}};

// Rows are indexed by TEMPL_T_*, so their order must follow that enum: row 3 is
// TEMPL_T_VAL_ENTIER. The field and link counts must match the arrays beside them.
const mbd_type_def TYPES[] = {
    {sizeof(templ_decl), 1, VARS_DECL, 20, LIENS_DECL, 1},
    {sizeof(templ_membre), 0, nullptr, 0, LIENS_MEMBRE, 2},
    {sizeof(templ_domaine), 1, VARS_DOMAINE, 2, nullptr, 0},
    {sizeof(templ_valeur), 0, VARS_VALEUR, 1, LIENS_VAL_ENTIER, 1},
    {sizeof(templ_valeur), 0, VARS_VALEUR, 1, LIENS_VAL_TEXTE, 1},
};
// Ten fixed expressions plus VAR0 to VAR9 make 20. This checks the number of entries, not their
// order.
static_assert(std::size(VARS_DECL) == TEMPL_V_VAR0 + 10);

/* Releases what a parse holds when it ends early or fails. */
struct nettoyage {
    templ_analyse& a;
    ~nettoyage()
    {
        mparse_exit(a.ctx, a.mp);
        mbd_free(a.ctx, a.ensemble);
        es_abandonner(a.ctx, &a.erreurs);
    }
};

} // namespace

mbd* templ_ensemble_creer(contexte_module* ctx)
{
    return mbd_alloc(ctx, TYPES, uint32_t(std::size(TYPES)));
}

// Returns 1 with the set handed to templ, or 0 when the parse counted errors; templ->ensemble is
// assigned only on success. The context is overwritten first, so one that still holds a set needs
// templ_exit beforehand.
int templ_init(contexte_module* ctx, templ_contexte* templ, const templ_rappels* rappels, repi* interface,
               es_flux* source, void* user)
{
    *templ = templ_contexte{};
    templ->ctx = ctx;
    if (rappels) {
        templ->fonction_resoudre = rappels->fonction;
        templ->condition_resoudre = rappels->condition;
        templ->condition_evaluer = rappels->evaluer;
    }
    templ->interface = interface;
    templ_analyse a;
    a.ctx = ctx;
    a.templ = templ;
    a.user = user;
    // Declared before the tokenizer and the store are created, so an exception from either step
    // still releases what was obtained.
    nettoyage fin{a};
    a.mp = mparse_init(ctx, source, ",;=()", "//");
    a.ensemble = templ_ensemble_creer(ctx);
    templ_analyser(a);
    // One error is enough to reject the whole set. The report is closed here, before the
    // destructor of fin reaches a.erreurs.
    if (a.nb_erreurs) {
        templ_erreurs_terminer(a);
        return 0;
    }
    templ->ensemble = a.ensemble;
    // Ownership has passed to templ; left in place, the pointer would make fin free the set just
    // handed over.
    a.ensemble = nullptr;
    return 1;
}

void templ_exit(templ_contexte* templ)
{
    if (!templ || !templ->ensemble) return;
    mbd_free(templ->ctx, templ->ensemble);
    // Makes a second templ_exit return at the test above.
    templ->ensemble = nullptr;
}

int templ_exists(const templ_contexte* templ, const char* nom)
{
    if (!templ || !templ->ensemble || !nom) return 0;
    // The name is cut as declaration names are, to 63 bytes at most, so a longer one is looked up
    // by its kept part.
    std::string n = templ_nom(templ->ctx, nom);
    return mbd_find(templ->ctx, templ->ensemble, TEMPL_T_DECL, n.c_str()) ? 1 : 0;
}

// Only records the request; the store is first touched by templ_enum_next. The enumerator keeps
// the pointer, so templ must outlive it.
void templ_enum_begin(const templ_contexte* templ, templ_enum* e, int extern_seulement)
{
    e->templ = templ;
    e->extern_seulement = extern_seulement ? 1 : 0;
    e->premier = 1;
    e->etat = mbd_enum{};
}

// Returns 1 with a name in sortie, cut to taille if need be, or 0 at the end, leaving sortie
// untouched.
int templ_enum_next(templ_enum* e, char* sortie, size_t taille)
{
    const templ_contexte* templ = e->templ;
    if (!templ || !templ->ensemble) return 0;
    contexte_module* ctx = templ->ctx;
    if (e->premier) {
        mbd_enum_init(&e->etat, templ->ensemble, TEMPL_T_DECL);
        e->premier = 0;
    }
    while (mbd_rec r = mbd_enum_next(ctx, &e->etat)) {
        auto d = static_cast<const templ_decl*>(mbd_get_ptr2(ctx, templ->ensemble, r, MBD_FIXE));
        // TEMPL_K_EXTERN is 21, so the bit tested is 0x200000; declarations without it are passed
        // over within the same call.
        if (e->extern_seulement && !(d->mots_cles & templ_bit(TEMPL_K_EXTERN))) continue;
        str_ncpy(ctx, sortie, static_cast<const char*>(mbd_get_ptr2(ctx, templ->ensemble, r, MBD_NOM)), taille);
        return 1;
    }
    return 0;
}
