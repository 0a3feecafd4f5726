// System variables (data type codes 213 to 254): their raw value mirrors a quantity of the
// running system (parts of the cycle time, counters, run-state flags of the main window, the
// access level, the page on screen, a station's connection) and writing a few of them acts on
// the system (the clock, the page shown, a station's connection variant, a data block's
// requested update rate, operator actions).
#include "korvo/model/PMaker.h"

#include "korvo/model/CommLinks.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/SystemClock.h"

#include <bit>
#include <cstring>

namespace
{
// Levels 0 and 1 read as they are, the groups 2 to 17 as 100 to 115, levels 18 and 19 as 2
// and 3.
LONG AccessLevelNumber(int level)
{
    // Level 2 gives 2 + 98 = 100 and level 17 gives 115, while level 18 gives 18 - 16 = 2. A
    // result of 2 or 3 therefore stands for level 18 or 19, and no two levels from 0 to 19 share a
    // number.
    if (level <= 1)
        return level;
    if (level <= 17)
        return level + 98;
    return level - 16;
}

CStation* FindStation(const char* name, bool needsLink)
{
    const CProjectDocumentState::StationList* stations = GetProjectDocumentState().m_pStations;
    if (!stations)
        return nullptr;
    for (int i = 0; i < stations->GetStationCount(); ++i)
    {
        CStation* station = stations->GetStation(i);
        if (!station || station->StationName != name)
            continue;
        const SysDescription* description = station->GetDescription();
        // With needsLink, a station of the right name but without a DDE or OPC link is passed over
        // and the search goes on, so a later station of the same name can still match. A non-null
        // result then also guarantees a description.
        if (!needsLink || (description && (description->GetDdeLink() || description->GetOpcLink())))
            return station;
    }
    return nullptr;
}

// The three forms of code 214 that need an object found by name: 1 is the current variant, 2 the
// connection state, 3 the requested update rate of a data block.
bool IsStationForm(BYTE propBit, WORD offset)
{
    return propBit == 2 && offset >= 1 && offset <= 3;
}
} // namespace

// Resolves the item name to the object behind a station form, for both reading and writing. The
// result is a SysDescription for offsets 1 and 2 but a CDbs for offset 3, so callers check the
// type with dynamic_cast.
CObject* CPMaker::LinkedSystemObject()
{
    // The flag, not the pointer, tells whether the search was done. A failed search is remembered
    // as null too and is not repeated while the flag stays set.
    if (m_systemObjectLookedUp)
        return m_pSystemObject;
    m_systemObjectLookedUp = true;
    m_pSystemObject = nullptr;
    if (PMakerType != 214 || !IsStationForm(Flags.PropBit, Offset))
        return nullptr;
    const CString name = GetText(kDDEItemName);
    if (Offset == 3)
    {
        // "station.block": the station by its name, and in it the block by its name.
        const int dot = name.Find('.');
        // The name is split at its first dot: "Press.Oven.A" means station "Press" and block
        // "Oven.A". A station whose own name contains a dot cannot be reached this way.
        if (dot < 0)
            return nullptr;
        // No link is required here, because the requested rate belongs to the block and can be
        // read and set without a connection.
        CStation* station = FindStation(name.Left(dot), false);
        const CString blockName = name.Mid(dot + 1);
        for (int i = 0; station && i < station->GetDbsCount(); ++i)
        {
            if (station->GetDbs(i)->BufferName == blockName)
            {
                m_pSystemObject = station->GetDbs(i);
                break;
            }
        }
    }
    else if (CStation* station = FindStation(name, true))
    {
        m_pSystemObject = station->GetDescription();
    }
    return m_pSystemObject;
}

