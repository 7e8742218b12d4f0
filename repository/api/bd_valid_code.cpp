/*
** repository/api/bd_valid_code.cpp  --  passwords: checked when typed, kept as salted hashes
**
** A model's password is only ever compared with one typed later, so it is
** kept as a salted PBKDF2-HMAC-SHA256 hash, never as anything that gives the
** password back.  The value is a text handle like the other texts, in the
** modular form "$qor-pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64), so
** that it saves and loads as a text and is never taken for a value of
** another form.  Typing a password is one hash (a fraction of a second, on
** purpose); so is checking one.
**
** Interface (bd.h):  str_to_code, code_verifier, code_est_empreinte, code_hacher
** Calls:  OpenSSL (PKCS5_PBKDF2_HMAC, RAND_bytes), bd_valid.cpp, the binding record (limits), platform/base (mm)
*/
#include "repository/api/bd_occ_int.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char PREFIXE[] = "$qor-pbkdf2-sha256$";
constexpr uint32_t ITERATIONS = 600000;
/* A stored hash names its own work factor; one far from ours is no hash of
** ours: too few iterations protect nothing, too many let a model file make
** every check of its password run for minutes. */
constexpr uint32_t ITERATIONS_MIN = 100000;
constexpr uint32_t ITERATIONS_MAX = 2000000;
constexpr size_t SEL = 16;
constexpr size_t EMPREINTE = 32;
constexpr uint32_t TAG_CODE = tag4("CODE");

std::string base64(const unsigned char* p, size_t n)
{
    std::string s(4 * ((n + 2) / 3) + 1, '\0');
    int k = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(s.data()), p, int(n));
    s.resize(size_t(k));
    return s;
}

/* Decodes exactly `n` bytes (the padding aside); false otherwise. */
bool debase64(const std::string& s, unsigned char* p, size_t n)
{
    if (s.empty() || s.size() % 4) return false;
    std::string tampon(s.size(), '\0');
    int k = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(tampon.data()),
                            reinterpret_cast<const unsigned char*>(s.data()), int(s.size()));
    size_t bourrage = (s.back() == '=') + (s.size() > 1 && s[s.size() - 2] == '=');
    if (k < 0 || size_t(k) - bourrage != n) return false;
    std::memcpy(p, tampon.data(), n);
    return true;
}

/* The parts of a stored hash. */
struct empreinte {
    uint32_t iterations;
    unsigned char sel[SEL];
    unsigned char cle[EMPREINTE];
};

bool lire(const char* texte, empreinte* e)
{
    size_t lp = sizeof PREFIXE - 1;
    if (!texte || std::strncmp(texte, PREFIXE, lp) != 0) return false;
    std::string reste = texte + lp;
    size_t a = reste.find('$'), b = a == std::string::npos ? a : reste.find('$', a + 1);
    if (b == std::string::npos || a == 0) return false;
    std::string n = reste.substr(0, a);
    if (n.find_first_not_of("0123456789") != std::string::npos || n.size() > 9) return false;
    e->iterations = uint32_t(std::strtoul(n.c_str(), nullptr, 10));
    return e->iterations >= ITERATIONS_MIN && e->iterations <= ITERATIONS_MAX && debase64(reste.substr(a + 1, b - a - 1), e->sel, SEL) &&
           debase64(reste.substr(b + 1), e->cle, EMPREINTE);
}

bool deriver(const char* mot_de_passe, const unsigned char* sel, uint32_t iterations, unsigned char* cle)
{
    return PKCS5_PBKDF2_HMAC(mot_de_passe, int(std::strlen(mot_de_passe)), sel, int(SEL), int(iterations), EVP_sha256(),
                             int(EMPREINTE), cle) == 1;
}

const char* texte_de(contexte_module* ctx, hmem h)
{
    if (!h || !mm_est_valide(h)) return nullptr;
    size_t n = mm_get_size(ctx, h);
    const char* s = static_cast<const char*>(mm_ptr(ctx, h));
    return n && !s[n - 1] ? s : nullptr;
}

} // namespace

namespace {

/* The text of the hash of a password. */
std::string hacher(contexte_module* ctx, const char* mot_de_passe)
{
    empreinte e{ITERATIONS, {}, {}};
    if (RAND_bytes(e.sel, int(SEL)) != 1 || !deriver(mot_de_passe, e.sel, e.iterations, e.cle))
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "the password could not be hashed");
    return std::string(PREFIXE) + std::to_string(e.iterations) + "$" + base64(e.sel, SEL) + "$" +
           base64(e.cle, EMPREINTE);
}

} // namespace

int str_to_code(contexte_module* ctx, void* valeur, const char* mot_de_passe)
{
    hmem rien = 0;
    std::memcpy(valeur, &rien, sizeof rien);
    if (!mot_de_passe) mot_de_passe = "";
    size_t n = std::strlen(mot_de_passe);
    bd_base* b = data_base_courante(ctx);
    meta_type* code = bd_contexte_de(ctx)->types[DEF_CODE - 1];
    if (b && b->lien && code) {
        const meta_limite& l = meta_lien_limite(b->lien, code->define, false);
        if (n < l.minimum || (l.maximum && n > l.maximum)) return 276;
    }
    for (const char* p = mot_de_passe; *p; p = str_next(ctx, p))
        if (!valid_chaine_car(ctx, p)) return 277;
    std::string t = hacher(ctx, mot_de_passe);
    hmem h = mm_alloc(ctx, TAG_CODE, t.size() + 1, 0);
    std::memcpy(mm_ptr(ctx, h), t.c_str(), t.size() + 1);
    std::memcpy(valeur, &h, sizeof h);
    return 0;
}

int code_verifier(contexte_module* ctx, const void* valeur, const char* mot_de_passe)
{
    hmem h;
    std::memcpy(&h, valeur, sizeof h);
    empreinte e{};
    if (!lire(texte_de(ctx, h), &e)) return 0;
    unsigned char cle[EMPREINTE];
    if (!deriver(mot_de_passe ? mot_de_passe : "", e.sel, e.iterations, cle)) return 0;
    return CRYPTO_memcmp(cle, e.cle, EMPREINTE) == 0 ? 1 : 0;
}

int code_est_empreinte(contexte_module* ctx, hmem h)
{
    empreinte e{};
    return lire(texte_de(ctx, h), &e) ? 1 : 0;
}

int code_hacher(contexte_module* ctx, hmem h)
{
    if (!h || !mm_est_valide(h)) return ERR_PRECONDITION;
    /* The block's bytes up to its first zero, the whole block without one. */
    size_t n = mm_get_size(ctx, h);
    const char* p = static_cast<const char*>(mm_ptr(ctx, h));
    std::string mot_de_passe(p, strnlen(p, n));
    std::string t = hacher(ctx, mot_de_passe.c_str());
    OPENSSL_cleanse(mot_de_passe.data(), mot_de_passe.size());
    mm_resize(ctx, h, t.size() + 1);
    std::memcpy(mm_ptr(ctx, h), t.c_str(), t.size() + 1);
    return 0;
}
