/*
** addins/common/module_outils.cpp  --  services of the generators that write a schema as an Access
**                                      Basic module
**
** A module past 61000 bytes is cut into numbered creation procedures, each
** ending with a call of the next, because the receiving tool refuses
** longer procedures.
*/
#include "addins/common/module_outils.h"
#include "addins/common/depot_lire.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstring>
#include <string>

// Gives the module generators their shared services: reading properties and names, formatting
// column types, and building the module's text piece by piece. Everything works on one shared
// context, so module_outils_poser has to run before any other call. The text grows in the
// generator's module_generateur through ecrire, and module_procedure_couper hands it to the writer
// when it gets too long or is finished. The prepared programs sit in this table by number, and
// programme_liberer empties a cell.
bd_programme* module_programmes[MODULE_NB_PROGRAMMES] = {};
module_contexte module_ctx;

namespace {

module_contexte& g = module_ctx;

enum : int32_t { ERR_VALEUR_TROP_LONGUE = 15361, ERR_MODE_NOM = 15363 };

const char* const BANNIERE = "'  ================================================================";
const char* const REGLE = "'------------------------------------------------------------";

void ecrire(module_generateur* m, const char* format, std::initializer_list<const void*> args = {})
{
    // Arguments travel as untyped pointers: a text as its characters for %0, a number by its
    // address for %i0. The compiler cannot catch a format that disagrees with its arguments.
    str_fmt_ajouter(g.ctx, m->texte, format, args.begin(), args.size());
}

/* Entry `i` of list `liste` of the calling add-in. */
std::string entree(uint32_t liste, uint32_t i)
{
    char t[256] = "";
    sys_get_str_ind2(g.ctx, g.module, t, sizeof t, liste, i);
    return t;
}

bool dans_liste(uint32_t liste, const char* nom)
{
    const uint32_t nb = sys_get_str_nb2(g.ctx, g.module, liste);
    for (uint32_t i = 0; i < nb; ++i)
        if (str_compare(g.ctx, entree(liste, i).c_str(), nom, STR_SANS_CASSE, 0) == 0) return true;
    return false;
}

}  // namespace

void module_outils_poser(contexte_module* ctx, bd_base* base, void* module, void* const* services)
{
    g.ctx = ctx;
    g.base = base;
    g.module = module;
    g.services = services;
}

void programme_liberer(uint32_t numero)
{
    if (numero >= MODULE_NB_PROGRAMMES) return;
    // A reference to the cell, so that setting p to null below empties the table's own entry.
    bd_programme*& p = module_programmes[numero];
    /* A program of another meta-model is released by the test itself. */
    if (p && !bd_prog_invalide(g.ctx, p)) bd_libere(g.ctx, p);
    p = nullptr;
}

int propriete_occurrence_trouver(ii* valeur, const ii& occurrence, const char* nom)
{
    *valeur = depot_propriete_trouver(g.base, occurrence, nom);
    return ii_est_nul(valeur) ? 0 : 1;
}

int propriete_valeur_lire(bd_valeur* valeur, const ii& occurrence, const char* nom)
{
    const meta_attr* a = depot_attr(g.ctx, "val_car_cplt", "valeur");
    *valeur = bd_valeur{};
    valeur->flags = BD_VAL_NUL;
    valeur->type = a->pmtype;
    ii v{};
    if (ii_est_nul(&occurrence) || !propriete_occurrence_trouver(&v, occurrence, nom)) return 0;
    *valeur = depot_valeur(g.base, v, a);
    return depot_valeur_nulle(*valeur) ? 0 : 1;
}

char* valeur_texte(char* texte, size_t taille, const bd_valeur& valeur)
{
    // With no room even for the ending zero, nothing is written; this also keeps taille - 1 below
    // from wrapping round.
    if (!taille) return texte;
    if (depot_valeur_nulle(valeur)) return str_ncpy(g.ctx, texte, "????", taille);
    const std::string t = depot_valeur_texte(g.ctx, valeur);
    switch (valeur.type->define) {
    case 8: case 9: case 10: case 21: return str_ncpy(g.ctx, texte, t.c_str(), taille);
    default:
        // One byte is kept for the ending zero: a buffer of 10 takes 9 characters and raises at
        // 10. A number cut short would read as another number, so it is never cut.
        if (t.size() > taille - 1) raise_erreur_avec_msg(g.ctx, ERR_VALEUR_TROP_LONGUE);
        std::memcpy(texte, t.c_str(), t.size() + 1);
        return texte;
    }
}

