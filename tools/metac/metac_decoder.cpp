/*
** tools/metac/metac_decoder.cpp  --  an image read back into a model, with labels to print it by
**
** The image goes through the same conversion and checks as in the
** repository library, then every reference becomes (table, index).  Labels
** are made up, deterministically: a record's `nom` (for attributes and
** calculated attributes, prefixed with their concept's `nom` and a dot) when
** that is a word no other record of its table would take, else the table's
** name and the record's index.
**
** Interface (metac_modele.h):  mc_decoder_image
*/
#include "tools/metac/metac_modele.h"

#include <map>
#include <set>

namespace {

// Rebuilds a model from the bytes of an image. A private copy is converted and checked first; each
// table is then read record by record, with references turned into indexes and pool offsets into
// texts and lists. Labels come last, because naming an attribute needs the record of its concept,
// which must already be in the model. On a fault the caller gets the message and the model is left
// untouched.
int32_t index_record(uint32_t ref, const meta_desc_image* desc)
{
    return int32_t(meta_ref_offset(ref) / desc[meta_ref_table(ref)].taille_record);
}

// Returns null when the table has no `nom` field, the index is negative or the text is null. The
// schema numbers fields across all tables, so the table's first field number is subtracted to get
// the position in the record. The pointer refers into the model and lasts only as long as that
// record.
const std::string* nom_de(const mc_modele& m, int t, int32_t i)
{
    int f = meta_schema_champ_de_nom(t, "nom");
    if (f < 0 || i < 0) return nullptr;
    const mc_valeur& v = m.tables[t][i].champs[f - meta_schema_classes()[t].premier_champ];
    return v.nul ? nullptr : &v.texte;
}

// Works in three passes per table: collect and count candidates, reserve the unique ones, then
// assign. With names A, A, B, the third record is labelled B, while the first two get the table's
// name followed by _0 and _1.
void nommer(mc_modele& m)
{
    for (int t = 0; t < META_NB_CLASSES; ++t) {
        auto& tab = m.tables[t];
        std::vector<std::string> candidats(tab.size());
        std::map<std::string, int> nb;
        int f_comp = meta_schema_champ_de_nom(t, "pmcomp");
        bool prefixe = t == MC_attr || t == MC_attr_calc;
        for (size_t i = 0; i < tab.size(); ++i) {
            const std::string* nom = nom_de(m, t, int32_t(i));
            if (!nom) continue;
            std::string c = *nom;
            if (prefixe) {
                int32_t comp = tab[i].champs[f_comp - meta_schema_classes()[t].premier_champ].index;
                // A concept without a name gives no prefix, and the attribute's bare name remains
                // the candidate.
                const std::string* nc = nom_de(m, MC_comp, comp);
                if (nc) c = *nc + "." + c;
            }
            if (mc_est_mot(c) && c.find(':') == std::string::npos) {
                candidats[i] = c;
                ++nb[c];
            }
        }
        // Unique names are reserved before any label is made up, so a made-up one cannot take the
        // name of a later record. Underscores are added until it is free.
        std::set<std::string> pris;
        for (size_t i = 0; i < tab.size(); ++i)
            if (!candidats[i].empty() && nb[candidats[i]] == 1) pris.insert(candidats[i]);
        for (size_t i = 0; i < tab.size(); ++i) {
            if (!candidats[i].empty() && nb[candidats[i]] == 1) {
                tab[i].label = candidats[i];
                continue;
            }
            std::string l = std::string(meta_schema_classes()[t].nom) + "_" + std::to_string(i);
            while (pris.count(l)) l += "_";
            pris.insert(l);
            tab[i].label = l;
        }
    }
}

} // namespace

