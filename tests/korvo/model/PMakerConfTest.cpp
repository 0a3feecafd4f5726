// Variable configuration records: the newest layout byte for byte, the conversions of every
// older layout step (hand-built records per version), copies, and damaged records that must
// end in an archive error.
#include "korvo/model/PMakerConf.h"

#include "korvo/util/FileVersions.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <optional>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
// Stateless fixture: each test builds its own configurations, and Load pairs a record with the
// layout version it was built for. A record loaded under another version would be cut into the
// wrong fields.
class PMakerConfTest : public testing::Test
{
protected:

    // Loads a record of the given version into a fresh configuration.
    static void Load(CPMakerConf& conf, const Bytes& bytes, int version)
    {
        // The record carries no version of its own, so the reader takes it from this scope, which
        // has to stay alive until LoadBytes returns. When a damaged record makes LoadBytes throw,
        // the scope is still destroyed on the way out, so the next load starts clean.
        CSystemFileVersionScope scope(version);
        LoadBytes(conf, bytes);
    }
};

// The record of the layouts 321 to 338, as the version table gives it.
struct NewRecord
{
    // The defaults below are the field values of a new configuration, the same ones that
    // NewConfigurationStoresTheDefaultRecord spells out as bytes. A test sets just the fields its
    // layout step is about.
    std::vector<std::string> texts;
    unsigned type = 0x81;
    float k = 1.0f, q = 0.0f, additional = 1.0f;
    unsigned group = 0;
    // flags[n - 1] is flag byte n. The top two bits of byte 2 are the value type, so 0x40 is long
    // and 0x80 is float; byte 6 holds CriticalLevel in its top two bits and WarningLevel in the
    // two below, so 0xF0 is level 3 for both.
    BYTE flags[8] = {0, 0x40, 0, 0xB0, 0, 0xF0, 0, 0};
    unsigned offset = 0;
    unsigned passLevel = 0;
    unsigned values[12] = {}; // MaxEngineer, MinEngineer, Lconst, MinInput, MaxInput, LoLo, Lo, Hi, HiHi,
                              // MinShow, MaxShow, DeadBand
    unsigned id = 0;
    unsigned opcMask = 0;
    unsigned validMin = 0, validMax = 0;
    std::string sconst;

    // Writes the fields in file order and leaves out those the given version does not have yet.
    // Archiving and smoothing objects are not written, although they belong between the validity
    // range and Sconst; a test that needs one appends it to the bytes itself.
    Bytes Build(int v) const
    {
        ArchiveBytes b;
        b.Texts(texts).U8(type).F32(k).F32(q).F32(additional).U32(group);
        b.U8(flags[0]).U8(flags[1]).U16(offset);
        // Flag bytes 3 to 7 follow the offset, which sits between bytes 2 and 3. Byte 8 came with
        // layout 323, so it has its own condition.
        for (int n = 3; n <= 7; ++n)
            b.U8(flags[n - 1]);
        if (v > 322)
            b.U8(flags[7]);
        b.U16(passLevel);
        for (unsigned value : values)
            b.U32(value);
        b.U32(id);
        if (v > 328)
            b.U8(opcMask);
        // The validity range depends on the record's content and not on its version: bit 0x10 of
        // flag byte 3 is CheckValid, and a record without it has no room for the two values.
        if (flags[2] & 0x10)
            b.U32(validMin).U32(validMax);
        if (v > 333)
            b.Str(sconst);
        return b.Get();
    }
};

// The record of the layouts 235 to 320.
struct OldRecord
{
    // The defaults are chosen so that each field is recognisable after conversion: nearly all
    // numbers are distinct and non-zero, which tells a field that was read from one that was left
    // at zero or taken from its neighbour.
    std::string name = "OLD";
    unsigned type = 4;
    float k = 2.0f, q = 1.0f;
    unsigned interval = 60;
    std::string master = "MASTER";
    unsigned minRange = 10, maxRange = 20, archPeriod = 5, activInterval = 7;
    BYTE byte1 = 0xA0; // Store, Dependent
    BYTE byte2 = 0x40; // long
    unsigned offset = 3;
    BYTE byte3 = 0x10; // CheckValid
    BYTE byte4 = 0x01; // StoreWithTime, SmoothType 0, MasterArchVar clear
    unsigned passLevel = 6;
    unsigned minInput = 1, maxInput = 99;
    unsigned minShow = 0, maxShow = 100, deadBand = 2;
    std::string comment = "remark";
    unsigned id = 77;
    // Negative on purpose: the 32-bit pattern of -5 has to come back as -5 and not as a large
    // positive number.
    unsigned validMin = static_cast<unsigned>(-5), validMax = 50;
    float smoothing = 2.0f;
    unsigned checkTime = 30, checkQuant = 4;
    unsigned tableNum = 3;

