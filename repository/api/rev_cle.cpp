/*
** repository/api/rev_cle.cpp  --  reversed occurrences found, or made, by their semantic key
**
** A catalogue names things by their keys: a column by its table's name and
** its own, a key member by its key and its column.  Each record that is
** found by key reads its key values from the row's fields (or from the
** host's recipes), finds the occurrence through the key's index, and makes
** it when it is missing.  A link in a key is itself a find by key, which
** reads the fields that follow: one field cursor serves the whole record.
**
** A catalogue names the same table on every row of its columns, keys and
** references, and a find in the owner's index compares some fifteen
** members' keys, each read from the store.  The run remembers what each
** find answered, by the key's texts: an answer is taken again only while
** the occurrence lives with the same key parts and its owner's collection
** has the same number of members (an occurrence of equal key that joins it
** could be the one the index answers).  A find that makes the occurrence
** forgets the key, so that the next one asks the index.
**
** A load appends the members of a collection that was empty and sorts it
** once at its end, unless something reads it by key first (db_index_differer).
** The columns of a table the run makes are such a collection: the run keeps
** its own record of the members it put there, by name, and answers the
** finds under the table from it while the store still holds the collection
** as the run appended it, so that the columns are never inserted by key.
**
** Interface (rev_int.h):  rev_proprietaire, rev_trouver, rev_nb_champs_cle
** Interface (rev.h):      rev_trouvee_verifier, rev_membre_trouver, rev_membre_trouver_texte
** Calls:  bd_find_pmcoll_type_ordre, bdut_find_in_index_indirect,
**         bdut_index_verifier, bd_get_ii_leaf, bdut_add_hier, bdut_modifier, rev_convertir,
**         db_index_differe_nb, db_slot_get, db_vec_get_nb
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/ii_enum_int.h"
#include "repository/api/rev_int.h"
#include "repository/store/db_modele.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace {

/* Keys that lead to themselves through links would never end. */
constexpr int PROFONDEUR_MAX = 8;
constexpr uint16_t CONSTANTE = 0x8000;

/* The semantic key of a concept: a specialised concept is keyed by its ancestor's. */
const meta_coll* cle_de(contexte_module* ctx, const meta_comp* comp)
{
    const meta_coll* c = bd_find_pmcoll_type_ordre(ctx, comp, 1, 2);
    for (int i = 0; c && i < PROFONDEUR_MAX; i++) {
        const meta_attr* premier = c->ppmattr_coll.nb() ? c->ppmattr_coll[0]->pmattr : nullptr;
        if (!premier || !premier->pmdir || !premier->pmdir->pmcoll_dir || !premier->pmdir->pmcomp_dest) break;
        c = bd_find_pmcoll_type_ordre(ctx, premier->pmdir->pmcomp_dest, 1, 2);
    }
    return c;
}

const rev_recette* recette_de(rev_etat& e, const meta_comp* comp)
{
    const rev_bloc* b = e.bloc;
    for (int32_t i = 0; b->recettes && i < b->nb_recettes; i++)
        if (rev_comp(e, b->recettes[i].mots[0]) == comp) return &b->recettes[i];
    return nullptr;
}

const meta_attr* part_texte(bd_base* db, const meta_coll* c);

/* A concept's key and recipe, read once a run: neither the meta-model nor
** the block changes while it runs, nor which attributes have slots. */
const rev_cle_concept& concept_de(rev_etat& e, const meta_comp* comp)
{
    auto it = e.cles_concepts.find(comp);
    if (it != e.cles_concepts.end()) return it->second;
    const meta_coll* cle = cle_de(e.ctx, comp);
    rev_cle_concept notion{cle, recette_de(e, comp), cle ? part_texte(e.bloc->db, cle) : nullptr};
    return e.cles_concepts.emplace(comp, notion).first->second;
}

/* The text a find at depth `profondeur` builds its key in, empty; the
** run's buffers are made once, so that a deeper find never moves them. */
std::string& texte_cle(rev_etat& e, int profondeur)
{
    if (e.textes_cles.empty()) e.textes_cles.resize(PROFONDEUR_MAX + 1);
    std::string& s = e.textes_cles[size_t(profondeur)];
    s.clear();
    return s;
}

