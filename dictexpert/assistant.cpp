/*
** dictexpert/assistant.cpp  --  the wizard's main form
**
** One dialog holds the four pages; a page is the set of items shown while it
** is current.  The forward button becomes Import on the last page.  What the
** pages choose (file, dictionary, alias, mode) goes into the run's state as
** the user leaves a page or starts the import.
**
** Interface (assistant.h):  TMainForm, AddBackslash
*/
#include "dictexpert/assistant.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/winsvc/processus.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

/* The items of each page. */
struct plage {
    int32_t premier, dernier;
};
// Bounds are inclusive and indexed by page number. Items 10 to 13, the navigation buttons, lie in
// no range, so page_montrer never hides them.
constexpr plage PAGES[] = {{20, 21}, {30, 41}, {50, 57}, {60, 66}};
// One entry per page, in the order of PAGES; HelpBtnClick indexes it with the current page.
constexpr int32_t AIDES[] = {795, 797, 798, 799};
constexpr int DERNIERE_PAGE = 3;

// Looks only at the last four characters, letter case aside: "a.txt" passes, "a.txt.bak" does not.
bool fichier_import(const std::string& nom)
{
    if (nom.size() < 4) return false;
    std::string ext = nom.substr(nom.size() - 4);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".TXT";
}

// Reads back the form pointer that executer hands to dlg_creer2 as the dialog's data.
TMainForm* forme(fenetre d) { return reinterpret_cast<TMainForm*>(fen_get_data(d, 0)); }

void combo_remplir(fenetre d, int32_t item, const std::vector<std::string>& textes)
{
    dlg_combo_vider(d, item);
    for (const auto& t : textes) dlg_combo_ajouter(d, item, t.c_str());
}

// Maps the combo's selection back to a name by index, so `noms` must keep the order in which
// combo_remplir added it. No selection or an index out of range gives an empty string.
std::string choisi(fenetre d, int32_t item, const std::vector<std::string>& noms)
{
    int32_t i = dlg_combo_get_sel(d, item);
    return i >= 0 && size_t(i) < noms.size() ? noms[size_t(i)] : std::string();
}

