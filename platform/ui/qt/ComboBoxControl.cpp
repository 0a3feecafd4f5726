// The "ComboBox" class: a drop-down list (CBS_DROPDOWNLIST) or drop-down with an edit field
// (CBS_DROPDOWN) over the toolkit's combo box, and a simple combo box (CBS_SIMPLE: an edit
// field over a list that is always shown). The items (text and item data) are kept here,
// sorted with CBS_SORT; the window is as high as the closed control, the height the program
// gives is the height of the dropped list, as on the original platform.
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <climits>
#include <functional>
#include <vector>

namespace korvo::ui
{
namespace
{
// Answers list, selection and text messages from a vector of items and one current index, and
// mirrors both into a toolkit widget. Program messages enter through Handle, change that data
// first and then update the widget with its signals blocked, so they send no CBN_SELCHANGE. User
// actions come the other way: widget signals and the popup hooks look the state up by window
// handle and reach UserSelected or Dropped, which record the change and then notify with Command.
// An insertion or removal must reach both the vector and the widget at the same index, because
// rows are matched by position alone.
class DropDownCombo final : public QComboBox
{
public:
    // Tested before each call, since calling an empty std::function throws.
    std::function<void(bool)> dropped;

    // The callback runs before the list opens, so a program that fills the list on CBN_DROPDOWN
    // has its items in place when the popup is laid out.
    void showPopup() override
    {
        if (dropped)
            dropped(true);
        QComboBox::showPopup();
    }
    // Here the order is reversed: the toolkit closes the list first, and the closing notifications
    // follow.
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (dropped)
            dropped(false);
    }
};

// Works on one of two widget sets: m_combo for the drop-down kinds, or m_simple holding m_edit and
// m_list. Methods test m_combo to choose between them, and m_edit to learn whether there is a text
// field.
class ComboState final : public ControlState
{
public:
    struct Item
    {
        CString text;
        // Stored and handed back as a plain number. Removing an item does not free what the number
        // may point to.
        DWORD_PTR data = 0;
    };

    ComboState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        m_kind = style & 0x3;
        // A style with neither kind bit set is treated as a simple combo box.
        if (m_kind == 0)
            m_kind = CBS_SIMPLE;
        m_sorted = (style & CBS_SORT) != 0;
        // The handlers below capture the window handle, not this, and look the state up again on
        // each signal, so a signal that finds no state does nothing.
        const HWND self = hwnd;
        if (m_kind == CBS_SIMPLE)
        {
            m_simple = new QWidget;
            auto* layout = new QVBoxLayout(m_simple);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(1);
            m_edit = new QLineEdit;
            m_list = new QListWidget;
            // A click in the list leaves the keyboard focus in the edit field.
            m_list->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(m_edit);
            // The stretch factor gives the list the height that the edit field does not need.
            layout->addWidget(m_list, 1);
            // Focus given to the container ends up in the edit field.
            m_simple->setFocusProxy(m_edit);
            m_simple->setFocusPolicy(Qt::StrongFocus);
            Adopt(m_simple);
            WatchInput(m_edit);
            // Mouse events of an item view arrive at its viewport, not at the view itself.
            WatchInput(m_list->viewport());
            QObject::connect(m_list, &QListWidget::currentRowChanged, m_list, [self](int row) {
                if (auto* state = FindControlOf<ComboState>(self))
                    state->UserSelected(row);
            });
            QObject::connect(m_list, &QListWidget::itemDoubleClicked, m_list, [self] {
                if (auto* state = FindControlOf<ComboState>(self))
                    state->Command(CBN_DBLCLK);
            });
        }
        else
        {
            m_combo = new DropDownCombo;
            m_combo->setEditable(m_kind == CBS_DROPDOWN);
            // By default the toolkit adds typed text as a new item when Return is pressed. Such a
            // row would have no entry in m_items, and the indexes of the two would drift apart.
            m_combo->setInsertPolicy(QComboBox::NoInsert);
            m_combo->setFocusPolicy(Qt::StrongFocus);
            m_combo->setMaxVisibleItems(30);
            if (m_kind == CBS_DROPDOWN)
            {
                // The line edit exists only after setEditable(true), so this must come after that
                // call. It belongs to the combo box.
                m_edit = m_combo->lineEdit();
                // The list completes nothing by itself: what the user types stays typed.
                m_combo->setCompleter(nullptr);
            }
            Adopt(m_combo);
            if (m_edit)
                WatchInput(m_edit);
            m_combo->dropped = [self](bool down) {
                if (auto* state = FindControlOf<ComboState>(self))
                    state->Dropped(down);
            };
            QObject::connect(m_combo, &QComboBox::currentIndexChanged, m_combo, [self](int index) {
                if (auto* state = FindControlOf<ComboState>(self))
                    state->UserSelected(index);
            });
        }
        if (m_edit)
        {
            m_edit->setText(ToQString(cs.lpszName));
            // The toolkit emits textEdited for the user's typing but not for setText, so text set
            // by the program causes no edit notifications.
            QObject::connect(m_edit, &QLineEdit::textEdited, m_edit, [self] {
                if (auto* state = FindControlOf<ComboState>(self))
                {
                    state->Command(CBN_EDITUPDATE);
                    state->Command(CBN_EDITCHANGE);
                }
            });
        }
    }

