// The data server list dialog over the test's own registry: what it shows and enables, the
// name rules of add and rename, the variant count and index, ProgID and CLSID, deleting, the
// checks of OK, the registry text OK writes, a hive that cannot be written, and the OPC browse.
#include "korvo/comm/ServerSetupDlg.h"

#include "korvo/comm/AllBrowseDlg.h"
#include "korvo/comm/NetTreeItem.h"
#include "korvo/model/ServerList.h"
#include "korvo/model/SysDescription.h"

#include "lang/Resource.h"

#include "platform/base/Registry.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/OpcServerKeys.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// The dialog with the name entry and the message boxes answered by the test.
class ScriptedSetupDlg : public CServerSetupDlg
{
public:
    using CServerSetupDlg::CServerSetupDlg;
    // The proposed text is recorded before it is overwritten, so `asked` holds what the dialog
    // offered, not the answer. An empty queue answers FALSE, so a command that asks more often
    // than the test scripted ends without a name instead of waiting for input.
    BOOL AskName(CString& name) override
    {
        asked.push_back(std::string(name));
        if (names.empty())
            return FALSE;
        name = names.front().c_str();
        names.pop_front();
        return TRUE;
    }
    // The text is kept and the flags are dropped. No box opens, so a step can send a command and
    // check `messages` on the next line.
    void ShowMessage(const CString& text, UINT) override { messages.push_back(std::string(text)); }
    std::deque<std::string> names;
    std::vector<std::string> asked;
    std::vector<std::string> messages;
};

// Stores a server before the dialog opens, so the dialog finds it on loading. Variants are named
// by their zero-based index, and each has the server's own name as its server text:
// WriteServer("Beta", kind, 2) gives variants "V0" and "V1", both with server "Beta".
void WriteServer(const char* name, int kind, int variants)
{
    SysDescription description;
    description.SetName(name);
    description.SetKind(kind);
    description.SetVariantCount(variants);
    for (int i = 0; i < variants; ++i)
    {
        description.SetVariantText(SysDescription::kVariantName, i,
                                   (std::string("V") + std::to_string(i)).c_str());
        description.SetVariantText(SysDescription::kVariantServer, i, name);
    }
    BOOL show = FALSE;
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but goes on.
    ASSERT_TRUE(description.SaveToRegistry(&show));
}

// Needs KORVO_REGISTRY to be set, since a null result of getenv cannot be made into a string.
std::string HivePath()
{
    return std::string(std::getenv("KORVO_REGISTRY")) + "/HKEY_LOCAL_MACHINE.reg";
}

// The hive's text from the servers key on.
std::string ServersText()
{
    const std::string text = korvo::test::ReadText(HivePath());
    // The search text has no closing bracket, so it matches the servers key itself or, without
    // one, its first subkey. The result runs to the end of the file, so an exact comparison also
    // shows that nothing unexpected follows. It is empty when no such key is stored.
    const size_t at = text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo\\Servers");
    return at == std::string::npos ? std::string() : text.substr(at);
}

// Sends what the control itself would send, with its handle in the LPARAM. SendMessage returns
// only after the handler has run, so the dialog's new state can be checked at once.
void Command(CWnd& dialog, int id, WORD code)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
}

// Setting the text does not move the focus, so the EN_KILLFOCUS that ends a real entry is sent by
// hand. Tests that call SetDlgItemText alone leave the edit pending on purpose, to see that a
// later action still collects it.
void Type(CWnd& dialog, int id, const char* text)
{
    dialog.SetDlgItemText(id, text);
    Command(dialog, id, EN_KILLFOCUS);
}

std::string Text(CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return std::string(text);
}

BOOL Enabled(CWnd& dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled();
}

// Names come in the list box's own order, so comparisons with the result check positions as well
// as contents.
std::vector<std::string> ListNames(CWnd& dialog)
{
    auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_SERVER_SETUP_LIST));
    std::vector<std::string> names;
    for (int i = 0; i < list->GetCount(); ++i)
    {
        CString name;
        list->GetText(i, name);
        names.push_back(std::string(name));
    }
    return names;
}

