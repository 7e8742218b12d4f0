/*
** repository/api/templ_exec_eval.cpp  --  a declaration evaluated for one occurrence
**
** The heart of a template run: each class of declaration turns the
** occurrence, and what hangs from it, into a result; conditions, variables,
** prefixes, suffixes, separators, the NULL text and the FILE diversion
** wrap every class alike.  A run of a DDL template over a large schema
** evaluates a few declarations per column, so nothing here looks a name up.
**
** Interface (templ_exec_int.h):  templ_executer, templ_executer_dans
** Calls:  repi_get_val, repi_get_udf_val, repi_enum_*, the caller's user
**         functions and condition evaluator, templ_evaluer, templ_domaine_*,
**         templ_fichier, to_str
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/templ_exec_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>
#include <optional>

namespace {

/* Longest text of a value converted by its type. */
constexpr size_t VALEUR_MAX = STR_TAILLE_VALEUR - 1;

bool a(const templ_decl& d, int32_t k)
{
    return d.mots_cles & templ_bit(k);
}

/* The literal text of a parsed expression (the name of a UDF property). */
std::string texte_expr(templ_exec_ctx& x, hmem h)
{
    templ_expr_vue v = templ_res_vue(x, templ_resultat{h, true});
    return std::string(v.texte ? v.texte : "", v.longueur);
}

/* A polyline: its points' coordinates, "x y" pairs separated by blanks. */
std::string texte_points(contexte_module* ctx, hmem h)
{
    std::string t;
    if (!h) return t;
    size_t n = mm_get_size(ctx, h) / sizeof(int32_t);
    auto p = static_cast<const unsigned char*>(mm_ptr(ctx, h));
    for (size_t i = 0; i < n && t.size() < VALEUR_MAX; i++) {
        int32_t c;
        std::memcpy(&c, p + i * sizeof c, sizeof c);
        if (i) t += ' ';
        t += std::to_string(c);
    }
    if (t.size() > VALEUR_MAX) t.resize(VALEUR_MAX);
    return t;
}

/* A value as the text templates see. */
std::string texte_valeur(templ_exec_ctx& x, const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type) return {};
    hmem h = 0;
    switch (v.type->define) {
    case DEF_TEXTE:
        std::memcpy(&h, bd_val(&v), sizeof h);
        return h ? std::string(static_cast<const char*>(mm_ptr(x.ctx, h))) : std::string();
    case DEF_HPOINT:
        std::memcpy(&h, bd_val(&v), sizeof h);
        return texte_points(x.ctx, h);
    }
    if (!v.type->pmto_str) return {};
    /* Read up to its first zero only: the buffer is not cleared beyond it. */
    char tampon[STR_TAILLE_VALEUR];
    tampon[0] = 0;
    to_str(x.ctx, tampon, v.type, bd_val(&v));
    tampon[VALEUR_MAX] = 0;
    /* The text is the value's, never a format: a "%" in a name stays a "%". */
    return tampon;
}

/* A value read for a declaration; its handles go back at the end of the scope. */
struct valeur_lue {
    contexte_module* ctx;
    bd_valeur v{};
    explicit valeur_lue(contexte_module* c) : ctx(c) {}
    ~valeur_lue()
    {
        if (!(v.flags & BD_VAL_NUL) && v.type) bd_mem_incr_decr(ctx, &v, 0);
    }
};

/* The value's domain expression, or the value text itself; quoting and case after either. */
templ_resultat habiller_valeur(templ_exec_ctx& x, const templ_decl& d, const bd_valeur* v, const std::string& t,
                               ii* occ)
{
    templ_choix ch = templ_domaine_valeur(x, d, v, t);
    templ_resultat r;
    if (ch.choisi) r = templ_evaluer(x, ch.expr, occ, &t);
    else if (!t.empty()) r = templ_res_texte(x, t);
    return templ_casse_guillemets(x, d, r);
}

