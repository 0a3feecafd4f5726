// The bitmap item: its stored form (golden bytes), its size from the document's table, its
// drawing (natural size at zoom 1, stretched otherwise, the file read again on the printer, and
// nothing for a file gone since) and its property dialog.
#include "korvorep/items/StaBit.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/ReportState.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/PdfPages.h"
#include "tests/support/PngPicture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/Printing.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kLeft = RGB(255, 0, 0);
constexpr COLORREF kRight = RGB(0, 0, 255);

// Low byte first, the byte order of a bitmap file. The casts drop anything above 16 bits, which is
// what lets Put32 pass the upper half on its own.
void Put16(std::vector<BYTE>& b, unsigned v)
{
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
}

void Put32(std::vector<BYTE>& b, unsigned v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A bitmap file: its left half kLeft, its right half kRight; 24 bits, or 8 bits with a palette.
void WriteBitmapFile(const std::string& path, int width, int height, bool palette)
{
    const int bits = palette ? 8 : 24;
    // Rows are padded to a multiple of four bytes. At 64 pixels and 24 bits, (1536 + 31) / 32 = 48
    // words, so 192 bytes; at 20 pixels and 8 bits, 5 words, so 20 bytes.
    const int rowBytes = ((width * bits + 31) / 32) * 4;
    const int colours = palette ? 256 : 0;
    // The pixels follow the 14-byte file header, the 40-byte info header and the palette of four
    // bytes per colour: at 54 without a palette, at 1078 with 256 entries.
    const unsigned offset = 14 + 40 + colours * 4;
    std::vector<BYTE> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, offset + rowBytes * height);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, static_cast<unsigned>(width));
    // A positive height means the rows are stored bottom up. All rows are alike here, so the order
    // cannot show in a test.
    Put32(b, static_cast<unsigned>(height));
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(bits));
    Put32(b, 0);
    Put32(b, static_cast<unsigned>(rowBytes * height));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, static_cast<unsigned>(colours));
    Put32(b, 0);
    for (int i = 0; i < colours; ++i)
    {
        // Entry 1 red, entry 2 blue (blue, green, red, 0).
        const COLORREF c = i == 1 ? kLeft : i == 2 ? kRight : 0;
        b.push_back(GetBValue(c));
        b.push_back(GetGValue(c));
        b.push_back(GetRValue(c));
        b.push_back(0);
    }
    for (int y = 0; y < height; ++y)
    {
        // Zeroed first, so that padding bytes and unused channels have a defined value.
        std::vector<BYTE> row(static_cast<std::size_t>(rowBytes), 0);
        for (int x = 0; x < width; ++x)
        {
            // The split is at width / 2: for 64 pixels, columns 0 to 31 are red and 32 to 63 are
            // blue. The pixel probes below rely on this.
            const bool left = x < width / 2;
            if (palette)
                row[static_cast<std::size_t>(x)] = left ? 1 : 2;
            else
            {
                const COLORREF c = left ? kLeft : kRight;
                row[static_cast<std::size_t>(x * 3)] = GetBValue(c);
                row[static_cast<std::size_t>(x * 3 + 1)] = GetGValue(c);
                row[static_cast<std::size_t>(x * 3 + 2)] = GetRValue(c);
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read as soon as the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A memory surface of 240 x 160 pixels filled with kPaper, so that a pixel an item did not draw
// can be told from both image colours. Probed points must lie within that size.
struct Picture
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Picture()
    {
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateBitmap(240, 160, 1, 32, nullptr));
        old = dc.SelectObject(&bitmap);
        const CRect all(0, 0, 240, 160);
        dc.FillSolidRect(&all, kPaper);
    }
    // The bitmap member is destroyed before the device context, and a bitmap still selected into a
    // context cannot be deleted, so the original one goes back first.
    ~Picture() { dc.SelectObject(old); }
};

// Builds the expected record by hand: the base part, the colour in 32 bits, the group mode and the
// table index in 16 bits each, then the name. A null name writes nothing at all, not an empty
// string.
Bytes BitmapItemBytes(const BaseRecord& base, DWORD colour, unsigned groupMode, unsigned index,
                      const char* name)
{
    ArchiveBytes bytes;
    AppendBase(bytes, base, 323);
    bytes.U32(colour).U16(groupMode).U16(index);
    if (name)
        bytes.Str(name);
    return bytes.Get();
}

// Arranges for act to run inside the next modal dialog. Call it before EditProperties, which does
// not return until the dialog closes; the hook runs when the message loop has nothing to do, and
// waits until the active window has the control probe. act must end the dialog itself. It runs
// once, so every further dialog needs a new call.
void WithDialog(int probe, std::function<void(CWnd&)> act)
{
    // Shared, so that the flag outlives this function and copies of the hook see the same value.
    // It is set before act runs, since messages sent by act may enter the hook again.
    auto done = std::make_shared<bool>(false);
    SetMessageLoopBlockHook([act = std::move(act), done, probe] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        if (*done || !dialog || !dialog->GetDlgItem(probe))
            return;
        *done = true;
        act(*dialog);
    });
}

