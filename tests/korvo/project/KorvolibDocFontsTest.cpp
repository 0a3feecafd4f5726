// The numbering of fonts and bitmaps: equal fonts share a number and a slot, numbers a file
// does not provide become absent, the slots a graphic library uses survive a purge, and a
// project's font and bitmap tables travel through its file.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/Path.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace docfonts_test
{
// A graphic object with two font numbers and one bitmap number.
class CTestShape : public CKisRect
{
    DECLARE_SERIAL(CTestShape)
public:
    WORD m_fonts[2] = {};
    WORD m_bitmap = 0;
    int GetFontCount() const override { return 2; }
    int GetBitmapCount() const override { return 1; }
    WORD GetFont(int i) const override { return m_fonts[i]; }
    void SetFont(int i, WORD n) override { m_fonts[i] = n; }
    WORD GetBitmap(int) const override { return m_bitmap; }
    void SetBitmap(int, WORD n) override { m_bitmap = n; }
    void Serialize(CArchive& ar) override
    {
        CKisRect::Serialize(ar);
        if (ar.IsStoring())
            ar << m_fonts[0] << m_fonts[1] << m_bitmap;
        else
            ar >> m_fonts[0] >> m_fonts[1] >> m_bitmap;
    }
};
IMPLEMENT_SERIAL(CTestShape, CKisRect, 0)

// A graphic object of an older kind that stores its font inline (its face and height): read,
// it registers the font with the document being read and keeps the number it gets.
class CInlineFontShape : public CKisRect
{
    DECLARE_SERIAL(CInlineFontShape)
public:
    WORD m_font = 0;
    CString m_face;
    LONG m_height = 0;
    int GetFontCount() const override { return 1; }
    WORD GetFont(int) const override { return m_font; }
    void SetFont(int, WORD n) override { m_font = n; }
    void Serialize(CArchive& ar) override
    {
        CKisRect::Serialize(ar);
        if (ar.IsStoring())
        {
            ar << m_face << m_height;
            return;
        }
        ar >> m_face >> m_height;
        LOGFONT font;
        SetDefaultLogFont(&font);
        std::strcpy(font.lfFaceName, m_face);
        font.lfHeight = m_height;
        m_font = static_cast<WORD>(AddDocFont(font));
    }
};
IMPLEMENT_SERIAL(CInlineFontShape, CKisRect, 0)

class LibraryFrame : public ProjectFrameLink
{
public:
    void GetOpenLibraryGroups(std::vector<COneLib*>& groups) override
    {
        for (auto& group : libraries)
            groups.push_back(group.get());
    }
    int ShowMessage(const char* text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    std::vector<std::unique_ptr<COneLib>> libraries;
    std::vector<std::string> messages;
};

LOGFONT Font(const char* face, LONG height)
{
    LOGFONT font;
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, face);
    font.lfHeight = height;
    return font;
}

CTestShape* AddShape(COneItem& item, WORD font0, WORD font1, WORD bitmap)
{
    auto* shape = new CTestShape;
    shape->m_fonts[0] = font0;
    shape->m_fonts[1] = font1;
    shape->m_bitmap = bitmap;
    item.AddObject(shape);
    return shape;
}

struct KorvolibDocFontsTest : ::testing::Test
{
    std::string folder = korvo::test::NewTestFolder();
    CFontBitmapTables tables;
    LibraryFrame frame;
    CSeam<CFontBitmapTables>::CScoped tablesInstalled{&tables};
    CSeam<ProjectFrameLink>::CScoped frameInstalled{&frame};

    KorvolibDocFontsTest() { tables.AddDefaultFontAndBitmap(); }
    CString PathOf(const std::string& name) const { return SystemPath(folder + "/" + name); }
};

TEST_F(KorvolibDocFontsTest, PastedObjectsWithEqualFontsShareOneSlot)
{
    CKorvolibDoc doc;
    const int first = doc.AddLoadedFont(Font("Arial", -13));
    const int again = doc.AddLoadedFont(Font("Arial", -13));
    const int other = doc.AddLoadedFont(Font("Arial", -20));
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    const int bitmap = doc.AddLoadedBitmap("\\img\\a.bmp");
    EXPECT_EQ(doc.AddLoadedBitmap("\\img\\a.bmp"), bitmap);
    EXPECT_NE(doc.AddLoadedBitmap("\\img\\A.bmp"), bitmap); // names compare exactly

    CObArray groups;
    auto* group = new COneItem;
    groups.Add(group);
    CTestShape* a =
        AddShape(*group, static_cast<WORD>(first), static_cast<WORD>(other), static_cast<WORD>(bitmap));
    CTestShape* b = AddShape(*group, static_cast<WORD>(again), 7, 9); // 7 and 9: numbers no list gave
    doc.RemapPageFontsAndBitmaps(groups);

    EXPECT_EQ(a->m_fonts[0], b->m_fonts[0]);
    EXPECT_NE(a->m_fonts[0], a->m_fonts[1]);
    EXPECT_STREQ(tables.GetFontLog(a->m_fonts[0])->lfFaceName, "Arial");
    EXPECT_EQ(tables.GetBitmapName(a->m_bitmap), "\\img\\a.bmp");
    EXPECT_EQ(b->m_fonts[1], CProjectContent::kAbsentNumber);
    EXPECT_EQ(b->m_bitmap, CProjectContent::kAbsentNumber);
    EXPECT_TRUE(doc.Content().m_loadedFonts.empty()); // the lists are cleared
    EXPECT_EQ(doc.Content().m_fontIndexMap.GetSize(), 0);
    delete group;
}

TEST_F(KorvolibDocFontsTest, APurgeInTheMiddleOfAPasteKeepsTheFontsAlreadyNumbered)
{
    CKorvolibDoc doc;
    // More fonts than the table adds before it purges: each must keep a slot of its own.
    std::vector<int> numbers;
    for (int i = 0; i < 2 * CFontBitmapTables::kFontsBeforePurge + 3; ++i)
        numbers.push_back(doc.AddLoadedFont(Font("Face", -10 - i)));
    const CProjectContent& c = doc.Content();
    std::set<WORD> slots;
    for (std::size_t i = 0; i < numbers.size(); ++i)
    {
        SCOPED_TRACE(i);
        const WORD slot = c.m_fontIndexMap[numbers[i]];
        ASSERT_NE(tables.GetFontLog(slot), nullptr);
        EXPECT_EQ(tables.GetFontLog(slot)->lfHeight, -10 - static_cast<LONG>(i));
        slots.insert(slot);
    }
    EXPECT_EQ(slots.size(), numbers.size());
}

TEST_F(KorvolibDocFontsTest, PurgeKeepsWhatPagesAndLibrariesUseAndDropsTheRest)
{
    CKorvolibDoc doc;
    const int pageFont = tables.AddFont(Font("Courier", -11));
    const int unusedFont = tables.AddFont(Font("Times", -11));
    const int pageBitmap = tables.AddBitmap("\\img\\page.bmp");
    const int libraryBitmap = tables.AddBitmap("\\img\\lib.bmp");
    const int unusedBitmap = tables.AddBitmap("\\img\\none.bmp");

    auto* item = new COneItem;
    AddShape(*item, static_cast<WORD>(pageFont), 0, static_cast<WORD>(pageBitmap));
    doc.Content().GetPage(0)->AddItem(item);
    auto library = std::make_unique<COneLib>();
    auto* libraryItem = new COneItem;
    AddShape(*libraryItem, 0, 0, static_cast<WORD>(libraryBitmap));
    library->AddItem(libraryItem);
    frame.libraries.push_back(std::move(library));

    doc.PurgeFontsAndBitmaps(true, true, false, false);
    EXPECT_TRUE(tables.IsFontUsed(0));
    EXPECT_TRUE(tables.IsFontUsed(pageFont));
    EXPECT_FALSE(tables.IsFontUsed(unusedFont));
    EXPECT_EQ(tables.GetFontLog(unusedFont), nullptr);
    EXPECT_TRUE(tables.IsBitmapUsed(0));
    EXPECT_EQ(tables.GetBitmapName(pageBitmap), "\\img\\page.bmp");
    EXPECT_EQ(tables.GetBitmapName(libraryBitmap), "\\img\\lib.bmp"); // only a library uses it
    EXPECT_FALSE(tables.IsBitmapUsed(unusedBitmap));
    EXPECT_EQ(tables.GetBitmapName(unusedBitmap), "");

    // With none of the three switches nothing changes.
    tables.SetFontUsed(pageFont, FALSE);
    doc.PurgeFontsAndBitmaps(false, false, false, true);
    EXPECT_FALSE(tables.IsFontUsed(pageFont));
}

TEST_F(KorvolibDocFontsTest, FontsAndBitmapsTravelThroughTheProjectFile)
{
    const CString path = PathOf("F.KPR");
    {
        // A new project drops the slots no page uses: the fonts come after it.
        CKorvolibDoc doc;
        const int courier = tables.AddFont(Font("Courier", -11));
        tables.AddFont(Font("Unused", -9));
        const int bitmap = tables.AddBitmap("\\img\\page.bmp");
        auto* item = new COneItem;
        AddShape(*item, static_cast<WORD>(courier), 0, static_cast<WORD>(bitmap));
        doc.Content().GetPage(0)->AddItem(item);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    // Three font slots (default, Courier, unused) and two bitmap slots: the unused font slot
    // is stored absent.
    ASSERT_EQ(tables.GetFontCount(), 3);

    // A fresh table, as in another run of the program, where the numbers differ.
    CFontBitmapTables fresh;
    fresh.AddDefaultFontAndBitmap();
    fresh.AddFont(Font("Other", -30));
    const CSeam<CFontBitmapTables>::CScoped freshInstalled(&fresh);
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << (frame.messages.empty() ? "" : frame.messages[0]);
    auto* shape = static_cast<CTestShape*>(doc.Content().GetPage(0)->GetItem(0)->GetObject(0));
    ASSERT_NE(fresh.GetFontLog(shape->m_fonts[0]), nullptr);
    EXPECT_STREQ(fresh.GetFontLog(shape->m_fonts[0])->lfFaceName, "Courier");
    EXPECT_EQ(shape->m_fonts[1], 0); // slot 0 stays slot 0
    EXPECT_EQ(fresh.GetBitmapName(shape->m_bitmap), "\\img\\page.bmp");
    // "Other" was used by nothing: the purge after the read dropped it.
    for (int i = 0; i < fresh.GetFontCount(); ++i)
    {
        if (const LOGFONT* log = fresh.GetFontLog(i))
        {
            EXPECT_STRNE(log->lfFaceName, "Other");
        }
    }
}
// Reading a project lays a group of one object out at that object's design size, at the scale
// the group was sized to in the editor: the group's rectangle (hit tests, the selection frame)
// and its object's drawn rectangle agree again after the read.
TEST_F(KorvolibDocFontsTest, AGroupOfOneObjectReadsBackAtItsObjectsDesignSizeAndItsOwnScale)
{
    struct Case
    {
        const char* what;
        RECT design;       // the group's design rectangle (page units)
        RECT objectDesign; // its object's design size
        RECT sizedTo;      // the group's rectangle, as the editor sized it (SetRect)
        int objects;
        RECT readBack; // the group's rectangle after the read
    };
    const Case cases[] = {
        {"sized by half again", {10, 20, 110, 70}, {0, 0, 100, 50}, {10, 20, 160, 95}, 1, {10, 20, 160, 95}},
        {"never sized: the object's design size",
         {200, 20, 300, 70},
         {0, 0, 120, 40},
         {200, 20, 300, 70},
         1,
         {200, 20, 320, 60}},
        {"sized twice as large: the object's design size doubled",
         {10, 200, 110, 250},
         {0, 0, 120, 40},
         {10, 200, 210, 300},
         1,
         {10, 200, 250, 280}},
        {"narrowed", {300, 200, 400, 250}, {0, 0, 100, 50}, {300, 200, 340, 250}, 1, {300, 200, 340, 250}},
        {"two objects: left as stored",
         {500, 20, 600, 70},
         {0, 0, 100, 50},
         {500, 20, 650, 95},
         2,
         {500, 20, 650, 95}},
    };
    const CString path = PathOf("S.KPR");
    std::vector<RECT> objectRects;
    {
        CKorvolibDoc doc;
        for (const Case& c : cases)
        {
            auto* item = new COneItem;
            item->m_rcDesign = MakeDesignRect(c.design);
            item->m_rect = c.design;
            for (int i = 0; i < c.objects; ++i)
                AddShape(*item, 0, 0, 0)->SetRect(c.objectDesign);
            item->SetRect(c.sizedTo);
            objectRects.push_back(*item->GetObject(0)->GetRect());
            doc.Content().GetPage(0)->AddItem(item);
        }
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << (frame.messages.empty() ? "" : frame.messages[0]);
    COnePage* page = doc.Content().GetPage(0);
    ASSERT_EQ(page->GetItemCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < page->GetItemCount(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        COneItem* item = page->GetItem(i);
        const RECT r = *item->GetRect();
        EXPECT_EQ(r.left, c.readBack.left);
        EXPECT_EQ(r.top, c.readBack.top);
        EXPECT_EQ(r.right, c.readBack.right);
        EXPECT_EQ(r.bottom, c.readBack.bottom);
        EXPECT_TRUE(item->HitTest(r.right, r.bottom));
        EXPECT_FALSE(item->HitTest(r.right + 1, r.bottom));
        // The object keeps what it was laid out to; a group that was sized covers it exactly.
        const RECT o = *item->GetObject(0)->GetRect();
        EXPECT_EQ(o.right, objectRects[i].right);
        EXPECT_EQ(o.bottom, objectRects[i].bottom);
        if (c.design.right - c.design.left == c.objectDesign.right)
        {
            EXPECT_EQ(o.right - o.left, r.right - r.left);
            EXPECT_EQ(o.bottom - o.top, r.bottom - r.top);
        }
        if (c.objects == 1)
        {
            const DESIGNRECT* design = item->GetDesignRect();
            EXPECT_EQ(design->left, c.design.left);
            EXPECT_EQ(design->right - design->left, c.objectDesign.right);
            EXPECT_EQ(design->bottom - design->top, c.objectDesign.bottom);
        }
    }
}

TEST_F(KorvolibDocFontsTest, BitmapNamesFollowTheProjectFolderUnderTheLowerCaseHeader)
{
    ASSERT_EQ(::mkdir((folder + "/p").c_str(), 0700), 0);
    {
        CKorvolibDoc doc;
        doc.Content().m_relativePaths = TRUE;
        const int bitmap = tables.AddBitmap(PathOf("p/img/pic.bmp"));
        auto* item = new COneItem;
        AddShape(*item, 0, 0, static_cast<WORD>(bitmap));
        doc.Content().GetPage(0)->AddItem(item);
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("p/R.KPR")));
    }
    const std::vector<unsigned char> bytes = korvo::test::ReadBytes(folder + "/p/R.KPR");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(std::string("\x0B") + "img\\pic.bmp"), std::string::npos); // stored relative
    EXPECT_EQ(text.find(folder), std::string::npos);

    ASSERT_EQ(::rename((folder + "/p").c_str(), (folder + "/q").c_str()), 0);
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathOf("q/R.KPR")));
    auto* shape = static_cast<CTestShape*>(doc.Content().GetPage(0)->GetItem(0)->GetObject(0));
    EXPECT_EQ(tables.GetBitmapName(shape->m_bitmap), PathOf("q/img/pic.bmp"));
}

