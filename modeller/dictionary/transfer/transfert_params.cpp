/*
** modeller/dictionary/transfer/transfert_params.cpp  --  the transfer parameters: defaults and
**                                                         the parameters file
**
** The defaults list every transferable concept of the current tool with its
** transferable descriptors, keys first in key order, so that a file written
** with them carries each occurrence's key and its links before the rest.
** A parameters file names concepts, attributes and possible values by
** their meta-model numbers; reading an older version upgrades it, reporting
** what vanished and what is new (new items arrive not transferred, so that
** the data files a user already exchanges keep their layout).  A file is a
** few thousand lines: nothing is tuned for size.
**
** Interface (transfert.h):  transfert_params_defauts, transfert_concepts_defauts,
**                           transfert_concept_defaut, transfert_params_ecrire, transfert_params_lire
** Calls:  modeller/modelfile (version section), repository (meta records), platform/base
*/
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/dictionary/transfer/transfert_int.h"

#include "modeller/modelfile/fichier_modele.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/sys_str.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstring>

namespace trf {

// Turns the current tool's meta-model into lists of concepts, descriptors and possible values,
// writes those lists as typed lines, and reads them back against the meta-model as it stands now.
// Writing and reading mirror each other field by field, with a count ahead of each group, so a
// change to one side must be made in the other. transfert_params_lire begins after the VERSION
// section that transfert_params_ecrire puts first, and expects `modifie` to say already whether an
// upgrade is under way. One `rapport` is passed down through the concept, descriptor and value
// readers; it gathers the differences, and whether it stayed empty decides the final `modifie`.
contexte_module* ctx() { return qor_ctx(); }

// `dest` must have room for TRANSFERT_NOM_MAX + 1 bytes: that many are zeroed first, so nothing of
// an earlier, longer name is left behind a shorter one.
void nom_copier(char* dest, const std::string& nom)
{
    std::memset(dest, 0, TRANSFERT_NOM_MAX + 1);
    str_ncpy(ctx(), dest, nom.c_str(), TRANSFERT_NOM_MAX + 1);
}

std::string nom_concept(const meta_comp* c) { return c && c->no_ressource ? liste_texte(c->no_ressource, 0) : ""; }
std::string nom_attr(const meta_attr* a) { return a && a->no_ressource ? liste_texte(a->no_ressource, 0) : ""; }
// The report names a value by its text at `index` 0, while the defaults take the one at 1 as the
// text for data files. A null `d` gives an empty string, which valeurs_defauts relies on.
std::string texte_valeur(const meta_domaine* d, uint32_t index)
{
    return d && d->no_ress_trans ? liste_texte(d->no_ress_trans, index) : "";
}

// Null as soon as one step of the path is missing, so callers can pass a null or an attribute that
// is no link.
const meta_comp* cible_lien(const meta_attr* lien) { return lien && lien->pmdir ? lien->pmdir->pmcomp_dest : nullptr; }

// Goes from the concept's `pmetoile` link to its direction, crosses to the opposite direction and
// answers the attribute there; null when a step is missing.
const meta_attr* collection_proprietaire(const meta_comp* c)
{
    const meta_attr* etoile = c ? c->pmetoile : nullptr;
    const meta_dir* d = etoile ? etoile->pmdir : nullptr;
    return d && d->pmdir_dest ? d->pmdir_dest->pmattr : nullptr;
}

void message(uint32_t id, const std::string& a, const std::string& b)
{
    char t[1024] = "";
    sys_get_str2(ctx(), nullptr, t, sizeof t, id);
    std::string s = t;
    // The search for %1 starts after the text put in for %0, so a value that itself holds "%1"
    // stays as it is: with "%0 / %1", a = "x%1" and b = "y" give "x%1 / y". The message must
    // therefore name %0 before %1.
    size_t debut = 0;
    for (auto [motif, valeur] : {std::pair<const char*, const std::string*>{"%0", &a}, {"%1", &b}}) {
        const size_t p = s.find(motif, debut);
        if (p == std::string::npos) continue;
        s.replace(p, 2, *valeur);
        debut = p + valeur->size();
    }
    dlg_alerte2(ctx(), "", s.c_str(), ALERTE_ATTENTION, BOUTONS_OK, 1);
}

}  // namespace trf

