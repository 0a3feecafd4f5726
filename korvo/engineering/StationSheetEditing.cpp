// The station sheet's editing of its copies: inserting, renaming, deleting and sorting
// stations, data blocks and process variables, with the naming rules, the removed-variable
// list of a project bound to the configuration database, and the data types and addresses that
// new variables get from their station's communication system.
#include "korvo/engineering/StationSheet.h"

#include "korvo/engineering/StationSheetLink.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Root.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/EnterString.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/MessageBox.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Needs a station that has a description; neither pointer is checked.
int KindOf(const CStation* station)
{
    return station->GetDescription()->GetKind();
}

// A block without an owner is treated as part of a block server.
int KindOfBlock(const CDbs* dbs)
{
    return dbs->GetOwner() ? KindOf(dbs->GetOwner()) : SysDescription::kBlockServer;
}

// The data type a variable gets when its station's system changes to another kind.
BYTE DefaultTypeForKind(int kind)
{
    switch (kind)
    {
    // Type 4 is one of the types that ApplyAddress steps by four bytes, which matches the block
    // size of 4 that ApplySysDescription sets for this kind.
    case SysDescription::kBlockServer:
        return 4;
    case SysDescription::kDdeServer:
        return 128;
    case SysDescription::kProcessMemory:
        return 129;
    case SysDescription::kSystemValues:
        return 254;
    // OPC servers land here; ApplyAddress also gives 127 to their variables.
    default:
        return 127;
    }
}

// Station and data block names: not empty, no blank at either end, and none of the separators
// that the data item names of the servers use between station and block.
BOOL IsGoodStationName(const CString& name)
{
    // The test for an empty text must come first, since front() and back() need a character.
    // "Pump-1" passes, while "Pump -1" and "Pump- 1" are refused: a hyphen is allowed only without
    // a blank beside it.
    const std::string& text = name.Str();
    if (text.empty() || text.front() == ' ' || text.back() == ' ')
        return FALSE;
    return text.find(" -") == std::string::npos && text.find("- ") == std::string::npos &&
           text.find(',') == std::string::npos;
}

// The stable walk: from the second-to-last element down to `first`, each element moves right
// past every following element that must come before it. Equal elements keep their order.
template <class Less> void StableWalk(CObArray& array, int first, int end, Less less)
{
    // With B, A, C the walk leaves A before C, then moves B past A and stops at C, giving A, B, C.
    // Ranges of fewer than two elements are left alone. The comparison must be strict: if it held
    // for equal elements, they would change places.
    for (int i = end - 2; i >= first; --i)
    {
        CObject* moving = array.GetAt(i);
        int j = i;
        while (j + 1 < end && less(array.GetAt(j + 1), moving))
        {
            array.SetAt(j, array.GetAt(j + 1));
            ++j;
        }
        array.SetAt(j, moving);
    }
}

const CComStaDbsPmk* AsNode(const CObject* object)
{
    // The cast is unchecked; the arrays sorted here hold stations, blocks or variables, which all
    // share this base.
    return static_cast<const CComStaDbsPmk*>(object);
}

int CompareNamesNoCase(const CObject* a, const CObject* b)
{
    return AsNode(a)->GetNameString().CompareNoCase(AsNode(b)->GetNameText());
}

void SetValueTypeLong(CPMakerConf* variable)
{
    if (variable->GetValueType() != kValueLong)
        variable->ChangeValueType(kValueLong);
}

// Asks a temporary variable that has nothing but its type set, so the size follows from the type
// and not from any variable in the sheet.
int BitSizeOfType(BYTE type)
{
    CPMakerConf probe;
    probe.PMakerType = type;
    return probe.GetBitSize();
}
} // namespace

// ---- Names ----

UINT CStationSheet::CheckNewName(NameKind kind, const CString& name, CStation* station) const
{
    // Returns 0 for a usable name, otherwise the id of the message that says why not, ready for
    // ShowMessage. Station and block names are compared without regard to case.
    switch (kind)
    {
    case NameKind::Station:
        if (!IsGoodStationName(name))
            return IDS_BAD_STATION_NAME;
        // Element 0 of the station array is not a station but the root, so the walks over stations
        // start at 1.
        for (int i = 1; i < m_stations.GetSize(); ++i)
            if (GetStation(i)->StationName.CompareNoCase(name) == 0)
                return IDS_STATION_NAME_TAKEN;
        return 0;
    case NameKind::Dbs:
        if (!IsGoodStationName(name))
            return IDS_BAD_STATION_NAME;
        // Block names need to differ only within their own station. Without a station just the
        // form of the name is checked.
        for (int i = 0; station && i < station->GetDbsCount(); ++i)
            if (station->GetDbs(i)->BufferName.CompareNoCase(name) == 0)
                return IDS_DBS_NAME_TAKEN;
        return 0;
    case NameKind::Variable:
        if (!IsValidIdentifier(name))
            return IDS_NOT_IDENTIFIER;
        // Variable names are shared by the whole sheet, so the count of names answers this without
        // a walk over all blocks.
        return IsPMakerNameUsed(name) ? IDS_PMAKER_NAME_TAKEN : 0;
    }
    return 0;
}

