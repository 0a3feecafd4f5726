// The data block page's OPC browse on the real sheet: the browser component is asked for the
// node of the station's server (here a browser of the test's own, registered in this process),
// the item browse dialog picks items, and each becomes a variable of the block with its value
// type from the item's "Datatype". Without a registered browser the press registers the
// browser library of the program's folder and the next press browses with it.
#include "tests/korvo/engineering/StationSheetFixture.h"

#include "korvo/comm/opc/OPCItemBrowseDlg.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/tools/TreePage.h"
#include "korvo/util/SystemServices.h"

#include "browser/BaseBrowserObject.h"
#include "lang/ids/Engineering.h"

#include "platform/base/SystemInfo.h"
#include "platform/base/WinError.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComErrors.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Registration.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// The count starts at 1 and belongs to whoever called new, so a creator must pass that reference
// on or call Release. The destructor is protected, which leaves Release as the way to destroy an
// object. Each derived class adds its own QueryInterface.
template <class Interface> class Counted : public Interface
{
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

protected:
    virtual ~Counted() = default;
    std::atomic<ULONG> m_refs{1};
};

class Enumerator final : public Counted<IEnumUnknown>
{
public:
    // Takes one reference for each object and gives it back in the destructor, so the list stays
    // valid even when the node that made it is released first.
    explicit Enumerator(std::vector<IUnknown*> objects) : m_objects(std::move(objects))
    {
        for (IUnknown* object : m_objects)
            object->AddRef();
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IEnumUnknown ? static_cast<IEnumUnknown*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Hands out objects from the current position on, each with a reference the caller has to
    // release. S_OK means the full count was given, S_FALSE that the list ran out: with three
    // children and a count of 2 the calls give 2 with S_OK, 1 with S_FALSE, then 0 with S_FALSE.
    HRESULT Next(ULONG count, IUnknown** elements, ULONG* fetched) override
    {
        ULONG given = 0;
        for (; given < count && m_position < m_objects.size(); ++given)
        {
            elements[given] = m_objects[m_position++];
            elements[given]->AddRef();
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        m_position += count;
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumUnknown**) override { return E_NOTIMPL; }

private:
    ~Enumerator() override
    {
        for (IUnknown* object : m_objects)
            object->Release();
    }
    std::vector<IUnknown*> m_objects;
    std::size_t m_position = 0;
};

// A node of the browser: the root (which finds the server), the server, a branch or an item
// with an optional "Datatype" property.
class Node final : public Counted<IBaseBrowserObject>
{
public:
    Node(std::string name, std::string itemId, BROWSEOBJECTTYPE type)
        : m_name(std::move(name)), m_itemId(std::move(itemId)), m_type(type)
    {}
    // Adds a child whose ID is this node's ID, a dot and the name, such as Plant.Flow, or the bare
    // name when this node has no ID. The parent keeps the child's creation reference; the returned
    // pointer is only borrowed. The VARIANT is copied as it stands, so a string inside it now
    // belongs to the item and the caller must not clear it.
    Node* Item(const std::string& name, std::optional<VARIANT> datatype)
    {
        auto* item = new Node(name, m_itemId.empty() ? name : m_itemId + "." + name, BOT_ITEM);
        item->m_datatype = datatype;
        m_children.push_back(item);
        return item;
    }
    Node* Branch(const std::string& name)
    {
        auto* branch = new Node(name, name, BOT_BRANCH);
        m_children.push_back(branch);
        return branch;
    }

    // The root's answer to GetBrowserObject and what it was asked.
    Node* server = nullptr;
    HRESULT serverResult = S_OK;
    std::vector<std::string> asked;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IBaseBrowserObject
                      ? static_cast<IBaseBrowserObject*>(this)
                      : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT GetObjectName(LPWSTR* name) override
    {
        *name = SysAllocString(Utf8ToUtf16(m_name).c_str());
        return S_OK;
    }
    HRESULT EnumObjects(DWORD* count, IEnumUnknown** objects, LONG) override
    {
        std::vector<IUnknown*> children(m_children.begin(), m_children.end());
        if (count)
            *count = static_cast<DWORD>(children.size());
        *objects = new Enumerator(children);
        return S_OK;
    }
    HRESULT GetFullObjectName(unsigned short** name) override
    {
        *name = reinterpret_cast<unsigned short*>(SysAllocString(Utf8ToUtf16(m_itemId).c_str()));
        return S_OK;
    }
    HRESULT GetBrowseObjectType(BROWSEOBJECTTYPE* type, BROWSEOBJECTSUBTYPE* subType, DWORD* flags) override
    {
        *type = m_type;
        if (subType)
            *subType = BOST_DA;
        if (flags)
            *flags = 0;
        return S_OK;
    }
    HRESULT GetParent(IUnknown**) override { return E_NOTIMPL; }
    // The position belongs to the node and not to the reader, so a second walk over the properties
    // has to begin with this call.
    HRESULT ResetProperty() override
    {
        m_property = 0;
        return S_OK;
    }
    // An access-rights property first, then "Datatype" when the item has one.
    HRESULT NextProperty(DWORD* id, LPWSTR* name, LPWSTR* description, VARIANT* value) override
    {
        // Counts on even past the last property, so S_FALSE, once given, is given again until
        // ResetProperty.
        const int index = m_property++;
        if (index == 0)
        {
            *id = 5;
            *name = SysAllocString(u"Rights");
            *description = SysAllocString(u"Item Access Rights");
            value->vt = VT_I4;
            value->lVal = 3;
            return S_OK;
        }
        if (index == 1 && m_datatype)
        {
            *id = 1;
            *name = SysAllocString(u"Datatype");
            *description = SysAllocString(u"Item Canonical Datatype");
            // VariantCopy duplicates a string value, so the reader can clear its copy while the
            // node keeps its own. It clears the target first, which therefore has to be an
            // initialised VARIANT.
            return VariantCopy(value, &*m_datatype);
        }
        return S_FALSE;
    }
    // Answers for the root node. The arguments are recorded before the result is chosen, so a
    // refused call can be checked too. With serverResult left at S_OK, server must be set.
    HRESULT GetBrowserObject(LPCSTR computer, BSTR classId, BSTR serverName, IUnknown** object) override
    {
        asked = {computer, Utf16ToUtf8(classId).GetString(), Utf16ToUtf8(serverName).GetString()};
        *object = nullptr;
        // Compared with S_OK and not through FAILED: ERROR_BAD_NET_NAME is 67, a positive HRESULT
        // that FAILED would let pass as success.
        if (serverResult != S_OK)
            return serverResult;
        server->AddRef();
        *object = server;
        return S_OK;
    }
    HRESULT HasChildren(LONG* result) override
    {
        *result = m_children.empty() ? FALSE : TRUE;
        return S_OK;
    }

private:
    // Gives back the creation references of the children and the server, and the datatype's string
    // if it holds one. A child somebody else still refers to lives on until that reference goes.
    ~Node() override
    {
        for (Node* child : m_children)
            child->Release();
        if (server)
            server->Release();
        if (m_datatype)
            VariantClear(&*m_datatype);
    }
    std::string m_name;
    std::string m_itemId;
    BROWSEOBJECTTYPE m_type;
    std::vector<Node*> m_children;
    std::optional<VARIANT> m_datatype;
    int m_property = 0;
};

// Gives the root node for the browser's class.
class Factory final : public Counted<IClassFactory>
{
public:
    explicit Factory(Node* root) : m_root(root) { m_root->AddRef(); }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object =
            iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Every creation hands out the same root node, so what a test sets in serverResult reaches the
    // sheet's browser, and what the sheet asked can be read back through m_root.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        ++created;
        return outer ? CLASS_E_NOAGGREGATION : m_root->QueryInterface(iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    int created = 0;

private:
    ~Factory() override { m_root->Release(); }
    Node* m_root;
};

// An item's data type is itself a number: Short(VT_R4) makes a VT_I2 variant holding 4, the code
// of a 32-bit float.
VARIANT Short(SHORT value)
{
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_I2;
    variant.iVal = value;
    return variant;
}

// The new string belongs to the variant and passes with it to the item, whose destructor clears
// it.
VARIANT Text(const char16_t* value)
{
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_BSTR;
    variant.bstrVal = SysAllocString(value);
    return variant;
}

std::string ThisComputer()
{
    char name[256] = {};
    DWORD size = sizeof name;
    GetComputerName(name, &size);
    return name;
}

// Every test drives the sheet through Browse on the block G1 of the station Line. The fixture
// holds one reference to the root node and one to the factory; both stay null in a test that does
// not call RegisterBrowser.
class StationSheetOpcBrowseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadEnglishLanguageLibrary();
        // COM must be up before RegisterBrowser registers a class object, and it is shut down last
        // in TearDown, after the references to the test's objects are gone.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        MakePlant(m_document);
        m_line = MakeStation("Line", SysDescription::kOpcServer, "OPC1");
        SysDescription* description = m_line->GetDescription();
        // Variant 0 starts as a networked one, so the browse asks for the computer stored below,
        // with two backslashes put before its name. Two tests switch this off to get the local
        // computer.
        description->SetVariantNet(0, TRUE);
        description->SetVariantText(SysDescription::kVariantCLSID, 0,
                                    "{5C1E0A11-0000-4000-8000-000000000001}");
        description->SetVariantText(SysDescription::kVariantServer, 0, "HALM.OPC_Korvo.1");
        description->SetVariantText(SysDescription::kVariantComputer, 0, "KORVOPEER");
        MakeDbs(m_line, "G1", 0);
        m_document.stations.Add(m_line);
        COPCItemBrowseDlg::RememberedRect() = RECT{0, 0, 0, 0};
    }
    void TearDown() override
    {
        // A hook set by a test captures vectors local to the test body, which are gone by now, so
        // it is taken out before anything else happens.
        SetMessageBoxHook({});
        if (m_cookie)
            CoRevokeClassObject(m_cookie);
        if (m_factory)
            m_factory->Release();
        if (m_root)
            m_root->Release();
        CoUninitialize();
    }

    // The test's browser for the class, over a server with the branch "Plant" of items.
    void RegisterBrowser()
    {
        m_root = new Node("Network", "", BOT_NETWORK);
        m_root->server = new Node("Server", "", BOT_SERVER);
        Node* plant = m_root->server->Branch("Plant");
        plant->Item("Flow", Short(VT_R4));
        plant->Item("Level", Short(VT_R8));
        plant->Item("Label", Short(VT_BSTR));
        plant->Item("Count", Short(VT_I4));
        // Read as a number, 5 is VT_R8, so this item is expected to become a float value like
        // Level, which carries the same code as a number.
        plant->Item("State", Text(u"5"));    // a text that converts
        plant->Item("Mode", Text(u"float")); // one that does not
        plant->Item("Raw", std::nullopt);
        m_factory = new Factory(m_root);
        ASSERT_EQ(CoRegisterClassObject(CLSID_OPCBrowser, m_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                        &m_cookie),
                  S_OK);
    }

    // Opens the sheet on the block, presses the browse button; `inDialog` runs in the item
    // browse dialog when it opens (nullptr: it must not open). Then the sheet is cancelled.
    void Browse(const std::function<void(COPCItemBrowseDlg&)>& inDialog,
                const std::function<void(ScriptedSheet&)>& afterwards)
    {
        m_document.linked = m_linked;
        // Each call opens a new sheet. The sheet edits copies and every run ends with Cancel, so a
        // second call finds the block empty again.
        ScriptedSheet sheet;
        sheet.answers = m_answers;
        ModalSteps steps;
        bool dialogOpened = false;
        // The steps run inside the modal loops while DoModal below blocks, so all of them have to
        // be queued before it.
        steps.Add([&] {
            ASSERT_NE(sheet.m_pPanel, nullptr);
            CDbs* block = sheet.Station("Line")->GetDbs(0);
            sheet.m_pPanel->GetTree().SelectObjectItem(reinterpret_cast<DWORD_PTR>(block), TRUE);
            sheet.m_pPanel->GetTree().SetCurrentItem(reinterpret_cast<DWORD_PTR>(block));
            CDbsPage& page = sheet.m_dbsPage;
            ASSERT_TRUE(page.GetDlgItem(IDC_DBS_OPC_BROWSE)->IsWindowVisible());
            ASSERT_TRUE(page.GetDlgItem(IDC_DBS_OPC_BROWSE)->IsWindowEnabled());
            // Posted: the item browse dialog's own loop runs the next step.
            ::PostMessage(page.GetDlgItem(IDC_DBS_OPC_BROWSE)->m_hWnd, BM_CLICK, 0, 0);
        });
        if (inDialog)
        {
            steps.Add([&] {
                // FromHandlePermanent gives only a window object already attached to the handle. A
                // null result or a window of another class ends in a null pointer here, which the
                // assertion catches.
                auto* dialog =
                    dynamic_cast<COPCItemBrowseDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
                ASSERT_NE(dialog, nullptr);
                dialogOpened = true;
                inDialog(*dialog);
            });
        }
        // A fatal assertion inside `afterwards` returns from that function only, so the cancel is
        // still sent. Without it DoModal would not return and the test would hang.
        steps.Add([&] {
            afterwards(sheet);
            sheet.m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        // The expectations live inside the steps, so a step that never ran would otherwise pass
        // unnoticed.
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(dialogOpened, inDialog != nullptr);
    }

    // Opens "Plant", picks all its items and presses OK.
    static void PickAll(COPCItemBrowseDlg& dialog)
    {
        CTreePage& tree = *dialog.m_pTab->GetTreePage();
        // The tree begins with the server's contents, so its first root item is the branch Plant
        // and not the server itself.
        HTREEITEM plant = tree.GetRootItem();
        ASSERT_NE(plant, nullptr);
        tree.Expand(plant, TVE_EXPAND);
        tree.SetItemState(plant, TVIS_SELECTED, TVIS_SELECTED);
        dialog.OnAdd();
        SaveScreenshot(dialog.m_hWnd, "opc_browse_of_block.png");
        // WM_COMMAND sent to the dialog does not depend on the state of the button, so that state
        // is checked on its own.
        ASSERT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }

    FakeDocument m_document;
    // Declared after m_document, so it is destroyed before the document it points to.
    LinkScope m_link{&m_document};
    CStation* m_line = nullptr;
    Node* m_root = nullptr;
    Factory* m_factory = nullptr;
    DWORD m_cookie = 0;
    BOOL m_linked = FALSE;
    std::map<UINT, int> m_answers;
};
} // namespace

// Follows each item's Datatype to the variable: VT_R4, VT_R8 and the text "5" give a float, VT_I4
// a long and VT_BSTR a text. Mode, whose text is no number, and Raw, which has no Datatype, end as
// long.
TEST_F(StationSheetOpcBrowseTest, PickedItemsBecomeVariablesTypedByTheirDatatype)
{
    RegisterBrowser();
    struct Row
    {
        const char* name;
        const char* itemId;
        int valueType;
    };
    // In the dialog's row order (the tree's, sorted by name).
    const Row rows[] = {
        {"Plant_Count", "Plant.Count", kValueLong},  {"Plant_Flow", "Plant.Flow", kValueFloat},
        {"Plant_Label", "Plant.Label", kValueText},  {"Plant_Level", "Plant.Level", kValueFloat},
        {"Plant_Mode", "Plant.Mode", kValueLong},    {"Plant_Raw", "Plant.Raw", kValueLong},
        {"Plant_State", "Plant.State", kValueFloat},
    };
    Browse(PickAll, [&](ScriptedSheet& sheet) {
        const CDbs* block = sheet.Station("Line")->GetDbs(0);
        ASSERT_EQ(block->GetVariableCount(), static_cast<int>(std::size(rows)));
        // Collects the variables in the order they were announced. Comparing this list with the
        // rows shows that each variable was announced once and in the dialog's row order.
        std::vector<LPARAM> inserted;
        for (const auto& [code, parameter] : sheet.notifications)
            if (code == CStationSheet::kVariableInserted)
                inserted.push_back(parameter);
        ASSERT_EQ(inserted.size(), std::size(rows));
        for (std::size_t i = 0; i < std::size(rows); ++i)
        {
            const CPMakerConf* variable = sheet.Variable(rows[i].name);
            ASSERT_NE(variable, nullptr) << rows[i].name;
            EXPECT_EQ(reinterpret_cast<LPARAM>(variable), inserted[i]) << rows[i].name;
            EXPECT_STREQ(variable->GetText(kDDEItemName), rows[i].itemId);
            EXPECT_EQ(variable->PMakerType, 127) << rows[i].name;
            EXPECT_EQ(variable->GetValueType(), rows[i].valueType) << rows[i].name;
            EXPECT_EQ(variable->GetOwner(), block);
        }
        EXPECT_TRUE(sheet.IsPMakerNameUsed("Plant_Flow"));
        SaveScreenshot(sheet.m_hWnd, "page_659_opc_browsed.png");
        EXPECT_TRUE(sheet.messages.empty());
    });
    // A networked variant: its computer, class and server.
    EXPECT_EQ(m_root->asked,
              (std::vector<std::string>{"\\\\KORVOPEER", "{5C1E0A11-0000-4000-8000-000000000001}",
                                        "HALM.OPC_Korvo.1"}));
    // Not networked: this computer.
    m_line->GetDescription()->SetVariantNet(0, FALSE);
    // The dialog is cancelled, so the block stays without variables; the seven of the first run
    // went with its sheet. The browser has been asked by then, which is all the check below needs.
    Browse(
        [](COPCItemBrowseDlg& dialog) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        },
        [](ScriptedSheet& sheet) { EXPECT_EQ(sheet.Station("Line")->GetDbs(0)->GetVariableCount(), 0); });
    ASSERT_FALSE(m_root->asked.empty());
    EXPECT_EQ(m_root->asked[0], "\\\\" + ThisComputer());
}

// A picked item whose name is on the removed list can bring the old configuration back. Its
// comment and ID survive, while the item ID and the type code are taken from the picked item.
TEST_F(StationSheetOpcBrowseTest, ARemovedVariableOfTheNameIsTakenBackWithTheItem)
{
    RegisterBrowser();
    m_linked = TRUE;
    auto* kept = new CPMakerConf;
    kept->SetText(kPMakerName, "Plant_Flow");
    kept->SetText(kTextComment, "kept");
    // A new variable has the ID 0, so 42 shows later that the old object's data came back.
    kept->PMakerID = 42;
    kept->PMakerType = 4;
    m_document.removed.Add(kept);
    m_answers[IDS_ASK_TAKE_BACK_REMOVED] = IDYES;
    Browse(
        [](COPCItemBrowseDlg& dialog) {
            CTreePage& tree = *dialog.m_pTab->GetTreePage();
            HTREEITEM plant = tree.GetRootItem();
            tree.Expand(plant, TVE_EXPAND);
            for (HTREEITEM item = tree.GetChildItem(plant); item; item = tree.GetNextSiblingItem(item))
            {
                auto* node = reinterpret_cast<CTreeItem*>(tree.GetItemData(item));
                // Two of the seven items are picked: Flow, whose variable name is on the removed
                // list, and Raw, whose name is not. That is why a single question is expected.
                if (node->GetObjectName() == "Flow" || node->GetObjectName() == "Raw")
                    dialog.AddPickedItem(node, FALSE);
            }
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        },
        [](ScriptedSheet& sheet) {
            EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_ASK_TAKE_BACK_REMOVED});
            EXPECT_EQ(sheet.m_removedVariables.GetSize(), 0);
            const CPMakerConf* flow = sheet.Variable("Plant_Flow");
            ASSERT_NE(flow, nullptr);
            // The kept configuration with the item's name and type code.
            EXPECT_STREQ(flow->GetText(kTextComment), "kept");
            EXPECT_EQ(flow->PMakerID, 42u);
            EXPECT_STREQ(flow->GetText(kDDEItemName), "Plant.Flow");
            EXPECT_EQ(flow->PMakerType, 127);
            const CPMakerConf* raw = sheet.Variable("Plant_Raw");
            ASSERT_NE(raw, nullptr);
            EXPECT_EQ(raw->GetValueType(), kValueLong);
            EXPECT_EQ(raw->PMakerID, 0u);
        });
}

