// The run cycle: one call of OnRunCycle works through the current state until its work is done
// or the slice's deadline passes, and keeps its progress in the main frame, so that every state
// resumes where it stopped. The states run in the order scan, redraw, (graphs), events,
// (archive), (end); a state change takes effect in the next slice.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/archive/DayFileRecorder.h"
#include "korvo/events/PMCalendarRunTime.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MathPM.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"
#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr BYTE kPageRefreshesRunObjectsOnly = 0x01; // page mode bit 0
constexpr BYTE kPageRedrawAll = 0x04;               // page mode bit 2
constexpr BYTE kPageBlinks = 0x08;                  // page mode bit 3
// Item run flag bit 1: the mark the item carried when its page was last drawn. FinishRedrawPage
// copies it there from COneItem::kMarked.
constexpr BYTE kItemMarkedWhenDrawn = 0x02;
constexpr int kRegionBatchLimit = 50;

// Ticks compare by signed difference, so the wrap of the tick count changes nothing.
bool TickReached(DWORD now, DWORD deadline)
{
    // With now at 5 and the deadline at 0xFFFFFFF0 the difference is 21, so the deadline counts as
    // reached although now is the smaller number.
    return static_cast<LONG>(now - deadline) >= 0;
}

// Gives the multiple of step strictly above value: with a step of 60, both 120 and 125 give 180. A
// step of 0 gives 0 instead of a division by zero.
DWORD NextMultiple(DWORD value, DWORD step)
{
    return step ? (value / step + 1) * step : 0;
}

// A station without a description counts as process memory, a kind that the scan passes over and
// FinishScan does not count as a server.
int KindOf(const CStation& station)
{
    const SysDescription* description = station.GetDescription();
    return description ? description->GetKind() : SysDescription::kProcessMemory;
}
} // namespace

// The application's project document comes first. The current document is taken when there is no
// application, no project document or one of another class, which the cast turns into null.
// Callers test the result for null.
CKorvolibDoc* CMainFrame::GetRunDocument() const
{
    CKorvolibApp* app = CKorvolibApp::GetApp();
    if (auto* project = app ? dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument()) : nullptr)
        return project;
    return CKorvolibDoc::GetCurrent();
}

BOOL CMainFrame::DeadlinePassed(DWORD deadline) const
{
    return TickReached(::GetTickCount(), deadline);
}

void CMainFrame::OnRunCycle()
{
    // A slice entered from a message pump inside one of its own units returns at once: the
    // unit in progress keeps the state consistent only when it ends first.
    if (m_inSlice)
        return;
    m_inSlice = TRUE;
    RunSlice();
    m_inSlice = FALSE;
}

// Gives the slice to one state, or to connecting the servers while that is pending. The states set
// m_runCycleState themselves, and as only one case runs per call, a new state starts with a full
// slice of its own.
void CMainFrame::RunSlice()
{
    RunServices& services = *CSeam<RunServices>::Get();
    if (m_runFlag && !m_stopping)
    {
        if (m_serverConnectPending)
        {
            ConnectServers();
        }
        else
        {
            const DWORD deadline = ::GetTickCount() + m_sliceMs;
            switch (m_runCycleState)
            {
            case kCycleScan:
                RunScanState(deadline);
                break;
            case kCycleRedraw:
                RunRedrawState(deadline);
                break;
            case kCycleEvents:
                RunEventState(deadline);
                break;
            case kCycleArchive:
                RunArchiveState(deadline);
                break;
            case kCycleGraphs:
                RunGraphState(deadline);
                break;
            case kCycleEnd:
                RunEndState(deadline);
                break;
            default:
                break;
            }
        }
    }
    // The pause is taken only while the cycle stands at the scan state, so the slices of the other
    // states follow each other without a wait.
    if (m_sleepMs && m_runCycleState == kCycleScan)
        services.Sleep(m_sleepMs);
}

// ---- State 0: scan

void CMainFrame::SetRunSecond(DWORD second, int milliseconds)
{
    m_runSecond = second;
    m_runMsPart = milliseconds;
    // The cast has to come before the multiplication: second 5000000 times 1000 already exceeds 32
    // bits.
    m_runMilliseconds = static_cast<LONGLONG>(second) * 1000 + milliseconds;
    SetCycleTimeMilliseconds(m_runMilliseconds);
    m_runTm = GetCycleLocalTime();
}

// Compares the free megabytes of the day file folder with five thresholds: 0 and 1 set the two
// limit flags, 2 governs the day file, 3 and 4 the two value archives. A negative figure counts as
// not low and so stops nothing. With stopDayFile FALSE only the flags are updated.
void CMainFrame::CheckDiskSpace(BOOL stopDayFile)
{
    const LONGLONG free = CSeam<RunServices>::Get()->FreeDiskMegabytes(DayFileFolder());
    for (int i = 0; i < 5; ++i)
        m_diskLow[i] = free >= 0 && free < static_cast<LONGLONG>(m_diskThreshold[i]) ? 1 : 0;
    m_diskBelowFirstLimit = static_cast<BYTE>(m_diskLow[0]);
    m_diskBelowSecondLimit = static_cast<BYTE>(m_diskLow[1]);
    m_archiveDiskLow[kArchiveValues] = m_diskLow[3];
    m_archiveDiskLow[kArchiveAsyncValues] = m_diskLow[4];
    m_archiveDiskLow[kArchiveEvents] = 0;
    DayFileRecorder& recorder = *CSeam<DayFileRecorder>::Get();
    if (stopDayFile && m_diskLow[2] && m_dayFileActive)
    {
        AddRunLogMessage(IDS_RUN_DISK_LOW_DAY_FILE_STOPPED);
        m_dayFileActive = FALSE;
        recorder.SetActive(FALSE);
    }
    else if (stopDayFile && !m_diskLow[2] && (m_archiveRunBits & 0x01) && !m_dayFileFailed &&
             recorder.ResumeDayFile())
    {
        // A day file that a failed write stopped is written again once its folder takes it.
        m_dayFileActive = TRUE;
        recorder.TakeFileStartRequests(m_fullRecord, m_reRecordEvents);
    }
}

