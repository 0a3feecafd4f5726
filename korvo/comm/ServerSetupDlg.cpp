/*
 * Edits the registry's server descriptions through one set of controls that shows one description
 * and one of its variants at a time. OnInitDialog loads the descriptions, SelectEntry picks one,
 * and ShowDescription fills the common fields and ends in ShowVariant for the rest. The controls
 * hold the newer state until TakeBack or TakeBackVariant copies them into the description, so an
 * edit has to be stored before other data is shown. m_current, m_description and m_variant name
 * what the controls belong to and must change together. OnOK checks the names, writes the registry
 * and hands the descriptions to the program's list, while OnCancel deletes them.
 */
#include "korvo/comm/ServerSetupDlg.h"

#include "korvo/comm/AllBrowseDlg.h"
#include "korvo/comm/NetTreeItem.h"
#include "korvo/model/ServerList.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/EnterString.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/SystemServices.h"

#include "lang/Resource.h"

#include "platform/base/Registry.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SpinButtonCtrl.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace
{
// Length limit of the station and block attribute texts; TakeBack cuts to it as well, because
// LimitText holds back typed text only.
constexpr int kMaxAttribute = 15;
constexpr int kMaxVariantName = 260;
// More unnamed variants than this are not listed.
constexpr int kMaxProblemLines = 5;
constexpr DWORD kProgramDialogFlags = 0x1806;

CString LoadText(UINT id, const char* fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

// Inverse of KindOfButtons; both fall back to the block server, so an unexpected kind still checks
// a button and no checked button still gives a kind.
int ButtonOfKind(int kind)
{
    switch (kind)
    {
    case SysDescription::kDdeServer:
        return IDC_SERVER_KIND_DDE;
    case SysDescription::kOpcServer:
        return IDC_SERVER_KIND_OPC;
    default:
        return IDC_SERVER_KIND_BLOCK;
    }
}

// Enabled as a group by ShowDescription; ShowVariant then switches off those that the kind and the
// connection choice do not use.
const int kVariantFields[] = {IDC_SERVER_VARIANT_NAME, IDC_SERVER_SERVER,        IDC_SERVER_PROGRAM,
                              IDC_SERVER_SHARE,        IDC_SERVER_TOPIC,         IDC_SERVER_NETWORK_ONLY,
                              IDC_SERVER_LOCAL_ONLY,   IDC_SERVER_ANY_CONNECTION};
CListBox* ListOf(CWnd& dialog)
{
    return static_cast<CListBox*>(dialog.GetDlgItem(IDC_SERVER_SETUP_LIST));
}
} // namespace

CServerSetupDlg::CServerSetupDlg(CWnd* parent, CServerList& programList)
    : CDialog(IDD_SERVER_SETUP, parent), m_programList(programList)
{
    m_nIDHelp = kHelpId;
}

// After OK or Cancel m_descriptions is already empty and only the browse tree is left to delete;
// the loop serves a dialog that is destroyed without either.
CServerSetupDlg::~CServerSetupDlg()
{
    for (SysDescription* description : m_descriptions)
        delete description;
    delete m_browseTree;
}

BOOL CServerSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    AfxBeginWaitCursor();
    CListBox* list = ListOf(*this);
    HKEY servers = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, SysDescription::kServersKey, 0, KEY_READ, &servers) == ERROR_SUCCESS)
    {
        for (DWORD index = 0;; ++index)
        {
            char name[1025] = {};
            // RegEnumKeyEx replaces size with the length of the name it found, so it is set to the
            // full buffer again for each subkey.
            DWORD size = sizeof name;
            if (RegEnumKeyEx(servers, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            auto description = std::make_unique<SysDescription>();
            description->SetName(name);
            // A subkey that is no description stays out; the next OK drops it.
            if (!description->LoadFromRegistry())
                continue;
            const int row = list->AddString(name);
            // The row carries the pointer, so a selection finds its description through the item
            // data and not through its position in m_descriptions.
            list->SetItemDataPtr(row, description.get());
            m_descriptions.push_back(description.release());
        }
        RegCloseKey(servers);
    }
    AfxEndWaitCursor();
    for (int i = 0; i < 4; ++i)
        static_cast<CEdit*>(GetDlgItem(IDC_SERVER_STATION_ITEM + i))->LimitText(kMaxAttribute);
    for (int i = 0; i < 2; ++i)
        static_cast<CEdit*>(GetDlgItem(IDC_SERVER_BLOCK_ITEM + i))->LimitText(kMaxAttribute);
    static_cast<CEdit*>(GetDlgItem(IDC_SERVER_VARIANT_NAME))->LimitText(kMaxVariantName);
    SelectEntry(m_descriptions.empty() ? -1 : 0);
    return TRUE;
}

void CServerSetupDlg::EnableItem(int id, BOOL enable)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(enable);
}

