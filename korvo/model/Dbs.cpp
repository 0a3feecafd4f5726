// Data blocks: settings, run-time buffers, the per-cycle merge and the stored record.
#include "korvo/model/Dbs.h"

#include "korvo/model/CommLinks.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"
#include "korvo/util/SystemDescriptionVersions.h"

#include "platform/base/Archive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Keeps the raw image of a data block current and owns the variables that live in it.
// AllocateBuffers has to run before data can be merged; once the incoming image is filled and
// kRunNewData is set, ProcessCycle brings the data into the current image and marks the variables.
// TakeWrittenValue changes the current image directly and notes the written bits in hold mask 2,
// so that later merges keep them. Requests pass between these calls only as bits in the run flags.
IMPLEMENT_SERIAL(CDbs, CComStaDbsPmk, 0)

CDbs::CDbs() = default;

CDbs::CDbs(CStation* owner) : m_pOwner(owner) {}

// The link, the OPC group, the run flags, the incoming image and the hold masks start at their
// defaults. A copy therefore needs AllocateBuffers before it can merge, although m_allocatedSize
// is taken over.
CDbs::CDbs(const CDbs& other, CStation* owner, BOOL copyVariables)
    : CComStaDbsPmk(other), BufferName(other.BufferName), BuffAttr1(other.BuffAttr1),
      BuffAttr2(other.BuffAttr2), BufferSize(other.BufferSize), Period(other.Period),
      Hysterezis(other.Hysterezis), ExpireTime(other.ExpireTime), BlockFlags(other.BlockFlags),
      m_pOwner(owner), m_spare1(other.m_spare1), m_allocatedSize(other.m_allocatedSize),
      m_requestedRate(other.m_requestedRate), m_spare2(other.m_spare2)
{
    if (!other.m_current.empty() && BufferSize != 0)
        m_current = other.m_current;
    if (!copyVariables)
        return;
    for (int i = 0; i < other.m_variables.GetSize(); ++i)
    {
        const CPMakerConf* variable = other.m_variables.GetAt(i);
        if (variable->GetObjectKind() == kKindPMakerConf)
            AddVariable(new CPMakerConf(*variable, this));
        else
            AddVariable(new CPMaker(static_cast<const CPMaker&>(*variable), this));
    }
}

CDbs::~CDbs()
{
    DeleteVariables();
}

int CDbs::GetObjectKind() const
{
    return kKindDbs;
}

const CString& CDbs::GetNameString() const
{
    return BufferName;
}

const char* CDbs::GetNameText() const
{
    return BufferName.GetString();
}

CPMakerConf* CDbs::GetVariable(int index) const
{
    return m_variables.GetAt(index);
}

// The variable must not be null. Adding the same one twice would make DeleteVariables delete it
// twice.
void CDbs::AddVariable(CPMakerConf* variable)
{
    variable->SetOwner(this);
    m_variables.Add(variable);
}

void CDbs::DeleteVariables()
{
    for (int i = 0; i < m_variables.GetSize(); ++i)
        delete m_variables.GetAt(i);
    m_variables.RemoveAll();
}

// Bare configurations are skipped. The cast relies on all kinds from kKindPMaker upward being
// CPMaker objects.
template <class Action> void CDbs::ForEachRunTimeVariable(Action action)
{
    for (int i = 0; i < m_variables.GetSize(); ++i)
    {
        CPMakerConf* variable = m_variables.GetAt(i);
        if (variable->GetObjectKind() >= kKindPMaker)
            action(*static_cast<CPMaker*>(variable));
    }
}

// The limits of the server kind come first, then the expiry rule that holds for all kinds. Without
// a station or a server description the kind is -1, which matches no case, so only the expiry rule
// applies.
void CDbs::ValidateSettings()
{
    const SysDescription* server = m_pOwner ? m_pOwner->GetDescription() : nullptr;
    switch (server ? server->GetKind() : -1)
    {
    case SysDescription::kBlockServer:
        Period = std::min<DWORD>(Period, 65535);
        break;
    case SysDescription::kDdeServer:
        BufferSize = 0;
        Period = 0;
        break;
    case SysDescription::kProcessMemory:
    case SysDescription::kSystemValues:
        BufferSize = 0;
        Period = 0;
        ExpireTime = 0;
        break;
    case SysDescription::kOpcServer:
        // A percentage; a negative or non-numeric value is none.
        if (!(Hysterezis >= 0.0f))
            Hysterezis = 0.0f;
        else if (Hysterezis > 100.0f)
            Hysterezis = 100.0f;
        break;
    default:
        break;
    }
    // kExpireNever lies above the maximum and is exempt: 50000000 becomes 43200000, while
    // 0x7FFFFFFF stays.
    if (ExpireTime < 0)
        ExpireTime = 0;
    else if (ExpireTime > kMaxExpireTime && ExpireTime != kExpireNever)
        ExpireTime = kMaxExpireTime;
}

