// Pages and library groups: stored forms (golden bytes), the older page layouts with the
// page-number counter and the generated parameter names, copies, damaged pages, the page's
// time base, the search for template pages and the run-stop reset of object states.
#include "korvo/screens/OnePage.h"

#include "korvo/model/RunCycleState.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/RecipeRecords.h"
#include "korvo/util/FileVersions.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::LoadObjectBytes;
using korvo::test::StoredBytes;
using korvo::test::StoredObjectBytes;

namespace
{
// The page number counter is shared by the whole process, and both loading a page and making a
// COneProject change it. It is set to 0 before and after each test, so expected numbers such as
// "first old page gets 1" don't depend on the order in which tests run.
class OnePageTest : public testing::Test
{
protected:
    OnePageTest() { SetPageNumberCounter(0); }
    ~OnePageTest() override { SetPageNumberCounter(0); }
};

// An object that counts how often its cached drawing state was made stale.
class CountingObject : public CKisRect
{
public:
    // Replaces the base behaviour with a bare count, so a test can tell one invalidation from none
    // or from several.
    void InvalidateCache() override { ++invalidations; }
    int invalidations = 0;
};

// A document that only holds pages.
class PagesDocument : public CObjectDocumentLink
{
public:
    // Only GetDocumentPages matters to these tests; the other overrides return fixed values
    // because the interface requires them. The array holds plain pointers and deletes nothing, so
    // the test that fills it deletes the pages.
    int AddLoadedFont(const LOGFONT&) override { return 0; }
    int AddLoadedBitmap(const char*) override { return 0; }
    CObArray* GetDocumentPages() override { return &pages; }
    int FindTemplateParamCount(const char*) override { return -1; }
    BOOL IsProjectChangeAllowed() override { return TRUE; }
    CObArray pages;
};

// An item whose copy cannot be made.
class UncopyableItem : public COneItem
{
public:
    // Stands for a copy that fails part way through a page, to show what COnePage::Clone does with
    // the items already handled.
    COneItem* Clone() const override { return nullptr; }
};

// The head of an older page: name, 32-bit rectangle, empty item array, then flags and
// parameter count (from 307), the further template number (from 308) and the page number
// (from 337); from 312 on the caller adds the background, id and names.
Bytes OldPage(int version, BYTE flags, LONG paramCount, LONG number = 0)
{
    ArchiveBytes bytes;
    // The four 32-bit rectangle values make this head valid only from version 250 on; the 249
    // cases write their 16-bit rectangle themselves.
    bytes.Str("P").I32(0).I32(0).I32(640).I32(480).Object("CObArray").Count(0);
    // The version steps must follow the loader's own, because the format has no field tags: one
    // value too many or too few shifts everything read after it.
    if (version >= 307)
        bytes.U8(flags).I32(paramCount);
    if (version >= 308)
        bytes.I32(9);
    if (version >= 337)
        bytes.I32(number);
    return bytes.Get();
}
} // namespace

// Pins the defaults in memory and the exact bytes they give. After the empty item array come
// flags, parameter count, template value, page number, background, database id and the count of
// names.
TEST_F(OnePageTest, ANewPageAndItsStoredForm)
{
    COnePage page;
    EXPECT_EQ(page.m_rcPage.right, 620);
    EXPECT_EQ(page.m_rcPage.bottom, 360);
    EXPECT_EQ(page.m_crBack, 0xC0C0C0u);
    EXPECT_EQ(page.GetItemCount(), 0);
    EXPECT_EQ(page.m_nFlags, 0);
    EXPECT_EQ(page.m_nMode, 3);
    EXPECT_EQ(page.m_pView, nullptr);
    // StoredBytes writes just the page's contents, without the class entry that StoredObjectBytes
    // puts in front in the next test.
    EXPECT_EQ(StoredBytes(page), ArchiveBytes()
                                     .Str("")
                                     .I32(0)
                                     .I32(0)
                                     .I32(620)
                                     .I32(360)
                                     .Object("CObArray")
                                     .Count(0)
                                     .U8(0)
                                     .I32(0)
                                     .I32(0)
                                     .I32(0)
                                     .U32(0xC0C0C0)
                                     .I32(0)
                                     .Count(0)
                                     .Get());
}

