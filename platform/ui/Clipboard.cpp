// The clipboard over the toolkit's clipboard, and the registered format numbers shared by the
// programs of an installation through a file under lock.
#include "platform/ui/Clipboard.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/LastError.h"
#include "platform/base/LockedFile.h"
#include "platform/base/Path.h"
#include "platform/base/String.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/UiLoop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace korvo::ui
{
namespace
{
// Bridges Win32-style clipboard calls, which trade in memory blocks, to the toolkit's MIME data. A
// writer opens, empties, sets blocks and closes; the blocks gather in a pending list and reach the
// toolkit in one step at closing. Readers get pending blocks while the clipboard is emptied, then
// the blocks this process published, and otherwise blocks built from the toolkit's data and
// cached. All of this shares one state object, which owns the blocks and frees them when they are
// replaced or the program ends.
const char kMimePrefix[] = "application/x-qt-windows-mime;value=\"";

// NameOfMime is the inverse: a name Foo becomes a type ending in value="Foo", and comes back as
// Foo.
QString MimeOf(const std::string& name)
{
    return QString::fromLatin1(kMimePrefix) + QString::fromUtf8(name.c_str()) + QLatin1Char('"');
}

// The registered name a MIME type of ours stands for, or empty.
std::string NameOfMime(const QString& mime)
{
    const QString prefix = QString::fromLatin1(kMimePrefix);
    // The prefix itself ends in a quote, so the bare prefix would pass both text tests; the length
    // test rejects it, and an empty name as well.
    if (!mime.startsWith(prefix) || !mime.endsWith(QLatin1Char('"')) || mime.size() <= prefix.size() + 1)
        return std::string();
    return mime.mid(prefix.size(), mime.size() - prefix.size() - 1).toUtf8().toStdString();
}

std::string NameOfNumber(UINT format)
{
    return RegisteredClipboardFormatName(format);
}

// ---- The open clipboard ----

struct ClipboardState
{
    bool open = false;
    HWND openedBy = nullptr;
    HWND owner = nullptr;
    bool emptied = false;
    // What was set since EmptyClipboard, in the order it was set.
    std::vector<std::pair<UINT, HANDLE>> pending;
    // Blocks handed out by GetClipboardData, kept until the clipboard changes.
    std::map<UINT, HANDLE> received;
    // Compared by address to tell whether the cached blocks still belong to the toolkit's current
    // data; not owned here.
    const QMimeData* receivedFrom = nullptr;
    // Blocks of what this process put on the clipboard last, kept for its own readers.
    std::map<UINT, HANDLE> published;
    const QMimeData* publishedAs = nullptr;

    // The blocks the clipboard keeps go with the program.
    ~ClipboardState()
    {
        for (auto& [format, handle] : pending)
            ::GlobalFree(handle);
        for (auto* blocks : {&received, &published})
        {
            for (auto& [format, handle] : *blocks)
                ::GlobalFree(handle);
        }
    }
};

// Used without a lock, so callers belong on the UI thread, which OpenClipboard insists on. A block
// moves from pending to published when the clipboard closes and must not stay in both, or it would
// be freed twice.
ClipboardState g_state;

void FreeAll(std::map<UINT, HANDLE>& blocks)
{
    for (auto& [format, handle] : blocks)
    {
        if (handle)
            ::GlobalFree(handle);
    }
    blocks.clear();
}

QClipboard* Clipboard()
{
    // Null off the UI thread or before the application object exists, so callers must test the
    // result.
    return IsUiThread() && qApp ? QGuiApplication::clipboard() : nullptr;
}

// Copies the whole block, including any zero bytes; a block that cannot be locked gives an empty
// string.
std::string BlockBytes(HANDLE handle)
{
    const std::size_t size = ::GlobalSize(handle);
    const auto* data = static_cast<const char*>(::GlobalLock(handle));
    if (!data)
        return std::string();
    std::string bytes(data, size);
    ::GlobalUnlock(handle);
    return bytes;
}

HANDLE NewBlock(const void* data, std::size_t size)
{
    HANDLE handle = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!handle)
        return nullptr;
    if (void* target = ::GlobalLock(handle))
    {
        if (size)
            std::memcpy(target, data, size);
        ::GlobalUnlock(handle);
    }
    return handle;
}

bool IsTextFormat(UINT format)
{
    return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT;
}

// The text of a text block: up to its first zero (UTF-16 for CF_UNICODETEXT).
QString TextOfBlock(UINT format, HANDLE handle)
{
    const std::string bytes = BlockBytes(handle);
    if (format == CF_UNICODETEXT)
    {
        // Halving drops an odd last byte: 7 bytes give 3 units. Copying into a string also
        // guarantees a closing zero, so the length search below stops even when the block has
        // none.
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        return QString::fromStdU16String(text);
    }
    // Without a zero the whole block is the text. CF_OEMTEXT is read as UTF-8 just like CF_TEXT.
    const std::size_t end = bytes.find('\0');
    return QString::fromUtf8(bytes.data(),
                             static_cast<qsizetype>(end == std::string::npos ? bytes.size() : end));
}

// Turns the pending blocks into one MIME object and hands it to the toolkit, then keeps the blocks
// as this process's published set. CloseClipboard calls it only after an EmptyClipboard.
void Publish()
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return;
    // Emptied with nothing set means the clipboard really is to be cleared, along with the blocks
    // published earlier.
    if (g_state.pending.empty())
    {
        clipboard->clear();
        FreeAll(g_state.published);
        g_state.publishedAs = nullptr;
        return;
    }
    auto* mime = new QMimeData;
    bool hasText = false;
    for (const auto& [format, handle] : g_state.pending)
    {
        if (IsTextFormat(format))
        {
            // The first text set wins, as the others are made from it.
            if (!hasText)
                mime->setText(TextOfBlock(format, handle));
            hasText = true;
            continue;
        }
        const std::string name = NameOfNumber(format);
        const std::string bytes = BlockBytes(handle);
        // A registered format travels under its name, which other programs can recognise; a format
        // without a name has just its number to go by.
        if (!name.empty())
            mime->setData(MimeOf(name), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        else
            mime->setData(QStringLiteral("application/x-korvo-clipboard;format=%1").arg(format),
                          QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    // The previous set is freed before the map is refilled; afterwards the handles belong to
    // published, so pending is cleared without freeing them.
    FreeAll(g_state.published);
    for (const auto& [format, handle] : g_state.pending)
        g_state.published[format] = handle;
    g_state.pending.clear();
    // The toolkit takes ownership of the MIME object here, so it is not deleted in this function.
    clipboard->setMimeData(mime);
    // Asked back from the clipboard instead of keeping the pointer just passed, because later
    // checks compare against what mimeData() returns.
    g_state.publishedAs = clipboard->mimeData();
}

// The formats the clipboard holds now, in the order EnumClipboardFormats gives them.
std::vector<UINT> FormatsNow()
{
    std::vector<UINT> formats;
    // Between emptying and closing, the pending blocks stand for the clipboard, though the toolkit
    // still holds the old data.
    if (g_state.open && g_state.emptied)
    {
        for (const auto& [format, handle] : g_state.pending)
            formats.push_back(format);
        return formats;
    }
    QClipboard* clipboard = Clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime)
        return formats;
    // Any text is offered in all three text formats, since GetClipboardData can make each of them
    // from it.
    if (mime->hasText())
        formats.insert(formats.end(), {CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT});
    for (const QString& type : mime->formats())
    {
        const std::string name = NameOfMime(type);
        if (!name.empty())
        {
            // A name put there by another program may be new here; registering it gives it a
            // number that the caller can pass to GetClipboardData. Types of neither form, such as
            // image/png, are left out.
            if (const UINT number = ::RegisterClipboardFormat(name.c_str()))
                formats.push_back(number);
        }
        else if (type.startsWith(QLatin1String("application/x-korvo-clipboard;format=")))
        {
            // The prefix tested above is 37 characters long, so the rest is the number: format=8
            // gives 8. The two must change together.
            formats.push_back(type.mid(37).toUInt());
        }
    }
    return formats;
}

// Shared precondition of the calls that need an open clipboard; it sets the last error, so callers
// just return their failure value.
bool CheckOpen()
{
    if (!g_state.open)
    {
        ::SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return false;
    }
    return true;
}
} // namespace
} // namespace korvo::ui

