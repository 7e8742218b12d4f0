/*
** modeller/reports/design/doc_introduction.cpp  --  the introduction of a design document
**
** A boxed project stamp, the document's title, a table of the schema's
** references and a "Contents" heading.  Labels end with their own tabs so
** that the stamp's tab stops align them; a missing coded name or creation
** date is replaced by a tab so that the value after it stays in its column.
**
** Interface (doc_int.h):  doc_introduction_ecrire
** Calls:  modeller/reports (RTF writer), the repository (reads)
*/
#include "modeller/reports/design/doc_int.h"

using namespace doc;

namespace {

/* Rows of each kind: {Application Data Model, Interface Specification Model}. */
constexpr uint32_t REFERENCES_PROJET[2] = {1, 1}, BUTS[2] = {2, 2}, TITRE[2] = {3, 3}, REFERENCES_SCHEMA[2] = {4, 4},
                   CONTENU[2] = {6, 5};
constexpr uint32_t ADM_COMMENTAIRE_SCHEMA = 5;

/* Entries of list 21795. */
enum : uint32_t {
    T_PROJET = 6, T_NOM_CODE = 7, T_ALIAS = 8, T_ORGANISATION = 9, T_RESPONSABLE = 10, T_CREATION = 11,
    T_MODIFICATION = 12, T_BUTS = 13, T_TITRE_ISM = 14, T_TITRE_ADM = 15, T_SUPER = 16, T_VERSION = 17,
    T_R_NOM_CODE = 18, T_R_ALIAS = 19, T_CREATEUR = 20, T_R_RESPONSABLE = 21, T_CREE = 22, T_CHANGE = 23,
    T_CONTENU = 24,
};

void tampon_projet(doc_params* p)
{
    const rtf_bordure cadre[1] = {{5, 3}};
    paragraphe(p, STYLE_PROJET, 1, cadre);
    rtf_texte_liste_fonte_ecrire(p->rtf, police(p, FONTE_2), LISTE_DOC_TEXTES, T_PROJET);
    doc_attr_ecrire(p, p->projet, "projet", "nom", police(p, FONTE_2));
    ecrire_rtf(p, RTF_PAR);
    ecrire_rtf(p, RTF_PAR);
    ecrire_mot(p, T_NOM_CODE);
    if (!doc_attr_ecrire(p, p->projet, "projet", "nom_code")) ecrire(p, "\t");
    ecrire_mot(p, T_ALIAS);
    doc_attr_ecrire(p, p->projet, "projet", "alias");
    ecrire_rtf(p, RTF_PAR);
    ecrire_mot(p, T_ORGANISATION);
    doc_attr_ecrire(p, p->projet, "projet", "organisation");
    ecrire_rtf(p, RTF_PAR);
    ecrire_mot(p, T_RESPONSABLE);
    doc_attr_ecrire(p, p->projet, "projet", "responsable");
    ecrire_rtf(p, RTF_PAR);
    ecrire_mot(p, T_CREATION);
    if (!doc_attr_ecrire(p, p->projet, "projet", "date_creation")) ecrire(p, "\t");
    ecrire_mot(p, T_MODIFICATION);
    doc_attr_ecrire(p, p->projet, "projet", "date_modif");
    par_fin(p);
    rtf_paragraphe_debut(p->rtf, nullptr, 0, nullptr, 0, 0);
    par_fin(p);
}

/* One label, the separator and the value, each in its cell. */
void reference(doc_params* p, uint32_t libelle, const char* attribut)
{
    ecrire_mot(p, libelle);
    cellule_fin(p);
    ecrire(p, p->separateur);
    cellule_fin(p);
    doc_attr_ecrire(p, p->modele, "represent", attribut, police(p, FONTE_3));
    cellule_fin(p);
}

void references_schema(doc_params* p, int ism)
{
    const std::vector<rtf_cellule> cellules = doc_cellules_lire(6, 0, 0, nullptr);
    auto ligne = [&](auto corps) {
        ligne_tableau(p, cellules);
        rtf_paragraphe_debut(p->rtf, nullptr, 0, nullptr, police(p, FONTE_1), 0);
        corps();
        par_fin(p);
        ligne_fin(p);
    };
    ligne([&] {
        if (ism) {
            ecrire_mot(p, T_SUPER);
            cellule_fin(p);
            ecrire(p, p->separateur);
            cellule_fin(p);
            doc_attr_ecrire(p, p->modele_super, "represent", "nom", police(p, FONTE_3));
            cellule_fin(p);
        } else {
            cellule_fin(p);
            cellule_fin(p);
            cellule_fin(p);
        }
        reference(p, T_VERSION, "version");
    });
    ligne([&] {
        reference(p, T_R_NOM_CODE, "nom_code");
        reference(p, T_R_ALIAS, "alias");
    });
    ligne([&] {
        reference(p, T_CREATEUR, "createur");
        reference(p, T_R_RESPONSABLE, "responsable");
    });
    ligne([&] {
        reference(p, T_CREE, "date_creation");
        reference(p, T_CHANGE, "date_modif");
    });
    ecrire_rtf(p, RTF_PARD);
    ecrire_rtf(p, RTF_PAR);
    ecrire_rtf(p, RTF_PAR);
    if (!ism && doc_inclus(p, ADM_COMMENTAIRE_SCHEMA)) {
        if (!est_nul(p->modele, "represent", "notice")) {
            paragraphe(p, STYLE_COMMENTAIRE);
            doc_attr_ecrire(p, p->modele, "represent", "notice");
            par_fin(p);
        }
        doc_lignes_vides(p, 1, 1);
    }
}

}  // namespace

void doc_introduction_ecrire(doc_params* p, int ism)
{
    const int k = ism ? 1 : 0;
    if (doc_inclus(p, REFERENCES_PROJET[k])) {
        tampon_projet(p);
        progres();
        if (doc_inclus(p, BUTS[k]) && !est_nul(p->projet, "projet", "notice")) {
            paragraphe(p, STYLE_COMMENTAIRE_3CM);
            rtf_texte_liste_fonte_ecrire(p->rtf, police(p, FONTE_1), LISTE_DOC_TEXTES, T_BUTS);
            doc_attr_ecrire(p, p->projet, "projet", "notice");
            par_fin(p);
            ecrire_rtf(p, RTF_PAR);
        }
    }
    if (doc_inclus(p, TITRE[k])) {
        paragraphe(p, STYLE_TITRE_CENTRE);
        ecrire_mot(p, ism ? T_TITRE_ISM : T_TITRE_ADM);
        doc_attr_ecrire(p, p->modele, "represent", "nom", police(p, FONTE_4));
        par_fin(p);
        ecrire_rtf(p, RTF_PAR);
    }
    if (doc_inclus(p, REFERENCES_SCHEMA[k])) references_schema(p, ism);
    progres();
    if (doc_inclus(p, CONTENU[k])) {
        paragraphe(p, STYLE_TITRE_CENTRE);
        ecrire_mot(p, T_CONTENU);
        par_fin(p);
    }
}