TEST_F(OnePageTest, AFilledPageStoresAndReadsBackItsStoredFields)
{
    COnePage page;
    page.m_strName = "BOILER";
    page.m_nNumber = 12;
    // Every stored field gets a value that differs from its default and from its neighbours, so
    // two fields swapped in the stored order would show in the bytes.
    page.m_rcPage = {0, 0, 800, 600};
    page.m_nFlags = 0x19;
    page.m_nParamCount = 2;
    page.m_nTemplateValue = -4;
    page.m_crBack = 0x00FF8000;
    page.m_nDbId = 77;
    page.m_params.Add("PUMP");
    page.m_params.Add("V\xC3\xA9NT");
    // The mode, the open flag and the hit lists get values a new page doesn't have. If one of them
    // were stored, the byte comparison would fail, and the page read back would not show the
    // defaults checked at the end.
    page.m_nMode = 0x1F;
    page.m_bOpen = 1;
    page.m_hitItems.Add(0);
    page.m_hitObjects.Add(0xFFFFFFFF);
    auto* item = new COneItem;
    item->m_strName = "Pump";
    page.AddItem(item);
    page.AddItem(new CCaraGl);

    ArchiveBytes expected;
    expected.Object("COnePage").Str("BOILER").I32(0).I32(0).I32(800).I32(600).Object("CObArray").Count(2);
    expected.Object("COneItem")
        .Str("Pump")
        .U16(0)
        .U16(0)
        .U16(20)
        .U16(20)
        .I32(0)
        .I32(0)
        .I32(20)
        .I32(20)
        .U8(0)
        .Null();
    // A line is written like a plain item up to its null object array; the two 32-bit values after
    // that belong to the line alone.
    expected.Object("CCaraGl")
        .Str("Line")
        .U16(0)
        .U16(0)
        .U16(20)
        .U16(20)
        .I32(0)
        .I32(0)
        .I32(20)
        .I32(20)
        .U8(0)
        .Null();
    expected.U32(0x81000000).U32(0x00FFFFFF);
    // The page's own fields follow its items. Names are stored as the same UTF-8 bytes they have
    // in memory, so the accented letter takes two bytes both ways.
    expected.U8(0x19).I32(2).I32(-4).I32(12).U32(0x00FF8000).I32(77).Count(2).Str("PUMP").Str("V\xC3\xA9NT");
    EXPECT_EQ(StoredObjectBytes(&page), expected.Get());

    // Reading starts from the expected bytes rather than from freshly stored ones, so an error
    // made alike in storing and loading can't cancel itself out.
    std::unique_ptr<CObject> read(LoadObjectBytes(expected.Get()));
    auto* back = dynamic_cast<COnePage*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_strName, "BOILER");
    EXPECT_EQ(back->m_nNumber, 12);
    EXPECT_EQ(back->m_rcPage.right, 800);
    EXPECT_EQ(back->m_nFlags, 0x19);
    EXPECT_EQ(back->m_nParamCount, 2);
    EXPECT_EQ(back->m_nTemplateValue, -4);
    EXPECT_EQ(back->m_crBack, 0x00FF8000u);
    EXPECT_EQ(back->m_nDbId, 77);
    ASSERT_EQ(back->m_params.GetSize(), 2);
    EXPECT_EQ(back->m_params.GetAt(1), "V\xC3\xA9NT");
    ASSERT_EQ(back->GetItemCount(), 2);
    EXPECT_EQ(back->GetItem(0)->m_strName, "Pump");
    EXPECT_TRUE(back->GetItem(1)->IsLine());
    // Run-time fields are not stored.
    EXPECT_EQ(back->m_nMode, 3);
    EXPECT_EQ(back->m_bOpen, 0);
    EXPECT_EQ(back->m_hitItems.GetSize(), 0);
    EXPECT_EQ(back->m_runObjects.GetSize(), 0);
    // Loading a page with the stored number 12 raised the counter from 0 to 12, so later pages
    // without a number continue after it.
    EXPECT_EQ(GetPageNumberCounter(), 12);
}

