/*
** modeller/targethost/catalogue/cible_installer.cpp  --  target systems installed in projects, and a type name translated
**
** Installing a target system in a project creates its target-system
** occurrence (and the logical target's, once) and applies its ".typ" file:
** each base type becomes a data type of the target and a domain of the
** project, each user field a user-defined field of its concept.  A second
** installation reuses what has the same name and updates it; the report
** counts only what is new.  Everything happens in named transactions.
**
** Interface (cible_hote.h):  cible_occ_trouver, cible_occ_creer, cible_nom_version,
**     cible_installer, cible_appliquer, type_correspondance_traduire
*/
#include "modeller/targethost/hote_int.h"

#include "modeller/shell/erreurs.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Id of the logical target. It is named from the word list rather than the catalogue, and is
// installed next to any other target.
constexpr int32_t ID_LOGIQUE = 18;

bd_base* base() { return data_base_courante(hote::ctx()); }

// Writes null when the text is missing, empty or refused by from_str; the bytes are cleared too,
// as a failed conversion may have left part of a value. A null attribute is skipped.
void ecrire_texte(bd_base* b, const ii* o, const meta_attr* a, const char* texte)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    if (!texte || !*texte || from_str(b->ctx, bd_val(&v), a->pmtype, texte) != 0) {
        std::memset(v.octets, 0, sizeof v.octets);
        v.flags = BD_VAL_NUL;
    }
    bdut_modifier(b, o, a, &v);
}

void ecrire_entier(bd_base* b, const ii* o, const meta_attr* a, uint32_t n)
{
    bd_valeur v{};
    v.type = a->pmtype;
    // Never copies more than the attribute's own length, so a two-byte attribute receives two of
    // the four bytes. Unlike ecrire_texte and lier, this needs a non-null attribute.
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, a->pmtype->longueur));
    bdut_modifier(b, o, a, &v);
}

void lier(bd_base* b, const ii* o, const meta_attr* a, const ii* cible)
{
    // An attribute the metamodel does not have is skipped, so callers pass the result of
    // hote::attr unchecked.
    if (!a) return;
    bd_valeur v = bd_valeur_lien(a, cible);
    bdut_modifier(b, o, a, &v);
}

ii creer(bd_base* b, const meta_comp* c, const ii* parent)
{
    ii o{};
    bdut_add_hier(b, &o, c, parent);
    return o;
}

/* The occurrence of `lien` under `proprietaire` whose `nom` is `texte`, letter case ignored. */
bool trouver_par_nom(bd_base* b, const ii* proprietaire, const meta_attr* lien, const meta_attr* nom, const char* texte,
                     ii* sortie)
{
    for (const ii& o : hote::voisins(b, proprietaire, lien))
        if (strcasecmp(hote::texte(b, &o, nom).c_str(), texte) == 0) {
            *sortie = o;
            return true;
        }
    return false;
}

// Gives 0 for a null link or a null owner, so the report can subtract counts without testing
// either.
uint32_t compter(bd_base* b, const ii* o, const meta_attr* lien)
{
    uint32_t n = 0;
    if (lien && !ii_est_nul(o)) bdut_nb_voisins(b, o, lien, &n);
    return n;
}

bool est_lien(const meta_attr* a) { return a->pmdir || (a->pmtype && (a->pmtype->flags & 2)); }

/* The first attribute of a collection's key that is not a link. */
const meta_attr* cle_simple(const meta_coll* c)
{
    // A null collection, or a key made of links only, gives null; refus_retirer then has no name
    // to reset and can only destroy.
    if (c)
        for (const meta_attr_coll* k : c->ppmattr_coll)
            if (k && k->pmattr && !est_lien(k->pmattr)) return k->pmattr;
    return nullptr;
}

