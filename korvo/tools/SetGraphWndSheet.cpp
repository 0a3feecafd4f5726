// The trend graph settings sheet: its pages and their field rules, the drop of a page object's
// variable, and OK, which opens the window, replays its history and keeps the settings.
#include "korvo/tools/SetGraphWndSheet.h"

#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/objects/ArchiveRetrieval.h"
#include "korvo/objects/GraphTimes.h"
#include "korvo/tools/GraphSplitter.h"
#include "korvo/tools/GraphWnd.h"
#include "korvo/tools/ResString.h"
#include "korvo/tools/TrendGraphDefinition.h"
#include "korvo/tools/detail/GraphStr.h"
#include "korvo/util/DirDialog.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/LocaleTimeSpan.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Tools.h"

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

// OnOK sets this to the window it has just opened; closing the sheet without opening one leaves
// the earlier value.
CGraphSplitter* CSetGraphWndSheet::s_pLastWindow = nullptr;

namespace
{
// The limits for typed values. Spans and intervals are in seconds, so the longest interval is 12
// hours; the label angle is in tenths of a degree, as LOGFONT has it, so 900 is upright.
constexpr unsigned kMinSpan = 60;
constexpr unsigned kMaxSpan = 43200000; // 500 days
constexpr unsigned kMaxInterval = 43200;
constexpr LONG kMaxDelay = 5;
constexpr LONG kVerticalLabels = 900;
constexpr LONG kMaxFontHeight = 24;

// Leaves `seconds` untouched when the text cannot be read, so the callers test the result before
// they use it.
BOOL ReadSpan(const char* text, BOOL days, LONGLONG& seconds)
{
    CLocaleTimeSpan span;
    if (!span.ParseSpan(text, days, TRUE, TRUE, FALSE))
        return FALSE;
    seconds = span.GetTotalSeconds();
    return TRUE;
}

CString FormatSpan(DWORD seconds, BOOL days)
{
    return CLocaleTimeSpan(static_cast<LONGLONG>(seconds)).FormatSpan(days, TRUE, TRUE, !days);
}

// The replay's view of the new window: it takes a sample each time the replayed records pass
// the next sample time plus the delay. The window may be closed while the replay runs: the
// target then takes nothing and the replay ends at its next yield.
class CGraphReplayTarget : public ArchiveRetrievalTarget
{
public:
    CGraphReplayTarget(CGraphSplitter* frame, UINT id) : m_frame(frame), m_id(id) {}

    // Each callback comes through here instead of keeping the pane. The test uses the handle
    // copied by Bind, not m_frame->m_hWnd, because the frame object must not be read once its
    // window has gone.
    CGraphWnd* Pane() const
    {
        if (!m_frame || !::IsWindow(m_hwnd))
            return nullptr;
        return m_frame->GetGraphWnd();
    }
    // Must be called after the window is made and before the replay starts; without it m_hwnd is
    // null and the target counts as gone.
    void Bind() { m_hwnd = m_frame ? m_frame->m_hWnd : nullptr; }
    LONG GetLastSampleTime() override
    {
        CGraphWnd* pane = Pane();
        return pane ? static_cast<LONG>(pane->GetNextSampleTime()) : LONG_MAX / 2;
    }
    LONG GetSampleLag() override
    {
        CGraphWnd* pane = Pane();
        return pane ? pane->GetArchiveDelay() : 0;
    }
    LONG GetSampleInterval() override
    {
        CGraphWnd* pane = Pane();
        return pane ? static_cast<LONG>(pane->GetInterval()) : 1;
    }
    void TakeSample() override
    {
        CGraphWnd* pane = Pane();
        if (!pane)
            return;
        // The clock is put on the due sample time, not on the time of the record that triggered
        // the call, before the pane samples its curves.
        if (TrendGraphHost* host = CSeam<TrendGraphHost>::Get())
            host->ReplayClock() = static_cast<LONG>(pane->GetNextSampleTime());
        pane->UpdateSamples();
    }
    BOOL IsGone() override { return Pane() == nullptr; }

private:
    CGraphSplitter* m_frame;
    UINT m_id;
    HWND m_hwnd = nullptr;
};
} // namespace

// ---- The field rules

BOOL CSetGraphWndSheet::ParseStartText(const char* text, DWORD& start, BOOL& absolute)
{
    // Non-digits become blanks; the groups are counted and a "-" after the first one noted.
    std::string digits(text ? text : "");
    // The text is sorted by its number groups. "0" means live, "1-12:00:00" has four groups with a
    // dash after the first and is a duration before now, and anything else must be a full date and
    // time. On failure `start` and `absolute` keep their values.
    int groups = 0;
    BOOL inGroup = FALSE;
    BOOL dashAfterFirst = FALSE;
    BOOL firstSeparatorSeen = FALSE;
    for (char& c : digits)
    {
        if (c >= '0' && c <= '9')
        {
            if (!inGroup)
                ++groups;
            inGroup = TRUE;
            continue;
        }
        // Looks at the first separator alone: in "1-12:00:00" the dash ends group 1 and is noted,
        // while later dashes no longer count.
        if (groups == 1 && inGroup && !firstSeparatorSeen)
        {
            dashAfterFirst = c == '-';
            firstSeparatorSeen = TRUE;
        }
        inGroup = FALSE;
        c = ' ';
    }
    unsigned numbers[6] = {};
    const int read = std::sscanf(digits.c_str(), "%u %u %u %u %u %u", &numbers[0], &numbers[1], &numbers[2],
                                 &numbers[3], &numbers[4], &numbers[5]);
    // sscanf gives EOF, a negative value, for a text without digits, hence the test for <= 0.
    if (read <= 0)
        return FALSE;
    // `absolute` is left as it was, since a start of 0 is read as live whatever that flag says.
    if (read == 1 && numbers[0] == 0)
    {
        start = 0;
        return TRUE;
    }
    if (read == 4 && dashAfterFirst)
    {
        LONGLONG seconds = 0;
        // The range is checked before the cast, as `start` is an unsigned 32-bit value. A duration
        // of zero passes and gives 0, which means live again.
        if (!ReadSpan(text, TRUE, seconds) || seconds < 0 || seconds > 0xFFFFFFFFLL)
            return FALSE;
        start = static_cast<DWORD>(seconds);
        absolute = FALSE;
        return TRUE;
    }
    CLocaleTime time;
    if (!time.ParseDateTime(text, TRUE, TRUE, TRUE, FALSE))
        return FALSE;
    const LONGLONG seconds = time.GetTime();
    // Times before 1970 are negative and would turn into huge values in the unsigned `start`.
    if (seconds < 0)
        return FALSE;
    start = static_cast<DWORD>(seconds);
    absolute = TRUE;
    return TRUE;
}

