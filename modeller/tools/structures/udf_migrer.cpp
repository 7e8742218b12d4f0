/*
** modeller/tools/structures/udf_migrer.cpp  --  the user-defined fields migration: driver and generic rows
**
** A mapping row names a concept, a field and a path of links ending on an
** attribute.  Direction 0 reads each occurrence's field text and stores it
** at the end of the path (creating or finding the named object of a kind-11
** row), then deletes the field's definition; direction 1 reads the end of the
** path and writes it back as the field's text, creating the definition when
** the project lacks it.  Rows of other kinds go to the caller's handlers.
** The whole run is one named transaction: a failure leaves the model as it
** was.  Typical load: a few dozen rows over a few hundred occurrences.
**
** Interface (udf.h):  udf_migrer_exec, udf_definition_creer, udf_cible_get
** Calls:      repository/api, modeller/shell (texts, sequences, errors), modeller/targethost (catalogue),
**             modeller/modelfile/udf (the rule post-pass), modeller/behaviour (zeroed descriptors)
*/
#include "modeller/tools/structures/udf.h"
#include "modeller/tools/structures/structures_int.h"
#include "modeller/modelfile/udf/udf_cibles.h"
#include "modeller/behaviour/comportement.h"

#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"
#include "modeller/targethost/cible_hote.h"

#include "repository/api/ii_membres.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace st;

