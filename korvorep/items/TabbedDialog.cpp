// The tabbed dialog: its pages made from the tabs' templates, the strip of tabs laid out row by
// row, a page shown by moving its controls in, the rows turned so that the chosen one lies next
// to the page, clicks on the strip, and the painting of the strip and the page frame.
#include "korvorep/items/TabbedDialog.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstring>

// Runs a dialog whose pages are child dialogs, with tabs in staggered rows above them. SetTabs
// must come first, then BuildTabPages once the dialog's window exists, then ShowSelectedTab. A
// page is shown by moving its controls into the main dialog and hidden by moving them back. Tabs,
// pages and control lists run in parallel and are turned together, while the tab rectangles stay
// fixed, so an index means a position on the strip. Painting and clicks both rely on this.
CDialogTab::CDialogTab(UINT id, BOOL enabled) : m_id(id), m_enabled(enabled)
{
    // The one id names the tab's text, its page template and its help topic. A dummy has none of
    // these and keeps an empty text.
    if (id != kDummy)
        m_text.LoadString(id);
}

// ---- the pages

CTabPageDialog::CTabPageDialog(CTabbedDialog* owner) : m_pOwner(owner) {}

BOOL CTabPageDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // While the pages are being made their controls' notifications concern nobody.
    if (!m_pOwner || m_pOwner->IsBuilding())
        return FALSE;
    // The page passes its controls' commands on, so the tabbed dialog handles those of every page
    // in one place. They count as handled whatever the answer was.
    m_pOwner->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}

// BuildTabPages makes pages with new and the owner keeps plain pointers, so a page frees itself
// when its window is gone. A page must therefore not live on the stack.
void CTabPageDialog::PostNcDestroy()
{
    delete this;
}

// ---- the tabbed dialog

BEGIN_MESSAGE_MAP(CTabbedDialog, CDialog)
ON_WM_LBUTTONDOWN()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CTabbedDialog::CTabbedDialog(CWnd* parent) : CDialog(IDD_REP_TABBED, parent) {}

CTabbedDialog::~CTabbedDialog() = default;

void CTabbedDialog::OnTabShown() {}

// Takes over the tabs and prepares the parallel lists, but makes no windows. With fewer than two
// tabs, no row length or no enabled tab it stops early, and BuildTabPages then answers -1. A
// selection out of range becomes 0, and a disabled one moves to the first enabled tab.
void CTabbedDialog::SetTabs(std::vector<std::unique_ptr<CDialogTab>> tabs, int perRow, int selected, int style)
{
    m_tabs = std::move(tabs);
    m_perRow = perRow;
    m_selected = selected;
    m_buttonStyle = style;
    m_shown = -1;
    m_rotation = 0;
    // Stays set until the pages are built, which keeps their controls' early notifications from
    // reaching the dialog.
    m_building = 1;
    const int count = static_cast<int>(m_tabs.size());
    if (m_selected < 0 || m_selected >= count)
        m_selected = 0;
    if (count < 2 || m_perRow <= 0)
        return;
    // Rounds up to whole rows: 7 tabs at 3 a row give 6 / 3 + 1 = 3 rows.
    m_rows = (count - 1) / m_perRow + 1;
    m_enabledTabs = static_cast<int>(
        std::count_if(m_tabs.begin(), m_tabs.end(), [](const auto& tab) { return tab->m_enabled; }));
    if (m_enabledTabs == 0)
        return;
    if (!m_tabs[static_cast<std::size_t>(m_selected)]->m_enabled)
        m_selected = static_cast<int>(std::find_if(m_tabs.begin(), m_tabs.end(),
                                                   [](const auto& tab) { return tab->m_enabled; }) -
                                      m_tabs.begin());
    // Dummies fill the last row, two of them for 7 tabs in 3 rows of 3. Turning by whole rows
    // needs a full last row, or the tabs would change columns.
    for (int pad = m_rows * m_perRow - count; pad > 0; --pad)
        m_tabs.push_back(std::make_unique<CDialogTab>(CDialogTab::kDummy, FALSE));
    const std::size_t positions = m_tabs.size();
    m_controls.assign(positions, {});
    for (auto& list : m_controls)
        list.reserve(50);
    m_pages.assign(positions, nullptr);
    m_tabRects.assign(positions, RECT{0, 0, 0, 0});
    m_eraseAllowed = 1;
}

