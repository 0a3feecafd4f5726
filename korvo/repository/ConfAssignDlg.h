// CConfAssignDlg: the dialog in which the engineer decides which computers run which
// applications, which registry objects each application uses and in which order, the groups
// and their members and the project's script modules. It edits a copy of the project's
// configuration registry, shown in two trees (the left one edits, the right one offers), and
// hands the copy to the project on Save; Cancel throws the copy away. From the same dialog the
// engineer writes a project of its own for every application on every computer.
//
// The opening, the views and Save are in ConfAssignDlg.cpp, the operations of the buttons and
// keys in ConfAssignOperations.cpp, new, deleted and renamed things with the recycle bins in
// ConfAssignNames.cpp, the per-computer projects in ConfAssignGenerate.cpp.
#pragma once

#include "korvo/repository/ConfAssignProject.h"

#include "platform/base/Array.h"
#include "platform/base/Map.h"
#include "platform/base/String.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"

#include <memory>

class CConfGroup;
class CConfMathObject;
class CDbsAppConfProp;
class CDbsConfObject;
class CProgres2Dlg;
class CProgresDlg;
class CTypeObject;

class CConfAssignDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 4031;
    static constexpr UINT kBitmapId = 4030;
    static constexpr int kLeftTreeId = 3148;
    static constexpr int kRightTreeId = 3149;
    static constexpr int kCommentId = 3150;
    static constexpr int kViewId = 3151;
    static constexpr int kGenerateId = 3057;
    static constexpr int kSaveId = 3160;
    static constexpr int kNewId = 3167;
    static constexpr int kDeleteId = 3169;
    static constexpr int kRenameId = 3170;

    // Texts of the language library.
    static constexpr UINT kBadComputerNameId = 30535;
    static constexpr UINT kNewComputerCaptionId = 30536;
    static constexpr UINT kNewComputerPromptId = 30537;
    static constexpr UINT kNewApplicationCaptionId = 30538;
    static constexpr UINT kNewApplicationPromptId = 30539;
    static constexpr UINT kNewGroupPromptId = 30540;
    static constexpr UINT kNewGroupCaptionId = 30541;
    static constexpr UINT kNewMathCaptionId = 30542;
    static constexpr UINT kNewMathPromptId = 30543;
    static constexpr UINT kMathExistsId = 30544;
    static constexpr UINT kRestoreMathId = 30545;
    static constexpr UINT kRenameMathToBinnedId = 30546;
    static constexpr UINT kGroupExistsId = 30548;
    static constexpr UINT kApplicationExistsId = 30549;
    static constexpr UINT kComputerExistsId = 30550;
    static constexpr UINT kRestoreGroupId = 30551;
    static constexpr UINT kRenameGroupToBinnedId = 30552;
    static constexpr UINT kKeepMathInBinId = 30529;
    static constexpr UINT kStationsUseComputerId = 30622;
    static constexpr UINT kFolderFailedId = 30626;
    static constexpr UINT kIncompleteEntryId = 30020;
    static constexpr UINT kChooseFolderId = 30496;
    static constexpr UINT kViewNamesId = 30613;

    // The kind of a tree item, which is also its image.
    enum Kind : BYTE
    {
        kProject = 0,
        kFreeComputer = 1,
        kComputer = 2,
        kApplication = 3,
        kGroupsRoot = 4,
        kGroup = 5,
        kScreen = 6,
        kMath = 7,
        kEvent = 8,
        kTag = 9,
        kMathsRoot = 10,
        kNoKind = 0xFF
    };
    enum View : int
    {
        kComputersView = 0,
        kGroupsView = 1,
        kMathsView = 2
    };

    // `programFolder` is where the folder chooser of the per-computer projects starts.
    CConfAssignDlg(ConfAssignProject& project, const CString& programFolder, CWnd* parent = nullptr);
    ~CConfAssignDlg() override;
    CConfAssignDlg(const CConfAssignDlg&) = delete;
    CConfAssignDlg& operator=(const CConfAssignDlg&) = delete;

    // ---- Views and selections ----
    void SetView(int index);
    void OnLeftSelect(HTREEITEM item);
    void OnRightSelect(HTREEITEM item);
    static BYTE KindOfType(BYTE type);

    // ---- Buttons and keys ----
    void OnNew();
    void OnDelete();
    void OnRename();
    void OnSave();
    void OnGenerate();
    // Insert or a double click on the right tree: assigns the right selection.
    void OnRightInsert();
    // Delete on the right tree.
    void OnRightDelete();
    // Alt+Up and Alt+Down on a member of the left tree.
    void MoveMember(BOOL up);
    void OnLeftKey(UINT key, BOOL alt);
    void OnRightKey(UINT key);

    // ---- Names (new, deleted and renamed things) ----
    void NewComputer();
    void NewApplication();
    void NewGroup();
    void NewMath();
    void DeleteGroup();
    void DeleteMath();
    // Whether a label edit of the item may start.
    BOOL CanEditLabel(BOOL rightTree, HTREEITEM item);
    // The end of a label edit with the text typed (null: cancelled); the tree never takes it.
    void EndLabelEdit(BOOL rightTree, HTREEITEM item, const char* text);
    // Changes the computer names the project's stations hold; FALSE (message shown, nothing
    // changed) when the project may not change them.
    BOOL UpdateStationComputer(const CString& oldName, const CString& newName);

    // ---- Per-computer projects ----
    void GenerateAll(const CString& folder);
    void GenerateComputer(const CString& computer, const CString& folder);
    void GenerateApplication(const CString& application, const CString& computer, const CString& folder);
    void GenerateComputerEntries(const CString& computer, const CString& folder);
    // FALSE when nothing was written (no application, a refused name, a folder that cannot be
    // made, the user's No, a failed write).
    BOOL GenerateEntry(const CDbsConfObject& entry, const CString& folder);
    // The project's name as the generated folders take it: the gateway's project name, or for
    // a project from a file that file's name without folder and extension.
    CString GetProjectFolderName();
    // A name may become a folder below the chosen one: not empty, not "." or "..", and
    // without "/", "\" or control characters.
    static BOOL IsFolderNameSafe(const CString& name);

    // ---- What the user is asked (tests answer in their place) ----
    virtual BOOL AskName(CString& text, UINT captionId, UINT promptId);
    virtual BOOL ChooseFolder(CString& folder);

    // ---- The working copy (owned by the dialog until Save hands it over) ----
    CMapStringToPtr m_groups; // CConfGroup*
    CMapStringToPtr m_tags;   // CTypeObject*
    CMapStringToPtr m_events;
    CMapStringToPtr m_maths; // CConfMathObject*
    CMapStringToPtr m_screens;
    CTypedPtrArray<CObArray, CDbsConfObject*> m_entries;
    CTypedPtrArray<CObArray, CDbsAppConfProp*> m_applications;
    CObArray m_mathBin;          // CConfMathObject
    CObArray m_groupBin;         // CConfGroup
    CMapStringToPtr m_computers; // known computers, upper case (a set)

    CString m_connection = "Not connected";
    BOOL m_rightApplications = TRUE;
    BOOL m_rightGroups = TRUE;
    BOOL m_rightMaths = TRUE;
    int m_view = kComputersView;
    CString m_comment;

    BYTE m_leftKind = kNoKind;
    CString m_leftText;
    HTREEITEM m_leftItem = nullptr;
    BYTE m_rightKind = kNoKind;
    CString m_rightText;
    HTREEITEM m_rightItem = nullptr;

    CTreeCtrl m_left;
    CTreeCtrl m_right;
    CComboBox m_viewBox;

    // The computer of the entry being written.
    CString m_currentComputer;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnLeftSelChanging(NMHDR* header, LRESULT* result);
    void OnRightSelChanging(NMHDR* header, LRESULT* result);
    void OnRightSetFocus(NMHDR* header, LRESULT* result);
    void OnRightDblClk(NMHDR* header, LRESULT* result);
    void OnLeftDblClk(NMHDR* header, LRESULT* result);
    void OnLeftKeyDown(NMHDR* header, LRESULT* result);
    void OnRightKeyDown(NMHDR* header, LRESULT* result);
    void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
    void OnEndLabelEdit(NMHDR* header, LRESULT* result);
    void OnViewChange();
    void OnCommentChange();
    void OnGenerateClicked() { OnGenerate(); }
    void OnSaveClicked() { OnSave(); }
    void OnNewClicked() { OnNew(); }
    void OnDeleteClicked() { OnDelete(); }
    void OnRenameClicked() { OnRename(); }
    DECLARE_MESSAGE_MAP()

