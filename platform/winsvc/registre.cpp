/*
** platform/winsvc/registre.cpp  --  keys, values and open handles of the registry stand-in
**
** The preferences load walks every key once at start (a few hundred keys,
** each enumerated by index) and save them once at the end, so the store is a
** sorted map in memory and the file is read and written whole.  Several
** processes of the user may share the file: a write takes the file's lock,
** reads the file again and applies to it only what this process changed
** since it last read or wrote it, so that no process loses another's keys.
*/
#include "platform/winsvc/registre_int.h"

#include "platform/base/erreur.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* RACINE = "HKEY_CURRENT_USER";

struct etat {
    reg_magasin magasin;
    reg_magasin lu;                          /* the file as last read or written: what changed is the difference */
    bool charge = false;
    bool modifie = false;
    std::map<hcle, std::string> ouvertes;   /* handle -> lower-case path */
    hcle suivante = 1;
    int64_t mtime = -1, taille = -1;        /* of the file when last read or written */
};

etat& e()
{
    static etat s;
    return s;
}

void noter_fichier()
{
    struct stat st;
    if (::stat(registre_chemin_fichier().c_str(), &st) == 0) {
        e().mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        e().taille = int64_t(st.st_size);
    } else {
        e().mtime = e().taille = -1;
    }
}

/* Reads the file on first use, and again when nothing is open, nothing is
** pending and another process changed it. */
void charger()
{
    etat& s = e();
    if (s.charge) {
        if (!s.ouvertes.empty() || s.modifie) return;
        int64_t m = s.mtime, t = s.taille;
        noter_fichier();
        if (m == s.mtime && t == s.taille) return;
    }
    reg_lire_fichier(registre_chemin_fichier(), s.magasin);
    s.charge = true;
    noter_fichier();
    reg_cle& racine = s.magasin[reg_minuscule(RACINE)];
    if (racine.chemin.empty()) racine.chemin = RACINE;
    s.lu = s.magasin;
}

