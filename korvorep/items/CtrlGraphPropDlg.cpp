// The control chart's settings dialog: the six tabs' controls filled from the working copy and
// their commands applied to it, edits when they lose the focus and only when their text reads
// and keeps the chart's rules (span at least size x step; upper limit not below the lower).
#include "korvorep/items/CtrlGraphPropDlg.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/items/CtrlGraph.h"
#include "korvorep/items/VariableChoice.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>
#include <cstdio>

// Edits a clone of the chart, so the item passed in stays as it was while the dialog runs.
// OnInitDialog builds the pages and splits the output kind into a radio choice and a selector of
// means, ranges or deviations. After that OnCommand applies a control's change to the clone and
// ends in UpdatePage, which fills the shown page from the clone again; a refused entry is thus
// replaced by the stored value without a message. OK joins choice and selector into the output
// kind, Cancel closes without doing so.
const UINT CCtrlGraphPropDlg::kTabs[6] = {IDD_REP_CHART_SAMPLING, IDD_REP_CHART_LIMITS, IDD_REP_CHART_OUTPUT,
                                          IDD_REP_CHART_TEXT,     IDD_REP_CHART_CURVE,  IDD_REP_CHART_AXES};

namespace
{
bool ReadText(CWnd& dialog, int id, CString& text)
{
    // A control that is not there counts as unreadable, so the caller keeps the stored value
    // instead of reading an empty text.
    if (!dialog.GetDlgItem(id))
        return false;
    dialog.GetDlgItemText(id, text);
    return true;
}

bool ReadUnsigned(CWnd& dialog, int id, unsigned& value)
{
    CString text;
    // Reading stops at the first character that does not belong to the number, so "12 x" gives 12.
    // Ranges are left to the callers.
    return ReadText(dialog, id, text) && std::sscanf(text, "%u", &value) == 1;
}

bool ReadFloat(CWnd& dialog, int id, float& value)
{
    CString text;
    return ReadText(dialog, id, text) && std::sscanf(text, "%f", &value) == 1;
}

bool ReadSpan(CWnd& dialog, int id, DWORD& value)
{
    CString text;
    CLocaleTimeSpan span;
    // A negative span is refused here, before the cast to DWORD would turn it into a huge one.
    if (!ReadText(dialog, id, text) || !span.ParseSpan(text, FALSE, TRUE, TRUE, TRUE) || span.GetTotalSeconds() < 0)
        return false;
    value = static_cast<DWORD>(span.GetTotalSeconds());
    return true;
}

CString Number(float value)
{
    CString text;
    // Six significant digits at most, so a float such as 0.1 shows as 0.1 and not with the digits
    // of its binary value.
    text.Format("%g", static_cast<double>(value));
    return text;
}

CString Span(DWORD seconds)
{
    return CLocaleTimeSpan(static_cast<LONGLONG>(seconds)).FormatSpan(FALSE, TRUE, TRUE, FALSE);
}

// The axis font dialogs keep the height within -26..26; a taller font keeps its proportions.
void PickAxisFont(CWnd& dialog, LOGFONT& font, bool turned)
{
    // Taken before the pick overwrites the font, because the width of a font that is too tall is
    // worked out from the earlier proportions.
    const LONG heightBefore = font.lfHeight;
    const LONG widthBefore = font.lfWidth;
    if (!PickFont(&dialog, font))
        return;
    if (font.lfHeight > 26 || font.lfHeight < -26)
    {
        // The sign stays, as GDI reads a positive height as cell height and a negative one as
        // character height. With 20 x 10 before and 40 picked, the font becomes 26 high and 26 *
        // 10 / 20 = 13 wide.
        font.lfHeight = font.lfHeight > 0 ? 26 : -26;
        // A height of 0 before gives no proportion: the width stays as chosen.
        if (heightBefore != 0)
            font.lfWidth = 26 * widthBefore / heightBefore;
    }
    if (turned)
    {
        // In tenths of a degree, so 900 makes the subgroup labels read upwards. It is set after
        // the pick so that the picked font's own angle does not count.
        font.lfEscapement = 900;
        font.lfOrientation = 900;
    }
}
} // namespace