using namespace trf;

namespace {

// One bit in common with the current tool's filter is enough.
bool de_l_outil(uint32_t filtre) { return (filtre & bd_tool_filter(ctx())) != 0; }

/* The transferable concepts of the current tool, in meta-model order. */
std::vector<const meta_comp*> concepts_transferables()
{
    std::vector<const meta_comp*> v;
    for (void* p : meta_composantes) {
        auto* c = static_cast<const meta_comp*>(p);
        if (c && (c->flags & COMP_TRANSFERABLE) && de_l_outil(c->tool_filter)) v.push_back(c);
    }
    return v;
}

std::vector<const meta_attr*> attributs_transferables(const meta_comp* c)
{
    std::vector<const meta_attr*> v;
    for (const meta_attr* a : c->ppmattr)
        if (a && (a->flags & ATTR_TRANSFERABLE) && de_l_outil(a->tool_filter)) v.push_back(a);
    return v;
}

/* Concepts a transfer leaves out unless asked: correspondences and the
** component machinery, which only make sense beside their dictionary. */
bool non_transfere_par_defaut(uint32_t numero)
{
    for (uint32_t n : {1800u, 1900u, 2000u, 2400u, 23600u, 42900u, 43000u})
        if (numero == n) return true;
    return false;
}

/* Keys first, in key order; then the rest by group: mandatory without and
** with connection key, optional with and without. */
uint32_t rang(const meta_attr* a)
{
    const bool obligatoire = (a->flags & ATTR_OBLIGATOIRE) != 0;
    // These four values close the order, after the ranks computed from key collections below; an
    // attribute that belongs to no key keeps its group's value.
    uint32_t cle = obligatoire ? (a->pmconn_cle ? 0xFFFFFFFDu : 0xFFFFFFFCu)
                               : (a->pmconn_cle ? 0xFFFFFFFEu : 0xFFFFFFFFu);
    // A link with a connection key is ranked by the collections of that key attribute, not by its
    // own, so it sorts where the key it stands for does.
    const meta_attr* porteur = a->pmconn_cle ? a->pmconn_cle : a;
    for (const meta_attr_coll* ac : porteur->ppmattr_coll) {
        const meta_coll* coll = ac ? ac->pmcoll : nullptr;
        // Only collections of type 1 count, and one that starts above the rank already found is
        // skipped, so the lowest `ordre` wins. After 2 * 256 + 3 = 515, a collection of order 3
        // (768) is passed over, while one of order 1 (256) replaces it.
        if (!coll || coll->type != 1 || uint32_t(coll->ordre) * 256 > cle) continue;
        // The position is the attribute's index within the collection; the factor 256 keeps the
        // ranks of two orders apart as long as a collection has at most 256 members.
        uint32_t position = 0;
        for (const meta_attr_coll* x : coll->ppmattr_coll) {
            if (x == ac) break;
            ++position;
        }
        cle = uint32_t(coll->ordre) * 256 + position;
    }
    return cle;
}

// A minimum of 0 on the type's collection direction means the attribute may be left without a
// value.
bool accepte_nulle(const meta_attr* a) { return a->pmcoll_dir_type && a->pmcoll_dir_type->min == 0; }

std::vector<transfert_valeur> valeurs_defauts(const meta_attr* a)
{
    std::vector<transfert_valeur> v;
    for (const meta_domaine* d : a->ppmval_possible) {
        // A value with no text at index 1 is left out of the list, so valeurs_lire will treat its
        // number in a file as vanished.
        std::string t = texte_valeur(d, 1);
        if (d && !t.empty()) v.push_back({d, t, 1});
    }
    // The null entry is the one whose `valeur_possible` is null. It is added last, and only beside
    // real values: an attribute without listed values gets an empty list even when it accepts
    // null.
    if (!v.empty() && accepte_nulle(a)) v.push_back({nullptr, liste_texte(LISTE_NULLE, 1), 1});
    return v;
}

transfert_descripteur descripteur_defaut(const meta_attr* a, int32_t transfere)
{
    transfert_descripteur d;
    nom_copier(d.nom, nom_attr(a));
    d.attr = a;
    d.transfere = transfere;
    d.cle_tri = rang(a);
    d.valeurs = valeurs_defauts(a);
    return d;
}

// A strict "comes before", as std::stable_sort requires: equal names must answer false both ways.
bool comparer_noms(const char* a, const char* b) { return str_compare(ctx(), a, b, 0, 0) < 0; }

/* ---- typed lines -------------------------------------------------------- */

void ecrire_udint(fichier* f, uint32_t v)
{
    char t[STR_TAILLE_VALEUR] = "";
    udint_to_str(ctx(), t, &v);
    fic_ecrire_str(ctx(), f, t);
}
void ecrire_int(fichier* f, int32_t v)
{
    char t[STR_TAILLE_VALEUR] = "";
    int_to_str(ctx(), t, &v);
    fic_ecrire_str(ctx(), f, t);
}
void ecrire_uint(fichier* f, uint32_t v)
{
    char t[STR_TAILLE_VALEUR] = "";
    uint_to_str(ctx(), t, &v);
    fic_ecrire_str(ctx(), f, t);
}
void ecrire_bool(fichier* f, int32_t b)
{
    // Any non-zero flag is written as 1, through the uint32_t that lire_bool also reads into.
    uint32_t v = b ? 1 : 0;
    char t[STR_TAILLE_VALEUR] = "";
    bool_to_str(ctx(), t, &v);
    fic_ecrire_str(ctx(), f, t);
}
void ecrire_dreal(fichier* f, double v)
{
    char t[STR_TAILLE_VALEUR] = "";
    dreal_to_str(ctx(), t, &v);
    fic_ecrire_str(ctx(), f, t);
}
void ecrire_chaine(fichier* f, const std::string& s)
{
    // The text passes through a buffer of STR_TAILLE_VALEUR bytes, which bounds what can be
    // written of it.
    char t[STR_TAILLE_VALEUR] = "";
    str_ncpy(ctx(), t, s.c_str(), sizeof t);
    fic_ecrire_str(ctx(), f, t);
}

std::string lire_ligne(fichier* f)
{
    char t[256] = "";
    fic_lire_str(ctx(), f, t, sizeof t);
    return t;
}
/* A line its type does not take is a damaged file, not a zero. */
template <class T>
T lire_type(fichier* f, int (*conv)(contexte_module*, void*, const char*))
{
    std::string l = lire_ligne(f);
    // `conv` writes through a void pointer, so the compiler cannot check that T is the type it
    // fills; each wrapper below must pair the two correctly.
    T v{};
    if (conv(ctx(), &v, l.c_str()) != 0) raise_erreur_avec_msg(ctx(), ERR_FICHIER_LIRE, "transfer parameters");
    return v;
}
uint32_t lire_udint(fichier* f) { return lire_type<uint32_t>(f, str_to_udint); }
int32_t lire_int(fichier* f) { return lire_type<int32_t>(f, str_to_int); }
uint32_t lire_uint(fichier* f) { return lire_type<uint32_t>(f, str_to_uint); }
int32_t lire_bool(fichier* f) { return lire_type<uint32_t>(f, str_to_bool) ? 1 : 0; }
double lire_dreal(fichier* f) { return lire_type<double>(f, str_to_dreal); }

/* ---- the upgrade report ------------------------------------------------- */

/* Lines of list 2070. */
enum : uint32_t {
    // The first three are format lines, one per kind of item; the others fill their state and
    // remark places. Index 6, not named here, is the title that transfert_params_lire loads into
    // `titre`.
    MN_CONCEPT = 0, MN_DESCRIPTEUR = 1, MN_VALEUR = 2, MN_NOUVEAU = 3, MN_DISPARU = 4, MN_RIEN = 5,
    MN_ETAIT_TRANSFERE = 7, MN_INCONNU_TRANSFERE = 8, MN_INCONNU = 9, MN_FIN_1 = 10, MN_FIN_2 = 11,
};

// State of one reading. The two `tete_` flags say whether the current concept's and descriptor's
// headings are already written; the readers clear them when they move to the next item, and set
// the names before reporting anything under them.
struct rapport {
    es_flux* flux = nullptr;
    bool vide = true;
    bool tete_concept = false, tete_descripteur = false;
    std::string nom_concept_courant, descripteur, nom_fichier;

