/*
** platform/winsvc/registre.cpp  --  keys, values and open handles of the registry stand-in
**
** The preferences load walks every key once at start (a few hundred keys,
** each enumerated by index) and save them once at the end, so the store is a
** sorted map in memory and the file is read and written whole.
*/
#include "platform/winsvc/registre_int.h"

#include "platform/base/erreur.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr const char* RACINE = "HKEY_CURRENT_USER";

struct etat {
    reg_magasin magasin;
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
    const char* h = std::getenv("HOME");
    return std::string(h && *h ? h : ".") + "/.config/qor/registre.txt";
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
    try {
        reg_ecrire_fichier(registre_chemin_fichier(), s.magasin);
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
    s.ouvertes.clear();
    s.charge = false;
    s.modifie = false;
}
