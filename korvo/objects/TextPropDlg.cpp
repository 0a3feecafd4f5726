// The text object's property dialog.
#include "korvo/objects/detail/TextPropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/PickObjectFont.h"
#include "korvo/objects/detail/TextStyleControls.h"
#include "lang/ids/Objects.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

// Edits a clone of the text, which the dialog owns until its destructor. The rotation is kept
// beside it in m_nStep, because the text itself has no such field: it lives in the font's
// escapement. A command goes through OnCommand to TakeRotation, HandleEditDone or HandleClick,
// which change the clone; UpdateControls then shows it, but also adjusts it to fit the rotation
// and the text index.
IMPLEMENT_DYNAMIC(CTextPropDlg, CProperDlg)

namespace
{
constexpr LONG kStepAngle = 450;
// The output precision of fonts drawn as strings, which no escapement turns.
constexpr BYTE kStringPrecision = 1;

// A whole number in the text of an edit field; FALSE when it holds none.
BOOL ReadNumber(CWnd& dialog, int id, long& value)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    const char* start = text;
    char* end = nullptr;
    value = std::strtol(start, &end, 10);
    // strtol leaves end at the start when it finds no digits, so an empty field is refused.
    if (end == start)
        return FALSE;
    while (*end == ' ')
        ++end;
    // Trailing blanks are allowed, other characters are not: "12 " gives 12, "12a" is refused. The
    // value has been written by then, so callers must test the result before using it.
    return *end == '\0' ? TRUE : FALSE;
}
} // namespace

CTextPropDlg::CTextPropDlg(const CText& text, int mode, CWnd* parent)
    : CProperDlg(IDD_TEXT, parent, mode, static_cast<UINT>(text.GetTypeId())),
      m_pText(static_cast<CText*>(text.Clone()))
{
    // The list shows whole steps, so a font turned by 1000 tenths of a degree starts as step 2, 90
    // degrees.
    if (const LOGFONT* font = GetAppLogFont(m_pText->m_nFont))
        m_nStep = CText::RotationStep(font->lfEscapement);
}

CTextPropDlg::~CTextPropDlg()
{
    delete m_pText;
}

CKisRect* CTextPropDlg::GetWorkingCopy()
{
    return m_pText;
}

BOOL CTextPropDlg::OnInitDialog()
{
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_TEXT_ROTATION)))
    {
        // Entries are added in step order, so a list position is the step itself: position 3 reads
        // 135 and stands for an escapement of 1350.
        for (int step = 0; step < kRotationSteps; ++step)
        {
            char entry[16];
            std::snprintf(entry, sizeof entry, "%d", step * 45);
            list->AddString(entry);
        }
    }
    return CProperDlg::OnInitDialog();
}

void CTextPropDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

BOOL CTextPropDlg::FontCannotRotate() const
{
    const LOGFONT* font = GetAppLogFont(m_pText->m_nFont);
    // With no font description to look at, the rotation list stays enabled.
    return font && font->lfOutPrecision == kStringPrecision;
}

void CTextPropDlg::UpdateControls()
{
    CText& text = *m_pText;
    // A rotated text is one line.
    if (m_nStep != 0)
        text.m_nFlags |= CText::kSingleLine;
    // Read after the one-line flag has been forced, so that the style controls show the forced
    // state.
    const BYTE flags = text.m_nFlags;
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_TEXT_ROTATION)))
        list->SetCurSel(m_nStep);
    EnableItem(IDC_TEXT_ROTATION, !FontCannotRotate());
    UpdateTextStyleControls(*this, flags, m_nEditMode);
    const bool indexed = text.m_nTextIndex >= 0;
    CheckDlgButton(IDC_TEXT_INDEX_ON, indexed);
    EnableItem(IDC_TEXT_INDEX, indexed);
    SetDlgItemInt(IDC_TEXT_INDEX, indexed ? static_cast<UINT>(text.m_nTextIndex) : 0, FALSE);
    EnableItem(IDC_CAPTION, !indexed);
    if (indexed)
    {
        // A template switch hands the text over: the field shows which entry.
        char placeholder[16];
        // Index 7 becomes T007. This replaces the clone's text, so the placeholder remains as an
        // ordinary caption when the index is switched off.
        std::snprintf(placeholder, sizeof placeholder, "T%03d", static_cast<int>(text.m_nTextIndex));
        text.m_strText = placeholder;
    }
    SetDlgItemText(IDC_CAPTION, text.m_strText);
    EnableItem(IDC_SINGLE_LINE, m_nStep == 0);
    SetDlgItemInt(IDC_TEXT_MIN_HEIGHT, text.m_nMinHeight, FALSE);
}