    std::string titre;   /* "Upgrading ...", written before the first line only */

    void ligne(uint32_t genre, const std::string& nom, uint32_t etat, uint32_t remarque)
    {
        // Cleared even without a log, since transfert_params_lire uses it to learn that the file
        // differs from the meta-model.
        vide = false;
        if (!flux) return;
        if (!titre.empty()) {
            es_ecrire_fmt(ctx(), flux, titre.c_str(), nom_fichier.c_str());
            // An emptied title also records that something was logged: transfert_params_lire
            // writes the closing lines on that condition.
            titre.clear();
        }
        const std::string f = liste_texte(LISTE_MISE_A_NIVEAU, genre);
        const std::string e = liste_texte(LISTE_MISE_A_NIVEAU, etat);
        const std::string r = liste_texte(LISTE_MISE_A_NIVEAU, remarque);
        es_ecrire_fmt(ctx(), flux, f.c_str(), nom.c_str(), e.c_str(), r.c_str());
    }
    // Writes the headings still owed, the concept's before the descriptor's, so that a concept
    // with no difference leaves no trace in the log.
    void tetes(bool avec_descripteur)
    {
        if (!tete_concept) ligne(MN_CONCEPT, nom_concept_courant, MN_RIEN, MN_RIEN), tete_concept = true;
        if (avec_descripteur && !tete_descripteur) ligne(MN_DESCRIPTEUR, descripteur, MN_RIEN, MN_RIEN), tete_descripteur = true;
    }
};

/* The name list 21411 keeps for an item that left the meta-model. */
std::string nom_disparu(const std::string& cle)
{
    // The list alternates key and name. Keys are a bare number for a concept or descriptor and
    // "attribute,value" for a possible value; stopping at i + 1 < nb ignores a last key that has
    // no name.
    const uint32_t nb = sys_get_str_nb2(ctx(), nullptr, LISTE_NOMS_DISPARUS);
    for (uint32_t i = 0; i + 1 < nb; i += 2)
        if (liste_texte(LISTE_NOMS_DISPARUS, i) == cle) return liste_texte(LISTE_NOMS_DISPARUS, i + 1);
    return "";
}

/* Something of the file no longer exists: an error outside an upgrade. */
void disparu(transfert_params* p, rapport& r, uint32_t genre, const std::string& cle, const std::string& nom_connu,
             int32_t etait_transfere)
{
    // `modifie` is an input here: zero means the file is supposed to match the meta-model, so an
    // unknown item stops the reading.
    if (!p->modifie) raise_erreur_avec_msg(ctx(), TRANSFERT_ERR_DISPARU, cle.c_str());
    std::string nom = nom_connu.empty() ? nom_disparu(cle) : nom_connu;
    uint32_t remarque = etait_transfere ? MN_ETAIT_TRANSFERE : MN_RIEN;
    if (nom.empty()) {
        // With no name known, the number itself is shown: "120,7" gives "7", as the descriptor's
        // heading already tells the attribute.
        size_t virgule = cle.find(',');
        nom = virgule == std::string::npos ? cle : cle.substr(virgule + 1);
        remarque = etait_transfere ? MN_INCONNU_TRANSFERE : MN_INCONNU;
    }
    // A value needs both headings above it and a descriptor only the concept's. A concept's own
    // line serves as its heading, hence the flag set without a call to `tetes`.
    if (genre != MN_CONCEPT) r.tetes(genre == MN_VALEUR);
    else r.tete_concept = true;
    r.ligne(genre, nom, MN_DISPARU, remarque);
}

// Unlike a vanished item, a new one raises nothing outside an upgrade; it is reported and leaves
// `modifie` set at the end.
void nouveau(rapport& r, uint32_t genre, const std::string& nom)
{
    if (genre != MN_CONCEPT) r.tetes(genre == MN_VALEUR);
    else r.tete_concept = true;
    r.ligne(genre, nom, MN_NOUVEAU, MN_RIEN);
}

/* One descriptor's domain values as the file holds them, then those it lacks. */
void valeurs_lire(fichier* f, transfert_params* p, rapport& r, transfert_descripteur* d, bool garder)
{
    // The lines are consumed even when the descriptor is not kept (`d` null): the file has no
    // other way to reach the next descriptor.
    const uint32_t nb = lire_udint(f);
    std::vector<transfert_valeur> actuelles = d ? valeurs_defauts(d->attr) : std::vector<transfert_valeur>{};
    std::vector<bool> vues(actuelles.size(), false);
    std::vector<transfert_valeur> lues;
    // Stays true when the file holds no value at all; it decides below whether values new to the
    // meta-model are transferred.
    bool toutes_transferees = true;
    for (uint32_t i = 0; i < nb; ++i) {
        // One byte is read apart because the null entry's X has no line end and its text follows
        // directly. Any other byte is the first digit of a number and is put back in front of the
        // rest: '1' and "27" make 127.
        char premier = 0;
        fic_lire(ctx(), f, &premier, 1);
        bool nulle = premier == 'X';
        uint32_t numero = 0;
        if (!nulle) {
            std::string l = std::string(1, premier) + lire_ligne(f);
            if (str_to_udint(ctx(), &numero, l.c_str()) != 0)
                raise_erreur_avec_msg(ctx(), ERR_FICHIER_LIRE, "transfer parameters");
        }
        transfert_valeur v;
        // Text and flag are read before any test that can skip the entry, so that the next one
        // starts at the right line.
        v.texte = lire_ligne(f);
        v.transfere = lire_bool(f);
        if (!garder || !d) continue;
        /* A 0 stands for the null entry when 0 is no possible value of the attribute. */
        int trouve = -1;
        for (size_t k = 0; k < actuelles.size(); ++k) {
            const meta_domaine* pv = actuelles[k].valeur_possible;
            if (!nulle && pv && pv->valeur == numero) trouve = int(k);
            if (!pv && (nulle || numero == 0) && trouve < 0) trouve = int(k);
        }
        if (trouve >= 0 && !nulle && numero == 0 && actuelles[size_t(trouve)].valeur_possible == nullptr) {
            for (size_t k = 0; k < actuelles.size(); ++k)
                if (actuelles[k].valeur_possible && actuelles[k].valeur_possible->valeur == 0) trouve = int(k);
        }
        // A value met twice is handled like a vanished one: an error outside an upgrade, otherwise
        // a report line, and the first occurrence is kept.
        if (trouve < 0 || vues[size_t(trouve)]) {
            r.descripteur = d->nom;
            disparu(p, r, MN_VALEUR,
                    nulle ? liste_texte(LISTE_NULLE, 0) : std::to_string(d->attr->numero) + "," + std::to_string(numero),
                    nulle ? liste_texte(LISTE_NULLE, 0) : "", v.transfere);
            continue;
        }
        vues[size_t(trouve)] = true;
        // The file decides the text and the flag, the meta-model only which value they belong to.
        v.valeur_possible = actuelles[size_t(trouve)].valeur_possible;
        if (!v.transfere) toutes_transferees = false;
        lues.push_back(v);
    }
    if (!garder || !d) return;
    // What is left unseen is new to the meta-model and goes after the values of the file, whose
    // order is kept.
    for (size_t k = 0; k < actuelles.size(); ++k) {
        if (vues[k]) continue;
        transfert_valeur v = actuelles[k];
        // A new value follows the ones kept: if a single one of them is not transferred, neither
        // is the new one.
        v.transfere = toutes_transferees ? 1 : 0;
        /* A descriptor that carried raw numbers keeps them. */
        if (nb == 0 && d->transfere && v.valeur_possible) v.texte = std::to_string(v.valeur_possible->valeur);
        r.descripteur = d->nom;
        nouveau(r, MN_VALEUR, v.valeur_possible ? texte_valeur(v.valeur_possible, 0) : liste_texte(LISTE_NULLE, 0));
        lues.push_back(v);
    }
    d->valeurs = std::move(lues);
}

void descripteurs_lire(fichier* f, transfert_params* p, rapport& r, transfert_concept* c)
{
    const uint32_t nb = lire_udint(f);
    // Attributes the file has not named yet. Each match is removed, so what remains at the end is
    // new, and a number given twice is treated as vanished the second time.
    std::vector<const meta_attr*> restants = c ? attributs_transferables(c->comp) : std::vector<const meta_attr*>{};
    for (uint32_t i = 0; i < nb; ++i) {
        const uint32_t numero = lire_udint(f);
        transfert_descripteur d;
        d.prefixe = transfert_texte_lire(f, LISTE_JETONS_SEPARATEURS);
        d.suffixe = transfert_texte_lire(f, LISTE_JETONS_SEPARATEURS);
        d.longueur = lire_int(f);
        d.transfere = lire_bool(f);
        auto it = std::find_if(restants.begin(), restants.end(), [&](const meta_attr* a) { return a->numero == numero; });
        const bool garder = c && it != restants.end();
        if (garder) {
            d.attr = *it;
            nom_copier(d.nom, nom_attr(d.attr));
            // The rank is not in the file and is computed again from the current meta-model; the
            // descriptors themselves stay in the file's order.
            d.cle_tri = rang(d.attr);
            restants.erase(it);
        } else if (c) {
            r.nom_concept_courant = c->nom;
            disparu(p, r, MN_DESCRIPTEUR, std::to_string(numero), "", d.transfere);
        }
        // Cleared before the values are read, so that the first difference among them writes this
        // descriptor's heading.
        r.tete_descripteur = false;
        // Called for a vanished descriptor too, only to move past its values.
        valeurs_lire(f, p, r, garder ? &d : nullptr, garder);
        if (garder) c->descripteurs.push_back(std::move(d));
    }
    if (!c) return;
    for (const meta_attr* a : restants) {
        // Appended after the file's descriptors whatever their rank, without sorting again, and
        // not transferred.
        c->descripteurs.push_back(descripteur_defaut(a, 0));
        r.nom_concept_courant = c->nom;
        nouveau(r, MN_DESCRIPTEUR, nom_attr(a));
    }
}

}  // namespace

