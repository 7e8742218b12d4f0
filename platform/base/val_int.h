/*
** platform/base/val_int.h  --  pieces shared by the val_*.cpp files
**                              (private to this folder)
**
** Composite values read and write as comma-separated fields, each field going
** through the number conversion of its part, so that a coordinate or a colour
** component accepts exactly what the part's own type accepts.  Text handles
** are read through a view that never runs past the block, whatever a file
** put into it.
*/
#pragma once

#include "platform/base/vqbs.h"
#include "platform/base/val_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace val_prive {

inline bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

/* 1 when the character at `car` is one byte found in `permis`. */
int car_parmi(const char* car, const char* permis);

/* Reads exactly `nb` comma-separated fields of `texte` into the 4-byte words
** `valeurs`, each through `conv`.  0; 277 for another number of fields or
** the first field's 277; else the first field's 291.  All words are 0 on
** failure. */
int champs_lire(contexte_module* ctx, const char* texte, size_t nb, proc_from_str conv, uint32_t* valeurs);

/* Writes the `nb` words as comma-separated decimals, signed or not. */
void champs_ecrire(char* sortie, const void* valeurs, size_t nb, bool signe);

/* The text that the handle in a 4-byte value area holds: a null handle is the
** empty text, and a block without its terminating zero is read up to its
** size, through a copy. */
class texte_vue {
public:
    texte_vue(contexte_module* ctx, const void* valeur);
    texte_vue(contexte_module* ctx, hmem h);
    const char* c_str() const { return p_; }
    size_t size() const { return n_; }

private:
    void lire(contexte_module* ctx, hmem h);
    const char* p_ = "";
    size_t n_ = 0;
    std::string copie_;
};

/* Writes the handle `h` into the 4-byte value area. */
void handle_poser(void* valeur, hmem h);

/* Copies the `n`-byte text into `sortie` (STR_TAILLE_VALEUR bytes), cut after
** its last whole character that fits. */
void sortie_copier(char* sortie, const char* texte, size_t n);

} // namespace val_prive
