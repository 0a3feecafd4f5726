// The spin control: defaults and the stored forms (names from 251, type 0 widened, damaged
// records), the step into the range over real process variables, the press that pauses off the
// button, the arrow of every direction and size, and its drawing.
#include "korvo/objects/Spin.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

using korvo::test::ArchiveBytes;
using korvo::test::DefaultBase;
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;
using korvo::test::OldBase;

namespace
{
DWORD FloatBits(float value)
{
    return std::bit_cast<DWORD>(value);
}
} // namespace

TEST(SpinTest, ANewSpinAndItsStoredForms)
{
    CSpin spin;
    EXPECT_EQ(spin.GetTypeId(), 2015);
    EXPECT_STREQ(spin.GetRuntimeClass()->m_lpszClassName, "CSpin");
    EXPECT_EQ(CRect(spin.m_rect), CRect(0, 0, 20, 20));
    EXPECT_EQ(spin.m_nFlags, 1);
    EXPECT_TRUE(spin.IsLong());
    EXPECT_EQ(spin.GetDirection(), CSpin::kUp);
    EXPECT_EQ(spin.m_max.Long(), 100);
    EXPECT_EQ(spin.m_min.Long(), 0);
    EXPECT_EQ(spin.m_step.Long(), 1);
    EXPECT_EQ(spin.GetVarCount(), 2);
    EXPECT_EQ(spin.HasEnableVar(), 1);
    EXPECT_EQ(spin.GetMainVarIndex(POINT{}), 1);
    EXPECT_TRUE(spin.IsOperable());
    EXPECT_TRUE(spin.HasAutoRepeat());
    EXPECT_TRUE(spin.NeedsRecalcMetrics());
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CSpin")->CreateObject());
    EXPECT_NE(dynamic_cast<CSpin*>(made.get()), nullptr);

    // The newest form: names, flags, maximum, minimum, step; run-time values are not stored.
    spin.SetVarName(0, "ENABLE");
    spin.SetMainVarName("SP");
    spin.m_nFlags = 0x32; // float, right
    spin.m_max.SetFloat(50.0f);
    spin.m_min.SetFloat(-5.0f);
    spin.m_step.SetFloat(0.5f);
    spin.m_current.SetFloat(7.0f);
    spin.m_nPressed = 1;
    ArchiveBytes golden;
    DefaultBase(golden).Count(2).Str("ENABLE").Str("SP").U8(0x32);
    golden.U32(FloatBits(50.0f)).U32(FloatBits(-5.0f)).U32(FloatBits(0.5f));
    EXPECT_EQ(korvo::test::StoredBytes(spin), golden.Get());
    CSpin back;
    korvo::test::LoadBytes(back, golden.Get());
    EXPECT_EQ(korvo::test::StoredBytes(back), golden.Get());
    EXPECT_EQ(back.GetDirection(), CSpin::kRight);
    EXPECT_FALSE(back.IsLong());
    EXPECT_EQ(back.m_current.bits, 0u);

    // A file of 250: the base part names the target, no names follow; type 0 keeps the
    // sign-extended low 16 bits and becomes long.
    {
        CProjectFileVersionScope version(250);
        ArchiveBytes old;
        OldBase(old, 250, "LEVEL").U8(0x10).U32(0x7FFF0064).U32(0x0001FFF6).U32(0xABCD0005);
        CSpin read;
        korvo::test::LoadBytes(read, old.Get());
        EXPECT_STREQ(read.GetVarName(1), "LEVEL");
        EXPECT_STREQ(read.GetVarName(0), "");
        EXPECT_EQ(read.m_nFlags, 0x11);
        EXPECT_EQ(read.m_max.Long(), 100);
        EXPECT_EQ(read.m_min.Long(), -10);
        EXPECT_EQ(read.m_step.Long(), 5);
    }
    // A float of 250 keeps its numbers.
    {
        CProjectFileVersionScope version(250);
        ArchiveBytes old;
        OldBase(old, 250, "SP").U8(0x02).U32(FloatBits(9.5f)).U32(FloatBits(0.5f)).U32(FloatBits(0.25f));
        CSpin read;
        korvo::test::LoadBytes(read, old.Get());
        EXPECT_EQ(read.m_max.Float(), 9.5f);
        EXPECT_EQ(read.m_step.Float(), 0.25f);
    }

    // Damaged records are refused and leave the spin as it was.
    struct Damaged
    {
        const char* name;
        ArchiveBytes bytes;
    };
    ArchiveBytes threeNames;
    DefaultBase(threeNames).Count(3).Str("A").Str("B").Str("C").U8(1).U32(1).U32(0).U32(1);
    ArchiveBytes badText;
    DefaultBase(badText).Count(2).Str("").Str("\xff\xfe").U8(1).U32(1).U32(0).U32(1);
    ArchiveBytes cut;
    DefaultBase(cut).Count(2).Str("").Str("X").U8(1).U32(1);
    const Damaged damaged[] = {{"three names", threeNames}, {"name not UTF-8", badText}, {"cut short", cut}};
    for (const Damaged& d : damaged)
    {
        SCOPED_TRACE(d.name);
        CSpin victim;
        victim.SetMainVarName("KEEP");
        victim.m_max.SetLong(77);
        EXPECT_ANY_THROW(korvo::test::LoadBytes(victim, d.bytes.Get()));
        EXPECT_STREQ(victim.GetVarName(1), "KEEP");
        EXPECT_EQ(victim.m_max.Long(), 77);
        EXPECT_EQ(victim.m_nFlags, 1);
    }
}