/* A few elements in place, more on the heap: a key has a handful of members. */
template <class T, uint32_t N>
struct petit_tableau {
    /* The elements in place are never destroyed one by one. */
    static_assert(std::is_trivially_destructible_v<T>);
    alignas(T) unsigned char local[N * sizeof(T)];
    std::vector<T> grand;
    T* t = nullptr;
    uint32_t n = 0;
    explicit petit_tableau(uint32_t taille) : n(taille)
    {
        if (taille > N) {
            grand.resize(taille);
            t = grand.data();
            return;
        }
        t = reinterpret_cast<T*>(local);
        for (uint32_t i = 0; i < taille; i++) new (&t[i]) T();
    }
    petit_tableau(const petit_tableau&) = delete;
    petit_tableau& operator=(const petit_tableau&) = delete;
    T* begin() const { return t; }
    T* end() const { return t + n; }
    T& operator[](uint32_t i) const { return t[i]; }
};

/* The source of key member `i` in a recipe (0 when it has none). */
uint16_t source(const rev_recette* r, uint32_t i)
{
    return r && i + 1 < 5 ? r->mots[i + 1] : 0;
}

bool est_proprietaire(const meta_coll* c, const meta_attr* a)
{
    return a && c->pmcomp && a == c->pmcomp->pmetoile;
}

bool est_lien(const meta_attr* a)
{
    return a && (a->pmdir || a->pmcoll_dir_role);
}

const meta_comp* destination(const meta_attr* a)
{
    return a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
}

/* One key value: an occurrence for a link, a value record otherwise. */
struct valeur_cle {
    const meta_attr* attr = nullptr;
    bool lien = false;
    ii occ{};
    bd_valeur v{};
    bool present = false;
    uint16_t src = 0;      /* what it was read from (source) */
    int32_t champ = -1;    /* the row's field of a value read from the row */
};

constexpr uint32_t MEMBRES_EN_PLACE = 6;

/* Gives back the handles of the values that were not stored. */
struct valeurs_cle {
    contexte_module* ctx;
    petit_tableau<valeur_cle, MEMBRES_EN_PLACE> t;
    valeurs_cle(contexte_module* c, uint32_t nb) : ctx(c), t(nb) {}
    ~valeurs_cle()
    {
        for (valeur_cle& k : t)
            if (!k.lien && k.present && !(k.v.flags & BD_VAL_NUL)) bd_mem_incr_decr(ctx, &k.v, 0);
    }
};

int trouver(rev_etat& e, const meta_comp* comp, bool creer, ii* sortie, int profondeur);

template <class T>
void ajouter(std::string& cle, const T& x)
{
    cle.append(reinterpret_cast<const char*>(&x), sizeof x);
}

/* Whether the row's field `ch` gives attribute `a` its value as an
** identifier made of the field's text, with no table of values between. */
bool ident_du_texte(const cible_champ_rev& ch, const meta_attr* a)
{
    const bool carte = !(ch.flags & (REV_CHAMP_PROPRIETE | REV_CHAMP_RAPPEL)) && ch.cible;
    return !carte && a->pmtype && a->pmtype->define == DEF_IDENT;
}

/* The value of a key member, from the recipe or from the row; what it was
** read from stays in `k` (cle_texte).  With `differe`, a member that is an
** identifier read from the row is left unconverted (its value null, its
** presence what the conversion will answer) and its field's index goes to
** *differe. */
bool lire_membre(rev_etat& e, const meta_coll* c, const meta_attr* a, uint16_t src, valeur_cle& k, int profondeur,
                 int32_t* differe = nullptr)
{
    k.attr = a;
    k.lien = est_lien(a);
    if (est_proprietaire(c, a)) {
        k.occ = rev_proprietaire(e, c->pmcomp);
        k.present = !ii_est_nul(&k.occ);
        return k.present;
    }
    k.src = src;
    if (src & CONSTANTE) {
        auto base = static_cast<const char*>(e.bloc->base_recettes);
        if (!base) return false;
        const auto* constante = reinterpret_cast<const bd_valeur*>(base + (src & ~CONSTANTE));
        if (k.lien) {
            std::memcpy(&k.occ, constante, sizeof k.occ);
        } else {
            bd_bd_dupl(e.ctx, &k.v, constante);
            bd_mem_incr_decr(e.ctx, &k.v, 1);
        }
        k.present = k.lien ? !ii_est_nul(&k.occ) : !(k.v.flags & BD_VAL_NUL);
        return k.present;
    }
    if (k.lien) {
        const meta_comp* cible = src ? rev_comp(e, int16_t(src)) : destination(a);
        k.present = cible && trouver(e, cible, false, &k.occ, profondeur + 1);
        return k.present;
    }
    const cible_enreg_rev& enreg = e.bloc->enregs[e.courant.enreg];
    if (e.curseur >= enreg.nb_champs) return false;
    int32_t i = e.curseur++;
    k.champ = i;
    const char* texte = rev_ligne_lire(e.ctx, &e.courant, i);
    if (differe && ident_du_texte(enreg.champs[i], a)) {
        /* The conversion answers false for an empty text only. */
        k.v = bd_valeur{};
        k.v.type = a->pmtype;
        k.v.flags = BD_VAL_NUL;
        k.present = *texte != 0;
        *differe = i;
        return k.present;
    }
    k.present = rev_convertir(e, enreg.champs[i], a, texte, &k.v);
    return k.present;
}

