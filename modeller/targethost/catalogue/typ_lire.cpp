/*
** modeller/targethost/catalogue/typ_lire.cpp  --  the ".typ" reader: compaction, tokens, header, sections, lists
**
** A target-system file is a few kilobytes of text read once per command,
** so the reader favours plain scans over cleverness; what it must never do
** is trust the text.  Every token is cut to its buffer, every list to its
** bound, and a fault raises its code with its place in the compacted text,
** whose source line is kept byte by byte for the message.
**
** This file needs no meta-model and no window: the numbers of fields and
** concepts go through the record's resolvers, so the fuzz target runs it
** alone.
**
** Interface (typ.h):  typ_etat_init, typ_etat_init_resolveurs, typ_etat_liberer,
**                     typ_listes_liberer, typ_texte_compacter, typ_jeton_lire,
**                     typ_texte_poser, typ_analyser, typ_liste_lire,
**                     typ_liste_liberer, typ_ligne_erreur
** Calls:              platform/base (mm, vec, sys_str, str), repository meta lookups
*/
#include "modeller/targethost/typ.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/res.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t TAG_TEXTE = tag4("TYPE");
constexpr uint32_t TAG_LIGNES = tag4("TYPL");

/* ---- the default resolvers: the loaded meta-model ---- */

const meta_attr* attr_du_modele(contexte_module* ctx, int32_t numero)
{
    uint32_t filtre = bd_tool_filter(ctx);
    const meta_comp* c = bd_pmcomp_from_nom_tf(ctx, "type_base", filtre);
    return c && numero >= 0 ? bd_pmattr_from_numero_tf(ctx, c, uint32_t(numero), filtre) : nullptr;
}

const meta_comp* comp_du_modele(contexte_module* ctx, int32_t numero)
{
    return numero >= 0 ? bd_pmcomp_from_numero_tf(ctx, uint32_t(numero), bd_tool_filter(ctx)) : nullptr;
}

int identifiant_du_modele(const meta_attr* a)
{
    /* IDENT (9) and the case-blind identifier NOCASE (21) */
    return a && a->pmtype && (a->pmtype->define == 9 || a->pmtype->define == 21);
}

void copier(char* d, size_t taille, const char* s)
{
    size_t n = std::strlen(s);
    if (n >= taille) n = taille - 1;
    std::memcpy(d, s, n);
    d[n] = 0;
}

/* ---- faults ---- */

[[noreturn]] void faute(typ_etat* t, int32_t code, const char* p)
{
    t->position_erreur = p && t->texte && p >= t->texte ? size_t(p - t->texte) : 0;
    t->ligne_erreur = 0;
    if (t->h_lignes && t->longueur) {
        size_t i = t->position_erreur < t->longueur ? t->position_erreur : t->longueur - 1;
        t->ligne_erreur = static_cast<const uint32_t*>(mm_ptr(t->ctx, t->h_lignes))[i];
    }
    raise_erreur_avec_msg(t->ctx, code);
}

/* The first occurrence of `mot` in [debut, fin), or null. */
const char* chercher(const char* debut, const char* fin, const char* mot)
{
    size_t n = std::strlen(mot);
    if (!n || fin < debut || size_t(fin - debut) < n) return nullptr;
    for (const char* p = debut; p + n <= fin; ++p)
        if (*p == *mot && std::memcmp(p, mot, n) == 0) return p;
    return nullptr;
}

const char* fin_texte(const typ_etat* t) { return t->texte + t->longueur; }

/* Skips `c` at p, or raises the format fault. */
const char* attendre(typ_etat* t, const char* p, char c)
{
    if (*p != c) faute(t, TYP_ERR_FORMAT, p);
    return p + 1;
}