// A span from 60 seconds to 500 days is taken; one outside that range is ignored, yet the three
// times are still fitted to each other. The page then shows the result, so a refused entry is
// replaced by the value in force.
void CSetGraphWndSheet::ApplySpanText(TrendGraphSettings& s, const char* text)
{
    LONGLONG seconds = 0;
    if (!ReadSpan(text, TRUE, seconds))
        return;
    if (seconds >= kMinSpan && seconds <= kMaxSpan)
        s.m_nSpan = static_cast<DWORD>(seconds);
    // The fitting works on unsigned locals and all three are written back, because changing one
    // time can move the others. DWORD is an unsigned long and does not bind to a reference to
    // unsigned.
    unsigned span = s.m_nSpan;
    unsigned interval = s.m_nInterval;
    unsigned step = s.m_nShiftStep;
    FitGraphInterval(span, interval, step, kMaxSamples);
    s.m_nSpan = span;
    s.m_nInterval = interval;
    s.m_nShiftStep = step;
}

// The counterpart of ApplySpanText: here the interval is what the user typed, from 1 second to 12
// hours, and FitGraphTimeSpan adapts the times to it under the same limit on samples.
void CSetGraphWndSheet::ApplyIntervalText(TrendGraphSettings& s, const char* text)
{
    LONGLONG seconds = 0;
    if (!ReadSpan(text, FALSE, seconds))
        return;
    if (seconds >= 1 && seconds <= kMaxInterval)
        s.m_nInterval = static_cast<DWORD>(seconds);
    unsigned span = s.m_nSpan;
    unsigned interval = s.m_nInterval;
    unsigned step = s.m_nShiftStep;
    FitGraphTimeSpan(span, interval, step, kMaxSamples);
    s.m_nSpan = span;
    s.m_nInterval = interval;
    s.m_nShiftStep = step;
}

void CSetGraphWndSheet::ApplyStepText(TrendGraphSettings& s, const char* text)
{
    LONGLONG seconds = 0;
    if (!ReadSpan(text, FALSE, seconds))
        return;
    // Rounded up, so that steps of this length cover the whole span with no more than kMaxSamples
    // of them. Plain division would give a step that is too short whenever the span is not a
    // multiple.
    const LONGLONG least = (static_cast<LONGLONG>(s.m_nSpan) + kMaxSamples - 1) / kMaxSamples;
    // The step must also go at least five times into the span: a span of 3600 seconds allows steps
    // up to 720.
    if (seconds >= 2 && seconds <= kMaxInterval && seconds >= least && seconds <= s.m_nSpan / 5)
        s.m_nShiftStep = static_cast<DWORD>(seconds);
    unsigned step = s.m_nShiftStep;
    unsigned interval = s.m_nInterval;
    unsigned span = s.m_nSpan;
    AlignGraphTimes(step, interval, span);
    s.m_nShiftStep = step;
    s.m_nInterval = interval;
    s.m_nSpan = span;
}

BOOL CSetGraphWndSheet::ApplyDelayText(TrendGraphSettings& s, const char* text)
{
    long value = 0;
    if (!text || std::sscanf(text, "%ld", &value) != 1)
        return FALSE;
    // A number outside 0 to 5 gives 5, a negative one included: "3" stays 3, "9" and "-1" both
    // become 5. A text that does not start with a number changes nothing and returns FALSE.
    s.m_nArchiveDelay = static_cast<DWORD>(value < 0 || value > kMaxDelay ? kMaxDelay : value);
    return TRUE;
}

// In a LOGFONT a negative height is a character height and a positive one a cell height, so both
// signs are limited to 24 separately.
void CSetGraphWndSheet::LimitFontSize(LOGFONT& chosen, const LOGFONT& before)
{
    if (chosen.lfHeight < -kMaxFontHeight)
        chosen.lfHeight = -kMaxFontHeight;
    else if (chosen.lfHeight > kMaxFontHeight)
    {
        chosen.lfHeight = kMaxFontHeight;
        // The width follows the proportions of the font before the choice: 6 wide at a height of
        // 12 becomes 6 * 24 / 12 = 12. A former height of 0 has no proportion; width 0 lets the
        // system choose.
        chosen.lfWidth = before.lfHeight != 0 ? before.lfWidth * kMaxFontHeight / before.lfHeight : 0;
    }
}

// Entry 0 stands for the program's own archive and stays in front; the folders after it run from
// the latest used to the oldest. Adding B to own, A, B, C gives own, B, A, C.
void CSetGraphWndSheet::AddRecentFolder(CSetGraphWndSheetSettings& record, const CString& folder)
{
    CStringArray& folders = record.m_arrFolders;
    // Starts at 1 so that entry 0 is never removed as a duplicate.
    for (int i = 1; i < folders.GetSize(); ++i)
        if (folders[i] == folder)
        {
            folders.RemoveAt(i);
            break;
        }
    // In an empty list the position falls back to 0, since there is no entry 0 yet to stay behind.
    folders.InsertAt(std::min<int>(1, static_cast<int>(folders.GetSize())), folder);
    // Removing at index kMaxFolders drops the oldest entry, as the list is ordered by use.
    while (folders.GetSize() > CSetGraphWndSheetSettings::kMaxFolders)
        folders.RemoveAt(CSetGraphWndSheetSettings::kMaxFolders);
    record.m_strFolder = folder;
}