// The template's own name is tried first and taken without a question if it is free. Otherwise the
// user is asked until a name fits or the dialog is cancelled, which returns FALSE. Callers must
// then insert nothing.
BOOL CStationSheet::GetNewName(NameKind kind, const CComStaDbsPmk* templ, CStation* station, CString& name)
{
    name = templ ? CString(templ->GetNameText()) : CString();
    if (templ)
    {
        const UINT refusal = CheckNewName(kind, name, station);
        if (refusal == 0)
            return TRUE;
        // A taken name is simply asked again; a name that breaks the rule is said first.
        if (refusal == IDS_BAD_STATION_NAME || refusal == IDS_NOT_IDENTIFIER)
        {
            ShowMessage(refusal, MB_OK | MB_ICONEXCLAMATION);
            // For a block, a name that breaks the rule ends the insertion, here as well as in the
            // loop below. Stations and variables get another try.
            if (kind == NameKind::Dbs)
                return FALSE;
        }
    }
    for (;;)
    {
        // The last text is handed to the dialog again, so after a refusal the user corrects it and
        // does not start from nothing.
        if (!AskName(name))
            return FALSE;
        const UINT refusal = CheckNewName(kind, name, station);
        if (refusal == 0)
            return TRUE;
        ShowMessage(refusal, MB_OK | MB_ICONEXCLAMATION);
        if (kind == NameKind::Dbs && refusal == IDS_BAD_STATION_NAME)
            return FALSE;
    }
}

// Names are counted, not just noted: if two variables carry the same name, removing one must leave
// the name in use. A new name starts at 0 and becomes 1 here.
void CStationSheet::AddVariableName(const char* name)
{
    ++m_variableNames[name];
}

void CStationSheet::RemoveVariableName(const char* name)
{
    auto it = m_variableNames.find(name);
    // The entry has to go when its count reaches 0, because IsPMakerNameUsed looks only for the
    // key and not at the number. An unknown name is ignored.
    if (it != m_variableNames.end() && --it->second <= 0)
        m_variableNames.erase(it);
}

// Counts every variable in the sheet afresh. Code that changes variables without AddVariableName
// and RemoveVariableName needs this afterwards, or the name checks answer from old counts.
void CStationSheet::RebuildVariableNames()
{
    m_variableNames.clear();
    for (int s = 1; s < m_stations.GetSize(); ++s)
    {
        CStation* station = GetStation(s);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* dbs = station->GetDbs(b);
            for (int v = 0; v < dbs->GetVariableCount(); ++v)
                AddVariableName(dbs->GetVariable(v)->GetNameText());
        }
    }
}

BOOL CStationSheet::IsPMakerNameUsed(const char* name) const
{
    // A null name is looked up as the empty one.
    return m_variableNames.count(name ? name : "") != 0;
}

// The given variable is left out of the search, so it may keep the number it already has. Number 0
// is refused because it stands for a variable without a number.
BOOL CStationSheet::IsPMakerIDFree(DWORD id, const CPMakerConf* variable) const
{
    if (id < 1)
        return FALSE;
    for (int s = 1; s < m_stations.GetSize(); ++s)
    {
        CStation* station = GetStation(s);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* dbs = station->GetDbs(b);
            for (int v = 0; v < dbs->GetVariableCount(); ++v)
                if (dbs->GetVariable(v) != variable && dbs->GetVariable(v)->PMakerID == id)
                    return FALSE;
        }
    }
    return TRUE;
}

CStationSheet::ObjectCounts CStationSheet::CountObjects(int systemKind) const
{
    ObjectCounts counts;
    for (int s = 1; s < m_stations.GetSize(); ++s)
    {
        CStation* station = GetStation(s);
        // A system kind of -1 counts the stations of all kinds.
        if (systemKind != -1 && KindOf(station) != systemKind)
            continue;
        ++counts.stations;
        counts.blocks += station->GetDbsCount();
        for (int b = 0; b < station->GetDbsCount(); ++b)
            counts.variables += station->GetDbs(b)->GetVariableCount();
    }
    return counts;
}

// ---- Sorting ----

void CStationSheet::SortByName(CObArray& array)
{
    // The same method sorts stations, blocks and variables. Only the station array begins with a
    // root, which must stay at index 0 because the other methods rely on it there.
    const int first = array.GetSize() > 0 && array.GetAt(0)->IsKindOf(RUNTIME_CLASS(CRoot)) ? 1 : 0;
    StableWalk(array, first, array.GetSize(),
               [](const CObject* a, const CObject* b) { return CompareNamesNoCase(a, b) < 0; });
}

