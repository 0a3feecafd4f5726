// The "ListBox" class over the toolkit's list widget: single selection, multiple selection
// (LBS_MULTIPLESEL: a click toggles), extended selection (LBS_EXTENDEDSEL: Shift and Ctrl),
// no selection (LBS_NOSEL), sorted insertion (LBS_SORT), item data, and the LBN_*
// notifications, which only a list box with LBS_NOTIFY sends. An owner-drawn list box
// (LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE) has items of one height (LB_SETITEMHEIGHT; the
// font's height at first) and asks its parent to draw every item it shows (WM_DRAWITEM). A list
// box with LBS_USETABSTOPS expands the tabs of its texts to its tab stops (LB_SETTABSTOPS, in
// dialog units of its font: every 32 by default, every n for one stop, the stops given for more,
// the last interval repeating beyond them).
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/GdiData.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace korvo::ui
{
namespace
{
// Item data travels under this role as an unsigned 64-bit number: Insert stores 0, LB_SETITEMDATA
// overwrites it, LB_GETITEMDATA reads it back, and the owner-draw delegate hands it to the parent
// in DRAWITEMSTRUCT. It lies above Qt::UserRole, where Qt leaves the numbers to applications, so
// it cannot collide with the text or decoration roles.
constexpr int kDataRole = Qt::UserRole + 1;

// The list widget with its layout pass reachable, so that a new item height takes effect.
class ListWidget final : public QListWidget
{
public:
    using QListWidget::doItemsLayout;
    // A left press on an entry of a single-selection list that left the selection as it was.
    std::function<void()> m_pressedSelected;

protected:
    // The system's list box says LBN_SELCHANGE for a click on the entry that is already the
    // selection as well; a list that acts on the notification (a chooser that opens with its
    // first entry selected) must act on that click too. The toolkit reports changes only.
    void mousePressEvent(QMouseEvent* event) override
    {
        // Taken before the base class handles the press, since that handling is what changes the
        // selection. The pointers are compared afterwards and not followed, so an entry removed
        // during the press is not touched through them.
        const QList<QListWidgetItem*> before = selectedItems();
        QListWidget::mousePressEvent(event);
        // A press on row 5 while row 2 is selected fails the itemAt comparison:
        // itemSelectionChanged has reported that one, and calling back here as well would tell the
        // parent twice. What passes is a left press on the entry that was selected before and
        // still is.
        if (event->button() == Qt::LeftButton && selectionMode() == QAbstractItemView::SingleSelection &&
            m_pressedSelected && !before.isEmpty() && itemAt(event->position().toPoint()) == before.front() &&
            selectedItems() == before)
            m_pressedSelected();
    }
};

// What an owner draws an item on: the item's own image, addressed in the list box's client
// coordinates (the context's origin is moved to the item's place).
class ItemImageContext final : public DeviceContext
{
public:
    // The image is borrowed and must outlive the context's use. OwnerDrawDelegate::paint registers
    // the context, sends the message and unregisters the context while its local image still
    // exists.
    explicit ItemImageContext(QImage& image) : m_image(image) {}
    QImage* Image() override { return &m_image; }
    QPaintDevice* PaintDevice() override { return &m_image; }
    QRect Area() override { return m_image.rect(); }
    bool IsMemory() const override { return false; }

private:
    QImage& m_image;
};

// Takes the drawing of the rows away from the style: the view asks sizeHint for a row's size and
// paint for its picture, and paint gets that picture from the parent window. The list is the
// delegate's QObject parent and deletes it; ListBoxState keeps a plain pointer to change the
// height.
class OwnerDrawDelegate final : public QStyledItemDelegate
{
public:
    OwnerDrawDelegate(HWND hwnd, QListWidget* list) : QStyledItemDelegate(list), m_hwnd(hwnd), m_list(list) {}

    // The answer is the same for whichever row is asked, which is what setUniformItemSizes(true)
    // relies on when the view measures one row for the lot. A changed m_itemHeight shows after a
    // new layout pass, so LB_SETITEMHEIGHT and FontChanged run one.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(m_list->viewport()->width(), m_itemHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // In pixels. The ListBoxState constructor replaces 16 with the font's height straight away,
    // and LB_SETITEMHEIGHT accepts 1 to 255.
    int m_itemHeight = 16;

private:
    HWND m_hwnd;
    QListWidget* m_list;
};

// Draws an item in two steps: the style paints the background and selection with the text taken
// out, then the pieces between the tabs are painted one after another at their stops. ListBoxState
// writes m_stops on LB_SETTABSTOPS and resets m_baseX when the font changes.
class TabStopDelegate final : public QStyledItemDelegate
{
public:
    TabStopDelegate(HWND hwnd, QListWidget* list) : QStyledItemDelegate(list), m_hwnd(hwnd) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QString text = item.text;
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The text's place as the style lays it out; the style draws the item without it.
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        // Clearing must come after subElementRect, which lays out the text's rectangle from this
        // same option. With the text left in, the style would paint the whole string beneath the
        // separately placed pieces.
        item.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color((item.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                 : QPalette::Text));
        const QFontMetrics metrics(item.font);
        const std::vector<int> stops = StopsInPixels();
        int x = 0;
        const QStringList parts = text.split(QLatin1Char('\t'));
        // x counts from the text's left edge. For "ab", tab, "c" with one stop at 48 and "ab" 14
        // pixels wide, the first piece is drawn at 0, x becomes 14, NextStop gives 48 and "c" goes
        // there. Two tabs in a row produce an empty piece of width 0, so x moves on from 48 to 96.
        for (int i = 0; i < parts.size(); ++i)
        {
            if (i > 0)
                x = NextStop(stops, x);
            painter->drawText(
                QRect(area.left() + x, area.top(), std::max(0, area.width() - x), area.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
            x += metrics.horizontalAdvance(parts[i]);
        }
        painter->restore();
    }

    // Dialog units; empty: every 32.
    std::vector<int> m_stops;
    // The horizontal dialog base unit of the list's font; 0 until it is measured.
    mutable int m_baseX = 0;

private:
    // Four horizontal dialog units make one base unit; adding 2 before the division rounds to the
    // nearest pixel. With a base of 6 the default 32 becomes (192 + 2) / 4 = 48. The base is
    // measured at the first painting after a font change and then kept. Stops are at least 1 pixel
    // and the result is not empty, and NextStop depends on both.
    std::vector<int> StopsInPixels() const
    {
        if (m_baseX == 0)
        {
            const ControlState* state = FindControl(m_hwnd);
            m_baseX = std::max<int>(1, DialogBaseUnitsOfFont(state ? state->m_font : nullptr).cx);
        }
        std::vector<int> stops;
        for (int stop : m_stops.empty() ? std::vector<int>{32} : m_stops)
            stops.push_back(std::max(1, (stop * m_baseX + 2) / 4));
        return stops;
    }

    // Finds the first stop strictly to the right of x, so a text ending exactly on a stop moves to
    // the following one. Past the last stop the final interval repeats: for stops 20 and 50, x =
    // 70 gives 50 + (20 / 30 + 1) * 30 = 80, and x = 80 gives 110. A single stop is its own
    // interval. The max with 1 prevents a division by zero when the last two stops are equal.
    static int NextStop(const std::vector<int>& stops, int x)
    {
        for (int stop : stops)
        {
            if (stop > x)
                return stop;
        }
        const int last = stops.back();
        const int interval = stops.size() > 1 ? std::max(1, last - stops[stops.size() - 2]) : last;
        return last + ((x - last) / interval + 1) * interval;
    }

    HWND m_hwnd;
};

// Turns LB_* messages into calls on the Qt widget and the widget's signals into LBN_* commands.
// The widget holds the entries, the selection and the caret, so there is no second copy to keep in
// step. Messages that change entries or selection do so under a QSignalBlocker, which keeps
// LBN_SELCHANGE for what the user does.
class ListBoxState final : public ControlState
{
public:
    ListBoxState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        m_list = new ListWidget;
        // Owner drawing wins when a style also carries LBS_USETABSTOPS, so at most one of
        // m_ownerDraw and m_tabs is set. The message handlers test these pointers to learn which
        // kind of list this is.
        if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))
        {
            m_ownerDraw = new OwnerDrawDelegate(hwnd, m_list);
            m_ownerDraw->m_itemHeight = QFontMetrics(m_list->font()).height();
            m_list->setItemDelegate(m_ownerDraw);
        }
        else if (style & LBS_USETABSTOPS)
        {
            m_tabs = new TabStopDelegate(hwnd, m_list);
            m_list->setItemDelegate(m_tabs);
        }
        m_list->setFocusPolicy(Qt::StrongFocus);
        m_list->setFrameShape((style & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel
                                                                                       : QFrame::NoFrame);
        m_list->setUniformItemSizes(true);
        m_list->setVerticalScrollBarPolicy((style & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                         : Qt::ScrollBarAsNeeded);
        m_list->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
        // The order settles combined styles: LBS_NOSEL comes first, and LBS_EXTENDEDSEL beats
        // LBS_MULTIPLESEL. Multiple() later reads the outcome from the widget's selection mode,
        // not from the style bits.
        if (style & LBS_NOSEL)
            m_list->setSelectionMode(QAbstractItemView::NoSelection);
        else if (style & LBS_EXTENDEDSEL)
            m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        else if (style & LBS_MULTIPLESEL)
            m_list->setSelectionMode(QAbstractItemView::MultiSelection);
        else
            m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        Adopt(m_list);
        WatchInput(m_list->viewport());
        // The callbacks capture the window handle rather than this and look the state up on each
        // call, so a signal that arrives when the state is no longer registered finds nothing and
        // does nothing.
        const HWND self = hwnd;
        QObject::connect(m_list, &QListWidget::itemSelectionChanged, m_list, [self] {
            if (auto* state = FindControlOf<ListBoxState>(self); state && !state->m_silent)
                state->Notify(LBN_SELCHANGE);
        });
        m_list->m_pressedSelected = [self] {
            if (auto* state = FindControlOf<ListBoxState>(self); state && !state->m_silent)
                state->Notify(LBN_SELCHANGE);
        };
        QObject::connect(m_list, &QListWidget::itemDoubleClicked, m_list, [self] {
            if (auto* state = FindControlOf<ListBoxState>(self))
                state->Notify(LBN_DBLCLK);
        });
    }

    void Notify(WORD code) const
    {
        if (Style() & LBS_NOTIFY)
            Command(code);
    }

    bool Multiple() const
    {
        return m_list->selectionMode() == QAbstractItemView::MultiSelection ||
               m_list->selectionMode() == QAbstractItemView::ExtendedSelection;
    }

    int Count() const { return m_list->count(); }
    // WPARAM is unsigned, so the index is compared as a signed number: -1 arrives as the largest
    // unsigned value and fails the first test instead of passing for a huge row.
    bool Valid(WPARAM index) const
    {
        return static_cast<INT_PTR>(index) >= 0 && static_cast<INT_PTR>(index) < Count();
    }
    // The index must be valid, since item() returns null outside the range. Callers check it with
    // Valid or loop up to Count().
    CString TextOf(int index) const { return FromQString(m_list->item(index)->text()); }

    // The caller has worked out the place and keeps it within 0 to Count(); the same number goes
    // back as the message's answer. Signals are blocked because a row added by the program is no
    // selection change of the user's.
    int Insert(int index, const CString& text)
    {
        const QSignalBlocker block(m_list);
        auto* item = new QListWidgetItem(ToQString(text));
        item->setData(kDataRole, QVariant::fromValue<qulonglong>(0));
        m_list->insertItem(index, item);
        return index;
    }

    // Searches in a circle from the entry after start, so start itself is tried last: with 5
    // entries and start 3 the order is 4, 0, 1, 2, 3. A start of -1 or beyond the end begins at 0.
    // Case is ignored both ways; without exact, a matching beginning is enough. An empty list
    // leaves before the modulo by count.
    int Find(int start, const CString& text, bool exact) const
    {
        const int count = Count();
        if (count == 0)
            return static_cast<int>(LB_ERR);
        const int first = (start < 0 || start >= count) ? 0 : start + 1;
        for (int n = 0; n < count; ++n)
        {
            const int i = (first + n) % count;
            const CString item = TextOf(i);
            if (exact ? EqualsNoCase(item, text) : StartsWithNoCase(item, text))
                return i;
        }
        return static_cast<int>(LB_ERR);
    }

    // Answers from the selected entries and not from the current row, because a list can have a
    // current row with nothing selected, for instance after LB_SETCARETINDEX.
    int CurrentSelection() const
    {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        return selected.isEmpty() ? static_cast<int>(LB_ERR) : m_list->row(selected.first());
    }

    // A negative index just clears the selection and leaves the caret where it was. Otherwise the
    // index must be a valid row, which becomes caret and sole selection and is scrolled into view.
    void SelectOnly(int index)
    {
        const QSignalBlocker block(m_list);
        m_list->clearSelection();
        if (index >= 0)
        {
            m_list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
            m_list->scrollToItem(m_list->item(index));
        }
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // A null lParam reads as an empty string. It is a function and not a value because in
        // other messages lParam is a number or an output buffer and must not be read as text; the
        // cases that carry a string call it.
        const auto text = [lParam] {
            return CString(reinterpret_cast<LPCSTR>(lParam) ? reinterpret_cast<LPCSTR>(lParam) : "");
        };
        switch (message)
        {
        case LB_ADDSTRING: {
            int position = Count();
            // Sorting is done at insertion: the present texts are copied and SortedInsertPosition
            // picks the place. LB_INSERTSTRING does not look at LBS_SORT, so a program that mixes
            // the two can have entries out of order.
            if (Style() & LBS_SORT)
            {
                std::vector<CString> texts;
                for (int i = 0; i < Count(); ++i)
                    texts.push_back(TextOf(i));
                position = SortedInsertPosition(texts, text());
            }
            result = Insert(position, text());
            return true;
        }
        case LB_INSERTSTRING: {
            const INT_PTR index = static_cast<INT_PTR>(wParam);
            // With 3 entries, 0 to 3 are accepted, 3 being the place after the last, and -1
            // appends as well; 4 or -2 give LB_ERR.
            if (index < -1 || index > Count())
            {
                result = LB_ERR;
                return true;
            }
            result = Insert(index == -1 ? Count() : static_cast<int>(index), text());
            return true;
        }
        case LB_DELETESTRING:
            if (!Valid(wParam))
            {
                result = LB_ERR;
                return true;
            }
            {
                const QSignalBlocker block(m_list);
                delete m_list->takeItem(static_cast<int>(wParam));
            }
            result = Count();
            return true;
        case LB_RESETCONTENT: {
            const QSignalBlocker block(m_list);
            m_list->clear();
            result = LB_OKAY;
            return true;
        }
        case LB_GETCOUNT:
            result = Count();
            return true;
        case LB_GETCURSEL:
            // A multiple-selection list answers with its caret.
            result = Multiple() ? m_list->currentRow() : CurrentSelection();
            return true;
        case LB_SETCURSEL:
            if (Multiple())
            {
                result = LB_ERR;
                return true;
            }
            // Passing -1 is how a program clears the selection. It takes the same way as other
            // invalid indexes, so the answer is LB_ERR even though the selection has been cleared.
            SelectOnly(Valid(wParam) ? static_cast<int>(wParam) : -1);
            result = Valid(wParam) ? static_cast<LRESULT>(wParam) : LB_ERR;
            return true;
        case LB_GETSEL:
            result = Valid(wParam) ? (m_list->item(static_cast<int>(wParam))->isSelected() ? 1 : 0) : LB_ERR;
            return true;
        case LB_SETSEL: {
            if (!Multiple())
            {
                result = LB_ERR;
                return true;
            }
            const INT_PTR index = static_cast<INT_PTR>(lParam);
            const QSignalBlocker block(m_list);
            if (index == -1)
            {
                for (int i = 0; i < Count(); ++i)
                    m_list->item(i)->setSelected(wParam != 0);
            }
            else if (index >= 0 && index < Count())
                m_list->item(static_cast<int>(index))->setSelected(wParam != 0);
            else
            {
                result = LB_ERR;
                return true;
            }
            result = LB_OKAY;
            return true;
        }
        case LB_SELITEMRANGE:
        case LB_SELITEMRANGEEX: {
            if (!Multiple())
            {
                result = LB_ERR;
                return true;
            }
            int first = 0;
            int last = 0;
            bool select = true;
            // The short form packs both rows into the halves of lParam, which limits them to
            // 65535, and has its flag in wParam. The EX form passes whole numbers and says the
            // flag by their order: 2 and 5 select rows 2 to 5, 5 and 2 deselect the same rows.
            if (message == LB_SELITEMRANGE)
            {
                select = wParam != 0;
                first = LOWORD(static_cast<DWORD>(lParam));
                last = HIWORD(static_cast<DWORD>(lParam));
            }
            else
            {
                first = static_cast<int>(wParam);
                last = static_cast<int>(lParam);
                if (first > last)
                {
                    std::swap(first, last);
                    select = false;
                }
            }
            const QSignalBlocker block(m_list);
            for (int i = std::max(0, first); i <= last && i < Count(); ++i)
                m_list->item(i)->setSelected(select);
            result = LB_OKAY;
            return true;
        }
        case LB_GETSELCOUNT:
            result = Multiple() ? static_cast<LRESULT>(m_list->selectedItems().size()) : LB_ERR;
            return true;
        case LB_GETSELITEMS: {
            if (!Multiple())
            {
                result = LB_ERR;
                return true;
            }
            auto* out = reinterpret_cast<int*>(lParam);
            int count = 0;
            // The rows are written in ascending order and at most wParam of them, so the caller's
            // array needs room for that many ints. With a null array they are just counted.
            for (int i = 0; i < Count() && count < static_cast<int>(wParam); ++i)
            {
                if (m_list->item(i)->isSelected())
                {
                    if (out)
                        out[count] = i;
                    ++count;
                }
            }
            result = count;
            return true;
        }
        case LB_GETTEXT:
            if (!Valid(wParam) || !lParam)
            {
                result = LB_ERR;
                return true;
            }
            {
                const CString item = TextOf(static_cast<int>(wParam));
                // The copy includes the terminating null, which the returned length leaves out:
                // "abc" writes 4 bytes and answers 3. The caller's buffer needs the answer of
                // LB_GETTEXTLEN plus one.
                std::copy_n(item.GetString(), item.GetLength() + 1, reinterpret_cast<char*>(lParam));
                result = item.GetLength();
            }
            return true;
        case LB_GETTEXTLEN:
            result = Valid(wParam) ? TextOf(static_cast<int>(wParam)).GetLength() : LB_ERR;
            return true;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING: {
            const int found =
                Find(static_cast<int>(static_cast<INT_PTR>(wParam)), text(), message == LB_FINDSTRINGEXACT);
            if (message == LB_SELECTSTRING && found >= 0 && !Multiple())
                SelectOnly(found);
            result = found;
            return true;
        }
        case LB_SETITEMDATA:
            if (!Valid(wParam))
            {
                result = LB_ERR;
                return true;
            }
            m_list->item(static_cast<int>(wParam))
                ->setData(kDataRole, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)));
            result = LB_OKAY;
            return true;
        case LB_GETITEMDATA:
            result = Valid(wParam)
                         ? static_cast<LRESULT>(
                               m_list->item(static_cast<int>(wParam))->data(kDataRole).toULongLong())
                         : LB_ERR;
            return true;
        case LB_GETTOPINDEX: {
            QListWidgetItem* top = m_list->itemAt(2, 2);
            result = top ? m_list->row(top) : 0;
            return true;
        }
        case LB_SETTOPINDEX:
            if (!Valid(wParam))
            {
                result = LB_ERR;
                return true;
            }
            m_list->scrollToItem(m_list->item(static_cast<int>(wParam)), QAbstractItemView::PositionAtTop);
            result = LB_OKAY;
            return true;
        case LB_GETCARETINDEX:
            result = std::max(0, m_list->currentRow());
            return true;
        case LB_SETCARETINDEX:
            if (!Valid(wParam))
            {
                result = LB_ERR;
                return true;
            }
            {
                const QSignalBlocker block(m_list);
                // NoUpdate moves the caret alone; the default of setCurrentRow would select the
                // row as well.
                m_list->setCurrentRow(static_cast<int>(wParam), QItemSelectionModel::NoUpdate);
            }
            result = LB_OKAY;
            return true;
        case LB_GETANCHORINDEX:
            result = std::max(0, m_list->currentRow());
            return true;
        case LB_SETANCHORINDEX:
            result = Valid(wParam) ? LB_OKAY : LB_ERR;
            return true;
        case LB_GETITEMHEIGHT: {
            if (m_ownerDraw)
            {
                result = m_ownerDraw->m_itemHeight;
                return true;
            }
            const QFontMetrics metrics(m_list->font());
            // An empty list has no row to measure, so its height is estimated from the font.
            result = Count() > 0 ? m_list->sizeHintForRow(0) : metrics.height() + 2;
            return true;
        }
        case LB_SETITEMHEIGHT:
            // Heights of 1 to 255 pixels, as the control's own field holds them.
            if (m_ownerDraw)
            {
                const int height = static_cast<int>(LOWORD(static_cast<DWORD>(lParam)));
                if (height < 1 || height > 255)
                {
                    result = LB_ERR;
                    return true;
                }
                m_ownerDraw->m_itemHeight = height;
                // From now on FontChanged leaves the height alone. The layout is run by hand
                // because the view still uses the sizes the delegate gave earlier.
                m_heightSet = true;
                m_list->doItemsLayout();
                m_list->viewport()->update();
            }
            result = LB_OKAY;
            return true;
        case WM_PAINT:
            // The owner's drawing changed: the widget asks for every shown item again.
            if (m_ownerDraw)
                m_list->viewport()->update();
            return false;
        case LB_SETTABSTOPS: {
            // Only a list that expands tabs takes stops; one stop means every n units, none 2.
            const auto* given = reinterpret_cast<const int*>(lParam);
            const int count = static_cast<int>(wParam);
            if (!m_tabs || count < 0 || (count > 0 && !given))
            {
                result = FALSE;
                return true;
            }
            m_tabs->m_stops = count == 0 ? std::vector<int>{2} : std::vector<int>(given, given + count);
            m_list->viewport()->update();
            result = TRUE;
            return true;
        }
        case LB_SETCOLUMNWIDTH:
            result = LB_OKAY;
            return true;
        case LB_SETHORIZONTALEXTENT:
            result = 0;
            return true;
        case LB_GETHORIZONTALEXTENT:
            result = 0;
            return true;
        case LB_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!Valid(wParam) || !rect)
            {
                result = LB_ERR;
                return true;
            }
            const QRect r = m_list->visualItemRect(m_list->item(static_cast<int>(wParam)));
            // The viewport may be offset within the host by the frame, which the mapping accounts
            // for. Right and bottom lie one past the last pixel: a row of 100 by 16 at (1, 1)
            // gives {1, 1, 101, 17}.
            const QPoint origin = m_list->viewport()->mapTo(Host(), r.topLeft());
            *rect = RECT{origin.x(), origin.y(), origin.x() + r.width(), origin.y() + r.height()};
            result = LB_OKAY;
            return true;
        }
        case LB_ITEMFROMPOINT: {
            const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            const QPoint inView = Host() ? m_list->viewport()->mapFrom(Host(), point) : point;
            QListWidgetItem* item = m_list->itemAt(inView);
            // A miss names the last entry in the low word and sets the high word to 1: with 4
            // entries, MAKELRESULT(3, 1). An empty list gives 0 in the low word.
            result = item ? m_list->row(item) : MAKELRESULT(std::max(0, Count() - 1), 1);
            return true;
        }
        default:
            return false;
        }
    }

    LRESULT DialogCode(WPARAM) const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

    void FocusChanged(bool gained) override { Notify(gained ? LBN_SETFOCUS : LBN_KILLFOCUS); }

    bool PassesKey(UINT vk) const override { return vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE; }

    void FontChanged() override
    {
        if (m_tabs)
            m_tabs->m_baseX = 0;
        // An owner-drawn list box keeps the height its owner gave; the first one follows the
        // font.
        if (m_ownerDraw && !m_heightSet)
        {
            m_ownerDraw->m_itemHeight = QFontMetrics(m_list->font()).height();
            m_list->doItemsLayout();
        }
    }

    bool m_silent = false;