void CSetGraphWndSheet::SelectRecentFolder(CSetGraphWndSheetSettings& record, int index)
{
    CStringArray& folders = record.m_arrFolders;
    // A combo box without a selection reports -1, which ends here without a change.
    if (index < 0 || index >= folders.GetSize())
        return;
    // A copy, because RemoveAt below takes the entry out of the array before it is inserted again.
    const CString folder = folders[index];
    record.m_strFolder = folder;
    // Entry 0 keeps its place and entry 1 is already the latest, so only later ones move up.
    if (index >= 2)
    {
        folders.RemoveAt(index);
        folders.InsertAt(1, folder);
    }
}

// Closes the gaps between the chosen curves: choices of -1, 5, -1, 7 give two curves, entry 5 at
// position 0 and entry 7 at position 1. `choices` are positions in the name-sorted index, and a
// negative one means no variable. Returns the number of curves, which OnOK takes as "nothing to
// open" when it is 0.
int CSetGraphWndSheet::CompactCurves(TrendGraphSettings& s, CPMaker* curves[4], const int choices[4],
                                     CPSortObArray* variables)
{
    CPMaker* chosen[4] = {};
    COLORREF colours[4];
    // The colours are read from this copy, because the loop overwrites the settings' own array as
    // it moves curves forward.
    std::copy(std::begin(s.m_curveColours), std::end(s.m_curveColours), colours);
    int count = 0;
    if (variables && variables->GetSize() > 0)
        for (int k = 0; k < 4; ++k)
        {
            if (choices[k] < 0 || choices[k] >= variables->GetSize())
                continue;
            CPMaker* variable = variables->GetVariable(choices[k]);
            const char* name = variable ? variable->GetNameText() : nullptr;
            // A choice whose variable has no name is passed over like an empty one.
            if (!name || !*name)
                continue;
            // The curve moves to the next free position with its colour.
            chosen[count] = variable;
            s.m_curveColours[count] = colours[k];
            if (count != k)
                s.m_curveColours[k] = colours[count];
            ++count;
        }
    // A sum curve needs the common axis; without that axis the option is cleared in the settings
    // themselves.
    if (!s.m_nCommonAxis)
        s.m_nSumCurve = 0;
    // The sum takes the fourth position, so a fourth variable has to give way.
    if (s.m_nSumCurve && count == 4)
        count = 3;
    // Positions from `count` on become null, which also takes out the variable that gave way to
    // the sum.
    for (int k = 0; k < 4; ++k)
        curves[k] = k < count ? chosen[k] : nullptr;
    s.m_nCurves = count;
    return count;
}

// ---- The sheet

BEGIN_MESSAGE_MAP(CSetGraphWndSheet, CPropertySheet)
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

CSetGraphWndSheet::CSetGraphWndSheet(CWnd* mainWindow)
    : CPropertySheet(static_cast<LPCSTR>(CResString(kCaption)), mainWindow), m_variablePage(*this),
      m_timePage(*this), m_limitsPage(*this), m_pMainWnd(mainWindow),
      m_pGraph(std::make_unique<TrendGraphSettings>(GetSetGraphWndSheetSettings().m_graph)),
      m_pLimits(std::make_unique<TrendLimitSettings>(GetSetGraphWndSheetSettings().m_limits))
{
    // The sheet works on copies of the kept graph and limit settings, so closing it without OK
    // drops those edits. The folder list is not copied: the time page changes the kept record
    // directly, and a folder choice therefore stays after Cancel.
    if (TrendGraphHost* host = CSeam<TrendGraphHost>::Get())
        host->SetGraphSheet(this);
    CSeam<TrendSheetDropLink>::Install(this);
    AddPage(&m_variablePage);
    AddPage(&m_timePage);
    AddPage(&m_limitsPage);
    // Modeless: the sheet lives on after the constructor and deletes itself in PostNcDestroy, so
    // it has to be made with new.
    Create(mainWindow, kStyle);
}

CSetGraphWndSheet::~CSetGraphWndSheet()
{
    CSeam<TrendSheetDropLink>::Remove(this);
}

// Null when the project has no variable index; CompactCurves then finds no curve.
CPSortObArray* CSetGraphWndSheet::Variables() const
{
    CProjectDocumentState::VariableIndex* index = GetProjectDocumentState().m_pVariables;
    return index ? index->GetPMakerIndexByName() : nullptr;
}

BOOL CSetGraphWndSheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    // The tab control a little wider than high, the sheet widened with it.
    if (CWnd* tabs = GetDlgItem(kTabControl))
    {
        RECT r{};
        tabs->GetWindowRect(&r);
        ScreenToClient(&r);
        const int height = r.bottom - r.top;
        // The width is derived from the height: a tab control 400 high should be 433 wide. If it
        // is 380, it and the sheet both grow by 53; one that is wide enough stays as it is.
        const int width = static_cast<int>(std::floor(1.0828025 * height));
        const int grow = width - (r.right - r.left);
        if (grow > 0)
        {
            tabs->MoveWindow(r.left, r.top, width, height);
            RECT w{};
            GetWindowRect(&w);
            SetWindowPos(nullptr, 0, 0, w.right - w.left + grow, w.bottom - w.top, SWP_NOMOVE | SWP_NOZORDER);
        }
    }
    RECT w{};
    // Measured anew, because the step above may have widened the sheet and the old width would
    // undo that.
    GetWindowRect(&w);
    SetWindowPos(nullptr, 0, 0, w.right - w.left, w.bottom - w.top + 30, SWP_NOMOVE | SWP_NOZORDER);
    // A modeless property sheet starts with its standard buttons hidden, so OK and Cancel have to
    // be enabled and shown here.
    if (CWnd* ok = GetDlgItem(IDOK))
    {
        ok->EnableWindow(TRUE);
        ok->ShowWindow(SW_SHOW);
    }
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
    {
        cancel->SetWindowText(CResString(kCancelText));
        cancel->EnableWindow(TRUE);
        cancel->ShowWindow(SW_SHOW);
    }
    // Variable references in the settings are valid for one run at most; the sheet keeps its
    // choices in m_choices instead.
    std::fill(std::begin(m_pGraph->m_curveVars), std::end(m_pGraph->m_curveVars), 0);
    if (m_variablePage.m_hWnd)
    {
        m_variablePage.RefreshEnabling();
        // As after a click on curve 1's button: the operator types the variable's name at once.
        if (CWnd* search = m_variablePage.GetDlgItem(CSetGraphVariablePage::kSearch))
        {
            // Selected whole, so that the typed name replaces the row the list preselected.
            search->SetFocus();
            search->SendMessage(EM_SETSEL, 0, -1);
            // FALSE tells the dialog manager that the focus has been set, otherwise it would move
            // it to the first control.
            return FALSE;
        }
    }
    return result;
}

