/*
** repository/api/bdut_erreur.cpp  --  the error log shown to the user: one message per entry, by concept
**
** When a transaction ends with validation errors the program shows why,
** in the user's terms: each entry of the error log becomes a message made
** of the string table's texts 5101 to 5124, naming concepts and
** descriptors from the program's string lists and occurrences by their key
** values.  Every step is a hook of the context that the program may
** replace.  A log holds a handful of entries, a careless import thousands:
** the log is sorted once, each message is a few resource reads.
**
** Interface (bd.h):  bdut_trap_add, afficher_erreurs, afficher_erreurs_liste, afficher_erreurs_debut,
**                    afficher_erreurs_enum, afficher_erreurs_fin, bdut_cmp_erreurs, bdut_fmt_msg_erreur
** Interface (bdut_erreur_int.h):  bdut_erreur_init
** Calls:  bdut_nom.cpp, bd_cle_coll.cpp (keys), the error log, bd_log (failed values),
**         platform/base (es, str_fmt, sys_str, vec)
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/bdut_erreur_int.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* Texts of the string table. */
enum : uint32_t {
    // Each number is the id handed to sys_get_str2, so a constant and its text must change
    // together. The argument order a text can rely on is the one its ecrire call uses.
    TXT_NUL = 5101,
    TXT_DOUBLON = 5102,
    TXT_AJOUT = 5103,
    TXT_MODIF_AVANT = 5104,
    TXT_MODIF_VERS = 5105,
    TXT_AJOUT_SUR = 5106,
    TXT_MODIF_SUR = 5107,
    TXT_INCONNU = 5108,
    TXT_INCONNU_QUAND = 5109,
    TXT_QUAND_AJOUT = 5110,
    TXT_QUAND_MODIF = 5111,
    TXT_QUAND_DESTR = 5112,
    TXT_MANQUE = 5113,
    TXT_TROP = 5114,
    TXT_MANQUE_ROLE = 5115,
    TXT_TROP_ROLE = 5116,
    TXT_LONGUEUR = 5117,
    TXT_TRONQUE = 5118,
    TXT_CARACTERE = 5119,
    TXT_CONVERTI = 5120,
    TXT_EN_AJOUTANT = 5121,
    TXT_EN_MODIFIANT = 5122,
    TXT_CONCEPT_ATTR = 5123,
    TXT_DOMAINE = 5124,
};
// Bounds every fixed text buffer here: formats read from the string table, keys, collection names
// and the messages of error formatters.
constexpr size_t TAILLE = 241;

/* The value writer of "^N" while a message is written: the record's text. */
void ecrire_valeur(contexte_module* ctx, const void* valeur, std::string& sortie)
{
    // The cast is unchecked: an argument that a text prints as a value must point to a bd_valeur,
    // while the other arguments are plain C strings.
    sortie += bdut_texte_valeur(ctx, *static_cast<const bd_valeur*>(valeur));
}

/* Writes text `id` filled with its arguments (texts, or a value record for "^1"). */
void ecrire(contexte_module* ctx, es_flux* flux, uint32_t id, std::initializer_list<const void*> args)
{
    char format[TAILLE] = {};
    sys_get_str2(ctx, nullptr, format, sizeof format, id);
    // The value writer is shared state, so the previous one is kept and put back on leaving the
    // function, even when the write raises an error.
    str_fmt_ecrivain avant = str_fmt_set_valeur(&ecrire_valeur);
    a_la_sortie remettre([&] { str_fmt_set_valeur(avant); });
    es_ecrire_fmt_indirect(ctx, flux, format, args.begin(), args.size());
}

// The formatting flag travels in the same argument as the buffer size, so it must use bits that
// the value 241 leaves clear. With the default of 0 the callee receives the plain size.
std::string texte_cle(contexte_module* ctx, hmem cle, const meta_attr* const* exclus, uint32_t flag = 0)
{
    char t[TAILLE] = {};
    bdut_coll_fmt_indirect(ctx, t, uint32_t(sizeof t) | flag, cle, exclus);
    return t;
}

/* The key of the occurrence on a collection as it is now, with its values before the transaction. */
std::string cle_refaite(bd_base* base, const ii* occ, const meta_coll* coll, const meta_attr* const* exclus)
{
    hmem h = bdut_coll_allouer(base, occ, coll);
    // The collection key is allocated for this one message. The guard frees it after the text has
    // been copied into the returned string, or when formatting raises an error.
    a_la_sortie liberer([&] { bdut_coll_liberer(base->ctx, h); });
    return texte_cle(base->ctx, h, exclus, BD_FMT_ANCIEN);
}

