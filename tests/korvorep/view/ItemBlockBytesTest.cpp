// The clipboard block of items as other programs see it: the bytes a copy of a fixed text and a
// value field puts on the clipboard, written out here field by field from the record layout (not
// from the writer), and a block in the older form (50-byte fonts, 16-bit rectangles in the order
// left, top, right, bottom, no mask) read and widened.
#include "tests/korvorep/view/ViewFixture.h"

#include "korvorep/items/StaBit.h"
#include "korvorep/items/Text.h"
#include "korvorep/view/ItemBlock.h"

#include "tests/support/ChildProcess.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace korvo::test;

namespace
{
std::string Hex(const BYTE* data, std::size_t size)
{
    std::string hex;
    for (std::size_t i = 0; i < size; ++i)
    {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", data[i]);
        hex += two;
    }
    return hex;
}

// A face name as its fixed field of `size` bytes.
std::string Face(const char* name, std::size_t size)
{
    const std::size_t length = std::strlen(name);
    std::string hex = Hex(reinterpret_cast<const BYTE*>(name), length);
    hex.append((size - length) * 2, '0');
    return hex;
}

std::vector<BYTE> Bytes(const std::string& hex)
{
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<BYTE> ClipboardBlock(HWND owner)
{
    std::vector<BYTE> block;
    if (!::OpenClipboard(owner))
        return block;
    if (HANDLE memory = ::GetClipboardData(ItemClipboardFormat()))
    {
        const auto* data = static_cast<const BYTE*>(::GlobalLock(memory));
        block.assign(data, data + ::GlobalSize(memory));
        ::GlobalUnlock(memory);
    }
    ::CloseClipboard();
    return block;
}

void EmptyTheClipboard(HWND owner)
{
    if (::OpenClipboard(owner))
    {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
}

class ItemBlockBytesTest : public LayoutViewTest
{};
} // namespace

// A report holding only a bold Arial text and a value field in the default font: the copy of
// both carries the document's two fonts at design size, no bitmaps, and the two items naming
// their fonts by number (so neither record holds a font of its own).
TEST_F(ItemBlockBytesTest, TheCopiedBlockOfATextAndAValueFieldKeepsItsBytes)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    for (CKisRect* item : items)
        delete item;
    items.clear();
    auto* text = new CText;
    const RECT textRect{40, 30, 240, 60};
    text->SetRect(&textRect);
    text->m_strText = "Flow";
    text->m_textColour = RGB(0, 0, 128);
    text->m_hAlign = 0;
    text->m_logFont = LOGFONT{};
    text->m_logFont.lfHeight = -16;
    text->m_logFont.lfWeight = 700;
    text->m_logFont.lfOutPrecision = 3;
    text->m_logFont.lfClipPrecision = 2;
    text->m_logFont.lfQuality = 1;
    text->m_logFont.lfPitchAndFamily = 0x22;
    std::strcpy(text->m_logFont.lfFaceName, "Arial");
    items.push_back(text);
    auto* value = new CValue;
    const RECT valueRect{40, 70, 140, 90};
    value->SetRect(&valueRect);
    value->m_strVarName = "Plant.Flow";
    value->m_decimals = 2;
    value->m_digits = 6;
    items.push_back(value);
    document->RebuildFontsAndBitmaps(FALSE, TRUE, TRUE, FALSE);

    SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, POINT{20, 20}, 0);
    SimulateMouse(view->m_hWnd, WM_MOUSEMOVE, POINT{260, 100}, MK_LBUTTON);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, POINT{260, 100}, 0);
    ASSERT_EQ(view->m_selection, (std::vector<int>{0, 1}));
    frame->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    const std::vector<BYTE> block = ClipboardBlock(view->m_hWnd);
    EmptyTheClipboard(view->m_hWnd);

    const std::string expected =
        // version 323, kind 1, two fonts
        std::string("4301") + "0100" + "0200" +
        // font 0: height -16, width, escapement, orientation 0, weight 700; italic, underline,
        // strike-out, character set 0; precisions 3 and 2, quality 1, pitch and family 0x22
        "f0ffffff" + "00000000" + "00000000" + "00000000" + "bc020000" + "00000000" + "03020122" +
        Face("Arial", 32) +
        // font 1, the default: height -13, weight 0, precisions 1 and 2, quality 1, 0x22
        "f3ffffff" + "00000000" + "00000000" + "00000000" + "00000000" + "00000000" + "01020122" +
        Face("System", 32) +
        // no bitmaps; a new class "CObArray" (schema 0) of two elements
        "0000" + "ffff" + "0000" + "0800" + Hex(reinterpret_cast<const BYTE*>("CObArray"), 8) + "0200" +
        // a new class "CText"; no variable, group 0, top 30, left 40, bottom 60, right 240, not fixed
        "ffff" + "0000" + "0500" + Hex(reinterpret_cast<const BYTE*>("CText"), 5) + "00" + "0000" + "1e00" +
        "2800" + "3c00" + "f000" + "00" +
        // text colour 0x800000 with left, centred vertically, single line; background white
        "00008028" + "ffffff00" +
        // font height 10, width 0, "Flow", font 0, group mode 0
        "0a00" + "0000" + "04" + Hex(reinterpret_cast<const BYTE*>("Flow"), 4) + "0000" + "0000" +
        // a new class "CValue"; variable "Plant.Flow", group 0, top 70, left 40, bottom 90,
        // right 140, not fixed
        "ffff" + "0000" + "0600" + Hex(reinterpret_cast<const BYTE*>("CValue"), 6) + "0a" +
        Hex(reinterpret_cast<const BYTE*>("Plant.Flow"), 10) + "0000" + "4600" + "2800" + "5a00" + "8c00" +
        "00" +
        // text colour 0 and long values; background white, centred both ways
        "00000001" + "ffffff0a" +
        // 2 decimals, font height 10, width 0, 6 digits; limits 0 and 100; font 1; no mask
        "0200" + "0a00" + "0000" + "0600" + "00000000" + "64000000" + "0100" + "00" + "00";
    EXPECT_EQ(Hex(block.data(), block.size()), expected);

    // The hand-made bytes read back as the two items with their fonts.
    const std::vector<BYTE> made = Bytes(expected);
    std::vector<CKisRect*> read;
    ASSERT_EQ(ReadItemBlock(made.data(), made.size(), read), ItemBlockRead::ok);
    ASSERT_EQ(read.size(), 2u);
    auto* readText = dynamic_cast<CText*>(read[0]);
    auto* readValue = dynamic_cast<CValue*>(read[1]);
    ASSERT_NE(readText, nullptr);
    ASSERT_NE(readValue, nullptr);
    EXPECT_EQ(readText->m_strText, "Flow");
    EXPECT_STREQ(readText->m_logFont.lfFaceName, "Arial");
    EXPECT_EQ(readText->m_logFont.lfWeight, 700);
    EXPECT_EQ(readText->m_textColour, RGB(0, 0, 128));
    EXPECT_EQ(readText->m_singleLine, 1);
    EXPECT_EQ(readValue->m_strVarName, "Plant.Flow");
    EXPECT_STREQ(readValue->m_logFont.lfFaceName, "System");
    EXPECT_EQ(readValue->m_logFont.lfHeight, -13);
    EXPECT_EQ(readValue->m_upperLimit, 100u);
    EXPECT_EQ(readValue->m_digits, 6);
    const RECT* r = readValue->GetRect();
    EXPECT_EQ(r->left, 40);
    EXPECT_EQ(r->top, 70);
    EXPECT_EQ(r->right, 140);
    EXPECT_EQ(r->bottom, 90);
    for (CKisRect* item : read)
        delete item;
}

