// CTabChild: the defaults of the page operations and the helpers the pages share.
#include "korvo/tools/detail/TabChild.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualKeys.h"

#include <algorithm>
#include <cstring>
#include <string_view>

CTabChild::CTabChild() = default;

// OnDestroy in the tree page may already have let the images go; detaching twice does no harm.
CTabChild::~CTabChild()
{
    ReleaseImages();
}

void CTabChild::SortAll() {}

// By default the object is ignored and the whole page is sorted, so a page that overrides just
// SortAll still answers this call.
void CTabChild::SortLevel(DWORD_PTR)
{
    SortAll();
}

void CTabChild::ReleaseImages()
{
    // Detach drops the handle without destroying the image list, which the page merely shares with
    // whoever passed it in.
    m_imageList.Detach();
}

void CTabChild::CopyShownText(const CString& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // One byte of the buffer is kept for the terminator, so a size of 1 gives a limit of 0.
    const int length =
        Utf8PrefixLength(std::string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())),
                         std::min(kMaxShownText, size - 1));
    std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
}

CTabChild::ClipboardAction CTabChild::ClipboardActionOf(UINT key)
{
    // GetKeyState returns a negative value while the key is down.
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    switch (key)
    {
    case VK_INSERT:
        // Shift is tested first, so Ctrl+Shift+Insert pastes.
        return shift ? ClipboardAction::kPaste : ctrl ? ClipboardAction::kCopy : ClipboardAction::kNone;
    case VK_DELETE:
        return shift ? ClipboardAction::kCut : ClipboardAction::kDelete;
    case 'C':
        return ctrl ? ClipboardAction::kCopy : ClipboardAction::kNone;
    case 'V':
        return ctrl ? ClipboardAction::kPaste : ClipboardAction::kNone;
    case 'X':
        return ctrl ? ClipboardAction::kCut : ClipboardAction::kNone;
    default:
        return ClipboardAction::kNone;
    }
}

void CTabChild::BeepForPaste()
{
    ::MessageBeep(MB_ICONASTERISK);
}

void CTabChild::FreeRecords(CPtrArray& records)
{
    // The array holds untyped pointers; the cast is needed for the record's destructor to run.
    for (int i = 0; i < records.GetSize(); ++i)
        delete static_cast<CItemRecord*>(records.GetAt(i));
    records.RemoveAll();
}