transfert_concept transfert_concept_defaut(const meta_comp* c, int32_t transfere)
{
    transfert_concept tc;
    nom_copier(tc.nom, nom_concept(c));
    tc.comp = c;
    tc.extension = c->no_ressource ? liste_texte(c->no_ressource, 4) : "";
    tc.transfere = transfere;
    // The descriptors are marked transferred even when the concept is not, so switching the
    // concept on later is enough to export them.
    for (const meta_attr* a : attributs_transferables(c)) tc.descripteurs.push_back(descripteur_defaut(a, 1));
    std::stable_sort(tc.descripteurs.begin(), tc.descripteurs.end(),
                     [](const transfert_descripteur& a, const transfert_descripteur& b) {
                         // Rank first, then name, which settles the order inside a group such as
                         // the optional attributes, who all share one rank.
                         if (a.cle_tri != b.cle_tri) return a.cle_tri < b.cle_tri;
                         return comparer_noms(a.nom, b.nom);
                     });
    return tc;
}

void transfert_params_defauts(transfert_params* p)
{
    constexpr uint32_t L = LISTE_TRANSFERT_DEFAUTS;
    auto lire = [](uint32_t i, auto* v, int (*conv)(contexte_module*, void*, const char*)) {
        conv(ctx(), v, liste_texte(L, i).c_str());
    };
    // str_to_bool fills a uint32_t, so each boolean goes through this local before it is stored as
    // 0 or 1.
    uint32_t b = 0;
    lire(1, &b, str_to_bool);
    p->longueur_fixe = b ? 1 : 0;
    b = 1;
    lire(2, &b, str_to_bool);
    p->fichier_unique = b ? 1 : 0;
    uint32_t u = UNITE_PIXEL;
    lire(3, &u, str_to_uint);
    p->unites = u;
    lire(4, &p->ratio_h, str_to_dreal);
    lire(5, &p->ratio_v, str_to_dreal);
    for (uint32_t i = 0; i < TT_NB; ++i) p->textes[i] = liste_texte(L, 6 + i);
    p->nom_fichier = liste_texte(L, 0);
    // The concepts are left as they were; transfert_concepts_defauts fills them separately.
    p->modifie = p->a_fichier = p->mis_a_niveau = 0;
}