namespace {

contexte_module* ctx() { return qor_ctx(); }

// GENRE_OUI_NON behaves as GENRE_VALEUR when filling descriptors; it differs only in vers_champ,
// where the text is reduced to "Y" or "N".
enum : uint32_t { GENRE_VALEUR = 1, GENRE_OBJET = 11, GENRE_ABANDON = 16, GENRE_OUI_NON = 32 };

// A null name gives a null concept, so a missing token from str_tok can be passed in directly and
// tested once by the caller.
const meta_comp* comp_nom(const char* nom) { return nom ? bd_pmcomp_from_nom_tf(ctx(), nom, bd_tool_filter(ctx())) : nullptr; }
const meta_attr* attr_nom(const meta_comp* c, const char* nom)
{
    return c && nom ? bd_pmattr_from_nom_tf(ctx(), c, nom, bd_tool_filter(ctx())) : nullptr;
}

/* The definition of field `nom` of concept `c` in the project. */
bool definition_trouver(bd_base* base, const ii* projet, const meta_comp* c, const char* nom, ii* sortie)
{
    // Both the concept's number and the exact name must match, since two concepts may have a field
    // of the same name. The first match is taken.
    for (const ii& d : ii_membres(base, projet, A("projet", "les_caracter_cplt")))
        if (entier(base, &d, A("caracter_cplt", "no_composante")) == c->numero &&
            texte(base, &d, A("caracter_cplt", "nom")) == nom) {
            *sortie = d;
            return true;
        }
    return false;
}

/* A row's path: the links, then the final attribute. */
struct chemin {
    // In path order, each attribute belonging to the concept the previous one leads to. `final` is
    // set whenever chemin_lire returns true.
    std::vector<const meta_attr*> liens;
    const meta_attr* final = nullptr;
};

// Goes on reading the row that ligne_traiter started, so the tokens before the path must already
// be consumed. n counts the final attribute too: 3 means two links and then an attribute, while 0
// gives false. An unknown name anywhere refuses the whole row.
bool chemin_lire(const meta_comp* c, uint32_t n, chemin* ch)
{
    const meta_comp* courant = c;
    for (uint32_t i = 0; i < n; ++i) {
        const char* t = str_tok(ctx(), nullptr, ":");
        const meta_attr* a = attr_nom(courant, t);
        if (!a) return false;
        if (i + 1 == n) {
            ch->final = a;
            return true;
        }
        ch->liens.push_back(a);
        // The role of a `represent` is followed as a `repres_velq`, by name, whatever destination
        // the attribute itself declares; the next name is looked up in that concept.
        if (std::strcmp(t, "le_role") == 0 && std::strcmp(courant->nom, "represent") == 0)
            courant = comp_nom("repres_velq");
        else
            courant = a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
        if (!courant) return false;
    }
    return false;
}

// The concept at the other end of the owner link `pmetoile`, or null as soon as any step of the
// description is missing.
const meta_comp* proprietaire_de(const meta_comp* c)
{
    return c && c->pmetoile && c->pmetoile->pmdir ? c->pmetoile->pmdir->pmcomp_dest : nullptr;
}

/* The occurrence's schema: itself, or its owner when that is one. */
bool schema_de(bd_base* base, const ii& occ, ii* sortie)
{
    const meta_comp* c = comp_de(base, &occ);
    if (c == comp_nom("repres_velq")) {
        *sortie = occ;
        return true;
    }
    return c && c->pmetoile && proprietaire_de(c) == comp_nom("repres_velq") && lien(base, &occ, c->pmetoile, sortie);
}

// What stays fixed during one run, passed down to each row. It holds borrowed pointers, so the
// caller's parameters must outlive the run.
struct migration {
    bd_base* base;
    const ii* projet;
    const udf_migration_params* p;
    uint32_t direction;
};

// Asks the caller's handlers for an occurrence of dest. Neither this function nor vers_descripteur
// links the result to occ, so a handler that needs that link has to make it.
bool par_lien_gestionnaire(const migration& m, const meta_comp* dest, const ii& occ, ii* sortie)
{
    for (uint32_t i = 0; i < m.p->nb_liens; ++i)
        if (m.p->liens[i].comp == dest && m.p->liens[i].creer) {
            ii x{};
            // Flagged null beforehand, so a handler that writes nothing counts as having no answer
            // and the search goes on to the next entry for the concept.
            x.flags = II_NUL;
            m.p->liens[i].creer(&x, &occ);
            if (!ii_est_nul(&x)) {
                *sortie = x;
                return true;
            }
        }
    return false;
}

/* The named object of a field's text among those of the occurrence's schema
** (by name, then by coded name); created when there is none. */
bool objet_nomme(const migration& m, const ii& occ, const meta_comp* dest, const std::string& t, ii* sortie, bool* trouve)
{
    bd_base* b = m.base;
    ii schema{};
    bool avec_schema = schema_de(b, occ, &schema);
    const meta_comp* proprio = proprietaire_de(dest);
    const bool de_schema = proprio == comp_nom("repres_velq");
    // Objects owned by a schema are searched in the occurrence's own schema, the others in the
    // project. If a schema is needed and the occurrence has none, owner is null and the function
    // gives up without creating anything.
    const ii* owner = de_schema ? (avec_schema ? &schema : nullptr) : m.projet;
    if (!owner || !dest->pmetoile || !dest->pmetoile->pmdir || !dest->pmetoile->pmdir->pmdir_dest) return false;
    // The owner's side of the link, that is, the collection listing its objects of this concept.
    const meta_attr* inverse = dest->pmetoile->pmdir->pmdir_dest->pmattr;
    std::vector<ii> candidats = ii_membres(b, owner, inverse);
    // All candidates are compared by name before any by coded name: an object named T wins over an
    // earlier one whose code is T.
    for (const char* cle : {"nom", "nom_code"}) {
        const meta_attr* a = attr_nom(dest, cle);
        if (!a) continue;
        for (const ii& x : candidats)
            if (texte(b, &x, a) == t) {
                *sortie = x;
                *trouve = true;
                return true;
            }
    }
    *trouve = false;
    // The new object gets its owner here but no name; for a GENRE_OBJET row vers_descripteur
    // writes that afterwards, told by trouve being false.
    bdut_add(b, sortie, dest);
    descripteurs_nuls_zero(b, sortie, dest);
    lier(b, sortie, dest->pmetoile, owner);
    return true;
}

// A converter for the attribute takes over completely. Otherwise a text the type refuses leaves
// the attribute as it was, where texte_ecrire would store a null.
void texte_stocker(const migration& m, const ii& cible, const meta_attr* a, const std::string& t)
{
    for (uint32_t i = 0; i < m.p->nb_convertisseurs; ++i)
        if (m.p->convertisseurs[i].attr == a && m.p->convertisseurs[i].convertir) {
            m.p->convertisseurs[i].convertir(&cible, a, t.c_str());
            return;
        }
    if (!valid_str(ctx(), a->pmtype, t.c_str())) return;
    bd_valeur v{};
    v.type = a->pmtype;
    if (from_str(ctx(), bd_val(&v), v.type, t.c_str()) != 0) {
        bd_mem_incr_decr(ctx(), &v, 0);
        return;
    }
    bdut_modifier(m.base, &cible, a, &v);
}

void vers_descripteur(const migration& m, uint32_t genre, const ii& def, const ii& occ, const chemin& ch)
{
    bd_base* b = m.base;
    bd_valeur v{};
    occ_index_consulter(b, &v, &def, &occ);
    const bool vide = (v.flags & BD_VAL_NUL) != 0;
    // The text is copied out first, so the value can be released before any of the returns below.
    const std::string t = vide ? std::string() : valeur_texte(v);
    bd_mem_incr_decr(ctx(), &v, 0);
    if (vide) return;
    ii cur = occ;
    bool trouve = false;
    for (size_t i = 0; i < ch.liens.size(); ++i) {
        const meta_attr* l = ch.liens[i];
        const bool database = std::strcmp(l->nom, "les_database") == 0;
        // `le_role` may carry no link description, so its destination is named here, as in
        // chemin_lire.
        const meta_comp* dest = l->pmdir ? l->pmdir->pmcomp_dest
                                         : (std::strcmp(l->nom, "le_role") == 0 ? comp_nom("repres_velq") : nullptr);
        ii suivant{};
        // An existing link is followed as it is; the code below deals with a missing one.
        if (lien(b, &cur, l, &suivant)) {
            cur = suivant;
            continue;
        }
        // A gap before the last link, or at `les_database` even when it is last, can be filled
        // only by a caller's handler; without one the occurrence is skipped. Any other missing
        // last link gets the object named by the text. With links A then B, a missing A needs a
        // handler and a missing B goes to objet_nomme.
        if (i + 1 < ch.liens.size() || database) {
            if (!dest || !par_lien_gestionnaire(m, dest, cur, &suivant)) return;
            cur = suivant;
            continue;
        }
        /* The named object of the row, found in the schema or created. */
        if (!dest || !objet_nomme(m, occ, dest, t, &suivant, &trouve)) return;
        lier(b, &cur, l, &suivant);
        cur = suivant;
    }
    if (genre == GENRE_OBJET) {
        // An object found by name or code keeps both as they are. trouve is also false when every
        // link already existed, and the object reached then takes the text.
        if (trouve) return;
        const meta_comp* c = comp_de(b, &cur);
        for (const char* n : {"nom", "nom_code"})
            if (const meta_attr* a = attr_nom(c, n)) texte_stocker(m, cur, a, t);
        return;
    }
    texte_stocker(m, cur, ch.final, t);
}

void vers_champ(const migration& m, uint32_t genre, const ii& def, const ii& occ, const chemin& ch)
{
    bd_base* b = m.base;
    ii cur = occ;
    for (const meta_attr* l : ch.liens) {
        ii suivant{};
        // This direction never builds the path: a missing link means there is nothing to write
        // back, so no field value is made.
        if (!lien(b, &cur, l, &suivant)) return;
        cur = suivant;
    }
    const meta_attr* a = ch.final;
    if (genre == GENRE_OBJET) {
        const meta_comp* c = comp_de(b, &cur);
        a = attr_nom(c, "nom_code");
        // The coded name is preferred; the plain name serves when the concept has no code or the
        // code is null.
        if (!a || nul(b, &cur, a)) a = attr_nom(c, "nom");
        if (!a) return;
    }
    bd_valeur v{};
    bdut_consulter(b, &cur, a, &v);
    const udf_inverse_entree* inverse = nullptr;
    // Looked up before the null test, because a converter is allowed to give a text to a null
    // value.
    for (uint32_t i = 0; i < m.p->nb_inverses; ++i)
        if (m.p->inverses[i].attr == a && m.p->inverses[i].convertir) {
            inverse = &m.p->inverses[i];
            break;
        }
    /* A null has a text of its own only through a converter: an older version's "N" or "Y" default. */
    if ((v.flags & BD_VAL_NUL) && !inverse) {
        bd_mem_incr_decr(ctx(), &v, 0);
        return;
    }
    char t[STR_TAILLE_VALEUR] = {};
    if (inverse) inverse->convertir(&cur, a, &v, t);
    else to_str(ctx(), t, v.type, bd_val(&v));
    // Released only now, as the converter receives the value itself.
    bd_mem_incr_decr(ctx(), &v, 0);
    std::string s = t;
    // The buffer starts zeroed, so a converter that writes nothing ends here and the occurrence
    // gets no field value.
    if (s.empty()) return;
    // The comparison is exact: "Y" stays, while "y" or "1" becomes "N".
    if (genre == GENRE_OUI_NON && s != "Y") s = "N";
    bd_valeur w = valeur_de_texte(A("val_car_cplt", "valeur"), s.c_str());
    occ_index_creer_maj(b, &w, &def, &occ, m.projet);
}

/* The occurrences a row runs over: the concept's under each schema of the
** project, or under the project. */
std::vector<ii> occurrences(const migration& m, const meta_comp* c)
{
    bd_base* b = m.base;
    std::vector<ii> r;
    // A concept without a complete owner link gives no occurrences, and its row then changes none.
    if (!c->pmetoile || !c->pmetoile->pmdir || !c->pmetoile->pmdir->pmdir_dest) return r;
    const meta_attr* inverse = c->pmetoile->pmdir->pmdir_dest->pmattr;
    std::vector<ii> proprios;
    // Concepts owned by a schema are gathered schema by schema; for the others the project is the
    // single owner.
    if (proprietaire_de(c) == comp_nom("repres_velq"))
        proprios = ii_membres(b, m.projet, A("projet", "les_repres_velq"));
    else
        proprios.push_back(*m.projet);
    const bool represent = std::strcmp(c->nom, "represent") == 0;
    for (const ii& p : proprios)
        for (const ii& o : ii_membres(b, &p, inverse)) {
            if (represent) {
                ii role{};
                // A `represent` whose role is an `autre_repres` is left out; one without a role is
                // kept.
                if (lien(b, &o, A("represent", "le_role"), &role) && comp_de(b, &role) == comp_nom("autre_repres")) continue;
            }
            r.push_back(o);
        }
    return r;
}

// Handles a row such as 1:concept:field:2:link:attribute. The kind is already read; the tokens are
// taken here in that order, and chemin_lire reads the last two.
void ligne_generique(const migration& m, uint32_t genre)
{
    const meta_comp* c = comp_nom(str_tok(ctx(), nullptr, ":"));
    const char* champ = str_tok(ctx(), nullptr, ":");
    const char* nb = str_tok(ctx(), nullptr, ":");
    if (!c || !champ || !nb) return;
    // Copied before chemin_lire moves the tokenizer on, so the name no longer depends on the row's
    // buffer.
    std::string nom = champ;
    chemin ch;
    if (!chemin_lire(c, uint32_t(std::atoi(nb)), &ch)) return;
    ii def{};
    if (!definition_trouver(m.base, m.projet, c, nom.c_str(), &def)) {
        // Towards descriptors, a missing definition means there are no values to move. Towards
        // fields it is created up front, so it exists even if no occurrence ends up with a value.
        if (m.direction == UDF_VERS_DESCRIPTEURS) return;
        udf_definition_creer(m.base, &def, m.projet, c, nom.c_str());
    }
    // The list is complete before the first write, so objects created by this row are not visited
    // by it.
    for (const ii& o : occurrences(m, c)) {
        if (m.direction == UDF_VERS_DESCRIPTEURS)
            vers_descripteur(m, genre, def, o, ch);
        else
            vers_champ(m, genre, def, o, ch);
    }
    // Deleted last, because vers_descripteur reads each text through the definition. The existence
    // test covers a definition that disappeared during the loop.
    if (m.direction == UDF_VERS_DESCRIPTEURS && bd_pii_existe(m.base, &def)) bdut_detruire(m.base, &def);
}

// Deletes the field's definition without carrying its values anywhere, whichever the direction.
void ligne_abandonnee(const migration& m)
{
    const meta_comp* c = comp_nom(str_tok(ctx(), nullptr, ":"));
    const char* champ = str_tok(ctx(), nullptr, ":");
    ii def{};
    if (c && champ && definition_trouver(m.base, m.projet, c, champ, &def)) bdut_detruire(m.base, &def);
}

void ligne_traiter(const migration& m, const std::string& ligne, uint32_t* cible)
{
    // str_tok works in a writable copy, and later calls with a null text continue in it. The copy
    // must therefore live until the row is done, and a handler must not start another text before
    // it has read its own tokens.
    std::vector<char> tampon(ligne.begin(), ligne.end());
    tampon.push_back('\0');
    const char* k = str_tok(ctx(), tampon.data(), ":");
    if (!k) return;
    const uint32_t genre = uint32_t(std::strtoul(k, nullptr, 10));
    switch (genre) {
    case GENRE_VALEUR: case GENRE_OBJET: case GENRE_OUI_NON:
        ligne_generique(m, genre);
        return;
    case GENRE_ABANDON:
        ligne_abandonnee(m);
        return;
    default:
        // The first handler registered for the kind gets the rest of the row; a kind nobody
        // handles is ignored.
        for (uint32_t i = 0; i < m.p->nb_genres; ++i)
            if (m.p->genres[i].genre == genre && m.p->genres[i].traiter) {
                // The handler may change the target through this pointer, and udf_migrer_exec
                // tests the result after the last row.
                m.p->genres[i].traiter(m.projet, cible, ":");
                return;
            }
    }
}

}  // namespace

