// Writes the per-computer projects of one computer of a project, as the assignment dialog's
// button writes them, for the end-to-end test that runs such a project in a second program:
//   korvo_assign_peer <project file> <computer> <output folder>
// The projects land in <output folder>/<project>/<computer>/<application>/. A question the
// writing asks (variables without database identifiers) is answered Yes. Runs in an
// installation's environment, whose language library gives the dialog its texts.
#include "korvo/model/DbsConfObject.h"
#include "korvo/project/DocumentAssignProject.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ConfAssignDlg.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/LanguageLibrary.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
class Frame : public ProjectFrameLink
{
public:
    int ShowMessage(const char* text, UINT) override
    {
        std::fprintf(stderr, "korvo_assign_peer: %s\n", text);
        return IDOK;
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: korvo_assign_peer <project file> <computer> <output folder>\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[3], error);
    if (!AfxWinInit(argc, argv))
        return 1;
    CLanguageLibrary language;
    int index = 0;
    if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
    {
        std::fprintf(stderr, "korvo_assign_peer: no English language library\n");
        return 1;
    }
    RegisterScreenClasses();
    Frame frame;
    const CSeam<ProjectFrameLink>::CScoped frameInstalled(&frame);
    const CSeam<ProjectCompanionFiles>::CScoped filesInstalled(&GetProjectFiles());
    SetMessageBoxHook([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "korvo_assign_peer: %s\n", request.text.GetString());
        return (request.type & 0x0F) == MB_YESNO ? IDYES : IDOK;
    });
    int written = 0;
    {
        CKorvolibDoc doc;
        if (!doc.OnOpenDocument(SystemPath(argv[1])))
        {
            std::fprintf(stderr, "korvo_assign_peer: %s does not open\n", argv[1]);
            return 1;
        }
        CDocumentAssignProject project(doc);
        CConfAssignDlg dialog(project, "", nullptr);
        if (!dialog.Create(CConfAssignDlg::kTemplateId))
            return 1;
        for (int i = 0; i < dialog.m_entries.GetSize(); ++i)
        {
            if (dialog.m_entries[i]->m_strComputer == argv[2] &&
                dialog.GenerateEntry(*dialog.m_entries[i], SystemPath(argv[3])))
                ++written;
        }
        dialog.DestroyWindow();
    }
    SetMessageBoxHook(nullptr);
    std::printf("%d\n", written);
    return written > 0 ? 0 : 1;
}
