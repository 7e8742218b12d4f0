/*
** addins/pbuilder/pb_sortie.cpp  --  the output files of a generation run
**
** A run asks once for its output file; its folder and its name (cut to 8
** characters) then name every file of the run: the stream of generated
** sources (the chosen name with the extension of its kind) and the Watcom
** SQL script, cut into parts of about 30000 format characters.  Every text
** goes out with CR LF line ends and, for PowerBuilder 5 and 6, without the
** "dw" prefix of three DataWindow functions.  Writes while no file is open
** are dropped, as a run whose file could not be created goes on silently.
** Every file is written under a temporary name beside its own and put in
** its place as it closes: a write or close that fails raises, and leaves
** the older file of that name as it was.
**
** Interface (pb_int.h):  sortie_nommer, sortie_ecrire, script_ecrire, script_texte_ecrire,
**     sortie_abandonner, texte_crlf_copier, pb_fonctions_dw_convertir,
**     sortie_dossier, sortie_nom_court
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* The chosen file and the open stream (one run at a time). */
struct sortie_etat {
    std::string dossier;            /* ends with the separator; whole, or files would land beside a cut path */
    char nom_court[9] = "";
    fic_remplacement flux;
    int flux_ouvert = 0;
} g_sortie;

constexpr size_t LIMITE_NOM = 50;

/* The SQL script: parts NAME.SQL, NAM2.SQL ... */
struct script_etat {
    fic_remplacement fichier;
    int part = 2;
    size_t compte = 0;
    bool abandonne = false;         /* a later part could not be created: drop until closed */
} g_script;

const char* extension_de(int32_t mode)
{
    switch (mode) {
    case 1: return "PBL";
    case 6: return "dat";
    case 7: return "sra";
    case 8: return "txt";
    case 9: return "srw";
    case 10: return "srm";
    case 11: return "rep";
    case 12: return "ini";
    case 13: return "srf";
    case 14: return "LST";
    default: return nullptr;
    }
}

/* The file type that the proposed name's extension asks for, or null. */
fic_attr* types_de(const char* nom)
{
    size_t n = std::strlen(nom);
    for (size_t i = 0; i + 4 <= n; ++i) {
        if (std::strncmp(nom + i, ".TXT", 4) == 0) return fic_charger_attr2(g_pb.ctx, nullptr, 3025);
        if (std::strncmp(nom + i, ".SQL", 4) == 0) return fic_charger_attr2(g_pb.ctx, g_pb.module, PB_LISTE_TYPE_SQL);
        if (std::strncmp(nom + i, ".DAT", 4) == 0) return fic_charger_attr2(g_pb.ctx, g_pb.module, PB_LISTE_TYPE_DAT);
    }
    return nullptr;
}

int choisir(char* texte)
{
    fic_attr* types = types_de(texte);
    hmem ref = 0;
    int ok = 0;
    try {
        ok = fic_dlg_sauver2(g_pb.ctx, nullptr, &ref, "", texte, types, nullptr);
    } catch (...) {
        if (types) fic_liberer_attr(g_pb.ctx, types);
        throw;
    }
    if (types) fic_liberer_attr(g_pb.ctx, types);
    if (!ok) {
        g_sortie.flux_ouvert = 0;
        return 0;
    }
    std::string chemin = fic_nom(g_pb.ctx, ref);
    size_t coupe = chemin.find_last_of('/');
    std::string nom = coupe == std::string::npos ? chemin : chemin.substr(coupe + 1);
    std::string dossier = coupe == std::string::npos ? std::string() : chemin.substr(0, coupe + 1);
    /* The caller's buffer receives the name without its extension. */
    std::string sans = nom.size() >= 4 ? nom.substr(0, nom.size() - 4) : nom;
    str_ncpy(g_pb.ctx, texte, sans.c_str(), 256);
    size_t point = nom.find_last_of('.');
    std::string base = point == std::string::npos ? nom : nom.substr(0, point);
    std::snprintf(g_sortie.nom_court, sizeof g_sortie.nom_court, "%.8s", base.c_str());
    g_sortie.dossier = dossier;
    /* The folder and the short name are all the run needs of the chosen file. */
    mm_decr_refc(g_pb.ctx, ref);
    return 1;
}