/* Applying a file ends with what validation refuses taken out of the
** transaction, so that one row the project cannot hold (a domain name
** another target's domain has, a field value a table holds already) does
** not cost the rest of the file.  A duplicate keeps its occurrence with its
** key's name reset; any other refused occurrence the transaction made is
** destroyed.  Of a duplicate, the end the transaction brought is the one
** acted on, whichever end the log names.  What cannot be taken out this way
** (an occurrence the transaction only changed, a reset name that still
** collides with one it did not make) leaves the log whole and the
** transaction refused, as without this repair.  Installed again after each
** repair, for what a reset breaks next. */
int refus_retirer(void* arg)
{
    // Works in two passes: the first decides on an action for each log entry and writes nothing,
    // the second carries them out. Returning 0 leaves the refusal standing; 1 says the repair was
    // made.
    bd_base* b = static_cast<bd_base*>(arg);
    contexte_module* ctx = b->ctx;
    /* A copy: removing entries changes the log being walked. */
    std::vector<bd_erreur> entrees;
    if (hmem log = bd_log_erreurs(b, 0))
        for (uint32_t i = 0, n = vec_get_nb(ctx, log); i < n; ++i)
            entrees.push_back(*static_cast<const bd_erreur*>(vec_get_ptr(ctx, log, i)));
    /* The repair runs in a level of its own: the status that counts is the transaction's. */
    auto statut = [&](const ii& o) { return bd_log_get_statut_avant_trig(b, &o); };
    struct action {
        ii occ;
        const meta_attr* remise;   /* the key attribute reset, or null: destroyed */
    };
    std::vector<action> actions;
    for (const bd_erreur& e : entrees) {
        ii o = e.occurrence;
        // An entry about no occurrence, or about one already gone, needs no action.
        if (ii_est_nul(&o) || !bd_pii_existe(b, &o)) continue;
        // The log may name the occurrence that was there before. If that one is intact and the
        // other end was touched by the transaction, the action moves to the other end, so that
        // existing data keeps its name.
        if (e.code == BD_ERR_DOUBLON && statut(o) == BD_STATUT_INTACT && !ii_est_nul(&e.autre) &&
            bd_pii_existe(b, &e.autre) && statut(e.autre) != BD_STATUT_INTACT)
            o = e.autre;
        const meta_attr* cle = e.code == BD_ERR_DOUBLON ? cle_simple(e.collection) : nullptr;
        // A key that is already null cannot be reset any further, so the occurrence falls under
        // the rule for destruction.
        if (cle && hote::nul(b, &o, cle)) cle = nullptr;
        // One entry beyond repair gives up the whole repair. As no write has happened yet, the log
        // and the data are still as validation left them.
        if (!cle && statut(o) != BD_STATUT_CREE) return 0;
        actions.push_back({o, cle});
    }
    std::vector<db_objet> faits;
    for (const action& x : actions) {
        // Several entries may concern one occurrence; the first action recorded for it wins, and
        // it is never modified after being destroyed.
        if (std::find(faits.begin(), faits.end(), x.occ.objet) != faits.end()) continue;
        faits.push_back(x.occ.objet);
        if (!x.remise) {
            ii o = x.occ;
            bdut_detruire(b, &o);
            continue;
        }
        bd_valeur v{};
        v.type = x.remise->pmtype;
        v.flags = BD_VAL_NUL;
        bdut_modifier(b, &x.occ, x.remise, &v);
    }
    // Done from the copies and only after the repairs, so the entries stay in the log until their
    // causes have been dealt with.
    for (const bd_erreur& e : entrees) bd_log_del_err_warn(b, 0, &e);
    bd_contexte* bd = bd_contexte_de(ctx);
    bd->trans.reparer = &refus_retirer;
    bd->trans.arg_reparer = b;
    return 1;
}

/* A named transaction ended inside an error frame: a repository error the
** shared layer handles gives false, any other travels on.  With `reparer`,
** validation's refusals go to it before they fail the transaction. */
template <class F>
bool transaction(bd_base* b, const char* nom, F corps, int (*reparer)(void*) = nullptr)
{
    // Two nested handlers: the inner one rolls back whatever `corps` threw, the outer one then
    // decides whether the error becomes false or travels on. The calls that end the transaction
    // lie outside the inner one, so an error they raise does not reach this rollback.
    contexte_module* ctx = hote::ctx();
    try {
        erreur_cadre cadre(ctx);
        bd_log_debut_nommer(b, nom);
        try {
            corps();
        } catch (...) {
            bd_log_rollback(b);
            throw;
        }
        if (reparer) bd_log_fin_avec_recuperation(b, reparer, b);
        else bd_log_fin2(b, 0);
        return true;
    } catch (const erreur_qor& e) {
        // process_db_error returning nonzero means the error has been dealt with; the caller only
        // learns that the transaction did not go through.
        if (process_db_error(e.code, nullptr)) return false;
        throw;
    }
}

