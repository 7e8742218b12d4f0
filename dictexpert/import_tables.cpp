/*
** dictexpert/import_tables.cpp  --  tables created in the alias and brought into the dictionary
**
** For each table line: its columns with their domains and base types, its
** key combinations turned into indexes, the primary key's columns first,
** then the table made by the engine, the database brought into the
** dictionary and the fields linked to their attribute sets.  A database
** error on one table is shown and the next table follows.
**
** Interface (import.h):  ImportTables, CountTableIndexes, MapBaseType
*/
#include "dictexpert/import.h"

#include <algorithm>
#include <cctype>

namespace {

// One column on its way from the file to the table descriptor. Index entries refer to it by cle
// until OrderColumnEntries replaces the keys with nom; place marks a column already put among the
// primary key's.
struct TColumnEntry {
    std::string nom, cle;
    uint16_t type = BDE_CHAINE, sous_type = 0;
    int32_t longueur = 0, decimales = 0;   /* as the file gives them: bounded before they meet 16 bits */
    bool requis = false;
    std::string image, attributs;
    bool place = false;
};

// colonnes holds column keys as CombinationColumns returns them, then field names once
// OrderColumnEntries has run; an empty string there is a column that was not found.
struct TIndexEntry {
    std::string nom;
    bool primaire = false, unique = false, descendant = false;
    std::vector<std::string> colonnes;
};

// What a column inherits from its domain. Fields stay empty or 0 when a lookup fails, and an empty
// type_base makes MapBaseType choose a string.
struct domaine_valeurs {
    std::string type_base;
    int32_t longueur = 0;
    std::string image;
};

// Follows two links: the domain key gives a length, an image and a base type key, and that key
// gives the type's name. When only the second link fails, the length and image found are still
// returned.
domaine_valeurs LookupDomain(TVisionFileStream& f, const std::string& cle)
{
    domaine_valeurs r;
    if (cle.empty()) return r;
    // One guard covers both section jumps, since the caller is in the middle of the column
    // section.
    position_gardee garde(f);
    std::string type_cle;
    bool trouve = false;
    if (f.aller_section(SECTION_DOMAINES, false))
        for (std::string l = f.ReadLine(); !f.fin_section(SECTION_DOMAINES, l); l = f.ReadLine()) {
            if (l.empty()) continue;
            domaine_ligne d = ParseDomainLine(l);
            if (d.cle != cle) continue;
            type_cle = d.type_base;
            r.longueur = d.longueur;
            r.image = d.image;
            trouve = true;
            break;
        }
    if (!trouve || type_cle.empty()) return r;
    // aller_section clears the end flag, so this search works even if the first one ran to the end
    // of the file.
    if (f.aller_section(SECTION_TYPES_BASE, false))
        for (std::string l = f.ReadLine(); !f.fin_section(SECTION_TYPES_BASE, l); l = f.ReadLine()) {
            if (l.empty()) continue;
            type_base_ligne t = ParseBaseTypeLine(l);
            if (t.cle == type_cle) {
                r.type_base = t.nom;
                break;
            }
        }
    return r;
}

/* The first index line naming the combination. */
bool FindIndexForCombination(TVisionFileStream& f, const std::string& combinaison, index_ligne* r)
{
    // r may be null when only the answer matters, and is left untouched when no line matches.
    position_gardee garde(f);
    if (!f.aller_section(SECTION_INDEX, false)) return false;
    for (std::string l = f.ReadLine(); !f.fin_section(SECTION_INDEX, l); l = f.ReadLine()) {
        if (l.empty()) continue;
        index_ligne x = ParseIndexLine(l);
        if (x.combinaison == combinaison) {
            if (r) *r = x;
            return true;
        }
    }
    return false;
}

bool HasIndexForCombination(TVisionFileStream& f, const std::string& combinaison)
{
    return FindIndexForCombination(f, combinaison, nullptr);
}

// import_entier reads an empty or non-numeric field as 0, so an IDC combination without a number
// counts as primary too.
bool est_primaire(const combinaison_ligne& c) { return c.genre == "IDC" && c.numero == 0; }

/* Calls fn for each combination of the table that becomes an index, in file order. */
template <class F>
void combinaisons_indexees(TVisionFileStream& f, const std::string& table, F fn)
{
    // fn and the index lookup both move the stream while this loop reads it; they must put the
    // position back, or the next ReadLine would continue in another section.
    position_gardee garde(f);
    if (!f.aller_section(SECTION_COMBINAISONS, true)) return;
    for (std::string l = f.ReadLine(); !f.fin_section(SECTION_COMBINAISONS, l); l = f.ReadLine()) {
        if (l.empty()) continue;
        combinaison_ligne c = ParseCombinationLine(l);
        // A primary combination passes without an index line; others need one. CountTableIndexes
        // and FillIndexEntries share this filter, so they agree on what an index is.
        if (c.table == table && (est_primaire(c) || HasIndexForCombination(f, c.cle))) fn(c);
    }
}

// Returns the keys of the combination's columns in position order. Lines at positions 2 and 1 with
// keys K7 and K4 give K4, K7.
std::vector<std::string> CombinationColumns(TVisionFileStream& f, const std::string& combinaison, bool* descendant)
{
    struct membre {
        int32_t position;
        std::string colonne;
    };
    std::vector<membre> membres;
    *descendant = false;
    position_gardee garde(f);
    if (!f.aller_section(SECTION_COMBINAISON_COLONNES, true)) return {};
    for (std::string l = f.ReadLine(); !f.fin_section(SECTION_COMBINAISON_COLONNES, l); l = f.ReadLine()) {
        if (l.empty()) continue;
        combinaison_colonne_ligne c = ParseCombinationColumnLine(l);
        if (c.combinaison != combinaison) continue;
        // The whole index takes its direction from the first member line in the file, before
        // sorting; anything but exactly A-Z, an empty field included, means descending.
        if (membres.empty()) *descendant = c.ordre != "A-Z";
        membres.push_back({c.position, c.colonne});
    }
    std::stable_sort(membres.begin(), membres.end(), [](const membre& a, const membre& b) {
        // Equal positions fall back to comparing keys as text, so "10" comes before "9".
        // Unreadable positions read as 0.
        return a.position != b.position ? a.position < b.position : a.colonne < b.colonne;
    });
    std::vector<std::string> r;
    for (auto& m : membres) r.push_back(std::move(m.colonne));
    return r;
}

// Builds the table's columns in file order, completing each from its domain. LookupDomain jumps to
// other sections inside the loop and restores the position before the next line is read.
std::vector<TColumnEntry> FillColumnEntries(import_etat& e, const std::string& table)
{
    TVisionFileStream& f = e.flux;
    std::vector<TColumnEntry> r;
    position_gardee garde(f);
    if (!f.aller_section(SECTION_COLONNES, false)) return r;
    for (std::string l = f.ReadLine(); !f.fin_section(SECTION_COLONNES, l); l = f.ReadLine()) {
        if (l.empty()) continue;
        colonne_ligne c = ParseColumnLine(l);
        if (c.table != table) continue;
        domaine_valeurs d = LookupDomain(f, c.domaine);
        TColumnEntry x;
        x.nom = c.nom;
        x.cle = c.cle;
        MapBaseType(d.type_base, &x.type, &x.sous_type);
        // A length field that is present wins even when it reads as 0; only an empty one takes the
        // domain's length.
        x.longueur = c.longueur_donnee ? c.longueur : d.longueur;
        x.decimales = x.type == BDE_BLOB ? 0 : c.decimales;
        // Only "Y" allows nulls, so a column line with that field missing gives a required column.
        x.requis = !c.nulls;
        x.image = c.image.empty() ? d.image : c.image;
        x.attributs = import_nom(AttributeSetNameByKey(e, c.attributs), 30);
        r.push_back(std::move(x));
    }
    return r;
}

// A primary combination without an index line keeps an empty name and unique false;
// BuildIndexDescriptors sets unique for primary entries anyway.
std::vector<TIndexEntry> FillIndexEntries(TVisionFileStream& f, const std::string& table)
{
    std::vector<TIndexEntry> r;
    combinaisons_indexees(f, table, [&](const combinaison_ligne& c) {
        TIndexEntry x;
        index_ligne il;
        if (FindIndexForCombination(f, c.cle, &il)) {
            x.nom = il.nom;
            x.unique = il.unique;
        }
        x.primaire = est_primaire(c);
        x.colonnes = CombinationColumns(f, c.cle, &x.descendant);
        r.push_back(std::move(x));
    });
    return r;
}

/* The primary key's columns first, in key order, then the others in file order; the index lists get field names. */
void OrderColumnEntries(std::vector<TColumnEntry>& colonnes, std::vector<TIndexEntry>& index)
{
    // Without indexes there are no keys to translate, and the columns stay in file order.
    if (index.empty()) return;
    std::vector<TColumnEntry> ordre;
    std::vector<size_t> places;
    // All indexes are walked, not just the primary one, because every key list must become names
    // for BuildIndexDescriptors. Columns A, B, C with primary key C, A end up as C, A, B.
    for (TIndexEntry& x : index)
        for (std::string& cle : x.colonnes) {
            auto it = std::find_if(colonnes.begin(), colonnes.end(), [&](const TColumnEntry& c) { return c.cle == cle; });
            if (it == colonnes.end()) {
                cle.clear();   /* a column the table does not have: a key field of none */
                continue;
            }
            // place keeps a column listed twice in the key from being added twice, and leaves it
            // out of the final pass over the remaining columns.
            if (x.primaire && !it->place) {
                it->place = true;
                ordre.push_back(*it);
            }
            cle = it->nom;
        }
    for (const TColumnEntry& c : colonnes)
        if (!c.place) ordre.push_back(c);
    colonnes = std::move(ordre);
}

// Primary entries go first because BuildIndexDescriptors treats a secondary index differently
// depending on whether a primary came before it. The others keep their file order.
void OrderIndexEntries(std::vector<TIndexEntry>& index)
{
    if (index.size() >= 2)
        std::stable_partition(index.begin(), index.end(), [](const TIndexEntry& x) { return x.primaire; });
}

// Appends one field and one control per column, tied by a number that starts at 1.
// BuildIndexDescriptors looks names up in this list, so it must run afterwards.
void BuildFieldDescriptors(const import_etat& e, const std::vector<TColumnEntry>& colonnes, bool local,
                           bde_table_desc* d)
{
    (void)e;
    uint16_t n = 0;
    for (const TColumnEntry& c : colonnes) {
        bde_champ f;
        f.numero = ++n;
        // ParseColumnLine has already cut names to 30 characters, so this limit changes nothing
        // and index column names still match.
        f.nom = import_nom(c.nom, 31);
        f.type = c.type;
        f.sous_type = c.sous_type;
        // A string without a length gets 20 and one of 300 gets 255; a memo without a length also
        // gets 20, and a blob of 500 gets 240.
        if (c.longueur == 0 && (c.type == BDE_CHAINE || c.type == BDE_OCTETS || c.sous_type == BDE_ST_MEMO))
            f.unites1 = 20;
        else if (c.type == BDE_BLOB && c.longueur > 240)
            f.unites1 = 240;
        else if ((c.type == BDE_CHAINE || c.type == BDE_OCTETS) && c.longueur > 255)
            f.unites1 = 255;
        else
            f.unites1 = int16_t(c.longueur);
        f.unites2 = int16_t(c.type == BDE_BCD ? std::min<int32_t>(c.decimales, 32) : c.decimales);
        d->champs.push_back(f);
        // The image goes only into local tables; for other aliases the control carries just the
        // required flag.
        d->controles.push_back(bde_controle{f.numero, c.requis, local ? import_nom(c.image, 175) : std::string()});
    }
}

// Turns index entries into descriptors numbered from 0, with columns given as field numbers. It
// needs d->champs filled and the primary entry placed first.
void BuildIndexDescriptors(const std::vector<TIndexEntry>& index, bde_table_desc* d)
{
    bool primaire_vu = false;
    uint16_t n = 0;
    for (const TIndexEntry& x : index) {
        bde_index b;
        b.nom = x.nom;
        b.numero = n++;
        b.primaire = x.primaire;
        if (x.primaire) {
            // A primary index is unique, maintained and ascending whatever the file says.
            b.unique = true;
            b.descendant = false;
            b.maintenu = true;
            primaire_vu = true;
        } else {
            b.insensible = true;
            b.descendant = x.descendant;
            // Without a primary index before it, a secondary one is neither maintained nor unique,
            // even if its line asks for unique.
            b.maintenu = primaire_vu;
            b.unique = primaire_vu && x.unique;
        }
        // Columns past the sixteenth are dropped.
        for (size_t k = 0; k < x.colonnes.size() && k < 16; ++k) {
            // Field numbers start at 1, so 0 marks a column that was not found; its place in the
            // key is kept.
            uint16_t numero = 0;
            for (const bde_champ& c : d->champs)
                if (!x.colonnes[k].empty() && c.nom == x.colonnes[k]) {
                    numero = c.numero;
                    break;
                }
            b.champs.push_back(numero);
        }
        d->index.push_back(std::move(b));
    }
}

bool AnyColumnHasAttributeSet(const std::vector<TColumnEntry>& colonnes)
{
    return std::any_of(colonnes.begin(), colonnes.end(), [](const TColumnEntry& c) { return !c.attributs.empty(); });
}

// Links each field to its attribute set in the dictionary. A set or field that is not found there
// is skipped without a message.
void LinkTableFields(import_etat& e, dict_id table, const std::vector<TColumnEntry>& colonnes)
{
    for (const TColumnEntry& c : colonnes) {
        if (c.attributs.empty()) continue;
        dict_id ens = dict_trouver(e.DictionaryHandle, "EXTFIELD", c.attributs);
        if (ens.nul()) continue;
        // Cut like the name in BuildFieldDescriptors, so the search uses the name the table was
        // created with.
        dict_id champ = dict_trouver_lie(e.DictionaryHandle, "TABLEFLDS", table, "FIELD", import_nom(c.nom, 31));
        if (!champ.nul()) dict_lier(e.DictionaryHandle, "FLDEXTFIELD", champ, ens);
    }
}

void CreateTableFromEntries(import_etat& e, const std::string& nom, const std::vector<TColumnEntry>& colonnes,
                            const std::vector<TIndexEntry>& index)
{
    e.ecran->ShowProgress(2, nom);
    // Declared outside the try so that the error message can show the name with its suffix.
    std::string nom_table = nom;
    try {
        bool local = GetAliasDatabaseType(e.AliasName) == "STANDARD";
        bde_table_desc d;
        BuildFieldDescriptors(e, colonnes, local, &d);
        BuildIndexDescriptors(index, &d);
        if (local) nom_table = import_nom(nom + (e.DBaseDefault ? ".DBF" : ".DB"), 31);
        d.nom = nom_table;
        // Mode 3 creates no table but still imports the database into the dictionary.
        if (e.ImportMode != 3) bde_table_creer(e.DatabaseHandle, true, d);
        bde_dictionnaire_importer_base(e.DictionaryHandle, e.DatabaseHandle);
        dict_id base = dict_trouver(e.DictionaryHandle, "DATABASE", e.AliasName);
        // In mode 3 the table has to be found only if there are sets to link, so a missing one
        // otherwise passes unnoticed.
        if (e.ImportMode != 3 || AnyColumnHasAttributeSet(colonnes)) {
            dict_id table = dict_trouver_lie(e.DictionaryHandle, "DBTABLES", base, "TABLE", nom_table);
            if (table.nul()) throw ECASEToolError(import_texte(e.ctx, TXT_TABLE_INTROUVABLE, {nom_table}));
            LinkTableFields(e, table, colonnes);
        }
    } catch (const EDatabaseError& x) {
        // Only database errors stop here, letting ImportTables go on to the next table. Other
        // exceptions travel up to RunImport and end the whole import.
        e.ecran->erreur(import_texte(e.ctx, TXT_ERREUR_TABLE, {nom_table, x.what()}));
    }
}

} // namespace