/* One piece of a CONN, or a TEMPL or COND body: text domain step, then quoting and case. */
templ_resultat morceau(templ_exec_ctx& x, const templ_decl& d, hmem expr, ii* occ)
{
    templ_resultat r = templ_evaluer(x, expr, occ, nullptr);
    r = templ_domaine_texte(x, d, r, occ);
    return templ_casse_guillemets(x, d, r);
}

/* Appends `r` to `c`, after the separator when `c` already holds something.
** The separator serves every gap and its owner frees it once: each gap takes
** it as shared, i.e. copies it, never takes it over. */
void ajouter(templ_exec_ctx& x, templ_constructeur& c, bool& vide, templ_resultat r, const templ_resultat& sep)
{
    if (r.vide()) return;
    if (!vide) c.inserer(x, templ_resultat{sep.h, true});
    c.inserer(x, r);
    vide = false;
}

struct enum_garde {
    repi_enum e{};
    ~enum_garde() { repi_enum_end(&e); }
};

/* CONN: the children's pieces with the separator between them; CHILD1 for one alone. */
templ_resultat connecteur(templ_exec_ctx& x, const templ_decl& d, ii* occ, bool* sans_habillage)
{
    enum_garde g;
    ii enfant{}, premier{};
    repi_enum_begin(&g.e, x.interface, d.no_champ, x.db, occ, &enfant);
    if (!repi_enum_next(&g.e)) return {};
    premier = enfant;
    if (!repi_enum_next(&g.e)) {
        repi_enum_end(&g.e);
        if (a(d, TEMPL_K_CHILD1)) {
            *sans_habillage = true;
            templ_resultat r = templ_evaluer(x, d.b, &premier, nullptr);
            return r.vide() ? templ_evaluer(x, d.null_, occ, nullptr) : r;
        }
        return morceau(x, d, d.a, &premier);
    }
    templ_constructeur c;
    bool vide = true;
    ajouter(x, c, vide, morceau(x, d, d.a, &premier), {});
    templ_resultat sep = templ_evaluer(x, d.sep, occ, nullptr);
    a_la_sortie liberer_sep([&] { templ_res_liberer(x, sep); });
    do {
        ii courant = enfant;
        ajouter(x, c, vide, morceau(x, d, d.a, &courant), sep);
    } while (repi_enum_next(&g.e));
    return c.finir(x);
}

/* GROUP: the members that produce text, separated, with PREF1/SUF1 when only one did. */
templ_resultat groupe(templ_exec_ctx& x, mbd_rec rec, const templ_decl& d, ii* occ)
{
    std::vector<mbd_rec> membres;
    mbd_enum en;
    mbd_enum_child_init(&en, x.ensemble, rec, TEMPL_T_MEMBRE, 0);
    while (mbd_rec m = mbd_enum_next(x.ctx, &en))
        membres.push_back(static_cast<const templ_membre*>(mbd_get_ptr2(x.ctx, x.ensemble, m, MBD_FIXE))->membre);
    templ_constructeur c;
    bool vide = true;
    int32_t nb = 0;
    templ_resultat sep;
    a_la_sortie liberer_sep([&] { templ_res_liberer(x, sep); });
    for (mbd_rec m : membres) {
        templ_resultat r = templ_executer(x, m, occ);
        if (r.vide()) continue;
        if (++nb == 2) sep = templ_evaluer(x, d.sep, occ, nullptr);
        ajouter(x, c, vide, r, sep);
    }
    if (!nb) return templ_evaluer(x, d.null_, occ, nullptr);
    templ_resultat corps = c.finir(x);
    bool seul = nb == 1;
    hmem pref = seul && a(d, TEMPL_K_PREF1) ? d.pref1 : d.pref;
    hmem suf = seul && a(d, TEMPL_K_SUF1) ? d.suf1 : d.suf;
    templ_resultat r = templ_res_joindre(x, templ_evaluer(x, pref, occ, nullptr), corps);
    return templ_res_joindre(x, r, templ_evaluer(x, suf, occ, nullptr));
}

