// The variable's archive page: where it is archived (file, database, with its own time, and
// whether it is restored), the database table, the interval and the identifier, and dependent
// archiving under a master variable with its activation and storing choices.
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetLink.h"
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMakerConf.h"

#include "lang/ids/Engineering.h"

#include "platform/base/Array.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// Edits how the selected variable is archived: targets, table, interval, identifier and dependence
// on a master variable. Refresh first lets MakeConsistent settle the variable, then sets values
// and enabling from it; OnCommand stores one change and calls Refresh, so the rules between the
// choices are applied in one place. The dependent settings live only in the complex form of the
// archive, which this helper returns, or null when the archive is absent or simple. Both methods
// test that pointer before they touch such a setting.
CPMArchComplex* ComplexOf(CPMakerConf& variable)
{
    CPMArchSimple* archive = variable.GetArchive();
    return archive && !archive->IsSimple() ? static_cast<CPMArchComplex*>(archive) : nullptr;
}

// Greyed as a group when the variable is not dependent. For a dependent variable Refresh decides
// on each of them separately, so a field added here needs its own EnableItem there as well, or it
// stays grey.
constexpr int kDependentFields[] = {IDC_MASTER_PM_NAME,
                                    IDC_ARC_ACTIVATED_BY0,
                                    2569,
                                    2570,
                                    IDC_ARC_ACTIVATED_BY3,
                                    IDC_ARC_MIN_RANGE,
                                    IDC_ARC_MAX_RANGE,
                                    IDC_ARC_STORING0,
                                    IDC_ARC_STORING1,
                                    IDC_ARC_STORING2,
                                    IDC_ARC_STORING3,
                                    IDC_ARC_PERIOD,
                                    IDC_ARC_ACTIV_INTERVAL};
} // namespace

BOOL CPmArcPage::OnInitDialog()
{
    CStationSheetPage::OnInitDialog();
    if (auto* tables = static_cast<CComboBox*>(GetDlgItem(IDC_ARC_TABLE)))
    {
        m_bFilling = TRUE;
        tables->ResetContent();
        // The row index is what ArchTableNum stores, so the names have to stay in the order of the
        // link's list. Without a list the box remains empty.
        if (const CStringArray* names = CSeam<StationSheetLink>::Get()->GetArchiveTableNames())
            for (int i = 0; i < names->GetSize(); ++i)
                tables->AddString(names->GetAt(i));
        m_bFilling = FALSE;
    }
    Refresh();
    return TRUE;
}

