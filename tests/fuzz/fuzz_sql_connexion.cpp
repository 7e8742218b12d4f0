/*
** libFuzzer target: connection strings, which come from callers, users and
** stored settings.  The same bytes go through every reader of the layer:
** a key's value, the login record parsed and built back, the string
** rebuilt by sql_driver_connect (with "\VQANY" reaching the choice of a data
** source, here with no driver loaded), and the masking of passwords.  Any
** bytes must give a value or an error, never a crash, a leak, a value
** beyond its buffer, or a password left in a masked text.
*/
#include "platform/base/mm.h"
#include "repository/sql/dc_int.h"
#include "tests/fuzz/fuzz_dc.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct poste {
    sql_env env{};
    sql_connexion c{};
    explicit poste(contexte_module* ctx)
    {
        env.ctx = ctx;
        sql_erreurs_init(ctx, &env.erreurs);
        c.env = &env;
        sql_erreurs_init(ctx, &c.erreurs);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = [] {
        dc_config config;
        config.pilotes = 0;
        return dc_pour_fuzz(config);
    }();
    if (taille > 600) return 0;
    std::string texte(reinterpret_cast<const char*>(donnees), taille);
    size_t avant = mm_nb_blocs();
    {
        poste p(ctx);
        for (const char* cle : {"DSN", "UID", "PWD", "DRIVER", ""}) {
            for (int16_t n : {0, 1, 3, 33}) {
                char tampon[40];
                std::memset(tampon, 0x5A, sizeof tampon);
                int r = sql_get_connect_key(ctx, texte.c_str(), tampon, n, cle);
                verifier(r >= -1 && r <= 1);
                if (r >= 0 && n > 0) verifier(std::strlen(tampon) < size_t(n));
                verifier(uint8_t(tampon[n]) == 0x5A);
            }
        }
        sql_connect_attr a;
        if (sql_connect_attr_lire(&p.c, &a, texte.data(), int32_t(taille)) == SQL_SUCCESS) {
            verifier(a.ligne >= 0 && a.ligne < SQL_NB_LOGIN);
            verifier(std::strlen(a.source) <= SQL_VALEUR_MAX);
            for (int i = 0; i < 5; ++i) verifier(std::strlen(a.valeurs[i]) <= SQL_VALEUR_MAX);
            for (int avec : {0, 1}) {
                sql_connect_attr_ajouter(&p.c, &a, avec);
                verifier(std::strlen(a.chaine) <= SQL_ATTR_CHAINE_MAX);
                /* The built string reads back with the same values. */
                char pwd[SQL_VALEUR_MAX + 1];
                if (avec && a.valeurs[1][0] && std::strlen(a.chaine) < SQL_ATTR_CHAINE_MAX) {
                    verifier(sql_get_connect_key(ctx, a.chaine, pwd, sizeof pwd, "PWD") == 0);
                    verifier(std::strcmp(pwd, a.valeurs[1]) == 0);
                }
            }
        }
        char sortie[64];
        int16_t l = 0;
        sql_retour r = sql_driver_connect(&p.c, 0, texte.data(), int16_t(std::min<size_t>(taille, 0x7FFF)), sortie,
                                          sizeof sortie, &l, SQL_DRIVER_NOPROMPT);
        verifier(r == SQL_ERROR && !p.c.connecte);

        std::string masque = "x " + texte + " PWD=secret9";
        std::vector<char> t(masque.begin(), masque.end());
        t.push_back(0);
        sql_masquer_mots_de_passe(t.data(), t.size());
        /* The value behind the last key is gone; the input's own bytes may hold the same text. */
        auto compter = [](const char* h) {
            int n = 0;
            for (const char* q = h; (q = std::strstr(q, "secret9")); ++q) ++n;
            return n;
        };
        verifier(compter(t.data()) <= compter(texte.c_str()));

        sql_erreurs_vider(&p.c.erreurs);
        sql_erreurs_vider(&p.env.erreurs);
        sql_erreurs_vider(dc_contexte_de(ctx)->erreurs);
    }
    verifier(mm_nb_blocs() == avant);
    return 0;
}