CString CDbs::GetDdeItemName() const
{
    CString name = m_pOwner ? m_pOwner->StationName : CString();
    name += " - ";
    name += BufferName;
    return name;
}

// Sizes 1 to 4 give 4, 5 gives 4 / 4 * 4 + 4 = 8, and 65535 gives 65536, which no longer fits a
// WORD. Size 0 gives 4 because -1 / 4 truncates to 0. A repeated call drops the image and all held
// bits.
void CDbs::AllocateBuffers()
{
    // Rounded up to whole 32-bit words, at least one: the merge works a word at a time.
    m_allocatedSize = static_cast<DWORD>((static_cast<int>(BufferSize) - 1) / 4 * 4 + 4);
    m_current.assign(m_allocatedSize, 0);
    m_incoming.assign(m_allocatedSize, 0);
    m_holdMask1.assign(m_allocatedSize, 0);
    m_holdMask2.assign(m_allocatedSize, 0);
}

void CDbs::FreeBuffers()
{
    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    // Afterwards ProcessCycle finds a size of 0 and copies nothing.
    std::vector<BYTE>().swap(m_incoming);
    std::vector<BYTE>().swap(m_holdMask1);
    std::vector<BYTE>().swap(m_holdMask2);
}

void CDbs::ApplyConstants(BOOL includeSendToSys)
{
    ForEachRunTimeVariable([includeSendToSys](CPMaker& variable) {
        const PMakerFlags& flags = variable.Flags;
        if (!flags.Const && !(includeSendToSys && flags.SendToSys))
            return;
        switch (variable.GetValueType())
        {
        case kValueFloat:
            variable.SetFloat(variable.Lconst.Float());
            break;
        case kValueText:
            variable.SetValueText(variable.Sconst);
            break;
        default:
            variable.SetLong(variable.Lconst.Long());
            break;
        }
        variable.SendValue(CPMaker::kQualityGood);
    });
}

// Requests are cleared as they are served, so each is handled once. While kRunFailed is set,
// kRunInvalidate stays pending for a later cycle.
void CDbs::ProcessCycle(LONG time)
{
    bool invalidated = false;
    if (!(m_runFlags & kRunFailed) && (m_runFlags & kRunInvalidate))
    {
        const bool newData = (m_runFlags & kRunNewData) != 0;
        ForEachRunTimeVariable([newData](CPMaker& variable) {
            variable.MarkForRefresh();
            if (newData)
                variable.SetStoredQuality(CPMaker::kQualityGood);
        });
        m_runFlags &= static_cast<BYTE>(~kRunInvalidate);
        invalidated = true;
    }

    if (m_runFlags & kRunNewData)
    {
        // A plain copy is right only when no bits are held: without a link, or with a zero counter
        // and flag bit 0 clear, the bit that TakeWrittenValue sets.
        const bool whole = !m_pLink || (!(m_pLink->GetFlags() & 1) && m_pLink->GetCounter() == 0);
        if (whole)
        {
            const std::size_t bytes =
                std::min({static_cast<std::size_t>(BufferSize), m_incoming.size(), m_current.size()});
            if (bytes)
                std::memcpy(m_current.data(), m_incoming.data(), bytes);
        }
        else
        {
            const std::size_t bytes = std::min({static_cast<std::size_t>(m_allocatedSize), m_incoming.size(),
                                                m_current.size(), m_holdMask1.size(), m_holdMask2.size()});
            for (std::size_t at = 0; at + 4 <= bytes; at += 4)
            {
                uint32_t in, cur, m1, m2;
                std::memcpy(&in, m_incoming.data() + at, 4);
                std::memcpy(&cur, m_current.data() + at, 4);
                std::memcpy(&m1, m_holdMask1.data() + at, 4);
                std::memcpy(&m2, m_holdMask2.data() + at, 4);
                // A bit set in either mask keeps the current value: in = 0xF5, cur = 0x0A and mask
                // = 0x0F give 0xF0 | 0x0A = 0xFA.
                const uint32_t mask = m1 | m2;
                cur = (in & ~mask) | (cur & mask);
                std::memcpy(m_current.data() + at, &cur, 4);
            }
        }
        m_runFlags &= static_cast<BYTE>(~kRunNewData);
        if (!invalidated)
        {
            ForEachRunTimeVariable([](CPMaker& variable) {
                variable.ClearStaleMark();
                variable.MarkForRefresh();
                variable.SetStoredQuality(CPMaker::kQualityGood);
            });
        }
        m_runFlags |= kRunMerged;
        m_lastMergeTime = time;
        RaiseNewestChangeTime(time);
    }
    else if ((m_runFlags & kRunFailed) && !(m_runFlags & kRunFailureSeen))
    {
        // Runs at most once per failure, since kRunFailureSeen, set at the end of this call,
        // blocks it while the failure lasts.
        ForEachRunTimeVariable([](CPMaker& variable) { variable.ClearStaleMark(); });
        m_lastMergeTime = time;
        RaiseNewestChangeTime(time);
    }

    if (m_runFlags & kRunFailed)
        m_runFlags |= kRunFailureSeen;
    else
        m_runFlags &= static_cast<BYTE>(~kRunFailureSeen);
}