int CServerSetupDlg::KindOfButtons()
{
    switch (GetCheckedRadioButton(IDC_SERVER_KIND_BLOCK, IDC_SERVER_KIND_OPC))
    {
    case IDC_SERVER_KIND_DDE:
        return SysDescription::kDdeServer;
    case IDC_SERVER_KIND_OPC:
        return SysDescription::kOpcServer;
    default:
        return SysDescription::kBlockServer;
    }
}

// Makes a list row the current one, starting at variant 0. It does not save the controls, so a
// caller that wants to keep edits runs TakeBack first.
void CServerSetupDlg::SelectEntry(int index)
{
    CListBox* list = ListOf(*this);
    // An index past the end becomes the last row: 3 in a list of 3 rows gives 2. An empty list
    // gives -1, which clears the list selection and leaves m_description null.
    if (index >= list->GetCount())
        index = list->GetCount() - 1;
    list->SetCurSel(index);
    m_current = index;
    m_description = index >= 0 ? static_cast<SysDescription*>(list->GetItemDataPtr(index)) : nullptr;
    m_variant = 0;
    ShowDescription();
}

void CServerSetupDlg::ShowDescription()
{
    const BOOL any = m_description != nullptr;
    // The add button is not in this list, so a first server can be added while no description
    // exists.
    for (int id : {IDC_SERVER_KIND_BLOCK, IDC_SERVER_KIND_DDE, IDC_SERVER_KIND_OPC, IDC_SERVER_VARIANT_COUNT,
                   IDC_SERVER_VARIANT, IDC_SERVER_VARIANT_SPIN, IDC_SERVER_VARIANT_GO, IDC_SERVER_DELETE,
                   IDC_SERVER_RENAME, IDC_SERVER_BROWSE})
        EnableItem(id, any);
    for (int id : kVariantFields)
        EnableItem(id, any);
    // Only the block server kind shows station and block items. For the other kinds the fields are
    // emptied, and a later TakeBack stores them empty.
    const BOOL attributes = any && m_description->GetKind() == SysDescription::kBlockServer;
    for (int i = 0; i < 4; ++i)
    {
        SetDlgItemText(IDC_SERVER_STATION_ITEM + i,
                       attributes ? m_description->GetStationItem(i) : CString());
        EnableItem(IDC_SERVER_STATION_ITEM + i, attributes);
    }
    for (int i = 0; i < 2; ++i)
    {
        SetDlgItemText(IDC_SERVER_BLOCK_ITEM + i, attributes ? m_description->GetBlockItem(i) : CString());
        EnableItem(IDC_SERVER_BLOCK_ITEM + i, attributes);
    }
    if (!any)
    {
        SetDlgItemText(IDC_SERVER_PROGRAM_LABEL, "...");
        SetDlgItemText(IDC_SERVER_BROWSE, "...");
        return;
    }
    const int field = m_description->GetKind() == SysDescription::kOpcServer ? 1 : 0;
    SetDlgItemText(IDC_SERVER_PROGRAM_LABEL, LoadStringField(IDS_SERVER_PROGRAM_LABELS, field, '|'));
    SetDlgItemText(IDC_SERVER_BROWSE, LoadStringField(IDS_SERVER_BROWSE_LABELS, field, '|'));
    CheckRadioButton(IDC_SERVER_KIND_BLOCK, IDC_SERVER_KIND_OPC, ButtonOfKind(m_description->GetKind()));
    SetDlgItemInt(IDC_SERVER_VARIANT_COUNT, static_cast<UINT>(m_description->GetVariantCount()), FALSE);
    // Variants count from 0, so 4 variants give the spin a range of 0 to 3.
    static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SERVER_VARIANT_SPIN))
        ->SetRange32(0, m_description->GetVariantCount() - 1);
    // ShowVariant uses m_variant as an index without a further check, so it is brought back into
    // range first.
    if (m_variant >= m_description->GetVariantCount())
        m_variant = 0;
    ShowVariant();
}