/* A user function's text, with the value of its ATTR and the text of its PARM. */
std::string texte_fonction(templ_exec_ctx& x, const templ_decl& d, ii* occ)
{
    valeur_lue v(x.ctx);
    bool avec_valeur = a(d, TEMPL_K_ATTR);
    if (avec_valeur) repi_get_val(x.interface, d.no_champ, x.db, occ, &v.v);
    std::string parm;
    bool avec_parm = a(d, TEMPL_K_PARM);
    if (avec_parm) {
        templ_resultat p = templ_evaluer(x, d.parm, occ, nullptr);
        parm = templ_res_texte_complet(x, p);
        templ_res_liberer(x, p);
    }
    str_dyn_shorten(x.ctx, x.valeur, 0);
    auto f = reinterpret_cast<templ_fonction>(d.fonction);
    if (f) f(x.valeur, x.db, occ, avec_valeur ? &v.v : nullptr, avec_parm ? parm.c_str() : nullptr, x.user);
    return std::string(str_dyn_get_texte(x.ctx, x.valeur), str_dyn_get_longueur(x.ctx, x.valeur));
}

/* Pushes the frame of a declaration with VARn: the top's entries, shared, and its own, owned. */
struct cadre_garde {
    templ_exec_ctx& x;
    bool pousse = false;
    cadre_garde(templ_exec_ctx& ex, const templ_decl& d, ii* occ) : x(ex)
    {
        if (!d.masque_var) return;
        templ_cadre nouveau{};
        try {
            for (int n = 0; n < 10; n++)
                if (d.masque_var & (1u << n)) nouveau.vars[n] = templ_evaluer(x, d.var[n], occ, nullptr);
        } catch (...) {
            for (templ_resultat& r : nouveau.vars)
                templ_res_liberer(x, r);
            throw;
        }
        if (!x.cadres.empty())
            for (int n = 0; n < 10; n++)
                if (!(d.masque_var & (1u << n))) nouveau.vars[n] = {x.cadres.back().vars[n].h, true};
        x.cadres.push_back(nouveau);
        pousse = true;
    }
    ~cadre_garde()
    {
        if (!pousse) return;
        for (templ_resultat& r : x.cadres.back().vars)
            templ_res_liberer(x, r);
        x.cadres.pop_back();
    }
};

struct profondeur_garde {
    templ_exec_ctx& x;
    profondeur_garde(templ_exec_ctx& ex, mbd_rec rec) : x(ex)
    {
        if (++x.profondeur > TEMPL_PROFONDEUR_MAX) {
            --x.profondeur;
            auto nom = static_cast<const char*>(mbd_get_ptr2(x.ctx, x.ensemble, rec, MBD_NOM));
            templ_exec_erreur(x, TEMPL_ERR_PROFONDEUR, nom, nullptr);
        }
    }
    ~profondeur_garde() { --x.profondeur; }
};

/* The declarations whose text can be built straight into the caller's
** builder: nothing after them needs their result as a whole (a domain over
** the text, quoting or case, a FILE), and a single child does not need
** CHILD1.  Most declarations of a DDL template are of this kind. */
bool directe(const templ_decl& d)
{
    constexpr uint32_t entiers = templ_bit(TEMPL_K_FILE) | templ_bit(TEMPL_K_QUOTE) | templ_bit(TEMPL_K_DQUOTE) |
                                 templ_bit(TEMPL_K_UPPER) | templ_bit(TEMPL_K_LOWER);
    if (d.mots_cles & entiers) return false;
    switch (d.classe) {
    case TEMPL_C_ATTR:
    case TEMPL_C_USERFN:
        return true;
    case TEMPL_C_TEMPL:
    case TEMPL_C_COND:
        return !d.domaine;
    case TEMPL_C_CONN:
        return !d.domaine && !a(d, TEMPL_K_CHILD1);
    default:
        return false;
    }
}

