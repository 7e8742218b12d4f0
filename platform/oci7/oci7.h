/*
** platform/oci7/oci7.h  --  the data areas and entry points of the Oracle 7 call interface stand-in
**
** The programs that use it rely on three fields of a cursor or logon data
** area only: the return code, the rows-processed count and the row
** identifier of the last row processed.  Their places here are this
** stand-in's own; the rest of each area is its private state.
**
** Interface:  oci7_zone, the 18 entry points (extern "C")
*/
#pragma once

#include <cstdint>

struct oci7_zone {           /* a cursor data area or a logon data area: 64 bytes */
    int16_t rc;              /* 0, or the Oracle error number of the last call */
    uint16_t fc;             /* the function code of the last call */
    uint32_t rpc;            /* rows processed: fetched in all, or affected by the last execution */
    int64_t rid;             /* row identifier of the last row processed */
    void* interne;           /* the stand-in's state */
    uint8_t reserve[64 - 24];
};
static_assert(sizeof(oci7_zone) == 64, "a data area is 64 bytes");

extern "C" {
int orlon(oci7_zone* lda, uint8_t* hda, const char* login, int login_len, const char* mdp, int mdp_len, int audit);
int ologof(oci7_zone* lda);
int oopen(oci7_zone* cda, oci7_zone* lda, const char* base, int base_len, int arsize, const char* uid, int uid_len);
int oclose(oci7_zone* cda);
int oparse(oci7_zone* cda, const char* texte, int32_t longueur, int differe, uint32_t langage);
int odescr(oci7_zone* cda, int pos, int32_t* taille, int16_t* type, char* nom, int32_t* nom_len, int32_t* affiche,
           int16_t* precision, int16_t* echelle, int16_t* nullable);
int obndrn(oci7_zone* cda, int numero, uint8_t* valeur, int longueur, int type, int echelle, int16_t* indicateurs,
           const char* fmt, int fmt_len, int fmt_type);
int odefin(oci7_zone* cda, int pos, uint8_t* tampon, int longueur, int type, int echelle, int16_t* indicateurs,
           const char* fmt, int fmt_len, int fmt_type, uint16_t* longueurs, uint16_t* codes);
int oexn(oci7_zone* cda, int lignes, int decalage);
int oexfet(oci7_zone* cda, uint32_t lignes, int annuler, int exact);
int ofen(oci7_zone* cda, int lignes);
int ocan(oci7_zone* cda);
int oopt(oci7_zone* cda, int option, int attente);
int ocom(oci7_zone* lda);
int orol(oci7_zone* lda);
int ocon(oci7_zone* lda);
int ocof(oci7_zone* lda);
int oerhms(oci7_zone* lda, int16_t code, char* tampon, int taille);
}
