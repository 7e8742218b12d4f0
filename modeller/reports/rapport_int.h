/*
** modeller/reports/rapport_int.h  --  what the report's files share and nobody else sees
**
** The labels a report prints (the meta-model's words, in title case), the
** value-type numbers its content model sorts attributes by, and the one
** production record: a production starts and ends inside one command, so a
** single record serves, and the output operations read it instead of
** passing a dozen arguments down every call.
*/
#pragma once

#include "modeller/reports/rapport.h"
#include "modeller/reports/rtf.h"
#include "platform/base/es.h"
#include "platform/base/gui/print.h"
#include "platform/base/sys_temps.h"

#include <functional>
#include <string>

struct fichier;

namespace rap {

contexte_module* ctx();

/* Value-type numbers (`define`) the content model tells apart. */
enum : uint32_t {
    T_CONN_1 = 7, T_TEXTE = 10, T_CONN_N = 11, T_HM = 13, T_RECT = 16, T_POINT = 17, T_FONTE = 18,
    T_COULEUR = 19, T_ROLE = 20, T_PRINT = 22, T_CHOIX = 23, T_TS = 25, T_HPINT = 28, T_HPOINT = 29,
    T_HIMAGE = 30,
};

/* Display labels of the meta-model: a concept's or an attribute's name, and
** an attribute's short name (its name when it has none). */
std::string libelle_concept(const meta_comp* c);
std::string libelle_attr(const meta_attr* a);
std::string libelle_court(const meta_attr* a);
/* Every word's first letter in upper case. */
std::string casse_titre(std::string s);
/* At most `max` bytes, cut after a whole character. */
void copier_libelle(char* dst, size_t max, const std::string& s);

uint32_t type_de(const meta_attr* a);
/* 1 when the meta-model shows the record to the program's tools. */
bool filtre_passe(uint32_t tool_filter);

/* ---- production ---------------------------------------------------------- */

enum : uint32_t {
    MODE_IMPRIMANTE = 1, MODE_TEXTE = 2, MODE_RTF = 4, MODE_ARRET = 8, MODE_PLAGE_FINIE = 16, MODE_RTF_PAGE = 32,
};

struct production {
    uint32_t mode = 0;
    rapport_params* p = nullptr;
    rapport_concept* courant = nullptr;
    const rapport_descripteur* liste_en_cours = nullptr;   /* a list heading to write again */
    ii schema{}, projet{};
    std::string modele_nom, modele_version, modele_createur, modele_texte;
    date_rec moment{};
    uint32_t page = 1;
    int32_t premiere = 1, derniere = 1, copies = 1;
    /* Printer geometry (0.01 mm) and the current position. */
    port_h port = 0;
    impression_job job{};
    int32_t gauche = 0, droite = 0, bas = 0, haut = 0, largeur_texte = 0;
    int32_t corps_haut = 0, corps_bas = 0, interligne = 100;
    int32_t y = 0, hauteur_ligne = 0, decalage_ligne = 0;
    bool haut_de_page = true;           /* nothing written on the page yet */
    /* Files. */
    hmem fichier_ref = 0;
    fichier* texte = nullptr;
    es_flux flux{};
    bool flux_ouvert = false;
    rtf_ecrivain rtf{};
    hmem rtf_fontes[2] = {};
    hmem rtf_styles[6] = {};
    /* For tests and batch runs: the file written without asking. */
    std::string chemin_impose;
};

production& prod();

/* Output operations (rapport_sortie.cpp). */
int32_t sortie_ouvrir();
void sortie_fermer();
void page_debut();
void page_fin();
void page_suivante();
void lignes_avancer(int32_t lignes, int32_t besoin);
void avancer(int32_t distance);
void texte_placer(const char* texte, int32_t x, int32_t largeur);
void ligne_tracer(int32_t x1, int32_t x2, int32_t y);
void texte_ecrire(const char* texte);
void lignes_ecrire(int32_t nombre);
void rtf_paragraphe(uint32_t style);
void rtf_paragraphe_fin();
void rtf_par();
void rtf_page();
void page_titre();
void entete_imprimer(int entete);
/* The current line's font: its height and baseline offset become the line's. */
void fonte_poser(const fonte* f);
/* A block's line with a label and a value: as high as the larger of the two
** fonts, one baseline for both; the label's font is current. */
void fontes_poser(const fonte* libelle, const fonte* valeur);
/* A font's line height and baseline offset on the printer; 0 elsewhere. */
void fonte_hauteur(const fonte* f, int32_t* hauteur, int32_t* decalage);
/* The font the next texts are drawn in, the line left as it is. */
void fonte_choisir(const fonte* f);
int32_t largeur_texte_mesurer(const fonte* f, const char* texte);

/* The heading of the concept being written (production). */
void concept_entete_ecrire();
void colonnes_entete_ecrire();
void liste_entete_ecrire(const rapport_descripteur* d);

}  // namespace rap

/* Writes a parameter file under a temporary name of its folder and swaps it
** over `cible` when `ecrire` went through whole; on an error the old file
** stays as it was and the error goes on. */
void rapport_fichier_remplacer(hmem cible, const std::function<void(fichier* f)>& ecrire);
