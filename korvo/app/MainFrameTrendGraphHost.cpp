// The main window as its trend graph windows and their settings sheet reach it, and its
// current graph settings kept in the settings file field by field.
#include "korvo/app/detail/MainFrameTrendGraphHost.h"

#include "korvo/app/MainFrame.h"

#include <algorithm>
#include <bit>

// Passes the requests of the graph windows and their settings sheet on to the main window, and
// converts the current graph settings between m_graph and m_limits and the plain arrays of the
// settings file. TakeFromCof fills the two structures from those arrays and PutIntoCof writes them
// back, so both must use the same slot for the same field. SaveGraphSettings copies first and then
// has the main window write the file.
CWnd* CMainFrameTrendGraphHost::GetMainWindow()
{
    return &m_frame;
}

WORD CMainFrameTrendGraphHost::NextWindowNumber()
{
    // Counted up before use, so no two windows get the same number until the WORD range is
    // through: 65535 is followed by 0.
    return ++m_frame.m_graphWindowCounter;
}

void CMainFrameTrendGraphHost::AddGraph(std::unique_ptr<CTrendGraphDefinition> graph)
{
    // Ownership goes to the main window; the host keeps no pointer to the graph.
    m_frame.AddGraph(std::move(graph));
}

void CMainFrameTrendGraphHost::RemoveGraph(UINT id)
{
    m_frame.RemoveGraph(id);
}

void CMainFrameTrendGraphHost::RestartGraphPhase()
{
    m_frame.RestartGraphState();
}

void CMainFrameTrendGraphHost::SetGraphSheet(CWnd* sheet)
{
    // A null sheet signs the sheet off, and the window argument becomes null along with it.
    m_frame.SetGraphSheet(sheet, sheet ? &m_frame : nullptr);
}

void CMainFrameTrendGraphHost::SaveGraphSettings()
{
    // Must come before the save, or the file would be written with the values from before the
    // change.
    PutIntoCof();
    m_frame.SaveCofFile(FALSE);
}

// Slots 4375 to 4702 of the settings file: the eight colours, the four fonts, the history flags
// and the sheet's option, step, start, span and interval, curve count, common axis and sum
// curve, the axis limits (their bit patterns), then the limit block as it stands.
void CMainFrameTrendGraphHost::TakeFromCof()
{
    const CCofSettings& cof = m_frame;
    std::copy(cof.m_graphColours, cof.m_graphColours + 4, m_graph.m_curveColours);
    m_graph.m_crBackground = cof.m_graphColours[4];
    m_graph.m_crTimeAxis = cof.m_graphColours[5];
    m_graph.m_crGrid = cof.m_graphColours[6];
    m_graph.m_crPlot = cof.m_graphColours[7];
    std::copy(std::begin(cof.m_graphFonts), std::end(cof.m_graphFonts), m_graph.m_fonts);
    m_graph.m_nHistory = cof.m_graphWords[0];
    m_graph.m_nSheetOption = cof.m_graphWords[1];
    m_graph.m_nShiftStep = static_cast<DWORD>(cof.m_graphLongs[0]);
    m_graph.m_nStart = static_cast<DWORD>(cof.m_graphLongs[1]);
    m_graph.m_nSpan = static_cast<DWORD>(cof.m_graphLongs[2]);
    m_graph.m_nInterval = static_cast<DWORD>(cof.m_graphLongs[3]);
    // The file holds unsigned words and the structure signed ones. The casts keep the bits, so -1
    // is stored as 65535 and comes back as -1.
    m_graph.m_nCurves = static_cast<SHORT>(cof.m_graphWords2[0]);
    m_graph.m_nCommonAxis = static_cast<SHORT>(cof.m_graphWords2[1]);
    m_graph.m_nSumCurve = static_cast<SHORT>(cof.m_graphWords2[2]);
    // The bits are taken over unchanged and not converted as a number: 1.0 is kept as 1065353216
    // (0x3F800000). A numeric cast would cut a limit of 0.5 down to 0.
    m_graph.m_fAxisLow = std::bit_cast<float>(cof.m_graphLongs2[0]);
    m_graph.m_fAxisHigh = std::bit_cast<float>(cof.m_graphLongs2[1]);
    // The reserved values are carried along as well, so that a later save writes back what the
    // file held.
    m_limits.m_reserved = static_cast<DWORD>(cof.m_graphBlockValue);
    m_limits.m_crInner = static_cast<COLORREF>(cof.m_graphBlockColours[0]);
    m_limits.m_crOuter = static_cast<COLORREF>(cof.m_graphBlockColours[1]);
    m_limits.m_crThird = static_cast<COLORREF>(cof.m_graphBlockColours[2]);
    // The six spare slots are split: 0 to 3 go to m_show, 4 and 5 to m_reserved2.
    std::copy(cof.m_graphBlockSpare, cof.m_graphBlockSpare + 4, m_limits.m_show);
    std::copy(cof.m_graphBlockSpare + 4, cof.m_graphBlockSpare + 6, m_limits.m_reserved2);
}