void CServerSetupDlg::ShowVariant()
{
    if (!m_description)
        return;
    const int kind = m_description->GetKind();
    const int i = m_variant;
    // Two flags hold three choices: without the network option any connection is allowed, whatever
    // the net flag says; with it the net flag picks network only or local only.
    const BOOL restricted = m_description->GetNetworkOption(i);
    const BOOL network = m_description->GetVariantNet(i);
    const BOOL networkOnly = restricted && network;
    const BOOL localOnly = restricted && !network;
    SetDlgItemInt(IDC_SERVER_VARIANT, static_cast<UINT>(i), FALSE);
    static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SERVER_VARIANT_SPIN))->SetPos32(i);
    SetDlgItemText(IDC_SERVER_VARIANT_NAME, m_description->GetVariantText(SysDescription::kVariantName, i));
    SetDlgItemText(IDC_SERVER_SERVER, m_description->GetVariantText(SysDescription::kVariantServer, i));
    // One edit field serves two stored texts: the CLSID of an OPC server and the EXE of the other
    // kinds.
    SetDlgItemText(IDC_SERVER_PROGRAM, m_description->GetVariantText(kind == SysDescription::kOpcServer
                                                                         ? SysDescription::kVariantCLSID
                                                                         : SysDescription::kVariantEXE,
                                                                     i));
    SetDlgItemText(IDC_SERVER_SHARE, m_description->GetVariantText(SysDescription::kVariantShare, i));
    SetDlgItemText(IDC_SERVER_TOPIC, m_description->GetVariantText(SysDescription::kVariantTopic, i));
    CheckRadioButton(IDC_SERVER_NETWORK_ONLY, IDC_SERVER_ANY_CONNECTION,
                     networkOnly ? IDC_SERVER_NETWORK_ONLY
                                 : (localOnly ? IDC_SERVER_LOCAL_ONLY : IDC_SERVER_ANY_CONNECTION));
    // What can be edited follows kind and connection. Of these four fields, a DDE server limited
    // to the network leaves only the share open; limited to local use it opens server, topic and
    // program. The topic stays closed for a block server, and an OPC server uses neither share nor
    // topic.
    EnableItem(IDC_SERVER_SERVER, kind == SysDescription::kOpcServer || !networkOnly);
    EnableItem(IDC_SERVER_SHARE, kind != SysDescription::kOpcServer && !localOnly);
    EnableItem(IDC_SERVER_TOPIC, kind == SysDescription::kDdeServer && !networkOnly);
    EnableItem(IDC_SERVER_PROGRAM, !networkOnly);
}

// Stores the variant fields at index m_variant, so it has to run before m_variant changes.
// Disabled fields are read too, which keeps their texts.
void CServerSetupDlg::TakeBackVariant()
{
    if (!m_description)
        return;
    const int i = m_variant;
    const int connection = GetCheckedRadioButton(IDC_SERVER_NETWORK_ONLY, IDC_SERVER_ANY_CONNECTION);
    // The three buttons go back into the two flags: network only gives TRUE and TRUE, local only
    // TRUE and FALSE, any connection FALSE and FALSE.
    m_description->SetNetworkOption(i, connection == IDC_SERVER_NETWORK_ONLY ||
                                           connection == IDC_SERVER_LOCAL_ONLY);
    m_description->SetVariantNet(i, connection == IDC_SERVER_NETWORK_ONLY);
    CString text;
    GetDlgItemText(IDC_SERVER_VARIANT_NAME, text);
    m_description->SetVariantText(SysDescription::kVariantName, i, text.Left(kMaxVariantName));
    GetDlgItemText(IDC_SERVER_SERVER, text);
    m_description->SetVariantText(SysDescription::kVariantServer, i, text);
    GetDlgItemText(IDC_SERVER_PROGRAM, text);
    m_description->SetVariantText(m_description->GetKind() == SysDescription::kOpcServer
                                      ? SysDescription::kVariantCLSID
                                      : SysDescription::kVariantEXE,
                                  i, text);
    GetDlgItemText(IDC_SERVER_SHARE, text);
    m_description->SetVariantText(SysDescription::kVariantShare, i, text);
    GetDlgItemText(IDC_SERVER_TOPIC, text);
    m_description->SetVariantText(SysDescription::kVariantTopic, i, text);
}