TEST_F(KorvolibDocFontsTest, SlotsNotInUseAreStoredAbsentAndStillCounted)
{
    tables.AddFont(Font("A", -9));
    tables.AddFont(Font("B", -9));
    CKorvolibDoc doc; // drops both: no page uses them
    ASSERT_EQ(tables.GetFontCount(), 3);
    ASSERT_TRUE(doc.OnSaveDocument(PathOf("N.KPR")));
    std::vector<unsigned char> bytes = korvo::test::ReadBytes(folder + "/N.KPR");
    // The page-count block: seed, 20 scrambled bytes, their sum.
    const unsigned short seed = static_cast<unsigned short>(bytes[7] | (bytes[8] << 8));
    std::vector<unsigned char> plain(bytes.begin() + 9, bytes.begin() + 29);
    unsigned x = seed;
    for (unsigned char& b : plain)
    {
        x = x * 214013u + 2531011u;
        b = static_cast<unsigned char>(b ^ (((x >> 16) & 0x7FFF) / 128));
    }
    EXPECT_EQ(plain[8], 1);  // bitmap slots
    EXPECT_EQ(plain[12], 3); // font slots
    EXPECT_EQ(plain[16], 1); // pages
    // The font table follows the header, the block, two empty paths, the saved-value words,
    // the empty event array (16 bytes), eight empty collections and the event group names
    // (none in this test's main window).
    const std::size_t fonts = 7 + 26 + 2 + 8 + 16 + 16 + 2;
    EXPECT_EQ(bytes[fonts], 1); // slot 0, always in use
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[fonts + 1 + 28])), "System");
    EXPECT_EQ(bytes[fonts + 61], 0);
    EXPECT_EQ(bytes[fonts + 62], 0);
    EXPECT_EQ(bytes[fonts + 63], 1); // bitmap slot 0: the empty name
    EXPECT_EQ(bytes[fonts + 64], 0);
}
TEST_F(KorvolibDocFontsTest, AFontAnObjectFindsInTheFileIsNumberedInTheListsOfTheFileBeingRead)
{
    const CString path = PathOf("I.KPR");
    {
        CKorvolibDoc doc;
        const int courier = tables.AddFont(Font("Courier", -11));
        auto* item = new COneItem;
        AddShape(*item, static_cast<WORD>(courier), 0, 0);
        auto* inline_ = new CInlineFontShape;
        inline_->m_face = "Inline";
        inline_->m_height = -17;
        item->AddObject(inline_);
        doc.Content().GetPage(0)->AddItem(item);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    CKorvolibDoc doc;
    // Objects reach the document that reads them, also while another one is the current one;
    // after the read it is the current one.
    CKorvolibDoc other;
    EXPECT_EQ(CSeam<CObjectDocumentLink>::Get(), &other);
    ASSERT_TRUE(doc.OnOpenDocument(path)) << (frame.messages.empty() ? "" : frame.messages[0]);
    EXPECT_EQ(CSeam<CObjectDocumentLink>::Get(), &doc);
    COneItem* item = doc.Content().GetPage(0)->GetItem(0);
    auto* shape = static_cast<CTestShape*>(item->GetObject(0));
    auto* inline_ = static_cast<CInlineFontShape*>(item->GetObject(1));
    ASSERT_NE(tables.GetFontLog(shape->m_fonts[0]), nullptr);
    EXPECT_STREQ(tables.GetFontLog(shape->m_fonts[0])->lfFaceName, "Courier");
    ASSERT_NE(tables.GetFontLog(inline_->m_font), nullptr);
    EXPECT_STREQ(tables.GetFontLog(inline_->m_font)->lfFaceName, "Inline");
    EXPECT_EQ(tables.GetFontLog(inline_->m_font)->lfHeight, -17);
    EXPECT_TRUE(doc.Content().m_loadedFonts.empty());
}

TEST_F(KorvolibDocFontsTest, TheDocumentGivesObjectsItsPagesAndFindsTemplatePagesByName)
{
    CKorvolibDoc doc;
    EXPECT_EQ(GetDocPages(), &doc.Content().m_pages);
    auto add = [&doc](const char* name, BYTE flags, LONG params) {
        auto* page = new COnePage;
        page->m_strName = name;
        page->m_nFlags = flags;
        page->m_nParamCount = params;
        doc.Content().m_pages.Add(page);
        return page;
    };
    add("MOTOR", 0, 9)->m_params.Add("NOT A TEMPLATE");
    add("MOTOR", COnePage::kTemplate, 3)->m_params.Add("SPEED");
    add("VALVE", COnePage::kTemplate, 0);
    EXPECT_EQ(doc.FindTemplateParamCount("MOTOR"), 3);
    EXPECT_EQ(doc.FindTemplateParamCount("VALVE"), 0);
    EXPECT_EQ(doc.FindTemplateParamCount("PUMP"), -1);
    // The template's parameter names, for the template switch's join lines.
    CStringArray names;
    names.Add("stale");
    EXPECT_TRUE(GetDocTemplateParamNames("MOTOR", names));
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names.GetAt(0), "SPEED");
    EXPECT_TRUE(GetDocTemplateParamNames("VALVE", names));
    EXPECT_EQ(names.GetSize(), 0);
    names.Add("stale");
    EXPECT_FALSE(GetDocTemplateParamNames("PUMP", names));
    EXPECT_EQ(names.GetSize(), 0);
    // When the document goes, objects no longer reach it.
    {
        CKorvolibDoc second;
        EXPECT_EQ(CSeam<CObjectDocumentLink>::Get(), &second);
    }
    EXPECT_EQ(CSeam<CObjectDocumentLink>::Get(), nullptr);
}

} // namespace docfonts_test