// The application's help, as the dialog asks it.
class HelpRecordingApp : public CWinApp
{
public:
    HelpRecordingApp() : CWinApp("ServerSetupDlgTest") {}
    // Records the request instead of opening help. Both vectors grow together, so equal indexes
    // belong to one call.
    void WinHelp(DWORD_PTR data, UINT command) override
    {
        topics.push_back(data);
        commands.push_back(command);
    }
    std::vector<DWORD_PTR> topics;
    std::vector<UINT> commands;
};

// Every test starts with a program list that holds just the two internal descriptions, "_System"
// and "_Memory". Sizes and indexes checked after OK therefore count from these two.
class ServerSetupDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected labels and messages are English texts, so the language library must be in
        // place before a dialog is created.
        korvo::test::LoadEnglishLanguageLibrary();
        m_programList.AddInternalDescriptions();
    }

    // Runs the dialog with one step; the step ends it.
    int Run(ScriptedSetupDlg& dialog, std::function<void()> step)
    {
        // DoModal blocks until the dialog ends, so the step is queued beforehand and runs inside
        // the modal loop. A step has to send IDOK or IDCANCEL itself; that id comes back as the
        // result.
        korvo::test::ModalSteps steps;
        steps.Add(std::move(step));
        return static_cast<int>(dialog.DoModal());
    }

    CServerList m_programList;
};
} // namespace

TEST_F(ServerSetupDlgTest, TheListShowsEachServerAndItsVariantWithTheFieldsItsKindUses)
{
    WriteServer("Alpha", SysDescription::kBlockServer, 1);
    WriteServer("Beta", SysDescription::kOpcServer, 2);
    // A subkey that is no description stays out of the list.
    HKEY key = nullptr;
    // The key is created without any values, so it has neither a type nor a variant count to load.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Servers\\Broken", 0, nullptr, 0,
                             KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    ScriptedSetupDlg dialog(nullptr, m_programList);
    Run(dialog, [&] {
        // The list shows the two stored servers only: no "Broken", and none of the internal
        // descriptions that m_programList holds.
        EXPECT_EQ(ListNames(dialog), (std::vector<std::string>{"Alpha", "Beta"}));
        // The first entry: a data server, its attributes enabled, the program file label.
        EXPECT_EQ(dialog.GetCheckedRadioButton(IDC_SERVER_KIND_BLOCK, IDC_SERVER_KIND_OPC),
                  IDC_SERVER_KIND_BLOCK);
        EXPECT_TRUE(Enabled(dialog, IDC_SERVER_STATION_ITEM));
        EXPECT_EQ(Text(dialog, IDC_SERVER_PROGRAM_LABEL), "Program file:");
        EXPECT_FALSE(Enabled(dialog, IDC_SERVER_TOPIC)); // a data server has no topic

        // The OPC server: CLSID label, no attributes, no share.
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_SERVER_SETUP_LIST));
        list->SetCurSel(1);
        // SetCurSel sends no notification of its own. Without this command the fields would still
        // show the first entry.
        Command(dialog, IDC_SERVER_SETUP_LIST, LBN_SELCHANGE);
        EXPECT_EQ(Text(dialog, IDC_SERVER_PROGRAM_LABEL), "CLSID:");
        EXPECT_EQ(Text(dialog, IDC_SERVER_BROWSE), "&OPC Server...");
        EXPECT_FALSE(Enabled(dialog, IDC_SERVER_STATION_ITEM));
        EXPECT_FALSE(Enabled(dialog, IDC_SERVER_SHARE));
        EXPECT_EQ(Text(dialog, IDC_SERVER_VARIANT_COUNT), "2");

        // A network-only DDE variant: no server, topic or program; the share.
        dialog.CheckRadioButton(IDC_SERVER_KIND_BLOCK, IDC_SERVER_KIND_OPC, IDC_SERVER_KIND_DDE);
        // CheckRadioButton only moves the mark; the click notification is what makes the dialog
        // take over the new kind. The same holds for the connection choice below.
        Command(dialog, IDC_SERVER_KIND_DDE, BN_CLICKED);
        dialog.CheckRadioButton(IDC_SERVER_NETWORK_ONLY, IDC_SERVER_ANY_CONNECTION, IDC_SERVER_NETWORK_ONLY);
        Command(dialog, IDC_SERVER_NETWORK_ONLY, BN_CLICKED);
        EXPECT_FALSE(Enabled(dialog, IDC_SERVER_SERVER));
        EXPECT_FALSE(Enabled(dialog, IDC_SERVER_TOPIC));
        EXPECT_FALSE(Enabled(dialog, IDC_SERVER_PROGRAM));
        EXPECT_TRUE(Enabled(dialog, IDC_SERVER_SHARE));
        // The description changes with the click, before any OK. 'N' is also the letter that is
        // stored in the registry for a network-only variant.
        EXPECT_EQ(dialog.GetCurrentDescription()->GetNetworkLetter(0), 'N');
        korvo::test::SaveScreenshot(dialog.m_hWnd, "server-setup-dialog.png");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // Cancel changed nothing.
    HKEY beta = nullptr;
    // The step had turned Beta into a DDE server in the dialog. The stored type is read from the
    // registry itself, where it must still be the "O" of an OPC server.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Servers\\Beta", 0, KEY_READ, &beta),
              ERROR_SUCCESS);
    CString type;
    EXPECT_EQ(RegQueryString(beta, "Type", type), ERROR_SUCCESS);
    EXPECT_EQ(type, "O");
    RegCloseKey(beta);
}

