// The station list page (new and pasted stations, statistics, the station sort) and the station
// page (its communication system, attributes and connection variants).
#include "korvo/comm/AllBrowseDlg.h"
#include "korvo/comm/NetTreeItem.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetLink.h"
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ServerList.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/NumberText.h"

#include "platform/base/Array.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// The pointer can be null. FillDescriptionCombo then leaves its box empty and DescriptionAt finds
// nothing, so a new caller needs the same test.
const CServerList* KnownDescriptions()
{
    return CSeam<StationSheetLink>::Get()->GetKnownDescriptions();
}

// Adds the names in list order and without item data, so a box index is also a position in the
// list, which DescriptionAt relies on. The box therefore must not sort its entries. ResetContent
// also drops the selection, which the callers set again after this call.
void FillDescriptionCombo(CWnd* combo)
{
    auto* box = static_cast<CComboBox*>(combo);
    if (!box)
        return;
    box->ResetContent();
    if (const CServerList* list = KnownDescriptions())
        for (int i = 0; i < list->GetSize(); ++i)
            box->AddString(list->GetAt(i)->GetName());
}

// Turns a box index back into a description. GetCurSel gives -1 when nothing is selected, and that
// gives null here, as does an index past the end: with three descriptions, 0 to 2 are found and -1
// and 3 are not.
const SysDescription* DescriptionAt(int index)
{
    const CServerList* list = KnownDescriptions();
    if (!list || index < 0 || index >= list->GetSize())
        return nullptr;
    return list->GetAt(index);
}

// Indexed by the kind number of a SysDescription, so the order of the entries matters.
// CStationPage::Refresh checks the range first and leaves the kind name blank for a number without
// an entry.
constexpr UINT kKindNames[] = {IDS_SYSTEM_KIND0, IDS_SYSTEM_KIND1, IDS_SYSTEM_KIND2, IDS_SYSTEM_KIND3,
                               IDS_SYSTEM_KIND4};
} // namespace

// ---- The station list ----

const SysDescription* CStEditPage::SelectedDescription()
{
    // The sheet keeps only the index, and the description is looked up anew at each call, so the
    // page holds no pointer that a change of the list could leave behind. Null means that there is
    // nothing to insert.
    return m_pStationSheet ? DescriptionAt(m_pStationSheet->m_nNewStationDescription) : nullptr;
}

// Rebuilds the whole page from the sheet's state and the page's own filter. OnCommand calls it
// after every command it handles, so a handler only has to change the state and never touches the
// controls itself.
void CStEditPage::Refresh()
{
    CStationSheetPage::Refresh();
    if (!GetSafeHwnd() || !m_pStationSheet)
        return;
    CStationSheet& sheet = *m_pStationSheet;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_STATION_SYSTEMS));
    // The box has to be filled before its selection is set, because filling it clears the
    // selection.
    FillDescriptionCombo(combo);
    if (combo)
        combo->SetCurSel(sheet.m_nNewStationDescription);
    EnableItem(IDC_STATION_INSERT, SelectedDescription() != nullptr);
    EnableItem(IDC_STATION_PASTE_ROOT, sheet.m_nClipboardState == CStationSheet::kClipStation);
    // The filter is the distance of a button's id from IDC_STAT_KIND0, so kind 2 checks the button
    // IDC_STAT_KIND0 + 2. OnCommand does the reverse subtraction, and the ids must stay in one
    // unbroken run for both to agree. The same number tells CountObjects what to count.
    CheckRadioButton(IDC_STAT_ALL, IDC_STAT_KIND4, IDC_STAT_KIND0 + m_nFilterKind);
    const CStationSheet::ObjectCounts counts = sheet.CountObjects(m_nFilterKind);
    ShowLong(IDC_STAT_STATIONS, counts.stations);
    ShowLong(IDC_STAT_BLOCKS, counts.blocks);
    ShowLong(IDC_STAT_VARIABLES, counts.variables);
    CheckRadioButton(IDC_SORT_STATIONS_BY_NAME, IDC_SORT_STATIONS_BY_SYSTEM,
                     sheet.m_bSortStationsBySystem ? IDC_SORT_STATIONS_BY_SYSTEM : IDC_SORT_STATIONS_BY_NAME);
}

