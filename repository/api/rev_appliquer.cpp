/*
** repository/api/rev_appliquer.cpp  --  one reversed record applied to the repository
**
** Each record gives one occurrence (found by key, made, or handed by the
** library's callback) and each of its fields one value: an attribute at the
** end of a path of links, a link to another reversed occurrence, a
** user-defined property, or a callback of the library.  A required field
** left empty takes the occurrence away again.
**
** Interface (rev_int.h):  rev_appliquer, rev_convertir, rev_stocker
** Interface (rev.h):      rev_lien_attendu
** Calls:  rev_trouver, bdut_add_hier, bdut_join, bdut_modifier, bdut_detruire,
**         bd_cu_find_from_nom, bd_cu_set_valeur, the library's callbacks
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/rev_int.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t CHAINE_MAX = 240;
/* An attribute set from the other side: the opposite link is written instead. */
constexpr uint16_t ATTR_ECRIT_EN_FACE = 0x04;

static_assert(sizeof(ii) <= sizeof(rev_bloc::occ_rejetee), "the rejected occurrence fits its words");

/* `t` cut to `n` bytes, never inside a character. */
std::string couper(const char* t, size_t n)
{
    size_t l = std::strlen(t);
    if (l <= n) return t;
    while (n && (uint8_t(t[n]) & 0xC0) == 0x80)
        n--;
    return std::string(t, n);
}

bool egaux(contexte_module* ctx, const char* a, const char* b, bool sans_casse)
{
    return sans_casse ? str_compare(ctx, a, b, STR_SANS_CASSE, 0) == 0 : std::strcmp(a, b) == 0;
}

/* A value of an identifier type holding `texte`; its handle is the record's. */
bd_valeur ident(contexte_module* ctx, const meta_type* type, const char* texte)
{
    bd_valeur v{};
    v.type = type;
    hmem h = 0;
    str_to_ident(ctx, &h, texte ? texte : "");
    std::memcpy(bd_val(&v), &h, sizeof h);
    return v;
}

void detruire(rev_etat& e, ii* occ)
{
    if (!ii_est_nul(occ)) bdut_detruire(e.bloc->db, occ);
    ii_poser(occ, 0);
    e.fini = true;
}

/* A copy of a value record that owns its own handles. */
bd_valeur copie(contexte_module* ctx, const bd_valeur& v)
{
    bd_valeur c{};
    bd_bd_dupl(ctx, &c, &v);
    if (!(c.flags & BD_VAL_NUL)) bd_mem_incr_decr(ctx, &c, 1);
    return c;
}

void stocker(rev_etat& e, const ii& cible, const meta_attr* a, bd_valeur& v, bool lien, const ii& reference)
{
    bd_base* db = e.bloc->db;
    const meta_attr* en_face = a->pmdir && a->pmdir->pmdir_dest ? a->pmdir->pmdir_dest->pmattr : nullptr;
    if (lien && (a->flags & ATTR_ECRIT_EN_FACE) && en_face) {
        if (!ii_est_nul(&reference)) {
            bd_valeur retour = bd_valeur_lien(en_face, &cible);
            bdut_modifier(db, &reference, en_face, &retour);
        }
        return;
    }
    rev_stocker(e, cible, a, v);
}

} // namespace

void rev_stocker(rev_etat& e, const ii& cible, const meta_attr* a, bd_valeur& v)
{
    bd_base* db = e.bloc->db;
    /* A run stores some 100,000 values through a few dozen attributes: where
    ** each one's name also goes is looked up once, again only if the tool
    ** filter it was looked up under changes. */
    const uint32_t filtre = bd_tool_filter(e.ctx);
    auto [it, nouveau] = e.noms_aussi.try_emplace(a);
    rev_noms_aussi& n = it->second;
    if (nouveau || n.filtre != filtre) {
        const meta_comp* comp = a->pmcomp;
        n.filtre = filtre;
        n.nom = a->nom && std::strcmp(a->nom, "nom") == 0;
        n.nom_code = n.nom && e.nom_code ? bd_find_pmattr_tf(e.ctx, comp, e.nom_code, filtre) : nullptr;
        n.alias = n.nom && e.alias ? bd_find_pmattr_tf(e.ctx, comp, e.alias, filtre) : nullptr;
    }
    const meta_attr* aussi[2] = {
        (e.bloc->flags & REV_NOM_CODE) ? n.nom_code : nullptr,
        (e.bloc->flags & REV_ALIAS) ? n.alias : nullptr,
    };
    for (const meta_attr* x : aussi) {
        if (!x) continue;
        bd_valeur c = copie(e.ctx, v);
        bdut_modifier(db, &cible, x, &c);
    }
    bdut_modifier(db, &cible, a, &v);
}

