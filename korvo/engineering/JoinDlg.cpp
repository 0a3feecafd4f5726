// The item join dialog.
#include "korvo/engineering/JoinDlg.h"

#include "korvo/engineering/JoinParamDlg.h"
#include "korvo/engineering/SelItem.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/objects/Cara.h"
#include "korvo/objects/KisRect.h"
#include "korvo/screens/ItemDialogs.h"
#include "korvo/screens/OneItem.h"
#include "lang/Resource.h"

#include "platform/ui/DC.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"

#include <cstdlib>

namespace
{
long long Measure(CKisRect& object)
{
    const RECT& r = *object.GetRect();
    const long long w = r.right - r.left;
    const long long h = r.bottom - r.top;
    if (object.IsLine())
    {
        // The cast gives null for a line object that is no CCara; its pen width then counts as 1.
        const auto* line = dynamic_cast<const CCara*>(&object);
        return (std::llabs(w) + std::llabs(h)) * (line ? line->GetLineWidth() : 1);
    }
    return std::llabs(w * h);
}
} // namespace

BEGIN_MESSAGE_MAP(CJoinDlg, CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CJoinDlg::CJoinDlg(CWnd* parent, COnePage* page, COneItem* item)
    : CDialog(IDD_JOIN_ITEM, parent), m_pPage(page), m_pItem(item)
{}

BOOL CJoinDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const RECT item = *m_pItem->GetRect();
    const int itemWidth = item.right - item.left;
    const int itemHeight = item.bottom - item.top;
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    CWnd* ok = GetDlgItem(IDOK);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    CRect okRect;
    if (ok)
    {
        ok->GetWindowRect(&okRect);
        ScreenToClient(&okRect);
    }
    // Wider to the right when the item and its gap do not fit.
    const int needWidth = kOrigin + itemWidth + kGap;
    // The window grows by what the client area lacks, so the frame keeps its width: an item 300
    // wide needs 10 + 300 + 20 = 330, and a client width of 250 moves the right edge by 80.
    if (client.Width() < needWidth)
        window.right += needWidth - client.Width();
    // Taller, with the buttons moved down, when there is no room above them.
    const int needTop = kOrigin + itemHeight + kGap;
    if (ok && okRect.top < needTop)
    {
        // An item 200 high needs 230; with the OK button at 180 the window grows by 50 and both
        // buttons move down by 50.
        const int down = needTop - okRect.top;
        window.bottom += down;
        for (CWnd* button : {ok, cancel})
        {
            if (!button)
                continue;
            CRect r;
            button->GetWindowRect(&r);
            ScreenToClient(&r);
            button->MoveWindow(r.left, r.top + down, r.Width(), r.Height());
        }
    }
    // Back onto the screen where it sticks out.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    if (window.right > screenWidth)
        window.OffsetRect(screenWidth - window.right, 0);
    if (window.bottom > screenHeight)
        window.OffsetRect(0, screenHeight - window.bottom);
    // Left and top are corrected last, so a window larger than the screen ends with its top left
    // corner visible: on a screen 1000 wide, a window from 0 to 1200 is first shifted to -200 and
    // here back to 0.
    if (window.left < 0)
        window.OffsetRect(-window.left, 0);
    if (window.top < 0)
        window.OffsetRect(0, -window.top);
    MoveWindow(window.left, window.top, window.Width(), window.Height());
    SetWindowText(m_pItem->m_strName);
    return TRUE;
}

void CJoinDlg::OnPaint()
{
    CPaintDC dc(this);
    const POINT origin{kOrigin, kOrigin};
    for (int i = 0; i < m_pItem->GetObjectCount(); ++i)
    {
        if (CKisRect* object = m_pItem->GetObject(i))
            object->Draw(&dc, &origin, nullptr, 0.0f);
    }
}

