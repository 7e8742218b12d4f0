/*
** tools/metac/metac_resoudre.cpp  --  declarations turned into a model: labels, values, checks
**
** Records keep their declaration order within each table (the order is
** meaningful: `proc` binds by position, lookups search `comp` and
** `attr_uniq` by halves).  Labels are resolved after every source is read, so
** a declaration may name a record declared further on or in another file.
** Typical load: some 30,000 records; label lookups are hash lookups.
**
** Refused, each with its file and line: an unknown table or field, a field set
** twice or filled at run time, a value out of its field's range, a dangling
** label, a label used twice in one table, a number used twice where lookups
** expect it once, a table or list that the lookups search by halves but that
** is out of order, a table of more than 65,535 records, and a screen element
** or dialog item whose kind has no control descriptor in the screen engine
** (or whose control record lives in another table than its kind says).
**
** Inverse lists: a few list fields only gather the records that point at
** their record (a concept's screen tables, an attribute's screen elements and
** paths, an operation's sub-actions and tables).  Left out of a declaration,
** such a list is derived from those records, in their declaration order, so
** that the screen half of the meta-model can live in files of its own; a list
** written out is kept as it stands.
**
** Interface (metac_modele.h):  mc_lire_sources, mc_valeur_par_defaut,
**     mc_nom_par_defaut, mc_attr_affiche_derive, mc_est_mot, mc_erreurs
*/
#include "tools/metac/metac_int.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <unordered_map>

mc_valeur mc_valeur_par_defaut(meta_tc type)
{
    mc_valeur v;
    v.nul = type == meta_tc::STRING || type == meta_tc::STRING_N;
    return v;
}

std::string mc_nom_par_defaut(const std::string& label)
{
    size_t p = label.rfind('.');
    return p == std::string::npos ? label : label.substr(p + 1);
}

bool mc_attr_affiche_derive(const mc_record& attr)
{
    const int premier = meta_schema_classes()[MC_attr].premier_champ;
    for (const char* liste : {"ppmelement", "ppmch_int_tab"}) {
        const mc_valeur& v = attr.champs[size_t(meta_schema_champ_de_nom(MC_attr, liste) - premier)];
        if (!v.liste.empty()) return true;
    }
    return false;
}

bool mc_est_mot(const std::string& t)
{
    if (t.empty() || t == "-") return false;
    for (char c : t)
        if (std::strchr("{}[]=\"#", c) || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
            c == '\v' || c == '\0')
            return false;
    return true;
}

void mc_erreurs::ajouter(const std::string& fichier, int ligne, const std::string& texte, int index_fichier)
{
    messages.push_back(fichier + ":" + std::to_string(ligne) + ": " + texte);
    ou.emplace_back(index_fichier, ligne);
}

void mc_erreurs::ajouter(const mc_modele& m, int fichier, int ligne, const std::string& texte)
{
    ajouter(fichier >= 0 && fichier < int(m.fichiers.size()) ? m.fichiers[fichier] : std::string("?"), ligne, texte,
            fichier);
}

void mc_erreurs::trier()
{
    std::vector<size_t> ordre(messages.size());
    for (size_t i = 0; i < ordre.size(); ++i) ordre[i] = i;
    std::stable_sort(ordre.begin(), ordre.end(), [&](size_t a, size_t b) { return ou[a] < ou[b]; });
    std::vector<std::string> m;
    std::vector<std::pair<int, int>> o;
    for (size_t i : ordre) {
        m.push_back(messages[i]);
        o.push_back(ou[i]);
    }
    messages = std::move(m);
    ou = std::move(o);
}

namespace {

bool lire_entier(const std::string& t, int64_t& v)
{
    if (t.empty()) return false;
    const char* p = t.c_str();
    bool negatif = *p == '-';
    if (negatif) ++p;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (!*p) return false;
    char* fin = nullptr;
    errno = 0;
    unsigned long long u = std::strtoull(p, &fin, base);
    if (*fin || errno || !std::isxdigit(static_cast<unsigned char>(*p)) || u > (1ull << 33)) return false;
    v = negatif ? -int64_t(u) : int64_t(u);
    return true;
}

struct bornes {
    int64_t min, max;
};

bornes bornes_de(meta_tc t)
{
    switch (t) {
    case meta_tc::vqCHAR: return {-128, 127};
    case meta_tc::vqUCHAR: return {0, 255};
    case meta_tc::MINT: return {-32768, 32767};
    case meta_tc::MUINT:
    case meta_tc::MBOOL: return {0, 65535};
    case meta_tc::DINT: return {INT32_MIN, INT32_MAX};
    default: return {0, UINT32_MAX};
    }
}

class resolveur {
public:
    resolveur(mc_modele& m, mc_erreurs& e) : m_(m), err_(e) {}