namespace {

/* A field of path length 0: a user-defined property, or the library's callback. */
void champ_sans_chemin(rev_etat& e, const cible_champ_rev& ch, const char* texte, ii* occ)
{
    rev_bloc* b = e.bloc;
    if (!*texte && (ch.flags & REV_CHAMP_REQUIS)) {
        detruire(e, occ);
        return;
    }
    if (ch.flags & REV_CHAMP_PROPRIETE) {
        if (!*texte || ii_est_nul(occ)) return;
        const meta_comp* cc = b->db->pm.caracter_cplt;
        const meta_attr* a_nom = cc ? bd_pmattr_from_nom_tf(e.ctx, cc, "nom", BD_FILTRE_TOUS) : nullptr;
        if (!a_nom || !b->db->pm.valeur) return;
        bd_valeur nom = ident(e.ctx, a_nom->pmtype, static_cast<const char*>(ch.cible));
        a_la_sortie liberer([&] { bd_mem_incr_decr(e.ctx, &nom, 0); });
        ii def{};
        if (!bd_cu_find_from_nom(b->db, &e.projet, ii_to_pmcomp(b->db, occ->objet), &nom, &def, 1)) return;
        bd_valeur v = ident(e.ctx, b->db->pm.valeur->pmtype, texte);
        bd_cu_set_valeur(b->db, occ, &def, &v);
    } else if (ch.flags & REV_CHAMP_RAPPEL) {
        auto f = reinterpret_cast<rev_rappel_champ>(const_cast<void*>(rev_rappel(b, ch.cible)));
        uint32_t p = (uint32_t(uint16_t(ch.pas[0])) << 16) | uint16_t(ch.pas[1]);
        if (f && !f(b->db, occ, texte, p, b->descripteur)) e.fini = true;
    }
}

/* A field that only stores a value of the occurrence itself: no link, no
** callback, nothing that could end the record.  Written before or after
** another attribute's value, it leaves the same occurrence. */
bool valeur_simple(rev_etat& e, const cible_champ_rev& ch)
{
    rev_bloc* b = e.bloc;
    if ((ch.flags & REV_CHAMP_CHEMIN) != 1 || (ch.flags & (REV_CHAMP_REQUIS | REV_CHAMP_RAPPEL | REV_CHAMP_PROPRIETE)))
        return false;
    const void* m = rev_meta(b, ch.pas[0]);
    if (!m || is_good_pm(e.ctx, m, MC_comp)) return false;
    return !static_cast<const meta_attr*>(m)->pmdir;
}

void champ(rev_etat& e, const cible_enreg_rev& enreg, ii* occ);

/* What the path of field `i` (of `n` steps) names.  A run applies tens of
** thousands of rows of a few dozen kinds of record: the path is read the
** first time a row of its record comes.  A path that names nothing raises
** on every row, as it is never remembered. */
const rev_plan_champ& plan_de(rev_etat& e, const cible_enreg_rev& enreg, int32_t i, uint32_t n)
{
    rev_bloc* b = e.bloc;
    const size_t k = size_t(e.courant.enreg);
    if (k >= e.plans.size()) e.plans.resize(k + 1);
    std::vector<rev_plan_champ>& plans = e.plans[k];
    if (plans.size() < size_t(enreg.nb_champs)) plans.resize(size_t(enreg.nb_champs));
    rev_plan_champ& plan = plans[size_t(i)];
    if (plan.lu) return plan;
    const cible_champ_rev& ch = enreg.champs[i];
    if (n > 4) raise_erreur_avec_msg(e.ctx, ERR_PRECONDITION, "a field's path has 1 to 4 steps", ch.nom);
    const void* dernier = rev_meta(b, ch.pas[n - 1]);
    bool vers_concept = dernier && is_good_pm(e.ctx, dernier, MC_comp);
    auto a = static_cast<const meta_attr*>(vers_concept ? (n >= 2 ? rev_meta(b, ch.pas[n - 2]) : nullptr) : dernier);
    if (!a) raise_erreur_avec_msg(e.ctx, ERR_PRECONDITION, "no attribute at the end of a field's path", ch.nom);
    plan.attr = a;
    plan.reference = vers_concept ? static_cast<const meta_comp*>(dernier) : a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
    plan.liens = vers_concept ? n - 2 : n - 1;
    plan.lu = true;
    return plan;
}

/* The key's links that waited, written.  A callback that took the
** occurrence away leaves no link to write; one that only ended the record
** leaves the occurrence its key whole. */
void liens_attendus_ecrire(rev_etat& e, ii* occ)
{
    e.attente = ii{};
    if (ii_est_nul(occ) || (e.fini && !bd_pii_existe(e.bloc->db, occ))) {
        e.liens.clear();
        return;
    }
    for (const auto& [a, cible] : e.liens) {
        bd_valeur l = bd_valeur_lien(a, &cible);
        bdut_modifier(e.bloc->db, occ, a, &l);
    }
    e.liens.clear();
}

/* A field that changes nothing whatever it holds: no path, no callback, no
** property, not required. */
bool sans_effet(const cible_champ_rev& ch)
{
    return !(ch.flags & (REV_CHAMP_CHEMIN | REV_CHAMP_RAPPEL | REV_CHAMP_PROPRIETE | REV_CHAMP_REQUIS));
}

/* Whether field `k` is applied before the key's links: a plain value, a
** callback that asks to be, or a field that changes nothing on the way to
** such a callback. */
bool avant_liens(rev_etat& e, const cible_enreg_rev& enreg, int32_t k)
{
    const cible_champ_rev& ch = enreg.champs[k];
    if ((ch.flags & REV_CHAMP_AVANT_LIENS) || valeur_simple(e, ch)) return true;
    for (int32_t j = k; j < enreg.nb_champs && sans_effet(enreg.champs[j]); j++)
        if (j + 1 < enreg.nb_champs && (enreg.champs[j + 1].flags & REV_CHAMP_AVANT_LIENS)) return true;
    return false;
}

/* The key links of the occurrence the record's find made, after the plain
** values that follow its key (usually its order in its owner) and the
** callbacks that ask to come first.  A value or callback that would put the
** occurrence in its owner's ordered collections and then move it there (a
** foreign key's category and number) does so before it is there. */
void liens_differes_ecrire(rev_etat& e, const cible_enreg_rev& enreg, ii* occ)
{
    e.differer_liens = false;
    if (e.liens.empty()) return;
    e.attente = *occ;
    while (e.curseur < enreg.nb_champs && !e.fini && avant_liens(e, enreg, e.curseur))
        champ(e, enreg, occ);
    liens_attendus_ecrire(e, occ);
}

void champ(rev_etat& e, const cible_enreg_rev& enreg, ii* occ)
{
    rev_bloc* b = e.bloc;
    int32_t i = e.curseur;
    const cible_champ_rev& ch = enreg.champs[i];
    uint32_t option = ch.flags >> 28;
    if (option && !(b->options & (1u << (option - 1)))) {
        e.curseur++;
        return;
    }
    /* The row stays as it is while its record is applied: callbacks only read it. */
    const char* texte = rev_ligne_lire(e.ctx, &e.courant, i);
    uint32_t n = ch.flags & REV_CHAMP_CHEMIN;
    if (!n) {
        e.curseur++;
        champ_sans_chemin(e, ch, texte, occ);
        return;
    }
    const rev_plan_champ& plan = plan_de(e, enreg, i, n);
    const meta_attr* a = plan.attr;
    const meta_comp* reference = plan.reference;
    const uint32_t liens = plan.liens;
    bd_valeur v{};
    ii cible_lien{};
    bool present;
    if (reference) {
        present = rev_trouver(e, reference, false, &cible_lien) != 0;
        if (e.curseur == i) e.curseur++;
        v = bd_valeur_lien(a, present ? &cible_lien : nullptr);
    } else {
        e.curseur++;
        present = rev_convertir(e, ch, a, texte, &v);
    }
    a_la_sortie rendre([&] {
        if (!reference && !(v.flags & BD_VAL_NUL)) bd_mem_incr_decr(e.ctx, &v, 0);
    });
    if (!present && (ch.flags & REV_CHAMP_REQUIS)) {
        detruire(e, occ);
        return;
    }
    ii cible = *occ;
    for (uint32_t k = 0; k < liens; k++)
        if (!bdut_join(b->db, &cible, rev_meta(b, ch.pas[k]), &cible)) return;
    stocker(e, cible, a, v, reference != nullptr, cible_lien);
    v.flags = BD_VAL_NUL;   /* the write took the value's handles */
}

} // namespace

