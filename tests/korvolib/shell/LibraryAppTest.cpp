// The library manager as it starts and ends: the access level of the main program's
// "korvo.cof", the settings file "korvolib.cof" (its bytes, the headerless and newer forms, a
// path that does not fit), the start without registry values, the first table slots and their
// reuse, the last library opened, the new library and the about box.
#include "tests/korvolib/shell/LibraryShellFixture.h"

#include "korvolib/shell/KorvoCofLevel.h"
#include "korvolib/shell/LibCofFile.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/LogCapture.h"

#include "platform/base/TimeZone.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WindowClass.h"

#include <cstring>

using namespace korvo::test;
using namespace korvolib_shell_test;

namespace
{
// Gives the bytes of a stored korvo.cof, so that a test can alter or shorten its own copy and
// leave the fixture as it is.
std::vector<unsigned char> FixtureCof(const char* fixture)
{
    return ReadBytes(std::string(KORVO_MAIN_FILES_DIR) + "/" + fixture + "/korvo.cof");
}

// A settings file of version 50: 128 bytes before the level.
std::vector<unsigned char> OldCof(WORD level)
{
    // The six characters of the header and a zero make 7 bytes, then come the 128 and the level,
    // low byte first: level 3 is stored as 03 00 at offsets 135 and 136.
    std::vector<unsigned char> bytes(7 + 128 + 2, 0);
    std::memcpy(bytes.data(), "COF050", 6);
    bytes[7 + 128] = static_cast<unsigned char>(level & 0xFF);
    bytes[7 + 128 + 1] = static_cast<unsigned char>(level >> 8);
    // A level 2 where a file of the later layout has its name block.
    bytes[7 + 100] = 2;
    return bytes;
}

class LibraryAppTest : public LibraryShellTest
{};
} // namespace

TEST_F(LibraryAppTest, TheAccessLevelOfKorvoCofAdmitsLevelsZeroAndOne)
{
    const std::vector<unsigned char> level0 = FixtureCof("level0");
    std::vector<unsigned char> foreign = level0;
    foreign[0] = 'X';
    // The level starts at offset 7 + 256 + 608 = 871 and takes two bytes; the copy ends after the
    // first of them.
    const std::vector<unsigned char> cut(level0.begin(), level0.begin() + 7 + 256 + 608 + 1);
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes; // empty: no file
        bool read;
        WORD level;
    } cases[] = {
        {"level 0", level0, true, 0},
        {"level 1", FixtureCof("level1"), true, 1},
        {"level 2", FixtureCof("level2"), true, 2},
        {"level 5", FixtureCof("level5-rights"), true, 5},
        {"missing", {}, false, 0xFFFF},
        {"foreign header", foreign, false, 0xFFFF},
        // Cut within the level: no level is taken from half of it.
        {"cut file", cut, false, 0xFFFF},
        {"version 50, level 1", OldCof(1), true, 1},
        {"version 50, level 3", OldCof(3), true, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that "missing" does not find the file of the case before
        // it.
        const std::string path = NewTestFolder() + "/korvo.cof";
        if (!c.bytes.empty())
            WriteBytes(path, c.bytes);
        const KorvoCofLevel level = ReadKorvoCofLevel(SystemPath(path));
        EXPECT_EQ(level.read, c.read);
        EXPECT_EQ(level.level, c.level);
        // Both conditions count: a file that was read with level 2 is turned away, and so is one
        // that could not be read, whose level stays 0xFFFF.
        EXPECT_EQ(level.AdmitsLibraryManager(), c.read && c.level < 2);
    }
}

