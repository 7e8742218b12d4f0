/*
** modeller/reports/rapport_fichier.cpp  --  the report definition file: write, read, defaults
**
** One typed value a line behind the five lines of a version record; every
** value goes through its type's text conversion so that a file reads back
** what it wrote and the defaults of list 1000 read like any file line.  A
** definition names concepts and attributes by their meta-model numbers, so
** a file outlives changes of the meta-model: what it names that no longer
** exists is read to its end and dropped, never an error.  Files are a few
** hundred lines; nothing here is tuned for size.
**
** Interface (rapport.h):  rapport_params_nouveau, rapport_params_detruire, rapport_params_defaut,
**                         liste_valeur_lire, rapport_ecrire, rapport_lire, rapport_parametres_ecrire,
**                         rapport_parametres_lire, rapport_contenu_ecrire, rapport_contenu_lire,
**                         rapport_positions_retenir
** Calls:  modeller/modelfile (version record), repository (meta lookups), platform/base (fic, str,
**         val conversions, print set-up)
*/
#include "modeller/reports/rapport.h"

#include "modeller/modelfile/fichier_modele.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/print.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using conversion_lire = int (*)(contexte_module*, void*, const char*);
using conversion_ecrire = int (*)(contexte_module*, char*, const void*);

/* Centimetres go to inches by a division: the product with 1/2.54 writes a
** margin of 1.27 cm as 0.49999999999999994, which a user would not expect. */
constexpr double CM_PAR_POUCE = 2.54;
/* A file line and a value's text. */
constexpr size_t LIGNE = 256;

contexte_module* ctx() { return qor_ctx(); }

void ecrire(fichier* f, conversion_ecrire conv, const void* valeur)
{
    char texte[STR_TAILLE_VALEUR] = "";
    conv(ctx(), texte, valeur);
    fic_ecrire_str(ctx(), f, texte);
}

/* Reads one line into `valeur` with the type's conversion; a line that does
** not convert leaves what the conversion leaves. */
void lire(fichier* f, conversion_lire conv, void* valeur)
{
    char ligne[LIGNE];
    fic_lire_str(ctx(), f, ligne, sizeof ligne);
    conv(ctx(), valeur, ligne);
}

/* UINT and INT keep 16-bit ranges in 32-bit value slots. */
void ecrire_uint(fichier* f, uint16_t v)
{
    uint32_t mot = v;
    ecrire(f, uint_to_str, &mot);
}
void ecrire_int(fichier* f, int16_t v)
{
    int32_t mot = v;
    ecrire(f, int_to_str, &mot);
}
void ecrire_udint(fichier* f, uint32_t v) { ecrire(f, udint_to_str, &v); }
void ecrire_bool(fichier* f, bool b)
{
    uint32_t v = b ? 1 : 0;
    ecrire(f, bool_to_str, &v);
}
void ecrire_dreal(fichier* f, double v) { ecrire(f, dreal_to_str, &v); }

/* CHAINE holds at most 240 bytes, cut after a whole character. */
void ecrire_chaine(fichier* f, const std::string& texte)
{
    char t[STR_TAILLE_VALEUR];
    str_ncpy(ctx(), t, texte.c_str(), sizeof t);
    fic_ecrire_str(ctx(), f, t);
}

void ecrire_fonte(fichier* f, const fonte& fo)
{
    val_fonte v{};
    str_to_ident(ctx(), &v.nom, fo.nom);
    v.taille = uint32_t(fo.taille);
    v.style = fo.style;
    char texte[STR_TAILLE_VALEUR] = "";
    struct liberer {
        hmem h;
        ~liberer() { if (h) mm_decr_refc(ctx(), h); }
    } garde{v.nom};
    fonte_to_str(ctx(), texte, &v);
    fic_ecrire_str(ctx(), f, texte);
}

uint16_t lire_uint(fichier* f, uint16_t v = 0)
{
    uint32_t mot = v;
    lire(f, str_to_uint, &mot);
    return uint16_t(mot);
}
int16_t lire_int(fichier* f, int16_t v = 0)
{
    int32_t mot = v;
    lire(f, str_to_int, &mot);
    return int16_t(mot);
}
uint32_t lire_udint(fichier* f, uint32_t v = 0) { lire(f, str_to_udint, &v); return v; }
int32_t lire_bool(fichier* f)
{
    uint32_t v = 0;
    lire(f, str_to_bool, &v);
    return v ? 1 : 0;
}
/* A margin; one the window could not show in its unit (beyond what a
** double holds once in centimetres) keeps the value it had. */
double lire_marge(fichier* f, double v, double facteur)
{
    double lu = v / facteur;
    lire(f, str_to_dreal, &lu);
    return std::isfinite(lu * facteur) ? lu * facteur : v;
}
std::string lire_chaine(fichier* f)
{
    char ligne[LIGNE];
    fic_lire_str(ctx(), f, ligne, sizeof ligne);
    return ligne;
}