// Runs the same press with two codes. The RPC error 1722 becomes the failing HRESULT 0x800706BA,
// while the network code keeps its plain value 67. In both cases one message appears, the item
// dialog stays closed and no variable is made.
TEST_F(StationSheetOpcBrowseTest, AServerTheBrowserCannotReachIsSaidWithTheSystemsText)
{
    RegisterBrowser();
    // A failing code, and the network's own code for a computer nobody knows (a network
    // station whose computer is left empty), which the browser hands back unchanged.
    for (const HRESULT code :
         {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), static_cast<HRESULT>(ERROR_BAD_NET_NAME)})
    {
        SCOPED_TRACE(code);
        m_root->serverResult = code;
        std::vector<std::string> boxes;
        SetMessageBoxHook([&](const MessageBoxRequest& request) {
            boxes.emplace_back(request.text.GetString());
            return IDOK;
        });
        Browse(nullptr, [](ScriptedSheet& sheet) {
            EXPECT_EQ(sheet.Station("Line")->GetDbs(0)->GetVariableCount(), 0);
        });
        ASSERT_EQ(boxes.size(), 1u);
        CString expected;
        // Built from the same code by the same function, so the comparison holds whatever language
        // the system's texts are in.
        AppendSystemErrorText(static_cast<DWORD>(code), expected);
        EXPECT_EQ(boxes[0], expected.GetString());
        CString unspecified;
        // The text for E_FAIL must differ, which shows that the box reports the browser's own code
        // and not a general failure.
        AppendSystemErrorText(static_cast<DWORD>(E_FAIL), unspecified);
        EXPECT_NE(boxes[0], unspecified.GetString());
    }
}

