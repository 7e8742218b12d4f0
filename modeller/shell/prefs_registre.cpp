/*
** modeller/shell/prefs_registre.cpp  --  the preferences in the registry: loaded at start, written at quit
**
** Each preference is a sub-key below HKEY_CURRENT_USER\SOFTWARE\VELQUOR\QOR
** named by its value name; its default value is "<number>;<text>" (the
** character after the digits is the separator, whatever it is).  A key that
** cannot be read, or whose value is made of digits only, is skipped and the
** walk goes on: one damaged key must not lose the others.  The password
** preference is loaded and written only as a hash; a typed password found
** in the registry is dropped and its value blanked.
**
** Interface (prefs.h):  prefs_charger, prefs_sauver, prefs_cle_registre,
**                       registre_cles_parcourir
*/
#include "modeller/shell/prefs.h"
#include "modeller/shell/prefs_int.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/vec.h"
#include "platform/winsvc/registre.h"
#include "repository/api/bd.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/* 1 when the text is one of the repository's password hashes. */
bool est_empreinte(const char* texte)
{
    contexte_module* ctx = qor_ctx();
    size_t n = std::strlen(texte) + 1;
    hmem h = mm_alloc(ctx, tag4("pfmp"), n, 0);
    std::memcpy(mm_ptr(ctx, h), texte, n);
    bool oui = code_est_empreinte(ctx, h) != 0;
    mm_decr_refc(ctx, h);
    return oui;
}

std::string nom_valeur(uint32_t numero)
{
    if (numero < 10000) return shell::liste(LISTE_PREFS_NOMS, numero);
    return shell::liste(prefs_descripteur.liste_valeurs, numero - 10000);
}

int charger_cle(uint32_t cle, void*)
{
    /* Only a text value ends with a zero: any other kind a hand-edited file
    ** gives the key is skipped, like a value that cannot be read. */
    std::vector<char> tampon(260);
    uint32_t taille = uint32_t(tampon.size()), type = 0;
    int32_t r = registre_lire_valeur(cle, "", &type, tampon.data(), &taille);
    while (r == REG_PLUS_DE_DONNEES) {
        tampon.resize(taille);
        r = registre_lire_valeur(cle, "", &type, tampon.data(), &taille);
    }
    if (r != REG_OK || type != REG_TYPE_SZ || !tampon[0]) return 0;
    const char* p = tampon.data();
    while (*p >= '0' && *p <= '9') ++p;
    if (p == tampon.data() || !*p) return 0;
    uint32_t numero = 0;
    if (str_to_udint(qor_ctx(), &numero, std::string(static_cast<const char*>(tampon.data()), p).c_str())) return 0;
    const char* valeur = str_next(qor_ctx(), p);
    if (numero == PREF_MOT_DE_PASSE && *valeur && !est_empreinte(valeur)) {
        registre_ecrire_valeur(cle, "", REG_TYPE_SZ, "", 1);
        return 0;
    }
    if (prefs_ecrire(PREF_TEXTE, numero, valeur, 1) == PREFS_INCONNU) registre_ecrire_valeur(cle, "", REG_TYPE_SZ, "", 1);
    return 0;
}

}  // namespace

int32_t prefs_cle_registre(char* tampon, size_t taille)
{
    std::string parties[3] = {shell::liste(LISTE_REGISTRE, 0), shell::liste(prefs_descripteur.liste_noms, 2),
                              shell::liste(prefs_descripteur.liste_noms, 3)};
    std::string cle;
    for (int i = 0; i < 3; ++i) {
        std::string suite = (i ? "\\" : "") + parties[i];
        if (cle.size() + suite.size() + 1 > taille) return PREFS_CLE_LONGUE;
        cle += suite;
    }
    std::memcpy(tampon, cle.c_str(), cle.size() + 1);
    return PREFS_OK;
}

int32_t registre_cles_parcourir(uint32_t cle, registre_visiteur rappel, void* donnees, int)
{
    if (int r = rappel(cle, donnees)) return r;
    char nom[262];
    for (uint32_t i = 0;; ++i) {
        int32_t r = registre_enum_cle(cle, i, nom, sizeof nom);
        if (r == REG_PLUS_D_ELEMENTS) return 0;
        if (r != REG_OK) return r;
        hcle sous = 0;
        if (registre_ouvrir_cle(cle, nom, &sous) != REG_OK) continue;
        int32_t reponse = registre_cles_parcourir(sous, rappel, donnees, 0);
        registre_fermer_cle(sous);
        if (reponse) return reponse;
    }
}

void prefs_charger()
{
    prefs_magasin* m = prefs_magasin_courant();
    if (!m) return;
    char chemin[260];
    if (prefs_cle_registre(chemin, sizeof chemin) == PREFS_OK) {
        hcle cle = 0;
        if (registre_ouvrir_cle(REG_HKCU, chemin, &cle) == REG_OK) {
            registre_cles_parcourir(cle, &charger_cle, nullptr, 0);
            registre_fermer_cle(cle);
        }
    }
    m->charge = 1;
    /* The option pages' callbacks go on the entries just loaded, for the next new diagram. */
    options_preferences_installer();
}

int32_t prefs_sauver()
{
    prefs_magasin* m = prefs_magasin_courant();
    if (!m) return 0;
    contexte_module* ctx = qor_ctx();
    char chemin[260];
    if (prefs_cle_registre(chemin, sizeof chemin) != PREFS_OK) return PREFS_CLE_LONGUE;
    hcle cle = 0;
    int32_t r = registre_creer_cle(REG_HKCU, chemin, &cle);
    for (uint32_t i = 0; r == REG_OK && i < prefs_nb(); ++i) {
        prefs_entree e = *static_cast<const prefs_entree*>(vec_get_ptr(ctx, m->entrees, i));
        std::string nom = nom_valeur(e.numero);
        if (nom.empty() || (!e.valeur && !(e.flags & PREF_ECRIRE_SANS_VALEUR))) continue;
        const char* texte = prefs_texte(&e);
        if (e.numero == PREF_MOT_DE_PASSE && texte && *texte && !est_empreinte(texte)) continue;
        std::string ligne = std::to_string(e.numero) + ";" + (texte ? texte : "");
        int32_t w = registre_ecrire_defaut(cle, nom.c_str(), ligne.c_str());
        if (w != REG_OK) r = w;
    }
    if (cle) {
        int32_t f = registre_fermer_cle(cle);
        if (r == REG_OK) r = f;
    }
    if (r != REG_OK) {
        std::string format = shell::liste(LISTE_MESSAGES, MSG_REGISTRE_ECRITURE);
        std::string fichier = registre_chemin_fichier();
        message_montrer(str_fmt_texte(ctx, format.c_str(), fichier.c_str()));
    }
    return r;
}