// Opens a cycle: counts it, fixes the time that the later states work with, then does the jobs
// that depend on that time. With a script time step the run time advances in steps until it has
// caught up with the wall clock; with a step of 0 it follows the wall clock directly.
void CMainFrame::StartCycle()
{
    ++m_cycleCounter;
    SetCycleCounter(m_cycleCounter);
    ++m_runCycleCounter;
    const DWORD previous = m_runSecond;
    // Dropping the top bit keeps the tick non-negative when it is held in a signed 32-bit value.
    m_cycleStartTick = ::GetTickCount() & 0x7FFFFFFF;
    SetCycleStartTick(m_cycleStartTick);
    if (m_cycleCounter > 0)
        m_runStartState = 0;

    const LONGLONG wall = GetClock().CalendarMilliseconds();
    const DWORD wallSecond = static_cast<DWORD>(wall / 1000);
    const int wallMs = static_cast<int>(wall % 1000);
    const DWORD step = m_scriptTimeStep;
    // With a step of 10, a previous second of 1005 and the wall clock at 1030, this cycle runs at
    // 1010 and the next at 1020. After that 1030 is no longer below the wall second, so the wall
    // clock itself is used.
    const DWORD next = step ? (previous / step + 1) * step : 0;
    if (step && next < wallSecond)
    {
        m_catchingUp = TRUE;
        SetRunSecond(next, 0);
    }
    else
    {
        m_catchingUp = FALSE;
        const DWORD t = ::GetTickCount();
        SetLastCycleTick(t);
        // The output flush and the blink clock go by the tick count, not by the run time, and are
        // left alone while catching up. Here m_blinkTick is TRUE just for the cycle in which the
        // phase flips.
        if (t - m_lastPrintFlushTick > 15000)
        {
            FlushEventOutput();
            m_lastPrintFlushTick = t;
        }
        if (t - m_lastBlinkTick >= 1000)
        {
            m_lastBlinkTick = t;
            m_blinkTick = TRUE;
            m_blinkPhase = !m_blinkPhase;
        }
        else
        {
            m_blinkTick = FALSE;
        }
        SetRunSecond(wallSecond, wallMs);
    }
    CSeam<DayFileRecorder>::Get()->UpdateTimeBase(m_runMilliseconds);
    if (m_runSecond != previous)
        m_cyclesInSecond = 0;
    ++m_cyclesInSecond;
    SetCycleInSecond(static_cast<WORD>(m_cyclesInSecond));
    // Gives the cycles of one second distinct, rising stamps as long as there are fewer than 1000
    // of them: the third cycle of second 50 gets 50003.
    m_cycleStamp = m_runSecond * 1000.0 + m_cyclesInSecond;

    // The comparison is strict: a check at second 1000 sets the limit to 1200, so the next one
    // comes at 1201 or later.
    if (m_runSecond > m_nextDiskCheck && !m_catchingUp)
    {
        m_nextDiskCheck = NextMultiple(m_runSecond, 300);
        CheckDiskSpace(TRUE);
    }
    if (m_dataFilePeriod && m_runSecond > m_nextDataFileUpdate)
    {
        m_nextDataFileUpdate = NextMultiple(m_runSecond, m_dataFilePeriod);
        if (CKorvolibDoc* document = GetRunDocument())
            CSeam<RunServices>::Get()->UpdateDataFile(*document, 0);
    }
}

// Walks the stations and keeps its place in m_stationIndex and m_blockIndex when the deadline cuts
// it short. Without a document the count is 0 and the cycle still goes through FinishScan, so the
// later states run on.
void CMainFrame::RunScanState(DWORD deadline)
{
    // RunEventState puts both indexes back to 0, and that makes the next scan open a new cycle
    // here.
    if (m_stationIndex == 0 && m_blockIndex == 0)
        StartCycle();
    CKorvolibDoc* document = GetRunDocument();
    CObArray* stations = document ? &document->Content().m_stations : nullptr;
    const int stationCount = stations ? static_cast<int>(stations->GetSize()) : 0;
    while (m_stationIndex < stationCount)
    {
        if (DeadlinePassed(deadline))
            return;
        auto* station = static_cast<CStation*>(stations->GetAt(m_stationIndex));
        const int kind = KindOf(*station);
        // While catching up, block servers are passed over, so their blocks are not processed for
        // the stepped seconds.
        if (kind == SysDescription::kBlockServer && !m_catchingUp)
        {
            for (; m_blockIndex < station->GetDbsCount(); ++m_blockIndex)
            {
                if (DeadlinePassed(deadline))
                    return;
                CDbs* block = station->GetDbs(m_blockIndex);
                if (block->GetVariableCount() > 0)
                    block->ProcessCycle(static_cast<LONG>(m_runSecond));
            }
        }
        else if (kind == SysDescription::kSystemValues)
        {
            // These stations are done in one go, without a deadline test between the variables, so
            // m_blockIndex stays 0 for them.
            for (int b = 0; b < station->GetDbsCount(); ++b)
            {
                CDbs* block = station->GetDbs(b);
                for (int v = 0; v < block->GetVariableCount(); ++v)
                {
                    if (auto* variable = dynamic_cast<CPMaker*>(block->GetVariable(v)))
                    {
                        variable->SetStoredQuality(CPMaker::kQualityGood);
                        variable->MarkForRefresh();
                    }
                }
            }
        }
        // Without this reset the next block server would start at this one's block count and leave
        // out its own first blocks.
        m_blockIndex = 0;
        ++m_stationIndex;
    }
    FinishScan();
}