// Makes the pages, lays out the strip and frame, and fits the window and its buttons around them.
// It returns 1 when done, 0 when a page could not be created and the dialog was ended, and -1 when
// there is nothing to build.
int CTabbedDialog::BuildTabPages()
{
    if (m_tabs.size() < 2 || m_rows <= 0 || m_perRow <= 0 || m_enabledTabs <= 0)
        return -1;
    const auto clientRectOf = [this](int id) {
        RECT r{0, 0, 0, 0};
        if (CWnd* button = GetDlgItem(id))
        {
            button->GetWindowRect(&r);
            ScreenToClient(&r);
        }
        return r;
    };
    RECT ok = clientRectOf(IDOK);
    RECT eight = clientRectOf(8);
    RECT cancel = clientRectOf(IDCANCEL);
    // The right edge of the last button this style shows. With OK and Cancel that is button 8's,
    // because Cancel is moved into its place below.
    const LONG buttonRight = m_buttonStyle == kStyleOk ? ok.right
                             : (m_buttonStyle == kStyleOkCancel || m_buttonStyle == kStyleOkButton8) ? eight.right
                                                                                                     : cancel.right;
    const LONG buttonWidth = buttonRight - ok.left;

    m_pageWidth = 0;
    m_pageHeight = 0;
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
    {
        if (m_tabs[i]->m_id == CDialogTab::kDummy)
            continue;
        auto* page = new CTabPageDialog(this);
        if (!page->Create(m_tabs[i]->m_id, this))
        {
            delete page;
            EndDialog(IDCANCEL);
            return 0;
        }
        m_pages[i] = page;
        RECT w{};
        page->GetWindowRect(&w);
        ScreenToClient(&w);
        m_pageWidth = std::max<int>(m_pageWidth, w.right);
        m_pageHeight = std::max<int>(m_pageHeight, w.bottom);
        // Controls are shifted now to where they will stand in the main dialog, since SetParent
        // keeps a child's coordinates. With 3 rows they go 80 down and 20 right, which is 10
        // inside the page frame that starts at (10, 70).
        const int dx = w.left + 20;
        const int dy = w.top + m_rows * 20 + 20;
        for (HWND child = ::GetWindow(page->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        {
            RECT c{};
            ::GetWindowRect(child, &c);
            POINT corner{c.left, c.top};
            ::ScreenToClient(page->m_hWnd, &corner);
            ::SetWindowPos(child, nullptr, corner.x + dx, corner.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            // The list follows the z-order from the top, which is also the tab order;
            // ShowSelectedTab depends on that.
            m_controls[i].push_back(child);
        }
    }
    m_pageWidth += 20;
    // The page and the steps of the back rows must together span the buttons. With 3 rows, buttons
    // 300 wide and a page of 270, the page becomes 280, since the steps add 20.
    if (m_rows * 10 - 10 + m_pageWidth < buttonWidth)
        m_pageWidth = buttonWidth - m_rows * 10 + 10;
    m_pageHeight += 20;

    // Row 0 touches the page, and each further row lies 20 higher and 10 further right. With 3
    // rows of 3 and a page 300 wide, tab 0 is (10, 50, 110, 70) and tab 4 is (120, 30, 220, 50).
    // Both edges come from the same formula, so neighbours share an edge without rounding gaps.
    for (std::size_t i = 0; i < m_tabRects.size(); ++i)
    {
        const int r = static_cast<int>(i) / m_perRow;
        const int c = static_cast<int>(i) % m_perRow;
        RECT& rect = m_tabRects[i];
        rect.left = 10 + 10 * r + (m_pageWidth * c) / m_perRow;
        rect.right = 10 + 10 * r + (m_pageWidth * (c + 1)) / m_perRow;
        rect.bottom = m_rows * 20 + 10 - 20 * r;
        rect.top = rect.bottom - 20;
    }
    m_pageRect = RECT{10, m_rows * 20 + 10, m_tabRects[static_cast<std::size_t>(m_perRow - 1)].right,
                      m_pageHeight + m_rows * 20 + 10};
    // The last position lies in the furthest row, so its right edge bounds the strip. The strip
    // reaches 4 below row 0 because the shown tab is painted over the top of the page frame.
    m_stripRect = RECT{0, 0, m_tabRects.back().right + 1, m_rows * 20 + 14};

    RECT window{};
    GetWindowRect(&window);
    RECT client{};
    GetClientRect(&client);
    // The client width becomes the page, a margin of 10 on each side and 10 for each back row. The
    // height only grows, since the template's own height still holds the buttons.
    window.right += m_pageWidth + (m_rows + 1) * 10 - (client.right - client.left);
    const int down = m_pageHeight + m_rows * 20 + 10;
    window.bottom += down;
    const auto moveButton = [this](int id, const RECT& to) {
        if (CWnd* button = GetDlgItem(id))
            button->SetWindowPos(nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top, SWP_NOZORDER);
    };
    OffsetRect(&ok, 0, down);
    OffsetRect(&eight, 0, down);
    moveButton(IDOK, ok);
    moveButton(8, eight);
    // Cancel takes the place of button 8, which this style hides, so no gap is left beside OK.
    if (m_buttonStyle == kStyleOkCancel)
        moveButton(IDCANCEL, eight);
    else
    {
        OffsetRect(&cancel, 0, down);
        moveButton(IDCANCEL, cancel);
    }
    if (m_buttonStyle == kStyleOk || m_buttonStyle == kStyleOkCancel)
        if (CWnd* button = GetDlgItem(8))
            button->ShowWindow(SW_HIDE);
    if (m_buttonStyle == kStyleOk || m_buttonStyle == kStyleOkButton8)
        if (CWnd* button = GetDlgItem(IDCANCEL))
            button->ShowWindow(SW_HIDE);

    // Kept on the screen.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The left edge is checked after the right one, so a window wider than the screen ends with
    // its left edge at 0.
    if (window.right > screenWidth)
        OffsetRect(&window, screenWidth - window.right, 0);
    if (window.left < 0)
        OffsetRect(&window, -window.left, 0);
    if (window.top < 0)
        OffsetRect(&window, 0, -window.top);
    if (window.bottom > screenHeight)
        OffsetRect(&window, 0, screenHeight - window.bottom);
    // MoveWindow expects parent coordinates for a child window, while the rectangle is in screen
    // coordinates up to here.
    if (CWnd* parent = GetParent(); parent && (GetStyle() & WS_CHILD))
        parent->ScreenToClient(&window);
    MoveWindow(&window, TRUE);
    m_building = 0;
    return 1;
}

// Turns the rows if needed, sends the old page's controls back to their page and brings the chosen
// page's in. It does nothing when the chosen tab is already shown.
void CTabbedDialog::ShowSelectedTab()
{
    // Without pages (fewer than two tabs, none enabled) there is nothing to show.
    if (m_shown == m_selected || m_tabs.empty() || m_perRow <= 0 || m_controls.size() != m_tabs.size())
        return;
    const int count = static_cast<int>(m_tabs.size());
    if (m_selected >= m_perRow)
    {
        // The chosen row turned to the bottom, next to the page.
        const int b = (m_selected / m_perRow) * m_perRow;
        // The three lists must turn by the same amount. With 9 positions in rows of 3 and position
        // 7 chosen, b is 6: the chosen tab moves to 1, and a tab shown at 1 moves to 1 - 6 + 9 =
        // 4.
        std::rotate(m_tabs.begin(), m_tabs.begin() + b, m_tabs.end());
        std::rotate(m_pages.begin(), m_pages.begin() + b, m_pages.end());
        std::rotate(m_controls.begin(), m_controls.begin() + b, m_controls.end());
        m_selected -= b;
        if (m_shown >= 0)
        {
            m_shown -= b;
            if (m_shown < 0)
                m_shown += count;
        }
        // Adds up all turns, so a tab's place in the order given to SetTabs is (position +
        // m_rotation) % count.
        m_rotation = (m_rotation + b) % count;
    }
    if (m_shown >= 0)
    {
        // The focus leaves the controls going back: OK takes it, enabled for the moment.
        CWnd* ok = GetDlgItem(IDOK);
        const BOOL okDisabled = ok && !ok->IsWindowEnabled();
        if (ok)
        {
            if (okDisabled)
                ok->EnableWindow(TRUE);
            ok->SetFocus();
        }
        // Holds back erasing of the dialog's background while the old controls leave.
        m_eraseAllowed = 0;
        const auto shown = static_cast<std::size_t>(m_shown);
        if (CTabPageDialog* page = m_pages[shown])
            for (auto it = m_controls[shown].rbegin(); it != m_controls[shown].rend(); ++it)
                ::SetParent(*it, page->m_hWnd);
        m_eraseAllowed = 1;
        if (ok && okDisabled)
            ok->EnableWindow(FALSE);
    }
    m_shown = m_selected;
    const auto selected = static_cast<std::size_t>(m_selected);
    // SetParent puts a window at the top of its new parent's z-order, so going from last to first
    // keeps the template's tab order. The way back to the page does the same.
    for (auto it = m_controls[selected].rbegin(); it != m_controls[selected].rend(); ++it)
        ::SetParent(*it, m_hWnd);
    m_building = 0;
    // Called after the controls have moved in and m_shown is set, so an override finds the new
    // page's controls in this dialog.
    OnTabShown();
    m_nIDHelp = m_tabs[selected]->m_id;
    InvalidateRect(&m_stripRect, TRUE);
    UpdateWindow();
}

void CTabbedDialog::OnLButtonDown(UINT flags, CPoint point)
{
    for (std::size_t i = 0; i < m_tabRects.size() && i < m_tabs.size(); ++i)
    {
        // The right and bottom edges are left out, so a point on a shared edge belongs to one tab
        // only. Disabled tabs and dummies are passed over, and such a click goes to the base
        // class.
        const RECT& r = m_tabRects[i];
        if (m_tabs[i]->m_enabled && point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
        {
            m_selected = static_cast<int>(i);
            ShowSelectedTab();
            return;
        }
    }
    CDialog::OnLButtonDown(flags, point);
}

BOOL CTabbedDialog::OnEraseBkgnd(CDC* dc)
{
    // FALSE tells Windows that the background was not erased.
    if (!m_eraseAllowed)
        return FALSE;
    return CDialog::OnEraseBkgnd(dc);
}

void CTabbedDialog::OnPaint()
{
    CPaintDC dc(this);
    CBrush grey(RGB(128, 128, 128));
    CPen greyWide(PS_SOLID, 2, RGB(128, 128, 128));
    CPen greyThin(PS_SOLID, 1, RGB(128, 128, 128));
    CPen whiteWide(PS_SOLID, 2, RGB(255, 255, 255));
    CPen whiteThin(PS_SOLID, 1, RGB(255, 255, 255));
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    LOGFONT lf{};
    lf.lfHeight = -11;
    lf.lfWeight = 400;
    lf.lfOutPrecision = 1;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 0x22;
    std::strncpy(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
    CFont normal;
    const BOOL haveNormal = normal.CreateFontIndirect(&lf);
    lf.lfWeight = 700;
    CFont bold;
    const BOOL haveBold = bold.CreateFontIndirect(&lf);
    // Both fonts or neither: without the pair all tabs are written in the context's own font and
    // the shown one is not bold.
    const BOOL fonts = haveNormal && haveBold;

    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = fonts ? dc.SelectObject(&normal) : nullptr;
    // The context's own pen is kept here because the helper below leaves its last pen selected. It
    // goes back at the end, as a pen must not be selected when it is destroyed.
    CPen* oldPen = dc.SelectObject(&black);
    const auto line = [&dc](CPen& pen, std::initializer_list<POINT> points) {
        dc.SelectObject(&pen);
        auto it = points.begin();
        dc.MoveTo(it->x, it->y);
        // LineTo leaves out the end point, so some lines run one pixel further than they show, and
        // a thin line from l + 2 to l + 3 is a single pixel.
        for (++it; it != points.end(); ++it)
            dc.LineTo(it->x, it->y);
    };

    const LONG l = m_pageRect.left;
    const LONG t = m_pageRect.top;
    const LONG r = m_pageRect.right;
    const LONG b = m_pageRect.bottom;
    line(black, {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}});
    line(whiteWide, {{r - 1, t + 2}, {l + 2, t + 2}, {l + 2, b - 1}});
    line(greyWide, {{r - 1, t + 3}, {r - 1, b - 1}, {l + 3, b - 1}});
    line(whiteThin, {{l + 2, b - 2}, {l + 3, b - 2}});
    line(whiteThin, {{r - 2, t + 2}, {r - 1, t + 2}});
    // The back rows' edges behind the page.
    for (int j = 1; j < m_rows; ++j)
    {
        // With the page's right edge at 310, the first back row's edge stands at 320 and 20
        // higher, in step with the tab rectangles.
        const LONG x = r + 10 * j;
        line(black, {{x, t - 20 * j}, {x, b - 20 * j}, {x - 10, b - 20 * j}});
        line(greyThin, {{x - 1, t - 20 * j}, {x - 1, b - 20 * j - 1}, {x - 10, b - 20 * j - 1}});
    }
    for (std::size_t i = 0; i < m_tabRects.size() && i < m_tabs.size(); ++i)
    {
        const RECT& tab = m_tabRects[i];
        const LONG tl = tab.left;
        const LONG tt = tab.top;
        const LONG tr = tab.right;
        const LONG tb = tab.bottom;
        // ShowSelectedTab has brought the shown tab into row 0, so its bottom is the top of the
        // page frame and its outline may run down into the frame.
        const bool shown = static_cast<int>(i) == m_shown;
        if (shown)
        {
            line(greyWide, {{tr - 4, tt + 1}, {tr - 1, tt + 4}, {tr - 1, tb + 2}});
            line(whiteWide, {{tl + 2, tb + 2}, {tl + 2, tt + 5}, {tl + 5, tt + 2}, {tr - 4, tt + 2}});
            line(black, {{tl, tb - 1}, {tl, tt + 4}, {tl + 4, tt}, {tr - 4, tt}, {tr, tt + 4}, {tr, tb}});
            line(greyThin, {{tr - 4, tt + 2}, {tr - 3, tt + 2}});
            // The last tab of row 0 ends at the frame's right edge, where the frame's own corner
            // is drawn, so this joint is left out.
            if (static_cast<int>(i) != m_perRow - 1)
                line(whiteThin, {{tr - 1, tb + 2}, {tr, tb + 2}});
            // Covers the frame's top lines between the tab's two sides.
            const RECT fill{tl + 3, tb, tr - 2, tb + 3};
            dc.FillRect(&fill, &grey);
        }
        else
        {
            line(black, {{tl, tb - 1}, {tl, tt + 4}, {tl + 4, tt}, {tr - 4, tt}, {tr, tt + 4}, {tr, tb}});
            line(whiteThin, {{tl + 1, tb - 1}, {tl + 1, tt + 4}, {tl + 4, tt + 1}, {tr - 4, tt + 1}});
            line(greyThin, {{tr - 4, tt + 1}, {tr - 1, tt + 4}, {tr - 1, tb}});
        }
        if (fonts)
            dc.SelectObject(shown ? &bold : &normal);
        dc.SetTextColor(m_tabs[i]->m_enabled ? RGB(0, 0, 0) : RGB(128, 128, 128));
        RECT text{tl + 2, tt + 2, tr - 2, tb - 2};
        dc.DrawText(m_tabs[i]->m_text, &text, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX);
    }
    // Pen and font go back before the local objects are destroyed; the paint context was declared
    // first and so outlives them.
    dc.SelectObject(oldPen);
    if (oldFont)
        dc.SelectObject(oldFont);
}
