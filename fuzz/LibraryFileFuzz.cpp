// Graphic library files (.klb): the input is the file, read as the main window loads its
// library (every layout from 100 to 338). What was read is written again and must read back
// to as many groups and items.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UiSupport.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/project/GraphicLibraryFile.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/MemFile.h"
#include "platform/ui/WinApp.h"

#include <vector>

namespace
{
int CountItems(const CObArray& libraries)
{
    int items = 0;
    for (int i = 0; i < libraries.GetSize(); ++i)
        items += static_cast<const COneLib*>(libraries[i])->GetItemCount();
    return items;
}

void DeleteAll(CObArray& libraries)
{
    for (int i = 0; i < libraries.GetSize(); ++i)
        delete libraries[i];
    libraries.RemoveAll();
}

// Reads the bytes; false when the reader refused them (it then leaves no groups).
bool Read(const BYTE* data, std::size_t size, CObArray& libraries, CFontBitmapTables& tables)
{
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    try
    {
        CArchive ar(&file, CArchive::load);
        ReadGraphicLibrary(ar, libraries, &tables);
        return true;
    }
    catch (const CException&)
    {
        if (libraries.GetSize() != 0)
            korvo::fuzz::Broken("a refused library file left groups behind");
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    RegisterScreenClasses();
    korvo::fuzz::StartWindowing("fuzz_library_file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFontBitmapTables tables;
    tables.AddDefaultFontAndBitmap();
    CObArray libraries;
    if (Read(data, size, libraries, tables))
    {
        CMemFile written;
        {
            CArchive ar(&written, CArchive::store);
            WriteGraphicLibrary(ar, libraries, tables);
            ar.Close();
        }
        const std::vector<BYTE> bytes(written.GetData(), written.GetData() + written.GetLength());
        CObArray again;
        if (!Read(bytes.data(), bytes.size(), again, tables))
            korvo::fuzz::Broken("a library file written again does not read back");
        if (again.GetSize() != libraries.GetSize() || CountItems(again) != CountItems(libraries))
            korvo::fuzz::Broken("a library file written again reads back to other groups");
        DeleteAll(again);
    }
    DeleteAll(libraries);
    tables.DeleteAll();
    ResetFileVersions();
    return 0;
}
