// The clipboard: registered format numbers (the same for the same name in every program of the
// installation), a private format and text round trip through the toolkit's clipboard where
// other programs see them, and the open/empty/close protocol.
#include "platform/ui/Clipboard.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/Wnd.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>
#include <string>

namespace
{
HGLOBAL Block(const void* data, std::size_t size)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(handle), data, size);
    GlobalUnlock(handle);
    return handle;
}

std::string BytesOf(HANDLE handle)
{
    const auto* data = static_cast<const char*>(GlobalLock(handle));
    std::string bytes(data, GlobalSize(handle));
    GlobalUnlock(handle);
    return bytes;
}

class ClipboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_window.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        if (GetOpenClipboardWindow() || OpenClipboard(nullptr))
            CloseClipboard();
    }
    CWnd m_window;
};

TEST_F(ClipboardTest, RegisteredNumbersComeInOrderAndAreSharedThroughTheInstallation)
{
    const UINT page = RegisterClipboardFormat("KORVO - Full Page");
    const UINT part = RegisterClipboardFormat("KORVO - Part Page");
    EXPECT_GE(page, 0xC000u);
    EXPECT_EQ(part, page + 1);
    // Names compare without regard to case.
    EXPECT_EQ(RegisterClipboardFormat("korvo - full page"), page);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    char name[64];
    EXPECT_EQ(GetClipboardFormatName(part, name, sizeof name), 17);
    EXPECT_STREQ(name, "KORVO - Part Page");
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);
    // Every program of the installation reads the numbers from the same table.
    const std::string table =
        korvo::test::ReadText(HostPath((GetInstallationFolder() + "\\ClipboardFormats").GetString()));
    char line[64];
    std::snprintf(line, sizeof line, "0x%04X KORVO - Part Page\n", part);
    EXPECT_NE(table.find(line), std::string::npos) << table;
}

TEST_F(ClipboardTest, APrivateFormatAndTextRoundTripThroughTheToolkitsClipboard)
{
    const UINT format = RegisterClipboardFormat("KORVO - Station");
    const std::string record("\x01\x00\x02\xFFstation", 11);
    ASSERT_TRUE(OpenClipboard(m_window.m_hWnd));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL data = Block(record.data(), record.size());
    EXPECT_EQ(SetClipboardData(format, data), data);
    const char text[] = "Pump \xC3\xBC 1";
    SetClipboardData(CF_TEXT, Block(text, sizeof text));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), m_window.m_hWnd);

    // Other programs see both through the toolkit's clipboard.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QString::fromUtf8("Pump \xC3\xBC 1"));
    const QByteArray shared =
        mime->data(QStringLiteral("application/x-qt-windows-mime;value=\"KORVO - Station\""));
    EXPECT_EQ(std::string(shared.constData(), static_cast<std::size_t>(shared.size())), record);

    EXPECT_TRUE(IsClipboardFormatAvailable(format));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormat("KORVO - Buffer")));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(BytesOf(GetClipboardData(format)), record);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), text);
    GlobalUnlock(GetClipboardData(CF_TEXT));
    const auto* wide = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    EXPECT_EQ(std::u16string(wide), u"Pump \u00FC 1");
    GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
    // The formats in turn: the texts, then the private one.
    std::vector<UINT> formats;
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
        formats.push_back(f);
    EXPECT_EQ(formats, (std::vector<UINT>{CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT, format}));
    EXPECT_EQ(CountClipboardFormats(), 4);
    CloseClipboard();
}

TEST_F(ClipboardTest, DataFromAnotherProgramArrivesByItsName)
{
    // Another program put a record of a registered format and text on the clipboard.
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("from elsewhere"));
    mime->setData(QStringLiteral("application/x-qt-windows-mime;value=\"KORVO - PMaker\""),
                  QByteArray("\x07\x08", 2));
    QGuiApplication::clipboard()->setMimeData(mime);
    const UINT format = RegisterClipboardFormat("KORVO - PMaker");
    ASSERT_TRUE(OpenClipboard(m_window.m_hWnd));
    EXPECT_EQ(BytesOf(GetClipboardData(format)), std::string("\x07\x08", 2));
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "from elsewhere");
    GlobalUnlock(GetClipboardData(CF_TEXT));
    EXPECT_EQ(GetClipboardData(RegisterClipboardFormat("KORVO - Buffer")), nullptr);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    CloseClipboard();
}

TEST_F(ClipboardTest, TheProtocolRefusesWhatIsOutOfTurn)
{
    const char text[] = "x";
    // Not open.
    EXPECT_FALSE(EmptyClipboard());
    HGLOBAL block = Block(text, sizeof text);
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());
    // Open by one window: another cannot open it, the same one can again.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ASSERT_TRUE(m_window.OpenClipboard());
    EXPECT_EQ(GetOpenClipboardWindow(), m_window.m_hWnd);
    EXPECT_FALSE(other.OpenClipboard());
    EXPECT_TRUE(m_window.OpenClipboard());
    // Setting needs emptying first; data made on request is not supported.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    // What was set shows to this opener before closing.
    EXPECT_EQ(GetClipboardData(CF_TEXT), block);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("x"));
    // Emptied and closed with nothing set: the clipboard is empty.
    ASSERT_TRUE(OpenClipboard(m_window.m_hWnd));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}
} // namespace
