/*
** platform/base/fic_ref.cpp  --  file references, paths, folders and file information
**
** A reference is a memory handle holding the path, so that it fits the 4-byte
** words where callers keep files (model file information, catalogue entries,
** preferences).  Paths are handled lexically: normalising never follows links,
** so that the name the user chose is the name shown again.  Typical load: a
** few references per command; nothing here is on a hot path.
*/
#include "platform/base/fic_int.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

/* ---- paths ------------------------------------------------------------- */

std::string fic_normaliser(const char* texte)
{
    std::string t = texte ? texte : "";
    /* Names that come from resources or from files written on the other
    ** platform use backslashes; a name that already has a slash is ours. */
    if (t.find('/') == std::string::npos) std::replace(t.begin(), t.end(), '\\', '/');
    // Noted before the current folder is put in front, so an empty text gives that folder without
    // a final slash.
    bool dossier = !t.empty() && t.back() == '/';
    if (t.empty() || t[0] != '/') {
        char cwd[PATH_MAX];
        std::string base = getcwd(cwd, sizeof cwd) ? cwd : "/";
        t = base + "/" + t;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    // With /home/u as current folder, "a\..\b\" becomes /home/u/a/../b/, the parts home, u, b, and
    // finally /home/u/b/. Empty parts and "." drop out here.
    while (i <= t.size()) {
        size_t j = t.find('/', i);
        if (j == std::string::npos) j = t.size();
        std::string p = t.substr(i, j - i);
        if (p == "..") {
            // At the root there is nothing to pop, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!p.empty() && p != ".") {
            parts.push_back(p);
        }
        i = j + 1;
    }
    std::string r;
    for (const std::string& p : parts) r += "/" + p;
    // The root returns before the final slash is added, otherwise it would come out as "//".
    if (r.empty()) return "/";
    if (dossier) r += "/";
    return r;
}

// Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b". The root is its own parent, and
// a bare name without a slash gives an empty string.
std::string fic_dossier_de(const std::string& chemin)
{
    std::string c = chemin;
    while (c.size() > 1 && c.back() == '/') c.pop_back();
    size_t k = c.rfind('/');
    if (k == std::string::npos) return "";
    if (k == 0) return "/";
    return c.substr(0, k);
}

std::string fic_dossier_programme()
{
    char buf[PATH_MAX];
    // readlink writes no terminator; the byte held back from the size leaves room for the zero
    // stored below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return fic_normaliser(".") + "/";
    buf[n] = 0;
    std::string d = fic_dossier_de(buf);
    return d == "/" ? d : d + "/";
}

/* ---- references -------------------------------------------------------- */

hmem fic_ref_creer(contexte_module* ctx, const char* chemin)
{
    const char* c = chemin ? chemin : "";
    size_t n = std::strlen(c);
    hmem h = mm_alloc(ctx, TAG_FREF, n + 1, 0);
    std::memcpy(mm_ptr(ctx, h), c, n + 1);
    return h;
}

// The tag check guards the functions here that take a reference. The pointer leads into the block
// itself, so do not keep it across fic_set_nom, which resizes that block.
const char* fic_nom(contexte_module* ctx, hmem ref)
{
    if (mm_get_tag(ctx, ref) != TAG_FREF) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "not a file reference");
    return static_cast<const char*>(mm_ptr(ctx, ref));
}

// Returns the full length even when the copy is cut, so a result of taille or more means
// truncation: "/a/bcd" with taille 4 stores "/a/" and returns 6. A null buffer just asks for the
// length.
size_t fic_get_nom(contexte_module* ctx, hmem ref, char* buf, size_t taille)
{
    const char* c = fic_nom(ctx, ref);
    size_t n = std::strlen(c);
    if (buf && taille > 0) {
        size_t k = std::min(n, taille - 1);
        std::memcpy(buf, c, k);
        buf[k] = 0;
    }
    return n;
}

