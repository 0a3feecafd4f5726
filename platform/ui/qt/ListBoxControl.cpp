// The "ListBox" class over the toolkit's list widget: single selection, multiple selection
// (LBS_MULTIPLESEL: a click toggles), extended selection (LBS_EXTENDEDSEL: Shift and Ctrl),
// no selection (LBS_NOSEL), sorted insertion (LBS_SORT), item data, and the LBN_*
// notifications, which only a list box with LBS_NOTIFY sends.
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"

#include <QListWidget>
#include <QScrollBar>

#include <vector>

namespace korvo::ui
{
namespace
{
constexpr int kDataRole = Qt::UserRole + 1;

class ListBoxState final : public ControlState
{
public:
    ListBoxState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        m_list = new QListWidget;
        m_list->setFocusPolicy(Qt::StrongFocus);
        m_list->setFrameShape((style & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel
                                                                                       : QFrame::NoFrame);
        m_list->setUniformItemSizes(true);
        m_list->setVerticalScrollBarPolicy((style & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                         : Qt::ScrollBarAsNeeded);
        m_list->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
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
        const HWND self = hwnd;
        QObject::connect(m_list, &QListWidget::itemSelectionChanged, m_list, [self] {
            if (auto* state = FindControlOf<ListBoxState>(self); state && !state->m_silent)
                state->Notify(LBN_SELCHANGE);
        });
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
    bool Valid(WPARAM index) const
    {
        return static_cast<INT_PTR>(index) >= 0 && static_cast<INT_PTR>(index) < Count();
    }
    CString TextOf(int index) const { return FromQString(m_list->item(index)->text()); }

    int Insert(int index, const CString& text)
    {
        const QSignalBlocker block(m_list);
        auto* item = new QListWidgetItem(ToQString(text));
        item->setData(kDataRole, QVariant::fromValue<qulonglong>(0));
        m_list->insertItem(index, item);
        return index;
    }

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

    int CurrentSelection() const
    {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        return selected.isEmpty() ? static_cast<int>(LB_ERR) : m_list->row(selected.first());
    }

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
        const auto text = [lParam] {
            return CString(reinterpret_cast<LPCSTR>(lParam) ? reinterpret_cast<LPCSTR>(lParam) : "");
        };
        switch (message)
        {
        case LB_ADDSTRING: {
            int position = Count();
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
            const QFontMetrics metrics(m_list->font());
            result = Count() > 0 ? m_list->sizeHintForRow(0) : metrics.height() + 2;
            return true;
        }
        case LB_SETITEMHEIGHT:
        case LB_SETTABSTOPS:
        case LB_SETCOLUMNWIDTH:
            result = message == LB_SETTABSTOPS ? TRUE : LB_OKAY;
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
            const QPoint origin = m_list->viewport()->mapTo(Host(), r.topLeft());
            *rect = RECT{origin.x(), origin.y(), origin.x() + r.width(), origin.y() + r.height()};
            result = LB_OKAY;
            return true;
        }
        case LB_ITEMFROMPOINT: {
            const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            const QPoint inView = Host() ? m_list->viewport()->mapFrom(Host(), point) : point;
            QListWidgetItem* item = m_list->itemAt(inView);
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

    bool m_silent = false;

private:
    QListWidget* m_list = nullptr;
};

std::unique_ptr<ControlState> MakeListBox(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<ListBoxState>(hwnd, cs);
}
} // namespace

void RegisterListBoxClass()
{
    RegisterControlClass(WC_LISTBOX, MakeListBox);
}
} // namespace korvo::ui
