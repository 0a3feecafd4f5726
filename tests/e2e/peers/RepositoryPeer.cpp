// One computer's program working on a project of a shared project database, for the end-to-end
// test that runs two of them side by side. It does what the program's database commands do,
// with the choices a user makes in their dialogs given on the command line:
//   korvo_repository_peer schema
//       makes the project database's tables in the data source
//   korvo_repository_peer save <project file> <project name>
//       opens the project file and saves it into the database as a new project, which leaves
//       this computer's work open with every lock; prints "saved" and keeps the work until told
//       to end (SIGTERM), when it lets the work go as closing the project does
//   korvo_repository_peer open <project name> <locks>
//       opens the project's newest version asking for the locks named by their letters
//       (T E S M G, "-" for none); prints the locks other works hold, then "opened" and the
//       project's station count, or "refused" and ends with 3. An opened work stays open.
//   korvo_repository_peer open <project name> <locks> digest
//       the same, and then prints the opened configuration line by line, each "digest: ...",
//       for a comparison with the program that saved it
// The connect string comes from KORVO_REPOSITORY_CONNECT, so that no password shows in the
// process list; the computer is the installation's own (its registry's computer name).
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/repository/ConfSchema.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/LanguageLibrary.h"

#include "platform/base/Path.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include "tests/support/DatabaseDialogAnswers.h"
#include "tests/support/ProjectDigest.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
class Frame : public ProjectFrameLink
{
public:
    int ShowMessage(const char* text, UINT) override
    {
        std::printf("message: %s\n", text);
        std::fflush(stdout);
        return IDOK;
    }
};

// The document's gateway is made before the connection is set, as the program's connection
// dialog sets it on the gateway it has.
class PeerDocument : public CKorvolibDoc
{
public:
    using CKorvolibDoc::EnsureGateway;
};

CString Connect()
{
    const char* text = std::getenv("KORVO_REPOSITORY_CONNECT");
    return CString(text ? text : "");
}

BYTE RightsOf(const std::string& letters)
{
    BYTE rights = 0;
    for (const char letter : letters)
    {
        switch (letter)
        {
        case 'T':
            rights |= CConfDatabase::kRightTags;
            break;
        case 'E':
            rights |= CConfDatabase::kRightEvents;
            break;
        case 'S':
            rights |= CConfDatabase::kRightScreens;
            break;
        case 'M':
            rights |= CConfDatabase::kRightMaths;
            break;
        case 'G':
            rights |= CConfDatabase::kRightGroups;
            break;
        default:
            break;
        }
    }
    return rights;
}

int MakeSchema()
{
    try
    {
        CDatabase database;
        database.OpenEx(Connect(), CDatabase::noOdbcDialog);
        CreateConfSchema(database, ConfDialect::PostgreSQL);
        database.Close();
    }
    catch (const CDBException& e)
    {
        std::printf("no schema: %s\n", e.m_strError.GetString());
        return 1;
    }
    std::printf("schema\n");
    return 0;
}

int Save(const char* projectFile, const char* projectName)
{
    // Told to end only while the work is open: SIGTERM waits until then.
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
    PeerDocument doc;
    if (!doc.OnOpenDocument(SystemPath(projectFile)))
    {
        std::printf("%s does not open\n", projectFile);
        return 1;
    }
    korvo::test::DatabaseDialogAnswers answers;
    answers.newProject = [&](CConfDatabase& gateway) {
        gateway.newProjectName = projectName;
        gateway.projectComment = "saved by a peer";
        gateway.versionComment = "first";
        ConfCachedConnect() = Connect();
        return IDOK;
    };
    BOOL saved = FALSE;
    {
        const CSeam<ProjectDatabaseDialogs>::CScoped answersInstalled(&answers);
        saved = doc.OnNewDatabaseProject();
    }
    if (!saved)
    {
        std::printf("not saved\n");
        return 1;
    }
    std::printf("saved %d\n", static_cast<int>(doc.GetGateway()->rights & 0x1F));
    std::fflush(stdout);
    int signal = 0;
    sigwait(&terminate, &signal);
    if (!doc.CloseDatabaseWork())
    {
        std::printf("the work was not closed\n");
        return 1;
    }
    std::printf("closed\n");
    return 0;
}

int Open(const char* projectName, const std::string& letters, bool digest)
{
    PeerDocument doc;
    doc.OnNewDocument();
    doc.EnsureGateway();
    ConfCachedConnect() = Connect();
    bool found = false;
    korvo::test::DatabaseDialogAnswers answers;
    answers.chooseVersion = [&](CConfDatabase& gateway) {
        for (INT_PTR p = 0; p < gateway.projects.GetSize(); ++p)
        {
            CAllProjectProp* project = gateway.projects[p];
            if (project->projectName != projectName || !gateway.LoadProjProp(project) ||
                project->versions.GetSize() == 0)
                continue;
            found = true;
            std::printf("held T%u E%u S%u M%u G%u in work %d\n", static_cast<unsigned>(project->tagLock),
                        static_cast<unsigned>(project->eventLock), static_cast<unsigned>(project->screenLock),
                        static_cast<unsigned>(project->mathLock), static_cast<unsigned>(project->groupLock),
                        static_cast<int>(project->versionInWork));
            const CProjectProp* newest = project->versions[project->versions.GetSize() - 1];
            gateway.projectId = gateway.writeProjectId = static_cast<WORD>(newest->projectId);
            gateway.versionId = newest->versionId;
            gateway.rights = RightsOf(letters);
            gateway.lockedByOthers = project->IsLockedByAnyWork();
            return IDOK;
        }
        return IDCANCEL;
    };
    BOOL chosen = FALSE;
    {
        const CSeam<ProjectDatabaseDialogs>::CScoped answersInstalled(&answers);
        chosen = doc.OnConnectDatabase();
    }
    if (!chosen || !found)
    {
        std::printf("no such project\n");
        return 1;
    }
    if (!doc.LoadFromDatabase())
    {
        std::printf("refused\n");
        return 3;
    }
    std::printf("opened %d stations, rights %d\n", static_cast<int>(doc.GetStationCount()),
                static_cast<int>(doc.GetGateway()->rights & 0x1F));
    if (digest)
        for (const std::string& line : korvo::test::ProjectDigest(doc.Content()))
            std::printf("digest: %s\n", line.c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string verb = argc > 1 ? argv[1] : "";
    if (!(verb == "schema" && argc == 2) && !(verb == "save" && argc == 4) &&
        !(verb == "open" && (argc == 4 || (argc == 5 && argv[4] == std::string("digest")))))
    {
        std::fprintf(stderr, "usage: korvo_repository_peer schema | save <project file> <project name> | "
                             "open <project name> <locks> [digest]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (verb == "schema")
        return MakeSchema();
    if (!AfxWinInit(argc, argv))
        return 1;
    CLanguageLibrary language;
    int index = 0;
    if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
    {
        std::printf("no English language library\n");
        return 1;
    }
    RegisterScreenClasses();
    Frame frame;
    const CSeam<ProjectFrameLink>::CScoped frameInstalled(&frame);
    const CSeam<ProjectCompanionFiles>::CScoped filesInstalled(&GetProjectFiles());
    SetMessageBoxHook([](const MessageBoxRequest& request) {
        std::printf("message: %s\n", request.text.GetString());
        return (request.type & 0x0F) == MB_YESNO ? IDYES : IDOK;
    });
    const int result = verb == "save" ? Save(argv[2], argv[3])
                                      : Open(argv[2], argv[3] == std::string("-") ? "" : argv[3], argc == 5);
    SetMessageBoxHook(nullptr);
    return result;
}