    void resoudre(const std::vector<mc_decl>& decls)
    {
        std::vector<const mc_decl*> par_record[META_NB_CLASSES];
        bool image_vue = false;
        for (const mc_decl& d : decls) {
            if (d.table == "image") {
                if (image_vue) faute(d.fichier, d.ligne, "'image' is declared twice");
                image_vue = true;
                entete(d);
                continue;
            }
            int t = meta_schema_classe_de_nom(d.table.c_str());
            if (t < 0) {
                faute(d.fichier, d.ligne, "no table is named '" + d.table + "'");
                continue;
            }
            if (d.label == "-" || d.label.find(':') != std::string::npos) {
                faute(d.fichier, d.ligne, "'" + d.label + "' cannot be a label: it may not be '-' nor hold ':'");
                continue;
            }
            auto [it, nouveau] = labels_[t].emplace(d.label, int32_t(m_.tables[t].size()));
            if (!nouveau) {
                const mc_record& r = m_.tables[t][it->second];
                faute(d.fichier, d.ligne,
                      d.table + " '" + d.label + "' is declared twice (first at " + lieu(r.fichier, r.ligne) + ")");
                continue;
            }
            if (m_.tables[t].size() == 0xFFFF)
                faute(d.fichier, d.ligne, "table " + d.table + " holds more than 65535 records");
            mc_record r;
            r.label = d.label;
            r.fichier = d.fichier;
            r.ligne = d.ligne;
            m_.tables[t].push_back(std::move(r));
            par_record[t].push_back(&d);
        }
        for (int t = 0; t < META_NB_CLASSES; ++t) {
            vus_[t].resize(m_.tables[t].size());
            for (size_t i = 0; i < m_.tables[t].size(); ++i) record(t, m_.tables[t][i], *par_record[t][i], vus_[t][i]);
        }
        numeros_uniques();
        ordres_par_nom();
        listes_inverses();
        affiches();
        genres_controles();
    }

private:
    std::string lieu(int fichier, int ligne) const
    {
        return (fichier >= 0 ? m_.fichiers[fichier] : std::string("?")) + ":" + std::to_string(ligne);
    }
    void faute(int fichier, int ligne, const std::string& t) { err_.ajouter(m_, fichier, ligne, t); }

    void entete(const mc_decl& d)
    {
        for (const mc_brut_champ& c : d.champs) {
            int64_t v = 0;
            bool nombre = c.v.g == mc_brut_valeur::MOT && lire_entier(c.v.t, v);
            if (c.nom == "stamp") {
                if (!nombre || v < 0 || v > UINT32_MAX) faute(d.fichier, c.ligne, "stamp is a 32-bit number");
                m_.stamp = uint32_t(v);
                m_.stamp_donne = true;
            } else if (c.nom == "version_outil" || c.nom == "version_mmc") {
                if (!nombre || v < 0 || v > 65535) faute(d.fichier, c.ligne, c.nom + " is a number from 0 to 65535");
                (c.nom == "version_outil" ? m_.version_outil : m_.version_mmc) = uint16_t(v);
            } else if (c.nom == "outil" || c.nom == "mmc") {
                if (c.v.g == mc_brut_valeur::LISTE || c.v.t.size() >= META_TAILLE_TAG ||
                    c.v.t.find('\0') != std::string::npos)
                    faute(d.fichier, c.ligne, c.nom + " is a tag of at most 3 characters");
                (c.nom == "outil" ? m_.outil : m_.mmc) = c.v.t;
            } else {
                faute(d.fichier, c.ligne, "'image' has no field '" + c.nom + "'");
            }
        }
    }