private:
    ListWidget* m_list = nullptr;
    OwnerDrawDelegate* m_ownerDraw = nullptr;
    TabStopDelegate* m_tabs = nullptr;
    bool m_heightSet = false;
};

// Has the parent draw one row into an image of the row's size and copies it to the widget. The
// parent works in the list's client coordinates: viewportOrg is minus the row's position, so for a
// row at (0, 32) the owner's y = 32 lands on the image's top line, and rcItem uses the same
// coordinates. SendMessage returns after the handler has run, so the image is finished when it is
// copied.
void OwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const QRect area = option.rect;
    ControlState* state = FindControl(m_hwnd);
    const HWND parent = state ? state->Parent() : nullptr;
    if (!state || !parent || area.isEmpty())
        return;
    const QPoint topLeft =
        state->Host() ? m_list->viewport()->mapTo(state->Host(), area.topLeft()) : area.topLeft();
    QImage image(area.size(), QImage::Format_RGB32);
    // Gives the pixels the owner leaves alone a defined colour; a new QImage starts uninitialised.
    image.fill(Qt::white);
    auto context = std::make_shared<ItemImageContext>(image);
    context->state.viewportOrg = POINT{-topLeft.x(), -topLeft.y()};
    if (auto font = FindGdiObjectAs<FontData>(state->m_font))
        context->state.font = font;
    DRAWITEMSTRUCT drawItem{};
    drawItem.CtlType = ODT_LISTBOX;
    drawItem.CtlID = static_cast<UINT>(state->Id());
    drawItem.itemID = static_cast<UINT>(index.row());
    drawItem.itemAction = ODA_DRAWENTIRE;
    if (option.state & QStyle::State_Selected)
        drawItem.itemState |= ODS_SELECTED;
    if ((option.state & QStyle::State_HasFocus) || (m_list->hasFocus() && m_list->currentIndex() == index))
        drawItem.itemState |= ODS_FOCUS;
    if (!m_list->isEnabled())
        drawItem.itemState |= ODS_DISABLED;
    drawItem.hwndItem = m_hwnd;
    drawItem.rcItem = RECT{topLeft.x(), topLeft.y(), topLeft.x() + area.width(), topLeft.y() + area.height()};
    drawItem.itemData = static_cast<ULONG_PTR>(index.data(kDataRole).toULongLong());
    // The handle is good for the length of this one message. It is withdrawn right after, before
    // the image behind it goes out of scope.
    drawItem.hDC = RegisterDeviceContext(context);
    ::SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(drawItem.CtlID),
                  reinterpret_cast<LPARAM>(&drawItem));
    UnregisterDeviceContext(drawItem.hDC);
    painter->drawImage(area.topLeft(), image);
}

std::unique_ptr<ControlState> MakeListBox(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<ListBoxState>(hwnd, cs);
}
} // namespace

// Ties the class name to the factory that makes the state; it has to run before the first list box
// window is created.
void RegisterListBoxClass()
{
    RegisterControlClass(WC_LISTBOX, MakeListBox);
}
} // namespace korvo::ui