uint32_t texte_statut(uint32_t statut)
{
    // Anything other than created or modified gets the destruction wording.
    return statut == BD_STATUT_CREE ? TXT_QUAND_AJOUT : statut == BD_STATUT_MODIFIE ? TXT_QUAND_MODIF : TXT_QUAND_DESTR;
}

/* 276, 277, 291: the value refused and the stored one, on one line. */
void msg_valeur(bd_base* base, es_flux* flux, const bd_erreur* e, const std::string& c, const std::string& a,
                const std::string& k)
{
    contexte_module* ctx = base->ctx;
    const bd_contexte* bd = bd_contexte_de(ctx);
    std::string fautive, stockee;
    // Only length and character errors carry the refused value in the entry. For a domain error
    // `fautive` stays empty.
    if (e->attribut && (e->code == BD_ERR_LONGUEUR || e->code == BD_ERR_CARACTERE) && e->valeur1) {
        bd_valeur v{};
        v.type = e->attribut->pmtype;
        hmem h = hmem(e->valeur1);
        // valeur1 holds a memory handle, copied bytewise into the value area as the attribute's
        // type expects. The record only borrows the log entry's handle, so it is not released
        // here, unlike the value read below.
        std::memcpy(bd_val(&v), &h, sizeof h);
        fautive = bdut_texte_valeur(ctx, v);
    }
    if (e->attribut) {
        // The setting is changed for this one read and its former value restored on both the
        // normal and the error path, since it belongs to the base and outlives this message.
        uint32_t avant = bd_set_consult_erreur(base, 1);
        bd_valeur v{};
        try {
            erreur_cadre cadre(ctx);
            bdut_consulter(base, &e->occurrence, e->attribut, &v);
        } catch (const erreur_qor&) {
            bd_set_consult_erreur(base, avant);
            throw;
        }
        bd_set_consult_erreur(base, avant);
        stockee = bdut_texte_valeur(ctx, v);
        // The reference taken by the read is dropped only once the text has been built from the
        // value.
        bd_mem_incr_decr(ctx, &v, 0);
    }
    /* Repaired values are shown as repairs while the program asks to be warned. */
    bool reparation = bd->trans.avertir && !bd->trans.arg_avertir;
    // A length error gives 5118 when repairing and 5117 otherwise, a character error 5120 or 5119.
    // A domain error gives 5124 in both situations.
    uint32_t titre = e->code == BD_ERR_DOMAINE ? TXT_DOMAINE
                   : e->code == BD_ERR_LONGUEUR ? (reparation ? TXT_TRONQUE : TXT_LONGUEUR)
                   : (reparation ? TXT_CONVERTI : TXT_CARACTERE);
    ecrire(ctx, flux, titre, {fautive.c_str(), stockee.c_str()});
    ecrire(ctx, flux, e->statut == BD_STATUT_CREE ? TXT_EN_AJOUTANT : TXT_EN_MODIFIANT, {k.c_str()});
    ecrire(ctx, flux, TXT_CONCEPT_ATTR, {c.c_str(), a.c_str()});
}

void msg_doublon(bd_base* base, es_flux* flux, const bd_erreur* e, const meta_attr* const* exclus,
                 const std::string& c, const std::string& k)
{
    contexte_module* ctx = base->ctx;
    char noms[TAILLE] = {};
    bdut_coll_fmt_nom(ctx, noms, sizeof noms, e->collection, exclus);
    ecrire(ctx, flux, TXT_DOUBLON, {noms, c.c_str()});
    std::string autre = texte_cle(ctx, e->autre_cle, exclus);
    const meta_coll* coll = e->collection;
    // On the semantic key, the key text `k` already identifies the conflict, so the shorter texts
    // suffice. On another collection the message also shows the other occurrence's key and the key
    // in that collection.
    bool semantique = coll && coll->pmcomp && coll == bd_find_pmcoll_type_ordre(ctx, coll->pmcomp, 1, 2);
    if (semantique) {
        if (e->statut == BD_STATUT_CREE) {
            ecrire(ctx, flux, TXT_AJOUT, {k.c_str()});
        } else {
            // The key is rebuilt from the occurrence only when it was modified. For a remaining
            // status the text receives an empty string.
            std::string vers = e->statut == BD_STATUT_MODIFIE ? cle_refaite(base, &e->occurrence, coll, exclus) : "";
            ecrire(ctx, flux, TXT_MODIF_VERS, {k.c_str(), vers.c_str()});
        }
        return;
    }
    std::string sur = texte_cle(ctx, e->cle_collection, exclus);
    if (e->statut == BD_STATUT_CREE) {
        ecrire(ctx, flux, TXT_AJOUT_SUR, {k.c_str(), autre.c_str(), sur.c_str()});
    } else {
        // The collection is tested as well because rebuilding a key needs one, and an entry may
        // come without it.
        std::string de = e->statut == BD_STATUT_MODIFIE && coll ? cle_refaite(base, &e->occurrence, coll, exclus) : "";
        ecrire(ctx, flux, TXT_MODIF_SUR, {k.c_str(), autre.c_str(), sur.c_str(), de.c_str()});
    }
}

