/*
** libFuzzer target: the body of a DB2 for MVS extraction file (records of
** tokens, quoted values and texts up to their end marker), reversed by the
** program into a new schema through qor_db2m's records and callbacks
** (storage groups of volumes, partitions, keys from key sequences,
** relationships and their directions, check columns, defaults, synonyms).
** Each input follows a fixed DB2 version 5 header.  Any bytes must
** reverse or be refused, never crash or write astray; the project a
** reverse made is removed again.
*/
#include "tests/fuzz/fuzz_extraction_cible.h"

namespace {

const char ENTETE[] =
    "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-DB2/MVS interface\n--Version:  2.9.2.0\n"
    "--Database: FUZZ\n--DBMSID:   60\n--DBMS:     DB2/MVS 5\n--******** END OF HEADER *********\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_extraction_cible::entree(donnees, taille, ENTETE, "fuzz_db2_extraction", "qor_db2m.so");
}