// Enters text as a user would and returns what the field shows afterwards. Setting the text does
// not move the focus, so the notification for losing it is sent by hand; the dialog checks the
// entry on it and may put back another text.
std::string Edit(CWnd& dialog, int id, const std::string& text)
{
    dialog.SetDlgItemText(id, text.c_str());
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    CString shown;
    dialog.GetDlgItemText(id, shown);
    return shown.Str();
}

class BitmapItemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        m_folder = NewTestFolder();
        m_wide = m_folder + "/wide.bmp";
        m_palette = m_folder + "/palette.bmp";
        WriteBitmapFile(m_wide, 64, 32, false);
        WriteBitmapFile(m_palette, 20, 10, true);
    }
    // The hooks are global and their lambdas refer to the fixture and to locals of the test, so
    // they must not stay installed for the next test.
    void TearDown() override
    {
        SetMessageLoopBlockHook({});
        SetFileDialogHook({});
    }
    CString Name(const std::string& path) const { return SystemPath(path); }

    // The items are never handed this document, yet the names applied to them land in its bitmap
    // table. Each test has a fixture of its own, so the table starts empty and the first loaded
    // file gets index 0.
    CKorvolibDoc m_document;
    std::string m_folder;
    std::string m_wide;
    std::string m_palette;
};
} // namespace

TEST_F(BitmapItemTest, TheStoredFormNamesTheFileOnlyWithoutATableEntry)
{
    CStaBit loose;
    loose.m_wGroup = 2;
    loose.m_strFileName = "logo.bmp";
    loose.m_groupMode = 1;
    // The index was never set and is -1, stored as 0xFFFF, so the name follows it. The colour and
    // the 20 x 20 rectangle are the values of a new item.
    const Bytes withName =
        BitmapItemBytes(BaseRecord{"", 2, 0, 0, 20, 20, 0}, 0xC0C0C0, 1, 0xFFFF, "logo.bmp");
    EXPECT_EQ(StoredBytes(loose), withName);
    CStaBit inTable;
    inTable.m_strFileName = "logo.bmp";
    inTable.m_bitmapIndex = 0;
    inTable.m_bkColour = RGB(1, 2, 3);
    // The item has a name, but with index 0 set the name is not written.
    const Bytes indexOnly = BitmapItemBytes(BaseRecord{}, RGB(1, 2, 3), 0, 0, nullptr);
    EXPECT_EQ(StoredBytes(inTable), indexOnly);

    CStaBit read;
    LoadAtVersion(read, withName, 323);
    EXPECT_EQ(read.m_bitmapIndex, -1) << "sign-extended";
    EXPECT_EQ(read.m_strFileName, "logo.bmp");
    EXPECT_EQ(read.m_groupMode, 1);
    EXPECT_EQ(StoredBytes(read), withName);
    CStaBit indexed;
    // The document's table is empty here, so loading keeps index 3 without checking it against the
    // table.
    LoadAtVersion(indexed, BitmapItemBytes(BaseRecord{}, 0, 0, 3, nullptr), 323);
    EXPECT_EQ(indexed.m_bitmapIndex, 3);
    EXPECT_TRUE(indexed.m_strFileName.IsEmpty()) << "the table names it";
    // Every bitmap slot is the one image.
    indexed.SetBitmapName(5, "a.bmp");
    indexed.SetBitmap(7, 4);
    EXPECT_EQ(indexed.GetBitmapName(0), "a.bmp");
    EXPECT_EQ(indexed.GetBitmap(2), 4);
    EXPECT_EQ(indexed.GetBitmapCount(), 1);
    EXPECT_FALSE(indexed.IsResizable());
}

