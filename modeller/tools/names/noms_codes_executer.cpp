/*
** modeller/tools/names/noms_codes_executer.cpp  --  the generation of coded names, and the report of words without abbreviation
**
** The generation runs rule by rule in order, one pass per parent (the
** project, the schema, or each owner: column names are unique per table),
** all in one named transaction, so that Undo takes back the whole run.  A
** Partial rule keeps the coded names already given and steers new ones
** around them; a Complete rule clears its coded names first.  Cancelling
** the progress rolls everything back and says nothing; any other error
** rolls it back too before it goes on to the caller.  Names that needed
** a number to be unique are listed in a report shown at the end.
**
** The words report runs every rule's template and lists, in the
** dictionary's own format ("DIC=" first), the words the dictionary lacks,
** so that the user completes it into a dictionary.
**
** Interface (noms_codes_int.h):  noms_codes_executer, noms_codes_regle_executer,
**                                mots_sans_abreviation_rapport, noms_codes_gabarit_texte
** Calls:      regles.cpp, nom_code_construire.cpp, repository/api (templates, transactions),
**             modeller/modelfile (word delimiters), modeller/shell (errors, texts)
*/
#include "modeller/tools/names/noms_codes_int.h"

#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/attente.h"
#include "platform/base/mparse.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

contexte_module* ctx() { return qor_ctx(); }

std::string texte_de(const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type) return {};
    char t[STR_TAILLE_VALEUR] = {};
    to_str(ctx(), t, v.type, bd_val(&v));
    return t;
}

/* An existing coded name as the builder would have made it: without the quotes it adds. */
std::string sans_guillemets(std::string n)
{
    if (n.size() >= 2 && n.front() == '"' && n.back() == '"') n = n.substr(1, n.size() - 2);
    return n;
}

bool regle_active(const noms_codes_regle& r) { return r.en_usage && r.statut != NC_DESACTIVE; }

const ii& parent_de(const noms_codes_ctx* r, const noms_codes_regle& regle)
{
    return regle.niveau == 1 ? r->projet : r->schema;
}

/* The occurrences a run will visit, for the progress gauge. */
int32_t total_estime(noms_codes_ctx* r, bool toutes)
{
    int64_t n = 0;
    for (const noms_codes_regle& regle : r->regles) {
        if (!toutes && !regle_active(regle)) continue;
        for (const ii& o : noms_codes_proprietaires(r->base, regle, parent_de(r, regle))) {
            std::vector<nc_occurrence> v = noms_codes_occurrences(r->base, regle, o);
            n += int64_t(v.size());
            nc_occurrences_liberer(ctx(), &v);
        }
    }
    return int32_t(std::min<int64_t>(n, INT32_MAX));
}

struct progression {
    bool ouverte = false;
    bool reussie = false;
    progression(const std::string& titre, int32_t total)
    {
        progress_cmd(ctx(), PROGRESS_OUVRIR, 1, 1);
        ouverte = true;
        progress_cmd(ctx(), PROGRESS_TEXTE, titre.c_str());
        progress_cmd(ctx(), PROGRESS_JAUGE, std::max<int32_t>(total, 1), 1);
    }
    ~progression()
    {
        if (ouverte) progress_cmd(ctx(), reussie ? PROGRESS_FERMER : PROGRESS_ABANDON);
    }
};

void nul_ecrire(bd_base* base, const ii& occ, const meta_attr* a)
{
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = BD_VAL_NUL;
    bdut_modifier(base, &occ, a, &v);
}

/* The words of one occurrence that the dictionary lacks, added to `mots`. */
void mots_sans_abreviation_collecter(noms_codes_ctx* r, const noms_codes_regle& regle, const ii& occ,
                                     const std::string& delimiteurs, std::set<std::string>* mots)
{
    std::string texte = noms_codes_gabarit_texte(r, regle, occ);
    size_t p = 0, n = texte.size();
    while (p < n) {
        while (p < n && car_delimiteur_est(texte.c_str() + p, delimiteurs.c_str())) p = size_t(str_next(ctx(), texte.c_str() + p) - texte.c_str());
        size_t s = p;
        while (p < n && !car_delimiteur_est(texte.c_str() + p, delimiteurs.c_str())) p = size_t(str_next(ctx(), texte.c_str() + p) - texte.c_str());
        if (p == s) break;
        char mot[NC_MOT_MAX + 1] = {};
        str_ncpy(ctx(), mot, texte.substr(s, p - s).c_str(), sizeof mot);
        if (abreviation_trouver(ctx(), r->dico, mot)) continue;
        /* A word the dictionary's reader would not read as one word is written
        ** quoted: digits alone it reads as a number, and refuses the whole
        ** dictionary for one past 32 bits. */
        bool simple = true, chiffres = true;
        for (const char* c = mot; *c; ++c) {
            simple = simple && mparse_car_mot(static_cast<unsigned char>(*c));
            chiffres = chiffres && mparse_car_chiffre(static_cast<unsigned char>(*c));
        }
        if (chiffres) simple = false;
        char ecrit[2 * sizeof mot + 4] = {};
        std::strcpy(ecrit, mot);
        if (!simple) str_enquote(ctx(), ecrit, sizeof ecrit, '"');
        mots->insert(ecrit);
    }
}

