// The page editor's clipboard: the stored form of copied items (golden bytes), pasting at the
// pointer with its fonts and bitmaps, older and newer format versions, damaged data, cut, and
// the commands' enable rules.
#include "korvo/objects/SetValue.h"
#include "korvo/util/FileVersions.h"
#include "lang/Resource.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/korvo/screens/EditorFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ChildProcess.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

// An object that cannot be stored: the archive fails on it.
class CUnstorableShape : public CKisRect
{
    DECLARE_SERIAL(CUnstorableShape)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        CKisRect::Serialize(ar);
    }
};
IMPLEMENT_SERIAL(CUnstorableShape, CKisRect, 0)

namespace page_view_test
{
namespace
{
using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

void PutLogFont(ArchiveBytes& bytes, const LOGFONT& font)
{
    bytes.I32(font.lfHeight)
        .I32(font.lfWidth)
        .I32(font.lfEscapement)
        .I32(font.lfOrientation)
        .I32(font.lfWeight);
    bytes.U8(font.lfItalic).U8(font.lfUnderline).U8(font.lfStrikeOut).U8(font.lfCharSet);
    bytes.U8(font.lfOutPrecision).U8(font.lfClipPrecision).U8(font.lfQuality).U8(font.lfPitchAndFamily);
    bytes.Raw(Bytes(font.lfFaceName, font.lfFaceName + LF_FACESIZE));
}

// The 50-byte record of older versions: 16-bit height, width, escapement, orientation, weight.
void PutOldLogFont(ArchiveBytes& bytes, const LOGFONT& font)
{
    bytes.U16(static_cast<unsigned>(font.lfHeight) & 0xFFFF).U16(0).U16(0).U16(0).U16(400);
    bytes.U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
    bytes.Raw(Bytes(font.lfFaceName, font.lfFaceName + LF_FACESIZE));
}

LOGFONT FaceFont(const char* face, LONG height)
{
    LOGFONT font{};
    SetDefaultLogFont(&font);
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    font.lfHeight = height;
    return font;
}

class KorvolibViewClipboardTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        frameLink.partPageFormat = ::RegisterClipboardFormat("KORVO - Part Page");
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            messages.push_back(request.helpId);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        EditorTest::TearDown();
    }

    Bytes ClipboardBytes(CKorvolibView* view)
    {
        Bytes bytes;
        if (!::OpenClipboard(view->m_hWnd))
            return bytes;
        if (HANDLE data = ::GetClipboardData(frameLink.partPageFormat))
        {
            const auto* p = static_cast<const BYTE*>(::GlobalLock(data));
            bytes.assign(p, p + ::GlobalSize(data));
            ::GlobalUnlock(data);
        }
        ::CloseClipboard();
        return bytes;
    }

    void PutOnClipboard(CKorvolibView* view, const Bytes& bytes)
    {
        ASSERT_TRUE(::OpenClipboard(view->m_hWnd));
        ::EmptyClipboard();
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
        std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
        ::GlobalUnlock(block);
        ASSERT_NE(::SetClipboardData(frameLink.partPageFormat, block), nullptr);
        ::CloseClipboard();
    }

    // A set-value button item using font `font` and bitmap `bitmap` of the tables.
    static COneItem* MakeButtonItem(RECT rect, WORD font, WORD bitmap)
    {
        auto* item = new COneItem;
        item->m_strName = "Pump";
        item->m_rcDesign = DESIGNRECT{0, 0, static_cast<short>(rect.right - rect.left),
                                      static_cast<short>(rect.bottom - rect.top)};
        item->m_rect = rect;
        auto* button = new CSetValue;
        button->SetRect(RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top});
        button->m_caption = "Start";
        button->m_nFont = font;
        button->m_nBitmap = bitmap;
        item->AddObject(button);
        return item;
    }

    // Whether the application's font table holds a font of the face.
    bool TableHasFace(const char* face)
    {
        for (int i = 0; i < application.tables.GetFontCount(); ++i)
        {
            const LOGFONT* font = application.tables.GetFontLog(i);
            if (font && std::strcmp(font->lfFaceName, face) == 0)
                return true;
        }
        return false;
    }

    korvo::test::ObjectApplication application{&doc};
    std::vector<UINT> messages;
};
} // namespace