TEST_F(LibraryAppTest, OnlyLevelsZeroAndOneStartTheProgram)
{
    const struct
    {
        const char* fixture; // null: no korvo.cof
        bool starts;
    } cases[] = {
        {"level0", true}, {"level1", true}, {"level2", false}, {"level5-rights", false}, {nullptr, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture ? c.fixture : "none");
        // The file of the previous round must go, or the last case, which brings none, would start
        // with an old level. Removing a file that is not there is no error.
        std::filesystem::remove(ProgramFolder() + "/korvo.cof");
        if (c.fixture)
            UseKorvoCof(c.fixture);
        // The boxes shown are collected over the whole test; emptied here, the list holds just
        // this start's messages for the exact comparison below.
        boxes.clear();
        EXPECT_EQ(Start() != FALSE, c.starts);
        if (c.starts)
        {
            ASSERT_NE(Frame(), nullptr);
            EXPECT_NE(Document(), nullptr);
        }
        else
        {
            // A refused start shows this one message and nothing else, and no main window is made.
            EXPECT_EQ(boxes, std::vector<std::string>{Text(IDP_LIB_NO_ACCESS).Str()});
            EXPECT_EQ(Frame(), nullptr);
        }
        // Each round ends its own run, also after a refusal, before the next one calls Start
        // again.
        Close();
    }
}

TEST_F(LibraryAppTest, AStartWithoutSettingsShowsANewLibrary)
{
    UseKorvoCof("level0");
    ASSERT_TRUE(Start());
    // No registry key: universal time, the default program folder.
    EXPECT_EQ(app->m_strProgramFolder, GetDefaultProgramFolder());
    EXPECT_EQ(GetConfiguredZone()->parameters.offset, 0);
    EXPECT_EQ(GetConfiguredZone()->parameters.daylight, 0);
    // Without korvolib.cof (a first start): no message, and a new library with its one item
    // window.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_NE(Document(), nullptr);
    EXPECT_FALSE(Document()->IsModified());
    // With m_bAutoDelete true, a CDocument deletes itself when its last window closes. The library
    // has to outlive its item windows, so the flag must be false after each way of getting a
    // document.
    EXPECT_FALSE(Document()->m_bAutoDelete);
    EXPECT_EQ(Document()->GetGroup(0)->GetItem(0)->m_strName, "ITEM");
    EXPECT_NE(app->m_cfFullPage, 0u);
    EXPECT_NE(app->m_cfPartPage, 0u);
    // Registering a name a second time returns the same number, so this compares the format's
    // name, which other programs have to share.
    EXPECT_EQ(app->m_cfFullPage, ::RegisterClipboardFormat("KORVOLIB - Full Page"));
    EXPECT_NE(app->m_moveCursor, nullptr);
    WNDCLASS registered{};
    // GetClassInfo finds a class under the instance that registered it: "MyView" belongs to the
    // program, "Instance" to the language library.
    EXPECT_TRUE(::GetClassInfo(AfxGetInstanceHandle(), "MyView", &registered));
    EXPECT_TRUE(::GetClassInfo(app->m_languageLibrary.GetLibrary(), "Instance", &registered));
    // The objects reach the application's tables; slot 0 of each is made.
    EXPECT_EQ(CSeam<CObjectApplicationLink>::Get(), app.get());
    EXPECT_NE(app->GetMemoryDC(), nullptr);
    EXPECT_EQ(app->GetFontCount(), 1);
    EXPECT_NE(app->GetFont(0), nullptr);
    EXPECT_EQ(app->GetBitmapCount(), 1);
    EXPECT_EQ(app->GetBitmapName(0), "");

    const std::vector<CMDIChildWnd*> windows = Frame()->ItemWindowsTopmostFirst();
    ASSERT_EQ(windows.size(), 1u);
    // Frame titles are normally brought up to date when the message loop is idle. This test has
    // not called Run, so it asks for the caption directly.
    windows[0]->OnUpdateFrameTitle(TRUE);
    CString caption;
    windows[0]->GetWindowText(caption);
    EXPECT_EQ(caption, "ITEM");

    // Closing writes korvolib.cof: a new library has no path.
    Close();
    LibCofSettings settings;
    // The expected result is a successful read, so the empty path below comes from a file that was
    // written and not from a missing one.
    EXPECT_EQ(ReadLibCof(GetDefaultProgramFolder(), settings), LibCofResult::read);
    EXPECT_EQ(settings.lastLibrary, "");
}