namespace
{
// A block as programs of version 249 wrote it, made by hand: one 50-byte font in the table, a
// text naming it, and a value field of 16-bit values carrying its own 50-byte font.
std::string OlderBlock()
{
    return
        // version 249, kind 1, one font: height -16, width, escapement, orientation 0, weight 400,
        // italic; precisions 3 and 2, quality 1, pitch and family 0x22
        std::string("f900") + "0100" + "0100" + "f0ff" + "0000" + "0000" + "0000" + "9001" + "01000000" +
        "03020122" + Face("Arial", 32) +
        // no bitmaps; a new class "CObArray" of two elements
        "0000" + "ffff" + "0000" + "0800" + Hex(reinterpret_cast<const BYTE*>("CObArray"), 8) + "0200" +
        // a new class "CText": no variable, group 0, left 40, top 30, right 240, bottom 60 in 16
        // bits, not fixed
        "ffff" + "0000" + "0500" + Hex(reinterpret_cast<const BYTE*>("CText"), 5) + "00" + "0000" + "2800" +
        "1e00" + "f000" + "3c00" + "00" +
        // text colour 0x800000, left, single line; white; height 10, width 0; "Flow"; font 0; mode 0
        "00008028" + "ffffff00" + "0a00" + "0000" + "04" + Hex(reinterpret_cast<const BYTE*>("Flow"), 4) +
        "0000" + "0000" +
        // a new class "CValue": "Plant.Flow", group 0, left 40, top 70, right 140, bottom 90, not fixed
        "ffff" + "0000" + "0600" + Hex(reinterpret_cast<const BYTE*>("CValue"), 6) + "0a" +
        Hex(reinterpret_cast<const BYTE*>("Plant.Flow"), 10) + "0000" + "2800" + "4600" + "8c00" + "5a00" +
        "00" +
        // 16-bit values, black; white, centred; 0 decimals, height 10, width 0, 4 digits; limits
        // -10 and 100 in their low 16 bits (the high ones are not the value's)
        "00000000" + "ffffff0a" + "0000" + "0a00" + "0000" + "0400" + "f6ff0000" + "64003412" +
        // its own font: height -13, weight 700, precisions 1 and 2, quality 1, 0x22, "System";
        // no mask in this version
        "ffff" + "f3ff" + "0000" + "0000" + "0000" + "bc02" + "00000000" + "01020122" + Face("System", 32);
}

void PutOnClipboard(HWND owner, const std::vector<BYTE>& block)
{
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(::GlobalLock(memory), block.data(), block.size());
    ::GlobalUnlock(memory);
    ::SetClipboardData(ItemClipboardFormat(), memory);
    ::CloseClipboard();
}
} // namespace

