/*
** addins/msa/msa_generer.cpp  --  "Generate": the run, its context, and the module's header, footer and splits
**
** The module is gathered in a memory stream and appended to the file at
** every split: a procedure of MS Access Basic must stay under 64 KB, so the
** text is cut into chained procedures CREATE, CREATE1, CREATE2 ... once it
** passes 61000 bytes, and every table ends a procedure.  Lines end with
** CR LF, the module's own convention whatever the platform.
*/
#include "addins/common/depot_lire.h"
#include "addins/msa/msa_int.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/str.h"
#include "platform/base/tr.h"

#include <cstring>

namespace {

// Leaves 65536 - 61000 = 4536 bytes below the 64 KB limit for what is written between two size
// checks and for the closing lines.
constexpr size_t TAILLE_DECOUPE = 61000;
const char* const FIN_LIGNE = "\r\n";

void memoire_ouvrir(msa_generation* g)
{
    if (es_ouvrir2(g_msa.ctx, nullptr, &g->memoire, ES_MEMOIRE, 0, nullptr, nullptr) != 0)
        raise_erreur_avec_msg(g_msa.ctx, ERR_MEMOIRE);
    // Set at each opening, because memoire_vider gives up the stream and the next part starts on a
    // new one.
    es_set_fin_ligne(&g->memoire, FIN_LIGNE);
}

/* The memory text goes to the file; the memory stream is closed. */
void memoire_vider(msa_generation* g)
{
    // `t` refers to the stream's own text, so it has to be written out before the stream is
    // abandoned. Nothing may be written to the memory stream afterwards until memoire_ouvrir has
    // run again.
    const std::string& t = es_get_texte(&g->memoire);
    if (!t.empty()) es_ecrire(g_msa.ctx, &g->fichier, t.data(), t.size());
    es_abandonner(g_msa.ctx, &g->memoire);
}

void preambule_ecrire(msa_generation* g)
{
    for (int i = 0; i <= 7; ++i) msa_fmt(g, "%0$n", msa_sql(g, i));
    msa_fmt(g, "%0$n$n", msa_sql(g, 8));
}

/* The default file name: the schema's local name up to its first ".", and ".txt". */
std::string nom_defaut(msa_generation* g)
{
    // A schema named "ventes.v2" gives "ventes", and one whose name is empty or starts with "."
    // gives "schema"; textes[2] is then appended.
    std::string nom = T(g->schema, A("repres_velq", "s_nom_local")).substr(0, 240);
    nom = nom.substr(0, nom.find('.'));
    if (nom.empty()) nom = "schema";
    return nom + g->textes[2];
}

void instruction_exec(msa_generation* g, int i)
{
    switch (i) {
    case INSTR_TABLE: table_instruction_exec(g); break;
    case INSTR_INDEX: index_instruction_exec(g); break;
    case INSTR_RELATION: relation_instruction_exec(g); break;
    default: break;
    }
}

}  // namespace

const char* msa_sql(msa_generation* g, int n)
{
    // A negative n becomes a very large size_t, so it gives the empty string just like an index
    // past the end. The pointer returned belongs to g->sql.
    return size_t(n) < g->sql.size() ? g->sql[size_t(n)].c_str() : "";
}

void msa_ecrire(msa_generation* g, const std::string& texte)
{
    es_ecrire(g_msa.ctx, &g->memoire, texte.data(), texte.size());
}

// Null strings are replaced by empty ones. The number is passed by address as the fifth argument
// and is read by %i4; it may stay null when the format has no %i4.
void msa_fmt(msa_generation* g, const char* format, const char* a0, const char* a1, const char* a2, const char* a3,
             const int32_t* i4)
{
    const void* args[5] = {a0 ? a0 : "", a1 ? a1 : "", a2 ? a2 : "", a3 ? a3 : "", i4};
    es_ecrire_fmt_indirect(g_msa.ctx, &g->memoire, format, args, 5);
}

msa_generation* generation_ctx_creer(msa_dialogue* d)
{
    auto* g = new msa_generation{};
    g->schema = d->schema;
    g->sgbd = d->sgbd;
    g->instructions = d->instructions;
    g->portee_ = d->portee_;
    for (size_t i = 0; i < d->instructions->size(); ++i)
        if ((*d->instructions)[i].choisie) g->masque |= 1u << i;
    g->genre_nom = 1;
    g->commentaires = d->options->mot[20];
    g->sql = msa_liste(MSA_LISTE_SQL);
    g->mots_sql = msa_liste(MSA_LISTE_MOTS_SQL);
    g->textes = msa_liste(MSA_LISTE_TEXTES);
    // Ensures that textes[0] and textes[2] can be indexed even when the resource list is shorter.
    g->textes.resize(std::max<size_t>(g->textes.size(), 6));
    // The option words are copied, whereas the statements and the scope are shared with the
    // dialog, which keeps ownership of them.
    std::memcpy(g->mot, d->options->mot, sizeof g->mot);
    d->generation = g;
    return g;
}

void generation_ctx_liberer(msa_dialogue* d)
{
    if (!d->generation) return;
    es_abandonner(g_msa.ctx, &d->generation->memoire);
    es_abandonner(g_msa.ctx, &d->generation->fichier);
    delete d->generation;
    d->generation = nullptr;
}

void module_entete_ecrire(msa_generation* g)
{
    std::string menu = msa_chaine(MSA_CHAINE_MENU);
    // The 240-byte limit applies to the formatted header, menu name included.
    std::string entete = str_fmt_texte(g_msa.ctx, msa_texte(MSA_TEXTE_ENTETE).c_str(), menu.c_str()).substr(0, 240);
    msa_ecrire(g, entete);
    msa_fmt(g, "$n$n%0$n$n$n", msa_sql(g, 15));
    preambule_ecrire(g);
}