TEST_F(LibraryAppTest, TheTablesReuseEqualFontsFreedSlotsAndTheEmptyBitmap)
{
    UseKorvoCof("level0");
    ASSERT_TRUE(Start());
    LOGFONT font{};
    font.lfHeight = -13;
    std::strcpy(font.lfFaceName, "Sans");
    // Slot 0 was taken at the start, so the first font added gets slot 1.
    const int slot = app->AddFont(font);
    EXPECT_EQ(slot, 1);
    // Bytes after the face name's end do not make another font.
    LOGFONT same = font;
    // "Sans" ends at index 4, so index 10 lies behind its end. Comparing the whole face array
    // would see two fonts here and fill a slot for nothing.
    same.lfFaceName[10] = 'x';
    EXPECT_EQ(app->AddFont(same), slot);
    // Heights -14 and -15 fill slots 2 and 3, which makes four fonts with slots 0 and 1.
    for (int height = -14; height >= -15; --height)
    {
        LOGFONT other = font;
        other.lfHeight = height;
        app->AddFont(other);
    }
    ASSERT_EQ(app->GetFontCount(), 4);
    // Slot 3 freed by the upkeep is the next new font's.
    app->SetFontUsed(3, FALSE);
    app->UpdateFontSlot(3);
    // A freed slot stays in the table without a font, so the numbers of the others do not move.
    // That is why the count is still 4 once the new font has taken slot 3.
    EXPECT_EQ(app->GetFontLog(3), nullptr);
    app->UpdateFontSlot(-1);
    LOGFONT fresh = font;
    fresh.lfHeight = -20;
    EXPECT_EQ(app->AddFont(fresh), 3);
    EXPECT_EQ(app->GetFontCount(), 4);
    // Slot 0 already holds the bitmap with the empty name, so asking for that name returns it and
    // adds nothing.
    EXPECT_EQ(app->AddBitmap(""), 0);
    EXPECT_EQ(app->GetBitmapCount(), 1);
}

TEST_F(LibraryAppTest, TheLastLibraryOfKorvolibCofIsOpened)
{
    UseKorvoCof("level0");
    // The function changes the document before it is saved. A new library already has one item,
    // which is renamed here; with "Valve" added, the opened file must show two.
    const std::string path = WriteLibrary([](CKorvolibDoc& document) {
        document.GetGroup(0)->GetItem(0)->m_strName = "Pump";
        AddItem(document, 0, "Valve");
    });
    LibCofSettings settings;
    settings.lastLibrary = SystemPath(path);
    // The options start at 1, so a 0 found in the frame later can only come from this file.
    settings.editorOptions[0] = 0;
    // The settings must be on disk before Start, which reads them.
    ASSERT_TRUE(WriteLibCof(GetDefaultProgramFolder(), settings));
    ASSERT_TRUE(Start());
    Run();
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->GetPathName(), SystemPath(path));
    EXPECT_EQ(Document()->GetGroup(0)->GetItemCount(), 2);
    EXPECT_FALSE(Document()->m_bAutoDelete);
    EXPECT_EQ(Frame()->m_editorOptions[0], 0);
    EXPECT_EQ(CSeam<CLibraryFrameLink>::Installed(), Frame());
}

TEST_F(LibraryAppTest, NewAndOpenAskAboutAChangedLibraryFirst)
{
    UseKorvoCof("level0");
    const std::string path = WriteLibrary([](CKorvolibDoc& document) { AddItem(document, 1, "Tank"); });
    ASSERT_TRUE(Start());
    boxes.clear();
    CKorvolibDoc* first = Document();
    // Set by hand to make the library count as changed; without it New would have nothing to ask
    // about.
    first->m_bContentChanged = 1;
    // Cancel keeps the library and its window.
    boxAnswer = IDCANCEL;
    app->OnFileNew();
    EXPECT_EQ(Document(), first);
    // The cancelled command must also leave this flag false, or closing the last item window would
    // delete the library that was just kept.
    EXPECT_FALSE(first->m_bAutoDelete);
    EXPECT_EQ(boxes.size(), 1u);
    // No: a new library in its place.
    boxAnswer = IDNO;
    app->OnFileNew();
    // The new document is judged by its state and not compared with first, which may point to a
    // deleted object from here on.
    ASSERT_NE(Document(), nullptr);
    EXPECT_FALSE(Document()->IsModified());
    EXPECT_FALSE(Document()->m_bAutoDelete);

    // Open: the chosen file replaces the library.
    SetFileDialogHook([&](FileDialogRequest& request) {
        // The hook answers in place of the user: it names the file, and TRUE stands for a dialog
        // closed with OK.
        request.chosen = {path};
        return TRUE;
    });
    app->OnFileOpen();
    // The hook refers to the local path, so it is taken out before that goes away.
    SetFileDialogHook({});
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->GetPathName(), SystemPath(path));
    EXPECT_EQ(Document()->GetGroupCount(), 2);
    EXPECT_FALSE(Document()->m_bAutoDelete);
}

