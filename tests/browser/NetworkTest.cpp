// The upper levels of the browse tree over the test's own registry: the network's container
// and computers, the four categories of a computer, the servers each category finds on this
// computer and through another computer's registry, and servers built straight from a name.
#include "browser/BaseBrowserObject.h"

#include "browser/OPCBrowser.h"
#include "platform/base/NetworkResources.h"
#include "platform/base/Registry.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Guid.h"
#include "platform/com/Registration.h"
#include "platform/com/opc/OpcIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using namespace korvo::browser;
using namespace korvo::network;

namespace
{
// The four classes differ in the first and last fields only. Their second field is 0x1111, and the
// batch test makes further classes from kDa20Server by replacing that field with values from
// 0x2000 up, so its classes can't collide with these.
constexpr CLSID kDa20Server{0x5A0E1C01, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
constexpr CLSID kDa20NoProgId{0x5A0E1C02, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
constexpr CLSID kDa10Server{0x5A0E1C03, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};
constexpr CLSID kHdaServer{0x5A0E1C04, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x04}};

// A null name writes the key's default value. The assertions leave only this helper when they
// fail: the test is marked as failed, but the caller goes on with its next line.
void SetText(HKEY root, const std::string& path, const char* name, const std::string& value)
{
    HKEY key = nullptr;
    // RegCreateKeyEx makes the missing keys along the path and opens the key if it is already
    // there, so callers may write several values below one parent in any order.
    ASSERT_EQ(RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

std::string Text(REFGUID guid)
{
    return GuidToText(guid).GetString();
}

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can become.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The installation: two listed computers besides this one, and the servers of the fixture.
void InstallFixture()
{
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Computers\\KORVOPEER", "Address", "127.0.0.1");
    // This computer's name in other letters is another computer's name.
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Computers\\" + Lower(LocalComputerName()), "Address",
            "127.0.0.1");

    // The complete entry, with both a ProgID and a category. The tests compare whole server lists,
    // so another class with a ProgID in this category would change what CategoriesFindTheirServers
    // and the batch test expect.
    ClassRegistration da20;
    da20.clsid = kDa20Server;
    da20.description = "Fake DA 2.0";
    da20.progId = "Fake.DA20.1";
    da20.localServer = "/opt/fake/da20";
    da20.categories = {CATID_OPCDAServer20};
    ASSERT_EQ(RegisterClassEntries(da20), S_OK);
    ClassRegistration noProgId;
    // The progId member stays unset on purpose: this class is in the same category as the one
    // above, and the tests expect it to be missing from the list.
    noProgId.clsid = kDa20NoProgId;
    noProgId.description = "Fake without ProgID";
    noProgId.localServer = "/opt/fake/none";
    noProgId.categories = {CATID_OPCDAServer20};
    ASSERT_EQ(RegisterClassEntries(noProgId), S_OK);
    // Listed in its category by a key name in lower case.
    ClassRegistration hda;
    // No categories are set here, because the category key is written by hand below to control the
    // letter case of its name.
    hda.clsid = kHdaServer;
    hda.description = "Fake HDA";
    hda.progId = "Fake.HDA.1";
    hda.localServer = "/opt/fake/hda";
    ASSERT_EQ(RegisterClassEntries(hda), S_OK);
    SetText(HKEY_CLASSES_ROOT,
            "CLSID\\" + Text(kHdaServer) + "\\Implemented Categories\\" + Lower(Text(CATID_OPCHDAServer10)),
            nullptr, "");

    // Data Access 1.0: the marker key names the class, whose own ProgID names the server.
    ClassRegistration da10;
    da10.clsid = kDa10Server;
    da10.description = "Fake DA 1.0";
    // This ProgID differs from the marker key's name, so the expected "Fake.DA10.Real.1" shows
    // that the name was taken from the class and not from the marker.
    da10.progId = "Fake.DA10.Real.1";
    da10.localServer = "/opt/fake/da10";
    ASSERT_EQ(RegisterClassEntries(da10), S_OK);
    SetText(HKEY_CLASSES_ROOT, "Fake.DA10.Marker\\OPC", nullptr, "");
    SetText(HKEY_CLASSES_ROOT, "Fake.DA10.Marker\\CLSID", nullptr, Text(kDa10Server));
    // A marker without a class is skipped.
    SetText(HKEY_CLASSES_ROOT, "Fake.DA10.Broken\\OPC", nullptr, "");
}

// The cast through void* leaves the address as it is and asks no interface of the object, so it
// holds only for pointers that came from browser nodes. It adds no reference: the result shares
// the one the caller has.
IBaseBrowserObject* AsNode(IUnknown* unknown)
{
    return static_cast<IBaseBrowserObject*>(static_cast<void*>(unknown));
}

// The node hands out a string that the caller must free. A null name reads as empty text, and
// SysFreeString accepts null, so both cases take the same path.
std::u16string Name(IBaseBrowserObject* node)
{
    LPWSTR name = nullptr;
    node->GetObjectName(&name);
    std::u16string text = name ? name : u"";
    SysFreeString(name);
    return text;
}

std::string Narrow(const std::u16string& text)
{
    // Each UTF-16 unit is cut to one char, which keeps the text intact for ASCII only. The names
    // in these tests have to stay within that.
    return std::string(text.begin(), text.end());
}

// The children with a reference each (released by the fixture), or the failure.
class NetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFixture();
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        m_root = COPCBrowser::Create();
        // This is the reference that TearDown gives back.
        m_root->AddRef();
    }
    void TearDown() override
    {
        // The nodes go first, then the root, and CoUninitialize comes last, since no COM object
        // may be released after COM is shut down on the thread.
        for (IUnknown* node : m_kept)
            node->Release();
        m_root->Release();
        CoUninitialize();
    }
    // With a result pointer the caller gets the code and judges it; without one anything but S_OK
    // fails the test. The pointers returned stay valid until TearDown, and callers must not
    // release them.
    std::vector<IBaseBrowserObject*> Children(IBaseBrowserObject* node, HRESULT* result = nullptr)
    {
        DWORD count = 0;
        IEnumUnknown* enumerator = nullptr;
        const HRESULT hr = node->EnumObjects(&count, &enumerator, FALSE);
        if (result)
            *result = hr;
        else
            EXPECT_EQ(hr, S_OK);
        std::vector<IBaseBrowserObject*> children;
        // A failed enumeration may bring no enumerator, which gives an empty list. The cases that
        // expect an error code rely on this.
        if (!enumerator)
            return children;
        IUnknown* child = nullptr;
        ULONG fetched = 0;
        // Next gives S_OK only when it has filled the one slot asked for, so the first other code
        // ends the walk.
        while (enumerator->Next(1, &child, &fetched) == S_OK)
        {
            // The reference that Next gave moves into m_kept. Listing the same node twice adds two
            // entries, each with its own reference and its own release.
            m_kept.push_back(child);
            children.push_back(AsNode(child));
        }
        enumerator->Release();
        return children;
    }
    // The comparison is exact, letter case included, which is what tells the computer listed in
    // lower case from others. Null means that no child has the name, so callers check it before
    // use.
    IBaseBrowserObject* Child(IBaseBrowserObject* node, const std::u16string& name)
    {
        for (IBaseBrowserObject* child : Children(node))
        {
            if (Name(child) == name)
                return child;
        }
        return nullptr;
    }
    // The code is checked in here, so a caller interested only in the code may ignore the list.
    // Names come in enumeration order; callers sort them where the order doesn't matter.
    std::vector<std::string> Names(IBaseBrowserObject* node, HRESULT expected = S_OK)
    {
        HRESULT hr = S_OK;
        std::vector<std::string> names;
        for (IBaseBrowserObject* child : Children(node, &hr))
            names.push_back(Narrow(Name(child)));
        EXPECT_EQ(hr, expected);
        return names;
    }

    COPCBrowser* m_root = nullptr;
    std::vector<IUnknown*> m_kept;
};

DWORD Flags(IBaseBrowserObject* node)
{
    BROWSEOBJECTTYPE type{};
    // The start value 99 makes a call that writes no flags visible: the comparison with 0 would
    // fail.
    DWORD flags = 99;
    node->GetBrowseObjectType(&type, nullptr, &flags);
    return flags;
}
} // namespace