    // The list drops (CBN_DROPDOWN) and closes: a choice made meanwhile is ended with
    // CBN_SELENDOK before CBN_CLOSEUP.
    void Dropped(bool down)
    {
        // Both flags are set before the notification goes out, so a selection change from here on
        // counts as made while dropped.
        if (down)
        {
            m_dropped = true;
            m_choseWhileDropped = false;
            Command(CBN_DROPDOWN);
            return;
        }
        // hidePopup also runs when the focus leaves or CB_SHOWDROPDOWN asks for closing, even if
        // no list is open. Without this test those calls would send a stray CBN_CLOSEUP.
        if (!m_dropped)
            return;
        m_dropped = false;
        const HWND self = Hwnd();
        if (m_choseWhileDropped)
            Command(CBN_SELENDOK);
        // The parent may destroy the window while handling CBN_SELENDOK. The state is looked up
        // again through the saved handle before another member is used.
        if (FindControl(self))
            Command(CBN_CLOSEUP);
    }

    void Created() override
    {
        if (m_kind == CBS_SIMPLE)
            return;
        // The height must be read before ApplyClosedHeight shrinks the window, or the program's
        // list height would be lost. A simple combo box keeps its full height and has returned
        // above.
        RECT window{};
        ::GetWindowRect(Hwnd(), &window);
        m_droppedHeight = window.bottom - window.top;
        ApplyClosedHeight();
    }

    void FontChanged() override { ApplyClosedHeight(); }

    // Height of the closed control in pixels, from the font: with a font height of 16 it is 25.
    // WM_WINDOWPOSCHANGING compares against the same value, so sizing code must take the height
    // from here.
    int ClosedHeight() const
    {
        const QFontMetrics metrics(m_combo ? m_combo->font() : QFont());
        return metrics.height() + 9;
    }

