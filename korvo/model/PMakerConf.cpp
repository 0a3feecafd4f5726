// The variable configuration: construction, copies, texts and the stored record in every
// layout the system description files have had.
#include "korvo/model/PMakerConf.h"

#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"
#include "korvo/util/SystemDescriptionVersions.h"

#include "platform/base/Archive.h"

// Holds the configuration of one variable and moves it to and from an archive. Serialize hands
// over to Store, which writes a single current layout, or to Load, which resets the object, picks
// LoadBefore321 or LoadFrom321 by the system file version and finishes in ConvertAfterLoad. Both
// readers share LoadFlagsAndLevel, which has to run before the fields whose presence the flags
// decide. What an old record kept in itself travels in LegacyFields until the conversion builds
// the archiving and smoothing objects from it. Those two objects belong to the configuration,
// which clones them on a copy and deletes them at the end.
IMPLEMENT_SERIAL(CPMakerConf, CComStaDbsPmk, 0)

BYTE PMakerFlags::GetByte(int n) const
{
    // Each case packs one stored byte, lowest bit first, and SetByte unpacks it with the same
    // positions, so a shift changed here must change there too. In byte 2, ActivatedBy 5,
    // StoringSel 1 and ConstType 2 give 5 + 16 + 128 = 0x95. A number outside 1 to 8 yields 0.
    switch (n)
    {
    case 1:
        return static_cast<BYTE>(PropBit | Compute << 3 | SendToSys << 4 | Store << 5 | Const << 6 |
                                 Dependent << 7);
    case 2:
        return static_cast<BYTE>(ActivatedBy | StoringSel << 4 | ConstType << 6);
    case 3:
        return static_cast<BYTE>(Byte3Low | Confirm << 2 | Shownew << 3 | CheckValid << 4 | Autosave << 5 |
                                 Dearch << 6 | StoreOdbc << 7);
    case 4:
        return static_cast<BYTE>(StoreWithTime | Readonly << 1 | DdeReadonly << 2 | UseDdeExtValid << 3 |
                                 UseDerDdeExtValid << 4 | SmoothType << 5 | MasterArchVar << 7);
    case 5:
        return static_cast<BYTE>(CheckArchTraffic | ChangeOnlyArchDead << 1 | ArchSettingsStored << 2 |
                                 FitValue << 3 | WarnMessHi << 4 | CritMessHi << 5 | WarnMessLo << 6 |
                                 CritMessLo << 7);
    case 6:
        return static_cast<BYTE>(EffectOnWarn | EffectOnCrit << 1 | ConfirmWarn << 2 | ConfirmCrit << 3 |
                                 WarningLevel << 4 | CriticalLevel << 6);
    case 7:
        return static_cast<BYTE>(AditionalCompute | AdditionalMuldiv << 1 | ComputeByRanges << 2 |
                                 ValuesInPercent << 3 | BoundsInPercent << 4 | Unused7 << 5 |
                                 MultigroupMessage << 6 | EndEessIfInvalid << 7);
    case 8:
        return static_cast<BYTE>(ArchiveMess | NotAccesible << 1 | FitValueHi << 2 | FitValueLo << 3 |
                                 UseTimeInArchive << 4 | RegardlessOfValid << 5 | SoftSchedulAllowed << 6 |
                                 Unused8 << 7);
    default:
        return 0;
    }
}

