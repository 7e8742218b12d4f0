/*
** modeller/dictionary/transfer/transfert_idents.cpp  --  how the import recognises an occurrence
**                                                        of the model other than by its key
**
** A record whose key the model does not know may still stand for an
** occurrence the model has: the same owner and the same identifying values.
** The table below says, concept by concept, which link leads to the owner,
** through which of the owner's collections its occurrences are reached and
** which values must agree.  Most concepts take all three from their
** semantic key; a few have their own rule.  Graphic objects are recognised
** by the model object they draw, since their own keys are the only thing
** they carry.  Built once before an import reads its file: a few dozen
** entries, searched linearly.
**
** Interface (transfert_int.h):  transfert_idents_preparer, transfert_ident_attrs, ident_coll_trouver
** Calls:  repository (the meta-model's concepts, attributes and collections)
*/
#include "modeller/dictionary/transfer/transfert_int.h"

#include <cstring>

namespace trf {

namespace {

bool nomme(const meta_comp* c, const char* nom) { return c && c->nom && std::strcmp(c->nom, nom) == 0; }

const meta_attr* attr_de(const meta_comp* c, const char* nom)
{
    return c ? bd_pmattr_from_nom_tf(ctx(), c, nom, BD_FILTRE_TOUS) : nullptr;
}

/* A key descriptor stands for the link it carries. */
const meta_attr* lien_ou_attr(const meta_attr* a)
{
    const meta_attr* lien = lien_de_cle(a);
    return lien ? lien : a;
}

/* The owner's collection that holds the occurrences a link to the owner sorts. */
const meta_attr* collection_inverse(const meta_attr* lien)
{
    const meta_dir* d = lien ? lien->pmdir : nullptr;
    return d && d->pmdir_dest ? d->pmdir_dest->pmattr : nullptr;
}

/* The index of `c` sorted under the owner's collection `coll`, whose key attributes are `noms` in order. */
const meta_coll* index_par_cles(const meta_comp* c, const meta_attr* coll, std::initializer_list<const char*> noms)
{
    if (!c || !coll) return nullptr;
    for (const meta_coll* k : c->ppmcoll) {
        if (!k || k->type != 1 || !k->pmdir_tri || collection_inverse(k->pmdir_tri->pmattr) != coll) continue;
        auto nom = noms.begin();
        bool pareil = true;
        for (const meta_attr_coll* ac : k->ppmattr_coll) {
            if (!ac || !ac->ordre_tri || !ac->pmattr) continue;
            pareil = pareil && nom != noms.end() && ac->pmattr->nom && std::strcmp(ac->pmattr->nom, *nom) == 0;
            if (nom != noms.end()) ++nom;
        }
        if (pareil && nom == noms.end()) return k;
    }
    return nullptr;
}

const meta_coll* index_semantique(const meta_comp* c)
{
    for (const meta_coll* k : c->ppmcoll)
        if (k && k->type == 1 && k->ordre == 2) return k;
    return nullptr;
}

/* The concept a graphic object draws: its name after "rg_", but for the two whose model object is named otherwise. */
const meta_comp* dessine(const meta_comp* c)
{
    const char* nom = nomme(c, "rg_choix")        ? "choix"
                      : nomme(c, "rg_lign_choix") ? "rg_choix"
                      : nomme(c, "rg_text_libre") ? "texte_libre"
                                                  : c->nom + 3;
    return bd_pmcomp_from_nom_tf(ctx(), nom, BD_FILTRE_TOUS);
}

/* A graphic object: reached from the model object it draws, told apart from that object's other
** drawings by its duplicate number when it is transferred. */
void graphique_decrire(transfert_ident* x)
{
    const meta_comp* c = x->pmcomp;
    const meta_comp* objet = dessine(c);
    for (const meta_coll* k : c->ppmcoll) {
        if (!objet || !k || !k->pmdir_tri || k->pmdir_tri->pmcomp_dest != objet) continue;
        x->lien_proprietaire = k->pmdir_tri->pmattr;
        x->coll_proprietaire = collection_inverse(x->lien_proprietaire);
        break;
    }
    const meta_attr* no = attr_de(c, "no_duplicata");
    if (no && (no->flags & ATTR_TRANSFERABLE)) x->attrs.push_back(no);
}

/* A label or a connectivity box hangs on its object (a connector, a direction, a choice) and is
** drawn once for each line or symbol and category: two of one object are told apart by those. */
void etiquette_decrire(transfert_ident* x)
{
    x->genre = 1;
    x->lien_proprietaire = lien_de_cle(attr_de(x->pmcomp, "cle_choix"));
    for (const char* nom : {"le_choix_rg", "categorie"})
        if (const meta_attr* a = attr_de(x->pmcomp, nom)) x->attrs.push_back(a);
}

}  // namespace

void transfert_ident_attrs(transfert_ident* x, const meta_coll* k)
{
    if (!k || !k->pmdir_tri) return;
    x->lien_proprietaire = k->pmdir_tri->pmattr;
    x->coll_proprietaire = collection_inverse(x->lien_proprietaire);
    x->index = k;
    for (const meta_attr_coll* ac : k->ppmattr_coll)
        if (ac && ac->ordre_tri && ac->pmattr) x->attrs.push_back(ac->pmattr);
}

const meta_attr* ident_coll_trouver(const meta_comp* c, const meta_comp* cible)
{
    if (!c || !cible) return nullptr;
    const uint32_t outil = bd_tool_filter(ctx());
    for (const meta_attr* a : c->ppmattr) {
        if (!a || !(a->tool_filter & outil) || !a->pmdir || genre(a) != K_CONN_N) continue;
        const meta_comp* dest = a->pmdir->pmcomp_dest;
        if (dest && (dest == cible || bd_pmcomp_is_under_pmc2(ctx(), cible, dest))) return a;
    }
    return nullptr;
}

void transfert_idents_preparer(const transfert_params* p, std::vector<transfert_ident>* sortie)
{
    sortie->clear();
    const meta_comp* projet = bd_pmcomp_from_numero_tf(ctx(), C_PROJET, BD_FILTRE_TOUS);
    const meta_comp* table = bd_pmcomp_from_nom_tf(ctx(), "table", BD_FILTRE_TOUS);
    for (const transfert_concept& tc : p->concepts) {
        const meta_comp* c = tc.comp;
        if (!c || !c->nom || nomme(c, "projet") || nomme(c, "repres_velq") || nomme(c, "struct_ext") ||
            nomme(c, "rep_graphique"))
            continue;
        transfert_ident x;
        x.pmcomp = c;
        if (nomme(c, "sous_struct")) {
            x.lien_proprietaire = lien_de_cle(attr_de(c, "cle_projet"));
            x.coll_proprietaire = attr_de(projet, "les_sous_struct");
            for (const char* nom : {"cle_noeud_struct", "nom", "categorie"})
                if (const meta_attr* a = attr_de(c, nom)) x.attrs.push_back(lien_ou_attr(a));
        } else if (nomme(c, "val_car_cplt")) {
            x.genre = 1;
            x.lien_proprietaire = lien_de_cle(attr_de(c, "cle_choix"));
            if (const meta_attr* a = attr_de(c, "cle_caracter_cplt")) x.attrs.push_back(lien_ou_attr(a));
        } else if (nomme(c, "sgbd")) {
            transfert_ident_attrs(&x, index_par_cles(c, attr_de(projet, "les_sgbd"), {"id"}));
        } else if (nomme(c, "rg_libelle") || nomme(c, "rg_conn")) {
            etiquette_decrire(&x);
        } else if (nomme(c, "combinaison")) {
            transfert_ident_attrs(&x, index_par_cles(c, attr_de(table, "les_combinaison"), {"categorie", "no_cle"}));
        } else if (nomme(c, "diagramme")) {
            x.lien_proprietaire = lien_de_cle(attr_de(c, "cle_repres_velq"));
            x.coll_proprietaire = collection_inverse(x.lien_proprietaire);
        } else if (std::strncmp(c->nom, "rg_", 3) == 0) {
            graphique_decrire(&x);
        } else {
            transfert_ident_attrs(&x, index_semantique(c));
        }
        if (x.lien_proprietaire) sortie->push_back(std::move(x));
    }
}

}  // namespace trf