void transfert_concepts_defauts(transfert_params* p)
{
    p->concepts.clear();
    // Taken in meta-model order, then sorted by displayed name; the sort being stable, equal names
    // keep the meta-model order.
    for (const meta_comp* c : concepts_transferables())
        p->concepts.push_back(transfert_concept_defaut(c, non_transfere_par_defaut(c->numero) ? 0 : 1));
    std::stable_sort(p->concepts.begin(), p->concepts.end(),
                     [](const transfert_concept& a, const transfert_concept& b) { return comparer_noms(a.nom, b.nom); });
}

void transfert_params_ecrire(fichier* f, transfert_params* p)
{
    p->modifie = 0;
    p->mis_a_niveau = 0;
    p->a_fichier = 1;
    version_rec rec{};
    // The first entry of the version table is the one written, from the parameters' own table when
    // they have one.
    version_rec_init(&rec, (p->versions ? p->versions : versions_transfert)[0]);
    section_ecrire(f, "VERSION", [](fichier* fi, void* r) { version_rec_ecrire(fi, static_cast<version_rec*>(r)); },
                   &rec);
    ecrire_bool(f, p->longueur_fixe);
    ecrire_bool(f, p->fichier_unique);
    ecrire_uint(f, p->unites);
    ecrire_dreal(f, p->ratio_h);
    ecrire_dreal(f, p->ratio_v);
    // Says, for each text, which token list encodes it. transfert_params_lire holds the same table
    // and the two must stay identical, or a text would be decoded with the wrong tokens.
    static const uint32_t listes[TT_NB] = {LISTE_JETONS_FONCTIONS, LISTE_JETONS_FONCTIONS, LISTE_JETONS_SEPARATEURS,
                                           LISTE_JETONS_FONCTIONS, LISTE_JETONS_SEPARATEURS, LISTE_JETONS_SEPARATEURS,
                                           LISTE_JETONS_SEPARATEURS};
    for (uint32_t i = 0; i < TT_NB; ++i) transfert_texte_ecrire(f, p->textes[i], listes[i]);
    ecrire_udint(f, uint32_t(p->concepts.size()));
    for (const transfert_concept& c : p->concepts) {
        // The number identifies the concept, so a file stays readable when names differ; name and
        // sort rank are not written and are found again on reading.
        ecrire_udint(f, c.comp->numero);
        transfert_texte_ecrire(f, c.entete, LISTE_JETONS_FONCTIONS);
        transfert_texte_ecrire(f, c.pied, LISTE_JETONS_FONCTIONS);
        ecrire_chaine(f, c.extension);
        ecrire_bool(f, c.transfere);
        ecrire_udint(f, uint32_t(c.descripteurs.size()));
        for (const transfert_descripteur& d : c.descripteurs) {
            ecrire_udint(f, d.attr->numero);
            transfert_texte_ecrire(f, d.prefixe, LISTE_JETONS_SEPARATEURS);
            transfert_texte_ecrire(f, d.suffixe, LISTE_JETONS_SEPARATEURS);
            ecrire_int(f, d.longueur);
            ecrire_bool(f, d.transfere);
            ecrire_udint(f, uint32_t(d.valeurs.size()));
            for (const transfert_valeur& v : d.valeurs) {
                if (v.valeur_possible) ecrire_udint(f, v.valeur_possible->valeur);
                else fic_ecrire(ctx(), f, "X", 1);
                ecrire_chaine(f, v.texte);
                ecrire_bool(f, v.transfere);
            }
        }
    }
}

