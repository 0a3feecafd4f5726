// The data block page: the block's size and attributes (block servers) or dead band (OPC
// servers), its period and expiry, the variable sort and the block's editing commands.
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

// Kind 2 marks a data block, and the cast is valid only after that test. Null covers both an empty
// page and an object of another kind.
CDbs* CDbsPage::Dbs() const
{
    return m_pObject && m_pObject->GetObjectKind() == 2 ? static_cast<CDbs*>(m_pObject) : nullptr;
}

// A missing block, owner or description counts as a block server, so callers need no null check.
int CDbsPage::StationKind() const
{
    const CDbs* dbs = Dbs();
    const CStation* station = dbs ? dbs->GetOwner() : nullptr;
    return station && station->GetDescription() ? station->GetDescription()->GetKind()
                                                : SysDescription::kBlockServer;
}

// Returns the first byte after the variable. A 16-bit variable at offset 10 ends at 12. Smaller
// ones take one byte unless they cross a byte border: two bits from bit 7 give 7 + 2 = 9, more
// than 8, so they take two bytes. A type without a bit size counts as one byte.
int CDbsPage::VariableEnd(const CPMakerConf& variable)
{
    const int bits = GetRawBitSize(variable.PMakerType);
    int bytes = 1;
    if (bits >= 8)
        bytes = bits / 8;
    else if (bits > 0 && variable.Flags.PropBit + bits > 8)
        bytes = 2;
    return variable.Offset + bytes;
}

// The variables may lie in any order, so the largest end counts, not the last one. An empty block
// gives 0.
int CDbsPage::VariablesEnd(const CDbs* dbs)
{
    int end = 0;
    for (int v = 0; v < dbs->GetVariableCount(); ++v)
        end = std::max(end, VariableEnd(*dbs->GetVariable(v)));
    return end;
}

