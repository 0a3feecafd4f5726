// The "SysTreeView32" class over the toolkit's tree widget: items by handle (numbers that are
// never reused), inserted first, last, sorted or after a sibling, with item data, images from
// the control's image list and states; expanding (with TVN_ITEMEXPANDING, so children can be
// added when an item first opens), selecting (TVN_SELCHANGING may refuse, TVN_SELCHANGED
// follows), sorting, walking the tree (TVM_GETNEXTITEM), hit tests, in-place label editing,
// and the TVN_*/NM_* notifications.
//
// The selected state (TVIS_SELECTED) is the control's own per item, as on the original
// platform: moving the caret takes it from the old caret item and gives it to the new one,
// while the program may give it to any number of other items; the widget's selection only
// mirrors it. Texts and images given as callbacks are asked for (TVN_GETDISPINFO) whenever
// the widget shows the item, the program reads its text or the control sorts by text.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/ImageListData.h"
#include "platform/ui/qt/ItemViewWidget.h"
#include "platform/ui/qt/LabelEdit.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace korvo::ui
{
namespace
{
// Keeps a tree of toolkit items behind the tree view's messages: Handle decodes a TVM_* message,
// finds the item through m_items and calls the method that changes the tree and notifies the
// parent. The widget's own signals reach the same object by window handle, and m_silent marks
// changes the code makes itself, so that they are not taken for the user's. m_selected is the
// truth about selection and MirrorSelection copies it into the widget. The parent may delete items
// or the window inside a notification, which is why handles and the control are looked up again
// afterwards in many places.
constexpr int kHandleRole = Qt::UserRole + 1;
constexpr int kParamRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kSelectedImageRole = Qt::UserRole + 4;
constexpr int kStateRole = Qt::UserRole + 5; // selected, bold, cut, overlay, state image, expanded once

// Handles count on from here for the whole process: a handle is never that of another item.
std::uintptr_t g_nextHandle = 0x10000;

// Declared ahead because TreeItem::data needs the state, while the state's class in turn creates
// and casts to TreeItem.
class TreeViewState;
TreeViewState* StateOfTree(HWND hwnd);
QVariant CallbackText(TreeViewState* state, const QTreeWidgetItem* item);
QVariant Decoration(TreeViewState* state, const QTreeWidgetItem* item);

// An item whose text may be the parent's to give and whose image comes from the image list.
class TreeItem final : public QTreeWidgetItem
{
public:
    // The item keeps the window handle and not a pointer to the state, so it can still be read
    // when the state can no longer be found.
    explicit TreeItem(HWND owner) : m_owner(owner) {}

    // Set by SetItemText. While it is true the stored text is empty and the parent supplies the
    // text.
    bool callbackText = false;

    // Runs for the widget's painting and also for each text(0) in this code, since
    // QTreeWidgetItem::text reads through this virtual method. Reading the text of a callback item
    // therefore sends a notification.
    QVariant data(int column, int role) const override
    {
        if (column == 0 && callbackText && (role == Qt::DisplayRole || role == Qt::EditRole))
        {
            if (TreeViewState* state = StateOfTree(m_owner))
                return CallbackText(state, this);
        }
        if (column == 0 && role == Qt::DecorationRole)
        {
            if (TreeViewState* state = StateOfTree(m_owner))
                return Decoration(state, this);
        }
        // The control's own roles end here too, so handle, param and state can be read inside a
        // callback without asking the parent again.
        return QTreeWidgetItem::data(column, role);
    }

private:
    HWND m_owner;
};

class TreeViewState final : public ControlState
{
public:
    TreeViewState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        m_tree = new ItemViewWidget;
        m_tree->setHeaderHidden(true);
        m_tree->setColumnCount(1);
        m_tree->setFocusPolicy(Qt::StrongFocus);
        m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
        m_tree->setRootIsDecorated((style & TVS_LINESATROOT) != 0);
        // The widget may then take one row's height for all of them and need not measure every
        // item, which for callback items would mean asking for every text.
        m_tree->setUniformRowHeights(true);
        m_tree->setExpandsOnDoubleClick(true);
        m_tree->setFrameShape((style & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel
                                                                                       : QFrame::NoFrame);
        m_tree->setEditTriggers((style & TVS_EDITLABELS)
                                    ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
        Adopt(m_tree);
        // Mouse events of a scroll area go to its viewport and not to the frame around it, so the
        // viewport is what is watched.
        WatchInput(m_tree->viewport());
        // The lambdas below hold only the handle and look the state up on each call; once it is
        // gone, begin and end answer false and the signals do nothing.
        const HWND self = hwnd;
        auto* delegate = new LabelEditDelegate(m_tree);
        delegate->begin = [self](const QModelIndex& index) {
            auto* state = FindControlOf<TreeViewState>(self);
            return state && state->BeginEdit(state->m_tree->itemFromIndex(index));
        };
        delegate->end = [self](const QModelIndex& index, const QString* text) {
            auto* state = FindControlOf<TreeViewState>(self);
            return state && state->EndEdit(state->m_tree->itemFromIndex(index), text);
        };
        m_tree->setItemDelegate(delegate);
        QObject::connect(m_tree, &QTreeWidget::currentItemChanged, m_tree,
                         [self](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                             if (auto* state = FindControlOf<TreeViewState>(self))
                                 state->CaretMoved(now, before);
                         });
        // Whatever the widget does to its selection, it shows the items' own selected state.
        QObject::connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, m_tree, [self] {
            if (auto* state = FindControlOf<TreeViewState>(self))
                state->MirrorSelection();
        });
        // The widget emits this for setExpanded calls in the code as well; UserExpanded tells them
        // apart by m_silent.
        QObject::connect(m_tree, &QTreeWidget::itemExpanded, m_tree, [self](QTreeWidgetItem* item) {
            if (auto* state = FindControlOf<TreeViewState>(self))
                state->UserExpanded(item, true);
        });
        QObject::connect(m_tree, &QTreeWidget::itemCollapsed, m_tree, [self](QTreeWidgetItem* item) {
            if (auto* state = FindControlOf<TreeViewState>(self))
                state->UserExpanded(item, false);
        });
    }

    // ---- Handles ----

    static HTREEITEM HandleOf(const QTreeWidgetItem* item)
    {
        // A null item gives a null handle, so the results of NextItem, itemAt or currentItem can
        // be passed in unchecked.
        return item ? reinterpret_cast<HTREEITEM>(
                          static_cast<std::uintptr_t>(item->data(0, kHandleRole).toULongLong()))
                    : nullptr;
    }

    // Null for a null handle, TVI_ROOT or an item already deleted. As handles are not reused, an
    // old one cannot find a newer item, which makes this the test for whether an item outlived a
    // notification.
    QTreeWidgetItem* ItemOf(HTREEITEM handle) const
    {
        const auto it = m_items.find(handle);
        return it == m_items.end() ? nullptr : it->second;
    }

    LPARAM ParamOf(const QTreeWidgetItem* item) const
    {
        return item ? static_cast<LPARAM>(item->data(0, kParamRole).toLongLong()) : 0;
    }

    UINT StateOf(const QTreeWidgetItem* item) const
    {
        if (!item)
            return 0;
        // The stored bits never include the expanded or drop highlight state. Those are added from
        // the widget and from m_dropHilite, so an open bold item gives TVIS_BOLD and TVIS_EXPANDED
        // though only the first is stored.
        UINT state = static_cast<UINT>(item->data(0, kStateRole).toUInt());
        if (item->isExpanded())
            state |= TVIS_EXPANDED;
        if (m_dropHilite == item)
            state |= TVIS_DROPHILITED;
        return state;
    }

    // Overwrites the mask, so a caller that adds a text sets TVIF_TEXT afterwards. A null item
    // gives a null handle and zeros.
    void FillItem(TVITEM& out, QTreeWidgetItem* item) const
    {
        out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        out.hItem = HandleOf(item);
        out.lParam = ParamOf(item);
        out.state = StateOf(item);
        out.stateMask = 0xFFFF;
    }

    // Null means the top level but also an unknown handle. Callers that must refuse an unknown
    // parent compare the handle with null and TVI_ROOT themselves.
    QTreeWidgetItem* ParentItem(HTREEITEM parent) const
    {
        if (!parent || parent == TVI_ROOT)
            return nullptr;
        return ItemOf(parent);
    }

    // In this method and the two after it a null parent stands for the top level, whose items have
    // no parent item in the toolkit.
    int ChildCount(QTreeWidgetItem* parent) const
    {
        return parent ? parent->childCount() : m_tree->topLevelItemCount();
    }

    QTreeWidgetItem* ChildAt(QTreeWidgetItem* parent, int index) const
    {
        return parent ? parent->child(index) : m_tree->topLevelItem(index);
    }

    int IndexIn(QTreeWidgetItem* parent, QTreeWidgetItem* item) const
    {
        return parent ? parent->indexOfChild(item) : m_tree->indexOfTopLevelItem(item);
    }

    // ---- Callbacks ----

    // The text the parent gives for an item now (TVN_GETDISPINFO). Asked again while it is
    // being asked (the parent reading the item), the item has no text.
    QVariant CallbackText(const QTreeWidgetItem* item)
    {
        // The set is shared with Decoration: while either the text or the image of an item is
        // being asked for, a read of its callback text gives an empty string instead of a nested
        // notification.
        if (m_asking.count(item))
            return QString();
        m_asking.insert(item);
        char buffer[1024] = {};
        NMTVDISPINFO info{};
        info.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
        info.item.hItem = HandleOf(item);
        info.item.lParam = ParamOf(item);
        // The parent may write into this buffer or point pszText at a string of its own; whichever
        // pszText names afterwards is read.
        info.item.pszText = buffer;
        info.item.cchTextMax = sizeof buffer;
        const HWND self = Hwnd();
        Notify(TVN_GETDISPINFO, info.hdr);
        // If the window went during the notification, m_asking went with it, so no member may be
        // touched from here.
        if (!FindControl(self))
            return QString();
        m_asking.erase(item);
        // A parent that fills all 1024 bytes leaves no terminator, so the last byte is forced to
        // zero.
        buffer[sizeof buffer - 1] = '\0';
        return ToQString(info.item.pszText ? info.item.pszText : "");
    }

    // The image of the image list the item shows: its selected image while it is selected.
    QVariant Decoration(const QTreeWidgetItem* item)
    {
        // Without an image list, or while the parent is being asked about this item, the item
        // shows no image.
        const auto list = reinterpret_cast<HIMAGELIST>(m_images);
        if (!list || m_asking.count(item))
            return QVariant();
        const bool selected = (StateOf(item) & TVIS_SELECTED) != 0;
        // With iImage 2 and iSelectedImage 5 the item shows image 5 while it has the selected
        // state and image 2 otherwise.
        int image = item->data(0, selected ? kSelectedImageRole : kImageRole).toInt();
        if (image == I_IMAGECALLBACK)
        {
            m_asking.insert(item);
            NMTVDISPINFO info{};
            info.item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE | TVIF_PARAM;
            info.item.hItem = HandleOf(item);
            info.item.lParam = ParamOf(item);
            const HWND self = Hwnd();
            Notify(TVN_GETDISPINFO, info.hdr);
            if (!FindControl(self))
                return QVariant();
            m_asking.erase(item);
            // The request covers both images but only the one for the current state is used. The
            // answer is not stored, so the parent is asked again the next time the widget wants
            // the image.
            image = selected ? info.item.iSelectedImage : info.item.iImage;
        }
        const QPixmap pixmap = ImageListPixmap(list, image);
        // An empty variant tells the widget that there is no decoration, where a null pixmap would
        // still count as a value.
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }

    void SetItemText(QTreeWidgetItem* item, LPCSTR text)
    {
        // The cast holds because Insert creates each item of this tree as a TreeItem.
        auto* own = static_cast<TreeItem*>(item);
        // LPSTR_TEXTCALLBACK is a marker compared by address and must not be read as a string. The
        // flag is set before setText, so that a read caused by the change already goes the right
        // way.
        own->callbackText = text == LPSTR_TEXTCALLBACK;
        item->setText(0, own->callbackText ? QString() : ToQString(text));
        // The widget shows the callback's text from now on.
        m_tree->viewport()->update();
    }

    // ---- The selected state ----

    bool IsSelected(const QTreeWidgetItem* item) const
    {
        // Reads the item's own state and not the widget's selection, which is only a copy.
        return item && (item->data(0, kStateRole).toUInt() & TVIS_SELECTED) != 0;
    }

    void SetSelected(QTreeWidgetItem* item, bool selected)
    {
        // No change means no mirroring, so repeated calls are cheap. A null item is accepted,
        // which callers use when the tree has no caret.
        if (!item || IsSelected(item) == selected)
            return;
        const UINT old = item->data(0, kStateRole).toUInt();
        item->setData(0, kStateRole, selected ? (old | TVIS_SELECTED) : (old & ~TVIS_SELECTED));
        // The state bit and the membership in m_selected always change together; MirrorSelection
        // relies on the set alone.
        if (selected)
            m_selected.insert(item);
        else
            m_selected.erase(item);
        MirrorSelection();
    }

    // The widget's selection becomes the items that have the selected state.
    void MirrorSelection()
    {
        // The select call below emits selectionChanged, which is connected to this very method;
        // the flag ends that circle. Reorder sets it as well, to hold mirroring back while items
        // are out of the tree.
        if (m_mirroring)
            return;
        m_mirroring = true;
        QItemSelection selection;
        for (QTreeWidgetItem* item : m_selected)
        {
            const QModelIndex index = m_tree->indexFromItem(item);
            if (index.isValid())
                selection.select(index, index);
        }
        // Going through the selection model passes by the widget's single selection mode, so
        // several items can show as selected. The current item, which is the caret, does not move.
        m_tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        m_mirroring = false;
    }

    void SetChildren(QTreeWidgetItem* item, int children)
    {
        // Any value but 0, a negative one too, shows the expand button on an item without
        // children, so the parent can add them when it opens. With 0 the button shows only once
        // there are real children.
        item->setChildIndicatorPolicy(children != 0 ? QTreeWidgetItem::ShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }

    // Changes only the bits named in the mask. With bold and cut stored, a state of 0 and a mask
    // of TVIS_BOLD leave the item cut and no longer bold.
    void SetStateBits(QTreeWidgetItem* item, UINT state, UINT mask)
    {
        // These bits are simply stored; selected, expanded and drop highlight each need more than
        // a stored bit and are handled below.
        const UINT kept =
            mask & (TVIS_BOLD | TVIS_CUT | TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK | TVIS_EXPANDEDONCE);
        if (kept)
        {
            const UINT old = static_cast<UINT>(item->data(0, kStateRole).toUInt());
            const UINT now = (old & ~kept) | (state & kept);
            item->setData(0, kStateRole, now);
            // The widget draws bold only through the item's font, so the font follows the stored
            // bit.
            QFont font = item->font(0);
            font.setBold((now & TVIS_BOLD) != 0);
            item->setFont(0, font);
        }
        if (mask & TVIS_SELECTED)
        {
            // Several items may have the selected state; the caret stays where it is.
            SetSelected(item, (state & TVIS_SELECTED) != 0);
        }
        if (mask & TVIS_EXPANDED)
        {
            // The earlier value is put back instead of false, so a caller that is already silent
            // stays silent. An item opened this way sends no expanding notifications and does not
            // gain TVIS_EXPANDEDONCE.
            const bool was = m_silent;
            m_silent = true;
            item->setExpanded((state & TVIS_EXPANDED) != 0);
            m_silent = was;
        }
        if (mask & TVIS_DROPHILITED)
        {
            // Only one item has the drop highlight: setting it takes it from the item before, and
            // clearing it on some other item leaves the highlighted one alone.
            if (state & TVIS_DROPHILITED)
                m_dropHilite = item;
            else if (m_dropHilite == item)
                m_dropHilite = nullptr;
        }
    }

    HTREEITEM Insert(const TVINSERTSTRUCT& insert)
    {
        // An unknown parent handle makes the insertion fail, while null and TVI_ROOT both mean the
        // top level.
        QTreeWidgetItem* parent = ParentItem(insert.hParent);
        if (insert.hParent && insert.hParent != TVI_ROOT && !parent)
            return nullptr;
        const TVITEM& tv = insert.item;
        // The end of the level is the default, also when the sibling to insert after is unknown or
        // belongs to another parent.
        int position = ChildCount(parent);
        if (insert.hInsertAfter == TVI_FIRST)
            position = 0;
        else if (insert.hInsertAfter == TVI_SORT)
        {
            // A callback text is not asked for here; such an item sorts as if its text were empty.
            const CString text = (tv.mask & TVIF_TEXT) && tv.pszText && tv.pszText != LPSTR_TEXTCALLBACK
                                     ? CString(tv.pszText)
                                     : CString();
            position = 0;
            // Assumes the level is in order already. An equal text goes after the ones present:
            // "apple" among "Apple" and "Pear" passes "Apple", stops at "Pear" and gets position
            // 1.
            while (position < ChildCount(parent) &&
                   FromQString(ChildAt(parent, position)->text(0)).CompareNoCase(text) <= 0)
                ++position;
        }
        else if (insert.hInsertAfter && insert.hInsertAfter != TVI_LAST)
        {
            QTreeWidgetItem* after = ItemOf(insert.hInsertAfter);
            const int at = after ? IndexIn(parent, after) : -1;
            if (at >= 0)
                position = at + 1;
        }
        auto* item = new TreeItem(Hwnd());
        const auto handle = reinterpret_cast<HTREEITEM>(g_nextHandle++);
        item->setData(0, kHandleRole,
                      QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(handle)));
        // Fields the mask does not name start as 0, whatever the structure holds in them.
        item->setData(0, kParamRole, QVariant::fromValue<qlonglong>((tv.mask & TVIF_PARAM) ? tv.lParam : 0));
        item->setData(0, kImageRole, (tv.mask & TVIF_IMAGE) ? tv.iImage : 0);
        item->setData(0, kSelectedImageRole, (tv.mask & TVIF_SELECTEDIMAGE) ? tv.iSelectedImage : 0);
        item->setData(0, kStateRole, 0u);
        // Replaces the toolkit's default flags, which would also allow dragging and check boxes.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                       ((Style() & TVS_EDITLABELS) ? Qt::ItemIsEditable : Qt::NoItemFlags));
        // Recorded before the item joins the tree, so a parent asked for its text or image during
        // the insertion can already use the handle.
        m_items[handle] = item;
        // The marker and the text go in before the item joins the tree: a change of an item in
        // the tree makes the widget look the item up among every shown row, which made
        // filling a level of many items slow in the square of their number.
        if (tv.mask & TVIF_CHILDREN)
            SetChildren(item, tv.cChildren);
        if (tv.mask & TVIF_TEXT)
            SetItemText(item, tv.pszText);
        // Nothing the widget signals while the item joins may count as an act of the user.
        m_silent = true;
        if (parent)
            parent->insertChild(position, item);
        else
            m_tree->insertTopLevelItem(position, item);
        m_silent = false;
        // The state comes after joining the tree: opening an item does nothing without a widget,
        // and the selection needs the item's index.
        if (tv.mask & TVIF_STATE)
            SetStateBits(item, tv.state, tv.stateMask);
        return handle;
    }

    // Children first, each told TVN_DELETEITEM, then the item itself. The toolkit's items are
    // deleted once, from the top: its item takes its children with it at once, where deleting
    // each child from its parent searched the parent's list every time.
    void Delete(QTreeWidgetItem* item)
    {
        // The handle is read first because the parent may delete this same item while Forget
        // notifies it. If the handle is unknown afterwards, the item is already freed and the
        // pointer must not be used.
        const HTREEITEM handle = HandleOf(item);
        Forget(item);
        if (!ItemOf(handle))
            return;
        m_items.erase(handle);
        // Deleting the current item makes the widget choose another. CaretMoved stays out of it,
        // and DeleteWithCaret reports the change once the deletion is over.
        m_silent = true;
        delete item;
        m_silent = false;
    }

    // Tells the parent of the item and of its descendants, children first, and drops them from
    // the control's records (the item's own handle stays until it is deleted).
    void Forget(QTreeWidgetItem* item)
    {
        // Backwards, so that removals do not shift the items still to come. If the parent deletes
        // siblings during a notification the index can lie past the end; child then gives null and
        // the step is skipped.
        for (int i = item->childCount() - 1; i >= 0; --i)
        {
            QTreeWidgetItem* child = item->child(i);
            if (!child)
                continue;
            // Taken before the call, because the child may be gone when Forget returns.
            const HTREEITEM handle = HandleOf(child);
            Forget(child);
            m_items.erase(handle);
        }
        NMTREEVIEW info{};
        // The item is still in m_items at this point, so the parent can read it by its handle
        // while it handles TVN_DELETEITEM.
        FillItem(info.itemOld, item);
        Notify(TVN_DELETEITEM, info.hdr);
        // Both records hold bare pointers, which would dangle once the item is deleted.
        m_selected.erase(item);
        if (m_dropHilite == item)
            m_dropHilite = nullptr;
    }

    // A null item deletes the whole tree. The caret's handle is kept from before, because its
    // pointer may be dead afterwards.
    void DeleteWithCaret(QTreeWidgetItem* item)
    {
        QTreeWidgetItem* before = m_tree->currentItem();
        const HTREEITEM beforeHandle = HandleOf(before);
        if (item)
            Delete(item);
        else
        {
            // From the last item back, so the items that remain do not have to move up each time.
            while (m_tree->topLevelItemCount() > 0)
                Delete(m_tree->topLevelItem(m_tree->topLevelItemCount() - 1));
        }
        // The selection moved when the selected item went.
        QTreeWidgetItem* now = m_tree->currentItem();
        // Only a caret that was itself deleted, alone or with an ancestor, causes the
        // notification. A handle that still finds its item means that the caret stayed.
        if (!ItemOf(beforeHandle) && beforeHandle)
        {
            // The item the widget chose instead takes the selected state. In an emptied tree there
            // is none, and itemNew stays zero.
            SetSelected(now, true);
            NMTREEVIEW info{};
            info.action = TVC_UNKNOWN;
            info.itemOld.hItem = beforeHandle;
            if (now)
                FillItem(info.itemNew, now);
            Notify(TVN_SELCHANGED, info.hdr);
        }
    }

    // ---- Selection and expansion ----

    void CaretMoved(QTreeWidgetItem* now, QTreeWidgetItem* before)
    {
        // The widget has moved its current item by the time this runs, so the parent is asked
        // afterwards and a refusal is undone. Moves made by the code itself are left out through
        // m_silent.
        if (m_silent || now == before)
            return;
        const HWND self = Hwnd();
        // The old caret is remembered by handle, since the parent may delete that item in either
        // notification.
        const HTREEITEM beforeHandle = HandleOf(before);
        const int kind = PendingInputKind(self);
        const UINT action = kind == 1 ? TVC_BYMOUSE : kind == 2 ? TVC_BYKEYBOARD : TVC_UNKNOWN;
        NMTREEVIEW info{};
        info.action = action;
        FillItem(info.itemOld, before);
        FillItem(info.itemNew, now);
        if (Notify(TVN_SELCHANGING, info.hdr) != 0)
        {
            if (!FindControl(self))
                return;
            // Refused: the caret goes back.
            m_silent = true;
            QTreeWidgetItem* back = ItemOf(beforeHandle);
            // NoUpdate moves the current item and leaves the selection alone. If the old item was
            // deleted meanwhile, the invalid index leaves the tree without a caret.
            m_tree->selectionModel()->setCurrentIndex(back ? m_tree->indexFromItem(back) : QModelIndex(),
                                                      QItemSelectionModel::NoUpdate);
            m_silent = false;
            // The widget may have selected the refused item already; this brings back what the
            // items' own states say.
            MirrorSelection();
            return;
        }
        if (!FindControl(self))
            return;
        // The caret takes the selected state with it.
        QTreeWidgetItem* caret = m_tree->currentItem();
        QTreeWidgetItem* old = ItemOf(beforeHandle);
        if (old && old != caret)
            SetSelected(old, false);
        SetSelected(caret, true);
        // A deleted old item clears the fields, the handle among them, so the handle is put back
        // on the next line and the parent still learns which item the caret left.
        FillItem(info.itemOld, old);
        info.itemOld.hItem = beforeHandle;
        FillItem(info.itemNew, caret);
        Notify(TVN_SELCHANGED, info.hdr);
    }

    bool SelectCaret(QTreeWidgetItem* item)
    {
        // Nothing is sent when the caret is already there.
        if (m_tree->currentItem() == item)
            return true;
        // The ancestors open without m_silent, so each closed one goes through UserExpanded and
        // its parent window can refuse it.
        for (QTreeWidgetItem* up = item ? item->parent() : nullptr; up; up = up->parent())
            up->setExpanded(true);
        // This runs CaretMoved, and with it both selection notifications, before it returns. A
        // null item takes the caret away.
        m_tree->setCurrentItem(item);
        if (item)
            m_tree->scrollToItem(item);
        // False when the parent refused the move in TVN_SELCHANGING, as the caret is then back on
        // the old item.
        return m_tree->currentItem() == item;
    }

    // Asks the parent (TVN_ITEMEXPANDING: TRUE refuses) and tells it after.
    bool Expand(QTreeWidgetItem* item, bool expand, bool notify)
    {
        const HWND self = Hwnd();
        NMTREEVIEW info{};
        info.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
        if (notify)
        {
            FillItem(info.itemNew, item);
            // False when the parent refuses, and also when the window is gone and nothing more may
            // be touched.
            if (Notify(TVN_ITEMEXPANDING, info.hdr) != 0 || !FindControl(self))
                return false;
        }
        const HTREEITEM handle = HandleOf(item);
        if (!ItemOf(handle))
            return false;
        // Keeps itemExpanded from coming back through UserExpanded and asking the parent a second
        // time.
        m_silent = true;
        item->setExpanded(expand);
        m_silent = false;
        // Collapsing leaves this bit set. ExpandMessage reads it to decide whether the parent
        // still has to be notified.
        if (expand)
            item->setData(0, kStateRole, item->data(0, kStateRole).toUInt() | TVIS_EXPANDEDONCE);
        if (notify)
        {
            // Filled again so that the parent sees the state after the change.
            FillItem(info.itemNew, item);
            Notify(TVN_ITEMEXPANDED, info.hdr);
        }
        return true;
    }

    // Puts the item silently back as it was and lets Expand do the step again with its
    // notifications. When the user opens a closed item and the parent answers TRUE, the item
    // simply stays closed. Unlike ExpandMessage, this notifies the parent every time.
    void UserExpanded(QTreeWidgetItem* item, bool expanded)
    {
        if (m_silent)
            return;
        // The widget opened it already; the parent may still refuse.
        m_silent = true;
        item->setExpanded(!expanded);
        m_silent = false;
        Expand(item, expanded, true);
    }

    bool ExpandMessage(UINT code, QTreeWidgetItem* item)
    {
        if (!item)
            return false;
        // By message the parent is notified only until the item has been opened once; later calls
        // open and close it quietly.
        const bool expandedOnce = (item->data(0, kStateRole).toUInt() & TVIS_EXPANDEDONCE) != 0;
        // The low two bits hold the action and TVE_COLLAPSERESET lies above them: 0x8001 gives 1,
        // a collapse, with the reset flag tested separately.
        switch (code & 0x3)
        {
        case TVE_EXPAND:
            // An open item counts as success, without a notification.
            if (item->isExpanded())
                return true;
            return Expand(item, true, !expandedOnce);
        case TVE_COLLAPSE:
            if (code & TVE_COLLAPSERESET)
            {
                m_silent = true;
                item->setExpanded(false);
                m_silent = false;
                // From the last child back. Each Delete tells the parent of the child and of all
                // its descendants.
                while (item->childCount() > 0)
                    Delete(item->child(item->childCount() - 1));
                // With the bit cleared the next TVE_EXPAND notifies the parent again, which can
                // then fill in the children anew.
                item->setData(0, kStateRole, item->data(0, kStateRole).toUInt() & ~TVIS_EXPANDEDONCE);
                return true;
            }
            return Expand(item, false, !expandedOnce);
        case TVE_TOGGLE:
            return Expand(item, !item->isExpanded(), !expandedOnce);
        default:
            return false;
        }
    }

    // ---- Walking ----

    QTreeWidgetItem* NextItem(UINT code, QTreeWidgetItem* item) const
    {
        // A null item is allowed for every code. Null as the result reaches the caller as handle
        // 0.
        switch (code)
        {
        case TVGN_ROOT:
            return m_tree->topLevelItem(0);
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            if (!item)
                return nullptr;
            QTreeWidgetItem* parent = item->parent();
            // At the top level the parent is null, which IndexIn, ChildCount and ChildAt all
            // understand.
            const int at = IndexIn(parent, item) + (code == TVGN_NEXT ? 1 : -1);
            return at >= 0 && at < ChildCount(parent) ? ChildAt(parent, at) : nullptr;
        }
        case TVGN_PARENT:
            return item ? item->parent() : nullptr;
        case TVGN_CHILD:
            // Without an item the first child is that of the root, the same answer as TVGN_ROOT.
            return item ? item->child(0) : m_tree->topLevelItem(0);
        case TVGN_FIRSTVISIBLE:
            // A point just inside the corner of the viewport, so the result is the item in the
            // topmost row shown, or null in an empty tree.
            return m_tree->itemAt(QPoint(2, 2));
        case TVGN_NEXTVISIBLE:
            // Goes by rows: the item below may be a child, a sibling or the sibling of an
            // ancestor, and children of closed items are passed over.
            return item ? m_tree->itemBelow(item) : nullptr;
        case TVGN_PREVIOUSVISIBLE:
            return item ? m_tree->itemAbove(item) : nullptr;
        case TVGN_DROPHILITE:
            return m_dropHilite;
        case TVGN_CARET:
            return m_tree->currentItem();
        case TVGN_LASTVISIBLE: {
            // The last row of the whole opened tree, not of the window. With roots A and B, and B
            // open with children C and D, the answer is D. An empty tree asks for index -1 and
            // gets null.
            QTreeWidgetItem* last = m_tree->topLevelItem(m_tree->topLevelItemCount() - 1);
            while (last && last->isExpanded() && last->childCount() > 0)
                last = last->child(last->childCount() - 1);
            return last;
        }
        default:
            return nullptr;
        }
    }

    // A copy, so the callers can go on using it while the level itself is taken apart.
    std::vector<QTreeWidgetItem*> Children(QTreeWidgetItem* parent) const
    {
        std::vector<QTreeWidgetItem*> children;
        const int count = ChildCount(parent);
        children.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            children.push_back(ChildAt(parent, i));
        return children;
    }

    // Covers the whole subtree, as open items below a closed one have to be remembered too.
    void CollectExpanded(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& expanded) const
    {
        if (item->isExpanded())
            expanded.push_back(item);
        for (int i = 0; i < item->childCount(); ++i)
            CollectExpanded(item->child(i), expanded);
    }

    // Puts the children of parent into the given order; the items keep their expanded and
    // selected states, and the caret stays where it is.
    void Reorder(QTreeWidgetItem* parent, const std::vector<QTreeWidgetItem*>& order)
    {
        // An order that is right already leaves the widget untouched.
        if (order == Children(parent))
            return;
        // Collected first, because the widget forgets which items were open when they leave the
        // tree.
        std::vector<QTreeWidgetItem*> expanded;
        for (QTreeWidgetItem* child : order)
            CollectExpanded(child, expanded);
        QTreeWidgetItem* current = m_tree->currentItem();
        // While the items are out, neither caret moves nor expansions are reported, and the
        // selection is not rebuilt from items without an index.
        m_silent = true;
        m_mirroring = true;
        // The invisible root holds the top-level items, so both cases go through the same two
        // calls.
        QTreeWidgetItem* holder = parent ? parent : m_tree->invisibleRootItem();
        // The items belong to no one between taking and adding, so the order must hold exactly the
        // children of this parent: a missing one would leak, and a foreign one would end up under
        // two parents.
        const QList<QTreeWidgetItem*> taken = holder->takeChildren();
        holder->addChildren(QList<QTreeWidgetItem*>(order.begin(), order.end()));
        for (QTreeWidgetItem* item : expanded)
            item->setExpanded(true);
        // NoUpdate brings back only the caret; MirrorSelection restores the selection below.
        if (current)
            m_tree->selectionModel()->setCurrentIndex(m_tree->indexFromItem(current),
                                                      QItemSelectionModel::NoUpdate);
        m_mirroring = false;
        m_silent = false;
        MirrorSelection();
    }

    // Sorts the children of parent (and their children with recurse) by the items' texts,
    // each text asked for once.
    void SortChildrenByText(QTreeWidgetItem* parent, bool recurse)
    {
        // Each text lower-cased once: the order of CompareNoCase.
        std::vector<std::pair<CString, QTreeWidgetItem*>> keyed;
        for (QTreeWidgetItem* child : Children(parent))
        {
            // Reading the text may notify the parent, so it happens once per item here and not in
            // the comparison, where a long level would ask many times over.
            CString key = FromQString(child->text(0));
            key.MakeLower();
            keyed.emplace_back(std::move(key), child);
        }
        // Stable, so items with equal texts keep their order among themselves.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return std::strcmp(a.first.GetString(), b.first.GetString()) < 0;
        });
        std::vector<QTreeWidgetItem*> order;
        order.reserve(keyed.size());
        for (const auto& entry : keyed)
            order.push_back(entry.second);
        Reorder(parent, order);
        if (recurse)
        {
            // Each level is sorted on its own, closed items included.
            for (QTreeWidgetItem* child : order)
                SortChildrenByText(child, true);
        }
    }

    void SortChildrenBy(QTreeWidgetItem* parent, bool recurse, const TVSORTCB& sort)
    {
        std::vector<QTreeWidgetItem*> order = Children(parent);
        // The parent's function gets the two item params and its own value; a negative result puts
        // the first item before the second. The item pointers are held across these calls, so the
        // function must not delete items of this level.
        std::stable_sort(order.begin(), order.end(), [this, &sort](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            return sort.lpfnCompare(ParamOf(a), ParamOf(b), sort.lParam) < 0;
        });
        Reorder(parent, order);
        if (recurse)
        {
            for (QTreeWidgetItem* child : order)
                SortChildrenBy(child, true, sort);
        }
    }

    // ---- Label editing ----

    bool BeginEdit(QTreeWidgetItem* item)
    {
        // Without the style, or for an index with no item, the edit is refused and the parent
        // hears nothing.
        if (!item || !(Style() & TVS_EDITLABELS))
            return false;
        // The notification points into this string, so it must live until Notify returns.
        const CString text = FromQString(item->text(0));
        NMTVDISPINFO info{};
        FillItem(info.item, item);
        info.item.mask |= TVIF_TEXT;
        info.item.pszText = const_cast<LPSTR>(text.GetString());
        // A non-zero answer from the parent refuses the edit.
        return Notify(TVN_BEGINLABELEDIT, info.hdr) == 0;
    }

    bool EndEdit(QTreeWidgetItem* item, const QString* text)
    {
        const CString edited = text ? FromQString(*text) : CString();
        NMTVDISPINFO info{};
        FillItem(info.item, item);
        info.item.mask |= TVIF_TEXT;
        // A null text means the edit was cancelled, and the parent sees that as a null pszText.
        info.item.pszText = text ? const_cast<LPSTR>(edited.GetString()) : nullptr;
        // The new text is taken only if the parent accepts it. A cancelled edit is notified as
        // well, but its answer does not count and the result is false.
        return Notify(TVN_ENDLABELEDIT, info.hdr) != 0 && text;
    }

    int CountAll(QTreeWidgetItem* parent) const
    {
        int count = 0;
        // Every descendant counts, shown or not: two roots, one of them with three children, give
        // 5.
        for (int i = 0; i < ChildCount(parent); ++i)
            count += 1 + CountAll(ChildAt(parent, i));
        return count;
    }

    QPoint ToClient(const QPoint& inViewport) const
    {
        // The widget works in coordinates of its viewport and the messages in those of the window;
        // a frame sets the two apart.
        return Host() ? m_tree->viewport()->mapTo(Host(), inViewport) : inViewport;
    }

    // ---- Messages ----

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message)
        {
        case TVM_INSERTITEM:
            result = lParam
                         ? reinterpret_cast<LRESULT>(Insert(*reinterpret_cast<const TVINSERTSTRUCT*>(lParam)))
                         : 0;
            return true;
        case TVM_DELETEITEM: {
            const auto handle = reinterpret_cast<HTREEITEM>(lParam);
            // Both forms of the root clear the whole tree and succeed, even when it is already
            // empty.
            if (!handle || handle == TVI_ROOT)
            {
                DeleteWithCaret(nullptr);
                result = TRUE;
                return true;
            }
            QTreeWidgetItem* item = ItemOf(handle);
            if (item)
                DeleteWithCaret(item);
            result = item ? TRUE : FALSE;
            return true;
        }
        case TVM_EXPAND:
            result = ExpandMessage(static_cast<UINT>(wParam), ItemOf(reinterpret_cast<HTREEITEM>(lParam)))
                         ? TRUE
                         : FALSE;
            return true;
        case TVM_GETNEXTITEM:
            // An unknown handle becomes a null item, which the codes that start from no item still
            // accept.
            result = reinterpret_cast<LRESULT>(
                HandleOf(NextItem(static_cast<UINT>(wParam), ItemOf(reinterpret_cast<HTREEITEM>(lParam)))));
            return true;
        case TVM_SELECTITEM: {
            const auto handle = reinterpret_cast<HTREEITEM>(lParam);
            QTreeWidgetItem* item = ItemOf(handle);
            // An unknown handle fails, but a null one goes on: it takes away the caret or the drop
            // highlight.
            if (handle && !item)
            {
                result = FALSE;
                return true;
            }
            switch (wParam)
            {
            case TVGN_CARET:
                result = SelectCaret(item) ? TRUE : FALSE;
                return true;
            case TVGN_DROPHILITE:
                m_dropHilite = item;
                m_tree->viewport()->update();
                result = TRUE;
                return true;
            case TVGN_FIRSTVISIBLE:
                if (item)
                    m_tree->scrollToItem(item, QAbstractItemView::PositionAtTop);
                result = TRUE;
                return true;
            default:
                result = FALSE;
                return true;
            }
        }
        case TVM_GETITEM: {
            auto* tv = reinterpret_cast<TVITEM*>(lParam);
            QTreeWidgetItem* item = tv ? ItemOf(tv->hItem) : nullptr;
            if (!item)
            {
                result = FALSE;
                return true;
            }
            if ((tv->mask & TVIF_TEXT) && tv->pszText && tv->cchTextMax > 0)
                CopyTextToBuffer(FromQString(item->text(0)), tv->pszText, tv->cchTextMax);
            if (tv->mask & TVIF_IMAGE)
                tv->iImage = item->data(0, kImageRole).toInt();
            if (tv->mask & TVIF_SELECTEDIMAGE)
                tv->iSelectedImage = item->data(0, kSelectedImageRole).toInt();
            if (tv->mask & TVIF_PARAM)
                tv->lParam = ParamOf(item);
            // Bits the caller did not ask for come back as 0.
            if (tv->mask & TVIF_STATE)
                tv->state = StateOf(item) & tv->stateMask;
            // Tells only whether there are or may be children, 1 or 0, and not how many.
            if (tv->mask & TVIF_CHILDREN)
                tv->cChildren = item->childCount() > 0                                           ? 1
                                : item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator ? 1
                                                                                                 : 0;
            result = TRUE;
            return true;
        }
        case TVM_SETITEM: {
            const auto* tv = reinterpret_cast<const TVITEM*>(lParam);
            QTreeWidgetItem* item = tv ? ItemOf(tv->hItem) : nullptr;
            if (!item)
            {
                result = FALSE;
                return true;
            }
            // Only the fields named in the mask change. A text of LPSTR_TEXTCALLBACK turns the
            // item into a callback item, and a plain text turns it back.
            if (tv->mask & TVIF_TEXT)
                SetItemText(item, tv->pszText);
            if (tv->mask & TVIF_IMAGE)
                item->setData(0, kImageRole, tv->iImage);
            if (tv->mask & TVIF_SELECTEDIMAGE)
                item->setData(0, kSelectedImageRole, tv->iSelectedImage);
            if (tv->mask & TVIF_PARAM)
                item->setData(0, kParamRole, QVariant::fromValue<qlonglong>(tv->lParam));
            if (tv->mask & TVIF_STATE)
                SetStateBits(item, tv->state, tv->stateMask);
            if (tv->mask & TVIF_CHILDREN)
                SetChildren(item, tv->cChildren);
            result = TRUE;
            return true;
        }
        case TVM_GETITEMSTATE:
            result = static_cast<LRESULT>(StateOf(ItemOf(reinterpret_cast<HTREEITEM>(wParam))) &
                                          static_cast<UINT>(lParam));
            return true;
        case TVM_GETCOUNT:
            result = CountAll(nullptr);
            return true;
        case TVM_GETVISIBLECOUNT: {
            // Whole rows only, with the row estimated from the font: a font height of 16 gives
            // rows of 20, so a viewport of 110 holds 5.
            const int row = std::max(1, QFontMetrics(m_tree->font()).height() + 4);
            result = m_tree->viewport()->height() / row;
            return true;
        }
        case TVM_ENSUREVISIBLE: {
            QTreeWidgetItem* item = ItemOf(reinterpret_cast<HTREEITEM>(lParam));
            if (item)
            {
                // From the nearest ancestor outwards. The parent is notified for those never
                // opened before and may refuse them.
                for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
                {
                    if (!up->isExpanded())
                        Expand(up, true, !(up->data(0, kStateRole).toUInt() & TVIS_EXPANDEDONCE));
                }
                // The parent may have deleted the item while its ancestors opened, so the handle
                // is looked up before the pointer is used.
                if (ItemOf(reinterpret_cast<HTREEITEM>(lParam)))
                {
                    m_tree->scrollToItem(item);
                    // Sideways too, as the system's tree does: a deep item of a narrow tree
                    // shows where its text begins.
                    const QRect shown = m_tree->visualItemRect(item);
                    QScrollBar* sideways = m_tree->horizontalScrollBar();
                    // In a viewport 200 wide an item starting at 190 lies past 176, so the view
                    // scrolls by 186 and the item starts at 4. One starting at -30 scrolls back by
                    // 34, to 4 as well.
                    if (sideways && (shown.left() < 0 || shown.left() > m_tree->viewport()->width() - 24))
                        sideways->setValue(sideways->value() + shown.left() - 4);
                }
            }
            result = item ? TRUE : FALSE;
            return true;
        }
        case TVM_SORTCHILDREN: {
            const auto handle = reinterpret_cast<HTREEITEM>(lParam);
            QTreeWidgetItem* parent = ParentItem(handle);
            // ParentItem gives null for the top level and for an unknown handle; this test refuses
            // the second instead of sorting the top level by mistake.
            if (handle && handle != TVI_ROOT && !parent)
            {
                result = FALSE;
                return true;
            }
            SortChildrenByText(parent, wParam != 0);
            result = TRUE;
            return true;
        }
        case TVM_SORTCHILDRENCB: {
            const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
            QTreeWidgetItem* parent = sort ? ParentItem(sort->hParent) : nullptr;
            // As with sorting by text, an unknown parent is refused, and so is a request without a
            // compare function.
            if (!sort || !sort->lpfnCompare || (sort->hParent && sort->hParent != TVI_ROOT && !parent))
            {
                result = FALSE;
                return true;
            }
            SortChildrenBy(parent, wParam != 0, *sort);
            result = TRUE;
            return true;
        }
        case TVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // The caller puts the handle into the memory of the rectangle itself, so it must be
            // read before the result is written over it.
            QTreeWidgetItem* item = rect ? ItemOf(*reinterpret_cast<HTREEITEM*>(rect)) : nullptr;
            if (!item)
            {
                result = FALSE;
                return true;
            }
            QRect r = m_tree->visualItemRect(item);
            // An item under a closed ancestor has no valid rectangle, and one scrolled out above
            // or below has no place in the window; both fail.
            if (!r.isValid() || r.bottom() < 0 || r.top() > m_tree->viewport()->height())
            {
                result = FALSE;
                return true;
            }
            // A non-zero wParam asks for the text alone, measured in the tree's font with 6 pixels
            // added; otherwise the answer is the row across the full width of the viewport.
            if (wParam)
                r.setWidth(QFontMetrics(m_tree->font()).horizontalAdvance(item->text(0)) + 6);
            else
                r = QRect(0, r.top(), m_tree->viewport()->width(), r.height());
            const QPoint topLeft = ToClient(r.topLeft());
            *rect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + r.width(), topLeft.y() + r.height()};
            result = TRUE;
            return true;
        }
        case TVM_HITTEST: {
            auto* hit = reinterpret_cast<TVHITTESTINFO*>(lParam);
            if (!hit)
            {
                result = 0;
                return true;
            }
            // The reverse of ToClient: the caller's point is in the window's coordinates and
            // itemAt expects the viewport's.
            const QPoint point = Host() ? m_tree->viewport()->mapFrom(Host(), QPoint(hit->pt.x, hit->pt.y))
                                        : QPoint(hit->pt.x, hit->pt.y);
            QTreeWidgetItem* item = m_tree->itemAt(point);
            hit->hItem = HandleOf(item);
            // Without an item the height decides: above the viewport, below it, or on the empty
            // part inside.
            if (!item)
                hit->flags = point.y() < 0                               ? TVHT_ABOVE
                             : point.y() >= m_tree->viewport()->height() ? TVHT_BELOW
                                                                         : TVHT_NOWHERE;
            else
            {
                // The item's rectangle begins after the indentation, so anything to its left
                // counts as the button and the rest as the label.
                const QRect r = m_tree->visualItemRect(item);
                hit->flags = point.x() < r.left() ? TVHT_ONITEMBUTTON : TVHT_ONITEMLABEL;
            }
            result = reinterpret_cast<LRESULT>(hit->hItem);
            return true;
        }
        case TVM_GETINDENT:
            result = m_tree->indentation();
            return true;
        case TVM_SETINDENT:
            m_tree->setIndentation(static_cast<int>(wParam));
            result = 0;
            return true;
        case TVM_SETIMAGELIST: {
            // The two lists are set and returned in the same way; the reference picks the one
            // meant, and the old value is read before it is replaced.
            LPARAM& slot = wParam == TVSIL_STATE ? m_stateImages : m_images;
            result = slot;
            slot = lParam;
            if (wParam != TVSIL_STATE)
            {
                // Only the normal list sets the icon size, and only when it has a valid one;
                // otherwise the earlier size remains.
                const QSize size = ImageListIconSize(reinterpret_cast<HIMAGELIST>(lParam));
                if (size.isValid())
                    m_tree->setIconSize(size);
                m_tree->viewport()->update();
            }
            return true;
        }
        case TVM_GETIMAGELIST:
            result = wParam == TVSIL_STATE ? m_stateImages : m_images;
            return true;
        case TVM_GETITEMHEIGHT:
            // An empty tree has no row to measure, so the height is estimated from the font.
            result = m_tree->topLevelItemCount() > 0
                         ? m_tree->visualItemRect(m_tree->topLevelItem(0)).height()
                         : QFontMetrics(m_tree->font()).height() + 4;
            return true;
        case TVM_SETITEMHEIGHT:
            result = QFontMetrics(m_tree->font()).height() + 4;
            return true;
        case TVM_EDITLABEL: {
            QTreeWidgetItem* item = ItemOf(reinterpret_cast<HTREEITEM>(lParam));
            if (item && (Style() & TVS_EDITLABELS))
            {
                m_tree->setFocus();
                m_tree->scrollToItem(item);
                m_tree->editItem(item, 0);
            }
            result = 0;
            return true;
        }
        case TVM_ENDEDITLABELNOW:
        case TVM_GETEDITCONTROL:
            result = 0;
            return true;
        case WM_KEYDOWN: {
            NMTVKEYDOWN key{};
            key.wVKey = static_cast<WORD>(wParam);
            Notify(TVN_KEYDOWN, key.hdr);
            // The parent is told first, and false leaves the key to its further handling.
            return false;
        }
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP: {
            const HWND self = Hwnd();
            // The input goes on before the notification, so the parent hears of the click after it
            // has been handled. That handling can itself destroy the control, hence the test that
            // follows.
            ForwardPendingInput(self);
            if (!FindControl(self))
                return true;
            Notify(message == WM_LBUTTONUP ? NM_CLICK : message == WM_RBUTTONUP ? NM_RCLICK : NM_DBLCLK);
            result = 0;
            return true;
        }
        default:
            return false;
        }
    }

    // Arrows and characters are the tree's own, so a dialog must not use them for moving the focus
    // or for shortcuts.
    LRESULT DialogCode(WPARAM) const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

    void FocusChanged(bool gained) override { Notify(gained ? NM_SETFOCUS : NM_KILLFOCUS); }

    // Tab, Escape and Return are not passed, as in a dialog they move the focus or close it.
    bool PassesKey(UINT vk) const override { return vk != VK_TAB && vk != VK_ESCAPE && vk != VK_RETURN; }