void transfert_params_lire(fichier* f, transfert_params* p, es_flux* flux)
{
    p->longueur_fixe = lire_bool(f);
    p->fichier_unique = lire_bool(f);
    p->unites = lire_uint(f);
    p->ratio_h = lire_dreal(f);
    p->ratio_v = lire_dreal(f);
    static const uint32_t listes[TT_NB] = {LISTE_JETONS_FONCTIONS, LISTE_JETONS_FONCTIONS, LISTE_JETONS_SEPARATEURS,
                                           LISTE_JETONS_FONCTIONS, LISTE_JETONS_SEPARATEURS, LISTE_JETONS_SEPARATEURS,
                                           LISTE_JETONS_SEPARATEURS};
    for (uint32_t i = 0; i < TT_NB; ++i) p->textes[i] = transfert_texte_lire(f, listes[i]);
    // Concepts not met in the file so far; matches are removed as in descripteurs_lire, and the
    // rest is added at the end as new.
    std::vector<const meta_comp*> restants = concepts_transferables();
    rapport r;
    r.flux = flux;
    r.titre = liste_texte(LISTE_MISE_A_NIVEAU, 6);
    r.nom_fichier = p->nom_fichier;
    p->concepts.clear();
    const uint32_t nb = lire_udint(f);
    for (uint32_t i = 0; i < nb; ++i) {
        const uint32_t numero = lire_udint(f);
        transfert_concept c;
        c.entete = transfert_texte_lire(f, LISTE_JETONS_FONCTIONS);
        c.pied = transfert_texte_lire(f, LISTE_JETONS_FONCTIONS);
        c.extension = lire_ligne(f);
        c.transfere = lire_bool(f);
        auto it = std::find_if(restants.begin(), restants.end(), [&](const meta_comp* x) { return x->numero == numero; });
        // Each concept starts without a heading; the first difference found in it writes one.
        r.tete_concept = false;
        if (it == restants.end()) {
            disparu(p, r, MN_CONCEPT, std::to_string(numero), "", c.transfere);
            // With no concept to fill, this call only reads past the descriptors and reports
            // nothing about them: the concept's own line covers them.
            descripteurs_lire(f, p, r, nullptr);
            continue;
        }
        c.comp = *it;
        restants.erase(it);
        nom_copier(c.nom, nom_concept(c.comp));
        r.nom_concept_courant = c.nom;
        descripteurs_lire(f, p, r, &c);
        p->concepts.push_back(std::move(c));
    }
    for (const meta_comp* x : restants) {
        // A concept new to the meta-model comes switched off and after those of the file, with its
        // descriptors in default order.
        p->concepts.push_back(transfert_concept_defaut(x, 0));
        r.tete_concept = false;
        nouveau(r, MN_CONCEPT, nom_concept(x));
    }
    // `modifie` changes meaning here: on entry it allowed an upgrade, from now on it tells whether
    // the parameters differ from the file.
    if (r.vide) {
        p->modifie = 0;
    } else {
        p->modifie = 1;
        // The title is empty once a difference was logged, so an unchanged file gets neither title
        // nor closing lines.
        if (flux && r.titre.empty()) {
            es_ecrire_fmt(ctx(), flux, liste_texte(LISTE_MISE_A_NIVEAU, MN_FIN_1).c_str());
            es_ecrire_fmt(ctx(), flux, liste_texte(LISTE_MISE_A_NIVEAU, MN_FIN_2).c_str());
        }
    }
}