// Copied bytes: version 338, reserved 0, every font slot with its use flag and LOGFONT, every
// bitmap slot with its flag and name, then the array of the selected items.
TEST_F(KorvolibViewClipboardTest, ACopiedButtonWithOneFontAndOneBitmapInItsStoredForm)
{
    const std::string folder = korvo::test::NewTestFolder();
    const CString stripes = korvo::test::WriteBitmap(folder, "stripes.bmp", 8, 4, [](int, int) { return 0; });
    const WORD font = static_cast<WORD>(application.AddFont("Arial", -14));
    const WORD bitmap = static_cast<WORD>(application.tables.AddBitmap(stripes));
    ASSERT_EQ(font, 1);
    ASSERT_EQ(bitmap, 1);
    COnePage* page = doc.AddPage("Flows");
    page->AddItem(MakeButtonItem(RECT{20, 20, 100, 50}, font, bitmap));
    CKorvolibView* view = OpenLast();
    ASSERT_NE(view, nullptr);
    Select(view, {0});
    ASSERT_EQ(Update(view, ID_EDIT_COPY).enabled, TRUE);
    Command(view, ID_EDIT_COPY);

    ArchiveBytes expected;
    expected.U16(338).U16(0).U16(2);
    expected.U8(1);
    PutLogFont(expected, *application.tables.GetFontLog(0));
    expected.U8(1);
    PutLogFont(expected, *application.tables.GetFontLog(1));
    expected.U16(2).U8(1).Str("").U8(1).Str(std::string(stripes));
    expected.Object("CObArray").Count(1).Object("COneItem").Str("Pump");
    const Bytes& want = expected.Get();
    const Bytes got = ClipboardBytes(view);
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(want.size())), want);
    EXPECT_TRUE(messages.empty());
}

// Copy and paste on one page: the copies come at the pointer, selected, on top; their fonts and
// bitmaps are the application's slots again; undo takes them away.
TEST_F(KorvolibViewClipboardTest, CopiesPasteAtThePointerSelectedOnTopAndUndoRemovesThem)
{
    const WORD font = static_cast<WORD>(application.AddFont("DejaVu Sans", -12));
    COnePage* page = doc.AddPage("Flows");
    page->AddItem(MakeButtonItem(RECT{20, 20, 100, 50}, font, 0));
    page->AddItem(MakeStoredItem(RECT{120, 20, 140, 60}, "Valve"));
    CKorvolibView* view = OpenLast();
    ASSERT_NE(view, nullptr);
    Select(view, {1, 0});
    Command(view, ID_EDIT_COPY);
    view->SetCursorClientPos(POINT{200, 150});
    POINT pointer{};
    view->GetCursorClientPos(&pointer);
    if (pointer.x != 200 || pointer.y != 150)
        GTEST_SKIP() << "the platform cannot place the pointer";

    doc.SetModifiedFlag(FALSE);
    frameLink.pagesChanged = FALSE;
    view->m_nMode = CKorvolibView::kModeIdle;
    view->m_selItems.RemoveAll();
    ASSERT_EQ(Update(view, ID_EDIT_PASTE).enabled, TRUE);
    Command(view, ID_EDIT_PASTE);
    EXPECT_EQ(Names(view), "Pump Valve Valve Pump");
    EXPECT_EQ(SelectionText(view), "2 3");
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeItemsSelected);
    // The copies' box (20, 20)-(140, 60) starts at the pointer.
    EXPECT_EQ(RectText(*ItemOf(view, 2)->GetRect()), "300,150,320,190");
    EXPECT_EQ(RectText(*ItemOf(view, 3)->GetRect()), "200,150,280,180");
    EXPECT_EQ(RectText(view->m_rcSel), "200,150,320,190");
    // The button lays its font out again at its new place: the same face from the tables.
    const LOGFONT* pasted =
        application.tables.GetFontLog(static_cast<CSetValue*>(ItemOf(view, 3)->GetObject(0))->m_nFont);
    ASSERT_NE(pasted, nullptr);
    EXPECT_STREQ(pasted->lfFaceName, "DejaVu Sans");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(frameLink.pagesChanged);
    EXPECT_TRUE(messages.empty());

    Command(view, ID_EDIT_UNDO);
    EXPECT_EQ(Names(view), "Pump Valve");

    // A pointer outside the window: the nearest client edge, then kept inside the visible
    // area (the right and bottom edges give way to the left and top ones).
    view->SetCursorClientPos(POINT{5000, -300});
    Command(view, ID_EDIT_PASTE);
    CRect client;
    view->GetClientRect(&client);
    const CRect sel(view->m_rcSel);
    EXPECT_EQ(sel.right, client.right);
    EXPECT_EQ(sel.top, 0);
    EXPECT_EQ(sel.Width(), 120);
}

