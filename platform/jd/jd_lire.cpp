/*
** platform/jd/jd_lire.cpp  --  a design extract read: its header, its lines, and the import into the program
**
** The file is read whole and checked line by line before the program is
** asked to create anything, so that a file refused leaves nothing half
** imported.  A line is refused for its number of fields, an unknown escape,
** a zero byte, a number that is not one, a name left empty, or a column
** before any table; never by an exception or a read past its end.
** Typical load: hundreds of tables, tens of columns each.
**
** Interface (jd.h):      ooj_zoq, getSGBD_ID
** Interface (jd_int.h):  jd_analyser, jd_entete_analyser, jd_fichier_lire
*/
#include "platform/jd/jd_int.h"

#include <cstdio>

namespace {

/* The fields of a line, split on tabs and unescaped; false for a bad escape or a raw control byte. */
bool champs_lire(std::string_view ligne, std::vector<std::string>* champs)
{
    champs->assign(1, std::string());
    for (size_t i = 0; i < ligne.size(); ++i) {
        char c = ligne[i];
        /* A carriage return inside a line, like a zero byte, is never written: it is escaped. */
        if (c == '\0' || c == '\r') return false;
        if (c == '\t') {
            champs->emplace_back();
            continue;
        }
        if (c == '\\') {
            if (++i >= ligne.size()) return false;
            switch (ligne[i]) {
            case '\\': c = '\\'; break;
            case 't': c = '\t'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            default: return false;
            }
        }
        champs->back() += c;
    }
    return true;
}

/* 1 to 9 decimal digits. */
bool nombre_est(const std::string& t)
{
    if (t.empty() || t.size() > 9) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

jd_texte texte_de(std::string& champ)
{
    jd_texte t;
    t.present = !champ.empty();
    t.texte = std::move(champ);
    return t;
}

/* A column line's fields after its kind: name, coded name, domain, type, length, decimals, flags. */
bool colonne_lire(std::vector<std::string>& f, jd_colonne_lue* c)
{
    if (f.size() != 8 || f[1].empty()) return false;
    if (!f[5].empty() && !nombre_est(f[5])) return false;
    if (!f[6].empty() && !nombre_est(f[6])) return false;
    if (!f[7].empty() && f[7] != "N" && f[7] != "R") return false;
    c->nom = texte_de(f[1]);
    c->nom_code = texte_de(f[2]);
    c->domaine = texte_de(f[3]);
    c->type = texte_de(f[4]);
    c->longueur = texte_de(f[5]);
    c->nb_decimale = texte_de(f[6]);
    if (!f[7].empty()) {
        c->null_poss.present = true;
        c->null_poss.texte.assign(1, f[7] == "N" ? '1' : '0');
    }
    return true;
}

/* The next line of `octets` from `*pos`, without its end ("\n", or "\r\n"). */
std::string_view ligne_suivante(std::string_view octets, size_t* pos)
{
    size_t fin = octets.find('\n', *pos);
    if (fin == std::string_view::npos) fin = octets.size();
    std::string_view l = octets.substr(*pos, fin - *pos);
    *pos = fin < octets.size() ? fin + 1 : fin;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return l;
}

}  // namespace

int32_t jd_entete_analyser(std::string_view ligne, int32_t* sgbd)
{
    std::vector<std::string> f;
    if (ligne.size() > JD_LIGNE_MAX || !champs_lire(ligne, &f)) return JD_ERR_ENTETE;
    if (f.size() != 3 || f[0] != JD_ENTETE || f[1] != JD_FORMAT || !nombre_est(f[2])) return JD_ERR_ENTETE;
    *sgbd = int32_t(std::stol(f[2]));
    return JD_OK;
}

int32_t jd_analyser(std::string_view octets, jd_extrait* sortie, uint32_t* ligne)
{
    *sortie = jd_extrait{};
    *ligne = 1;
    size_t pos = 0;
    if (jd_entete_analyser(ligne_suivante(octets, &pos), &sortie->sgbd) != JD_OK) return JD_ERR_ENTETE;
    std::vector<std::string> f;
    while (pos < octets.size()) {
        ++*ligne;
        std::string_view l = ligne_suivante(octets, &pos);
        if (l.empty()) continue;
        if (l.size() > JD_LIGNE_MAX || !champs_lire(l, &f)) return JD_ERR_LIGNE;
        if (f[0] == "T") {
            if (f.size() != 3 || f[1].empty()) return JD_ERR_LIGNE;
            jd_table_lue t;
            t.nom = texte_de(f[1]);
            t.nom_code = texte_de(f[2]);
            t.ligne = *ligne;
            sortie->tables.push_back(std::move(t));
        } else if (f[0] == "C") {
            jd_colonne_lue c;
            if (sortie->tables.empty() || !colonne_lire(f, &c)) return JD_ERR_LIGNE;
            c.ligne = *ligne;
            sortie->tables.back().colonnes.push_back(std::move(c));
        } else {
            return JD_ERR_LIGNE;
        }
    }
    *ligne = 0;
    return JD_OK;
}

bool jd_fichier_lire(const char* nom, std::string* octets)
{
    octets->clear();
    if (!nom) return false;
    std::FILE* f = std::fopen(nom, "rb");
    if (!f) return false;
    char tampon[65536];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(tampon, 1, sizeof tampon, f);
        if (octets->size() + n > JD_TAILLE_MAX) {
            ok = false;
            break;
        }
        octets->append(tampon, n);
        if (n < sizeof tampon) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (!ok) octets->clear();
    return ok;
}

extern "C" int32_t getSGBD_ID(void*, const char* fichier)
{
    /* The header is the first line: read no more than it may take. */
    std::FILE* f = fichier ? std::fopen(fichier, "rb") : nullptr;
    if (!f) return -1;
    std::string debut(JD_LIGNE_MAX + 2, '\0');
    debut.resize(std::fread(debut.data(), 1, debut.size(), f));
    std::fclose(f);
    size_t pos = 0;
    int32_t sgbd = -1;
    if (jd_entete_analyser(ligne_suivante(debut, &pos), &sgbd) != JD_OK) return -1;
    return sgbd;
}

extern "C" int32_t ooj_zoq(void*, jd_import* import, const char* fichier)
{
    if (!import) return JD_ERR_VERSION;
    import->ligne = 0;
    if (import->version != JD_VERSION || !import->table_creer || !import->colonne_creer) return JD_ERR_VERSION;
    std::string octets;
    if (!jd_fichier_lire(fichier, &octets)) return JD_ERR_FICHIER;
    jd_extrait e;
    uint32_t ligne = 0;
    int32_t r = jd_analyser(octets, &e, &ligne);
    if (r != JD_OK) {
        import->ligne = ligne;
        return r;
    }
    for (const jd_table_lue& t : e.tables) {
        jd_table table{t.nom.c_str(), t.nom_code.c_str()};
        void* h = import->table_creer(import->user, &table);
        if (!h) {
            import->ligne = t.ligne;
            return JD_ERR_REFUS;
        }
        for (const jd_colonne_lue& c : t.colonnes) {
            jd_colonne colonne{c.nom.c_str(),      c.nom_code.c_str(),    c.domaine.c_str(),  c.type.c_str(),
                               c.longueur.c_str(), c.nb_decimale.c_str(), c.null_poss.c_str()};
            if (!import->colonne_creer(import->user, h, &colonne)) {
                import->ligne = c.ligne;
                return JD_ERR_REFUS;
            }
        }
    }
    return JD_OK;
}