// Runs after the last station and hands over to the redraw at page 0, item 0, in the test pass.
// The calendars and the calculations run here, after the station values and before the redraw
// state gets its first slice. m_stationIndex stays at the end until RunEventState resets it.
void CMainFrame::FinishScan()
{
    RunServices& services = *CSeam<RunServices>::Get();
    for (int i = 0; i < m_smoothedVariables.GetSize(); ++i)
        static_cast<CPMaker*>(m_smoothedVariables.GetAt(i))->MarkSmoothingDue();
    services.UpdateDdeServer();
    services.UpdateOpcServerItems();
    TickPMCalendars(m_runSecond);
    services.StepDdeClients();
    services.CollectOpcWrites();

    m_redrawItemIndex = 0;
    m_redrawPageIndex = 0;
    m_runCycleState = kCycleRedraw;
    m_regionFresh = TRUE;
    m_testPass = TRUE;

    GetMathPM().RunOnce();
    m_cycleState = 0;

    WORD disconnected = 0;
    if (CKorvolibDoc* document = GetRunDocument())
    {
        CObArray& stations = document->Content().m_stations;
        for (int i = 0; i < stations.GetSize(); ++i)
        {
            auto& station = *static_cast<CStation*>(stations.GetAt(i));
            const int kind = KindOf(station);
            // A DDE client that exists but is not connected counts as a lost server. An OPC client
            // must also have been started, so one that still waits for its start is not counted.
            if ((kind == SysDescription::kBlockServer || kind == SysDescription::kDdeServer) &&
                services.HasDdeClient(station) && !services.IsDdeClientConnected(station))
                ++disconnected;
            else if (kind == SysDescription::kOpcServer && services.HasOpcClient(station) &&
                     services.IsOpcClientStarted(station) && !services.IsOpcClientConnected(station))
                ++disconnected;
        }
    }
    m_disconnectedServers = disconnected;
    m_runStatistics[0] = disconnected;
}

// ---- State 1: redraw of the open pages

void CMainFrame::PrepareRedrawGeometry(CKorvolibView* view, RedrawGeometry& g)
{
    // Done again for each page in each slice, because the off-screen context is shared and
    // CopyPageToScreen leaves it in pixel mapping. Only a visible view gets a geometry; for other
    // pages values are refreshed but nothing is joined to the region.
    g.offscreen = view && view->m_bVisible;
    if (!g.offscreen)
        return;
    g.zoom = view->m_bZoom;
    g.zoomFactor = g.zoom ? view->m_fZoom : 1.0f;
    // The negated test also catches a NaN. The factor is a divisor below, so it must be above 0.
    if (!(g.zoomFactor > 0.0f))
        g.zoomFactor = 1.0f;
    g.scroll = view->GetDeviceScrollPosition();
    if (!g.zoom)
    {
        m_offscreenDC.SetMapMode(MM_TEXT);
        g.visible = view->m_rcVisible;
        ::OffsetRect(&g.visible, g.scroll.x, g.scroll.y);
    }
    else
    {
        m_offscreenDC.SetMapMode(MM_ISOTROPIC);
        m_offscreenDC.SetWindowExt(view->m_szPage);
        m_offscreenDC.SetViewportExt(view->m_szScroll);
        const RECT& v = view->m_rcVisible;
        const float f = g.zoomFactor;
        const int sx = static_cast<int>(g.scroll.x / f + 0.5f);
        const int sy = static_cast<int>(g.scroll.y / f + 0.5f);
        // The visible area in page units, widened by one unit on each side so that the truncating
        // casts do not cut off an edge. At factor 2, scroll 100 and a visible range of 0 to 800,
        // the range becomes 49 to 451.
        g.visible = RECT{static_cast<int>(v.left / f) + sx - 1, static_cast<int>(v.top / f) + sy - 1,
                         static_cast<int>(v.right / f) + sx + 1, static_cast<int>(v.bottom / f) + sy + 1};
    }
    m_offscreenDC.SetViewportOrg(-g.scroll.x, -g.scroll.y);
}

// Turns a page rectangle into buffer pixels: scaled first, then moved by the scroll position. Left
// and top are cut down and right and bottom rounded up, so that the result covers the original: at
// factor 1.5, 101 to 103 becomes 151 to 155. A rectangle that just touches the visible edge still
// counts; on FALSE, pixels is left as it was.
BOOL CMainFrame::ToBufferRect(RECT r, const RedrawGeometry& g, RECT& pixels) const
{
    if (r.right < g.visible.left || r.left > g.visible.right || r.bottom < g.visible.top ||
        r.top > g.visible.bottom)
        return FALSE;
    if (g.zoom)
    {
        const float f = g.zoomFactor;
        r = RECT{static_cast<int>(r.left * f), static_cast<int>(r.top * f),
                 static_cast<int>(r.right * f + 0.99f), static_cast<int>(r.bottom * f + 0.99f)};
    }
    ::OffsetRect(&r, -g.scroll.x, -g.scroll.y);
    pixels = r;
    return TRUE;
}

