/*
** modeller/dictionary/hvk/dico_int.h  --  private to the dictionary link
**
** Look-ups by name under the program's tool filter, the few reads and
** writes every file of the folder makes, and the named transaction whose
** failure the repository may handle itself.
*/
#pragma once

#include "modeller/dictionary/hvk/dico.h"

#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/textes_meta.h"
#include "platform/base/erreur.h"
#include "platform/base/val_types.h"

#include <string>
#include <vector>

namespace hvk {

/* Resource ids of the link. */
enum : uint32_t {
    LISTE_TYPES_DICO = 23000,       /* file types of a dictionary */
    LISTE_TYPES_ENSEMBLE = 23001,   /* file types of a component set */
    LISTE_VERSION_DICO = 23010,     /* "DIC" "D" "2.1" "2.1" */
    LISTE_VERSION_ENSEMBLE = 23011, /* "DIC" "M" "2.1" "2.1" */
    LISTE_TITRE = 23012,            /* "HVK Dictionary" */
    LISTE_EQUIVALENCE = 23020, LISTE_CREATION = 23021, LISTE_CONFIRMER = 23022,
    LISTE_CATEG_TABLES = 21461, LISTE_EXTENSION = 21460, LISTE_STRUCTURE = 21940,
    CHAINE_SANS_TITRE = 23010, CHAINE_SANS_TITRE_ENSEMBLE = 23012, CHAINE_SAUVER_AVANT = 23020,
    CHAINE_APPLI = 23040, CHAINE_SANS_STRUCTURE = 23050, CHAINE_COMPOSANTE = 23051,
    CHAINE_EXTENSION = 21460, CHAINE_NON_LIES = 23108, CHAINE_ELEMENT = 23109,
    DLG_DICO = 23000, DLG_VERIFICATION = 23108, DLG_STRUCTURE = 21940, MENU_DICO = 1004,
};
/* Numbers of the fixed keys of the correspondence categories. */
enum : uint32_t { CLE_EQUIVALENCE = 724, CLE_CREATION = 725 };

contexte_module* ctx();
inline const meta_comp* comp(const char* nom) { return shell::comp(nom); }
inline const meta_attr* attr(const char* c, const char* nom) { return shell::attr(c, nom); }
inline std::string liste(uint32_t l, uint32_t i) { return shell::liste(l, i); }
inline std::string chaine(uint32_t id) { return shell::chaine(id); }

/* The linked occurrence (1), or a null identifier (0). */
int lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie);
/* The members of an occurrence through a collection, in collection order. */
std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* collection);
/* A key value (zero when null). */
val_ts cle_lire(bd_base* base, const ii* occ, const meta_attr* a);
inline bool cles_egales(const val_ts& a, const val_ts& b) { return a.date == b.date && a.nombre == b.nombre; }
/* A boolean or integer attribute (0 when null). */
uint32_t entier_lire(bd_base* base, const ii* occ, const meta_attr* a);
/* The value of an attribute, to hand to another occurrence (the caller drops it). */
bd_valeur valeur_lire(bd_base* base, const ii* occ, const meta_attr* a);
/* Writes the value (consuming its references). */
void valeur_ecrire(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v);
/* Copies one attribute from an occurrence to another of the same database. */
void attr_copier(bd_base* base, const ii* source, const meta_attr* as, const ii* cible, const meta_attr* ac);
/* The null value of an attribute's type. */
bd_valeur valeur_nulle(const meta_attr* a);

/* Runs `f` in a named transaction.  A failure is handed to the repository's
** error handling: false when that handled it (the work is rolled back),
** else the code is raised again. */
template <class F>
bool en_transaction(bd_base* base, const char* nom, F f)
{
    erreur_cadre cadre(ctx());
    try {
        bd_log_garde t(base, nom);
        f();
        t.fin();
        on_error_pop(ctx(), &cadre);
        return true;
    } catch (const erreur_qor& e) {
        on_error_pop(ctx(), &cadre);
        if (e.code != ERR_ANNULE && process_db_error(e.code, nullptr)) {
            cadre.remettre();
            return false;
        }
        throw;
    }
}

/* Makes a database current for a scope, and the previous one current again after. */
class base_courante_garde {
public:
    explicit base_courante_garde(bd_base* base) : avant_(data_base_switch(base)) {}
    ~base_courante_garde()
    {
        if (avant_) data_base_switch(avant_);
    }
    base_courante_garde(const base_courante_garde&) = delete;
    base_courante_garde& operator=(const base_courante_garde&) = delete;

private:
    bd_base* avant_;
};

/* Suspends the concepts' stamps and defaults while the link builds what it hands over. */
class estampillage_suspension {
public:
    estampillage_suspension();
    ~estampillage_suspension();
    estampillage_suspension(const estampillage_suspension&) = delete;
    estampillage_suspension& operator=(const estampillage_suspension&) = delete;

private:
    int avant_;
};

/* Text resource (type 3000) `id`, "" when missing. */
std::string texte_ressource(uint32_t id);
/* The window that owns the program's dialogs. */
fenetre fenetre_haute();

}  // namespace hvk
