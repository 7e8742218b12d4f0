/*
** platform/winsvc/registre_fichier.cpp  --  the registry stand-in's file: text, one typed value a line
**
**   # qor registry 1
**   K <TAB> HKEY_CURRENT_USER\SOFTWARE\VELQUOR\QOR\Grid\x axis
**   V <TAB> HKEY_CURRENT_USER\SOFTWARE\VELQUOR\QOR\Grid\x axis <TAB> <name> <TAB> SZ <TAB> 33;10
**   V <TAB> ...key... <TAB> Count <TAB> DWORD <TAB> 10
**   V <TAB> ...key... <TAB> Data <TAB> BINARY <TAB> 0a0b0c
**
** Every key has a K line (keys may be empty); a value's name is empty for the
** default value.  In paths, names and texts, "%" and the bytes below 0x20
** (tab and line ends among them) are written "%XX", so any text comes back
** whole and a person can still read and edit the file.  A few hundred
** preferences: the file is read and written whole.
*/
#include "platform/winsvc/registre_int.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"

#include "platform/base/endian.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr const char* ENTETE = "# qor registry 1";

std::string echapper(const std::string& s)
{
    std::string r;
    for (unsigned char c : s) {
        if (c < 0x20 || c == '%' || c == 0x7F) {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            r += b;
        } else {
            r += char(c);
        }
    }
    return r;
}

int hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool desechapper(const std::string& s, std::string* r)
{
    r->clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            *r += s[i];
            continue;
        }
        int a = i + 1 < s.size() ? hex(s[i + 1]) : -1, b = i + 2 < s.size() ? hex(s[i + 2]) : -1;
        if (a < 0 || b < 0) return false;
        *r += char(a * 16 + b);
        i += 2;
    }
    return true;
}

std::vector<std::string> champs(const std::string& ligne)
{
    std::vector<std::string> r;
    size_t i = 0;
    for (;;) {
        size_t j = ligne.find('\t', i);
        r.push_back(ligne.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return r;
}

/* The key of a path, made with every missing key above it (a file edited by
** hand may name only the keys that hold values). */
reg_cle& cle_de(reg_magasin& m, const std::string& chemin)
{
    for (size_t k = chemin.find('\\'); k != std::string::npos; k = chemin.find('\\', k + 1)) {
        reg_cle& parent = m[reg_minuscule(chemin.substr(0, k))];
        if (parent.chemin.empty()) parent.chemin = chemin.substr(0, k);
    }
    reg_cle& c = m[reg_minuscule(chemin)];
    if (c.chemin.empty()) c.chemin = chemin;
    return c;
}

bool lire_ligne(const std::string& ligne, reg_magasin& m)
{
    std::vector<std::string> f = champs(ligne);
    std::string chemin, nom, texte;
    if (f[0] == "K" && f.size() == 2) {
        if (!desechapper(f[1], &chemin) || chemin.empty()) return false;
        cle_de(m, chemin);
        return true;
    }
    if (f[0] != "V" || f.size() != 5) return false;
    if (!desechapper(f[1], &chemin) || chemin.empty() || !desechapper(f[2], &nom)) return false;
    reg_valeur v;
    v.nom = nom;
    if (f[3] == "SZ") {
        v.type = REG_TYPE_SZ;
        if (!desechapper(f[4], &v.octets)) return false;
    } else if (f[3] == "DWORD") {
        char* fin = nullptr;
        unsigned long n = std::strtoul(f[4].c_str(), &fin, 10);
        if (f[4].empty() || *fin || n > 0xFFFFFFFFul) return false;
        v.type = REG_TYPE_DWORD;
        uint8_t w[4];
        ecrire_le32(w, uint32_t(n));
        v.octets.assign(reinterpret_cast<const char*>(w), 4);
    } else if (f[3] == "BINARY") {
        if (f[4].size() % 2) return false;
        v.type = REG_TYPE_BINAIRE;
        for (size_t i = 0; i < f[4].size(); i += 2) {
            int a = hex(f[4][i]), b = hex(f[4][i + 1]);
            if (a < 0 || b < 0) return false;
            v.octets += char(a * 16 + b);
        }
    } else {
        return false;
    }
    cle_de(m, chemin).valeurs[reg_minuscule(nom)] = v;
    return true;
}

} // namespace

std::string reg_minuscule(const std::string& s)
{
    std::string r = s;
    for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool reg_lire_fichier(const std::string& chemin, reg_magasin& m)
{
    m.clear();
    std::ifstream in(chemin, std::ios::binary);
    if (!in) return false;
    std::string ligne;
    int numero = 0;
    while (std::getline(in, ligne)) {
        ++numero;
        if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
        if (ligne.empty() || ligne[0] == '#') continue;
        if (!lire_ligne(ligne, m))
            err_print(nullptr, "registry: line %d of %s is not understood and is skipped\n", numero, chemin.c_str());
    }
    return true;
}

void reg_ecrire_fichier(const std::string& chemin, const reg_magasin& m)
{
    static contexte_module ctx = edc_contexte_module(nullptr, nullptr);
    std::string texte = std::string(ENTETE) + "\n";
    for (const auto& [cle, c] : m) {
        texte += "K\t" + echapper(c.chemin) + "\n";
        for (const auto& [n, v] : c.valeurs) {
            texte += "V\t" + echapper(c.chemin) + "\t" + echapper(v.nom) + "\t";
            switch (v.type) {
            case REG_TYPE_DWORD: {
                uint8_t w[4] = {0, 0, 0, 0};
                v.octets.copy(reinterpret_cast<char*>(w), 4);
                texte += "DWORD\t" + std::to_string(lire_le32(w));
                break;
            }
            case REG_TYPE_BINAIRE: {
                texte += "BINARY\t";
                for (unsigned char o : v.octets) {
                    char b[3];
                    std::snprintf(b, sizeof b, "%02x", o);
                    texte += b;
                }
                break;
            }
            default: texte += "SZ\t" + echapper(v.octets);
            }
            texte += "\n";
        }
    }
    hmem ref = fic_ref_creer(&ctx, chemin.c_str());
    a_la_sortie liberer([&] { mm_decr_refc(&ctx, ref); });
    hmem dossier = 0;
    if (fic_get_parent_dir(&ctx, ref, &dossier)) {
        a_la_sortie liberer_dossier([&] { mm_decr_refc(&ctx, dossier); });
        fic_dir_creer(&ctx, dossier);
    }
    fic_ecrire_par_echange(&ctx, ref, [&](fichier* f) { fic_ecrire(&ctx, f, texte.data(), texte.size()); });
}