// Ties the release of the state to its scope, so an exception in the middle of an installation
// still frees it.
struct typ_garde {
    typ_etat t;
    typ_garde(const ii* projet, const ii* sgbd) { typ_etat_init(&t, hote::ctx(), projet, nullptr, sgbd); }
    ~typ_garde() { typ_etat_liberer(&t); }
};

// Each row of the file's list yields a data type, a domain or both, as the two flags ask. They are
// created before their name is known; when the name column is reached, an occurrence of that name
// already under the target takes the place of the new one.
void appliquer_types(typ_etat* t, bd_base* b)
{
    const hote::meta_hote& m = hote::m();
    hmem liste = 0;
    if (!typ_liste_lire(t, t->liste_abregee ? 4 : 3, &liste)) return;
    a_la_sortie liberer([&] { typ_liste_liberer(t->ctx, liste, 3); });
    uint32_t n = vec_get_nb(t->ctx, liste);
    for (uint32_t i = 0; i < n; ++i) {
        typ_type_ligne ligne = *static_cast<const typ_type_ligne*>(vec_get_ptr(t->ctx, liste, i));
        ii type{}, dom{};
        // Marked null until created, so when only one of the two kinds is asked for the other
        // stays null.
        type.flags = dom.flags = II_NUL;
        if (t->ajouter_types) {
            type = creer(b, m.type_base, &t->projet);
            lier(b, &type, hote::attr("type_base", "le_sgbd"), &t->sgbd);
            lier(b, &type, hote::attr("type_base", "le_projet"), &t->projet);
        }
        if (t->ajouter_domaines) {
            dom = creer(b, m.domaine, &t->projet);
            lier(b, &dom, hote::attr("domaine", "le_projet"), &t->projet);
            lier(b, &dom, hote::attr("domaine", "le_sgbd"), &t->sgbd);
            if (t->ajouter_types) lier(b, &dom, m.domaine_le_type_base, &type);
        }
        uint32_t nb_valeurs = vec_get_nb(t->ctx, ligne.valeurs);
        for (uint32_t j = 0; j < nb_valeurs; ++j) {
            typ_valeur v = *static_cast<const typ_valeur*>(vec_get_ptr(t->ctx, ligne.valeurs, j));
            // A column that matches no attribute of the base type is ignored.
            if (!v.attribut) continue;
            bool colonne_nom = v.attribut == m.type_base_nom;
            if (t->ajouter_types) {
                ii existant{};
                // The target already has a type of this name: the new one is destroyed and the
                // existing one receives this column and those after it. Comparing `objet` keeps
                // the row's own type from being taken for a duplicate, as it would be once it
                // bears the name.
                if (colonne_nom && trouver_par_nom(b, &t->sgbd, m.sgbd_les_type_base, m.type_base_nom, v.texte, &existant) &&
                    existant.objet != type.objet) {
                    bdut_detruire(b, &type);
                    type = existant;
                    ii d{};
                    // With no domains being added, the domain of the same name that the target
                    // already has is attached to the type.
                    if (!t->ajouter_domaines && trouver_par_nom(b, &t->sgbd, m.sgbd_les_domaine, m.domaine_nom, v.texte, &d))
                        lier(b, &d, m.domaine_le_type_base, &type);
                    // This row's domain was linked to the type just destroyed, so it must be
                    // linked again to the one that replaces it.
                    if (t->ajouter_domaines && !ii_est_nul(&dom)) lier(b, &dom, m.domaine_le_type_base, &type);
                }
                ecrire_texte(b, &type, v.attribut, v.texte);
            }
            if (t->ajouter_domaines && v.attribut->nom) {
                // Columns are described by base type attributes; the domain receives only those
                // for which it has an attribute of the same name.
                const meta_attr* a = bd_pmattr_from_nom_tf(t->ctx, m.domaine, v.attribut->nom, bd_tool_filter(t->ctx));
                if (!a) continue;
                ii existant{};
                // Same replacement as for types: the new domain gives way to the target's existing
                // one.
                if (colonne_nom && trouver_par_nom(b, &t->sgbd, m.sgbd_les_domaine, m.domaine_nom, v.texte, &existant) &&
                    existant.objet != dom.objet) {
                    bdut_detruire(b, &dom);
                    dom = existant;
                    // No type was made for this row, so the domain is linked to the target's type
                    // of that name. If there is none, trouver_par_nom leaves `tb` null and that is
                    // what gets linked.
                    if (!t->ajouter_types) {
                        ii tb{};
                        tb.flags = II_NUL;
                        trouver_par_nom(b, &t->sgbd, m.sgbd_les_type_base, m.type_base_nom, v.texte, &tb);
                        lier(b, &dom, m.domaine_le_type_base, &tb);
                    }
                }
                ecrire_texte(b, &dom, a, v.texte);
            }
        }
    }
}

