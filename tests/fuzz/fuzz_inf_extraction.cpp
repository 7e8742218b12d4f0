/*
** libFuzzer target: the body of an Informix extraction file, reversed by
** the program into a new schema through qor_inf's records and callbacks
** (type numbers with their NOT NULL bit and packed lengths, DATETIME
** qualifiers that make domains, extended types, key members from index
** parts given as column numbers, texts joined from their rows, trigger
** columns read after "OF", generated check names, the renaming of
** procedures after the reverse).  Each input follows a fixed version 9.5
** header.  Any bytes must reverse or be refused, never crash or write
** astray; the project a reverse made is removed again.
*/
#include "tests/fuzz/fuzz_extraction_cible.h"

namespace {

const char ENTETE[] =
    "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Informix interface\n--Version:  2.9.2.0\n"
    "--Database: fuzz\n--DBMSID:   98\n--DBMS:     Informix\n--******** END OF HEADER *********\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_extraction_cible::entree(donnees, taille, ENTETE, "fuzz_inf_extraction", "qor_inf.so");
}
