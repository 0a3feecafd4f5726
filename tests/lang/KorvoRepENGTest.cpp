// The report generator's English language library and its own resource module as built: every
// id of its id header exists in the library, the class library's texts, every menu command
// has its prompt, the tool bar strips have a picture per button of the bars, the dialogs keep
// their controls inside, the texts have the forms the program reads, and the versions.
#include "lang/KorvoRepResource.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/res/AcceleratorTable.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/res/MenuTemplate.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/res/ResourceImage.h"
#include "platform/ui/res/VersionInfo.h"
#include "tests/support/ResourceIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// Checks the report generator's language library, and the version data of its program, against the
// id header and against numbers and texts written in the tests. Library() supplies one shared
// handle for every lookup in the library, and StringOf and CollectCommands build on it or on the
// menus loaded through it. The tests do not depend on each other's order and do not change the
// current resource handle. Where a list of numbers or counts stands in a test, it must be kept in
// step with the resources by hand.
HMODULE Library()
{
    // Loaded at the first call and then kept, even if the load failed. The first test therefore
    // asserts the handle, with the last error, before it looks anything up.
    static const HMODULE module = LoadLibrary("KorvoRepENG.DLL");
    return module;
}

// A text that cannot be loaded is not reported here; it comes back empty, and that is what the
// tests look for.
CString StringOf(UINT id)
{
    CString text;
    LoadStringResource(Library(), id, text);
    return text;
}

// Goes down into popups and records only the entries that carry a command, leaving out separators
// and the popups themselves. The commands of several menus can be added to the same set, which
// drops repeats.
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

// Makes two passes over the header's ids. The first collects the controls of every dialog that
// loads, since control ids can be confirmed only through the dialogs holding them; the second
// checks each id for each of its kinds. A dialog that fails to load is skipped in the first pass
// and reported in the second.
TEST(KorvoRepENGTest, EveryIdOfTheHeaderExistsInTheLibrary)
{
    ASSERT_NE(Library(), nullptr) << GetLastError();
    const std::vector<IdDefinition> ids = ReadIds("lang/KorvoRepResource.h");
    // Guards against a header that yields few or no ids, where the loops below would pass without
    // proving anything.
    ASSERT_GT(ids.size(), 100u);
    std::set<DWORD> controls;
    for (const IdDefinition& id : ids)
    {
        DialogTemplate dialog;
        // The prefix is tested first, so a load is tried only for names that begin with IDD_, and
        // not for other ids that may share a dialog's number.
        if (id.name.rfind("IDD_", 0) == 0 &&
            LoadDialogTemplate(Library(), MAKEINTRESOURCE(id.number), dialog))
        {
            for (const DialogItemTemplate& item : dialog.items)
                controls.insert(item.id);
        }
    }
    for (const IdDefinition& id : ids)
    {
        // Names the header, line and id in each failure message, as the checks below print only
        // null pointers or false values.
        SCOPED_TRACE(id.header + ":" + std::to_string(id.line) + ": " + id.name);
        for (const std::string& kind : id.kinds)
        {
            SCOPED_TRACE(kind);
            // Holds either the text name or a number packed into a pointer. It is fit for
            // FindResource but not for printing, and the text form stays valid only as long as
            // `ids` does.
            const char* name = id.isText ? id.text.c_str() : MAKEINTRESOURCE(id.number);
            // Texts go by number through StringOf, because Win32 resources keep them in shared
            // blocks and not as one resource for each id.
            if (kind == "STRING")
                EXPECT_FALSE(StringOf(static_cast<UINT>(id.number)).IsEmpty());
            else if (kind == "MENU")
                EXPECT_NE(FindResource(Library(), name, RT_MENU), nullptr);
            else if (kind == "ICON")
                EXPECT_NE(FindResource(Library(), name, RT_ICON), nullptr);
            else if (kind == "BITMAP")
                EXPECT_NE(FindResource(Library(), name, RT_BITMAP), nullptr);
            else if (kind == "DIALOG")
                EXPECT_NE(FindResource(Library(), name, RT_DIALOG), nullptr);
            else if (kind == "ACCELERATORS")
                EXPECT_NE(FindResource(Library(), name, RT_ACCELERATOR), nullptr);
            else if (kind == "CURSOR")
                EXPECT_NE(FindResource(Library(), name, RT_CURSOR), nullptr);
            else if (kind == "CONTROL")
                EXPECT_TRUE(controls.count(static_cast<DWORD>(id.number)));
            else
                ADD_FAILURE() << "unknown kind";
        }
    }
    // The ids the start-up checks by number.
    EXPECT_FALSE(StringOf(2).IsEmpty());
    // Asked for by its plain number and not through a header name, so renumbering the table in
    // both the header and the library still fails here.
    EXPECT_NE(FindResource(Library(), MAKEINTRESOURCE(9), RT_ACCELERATOR), nullptr);
}

