/*
** libFuzzer target: the private profile file a site lists its ODBC data
** sources in, which a person edits.  The first byte chooses the sizes of
** the caller's buffers, the rest is the file.  Any bytes must list each key
** of the section once (whatever its case), each within the caller's buffer
** and ended there, with its description; the listing must end, free its
** list, and leave nothing behind.
*/
#include "platform/base/mm.h"
#include "repository/sql/dc_int.h"
#include "repository/sql/sql_odbc_int.h"
#include "tests/fuzz/fuzz_dc.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <strings.h>

namespace {

const std::string& fichier()
{
    static const std::string nom = fichier_de_travail("fuzz_odbc_profil", ".ini");
    return nom;
}

struct sans_casse {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = [] {
        dc_config config;
        config.pilotes = 0;
        config.profil_fichier = fichier().c_str();
        config.profil_section = "Sources";
        return dc_pour_fuzz(config);
    }();
    if (taille < 1 || taille > 1 << 16) return 0;
    static const int16_t tailles[] = {1, 2, 9, 33, 241, 512};
    const int16_t max_dsn = tailles[donnees[0] % 6], max_descr = tailles[(donnees[0] >> 4) % 6];
    {
        std::ofstream f(fichier(), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(donnees + 1), std::streamsize(taille - 1));
    }
    size_t avant = mm_nb_blocs();
    {
        sql_env env{};
        env.ctx = ctx;
        sql_erreurs_init(ctx, &env.erreurs);
        env.enumeration = DC_ODBC;
        std::set<std::string, sans_casse> vues;
        /* A key takes two bytes of the file at least: its letter and its line's end. */
        for (size_t tour = 0;; ++tour) {
            verifier(tour <= taille / 2 + 1);
            char dsn[600], descr[600];
            std::memset(dsn, 0x5A, sizeof dsn);
            std::memset(descr, 0x5A, sizeof descr);
            int16_t l1 = -7, l2 = -7;
            sql_retour r = sql_odbc_profil_sources(&env, dsn, max_dsn, &l1, descr, max_descr, &l2);
            if (r == SQL_NO_DATA_FOUND) break;
            verifier(r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO);
            verifier(uint8_t(dsn[max_dsn]) == 0x5A && uint8_t(descr[max_descr]) == 0x5A);
            verifier(std::strlen(dsn) < size_t(max_dsn) && std::strlen(descr) < size_t(max_descr));
            /* Lengths are those of the whole texts: a key's is never 0, a description keeps within its bound. */
            verifier(l1 >= 1 && l2 >= 0 && l2 <= 240);
            verifier((r == SQL_SUCCESS_WITH_INFO) == (l1 >= max_dsn || l2 >= max_descr));
            if (l1 < max_dsn) verifier(vues.insert(dsn).second);
            sql_erreurs_vider(&env.erreurs);
        }
        verifier(!(env.enumeration & DC_ODBC) && !env.profil_cles);
        sql_erreurs_vider(&env.erreurs);
        sql_erreurs_vider(dc_contexte_de(ctx)->erreurs);
    }
    verifier(mm_nb_blocs() == avant);
    return 0;
}
