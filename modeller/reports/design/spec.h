/*
** modeller/reports/design/spec.h  --  the specification vocabulary and the column-symbol analysis
**
** A designer writes an interface module's behaviour as short texts inside
** the model: action names are statements (WINDOW Orders {Lines}, GoTo
** Customers, check Orders.Limit), category names say what kind an action
** is, and the symbol of a column-action cell lists terms (IN, FCN, Lup_W,
** @Col, "literal", ©, X, SEL, /D).  The keywords are bilingual string lists,
** loaded once per generation; matching works on upper-case copies of both
** sides and never changes the keywords.  Texts are cut to 240 bytes where
** they are read.
**
** Interface:  LISTE_SPEC_*, spec_jeton, spec_mots_charger, spec_mots_liberer, spec_mots,
**             mots_liste_charger, spec_mot_egal, spec_mot_contient, spec_maj_genre,
**             texte_mots_decouper, enonce_mot_lire, enonce_terme_lire, enonce_argument_lire,
**             texte_litteral_est, spec_enonce_decouper, enonce_jetons_decouper, spec_analyser,
**             symbole_notice_lire, ecran_sql_design_est
*/
#pragma once

#include "repository/api/bd.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
    LISTE_SPEC_FENETRE = 21760, LISTE_SPEC_MAJ = 21761, LISTE_SPEC_DIFFERE = 21762, LISTE_SPEC_NAVIGATION = 21764,
    LISTE_SPEC_ALLER = 21765, LISTE_SPEC_ALLER_MODULE = 21766, LISTE_SPEC_INSERT_SAISIE = 21767,
    LISTE_SPEC_MODIF_SAISIE = 21768, LISTE_SPEC_INSERT_VALEUR = 21769, LISTE_SPEC_MODIF_VALEUR = 21770,
    LISTE_SPEC_REQUETE = 21771, LISTE_SPEC_REQUETE_VALEUR = 21772, LISTE_SPEC_REQUETE_SAISIE = 21773,
    LISTE_SPEC_CACHE = 21774, LISTE_SPEC_CALCUL = 21783, LISTE_SPEC_EXECUTER = 21784, LISTE_SPEC_VERIFIER = 21785,
    LISTE_SPEC_PROCEDURE = 21786, LISTE_SPEC_DEFAUT = 21787, LISTE_SPEC_LOOKUP = 21788, LISTE_SPEC_PHRASES = 21789,
    LISTE_SPEC_SELECTION = 21790, LISTE_SPEC_GUILLEMETS = 21791,
};

/* A token: its type ("T" a term, "W" window, "P" check-procedure, "E"
** execute, "C" check, "U" a character of no class, the separator itself,
** or "" for the closing token) and, for a term, its text. */
struct spec_jeton {
    std::string type;
    std::string texte;
};

using spec_mots_vec = std::vector<std::string>;

void spec_mots_charger();
void spec_mots_liberer();
/* The loaded keywords of `liste` (read from the list when the table is not loaded). */
const spec_mots_vec& spec_mots(uint32_t liste);
spec_mots_vec mots_liste_charger(uint32_t liste);

int spec_mot_egal(const spec_mots_vec& mots, const std::string& texte);
/* Mode 0: a keyword anywhere in the text; mode 1: at its very start. */
int spec_mot_contient(const spec_mots_vec& mots, const std::string& texte, int mode);
/* 0 insert, 1 update, 2 delete by the first keyword of list 21761 found, -1 none. */
int spec_maj_genre(const spec_mots_vec& mots, const std::string& texte);

spec_mots_vec texte_mots_decouper(const std::string& texte);
size_t enonce_mot_lire(const std::string& texte, std::string* sortie, int arret_espaces);
size_t enonce_terme_lire(const std::string& texte, std::string* sortie, int arret_espaces);
std::string enonce_argument_lire(const std::string& enonce);
int texte_litteral_est(const std::string& texte);

std::vector<spec_jeton> spec_enonce_decouper(const std::string& texte);
std::vector<spec_jeton> enonce_jetons_decouper(const std::string& enonce);

/* One term of a cell's symbol (changed in place) turned into a sentence:
** 0 when explained (by `phrase`, or by a user symbol's notice in `notice`),
** 1 when not.  The caller clears the two flags; they are only ever set. */
int spec_analyser(const ii& schema, std::string* terme, int* defaut, std::string* phrase, int* selection,
                  const ii& cellule, std::string* notice);
/* The notice of the root schema's user symbol named `nom` (case aside): 1 with a notice. */
int symbole_notice_lire(const ii& schema, const std::string& nom, std::string* notice);
int ecran_sql_design_est(int32_t dialogue);