TEST_F(OnePageTest, OlderTemplatePagesGetNumberedParameterNamesAndAGreyBackground)
{
    struct Case
    {
        int version;
        BYTE flags;
        LONG paramCount;
        // The number of names expected after loading, which differs from paramCount when the page
        // is no template or its version holds no count.
        int names;
    };
    // Names are generated only when the template flag is set and the count is above 0: flags 1 and
    // count 3 give "000" to "002", flags 0 give none. The 306 case gets none because OldPage
    // writes neither flags nor count before 307. The count of 1000 is the largest accepted and
    // still fits three digits, ending at "999".
    for (const Case c : {Case{311, 1, 3, 3}, Case{311, 0, 3, 0}, Case{311, 1, 0, 0}, Case{307, 1, 1000, 1000},
                         Case{306, 1, 3, 0}})
    {
        SCOPED_TRACE(c.version * 10 + c.flags);
        SetProjectFileVersion(c.version);
        COnePage page;
        // The page is filled beforehand to show that loading replaces old contents. These layouts
        // hold no background, so the loader has to set the grey itself, and "OLD" must not remain
        // in front of the generated names.
        page.m_crBack = 0x123456;
        page.m_params.Add("OLD");
        LoadBytes(page, OldPage(c.version, c.flags, c.paramCount));
        EXPECT_EQ(page.m_crBack, 0xC0C0C0u);
        EXPECT_EQ(page.m_rcPage.right, 640);
        ASSERT_EQ(page.m_params.GetSize(), c.names);
        if (c.names >= 3)
        {
            EXPECT_EQ(page.m_params.GetAt(0), "000");
            EXPECT_EQ(page.m_params.GetAt(2), "002");
        }
        if (c.names == 1000)
        {
            EXPECT_EQ(page.m_params.GetAt(999), "999");
        }
    }
}

TEST_F(OnePageTest, PageNumbersOfOlderFilesComeFromTheCounter)
{
    SetProjectFileVersion(336);
    SetPageNumberCounter(5);
    // The counter is raised first and then used: starting from 5, three loads give 6, 7 and 8.
    for (LONG expected : {6, 7, 8})
    {
        COnePage page;
        LoadBytes(page, ArchiveBytes().Raw(OldPage(336, 0, 0)).U32(0xC0C0C0).I32(0).Count(0).Get());
        EXPECT_EQ(page.m_nNumber, expected);
    }
    // From 337 on the number is stored and the counter only rises to it.
    SetProjectFileVersion(337);
    SetPageNumberCounter(0);
    // A lower number after a higher one shows that the counter keeps the maximum: 7 raises it from
    // 0 to 7, and 4 is kept by its page but leaves the counter at 7.
    for (LONG number : {7, 4})
    {
        COnePage page;
        LoadBytes(page, ArchiveBytes().Raw(OldPage(337, 0, 0, number)).U32(0xC0C0C0).I32(0).Count(0).Get());
        EXPECT_EQ(page.m_nNumber, number);
    }
    EXPECT_EQ(GetPageNumberCounter(), 7);
    // A recipe project entry starts the count anew.
    COneProject project;
    EXPECT_EQ(GetPageNumberCounter(), 0);
    // The counter is moved off 0 again so that the reset by the second constructor, the one taking
    // two strings, can be seen on its own.
    SetPageNumberCounter(3);
    COneProject named("A", "B");
    EXPECT_EQ(GetPageNumberCounter(), 0);
}

