// Configuration consistency: each of the sixteen rules of MakeConsistent as a case of one
// table, and the conversions of ChangeValueType.
#include "korvo/model/PMakerConf.h"

#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Gives the complex settings of a configuration, or null when it has none or just simple ones. The
// object still belongs to the configuration, so the pointer is good until the settings are
// replaced, as MakeConsistent may do.
const CPMArchComplex* Complex(const CPMakerConf& conf)
{
    const CPMArchSimple* archive = conf.GetArchive();
    return archive && !archive->IsSimple() ? static_cast<const CPMArchComplex*>(archive) : nullptr;
}

// One row of the rule table: setup breaks the rule on a new configuration, and check looks at the
// result after MakeConsistent. The name starts with the number of the rule and appears in the
// failure message.
struct RuleCase
{
    const char* rule;
    std::function<void(CPMakerConf&)> setup;
    // Returns void because the ASSERT macros leave the function they stand in. A failed ASSERT
    // therefore ends the check of this row, and the remaining rows still run.
    std::function<void(const CPMakerConf&)> check;
};
} // namespace

// MakeConsistent applies all its rules to every row, so a setup also has to satisfy the rules it
// is not about. Several lines below exist just for that; without them the expected value could
// come from another rule.
TEST(PMakerConsistencyTest, MakeConsistentRules)
{
    const RuleCase cases[] = {
        {"1 text variables have no numbers, units or messages",
         [](CPMakerConf& c) {
             c.Flags.ConstType = kValueText;
             c.Flags.Compute = c.Flags.Store = c.Flags.StoreWithTime = c.Flags.StoreOdbc = 1;
             c.Flags.SmoothType = 3;
             c.Flags.CheckValid = c.Flags.Dearch = c.Flags.ValuesInPercent = 1;
             c.Flags.WarnMessHi = c.Flags.CritMessLo = 1;
             c.SetText(kTextComment, "kept");
             c.SetText(kPhysicalUnit, "m");
             c.SetText(kMeasureUnit, "mA");
             c.SetText(kMaxInputName, "X");
             c.SetText(kArchStation, "kept too");
             // The numbers go in through SetLong although the type is text, because what counts is
             // that some bits are set for the rule to clear.
             c.MaxEngineer.SetLong(5);
             c.Hi.SetLong(5);
             c.Lconst.SetLong(5);
             c.MaxShow.SetLong(5);
         },
         [](const CPMakerConf& c) {
             // Flags joined with | give 0 only if each of them is 0, so one line checks the whole
             // group.
             EXPECT_EQ(c.Flags.Compute | c.Flags.Store | c.Flags.StoreWithTime | c.Flags.StoreOdbc, 0);
             EXPECT_EQ(c.Flags.SmoothType, 1);
             EXPECT_EQ(c.Flags.CheckValid | c.Flags.Dearch | c.Flags.ValuesInPercent, 0);
             EXPECT_EQ(c.Flags.WarnMessHi | c.Flags.CritMessLo, 0);
             EXPECT_STREQ(c.GetText(kTextComment), "kept");
             EXPECT_STREQ(c.GetText(kPhysicalUnit), "");
             EXPECT_STREQ(c.GetText(kMeasureUnit), "");
             EXPECT_STREQ(c.GetText(kMaxInputName), "");
             EXPECT_STREQ(c.GetText(kArchStation), "kept too");
             EXPECT_EQ(c.MaxEngineer.bits | c.Hi.bits | c.Lconst.bits | c.MaxShow.bits, 0u);
             EXPECT_EQ(c.GetSmooth(), nullptr);
         }},
        {"2 data type decides DDE validity, conversion and OPC sub-states",
         [](CPMakerConf& c) {
             c.PMakerType = 0x7F;
             c.Flags.UseDdeExtValid = 1;
             c.Flags.CheckValid = 1;
             // All eight bits are set to show both limits: the mask to bits 0 to 4 leaves 0x1F,
             // and clearing bit 3 (0x08) leaves 0x17.
             c.OPC_Unc_Mask = 0xFF;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.UseDdeExtValid, 0);
             EXPECT_EQ(c.OPC_Unc_Mask, 0x17); // bit 3 cleared with CheckValid, bits 0-4 only
         }},
        {"2 DDE items keep extended validity, internal variables lose the conversion",
         [](CPMakerConf& c) {
             c.PMakerType = 0x80;
             c.Flags.UseDdeExtValid = 1;
             // The named validity variable is what keeps the extended validity alive; without it
             // rule 14 would switch the flag off, as its own row shows.
             c.SetText(kValidPMakerName, "V");
             c.OPC_Unc_Mask = 0x08;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.UseDdeExtValid, 1);
             EXPECT_EQ(c.OPC_Unc_Mask, 0x08);
         }},
        {"2 other types have no OPC sub-states",
         [](CPMakerConf& c) {
             c.PMakerType = 4;
             c.OPC_Unc_Mask = 0x01;
         },
         [](const CPMakerConf& c) { EXPECT_EQ(c.OPC_Unc_Mask, 0); }},
        {"3 a constant is read-only, not accessible, not sent",
         [](CPMakerConf& c) {
             c.Flags.Const = 1;
             c.Flags.SendToSys = c.Flags.Confirm = c.Flags.SoftSchedulAllowed = 1;
             c.PassLevel = 0x55;
         },
         [](const CPMakerConf& c) {
             // Joined with & the three flags give 1 only if all of them are set, the counterpart
             // of the | in the next line.
             EXPECT_EQ(c.Flags.Readonly & c.Flags.DdeReadonly & c.Flags.NotAccesible, 1);
             EXPECT_EQ(c.Flags.SendToSys | c.Flags.Confirm | c.Flags.SoftSchedulAllowed, 0);
             EXPECT_EQ(c.PassLevel, 0);
         }},
        {"4 a gain of zero switches the conversion off",
         [](CPMakerConf& c) {
             c.PMakerType = 4;
             c.Flags.Compute = c.Flags.AditionalCompute = c.Flags.ComputeByRanges = 1;
             c.Compk = 0.0f;
             c.Compq = 5.0f;
             // Gives a physical range of 0 to 10, so that rule 5, which also clears
             // ComputeByRanges and AditionalCompute, has no reason to act. What is switched off
             // here is due to the gain of 0.
             c.MaxEngineer.SetLong(10);
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.Compute | c.Flags.AditionalCompute | c.Flags.ComputeByRanges, 0);
             EXPECT_EQ(c.Compk, 1.0f);
             EXPECT_EQ(c.Compq, 0.0f);
         }},
        {"4 a working conversion stays",
         [](CPMakerConf& c) {
             c.PMakerType = 4;
             c.Flags.Compute = 1;
             c.Compk = 2.0f;
             c.Compq = 5.0f;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.Compute, 1);
             EXPECT_EQ(c.Compk, 2.0f);
             EXPECT_EQ(c.Compq, 5.0f);
         }},
        {"5 an empty physical range has no fitting, ranges or percent",
         [](CPMakerConf& c) {
             c.PMakerType = 4;
             c.Flags.Compute = 1;
             // A gain other than zero keeps rule 4 out of the way. Neither end of the physical
             // range is set, so it is empty, and the extra factor of 3.0 returns to 1.0.
             c.Compk = 2.0f;
             c.Flags.FitValueHi = c.Flags.FitValueLo = c.Flags.ComputeByRanges = 1;
             c.Flags.ValuesInPercent = c.Flags.BoundsInPercent = c.Flags.AditionalCompute = 1;
             c.CompAditional = 3.0f;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.FitValueHi | c.Flags.FitValueLo | c.Flags.ComputeByRanges, 0);
             EXPECT_EQ(c.Flags.ValuesInPercent | c.Flags.BoundsInPercent | c.Flags.AditionalCompute, 0);
             EXPECT_EQ(c.CompAditional, 1.0f);
         }},
        {"5 an extra factor of zero is none",
         [](CPMakerConf& c) {
             c.PMakerType = 4;
             c.Flags.Compute = c.Flags.ComputeByRanges = c.Flags.AditionalCompute = 1;
             c.Compk = 2.0f;
             // With a range of 0 to 10 the conversion by ranges is allowed to stay, so the row
             // shows that a factor of 0 removes the extra computation alone.
             c.MaxEngineer.SetLong(10);
             c.CompAditional = 0.0f;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.ComputeByRanges, 1);
             EXPECT_EQ(c.Flags.AditionalCompute, 0);
             EXPECT_EQ(c.CompAditional, 1.0f);
         }},
        {"6 a byte type loses its bit and keeps its offset",
         [](CPMakerConf& c) {
             // Together with the next two rows this covers the outcomes for offset and bit: type 5
             // keeps the offset, code 100 keeps neither, and 0xD6 keeps both.
             c.PMakerType = 5;
             c.Offset = 12;
             c.Flags.PropBit = 3;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Offset, 12);
             EXPECT_EQ(c.Flags.PropBit, 0);
         }},
        {"6 a code without a raw form loses offset and bit",
         [](CPMakerConf& c) {
             c.PMakerType = 100;
             c.Offset = 12;
             c.Flags.PropBit = 3;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Offset, 0);
             EXPECT_EQ(c.Flags.PropBit, 0);
         }},
        {"6 bit fields and the station variables keep both",
         [](CPMakerConf& c) {
             c.PMakerType = 0xD6;
             c.Offset = 2;
             c.Flags.PropBit = 2;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Offset, 2);
             EXPECT_EQ(c.Flags.PropBit, 2);
         }},
        {"7 all three archive switches at once are none",
         [](CPMakerConf& c) {
             c.Flags.StoreWithTime = c.Flags.Store = c.Flags.StoreOdbc = 1;
             // These options have no meaning once nothing is archived, so they have to go together
             // with the switches, and the settings object as well.
             c.Flags.Dependent = c.Flags.CheckArchTraffic = c.Flags.UseTimeInArchive = 1;
             c.Flags.StoringSel = 2;
             c.SetArchive(new CPMArchComplex);
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.StoreWithTime | c.Flags.Store | c.Flags.StoreOdbc, 0);
             EXPECT_EQ(c.Flags.Dependent | c.Flags.CheckArchTraffic | c.Flags.UseTimeInArchive, 0);
             EXPECT_EQ(c.Flags.StoringSel, 0);
             EXPECT_EQ(c.GetArchive(), nullptr);
         }},
        {"7 a traffic check needs an archiving dead band",
         [](CPMakerConf& c) {
             c.Flags.Store = 1;
             c.Flags.CheckArchTraffic = 1;
             // The new settings object has no archiving dead band. With the traffic check gone and
             // Dependent clear, nothing needs the complex class any more, so the settings end up
             // simple.
             c.SetArchive(new CPMArchComplex);
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.CheckArchTraffic, 0);
             ASSERT_NE(c.GetArchive(), nullptr);
             EXPECT_TRUE(c.GetArchive()->IsSimple());
         }},
        {"8 time stamps archive with their time; a missing settings object is made",
         [](CPMakerConf& c) { c.Flags.StoreWithTime = 1; },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.UseTimeInArchive, 1);
             ASSERT_NE(c.GetArchive(), nullptr);
             EXPECT_TRUE(c.GetArchive()->IsSimple());
         }},
        {"8 dependent archiving needs the complex settings, carrying the simple ones over",
         [](CPMakerConf& c) {
             // The ODBC switch is needed because rule 10 would otherwise reset the table number,
             // and the dead band of 2 is not below the value band of 0, so rule 15 leaves it
             // alone.
             c.Flags.StoreOdbc = 1;
             c.Flags.Dependent = 1;
             auto* simple = new CPMArchSimple;
             simple->Interval = 30;
             simple->ArchTableNum = 4;
             simple->DeadBandArch.SetLong(2);
             c.SetArchive(simple);
         },
         [](const CPMakerConf& c) {
             const CPMArchComplex* complex = Complex(c);
             ASSERT_NE(complex, nullptr);
             EXPECT_EQ(complex->Interval, 30);
             EXPECT_EQ(complex->ArchTableNum, 4);
             EXPECT_EQ(complex->DeadBandArch.Long(), 2);
             // The simple settings have no such field, so the new object starts it at 0.
             EXPECT_EQ(complex->ArchPeriod, 0);
         }},
        {"9 without a traffic check its settings go",
         [](CPMakerConf& c) {
             // Dependent keeps the settings complex, which makes the two traffic fields visible
             // after the check. The traffic check itself is off, so 60 and 5 become 0, while the
             // master variable belongs to the dependent archiving and stays.
             c.Flags.Store = c.Flags.Dependent = 1;
             c.Flags.ChangeOnlyArchDead = 1;
             auto* complex = new CPMArchComplex;
             complex->Interval = 10;
             complex->ArchCheckTime = 60;
             complex->ArchCheckQuant = 5;
             complex->MasterPmName = "M";
             c.SetArchive(complex);
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.ChangeOnlyArchDead, 0);
             const CPMArchComplex* complex = Complex(c);
             ASSERT_NE(complex, nullptr);
             EXPECT_EQ(complex->ArchCheckTime, 0);
             EXPECT_EQ(complex->ArchCheckQuant, 0);
             EXPECT_EQ(complex->MasterPmName, "M");
         }},
        {"9 dependent selections by interval need an interval",
         [](CPMakerConf& c) {
             c.Flags.Store = c.Flags.Dependent = 1;
             c.Flags.StoringSel = 2;
             // The interval is left as the new object has it, so selection 2 falls back to 0. The
             // next row sets an interval of 5, and the selection survives as 1.
             c.SetArchive(new CPMArchComplex);
         },
         [](const CPMakerConf& c) { EXPECT_EQ(c.Flags.StoringSel, 0); }},
        {"9 an activated dependent selection 2 becomes 1",
         [](CPMakerConf& c) {
             c.Flags.Store = c.Flags.Dependent = 1;
             c.Flags.StoringSel = 2;
             c.Flags.ActivatedBy = 1;
             auto* complex = new CPMArchComplex;
             complex->Interval = 5;
             c.SetArchive(complex);
         },
         [](const CPMakerConf& c) { EXPECT_EQ(c.Flags.StoringSel, 1); }},
        {"10 the archive table needs ODBC archiving; the interval is clamped",
         [](CPMakerConf& c) {
             c.Flags.Store = 1;
             auto* simple = new CPMArchSimple;
             simple->ArchTableNum = 3;
             // Above the upper limit of 43200000, which is 500 days of 86400 seconds.
             simple->Interval = 50000000;
             c.SetArchive(simple);
         },
         [](const CPMakerConf& c) {
             ASSERT_NE(c.GetArchive(), nullptr);
             EXPECT_EQ(c.GetArchive()->ArchTableNum, 0);
             EXPECT_EQ(c.GetArchive()->Interval, 43200000);
         }},
        {"10 an interval below -1 becomes -1",
         [](CPMakerConf& c) {
             c.Flags.StoreOdbc = 1;
             auto* simple = new CPMArchSimple;
             simple->ArchTableNum = 3;
             // The value -1 has a meaning of its own, no periodic records, so it is the lower
             // limit, and -7 is raised to it instead of to 0.
             simple->Interval = -7;
             c.SetArchive(simple);
         },
         [](const CPMakerConf& c) {
             ASSERT_NE(c.GetArchive(), nullptr);
             EXPECT_EQ(c.GetArchive()->ArchTableNum, 3);
             EXPECT_EQ(c.GetArchive()->Interval, -1);
         }},
        {"11 a named supplying variable replaces the constant",
         [](CPMakerConf& c) {
             c.HiHi.SetLong(9);
             // Lo has no supplying variable and has to keep its 8. This shows that the rule looks
             // at each name separately and does not clear all the limits once one is named.
             c.Lo.SetLong(8);
             c.MinInput.SetLong(7);
             c.SetText(kHihiName, "HH");
             c.SetText(kMinInputName, "MIN");
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.HiHi.Long(), 0);
             EXPECT_EQ(c.MinInput.Long(), 0);
             EXPECT_EQ(c.Lo.Long(), 8);
         }},
        {"12 averaging makes its settings and clamps its period",
         [](CPMakerConf& c) {
             c.Flags.SmoothType = 2;
             auto* smooth = new CPMSmooth;
             // Far above the limit of 604800, the number of seconds in seven days.
             smooth->SetAverragePer(10000000);
             c.SetSmooth(smooth);
         },
         [](const CPMakerConf& c) {
             ASSERT_NE(c.GetSmooth(), nullptr);
             EXPECT_EQ(c.GetSmooth()->GetAverragePer(), 604800);
         }},
        {"12 the filter time is clamped, no smoothing has no settings",
         [](CPMakerConf& c) {
             c.Flags.SmoothType = 3;
             auto* smooth = new CPMSmooth;
             // A negative filter time is raised to 0. The type stays 3 and its settings object
             // remains, unlike at loading, where a filter time of zero can mean no smoothing.
             smooth->SetTimeFiltr(-4.0f);
             c.SetSmooth(smooth);
         },
         [](const CPMakerConf& c) {
             ASSERT_NE(c.GetSmooth(), nullptr);
             EXPECT_EQ(c.GetSmooth()->GetTimeFiltr(), 0.0f);
         }},
        {"12 a missing filter is made", [](CPMakerConf& c) { c.Flags.SmoothType = 3; },
         [](const CPMakerConf& c) {
             ASSERT_NE(c.GetSmooth(), nullptr);
             EXPECT_EQ(c.GetSmooth()->GetTimeFiltr(), 0.0f);
         }},
        {"13 only a constant keeps its text; a constant is not saved automatically",
         [](CPMakerConf& c) {
             c.Sconst = "x";
             // SendToSys is set so that Autosave has a reason to stay; the next row leaves it out,
             // and the flag is cleared. Const is not set, so the text goes.
             c.Flags.SendToSys = c.Flags.Autosave = 1;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Sconst, "");
             EXPECT_EQ(c.Flags.Autosave, 1);
         }},
        {"13 automatic saving needs sending to the system", [](CPMakerConf& c) { c.Flags.Autosave = 1; },
         [](const CPMakerConf& c) { EXPECT_EQ(c.Flags.Autosave, 0); }},
        {"14 extended validity needs a validity variable or range",
         [](CPMakerConf& c) {
             c.PMakerType = 0x80;
             // No validity variable is named and CheckValid is off. UseDerDdeExtValid is not
             // touched by this setup: it is set in a new configuration and has to be cleared along
             // with the other flag.
             c.Flags.UseDdeExtValid = 1;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.UseDdeExtValid, 0);
             EXPECT_EQ(c.Flags.UseDerDdeExtValid, 0);
         }},
        {"15 dead bands are not negative and the archiving band not below the value band",
         [](CPMakerConf& c) {
             c.Flags.ConstType = kValueFloat;
             // Archiving must be on, or the settings object with the dead band under test would be
             // removed. The band of 0.5 is below the value band of 1.5 and is raised to it.
             c.Flags.Store = 1;
             c.DeadBand.SetFloat(1.5f);
             auto* simple = new CPMArchSimple;
             simple->DeadBandArch.SetFloat(0.5f);
             c.SetArchive(simple);
         },
         [](const CPMakerConf& c) {
             ASSERT_NE(c.GetArchive(), nullptr);
             EXPECT_EQ(c.GetArchive()->DeadBandArch.Float(), 1.5f);
         }},
        {"15 a negative dead band is none", [](CPMakerConf& c) { c.DeadBand.SetLong(-3); },
         [](const CPMakerConf& c) { EXPECT_EQ(c.DeadBand.Long(), 0); }},
        {"16 message options without messages",
         [](CPMakerConf& c) {
             c.Flags.EffectOnWarn = c.Flags.ConfirmWarn = c.Flags.EffectOnCrit = c.Flags.ConfirmCrit = 1;
             c.Flags.EndEessIfInvalid = c.Flags.ArchiveMess = 1;
             // A new configuration has no message switched on, so the group has nothing to sort
             // and returns to 0 with the options.
             c.PMakerGroup = 7;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(
                 c.Flags.EffectOnWarn | c.Flags.ConfirmWarn | c.Flags.EffectOnCrit | c.Flags.ConfirmCrit, 0);
             EXPECT_EQ(c.Flags.EndEessIfInvalid | c.Flags.ArchiveMess, 0);
             EXPECT_EQ(c.PMakerGroup, 0u);
         }},
        {"16 a warning message keeps the group and its own options",
         [](CPMakerConf& c) {
             c.Flags.WarnMessLo = 1;
             // Both effects are requested, but just the low warning is on. The warning effect
             // stays and the critical one goes, so the two kinds of message are judged separately.
             c.Flags.EffectOnWarn = c.Flags.EffectOnCrit = 1;
             c.Flags.ArchiveMess = 1;
             c.PMakerGroup = 7;
         },
         [](const CPMakerConf& c) {
             EXPECT_EQ(c.Flags.EffectOnWarn, 1);
             EXPECT_EQ(c.Flags.EffectOnCrit, 0);
             EXPECT_EQ(c.Flags.ArchiveMess, 1);
             EXPECT_EQ(c.PMakerGroup, 7u);
         }},
    };
    for (const RuleCase& c : cases)
    {
        SCOPED_TRACE(c.rule);
        // A fresh object for each row keeps the settings of one rule from leaking into the next.
        CPMakerConf conf;
        c.setup(conf);
        conf.MakeConsistent();
        c.check(conf);
    }
}

