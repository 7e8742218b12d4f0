/*
** modeller/workmodes/newera/newera_valeurs.cpp  --  values between repository attributes and dictionary rows
**
** A text goes to a character column, a number or a yes/no to a number column;
** the dictionary's letters for alignment and text case, and the texts of the
** input attributes, go through conversions.  Reading trims texts and takes an
** empty one for an empty attribute; a letter or a word outside the codes
** leaves the attribute empty or the row ignored, never a wrong value.
**
** Interface (newera_dico.h):  newera_valeur_ecrire, newera_valeur_lire, CONV_ALIGNEMENT,
**     CONV_CASSE, SAISIE_ATTRIBUTS, saisie_texte, saisie_lire, saisie_reinitialiser
*/
#include "modeller/workmodes/newera/newera_dico.h"

#include "platform/base/erreur.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

using namespace ne;

// The three ways an input attribute is stored and put into words; genre_de() chooses one from the
// attribute's type.
enum genre { G_TEXTE, G_NOMBRE, G_OUI_NON };

// A missing type, or one not listed, counts as text. A new numeric type must be added to the list,
// or its values will be handled as texts.
genre genre_de(const meta_type* t)
{
    if (!t || !t->nom) return G_TEXTE;
    if (std::strcmp(t->nom, "BOOL") == 0) return G_OUI_NON;
    const char* nombres[] = {"UINT", "UDINT", "INT", "DINT", "USINT", "SINT", "ULONG", "LONG", "UWORD", "WORD"};
    for (const char* n : nombres)
        if (std::strcmp(t->nom, n) == 0) return G_NOMBRE;
    return G_TEXTE;
}

// The attribute's number is the index of its letter. With DLCR, 0 gives D and 2 gives C, while 4
// is out of range and gives false, as an empty attribute does.
bool lettre_vers(const char* lettres, bd_base* b, const ii* o, const meta_attr* a, std::string* sortie)
{
    bool nul = false;
    const uint32_t n = lire_entier(b, o, a, &nul);
    if (nul || n >= std::strlen(lettres)) return false;
    *sortie = std::string(1, lettres[n]);
    return true;
}

// The inverse of lettre_vers(): with DLCR, C gives 2. The text must be a single letter in the same
// case, and valeur is left alone on failure.
bool lettre_depuis(const char* lettres, const std::string& t, uint32_t* valeur)
{
    if (t.size() != 1) return false;
    const char* p = std::strchr(lettres, t[0]);
    // strchr also finds the closing NUL of its string, so a NUL character would pass as index 4
    // without the second test.
    if (!p || !t[0]) return false;
    *valeur = uint32_t(p - lettres);
    return true;
}

// Both directions must use the same string, since the order of its letters defines the numbers
// stored in the model.
bool alignement_vers(bd_base* b, const ii* o, const meta_attr* a, std::string* s) { return lettre_vers("DLCR", b, o, a, s); }
bool alignement_depuis(const std::string& t, uint32_t* v) { return lettre_depuis("DLCR", t, v); }
bool casse_vers(bd_base* b, const ii* o, const meta_attr* a, std::string* s) { return lettre_vers("MLUP", b, o, a, s); }
bool casse_depuis(const std::string& t, uint32_t* v) { return lettre_depuis("MLUP", t, v); }

// Trims tabs as well as blanks, and gives an empty text if there is nothing else.
std::string rogner(const std::string& t)
{
    const size_t d = t.find_first_not_of(" \t");
    if (d == std::string::npos) return {};
    return t.substr(d, t.find_last_not_of(" \t") - d + 1);
}

// The model's name for an attribute can differ from the dictionary's: case is kept in charcase and
// includeval in validate.
const meta_attr* saisie_attr(uint32_t i) { return attr("svw_colext", SAISIE_ATTRIBUTS[i].attribut); }

}  // namespace

const newera_conversion CONV_ALIGNEMENT{&alignement_vers, &alignement_depuis};
const newera_conversion CONV_CASSE{&casse_vers, &casse_depuis};

// Each pair gives the dictionary's name, then the model attribute's. The loops below count to 12
// by themselves, so they must change with the size of this table.
const saisie_attribut SAISIE_ATTRIBUTS[12] = {
    {"autonext", "autonext"}, {"case", "charcase"},       {"entrydef", "entrydef"}, {"fieldsize", "fieldsize"},
    {"helpid", "helpid"},     {"includeval", "validate"}, {"noentry", "noentry"},   {"picture", "picture"},
    {"querydef", "querydef"}, {"required", "required"},   {"updateok", "updateok"}, {"verify", "verify"},
};

// Puts an attribute into a column and returns 1 if the column has received a value, 0 if it was
// made NULL.
int newera_valeur_ecrire(dico_rangee& r, const char* colonne, bd_base* b, const ii* o, const meta_attr* a,
                         const newera_conversion* conv, bool ecrire_vide)
{
    const dico_colonne& col = dico_table_get(r.table).colonnes[size_t(r.position(colonne))];
    // A DOUBLE column is refused, although dico_rangee itself could hold the number.
    if (col.type != DT_CHAR && col.type != DT_INT && col.type != DT_SMALLINT)
        raise_erreur_avec_msg(ctx(), NEWERA_ERR_INTERNE, "column type", colonne);
    std::string texte;
    bool present = false;
    int32_t nombre = 0;
    if (conv) {
        present = conv->vers(b, o, a, &texte);
    } else if (col.type == DT_CHAR) {
        texte = lire_texte(b, o, a);
        // An empty text counts as absent, whereas a number is absent only if the attribute is
        // null: 0 is a value and is written.
        present = !texte.empty();
    } else {
        bool nul = false;
        nombre = int32_t(lire_entier(b, o, a, &nul));
        present = !nul;
    }
    if (!present) {
        // An absent value becomes NULL, unless ecrire_vide asks for an explicit one: an empty
        // text, or -1 in a number column, which newera_valeur_lire() turns back into an empty
        // attribute.
        if (!ecrire_vide) {
            r.nul(colonne);
            return 0;
        }
        if (col.type == DT_CHAR) r.texte(colonne, "");
        else r.entier(colonne, -1);
        return 1;
    }
    if (col.type == DT_CHAR) r.texte(colonne, texte);
    else r.entier(colonne, conv ? std::atoi(texte.c_str()) : nombre);
    return 1;
}