/* A font line; one that does not read leaves the font as it was, since a
** face-less font would draw nothing. */
void lire_fonte(fichier* f, fonte* fo)
{
    char ligne[LIGNE];
    fic_lire_str(ctx(), f, ligne, sizeof ligne);
    val_fonte v{};
    if (str_to_fonte(ctx(), &v, ligne) != 0) return;
    std::memset(fo->nom, 0, sizeof fo->nom);
    char nom[STR_TAILLE_VALEUR] = "";
    ident_to_str(ctx(), nom, &v.nom);
    str_ncpy(ctx(), fo->nom, nom, sizeof fo->nom);
    if (v.nom) mm_decr_refc(ctx(), v.nom);
    fo->taille = int32_t(v.taille);   /* at most 65535: the conversion's range */
    fo->style = v.style;
}

void marges_convertir(rapport_params* p, double facteur)
{
    for (double* m : {&p->marge_haut, &p->marge_bas, &p->marge_gauche, &p->marge_droite}) *m *= facteur;
}

const meta_attr* lien_trouver(const meta_comp* c, uint32_t numero)
{
    if (!c || numero == 0) return nullptr;
    return bd_pmattr_from_numero_tf(ctx(), c, numero, bd_tool_filter(ctx()));
}

rapport_concept* concept_entree(rapport_params* p, const meta_comp* c)
{
    if (!c) return nullptr;
    for (rapport_concept& rc : p->concepts)
        if (rc.pmcomp == c) return &rc;
    return nullptr;
}

/* The descriptor a block names.  A field by its name and link; an attribute
** by its number, and among several (one attribute reached through two links)
** the one reached through the block's link. */
rapport_descripteur* descripteur_trouver(rapport_concept* rc, int32_t genre, const std::string& nom,
                                         uint32_t numero, const meta_attr* lien)
{
    rapport_descripteur* premier = nullptr;
    for (rapport_descripteur& d : rc->descripteurs) {
        if (genre == RDESC_CHAMP_UTILISATEUR) {
            if (d.genre == RDESC_CHAMP_UTILISATEUR && d.nom == nom && d.lien == lien) return &d;
            continue;
        }
        if (d.genre == RDESC_CHAMP_UTILISATEUR || !d.attr || d.attr->numero != numero) continue;
        if (d.lien == lien) return &d;
        if (!premier) premier = &d;
    }
    return premier;
}

}  // namespace

rapport_params* rapport_params_nouveau(int32_t unite)
{
    auto* p = new rapport_params;
    p->unite = unite == RAPPORT_CENTIMETRES ? RAPPORT_CENTIMETRES : RAPPORT_POUCES;
    return p;
}

void rapport_params_detruire(rapport_params* p)
{
    if (!p) return;
    if (p->impression) print_liberer(ctx(), p->impression);
    if (p->fichier) mm_decr_refc(ctx(), p->fichier);
    delete p;
}

int liste_valeur_lire(uint32_t liste, uint32_t index, void* valeur, conversion_lire conv)
{
    char texte[LIGNE] = "";
    sys_get_str_ind2(ctx(), nullptr, texte, sizeof texte, liste, index);
    return conv(ctx(), valeur, texte);
}

