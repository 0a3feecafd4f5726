// CInnerEdit: the edit field that opens over an object for typing its value in place. It
// tells its page view by posted commands: Enter commits, Tab and Shift+Tab commit and move on,
// Escape and the loss of the focus discard. Its object deletes itself with its window.
#pragma once

#include "platform/ui/Edit.h"

class CKorvolibView;

class CInnerEdit : public CEdit
{
public:
    // The commands posted to the parent view.
    static constexpr UINT kApply = 20;
    static constexpr UINT kNext = 21;
    static constexpr UINT kPrevious = 22;
    static constexpr UINT kCancel = 23;

    // Set once the field asked its view to end the entry, or the view began to end it: no
    // further command is posted.
    BOOL m_bClosing = FALSE;

protected:
    void PostNcDestroy() override;
    void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags);
    void OnKeyUp(UINT nChar, UINT repeatCount, UINT flags);
    void OnChar(UINT nChar, UINT repeatCount, UINT flags);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    DECLARE_MESSAGE_MAP()

private:
    void PostToParent(UINT command);
};

// The one view of the program with an open in-place entry, null when none has.
CKorvolibView* GetInPlaceEditOwner();
void SetInPlaceEditOwner(CKorvolibView* view);