TEST_F(BitmapItemTest, TheItemTakesTheImagesSizeAndDrawsItAtItsNaturalSize)
{
    CStaBit item;
    const CRect start(30, 40, 200, 150);
    item.SetRect(&start);
    // Without an image: 20 x 20 at the corner, nothing drawn.
    item.RecalcMetrics();
    EXPECT_EQ(CRect(*item.GetRect()), CRect(30, 40, 50, 60));
    {
        Picture picture;
        item.Draw(&picture.dc, nullptr, 1);
        EXPECT_EQ(picture.dc.GetPixel(35, 45), kPaper);
    }
    // Loading replaces the size and keeps the corner: 30 + 64 = 94 and 40 + 32 = 72. The design
    // rectangle has to follow.
    item.ApplyFileName(Name(m_wide));
    ASSERT_EQ(item.m_bitmapIndex, 0);
    EXPECT_EQ(CRect(*item.GetRect()), CRect(30, 40, 94, 72));
    const DesignRect& design = *item.GetDesignRect();
    EXPECT_EQ(CRect(design.left, design.top, design.right, design.bottom), CRect(30, 40, 94, 72));

    struct Probe
    {
        int divisor;
        CPoint at;
        COLORREF colour;
    };
    // Zoom 1: the image at its size even in a larger rectangle; zoom 2: stretched into half.
    const CRect larger(30, 40, 200, 150);
    // At zoom 1 the image covers x 30 to 93 and y 40 to 71, with the colours changing at 62; (95,
    // 50) and (60, 73) are outside it but inside the larger rectangle. At zoom 2 the rectangle
    // halves to 15, 20, 47, 36, with the change at 31, so (46, 35) is the last pixel drawn.
    const Probe probes[] = {
        {1, {31, 41}, kLeft}, {1, {92, 70}, kRight}, {1, {95, 50}, kPaper}, {1, {60, 73}, kPaper},
        {2, {16, 21}, kLeft}, {2, {46, 35}, kRight}, {2, {48, 30}, kPaper}, {2, {30, 37}, kPaper},
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(testing::Message() << "zoom " << p.divisor << " at " << p.at.x << "," << p.at.y);
        CStaBit copy;
        copy.CopyFrom(&item);
        if (p.divisor == 1)
            copy.SetRect(&larger);
        else
            copy.RecalcMetrics();
        // A new surface for each probe, so that nothing drawn for an earlier one can satisfy it.
        Picture picture;
        copy.Draw(&picture.dc, nullptr, p.divisor);
        EXPECT_EQ(picture.dc.GetPixel(p.at.x, p.at.y), p.colour);
    }
    // An index outside the table is no image.
    CStaBit stray;
    // The table holds one entry, index 0. The point probed below lies within a new item's 20 x 20
    // rectangle, so white there means that nothing was drawn.
    stray.m_bitmapIndex = 9;
    Picture picture;
    stray.Draw(&picture.dc, nullptr, 1);
    EXPECT_EQ(stray.GetImageSize().cx, 0);
    EXPECT_EQ(picture.dc.GetPixel(5, 5), kPaper);
}