// Replaces all the flags of byte n at once, so flags set earlier in the same byte are lost. A
// number outside 1 to 8 changes nothing.
void PMakerFlags::SetByte(int n, BYTE v)
{
    auto bit = [v](int i) { return static_cast<BYTE>((v >> i) & 1); };
    switch (n)
    {
    case 1:
        PropBit = v & 7;
        Compute = bit(3);
        SendToSys = bit(4);
        Store = bit(5);
        Const = bit(6);
        Dependent = bit(7);
        break;
    case 2:
        ActivatedBy = v & 15;
        StoringSel = (v >> 4) & 3;
        ConstType = (v >> 6) & 3;
        break;
    case 3:
        Byte3Low = v & 3;
        Confirm = bit(2);
        Shownew = bit(3);
        CheckValid = bit(4);
        Autosave = bit(5);
        Dearch = bit(6);
        StoreOdbc = bit(7);
        break;
    case 4:
        StoreWithTime = bit(0);
        Readonly = bit(1);
        DdeReadonly = bit(2);
        UseDdeExtValid = bit(3);
        UseDerDdeExtValid = bit(4);
        SmoothType = (v >> 5) & 3;
        MasterArchVar = bit(7);
        break;
    case 5:
        CheckArchTraffic = bit(0);
        ChangeOnlyArchDead = bit(1);
        ArchSettingsStored = bit(2);
        FitValue = bit(3);
        WarnMessHi = bit(4);
        CritMessHi = bit(5);
        WarnMessLo = bit(6);
        CritMessLo = bit(7);
        break;
    case 6:
        EffectOnWarn = bit(0);
        EffectOnCrit = bit(1);
        ConfirmWarn = bit(2);
        ConfirmCrit = bit(3);
        WarningLevel = (v >> 4) & 3;
        CriticalLevel = (v >> 6) & 3;
        break;
    case 7:
        AditionalCompute = bit(0);
        AdditionalMuldiv = bit(1);
        ComputeByRanges = bit(2);
        ValuesInPercent = bit(3);
        BoundsInPercent = bit(4);
        // The unused bits of bytes 7 and 8 are kept like the others, so a byte that is read and
        // written back comes out unchanged.
        Unused7 = bit(5);
        MultigroupMessage = bit(6);
        EndEessIfInvalid = bit(7);
        break;
    case 8:
        ArchiveMess = bit(0);
        NotAccesible = bit(1);
        FitValueHi = bit(2);
        FitValueLo = bit(3);
        UseTimeInArchive = bit(4);
        RegardlessOfValid = bit(5);
        SoftSchedulAllowed = bit(6);
        Unused8 = bit(7);
        break;
    default:
        break;
    }
}

CPMakerConf::CPMakerConf() = default;

CPMakerConf::CPMakerConf(CDbs* owner) : m_pOwner(owner) {}

// The owner comes from the caller, not from the source, so a copy can belong to another owner.
// CopyConfiguration leaves m_pOwner alone.
CPMakerConf::CPMakerConf(const CPMakerConf& other, CDbs* owner) : CComStaDbsPmk(other), m_pOwner(owner)
{
    CopyConfiguration(other);
}

// Only the archiving and smoothing objects are owned; m_pOwner is just a reference back and is not
// deleted.
CPMakerConf::~CPMakerConf()
{
    delete m_pArch;
    delete m_pSmooth;
}

// Copies the configuration only: the base class part and the owner of this object stay as they
// were, unlike in the copy constructor, which copies the base part as well.
void CPMakerConf::CopyFrom(const CPMakerConf& other)
{
    if (&other != this)
        CopyConfiguration(other);
}

void CPMakerConf::CopyConfiguration(const CPMakerConf& other)
{
    m_texts = other.m_texts;
    PMakerType = other.PMakerType;
    Offset = other.Offset;
    Compk = other.Compk;
    Compq = other.Compq;
    CompAditional = other.CompAditional;
    PMakerID = other.PMakerID;
    Flags = other.Flags;
    OPC_Unc_Mask = other.OPC_Unc_Mask;
    ValidMin = other.ValidMin;
    ValidMax = other.ValidMax;
    PassLevel = other.PassLevel;
    Lconst = other.Lconst;
    Sconst = other.Sconst;
    MinEngineer = other.MinEngineer;
    MaxEngineer = other.MaxEngineer;
    MinInput = other.MinInput;
    MaxInput = other.MaxInput;
    MinShow = other.MinShow;
    MaxShow = other.MaxShow;
    LoLo = other.LoLo;
    Lo = other.Lo;
    Hi = other.Hi;
    HiHi = other.HiHi;
    DeadBand = other.DeadBand;
    PMakerGroup = other.PMakerGroup;
    m_deleted = other.m_deleted;
    m_knownToDatabase = other.m_knownToDatabase;
    // The objects are duplicated, not shared, because each configuration deletes its own; a shared
    // pointer would be deleted twice. A source without an object clears the one held here.
    SetArchive(other.m_pArch ? other.m_pArch->Clone() : nullptr);
    SetSmooth(other.m_pSmooth ? new CPMSmooth(*other.m_pSmooth) : nullptr);
}