/* The lock of the file's folder (made first when missing), held for one
** read-merge-write and released when it goes; the folder, not the file,
** since the file is replaced on every write. */
class verrou_fichier {
public:
    explicit verrou_fichier(const std::string& chemin)
    {
        size_t k = chemin.rfind('/');
        std::string dossier = k == std::string::npos ? "." : k == 0 ? "/" : chemin.substr(0, k);
        for (size_t i = 1; i <= dossier.size(); ++i)
            if (i == dossier.size() || dossier[i] == '/') ::mkdir(dossier.substr(0, i).c_str(), 0700);
        fd_ = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~verrou_fichier()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    verrou_fichier(const verrou_fichier&) = delete;
    verrou_fichier& operator=(const verrou_fichier&) = delete;

private:
    int fd_ = -1;
};

bool a_des_sous_cles(const reg_magasin& m, const std::string& cle)
{
    std::string prefixe = cle + "\\";
    auto it = m.lower_bound(prefixe);
    return it != m.end() && it->first.compare(0, prefixe.size(), prefixe) == 0;
}

/* Applies to `disque` (the file as it is now) what this process changed
** since `lu` (the file as it last saw it) to reach `courant`. */
void fusionner(reg_magasin& disque, const reg_magasin& lu, const reg_magasin& courant)
{
    for (const auto& [cle, c] : lu) {
        auto it = courant.find(cle);
        if (it == courant.end()) {
            /* Deleted here; kept when another process put keys under it since. */
            if (!a_des_sous_cles(disque, cle)) disque.erase(cle);
            continue;
        }
        auto d = disque.find(cle);
        if (d == disque.end()) continue;
        for (const auto& [nom, v] : c.valeurs)
            if (!it->second.valeurs.count(nom)) d->second.valeurs.erase(nom);
    }
    for (const auto& [cle, c] : courant) {
        auto avant = lu.find(cle);
        reg_cle& d = disque[cle];
        if (d.chemin.empty()) d.chemin = c.chemin;
        for (const auto& [nom, v] : c.valeurs) {
            const reg_valeur* ancienne = nullptr;
            if (avant != lu.end()) {
                auto x = avant->second.valeurs.find(nom);
                if (x != avant->second.valeurs.end()) ancienne = &x->second;
            }
            bool change = !ancienne || ancienne->type != v.type || ancienne->octets != v.octets || ancienne->nom != v.nom;
            if (change) d.valeurs[nom] = v;
        }
    }
}

/* The lower-case path of an open key, or null. */
const std::string* chemin_de(hcle cle)
{
    static const std::string racine = reg_minuscule(RACINE);
    if (cle == REG_HKCU) return &racine;
    auto it = e().ouvertes.find(cle);
    return it == e().ouvertes.end() ? nullptr : &it->second;
}

/* Splits "a\b\\c" into its names; false for an empty name inside. */
bool noms_de(const char* sous_cle, std::vector<std::string>* noms)
{
    noms->clear();
    if (!sous_cle || !*sous_cle) return true;
    std::string s = sous_cle;
    size_t i = 0;
    while (i <= s.size()) {
        size_t j = s.find('\\', i);
        if (j == std::string::npos) j = s.size();
        std::string n = s.substr(i, j - i);
        if (n.empty()) return j == s.size() && !noms->empty();  /* a trailing backslash is fine */
        noms->push_back(n);
        i = j + 1;
    }
    return true;
}

/* Finds (or with `creer` makes) the key `sous_cle` below `parent`. */
int32_t trouver(hcle parent, const char* sous_cle, bool creer, reg_cle** cle)
{
    charger();
    const std::string* p = chemin_de(parent);
    if (!p) return REG_CLE_INVALIDE;
    std::vector<std::string> noms;
    if (!noms_de(sous_cle, &noms)) return REG_PARAMETRE;
    reg_magasin& m = e().magasin;
    reg_cle* c = &m.at(*p);
    for (const std::string& n : noms) {
        std::string chemin = c->chemin + "\\" + n;
        std::string bas = reg_minuscule(chemin);
        auto it = m.find(bas);
        if (it == m.end()) {
            if (!creer) return REG_INTROUVABLE;
            reg_cle nouvelle;
            nouvelle.chemin = chemin;
            it = m.emplace(bas, nouvelle).first;
            e().modifie = true;
        }
        c = &it->second;
    }
    *cle = c;
    return REG_OK;
}

int32_t ouvrir(hcle parent, const char* sous_cle, hcle* cle, bool creer)
{
    if (!cle) return REG_PARAMETRE;
    reg_cle* c = nullptr;
    int32_t r = trouver(parent, sous_cle, creer, &c);
    if (r != REG_OK) return r;
    etat& s = e();
    hcle h = s.suivante++;
    if (s.suivante >= 0x80000000u) s.suivante = 1;
    s.ouvertes[h] = reg_minuscule(c->chemin);
    *cle = h;
    return REG_OK;
}

/* The key of an open handle that is still there (another handle may have
** deleted it). */
reg_cle* cle_ouverte(hcle cle)
{
    charger();
    const std::string* p = chemin_de(cle);
    if (!p) return nullptr;
    auto it = e().magasin.find(*p);
    return it == e().magasin.end() ? nullptr : &it->second;
}

} // namespace

std::string registre_chemin_fichier()
{
    const char* q = std::getenv("QOR_CONFIG_DIR");
    if (q && *q) return std::string(q) + "/registre.txt";
    const char* x = std::getenv("XDG_CONFIG_HOME");
    if (x && *x == '/') return std::string(x) + "/qor/registre.txt";
    std::string maison;
    const char* h = std::getenv("HOME");
    if (h && *h == '/') {
        maison = h;
    } else {
        /* Without HOME (a service, a cron job), the user's home as the system knows it. */
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') maison = pw->pw_dir;
    }
    /* No home at all: no file, rather than one in whatever folder we run in. */
    if (maison.empty()) return std::string();
    return maison + "/.config/qor/registre.txt";
}

