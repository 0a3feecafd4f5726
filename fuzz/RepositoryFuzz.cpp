// The project database handed over as a file: the program's embedded database (confdb.db) is
// the input, and a document connects to it and loads the version the chooser offers first, as
// a user does with File > Database (the project list with its locks and versions, the open of
// the work, then every part of the version). An input that begins as a SQLite file is the file
// itself; any other input is rows (see SqliteText.h) that replace the tables they name in a
// database holding a small saved project, so that the fuzzer changes values rather than pages.
// A load that fails leaves the document as it was.
#include "fuzz/FuzzSupport.h"
#include "fuzz/RepositorySupport.h"
#include "fuzz/SqliteText.h"
#include "fuzz/UiSupport.h"

#include "korvo/model/ProjectDocumentState.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/ScreenClasses.h"

#include "platform/db/Diagnostics.h"
#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace
{
std::string g_template;

// The main window's side, without windows: messages are counted, not shown.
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

void RemoveDatabase(const std::string& file)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::remove((file + suffix).c_str());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    RegisterScreenClasses();
    korvo::fuzz::StartWindowing("fuzz_repository");
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    CSeam<ProjectFrameLink>::Install(&g_frame);
    // The driver stays loaded between connections, as in the program.
    for (const char* library :
         {"libodbcinst.so.2", "libodbcinst.so", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"})
        ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
    // The driver's complaints about a broken table go nowhere: they are no finding.
    SetOdbcLogSink([](const CString&) {});
    korvo::fuzz::PrepareRepository(korvo::fuzz::Subfolder("confdb"));
    if (!korvo::fuzz::SaveRepositoryProject())
        korvo::fuzz::Broken("the project could not be saved into the database");
    g_template = korvo::fuzz::Subfolder("template") + "/confdb.db";
    std::filesystem::copy_file(korvo::fuzz::RepositoryFile(), g_template,
                               std::filesystem::copy_options::overwrite_existing);
    ResetProjectDocumentState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr char kFileHeader[] = "SQLite format 3";
    const std::string file = korvo::fuzz::RepositoryFile();
    RemoveDatabase(file);
    if (size >= sizeof kFileHeader && std::memcmp(data, kFileHeader, sizeof kFileHeader) == 0)
        korvo::fuzz::ReplaceFile(file, data, size);
    else
    {
        std::filesystem::copy_file(g_template, file, std::filesystem::copy_options::overwrite_existing);
        if (!korvo::fuzz::ReplaceSqliteRows(file,
                                            std::string_view(reinterpret_cast<const char*>(data), size)))
            korvo::fuzz::Broken("the rows could not be written");
    }
    ResetProjectDocumentState();
    ConfCachedConnect().Empty();
    ConfPasswordPart().Empty();
    {
        CKorvolibDoc doc;
        doc.OnNewDocument();
        const int pages = doc.Content().m_pages.GetSize();
        if (doc.OnConnectDatabase() && !doc.LoadFromDatabase())
            if (doc.GetStationCount() != 0 || doc.Content().m_pages.GetSize() != pages)
                korvo::fuzz::Broken("a failed load changed the open project");
    }
    ResetProjectDocumentState();
    return 0;
}
