// The English language library and the program's own resource module as built: every id of
// the id headers exists in the module that owns it, every menu command has its prompt, the
// tool bar strips have one picture per button, dialogs keep their controls inside, and the
// texts have the forms the program splits and formats.
#include "lang/Resource.h"

#include "korvo/KorvoResource.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/res/AcceleratorTable.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/res/MenuTemplate.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/res/ResourceImage.h"
#include "platform/ui/res/VersionInfo.h"
#include "tests/support/ResourceIds.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// Holds the resources of the built modules against the id headers and against values written in
// the tests, so a change on one side has to be carried to the other. Library lookups share one
// module handle, taken at the first call here, while the program's own file is read by its path.
// ReadIds supplies each id with the kinds to check. Control ids are no resources of their own and
// are therefore sought inside the loaded dialogs. Two tests also make the library the current
// resource handle and leave it so.
HMODULE English()
{
    // The load happens once, at the first call, and its result is kept for the whole run. A failed
    // load is kept as well: later calls return the same null and do not try again.
    static const HMODULE module = LoadLibrary("KorvoENG.DLL");
    return module;
}

// Drops the result of the load and returns the text alone, so the tests take an empty string as
// the sign of a missing text.
CString StringOf(UINT id)
{
    CString text;
    LoadStringResource(English(), id, text);
    return text;
}

// Keeps empty parts: n separators give n + 1 parts. "A|B||" becomes "A", "B", "" and "", and an
// empty text gives one empty part. The checks on part counts rely on this.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text)
    {
        if (c == separator)
        {
            parts.push_back(part);
            part.clear();
        }
        else
        {
            part += c;
        }
    }
    // The last part has no separator after it, so it is added here. This also means the result is
    // never empty, and callers may read parts[0] and back().
    parts.push_back(part);
    return parts;
}

// Gathers the control ids of all dialogs into one set. A control id therefore counts as present if
// some dialog has it; which one is not recorded.
std::set<DWORD> ControlIdsOfDialogs(const std::vector<IdDefinition>& ids)
{
    std::set<DWORD> controls;
    for (const IdDefinition& id : ids)
    {
        // rfind with position 0 can match only at the start, so this is a "begins with" test that
        // does not search the rest of the name.
        if (id.name.rfind("IDD_", 0) != 0)
            continue;
        DialogTemplate dialog;
        // A dialog that does not load is passed over without a failure here; the check by kind in
        // the calling test reports it.
        if (LoadDialogTemplate(English(), MAKEINTRESOURCE(id.number), dialog))
        {
            for (const DialogItemTemplate& item : dialog.items)
                controls.insert(item.id);
        }
    }
    return controls;
}

// Walks the menu tree depth first. A popup adds the commands below it but not an id of its own,
// and separators add nothing. The set merges commands that occur in several menus, so each is
// checked once.
void CollectCommands(const std::vector<MenuItemTemplate>& items, std::set<UINT>& commands)
{
    for (const MenuItemTemplate& item : items)
    {
        if (item.IsPopup())
            CollectCommands(item.items, commands);
        else if (!item.IsSeparator())
            commands.insert(item.id);
    }
}
} // namespace

