// The script editor's options: kept in the registry key SOFTWARE\HALM\Korvo\MathEditor under
// HKEY_LOCAL_MACHINE (14 numbers and the font name), loaded when the editor opens and written
// when it closes, when the options sheet is confirmed and when a font is chosen; and the options
// sheet with its editor and tabs pages.
#pragma once

#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"

struct EditorOptions
{
    static constexpr const char* kKey = "SOFTWARE\\HALM\\Korvo\\MathEditor";
    static constexpr int kMaxSize = 64;
    static constexpr int kMaxContextLines = 100;

    DWORD savePrompt = 1;
    DWORD topMost = 0;
    DWORD maximized = 0;
    RECT window{0, 0, 0, 0};
    DWORD tabSize = 2;
    DWORD indentSize = 2;
    DWORD insertSpaces = 1;
    DWORD autoIndent = 1;
    DWORD brackets = 0;
    DWORD contextLines = 50;
    // Twips.
    DWORD fontSize = 200;
    CString fontName = "Courier";

    // Defaults, then what the registry holds. Values the sheet would never store are brought
    // into its ranges, so a zero size never reaches the indentation.
    void Load();
    // Creates the key when needed; nothing is written when it cannot be opened.
    void Save() const;
    void Clamp();
};

// The editor page: the save question and the topmost window.
class CEditorOptionsEditorPage : public CPropertyPage
{
    DECLARE_DYNAMIC(CEditorOptionsEditorPage)
public:
    explicit CEditorOptionsEditorPage(EditorOptions& options);

protected:
    BOOL OnInitDialog() override;
    void OnSavePrompt();
    void OnTopMost();
    void Show();
    DECLARE_MESSAGE_MAP()

private:
    EditorOptions& m_options;
};

// The tabs page: blanks or tabs, auto indent, braces, the sizes and the bracket search.
class CEditorOptionsTabsPage : public CPropertyPage
{
    DECLARE_DYNAMIC(CEditorOptionsTabsPage)
public:
    explicit CEditorOptionsTabsPage(EditorOptions& options);

protected:
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void Show();
    // A number field's text into its value: a non-number leaves it, 0 is 1, above max is max.
    void TakeField(UINT id, DWORD& value, DWORD maximum);
    DECLARE_MESSAGE_MAP()

private:
    EditorOptions& m_options;
};

// The sheet over a copy of the options; the caller takes them on IDOK.
class CEditorOptionsSheet : public CPropertySheet
{
    DECLARE_DYNAMIC(CEditorOptionsSheet)
public:
    CEditorOptionsSheet(const EditorOptions& options, CWnd* parent);
    EditorOptions m_options;

protected:
    BOOL OnInitDialog() override;

private:
    CEditorOptionsEditorPage m_editorPage;
    CEditorOptionsTabsPage m_tabsPage;
};