TEST(KorvoRepENGTest, EveryStandardTextOfTheClassLibraryExists)
{
    int texts = 0;
    for (const IdDefinition& id : ReadIds("platform/ui/StandardIds.h", false))
    {
        // A name is skipped only when it begins with neither prefix; the header's other ids are
        // not texts this test looks for.
        if (id.name.rfind("AFX_IDS_", 0) != 0 && id.name.rfind("AFX_IDP_", 0) != 0)
            continue;
        SCOPED_TRACE(id.name);
        EXPECT_FALSE(StringOf(static_cast<UINT>(id.number)).IsEmpty());
        ++texts;
    }
    // Proves that the loop met texts at all; a changed prefix would otherwise turn the test into
    // one that checks nothing.
    EXPECT_GT(texts, 60);
    EXPECT_GE(StringOf(AFX_IDP_ASK_TO_SAVE).Find("%1"), 0);
    // This text belongs to the report generator's own ids, not to the standard ones counted above.
    // Find gives -1 when the placeholder is absent, so 0, a match at the very start, is accepted.
    EXPECT_GE(StringOf(IDP_REP_FILE_TOO_NEW).Find("%1"), 0);
}

// Puts the commands of four menus, the accelerator table and the listed tool bar buttons into one
// set and then asks for the prompt of each. The button numbers are typed in, so a new button is
// covered only once it is added there or also appears in a menu or among the accelerators.
TEST(KorvoRepENGTest, EveryMenuAndToolBarCommandHasItsPrompt)
{
    std::set<UINT> commands;
    for (UINT menuId : {IDR_REP_FRAME, IDR_REP_REPORT, IDR_REP_RUN_FRAME, IDR_REP_RUN_REPORT})
    {
        MenuTemplate menu;
        ASSERT_TRUE(LoadMenuTemplate(Library(), MAKEINTRESOURCE(menuId), menu)) << menuId;
        CollectCommands(menu.items, commands);
    }
    std::vector<ACCEL> accelerators;
    // Asserted, not just expected: with no table the loop below would add nothing and the missing
    // keys would go unnoticed in the later checks.
    ASSERT_TRUE(LoadAcceleratorTable(Library(), MAKEINTRESOURCE(IDR_REP_ACCELERATORS), accelerators));
    for (const ACCEL& accel : accelerators)
        commands.insert(accel.cmd);
    for (UINT id :
         {57601u, 57603u, 57665u, 57607u, 57609u, 57635u, 57634u, 57637u, 1105u,  1106u, 1101u, 1102u, 1103u,
          1104u,  57648u, 57651u, 57652u, 57650u, 1150u,  1151u,  57669u, 57643u, 1147u, 1148u, 1117u, 1118u,
          1119u,  1120u,  1122u,  1121u,  1125u,  1126u,  1123u,  1124u,  1127u,  1128u, 1129u, 2317u})
        commands.insert(id);
    for (UINT id : commands)
    {
        SCOPED_TRACE(id);
        const std::string prompt = StringOf(id).Str();
        // An assertion ends the whole test at the first command without a prompt, so commands with
        // higher numbers are not looked at until that one is mended.
        ASSERT_FALSE(prompt.empty());
        // Only the first line break counts here. What stands before it is the status text and the
        // rest is the tool tip.
        const std::size_t split = prompt.find('\n');
        ASSERT_NE(split, std::string::npos) << "status text and tool tip";
        EXPECT_GT(split, 0u);
        // Demands at least one character after the line break. For "Print\n" the break is at 5 and
        // the size is 6, so 6 < 6 is false and the empty tool tip fails.
        EXPECT_LT(split + 1, prompt.size());
    }
}

