// The library manager's English language library as built: every resource of the graphic object
// classes and of the library manager's own subsystems that their id headers name exists in it,
// and no dialog or text number is given twice among them.
#include "lang/KorvoLibResource.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/res/Resource.h"
#include "tests/support/ResourceIds.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace korvo::test;

namespace
{
HMODULE Library()
{
    static const HMODULE module = LoadLibrary("KorvoLibENG.DLL");
    return module;
}

std::vector<IdDefinition> LibraryIds()
{
    std::vector<IdDefinition> ids = ReadIds("lang/ids/Objects.h");
    for (IdDefinition& id : ReadIds("lang/ids/LibCore.h"))
        ids.push_back(std::move(id));
    for (IdDefinition& id : ReadIds("lang/ids/LibView.h"))
        ids.push_back(std::move(id));
    for (IdDefinition& id : ReadIds("lang/ids/LibShell.h"))
        ids.push_back(std::move(id));
    return ids;
}
} // namespace

TEST(KorvoLibENGTest, EveryDialogAndTextOfTheLibraryHeadersExists)
{
    ASSERT_NE(Library(), nullptr) << GetLastError();
    ASSERT_GT(LibraryIds().size(), 50u);
    std::set<DWORD> controls;
    for (const IdDefinition& id : LibraryIds())
    {
        DialogTemplate dialog;
        if (id.name.rfind("IDD_", 0) == 0 &&
            LoadDialogTemplate(Library(), MAKEINTRESOURCE(id.number), dialog))
        {
            for (const DialogItemTemplate& item : dialog.items)
                controls.insert(item.id);
        }
    }
    for (const IdDefinition& id : LibraryIds())
    {
        SCOPED_TRACE(id.header + ":" + std::to_string(id.line) + ": " + id.name);
        for (const std::string& kind : id.kinds)
        {
            if (kind == "STRING")
            {
                CString text;
                LoadStringResource(Library(), static_cast<UINT>(id.number), text);
                EXPECT_FALSE(text.IsEmpty());
            }
            else if (kind == "DIALOG")
            {
                EXPECT_NE(FindResource(Library(), MAKEINTRESOURCE(id.number), RT_DIALOG), nullptr);
            }
            else if (kind == "CONTROL" && id.header == "lang/ids/LibCore.h")
            {
                EXPECT_TRUE(controls.count(static_cast<DWORD>(id.number)));
            }
        }
    }
}

TEST(KorvoLibENGTest, TheLibraryDocumentsTextsExist)
{
    // Untitled, the save question, a failed command, a library written by a newer version; the
    // question and the newer version name the file.
    for (const UINT id : {61443u, 61699u, 61705u, 10289u})
    {
        CString text;
        LoadStringResource(Library(), id, text);
        EXPECT_FALSE(text.IsEmpty()) << id;
        if (id == 61699u || id == 10289u)
        {
            EXPECT_NE(text.Find("%1"), -1) << id;
        }
    }
}

TEST(KorvoLibENGTest, NoDialogOrTextNumberIsDefinedTwice)
{
    std::map<std::pair<std::string, long>, std::string> seen;
    for (const IdDefinition& id : LibraryIds())
    {
        for (const std::string& kind : id.kinds)
        {
            if (kind != "STRING" && kind != "DIALOG")
                continue;
            const auto [where, added] = seen.emplace(std::make_pair(kind, id.number), id.name);
            EXPECT_TRUE(added) << id.name << " and " << where->second << " are both " << kind << " "
                               << id.number;
        }
    }
}