TEST_F(LibraryAppTest, TheKeysTheMenusShowReachTheirCommands)
{
    UseKorvoCof("level0");
    ASSERT_TRUE(Start());
    boxes.clear();
    CKorvolibDoc* first = Document();
    // The question is what shows that the key arrived: with an unchanged library, New would leave
    // no box to count.
    first->m_bContentChanged = 1;
    // Ctrl+N is New: it asks about the changed library first; Cancel keeps it.
    boxAnswer = IDCANCEL;
    ASSERT_TRUE(SimulateKey(AfxGetMainWnd()->m_hWnd, 'N', MK_CONTROL));
    // The simulated key takes effect when the message loop handles it, so the checks have to wait
    // for Run.
    Run(1);
    EXPECT_EQ(boxes.size(), 1u) << "Ctrl+N reached New";
    EXPECT_EQ(Document(), first);
    // Nothing to ask about when the program closes.
    first->m_bContentChanged = 0;
}

TEST_F(LibraryAppTest, TheAboutBoxShowsItsText)
{
    UseKorvoCof("level0");
    ASSERT_TRUE(Start());
    std::string shown;
    DialogSteps steps;
    steps.Add([&] {
        HWND dialog = ::GetActiveWindow();
        // A longer text would be cut to 255 characters and its end; the copy in shown outlives
        // this buffer, which is gone when the step returns.
        char text[256] = {};
        ::GetDlgItemText(dialog, IDC_LIB_ABOUT_TEXT, text, sizeof text);
        shown = text;
        SaveScreenshot(dialog, "lib-about.png");
        ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    app->OnAppAbout();
    EXPECT_EQ(shown, Text(IDS_LIB_ABOUT_TEXT).Str());
}

// ---- korvolib.cof

TEST_F(LibraryAppTest, KorvolibCofIsWrittenInItsLayout)
{
    LibCofSettings settings;
    settings.lastLibrary = "\\lib\\Demo.klb";
    // The layout starts at 1, so the 0 written here is told apart from a value that was never
    // stored.
    settings.storeLayout = 0;
    settings.editorOptions[0] = 1;
    settings.editorOptions[1] = 0;
    settings.editorOptions[2] = 1;
    settings.editorOptions[3] = 0x1234;
    const std::string folder = NewTestFolder();
    ASSERT_TRUE(WriteLibCof(SystemPath(folder), settings));
    const std::vector<unsigned char> bytes = ReadBytes(folder + "/korvolib.cof");
    // The file is 7 bytes of header, 256 of path and 10 of options, 273 in all. The vector starts
    // as zeros, which supply the byte after the header text and the end of the path.
    std::vector<unsigned char> expected(7 + 256 + 10, 0);
    std::memcpy(expected.data(), "COF310", 6);
    std::memcpy(expected.data() + 7, "\\lib\\Demo.klb", 13);
    // Five words, low byte first: the store layout 0, then the editor options 1, 0, 1 and 0x1234,
    // the last as 34 12. They start at 7 + 256 = 263.
    const unsigned char options[10] = {0, 0, 1, 0, 0, 0, 1, 0, 0x34, 0x12};
    std::memcpy(expected.data() + 263, options, 10);
    EXPECT_EQ(bytes, expected);

    LibCofSettings read;
    EXPECT_EQ(ReadLibCof(SystemPath(folder), read), LibCofResult::read);
    EXPECT_EQ(read.lastLibrary, "\\lib\\Demo.klb");
    EXPECT_EQ(read.storeLayout, 0);
    EXPECT_EQ(read.editorOptions[3], 0x1234);
}

TEST_F(LibraryAppTest, KorvolibCofOfOtherFormsAndLongPaths)
{
    // Without a header everything moves 7 bytes forward: the path starts at offset 0 and the
    // options at 256.
    std::vector<unsigned char> headerless(256 + 10, 0);
    std::memcpy(headerless.data(), "\\old\\lib.klb", 12);
    headerless[256 + 2] = 0; // dotted marks off
    std::vector<unsigned char> v338(7 + 256 + 10, 0);
    std::memcpy(v338.data(), "COF338", 6);
    std::memcpy(v338.data() + 7, "\\a.klb", 6);
    std::vector<unsigned char> v339 = v338;
    // Changing the last digit makes version 339. The rest equals the accepted file, so the version
    // alone causes the refusal.
    v339[5] = '9';
    std::vector<unsigned char> noNul = v338;
    // Fills the path field to its last byte, leaving no terminating zero. Such a path is dropped
    // as empty, while the file still counts as read.
    std::memset(noNul.data() + 7, 'a', 256);
    // 100 bytes end inside the path field: a good header does not save a file that lacks the rest.
    std::vector<unsigned char> cut(v338.begin(), v338.begin() + 100);
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        LibCofResult result;
        const char* library;
    } cases[] = {
        {"headerless", headerless, LibCofResult::read, "\\old\\lib.klb"},
        {"version 338", v338, LibCofResult::read, "\\a.klb"},
        {"version 339", v339, LibCofResult::refused, ""},
        {"path without its end", noNul, LibCofResult::read, ""},
        {"cut short", cut, LibCofResult::refused, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = NewTestFolder();
        WriteBytes(folder + "/korvolib.cof", c.bytes);
        LibCofSettings settings;
        // A value from before the call must not survive it: the refused files too leave
        // lastLibrary empty.
        settings.lastLibrary = "kept?";
        EXPECT_EQ(ReadLibCof(SystemPath(folder), settings), c.result);
        EXPECT_EQ(settings.lastLibrary, c.library);
    }

    // A path of 300 bytes is written as an empty field, with a log line, never cut.
    LogCapture log;
    LibCofSettings settings;
    settings.lastLibrary = CString(std::string(300, 'p'));
    const std::string folder = NewTestFolder();
    ASSERT_TRUE(WriteLibCof(SystemPath(folder), settings));
    const std::vector<unsigned char> bytes = ReadBytes(folder + "/korvolib.cof");
    // The size is the same as for a short path, so the long one has not pushed the options out of
    // place.
    ASSERT_EQ(bytes.size(), 273u);
    EXPECT_EQ(bytes[7], 0);
    EXPECT_NE(log.Text().find("too long for korvolib.cof"), std::string::npos) << log.Text();
    // A path of 255 bytes still fits with its end.
    settings.lastLibrary = CString(std::string(255, 'q'));
    // 255 characters and the terminating zero fill the 256 bytes exactly; this is the longest path
    // that comes back whole.
    ASSERT_TRUE(WriteLibCof(SystemPath(folder), settings));
    LibCofSettings read;
    ASSERT_EQ(ReadLibCof(SystemPath(folder), read), LibCofResult::read);
    EXPECT_EQ(read.lastLibrary.GetLength(), 255);
}

TEST_F(LibraryAppTest, ANewerKorvolibCofStartsWithANewLibraryAndTheOptionsAsTheyStart)
{
    UseKorvoCof("level0");
    std::vector<unsigned char> v339(7 + 256 + 10, 0);
    std::memcpy(v339.data(), "COF339", 6);
    WriteBytes(ProgramFolder() + "/korvolib.cof", v339);
    ASSERT_TRUE(Start());
    // Unlike a first start without the file, which shows nothing, a file that is there but refused
    // is reported once, and the program still starts.
    EXPECT_EQ(boxes, std::vector<std::string>{Text(IDP_LIB_SETTINGS_MISSING).Str()});
    // The options in the file are all zero, so a 1 here and in the store layout shows that nothing
    // was taken from the refused file.
    EXPECT_EQ(Frame()->m_editorOptions[0], 1);
    EXPECT_EQ(Frame()->m_nStoreLayout, 1);
    ASSERT_NE(Document(), nullptr);
    EXPECT_TRUE(Document()->GetPathName().IsEmpty());
}
