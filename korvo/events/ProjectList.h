// CProjectList: the project list of the recipe catalogue, a name for each project file. In mode
// 0 it edits the list it is given (a copy that its opener installs after OK); in modes 1 and 2
// it chooses a project to open or to save under, optionally with a variant of the recipe list
// whose data file then goes with it.
#pragma once

#include "platform/base/Array.h"
#include "platform/ui/Dialog.h"

class CProjectList : public CDialog
{
public:
    static constexpr int kEditMode = 0;
    static constexpr int kChooseMode = 1;
    static constexpr int kSaveMode = 2;

    CProjectList(CWnd* parent, CObArray& projects, CObArray& recipes, int currentProject, int mode);

    // The running index of the main window's current variant, which the variant choice starts on.
    int m_nCurrentVariant = -1;

    // After OK: the selected project (-1 when the list is empty), and whether a variant was
    // chosen, with its running index.
    int m_nSelected = -1;
    BOOL m_bVariantChosen = FALSE;
    int m_nVariantIndex = -1;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Fill();
    void Select(int index);
    void Enable();
    BOOL CanEnd() const;
    bool IsNameTaken(const CString& name, int except) const;
    void NewProject();
    void EditProject();
    void DeleteProject();
    void ChooseVariant();
    void End();

    CObArray& m_projects;
    CObArray& m_recipes;
    int m_nMode;
};