// Load relies on this to give a defined value to fields that the layout being read does not have.
// The owner, m_deleted and m_knownToDatabase are not reset, while the archiving and smoothing
// objects are deleted.
void CPMakerConf::SetDefaults()
{
    m_texts = CPigStringArray();
    PMakerType = 0x81;
    Offset = 0;
    Compk = 1.0f;
    Compq = 0.0f;
    CompAditional = 1.0f;
    PMakerID = 0;
    Flags = PMakerFlags();
    OPC_Unc_Mask = 0;
    ValidMin = ValidMax = LongOrFloat();
    PassLevel = 0;
    Lconst = LongOrFloat();
    Sconst.Empty();
    MinEngineer = MaxEngineer = MinInput = MaxInput = MinShow = MaxShow = LongOrFloat();
    LoLo = Lo = Hi = HiHi = DeadBand = LongOrFloat();
    PMakerGroup = 0;
    SetArchive(nullptr);
    SetSmooth(nullptr);
}

// Takes ownership of the object, and null removes the present one. Passing the pointer already
// held must do nothing, since deleting it first would leave m_pArch pointing to freed memory.
// SetSmooth follows the same rule.
void CPMakerConf::SetArchive(CPMArchSimple* archive)
{
    if (archive != m_pArch)
    {
        delete m_pArch;
        m_pArch = archive;
    }
}

void CPMakerConf::SetSmooth(CPMSmooth* smooth)
{
    if (smooth != m_pSmooth)
    {
        delete m_pSmooth;
        m_pSmooth = smooth;
    }
}

int CPMakerConf::GetObjectKind() const
{
    return kKindPMakerConf;
}

// The reference leads to one string per thread, shared by all configurations. The next call on
// that thread overwrites it, even for another object, so a caller that needs two names at once
// must copy the first.
const CString& CPMakerConf::GetNameString() const
{
    thread_local CString name;
    name = m_texts.GetAt(kPMakerName);
    return name;
}

const char* CPMakerConf::GetNameText() const
{
    return m_texts.GetAt(kPMakerName);
}

WORD CPMakerConf::GetOffset() const
{
    return Offset;
}

BYTE CPMakerConf::GetBit() const
{
    return Flags.PropBit;
}

const char* CPMakerConf::GetText(int index) const
{
    return m_texts.GetAt(index);
}

// A null text is stored as an empty one, and the array grows when the index lies beyond its end.
void CPMakerConf::SetText(int index, const char* text)
{
    m_texts.SetAtGrow(index, text ? text : "");
}

void CPMakerConf::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

// The order of the writes is the file format and must match LoadFrom321 and LoadFlagsAndLevel step
// by step. Offset, for example, sits between flag bytes 2 and 3, and PassLevel follows byte 8.
void CPMakerConf::Store(CArchive& ar)
{
    // Set before flag byte 5 goes out, because the reader learns from this bit alone whether an
    // archiving object follows. A stale bit would shift everything read after it.
    Flags.ArchSettingsStored = m_pArch != nullptr;
    m_texts.Serialize(ar);
    ar << PMakerType << Compk << Compq << CompAditional << PMakerGroup;
    ar << Flags.GetByte(1) << Flags.GetByte(2) << Offset;
    for (int n = 3; n <= 8; ++n)
        ar << Flags.GetByte(n);
    ar << PassLevel;
    for (const LongOrFloat* value : {&MaxEngineer, &MinEngineer, &Lconst, &MinInput, &MaxInput, &LoLo, &Lo,
                                     &Hi, &HiHi, &MinShow, &MaxShow, &DeadBand})
        ar << value->bits;
    ar << PMakerID << OPC_Unc_Mask;
    // The two limits take room in the record only when CheckValid is set; the reader has that bit
    // from flag byte 3 by then.
    if (Flags.CheckValid)
        ar << ValidMin.bits << ValidMax.bits;
    if (m_pArch)
        ar.WriteObject(m_pArch);
    // The reader takes a smoothing object exactly for these two types (null when none).
    if (Flags.SmoothType == 2 || Flags.SmoothType == 3)
        ar.WriteObject(m_pSmooth);
    ar << Sconst;
}

