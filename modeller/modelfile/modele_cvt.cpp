/*
** modeller/modelfile/modele_cvt.cpp  --  the conversion callback of a load: values of older releases
**                                      and other platforms, changed types, what was loaded
**
** The image reader asks, per value type, whether its values need a
** conversion, then hands each such value over; per attribute whose type
** changed since the file was written, whether the change is accepted and
** how each value converts.  Requests 1 and 2 go on to the version upgrade.
** Request 2 comes once every record is read, still inside the load's
** transaction: the image must end exactly at its section's end, and what
** was loaded is found there.  Password values (CODE) are checked to be
** hashes of ours and a text that becomes a password is hashed, so that no
** clear text reaches the repository.
**
** Interface (modele_fic.h):  modele_cvt
** Calls:  repository (bdls_position, lookups, enumerations, str_to_code), car_plateforme.cpp,
**         platform/base (mm, str, val)
*/
#include "modeller/modelfile/modelfile_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* Defines of the value types, as the meta-model numbers them. */
enum : uint16_t {
    T_UINT = 1, T_UDINT = 3, T_BOOL = 5, T_CHAINE = 8, T_IDENT = 9, T_TEXTE = 10, T_DOMAINE = 12, T_HM = 13,
    T_FONTE = 18, T_PRINT = 22, T_HM_HIERAR = 24, T_CODE = 27, T_HPINT = 28, T_HPOINT = 29, T_HIMAGE = 30,
    T_ID_NS = 31,
};
constexpr uint32_t TAG_TCHN = tag4("TCHN");
constexpr char FONTE_DEFAUT[] = "Sans";

bool texte(uint16_t d) { return d == T_CHAINE || d == T_IDENT || d == T_TEXTE || d == T_CODE; }

bool differe(const modele_fic_contexte& c)
{
    return c.version_trouvee && c.version_fichier && plateforme_differe(c.version_trouvee, c.version_fichier);
}

char version_initiale(const modele_fic_contexte& c)
{
    return c.version_fichier ? c.version_fichier->version[0] : 0;
}

/* A value's handle and its bytes. */
hmem handle_de(const bd_valeur* v)
{
    hmem h = 0;
    std::memcpy(&h, bd_val(v), sizeof h);
    return h && mm_est_valide(h) ? h : 0;
}

std::string octets_de(hmem h)
{
    if (!h) return {};
    return std::string(static_cast<const char*>(mm_ptr(mf::ctx(), h)), mm_get_size(mf::ctx(), h));
}

/* Replaces the value's handle by one holding `octets`; the load's own is dropped. */
void remplacer(bd_valeur* v, const std::string& octets)
{
    contexte_module* ctx = mf::ctx();
    hmem h = mm_alloc(ctx, TAG_TCHN, octets.size(), 0);
    if (!octets.empty()) std::memcpy(mm_ptr(ctx, h), octets.data(), octets.size());
    if (hmem ancien = handle_de(v)) mm_decr_refc(ctx, ancien);
    std::memcpy(bd_val(v), &h, sizeof h);
}

void remplacer_tout(std::string& s, const std::string& motif, const std::string& par)
{
    if (motif.empty()) return;
    for (size_t p = s.find(motif); p != std::string::npos; p = s.find(motif, p + par.size())) s.replace(p, motif.size(), par);
}

void texte_convertir(bd_valeur* v)
{
    hmem h = handle_de(v);
    if (!h) return;
    std::string s = octets_de(h);
    if (cvt_drapeaux & 1) voisin::octets_xlate(s.data(), s.size());
    if (cvt_drapeaux & 2) {
        bool zero = !s.empty() && s.back() == 0;
        if (zero) s.pop_back();
        remplacer_tout(s, voisin::cvt_marqueur_fichier(), voisin::texte_marqueur());
        if (zero) s.push_back(0);
    }
    if (s != octets_de(h)) remplacer(v, s);
}

/* 1 drops the value: a password that is not a hash of ours cannot be checked. */
int32_t code_convertir(const modele_fic_contexte& c, bd_valeur* v)
{
    hmem h = handle_de(v);
    if (!h) return 0;
    std::string s = octets_de(h);
    if (!s.empty() && s.back() == 0) s.pop_back();
    if (differe(c)) voisin::code_xlate(s.data());
    return mf::empreinte_acceptable(s.c_str(), std::strlen(s.c_str())) ? 0 : 1;
}

