// The trend graph's run-time dialog.
#include "korvo/objects/detail/FullGraphRuntimeDlg.h"

#include "korvo/objects/FullGraph.h"
#include "korvo/objects/FullGraphPropDlg.h"
#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/XAxis.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "lang/ids/Objects.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdlib>

// Lets the user change the graph's span, interval, shift step, dividers and history start on
// copies, kept beside a second set taken when the dialog opened. A field that loses the focus goes
// through the shared time rules in OnCommand; UpdateControls then normalises the copies, rewrites
// the fields and enables OK only when the two sets differ. The graph itself is only read here;
// CFullGraph::RunTimeDialog takes the values over after OK.
IMPLEMENT_DYNAMIC(CFullGraphPropRuntimeDlg, CDialog)

namespace
{
// Tells the entry for no chosen start from a date that begins with 0: "0" and " 00 " pass,
// "01.02." and an empty text do not.
BOOL OnlyZero(const CString& text)
{
    const char* p = text.GetString();
    while (*p == ' ')
        ++p;
    if (*p != '0')
        return FALSE;
    while (*p == '0')
        ++p;
    while (*p == ' ')
        ++p;
    return *p == '\0';
}
} // namespace

CFullGraphPropRuntimeDlg::CFullGraphPropRuntimeDlg(CFullGraph& graph, CWnd* parent)
    : CDialog(IDD_TREND_RUNTIME, parent), m_graph(graph)
{
    m_dividers.Copy(graph.m_dividers);
    m_span = graph.m_span;
    m_shift = graph.m_shift;
    m_interval = graph.m_interval;
    m_lag = graph.m_lag;
    m_lagSwitch = (graph.m_options & CFullGraph::kSubtractLag) ? 1 : 0;
    // 0 stands for no chosen start; the axis's begin counts only while kHistoryCopies is set.
    m_start = (graph.m_runFlags & CFullGraph::kHistoryCopies) ? graph.m_pXAxis->m_nBegin : 0;
    // Taken before the first Normalise, so a value that it corrects counts as a change and enables
    // OK.
    m_openedDividers.Copy(m_dividers);
    m_openedSpan = m_span;
    m_openedShift = m_shift;
    m_openedInterval = m_interval;
    m_openedLag = m_lag;
    m_openedLagSwitch = m_lagSwitch;
    m_openedStart = m_start;
}

BOOL CFullGraphPropRuntimeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TG_SPAN_DAYS_HINT, GetDayPicture());
    SetDlgItemText(IDC_TG_SPAN_DASH_HINT, "-");
    SetDlgItemText(IDC_TG_SPAN_TIME_HINT, GetTimePicture(TRUE, TRUE));
    SetDlgItemText(IDC_TG_START_HINT, GetDateTimePicture(TRUE, TRUE));
    UpdateControls();
    return TRUE;
}

BOOL CFullGraphPropRuntimeDlg::IsChanged() const
{
    // Sizes are compared first, so the loop runs only over arrays of equal length. Going back to
    // the opened values counts as unchanged.
    BOOL dividersDiffer = m_dividers.GetSize() != m_openedDividers.GetSize();
    for (int c = 0; !dividersDiffer && c < m_dividers.GetSize(); ++c)
        dividersDiffer = m_dividers.GetAt(c) != m_openedDividers.GetAt(c);
    return dividersDiffer || m_span != m_openedSpan || m_shift != m_openedShift ||
           m_interval != m_openedInterval || m_lag != m_openedLag || m_lagSwitch != m_openedLagSwitch ||
           m_start != m_openedStart;
}

void CFullGraphPropRuntimeDlg::Normalise()
{
    FitGraphDividers(m_dividers, m_span, m_interval, m_shift);
    // The lag is not typed in here, but a shorter interval can cut it: at interval 30 a lag of 45
    // becomes 29. Raising the interval again does not bring the old lag back.
    if (m_lag >= m_interval)
        m_lag = static_cast<BYTE>(std::min<DWORD>(m_interval - 1, 255));
    if (m_lag == 0)
        m_lagSwitch = 0;
}

void CFullGraphPropRuntimeDlg::UpdateControls()
{
    // While this is set, OnCommand swallows focus notices, so writing and enabling controls cannot
    // feed half-updated texts back into the copies.
    m_updating = TRUE;
    Normalise();
    const int n = m_dividers.GetSize();
    m_nCurve = std::clamp(m_nCurve, 0, std::max(n - 1, 0));
    SetDlgItemText(IDC_TG_SPAN, FormatGraphSpan(m_span, TRUE));
    SetDlgItemText(IDC_TG_INTERVAL, FormatGraphSpan(m_interval, FALSE));
    SetDlgItemText(IDC_TG_SHIFT, FormatGraphSpan(m_shift, FALSE));
    // The "0" is the text that OnlyZero reads back as no start.
    SetDlgItemText(IDC_TG_HISTORY_START,
                   m_start ? CLocaleTime(static_cast<LONGLONG>(m_start)).FormatDateTime(TRUE, TRUE, TRUE)
                           : CString("0"));
    SetDlgItemInt(IDC_TG_CURVE, static_cast<UINT>(m_nCurve), FALSE);
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_STATE_SPIN)))
    {
        spin->SetRange32(0, std::max(n - 1, 0));
        spin->SetPos32(m_nCurve);
        spin->EnableWindow(n > 1);
    }
    if (n > 0)
        SetDlgItemInt(IDC_TG_DIVIDER, m_dividers.GetAt(m_nCurve), FALSE);
    SetDlgItemInt(IDC_TG_SAMPLES, m_interval ? m_span / m_interval : 0, FALSE);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(IsChanged());
    m_updating = FALSE;
}

BOOL CFullGraphPropRuntimeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    CString text;
    DWORD seconds = 0;
    switch (id)
    {
    case IDC_TG_SPAN:
    case IDC_TG_INTERVAL:
    case IDC_TG_SHIFT:
    case IDC_TG_HISTORY_START:
    case IDC_TG_CURVE:
    case IDC_TG_DIVIDER: {
        // Taken only when the field is left; acting on each keystroke would apply and rewrite
        // half-typed numbers.
        if (code != EN_KILLFOCUS)
            return FALSE;
        if (m_updating)
            return TRUE;
        GetDlgItemText(id, text);
        // Text that does not parse falls through the chain without effect, as the later branches
        // test other ids. UpdateControls below then puts the old value back.
        if (id == IDC_TG_SPAN && ParseGraphSpan(text, TRUE, seconds))
            ApplyGraphSpan(seconds, m_span, m_interval, m_shift);
        else if (id == IDC_TG_INTERVAL && ParseGraphSpan(text, FALSE, seconds))
            ApplyGraphInterval(seconds, m_span, m_interval, m_shift);
        else if (id == IDC_TG_SHIFT && ParseGraphSpan(text, FALSE, seconds))
            ApplyGraphShift(seconds, m_span, m_interval, m_shift);
        else if (id == IDC_TG_HISTORY_START)
        {
            if (OnlyZero(text))
                m_start = 0;
            else
            {
                CLocaleTime time(static_cast<LONGLONG>(m_start));
                // A text that does not parse, or a time not above 0, keeps the former start.
                if (time.ParseDateTime(text, TRUE, TRUE, TRUE, TRUE) && time.GetTime() > 0)
                    m_start = static_cast<DWORD>(time.GetTime());
            }
        }
        else if (id == IDC_TG_CURVE || id == IDC_TG_DIVIDER)
        {
            char* end = nullptr;
            const long number = std::strtol(text.GetString(), &end, 10);
            const int n = m_dividers.GetSize();
            if (end != text.GetString() && n > 0)
            {
                if (id == IDC_TG_CURVE)
                    m_nCurve = number < 0 || number > n - 1 ? n - 1 : static_cast<int>(number);
                else
                {
                    WORD divider = 1;
                    // May lengthen m_shift as well, and Normalise can still lower the divider: at
                    // 60 samples and a step of 30 intervals, a typed 20 ends as 15.
                    ApplyGraphDivider(static_cast<DWORD>(std::clamp<long>(number, 0, 65535)), m_span,
                                      m_interval, m_shift, divider);
                    m_dividers.SetAt(m_nCurve, divider);
                }
            }
        }
        break;
    }
    case IDC_TG_SAVED_TIMES:
        if (code != BN_CLICKED)
            return CDialog::OnCommand(wParam, lParam);
        // Saved dividers fit only the same number of curves; otherwise the present ones are copied
        // onto themselves and stay.
        m_dividers.Copy(m_graph.m_savedDividers.GetSize() == m_dividers.GetSize() ? m_graph.m_savedDividers
                                                                                  : m_dividers);
        m_span = m_graph.m_savedSpan;
        m_shift = m_graph.m_savedShift;
        m_interval = m_graph.m_savedInterval;
        m_lag = m_graph.m_savedLag;
        m_lagSwitch = m_graph.m_savedLagSwitch ? 1 : 0;
        m_start = 0;
        break;
    case IDOK:
        ::CommitFocusedEdit(this);
        // Enter presses OK without taking the focus from the field, so the entry is committed
        // first and only then compared. Without a change the dialog stays open.
        if (!IsChanged())
            return TRUE;
        EndDialog(IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(IDCANCEL);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
    if (::IsWindow(m_hWnd))
        UpdateControls();
    return TRUE;
}

BOOL CFullGraphPropRuntimeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STATE_SPIN && header->code == UDN_DELTAPOS)
    {
        ::CommitFocusedEdit(this);
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        // The commit comes first because a typed curve number is the one the step counts from.
        m_nCurve = std::clamp(m_nCurve + step->iDelta, 0, std::max(m_dividers.GetSize() - 1, 0));
        UpdateControls();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