namespace
{
CString ReadText(CArchive& ar)
{
    CString text;
    ar >> text;
    RequireStoredText(ar, text);
    return text;
}
} // namespace

// What the layouts up to 320 kept in the record itself and later in the archiving and
// smoothing objects.
struct CPMakerConf::LegacyFields
{
    LONG interval = 0;
    CString masterName;
    LongOrFloat minRange;
    LongOrFloat maxRange;
    WORD archPeriod = 0;
    WORD activInterval = 0;
    LongOrFloat smoothing;
    LONG archCheckTime = 0;
    WORD archCheckQuant = 0;
    BYTE archTableNum = 0;
};

namespace
{
LongOrFloat Widen16(LongOrFloat value)
{
    // Only the low 16 bits count and their sign is extended: 0x0000FFFE becomes -2, not 65534.
    // Whatever the upper half held is dropped.
    return LongOrFloat::FromLong(static_cast<int16_t>(static_cast<WORD>(value.bits & 0xFFFF)));
}

// The old access levels 1, 2 and 3 became these masks of access levels.
WORD PassLevelFromOldLevel(int level)
{
    // Each mask is bit 0 plus the bit numbered by the old level: level 2 gives 1 + 4 = 5. Other
    // levels, 0 included, pass through unchanged.
    switch (level)
    {
    case 1:
        return 3;
    case 2:
        return 5;
    case 3:
        return 9;
    default:
        return static_cast<WORD>(level);
    }
}
} // namespace

// An exception from the archive is not caught here, so after a failed read the object holds
// defaults mixed with the fields read so far.
void CPMakerConf::Load(CArchive& ar)
{
    const int v = GetSystemFileVersion();
    SetDefaults();
    LegacyFields legacy;
    if (v < SystemDescriptionVersion::kVariableObjects)
        LoadBefore321(ar, v, legacy);
    else
        LoadFrom321(ar, v);
    // Runs last because it needs the complete flags together with the legacy values. For the newer
    // layouts legacy still has its initial values.
    ConvertAfterLoad(v, legacy);
}