private:
    QTreeWidget* m_tree = nullptr;
    // Finds the live items but does not own them; the toolkit's tree does. An entry goes before or
    // together with its item, so a handle found here has a valid pointer.
    std::unordered_map<HTREEITEM, QTreeWidgetItem*> m_items;
    // The items that have the selected state.
    std::unordered_set<QTreeWidgetItem*> m_selected;
    // The items whose callback text or image is being asked for.
    std::unordered_set<const QTreeWidgetItem*> m_asking;
    // Null when no item is highlighted. Forget clears it when the item goes.
    QTreeWidgetItem* m_dropHilite = nullptr;
    // True while the code changes the tree itself; CaretMoved and UserExpanded then do nothing.
    bool m_silent = false;
    // True while MirrorSelection writes to the widget or Reorder has items out of the tree.
    bool m_mirroring = false;
    // Image lists as the message passed them, 0 for none; the old value is handed back when a new
    // one is set.
    LPARAM m_images = 0;
    LPARAM m_stateImages = 0;
};

// Defined only here, where TreeViewState is complete, as are the two functions that follow. Null
// once the control is gone.
TreeViewState* StateOfTree(HWND hwnd)
{
    return FindControlOf<TreeViewState>(hwnd);
}

QVariant CallbackText(TreeViewState* state, const QTreeWidgetItem* item)
{
    return state->CallbackText(item);
}

QVariant Decoration(TreeViewState* state, const QTreeWidgetItem* item)
{
    return state->Decoration(item);
}

std::unique_ptr<ControlState> MakeTreeView(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<TreeViewState>(hwnd, cs);
}
} // namespace

void RegisterTreeViewClass()
{
    RegisterControlClass(WC_TREEVIEW, MakeTreeView);
}
} // namespace korvo::ui
