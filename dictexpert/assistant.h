/*
** dictexpert/assistant.h  --  the wizard's two windows: the main form and the progress window
**
** `TMainForm` walks the user through four pages (welcome, the import file,
** the dictionary and alias, the reconcile mode) and starts the import;
** `TFrmMeter` shows its steps and ends the program when the user confirms
** the result.  Both are dialogs of the GUI layer, built from the program's
** templates, so that the tests drive them headless like a user would.
**
** Interface:  TMainForm, TFrmMeter, AddBackslash, DLG_* item numbers
*/
#pragma once

#include "dictexpert/import.h"
#include "platform/base/gui/gui_types.h"

#include <memory>
#include <string>
#include <vector>

/* Dialogs and items of the program's templates. */
enum : int32_t {
    DLG_MAIN = 100, DLG_METER = 200, DLG_LOGIN = 300,
    IT_NEXT = 10, IT_PREV = 11, IT_HELP = 12, IT_CANCEL = 13,
    IT_TABLENAME = 33, IT_FILELIST = 34, IT_DIRLABEL = 36, IT_DIRLIST = 37, IT_FILTER = 39, IT_DRIVE = 41,
    IT_DRDEFAULT = 54, IT_DICTLIST = 55, IT_ALIASLIST = 57, IT_RADIO1 = 63, IT_RADIO4 = 66,
    IT_ACTION = 10, IT_NAME = 11, IT_METER = 12, IT_ANIMATION = 13, IT_OK = 1,
    ANIMATION_METER = 2000,     /* the progress window's clip (bitmap) */
};

/* The directory with a slash after it, unless it ends with one already. */
std::string AddBackslash(const std::string& dossier);

class TFrmMeter : public import_ecran {
public:
    TFrmMeter(contexte_module* ctx, fenetre proprietaire, int32_t* ProgressCount, const int32_t* TableCount);
    ~TFrmMeter() override;

    void ShowProgress(int step, const std::string& name) override;
    void erreur(const std::string& message) override;
    std::string connexion(const std::string& alias, std::string& utilisateur) override;

    void FormCreate();
    void FormDestroy();
    void FormClose();
    void OKBtnClick();
    void SetAnimationStopped(bool valeur);
    /* Opens and plays the clip in the window; closes it (nothing once closed). */
    void StartAnimation();
    void StopAnimation();

    fenetre dlg = 0;
    bool animation_arretee = false;
    int32_t maximum = 100, position = 0;

private:
    contexte_module* ctx_;
    fenetre proprietaire_;
    int32_t* ProgressCount_;
    const int32_t* TableCount_;
};

class TMainForm {
public:
    explicit TMainForm(contexte_module* ctx);
    ~TMainForm();
    /* Runs the wizard until the program ends; answers the program's exit status. */
    int executer();

    void FormCreate();
    void NextBtnClick();
    void PrevBtnClick();
    void ImportBtnClick();
    void CancelBtnClick();
    void HelpBtnClick();
    void FileListBox1Change();
    void bdeAliasListChange();
    void bdeDictionaryListChange();
    std::string GetImportFileName() const;

    /* The folder the file lists show; its files and sub-folders. */
    void dossier_changer(const std::string& dossier);

    fenetre dlg = 0;
    int page = 0;
    std::string hint_suivant;
    std::string dossier;
    std::vector<std::string> fichiers, dossiers;
    std::vector<std::string> noms_alias, noms_dictionnaires;
    import_etat etat;
    int32_t ProgressCount = 0;
    std::unique_ptr<TFrmMeter> meter;

private:
    contexte_module* ctx_;
    void page_montrer(int p);
    void suivant_preparer();
};
