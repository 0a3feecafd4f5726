// The variable's type page: the data type and address in the block (block servers), the item
// name (DDE and OPC servers) or the system value (system values), the value type, which decides
// the page set, the comment and time variable, and the variable's own commands. The commands
// of the buttons and of the type combo are carried out by the refresh that follows them.
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "lang/Resource.h"
#include "lang/ids/Engineering.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// Only variables of this type use the category, value and target boxes. It lies within the range
// that TypesOfKind gives for system values.
constexpr BYTE kStatusValueType = 214;
// Categories run from 0 to 7, which fits the three bits that OnCommand keeps when it stores one in
// PropBit.
constexpr int kSystemCategoryCount = 8;
// The category whose values belong to a station (or, value 3, to a data block).
constexpr BYTE kStationCategory = 2;
constexpr WORD kBlockRateValue = 3;

// Both ends belong to the range, and FillTypes loops up to and including the last code.
struct TypeRange
{
    int first;
    int last;
};

// The data types a station kind chooses from; none where the type follows from the kind.
bool TypesOfKind(int kind, TypeRange& range)
{
    if (kind == SysDescription::kBlockServer)
        range = {0, 18};
    else if (kind == SysDescription::kSystemValues)
        range = {213, 254};
    else
        return false;
    return true;
}

// Gives one field of a string divided by bars, counted from 0. For "A|B|C" and index 1, the loop
// sets start to 2, the next bar is at 3, and the result is "B". An index past the last field gives
// an empty string, which ShowSystemValue uses as the end of the value names.
CString Field(UINT stringId, int index)
{
    CString text;
    text.LoadString(stringId);
    int start = 0;
    for (int i = 0; i < index; ++i)
    {
        const int bar = text.Find('|', start);
        if (bar < 0)
            return "";
        start = bar + 1;
    }
    const int end = text.Find('|', start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

// The types for which the bit number counts; Refresh enables the bit field only for them.
BOOL IsBitType(BYTE type)
{
    return type == 0 || type == 7 || type == 8;
}

// A missing station or description counts as a block server, the same default that the station
// page uses.
int KindOfStation(const CStation* station)
{
    return station && station->GetDescription() ? station->GetDescription()->GetKind()
                                                : SysDescription::kBlockServer;
}
} // namespace

CString CPmTypePage::SystemCategoryName(int category)
{
    // Each category has one string: field 0 is its own name and the fields from 1 on are its
    // values. The string ids of the categories must therefore be consecutive.
    return Field(IDS_SYSTEM_VALUE_CATEGORY0 + category, 0);
}

CString CPmTypePage::SystemValueName(int category, int value)
{
    // Values count from 1. Without the test, value 0 would return the name of the category itself.
    return value < 1 ? CString() : Field(IDS_SYSTEM_VALUE_CATEGORY0 + category, value);
}

// Fills the box only when the kind differs from the one it was last filled for, so moving between
// variables of the same kind does not rebuild it. Whoever changes the box by other means has to
// reset m_nFilledKind, as Refresh does.
void CPmTypePage::FillTypes(int kind)
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_PM_DATA_TYPE));
    if (!combo || kind == m_nFilledKind)
        return;
    m_nFilledKind = kind;
    m_bFilling = TRUE;
    combo->ResetContent();
    TypeRange range{};
    if (TypesOfKind(kind, range))
        for (int code = range.first; code <= range.last; ++code)
        {
            CString name;
            name.LoadString(IDS_TYPE_NAME_FIRST + code);
            if (name.IsEmpty())
                continue;
            // Codes without a name are skipped, so an index in the box is not a type code. The
            // code travels as item data, and both Refresh and OnCommand read it from there.
            combo->SetItemData(combo->AddString(name), static_cast<DWORD_PTR>(code));
        }
    m_bFilling = FALSE;
}

// Enlarges the block when the variable reaches past its end, and tells the user. With a size of
// 100 and an end of 104, the size becomes 104. The block is never made smaller here. It has to run
// after each change of type, address or bit number.
void CPmTypePage::KeepInBlock(CPMakerConf& variable)
{
    CDbs* dbs = variable.GetOwner();
    if (!dbs || !m_pStationSheet || StationKindOf(variable) != SysDescription::kBlockServer)
        return;
    const int end = CDbsPage::VariableEnd(variable);
    if (end > dbs->BufferSize)
    {
        m_pStationSheet->ShowPageMessage(IDS_BLOCK_SIZE_RAISED, MB_OK | MB_ICONEXCLAMATION);
        // BufferSize is a WORD, so the end is limited before the cast. An end of 70000 would
        // otherwise be stored as 4464.
        dbs->BufferSize = static_cast<WORD>(end > 65535 ? 65535 : end);
    }
}

