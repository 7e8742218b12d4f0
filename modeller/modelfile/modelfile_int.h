/*
** modeller/modelfile/modelfile_int.h  --  private to modeller/modelfile: resource numbers, small helpers
**
** The texts of the model files (modeller/resources/modelfile_textes.qrs),
** meta-model lookups that must succeed, messages shown to the user (on
** stderr too when nobody can see a box), and the least of the base
** library's character service that model files rely on (namespace voisin,
** so that it never takes the place of the library's own once it has one).
*/
#pragma once

#include "modeller/modelfile/fichier_modele.h"
#include "modeller/modelfile/coll.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/textes_meta.h"

#include "repository/api/bd.h"

#include "platform/base/gui/attente.h"

#include <cstdint>
#include <memory>
#include <string>

/* String lists and string-table entries of the model files. */
enum : uint32_t {
    LISTE_MESSAGES_SHELL = 9000,    /* the shell's: 1 a model that cannot be read, 2 its password in a run
                                    ** without a display */
    LISTE_DEPOT_PARTAGE = 501,      /* 6: the broken connection */
    LISTE_MDP = 9003,               /* the Password dialog's prompts and alerts */
    LISTE_TYPES_FICHIER = 9008,     /* the kind triples of versioned files */
    LISTE_REFUS = 9009,             /* 0: "This file does not belong to " */
    LISTE_ERREURS = 9010,           /* the error display and the conversion messages */
    LISTE_CHARGER = 9012,           /* the load's questions and report names */
    LISTE_PROGRESS = 9013,          /* 0 "Loading", 1 "Saving" */
    LISTE_CLONE = 9035,             /* the clone's texts */
    LISTE_DUMP = 9036,              /* the dump's words and its error texts */
    LISTE_PRODUIT_MF = 21002,       /* 3: the product's name */
    CHAINE_ERREUR_APPLI = 6000,     /* the application error's text */
};

enum : uint32_t { MSG_MODELE_ILLISIBLE = 1, MSG_MODELE_MDP_LOT = 2 };
/* Entries of LISTE_CHARGER. */
enum : uint32_t {
    CHARGER_CORROMPU = 0, CHARGER_OUVRIR = 1, CHARGER_FICHIER_ERREURS = 2, CHARGER_RAPPORT = 3,
    CHARGER_CONVERSION = 4, CHARGER_AUTRE_PLATEFORME = 5, CHARGER_ANCIENNE = 6,
};

/* Dialogs of the passwords (modeller/resources/modelfile_dialogues.qrs). */
enum : int32_t { DLG_MOT_DE_PASSE = 9003, DLG_MOTS_DE_PASSE = 9008, DLG_MOTS_DE_PASSE_DEPOT = 9013 };

namespace mf {

contexte_module* ctx();
using shell::attr;
using shell::attr_si;
using shell::chaine;
using shell::comp;
using shell::comp_si;
using shell::liste;

/* A message box over the top window; without a display the text also goes
** to stderr, where a command-line user reads it.  Answers the button. */
int alerte(const std::string& texte, int icone, int boutons, int defaut, const std::string& titre = {});
/* A question with Yes and No (cursor saved and restored): true for Yes. */
bool question(const std::string& texte);

/* A password hash of ours whose work factor lies within the bounds: what a
** file may carry and what a check may run.  `octets` need not end with 0. */
bool empreinte_acceptable(const char* octets, size_t n);

/* The value-text engine's steps (coll.cpp), which the dump drives too. */
void coll_ajouter(coll_etat* s, const char* texte);
void coll_occ_texte(coll_etat* s, const ii* occ);
void coll_convertir(coll_etat* s, const meta_attr* a, const bd_valeur* v, const ii* occ);

/* The shared work database when there is one (never made here). */
bd_base* base_travail_si();

/* The progress of a load or a save whose caller gave none: the repository's
** indicator under list 9013's text (entry 0 "Loading", 1 "Saving"), fed by
** the image's wait requests; a Cancel there raises 2818 out of the image.
** Nothing when the context already has a progress. */
class progression {
public:
    progression(modele_fic_contexte* c, uint32_t entree);
    ~progression();
    /* Ends it now (the destructor does it otherwise). */
    void fin();
    bool propre() const { return garde_ != nullptr; }
    progression(const progression&) = delete;
    progression& operator=(const progression&) = delete;

private:
    modele_fic_contexte* c_;
    wait_rec attente_{};
    std::unique_ptr<bd_progress_garde> garde_;
};

}  // namespace mf

/* ---- the least of the base library's character service ----------------- */

namespace voisin {

/* The running platform's name ("WIN": the name files are written under). */
const char* plateforme_nom();
/* The conversion-off flag of the base library's environment: set, files
** carry no character table and no conversion is asked about. */
uint32_t conversion_off();
void conversion_off_poser(uint32_t oui);
/* This platform's tables for characters 128 to 255 (to and from ANSI), and
** its text marker (the line end its texts hold). */
const uint8_t* to_ansi();
const uint8_t* from_ansi();
const char* texte_marqueur();
/* The conversion state a "CVT" section fills: the file's table and text
** marker, and the replacement of that marker. */
void cvt_table_fichier_poser(const uint8_t table[128]);
void cvt_marqueur_fichier_poser(const char* marqueur);
const char* cvt_marqueur_fichier();
/* Converts the characters 128-255 of a text (a code text) from the file's
** table to this platform's, in place. */
void chaine_xlate(char* texte);
void code_xlate(char* texte);
/* The same over `n` bytes (the table keeps lengths: zero bytes stay). */
void octets_xlate(char* octets, size_t n);
/* The user's word breaks: mode 0 replaces them, 1 adds to them.  The
** application's word breaks are its own plus the user's. */
void add_wordbreaks(const char* texte, int mode);
std::string get_wordbreaks();
std::string get_userwordbreaks();

}  // namespace voisin
