/*
** repository/store/meta_image_format.cpp  --  schema of the image, byte-order conversion and checks
**
** Runs once per loaded image (a few hundred kilobytes, some 30,000 records)
** and in the build-time tools.  The image comes from outside the process's
** control in principle, so every count, size and reference is checked before
** anything is read through it: a bad image is refused with the reason, never
** followed.
**
** Interface (meta_image_format.h):  meta_tc_taille, meta_tc_nom,
**     meta_tc_est_reference, meta_schema_classes, meta_schema_champs,
**     meta_schema_classe_de_nom, meta_schema_champ_de_nom, meta_desc_lire,
**     meta_entete_preparer, meta_tables_preparer, meta_image_verifier
** Calls:  the standard library only.
*/
#include "repository/store/meta_image_format.h"
#include "repository/store/meta_image.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

struct type_champ {
    uint32_t taille;
    const char* nom;
};

// Indexed both by meta_tc and by raw type numbers read from an image, so the rows must stay in the
// enumerators' order: row 9 is VOISIN_1 because meta_tc::VOISIN_1 is 9.
constexpr type_champ types_champ[META_NB_TYPES_CHAMP] = {
    {1, "vqCHAR"}, {1, "vqUCHAR"}, {2, "MINT"}, {2, "MUINT"}, {4, "DINT"}, {4, "UDINT"},
    {4, "REAL"}, {8, "DREAL"}, {4, "STRING"}, {4, "VOISIN_1"}, {4, "VOISIN_N"}, {4, "HM"},
    {4, "vqPROC"}, {2, "MBOOL"}, {4, "VOISIN_ROLE"}, {4, "vqPCHAR"}, {4, "STRING_N"},
};

/* The target the image records for a field: the class for VOISIN_1 and
** VOISIN_N, `action` (0) for VOISIN_ROLE, 0 for the others. */
#define META_CIBLE_vqCHAR(c) 0
#define META_CIBLE_vqUCHAR(c) 0
#define META_CIBLE_MINT(c) 0
#define META_CIBLE_MUINT(c) 0
#define META_CIBLE_DINT(c) 0
#define META_CIBLE_UDINT(c) 0
#define META_CIBLE_REAL(c) 0
#define META_CIBLE_DREAL(c) 0
#define META_CIBLE_STRING(c) 0
// Only the three VOISIN types paste their argument into an MC_ name; the other macros drop it, so
// the table list may put anything there for a plain field. The macro is chosen by pasting the type
// name, so a new field type needs its own macro here or champs_bruts does not compile.
#define META_CIBLE_VOISIN_1(c) MC_##c
#define META_CIBLE_VOISIN_N(c) MC_##c
#define META_CIBLE_HM(c) 0
#define META_CIBLE_vqPROC(c) 0
#define META_CIBLE_MBOOL(c) 0
#define META_CIBLE_VOISIN_ROLE(c) MC_##c
#define META_CIBLE_vqPCHAR(c) 0
#define META_CIBLE_STRING_N(c) 0

