// Graphic library files (.klb) as the library manager opens them: the input is the file, read
// by the manager's own document (every layout from 100 to 338). A refused file leaves a new
// library; a file that opens is saved, and the saved file opens to as many groups and
// items.
#include "fuzz/LibrarySupport.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneLib.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/ProgramState.h"

#include "platform/base/Path.h"

namespace
{
std::string g_path;
std::string g_copy;

int CountItems(CKorvolibDoc& doc)
{
    int items = 0;
    for (int i = 0; i < doc.GetGroupCount(); ++i)
        items += doc.GetGroup(i)->GetItemCount();
    return items;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareLibraryProcess("fuzz_lib_document");
    g_path = korvo::fuzz::Subfolder("library") + "/PLANT.klb";
    g_copy = korvo::fuzz::Subfolder("library") + "/AGAIN.klb";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_path, data, size);
    {
        korvo::fuzz::LibraryApplication application;
        CKorvolibDoc doc;
        const int version = GetProjectFileVersion();
        const BOOL opened = doc.OnOpenDocument(SystemPath(g_path));
        if (GetProjectFileVersion() != version)
            korvo::fuzz::Broken("a read left the file version changed");
        if (!opened)
        {
            CKorvolibDoc fresh;
            if (doc.GetGroupCount() != fresh.GetGroupCount() || CountItems(doc) != CountItems(fresh))
                korvo::fuzz::Broken("a refused library file left more than a new library");
        }
        if (opened)
        {
            if (!doc.OnSaveDocument(SystemPath(g_copy)))
                korvo::fuzz::Broken("a library that opened cannot be saved");
            CKorvolibDoc again;
            if (!again.OnOpenDocument(SystemPath(g_copy)))
                korvo::fuzz::Broken("a saved library does not open");
            if (again.GetGroupCount() != doc.GetGroupCount() || CountItems(again) != CountItems(doc))
                korvo::fuzz::Broken("a saved library opens to other groups");
        }
    }
    ResetProgramState();
    return 0;
}