void CTextPropDlg::TakeRotation()
{
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_TEXT_ROTATION));
    const int chosen = list ? list->GetCurSel() : -1;
    // A missing list and an empty selection both arrive as a negative number and leave the
    // rotation alone.
    if (chosen < 0 || chosen >= kRotationSteps)
        return;
    m_nStep = chosen;
    if (const LOGFONT* current = GetAppLogFont(m_pText->m_nFont))
    {
        // The turn goes into a copy that is added as a font, and the text takes the new number;
        // the font it had is left as it is for whatever else uses it.
        LOGFONT turned = *current;
        turned.lfEscapement = m_nStep * kStepAngle;
        m_pText->m_nFont = static_cast<WORD>(AddAppFont(turned));
    }
}

BOOL CTextPropDlg::HandleClick(int id)
{
    CText& text = *m_pText;
    BYTE& flags = text.m_nFlags;
    // Style clicks are tried first. They write straight into the clone through the references.
    if (HandleTextStyleClick(*this, id, flags, text.m_crText, text.m_crBackground))
        return TRUE;
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        text.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_TEXT_INDEX_ON:
        // Switching on starts at entry 0; switching off stores -1.
        text.m_nTextIndex = static_cast<SHORT>(text.m_nTextIndex >= 0 ? CText::kNoTextIndex : 0);
        return TRUE;
    case IDC_FONT:
        if (PickObjectFont(this, text.m_nFont, text.m_nFontWidth, text.m_nFontHeight, text.m_rcDesign,
                           text.m_rect, (flags & CText::kFontFollowsLayout) != 0,
                           (flags & CText::kByHeight) != 0))
        {
            if (const LOGFONT* chosen = GetAppLogFont(text.m_nFont))
            {
                LOGFONT turned = *chosen;
                // The dialog's rotation replaces the escapement of the picked font, except that a
                // font drawn as strings gets 0.
                turned.lfEscapement = turned.lfOutPrecision == kStringPrecision ? 0 : m_nStep * kStepAngle;
                text.m_nFont = static_cast<WORD>(AddAppFont(turned));
            }
        }
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CTextPropDlg::HandleEditDone(int id)
{
    CText& text = *m_pText;
    long number = 0;
    switch (id)
    {
    case IDC_CAPTION: {
        CString typed;
        GetDlgItemText(IDC_CAPTION, typed);
        text.m_strText = typed;
        return TRUE;
    }
    case IDC_TEXT_MIN_HEIGHT:
        // Clamped before the cast, which would otherwise turn 300 into 44. A refused entry keeps
        // the old limit.
        if (ReadNumber(*this, id, number))
            text.m_nMinHeight = static_cast<BYTE>(std::clamp<long>(number, 0, kMaxMinHeight));
        return TRUE;
    case IDC_TEXT_INDEX:
        // A negative entry becomes 0, so typing can't switch the index off; only the check box
        // does.
        if (ReadNumber(*this, id, number))
            text.m_nTextIndex = static_cast<SHORT>(std::clamp<long>(number, 0, kMaxTextIndex));
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CTextPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == IDC_TEXT_ROTATION)
    {
        const WORD code = HIWORD(wParam);
        // Leaving the list takes its selection as well as changing it does. Messages that arrive
        // while the controls are being filled are ignored, since they are no choice by the user.
        if ((code == CBN_SELCHANGE || code == CBN_KILLFOCUS) && !IsUpdatingControls())
        {
            TakeRotation();
            ControlsChanged();
        }
        return TRUE;
    }
    const BOOL edit = id == IDC_CAPTION || id == IDC_TEXT_MIN_HEIGHT || id == IDC_TEXT_INDEX;
    return RouteCommand(
        wParam, lParam, edit, [this](int item) { return HandleEditDone(item); },
        [this](int item) { return HandleClick(item); });
}