TEST(KorvoRepENGTest, ToolBarStripsHaveAPicturePerButton)
{
    const struct
    {
        UINT id;
        int buttons;
    } bars[] = {{IDB_REP_TOOLBAR, 21}, {IDB_REP_SECOND_BAR, 16}, {IDB_REP_RUN_BAR, 1}};
    for (const auto& bar : bars)
    {
        SCOPED_TRACE(bar.id);
        ResourceImage image;
        ASSERT_TRUE(LoadBitmapImage(Library(), MAKEINTRESOURCE(bar.id), image));
        // Buttons are 16 pixels wide, which makes the three strips 336, 256 and 16 pixels. A strip
        // that grew without its count, or the other way round, fails here.
        EXPECT_EQ(image.width, 16 * bar.buttons);
        EXPECT_EQ(image.height, 15);
        for (int button = 0; button < bar.buttons; ++button)
        {
            // Counts the pixels of one cell that have exactly the opaque light grey of the button
            // face; a slightly different grey does not count.
            int face = 0;
            for (int y = 0; y < 15; ++y)
            {
                for (int x = 0; x < 16; ++x)
                    face += image.Pixel(16 * button + x, y) == 0xFFC0C0C0u;
            }
            // Together the two limits allow 41 to 229 face pixels out of 240: a cell filled edge
            // to edge fails the first, and one left blank fails the second.
            EXPECT_GT(face, 40) << "button " << button;
            EXPECT_LT(face, 16 * 15 - 10) << "button " << button;
        }
    }
    for (UINT id : {IDR_REP_FRAME, IDR_REP_REPORT})
    {
        ResourceImage icon;
        // Loading is all that is asked of the icons and the cursor below; unlike the strips, their
        // sizes are not checked.
        EXPECT_TRUE(LoadIconImage(Library(), MAKEINTRESOURCE(id), icon, 32)) << id;
    }
    ResourceImage cursor;
    EXPECT_TRUE(LoadCursorImage(Library(), CUR_REP_CROSS_HAIR, cursor));
}