// Adds a page rectangle to the region of the present page and sets m_pageDirty, which is what
// brings about the draw pass. The region is kept in pixels because clip regions take device units
// whatever the mapping mode.
void CMainFrame::JoinRedrawRect(RECT r, const RedrawGeometry& g)
{
    RECT pixels{};
    if (!ToBufferRect(r, g, pixels))
        return;
    CRgn piece;
    piece.CreateRectRgnIndirect(&pixels);
    // The first piece of a page replaces what the region still holds from earlier work; later
    // pieces are joined to it.
    if (m_regionFresh || !m_redrawRegion.GetSafeHandle())
    {
        if (!m_redrawRegion.GetSafeHandle())
            m_redrawRegion.CreateRectRgn(0, 0, 0, 0);
        m_redrawRegion.CopyRgn(&piece);
        m_regionFresh = FALSE;
    }
    else
    {
        // Keeps the region from breaking up into ever more rectangles: the 52nd piece of a page,
        // or a join that failed, first turns it into its bounding box. The box covers all that the
        // region held, so more is redrawn rather than less.
        const bool simplify = m_regionBatch > kRegionBatchLimit;
        if (simplify || m_redrawRegion.CombineRgn(&m_redrawRegion, &piece, RGN_OR) == ERROR)
        {
            RECT box{};
            m_redrawRegion.GetRgnBox(&box);
            m_redrawRegion.SetRectRgn(&box);
            m_redrawRegion.CombineRgn(&m_redrawRegion, &piece, RGN_OR);
            m_regionBatch = 0;
        }
    }
    ++m_regionBatch;
    ++m_regionCount;
    m_pageDirty = TRUE;
}

// The test pass for one item: it refreshes values and collects what has to be redrawn, but draws
// nothing. An item goes into the region either whole, when its mark changed or the page is
// redrawn, or object by object.
void CMainFrame::TestRedrawItem(COnePage& page, COneItem& item, const RedrawGeometry& g)
{
    if (!(item.m_nRunFlags & COneItem::kDynamic))
        return;
    const RECT itemRect = *item.GetRect();
    const BOOL marked = item.UpdateValueStates();
    BOOL wholeItem = FALSE;
    if (marked)
    {
        // The item was already marked when its page was last drawn, so it needs no new drawing
        // unless the whole page is due.
        if ((item.m_nRunFlags & kItemMarkedWhenDrawn) && !m_redrawAll)
            return;
        // Blinking may have left objects hidden; they must show when the item is drawn whole.
        for (int i = 0; i < item.GetObjectCount(); ++i)
            item.GetObject(i)->m_bHidden = 0;
        wholeItem = TRUE;
    }
    else if (m_redrawAll || (item.m_nRunFlags & kItemMarkedWhenDrawn))
    {
        // Reached when the mark has gone but its drawn bit is still set, or when the whole page is
        // due. The single objects are then not tested, as the item's rectangle covers them.
        item.Refresh();
        wholeItem = TRUE;
    }
    if (wholeItem)
    {
        item.NormalizeValueStates();
        if (g.offscreen)
            JoinRedrawRect(itemRect, g);
        return;
    }
    for (int i = 0; i < item.GetObjectCount(); ++i)
    {
        CKisRect* object = item.GetObject(i);
        const BOOL blinkNow = object->m_bBlink && m_blinkTick && !page.IsTemplate();
        if (blinkNow)
            object->m_bHidden = static_cast<BYTE>(m_blinkPhase ? 1 : 0);
        const BOOL changed = object->Refresh();
        const BYTE validity = object->m_nValidity;
        // Bit 0 is the present state and bit 7 the one stored last time, so 0x01 and 0x80 mean
        // that the two differ. The next line makes both bits equal (0x01 becomes 0x81, 0x80
        // becomes 0x00), so that a change is seen once.
        const BOOL shown = validity == 0x01 || validity == 0x80;
        object->m_nValidity = (validity & 0x01) ? 0x81 : 0x00;
        if (changed && object->BlinksOnChange())
        {
            object->m_bBlink = 1;
            page.m_nMode |= kPageBlinks;
        }
        if (!g.offscreen || !(changed || shown || blinkNow))
            continue;
        // An object whose state changed or that blinks now is redrawn over its full rectangle,
        // otherwise over the part it reports; a trend graph reports its part in either case.
        // Object rectangles are relative to the item, hence the offset. Null adds nothing.
        const RECT* own =
            ((shown || blinkNow) && !object->IsTrendGraph()) ? object->GetRect() : object->GetRepaintRect();
        if (own)
        {
            RECT r = *own;
            ::OffsetRect(&r, itemRect.left, itemRect.top);
            JoinRedrawRect(r, g);
        }
        if (const RECT* extra = object->GetRepaintExtraRect())
        {
            RECT r = *extra;
            ::OffsetRect(&r, itemRect.left, itemRect.top);
            JoinRedrawRect(r, g);
        }
    }
}

// The draw pass for one item. An unchanged item that meets the region is drawn again too, because
// the background fill has wiped its share of the pixels.
void CMainFrame::DrawRedrawItem(COnePage& page, COneItem& item, const RedrawGeometry& g)
{
    RECT pixels{};
    if (!ToBufferRect(*item.GetRect(), g, pixels))
        return;
    // In the draw pass m_regionFresh means that the background is still to be painted. The fill
    // names the whole visible area, but the clip region selected in RunRedrawState confines it to
    // the changed parts.
    if (m_regionFresh)
    {
        CShareBrush background;
        if (background.CreateSolidBrush(page.m_crBack))
            m_offscreenDC.FillRect(&g.visible, &background);
        m_regionFresh = FALSE;
    }
    if (m_redrawRegion.RectInRegion(&pixels))
        item.DrawEx(&m_offscreenDC, nullptr, g.zoomFactor);
}