/* The text a find's answer is remembered by (chercher): the key, what each
** of its members was read from, and the owner.  Not the field: records of
** columns, keys and references name one table with fields of their own, and
** the answer is checked against the values the field gives anyway.  Made
** only when a find asks the index or makes the occurrence: most finds of a
** catalogue's tables and columns are answered by the run's record (the row
** stays as it is while its record is applied). */
const std::string& cle_texte(rev_etat& e, const meta_coll* c, const valeurs_cle& vals, const ii& proprietaire,
                             int profondeur)
{
    std::string& cle = texte_cle(e, profondeur);
    ajouter(cle, c);
    for (const valeur_cle& k : vals.t) {
        if (est_proprietaire(c, k.attr)) {
            ajouter(cle, k.occ.objet);
            continue;
        }
        ajouter(cle, k.src);
        if (k.src & CONSTANTE) continue;
        if (k.lien) {
            ajouter(cle, k.occ.objet);
            continue;
        }
        size_t n = 0;
        const char* texte = rev_ligne_lire(e.ctx, &e.courant, k.champ, &n);
        ajouter(cle, n);
        cle.append(texte, n);
    }
    ajouter(cle, proprietaire.objet);
    return cle;
}

/* The occurrence of key `cles` under `proprietaire`: the one remembered for
** `cle` while it still answers, else the index's, remembered. */
bool chercher(rev_etat& e, const meta_coll* c, const ii& proprietaire, const void* const* cles, const std::string& cle,
              ii* sortie)
{
    bd_base* db = e.bloc->db;
    uint32_t nb = 0;
    auto it = e.trouvees.find(cle);
    if (it != e.trouvees.end()) {
        nb = it->second.nb;
        if (rev_trouvee_verifier(db, &proprietaire, c, it->second.occ, cles, &nb)) {
            ii_poser(sortie, it->second.occ);
            return true;
        }
        e.trouvees.erase(it);
    }
    if (!bdut_find_in_index_indirect(db, &proprietaire, c, sortie, cles)) return false;
    bdut_index_verifier(db, &proprietaire, c, 0, nullptr, &nb);
    e.trouvees.insert_or_assign(cle, rev_trouvee{sortie->objet, nb});
    return true;
}

/* The one sorted part of key `c` when it is a text ordered without letter
** case, with a slot of its own; null for any other key. */
const meta_attr* part_texte(bd_base* db, const meta_coll* c)
{
    const meta_attr* seule = nullptr;
    for (const meta_attr_coll* m : c->ppmattr_coll) {
        if (!m->ordre_tri) continue;
        if (seule) return nullptr;
        seule = m->pmattr;
    }
    const meta_type* type = seule ? seule->pmtype : nullptr;
    return type && (type->flags & TYPE_TEXTE) && bd_slot_de(db, seule) ? seule : nullptr;
}

/* Capitalises the ASCII letters of `s`; false, with `s` half done, when it
** holds a byte beyond ASCII. */
bool plier_ascii(std::string& s)
{
    for (char& x : s) {
        if (uint8_t(x) >= 0x80) return false;
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    }
    return true;
}

