// The graphic object base: its stored base fields (golden bytes), the older layouts by file
// version, the run-time bytes after a read, the neutral slots, the layout rule, copies, the
// type names, the variable-slot lines, the two ways of linking variables and the overlay of
// objects whose value is not valid.
#include "korvo/objects/KisRect.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/TemplateSwitchLists.h"
#include "korvo/util/FileVersions.h"

#include "lang/Resource.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ImageFile.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::LoadBytes;
using korvo::test::LoadObjectBytes;
using korvo::test::StoredBytes;
using korvo::test::StoredObjectBytes;

namespace
{
class KisRectTest : public testing::Test
{};

// Records the main variable's name that older files hand over.
class NamedObject : public CKisRect
{
public:
    void SetMainVarName(const char* name) override { m_name = name; }
    // The start value stands for "no name was handed over", so a read that never calls
    // SetMainVarName can be told from one that passes an empty string.
    std::string m_name = "(none)";
};

// An object with variable slots, a value of its own, a copy and a property dialog, as the
// object classes have them.
class SlotObject : public CKisRect
{
public:
    int GetVarCount() override { return m_slots; }
    int HasEnableVar() override { return m_enable; }
    int GetTypeId() const override { return m_typeId; }
    CKisRect* Clone() const override
    {
        // A null return puts LinkVariables on the path of an object that cannot be copied, as the
        // base class behaves without an override.
        if (m_refuseClone)
            return nullptr;
        auto* copy = new SlotObject;
        copy->CopyFrom(this);
        // CopyFrom takes m_value and the base fields but not the dialog's answer, so the answer is
        // handed on here. Without this the copy's EditProperties would answer 0 whatever the
        // original was told. m_dialogMode is left out on purpose of the check on it: it stays -1
        // in the original unless the dialog runs there.
        copy->m_dialogAnswer = m_dialogAnswer;
        return copy;
    }
    void CopyFrom(const CKisRect* other) override
    {
        // A source of another class has no m_value to take, so only the base fields are copied
        // from it.
        if (const auto* same = dynamic_cast<const SlotObject*>(other))
            m_value = same->m_value;
        CopyBaseFrom(*other);
    }
    // The dialog changes the copy it runs on and answers as told.
    int EditProperties(CWnd*, int mode) override
    {
        m_dialogMode = mode;
        // The value changes even when the answer is 0, so a cancelled dialog leaves a changed copy
        // behind and the caller has to discard it.
        m_value = 42;
        return m_dialogAnswer;
    }

