/*
** platform/base/fic_dlg.cpp  --  file choosers: the GUI's hook and the scripted headless chooser
**
** The headless half of the base library never shows a dialog.  Until the GUI
** installs its chooser, every question is answered from a queue that tests
** (and command-line runs) fill in advance; an empty queue answers "cancelled",
** so a run without a display can never hang on a question.  Every chooser
** opens in the working directory the user chose unless the caller proposes
** a path of its own; the process's current directory is never touched.
*/
#include "platform/base/fic_int.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"

#include <deque>

namespace {

struct reponse {
    bool choisi;
    std::string chemin;
    int32_t index_type;
};

struct script {
    std::deque<reponse> file;
    fic_choix derniere;
};

script& le_script()
{
    static script s;
    return s;
}

fic_selecteur& selecteur()
{
    static fic_selecteur s;
    return s;
}

std::string& dossier_travail()
{
    static std::string d;
    return d;
}

/* A proposed name with a folder of its own keeps it; a bare name, or none,
** starts in the working directory while that folder can still be read. */
std::string depart_calculer(contexte_module* ctx, const std::string& propose)
{
    if (!propose.empty() && propose[0] == '/') return propose;
    const std::string& d = dossier_travail();
    if (d.empty() || !fic_valid_working_dir(ctx, d.c_str())) return propose;
    if (propose.empty()) return d;
    return d + (d.back() == '/' ? "" : "/") + propose;
}

bool repondre_du_script(fic_choix& q)
{
    script& s = le_script();
    s.derniere = q;
    if (s.file.empty()) return false;
    reponse r = s.file.front();
    s.file.pop_front();
    if (!r.choisi) return false;
    q.chemin = r.chemin;
    q.index_type = r.index_type;
    return true;
}

bool demander(fic_choix& q)
{
    return selecteur() ? selecteur()(q) : repondre_du_script(q);
}

int rendre(contexte_module* ctx, fic_choix& q, hmem* ref, int32_t* index_type)
{
    q.depart = depart_calculer(ctx, q.nom_propose);
    if (!demander(q) || q.chemin.empty()) return 0;
    if (index_type) *index_type = q.index_type;
    if (ref && *ref) fic_set_nom(ctx, *ref, q.chemin.c_str());
    else if (ref) *ref = fic_ref_creer(ctx, q.chemin.c_str());
    return 1;
}

} // namespace

void fic_set_working_dir(contexte_module*, const char* chemin)
{
    dossier_travail() = chemin ? chemin : "";
}

std::string fic_get_working_dir(contexte_module*)
{
    return dossier_travail();
}

void fic_set_selecteur(fic_selecteur s)
{
    selecteur() = std::move(s);
}

void fic_script_ajouter(const char* chemin, int32_t index_type)
{
    le_script().file.push_back({chemin != nullptr, chemin ? chemin : "", index_type});
}

void fic_script_vider()
{
    le_script().file.clear();
}

size_t fic_script_restant()
{
    return le_script().file.size();
}

const fic_choix& fic_script_derniere_demande()
{
    return le_script().derniere;
}

fic_attr* file_allouer_fic_attr(contexte_module*)
{
    return new fic_attr;
}

fic_attr* fic_charger_attr2(contexte_module* ctx, void* module, uint32_t liste)
{
    auto attr = new fic_attr;
    uint32_t nb = sys_get_str_nb2(ctx, module, liste);
    if (nb < 3) return attr;
    std::vector<std::string> e(nb);
    for (uint32_t i = 0; i < nb; ++i) {
        char buf[256];
        sys_get_str_ind2(ctx, module, buf, sizeof buf, liste, i);
        e[i] = buf;
    }
    std::vector<std::string> extensions;
    for (size_t i = 0; i <= e[2].size();) {
        size_t j = e[2].find(';', i);
        if (j == std::string::npos) j = e[2].size();
        if (j > i) extensions.push_back(e[2].substr(i, j - i));
        i = j + 1;
    }
    size_t nb_textes = nb - 3;
    if (nb_textes > 1 && nb_textes == extensions.size()) {
        for (size_t k = 0; k < nb_textes; ++k) attr->types.push_back({e[0], e[1], extensions[k], e[3 + k]});
    } else {
        attr->types.push_back({e[0], e[1], e[2], nb_textes ? e[3] : std::string()});
    }
    return attr;
}

void file_append_fic_attr(contexte_module* ctx, fic_attr* attr, const char* type, const char* createur,
                          const char* extensions, const char* description)
{
    if (!attr) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "file_append_fic_attr: no list");
    attr->types.push_back({type ? type : "", createur ? createur : "", extensions ? extensions : "",
                           description ? description : ""});
}

void file_liberer_fic_attr(contexte_module*, fic_attr* attr)
{
    delete attr;
}

int fic_dlg_ouvrir2(contexte_module* ctx, void* parent, hmem* ref, const char* titre, const fic_attr* types,
                    int32_t* index_type)
{
    fic_choix q;
    q.genre = FIC_CHOIX_OUVRIR;
    q.parent = parent;
    q.titre = titre ? titre : "";
    if (ref && *ref) q.nom_propose = fic_nom(ctx, *ref);
    q.types = types;
    q.index_type = index_type ? *index_type : -1;
    return rendre(ctx, q, ref, index_type);
}

int fic_dlg_sauver2(contexte_module* ctx, void* parent, hmem* ref, const char* titre, const char* nom_propose,
                    const fic_attr* types, int32_t* index_type)
{
    fic_choix q;
    q.genre = FIC_CHOIX_SAUVER;
    q.parent = parent;
    q.titre = titre ? titre : "";
    if (nom_propose) q.nom_propose = nom_propose;
    else if (ref && *ref) q.nom_propose = fic_nom(ctx, *ref);
    q.types = types;
    q.index_type = index_type ? *index_type : -1;
    return rendre(ctx, q, ref, index_type);
}

int fic_dlg_select_dir(contexte_module* ctx, void* parent, hmem* ref, const char* titre, const char* dossier_propose)
{
    fic_choix q;
    q.genre = FIC_CHOIX_DOSSIER;
    q.parent = parent;
    q.titre = titre ? titre : "";
    if (dossier_propose) q.nom_propose = dossier_propose;
    return rendre(ctx, q, ref, nullptr);
}