// Runs after the last item of the page has been drawn off-screen, so the screen does not show
// half-drawn items.
void CMainFrame::CopyPageToScreen(COnePage& page, CKorvolibView& view, const RedrawGeometry& g)
{
    CClientDC client(&view);
    // The open edit field lies on top of the page; its rectangle is cut out of the region so that
    // the copy does not paint over it.
    if (view.m_pInnerEdit)
    {
        RECT edit = view.m_rcInPlaceEdit;
        if (g.zoom)
        {
            const float f = g.zoomFactor;
            edit = RECT{static_cast<int>(edit.left * f), static_cast<int>(edit.top * f),
                        static_cast<int>(edit.right * f + 0.99f), static_cast<int>(edit.bottom * f + 0.99f)};
        }
        ::OffsetRect(&edit, -g.scroll.x, -g.scroll.y);
        CRgn cut;
        cut.CreateRectRgnIndirect(&edit);
        m_redrawRegion.CombineRgn(&m_redrawRegion, &cut, RGN_DIFF);
    }
    client.SelectClipRgn(&m_redrawRegion);
    RECT box{};
    m_redrawRegion.GetRgnBox(&box);
    ::IntersectRect(&box, &box, &view.m_rcVisible);
    // BitBlt would scale and shift the source coordinates by the page's mapping. In pixel mapping
    // with origin 0 the same box holds for both contexts.
    if (g.zoom)
        m_offscreenDC.SetMapMode(MM_TEXT);
    m_offscreenDC.SetViewportOrg(0, 0);
    client.BitBlt(box.left, box.top, box.right - box.left, box.bottom - box.top, &m_offscreenDC, box.left,
                  box.top, SRCCOPY);
    // The copy has overwritten the tracking frame inside the region. R2_NOT inverts pixels, and
    // the clip region still selected limits this to the region, so the parts of the frame outside
    // are not inverted a second time and thereby erased.
    if (view.IsTrackingRect())
    {
        CSharePen pen(PS_DOT, 1, RGB(0, 0, 0));
        CPen* previousPen = client.SelectObject(&pen);
        client.SetBkMode(TRANSPARENT);
        client.SetROP2(R2_NOT);
        const CPoint scroll = view.GetScrollPosition();
        CRect track(view.m_rcTrack);
        track.OffsetRect(-scroll.x, -scroll.y);
        // A rectangle dragged upwards or to the left has its edges swapped.
        track.NormalizeRect();
        track.right += 1;
        track.bottom += 1;
        DrawRectFrame(&client, &track);
        // A pen must not be deleted while it is selected, so the previous one goes back before
        // this one leaves its scope.
        client.SelectObject(previousPen);
    }
    // The rectangle from -2 to -1 lies outside the client area, so the region is left with nothing
    // that could show.
    ResetRedrawRegion(-2, -2, -1, -1);
    (void)page;
}

void CMainFrame::FinishRedrawPage(COnePage& page, CKorvolibView* view, const RedrawGeometry& g)
{
    ++m_redrawPageIndex;
    m_testPass = TRUE;
    if (g.offscreen && m_pageDirty && view)
        CopyPageToScreen(page, *view, g);
    // The drawn bits are updated only when something was joined on this page. Otherwise a change
    // of an item's mark stays pending, and the item is tested as a whole again in the next cycle.
    if (m_pageDirty)
    {
        for (int i = 0; i < page.GetItemCount(); ++i)
        {
            COneItem* item = page.GetItem(i);
            const bool marked = (item->m_nRunFlags & COneItem::kMarked) != 0;
            item->m_nRunFlags = static_cast<BYTE>((item->m_nRunFlags & ~kItemMarkedWhenDrawn) |
                                                  (marked ? kItemMarkedWhenDrawn : 0));
        }
    }
}

// A visible page takes up to two passes: the test pass refreshes the items and collects the
// region, the draw pass draws into the off-screen context and is left out when nothing changed.
// Page, item and pass are kept in members, so a pass cut short by the deadline goes on at the same
// item.
void CMainFrame::RunRedrawState(DWORD deadline)
{
    CObArray* pages = GetDocPages();
    while (pages && m_redrawPageIndex < pages->GetSize())
    {
        if (DeadlinePassed(deadline))
            return;
        auto* page = static_cast<COnePage*>(pages->GetAt(m_redrawPageIndex));
        auto* view = dynamic_cast<CKorvolibView*>(page->m_pView);
        RedrawGeometry g;
        PrepareRedrawGeometry(view, g);
        if (m_redrawItemIndex == 0 && m_testPass)
        {
            m_pageDirty = FALSE;
            // Held in a member for the slices of this pass, since the page's own bit is cleared
            // when the pass ends.
            m_redrawAll = (page->m_nMode & kPageRedrawAll) != 0;
            m_regionBatch = 0;
            m_regionCount = 0;
        }
        const int itemCount = page->GetItemCount();
        if (!g.offscreen && (page->m_nMode & kPageRefreshesRunObjectsOnly))
        {
            // No view shows this page, so refreshing its run objects is enough. Clearing
            // m_testPass and m_pageDirty keeps the code below from starting a draw pass.
            m_redrawItemIndex = itemCount;
            m_testPass = FALSE;
            m_pageDirty = FALSE;
            for (int i = 0; i < page->m_runObjects.GetSize(); ++i)
                static_cast<COneItem*>(page->m_runObjects.GetAt(i))->Refresh();
        }
        else
        {
            for (; m_redrawItemIndex < itemCount; ++m_redrawItemIndex)
            {
                if (DeadlinePassed(deadline))
                    return;
                COneItem* item = page->GetItem(m_redrawItemIndex);
                if (m_testPass)
                    TestRedrawItem(*page, *item, g);
                else
                    DrawRedrawItem(*page, *item, g);
            }
        }
        page->m_nMode &= static_cast<BYTE>(~kPageRedrawAll);
        m_regionFresh = TRUE;
        m_redrawItemIndex = 0;
        if (m_testPass && g.offscreen && m_pageDirty)
        {
            m_testPass = FALSE;
            // If the region cannot be selected, its bounding box is tried instead, which covers
            // the same pixels and more.
            if (m_offscreenDC.SelectClipRgn(&m_redrawRegion) == ERROR)
            {
                RECT box{};
                m_redrawRegion.GetRgnBox(&box);
                m_redrawRegion.SetRectRgn(&box);
                m_offscreenDC.SelectClipRgn(&m_redrawRegion);
            }
            // The draw pass starts in the next slice. With the item index at 0 but m_testPass
            // FALSE, the block at the head of the loop does not run again, and the dirty flag
            // survives until FinishRedrawPage.
            return;
        }
        FinishRedrawPage(*page, view, g);
    }
    EnterStateAfterRedraw();
}