// For a system value, PropBit holds the category, Offset the number of the value, and the item
// name text the target station or block. A block variable uses the same PropBit and Offset for its
// bit and address, so the kind and type have to be checked before either is interpreted. For other
// variables the three boxes are emptied and disabled.
void CPmTypePage::ShowSystemValue(CPMakerConf& variable)
{
    auto* categories = static_cast<CComboBox*>(GetDlgItem(IDC_PM_SYSTEM_CATEGORY));
    auto* values = static_cast<CComboBox*>(GetDlgItem(IDC_PM_SYSTEM_VALUE));
    auto* targets = static_cast<CComboBox*>(GetDlgItem(IDC_PM_SYSTEM_TARGET));
    if (!categories || !values || !targets)
        return;
    const BOOL system =
        StationKindOf(variable) == SysDescription::kSystemValues && variable.PMakerType == kStatusValueType;
    m_bFilling = TRUE;
    categories->ResetContent();
    values->ResetContent();
    targets->ResetContent();
    if (system)
    {
        int selected = -1;
        for (int category = 0; category < kSystemCategoryCount; ++category)
        {
            const CString name = SystemCategoryName(category);
            if (name.IsEmpty())
                continue;
            const int index = categories->AddString(name);
            categories->SetItemData(index, static_cast<DWORD_PTR>(category));
            if (category == variable.Flags.PropBit)
                selected = index;
        }
        if (selected < 0)
        {
            // A category this program does not know: the first value of the first one.
            variable.Flags.PropBit = 0;
            variable.Offset = 1;
            selected = 0;
        }
        categories->SetCurSel(selected);
        const int category = variable.Flags.PropBit;
        // The loop has no upper limit and ends at the first empty name. For "Cat|A|B" it adds A as
        // 1 and B as 2 and stops at 3. An empty field in the middle of the string would hide all
        // the values after it.
        for (int value = 1;; ++value)
        {
            const CString name = SystemValueName(category, value);
            if (name.IsEmpty())
                break;
            const int index = values->AddString(name);
            values->SetItemData(index, static_cast<DWORD_PTR>(value));
            if (value == variable.Offset)
                values->SetCurSel(index);
        }
        if (category == kStationCategory && m_pStationSheet)
        {
            const CStationSheet& sheet = *m_pStationSheet;
            const CString item = variable.GetText(kDDEItemName);
            int chosen = -1;
            // Adds a target and remembers the first one whose text equals the stored item name
            // exactly, including case.
            auto add = [&](const CString& text) {
                const int index = targets->AddString(text);
                if (chosen < 0 && text == item)
                    chosen = index;
            };
            // Stations are numbered from 1, while the blocks inside a station count from 0.
            for (int s = 1; s <= sheet.GetStationCount(); ++s)
            {
                const CStation* station = sheet.GetStation(s);
                const int kind = KindOfStation(station);
                if (kind == SysDescription::kProcessMemory || kind == SysDescription::kSystemValues)
                    continue;
                // Most values of this category name a station. The block rate names one of its
                // blocks instead, joined with a dot: block "B1" of station "S1" appears as
                // "S1.B1".
                if (variable.Offset != kBlockRateValue)
                    add(station->StationName);
                else
                    for (int b = 0; b < station->GetDbsCount(); ++b)
                        add(station->StationName + "." + station->GetDbs(b)->BufferName);
            }
            targets->SetCurSel(chosen >= 0 ? chosen : 0);
        }
    }
    m_bFilling = FALSE;
    EnableItem(IDC_PM_SYSTEM_CATEGORY, system);
    EnableItem(IDC_PM_SYSTEM_VALUE, system);
    EnableItem(IDC_PM_SYSTEM_TARGET, system && variable.Flags.PropBit == kStationCategory);
}

