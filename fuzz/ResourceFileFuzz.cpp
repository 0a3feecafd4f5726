// Resource files: the input is a module's resource file, checked and indexed as the loader
// does, then every resource decoded by its kind as the layers that use it decode it (string
// blocks, dialogs, menus, accelerators, version information, bitmaps, icons and cursors).
// What decodes must encode to bytes that decode to the same encoding.
#include "fuzz/FuzzSupport.h"

#include "platform/ui/res/AcceleratorTable.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/res/MenuTemplate.h"
#include "platform/ui/res/ResourceFormat.h"
#include "platform/ui/res/ResourceImage.h"
#include "platform/ui/res/VersionInfo.h"

namespace
{
template <typename T, typename Decode, typename Encode>
void RoundTrip(const BYTE* data, std::size_t size, Decode decode, Encode encode)
{
    T first{};
    if (!decode(data, size, first))
        return;
    const std::vector<BYTE> encoded = encode(first);
    T second{};
    if (!decode(encoded.data(), encoded.size(), second) || encode(second) != encoded)
        korvo::fuzz::Broken("a decoded resource does not encode to the same resource");
}

void DecodeEntry(const ResourceKey& type, const BYTE* data, std::size_t size)
{
    if (!type.IsId())
        return;
    switch (type.GetId())
    {
    case RESOURCE_STRING:
        for (unsigned i = 0; i < 16; ++i)
        {
            CString text;
            (void)FindStringInBlock(data, size, i, text);
        }
        break;
    case RESOURCE_DIALOG:
        RoundTrip<DialogTemplate>(data, size, DecodeDialogTemplate, EncodeDialogTemplate);
        break;
    case RESOURCE_MENU:
        RoundTrip<MenuTemplate>(data, size, DecodeMenuTemplate, EncodeMenuTemplate);
        break;
    case RESOURCE_ACCELERATOR:
        RoundTrip<std::vector<ACCEL>>(data, size, DecodeAcceleratorTable, EncodeAcceleratorTable);
        break;
    case RESOURCE_VERSION:
        if (IsValidVersionInfo(data, size))
        {
            void* value = nullptr;
            UINT length = 0;
            (void)VerQueryValue(data, "\\", &value, &length);
            (void)VerQueryValue(data, "\\VarFileInfo\\Translation", &value, &length);
            (void)VerQueryValue(data, "\\StringFileInfo\\040904b0\\FileVersion", &value, &length);
        }
        break;
    case RESOURCE_BITMAP: {
        ResourceImage image;
        CString error;
        (void)DecodePackedDib(data, size, image, &error);
        break;
    }
    case RESOURCE_ICON:
    case RESOURCE_CURSOR: {
        CString error;
        if (CheckIconFile(data, size, error))
        {
            ResourceImage image;
            if (!DecodeIconFile(data, size, 32, image, &error))
                korvo::fuzz::Broken("a checked icon file does not decode");
        }
        break;
    }
    default:
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The loader keeps the file image in memory; a copy keeps it exactly as long.
    const std::vector<BYTE> image(data, data + size);
    std::vector<ResourceIndexEntry> entries;
    CString error;
    if (!ReadResourceFile(image.data(), image.size(), entries, error))
        return 0;
    for (const ResourceIndexEntry& entry : entries)
    {
        if (entry.offset > image.size() || entry.size > image.size() - entry.offset)
            korvo::fuzz::Broken("an indexed resource lies outside the file");
        // The resource alone, so that a decoder reading past its end is caught.
        const std::vector<BYTE> resource(image.begin() + entry.offset, image.begin() + entry.offset + entry.size);
        DecodeEntry(entry.type, resource.data(), resource.size());
    }
    return 0;
}