// No browser class: the first press registers the browser library of the program's folder
// (nothing is started), the second creates the real browser, which asks for the server.
TEST_F(StationSheetOpcBrowseTest, AnUnregisteredBrowserIsRegisteredOnceAndTheNextPressBrowses)
{
    // Entries left in the registry would let the first press succeed. RegisterBrowser is not
    // called either, since a class object registered in this process would be found just the same.
    UnregisterClassEntries(CLSID_OPCBrowser);
    m_line->GetDescription()->SetVariantNet(0, FALSE);
    IUnknown* probe = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_OPCBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&probe)),
              REGDB_E_CLASSNOTREG);
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.emplace_back(request.text.GetString());
        return IDOK;
    });
    // The first press opens no dialog; its effect is the registration, checked below by creating
    // the class that was not found before.
    Browse(nullptr, [](ScriptedSheet&) {});
    EXPECT_TRUE(boxes.empty()); // the press ends without a message of its own
    ASSERT_EQ(CoCreateInstance(CLSID_OPCBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&probe)),
              S_OK);
    probe->Release();
    // The class named by the variant is nowhere: the real browser's failure is said.
    Browse(nullptr,
           [](ScriptedSheet& sheet) { EXPECT_EQ(sheet.Station("Line")->GetDbs(0)->GetVariableCount(), 0); });
    // The list was still empty after the first press, so this one message comes from the second.
    EXPECT_EQ(boxes.size(), 1u);
    UnregisterClassEntries(CLSID_OPCBrowser);
}

