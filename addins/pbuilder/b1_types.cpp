/*
** addins/pbuilder/b1_types.cpp  --  data type names: translation and value classes
**
** The few type names that the generated SQL spells otherwise, and the class
** that decides how a value of a type is written in a generated statement:
** quoted text, bare number or date.  A name in no list counts as a number.
**
** Interface (pb_int.h):  type_nom_traduire, type_classe_valeur
** Calls:                 platform/base
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstring>

int type_nom_traduire(char* type)
{
    static const char* const traductions[][2] = {
        {"NUMBER", "DECIMAL"}, {"TEXT", "CHAR"}, {"LONG", "INTEGER"}, {"DATETIME", "TIMESTAMP"}};
    for (const auto& t : traductions)
        if (std::strcmp(type, t[0]) == 0) {
            std::strcpy(type, t[1]);
            break;
        }
    return 1;
}

int type_classe_valeur(char* type)
{
    str_upper(g_pb.ctx, type);
    type_nom_traduire(type);
    static const char* const textes[] = {"TEXT", "MEMO", "CHAR", "BINARY", "LONG BINARY", "CHARACTER"};
    static const char* const nombres[] = {"NUMERIC", "SMALLINT", "DECIMAL", "DOUBLE", "INTEGER",
                                          "INT",     "FLOAT",    "REAL",    "LONG",   "AUTO"};
    static const char* const dates[] = {"TIMESTAMP", "DATETIME", "DATE", "TIME"};
    for (const char* t : textes)
        if (std::strcmp(type, t) == 0) return 1;
    for (const char* t : nombres)
        if (std::strcmp(type, t) == 0) return 2;
    for (const char* t : dates)
        if (std::strcmp(type, t) == 0) return 3;
    return 2;
}