// OK and Cancel are taken here because a modeless sheet is closed with DestroyWindow, not by
// ending a modal loop.
BOOL CSetGraphWndSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        DestroyWindow();
        return TRUE;
    default:
        return CPropertySheet::OnCommand(wParam, lParam);
    }
}

// The last message of the window. The links that lead to the sheet are cut before the object
// deletes itself, and nothing may touch a member after `delete this`; code that calls
// DestroyWindow must return without using the sheet again.
void CSetGraphWndSheet::PostNcDestroy()
{
    CSeam<TrendSheetDropLink>::Remove(this);
    if (TrendGraphHost* host = CSeam<TrendGraphHost>::Get())
        host->SetGraphSheet(nullptr);
    delete this;
}

void CSetGraphWndSheet::OnEnterIdle(UINT why, CWnd* who)
{
    CWnd::OnEnterIdle(why, who);
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // WM_ENTERIDLE arrives while a modal dialog owned by the sheet, such as a colour or font
    // choice, waits for input. Posting the command lets the main window go on with its cycle
    // during that time, and does not hold up the dialog as sending would.
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->PostMessage(WM_COMMAND, CGraphWnd::kCmdRunCycle, 0);
}

// Resolves the dropped name through the project index; a name that is not found changes nothing,
// and the active page stays.
void CSetGraphWndSheet::DropVariable(POINT screenPoint, const char* name)
{
    CPSortObArray* variables = Variables();
    CProjectDocumentState::VariableIndex* index = GetProjectDocumentState().m_pVariables;
    CPMaker* variable = index && name ? index->FindPMakerByName(name) : nullptr;
    if (variable || !variables)
        DropVariable(screenPoint, variable);
}

// A drop on the list or search field goes to the current curve, and a drop on a curve button
// chooses that curve first. Any other point is ignored, though the variable page has come to the
// front by then.
void CSetGraphWndSheet::DropVariable(POINT screenPoint, CPMaker* variable)
{
    if (!variable)
        return;
    // Activated before the hit test, because the page's controls must exist and stand in their
    // place to be compared with the screen point.
    SetActivePage(&m_variablePage);
    CSetGraphVariablePage& page = m_variablePage;
    if (!page.m_hWnd)
        return;
    auto contains = [&](UINT id) {
        CWnd* control = page.GetDlgItem(static_cast<int>(id));
        if (!control)
            return false;
        RECT r{};
        control->GetWindowRect(&r);
        // Right and bottom edges are outside the rectangle, so a point on the border of two
        // touching controls hits just one.
        return screenPoint.x >= r.left && screenPoint.x < r.right && screenPoint.y >= r.top &&
               screenPoint.y < r.bottom;
    };
    BOOL inside = contains(CSetGraphVariablePage::kList) || contains(CSetGraphVariablePage::kSearch);
    for (int k = 0; k < 4; ++k)
    {
        const UINT id = CSetGraphVariablePage::kFirstRadio + static_cast<UINT>(k);
        if (!contains(id))
            continue;
        inside = TRUE;
        page.CheckRadioButton(static_cast<int>(CSetGraphVariablePage::kFirstRadio),
                              static_cast<int>(CSetGraphVariablePage::kFirstRadio) + 3, static_cast<int>(id));
        // CheckRadioButton sends no notification, so the click is sent by hand; it runs
        // SelectCurve, which makes this the current curve before the variable is stored.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // The fourth position holds the sum when that option is on and takes no variable.
    if (!inside || (m_nCurrentCurve == 3 && m_pGraph->m_nSumCurve))
        return;
    page.EnsureList();
    page.m_variables.SelectByName(variable->GetNameText(), TRUE);
    // The position is read back from the list rather than computed, so the stored choice matches
    // what the list shows.
    if (m_nCurrentCurve >= 0)
        m_choices[m_nCurrentCurve] = page.m_variables.GetSelectedNameIndex();
}

void CSetGraphWndSheet::OnOK()
{
    // The page being edited gives up its field first.
    if (CWnd* focus = CWnd::GetFocus(); focus && focus->GetParent() && focus->GetParent() != this)
        focus->GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(focus->GetDlgCtrlID(), EN_KILLFOCUS),
                                        reinterpret_cast<LPARAM>(focus->m_hWnd));
    TrendGraphSettings& s = *m_pGraph;
    CPMaker* curves[4] = {};
    // Works on the sheet's own settings, so the compacted colours and the curve count are also
    // what gets kept below.
    const int count = CompactCurves(s, curves, m_choices, Variables());
    // Without a curve the sheet just closes, and the edited settings are not kept.
    if (count == 0)
    {
        DestroyWindow();
        return;
    }
    TrendGraphHost* host = CSeam<TrendGraphHost>::Get();
    auto definition = std::make_unique<CGraphStr>();
    const LONG now = static_cast<LONG>(CLocaleTime::GetCurrentTime().GetTime());
    // The blocks the window gets; the sheet's own stay for the settings.
    auto graph = std::make_unique<TrendGraphSettings>(s);
    auto limits = std::make_unique<TrendLimitSettings>(*m_pLimits);
    CGraphSplitter* window = nullptr;
    BOOL live = TRUE;
    // Bit 0 of m_nHistory asks for the history. Without it the window starts at the present time
    // and nothing is replayed.
    if (!(s.m_nHistory & 1))
    {
        if (host)
            host->ReplayClock() = now;
        window = new CGraphSplitter(m_pMainWnd, std::move(graph), std::move(limits), curves);
    }
    else
    {
        HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        // A start of 0 means live: the graph covers the last span up to now. With any other start
        // it covers one span from that start.
        live = s.m_nStart == 0;
        LONG from = now - static_cast<LONG>(s.m_nSpan);
        if (!live)
        {
            if (m_bAbsoluteStart)
                from = static_cast<LONG>(s.m_nStart);
            else
            {
                // The duration becomes the absolute start it gives now.
                from = now - static_cast<LONG>(s.m_nStart);
                s.m_nStart = static_cast<DWORD>(from);
                graph->m_nStart = s.m_nStart;
                m_bAbsoluteStart = TRUE;
            }
        }
        // Continuing the example, a span of 3600 ends the replay at 1699917200.
        const LONG to = live ? now : from + static_cast<LONG>(s.m_nSpan);
        // Set before the window is constructed, so that the window is created with the clock at
        // the start of the replayed time.
        if (host)
            host->ReplayClock() = from;
        window = new CGraphSplitter(m_pMainWnd, std::move(graph), std::move(limits), curves);
        // The sheet is hidden, not destroyed, during the replay, because ReplayHistory and the
        // code after it still use its members.
        ShowWindow(SW_HIDE);
        if (window->m_hWnd)
            ReplayHistory(window, from, to, curves, live);
        ::SetCursor(old);
    }
    if (!window->m_hWnd)
    {
        // The window could not be made: its object is still ours.
        delete window;
        DestroyWindow();
        return;
    }
    CGraphWnd* pane = window->GetGraphWnd();
    if (pane)
        pane->SetReplay(FALSE);
    definition->SetFrame(window);
    definition->m_bLive = live;
    definition->m_nCount = count;
    // Both options are needed; a sum without the common axis does not count.
    definition->m_bSum = s.m_nCommonAxis && s.m_nSumCurve;
    for (int k = 0; k < 4; ++k)
        definition->m_curves[k] = curves[k];
    if (pane && s.m_nCommonAxis)
        pane->ReadLimits();
    // The host takes over the definition; without a host it is freed when this method ends.
    if (host)
        host->AddGraph(std::move(definition));
    s_pLastWindow = window;

    // The settings are kept for the next time, without the in-memory variables.
    std::fill(std::begin(s.m_curveVars), std::end(s.m_curveVars), 0);
    // The settings go both to the current graph settings and to the sheet's record, from which the
    // constructor fills the next sheet.
    GetCurrentTrendGraphSettings() = s;
    GetCurrentTrendLimitSettings() = *m_pLimits;
    GetSetGraphWndSheetSettings().m_graph = s;
    GetSetGraphWndSheetSettings().m_limits = *m_pLimits;
    if (host)
        host->SaveGraphSettings();
    // Last, because it leads to `delete this`, and `s` refers to memory the sheet owns.
    DestroyWindow();
}