void module_fin_ecrire(msa_generation* g)
{
    msa_fmt(g, "$n%0$n$n", msa_sql(g, 16));
    msa_ecrire(g, msa_texte(MSA_TEXTE_FIN));
    msa_fmt(g, "$n$n");
}

// With `continuer` 1 and `forcer` 0, a text of 61000 bytes stays whole and one of 61001 is split.
// With both 0 the text is only flushed and no stream is reopened, which is the last call of a run.
void module_decouper(msa_generation* g, int continuer, int forcer)
{
    if (es_get_texte(&g->memoire).size() <= TAILLE_DECOUPE && continuer == 1 && forcer == 0) return;
    ++g->no_procedure;
    bool suite = continuer || forcer;
    if (suite) {
        // The call to the next procedure must come before the closing line, while the old stream
        // is still open. The number was incremented once above, so this call and the SUB line of
        // the new part carry the same one, such as CREATE1.
        msa_fmt(g, "$nCREATE%i4$n$n", nullptr, nullptr, nullptr, nullptr, &g->no_procedure);
        msa_fmt(g, "%0$n", msa_sql(g, 16));
    }
    memoire_vider(g);
    if (suite) {
        memoire_ouvrir(g);
        msa_fmt(g, "$nSUB CREATE%i4()$n$n", nullptr, nullptr, nullptr, nullptr, &g->no_procedure);
        preambule_ecrire(g);
    }
}

void section_banniere_ecrire(msa_generation* g, uint32_t texte)
{
    std::string regle = msa_chaine(MSA_CHAINE_REGLE_SECTION);
    // The format ends on an open '-- without a line end, so the resource text continues that line.
    // The text must end with a line end itself for the closing '-- to start a new line.
    msa_fmt(g, "%0$n'--$n'--", regle.c_str());
    msa_ecrire(g, msa_texte(texte));
    msa_fmt(g, "'--$n%0$n$n", regle.c_str());
}

void commentaire_ecrire(msa_generation* g, const char* libelle, const std::string& valeur)
{
    std::string regle = msa_chaine(MSA_CHAINE_REGLE_COMMENTAIRE);
    msa_fmt(g, "%0$n", regle.c_str());
    // The value is written as given on one comment line; a line break in it would put the
    // remainder outside the comment.
    msa_fmt(g, "'--   %0: %1$n", libelle, valeur.c_str());
    msa_fmt(g, "%0$n$n", regle.c_str());
}

std::string description_nettoyer(const std::string& commentaire)
{
    /* 235 characters, counted whole: a cut inside a letter would leave no text. */
    std::string r;
    // Each pass writes one character and counts one, whatever its bytes; CR LF counts once. The
    // six characters a, ", b, CR, LF, c become a'b c, with a count of 5.
    size_t nb = 0;
    for (const char* p = commentaire.c_str(); *p && nb < 235; ++nb) {
        if (*p == '\r' && p[1] == '\n') {
            r += ' ';
            p += 2;
        } else if (*p == '\r' || *p == '\n') {
            /* A line end of any platform would end the Basic string. */
            r += ' ';
            ++p;
        } else if (*p == '"') {
            // A double quote would end the Basic string, so an apostrophe takes its place.
            r += '\'';
            ++p;
        } else {
            const char* q = str_next(g_msa.ctx, p);
            r.append(p, size_t(q - p));
            p = q;
        }
    }
    return r;
}

void msa_generer(msa_dialogue* d, fenetre parent)
{
    contexte_module* ctx = g_msa.ctx;
    if (!g_msa.base) return;
    msa_generation* g = generation_ctx_creer(d);
    struct liberer {
        msa_dialogue* d;
        ~liberer() { generation_ctx_liberer(d); }
    } fin{d};
    // From here on, `fin` releases the context on every way out: refused file, exception or normal
    // end.
    fic_attr* types = fic_charger_attr2(ctx, g_msa.module, MSA_LISTE_TYPES_FICHIER);
    std::string nom = nom_defaut(g);
    (void)parent;
    int r = es_ouvrir_avec_fa2(ctx, nullptr, &g->fichier, ES_FICHIER, ES_F_DEMANDER, nom.c_str(),
                               g->textes[0].c_str(), types);
    // Released before the result is tested, so that both outcomes free it. The file is opened
    // before the transaction and the progress display, so a return here has neither to undo.
    fic_liberer_attr(ctx, types);
    if (r != 0) return;
    memoire_ouvrir(g);
    tr_debutt(ctx, 0, 0);
    progress_cmd(ctx, PROGRESS_OUVRIR, 1, 0);
    try {
        progress_cmd(ctx, PROGRESS_TEXTE, msa_chaine(MSA_CHAINE_PROGRESSION).c_str());
        progress_cmd(ctx, PROGRESS_ANIMATION, 250);
        module_entete_ecrire(g);
        for (size_t i = 0; i < g->instructions->size(); ++i)
            if (instr_choisie(g, int(i))) instruction_exec(g, int(i));
        // The closing text goes only to the memory stream; the split with 0, 0 that follows is
        // what moves the last part to the file.
        module_fin_ecrire(g);
        module_decouper(g, 0, 0);
    } catch (...) {
        // Takes down the progress display and the transaction before passing the error on; the
        // file stream is then abandoned by `fin` instead of being closed by es_fermer2.
        progress_cmd(ctx, PROGRESS_ABANDON);
        tr_abort(ctx);
        throw;
    }
    progress_cmd(ctx, PROGRESS_JAUGE_FIN);
    progress_cmd(ctx, PROGRESS_FERMER);
    tr_fin(ctx);
    es_fermer2(ctx, &g->fichier);
}