    // Fields were added in the middle of the record as well as at its end, so the conditions below
    // do not rise in order. Each threshold is the last version without the field: v > 263 means
    // that 264 is the first layout that has it.
    Bytes Build(int v) const
    {
        ArchiveBytes b;
        b.Str(name).U8(type).F32(k).F32(q);
        // Before 319 the interval takes two bytes, so a larger value in the field is cut to its
        // low 16 bits here.
        if (v < 319)
            b.U16(interval);
        else
            b.U32(interval);
        b.Str(master).U32(minRange).U32(maxRange).U16(archPeriod).U16(activInterval);
        b.U8(byte1).U8(byte2);
        // The offset grows from one byte to two at 267. Reading it with the wrong width would
        // shift every field after it.
        if (v < 267)
            b.U8(offset);
        else
            b.U16(offset);
        b.U8(byte3);
        if (v > 263)
            b.U8(byte4);
        b.U16(passLevel);
        // Mask: MinInput and MaxInput constants, the limits named, the last value a number.
        b.U8(0x43).U32(minInput).U32(maxInput).Str("LL").Str("L").Str("H").Str("HH").U32(0xDEADBEEF);
        b.U32(minShow).U32(maxShow).Str(comment).U32(deadBand);
        // Layouts up to 246 end with the dead band. The longer tail grows piece by piece: at 255
        // it is the validity name and the range, while at 320 it has all the fields below.
        if (v > 246)
        {
            b.Str("VALID");
            // The time name arrived later than the item name (264 against 256) but stands in front
            // of it, so at 260 the item name follows the validity name directly.
            if (v > 263)
                b.Str("TIME");
            if (v > 255)
                b.Str("ITEM");
            if (v > 256)
                b.U32(id);
            b.U32(validMin).U32(validMax);
            if (v > 260)
                b.F32(smoothing);
            if (v > 261)
                b.U32(checkTime).U16(checkQuant).U8(1);
            if (v > 316)
                b.U8(tableNum);
        }
        return b.Get();
    }
};

// The record of the layouts before 235: it ends after PassLevel (after the flag bytes below 233).
Bytes VeryOldRecord(int v, BYTE byte1, BYTE byte2, BYTE byte3, unsigned lconst = 0, unsigned passLevel = 0,
                    unsigned minRange = 10, unsigned maxRange = 20)
{
    // The order is that of OldRecord up to the flag bytes, with an empty name for the master
    // variable. The offset is fixed at 9, and byte3 stands where the later layouts have flag byte
    // 3.
    ArchiveBytes b;
    b.Str("ANCIENT").U8(4).F32(1.0f).F32(0.0f).U16(60);
    // Layouts below 232 have six more bytes here: a 16-bit filler with a recognisable pattern,
    // then the constant. From 232 the lconst argument has no effect.
    if (v < 232)
        b.U16(0x5555).U32(lconst);
    b.Str("").U32(minRange).U32(maxRange).U16(0).U16(0);
    b.U8(byte1).U8(byte2).U8(9).U8(byte3);
    // Below 233 there is no PassLevel field; the reader has to derive the mask from the byte
    // written just before.
    if (v >= 233)
        b.U16(passLevel);
    return b.Get();
}
} // namespace

// Pins the byte image of an untouched object. A changed default or a moved field shows up here
// first, and would also change what every newly created variable writes to disk.
TEST_F(PMakerConfTest, NewConfigurationStoresTheDefaultRecord)
{
    CPMakerConf conf;
    // The four rows of thirteen zeros are 52 bytes: twelve values of four bytes each, then the
    // four bytes of PMakerID. Neither a validity range nor objects follow, since CheckValid is
    // clear and there are no archiving settings.
    const Bytes expected = {
        0x00, 0x00,                                     // no texts
        0x81,                                           // PMakerType
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, // Compk 1.0, Compq 0.0
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, // CompAditional 1.0, PMakerGroup
        0x00, 0x40, 0x00, 0x00,                         // flag bytes 1, 2 (long), Offset
        0x00, 0xB0, 0x00, 0xF0, 0x00, 0x00,             // flag bytes 3 to 8
        0x00, 0x00,                                     // PassLevel
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // PMakerID
        0x00,                                                                         // OPC_Unc_Mask
        0x00,                                                                         // Sconst
    };
    EXPECT_EQ(StoredBytes(conf), expected);
    // The next checks name the defaults that are not zero. They explain the 0xB0 and 0xF0 in the
    // bytes above: smoothing type 1 is the bit 0x20 of flag byte 4, and level 3 twice fills the
    // upper half of flag byte 6.
    EXPECT_EQ(conf.Flags.SmoothType, 1);
    EXPECT_EQ(conf.Flags.MasterArchVar, 1);
    EXPECT_EQ(conf.Flags.UseDerDdeExtValid, 1);
    EXPECT_EQ(conf.Flags.WarningLevel, 3);
    EXPECT_EQ(conf.Flags.CriticalLevel, 3);
    EXPECT_EQ(conf.GetValueType(), kValueLong);
}