/* A section's keyword followed by "=" and "{"; answers the position after them. */
const char* ouvrir_section(typ_etat* t, uint32_t mot, const char* depuis)
{
    const char* p = chercher(depuis, fin_texte(t), t->mots[mot]);
    if (!p) faute(t, TYP_ERR_FORMAT, fin_texte(t));
    p += std::strlen(t->mots[mot]);
    p = attendre(t, p, '=');
    return attendre(t, p, '{');
}

int32_t nombre(const char* s)
{
    bool negatif = *s == '-';
    if (negatif || *s == '+') ++s;
    int64_t n = 0;
    while (*s >= '0' && *s <= '9' && n < 0x7FFFFFFF) n = n * 10 + (*s++ - '0');
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    return int32_t(negatif ? -n : n);
}

/* ---- header ---- */

const char* valeur_entete(typ_etat* t, const char* debut, const char* fin, uint32_t mot, char* sortie)
{
    sortie[0] = 0;
    const char* p = chercher(debut, fin, t->mots[mot]);
    if (!p) return nullptr;
    p += std::strlen(t->mots[mot]);
    p = attendre(t, p, '=');
    typ_jeton_lire(p, sortie, TYP_JETON_ENTETE);
    return p;
}

void lire_entete(typ_etat* t)
{
    const char* debut = chercher(t->texte, fin_texte(t), t->mots[TYP_MOT_FILE]);
    if (!debut) faute(t, TYP_ERR_FORMAT, fin_texte(t));
    const char* fin = static_cast<const char*>(std::memchr(debut, '}', size_t(fin_texte(t) - debut)));
    if (!fin) faute(t, TYP_ERR_FORMAT, fin_texte(t));
    char v[TYP_JETON_ENTETE];
    valeur_entete(t, debut, fin, TYP_MOT_TARGET_ID, v);
    t->id = nombre(v);
    valeur_entete(t, debut, fin, TYP_MOT_NAME, v);
    copier(t->nom, sizeof t->nom, t->id == 18 ? t->mots[TYP_MOT_LOGICAL] : v);
    valeur_entete(t, debut, fin, TYP_MOT_VERSION, v);
    copier(t->version, sizeof t->version, v);
    valeur_entete(t, debut, fin, TYP_MOT_ROOT_ID, v);
    t->id_racine = nombre(v);
    if (t->id_racine == 0) t->id_racine = t->id;
    valeur_entete(t, debut, fin, TYP_MOT_DLL, v);
    copier(t->dll, sizeof t->dll, v);
    valeur_entete(t, debut, fin, TYP_MOT_HELP_HTM, v);
    copier(t->aide_htm, sizeof t->aide_htm, v);
    valeur_entete(t, debut, fin, TYP_MOT_HELP_CHM, v);
    copier(t->aide_chm, sizeof t->aide_chm, v);
    valeur_entete(t, debut, fin, TYP_MOT_TEMPLATE, v);
    copier(t->gabarit, sizeof t->gabarit, v);
    valeur_entete(t, debut, fin, TYP_MOT_TEMPL_RI, v);
    copier(t->gabarit_ri, sizeof t->gabarit_ri, v);
}

/* ---- the number lists ---- */

/* name = number entries up to "}"; `chaque` receives each. */
template <class F>
const char* lire_numeros(typ_etat* t, const char* p, bool vide_permis, F chaque)
{
    uint32_t nb = 0;
    if (*p == '}') {
        if (!vide_permis) faute(t, TYP_ERR_FORMAT, p);
        return p + 1;
    }
    for (;;) {
        char nom[TYP_JETON_ENTETE], no[TYP_JETON_ENTETE];
        p = typ_jeton_lire(p, nom, sizeof nom);
        p = attendre(t, p, '=');
        p = typ_jeton_lire(p, no, sizeof no);
        if (++nb > TYP_CHAMPS_MAX) faute(t, TYP_ERR_FORMAT, p);
        chaque(nom, no);
        if (*p == '}') return p + 1;
        p = attendre(t, p, '\t');
    }
}

