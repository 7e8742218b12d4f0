/*
** libFuzzer target: the body of a Sybase extraction file, reversed by the
** program into a new schema through qor_syb's records and callbacks
** (devices and segments, user data types with their lengths or
** precisions, column defaults told from default objects by their text,
** partitions, index options, keys found by "table.index" names, trigger
** events, user messages bound to constraints, the renaming after the
** reverse).  Each input follows a fixed Adaptive Server 12.5 header.  Any
** bytes must reverse or be refused, never crash or write astray; the
** project a reverse made is removed again.
*/
#include "tests/fuzz/fuzz_extraction_cible.h"

namespace {

const char ENTETE[] =
    "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Sybase interface\n--Version:  2.9.2.0\n"
    "--Database: fuzz\n--DBMSID:   73\n--DBMS:     Adaptive Server Enterprise/12.5.4/EBF/P\n"
    "--******** END OF HEADER *********\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_extraction_cible::entree(donnees, taille, ENTETE, "fuzz_syb_extraction", "qor_syb.so");
}