void CServerSetupDlg::TakeBack()
{
    if (!m_description)
        return;
    // Must come before SetKind and SetVariantCount: the program text belongs to the old kind, and
    // m_variant is an index into the old count.
    TakeBackVariant();
    m_description->SetKind(KindOfButtons());
    BOOL read = FALSE;
    int count = static_cast<int>(GetDlgItemInt(IDC_SERVER_VARIANT_COUNT, &read, FALSE));
    // Text that is no number counts as 1, and so does 0; a number just above kMaxVariants is cut
    // to it, so at least one variant remains.
    count = std::clamp(read ? count : 1, 1, SysDescription::kMaxVariants);
    if (count != m_description->GetVariantCount())
    {
        // A smaller count goes back to variant 0 even if the shown one survives: cutting 4 to 3 at
        // variant 1 shows 0. A larger count keeps the position.
        if (count < m_description->GetVariantCount())
            m_variant = 0;
        m_description->SetVariantCount(count);
    }
    CString text;
    for (int i = 0; i < 4; ++i)
    {
        GetDlgItemText(IDC_SERVER_STATION_ITEM + i, text);
        m_description->SetStationItem(i, text.Left(kMaxAttribute));
    }
    for (int i = 0; i < 2; ++i)
    {
        GetDlgItemText(IDC_SERVER_BLOCK_ITEM + i, text);
        m_description->SetBlockItem(i, text.Left(kMaxAttribute));
    }
    m_description->ClearUnusedEntries();
}

// Stores the current variant, then moves. An index out of range stops at the nearest end: with 3
// variants, 5 becomes 2 and -1 becomes 0.
void CServerSetupDlg::MoveToVariant(int index)
{
    if (!m_description)
        return;
    TakeBackVariant();
    m_variant = std::clamp(index, 0, m_description->GetVariantCount() - 1);
    ShowVariant();
}

UINT CServerSetupDlg::CheckNewName(const CString& name) const
{
    // A name is a registry key of its own: no separator (it would make a nested key, read at
    // the next start as another server), no control character, at most 255 bytes.
    if (name == SysDescription::kSystemName || name == SysDescription::kMemoryName ||
        !SysDescription::IsStorableName(name))
        return IDS_STATION_NAME_TAKEN;
    // The entry being renamed is in this list too, so OnRename sorts out an unchanged name before
    // it calls here.
    for (const SysDescription* description : m_descriptions)
        if (description->GetName() == name)
            return IDS_STATION_NAME_TAKEN;
    return 0;
}

BOOL CServerSetupDlg::AskName(CString& name)
{
    CEnterString entry(name, this);
    return entry.AskText(name, "", "");
}

void CServerSetupDlg::ShowMessage(const CString& text, UINT type)
{
    AfxMessageBox(text, type);
}