TEST_F(OnePageTest, PagesBefore250HaveA16BitRectangleAndBefore321NoDatabaseId)
{
    SetProjectFileVersion(249);
    COnePage old;
    // In this layout the page ends with the item array. The number 1 checked below comes from the
    // counter, which the fixture left at 0.
    LoadBytes(old, ArchiveBytes().Str("P").U16(0).U16(0).U16(500).U16(300).Object("CObArray").Count(0).Get());
    EXPECT_EQ(old.m_rcPage.right, 500);
    EXPECT_EQ(old.m_rcPage.bottom, 300);
    EXPECT_EQ(old.m_nNumber, 1);

    SetProjectFileVersion(320);
    COnePage page;
    // Version 320 has the background followed directly by the names, with no id between them. The
    // flags are 0 here and "X" is still read: from 312 on the names come from the file, whether or
    // not the page is a template.
    LoadBytes(page, ArchiveBytes().Raw(OldPage(320, 0, 1)).U32(0xFF).Count(1).Str("X").Get());
    EXPECT_EQ(page.m_crBack, 0xFFu);
    EXPECT_EQ(page.m_nDbId, 0);
    ASSERT_EQ(page.m_params.GetSize(), 1);
    EXPECT_EQ(page.m_params.GetAt(0), "X");
}

TEST_F(OnePageTest, CloneCopiesStoredFieldsAndItemsButNotTheRunTimeState)
{
    COnePage page;
    page.m_strName = "T";
    page.m_nNumber = 3;
    page.m_rcPage = {0, 0, 100, 50};
    page.m_nFlags = 1;
    page.m_nMode = 0x13;
    page.m_nParamCount = 1;
    page.m_nTemplateValue = 8;
    page.m_params.Add("A");
    page.m_crBack = 0xFF;
    page.m_nDbId = 4;
    page.m_bOpen = 1;
    page.m_hitItems.Add(1);
    page.m_hitObjects.Add(2);
    page.AddItem(new CCaraGl);
    std::unique_ptr<COnePage> copy(page.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_strName, "T");
    EXPECT_EQ(copy->m_nNumber, 3);
    EXPECT_EQ(copy->m_rcPage.bottom, 50);
    EXPECT_EQ(copy->m_nFlags, 1);
    // The mode is not stored in files, yet a copy takes it over, unlike the open flag and the hit
    // lists, which start empty again.
    EXPECT_EQ(copy->m_nMode, 0x13);
    EXPECT_EQ(copy->m_nParamCount, 1);
    EXPECT_EQ(copy->m_nTemplateValue, 8);
    ASSERT_EQ(copy->m_params.GetSize(), 1);
    EXPECT_EQ(copy->m_crBack, 0xFFu);
    EXPECT_EQ(copy->m_nDbId, 4);
    EXPECT_EQ(copy->m_bOpen, 0);
    EXPECT_EQ(copy->m_hitItems.GetSize(), 0);
    ASSERT_EQ(copy->GetItemCount(), 1);
    EXPECT_TRUE(copy->GetItem(0)->IsLine());
    // The items are copied as well, not shared, so changing or deleting one page leaves the
    // other's items alone.
    EXPECT_NE(copy->GetItem(0), page.GetItem(0));

    page.AddItem(new UncopyableItem);
    // One item that can't be copied makes the whole result null. A caller gets a complete page or
    // none, and has to check for null.
    EXPECT_EQ(page.Clone(), nullptr);
}