/* A text value (its handle's bytes) as the index compares it, when it is
** all ASCII: its letters in capitals.  Two such texts are then equal for
** the index exactly when they are equal here (beyond ASCII, letters fold in
** ways only the index's comparison knows). */
bool texte_plie(const void* valeur, std::string* sortie)
{
    hmem h = 0;
    std::memcpy(&h, valeur, sizeof h);
    const mm_entree* bloc = h ? mm_entree_vivante(h) : nullptr;
    if (h && !bloc) return false;
    const char* texte = bloc ? static_cast<const char*>(bloc->data) : "";
    sortie->assign(texte, bloc ? strnlen(texte, bloc->taille) : 0);
    return plier_ascii(*sortie);
}

/* The identifier that the row's text `texte` converts to, folded as
** texte_plie folds it: the conversion keeps the text up to its first zero
** byte, without the blanks around it. */
bool texte_brut_plie(const char* texte, std::string* sortie)
{
    /* The blanks str_trim2 trims in its mode 7, without its copy and second scan. */
    auto blanc = [](char x) { return x == ' ' || x == '\t' || x == '\n' || x == '\r' || x == '\v' || x == '\f'; };
    size_t n = std::strlen(texte);
    while (n && blanc(*texte)) {
        ++texte;
        --n;
    }
    while (n && blanc(texte[n - 1]))
        --n;
    sortie->assign(texte, n);
    return plier_ascii(*sortie);
}

/* The key's sorted value, folded as texte_plie does, when the key has a
** text part `a` (part_texte). */
bool cle_pliee(const meta_attr* a, const valeurs_cle& vals, std::string* sortie)
{
    if (!a) return false;
    for (const valeur_cle& k : vals.t)
        if (k.attr == a) return k.present && !k.lien && !(k.v.flags & BD_VAL_NUL) && texte_plie(bd_val(&k.v), sortie);
    return false;
}

/* The entry `m` of `cle` becomes the one asked for last, the last before it second. */
void membres_recent_noter(rev_etat& e, const rev_membres_cle& cle, rev_membres* m)
{
    e.membres_recents[1] = e.membres_recents[0];
    e.membres_recents[0] = {cle, m};
}

/* The entry of the collection `cle` in the run's records, or null.  An
** entry stays for the run once made (a dropped record only empties it), so
** that the one asked for last is taken again without the table. */
rev_membres* membres_entree(rev_etat& e, const rev_membres_cle& cle)
{
    auto& recents = e.membres_recents;
    if (recents[0].m && recents[0].cle == cle) return recents[0].m;
    if (recents[1].m && recents[1].cle == cle) {
        std::swap(recents[0], recents[1]);
        return recents[0].m;
    }
    auto it = e.membres.find(cle);
    if (it == e.membres.end()) return nullptr;
    membres_recent_noter(e, cle, &it->second);
    return &it->second;
}

/* The member of key `pliee` in the record `m`, or 0. */
db_objet membre_de(rev_membres& m, const std::string& pliee)
{
    if (m.derniere && m.derniere_cle == pliee) return m.derniere;
    auto it = m.par_cle.find(pliee);
    if (it == m.par_cle.end()) return 0;
    m.derniere_cle = pliee;
    m.derniere = it->second;
    return it->second;
}

/* The run's record of the collection `cle`, or null. */
rev_membres* membres_chercher(rev_etat& e, const rev_membres_cle& cle)
{
    rev_membres* m = membres_entree(e, cle);
    return m && m->actif ? m : nullptr;
}

/* Drops the run's record of a collection. */
void membres_oublier(rev_membres& m)
{
    m = rev_membres{};
}