void CStationSheet::SortStationsBySystem(CObArray& array)
{
    // The sorted range ends at the first element that is not a station, so KindOf is never asked
    // of another object. With only the root present the range is empty and nothing moves.
    int end = 1;
    while (end < array.GetSize() && array.GetAt(end)->IsKindOf(RUNTIME_CLASS(CStation)))
        ++end;
    StableWalk(array, 1, end, [](const CObject* a, const CObject* b) {
        const int kindA = KindOf(static_cast<const CStation*>(a));
        const int kindB = KindOf(static_cast<const CStation*>(b));
        // Stations are grouped by kind first; names decide only within one kind.
        if (kindA != kindB)
            return kindA < kindB;
        return CompareNamesNoCase(a, b) < 0;
    });
}

void CStationSheet::SortPMakersByAddress(CObArray& array)
{
    StableWalk(array, 0, array.GetSize(), [](const CObject* a, const CObject* b) {
        const auto* va = static_cast<const CPMakerConf*>(a);
        const auto* vb = static_cast<const CPMakerConf*>(b);
        // The bit counts only at equal offsets: offset 4 bit 0, then offset 4 bit 3, then offset 6
        // bit 0. Names settle variables at the same place, so overlapping ones still get a fixed
        // order.
        if (va->Offset != vb->Offset)
            return va->Offset < vb->Offset;
        if (va->Flags.PropBit != vb->Flags.PropBit)
            return va->Flags.PropBit < vb->Flags.PropBit;
        return CompareNamesNoCase(a, b) < 0;
    });
}

void CStationSheet::SortStations()
{
    if (m_bSortStationsBySystem)
        SortStationsBySystem(m_stations);
    else
        SortByName(m_stations);
}

void CStationSheet::SortVariablesOf(CDbs* dbs)
{
    if (m_bSortVariablesByAddress)
        SortPMakersByAddress(dbs->GetVariableArray());
    else
        SortByName(dbs->GetVariableArray());
}

// ---- Stations ----