TEST_F(OnePageTest, DamagedPagesAreArchiveErrors)
{
    struct Case
    {
        const char* name;
        int version;
        Bytes bytes;
        int cause;
    };
    // Each case pins the cause as well as the failure. A page needs an item array, so a null one
    // is badIndex, and a stored object of another class is badClass. Parameter counts must lie in
    // 0 to 1000: 1000 loads in the test of generated names, while 1001 and negative counts are
    // refused, even with flags 0. Two announced names with only one present run into the end of
    // the file. The byte F8 can't occur in UTF-8.
    const Case cases[] = {
        {"no item array", 338, ArchiveBytes().Str("P").I32(0).I32(0).I32(1).I32(1).Null().Get(),
         CArchiveException::badIndex},
        {"a recipe where an item belongs", 338,
         ArchiveBytes()
             .Str("P")
             .I32(0)
             .I32(0)
             .I32(1)
             .I32(1)
             .Object("CObArray")
             .Count(1)
             .Object("COneSecGr")
             .Get(),
         CArchiveException::badClass},
        {"more parameters than the sheet allows", 311, OldPage(311, 1, 1001), CArchiveException::generic},
        {"a huge parameter count", 311, OldPage(311, 1, 0x7FFFFFFF), CArchiveException::generic},
        {"a negative parameter count", 311, OldPage(311, 1, -2), CArchiveException::generic},
        // Run start sizes template switches' lists by the count, whatever the page's version.
        {"a current page with a negative parameter count", 338,
         ArchiveBytes().Raw(OldPage(338, 0, -1)).U32(0).I32(0).Count(0).Get(), CArchiveException::generic},
        {"a current page with 1001 parameters", 338,
         ArchiveBytes().Raw(OldPage(338, 1, 1001)).U32(0).I32(0).Count(0).Get(), CArchiveException::generic},
        {"parameter names cut short", 338,
         ArchiveBytes().Raw(OldPage(338, 1, 2)).U32(0).I32(0).Count(2).Str("A").Get(),
         CArchiveException::endOfFile},
        {"a name that is not UTF-8", 338, ArchiveBytes().Str("\xF8").Get(), CArchiveException::generic},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetProjectFileVersion(c.version);
        COnePage page;
        try
        {
            // Reaching the next line means the damage went unnoticed. ADD_FAILURE records that
            // without leaving the loop, so the remaining cases still run.
            LoadBytes(page, c.bytes);
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
        // A failed load must leave the page with an item array, even when the file held a null
        // one, so that the page can still be used and destroyed.
        EXPECT_NE(page.m_pItems, nullptr);
    }
}

TEST_F(OnePageTest, ALibraryGroupIsItsNameAndItsItems)
{
    COneLib empty;
    // Unlike a page, a group starts without an item array and stores null for it; the array
    // appears with the first item added.
    EXPECT_EQ(empty.m_pItems, nullptr);
    EXPECT_EQ(StoredBytes(empty), ArchiveBytes().Str("").Null().Get());

    COneLib lib;
    lib.m_strName = "Valves";
    auto* item = new COneItem;
    item->m_strName = "V1";
    item->AddObject(new CKisRect);
    lib.AddItem(item);
    ArchiveBytes expected;
    expected.Object("COneLib").Str("Valves").Object("CObArray").Count(1);
    expected.Object("COneItem").Str("V1").U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(0);
    // An item that has objects stores them as an array in the place where the empty items of the
    // page test store null.
    expected.Object("CObArray").Count(1).Object("CKisRect");
    expected.U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(3);
    EXPECT_EQ(StoredObjectBytes(&lib), expected.Get());

    std::unique_ptr<CObject> read(LoadObjectBytes(expected.Get()));
    auto* back = dynamic_cast<COneLib*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_strName, "Valves");
    ASSERT_EQ(back->GetItemCount(), 1);
    EXPECT_EQ(back->GetItem(0)->GetObjectCount(), 1);

    // Loading into a group that already has items must drop its array. A null array is valid here,
    // whereas for a page it is an error.
    LoadBytes(*back, ArchiveBytes().Str("None").Null().Get());
    EXPECT_EQ(back->m_pItems, nullptr);
}