private:
    friend struct ConfAssignGeneration;

    // ---- Opening and Save ----
    void CopyRegistry();
    void DeleteWorkingCopy();
    CMapStringToPtr* MapOf(BYTE type);
    CTypeObject* FindCopy(BYTE type, const CString& name);

    // ---- Views ----
    void BuildComputersView();
    void BuildGroupsView();
    void BuildMathsView();
    void FillComputerList();
    void FillApplicationList();
    void FillObjectList();
    void AfterRightFill();
    void AddMemberItems(HTREEITEM parent, const CTypedPtrArray<CObArray, CTypeObject*>& list);
    void UpdateButtons();
    void ClearRightSelection();
    void ShowComment();
    HTREEITEM InsertItem(CTreeCtrl& tree, const char* text, BYTE kind, HTREEITEM parent, DWORD_PTR data);
    BYTE KindOf(const CTreeCtrl& tree, HTREEITEM item) const;
    void SortObjectList();
    void SortByPosition(HTREEITEM parent);
    HTREEITEM FindChild(CTreeCtrl& tree, HTREEITEM parent, const CString& text, BYTE kind = kNoKind) const;
    BOOL EntryUsesComputer(const CString& computer) const;
    CDbsAppConfProp* FindApplication(const CString& name) const;
    CConfGroup* FindGroup(const CString& name) const;

    // ---- Operations ----
    void AssignComputer();
    void AssignApplication();
    void AddObject();
    void RemoveMember();
    void DeleteComputer(const CString& computer);
    void DeleteApplication(const CString& application);
    void DeleteComputerEntries(const CString& computer);
    // The list a member item belongs to and the item of that list.
    CTypedPtrArray<CObArray, CTypeObject*>* ListOfParent(HTREEITEM parent);
    BOOL MemberRight() const;
    void Refuse();
    int Message(UINT id, const char* argument, UINT type);
    static BOOL GroupContains(const CConfGroup& group, const CTypeObject* object, int depth = 0);
    void RemoveFirstReference(const CTypeObject* object);

    // ---- Renames ----
    void RenameComputer(BOOL rightTree, HTREEITEM item, CString name);
    void RenameApplication(BOOL rightTree, HTREEITEM item, const CString& name);
    BOOL RenameNamed(HTREEITEM item, const CString& name, BOOL group);
    void AfterRename(BOOL rightTree, HTREEITEM item, const CString& name);

    ConfAssignProject& m_project;
    CString m_programFolder;
    CImageList m_leftImages;
    CImageList m_rightImages;
    BOOL m_copyHandedOver = FALSE;
    std::unique_ptr<CProgresDlg> m_progress;
    std::unique_ptr<CProgres2Dlg> m_progress2;
};
