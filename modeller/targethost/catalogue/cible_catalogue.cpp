/*
** modeller/targethost/catalogue/cible_catalogue.cpp  --  the catalogue of target systems and the lists of their files
**
** The target systems folder is found once per process among the
** subfolders of the program's folder, by one of the names of string list
** 8701; every ".typ" file under it, subfolders included, whose header
** reads becomes one entry of the catalogue, sorted by target number.  A
** handful of files, read header only: the catalogue is built on first use
** and kept for the process.
**
** Interface (cible_hote.h):  cibles_parcourir, cible_trouver, cible_fichier_get,
**     cible_ouvrir, cible_fermer, cible_type_trouver, cible_type_champ_trouver,
**     cible_types_alias_egaux, cibles_dossier_poser, cibles_oublier, cibles_dossier
**     (voisins_commandes.h):  cible_trouver (the menus' entry), cible_catalogue_parcourir, cible_lib_presente
** Calls:  typ_*, fic_*, vec_*, std::filesystem (the folder walk)
*/
#include "modeller/commands/voisins_commandes.h"
#include "modeller/targethost/hote_int.h"

#include "platform/base/erreur.h"
#include "platform/base/fic_lib.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t MSG_SANS_DOSSIER = 4;

struct etat_catalogue {
    bool dossier_cherche = false;
    std::string dossier;             /* "" when none was found */
    std::string base;                /* where to look; "" for the program's folder */
    hmem catalogue = 0;
    bool construit = false;
};

etat_catalogue& etat()
{
    static etat_catalogue e;
    return e;
}

std::string dossier_base()
{
    if (!etat().base.empty()) return etat().base;
    hmem ref = fic_init_ref(hote::ctx(), FIC_REF_PROGRAMME);
    std::string d = fic_nom(hote::ctx(), ref);
    mm_decr_refc(hote::ctx(), ref);
    return d;
}

/* Subfolders sorted by name, so that every walk sees them in one order. */
std::vector<fs::path> sous_dossiers(const fs::path& d)
{
    std::vector<fs::path> r;
    std::error_code ec;
    for (fs::directory_iterator it(d, ec), fin; !ec && it != fin; it.increment(ec))
        if (it->is_directory(ec)) r.push_back(it->path());
    std::sort(r.begin(), r.end());
    return r;
}

bool est_typ(const fs::path& p)
{
    std::string e = p.extension().string();
    return strcasecmp(e.c_str(), ".typ") == 0;
}

std::vector<fs::path> fichiers_typ(const fs::path& d)
{
    std::vector<fs::path> r;
    std::error_code ec;
    for (fs::directory_iterator it(d, ec), fin; !ec && it != fin; it.increment(ec))
        if (it->is_regular_file(ec) && est_typ(it->path())) r.push_back(it->path());
    std::sort(r.begin(), r.end());
    return r;
}

void chercher_dossier()
{
    etat_catalogue& e = etat();
    if (e.dossier_cherche) return;
    e.dossier_cherche = true;
    std::vector<fs::path> candidats = sous_dossiers(dossier_base());
    for (uint32_t i = 0;; ++i) {
        std::string nom = hote::liste(LISTE_DOSSIERS_CIBLES, i);
        if (nom.empty()) break;
        for (const fs::path& p : candidats)
            if (strcasecmp(p.filename().string().c_str(), nom.c_str()) == 0) {
                e.dossier = p.string();
                return;
            }
    }
    hote::message(hote::liste(LISTE_MESSAGES_TYP, MSG_SANS_DOSSIER), 4);
}

int comparer_id(const void* a, const void* b)
{
    int32_t x = static_cast<const cible_catalogue_entree*>(a)->id, y = static_cast<const cible_catalogue_entree*>(b)->id;
    return x < y ? -1 : x > y ? 1 : 0;
}

