/*
** repository/api/rev_exec.cpp  --  rev_exec: a catalogue read and applied record by record
**
** A catalogue delivers tens of thousands of rows; the run keeps two rows
** (the current one and one read ahead to merge the rows of one long text)
** and applies each record as it comes.  Whatever the run raises, it first
** lets go of its statement and buffers; the model changes belong to the
** caller's transaction, which the caller rolls back.
**
** Interface (rev.h):      rev_exec, rev_get_val, rev_enreg_numero, rev_execution_numero, rev_instruction,
**                         rev_en_cours
** Interface (rev_int.h):  rev_comp, rev_rappel
** Calls:  the event log (source "QOR-REVERSE-BEGIN"), rev_fichier_*,
**         rev_sql_*, rev_ligne_*, rev_appliquer, rev_nb_champs_cle,
**         db_index_differer (store/db_modele.h)
*/
#include "repository/api/rev_int.h"
#include "repository/store/db_modele.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/str_fmt.h"
#include "platform/winsvc/journal.h"

#include <cstring>

namespace {

constexpr uint32_t EVENEMENT_DEBUT = 1;
constexpr int PAS_ATTENTE = 9;   /* the wait indicator's request for one step */
/* Records applied by every run of the process: the next one's number. */
uint64_t g_enregs = 0;
/* Runs of the process: the next one's number. */
uint64_t g_executions = 0;
/* The innermost run in progress (rev_en_cours). */
rev_etat* g_en_cours = nullptr;

/* Whether a field's text values are normalised once read: the texts of
** live queries, whose lines end as the server gives them. */
[[gnu::always_inline]] inline bool normaliser(uint32_t drapeaux_bloc, uint32_t drapeaux_champ)
{
    return (drapeaux_bloc & REV_DIRECT) && (drapeaux_champ & REV_CHAMP_TEXTE) && !(drapeaux_champ & REV_CHAMP_LIGNES);
}

bool lire_rangee(rev_etat& e, rev_ligne* ligne)
{
    rev_bloc* b = e.bloc;
    if (b->flags & REV_DIRECT) return rev_sql_lire(e.ctx, b, &e.direct, ligne) != 0;
    return rev_fichier_lire(e.ctx, b, &e.lecteur, ligne) != 0;
}

std::string valeur(rev_etat& e, const rev_ligne& l, int32_t i)
{
    size_t n = 0;
    const char* v = rev_ligne_lire(e.ctx, &l, i, &n);
    return std::string(v, n);
}

void remplacer(rev_etat& e, int32_t i, const std::string& v)
{
    rev_ligne_poser(e.ctx, &e.courant, i, v.data(), v.size(), false);
}

/* Rows of the same record whose first key fields are equal become one. */
void fusionner(rev_etat& e, const cible_enreg_rev& enreg)
{
    const meta_comp* comp = rev_genre(e, e.courant.enreg).comp;
    int32_t k = comp ? rev_nb_champs_cle(e, comp) : 0;
    if (k > enreg.nb_champs) k = enreg.nb_champs;
    std::string fin = str_fin_ligne();
    while (lire_rangee(e, &e.avance)) {
        e.bloc->flags |= REV_LIGNE_EN_AVANCE;
        if (e.avance.enreg != e.courant.enreg) return;
        for (int32_t i = 0; i < k; i++)
            if (valeur(e, e.avance, i) != valeur(e, e.courant, i)) return;
        for (int32_t i = 0; i < enreg.nb_champs; i++) {
            const cible_champ_rev& ch = enreg.champs[i];
            if (!(ch.flags & REV_CHAMP_CONCAT)) continue;
            std::string morceau = valeur(e, e.avance, i);
            if ((ch.flags & REV_CHAMP_LIGNES) && rev_ligne_lire(e.ctx, &e.courant, i)[0])
                rev_ligne_poser(e.ctx, &e.courant, i, fin.data(), fin.size(), true);
            rev_ligne_poser(e.ctx, &e.courant, i, morceau.data(), morceau.size(), true);
        }
        e.bloc->flags &= ~REV_LIGNE_EN_AVANCE;
    }
}

/* The line breaks of a text from a live catalogue, whatever their form, as ours. */
std::string lignes_normalisees(const std::string& v)
{
    std::string fin = str_fin_ligne(), n;
    for (size_t k = 0; k < v.size(); k++) {
        char x = v[k];
        if (x == '\r' || x == '\n') {
            n += fin;
            if (k + 1 < v.size() && (v[k + 1] == '\r' || v[k + 1] == '\n') && v[k + 1] != x) k++;
        } else {
            n += x;
        }
    }
    return n;
}

/* The next record into the current row: the row held ahead, or a new one, merged as asked. */
bool lire_enreg(rev_etat& e)
{
    rev_bloc* b = e.bloc;
    if (b->flags & REV_LIGNE_EN_AVANCE) {
        std::swap(e.courant, e.avance);
        b->flags &= ~REV_LIGNE_EN_AVANCE;
    } else if (!lire_rangee(e, &e.courant)) {
        return false;
    }
    const cible_enreg_rev& enreg = b->enregs[e.courant.enreg];
    if (enreg.flags & REV_ENREG_FUSION) fusionner(e, enreg);
    if (!rev_genre(e, e.courant.enreg).revoir) return true;
    for (int32_t i = 0; i < enreg.nb_champs; i++) {
        const cible_champ_rev& ch = enreg.champs[i];
        /* Most fields of most rows stay as read: only a value that can change is copied. */
        const bool normalise = normaliser(b->flags, ch.flags);
        if (!(ch.flags & REV_CHAMP_CONCAT) && !normalise) {
            /* Only a run that strips leading blanks looks at the value. */
            if (!(b->flags & REV_SANS_BLANCS)) continue;
            const char* t = rev_ligne_lire(e.ctx, &e.courant, i);
            if (*t != ' ' && *t != '\t') continue;
        }
        std::string v = valeur(e, e.courant, i);
        std::string avant = v;
        if (ch.flags & REV_CHAMP_CONCAT)
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
                v.pop_back();
        if (normalise) v = lignes_normalisees(v);
        if (b->flags & REV_SANS_BLANCS) v.erase(0, std::min(v.size(), v.find_first_not_of(" \t")));
        if (v != avant) remplacer(e, i, v);
    }
    return true;
}

void journal_debut()
{
    journal_signaler("QOR-REVERSE-BEGIN", JOURNAL_INFORMATION, 0, EVENEMENT_DEBUT);
}

} // namespace