std::string mc_decoder_image(const mc_image& source, mc_modele& m)
{
    mc_image image = source;   /* converted in place */
    meta_brute b;
    // `b` only points into the copy, so the vectors of `image` must not be resized while it is in
    // use.
    for (int r = 0; r < META_NB_RESSOURCES; ++r) {
        b.res[r] = image.res[r].data();
        b.taille[r] = uint32_t(image.res[r].size());
    }
    bool permute = false;
    // The order matters: the header step tells whether bytes are to be swapped, the table step
    // needs that answer, and the check runs on the converted data. A fault in one step prevents
    // the next.
    std::string faute = meta_entete_preparer(b.res[0], b.taille[0], &permute);
    if (faute.empty()) faute = meta_tables_preparer(b, permute);
    if (faute.empty()) faute = meta_image_verifier(b);
    if (!faute.empty()) return faute;

    const uint8_t* e = b.res[0];
    m = mc_modele{};
    m.stamp = meta_lire32(e + 4);
    // Marks the stamp as fixed, so that writing this model again keeps it instead of computing a
    // new hash.
    m.stamp_donne = true;
    m.outil.assign(reinterpret_cast<const char*>(e + 8), strnlen(reinterpret_cast<const char*>(e + 8), 3));
    m.version_outil = meta_lire16(e + 12);
    m.mmc.assign(reinterpret_cast<const char*>(e + 14), strnlen(reinterpret_cast<const char*>(e + 14), 3));
    m.version_mmc = meta_lire16(e + 18);

    meta_desc_image desc[META_NB_TABLES];
    for (int k = 0; k < META_NB_TABLES; ++k) desc[k] = meta_desc_lire(e, k);
    const char* noms = reinterpret_cast<const char*>(b.res[1 + MC_noms]);
    const uint8_t* voisins = b.res[1 + MC_voisins];

    for (int t = 0; t < META_NB_CLASSES; ++t) {
        const meta_schema_classe& sc = meta_schema_classes()[t];
        for (uint32_t n = 0; n < desc[t].nb_records; ++n) {
            mc_record r;
            // Resource 0 is the header, hence the shift by one for table t.
            const uint8_t* p = b.res[1 + t] + size_t(n) * desc[t].taille_record;
            for (int i = 0; i < sc.nb_champs; ++i) {
                const meta_schema_champ& c = meta_schema_champ_de(t, i);
                const uint8_t* q = p + c.offset_image;
                // Starting from the type's default lets zero references and field types not
                // handled below keep a defined value.
                mc_valeur v = mc_valeur_par_defaut(c.type);
                switch (c.type) {
                // The casts set the sign: byte 0xFF reads as -1 here but as 255 for vqUCHAR. The
                // 16-bit and 32-bit cases follow the same rule, and REAL keeps its raw 32 bits.
                case meta_tc::vqCHAR: v.entier = int8_t(*q); break;
                case meta_tc::vqUCHAR: v.entier = *q; break;
                case meta_tc::MINT: v.entier = int16_t(meta_lire16(q)); break;
                case meta_tc::MUINT:
                case meta_tc::MBOOL: v.entier = meta_lire16(q); break;
                case meta_tc::DINT: v.entier = int32_t(meta_lire32(q)); break;
                case meta_tc::UDINT:
                case meta_tc::REAL: v.entier = meta_lire32(q); break;
                case meta_tc::STRING:
                case meta_tc::STRING_N: {
                    // The reference points at the first character, and the length is the byte
                    // before it. The first text of a pool has its length at byte 4 and its
                    // reference at offset 5. A zero reference is a null text, which differs from
                    // an empty text of length 0.
                    uint32_t ref = meta_lire32(q);
                    v.nul = !ref;
                    if (ref) v.texte.assign(noms + meta_ref_offset(ref), uint8_t(noms[meta_ref_offset(ref) - 1]));
                    break;
                }
                case meta_tc::VOISIN_1:
                case meta_tc::VOISIN_ROLE: {
                    uint32_t ref = meta_lire32(q);
                    // Only this type stores the target table, since its reference may lead to more
                    // than one; for VOISIN_1 the schema fixes it.
                    if (ref && c.type == meta_tc::VOISIN_ROLE) v.table = meta_ref_table(ref);
                    if (ref) v.index = index_record(ref, desc);
                    break;
                }
                case meta_tc::VOISIN_N: {
                    uint32_t ref = meta_lire32(q);
                    v.nul = !ref;
                    if (!ref) break;
                    // The offset is that of the first element, with the count in the word before
                    // it. Offset 4 is the shared empty vector, whose count at 0 is zero: it gives
                    // an empty list, whereas a zero reference gives a null one.
                    uint32_t o = meta_ref_offset(ref), nb = meta_lire32(voisins + o - 4);
                    for (uint32_t j = 0; j < nb; ++j)
                        v.liste.push_back(index_record(meta_lire32(voisins + o + 4 * j), desc));
                    break;
                }
                default: break;
                }
                // Values are appended in schema order, which nom_de() and nommer() rely on to find
                // a field by position.
                r.champs.push_back(std::move(v));
            }
            m.tables[t].push_back(std::move(r));
        }
    }
    nommer(m);
    // An empty string means success.
    return {};
}