CCtrlGraphPropDlg::CCtrlGraphPropDlg(const CCtrlGraph& item, CWnd* parent)
    : CTabbedDialog(parent), m_pWorking(static_cast<CCtrlGraph*>(item.Clone()))
{
    CCtrlGraph& chart = *m_pWorking;
    // The clone's three fonts are registered and their indices stored, so that the indices match
    // the LOGFONTs the font buttons edit.
    chart.m_pXAxis->m_fontIndex = AddReportFont(&chart.m_pXAxis->m_logFont);
    chart.m_pYAxis->m_fontIndex = AddReportFont(&chart.m_pYAxis->m_logFont);
    chart.m_textFontIndex = AddReportFont(&chart.m_textFont);
    std::vector<std::unique_ptr<CDialogTab>> tabs;
    for (UINT id : kTabs)
        tabs.push_back(std::make_unique<CDialogTab>(id, TRUE));
    SetTabs(std::move(tabs), 3, 0, kStyleOkCancel);
}

CCtrlGraphPropDlg::~CCtrlGraphPropDlg() = default;

LONG CCtrlGraphPropDlg::KindOf(int choice, int selector)
{
    // Choices 0 to 4 exist for means, ranges and deviations and take the kinds 0 to 14; the single
    // values from choice 5 on follow at 15. Choice 2 with selector 1 gives 7, choice 8 gives 18.
    return choice < 5 ? 3 * choice + selector : choice + 10;
}

void CCtrlGraphPropDlg::SplitKind(LONG kind, int& choice, int& selector)
{
    // The inverse of KindOf: 7 / 3 = 2 with remainder 1 gives choice 2 and selector 1.
    if (kind >= 0 && kind <= 14)
    {
        choice = static_cast<int>(kind / 3);
        selector = static_cast<int>(kind % 3);
    }
    else
    {
        // A kind outside the known range is held to a radio button that exists: 18 gives choice 8,
        // 30 gives 13 and -1 gives 5.
        choice = std::clamp(static_cast<int>(kind) - 10, 5, 13);
        selector = 0;
    }
}

BOOL CCtrlGraphPropDlg::OnInitDialog()
{
    // The pages come first, as the later steps work on their controls.
    if (BuildTabPages() == 0)
        return FALSE;
    CDialog::OnInitDialog();
    // Has to precede UpdatePage, which shows m_choice and m_selector and not the output kind
    // itself.
    SplitKind(m_pWorking->m_outputKind, m_choice, m_selector);
    ShowSelectedTab();
    CString caption;
    caption.LoadString(IDS_REP_CHART_CAPTION);
    SetWindowText(caption);
    UpdatePage();
    return TRUE;
}

