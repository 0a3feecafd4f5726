// CItemList: the choice of one item of the graphic libraries: a list of libraries and a list
// of the chosen library's items. Button 8 is the caller's second way out.
#pragma once

#include "platform/base/Array.h"
#include "platform/ui/Dialog.h"

class CItemList : public CDialog
{
public:
    // The last choice preselects; -1 or an index past the end selects the first entry.
    CItemList(CWnd* frame, CObArray* libraries, int lastLibrary, int lastItem);
    ~CItemList() override;
    CItemList(const CItemList&) = delete;
    CItemList& operator=(const CItemList&) = delete;

    // The command id of the second way out; DoModal returns it.
    static constexpr UINT kOtherButton = 8;
    static constexpr UINT kHelpId = 1105;

    CObArray* m_pLibraries = nullptr;
    BOOL m_bFillLibraries = TRUE;
    BOOL m_bFillItems = TRUE;
    CWordArray* m_pChosenLibraries = nullptr; // owned
    CWordArray* m_pChosenItems = nullptr;     // owned
    int m_nLibrary = -1;
    int m_nItem = -1;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void FillLists();
};