// Fills the new window from the archive. The curves are pointed at temporary copies, the retrieval
// runs with a target that samples them, and afterwards the curves go back to the real variables.
// Without a retrieval service or a pane the window simply keeps its empty history.
void CSetGraphWndSheet::ReplayHistory(CGraphSplitter* window, LONG from, LONG to, CPMaker* curves[4],
                                      BOOL live)
{
    ArchiveRetrieval* retrieval = CSeam<ArchiveRetrieval>::Get();
    CGraphWnd* pane = window->GetGraphWnd();
    if (!retrieval || !pane)
        return;
    // One temporary copy per distinct variable carries the replayed values.
    std::vector<std::unique_ptr<CPMakerExtend>> copies;
    std::vector<CPMaker*> originals;
    CPSortObArray requested;
    for (int k = 0; k < 4; ++k)
    {
        CPMaker* real = curves[k];
        if (!real)
            continue;
        CPMaker* copy = nullptr;
        // Compared by name, so curves of the same variable share one copy: A, B, A makes two
        // copies, and curves 0 and 2 both use the first.
        for (std::size_t i = 0; i < originals.size(); ++i)
            if (std::strcmp(originals[i]->GetNameText(), real->GetNameText()) == 0)
                copy = copies[i].get();
        if (!copy)
        {
            copies.push_back(std::make_unique<CPMakerExtend>(*real, nullptr));
            originals.push_back(real);
            copy = copies.back().get();
            requested.Add(copy);
        }
        // The pane samples the copy during the replay, so archived values are not written over the
        // current ones of the project's variable.
        pane->SetCurveVariable(k, copy);
    }
    // The copies were added in curve order; the index is put in order once, after the last of
    // them.
    requested.Sort();
    struct tm fromTm
    {};
    struct tm toTm
    {};
    CLocaleTime(static_cast<LONGLONG>(from)).GetLocalTm(&fromTm);
    CLocaleTime(static_cast<LONGLONG>(to)).GetLocalTm(&toTm);

    // Lives on the stack and goes into the request by address, so the retrieval must be done with
    // it when DearchiveValues returns.
    CGraphReplayTarget target(window, window->GetGraphId());
    target.Bind();
    ArchiveRetrievalRequest request;
    request.parent = window;
    request.requested = &requested;
    request.graphs.push_back(&target);
    request.start = from;
    request.end = to;
    request.startDay = fromTm.tm_mday;
    request.endDay = toTm.tm_mday;
    // struct tm counts months from 0 and years from 1900, so January 2024 arrives as 0 and 124;
    // the request wants calendar values.
    request.startMonth = fromTm.tm_mon + 1;
    request.endMonth = toTm.tm_mon + 1;
    request.startYear = fromTm.tm_year + 1900;
    request.endYear = toTm.tm_year + 1900;
    request.startPart = 4;
    request.mode = ArchiveRetrievalRequest::kModeGraphWindow;
    TrendGraphHost* host = CSeam<TrendGraphHost>::Get();
    // A pointer to the host's own clock, not a copy, so the request and TakeSample work on the
    // same time.
    request.timeVariable = host ? &host->ReplayClock() : nullptr;
    // Bit 1 of m_nHistory chooses the database as the source.
    request.useDatabase = (m_pGraph->m_nHistory & 2) != 0;
    request.extendToNow = live;
    // The folder goes with the request: the main window's own stays as it is.
    const CSetGraphWndSheetSettings& record = GetSetGraphWndSheetSettings();
    const CString own = CResString(CSetGraphWndSheetSettings::kOwnArchiveText);
    // An empty folder or the text of the own archive leaves request.folder unset.
    if (!record.m_strFolder.IsEmpty() && record.m_strFolder != own)
        request.folder = record.m_strFolder;
    retrieval->DearchiveValues(request);

    // The window may have gone while the replay ran.
    if (CGraphWnd* alive = target.Pane())
    {
        // Has to happen before this method returns, since the copies are freed then and the pane
        // would be left with dangling pointers.
        for (int k = 0; k < 4; ++k)
            alive->SetCurveVariable(k, curves[k]);
        if (CListCtrl* list = window->GetValueListCtrl())
            alive->FillValueColumn(list);
        alive->Invalidate(TRUE);
    }
    // The copies go with this call; the index only pointed to them.
    requested.RemoveAll();
}