void CCtrlGraphPropDlg::UpdatePage()
{
    // Without a shown page there is nothing to fill, and the index below would be out of range.
    if (m_shown < 0 || static_cast<std::size_t>(m_shown) >= m_tabs.size())
        return;
    CCtrlGraph& c = *m_pWorking;
    // This helper and the next one pass over a control that does not exist.
    const auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on ? TRUE : FALSE);
    };
    const auto check = [this](int id, LONG on) {
        if (GetDlgItem(id))
            CheckDlgButton(id, on ? 1 : 0);
    };
    switch (m_tabs[static_cast<std::size_t>(m_shown)]->m_id)
    {
    case IDD_REP_CHART_SAMPLING:
        // The group is stored in a WORD but shown signed: the cast to SHORT makes 65535 appear as
        // -1, which OnCommand turns back into 65535.
        SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(c.m_wGroup)), TRUE);
        SetDlgItemText(IDC_REP_CHART_SPAN, Span(c.m_span));
        SetDlgItemText(IDC_REP_CHART_STEP, Span(c.m_step));
        SetDlgItemInt(IDC_REP_CHART_SIZE, static_cast<UINT>(c.m_subgroupSize), FALSE);
        SetDlgItemInt(IDC_REP_CATCH_WINDOW, static_cast<UINT>(c.m_tolerance), FALSE);
        check(IDC_REP_CHART_TRANSPARENT, c.m_transparent);
        // Draw fills no background for a transparent chart, so its colour cannot be picked then.
        enable(IDC_REP_CHART_BK_COLOUR, !c.m_transparent);
        check(IDC_REP_CHART_FRAME, c.m_outline);
        enable(IDC_REP_CHART_FRAME_COLOUR, c.m_outline != 0);
        break;
    case IDD_REP_CHART_LIMITS:
        check(IDC_REP_CHART_GIVEN, c.m_givenValues);
        check(IDC_REP_CHART_SPEC, c.m_specLimits);
        SetDlgItemText(IDC_REP_CHART_TARGET, Number(c.m_targetMean));
        SetDlgItemText(IDC_REP_CHART_SIGMA, Number(c.m_sigma));
        SetDlgItemText(IDC_REP_CHART_UPPER_SPEC, Number(c.m_upperSpec));
        SetDlgItemText(IDC_REP_CHART_LOWER_SPEC, Number(c.m_lowerSpec));
        // The labels are greyed together with their edits. The values stay stored while the box is
        // off and are there again when it is ticked.
        for (int id : {IDC_REP_CHART_TARGET, IDC_REP_CHART_SIGMA, IDC_REP_CHART_TARGET_LABEL,
                       IDC_REP_CHART_SIGMA_LABEL})
            enable(id, c.m_givenValues != 0);
        for (int id : {IDC_REP_CHART_UPPER_SPEC, IDC_REP_CHART_LOWER_SPEC, IDC_REP_CHART_UPPER_LABEL,
                       IDC_REP_CHART_LOWER_LABEL})
            enable(id, c.m_specLimits != 0);
        break;
    case IDD_REP_CHART_OUTPUT: {
        if (GetDlgItem(IDC_REP_CHART_CHOICE_FIRST))
            CheckRadioButton(IDC_REP_CHART_CHOICE_FIRST, IDC_REP_CHART_CHOICE_LAST,
                             IDC_REP_CHART_CHOICE_FIRST + m_choice);
        if (GetDlgItem(IDC_REP_RESULT_KIND))
        {
            // Filled once, while the list is still empty, since UpdatePage runs after each handled
            // command. The entries must keep this order, because their position is the selector.
            if (SendDlgItemMessage(IDC_REP_RESULT_KIND, CB_GETCOUNT) == 0)
                for (UINT id : {IDS_REP_CHART_MEANS, IDS_REP_CHART_RANGES, IDS_REP_CHART_DEVIATIONS})
                {
                    CString entry;
                    entry.LoadString(id);
                    SendDlgItemMessage(IDC_REP_RESULT_KIND, CB_ADDSTRING, 0,
                                       reinterpret_cast<LPARAM>(static_cast<LPCSTR>(entry)));
                }
            SendDlgItemMessage(IDC_REP_RESULT_KIND, CB_SETCURSEL, static_cast<WPARAM>(m_selector));
        }
        // From choice 5 on the kind has no selector. m_selector keeps its value, so going back to
        // an earlier choice restores it.
        enable(IDC_REP_RESULT_KIND, m_choice < 5);
        // Choices 8 and 9 can be picked with given values, 10 to 13 with specification limits.
        enable(IDC_REP_CHART_CHOICE_FIRST + 8, c.m_givenValues != 0);
        enable(IDC_REP_CHART_CHOICE_FIRST + 9, c.m_givenValues != 0);
        for (int i = 10; i <= 13; ++i)
            enable(IDC_REP_CHART_CHOICE_FIRST + i, c.m_specLimits != 0);
        break;
    }
    case IDD_REP_CHART_TEXT:
        if (GetDlgItem(IDC_REP_HALIGN_LEFT))
        {
            // Held to 2, the last of the three buttons, so that a larger stored value still marks
            // one inside the group.
            CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + std::min<int>(c.m_hAlign, 2));
            CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + std::min<int>(c.m_vAlign, 2));
        }
        // The chart has no such settings on this page, and OnCommand has no case for these
        // controls.
        for (int id : {IDC_REP_TRANSPARENT, IDC_REP_BK_COLOUR, IDC_REP_SINGLE_LINE})
            enable(id, false);
        break;
    case IDD_REP_CHART_CURVE:
        SetDlgItemInt(IDC_REP_PEN_WIDTH, static_cast<UINT>(c.m_lineWidth), FALSE);
        // One transparency flag covers item and plot: Draw skips both fills when it is set.
        enable(IDC_REP_PLOT_BK_COLOUR, !c.m_transparent);
        check(IDC_REP_PLOT_FRAME, c.m_plotFrame);
        enable(IDC_REP_PLOT_FRAME_COLOUR, c.m_plotFrame != 0);
        check(IDC_REP_GRID, c.m_grid);
        enable(IDC_REP_GRID_COLOUR, c.m_grid != 0);
        check(IDC_REP_DOTTED_GRID, c.m_dottedGrid);
        // The line style matters while a grid is drawn, so it follows the grid's box.
        enable(IDC_REP_DOTTED_GRID, c.m_grid != 0);
        break;
    case IDD_REP_CHART_AXES:
        check(IDC_REP_CHART_X_THREE_STEP, c.m_pXAxis->m_threeStep);
        check(IDC_REP_CHART_Y_THREE_STEP, c.m_pYAxis->m_threeStep);
        check(IDC_REP_CHART_Y_ENGINEERING, c.m_pYAxis->m_engineering);
        SetDlgItemText(IDC_REP_CHART_Y_LOW, Number(c.m_pYAxis->m_fixedLow));
        SetDlgItemText(IDC_REP_CHART_Y_HIGH, Number(c.m_pYAxis->m_fixedHigh));
        break;
    default:
        break;
    }
}

