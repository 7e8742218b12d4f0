/*
** repository/api/bd_sauver.cpp  --  the repository image written: header, dictionary, numbering
**
** The writer of both versions: bd_sauver writes version 3, bd_sauver_dic
** version 2 with the rules of the dictionary exchange.  Occurrences are
** numbered in a first walk over the selection, concept by concept, so that
** a link is written as its target's record number wherever the target
** stands; the numbers live in the occurrences' scratch words until the
** end.  Typical load: the 100,000 records of a 2,000-table model, each a
** few dozen bytes through the 4 KB buffer; the per-concept list of stored
** attributes is made once, not per record.
**
** Interface (bd.h):  bd_sauver, bd_set_echange_dic, bd_get_echange_dic
** Interface (bd_image.h):  bd_sauver_image, bd_sauver_comps, bd_image_attr_stocke
** Calls:  bd_sauver_enreg.cpp (records), selection sets, scratch words, lookups, platform/base
*/
#include "repository/api/bd_image.h"
#include "repository/api/bd_int.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"

namespace {

constexpr uint32_t COMP_TABLE = 22500;

bool passe(uint32_t tool_filter, uint32_t filtre) { return bd_passe(tool_filter, filtre); }

/* The type word of a type entry: the size, the handle and composite bits. */
uint16_t mot_type(const meta_type& t)
{
    uint32_t taille;
    switch (t.type_oracle) {
    case TN_UINT:
    case TN_INT:
    case TN_BOOL: taille = 2; break;
    case TN_REEL4: taille = 8; break;
    case TN_TS: taille = 6; break;
    default: taille = t.longueur; break;
    }
    return uint16_t((taille << 2) | ((t.flags & TYPE_HANDLE) ? 0x2 : 0) | ((t.flags & TYPE_COMPOSE) ? 0x1 : 0));
}

uint32_t descripteur(contexte_module* ctx, uint32_t numero, uint32_t define, bool stocke)
{
    /* The layout has 24 bits for the number and 7 for the type: a meta-model
    ** beyond them cannot be written without writing a wrong image. */
    if (numero > 0xFFFFFF || define == 0 || define > 128)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "an attribute the repository image cannot describe");
    return (numero << 8) | ((define - 1) << 1) | (stocke ? 1 : 0);
}

void ecrire_dictionnaire(bd_sauver_etat& s, const std::vector<bd_sauver_comp>& comps, uint32_t filtre)
{
    contexte_module* ctx = s.ctx;
    meta_modele* mm = bd_meta_exiger(ctx);
    auto types = meta_records<meta_type>(mm);

    uint32_t nb_attrs = 0;
    for (const meta_attr& a : meta_records<meta_attr>(mm))
        if (passe(a.tool_filter, filtre)) ++nb_attrs;
    if (s.regles) nb_attrs += s.regles->nb_extras();
    if (types.nb > 0xFFFF || comps.size() > 0xFFFF || nb_attrs > 0xFFFF)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a meta-model the repository image cannot describe");

    s.f->ecrire16(uint16_t(types.nb));
    s.f->ecrire16(uint16_t(comps.size()));
    s.f->ecrire16(uint16_t(nb_attrs));
    for (const meta_type& t : types) {
        uint32_t numero = t.type_oracle;
        uint16_t mot = mot_type(t);
        if (s.regles) s.regles->type_entree(t, &numero, &mot);
        s.f->ecrire32(numero);
        s.f->ecrire16(mot);
    }
    for (const bd_sauver_comp& c : comps) {
        std::vector<uint32_t> desc;
        for (const meta_attr* a : c.comp->ppmattr) {
            if (!passe(a->tool_filter, filtre)) continue;
            desc.push_back(descripteur(ctx, a->numero, a->pmtype ? a->pmtype->define : 0, bd_image_attr_stocke(a)));
        }
        if (s.regles)
            for (auto [numero, define] : s.regles->extras(c.comp)) desc.push_back(descripteur(ctx, numero, define, true));
        if (desc.size() > 0xFFFF)
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a concept the repository image cannot describe");
        s.f->ecrire32(c.comp->numero);
        s.f->ecrire16(uint16_t(desc.size()));
        for (uint32_t d : desc) s.f->ecrire32(d);
    }
}

/* Gives every selected occurrence that is written its record number. */
void numeroter(bd_sauver_etat& s, const std::vector<bd_sauver_comp>& comps)
{
    for (const bd_sauver_comp& c : comps) {
        uint32_t nb = 0;
        bd_selection_parcourir(s.selection, c.comp, [&](const ii& occ) {
            if (s.regles && s.regles->exclure(s.base, occ, c.comp)) {
                bd_pii_set_info(s.base, &occ, 0);
                return;
            }
            if (s.compteur == 0xFFFFFFFF)
                raise_erreur_avec_msg(s.ctx, ERR_PRECONDITION, "too many occurrences for a repository image");
            bd_pii_set_info(s.base, &occ, s.compteur++);
            ++nb;
        });
        s.f->ecrire32(nb);
    }
}

} // namespace