void rapport_params_defaut(rapport_params* p)
{
    constexpr uint32_t L = LISTE_RAPPORT_DEFAUTS;
    char texte[LIGNE] = "";
    sys_get_str_ind2(ctx(), nullptr, texte, sizeof texte, L, RD_TITRE);
    p->titre = texte;
    sys_get_str_ind2(ctx(), nullptr, texte, sizeof texte, L, RD_NOM_FICHIER);
    p->nom_fichier = texte;
    sys_get_str_ind2(ctx(), nullptr, texte, sizeof texte, L, RD_ENTETE);
    p->entete_code = texte;
    sys_get_str_ind2(ctx(), nullptr, texte, sizeof texte, L, RD_PIED);
    p->pied_code = texte;
    liste_valeur_lire(L, RD_MARGE_HAUT, &p->marge_haut, str_to_dreal);
    liste_valeur_lire(L, RD_MARGE_BAS, &p->marge_bas, str_to_dreal);
    liste_valeur_lire(L, RD_MARGE_GAUCHE, &p->marge_gauche, str_to_dreal);
    liste_valeur_lire(L, RD_MARGE_DROITE, &p->marge_droite, str_to_dreal);
    uint32_t mot = 1;
    liste_valeur_lire(L, RD_PREMIERE_PAGE, &mot, str_to_uint);
    p->premiere_page = uint16_t(mot);
    uint32_t b = 0;
    liste_valeur_lire(L, RD_PAGE_TITRE, &b, str_to_bool);
    p->page_titre = b ? 1 : 0;
    liste_valeur_lire(L, RD_COUPURES, &b, str_to_bool);
    p->coupures_notice = b ? 1 : 0;
    mot = 80;
    liste_valeur_lire(L, RD_LARGEUR_LIGNE, &mot, str_to_uint);
    p->largeur_ligne = uint16_t(mot);
    liste_valeur_lire(L, RD_RTF, &b, str_to_bool);
    p->rtf = b ? 1 : 0;
    if (p->unite == RAPPORT_CENTIMETRES) marges_convertir(p, CM_PAR_POUCE);
    p->flags = RAPPORT_JAMAIS_SAUVE;
    if (p->impression) print_liberer(ctx(), p->impression);
    p->impression = 0;
    print_allouer(ctx(), &p->impression);
    p->entete_affiche.clear();
    p->pied_affiche.clear();
    p->portee = 0;
}

void rapport_parametres_ecrire(fichier* f, const rapport_params* p)
{
    double diviseur = p->unite == RAPPORT_CENTIMETRES ? CM_PAR_POUCE : 1.0;
    ecrire_uint(f, p->premiere_page);
    ecrire_chaine(f, p->titre);
    ecrire_chaine(f, p->entete_code);
    ecrire_chaine(f, p->pied_code);
    ecrire_fonte(f, p->fonte_entete);
    ecrire_fonte(f, p->fonte_pied);
    ecrire_fonte(f, p->fonte_titre);
    for (double m : {p->marge_haut, p->marge_bas, p->marge_gauche, p->marge_droite}) ecrire_dreal(f, m / diviseur);
    ecrire_bool(f, p->page_titre);
    ecrire_bool(f, p->coupures_notice);
    ecrire_uint(f, p->largeur_ligne);
    ecrire_uint(f, uint16_t(p->portee));
    ecrire_bool(f, p->rtf);
}

void rapport_contenu_ecrire(fichier* f, const rapport_params* p)
{
    ecrire_udint(f, uint32_t(p->concepts.size()));
    for (const rapport_concept& rc : p->concepts) {
        ecrire_udint(f, rc.pmcomp ? rc.pmcomp->numero : 0);
        ecrire_bool(f, rc.options & RC_IMPRIME);
        ecrire_bool(f, rc.options & RC_NOUVELLE_PAGE);
        ecrire_bool(f, rc.options & RC_EN_COLONNES);
        ecrire_udint(f, uint32_t(rc.descripteurs.size()));
        for (const rapport_descripteur& d : rc.descripteurs) {
            ecrire_int(f, int16_t(d.genre));
            if (d.genre == RDESC_CHAMP_UTILISATEUR) ecrire_chaine(f, d.nom);
            else ecrire_udint(f, d.attr ? d.attr->numero : 0);
            ecrire_udint(f, d.lien ? d.lien->numero : 0);
            ecrire_fonte(f, d.fonte_libelle);
            ecrire_fonte(f, d.fonte_valeur);
            ecrire_bool(f, d.options & RDESC_NOUVELLE_PAGE);
            ecrire_bool(f, d.options & RDESC_IMPRIME);
        }
    }
}

void rapport_fichier_remplacer(hmem cible, const std::function<void(fichier* f)>& ecrire)
{
    contexte_module* c = ctx();
    hmem temporaire = fic_nom_unique(c, cible);
    struct liberer {
        contexte_module* c;
        hmem h;
        ~liberer() { mm_decr_refc(c, h); }
    } garde{c, temporaire};
    fichier* f = nullptr;
    try {
        erreur_cadre cadre(c);
        f = fic_ouvrir(c, temporaire, FIC_ECRIRE);
        ecrire(f);
        fichier* ferme = f;
        f = nullptr;
        fic_fermer(c, ferme);
        fic_swap(c, temporaire, cible);
    } catch (const erreur_qor&) {
        if (f) fic_abandonner(c, f);
        fic_detruire(c, temporaire);
        throw;
    }
}