TEST(KorvoRepENGTest, DialogsHoldTheirControlsInsideTheirFrames)
{
    const struct
    {
        UINT id;
        // The controls that must be present, not a full list: further controls in a dialog are
        // accepted as long as they pass the checks on position and id. Where a run of ids belongs
        // together, as with IDC_REP_FACT_FIRST, samples from it stand for the rest.
        std::vector<DWORD> controls;
    } dialogs[] = {
        {IDD_REP_PROGRESS, {IDC_REP_PROGRESS_TEXT, IDCANCEL}},
        {IDD_REP_ABOUT, {IDC_REP_ABOUT_TEXT, IDC_REP_ABOUT_PROGRAM, IDC_REP_ABOUT_LIBRARY, IDOK}},
        {IDD_REP_CHECK, {IDC_REP_CHECK_LIST, IDOK}},
        {IDD_REP_LAYOUT_OPTIONS,
         {IDC_REP_KEEP_LAYOUT, IDC_REP_UNIT_MM, IDC_REP_UNIT_INCH, IDC_REP_UNIT_POINT, IDOK, IDCANCEL}},
        {IDD_REP_EDITOR_OPTIONS,
         {IDC_REP_OPTION_SWITCH, IDC_REP_OPTION_SUBSWITCH, IDC_REP_OPTION_CHOICE1, IDC_REP_OPTION_CHOICE2,
          IDC_REP_OPTION_CHOICE3, IDOK, IDCANCEL}},
        {IDD_REP_VALUE,
         {IDC_REP_USE_MASK,
          IDC_REP_MASK,
          IDC_REP_GROUP,
          IDC_REP_TRANSPARENT,
          IDC_REP_BK_COLOUR,
          IDC_REP_TEXT_COLOUR,
          IDC_REP_PREVIEW,
          IDC_REP_FONT,
          IDC_REP_HALIGN_LEFT,
          IDC_REP_HALIGN_RIGHT,
          IDC_REP_HALIGN_CENTRE,
          IDC_REP_VALIGN_TOP,
          IDC_REP_VALIGN_BOTTOM,
          IDC_REP_VALIGN_CENTRE,
          IDC_REP_SAMPLE,
          IDC_REP_TYPE_OLD,
          IDC_REP_TYPE_LONG,
          IDC_REP_TYPE_FLOAT,
          IDC_REP_ALT_FORMAT,
          IDC_REP_DIGITS,
          IDC_REP_DECIMALS,
          IDC_REP_VARIABLE,
          IDOK,
          IDCANCEL}},
        {IDD_REP_CATCH_TIME,
         {IDC_REP_USE_MASK,
          IDC_REP_MASK,
          IDC_REP_GROUP,
          IDC_REP_TRANSPARENT,
          IDC_REP_BK_COLOUR,
          IDC_REP_TEXT_COLOUR,
          IDC_REP_FONT,
          IDC_REP_HALIGN_LEFT,
          IDC_REP_HALIGN_RIGHT,
          IDC_REP_HALIGN_CENTRE,
          IDC_REP_VALIGN_TOP,
          IDC_REP_VALIGN_BOTTOM,
          IDC_REP_VALIGN_CENTRE,
          IDC_REP_TIME_SETTING,
          IDC_REP_DURATION,
          IDC_REP_PERIOD,
          IDC_REP_TIME_OF_DAY,
          IDC_REP_CATCH_WINDOW,
          IDOK,
          IDCANCEL}},
        {IDD_REP_LINE,
         {IDC_REP_STYLE_SOLID, IDC_REP_STYLE_DASH, IDC_REP_STYLE_DOT, IDC_REP_STYLE_DASH_DOT,
          IDC_REP_STYLE_DASH_DOT_DOT, IDC_REP_LINE_WIDTH, IDC_REP_TEXT_COLOUR, IDC_REP_TRANSPARENT,
          IDC_REP_BK_COLOUR, IDC_REP_GROUP_MODE_FIRST, IDC_REP_GROUP_MODE_EVERY, IDC_REP_GROUP,
          IDC_REP_PREVIEW, IDOK, IDCANCEL}},
        {IDD_REP_TEXT,
         {IDC_REP_TEXT, IDC_REP_SINGLE_LINE, IDC_REP_HALIGN_LEFT, IDC_REP_VALIGN_CENTRE,
          IDC_REP_GROUP_MODE_FIRST, IDC_REP_GROUP_MODE_EVERY, IDC_REP_GROUP, IDC_REP_FONT,
          IDC_REP_TEXT_COLOUR, IDC_REP_TRANSPARENT, IDC_REP_BK_COLOUR, IDC_REP_PREVIEW, IDOK, IDCANCEL}},
        {IDD_REP_PAGE_NUMBER,
         {IDC_REP_HALIGN_LEFT, IDC_REP_VALIGN_CENTRE, IDC_REP_FONT, IDC_REP_TEXT_COLOUR, IDC_REP_TRANSPARENT,
          IDC_REP_BK_COLOUR, IDC_REP_PREVIEW, IDOK, IDCANCEL}},
        {IDD_REP_DATE,
         {IDC_REP_KIND_DATE, IDC_REP_KIND_TIME, IDC_REP_SHORT_DATE, IDC_REP_LONG_DATE, IDC_REP_WITH_SECONDS,
          IDC_REP_USE_MASK, IDC_REP_MASK, IDC_REP_HALIGN_LEFT, IDC_REP_VALIGN_CENTRE, IDC_REP_FONT,
          IDC_REP_TEXT_COLOUR, IDC_REP_TRANSPARENT, IDC_REP_BK_COLOUR, IDC_REP_PREVIEW, IDOK, IDCANCEL}},
        {IDD_REP_SYSTEM_VALUE,
         {IDC_REP_FACT_FIRST, IDC_REP_FACT_FIRST + 5, IDC_REP_FACT_LAST, IDC_REP_USE_MASK, IDC_REP_MASK,
          IDC_REP_HALIGN_LEFT, IDC_REP_VALIGN_CENTRE, IDC_REP_FONT, IDC_REP_TEXT_COLOUR, IDC_REP_TRANSPARENT,
          IDC_REP_BK_COLOUR, IDC_REP_GROUP, IDC_REP_PREVIEW, IDOK, IDCANCEL}},
        {IDD_REP_TIME_VALUE,
         {IDC_REP_TIME_KIND_DAY,
          IDC_REP_TIME_KIND_OFFSET,
          IDC_REP_TIME_KIND_STEP,
          IDC_REP_TIME_SETTING,
          IDC_REP_STEP_NUMBER,
          IDC_REP_CATCH_WINDOW,
          IDC_REP_SHOW_MOMENT,
          IDC_REP_SHOW_VALUE,
          IDC_REP_VARIABLE,
          IDC_REP_TYPE_LONG,
          IDC_REP_TYPE_FLOAT,
          IDC_REP_SAMPLE,
          IDC_REP_ALT_FORMAT,
          IDC_REP_DIGITS,
          IDC_REP_DECIMALS,
          IDC_REP_USE_MASK,
          IDC_REP_MASK,
          IDC_REP_GROUP,
          IDC_REP_PREVIEW,
          IDOK,
          IDCANCEL}},
        {IDD_REP_VALUE_STATE,
         {IDC_REP_TYPE_LONG, IDC_REP_TYPE_FLOAT, IDC_REP_LOWER_LIMIT, IDC_REP_UPPER_LIMIT, IDC_REP_BAND_COUNT,
          IDC_REP_BAND_CURRENT, IDC_REP_SAMPLE, IDC_REP_BAND_LOWER, IDC_REP_BAND_UPPER, IDC_REP_TRANSPARENT,
          IDC_REP_FONT, IDC_REP_TEXT_COLOUR, IDC_REP_BK_COLOUR, IDC_REP_GROUP, IDC_REP_PREVIEW, IDOK,
          IDCANCEL}},
        {IDD_REP_VALUE_AXIS,
         {IDC_REP_THREE_STEP, IDC_REP_ENGINEERING, IDC_REP_RANGE_LOW, IDC_REP_RANGE_HIGH, IDC_REP_TEXT_COLOUR,
          IDC_REP_FONT, IDOK, IDCANCEL}},
        {IDD_REP_TIME_AXIS, {IDC_REP_TEXT_COLOUR, IDC_REP_FONT, IDOK, IDCANCEL}},
        {IDD_REP_TREND_GRAPH,
         {IDC_REP_SAMPLE_PERIOD, IDC_REP_CATCH_WINDOW, IDC_REP_CURVE_COUNT, IDC_REP_CURRENT_CURVE,
          IDC_REP_VARIABLE, IDC_REP_GRAPH_COLOURS, IDC_REP_VALUE_AXIS, IDC_REP_TIME_AXIS, IDC_REP_PREVIEW,
          IDOK, IDCANCEL}},
        {IDD_REP_FRAME,
         {IDC_REP_STYLE_SOLID, IDC_REP_STYLE_DASH_DOT_DOT, IDC_REP_LINE_WIDTH, IDC_REP_TEXT_COLOUR,
          IDC_REP_TRANSPARENT, IDC_REP_BK_COLOUR, IDC_REP_GROUP_MODE_FIRST, IDC_REP_GROUP_MODE_EVERY,
          IDC_REP_GROUP_MODE_THIRD, IDC_REP_GROUP, IDC_REP_PREVIEW, IDOK, IDCANCEL}},
        {IDD_REP_RECTANGLE,
         {IDC_REP_FILL_SOLID, IDC_REP_HATCH_HORIZONTAL, IDC_REP_HATCH_VERTICAL, IDC_REP_HATCH_BDIAGONAL,
          IDC_REP_HATCH_FDIAGONAL, IDC_REP_HATCH_CROSS, IDC_REP_HATCH_DIAGCROSS, IDC_REP_TEXT_COLOUR,
          IDC_REP_TRANSPARENT, IDC_REP_BK_COLOUR, IDC_REP_OUTLINE_FLAG, IDC_REP_ROUNDED,
          IDC_REP_GROUP_MODE_FIRST, IDC_REP_GROUP_MODE_EVERY, IDC_REP_GROUP_MODE_THIRD, IDC_REP_GROUP,
          IDC_REP_PREVIEW, IDOK, IDCANCEL}},
        {IDD_REP_BITMAP,
         {IDC_REP_BITMAP_FILE, IDC_REP_BITMAP_BROWSE, IDC_REP_BK_COLOUR, IDC_REP_GROUP_MODE_FIRST,
          IDC_REP_GROUP_MODE_EVERY, IDC_REP_GROUP, IDC_REP_PREVIEW, IDOK, IDCANCEL}},
        {IDD_REP_REPORT_NAME, {IDC_REP_REPORT_NAME, IDOK}},
        {IDD_REP_GRAPH_COLOURS,
         {IDC_REP_TRANSPARENT, IDC_REP_BK_COLOUR, IDC_REP_PLOT_BK_COLOUR, IDC_REP_OUTLINE,
          IDC_REP_OUTLINE_COLOUR, IDC_REP_PLOT_FRAME, IDC_REP_PLOT_FRAME_COLOUR, IDC_REP_GRID,
          IDC_REP_DOTTED_GRID, IDC_REP_GRID_COLOUR, IDC_REP_PEN_WIDTH, IDC_REP_CURVE_COLOUR, IDOK, IDCANCEL}},
        {IDD_REP_PAGE_RANGE, {IDC_REP_FROM_PAGE, IDC_REP_TO_PAGE, IDOK, IDCANCEL}},
        {IDD_REP_PREVIEW_BAR,
         {AFX_ID_PREVIEW_PRINT, AFX_ID_PREVIEW_NEXT, AFX_ID_PREVIEW_PREV, AFX_ID_PREVIEW_NUMPAGE,
          AFX_ID_PREVIEW_ZOOMIN, AFX_ID_PREVIEW_ZOOMOUT, AFX_ID_PREVIEW_CLOSE, ID_REP_ACTIVATE_KORVO}},
        {AFX_IDD_PRINTDLG,
         {AFX_IDC_PRINT_DOCNAME, AFX_IDC_PRINT_PRINTERNAME, AFX_IDC_PRINT_PORTNAME, AFX_IDC_PRINT_PAGENUM,
          IDCANCEL}},
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE(d.id);
        DialogTemplate dialog;
        // Stops the test if the template is missing, since the size and the items used below would
        // mean nothing.
        ASSERT_TRUE(LoadDialogTemplate(Library(), MAKEINTRESOURCE(d.id), dialog));
        // A dialog bar lies inside its frame: no caption of its own.
        EXPECT_EQ(dialog.caption.IsEmpty(), d.id == IDD_REP_PREVIEW_BAR);
        for (DWORD control : d.controls)
            EXPECT_NE(dialog.FindItem(control), nullptr) << control;
        // Starts empty for each dialog. Ids such as IDOK and IDC_REP_GROUP recur from dialog to
        // dialog and only have to be unique within one.
        std::set<DWORD> seen;
        for (const DialogItemTemplate& item : dialog.items)
        {
            SCOPED_TRACE(item.id);
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            // Position and size are in the dialog's own units, the same as its width and height,
            // so they compare directly. A control may end exactly on the edge.
            EXPECT_LE(item.x + item.cx, dialog.cx);
            EXPECT_LE(item.y + item.cy, dialog.cy);
            // Controls with the id 0xFFFF are the ones no code looks up, so they may repeat; two
            // others with the same id would make a lookup ambiguous.
            if (item.id != 0xFFFF)
            {
                EXPECT_TRUE(seen.insert(item.id).second) << "two controls with one id";
            }
        }
    }
    DialogTemplate about;
    ASSERT_TRUE(LoadDialogTemplate(Library(), MAKEINTRESOURCE(IDD_REP_ABOUT), about));
    // Both lines of the about box are format strings, so a translation or edit that loses the "%s"
    // leaves no place for the value to be put in.
    EXPECT_NE(about.FindItem(IDC_REP_ABOUT_PROGRAM)->text.GetName().Find("%s"), -1);
    EXPECT_NE(about.FindItem(IDC_REP_ABOUT_LIBRARY)->text.GetName().Find("%s"), -1);
}

