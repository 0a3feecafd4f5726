// The "SysListView32" class in report view over the toolkit's tree widget (one row per item,
// no tree): columns with widths and alignment, items with subitem texts, images of the small
// image list, item data and states (selection and focus are the widget's, the other bits are
// kept here), searching, sorting with the program's comparison, hit tests and rectangles,
// in-place label editing, and the LVN_*/NM_* notifications. The other views show the same rows
// without a header. Texts and images given as callbacks are asked for (LVN_GETDISPINFO)
// whenever the widget shows the row or the program reads them.
//
// In report view the list has a header child window ("SysHeader32", id 0) that stands for the
// widget's header: its messages read and set the captions and formats, items with
// HDF_OWNERDRAW are drawn by the list's window (WM_DRAWITEM, reflected to the header object),
// and it tells the list HDN_ITEMCHANGED, HDN_ENDTRACK and HDN_DIVIDERDBLCLICK. A list with
// LVS_OWNERDRAWFIXED has every shown row drawn by its parent (WM_DRAWITEM, reflected to the list
// object), with the device clip of the paint: the owner may leave the rest undrawn. WM_SETREDRAW
// FALSE stops painting until WM_SETREDRAW TRUE, which repaints once: only the cells whose texts
// changed meanwhile when nothing else did (a list refreshed many times a second repaints what
// changed, not its header, bars and every cell), else the whole list.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Paint.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/ImageListData.h"
#include "platform/ui/qt/ItemViewWidget.h"
#include "platform/ui/qt/LabelEdit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace korvo::ui
{
namespace
{
// These roles keep a row's item data, extra state bits, image index and indent in column 0 of its
// item, so they travel with the item when SortItems reorders the rows.
constexpr int kParamRole = Qt::UserRole + 1;
constexpr int kStateRole = Qt::UserRole + 2; // state bits other than selected and focused
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kIndentRole = Qt::UserRole + 4;
// A bit mask, bit c for column c: 5 means that columns 0 and 2 come from the parent. InsertItem
// starts it, SetText sets and clears bits, and ListItem::data tests it on reading.
constexpr int kCallbackRole = Qt::UserRole + 5; // the columns whose text the parent gives

// What the program said about a column and the widget does not keep. The width is not among the
// fields: the header's section is its one home, so a drag by the user needs no copying back.
struct Column
{
    int fmt = LVCFMT_LEFT;
    int headerFlags = 0; // header format bits beyond the alignment (HDF_OWNERDRAW)
    CString text;
    int subItem = 0;
    int image = 0;
};

// Masks the justification bits first, as fmt can carry others as well; with those left in, a
// right-aligned column with one more flag would match no case and come out left-aligned.
Qt::Alignment AlignmentOf(int fmt)
{
    switch (fmt & LVCFMT_JUSTIFYMASK)
    {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// What an owner draws a row or a header item on: an image of its own, addressed in the
// coordinates of the window it belongs to (the context's origin is moved to the image's place).
class OwnerImageContext final : public DeviceContext
{
public:
    explicit OwnerImageContext(QImage& image) : m_image(image) {}
    QImage* Image() override { return &m_image; }
    QPaintDevice* PaintDevice() override { return &m_image; }
    QRect Area() override { return m_image.rect(); }
    bool IsMemory() const override { return false; }

private:
    QImage& m_image;
};

// Paints the drawing request into an image placed at `origin` (window coordinates of its top
// left pixel) and returns the image.
QImage DrawByOwner(HWND to, DRAWITEMSTRUCT& drawItem, const QSize& size, const QPoint& origin, HFONT font,
                   const QColor& background);

// The same into the given image, which is made the wanted size only when it is not: rows drawn
// one after another reuse one image. A clip (image pixels) is the owner's device clip: what lies
// outside it is not shown, so the owner may leave it undrawn.
void DrawByOwnerInto(QImage& image, HWND to, DRAWITEMSTRUCT& drawItem, const QSize& size,
                     const QPoint& origin, HFONT font, const QColor& background,
                     const std::optional<QRegion>& clip = std::nullopt)
{
    // Rows of equal size reuse the same pixels, which is why the fill below is needed each time:
    // without it the previous row would show wherever the owner leaves a gap.
    if (image.size() != size || image.format() != QImage::Format_RGB32)
        image = QImage(size, QImage::Format_RGB32);
    image.fill(background);
    auto context = std::make_shared<OwnerImageContext>(image);
    // Lets the owner draw in window coordinates on a small image: for an image placed at (0, 40),
    // the owner's point (5, 42) lands on pixel (5, 2).
    context->state.viewportOrg = POINT{-origin.x(), -origin.y()};
    context->state.clip = clip;
    // A control without a font of its own draws in the system's control font, as it shows.
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (auto data = FindGdiObjectAs<FontData>(font))
        context->state.font = data;
    // The context refers to an image that belongs to the caller, so the handle is withdrawn as
    // soon as SendMessage returns, when the owner's handler has finished.
    drawItem.hDC = RegisterDeviceContext(context);
    ::SendMessage(to, WM_DRAWITEM, static_cast<WPARAM>(drawItem.CtlID), reinterpret_cast<LPARAM>(&drawItem));
    UnregisterDeviceContext(drawItem.hDC);
}

// Used for header items, which are drawn singly: a fresh image on each call and no clip. Rows go
// through DrawByOwnerInto directly to reuse theirs.
QImage DrawByOwner(HWND to, DRAWITEMSTRUCT& drawItem, const QSize& size, const QPoint& origin, HFONT font,
                   const QColor& background)
{
    QImage image;
    DrawByOwnerInto(image, to, drawItem, size, origin, font, background);
    return image;
}

// The widget's header, whose items may be drawn by their owner.
class OwnerDrawHeader final : public QHeaderView
{
public:
    explicit OwnerDrawHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    // Returns true when it has drawn the section. False, or no function at all, leaves the section
    // to Qt's own drawing.
    std::function<bool(QPainter*, const QRect&, int)> paintOwner;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (paintOwner && paintOwner(painter, rect, logicalIndex))
            return;
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }
};

// Calls back when the watched widget moves or changes size.
class GeometryWatch final : public QObject
{
public:
    // The QObject parent deletes the watch; ListViewState passes the watched header itself, so
    // both end together.
    GeometryWatch(QObject* parent, std::function<void()> changed)
        : QObject(parent), m_changed(std::move(changed))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt has already stored the new geometry when it delivers these events, so the callback
        // can read it. The base filter returns false, which lets the widget receive the event too.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

// ListItem needs the list's callbacks before ListViewState is defined, while ListViewState creates
// ListItems. These free functions, defined after both classes, break the circle.
class ListViewState;
ListViewState* StateOfList(HWND hwnd);
QVariant CallbackText(ListViewState* state, const QTreeWidgetItem* item, int column);
QVariant Decoration(ListViewState* state, const QTreeWidgetItem* item);

// A row whose texts may be the parent's to give and whose image comes from the image list.
class ListItem final : public QTreeWidgetItem
{
public:
    explicit ListItem(HWND owner) : m_owner(owner) {}

    // Texts with a callback bit and the image of column 0 are worked out on reading; other
    // requests get the stored value, as these do when the list's state is not found. The mask has
    // 32 bits, hence the limit on column. As a result item->text(), wherever it is called in this
    // class, may send a notification to the parent.
    QVariant data(int column, int role) const override
    {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < 32 &&
            (QTreeWidgetItem::data(0, kCallbackRole).toUInt() & (1u << column)))
        {
            if (ListViewState* state = StateOfList(m_owner))
                return CallbackText(state, this, column);
        }
        if (column == 0 && role == Qt::DecorationRole)
        {
            if (ListViewState* state = StateOfList(m_owner))
                return Decoration(state, this);
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    HWND m_owner;
};

// The tree widget holds the rows, the selection, the focus and the widths; this class keeps what
// the tree cannot, such as column formats and the state the parent was last told. Input and
// messages change the tree, then SyncStates compares it with m_lastStates and notifies. Three
// flags steer this: m_silent drops changes the list makes while rebuilding rows, m_batch delays
// telling until a group is complete, and m_held collects what to repaint while painting is off.
class ListViewState final : public ControlState
{
public:
    ListViewState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        m_tree = new ItemViewWidget;
        m_header = new OwnerDrawHeader(m_tree);
        m_tree->setHeader(m_header);
        m_tree->setRootIsDecorated(false);
        m_tree->setItemsExpandable(false);
        m_tree->setUniformRowHeights(true);
        m_tree->setAllColumnsShowFocus(true);
        m_tree->setFocusPolicy(Qt::StrongFocus);
        // The tree needs a column to show rows at all, even when the program has inserted none.
        // The range checks below therefore use std::max(1, ColumnCount()).
        m_tree->setColumnCount(1);
        m_tree->setHeaderLabels({QString()});
        m_tree->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                         : QAbstractItemView::ExtendedSelection);
        m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_tree->setFrameShape((style & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel
                                                                                       : QFrame::NoFrame);
        m_tree->setEditTriggers((style & LVS_EDITLABELS)
                                    ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
        QHeaderView* header = m_tree->header();
        header->setStretchLastSection(false);
        header->setSectionsMovable(false);
        header->setSectionsClickable(!(style & LVS_NOSORTHEADER));
        header->setHidden((style & LVS_NOCOLUMNHEADER) || (style & LVS_TYPEMASK) != LVS_REPORT);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setSectionResizeMode(QHeaderView::Interactive);
        // A list without scrolling shows no scroll bars (its owner moves what it shows).
        if (style & LVS_NOSCROLL)
        {
            m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        Adopt(m_tree);
        WatchInput(m_tree->viewport());
        WatchInput(header);

        // The callbacks below capture this handle and look the state up on each call, so one that
        // fires when the state is no longer registered does nothing.
        const HWND self = hwnd;
        auto* delegate = new LabelEditDelegate(m_tree);
        delegate->begin = [self](const QModelIndex& index) {
            auto* state = FindControlOf<ListViewState>(self);
            return state && state->BeginEdit(index.row());
        };
        delegate->end = [self](const QModelIndex& index, const QString* text) {
            auto* state = FindControlOf<ListViewState>(self);
            return state && state->EndEdit(index.row(), text);
        };
        m_tree->setItemDelegate(delegate);
        // The repaint mark comes before SyncStates because the latter calls the parent, which may
        // turn painting back on inside its handler; by then the mark has to be set.
        QObject::connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, m_tree, [self] {
            if (auto* state = FindControlOf<ListViewState>(self))
            {
                state->HeldChangeOfAll();
                state->SyncStates();
            }
        });
        QObject::connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, m_tree, [self] {
            if (auto* state = FindControlOf<ListViewState>(self))
            {
                state->HeldChangeOfAll();
                state->SyncStates();
            }
        });
        // A moved bar shifts the whole picture, so the record of changed cells no longer describes
        // what must be repainted.
        for (QScrollBar* bar : {m_tree->horizontalScrollBar(), m_tree->verticalScrollBar()})
            QObject::connect(bar, &QAbstractSlider::valueChanged, m_tree, [self] {
                if (auto* state = FindControlOf<ListViewState>(self))
                    state->HeldChangeOfAll();
            });
        // The user scrolls sideways by the widget's own bar: whoever subclasses the list hears
        // of it as WM_HSCROLL, as of the window's own bar, once the position is taken. Moves the
        // program makes (a column shown, a resize) tell nothing, as there.
        QScrollBar* sideways = m_tree->horizontalScrollBar();
        // Qt emits actionTriggered before the value changes. This handler notes what the user did,
        // and the valueChanged handler below sends the message once the bar stands at its new
        // place. With no action noted, m_userScroll is -1 and nothing is told.
        QObject::connect(sideways, &QAbstractSlider::actionTriggered, m_tree, [self, sideways](int action) {
            if (auto* state = FindControlOf<ListViewState>(self))
                state->m_userScroll = UserScrollCode(action, sideways->isSliderDown());
        });
        QObject::connect(sideways, &QAbstractSlider::valueChanged, m_tree, [self](int value) {
            auto* state = FindControlOf<ListViewState>(self);
            if (!state || state->m_userScroll < 0)
                return;
            const UINT code = static_cast<UINT>(state->m_userScroll);
            // Cleared before the message goes out: its receiver may move the bar, and that move
            // must not pass for another one by the user.
            state->m_userScroll = -1;
            state->TellUserScroll(code, value);
        });
        // During the drag the moves went out as SB_THUMBTRACK; the release is told separately with
        // the final position.
        QObject::connect(sideways, &QAbstractSlider::sliderReleased, m_tree, [self, sideways] {
            if (auto* state = FindControlOf<ListViewState>(self))
                state->TellUserScroll(SB_THUMBPOSITION, sideways->value());
        });
        // The header window lies where the widget's header is.
        m_header->installEventFilter(new GeometryWatch(m_header, [self] {
            if (auto* state = FindControlOf<ListViewState>(self))
                state->PlaceHeaderWindow();
        }));
        m_header->paintOwner = [self](QPainter* painter, const QRect& rect, int section) {
            auto* state = FindControlOf<ListViewState>(self);
            return state && state->PaintHeaderItem(painter, rect, section);
        };
        if ((style & LVS_OWNERDRAWFIXED) && (style & LVS_TYPEMASK) == LVS_REPORT)
        {
            m_tree->ownerDrawRow = [self](QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) {
                auto* state = FindControlOf<ListViewState>(self);
                return state && state->PaintOwnerRow(painter, option, index);
            };
        }
        // Arrives for the user's drag and for resizeSection calls alike. HeaderResized sorts out
        // the ones that merely put widths back after a column was inserted or deleted.
        QObject::connect(header, &QHeaderView::sectionResized, m_tree, [self](int section, int, int width) {
            if (auto* state = FindControlOf<ListViewState>(self))
                state->HeaderResized(section, width);
        });
        QObject::connect(header, &QHeaderView::sectionHandleDoubleClicked, m_tree, [self](int section) {
            if (auto* state = FindControlOf<ListViewState>(self))
                state->NotifyFromHeader(HDN_DIVIDERDBLCLICKA, section, 0);
        });
        QObject::connect(header, &QHeaderView::sectionClicked, m_tree, [self](int column) {
            if (auto* state = FindControlOf<ListViewState>(self))
            {
                NMLISTVIEW info{};
                info.iItem = -1;
                info.iSubItem = column;
                state->Notify(LVN_COLUMNCLICK, info.hdr);
            }
        });
    }

    // ---- Items ----

    int Count() const { return m_tree->topLevelItemCount(); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    // Null outside the list, so callers can do the range check and the lookup in one step.
    QTreeWidgetItem* Item(int index) const { return Valid(index) ? m_tree->topLevelItem(index) : nullptr; }
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }

    // Joins the bits stored under kStateRole with selection and focus as the widget has them at
    // this moment, so those two need no copy that could go stale. A row outside the list has state
    // 0.
    UINT LiveState(int index) const
    {
        QTreeWidgetItem* item = Item(index);
        if (!item)
            return 0;
        UINT state = static_cast<UINT>(item->data(0, kStateRole).toUInt());
        if (item->isSelected())
            state |= LVIS_SELECTED;
        if (m_tree->currentItem() == item)
            state |= LVIS_FOCUSED;
        return state;
    }

    // Takes the selection and focus as they are now without telling anyone.
    // The selection and focus marks of every row, the selected rows and the current one asked
    // once, not row by row (long lists).
    std::vector<UINT> CurrentMarks() const
    {
        std::vector<UINT> marks(static_cast<std::size_t>(Count()), 0);
        // A row is selected when its first column is (as an item's own answer has it).
        for (const QItemSelectionRange& range : m_tree->selectionModel()->selection())
        {
            if (range.parent().isValid() || range.left() > 0 || range.right() < 0)
                continue;
            for (int row = std::max(range.top(), 0); row <= range.bottom() && Valid(row); ++row)
                marks[static_cast<std::size_t>(row)] |= LVIS_SELECTED;
        }
        const QModelIndex current = m_tree->currentIndex();
        if (current.isValid() && !current.parent().isValid() && Valid(current.row()))
            marks[static_cast<std::size_t>(current.row())] |= LVIS_FOCUSED;
        return marks;
    }

    // Used after RemoveItem and SortItems. Without it the next SyncStates would compare rows with
    // marks that belonged to others and report changes nobody made.
    void ResetStateCache() { m_lastStates = CurrentMarks(); }

    // Tells LVN_ITEMCHANGED for every item whose selection or focus changed: items losing a
    // state first, then those gaining one.
    void SyncStates()
    {
        // Silence has three causes: the list is rearranging its own rows (m_silent), notifications
        // are going out already (m_syncing), or a batch is open whose owner calls here when it is
        // finished (m_batch).
        if (m_silent || m_syncing || m_batch)
            return;
        m_syncing = true;
        const HWND self = Hwnd();
        std::vector<std::pair<int, std::pair<UINT, UINT>>> changes;
        // The differences are collected and m_lastStates is brought up to date before the first
        // notification. The parent's handler may change or delete rows, which would upset a
        // comparison still under way.
        m_lastStates.resize(static_cast<std::size_t>(Count()), 0);
        const std::vector<UINT> marks = CurrentMarks();
        for (int i = 0; i < Count(); ++i)
        {
            const UINT now = marks[static_cast<std::size_t>(i)];
            const UINT before = m_lastStates[static_cast<std::size_t>(i)];
            if (now != before)
                changes.push_back({i, {before, now}});
            m_lastStates[static_cast<std::size_t>(i)] = now;
        }
        // When the selection moves from row 7 to row 2, row 7 is told first although its index is
        // higher. The sort is stable, so rows within each of the two groups stay in index order.
        std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
            const bool aLoses = (a.second.first & ~a.second.second) != 0;
            const bool bLoses = (b.second.first & ~b.second.second) != 0;
            return aLoses && !bLoses;
        });
        for (const auto& [index, change] : changes)
        {
            // The parent may destroy the list from a notification. This object is gone then, so
            // the loop leaves without touching a member, m_syncing included.
            if (!FindControl(self))
                return;
            NMLISTVIEW info{};
            info.iItem = index;
            // The stored bits are added alike to the old and the new state, so the two differ in
            // nothing but selection and focus.
            info.uOldState = change.first | (LiveState(index) & ~(LVIS_SELECTED | LVIS_FOCUSED));
            info.uNewState = change.second | (LiveState(index) & ~(LVIS_SELECTED | LVIS_FOCUSED));
            info.uChanged = LVIF_STATE;
            if (QTreeWidgetItem* item = Item(index))
                info.lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
            Notify(LVN_ITEMCHANGED, info.hdr);
        }
        if (FindControl(self))
            m_syncing = false;
    }

    // One change of the program's is told once, with every bit it changed.
    void SetState(int index, UINT state, UINT mask)
    {
        QTreeWidgetItem* item = Item(index);
        if (!item)
            return;
        // SetStateBits makes the widget emit its selection and focus signals midway; with m_batch
        // set they do not start SyncStates, and the caller runs it once afterwards. When a batch
        // is already open, as for LVM_SETITEMSTATE on all rows, it stays open: the outermost
        // holder closes it.
        const bool outer = !m_batch;
        m_batch = true;
        SetStateBits(item, state, mask);
        if (outer)
            m_batch = false;
    }

    void SetStateBits(QTreeWidgetItem* item, UINT state, UINT mask)
    {
        const UINT kept = mask & ~(LVIS_SELECTED | LVIS_FOCUSED);
        if (kept)
        {
            const UINT old = static_cast<UINT>(item->data(0, kStateRole).toUInt());
            // Bits outside the mask survive: with old 4, mask 12 and state 8 the result is (4 &
            // ~12) | (8 & 12) = 8, whereas with mask 8 it would be 12.
            item->setData(0, kStateRole, (old & ~kept) | (state & kept));
        }
        if (mask & LVIS_SELECTED)
        {
            const bool on = (state & LVIS_SELECTED) != 0;
            // A list of one selection keeps one: selecting a row by program deselects the other,
            // as a click would.
            if (on && m_tree->selectionMode() == QAbstractItemView::SingleSelection)
                for (QTreeWidgetItem* other : m_tree->selectedItems())
                    if (other != item)
                        other->setSelected(false);
            item->setSelected(on);
        }
        if (mask & LVIS_FOCUSED)
        {
            // NoUpdate moves the focus and leaves the selection as it is. Taking the focus from a
            // row that does not have it changes nothing.
            if (state & LVIS_FOCUSED)
                m_tree->selectionModel()->setCurrentIndex(m_tree->indexFromItem(item),
                                                          QItemSelectionModel::NoUpdate);
            else if (m_tree->currentItem() == item)
                m_tree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }

    // Column 0 can be read even before the program has inserted a column; anything out of range
    // gives an empty text. For a callback column this asks the parent, so code that reads texts in
    // a loop may send one notification per row.
    CString TextOf(int index, int column) const
    {
        QTreeWidgetItem* item = Item(index);
        if (!item || column < 0 || column >= std::max(1, ColumnCount()))
            return CString();
        return FromQString(item->text(column));
    }

    // ---- Callbacks ----

    // The text the parent gives for a row's column now (LVN_GETDISPINFO). Asked again while it
    // is being asked (the parent reading the row), the column has no text.
    QVariant CallbackText(const QTreeWidgetItem* item, int column)
    {
        const std::pair<const QTreeWidgetItem*, int> key(item, column);
        if (m_asking.count(key))
            return QString();
        m_asking.insert(key);
        char buffer[1024] = {};
        NMLVDISPINFO info{};
        info.item.mask = LVIF_TEXT;
        info.item.iItem = m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
        info.item.iSubItem = column;
        info.item.pszText = buffer;
        info.item.cchTextMax = sizeof buffer;
        info.item.lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
        const HWND self = Hwnd();
        Notify(LVN_GETDISPINFO, info.hdr);
        // When the parent destroyed the list while answering, m_asking went with it, so the
        // function must leave before the erase below.
        if (!FindControl(self))
            return QString();
        m_asking.erase(key);
        buffer[sizeof buffer - 1] = '\0';
        // The parent may fill the buffer or point pszText at a string of its own, so the pointer
        // is read back from the structure. The terminator set above covers the case that it filled
        // the buffer to the brim.
        return ToQString(info.item.pszText ? info.item.pszText : "");
    }

    // The image of the small image list (the report view's) the row shows.
    QVariant Decoration(const QTreeWidgetItem* item)
    {
        const auto list = reinterpret_cast<HIMAGELIST>(m_smallImages);
        const std::pair<const QTreeWidgetItem*, int> key(item, -1);
        // Without a small image list there is nothing to show, and the parent is not asked. While
        // a question for this row's image is open, a nested request gets no image instead of
        // starting another round.
        if (!list || m_asking.count(key))
            return QVariant();
        int image = item->data(0, kImageRole).toInt();
        if (image == I_IMAGECALLBACK)
        {
            m_asking.insert(key);
            NMLVDISPINFO info{};
            info.item.mask = LVIF_IMAGE;
            info.item.iItem = m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
            info.item.lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
            const HWND self = Hwnd();
            Notify(LVN_GETDISPINFO, info.hdr);
            if (!FindControl(self))
                return QVariant();
            m_asking.erase(key);
            image = info.item.iImage;
        }
        // The index may come from the item or from the parent's answer. When the list has no
        // picture for it, the empty QVariant shows the row without one.
        const QPixmap pixmap = ImageListPixmap(list, image);
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }

    void SetText(int index, int column, LPCSTR text)
    {
        QTreeWidgetItem* item = Item(index);
        if (!item || column < 0 || column >= std::max(1, ColumnCount()))
            return;
        unsigned callbacks = item->data(0, kCallbackRole).toUInt();
        if (text == LPSTR_TEXTCALLBACK)
        {
            // Asked for whenever it is shown or read.
            item->setData(0, kCallbackRole, callbacks | (1u << std::min(column, 31)));
            item->setText(column, QString());
            m_tree->viewport()->update();
            return;
        }
        const QString shown = ToQString(text);
        // The same text again shows nothing new: the row is not painted for it.
        if (!(callbacks & (1u << std::min(column, 31))) && column < item->columnCount() &&
            item->QTreeWidgetItem::data(column, Qt::DisplayRole).toString() == shown)
            return;
        // While painting is held the row is repainted when it is let go; telling the widget of
        // each change meanwhile would have it measure the row again for every cell.
        const QSignalBlocker quiet(m_held.on ? m_tree->model() : nullptr);
        item->setData(0, kCallbackRole, callbacks & ~(1u << std::min(column, 31)));
        item->setText(column, shown);
        // Notes the cell for ReleasePainting, since a held list has just kept this change from the
        // widget. When painting is not held the call does nothing and the widget's own update
        // serves.
        HeldChangeOfCell(index, column);
        // The first column stays left-aligned whatever format the program gave it, as in the
        // Windows control; InsertItem, ShowColumns and LVM_SETCOLUMN follow the same rule.
        if (column < ColumnCount())
            item->setTextAlignment(
                column,
                AlignmentOf(column == 0 ? LVCFMT_LEFT : m_columns[static_cast<std::size_t>(column)].fmt));
    }

    // Callback texts are asked for when shown: showing the rows again asks again.
    void RefreshCallbacks(int first, int last)
    {
        if (first <= last && Count() > 0)
            m_tree->viewport()->update();
    }

    // A sorted list ignores the wanted place and walks to the first row that has to stand after
    // the new one, comparing without case. Equal texts do not stop the walk, so the new row goes
    // behind its equals: another b put into a, b, b, c lands at 3. In an unsorted list the place
    // is clamped, so a very large index appends.
    int InsertPosition(int wanted, const CString& text) const
    {
        const DWORD style = Style();
        if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING))
        {
            const bool descending = (style & LVS_SORTDESCENDING) != 0;
            int position = 0;
            for (; position < Count(); ++position)
            {
                const int order = TextOf(position, 0).CompareNoCase(text);
                if (descending ? order < 0 : order > 0)
                    break;
            }
            return position;
        }
        return std::clamp(wanted, 0, Count());
    }

    int InsertItem(const LVITEM& lv)
    {
        // LPSTR_TEXTCALLBACK is a marker and not a string, so it must be recognised before pszText
        // is read. A sorted list places such a row by an empty text.
        const bool callback = (lv.mask & LVIF_TEXT) && lv.pszText == LPSTR_TEXTCALLBACK;
        const CString text =
            (lv.mask & LVIF_TEXT) && lv.pszText && !callback ? CString(lv.pszText) : CString();
        const int index = InsertPosition(lv.iItem, text);
        auto* item = new ListItem(Hwnd());
        item->setData(0, kParamRole, QVariant::fromValue<qlonglong>((lv.mask & LVIF_PARAM) ? lv.lParam : 0));
        item->setData(0, kStateRole, 0u);
        item->setData(0, kImageRole, (lv.mask & LVIF_IMAGE) ? lv.iImage : 0);
        item->setData(0, kIndentRole, (lv.mask & LVIF_INDENT) ? lv.iIndent : 0);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                       ((Style() & LVS_EDITLABELS) ? Qt::ItemIsEditable : Qt::NoItemFlags));
        // The text and the alignments go in before the row joins the list: a change of a row
        // in the list makes the widget look the row up among every shown row, which made
        // filling a long list slow in the square of its length.
        item->setData(0, kCallbackRole, ((lv.mask & LVIF_TEXT) && callback) ? 1u : 0u);
        if ((lv.mask & LVIF_TEXT) && !callback)
            item->setText(0, ToQString(text));
        if ((lv.mask & LVIF_TEXT) && ColumnCount() > 0)
            item->setTextAlignment(0, AlignmentOf(LVCFMT_LEFT));
        for (int c = 1; c < ColumnCount(); ++c)
            item->setTextAlignment(c, AlignmentOf(m_columns[static_cast<std::size_t>(c)].fmt));
        {
            // Inserting may make the widget change its current row, which is not to be told as an
            // action of the user's. m_lastStates gets an entry at the same place, so the marks of
            // the rows behind stay with their rows.
            m_silent = true;
            m_tree->insertTopLevelItem(index, item);
            m_lastStates.insert(m_lastStates.begin() + index, 0);
            m_silent = false;
        }
        NMLISTVIEW info{};
        info.iItem = index;
        info.lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
        Notify(LVN_INSERTITEM, info.hdr);
        // The state is applied after LVN_INSERTITEM, so the parent knows the row before it hears
        // of its selection. Its handler may have deleted the row meanwhile, hence the new range
        // check.
        if ((lv.mask & LVIF_STATE) && lv.stateMask && Valid(index))
        {
            SetState(index, lv.state, lv.stateMask);
            SyncStates();
        }
        return index;
    }

    // takeTopLevelItem gives up the item, so it is deleted here. When the removed row was selected
    // or current, the widget may pick another; this happens silently and becomes the new baseline,
    // so no LVN_ITEMCHANGED follows from it. The caller must pass a valid index.
    void RemoveItem(int index)
    {
        m_silent = true;
        delete m_tree->takeTopLevelItem(index);
        if (index < static_cast<int>(m_lastStates.size()))
            m_lastStates.erase(m_lastStates.begin() + index);
        m_silent = false;
        ResetStateCache();
    }

    bool DeleteItem(int index)
    {
        QTreeWidgetItem* item = Item(index);
        if (!item)
            return false;
        NMLISTVIEW info{};
        info.iItem = index;
        info.lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
        // Sent while the row still exists, so the parent can read it or release what its item data
        // refers to. The handler may change the list itself, which is why the index is checked
        // again before the removal.
        Notify(LVN_DELETEITEM, info.hdr);
        if (Valid(index))
            RemoveItem(index);
        return true;
    }

    void DeleteAll()
    {
        NMLISTVIEW all{};
        all.iItem = -1;
        // A nonzero answer spares the parent one LVN_DELETEITEM per row; the rows go either way.
        const bool quiet = Notify(LVN_DELETEALLITEMS, all.hdr) != 0;
        if (!quiet)
        {
            for (int i = 0; i < Count(); ++i)
            {
                NMLISTVIEW info{};
                info.iItem = i;
                info.lParam = static_cast<LPARAM>(Item(i)->data(0, kParamRole).toLongLong());
                Notify(LVN_DELETEITEM, info.hdr);
            }
        }
        m_silent = true;
        m_tree->clear();
        m_silent = false;
        m_lastStates.clear();
    }

    // Sorts a separate array of item pointers with their data and then puts the same items back in
    // the new order, so texts, stored values, selection and focus stay with their rows. Rows the
    // comparison calls equal keep their order.
    void SortItems(PFNLVCOMPARE compare, LPARAM sortParam)
    {
        if (!compare)
            return;
        // The comparison sees each row's item data; the rows move only when the order changed.
        struct Row
        {
            QTreeWidgetItem* item;
            LPARAM param;
        };
        std::vector<Row> rows;
        rows.reserve(static_cast<std::size_t>(Count()));
        for (int i = 0; i < Count(); ++i)
            rows.push_back({Item(i), static_cast<LPARAM>(Item(i)->data(0, kParamRole).toLongLong())});
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            return compare(a.param, b.param, sortParam) < 0;
        });
        // Sorting a list that is in order already ends after this check, with the widget
        // untouched.
        bool moved = false;
        for (int i = 0; i < Count() && !moved; ++i)
            moved = rows[static_cast<std::size_t>(i)].item != Item(i);
        if (!moved)
            return;
        // Taking the rows out makes the widget drop the selection and the current row, so both are
        // noted by item first and restored at the end. Without the silence the parent would hear
        // selected rows lose their state and gain it back.
        m_silent = true;
        QTreeWidgetItem* current = m_tree->currentItem();
        std::vector<QTreeWidgetItem*> selected;
        for (QTreeWidgetItem* item : m_tree->selectedItems())
            selected.push_back(item);
        QTreeWidgetItem* root = m_tree->invisibleRootItem();
        // takeChildren detaches the items without deleting them, so the pointers in rows, selected
        // and current remain good until addChildren hands the items back to the tree.
        const QList<QTreeWidgetItem*> taken = root->takeChildren();
        QList<QTreeWidgetItem*> order;
        order.reserve(static_cast<qsizetype>(rows.size()));
        for (const Row& row : rows)
            order.push_back(row.item);
        root->addChildren(order);
        QItemSelection selection;
        for (QTreeWidgetItem* item : selected)
        {
            // One cell for each item is enough, since the Rows flag below widens it to the whole
            // row. The indexes are asked for after the reordering, because the earlier ones would
            // name old positions.
            const QModelIndex index = m_tree->indexFromItem(item);
            selection.select(index, index);
        }
        m_tree->selectionModel()->select(selection,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (current)
            m_tree->selectionModel()->setCurrentIndex(m_tree->indexFromItem(current),
                                                      QItemSelectionModel::NoUpdate);
        m_silent = false;
        ResetStateCache();
    }

    // ---- Columns ----

    void ShowColumns()
    {
        // Writes captions and alignments from m_columns to the widget, so callers change m_columns
        // first and call this afterwards. With no columns a single empty caption is left, which
        // keeps the rows showing.
        const int count = std::max(1, ColumnCount());
        m_tree->setColumnCount(count);
        QTreeWidgetItem* header = m_tree->headerItem();
        for (int c = 0; c < count; ++c)
        {
            const Column* column = c < ColumnCount() ? &m_columns[static_cast<std::size_t>(c)] : nullptr;
            header->setText(c, column ? ToQString(column->text) : QString());
            header->setTextAlignment(c, AlignmentOf(column && c > 0 ? column->fmt : LVCFMT_LEFT));
        }
    }

    int InsertColumn(int index, const LVCOLUMN& lv)
    {
        // An index past the end appends, and a negative one puts the column first; the corrected
        // index is the answer.
        index = std::clamp(index, 0, ColumnCount());
        Column column;
        if (lv.mask & LVCF_FMT)
            column.fmt = lv.fmt;
        if ((lv.mask & LVCF_TEXT) && lv.pszText)
            column.text = lv.pszText;
        column.subItem = (lv.mask & LVCF_SUBITEM) ? lv.iSubItem : index;
        // The very first column shifts nothing: rows inserted before it have their text in column
        // 0, and it becomes the text of the new column.
        const bool hadColumns = ColumnCount() > 0;
        // Keeps HeaderResized from telling the parent about widths that are merely put back below.
        // Only this function and DeleteColumn set it, and both clear it before returning.
        m_columnsChanging = true;
        // Read before the number of sections changes. The widget adds a section at the end, while
        // the new column may stand in front of others: a column of 80 inserted at 1 between widths
        // 100 and 50 has to give 100, 80, 50.
        std::vector<int> widths;
        for (int c = 0; c < ColumnCount(); ++c)
            widths.push_back(m_tree->header()->sectionSize(c));
        m_columns.insert(m_columns.begin() + index, column);
        // The texts of the columns after it move along.
        if (hadColumns)
        {
            for (int i = 0; i < Count(); ++i)
            {
                QTreeWidgetItem* item = Item(i);
                // Runs from right to left so that each text is read before it is overwritten:
                // inserting at 1 into A, B, C copies C from 2 to 3, then B from 1 to 2, and then 1
                // is emptied. The other direction would spread B over the columns behind.
                for (int c = ColumnCount() - 1; c > index; --c)
                    item->setText(c, item->text(c - 1));
                item->setText(index, QString());
            }
        }
        ShowColumns();
        for (int i = 0; i < Count(); ++i)
        {
            for (int c = 1; c < ColumnCount(); ++c)
                Item(i)->setTextAlignment(c, AlignmentOf(m_columns[static_cast<std::size_t>(c)].fmt));
        }
        // The widths move along with their columns.
        widths.insert(widths.begin() + index,
                      (lv.mask & LVCF_WIDTH) ? std::max(0, lv.cx) : m_tree->header()->defaultSectionSize());
        for (std::size_t c = 0; c < widths.size(); ++c)
            m_tree->header()->resizeSection(static_cast<int>(c), widths[c]);
        m_columnsChanging = false;
        return index;
    }

    bool DeleteColumn(int index)
    {
        if (index < 0 || index >= ColumnCount())
            return false;
        // The mirror image of the insertion, running from left to right: deleting column 1 of A,
        // B, C, D copies C to 1 and then D to 2. It must be done while ColumnCount() still
        // includes the deleted column.
        for (int i = 0; i < Count(); ++i)
        {
            QTreeWidgetItem* item = Item(i);
            for (int c = index; c + 1 < ColumnCount(); ++c)
                item->setText(c, item->text(c + 1));
        }
        std::vector<int> widths;
        for (int c = 0; c < ColumnCount(); ++c)
        {
            if (c != index)
                widths.push_back(m_tree->header()->sectionSize(c));
        }
        m_columnsChanging = true;
        m_columns.erase(m_columns.begin() + index);
        ShowColumns();
        for (std::size_t c = 0; c < widths.size(); ++c)
            m_tree->header()->resizeSection(static_cast<int>(c), widths[c]);
        m_columnsChanging = false;
        return true;
    }

    int ColumnWidth(int index) const
    {
        return index >= 0 && index < std::max(1, ColumnCount()) ? m_tree->header()->sectionSize(index) : 0;
    }

    void SetColumnWidth(int index, int width)
    {
        if (index < 0 || index >= std::max(1, ColumnCount()))
            return;
        // These two codes are negative numbers, so they are dealt with before the width is clamped
        // to 0 or more. Measuring reads the column's text in each row, which for callback texts
        // asks the parent row by row.
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
        {
            int wanted = 0;
            const QFontMetrics metrics(m_tree->font());
            for (int i = 0; i < Count(); ++i)
                wanted = std::max(wanted, metrics.horizontalAdvance(Item(i)->text(index)) + 6);
            if (width == LVSCW_AUTOSIZE_USEHEADER)
            {
                wanted = std::max(wanted, m_tree->header()->sectionSizeHint(index));
                // The last column takes the rest of the width.
                if (index == ColumnCount() - 1)
                {
                    int used = 0;
                    for (int c = 0; c < index; ++c)
                        used += m_tree->header()->sectionSize(c);
                    wanted = std::max(wanted, m_tree->viewport()->width() - used);
                }
            }
            width = std::max(wanted, 0) + 6;
        }
        // A real change of size comes back through sectionResized to HeaderResized, so the
        // program's own resizing is also told as HDN_ITEMCHANGED.
        m_tree->header()->resizeSection(index, std::max(0, width));
    }

    // ---- Geometry ----

    QPoint ToClient(const QPoint& inViewport) const
    {
        // Client coordinates are those of the host widget. The viewport lies inside the frame and
        // below the header, so the two systems are offset from each other; rectangles go out
        // through here and points come in through FromClient.
        return Host() ? m_tree->viewport()->mapTo(Host(), inViewport) : inViewport;
    }

    QPoint FromClient(const QPoint& inClient) const
    {
        return Host() ? m_tree->viewport()->mapFrom(Host(), inClient) : inClient;
    }

    // Fills out in client coordinates and returns false, leaving it untouched, for a row that does
    // not exist. Subitem 0 with LVIR_BOUNDS is the entire row; a higher subitem or LVIR_LABEL is a
    // single cell.
    bool ItemRect(int index, int subItem, int code, RECT& out) const
    {
        QTreeWidgetItem* item = Item(index);
        if (!item)
            return false;
        QRect rect;
        if (subItem > 0 || code == LVIR_LABEL || code == LVIR_ICON)
        {
            // A cell spans its row's height: the row itself is measured only for a cell the
            // widget does not show.
            const int column = std::max(0, subItem);
            const QRect cell = m_tree->visualRect(m_tree->indexFromItem(item, column));
            if (cell.isValid())
            {
                rect = cell;
            }
            else
            {
                const QRect row = m_tree->visualItemRect(item);
                rect = QRect(cell.left(), row.top(), cell.width(), row.height());
            }
            if (code == LVIR_ICON)
                rect.setWidth(0);
        }
        else
        {
            rect = m_tree->visualItemRect(item);
        }
        const QPoint topLeft = ToClient(rect.topLeft());
        // RECT's right and bottom lie one past the last pixel, so they are built from the size;
        // QRect's own right() and bottom() would be one too small.
        out = RECT{topLeft.x(), topLeft.y(), topLeft.x() + rect.width(), topLeft.y() + rect.height()};
        return true;
    }

    // Returns the row under a client point, or -1 with flags saying where the point lies relative
    // to the viewport. The header is above the viewport, so a point on it has a negative y here
    // and counts as LVHT_ABOVE.
    int HitTest(LVHITTESTINFO& info, bool subItems) const
    {
        const QPoint point = FromClient(QPoint(info.pt.x, info.pt.y));
        QTreeWidgetItem* item = m_tree->itemAt(point);
        info.iItem = -1;
        info.iSubItem = 0;
        if (!item)
        {
            info.flags = LVHT_NOWHERE;
            if (point.y() < 0)
                info.flags = LVHT_ABOVE;
            else if (point.y() >= m_tree->viewport()->height())
                info.flags = LVHT_BELOW;
            return -1;
        }
        info.flags = LVHT_ONITEMLABEL;
        info.iItem = m_tree->indexOfTopLevelItem(item);
        // columnAt answers -1 when no column lies at that place; that is reported as subitem 0.
        if (subItems)
            info.iSubItem = std::max(0, m_tree->columnAt(point.x()));
        return info.iItem;
    }

    // ---- Label editing ----

    bool BeginEdit(int index)
    {
        if (!(Style() & LVS_EDITLABELS) || !Valid(index))
            return false;
        const CString text = TextOf(index, 0);
        NMLVDISPINFO info{};
        info.item.mask = LVIF_TEXT | LVIF_PARAM;
        info.item.iItem = index;
        // Points into the local copy, so the parent may read it during the notification and has to
        // copy it to keep it.
        info.item.pszText = const_cast<LPSTR>(text.GetString());
        info.item.lParam = static_cast<LPARAM>(Item(index)->data(0, kParamRole).toLongLong());
        // TRUE from the parent refuses the edit.
        return Notify(LVN_BEGINLABELEDIT, info.hdr) == 0;
    }

    bool EndEdit(int index, const QString* text)
    {
        // A null text means the edit was cancelled. The parent still hears of it, with a null
        // pszText, and the result is false whatever it answers.
        const CString edited = text ? FromQString(*text) : CString();
        NMLVDISPINFO info{};
        info.item.mask = LVIF_TEXT | LVIF_PARAM;
        info.item.iItem = index;
        info.item.pszText = text ? const_cast<LPSTR>(edited.GetString()) : nullptr;
        if (QTreeWidgetItem* item = Item(index))
            info.item.lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
        // TRUE from the parent takes the new text.
        return Notify(LVN_ENDLABELEDIT, info.hdr) != 0 && text;
    }

    // ---- Header window and owner drawing ----

    void Created() override
    {
        // The header's parent is the list's own window, so the child is created here and not in
        // the constructor. It has no WS_VISIBLE: the widget draws the header, and this window
        // gives programs a handle to send HDM_* messages to.
        if ((Style() & LVS_TYPEMASK) != LVS_REPORT)
            return;
        const QRect place = HeaderPlace();
        m_headerWnd = ::CreateWindowEx(0, WC_HEADER, nullptr, WS_CHILD, place.x(), place.y(), place.width(),
                                       place.height(), Hwnd(), nullptr, nullptr, nullptr);
    }

    void Layout() override
    {
        ControlState::Layout();
        PlaceHeaderWindow();
    }

    void PlaceHeaderWindow()
    {
        // IsWindow covers a header window that was destroyed separately while its handle is still
        // kept here.
        if (!m_headerWnd || !::IsWindow(m_headerWnd))
            return;
        const QRect place = HeaderPlace();
        RECT now{};
        ::GetWindowRect(m_headerWnd, &now);
        ::MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&now), 2);
        // Called from Layout and from the header's move, resize and show events, so it often finds
        // nothing to do. Comparing first saves the child a pointless move and the messages that go
        // with it.
        if (now.left != place.x() || now.top != place.y() || now.right - now.left != place.width() ||
            now.bottom - now.top != place.height())
            ::MoveWindow(m_headerWnd, place.x(), place.y(), place.width(), place.height(), FALSE);
    }

    // Where the widget's header lies in the list's client area.
    QRect HeaderPlace() const
    {
        QHeaderView* header = m_tree->header();
        // Before the widget has been laid out the header can be lower than it wants to be, so its
        // size hint sets the least height. A hidden header takes none.
        const int height = header->isHidden() ? 0 : std::max(header->height(), header->sizeHint().height());
        const QPoint topLeft = Host() ? header->mapTo(Host(), QPoint(0, 0)) : QPoint(0, 0);
        return QRect(topLeft.x(), topLeft.y(), std::max(header->width(), m_tree->viewport()->width()),
                     height);
    }

    HWND HeaderWnd() const { return m_headerWnd; }
    int HeaderCount() const { return ColumnCount(); }
    void UpdateHeader() { m_tree->header()->viewport()->update(); }

    // Fills just the fields the mask asks for. The format is put together from the column's
    // alignment, which has the same bits in both formats, the header flags kept apart, and
    // HDF_STRING, as a header item has a text.
    bool HeaderItem(int index, HDITEM& item) const
    {
        if (index < 0 || index >= ColumnCount())
            return false;
        const Column& column = m_columns[static_cast<std::size_t>(index)];
        if (item.mask & HDI_WIDTH)
            item.cxy = ColumnWidth(index);
        if ((item.mask & HDI_TEXT) && item.pszText && item.cchTextMax > 0)
            CopyTextToBuffer(column.text, item.pszText, item.cchTextMax);
        if (item.mask & HDI_FORMAT)
            item.fmt = (column.fmt & HDF_JUSTIFYMASK) | column.headerFlags | HDF_STRING;
        return true;
    }

    bool SetHeaderItem(int index, const HDITEM& item)
    {
        if (index < 0 || index >= ColumnCount())
            return false;
        // This call comes from the header window, whose messages do not pass through the list's
        // Handle. The mark that Handle would have made is therefore made here.
        HeldChangeOfAll();
        Column& column = m_columns[static_cast<std::size_t>(index)];
        if ((item.mask & HDI_TEXT) && item.pszText)
            column.text = item.pszText;
        if (item.mask & HDI_FORMAT)
        {
            // Replaces the alignment and keeps the other bits of the column's format.
            // HDF_OWNERDRAW goes into headerFlags instead, so LVM_GETCOLUMN does not return a
            // header bit as part of the column's format.
            column.fmt = (column.fmt & ~LVCFMT_JUSTIFYMASK) | (item.fmt & HDF_JUSTIFYMASK);
            column.headerFlags = item.fmt & HDF_OWNERDRAW;
        }
        ShowColumns();
        if (item.mask & HDI_WIDTH)
            SetColumnWidth(index, item.cxy);
        m_tree->header()->viewport()->update();
        return true;
    }

    bool HeaderItemRect(int index, RECT& rect) const
    {
        if (index < 0 || index >= ColumnCount())
            return false;
        QHeaderView* header = m_tree->header();
        // Counted from the visible part of the header, so it is negative for a column partly
        // scrolled out to the left.
        const int left = header->sectionViewportPosition(index);
        rect = RECT{left, 0, left + header->sectionSize(index), HeaderPlace().height()};
        return true;
    }

    bool PaintHeaderItem(QPainter* painter, const QRect& rect, int section)
    {
        // False hands the section back to Qt's drawing. That is the way of columns without
        // HDF_OWNERDRAW, and of the widget's own column in a list without any.
        if (!m_headerWnd || section < 0 || section >= ColumnCount() ||
            !(m_columns[static_cast<std::size_t>(section)].headerFlags & HDF_OWNERDRAW) || rect.isEmpty())
            return false;
        DRAWITEMSTRUCT drawItem{};
        drawItem.CtlType = ODT_HEADER;
        drawItem.CtlID = 0;
        drawItem.itemID = static_cast<UINT>(section);
        drawItem.itemAction = ODA_DRAWENTIRE;
        // Whether the section is pressed is worked out at painting time from the mouse itself: the
        // left button is down and the pointer is over the section.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        {
            const QPoint at = m_tree->header()->mapFromGlobal(QCursor::pos());
            if (rect.contains(at))
                drawItem.itemState |= ODS_SELECTED;
        }
        drawItem.hwndItem = m_headerWnd;
        // QRect's right() is the last pixel inside, RECT's right the first one outside: a section
        // at 100 with width 50 has right() 149 and needs 150.
        drawItem.rcItem = RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
        const HWND self = Hwnd();
        const QImage image = DrawByOwner(self, drawItem, rect.size(), rect.topLeft(), m_font,
                                         m_tree->palette().color(QPalette::Button));
        painter->drawImage(rect.topLeft(), image);
        return true;
    }

    bool PaintOwnerRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        const HWND parent = Parent();
        const int row = index.row();
        QTreeWidgetItem* item = Item(row);
        if (!parent || !item || index.parent().isValid())
            return false;
        // The owner may paint to the window's right edge (a highlight reaching it); it draws only
        // what the paint covers (a refresh that changed one column repaints that column).
        const QRect rowArea(0, option.rect.top(), m_tree->viewport()->width(), option.rect.height());
        QRegion shown(rowArea);
        if (const QRegion* painted = m_tree->PaintRegion())
            shown &= *painted;
        // Nothing of the row is in this paint. True still claims the row as drawn; with false the
        // widget would draw it in its own way.
        if (shown.isEmpty())
            return true;
        // The image covers the bounding rectangle of what is painted. If that consists of several
        // pieces, say x from 0 to 49 and from 150 to 199, the image is 200 wide and the clip marks
        // the two pieces, shifted so that the image's corner is (0, 0). A single rectangle fills
        // its image and needs no clip.
        const QRect area = shown.boundingRect();
        std::optional<QRegion> clip;
        if (shown.rectCount() > 1)
            clip = shown.translated(-area.topLeft());
        // The rows of one paint share their left and right ends and lie where the widget paints
        // them: the first row's rectangle gives the others'.
        RECT bounds{};
        // The first row of a paint is measured and the rest are derived from it. If it is painted
        // at 0 and its client rectangle starts at 21, down is 21, and a row painted at 36 gets the
        // top 57. A new paint number makes the kept values stale.
        if (m_paintedRows.paint == m_tree->PaintNumber())
        {
            const LONG top = option.rect.top() + m_paintedRows.down;
            bounds = RECT{m_paintedRows.left, top, m_paintedRows.right, top + option.rect.height()};
        }
        else
        {
            ItemRect(row, 0, LVIR_BOUNDS, bounds);
            m_paintedRows =
                PaintedRows{m_tree->PaintNumber(), bounds.left, bounds.right, bounds.top - option.rect.top()};
        }
        const UINT state = LiveState(row);
        DRAWITEMSTRUCT drawItem{};
        drawItem.CtlType = ODT_LISTVIEW;
        drawItem.CtlID = static_cast<UINT>(Id());
        drawItem.itemID = static_cast<UINT>(row);
        drawItem.itemAction = ODA_DRAWENTIRE;
        if (state & LVIS_SELECTED)
            drawItem.itemState |= ODS_SELECTED;
        // LVIS_FOCUSED stays with the row when the list loses the keyboard, but the owner is told
        // to draw the focus only while the widget has it.
        if ((state & LVIS_FOCUSED) && m_tree->hasFocus())
            drawItem.itemState |= ODS_FOCUS;
        drawItem.hwndItem = Hwnd();
        // The whole row's rectangle even when just a part is being painted, so the owner lays out
        // its cells in the same places each time.
        drawItem.rcItem = bounds;
        drawItem.itemData = static_cast<ULONG_PTR>(item->data(0, kParamRole).toLongLong());
        // Taken out while the owner draws: a row painted inside that drawing gets an image of its own.
        QImage image = std::move(m_rowImage);
        DrawByOwnerInto(image, parent, drawItem, area.size(), ToClient(area.topLeft()), m_font,
                        m_tree->palette().color(QPalette::Base), clip);
        ++m_ownerDrawnRows;
        painter->drawImage(area.topLeft(), image);
        m_rowImage = std::move(image);
        return true;
    }

    // From the header to the list: WM_NOTIFY with an NMHEADER.
    void NotifyFromHeader(UINT code, int section, int width)
    {
        if (!m_headerWnd)
            return;
        HDITEM item{};
        item.mask = HDI_WIDTH;
        item.cxy = width;
        NMHEADER info{};
        info.hdr.hwndFrom = m_headerWnd;
        info.hdr.idFrom = 0;
        info.hdr.code = code;
        info.iItem = section;
        info.pitem = &item;
        ::SendMessage(Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    }

    void HeaderResized(int section, int width)
    {
        if (m_columnsChanging || section >= ColumnCount())
            return;
        // A drag of the divider ends with the button's release (HDN_ENDTRACK).
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            m_headerTracking = section;
        NotifyFromHeader(HDN_ITEMCHANGEDA, section, width);
    }

    // The scroll code of the user's action on the sideways bar, until its move is told.
    int m_userScroll = -1;
    // While the user's move is told, the default processing has nothing left to move.
    bool m_tellingUserScroll = false;

    // Goes to the list's own window, so a window procedure that subclasses it sees the message
    // first. When it passes the message on, Handle finds m_tellingUserScroll set and leaves the
    // bar alone; without the flag, one click on the arrow would move it two steps.
    void TellUserScroll(UINT code, int position)
    {
        const HWND hwnd = Hwnd();
        m_tellingUserScroll = true;
        ::SendMessage(hwnd, WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
        // The receiver may have destroyed the list. The flag is a member, so it is cleared only if
        // this very object still belongs to the window.
        if (FindControlOf<ListViewState>(hwnd) == this)
            m_tellingUserScroll = false;
    }

    // Translates Qt's slider actions; -1 means there is nothing to tell. SliderMove counts as
    // tracking while the handle is held, and as a finished move otherwise.
    static int UserScrollCode(int action, bool dragging)
    {
        switch (action)
        {
        case QAbstractSlider::SliderSingleStepAdd:
            return SB_LINERIGHT;
        case QAbstractSlider::SliderSingleStepSub:
            return SB_LINELEFT;
        case QAbstractSlider::SliderPageStepAdd:
            return SB_PAGERIGHT;
        case QAbstractSlider::SliderPageStepSub:
            return SB_PAGELEFT;
        case QAbstractSlider::SliderToMinimum:
            return SB_LEFT;
        case QAbstractSlider::SliderToMaximum:
            return SB_RIGHT;
        case QAbstractSlider::SliderMove:
            return dragging ? SB_THUMBTRACK : SB_THUMBPOSITION;
        default:
            return -1;
        }
    }

    bool InnerScrollInfo(int bar, SCROLLINFO& info) const override
    {
        if (bar != SB_HORZ && bar != SB_VERT)
            return false;
        const QScrollBar* scroll =
            bar == SB_HORZ ? m_tree->horizontalScrollBar() : m_tree->verticalScrollBar();
        const int page = std::max(0, scroll->pageStep());
        info.nMin = scroll->minimum();
        // A Windows scroll range includes the last page, while Qt's maximum is the highest
        // position. With a Qt maximum of 300 and a page of 100, nMax is 399, and the highest
        // position Windows derives, 399 - 100 + 1, is 300 again.
        info.nMax = scroll->maximum() + std::max(page - 1, 0);
        info.nPage = static_cast<UINT>(page);
        info.nPos = scroll->value();
        info.nTrackPos = scroll->sliderPosition();
        return true;
    }

    // ---- Painting held back ----

    // While painting is held back the widget drops its own repaint requests, so the list keeps
    // what it has to repaint: the rows and columns whose texts changed, or everything.
    void HeldChangeOfCell(int row, int column)
    {
        if (!m_held.on)
            return;
        // The rows are kept as one span, so changes in rows 3 and 40 lead to rows 3 to 40 being
        // repainted. Columns have one bit each; a column beyond 63 has none and stands for all of
        // them.
        m_held.first = std::min(m_held.first, row);
        m_held.last = std::max(m_held.last, row);
        if (column >= 0 && column < 64)
            m_held.changedColumns |= std::uint64_t{1} << column;
        else
            m_held.everyColumn = true;
    }

    void HeldChangeOfAll()
    {
        if (m_held.on)
            m_held.all = true;
    }

    // What a message does to the picture while painting is held back: nothing (it reads), one
    // row's text (marked where the text is set), or anything.
    static bool LeavesPictureAlone(UINT message)
    {
        // A reading message left out of this list costs a full repaint, while a changing one added
        // to it would leave an old picture on the screen. WM_SETREDRAW has to be in it: Handle
        // asks here before it calls ReleasePainting, and the release would otherwise mark the
        // whole list itself.
        switch (message)
        {
        case LVM_GETITEMCOUNT:
        case LVM_GETITEM:
        case LVM_GETITEMTEXT:
        case LVM_SETITEMTEXT:
        case LVM_GETITEMSTATE:
        case LVM_GETNEXTITEM:
        case LVM_GETSELECTEDCOUNT:
        case LVM_GETSELECTIONMARK:
        case LVM_FINDITEM:
        case LVM_GETCOLUMN:
        case LVM_GETCOLUMNWIDTH:
        case LVM_GETTOPINDEX:
        case LVM_GETCOUNTPERPAGE:
        case LVM_GETITEMRECT:
        case LVM_GETSUBITEMRECT:
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST:
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
        case LVM_GETIMAGELIST:
        case LVM_GETBKCOLOR:
        case LVM_GETTEXTCOLOR:
        case LVM_GETTEXTBKCOLOR:
        case LVM_GETSTRINGWIDTH:
        case LVM_GETEDITCONTROL:
        case LVM_GETHEADER:
        case WM_SETREDRAW:
            return true;
        default:
            return false;
        }
    }

    // How the list stood when painting was held back; a change of any of these repaints it all.
    struct HeldView
    {
        bool on = false;
        bool all = false;
        // The span of changed rows, both ends included; first above last means none. HoldPainting
        // starts with first at Count() and last at -1, so the first change sets both.
        int first = 0;
        int last = -1;
        std::uint64_t changedColumns = 0; // bit per column whose text changed
        bool everyColumn = false;
        // From here on the fields are the snapshot ViewNow takes. ReleasePainting takes another
        // and compares: if one differs, rows have moved or look different, and the record of
        // changed cells is not enough.
        int count = 0;
        int columns = 0;
        bool focus = false;
        QSize size;
        QPoint offset;
    };

    // The changed columns' parts of the rows from top to bottom (viewport coordinates); none when
    // the whole rows are to be repainted. A column's cells are where the header shows it, which
    // is where the owner draws them only while the columns stand in their own order.
    std::optional<QRegion> ChangedColumnsOfRows(const HeldView& held, int top, int bottom) const
    {
        const int columns = ColumnCount();
        if (held.everyColumn || columns > 64 || (held.changedColumns >> columns) != 0)
            return std::nullopt;
        QHeaderView* header = m_tree->header();
        QRegion region;
        for (int column = 0; column < columns; ++column)
        {
            if (header->visualIndex(column) != column)
                return std::nullopt;
            // Adds one strip per changed column. Bottom is the last pixel line inside, hence the +
            // 1: from 20 to 59 the strip is 40 high.
            if (held.changedColumns & (std::uint64_t{1} << column))
                region += QRect(header->sectionViewportPosition(column), top, header->sectionSize(column),
                                bottom - top + 1);
        }
        return region;
    }

    HeldView ViewNow() const
    {
        HeldView view;
        view.count = Count();
        view.columns = ColumnCount();
        view.focus = m_tree->hasFocus();
        view.size = m_tree->viewport()->size();
        view.offset = QPoint(m_tree->horizontalScrollBar()->value(), m_tree->verticalScrollBar()->value());
        return view;
    }

    void HoldPainting()
    {
        // A second FALSE must not take a new snapshot, or the changes noted so far would be lost.
        // Holds are not counted: one TRUE ends them.
        if (m_held.on)
            return;
        m_held = ViewNow();
        m_held.on = true;
        m_held.first = Count();
        m_tree->setUpdatesEnabled(false);
    }

    // Lets the widget and its children paint again without the whole repaint that the widget
    // itself would ask for.
    static void AllowUpdatesQuietly(QWidget* widget)
    {
        if (!widget->testAttribute(Qt::WA_UpdatesDisabled))
            return;
        widget->setAttribute(Qt::WA_UpdatesDisabled, false);
        // Goes down the children as Qt does when it enables updates: separate windows are left
        // out, and so are children whose updates were disabled on their own account.
        for (QObject* child : widget->children())
        {
            auto* inner = qobject_cast<QWidget*>(child);
            if (inner && !inner->isWindow() && !inner->testAttribute(Qt::WA_ForceUpdatesDisabled))
                AllowUpdatesQuietly(inner);
        }
    }

    void ReleasePainting()
    {
        // The record is taken over and cleared first, so that nothing done below is noted as
        // another held change.
        const HeldView held = m_held;
        m_held = HeldView();
        const HeldView now = ViewNow();
        // Also taken when WM_SETREDRAW TRUE comes without a FALSE before it: the record is not on
        // then, and the list is repainted whole.
        if (!held.on || held.all || held.count != now.count || held.columns != now.columns ||
            held.focus != now.focus || held.size != now.size || held.offset != now.offset)
        {
            m_tree->setUpdatesEnabled(true);
            m_tree->viewport()->update();
            m_tree->header()->viewport()->update();
            return;
        }
        // setUpdatesEnabled(false) in HoldPainting set this attribute along with
        // WA_UpdatesDisabled. Clearing both by hand ends the hold without the full repaint that
        // setUpdatesEnabled(true) would bring.
        m_tree->setAttribute(Qt::WA_ForceUpdatesDisabled, false);
        AllowUpdatesQuietly(m_tree);
        // No text changed while painting was held, so there is nothing to repaint. Past this point
        // both rows exist: they were valid when noted, and the number of rows is the same.
        if (held.first > held.last)
            return;
        const QRect first = m_tree->visualItemRect(Item(held.first));
        const QRect last = m_tree->visualItemRect(Item(held.last));
        const int top = std::min(first.top(), last.top());
        const int bottom = std::max(first.bottom(), last.bottom());
        QWidget* viewport = m_tree->viewport();
        QRegion rows = ChangedColumnsOfRows(held, top, bottom)
                           .value_or(QRegion(QRect(0, top, viewport->width(), bottom - top + 1)));
        // The list's child windows (a scroll bar of its own) lie over the rows: what they cover
        // is not repainted, which would repaint them too.
        if (QWidget* host = Host())
        {
            for (QObject* object : host->children())
            {
                auto* child = qobject_cast<QWidget*>(object);
                if (child && child != m_tree && child->isVisible() && !child->isWindow())
                    rows -= QRect(viewport->mapFrom(host, child->pos()), child->size());
            }
        }
        if (!rows.isEmpty())
            viewport->update(rows);
    }

    // ---- Messages ----

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // Many messages carry a row or column in wParam. The signed conversion keeps -1, which
        // several of them give a meaning of its own, as -1.
        const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        // Marked before the message is carried out, because doing so may notify the parent, and
        // the parent may turn painting back on from its handler.
        if (m_held.on && !LeavesPictureAlone(message))
            m_held.all = true;
        switch (message)
        {
        case LVM_GETITEMCOUNT:
            result = Count();
            return true;
        case LVM_SETITEMCOUNT:
            result = TRUE;
            return true;
        case LVM_INSERTITEM:
            result = lParam ? InsertItem(*reinterpret_cast<const LVITEM*>(lParam)) : -1;
            return true;
        case LVM_DELETEITEM:
            result = DeleteItem(index) ? TRUE : FALSE;
            return true;
        case LVM_DELETEALLITEMS:
            DeleteAll();
            result = TRUE;
            return true;
        case LVM_GETITEM: {
            auto* lv = reinterpret_cast<LVITEM*>(lParam);
            QTreeWidgetItem* item = lv ? Item(lv->iItem) : nullptr;
            if (!item)
            {
                result = FALSE;
                return true;
            }
            if ((lv->mask & LVIF_TEXT) && lv->pszText && lv->cchTextMax > 0)
                CopyTextToBuffer(TextOf(lv->iItem, lv->iSubItem), lv->pszText, lv->cchTextMax);
            if (lv->mask & LVIF_IMAGE)
                lv->iImage = item->data(0, kImageRole).toInt();
            if (lv->mask & LVIF_PARAM)
                lv->lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
            // Just the bits named in stateMask are returned, so a caller that leaves it 0 gets 0
            // whatever the row's state is.
            if (lv->mask & LVIF_STATE)
                lv->state = LiveState(lv->iItem) & lv->stateMask;
            if (lv->mask & LVIF_INDENT)
                lv->iIndent = item->data(0, kIndentRole).toInt();
            result = TRUE;
            return true;
        }
        case LVM_SETITEM: {
            const auto* lv = reinterpret_cast<const LVITEM*>(lParam);
            QTreeWidgetItem* item = lv ? Item(lv->iItem) : nullptr;
            // An unknown subitem refuses the message before anything is changed. Of the fields
            // below, the text alone goes to the subitem; image, item data, indent and state belong
            // to the row.
            if (!item || lv->iSubItem < 0 || lv->iSubItem >= std::max(1, ColumnCount()))
            {
                result = FALSE;
                return true;
            }
            if (lv->mask & LVIF_TEXT)
                SetText(lv->iItem, lv->iSubItem, lv->pszText);
            if (lv->mask & LVIF_IMAGE)
                item->setData(0, kImageRole, lv->iImage);
            if (lv->mask & LVIF_PARAM)
                item->setData(0, kParamRole, QVariant::fromValue<qlonglong>(lv->lParam));
            if (lv->mask & LVIF_INDENT)
                item->setData(0, kIndentRole, lv->iIndent);
            if (lv->mask & LVIF_STATE)
            {
                SetState(lv->iItem, lv->state, lv->stateMask);
                SyncStates();
            }
            result = TRUE;
            return true;
        }
        case LVM_GETITEMTEXT: {
            auto* lv = reinterpret_cast<LVITEM*>(lParam);
            if (!lv || !lv->pszText || lv->cchTextMax <= 0 || !Valid(index))
            {
                result = 0;
                return true;
            }
            result = CopyTextToBuffer(TextOf(index, lv->iSubItem), lv->pszText, lv->cchTextMax);
            return true;
        }
        case LVM_SETITEMTEXT: {
            const auto* lv = reinterpret_cast<const LVITEM*>(lParam);
            if (!lv || !Valid(index) || lv->iSubItem < 0 || lv->iSubItem >= std::max(1, ColumnCount()))
            {
                result = FALSE;
                return true;
            }
            SetText(index, lv->iSubItem, lv->pszText);
            result = TRUE;
            return true;
        }
        case LVM_GETITEMSTATE:
            result = static_cast<LRESULT>(LiveState(index) & static_cast<UINT>(lParam));
            return true;
        case LVM_SETITEMSTATE: {
            const auto* lv = reinterpret_cast<const LVITEM*>(lParam);
            if (!lv)
            {
                result = FALSE;
                return true;
            }
            // -1 addresses all rows. The batch spans the loop, so selecting 1000 rows ends in one
            // pass of SyncStates and not in one for each row.
            if (index == -1)
            {
                m_batch = true;
                for (int i = 0; i < Count(); ++i)
                    SetState(i, lv->state, lv->stateMask);
                m_batch = false;
            }
            else if (Valid(index))
                SetState(index, lv->state, lv->stateMask);
            else
            {
                result = FALSE;
                return true;
            }
            SyncStates();
            result = TRUE;
            return true;
        }
        case LVM_GETNEXTITEM: {
            const UINT flags = static_cast<UINT>(lParam);
            // The wanted bits must be present together: LVNI_SELECTED with LVNI_FOCUSED finds a
            // row that has both. With no state bit given, wanted is 0 and the next row matches.
            const UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
            const bool up = (flags & LVNI_ABOVE) != 0;
            int i = index;
            result = -1;
            for (;;)
            {
                // The starting row itself is not tried, so a program can pass the last answer back
                // to get the next one. From -1 the walk begins at row 0, or at the last row when
                // going up: row 4 of 5.
                i = up ? (i < 0 ? Count() - 1 : i - 1) : i + 1;
                if (!Valid(i))
                    break;
                if ((LiveState(i) & wanted) == wanted)
                {
                    result = i;
                    break;
                }
            }
            return true;
        }
        case LVM_GETSELECTEDCOUNT:
            result = static_cast<LRESULT>(m_tree->selectedItems().size());
            return true;
        case LVM_GETSELECTIONMARK:
            result = m_tree->currentItem() ? m_tree->indexOfTopLevelItem(m_tree->currentItem()) : -1;
            return true;
        case LVM_SETSELECTIONMARK:
            result = m_tree->currentItem() ? m_tree->indexOfTopLevelItem(m_tree->currentItem()) : -1;
            return true;
        case LVM_ENSUREVISIBLE:
            if (QTreeWidgetItem* item = Item(index))
                m_tree->scrollToItem(item);
            result = Valid(index) ? TRUE : FALSE;
            return true;
        case LVM_SORTITEMS:
            SortItems(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));
            result = TRUE;
            return true;
        case LVM_FINDITEM: {
            const auto* find = reinterpret_cast<const LVFINDINFO*>(lParam);
            result = -1;
            if (!find || Count() == 0)
                return true;
            // The search begins after the given row, and -1 begins at the top. With 10 rows and
            // start 7, first is 8 and span is 2, so rows 8 and 9 are tried; with LVFI_WRAP the
            // span is 10 and the search goes on through 0 to 7. After the last row without
            // wrapping, the span is 0 and the answer stays -1.
            const int first = index < 0 ? 0 : index + 1;
            const int span = (find->flags & LVFI_WRAP) ? Count() : Count() - std::min(first, Count());
            for (int n = 0; n < span; ++n)
            {
                const int i = (first + n) % Count();
                bool match = false;
                if (find->flags & LVFI_PARAM)
                    match = static_cast<LPARAM>(Item(i)->data(0, kParamRole).toLongLong()) == find->lParam;
                else if (find->flags & (LVFI_STRING | LVFI_PARTIAL))
                {
                    const CString text = find->psz ? find->psz : "";
                    match = (find->flags & LVFI_PARTIAL) ? StartsWithNoCase(TextOf(i, 0), text)
                                                         : EqualsNoCase(TextOf(i, 0), text);
                }
                if (match)
                {
                    result = i;
                    break;
                }
            }
            return true;
        }
        case LVM_INSERTCOLUMN:
            result = lParam ? InsertColumn(index, *reinterpret_cast<const LVCOLUMN*>(lParam)) : -1;
            return true;
        case LVM_DELETECOLUMN:
            result = DeleteColumn(index) ? TRUE : FALSE;
            return true;
        case LVM_GETCOLUMN: {
            auto* lv = reinterpret_cast<LVCOLUMN*>(lParam);
            if (!lv || index < 0 || index >= ColumnCount())
            {
                result = FALSE;
                return true;
            }
            const Column& column = m_columns[static_cast<std::size_t>(index)];
            if (lv->mask & LVCF_FMT)
                lv->fmt = column.fmt;
            if (lv->mask & LVCF_WIDTH)
                lv->cx = ColumnWidth(index);
            if ((lv->mask & LVCF_TEXT) && lv->pszText && lv->cchTextMax > 0)
                CopyTextToBuffer(column.text, lv->pszText, lv->cchTextMax);
            if (lv->mask & LVCF_SUBITEM)
                lv->iSubItem = column.subItem;
            // The place where the column is shown, which differs from its index once the user has
            // dragged it elsewhere (LVS_EX_HEADERDRAGDROP).
            if (lv->mask & LVCF_ORDER)
                lv->iOrder = m_tree->header()->visualIndex(index);
            result = TRUE;
            return true;
        }
        case LVM_SETCOLUMN: {
            const auto* lv = reinterpret_cast<const LVCOLUMN*>(lParam);
            if (!lv || index < 0 || index >= ColumnCount())
            {
                result = FALSE;
                return true;
            }
            Column& column = m_columns[static_cast<std::size_t>(index)];
            if (lv->mask & LVCF_FMT)
                column.fmt = lv->fmt;
            if ((lv->mask & LVCF_TEXT) && lv->pszText)
                column.text = lv->pszText;
            if (lv->mask & LVCF_SUBITEM)
                column.subItem = lv->iSubItem;
            ShowColumns();
            // Each row's item carries its own alignments, so a new format has to be written into
            // the rows that exist; InsertItem takes care of later ones.
            if (lv->mask & LVCF_FMT)
            {
                for (int i = 0; i < Count(); ++i)
                    Item(i)->setTextAlignment(index, AlignmentOf(index == 0 ? LVCFMT_LEFT : column.fmt));
            }
            if (lv->mask & LVCF_WIDTH)
                SetColumnWidth(index, lv->cx);
            result = TRUE;
            return true;
        }
        case LVM_GETCOLUMNWIDTH:
            result = ColumnWidth(index);
            return true;
        case LVM_SETCOLUMNWIDTH:
            // The width arrives in the low 16 bits, and going through short restores its sign:
            // 0xFFFF becomes -1, the code LVSCW_AUTOSIZE, and not a width of 65535.
            SetColumnWidth(index, static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD>(lParam)))));
            result = TRUE;
            return true;
        case LVM_GETTOPINDEX: {
            QTreeWidgetItem* top = m_tree->itemAt(QPoint(2, 2));
            result = top ? m_tree->indexOfTopLevelItem(top) : 0;
            return true;
        }
        case LVM_GETCOUNTPERPAGE: {
            // The height is at least 1, as it is a divisor below; an empty list estimates it from
            // the font. The division drops a partly visible row: a viewport of 200 with rows of 18
            // holds 11.
            const int row = Count() > 0 ? std::max(1, m_tree->visualItemRect(Item(0)).height())
                                        : QFontMetrics(m_tree->font()).height() + 4;
            result = std::max(0, m_tree->viewport()->height() / row);
            return true;
        }
        case LVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // The caller passes the wanted part (LVIR_*) in rect->left. ItemRect takes it by value
            // before it overwrites the same rectangle with the answer.
            result = rect && ItemRect(index, 0, rect->left, *rect) ? TRUE : FALSE;
            return true;
        }
        case LVM_GETSUBITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // Here two inputs travel in the output rectangle: top holds the subitem and left the
            // wanted part.
            result = rect && ItemRect(index, rect->top, rect->left, *rect) ? TRUE : FALSE;
            return true;
        }
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            result = info ? HitTest(*info, message == LVM_SUBITEMHITTEST) : -1;
            return true;
        }
        case WM_HSCROLL: {
            // The default processing of a sideways scroll message moves the widget's bar as the
            // window's own bar would move; a move the user made is already taken.
            QScrollBar* bar = m_tree->horizontalScrollBar();
            const int position = bar->value();
            result = 0;
            if (m_tellingUserScroll)
                return true;
            // The steps need no range check, since QScrollBar keeps a value it is given within its
            // minimum and maximum.
            switch (LOWORD(wParam))
            {
            case SB_LEFT:
                bar->setValue(bar->minimum());
                break;
            case SB_RIGHT:
                bar->setValue(bar->maximum());
                break;
            case SB_LINELEFT:
                bar->setValue(position - bar->singleStep());
                break;
            case SB_LINERIGHT:
                bar->setValue(position + bar->singleStep());
                break;
            case SB_PAGELEFT:
                bar->setValue(position - bar->pageStep());
                break;
            case SB_PAGERIGHT:
                bar->setValue(position + bar->pageStep());
                break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK:
                bar->setValue(static_cast<int>(HIWORD(wParam)));
                break;
            default:
                break;
            }
            result = 0;
            return true;
        }
        case LVM_SCROLL:
            m_tree->horizontalScrollBar()->setValue(m_tree->horizontalScrollBar()->value() + index);
            if (Count() > 0)
            {
                // lParam is a distance in pixels, but the vertical bar is moved in rows here: 40
                // pixels at 18 per row are 2 rows, and less than one row moves nothing.
                const int row = std::max(1, m_tree->visualItemRect(Item(0)).height());
                m_tree->verticalScrollBar()->setValue(m_tree->verticalScrollBar()->value() +
                                                      static_cast<int>(lParam) / row);
            }
            result = TRUE;
            return true;
        case LVM_REDRAWITEMS:
            RefreshCallbacks(index, static_cast<int>(lParam));
            m_tree->viewport()->update();
            result = TRUE;
            return true;
        case LVM_UPDATE:
            RefreshCallbacks(index, index);
            result = TRUE;
            return true;
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            // A mask of 0 replaces the whole style. Otherwise the bits outside it stay: style 0x21
            // with mask 0x20 and value 0 becomes 0x01. The answer is the style before the change.
            const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
            result = static_cast<LRESULT>(m_exStyle);
            m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
            m_tree->header()->setSectionsMovable((m_exStyle & LVS_EX_HEADERDRAGDROP) != 0);
            return true;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            result = static_cast<LRESULT>(m_exStyle);
            return true;
        case LVM_SETIMAGELIST: {
            // The reference picks the slot once, so the old handle can be returned and the new one
            // stored. The previous image list is handed back and not destroyed. Only the small
            // list changes the picture, as Decoration draws from that one.
            LPARAM& slot =
                wParam == LVSIL_STATE ? m_stateImages : (wParam == LVSIL_SMALL ? m_smallImages : m_images);
            result = slot;
            slot = lParam;
            if (wParam == LVSIL_SMALL)
            {
                const QSize size = ImageListIconSize(reinterpret_cast<HIMAGELIST>(lParam));
                if (size.isValid())
                    m_tree->setIconSize(size);
                m_tree->viewport()->update();
            }
            return true;
        }
        case LVM_GETIMAGELIST:
            result =
                wParam == LVSIL_STATE ? m_stateImages : (wParam == LVSIL_SMALL ? m_smallImages : m_images);
            return true;
        case LVM_GETBKCOLOR:
            result = m_background;
            return true;
        case LVM_SETBKCOLOR:
        case LVM_SETTEXTCOLOR:
        case LVM_SETTEXTBKCOLOR: {
            COLORREF& slot = message == LVM_SETBKCOLOR     ? m_background
                             : message == LVM_SETTEXTCOLOR ? m_text
                                                           : m_textBackground;
            slot = static_cast<COLORREF>(lParam);
            ApplyColours();
            result = TRUE;
            return true;
        }
        case LVM_GETTEXTCOLOR:
            result = m_text;
            return true;
        case LVM_GETTEXTBKCOLOR:
            result = m_textBackground;
            return true;
        case LVM_GETSTRINGWIDTH: {
            const QFontMetrics metrics(m_tree->font());
            result = metrics.horizontalAdvance(ToQString(reinterpret_cast<LPCSTR>(lParam)));
            return true;
        }
        case LVM_EDITLABEL:
            // Without LVS_EDITLABELS the message does nothing. The row is scrolled into view
            // before the editor opens on it, and the delegate still asks the parent through
            // BeginEdit.
            if (QTreeWidgetItem* item = Item(index); item && (Style() & LVS_EDITLABELS))
            {
                m_tree->setFocus();
                m_tree->scrollToItem(item);
                m_tree->editItem(item, 0);
            }
            result = 0;
            return true;
        case LVM_GETEDITCONTROL:
            result = 0;
            return true;
        case LVM_GETHEADER:
            result = reinterpret_cast<LRESULT>(m_headerWnd);
            return true;
        case WM_SETREDRAW:
            if (wParam)
                ReleasePainting();
            else
                HoldPainting();
            result = 0;
            return true;
        case WM_KEYDOWN: {
            // The parent hears of the key before the widget acts on it, the other way round than
            // with the mouse buttons below. Its handler may destroy the list, so the state is
            // looked up before the key is forwarded.
            const HWND self = Hwnd();
            NMLVKEYDOWN key{};
            key.wVKey = static_cast<WORD>(wParam);
            key.flags = 0;
            Notify(LVN_KEYDOWN, key.hdr);
            if (FindControl(self))
                ForwardTogether();
            result = 0;
            return true;
        }
        case WM_CHAR:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MOUSEMOVE:
            ForwardTogether();
            result = 0;
            return true;
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP: {
            // The widget acts on the click first (selection), then the parent hears of it.
            const HWND self = Hwnd();
            ForwardTogether();
            if (!FindControl(self))
                return true;
            // The message's point is tested again after the widget has acted, this time with the
            // subitem. Away from the rows, iItem is -1 and lParam stays 0, and the notification
            // goes out all the same.
            LVHITTESTINFO hit{};
            hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            HitTest(hit, true);
            NMITEMACTIVATE info{};
            info.iItem = hit.iItem;
            info.iSubItem = hit.iSubItem;
            info.ptAction = hit.pt;
            if (QTreeWidgetItem* item = Item(hit.iItem))
                info.lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
            Notify(message == WM_LBUTTONUP   ? NM_CLICK
                   : message == WM_RBUTTONUP ? NM_RCLICK
                                             : NM_DBLCLK,
                   info.hdr);
            // The end of a divider drag: HeaderResized noted the section while the button was
            // down. The exchange clears it before the notification, so a message handled inside
            // the parent's handler cannot report the same drag twice.
            if (message == WM_LBUTTONUP && m_headerTracking >= 0 && FindControl(self))
            {
                const int section = std::exchange(m_headerTracking, -1);
                NotifyFromHeader(HDN_ENDTRACKA, section, ColumnWidth(section));
            }
            result = 0;
            return true;
        }
        default:
            return false;
        }
    }

    // The input goes to the widget; the selection and focus it changed are told together
    // after it, once per item.
    void ForwardTogether()
    {
        const HWND self = Hwnd();
        // A click can change selection and focus by two separate signals. With the batch open
        // neither starts SyncStates, and the row is told once with both bits. The batch must be
        // closed before the call at the end, which would otherwise return at once.
        m_batch = true;
        ForwardPendingInput(self);
        if (!FindControl(self))
            return;
        m_batch = false;
        SyncStates();
    }

    void ApplyColours()
    {
        QPalette palette = m_tree->palette();
        // CLR_NONE and CLR_DEFAULT are markers and not colours. Given one, the palette keeps the
        // entry it has.
        if (m_background != CLR_NONE && m_background != CLR_DEFAULT)
            palette.setColor(QPalette::Base, QColor::fromRgb(ToPixel(m_background)));
        if (m_text != CLR_DEFAULT)
            palette.setColor(QPalette::Text, QColor::fromRgb(ToPixel(m_text)));
        m_tree->setPalette(palette);
    }

    LRESULT DialogCode(WPARAM) const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

    void FocusChanged(bool gained) override { Notify(gained ? NM_SETFOCUS : NM_KILLFOCUS); }

    bool PassesKey(UINT vk) const override { return vk != VK_TAB && vk != VK_ESCAPE && vk != VK_RETURN; }

    // Rows the owner has drawn so far (tests count repaints with it).
    int m_ownerDrawnRows = 0;

