/*
** modeller/modelfile/base_dump.cpp  --  the repository dump: occurrences, concepts, a database, to "bd_dump.txt"
**
** A diagnostic: one line per occurrence ("\tocc:\t" and its identification),
** then one per attribute (concept, attribute, "[" value "]").  A value that
** cannot be written leaves its error's marker on its line and the dump goes
** on; the errors that mean the state itself is broken stop it.  Everything
** the dump takes belongs to one transaction-memory scope, released in full
** when it fails.  Typical use: a developer dumps a model of a few thousand
** occurrences.
**
** Interface (coll.h):  base_dump
** Calls:  coll.cpp, repository (enumerations, lookups), platform/base (tr, streams, progress)
*/
#include "modeller/modelfile/coll.h"
#include "modeller/modelfile/modelfile_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/mm.h"
#include "platform/base/tr.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace {

enum : uint32_t {
    DUMP_TITRE = 0, DUMP_OCCURRENCE = 1, DUMP_CONCEPT = 2, DUMP_BASE = 3, DUMP_SANS_NOM = 4, DUMP_ERREUR = 5,
    DUMP_SANS_VALEUR = 6, DUMP_CODES = 7,
};
constexpr int32_t CODE_PREMIER = 357, CODE_DERNIER = 367, ERR_OUVERTURE = 368;
constexpr char FICHIER_DUMP[] = "bd_dump.txt";

std::string& texte_sans_valeur()
{
    static std::string t;
    return t;
}

void ecrire(coll_etat* s, const std::string& t)
{
    if (!s->dump_sortie || !s->flux_ouvert || t.empty()) return;
    if (t[0] == '\n') es_ecrire_fmt(mf::ctx(), &s->flux, "$n");
    else es_ecrire_str(mf::ctx(), &s->flux, t.c_str());
}

/* The text of a value through the state, its handle given back at once. */
std::string texte(coll_etat* s, const bd_valeur* v, const meta_attr* a)
{
    hmem h = coll_valeur_texte(s, v, a);
    if (!h) return {};
    std::string t = static_cast<const char*>(mm_ptr(mf::ctx(), h));
    if (s->memoire_tr) tr_mem_liberer(mf::ctx(), h);
    else mm_decr_refc(mf::ctx(), h);
    return t;
}

bool continuer_apres(int32_t code) { return code >= 358 && code <= 365 && code != 363; }

void occurrence_dump(coll_etat* s, bd_base* base, const ii* o)
{
    contexte_module* ctx = mf::ctx();
    const meta_comp* c = ii_to_pmcomp(base, o->objet);
    if (!c) raise_erreur_avec_msg(ctx, 358, "bdii incorrect");
    std::string nom_c = mf::liste(c->no_ressource, 0);
    ecrire(s, "\tocc:\t");
    ecrire(s, texte(s, reinterpret_cast<const bd_valeur*>(o), nullptr));
    ecrire(s, "\t");
    ecrire(s, "\n");
    for (const meta_attr* a : c->ppmattr) {
        if (!a || !a->tool_filter) continue;
        ecrire(s, "\t" + nom_c + "\t" + mf::liste(a->no_ressource, 0) + "\t");
        bd_valeur v{};
        try {
            erreur_cadre cadre(ctx);
            attr_valeur_lire(o, a, &v, 0);
            a_la_sortie liberer([&] { bd_mem_incr_decr(ctx, &v, 0); });
            std::string t = texte(s, &v, a);
            if (!t.empty()) ecrire(s, "[" + t + "]");
        } catch (const erreur_qor& e) {
            std::string message = e.code >= CODE_PREMIER && e.code <= CODE_DERNIER
                                      ? mf::liste(LISTE_DUMP, DUMP_CODES + uint32_t(e.code - CODE_PREMIER))
                                      : std::string();
            ecrire(s, mf::liste(LISTE_DUMP, DUMP_ERREUR) + message);
            if (!continuer_apres(e.code)) throw;
        }
        ecrire(s, "\n");
    }
}

/* Every occurrence of a concept: under each occurrence of its owner's
** concept in turn, up to the concepts that have no owner. */
std::vector<ii> occurrences(bd_base* base, const meta_comp* c, int profondeur = 0)
{
    std::vector<ii> v;
    std::unordered_set<db_objet> vus;
    auto enumerer = [&](const ii* proprietaire) {
        ii x{};
        ii_enum e;
        ii_enum_debut(base, &e, II_ENUM_COMP, proprietaire, c, &x);
        while (ii_enum_suivant(&e))
            if (vus.insert(x.objet).second) v.push_back(x);
        ii_enum_fin(&e);
    };
    const meta_attr* etoile = c->pmetoile;
    const meta_comp* dest = etoile && etoile->pmdir ? etoile->pmdir->pmcomp_dest : nullptr;
    /* A meta-model's owner chains are short; the bound only stops a loop. */
    if (!dest || dest == c || profondeur > 16) {
        enumerer(nullptr);
        return v;
    }
    for (const ii& o : occurrences(base, dest, profondeur + 1)) enumerer(&o);
    return v;
}

