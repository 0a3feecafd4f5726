// CPageList: the list of the project's pages, for choosing the pages to open and for making,
// deleting, copying, pasting and editing pages. Until the first change it only reads the
// project's lists; the first change clones the page list and the removed-page list, and all
// further work is on the clones, which the caller installs after OK or Close (or drops after
// Cancel). Each page's template value changes are collected by page name for the caller to
// apply to the objects that refer to the template's values.
#pragma once

#include "korvo/events/PagePro.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

#include <map>
#include <string>
#include <vector>

class COnePage;

// What the page list asks of the project it lists.
class PageListDocument
{
public:
    virtual ~PageListDocument() = default;
    // The pages (COnePage, owned by the project) and the pages removed from a project of the
    // configuration repository that still exist there.
    virtual CObArray& GetPages() = 0;
    virtual CObArray& GetRemovedPages() = 0;
    // The project was loaded from the configuration repository.
    virtual BOOL IsRepositoryProject() = 0;
    // FALSE while the loaded version allows no changes of the project.
    virtual BOOL AllowsChanges() = 0;
    // Pasted items: their objects' fonts and bitmaps are renumbered from the slot header just
    // read to the application's tables.
    virtual void RemapFontsAndBitmaps(const CObArray& items) = 0;
    // The page indexes the object search results name are no longer valid.
    virtual void ClearFindResults() {}
    // The registered clipboard format of whole pages; 0 while there is none.
    virtual UINT GetPageFormat() = 0;
};

// The changes of one page's template values, in the order they were made.
struct PageChangeLists
{
    // For each deleted value its index, for each added value -1.
    std::vector<LONG> valueChanges;
    // For each rename the old and then the new text.
    std::vector<CString> valueRenames;
};
using PageChangeMap = std::map<std::string, PageChangeLists>;

class CPageList : public CDialog
{
public:
    // The deletion mark of a removed page: its repository object is deleted at the next save.
    static constexpr BYTE kDeletionMark = 0x40;

    // A maximum of 0 returns every chosen page.
    CPageList(CWnd* parent, PageListDocument* document, BOOL viewOnly, int maxPages, BOOL hideTemplates);
    // Frees the working copies nobody took, and the change lists.
    ~CPageList() override;
    CPageList(const CPageList&) = delete;
    CPageList& operator=(const CPageList&) = delete;

    // The page chosen first (else the first item).
    CString m_strPreselect;

    // ---- Results ----
    // The chosen page indexes, in list order.
    std::vector<int> m_chosen;
    BOOL m_bPropertiesChanged = FALSE;
    BOOL m_bDeleted = FALSE;
    BOOL m_bAdded = FALSE;
    BOOL m_bPasted = FALSE;
    BOOL m_bPageSetChanged = FALSE;
    BOOL m_bCopiesMade = FALSE;
    // The working copies (owned by the dialog until taken) and the change lists by page name.
    CObArray m_copies;
    CObArray m_removedCopies;
    PageChangeMap m_changeLists;
    // Hands the working copies to the caller, who owns them then.
    void TakeCopies(CObArray& pages, CObArray& removedPages);

    // The lists the dialog shows: the project's until the first change, then the copies.
    CObArray& Pages();
    CObArray& RemovedPages();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);
    // Runs the properties sheet; IDOK or IDCANCEL.
    virtual INT_PTR RunSheet(CPagePro& sheet);
    // Asks the name of a pasted page (starting with its own); FALSE: the page is dropped.
    virtual BOOL AskPageName(CString& name);
    DECLARE_MESSAGE_MAP()

private:
    void FillList(const std::vector<const COnePage*>& select);
    void EnableButtons();
    BOOL ClipboardHasPages();
    // Clones both lists on the first change; FALSE (after its message) when a page cannot be
    // cloned, and nothing changes then.
    BOOL MakeCopies();
    std::vector<int> SelectedPages();
    int FindPage(const char* name, const COnePage* except = nullptr);
    // Takes the removed page of that name out of the removed list; null when there is none.
    COnePage* TakeRemovedPage(const char* name);
    void AddMarkerPage(const CString& name, LONG id);
    void OnChooseOk();
    void OnEnd(int result);
    void OnNewPage();
    void OnDeletePages();
    void OnProperties();
    void OnCopyPages();
    void OnPastePages();
    void PastePages(CObArray& pasted);

    PageListDocument* m_pDocument;
    BOOL m_bViewOnly;
    int m_nMaxPages;
    BOOL m_bHideTemplates;
    // A repository project whose version allows no changes: the editing buttons stay off.
    BOOL m_bLocked = FALSE;
    UINT_PTR m_nTimer = 0;
};