// ---- Variable page

CSetGraphVariablePage::CSetGraphVariablePage(CSetGraphWndSheet& sheet)
    : CPropertyPage(kTemplate), m_sheet(sheet)
{}

BOOL CSetGraphVariablePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    EnsureList();
    RefreshEnabling();
    return TRUE;
}

BOOL CSetGraphVariablePage::OnSetActive()
{
    const BOOL result = CPropertyPage::OnSetActive();
    // The sum and common axis options are set on another page, so what is enabled here is checked
    // again each time the page comes up.
    RefreshEnabling();
    return result;
}

// Connects the list and its search field to the project's indexes once. It may be called at any
// time: without a window it does nothing, and m_bListReady is set only when subclassing succeeded,
// so a failed attempt is repeated on the next call.
void CSetGraphVariablePage::EnsureList()
{
    if (m_bListReady || !m_hWnd)
        return;
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    CProjectDocumentState::VariableIndex* index = GetProjectDocumentState().m_pVariables;
    if (m_variables.SubclassDlgItems(kList, kSearch, this))
    {
        m_variables.m_list.SetSortedArrays(index ? index->GetPMakerIndexByName() : nullptr,
                                           index ? index->GetPMakerIndexByComment() : nullptr);
        m_bListReady = TRUE;
    }
    ::SetCursor(old);
}

void CSetGraphVariablePage::RefreshEnabling()
{
    // -1 means that no curve was chosen yet; the first one becomes current, even if the page has
    // no window to show it.
    if (m_sheet.m_nCurrentCurve == -1)
    {
        m_sheet.m_nCurrentCurve = 0;
        if (m_hWnd)
            CheckRadioButton(kFirstRadio, kFirstRadio + 3, kFirstRadio);
    }
    if (!m_hWnd)
        return;
    // The fourth curve is computed when the sum is on, so list and search field are locked while
    // it is current.
    const BOOL sum =
        m_sheet.m_nCurrentCurve == 3 && m_sheet.Graph().m_nSumCurve && m_sheet.Graph().m_nCommonAxis;
    if (CWnd* list = GetDlgItem(kList))
        list->EnableWindow(!sum);
    if (CWnd* search = GetDlgItem(kSearch))
        search->EnableWindow(!sum);
}

void CSetGraphVariablePage::SelectCurve(int curve)
{
    // Set before the list changes its selection, because TakeSelection stores under the current
    // curve; a notification raised meanwhile would otherwise overwrite the choice of the previous
    // curve.
    m_sheet.m_nCurrentCurve = curve;
    EnsureList();
    if (m_bListReady)
        m_variables.SelectByNameIndex(m_sheet.m_choices[curve], TRUE);
    if (CWnd* search = GetDlgItem(kSearch))
    {
        search->SetFocus();
        // The old name is selected whole, so typing replaces it.
        search->SendMessage(EM_SETSEL, 0, -1);
    }
}

void CSetGraphVariablePage::TakeSelection()
{
    if (m_bListReady && m_sheet.m_nCurrentCurve >= 0)
        m_sheet.m_choices[m_sheet.m_nCurrentCurve] = m_variables.GetSelectedNameIndex();
}

BOOL CSetGraphVariablePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // The four curve buttons have consecutive ids, so the offset from the first one is the curve
    // number.
    if (id >= kFirstRadio && id <= kFirstRadio + 3)
    {
        if (code == BN_CLICKED)
            SelectCurve(static_cast<int>(id - kFirstRadio));
        RefreshEnabling();
        return TRUE;
    }
    if ((id == kList && code == 1) || (id == kSearch && code == EN_CHANGE))
    {
        TakeSelection();
        const BOOL handled = CPropertyPage::OnCommand(wParam, lParam);
        RefreshEnabling();
        return handled;
    }
    if (id == kColour)
    {
        // The colour belongs to the curve whose button is checked and is changed in the sheet's
        // settings directly.
        for (int k = 0; k < 4; ++k)
            if (IsDlgButtonChecked(static_cast<int>(kFirstRadio) + k))
                PickColor(this, m_sheet.Graph().m_curveColours[k]);
        RefreshEnabling();
        return TRUE;
    }
    const BOOL handled = CPropertyPage::OnCommand(wParam, lParam);
    RefreshEnabling();
    return handled;
}

// ---- Time and colour page

CSetGraphTimeColorPage::CSetGraphTimeColorPage(CSetGraphWndSheet& sheet)
    : CPropertyPage(kTemplate), m_sheet(sheet)
{}

BOOL CSetGraphTimeColorPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    Refresh();
    return TRUE;
}

void CSetGraphTimeColorPage::DoDataExchange(CDataExchange* pDX)
{
    // No field is exchanged here: Refresh writes the settings to the controls, and OnCommand takes
    // each field when it is left.
    CPropertyPage::DoDataExchange(pDX);
}

void CSetGraphTimeColorPage::FillFolders()
{
    auto* box = dynamic_cast<CComboBox*>(GetDlgItem(IDC_GRAPH_FOLDERS));
    if (!box)
        return;
    CSetGraphWndSheetSettings& record = GetSetGraphWndSheetSettings();
    box->ResetContent();
    int selected = -1;
    for (int i = 0; i < record.m_arrFolders.GetSize(); ++i)
    {
        // Box positions must match the array's indexes, since Browse and SelectRecentFolder use
        // the box's selection as an index into it.
        box->AddString(record.m_arrFolders[i]);
        if (record.m_arrFolders[i] == record.m_strFolder)
            selected = i;
    }
    // A folder that is no longer in the list is forgotten, and the box falls back to entry 0, the
    // own archive.
    if (selected < 0)
    {
        record.m_strFolder.Empty();
        selected = 0;
    }
    box->SetCurSel(selected);
}