void lire_champs(typ_etat* t)
{
    vec_liberer(t->ctx, t->champs);
    t->champs = 0;
    vec_allouer(t->ctx, &t->champs, 0, sizeof(typ_champ), 32, 4);
    const char* p = ouvrir_section(t, TYP_MOT_FIELDS, t->texte);
    lire_numeros(t, p, false, [&](const char* nom, const char* no) {
        typ_champ c{};
        copier(c.nom, sizeof c.nom, nom);
        if (no[0] == '-') c.code = nombre(no);
        else c.attribut = t->resoudre_attr ? t->resoudre_attr(t->ctx, nombre(no)) : nullptr;
        vec_inserer(t->ctx, t->champs, -1, &c);
    });
}

void lire_concepts(typ_etat* t)
{
    vec_liberer(t->ctx, t->concepts);
    t->concepts = 0;
    vec_allouer(t->ctx, &t->concepts, 0, sizeof(typ_concept), 32, 4);
    const char* p = ouvrir_section(t, TYP_MOT_CONCEPTS, t->texte);
    lire_numeros(t, p, true, [&](const char* nom, const char* no) {
        typ_concept c{};
        copier(c.nom, sizeof c.nom, nom);
        c.comp = t->resoudre_comp ? t->resoudre_comp(t->ctx, nombre(no)) : nullptr;
        vec_inserer(t->ctx, t->concepts, -1, &c);
    });
}

const typ_champ* champ_nomme(typ_etat* t, const char* nom)
{
    uint32_t n = vec_get_nb(t->ctx, t->champs);
    for (uint32_t i = 0; i < n; ++i) {
        auto c = static_cast<const typ_champ*>(vec_get_ptr(t->ctx, t->champs, i));
        if (std::strcmp(c->nom, nom) == 0) return c;
    }
    return nullptr;
}

const typ_concept* concept_nomme(typ_etat* t, const char* nom)
{
    uint32_t n = vec_get_nb(t->ctx, t->concepts);
    for (uint32_t i = 0; i < n; ++i) {
        auto c = static_cast<const typ_concept*>(vec_get_ptr(t->ctx, t->concepts, i));
        if (std::strcmp(c->nom, nom) == 0) return c;
    }
    return nullptr;
}

/* ---- a list section: its FILED FIELDS, then its rows ---- */

/* The columns of the section whose keyword starts at `section`; answers the
** position of the first value. */
const char* lire_colonnes(typ_etat* t, const char* section, uint32_t mot_section)
{
    vec_liberer(t->ctx, t->colonnes);
    t->colonnes = 0;
    vec_allouer(t->ctx, &t->colonnes, 0, sizeof(typ_champ), 16, 4);
    const char* p = ouvrir_section(t, TYP_MOT_FILED_FIELDS, section + std::strlen(t->mots[mot_section]));
    if (*p == '}') faute(t, TYP_ERR_FORMAT, p);
    for (;;) {
        char nom[TYP_JETON_ENTETE];
        const char* debut = p;
        p = typ_jeton_lire(p, nom, sizeof nom);
        const typ_champ* c = champ_nomme(t, nom);
        if (!c) faute(t, TYP_ERR_COLONNE, debut);
        if (vec_get_nb(t->ctx, t->colonnes) >= TYP_COLONNES_MAX) faute(t, TYP_ERR_FORMAT, debut);
        vec_inserer(t->ctx, t->colonnes, -1, c);
        if (*p == '}') break;
        p = attendre(t, p, '\t');
    }
    return attendre(t, p + 1, '\t');
}

