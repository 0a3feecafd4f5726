// CJoinDlg: a library item on a page, shown at its own size on a working copy; a double click
// on one of its objects joins the object to process variables (a dynamic object, for a user
// who may edit pages) or edits its properties, a right click chooses among stacked objects.
#pragma once

#include "platform/base/Array.h"
#include "platform/ui/Dialog.h"

class COneItem;
class COnePage;
class CKisRect;

class CJoinDlg : public CDialog
{
public:
    // `item` is the caller's working copy, which the caller keeps and copies back after OK.
    CJoinDlg(CWnd* parent, COnePage* page, COneItem* item);

    // Where the item is drawn in the client area, and the room kept right of it and between
    // it and the buttons.
    static constexpr int kOrigin = 10;
    static constexpr int kGap = 20;

    // The objects under a client point (indexes into the item), in the item's order.
    void CollectHits(POINT client);
    // Among m_hits, the object of the smallest measure (a line: the sum of its extents times
    // its pen width; any other: its area); the first of equal measures; -1 without hits.
    int SmallestHit();
    // What a double click on the object does; `joinFlag` goes to its join dialog.
    void HandleObject(int index, int joinFlag);

    COnePage* m_pPage;
    COneItem* m_pItem;
    BOOL m_bPropsChanged = FALSE;
    BOOL m_bLinksChanged = FALSE;
    CWordArray m_hits;

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void Relayout(CKisRect& object);
};

// Lets every library item's property command run the item join dialog, and every object's join
// command the variable join dialog (the main window calls it at start).
void InstallJoinDialogs();