// Picks all seven items and looks at the sheet before it is cancelled, without any refresh from
// the test in between.
TEST_F(StationSheetOpcBrowseTest, BrowsedVariablesAreInTheTreeAtOnceAndTheLastIsSelected)
{
    RegisterBrowser();
    Browse(PickAll, [](ScriptedSheet& sheet) {
        CKorvoMultiTab& tree = sheet.m_pPanel->GetTree();
        CTreePage* page = tree.GetTreePage();
        ASSERT_NE(page, nullptr);
        const CDbs* block = sheet.Station("Line")->GetDbs(0);
        ASSERT_EQ(block->GetVariableCount(), 7);
        for (const char* name : {"Plant_Count", "Plant_Flow", "Plant_Label", "Plant_Level", "Plant_Mode",
                                 "Plant_Raw", "Plant_State"})
        {
            SCOPED_TRACE(name);
            // Tree items are found by the address of the object they stand for, here the sheet's
            // own copy.
            EXPECT_NE(page->FindItem(reinterpret_cast<DWORD_PTR>(sheet.Variable(name))), nullptr);
        }
        // The last picked item's variable is the tree's current node, and the sheet shows it.
        CPMakerConf* last = sheet.Variable("Plant_State");
        EXPECT_EQ(tree.GetCurrentObject(), reinterpret_cast<DWORD_PTR>(last));
        const HTREEITEM item = page->FindItem(reinterpret_cast<DWORD_PTR>(last));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(page->GetSelectedItem(), item);
        // The tabbed tree, the tree page and the sheet are asked for the selection separately; all
        // three have to agree on the last variable.
        EXPECT_EQ(sheet.m_pSelected, last);
        SaveScreenshot(sheet.m_hWnd, "opc_browse_selects_the_new_variable.png");
    });
}