// Each branch that knows the command changes the sheet or the filter and then falls through to the
// common Refresh. A command that no branch knows goes to the base class and returns before that
// Refresh.
BOOL CStEditPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (!m_pStationSheet)
        return CStationSheetPage::OnCommand(wParam, lParam);
    CStationSheet& sheet = *m_pStationSheet;
    if (id == IDC_STATION_SYSTEMS && code == CBN_SELCHANGE)
    {
        // With nothing selected this stores -1, which SelectedDescription answers with null, and
        // the Refresh below then disables the insert button.
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_STATION_SYSTEMS)))
            sheet.m_nNewStationDescription = combo->GetCurSel();
    }
    else if (code != BN_CLICKED)
    {
        return CStationSheetPage::OnCommand(wParam, lParam);
    }
    else if (id == IDC_STATION_INSERT)
    {
        // The new station is built from a description, so no source station is passed.
        // CStationPage does the opposite for a copy: it passes the station and no description.
        if (const SysDescription* description = SelectedDescription())
            sheet.InsertStation(nullptr, description);
    }
    else if (id == IDC_STATION_PASTE_ROOT)
    {
        sheet.PasteStation();
    }
    else if (id >= IDC_STAT_ALL && id <= IDC_STAT_KIND4)
    {
        m_nFilterKind = id - IDC_STAT_KIND0;
    }
    else if (id == IDC_SORT_STATIONS_BY_NAME || id == IDC_SORT_STATIONS_BY_SYSTEM)
    {
        sheet.m_bSortStationsBySystem = id == IDC_SORT_STATIONS_BY_SYSTEM;
        // The flag is stored before the tree is told, so a receiver that looks at the sheet
        // already finds the new order. The message carries the same choice as 1 for by system and
        // 0 for by name.
        sheet.NotifyTree(CStationSheet::kSortStationsSwitched, sheet.m_bSortStationsBySystem ? 1 : 0);
    }
    else
    {
        return CStationSheetPage::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}

// ---- The station ----

CStation* CStationPage::Station() const
{
    // The kind number has to be tested before the cast, since static_cast checks nothing at run
    // time. The result is null when the page has no object or shows one of another kind.
    return m_pObject && m_pObject->GetObjectKind() == 1 ? static_cast<CStation*>(m_pObject) : nullptr;
}

void CStationPage::FillDescriptions()
{
    FillDescriptionCombo(GetDlgItem(IDC_STATION_SYSTEM));
}