void fic_set_nom(contexte_module* ctx, hmem ref, const char* chemin)
{
    // Called only for its tag check, before anything is resized.
    fic_nom(ctx, ref);
    /* Copied first: `chemin` may point into the block being resized. */
    std::string c = chemin ? chemin : "";
    mm_resize(ctx, ref, c.size() + 1);
    std::memcpy(mm_ptr(ctx, ref), c.c_str(), c.size() + 1);
}

hmem fic_init_ref(contexte_module* ctx, int genre)
{
    switch (genre) {
    case FIC_REF_COURANT: return fic_ref_creer(ctx, (fic_normaliser(".") + "/").c_str());
    case FIC_REF_PROGRAMME: return fic_ref_creer(ctx, fic_dossier_programme().c_str());
    default: raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "fic_init_ref: unknown kind");
    }
}

int fic_path_name_get(contexte_module*, const char* texte, char* out, size_t taille)
{
    if (!texte || !out || taille == 0) return 0;
    std::string c = fic_normaliser(texte);
    // Unlike fic_get_nom this never cuts: either the whole path and its terminator fit, or out
    // stays untouched.
    if (c.size() + 1 > taille) return 0;
    std::memcpy(out, c.c_str(), c.size() + 1);
    return 1;
}

int fic_path_name_get_ref2(contexte_module* ctx, const char* texte, hmem* ref)
{
    // Empty text is refused because fic_normaliser would turn it into the current folder.
    if (!texte || !*texte || !ref) return 0;
    *ref = fic_ref_creer(ctx, fic_normaliser(texte).c_str());
    return 1;
}

// Compares the normalised names byte by byte, so case counts and "/a/./b/" equals "/a/b". A link
// and its target stay different, since the disk is not consulted about either.
int fic_path_name_compare(contexte_module*, const char* a, const char* b)
{
    std::string x = fic_normaliser(a), y = fic_normaliser(b);
    while (x.size() > 1 && x.back() == '/') x.pop_back();
    while (y.size() > 1 && y.back() == '/') y.pop_back();
    return x == y ? 0 : (x < y ? -1 : 1);
}

// Normalising first gives even a relative name a parent. The root yields "/" and 1 again, so a
// loop climbing upwards must stop there itself.
int fic_get_parent_dir(contexte_module* ctx, hmem ref, hmem* parent)
{
    std::string d = fic_dossier_de(fic_normaliser(fic_nom(ctx, ref)));
    if (d.empty() || !parent) return 0;
    *parent = fic_ref_creer(ctx, d.c_str());
    return 1;
}

/* ---- folders and files ------------------------------------------------- */

void fic_dir_creer(contexte_module* ctx, hmem ref)
{
    std::string c = fic_normaliser(fic_nom(ctx, ref));
    // Starting at 1 skips the leading slash; "/a/b" then makes "/a" and "/a/b" in turn, parents
    // first. Folders already made remain if a later step raises.
    size_t i = 1;
    while (i <= c.size()) {
        size_t j = c.find('/', i);
        if (j == std::string::npos) j = c.size();
        std::string pas = c.substr(0, j);
        if (::mkdir(pas.c_str(), 0777) != 0 && errno != EEXIST) fic_raise(ctx, ERR_FICHIER, pas.c_str(), errno);
        i = j + 1;
    }
    struct stat st;
    // EEXIST also comes back when a plain file has the name, so only this check proves that the
    // result is a folder.
    if (::stat(c.c_str(), &st) != 0) fic_raise(ctx, ERR_FICHIER, c.c_str(), errno);
    if (!S_ISDIR(st.st_mode)) fic_raise(ctx, ERR_FICHIER, c.c_str(), ENOTDIR);
}

int fic_existe(contexte_module* ctx, hmem ref)
{
    struct stat st;
    // stat follows links, so a dangling link counts as absent, as does a path that cannot be
    // reached.
    return ::stat(fic_nom(ctx, ref), &st) == 0 ? 1 : 0;
}

