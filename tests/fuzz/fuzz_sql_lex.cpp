/*
** libFuzzer target: the SQL lexer, which scans the statements callers hand
** the native drivers.  Any bytes must give tokens of the known kinds, each
** scan ending with the end-of-text token within one token a byte, the
** cursor never leaving the text and the token text never its buffer.
*/
#include "repository/sql/sql_lex.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const char* texte = reinterpret_cast<const char*>(donnees);
    sql_lex_debut(texte, taille);
    for (size_t i = 0; i <= taille + 1; ++i) {
        int c = sql_lex_suivant();
        verifier(sql_lex.curseur >= texte && sql_lex.curseur <= texte + taille);
        verifier(std::strlen(sql_lex.token) < SQL_LEX_TOKEN_MAX);
        verifier(c >= 0 && c <= 363 && c != 352 && c != 353);
        if (c == SQL_TOK_IDENT) verifier(sql_lex_mot_cle(sql_lex.token) == SQL_TOK_IDENT || std::strlen(sql_lex.token) >= 32);
        if (c == 0) {
            verifier(sql_lex_suivant() == 0);
            return 0;
        }
    }
    verifier(false);
    return 0;
}