// Loads the page from the station and its description, then leaves the variant's fields to
// ShowVariant. It runs after every edit and command handled here, so a rejected entry is
// overwritten with the stored value. The page stays as it is when there is no window, station or
// sheet.
void CStationPage::Refresh()
{
    CStationSheetPage::Refresh();
    CStation* station = Station();
    if (!GetSafeHwnd() || !station || !m_pStationSheet)
        return;
    CStationSheet::SortByName(station->GetDbsArray());
    SysDescription* description = station->GetDescription();
    // A station without a description is treated as a block server. Its attribute fields can thus
    // still be edited, while their labels stay blank because the label texts come from the
    // description.
    const int kind = description ? description->GetKind() : SysDescription::kBlockServer;

    FillDescriptions();
    // Stays -1 when the station's description has no namesake in the list. SetCurSel(-1) then
    // shows an empty selection instead of a wrong system, and ChooseDescription goes back to the
    // same state if a choice is refused.
    m_nAcceptedDescription = -1;
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_STATION_SYSTEM)); combo && description)
    {
        for (int i = 0; i < combo->GetCount(); ++i)
        {
            CString text;
            combo->GetLBText(i, text);
            // Descriptions are matched by name, ignoring case, and not by pointer. The first match
            // wins.
            if (text.CompareNoCase(description->GetName()) == 0)
            {
                m_nAcceptedDescription = i;
                break;
            }
        }
        combo->SetCurSel(m_nAcceptedDescription);
    }
    SetDlgItemText(IDC_STATION_SYSTEM_NAME, description ? description->GetName().GetString() : "");
    CString kindName;
    // The range test protects the table access. For a kind outside it, the name stays empty and
    // clears what an earlier station left in the field.
    if (kind >= 0 && kind < static_cast<int>(std::size(kKindNames)))
        kindName.LoadString(kKindNames[kind]);
    SetDlgItemText(IDC_STATION_SYSTEM_KIND, kindName);

    const WORD attributes[] = {station->StAttr1, station->StAttr2, station->StAttr3, station->StAttr4};
    for (int i = 0; i < 4; ++i)
    {
        // The ids of the four fields, like those of their labels, must follow each other, because
        // the loop adds 0 to 3 to the first one. OnCommand relies on the same run when it picks
        // the attribute to store.
        ShowLong(IDC_STATION_ATTR1 + i, attributes[i]);
        EnableItem(IDC_STATION_ATTR1 + i, kind == SysDescription::kBlockServer);
        SetDlgItemText(IDC_STATION_ATTR_LABEL1 + i, kind == SysDescription::kBlockServer && description
                                                        ? description->GetStationItem(i).GetString()
                                                        : "");
    }

    const int variants = description ? description->GetVariantCount() : 1;
    // The stored variant goes through SetCurrentVariant once more and is read back afterwards, so
    // the page shows the number the description really holds from here on.
    if (description)
        description->SetCurrentVariant(description->GetCurrentVariant());
    const int current = description ? description->GetCurrentVariant() : 0;
    ShowLong(IDC_STATION_VARIANT, current);
    EnableItem(IDC_STATION_VARIANT, variants > 1);
    EnableItem(IDC_STATION_VARIANT_SPIN, variants > 1);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_STATION_VARIANT_SPIN)))
    {
        // Variants count from 0: three variants give the range 0 to 2, and a single one gives 0 to
        // 0, with the field and the spin button disabled above.
        spin->SetRange32(0, variants > 1 ? variants - 1 : 0);
        spin->SetPos32(current);
    }
    ShowItem(IDC_STATION_SWITCH_AUTO, variants > 1);
    CheckItem(IDC_STATION_SWITCH_AUTO, description && description->ServerSwitchAuto);
    const BOOL internal = kind == SysDescription::kProcessMemory || kind == SysDescription::kSystemValues;
    const BOOL networked = description && description->GetVariantNet(current);
    ShowItem(IDC_STATION_VARIANT_NET, !internal);
    CheckItem(IDC_STATION_VARIANT_NET, networked);
    // The box can be changed only while GetNetworkOption gives zero for this variant. The click
    // handler in OnCommand repeats the test, so the two conditions have to be changed together.
    EnableItem(IDC_STATION_VARIANT_NET, description && !description->GetNetworkOption(current));
    ShowVariant();

    int variables = 0;
    for (int b = 0; b < station->GetDbsCount(); ++b)
        variables += station->GetDbs(b)->GetVariableCount();
    ShowLong(IDC_STATION_BLOCK_COUNT, station->GetDbsCount());
    ShowLong(IDC_STATION_VARIABLE_COUNT, variables);
    EnableItem(IDC_STATION_PASTE, m_pStationSheet->m_nClipboardState == CStationSheet::kClipDbs);
}