int32_t registre_ouvrir_cle(hcle parent, const char* sous_cle, hcle* cle)
{
    return ouvrir(parent, sous_cle, cle, false);
}

int32_t registre_creer_cle(hcle parent, const char* sous_cle, hcle* cle)
{
    return ouvrir(parent, sous_cle, cle, true);
}

int32_t registre_fermer_cle(hcle cle)
{
    if (cle == REG_HKCU) return REG_OK;
    if (!e().ouvertes.erase(cle)) return REG_CLE_INVALIDE;
    return e().ouvertes.empty() ? registre_vider() : REG_OK;
}

int32_t registre_lire_valeur(hcle cle, const char* nom, uint32_t* type, void* donnees, uint32_t* taille)
{
    reg_cle* c = cle_ouverte(cle);
    if (!c) return chemin_de(cle) ? REG_INTROUVABLE : REG_CLE_INVALIDE;
    auto it = c->valeurs.find(reg_minuscule(nom ? nom : ""));
    if (it == c->valeurs.end()) return REG_INTROUVABLE;
    const reg_valeur& v = it->second;
    uint32_t besoin = uint32_t(v.octets.size()) + (v.type == REG_TYPE_SZ ? 1 : 0);
    if (type) *type = v.type;
    if (!donnees) {
        if (taille) *taille = besoin;
        return REG_OK;
    }
    if (!taille) return REG_PARAMETRE;
    if (*taille < besoin) {
        *taille = besoin;
        return REG_PLUS_DE_DONNEES;
    }
    std::memcpy(donnees, v.octets.data(), v.octets.size());
    if (v.type == REG_TYPE_SZ) static_cast<char*>(donnees)[v.octets.size()] = 0;
    *taille = besoin;
    return REG_OK;
}

int32_t registre_ecrire_valeur(hcle cle, const char* nom, uint32_t type, const void* donnees, uint32_t taille)
{
    if (type != REG_TYPE_SZ && type != REG_TYPE_DWORD && type != REG_TYPE_BINAIRE) return REG_PARAMETRE;
    if (type == REG_TYPE_DWORD && taille != 4) return REG_PARAMETRE;
    if (taille && !donnees) return REG_PARAMETRE;
    reg_cle* c = cle_ouverte(cle);
    if (!c) return chemin_de(cle) ? REG_INTROUVABLE : REG_CLE_INVALIDE;
    reg_valeur v;
    v.nom = nom ? nom : "";
    v.type = type;
    v.octets.assign(static_cast<const char*>(donnees), taille);
    if (type == REG_TYPE_SZ) {
        /* A text ends at its first zero byte, given or not. */
        size_t z = v.octets.find('\0');
        if (z != std::string::npos) v.octets.resize(z);
    }
    c->valeurs[reg_minuscule(v.nom)] = v;
    e().modifie = true;
    return REG_OK;
}

int32_t registre_supprimer_valeur(hcle cle, const char* nom)
{
    reg_cle* c = cle_ouverte(cle);
    if (!c) return chemin_de(cle) ? REG_INTROUVABLE : REG_CLE_INVALIDE;
    if (!c->valeurs.erase(reg_minuscule(nom ? nom : ""))) return REG_INTROUVABLE;
    e().modifie = true;
    return REG_OK;
}