// Compares in upper case, so "Long Integer" gives BDE_ENTIER32 with subtype 0. An unknown or empty
// name becomes a plain string without an error. Both pointers must be valid.
void MapBaseType(const std::string& nom, uint16_t* type, uint16_t* sous_type)
{
    static const struct {
        const char* nom;
        uint16_t type, sous_type;
    } TYPES[] = {
        {"ALPHA", BDE_CHAINE, 0},           {"NUMBER", BDE_REEL, 0},
        {"MONEY", BDE_REEL, BDE_ST_MONNAIE}, {"SHORT", BDE_ENTIER16, 0},
        {"LONG INTEGER", BDE_ENTIER32, 0},  {"BCD", BDE_BCD, 0},
        {"DATE", BDE_DATE, 0},              {"TIME", BDE_HEURE, 0},
        {"TIMESTAMP", BDE_HORODATAGE, 0},   {"MEMO", BDE_BLOB, BDE_ST_MEMO},
        {"FORMATTED MEMO", BDE_BLOB, BDE_ST_FMEMO}, {"GRAPHIC", BDE_BLOB, BDE_ST_GRAPHIQUE},
        {"OLE", BDE_BLOB, BDE_ST_OLE},      {"LOGICAL", BDE_LOGIQUE, 0},
        {"AUTOINCREMENT", BDE_ENTIER32, BDE_ST_AUTOINC}, {"BINARY", BDE_BLOB, BDE_ST_BINAIRE},
        {"BYTES", BDE_OCTETS, 0},
    };
    std::string m = nom;
    // The cast matters: toupper is undefined for negative char values, which accented bytes can
    // be.
    for (char& c : m) c = char(std::toupper(static_cast<unsigned char>(c)));
    *type = BDE_CHAINE;
    *sous_type = 0;
    for (const auto& t : TYPES)
        if (m == t.nom) {
            *type = t.type;
            *sous_type = t.sous_type;
            return;
        }
}

// Counts through the same filter as FillIndexEntries, so 0 means that function would return
// nothing.
int32_t CountTableIndexes(TVisionFileStream& f, const std::string& table)
{
    int32_t n = 0;
    combinaisons_indexees(f, table, [&](const combinaison_ligne&) { ++n; });
    return n;
}

// Handles one table at a time, from reading to linking, so tables already created stay when a
// later one fails.
void ImportTables(import_etat& e)
{
    TVisionFileStream& f = e.flux;
    position_gardee garde(f);
    if (!f.aller_section(SECTION_TABLES, true)) return;
    for (std::string l = f.ReadLine(); !f.fin_section(SECTION_TABLES, l); l = f.ReadLine()) {
        if (l.empty()) continue;
        table_ligne t = ParseTableLine(l);
        std::vector<TColumnEntry> colonnes = FillColumnEntries(e, t.cle);
        std::vector<TIndexEntry> index;
        if (CountTableIndexes(f, t.cle) > 0) index = FillIndexEntries(f, t.cle);
        // Must come before the table is created: until then the index lists hold keys, which match
        // no field name.
        OrderColumnEntries(colonnes, index);
        OrderIndexEntries(index);
        CreateTableFromEntries(e, t.nom, colonnes, index);
    }
}
