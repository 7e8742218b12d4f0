/*
** addins/pbuilder/pb_reglages.cpp  --  the settings file QORPB.INI beside the program
**
** The look of the generated prototypes (colours, borders, fonts, captions),
** the PowerBuilder version generated for and two MS Access settings come
** from Key=Value lines, read once after the add-in is loaded; a missing file
** or key leaves the built-in default.  The file is outside input: every
** value is cut to its 19 characters, a line is read 199 characters at a time,
** and nothing in it is ever used as a format or a path.
**
** Interface (pb_int.h):  pb_parametres, reglages_lire, reglages_analyser
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/fic.h"
#include "platform/base/mm.h"

#include <cstdio>
#include <cstring>
#include <string>

pb_parametres_t pb_parametres;

namespace {

enum genre_reglage { VERSION, TEXTE, ALIGNEMENT, COULEUR };

struct reglage {
    const char* cle;
    const char* defaut;
    genre_reglage genre;
    char* valeur;
};

/* In the order the keys are tested: the first key a line begins with takes it. */
const reglage* reglages()
{
    pb_parametres_t& p = pb_parametres;
    static const reglage r[] = {
        {"PowerBuilder_Ver", "6", VERSION, p.powerbuilder_ver},
        {"Datawindow_BorderStyle", "StyleRaised!", TEXTE, p.datawindow_borderstyle},
        {"Datawindow_Color", "12632256", COULEUR, p.datawindow_color},
        {"Label_Alignment", "1", ALIGNEMENT, p.label_alignment},
        {"Label_Color", "0", COULEUR, p.label_color},
        {"EditColumn_Alignment", "0", ALIGNEMENT, p.editcolumn_alignment},
        {"EditColumn_Border", "StyleLowered!", TEXTE, p.editcolumn_border},
        {"EditColumn_BackColor", "12632256", COULEUR, p.editcolumn_backcolor},
        {"Column_TextColor", "0", COULEUR, p.column_textcolor},
        {"Datawindow_FontName", "Arial", TEXTE, p.datawindow_fontname},
        {"Datawindow_FontSize", "8", TEXTE, p.datawindow_fontsize},
        {"Insert_Title", "Add", TEXTE, p.insert_title},
        {"Update_Title", "Update", TEXTE, p.update_title},
        {"Delete_Title", "Delete", TEXTE, p.delete_title},
        {"Attach_Title", "Attach", TEXTE, p.attach_title},
        {"Detach_Title", "Detach", TEXTE, p.detach_title},
        {"EditBox_Border", "StyleLowered!", TEXTE, p.editbox_border},
        {"EditBox_BackColor", "12632256", COULEUR, p.editbox_backcolor},
        {"Menu_Reference", "Reference", TEXTE, p.menu_reference},
        {"Access_Language", "F", TEXTE, p.access_language},
        {"List_separator", ",", TEXTE, p.list_separator},
        {nullptr, nullptr, TEXTE, nullptr},
    };
    return r;
}

void copier(char* dest, const char* valeur) { std::snprintf(dest, 20, "%s", valeur); }

void defauts()
{
    for (const reglage* r = reglages(); r->cle; ++r) copier(r->valeur, r->defaut);
}

void ligne_traiter(char* ligne)
{
    if (ligne[0] == ' ' || ligne[0] == 0) return;
    char* egal = std::strchr(ligne, '=');
    if (!egal) return;
    char* valeur = egal + 1;
    size_t n = std::strlen(valeur);
    while (n > 0 && (valeur[n - 1] == ' ' || valeur[n - 1] == '\n' || valeur[n - 1] == '\r')) valeur[--n] = 0;
    if (n == 0) return;
    for (const reglage* r = reglages(); r->cle; ++r) {
        if (std::strncmp(ligne, r->cle, std::strlen(r->cle)) != 0) continue;
        switch (r->genre) {
        case VERSION:
            for (const char* v : {"3", "30", "4", "40", "5", "50", "6", "60"})
                if (std::strcmp(valeur, v) == 0) copier(r->valeur, valeur);
            break;
        case TEXTE:
            copier(r->valeur, valeur);
            break;
        case ALIGNEMENT:
            switch (valeur[0]) {
            case 'L': case 'l': copier(r->valeur, "0"); break;
            case 'R': case 'r': copier(r->valeur, "1"); break;
            case 'C': case 'c': copier(r->valeur, "2"); break;
            default: copier(r->valeur, valeur); break;
            }
            break;
        case COULEUR:
            std::snprintf(r->valeur, 20, "%ld", long(couleur_valeur(valeur, 1)));
            break;
        }
        return;
    }
}

/* Every setting has its default before the file is first read. */
const bool g_defauts = (defauts(), true);

}  // namespace

void reglages_analyser(const char* texte, size_t taille)
{
    /* As a line reader of 200 bytes would: a longer line goes on as further lines. */
    char ligne[200];
    size_t i = 0;
    while (i < taille) {
        size_t n = 0;
        while (i < taille && n < sizeof ligne - 1) {
            char c = texte[i++];
            if (c == 0) c = ' ';
            ligne[n++] = c;
            if (c == '\n') break;
        }
        ligne[n] = 0;
        ligne_traiter(ligne);
    }
}

void reglages_lire()
{
    hmem dossier = fic_init_ref(g_pb.ctx, FIC_REF_PROGRAMME);
    std::string chemin = std::string(fic_nom(g_pb.ctx, dossier)) + "QORPB.INI";
    mm_decr_refc(g_pb.ctx, dossier);
    if (pb_parametres.charge) return;
    defauts();
    std::FILE* f = std::fopen(chemin.c_str(), "rb");
    if (!f) {
        /* Appended, never emptied: a file of that name in the working folder may be the user's. */
        if (std::FILE* e = std::fopen("err", "ab")) {
            std::fprintf(e, "Open: %s\n", chemin.c_str());
            std::fclose(e);
        }
        return;
    }
    pb_parametres.charge = 1;
    std::string tout;
    char bloc[4096];
    size_t n;
    while ((n = std::fread(bloc, 1, sizeof bloc, f)) > 0) tout.append(bloc, n);
    std::fclose(f);
    reglages_analyser(tout.data(), tout.size());
}