// Answers 1 for an event handled here and 0 to leave it to the dialog's default.
int main_proc(fenetre d, fen_evt* e)
{
    TMainForm* f = forme(d);
    switch (e->w[0]) {
    case EV_CREER:
        // Set before FormCreate, which already addresses items through dlg while dlg_creer2 is
        // still running.
        f->dlg = d;
        f->FormCreate();
        return 1;
    case EV_ITEM: {
        int32_t item = int32_t(e->w[1]);
        if (item == IT_NEXT) {
            if (f->page == DERNIERE_PAGE) f->ImportBtnClick();
            else f->NextBtnClick();
        } else if (item == IT_PREV) {
            f->PrevBtnClick();
        } else if (item == IT_HELP) {
            f->HelpBtnClick();
        } else if (item == IT_CANCEL) {
            f->CancelBtnClick();
        } else if (item >= IT_RADIO1 && item <= IT_RADIO4) {
            dlg_set_choix(d, IT_RADIO1, IT_RADIO4, item);
        } else {
            return 0;
        }
        return 1;
    }
    case EV_FERMER:
        /* Handled: the confirmation decides, the dialog's default would close it. */
        f->CancelBtnClick();
        return 1;
    case EV_LISTE_SELECTION:
        if (e->w[1] == IT_FILELIST) f->FileListBox1Change();
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        if (e->w[1] == IT_FILELIST && f->page == 1) f->NextBtnClick();
        // Row 0 is ".." below the root; normalising resolves it, so "/a/b" joined with ".."
        // becomes "/a/". The trailing slash does no harm, as AddBackslash adds none to it.
        if (e->w[1] == IT_DIRLIST && e->w[2] >= 0 && size_t(e->w[2]) < f->dossiers.size())
            f->dossier_changer((fs::path(f->dossier) / f->dossiers[size_t(e->w[2])]).lexically_normal().string());
        return 1;
    case EV_LISTE_COLONNES:
        liste_add_column_standard2(d, int32_t(e->w[1]), "", 400);
        return 1;
    // The lists are given only a row count by dossier_changer; each row's text is fetched here
    // from the vectors, and a row past the end reads as empty.
    case EV_LISTE_TEXTES: {
        const auto& v = e->w[1] == IT_FILELIST ? f->fichiers : f->dossiers;
        size_t i = size_t(e->w[2]);
        liste_add_text_str(d, int32_t(e->w[1]), i < v.size() ? v[i].c_str() : "");
        return 1;
    }
    case EV_COMBO:
        if (e->w[1] == IT_DICTLIST) f->bdeDictionaryListChange();
        else if (e->w[1] == IT_ALIASLIST) f->bdeAliasListChange();
        else if (e->w[1] == IT_DRIVE) f->dossier_changer("/");
        return 1;
    // The forward button's hint changes with the page, so it comes from hint_suivant. The other
    // three have consecutive texts: IT_PREV 1040, IT_HELP 1041, IT_CANCEL 1042.
    case EV_INFOBULLE: {
        auto* tampon = reinterpret_cast<char*>(e->w[3]);
        size_t taille = size_t(e->w[4]);
        std::string texte = e->w[1] == IT_NEXT                          ? f->hint_suivant
                            : e->w[1] >= IT_PREV && e->w[1] <= IT_CANCEL
                                ? import_texte(fen_get_contexte(d), uint32_t(1040 + e->w[1] - IT_PREV))
                                                                        : std::string();
        if (texte.empty() || !tampon || !taille) return 0;
        std::snprintf(tampon, taille, "%s", texte.c_str());
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace

std::string AddBackslash(const std::string& dossier)
{
    // An empty folder also gets the slash and becomes "/".
    return !dossier.empty() && dossier.back() == '/' ? dossier : dossier + "/";
}

TMainForm::TMainForm(contexte_module* ctx) : ctx_(ctx)
{
    etat.ctx = ctx;
    // With an error code, current_path answers an empty path on failure instead of throwing.
    std::error_code ec;
    dossier = fs::current_path(ec).string();
}

TMainForm::~TMainForm() = default;

int TMainForm::executer()
{
    TMainForm* moi = this;
    fenetre f = 0;
    // The dialog receives the address of `moi`, a local that stays alive for the whole call.
    dlg_creer2(ctx_, &f, 0, nullptr, DLG_MAIN, DLG_MODAL, main_proc, sizeof moi, &moi);
    // The progress window holds pointers to this form's ProgressCount and etat.TableCount, so it
    // goes before the form does.
    meter.reset();
    return 0;
}

void TMainForm::page_montrer(int p)
{
    page = p;
    // Every page's range is visited so that the previous page is hidden in the same pass. The
    // ranges have gaps in their numbering, hence the existence test.
    for (int i = 0; i <= DERNIERE_PAGE; ++i)
        for (int32_t item = PAGES[i].premier; item <= PAGES[i].dernier; ++item)
            if (dlg_item_existe(dlg, item)) dlg_montrer_item(dlg, item, i == p);
}

// Reads `page`, so it must run after page_montrer has set the new one.
void TMainForm::suivant_preparer()
{
    bool importer = page == DERNIERE_PAGE;
    dlg_set_libelle(dlg, IT_NEXT, import_texte(ctx_, importer ? TXT_IMPORTER : TXT_SUIVANT).c_str());
    hint_suivant = import_texte(ctx_, importer ? TXT_IMPORTER_AIDE : TXT_SUIVANT_AIDE);
    dlg_enable_item(dlg, IT_PREV, page != 0);
}

void TMainForm::FormCreate()
{
    page_montrer(0);
    hint_suivant = import_texte(ctx_, TXT_SUIVANT_AIDE);
    // The third choice, which matches the default ImportMode of 2.
    dlg_set_choix(dlg, IT_RADIO1, IT_RADIO4, IT_RADIO1 + 2);
    dossier_changer(dossier);
    /* Without the engine's settings the lists stay empty; the error says why. */
    try {
        noms_alias = bde_alias_noms();
        const auto& alias = noms_alias;
        combo_remplir(dlg, IT_ALIASLIST, alias);
        if (!alias.empty()) {
            dlg_combo_set_sel(dlg, IT_ALIASLIST, 0);
            etat.AliasName = alias[0];
        }
        noms_dictionnaires = bde_dictionnaires();
        const auto& dictionnaires = noms_dictionnaires;
        combo_remplir(dlg, IT_DICTLIST, dictionnaires);
        std::string defaut = bde_dictionnaire_defaut();
        auto it = std::find(dictionnaires.begin(), dictionnaires.end(), defaut);
        if (!defaut.empty()) {
            if (it != dictionnaires.end()) dlg_combo_set_sel(dlg, IT_DICTLIST, int32_t(it - dictionnaires.begin()));
            dlg_set_libelle(dlg, IT_DRDEFAULT, defaut.c_str());
        } else {
            dlg_set_libelle(dlg, IT_DRDEFAULT, import_texte(ctx_, TXT_INCONNU).c_str());
        }
        // Taken from the combo and not from `defaut`: a default missing from the list is shown in
        // the label but is not selected, so it does not reach the run.
        etat.DictionaryName = choisi(dlg, IT_DICTLIST, noms_dictionnaires);
    } catch (const EDatabaseError& x) {
        etat.ecran = nullptr;
        dlg_alerte2(ctx_, import_texte(ctx_, TXT_TITRE).c_str(), x.what(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
    }
}

void TMainForm::dossier_changer(const std::string& d)
{
    dossier = d;
    fichiers.clear();
    dossiers.clear();
    std::error_code ec;
    // The root has no parent to offer. Sub-folders are sorted apart in `sous` so that ".." stays
    // first.
    if (fs::path(d) != fs::path(d).root_path()) dossiers.push_back("..");
    std::vector<std::string> sous;
    // A folder that cannot be read ends the loop through `ec` or as an empty listing; nothing is
    // thrown.
    for (fs::directory_iterator it(d, fs::directory_options::skip_permission_denied, ec), fin; !ec && it != fin;
         it.increment(ec)) {
        std::string nom = it->path().filename().string();
        if (it->is_directory(ec)) sous.push_back(nom);
        else if (fichier_import(nom)) fichiers.push_back(nom);
    }
    std::sort(sous.begin(), sous.end());
    std::sort(fichiers.begin(), fichiers.end());
    dossiers.insert(dossiers.end(), sous.begin(), sous.end());
    dlg_set_libelle(dlg, IT_DIRLABEL, dossier.c_str());
    // Drops the name chosen in the previous folder, since GetImportFileName joins this label to
    // `dossier`.
    dlg_set_libelle(dlg, IT_TABLENAME, "*.TXT");
    // Counts are set only once the vectors are filled and sorted, because row texts are read from
    // them by index.
    liste_set(dlg, IT_FILELIST, int32_t(fichiers.size()));
    liste_set(dlg, IT_DIRLIST, int32_t(dossiers.size()));
    if (page == 1) FileListBox1Change();
}

void TMainForm::NextBtnClick()
{
    int p = page;
    // Entering the file page, the forward button needs a selected file; PrevBtnClick enables it
    // again on the welcome page, which needs none.
    if (p == 0) dlg_enable_item(dlg, IT_NEXT, liste_get_nb_select(dlg, IT_FILELIST) > 0);
    if (p == 2) {
        std::string type;
        try {
            type = GetAliasDatabaseType(etat.AliasName);
        } catch (const EDatabaseError& x) {
            dlg_alerte2(ctx_, import_texte(ctx_, TXT_TITRE).c_str(), x.what(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
            // Returns before page_montrer, so the user stays on the page and can pick another
            // alias.
            return;
        }
        bool serveur = type != "STANDARD";
        // A type other than "STANDARD" leaves only the fourth mode. The strict bound covers items
        // 63 to 65, and they are enabled again if the user comes back and picks a standard alias.
        for (int32_t r = IT_RADIO1; r < IT_RADIO4; ++r) dlg_enable_item(dlg, r, !serveur);
        dlg_enable_item(dlg, IT_RADIO4, 1);
        if (serveur) dlg_set_choix(dlg, IT_RADIO1, IT_RADIO4, IT_RADIO4);
    }
    page_montrer(p + 1);
    suivant_preparer();
}

void TMainForm::PrevBtnClick()
{
    if (page == 0) return;
    page_montrer(page - 1);
    suivant_preparer();
    if (page == 0) dlg_enable_item(dlg, IT_NEXT, 1);
}

void TMainForm::ImportBtnClick()
{
    int32_t choix = dlg_get_choix(dlg, IT_RADIO1, IT_RADIO4);
    // Items 63 to 66 give modes 0 to 3; no choice falls back to 2. For attribute sets, mode 0
    // skips those already in the dictionary and mode 1 those absent from it.
    etat.ImportMode = uint8_t(choix >= IT_RADIO1 && choix <= IT_RADIO4 ? choix - IT_RADIO1 : 2);
    meter = std::make_unique<TFrmMeter>(ctx_, dlg, &ProgressCount, &etat.TableCount);
    /* The form stays disabled once the import has started. */
    for (int32_t item : {IT_NEXT, IT_PREV, IT_HELP, IT_CANCEL}) dlg_enable_item(dlg, item, 0);
    etat.fichier = GetImportFileName();
    // The run reports through this pointer, so the window must exist before RunImport starts.
    etat.ecran = meter.get();
    RunImport(etat);
}

void TMainForm::CancelBtnClick()
{
    int r = dlg_alerte2(ctx_, import_texte(ctx_, TXT_TITRE).c_str(), import_texte(ctx_, TXT_QUITTER).c_str(),
                        ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_NON);
    // Only an explicit yes closes the wizard; no and cancel both leave it as it was.
    if (r == REP_OUI) dlg_terminer(dlg);
}

void TMainForm::HelpBtnClick()
{
    std::error_code ec;
    std::string aide = AddBackslash(fs::current_path(ec).string()) + "qor.hlp#" + std::to_string(AIDES[page]);
    shell_ouvrir(aide.c_str());
}

void TMainForm::FileListBox1Change()
{
    // Searching from -1 finds the first selected row; a negative answer means none.
    int32_t ligne = liste_get_suivant(dlg, IT_FILELIST, -1);
    bool choisi = ligne >= 0 && size_t(ligne) < fichiers.size();
    if (choisi) dlg_set_libelle(dlg, IT_TABLENAME, fichiers[size_t(ligne)].c_str());
    // On the other pages the forward button does not depend on the file list.
    if (page == 1) dlg_enable_item(dlg, IT_NEXT, choisi);
}

void TMainForm::bdeAliasListChange() { etat.AliasName = choisi(dlg, IT_ALIASLIST, noms_alias); }

void TMainForm::bdeDictionaryListChange() { etat.DictionaryName = choisi(dlg, IT_DICTLIST, noms_dictionnaires); }

// The file name is read back from the label that FileListBox1Change fills: folder "/data" and
// label "A.TXT" give "/data/A.TXT".
std::string TMainForm::GetImportFileName() const { return AddBackslash(dossier) + dlg_libelle(dlg, IT_TABLENAME); }