    int m_slots = 0;
    int m_enable = 0;
    int m_typeId = 2000;
    int m_value = 0;
    int m_dialogAnswer = 0;
    // -1 means that EditProperties has not run on this very instance.
    int m_dialogMode = -1;
    bool m_refuseClone = false;
};

// A template switch: its parameter lists follow the template page named as its target.
class SwitchObject : public SlotObject, public CTemplateSwitchLists
{
public:
    BOOL IsTemplateSwitch() override { return TRUE; }
    const char* GetTargetName() override { return m_target.c_str(); }
    void ResizeParameterLists(int size) override { m_listSize = size; }
    std::string m_target;
    // -1 means that ResizeParameterLists was not called. A real size cannot be mistaken for it.
    int m_listSize = -1;
};

// The variable join dialog: answers as told and hands a working copy with a new value.
class FakeJoin : public CObjectJoinLink
{
public:
    BOOL JoinVariables(CKisRect& object, CWnd*, COnePage* page, std::unique_ptr<CKisRect>& workingCopy,
                       BOOL& changed) override
    {
        ++calls;
        seenPage = page;
        // The working copy is handed back whatever ok says, with its value already at 7. A
        // cancelled join therefore shows whether LinkVariables drops the copy or takes it. The
        // caller owns the clone through the unique_ptr.
        workingCopy.reset(object.Clone());
        if (auto* copy = dynamic_cast<SlotObject*>(workingCopy.get()))
            copy->m_value = 7;
        changed = change;
        return ok;
    }
    // As FakeJoin stands, a join counts as cancelled; a test has to set ok to have the working
    // copy taken.
    BOOL ok = FALSE;
    BOOL change = FALSE;
    int calls = 0;
    COnePage* seenPage = nullptr;
};

// A document with template pages given by name and parameter count.
class TemplateDocument : public CObjectDocumentLink
{
public:
    int AddLoadedFont(const LOGFONT&) override { return 0; }
    int AddLoadedBitmap(const char*) override { return 0; }
    CObArray* GetDocumentPages() override { return nullptr; }
    // The comparison is exact, so "motor" is as unknown as an empty name. -1 means no such page,
    // which differs from a page with 0 parameters.
    int FindTemplateParamCount(const char* name) override { return std::string(name) == "MOTOR" ? 4 : -1; }
    BOOL IsProjectChangeAllowed() override { return TRUE; }
};

// The application's side with a pattern brush only.
class PatternApplication : public CObjectApplicationLink
{
public:
    CFontBitmapTables* GetFontBitmapTables() override { return nullptr; }
    CBrush* GetPatternBrush() override { return brush; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }
    CBrush* brush = nullptr;
};

// The two rectangle types order their members differently: a DESIGNRECT is top, left, bottom,
// right and a RECT is left, top, right, bottom. The braces in the calls follow these orders, so
// {1, 2, 3, 4} as a design rectangle has its left edge at 2, but as a RECT at 1.
void ExpectRects(const CKisRect& object, DESIGNRECT design, RECT rect)
{
    EXPECT_EQ(object.m_rcDesign.top, design.top);
    EXPECT_EQ(object.m_rcDesign.left, design.left);
    EXPECT_EQ(object.m_rcDesign.bottom, design.bottom);
    EXPECT_EQ(object.m_rcDesign.right, design.right);
    EXPECT_EQ(object.m_rect.left, rect.left);
    EXPECT_EQ(object.m_rect.top, rect.top);
    EXPECT_EQ(object.m_rect.right, rect.right);
    EXPECT_EQ(object.m_rect.bottom, rect.bottom);
}
} // namespace

TEST_F(KisRectTest, ANewObjectAndItsStoredForm)
{
    CKisRect object;
    ExpectRects(object, {0, 0, 20, 20}, {0, 0, 20, 20});
    EXPECT_EQ(object.m_nLayout, 3);
    EXPECT_EQ(object.m_nValidity, 0x81);
    EXPECT_EQ(object.m_bBlink, 0);
    EXPECT_EQ(object.m_bHidden, 0);
    EXPECT_EQ(object.GetTypeId(), 2000);
    // The record is 25 bytes: four 16-bit design edges, four 32-bit screen edges and the layout
    // byte. Blink, hidden and validity have no place in it.
    EXPECT_EQ(StoredBytes(object),
              ArchiveBytes().U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(3).Get());
}

TEST_F(KisRectTest, StoredAndReadByClassNameWithRunTimeBytesReset)
{
    CKisRect object;
    object.m_rcDesign = {-5, 10, 300, 400};
    object.m_rect = {-7, 8, 900, 1000};
    object.m_nLayout = 0x79;
    // Set only to show that it leaves no trace: the expected bytes below have no field for it.
    object.m_bBlink = 1;
    // An object stored through a pointer is preceded by its class name, which a plain field record
    // lacks. The negative design edge is written as its low 16 bits, -5 becoming 0xFFFB, and must
    // come back with its sign.
    const auto expected = ArchiveBytes()
                              .Object("CKisRect")
                              .U16(static_cast<unsigned>(-5) & 0xFFFF)
                              .U16(10)
                              .U16(300)
                              .U16(400)
                              .I32(-7)
                              .I32(8)
                              .I32(900)
                              .I32(1000)
                              .U8(0x79)
                              .Get();
    EXPECT_EQ(StoredObjectBytes(&object), expected);

    // The reader creates the object from the class name and the caller owns it, hence the
    // unique_ptr. The cast then proves which class was created.
    std::unique_ptr<CObject> read(LoadObjectBytes(expected));
    auto* back = dynamic_cast<CKisRect*>(read.get());
    ASSERT_NE(back, nullptr);
    ExpectRects(*back, {-5, 10, 300, 400}, {-7, 8, 900, 1000});
    EXPECT_EQ(back->m_nLayout, 0x79);

    // The read goes into an object already in use, with each run-time byte set away from its start
    // value. They must be reset by the read itself, since no constructor runs here.
    NamedObject used;
    used.m_bBlink = 1;
    used.m_bHidden = 1;
    used.m_nValidity = 0;
    LoadBytes(used, ArchiveBytes().U16(1).U16(2).U16(3).U16(4).I32(5).I32(6).I32(7).I32(8).U8(1).Get());
    EXPECT_EQ(used.m_bBlink, 0);
    EXPECT_EQ(used.m_bHidden, 0);
    EXPECT_EQ(used.m_nValidity, 0x81);
    // This record has no name in it, so the hand-over must not be called at all.
    EXPECT_EQ(used.m_name, "(none)");
}

