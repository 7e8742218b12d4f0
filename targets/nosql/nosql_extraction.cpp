/*
** targets/nosql/nosql_extraction.cpp  --  the Cassandra converter behind "build a database extraction file"
**
** For Cassandra the host's command that would write extraction scripts
** runs this instead: the user picks the column-families file, the columns
** file beside it is found by name, and the converted extraction file is
** saved where the user says.  Nothing is written when the keyspace is not
** described or a file is refused; a refused line is named with its number.
**
** Interface (nosql_int.h):  gen_from_nosql_extract_file
** Calls:  nosql_convertisseur, the file choosers, dlg_alerte2
*/
#include "targets/nosql/nosql_conversion.h"
#include "targets/nosql/nosql_int.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "repository/api/bd_progress_ihm.h"

#include <functional>

namespace {

constexpr uint32_t LISTE_TEXTES = 21691, TYPES_FAMILLES = 3029, TYPES_TEXTE = 3025;
enum : uint32_t { T_TITRE_FAMILLES = 0, T_NOM_PROPOSE = 1, T_SANS_COLONNES = 2, T_TITRE_SAUVER = 3, T_REUSSI = 4,
                  T_SANS_KEYSPACE = 5, T_LIGNE_LONGUE = 6 };

std::string texte(cible_descripteur* d, uint32_t entree)
{
    char t[512] = {};
    sys_get_str_ind2(d->ctx, d->lib_handle, t, sizeof t, LISTE_TEXTES, entree);
    return t;
}

void alerte(cible_descripteur* d, const std::string& t, int style)
{
    dlg_alerte2(d->ctx, "", t.c_str(), style, BOUTONS_OK, 1);
}

/* Every line of a file through `ligne`; 0 read whole, 1 not opened, 2 a line refused. */
int lire(cible_descripteur* d, const std::string& chemin, const std::function<bool(std::string_view)>& ligne)
{
    es_flux flux{};
    if (es_ouvrir2(d->ctx, nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin.c_str(), nullptr) != 0) return 1;
    a_la_sortie fermer([&] { es_abandonner(d->ctx, &flux); });
    std::string l;
    while (es_lire_ligne(d->ctx, &flux, &l) == 0)
        if (!ligne(l)) return 2;
    return 0;
}

void ligne_refusee(cible_descripteur* d, uint32_t no, const std::string& chemin)
{
    std::string t = texte(d, T_LIGNE_LONGUE);
    for (auto [marque, valeur] : {std::pair<const char*, std::string>{"^0", std::to_string(no)}, {"^1", chemin}}) {
        size_t p = t.find(marque);
        if (p != std::string::npos) t.replace(p, 2, valeur);
    }
    alerte(d, t, ALERTE_ERREUR);
}

}  // namespace

void gen_from_nosql_extract_file(cible_descripteur* d)
{
    contexte_module* ctx = d->ctx;
    nosql_descripteur* nd = nosql_de(d);
    fic_attr* types = fic_charger_attr2(ctx, d->lib_handle, TYPES_FAMILLES);
    a_la_sortie liberer([&] { fic_liberer_attr(ctx, types); });
    hmem ref = 0;
    std::string titre = texte(d, T_TITRE_FAMILLES);
    if (!fic_dlg_ouvrir2(ctx, nullptr, &ref, titre.c_str(), types, nullptr)) return;
    std::string familles = fic_nom(ctx, ref);
    mm_decr_refc(ctx, ref);

    nosql_convertisseur c(ctx, nd->nosql_keyspace, str_fin_ligne());
    int r = lire(d, familles, [&](std::string_view l) { return c.famille(l); });
    if (r == 1) return;
    if (r == 2) return ligne_refusee(d, c.ligne(), familles);
    if (c.tables() == 0) return alerte(d, texte(d, T_SANS_KEYSPACE), ALERTE_INFO);

    std::string colonnes = nosql_colonnes_fichier(familles);
    r = lire(d, colonnes, [&](std::string_view l) { return c.colonne(l); });
    if (r == 1) return alerte(d, texte(d, T_SANS_COLONNES), ALERTE_ATTENTION);
    if (r == 2) return ligne_refusee(d, c.ligne(), colonnes);
    c.finir();

    fic_attr* texte_types = fic_charger_attr2(ctx, nullptr, TYPES_TEXTE);
    a_la_sortie liberer_texte([&] { fic_liberer_attr(ctx, texte_types); });
    hmem sortie = 0;
    titre = texte(d, T_TITRE_SAUVER);
    std::string propose = texte(d, T_NOM_PROPOSE);
    /* A cancelled save writes nothing and reports nothing: the user changed his mind. */
    if (!fic_dlg_sauver2(ctx, nullptr, &sortie, titre.c_str(), propose.c_str(), texte_types, nullptr)) return;
    std::string chemin = fic_nom(ctx, sortie);
    mm_decr_refc(ctx, sortie);
    {
        es_flux flux{};
        if (es_ouvrir2(ctx, nullptr, &flux, ES_FICHIER, 0, chemin.c_str(), nullptr) != 0) return;
        a_la_sortie abandonner([&] {
            if (es_est_ouvert(&flux)) es_abandonner(ctx, &flux);
        });
        bd_curseur_attente_debut(ctx);
        a_la_sortie attente([&] { bd_curseur_attente_fin(ctx); });
        es_ecrire(ctx, &flux, c.texte().data(), c.texte().size());
        /* The text reaches the disk as the file closes; a failure there was
        ** shown by the close and left the older file: nothing was converted. */
        if (es_fermer2(ctx, &flux) == ES_ECHEC) return;
    }
    alerte(d, texte(d, T_REUSSI), ALERTE_ATTENTION);
}