    void record(int t, mc_record& r, const mc_decl& d, std::vector<bool>& vu)
    {
        const meta_schema_classe& sc = meta_schema_classes()[t];
        const meta_schema_champ* champs = meta_schema_champs() + sc.premier_champ;
        for (int i = 0; i < sc.nb_champs; ++i) r.champs.push_back(mc_valeur_par_defaut(champs[i].type));
        vu.assign(sc.nb_champs, false);
        for (const mc_brut_champ& c : d.champs) {
            int i = meta_schema_champ_de_nom(t, c.nom.c_str());
            if (i < 0) {
                faute(d.fichier, c.ligne, "table " + d.table + " has no field '" + c.nom + "'");
                continue;
            }
            i -= sc.premier_champ;
            if (vu[i]) {
                faute(d.fichier, c.ligne, "field " + c.nom + " of " + d.table + " '" + d.label + "' is set twice");
                continue;
            }
            vu[i] = true;
            valeur(champs[i], c, d, r.champs[i]);
        }
        int i_nom = meta_schema_champ_de_nom(t, "nom");
        if (i_nom >= 0 && !vu[i_nom - sc.premier_champ]) {
            mc_valeur& v = r.champs[i_nom - sc.premier_champ];
            v.nul = false;
            v.texte = mc_nom_par_defaut(r.label);
        }
    }

    void valeur(const meta_schema_champ& c, const mc_brut_champ& b, const mc_decl& d, mc_valeur& v)
    {
        const std::string quoi = "field " + b.nom + " of " + d.table + " '" + d.label + "'";
        auto mal = [&](const std::string& t) { faute(d.fichier, b.v.ligne, quoi + ": " + t); };
        bool mot = b.v.g == mc_brut_valeur::MOT;
        bool nul = mot && b.v.t == "-";
        switch (c.type) {
        case meta_tc::HM:
        case meta_tc::vqPROC:
        case meta_tc::vqPCHAR:
            return mal("filled at run time, it cannot be set");
        case meta_tc::DREAL:
            return mal("the image cannot carry a DREAL");
        case meta_tc::REAL: {
            char* fin = nullptr;
            float f = mot ? std::strtof(b.v.t.c_str(), &fin) : 0;
            if (!mot || *fin) return mal("a number is expected");
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            v.entier = bits;
            return;
        }
        case meta_tc::STRING:
        case meta_tc::STRING_N:
            if (b.v.g == mc_brut_valeur::LISTE) return mal("a text is expected, not a list");
            v.nul = nul;
            v.texte = nul ? std::string() : b.v.t;
            if (v.texte.size() > META_TAILLE_TEXTE_MAX) return mal("a text holds at most 255 bytes");
            if (v.texte.find('\0') != std::string::npos) return mal("a text cannot hold a zero byte");
            return;
        case meta_tc::VOISIN_1:
            if (!mot) return mal("a label is expected");
            if (!nul) v.index = chercher(c.cible, b.v.t, d, b.v.ligne, quoi);
            return;
        case meta_tc::VOISIN_ROLE: {
            if (!mot) return mal("table:label is expected");
            if (nul) return;
            size_t p = b.v.t.find(':');
            int t = p == std::string::npos ? -1 : meta_schema_classe_de_nom(b.v.t.substr(0, p).c_str());
            if (t < 0) return mal("table:label is expected, with the table of the record, not '" + b.v.t + "'");
            v.table = t;
            v.index = chercher(t, b.v.t.substr(p + 1), d, b.v.ligne, quoi);
            return;
        }
        case meta_tc::VOISIN_N:
            if (nul) {
                v.nul = true;
                return;
            }
            if (b.v.g != mc_brut_valeur::LISTE) return mal("a list [label ...] or '-' is expected");
            for (const auto& [label, ligne] : b.v.liste) v.liste.push_back(chercher(c.cible, label, d, ligne, quoi));
            return;
        default: {
            int64_t n = 0;
            bornes bo = bornes_de(c.type);
            if (!mot || !lire_entier(b.v.t, n)) return mal("a number is expected");
            if (n < bo.min || n > bo.max)
                return mal(b.v.t + " is out of range (" + std::to_string(bo.min) + " to " + std::to_string(bo.max) +
                           ")");
            v.entier = n;
            return;
        }
        }
    }

