/*
** modeller/reports/design/doc_int.h  --  what the design-document files share and nobody else sees
**
** Reads of the repository by concept and attribute names (a null value
** reads as the empty text), and the small writing operations every section
** uses: a paragraph in a style, an empty line, a text of list 21795, a
** table row on a group of cells, the value of an attribute.  The generation
** works on the current repository database, the one its dialog opened on.
**
** Interface:  doc::ctx, doc::base, doc::attr, doc::texte, doc::est_nul, doc::lien, doc::membres,
**             doc::entier, doc::ii_nul, doc::meme, doc::progres, STYLE_* numbers, FONTE_* numbers,
**             doc::style, doc::police, doc::paragraphe, doc::par_fin, doc::ecrire, doc::ecrire_mot,
**             doc::ecrire_rtf, doc::cellule_fin, doc::ligne_tableau, doc::ligne_fin, doc_lignes_vides,
**             doc_attr_ecrire, doc_cellules_lire, doc_note_lien_perdu, doc_bandeaux_ecrire,
**             doc_bandeau_composer, doc_introduction_ecrire, doc_fonte_lire, doc_style_creer,
**             doc_actions_ecrire, doc_action_texte_ecrire, doc_cellule_texte_ecrire, doc_enonce_references,
**             doc_action_colonnes_ecrire, doc_contraintes_ecrire, doc_fmt, doc_donnees_ecrire,
**             doc_table_nom_qualifie, doc_cles_ecrire, doc_cle_colonnes_ecrire,
**             colonne_fk_appartenance_trouver, colonne_role_cle, doc_connecteurs_ecrire,
**             connectivite_phrase, regle_autorisee, doc_colonnes_ecrire, doc_apercu_ecrire,
**             doc_composition_ecrire
*/
#pragma once

#include "modeller/reports/design/doc_analyse.h"
#include "modeller/reports/design/documents.h"
#include "modeller/reports/rtf.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace doc {

contexte_module* ctx();
bd_base* base();
/* The attribute of that name, null when the meta-model lacks it. */
const meta_attr* attr(const char* comp, const char* nom);
/* The value as text; "" for a null value, a null occurrence or an unknown attribute. */
std::string texte(const ii& o, const char* comp, const char* a);
bool est_nul(const ii& o, const char* comp, const char* a);
bool lien(const ii& o, const char* comp, const char* a, ii* sortie);
std::vector<ii> membres(const ii& o, const char* comp, const char* a);
uint32_t entier(const ii& o, const char* comp, const char* a, bool* nul = nullptr);
ii ii_nul();
bool meme(const ii& a, const ii& b);
/* One step of the progress display. */
void progres();

/* Paragraph styles, numbered as the RTF writer knows them (list 21796 order, from 1). */
enum : uint32_t {
    STYLE_PROJET = 1, STYLE_SCHEMA = 2, STYLE_COMMENTAIRE = 3, STYLE_SOULIGNE = 4, STYLE_COMMENTAIRE_3CM = 5,
    STYLE_TITRE_CENTRE = 6, STYLE_ENTETE = 7, STYLE_PIED = 8, STYLE_TITRE_1 = 9, STYLE_TITRE_2 = 10,
    STYLE_TITRE_3 = 11, STYLE_TABLEAU_ENTETE_CENTRE = 12, STYLE_ENONCE = 13, STYLE_BLOC = 14,
    STYLE_TABLEAU_CENTRE = 15, STYLE_TABLEAU_ENTETE = 16, STYLE_TABLEAU_GRAS = 17, STYLE_TABLEAU_GRAS_CENTRE = 18,
    STYLE_SOULIGNE_GRAS = 19, STYLE_TABLEAU = 20, STYLE_NOTE = 21, STYLE_LEGENDE = 22, STYLE_CONTRAINTE_TITRE = 23,
    STYLE_CONTRAINTE = 24, STYLE_CONTRAINTE_COMMENTAIRE = 25, STYLE_ACTION_LIBELLE = 26, STYLE_ACTION_CONTENU = 27,
    STYLE_ACTION_TRIG_TITRE = 28, STYLE_ACTION_TRIG_CONTENU = 29, STYLE_ACTCOL_TRIG_TITRE = 30,
    STYLE_ACTCOL_TRIG_CONTENU = 31, STYLE_ACTCOL_LIBELLE = 32, STYLE_ACTCOL_CONTENU = 33, STYLE_ACTCOL_TITRE = 34,
    STYLE_ACTCOL_ENONCE = 35, STYLE_ACTCOL_COMMENTAIRE = 36, STYLE_ACTION_TITRE = 37, STYLE_ACTION_ENONCE = 38,
    STYLE_ACTION_COMMENTAIRE = 39, STYLE_LIGNE_VIDE = 40, STYLE_COLONNE = 41, STYLE_ACTION_AVERTISSEMENT = 42,
    STYLE_ACTCOL_AVERTISSEMENT = 43, STYLE_COLONNE_IDENTIFIANTE = 44, STYLE_TABLE_TAMPON = 45,
};
/* Fonts by their number (list 21799 order, from 1). */
enum : uint32_t { FONTE_1 = 1, FONTE_2 = 2, FONTE_3 = 3, FONTE_4 = 4 };

