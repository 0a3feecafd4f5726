// The operator's input on a page in run mode: pressing, tracking and releasing operable
// objects, the working copy of the pressed object's variable, the commit of its value with
// the confirmation, the day file's record, the data file and the event lines, and the end of
// an in-place entry.
#include "korvo/model/Dbs.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/ArchiveRetrieval.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/TemplateSwitchLists.h"
#include "korvo/screens/ChangeDlg.h"
#include "korvo/screens/InnerEdit.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/screens/TrendSheetDropLink.h"
#include "korvo/screens/ViewMiniFrame.h"
#include "lang/Resource.h"

#include "platform/base/Time.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/res/Resource.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
// The one view that holds an open in-place entry, shared by the views through the two accessors
// below. PressOperable reads it so that a press in another view cancels that entry before the new
// press starts.
CKorvolibView* g_inPlaceEditOwner = nullptr;

// The number of template instances that may be open at a time.
constexpr int kMaxTemplateInstances = 32;

// The system variable type whose value switches operator input on (1) and off (0).
constexpr BYTE kOperatorInputType = 218;

// Rounds a zoomed size up to whole pixels so that the buffer is not a pixel short: 101 at factor
// 1.25 gives 126.25, plus 0.99 is 127.24, cut to 127, while an exact 125 stays 125. The clamp
// keeps the value inside the int range, as converting a double beyond it is undefined.
int ZoomedExtent(LONG extent, BOOL zoom, float factor)
{
    if (!zoom)
        return static_cast<int>(extent);
    return static_cast<int>(
        std::clamp(static_cast<double>(extent) * factor + 0.99, -2147483648.0, 2147483647.0));
}

