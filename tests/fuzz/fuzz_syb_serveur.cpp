/*
** libFuzzer target: what the Sybase driver reads of the server's answers
** itself, the version text of "select @@version" and datetime values.  Any
** bytes must give a name and a version taken from the text, and dates whose
** fields are in their ranges and that convert back to the same value.
*/
#include "repository/sql/sybase/sql_syb_int.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    std::string texte(reinterpret_cast<const char*>(donnees), taille);
    texte = texte.substr(0, texte.find('\0'));
    std::string nom, version;
    sql_syb_version_lire(texte.c_str(), &nom, &version);
    verifier(texte.find(nom) != std::string::npos);
    verifier(texte.find(version) != std::string::npos);

    if (taille >= 8) {
        CS_DATETIME d;
        std::memcpy(&d.dtdays, donnees, 4);
        std::memcpy(&d.dttime, donnees + 4, 4);
        /* The server's range: years 1753 to 9999, times within the day. */
        d.dtdays = int32_t(uint32_t(d.dtdays) % 3012154u) - 53690;
        d.dttime = int32_t(uint32_t(d.dttime) % (24u * 3600u * 300u));
        sql_timestamp t = sql_syb_date_depuis(d);
        verifier(t.mois >= 1 && t.mois <= 12 && t.jour >= 1 && t.jour <= 31);
        verifier(t.heure >= 0 && t.heure < 24 && t.minute >= 0 && t.minute < 60 && t.seconde >= 0 && t.seconde < 60);
        verifier(t.fraction < 1000000000u);
        CS_DATETIME r = sql_syb_date_vers(t);
        verifier(r.dtdays == d.dtdays);
        verifier(r.dttime / 300 == d.dttime / 300);
    }
    return 0;
}