bool domaine_du_type(bd_base* base, const noms_codes_regle& regle, const ii& occ)
{
    if (!regle.comp || std::strcmp(regle.comp->nom, "domaine") != 0) return false;
    const meta_attr* lien = shell::attr_si("domaine", "le_type_base");
    const meta_attr* nom_type = shell::attr_si("type_base", "nom");
    ii type{};
    if (!lien || !nom_type || !regle.attr_nom || !bdut_join(base, &occ, lien, &type)) return false;
    bd_valeur a{}, b{};
    bdut_consulter(base, &occ, regle.attr_nom, &a);
    bdut_consulter(base, &type, nom_type, &b);
    bool egal = str_compare(ctx(), texte_de(a).c_str(), texte_de(b).c_str(), STR_EXACT, 31) == 0 &&
                !(a.flags & BD_VAL_NUL) && !(b.flags & BD_VAL_NUL);
    bd_mem_incr_decr(ctx(), &a, 0);
    bd_mem_incr_decr(ctx(), &b, 0);
    return egal;
}

}  // namespace

std::string noms_codes_gabarit_texte(noms_codes_ctx* r, const noms_codes_regle& regle, const ii& occ)
{
    if (!r->gabarits_charges) return {};
    es_flux flux{};
    if (es_ouvrir2(ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr) != 0) raise_erreur_avec_msg(ctx(), 1027);
    std::string texte;
    {
        a_la_sortie fermer([&] { es_abandonner(ctx(), &flux); });
        ii o = occ;
        templ_exec(&r->gabarits, &flux, regle.gabarit, r->base, &o, 0, r, 0);
        texte = es_get_texte(&flux);
    }
    char t[NC_TEXTE_MAX + 1];
    str_ncpy(ctx(), t, texte.c_str(), sizeof t);
    std::string formate = str_fmt_texte(ctx(), t);
    str_ncpy(ctx(), t, formate.c_str(), sizeof t);
    return t;
}

int noms_codes_regle_executer(noms_codes_ctx* r, const noms_codes_regle& regle, const ii& parent, es_flux* rapport,
                              const std::string& delimiteurs)
{
    bd_base* base = r->base;
    noms_utilises ensemble;
    std::vector<nc_occurrence> occs = noms_codes_occurrences(base, regle, parent);
    for (nc_occurrence& x : occs) {
        if (regle.statut == NC_PARTIEL) {
            if (!(x.nom_code.flags & BD_VAL_NUL)) nom_code_reserver(&ensemble, sans_guillemets(texte_de(x.nom_code)));
        } else if (!(x.nom_code.flags & BD_VAL_NUL)) {
            nul_ecrire(base, x.occ, regle.attr_nom_code);
        }
    }
    nc_occurrences_liberer(ctx(), &occs);
    occs = noms_codes_occurrences(base, regle, parent);
    a_la_sortie liberer([&] { nc_occurrences_liberer(ctx(), &occs); });
    int suffixe = 0;
    for (nc_occurrence& x : occs) {
        progress_cmd(ctx(), PROGRESS_AVANCER, 1);
        if (regle.statut != NC_COMPLET && !(x.nom_code.flags & BD_VAL_NUL)) continue;
        std::string texte = noms_codes_gabarit_texte(r, regle, x.occ);
        bd_valeur v{};
        int ajoute = nom_code_construire(r, &v, delimiteurs.c_str(), texte.c_str(), regle, &ensemble);
        std::string stocke = (v.flags & BD_VAL_NUL) ? liste_texte(LISTE_NC_MESSAGES, NC_MSG_VIDE) : texte_de(v);
        bdut_modifier(base, &x.occ, regle.attr_nom_code, &v);
        if (!ajoute) continue;
        if (!suffixe && rapport) {
            std::string libelle = noms_codes_regle_libelle(regle);
            str_upper(ctx(), libelle.data());
            es_ecrire_fmt(ctx(), rapport, liste_texte(LISTE_NC_MESSAGES, NC_MSG_CONCEPT).c_str(), libelle.c_str());
        }
        suffixe = 1;
        if (rapport)
            es_ecrire_fmt(ctx(), rapport, liste_texte(LISTE_NC_MESSAGES, NC_MSG_NOM).c_str(), &x.nom, stocke.c_str());
    }
    return suffixe;
}