void newera_valeur_lire(const dico_rangee& r, const char* colonne, bd_base* b, const ii* o, const meta_attr* a,
                        const newera_conversion* conv)
{
    const dico_colonne& col = dico_table_get(r.table).colonnes[size_t(r.position(colonne))];
    if (conv) {
        uint32_t v = 0;
        // A NULL column and a letter outside the codes end alike, with the attribute emptied; the
        // old value is not kept.
        if (!r.est_nul(colonne) && conv->depuis(r.texte(colonne), &v)) ecrire_entier(b, o, a, v);
        else ecrire_texte(b, o, a, "");
        return;
    }
    if (r.est_nul(colonne)) {
        // Writing an empty text is how an attribute is emptied here, whatever its type.
        ecrire_texte(b, o, a, "");
        return;
    }
    if (col.type == DT_CHAR) {
        ecrire_texte(b, o, a, r.texte(colonne));
        return;
    }
    /* -1 is how the dictionary writes an empty number; no attribute of ours holds a negative one. */
    const int32_t n = r.entier(colonne);
    if (n < 0) ecrire_texte(b, o, a, "");
    else ecrire_entier(b, o, a, uint32_t(n));
}

// Gives the dictionary text of input attribute i, from 0 to 11. False means that there is nothing
// to write, and sortie should then be ignored.
bool saisie_texte(bd_base* b, const ii* extension, uint32_t i, bool si_different, std::string* sortie)
{
    const meta_attr* a = saisie_attr(i);
    const genre g = genre_de(a->pmtype);
    if (g == G_TEXTE) {
        *sortie = lire_texte(b, extension, a);
        if (sortie->empty()) return false;
        // 128 is the width of attrval in the dictionary tables.
        if (sortie->size() > 128) sortie->resize(128);
        return true;
    }
    bool nul = false;
    const uint32_t n = lire_entier(b, extension, a, &nul);
    if (nul) return false;
    // updateok is 1 by default and the others 0. With si_different, an updateok of 1 is left out
    // and one of 0 gives n. saisie_reinitialiser() must keep to the same defaults.
    const uint32_t defaut = std::strcmp(SAISIE_ATTRIBUTS[i].nom, "updateok") == 0 ? 1 : 0;
    if (si_different && n == defaut) return false;
    if (std::strcmp(SAISIE_ATTRIBUTS[i].nom, "case") == 0) {
        static const char* const CASSES[3] = {"Mixed", "Lower", "Upper"};
        // Only three words exist for the text case, so a stored 3, which CONV_CASSE writes as P,
        // has none and gives false.
        if (n > 2) return false;
        *sortie = CASSES[n];
        return true;
    }
    *sortie = g == G_OUI_NON ? (n ? "y" : "n") : std::to_string(n);
    return true;
}

// Applies one name and value pair from the dictionary to the extension. An unknown name or an
// unusable value gives false and leaves the attribute as it was.
bool saisie_lire(bd_base* b, const ii* extension, const std::string& nom_brut, const std::string& valeur_brute)
{
    const std::string nom = rogner(nom_brut), valeur = rogner(valeur_brute);
    for (uint32_t i = 0; i < 12; ++i) {
        if (nom != SAISIE_ATTRIBUTS[i].nom) continue;
        const meta_attr* a = saisie_attr(i);
        const genre g = genre_de(a->pmtype);
        if (nom == "case") {
            static const char LETTRES[] = "MLU";
            // The first letter decides, in upper case only: Upper gives U, hence 2, the same
            // number that saisie_texte() turns into Upper.
            const char* p = valeur.empty() ? nullptr : std::strchr(LETTRES, valeur[0]);
            if (!p) return false;
            ecrire_entier(b, extension, a, uint32_t(p - LETTRES));
            return true;
        }
        if (g == G_OUI_NON) {
            if (valeur.empty() || (valeur[0] != 'y' && valeur[0] != 'n')) return false;
            ecrire_entier(b, extension, a, valeur[0] == 'y' ? 1 : 0);
            return true;
        }
        if (g == G_NOMBRE) {
            char* fin = nullptr;
            const unsigned long n = std::strtoul(valeur.c_str(), &fin, 10);
            // The whole text must be a number: 12 is taken and 12a refused. The empty text needs
            // its own test, because fin then points at the closing NUL as it does after a good
            // number.
            if (valeur.empty() || *fin) return false;
            ecrire_entier(b, extension, a, uint32_t(n));
            return true;
        }
        ecrire_texte(b, extension, a, valeur);
        return true;
    }
    return false;
}

// Sets all twelve attributes to their defaults, the values that saisie_texte() leaves out under
// si_different. Call it before reading rows with saisie_lire(), since that changes only the
// attribute it is given and old values would remain in the others.
void saisie_reinitialiser(bd_base* b, const ii* extension)
{
    for (uint32_t i = 0; i < 12; ++i) {
        const meta_attr* a = saisie_attr(i);
        if (genre_de(a->pmtype) == G_TEXTE) ecrire_texte(b, extension, a, "");
        else ecrire_entier(b, extension, a, std::strcmp(SAISIE_ATTRIBUTS[i].nom, "updateok") == 0 ? 1 : 0);
    }
}