void fonte_convertir(const modele_fic_contexte& c, bd_valeur* v)
{
    auto* f = static_cast<val_fonte*>(bd_val(v));
    const version_rec* fic = c.version_fichier;
    const version_rec* nous = c.version_trouvee;
    if (fic && nous && std::strcmp(fic->plateforme, nous->plateforme) == 0 && std::strcmp(fic->plateforme, "WIN") == 0 &&
        std::strncmp(fic->version, "2.0", 3) == 0)
        f->taille = uint32_t(uint64_t(f->taille) * 2 / 3);
    /* The name's block comes from the file as it is: its text ends at its
    ** first zero, or at the block's end, where a zero is put so that no
    ** reader of the name runs past the block. */
    std::string octets = f->nom && mm_est_valide(f->nom) ? octets_de(f->nom) : std::string();
    size_t fin = octets.find('\0');
    std::string nom = octets.substr(0, fin);
    if (!nom.empty() && fin != std::string::npos) return;
    const char* texte = nom.empty() ? FONTE_DEFAUT : nom.c_str();
    size_t n = nom.empty() ? sizeof FONTE_DEFAUT : nom.size() + 1;
    hmem h = mm_alloc(mf::ctx(), TAG_TCHN, n, 0);
    std::memcpy(mm_ptr(mf::ctx(), h), texte, n);
    if (f->nom && mm_est_valide(f->nom)) mm_decr_refc(mf::ctx(), f->nom);
    f->nom = h;
}

int32_t predicat(const modele_fic_contexte& c, const meta_type* t)
{
    switch (t->define) {
    case T_CHAINE: case T_IDENT: case T_TEXTE: case T_HM_HIERAR: case T_ID_NS:
        return differe(c) ? 1 : 0;
    case T_CODE: case T_FONTE: case T_HPINT:
        return 1;
    case T_PRINT: case T_HIMAGE:
        return version_initiale(c) == '2' ? 1 : 0;
    case T_HPOINT:
        return bd_image_permutee(mf::ctx()) || version_initiale(c) == '2' ? 1 : 0;
    default:
        return 0;
    }
}

int32_t convertir(const modele_fic_contexte& c, const meta_type* t, bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL)) return 0;
    switch (t->define) {
    case T_CHAINE: case T_IDENT: case T_TEXTE: case T_HM_HIERAR: case T_ID_NS:
        texte_convertir(v);
        return 0;
    case T_CODE:
        return code_convertir(c, v);
    case T_FONTE:
        fonte_convertir(c, v);
        return 0;
    case T_PRINT: case T_HIMAGE: {
        std::string s = c.version_fichier ? std::string(c.version_fichier->plateforme) : std::string();
        s.push_back(0);
        remplacer(v, s + octets_de(handle_de(v)));
        return 0;
    }
    case T_HPOINT: {
        if (bd_image_permutee(mf::ctx())) {
            std::string s = octets_de(handle_de(v));
            for (size_t i = 0; i + 4 <= s.size(); i += 4) std::swap(s[i], s[i + 3]), std::swap(s[i + 1], s[i + 2]);
            remplacer(v, s);
        }
        if (version_initiale(c) == '2') valid_domain(mf::ctx(), nullptr, t, bd_val(v), 1);
        return 0;
    }
    case T_HPINT: {
        /* The texts inside a stored scope are the integration engine's to
        ** convert; what is ours is the final zero of 3.x files. */
        std::string s = octets_de(handle_de(v));
        if (version_initiale(c) == '3' && !s.empty() && s.back() != 0) remplacer(v, s + std::string(1, '\0'));
        return 0;
    }
    default:
        return 0;
    }
}

int32_t changement_accepte(const meta_type* de, const meta_type* vers)
{
    uint16_t a = de->define, b = vers->define;
    if ((a == T_UDINT || a == T_DOMAINE) && (b == T_UDINT || b == T_DOMAINE)) return 1;
    if (a == T_BOOL && (b == T_UINT || b == T_UDINT)) return 1;
    if (a == T_HM && (b == T_HPOINT || b == T_HIMAGE)) return 1;
    if (texte(a) && (texte(b) || b == T_ID_NS)) return 1;
    return 0;
}

