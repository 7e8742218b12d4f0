/*
** libFuzzer target: the body of a NoSQL extraction file (what the Cassandra
** converter writes), reversed by the program into a new schema through
** qor_nosql's records and callbacks (keyspaces, column families, columns
** with their sequences, key and index members found by position).  Each
** input follows the converter's fixed header.  Any bytes must reverse or be
** refused, never crash or write astray; the project a reverse made is
** removed again.
*/
#include "tests/fuzz/fuzz_extraction_cible.h"

namespace {

const char ENTETE[] =
    "vq_rem  --***** DO NOT MODIFY HEADER *****\nvq_rem  --Interface: QOR-ODBC Interface\n"
    "vq_rem  --Version: 2.8.9.0\nvq_rem  --Database:\nvq_rem  --DBMSID: 116\nvq_rem  --DBMS: Cassandra\n"
    "vq_rem  --******** END OF HEADER *********\n\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_extraction_cible::entree(donnees, taille, ENTETE, "fuzz_nosql_extraction", "qor_nosql.so");
}