int ouvrir(const char* base, const char* extension)
{
    std::string nom(base, std::min(std::strlen(base), LIMITE_NOM));
    nom += ".";
    nom += extension;
    if (nom.size() > 240) nom.resize(240);
    /* A name leading elsewhere than the chosen folder is not a name of a stream file. */
    for (char& c : nom)
        if (c == '/' || c == '\\') c = '_';
    try {
        fic_remplacement_ouvrir(g_pb.ctx, &g_sortie.flux, (g_sortie.dossier + nom).c_str());
    } catch (const erreur_qor& e) {
        fic_afficher_erreur(g_pb.ctx, &e);
        g_sortie.flux_ouvert = 0;
        return 0;
    }
    g_sortie.flux_ouvert = 1;
    return 1;
}

void ecrire(char* texte)
{
    if (!g_sortie.flux_ouvert) return;
    int version = pb_version_lire();
    if (version == 5 || version == 50 || version == 6 || version == 60) pb_fonctions_dw_convertir(texte);
    size_t n = std::strlen(texte), lf = 0;
    for (size_t i = 0; i < n; ++i) lf += texte[i] == '\n';
    if (gen_tampon_mthd && n + lf < GEN_TAMPON_MTHD) {
        texte_crlf_copier(gen_tampon_mthd, texte);
        fic_ecrire(g_pb.ctx, g_sortie.flux.f, gen_tampon_mthd, n + lf);
        return;
    }
    /* Longer than the conversion buffer: written all the same rather than overrun it. */
    std::string copie(n + lf + 1, '\0');
    texte_crlf_copier(copie.data(), texte);
    fic_ecrire(g_pb.ctx, g_sortie.flux.f, copie.data(), n + lf);
}

void fermer()
{
    if (!g_sortie.flux_ouvert) return;
    g_sortie.flux_ouvert = 0;
    fic_remplacement_fermer(g_pb.ctx, &g_sortie.flux);
}

std::string objet_nom(const char* chemin)
{
    const char* b = std::strrchr(chemin, '\\');
    if (!b || b == chemin) return chemin;
    return b + 1;
}

std::string script_chemin(bool suite)
{
    std::string d = g_sortie.dossier;
    if (!d.empty() && d.back() != '/' && d.back() != '\\') d += '/';
    if (!suite) return d + g_sortie.nom_court + ".SQL";
    return d + std::string(g_sortie.nom_court).substr(0, 7) + std::to_string(g_script.part) + ".SQL";
}

}  // namespace

const char* sortie_dossier() { return g_sortie.dossier.c_str(); }
const char* sortie_nom_court() { return g_sortie.nom_court; }

void texte_crlf_copier(char* destination, const char* source)
{
    char* d = destination;
    for (const char* s = source; *s; ++s) {
        if (*s == '\n') *d++ = '\r';
        *d++ = *s;
    }
    *d = 0;
}

void pb_fonctions_dw_convertir(char* texte)
{
    static const char* const noms[] = {"dwdescribe", "dwmodify", "dwresetupdate"};
    char* p = texte;
    while (*p) {
        if ((p[0] != 'd' && p[0] != 'D') || (p[1] != 'w' && p[1] != 'W')) {
            ++p;
            continue;
        }
        bool trouve = false;
        for (const char* n : noms)
            if (str_compare(g_pb.ctx, p, n, STR_SANS_CASSE, std::strlen(n)) == 0) trouve = true;
        if (trouve) std::memmove(p, p + 2, std::strlen(p + 2) + 1);
        else p += 2;
    }
}