// Pasting the older block: the fonts are widened (negative heights stay negative), the
// rectangles come from the older order, the 16-bit limits become long values, and the program's
// own version is in force again afterwards.
TEST_F(ItemBlockBytesTest, AnOlderBlockIsReadInItsOwnFormAndWidened)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    const std::size_t before = items.size();
    const int version = GetReportFileVersion();
    const std::vector<BYTE> block = Bytes(OlderBlock());
    PutOnClipboard(view->m_hWnd, block);
    frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(GetReportFileVersion(), version);
    ASSERT_EQ(items.size(), before + 2);
    auto* text = dynamic_cast<CText*>(items[before]);
    auto* value = dynamic_cast<CValue*>(items[before + 1]);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(text->m_strText, "Flow");
    EXPECT_EQ(text->m_logFont.lfHeight, -16);
    EXPECT_EQ(text->m_logFont.lfWeight, 400);
    EXPECT_EQ(text->m_logFont.lfItalic, 1);
    EXPECT_EQ(text->m_logFont.lfOutPrecision, 3);
    EXPECT_EQ(text->m_logFont.lfPitchAndFamily, 0x22);
    EXPECT_STREQ(text->m_logFont.lfFaceName, "Arial");
    EXPECT_EQ(value->m_logFont.lfHeight, -13);
    EXPECT_EQ(value->m_logFont.lfWeight, 700);
    EXPECT_STREQ(value->m_logFont.lfFaceName, "System");
    EXPECT_EQ(value->m_valueType, CValue::kLong);
    EXPECT_EQ(static_cast<LONG>(value->m_lowerLimit), -10);
    EXPECT_EQ(value->m_upperLimit, 100u);
    EXPECT_EQ(value->m_digits, 4);
    EXPECT_EQ(value->m_useMask, 0);
    // Placed at the pointer as a group, keeping the sizes and the distance between the two.
    const RECT t = *text->GetRect();
    const RECT v = *value->GetRect();
    EXPECT_EQ(t.right - t.left, 200);
    EXPECT_EQ(t.bottom - t.top, 30);
    EXPECT_EQ(v.right - v.left, 100);
    EXPECT_EQ(v.bottom - v.top, 20);
    EXPECT_EQ(v.left - t.left, 0);
    EXPECT_EQ(v.top - t.top, 40);

    // Cut inside the value's own font, the same block is damaged: nothing more is pasted.
    boxes.clear();
    PutOnClipboard(view->m_hWnd, std::vector<BYTE>(block.begin(), block.end() - 20));
    frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(items.size(), before + 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("command failed"), std::string::npos) << boxes[0];
    EXPECT_EQ(GetReportFileVersion(), version);
    EmptyTheClipboard(view->m_hWnd);
}