TEST_F(ServerSetupDlgTest, NamesAreCheckedWhenAddedAndRenamed)
{
    WriteServer("Alpha", SysDescription::kBlockServer, 1);
    const struct
    {
        const char* typed;
        bool refused;
        // The name expected as a new entry, or null for none. Blank input is the case with neither
        // result: "   " trims to nothing, so there is no message and no entry, while " Name" loses
        // its leading space and is added as "Name".
        const char* listed;
    } cases[] = {
        {"_System", true, nullptr}, {"_Memory", true, nullptr},   {"Alpha", true, nullptr},
        {"a\\b", true, nullptr},    {"tab\there", true, nullptr}, {"   ", false, nullptr},
        {" Name", false, "Name"},   {"alpha", false, "alpha"}, // names compare case-sensitively
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Each case gets a dialog of its own and ends it with Cancel, so an added name never
        // reaches the registry and the next case again starts from "Alpha" alone.
        ScriptedSetupDlg dialog(nullptr, m_programList);
        dialog.names.push_back(c.typed);
        Run(dialog, [&] {
            Command(dialog, IDC_SERVER_ADD, BN_CLICKED);
            EXPECT_EQ(dialog.messages.size(), c.refused ? 1u : 0u);
            if (c.refused)
            {
                EXPECT_EQ(dialog.messages[0], "This name is already taken.");
            }
            // A new server goes to the end of the list, so "alpha" is expected after "Alpha".
            std::vector<std::string> expected{"Alpha"};
            if (c.listed)
                expected.push_back(c.listed);
            EXPECT_EQ(ListNames(dialog), expected);
            if (c.listed)
            {
                // The new server is shown, its first variant named after it.
                EXPECT_EQ(std::string(dialog.GetCurrentDescription()->GetName()), c.listed);
                EXPECT_EQ(Text(dialog, IDC_SERVER_VARIANT_NAME), c.listed);
                EXPECT_EQ(Text(dialog, IDC_SERVER_SERVER), c.listed);
            }
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
    }

    // Rename: a taken name is refused, another one replaces the entry in place.
    WriteServer("Beta", SysDescription::kDdeServer, 1);
    ScriptedSetupDlg dialog(nullptr, m_programList);
    // The answers to two renames of the first entry: "Beta" belongs to the other server and is
    // refused, "Gamma" is free.
    dialog.names = {"Beta", "Gamma"};
    Run(dialog, [&] {
        Command(dialog, IDC_SERVER_RENAME, BN_CLICKED);
        EXPECT_EQ(dialog.messages.size(), 1u);
        Command(dialog, IDC_SERVER_RENAME, BN_CLICKED);
        // The second question still offers "Alpha", which shows that the refused name was not
        // taken over.
        EXPECT_EQ(dialog.asked, (std::vector<std::string>{"Alpha", "Alpha"}));
        // Gamma keeps Alpha's first place although it sorts after Beta; the list is not reordered
        // by a rename.
        EXPECT_EQ(ListNames(dialog), (std::vector<std::string>{"Gamma", "Beta"}));
        EXPECT_EQ(dialog.GetCurrentDescription()->GetName(), "Gamma");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
}

TEST_F(ServerSetupDlgTest, VariantsFollowTheCountTheIndexAndTheSpin)
{
    WriteServer("Alpha", SysDescription::kDdeServer, 3);
    ScriptedSetupDlg dialog(nullptr, m_programList);
    Run(dialog, [&] {
        // The field takes the zero-based index, so "2" means the last of the three variants, the
        // one named "V2".
        Type(dialog, IDC_SERVER_VARIANT, "2");
        EXPECT_EQ(dialog.GetCurrentVariantIndex(), 2);
        EXPECT_EQ(Text(dialog, IDC_SERVER_VARIANT_NAME), "V2");
        // Out of range goes to the last one; the spin steps back.
        Type(dialog, IDC_SERVER_VARIANT, "9");
        // With three variants the highest index is 3 - 1 = 2, so 9 is cut to 2.
        EXPECT_EQ(dialog.GetCurrentVariantIndex(), 2);
        // The spin's own notification is built by hand. Its iDelta of -1 takes the index from 2 to
        // 1, and the index field must follow.
        NMUPDOWN step{};
        step.hdr.hwndFrom = ::GetDlgItem(dialog.m_hWnd, IDC_SERVER_VARIANT_SPIN);
        step.hdr.idFrom = IDC_SERVER_VARIANT_SPIN;
        step.hdr.code = UDN_DELTAPOS;
        step.iDelta = -1;
        dialog.SendMessage(WM_NOTIFY, IDC_SERVER_VARIANT_SPIN, reinterpret_cast<LPARAM>(&step));
        EXPECT_EQ(dialog.GetCurrentVariantIndex(), 1);
        EXPECT_EQ(Text(dialog, IDC_SERVER_VARIANT), "1");
        // An edit of the variant shown is kept when another is shown.
        dialog.SetDlgItemText(IDC_SERVER_TOPIC, "topic1");
        // The topic was set without a focus change, so it is the switch from variant 1 to variant
        // 2 that has to store it. The check then reads variant 1 while variant 2 is shown.
        Type(dialog, IDC_SERVER_VARIANT, "2");
        EXPECT_EQ(dialog.GetCurrentDescription()->GetVariantText(SysDescription::kVariantTopic, 1), "topic1");

        // Three to one while the third is shown: the first is shown, the others are gone.
        Type(dialog, IDC_SERVER_VARIANT_COUNT, "1");
        EXPECT_EQ(dialog.GetCurrentVariantIndex(), 0);
        EXPECT_EQ(dialog.GetCurrentDescription()->GetVariantCount(), 1);
        EXPECT_EQ(Text(dialog, IDC_SERVER_VARIANT_NAME), "V0");
        Type(dialog, IDC_SERVER_VARIANT_COUNT, "3");
        // Raising the count again makes new, empty variants. The old name "V2" and the topic
        // "topic1" went with the cut to one and do not come back.
        EXPECT_EQ(dialog.GetCurrentDescription()->GetVariantText(SysDescription::kVariantName, 2), "");
        EXPECT_EQ(dialog.GetCurrentDescription()->GetVariantText(SysDescription::kVariantTopic, 1), "");
        // Nothing typed counts as one.
        Type(dialog, IDC_SERVER_VARIANT_COUNT, "");
        EXPECT_EQ(dialog.GetCurrentDescription()->GetVariantCount(), 1);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
}

TEST_F(ServerSetupDlgTest, ANewProgIdEmptiesTheClsidAndANewClsidTheProgId)
{
    WriteServer("Opc", SysDescription::kOpcServer, 1);
    ScriptedSetupDlg dialog(nullptr, m_programList);
    Run(dialog, [&] {
        // A first CLSID beside the stored ProgID "Opc": nothing to empty.
        Type(dialog, IDC_SERVER_PROGRAM, "{11111111-2222-3333-4444-555555555555}");
        // WriteServer used the server's name as the server text and stored no CLSID. Filling an
        // empty CLSID replaces nothing, so the ProgID stays.
        EXPECT_EQ(Text(dialog, IDC_SERVER_SERVER), "Opc");
        // Another ProgID: the CLSID belonged to the old one.
        Type(dialog, IDC_SERVER_SERVER, "Other.Server.1");
        EXPECT_EQ(Text(dialog, IDC_SERVER_PROGRAM), "");
        Type(dialog, IDC_SERVER_PROGRAM, "{11111111-2222-3333-4444-555555555555}");
        // The CLSID had just been emptied, so this is again a first entry and the new ProgID
        // survives it.
        EXPECT_EQ(Text(dialog, IDC_SERVER_SERVER), "Other.Server.1");
        // The same text again empties nothing; another CLSID empties the ProgID.
        Type(dialog, IDC_SERVER_SERVER, "Other.Server.1");
        // Leaving the field with unchanged text must not count as a new ProgID, or merely passing
        // through it would lose the CLSID.
        EXPECT_EQ(Text(dialog, IDC_SERVER_PROGRAM), "{11111111-2222-3333-4444-555555555555}");
        Type(dialog, IDC_SERVER_PROGRAM, "{99999999-2222-3333-4444-555555555555}");
        EXPECT_EQ(Text(dialog, IDC_SERVER_SERVER), "");
        // The stored text is emptied together with the field, so the old ProgID cannot return when
        // the variant is shown again.
        EXPECT_EQ(dialog.GetCurrentDescription()->GetVariantText(SysDescription::kVariantServer, 0), "");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
}

TEST_F(ServerSetupDlgTest, DeletingSelectsTheNextOrThePreviousAndTheLastOneDisablesTheFields)
{
    WriteServer("A", SysDescription::kDdeServer, 1);
    WriteServer("B", SysDescription::kDdeServer, 1);
    WriteServer("C", SysDescription::kDdeServer, 1);
    std::vector<UINT> beeps;
    // The hook counts the beeps in place of sounding them. It refers to the local `beeps`, so the
    // previous hook must be put back before this test returns.
    const MessageBeepHook previous = SetMessageBeepHook([&](UINT type) { beeps.push_back(type); });
    ScriptedSetupDlg dialog(nullptr, m_programList);
    Run(dialog, [&] {
        // The first entry is selected on opening, so this deletes A and the selection moves on to
        // B, which now has index 0.
        Command(dialog, IDC_SERVER_DELETE, BN_CLICKED);
        EXPECT_EQ(ListNames(dialog), (std::vector<std::string>{"B", "C"}));
        EXPECT_EQ(dialog.GetCurrentDescription()->GetName(), "B");
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_SERVER_SETUP_LIST));
        list->SetCurSel(1);
        Command(dialog, IDC_SERVER_SETUP_LIST, LBN_SELCHANGE);
        // C is the last entry and has no successor, so the selection falls back to B.
        Command(dialog, IDC_SERVER_DELETE, BN_CLICKED);
        EXPECT_EQ(dialog.GetCurrentDescription()->GetName(), "B");
        Command(dialog, IDC_SERVER_DELETE, BN_CLICKED);
        EXPECT_EQ(dialog.GetCurrentDescription(), nullptr);
        for (int id : {IDC_SERVER_KIND_OPC, IDC_SERVER_VARIANT_COUNT, IDC_SERVER_VARIANT_NAME,
                       IDC_SERVER_DELETE, IDC_SERVER_RENAME, IDC_SERVER_BROWSE, IDC_SERVER_STATION_ITEM})
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        EXPECT_EQ(Text(dialog, IDC_SERVER_PROGRAM_LABEL), "...");
        EXPECT_TRUE(beeps.empty());
        // The commands go straight to the dialog and so arrive although the buttons are disabled.
        // The three deletions before were silent, so the two beeps belong to this delete and this
        // rename on an empty list.
        Command(dialog, IDC_SERVER_DELETE, BN_CLICKED);
        Command(dialog, IDC_SERVER_RENAME, BN_CLICKED);
        EXPECT_EQ(beeps, (std::vector<UINT>{MB_ICONEXCLAMATION, MB_ICONEXCLAMATION}));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    SetMessageBeepHook(previous);
}

TEST_F(ServerSetupDlgTest, OkRefusesUnnamedVariantsAndKeepsEveryEdit)
{
    WriteServer("Seven", SysDescription::kDdeServer, 1);
    ScriptedSetupDlg dialog(nullptr, m_programList);
    Run(dialog, [&] {
        // One variant becomes seven: variant 0 keeps the name "V0", and variants 1 to 6 are new
        // and unnamed. The message expected below stops after five lines, so variant 6 is not
        // mentioned.
        Type(dialog, IDC_SERVER_VARIANT_COUNT, "7");
        // No focus change follows, so OK itself must collect the topic, even when it then refuses
        // to close.
        dialog.SetDlgItemText(IDC_SERVER_TOPIC, "kept");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ASSERT_EQ(dialog.messages.size(), 1u);
        EXPECT_EQ(dialog.messages[0],
                  "Server Seven: variant 1 has no name.\nServer Seven: variant 2 has no name.\n"
                  "Server Seven: variant 3 has no name.\nServer Seven: variant 4 has no name.\n"
                  "Server Seven: variant 5 has no name.");
        // Still open, the edit kept.
        EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
        EXPECT_EQ(dialog.GetCurrentDescription()->GetVariantText(SysDescription::kVariantTopic, 0), "kept");
        EXPECT_EQ(Text(dialog, IDC_SERVER_TOPIC), "kept");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // Only the two internal descriptions are there: neither the refused OK nor the Cancel touched
    // the program's list.
    EXPECT_EQ(m_programList.GetSize(), 2);
}

TEST_F(ServerSetupDlgTest, OkWritesTheWholeListAndReplacesTheProgramsList)
{
    WriteServer("Old", SysDescription::kDdeServer, 1);
    // This entry is in the program's list but not in the registry. It must be gone after OK, which
    // shows that the list is replaced and not added to.
    m_programList.Add(new SysDescription(SysDescription::kDdeServer));
    ScriptedSetupDlg dialog(nullptr, m_programList);
    dialog.names = {"Plant"};
    ASSERT_EQ(Run(dialog,
                  [&] {
                      // Old is the only stored server. After this the dialog's list is empty, and
                      // the added Plant becomes the current entry without a selection.
                      Command(dialog, IDC_SERVER_DELETE, BN_CLICKED);
                      Command(dialog, IDC_SERVER_ADD, BN_CLICKED);
                      dialog.SetDlgItemText(IDC_SERVER_STATION_ITEM, "ST");
                      // The block fields have consecutive ids, so + 1 is the second one; its text
                      // is stored as "Bf1" while "Bf0" stays empty.
                      dialog.SetDlgItemText(IDC_SERVER_BLOCK_ITEM + 1, "BF1");
                      Type(dialog, IDC_SERVER_VARIANT_COUNT, "2");
                      Type(dialog, IDC_SERVER_VARIANT, "1");
                      dialog.SetDlgItemText(IDC_SERVER_VARIANT_NAME, "Backup");
                      dialog.CheckRadioButton(IDC_SERVER_NETWORK_ONLY, IDC_SERVER_ANY_CONNECTION,
                                              IDC_SERVER_NETWORK_ONLY);
                      Command(dialog, IDC_SERVER_NETWORK_ONLY, BN_CLICKED);
                      // The share, like the variant name above, is still a pending edit when OK
                      // arrives. Both must appear in the stored text.
                      dialog.SetDlgItemText(IDC_SERVER_SHARE, "valdex$");
                      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  }),
              IDOK);
    EXPECT_TRUE(dialog.messages.empty());
    // No key of Old remains. Plant is of type "B" without a kind having been chosen, and only
    // variant 0 took the server's name; variant 1 has just what was entered here. "X" is the
    // connection letter of the untouched variant.
    EXPECT_EQ(ServersText(),
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo\\Servers]\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo\\Servers\\Plant]\n"
              "\"VariantCount\"=dword:00000002\n"
              "\"Type\"=\"B\"\n"
              "\"VariantName0\"=\"Plant\"\n\"Server0\"=\"Plant\"\n\"CLSID0\"=\"\"\n\"Share0\"=\"\"\n"
              "\"Topic0\"=\"\"\n\"ExeFile0\"=\"\"\n\"Network0\"=\"X\"\n"
              "\"VariantName1\"=\"Backup\"\n\"Server1\"=\"\"\n\"CLSID1\"=\"\"\n"
              "\"Share1\"=\"valdex$\"\n\"Topic1\"=\"\"\n\"ExeFile1\"=\"\"\n\"Network1\"=\"N\"\n"
              "\"St0\"=\"ST\"\n\"St1\"=\"\"\n\"St2\"=\"\"\n\"St3\"=\"\"\n"
              "\"Bf0\"=\"\"\n\"Bf1\"=\"BF1\"\n\n");
    // The program's list: the internal descriptions first, then the dialog's.
    ASSERT_EQ(m_programList.GetSize(), 3);
    // Two internal descriptions and Plant make three; the entry added at the start of the test no
    // longer counts.
    EXPECT_EQ(m_programList.GetAt(0)->GetName(), "_System");
    EXPECT_EQ(m_programList.GetAt(1)->GetName(), "_Memory");
    EXPECT_EQ(m_programList.GetAt(2)->GetName(), "Plant");
    EXPECT_EQ(m_programList.GetAt(2)->GetVariantCount(), 2);
}

TEST_F(ServerSetupDlgTest, AHiveThatCannotBeWrittenKeepsTheOldListAndSaysSoOnce)
{
    WriteServer("One", SysDescription::kDdeServer, 1);
    WriteServer("Two", SysDescription::kDdeServer, 1);
    const std::string before = korvo::test::ReadText(HivePath());
    ScriptedSetupDlg dialog(nullptr, m_programList);
    dialog.names = {"Three"};
    ASSERT_EQ(Run(dialog,
                  [&] {
                      Command(dialog, IDC_SERVER_ADD, BN_CLICKED);
                      // The file becomes read-only only now, after One and Two were stored, so the
                      // write made by OK is the one that fails.
                      ASSERT_EQ(::chmod(HivePath().c_str(), 0444), 0);
                      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  }),
              IDOK);
    ::chmod(HivePath().c_str(), 0644);
    // Three servers were to be saved, yet the failure is reported by a single message.
    ASSERT_EQ(dialog.messages.size(), 1u);
    // rfind from position 0 equals 0 only when the message begins with this text. What follows the
    // line break is left open and printed on failure.
    EXPECT_EQ(dialog.messages[0].rfind(
                  "The server list could not be written to the registry; it is kept as it was:\n", 0),
              0u)
        << dialog.messages[0];
    EXPECT_EQ(korvo::test::ReadText(HivePath()), before);
    // The program goes on with the list as the user left it.
    ASSERT_EQ(m_programList.GetSize(), 5);
    EXPECT_EQ(m_programList.GetAt(4)->GetName(), "Three");
}

TEST_F(ServerSetupDlgTest, TheOpcBrowsePicksTheServerAndKeepsItsTree)
{
    WriteServer("Opc", SysDescription::kOpcServer, 1);
    // Registered with the 2.0 category alone, so the server is looked for under "OPC 2.0" in the
    // browse tree.
    korvo::test::WriteOpcServerKeys({"Picked.Server.1", "{A0000000-0000-0000-0000-00000000000A}", "Picked",
                                     true, "", korvo::test::kDa20CategoryKey});
    ScriptedSetupDlg dialog(nullptr, m_programList);
    korvo::test::ModalSteps steps;
    // The click is posted, not sent: it opens a second modal dialog, and a sent message would not
    // return until that one had closed, so this step could never end and let the next one run.
    steps.Add([&] { ::PostMessage(::GetDlgItem(dialog.m_hWnd, IDC_SERVER_BROWSE), BM_CLICK, 0, 0); });
    steps.Add([&] {
        auto* browse = dynamic_cast<CAllBrowseDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(browse, nullptr);
        CTreeCtrl& tree = browse->m_tree;
        // My Computer, OPC 2.0, the server.
        HTREEITEM item = tree.GetChildItem(TVI_ROOT);
        // The item starts as My Computer. Its first child and two siblings further on lead to the
        // third category.
        item = tree.GetNextSiblingItem(tree.GetNextSiblingItem(tree.GetChildItem(item)));
        ASSERT_EQ(tree.GetItemText(item), "OPC 2.0");
        tree.SelectItem(tree.GetChildItem(item));
        // This ends the browse dialog only. The setup dialog is then active again, and the last
        // step checks what it took over.
        browse->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    steps.Add([&] {
        EXPECT_EQ(Text(dialog, IDC_SERVER_SERVER), "Picked.Server.1");
        EXPECT_EQ(Text(dialog, IDC_SERVER_PROGRAM), "{A0000000-0000-0000-0000-00000000000A}");
        EXPECT_EQ(dialog.GetCurrentDescription()->GetVariantText(SysDescription::kVariantCLSID, 0),
                  "{A0000000-0000-0000-0000-00000000000A}");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Without this check the test could pass although a step never ran.
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(m_programList.Find("Opc")->GetVariantText(SysDescription::kVariantServer, 0),
              "Picked.Server.1");
}

// F1 on a field and the context-help hit test give the topic of help id 1153 (+ 0x10000), not
// the one of the dialog's template.
TEST_F(ServerSetupDlgTest, HelpGivesTheTopicOfTheDataServerListsHelpId)
{
    HelpRecordingApp app;
    WriteServer("Alpha", SysDescription::kBlockServer, 1);
    ScriptedSetupDlg dialog(nullptr, m_programList);
    // Declared outside the step because the dialog answers only while it is open, and the value is
    // checked after it has closed.
    LRESULT hitTest = 0;
    Run(dialog, [&] {
        hitTest = dialog.SendMessage(WM_HELPHITTEST, 0, 0);
        // The list gets the focus first, so the key press arrives at a field of the dialog as it
        // would for a user.
        dialog.GotoDlgCtrl(dialog.GetDlgItem(IDC_SERVER_SETUP_LIST));
        EXPECT_TRUE(SimulateKey(::GetDlgItem(dialog.m_hWnd, IDC_SERVER_SETUP_LIST), VK_F1));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // 0x10000 + 1153 is 66689. The hit test only returns this number; it is F1 that calls WinHelp,
    // so exactly one topic is recorded.
    EXPECT_EQ(hitTest, static_cast<LRESULT>(0x10000 + 1153));
    ASSERT_EQ(app.topics.size(), 1u);
    EXPECT_EQ(app.topics[0], static_cast<DWORD_PTR>(0x10000 + 1153));
    EXPECT_EQ(app.commands[0], HELP_CONTEXT);
}