using namespace korvo::ui;

BOOL OpenClipboard(HWND owner)
{
    if (!IsUiThread() || (owner && !::IsWindow(owner)))
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (g_state.open)
    {
        // The same window may open it again; another may not.
        if (g_state.openedBy == owner)
            return TRUE;
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_state.open = true;
    g_state.openedBy = owner;
    g_state.emptied = false;
    return TRUE;
}

BOOL CloseClipboard()
{
    if (!CheckOpen())
        return FALSE;
    // Opened just for reading, the clipboard keeps its contents untouched.
    if (g_state.emptied)
        Publish();
    g_state.open = false;
    g_state.openedBy = nullptr;
    g_state.emptied = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!CheckOpen())
        return FALSE;
    // Remembered before the owner is overwritten, because the previous owner still has to be told
    // at the end.
    const HWND previous = g_state.owner;
    for (auto& [format, handle] : g_state.pending)
        ::GlobalFree(handle);
    g_state.pending.clear();
    // Blocks that GetClipboardData built from foreign data die here, so a reader must copy what it
    // needs before emptying. Published blocks stay until the next Publish.
    FreeAll(g_state.received);
    g_state.receivedFrom = nullptr;
    g_state.emptied = true;
    g_state.owner = g_state.openedBy;
    // Sent last, so a handler that calls back into the clipboard finds the new owner and the
    // emptied state in place. A window that empties its own clipboard again gets no message.
    if (previous && previous != g_state.owner && ::IsWindow(previous))
        ::SendMessage(previous, WM_DESTROYCLIPBOARD, 0, 0);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    if (!CheckOpen())
        return nullptr;
    // On this failure the block is not taken over and remains the caller's to free.
    if (!g_state.emptied || !data || format == 0)
    {
        // Data to be made later on request is not supported: it must come with the call.
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (auto& [known, handle] : g_state.pending)
    {
        if (known == format)
        {
            // Setting a format twice replaces its block in place, keeping its position in the
            // order; passing the same handle again must not free it.
            if (handle != data)
                ::GlobalFree(handle);
            handle = data;
            return data;
        }
    }
    g_state.pending.emplace_back(format, data);
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    if (!CheckOpen())
        return nullptr;
    // After emptying, just what was set since then can be read; the old contents are already out
    // of reach.
    if (g_state.emptied)
    {
        for (const auto& [known, handle] : g_state.pending)
        {
            if (known == format)
                return handle;
        }
        return nullptr;
    }
    QClipboard* clipboard = Clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime)
        return nullptr;
    // What this program put there itself comes back as it was set.
    if (mime == g_state.publishedAs)
    {
        // A miss falls through to conversion: when the program set CF_TEXT alone, a request for
        // CF_UNICODETEXT is built from the toolkit's text below.
        if (auto it = g_state.published.find(format); it != g_state.published.end())
            return it->second;
    }
    // Different data on the clipboard makes the cached blocks stale, so they are freed before new
    // ones are built.
    if (mime != g_state.receivedFrom)
    {
        FreeAll(g_state.received);
        g_state.receivedFrom = mime;
    }
    // Repeated requests get the same handle, which keeps earlier results valid and avoids a second
    // copy.
    if (auto it = g_state.received.find(format); it != g_state.received.end())
        return it->second;
    HANDLE block = nullptr;
    if (IsTextFormat(format))
    {
        if (!mime->hasText())
            return nullptr;
        const QString text = mime->text();
        if (format == CF_UNICODETEXT)
        {
            const std::u16string wide = text.toStdU16String();
            // The size counts the closing zero: "ab" takes (2 + 1) * 2 = 6 bytes.
            block = NewBlock(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        }
        else
        {
            const QByteArray utf8 = text.toUtf8();
            // One byte more than the text, for the zero that constData() guarantees after it.
            block = NewBlock(utf8.constData(), static_cast<std::size_t>(utf8.size()) + 1);
        }
    }
    else
    {
        const std::string name = NameOfNumber(format);
        // Must build the same type strings as Publish, or formats set by another program of the
        // installation would not be found.
        const QString type = name.empty()
                                 ? QStringLiteral("application/x-korvo-clipboard;format=%1").arg(format)
                                 : MimeOf(name);
        if (!mime->hasFormat(type))
            return nullptr;
        const QByteArray bytes = mime->data(type);
        block = NewBlock(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (block)
        g_state.received[format] = block;
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    // Works without opening the clipboard; format 0 is refused because it marks the start and end
    // of an enumeration.
    if (!IsUiThread() || format == 0)
        return FALSE;
    for (UINT known : FormatsNow())
    {
        if (known == format)
            return TRUE;
    }
    return FALSE;
}

UINT EnumClipboardFormats(UINT format)
{
    if (!CheckOpen())
        return 0;
    const std::vector<UINT> formats = FormatsNow();
    if (format == 0)
        return formats.empty() ? 0 : formats.front();
    // The list is rebuilt on each call and the given format located in it. With plain text there,
    // 0 gives 1, then 13, then 7, then 0. The loop stops one short, so the last format and an
    // unknown one both end the enumeration.
    for (std::size_t i = 0; i + 1 < formats.size(); ++i)
    {
        if (formats[i] == format)
            return formats[i + 1];
    }
    ::SetLastError(ERROR_SUCCESS);
    return 0;
}

int CountClipboardFormats()
{
    return IsUiThread() ? static_cast<int>(FormatsNow().size()) : 0;
}

HWND GetClipboardOwner()
{
    // The owner holds the clipboard only as long as its data is the clipboard's.
    QClipboard* clipboard = Clipboard();
    if (!clipboard || !g_state.owner || !::IsWindow(g_state.owner))
        return nullptr;
    // Once another program replaces the data, the address no longer matches publishedAs and the
    // owner is reported as null; between emptying and closing the new owner counts already.
    return clipboard->mimeData() == g_state.publishedAs || g_state.emptied ? g_state.owner : nullptr;
}

HWND GetOpenClipboardWindow()
{
    // Null also when the clipboard was opened without a window, so null does not prove it is
    // closed.
    return g_state.open ? g_state.openedBy : nullptr;
}

BOOL CWnd::OpenClipboard()
{
    return ::OpenClipboard(m_hWnd);
}