// The current variant's details, laid out by the system's kind and the network flag.
void CStationPage::ShowVariant()
{
    // Station() is used without a test here, so this may run only after the check in Refresh has
    // found a station.
    const SysDescription* description = Station()->GetDescription();
    const int kind = description ? description->GetKind() : SysDescription::kBlockServer;
    const int current = description ? description->GetCurrentVariant() : 0;
    const BOOL networked = description && description->GetVariantNet(current);
    // Reads a text of the current variant and gives an empty string when there is no description,
    // so the cases below need no test of their own.
    auto text = [&](SysDescription::VariantText which) {
        return description ? description->GetVariantText(which, current) : CString();
    };
    CString name, serverLabel, server, exeLabel, exe;
    BOOL showExe = FALSE;
    BOOL showTopic = FALSE;
    BOOL showComputer = FALSE;
    // The cases only collect texts and flags, and the controls are set once after the switch. That
    // way each kind also clears and hides what the previous kind had shown.
    switch (kind)
    {
    case SysDescription::kBlockServer:
    case SysDescription::kDdeServer:
        name = text(SysDescription::kVariantName);
        // Field 0 labels the share of a networked variant and field 1 the server of a local one.
        // The label and the text on the next line must follow the same flag.
        serverLabel = LoadStringField(IDS_VARIANT_SERVER_LABELS, networked ? 0 : 1, '|');
        server = networked ? text(SysDescription::kVariantShare) : text(SysDescription::kVariantServer);
        exeLabel = LoadStringField(IDS_VARIANT_EXE_LABELS, 0, '|');
        exe = text(SysDescription::kVariantEXE);
        // A networked variant shows its computer in place of the program, and a local one the
        // reverse. The topic needs both a DDE server and a local variant.
        showExe = !networked;
        showTopic = kind == SysDescription::kDdeServer && !networked;
        showComputer = networked;
        break;
    // The program field carries the CLSID here and stays visible for a networked variant too,
    // where the computer is shown in addition to it.
    case SysDescription::kOpcServer:
        name = text(SysDescription::kVariantName);
        serverLabel = LoadStringField(IDS_VARIANT_SERVER_LABELS, 1, '|');
        server = text(SysDescription::kVariantServer);
        exeLabel = LoadStringField(IDS_VARIANT_EXE_LABELS, 1, '|');
        exe = text(SysDescription::kVariantCLSID);
        showExe = TRUE;
        showComputer = networked;
        break;
    // The other kinds have no server details: the name and server texts are emptied, and the
    // program, topic and computer fields are hidden.
    default:
        break;
    }
    SetDlgItemText(IDC_STATION_VARIANT_NAME, name);
    SetDlgItemText(IDC_STATION_SERVER_LABEL, serverLabel);
    SetDlgItemText(IDC_STATION_SERVER, server);
    SetDlgItemText(IDC_STATION_EXE_LABEL, showExe ? exeLabel : CString());
    SetDlgItemText(IDC_STATION_EXE, showExe ? exe : CString());
    ShowItem(IDC_STATION_EXE_LABEL, showExe);
    ShowItem(IDC_STATION_EXE, showExe);
    SetDlgItemText(IDC_STATION_TOPIC, showTopic ? text(SysDescription::kVariantTopic) : CString());
    ShowItem(IDC_STATION_TOPIC, showTopic);
    ShowItem(IDC_STATION_TOPIC_LABEL, showTopic);
    SetDlgItemText(IDC_STATION_COMPUTER, text(SysDescription::kVariantComputer));
    for (int id : {IDC_STATION_COMPUTER, IDC_STATION_COMPUTER_LABEL, IDC_STATION_COMPUTER_BROWSE})
        ShowItem(id, showComputer);
    // Matches the test in OnCommand, which does not take over this field's text while the database
    // is linked.
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_STATION_COMPUTER)))
        edit->SetReadOnly(CSeam<StationSheetLink>::Get()->IsDatabaseLinked());
}

// Applies the system selected in the box to the station. The accepted index moves on and the tree
// is told only after ApplySysDescription has agreed. If it refuses, or nothing is selected, the
// box returns to the last accepted index, so it does not go on showing a system the station does
// not have.
void CStationPage::ChooseDescription()
{
    CStation* station = Station();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_STATION_SYSTEM));
    if (!station || !combo)
        return;
    const SysDescription* chosen = DescriptionAt(combo->GetCurSel());
    if (chosen && m_pStationSheet->ApplySysDescription(chosen, station, FALSE))
    {
        m_nAcceptedDescription = combo->GetCurSel();
        m_pStationSheet->NotifyTree(CStationSheet::kStationSystemChanged, reinterpret_cast<LPARAM>(station));
    }
    else
    {
        combo->SetCurSel(m_nAcceptedDescription);
    }
}