// Sets fields from every section of the record, compares the stored bytes with a hand-built
// record, then reads them back. The byte comparison catches a writer and a reader that are wrong
// in the same way, which a round trip alone would miss.
TEST_F(PMakerConfTest, FullRecordHasTheNewestLayoutAndReadsBack)
{
    CPMakerConf conf;
    conf.SetText(kPMakerName, "TANK_LEVEL");
    conf.SetText(kTextComment, "Füllstand");
    conf.SetText(kPhysicalUnit, "m");
    conf.SetText(kHiName, "LIMIT_HI");
    conf.PMakerType = 0x7F;
    conf.Offset = 0x0102;
    conf.Compk = 0.5f;
    conf.Compq = -1.0f;
    conf.CompAditional = 2.0f;
    conf.PMakerGroup = 0x00010004;
    conf.PMakerID = 0xCAFE;
    conf.Flags.ConstType = kValueFloat;
    conf.Flags.Store = 1;
    conf.Flags.Dependent = 1;
    conf.Flags.CheckValid = 1;
    conf.Flags.SmoothType = 3;
    conf.Flags.WarnMessHi = 1;
    conf.Flags.NotAccesible = 1;
    conf.OPC_Unc_Mask = 0x11;
    conf.PassLevel = 0x0123;
    conf.MaxEngineer.SetFloat(100.0f);
    conf.MinEngineer.SetFloat(-10.0f);
    conf.Lconst.SetFloat(2.5f);
    conf.HiHi.SetFloat(95.0f);
    conf.DeadBand.SetFloat(0.25f);
    conf.ValidMin.SetFloat(-20.0f);
    conf.ValidMax.SetFloat(120.0f);
    conf.Sconst = "text";
    auto* archive = new CPMArchComplex;
    archive->Interval = 600;
    archive->ArchTableNum = 2;
    archive->DeadBandArch.SetFloat(0.5f);
    archive->MasterPmName = "PUMP_ON";
    archive->MinRange.SetFloat(1.0f);
    archive->MaxRange.SetFloat(2.0f);
    archive->ArchPeriod = 30;
    archive->ActivInterval = 10;
    archive->ArchCheckTime = 3600;
    archive->ArchCheckQuant = 50;
    // The configuration takes over the heap object; the test does not delete it.
    conf.SetArchive(archive);
    auto* smooth = new CPMSmooth;
    smooth->SetTimeFiltr(500.0f);
    conf.SetSmooth(smooth);

    ArchiveBytes b;
    // Texts are stored by position, so unused slots in between are written as empty strings and
    // the list stops at the last text that is set. Here that is kHiName in the eleventh slot.
    b.Texts({"TANK_LEVEL", "Füllstand", "", "m", "", "", "", "", "", "", "LIMIT_HI"});
    b.U8(0x7F).F32(0.5f).F32(-1.0f).F32(2.0f).U32(0x00010004);
    // 0xA0 is Store together with Dependent, and 0x80 is the value type float in the top two bits.
    b.U8(0xA0).U8(0x80).U16(0x0102);
    // Byte 4 is 0xF0 because smoothing type 3 sets both bits of 0x60. Byte 5 is 0x14: 0x10 for
    // WarnMessHi and 0x04 for the archiving settings that follow. The 0x02 of byte 8 is
    // NotAccesible.
    b.U8(0x10).U8(0xF0).U8(0x14).U8(0xF0).U8(0x00).U8(0x02); // flag bytes 3-8; byte 5 tells of archiving
    b.U16(0x0123);
    b.F32(100.0f).F32(-10.0f).F32(2.5f).U32(0).U32(0).U32(0).U32(0).U32(0).F32(95.0f).U32(0).U32(0).F32(
        0.25f);
    b.U32(0xCAFE).U8(0x11);
    b.F32(-20.0f).F32(120.0f);
    // The interval 600 and the table number 2 appear twice in this object: once in the part that
    // the simple settings also have, and again among the fields of the complex settings.
    b.Object("CPMArchComplex").I32(600).U8(2).F32(0.5f);
    b.I32(600).Str("PUMP_ON").F32(1.0f).F32(2.0f).U16(30).U16(10).I32(3600).U16(50).U8(2);
    b.Object("CPMSmooth").F32(500.0f);
    b.Str("text");
    const Bytes stored = StoredBytes(conf);
    EXPECT_EQ(stored, b.Get());

    CPMakerConf back;
    Load(back, stored, kSystemFileVersion);
    EXPECT_STREQ(back.GetText(kTextComment), "Füllstand");
    EXPECT_STREQ(back.GetText(kHiName), "LIMIT_HI");
    ASSERT_NE(back.GetArchive(), nullptr);
    // The class has to be checked before the cast below: a static_cast of simple settings to
    // CPMArchComplex would read past the end of the object.
    ASSERT_FALSE(back.GetArchive()->IsSimple());
    const auto* readArchive = static_cast<const CPMArchComplex*>(back.GetArchive());
    EXPECT_EQ(readArchive->MasterPmName, "PUMP_ON");
    EXPECT_EQ(readArchive->ArchCheckQuant, 50);
    ASSERT_NE(back.GetSmooth(), nullptr);
    EXPECT_EQ(back.GetSmooth()->GetTimeFiltr(), 500.0f);
    EXPECT_EQ(back.ValidMax.Float(), 120.0f);
    // Storing the loaded object again covers the fields that have no check of their own above: one
    // that was lost on loading would change these bytes.
    EXPECT_EQ(StoredBytes(back), stored);
}

// The range is written just when CheckValid is set. Here 3 and 9 are set without the flag, so the
// record equals that of a plain configuration, and the values load as 0.
TEST_F(PMakerConfTest, ValidityRangeIsStoredOnlyWithCheckValid)
{
    CPMakerConf conf;
    conf.ValidMin.SetLong(3);
    conf.ValidMax.SetLong(9);
    const Bytes stored = StoredBytes(conf);
    CPMakerConf plain;
    EXPECT_EQ(stored, StoredBytes(plain));
    CPMakerConf back;
    Load(back, stored, kSystemFileVersion);
    EXPECT_EQ(back.ValidMin.Long(), 0);
    EXPECT_EQ(back.ValidMax.Long(), 0);
}