    int32_t chercher(int t, const std::string& label, const mc_decl& d, int ligne, const std::string& quoi)
    {
        auto it = labels_[t].find(label);
        if (it != labels_[t].end()) return it->second;
        faute(d.fichier, ligne, quoi + ": no " + meta_schema_classes()[t].nom + " is labelled '" + label + "'");
        return -1;
    }

    const mc_valeur& champ(int t, const mc_record& r, const char* nom) const
    {
        return r.champs[meta_schema_champ_de_nom(t, nom) - meta_schema_classes()[t].premier_champ];
    }

    /* Lookups by number expect one record per number, except that two
    ** records that no tool sees together (tool masks with no bit in common)
    ** may share one. */
    void numeros_uniques()
    {
        struct regle {
            int table;
            const char* champ;
            bool par_outil;
        };
        const regle regles[] = {{MC_comp, "numero", true},   {MC_attr, "numero", true},
                                {MC_attr_calc, "numero", false}, {MC_type, "define", false},
                                {MC_type, "type_oracle", false}};
        for (const regle& rg : regles) {
            /* by number, the first record seen under each tool bit */
            std::unordered_map<int64_t, std::array<int32_t, 16>> vus;
            for (size_t i = 0; i < m_.tables[rg.table].size(); ++i) {
                const mc_record& r = m_.tables[rg.table][i];
                int64_t n = champ(rg.table, r, rg.champ).entier;
                uint32_t bits = rg.par_outil ? masque(rg.table, r) : 1;
                auto [it, nouveau] = vus.try_emplace(n);
                if (nouveau) it->second.fill(-1);
                bool signale = false;
                for (int b = 0; b < 16; ++b) {
                    if (!(bits >> b & 1)) continue;
                    int32_t& premier = it->second[b];
                    if (premier >= 0 && !signale) {
                        const mc_record& a = m_.tables[rg.table][premier];
                        faute(r.fichier, r.ligne,
                              std::string(rg.champ) + " " + std::to_string(n) + " of " +
                                  meta_schema_classes()[rg.table].nom + " '" + r.label + "' is already that of '" +
                                  a.label + "' (" + lieu(a.fichier, a.ligne) + ")");
                        signale = true;
                    }
                    if (premier < 0) premier = int32_t(i);
                }
            }
        }
    }

    uint32_t masque(int t, const mc_record& r) const { return uint32_t(champ(t, r, "tool_filter").entier) & 0xFFFF; }

    const std::string& nom_de(int t, int32_t i) const
    {
        static const std::string vide;
        if (i < 0) return vide;
        const mc_valeur& v = champ(t, m_.tables[t][i], "nom");
        return v.nul ? vide : v.texte;
    }

    /* The `comp` and `attr_uniq` tables and each concept's attribute vectors
    ** are searched by halves on `nom`: they must be in byte order of it. */
    void ordres_par_nom()
    {
        for (int t : {int(MC_comp), int(MC_attr_uniq)}) {
            const auto& tab = m_.tables[t];
            for (size_t i = 1; i < tab.size(); ++i)
                if (nom_de(t, int32_t(i)).compare(nom_de(t, int32_t(i - 1))) < 0)
                    faute(tab[i].fichier, tab[i].ligne,
                          std::string("table ") + meta_schema_classes()[t].nom + " must be in order of nom: '" +
                              nom_de(t, int32_t(i)) + "' comes after '" + nom_de(t, int32_t(i - 1)) + "'");
        }
        for (const mc_record& c : m_.tables[MC_comp]) {
            const std::pair<const char*, int> listes[] = {{"ppmattr", MC_attr}, {"ppmattr_calc", MC_attr_calc}};
            for (auto [champ_liste, cible] : listes) {
                const std::vector<int32_t>& l = champ(MC_comp, c, champ_liste).liste;
                for (size_t i = 1; i < l.size(); ++i)
                    if (nom_de(cible, l[i]).compare(nom_de(cible, l[i - 1])) < 0) {
                        faute(c.fichier, c.ligne,
                              std::string(champ_liste) + " of comp '" + c.label + "' must be in order of nom: '" +
                                  nom_de(cible, l[i]) + "' comes after '" + nom_de(cible, l[i - 1]) + "'");
                        break;
                    }
            }
        }
    }

    int champ_index(int t, const char* nom) const
    {
        return meta_schema_champ_de_nom(t, nom) - meta_schema_classes()[t].premier_champ;
    }

