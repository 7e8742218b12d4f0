/*
** platform/jd/jd_ecrire.cpp  --  a schema written as a design extract
**
** The schema's tables and their columns are read through the program's
** functions into one text, which is written to a temporary file in the
** extract's folder, flushed and renamed over the extract: a failed read or
** write leaves the old file as it was.  What the reader would refuse is
** never written: a number that is not one is left out, and so is a table
** or column without a name.
**
** Interface (jd.h):      zoq_ooj
** Interface (jd_int.h):  jd_echapper
*/
#include "platform/jd/jd_int.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

/* The words read, as the program's repository interface names them. */
struct champs {
    int32_t tables, colonnes, nom, nom_code, domaine, type, longueur, nb_decimale, null_poss;
};

/* The export's state: the reader and the first failure met. */
struct ecriture {
    const jd_lecture* l;
    champs c;
    bool echec = false;
    std::string texte;

    /* A field's text, empty when null or not in the interface. */
    std::string lire(int32_t champ, const void* occ)
    {
        if (champ < 0) return {};
        char t[4096];
        t[0] = 0;
        int r = l->texte(l->user, champ, occ, t, sizeof t);
        t[sizeof t - 1] = 0;
        if (r < 0) echec = true;
        return r > 0 ? std::string(t) : std::string();
    }
    std::string nombre(int32_t champ, const void* occ)
    {
        std::string t = lire(champ, occ);
        bool chiffres = !t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
        return chiffres ? t : std::string();
    }
    void champ(const std::string& t)
    {
        texte += '\t';
        texte += jd_echapper(t);
    }
};

/* The occurrences of a walk, in its order, kept as the program handed them out. */
template <class F>
void parcourir(ecriture& e, int32_t champ, const void* occ, F f)
{
    void* p = e.l->parcours_debut(e.l->user, champ, occ);
    if (!p) {
        e.echec = true;
        return;
    }
    while (!e.echec) {
        const void* x = e.l->parcours_suivant(e.l->user, p);
        if (!x) break;
        f(x);
    }
    if (e.l->parcours_fin(e.l->user, p) != 0) e.echec = true;
}

void colonne_ecrire(ecriture& e, const void* col)
{
    std::string nom = e.lire(e.c.nom, col);
    if (nom.empty()) return;
    std::string nulls = e.lire(e.c.null_poss, col);
    e.texte += "C";
    e.champ(nom);
    e.champ(e.lire(e.c.nom_code, col));
    e.champ(e.lire(e.c.domaine, col));
    e.champ(e.lire(e.c.type, col));
    e.champ(e.nombre(e.c.longueur, col));
    e.champ(e.nombre(e.c.nb_decimale, col));
    e.champ(nulls == "1" ? "N" : nulls == "0" ? "R" : "");
    e.texte += '\n';
}

void table_ecrire(ecriture& e, const void* table)
{
    std::string nom = e.lire(e.c.nom, table);
    if (nom.empty()) return;
    e.texte += "T";
    e.champ(nom);
    e.champ(e.lire(e.c.nom_code, table));
    e.texte += '\n';
    parcourir(e, e.c.colonnes, table, [&](const void* col) { colonne_ecrire(e, col); });
}

/* Writes `texte` over `fichier` through a temporary file of the same folder. */
bool remplacer(const char* fichier, const std::string& texte)
{
    std::string modele = std::string(fichier) + ".XXXXXX";
    int fd = ::mkstemp(modele.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t fait = 0; ok && fait < texte.size();) {
        ssize_t n = ::write(fd, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else fait += size_t(n);
    }
    /* mkstemp makes the file readable by its owner only; an extract is an ordinary file. */
    if (ok) {
        mode_t masque = ::umask(0);
        ::umask(masque);
        ok = ::fchmod(fd, 0666 & ~masque) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(modele.c_str(), fichier) == 0;
    if (!ok) std::remove(modele.c_str());
    return ok;
}

}  // namespace

std::string jd_echapper(std::string_view texte)
{
    std::string s;
    s.reserve(texte.size());
    for (char c : texte) {
        switch (c) {
        case '\\': s += "\\\\"; break;
        case '\t': s += "\\t"; break;
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        default: s += c;
        }
    }
    return s;
}

extern "C" int32_t zoq_ooj(void*, const jd_lecture* lecture, void*, const void* schema, const char* fichier)
{
    if (!lecture || lecture->version != JD_VERSION || !lecture->champ || !lecture->texte || !lecture->parcours_debut ||
        !lecture->parcours_suivant || !lecture->parcours_fin)
        return JD_ERR_VERSION;
    if (!fichier || !*fichier || !schema) return JD_ERR_FICHIER;
    if (lecture->sgbd < 0 || lecture->sgbd > 999999999) return JD_ERR_REFUS;
    ecriture e{lecture, {}, false, {}};
    auto mot = [&](const char* m, int connecteur) { return lecture->champ(lecture->user, m, connecteur); };
    e.c = {mot("tables", 1), mot("colonnes", 1), mot("nom", 0),      mot("nom_code", 0), mot("domaine", 0),
           mot("type", 0),   mot("longueur", 0), mot("nb_decimale", 0), mot("null_poss", 0)};
    if (e.c.tables < 0 || e.c.colonnes < 0 || e.c.nom < 0) return JD_ERR_REFUS;
    e.texte = std::string(JD_ENTETE) + "\t" + std::string(JD_FORMAT) + "\t" + std::to_string(lecture->sgbd) + "\n";
    parcourir(e, e.c.tables, schema, [&](const void* table) { table_ecrire(e, table); });
    if (e.echec) return JD_ERR_REFUS;
    return remplacer(fichier, e.texte) ? JD_OK : JD_ERR_FICHIER;
}