/* Reads the rows that start at p; `ligne` receives each row's values (by
** column) and may be null for a syntax check. */
template <class F>
uint32_t lire_lignes(typ_etat* t, const char* p, F ligne)
{
    uint32_t nb_colonnes = vec_get_nb(t->ctx, t->colonnes);
    uint32_t nb = 0;
    std::string valeurs[TYP_COLONNES_MAX];
    for (;;) {
        if (*p == '}') return nb;
        if (++nb > TYP_LIGNES_MAX) faute(t, TYP_ERR_FORMAT, p);
        for (uint32_t c = 0; c < nb_colonnes; ++c) {
            char v[TYP_JETON_VALEUR];
            p = typ_jeton_lire(p, v, sizeof v);
            valeurs[c] = v;
            if (*p == '\t') {
                ++p;
            } else if (*p == '}') {
                if (c + 1 < nb_colonnes) faute(t, TYP_ERR_LIGNE, p);
            } else {
                faute(t, TYP_ERR_FORMAT, p);
            }
        }
        ligne(valeurs, nb_colonnes);
    }
}

/* A section that must exist: its keyword's place. */
const char* section(typ_etat* t, uint32_t mot)
{
    const char* p = chercher(t->texte, fin_texte(t), t->mots[mot]);
    if (!p) faute(t, TYP_ERR_FORMAT, fin_texte(t));
    return p;
}

/* The user field list: rows of five items, the last a skipped braced group. */
template <class F>
void lire_udf(typ_etat* t, F ligne)
{
    const char* p = ouvrir_section(t, TYP_MOT_USER_FIELDS, t->texte);
    if (*p == '}') return;
    uint32_t nb = 0;
    for (;;) {
        if (++nb > TYP_LIGNES_MAX) faute(t, TYP_ERR_FORMAT, p);
        char nom_concept[TYP_JETON_ENTETE], nom[TYP_JETON_ENTETE], valeur[TYP_JETON_VALEUR], quatrieme[TYP_JETON_VALEUR];
        p = attendre(t, typ_jeton_lire(p, nom_concept, sizeof nom_concept), '\t');
        p = attendre(t, typ_jeton_lire(p, nom, sizeof nom), '\t');
        p = attendre(t, typ_jeton_lire(p, valeur, sizeof valeur), '\t');
        p = attendre(t, typ_jeton_lire(p, quatrieme, sizeof quatrieme), '\t');
        p = attendre(t, p, '{');
        const char* fin = static_cast<const char*>(std::memchr(p, '}', size_t(fin_texte(t) - p)));
        if (!fin) faute(t, TYP_ERR_FORMAT, fin_texte(t));
        p = fin + 1;
        ligne(nom_concept, nom, valeur);
        if (*p == '}') return;
        p = attendre(t, p, '\t');
    }
}

void garnir(char* d, size_t taille, const std::string& s) { copier(d, taille, s.c_str()); }

std::string rogne(contexte_module* ctx, const std::string& s)
{
    std::string r = s;
    r.push_back(0);
    str_trim2(ctx, r.data(), STR_TRIM_DEBUT | STR_TRIM_FIN);
    return r.c_str();
}

/* The column of the data type's name: the attribute named "nom". */
bool colonne_nom(const typ_champ& c) { return c.attribut && c.attribut->nom && std::strcmp(c.attribut->nom, "nom") == 0; }

} // namespace

/* ---- the record ---- */

void typ_etat_init_resolveurs(typ_etat* t, contexte_module* ctx, typ_resoudre_attr ra, typ_resoudre_comp rc,
                              typ_attr_identifiant id, void* module)
{
    std::memset(t, 0, sizeof *t);
    t->ctx = ctx;
    t->id = 1000;
    t->id_racine = 1000;
    t->ajouter_types = 1;
    t->ajouter_domaines = 1;
    t->montrer_rapport = 1;
    t->resoudre_attr = ra;
    t->resoudre_comp = rc;
    t->identifiant = id;
    t->projet.flags = II_NUL;
    t->modele.flags = II_NUL;
    t->sgbd.flags = II_NUL;
    t->h_mots = sys_get_str_all2(ctx, module, TYP_LISTE_MOTS);
    static const char vide[] = "\x01";
    for (const char*& m : t->mots) m = vide;   /* a keyword the list lacks matches nothing */
    if (!t->h_mots) return;
    char* liste = static_cast<char*>(mm_lock(ctx, t->h_mots));
    size_t taille = mm_get_size(ctx, t->h_mots);
    uint32_t nb = res_liste_nb(liste, taille);
    for (uint32_t i = 0; i < TYP_NB_MOTS && i < nb; ++i) {
        char* m = const_cast<char*>(res_liste_entree(liste, taille, i));
        if (!m) continue;
        /* A keyword is searched the way the text is written after compaction;
        ** the logical target's name is shown as written. */
        if (i != TYP_MOT_LOGICAL) typ_texte_compacter(ctx, m, std::strlen(m), nullptr);
        t->mots[i] = *m ? m : vide;
    }
}