/* CONN into `c`: each child's piece is built apart, then taken over behind the separator when it holds text. */
void connecteur_dans(templ_exec_ctx& x, const templ_decl& d, ii* occ, templ_constructeur& c)
{
    enum_garde g;
    ii enfant{}, premier{};
    repi_enum_begin(&g.e, x.interface, d.no_champ, x.db, occ, &enfant);
    if (!repi_enum_next(&g.e)) return;
    premier = enfant;
    if (!repi_enum_next(&g.e)) {
        repi_enum_end(&g.e);
        templ_evaluer_dans(x, d.a, &premier, nullptr, c);
        return;
    }
    templ_pret morceau(x);
    bool vide = true;
    templ_resultat sep;
    auto ajouter_morceau = [&](ii courant) {
        templ_evaluer_dans(x, d.a, &courant, nullptr, morceau.c);
        if (morceau.c.vide()) return;
        if (!vide) c.inserer(x, templ_resultat{sep.h, true});
        c.absorber(x, morceau.c);
        vide = false;
    };
    ajouter_morceau(premier);
    sep = templ_evaluer(x, d.sep, occ, nullptr);
    a_la_sortie liberer_sep([&] { templ_res_liberer(x, sep); });
    do {
        ajouter_morceau(enfant);
    } while (repi_enum_next(&g.e));
}

/* A declaration that directe() accepts, into `c`: the same text as its
** result inserted there.  A PREF comes before a text only known to be there
** once it is built: such a text is built apart, then taken over behind it. */
bool executer_directe(templ_exec_ctx& x, mbd_rec rec, const templ_decl& d, ii* occ, templ_constructeur& c)
{
    profondeur_garde profondeur(x, rec);
    if (a(d, TEMPL_K_IF) || a(d, TEMPL_K_IFNOT)) {
        int32_t oui = x.templ->condition_evaluer ? x.templ->condition_evaluer(d.no_condition, x.db, occ, x.user) : 0;
        if (a(d, TEMPL_K_IF) ? oui != 1 : oui != 0) return false;
    }
    cadre_garde cadre(x, d, occ);
    std::optional<templ_pret> apart;
    if (d.pref) apart.emplace(x);
    templ_constructeur& corps = apart ? apart->c : c;
    size_t avant = corps.nb_ajouts;
    switch (d.classe) {
    case TEMPL_C_ATTR: {
        valeur_lue v(x.ctx);
        repi_get_val(x.interface, d.no_champ, x.db, occ, &v.v);
        std::string t = texte_valeur(x, v.v);
        templ_choix ch = templ_domaine_valeur(x, d, &v.v, t);
        if (ch.choisi) templ_evaluer_dans(x, ch.expr, occ, &t, corps);
        else corps.inserer_texte(x, t);
        break;
    }
    case TEMPL_C_USERFN: {
        std::string t = texte_fonction(x, d, occ);
        templ_choix ch = templ_domaine_valeur(x, d, nullptr, t);
        if (ch.choisi) templ_evaluer_dans(x, ch.expr, occ, &t, corps);
        else corps.inserer_texte(x, t);
        break;
    }
    case TEMPL_C_TEMPL:
        templ_evaluer_dans(x, d.a, occ, nullptr, corps);
        break;
    case TEMPL_C_COND: {
        int32_t oui = x.templ->condition_evaluer ? x.templ->condition_evaluer(d.no_condition, x.db, occ, x.user) : 0;
        templ_evaluer_dans(x, oui ? d.a : d.b, occ, nullptr, corps);
        break;
    }
    case TEMPL_C_CONN:
        connecteur_dans(x, d, occ, corps);
        break;
    }
    size_t avant_habillage = c.nb_ajouts;
    if (corps.nb_ajouts == avant) {
        templ_evaluer_dans(x, d.null_, occ, nullptr, c);
    } else {
        if (apart) {
            templ_evaluer_dans(x, d.pref, occ, nullptr, c);
            c.absorber(x, corps);
        }
        templ_evaluer_dans(x, d.suf, occ, nullptr, c);
    }
    return corps.nb_ajouts != avant || c.nb_ajouts != avant_habillage;
}

