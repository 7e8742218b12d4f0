/*
** tools/metac/metac_imprimer.cpp  --  a model as meta-model text
**
** Prints what the compiler reads back into the same model: the header, then
** the tables in image order, one declaration per record.  A field at its
** default (zero, no reference, the empty list, the `nom` its label implies)
** is left out, and so is an attribute's display mark that its screens imply.
** A declaration that fits on a line takes one; a longer one has its fields on
** indented lines between its braces.  Tool filters and flags are shown in hexadecimal.
**
** Interface (metac_modele.h):  mc_imprimer
*/
#include "tools/metac/metac_modele.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t LARGEUR = 110;

std::string texte(const std::string& t)
{
    if (mc_est_mot(t)) return t;
    std::string r = "\"";
    for (unsigned char c : t) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            r += buf;
        } else {
            r += char(c);
        }
    }
    return r + "\"";
}

std::string nombre(const meta_schema_champ& c, int64_t v)
{
    char buf[32];
    if (c.type == meta_tc::REAL) {
        float f;
        uint32_t bits = uint32_t(v);
        std::memcpy(&f, &bits, 4);
        std::snprintf(buf, sizeof buf, "%.9g", double(f));
    } else if (!std::strcmp(c.nom, "tool_filter") || !std::strcmp(c.nom, "flags")) {
        std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    } else {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    }
    return buf;
}

/* The index of `affiche` among an attribute record's fields. */
int champ_affiche()
{
    static const int i = meta_schema_champ_de_nom(MC_attr, "affiche") - meta_schema_classes()[MC_attr].premier_champ;
    return i;
}

/* `nom=value` for a field away from its default, else empty. */
std::string champ(const mc_modele& m, const mc_record& r, const meta_schema_champ& c, const mc_valeur& v)
{
    std::string n = std::string(c.nom) + "=";
    switch (c.type) {
    case meta_tc::STRING:
    case meta_tc::STRING_N:
        if (!std::strcmp(c.nom, "nom")) {
            if (v.nul) return n + "-";
            return v.texte == mc_nom_par_defaut(r.label) ? std::string() : n + texte(v.texte);
        }
        return v.nul ? std::string() : n + texte(v.texte);
    case meta_tc::VOISIN_1:
        return v.index < 0 ? std::string() : n + m.tables[c.cible][v.index].label;
    case meta_tc::VOISIN_ROLE:
        return v.index < 0 ? std::string()
                           : n + meta_schema_classes()[v.table].nom + ":" + m.tables[v.table][v.index].label;
    case meta_tc::VOISIN_N: {
        if (v.nul) return n + "-";
        if (v.liste.empty()) return {};
        std::string l = n + "[";
        for (size_t i = 0; i < v.liste.size(); ++i) l += (i ? " " : "") + m.tables[c.cible][v.liste[i]].label;
        return l + "]";
    }
    case meta_tc::MBOOL:
        /* Left out, an attribute's display mark follows its screens: a mark
        ** that differs from them is written, even when it is zero. */
        if (&c == &meta_schema_champ_de(MC_attr, champ_affiche()))
            return v.entier == int64_t(mc_attr_affiche_derive(r)) ? std::string() : n + nombre(c, v.entier);
        return v.entier ? n + nombre(c, v.entier) : std::string();
    case meta_tc::HM:
    case meta_tc::vqPROC:
    case meta_tc::vqPCHAR:
    case meta_tc::DREAL: return {};
    default: return v.entier ? n + nombre(c, v.entier) : std::string();
    }
}

} // namespace

std::string mc_imprimer(const mc_modele& m)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "0x%08X", m.stamp);
    std::string s = "# meta-model image as text\n\nimage { stamp=" + std::string(buf) + " outil=" + texte(m.outil) +
                    " version_outil=" + std::to_string(m.version_outil) + " mmc=" + texte(m.mmc) +
                    " version_mmc=" + std::to_string(m.version_mmc) + " }\n";
    for (int t = 0; t < META_NB_CLASSES; ++t) {
        const meta_schema_classe& sc = meta_schema_classes()[t];
        if (m.tables[t].empty()) continue;
        size_t nb = m.tables[t].size();
        s += "\n# " + std::to_string(t) + " " + sc.nom + ", " + std::to_string(nb);
        s += nb == 1 ? " record\n" : " records\n";
        for (const mc_record& r : m.tables[t]) {
            std::vector<std::string> champs;
            size_t longueur = 0;
            for (int i = 0; i < sc.nb_champs; ++i) {
                std::string c = champ(m, r, meta_schema_champ_de(t, i), r.champs[i]);
                if (c.empty()) continue;
                longueur += c.size() + 1;
                champs.push_back(std::move(c));
            }
            std::string tete = std::string(sc.nom) + " " + r.label;
            if (champs.empty()) {
                s += tete + "\n";
            } else if (tete.size() + longueur + 4 <= LARGEUR) {
                s += tete + " {";
                for (const std::string& c : champs) s += " " + c;
                s += " }\n";
            } else {
                s += tete + " {\n";
                std::string ligne;
                for (const std::string& c : champs) {
                    if (!ligne.empty() && 4 + ligne.size() + 1 + c.size() > LARGEUR) {
                        s += "    " + ligne + "\n";
                        ligne.clear();
                    }
                    ligne += (ligne.empty() ? "" : " ") + c;
                }
                s += "    " + ligne + "\n}\n";
            }
        }
    }
    return s;
}