int sortie_nommer(char* texte, int32_t mode)
{
    switch (mode) {
    case 5:
        return choisir(texte);
    case 2:
        fermer();
        return 1;
    case 3:
    case 4:
        if (texte) ecrire(texte);
        return 1;
    default:
        if (const char* ext = extension_de(mode)) {
            fermer();
            return ouvrir(texte, ext);
        }
        return 1;
    }
}

int sortie_ecrire(const char* chemin, const char* texte, int32_t genre, int32_t mode)
{
    switch (mode) {
    case 1: {
        std::string nom = objet_nom(chemin);
        char ligne[1100];
        texte_ligne_ajouter(2350, ligne, 1);
        std::string a(ligne);
        texte_ligne_ajouter(2351, ligne, 1);
        std::string b(ligne);
        std::string sortie(a.size() + nom.size() + b.size() + std::strlen(texte) + 1, '\0');
        int n = std::snprintf(sortie.data(), sortie.size(), a.c_str(), nom.c_str());
        std::string premiere(sortie.c_str(), n > 0 ? size_t(n) : 0);
        n = std::snprintf(sortie.data(), sortie.size(), b.c_str(), texte);
        std::string seconde(sortie.c_str(), n > 0 ? size_t(n) : 0);
        sortie_nommer(premiere.data(), 3);
        sortie_nommer(seconde.data(), 3);
        return 1;
    }
    case 2:
    case 3: {
        std::string copie(texte);
        sortie_nommer(copie.data(), 3);
        return 1;
    }
    case 4: {
        std::string nom = objet_nom(chemin);
        return sortie_nommer(nom.data(), genre);
    }
    case 5:
        sortie_nommer(nullptr, 2);
        return 1;
    default:
        return 1;
    }
}

namespace {

/* Opens the script, or its next part once the formats written pass 30000
** characters (their placeholders counted, not what fills them); false when
** the text is to be dropped. */
bool script_preparer(size_t longueur)
{
    if (g_script.abandonne) return false;
    if (!g_script.fichier.f) {
        try {
            fic_remplacement_ouvrir(g_pb.ctx, &g_script.fichier, script_chemin(false).c_str());
        } catch (const erreur_qor&) {
            return false;
        }
        g_script.part = 2;
        g_script.compte = 0;
    }
    g_script.compte += longueur;
    if (g_script.compte > 30000) {
        fic_remplacement_fermer(g_pb.ctx, &g_script.fichier);
        try {
            fic_remplacement_ouvrir(g_pb.ctx, &g_script.fichier, script_chemin(true).c_str());
        } catch (const erreur_qor&) {
            g_script.abandonne = true;
        }
        ++g_script.part;
        g_script.compte = longueur;
        if (g_script.abandonne) return false;
    }
    return true;
}

}  // namespace

void script_ecrire(const char* format, ...)
{
    if (!format) {
        fic_remplacement r = g_script.fichier;
        g_script = {};
        if (r.f) fic_remplacement_fermer(g_pb.ctx, &r);
        return;
    }
    if (!script_preparer(std::strlen(format))) return;
    va_list ap, copie;
    va_start(ap, format);
    va_copy(copie, ap);
    int n = std::vsnprintf(nullptr, 0, format, copie);
    va_end(copie);
    std::string texte(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(texte.data(), texte.size() + 1, format, ap);
    va_end(ap);
    fic_ecrire(g_pb.ctx, g_script.fichier.f, texte.data(), texte.size());
}

void script_texte_ecrire(const char* texte)
{
    if (!texte) return;
    const size_t n = std::strlen(texte);
    if (!script_preparer(n)) return;
    fic_ecrire(g_pb.ctx, g_script.fichier.f, texte, n);
}

void sortie_abandonner()
{
    g_sortie.flux_ouvert = 0;
    fic_remplacement_abandonner(g_pb.ctx, &g_sortie.flux);
    fic_remplacement_abandonner(g_pb.ctx, &g_script.fichier);
    g_script = {};
}