const templ_decl& decl_de(templ_exec_ctx& x, mbd_rec rec)
{
    /* The parsed set does not change while it runs: the record stays where it is. */
    return *static_cast<const templ_decl*>(mbd_get_ptr2(x.ctx, x.ensemble, rec, MBD_FIXE));
}

} // namespace

bool templ_executer_dans(templ_exec_ctx& x, mbd_rec rec, ii* occ, templ_constructeur& c)
{
    const templ_decl& d = decl_de(x, rec);
    if (directe(d)) return executer_directe(x, rec, d, occ, c);
    templ_resultat r = templ_executer(x, rec, occ);
    bool produit = !r.vide();
    c.inserer(x, r);
    return produit;
}

templ_resultat templ_executer(templ_exec_ctx& x, mbd_rec rec, ii* occ)
{
    const templ_decl& d = decl_de(x, rec);
    if (directe(d)) {
        templ_pret c(x);
        executer_directe(x, rec, d, occ, c.c);
        return c.c.finir(x);
    }
    profondeur_garde profondeur(x, rec);
    if (a(d, TEMPL_K_IF) || a(d, TEMPL_K_IFNOT)) {
        int32_t oui = x.templ->condition_evaluer ? x.templ->condition_evaluer(d.no_condition, x.db, occ, x.user) : 0;
        if (a(d, TEMPL_K_IF) ? oui != 1 : oui != 0) return {};
    }
    cadre_garde cadre(x, d, occ);
    templ_resultat r;
    bool sans_habillage = false;
    switch (d.classe) {
    case TEMPL_C_ATTR: {
        valeur_lue v(x.ctx);
        repi_get_val(x.interface, d.no_champ, x.db, occ, &v.v);
        r = habiller_valeur(x, d, &v.v, texte_valeur(x, v.v), occ);
        break;
    }
    case TEMPL_C_UDF: {
        valeur_lue v(x.ctx);
        v.v.flags = BD_VAL_NUL;
        repi_get_udf_val(x.ctx, texte_expr(x, d.a).c_str(), x.db, occ, &v.v);
        r = habiller_valeur(x, d, &v.v, texte_valeur(x, v.v), occ);
        break;
    }
    case TEMPL_C_CONN:
        r = connecteur(x, d, occ, &sans_habillage);
        break;
    case TEMPL_C_TEMPL:
        r = morceau(x, d, d.a, occ);
        break;
    case TEMPL_C_GROUP:
        r = groupe(x, rec, d, occ);
        sans_habillage = true;
        break;
    case TEMPL_C_USERFN:
        r = habiller_valeur(x, d, nullptr, texte_fonction(x, d, occ), occ);
        break;
    case TEMPL_C_COND: {
        int32_t oui = x.templ->condition_evaluer ? x.templ->condition_evaluer(d.no_condition, x.db, occ, x.user) : 0;
        r = morceau(x, d, oui ? d.a : d.b, occ);
        break;
    }
    default:
        return {};
    }
    if (!sans_habillage) {
        if (r.vide()) {
            r = templ_evaluer(x, d.null_, occ, nullptr);
        } else {
            r = templ_res_joindre(x, templ_evaluer(x, d.pref, occ, nullptr), r);
            r = templ_res_joindre(x, r, templ_evaluer(x, d.suf, occ, nullptr));
        }
    }
    if (a(d, TEMPL_K_FILE)) r = templ_fichier(x, rec, d, r, occ);
    return r;
}