// Reads the fields in their stored order, with each version test adding or leaving out a piece.
// Values that now live in other objects go to legacy, the rest straight into the members. An early
// return means the record ends there and the remaining members keep their defaults.
void CPMakerConf::LoadBefore321(CArchive& ar, int v, LegacyFields& legacy)
{
    SetText(kPMakerName, ReadText(ar));
    ar >> PMakerType >> Compk >> Compq;
    if (v < SystemDescriptionVersion::kVariableLongInterval)
    {
        // Seconds without sign (twelve hours are 43200); all 16 bits set keeps the meaning
        // of all bits set in the later 32-bit field: no periodic records.
        WORD interval;
        ar >> interval;
        // The WORD is widened without sign, so 43200 stays 43200 where a signed 16-bit value would
        // give -22336.
        legacy.interval = interval == 0xFFFF ? -1 : static_cast<LONG>(interval);
    }
    else
    {
        ar >> legacy.interval;
    }
    if (v < SystemDescriptionVersion::kVariableConstantFlag)
    {
        // Read only to move past it, so that Lconst is taken from the right position.
        WORD unused;
        ar >> unused >> Lconst.bits;
    }
    legacy.masterName = ReadText(ar);
    ar >> legacy.minRange.bits >> legacy.maxRange.bits >> legacy.archPeriod >> legacy.activInterval;

    LoadFlagsAndLevel(ar, v);
    if (v < SystemDescriptionVersion::kVariableRanges)
        return;

    // The input range and limits: each a constant or the name of the variable that
    // supplies it; then one more value of either kind that is not used any longer.
    BYTE mask;
    ar >> mask;
    LongOrFloat* const fields[] = {&MinInput, &MaxInput, &LoLo, &Lo, &Hi, &HiHi};
    const int names[] = {kMinInputName, kMaxInputName, kLoloName, kLoName, kHiName, kHihiName};
    // Bit i of the mask belongs to entry i of both arrays, so their order is part of the format.
    // With mask 0x43 MinInput and MaxInput are read as numbers, the four limits as names, and bit
    // 6 makes the discarded seventh value a number too.
    for (int i = 0; i < 6; ++i)
    {
        if (mask & (1 << i))
            ar >> fields[i]->bits;
        else
            SetText(names[i], ReadText(ar));
    }
    if (mask & 0x40)
    {
        DWORD skipped;
        ar >> skipped;
    }
    else
    {
        ReadText(ar);
    }
    ar >> MinShow.bits >> MaxShow.bits;
    SetText(kTextComment, ReadText(ar));
    ar >> DeadBand.bits;

    if (v < SystemDescriptionVersion::kVariableValidity)
        return;
    SetText(kValidPMakerName, ReadText(ar));
    if (v >= SystemDescriptionVersion::kVariableFourthFlag)
        SetText(kTimePmakerName, ReadText(ar));
    if (v >= SystemDescriptionVersion::kVariableDdeItem)
        SetText(kDDEItemName, ReadText(ar));
    if (v >= SystemDescriptionVersion::kVariableArchiveId)
        ar >> PMakerID;
    // CheckValid was set by LoadFlagsAndLevel. A record with an old access byte never has it, so
    // its limits are neither stored nor read.
    if (Flags.CheckValid)
        ar >> ValidMin.bits >> ValidMax.bits;
    if (v >= SystemDescriptionVersion::kVariableSmoothing)
        ar >> legacy.smoothing.bits;
    if (v >= SystemDescriptionVersion::kVariableArchiveCheck)
    {
        ar >> legacy.archCheckTime;
        // With a check time of zero the record holds neither the quantity nor the options byte,
        // and reading them anyway would take bytes of the next field.
        if (legacy.archCheckTime != 0)
        {
            BYTE options;
            ar >> legacy.archCheckQuant >> options;
            // Flag byte 5, the later home of this bit, is not read in these layouts, so nothing
            // overwrites it.
            Flags.ChangeOnlyArchDead = options & 1;
        }
    }
    if (v >= SystemDescriptionVersion::kVariableArchiveTable)
        ar >> legacy.archTableNum;
}

