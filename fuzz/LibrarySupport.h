// What the library manager's targets share: its stored classes registered and an application
// with font and bitmap tables (the default slot 0 of each), as the library manager sets them up
// at its start. Only for programs that link the library manager's libraries.
#pragma once

#include "fuzz/FuzzSupport.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvolib/core/LibraryClasses.h"

#include "platform/ui/WinApp.h"

#include <optional>
#include <string>

namespace korvo::fuzz
{
class LibraryApplication : public CObjectApplicationLink
{
public:
    LibraryApplication()
    {
        tables.AddDefaultFontAndBitmap();
        m_installed.emplace(this);
    }
    ~LibraryApplication() override
    {
        m_installed.reset();
        tables.DeleteAll();
    }
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }

    CFontBitmapTables tables;

private:
    std::optional<CSeam<CObjectApplicationLink>::CScoped> m_installed;
};

// The private folder, the application entry and the stored classes; call once, first.
inline void PrepareLibraryProcess(const char* name)
{
    PrepareProcess();
    static int argc = 1;
    static std::string program;
    program = name;
    static char* argv[] = {program.data(), nullptr};
    if (!AfxWinInit(argc, argv))
        Broken("the application could not be set up");
    RegisterLibraryClasses();
}
} // namespace korvo::fuzz