// Handles three groups in turn: fields that lose the focus, the system box, and button clicks.
// What is typed is stored only when its field loses the focus. Handled messages end in a Refresh,
// and the others go to the base class.
BOOL CStationPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    CStation* station = Station();
    if (!station || !m_pStationSheet)
        return CStationSheetPage::OnCommand(wParam, lParam);
    CStationSheet& sheet = *m_pStationSheet;
    SysDescription* description = station->GetDescription();
    const int current = description ? description->GetCurrentVariant() : 0;

    if (code == EN_KILLFOCUS)
    {
        // Pointers are used so that the id alone picks the word to write: IDC_STATION_ATTR1 + 2
        // gives index 2 and so StAttr3. The order must match the attribute array in Refresh.
        WORD* attributes[] = {&station->StAttr1, &station->StAttr2, &station->StAttr3, &station->StAttr4};
        if (id >= IDC_STATION_ATTR1 && id < IDC_STATION_ATTR1 + 4)
        {
            ReadWord(id, *attributes[id - IDC_STATION_ATTR1]);
        }
        else if (id == IDC_STATION_VARIANT && description)
        {
            // Starts from the current variant, and the description is changed only if ReadLong
            // succeeds. Otherwise the Refresh below puts the old number back into the field.
            LONG variant = current;
            if (ReadLong(id, variant))
                description->SetCurrentVariant(static_cast<int>(variant));
        }
        else if (id == IDC_STATION_COMPUTER && description &&
                 !CSeam<StationSheetLink>::Get()->IsDatabaseLinked())
        {
            CString text;
            GetDlgItemText(id, text);
            description->SetVariantText(SysDescription::kVariantComputer, current, text);
        }
        else
        {
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
        Refresh();
        return TRUE;
    }
    if (id == IDC_STATION_SYSTEM && code == CBN_SELCHANGE)
    {
        // The selection is applied at once. The apply button calls the same method, which lets the
        // user apply the system already selected a second time.
        ChooseDescription();
        Refresh();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);

    switch (id)
    {
    case IDC_STATION_SYSTEM_APPLY:
        ChooseDescription();
        break;
    case IDC_STATION_COMPUTER_BROWSE:
        if (description)
        {
            // The computer is picked from the network; the dialog's tree goes with it.
            CAllBrowseDlg browse(this, FALSE, TRUE, CNetTreeItem::kComputer, nullptr, -1,
                                 CNetTreeItem::kComputer);
            // A dialog closed with OK may still have no selected node, so both are tested. The
            // node belongs to the dialog's tree, and its name has to be taken while the dialog
            // object still exists.
            if (browse.DoModal() == IDOK && browse.GetSelectedNode())
                description->SetVariantText(SysDescription::kVariantComputer, current,
                                            browse.GetSelectedNode()->m_name);
        }
        break;
    case IDC_STATION_VARIANT_NET:
        if (description && !description->GetNetworkOption(current))
            description->SetVariantNet(current, !description->GetVariantNet(current));
        break;
    case IDC_STATION_SWITCH_AUTO:
        if (description)
            description->ServerSwitchAuto = description->ServerSwitchAuto ? 0 : 1;
        break;
    case IDC_STATION_COPY_INSERT:
        // The new station is shown only if one was inserted, since InsertStation can give null.
        if (CStation* inserted = sheet.InsertStation(station, nullptr))
            sheet.ShowObject(inserted);
        break;
    case IDC_STATION_RENAME:
        sheet.RenameStation(station);
        break;
    case IDC_STATION_DELETE:
        sheet.DeleteStation(station);
        break;
    case IDC_STATION_NEW_DBS:
        sheet.InsertDbs(nullptr, station, FALSE);
        break;
    case IDC_STATION_PASTE:
        sheet.PasteDbs(station);
        break;
    case IDC_STATION_COPY:
        sheet.CopyStationToClipboard(station);
        break;
    case IDC_STATION_CUT:
        sheet.CutStation(station);
        break;
    default:
        return CStationSheetPage::OnCommand(wParam, lParam);
    }
    // A deleted or cut station is gone; the tree has shown another node unless there is none.
    if (m_pObject && !sheet.HoldsObject(m_pObject))
        m_pObject = nullptr;
    Refresh();
    return TRUE;
}

// The spin button's step is added to the description's own variant rather than to the control's
// position. The Refresh that follows sets the field and the spin button from the stored value.
BOOL CStationPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    CStation* station = Station();
    if (header && header->idFrom == IDC_STATION_VARIANT_SPIN && header->code == UDN_DELTAPOS && station &&
        station->GetDescription())
    {
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        SysDescription* description = station->GetDescription();
        description->SetCurrentVariant(description->GetCurrentVariant() + step->iDelta);
        Refresh();
        // A nonzero result to UDN_DELTAPOS stops the control from moving its position itself.
        // Without it the step would be added once more to the position that Refresh has just set.
        if (result)
            *result = 1;
        return TRUE;
    }
    return CStationSheetPage::OnNotify(wParam, lParam, result);
}