int noms_codes_executer(noms_codes_ctx* r)
{
    bd_base* base = r->base;
    std::string titre = liste_texte(LISTE_NC_MESSAGES, NC_MSG_TITRE);
    es_flux rapport{};
    std::string titre_rapport = liste_texte(LISTE_NC_MESSAGES, NC_MSG_CONFLITS);
    int32_t code = 0;
    std::string arg_a, arg_b;
    int suffixe = 0;
    bool au_commit = false;
    {
        progression prog(titre, total_estime(r, false));
        try {
            erreur_cadre cadre(ctx());
            if (es_ouvrir2(ctx(), nullptr, &rapport, ES_RAPPORT, 0, nullptr, titre_rapport.c_str()) == 0)
                es_ecrire_fmt(ctx(), &rapport, "%0$n$n", liste_texte(LISTE_NC_MESSAGES, NC_MSG_CONFLITS_ENTETE).c_str());
            std::string delimiteurs = wordbreaks_modele_appliquer(base, &r->projet);
            bd_log_debut_nommer(base, titre.c_str());
            std::vector<const noms_codes_regle*> ordre;
            for (const noms_codes_regle& regle : r->regles) ordre.push_back(&regle);
            std::stable_sort(ordre.begin(), ordre.end(),
                             [](const noms_codes_regle* a, const noms_codes_regle* b) { return a->ordre < b->ordre; });
            for (const noms_codes_regle* regle : ordre) {
                if (!regle_active(*regle) || regle->programme == NC_PROG_AUCUN || !regle->attr_nom_code) continue;
                for (const ii& o : noms_codes_proprietaires(base, *regle, parent_de(r, *regle)))
                    if (noms_codes_regle_executer(r, *regle, o, es_est_ouvert(&rapport) ? &rapport : nullptr,
                                                  delimiteurs))
                        suffixe = 1;
            }
            au_commit = true;
            bd_log_fin2(base, 0);
            prog.reussie = true;
        } catch (const erreur_qor& e) {
            code = e.code;
            arg_a = e.a;
            arg_b = e.b;
        }
    }
    if (code != 0) {
        es_abandonner(ctx(), &rapport);
        /* Whatever stopped the run, none of it stays: a half-named model is
        ** worse than the one before, and the transaction is not left open. */
        if (base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
        if (code == ERR_ANNULE) return 0;
        if (au_commit && process_db_error(code, nullptr)) return 0;
        raise_erreur_avec_msg(ctx(), code, arg_a.empty() ? nullptr : arg_a.c_str(), arg_b.empty() ? nullptr : arg_b.c_str());
    }
    if (suffixe) es_fermer2(ctx(), &rapport);
    else es_abandonner(ctx(), &rapport);
    return suffixe ? 0 : 1;
}

void mots_sans_abreviation_rapport(noms_codes_ctx* r)
{
    static const char* const exclues[] = {"CNG_CategoryAction", "CNG_Project", "CNG_TargetSystem", "CNG_Schema"};
    bd_base* base = r->base;
    wordbreaks_modele_ecrire(base, &r->projet, r->delimiteurs);
    std::string delimiteurs = wordbreaks_modele_appliquer(base, &r->projet);
    es_flux rapport{};
    std::string titre = liste_texte(LISTE_NC_MESSAGES, NC_MSG_RAPPORT);
    if (es_ouvrir2(ctx(), nullptr, &rapport, ES_RAPPORT, 0, nullptr, titre.c_str()) != 0) return;
    /* Sorted by bytes, as the dictionary's rows are. */
    std::set<std::string> mots;
    try {
        progression prog(liste_texte(LISTE_NC_MESSAGES, NC_MSG_RAPPORT_MOTS), total_estime(r, true));
        for (const noms_codes_regle& regle : r->regles) {
            if (std::find_if(std::begin(exclues), std::end(exclues),
                             [&](const char* n) { return std::strcmp(n, regle.gabarit) == 0; }) != std::end(exclues))
                continue;
            /* Every occurrence of the concept, whatever the rule's conditions:
            ** programs of its own, without them. */
            noms_codes_regle tout = regle;
            tout.attr_conditions[0] = tout.attr_conditions[1] = nullptr;
            noms_codes_programme_preparer(base, &tout);
            a_la_sortie programmes([&] { noms_codes_programmes_liberer(ctx(), &tout); });
            for (const ii& o : noms_codes_proprietaires(base, tout, parent_de(r, tout))) {
                std::vector<nc_occurrence> occs = noms_codes_occurrences(base, tout, o);
                a_la_sortie liberer([&] { nc_occurrences_liberer(ctx(), &occs); });
                for (const nc_occurrence& x : occs) {
                    progress_cmd(ctx(), PROGRESS_AVANCER, 1);
                    if (domaine_du_type(base, tout, x.occ)) continue;
                    mots_sans_abreviation_collecter(r, tout, x.occ, delimiteurs, &mots);
                }
            }
        }
        prog.reussie = true;
    } catch (const erreur_qor& e) {
        es_abandonner(ctx(), &rapport);
        if (e.code == ERR_ANNULE) return;
        throw;
    }
    es_ecrire_fmt(ctx(), &rapport, "%0$n$n", "DIC=");
    for (const std::string& m : mots) es_ecrire_fmt(ctx(), &rapport, "%0$n", m.c_str());
    es_fermer2(ctx(), &rapport);
}