void udf_migrer_exec(uint32_t direction, bd_base* base, const ii* projet, const udf_migration_params* p)
{
    migration m{base, projet, p, direction};
    // A copy, since the parameters are const and a row handler may replace the number.
    uint32_t cible = p->cible;
    try {
        bd_log_garde t(base, nullptr);
        for (uint32_t i = 0;; ++i) {
            std::string ligne = shell::liste(p->liste, i);
            // The list ends at its first empty entry, so a blank row in the middle would cut off
            // the rest.
            if (ligne.empty()) break;
            ligne_traiter(m, ligne, &cible);
        }
        /* SQL Server and Sybase keep rules as check constraints until here. */
        if (cible == 10 || cible == 11) udf_regle_migrer(base, projet);
        // Reached after the rows and the rule pass, which puts both in the same transaction; an
        // exception skips it.
        t.fin();
    } catch (const erreur_qor& e) {
        // An error that process_db_error does not take is thrown on to the caller; one it takes
        // ends the run quietly, without the completion message.
        if (!process_db_error(e.code, nullptr)) throw;
        return;
    }
    if (direction == UDF_VERS_DESCRIPTEURS) {
        std::string fin = shell::liste(UDF_LISTE_MESSAGES, 1);
        dlg_alerte2(ctx(), "", fin.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
    }
}

void udf_definition_creer(bd_base* base, ii* sortie, const ii* projet, const meta_comp* comp, const char* nom)
{
    const meta_attr* no = A("caracter_cplt", "no_composante");
    bd_valeur numero{};
    numero.type = no->pmtype;
    std::memcpy(bd_val(&numero), &comp->numero, std::min<size_t>(sizeof comp->numero, numero.type->longueur));
    bd_valeur seq{};
    // Computed before the new definition is added, so that one cannot count among the siblings.
    sequence_suivante(base, projet, A("projet", "les_caracter_cplt"), no, &numero, A("caracter_cplt", "sequence"), 10, 10,
                      &seq);
    bdut_add(base, sortie, shell::comp("caracter_cplt"));
    lier(base, sortie, A("caracter_cplt", "le_projet"), projet);
    texte_ecrire(base, sortie, A("caracter_cplt", "nom"), nom);
    bdut_modifier(base, sortie, no, &numero);
    entier_ecrire(base, sortie, A("caracter_cplt", "sequence"), valeur_entier(seq));
}

uint32_t udf_cible_get(bd_base* base, const ii* sgbd, int* supporte)
{
    *supporte = 0;
    // Starts true so that a null system, for which entier is never called, takes the same way out
    // as a null id.
    bool sans = true;
    uint32_t id = ii_est_nul(sgbd) ? 0 : entier(base, sgbd, A("sgbd", "id"), &sans);
    cible_catalogue_entree e{};
    if (sans || !cible_trouver(&e, int32_t(id))) return 2;
    const uint32_t racine = uint32_t(e.id_racine);
    // A root of 11 gives 11 with supporte 1; a root of 4 gives 2 with supporte 0. Since 2 is also
    // a real family, callers must test supporte and not the number.
    for (uint32_t r : {2u, 3u, 6u, 10u, 11u, 21u, 23u})
        if (r == racine) {
            *supporte = 1;
            return racine;
        }
    return 2;
}
