// The bars' layout: the stored form in an archive (golden bytes; another form refused so the
// caller keeps its defaults), the profile form, and the test application's layout saved and
// restored: a floating bar, a hidden one and the docked order.
#include "platform/ui/DockState.h"

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/MemFile.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MiniFrameWnd.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/FrameTestApp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Gives the bytes that the state writes to an archive. The state is not const because the one
// Serialize both stores and loads.
std::vector<BYTE> Stored(CDockState& state)
{
    CMemFile file;
    {
        CArchive archive(&file, CArchive::store);
        state.Serialize(archive);
        // Closing flushes the archive's buffer into the file. Before that, the length taken below
        // could be too short.
        archive.Close();
    }
    const auto size = static_cast<std::size_t>(file.GetLength());
    std::vector<BYTE> bytes(size);
    // Writing left the position at the end, so a read without this would find nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(size));
    return bytes;
}

// Reads a state from the given bytes. The cast only satisfies the constructor's parameter, as
// loading does not write to them. Exceptions from Serialize pass on to the caller, which the
// refusal test relies on.
void Load(CDockState& state, const std::vector<BYTE>& bytes)
{
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive archive(&file, CArchive::load);
    state.Serialize(archive);
}

// One docked and visible bar and one hidden and floating bar, so that both kinds of entry are
// covered. The negative coordinate shows whether the sign survives storing.
CDockState Sample()
{
    CDockState state;
    state.m_sizeScreen = CSize(1024, 768);
    CControlBarInfo docked;
    docked.m_nBarID = AFX_IDW_TOOLBAR;
    docked.m_uDockBarID = AFX_IDW_DOCKBAR_TOP;
    docked.m_nRow = 1;
    docked.m_nColumn = 0;
    state.m_arrBarInfo.push_back(docked);
    CControlBarInfo floating;
    floating.m_nBarID = 1130;
    floating.m_bVisible = FALSE;
    floating.m_bFloating = TRUE;
    floating.m_pointPos = CPoint(300, -20);
    state.m_arrBarInfo.push_back(floating);
    return state;
}

