/*
** modeller/tools/names/abreviations.cpp  --  the abbreviation dictionary of a coded-names run: loading it, using it
**
** The dictionary's file is remembered as a preference, so a run starts with
** the one the user chose last.  A file that cannot be used says so once and
** leaves the dictionary loaded before it in place; a refused content also
** forgets the preference, so that the next run does not complain again.
** Lookups replace a word, or the longest leading phrase of a text, by its
** abbreviation; texts live in 241-byte buffers.
**
** Interface (noms_codes_int.h):  abreviations_charger, abreviation_chercher,
**                                abreviation_expression_remplacer, car_delimiteur_est
** Calls:      abreviations_lire.cpp, modeller/shell (preferences, messages), platform/base
*/
#include "modeller/tools/names/noms_codes_int.h"

#include "modeller/shell/messages.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/str.h"

#include <cstring>
#include <filesystem>

namespace {

/* The byte length of the UTF-8 character at `p` (1 for a stray byte). */
size_t longueur_car(const char* p)
{
    unsigned char c = static_cast<unsigned char>(*p);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
}

void refuser(const std::string& chemin)
{
    message_montrer(message_texte(LISTE_NC_MESSAGES, NC_MSG_DICO_INUTILISABLE, chemin.c_str()));
}

/* Every place of `motif` in `texte`, letter case ignored, replaced by `par`. */
std::string remplacer_sans_casse(contexte_module* ctx, const std::string& texte, const char* motif, const char* par)
{
    std::string sortie;
    size_t n = std::strlen(motif);
    const char* debut = texte.c_str();
    const char* p = debut;
    while (n && *p) {
        const char* trouve = str_str2(ctx, p, motif, 0);
        if (!trouve) break;
        sortie.append(p, size_t(trouve - p));
        sortie += par;
        p = trouve + n;
    }
    sortie += p;
    return sortie;
}

}  // namespace

int car_delimiteur_est(const char* position, const char* delimiteurs)
{
    if (!position || !*position || !delimiteurs) return 0;
    size_t n = longueur_car(position);
    for (const char* d = delimiteurs; *d; d += longueur_car(d))
        if (longueur_car(d) == n && std::memcmp(d, position, n) == 0) return 1;
    return 0;
}

int abreviations_charger(noms_codes_ctx* r, int flags)
{
    contexte_module* ctx = qor_ctx();
    char chemin[1024] = {};
    bool demander = (flags & NC_DEMANDER) != 0;
    if (!demander) {
        if (prefs_lire(PREF_TEXTE, PREF_NC_DICO, chemin, sizeof chemin) != PREFS_OK) return 1;
        std::error_code ec;
        if (!*chemin || !std::filesystem::is_regular_file(chemin, ec)) {
            refuser(chemin);
            return 1;
        }
    }
    fic_attr* types = fic_charger_attr2(ctx, nullptr, LISTE_NC_TYPES_DICO);
    es_flux flux{};
    int ouvert = es_ouvrir_avec_fa2(ctx, nullptr, &flux, ES_FICHIER, ES_F_LIRE, demander ? nullptr : chemin,
                                    nullptr, types);
    fic_liberer_attr(ctx, types);
    if (ouvert == ERR_ANNULE) return 1;
    if (ouvert != 0) {
        message_montrer(liste_texte(LISTE_NC_MESSAGES, NC_MSG_DICO_ERREUR));
        return ouvert;
    }
    std::string nom = es_get_nom(&flux);
    std::vector<abrev_ligne> lignes;
    std::string separateur;
    int lu = ABREV_INVALIDE;
    {
        erreur_cadre cadre(ctx);
        try {
            lu = abreviations_analyser(ctx, &flux, &lignes, &separateur);
            on_error_pop(ctx, &cadre);
        } catch (const erreur_qor&) {
            /* A file that cannot be read to its end is refused like a malformed one. */
            cadre.remettre();
            lu = ABREV_INVALIDE;
        }
    }
    es_abandonner(ctx, &flux);
    if (lu != ABREV_LU) {
        if (!separateur.empty())
            message_montrer(message_texte(LISTE_NC_MESSAGES, NC_MSG_SEPARATEUR, separateur.c_str()));
        refuser(nom);
        prefs_supprimer(PREF_NC_DICO);
        return lu == ABREV_INVALIDE ? -1 : 0;
    }
    abreviations_trier(&lignes);
    r->dico = std::move(lignes);
    r->dico_chemin = nom;
    prefs_ecrire(PREF_TEXTE, PREF_NC_DICO, nom.c_str(), 1);
    return 0;
}

int abreviation_chercher(const noms_codes_ctx* r, char* texte)
{
    const abrev_ligne* l = abreviation_trouver(qor_ctx(), r->dico, texte);
    if (!l) return 2;
    str_ncpy(qor_ctx(), texte, l->abrev, NC_TEXTE_MAX + 1);
    return 0;
}

void abreviation_expression_remplacer(const noms_codes_ctx* r, char* texte, const char* delimiteurs)
{
    contexte_module* ctx = qor_ctx();
    if (r->dico.empty() || !*texte) return;
    std::string copie = texte;
    /* The leading phrases that end before a delimiter, longest first; the
    ** first character never ends one, nor does the whole text. */
    std::vector<size_t> fins;
    for (size_t i = longueur_car(texte); i < copie.size(); i += longueur_car(texte + i))
        if (car_delimiteur_est(texte + i, delimiteurs)) fins.push_back(i);
    for (auto it = fins.rbegin(); it != fins.rend(); ++it) {
        std::string phrase = copie.substr(0, *it);
        const abrev_ligne* l = abreviation_trouver(ctx, r->dico, phrase.c_str());
        if (!l) continue;
        char cle[80] = {};
        str_ncpy(ctx, cle, phrase.c_str(), sizeof cle);
        std::string nouveau = remplacer_sans_casse(ctx, copie, cle, l->abrev);
        str_ncpy(ctx, texte, nouveau.c_str(), NC_TEXTE_MAX + 1);
        return;
    }
}