int rev_lien_attendu(const rev_etat* e, const ii* occ, const meta_attr* lien, ii* sortie)
{
    if (!e || !occ || ii_est_nul(occ) || ii_est_nul(&e->attente) || occ->objet != e->attente.objet) return 0;
    for (const auto& [a, cible] : e->liens)
        if (a == lien) {
            *sortie = cible;
            return 1;
        }
    return 0;
}

bool rev_convertir(rev_etat& e, const cible_champ_rev& ch, const meta_attr* a, const char* texte, bd_valeur* v)
{
    const meta_type* type = a->pmtype;
    *v = bd_valeur{};
    v->type = type;
    v->flags = BD_VAL_NUL;
    if (!type) return false;
    bool est_texte = type->flags & TYPE_TEXTE;
    long nombre = 0;
    const char* t = nullptr;
    auto carte = (ch.flags & (REV_CHAMP_PROPRIETE | REV_CHAMP_RAPPEL)) ? nullptr
                                                                       : static_cast<const rev_correspondance*>(ch.cible);
    if (carte) {
        const rev_correspondance* trouve = nullptr;
        for (const rev_correspondance* c = carte; c->texte && !trouve; c++)
            if (c->texte == REV_TOUT_TEXTE || egaux(e.ctx, c->texte, texte, ch.flags & REV_CHAMP_SANS_CASSE)) trouve = c;
        if (!trouve) return false;
        if (est_texte) t = reinterpret_cast<const char*>(trouve->valeur);
        else nombre = long(trouve->valeur);
        if (est_texte && !t) return false;
    } else {
        if (!*texte) return false;
        if (est_texte) t = texte;
        else nombre = std::atol(texte);
    }
    void* o = bd_val(v);
    switch (type->define) {
    case DEF_UINT: {
        uint32_t x = uint16_t(nombre);
        std::memcpy(o, &x, sizeof x);
        break;
    }
    case DEF_INT: {
        int32_t x = int16_t(nombre);
        std::memcpy(o, &x, sizeof x);
        break;
    }
    case DEF_UDINT:
    case DEF_DINT:
    case DEF_COORD_X:
    case DEF_COORD_Y: {
        uint32_t x = uint32_t(nombre);
        std::memcpy(o, &x, sizeof x);
        break;
    }
    case DEF_BOOL: {
        uint32_t x = nombre ? 1 : 0;
        std::memcpy(o, &x, sizeof x);
        break;
    }
    case DEF_CHAINE:
        str_to_chaine(e.ctx, o, couper(t ? t : "", CHAINE_MAX).c_str());
        break;
    case DEF_IDENT:
        str_to_ident(e.ctx, o, t ? t : "");
        break;
    case DEF_TEXTE:
        str_to_chaine(e.ctx, o, couper(t ? t : "", REV_VALEUR_MAX).c_str());
        break;
    default:
        raise_erreur_avec_msg(e.ctx, REV_ERR_TYPE, "a catalogue value of a type that cannot be reversed", a->nom);
    }
    v->flags = 0;
    return true;
}

