// CRichEditView: a view whose window is a rich edit control (CRichEditCtrl), with the edit
// commands, the find and replace dialog and its settings (one per process, so that the last
// search serves every rich edit view), and a context menu the view supplies. CRichEditDoc is
// the document such views are made with.
#pragma once

#include "platform/ui/Document.h"
#include "platform/ui/FindReplaceDialog.h"
#include "platform/ui/RichEditCtrl.h"
#include "platform/ui/View.h"

class CCmdUI;

class CRichEditDoc : public CDocument
{
    DECLARE_DYNCREATE(CRichEditDoc)
public:
    CRichEditDoc() = default;
};

class CRichEditView : public CView
{
    DECLARE_DYNCREATE(CRichEditView)
public:
    // What the find dialog last searched for, one per process.
    struct FindSettings
    {
        CFindReplaceDialog* dialog = nullptr;
        CString find;
        CString replace;
        BOOL matchCase = FALSE;
        BOOL wholeWord = FALSE;
        BOOL down = TRUE;
        BOOL findOnly = TRUE;
    };
    static FindSettings& LastFind();

    CRichEditView();

    // The control is the view's own window.
    CRichEditCtrl& GetRichEditCtrl() const;

    // Searches from the selection in the direction given; a hit is selected. FALSE when none.
    BOOL FindText(LPCSTR text, BOOL matchCase = TRUE, BOOL wholeWord = TRUE, BOOL down = TRUE);

    // ---- Overridables ----
    void OnDraw(CDC* dc) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    // A search found nothing: a beep.
    virtual void OnTextNotFound(LPCSTR text);
    virtual void OnFindNext(LPCSTR text, BOOL down, BOOL matchCase, BOOL wholeWord);
    virtual void OnReplaceSel(LPCSTR find, BOOL down, BOOL matchCase, BOOL wholeWord, LPCSTR replace);
    virtual void OnReplaceAll(LPCSTR find, LPCSTR replace, BOOL matchCase, BOOL wholeWord);
    // The menu the view shows on WM_CONTEXTMENU (destroyed after); null for none.
    virtual HMENU GetContextMenu(WORD selectionType, CHARRANGE* selection);

    CHARFORMAT m_charformat{};
    PARAFORMAT m_paraformat{};

    // ---- Message handlers ----
    void OnPaint();
    void OnContextMenu(CWnd* window, CPoint point);
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditClear();
    void OnEditUndo();
    void OnEditSelectAll();
    void OnEditFind();
    void OnEditReplace();
    void OnEditRepeat();
    void OnUpdateNeedSel(CCmdUI* cmdUI);
    void OnUpdateEditPaste(CCmdUI* cmdUI);
    void OnUpdateEditUndo(CCmdUI* cmdUI);
    void OnUpdateNeedFind(CCmdUI* cmdUI);
    LRESULT OnFindReplaceCmd(WPARAM wParam, LPARAM lParam);

protected:
    void OpenFindDialog(BOOL findOnly);

private:
    mutable CRichEditCtrl m_control;

    DECLARE_MESSAGE_MAP()
};