// Carries out a waiting command and fills the page. A copy or a new type comes first, because it
// changes what is to be shown; renaming and deleting come last, when the page no longer needs the
// old state. Each flag is cleared before its command runs, so a further Refresh during that
// command cannot run it twice.
void CPmTypePage::Refresh()
{
    CStationSheetPage::Refresh();
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!GetSafeHwnd() || !variable || !m_pStationSheet)
    {
        // Waiting commands are dropped when there is no variable, or they would be applied to the
        // next one shown.
        m_nPendingType = -1;
        m_bPendingCopy = m_bPendingRename = m_bPendingDelete = FALSE;
        return;
    }
    CStationSheet& sheet = *m_pStationSheet;
    variable->MakeConsistent();
    const int kind = StationKindOf(*variable);
    if (m_bPendingCopy)
    {
        m_bPendingCopy = FALSE;
        sheet.InsertPMaker(variable, variable->GetOwner(), FALSE);
        if (m_pObject != variable)
            return; // the copy is shown now
    }
    if (m_nPendingType >= 0)
    {
        const int type = m_nPendingType;
        m_nPendingType = -1;
        // Only these two kinds let the user choose a type. For the others the request is
        // discarded, since their type follows from the station.
        if (kind == SysDescription::kBlockServer || kind == SysDescription::kSystemValues)
        {
            variable->PMakerType = static_cast<BYTE>(type);
            variable->MakeConsistent();
            // A wider type at the same address may reach past the block's end.
            KeepInBlock(*variable);
        }
    }

    FillTypes(kind);
    auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_PM_DATA_TYPE));
    TypeRange range{};
    const BOOL chosen = TypesOfKind(kind, range);
    if (!chosen)
    {
        // The type follows from the station: shown, not chosen.
        m_bFilling = TRUE;
        types->ResetContent();
        CString name;
        name.LoadString(IDS_TYPE_NAME_FIRST + variable->PMakerType);
        if (!name.IsEmpty())
            types->SetItemData(types->AddString(name), variable->PMakerType);
        m_bFilling = FALSE;
        // The box now holds a single entry that belongs to this variable, so the next FillTypes
        // must not take it for a finished list.
        m_nFilledKind = -1;
    }
    // The selection is cleared first, so a type that is missing from the box shows as empty and
    // not as the previous variable's type.
    types->SetCurSel(-1);
    for (int i = 0; i < types->GetCount(); ++i)
        if (types->GetItemData(i) == variable->PMakerType)
            types->SetCurSel(i);
    EnableItem(IDC_PM_DATA_TYPE, chosen);

    const BOOL blocks = kind == SysDescription::kBlockServer;
    const BOOL items = kind == SysDescription::kDdeServer || kind == SysDescription::kOpcServer;
    EnableItem(IDC_PM_OFFSET, blocks);
    EnableItem(IDC_PM_BIT, blocks && IsBitType(variable->PMakerType));
    EnableItem(IDC_PM_BIT_LABEL, blocks && IsBitType(variable->PMakerType));
    EnableItem(IDC_PM_ITEM_NAME, items);
    ShowItem(IDC_PM_ITEM_LABEL, items);
    if (items)
    {
        CString label;
        label.LoadString(kind == SysDescription::kDdeServer ? IDS_DDE_ITEM_LABEL : IDS_OPC_ITEM_LABEL);
        SetDlgItemText(IDC_PM_ITEM_LABEL, label);
    }
    // Text is tested first, then float; whatever is neither appears as long.
    CheckRadioButton(IDC_PM_VALUE_LONG, IDC_PM_VALUE_TEXT,
                     variable->IsTextType()    ? IDC_PM_VALUE_TEXT
                     : variable->IsFloatType() ? IDC_PM_VALUE_FLOAT
                                               : IDC_PM_VALUE_LONG);
    SetDlgItemText(IDC_PM_COMMENT, variable->GetText(kTextComment));
    ShowLong(IDC_PM_OFFSET, variable->Offset);
    ShowLong(IDC_PM_BIT, variable->Flags.PropBit);
    SetDlgItemText(IDC_PM_ITEM_NAME, variable->GetText(kDDEItemName));
    ShowSystemValue(*variable);

    if (m_bPendingRename)
    {
        m_bPendingRename = FALSE;
        sheet.RenamePMaker(variable);
        // The page was filled before the renaming, so the name is written again, but only if the
        // sheet still shows the same variable.
        if (m_pObject == variable)
            SetDlgItemText(IDC_PAGE_OBJECT_NAME, variable->GetNameText());
    }
    if (m_bPendingDelete)
    {
        m_bPendingDelete = FALSE;
        // After this call the variable may no longer exist, so nothing below uses it. The page
        // keeps its object only if the sheet still holds it.
        sheet.DeletePMaker(variable);
        if (m_pObject && !sheet.HoldsObject(m_pObject))
            m_pObject = nullptr;
    }
}