BOOL CCtrlGraphPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the control, the high word its notification. BN_CLICKED is 0, so a command
    // without a notification code counts as a click.
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    const bool left = code == EN_KILLFOCUS;
    const bool clicked = code == BN_CLICKED;
    CCtrlGraph& c = *m_pWorking;
    // Only a click, a selection or an edit left behind changes anything; the other
    // notifications (an edit's text changing as it is typed) must not refill the controls.
    if (!left && !clicked && code != CBN_SELCHANGE)
        return id == IDOK || id == IDCANCEL ? CTabbedDialog::OnCommand(wParam, lParam) : TRUE;
    switch (id)
    {
    case IDC_REP_GROUP: {
        CString text;
        int group = 0;
        // The value is taken when the edit loses the focus. A text that does not read leaves the
        // group alone, and UpdatePage puts the old number back.
        if (left && ReadText(*this, id, text) && std::sscanf(text, "%d", &group) == 1)
            c.m_wGroup = static_cast<WORD>(group);
        break;
    }
    case IDC_REP_CHART_SPAN: {
        DWORD span = 0;
        // The span has to hold the whole subgroup, with the product taken in 64 bits: size 4 and
        // step 300 need at least 1200 seconds.
        if (left && ReadSpan(*this, id, span) && span >= CCtrlGraph::kMinSpan && span <= CCtrlGraph::kMaxSpan &&
            static_cast<unsigned long long>(span) >= static_cast<unsigned long long>(c.m_subgroupSize) * c.m_step)
            c.m_span = span;
        break;
    }
    case IDC_REP_CHART_STEP: {
        DWORD step = 0;
        // The same rule seen from the step: with a span of 3600 and size 4, 900 is accepted and
        // 901 refused, as 3604 does not fit. For a longer step the span has to be raised first.
        if (left && ReadSpan(*this, id, step) && step >= CCtrlGraph::kMinStep && step <= CCtrlGraph::kMaxStep &&
            static_cast<unsigned long long>(c.m_span) >= static_cast<unsigned long long>(c.m_subgroupSize) * step)
            c.m_step = step;
        break;
    }
    case IDC_REP_CHART_SIZE: {
        unsigned size = 0;
        if (left && ReadUnsigned(*this, id, size))
        {
            // Held to the range of the control chart factors while still unsigned, so a huge
            // number becomes 25 and not a negative LONG. The held size is what the span is tested
            // with: at 3600 and step 300, 12 passes and 13 is refused.
            const auto held = static_cast<LONG>(std::clamp<unsigned>(size, 2, 25));
            if (static_cast<unsigned long long>(c.m_span) >= static_cast<unsigned long long>(c.m_step) * held)
                c.m_subgroupSize = held;
        }
        break;
    }
    case IDC_REP_CATCH_WINDOW: {
        unsigned tolerance = 0;
        // Too large a tolerance is cut to 30 rather than refused, unlike a span or step out of
        // range.
        if (left && ReadUnsigned(*this, id, tolerance))
            c.m_tolerance = static_cast<LONG>(std::min<unsigned>(tolerance, CCtrlGraph::kMaxTolerance));
        break;
    }
    case IDC_REP_CHART_TRANSPARENT:
        // The new state comes from the clone, not from the box; UpdatePage then sets the box to
        // match.
        if (clicked)
            c.m_transparent = c.m_transparent ? 0 : 1;
        break;
    case IDC_REP_CHART_BK_COLOUR:
        if (clicked)
            PickColor(this, c.m_bkColour);
        break;
    case IDC_REP_CHART_FRAME:
        if (clicked)
            c.m_outline = c.m_outline ? 0 : 1;
        break;
    case IDC_REP_CHART_FRAME_COLOUR:
        if (clicked)
            PickColor(this, c.m_outlineColour);
        break;
    // Two controls switch the same flag.
    case IDC_REP_CHART_GIVEN:
    case IDC_REP_CHART_GIVEN_TOGGLE:
        if (clicked)
            c.m_givenValues = c.m_givenValues ? 0 : 1;
        break;
    case IDC_REP_CHART_SPEC:
        if (clicked)
            c.m_specLimits = c.m_specLimits ? 0 : 1;
        break;
    case IDC_REP_CHART_TARGET: {
        float value = 0;
        if (left && ReadFloat(*this, id, value))
            c.m_targetMean = value;
        break;
    }
    case IDC_REP_CHART_SIGMA: {
        float value = 0;
        // A negative sigma is refused; 0 is accepted and is also the initial value.
        if (left && ReadFloat(*this, id, value) && value >= 0)
            c.m_sigma = value;
        break;
    }
    case IDC_REP_CHART_UPPER_SPEC: {
        float value = 0;
        // Tested against the stored lower limit, so the order of entry counts: to go from 0 and 0
        // to 10 and 20, the upper limit has to be entered first, as a lower limit of 10 would be
        // refused.
        if (left && ReadFloat(*this, id, value) && value >= c.m_lowerSpec)
            c.m_upperSpec = value;
        break;
    }
    case IDC_REP_CHART_LOWER_SPEC: {
        float value = 0;
        if (left && ReadFloat(*this, id, value) && value <= c.m_upperSpec)
            c.m_lowerSpec = value;
        break;
    }
    case IDC_REP_RESULT_KIND:
        if (code == CBN_SELCHANGE)
        {
            const auto selection = static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL));
            // CB_GETCURSEL gives -1 when nothing is selected; the selector then stays.
            if (selection >= 0 && selection <= 2)
                m_selector = selection;
        }
        break;
    case IDC_REP_HALIGN_LEFT:
    case IDC_REP_HALIGN_RIGHT:
    case IDC_REP_HALIGN_CENTRE:
        // The distance from the first button is the stored value, so the three ids must follow one
        // another. The vertical buttons below work the same way.
        if (clicked)
            c.m_hAlign = static_cast<WORD>(id - IDC_REP_HALIGN_LEFT);
        break;
    case IDC_REP_VALIGN_TOP:
    case IDC_REP_VALIGN_BOTTOM:
    case IDC_REP_VALIGN_CENTRE:
        if (clicked)
            c.m_vAlign = static_cast<WORD>(id - IDC_REP_VALIGN_TOP);
        break;
    case IDC_REP_PEN_WIDTH: {
        unsigned width = 0;
        // 0 becomes 1 and anything above 10 becomes 10.
        if (left && ReadUnsigned(*this, id, width))
            c.m_lineWidth = static_cast<LONG>(std::clamp<unsigned>(width, 1, 10));
        break;
    }
    case IDC_REP_PLOT_BK_COLOUR:
        if (clicked)
            PickColor(this, c.m_plotBkColour);
        break;
    case IDC_REP_PLOT_FRAME:
        if (clicked)
            c.m_plotFrame = c.m_plotFrame ? 0 : 1;
        break;
    case IDC_REP_PLOT_FRAME_COLOUR:
        if (clicked)
            PickColor(this, c.m_plotFrameColour);
        break;
    case IDC_REP_GRID:
        if (clicked)
            c.m_grid = c.m_grid ? 0 : 1;
        break;
    case IDC_REP_GRID_COLOUR:
        if (clicked)
            PickColor(this, c.m_gridColour);
        break;
    case IDC_REP_DOTTED_GRID:
        if (clicked)
            c.m_dottedGrid = c.m_dottedGrid ? 0 : 1;
        break;
    case IDC_REP_CHART_X_THREE_STEP:
        if (clicked)
            c.m_pXAxis->m_threeStep = c.m_pXAxis->m_threeStep ? 0 : 1;
        break;
    case IDC_REP_CHART_Y_THREE_STEP:
        if (clicked)
            c.m_pYAxis->m_threeStep = c.m_pYAxis->m_threeStep ? 0 : 1;
        break;
    case IDC_REP_CHART_Y_ENGINEERING:
        if (clicked)
            c.m_pYAxis->m_engineering = c.m_pYAxis->m_engineering ? 0 : 1;
        break;
    case IDC_REP_CHART_Y_LOW: {
        float value = 0;
        if (left && ReadFloat(*this, id, value))
        {
            // Unlike the specification limits, this pair refuses neither value but takes the other
            // end along: a low of 50 with a high of 20 makes both 50.
            c.m_pYAxis->m_fixedLow = value;
            c.m_pYAxis->m_fixedHigh = std::max(c.m_pYAxis->m_fixedHigh, value);
        }
        break;
    }
    case IDC_REP_CHART_Y_HIGH: {
        float value = 0;
        if (left && ReadFloat(*this, id, value))
        {
            c.m_pYAxis->m_fixedHigh = value;
            c.m_pYAxis->m_fixedLow = std::min(c.m_pYAxis->m_fixedLow, value);
        }
        break;
    }
    case IDC_REP_CURVE_COLOUR:
        if (clicked)
            PickColor(this, c.m_curveColour);
        break;
    case IDC_REP_TEXT_COLOUR:
        if (clicked)
            PickColor(this, c.m_textColour);
        break;
    case IDC_REP_FONT:
        // The index is renewed when the pick is confirmed, as it otherwise still stands for the
        // unchanged font.
        if (clicked && PickItemFont(this, c.m_textFont, c.m_fontHeight, c.m_fontWidth, *c.GetRect(), *c.GetRect(),
                                    FALSE, FALSE))
            c.m_textFontIndex = AddReportFont(&c.m_textFont);
        break;
    case IDC_REP_CHART_X_COLOUR:
        if (clicked)
            PickColor(this, c.m_pXAxis->m_colour);
        break;
    case IDC_REP_CHART_X_FONT:
        if (clicked)
        {
            // The subgroup axis's font is turned, the value axis's below is not. Both are
            // registered again afterwards, since drawing and scaling find them by index.
            PickAxisFont(*this, c.m_pXAxis->m_logFont, true);
            c.m_pXAxis->m_fontIndex = AddReportFont(&c.m_pXAxis->m_logFont);
        }
        break;
    case IDC_REP_CHART_Y_COLOUR:
        if (clicked)
            PickColor(this, c.m_pYAxis->m_colour);
        break;
    case IDC_REP_CHART_Y_FONT:
        if (clicked)
        {
            PickAxisFont(*this, c.m_pYAxis->m_logFont, false);
            c.m_pYAxis->m_fontIndex = AddReportFont(&c.m_pYAxis->m_logFont);
        }
        break;
    case IDC_REP_VARIABLE:
        if (clicked)
            ChooseItemVariable(*this, c);
        break;
    case IDOK:
        // Choice and selector reach the clone here and nowhere earlier, so the clone's output kind
        // is out of date until OK.
        c.m_outputKind = KindOf(m_choice, m_selector);
        EndDialog(IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(IDCANCEL);
        return TRUE;
    default:
        // The radio buttons are handled as one run of ids, with the distance from the first as the
        // choice. The break leads to UpdatePage, which enables or greys the selector for it.
        if (id >= IDC_REP_CHART_CHOICE_FIRST && id <= IDC_REP_CHART_CHOICE_LAST)
        {
            if (clicked)
                m_choice = id - IDC_REP_CHART_CHOICE_FIRST;
            break;
        }
        return CTabbedDialog::OnCommand(wParam, lParam);
    }
    // Reached after refused entries too, which brings the stored value back into the edit. Filling
    // an edit sends change notifications, but the test at the top ignores them, so this does not
    // call itself again.
    UpdatePage();
    return TRUE;
}