TEST(KorvoRepENGTest, TextsHaveTheFormsTheProgramReads)
{
    for (UINT id : {IDR_REP_REPORT, IDR_REP_RUN_REPORT})
    {
        const std::string names = StringOf(id).Str();
        // Six line breaks mean seven parts, the form of an MFC document string. The count holds
        // even when some parts are empty.
        EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 6) << id;
        // The line breaks on both sides make sure that the extension is a whole part and not the
        // tail of a longer one, such as a filter pattern.
        EXPECT_NE(names.find("\n.krp\n"), std::string::npos) << id;
    }
    // The check's tab stop is a number.
    const std::string stop = StringOf(IDS_REP_CHECK_TAB_STOP).Str();
    // strtol gives 0 for a text that does not begin with a number, an empty one included, so a
    // missing text fails as well.
    EXPECT_GT(std::strtol(stop.c_str(), nullptr, 10), 0);
    // The fault texts end where the positions follow.
    for (UINT id = 10149; id <= 10162; ++id)
    {
        // This number lies inside the range but is left unchecked, which leaves 13 texts under
        // test.
        if (id == 10155)
            continue;
        // Right(1) of an empty text is empty too, so this check also catches a text that is
        // missing altogether.
        EXPECT_EQ(StringOf(id).Right(1), "\t") << id;
    }
    // A type name for every item type.
    for (UINT type = 2000; type <= 2024; ++type)
        EXPECT_EQ(StringOf(type).IsEmpty(), type == 2020) << type;
    const std::string filter = StringOf(IDS_REP_KSF_FILTER).Str();
    // The doubled bar closes the list of name and pattern pairs in an MFC file filter; the pairs
    // before it are not examined here.
    EXPECT_EQ(filter.substr(filter.size() - 2), "||");
}

