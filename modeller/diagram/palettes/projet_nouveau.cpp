/*
** modeller/diagram/palettes/projet_nouveau.cpp  --  the project and model occurrences of a new project
**
** A new project copies a project that already exists when there is one to
** copy: the open dictionary's first project, else the template the caller
** names; only then does it start empty.  The copy is attribute by attribute
** into the database that was current at the call, which is current again
** afterwards whatever the source.  The new model takes the environment's
** default font for its notes.
**
** Interface (modeller/shell/voisins.h):  projet_creer, modele_occ_creer
** Calls:  repository (copy programs), modeller/shell (dictionary database, names, fonts)
*/
#include "modeller/diagram/palettes/palettes_int.h"

#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/voisins.h"

#include "platform/base/gui/port.h"
#include "platform/base/sys_temps.h"

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr uint32_t LISTE_NOMS_MODELE = 8650;    /* 0: base of new names */

/* The copy program of `projet` emptied on both paths. */
struct programme_copie {
    bdut_prog_copie p{};
    explicit programme_copie(const meta_comp* c)
    {
        p.comp = c;
        bdut_build_prog(dg::ctx(), &p);
    }
    ~programme_copie() { bdut_free_prog(dg::ctx(), &p); }
    programme_copie(const programme_copie&) = delete;
    programme_copie& operator=(const programme_copie&) = delete;
};

/* Makes `base` current again when the scope ends. */
struct base_remise {
    bd_base* base;
    ~base_remise()
    {
        if (base) data_base_switch(base);
    }
};

}  // namespace

void projet_creer(bd_base* base, ii* projet, bd_base* modele)
{
    const meta_comp* c = dg::comp("projet");
    bd_base* source_base = nullptr;
    ii source{};
    source.flags = II_NUL;
    base_remise remise{base};
    if (bd_base* dico = dico_base_get()) {
        data_base_switch(dico);
        if (bd_get_nb_projet(dico) > 0) {
            bd_get_ii_projet(dico, 0, &source);
            source_base = dico;
        }
    } else if (modele && projet && !ii_est_nul(projet) && bd_pii_existe(modele, projet)) {
        source = *projet;
        source_base = modele;
    }
    if (source_base && !ii_est_nul(&source)) {
        programme_copie prog(c);
        ii nouveau{};
        nouveau.flags = II_NUL;
        nouveau.type = bd_type_ii();
        bdut_copy_occ(source_base, &source, base, &nouveau, &prog.p, BDUT_COPIE_CREER | BDUT_COPIE_TS);
        *projet = nouveau;
        return;
    }
    data_base_switch(base);
    bdut_add(base, projet, c);
}

void modele_occ_creer(bd_base* base, ii* modele, const ii* projet)
{
    const meta_comp* represent = dg::comp("represent");
    const bool fait = dg::transaction(base, nullptr, [&] {
        bdut_add(base, modele, represent);
        const meta_attr* le_projet = dg::attr("represent", "le_projet");
        bd_valeur lien = bd_valeur_lien(le_projet, projet);
        bdut_modifier(base, modele, le_projet, &lien);
        bd_valeur nom{};
        nom_unique_generer(base, projet, represent, LISTE_NOMS_MODELE, &nom);
        bdut_modifier(base, modele, dg::attr("represent", "nom"), &nom);
        if (const meta_attr* a = dg::attr_si("represent", "fonte_not")) {
            fonte police{};
            fonte_defaut(&police);
            fonte_attr_ecrire(base, modele, a, police);
        }
        if (const passwd* p = getpwuid(getuid()); p && p->pw_name)
            if (const meta_attr* a = dg::attr_si("represent", "createur")) {
                bd_valeur v{};
                v.type = a->pmtype;
                if (from_str(base->ctx, bd_val(&v), v.type, p->pw_name) == 0) bdut_modifier(base, modele, a, &v);
            }
        dg::ecrire_entier(base, modele, dg::attr("represent", "date_creation"), today_to_pkdate(base->ctx));
    });
    if (!fait) modele->flags = II_NUL;
}