// With offset 10, raw 0x1234 and mask 0xFF00, byte 10 is left alone and byte 11 becomes 0x12, with
// 0xFF in hold mask 2 there.
void CDbs::TakeWrittenValue(WORD offset, DWORD raw, DWORD mask)
{
    // This flag makes ProcessCycle merge through the masks instead of copying the incoming image
    // over the written bits.
    if (m_pLink)
        m_pLink->SetFlags(static_cast<BYTE>(m_pLink->GetFlags() | 1));
    m_runFlags |= kRunInvalidate;
    for (int i = 0; i < 4; ++i)
    {
        const auto bits = static_cast<BYTE>(mask >> (8 * i));
        const std::size_t at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(i);
        if (!bits || at >= m_current.size())
            continue;
        m_current[at] =
            static_cast<BYTE>((m_current[at] & ~bits) | (static_cast<BYTE>(raw >> (8 * i)) & bits));
        // The mask needs its own size check because FreeBuffers empties it while the current image
        // stays.
        if (at < m_holdMask2.size())
            m_holdMask2[at] |= bits;
    }
}

void CDbs::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << BufferName << BuffAttr1 << BufferSize << BuffAttr2 << Period << Hysterezis;
        ar.WriteObject(&m_variables);
        ar << ExpireTime << BlockFlags;
        return;
    }

    const int v = GetSystemFileVersion();
    DeleteVariables();
    ar >> BufferName;
    RequireStoredText(ar, BufferName);
    ar >> BuffAttr1 >> BufferSize >> BuffAttr2;
    if (v < SystemDescriptionVersion::kBlockPeriodHysteresis)
    {
        // Older files hold Period in 16 bits and no hysteresis; reading the newer fields here
        // would shift everything that follows.
        WORD period;
        ar >> period;
        Period = period;
        Hysterezis = 0.0f;
    }
    else
    {
        ar >> Period >> Hysterezis;
    }
    LoadOwnedArray(ar, m_variables, RUNTIME_CLASS(CPMakerConf));
    for (int i = 0; i < m_variables.GetSize(); ++i)
        m_variables.GetAt(i)->SetOwner(this);
    ExpireTime = 0;
    if (v >= SystemDescriptionVersion::kBlockExpiry)
        ar >> ExpireTime;
    // Some files contain an expiry time that does not count: it is read to keep the position in
    // the archive, then dropped.
    if (v < SystemDescriptionVersion::kBlockExpiryUsed)
        ExpireTime = 0;
    BlockFlags = 0;
    if (v >= SystemDescriptionVersion::kBlockFlags)
        ar >> BlockFlags;
    m_current.assign(BufferSize, 0);
}