void CServerSetupDlg::OnAdd()
{
    TakeBack();
    CString name;
    if (!AskName(name))
        return;
    name.TrimLeft();
    if (name.IsEmpty())
        return;
    if (const UINT message = CheckNewName(name))
    {
        ShowMessage(LoadText(message, "This name is already taken."), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    auto* description = new SysDescription();
    description->SetName(name);
    // Variant 0 takes the server's name, so a new entry passes the check for unnamed variants in
    // OnOK.
    description->SetVariantText(SysDescription::kVariantName, 0, name);
    description->SetVariantText(SysDescription::kVariantServer, 0, name);
    m_descriptions.push_back(description);
    CListBox* list = ListOf(*this);
    const int row = list->AddString(name);
    list->SetItemDataPtr(row, description);
    SelectEntry(row);
}

void CServerSetupDlg::OnRename()
{
    if (!m_description)
    {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    TakeBack();
    CString name = m_description->GetName();
    if (!AskName(name) || name.IsEmpty() || name == m_description->GetName())
        return;
    if (const UINT message = CheckNewName(name))
    {
        ShowMessage(LoadText(message, "This name is already taken."), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_description->SetName(name);
    CListBox* list = ListOf(*this);
    SysDescription* description = m_description;
    // The row is replaced in place: InsertString puts it at the given position even in a sorted
    // list, and the new row needs its item data set again.
    list->DeleteString(m_current);
    list->InsertString(m_current, name);
    list->SetItemDataPtr(m_current, description);
    // SelectEntry goes back to variant 0, so the shown variant is put back afterwards.
    const int variant = m_variant;
    SelectEntry(m_current);
    m_variant = variant;
    ShowVariant();
}

void CServerSetupDlg::OnDelete()
{
    if (!m_description)
    {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    m_descriptions.erase(std::find(m_descriptions.begin(), m_descriptions.end(), m_description));
    delete m_description;
    m_description = nullptr;
    CListBox* list = ListOf(*this);
    list->DeleteString(m_current);
    // The entry that followed moves up into the selection. Deleting row 2, the last of 3, selects
    // row 1; deleting the only entry gives -1 and the disabled view.
    SelectEntry(std::min(m_current, list->GetCount() - 1));
}

void CServerSetupDlg::OnBrowse()
{
    if (!m_description)
        return;
    TakeBack();
    if (m_description->GetKind() == SysDescription::kOpcServer)
    {
        CAllBrowseDlg browse(this, FALSE, FALSE, CNetTreeItem::kOpcServer, m_browseTree,
                             CNetTreeItem::kOpcServer, CNetTreeItem::kNetwork);
        const INT_PTR answer = browse.DoModal();
        // The tree stays for the next browse; this dialog deletes it at the end.
        m_browseTree = browse.GetRoot();
        if (answer == IDOK && browse.GetSelectedNode())
        {
            SetDlgItemText(IDC_SERVER_SERVER, browse.GetSelectedNode()->m_name);
            SetDlgItemText(IDC_SERVER_PROGRAM, browse.GetSelectedNode()->m_remoteName);
        }
    }
    else
    {
        CString program;
        GetDlgItemText(IDC_SERVER_PROGRAM, program);
        CFileDialog files(TRUE, "exe", program, kProgramDialogFlags,
                          LoadText(IDS_SERVER_PROGRAM_FILTER, "Programs (*.exe)|*.exe|All files (*.*)|*.*||"),
                          this);
        // lpstrTitle only points at the text, so title has to live until DoModal returns.
        const CString title = LoadText(IDS_SERVER_PROGRAM_TITLE, "Program File");
        files.m_ofn.lpstrTitle = title;
        if (files.DoModal() == IDOK)
            SetDlgItemText(IDC_SERVER_PROGRAM, files.GetPathName());
    }
    // SetDlgItemText changes the controls only; this stores the choice in the description.
    TakeBackVariant();
}

LONG CServerSetupDlg::WriteServerList(const std::vector<SysDescription*>& descriptions)
{
    // The list goes into the registry in one save: a failure keeps the old list whole.
    RegKeyContents contents;
    for (const SysDescription* description : descriptions)
        description->AddToRegistryContents(contents);
    return RegReplaceKeyContents(HKEY_LOCAL_MACHINE, SysDescription::kServersKey, std::move(contents));
}

void CServerSetupDlg::OnOK()
{
    TakeBack();
    CString problems;
    int problemCount = 0;
    for (const SysDescription* description : m_descriptions)
        for (int i = 0; i < description->GetVariantCount(); ++i)
        {
            if (!description->GetVariantText(SysDescription::kVariantName, i).IsEmpty())
                continue;
            // The count goes on past the limit while the lines stop: 7 unnamed variants give 5
            // lines and a count of 7. A count above 0 keeps the dialog open and writes nothing.
            if (problemCount++ >= kMaxProblemLines)
                continue;
            CString line;
            line.Format(LoadText(IDS_SERVER_VARIANT_UNNAMED, "%s: variant %d has no name."),
                        description->GetName().GetString(), i);
            problems += (problems.IsEmpty() ? "" : "\n") + line;
        }
    if (problemCount)
    {
        ShowMessage(problems, MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    const LONG result = WriteServerList(m_descriptions);
    if (result != ERROR_SUCCESS)
    {
        CString text = LoadText(IDS_SERVER_LIST_NOT_SAVED, "The server list could not be saved.");
        CString system;
        AppendSystemErrorText(static_cast<DWORD>(result), system);
        // With no system text for the code its number is shown, so that result 5 reads System
        // Error 0x00000005.
        if (system.IsEmpty())
            system.Format("System Error 0x%08X", static_cast<unsigned>(result));
        ShowMessage(text + "\n" + system, MB_OK | MB_ICONSTOP);
    }

    // The program's list is rebuilt in any case; the internal descriptions keep what they hold.
    const SysDescription* oldSystem = m_programList.Find(SysDescription::kSystemName);
    const SysDescription* oldMemory = m_programList.Find(SysDescription::kMemoryName);
    // The copies are made before DeleteAll, because the pointers from Find refer to entries of the
    // list that it empties.
    auto* system =
        oldSystem ? new SysDescription(*oldSystem) : new SysDescription(SysDescription::kSystemValues);
    auto* memory =
        oldMemory ? new SysDescription(*oldMemory) : new SysDescription(SysDescription::kProcessMemory);
    m_programList.DeleteAll();
    m_programList.Add(system);
    m_programList.Add(memory);
    for (SysDescription* description : m_descriptions)
        m_programList.Add(description);
    // The program's list holds these objects now; clearing the vector keeps the destructor from
    // deleting them.
    m_descriptions.clear();
    m_description = nullptr;
    CDialog::OnOK();
}

void CServerSetupDlg::OnCancel()
{
    for (SysDescription* description : m_descriptions)
        delete description;
    m_descriptions.clear();
    m_description = nullptr;
    CDialog::OnCancel();
}

BOOL CServerSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == IDC_SERVER_SETUP_LIST && code == LBN_SELCHANGE)
    {
        // The list box has already moved its selection, but m_description still names the old
        // entry, so the edits are stored there.
        TakeBack();
        SelectEntry(ListOf(*this)->GetCurSel());
        return TRUE;
    }
    if (code == BN_CLICKED && id >= IDC_SERVER_KIND_BLOCK && id <= IDC_SERVER_KIND_OPC)
    {
        TakeBack();
        ShowDescription();
        return TRUE;
    }
    if (code == EN_KILLFOCUS && id == IDC_SERVER_VARIANT_COUNT)
    {
        TakeBack();
        ShowDescription();
        return TRUE;
    }
    // A click on a connection button also comes here: the number field normally still holds the
    // shown variant, so the move stores the choice and refreshes which fields are enabled.
    if ((code == EN_KILLFOCUS && id == IDC_SERVER_VARIANT) ||
        (code == BN_CLICKED && id == IDC_SERVER_VARIANT_GO) ||
        (code == BN_CLICKED && id >= IDC_SERVER_NETWORK_ONLY && id <= IDC_SERVER_ANY_CONNECTION))
    {
        if (!m_description)
            return TRUE;
        BOOL read = FALSE;
        const int index = static_cast<int>(GetDlgItemInt(IDC_SERVER_VARIANT, &read, FALSE));
        MoveToVariant(read ? index : m_variant);
        return TRUE;
    }
    if (code == EN_KILLFOCUS && (id == IDC_SERVER_SERVER || id == IDC_SERVER_PROGRAM) && m_description &&
        m_description->GetKind() == SysDescription::kOpcServer)
    {
        // A ProgID and a CLSID name the same server: a new one of either empties the other.
        const BOOL isServer = id == IDC_SERVER_SERVER;
        CString text;
        GetDlgItemText(id, text);
        // Has to be compared before TakeBackVariant overwrites the stored text. Only a change from
        // one non-empty text to another empties the partner field; a first entry or a cleared
        // field leaves it alone.
        const CString& stored = m_description->GetVariantText(
            isServer ? SysDescription::kVariantServer : SysDescription::kVariantCLSID, m_variant);
        if (!text.IsEmpty() && !stored.IsEmpty() && text != stored)
            SetDlgItemText(isServer ? IDC_SERVER_PROGRAM : IDC_SERVER_SERVER, "");
        TakeBackVariant();
        ShowVariant();
        return TRUE;
    }
    if (code == BN_CLICKED)
    {
        switch (id)
        {
        case IDC_SERVER_ADD:
            OnAdd();
            return TRUE;
        case IDC_SERVER_RENAME:
            OnRename();
            return TRUE;
        case IDC_SERVER_DELETE:
            OnDelete();
            return TRUE;
        case IDC_SERVER_BROWSE:
            OnBrowse();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CServerSetupDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_SERVER_VARIANT_SPIN && header->code == UDN_DELTAPOS)
    {
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        // The clamp in MoveToVariant ends the steps at the first and last variant: a step of -1 at
        // variant 0 stays at 0.
        MoveToVariant(m_variant + step->iDelta);
        if (result)
            *result = 1; // the dialog places the spin itself
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
