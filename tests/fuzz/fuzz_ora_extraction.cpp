/*
** libFuzzer target: the body of an Oracle extraction file, reversed by the
** program into a new schema through qor_ora's records and callbacks (sizes
** with units, degrees, character semantics, check texts, partitions,
** trigger and procedure texts).  Each input follows a fixed Oracle 11g
** header.  Any bytes must reverse or be refused, never crash or write
** astray; the project a reverse made is removed again.
*/
#include "tests/fuzz/fuzz_extraction_cible.h"

namespace {

const char ENTETE[] =
    "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Oracle interface\n--Version:  2.9.2.0\n"
    "--Database: FUZZ\n--DBMSID:   88\n--DBMS:     Oracle Database 11g\n--******** END OF HEADER *********\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_extraction_cible::entree(donnees, taille, ENTETE, "fuzz_ora_extraction", "qor_ora.so");
}