void rapport_ecrire(rapport_params* p)
{
    if (!p->fichier) raise_erreur_avec_msg(ctx(), ERR_PRECONDITION, "rapport_ecrire: no file");
    rapport_fichier_remplacer(p->fichier, [&](fichier* f) {
        version_rec rec{};
        version_rec_init(&rec, versions_rapport[0]);
        version_rec_ecrire(f, &rec);
        rapport_parametres_ecrire(f, p);
        rapport_contenu_ecrire(f, p);
    });
    p->flags &= ~uint32_t(RAPPORT_MODIFIE | RAPPORT_JAMAIS_SAUVE);
}

void rapport_parametres_lire(fichier* f, rapport_params* p, const char* version)
{
    p->flags = 0;
    p->premiere_page = lire_uint(f, p->premiere_page);
    lire_chaine(f);
    char titre[LIGNE] = "";
    sys_get_str_ind2(ctx(), nullptr, titre, sizeof titre, LISTE_RAPPORT_DEFAUTS, RD_TITRE);
    p->titre = titre;
    p->entete_code = lire_chaine(f);
    p->pied_code = lire_chaine(f);
    lire_fonte(f, &p->fonte_entete);
    lire_fonte(f, &p->fonte_pied);
    lire_fonte(f, &p->fonte_titre);
    double facteur = p->unite == RAPPORT_CENTIMETRES ? CM_PAR_POUCE : 1.0;
    for (double* m : {&p->marge_haut, &p->marge_bas, &p->marge_gauche, &p->marge_droite})
        *m = lire_marge(f, *m, facteur);
    p->page_titre = lire_bool(f);
    p->coupures_notice = lire_bool(f);
    p->largeur_ligne = lire_uint(f, p->largeur_ligne);
    uint16_t portee = lire_uint(f, uint16_t(p->portee));
    /* Only three scopes exist: another number would index past the scope table. */
    p->portee = portee <= 2 ? portee : 0;
    float numero = version ? std::strtof(version, nullptr) : 0.0f;
    p->rtf = numero > 3.3f ? lire_bool(f) : 0;
}

void rapport_contenu_lire(fichier* f, rapport_params* p)
{
    contexte_module* c = ctx();
    uint32_t nb = lire_udint(f);
    for (uint32_t i = 0; i < nb; ++i) {
        const meta_comp* comp = bd_pmcomp_from_numero_tf(c, lire_udint(f), bd_tool_filter(c));
        rapport_concept* rc = concept_entree(p, comp);
        bool options[3];
        for (bool& o : options) o = lire_bool(f);
        if (rc) {
            rc->options &= ~uint32_t(RC_IMPRIME | RC_NOUVELLE_PAGE | RC_EN_COLONNES);
            if (options[0]) rc->options |= RC_IMPRIME;
            if (options[1]) rc->options |= RC_NOUVELLE_PAGE;
            if (options[2]) rc->options |= RC_EN_COLONNES;
            uint32_t n = 9000;
            for (rapport_descripteur& d : rc->descripteurs) d.position = n++;
        }
        uint32_t nb_desc = lire_udint(f);
        for (uint32_t j = 0; j < nb_desc; ++j) {
            int32_t genre = lire_int(f);
            std::string nom;
            uint32_t numero = 0;
            if (genre == RDESC_CHAMP_UTILISATEUR) nom = lire_chaine(f);
            else numero = lire_udint(f);
            uint32_t no_lien = lire_udint(f);
            fonte libelle, valeur;
            lire_fonte(f, &libelle);
            lire_fonte(f, &valeur);
            int32_t nouvelle_page = lire_bool(f);
            int32_t imprime = lire_bool(f);
            if (!rc) continue;
            rapport_descripteur* d = descripteur_trouver(rc, genre, nom, numero, lien_trouver(comp, no_lien));
            if (!d) continue;
            /* A font line that did not read keeps the descriptor's own font. */
            if (libelle.nom[0]) d->fonte_libelle = libelle;
            if (valeur.nom[0]) d->fonte_valeur = valeur;
            d->options = (nouvelle_page ? uint32_t(RDESC_NOUVELLE_PAGE) : 0u) | (imprime ? uint32_t(RDESC_IMPRIME) : 0u);
            d->position = j + 1;
        }
        if (!rc) continue;
        std::stable_sort(rc->descripteurs.begin(), rc->descripteurs.end(),
                         [](const rapport_descripteur& a, const rapport_descripteur& b) { return a.position < b.position; });
        rc->position = i + 1;
    }
}

void rapport_lire(fichier* f, rapport_params* p, const char* version)
{
    rapport_parametres_lire(f, p, version);
    rapport_contenu_lire(f, p);
    rapport_positions_retenir(p, p->portee);
}

void rapport_positions_retenir(rapport_params* p, uint32_t portee)
{
    if (portee > 2) return;
    for (rapport_concept& rc : p->concepts) rc.positions[portee] = rc.position;
}
