/*
** libFuzzer target: the body of a Teradata extraction file, reversed by the
** program into a new schema through qor_ter's records and callbacks (type
** codes with their character sets and compression, halved lengths, LOB
** sizes, index and key rows found by "table.index" names, foreign keys and
** their directions, check texts, the renaming after the reverse).  Each
** input follows a fixed Teradata 13 header.  Any bytes must reverse or be
** refused, never crash or write astray; the project a reverse made is
** removed again.
*/
#include "tests/fuzz/fuzz_extraction_cible.h"

namespace {

const char ENTETE[] =
    "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Teradata interface\n--Version:  2.9.2.0\n"
    "--Database: FUZZ\n--DBMSID:   79\n--DBMS:     Teradata\n--******** END OF HEADER *********\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_extraction_cible::entree(donnees, taille, ENTETE, "fuzz_ter_extraction", "qor_ter.so");
}