TEST_F(NetworkTest, RootListsTheNetworkThenThisComputer)
{
    const std::string local = LocalComputerName();
    // Compared without sorting, because the order is part of the check: the other tests take index
    // 0 as the network and index 1 as this computer.
    EXPECT_EQ(Names(m_root), (std::vector<std::string>{"Computers", local}));
    const auto top = Children(m_root);
    BROWSEOBJECTTYPE type{};
    top[0]->GetBrowseObjectType(&type, nullptr, nullptr);
    EXPECT_EQ(type, BOT_NETWORK);
    top[1]->GetBrowseObjectType(&type, nullptr, nullptr);
    EXPECT_EQ(type, BOT_COMPUTER);
    EXPECT_EQ(Flags(top[1]), BROWSEFLAG_LOCAL_COMPUTER);
    // The pointer starts as a value that isn't null, so the check for null below proves that
    // GetParent wrote it.
    IUnknown* parent = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(top[0]->GetParent(&parent), S_FALSE) << "the nodes under the root have no way up";
    EXPECT_EQ(parent, nullptr);

    // The container lists the installation's computers; one differing from this computer's
    // name only in letter case is another computer.
    std::vector<std::string> listed = Names(top[0]);
    // Sorting makes the check independent of the order in which the registry lists its keys.
    // Capitals sort before small letters, so KORVOPEER comes before a name that begins with a
    // small letter.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"KORVOPEER", Lower(local)}));
    for (IBaseBrowserObject* computer : Children(top[0]))
    {
        EXPECT_EQ(Flags(computer), 0u) << Narrow(Name(computer));
        ASSERT_EQ(computer->GetParent(&parent), S_OK);
        EXPECT_EQ(parent, static_cast<IUnknown*>(top[0]));
        // GetParent hands out a reference of its own, which is not in m_kept and must be given
        // back here.
        parent->Release();
    }
}

