// Menu templates: their stored form and loading them from a module.
#include "platform/ui/res/MenuTemplate.h"

#include "platform/base/LastError.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/res/ResourceFormat.h"

namespace
{
// Nesting deeper than this is a damaged template; it also bounds the decoder's recursion.
constexpr int kDeepestNesting = 16;

// Searches depth first, in list order. A pop-up is only descended into, so its own id never
// matches, and separators are skipped. The result points into the vectors searched and stays valid
// only while they are unchanged.
const MenuItemTemplate* FindIn(const std::vector<MenuItemTemplate>& items, UINT id)
{
    for (const MenuItemTemplate& item : items)
    {
        if (item.IsPopup())
        {
            if (const MenuItemTemplate* found = FindIn(item.items, id))
                return found;
        }
        else if (!item.IsSeparator() && item.id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

void EncodeItems(ByteWriter& out, const std::vector<MenuItemTemplate>& items)
{
    out.U16(static_cast<unsigned>(items.size()));
    for (const MenuItemTemplate& item : items)
    {
        out.U32(item.flags);
        out.U32(item.id);
        out.U32(item.helpId);
        out.Text(item.text.View());
        // Written for commands and separators too, as a count of 0, because the decoder reads a
        // nested list after each item.
        EncodeItems(out, item.items);
    }
}

bool DecodeItems(ByteReader& in, std::vector<MenuItemTemplate>& items, int depth)
{
    // The top list has depth 0. As even a command carries a nested list, items can sit at depths 0
    // to 15: one at 16 would need a list at 17, which is refused.
    if (depth > kDeepestNesting)
        return false;
    const unsigned count = in.U16();
    for (unsigned i = 0; i < count && in.Ok(); ++i)
    {
        MenuItemTemplate item;
        item.flags = in.U32();
        item.id = in.U32();
        item.helpId = in.U32();
        item.text = in.Text();
        if (!DecodeItems(in, item.items, depth + 1))
            return false;
        // A pop-up may be empty, but an item without MF_POPUP may not have children.
        if (!item.IsPopup() && !item.items.empty())
            return false;
        items.push_back(std::move(item));
    }
    // Catches a failed read that ended the loop early or kept it from starting.
    return in.Ok();
}
} // namespace

const MenuItemTemplate* MenuTemplate::FindCommand(UINT id) const
{
    return FindIn(items, id);
}

std::vector<BYTE> EncodeMenuTemplate(const MenuTemplate& menu)
{
    ByteWriter out;
    out.U8(menu.extended ? 1 : 0);
    out.U8(0);
    out.U32(menu.helpId);
    EncodeItems(out, menu.items);
    return out.Take();
}

bool DecodeMenuTemplate(const BYTE* data, std::size_t size, MenuTemplate& menu)
{
    ByteReader in(data, size);
    MenuTemplate result;
    const unsigned extended = in.U8();
    // Skips the second header byte, whatever its value.
    in.U8();
    result.extended = extended != 0;
    result.helpId = in.U32();
    // Leftover bytes make the template invalid, as does an extended byte other than 0 or 1.
    if (!in.Ok() || extended > 1 || !DecodeItems(in, result.items, 0) || in.Remaining() != 0)
        return false;
    // Assigned only after full success, so a failed decode leaves the caller's menu as it was.
    menu = std::move(result);
    return true;
}

BOOL LoadMenuTemplate(HINSTANCE module, const char* name, MenuTemplate& menu)
{
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!FindResourceData(module, name, RT_MENU, data, size))
        return FALSE;
    if (!DecodeMenuTemplate(data, size, menu))
    {
        // The decoder reports only false, whereas a failed look-up above has already set its own
        // error.
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return TRUE;
}