// One step per press from the value the spin last read, limited to the range; a long sum past
// the long range takes the end the step runs towards.
TEST(SpinTest, APressStepsIntoTheRange)
{
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    constexpr LONG kMin = std::numeric_limits<LONG>::min();
    struct LongCase
    {
        const char* name;
        LONG min, max, step, start;
        LONG first, second;
    };
    const LongCase longs[] = {
        {"95 + 10 stops at 100", 0, 100, 10, 95, 100, 100},
        {"down by one at the minimum", 0, 100, -1, 0, 0, 0},
        {"down from 2", 0, 100, -1, 2, 1, 0},
        {"past the largest long", 0, kMax, 10, kMax - 5, kMax, kMax},
        {"past the smallest long", kMin, 0, -10, kMin + 5, kMin, kMin},
        {"overflow with a range below it", -100, 100, 0x7FFFFFFF, 50, 100, 100},
        {"start below the minimum", 10, 20, 1, 3, 10, 11},
    };
    for (const LongCase& c : longs)
    {
        SCOPED_TRACE(c.name);
        auto target = MakeVariable(kValueLong);
        Deliver(*target, c.start);
        CSpin spin;
        spin.m_min.SetLong(c.min);
        spin.m_max.SetLong(c.max);
        spin.m_step.SetLong(c.step);
        spin.SetVar(CSpin::kTargetSlot, target.get());
        EXPECT_TRUE(spin.Refresh() || c.start == 0);
        EXPECT_FALSE(spin.Refresh());
        spin.OnClick(3, 3);
        EXPECT_TRUE(spin.IsPressed());
        EXPECT_EQ(target->GetLong(), c.first);
        spin.OnAutoRepeat();
        EXPECT_EQ(target->GetLong(), c.second);
        spin.OnRelease(0, 0);
        EXPECT_FALSE(spin.IsPressed());
    }
    struct FloatCase
    {
        const char* name;
        float min, max, step, start, first;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FloatCase floats[] = {
        {"99.8 + 0.5 stops at 100", 0, 100, 0.5f, 99.8f, 100.0f},
        {"1.25 - 0.5", 0, 100, -0.5f, 1.25f, 0.75f},
        {"not comparable: the maximum", 0, 100, nan, 3.0f, 100.0f},
        {"below the minimum", 5, 100, -1.0f, 5.5f, 5.0f},
    };
    for (const FloatCase& c : floats)
    {
        SCOPED_TRACE(c.name);
        auto target = MakeVariable(kValueFloat);
        DeliverFloat(*target, c.start);
        CSpin spin;
        spin.ChangeValueType(CSpin::kTypeFloat);
        spin.m_min.SetFloat(c.min);
        spin.m_max.SetFloat(c.max);
        spin.m_step.SetFloat(c.step);
        spin.SetVar(CSpin::kTargetSlot, target.get());
        spin.Refresh();
        spin.OnClick(0, 0);
        EXPECT_EQ(target->GetFloat(), c.first);
    }
    // Without a target the step is still counted, nothing is written.
    CSpin unbound;
    unbound.OnClick(0, 0);
    EXPECT_EQ(unbound.m_current.Long(), 1);
}

// Held with the pointer off the button (more than 5 pixels away) the press pauses and parks
// the value; back on it the press goes on from there. Values and texts by the type.
TEST(SpinTest, OffTheButtonThePressPausesWithTheValueParked)
{
    auto target = MakeVariable(kValueLong);
    Deliver(*target, 40);
    CSpin spin;
    spin.SetRect(RECT{100, 100, 120, 120});
    spin.SetVar(CSpin::kTargetSlot, target.get());
    spin.Refresh();
    spin.OnClick(0, 0);
    EXPECT_EQ(target->GetLong(), 41);
    const struct
    {
        int x, y;
        BOOL inside;
    } moves[] = {{95, 95, TRUE},   {125, 125, TRUE}, {126, 110, FALSE},
                 {110, 94, FALSE}, {90, 110, FALSE}, {110, 110, TRUE}};
    for (const auto& m : moves)
    {
        SCOPED_TRACE(testing::Message() << m.x << "," << m.y);
        EXPECT_EQ(spin.MouseHit(m.x, m.y), m.inside ? TRUE : FALSE);
        EXPECT_EQ(spin.IsPressed(), m.inside ? TRUE : FALSE);
    }
    // The variable moved meanwhile (another writer): the press goes on from the parked value.
    spin.MouseHit(0, 0);
    Deliver(*target, 90);
    spin.Refresh();
    EXPECT_EQ(spin.m_current.Long(), 90);
    EXPECT_TRUE(spin.MouseHit(110, 110));
    EXPECT_EQ(spin.m_current.Long(), 41);
    spin.OnAutoRepeat();
    EXPECT_EQ(target->GetLong(), 42);
    // A first hit without a parked value keeps the current value.
    CSpin fresh;
    fresh.m_current.SetLong(7);
    EXPECT_TRUE(fresh.MouseHit(5, 5));
    EXPECT_EQ(fresh.m_current.Long(), 7);

    // Enable variable and value texts.
    auto enable = MakeVariable(kValueLong);
    EXPECT_TRUE(spin.IsEnabled());
    spin.SetVar(CSpin::kEnableSlot, enable.get());
    EXPECT_FALSE(spin.IsEnabled());
    Deliver(*enable, 1);
    EXPECT_TRUE(spin.IsEnabled());
    Deliver(*enable, 0);
    EXPECT_FALSE(spin.IsEnabled());
    CString text;
    spin.GetValueText(target.get(), text);
    EXPECT_EQ(text, CString("42"));
    auto level = MakeVariable(kValueFloat);
    DeliverFloat(*level, 2.5f);
    spin.ChangeValueType(CSpin::kTypeFloat);
    spin.GetValueText(level.get(), text);
    EXPECT_EQ(text, CString("2.5"));
    EXPECT_EQ(spin.m_current.Float(), 42.0f);
    EXPECT_EQ(spin.m_max.Float(), 100.0f);
    Deliver(*target, 3, 0);
    spin.GetValueText(target.get(), text);
    EXPECT_TRUE(text.IsEmpty());

    // A clone has the settings and no variables; CopyFrom keeps the bound ones.
    std::unique_ptr<CKisRect> clone(spin.Clone());
    auto* copy = dynamic_cast<CSpin*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetVar(CSpin::kTargetSlot), nullptr);
    EXPECT_EQ(copy->m_nFlags, spin.m_nFlags);
    EXPECT_EQ(copy->m_current, spin.m_current);
    CSpin other;
    other.SetVar(CSpin::kTargetSlot, level.get());
    other.CopyFrom(&spin);
    EXPECT_EQ(other.GetVar(CSpin::kTargetSlot), level.get());
    EXPECT_EQ(other.m_max, spin.m_max);
    EXPECT_EQ(CRect(other.m_rect), CRect(spin.m_rect));
}

