/*
** addins/pbuilder/b2_int.h  --  what the model readers of b2_*.cpp share
**
** Keywords and separators of the model's texts are plain ASCII and compared
** without regard to case; the comparison here folds ASCII letters only, the
** same whatever locale the program runs in.
*/
#pragma once

#include <cstddef>

/* 1 when the `n` bytes at `texte` equal `motif`'s first `n`, ASCII letters folded. */
inline int b2_egal_sans_casse(const char* texte, const char* motif, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        char a = texte[i], b = motif[i];
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = char(b - 'a' + 'A');
        if (a != b) return 0;
        if (!a) return 1;
    }
    return 1;
}