TEST_F(KisRectTest, OlderLayoutsByFileVersion)
{
    // Design rectangle 1, 2, 3, 4 (top, left, bottom, right), screen rectangle 10, 20, 30, 40
    // (left, top, right, bottom), in each version's own layout.
    struct Case
    {
        int version;
        korvo::test::Bytes bytes;
        const char* name;
    };
    // The versions sit on both sides of each change of layout. 249 has 16-bit edges and a name,
    // 250 widens the edges to 32 bits, 251 drops the name, and 306 returns the design edges to 16
    // bits. Up to 305 the design edges are stored left, top, right, bottom, hence 2, 1, 4, 3; from
    // 306 they are stored top first. In the 305 record 0x10002 keeps only its low half, 2.
    const Case cases[] = {
        {249,
         ArchiveBytes().U16(2).U16(1).U16(4).U16(3).Str("PUMP").U16(10).U16(20).U16(30).U16(40).U8(3).Get(),
         "PUMP"},
        {250,
         ArchiveBytes().I32(2).I32(1).I32(4).I32(3).Str("VALVE").I32(10).I32(20).I32(30).I32(40).U8(3).Get(),
         "VALVE"},
        {251, ArchiveBytes().I32(2).I32(1).I32(4).I32(3).I32(10).I32(20).I32(30).I32(40).U8(3).Get(),
         "(none)"},
        {305, ArchiveBytes().I32(0x10002).I32(1).I32(4).I32(3).I32(10).I32(20).I32(30).I32(40).U8(3).Get(),
         "(none)"}, // cut to 16 bits
        {306, ArchiveBytes().U16(1).U16(2).U16(3).U16(4).I32(10).I32(20).I32(30).I32(40).U8(3).Get(),
         "(none)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The reader picks the layout by this version, so it has to be set before the bytes are
        // loaded.
        SetProjectFileVersion(c.version);
        // A fresh object for each version keeps a name from an earlier pass out of the check.
        NamedObject object;
        LoadBytes(object, c.bytes);
        ExpectRects(object, {1, 2, 3, 4}, {10, 20, 30, 40});
        EXPECT_EQ(object.m_name, c.name);
    }
}

TEST_F(KisRectTest, TheBaseUsesNoFontsOrBitmapsAndHasNoClone)
{
    CKisRect object;
    // The base ignores both setters: the counts stay 0 and slot 0 still reads 0 instead of 5.
    object.SetFont(0, 5);
    object.SetBitmap(0, 5);
    EXPECT_EQ(object.GetFontCount(), 0);
    EXPECT_EQ(object.GetBitmapCount(), 0);
    EXPECT_EQ(object.GetFont(0), 0);
    EXPECT_EQ(object.GetBitmap(0), 0);
    EXPECT_FALSE(object.NeedsRecalcMetrics());
    EXPECT_EQ(object.Clone(), nullptr);
}

TEST_F(KisRectTest, CutShortOrNotUtf8IsAnArchiveError)
{
    // The name is part of this version's layout, so the text check can be reached. In the first
    // record 0xC3 opens a two-byte UTF-8 sequence and "(" cannot continue it. The second record
    // ends after the first of the four screen edges.
    SetProjectFileVersion(249);
    for (const auto& bytes : {ArchiveBytes().U16(2).U16(1).U16(4).U16(3).Str("\xC3(").Get(),
                              ArchiveBytes().U16(2).U16(1).U16(4).U16(3).Str("A").U16(10).Get()})
    {
        CKisRect object;
        EXPECT_THROW(LoadBytes(object, bytes), CArchiveException);
    }
}

TEST_F(KisRectTest, LayoutFollowsTheFlags)
{
    // The container doubles: design 100 by 100, screen 200 by 200.
    const DESIGNRECT container = {0, 0, 100, 100};
    const RECT doubled = {0, 0, 200, 200};
    struct Case
    {
        const char* name;
        BYTE flags;
        DESIGNRECT design;
        RECT expected;
    };
    // Worked by hand for design left 20, top 10, right 40, bottom 30. Scaling doubles each edge.
    // With the size kept, the centre (30, 20) moves to (60, 40) and the 20 by 20 size gives 50,
    // 30, 70, 50. An edge kept from the right stays 60 from it, 200 - 60 = 140, and one kept from
    // the bottom stays 70 from it, 200 - 70 = 130. Clamping cuts -10 and -20 to 0 and 240 and 300
    // to 200.
    const Case cases[] = {
        {"scaled edges", 0x03, {10, 20, 30, 40}, {40, 20, 80, 60}},
        {"size kept, centre scaled", 0x02, {10, 20, 30, 40}, {50, 30, 70, 50}},
        {"scaled, right edge kept from the right", 0x11, {10, 20, 30, 40}, {40, 20, 140, 60}},
        {"scaled, left and top kept", 0x29, {10, 20, 30, 40}, {20, 10, 80, 60}},
        {"not scaled, bottom kept from the bottom", 0x40, {10, 20, 30, 40}, {20, 110, 40, 130}},
        {"not scaled, moved with the right and bottom edges", 0x50, {10, 20, 30, 40}, {120, 110, 140, 130}},
        {"not scaled", 0x00, {10, 20, 30, 40}, {20, 10, 40, 30}},
        {"the meaningless bits 2 and 7 change nothing", 0x87, {10, 20, 30, 40}, {40, 20, 80, 60}},
        {"clamped to the container", 0x03, {-10, -5, 150, 120}, {0, 0, 200, 200}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKisRect object;
        object.m_nLayout = c.flags;
        object.m_rcDesign = c.design;
        object.Layout(container, doubled);
        // The design rectangle is compared too: laying out reads it and must leave it as it was,
        // or repeated layouts would drift.
        ExpectRects(object, c.design, c.expected);
    }
}

TEST_F(KisRectTest, LayoutOfDegenerateContainersStaysWithinThem)
{
    // The new object keeps its default layout 3, scaled edges, so whatever stays unscaled below is
    // due to the container and not to the flags.
    CKisRect object;
    object.m_rcDesign = {10, 20, 30, 40};
    object.LayoutRect({0, 0, 0, 0}, {0, 0, 50, 50}); // no design extent: not scaled
    ExpectRects(object, {10, 20, 30, 40}, {20, 10, 40, 30});
    // Each direction is decided by itself. The design height 100 maps to 200, so 10 and 30 become
    // 20 and 60, while the zero width leaves 20 and 40 alone instead of dividing by zero.
    object.Layout({0, 0, 100, 0}, {0, 0, 200, 200}); // no design width: scaled only vertically
    ExpectRects(object, {10, 20, 30, 40}, {20, 20, 40, 60});
    // The right edge lies left of the left edge, and their difference does not fit in 32 bits:
    // wrapped round it would come out as a width of 1. Both edges are expected at 0.
    object.LayoutRect({0, 0, 100, 100}, {0x7FFFFFFF, 0, -0x7FFFFFFF - 1, 10}); // negative width
    EXPECT_EQ(object.m_rect.left, 0);
    EXPECT_EQ(object.m_rect.right, 0);
    // The width is 4294967295, again beyond a signed 32-bit value, and the scaled right edge is
    // far larger still. It must stop at the greatest LONG instead of wrapping to a negative edge.
    object.LayoutRect({0, 0, 1, 1}, {-0x7FFFFFFF - 1, 0, 0x7FFFFFFF, 0x7FFFFFFF});
    EXPECT_EQ(object.m_rect.right, 0x7FFFFFFF);
}

TEST_F(KisRectTest, SettingRectanglesCutsTheDesignTo16Bits)
{
    CKisRect object;
    // The RECT is given left first, so the design becomes top 2, left 1, bottom 4. The right edge
    // 0x10003 keeps its low 16 bits, 3, while the screen rectangle keeps the full value.
    object.SetRect({1, 2, 0x10003, 4});
    ExpectRects(object, {2, 1, 4, 3}, {1, 2, 0x10003, 4});
    // Only the design changes here; the screen rectangle still holds what SetRect gave it.
    object.SetDesignRect({5, 6, 7, 8});
    ExpectRects(object, {6, 5, 8, 7}, {1, 2, 0x10003, 4});
}

TEST_F(KisRectTest, HitTestIncludesTheEdges)
{
    CKisRect object;
    object.m_rect = {10, 20, 30, 40};
    struct Case
    {
        int x;
        int y;
        BOOL inside;
    };
    // The right and bottom edges count as inside, unlike in the Win32 PtInRect. The misses lie one
    // pixel outside each of the four sides.
    for (const Case c : {Case{10, 20, TRUE}, Case{30, 40, TRUE}, Case{30, 20, TRUE}, Case{20, 30, TRUE},
                         Case{31, 30, FALSE}, Case{20, 41, FALSE}, Case{9, 30, FALSE}, Case{20, 19, FALSE}})
    {
        SCOPED_TRACE(c.x * 100 + c.y);
        EXPECT_EQ(object.HitTest(c.x, c.y), c.inside);
    }
}

TEST_F(KisRectTest, CopiesTakeTheMeaningfulLayoutBitsAndTheRunTimeBytes)
{
    CKisRect source;
    source.m_rcDesign = {1, 2, 3, 4};
    source.m_rect = {5, 6, 7, 8};
    // All bits are set so that the copy shows which ones pass: 0xFF without bits 2 and 7 is 0x7B.
    source.m_nLayout = 0xFF;
    source.m_bBlink = 1;
    source.m_bHidden = 1;
    source.m_nValidity = 0x01;

    const CKisRect copy(source);
    ExpectRects(copy, {1, 2, 3, 4}, {5, 6, 7, 8});
    EXPECT_EQ(copy.m_nLayout, 0x7B);
    EXPECT_EQ(copy.m_bBlink, 1);
    EXPECT_EQ(copy.m_bHidden, 1);
    // The copy constructor takes the validity as it is, where CopyBaseFrom below sets its own.
    EXPECT_EQ(copy.m_nValidity, 0x01);

    // The copy of a dialog's working copy counts as valid and painted; bits 2 and 7 of the
    // target stay its own.
    CKisRect target;
    // The target holds just the two bits that are not copied. Joined with 0x7B from the source
    // they give 0xFF.
    target.m_nLayout = 0x84;
    target.m_nValidity = 0x00;
    target.CopyBaseFrom(source);
    ExpectRects(target, {1, 2, 3, 4}, {5, 6, 7, 8});
    EXPECT_EQ(target.m_nLayout, 0xFF);
    target.m_nLayout = 0x00;
    // The reverse case: the source has only the two bits that do not pass, so the target's 0x00
    // stays.
    source.m_nLayout = 0x84;
    target.CopyBaseFrom(source);
    EXPECT_EQ(target.m_nLayout, 0x00);
    EXPECT_EQ(target.m_bBlink, 1);
    EXPECT_EQ(target.m_bHidden, 1);
    // The source's validity is 0x01, so 0x81 can only have been set by CopyBaseFrom.
    EXPECT_EQ(target.m_nValidity, 0x81);
}

TEST_F(KisRectTest, TypeNamesAreTheLanguageLibrarysTextsOfTheTypeIds)
{
    korvo::test::LoadEnglishLanguageLibrary();
    std::set<std::string> names;
    for (int id = IDS_OBJECT_TYPE_FIRST; id <= IDS_OBJECT_TYPE_LAST; ++id)
    {
        SlotObject object;
        object.m_typeId = id;
        const CString name = object.GetTypeName();
        EXPECT_FALSE(name.IsEmpty()) << id;
        names.insert(name.GetString());
    }
    // A set drops repeats, so the count also proves that no two type ids share a text.
    EXPECT_EQ(names.size(), 35u);

    SlotObject spin;
    spin.m_typeId = 2015;
    SlotObject base;
    // Both texts are fetched before either is compared. If the names shared one buffer, the second
    // call would overwrite the first.
    const CString first = spin.GetTypeName();
    const CString second = base.GetTypeName();
    // Each caller keeps its own text, whatever is asked next.
    EXPECT_EQ(first, "Spin control");
    EXPECT_EQ(second, "Graphic object");
    EXPECT_EQ(CKisRect().GetTypeName(), "Graphic object");
}

TEST_F(KisRectTest, VariableSlotLinesNumberTheVariablesAfterTheEnableVariable)
{
    korvo::test::LoadEnglishLanguageLibrary();
    CWnd parent;
    // The combo boxes are child windows and need a real parent, which stays hidden as WS_VISIBLE
    // is not given.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    struct Case
    {
        int slots;
        int enable;
        std::vector<std::string> lines;
    };
    // The enable variable takes one of the slots and the first line, and the numbering starts at 0
    // after it: 3 slots with an enable variable leave Variable 0 and Variable 1.
    const Case cases[] = {
        {3, 1, {"Enable variable", "Variable 0", "Variable 1"}},
        {2, 0, {"Variable 0", "Variable 1"}},
        {1, 1, {"Enable variable"}},
        {0, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slots * 10 + c.enable);
        CComboBox combo;
        // Without CBS_SORT the lines stay in the order they were added, which the comparison
        // relies on.
        ASSERT_TRUE(
            combo.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VSCROLL, CRect(0, 0, 150, 100), &parent, 1));
        SlotObject object;
        object.m_slots = c.slots;
        object.m_enable = c.enable;
        object.FillVarNames(&combo);
        std::vector<std::string> lines;
        for (int i = 0; i < combo.GetCount(); ++i)
        {
            CString line;
            combo.GetLBText(i, line);
            lines.push_back(line.GetString());
        }
        EXPECT_EQ(lines, c.lines);
        combo.DestroyWindow();
    }
}

TEST_F(KisRectTest, LinkingVariablesThroughThePropertyDialogWorksOnACopy)
{
    struct Case
    {
        const char* name;
        bool clone;
        int answer;
        int result;
        int value;
    };
    // A refused clone ends like a cancelled dialog, with 2, even though the dialog would have
    // answered 1.
    const Case cases[] = {
        {"confirmed", true, 1, 1, 42},
        {"cancelled", true, 0, 2, 0},
        {"an object without a copy", false, 1, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SlotObject object;
        object.m_refuseClone = !c.clone;
        object.m_dialogAnswer = c.answer;
        // Cleared first, so that 0x81 afterwards shows that the copy was taken back through
        // CopyBaseFrom.
        object.m_nValidity = 0x00;
        EXPECT_EQ(object.LinkVariables(nullptr, nullptr, 0), c.result);
        // In the cancelled case the copy already holds 42, and the 0 here shows that it was thrown
        // away.
        EXPECT_EQ(object.m_value, c.value);
        // The dialog ran on the copy, in mode 1, never on the object itself.
        EXPECT_EQ(object.m_dialogMode, -1);
        EXPECT_EQ(object.m_nValidity, c.result == 1 ? 0x81 : 0x00);
    }
}

TEST_F(KisRectTest, LinkingVariablesThroughTheJoinDialog)
{
    // Until the join dialog exists every join counts as cancelled.
    SlotObject alone;
    EXPECT_EQ(alone.LinkVariables(nullptr, nullptr, 1), 0);

    struct Case
    {
        const char* name;
        BOOL ok;
        BOOL change;
        int result;
        int value;
    };
    // The result and the taking of the copy are separate: without a change the result is 2, yet
    // the value 7 still arrives. When the join is cancelled, its change flag counts for nothing
    // and the 7 is lost.
    const Case cases[] = {
        {"taken with a change", TRUE, TRUE, 1, 7},
        {"taken without a change", TRUE, FALSE, 2, 7},
        {"cancelled", FALSE, TRUE, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeJoin join;
        join.ok = c.ok;
        join.change = c.change;
        GraphicObjectLinks links;
        links.join = &join;
        // The links hold for the life of this scope object. The join and the links are declared
        // before it and so outlive it.
        const CScopedGraphicObjectLinks scope(links);
        SlotObject object;
        // No page is needed: the pointer is compared and never followed, so any distinct address
        // will do.
        auto* page = reinterpret_cast<COnePage*>(&object); // only passed through
        EXPECT_EQ(object.LinkVariables(nullptr, page, 1), c.result);
        EXPECT_EQ(object.m_value, c.value);
        EXPECT_EQ(join.calls, 1);
        EXPECT_EQ(join.seenPage, page);
    }
}

TEST_F(KisRectTest, ATemplateSwitchsListsFollowItsTemplatePageBeforeTheJoin)
{
    FakeJoin join;
    TemplateDocument document;
    GraphicObjectLinks links;
    links.join = &join;
    links.document = &document;
    const CScopedGraphicObjectLinks scope(links);
    struct Case
    {
        const char* target;
        int listSize;
    };
    // A template page with 4 parameters gives lists of 5. An unknown page answers -1, and the
    // lists must then be left alone, not resized to 0.
    for (const Case c : {Case{"MOTOR", 5}, Case{"motor", -1}, Case{"", -1}})
    {
        SCOPED_TRACE(c.target);
        SwitchObject object;
        object.m_target = c.target;
        // The join is cancelled, so the result is 0, but the lists have been resized all the same.
        // The property dialog's path would have returned 2 here, since the dialog answers 0.
        EXPECT_EQ(object.LinkVariables(nullptr, nullptr, 2), 0);
        EXPECT_EQ(object.m_listSize, c.listSize);
    }
    // The property dialog leaves the lists alone.
    SwitchObject object;
    object.m_target = "MOTOR";
    object.LinkVariables(nullptr, nullptr, 0);
    EXPECT_EQ(object.m_listSize, -1);
}

TEST_F(KisRectTest, TheInvalidOverlayMasksTheRectangleWithThePatternAndRestoresTheContext)
{
    korvo::test::LoadEnglishLanguageLibrary();
    CBitmap patternBitmap;
    ASSERT_TRUE(patternBitmap.LoadBitmap(IDB_PATTERN));
    CBrush pattern;
    ASSERT_TRUE(pattern.CreatePatternBrush(&patternBitmap));

    using korvo::test::Canvas;
    Canvas canvas(24, 12);
    // The left half red, the right half white.
    canvas.dc.FillSolidRect(0, 0, 12, 12, korvo::test::kRed);
    // The caller's own pen and brush are selected first, so that the pointers checked at the end
    // tell a restored context from one left with stock objects.
    CPen callersPen(PS_SOLID, 1, korvo::test::kGreen);
    CBrush callersBrush(korvo::test::kBlue);
    CPen* oldPen = canvas.dc.SelectObject(&callersPen);
    CBrush* oldBrush = canvas.dc.SelectObject(&callersBrush);
    const RECT area{0, 0, 24, 12};

    // Without the application's brush nothing is drawn.
    CKisRect::DrawInvalidOverlay(&canvas.dc, &area);
    EXPECT_EQ(canvas.Row(5, 0, 23), "rrrrrrrrrrrr............");

    PatternApplication application;
    application.brush = &pattern;
    GraphicObjectLinks links;
    links.application = &application;
    const CScopedGraphicObjectLinks scope(links);
    CKisRect::DrawInvalidOverlay(&canvas.dc, &area);
    // Black where the pattern is black, the picture below where it is white: every other
    // pixel in both directions.
    const std::string row = canvas.Row(5, 0, 21);
    EXPECT_TRUE(row == "#r#r#r#r#r#r#.#.#.#.#." || row == "r#r#r#r#r#r#.#.#.#.#.#") << row;
    // The neighbouring row must differ, which tells a chequered pattern from vertical stripes.
    EXPECT_NE(canvas.Row(4, 0, 21), row);
    EXPECT_EQ(canvas.dc.GetCurrentPen(), &callersPen);
    EXPECT_EQ(canvas.dc.GetCurrentBrush(), &callersBrush);
    EXPECT_EQ(canvas.dc.GetROP2(), R2_COPYPEN);
    // The pen and brush are destroyed before the canvas, being declared after it, and GDI cannot
    // delete an object that is still selected into a context.
    canvas.dc.SelectObject(oldPen);
    canvas.dc.SelectObject(oldBrush);
}