void CPMakerConf::LoadFrom321(CArchive& ar, int v)
{
    m_texts.Serialize(ar);
    // The array reads its texts without passing through ReadText, so they are checked here. One
    // invalid text rejects the whole record with an archive exception.
    for (int i = 0; i < m_texts.GetSize(); ++i)
    {
        if (!IsValidUtf8(m_texts.GetAt(i)))
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    ar >> PMakerType >> Compk >> Compq;
    ar >> CompAditional >> PMakerGroup;

    LoadFlagsAndLevel(ar, v);

    for (LongOrFloat* value : {&MaxEngineer, &MinEngineer, &Lconst, &MinInput, &MaxInput, &LoLo, &Lo, &Hi,
                               &HiHi, &MinShow, &MaxShow, &DeadBand})
        ar >> value->bits;

    ar >> PMakerID;
    if (v >= SystemDescriptionVersion::kVariableOpcMask)
        ar >> OPC_Unc_Mask;
    if (Flags.CheckValid)
        ar >> ValidMin.bits >> ValidMax.bits;
    // Flag byte 5 is already loaded and tells whether an object follows.
    if (Flags.ArchSettingsStored)
        SetArchive(static_cast<CPMArchSimple*>(ReadOwnedObject(ar, RUNTIME_CLASS(CPMArchSimple), TRUE)));
    if (Flags.SmoothType == 2 || Flags.SmoothType == 3)
        SetSmooth(static_cast<CPMSmooth*>(ReadOwnedObject(ar, RUNTIME_CLASS(CPMSmooth), TRUE)));
    if (v >= SystemDescriptionVersion::kVariableTextConstant)
        Sconst = ReadText(ar);
}

// Leaves the archive just behind the flags and the level in both families of layouts. Flags that a
// version does not store keep the zero from SetDefaults.
void CPMakerConf::LoadFlagsAndLevel(CArchive& ar, int v)
{
    BYTE b = 0;
    ar >> b;
    Flags.SetByte(1, b);
    ar >> b;
    Flags.SetByte(2, b);
    // Older layouts hold the offset in one byte, so it is 0 to 255 there; reading a WORD would
    // swallow the following flag byte.
    if (v < SystemDescriptionVersion::kVariableWideOffset)
    {
        BYTE offset;
        ar >> offset;
        Offset = offset;
    }
    else
    {
        ar >> Offset;
    }

    ar >> b;
    if (v < SystemDescriptionVersion::kVariableAccessLevel)
    {
        // An old access byte: the access level, the first flag of byte 3 and Const.
        PassLevel = PassLevelFromOldLevel(b & 0x0F);
        // Setting the whole byte to 0 or 1 also clears Confirm, CheckValid, StoreOdbc and the
        // other flags of byte 3, which the old access byte does not carry. An access byte of 0x12
        // gives level 2, hence PassLevel 5, and Byte3Low 1 if the version has that flag.
        Flags.SetByte(
            3, static_cast<BYTE>(v >= SystemDescriptionVersion::kVariableThirdFlag && (b & 0x10) ? 1 : 0));
        if (v >= SystemDescriptionVersion::kVariableConstantFlag && (b & 0x20))
            Flags.Const = 1;
    }
    else
    {
        Flags.SetByte(3, b);
    }
    if (v >= SystemDescriptionVersion::kVariableFourthFlag)
    {
        ar >> b;
        // Between these two versions only bit 0 is taken and the rest of the byte is ignored.
        // SmoothType then stays 0, and ConvertAfterLoad chooses it.
        if (v < SystemDescriptionVersion::kVariableWholeFourthFlag)
            Flags.StoreWithTime = b & 1;
        else
            Flags.SetByte(4, b);
    }
    if (v >= SystemDescriptionVersion::kVariableObjects)
    {
        for (int n = 5; n <= 7; ++n)
        {
            ar >> b;
            Flags.SetByte(n, b);
        }
    }
    if (v >= SystemDescriptionVersion::kVariableEighthFlag)
    {
        ar >> b;
        Flags.SetByte(8, b);
    }

    // The level comes either from here or from the old access byte, never from both.
    if (v >= SystemDescriptionVersion::kVariableAccessLevel)
        ar >> PassLevel;
}

// The steps build on each other: the value type is settled before short values are widened, and
// both happen before the legacy values are copied into the new objects.
void CPMakerConf::ConvertAfterLoad(int v, LegacyFields& legacy)
{
    // Conversions of the older layouts, in the order of their versions.
    if (v < SystemDescriptionVersion::kVariableRanges && Flags.Dependent && Flags.StoringSel == 0)
    {
        // Bits 2 and 3 of the second flag byte held the value type before.
        const int older = (Flags.GetByte(2) >> 2) & 3;
        const int current = Flags.ConstType;
        // For a second flag byte of 0x48 the older type is 2 and ConstType is 1, so type 2 wins
        // and the constant is cleared. For 0x84 they are 1 and 2: with SendToSys set, the type
        // stays 2 and the archive range is converted from 1 to 2. Equal types with SendToSys need
        // no change.
        if (!Flags.SendToSys)
        {
            Lconst = LongOrFloat();
            Flags.ConstType = older & 3;
        }
        else if (older > current)
        {
            Lconst = LongOrFloat();
            Flags.ConstType = older & 3;
        }
        else if (older < current)
        {
            legacy.minRange = ConvertNumber(legacy.minRange, older, current);
            legacy.maxRange = ConvertNumber(legacy.maxRange, older, current);
        }
    }
    if (v == SystemDescriptionVersion::kVariableObjects)
    {
        if (Flags.WarnMessHi)
            Flags.WarnMessLo = 1;
        if (Flags.CritMessHi)
            Flags.CritMessLo = 1;
        // The levels move up by one within their two bits: 0 becomes 1, 2 becomes 3, and 3 wraps
        // to 0.
        Flags.WarningLevel = (Flags.WarningLevel + 1) & 3;
        Flags.CriticalLevel = (Flags.CriticalLevel + 1) & 3;
    }
    // Takes the stored Readonly, so it has to come before the end of this method, where constants
    // are made read-only.
    if (v == 323)
        Flags.NotAccesible = Flags.Readonly;
    if (v < 326)
        Flags.FitValueHi = Flags.FitValueLo = Flags.FitValue;
    if (v < 333 && PMakerType == 0xD6 && Flags.PropBit == 2)
        Offset = 1;

    // After reading, whatever the version.
    if (Flags.ConstType == kValueShort)
    {
        // The legacy range is widened here as well, because it goes into the archiving object
        // further down. Once ConstType is long, a later Store writes the long type.
        for (LongOrFloat* value :
             {&Lconst, &MinEngineer, &MaxEngineer, &MinInput, &MaxInput, &MinShow, &MaxShow, &LoLo, &Lo, &Hi,
              &HiHi, &DeadBand, &ValidMin, &ValidMax, &legacy.minRange, &legacy.maxRange})
            *value = Widen16(*value);
        Flags.ConstType = kValueLong;
    }
    // Must precede the creation of the smoothing object, which depends on the type. An old record
    // with a smoothing of 0.5 and no type gets type 3 and so an object holding 0.5; with 0 it gets
    // type 1 and no object.
    if (Flags.SmoothType == 0)
        Flags.SmoothType = legacy.smoothing.Float() != 0.0f ? 3 : 1;
    if (v < 318)
        Flags.MasterArchVar = 1;
    if (v < SystemDescriptionVersion::kVariableObjects)
    {
        Flags.Const = 0;
        if (Flags.Dependent || Flags.CheckArchTraffic)
        {
            auto* archive = new CPMArchComplex;
            archive->MasterPmName = legacy.masterName;
            archive->MinRange = legacy.minRange;
            archive->MaxRange = legacy.maxRange;
            archive->ArchPeriod = legacy.archPeriod;
            archive->ActivInterval = legacy.activInterval;
            archive->ArchCheckTime = legacy.archCheckTime;
            archive->ArchCheckQuant = legacy.archCheckQuant;
            SetArchive(archive);
        }
        if (Flags.StoreWithTime || Flags.Store || Flags.StoreOdbc)
        {
            // An object made just above for a dependent variable is kept and only filled in, since
            // replacing it would delete the master name and range it has received.
            if (!m_pArch)
                SetArchive(new CPMArchSimple);
            m_pArch->Interval = legacy.interval;
            m_pArch->ArchTableNum = legacy.archTableNum;
        }
        if (Flags.SmoothType == 2 || Flags.SmoothType == 3)
        {
            auto* smooth = new CPMSmooth;
            smooth->m_setting = legacy.smoothing;
            SetSmooth(smooth);
        }
    }
    if (v < 315)
        MakeConsistent();
    // A constant is read-only whatever wrote the file (a tool need not have made the record
    // consistent): nobody, no peer and no operator, writes it. The other settings stay as
    // stored.
    if (Flags.Const)
        Flags.Readonly = 1;
}