    /* Each inverse list, and the pointer field whose records it gathers. */
    void listes_inverses()
    {
        struct inverse {
            int table;
            const char* liste;
            int table_source;
            const char* pointeur;
        };
        const inverse inverses[] = {
            {MC_comp, "ppmtable", MC_table, "pmcomp"},
            {MC_attr, "ppmelement", MC_element, "pmattr"},
            {MC_attr, "ppmch_int_tab", MC_ch_int_tab, "pmattr"},
            {MC_attr, "ppmch_inter", MC_ch_inter, "pmattr"},
            {MC_operation, "ppmsous_action", MC_sous_action, "pmoperation"},
            {MC_operation, "ppmtable", MC_table, "pmop_defaut"},
        };
        for (const inverse& inv : inverses) {
            int l = champ_index(inv.table, inv.liste);
            int p = champ_index(inv.table_source, inv.pointeur);
            const auto& sources = m_.tables[inv.table_source];
            for (size_t i = 0; i < sources.size(); ++i) {
                int32_t cible = sources[i].champs[size_t(p)].index;
                if (cible < 0 || vus_[inv.table][size_t(cible)][size_t(l)]) continue;
                m_.tables[inv.table][size_t(cible)].champs[size_t(l)].liste.push_back(int32_t(i));
            }
        }
    }

    /* An attribute is displayed when a screen shows it; integration leaves a
    ** descriptor that is not displayed out of the scopes, so this mark decides
    ** whether unchecking a descriptor in a scope has any effect.  The screens
    ** are read once the inverse lists are gathered; a declaration that sets
    ** `affiche` keeps its value. */
    void affiches()
    {
        int a = champ_index(MC_attr, "affiche");
        for (size_t i = 0; i < m_.tables[MC_attr].size(); ++i) {
            mc_record& r = m_.tables[MC_attr][i];
            if (!vus_[MC_attr][i][size_t(a)]) r.champs[size_t(a)].entier = mc_attr_affiche_derive(r) ? 1 : 0;
        }
    }

    /* The kinds the screen engine has a control descriptor for, and the table
    ** of each kind's control record (a combo box is a value list shown so). */
    static bool genre_connu(int64_t genre)
    {
        static const int connus[] = {0, 4, 6, 7, 19, 20, 21, 22, 23, 26, 27, 28, 31, 34, 36, 37, 38, 39, 40, -1};
        return std::find(std::begin(connus), std::end(connus), genre) != std::end(connus);
    }

    void genres_controles()
    {
        const std::pair<int, const char*> portees[] = {{MC_element, "pmrubrique"}, {MC_item, "pm"}};
        for (auto [t, champ_controle] : portees) {
            const char* nom_table = meta_schema_classes()[t].nom;
            int i_type = champ_index(t, "type"), i_controle = champ_index(t, champ_controle);
            for (const mc_record& r : m_.tables[t]) {
                int64_t genre = r.champs[size_t(i_type)].entier;
                const mc_valeur& c = r.champs[size_t(i_controle)];
                std::string quoi = std::string(nom_table) + " '" + r.label + "'";
                if (!genre_connu(genre)) {
                    faute(r.fichier, r.ligne, quoi + ": kind " + std::to_string(genre) +
                                                  " has no control descriptor in the screen engine");
                } else if (c.index >= 0 && genre >= 0 && c.table != (genre == 40 ? int(MC_vp) : int(genre))) {
                    faute(r.fichier, r.ligne, quoi + ": its control is a " + meta_schema_classes()[c.table].nom +
                                                  " record, not one of kind " + std::to_string(genre));
                }
            }
        }
    }

    mc_modele& m_;
    mc_erreurs& err_;
    std::unordered_map<std::string, int32_t> labels_[META_NB_CLASSES];
    std::vector<std::vector<bool>> vus_[META_NB_CLASSES];   /* the fields each declaration sets */
};

} // namespace

bool mc_lire_sources(const std::vector<mc_source>& sources, mc_modele& m, mc_erreurs& err)
{
    std::vector<mc_decl> decls;
    for (const mc_source& s : sources) {
        m.fichiers.push_back(s.nom);
        mc_analyser(s, int(m.fichiers.size()) - 1, decls, err);
    }
    resolveur(m, err).resoudre(decls);
    err.trier();
    return err.vide();
}