void typ_etat_init(typ_etat* t, contexte_module* ctx, const ii* projet, const ii* modele, const ii* sgbd, void* module)
{
    typ_etat_init_resolveurs(t, ctx, attr_du_modele, comp_du_modele, identifiant_du_modele, module);
    if (projet && !ii_est_nul(projet)) t->projet = *projet;
    if (modele && !ii_est_nul(modele)) t->modele = *modele;
    if (sgbd && !ii_est_nul(sgbd)) {
        t->sgbd = *sgbd;
        bd_base* base = data_base_courante(ctx);
        const meta_attr* id = bd_pmattr_from_nom_tf(ctx, "sgbd", "id", bd_tool_filter(ctx));
        bd_valeur v{};
        if (base && id && !(bdut_consulter(base, sgbd, id, &v) & BD_VAL_NUL) && !(v.flags & BD_VAL_NUL)) {
            uint32_t n = 0;
            std::memcpy(&n, bd_val(&v), v.type->longueur < 4 ? v.type->longueur : 4);
            if (v.type->longueur == 2) n &= 0xFFFF;
            t->id = int32_t(n);
        }
    }
    t->id_racine = t->id;
}

void typ_listes_liberer(typ_etat* t)
{
    contexte_module* ctx = t->ctx;
    if (t->h_texte) {
        mm_unlock(ctx, t->h_texte);
        mm_decr_refc(ctx, t->h_texte);
    }
    mm_decr_refc(ctx, t->h_lignes);
    t->h_texte = t->h_lignes = 0;
    t->texte = nullptr;
    t->longueur = 0;
    vec_liberer(ctx, t->champs);
    vec_liberer(ctx, t->colonnes);
    vec_liberer(ctx, t->concepts);
    t->champs = t->colonnes = t->concepts = 0;
}

void typ_etat_liberer(typ_etat* t)
{
    if (t->h_mots) {
        mm_unlock(t->ctx, t->h_mots);
        mm_decr_refc(t->ctx, t->h_mots);
        t->h_mots = 0;
    }
    typ_listes_liberer(t);
}

uint32_t typ_ligne_erreur(const typ_etat* t) { return t->ligne_erreur; }

/* ---- compaction and tokens ---- */

namespace {

/* The compaction; `ouverture` receives the line of the last opening quote. */
size_t compacter(contexte_module* ctx, char* texte, size_t n, uint32_t* lignes, uint32_t* ouverture)
{
    enum { NORMAL, CITATION, COMMENTAIRE } etat = NORMAL;
    size_t o = 0;
    uint32_t ligne = 1;
    auto ecrire = [&](char c) {
        if (lignes) lignes[o] = ligne;
        texte[o++] = c;
    };
    for (size_t i = 0; i < n; ++i) {
        char c = texte[i];
        bool fin_ligne = c == '\r' || c == '\n';
        switch (etat) {
        case NORMAL:
            if (c == ' ' || c == '\t' || fin_ligne) break;
            if (c == '"') {
                etat = CITATION;
                if (ouverture) *ouverture = ligne;
            } else if (c == ',') ecrire('\t');
            else if (c == '/' && i + 1 < n && texte[i + 1] == '/') {
                ++i;
                etat = COMMENTAIRE;
            } else if (c) ecrire(c);
            break;
        case CITATION:
            if (c == ' ' || c == '\t' || fin_ligne) ecrire(' ');
            else if (c == '"') etat = NORMAL;
            else if (c) ecrire(c);
            break;
        case COMMENTAIRE:
            if (fin_ligne) etat = NORMAL;
            break;
        }
        /* CR LF counts once; a lone CR is a line end too. */
        if (c == '\n' || (c == '\r' && !(i + 1 < n && texte[i + 1] == '\n'))) ++ligne;
    }
    if (etat == CITATION) {
        if (o < n) texte[o] = 0;
        raise_erreur_avec_msg(ctx, TYP_ERR_GUILLEMETS);
    }
    if (o < n) texte[o] = 0;
    return o;
}

} // namespace