// Makes sure each user field of the file exists in the project, then gives its initial value to
// the occurrences of its concept.
void appliquer_udf(typ_etat* t, bd_base* b)
{
    const meta_attr* les_udf = hote::attr("projet", "les_caracter_cplt");
    const meta_attr* no_comp = hote::attr("caracter_cplt", "no_composante");
    const meta_attr* nom_udf = hote::attr("caracter_cplt", "nom");
    const meta_comp* c_udf = hote::comp("caracter_cplt");
    const meta_comp* c_val = hote::comp("val_car_cplt");
    typ_udf_parcourir(t, [&](const meta_comp* c_occ, const char* nom, const char* initiale) {
        if (!c_occ) return;
        ii udf{};
        bool existe = false;
        // A field is the same when both its concept number and its name agree. The name is
        // compared with its letter case here, unlike type and domain names: "Code" and "CODE" are
        // two fields.
        for (const ii& u : hote::voisins(b, &t->projet, les_udf))
            if (hote::entier(b, &u, no_comp) == c_occ->numero && hote::texte(b, &u, nom_udf) == nom) {
                udf = u;
                existe = true;
                break;
            }
        if (!existe) {
            udf = creer(b, c_udf, &t->projet);
            ecrire_entier(b, &udf, no_comp, c_occ->numero);
            lier(b, &udf, hote::attr("caracter_cplt", "le_projet"), &t->projet);
            ecrire_texte(b, &udf, nom_udf, nom);
        }
        // Without an initial value the definition of the field is enough.
        if (!initiale || !*initiale) return;
        // A concept with a link to a schema has its occurrences looked up under the state's model,
        // any other under the project. If that owner is null the field is kept but no values are
        // made.
        bool sous_schema = bd_pmattr_from_nom_tf(t->ctx, c_occ, "le_repres_velq", bd_tool_filter(t->ctx)) != nullptr;
        const ii* proprio = sous_schema ? &t->modele : &t->projet;
        if (ii_est_nul(proprio)) return;
        // The occurrences are gathered before the first value is created, so the enumeration does
        // not run over data that is changing.
        std::vector<ii> occs;
        {
            ii_enum e;
            ii x{};
            ii_enum_debut(b, &e, II_ENUM_COMP, proprio, c_occ, &x);
            while (ii_enum_suivant(&e)) occs.push_back(x);
            ii_enum_fin(&e);
        }
        for (const ii& o : occs) {
            // One value per occurrence, linked to the project, the occurrence and the field. No
            // search is made for a value that already exists; duplicates that validation refuses
            // are left to refus_retirer.
            ii v = creer(b, c_val, &t->projet);
            ecrire_texte(b, &v, hote::attr("val_car_cplt", "valeur"), initiale);
            lier(b, &v, hote::attr("val_car_cplt", "le_projet"), &t->projet);
            lier(b, &v, hote::attr("val_car_cplt", "le_choix"), &o);
            lier(b, &v, hote::attr("val_car_cplt", "le_caracter_cplt"), &udf);
        }
    });
}

}  // namespace

// `sortie` is required and is null whenever nothing is found, so callers may test either it or the
// returned pointer.
ii* cible_occ_trouver(int32_t id, const ii* projet, ii* sortie)
{
    hote::m_rafraichir();
    bd_base* b = base();
    *sortie = ii{};
    sortie->flags = II_NUL;
    if (!b || ii_est_nul(projet)) return nullptr;
    for (const ii& s : hote::voisins(b, projet, hote::attr("projet", "les_sgbd")))
        if (int32_t(hote::entier(b, &s, hote::m().sgbd_id)) == id && !hote::nul(b, &s, hote::m().sgbd_id)) {
            *sortie = s;
            return sortie;
        }
    return nullptr;
}