// Follows one configuration through a change of its switches. The settings object is replaced by
// one of the other class, and the values both classes have must survive it.
TEST(PMakerConsistencyTest, ArchivingSettingsFollowTheirSwitches)
{
    CPMakerConf conf;
    conf.Flags.StoreOdbc = 1;
    conf.Flags.Dependent = 1;
    conf.MakeConsistent();
    ASSERT_NE(Complex(conf), nullptr);
    // Set after the first MakeConsistent, since that call creates the settings object.
    conf.GetArchive()->Interval = 120;

    conf.Flags.Dependent = 0;
    conf.Flags.CheckArchTraffic = 0;
    // Without Dependent and the traffic check the complex settings are reduced to simple ones. The
    // interval of 120 is carried over, so the user does not lose it by switching an option off.
    conf.MakeConsistent();
    ASSERT_NE(conf.GetArchive(), nullptr);
    EXPECT_TRUE(conf.GetArchive()->IsSimple());
    EXPECT_EQ(conf.GetArchive()->Interval, 120);
}

TEST(PMakerConsistencyTest, ChangingTheValueTypeConvertsTheNumbers)
{
    CPMakerConf conf;
    conf.Flags.ConstType = kValueFloat;
    conf.Lconst.SetFloat(2.7f);
    conf.MaxEngineer.SetFloat(3e9f);
    conf.MinEngineer.SetFloat(-2.9f);
    conf.Hi.SetFloat(5.5f);
    conf.Lo.SetFloat(1.5f);
    conf.SetText(kLoName, "LO_VAR");
    conf.Flags.StoreOdbc = conf.Flags.Dependent = 1;
    auto* complex = new CPMArchComplex;
    complex->Interval = 1;
    complex->MinRange.SetFloat(-1e10f);
    complex->MaxRange.SetFloat(9.9f);
    conf.SetArchive(complex);
    conf.ChangeValueType(kValueLong);
    EXPECT_EQ(conf.GetValueType(), kValueLong);
    EXPECT_EQ(conf.Lconst.Long(), 2);
    EXPECT_EQ(conf.MaxEngineer.Long(), 2147483647);
    EXPECT_EQ(conf.MinEngineer.Long(), -2);
    EXPECT_EQ(conf.Hi.Long(), 5);
    EXPECT_EQ(conf.Lo.Long(), 0); // named: not converted, then zeroed as a supplied parameter
    ASSERT_NE(Complex(conf), nullptr);
    // Written as a subtraction because the literal 2147483648 does not fit into a 32-bit int
    // before the minus sign is applied.
    EXPECT_EQ(Complex(conf)->MinRange.Long(), -2147483647 - 1);
    EXPECT_EQ(Complex(conf)->MaxRange.Long(), 9);

    conf.ChangeValueType(kValueFloat);
    EXPECT_EQ(conf.Lconst.Float(), 2.0f);
    EXPECT_EQ(conf.Hi.Float(), 5.0f);
    // A float has 24 significant bits, so 2147483647 has no exact form and rounds up to
    // 2147483648.
    EXPECT_EQ(conf.MaxEngineer.Float(), 2147483648.0f);

    CPMakerConf text;
    text.Flags.ConstType = kValueFloat;
    text.Lconst.SetFloat(2.7f);
    // Without Const rule 13 would clear the text that the conversion has just made. The number
    // moves into Sconst, and Lconst is emptied.
    text.Flags.Const = 1;
    text.ChangeValueType(kValueText);
    EXPECT_EQ(text.Sconst, "2.7");
    EXPECT_EQ(text.Lconst.bits, 0u);
    // The way back does not read the text: the numeric constant stays 0 and does not become 2.
    text.ChangeValueType(kValueLong);
    EXPECT_EQ(text.Lconst.Long(), 0);

    CPMakerConf longs;
    longs.Lconst.SetLong(-42);
    longs.Flags.Const = 1;
    longs.ChangeValueType(kValueText);
    EXPECT_EQ(longs.Sconst, "-42");

    // The same type changes nothing, not even what MakeConsistent would change.
    CPMakerConf same;
    // Autosave without SendToSys is something rule 13 would clear, so its survival shows that the
    // call returned before the rules ran.
    same.Flags.Autosave = 1;
    same.ChangeValueType(kValueLong);
    EXPECT_EQ(same.Flags.Autosave, 1);
}