// Writes all settings back to the controls, so a refused entry is replaced by the value in force.
// The edits raise EN_CHANGE on this, which OnCommand ignores because it waits for EN_KILLFOCUS.
void CSetGraphTimeColorPage::Refresh()
{
    if (!m_hWnd)
        return;
    const TrendGraphSettings& s = m_sheet.Graph();
    const BOOL history = (s.m_nHistory & 1) != 0;
    const BOOL database = (s.m_nHistory & 2) != 0;
    CheckDlgButton(IDC_GRAPH_HISTORY, history ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_GRAPH_FROM_DATABASE, database ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_GRAPH_SHEET_OPTION, (s.m_nSheetOption & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_GRAPH_VERTICAL_LABELS,
                   s.m_fonts[1].lfEscapement == kVerticalLabels ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_GRAPH_SPAN, FormatSpan(s.m_nSpan, TRUE));
    // "0" is the text that ParseStartText reads as live; other starts are shown as a date or a
    // duration, in the form they were understood.
    CString start = "0";
    if (s.m_nStart != 0)
        start = m_sheet.m_bAbsoluteStart
                    ? CLocaleTime(static_cast<LONGLONG>(s.m_nStart)).FormatDateTime(TRUE, TRUE, TRUE)
                    : FormatSpan(s.m_nStart, TRUE);
    SetDlgItemText(IDC_GRAPH_START, start);
    SetDlgItemText(IDC_GRAPH_START_PICTURE, GetDateTimePicture(TRUE, TRUE));
    SetDlgItemText(IDC_GRAPH_STEP, FormatSpan(s.m_nShiftStep, FALSE));
    SetDlgItemText(IDC_GRAPH_INTERVAL, FormatSpan(s.m_nInterval, FALSE));
    SetDlgItemInt(IDC_GRAPH_DELAY, s.m_nArchiveDelay, TRUE);
    auto enable = [this](int id, BOOL on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    };
    enable(IDC_GRAPH_START, history);
    // The shift step can be edited only while the graph is live.
    enable(IDC_GRAPH_STEP, s.m_nStart == 0);
    enable(IDC_GRAPH_DELAY, history);
    enable(IDC_GRAPH_FROM_DATABASE, history);
    // Folders matter just for history read from archive files, not from the database.
    enable(IDC_GRAPH_FOLDERS, history && !database);
    enable(IDC_GRAPH_BROWSE, history && !database);
    FillFolders();
}

void CSetGraphTimeColorPage::PickFontOf(LOGFONT& font)
{
    const LOGFONT before = font;
    LOGFONT chosen = font;
    SHORT width = static_cast<SHORT>(font.lfWidth);
    SHORT height = static_cast<SHORT>(font.lfHeight);
    const RECT unit{0, 0, 1, 1};
    if (!PickFont(this, chosen, width, height, unit, unit, FALSE, FALSE))
        return;
    // Needs the font as it was, because the limited width is derived from its proportions; `font`
    // itself is not written before this is done.
    CSetGraphWndSheet::LimitFontSize(chosen, before);
    font = chosen;
}

void CSetGraphTimeColorPage::Browse()
{
    CSetGraphWndSheetSettings& record = GetSetGraphWndSheetSettings();
    auto* box = dynamic_cast<CComboBox*>(GetDlgItem(IDC_GRAPH_FOLDERS));
    const int selected = box ? box->GetCurSel() : 0;
    CString initial;
    // Entry 0, or no selection, stands for the own archive, so the dialog opens at the host's
    // folder.
    if (selected <= 0)
    {
        if (TrendGraphHost* host = CSeam<TrendGraphHost>::Get())
            initial = host->GetDearchiveFolder();
    }
    else if (selected < record.m_arrFolders.GetSize())
        initial = record.m_arrFolders[selected];
    CDirDialog dialog(CResString(CSetGraphWndSheet::kFolderTitle), initial, CString(), this);
    if (!dialog.DoModal())
        return;
    // Changes the kept record; the Refresh at the end of OnCommand then fills the box with the new
    // order.
    CSetGraphWndSheet::AddRecentFolder(record, dialog.m_strPath);
}

// Each control changes the settings, not the page, and the common end redraws this page and the
// limits page from them. Cases that change nothing leave early.
BOOL CSetGraphTimeColorPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    TrendGraphSettings& s = m_sheet.Graph();
    CString text;
    // The pointer refers to the shared `text` and holds until the next call.
    auto textOf = [&](UINT control) {
        GetDlgItemText(static_cast<int>(control), text);
        return text.GetString();
    };
    switch (id)
    {
    case IDC_GRAPH_HISTORY:
        // The bit is toggled without asking the button for its state; Refresh then sets the check
        // mark from the bit.
        s.m_nHistory ^= 1;
        break;
    case IDC_GRAPH_FROM_DATABASE:
        s.m_nHistory ^= 2;
        break;
    case IDC_GRAPH_SHEET_OPTION:
        s.m_nSheetOption ^= 1;
        break;
    case IDC_GRAPH_VERTICAL_LABELS:
        s.m_fonts[1].lfEscapement = s.m_fonts[1].lfEscapement == kVerticalLabels ? 0 : kVerticalLabels;
        break;
    case IDC_GRAPH_VALUE_FONT:
        PickFontOf(s.m_fonts[0]);
        break;
    case IDC_GRAPH_TIME_FONT:
        PickFontOf(s.m_fonts[1]);
        break;
    case IDC_GRAPH_BACKGROUND:
        PickColor(this, s.m_crBackground);
        break;
    case IDC_GRAPH_TIME_AXIS_COLOR:
        PickColor(this, s.m_crTimeAxis);
        break;
    case IDC_GRAPH_GRID_COLOR:
        PickColor(this, s.m_crGrid);
        break;
    case IDC_GRAPH_PLOT_COLOR:
        PickColor(this, s.m_crPlot);
        break;
    case IDC_GRAPH_BROWSE:
        Browse();
        break;
    case IDC_GRAPH_FOLDERS:
        if (code != CBN_SELCHANGE)
            return CPropertyPage::OnCommand(wParam, lParam);
        if (auto* box = dynamic_cast<CComboBox*>(GetDlgItem(IDC_GRAPH_FOLDERS)))
            CSetGraphWndSheet::SelectRecentFolder(GetSetGraphWndSheetSettings(), box->GetCurSel());
        break;
    case IDC_GRAPH_SPAN:
    case IDC_GRAPH_INTERVAL:
    case IDC_GRAPH_STEP:
    case IDC_GRAPH_START:
    case IDC_GRAPH_DELAY:
        // Edits take their text when they lose the focus.
        if (code != EN_KILLFOCUS)
            return FALSE;
        if (id == IDC_GRAPH_SPAN)
            CSetGraphWndSheet::ApplySpanText(s, textOf(id));
        else if (id == IDC_GRAPH_INTERVAL)
            CSetGraphWndSheet::ApplyIntervalText(s, textOf(id));
        else if (id == IDC_GRAPH_STEP)
            CSetGraphWndSheet::ApplyStepText(s, textOf(id));
        else if (id == IDC_GRAPH_START)
            CSetGraphWndSheet::ParseStartText(textOf(id), s.m_nStart, m_sheet.m_bAbsoluteStart);
        else
            CSetGraphWndSheet::ApplyDelayText(s, textOf(id));
        break;
    default:
        return CPropertyPage::OnCommand(wParam, lParam);
    }
    // The whole page is rewritten, because a new span, interval or step can change the other two.
    Refresh();
    m_sheet.m_limitsPage.Refresh();
    return TRUE;
}