TEST_F(NetworkTest, ComputerShowsFourCategoriesInOrderAndItsName)
{
    IBaseBrowserObject* computer = Children(m_root)[1];
    const auto categories = Children(computer);
    ASSERT_EQ(categories.size(), 4u);
    struct Expected
    {
        const char* name;
        BROWSEOBJECTSUBTYPE subtype;
    };
    // The position in this table is the index by which the other tests pick a category: 0 and 1
    // for Data Access 1.0 and 2.0, 2 for alarms and events, 3 for history data.
    const Expected expected[] = {{"OPC Data Access Servers Version 1.0", BOST_DA},
                                 {"OPC Data Access Servers Version 2.0", BOST_DA},
                                 {"OPC Alarm & Event Server Version 1.0", BOST_AE},
                                 {"OPC History Data Access Servers Version 1.0", BOST_HDA}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Narrow(Name(categories[i])), expected[i].name);
        BROWSEOBJECTTYPE type{};
        BROWSEOBJECTSUBTYPE subtype{};
        DWORD flags = 0;
        categories[i]->GetBrowseObjectType(&type, &subtype, &flags);
        EXPECT_EQ(type, BOT_SERVER_SPECIFICATION);
        EXPECT_EQ(subtype, expected[i].subtype);
        LONG has = 0;
        // A category doesn't answer whether it has children; a caller has to enumerate it to find
        // out.
        EXPECT_EQ(categories[i]->HasChildren(&has), E_NOTIMPL);
    }

    // ResetProperty puts the walk at the first property, and each NextProperty call then moves it
    // on by one.
    ASSERT_EQ(computer->ResetProperty(), S_OK);
    // The start value differs from the expected 0, so the check shows that the id was written.
    DWORD id = 9;
    LPWSTR name = nullptr;
    LPWSTR description = nullptr;
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(computer->NextProperty(&id, &name, &description, &value), S_OK);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(std::u16string(name), u"Name");
    EXPECT_EQ(std::u16string(description), u"Computer Name");
    // The type is asserted first, because bstrVal may be read only when the variant holds a
    // string.
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(Narrow(value.bstrVal), LocalComputerName());
    SysFreeString(name);
    SysFreeString(description);
    VariantClear(&value);
    // S_FALSE on the second call means that the name is the computer's only property. The
    // description and value pointers may be null.
    EXPECT_EQ(computer->NextProperty(&id, &name, nullptr, nullptr), S_FALSE);
}

