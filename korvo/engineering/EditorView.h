// CEditorView: the script editor's view: the header-line view with the aids of a program editor
// (Tab and Shift+Tab, block indentation, indentation on Enter, brace alignment, the jump to the
// matching bracket), import and export of text files, the font choice and the caret's line and
// column in the frame's status bar. It loads the project's script text when first shown.
#pragma once

#include "korvo/engineering/HugeEditView.h"

struct EditorOptions;

class CEditorView : public CHugeEditViewColor
{
    DECLARE_DYNCREATE(CEditorView)
public:
    // The largest text the editor takes, in positions.
    static constexpr long kMaxText = 16 * 1024 * 1024;

    CEditorView();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnTextNotFound(LPCSTR text) override;
    HMENU GetContextMenu(WORD selectionType, CHARRANGE* selection) override;

    // Tab and indent size from the frame's options.
    void TakeOptions();
    // Replaces the text by a file's content; FALSE (with its message) when it cannot be read.
    BOOL ImportFile(const CString& path);
    // Writes the text into a file through a copy renamed over it.
    BOOL ExportFile(const CString& path);
    // Moves the caret to the bracket matching the one at or before it.
    void MatchBracket();
    void ShowPosition();

    int m_nTabSize = 2;
    int m_nIndentSize = 2;
    int m_pendingIndent = 0;
    bool m_pendingShift = false;
    CString m_lastImportPath;
    CString m_positionFormat;

    // ---- Message handlers ----
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    // The first file dropped is imported.
    LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
    void OnImport();
    void OnExport();
    void OnUpdateSaveToProject(CCmdUI* cmdUI);
    void OnMatchBracket();
    void OnFormatFont();
    void OnEditCut();
    void OnEditPaste();
    void OnEditCopy();
    void OnEditReplace();
    void OnEditUndo();
    void OnEditSelectAll();
    void OnUpdateEditPaste(CCmdUI* cmdUI);

protected:
    const EditorOptions* Options() const;
    void HandleTab(UINT repeat);
    void ApplyBlockIndent();
    void HandleEnter();
    void AlignBrace(UINT ch);
    // Leading tabs and blanks of the line up to `limit` as columns (tab size per tab).
    int IndentOf(long lineStart, long limit) const;
    void TypeBlanks(int count);
    void Refresh();

    DECLARE_MESSAGE_MAP()
};