// One pasted line becomes the document's line definition and is selected as a line.
TEST_F(KorvolibViewClipboardTest, APastedLineGivesItsSettingsToTheNextLines)
{
    COnePage* page = doc.AddPage("Lines");
    page->AddItem(MakeLine(POINT{10, 10}, POINT{110, 10}, 5, RGB(255, 0, 0)));
    CKorvolibView* view = OpenLast();
    ASSERT_NE(view, nullptr);
    Select(view, {0});
    Command(view, ID_EDIT_COPY);
    Command(view, ID_EDIT_PASTE);
    EXPECT_EQ(view->m_pItems->GetSize(), 2);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineSelected);
    EXPECT_EQ(SelectionText(view), "1");
    EXPECT_EQ(doc.defaultLine.GetWidth(), 5);
    EXPECT_EQ(doc.defaultLine.m_crLine, RGB(255, 0, 0));
}

// The version word decides the layout of the slot header: no use flags before 248, 50-byte
// fonts before 250; a version above this program's is refused with its own message.
TEST_F(KorvolibViewClipboardTest, OlderVersionsReadAndNewerOnesAreRefused)
{
    CKorvolibView* view = OpenRow(2);
    ASSERT_NE(view, nullptr);
    struct Case
    {
        unsigned version;
        const char* face;
        std::vector<UINT> messages;
    };
    const Case cases[] = {
        {247, "Version247", {}},
        {249, "Version249", {}},
        {338, "Version338", {}},
        {339, "Version339", {IDS_PASTE_NEWER_VERSION}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        messages.clear();
        const LOGFONT font = FaceFont(c.face, -13);
        ArchiveBytes bytes;
        bytes.U16(c.version).U16(0).U16(1);
        if (c.version >= 248)
            bytes.U8(1);
        if (c.version >= 250)
            PutLogFont(bytes, font);
        else
            PutOldLogFont(bytes, font);
        bytes.U16(0);
        bytes.Object("CObArray").Count(0);
        PutOnClipboard(view, bytes.Get());
        Command(view, ID_EDIT_PASTE);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(TableHasFace(c.face), c.messages.empty());
        EXPECT_EQ(Names(view), "0 1");
    }
}

// Damaged data pastes nothing and says so; nothing read is left behind (the leak check of the
// test run), and the page stays as it was.
TEST_F(KorvolibViewClipboardTest, DamagedDataPastesNothing)
{
    CKorvolibView* view = OpenRow(2);
    ASSERT_NE(view, nullptr);
    Select(view, {0, 1});
    Command(view, ID_EDIT_COPY);
    const Bytes good = ClipboardBytes(view);
    ASSERT_GT(good.size(), 200u);

    ArchiveBytes manyFonts;
    manyFonts.U16(338).U16(0).U16(5000).U8(1);
    ArchiveBytes foreign;
    foreign.U16(338).U16(0).U16(0).U16(0).Object("CObArray").Count(1).Object("CObdel");
    const LOGFONT font = FaceFont("Foreign", -13);
    foreign.Raw(Bytes(reinterpret_cast<const BYTE*>(&font), reinterpret_cast<const BYTE*>(&font) + 4));
    ArchiveBytes notAnArray;
    notAnArray.U16(338).U16(0).U16(0).U16(0).Object("COneItem");

    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"font count beyond the data", manyFonts.Get()},
        {"an object of another class in the array", foreign.Get()},
        {"an item where the array belongs", notAnArray.Get()},
        {"cut in the middle of the second item", Bytes(good.begin(), good.end() - 40)},
        {"cut after the version", Bytes(good.begin(), good.begin() + 2)},
    };
    // The version of the file being read is put back on every path.
    SetProjectFileVersion(301);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        messages.clear();
        PutOnClipboard(view, c.bytes);
        Command(view, ID_EDIT_PASTE);
        EXPECT_EQ(messages, std::vector<UINT>{AFX_IDP_COMMAND_FAILURE});
        EXPECT_EQ(Names(view), "0 1");
        EXPECT_EQ(GetProjectFileVersion(), 301);
    }
    ResetFileVersions();
    // The good data still pastes.
    messages.clear();
    PutOnClipboard(view, good);
    Command(view, ID_EDIT_PASTE);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Names(view), "0 1 0 1");
}