// Returns the cell itself, so callers can both read and replace the hook. The kind is not checked
// here; bdut_trap_add does that for values coming from the program.
bd_trap_proc& hook(contexte_module* ctx, int32_t genre)
{
    return bd_contexte_de(ctx)->hooks_erreurs[genre];
}

void appeler(bd_base* base, int32_t genre, es_flux* flux, const meta_attr* const* exclus)
{
    // A null hook skips its step silently. The cast is valid only for the four display kinds, as
    // the naming hook has a different role and is not called through here.
    if (auto f = reinterpret_cast<bd_hook_afficher>(hook(base->ctx, genre))) f(base, flux, exclus);
}

} // namespace

void bdut_erreur_init(contexte_module* ctx)
{
    // This overwrites the cells unconditionally, so it has to run before the program adds its own
    // hooks; a later call would discard them.
    bd_trap_proc* h = bd_contexte_de(ctx)->hooks_erreurs;
    h[BD_HOOK_AFFICHER] = bd_trap_fn(&afficher_erreurs_liste);
    h[BD_HOOK_AFFICHER_DEBUT] = bd_trap_fn(&afficher_erreurs_debut);
    h[BD_HOOK_AFFICHER_ENUM] = bd_trap_fn(&afficher_erreurs_enum);
    h[BD_HOOK_AFFICHER_FIN] = bd_trap_fn(&afficher_erreurs_fin);
    h[BD_HOOK_NOM] = bd_trap_fn(&bon_pmobject_to_str);
}

bd_trap_proc* bdut_trap_add(contexte_module* ctx, int32_t genre, bd_trap_proc proc, bd_trap_proc* precedent)
{
    // The kind indexes the hook array directly, so it is checked before the cell is touched.
    if (genre < BD_HOOK_AFFICHER || genre > BD_HOOK_NOM)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no error-display hook of that kind");
    bd_trap_proc& cellule = hook(ctx, genre);
    // The old hook is handed out before the replacement, which lets a new hook call the one it
    // replaces. A null `proc` changes nothing and turns the call into a query.
    if (precedent) *precedent = cellule;
    if (proc) cellule = proc;
    return &cellule;
}

void afficher_erreurs(bd_base* base, es_flux* flux, ...)
{
    std::vector<const meta_attr*> exclus;
    va_list ap;
    // The variable arguments are attributes to exclude and must end with a null pointer, as the
    // loop has no other way to stop.
    va_start(ap, flux);
    while (const meta_attr* a = va_arg(ap, const meta_attr*)) exclus.push_back(a);
    va_end(ap);
    // The list is passed on without a count, so the terminator consumed by the loop is put back.
    // With no exclusions the array still holds that one null.
    exclus.push_back(nullptr);
    data_base_switch(base);
    appeler(base, BD_HOOK_AFFICHER, flux, exclus.data());
}

void afficher_erreurs_liste(bd_base* base, es_flux* flux, const meta_attr* const* exclus)
{
    // The start step comes first because its default sorts the log, and the enumeration relies on
    // that order to group messages. The start and end hooks run even when there is no log, so a
    // program can print a heading or a footer regardless.
    appeler(base, BD_HOOK_AFFICHER_DEBUT, flux, exclus);
    if (bd_log_erreurs(base, 0)) appeler(base, BD_HOOK_AFFICHER_ENUM, flux, exclus);
    appeler(base, BD_HOOK_AFFICHER_FIN, flux, exclus);
}

void afficher_erreurs_debut(bd_base* base, es_flux*, const meta_attr* const*)
{
    // The sort is done in place on the log itself, so the enumeration finds the entries ordered
    // when it fetches the log again.
    if (hmem log = bd_log_erreurs(base, 0)) vec_trier(base->ctx, log, &bdut_cmp_erreurs);
}

void afficher_erreurs_enum(bd_base* base, es_flux* flux, const meta_attr* const* exclus)
{
    contexte_module* ctx = base->ctx;
    hmem log = bd_log_erreurs(base, 0);
    uint32_t n = vec_get_nb(ctx, log);
    const meta_comp* courant = nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        /* A copy: writing the message may read the database. */
        bd_erreur e = *static_cast<const bd_erreur*>(vec_get_ptr(ctx, log, i));
        // A separator goes between concepts, not before the first message. For entries on concepts
        // A, A, B it is written once, before the third. An unsorted log would repeat it at each
        // change back and forth.
        if (i && e.feuille != courant) es_ecrire_fmt(ctx, flux, "$n");
        courant = e.feuille;
        bdut_fmt_msg_erreur(base, flux, exclus, &e);
    }
}