void parcourir(typ_etat& t, hmem catalogue, const fs::path& d, int profondeur)
{
    if (profondeur > 16) return;
    for (const fs::path& f : fichiers_typ(d)) {
        t.fichier = fic_ref_creer(t.ctx, f.string().c_str());
        if (typ_charger(&t, 1, 0)) {
            cible_catalogue_entree e{};
            std::memcpy(e.nom, t.nom, sizeof e.nom);
            std::memcpy(e.version, t.version, sizeof e.version);
            e.id = t.id;
            e.id_racine = t.id_racine;
            std::memcpy(e.dll, t.dll, sizeof e.dll);
            std::memcpy(e.aide_htm, t.aide_htm, sizeof e.aide_htm);
            std::memcpy(e.aide_chm, t.aide_chm, sizeof e.aide_chm);
            std::memcpy(e.gabarit, t.gabarit, sizeof e.gabarit);
            std::memcpy(e.gabarit_ri, t.gabarit_ri, sizeof e.gabarit_ri);
            e.fichier = t.fichier;
            vec_inserer(t.ctx, catalogue, -1, &e);
        } else {
            mm_decr_refc(t.ctx, t.fichier);
        }
        t.fichier = 0;
        typ_listes_liberer(&t);
    }
    for (const fs::path& s : sous_dossiers(d)) parcourir(t, catalogue, s, profondeur + 1);
}

/* A working record released on both paths. */
struct typ_garde {
    typ_etat t;
    explicit typ_garde(contexte_module* ctx) { typ_etat_init(&t, ctx, nullptr, nullptr, nullptr); }
    ~typ_garde() { typ_etat_liberer(&t); }
};

int egal_nocase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

/* ---- the folder and the catalogue ---- */

void cibles_oublier()
{
    etat_catalogue& e = etat();
    if (e.catalogue) {
        uint32_t n = vec_get_nb(hote::ctx(), e.catalogue);
        for (uint32_t i = 0; i < n; ++i)
            mm_decr_refc(hote::ctx(), static_cast<cible_catalogue_entree*>(vec_get_ptr(hote::ctx(), e.catalogue, i))->fichier);
        vec_liberer(hote::ctx(), e.catalogue);
    }
    e.catalogue = 0;
    e.construit = false;
    e.dossier_cherche = false;
    e.dossier.clear();
}

void cibles_dossier_poser(const char* dossier)
{
    cibles_oublier();
    etat().base = dossier ? dossier : "";
}

const char* cibles_dossier()
{
    chercher_dossier();
    return etat().dossier.c_str();
}

hmem cibles_parcourir()
{
    etat_catalogue& e = etat();
    if (e.construit) return e.catalogue;
    chercher_dossier();
    if (e.dossier.empty()) return 0;
    contexte_module* ctx = hote::ctx();
    hmem catalogue = vec_allouer(ctx, nullptr, 0, sizeof(cible_catalogue_entree), 16, 4);
    bd_curseur_attente_debut(ctx);
    a_la_sortie fin([&] { bd_curseur_attente_fin(ctx); });
    try {
        typ_garde g(ctx);
        parcourir(g.t, catalogue, e.dossier, 0);
    } catch (...) {
        uint32_t n = vec_get_nb(ctx, catalogue);
        for (uint32_t i = 0; i < n; ++i)
            mm_decr_refc(ctx, static_cast<cible_catalogue_entree*>(vec_get_ptr(ctx, catalogue, i))->fichier);
        vec_liberer(ctx, catalogue);
        throw;
    }
    vec_trier(ctx, catalogue, comparer_id);
    e.catalogue = catalogue;
    e.construit = true;
    return catalogue;
}

namespace {

const cible_catalogue_entree* entree_de(int32_t id)
{
    hmem c = cibles_parcourir();
    if (!c) return nullptr;
    cible_catalogue_entree cle{};
    cle.id = id;
    uint32_t i = 0;
    if (!vec_trouver_dicho(hote::ctx(), c, &cle, comparer_id, &i)) return nullptr;
    return static_cast<const cible_catalogue_entree*>(vec_get_ptr(hote::ctx(), c, i));
}

}  // namespace

int cible_trouver(cible_catalogue_entree* sortie, int32_t id)
{
    const cible_catalogue_entree* e = entree_de(id);
    if (!e) return 0;
    *sortie = *e;
    return 1;
}

int cible_fichier_get(hmem* sortie, int32_t id)
{
    const cible_catalogue_entree* e = entree_de(id);
    if (!e) return 0;
    *sortie = e->fichier;
    return 1;
}

/* ---- the lists of one file ---- */

int cible_ouvrir(int32_t id, hmem* sortie, int genre)
{
    *sortie = 0;
    hmem fichier = 0;
    if (!cible_fichier_get(&fichier, id)) return 0;
    typ_garde g(hote::ctx());
    g.t.fichier = fichier;
    if (!typ_charger(&g.t, 0, 1)) return 0;
    return typ_liste_lire(&g.t, genre, sortie);
}