TEST_F(NetworkTest, CategoriesFindTheirServers)
{
    const std::string local = LocalComputerName();
    auto top = Children(m_root);
    IBaseBrowserObject* here = top[1];
    const std::string lower = Lower(local);
    IBaseBrowserObject* lowerCase = Child(top[0], std::u16string(lower.begin(), lower.end()));
    IBaseBrowserObject* peer = Child(top[0], u"KORVOPEER");
    ASSERT_NE(lowerCase, nullptr);
    ASSERT_NE(peer, nullptr);

    // The category is an index into the computer's four categories. The servers must be given in
    // sorted order, since the names found are sorted before the comparison.
    struct Case
    {
        const char* what;
        IBaseBrowserObject* computer;
        size_t category;
        HRESULT result;
        std::vector<std::string> servers;
    };
    // The same fixture is read by two routes: "here" as this computer, and "lowerCase" as another
    // one whose registry is opened by name. Both must give the same lists. For the peer, Data
    // Access 1.0 passes on the Windows error, 53 as 0x80070035, while the other two categories
    // answer E_FAIL.
    const Case cases[] = {
        {"DA 1.0 here: named by the class's ProgID, a marker without a class skipped",
         here,
         0,
         S_OK,
         {"Fake.DA10.Real.1"}},
        {"DA 2.0 here: the class without a ProgID is left out", here, 1, S_OK, {"Fake.DA20.1"}},
        {"AE here: none", here, 2, S_OK, {}},
        {"HDA here: the category manager finds a key named in lower case", here, 3, S_OK, {"Fake.HDA.1"}},
        {"DA 1.0 through the other name's registry", lowerCase, 0, S_OK, {"Fake.DA10.Real.1"}},
        {"DA 2.0 through the registry: no ProgID key, no server", lowerCase, 1, S_OK, {"Fake.DA20.1"}},
        {"HDA through the registry: the category key in other letter case matches",
         lowerCase,
         3,
         S_OK,
         {"Fake.HDA.1"}},
        {"a peer's DA 1.0 registry is not served: its code comes back, no box",
         peer,
         0,
         HRESULT_FROM_WIN32(ERROR_BAD_NETPATH),
         {}},
        {"a peer's DA 2.0 registry is not served", peer, 1, E_FAIL, {}},
        {"a peer's HDA registry is not served", peer, 3, E_FAIL, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IBaseBrowserObject* category = Children(c.computer)[c.category];
        std::vector<std::string> names = Names(category, c.result);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.servers);
    }

    // A server node: its ProgID and class, its category above it.
    IBaseBrowserObject* category = Children(here)[1];
    // Index 0 is enough, since the table above expects exactly one Data Access 2.0 server on this
    // computer.
    IBaseBrowserObject* server = Children(category)[0];
    BROWSEOBJECTTYPE type{};
    BROWSEOBJECTSUBTYPE subtype{};
    server->GetBrowseObjectType(&type, &subtype, nullptr);
    EXPECT_EQ(type, BOT_SERVER);
    EXPECT_EQ(subtype, BOST_DA);
    ASSERT_EQ(server->ResetProperty(), S_OK);
    std::vector<std::pair<std::string, std::string>> properties;
    for (;;)
    {
        DWORD id = 0;
        LPWSTR name = nullptr;
        LPWSTR description = nullptr;
        VARIANT value;
        // VariantClear reads the type field, so the variant needs a valid empty state before each
        // call.
        VariantInit(&value);
        if (server->NextProperty(&id, &name, &description, &value) != S_OK)
            break;
        // SysStringLen gives 0 for null as well, so a missing and an empty description both pass.
        EXPECT_EQ(SysStringLen(description), 0u);
        // A value that isn't a string becomes "?", so a wrong type fails the comparison below
        // instead of being read as a string pointer.
        properties.emplace_back(Narrow(name), value.vt == VT_BSTR ? Narrow(value.bstrVal) : "?");
        SysFreeString(name);
        SysFreeString(description);
        VariantClear(&value);
    }
    EXPECT_EQ(properties, (std::vector<std::pair<std::string, std::string>>{{"ProgID", "Fake.DA20.1"},
                                                                            {"CLSID", Text(kDa20Server)}}));
}