void CDbsPage::Refresh()
{
    CStationSheetPage::Refresh();
    CDbs* dbs = Dbs();
    if (!GetSafeHwnd() || !dbs || !m_pStationSheet)
        return;
    // The settings are validated before any of them is read, so the fields show the values the
    // block really keeps after an edit.
    dbs->ValidateSettings();
    const int kind = StationKind();
    const SysDescription* description = dbs->GetOwner() ? dbs->GetOwner()->GetDescription() : nullptr;
    const BOOL blocks = kind == SysDescription::kBlockServer;
    const BOOL opc = kind == SysDescription::kOpcServer;

    CString label;
    label.LoadString(opc ? IDS_DBS_DEAD_BAND_LABEL : IDS_DBS_SIZE_LABEL);
    SetDlgItemText(IDC_DBS_SIZE_LABEL, label);
    // One edit field serves two settings: the dead band, a fraction, for OPC servers and the byte
    // size for the other kinds. OnCommand makes the same choice when it reads the field back.
    if (opc)
        ShowFloat(IDC_DBS_SIZE, dbs->Hysterezis);
    else
        ShowLong(IDC_DBS_SIZE, dbs->BufferSize);
    ShowLong(IDC_DBS_ATTR1, dbs->BuffAttr1);
    ShowLong(IDC_DBS_ATTR2, dbs->BuffAttr2);
    // The attribute names come from the first two block items of the station's system description;
    // other kinds of station get blank labels.
    SetDlgItemText(IDC_DBS_ATTR_LABEL1,
                   blocks && description ? description->GetBlockItem(0).GetString() : "");
    SetDlgItemText(IDC_DBS_ATTR_LABEL2,
                   blocks && description ? description->GetBlockItem(1).GetString() : "");
    for (int id : {IDC_DBS_SIZE, IDC_DBS_SIZE_LABEL, IDC_DBS_ATTR1, IDC_DBS_ATTR2, IDC_DBS_ATTR_LABEL1,
                   IDC_DBS_ATTR_LABEL2})
        EnableItem(id, blocks || opc);
    // The attribute fields are hidden for OPC servers only. For the remaining kinds without blocks
    // they stay visible but were disabled above.
    for (int id : {IDC_DBS_ATTR1, IDC_DBS_ATTR2, IDC_DBS_ATTR_LABEL1, IDC_DBS_ATTR_LABEL2})
        ShowItem(id, !opc);
    ShowItem(IDC_DBS_CONVERT_BOOL, opc);
    CheckItem(IDC_DBS_CONVERT_BOOL, (dbs->BlockFlags & CDbs::kConvert_VT_BOOL) != 0);
    ShowItem(IDC_DBS_OPC_BROWSE, opc);
    EnableItem(IDC_DBS_OPC_BROWSE, opc);

    ShowLong(IDC_DBS_PERIOD, static_cast<LONG>(dbs->Period));
    // Only block servers and OPC groups are read at a period; the other kinds keep none, and a
    // number typed there would only go back to 0.
    EnableItem(IDC_DBS_PERIOD, blocks || opc);

    const BOOL internal = kind == SysDescription::kProcessMemory || kind == SysDescription::kSystemValues;
    // The loop counts through the ids, so the expiry controls from IDC_DBS_EXPIRE_NEVER to
    // IDC_DBS_EXPIRE_VALUE must keep consecutive numbers in the resource header.
    for (int id = IDC_DBS_EXPIRE_NEVER; id <= IDC_DBS_EXPIRE_VALUE; ++id)
        EnableItem(id, !internal);
    if (internal)
    {
        // No button in the range has id 0, so this call clears all three.
        CheckRadioButton(IDC_DBS_EXPIRE_NEVER, IDC_DBS_EXPIRE_TIME, 0);
        SetDlgItemText(IDC_DBS_EXPIRE_VALUE, "");
    }
    else
    {
        const LONG expire = dbs->ExpireTime;
        // One number holds three choices: kExpireNever, 0 for at once, and any other value as a
        // time.
        CheckRadioButton(IDC_DBS_EXPIRE_NEVER, IDC_DBS_EXPIRE_TIME,
                         expire == CDbs::kExpireNever ? IDC_DBS_EXPIRE_NEVER
                         : expire == 0                ? IDC_DBS_EXPIRE_NOW
                                                      : IDC_DBS_EXPIRE_TIME);
        ShowLong(IDC_DBS_EXPIRE_VALUE, expire);
        // The number can be edited only when a time is chosen. This narrows what the loop above
        // enabled.
        EnableItem(IDC_DBS_EXPIRE_VALUE, expire != 0 && expire != CDbs::kExpireNever);
    }

    CheckRadioButton(IDC_SORT_VARIABLES_BY_NAME, IDC_SORT_VARIABLES_BY_ADDRESS,
                     m_pStationSheet->m_bSortVariablesByAddress ? IDC_SORT_VARIABLES_BY_ADDRESS
                                                                : IDC_SORT_VARIABLES_BY_NAME);
    EnableItem(IDC_SORT_VARIABLES_BY_NAME, blocks);
    EnableItem(IDC_SORT_VARIABLES_BY_ADDRESS, blocks);
    const int clip = m_pStationSheet->m_nClipboardState;
    // A copied block enables pasting as well, because PastePMaker takes the variables out of it.
    EnableItem(IDC_DBS_PASTE, clip == CStationSheet::kClipDbs || clip == CStationSheet::kClipVariable);
}

