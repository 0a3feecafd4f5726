// The project file (.KPR): the input is the file, opened by the project document as the
// program opens a project (header, main section, pages, tail; every layout since 233). The
// companion files are not read here: each has a target of its own.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UiSupport.h"

#include "korvo/model/ProjectDocumentState.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/screens/ScreenClasses.h"

#include "platform/base/Path.h"
#include "platform/ui/WinApp.h"

namespace
{
std::string g_path;

// The main window's side of an open, without windows: messages are counted, not shown.
class QuietFrame : public ProjectFrameLink
{
public:
    int ShowMessage(const char*, UINT) override
    {
        ++messages;
        return IDOK;
    }
    int messages = 0;
};
QuietFrame g_frame;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    RegisterScreenClasses();
    korvo::fuzz::StartWindowing("fuzz_project_file");
    g_path = korvo::fuzz::Subfolder("project") + "/PLANT.KPR";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_path, data, size);
    ResetProjectDocumentState();
    {
        const CSeam<ProjectFrameLink>::CScoped frameInstalled(&g_frame);
        CKorvolibDoc doc;
        (void)doc.OnOpenDocument(SystemPath(g_path));
    }
    ResetProjectDocumentState();
    return 0;
}
