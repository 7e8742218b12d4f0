/*
** dictexpert/import_attributs.cpp  --  attribute sets into the dictionary, parents first
**
** The sets are walked from the roots down with a stack, so that a parent is
** in the dictionary before a child links to it; a set whose chain of parents
** never reaches a root is never imported.  Only the properties a line gives
** are written: an empty field leaves the dictionary's value alone.
**
** Interface (import.h):  ImportAttributeSets, AttributeSetNameByKey
*/
#include "dictexpert/import.h"

#include <cctype>
#include <memory>

namespace {

/* The description written for one set: its present properties in the order of the dictionary's list. */
struct TAttrSetDesc {
    std::string nom;
    uint32_t presents = 0;
    TDictionaryValueList valeurs;
    std::string parent;
};

enum genre_propriete { TEXTE, ENTIER, BOOLEEN, BLOB, ALIGNEMENT };
struct propriete {
    const char* nom;
    genre_propriete genre;
    int champ;          /* index in the line, from 0 */
    uint32_t bit;
};
/* The order in which the values are put into the list. */
constexpr propriete PROPRIETES[] = {
    {"DispLabel", TEXTE, 6, 0x1},       {"DispWidth", ENTIER, 8, 0x2},       {"ReadOnly", BOOLEEN, 14, 0x4},
    {"Required", BOOLEEN, 15, 0x8},     {"Visible", BOOLEEN, 19, 0x10},      {"EditMask", TEXTE, 10, 0x20},
    {"DispFormat", TEXTE, 5, 0x40},     {"EditFormat", TEXTE, 9, 0x80},      {"MinVal", ENTIER, 12, 0x100},
    {"MaxVal", ENTIER, 11, 0x200},      {"Currency", BOOLEEN, 4, 0x400},     {"BlobType", BLOB, 3, 0x1000},
    {"DisplayValues", TEXTE, 7, 0x40000}, {"Alignment", ALIGNEMENT, 2, 0x2000}, {"Precision", ENTIER, 13, 0x4000},
    {"Transliterate", BOOLEEN, 18, 0x20000}, {"ControlClass", TEXTE, 16, 0x8000}, {"FieldClass", TEXTE, 17, 0x10000},
};

std::string majuscules(std::string s)
{
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int64_t type_blob(const std::string& s)
{
    static const std::pair<const char*, int64_t> MOTS[] = {{"FTMEMO", 16},       {"FTGRAPHIC", 17},
                                                           {"FTFMTMEMO", 18},    {"FTPARADOXOLE", 19},
                                                           {"FTDBASEOLE", 20},   {"FTTYPEDBINARY", 21}};
    std::string m = majuscules(s);
    for (const auto& [mot, v] : MOTS)
        if (m == mot) return v;
    return 15;
}

int64_t alignement(const std::string& s)
{
    std::string m = majuscules(s);
    return m == "CENTER" ? 2 : m == "RIGHT" ? 1 : 0;
}

TAttrSetDesc decrire(const TAttrSetRec& r)
{
    TAttrSetDesc d;
    d.nom = r.nom();
    d.parent = r.parent_nom;
    for (const propriete& p : PROPRIETES) {
        const std::string& v = r.champs[size_t(p.champ)];
        if (v.empty()) continue;
        d.presents |= p.bit;
        switch (p.genre) {
        case TEXTE: d.valeurs.fixer(p.nom, dict_valeur::de_texte(v)); break;
        case ENTIER: d.valeurs.fixer(p.nom, dict_valeur::de_entier(import_entier(v))); break;
        case BOOLEEN: d.valeurs.fixer(p.nom, dict_valeur::de_booleen(import_drapeau(v))); break;
        case BLOB: d.valeurs.fixer(p.nom, dict_valeur::de_entier(type_blob(v))); break;
        case ALIGNEMENT: d.valeurs.fixer(p.nom, dict_valeur::de_entier(alignement(v))); break;
        }
    }
    return d;
}

/* False when the run ended on a dictionary failure. */
bool ImportAttributeSet(import_etat& e, const TAttrSetDesc& d)
{
    if (!d.presents) return true;
    e.ecran->ShowProgress(3, d.nom);
    dict_id ens;
    try {
        ens = dict_trouver(e.DictionaryHandle, "EXTFIELD", d.nom);
    } catch (const std::exception&) {
        AbortImport(e, import_texte(e.ctx, TXT_ERREUR_ATTRIBUT));
        return false;
    }
    bool trouve = !ens.nul();
    if ((e.ImportMode == 0 && trouve) || (e.ImportMode == 1 && !trouve)) return true;
    if (!trouve) {
        try {
            ens = dict_creer(e.DictionaryHandle, "EXTFIELD", d.nom);
            dict_ecrire(e.DictionaryHandle, ens, d.valeurs);
        } catch (const std::exception&) {
            AbortImport(e, import_texte(e.ctx, TXT_ERREUR_ATTRIBUT));
            return false;
        }
    } else {
        dict_ecrire(e.DictionaryHandle, ens, d.valeurs);
    }
    dict_id parent = dict_trouver(e.DictionaryHandle, "EXTFIELD", d.parent);
    if (!parent.nul() && !ens.nul()) dict_lier(e.DictionaryHandle, "PARENTEXTFIELD", ens, parent);
    return true;
}

} // namespace

std::string AttributeSetNameByKey(const import_etat& e, const std::string& cle)
{
    for (const auto& r : e.attributs)
        if (r->cle() == cle) return r->nom();
    return {};
}

bool ImportAttributeSets(import_etat& e)
{
    TVisionFileStream& f = e.flux;
    position_gardee garde(f);
    if (!f.aller_section(SECTION_ATTRIBUTS, true)) return true;
    for (std::string l = f.ReadLine(); !f.fin_section(SECTION_ATTRIBUTS, l); l = f.ReadLine())
        if (!l.empty()) e.attributs.push_back(std::make_unique<TAttrSetRec>(TAttrSetRec{ParseAttributeSetLine(l), {}}));
    /* TStack: last in, first out.  Each entry keeps the sets above it.  The
    ** dictionary knows a set by its name, letter case aside, so a line named
    ** like one above it would make that set its own ancestor: it is not walked
    ** there.  Checking the lines themselves only stopped the walk after it had
    ** gone through every order of the lines of one name (a factorial of them). */
    struct maillon {
        const TAttrSetRec* r;
        std::shared_ptr<const maillon> parent;
    };
    std::vector<std::shared_ptr<const maillon>> pile;
    for (const auto& r : e.attributs) {
        r->parent_nom = AttributeSetNameByKey(e, r->parent_cle());
        if (r->parent_nom.empty()) pile.push_back(std::make_shared<const maillon>(maillon{r.get(), nullptr}));
    }
    auto au_dessus = [](const maillon* m, const TAttrSetRec* r) {
        for (; m; m = m->parent.get())
            if (majuscules(m->r->nom()) == majuscules(r->nom())) return true;
        return false;
    };
    while (!pile.empty()) {
        std::shared_ptr<const maillon> m = pile.back();
        pile.pop_back();
        const TAttrSetRec* r = m->r;
        TAttrSetDesc d = decrire(*r);
        for (const auto& enfant : e.attributs)
            if (enfant->parent_nom == r->nom() && !au_dessus(m.get(), enfant.get()))
                pile.push_back(std::make_shared<const maillon>(maillon{enfant.get(), m}));
        if (!ImportAttributeSet(e, d)) return false;
    }
    return true;
}