std::vector<const meta_comp*> concepts()
{
    std::vector<const meta_comp*> v;
    if (meta_modele* m = meta_courant(mf::ctx()))
        for (const meta_comp& c : meta_records<meta_comp>(m))
            if (c.tool_filter) v.push_back(&c);
    return v;
}

void progress_ouvrir(bd_base* base, uint32_t quoi, const void* objet)
{
    contexte_module* ctx = mf::ctx();
    uint32_t total = 1, mot = DUMP_OCCURRENCE;
    if ((quoi & 3) == BASE_DUMP_COMP) {
        mot = DUMP_CONCEPT;
        total = uint32_t(occurrences(base, static_cast<const meta_comp*>(objet)).size());
    } else if ((quoi & 3) == BASE_DUMP_BASE) {
        mot = DUMP_BASE;
        total = 0;
        for (const meta_comp* c : concepts()) total += uint32_t(occurrences(base, c).size());
    }
    int32_t pas = total < 101 ? 20 : total < 251 ? 10 : total < 501 ? 5 : 1;
    progress_cmd(ctx, PROGRESS_OUVRIR, 1, 1);
    progress_cmd(ctx, PROGRESS_TEXTE, (mf::liste(LISTE_DUMP, DUMP_TITRE) + mf::liste(LISTE_DUMP, mot)).c_str());
    progress_cmd(ctx, PROGRESS_JAUGE, int32_t(total), pas);
}

void dump(coll_etat* s, bd_base* base, uint32_t quoi, const void* objet)
{
    contexte_module* ctx = mf::ctx();
    switch (quoi & 3) {
    case BASE_DUMP_OCC:
        if (s->dump_progress) progress_cmd(ctx, PROGRESS_AVANCER, 1);
        occurrence_dump(s, base, static_cast<const ii*>(objet));
        break;
    case BASE_DUMP_COMP:
        for (const ii& x : occurrences(base, static_cast<const meta_comp*>(objet))) {
            base_dump(s, nullptr, BASE_DUMP_OCC, &x);
            ecrire(s, "\n");
        }
        break;
    case BASE_DUMP_BASE:
        ecrire(s, "\n");
        ecrire(s, mf::liste(LISTE_DUMP, DUMP_SANS_NOM));
        ecrire(s, "\n");
        ecrire(s, "\n");
        for (const meta_comp* c : concepts()) base_dump(s, nullptr, BASE_DUMP_COMP, c);
        break;
    default:
        break;
    }
}

}  // namespace

void base_dump(coll_etat* etat, bd_base* base, uint32_t quoi, const void* objet)
{
    contexte_module* ctx = mf::ctx();
    bool exterieur = etat == nullptr;
    bd_base* avant = data_base_courante(ctx);
    bool autre = base && base != avant;
    if (autre) data_base_switch(base);
    a_la_sortie remettre([&] {
        if (autre) data_base_switch(avant);
    });
    bd_base* courante = data_base_courante(ctx);
    coll_etat* s = etat;
    bool flux_ici = false;
    if (exterieur) {
        tr_debutt(ctx);
        coll_ouvrir(&s, 1, 1, 0);
        texte_sans_valeur() = mf::liste(LISTE_DUMP, DUMP_SANS_VALEUR);
        s->texte_sans_valeur = texte_sans_valeur().c_str();
        s->dump_sortie = (quoi & BASE_DUMP_FICHIER) ? 1 : 0;
        s->dump_progress = (quoi & BASE_DUMP_PROGRESS) ? 1 : 0;
    }
    try {
        erreur_cadre cadre(ctx);
        if (!courante) raise_erreur_avec_msg(ctx, 364, "no database");
        if (s->dump_sortie && !s->flux_ouvert) {
            int r = s->memoire_tr ? tr_es_ouvrir(ctx, nullptr, &s->flux, ES_FICHIER, 0, FICHIER_DUMP, nullptr)
                                  : es_ouvrir2(ctx, nullptr, &s->flux, ES_FICHIER, 0, FICHIER_DUMP, nullptr);
            if (r != 0) raise_erreur_avec_msg(ctx, ERR_OUVERTURE, FICHIER_DUMP);
            s->flux_ouvert = 1;
            flux_ici = true;
        }
        if (exterieur && s->dump_progress) progress_ouvrir(courante, quoi, objet);
        dump(s, courante, quoi, objet);
        if (flux_ici) {
            s->flux_ouvert = 0;
            if (s->memoire_tr) tr_es_fermer(ctx, &s->flux);
            else es_fermer2(ctx, &s->flux);
        }
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor&) {
        if (!exterieur) throw;
        /* The outermost dump ends what it took; the error is not passed on. */
        tr_abort(ctx);
        if (s && (quoi & BASE_DUMP_PROGRESS)) progress_cmd(ctx, PROGRESS_ABANDON);
        wait_rec w{};
        wait_init(ctx, &w);
        wait_exec(&w, 2);
        return;
    }
    if (exterieur) {
        bool progres = s->dump_progress != 0;
        coll_fermer(s);
        if (progres) {
            progress_cmd(ctx, PROGRESS_JAUGE_FIN);
            progress_cmd(ctx, PROGRESS_FERMER);
        }
        tr_fin(ctx);
    }
}