// Edit fields are taken over when they lose the focus and buttons when they are clicked;
// everything else goes to the base class. Each handled command ends in Refresh, so the controls
// are filled again from the block and not left as typed.
BOOL CDbsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    CDbs* dbs = Dbs();
    if (!dbs || !m_pStationSheet)
        return CStationSheetPage::OnCommand(wParam, lParam);
    CStationSheet& sheet = *m_pStationSheet;
    const int kind = StationKind();

    if (code == EN_KILLFOCUS)
    {
        switch (id)
        {
        case IDC_DBS_SIZE:
            if (kind == SysDescription::kOpcServer)
            {
                ReadFloat(id, dbs->Hysterezis);
            }
            else if (kind == SysDescription::kBlockServer)
            {
                // For a block server the number is read into a local first, so that it can be
                // raised before the block sees it. If the variables end at byte 12 and the user
                // types 8, a message appears and 12 is stored.
                WORD size = dbs->BufferSize;
                if (ReadWord(id, size))
                {
                    // The block keeps room for every variable it holds.
                    const int end = VariablesEnd(dbs);
                    if (size < end)
                    {
                        sheet.ShowPageMessage(IDS_BLOCK_SIZE_RAISED, MB_OK | MB_ICONEXCLAMATION);
                        size = static_cast<WORD>(end);
                    }
                    dbs->BufferSize = size;
                }
            }
            break;
        case IDC_DBS_ATTR1:
            ReadWord(id, dbs->BuffAttr1);
            break;
        case IDC_DBS_ATTR2:
            ReadWord(id, dbs->BuffAttr2);
            break;
        case IDC_DBS_PERIOD: {
            // ReadLong works on a LONG while the period is a DWORD, hence the local copy and the
            // two casts.
            LONG period = static_cast<LONG>(dbs->Period);
            if (ReadLong(id, period))
                dbs->Period = static_cast<DWORD>(period);
            break;
        }
        case IDC_DBS_EXPIRE_VALUE:
            ReadLong(id, dbs->ExpireTime);
            break;
        default:
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
        Refresh();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);

    switch (id)
    {
    case IDC_DBS_EXPIRE_NEVER:
        dbs->ExpireTime = CDbs::kExpireNever;
        break;
    case IDC_DBS_EXPIRE_NOW:
        dbs->ExpireTime = 0;
        break;
    case IDC_DBS_EXPIRE_TIME:
        // A time must differ from the two reserved values, or Refresh would select another button
        // again. Coming from one of them it starts at 1; a time already set is kept.
        if (dbs->ExpireTime == CDbs::kExpireNever || dbs->ExpireTime == 0)
            dbs->ExpireTime = 1;
        break;
    case IDC_DBS_OPC_BROWSE:
        if (kind == SysDescription::kOpcServer)
            BrowseOpcServer(dbs);
        break;
    case IDC_DBS_CONVERT_BOOL:
        // The flag is flipped without asking the box for its state; Refresh then sets the check
        // mark from the flag.
        dbs->BlockFlags ^= CDbs::kConvert_VT_BOOL;
        break;
    case IDC_SORT_VARIABLES_BY_NAME:
    case IDC_SORT_VARIABLES_BY_ADDRESS:
        // The order belongs to the sheet and so applies to every block. The tree is told the new
        // choice as 1 for address and 0 for name.
        sheet.m_bSortVariablesByAddress = id == IDC_SORT_VARIABLES_BY_ADDRESS;
        sheet.NotifyTree(CStationSheet::kSortVariablesSwitched, sheet.m_bSortVariablesByAddress ? 1 : 0);
        break;
    case IDC_DBS_NEW_VARIABLE:
        sheet.InsertPMaker(nullptr, dbs, FALSE);
        break;
    case IDC_DBS_PASTE:
        sheet.PastePMaker(dbs);
        break;
    case IDC_DBS_COPY:
        sheet.CopyDbsToClipboard(dbs);
        break;
    case IDC_DBS_CUT:
        sheet.CutDbs(dbs);
        break;
    case IDC_DBS_COPY_INSERT:
        // The page follows the copy only if the source block is still the selected object. After a
        // cancelled name InsertDbs returns the source itself, which is then simply shown again.
        if (CDbs* copy = sheet.InsertDbs(dbs, dbs->GetOwner(), TRUE); copy && sheet.m_pSelected == dbs)
            sheet.ShowObject(copy);
        break;
    case IDC_DBS_RENAME:
        sheet.RenameDbs(dbs);
        break;
    case IDC_DBS_DELETE:
        sheet.DeleteDbs(dbs);
        break;
    default:
        return CStationSheetPage::OnCommand(wParam, lParam);
    }
    // Cut and delete may have destroyed the block, so the pointer is checked against the sheet
    // before anything reads through it. Once it is null, Dbs() returns null and Refresh reads no
    // block. The member is tested, not the local dbs, because ShowObject may have changed it.
    if (m_pObject && !sheet.HoldsObject(m_pObject))
        m_pObject = nullptr;
    Refresh();
    return TRUE;
}