void rev_appliquer(rev_etat& e)
{
    rev_bloc* b = e.bloc;
    bd_base* db = b->db;
    const cible_enreg_rev& enreg = b->enregs[e.courant.enreg];
    if (enreg.genre >= 0 && !(b->genres & (1u << enreg.genre))) return;
    e.curseur = 0;
    e.fini = false;
    const meta_comp* comp = rev_genre(e, e.courant.enreg).comp;
    auto rappel = reinterpret_cast<rev_rappel_enreg>(const_cast<void*>(rev_rappel(b, enreg.rappel)));
    ii occ{};
    /* The key's links wait for the record's end (REV_ENREG_LIENS_A_LA_FIN). */
    bool a_fin = false;
    a_la_sortie oublier([&] {
        e.attente = ii{};
        e.liens.clear();
    });
    if (!(enreg.flags & REV_ENREG_PAR_CLE)) {
        if (rappel && !rappel(db, &occ, 0, enreg.parametre, b->descripteur)) return;
        if (ii_est_nul(&occ)) {
            if (!comp) raise_erreur_avec_msg(e.ctx, ERR_PRECONDITION, "a record without concept", enreg.nom);
            ii p = rev_proprietaire(e, comp);
            bdut_add_hier(db, &occ, comp, ii_est_nul(&p) ? nullptr : &p);
        }
    } else {
        if (!comp) raise_erreur_avec_msg(e.ctx, ERR_PRECONDITION, "a record without concept", enreg.nom);
        e.liens.clear();
        e.differer_liens = !(enreg.flags & REV_ENREG_TROUVER);
        int trouve = rev_trouver(e, comp, !(enreg.flags & REV_ENREG_TROUVER), &occ);
        a_fin = trouve && (enreg.flags & REV_ENREG_LIENS_A_LA_FIN) && !e.liens.empty();
        if (a_fin) e.attente = occ;
        else if (trouve) liens_differes_ecrire(e, enreg, &occ);
        e.differer_liens = false;
        if (!a_fin) e.liens.clear();
        if (!trouve) return;
        if ((enreg.flags & REV_ENREG_NOUVEAU) && bd_log_get_statut(db, &occ) != BD_STATUT_CREE) {
            std::memcpy(b->occ_rejetee, &occ, sizeof occ);
            raise_erreur_avec_msg(e.ctx, REV_ERR_NOUVEAU, "an occurrence this run did not create", enreg.nom);
        }
    }
    while (e.curseur < enreg.nb_champs && !e.fini)
        champ(e, enreg, &occ);
    if (!e.fini && rappel) rappel(db, &occ, 1, enreg.parametre, b->descripteur);
    if (a_fin) liens_attendus_ecrire(e, &occ);
}