void fic_detruire(contexte_module* ctx, hmem ref)
{
    const char* c = fic_nom(ctx, ref);
    // A file already gone counts as success, so deleting twice does not raise.
    if (::unlink(c) != 0 && errno != ENOENT) fic_raise(ctx, ERR_FICHIER, c, errno);
}

void fic_renommer(contexte_module* ctx, hmem de, hmem vers)
{
    std::string source = fic_nom(ctx, de), cible = fic_nom(ctx, vers);
    if (fic_sys_rename(source.c_str(), cible.c_str()) != 0) fic_raise(ctx, ERR_FICHIER, source.c_str(), errno);
    // Only after a successful rename does de take the new path; on failure it still names the
    // source.
    fic_set_nom(ctx, de, cible.c_str());
}

int fic_valid_working_dir(contexte_module*, const char* chemin)
{
    if (!chemin || !*chemin) return 0;
    struct stat st;
    if (::stat(chemin, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    // Read permission allows listing the folder, execute permission allows entering it; both are
    // needed.
    return ::access(chemin, R_OK | X_OK) == 0 ? 1 : 0;
}

int fic_get_info(contexte_module* ctx, hmem ref, fic_infos* info)
{
    const char* c = fic_nom(ctx, ref);
    struct stat st;
    if (::stat(c, &st) != 0) return 0;
    if (info) {
        info->attributs = 0;
        // Asks whether this process may write, rather than looking at the mode bits.
        if (::access(c, W_OK) != 0) info->attributs |= FIC_INFO_LECTURE_SEULE;
        if (S_ISDIR(st.st_mode)) info->attributs |= FIC_INFO_DOSSIER;
        info->taille = int64_t(st.st_size);
        info->modifie = int64_t(st.st_mtime);
    }
    return 1;
}

/* ---- folder enumeration ------------------------------------------------ */

struct fic_enum {
    // Full paths, gathered once by fic_enum_debut; a file deleted since then is still handed out.
    std::vector<std::string> chemins;
    size_t suivant = 0;
};

static bool finit_par(const std::string& nom, const std::string& ext)
{
    if (ext.empty()) return true;
    // Requires at least one character before the dot: for "txt", "a.txt" passes but ".txt" alone
    // does not.
    if (nom.size() <= ext.size() + 1 || nom[nom.size() - ext.size() - 1] != '.') return false;
    return strcasecmp(nom.c_str() + nom.size() - ext.size(), ext.c_str()) == 0;
}

fic_enum* fic_enum_debut(contexte_module* ctx, hmem dossier, const char* extension)
{
    std::string d = fic_normaliser(fic_nom(ctx, dossier));
    if (d.back() != '/') d += '/';
    std::string ext = extension ? extension : "";
    // Lets callers pass "txt" or ".txt" alike, as finit_par expects no dot.
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    DIR* dir = ::opendir(d.c_str());
    if (!dir) fic_raise(ctx, ERR_FICHIER, d.c_str(), errno);
    auto e = new fic_enum;
    while (dirent* ent = ::readdir(dir)) {
        std::string nom = ent->d_name;
        if (nom == "." || nom == ".." || !finit_par(nom, ext)) continue;
        struct stat st;
        std::string c = d + nom;
        // Links to regular files are kept; folders and entries whose stat fails are skipped.
        if (::stat(c.c_str(), &st) == 0 && S_ISREG(st.st_mode)) e->chemins.push_back(c);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the enumeration repeatable.
    std::sort(e->chemins.begin(), e->chemins.end());
    return e;
}

// Each call creates a new reference, separate from the list, so it outlives fic_enum_fin. At the
// end, or for a null enumeration, ref is left alone.
int fic_enum_suivant(contexte_module* ctx, fic_enum* e, hmem* ref)
{
    if (!e || e->suivant >= e->chemins.size()) return 0;
    *ref = fic_ref_creer(ctx, e->chemins[e->suivant++].c_str());
    return 1;
}

void fic_enum_fin(contexte_module*, fic_enum* e)
{
    delete e;
}