    void ApplyClosedHeight()
    {
        if (!m_combo)
            return;
        RECT window{};
        ::GetWindowRect(Hwnd(), &window);
        // The new height equals ClosedHeight(), so the WM_WINDOWPOSCHANGING case lets it pass and
        // m_droppedHeight keeps the program's value.
        if (window.bottom - window.top != ClosedHeight())
            ::SetWindowPos(Hwnd(), nullptr, 0, 0, window.right - window.left, ClosedHeight(),
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // ---- The list ----

    int Count() const { return static_cast<int>(m_items.size()); }

    // Changes the widget only; m_items must already hold the item. One of the two blockers gets a
    // null pointer, which QSignalBlocker accepts. Without blocking, the toolkit's choice of the
    // first item added would reach UserSelected and be reported as the user's.
    void ViewInsert(int index, const CString& text)
    {
        const QSignalBlocker blockCombo(m_combo);
        const QSignalBlocker blockList(m_list);
        if (m_combo)
            m_combo->insertItem(index, ToQString(text));
        else
            m_list->insertItem(index, ToQString(text));
    }

    void ViewRemove(int index)
    {
        const QSignalBlocker blockCombo(m_combo);
        const QSignalBlocker blockList(m_list);
        if (m_combo)
            m_combo->removeItem(index);
        else
            delete m_list->takeItem(index);
    }

    // Makes the widget show m_cur, where -1 means no selection. Callers set m_cur first, and it
    // must be -1 or a valid index into m_items.
    void ViewShowSelection()
    {
        const QSignalBlocker blockCombo(m_combo);
        const QSignalBlocker blockList(m_list);
        if (m_combo)
        {
            // The text is saved first because setting index -1 clears the edit field of an
            // editable combo box.
            const QString edit = m_edit ? m_edit->text() : QString();
            m_combo->setCurrentIndex(m_cur);
            // An edit field shows the chosen item; with none chosen it keeps its text.
            if (m_edit && m_cur < 0)
            {
                const QSignalBlocker blockEdit(m_edit);
                m_edit->setText(edit);
            }
        }
        else
        {
            m_list->setCurrentRow(m_cur);
            if (m_cur >= 0)
                m_edit->setText(ToQString(m_items[static_cast<std::size_t>(m_cur)].text));
        }
    }

    // The index must lie between 0 and Count(); the callers check or compute it. The result is the
    // index of the new item.
    int Insert(int index, const CString& text)
    {
        // The toolkit chooses the first item added; the edit field keeps what it had.
        const QString edit = m_edit ? m_edit->text() : QString();
        m_items.insert(m_items.begin() + index, Item{text, 0});
        // Keeps the same item selected. With item 1 chosen, an insertion at 0 moves the selection
        // to 2, and one at 2 leaves it at 1. An m_cur of -1 stays as it is.
        if (m_cur >= index)
            ++m_cur;
        ViewInsert(index, text);
        ViewShowSelection();
        // ViewShowSelection cannot restore the text here: when it reads the edit field, ViewInsert
        // may already have put the first item's text there. The copy taken before the insertion is
        // therefore written back.
        if (m_edit && m_cur < 0)
        {
            const QSignalBlocker block(m_edit);
            m_edit->setText(edit);
        }
        return index;
    }

    // Takes over a selection the widget has already made. An index of -1 means that nothing is
    // selected; an index without a matching entry in m_items is ignored.
    void UserSelected(int index)
    {
        if (index < -1 || index >= Count())
            return;
        // Set before the notification, so a program that asks for CB_GETCURSEL while handling
        // CBN_SELCHANGE gets the new index.
        m_cur = index;
        if (m_dropped)
            m_choseWhileDropped = true;
        // Needed for the simple kind alone, whose list and edit field are separate widgets. The
        // drop-down's own edit field is filled by the toolkit.
        if (m_list && index >= 0)
        {
            const QSignalBlocker block(m_edit);
            m_edit->setText(ToQString(m_items[static_cast<std::size_t>(index)].text));
            m_edit->selectAll();
        }
        Command(CBN_SELCHANGE);
    }

    // Searches without regard to case from the item after start, wraps around and tests the start
    // item last. With 3 items and start 1 the order is 2, 0, 1. A start of -1 or one past the end
    // begins at item 0.
    int Find(int start, const CString& text, bool exact) const
    {
        const int count = Count();
        if (count == 0)
            return static_cast<int>(CB_ERR);
        const int first = (start < 0 || start >= count) ? 0 : start + 1;
        for (int n = 0; n < count; ++n)
        {
            const int i = (first + n) % count;
            const CString& item = m_items[static_cast<std::size_t>(i)].text;
            if (exact ? EqualsNoCase(item, text) : StartsWithNoCase(item, text))
                return i;
        }
        return static_cast<int>(CB_ERR);
    }

    QString EditText() const
    {
        if (m_edit)
            return m_edit->text();
        return m_cur >= 0 ? ToQString(m_items[static_cast<std::size_t>(m_cur)].text) : QString();
    }

    bool Valid(WPARAM index) const
    {
        // The signed cast turns a WPARAM of -1 into a negative number, so it is rejected like an
        // index past the end.
        return static_cast<INT_PTR>(index) >= 0 && static_cast<INT_PTR>(index) < Count();
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message)
        {
        case CB_ADDSTRING: {
            const CString text = reinterpret_cast<LPCSTR>(lParam) ? reinterpret_cast<LPCSTR>(lParam) : "";
            std::vector<CString> texts;
            if (m_sorted)
            {
                for (const Item& item : m_items)
                    texts.push_back(item.text);
            }
            // With CBS_SORT the position comes from comparing against the present texts, which
            // assumes that they are already in order; otherwise the item goes to the end.
            result = Insert(m_sorted ? SortedInsertPosition(texts, text) : Count(), text);
            return true;
        }
        case CB_INSERTSTRING: {
            const INT_PTR index = static_cast<INT_PTR>(wParam);
            // An index of -1 appends, and Count() itself is allowed as the position after the last
            // item. CBS_SORT is not consulted, so the text goes exactly where the program asks.
            if (index < -1 || index > Count())
            {
                result = CB_ERR;
                return true;
            }
            const CString text = reinterpret_cast<LPCSTR>(lParam) ? reinterpret_cast<LPCSTR>(lParam) : "";
            result = Insert(index == -1 ? Count() : static_cast<int>(index), text);
            return true;
        }
        case CB_DELETESTRING: {
            if (!Valid(wParam))
            {
                result = CB_ERR;
                return true;
            }
            const int index = static_cast<int>(wParam);
            m_items.erase(m_items.begin() + index);
            // Deleting the chosen item leaves none chosen, and deleting an earlier one moves the
            // index down: with item 2 chosen, removing item 0 makes it 1. This must be done before
            // ViewShowSelection reads m_cur.
            if (m_cur == index)
                m_cur = -1;
            else if (m_cur > index)
                --m_cur;
            ViewRemove(index);
            ViewShowSelection();
            result = Count();
            return true;
        }
        case CB_RESETCONTENT: {
            m_items.clear();
            m_cur = -1;
            // Clearing the widget changes its current row, which must not come back as a
            // CBN_SELCHANGE.
            const QSignalBlocker blockCombo(m_combo);
            const QSignalBlocker blockList(m_list);
            if (m_combo)
                m_combo->clear();
            else
                m_list->clear();
            if (m_edit)
                m_edit->clear();
            result = CB_OKAY;
            return true;
        }
        case CB_GETCOUNT:
            result = Count();
            return true;
        case CB_GETCURSEL:
            result = m_cur;
            return true;
        case CB_SETCURSEL:
            // An index of -1 is the usual way to remove the selection. It takes this path too, so
            // the answer is CB_ERR although the selection has been cleared.
            if (!Valid(wParam))
            {
                m_cur = -1;
                if (m_edit)
                {
                    // The edit field must be emptied before ViewShowSelection, which with no
                    // selection keeps the text it finds.
                    const QSignalBlocker block(m_edit);
                    m_edit->clear();
                }
                ViewShowSelection();
                result = CB_ERR;
                return true;
            }
            m_cur = static_cast<int>(wParam);
            ViewShowSelection();
            result = m_cur;
            return true;
        case CB_GETLBTEXT:
            if (!Valid(wParam) || !lParam)
            {
                result = CB_ERR;
                return true;
            }
            {
                const CString& text = m_items[wParam].text;
                // Copies the terminating zero as well. The message carries no buffer size, so the
                // caller must provide CB_GETLBTEXTLEN plus one bytes: "abc" writes 4 bytes and
                // returns 3.
                std::copy_n(text.GetString(), text.GetLength() + 1, reinterpret_cast<char*>(lParam));
                result = text.GetLength();
            }
            return true;
        case CB_GETLBTEXTLEN:
            result = Valid(wParam) ? m_items[wParam].text.GetLength() : CB_ERR;
            return true;
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
        case CB_SELECTSTRING: {
            const CString text = reinterpret_cast<LPCSTR>(lParam) ? reinterpret_cast<LPCSTR>(lParam) : "";
            const int found =
                Find(static_cast<int>(static_cast<INT_PTR>(wParam)), text, message == CB_FINDSTRINGEXACT);
            // CB_SELECTSTRING matches by prefix, like CB_FINDSTRING. When nothing matches, the
            // selection stays as it was.
            if (message == CB_SELECTSTRING && found >= 0)
            {
                m_cur = found;
                ViewShowSelection();
            }
            result = found;
            return true;
        }
        case CB_SETITEMDATA:
            if (!Valid(wParam))
            {
                result = CB_ERR;
                return true;
            }
            m_items[wParam].data = static_cast<DWORD_PTR>(lParam);
            result = CB_OKAY;
            return true;
        case CB_GETITEMDATA:
            result = Valid(wParam) ? static_cast<LRESULT>(m_items[wParam].data) : CB_ERR;
            return true;
        case CB_LIMITTEXT:
            // A limit of 0 stands for no limit and becomes INT_MAX; larger values are cut to
            // INT_MAX so that they fit an int.
            if (m_edit)
                SetTypingRules(m_edit,
                               wParam == 0 ? INT_MAX : static_cast<int>(std::min<WPARAM>(wParam, INT_MAX)),
                               false);
            result = TRUE;
            return true;
        case CB_SHOWDROPDOWN:
            if (m_combo)
            {
                // Goes through the overridden popup methods, so opening and closing by the program
                // sends the same notifications as by the user.
                if (wParam)
                    m_combo->showPopup();
                else
                    m_combo->hidePopup();
            }
            result = TRUE;
            return true;
        case CB_GETDROPPEDSTATE:
            result = m_combo && m_combo->view() && m_combo->view()->isVisible();
            return true;
        case CB_GETDROPPEDCONTROLRECT:
            if (auto* rect = reinterpret_cast<RECT*>(lParam))
            {
                ::GetWindowRect(Hwnd(), rect);
                // Reports the space including the open list. A window with its top at 100, closed
                // height 25 and dropped height 200 gives a bottom of 300.
                if (m_combo)
                    rect->bottom = rect->top + std::max<int>(m_droppedHeight, rect->bottom - rect->top);
            }
            result = CB_OKAY;
            return true;
        case CB_SETDROPPEDWIDTH:
            m_droppedWidth = static_cast<int>(wParam);
            if (m_combo && m_combo->view())
                m_combo->view()->setMinimumWidth(m_droppedWidth);
            result = m_droppedWidth;
            return true;
        case CB_GETDROPPEDWIDTH: {
            RECT window{};
            ::GetWindowRect(Hwnd(), &window);
            // The list is at least as wide as the control. Until a width is set, m_droppedWidth is
            // 0 and the window's width is returned.
            result = std::max<int>(m_droppedWidth, window.right - window.left);
            return true;
        }
        case CB_GETEDITSEL: {
            int start = 0;
            int end = 0;
            if (m_edit)
            {
                // Without a selection, start and end are both the cursor position.
                start = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
                end = start + static_cast<int>(m_edit->selectedText().size());
            }
            // Either pointer may be null. The pointers receive the full positions, while the
            // packed result holds 16 bits of each: position 70000 comes back there as 4464.
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            result = MAKELRESULT(static_cast<WORD>(start), static_cast<WORD>(end));
            return true;
        }
        case CB_SETEDITSEL:
            if (!m_edit)
            {
                result = CB_ERR;
                return true;
            }
            {
                const int length = static_cast<int>(m_edit->text().size());
                // The cast to SHORT makes a packed 0xFFFF into -1. A negative start removes the
                // selection, and a negative end means up to the end of the text.
                const int start = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
                const int end = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
                if (start < 0)
                    m_edit->deselect();
                else
                {
                    // Limits both ends to the text and turns them into a start and a length. For a
                    // 5-character text, start 2 and end -1 select 3 characters from position 2.
                    const int s = std::min(start, length);
                    const int e = end < 0 ? length : std::min(end, length);
                    m_edit->setSelection(s, e - s);
                }
            }
            result = TRUE;
            return true;
        case CB_SETITEMHEIGHT:
            result = CB_OKAY;
            return true;
        case CB_GETITEMHEIGHT: {
            const QFontMetrics metrics(Inner() ? Inner()->font() : QFont());
            // Index -1 asks for the height of the closed field, other values for a list row. A
            // font height of 16 gives 19 and 18.
            result = static_cast<INT_PTR>(wParam) == -1 ? ClosedHeight() - 6 : metrics.height() + 2;
            return true;
        }
        case CB_SETEXTENDEDUI:
            m_extendedUi = wParam != 0;
            result = CB_OKAY;
            return true;
        case CB_GETEXTENDEDUI:
            result = m_extendedUi;
            return true;
        case CB_GETTOPINDEX:
            result = 0;
            return true;
        case CB_SETTOPINDEX:
            result = Valid(wParam) ? 0 : CB_ERR;
            return true;
        case WM_SETTEXT: {
            ::DefWindowProc(Hwnd(), message, wParam, lParam);
            const CString text = reinterpret_cast<LPCSTR>(lParam) ? reinterpret_cast<LPCSTR>(lParam) : "";
            if (m_edit)
            {
                const QSignalBlocker block(m_edit);
                m_edit->setText(ToQString(text));
                result = TRUE;
            }
            else
            {
                // A drop-down list shows only its items.
                const int found = Find(-1, text, true);
                // A text that matches no item leaves the selection alone and reports CB_ERR.
                if (found >= 0)
                {
                    m_cur = found;
                    ViewShowSelection();
                }
                result = found >= 0 ? TRUE : CB_ERR;
            }
            return true;
        }
        case WM_GETTEXT:
            // The answer comes from the edit field or the chosen item, because typing and
            // selecting do not update the text stored by DefWindowProc.
            result = CopyTextToBuffer(FromQString(EditText()), reinterpret_cast<LPSTR>(lParam),
                                      static_cast<int>(wParam));
            return true;
        case WM_GETTEXTLENGTH:
            result = FromQString(EditText()).GetLength();
            return true;
        case WM_WINDOWPOSCHANGING:
            if (m_combo)
            {
                auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
                // A new height from the program is taken as the height of the dropped list, and
                // the window keeps its closed height. A request for 200 with a closed height of 25
                // stores 200 and leaves the window 25 high. Moves without a size change are left
                // alone.
                if (position && !(position->flags & SWP_NOSIZE) && position->cy != ClosedHeight())
                {
                    m_droppedHeight = position->cy;
                    position->cy = ClosedHeight();
                }
            }
            // The message is only adjusted, not answered, so it is reported as not handled.
            return false;
        default:
            return false;
        }
    }

    LRESULT DialogCode(WPARAM) const override
    {
        return DLGC_WANTCHARS | DLGC_WANTARROWS | (m_edit ? DLGC_HASSETSEL : 0);
    }

    void FocusChanged(bool gained) override
    {
        // The list closes first, so CBN_CLOSEUP reaches the parent before CBN_KILLFOCUS.
        if (!gained && m_combo)
            m_combo->hidePopup();
        Command(gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
    }

    bool PassesKey(UINT vk) const override { return vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE; }

    bool HasOwnContextMenu() const override { return m_edit != nullptr; }

private:
    // Entry i belongs to row i of the widget.
    std::vector<Item> m_items;
    // Index of the chosen item in m_items, or -1 for none. Insertions and deletions must adjust
    // it.
    int m_cur = -1;
    DWORD m_kind = CBS_DROPDOWNLIST;
    bool m_sorted = false;
    bool m_extendedUi = false;
    bool m_dropped = false;
    // Reset at each opening; it decides whether CBN_SELENDOK is sent on closing.
    bool m_choseWhileDropped = false;
    // Height in pixels that the program asked for. It is used to report the dropped rectangle and
    // does not size the window.
    int m_droppedHeight = 0;
    int m_droppedWidth = 0;
    DropDownCombo* m_combo = nullptr;
    QWidget* m_simple = nullptr;
    // Null for a drop-down list. In the other two kinds it belongs to m_combo or to the layout of
    // m_simple.
    QLineEdit* m_edit = nullptr;
    QListWidget* m_list = nullptr;
};

std::unique_ptr<ControlState> MakeCombo(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<ComboState>(hwnd, cs);
}
} // namespace

// ComboState is local to this file, so registering MakeCombo is what lets the control host create
// one.
void RegisterComboBoxClass()
{
    RegisterControlClass(WC_COMBOBOX, MakeCombo);
}
} // namespace korvo::ui