/* The run's record of the members of `c` under `proprietaire`, while it
** still says what the index would: the store holds the collection as the
** run appended it since it was empty (nothing has read it by key, taken a
** member out or changed a member's key: db_index_differe_nb), and it holds
** as many members as the run put there.  A collection found empty starts
** a record when `commencer` says so; null when the index must answer, and
** the record is dropped. */
rev_membres* membres_de(rev_etat& e, const meta_coll* c, const ii& proprietaire, bool commencer)
{
    bd_base* db = e.bloc->db;
    /* The owner is the collection's own level, so that its object holds the collection. */
    if (ii_est_nul(&proprietaire) || !c->pmcomp->pmetoile || !c->pmdir_tri
        || c->pmdir_tri->pmcomp_dest != ii_to_pmcomp(db, proprietaire.objet))
        return nullptr;
    const meta_dir* inverse = c->pmdir_tri->pmdir_dest;
    if (inverse && inverse->card_max == 1) return nullptr;
    const rev_membres_cle cle{c, proprietaire.objet};
    rev_membres* ent = membres_entree(e, cle);
    rev_membres* connu = ent && ent->actif ? ent : nullptr;
    const bool nouveau = !connu;
    if (nouveau && !commencer) return nullptr;
    /* A record starts only under a slot of the key that holds a collection,
    ** which the meta-model fixes: a record keeps it, and is not tested again. */
    db_contexte* ctx = bd_trans_ouvrir(db);
    const db_objet slot = nouveau ? bd_slot_coll(db, c) : connu->slot;
    if (nouveau && (!slot || !db_lien_statut_teste(ctx, slot, DB_LS_N))) return nullptr;
    db_objet coll = 0;
    if (!db_slot_get(ctx, slot, proprietaire.objet, &coll)) coll = 0;
    const uint32_t nb = coll ? db_vec_get_nb(ctx, coll) : 0;
    if (nouveau) {
        if (nb) return nullptr;
        rev_membres* m = ent;
        if (!m) {
            m = &e.membres.try_emplace(cle).first->second;
            membres_recent_noter(e, cle, m);
        }
        m->actif = true;
        m->slot = slot;
        return m;
    }
    rev_membres& m = *connu;
    const uint32_t nb_membres = uint32_t(m.par_cle.size());
    const bool bon = nb == nb_membres
                     && (!nb_membres || (coll && (!m.coll || m.coll == coll) && db_index_differe_nb(ctx, coll) == nb_membres));
    if (!bon) {
        membres_oublier(m);
        return nullptr;
    }
    if (coll) m.coll = coll;
    return &m;
}

/* The texts of fields [debut, fin) of the row, each after its length. */
void textes_lus(rev_etat& e, int32_t debut, int32_t fin, std::string* sortie)
{
    sortie->clear();
    for (int32_t i = debut; i < fin; i++) {
        size_t n = 0;
        const char* t = rev_ligne_lire(e.ctx, &e.courant, i, &n);
        ajouter(*sortie, n);
        sortie->append(t, n);
    }
}

/* The key kept at `profondeur` when a find of `comp` from the cursor on
** would read it again: the same record kind, fields and texts; or null. */
const rev_cle_lue* cle_relue(rev_etat& e, const meta_comp* comp, int profondeur)
{
    if (size_t(profondeur) >= e.cles_lues.size()) return nullptr;
    const rev_cle_lue& l = e.cles_lues[size_t(profondeur)];
    if (l.comp != comp || l.enreg != e.courant.enreg || l.debut != e.curseur) return nullptr;
    const char* p = l.textes.data();
    const char* fin = p + l.textes.size();
    for (int32_t i = l.debut; i < l.fin; i++) {
        size_t n = 0;
        const char* t = rev_ligne_lire(e.ctx, &e.courant, i, &n);
        size_t m = 0;
        if (size_t(fin - p) < sizeof m) return nullptr;
        std::memcpy(&m, p, sizeof m);
        p += sizeof m;
        if (m != n || size_t(fin - p) < n || std::memcmp(p, t, n) != 0) return nullptr;
        p += n;
    }
    return p == fin ? &l : nullptr;
}

/* The fields the key member takes from a row. */
int32_t compter(rev_etat& e, const meta_comp* comp, int profondeur)
{
    const rev_cle_concept& notion = concept_de(e, comp);
    const meta_coll* c = notion.cle;
    if (!c || profondeur > PROFONDEUR_MAX) return 0;
    const rev_recette* r = notion.recette;
    int32_t n = 0;
    uint32_t i = 0;
    for (const meta_attr_coll* m : c->ppmattr_coll) {
        const meta_attr* a = m->pmattr;
        uint16_t src = source(r, i++);
        if (est_proprietaire(c, a) || (src & CONSTANTE)) continue;
        if (est_lien(a)) {
            const meta_comp* cible = src ? rev_comp(e, int16_t(src)) : destination(a);
            if (cible) n += compter(e, cible, profondeur + 1);
        } else {
            n++;
        }
    }
    return n;
}