void CPmArcPage::Refresh()
{
    CStationSheetPage::Refresh();
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!GetSafeHwnd() || !variable)
        return;
    // The archive pointers below are fetched only after this call, so they belong to the state it
    // leaves.
    variable->MakeConsistent();
    StationSheetLink& link = *CSeam<StationSheetLink>::Get();
    const auto& f = variable->Flags;
    const CPMArchSimple* archive = variable->GetArchive();
    const CPMArchComplex* complex = ComplexOf(*variable);
    // Two groups are told apart: stored means file or database, archived also includes storing
    // with the variable's own time. Interval and validity follow the wider group, dependence the
    // narrower one.
    const BOOL stored = f.Store || f.StoreOdbc;
    const BOOL archived = stored || f.StoreWithTime;
    const BOOL databaseSettings = link.HasArchiveDatabaseSettings();

    CheckItem(IDC_ARC_STORE, f.Store);
    CheckItem(IDC_ARC_STORE_ODBC, f.StoreOdbc);
    CheckItem(IDC_ARC_STORE_WITH_TIME, f.StoreWithTime);
    CheckItem(IDC_ARC_DEARCH, f.Dearch);

    if (auto* tables = static_cast<CComboBox*>(GetDlgItem(IDC_ARC_TABLE)))
    {
        m_bFilling = TRUE;
        // -1 clears the selection, for a variable that is not stored in the database or has no
        // archive.
        const int table = f.StoreOdbc && archive ? archive->ArchTableNum : -1;
        // A number beyond the list also shows no selection: with three tables the rows are 0 to 2,
        // so table 5 gives -1. The stored number is not changed by this.
        tables->SetCurSel(table < tables->GetCount() ? table : -1);
        m_bFilling = FALSE;
    }
    // Without database settings the box appears checked for every variable stored in the database,
    // whatever its own flag says, and is greyed below.
    CheckItem(IDC_ARC_MASTER_VAR, f.StoreOdbc && (f.MasterArchVar || !databaseSettings));
    EnableItem(IDC_ARC_TABLE, f.StoreOdbc && databaseSettings);
    EnableItem(IDC_ARC_MASTER_VAR, f.StoreOdbc && databaseSettings);

    ShowLong(IDC_ARC_INTERVAL, archive ? archive->Interval : 0);
    EnableItem(IDC_ARC_INTERVAL, archived && archive);
    ShowLong(IDC_ARC_ID, static_cast<LONG>(variable->PMakerID));
    // The identifier can be typed only while no database is linked, and only for a variable that
    // is archived or restored.
    EnableItem(IDC_ARC_ID, !link.IsDatabaseLinked() && (archived || f.Dearch));
    CheckItem(IDC_ARC_TIME_IN_ARCHIVE, f.UseTimeInArchive);
    EnableItem(IDC_ARC_TIME_IN_ARCHIVE, !f.StoreWithTime && stored);
    CheckItem(IDC_ARC_REGARDLESS_OF_VALID, f.RegardlessOfValid);
    EnableItem(IDC_ARC_REGARDLESS_OF_VALID, archived);

    CheckItem(IDC_ARC_DEPENDENT, f.Dependent);
    EnableItem(IDC_ARC_DEPENDENT, stored);
    // The flag alone is not enough: without a complex archive there is nowhere to read the
    // settings from, and the page shows the neutral state.
    const BOOL dependent = f.Dependent && complex;
    if (!dependent)
    {
        // A variable that is not dependent shows a single blank for its master.
        SetDlgItemText(IDC_MASTER_PM_NAME, f.Dependent ? "" : " ");
        CheckRadioButton(IDC_ARC_ACTIVATED_BY0, IDC_ARC_ACTIVATED_BY3, IDC_ARC_ACTIVATED_BY0);
        CheckRadioButton(IDC_ARC_STORING0, IDC_ARC_STORING2, IDC_ARC_STORING0);
        CheckItem(IDC_ARC_STORING3, FALSE);
        for (int id : {IDC_ARC_MIN_RANGE, IDC_ARC_MAX_RANGE, IDC_ARC_PERIOD, IDC_ARC_ACTIV_INTERVAL})
            ShowLong(id, 0);
        for (int id : kDependentFields)
            EnableItem(id, FALSE);
        // Everything after this point dereferences complex, which may be null here.
        return;
    }
    // The master's name is shown only while some variable in the sheet bears it; otherwise the
    // field is empty, though the stored name is left alone.
    const BOOL masterKnown = !complex->MasterPmName.IsEmpty() && m_pStationSheet &&
                             m_pStationSheet->IsPMakerNameUsed(complex->MasterPmName);
    SetDlgItemText(IDC_MASTER_PM_NAME, masterKnown ? complex->MasterPmName : CString());
    EnableItem(IDC_MASTER_PM_NAME, TRUE);
    // The mask keeps the choice within the four buttons: a value of 5 would select number 1.
    CheckRadioButton(IDC_ARC_ACTIVATED_BY0, IDC_ARC_ACTIVATED_BY3,
                     IDC_ARC_ACTIVATED_BY0 + (f.ActivatedBy & 3));
    for (int id = IDC_ARC_ACTIVATED_BY0; id <= IDC_ARC_ACTIVATED_BY3; ++id)
        EnableItem(id, TRUE);
    // The two range limits matter only when activation 0 is chosen.
    const BOOL byRange = f.ActivatedBy == 0;
    ShowValue(IDC_ARC_MIN_RANGE, *variable, complex->MinRange, FALSE);
    ShowValue(IDC_ARC_MAX_RANGE, *variable, complex->MaxRange, FALSE);
    EnableItem(IDC_ARC_MIN_RANGE, byRange);
    EnableItem(IDC_ARC_MAX_RANGE, byRange);
    const int storing = f.StoringSel;
    // The radio group covers 0 to 2 only. Value 3 is a refinement of 0, so it selects the first
    // button and also checks the separate box.
    CheckRadioButton(IDC_ARC_STORING0, IDC_ARC_STORING2,
                     storing == 1   ? IDC_ARC_STORING1
                     : storing == 2 ? IDC_ARC_STORING2
                                    : IDC_ARC_STORING0);
    CheckItem(IDC_ARC_STORING3, storing == 3);
    // With an interval of 0 the three radio buttons are greyed; the third also needs activation by
    // range.
    const BOOL interval = archive && archive->Interval != 0;
    EnableItem(IDC_ARC_STORING0, interval);
    EnableItem(IDC_ARC_STORING1, interval);
    EnableItem(IDC_ARC_STORING2, interval && byRange);
    // The box can be used only from 0 or 3, the two values between which it switches.
    EnableItem(IDC_ARC_STORING3, storing == 0 || storing == 3);
    ShowLong(IDC_ARC_PERIOD, complex->ArchPeriod);
    ShowLong(IDC_ARC_ACTIV_INTERVAL, complex->ActivInterval);
    // The period belongs to storing 1 alone, the activation interval to both 1 and 2.
    EnableItem(IDC_ARC_PERIOD, storing == 1);
    EnableItem(IDC_ARC_ACTIV_INTERVAL, storing == 1 || storing == 2);
}