private:
    ItemViewWidget* m_tree = nullptr;
    // The owner-drawn rows' ends in the paint under way (PaintOwnerRow).
    struct PaintedRows
    {
        // The paint the other values belong to, compared with the widget's PaintNumber() before
        // they are used.
        std::uint64_t paint = 0;
        LONG left = 0;
        LONG right = 0;
        LONG down = 0; // from the widget's row to the client rectangle's
    };
    PaintedRows m_paintedRows;
    OwnerDrawHeader* m_header = nullptr;
    HWND m_headerWnd = nullptr;
    bool m_columnsChanging = false;
    // The section whose divider is being dragged, -1 for none: set in HeaderResized and taken when
    // the button is released.
    int m_headerTracking = -1;
    std::vector<Column> m_columns;
    // Selection and focus as the parent was last told, one entry per row in row order. InsertItem
    // and RemoveItem shift the entries along with the rows.
    std::vector<UINT> m_lastStates;
    DWORD m_exStyle = 0;
    bool m_silent = false;
    bool m_syncing = false;
    bool m_batch = false;
    LPARAM m_images = 0;
    LPARAM m_smallImages = 0;
    LPARAM m_stateImages = 0;
    // The rows and columns (-1: the image) whose callback is being asked for.
    std::set<std::pair<const QTreeWidgetItem*, int>> m_asking;
    COLORREF m_background = 0x00FFFFFF;
    COLORREF m_text = 0;
    COLORREF m_textBackground = 0x00FFFFFF;
    HeldView m_held;
    // The image the owner's rows are drawn on, kept from row to row.
    QImage m_rowImage;
};