int trouver(rev_etat& e, const meta_comp* comp, bool creer, ii* sortie, int profondeur)
{
    bd_base* db = e.bloc->db;
    ii_poser(sortie, 0);
    const rev_cle_concept& notion = concept_de(e, comp);
    const meta_coll* c = notion.cle;
    if (!c || profondeur > PROFONDEUR_MAX) return 0;
    const rev_recette* r = notion.recette;
    const cible_enreg_rev& enreg = e.bloc->enregs[e.courant.enreg];
    bool seulement_crees = e.curseur < enreg.nb_champs && (enreg.champs[e.curseur].flags & REV_CHAMP_CREE);
    /* A nested find that reads the key the last one at its depth read (a
    ** column's table on every row of its columns) asks the run's record of
    ** the owner's collection again, as the find would, without reading the
    ** key: the record, checked against the store, says whether the member is
    ** still there.  When the record cannot answer, the find goes on as usual
    ** with the record's answer in hand, since asking twice could start a
    ** record that one question would not. */
    const int32_t debut = e.curseur;
    bool membres_demandes = false;
    rev_membres* membres_avances = nullptr;
    if (profondeur > 0) {
        if (const rev_cle_lue* l = cle_relue(e, comp, profondeur)) {
            const ii p = rev_proprietaire(e, c->pmcomp);
            if (!ii_est_nul(&p)) {
                membres_avances = membres_de(e, c, p, true);
                membres_demandes = true;
                if (membres_avances) {
                    const db_objet membre = membre_de(*membres_avances, l->pliee);
                    if (membre) {
                        ii_poser(sortie, membre);
                        if (!seulement_crees || bd_log_get_statut(db, sortie) == BD_STATUT_CREE) {
                            if (comp->flags & COMP_ROLE) bd_get_ii_leaf(db, sortie, sortie);
                            e.curseur = l->fin;
                            return 1;
                        }
                        ii_poser(sortie, 0);
                    }
                    if (!creer) {
                        e.curseur = l->fin;
                        return 0;
                    }
                }
            }
        }
    }
    const uint32_t nb_membres = c->ppmattr_coll.nb();
    valeurs_cle vals{e.ctx, nb_membres};
    bool complet = true;
    ii proprietaire{};
    petit_tableau<const void*, MEMBRES_EN_PLACE> cles(nb_membres);
    uint32_t nb_cles = 0;
    /* A key the run's record may answer (below) is looked for there by its
    ** folded text: its identifier is made only when the record does not
    ** answer, as most finds of a catalogue's tables are answered. */
    const meta_attr* part_pliee = c->pmcomp == comp ? notion.texte : nullptr;
    int32_t champ_differe = -1;
    uint32_t membre_differe = 0;
    /* A key of one owner, unsorted, and of sorted texts of the row (rev_cle_lue). */
    uint32_t nb_proprietaires = 0;
    bool textes_seuls = true;
    for (uint32_t i = 0; i < nb_membres; i++) {
        const meta_attr_coll* m = c->ppmattr_coll[i];
        valeur_cle& k = vals.t[i];
        int32_t* differe = part_pliee && m->pmattr == part_pliee && champ_differe < 0 ? &champ_differe : nullptr;
        if (!lire_membre(e, c, m->pmattr, source(r, i), k, profondeur, differe)) complet = false;
        if (differe && champ_differe >= 0) membre_differe = i;
        if (profondeur > 0) {
            if (est_proprietaire(c, k.attr)) {
                nb_proprietaires++;
                textes_seuls = textes_seuls && !m->ordre_tri;
            } else {
                textes_seuls = textes_seuls && m->ordre_tri && !k.lien && !(k.src & CONSTANTE);
            }
        }
        if (!m->ordre_tri) proprietaire = k.occ;
        else cles[nb_cles++] = k.lien ? static_cast<const void*>(&k.occ) : bd_val(&k.v);
    }
    if (!complet) return 0;
    /* The identifier left for later, made as the read would have made it. */
    auto convertir_differe = [&] {
        if (champ_differe < 0) return;
        valeur_cle& k = vals.t[membre_differe];
        k.present = rev_convertir(e, enreg.champs[champ_differe], k.attr,
                                  rev_ligne_lire(e.ctx, &e.courant, champ_differe), &k.v);
        champ_differe = -1;
    };
    if (!c->pmcomp->pmetoile && ii_est_nul(&proprietaire)) proprietaire = rev_proprietaire(e, c->pmcomp);
    /* A collection the run fills alone (a new table's columns) is answered
    ** from the run's record, without the index: a find by key would sort it
    ** and make every later member a keyed insertion. */
    std::string pliee;
    const bool du_texte = champ_differe >= 0;
    const bool plie = du_texte ? texte_brut_plie(rev_ligne_lire(e.ctx, &e.courant, champ_differe), &pliee)
                               : cle_pliee(part_pliee, vals, &pliee);
    if (profondeur > 0 && !membres_demandes) {
        if (size_t(profondeur) >= e.cles_lues.size()) e.cles_lues.resize(size_t(profondeur) + 1);
        rev_cle_lue& l = e.cles_lues[size_t(profondeur)];
        l.comp = nullptr;
        if (du_texte && plie && textes_seuls && nb_proprietaires == 1) {
            l.comp = comp;
            l.enreg = e.courant.enreg;
            l.debut = debut;
            l.fin = e.curseur;
            textes_lus(e, debut, e.curseur, &l.textes);
            l.pliee = pliee;
        }
    }
    /* The key's text when the index is asked, for the erase after a creation too. */
    std::string cle;
    rev_membres* membres = membres_demandes ? membres_avances : plie ? membres_de(e, c, proprietaire, true) : nullptr;
    bool trouve;
    if (membres) {
        const db_objet membre = membre_de(*membres, pliee);
        trouve = membre != 0;
        if (trouve) ii_poser(sortie, membre);
    } else {
        convertir_differe();
        cle = cle_texte(e, c, vals, proprietaire, profondeur);
        trouve = chercher(e, c, proprietaire, cles.begin(), cle, sortie);
    }
    if (trouve) {
        if (!seulement_crees || bd_log_get_statut(db, sortie) == BD_STATUT_CREE) {
            /* The record holds occurrences the run made of this concept: one
            ** that plays no role is its own leaf. */
            if (!membres || (comp->flags & COMP_ROLE)) bd_get_ii_leaf(db, sortie, sortie);
            return 1;
        }
        ii_poser(sortie, 0);
    }
    if (!creer) return 0;
    convertir_differe();
    /* The new occurrence is the newest of its key: the next find asks the index. */
    e.trouvees.erase(membres ? cle_texte(e, c, vals, proprietaire, profondeur) : cle);
    ii p = rev_proprietaire(e, comp);
    /* When the owner link is the key's own (a table under its schema), the
    ** creation leaves it to be written after the key's values, as the other
    ** links of the key are: written first, it would put the occurrence in
    ** the owner's index under a null name, which the name's write then moves.
    ** Only for a concept keyed by its own key: a specialised one makes its
    ** general levels, each with its owner, at its creation. */
    const bool proprietaire_apres = c->pmcomp == comp && comp->pmetoile && !ii_est_nul(&p)
                                    && std::any_of(vals.t.begin(), vals.t.end(), [&](const valeur_cle& k) {
                                           return k.attr == comp->pmetoile && est_proprietaire(c, k.attr);
                                       });
    bdut_add_hier(db, sortie, comp, ii_est_nul(&p) || proprietaire_apres ? nullptr : &p);
    /* Plain values first, links last: the link puts the occurrence in its owner's index under its
    ** whole key at once, instead of under a null name that the name's write then moves. */
    for (valeur_cle& k : vals.t) {
        if (est_proprietaire(c, k.attr) || k.lien) continue;
        rev_stocker(e, *sortie, k.attr, k.v);
        k.present = false;   /* the write took the value's handles */
    }
    /* A link of the outermost record waits for the run's deferred links when it defers them. */
    auto poser_lien = [&](const meta_attr* attr, const ii& occ) {
        if (profondeur == 0 && e.differer_liens) {
            e.liens.emplace_back(attr, occ);
            return;
        }
        bd_valeur l = bd_valeur_lien(attr, &occ);
        bdut_modifier(db, sortie, attr, &l);
    };
    if (proprietaire_apres) poser_lien(comp->pmetoile, p);
    for (const valeur_cle& k : vals.t)
        if (!est_proprietaire(c, k.attr) && k.lien) poser_lien(k.attr, k.occ);
    /* The occurrence joins the collection through its key's links, now or
    ** once the record's plain values are written: the record counts it, and
    ** a link that never comes shows in the count. */
    /* The record's entry outlives a drop (it is only emptied), so `membres`
    ** still names it: a record dropped meanwhile is no longer active. */
    if (membres && membres->actif && !membres->par_cle.emplace(std::move(pliee), sortie->objet).second)
        membres_oublier(*membres);
    return 1;
}

} // namespace

