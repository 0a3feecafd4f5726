// The exchange tables of the station tree and of the event definitions, as an import reads them
// from a data source: the input is a table, made into a SQLite file that the import opens
// through its ODBC driver, as a user's chosen data source is. The first byte chooses the kind
// (even: stations, odd: events); the rest is text (see SqliteText.h): the columns with
// their types, then the rows. A refused import leaves the list as it was.
#include "fuzz/FuzzSupport.h"
#include "fuzz/SqliteText.h"
#include "fuzz/UiSupport.h"

#include "korvo/model/Dbs.h"
#include "korvo/repository/ExpImp.h"

#include "platform/base/Array.h"
#include "platform/db/Diagnostics.h"
#include "platform/ui/MessageBox.h"

#include <dlfcn.h>
#include <string>

namespace
{
// The table a user names in the exchange dialog.
constexpr const char* kTable = "EXCHANGE";
std::string g_file;

void FreeList(CObArray& list)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        delete list[i];
    list.RemoveAll();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    korvo::fuzz::StartWindowing("fuzz_exchange_table");
    // A station whose server neither the table nor the program knows is told in a message box:
    // answered, not shown.
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    // The driver stays loaded between connections, as it does in a program that imports twice.
    for (const char* library :
         {"libodbcinst.so.2", "libodbcinst.so", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"})
        ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
    // The driver's complaints about a broken table go nowhere: they are no finding.
    SetOdbcLogSink([](const CString&) {});
    g_file = korvo::fuzz::Subfolder("exchange") + "/exchange.db";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const char kind = data[0] % 2 == 0 ? kExpImpStations : kExpImpEvents;
    if (!korvo::fuzz::WriteSqliteTable(g_file, kTable,
                                       std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)))
        return 0;
    CObArray list;
    // The station sheet's list starts with its root object, never a station.
    if (kind == kExpImpStations)
        list.Add(new CDbs);
    const INT_PTR before = list.GetSize();
    {
        CExpImp in(kind, 1, 0);
        in.m_connect = CString("Driver=SQLite3;Database=") + g_file.c_str() + ";";
        in.m_table = kTable;
        const BOOL imported = in.Import(list);
        in.Close();
        if (!imported && list.GetSize() != before)
            korvo::fuzz::Broken("a refused import appended to the list");
    }
    FreeList(list);
    return 0;
}
