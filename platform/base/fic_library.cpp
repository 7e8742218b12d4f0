/*
** platform/base/fic_library.cpp  --  run-time library loading over dlopen
**
** A handful of libraries per run (add-ins, one target library per command,
** the client libraries); each handle is remembered with its path and load
** count so that a handle unloaded twice is caught rather than passed to
** dlclose.
*/
#include "platform/base/fic_lib.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/fic_int.h"

#include <algorithm>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <strings.h>
#include <sys/stat.h>

namespace {

struct chargee {
    std::string chemin;
    int nb = 0;
};

std::map<void*, chargee>& chargees()
{
    static std::map<void*, chargee> m;
    return m;
}

bool existe(const std::string& chemin)
{
    struct stat st;
    return ::stat(chemin.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string dossier_de_cette_bibliotheque()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&fic_load_library), &info) && info.dli_fname) {
        std::string d = fic_dossier_de(fic_normaliser(info.dli_fname));
        return d == "/" ? d : d + "/";
    }
    return fic_dossier_programme();
}

/* The file to hand to dlopen for a name written the design's way. */
std::string resoudre(const char* nom)
{
    std::string n = nom ? nom : "";
    if (n.find('/') == std::string::npos) std::replace(n.begin(), n.end(), '\\', '/');
    if (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".dll") == 0) n.replace(n.size() - 4, 4, ".so");
    if (!n.empty() && n[0] == '/') return n;
    for (const std::string& d : {fic_dossier_programme(), dossier_de_cette_bibliotheque()}) {
        if (existe(d + n)) return d + n;
    }
    /* Let the system's search find packaged client libraries; a relative
    ** path with a folder in it is taken from the working directory. */
    if (n.find('/') != std::string::npos) return fic_normaliser(n.c_str());
    return n;
}

std::string chemin_charge(void* h, const std::string& demande)
{
    link_map* lm = nullptr;
    if (dlinfo(h, RTLD_DI_LINKMAP, &lm) == 0 && lm && lm->l_name && *lm->l_name) return lm->l_name;
    return demande;
}

} // namespace

void* fic_load_library(contexte_module* ctx, const char* nom, const char* const* noms, void** entrees, int nb,
                       hmem* emplacement)
{
    for (int j = 0; j < nb; ++j) entrees[j] = nullptr;
    std::string fichier = resoudre(nom);
    dlerror();
    void* h = dlopen(fichier.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* raison = dlerror();
        raise_erreur_avec_msg(ctx, ERR_LIBRAIRIE, nom ? nom : "", raison ? raison : "");
    }
    for (int i = 0; i < nb; ++i) {
        dlerror();
        void* p = dlsym(h, noms[i]);
        if (!p) {
            std::string raison = std::string("missing entry ") + noms[i];
            dlclose(h);
            for (int j = 0; j < nb; ++j) entrees[j] = nullptr;
            raise_erreur_avec_msg(ctx, ERR_LIBRAIRIE, nom ? nom : "", raison.c_str());
        }
        entrees[i] = p;
    }
    chargee& c = chargees()[h];
    if (c.nb++ == 0) c.chemin = chemin_charge(h, fichier);
    if (emplacement) *emplacement = fic_ref_creer(ctx, c.chemin.c_str());
    return h;
}

void* fic_get_proc_address(contexte_module* ctx, void* bibliotheque, const char* nom)
{
    if (!chargees().count(bibliotheque)) raise_erreur_avec_msg(ctx, ERR_HANDLE, "library");
    dlerror();
    return dlsym(bibliotheque, nom);
}

void fic_unload_library(contexte_module* ctx, void* bibliotheque)
{
    if (!bibliotheque) return;
    auto it = chargees().find(bibliotheque);
    if (it == chargees().end()) raise_erreur_avec_msg(ctx, ERR_HANDLE, "library");
    if (--it->second.nb == 0) chargees().erase(it);
    dlclose(bibliotheque);
}

const char* fic_library_chemin(void* bibliotheque)
{
    auto it = chargees().find(bibliotheque);
    return it == chargees().end() ? "" : it->second.chemin.c_str();
}

void* sys_load_library(contexte_module* ctx, const char* const* liste, int nb, void** entrees)
{
    try {
        erreur_cadre cadre(ctx);
        return fic_load_library(ctx, liste[0], liste + 1, entrees, nb);
    } catch (const erreur_qor&) {
        for (int i = 0; i < nb; ++i) entrees[i] = nullptr;
        return nullptr;
    }
}
