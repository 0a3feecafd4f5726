// Dialog templates: their stored form and loading them from a module.
#include "platform/ui/res/DialogTemplate.h"

#include "platform/base/LastError.h"
#include "platform/ui/res/Resource.h"

namespace
{
// A template with more controls than this is damaged; no dialog comes near it.
constexpr unsigned kMostItems = 4096;
} // namespace

// Searches in template order, so the first of several items sharing an id wins. The pointer refers
// into `items` and is invalid once that vector reallocates or the template is destroyed.
const DialogItemTemplate* DialogTemplate::FindItem(DWORD id) const
{
    for (const DialogItemTemplate& item : items)
    {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

// The fields carry no tags, so their order and widths must match DecodeDialogTemplate exactly;
// change both together.
std::vector<BYTE> EncodeDialogTemplate(const DialogTemplate& dialog)
{
    ByteWriter out;
    // Reduced to 0 or 1 because the decoder refuses any larger value.
    out.U8(dialog.extended ? 1 : 0);
    out.U8(0);
    out.U32(dialog.style);
    out.U32(dialog.exStyle);
    out.U32(dialog.helpId);
    out.I16(dialog.x);
    out.I16(dialog.y);
    out.I16(dialog.cx);
    out.I16(dialog.cy);
    out.Key(dialog.menu);
    out.Text(dialog.className.View());
    out.Text(dialog.caption.View());
    out.U16(dialog.pointSize);
    out.U16(dialog.weight);
    out.U8(dialog.italic);
    out.U8(dialog.charSet);
    out.Text(dialog.faceName.View());
    out.U16(static_cast<unsigned>(dialog.items.size()));
    for (const DialogItemTemplate& item : dialog.items)
    {
        out.U32(item.style);
        out.U32(item.exStyle);
        out.U32(item.helpId);
        out.I16(item.x);
        out.I16(item.y);
        out.I16(item.cx);
        out.I16(item.cy);
        out.U32(item.id);
        out.Text(item.className.View());
        out.Key(item.text);
    }
    return out.Take();
}

// Reads the header without checking each field, then tests the reader once before trusting the
// item count. `dialog` is written only on success.
bool DecodeDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate& dialog)
{
    ByteReader in(data, size);
    DialogTemplate result;
    const unsigned extended = in.U8();
    // The filler byte is skipped whatever its value.
    in.U8();
    result.extended = extended != 0;
    result.style = in.U32();
    result.exStyle = in.U32();
    result.helpId = in.U32();
    result.x = static_cast<SHORT>(in.I16());
    result.y = static_cast<SHORT>(in.I16());
    result.cx = static_cast<SHORT>(in.I16());
    result.cy = static_cast<SHORT>(in.I16());
    result.menu = in.Key();
    result.className = in.Text();
    result.caption = in.Text();
    result.pointSize = static_cast<WORD>(in.U16());
    result.weight = static_cast<WORD>(in.U16());
    result.italic = static_cast<BYTE>(in.U8());
    result.charSet = static_cast<BYTE>(in.U8());
    result.faceName = in.Text();
    const unsigned count = in.U16();
    // Must come before the reserve: a damaged count such as 5000 is refused here instead of
    // allocating room for it.
    if (!in.Ok() || extended > 1 || count > kMostItems)
        return false;
    result.items.reserve(count);
    // Stops early when the data runs out. The item being read at that moment is still appended,
    // but the check after the loop discards the whole result.
    for (unsigned i = 0; i < count && in.Ok(); ++i)
    {
        DialogItemTemplate item;
        item.style = in.U32();
        item.exStyle = in.U32();
        item.helpId = in.U32();
        item.x = static_cast<SHORT>(in.I16());
        item.y = static_cast<SHORT>(in.I16());
        item.cx = static_cast<SHORT>(in.I16());
        item.cy = static_cast<SHORT>(in.I16());
        item.id = in.U32();
        item.className = in.Text();
        item.text = in.Key();
        result.items.push_back(std::move(item));
    }
    // Bytes left over after the last item mean that the count and the data disagree, so they fail
    // the decode just as truncation does.
    if (!in.Ok() || in.Remaining() != 0)
        return false;
    dialog = std::move(result);
    return true;
}

// Both failures leave `dialog` untouched. When the lookup fails, the last error is not set here;
// only undecodable bytes are reported as ERROR_INVALID_DATA.
BOOL LoadDialogTemplate(HINSTANCE module, const char* name, DialogTemplate& dialog)
{
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!FindResourceData(module, name, RT_DIALOG, data, size))
        return FALSE;
    if (!DecodeDialogTemplate(data, size, dialog))
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return TRUE;
}