// Returns 1 for the logical target or one in the catalogue. An unknown id returns 0, but still
// fills in a substitute name and version "1.0", so the text can be shown as it is. Either buffer
// may be null; a given one must hold 50 characters.
int cible_nom_version(int32_t id, char* nom, char* version)
{
    std::string n, v = "1.0";
    int r = 1;
    cible_catalogue_entree e{};
    if (id == ID_LOGIQUE) {
        n = hote::liste(LISTE_MOTS_TYP, TYP_MOT_LOGICAL);
    } else if (cible_trouver(&e, id)) {
        n = e.nom;
        v = e.version;
    } else {
        n = hote::liste(LISTE_CIBLES, 5);
        r = 0;
    }
    if (nom) str_ncpy(hote::ctx(), nom, n.c_str(), 50);
    if (version) str_ncpy(hote::ctx(), version, v.c_str(), 50);
    return r;
}

// Neither opens a transaction nor looks for an existing occurrence: callers do both first, or the
// project would get the same target twice.
void cible_occ_creer(int32_t id, const ii* projet, ii* sortie)
{
    hote::m_rafraichir();
    bd_base* b = base();
    const hote::meta_hote& m = hote::m();
    ii o = creer(b, m.sgbd, projet);
    lier(b, &o, hote::attr("sgbd", "le_projet"), projet);
    ecrire_entier(b, &o, m.sgbd_id, uint32_t(id));
    char nom[50], version[50];
    // For an unknown id the substitute name is not stored; the occurrence then has only its id.
    if (cible_nom_version(id, nom, version)) {
        ecrire_texte(b, &o, m.sgbd_nom, nom);
        ecrire_texte(b, &o, hote::attr("sgbd", "version"), version);
    }
    if (sortie) *sortie = o;
}

int cible_installer(int32_t id, const ii* projet, ii* sortie, int ajouter_domaines, int ajouter_types, int ajouter_udf,
                    int32_t, int liste_abregee, int montrer_rapport)
{
    hote::m_rafraichir();
    bd_base* b = base();
    ii occ{};
    bool existe = cible_occ_trouver(id, projet, &occ) != nullptr;
    // The logical target needs no second installation. Any other existing target goes on, so that
    // its file is applied again.
    if (existe && id == ID_LOGIQUE) {
        if (sortie) *sortie = occ;
        return 1;
    }
    int resultat = 1;
    // Covers the occurrences and the loading of the file; cible_appliquer opens its own
    // transaction inside this one. A missing or unreadable file only sets the result to 0: nothing
    // is thrown, so the occurrences just created are kept.
    bool fini = transaction(b, nullptr, [&] {
        if (!existe) cible_occ_creer(id, projet, &occ);
        ii logique{};
        if (id != ID_LOGIQUE && !cible_occ_trouver(ID_LOGIQUE, projet, &logique)) cible_occ_creer(ID_LOGIQUE, projet, nullptr);
        // Built only now because it takes the target occurrence, which the lines above find or
        // create.
        typ_garde g(projet, &occ);
        g.t.ajouter_domaines = ajouter_domaines;
        g.t.ajouter_types = ajouter_types;
        g.t.ajouter_udf = ajouter_udf;
        g.t.liste_abregee = liste_abregee;
        g.t.montrer_rapport = montrer_rapport;
        g.t.detruire_types = 0;
        hmem fichier = 0;
        if (cible_fichier_get(&fichier, id)) {
            g.t.fichier = fichier;
            if (typ_charger(&g.t, 0, 1)) {
                cible_appliquer(&g.t);
                typ_listes_liberer(&g.t);
            } else {
                resultat = 0;
            }
        } else {
            resultat = 0;
        }
    });
    if (sortie) *sortie = occ;
    return fini ? resultat : 0;
}