TEST(PMakerConsistencyTest, ARunTimeVariableKeepsItsValueAcrossATypeChange)
{
    CPMaker item;
    item.PMakerType = 0x81;
    item.Flags.ConstType = kValueFloat;
    item.SetFloat(2.6f);
    item.ChangeValueType(kValueLong);
    EXPECT_EQ(static_cast<LONG>(item.GetRawValue()), 3);
    item.ChangeValueType(kValueText);
    EXPECT_EQ(item.GetStoredValueText(), "3");
    // 17.25 has an exact float form, so the comparison with == after reading the text is reliable.
    item.SetValueText("17.25");
    item.ChangeValueType(kValueFloat);
    EXPECT_EQ(std::bit_cast<float>(item.GetRawValue()), 17.25f);

    // A device variable keeps its raw value; only its cached forms go.
    CPMaker device;
    // For a device type the raw value 1234 is what the device delivered, so a new value type
    // changes how it is interpreted and not the bits. Cached forms made under the old type would
    // be wrong and have to be dropped.
    device.PMakerType = 4;
    device.SetLong(1234);
    device.ChangeValueType(kValueFloat);
    EXPECT_EQ(device.GetRawValue(), 1234u);
    EXPECT_EQ(device.GetCacheBits() & CPMaker::kCacheValues, 0);
}