ii rev_proprietaire(rev_etat& e, const meta_comp* comp)
{
    bd_base* db = e.bloc->db;
    const ii* racine = e.bloc->racine;
    const db_objet objet_racine = ii_est_nul(racine) ? 0 : racine->objet;
    auto it = e.proprietaires.find(comp);
    if (it != e.proprietaires.end() && it->second.first == objet_racine) return it->second.second;
    ii p = e.projet;
    const meta_attr* etoile = comp ? comp->pmetoile : nullptr;
    if (etoile && !ii_est_nul(racine) && etoile->pmdir && etoile->pmdir->pmcomp_dest) {
        const meta_comp* c = ii_to_pmcomp(db, racine->objet);
        if (c && bd_pmcomp_is_under_pmc2(e.ctx, c, etoile->pmdir->pmcomp_dest)) p = *racine;
    }
    e.proprietaires.insert_or_assign(comp, std::make_pair(objet_racine, p));
    return p;
}

uint32_t rev_trouvee_verifier(bd_base* db, const ii* proprietaire, const meta_coll* coll, uint32_t candidat,
                              const void* const* valeurs, uint32_t* nb)
{
    uint32_t avant = *nb, maintenant = 0;
    uint32_t vivante = bdut_index_verifier(db, proprietaire, coll, candidat, valeurs, &maintenant);
    *nb = maintenant;
    return candidat && vivante && maintenant == avant;
}