// ---- The station's computers ----

CStation* CStationDbPage::Station() const
{
    return m_pObject && m_pObject->GetObjectKind() == 1 ? static_cast<CStation*>(m_pObject) : nullptr;
}

// Shows two lists: the document's computers that the station does not have yet, and the station's
// own in their stored order. The buttons depend on the selections, so EnableMoves comes after both
// lists are filled and their selections corrected.
void CStationDbPage::Refresh()
{
    CStationSheetPage::Refresh();
    CStation* station = Station();
    if (!GetSafeHwnd() || !station)
        return;
    auto* project = static_cast<CListBox*>(GetDlgItem(IDC_PROJECT_COMPUTERS));
    auto* home = static_cast<CListBox*>(GetDlgItem(IDC_STATION_COMPUTERS));
    if (!project || !home)
        return;
    // While this is set, OnCommand ignores selection changes of both lists, so filling them cannot
    // overwrite the remembered selections.
    m_bFilling = TRUE;
    project->ResetContent();
    if (const CStringArray* computers = CSeam<StationSheetLink>::Get()->GetDocumentComputers())
        for (int i = 0; i < computers->GetSize(); ++i)
        {
            BOOL taken = FALSE;
            // The comparison ignores case because AddSelected stores names in upper case. A
            // document name in mixed case would otherwise stay on offer after it was added.
            for (int h = 0; h < station->CompHome.GetSize() && !taken; ++h)
                taken = station->CompHome.GetAt(h).CompareNoCase(computers->GetAt(i)) == 0;
            if (!taken)
                project->AddString(computers->GetAt(i));
        }
    home->ResetContent();
    // The index in this list is used directly as the index in CompHome when a computer is removed
    // or moved, so the list box must not sort.
    for (int h = 0; h < station->CompHome.GetSize(); ++h)
        home->AddString(station->CompHome.GetAt(h));
    auto keep = [](CListBox* list, int& selection) {
        // Pulls a selection back into a list that has become shorter: with two entries left, 2
        // becomes 1. An empty list gives -1, which selects nothing and disables the buttons that
        // need a selection.
        if (selection >= list->GetCount())
            selection = list->GetCount() - 1;
        list->SetCurSel(selection);
    };
    keep(project, m_nProjectSelection);
    keep(home, m_nStationSelection);
    m_bFilling = FALSE;
    EnableMoves();
    CheckItem(IDC_STATION_SWITCH_COMPUTERS, station->SwitchAuto != 0);
    // Switching between computers needs at least two of them.
    EnableItem(IDC_STATION_SWITCH_COMPUTERS, station->CompHome.GetSize() >= 2);
    if (auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_STATION_COMM_TYPE)))
    {
        types->ResetContent();
        CString items;
        items.LoadString(IDS_STATION_COMM_TYPES);
        int start = 0;
        // Splits the string at the bars. For "A|B" the first pass adds "A" and sets start to 2.
        // The second finds no bar, takes the end of the text, adds "B" and sets start to 4, which
        // ends the loop. The position of an entry is the number kept in TypeComm, so the order in
        // the string matters.
        while (start <= items.GetLength() && !items.IsEmpty())
        {
            int end = items.Find('|', start);
            if (end < 0)
                end = items.GetLength();
            types->AddString(items.Mid(start, end - start));
            start = end + 1;
        }
        types->SetCurSel(station->TypeComm);
    }
}

// Sets the buttons from the remembered selections. Moving up needs an entry above and moving down
// one below: with three computers, selection 0 allows only down and selection 2 only up.
void CStationDbPage::EnableMoves()
{
    const int stationCount = static_cast<CListBox*>(GetDlgItem(IDC_STATION_COMPUTERS))->GetCount();
    EnableItem(IDC_COMPUTER_ADD, m_nProjectSelection >= 0);
    EnableItem(IDC_COMPUTER_REMOVE, m_nStationSelection >= 0);
    EnableItem(IDC_COMPUTER_UP, m_nStationSelection > 0);
    EnableItem(IDC_COMPUTER_DOWN, m_nStationSelection >= 0 && m_nStationSelection < stationCount - 1);
}