// Text fields are stored when they lose the focus, while boxes and buttons act at once. Copying,
// renaming, deleting and choosing a type only leave a request, which the Refresh at the end
// carries out.
BOOL CPmTypePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!variable || !GetSafeHwnd() || !m_pStationSheet)
        return CStationSheetPage::OnCommand(wParam, lParam);
    CStationSheet& sheet = *m_pStationSheet;

    if (code == EN_KILLFOCUS)
    {
        CString text;
        switch (id)
        {
        case IDC_PM_COMMENT:
            GetDlgItemText(id, text);
            variable->SetText(kTextComment, text);
            break;
        case IDC_PM_ITEM_NAME:
            GetDlgItemText(id, text);
            variable->SetText(kDDEItemName, text);
            break;
        case IDC_PM_OFFSET:
        case IDC_PM_BIT: {
            // For a system value, Offset and PropBit are the value and category numbers. Without
            // this test, leaving one of these fields would overwrite them with an address or a
            // bit.
            if (StationKindOf(*variable) != SysDescription::kBlockServer)
                break;
            if (id == IDC_PM_OFFSET)
            {
                // If the number cannot be read, neither the block nor the tree is touched, and the
                // Refresh below restores the stored address.
                if (!ReadWord(id, variable->Offset))
                    break;
            }
            else
            {
                LONG bit = variable->Flags.PropBit;
                if (!ReadLong(id, bit))
                    break;
                // Keeps the bit within 0 to 7 by dropping the higher bits: an entry of 9 becomes
                // 1.
                variable->Flags.PropBit = static_cast<BYTE>(bit & 7);
            }
            KeepInBlock(*variable);
            sheet.NotifyTree(CStationSheet::kVariableAddressChanged, reinterpret_cast<LPARAM>(variable));
            break;
        }
        default:
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
    }
    else if (code == CBN_SELCHANGE)
    {
        // Changes reported while Refresh fills the boxes are not choices of the user and must not
        // reach the variable.
        if (m_bFilling)
            return TRUE;
        auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
        const int selected = combo ? combo->GetCurSel() : -1;
        if (selected < 0)
            return TRUE;
        switch (id)
        {
        case IDC_PM_DATA_TYPE:
            m_nPendingType = static_cast<int>(combo->GetItemData(selected));
            break;
        case IDC_PM_SYSTEM_CATEGORY:
            variable->Flags.PropBit = static_cast<BYTE>(combo->GetItemData(selected) & 7);
            // Value numbers count separately in each category, so the old one would mean something
            // else. The new category starts at its first value.
            variable->Offset = 1;
            break;
        case IDC_PM_SYSTEM_VALUE:
            variable->Offset = static_cast<WORD>(combo->GetItemData(selected));
            break;
        case IDC_PM_SYSTEM_TARGET: {
            CString text;
            combo->GetLBText(selected, text);
            // The chosen text itself is stored, and ShowSystemValue finds the target again by
            // comparing it.
            variable->SetText(kDDEItemName, text);
            break;
        }
        default:
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
    }
    else if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);
    else
    {
        switch (id)
        {
        case IDC_PM_VALUE_LONG:
        case IDC_PM_VALUE_FLOAT:
        case IDC_PM_VALUE_TEXT: {
            const int type = id == IDC_PM_VALUE_LONG    ? kValueLong
                             : id == IDC_PM_VALUE_FLOAT ? kValueFloat
                                                        : kValueText;
            // A click on the type already set must not convert the variable or rebuild the page
            // set.
            if (type == variable->GetValueType())
                break;
            variable->ChangeValueType(type);
            // A text variable has the reduced page set; every page of the new set shows it.
            sheet.OnSelectObject(variable);
            break;
        }
        case IDC_PM_COPY_INSERT:
            m_bPendingCopy = TRUE;
            break;
        case IDC_PM_RENAME:
            m_bPendingRename = TRUE;
            break;
        case IDC_PM_DELETE:
            m_bPendingDelete = TRUE;
            break;
        case IDC_PM_COPY:
            sheet.CopyPMakerToClipboard(variable);
            break;
        case IDC_PM_CUT:
        {
            // The block and the number of its variables are read before the cut, because
            // afterwards the variable may no longer be asked for its owner. A size above 1 means
            // that at least one other variable remains.
            CDbs* block = variable->GetOwner();
            const BOOL othersStay = block && block->GetVariableArray().GetSize() > 1;
            sheet.CutPMaker(variable);
            if (m_pObject && !sheet.HoldsObject(m_pObject))
                m_pObject = nullptr;
            // The next variable of the block takes the page: the user can cut again at once.
            // A block left empty has no variable to show, so the focus stays where the sheet put it.
            if (othersStay)
                if (CWnd* cut = GetDlgItem(IDC_PM_CUT))
                    cut->SetFocus();
            break;
        }
        default:
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
    }
    Refresh();
    return TRUE;
}