BOOL CPmArcPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    if (!variable || !GetSafeHwnd() || !m_pStationSheet)
        return CStationSheetPage::OnCommand(wParam, lParam);
    auto& f = variable->Flags;
    CPMArchSimple* archive = variable->GetArchive();
    // Null for a variable that is not dependent, so a late focus notice from one of its dependent
    // fields changes nothing.
    CPMArchComplex* complex = f.Dependent ? ComplexOf(*variable) : nullptr;
    BOOL refocus = FALSE;

    if (code == EN_KILLFOCUS)
    {
        switch (id)
        {
        case IDC_ARC_INTERVAL:
            if (archive)
                ReadLong(id, archive->Interval);
            break;
        case IDC_ARC_ID: {
            LONG number = static_cast<LONG>(variable->PMakerID);
            if (!ReadLong(id, number))
                break;
            // A negative number is refused and the stored one shown again, before the conversion
            // to DWORD could turn it into a huge identifier.
            if (number < 0)
            {
                ShowLong(id, static_cast<LONG>(variable->PMakerID));
                break;
            }
            const DWORD identifier = static_cast<DWORD>(number);
            // 0 skips the test for duplicates, so any number of variables may have it.
            if (identifier != 0 && !m_pStationSheet->IsPMakerIDFree(identifier, variable))
            {
                m_pStationSheet->ShowPageMessage(IDS_PMAKER_ID_TAKEN, MB_OK | MB_ICONEXCLAMATION);
                // The refused number is not stored, and the former identifier is not kept either:
                // the variable is left with 0 until a free number is entered.
                variable->PMakerID = 0;
                refocus = TRUE;
            }
            else
            {
                variable->PMakerID = identifier;
            }
            break;
        }
        case IDC_ARC_MIN_RANGE:
            if (complex)
                ReadValue(id, *variable, complex->MinRange, FALSE);
            break;
        case IDC_ARC_MAX_RANGE:
            if (complex)
                ReadValue(id, *variable, complex->MaxRange, FALSE);
            break;
        case IDC_ARC_PERIOD:
            if (complex)
                ReadWord(id, complex->ArchPeriod);
            break;
        case IDC_ARC_ACTIV_INTERVAL:
            if (complex)
                ReadWord(id, complex->ActivInterval);
            break;
        default:
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
    }
    else if (code == CBN_SELCHANGE && id == IDC_ARC_TABLE)
    {
        // Changes made by OnInitDialog and Refresh must not be written back as if the user had
        // chosen them.
        if (m_bFilling)
            return TRUE;
        // GetCurSel gives -1 when nothing is selected. The upper limit is that of the BYTE that
        // holds the table number; a larger row would be cut to a wrong one.
        const int selected = static_cast<CComboBox*>(GetDlgItem(id))->GetCurSel();
        if (f.StoreOdbc && archive && selected >= 0 && selected <= 255)
            archive->ArchTableNum = static_cast<BYTE>(selected);
    }
    else if (code != BN_CLICKED)
        return CStationSheetPage::OnCommand(wParam, lParam);
    else
    {
        switch (id)
        {
        case IDC_ARC_STORE:
            // File and database may be on together, but storing with its own time excludes both.
            // Switching one side on clears the other; switching it off brings nothing back.
            f.Store = !f.Store;
            if (f.Store)
                f.StoreWithTime = 0;
            break;
        case IDC_ARC_STORE_ODBC:
            f.StoreOdbc = !f.StoreOdbc;
            if (f.StoreOdbc)
                f.StoreWithTime = 0;
            break;
        case IDC_ARC_STORE_WITH_TIME:
            f.StoreWithTime = !f.StoreWithTime;
            if (f.StoreWithTime)
                f.Store = f.StoreOdbc = 0;
            break;
        case IDC_ARC_DEARCH:
            f.Dearch = !f.Dearch;
            break;
        case IDC_ARC_MASTER_VAR:
            f.MasterArchVar = !f.MasterArchVar;
            break;
        case IDC_ARC_TIME_IN_ARCHIVE:
            f.UseTimeInArchive = !f.UseTimeInArchive;
            break;
        case IDC_ARC_REGARDLESS_OF_VALID:
            f.RegardlessOfValid = !f.RegardlessOfValid;
            break;
        case IDC_ARC_DEPENDENT:
            f.Dependent = !f.Dependent;
            break;
        case IDC_ARC_ACTIVATED_BY0:
        case 2569:
        case 2570:
        case IDC_ARC_ACTIVATED_BY3:
            // The choice is the button's distance from the first one, the reverse of the sum in
            // Refresh, so the four ids have to be consecutive.
            if (f.Dependent)
                f.ActivatedBy = static_cast<BYTE>(id - IDC_ARC_ACTIVATED_BY0);
            break;
        case IDC_ARC_STORING0:
            // "All values" (3) is a form of storing changes and stays.
            if (f.Dependent && (f.StoringSel == 1 || f.StoringSel == 2))
                f.StoringSel = 0;
            break;
        case IDC_ARC_STORING1:
        case IDC_ARC_STORING2:
            if (f.Dependent)
                f.StoringSel = static_cast<BYTE>(id == IDC_ARC_STORING1 ? 1 : 2);
            break;
        case IDC_ARC_STORING3:
            // Works as a toggle: 0 becomes 3 and 3 becomes 0. At 1 or 2 the click has no effect on
            // the variable.
            if (f.Dependent && (f.StoringSel == 0 || f.StoringSel == 3))
                f.StoringSel = static_cast<BYTE>(f.StoringSel == 3 ? 0 : 3);
            break;
        default:
            return CStationSheetPage::OnCommand(wParam, lParam);
        }
    }
    // Also runs after a click or entry that was ignored, which puts the control back to the stored
    // state.
    Refresh();
    // The focus goes back to the refused identifier once the move that took it away is over.
    if (refocus)
        if (CWnd* field = GetDlgItem(IDC_ARC_ID))
            PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field->m_hWnd), TRUE);
    return TRUE;
}
