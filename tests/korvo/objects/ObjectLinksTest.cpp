// What objects reach of the program: the free functions answer from the installed
// application and document, and neutrally while a side is missing.
#include "korvo/objects/ObjectLinks.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Array.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Runs the free functions twice: once with no links installed, where each call must give its
// fallback, and once with a stub application and document installed through a scope object. The
// stubs answer with recognisable values or with addresses of their own members, so a result shows
// which side it came from. The application stub owns real font and bitmap tables, so slot numbers
// come from the table code, while the document stub just records names.
class ObjectLinksTest : public testing::Test
{};

// The region starts null and is pointed at a test's own CRgn. The stub does not own it, so that
// region has to outlive its use here.
class Application : public CObjectApplicationLink
{
public:
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return &memory; }
    CRgn* GetPaintClipRegion() override { return region; }
    CFontBitmapTables tables;
    CDC memory;
    CRgn* region = nullptr;
};

// A document that records what it was asked.
class Document : public CObjectDocumentLink
{
public:
    int AddLoadedFont(const LOGFONT& font) override
    {
        fonts.push_back(font.lfFaceName);
        // The size is taken after the push, so the first font gives 1 + 10 = 11. Bitmaps start at
        // 21, which keeps the two kinds of number apart.
        return static_cast<int>(fonts.size()) + 10;
    }
    int AddLoadedBitmap(const char* name) override
    {
        bitmaps.push_back(name);
        return static_cast<int>(bitmaps.size()) + 20;
    }
    CObArray* GetDocumentPages() override { return &pages; }
    int FindTemplateParamCount(const char*) override { return -1; }
    BOOL IsProjectChangeAllowed() override { return allowed; }
    std::vector<std::string> fonts;
    std::vector<std::string> bitmaps;
    CObArray pages;
    // FALSE is the opposite of the answer given without a document, so a FALSE result can only
    // have come from this object.
    BOOL allowed = FALSE;
};

LOGFONT Font(const char* face)
{
    LOGFONT font;
    SetDefaultLogFont(&font);
    // The face has to fit lfFaceName, which holds 32 characters with the terminator.
    std::strcpy(font.lfFaceName, face);
    return font;
}
} // namespace

TEST_F(ObjectLinksTest, WithoutLinksTheFunctionsAnswerNeutrally)
{
    const LOGFONT font = Font("Arial");
    EXPECT_EQ(GetAppBitmap(0), nullptr);
    EXPECT_EQ(GetAppFont(0), nullptr);
    EXPECT_EQ(GetAppLogFont(0), nullptr);
    EXPECT_TRUE(GetAppBitmapName(0).IsEmpty());
    EXPECT_EQ(AddAppFont(font), 0);
    EXPECT_EQ(PurgeAndAddAppFont(font), 0);
    EXPECT_EQ(AddAppBitmap("a.bmp"), 0);
    EXPECT_EQ(AddDocFont(font), 0);
    EXPECT_EQ(AddDocBitmap("a.bmp"), 0);
    EXPECT_EQ(GetDocPages(), nullptr);
    EXPECT_EQ(GetMemoryDC(), nullptr);
    EXPECT_EQ(GetPaintClipRegion(), nullptr);
    EXPECT_TRUE(IsProjectChangeAllowed());
}

TEST_F(ObjectLinksTest, TheFunctionsReachTheApplicationsTablesAndTheOpenDocument)
{
    Application application;
    Document document;
    CRgn region;
    application.region = &region;
    GraphicObjectLinks links;
    links.application = &application;
    links.document = &document;
    // Declared after the application, document and region, so it is destroyed before them.
    const CScopedGraphicObjectLinks scope(links);

    const LOGFONT arial = Font("Arial");
    const int slot = AddAppFont(arial);
    // Adding an equal font again must return the existing slot, with or without the purge.
    EXPECT_EQ(AddAppFont(arial), slot);
    EXPECT_EQ(PurgeAndAddAppFont(arial), slot);
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(GetAppLogFont(slot), nullptr);
    EXPECT_STREQ(GetAppLogFont(slot)->lfFaceName, "Arial");
    EXPECT_EQ(GetAppFont(slot), application.tables.GetFont(slot));
    const int bitmap = AddAppBitmap("");
    EXPECT_EQ(GetAppBitmap(bitmap), nullptr); // a slot without a bitmap
    EXPECT_TRUE(GetAppBitmapName(bitmap).IsEmpty());
    // An index beyond the slots in use gives null.
    EXPECT_EQ(GetAppBitmap(99), nullptr);

    EXPECT_EQ(AddDocFont(Font("Courier")), 11);
    EXPECT_EQ(AddDocBitmap("valve.bmp"), 21);
    EXPECT_EQ(document.fonts, std::vector<std::string>{"Courier"});
    EXPECT_EQ(document.bitmaps, std::vector<std::string>{"valve.bmp"});
    EXPECT_EQ(GetDocPages(), &document.pages);
    EXPECT_FALSE(IsProjectChangeAllowed());
    EXPECT_EQ(GetMemoryDC(), &application.memory);
    EXPECT_EQ(GetPaintClipRegion(), &region);
}