// Items that cannot be archived: the copy says so and leaves the clipboard empty, a cut deletes
// nothing, and the Delete key deletes them without an undo record.
TEST_F(KorvolibViewClipboardTest, ItemsThatCannotBeArchivedEmptyTheClipboardAndDeleteWithoutARecord)
{
    COnePage* page = doc.AddPage("Broken");
    page->AddItem(MakeStoredItem(RECT{10, 10, 30, 30}, "good"));
    COneItem* broken = MakeStoredItem(RECT{40, 10, 60, 30}, "broken");
    broken->AddObject(new CUnstorableShape);
    page->AddItem(broken);
    CKorvolibView* view = OpenLast();
    ASSERT_NE(view, nullptr);
    Select(view, {0});
    Command(view, ID_EDIT_COPY);
    ASSERT_FALSE(ClipboardBytes(view).empty());

    Select(view, {1});
    Command(view, ID_EDIT_COPY);
    EXPECT_EQ(messages, std::vector<UINT>{AFX_IDP_COMMAND_FAILURE});
    EXPECT_TRUE(ClipboardBytes(view).empty());
    EXPECT_EQ(Update(view, ID_EDIT_PASTE).enabled, FALSE);
    Command(view, ID_EDIT_CUT);
    EXPECT_EQ(Names(view), "good broken");

    Select(view, {1});
    SimulateKeyDown(view->m_hWnd, VK_DELETE, 0, false);
    AfxPumpWaitingMessages();
    EXPECT_EQ(Names(view), "good");
    EXPECT_EQ(view->m_undo.GetCount(), 0);
}

// While a value is entered in place the commands belong to the edit control.
TEST_F(KorvolibViewClipboardTest, InPlaceEntryKeepsTheCommandsEnabled)
{
    CKorvolibView* view = OpenRow(1);
    ASSERT_NE(view, nullptr);
    view->m_nMode = CKorvolibView::kModeRun;
    EXPECT_EQ(Update(view, ID_EDIT_COPY).enabled, FALSE);
    view->m_bInPlaceEdit = TRUE;
    EXPECT_EQ(Update(view, ID_EDIT_COPY).enabled, TRUE);
    EXPECT_EQ(Update(view, ID_EDIT_CUT).enabled, TRUE);
    EXPECT_EQ(Update(view, ID_EDIT_PASTE).enabled, TRUE);
    view->m_bInPlaceEdit = FALSE;
}