size_t typ_texte_compacter(contexte_module* ctx, char* texte, size_t n, uint32_t* lignes)
{
    return compacter(ctx, texte, n, lignes, nullptr);
}

const char* typ_jeton_lire(const char* p, char* sortie, size_t taille)
{
    size_t n = 0;
    for (; *p && *p != '\t' && *p != '=' && *p != '}'; ++p)
        if (n + 1 < taille) sortie[n++] = *p;
    if (taille) sortie[n] = 0;
    return p;
}

void typ_texte_poser(typ_etat* t, const char* octets, size_t n)
{
    typ_listes_liberer(t);
    if (n > TYP_TAILLE_MAX) raise_erreur_avec_msg(t->ctx, TYP_ERR_FORMAT);
    t->h_texte = mm_alloc(t->ctx, TAG_TEXTE, n + 1, 0);
    t->texte = static_cast<char*>(mm_lock(t->ctx, t->h_texte));
    if (n) std::memcpy(t->texte, octets, n);
    t->texte[n] = 0;
    t->h_lignes = mm_alloc(t->ctx, TAG_LIGNES, (n + 1) * sizeof(uint32_t), 1);
    auto lignes = static_cast<uint32_t*>(mm_ptr(t->ctx, t->h_lignes));
    uint32_t ouverture = 0;
    try {
        t->longueur = compacter(t->ctx, t->texte, n, lignes, &ouverture);
    } catch (const erreur_qor&) {
        t->ligne_erreur = ouverture;
        throw;
    }
    t->texte[t->longueur] = 0;
}

void typ_analyser(typ_etat* t, int entete_seul)
{
    if (!t->texte) raise_erreur_avec_msg(t->ctx, TYP_ERR_FORMAT);
    lire_entete(t);
    if (entete_seul) return;
    lire_champs(t);
    lire_concepts(t);
    uint32_t mot = t->liste_abregee ? TYP_MOT_ABBREVIATED : TYP_MOT_BASE_TYPES;
    const char* s = section(t, mot);
    lire_lignes(t, lire_colonnes(t, s, mot), [](const std::string*, uint32_t) {});
    lire_udf(t, [](const char*, const char*, const char*) {});
}

/* ---- the lists ---- */

void typ_liste_liberer(contexte_module* ctx, hmem liste, int genre)
{
    if (!liste) return;
    if (genre == 3 || genre == 4) {
        uint32_t n = vec_get_nb(ctx, liste);
        for (uint32_t i = 0; i < n; ++i) vec_liberer(ctx, static_cast<typ_type_ligne*>(vec_get_ptr(ctx, liste, i))->valeurs);
    }
    vec_liberer(ctx, liste);
}

void typ_udf_parcourir(typ_etat* t, const std::function<void(const meta_comp*, const char*, const char*)>& f)
{
    if (!t->champs) lire_champs(t);
    if (!t->concepts) lire_concepts(t);
    lire_udf(t, [&](const char* nom_concept, const char* nom, const char* valeur) {
        const typ_concept* c = concept_nomme(t, nom_concept);
        f(c ? c->comp : nullptr, nom, valeur);
    });
}

