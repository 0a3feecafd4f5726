// CServerSetupDlg: the engineer's list of communication servers (data servers, DDE servers and
// OPC servers) with their kinds and connection variants. The dialog works on copies; OK
// writes the whole list into the registry at once and replaces the program's list.
#pragma once

#include "platform/base/Types.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CNetTreeItem;
class CServerList;
class SysDescription;

class CServerSetupDlg : public CDialog
{
public:
    // The help topic is the one of the command that opens the dialog, not its template's.
    static constexpr UINT kHelpId = 1153;

    // programList: the program's list of server descriptions, replaced on OK.
    CServerSetupDlg(CWnd* parent, CServerList& programList);
    ~CServerSetupDlg() override;
    CServerSetupDlg(const CServerSetupDlg&) = delete;
    CServerSetupDlg& operator=(const CServerSetupDlg&) = delete;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The dialog's copies, in list order, and the one shown (null: none).
    int GetDescriptionCount() const { return static_cast<int>(m_descriptions.size()); }
    SysDescription* GetDescriptionAt(int index) const { return m_descriptions[static_cast<size_t>(index)]; }
    SysDescription* GetCurrentDescription() const { return m_description; }
    int GetCurrentVariantIndex() const { return m_variant; }

    // Puts the descriptions in place of every server of the registry, in one save; the error.
    static LONG WriteServerList(const std::vector<SysDescription*>& descriptions);

    // The name rules of add and rename: 0 for a name that may be taken, else the message.
    UINT CheckNewName(const CString& name) const;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The one-line entry of a name (add: empty at first, rename: the current name); FALSE when
    // the user cancelled.
    virtual BOOL AskName(CString& name);
    virtual void ShowMessage(const CString& text, UINT type);

private:
    void ShowDescription();
    void ShowVariant();
    void TakeBack();
    void TakeBackVariant();
    void SelectEntry(int index);
    void MoveToVariant(int index);
    void OnAdd();
    void OnRename();
    void OnDelete();
    void OnBrowse();
    void EnableItem(int id, BOOL enable);
    int KindOfButtons();

    CServerList& m_programList;
    std::vector<SysDescription*> m_descriptions; // owned until OK
    int m_current = -1;
    SysDescription* m_description = nullptr;
    int m_variant = 0;
    // The OPC server browse tree, kept from one browse to the next.
    CNetTreeItem* m_browseTree = nullptr;
};