CString Loaded(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The variable of a system-values station that switches operator input, the first one of the
// name index; null when the project has none.
const CPMaker* FindOperatorInputSwitch()
{
    CProjectDocumentState::VariableIndex* variables = GetProjectDocumentState().m_pVariables;
    const CPSortObArray* byName = variables ? variables->GetPMakerIndexByName() : nullptr;
    // A missing index ends the loop before its first pass. Links that are null along the way from
    // variable to station only make that entry be skipped.
    for (int i = 0; byName && i < byName->GetSize(); ++i)
    {
        const CPMaker* variable = byName->GetVariable(i);
        const CDbs* block = variable ? variable->GetOwner() : nullptr;
        const CStation* station = block ? block->GetOwner() : nullptr;
        const SysDescription* description = station ? station->GetDescription() : nullptr;
        // The type number counts only together with the station kind; a variable of another kind
        // of station with the same number is passed over.
        if (description && description->GetKind() == SysDescription::kSystemValues &&
            variable->PMakerType == kOperatorInputType)
            return variable;
    }
    return nullptr;
}

// Edges are included, so two rectangles that only meet count as touching: 0 to 10 and 10 to 20
// pass because 10 <= 10.
bool Touches(const RECT& a, const RECT& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Dynamic objects other than trend graphs and template switches write through the working
// copy.
bool UsesWorkingCopy(CKisRect& object)
{
    return object.IsDynamic() && !object.IsTrendGraph() && !object.IsTemplateSwitch();
}

// Every object of the item whose variable in the slot is `from` is bound to `to`.
void Rebind(COneItem& item, int slot, CArgLFBase* from, CArgLFBase* to)
{
    // A null on either side changes nothing, so a slot is never unbound by this call, nor is an
    // empty slot filled.
    if (!from || !to)
        return;
    for (int j = 0; j < item.GetObjectCount(); ++j)
    {
        CKisRect* object = item.GetObject(j);
        // Only this slot number is compared, by pointer. Objects of the item that show another
        // variable in the slot keep it.
        if (object->GetVar(slot) == from)
            object->SetVar(slot, to);
    }
}

void RefreshItem(COneItem& item)
{
    for (int j = 0; j < item.GetObjectCount(); ++j)
        item.GetObject(j)->Refresh();
}

// The id is an index into the table, so 5 gives CUR_ALL_MOVE. Entry 3 is null because that id
// takes the system's text cursor instead. An id outside the table, or a cursor resource that is
// missing, ends at the standard arrow.
HCURSOR CursorOfId(int id)
{
    static const char* const kNamed[] = {CUR_HAND,     CUR_LR_MOVE,       CUR_TB_MOVE, nullptr,     CUR_BOOK,
                                         CUR_ALL_MOVE, CUR_Y_AXIS_SWITCH, CUR_ZOOM_IN, CUR_ZOOM_OUT};
    if (id == 3)
        return ::LoadCursor(nullptr, IDC_IBEAM);
    if (id >= 0 && id < static_cast<int>(std::size(kNamed)) && kNamed[id])
    {
        if (HCURSOR cursor = ::LoadCursor(AfxFindResourceHandle(kNamed[id], RT_CURSOR), kNamed[id]))
            return cursor;
    }
    return ::LoadCursor(nullptr, IDC_ARROW);
}

// One of the application's named cursors, the standard arrow when it is missing.
HCURSOR LoadNamedCursor(const char* name)
{
    if (HCURSOR cursor = ::LoadCursor(AfxFindResourceHandle(name, RT_CURSOR), name))
        return cursor;
    return ::LoadCursor(nullptr, IDC_ARROW);
}

HCURSOR DisabledCursor()
{
    return LoadNamedCursor(CUR_DISABLED);
}

bool IsPickMode(int mode)
{
    return mode == CKorvolibView::kModeVariablePick || mode == CKorvolibView::kModeVariableDrag;
}

bool ArrowKeyHeld()
{
    for (int key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
    {
        // The high bit of the key state means the key is down; the low bit is only its toggle
        // state and is masked out.
        if (::GetKeyState(key) & 0x8000)
            return true;
    }
    return false;
}

// While this holds, the mouse handlers return before they start, track or finish anything.
bool IsBusy()
{
    return GetMainFrameState().m_runStarting != 0;
}

// The history of a new instance's trend graphs: every variable slot of the graphs is bound to
// a copy of its variable (one per name, shared by the graphs); the retrieval replays the
// archived ones (sorted by name) into their copies while the graphs sample them, with the
// main window disabled meanwhile; then the slots get their variables back and the copies go.
void FillInstanceHistory(ArchiveRetrieval& retrieval, CWnd* mainWindow, COnePage& instance, CObArray& graphs,
                         std::vector<ArchiveRetrievalTarget*>& targets, LONG begin, LONG end)
{
    std::map<std::string, CPMakerExtend*> copies;
    std::map<CArgLFBase*, CPMaker*> origins;
    CPSortObArray archived;
    for (int g = 0; g < graphs.GetSize(); ++g)
    {
        auto* graph = static_cast<CKisRect*>(graphs.GetAt(g));
        // HasEnableVar serves as the first index: when it is 1, slot 0 holds the enable variable
        // and is left out of the history.
        for (int k = graph->HasEnableVar(); k < graph->GetVarCount(); ++k)
        {
            auto* variable = dynamic_cast<CPMaker*>(graph->GetVar(k));
            if (!variable)
                continue;
            // The name is entered with a null first, so a copy is built only when the name is new;
            // a later slot of the same name gets the copy that is already there.
            auto [at, added] = copies.try_emplace(std::string(variable->GetNameText()), nullptr);
            if (added)
            {
                at->second = new CPMakerExtend(*variable, nullptr);
                at->second->PrepareAsWorkingCopy(0);
                // Keyed by the copy, because after the replay the copy is what the slots hold and
                // the way back to the variable has to be found from it.
                origins.emplace(at->second, variable);
                if (variable->Flags.Dearch)
                    archived.Add(at->second);
            }
            graph->SetVar(k, at->second);
        }
    }
    archived.Sort();
    // Only a window that was enabled is disabled here, so one that was already disabled by someone
    // else is not switched on at the end.
    const bool disable = mainWindow && ::IsWindow(mainWindow->m_hWnd) && mainWindow->IsWindowEnabled();
    if (disable)
        mainWindow->EnableWindow(FALSE);
    ArchiveRetrievalRequest request;
    request.parent = mainWindow;
    request.requested = &archived;
    request.graphs = targets;
    request.start = begin;
    request.end = end;
    const CTime first(begin);
    const CTime last(end);
    request.startYear = first.GetYear();
    request.startMonth = first.GetMonth();
    request.startDay = first.GetDay();
    request.endYear = last.GetYear();
    request.endMonth = last.GetMonth();
    request.endDay = last.GetDay();
    request.mode = ArchiveRetrievalRequest::kModeGraph;
    // The address of the instance's own clock is passed, not its value, so the instance has to
    // exist for the whole retrieval.
    request.timeVariable = &instance.m_tOwnTime;
    request.useDatabase = retrieval.IsDatabaseHistoryOn();
    request.extendToNow = TRUE;
    retrieval.DearchiveValues(request);
    // The handle is tested again because the window may have been destroyed while the retrieval
    // ran.
    if (disable && ::IsWindow(mainWindow->m_hWnd))
        mainWindow->EnableWindow(TRUE);
    // The variables go back into the slots before the copies are deleted; otherwise the graphs
    // would keep pointers to freed objects. A slot that never got a copy is not found in the map
    // and stays as it is.
    for (int g = 0; g < graphs.GetSize(); ++g)
    {
        auto* graph = static_cast<CKisRect*>(graphs.GetAt(g));
        for (int k = graph->HasEnableVar(); k < graph->GetVarCount(); ++k)
        {
            const auto origin = origins.find(graph->GetVar(k));
            if (origin != origins.end())
                graph->SetVar(k, origin->second);
        }
    }
    archived.RemoveAll();
    for (auto& entry : copies)
        delete entry.second;
}
} // namespace

CKorvolibView* GetInPlaceEditOwner()
{
    return g_inPlaceEditOwner;
}

void SetInPlaceEditOwner(CKorvolibView* view)
{
    g_inPlaceEditOwner = view;
}

// ---- Permission

BOOL CKorvolibView::IsPressAllowed(int itemIndex, int objectIndex)
{
    // The object is found from the two indices, but m_pOperVar is a member that this method only
    // reads. Both callers in the press and tracking code run HitTestOperableObject just before,
    // and the same order is needed for the write check below.
    COneItem* item = ItemAt(itemIndex);
    if (!item || objectIndex < 0 || objectIndex >= item->GetObjectCount())
        return FALSE;
    CKisRect* object = item->GetObject(objectIndex);
    CMainFrameState& state = GetMainFrameState();
    if (object->IsTemplateSwitch())
    {
        // Opening or closing an instance asks no right; what is done inside it is checked as
        // usual.
        COnePage* target = object->GetTargetPage();
        if (!target)
            return FALSE;
        const auto* lists = dynamic_cast<CTemplateSwitchLists*>(object);
        const BOOL hasInstance = lists && lists->HasOpenInstance();
        int instances = 0;
        if (CObArray* pages = m_pDoc ? m_pDoc->GetOpenPages() : nullptr)
        {
            const int atStart = CSeam<PageViewFrameLink>::Get()->GetRunStartPageCount();
            // Pages beyond the number present at run start count as instances: 10 at start and 42
            // now make 32. A negative start count makes it zero.
            instances = atStart < 0 ? 0 : std::max(0, pages->GetSize() - atStart);
        }
        BOOL allowed;
        // Below the limit, a switch without an instance may open one, unless the page allows a
        // single instance and is already open. In the other cases the press can only mean closing,
        // which needs an open instance and the kSwitchCloses flag. With 32 instances open, a
        // switch that has none is refused.
        if (instances < kMaxTemplateInstances && !hasInstance)
            allowed = !((target->m_nFlags & COnePage::kSingleInstance) && target->m_bOpen);
        else
            allowed = hasInstance && (target->m_nFlags & COnePage::kSwitchCloses);
        if (!allowed)
            return FALSE;
    }
    else if (object->IsDynamic())
    {
        if (!state.m_operatorActions)
            return FALSE;
        if (object->IsTrendGraph())
        {
            if (!state.CanOperateGraphObjects())
                return FALSE;
        }
        else
        {
            if (!state.CanSetValuesInPages())
                return FALSE;
            // With no variable under the pointer there is nothing to check here, and the press is
            // not refused for that reason.
            if (m_pOperVar && !m_pOperVar->CanUserWrite())
                return FALSE;
        }
    }
    else if (!object->GetTargetPage() || !state.CanNavigatePages())
    {
        // A static object takes a press only as a link: it needs a target page and a user who may
        // navigate between pages.
        return FALSE;
    }
    if (!object->IsEnabled())
        return FALSE;
    // A marked item blocks its objects, except for a template switch, which can still open or
    // close its instance.
    return !item->IsMarked() || object->IsTemplateSwitch();
}

// Goes through the refusals in the same order as IsPressAllowed, so the text names the check that
// failed first. An empty result means there is nothing to tell the user, not that the press is
// allowed. A new refusal there needs its counterpart here, or the control stays silent.
CString CKorvolibView::RefusalText(int itemIndex, int objectIndex)
{
    COneItem* item = ItemAt(itemIndex);
    if (!item || objectIndex < 0 || objectIndex >= item->GetObjectCount())
        return {};
    CKisRect* object = item->GetObject(objectIndex);
    const CMainFrameState& state = GetMainFrameState();
    CString text;
    // The instance limits, a disabled object and an invalid value show in the object itself.
    if (object->IsTemplateSwitch())
        return text;
    if (object->IsDynamic())
    {
        if (!state.m_operatorActions)
        {
            // The user is told which variable switches it, or that none does yet.
            if (const CPMaker* inputSwitch = FindOperatorInputSwitch())
                text.Format(Loaded(IDS_OPERATOR_INPUT_OFF_NAMED).GetString(), inputSwitch->GetNameText());
            else
                text.LoadString(IDS_OPERATOR_INPUT_OFF);
        }
        else if (object->IsTrendGraph())
        {
            if (!state.CanOperateGraphObjects())
                text.LoadString(IDS_LEVEL_MAY_NOT_OPERATE_GRAPHS);
        }
        else if (!state.CanSetValuesInPages())
        {
            // Outside a running project the refusal gives no text, since the user's level would be
            // the wrong reason to name.
            if (state.IsRunning())
                text.LoadString(IDS_LEVEL_MAY_NOT_SET_VALUES);
        }
        else if (m_pOperVar && !m_pOperVar->CanUserWrite())
        {
            // The level is tested first, then the accessibility flag; what is left is reported as
            // read-only. Each text is a format that takes the variable's name.
            const UINT why = !state.MayWriteWithGroupMask(m_pOperVar->PassLevel) ? IDS_LEVEL_MAY_NOT_CHANGE
                             : m_pOperVar->Flags.NotAccesible                    ? IDS_VARIABLE_NOT_ACCESSIBLE
                                                                                 : IDS_VARIABLE_READ_ONLY;
            text.Format(Loaded(why).GetString(), m_pOperVar->GetNameText());
        }
    }
    else if (object->GetTargetPage() && !state.CanNavigatePages())
    {
        text.LoadString(IDS_LEVEL_MAY_NOT_SWITCH_PAGES);
    }
    return text;
}

// ---- Mouse handlers

void CKorvolibView::OnLButtonDown(UINT flags, CPoint point)
{
    // Set before the busy test, so the flag follows the real button even when the press itself is
    // ignored.
    m_bButtonDown = TRUE;
    if (IsBusy())
        return;
    // Edit mode is served before the arrow key test, so a held arrow key suppresses presses only
    // in the other modes.
    if (IsEditMode())
    {
        PressEdit(flags, point);
        return;
    }
    if (ArrowKeyHeld())
        return;
    if (m_nMode == kModeRun)
        PressOperable(flags, point);
    else if (IsPickMode(m_nMode) && GetMainFrameState().CanUseTrendGraphs())
        PickVariable(point);
}

// Windows reports the second press of a quick pair as a double click instead of a button-down.
// Without passing it on, every second press of an operator who clicks fast on a button would be
// lost.
void CKorvolibView::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (IsEditMode())
    {
        EditDoubleClick(flags, point);
        return;
    }
    // A double click is a second press in run mode only; the pick takes single presses.
    if (!IsPickMode(m_nMode))
        OnLButtonDown(flags, point);
}

void CKorvolibView::OnMouseMove(UINT flags, CPoint point)
{
    if (IsBusy())
        return;
    // With no document, or while the project may not be changed, the pointer is a plain arrow and
    // nothing is tracked, not even a press that is under way.
    if (!m_pDoc || !m_pDoc->IsProjectChangeAllowed())
    {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return;
    }
    if (IsEditMode())
        TrackEdit(flags, point);
    else if (m_nMode == kModeRun)
        TrackOperable(flags, point);
    else if (IsPickMode(m_nMode) && GetMainFrameState().CanUseTrendGraphs())
        TrackVariablePick(point);
}

void CKorvolibView::OnLButtonUp(UINT flags, CPoint point)
{
    m_bButtonDown = FALSE;
    if (IsBusy())
        return;
    if (m_nMode == kModeVariableDrag)
    {
        if (GetMainFrameState().CanUseTrendGraphs())
            DropPickedVariable(point);
        return;
    }
    if (!m_strDragVarName.IsEmpty())
    {
        // The sheet closed while a variable was being dragged: the drag ends here without a
        // drop, so the view does not keep the mouse.
        m_strDragVarName.Empty();
        // The capture is given up only if this view still holds it, so another window's capture is
        // not disturbed.
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    if (IsEditMode())
        ReleaseEdit(flags, point);
    else if (m_nMode == kModeRun)
        ReleaseOperable(flags, point);
}

// ---- Variable pick for the trend graph settings sheet

void CKorvolibView::TrackVariablePick(CPoint point)
{
    // Once a variable is being dragged, the objects below the pointer no longer matter and the hit
    // test is skipped.
    if (m_nMode == kModeVariableDrag)
    {
        ::SetCursor(LoadNamedCursor(CUR_FULL_FRAME));
        return;
    }
    const CPoint pagePoint = ClientToPage(point);
    // The result is read from m_nHoverItem, where -1 means nothing was hit, and not from the
    // return value.
    HitTestOperableObject(pagePoint.x, pagePoint.y, -1);
    ::SetCursor(m_nHoverItem != -1 ? LoadNamedCursor(CUR_EMPTY_FRAME) : ::LoadCursor(nullptr, IDC_ARROW));
}

void CKorvolibView::PickVariable(CPoint point)
{
    // The caller lets both pick modes through; a press during a drag must not replace the variable
    // that is being dragged.
    if (m_nMode != kModeVariablePick)
        return;
    const CPoint pagePoint = ClientToPage(point);
    HitTestOperableObject(pagePoint.x, pagePoint.y, -1);
    COneItem* item = ItemAt(m_nHoverItem);
    if (!item || m_nHoverObject < 0 || m_nHoverObject >= item->GetObjectCount())
        return;
    CKisRect* object = item->GetObject(m_nHoverObject);
    // Objects expect coordinates relative to their item: page point 130, 90 on an item at 100, 50
    // becomes 30, 40. The point decides which of the object's variables is picked.
    POINT p{pagePoint.x - item->GetRect()->left, pagePoint.y - item->GetRect()->top};
    const char* name = object->GetVarName(object->GetMainVarIndex(p));
    m_strDragVarName = name ? name : "";
    // With the capture, the button release reaches this view even when the pointer is over the
    // settings sheet or outside the window.
    SetCapture();
    m_nMode = kModeVariableDrag;
    ::SetCursor(LoadNamedCursor(CUR_FULL_FRAME));
}

void CKorvolibView::DropPickedVariable(CPoint point)
{
    POINT screen = point;
    ClientToScreen(&screen);
    // The name is moved out of the member before the sheet gets control, so messages handled
    // during the drop find no drag pending.
    const CString name = m_strDragVarName;
    m_strDragVarName.Empty();
    if (TrendSheetDropLink* sheet = CSeam<TrendSheetDropLink>::Get())
        sheet->DropVariable(screen, name);
    // The window is tested after the drop, because the sheet's code has run in between.
    if (::IsWindow(m_hWnd) && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_nMode = kModeVariablePick;
}

// ---- Press

void CKorvolibView::PressOperable(UINT flags, CPoint point)
{
    // Sent, not posted, so the other view has handled the cancel command before this press goes
    // on. An entry in this same view is ended further down.
    if (CKorvolibView* owner = GetInPlaceEditOwner(); owner && owner != this && ::IsWindow(owner->m_hWnd))
        owner->SendMessage(WM_COMMAND, kInPlaceCancel, 0);
    // The state is 0 without a press, 1 while the pointer is over the pressed object and 2 while
    // it has moved off it. A press that is still under way blocks a new one, unless it is an
    // in-place entry, which is ended first.
    if (m_nOperState != 0)
    {
        if (!m_bInPlaceEdit)
            return;
        EndInPlaceEdit(TRUE);
    }
    const CPoint pagePoint = ClientToPage(point);
    // A hit leaves the item and object numbers as the first entries of m_selItems and
    // m_selObjects, which are read right after.
    if (!HitTestOperableObject(pagePoint.x, pagePoint.y, -1))
        return;
    const int itemIndex = m_selItems.GetAt(0);
    const int objectIndex = m_selObjects.GetAt(0);
    if (!IsPressAllowed(itemIndex, objectIndex))
    {
        // A control that does nothing says why, where the user looks.
        const CString why = RefusalText(itemIndex, objectIndex);
        if (!why.IsEmpty())
            CSeam<PageViewFrameLink>::Get()->SetStatusPaneText(ID_SEPARATOR, why);
        return;
    }
    COneItem* item = ItemAt(itemIndex);
    CKisRect* object = item->GetObject(objectIndex);

    const CRect r(*item->GetRect());
    CClientDC dc(this);
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    // The buffer covers the pressed item at its zoomed size. If it cannot be made, the press ends
    // here with the state still 0, so the later release does nothing.
    if (!frame.CreateOffscreenBuffer(&dc, ZoomedExtent(r.Width(), m_bZoom, m_fZoom),
                                     ZoomedExtent(r.Height(), m_bZoom, m_fZoom)))
        return;
    m_nOperItem = itemIndex;
    m_nOperObject = objectIndex;

    POINT p{pagePoint.x - r.left, pagePoint.y - r.top};
    // An object with several variables chooses by the pressed point. The index has to be set
    // before CreateWorkingCopy, which copies the variable in that slot, and it stays fixed until
    // the release.
    m_nOperVarIndex = object->GetMainVarIndex(p);
    const BOOL usesCopy = UsesWorkingCopy(*object);
    if (usesCopy)
        CreateWorkingCopy(*item, *object);

    m_redrawItems.RemoveAll();
    for (int i = 0; i < ItemCount(); ++i)
    {
        // The pressed item is in the list itself, together with its neighbours that overlap or
        // meet it, because they share the area that is redrawn during the press.
        if (Touches(*ItemAt(i)->GetRect(), r))
            m_redrawItems.Add(static_cast<WORD>(i));
    }
    frame.RestartPageRedraw(this, FALSE);
    if (usesCopy && m_pEditTemp && object->AllowsVarSwitch())
        m_pEditTemp->ClearValueCaches();
    // Set before the click handler and the move below: with state 0, TrackOperable would treat
    // that move as mere hovering and not draw the pressed object.
    m_nOperState = 1;
    // The capture brings the release here even outside the window. An in-place object gets none,
    // since ReleaseOperable returns early for it and would not give it back.
    if (!object->CanEditInPlace())
        SetCapture();
    if (flags & MK_SHIFT)
        object->OnClick2(p.x, p.y);
    else
        object->OnClick(p.x, p.y);
    // A move made by hand shows the pressed look and the cursor at once, without waiting for the
    // mouse to move.
    OnMouseMove(0, point);
    // The timer starts with the repeat delay, and m_bRepeatDelayPending marks that this first wait
    // is not over yet.
    if (object->HasAutoRepeat())
        SetTimer(kAutoRepeatTimer, frame.GetAutoRepeatDelay(), nullptr);
    m_bRepeatDelayPending = TRUE;
    if (object->CanEditInPlace())
        OpenInPlaceControl(*item, *object);
}

void CKorvolibView::CreateWorkingCopy(COneItem& item, CKisRect& object)
{
    // A copy left from an earlier press goes first. If the slot then holds no CPMaker, m_pEditTemp
    // stays null and the release commits nothing.
    DeleteWorkingCopy();
    m_pEditVar = dynamic_cast<CPMaker*>(object.GetVar(m_nOperVarIndex));
    if (!m_pEditVar)
        return;
    // The raw value is brought up to date before copying, because ConfirmChange later compares the
    // raw values of the copy and the variable.
    if (m_pEditVar->NeedsRawValueUpdate())
        m_pEditVar->UpdateRawValue();
    auto* copy = new CPMakerExtend(*m_pEditVar, nullptr);
    copy->PrepareAsWorkingCopy(CPMaker::kQualityGood);
    m_pEditTemp = copy;
    // All objects of the item that show this variable in the slot switch to the copy, so they
    // follow the entry together while the variable itself keeps its value until the commit.
    if (object.AllowsVarSwitch())
        Rebind(item, m_nOperVarIndex, m_pEditVar, m_pEditTemp);
}

// Slots bound to the copy have to be rebound to the variable before this call, or they would point
// to freed memory. The pointer is cleared, so a second call has nothing to delete.
void CKorvolibView::DeleteWorkingCopy()
{
    delete m_pEditTemp;
    m_pEditTemp = nullptr;
}

// ---- Tracking

void CKorvolibView::TrackOperable(UINT /*flags*/, CPoint point)
{
    const CPoint pagePoint = ClientToPage(point);
    if (m_nOperState == 0)
    {
        HCURSOR cursor = ::LoadCursor(nullptr, IDC_ARROW);
        if (HitTestOperableObject(pagePoint.x, pagePoint.y, -1))
        {
            const int itemIndex = m_selItems.GetAt(0);
            const int objectIndex = m_selObjects.GetAt(0);
            if (IsPressAllowed(itemIndex, objectIndex))
            {
                COneItem* item = ItemAt(itemIndex);
                POINT p{pagePoint.x - item->GetRect()->left, pagePoint.y - item->GetRect()->top};
                cursor = CursorOfId(item->GetObject(objectIndex)->GetCursorId(p));
            }
            else
            {
                cursor = DisabledCursor();
            }
        }
        ::SetCursor(cursor);
        ShowRunStatus(&point);
        return;
    }
    COneItem* item = ItemAt(m_nOperItem);
    if (!item || m_nOperObject >= item->GetObjectCount())
        return;
    CKisRect* object = item->GetObject(m_nOperObject);
    const CRect r(*item->GetRect());
    POINT p{pagePoint.x - r.left, pagePoint.y - r.top};
    if (object->CanEditInPlace())
    {
        // For an in-place entry only the state and the cursor follow the pointer; there is no
        // rebinding and no redraw here.
        m_nOperState = object->MouseHit(p.x, p.y) ? 1 : 2;
    }
    else
    {
        PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
        const BOOL usesCopy = UsesWorkingCopy(*object) && m_pEditTemp;
        const BOOL over = object->MouseHit(p.x, p.y);
        // Over the object the entry is shown, off it the real value returns. This lets the
        // operator see that letting go there cancels, since a release in state 2 commits nothing.
        if (usesCopy)
            object->SetVar(m_nOperVarIndex, over ? m_pEditTemp : m_pEditVar);
        CClientDC dc(this);
        const CPoint scroll = GetDeviceScrollPosition();
        // The origin is moved against the scroll so that page coordinates can be drawn directly:
        // scrolled by 300, a point at 350 lands at 50.
        dc.SetViewportOrg(-scroll.x, -scroll.y);
        if (object->IsTrendGraph())
        {
            if (over)
            {
                if (m_nOperState != 1)
                    frame.RestartPageRedraw(this, FALSE);
                m_nOperState = 1;
                RefreshItem(*item);
                RedrawGraph(dc, scroll, *item, *object, TRUE);
            }
            else
            {
                // Outside the graph both redraws run on every move, with their order kept around
                // the refresh. The refresh and the restart of the page redraw happen only on the
                // first move outside.
                RedrawGraph(dc, scroll, *item, *object, TRUE);
                if (m_nOperState != 2)
                {
                    frame.RestartPageRedraw(this, FALSE);
                    m_nOperState = 2;
                    RefreshItem(*item);
                }
                RedrawGraph(dc, scroll, *item, *object, FALSE);
            }
        }
        else if (over)
        {
            // Coming back onto the object binds the copy again. Its value caches are cleared so
            // that the display is built anew from the copy; moves that stay on the object skip
            // this.
            if (m_nOperState != 1 && usesCopy)
            {
                Rebind(*item, m_nOperVarIndex, m_pEditVar, m_pEditTemp);
                m_pEditTemp->ClearValueCaches();
                frame.RestartPageRedraw(this, FALSE);
            }
            m_nOperState = 1;
            RefreshItem(*item);
            RedrawItemsOffscreen(&dc, &scroll, &r);
        }
        else if (m_nOperState != 2)
        {
            // Only the first move off the object gets here. Later ones outside find state 2 and
            // draw nothing, as the real value is already shown.
            if (usesCopy)
            {
                Rebind(*item, m_nOperVarIndex, m_pEditTemp, m_pEditVar);
                frame.RestartPageRedraw(this, FALSE);
            }
            m_nOperState = 2;
            RefreshItem(*item);
            RedrawItemsOffscreen(&dc, &scroll, &r);
        }
    }
    ::SetCursor(m_nOperState == 1 ? CursorOfId(object->GetCursorId(p)) : ::LoadCursor(nullptr, IDC_ARROW));
    ShowRunStatus(&point);
}

// The graph itself names the areas to repaint, and the item's top left corner is passed as their
// origin.
void CKorvolibView::RedrawGraph(CDC& dc, const POINT& scroll, COneItem& item, CKisRect& graph,
                                BOOL secondPass)
{
    const POINT origin{item.GetRect()->left, item.GetRect()->top};
    const RECT* first = graph.GetRepaintRect();
    const RECT* second = graph.GetRepaintClipRect();
    const RECT* extra = graph.GetRepaintExtraRect();
    RedrawMovedOffscreen(&dc, &scroll, &origin, item.GetRect(), first, second, extra, secondPass);
}

// ---- Release and commit

void CKorvolibView::ReleaseOperable(UINT flags, CPoint point)
{
    if (m_nOperState == 0)
        return;
    COneItem* item = ItemAt(m_nOperItem);
    // The item or object may no longer exist at the release. The press is then given up as a
    // whole, so that no copy, timer or capture stays behind.
    if (!item || m_nOperObject >= item->GetObjectCount())
    {
        AbandonOperatorInput();
        return;
    }
    CKisRect* object = item->GetObject(m_nOperObject);
    // An in-place entry goes on after the button is up and has its own end in EndInPlaceEdit.
    if (object->CanEditInPlace())
        return;
    ::ReleaseCapture();
    const CRect r(*item->GetRect());
    const CPoint pagePoint = ClientToPage(point);
    const POINT p{pagePoint.x - r.left, pagePoint.y - r.top};
    // The Shift key is read as it is at the release, which may differ from how it was at the
    // press.
    if (flags & MK_SHIFT)
        object->OnRelease2(p.x, p.y);
    else
        object->OnRelease(p.x, p.y);
    CString comment;
    if (object->HasAutoRepeat())
        KillTimer(kAutoRepeatTimer);
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    // Taken once, so every later step judges the release by the same state, even after the
    // confirmation dialog has run its own message loop. The member stays nonzero until the end,
    // and a press arriving meanwhile is ignored.
    const int state = m_nOperState;
    if (UsesWorkingCopy(*object))
    {
        // The tests run from left to right, so the operator is asked only when the pointer was
        // over the object and a copy exists.
        const BOOL commit = state == 1 && m_pEditTemp && ConfirmChange(*object, comment);
        // The slots get the variable back whether or not the change is accepted. The copy itself
        // lives on until after CommitChange, which still reads its value.
        if (m_pEditTemp)
            Rebind(*item, m_nOperVarIndex, m_pEditTemp, m_pEditVar);
        if (commit)
            CommitChange(*object, comment);
        else
            frame.RestartPageRedraw(this, FALSE);
        DeleteWorkingCopy();
    }
    else if (state == 1)
    {
        frame.RestartPageRedraw(this, FALSE);
    }
    // In state 2 the tracking has already drawn the object with its real value. The window is
    // tested because the dialog may have outlived it.
    if (state != 2 && ::IsWindow(m_hWnd))
    {
        CClientDC dc(this);
        const CPoint scroll = GetDeviceScrollPosition();
        dc.SetViewportOrg(-scroll.x, -scroll.y);
        RefreshItem(*item);
        if (object->IsTrendGraph())
            RedrawGraph(dc, scroll, *item, *object, FALSE);
        else
            RedrawItemsOffscreen(&dc, &scroll, &r);
    }
    m_redrawItems.RemoveAll();
    m_redrawItems.FreeExtra();
    frame.DeleteOffscreenBuffer();
    // Page switching comes after the redraw list and the buffer are released, as it may open an
    // instance or ask this page to close.
    if (state == 1 && object->IsPageSwitch())
        SwitchPage(*object, point);
    m_nOperState = 0;
    if (::IsWindow(m_hWnd))
        UpdateWindow();
}

void CKorvolibView::SwitchPage(CKisRect& object, POINT releasePoint)
{
    COnePage* target = object.GetTargetPage();
    if (!target)
        return;
    CObArray* pages = m_pDoc ? m_pDoc->GetOpenPages() : nullptr;
    // The page count stands for "not found": with 12 open pages and an unlisted target the index
    // becomes 12, one past the last.
    int index = pages ? pages->GetSize() : 0;
    for (int i = 0; pages && i < pages->GetSize(); ++i)
    {
        if (pages->GetAt(i) == target)
        {
            index = i;
            break;
        }
    }
    // The open command below carries no page, so the index has to be stored before it is posted.
    GetMainFrameState().m_pageIndex = index;
    if (target->IsTemplate())
    {
        // A template page is opened only as an instance of its template switch.
        auto* lists = object.IsTemplateSwitch() ? dynamic_cast<CTemplateSwitchLists*>(&object) : nullptr;
        if (!lists)
            return;
        if (lists->HasOpenInstance())
        {
            // Posted, so the instance's window closes only after this release has been handled.
            if (CWnd* window = lists->GetInstanceWindow(); window && ::IsWindow(window->m_hWnd))
                window->PostMessage(WM_CLOSE, 0, 0);
        }
        else
        {
            OpenTemplateInstance(*target, object, *lists, releasePoint);
        }
        return;
    }
    if (CWnd* mainWindow = AfxGetMainWnd())
        mainWindow->PostMessage(WM_COMMAND, ID_OPEN_PAGE, 0);
    ClosePageAfterUse();
}

void CKorvolibView::ClosePageAfterUse()
{
    // Both flags are needed, so an ordinary page never closes this way. The close is posted
    // because the callers still use the view after this returns.
    if (m_pPage && (m_pPage->m_nFlags & COnePage::kTemplate) &&
        (m_pPage->m_nFlags & COnePage::kCloseAfterUse))
    {
        if (CFrameWnd* frameWnd = GetParentFrame())
            frameWnd->PostMessage(WM_CLOSE, 0, 0);
    }
}

// Answers whether the value is to be committed. An unchanged value and a cancelled dialog both
// give FALSE, and the comment is filled only after OK.
BOOL CKorvolibView::ConfirmChange(CKisRect& object, CString& comment)
{
    CPMaker* v = m_pEditVar;
    CPMaker* c = m_pEditTemp;
    if (!v || !c)
        return FALSE;
    BOOL changed = FALSE;
    // Texts are compared by content first. Otherwise the raw values decide, and a quality without
    // both bits of 0xC0 also counts as a change: raw 5 entered over raw 5 with quality 0x40 is
    // still sent.
    if (v->IsTextType() && std::strcmp(v->GetStoredValueText(), c->GetStoredValueText()) != 0)
        changed = TRUE;
    else
        changed = v->GetRawValue() != c->GetRawValue() || (v->GetQuality() & 0xC0) != 0xC0;
    if (!changed)
        return FALSE;
    if (!v->Flags.Confirm)
        return TRUE;
    CString oldText;
    CString newText;
    object.GetValueText(v, oldText);
    object.GetValueText(c, newText);
    const char* comment1 = v->GetText(1);
    // The title is the variable's second text if it has one that is not empty, otherwise its name.
    CString title =
        v->GetTexts().GetSize() >= 2 && comment1 && *comment1 ? CString(comment1) : CString(v->GetNameText());
    CChangeDlg dialog(AfxGetMainWnd(), title, oldText, newText);
    // The flag spans the dialog's message loop, during which this view goes on receiving messages.
    m_bChangeDlgOpen = TRUE;
    const INT_PTR answer = dialog.DoModal();
    m_bChangeDlgOpen = FALSE;
    if (answer != IDOK)
        return FALSE;
    comment = dialog.m_strResult;
    return TRUE;
}

void CKorvolibView::CommitChange(CKisRect& object, const CString& comment)
{
    // Neither pointer is tested here: the caller comes only after ConfirmChange returned TRUE,
    // which it does not do when one of them is null.
    CPMaker& v = *m_pEditVar;
    CPMaker& c = *m_pEditTemp;
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    // The variable takes the value first; sending and recording then work from the variable, so
    // they need this order.
    v.TakeValueOf(c);
    v.SendValue(CPMaker::kQualityGood);
    frame.RecordValueChange(v, comment);
    frame.RestartPageRedraw(this, FALSE);
    // The value is kept in the per-computer data file when both of its data-file flags are set.
    if (v.Flags.SendToSys && v.Flags.Autosave)
        frame.UpdateDataFile();
    CString valueText;
    // The logged text is formatted from the copy, which still holds exactly what the operator
    // entered.
    object.GetValueText(&c, valueText);
    frame.LogOperatorChange(c, valueText, c.Flags.Confirm ? comment.GetString() : "");
    ClosePageAfterUse();
}

// ---- Ending a press that cannot finish

void CKorvolibView::AbandonOperatorInput()
{
    // The in-place entry is ended first and may already clear the press; the test below then finds
    // nothing left to do.
    if (m_bInPlaceEdit)
        EndInPlaceEdit(FALSE);
    if (m_nOperState == 0 && !m_pEditTemp)
        return;
    // Rebinding needs both pointers and therefore precedes the deletion of the copy.
    if (COneItem* item = ItemAt(m_nOperItem); item && m_pEditTemp)
        Rebind(*item, m_nOperVarIndex, m_pEditTemp, m_pEditVar);
    DeleteWorkingCopy();
    // Timer and capture belong to the window and are skipped once it is gone; the remaining state
    // is cleared in either case.
    if (::IsWindow(m_hWnd))
    {
        KillTimer(kAutoRepeatTimer);
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    m_redrawItems.RemoveAll();
    m_redrawItems.FreeExtra();
    CSeam<PageViewFrameLink>::Get()->DeleteOffscreenBuffer();
    m_nOperState = 0;
}

// ---- Template instances

void CKorvolibView::OpenTemplateInstance(COnePage& templatePage, CKisRect& switchObject,
                                         CTemplateSwitchLists& lists, POINT releasePoint)
{
    CObArray* pages = m_pDoc ? m_pDoc->GetOpenPages() : nullptr;
    if (!pages)
        return;
    const int atStart = CSeam<PageViewFrameLink>::Get()->GetRunStartPageCount();
    // Only the pages present at run start can be link targets, so with 10 at start and 13 now the
    // first 10 are listed. A negative start count lists them all.
    const int runPages = atStart < 0 ? pages->GetSize() : std::min(atStart, pages->GetSize());
    std::map<std::string, COnePage*> byName;
    for (int i = 0; i < runPages; ++i)
    {
        auto* page = static_cast<COnePage*>(pages->GetAt(i));
        // When two pages share a name, the first one in the list is kept.
        byName.emplace(std::string(page->m_strName), page);
    }
    ArchiveRetrieval* retrieval = CSeam<ArchiveRetrieval>::Get();
    const BOOL history = retrieval && retrieval->IsHistoryOn();
    const LONG now = GetCurrentCycleTime();
    const int firstParameter = switchObject.HasEnableVar();
    // The first parameter of a name wins, as the parameter list is read in order. Its own hasher
    // has the table hash even a few names: with the standard one a small table compares every
    // name, and each of the page's slots asks it.
    struct NameHash
    {
        std::size_t operator()(std::string_view name) const noexcept
        {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::unordered_map<std::string_view, int, NameHash> parameterIndex;
    for (int p = 0; p < templatePage.m_params.GetSize(); ++p)
        parameterIndex.emplace(templatePage.m_params.ElementAt(p).View(), p);
    CObArray graphs;
    std::vector<ArchiveRetrievalTarget*> targets;
    LONG longestSpan = 0;
    // Each item is bound as soon as it is copied, while the original's and the copy's objects
    // are still in the processor's caches. A parameter the switch lacks ends the copy: no
    // instance.
    const auto startOwnRun = [now](COnePage& instance) {
        // The instance runs on its own clock while it is bound and its history is replayed. The
        // own-run flag and kOwnTimeBase are taken back before its window opens, but bit 0x04 stays
        // set.
        instance.m_nMode |= 0x04 | COnePage::kOwnTimeBase;
        instance.m_bOwnRun = 1;
        instance.m_tOwnTime = now;
    };
    const auto bindItem = [&](COnePage& instance, const COneItem& templateItem, COneItem& item) {
        for (int j = 0; j < templateItem.GetObjectCount() && j < item.GetObjectCount(); ++j)
        {
            CKisRect* original = templateItem.GetObject(j);
            CKisRect* copy = item.GetObject(j);
            for (int k = 0; k < original->GetVarCount(); ++k)
            {
                const char* name = original->GetVarName(k);
                // A leading @ marks a parameter, so @Level is looked up as Level. A slot with any
                // other name, or none, shares the template's variable.
                if (!name || name[0] != '@')
                {
                    copy->SetVar(k, original->GetVar(k));
                    continue;
                }
                const auto found = parameterIndex.find(std::string_view(name + 1));
                if (found == parameterIndex.end())
                    return false;
                const int parameter = found->second;
                // Parameter positions are shifted past the switch's enable variable: parameter 1
                // with firstParameter 1 reads slot 2 of the switch. Name and variable are taken
                // from the same slot.
                copy->SetVarName(k, switchObject.GetVarName(firstParameter + parameter));
                copy->SetVar(k, switchObject.GetVar(firstParameter + parameter));
            }
            const int textIndex = copy->GetTextIndex();
            // An index without an entry in the switch's text list leaves the object's own text in
            // place.
            if (textIndex != -1 && textIndex >= 0 && textIndex < lists.GetTemplateTextCount())
                copy->SetText(lists.GetTemplateText(textIndex));
            if (copy->NeedsRecalcMetrics())
                copy->RecalcMetrics();
            // Asked only of trend graphs while history is on: the cast is dearer than the rest
            // of an object's binding.
            auto* historyGraph =
                history && copy->IsTrendGraph() ? dynamic_cast<ArchiveHistoryGraph*>(copy) : nullptr;
            if (historyGraph && historyGraph->HasHistoryOption())
            {
                // The graph starts one span back, where its history begins.
                const LONG span = historyGraph->GetHistorySpan();
                graphs.Add(copy);
                targets.push_back(historyGraph);
                // One replay serves all graphs, so it starts at the longest span: with 600 and
                // 3600 it begins at now - 3600.
                longestSpan = std::max(longestSpan, span);
                // ResetRuntimeState runs between the two assignments, so with now at 10000 and a
                // span of 3600 the graph is reset at 6400. The clock is then put back for the
                // objects that follow.
                instance.m_tOwnTime = now - span;
                copy->ResetRuntimeState(&instance);
                instance.m_tOwnTime = now;
            }
            else
            {
                copy->ResetRuntimeState(&instance);
            }
            // With history on, the axis ranges wait until the replay has filled the graphs, and
            // the loop after it updates them.
            if (!history)
                copy->UpdateAxisRange();
            if (copy->IsPageSwitch())
            {
                const char* targetName = copy->GetTargetName();
                // A target name that is null or not among the run pages gives a null target, and
                // IsPressAllowed then refuses the press.
                const auto found = targetName ? byName.find(targetName) : byName.end();
                copy->SetTargetPage(found != byName.end() ? found->second : nullptr);
            }
        }
        return true;
    };
    COnePage* instance = templatePage.Clone(startOwnRun, bindItem);
    if (!instance)
        return;
    if (history && graphs.GetSize() > 0)
    {
        CWnd* mainWindow = AfxGetMainWnd();
        FillInstanceHistory(*retrieval, mainWindow ? mainWindow : GetTopLevelParent(), *instance, graphs,
                            targets, now - longestSpan, now);
    }
    // From here on the instance leaves its own clock. This has to follow the replay, which works
    // on m_tOwnTime.
    instance->m_bOwnRun = 0;
    instance->m_nMode &= static_cast<BYTE>(~COnePage::kOwnTimeBase);
    if (history)
    {
        for (int i = 0; i < instance->GetItemCount(); ++i)
        {
            COneItem* item = instance->GetItem(i);
            for (int j = 0; j < item->GetObjectCount(); ++j)
                item->GetObject(j)->UpdateAxisRange();
        }
    }
    CString title = lists.GetTitleText();
    if (title.IsEmpty())
        title = templatePage.m_strName;
    // The instance is added before its window is made, because the window is given the page's
    // index, the last one in the list.
    pages->Add(instance);
    // The page rectangle moved by the release point on the screen.
    CRect window(templatePage.m_rcPage);
    POINT origin{releasePoint.x, releasePoint.y};
    ClientToScreen(&origin);
    // The page rectangle's own position is kept as an offset: left 20, top 10 with a release at
    // screen point 500, 300 opens at 520, 310.
    window.OffsetRect(origin.x, origin.y);
    CFrameWnd* parent = GetParentFrame();
    new CViewMiniFrame(parent, AfxGetMainWnd(), pages->GetSize() - 1, title, window.left, window.top,
                       window.right, window.bottom, (templatePage.m_nFlags & COnePage::kModalInstance) != 0,
                       (templatePage.m_nFlags & COnePage::kFixedSizeInstance) != 0,
                       (templatePage.m_nFlags & COnePage::kSingleInstance) ? &templatePage : nullptr, &lists);
}