// ---- Axis limits page

CSetGraphAxisLimitsPage::CSetGraphAxisLimitsPage(CSetGraphWndSheet& sheet)
    : CPropertyPage(kTemplate), m_sheet(sheet)
{}

BOOL CSetGraphAxisLimitsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    Refresh();
    return TRUE;
}

void CSetGraphAxisLimitsPage::Refresh()
{
    const TrendGraphSettings& s = m_sheet.Graph();
    const TrendLimitSettings& l = m_sheet.Limits();
    // The vertical labels' box stands on the time page; its check follows the escapement.
    if (m_sheet.m_timePage.m_hWnd)
        m_sheet.m_timePage.CheckDlgButton(IDC_GRAPH_VERTICAL_LABELS,
                                          s.m_fonts[1].lfEscapement == kVerticalLabels ? BST_CHECKED
                                                                                       : BST_UNCHECKED);
    // Tested after the time page's box is updated, since either page may lack a window while the
    // other has one.
    if (!m_hWnd)
        return;
    const BOOL common = s.m_nCommonAxis != 0;
    CheckDlgButton(IDC_GRAPH_COMMON_AXIS, common ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_GRAPH_SUM_CURVE, common && s.m_nSumCurve ? BST_CHECKED : BST_UNCHECKED);
    CString text;
    text.Format("%g", static_cast<double>(s.m_fAxisLow));
    SetDlgItemText(IDC_GRAPH_AXIS_LOW, text);
    text.Format("%g", static_cast<double>(s.m_fAxisHigh));
    SetDlgItemText(IDC_GRAPH_AXIS_HIGH, text);
    for (int k = 0; k < 4; ++k)
        CheckDlgButton(IDC_GRAPH_LIMIT1 + k, (l.m_show[k] & 1) ? BST_CHECKED : BST_UNCHECKED);
    auto enable = [this](int id, BOOL on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    };
    enable(IDC_GRAPH_SUM_CURVE, common);
    enable(IDC_GRAPH_AXIS_LOW, common);
    enable(IDC_GRAPH_AXIS_HIGH, common);
    // The first and fourth limits share the outer colour, the second and third the inner one; a
    // colour can be picked when at least one of its limits is shown.
    enable(IDC_GRAPH_OUTER_COLOR, (l.m_show[0] & 1) || (l.m_show[3] & 1));
    enable(IDC_GRAPH_INNER_COLOR, (l.m_show[1] & 1) || (l.m_show[2] & 1));
}

BOOL CSetGraphAxisLimitsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    TrendGraphSettings& s = m_sheet.Graph();
    TrendLimitSettings& l = m_sheet.Limits();
    switch (id)
    {
    case IDC_GRAPH_COMMON_AXIS:
        s.m_nCommonAxis = s.m_nCommonAxis ? 0 : 1;
        break;
    case IDC_GRAPH_SUM_CURVE:
        s.m_nSumCurve = s.m_nSumCurve ? 0 : 1;
        break;
    case IDC_GRAPH_AXIS_LOW:
    case IDC_GRAPH_AXIS_HIGH: {
        if (code != EN_KILLFOCUS)
            return FALSE;
        CString text;
        GetDlgItemText(static_cast<int>(id), text);
        float value = 0.0f;
        char rest = 0;
        // The %c catches a leftover character: "12.5" reads one item and is taken, "12,5" reads
        // two and is refused. "inf" and "nan" are numbers to sscanf and are kept out by isfinite.
        // A refused text is replaced by the old value in Refresh.
        if (std::sscanf(text.GetString(), "%g %c", &value, &rest) == 1 && std::isfinite(value))
            (id == IDC_GRAPH_AXIS_LOW ? s.m_fAxisLow : s.m_fAxisHigh) = value;
        break;
    }
    case IDC_GRAPH_LIMIT1:
    case IDC_GRAPH_LIMIT2:
    case IDC_GRAPH_LIMIT3:
    case IDC_GRAPH_LIMIT4:
        // The four limit boxes have consecutive ids, so the offset is the index 0 to 3; Refresh
        // relies on the same order.
        l.m_show[id - IDC_GRAPH_LIMIT1] ^= 1;
        break;
    case IDC_GRAPH_OUTER_COLOR:
        PickColor(this, l.m_crOuter);
        break;
    case IDC_GRAPH_INNER_COLOR:
        PickColor(this, l.m_crInner);
        break;
    case IDC_GRAPH_THIRD_COLOR:
        PickColor(this, l.m_crThird);
        break;
    default:
        return CPropertyPage::OnCommand(wParam, lParam);
    }
    Refresh();
    // Sum and common axis decide whether the fourth curve can take a variable, so the variable
    // page is adjusted at once.
    m_sheet.m_variablePage.RefreshEnabling();
    return TRUE;
}