// Cut copies and deletes with an undo record; the commands are enabled by mode and clipboard.
TEST_F(KorvolibViewClipboardTest, CutAndTheEnableRules)
{
    CKorvolibView* view = OpenRow(3);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(::OpenClipboard(view->m_hWnd));
    ::EmptyClipboard();
    ::CloseClipboard();
    EXPECT_EQ(Update(view, ID_EDIT_COPY).enabled, FALSE);
    EXPECT_EQ(Update(view, ID_EDIT_CUT).enabled, FALSE);
    EXPECT_EQ(Update(view, ID_EDIT_PASTE).enabled, FALSE);

    Select(view, {1});
    EXPECT_EQ(Update(view, ID_EDIT_CUT).enabled, TRUE);
    Command(view, ID_EDIT_CUT);
    EXPECT_EQ(Names(view), "0 2");
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
    EXPECT_EQ(Update(view, ID_EDIT_PASTE).enabled, TRUE);
    Command(view, ID_EDIT_UNDO);
    EXPECT_EQ(Names(view), "0 1 2");

    doc.changeAllowed = FALSE;
    EXPECT_EQ(Update(view, ID_EDIT_PASTE).enabled, FALSE);
    doc.changeAllowed = TRUE;
    GetMainFrameState().m_accessLevel = 2;
    EXPECT_EQ(Update(view, ID_EDIT_PASTE).enabled, FALSE);
}

// Under a real display (the test runs under Xvfb with the xcb platform), a button item copied by
// another program pastes here with its font and bitmap. Skipped on the offscreen platform,
// whose clipboard belongs to its own process.
TEST_F(KorvolibViewClipboardTest, PageItemsCopiedInAnotherProgramPasteHere)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) != "xcb")
        GTEST_SKIP() << "needs a display shared with another program";
    const std::string folder = korvo::test::NewTestFolder();
    const std::string ready = folder + "/page.ready";
    const std::string stop = folder + "/page.stop";
    korvo::test::ChildProcess peer("korvo_page_clipboard_peer",
                                   {CString(folder.c_str()), CString(ready.c_str()), CString(stop.c_str())});
    ASSERT_TRUE(peer.Started());
    for (int i = 0; i < 3000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(ready));
    // The display tells this program of the new owner through its event queue.
    bool there = false;
    for (int i = 0; i < 1000 && !there; ++i)
    {
        AfxPumpWaitingMessages();
        there = ::IsClipboardFormatAvailable(frameLink.partPageFormat);
        if (!there)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(there);

    CKorvolibView* view = OpenRow(2);
    ASSERT_NE(view, nullptr);
    const int fontsBefore = application.tables.GetFontCount();
    Command(view, ID_EDIT_PASTE);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(view->m_pItems->GetSize(), 3);
    COneItem* item = ItemOf(view, 2);
    EXPECT_STREQ(item->m_strName, "Peer pump");
    ASSERT_EQ(item->GetObjectCount(), 2);
    auto* button = dynamic_cast<CSetValue*>(item->GetObject(0));
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->m_caption, "Peer start");
    const LOGFONT* font = application.tables.GetFontLog(button->m_nFont);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->lfFaceName, "DejaVu Serif");
    EXPECT_GT(application.tables.GetFontCount(), fontsBefore);
    EXPECT_EQ(std::string(application.tables.GetBitmapName(button->m_nBitmap)),
              std::string(SystemPath(folder + "/peer.bmp")));
    EXPECT_NE(application.tables.GetBitmap(button->m_nBitmap), nullptr);
    EXPECT_NE(dynamic_cast<CObdel*>(item->GetObject(1)), nullptr);
    std::ofstream(stop) << "stop\n";
    EXPECT_TRUE(peer.Ended(20000));
}
} // namespace page_view_test