TEST_F(OnePageTest, OlderPageLayoutsGiveTheirFieldsByVersion)
{
    // A template page of each layout: 3 parameters, further number 9, page number 7,
    // background 0x123456, database id 5 and names A, B, C, as far as the layout holds them.
    struct Case
    {
        int version;
        BYTE flags;
        LONG params;
        LONG templateValue;
        LONG number;
        COLORREF background;
        LONG dbId;
        std::vector<std::string> names;
    };
    const std::vector<std::string> numbered = {"000", "001", "002"};
    const std::vector<std::string> stored = {"A", "B", "C"};
    // Each row adds what its version brought. 307 reads flags and count and generates names, 308
    // adds the further number 9, 312 takes background and names from the file, 321 adds the id 5,
    // and 337 takes the stored number 7 instead of the counter's 1. The rows 250, 305, 306, 311
    // and 336 sit beside a change and show that nothing moves too early.
    const Case cases[] = {
        {249, 0, 0, 0, 1, 0xC0C0C0, 0, {}},       {250, 0, 0, 0, 1, 0xC0C0C0, 0, {}},
        {305, 0, 0, 0, 1, 0xC0C0C0, 0, {}},       {306, 0, 0, 0, 1, 0xC0C0C0, 0, {}},
        {307, 1, 3, 0, 1, 0xC0C0C0, 0, numbered}, {308, 1, 3, 9, 1, 0xC0C0C0, 0, numbered},
        {311, 1, 3, 9, 1, 0xC0C0C0, 0, numbered}, {312, 1, 3, 9, 1, 0x123456, 0, stored},
        {321, 1, 3, 9, 1, 0x123456, 5, stored},   {336, 1, 3, 9, 1, 0x123456, 5, stored},
        {337, 1, 3, 9, 7, 0x123456, 5, stored},   {338, 1, 3, 9, 7, 0x123456, 5, stored},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SetProjectFileVersion(c.version);
        // Without this reset the second page lacking a stored number would get 2, and the expected
        // 1 would hold only for the first row.
        SetPageNumberCounter(0);
        ArchiveBytes bytes;
        bytes.Str("T");
        if (c.version < 250)
            bytes.U16(0).U16(0).U16(640).U16(480);
        else
            bytes.I32(0).I32(0).I32(640).I32(480);
        bytes.Object("CObArray").Count(0);
        if (c.version >= 307)
            bytes.U8(1).I32(3);
        if (c.version >= 308)
            bytes.I32(9);
        if (c.version >= 337)
            bytes.I32(7);
        // The order is fixed: background, then the id from 321 on, then the names. The id sits in
        // the middle, so reading it in a 312 file would swallow the start of the names.
        if (c.version >= 312)
        {
            bytes.U32(0x123456);
            if (c.version >= 321)
                bytes.I32(5);
            bytes.Count(3).Str("A").Str("B").Str("C");
        }
        COnePage page;
        LoadBytes(page, bytes.Get());
        EXPECT_EQ(page.m_strName, "T");
        EXPECT_EQ(page.m_rcPage.right, 640);
        EXPECT_EQ(page.m_rcPage.bottom, 480);
        EXPECT_EQ(page.m_nFlags, c.flags);
        EXPECT_EQ(page.m_nParamCount, c.params);
        EXPECT_EQ(page.m_nTemplateValue, c.templateValue);
        EXPECT_EQ(page.m_nNumber, c.number);
        EXPECT_EQ(page.m_crBack, c.background);
        EXPECT_EQ(page.m_nDbId, c.dbId);
        // Copied into a vector so that one comparison covers the count, the order and the text of
        // the names.
        std::vector<std::string> names;
        for (int i = 0; i < page.m_params.GetSize(); ++i)
            names.push_back(page.m_params.GetAt(i).GetString());
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(OnePageTest, ThePageTimeAndRunStateComeFromThePageOnlyWithItsOwnTimeBase)
{
    SetCurrentCycleTime(1000);
    SetRestorePhase(TRUE);
    COnePage page;
    // The page's own values differ from the global ones, 500 against 1000 and 0 against TRUE, so
    // each result shows which source was used.
    page.m_tOwnTime = 500;
    page.m_bOwnRun = 0;
    EXPECT_EQ(page.m_nMode, 3);
    EXPECT_EQ(page.GetPageTime(), 1000);
    EXPECT_EQ(page.GetRunStateFlag(), 1);
    SetRestorePhase(FALSE);
    EXPECT_EQ(page.GetRunStateFlag(), 0);

    // 0x13 is the default mode 3 with bit 0x10 added, and this bit switches both time and run
    // state to the page's own values. The restore phase is set to TRUE again, so the 0 that
    // follows can only come from m_bOwnRun.
    page.m_nMode = 0x13;
    SetRestorePhase(TRUE);
    EXPECT_EQ(page.GetPageTime(), 500);
    EXPECT_EQ(page.GetRunStateFlag(), 0);
    page.m_bOwnRun = 1;
    EXPECT_EQ(page.GetRunStateFlag(), 1);
}

TEST_F(OnePageTest, TemplatePagesAreFoundByTheirExactName)
{
    CObArray pages;
    auto add = [&pages](const char* name, BYTE flags) {
        auto* page = new COnePage;
        page->m_strName = name;
        page->m_nFlags = flags;
        pages.Add(page);
        return page;
    };
    // The first page has the right name but is no template and must be passed over. Of the two
    // templates with the same name, the earlier one in the array wins.
    add("MOTOR", 0);
    COnePage* first = add("MOTOR", COnePage::kTemplate);
    add("MOTOR", COnePage::kTemplate);
    COnePage* accented = add("V\xC3\x89NT", COnePage::kTemplate);
    EXPECT_EQ(FindTemplatePage(pages, "MOTOR"), first);
    EXPECT_EQ(FindTemplatePage(pages, "V\xC3\x89NT"), accented);
    // The comparison is exact: a different case or a trailing space finds nothing, and a null name
    // gives null instead of a crash.
    EXPECT_EQ(FindTemplatePage(pages, "motor"), nullptr);
    EXPECT_EQ(FindTemplatePage(pages, "MOTOR "), nullptr);
    EXPECT_EQ(FindTemplatePage(pages, nullptr), nullptr);
    // The array doesn't own its pages, so they are deleted one by one.
    for (int i = 0; i < pages.GetSize(); ++i)
        delete pages.GetAt(i);
}

TEST_F(OnePageTest, RunStopResetsTheObjectsOfPagesThatAreNoTemplates)
{
    PagesDocument document;
    struct Made
    {
        COnePage* page;
        COneItem* item;
        CountingObject* object;
    };
    std::vector<Made> made;
    // The order matters below: made[0] is the ordinary page and made[1] the template, both
    // otherwise set up alike.
    for (const BYTE flags : {BYTE{0}, COnePage::kTemplate})
    {
        auto* page = new COnePage;
        page->m_nFlags = flags;
        auto* item = new COneItem;
        item->m_nRunFlags = COneItem::kMarked | COneItem::kDynamic;
        auto* object = new CountingObject;
        object->m_bBlink = 1;
        object->m_bHidden = 1;
        object->m_nValidity = 0x01;
        item->AddObject(object);
        page->AddItem(item);
        // A line without objects of its own sits beside the filled item, so the reset also has to
        // cope with an item that has nothing to reset.
        page->AddItem(new CCaraGl);
        document.pages.Add(page);
        made.push_back({page, item, object});
    }
    // Without a document nothing happens; with one, its pages.
    ResetPageObjectStates();
    EXPECT_EQ(made[0].object->m_bBlink, 1);
    GraphicObjectLinks links;
    links.document = &document;
    // Makes the document reachable for ResetPageObjectStates, which takes no arguments. The scope
    // is declared after the document and so ends before it, leaving no link to a destroyed
    // document.
    const CScopedGraphicObjectLinks scope(links);
    ResetPageObjectStates();

    // Only the marked flag is cleared; the dynamic flag has to survive the run stop.
    EXPECT_EQ(made[0].item->m_nRunFlags, COneItem::kDynamic);
    EXPECT_EQ(made[0].object->m_bBlink, 0);
    EXPECT_EQ(made[0].object->m_bHidden, 0);
    // The reset adds bit 0x80 and keeps the rest: 0x01 becomes 0x81.
    EXPECT_EQ(made[0].object->m_nValidity, 0x81);
    EXPECT_EQ(made[0].object->invalidations, 1);
    // The template page keeps its states.
    EXPECT_EQ(made[1].item->m_nRunFlags, COneItem::kMarked | COneItem::kDynamic);
    EXPECT_EQ(made[1].object->m_bBlink, 1);
    EXPECT_EQ(made[1].object->m_bHidden, 1);
    EXPECT_EQ(made[1].object->m_nValidity, 0x01);
    EXPECT_EQ(made[1].object->invalidations, 0);
    for (const Made& m : made)
        delete m.page;
}