int typ_liste_lire(typ_etat* t, int genre, hmem* sortie)
{
    contexte_module* ctx = t->ctx;
    *sortie = 0;
    if (genre < 1 || genre > 5) return 0;
    if (!t->champs) lire_champs(t);
    if (genre == 5 && !t->concepts) lire_concepts(t);
    static const uint32_t TAILLES[6] = {0, sizeof(typ_correspondance_ligne), sizeof(typ_alias_ligne),
                                        sizeof(typ_type_ligne), sizeof(typ_type_ligne), sizeof(typ_udf_ligne)};
    uint32_t mot = genre == 1 ? TYP_MOT_MAPPING : genre == 2 ? TYP_MOT_ALIAS : genre == 3 ? TYP_MOT_BASE_TYPES
                   : genre == 4 ? TYP_MOT_ABBREVIATED : TYP_MOT_USER_FIELDS;
    if (genre == 2 && !chercher(t->texte, fin_texte(t), t->mots[mot])) return 0;
    hmem liste = vec_allouer(ctx, nullptr, 0, TAILLES[genre], 32, 4);
    try {
        if (genre == 5) {
            lire_udf(t, [&](const char* nom_concept, const char* nom, const char*) {
                typ_udf_ligne l{};
                const typ_concept* c = concept_nomme(t, nom_concept);
                l.comp = c ? c->comp : nullptr;
                copier(l.nom, sizeof l.nom, nom);
                vec_inserer(ctx, liste, -1, &l);
            });
        } else {
            const char* s = section(t, mot);
            const char* p = lire_colonnes(t, s, mot);
            auto colonne = [&](uint32_t i) {
                return *static_cast<const typ_champ*>(vec_get_ptr(ctx, t->colonnes, i));
            };
            lire_lignes(t, p, [&](const std::string* valeurs, uint32_t nb) {
                if (genre == 1 || genre == 2) {
                    const std::string* type = nullptr;
                    const std::string* autre = nullptr;
                    int32_t code = genre == 1 ? TYP_CODE_LOGIQUE : TYP_CODE_ALIAS;
                    for (uint32_t i = 0; i < nb; ++i) {
                        typ_champ c = colonne(i);
                        if (colonne_nom(c)) type = &valeurs[i];
                        else if (c.code == code) autre = &valeurs[i];
                    }
                    if (genre == 1 && type && autre) {
                        typ_correspondance_ligne l{};
                        garnir(l.type, sizeof l.type, *type);
                        garnir(l.logique, sizeof l.logique, *autre);
                        vec_inserer(ctx, liste, -1, &l);
                    } else if (genre == 2 && type && autre) {
                        typ_alias_ligne l{};
                        garnir(l.alias, sizeof l.alias, *autre);
                        garnir(l.type, sizeof l.type, *type);
                        vec_inserer(ctx, liste, -1, &l);
                    }
                    return;
                }
                typ_type_ligne l{};
                vec_allouer(ctx, &l.valeurs, 0, sizeof(typ_valeur), 16, 4);
                uint32_t index = vec_inserer(ctx, liste, -1, &l);
                for (uint32_t i = 0; i < nb; ++i) {
                    typ_champ c = colonne(i);
                    typ_valeur v{};
                    v.attribut = c.attribut;
                    v.code = c.code;
                    std::string texte = t->identifiant && t->identifiant(c.attribut) ? rogne(ctx, valeurs[i]) : valeurs[i];
                    garnir(v.texte, sizeof v.texte, texte);
                    vec_inserer(ctx, l.valeurs, -1, &v);
                    if (colonne_nom(c)) garnir(static_cast<typ_type_ligne*>(vec_get_ptr(ctx, liste, index))->nom, 52, texte);
                }
            });
        }
    } catch (...) {
        typ_liste_liberer(ctx, liste, genre);
        throw;
    }
    *sortie = liste;
    return 1;
}