const meta_attr_uniq* table_nom_attribut(int mode)
{
    static const char* const noms[] = {"nom", "nom_code", "alias"};
    if (mode < 0 || mode > 2) raise_erreur_avec_msg(g.ctx, ERR_MODE_NOM);
    const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(g.ctx, noms[mode], bd_tool_filter(g.ctx));
    if (!u) raise_erreur_avec_msg(g.ctx, ERR_PRECONDITION, noms[mode]);
    return u;
}

int colonne_temporaire(const ii& colonne)
{
    return depot_entier(g.base, colonne, depot_attr(g.ctx, "colonne", "est_temporaire")) ? 1 : 0;
}

int table_temporaire(const ii& table)
{
    return depot_entier(g.base, table, depot_attr(g.ctx, "table", "est_temporaire")) ? 1 : 0;
}

int type_formater(const char* type, const bd_valeur& longueur, const bd_valeur& decimales, char* texte,
                  uint32_t liste)
{
    // Five of the add-in's lists are not all read here: liste holds types with a length, liste + 1
    // those that may lack one, liste + 2 those that also take decimals, and liste + 5 the text for
    // an absent length followed by the formats for one and two numbers.
    const std::string absente = entree(liste + 5, 0);
    std::string premiere, seconde, format;
    // Returns false when the length is null and the type is not in liste + 1; the caller then
    // leaves before texte is touched.
    auto premiere_lire = [&]() -> bool {
        if (depot_valeur_nulle(longueur)) {
            if (!dans_liste(liste + 1, type)) return false;
            premiere = absente;
        } else {
            premiere = std::to_string(uint32_t(depot_valeur_entier(longueur)));
        }
        return true;
    };
    if (dans_liste(liste, type)) {
        if (!premiere_lire()) return 0;
        format = entree(liste + 5, 1);
    } else if (dans_liste(liste + 2, type)) {
        if (!premiere_lire()) return 0;
        if (!depot_valeur_nulle(decimales)) {
            seconde = std::to_string(uint32_t(depot_valeur_entier(decimales)));
            // A type of liste + 2 with length 10 and decimals 2 passes "10" and "2" to the
            // two-number format; with null decimals it falls back to the one-number format.
            format = entree(liste + 5, 2);
        } else {
            format = entree(liste + 5, 1);
        }
    } else {
        return 0;
    }
    const void* args[] = {premiere.c_str(), seconde.c_str()};
    str_fmt_indirect(g.ctx, texte, 241, format.c_str(), args, 2);
    return 1;
}

void module_procedure_couper(module_generateur* m, int sur_taille, int maintenant)
{
    // A text of exactly 61000 bytes is not yet cut. With both flags at 0 the test fails whatever
    // the size, and the text is handed over.
    if (m->texte.size() <= MODULE_TAILLE_MAX && sur_taille && !maintenant) return;
    // The same number goes into the call that ends this text and the SUB line that opens the next,
    // so the chain holds: from procedures = 1, both say CREATE2.
    const int32_t n = int32_t(++m->procedures);
    const bool suite = sur_taille || maintenant;
    if (suite) {
        ecrire(m, "$nCREATE%i0$n$n", {&n});
        ecrire(m, "%0$n", {m->fin_procedure.c_str()});
    }
    std::string fini;
    // The swap also empties m->texte, so the next procedure starts on a fresh text.
    fini.swap(m->texte);
    if (m->sauver) m->sauver(fini);
    if (!suite) return;
    ecrire(m, "$nSUB CREATE%i0()$n$n", {&n});
    const std::string* o = m->ouverture;
    ecrire(m, "%0$n%1$n%2$n%3$n%4$n", {o[0].c_str(), o[1].c_str(), o[2].c_str(), o[3].c_str(), o[4].c_str()});
    ecrire(m, "%0$n%1$n%2$n%3", {o[5].c_str(), o[6].c_str(), o[7].c_str(), o[8].c_str()});
    ecrire(m, "$n$n");
}

void commentaire_banniere_ecrire(module_generateur* m, uint32_t numero)
{
    hmem h = sys_get_texte2(g.ctx, g.module, numero);
    std::string texte;
    if (h) {
        texte.assign(static_cast<const char*>(mm_ptr(g.ctx, h)), mm_get_size(g.ctx, h));
        // The text is copied first, since the block may go with this reference.
        mm_decr_refc(g.ctx, h);
    }
    ecrire(m, "%0$n'--$n'--", {BANNIERE});
    // Appended directly rather than through ecrire, so that a % or $ in the resource text is not
    // read as formatting.
    m->texte += texte;
    ecrire(m, "'--$n%0$n$n", {BANNIERE});
}

void commentaire_section_ecrire(module_generateur* m, const char* libelle, const char* valeur)
{
    ecrire(m, "%0$n'--   %1: %2$n%0$n$n", {REGLE, libelle, valeur});
}