void CJoinDlg::CollectHits(POINT client)
{
    m_hits.RemoveAll();
    // Takes off the origin at which OnPaint draws: a click at client (25, 40) is tested as (15,
    // 30).
    const int x = client.x - kOrigin;
    const int y = client.y - kOrigin;
    for (int i = 0; i < m_pItem->GetObjectCount(); ++i)
    {
        CKisRect* object = m_pItem->GetObject(i);
        if (object && object->HitTest(x, y))
            m_hits.Add(static_cast<WORD>(i));
    }
}

int CJoinDlg::SmallestHit()
{
    int best = -1;
    long long bestMeasure = 0;
    for (int i = 0; i < m_hits.GetSize(); ++i)
    {
        // No null check is needed here, as CollectHits records only indexes that had an object.
        const long long measure = Measure(*m_pItem->GetObject(m_hits[i]));
        if (best < 0 || measure < bestMeasure)
        {
            best = m_hits[i];
            bestMeasure = measure;
        }
    }
    return best;
}

void CJoinDlg::OnLButtonDblClk(UINT, CPoint point)
{
    CollectHits(point);
    const int index = SmallestHit();
    // A negative key state means that the key is down, so Alt with the double click passes join
    // flag 0 and a plain one passes 1.
    if (index >= 0)
        HandleObject(index, ::GetKeyState(VK_MENU) < 0 ? 0 : 1);
}

void CJoinDlg::OnRButtonDown(UINT, CPoint point)
{
    CollectHits(point);
    if (m_hits.GetSize() == 0)
        return;
    CSelItem choice(this, m_pItem, m_hits);
    if (choice.DoModal() != IDOK || choice.m_nChosen >= m_hits.GetSize())
        return;
    HandleObject(m_hits[choice.m_nChosen], 1);
}

// A dynamic object goes to its join dialog only if the user may edit pages; otherwise it gets the
// property dialog like any other object. Join result 1 counts as changed properties and links, 2
// as changed links alone, and anything else changes nothing here.
void CJoinDlg::HandleObject(int index, int joinFlag)
{
    CKisRect* object = m_pItem->GetObject(index);
    if (!object)
        return;
    if (object->IsDynamic() && GetMainFrameState().CanEditPages())
    {
        const int result = object->LinkVariables(this, m_pPage, joinFlag);
        if (result == 1)
        {
            m_bPropsChanged = TRUE;
            m_bLinksChanged = TRUE;
            Relayout(*object);
        }
        else if (result == 2)
        {
            m_bLinksChanged = TRUE;
        }
        return;
    }
    if (!object->EditProperties(this, 1))
        return;
    m_bPropsChanged = TRUE;
    // The properties of these switches count as links too, so both flags are set.
    if (object->IsPageSwitch() || object->IsTemplateSwitch())
        m_bLinksChanged = TRUE;
    Relayout(*object);
}

void CJoinDlg::Relayout(CKisRect& object)
{
    // This only marks the client area; the painting comes with UpdateWindow, after the metrics and
    // the item's rectangle have been set.
    Invalidate();
    if (object.NeedsRecalcMetrics())
        object.RecalcMetrics();
    m_pItem->SetRectPlain(*m_pItem->GetRect());
    UpdateWindow();
}

namespace
{
class CJoinItemDialogs : public ItemDialogs
{
public:
    BOOL JoinItem(CWnd* parent, COnePage* page, COneItem& copy, BOOL& propsChanged, BOOL& linksChanged) override
    {
        // The dialog works directly on `copy`, so edits are in it even after a cancel; the two
        // flags are written only after OK.
        CJoinDlg dialog(parent, page, &copy);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        propsChanged = dialog.m_bPropsChanged;
        linksChanged = dialog.m_bLinksChanged;
        return TRUE;
    }
};

CJoinItemDialogs g_joinItemDialogs;
} // namespace

void InstallJoinDialogs()
{
    InstallJoinParamDialog();
    CSeam<ItemDialogs>::Install(&g_joinItemDialogs);
}