// The mirror image of TakeFromCof: a field added to one needs the same slot in the other, or it is
// lost or mixed up on the next load. This changes memory only; the file is written by
// SaveGraphSettings.
void CMainFrameTrendGraphHost::PutIntoCof()
{
    // A reference to the main window's own settings, not a copy, so the assignments below take
    // effect there.
    CCofSettings& cof = m_frame;
    std::copy(m_graph.m_curveColours, m_graph.m_curveColours + 4, cof.m_graphColours);
    cof.m_graphColours[4] = m_graph.m_crBackground;
    cof.m_graphColours[5] = m_graph.m_crTimeAxis;
    cof.m_graphColours[6] = m_graph.m_crGrid;
    cof.m_graphColours[7] = m_graph.m_crPlot;
    std::copy(std::begin(m_graph.m_fonts), std::end(m_graph.m_fonts), cof.m_graphFonts);
    cof.m_graphWords[0] = m_graph.m_nHistory;
    cof.m_graphWords[1] = m_graph.m_nSheetOption;
    cof.m_graphLongs[0] = static_cast<LONG>(m_graph.m_nShiftStep);
    cof.m_graphLongs[1] = static_cast<LONG>(m_graph.m_nStart);
    cof.m_graphLongs[2] = static_cast<LONG>(m_graph.m_nSpan);
    cof.m_graphLongs[3] = static_cast<LONG>(m_graph.m_nInterval);
    cof.m_graphWords2[0] = static_cast<WORD>(m_graph.m_nCurves);
    cof.m_graphWords2[1] = static_cast<WORD>(m_graph.m_nCommonAxis);
    cof.m_graphWords2[2] = static_cast<WORD>(m_graph.m_nSumCurve);
    cof.m_graphLongs2[0] = std::bit_cast<LONG>(m_graph.m_fAxisLow);
    cof.m_graphLongs2[1] = std::bit_cast<LONG>(m_graph.m_fAxisHigh);
    cof.m_graphBlockValue = static_cast<LONG>(m_limits.m_reserved);
    cof.m_graphBlockColours[0] = static_cast<LONG>(m_limits.m_crInner);
    cof.m_graphBlockColours[1] = static_cast<LONG>(m_limits.m_crOuter);
    cof.m_graphBlockColours[2] = static_cast<LONG>(m_limits.m_crThird);
    std::copy(m_limits.m_show, m_limits.m_show + 4, cof.m_graphBlockSpare);
    std::copy(m_limits.m_reserved2, m_limits.m_reserved2 + 2, cof.m_graphBlockSpare + 4);
}

CString CMainFrameTrendGraphHost::GetDearchiveFolder()
{
    return m_frame.m_retrievalLink.GetDearchiveFolder();
}
