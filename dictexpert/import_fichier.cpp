/*
** dictexpert/import_fichier.cpp  --  reading the import file
**
** Lines are read from a byte position, 4096 bytes at most at a time, so that
** a reader can go back to any section's start.  A reader that confirms its
** section steps back over the START line by the marker's length and its CR
** LF; a file with bare LF line ends thus misses its sections there, as the
** file's producers have always seen it behave.
**
** Interface (import_fichier.h):  everything declared there
*/
#include "dictexpert/import_fichier.h"

#include "platform/base/str.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const std::array<std::string, NB_SECTIONS> NOMS = {"TABLE", "COLUMN", "DOMAIN", "BASE TYPE", "ATTRIBUTE SET", "INDEX",
                                                   "COMBINATION", "COMBINATION COLUMN"};

std::array<std::string, NB_SECTIONS> marqueurs(const char* prefixe)
{
    std::array<std::string, NB_SECTIONS> r;
    for (int i = 0; i < NB_SECTIONS; ++i) r[i] = std::string(prefixe) + NOMS[i] + " LIST";
    return r;
}

} // namespace

const std::string& marqueur_debut(section_import s)
{
    static const auto m = marqueurs("START ");
    return m[s];
}
const std::string& marqueur_fin(section_import s)
{
    static const auto m = marqueurs("END ");
    return m[s];
}

TVisionFileStream::~TVisionFileStream() { fermer(); }

bool TVisionFileStream::ouvrir(const std::string& chemin)
{
    fermer();
    fd_ = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    /* Others may read it too, but no writer may change it under the import. */
    if (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
        fermer();
        return false;
    }
    position = 0;
    fin = false;
    sections.fill(0);
    return true;
}

void TVisionFileStream::fermer()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string TVisionFileStream::ReadLine()
{
    char tampon[4096];
    ssize_t n = position < 0 || fd_ < 0 ? 0 : ::pread(fd_, tampon, sizeof tampon, off_t(position));
    while (n < 0 && errno == EINTR) n = ::pread(fd_, tampon, sizeof tampon, off_t(position));
    if (n <= 0) {
        fin = true;
        return {};
    }
    const char* lf = static_cast<const char*>(std::memchr(tampon, '\n', size_t(n)));
    if (!lf) {
        position += int32_t(n);
        return std::string(tampon, size_t(n));
    }
    size_t longueur = size_t(lf - tampon);
    position += int32_t(longueur + 1);
    if (longueur && tampon[longueur - 1] == '\r') --longueur;
    return std::string(tampon, longueur);
}

void TVisionFileStream::ScanSections()
{
    position = 0;
    fin = false;
    sections.fill(0);
    for (;;) {
        std::string l = ReadLine();
        if (fin) break;
        for (int i = 0; i < NB_SECTIONS; ++i)
            if (l == marqueur_debut(section_import(i))) sections[i] = position;
    }
}

bool TVisionFileStream::aller_section(section_import s, bool confirmer)
{
    fin = false;
    if (!sections[s]) return false;
    if (!confirmer) {
        position = sections[s];
        return true;
    }
    position = sections[s] - int32_t(marqueur_debut(s).size()) - 2;
    return ReadLine() == marqueur_debut(s) && !fin;
}

bool TVisionFileStream::fin_section(section_import s, const std::string& ligne) const
{
    return fin || ligne == marqueur_fin(s);
}

std::vector<std::string> import_champs(const std::string& ligne, size_t n)
{
    std::vector<std::string> r(n);
    std::string reste = ligne;
    for (size_t k = 0; k + 1 < n; ++k) {
        size_t tab = reste.find('\t');
        if (tab == std::string::npos) continue;
        r[k] = reste.substr(0, tab);
        reste = reste.substr(tab + 1);
    }
    if (n) r[n - 1] = reste;
    return r;
}

int32_t import_entier(const std::string& s)
{
    if (s.empty()) return 0;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return 0;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        v = v * 10 + (s[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) return 0;
    }
    if (s[0] == '-') v = -v;
    return v > INT32_MAX || v < INT32_MIN ? 0 : int32_t(v);
}

/* Limits count characters, as the texts of the whole system do: a name of
** accented letters within its limit is kept whole, and a cut never splits one. */
std::string import_nom(const std::string& s, size_t max)
{
    const char* p = s.c_str();
    const char* fin = p + s.size();
    for (size_t n = 0; p < fin && n < max; ++n) p = *p ? str_next(nullptr, p) : p + 1;
    return std::string(s.c_str(), p);
}

table_ligne ParseTableLine(const std::string& l)
{
    auto c = import_champs(l, 2);
    return {c[0], import_nom(c[1], 30)};
}

colonne_ligne ParseColumnLine(const std::string& l)
{
    auto c = import_champs(l, 9);
    colonne_ligne r;
    r.table = c[0];
    r.cle = c[1];
    r.nom = import_nom(c[2], 30);
    r.longueur = import_entier(c[3]);
    r.longueur_donnee = !c[3].empty();
    r.decimales = import_entier(c[4]);
    r.nulls = import_drapeau(c[5]);
    r.domaine = c[6];
    r.image = c[7];
    r.attributs = c[8];
    return r;
}

std::vector<std::string> ParseAttributeSetLine(const std::string& l)
{
    auto c = import_champs(l, 21);
    c[1] = import_nom(c[1], 30);
    return c;
}

combinaison_ligne ParseCombinationLine(const std::string& l)
{
    auto c = import_champs(l, 4);
    return {c[0], c[1], c[2], import_entier(c[3])};
}

combinaison_colonne_ligne ParseCombinationColumnLine(const std::string& l)
{
    auto c = import_champs(l, 4);
    return {c[0], c[1], import_entier(c[2]), c[3]};
}

index_ligne ParseIndexLine(const std::string& l)
{
    auto c = import_champs(l, 3);
    return {import_nom(c[0], 260), c[1], import_drapeau(c[2])};
}

domaine_ligne ParseDomainLine(const std::string& l)
{
    auto c = import_champs(l, 5);
    return {c[0], c[1], import_entier(c[3]), c[4]};
}

type_base_ligne ParseBaseTypeLine(const std::string& l)
{
    auto c = import_champs(l, 2);
    return {c[0], c[1]};
}