// Delivers the value of code 214 as a number and, for text types, as a text. Each handled form
// returns with `known` TRUE; each `break` leads to the end, where it becomes false and the caller
// leaves the stored value alone.
void CPMaker::UpdateStationValue(LONG& number, CString& text, bool& known)
{
    const CMainFrameState& frame = GetMainFrameState();
    const bool wantText = IsTextType();
    known = true;
    switch (Flags.PropBit)
    {
    case 0:
        if (Offset == 1 || Offset == 2)
        {
            // These two forms exist only as text; a numeric variable reads 0.
            number = 0;
            text = frame.m_windowTexts[Offset - 1];
            return;
        }
        break;
    case 1:
        if (Offset == 1)
        {
            number = AccessLevelNumber(frame.m_accessLevel);
            if (wantText)
                text = frame.GetLevelName(frame.m_accessLevel);
            return;
        }
        if (Offset == 2)
        {
            // Without a page object the number is -1 and the text stays empty; SendSystemValue
            // ignores -1 in turn.
            number = frame.m_pPages ? frame.m_pPages->GetActivePageNumber() : -1;
            if (wantText && frame.m_pPages)
                text = frame.m_pPages->GetActivePageName();
            return;
        }
        break;
    case 2: {
        CObject* linked = LinkedSystemObject();
        if (!linked)
            break;
        if (Offset == 3)
        {
            const auto* block = dynamic_cast<const CDbs*>(linked);
            if (!block)
                break;
            number = block->GetRequestedRate();
            if (wantText)
                text = FormatString("%d", static_cast<int>(number));
            return;
        }
        const auto* description = dynamic_cast<const SysDescription*>(linked);
        if (!description)
            break;
        if (Offset == 1)
        {
            number = description->GetCurrentVariant();
            // For item name "Press", variant name "Main" and status "OK" the text is "Press - Main
            // ... OK".
            if (wantText)
                text = FormatString(
                    "%s - %s ... %s", GetText(kDDEItemName),
                    description
                        ->GetVariantText(SysDescription::kVariantName, description->GetCurrentVariant())
                        .GetString(),
                    description->GetStatusText().GetString());
        }
        else
        {
            number = description->IsConnected() ? 1 : 0;
            if (wantText)
                text = description->GetStatusText();
        }
        return;
    }
    default:
        break;
    }
    known = false;
}

// Fetches the current quantity for the type code, brings it into the form of the raw value and
// calls RawValueChanged only when it differs from the stored one, so an unchanged quantity causes
// no further work.
void CPMaker::UpdateSystemValue()
{
    const CMainFrameState& frame = GetMainFrameState();
    const struct tm& local = GetCycleLocalTime();
    LONG number = 0;
    CString text;
    bool known = true;
    switch (PMakerType)
    {
    case 213:
        number = GetCycleMillisecondPart();
        break;
    case 214:
        UpdateStationValue(number, text, known);
        break;
    case 215:
        number = frame.m_archiveBackupActive[kArchiveValues];
        break;
    case 216:
        number = frame.m_archiveErrorIndicator[kArchiveValues];
        break;
    case 217:
        number = static_cast<LONG>(frame.m_unusedCounter);
        break;
    case 218:
        number = frame.m_operatorActions;
        break;
    case 219:
        number = frame.m_dataFileLoads;
        break;
    case 220:
        number = frame.m_chosenDataFileLoads;
        break;
    case 221:
        number = frame.m_archiveErrorIndicator[kArchiveAsyncValues];
        break;
    case 222:
        number = frame.m_archiveBackupActive[kArchiveAsyncValues];
        break;
    case 223:
        number = frame.m_archiveTrafficRaised;
        break;
    case 224:
        number = frame.m_runStartState;
        break;
    case 225:
        number = static_cast<LONG>(GetCycleStartTick());
        break;
    case 226:
        number = frame.m_dayArchiveState;
        break;
    case 227:
        number = frame.m_mainWindowState;
        break;
    case 228:
        number = frame.m_dearchiveState;
        break;
    case 229:
        number = frame.m_runCycleCounter;
        break;
    case 230:
    case 231:
    case 232:
        // Classes 3, 2 and 1 in that order.
        number = frame.m_eventCounters.active[233 - PMakerType];
        break;
    case 233:
        number = frame.m_eventCounters.active[0];
        break;
    case 234:
    case 235:
    case 236:
        // Same reversed order as above: 234 reads index 3, 235 index 2 and 236 index 1, while
        // index 0 has its own code, 237.
        number = frame.m_eventCounters.unacknowledged[237 - PMakerType];
        break;
    case 237:
        number = frame.m_eventCounters.unacknowledged[0];
        break;
    case 238:
        number = frame.m_diskBelowFirstLimit;
        break;
    case 239:
        number = frame.m_diskBelowSecondLimit;
        break;
    case 240:
        number = frame.m_dayArchiveInUse && !frame.m_dayArchiveFlags[0];
        break;
    case 241:
        // While the day archive is in use, this is 0 only if flag 1 is set and flag 2 is clear;
        // with both set it is 1 again.
        number = frame.m_dayArchiveInUse && !(frame.m_dayArchiveFlags[1] && !frame.m_dayArchiveFlags[2]);
        break;
    case 242:
        number = frame.m_archiveBackupActive[kArchiveEvents];
        break;
    case 243:
        number = frame.m_runToggleState;
        break;
    case 244:
        number = frame.m_restoringArchive;
        break;
    case 245:
        number = frame.m_cycleState;
        break;
    case 246:
        number = GetCycleCounter();
        break;
    case 247:
        // No real date has day 0, so it marks time fields that are not filled in. Year and month
        // then read 0 instead of 1900 and 1.
        number = local.tm_mday ? local.tm_year + 1900 : 0;
        break;
    case 248:
        number = local.tm_mday ? local.tm_mon + 1 : 0;
        break;
    case 249:
        number = local.tm_mday;
        break;
    case 250:
        number = local.tm_hour;
        break;
    case 251:
        number = local.tm_min;
        break;
    case 252:
        number = local.tm_sec;
        break;
    case 253:
        number = local.tm_wday;
        break;
    case 254:
        number = GetCurrentCycleTime();
        break;
    default:
        known = false;
        break;
    }
    // A station form whose station or block was not found keeps its raw value.
    if (!known)
        return;
    if (PMakerType == 214 && IsTextType())
    {
        // Text variables compare and store only the text; m_rawValue is not touched on this path.
        if (m_valueText != text)
        {
            m_valueText = text;
            RawValueChanged();
        }
        return;
    }
    // The raw value holds bits, not a signed number. A float form of code 214 stores the pattern
    // of the float, so 1 becomes 0x3F800000; narrow types keep only their low bits, so 300 in one
    // byte becomes 44 and -1 becomes 0xFF. The comparison below uses the value after this step.
    DWORD raw = static_cast<DWORD>(number);
    if (PMakerType == 214 && IsFloatType())
        raw = std::bit_cast<DWORD>(static_cast<float>(number));
    else if (GetRawWidth(PMakerType) == 1)
        raw &= 0xFFu;
    else if (GetRawWidth(PMakerType) == 2)
        raw &= 0xFFFFu;
    if (raw != m_rawValue)
    {
        m_rawValue = raw;
        RawValueChanged();
    }
}

