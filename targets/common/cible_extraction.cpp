/*
** targets/common/cible_extraction.cpp  --  what the Teradata and Informix libraries share word for word: the
**                                         writer of an extraction script, the generated check names
**
** An extraction script is a library's catalogue query list written as
** SELECT statements whose rows, printed one value a line after the
** column's title (the record's name after "occurrence"), are the body of
** an extraction file: the same list feeds the live reverse, so a script's
** output holds exactly the records and fields the live reverse reads.
** Both dialects cut a long text into 64-character pieces with "[a,b]".
**
** A library that writes its scripts as files of one folder asks for the
** folder once and writes each file whole (SQL Server, Sybase, Oracle).
**
** Generated check names are "VQ", four capital letters counting in base
** 26 from AAAA, and the domain's coded name.
**
** Interface (cible_rev.h):     cible_script_extraction, cible_scripts_ecrire
** Interface (cible_commun.h):  cible_lettres_check, cible_numero_check
*/
#include "targets/common/cible_commun.h"
#include "targets/common/cible_rev.h"

#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/str_dyn.h"
#include "repository/api/rev.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

std::string cible_script_extraction(cible_descripteur* d, const void* const* requetes)
{
    contexte_module* ctx = d->ctx;
    const char* mot = d->rev.mot_occurrence ? d->rev.mot_occurrence : "occurrence";
    const char* fin = d->rev.fin_item ? d->rev.fin_item : "_vq_e_o_t_";
    auto enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    auto crochet = reinterpret_cast<rev_avant_requete>(d->rev.crochet_requete);
    std::string script;
    for (auto q = reinterpret_cast<const rev_requete* const*>(requetes); q && *q; ++q) {
        const rev_requete& r = **q;
        if (r.enreg < 0) continue;
        const cible_enreg_rev& e = enregs[r.enreg];
        std::string nom = e.nom;
        nom.resize(std::max<size_t>(nom.size(), 64), ' ');
        /* A DISTINCT belongs to the whole select list, which opens with the record's name. */
        bool distinct = false;
        std::string colonnes;
        for (int32_t c = 0; c < r.nb_colonnes; ++c) {
            if (r.colonnes[c].champ < 0) continue;
            const cible_champ_rev& ch = e.champs[r.colonnes[c].champ];
            std::string expr = r.colonnes[c].expression;
            if (expr.compare(0, 9, "DISTINCT ") == 0) {
                distinct = true;
                expr.erase(0, 9);
            }
            /* A field named by a reserved word (select, type, unique) is a quoted title. */
            std::string titre = cible_mot_reserve(d, ch.nom) ? std::string("\"") + ch.nom + "\"" : std::string(ch.nom);
            if (!(ch.flags & REV_CHAMP_MORCEAUX)) {
                colonnes += ",\n\t" + expr + " " + titre;
                if (ch.flags & REV_CHAMP_TEXTE) colonnes += std::string(", ' ' ") + fin;
                continue;
            }
            /* A value in pieces is read as so many lines of its title, one a piece: no end marker. */
            for (uint32_t debut = 1; debut <= ch.longueur; debut += 64) {
                uint32_t dernier = std::min<uint32_t>(debut + 63, ch.longueur);
                colonnes += ",\n\t" + expr + "[" + std::to_string(debut) + "," + std::to_string(dernier) + "] " + titre;
            }
        }
        std::string s = std::string("\nSELECT ") + (distinct ? "DISTINCT " : "") + "'" + nom + "' " + mot + colonnes;
        if (d->rev.fin_occurrence) s += std::string(",\n\t' ' ") + d->rev.fin_occurrence;
        bool garder = true;
        if (crochet) crochet(&r, d);
        if (r.suite) {
            s += "\n";
            str_dyn sd = str_dyn_init(ctx, nullptr);
            str_dyn_catn(ctx, sd, s.data(), s.size());
            /* A marker the expander refuses leaves the whole query out, as a live reverse would. */
            garder = cible_suite_expanser(d, sd, r.suite);
            if (garder) s.assign(str_dyn_get_texte(ctx, sd), str_dyn_get_longueur(ctx, sd));
            str_dyn_free(ctx, sd);
        }
        if (garder) script += s + ";\n";
    }
    return script;
}

void cible_scripts_ecrire(cible_descripteur* d, uint32_t liste_fichiers, size_t nb, const std::function<const char*(size_t)>& nom,
                          const std::function<void(es_flux*, size_t)>& ecrire)
{
    if (!nb) return;
    contexte_module* ctx = d->ctx;
    fic_attr* types = fic_charger_attr2(ctx, nullptr, liste_fichiers);
    hmem ref = 0;
    int choisi = fic_dlg_sauver2(ctx, nullptr, &ref, "Extract scripts folder", nom(0), types, nullptr);
    fic_liberer_attr(ctx, types);
    if (!choisi || !ref) return;
    std::filesystem::path dossier = std::filesystem::path(fic_nom(ctx, ref)).parent_path();
    mm_decr_refc(ctx, ref);
    for (size_t i = 0; i < nb; i++) {
        es_flux flux{};
        if (es_ouvrir2(ctx, nullptr, &flux, ES_FICHIER, 0, (dossier / nom(i)).string().c_str(), nullptr) != 0) return;
        try {
            ecrire(&flux, i);
        } catch (...) {
            es_abandonner(ctx, &flux);
            throw;
        }
        if (es_fermer2(ctx, &flux) == ES_ECHEC) return;
    }
}

std::string cible_lettres_check(int64_t n)
{
    std::string r(4, 'A');
    uint64_t v = uint64_t(n < 0 ? 0 : n);
    for (int i = 3; i >= 0; --i) {
        r[size_t(i)] = char('A' + v % 26);
        v /= 26;
    }
    return r;
}

int64_t cible_numero_check(const char* nom)
{
    if (!nom || std::strlen(nom) < 6) return -1;
    if (std::toupper(static_cast<unsigned char>(nom[0])) != 'V' || std::toupper(static_cast<unsigned char>(nom[1])) != 'Q') return -1;
    int64_t n = 0;
    for (int i = 2; i < 6; ++i) {
        int c = std::toupper(static_cast<unsigned char>(nom[i]));
        if (c < 'A' || c > 'Z') return -1;
        n = n * 26 + (c - 'A');
    }
    return n;
}
