/*
** platform/base/gui/hidcom.cpp  --  hidden commands: registration and matching of typed keys
**
** A handful of services at most, and a key per event: the typed keys are
** kept in a short rolling buffer and each service's sequence is compared
** with its end.
**
** Interface (hidcom.h):  hidcom_install, hidcom_desinstaller, hidcom_match
*/
#include "platform/base/gui/hidcom.h"
#include "platform/base/erreur.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct service {
    std::string nom;
    contexte_module* ctx = nullptr;
    hidcom_proc proc = nullptr;
    std::string sequence;          /* character codes */
    std::string codes[5];
    bool prepare = false;          /* request 0 was sent */
    bool arme = false;             /* the sequence was typed: a code comes next */
    std::string apres;             /* what was typed since the sequence */
};

std::vector<service>& services()
{
    static std::vector<service> s;
    return s;
}

/* Typed characters, the newest last; long enough for any sequence. */
std::string& tapes()
{
    static std::string t;
    return t;
}
constexpr size_t TAPES_MAX = 64;

int chiffre(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decoder(contexte_module* ctx, const char* hex)
{
    std::string s;
    size_t n = hex ? std::strlen(hex) : 0;
    if (n == 0 || n % 2 || n / 2 > TAPES_MAX / 2) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "hidcom sequence", hex);
    for (size_t i = 0; i < n; i += 2) {
        int h = chiffre(hex[i]), l = chiffre(hex[i + 1]);
        if (h < 0 || l < 0 || (h == 0 && l == 0)) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "hidcom sequence", hex);
        s += char(h * 16 + l);
    }
    return s;
}

/* The character a key event stands for, 0 for none. */
int caractere(const fen_evt* e)
{
    if (e->w[0] == EV_CARACTERE) return e->w[1] > 0 && e->w[1] < 256 ? int(e->w[1]) : 0;
    if (e->w[0] != EV_TOUCHE || !(e->w[3] & MOD_CTRL)) return 0;
    int k = int(e->w[1]);
    if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
    return k >= '@' && k <= '_' ? k & 0x1F : 0;
}

bool finit_par(const std::string& t, const std::string& fin)
{
    return t.size() >= fin.size() && t.compare(t.size() - fin.size(), fin.size(), fin) == 0;
}

}  // namespace

int hidcom_install(contexte_module* ctx, const char* nom, hidcom_proc proc, const char* sequence, ...)
{
    service s;
    s.nom = nom ? nom : "";
    s.ctx = ctx;
    s.proc = proc;
    s.sequence = decoder(ctx, sequence);
    va_list ap;
    va_start(ap, sequence);
    for (std::string& code : s.codes) {
        const char* c = va_arg(ap, const char*);
        if (!c || std::strlen(c) != 2) {
            va_end(ap);
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "hidcom code", s.nom.c_str());
        }
        code = c;
    }
    va_end(ap);
    if (!proc) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "hidcom handler", s.nom.c_str());
    hidcom_desinstaller(ctx, s.nom.c_str());
    services().push_back(std::move(s));
    return 0;
}

void hidcom_desinstaller(contexte_module*, const char* nom)
{
    auto& v = services();
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->nom == (nom ? nom : "")) {
            v.erase(it);
            return;
        }
}

intptr_t hidcom_match(contexte_module*, const fen_evt* e)
{
    int c = e ? caractere(e) : 0;
    if (!c) return 0;
    std::string& t = tapes();
    t += char(c);
    if (t.size() > TAPES_MAX) t.erase(0, t.size() - TAPES_MAX);
    /* A handler may install or remove services: work on what was there. */
    for (size_t i = 0; i < services().size(); ++i) {
        service& s = services()[i];
        if (s.arme) {
            s.apres += char(c);
            if (s.apres.size() < 2) continue;
            s.arme = false;
            int k = -1;
            for (int j = 0; j < 5; ++j)
                if (s.codes[j] == s.apres) k = j;
            s.apres.clear();
            if (k >= 0) {
                contexte_module* ctx = s.ctx;
                hidcom_proc proc = s.proc;
                if (!s.prepare) {
                    s.prepare = true;
                    proc(ctx, 0);
                }
                t.clear();
                return proc(ctx, k + 1);
            }
        }
        if (finit_par(t, s.sequence)) {
            s.arme = true;
            s.apres.clear();
        }
    }
    return 0;
}