void cible_fermer(hmem liste, int genre) { typ_liste_liberer(hote::ctx(), liste, genre); }

int cible_type_trouver(hmem liste, const char* nom, typ_type_ligne* sortie)
{
    if (!liste || !nom) return 0;
    contexte_module* ctx = hote::ctx();
    uint32_t n = vec_get_nb(ctx, liste);
    for (uint32_t i = 0; i < n; ++i) {
        auto l = static_cast<const typ_type_ligne*>(vec_get_ptr(ctx, liste, i));
        if (egal_nocase(l->nom, nom)) {
            if (sortie) *sortie = *l;
            return 1;
        }
    }
    return 0;
}

int cible_type_champ_trouver(const typ_type_ligne* ligne, const meta_attr* a, int32_t code, char* sortie,
                             size_t taille)
{
    contexte_module* ctx = hote::ctx();
    uint32_t n = vec_get_nb(ctx, ligne->valeurs);
    for (uint32_t i = 0; i < n; ++i) {
        auto v = static_cast<const typ_valeur*>(vec_get_ptr(ctx, ligne->valeurs, i));
        if (a ? v->attribut == a : v->code == code) {
            str_ncpy(ctx, sortie, v->texte, taille);
            return 1;
        }
    }
    return 0;
}

int cible_types_alias_egaux(hmem alias, const char* nom1, const char* nom2)
{
    if (!nom1 || !nom2) return 0;
    if (egal_nocase(nom1, nom2)) return 1;
    contexte_module* ctx = hote::ctx();
    const typ_alias_ligne* l1 = nullptr;
    const typ_alias_ligne* l2 = nullptr;
    uint32_t n = vec_get_nb(ctx, alias);
    for (uint32_t i = 0; i < n && !(l1 && l2); ++i) {
        auto l = static_cast<const typ_alias_ligne*>(vec_get_ptr(ctx, alias, i));
        if (!l1 && (egal_nocase(l->alias, nom1) || egal_nocase(l->type, nom1))) l1 = l;
        if (!l2 && (egal_nocase(l->alias, nom2) || egal_nocase(l->type, nom2))) l2 = l;
    }
    return l1 && l2 && egal_nocase(l1->alias, l2->alias) ? 1 : 0;
}

/* ---- what the menus and the About box read of the catalogue ---- */

int cible_trouver(cible_entree* sortie, uint32_t numero)
{
    cible_catalogue_entree e{};
    if (!cible_trouver(&e, int32_t(numero))) return 0;
    sortie->numero = uint32_t(e.id);
    sortie->genre = uint32_t(e.id_racine);
    std::memcpy(sortie->dll, e.dll, sizeof sortie->dll);
    return 1;
}

void cible_catalogue_parcourir(const std::function<void(const cible_entree&)>& f)
{
    contexte_module* ctx = hote::ctx();
    hmem catalogue = cibles_parcourir();
    if (!catalogue) return;
    uint32_t n = vec_get_nb(ctx, catalogue);
    for (uint32_t i = 0; i < n; ++i) {
        auto e = static_cast<const cible_catalogue_entree*>(vec_get_ptr(ctx, catalogue, i));
        cible_entree c;
        c.numero = uint32_t(e->id);
        c.genre = uint32_t(e->id_racine);
        std::memcpy(c.dll, e->dll, sizeof c.dll);
        /* A library is a file of the target systems folder, not a path: such an entry names no file. */
        if (cible_nom_simple(e->dll)) c.fichier = cible_lib_fichier(*e);
        f(c);
    }
}

/* A target whose library loads from where the driver would load it: a file
** that is there but does not load (a missing dependency) offers nothing. */
int cible_lib_presente(uint32_t numero)
{
    cible_catalogue_entree e{};
    if (!cible_trouver(&e, int32_t(numero)) || !e.dll[0]) return 0;
    if (!cible_nom_simple(e.dll)) return 0;
    std::string fichier = cible_lib_fichier(e);
    std::error_code ec;
    if (!std::filesystem::exists(fichier, ec)) return 0;
    contexte_module* ctx = hote::ctx();
    try {
        erreur_cadre cadre(ctx);
        fic_unload_library(ctx, fic_load_library(ctx, fichier.c_str()));
    } catch (const erreur_qor&) {
        return 0;
    }
    return 1;
}