// Expects a state whose file is loaded and whose project and target are set. Writes in one
// transaction that refus_retirer can repair, then reports how many occurrences were added.
void cible_appliquer(typ_etat* t)
{
    hote::m_rafraichir();
    bd_base* b = base();
    const hote::meta_hote& m = hote::m();
    const meta_attr* les_udf = hote::attr("projet", "les_caracter_cplt");
    uint32_t types_avant = 0, domaines_avant = 0, udf_avant = 0;
    bool fini = transaction(b, nullptr, [&] {
        if (t->detruire_types) {
            // `types_avant` stays 0 here, so after a replacement all of the target's types count
            // as new.
            for (ii tb : hote::voisins(b, &t->sgbd, m.sgbd_les_type_base)) bdut_detruire(b, &tb);
        } else {
            types_avant = compter(b, &t->sgbd, m.sgbd_les_type_base);
        }
        domaines_avant = compter(b, &t->sgbd, m.sgbd_les_domaine);
        udf_avant = compter(b, &t->projet, les_udf);
        appliquer_types(t, b);
        if (t->ajouter_udf) appliquer_udf(t, b);
    }, &refus_retirer);
    if (!fini) return;
    // Counted after the transaction has ended, so what refus_retirer destroyed is not reported.
    // With 40 types before and 43 now, 3 are reported.
    uint32_t types = compter(b, &t->sgbd, m.sgbd_les_type_base) - types_avant;
    uint32_t domaines = compter(b, &t->sgbd, m.sgbd_les_domaine) - domaines_avant;
    uint32_t udf = compter(b, &t->projet, les_udf) - udf_avant;
    if (!t->montrer_rapport || !(t->ajouter_types || t->ajouter_domaines || t->ajouter_udf)) return;
    // Each kind has three messages in a row, for none, one and several. For domains, base 3, a
    // count of 0 gives entry 3, 1 gives 4 and 8 gives 5.
    auto rang = [](uint32_t n, uint32_t base) { return base + (n == 0 ? 0 : n == 1 ? 1 : 2); };
    std::string f;
    if (t->ajouter_types) f += hote::liste(LISTE_RAPPORT_INSTALLATION, rang(types, 0)) + "$n";
    if (t->ajouter_domaines) f += hote::liste(LISTE_RAPPORT_INSTALLATION, rang(domaines, 3)) + "$n";
    if (t->ajouter_udf) f += hote::liste(LISTE_RAPPORT_INSTALLATION, rang(udf, 6));
    // All three counts are passed, whichever lines were put into the format.
    hote::message(str_fmt_texte(hote::ctx(), f.c_str(), &types, &domaines, &udf), 1);
}

// Goes from one target's type name to another's through the logical type both tables share: the
// source table gives the logical name, the target table the type that carries it. Letter case is
// ignored in both searches.
void type_correspondance_traduire(char* sortie, size_t taille, const bd_valeur* nom, hmem source, hmem cible)
{
    contexte_module* ctx = hote::ctx();
    // Emptied first, so a null value or a name without a match gives an empty string.
    if (taille) sortie[0] = 0;
    if (!nom || (nom->flags & BD_VAL_NUL) || !nom->type) return;
    char texte[STR_TAILLE_VALEUR + 1] = "";
    // For this kind of type the value holds a memory handle to the text, not the characters
    // themselves.
    if (nom->type->define == 10) {
        hmem h = 0;
        std::memcpy(&h, bd_val(nom), sizeof h);
        if (h) str_ncpy(ctx, texte, static_cast<const char*>(mm_ptr(ctx, h)), sizeof texte);
    } else {
        to_str(ctx, texte, nom->type, bd_val(nom));
    }
    uint32_t n = vec_get_nb(ctx, source);
    for (uint32_t i = 0; i < n; ++i) {
        auto l = static_cast<const typ_correspondance_ligne*>(vec_get_ptr(ctx, source, i));
        if (strcasecmp(l->type, texte) != 0) continue;
        // Without a target table the logical name itself is the answer.
        if (!cible) {
            str_ncpy(ctx, sortie, l->logique, taille);
            return;
        }
        uint32_t nc = vec_get_nb(ctx, cible);
        for (uint32_t j = 0; j < nc; ++j) {
            auto c = static_cast<const typ_correspondance_ligne*>(vec_get_ptr(ctx, cible, j));
            if (strcasecmp(c->logique, l->logique) == 0) {
                str_ncpy(ctx, sortie, c->type, taille);
                return;
            }
        }
        // Only the first source line with this name is tried; if the target table lacks its
        // logical type, the output stays empty.
        return;
    }
}
