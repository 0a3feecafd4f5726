// korvodemolib: writes the demo's graphic library (Demo.klb) into the demo folder with the
// library manager's document, as the library manager saves a library.
#include "demo/DemoLibrary.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvolib/core/LibraryClasses.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// The application side of the objects: the font and bitmap tables the library is written from.
class DemoApplication : public CObjectApplicationLink
{
public:
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }

    CFontBitmapTables tables;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: korvodemolib <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "korvodemolib: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    RegisterLibraryClasses();
    DemoApplication application;
    application.tables.AddDefaultFontAndBitmap();
    CSeam<CObjectApplicationLink>::Install(&application);
    const std::string library = folder + "/Demo.klb";
    const bool written = demo::WriteDemoLibrary(application.tables, library);
    CSeam<CObjectApplicationLink>::Install(nullptr);
    application.tables.DeleteAll();
    if (!written)
    {
        std::fprintf(stderr, "korvodemolib: the graphic library could not be written to %s\n",
                     library.c_str());
        return 1;
    }
    return 0;
}
