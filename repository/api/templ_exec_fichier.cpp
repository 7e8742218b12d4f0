/*
** repository/api/templ_exec_fichier.cpp  --  FILE: a declaration's text diverted into a file of its own
**
** The file's name comes from the template and from model data (a table's
** name, say), so it is taken only as a path relative to the output folder
** the user chose: an absolute path, a drive, a ".." step, or a symbolic link
** that leads out of the folder is refused with an error that names the
** template and the path, and nothing is written.
** The folder it lands in is created when missing; a file that cannot be
** opened loses its text, as a full disk would, and the run goes on.
**
** Interface (templ_exec_int.h):  templ_fichier
** Calls:  fic_path_name_get, fic_path_name_get_ref2, fic_get_parent_dir,
**         fic_dir_creer, es_ouvrir2, es_fermer2, templ_ecrire
*/
#include "repository/api/templ_exec_int.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

/* A relative path that stays below its folder: no root, no drive, no ".." step. */
bool relatif_sur(const std::string& nom)
{
    if (nom.empty() || nom.find('\0') != std::string::npos) return false;
    if (nom[0] == '/' || nom[0] == '\\' || nom[0] == '~') return false;
    if (nom.size() >= 2 && nom[1] == ':') return false;
    size_t debut = 0;
    while (debut <= nom.size()) {
        size_t fin = nom.find_first_of("/\\", debut);
        if (fin == std::string::npos) fin = nom.size();
        if (nom.compare(debut, fin - debut, "..") == 0) return false;
        debut = fin + 1;
    }
    return true;
}

std::string normalise(contexte_module* ctx, const std::string& chemin)
{
    std::vector<char> t(PATH_MAX + 1);
    if (!fic_path_name_get(ctx, chemin.c_str(), t.data(), t.size())) return {};
    return t.data();
}

/* Where a path leads: its existing part with every symbolic link followed,
** then the rest as written; "" when it cannot be told. */
std::string resolu(const std::string& chemin)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(chemin), ec);
    return ec ? std::string() : p.string();
}

bool dedans(const std::string& chemin, std::string racine)
{
    if (racine.empty() || chemin.empty()) return false;
    if (racine.back() != '/') racine += '/';
    return chemin.size() > racine.size() && chemin.compare(0, racine.size(), racine) == 0;
}

/* The full path of the file inside the output folder, or "" when it lies
** outside: as written, and where its links lead, so that a symbolic link
** inside the folder cannot take the file out of it. */
std::string chemin_sur(contexte_module* ctx, const char* dossier, const std::string& nom)
{
    if (!dossier || !*dossier || !relatif_sur(nom)) return {};
    std::string racine = normalise(ctx, dossier);
    if (racine.empty()) return {};
    if (racine.back() != '/') racine += '/';
    std::string chemin = normalise(ctx, racine + nom);
    if (!dedans(chemin, racine)) return {};
    if (!dedans(resolu(chemin), resolu(racine))) return {};
    return chemin;
}

void creer_dossier(contexte_module* ctx, hmem ref)
{
    if (fic_existe(ctx, ref)) return;
    hmem parent = 0;
    try {
        erreur_cadre cadre(ctx);
        if (fic_get_parent_dir(ctx, ref, &parent)) fic_dir_creer(ctx, parent);
    } catch (const erreur_qor&) {
        /* A folder that cannot be made shows as a file that cannot be opened. */
    }
    if (parent) mm_decr_refc(ctx, parent);
}

} // namespace

templ_resultat templ_fichier(templ_exec_ctx& x, mbd_rec rec, const templ_decl& d, templ_resultat r, ii* occ)
{
    templ_resultat n = templ_evaluer(x, d.fichier, occ, nullptr);
    std::string nom = templ_res_texte_complet(x, n);
    templ_res_liberer(x, n);
    if (nom.empty()) return r;
    std::string chemin = chemin_sur(x.ctx, x.templ->dossier_sortie, nom);
    if (chemin.empty())
        templ_exec_erreur(x, TEMPL_ERR_FICHIER, static_cast<const char*>(mbd_get_ptr2(x.ctx, x.ensemble, rec, MBD_NOM)),
                          nom.c_str());
    hmem ref = 0;
    if (fic_path_name_get_ref2(x.ctx, chemin.c_str(), &ref)) {
        creer_dossier(x.ctx, ref);
        mm_decr_refc(x.ctx, ref);
    }
    es_flux f{};
    if (es_ouvrir2(x.ctx, nullptr, &f, ES_FICHIER, ES_F_FICHIER, chemin.c_str(), nullptr) == 0) {
        a_la_sortie abandon([&] { es_abandonner(x.ctx, &f); });
        int32_t marge = x.marge, colonne = x.colonne;
        templ_ecrire(x, &f, r);
        x.marge = marge;
        x.colonne = colonne;
        es_fermer2(x.ctx, &f);
    }
    templ_res_liberer(x, r);
    return templ_res_texte(x, nom);
}