// Takes the name from the list's text, not from an index into the document's computers, because
// names the station already has are left out of the list. The entry disappears with the next
// Refresh, so the selection moves to the one above it, or stays at 0.
void CStationDbPage::AddSelected()
{
    auto* project = static_cast<CListBox*>(GetDlgItem(IDC_PROJECT_COMPUTERS));
    const int selection = project->GetCurSel();
    if (selection < 0)
        return;
    CString name;
    project->GetText(selection, name);
    name.MakeUpper();
    Station()->CompHome.Add(name);
    m_nProjectSelection = selection > 0 ? selection - 1 : 0;
}

void CStationDbPage::RemoveSelected()
{
    auto* home = static_cast<CListBox*>(GetDlgItem(IDC_STATION_COMPUTERS));
    const int selection = home->GetCurSel();
    // The index is also checked against the array itself, since that is where the entry is
    // removed.
    if (selection < 0 || selection >= Station()->CompHome.GetSize())
        return;
    Station()->CompHome.RemoveAt(selection);
    m_nStationSelection = selection > 0 ? selection - 1 : 0;
}

// Swaps the selected computer with its neighbour; step is -1 for up and 1 for down. The selection
// goes along with the moved name, so repeated clicks carry the same computer further. At either
// end of the list nothing happens.
void CStationDbPage::MoveSelected(int step)
{
    CStringArray& list = Station()->CompHome;
    const int selection = static_cast<CListBox*>(GetDlgItem(IDC_STATION_COMPUTERS))->GetCurSel();
    const int target = selection + step;
    if (selection < 0 || target < 0 || target >= list.GetSize())
        return;
    const CString moved = list.GetAt(selection);
    list.SetAt(selection, list.GetAt(target));
    list.SetAt(target, moved);
    m_nStationSelection = target;
}

// A double click in a list does the same as its button. Everything handled ends in a full Refresh,
// except a mere change of selection, which updates only the buttons.
BOOL CStationDbPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    CStation* station = Station();
    if (!station || !GetSafeHwnd())
        return CStationSheetPage::OnCommand(wParam, lParam);
    if (code == LBN_SELCHANGE && (id == IDC_PROJECT_COMPUTERS || id == IDC_STATION_COMPUTERS))
    {
        if (m_bFilling)
            return TRUE;
        // Only the buttons follow: a list filled anew under the mouse would lose a double click.
        (id == IDC_PROJECT_COMPUTERS ? m_nProjectSelection : m_nStationSelection) =
            static_cast<CListBox*>(GetDlgItem(id))->GetCurSel();
        EnableMoves();
        return TRUE;
    }
    if ((id == IDC_PROJECT_COMPUTERS && code == LBN_DBLCLK) || (id == IDC_COMPUTER_ADD && code == BN_CLICKED))
        AddSelected();
    else if ((id == IDC_STATION_COMPUTERS && code == LBN_DBLCLK) ||
             (id == IDC_COMPUTER_REMOVE && code == BN_CLICKED))
        RemoveSelected();
    else if (id == IDC_COMPUTER_UP && code == BN_CLICKED)
        MoveSelected(-1);
    else if (id == IDC_COMPUTER_DOWN && code == BN_CLICKED)
        MoveSelected(1);
    else if (id == IDC_STATION_SWITCH_COMPUTERS && code == BN_CLICKED)
        station->SwitchAuto = station->SwitchAuto ? 0 : 1;
    else if (id == IDC_STATION_COMM_TYPE && code == CBN_SELCHANGE)
    {
        const int selection = static_cast<CComboBox*>(GetDlgItem(id))->GetCurSel();
        // With no selection GetCurSel gives -1, which the cast to BYTE would turn into 255.
        if (selection >= 0)
            station->TypeComm = static_cast<BYTE>(selection);
    }
    else
        return CStationSheetPage::OnCommand(wParam, lParam);
    Refresh();
    return TRUE;
}