int32_t changement_convertir(const meta_type* de, const meta_type* vers, bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL) || !texte(de->define)) return 0;
    contexte_module* ctx = mf::ctx();
    std::string s = octets_de(handle_de(v));
    if (!s.empty() && s.back() == 0) s.pop_back();
    hmem nouveau = 0;
    if (vers->define == T_ID_NS) {
        /* An old hierarchical name is a path: it becomes the lines of the new form. */
        if (str_to_id_ns(ctx, &nouveau, s.c_str()) != 0) return 1;
    } else if (vers->define == T_CODE && de->define != T_CODE) {
        /* A text that becomes a password is kept only as its hash. */
        if (str_to_code(ctx, &nouveau, s.c_str()) != 0) return 1;
    } else {
        return 0;
    }
    if (hmem ancien = handle_de(v)) mm_decr_refc(ctx, ancien);
    std::memcpy(bd_val(v), &nouveau, sizeof nouveau);
    return 0;
}

/* The loaded project: the last one the load made (the load keeps no log of
** what it creates); its model: the last of its top schemas that is a
** diagram schema.  The database lists its projects in the order they came,
** closed ones too: the load's own come after the last one listed before,
** so the list's last, when it is not that one, is the load's last, found
** without walking every project the database ever held. */
void charges_trouver(bd_base* base, const db_charge& d, modele_fic_contexte* c)
{
    const meta_comp* projet = mf::comp("projet");
    ii p{}, trouve{};
    bool un = false;
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COMP | II_ENUM_ARRIERE, nullptr, projet, &p);
    if (ii_enum_suivant(&e) && p.objet != d.projet_avant) trouve = p, un = true;
    ii_enum_fin(&e);
    if (!un) return;
    c->projet = trouve;
    const meta_attr* diagramme = mf::attr("repres_velq", "est_diagramme");
    const meta_attr* su = mf::attr("repres_velq", "le_repres_velq_su");
    ii s{}, modele{II_NUL, bd_type_ii(), 0, 0};
    ii_enum es;
    ii_enum_debut(base, &es, 0, &trouve, mf::attr("projet", "les_repres_velq"), &s);
    while (ii_enum_suivant(&es)) {
        ii parent{};
        if (bdut_join(base, &s, su, &parent)) continue;
        bd_valeur v{};
        bdut_consulter(base, &s, diagramme, &v);
        uint32_t oui = 0;
        std::memcpy(&oui, bd_val(&v), std::min<size_t>(sizeof oui, v.type ? v.type->longueur : 0));
        if ((v.flags & BD_VAL_NUL) || oui) modele = s;
    }
    ii_enum_fin(&es);
    c->modele = modele;
}

int32_t passer(uint32_t requete, modele_fic_contexte* c, int32_t sans)
{
    if (!c->conversion) return sans;
    upgrade_rec u{};
    u.projet = ii{II_NUL, bd_type_ii(), 0, 0};
    u.modele = u.projet;
    if (requete == BD_CVT_FIN) {
        u.projet = c->projet;
        u.modele = c->modele;
    }
    if (c->version_fichier) std::memcpy(u.version, c->version_fichier->version, sizeof c->version_fichier->version);
    u.contexte = c;
    return c->conversion(requete, &u);
}

}  // namespace

int32_t modele_cvt(uint32_t requete, void* donnees, const meta_type* type, const meta_type* type_courant,
                   bd_valeur* valeur)
{
    auto* d = static_cast<db_charge*>(donnees);
    modele_fic_contexte* c = d->contexte;
    switch (requete) {
    case BD_CVT_TYPE:
        return type ? predicat(*c, type) : 0;
    case BD_CVT_VALEUR:
        return type ? convertir(*c, type, valeur) : 0;
    case BD_CVT_ATTR:
        return type && type_courant ? changement_accepte(type, type_courant) : 0;
    case BD_CVT_ATTR_VALEUR:
        return type && type_courant ? changement_convertir(type, type_courant, valeur) : 0;
    case BD_CVT_FIN: {
        /* Still inside the load's transaction: a refusal here leaves nothing loaded. */
        if (bdls_position(mf::ctx()) != d->fin)
            raise_erreur_avec_msg(mf::ctx(), MODELE_ERR_CORROMPU, "the image does not end at its section's end");
        if (bd_base* base = data_base_courante(mf::ctx())) charges_trouver(base, *d, c);
        return passer(requete, c, 1);
    }
    default:
        return passer(requete, c, 0);
    }
}