TEST_F(BitmapItemTest, TheDialogTakesOnlyLoadableFiles)
{
    CStaBit item;
    std::vector<std::string> shown;
    // Answers the file dialog in place of a user: Browse gets the palette bitmap at once.
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {m_palette};
        return TRUE;
    });
    CString caption;
    // This only stores the steps; they run within EditProperties below. The checks afterwards
    // depend on the order in which shown is filled: the accepted name, the item's own index, the
    // outcome for the missing file, the group.
    WithDialog(IDC_REP_BITMAP_FILE, [&](CWnd& dialog) {
        dialog.GetWindowText(caption);
        shown.push_back(Edit(dialog, IDC_REP_BITMAP_FILE, Name(m_wide).Str()));
        // Reads the item itself while the dialog is still open, to show that the entry has not
        // reached it before OK.
        shown.push_back(std::to_string(item.m_bitmapIndex));
        // A file that does not exist: the previous image and name stay and are shown again.
        shown.push_back(Edit(dialog, IDC_REP_BITMAP_FILE, Name(m_folder + "/missing.bmp").Str()) ==
                                Name(m_wide).Str()
                            ? "previous"
                            : "changed");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_BITMAP_BROWSE, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_REP_BITMAP_BROWSE)->m_hWnd));
        // A negative group is not accepted: the field shows 0 afterwards.
        shown.push_back(Edit(dialog, IDC_REP_GROUP, "-4"));
        dialog.UpdateWindow();
        SaveScreenshot(dialog.m_hWnd, "k88-bitmap-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(item.EditProperties(nullptr, 0));
    EXPECT_EQ(caption, "Picture Properties");
    EXPECT_EQ(shown[0], Name(m_wide).Str());
    EXPECT_EQ(shown[1], "-1") << "the working copy, not the item, changed";
    EXPECT_EQ(shown[2], "previous");
    EXPECT_EQ(shown[3], "0");
    EXPECT_EQ(item.m_strFileName, Name(m_palette));
    // Index 1, because the wide bitmap tried first in the dialog already took entry 0 of the
    // document's table.
    EXPECT_EQ(item.m_bitmapIndex, 1);
    EXPECT_EQ(CRect(*item.GetRect()), CRect(0, 0, 20, 10));

    // Cleared: no image, 20 x 20. Cancelled: the item as it was.
    WithDialog(IDC_REP_BITMAP_FILE, [&](CWnd& dialog) {
        Edit(dialog, IDC_REP_BITMAP_FILE, "");
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    // A cancelled dialog returns false, and the cleared name in its working copy is dropped with
    // it.
    EXPECT_FALSE(item.EditProperties(nullptr, 0));
    EXPECT_EQ(item.m_bitmapIndex, 1);
    WithDialog(IDC_REP_BITMAP_FILE, [&](CWnd& dialog) {
        Edit(dialog, IDC_REP_BITMAP_FILE, "");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(item.EditProperties(nullptr, 0));
    EXPECT_EQ(item.m_bitmapIndex, -1);
    EXPECT_TRUE(item.m_strFileName.IsEmpty());
    EXPECT_EQ(CRect(*item.GetRect()), CRect(0, 0, 20, 20));
}

TEST_F(BitmapItemTest, ThePrinterReadsTheFileAgainAndPrintsNothingOnceItIsGone)
{
    CStaBit item;
    const CRect at(100, 100, 120, 120);
    item.SetRect(&at);
    item.ApplyFileName(Name(m_wide));
    ASSERT_EQ(item.m_bitmapIndex, 0);
    // On the printer the item stretches the file's image over its rectangle: 4 times larger.
    const RECT printed{100, 100, 356, 228};
    item.SetRect(&printed);
    const std::string pdf = m_folder + "/bitmaps.pdf";
    {
        PrinterSetup setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
        // The same 100 is given to RenderPdfPage below, so one printer unit is one pixel of the
        // rendered page and the probes can use the coordinates of the printed rectangle.
        setup.printQuality = 100;
        HGLOBAL block = korvo::ui::CreateDevModeBlock(setup);
        ASSERT_NE(block, nullptr);
        // The settings are copied out of the global block, so that it can be freed before the
        // device context is created from them.
        std::vector<BYTE> mode(sizeof(DEVMODE));
        std::memcpy(mode.data(), ::GlobalLock(block), mode.size());
        ::GlobalUnlock(block);
        ::GlobalFree(block);
        CDC dc;
        ASSERT_TRUE(dc.CreateDC(kDevNamesDriver, kPdfPrinterName, nullptr, mode.data()));
        // A named variable, because the document info only points to its text, which must still
        // exist when StartDoc reads it.
        const CString output = SystemPath(pdf);
        DOCINFO info{};
        info.cbSize = kDocInfoSize;
        info.lpszDocName = "Bitmaps";
        info.lpszOutput = output;
        ASSERT_GT(dc.StartDoc(&info), 0);
        ASSERT_GT(dc.StartPage(), 0);
        item.Draw(&dc, nullptr, 1);
        ASSERT_GT(dc.EndPage(), 0);
        // The file gone: the second page has nothing, while the screen keeps the table's copy.
        std::filesystem::remove(m_wide);
        ASSERT_GT(dc.StartPage(), 0);
        item.Draw(&dc, nullptr, 1);
        ASSERT_GT(dc.EndPage(), 0);
        // The document is ended and the context destroyed with this block, before the pages are
        // rendered from the file.
        ASSERT_GT(dc.EndDoc(), 0);
    }
    for (int page = 1; page <= 2; ++page)
    {
        SCOPED_TRACE(page);
        const std::string png = m_folder + "/page" + std::to_string(page) + ".png";
        ASSERT_TRUE(RenderPdfPage(pdf, page, 100, png));
        KeepForLooking(png, "k88-bitmap-print-" + std::to_string(page) + ".png");
        const PngPicture image(png);
        ASSERT_FALSE(image.IsEmpty());
        // Images reach the page within a step of their colours.
        const auto near = [](std::uint32_t pixel, std::uint32_t colour) {
            for (int shift : {0, 8, 16})
            {
                const int a = static_cast<int>((pixel >> shift) & 0xFF);
                const int b = static_cast<int>((colour >> shift) & 0xFF);
                if (a - b > 2 || b - a > 2)
                    return false;
            }
            return true;
        };
        // These pixels are written as red, green, blue, so red is 0xFF0000, whereas the COLORREF
        // kLeft holds red in its lowest byte. The printed image spans x 100 to 355 and changes
        // colour at 228: 150 is in the left half, 300 in the right, 360 beside it. On the second
        // page all three are white.
        EXPECT_TRUE(near(image.Pixel(150, 160), page == 1 ? 0xFF0000u : 0xFFFFFFu)) << image.Pixel(150, 160);
        EXPECT_TRUE(near(image.Pixel(300, 160), page == 1 ? 0x0000FFu : 0xFFFFFFu)) << image.Pixel(300, 160);
        EXPECT_EQ(image.Pixel(360, 160), 0xFFFFFFu);
    }
    // The file is gone by now, so the red pixel can only come from the image kept in the
    // document's table.
    Picture picture;
    item.SetRect(&at);
    item.Draw(&picture.dc, nullptr, 1);
    EXPECT_EQ(picture.dc.GetPixel(101, 101), kLeft);
}

TEST_F(BitmapItemTest, ARelativeNameIsTheDocumentsFoldersAndStaysAsWritten)
{
    CStaBit item;
    item.ApplyFileName("wide.bmp");
    EXPECT_EQ(item.m_bitmapIndex, -1) << "without a document folder the name finds no file here";
    // Only the path is set; no report file is written. Its folder is what the relative name is
    // resolved against.
    m_document.SetPathName(Name(m_folder + "/report.krp"), FALSE);
    item.ApplyFileName("wide.bmp");
    EXPECT_EQ(item.m_bitmapIndex, 0);
    EXPECT_EQ(item.m_strFileName, "wide.bmp");
    // The table also keeps the name as written, not the resolved path. Index 0 shows that the
    // failed attempt above left no entry behind.
    EXPECT_EQ(m_document.GetBitmapFile(0), "wide.bmp");
    EXPECT_EQ(CRect(*item.GetRect()), CRect(0, 0, 64, 32));
}

TEST_F(BitmapItemTest, OnlyRegularFilesAreRead)
{
    // A pipe would wait for a writer for ever; a folder is no image.
    const std::string pipe = m_folder + "/pipe.bmp";
    // Opening a pipe for reading blocks until someone writes, so an item that tried to read it
    // would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(m_folder + "/folder.bmp");
    CStaBit item;
    for (const std::string& name : {pipe, m_folder + "/folder.bmp"})
    {
        SCOPED_TRACE(name);
        item.ApplyFileName(Name(name));
        EXPECT_EQ(item.m_bitmapIndex, -1);
        // The loader is also called directly, so that the refusal is shown to be its own and not
        // just the item's.
        EXPECT_EQ(LoadBitmapFileImage(Name(name)), nullptr);
    }
    // A link to a bitmap file is read.
    std::filesystem::create_symlink(m_wide, m_folder + "/link.bmp");
    // The link counts as the regular file it leads to. It gets index 0, so the pipe and the folder
    // added nothing to the table.
    item.ApplyFileName(Name(m_folder + "/link.bmp"));
    EXPECT_EQ(item.m_bitmapIndex, 0);
}