TEST(DockStateTest, TheArchiveFormHasItsGoldenBytes)
{
    CDockState state = Sample();
    // Numbers are stored lowest byte first and negative ones in two's complement: 300 is 2C 01 00
    // 00 and -20 is EC FF FF FF. Layouts already saved depend on this form, so a change to it
    // needs another version number.
    const std::vector<BYTE> expected = {
        'K',  'B',  'D',  'S',  0x01, 0x00, 0x02, 0x00,                         // magic, version, bars
        0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,                         // screen 1024 x 768
        0x00, 0xE8, 0x00, 0x00, 0x05, 0x00, 0x1B, 0xE8, 0x01, 0x00, 0x00, 0x00, // tool bar on top, row 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         // position
        0x6A, 0x04, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 1130 hidden, floating
        0x2C, 0x01, 0x00, 0x00, 0xEC, 0xFF, 0xFF, 0xFF};                        // at (300, -20)
    EXPECT_EQ(Stored(state), expected);
    CDockState read;
    // Loads the fixed bytes and not the output of Stored, so a mistake made alike in writing and
    // reading cannot cancel itself out.
    Load(read, expected);
    ASSERT_EQ(read.m_arrBarInfo.size(), 2u);
    EXPECT_EQ(read.m_sizeScreen, CSize(1024, 768));
    EXPECT_EQ(read.m_arrBarInfo[0].m_uDockBarID, static_cast<UINT>(AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(read.m_arrBarInfo[0].m_nRow, 1);
    EXPECT_TRUE(read.m_arrBarInfo[1].m_bFloating);
    EXPECT_FALSE(read.m_arrBarInfo[1].m_bVisible);
    EXPECT_EQ(read.m_arrBarInfo[1].m_pointPos, CPoint(300, -20));
}

TEST(DockStateTest, ALayoutOfAnotherFormIsRefusedWhole)
{
    CDockState good = Sample();
    const std::vector<BYTE> bytes = Stored(good);
    struct Case
    {
        const char* name;
        std::vector<BYTE> bytes;
    };
    std::vector<BYTE> otherVersion = bytes;
    // The low byte of the version, right after the four bytes of the magic.
    otherVersion[4] = 2;
    std::vector<BYTE> badFlags = bytes;
    // The flags of the first bar: 16 bytes of header and screen size and the 4-byte bar number
    // come before them.
    badFlags[20] = 0x80;
    const Case cases[] = {
        {"another program's layout", {0x02, 0x00, 0x00, 0x00, 0x1B, 0xE8, 0x01, 0x00}},
        {"another version", otherVersion},
        {"unknown flags", badFlags},
        {"cut short", std::vector<BYTE>(bytes.begin(), bytes.begin() + 30)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDockState state = Sample();
        try
        {
            Load(state, c.bytes);
            // Reached only if the load did not throw, which means the damaged layout was accepted.
            ADD_FAILURE() << "read";
        }
        catch (const CArchiveException& e)
        {
            // A wrong form and a premature end are both proper refusals. An exception of another
            // type is not caught here and fails the test.
            EXPECT_TRUE(e.m_cause == CArchiveException::badSchema ||
                        e.m_cause == CArchiveException::endOfFile);
        }
    }
}

TEST(DockStateTest, TheProfileKeepsALayout)
{
    CWinApp app("DockStateTest");
    // Set before the first save, since the application's name and this key decide where the
    // profile is kept.
    app.SetRegistryKey("KorvoTest");
    CDockState state = Sample();
    state.SaveState("Bars");
    EXPECT_EQ(app.GetProfileInt("Bars-Summary", "Bars", 0), 2u);
    // Bars are numbered from zero, so Bar1 is the second one, the floating 1130.
    EXPECT_EQ(app.GetProfileInt("Bars-Bar1", "BarID", 0), 1130u);
    CDockState read;
    ASSERT_TRUE(read.LoadState("Bars"));
    ASSERT_EQ(read.m_arrBarInfo.size(), 2u);
    EXPECT_EQ(read.m_arrBarInfo[1].m_pointPos, CPoint(300, -20));
    EXPECT_EQ(read.m_arrBarInfo[0].m_uDockBarID, static_cast<UINT>(AFX_IDW_DOCKBAR_TOP));
    // A shorter layout leaves no bar of the longer one behind.
    state.m_arrBarInfo.pop_back();
    state.SaveState("Bars");
    // The default of 0 comes back because the entry is gone. Were it left over, it would still say
    // 1130.
    EXPECT_EQ(app.GetProfileInt("Bars-Bar1", "BarID", 0), 0u);
    EXPECT_FALSE(read.LoadState("Nothing"));
    // A failed load also empties the state, which held two bars from the load before.
    EXPECT_TRUE(read.m_arrBarInfo.empty());
}

TEST(DockStateTest, TheApplicationSavesAndRestoresItsBarLayout)
{
    using namespace frame_test;
    TestApplication test;
    CTestMainFrame& frame = *test.frame;
    // The default layout: both tool bars docked on top in rows of their own.
    ASSERT_NE(frame.m_wndToolBar.m_pDockBar, nullptr);
    EXPECT_EQ(frame.m_wndToolBar.m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(frame.m_wndToolBar.m_pDockBar->Rows().size(), 2u);

    // The user's layout: the shapes float, the tool bar is hidden, the status bar too.
    frame.FloatControlBar(&frame.m_wndShapeBar, CPoint(120, 90));
    frame.ShowControlBar(&frame.m_wndToolBar, FALSE, FALSE);
    frame.ShowControlBar(&frame.m_wndStatusBar, FALSE, FALSE);
    test.Settle();
    EXPECT_TRUE(frame.m_wndShapeBar.IsFloating());
    CString caption;
    // A floating bar has a small frame of its own as parent, and that frame shows the bar's title.
    frame.m_wndShapeBar.GetParentFrame()->GetWindowText(caption);
    EXPECT_EQ(caption, "Shapes");
    CDockState saved;
    frame.GetDockState(saved);
    CMemFile file;
    {
        // The block ends the archive's life and so flushes it into the file before the file is
        // rewound and read.
        CArchive archive(&file, CArchive::store);
        saved.Serialize(archive);
    }

    // Back to the defaults.
    frame.DockControlBar(&frame.m_wndShapeBar, AFX_IDW_DOCKBAR_TOP);
    frame.ShowControlBar(&frame.m_wndToolBar, TRUE, FALSE);
    frame.ShowControlBar(&frame.m_wndStatusBar, TRUE, FALSE);
    test.Settle();
    EXPECT_FALSE(frame.m_wndShapeBar.IsFloating());

    // Restored from the stored form.
    CDockState restored;
    file.SeekToBegin();
    {
        CArchive archive(&file, CArchive::load);
        restored.Serialize(archive);
    }
    frame.SetDockState(restored);
    test.Settle();
    EXPECT_TRUE(frame.m_wndShapeBar.IsFloating());
    CRect floatRect;
    frame.m_wndShapeBar.GetParentFrame()->GetWindowRect(&floatRect);
    // The point given to FloatControlBar is the top left corner of the floating frame on the
    // screen, and it survives the round trip.
    EXPECT_EQ(floatRect.TopLeft(), CPoint(120, 90));
    EXPECT_FALSE(frame.m_wndToolBar.IsVisible());
    EXPECT_FALSE(frame.m_wndStatusBar.IsVisible());
    // The MDI client takes the room the hidden bars left.
    CRect client;
    frame.GetClientRect(&client);
    CRect mdi;
    ::GetWindowRect(frame.m_hWndMDIClient, &mdi);
    // GetWindowRect gives screen coordinates, so they are converted before being compared with the
    // client area. With the status bar hidden, both bottoms coincide.
    frame.ScreenToClient(&mdi);
    EXPECT_EQ(mdi.bottom, client.bottom);

    // And the defaults once more through the profile form.
    test.app->SetRegistryKey("KorvoTest");
    frame.DockControlBar(&frame.m_wndShapeBar, AFX_IDW_DOCKBAR_TOP);
    frame.ShowControlBar(&frame.m_wndToolBar, TRUE, FALSE);
    frame.SaveBarState("Layout");
    // Moves the bar away after saving, so that only a working load can bring it back to the dock.
    frame.FloatControlBar(&frame.m_wndShapeBar, CPoint(10, 10));
    frame.LoadBarState("Layout");
    EXPECT_FALSE(frame.m_wndShapeBar.IsFloating());
    EXPECT_TRUE(frame.m_wndToolBar.IsVisible());
    int row = -1;
    int column = -1;
    // FindBar gives its result through row and column, which start at -1 so that a value left
    // unset cannot pass for a real row.
    ASSERT_TRUE(frame.m_wndShapeBar.m_pDockBar->FindBar(&frame.m_wndShapeBar, row, column));
    // Rows count from zero: the shapes are back in the second row, below the tool bar.
    EXPECT_EQ(row, 1);
}
} // namespace