// A file of the current layout may hold a constant that is not marked read-only (written by a
// tool, not by the configuration dialogs): at load a constant is read-only for every writer;
// the other settings stay as stored.
TEST_F(PMakerConfTest, ConstantsAreReadOnlyAfterEveryLoad)
{
    const struct
    {
        const char* name;
        bool constant;
        bool readOnly;
        bool expectReadOnly;
    } cases[] = {
        {"constant", true, false, true},
        {"read-only", false, true, true},
        {"writable", false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPMakerConf conf;
        conf.Flags.Const = c.constant;
        conf.Flags.Readonly = c.readOnly;
        // MakeConsistent would clear these two flags and PassLevel for a constant. Loading must
        // not go that far, so they are set in all cases and expected back.
        conf.Flags.SendToSys = 1;
        conf.Flags.Confirm = 1;
        conf.PassLevel = 5;
        // Loads into the run-time class, because IsReadOnly is checked there along with the flag
        // itself.
        CPMaker back;
        Load(back, StoredBytes(conf), kSystemFileVersion);
        EXPECT_EQ(back.Flags.Readonly, c.expectReadOnly);
        EXPECT_EQ(back.IsReadOnly(), c.expectReadOnly);
        EXPECT_EQ(back.Flags.SendToSys, 1);
        EXPECT_EQ(back.PassLevel, 5);
    }
}

TEST_F(PMakerConfTest, SmoothingObjectFollowsTheSmoothingType)
{
    // A smoothed variable without its object stores a null object, which reads back as none;
    // an object the type does not use is not stored, so the record stays readable.
    CPMakerConf averaged;
    // SetSmooth is left out on purpose, so type 2 has no object to store.
    averaged.Flags.SmoothType = 2;
    CPMakerConf back;
    Load(back, StoredBytes(averaged), kSystemFileVersion);
    EXPECT_EQ(back.Flags.SmoothType, 2);
    EXPECT_EQ(back.GetSmooth(), nullptr);

    CPMakerConf unsmoothed;
    // The smoothing type stays at its default of 1, which uses no settings. Writing the object
    // anyway would put bytes into the record that the reader does not expect before Sconst.
    unsmoothed.SetSmooth(new CPMSmooth);
    CPMakerConf plain;
    EXPECT_EQ(StoredBytes(unsmoothed), StoredBytes(plain));
}

// Loads one set of field values under each version around a layout step. Because the content stays
// the same, any difference between two rows comes from the conversion alone.
TEST_F(PMakerConfTest, NewerLayoutStepsConvert)
{
    NewRecord record;
    record.texts = {"NEW"};
    record.type = 0xD6;
    record.flags[0] = 0x02; // PropBit 2
    record.flags[3] = 0xB2; // Readonly
    record.flags[4] = 0x38; // FitValue, WarnMessHi, CritMessHi
    record.flags[5] = 0x90; // WarningLevel 1, CriticalLevel 2
    record.flags[7] = 0x00; // NotAccesible, FitValueHi, FitValueLo clear
    record.offset = 7;
    record.opcMask = 0x05;
    record.sconst = "x";
    // At 321 the levels 1 and 2 load as 2 and 3, and the low messages copy the high ones. At 323
    // the clear NotAccesible bit loads as set. Up to 325 the high and low fitting flags come from
    // FitValue. The mask is in the record from 329, offset 7 loads as 1 until 333, and the text is
    // written from 334.
    const struct
    {
        int v;
        bool lowMessages;
        int warning, critical;
        bool notAccessible;
        bool fitHiLo;
        int opcMask;
        int offset;
        const char* sconst;
    } cases[] = {
        {321, true, 2, 3, false, true, 0, 1, ""},    {322, false, 1, 2, false, true, 0, 1, ""},
        {323, false, 1, 2, true, true, 0, 1, ""},    {325, false, 1, 2, false, true, 0, 1, ""},
        {326, false, 1, 2, false, false, 0, 1, ""},  {328, false, 1, 2, false, false, 0, 1, ""},
        {329, false, 1, 2, false, false, 5, 1, ""},  {332, false, 1, 2, false, false, 5, 1, ""},
        {333, false, 1, 2, false, false, 5, 7, ""},  {334, false, 1, 2, false, false, 5, 7, "x"},
        {337, false, 1, 2, false, false, 5, 7, "x"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.v);
        CPMakerConf conf;
        Load(conf, record.Build(c.v), c.v);
        EXPECT_STREQ(conf.GetNameText(), "NEW");
        EXPECT_EQ(conf.Flags.WarnMessLo, c.lowMessages ? 1 : 0);
        EXPECT_EQ(conf.Flags.CritMessLo, c.lowMessages ? 1 : 0);
        EXPECT_EQ(conf.Flags.WarningLevel, c.warning);
        EXPECT_EQ(conf.Flags.CriticalLevel, c.critical);
        EXPECT_EQ(conf.Flags.NotAccesible, c.notAccessible ? 1 : 0);
        EXPECT_EQ(conf.Flags.FitValueHi, c.fitHiLo ? 1 : 0);
        EXPECT_EQ(conf.Flags.FitValueLo, c.fitHiLo ? 1 : 0);
        EXPECT_EQ(conf.OPC_Unc_Mask, c.opcMask);
        EXPECT_EQ(conf.Offset, c.offset);
        EXPECT_EQ(conf.Sconst, c.sconst);
    }
}

// One record goes through the layouts from 320 down to 235. Every row lists what should remain of
// it, so reading down a column shows the version at which a field or a conversion disappears.
TEST_F(PMakerConfTest, LegacyLayoutStepsConvert)
{
    const OldRecord record;
    // The main break lies between 316 and 314: from there down, the check time and
    // ChangeOnlyArchDead load as 0, the gain as 1.0 instead of 2.0, and the archiving dead band as
    // 2, the value of the record's own dead band. MasterArchVar follows the record's clear bit
    // from 318 and is set below that.
    const struct
    {
        int v;
        bool text4, text5, text2;
        unsigned id;
        bool validRange;
        int storeWithTime;
        int smoothType;
        int masterArchVar;
        int tableNum;
        int checkTime;
        int changeOnlyArchDead;
        float k;
        int deadBandArch;
    } cases[] = {
        // v    t4     t5     t2     id  range  swt sm mav tab chk cod k     dba
        {320, true, true, true, 77, true, 1, 3, 0, 3, 30, 1, 2.0f, 0},
        {318, true, true, true, 77, true, 1, 3, 0, 3, 30, 1, 2.0f, 0},
        {317, true, true, true, 77, true, 1, 3, 1, 3, 30, 1, 2.0f, 0},
        {316, true, true, true, 77, true, 1, 3, 1, 0, 30, 1, 2.0f, 0},
        {314, true, true, true, 77, true, 1, 3, 1, 0, 0, 0, 1.0f, 2},
        {310, true, true, true, 77, true, 1, 1, 1, 0, 0, 0, 1.0f, 2},
        {266, true, true, true, 77, true, 1, 1, 1, 0, 0, 0, 1.0f, 2},
        {263, true, false, true, 77, true, 0, 1, 1, 0, 0, 0, 1.0f, 2},
        {261, true, false, true, 77, true, 0, 1, 1, 0, 0, 0, 1.0f, 2},
        {260, true, false, true, 77, true, 0, 1, 1, 0, 0, 0, 1.0f, 2},
        {256, true, false, true, 0, true, 0, 1, 1, 0, 0, 0, 1.0f, 2},
        {255, true, false, false, 0, true, 0, 1, 1, 0, 0, 0, 1.0f, 2},
        {246, false, false, false, 0, false, 0, 1, 1, 0, 0, 0, 1.0f, 2},
        {235, false, false, false, 0, false, 0, 1, 1, 0, 0, 0, 1.0f, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.v);
        CPMakerConf conf;
        Load(conf, record.Build(c.v), c.v);
        EXPECT_STREQ(conf.GetNameText(), "OLD");
        EXPECT_STREQ(conf.GetText(kTextComment), "remark");
        EXPECT_STREQ(conf.GetText(kLoloName), "LL");
        EXPECT_STREQ(conf.GetText(kHihiName), "HH");
        EXPECT_EQ(conf.MinInput.Long(), 1);
        EXPECT_EQ(conf.MaxInput.Long(), 99);
        EXPECT_EQ(conf.MaxShow.Long(), 100);
        EXPECT_EQ(conf.DeadBand.Long(), 2);
        EXPECT_EQ(conf.Offset, 3);
        EXPECT_EQ(conf.PassLevel, 6);
        EXPECT_STREQ(conf.GetText(kValidPMakerName), c.text4 ? "VALID" : "");
        EXPECT_STREQ(conf.GetText(kTimePmakerName), c.text5 ? "TIME" : "");
        EXPECT_STREQ(conf.GetText(kDDEItemName), c.text2 ? "ITEM" : "");
        EXPECT_EQ(conf.PMakerID, c.id);
        // Layouts up to 246 have no range in the record, so both limits stay 0 there.
        EXPECT_EQ(conf.ValidMin.Long(), c.validRange ? -5 : 0);
        EXPECT_EQ(conf.ValidMax.Long(), c.validRange ? 50 : 0);
        EXPECT_EQ(conf.Flags.StoreWithTime, c.storeWithTime);
        EXPECT_EQ(conf.Flags.SmoothType, c.smoothType);
        // The filter object exists exactly in the rows with type 3. The record's own type is 0,
        // and the filter time of 2.0 turns it into 3 from layout 314 on.
        EXPECT_EQ(conf.GetSmooth() != nullptr, c.smoothType == 3);
        if (conf.GetSmooth())
        {
            EXPECT_EQ(conf.GetSmooth()->GetTimeFiltr(), 2.0f);
        }
        EXPECT_EQ(conf.Flags.MasterArchVar, c.masterArchVar);
        EXPECT_EQ(conf.Flags.ChangeOnlyArchDead, c.changeOnlyArchDead);
        EXPECT_EQ(conf.Flags.Const, 0);
        EXPECT_EQ(conf.Compk, c.k);
        // Dependent archiving comes from the legacy fields of the record.
        ASSERT_NE(conf.GetArchive(), nullptr);
        ASSERT_FALSE(conf.GetArchive()->IsSimple());
        const auto* archive = static_cast<const CPMArchComplex*>(conf.GetArchive());
        EXPECT_EQ(archive->Interval, 60);
        EXPECT_EQ(archive->ArchTableNum, c.tableNum);
        EXPECT_EQ(archive->MasterPmName, "MASTER");
        EXPECT_EQ(archive->MinRange.Long(), 10);
        EXPECT_EQ(archive->MaxRange.Long(), 20);
        EXPECT_EQ(archive->ArchPeriod, 5);
        EXPECT_EQ(archive->ActivInterval, 7);
        EXPECT_EQ(archive->ArchCheckTime, c.checkTime);
        EXPECT_EQ(archive->DeadBandArch.Long(), c.deadBandArch);
    }
}

// Before 319 the interval is 16 bits without sign: twelve hours stay twelve hours; only the
// 16-bit "all bits set" keeps its meaning of no periodic records.
TEST_F(PMakerConfTest, TheSixteenBitArchivingIntervalIsUnsigned)
{
    // Read with sign, 43200 would become 43200 - 65536 = -22336, and 65534 would become -2. Just
    // 0xFFFF is widened to -1; at 319 the field has 32 bits and the same meaning needs all of them
    // set.
    const struct
    {
        int v;
        unsigned stored;
        LONG interval;
    } cases[] = {
        {318, 43200, 43200}, {318, 32768, 32768}, {318, 65534, 65534}, {318, 0xFFFF, -1},
        {318, 60, 60},       {319, 43200, 43200}, {319, 0xFFFFFFFFu, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.v << " " << c.stored);
        OldRecord record;
        record.interval = c.stored;
        CPMakerConf conf;
        Load(conf, record.Build(c.v), c.v);
        ASSERT_NE(conf.GetArchive(), nullptr);
        EXPECT_EQ(conf.GetArchive()->Interval, c.interval);
    }
}

TEST_F(PMakerConfTest, OldAccessBytesBecomeAccessMasks)
{
    // The low bits of the access byte choose the mask: 1 gives 3, 2 gives 5, 3 gives 9 and 7 gives
    // 7. The bit 0x10 moves to bit 0 of flag byte 3 at 230 and 232, but is dropped at 204. So 0x12
    // gives mask 5 in both versions, with the bit set at 230 alone.
    const struct
    {
        int v;
        BYTE accessByte;
        int passLevel;
        int byte3Bit0;
    } cases[] = {
        {230, 0x02, 5, 0}, {230, 0x01, 3, 0}, {230, 0x03, 9, 0}, {230, 0x07, 7, 0},
        {230, 0x12, 5, 1}, {204, 0x12, 5, 0}, {232, 0x31, 3, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.v << " access 0x" << std::hex << int(c.accessByte));
        CPMakerConf conf;
        Load(conf, VeryOldRecord(c.v, 0x00, 0x40, c.accessByte), c.v);
        EXPECT_STREQ(conf.GetNameText(), "ANCIENT");
        EXPECT_EQ(conf.PassLevel, c.passLevel);
        EXPECT_EQ(conf.Flags.GetByte(3) & 1, c.byte3Bit0);
        EXPECT_EQ(conf.Flags.Const, 0); // records up to 320 never keep Const
    }
    // From 233 the byte is flag byte 3 and PassLevel follows the flags.
    CPMakerConf conf;
    // The same 0x10 that moves to bit 0 in older layouts is now CheckValid in its own place, and
    // the mask 0x42 is taken from the record unchanged.
    Load(conf, VeryOldRecord(234, 0x00, 0x40, 0x10, 0, 0x0042), 234);
    EXPECT_EQ(conf.PassLevel, 0x42);
    EXPECT_EQ(conf.Flags.CheckValid, 1);
}

// Two value types compete in these records: the one in the top bits of flag byte 2 and an older
// one in bits 2 and 3. The four blocks cover which type wins, and whether the constant and the
// archiving range survive.
TEST_F(PMakerConfTest, VeryOldRecordsCarryTheValueTypeOfDependentArchiving)
{
    // Dependent, Store, StoringSel 0; bits 2 and 3 of the second flag byte hold the older type.
    const BYTE dependentStore = 0xA0;
    const BYTE sendToSys = 0x10;
    {
        // Without SendToSys the older type wins and the constant is dropped.
        CPMakerConf conf;
        // 0x80 | (1 << 2) is float with the older type long. Long wins, and the constant's bits, a
        // float pattern, would be a meaningless integer, so it becomes 0.
        Load(conf, VeryOldRecord(231, dependentStore, 0x80 | (1 << 2), 0, 0x40490FDB), 231);
        EXPECT_EQ(conf.GetValueType(), kValueLong);
        EXPECT_EQ(conf.Lconst.Long(), 0);
    }
    {
        // With SendToSys and an older type below the value type the legacy range converts.
        CPMakerConf conf;
        // Float stays, so the constant's bits are valid as they are. The range was stored for the
        // older type long, and the integers 10 and 20 have to become 10.0 and 20.0; taken as float
        // bits they would be almost zero.
        Load(conf, VeryOldRecord(231, dependentStore | sendToSys, 0x80 | (1 << 2), 0, 0x40490FDB), 231);
        EXPECT_EQ(conf.GetValueType(), kValueFloat);
        EXPECT_EQ(conf.Lconst.Float(), 3.14159274f);
        ASSERT_NE(conf.GetArchive(), nullptr);
        ASSERT_FALSE(conf.GetArchive()->IsSimple());
        const auto* archive = static_cast<const CPMArchComplex*>(conf.GetArchive());
        EXPECT_EQ(archive->MinRange.Float(), 10.0f);
        EXPECT_EQ(archive->MaxRange.Float(), 20.0f);
    }
    {
        // A 16-bit older type below long widens the legacy range with sign.
        CPMakerConf conf;
        // Value type long with older type 0, whose numbers have 16 bits: 0xFFF6 is 65526, and
        // 65526 - 65536 = -10. Without the sign the lower limit would lie above the upper one.
        Load(conf, VeryOldRecord(231, dependentStore | sendToSys, 0x40, 0, 0, 0, 0xFFF6, 0x0014), 231);
        const auto* archive = static_cast<const CPMArchComplex*>(conf.GetArchive());
        ASSERT_NE(archive, nullptr);
        EXPECT_EQ(archive->MinRange.Long(), -10);
        EXPECT_EQ(archive->MaxRange.Long(), 20);
    }
    {
        // With SendToSys and a greater older type that type wins and the constant is dropped.
        CPMakerConf conf;
        // 0x40 | (2 << 2) is long with the older type float, so the result is float. The constant
        // 7 was an integer and is dropped; comparing the bits shows that nothing of it is left.
        Load(conf, VeryOldRecord(231, dependentStore | sendToSys, 0x40 | (2 << 2), 0, 7), 231);
        EXPECT_EQ(conf.GetValueType(), kValueFloat);
        EXPECT_EQ(conf.Lconst.bits, 0u);
    }
}

// Value type 0 becomes long on loading, and its numbers are 16 bits wide in 32-bit fields. 0x8000
// is the lowest of them and has to load as -32768, while 0x7FFF stays 32767.
TEST_F(PMakerConfTest, SixteenBitValuesWidenWithSign)
{
    OldRecord record;
    record.byte2 = 0x00; // value type 0
    record.minShow = 0xFFF6;
    record.maxShow = 0x7FFF;
    record.deadBand = 0x0005;
    record.minInput = 0x8000;
    CPMakerConf conf;
    Load(conf, record.Build(240), 240);
    EXPECT_EQ(conf.GetValueType(), kValueLong);
    EXPECT_EQ(conf.MinShow.Long(), -10);
    EXPECT_EQ(conf.MaxShow.Long(), 32767);
    EXPECT_EQ(conf.DeadBand.Long(), 5);
    EXPECT_EQ(conf.MinInput.Long(), -32768);

    CPMakerConf ancient;
    // Layout 220 still has the constant in the record, so it widens by the same rule: 0xFFFE is
    // -2.
    Load(ancient, VeryOldRecord(220, 0x00, 0x00, 0x00, 0x0000FFFE), 220);
    EXPECT_EQ(ancient.Lconst.Long(), -2);
}

TEST_F(PMakerConfTest, SmoothingTypeZeroBecomesTheFilterOnlyWithALegacyValue)
{
    OldRecord record;
    // Without Store no archiving settings are expected, which leaves the smoothing as the one
    // difference between the two loads.
    record.byte1 = 0x00; // not archived
    record.byte4 = 0x00;
    CPMakerConf filtered;
    Load(filtered, record.Build(320), 320);
    EXPECT_EQ(filtered.Flags.SmoothType, 3);
    ASSERT_NE(filtered.GetSmooth(), nullptr);
    EXPECT_EQ(filtered.GetArchive(), nullptr);

    // Type 0 together with a filter time of zero means no smoothing: the type becomes 1 and no
    // object is made.
    record.smoothing = 0.0f;
    CPMakerConf plain;
    Load(plain, record.Build(320), 320);
    EXPECT_EQ(plain.Flags.SmoothType, 1);
    EXPECT_EQ(plain.GetSmooth(), nullptr);
}

TEST_F(PMakerConfTest, CopiesKeepTheClassOfTheArchivingSettingsAndTheFilterState)
{
    CPMakerConf conf;
    conf.SetText(kPMakerName, "ORIGINAL");
    conf.SetText(kTextComment, "comment");
    conf.Flags.Store = 1;
    conf.Flags.CheckArchTraffic = 1;
    conf.Sconst = "s";
    auto* archive = new CPMArchComplex;
    archive->Interval = 5;
    archive->m_trafficIncrement.SetLong(9);
    // A running count that belongs to the original. The copy starts it at 0, while the increment
    // set one line above is carried over.
    archive->m_trafficCount = 3;
    conf.SetArchive(archive);
    conf.Flags.SmoothType = 2;
    auto* smooth = new CPMSmooth;
    smooth->SetAverragePer(60);
    smooth->m_weight = 12;
    smooth->m_output = 1.5f;
    conf.SetSmooth(smooth);

    // A made-up address that is stored and compared but must not be dereferenced. It shows that
    // the copy takes the owner it is given and not that of the source.
    auto* owner = reinterpret_cast<CDbs*>(0x1000);
    CPMakerConf copy(conf, owner);
    EXPECT_EQ(copy.GetOwner(), owner);
    EXPECT_STREQ(copy.GetNameText(), "ORIGINAL");
    EXPECT_STREQ(copy.GetText(kTextComment), "comment");
    EXPECT_EQ(copy.Sconst, "s");
    ASSERT_NE(copy.GetArchive(), nullptr);
    // The copy needs objects of its own: with a shared pointer both configurations would delete
    // the same settings.
    EXPECT_NE(copy.GetArchive(), conf.GetArchive());
    ASSERT_FALSE(copy.GetArchive()->IsSimple());
    const auto* copiedArchive = static_cast<const CPMArchComplex*>(copy.GetArchive());
    EXPECT_EQ(copiedArchive->Interval, 5);
    EXPECT_EQ(copiedArchive->m_trafficIncrement.Long(), 9);
    EXPECT_EQ(copiedArchive->m_trafficCount, 0);
    ASSERT_NE(copy.GetSmooth(), nullptr);
    EXPECT_NE(copy.GetSmooth(), conf.GetSmooth());
    EXPECT_EQ(copy.GetSmooth()->GetAverragePer(), 60);
    EXPECT_EQ(copy.GetSmooth()->m_weight, 12u);
    EXPECT_EQ(copy.GetSmooth()->m_output, 1.5f);
    EXPECT_EQ(StoredBytes(copy), StoredBytes(conf));

    CPMakerConf target(reinterpret_cast<CDbs*>(0x2000));
    // CopyFrom replaces the content but keeps the owner of the target, unlike the constructor,
    // which is told the owner.
    target.CopyFrom(conf);
    EXPECT_EQ(target.GetOwner(), reinterpret_cast<CDbs*>(0x2000));
    EXPECT_EQ(StoredBytes(target), StoredBytes(conf));
    // Copying onto itself has to leave the object whole. Deleting the old settings before reading
    // the source would destroy the very data being copied.
    target.CopyFrom(target);
    EXPECT_EQ(StoredBytes(target), StoredBytes(conf));
}

// The target holds a unit, archiving settings and a text constant that the loaded record lacks.
// Each of them has to go, or leftovers of the former variable would be mixed into the new one.
TEST_F(PMakerConfTest, LoadingReplacesEverythingTheObjectHeld)
{
    CPMakerConf conf;
    conf.SetText(kPhysicalUnit, "bar");
    conf.Flags.Store = 1;
    conf.SetArchive(new CPMArchSimple);
    conf.Sconst = "old";
    CPMakerConf fresh;
    fresh.SetText(kPMakerName, "FRESH");
    Load(conf, StoredBytes(fresh), kSystemFileVersion);
    EXPECT_EQ(StoredBytes(conf), StoredBytes(fresh));
    EXPECT_EQ(conf.GetArchive(), nullptr);
}

TEST_F(PMakerConfTest, DamagedRecordsEndInArchiveErrors)
{
    CPMakerConf conf;
    conf.SetText(kPMakerName, "DAMAGED");
    conf.Flags.CheckValid = 1;
    conf.Flags.Store = 1;
    conf.Flags.SmoothType = 2;
    conf.SetArchive(new CPMArchComplex);
    conf.SetSmooth(new CPMSmooth);
    // The record has a validity range and both owned objects, so the cuts and changes below also
    // fall inside class names and object fields.
    const Bytes good = StoredBytes(conf);

    // Every cut-off record is an archive error (an end of file, or a class name cut short).
    for (std::size_t length = 0; length < good.size(); ++length)
    {
        SCOPED_TRACE(length);
        CPMakerConf back;
        try
        {
            Load(back, Bytes(good.begin(), good.begin() + static_cast<long>(length)), kSystemFileVersion);
            ADD_FAILURE() << "a cut record was read";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_TRUE(e.m_cause == CArchiveException::endOfFile ||
                        e.m_cause == CArchiveException::badClass);
        }
    }

    // Any byte changed: the record reads or fails with an archive error, never more.
    for (std::size_t at = 0; at < good.size(); ++at)
    {
        for (BYTE value : {BYTE(0x00), BYTE(0x7F), BYTE(0xFF)})
        {
            Bytes bad = good;
            bad[at] = value;
            CPMakerConf back;
            try
            {
                CSystemFileVersionScope scope(kSystemFileVersion);
                // Calls LoadBytes directly, because Load does not pass on the third argument. A
                // successful read is not checked further: many changed bytes give another readable
                // record, and a byte may already have had the new value. An exception of another
                // kind would escape and fail the test.
                LoadBytes(back, bad, false);
            }
            catch (const CArchiveException&)
            {}
        }
    }
}

TEST_F(PMakerConfTest, OwnedObjectsMustBeNewObjectsOfTheirClass)
{
    NewRecord record;
    record.flags[4] = 0x04; // archiving settings follow
    Bytes base = record.Build(kSystemFileVersion);
    // An empty text is a single zero byte, so one pop_back removes it. Each tail then supplies the
    // object and, where the record goes on after it, the empty text again.
    base.pop_back(); // the empty Sconst follows the objects
    // The cause tells where the reader stopped: badIndex for a reference to something not stored
    // before, badClass for a class that is unknown or not allowed in this place. In 0x8005 the top
    // bit marks a reference to an earlier class, and this record has none.
    const struct
    {
        const char* what;
        Bytes tail;
        int cause;
    } cases[] = {
        {"back-reference", ArchiveBytes().BackReference(1).Str("").Get(), CArchiveException::badIndex},
        {"class reference to nothing", ArchiveBytes().U16(0x8005).Str("").Get(), CArchiveException::badIndex},
        {"smoothing object in its place", ArchiveBytes().Object("CPMSmooth").U32(0).Str("").Get(),
         CArchiveException::badClass},
        {"unknown class", ArchiveBytes().Object("CNoSuchClass").Get(), CArchiveException::badClass},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = base;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        CPMakerConf conf;
        try
        {
            Load(conf, bytes, kSystemFileVersion);
            ADD_FAILURE() << "read";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
    // A null object is no archiving settings.
    Bytes bytes = base;
    const Bytes nullTail = ArchiveBytes().Null().Str("").Get();
    bytes.insert(bytes.end(), nullTail.begin(), nullTail.end());
    CPMakerConf conf;
    Load(conf, bytes, kSystemFileVersion);
    EXPECT_EQ(conf.GetArchive(), nullptr);
}

TEST_F(PMakerConfTest, TextsThatAreNotUtf8AreRefused)
{
    NewRecord record;
    // 0xC3 opens a two-byte character, but the bracket after it is not a continuation byte. The
    // first text is valid, so the error has to come from the second.
    record.texts = {"NAME", "bad \xC3("};
    CPMakerConf conf;
    try
    {
        Load(conf, record.Build(kSystemFileVersion), kSystemFileVersion);
        ADD_FAILURE() << "read";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, CArchiveException::generic);
    }
    OldRecord old;
    // 0xFF cannot occur in UTF-8 at all. The older layouts have their texts in other places of the
    // record, so the check is repeated on that path.
    old.comment = "\xFF";
    CPMakerConf legacy;
    EXPECT_THROW(Load(legacy, old.Build(300), 300), CArchiveException);
}