TEST(KorvoENGTest, LibraryLoadsByItsWindowsNameFromTheExecutableFolder)
{
    HMODULE module = LoadLibraryEx("KorvoENG.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << GetLastError();
    // Loading as a data file and loading in the plain way must give the same handle, as the other
    // tests reach the library through English().
    EXPECT_EQ(module, English());
    // Made current, it serves every CString of the program.
    AfxSetResourceHandle(module);
    CString text;
    EXPECT_TRUE(text.LoadString(IDP_NOTHING_FOUND));
    EXPECT_EQ(text, "No object matches the search.");
    // Gives back the load made by this test. The one held by English() is not given back, and the
    // library is still the current resource handle after this.
    FreeLibrary(module);
}

// Works in two passes: first the control ids of all dialogs are collected, then every id is
// checked once for each kind its header gives it. A kind not handled below fails, so a new kind
// needs a branch of its own.
TEST(KorvoENGTest, EveryIdOfTheLanguageHeaderExistsInTheLibrary)
{
    ASSERT_NE(English(), nullptr) << GetLastError();
    const std::vector<IdDefinition> ids = ReadIds("lang/Resource.h");
    // Without a lower bound, a header that was read as empty would let the loop below pass with
    // nothing checked.
    ASSERT_GT(ids.size(), 150u);
    const std::set<DWORD> controls = ControlIdsOfDialogs(ids);
    for (const IdDefinition& id : ids)
    {
        SCOPED_TRACE(id.header + ":" + std::to_string(id.line) + ": " + id.name);
        for (const std::string& kind : id.kinds)
        {
            SCOPED_TRACE(kind);
            // A resource is named by a text or by a number. MAKEINTRESOURCE packs the number into
            // a pointer value, so `name` may only be handed to the resource functions, never read
            // as a string.
            const char* name = id.isText ? id.text.c_str() : MAKEINTRESOURCE(id.number);
            // Win32 string tables store texts in blocks of sixteen, so a single text cannot be
            // found by FindResource under its own number as the other kinds are.
            if (kind == "STRING")
                EXPECT_FALSE(StringOf(static_cast<UINT>(id.number)).IsEmpty());
            else if (kind == "MENU")
                EXPECT_NE(FindResource(English(), name, RT_MENU), nullptr);
            else if (kind == "ICON")
                EXPECT_NE(FindResource(English(), name, RT_ICON), nullptr);
            else if (kind == "BITMAP")
                EXPECT_NE(FindResource(English(), name, RT_BITMAP), nullptr);
            else if (kind == "DIALOG")
                EXPECT_NE(FindResource(English(), name, RT_DIALOG), nullptr);
            else if (kind == "ACCELERATORS")
                EXPECT_NE(FindResource(English(), name, RT_ACCELERATOR), nullptr);
            else if (kind == "CURSOR")
                EXPECT_NE(FindResource(English(), name, RT_CURSOR), nullptr);
            else if (kind == "CONTROL")
                EXPECT_TRUE(controls.count(static_cast<DWORD>(id.number)));
            else
                ADD_FAILURE() << "unknown kind";
        }
    }
}

TEST(KorvoENGTest, EveryStandardTextOfTheClassLibraryExists)
{
    int texts = 0;
    for (const IdDefinition& id : ReadIds("platform/ui/StandardIds.h", false))
    {
        // Only names with neither prefix are skipped; AFX_IDS_OPENFILE and AFX_IDP_ASK_TO_SAVE
        // both go on to the check.
        if (id.name.rfind("AFX_IDS_", 0) != 0 && id.name.rfind("AFX_IDP_", 0) != 0)
            continue;
        SCOPED_TRACE(id.name);
        EXPECT_FALSE(StringOf(static_cast<UINT>(id.number)).IsEmpty());
        ++texts;
    }
    // Shows that the filter above let names through; with none left, the loop would succeed
    // without testing a text.
    EXPECT_GT(texts, 60);
    EXPECT_EQ(StringOf(AFX_IDP_ASK_TO_SAVE).Find("%1") >= 0, true);
    EXPECT_EQ(StringOf(AFX_IDS_OPENFILE), "Open");
}

// Reads the program's file by path instead of through a loaded module. The kind from the header
// serves directly as the resource type, and each id is looked up by its text.
TEST(KorvoENGTest, EveryIdOfTheProgramHeaderExistsInTheProgramModule)
{
    const CString program = JoinPath(GetExecutableFolder(), "korvo");
    for (const IdDefinition& id : ReadIds("korvo/KorvoResource.h"))
    {
        SCOPED_TRACE(id.name);
        for (const std::string& kind : id.kinds)
        {
            std::vector<BYTE> data;
            EXPECT_TRUE(LoadResourceOfFile(program, id.text.c_str(), kind.c_str(), data)) << kind;
        }
    }
    // The found-object cursor is an animated cursor file whose frames are cursors.
    std::vector<BYTE> ani;
    ASSERT_TRUE(LoadResourceOfFile(program, ANICURSOR_FOUND, ANICURSOR_TYPE, ani));
    // A RIFF file opens with twelve bytes: the tag, a four-byte length and the form type. The size
    // must be known before the ranges up to byte 12 are formed below.
    ASSERT_GT(ani.size(), 12u);
    EXPECT_EQ(std::string(ani.begin(), ani.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(ani.begin() + 8, ani.begin() + 12), "ACON");
    // Built from iterators, the string keeps the zero bytes of the file, so the search for the
    // frame does not stop at the first of them.
    const std::string bytes(ani.begin(), ani.end());
    const std::size_t frame = bytes.find("icon");
    ASSERT_NE(frame, std::string::npos);
    ResourceImage image;
    // A chunk has a four-byte tag and a four-byte length before its data, hence the 8. With the
    // tag at offset 100 of 5000 bytes, decoding starts at 108 with 4892 bytes left.
    EXPECT_TRUE(DecodeIconFile(ani.data() + frame + 8, ani.size() - frame - 8, 32, image));
    EXPECT_EQ(image.hotSpot.x, 15);
}

// Collects the commands from three sources, menus, accelerators and tool bar buttons, into one set
// before checking any. A new tool bar button has to be added to the number list by hand; menus and
// accelerators are read from the library.
TEST(KorvoENGTest, EveryMenuCommandHasItsPrompt)
{
    std::set<UINT> commands;
    for (UINT menuId : {IDR_MAINFRAME, IDR_PROJECTTYPE, IDR_SCRIPTTYPE, IDR_RUNMODE})
    {
        MenuTemplate menu;
        ASSERT_TRUE(LoadMenuTemplate(English(), MAKEINTRESOURCE(menuId), menu)) << menuId;
        CollectCommands(menu.items, commands);
    }
    std::vector<ACCEL> accelerators;
    // The same number names a menu and an accelerator table; the resource type keeps the two
    // apart.
    ASSERT_TRUE(LoadAcceleratorTable(English(), MAKEINTRESOURCE(IDR_MAINFRAME), accelerators));
    for (const ACCEL& accel : accelerators)
        commands.insert(accel.cmd);
    // The tool bar buttons of the three bars.
    for (UINT id :
         {57601u, 57603u, 57665u, 1158u, 1159u, 1110u,  1112u,  1113u,  1172u,  57635u, 57634u, 57637u, 1109u,
          1105u,  1101u,  1102u,  1103u, 1104u, 57648u, 57651u, 57652u, 57650u, 57669u, 1160u,  1164u,  1144u,
          1142u,  1220u,  1221u,  1191u, 1168u, 1171u,  1116u,  1155u,  57643u, 1147u,  1148u,  1117u,  1118u,
          1119u,  1120u,  1122u,  1121u, 1125u, 1126u,  1123u,  1124u,  1127u,  1128u,  1129u})
        commands.insert(id);
    for (UINT id : commands)
    {
        SCOPED_TRACE(id);
        const std::string prompt = StringOf(id).Str();
        ASSERT_FALSE(prompt.empty());
        const std::vector<std::string> parts = Split(prompt, '\n');
        EXPECT_FALSE(parts[0].empty());
        // The recent-file commands, both ends of the range included, need only a status text; all
        // others must have exactly one line break with text on both sides.
        if (id < ID_FILE_MRU_FIRST || id > ID_FILE_MRU_LAST)
        {
            ASSERT_EQ(parts.size(), 2u) << "status text and tool tip";
            EXPECT_FALSE(parts[1].empty());
        }
    }
}

TEST(KorvoENGTest, ToolBarStripsHaveOnePicturePerButton)
{
    const struct
    {
        UINT id;
        int buttons;
    } bars[] = {{IDB_STANDARD_BAR, 23}, {IDB_ARRANGE_BAR, 16}, {IDB_RUN_BAR, 19}};
    for (const auto& bar : bars)
    {
        SCOPED_TRACE(bar.id);
        ResourceImage image;
        ASSERT_TRUE(LoadBitmapImage(English(), MAKEINTRESOURCE(bar.id), image));
        // The pictures lie side by side, 16 pixels wide each: 23 buttons make a strip of 368
        // pixels. Adding a button means changing both the bitmap and the count above.
        EXPECT_EQ(image.width, 16 * bar.buttons);
        EXPECT_EQ(image.height, 15);
        // The button face shows through around every picture.
        for (int button = 0; button < bar.buttons; ++button)
        {
            int face = 0;
            for (int y = 0; y < 15; ++y)
            {
                // Each comparison adds 0 or 1. Button 2, for example, covers columns 32 to 47 of
                // the strip.
                for (int x = 0; x < 16; ++x)
                    face += image.Pixel(16 * button + x, y) == 0xFFC0C0C0u;
            }
            EXPECT_GT(face, 40) << "button " << button;
            // A cell has 240 pixels and fewer than 230 may be face colour, so at least 11 must be
            // drawn; a blank cell fails.
            EXPECT_LT(face, 16 * 15 - 10) << "button " << button;
        }
    }
    ResourceImage pattern;
    ASSERT_TRUE(LoadBitmapImage(English(), MAKEINTRESOURCE(IDB_PATTERN), pattern));
    EXPECT_EQ(pattern.width, 8);
    EXPECT_EQ(pattern.height, 8);
    std::vector<BYTE> dib;
    // The load below names no module, so the library is made the current one first.
    AfxSetResourceHandle(English());
    ASSERT_TRUE(LoadBitmapResource(nullptr, IDB_PATTERN, dib));
    LONG width = 0;
    LONG height = 0;
    WORD bits = 0;
    ASSERT_TRUE(ReadPackedDibHeader(dib.data(), dib.size(), width, height, bits));
    // The colour depth is taken from the header of the stored bitmap, because the decoded image
    // hands out 32-bit pixels and no longer shows it.
    EXPECT_EQ(bits, 1);
}

TEST(KorvoENGTest, IconsAndCursorsHaveTheirSizesAndHotSpots)
{
    for (UINT id : {IDR_MAINFRAME, IDR_PROJECTTYPE})
    {
        for (int size : {16, 32})
        {
            ResourceImage image;
            ASSERT_TRUE(LoadIconImage(English(), MAKEINTRESOURCE(id), image, size)) << id;
            // The size found must be the size asked for, so a picture of another size cannot stand
            // in for a missing one.
            EXPECT_EQ(image.width, size);
            EXPECT_EQ(image.height, size);
        }
    }
    const std::vector<IdDefinition> ids = ReadIds("lang/Resource.h");
    int cursors = 0;
    for (const IdDefinition& id : ids)
    {
        if (id.name.rfind("CUR_", 0) != 0)
            continue;
        SCOPED_TRACE(id.text);
        ResourceImage image;
        ASSERT_TRUE(LoadCursorImage(English(), id.text.c_str(), image));
        EXPECT_EQ(image.width, 32);
        // The hot spot is on the cursor's own picture, or right beside it.
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int x = image.hotSpot.x + dx;
                const int y = image.hotSpot.y + dy;
                // The bounds are tested before Pixel is called, so no pixel outside the picture is
                // read. For a hot spot at (0, 0) only four of the nine places count. The top byte
                // is the opacity, and one pixel that is not fully transparent is enough.
                near = near || (x >= 0 && y >= 0 && x < 32 && y < 32 && (image.Pixel(x, y) >> 24) != 0);
            }
        }
        EXPECT_TRUE(near);
        ++cursors;
    }
    // An exact count: a cursor added to the header or taken out of it needs this number changed
    // too.
    EXPECT_EQ(cursors, 21);
}

