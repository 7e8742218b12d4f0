/*
** tools/metac/metac_ecrire.cpp  --  a model laid out and written as the 43 resources of an image
**
** Layout: record k of a table lies at k x its record size; texts go to the
** name pool once each (after its 4 zero bytes, as length byte, characters,
** zero byte), in the order the records first use them; each non-empty list
** becomes a vector (count, then references) after the shared empty vector
** that opens the pool.  Every reference carries a 24-bit offset, so a pool
** that grows past it is refused, naming the record that crossed the line.
**
** The stamp, unless the source fixes it, is a hash of the big-endian image
** written with a zero stamp: it changes whenever the content does, which is
** what a graph cache tied to a meta-model needs, and is the same on every
** build machine.
**
** Interface (metac_modele.h):  mc_ecrire_image
*/
#include "tools/metac/metac_modele.h"

#include "platform/base/endian.h"

#include <cstring>
#include <unordered_map>

namespace {

struct ordre {
    bool petit;
    void e16(uint8_t* p, uint32_t v) const { petit ? ecrire_le16(p, uint16_t(v)) : ecrire_be16(p, uint16_t(v)); }
    void e32(uint8_t* p, uint32_t v) const { petit ? ecrire_le32(p, v) : ecrire_be32(p, v); }
};

/* Where each text and each list lands; independent of the byte order. */
struct disposition {
    std::vector<uint8_t> noms{0, 0, 0, 0};
    std::unordered_map<std::string, uint32_t> offset_texte;
    std::vector<uint32_t> voisins{0};   /* words: the empty vector first */
    /* by table, record, field: the offset of a list's first element */
    std::vector<std::vector<std::vector<uint32_t>>> offset_liste;
};

uint32_t ref_record(int t, int32_t index)
{
    return meta_ref(t, uint32_t(index) * meta_schema_classes()[t].taille_image);
}

bool disposer(const mc_modele& m, disposition& d, mc_erreurs& err)
{
    d.offset_liste.resize(META_NB_CLASSES);
    for (int t = 0; t < META_NB_CLASSES; ++t) {
        const meta_schema_classe& sc = meta_schema_classes()[t];
        d.offset_liste[t].resize(m.tables[t].size());
        for (size_t n = 0; n < m.tables[t].size(); ++n) {
            const mc_record& r = m.tables[t][n];
            if (uint64_t(n) * sc.taille_image > META_OFFSET_MAX) {
                err.ajouter(m, r.fichier, r.ligne,
                            std::string("table ") + sc.nom + " outgrows the 24-bit reference range at this record");
                return false;
            }
            d.offset_liste[t][n].assign(sc.nb_champs, 0);
            for (int i = 0; i < sc.nb_champs; ++i) {
                const meta_schema_champ& c = meta_schema_champ_de(t, i);
                const mc_valeur& v = r.champs[i];
                if ((c.type == meta_tc::STRING || c.type == meta_tc::STRING_N) && !v.nul) {
                    auto [it, nouveau] = d.offset_texte.emplace(v.texte, uint32_t(d.noms.size() + 1));
                    if (!nouveau) continue;
                    if (it->second > META_OFFSET_MAX) {
                        err.ajouter(m, r.fichier, r.ligne,
                                    "the name pool outgrows the 24-bit reference range at the text of field " +
                                        std::string(c.nom) + " of " + sc.nom + " '" + r.label + "'");
                        return false;
                    }
                    d.noms.push_back(uint8_t(v.texte.size()));
                    d.noms.insert(d.noms.end(), v.texte.begin(), v.texte.end());
                    d.noms.push_back(0);
                } else if (c.type == meta_tc::VOISIN_N && !v.nul) {
                    if (v.liste.empty()) {
                        d.offset_liste[t][n][i] = 4;
                        continue;
                    }
                    uint64_t offset = 4ull * d.voisins.size() + 4;
                    if (offset > META_OFFSET_MAX) {
                        err.ajouter(m, r.fichier, r.ligne,
                                    "the pointer vectors outgrow the 24-bit reference range at the list of field " +
                                        std::string(c.nom) + " of " + sc.nom + " '" + r.label + "'");
                        return false;
                    }
                    d.offset_liste[t][n][i] = uint32_t(offset);
                    d.voisins.push_back(uint32_t(v.liste.size()));
                    for (int32_t e : v.liste) d.voisins.push_back(ref_record(c.cible, e));
                }
            }
        }
    }
    return true;
}

void ecrire(const mc_modele& m, const disposition& d, const ordre& o, uint32_t stamp, mc_image& image)
{
    std::vector<uint8_t>& e = image.res[0];
    e.assign(META_OFF_CHAMPS + 4 * META_NB_CHAMPS, 0);
    o.e32(&e[0], META_MAGIC);
    o.e32(&e[4], stamp);
    std::memcpy(&e[8], m.outil.c_str(), m.outil.size() + 1);
    o.e16(&e[12], m.version_outil);
    std::memcpy(&e[14], m.mmc.c_str(), m.mmc.size() + 1);
    o.e16(&e[18], m.version_mmc);

    uint32_t off_champs = META_OFF_CHAMPS - META_OFF_DESC;
    for (int t = 0; t < META_NB_CLASSES; ++t) {
        const meta_schema_classe& sc = meta_schema_classes()[t];
        uint8_t* desc = &e[META_OFF_DESC + META_TAILLE_DESC * t];
        uint32_t taille = uint32_t(m.tables[t].size()) * sc.taille_image;
        o.e16(desc, sc.nb_champs);
        o.e32(desc + 4, off_champs);
        o.e16(desc + 8, uint32_t(m.tables[t].size()));
        o.e16(desc + 10, sc.taille_image);
        o.e32(desc + 20, taille);
        for (int i = 0; i < sc.nb_champs; ++i) {
            const meta_schema_champ& c = meta_schema_champ_de(t, i);
            o.e16(&e[META_OFF_DESC + off_champs + 4 * i], uint16_t(c.type));
            o.e16(&e[META_OFF_DESC + off_champs + 4 * i + 2], uint16_t(c.cible));
        }
        off_champs += 4 * sc.nb_champs;

        std::vector<uint8_t>& res = image.res[1 + t];
        res.assign(taille, 0);
        for (size_t n = 0; n < m.tables[t].size(); ++n) {
            uint8_t* p = res.data() + n * sc.taille_image;
            for (int i = 0; i < sc.nb_champs; ++i) {
                const meta_schema_champ& c = meta_schema_champ_de(t, i);
                const mc_valeur& v = m.tables[t][n].champs[i];
                uint8_t* q = p + c.offset_image;
                switch (c.type) {
                case meta_tc::vqCHAR:
                case meta_tc::vqUCHAR: *q = uint8_t(v.entier); break;
                case meta_tc::MINT:
                case meta_tc::MUINT:
                case meta_tc::MBOOL: o.e16(q, uint32_t(v.entier)); break;
                case meta_tc::DINT:
                case meta_tc::UDINT:
                case meta_tc::REAL: o.e32(q, uint32_t(v.entier)); break;
                case meta_tc::STRING:
                case meta_tc::STRING_N:
                    if (!v.nul) o.e32(q, meta_ref(MC_noms, d.offset_texte.at(v.texte)));
                    break;
                case meta_tc::VOISIN_1:
                    if (v.index >= 0) o.e32(q, ref_record(c.cible, v.index));
                    break;
                case meta_tc::VOISIN_ROLE:
                    if (v.index >= 0) o.e32(q, ref_record(v.table, v.index));
                    break;
                case meta_tc::VOISIN_N:
                    if (!v.nul) o.e32(q, meta_ref(MC_voisins, d.offset_liste[t][n][i]));
                    break;
                default: break;   /* run-time fields stay zero */
                }
            }
        }
    }

    uint8_t* desc = &e[META_OFF_DESC + META_TAILLE_DESC * MC_noms];
    o.e32(desc + 20, uint32_t(d.noms.size()));
    image.res[1 + MC_noms] = d.noms;
    desc = &e[META_OFF_DESC + META_TAILLE_DESC * MC_voisins];
    o.e32(desc + 20, uint32_t(4 * d.voisins.size()));
    std::vector<uint8_t>& v = image.res[1 + MC_voisins];
    v.assign(4 * d.voisins.size(), 0);
    for (size_t i = 0; i < d.voisins.size(); ++i) o.e32(&v[4 * i], d.voisins[i]);
}

/* FNV-1a over every resource, each preceded by its size. */
uint32_t empreinte(const mc_image& image)
{
    uint32_t h = 2166136261u;
    auto ajouter = [&](uint8_t b) { h = (h ^ b) * 16777619u; };
    for (const std::vector<uint8_t>& r : image.res) {
        uint8_t taille[4];
        ecrire_be32(taille, uint32_t(r.size()));
        for (uint8_t b : taille) ajouter(b);
        for (uint8_t b : r) ajouter(b);
    }
    return h;
}

} // namespace

bool mc_ecrire_image(const mc_modele& m, bool petit_boutiste, mc_image& image, mc_erreurs& err)
{
    disposition d;
    if (!disposer(m, d, err)) return false;
    uint32_t stamp = m.stamp;
    if (!m.stamp_donne) {
        mc_image brouillon;
        ecrire(m, d, ordre{false}, 0, brouillon);
        stamp = empreinte(brouillon);
    }
    ecrire(m, d, ordre{petit_boutiste}, stamp, image);
    return true;
}