// Under a real display (the test runs under Xvfb with the xcb platform), a text and a value field
// copied by another report program paste here, the text with the font it had there. Skipped on
// the offscreen platform, whose clipboard belongs to its own process.
TEST_F(ItemBlockBytesTest, ItemsCopiedInAnotherProgramPasteHere)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) != "xcb")
        GTEST_SKIP() << "needs a display shared with another program";
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    const std::size_t before = items.size();
    const std::string ready = folder + "/items.ready";
    const std::string stop = folder + "/items.stop";
    ChildProcess peer("korvorep_item_clipboard_peer", {CString(ready.c_str()), CString(stop.c_str())});
    ASSERT_TRUE(peer.Started());
    for (int i = 0; i < 3000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(ready));
    // The display tells this program of the new owner through its event queue.
    bool there = false;
    for (int i = 0; i < 1000 && !there; ++i)
    {
        AfxPumpWaitingMessages();
        there = ::IsClipboardFormatAvailable(ItemClipboardFormat());
        if (!there)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(there);

    frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
    ASSERT_EQ(items.size(), before + 2);
    auto* text = dynamic_cast<CText*>(items[before]);
    auto* value = dynamic_cast<CValue*>(items[before + 1]);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(text->m_strText, "Peer text");
    EXPECT_STREQ(text->m_logFont.lfFaceName, "DejaVu Serif");
    EXPECT_EQ(text->m_logFont.lfHeight, -17);
    EXPECT_EQ(value->m_strVarName, "Peer.Flow");
    EXPECT_EQ(value->m_digits, 6);
    EXPECT_EQ(view->m_selection, (std::vector<int>{static_cast<int>(before), static_cast<int>(before + 1)}));
    EXPECT_EQ(view->m_undo.Kinds(), std::vector<BYTE>{3});
    std::ofstream(stop) << "stop\n";
    EXPECT_TRUE(peer.Ended(20000));
}

namespace
{
// A 24-bit bitmap file of 4 x 4 pixels.
void WriteBitmapFile(const std::string& path)
{
    std::vector<BYTE> bytes =
        Bytes("424d66000000000000003600000028000000040000000400000001001800000000003000000013"
              "0b0000130b00000000000000000000");
    for (int i = 0; i < 48; ++i)
        bytes.push_back(static_cast<BYTE>(i * 5));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

// A block is outside input, and so are the picture file names it carries: a pasted picture takes
// its image only from a regular file. A name of a folder or of a pipe leaves the picture without
// an image; the picture itself is pasted. The pipe is never opened: a reader's opening would wait
// for a writer for ever. A watcher stands in as that writer, so that a reader shows instead of
// hanging the test.
TEST_F(ItemBlockBytesTest, PicturesOfAPastedBlockLoadOnlyFromRegularFiles)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    const std::string regular = folder + "/plain.bmp";
    WriteBitmapFile(regular);
    const std::string directory = folder + "/folder.bmp";
    std::filesystem::create_directory(directory);
    const std::string pipe = folder + "/pipe.bmp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> pipeOpened{false};
    std::thread watcher([&] {
        while (!done)
        {
            // Opening for writing without waiting succeeds only while a reader has it open.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                pipeOpened = true;
                ::close(fd);
            }
            std::this_thread::yield();
        }
    });
    struct Case
    {
        const char* name;
        std::string path;
        bool image;
    } cases[] = {
        {"a regular file", regular, true},
        {"a folder", directory, false},
        {"a pipe", pipe, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boxes.clear();
        auto* picture = new CStaBit;
        const RECT rect{10, 10, 50, 50};
        picture->SetRect(&rect);
        picture->SetBitmap(0, 0);
        const std::vector<BYTE> block = WriteItemBlock({}, {SystemPath(c.path)}, {picture});
        delete picture;
        PutOnClipboard(view->m_hWnd, block);
        const std::size_t before = items.size();
        frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
        ASSERT_EQ(items.size(), before + 1);
        auto* pasted = dynamic_cast<CStaBit*>(items.back());
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(std::string(pasted->m_strFileName), std::string(SystemPath(c.path)));
        const int index = pasted->GetBitmap(0);
        EXPECT_EQ(index >= 0 && document->GetBitmap(index) != nullptr, c.image);
        EXPECT_TRUE(boxes.empty());
    }
    done = true;
    watcher.join();
    EXPECT_FALSE(pipeOpened) << "the pipe was opened for reading";
    EmptyTheClipboard(view->m_hWnd);
}