hmem style(const doc_params* p, uint32_t numero);
hmem police(const doc_params* p, uint32_t numero);
/* A paragraph in a style, with no indents, no font and the borders given. */
void paragraphe(doc_params* p, uint32_t style, uint32_t nb_bordures = 0, const rtf_bordure* bordures = nullptr);
void par_fin(doc_params* p);
/* Text with its escapes; entry `n` of list 21795; a word of list 9500. */
void ecrire(doc_params* p, const std::string& t);
void ecrire_mot(doc_params* p, uint32_t n);
void ecrire_rtf(doc_params* p, uint32_t n);
/* "\cell ". */
void cellule_fin(doc_params* p);
void ligne_tableau(doc_params* p, const std::vector<rtf_cellule>& cellules, int32_t retrait = 0);
void ligne_fin(doc_params* p);

}  // namespace doc

/* `n` paragraphs in style "Empty Line"; `fermer` ends each. */
void doc_lignes_vides(doc_params* p, int fermer, int n);
/* The attribute's value, in font `fonte` when given: 1 when written, 0 for a null value. */
int doc_attr_ecrire(doc_params* p, const ii& occ, const char* comp, const char* attr, hmem fonte = 0);
/* `nb` cells of list 21797 entries premiere + 1 .. premiere + nb, each with the borders. */
std::vector<rtf_cellule> doc_cellules_lire(uint32_t nb, uint32_t premiere, uint32_t nb_bordures,
                                           const rtf_bordure* bordures);
void doc_note_lien_perdu(doc_params* p, bool perdu, uint32_t n);

void doc_bandeaux_ecrire(doc_params* p, uint32_t section, uint32_t genre, int ism);
void doc_bandeau_composer(doc_params* p, uint32_t section, uint32_t genre, int entete);
void doc_fonte_lire(fonte* f, uint32_t entree);
hmem doc_style_creer(doc_params* p, uint32_t premiere, uint32_t numero);

void doc_introduction_ecrire(doc_params* p, int ism);

/* ---- actions and constraints (doc_actions.cpp) ---- */

/* One group: title entry 68 to 73, operation 0 insert, 1 update, 2 delete. */
void doc_actions_ecrire(doc_params* p, const std::vector<action_rec>& actions, uint32_t titre, int operation, int ism);
void doc_action_texte_ecrire(doc_params* p, const ii& action, const char* attribut, uint32_t titre);
void doc_cellule_texte_ecrire(doc_params* p, const ii& cellule, const char* attribut, uint32_t titre);
void doc_enonce_references(doc_params* p, const std::string& enonce, const ii& occ, int est_action);
void doc_action_colonnes_ecrire(doc_params* p, const ii& table, const std::vector<ii>& cellules,
                                const std::string& categorie, int ism);
void doc_contraintes_ecrire(doc_params* p, const std::vector<ii>& contraintes, int ism);

/* ---- the data section (doc_donnees.cpp) ---- */

struct regle_table;
/* Entry `entree` of list 21795 filled with texts ("%udiN", "%uiN", "%chN" and "^N" all take text). */
std::string doc_fmt(uint32_t entree, std::initializer_list<std::string> args);
void doc_donnees_ecrire(doc_params* p);
std::string doc_table_nom_qualifie(const std::string& nom, const ii& table);
void doc_cles_ecrire(doc_params* p, const ii& table, int ism);
void doc_cle_colonnes_ecrire(doc_params* p, const ii& combinaison);
int colonne_fk_appartenance_trouver(const ii& colonne, ii* membre);
/* 0 none, 1 foreign, 2 or 3 choice (3 when the choice is specialised). */
int colonne_role_cle(const ii& colonne, int drapeau);
void doc_connecteurs_ecrire(doc_params* p, const ii& table, uint32_t numero);
/* The entry of list 21795 for one end's connectivity; the number of a bounded maximum in `nombre`. */
uint32_t connectivite_phrase(const valeur_txt& v, bool maximum, std::string* nombre);
int regle_autorisee(regle_table* regles, int operation, const ii& direction, const char* attribut, bool* definie);

/* ---- the Interface Specification Model's sections 1 and 2 ---- */

void doc_apercu_ecrire(doc_params* p);
void doc_composition_ecrire(doc_params* p);

/* ---- columns and data specifications (doc_colonnes.cpp) ---- */

/* `table` and `numero` in the Application Data Model form only. */
void doc_colonnes_ecrire(doc_params* p, int ism, const ii& table, uint32_t numero);