TEST_F(NetworkTest, ServerBuiltFromAComputerNameKeepsItsChainAlive)
{
    const std::string classText = Text(kDa20Server);
    const std::u16string wideClass(classText.begin(), classText.end());
    BSTR clsid = SysAllocString(wideClass.c_str());
    BSTR progId = SysAllocString(u"Fake.DA20.1");

    struct Case
    {
        const char* computer;
        HRESULT result;
    };
    // As an HRESULT, 67 has no failure bit and FAILED would be false for it, so the loop compares
    // the exact code. The host is refused with and without the leading backslashes, and so is a
    // path that goes on after a listed computer's name.
    const Case refused[] = {{"\\\\NOSUCHHOST", 67}, {"NOSUCHHOST", 67}, {"\\\\KORVOPEER\\..\\X", 67}};
    for (const Case& c : refused)
    {
        IUnknown* object = reinterpret_cast<IUnknown*>(0x1);
        EXPECT_EQ(m_root->GetBrowserObject(c.computer, clsid, progId, &object), c.result) << c.computer;
        EXPECT_EQ(object, nullptr);
    }
    // The computer is one that is accepted further down, which leaves the class text as the only
    // reason for the failure.
    BSTR badClass = SysAllocString(u"not a class");
    IUnknown* object = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_TRUE(FAILED(m_root->GetBrowserObject("\\\\KORVOPEER", badClass, progId, &object)));
    EXPECT_EQ(object, nullptr);
    SysFreeString(badClass);

    const std::string here = "\\\\" + LocalComputerName();
    struct Built
    {
        std::string computer;
        DWORD flags;
    };
    const Built built[] = {{here, BROWSEFLAG_LOCAL_COMPUTER}, {"\\\\KORVOPEER", 0}};
    for (const Built& b : built)
    {
        SCOPED_TRACE(b.computer);
        IUnknown* made = nullptr;
        // The new server comes with one reference that belongs to this test. It is not in m_kept,
        // so it is released by hand at the end of the pass.
        ASSERT_EQ(m_root->GetBrowserObject(b.computer.c_str(), clsid, progId, &made), S_OK);
        IBaseBrowserObject* server = AsNode(made);
        EXPECT_EQ(Name(server), u"Fake.DA20.1");
        // The category and computer above it live as long as the server.
        IUnknown* category = nullptr;
        // The test holds nothing above the server except what GetParent hands out, so walking up
        // two levels works only if each node keeps its parent.
        ASSERT_EQ(server->GetParent(&category), S_OK);
        EXPECT_EQ(Name(AsNode(category)), u"");
        IUnknown* computer = nullptr;
        ASSERT_EQ(AsNode(category)->GetParent(&computer), S_OK);
        EXPECT_EQ(Flags(AsNode(computer)), b.flags);
        computer->Release();
        category->Release();
        server->Release();
    }
    SysFreeString(clsid);
    SysFreeString(progId);
}

TEST_F(NetworkTest, CategoryManagerBatchesListEveryServerOnce)
{
    // More classes than one batch holds, and not a multiple of it.
    std::vector<std::string> expected{"Fake.DA20.1"};
    // With the fixture's two classes the category holds 25 classes, of which 24 have a ProgID and
    // are expected in the list.
    for (int i = 0; i < 23; ++i)
    {
        CLSID clsid = kDa20Server;
        // Data2 runs from 0x2000 to 0x2016, which makes each entry a class of its own under the
        // ProgIDs Fake.Batch.100 to Fake.Batch.122.
        clsid.Data2 = static_cast<WORD>(0x2000 + i);
        const std::string progId = "Fake.Batch." + std::to_string(100 + i);
        ClassRegistration entry;
        entry.clsid = clsid;
        entry.description = "Fake batch server";
        entry.progId = progId.c_str();
        entry.localServer = "/opt/fake/batch";
        entry.categories = {CATID_OPCDAServer20};
        ASSERT_EQ(RegisterClassEntries(entry), S_OK);
        expected.push_back(progId);
    }
    std::sort(expected.begin(), expected.end());
    IBaseBrowserObject* category = Children(Children(m_root)[1])[1];
    std::vector<std::string> names = Names(category);
    std::sort(names.begin(), names.end());
    // Comparing the whole sorted lists catches a server lost between two batches as well as one
    // listed twice.
    EXPECT_EQ(names, expected);

    // The category GetBrowserObject puts above its server has no record: nothing to list.
    const std::string classText = Text(kDa20Server);
    const std::u16string wideClass(classText.begin(), classText.end());
    BSTR clsid = SysAllocString(wideClass.c_str());
    BSTR progId = SysAllocString(u"Fake.DA20.1");
    IUnknown* made = nullptr;
    ASSERT_EQ(m_root->GetBrowserObject(("\\\\" + LocalComputerName()).c_str(), clsid, progId, &made), S_OK);
    IUnknown* bare = nullptr;
    ASSERT_EQ(AsNode(made)->GetParent(&bare), S_OK);
    // Called for the check of the code inside Names; the list itself is not needed.
    Names(AsNode(bare), E_FAIL);
    bare->Release();
    made->Release();
    SysFreeString(clsid);
    SysFreeString(progId);
}