const meta_comp* rev_comp(rev_etat& e, int32_t offset)
{
    const void* m = rev_meta(e.bloc, offset);
    if (!m) return nullptr;
    if (is_good_pm(e.ctx, m, MC_comp)) return static_cast<const meta_comp*>(m);
    if (is_good_pm(e.ctx, m, MC_attr)) return static_cast<const meta_attr*>(m)->pmcomp;
    return nullptr;
}

const rev_genre_enreg& rev_genre(rev_etat& e, int32_t k)
{
    const rev_bloc* b = e.bloc;
    if (size_t(k) >= e.genres.size()) e.genres.resize(size_t(k) + 1);
    rev_genre_enreg& g = e.genres[size_t(k)];
    if (g.lu) return g;
    const cible_enreg_rev& enreg = b->enregs[k];
    g.comp = rev_comp(e, enreg.composante);
    /* As lire_enreg looks at a row's values: every one where leading blanks go, else the
    ** appended ones and the texts of live queries (the block's flags are set before the run). */
    g.revoir = (b->flags & REV_SANS_BLANCS) != 0;
    for (int32_t i = 0; i < enreg.nb_champs && !g.revoir; i++) {
        const uint32_t f = enreg.champs[i].flags;
        g.revoir = (f & REV_CHAMP_CONCAT) || normaliser(b->flags, f);
    }
    g.lu = true;
    return g;
}

const void* rev_rappel(const rev_bloc* b, const void* valeur)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(valeur);
    if (v && v < b->limite_services) return b->services ? b->services[v / 4] : nullptr;
    return valeur;
}

const char* rev_get_val(const rev_etat* e, int32_t champ)
{
    if (!e || champ < 0 || champ >= e->courant.nb_champs) return "";
    return rev_ligne_lire(e->ctx, &e->courant, champ);
}

uint64_t rev_enreg_numero(const rev_etat* e)
{
    return e ? e->numero : 0;
}

uint64_t rev_execution_numero(const rev_etat* e)
{
    return e ? e->execution : 0;
}

rev_etat* rev_en_cours()
{
    return g_en_cours;
}

void* rev_instruction(const rev_etat* e)
{
    return e && e->bloc && (e->bloc->flags & REV_DIRECT) ? e->bloc->instruction : nullptr;
}

int rev_exec(rev_etat** cellule, rev_bloc* b)
{
    if (!b || !b->db || (!(b->flags & REV_DIRECT) && !b->entree) || (b->nb_enregs && !b->enregs))
        raise_erreur_avec_msg(b && b->db ? b->db->ctx : nullptr, ERR_PRECONDITION, "rev_exec: reverse block");
    journal_debut();
    rev_etat e;
    e.bloc = b;
    e.execution = ++g_executions;
    e.ctx = b->db->ctx;
    if (cellule) *cellule = &e;
    rev_etat* englobant = g_en_cours;
    g_en_cours = &e;
    a_la_sortie oublier([&] {
        if (cellule && *cellule == &e) *cellule = nullptr;
        g_en_cours = englobant;
    });
    b->flags &= 0xFF;
    if (b->racine) bd_get_ii_projet_from_ii(b->db, &e.projet, b->racine);
    uint32_t filtre = bd_tool_filter(e.ctx);
    e.nom_code = bd_find_pmattr_uniq_tf(e.ctx, "nom_code", filtre);
    e.alias = bd_find_pmattr_uniq_tf(e.ctx, "alias", filtre);
    rev_fichier_debut(e.ctx, &e.lecteur);
    a_la_sortie liberer([&] {
        if (b->flags & REV_DIRECT) rev_sql_fin(e.ctx, b, &e.direct);
        rev_ligne_liberer(e.ctx, &e.courant);
        rev_ligne_liberer(e.ctx, &e.avance);
        rev_fichier_fin(e.ctx, &e.lecteur);
    });
    if (b->flags & REV_DIRECT) rev_sql_debut(e.ctx, b, &e.direct);
    db_contexte* moteur = bd_trans_ouvrir(b->db);
    db_index_differer(moteur);
    a_la_sortie abandon([&] {
        if (moteur) db_index_differes_abandonner(moteur);
    });
    while (lire_enreg(e)) {
        /* The step names the record's concept, so that the host's display can say what is being read. */
        if (b->attente) {
            const meta_comp* comp = rev_genre(e, e.courant.enreg).comp;
            wait_exec(static_cast<wait_rec*>(b->attente), PAS_ATTENTE, reinterpret_cast<intptr_t>(comp));
        }
        e.numero = ++g_enregs;
        rev_appliquer(e);
        e.numero = 0;
    }
    db_index_differes_finir(moteur);
    moteur = nullptr;
    return (b->flags & REV_MALFORME) ? 0 : 1;
}