// Reads the version data from the files on disk, found beside the running executable, so neither
// module has to be loaded and the current folder does not matter.
TEST(KorvoRepENGTest, VersionsOfTheLibraryAndOfTheProgram)
{
    const struct
    {
        CString file;
        const char* description;
    } modules[] = {
        {JoinPath(GetExecutableFolder(), "KorvoRepENG.DLL"), "KorvoRep English language library"},
        {JoinPath(GetExecutableFolder(), "korvorep"), "KorvoRep report generator"},
    };
    for (const auto& m : modules)
    {
        SCOPED_TRACE(m.file.GetString());
        DWORD handle = 0;
        // A size of 0 is how a file without version data, or one that cannot be read, shows
        // itself, so it is ruled out before the buffer is made.
        const DWORD size = GetFileVersionInfoSize(m.file, &handle);
        ASSERT_GT(size, 0u);
        // The values returned below point into this buffer and are not copies, so it must stay
        // alive and unchanged until the last comparison.
        std::vector<BYTE> data(size);
        ASSERT_TRUE(GetFileVersionInfo(m.file, handle, size, data.data()));
        void* value = nullptr;
        UINT length = 0;
        // The block name is written out and not built from the module's translation entry, so a
        // module built for another language or code page fails at this query.
        ASSERT_TRUE(VerQueryValue(data.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &length));
        EXPECT_STREQ(static_cast<const char*>(value), "1, 0, 0, 0");
        ASSERT_TRUE(
            VerQueryValue(data.data(), "\\StringFileInfo\\040904B0\\FileDescription", &value, &length));
        // The same `value` now points at the description; it is compared only after the query
        // succeeded, so the earlier version text cannot be taken for it.
        EXPECT_STREQ(static_cast<const char*>(value), m.description);
    }
}