// The arrow around the middle: a = 2 * ((size - 9) / 4), b = a / 2, size by the direction;
// a control too small for an arrow gets a point, never one turned the other way.
TEST(SpinTest, TheArrowFollowsTheDirectionAndTheSize)
{
    struct Case
    {
        const char* name;
        int direction;
        RECT rect;
        POINT p0, p1, p2;
    };
    const Case cases[] = {
        {"up 20x20", CSpin::kUp, {0, 0, 20, 20}, {6, 12}, {14, 12}, {10, 8}},
        {"down 20x20", CSpin::kDown, {0, 0, 20, 20}, {6, 8}, {14, 8}, {10, 12}},
        {"left 20x20", CSpin::kLeft, {0, 0, 20, 20}, {12, 6}, {12, 14}, {8, 10}},
        {"right 20x20", CSpin::kRight, {0, 0, 20, 20}, {8, 6}, {8, 14}, {12, 10}},
        {"up 40x10: by twice the height less one", CSpin::kUp, {0, 0, 40, 10}, {16, 7}, {24, 7}, {20, 3}},
        {"up 5x5: a point", CSpin::kUp, {0, 0, 5, 5}, {2, 2}, {2, 2}, {2, 2}},
        {"right 3x3: a point", CSpin::kRight, {0, 0, 3, 3}, {1, 1}, {1, 1}, {1, 1}},
        {"moved", CSpin::kUp, {100, 50, 120, 70}, {106, 62}, {114, 62}, {110, 58}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSpin spin;
        spin.SetDirection(c.direction);
        spin.SetRect(c.rect);
        spin.RecalcMetrics();
        EXPECT_EQ(CPoint(spin.m_arrow[0]), CPoint(c.p0));
        EXPECT_EQ(CPoint(spin.m_arrow[1]), CPoint(c.p1));
        EXPECT_EQ(CPoint(spin.m_arrow[2]), CPoint(c.p2));
        EXPECT_EQ(CPoint(spin.m_arrow[3]), CPoint(c.p0));
    }
}

// Grey face, black arrow (moved by one while pressed), raised or pressed frame, the overlay of
// a value not valid.
TEST(SpinTest, TheFaceTheArrowAndTheFrame)
{
    korvo::test::Canvas canvas(100, 30, RGB(0, 0, 128));
    CSpin raised;
    raised.RecalcMetrics();
    CSpin pressed;
    pressed.RecalcMetrics();
    pressed.m_nPressed = 1;
    CSpin down;
    down.SetDirection(CSpin::kDown);
    down.RecalcMetrics();
    CSpin invalid;
    invalid.RecalcMetrics();
    invalid.m_nValidity = 0x80;
    const struct
    {
        CSpin* spin;
        POINT at;
    } places[] = {{&raised, {5, 5}}, {&pressed, {30, 5}}, {&down, {55, 5}}, {&invalid, {80, 5}}};
    for (const auto& p : places)
        p.spin->Draw(&canvas.dc, &p.at, nullptr, 1.0f);
    const std::string folder = korvo::test::NewTestFolder();
    ASSERT_TRUE(SaveBitmapToPng(canvas.bitmap, (folder + "/spin.png").c_str()));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(canvas.bitmap, (std::string(keep) + "/spin.png").c_str());
    const COLORREF grey = RGB(192, 192, 192);
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF white = RGB(255, 255, 255);
    // Raised: a black outline, white inside it at the top left; the arrow's base from (11, 17)
    // to (19, 17), its tip at (15, 13).
    EXPECT_EQ(canvas.At(5, 5), black);
    EXPECT_EQ(canvas.At(6, 6), white);
    EXPECT_EQ(canvas.At(15, 13), black);
    EXPECT_EQ(canvas.At(15, 15), black);
    EXPECT_EQ(canvas.At(11, 17), black);
    EXPECT_EQ(canvas.At(19, 17), black);
    EXPECT_EQ(canvas.At(15, 12), grey);
    EXPECT_EQ(canvas.At(10, 17), grey);
    EXPECT_EQ(canvas.At(15, 18), grey);
    // Pressed: no white at the top left, the arrow one pixel lower right.
    EXPECT_NE(canvas.At(31, 6), white);
    EXPECT_NE(canvas.At(31, 6), grey);
    EXPECT_EQ(canvas.At(41, 14), black);
    EXPECT_EQ(canvas.At(44, 18), black);
    EXPECT_EQ(canvas.At(41, 13), grey);
    EXPECT_EQ(canvas.At(36, 17), grey);
    // Down: the base above, the tip below.
    EXPECT_EQ(canvas.At(61, 13), black);
    EXPECT_EQ(canvas.At(65, 17), black);
    EXPECT_EQ(canvas.At(65, 18), grey);
    EXPECT_EQ(canvas.At(65, 12), grey);
    // Not valid: the face does not show plain grey everywhere.
    int plain = 0;
    for (int y = 8; y < 23; ++y)
        for (int x = 83; x < 98; ++x)
            plain += canvas.At(x, y) == grey;
    EXPECT_LT(plain, 15 * 15 - 20);
}