bool bd_image_attr_stocke(const meta_attr* a)
{
    if (a->pmcomposante) return true;
    return !(a->sequence & SEQ_SANS_DONNEE) && a->pmtype && !(a->pmtype->flags & TYPE_COMPOSE);
}

std::vector<bd_sauver_comp> bd_sauver_comps(contexte_module* ctx, uint32_t filtre)
{
    std::vector<bd_sauver_comp> r;
    for (const meta_comp& c : meta_records<meta_comp>(bd_meta_exiger(ctx))) {
        if (!passe(c.tool_filter, filtre)) continue;
        bd_sauver_comp sc{&c, {}};
        for (const meta_attr* a : c.ppmattr)
            if (passe(a->tool_filter, filtre) && bd_image_attr_stocke(a)) sc.attrs.push_back({a, bd_image_type_lien(a->pmtype->type_oracle)});
        r.push_back(std::move(sc));
    }
    return r;
}

void bd_sauver_image(bd_base* base, fichier* f, uint32_t mot1, uint32_t mot2, bd_selection* selection,
                     wait_rec* attente, uint32_t version, const bd_sauver_regles* regles)
{
    if (!base) return;
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    bd_contexte* bd = bd_contexte_de(ctx);
    if (bd->sauvegarde || bd->lecture)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a repository image is already being read or written");
    uint32_t filtre = bd->tool_filter;

    bd_image_fichier fichier_image(ctx, f, bd_image_fichier::ECRIRE);
    bd_image_progress progress(attente);
    bd_sauver_etat s{};
    s.compteur = 1;
    s.base = base;
    s.ctx = ctx;
    s.f = &fichier_image;
    s.selection = selection;
    s.mots[0] = mot1;
    s.mots[1] = mot2;
    s.version = version;
    s.regles = regles;
    s.comp_22500 = bd_pmcomp_from_numero_tf(ctx, COMP_TABLE, filtre) != nullptr;
    bd->sauvegarde = &s;
    /* On both paths: the numbers go, the context is free again. */
    a_la_sortie fin([&] {
        bd->sauvegarde = nullptr;
        bd_zero_info(base);
    });

    bd_trans_ouvrir(base);
    std::vector<bd_sauver_comp> comps = bd_sauver_comps(ctx, filtre);
    if (regles)
        for (bd_sauver_comp& c : comps) c.nb_extras = uint32_t(regles->extras(c.comp).size());

    s.f->ecrire8(uint8_t(version));
    s.f->ecrire32(BD_IMAGE_MARQUEUR);
    int64_t p1 = s.f->position();
    s.f->ecrire32(1);
    s.f->ecrire32(0);
    s.f->ecrire32(0);
    int64_t p2 = s.f->position();
    s.f->ecrire16(0);
    ecrire_dictionnaire(s, comps, filtre);
    int64_t p3 = s.f->position();
    s.f->chercher(p2, FIC_DEBUT);
    s.f->ecrire16(uint16_t(p3 & 0xFFFF));
    s.f->chercher(p3, FIC_DEBUT);

    numeroter(s, comps);
    s.lien4 = s.compteur >= BD_IMAGE_LIEN_COURT;

    progress.debut(s.compteur - 1);
    for (const bd_sauver_comp& c : comps) {
        bd_selection_parcourir(selection, c.comp, [&](const ii& occ) {
            if (!bd_pii_get_info(base, &occ)) return;
            bd_sauver_enregistrement(s, occ, c);
            progress.pas();
        });
    }

    int64_t fin_image = s.f->position();
    s.f->chercher(p1, FIC_DEBUT);
    s.f->ecrire32(s.compteur);
    s.f->ecrire32(s.nb_partages);
    s.f->ecrire32(s.nb_uniques);
    s.f->chercher(fin_image, FIC_DEBUT);
    progress.fin();
    s.f->fermer();
}

void bd_sauver(bd_base* base, fichier* f, uint32_t mot1, uint32_t mot2, bd_selection* selection, wait_rec* attente)
{
    bd_sauver_image(base, f, mot1, mot2, selection, attente, 3, nullptr);
}

void bd_set_echange_dic(contexte_module* ctx, uint32_t oui)
{
    bd_contexte_de(ctx)->echange_dic = oui ? 1 : 0;
}

uint32_t bd_get_echange_dic(contexte_module* ctx)
{
    return bd_contexte_de(ctx)->echange_dic;
}
