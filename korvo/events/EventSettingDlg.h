// CEventSettingDlg: the project's event definitions. The dialog works on copies of the
// document's two lists (the definitions, and the deleted ones that a project bound to the
// configuration database keeps for their names and numbers) and hands both over on OK;
// Cancel frees the copies. Export and import go through the gateway of EventSettingLink.
#pragma once

#include "korvo/model/LongOrFloat.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CErrorMessage;
class CListBox;
class CPMaker;

class CEventSettingDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 612;
    static constexpr UINT kHelpId = 1113;

    // Copies both lists; `events` and `deletedEvents` are the document's, which OK replaces.
    CEventSettingDlg(CWnd* parent, CObArray& events, CObArray& deletedEvents);
    // Frees the copies that were not handed over.
    ~CEventSettingDlg() override;
    CEventSettingDlg(const CEventSettingDlg&) = delete;
    CEventSettingDlg& operator=(const CEventSettingDlg&) = delete;

    // The working lists (list 1: the definitions; list 2: the deleted ones).
    const CObArray& GetDefinitions() const { return m_list1; }
    const CObArray& GetDeletedDefinitions() const { return m_list2; }
    // The definition shown, or null.
    CErrorMessage* GetCurrent() const { return m_pCurrent; }

    // A limit of number type `from` in type `to` (0 short, 1 long, 2 float; a short or a long
    // is kept as a long): out of range it takes the nearest end, a float that is not a number
    // becomes 0. Other types leave it as it is.
    static LongOrFloat ConvertLimit(LongOrFloat value, int from, int to);
    // A limit as the dialog shows it in the number type, and read back from a text: FALSE,
    // with the value unchanged, when the text holds no number of the type (a short out of its
    // range holds none).
    static CString FormatLimit(LongOrFloat value, int type);
    static BOOL ParseLimit(const char* text, LongOrFloat& value, int type);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    // The variable chooser over the project's variables, opened on `initial`; null on Cancel.
    virtual CPMaker* ChooseVariable(const CString& initial);
    // The one-line entry with the title of `titleId`; FALSE on Cancel or an empty name.
    virtual BOOL AskName(CString& name, UINT titleId);

private:
    CListBox* EventList() const;
    CListBox* GroupList() const;
    // Fills list 3135 from list 1 and selects the line `select` (clamped; none when empty).
    void FillList(int select);
    void Select(int index);
    // Algorithm of showing: resolves the variable once per selection, then fills the controls.
    void Resolve();
    void Show();
    void ShowEmpty();
    void ShowProgramOptions();
    void Store();
    void StoreProgramText();
    void ReadEventNumber();
    int FindByName(const CObArray& list, const CString& name) const;
    BOOL IsDatabaseMode() const { return m_databaseMode; }

    void OnNew();
    void OnRename();
    void OnDelete();
    void OnChooseVariable();
    void OnBrowseProgram();
    void OnBrowseSound(int editId);
    void OnImport();
    void OnExport();
    // A placeholder of the definition's name and numbers for list 2.
    static CErrorMessage* MakePlaceholder(const CErrorMessage& definition);
    static BOOL HasNumber(const CErrorMessage& definition);
    static void FreeList(CObArray& list);
    void Message(UINT id, UINT type = 0);
    int Question(UINT id, const CString& name);

    CObArray& m_documentEvents;
    CObArray& m_documentDeleted;
    CObArray m_list1;
    CObArray m_list2;
    CErrorMessage* m_pCurrent = nullptr;
    int m_nCurrent = -1;
    CPMaker* m_pVariable = nullptr;
    BOOL m_bResolved = FALSE;
    BOOL m_databaseMode = FALSE;
    // Set while the dialog writes its own controls (their notifications are not the user's).
    bool m_quiet = false;
};
