/*
** addins/pbuilder/b2_fonctions.cpp  --  rule functions of derivation and computation actions
**
** A derivation or computation action becomes a function of the generated
** application; its name says what it computes and by what: "total_by_order"
** (a computation, kind 2) or "check_trig_customer" (a trigger, kind 1).
** The database-script pass records those of the root schema's tables
** (model-wide, module 9999, "_by_" in exact case only); the window-action
** reader those of a module's windows (either separator, any case).  The
** action's text goes to gen_texte, owned by the function's row.  Typical
** load: tens of functions a model.
**
** Duplicates are looked for among kind-2 rows only: a computation is one
** function per pair of halves, while triggers of the same name may repeat.
**
** Interface (pb_int.h):  fonction_modele_ajouter, fonction_module_ajouter
** Calls:                 platform/base
*/
#include "addins/pbuilder/b2_int.h"
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstdlib>
#include <cstring>

namespace {

contexte_module* ctx() { return g_pb.ctx; }

constexpr char PAR[] = "_by_";
constexpr char DECLENCHEUR[] = "_trig_";

/* The two halves around the separator at `pos` of length `l`, each cut to its field. */
void moities_copier(gen_fonction_ligne& f, const char* nom, size_t pos, size_t l)
{
    char avant[sizeof f.premiere_partie];
    size_t n = pos < sizeof avant - 1 ? pos : sizeof avant - 1;
    std::memcpy(avant, nom, n);
    avant[n] = 0;
    /* A cut inside a character is taken back to its last whole one. */
    str_ncpy(ctx(), f.premiere_partie, avant, sizeof f.premiere_partie);
    str_ncpy(ctx(), f.seconde_partie, nom + pos + l, sizeof f.seconde_partie);
}

bool doublon(const gen_fonction_ligne& f)
{
    if (f.genre != 2) return false;
    for (int32_t i = 0, n = gen_nb(gen_fonction); i < n; ++i) {
        gen_fonction_ligne g = gen_lire<gen_fonction_ligne>(gen_fonction, i);
        if (g.genre == 2 && std::strcmp(g.seconde_partie, f.seconde_partie) == 0 &&
            std::strcmp(g.premiere_partie, f.premiere_partie) == 0)
            return true;
    }
    return false;
}

/* Appends the row and, when the action has one, its text; the text's copy
** may fail, which leaves a text row with no text. */
void fonction_enregistrer(gen_fonction_ligne& f, const char* texte)
{
    int32_t indice = gen_ajouter(gen_fonction, f);
    if (!texte) return;
    gen_texte_ligne t{};
    t.proprietaire = indice;
    t.genre_proprietaire = 2;
    t.partie = 0;
    size_t l = std::strlen(texte);
    t.texte = static_cast<char*>(std::calloc(l + 1, 1));
    if (t.texte) std::memcpy(t.texte, texte, l);
    gen_ajouter(gen_texte, t);
    f.a_texte = 1;
    gen_ecrire(gen_fonction, indice, f);
}

}  // namespace

int32_t fonction_modele_ajouter(const char* nom, const char* texte, const char* table_nom_code, char* nom_code)
{
    str_trim2(ctx(), nom_code, STR_TRIM_DEBUT | STR_TRIM_FIN | STR_TRIM_ESPACES);
    str_ascii(ctx(), nom_code);
    char table[sizeof gen_table_ligne{}.nom_code];
    str_ncpy(ctx(), table, table_nom_code ? table_nom_code : "", sizeof table);
    str_lower(ctx(), table);

    gen_fonction_ligne f{};
    f.proprietaire = -1;
    for (int32_t i = 0, n = gen_nb(gen_table); i < n; ++i)
        if (std::strcmp(gen_lire<gen_table_ligne>(gen_table, i).nom_code, table) == 0) {
            f.proprietaire = i;
            break;
        }
    const char* sep = std::strstr(nom ? nom : "", PAR);
    if (!sep) return 0;
    moities_copier(f, nom, size_t(sep - nom), sizeof PAR - 1);
    f.genre = 2;
    f.module = GEN_MODULE_MODELE;
    f.fenetre = 0;
    if (doublon(f)) return 0;
    str_ncpy(ctx(), f.nom_code, nom_code, sizeof f.nom_code);
    fonction_enregistrer(f, texte);
    return 1;
}

int32_t fonction_module_ajouter(const char* nom, const char* texte, const char* table_nom_code,
                                const char* nom_code)
{
    (void)table_nom_code;
    const char* n = nom ? nom : "";
    gen_fonction_ligne f{};
    f.module = gen_module_courant;
    f.proprietaire = -1;
    for (size_t pos = 0; n[pos]; ++pos) {
        size_t l = 0;
        if (b2_egal_sans_casse(n + pos, PAR, sizeof PAR - 1)) {
            l = sizeof PAR - 1;
            f.genre = 2;
        } else if (b2_egal_sans_casse(n + pos, DECLENCHEUR, sizeof DECLENCHEUR - 1)) {
            l = sizeof DECLENCHEUR - 1;
            f.genre = 1;
        }
        if (!l) continue;
        f.fenetre = gen_fenetre_courante;
        moities_copier(f, n, pos, l);
        if (n[pos + l]) {
            for (int32_t i = 0, nb = gen_nb(gen_fenetre); i < nb; ++i) {
                gen_fenetre_ligne w = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
                if (w.module == gen_module_courant && std::strcmp(w.nom, f.seconde_partie) == 0) {
                    f.proprietaire = i;
                    break;
                }
            }
        }
        break;
    }
    if (doublon(f)) return 0;
    str_ncpy(ctx(), f.nom_code, nom_code ? nom_code : "", sizeof f.nom_code);
    fonction_enregistrer(f, texte);
    return 1;
}