// Can be null, which is why ListItem and HeaderState test the result before they use it.
ListViewState* StateOfList(HWND hwnd)
{
    return FindControlOf<ListViewState>(hwnd);
}

QVariant CallbackText(ListViewState* state, const QTreeWidgetItem* item, int column)
{
    return state->CallbackText(item, column);
}

QVariant Decoration(ListViewState* state, const QTreeWidgetItem* item)
{
    return state->Decoration(item);
}

std::unique_ptr<ControlState> MakeListView(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<ListViewState>(hwnd, cs);
}

// The header child of a list: its messages act on the list's header.
class HeaderState final : public ControlState
{
public:
    using ControlState::ControlState;

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // The header window keeps no data of its own: the list is found through the parent window
        // for each message. If the parent is not a list, the count is 0 and the item messages
        // answer FALSE.
        ListViewState* list = StateOfList(::GetParent(Hwnd()));
        const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        switch (message)
        {
        case HDM_GETITEMCOUNT:
            result = list ? list->HeaderCount() : 0;
            return true;
        case HDM_GETITEM: {
            auto* item = reinterpret_cast<HDITEM*>(lParam);
            result = list && item && list->HeaderItem(index, *item) ? TRUE : FALSE;
            return true;
        }
        case HDM_SETITEM: {
            const auto* item = reinterpret_cast<const HDITEM*>(lParam);
            result = list && item && list->SetHeaderItem(index, *item) ? TRUE : FALSE;
            return true;
        }
        case HDM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            result = list && rect && list->HeaderItemRect(index, *rect) ? TRUE : FALSE;
            return true;
        }
        case WM_PAINT: {
            // The list's widget shows the header; invalidating this window repaints it.
            PAINTSTRUCT paint{};
            ::BeginPaint(Hwnd(), &paint);
            ::EndPaint(Hwnd(), &paint);
            if (list)
                list->UpdateHeader();
            result = 0;
            return true;
        }
        default:
            return false;
        }
    }
};

std::unique_ptr<ControlState> MakeHeader(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<HeaderState>(hwnd, cs);
}
} // namespace

// The two belong together: a list in report view creates a WC_HEADER child in Created, so the
// header's class must be registered by the time such a list is made.
void RegisterListViewClass()
{
    RegisterControlClass(WC_LISTVIEW, MakeListView);
    RegisterControlClass(WC_HEADER, MakeHeader);
}
} // namespace korvo::ui