// Sets the start position of the state it enters. Without graph windows the cycle goes straight on
// to the events.
void CMainFrame::EnterStateAfterRedraw()
{
    if (HasOpenGraphWindows())
    {
        m_graphStep = 0;
        m_graphIndex = 0;
        m_graphStart = TRUE;
        m_runCycleState = kCycleGraphs;
    }
    else
    {
        m_eventIndex = 0;
        m_runCycleState = kCycleEvents;
    }
}

BOOL CMainFrame::HasOpenGraphWindows() const
{
    return CSeam<RunServices>::Get()->GetGraphWindowCount() > 0;
}

// ---- State 4: trend graph windows

void CMainFrame::RunGraphState(DWORD deadline)
{
    // m_graphStart stays TRUE until a window's samples are fetched. A slice that resumes among the
    // drawing steps therefore neither fetches them again nor resets the region.
    RunServices& services = *CSeam<RunServices>::Get();
    const int count = services.GetGraphWindowCount();
    if (count > 0)
    {
        // A visible page on which nothing changed leaves its scroll origin and zoom mapping in the
        // shared context, which would displace the graphs.
        m_offscreenDC.SetMapMode(MM_TEXT);
        m_offscreenDC.SetViewportOrg(0, 0);
    }
    for (; m_graphIndex < count; ++m_graphIndex)
    {
        if (DeadlinePassed(deadline))
            return;
        if (!services.IsGraphWindowActive(m_graphIndex))
            continue;
        const int steps = services.GetGraphStepCount(m_graphIndex);
        if (m_graphStart)
        {
            RECT drawing{};
            if (!services.UpdateGraphSamples(m_graphIndex, drawing))
            {
                ResetRedrawRegion(-2, -2, -1, -1);
                // This window has nothing to draw; m_graphStart is still TRUE, so the next one
                // begins with its own samples.
                continue;
            }
            ResetRedrawRegion(drawing.left, drawing.top, drawing.right, drawing.bottom);
            m_offscreenDC.SelectClipRgn(&m_redrawRegion);
            m_graphStart = FALSE;
        }
        for (; m_graphStep < steps; ++m_graphStep)
        {
            if (DeadlinePassed(deadline))
                return;
            services.DrawGraphStep(m_graphIndex, m_offscreenDC, m_graphStep);
        }
        m_graphStep = 0;
        m_graphStart = TRUE;
        services.CopyGraphToScreen(m_graphIndex, m_offscreenDC, m_redrawRegion);
        ResetRedrawRegion(-2, -2, -1, -1);
    }
    m_eventIndex = 0;
    m_runCycleState = kCycleEvents;
}

// ---- State 2: message definitions

void CMainFrame::RunEventState(DWORD deadline)
{
    CKorvolibDoc* document = GetRunDocument();
    CObArray* events = document ? &document->Content().m_events : nullptr;
    DayFileRecorder& recorder = *CSeam<DayFileRecorder>::Get();
    const WORD groups = GetGroupFilterMask();
    for (; events && m_eventIndex < events->GetSize(); ++m_eventIndex)
    {
        if (DeadlinePassed(deadline))
            return;
        auto* definition = static_cast<CErrorMessage*>(events->GetAt(m_eventIndex));
        const BOOL raised = definition->Evaluate(groups);
        const BOOL active = (definition->GetState() & CErrorMessage::kStateCondition) != 0;
        // A newly raised message is recorded. While m_reRecordEvents is set, those still active
        // are recorded too, with raised FALSE, so that a newly started file also holds the
        // messages already standing. Both need the archive flag.
        if ((raised || (m_reRecordEvents && active)) && (definition->m_flags & CErrorMessage::kFlagArchive))
            recorder.RecordEvent(*definition, raised);
    }
    // Cleared only after the last definition, so a pass that the deadline interrupts goes on
    // recording the active messages in its next slice.
    m_reRecordEvents = FALSE;
    if (m_runSecond >= m_nextEventFlush)
    {
        if (m_archiveRunBits & 0x08)
            recorder.FlushEventRecords();
        m_nextEventFlush = NextMultiple(m_runSecond, 60);
    }
    m_stationIndex = 0;
    m_blockIndex = 0;
    m_archiveIndex = 0;
    // Value archiving takes precedence; when file archiving is on as well, RunArchiveState itself
    // goes on to the end state.
    m_runCycleState = m_valueArchiving ? kCycleArchive : m_fileArchiving ? kCycleEnd : kCycleScan;
    RefreshInputOverview();
}

// ---- State 3: archiving and the day change

void CMainFrame::MarkGroup(CPMaker& variable)
{
    // Only notes the group; its members are recorded together at the end of RunArchiveState. A
    // group number outside the mark array is ignored.
    if (!m_groupArchiving)
        return;
    const int group = CSeam<DayFileRecorder>::Get()->GetArchiveGroup(variable);
    if (group >= 0 && group < m_groupMarks.GetSize())
        m_groupMarks[group] = 1;
}