int32_t registre_lire_defaut(hcle cle, const char* sous_cle, char* texte, int32_t* taille)
{
    reg_cle* c = nullptr;
    int32_t r = trouver(cle, sous_cle, false, &c);
    if (r != REG_OK) return r;
    std::string t;
    auto it = c->valeurs.find("");
    if (it != c->valeurs.end() && it->second.type == REG_TYPE_SZ) t = it->second.octets;
    int32_t besoin = int32_t(t.size() + 1);
    if (!texte) {
        if (taille) *taille = besoin;
        return REG_OK;
    }
    if (!taille) return REG_PARAMETRE;
    if (*taille < besoin) {
        *taille = besoin;
        return REG_PLUS_DE_DONNEES;
    }
    std::memcpy(texte, t.c_str(), t.size() + 1);
    *taille = besoin;
    return REG_OK;
}

int32_t registre_ecrire_defaut(hcle cle, const char* sous_cle, const char* texte)
{
    reg_cle* c = nullptr;
    int32_t r = trouver(cle, sous_cle, true, &c);
    if (r != REG_OK) return r;
    reg_valeur v;
    v.type = REG_TYPE_SZ;
    v.octets = texte ? texte : "";
    c->valeurs[""] = v;
    e().modifie = true;
    return REG_OK;
}

int32_t registre_enum_cle(hcle cle, uint32_t index, char* nom, uint32_t taille)
{
    reg_cle* c = cle_ouverte(cle);
    if (!c) return chemin_de(cle) ? REG_INTROUVABLE : REG_CLE_INVALIDE;
    std::string prefixe = reg_minuscule(c->chemin) + "\\";
    /* The map is sorted by lower-case path, so the direct sub-keys come in
    ** name order; deeper keys between them are skipped. */
    uint32_t i = 0;
    for (auto it = e().magasin.lower_bound(prefixe); it != e().magasin.end(); ++it) {
        if (it->first.compare(0, prefixe.size(), prefixe) != 0) break;
        if (it->first.find('\\', prefixe.size()) != std::string::npos) continue;
        if (i++ < index) continue;
        std::string n = it->second.chemin.substr(prefixe.size());
        if (!nom || taille < n.size() + 1) return REG_PLUS_DE_DONNEES;
        std::memcpy(nom, n.c_str(), n.size() + 1);
        return REG_OK;
    }
    return REG_PLUS_D_ELEMENTS;
}

int32_t registre_supprimer_cle(hcle cle, const char* sous_cle)
{
    if (!sous_cle || !*sous_cle) return REG_PARAMETRE;
    reg_cle* c = nullptr;
    int32_t r = trouver(cle, sous_cle, false, &c);
    if (r != REG_OK) return r;
    std::string bas = reg_minuscule(c->chemin);
    std::string prefixe = bas + "\\";
    auto suite = e().magasin.lower_bound(prefixe);
    if (suite != e().magasin.end() && suite->first.compare(0, prefixe.size(), prefixe) == 0) return REG_ACCES_REFUSE;
    e().magasin.erase(bas);
    e().modifie = true;
    return REG_OK;
}

int32_t registre_vider()
{
    etat& s = e();
    if (!s.modifie) return REG_OK;
    std::string chemin = registre_chemin_fichier();
    if (chemin.empty()) {
        err_print(nullptr, "registry: no home folder to keep it in\n");
        return REG_ECRITURE;
    }
    try {
        verrou_fichier verrou(chemin);
        reg_magasin disque;
        reg_lire_fichier(chemin, disque);
        fusionner(disque, s.lu, s.magasin);
        reg_cle& racine = disque[reg_minuscule(RACINE)];
        if (racine.chemin.empty()) racine.chemin = RACINE;
        reg_ecrire_fichier(chemin, disque);
        s.magasin = std::move(disque);
        s.lu = s.magasin;
    } catch (const erreur_qor& err) {
        err_print(nullptr, "registry: %s could not be written: %s\n", err.a.c_str(), err.b.c_str());
        return REG_ECRITURE;
    }
    s.modifie = false;
    noter_fichier();
    return REG_OK;
}

void registre_oublier()
{
    etat& s = e();
    s.magasin.clear();
    s.lu.clear();
    s.ouvertes.clear();
    s.charge = false;
    s.modifie = false;
}