int CStationSheet::ApplySysDescription(const SysDescription* description, CStation* station, BOOL isNew)
{
    // Without a description there is nothing to apply, and 1 lets the caller go on. 0 means that
    // the user refused.
    if (!description)
        return 1;
    // The description may be one of the stations' own, which the loop below replaces.
    const SysDescription source(*description);
    // Stations whose description has the same name use the same server, so a change must reach all
    // of them. The given station is included whatever its present server is called.
    std::vector<CStation*> sharing;
    for (int i = 1; i < m_stations.GetSize(); ++i)
    {
        CStation* other = GetStation(i);
        if (other == station || std::strcmp(other->GetDescription()->GetName(), source.GetName()) == 0)
            sharing.push_back(other);
    }
    BOOL warnedShared = FALSE;
    BOOL warnedKind = FALSE;
    // All questions come before the first change, so an answer of no leaves every station as it
    // was. Each of the two questions is put once, however many stations are affected.
    for (CStation* other : sharing)
    {
        // Only a new station brings up this question, and internal systems are exempt because
        // sharing them is normal here.
        if (isNew && other != station && !source.IsInternal() && !warnedShared)
        {
            warnedShared = TRUE;
            if (ShowMessage(IDS_SERVER_USED_BY_OTHER, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return 0;
        }
        if (source.GetKind() != KindOf(other) && !warnedKind)
        {
            warnedKind = TRUE;
            if (ShowMessage(IDS_SERVER_KIND_CHANGES, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return 0;
        }
    }
    for (CStation* other : sharing)
    {
        // The raw types of one kind mean nothing to another, so all variables of the station get
        // the new kind's default type and are then made consistent. Blocks of kinds other than
        // block servers get size 0.
        if (source.GetKind() != KindOf(other))
        {
            for (int b = 0; b < other->GetDbsCount(); ++b)
            {
                CDbs* dbs = other->GetDbs(b);
                dbs->BufferSize = source.GetKind() == SysDescription::kBlockServer ? 4 : 0;
                for (int v = 0; v < dbs->GetVariableCount(); ++v)
                {
                    CPMakerConf* variable = dbs->GetVariable(v);
                    variable->PMakerType = DefaultTypeForKind(source.GetKind());
                    variable->MakeConsistent();
                }
            }
        }
        // Each station gets a description of its own. If the old one is compatible, its network
        // settings are carried into the copy, which must happen before SetDescription replaces it.
        auto* copy = new SysDescription(source);
        if (other->GetDescription()->IsCompatible(source))
            copy->CopyNetworkSettings(*other->GetDescription());
        other->SetDescription(copy);
    }
    return 1;
}

// Returns the new station, or the template if the user cancels or refuses. The template is never
// inserted itself, so a caller that pastes detects a refusal by comparing pointers. Without a
// template a refusal returns null. The template's blocks are not inserted here; PasteStation adds
// them afterwards.
CStation* CStationSheet::InsertStation(CStation* templ, const SysDescription* description)
{
    CString name;
    if (!GetNewName(NameKind::Station, templ, nullptr, name))
        return templ;
    // Taken before the description is applied: it may be one of the stations' own, which
    // applying it replaces.
    const SysDescription* given = templ ? templ->GetDescription() : description;
    std::unique_ptr<SysDescription> applied(given ? new SysDescription(*given) : nullptr);
    // With a template the station does not count as new, so the question about a shared server is
    // left out. A change of kind is still asked about.
    if (!ApplySysDescription(applied.get(), templ, templ == nullptr))
        return templ;
    auto* station = new CStation;
    if (templ)
    {
        station->CopySettings(*templ);
        station->SetDescription(applied.release());
    }
    else if (applied)
    {
        station->SetDescription(applied.release());
    }
    station->StationName = name;
    // The mask names every tree flag except kExpandedInSheet.
    station->ClearTreeFlags(static_cast<BYTE>(~CComStaDbsPmk::kExpandedInSheet));
    m_stations.Add(station);
    // The array is sorted before the tree hears of the station, so the tree finds it at its final
    // place.
    SortStations();
    NotifyTree(kStationInserted, reinterpret_cast<LPARAM>(station));
    return station;
}

void CStationSheet::RenameStation(CStation* station)
{
    CString name = station->StationName;
    for (;;)
    {
        if (!AskName(name))
            break;
        BOOL taken = FALSE;
        // Names are compared exactly here, whereas CheckNewName ignores case.
        for (int i = 1; i < m_stations.GetSize() && !taken; ++i)
            taken = GetStation(i)->StationName == name;
        if (taken)
        {
            ShowMessage(IDS_STATION_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        station->StationName = name;
        SortByName(m_stations);
        break;
    }
    // A cancelled rename arrives here too, so the tree is notified whether or not the name
    // changed.
    NotifyTree(kStationRenamed, reinterpret_cast<LPARAM>(station));
}

void CStationSheet::DeleteStation(CStation* station)
{
    // Nothing may be deleted while the browse dialog is open; the three delete commands all check
    // this first.
    if (m_pBrowseDialog)
    {
        ShowMessage(IDS_BROWSE_DIALOG_OPEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (ShowMessage(IDS_ASK_DELETE_STATION, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    RemoveStation(station);
    Beep();
}

// The order matters: the tree hears of the station while it still exists, then the variables are
// taken out one by one, the station leaves the array, the sheet's pointers to it are cleared, and
// only then is it deleted. The pointer is dead for the caller afterwards.
void CStationSheet::RemoveStation(CStation* station)
{
    NotifyTree(kStationRemoving, reinterpret_cast<LPARAM>(station));
    RemovalScope scope;
    // The answer is fetched once for the whole station. All blocks share the scope, so
    // TakeOutVariable finds it set and does not ask again.
    if (CSeam<StationSheetLink>::Get()->IsDatabaseLinked())
        scope.answer = ShowMessage(IDS_ASK_KEEP_REMOVED, MB_YESNO | MB_ICONQUESTION) == IDYES ? IDYES : IDNO;
    for (int b = 0; b < station->GetDbsCount(); ++b)
        RemoveVariablesOf(station->GetDbs(b), scope);
    for (int i = 1; i < m_stations.GetSize(); ++i)
        if (m_stations.GetAt(i) == station)
        {
            m_stations.RemoveAt(i);
            break;
        }
    if (m_pCurStation == station)
    {
        m_pCurStation = nullptr;
        // The current block is cleared along with its station, because the station's blocks go
        // with it.
        m_pCurDbs = nullptr;
    }
    if (m_pSelected == station)
        m_pSelected = nullptr;
    delete station;
}

// ---- Data blocks ----

CDbs* CStationSheet::InsertDbs(CDbs* templ, CStation* station, BOOL copyVariables)
{
    // A template that has an owner goes to that owner, whatever station was passed. Paste methods
    // therefore set the owner first.
    if (templ && templ->GetOwner())
        station = templ->GetOwner();
    // Without a station the template is returned, just as after a cancelled name, so callers need
    // only one test.
    if (!station)
        return templ;
    CString name;
    if (!GetNewName(NameKind::Dbs, templ, station, name))
        return templ;
    // A copy's variables go in one by one below, so that each gets a name of its own.
    auto* dbs = templ ? new CDbs(*templ, station, FALSE) : new CDbs(station);
    station->AddDbs(dbs);
    // The two attributes have a meaning only for block servers, so a block that came from one
    // loses them in a station of another kind.
    if (KindOf(station) != SysDescription::kBlockServer)
    {
        dbs->BuffAttr1 = 0;
        dbs->BuffAttr2 = 0;
    }
    dbs->BufferName = name;
    dbs->ClearTreeFlags(static_cast<BYTE>(~CComStaDbsPmk::kExpandedInSheet));
    SortByName(station->GetDbsArray());
    NotifyTree(kDbsInserted, reinterpret_cast<LPARAM>(dbs));
    if (templ && copyVariables)
    {
        for (int v = 0; v < templ->GetVariableCount(); ++v)
        {
            // InsertPMaker follows its template's owner. The temporary copy belongs to the new
            // block; passing the original would put the new variable back into the source block.
            CPMakerConf source(*templ->GetVariable(v), dbs);
            CPMakerConf* inserted = InsertPMaker(&source, dbs, TRUE);
            // Null means that the user gave up on this variable's name. The others can still be
            // copied, so the question is put, except after the last variable, when nothing is left
            // to continue with.
            if (inserted)
                inserted->PMakerID = source.PMakerID;
            else if (v + 1 < templ->GetVariableCount() &&
                     ShowMessage(IDS_ASK_CONTINUE_PASTE, MB_YESNO | MB_ICONQUESTION) != IDYES)
                break;
        }
    }
    return dbs;
}

void CStationSheet::RenameDbs(CDbs* dbs)
{
    CStation* station = dbs->GetOwner();
    CString name = dbs->BufferName;
    for (;;)
    {
        if (!AskName(name))
            break;
        BOOL taken = FALSE;
        // Only the blocks of the same station are compared; a block without a station has nothing
        // to clash with.
        for (int i = 0; station && i < station->GetDbsCount() && !taken; ++i)
            taken = station->GetDbs(i)->BufferName == name;
        if (taken)
        {
            ShowMessage(IDS_STATION_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        dbs->BufferName = name;
        if (station)
            SortByName(station->GetDbsArray());
        break;
    }
    NotifyTree(kDbsRenamed, reinterpret_cast<LPARAM>(dbs));
}

void CStationSheet::DeleteDbs(CDbs* dbs)
{
    if (m_pBrowseDialog)
    {
        ShowMessage(IDS_BROWSE_DIALOG_OPEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (ShowMessage(IDS_ASK_DELETE_DBS, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    RemoveDbs(dbs);
    Beep();
}

// Follows the same order as RemoveStation: notify, take out the variables, unlink, clear the
// pointers, delete. The scope starts without an answer, so the question about removed variables
// appears at the first one that needs it and then holds for the whole block.
void CStationSheet::RemoveDbs(CDbs* dbs)
{
    NotifyTree(kDbsRemoving, reinterpret_cast<LPARAM>(dbs));
    RemovalScope scope;
    RemoveVariablesOf(dbs, scope);
    if (CStation* station = dbs->GetOwner())
    {
        auto& blocks = station->GetDbsArray();
        for (int i = 0; i < blocks.GetSize(); ++i)
            if (blocks.GetAt(i) == dbs)
            {
                blocks.RemoveAt(i);
                break;
            }
    }
    if (m_pCurDbs == dbs)
        m_pCurDbs = nullptr;
    if (m_pSelected == dbs)
        m_pSelected = nullptr;
    delete dbs;
}

// ---- Variables ----

void CStationSheet::TakeOutVariable(CPMakerConf* variable, RemovalScope& scope)
{
    // This method takes over the variable, so the caller must drop its pointer. The name is
    // released in every case and can be used again at once.
    RemoveVariableName(variable->GetNameText());
    // Number 0 means that the database does not know the variable, so it leaves no trace in the
    // removed list.
    if (CSeam<StationSheetLink>::Get()->IsDatabaseLinked() && variable->PMakerID != 0)
    {
        // An answer of 0 means that the user has not been asked within this scope.
        if (scope.answer == 0)
            scope.answer =
                ShowMessage(IDS_ASK_KEEP_REMOVED, MB_YESNO | MB_ICONQUESTION) == IDYES ? IDYES : IDNO;
        if (scope.answer == IDYES)
        {
            // After a yes only the name and number survive, in a stub marked as deleted. The
            // configuration itself is gone.
            auto* stub = new CPMakerConf;
            stub->SetText(kPMakerName, variable->GetNameText());
            stub->PMakerID = variable->PMakerID;
            stub->m_deleted = TRUE;
            m_removedVariables.Add(stub);
            delete variable;
        }
        else
        {
            // After a no the whole configuration moves to the removed list, and InsertPMaker can
            // offer it back under its name. The owner is cleared because the block may be deleted
            // right after this.
            variable->SetOwner(nullptr);
            variable->m_deleted = FALSE;
            m_removedVariables.Add(variable);
        }
        return;
    }
    delete variable;
}

void CStationSheet::RemoveVariablesOf(CDbs* dbs, RemovalScope& scope)
{
    auto& variables = dbs->GetVariableArray();
    // The array keeps pointers to objects already gone until RemoveAll, so nothing called in this
    // loop may walk the block's variables.
    for (int v = 0; v < variables.GetSize(); ++v)
        TakeOutVariable(variables.GetAt(v), scope);
    variables.RemoveAll();
}

// Variables refer to each other by name. When a name disappears, by removal or by renaming, every
// reference to it is emptied and not redirected, so none can later hit a different variable that
// takes the name.
void CStationSheet::ClearReferencesTo(const CString& name)
{
    static constexpr int kReferenceTexts[] = {kHihiName,        kHiName,        kLoName,
                                              kLoloName,        kMaxInputName,  kMinInputName,
                                              kValidPMakerName, kTimePmakerName};
    for (int s = 1; s < m_stations.GetSize(); ++s)
    {
        CStation* station = GetStation(s);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* dbs = station->GetDbs(b);
            for (int v = 0; v < dbs->GetVariableCount(); ++v)
            {
                CPMakerConf* variable = dbs->GetVariable(v);
                for (int text : kReferenceTexts)
                    if (name == variable->GetText(text))
                        variable->SetText(text, "");
                // Only an archive that is not simple has a master variable, so these tests must
                // precede the cast.
                if (variable->Flags.Dependent && variable->GetArchive() &&
                    !variable->GetArchive()->IsSimple())
                {
                    auto* archive = static_cast<CPMArchComplex*>(variable->GetArchive());
                    if (archive->MasterPmName == name)
                        archive->MasterPmName.Empty();
                }
            }
        }
    }
}

void CStationSheet::ApplyAddress(CPMakerConf* variable, CPMakerConf* templ, CPMakerConf* takenOver, CDbs* dbs,
                                 BOOL hadVariables, BOOL pasting)
{
    // The variable is already in the block when its type and address are chosen, so hadVariables
    // tells whether the block held others before it. For block servers the cases are tried in
    // order: pasted, taken back, no usable neighbour, and copied from a template.
    const int kind = KindOfBlock(dbs);
    switch (kind)
    {
    case SysDescription::kBlockServer:
        if (pasting)
        {
            // A pasted variable keeps its type and address if a block server can hold it. Types
            // above 126 belong to the other kinds and start over as type 1 at offset 0.
            if (variable->PMakerType > 126)
            {
                variable->PMakerType = 1;
                SetValueTypeLong(variable);
                variable->Offset = 0;
            }
            return;
        }
        if (takenOver)
        {
            // A kept configuration keeps its address unless it belonged to a server of items.
            if (variable->PMakerType > 126)
            {
                variable->PMakerType = 1;
                SetValueTypeLong(variable);
                variable->Offset = 0;
            }
        }
        else if (!templ || !hadVariables)
        {
            // With no template, or in a block that was empty, the variable starts at the beginning
            // of the block.
            variable->PMakerType = 1;
            SetValueTypeLong(variable);
            variable->Offset = 0;
            variable->Flags.PropBit = 0;
        }
        else
        {
            // A copy is placed behind its template: the template's type decides how many bytes or
            // bits to move on. Nothing checks whether another variable already lies there.
            const int bit = templ->Flags.PropBit;
            WORD offset = templ->Offset;
            int newBit = bit;
            switch (templ->PMakerType)
            {
            case 0: // one bit: the next bit, the next byte after bit 7
                // Byte 3 bit 7 leads to byte 4 bit 0: the bit wraps to 0, which is below 7, so the
                // offset grows by one.
                newBit = (bit + 1) % 8;
                if (newBit < bit)
                    ++offset;
                break;
            case 1:
                offset += 1;
                break;
            case 2:
            case 3:
            case 6:
            case 9:
            case 10:
            case 13:
            case 16:
            case 17:
                offset += 2;
                break;
            case 4:
            case 5:
            case 11:
            case 12:
            case 14:
            case 15:
            case 18:
                offset += 4;
                break;
            case 7: // two bits
                // From byte 3 bit 4 the next place is bit 6 of the same byte; from bit 6 it is bit
                // 0 of byte 4.
                newBit = (bit + 2) % 8;
                if (newBit == 7 || newBit < bit)
                    ++offset;
                break;
            case 8: // four bits
                // From bit 0 the next place is bit 4 of the same byte; from bit 4 it is bit 0 of
                // the next byte.
                newBit = (bit + 4) % 8;
                if (newBit >= 5 || newBit < bit)
                    ++offset;
                break;
            // Types not listed give the copy the same address as the template.
            default:
                break;
            }
            variable->Offset = offset;
            variable->Flags.PropBit = static_cast<BYTE>(newBit);
        }
        {
            // The bits are rounded up to whole bytes: 1 and 8 bits take one byte, 12 and 16 take
            // two. A type without a bit size takes one.
            const int bits = BitSizeOfType(variable->PMakerType);
            const int size = bits > 0 ? (bits - 1) / 8 + 1 : 1;
            // The block grows when the variable would reach past its end. With size 4 and a 16-bit
            // variable at offset 4, 4 is less than 4 + 2, so the size becomes 6 after the message.
            if (dbs->BufferSize < variable->Offset + size)
            {
                ShowMessage(IDS_BLOCK_SIZE_RAISED, MB_OK | MB_ICONEXCLAMATION);
                dbs->BufferSize = static_cast<WORD>(variable->Offset + size);
            }
        }
        return;
    case SysDescription::kDdeServer:
        variable->PMakerType = 128;
        return;
    case SysDescription::kProcessMemory:
        variable->PMakerType = 129;
        return;
    case SysDescription::kOpcServer:
        variable->PMakerType = 127;
        return;
    case SysDescription::kSystemValues:
        if (takenOver)
        {
            if (!(hadVariables && templ))
                variable->PMakerType = 254;
        }
        else if (variable->PMakerType < 130)
        {
            // Types from 130 up are kept for system values; a lower one, such as 4 or 129, becomes
            // 254.
            variable->PMakerType = 254;
        }
        return;
    default:
        return;
    }
}

// Creates the variable and never adopts the template, which stays with the caller. Null means a
// cancelled name or no block, unlike InsertStation and InsertDbs, which return the template then.
// The order inside is name, block, removed list, creation, address, name count, sorting and
// finally the tree.
CPMakerConf* CStationSheet::InsertPMaker(CPMakerConf* templ, CDbs* dbs, BOOL pasting, int notification)
{
    CString name;
    if (!GetNewName(NameKind::Variable, templ, nullptr, name))
        return nullptr;
    if (templ && templ->GetOwner())
        dbs = templ->GetOwner();
    if (!dbs)
        return nullptr;
    const BOOL linked = CSeam<StationSheetLink>::Get()->IsDatabaseLinked();
    CPMakerConf* takenOver = nullptr;
    DWORD rememberedId = 0;
    BOOL found = FALSE;
    if (linked)
    {
        // The index moves on only past entries with other names, because removing one shifts the
        // next into its place. All entries with this name leave the list.
        for (int i = 0; i < m_removedVariables.GetSize();)
        {
            auto* entry = static_cast<CPMakerConf*>(m_removedVariables.GetAt(i));
            if (name != entry->GetNameText())
            {
                ++i;
                continue;
            }
            m_removedVariables.RemoveAt(i);
            entry->m_knownToDatabase = TRUE;
            // The first match supplies the number even if its configuration is not taken back. A
            // configuration that is taken back brings its own number instead.
            if (!found)
                rememberedId = entry->PMakerID;
            found = TRUE;
            // Stubs hold no configuration to offer, and once one entry has been taken back the
            // rest are not offered.
            if (!takenOver && !entry->m_deleted &&
                ShowMessage(IDS_ASK_TAKE_BACK_REMOVED, MB_YESNO | MB_ICONQUESTION, name) == IDYES)
            {
                takenOver = entry;
                takenOver->m_deleted = FALSE;
                rememberedId = entry->PMakerID;
            }
            else
            {
                // A refused configuration is deleted here and cannot be offered a second time.
                delete entry;
            }
        }
    }
    // This must be read before AddVariable, or the block would never count as empty in
    // ApplyAddress.
    const BOOL hadVariables = dbs->GetVariableCount() > 0;
    CPMakerConf* variable;
    if (takenOver)
        variable = takenOver;
    else if (linked)
    {
        // A project bound to the database holds plain configurations, any other project CPMaker
        // objects.
        variable = templ ? new CPMakerConf(*templ, dbs) : new CPMakerConf(dbs);
        variable->m_knownToDatabase = found;
    }
    else
        variable = templ ? new CPMaker(*templ, dbs) : new CPMaker(dbs);
    variable->m_deleted = FALSE;
    dbs->AddVariable(variable);
    variable->SetText(kPMakerName, name);
    // Replaces whatever number came with the template. It is 0 unless the removed list knew the
    // name. The pasting callers put their source's number in afterwards.
    variable->PMakerID = rememberedId;
    const int kind = KindOfBlock(dbs);
    // Only DDE and OPC servers address a variable by an item name, so for other kinds a name
    // copied from the template is dropped.
    if (kind != SysDescription::kDdeServer && kind != SysDescription::kOpcServer)
        variable->SetText(kDDEItemName, "");
    ApplyAddress(variable, templ, takenOver, dbs, hadVariables, pasting);
    // Comes after ApplyAddress because the type is settled only there.
    variable->MakeConsistent();
    AddVariableName(name);
    SortVariablesOf(dbs);
    // A caller may choose the notification; 0 lets the way of insertion decide it.
    if (!notification)
        notification = pasting ? kVariablePasted : (templ ? kVariableCopyInserted : kVariableInserted);
    NotifyTree(notification, reinterpret_cast<LPARAM>(variable));
    return variable;
}

// Returns 0 only if the user stops after a skipped variable; those already inserted stay. Skipping
// the last one still returns 1. The source array keeps its objects, which remain the caller's.
int CStationSheet::InsertPMakerArray(CDbs* dbs, CObArray& variables)
{
    for (int i = 0; i < variables.GetSize(); ++i)
    {
        auto* source = static_cast<CPMakerConf*>(variables.GetAt(i));
        // InsertPMaker puts the copy where its template's owner is, so the source has to point to
        // the target block first.
        source->SetOwner(dbs);
        CPMakerConf* inserted = InsertPMaker(source, dbs, TRUE);
        if (inserted)
            inserted->PMakerID = source->PMakerID;
        else if (i + 1 < variables.GetSize() &&
                 ShowMessage(IDS_ASK_CONTINUE_PASTE, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
    }
    return 1;
}

void CStationSheet::RenamePMaker(CPMakerConf* variable)
{
    CString name = variable->GetNameText();
    for (;;)
    {
        if (!AskName(name))
        {
            NotifyTree(kVariableRenamed, reinterpret_cast<LPARAM>(variable));
            return;
        }
        if (!IsValidIdentifier(name))
            ShowMessage(IDS_NOT_IDENTIFIER, MB_OK | MB_ICONEXCLAMATION);
        else if (IsPMakerNameUsed(name))
            ShowMessage(IDS_PMAKER_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        else
            break;
    }
    // A copy is needed, because the old name is still used after the variable has received the new
    // one.
    const CString oldName = variable->GetNameText();
    if (CSeam<StationSheetLink>::Get()->IsDatabaseLinked())
    {
        CPMakerConf* entry = nullptr;
        for (int i = 0; i < m_removedVariables.GetSize(); ++i)
        {
            auto* candidate = static_cast<CPMakerConf*>(m_removedVariables.GetAt(i));
            if (name == candidate->GetNameText())
            {
                entry = candidate;
                m_removedVariables.RemoveAt(i);
                break;
            }
        }
        // Leaves the old name and number in the removed list. The number is read at the moment of
        // the call, so this must run before the variable's number changes.
        auto addStub = [this, &oldName, variable] {
            auto* stub = new CPMakerConf;
            stub->SetText(kPMakerName, oldName);
            stub->PMakerID = variable->PMakerID;
            stub->m_deleted = TRUE;
            m_removedVariables.Add(stub);
        };
        if (entry)
        {
            entry->m_knownToDatabase = TRUE;
            if (ShowMessage(IDS_ASK_RENAME_TO_REMOVED, MB_YESNO | MB_ICONQUESTION, name) != IDYES)
            {
                // The entry was already taken out for the question, so a refusal has to put it
                // back. The variable keeps its old name and number.
                m_removedVariables.Add(entry);
                NotifyTree(kVariableRenamed, reinterpret_cast<LPARAM>(variable));
                return;
            }
            if (variable->PMakerID != 0)
                addStub();
            // The variable continues under the removed entry's number but keeps its own settings;
            // the entry's configuration is discarded.
            variable->PMakerID = entry->PMakerID;
            variable->m_knownToDatabase = entry->m_knownToDatabase;
            delete entry;
        }
        else if (variable->PMakerID != 0)
        {
            addStub();
            // The new name is unknown to the removed list, so the variable goes on without a
            // number while the stub keeps the old one.
            variable->PMakerID = 0;
        }
    }
    ClearReferencesTo(oldName);
    // The old name is released and the new one counted around the change of text, which keeps the
    // counts equal to the names in the blocks.
    RemoveVariableName(oldName);
    variable->SetText(kPMakerName, name);
    AddVariableName(name);
    // A new name can change the variable's place, even when sorting by address, where names decide
    // between equal addresses.
    if (CDbs* dbs = variable->GetOwner())
        SortVariablesOf(dbs);
    NotifyTree(kVariableRenamed, reinterpret_cast<LPARAM>(variable));
}

// Unlike stations and blocks, a variable is removed without a question of its own.
void CStationSheet::DeletePMaker(CPMakerConf* variable)
{
    if (m_pBrowseDialog)
    {
        ShowMessage(IDS_BROWSE_DIALOG_OPEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    RemovePMaker(variable);
}

void CStationSheet::RemovePMaker(CPMakerConf* variable)
{
    NotifyTree(kVariableRemoving, reinterpret_cast<LPARAM>(variable));
    // References are emptied while the variable and its name still exist; TakeOutVariable may
    // delete both.
    ClearReferencesTo(variable->GetNameString());
    if (CDbs* dbs = variable->GetOwner())
    {
        auto& variables = dbs->GetVariableArray();
        for (int i = 0; i < variables.GetSize(); ++i)
            if (variables.GetAt(i) == variable)
            {
                variables.RemoveAt(i);
                break;
            }
    }
    if (m_pSelected == variable)
        m_pSelected = nullptr;
    RemovalScope scope;
    // Must come last: afterwards the variable is either deleted or waiting in the removed list
    // without an owner.
    TakeOutVariable(variable, scope);
}

// ---- The user's part ----

BOOL CStationSheet::AskName(CString& name)
{
    // The text serves as both the starting value and the result. FALSE means cancelled, which ends
    // the callers' loops.
    CEnterString dialog(name, this);
    return dialog.AskText(name, "", "");
}

int CStationSheet::ShowMessage(UINT stringId, UINT type, const char* argument)
{
    CString text;
    // With an argument the string is a format that the argument is inserted into; otherwise it is
    // loaded as it stands, so a percent sign in it has no effect. The result is the id of the
    // button pressed.
    if (argument)
        text.Format(stringId, argument);
    else
        text.LoadString(stringId);
    return ::MessageBox(m_hWnd, text, nullptr, type);
}

// Sounded by DeleteStation and DeleteDbs once the object is gone; the cut commands stay silent.
void CStationSheet::Beep()
{
    ::MessageBeep(0xFFFFFFFF);
}