void CMainFrame::RunArchiveState(DWORD deadline)
{
    DayFileRecorder& recorder = *CSeam<DayFileRecorder>::Get();
    // Tested only at the start of a pass: once under way, m_lastArchiveSecond equals m_runSecond,
    // and a resumed pass could be dropped midway. With the last second at 500, 499 is skipped and
    // 501 goes on; 500 goes on unless wholeSeconds is set.
    if (m_archiveIndex == 0)
    {
        const BOOL wholeSeconds = m_databaseOption && !m_databaseMillisecondTimes;
        if (m_runSecond <= m_lastArchiveSecond && (m_runSecond < m_lastArchiveSecond || wholeSeconds))
        {
            m_archiveIndex = 0;
            m_runCycleState = m_fileArchiving ? kCycleEnd : kCycleScan;
            return;
        }
    }
    m_lastArchiveSecond = m_runSecond;
    // A file started since the last pass (a day file written again after a failure) asks for
    // a full record.
    if (m_archiveIndex == 0)
        recorder.TakeFileStartRequests(m_fullRecord, m_reRecordEvents);
    // After a gap of more than 120 seconds a time mark is written and the pass becomes a full
    // record, so that the values after the gap do not depend on those before it.
    if (m_archiveIndex == 0 && m_runSecond - m_lastTimeMark > 120)
    {
        recorder.WriteTimeMark(m_runSecond);
        m_lastTimeMark = m_runSecond;
        m_fullRecord = TRUE;
        m_nextMinuteMark = NextMultiple(m_runSecond, 60);
    }
    // Each slice has a change block of its own. The deadline exit in the loop closes it before
    // returning, so begin and end stay paired.
    recorder.BeginChangeBlock();
    const BOOL full = m_fullRecord || m_groupRecord;
    const BOOL groupFirst = (m_groupRecord && !m_fullRecord) || m_groupArchiving;
    const CObArray& archived = recorder.GetArchivedVariables();
    for (; m_archiveIndex < archived.GetSize(); ++m_archiveIndex)
    {
        if (DeadlinePassed(deadline))
        {
            recorder.EndChangeBlock(m_runSecond, m_nextMinuteMark);
            return;
        }
        auto* variable = static_cast<CPMaker*>(archived.GetAt(m_archiveIndex));
        ArchiveOneVariable(*variable, m_archiveIndex, full, groupFirst);
    }
    recorder.EndChangeBlock(m_runSecond, m_nextMinuteMark);

    if (m_groupArchiving)
    {
        // Records each marked group as a whole. The first search finds the outermost members, the
        // second loop hands them over flagged: with members at 2, 5 and 9, entry 2 is first, 9 is
        // last and 5 is neither. Without members first stays -1 and nothing is recorded. There is
        // no deadline test here, so a group is not split between slices.
        for (int group = 0; group < m_groupMarks.GetSize(); ++group)
        {
            if (!m_groupMarks[group])
                continue;
            m_groupMarks[group] = 0;
            int first = -1;
            int last = -1;
            for (int i = 0; i < archived.GetSize(); ++i)
            {
                if (recorder.GetArchiveGroup(*static_cast<CPMaker*>(archived.GetAt(i))) == group)
                {
                    first = first < 0 ? i : first;
                    last = i;
                }
            }
            for (int i = first; i >= 0 && i <= last; ++i)
            {
                auto* member = static_cast<CPMaker*>(archived.GetAt(i));
                if (recorder.GetArchiveGroup(*member) == group)
                    recorder.RecordValue(*member, i, TRUE, group, i == first, i == last);
            }
        }
    }
    // Cleared after the last variable, so a full record spread over several slices stays full to
    // its end.
    m_fullRecord = FALSE;
    m_groupRecord = FALSE;
    // A mark written at the head of the pass has already moved m_nextMinuteMark beyond this
    // second, so it is not written twice.
    if (m_runSecond >= m_nextMinuteMark)
    {
        recorder.WriteTimeMark(m_runSecond);
        m_lastTimeMark = m_runSecond;
    }
    if (m_dataFileWrittenRequest)
    {
        m_dataFileWrittenRequest = FALSE;
        recorder.RecordDataFileEvent(FALSE);
    }
    if (m_dataFileReadRequest)
    {
        m_dataFileReadRequest = FALSE;
        recorder.RecordDataFileEvent(TRUE);
    }
    m_nextMinuteMark = NextMultiple(m_runSecond, 60);

    if (m_fileArchiving)
    {
        // RunEndState walks its own list with the same index.
        m_archiveIndex = 0;
        m_runCycleState = kCycleEnd;
    }
    else
    {
        // Arming comes before the day change below, so that the report is printed for the day file
        // that is ending and not for its successor.
        if (!m_catchingUp)
            ArmAutoPrint();
        m_runCycleState = kCycleScan;
    }
    if (m_runSecond > m_dayEnd)
        ChangeDay();
    else if (!m_catchingUp && m_autoPrintPending && m_runSecond % 60 <= 1)
        PrintAutoReports();
}

// Keeps one byte per list entry that tells whether the variable was invalid at the last pass. The
// first invalid pass is recorded, further ones only when the variable's archive condition
// triggers, and the return to a valid state asks for a forced record.
void CMainFrame::ArchiveOneVariable(CPMaker& variable, int index, BOOL full, BOOL groupFirst)
{
    DayFileRecorder& recorder = *CSeam<DayFileRecorder>::Get();
    if (index >= static_cast<int>(m_archiveInvalid.size()))
        m_archiveInvalid.resize(index + 1, 0);
    // The reference must be taken after the resize, which can move the elements.
    BYTE& invalid = m_archiveInvalid[index];
    // An archive-exempt variable is recorded only when its own archive condition asks for it:
    // no invalid runs, group marks, forced records after an invalid spell or full records.
    const bool exempt = variable.Flags.RegardlessOfValid != 0;
    if (variable.GetValueState() != CPMaker::kStateValid)
    {
        if (!invalid)
        {
            invalid = 1;
            if (!exempt)
            {
                MarkGroup(variable);
                recorder.RecordInvalid(variable, index);
            }
            else
            {
                recorder.EndInvalidRun();
            }
        }
        else if (!exempt && variable.IsArchiveTriggered())
        {
            MarkGroup(variable);
            recorder.RecordInvalid(variable, index);
        }
        else
        {
            recorder.EndInvalidRun();
        }
        return;
    }
    if (invalid)
    {
        invalid = 0;
        if (!exempt)
            variable.ForceArchiveRecord();
    }
    // An invalid run is ended before a value is recorded, and also when none is due.
    recorder.EndInvalidRun();
    if (variable.IsArchiveDue(static_cast<LONG>(m_runSecond)))
    {
        MarkGroup(variable);
        // With group archiving the third argument is FALSE here; the value is recorded once more
        // with its group after the loop.
        recorder.RecordValue(variable, index, !m_groupArchiving, -1, FALSE, FALSE);
    }
    else if (full && !exempt)
    {
        recorder.RecordValue(variable, index, !groupFirst, -1, FALSE, FALSE);
    }
}