namespace {

/* The run's own record of `coll` under `proprietaire` asked for the member
** whose key `plier` folds into its argument: 1 found (its leaf), 0 none,
** -1 not known.  Only the run's own finds start a record: a collection it
** has none of is the index's. */
template <class Plier>
int membre_plie(rev_etat* e, const ii* proprietaire, const meta_coll* coll, ii* sortie, Plier plier)
{
    ii_poser(sortie, 0);
    if (!e || !proprietaire || !coll || ii_est_nul(proprietaire)
        || !membres_chercher(*e, rev_membres_cle{coll, proprietaire->objet}) || !part_texte(e->bloc->db, coll))
        return -1;
    std::string pliee;
    if (!plier(pliee)) return -1;
    rev_membres* m = membres_de(*e, coll, *proprietaire, false);
    if (!m) return -1;
    const db_objet membre = membre_de(*m, pliee);
    if (!membre) return 0;
    ii_poser(sortie, membre);
    /* The record holds occurrences the run made of the key's concept: one
    ** that plays no role is its own leaf. */
    if (coll->pmcomp->flags & COMP_ROLE) bd_get_ii_leaf(e->bloc->db, sortie, sortie);
    return 1;
}

} // namespace

int rev_membre_trouver(rev_etat* e, const ii* proprietaire, const meta_coll* coll, const void* valeur, ii* sortie)
{
    if (!valeur) {
        ii_poser(sortie, 0);
        return -1;
    }
    return membre_plie(e, proprietaire, coll, sortie, [&](std::string& pliee) { return texte_plie(valeur, &pliee); });
}

int rev_membre_trouver_texte(rev_etat* e, const ii* proprietaire, const meta_coll* coll, const meta_type* type,
                             const char* texte, ii* sortie)
{
    const meta_proc* conversion = type ? type->pmfrom_str : nullptr;
    const bool ident = conversion && conversion->proc && meta_proc_est_construite(conversion->proc)
                       && conversion->proc == reinterpret_cast<meta_procedure>(&str_to_ident);
    if (!texte || !ident) {
        ii_poser(sortie, 0);
        return -1;
    }
    return membre_plie(e, proprietaire, coll, sortie,
                       [&](std::string& pliee) { return texte_brut_plie(texte, &pliee); });
}

int rev_trouver(rev_etat& e, const meta_comp* comp, bool creer, ii* sortie)
{
    return trouver(e, comp, creer, sortie, 0);
}

int32_t rev_nb_champs_cle(rev_etat& e, const meta_comp* comp)
{
    return compter(e, comp, 0);
}
