/*
** addins/pbuilder/pb_noms.cpp  --  plain identifiers, and rule functions linked to their windows
**
** Every name the generators print (application, table, column, window,
** action, function) must be an identifier of PowerScript, SQL and Access
** Basic: digits, ASCII letters and "_".  Letter case is kept.  Bytes from
** 128 up are never letters here, whatever the model's encoding.
**
** Interface (pb_int.h):  nom_normaliser, fenetre_refs_resoudre
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstring>

void nom_normaliser(char* texte)
{
    size_t n = std::strlen(texte);
    /* A text that long is no name of the model: left as it came. */
    if (n > 255) return;
    const char* debut = texte;
    while (*debut == ' ') ++debut;
    char travail[256];
    str_ncpy(g_pb.ctx, travail, debut, 254);
    size_t l = std::strlen(travail);
    while (l > 1 && static_cast<signed char>(travail[l - 1]) <= 32) travail[--l] = 0;
    std::memcpy(texte, travail, l + 1);
    for (char* p = texte; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool garde = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!garde) *p = '_';
    }
    str_ascii(g_pb.ctx, texte);
}

void fenetre_refs_resoudre()
{
    int32_t nb_fenetres = gen_nb(gen_fenetre);
    for (int32_t i = 0, n = gen_nb(gen_fonction); i < n; ++i) {
        gen_fonction_ligne f = gen_lire<gen_fonction_ligne>(gen_fonction, i);
        str_lower(g_pb.ctx, f.seconde_partie);
        if (f.proprietaire != -1) continue;
        for (int32_t j = 0; j < nb_fenetres; ++j) {
            gen_fenetre_ligne w = gen_lire<gen_fenetre_ligne>(gen_fenetre, j);
            if (w.module == f.module && std::strcmp(w.nom, f.seconde_partie) == 0) {
                f.proprietaire = j;
                gen_ecrire(gen_fonction, i, f);
                break;
            }
        }
    }
}