// Expanded from the same list as the MC_ indexes, in the same order. The image offset is left 0
// here because it depends on the preceding fields; construire() fills it in.
constexpr meta_schema_champ champs_bruts[] = {
#define META_TABLE(T_, taille)
#define META_CHAMP(T_, C_, TY_, CI_) \
    {#C_, meta_tc::TY_, int16_t(META_CIBLE_##TY_(CI_)), uint16_t(MC_##T_), 0, uint16_t(offsetof(meta_##T_, C_))},
#define META_FIN(T_)
#include "repository/store/meta_image_tables.h"
#undef META_TABLE
#undef META_CHAMP
#undef META_FIN
};
static_assert(sizeof champs_bruts / sizeof champs_bruts[0] == META_NB_CHAMPS, "the image has 245 fields");

// Entry k describes the class whose MC_ value is k. The last two members, first field and field
// count, stay 0 until construire() counts the fields.
constexpr meta_schema_classe classes_brutes[] = {
#define META_TABLE(T_, taille) {#T_, taille, uint16_t(sizeof(meta_##T_)), 0, 0},
#define META_CHAMP(T_, C_, TY_, CI_)
#define META_FIN(T_)
#include "repository/store/meta_image_tables.h"
#undef META_TABLE
#undef META_CHAMP
#undef META_FIN
};
static_assert(sizeof classes_brutes / sizeof classes_brutes[0] == META_NB_CLASSES, "the image has 40 tables");

struct schema {
    meta_schema_classe classes[META_NB_CLASSES];
    meta_schema_champ champs[META_NB_CHAMPS];
};

/* Image offsets follow from the field sizes: fields lie one after the other. */
schema construire()
{
    schema s{};
    for (int k = 0; k < META_NB_CLASSES; ++k) s.classes[k] = classes_brutes[k];
    uint32_t offset = 0;
    int classe = -1;
    for (int i = 0; i < META_NB_CHAMPS; ++i) {
        meta_schema_champ c = champs_bruts[i];
        // A change of class starts a new run of fields, which works only while all fields of a
        // class are listed together. A class without fields keeps first field 0 and count 0.
        if (c.classe != classe) {
            classe = c.classe;
            offset = 0;
            s.classes[classe].premier_champ = uint16_t(i);
        }
        // No padding is added: a MINT, a STRING and an MBOOL in that order land at 0, 2 and 6.
        // Image fields can therefore be unaligned, and this offset can differ from offset_memoire.
        c.offset_image = uint16_t(offset);
        offset += types_champ[int(c.type)].taille;
        // The declared record size may exceed the sum of the fields but never fall below it.
        assert(offset <= s.classes[classe].taille_image);
        s.classes[classe].nb_champs++;
        s.champs[i] = c;
    }
    return s;
}

const schema& le_schema()
{
    // Built on the first call and kept until the program ends, so the pointers handed out by
    // meta_schema_classes() and meta_schema_champs() stay valid.
    static const schema s = construire();
    return s;
}

std::string texte(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string texte(const char* fmt, ...)
{
    // A longer message is cut at 319 characters; the result is copied into a string before the
    // buffer goes away.
    char buf[320];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Swapping twice restores the bytes, so each word of an image must be converted exactly once.
void permuter16(uint8_t* p) { std::swap(p[0], p[1]); }
void permuter32(uint8_t* p) { std::swap(p[0], p[3]); std::swap(p[1], p[2]); }

const char* nom_table(int t)
{
    if (t >= 0 && t < META_NB_CLASSES) return classes_brutes[t].nom;
    if (t == MC_noms) return "name pool";
    if (t == MC_voisins) return "pointer vectors";
    return "no table";
}

} // namespace

// Takes any 16-bit number, since the type comes straight from a field list; the 0 for an unknown
// one makes meta_tables_preparer refuse the table.
uint32_t meta_tc_taille(uint16_t type)
{
    return type < META_NB_TYPES_CHAMP ? types_champ[type].taille : 0;
}

const char* meta_tc_nom(uint16_t type)
{
    return type < META_NB_TYPES_CHAMP ? types_champ[type].nom : "?";
}

int meta_tc_est_reference(meta_tc type)
{
    // This list also selects what meta_image_verifier follows: a reference type left out here
    // would be loaded without its references being checked.
    return type == meta_tc::STRING || type == meta_tc::VOISIN_1 || type == meta_tc::VOISIN_N ||
           type == meta_tc::VOISIN_ROLE || type == meta_tc::STRING_N;
}

const meta_schema_classe* meta_schema_classes() { return le_schema().classes; }
const meta_schema_champ* meta_schema_champs() { return le_schema().champs; }

int meta_schema_classe_de_nom(const char* nom)
{
    for (int k = 0; k < META_NB_CLASSES; ++k)
        if (std::strcmp(classes_brutes[k].nom, nom) == 0) return k;
    return -1;
}

// The class index is not checked and must be from 0 to 39. The result counts from the start of the
// whole field array, not from the first field of the class.
int meta_schema_champ_de_nom(int classe, const char* nom)
{
    const meta_schema_classe& c = meta_schema_classes()[classe];
    for (int i = c.premier_champ; i < c.premier_champ + c.nb_champs; ++i)
        if (std::strcmp(meta_schema_champs()[i].nom, nom) == 0) return i;
    return -1;
}

meta_desc_image meta_desc_lire(const uint8_t* entete, int table)
{
    // The 42 descriptors of 24 bytes start at byte 20: table 41 begins at 20 + 24 * 41 = 1004 and
    // ends at 1028, which is META_OFF_CHAMPS. A header of at least that size is therefore enough
    // for every valid table index.
    const uint8_t* d = entete + META_OFF_DESC + META_TAILLE_DESC * uint32_t(table);
    meta_desc_image r;
    r.nb_champs = meta_lire16(d);
    r.off_champs = meta_lire32(d + 4);
    r.nb_records = meta_lire16(d + 8);
    r.taille_record = meta_lire16(d + 10);
    r.taille_ressource = meta_lire32(d + 20);
    return r;
}

// Converts in place, directory first, because the field lists can only be found through
// descriptors already in host order. After a refusal the header may be partly converted and must
// be dropped.
std::string meta_entete_preparer(uint8_t* e, size_t taille, bool* permute)
{
    if (taille < META_OFF_CHAMPS)
        return texte("the header holds %zu bytes, fewer than its %u-byte directory", taille, META_OFF_CHAMPS);
    *permute = meta_lire32(e) != META_MAGIC;
    if (*permute) {
        permuter32(e);
        if (meta_lire32(e) != META_MAGIC) {
            // Undoes the trial swap so that the message shows the word as it was read.
            permuter32(e);
            return texte("bad magic 0x%08X: this is no meta-model image", meta_lire32(e));
        }
        // Only the numbers are swapped. The tags at bytes 8 and 14 are character sequences and
        // keep their order.
        permuter32(e + 4);
        permuter16(e + 12);
        permuter16(e + 18);
        for (int k = 0; k < META_NB_TABLES; ++k) {
            uint8_t* d = e + META_OFF_DESC + META_TAILLE_DESC * uint32_t(k);
            permuter16(d);
            permuter16(d + 2);
            for (int o = 4; o < 8; o += 4) permuter32(d + o);
            permuter16(d + 8);
            permuter16(d + 10);
            for (int o = 12; o < 24; o += 4) permuter32(d + o);
        }
    }
    for (int k = 0; k < META_NB_CLASSES; ++k) {
        meta_desc_image d = meta_desc_lire(e, k);
        // Computed in 64 bits, since an offset near the 32-bit limit would otherwise wrap round
        // and pass the test. With offset 1008 and 10 fields the list ends at 20 + 1008 + 40 =
        // 1068.
        uint64_t fin = uint64_t(META_OFF_DESC) + d.off_champs + 4ull * d.nb_champs;
        // The lower bound, 1028 - 20 = 1008, keeps a list from overlapping the directory, whose
        // words are already converted and would be swapped again below.
        if (d.nb_champs && (d.off_champs < META_OFF_CHAMPS - META_OFF_DESC || fin > taille))
            return texte("the field list of table %s lies outside the header", nom_table(k));
        if (*permute) {
            uint8_t* p = e + META_OFF_DESC + d.off_champs;
            // Each 4-byte entry is two 16-bit words, the type and the target class, hence twice
            // the field count.
            for (uint32_t i = 0; i < 2u * d.nb_champs; ++i) permuter16(p + 2 * i);
        }
    }
    return {};
}

// All sizes are checked before anything is swapped in a table. The layout used here is the one the
// image lists for itself; meta_image_verifier compares it with the schema afterwards. With
// `permuter` set, a second call would undo the conversion.
std::string meta_tables_preparer(meta_brute& image, bool permuter)
{
    const uint8_t* e = image.res[0];
    for (int k = 0; k < META_NB_TABLES; ++k) {
        meta_desc_image d = meta_desc_lire(e, k);
        // A resource longer than its descriptor says is accepted; the extra bytes are ignored.
        if (d.taille_ressource && image.taille[1 + k] < d.taille_ressource)
            return texte("resource %u holds %u bytes, its descriptor says %u", META_ID_IMAGE + 1 + k,
                         image.taille[1 + k], d.taille_ressource);
    }
    for (int k = 0; k < META_NB_CLASSES; ++k) {
        meta_desc_image d = meta_desc_lire(e, k);
        if (!d.nb_records) continue;
        if (!d.nb_champs) return texte("table %s has records but no fields", nom_table(k));
        const uint8_t* liste = e + META_OFF_DESC + d.off_champs;
        uint32_t somme = 0;
        for (uint32_t i = 0; i < d.nb_champs; ++i) {
            uint16_t type = meta_lire16(liste + 4 * i);
            uint32_t t = meta_tc_taille(type);
            // Besides unknown types, this refuses DREAL, whose 8 bytes the swap loop below does
            // not handle.
            if (t != 1 && t != 2 && t != 4)
                return texte("field %u of table %s has type %u (%s), which cannot be read", i, nom_table(k), type,
                             meta_tc_nom(type));
            somme += t;
        }
        // Together with the next check, this keeps every field of every record inside the
        // resource, which the swaps below rely on.
        if (somme > d.taille_record)
            return texte("table %s: fields of %u bytes in records of %u", nom_table(k), somme, d.taille_record);
        // The 16-bit operands would otherwise multiply as int, and 65535 * 65535 is beyond its
        // range.
        if (uint64_t(d.nb_records) * d.taille_record > d.taille_ressource)
            return texte("table %s: %u records of %u bytes do not fit in %u", nom_table(k), d.nb_records,
                         d.taille_record, d.taille_ressource);
        if (!permuter) continue;
        uint8_t* r = image.res[1 + k];
        uint32_t offset = 0;
        // Goes field by field through all records, so the type is looked up once per field;
        // `offset` is the sum of the sizes before it.
        for (uint32_t i = 0; i < d.nb_champs; ++i) {
            uint32_t t = meta_tc_taille(meta_lire16(liste + 4 * i));
            for (uint32_t n = 0; n < d.nb_records; ++n) {
                uint8_t* p = r + size_t(n) * d.taille_record + offset;
                if (t == 2) permuter16(p);
                else if (t == 4) permuter32(p);
            }
            offset += t;
        }
    }
    /* The vectors: a count, then that many references, one after the other. */
    meta_desc_image d = meta_desc_lire(e, MC_voisins);
    uint8_t* v = image.res[1 + MC_voisins];
    // In 20 bytes, a count of 2 at offset 0 takes the elements at 4 and 8, then a count of 1 at 12
    // takes the one at 16, and p ends at 20 exactly. An empty vector is just its count.
    for (uint32_t p = 0; p < d.taille_ressource;) {
        if (d.taille_ressource - p < 4) return texte("the pointer vectors end inside a count");
        // The count must be in host order before it is read, as it decides where the next vector
        // starts.
        if (permuter) permuter32(v + p);
        uint32_t nb = meta_lire32(v + p);
        p += 4;
        // Divides the room left instead of multiplying the count: 4 * 0x40000000 would wrap to 0
        // and pass.
        if (nb > (d.taille_ressource - p) / 4)
            return texte("the vector at offset %u counts %u elements beyond the end", p - 4, nb);
        if (permuter)
            for (uint32_t i = 0; i < nb; ++i) permuter32(v + p + 4 * i);
        p += 4 * nb;
    }
    return {};
}

namespace {

// The checks return null when the reference is good, else the end of the sentence that
// meta_image_verifier reports. They expect an image that meta_tables_preparer has accepted.
struct verif {
    const meta_brute& image;
    meta_desc_image desc[META_NB_TABLES];
    std::vector<bool> debut_vecteur;   /* by word: a vector's elements start here */

    // A negative `attendue` accepts a record of any of the 40 tables, but still not the name pool
    // or the vectors.
    const char* record(int attendue, uint32_t ref) const
    {
        int t = meta_ref_table(ref);
        if (attendue >= 0 && t != attendue) return "a record of another table";
        if (t < 0 || t >= META_NB_CLASSES) return "no record table";
        const meta_desc_image& d = desc[t];
        uint32_t o = meta_ref_offset(ref);
        // The size is tested first to avoid dividing by zero. With 20-byte records, offset 40 is
        // record 2 and needs at least 3 records, while offset 45 falls inside a record and is
        // refused.
        if (!d.taille_record || o % d.taille_record || o / d.taille_record >= d.nb_records) return "no record";
        return nullptr;
    }

    const char* texte_(uint32_t ref) const
    {
        if (meta_ref_table(ref) != MC_noms) return "no text of the name pool";
        const uint8_t* pool = image.res[1 + MC_noms];
        uint32_t taille = desc[MC_noms].taille_ressource, o = meta_ref_offset(ref);
        // A text is referenced by its first character and its length sits in the byte before, so
        // offset 0 cannot be a text.
        if (o < 1 || o >= taille) return "no text";
        uint32_t l = pool[o - 1];
        // For the pool bytes 3, a, b, c, 0 and offset 1, the length is 3 and the byte at 1 + 3 = 4
        // must be the closing zero, inside the pool.
        if (uint64_t(o) + l >= taille || pool[o + l] != 0) return "a text that does not end where its length says";
        return nullptr;
    }

    const char* vecteur(int cible, uint32_t ref) const
    {
        if (meta_ref_table(ref) != MC_voisins) return "no pointer vector";
        uint32_t o = meta_ref_offset(ref);
        // Word 0 is never marked, as it holds the first count, so reading the count 4 bytes before
        // the elements cannot leave the resource.
        if (o % 4 || o / 4 >= debut_vecteur.size() || !debut_vecteur[o / 4]) return "no vector start";
        const uint8_t* v = image.res[1 + MC_voisins];
        uint32_t nb = meta_lire32(v + o - 4);
        for (uint32_t i = 0; i < nb; ++i) {
            uint32_t e = meta_lire32(v + o + 4 * i);
            // A null reference is allowed in a record's field but not inside a vector.
            if (!e) return "a vector with a null element";
            if (record(cible, e)) return "a vector holding something other than records of its table";
        }
        return nullptr;
    }
};

} // namespace

// Must run after meta_tables_preparer, whose bounds it relies on. It first matches the field lists
// with the schema, then marks the vector starts, and only then follows references, since each step
// needs the one before.
std::string meta_image_verifier(const meta_brute& image)
{
    verif v{image, {}, {}};
    for (int k = 0; k < META_NB_TABLES; ++k) v.desc[k] = meta_desc_lire(image.res[0], k);

    const meta_schema_champ* champs = meta_schema_champs();
    for (int k = 0; k < META_NB_CLASSES; ++k) {
        const meta_desc_image& d = v.desc[k];
        // A table with neither fields nor records is accepted as absent. One that lists fields is
        // compared with the schema even when it has no records.
        if (!d.nb_champs && !d.nb_records) continue;
        const meta_schema_classe& sc = meta_schema_classes()[k];
        if (d.nb_champs != sc.nb_champs)
            return texte("table %s lists %u fields where %u are expected", sc.nom, d.nb_champs, sc.nb_champs);
        const uint8_t* liste = image.res[0] + META_OFF_DESC + d.off_champs;
        for (uint32_t i = 0; i < d.nb_champs; ++i) {
            const meta_schema_champ& c = champs[sc.premier_champ + i];
            uint16_t type = meta_lire16(liste + 4 * i), cible = meta_lire16(liste + 4 * i + 2);
            // The stored target is compared only for these two types; for the others, VOISIN_ROLE
            // included, it is ignored.
            bool voisin = c.type == meta_tc::VOISIN_1 || c.type == meta_tc::VOISIN_N;
            if (type != uint16_t(c.type) || (voisin && cible != uint16_t(c.cible)))
                return texte("field %s of table %s is stored as %s of table %u", c.nom, sc.nom, meta_tc_nom(type),
                             cible);
        }
    }

    uint32_t taille_v = v.desc[MC_voisins].taille_ressource;
    // One extra word for an empty vector at the very end: with 4 bytes holding a count of 0, the
    // start marked is word 1, just past the resource.
    v.debut_vecteur.assign(taille_v / 4 + 1, false);
    // The walk needs no bounds test, because meta_tables_preparer has already followed the same
    // counts to the exact end.
    for (uint32_t p = 0; p < taille_v;) {
        uint32_t nb = meta_lire32(image.res[1 + MC_voisins] + p);
        v.debut_vecteur[p / 4 + 1] = true;
        p += 4 + 4 * nb;
    }

    for (int k = 0; k < META_NB_CLASSES; ++k) {
        const meta_desc_image& d = v.desc[k];
        const meta_schema_classe& sc = meta_schema_classes()[k];
        for (int i = sc.premier_champ; d.nb_records && i < sc.premier_champ + sc.nb_champs; ++i) {
            const meta_schema_champ& c = champs[i];
            if (!meta_tc_est_reference(c.type)) continue;
            for (uint32_t n = 0; n < d.nb_records; ++n) {
                // The schema's offset applies because the field types were found equal above, and
                // the record is long enough because their sizes were summed against it earlier.
                // meta_lire32 copies bytes, so an unaligned field is no problem.
                uint32_t ref = meta_lire32(image.res[1 + k] + size_t(n) * d.taille_record + c.offset_image);
                if (!ref) continue;
                const char* faute = nullptr;
                switch (c.type) {
                case meta_tc::VOISIN_1: faute = v.record(c.cible, ref); break;
                case meta_tc::VOISIN_ROLE: faute = v.record(-1, ref); break;
                case meta_tc::VOISIN_N: faute = v.vecteur(c.cible, ref); break;
                // Only STRING and STRING_N get here, as the filter above has dropped every type
                // that is not a reference.
                default: faute = v.texte_(ref); break;
                }
                if (faute)
                    return texte("record %u of table %s: field %s (0x%08X) refers to %s", n, sc.nom, c.nom, ref,
                                 faute);
            }
        }
    }
    return {};
}