// Switches to the day file of the present second. RunArchiveState calls it in each completed pass
// beyond m_dayEnd; as a failure leaves m_dayEnd unchanged, the calls go on and the limit below
// spaces out the attempts.
void CMainFrame::ChangeDay()
{
    DayFileRecorder& recorder = *CSeam<DayFileRecorder>::Get();
    if (m_dayFileFailed)
    {
        if (m_runSecond <= m_dayFileRetry)
            return;
        m_dayFileRetry = NextMultiple(m_runSecond, 300);
    }
    // The buffers are flushed first, while the file and the lists of the ending day are still in
    // place.
    recorder.FlushArchiveBuffers();
    recorder.DeleteOldDayFiles();
    m_dayFileActive = TRUE;
    recorder.SetActive(TRUE);
    int year = 0;
    int month = 0;
    int day = 0;
    int number = 0;
    DWORD dayEnd = 0;
    DWORD shiftEnd = 0;
    if (!recorder.FindDayFile(static_cast<LONG>(m_runSecond), year, month, day, number, dayEnd, shiftEnd))
    {
        AddRunLogMessage(IDS_RUN_NO_DAY_FILE);
        m_dayFileActive = FALSE;
        recorder.SetActive(FALSE);
        m_currentDayFile = DayFileDate{};
        m_dayFileFailed = 1;
        // A failure at second 1000 sets the limit to 1200, so the next attempt comes at 1201 or
        // later.
        m_dayFileRetry = NextMultiple(m_runSecond, 300);
        SaveCofFile(FALSE);
        return;
    }
    m_dayFileFailed = 0;
    m_currentDayFile = DayFileDate{year, month, day, number};
    m_dayEnd = dayEnd;
    m_shiftEnd = shiftEnd;
    // Lets ArmAutoPrint arm once more for the new day file.
    m_autoPrintDone = FALSE;
    recorder.BuildArchiveLists(RunContext());
    if (!recorder.OpenDayFile(DayFilePath(), TRUE))
    {
        // m_dayFileFailed stays 0 here, unlike when no file was found, so CheckDiskSpace may
        // resume the day file later.
        m_dayFileActive = FALSE;
        recorder.SetActive(FALSE);
    }
    recorder.TakeFileStartRequests(m_fullRecord, m_reRecordEvents);
    SaveCofFile(FALSE);
}

// ---- State 6: end of the cycle

void CMainFrame::RunEndState(DWORD deadline)
{
    // Goes through the file-archived variables from m_archiveIndex, which the state before has set
    // to 0. The scan state follows when the list is done.
    DayFileRecorder& recorder = *CSeam<DayFileRecorder>::Get();
    const CObArray& variables = recorder.GetFileArchivedVariables();
    for (; m_archiveIndex < variables.GetSize(); ++m_archiveIndex)
    {
        if (DeadlinePassed(deadline))
            return;
        auto* variable = static_cast<CPMaker*>(variables.GetAt(m_archiveIndex));
        if (recorder.IsFileArchiveDue(*variable, m_runSecond))
            recorder.RecordFileArchive(*variable);
    }
    if (m_runSecond >= m_nextEndFlush)
        recorder.FlushFileArchive();
    m_runCycleState = kCycleScan;
    // Set in each pass, reached or not: before the limit the formula gives the same value again.
    m_nextEndFlush = NextEndFlushAfter(m_runSecond);
    if (!m_catchingUp)
    {
        ArmAutoPrint();
        if (m_autoPrintPending && m_runSecond % 60 <= 1)
            PrintAutoReports();
    }
}

// Gives the next second that lies 30 past a full minute: 10 gives 30, 30 and 89 give 90, and 90
// gives 150. The branch keeps the unsigned subtraction from wrapping below 30.
DWORD CMainFrame::NextEndFlushAfter(DWORD second)
{
    return second >= 30 ? ((second - 30) / 60) * 60 + 90 : 30;
}

// Arms the report once per day file, when the shift's end has passed. Switching the option off
// also drops a print that is still pending.
void CMainFrame::ArmAutoPrint()
{
    if (!m_autoPrintEnabled)
    {
        m_autoPrintPending = FALSE;
        return;
    }
    if (m_runSecond > m_shiftEnd && !m_autoPrintDone)
    {
        // The date is copied because the day may change before the report is printed.
        m_printDayFile = m_currentDayFile;
        m_autoPrintPending = TRUE;
        m_autoPrintDone = TRUE;
        // Beyond the day's end the save is left to ChangeDay, which saves when it switches the
        // file.
        if (m_runSecond <= m_dayEnd)
            SaveCofFile(FALSE);
    }
}

void CMainFrame::PrintAutoReports()
{
    CSeam<DayFileRecorder>::Get()->PrintReportsAuto(m_printDayFile.year, m_printDayFile.month, m_printDayFile.day,
                                          m_printDayFile.number);
    m_autoPrintPending = FALSE;
}