// The default has nothing to undo, since the sort leaves no temporary data; the step exists for
// programs that replace it.
void afficher_erreurs_fin(bd_base*, es_flux*, const meta_attr* const*) {}

int bdut_cmp_erreurs(const void* pa, const void* pb)
{
    auto* a = static_cast<const bd_erreur*>(pa);
    auto* b = static_cast<const bd_erreur*>(pb);
    // Records are compared by address: this brings entries of the same concept or attribute
    // together, but the order between groups means nothing and may differ from one run to the
    // next.
    auto ordre = [](const void* x, const void* y) { return x < y ? -1 : x > y ? 1 : 0; };
    if (int r = ordre(a->feuille, b->feuille)) return r;
    // Within a concept the smaller code comes first, so 276 precedes 277.
    if (a->code != b->code) return a->code < b->code ? -1 : 1;
    if (a->attribut) return ordre(a->attribut, b->attribut);
    if (a->collection) {
        int oa = a->collection->ordre, ob = b->collection ? b->collection->ordre : 0;
        return oa < ob ? -1 : oa > ob ? 1 : 0;
    }
    return 0;
}

void bdut_fmt_msg_erreur(bd_base* base, es_flux* flux, const meta_attr* const* exclus, const bd_erreur* e)
{
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    // The names and the key are prepared once for all the cases below. An entry without an
    // attribute simply yields an empty name.
    const std::string c = bdut_nom(ctx, BD_NOM_COMP, e->feuille, exclus);
    const std::string a = bdut_nom(ctx, BD_NOM_ATTR, e->attribut, exclus);
    const std::string k = texte_cle(ctx, e->cle, exclus);
    char t[TAILLE] = {};
    switch (e->code) {
    case BD_ERR_NUL: {
        ecrire(ctx, flux, TXT_NUL, {a.c_str(), c.c_str()});
        if (e->statut == BD_STATUT_CREE) {
            ecrire(ctx, flux, TXT_AJOUT, {k.c_str()});
            break;
        }
        bd_valeur avant{};
        // The value starts out null so that, when nothing is read, the message shows an empty
        // former value.
        avant.flags = BD_VAL_NUL;
        if (e->statut == BD_STATUT_MODIFIE && e->attribut) bdut_consulter(base, &e->occurrence, e->attribut, &avant);
        a_la_sortie liberer([&] { bd_mem_incr_decr(ctx, &avant, 0); });
        // The second argument is the value record itself, not a string: it is turned into text by
        // the writer that ecrire installs. The guard above releases it only after this write.
        ecrire(ctx, flux, TXT_MODIF_AVANT, {k.c_str(), &avant});
        break;
    }
    case BD_ERR_CARD_MIN: case BD_ERR_CARD_MAX: {
        // An attribute with a direction gets the plain wording, and one without it the role
        // wording. Too few on a direction gives 5113, too few on a role 5115.
        bool direction = e->attribut && e->attribut->pmdir;
        uint32_t titre = e->code == BD_ERR_CARD_MIN ? (direction ? TXT_MANQUE : TXT_MANQUE_ROLE)
                                                    : (direction ? TXT_TROP : TXT_TROP_ROLE);
        bdut_attr_fmt_comps(ctx, t, sizeof t, e->attribut, exclus);
        ecrire(ctx, flux, titre, {t, c.c_str()});
        ecrire(ctx, flux, texte_statut(e->statut), {k.c_str()});
        break;
    }
    case BD_ERR_LONGUEUR: case BD_ERR_CARACTERE: case BD_ERR_DOMAINE:
        msg_valeur(base, flux, e, c, a, k);
        break;
    case BD_ERR_DOUBLON:
        msg_doublon(base, flux, e, exclus, c, k);
        break;
    default: {
        // For a code not handled above, valeur2 is taken as a formatting function, so whoever logs
        // such a code must leave it null or store a function of that type there. The result is
        // written as finished text, not as a format.
        if (auto f = reinterpret_cast<bd_erreur_fmt>(e->valeur2)) {
            f(e, t, sizeof t, 0);
            es_ecrire_str(ctx, flux, t);
            break;
        }
        std::string code = std::to_string(e->code);
        // Without a key there is no occurrence to point to: the message stops after the code and
        // the concept. With one, a second line tells which occurrence and what was being done to
        // it.
        ecrire(ctx, flux, e->cle ? TXT_INCONNU_QUAND : TXT_INCONNU, {code.c_str(), c.c_str()});
        if (e->cle) ecrire(ctx, flux, texte_statut(e->statut), {k.c_str()});
        break;
    }
    }
}