TEST(KorvoENGTest, DialogsHoldTheirControlsInsideTheirFrames)
{
    const struct
    {
        UINT id;
        std::vector<DWORD> controls;
    } dialogs[] = {
        {IDD_CANCEL, {IDC_CANCEL_TEXT, IDCANCEL}},
        {IDD_ABOUTBOX, {IDOK, IDC_ABOUT_PROGRAM_VERSION, IDC_ABOUT_LIBRARY_VERSION, IDC_ABOUT_LANGUAGE}},
        {IDD_SELECT_VARIABLE, {IDC_VARIABLE_LIST, IDC_VARIABLE_SEARCH, IDC_VARIABLE_INFO, IDOK, IDCANCEL}},
        {IDD_SET_ZOOM, {IDC_ZOOM_ON, IDC_ZOOM_FIT_WINDOW, IDC_ZOOM_OPTION, IDC_ZOOM_FACTOR, IDOK, IDCANCEL}},
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE(d.id);
        DialogTemplate dialog;
        ASSERT_TRUE(LoadDialogTemplate(English(), MAKEINTRESOURCE(d.id), dialog));
        EXPECT_FALSE(dialog.caption.IsEmpty());
        // In a Win32 dialog template the font's size and name are present only when this style is
        // set.
        EXPECT_TRUE(dialog.style & DS_SETFONT);
        for (DWORD control : d.controls)
            EXPECT_NE(dialog.FindItem(control), nullptr) << control;
        std::set<DWORD> seen;
        for (const DialogItemTemplate& item : dialog.items)
        {
            SCOPED_TRACE(item.id);
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            // Touching the edge is allowed: a control at x 120 with a width of 50 fits a dialog
            // 170 wide.
            EXPECT_LE(item.x + item.cx, dialog.cx);
            EXPECT_LE(item.y + item.cy, dialog.cy);
            // 0xFFFF is the id given to controls the program never addresses, such as fixed
            // labels, so it may occur many times. Any other id must be unique, or a lookup by id
            // could reach the wrong control.
            if (item.id != 0xFFFF)
            {
                EXPECT_TRUE(seen.insert(item.id).second) << "two controls with one id";
            }
        }
    }
    DialogTemplate select;
    ASSERT_TRUE(LoadDialogTemplate(English(), MAKEINTRESOURCE(IDD_SELECT_VARIABLE), select));
    const DialogItemTemplate* list = select.FindItem(IDC_VARIABLE_LIST);
    EXPECT_EQ(list->className, "SysListView32");
    // The list view's type shares the style word with other flags, so it is masked out before the
    // comparison.
    EXPECT_EQ(list->style & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
    EXPECT_EQ(select.FindItem(IDC_VARIABLE_SEARCH)->className, "Edit");
    // Modeless progress dialog: shown by the program when it wants.
    DialogTemplate cancel;
    ASSERT_TRUE(LoadDialogTemplate(English(), MAKEINTRESOURCE(IDD_CANCEL), cancel));
    EXPECT_FALSE(cancel.style & WS_VISIBLE);
}

TEST(KorvoENGTest, TextsHaveTheFormsTheProgramSplitsAndFormats)
{
    EXPECT_FALSE(StringOf(IDR_MAINFRAME).IsEmpty());
    const std::vector<std::string> project = Split(StringOf(IDR_PROJECTTYPE).Str(), '\n');
    // Six line breaks make the seven parts of an MFC document string; the fifth, index 4, is the
    // file extension. The count is asserted first because that index is read next.
    ASSERT_EQ(project.size(), 7u);
    EXPECT_EQ(project[4], ".kpr");
    EXPECT_EQ(Split(StringOf(IDR_SCRIPTTYPE).Str(), '\n').size(), 7u);

    EXPECT_EQ(Split(StringOf(IDS_SERVER_STATES).Str(), '|').size(), 5u);
    EXPECT_EQ(Split(StringOf(IDS_FIELD_PICTURES).Str(), '|').size(), 6u);
    for (UINT id : {IDS_SYSTEM_FILE_FILTER, IDS_DATA_FILE_FILTER, IDS_BITMAP_FILTER})
    {
        // Pairs of name and pattern, closed by "||".
        const std::vector<std::string> parts = Split(StringOf(id).Str(), '|');
        // "Name|*.ext||" splits into four parts, the last two empty, and each further pair adds
        // two. So the count is even and at least 4, which also makes the index from the end valid.
        ASSERT_GE(parts.size(), 4u) << id;
        EXPECT_EQ(parts.size() % 2, 0u) << id;
        EXPECT_EQ(parts[parts.size() - 2] + parts.back(), "") << id;
    }
    for (UINT id : {IDP_PROJECT_TOO_NEW, IDP_PROJECT_PAGES_DAMAGED})
        EXPECT_GE(StringOf(id).Find("%1"), 0) << id;
    for (UINT kind = 0; kind < 8; ++kind)
        EXPECT_FALSE(StringOf(IDS_EVENT_KIND_FIRST + kind).IsEmpty()) << kind;
    // Type names: exactly the codes that are data types.
    for (UINT code = 0; code < 256; ++code)
    {
        const bool dataType = code <= 18 || (code >= 127 && code <= 129) || (code >= 213 && code <= 254);
        // Checks both directions: code 18 must have a name, while 19 and 255 must have none, so a
        // stray text fails as surely as a missing one.
        EXPECT_EQ(StringOf(IDS_TYPE_NAME_FIRST + code).IsEmpty(), !dataType) << code;
    }
    // "Level " followed by two digits names the level records.
    EXPECT_EQ(StringOf(IDS_LEVEL_PREFIX) + "01", "Level 01");
}

TEST(KorvoENGTest, VersionOfTheLibraryAndOfTheProgram)
{
    const struct
    {
        CString file;
        const char* description;
    } modules[] = {
        {JoinPath(GetExecutableFolder(), "KorvoENG.DLL"), "Korvo English language library"},
        {JoinPath(GetExecutableFolder(), "korvo"), "Korvo process monitoring and control"},
    };
    for (const auto& m : modules)
    {
        SCOPED_TRACE(m.file.GetString());
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSize(m.file, &handle);
        ASSERT_GT(size, 0u);
        // VerQueryValue returns pointers into this buffer, so it has to outlive every use of
        // `value` below.
        std::vector<BYTE> data(size);
        ASSERT_TRUE(GetFileVersionInfo(m.file, handle, size, data.data()));
        // As the program reads it: the first translation names the text block.
        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValue(data.data(), "\\VarFileInfo\\Translation", &value, &length));
        const auto* translation = static_cast<const WORD*>(value);
        CString block;
        // The two words are the language and the code page, each written as four hex digits:
        // 0x0409 and 0x04B0 give the block 040904B0.
        block.Format("\\StringFileInfo\\%04X%04X\\", translation[0], translation[1]);
        EXPECT_EQ(block, "\\StringFileInfo\\040904B0\\");
        ASSERT_TRUE(VerQueryValue(data.data(), block + "FileVersion", &value, &length));
        EXPECT_STREQ(static_cast<const char*>(value), "1, 0, 0, 0");
        ASSERT_TRUE(VerQueryValue(data.data(), block + "FileDescription", &value, &length));
        EXPECT_STREQ(static_cast<const char*>(value), m.description);
    }
}