// The writing side: takes m_rawValue as the requested value and acts on the system. Only codes
// 214, 218 and 254 have an effect; for the others a write is ignored.
void CPMaker::SendSystemValue()
{
    CMainFrameState& frame = GetMainFrameState();
    switch (PMakerType)
    {
    case 214: {
        if (IsTextType())
            return;
        // Reverses the float pattern that UpdateSystemValue stores; for other types the bits are
        // read as a signed number.
        const LONG value =
            IsFloatType() ? TruncateToLong(std::bit_cast<float>(m_rawValue)) : static_cast<LONG>(m_rawValue);
        if (Flags.PropBit == 1 && Offset == 2)
        {
            if (value == -1 || !frame.m_pPages)
                return;
            const int index = frame.m_pPages->FindPageToOpen(value);
            if (index < 0)
                return;
            // The command takes no argument, so the page index must be in the shared frame state
            // before it is posted.
            frame.m_pageIndex = index;
            frame.m_pPages->PostOpenPageCommand();
        }
        else if (Flags.PropBit == 2 && Offset == 1)
        {
            if (auto* description = dynamic_cast<SysDescription*>(LinkedSystemObject()))
            {
                // With three variants `last` is 2, so a written 7 selects variant 2 and a written
                // -4 selects variant 0.
                const int last = description->GetVariantCount() - 1;
                description->SelectVariant(value < 0 ? 0 : value > last ? last : value);
            }
        }
        else if (Flags.PropBit == 2 && Offset == 3)
        {
            auto* block = dynamic_cast<CDbs*>(LinkedSystemObject());
            // Writing the rate the block already has ends here, so it does not trigger a group
            // update.
            if (!block || block->GetRequestedRate() == value)
                return;
            block->SetRequestedRate(value);
            const CStation* station = block->GetOwner();
            const SysDescription* description = station ? station->GetDescription() : nullptr;
            // Only a block with an OPC group on a station with an OPC link needs the server side
            // told; otherwise storing the new rate is all that happens.
            if (block->GetOpcGroup() && description && description->GetOpcLink())
                description->GetOpcLink()->RequestGroupUpdate();
        }
        return;
    }
    case 218:
        // Only the low byte of the written value counts: 300 is stored as 44.
        frame.m_operatorActions = static_cast<BYTE>(static_cast<signed char>(m_rawValue & 0xFFu));
        return;
    case 254: {
        // Raw values from 0x80000000 up turn negative here and are set to 0. The converter then
        // yields the universal time that SetComputerClock expects, which also logs the outcome, so
        // its result is not needed here.
        LONG seconds = static_cast<LONG>(m_rawValue);
        if (seconds < 0)
            seconds = 0;
        SetComputerClock(frame.m_timeZoneConverter.ToSystemTime(seconds));
        return;
    }
    default:
        return;
    }
}
