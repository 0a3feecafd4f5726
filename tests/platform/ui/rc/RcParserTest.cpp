// The resource compiler's statements: the exact file for a small script, the defaults of
// every control statement, dialog, menu, accelerator, raw data, image and version
// statements, expressions, and errors with their file and line.
#include "platform/ui/rc/RcParser.h"

#include "platform/ui/res/AcceleratorTable.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/res/MenuTemplate.h"
#include "platform/ui/res/VersionInfo.h"
#include "platform/ui/WindowStyles.h"
#include "tests/platform/ui/ResourceFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// The source folder is the include path, so scripts can include the platform's own headers. Data
// files that a test writes beside t.rc can be named without a path. An RcError is not caught here:
// outside ErrorOf it fails the test.
RcCompilation Compile(const std::string& folder, const std::string& script)
{
    WriteText(folder + "/t.rc", script);
    return CompileResourceScript(folder + "/t.rc", {KORVO_SOURCE_DIR});
}

// Compiles for the error alone; the entries are dropped. A script that compiles returns "no
// error", so a check that stops working shows up as a mismatch instead of passing quietly.
std::string ErrorOf(const std::string& folder, const std::string& script)
{
    try
    {
        Compile(folder, script);
    }
    catch (const RcError& error)
    {
        // Cutting after the last slash removes the test folder, which differs between runs, and
        // leaves the form t.rc:4: error: followed by the message.
        const std::string text = error.Describe();
        return text.substr(text.find_last_of('/') + 1);
    }
    return "no error";
}

// Returns the first entry whose type and name both match, or null. The language is not compared,
// so a resource present in two languages gives whichever comes first. The pointer leads into the
// result's entries and is valid only while that result lives and its entries are unchanged.
const ResourceEntry* Find(const RcCompilation& result, const ResourceKey& type, const ResourceKey& name)
{
    for (const ResourceEntry& entry : result.entries)
    {
        if (entry.type.Matches(type) && entry.name.Matches(name))
            return &entry;
    }
    return nullptr;
}

// Finds and decodes a dialog in one step. A missing or undecodable entry is recorded as a failure,
// and the caller still gets a template, so later checks on it may fail as well.
DialogTemplate DialogOf(const RcCompilation& result, WORD id)
{
    const ResourceEntry* entry = Find(result, ResourceKey::FromId(RESOURCE_DIALOG), ResourceKey::FromId(id));
    DialogTemplate dialog;
    // This is EXPECT because a fatal assertion cannot be used in a function that returns a value.
    // The test goes on after it, hence the null check below.
    EXPECT_NE(entry, nullptr);
    if (entry)
    {
        EXPECT_TRUE(DecodeDialogTemplate(entry->data.data(), entry->data.size(), dialog));
    }
    return dialog;
}

// Gives two upper-case digits for each byte, with a line break after every sixteenth so that a
// failure can be read in rows.
std::string Hex(const std::vector<BYTE>& bytes)
{
    std::string out;
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        out += digits;
        out += (i % 16 == 15) ? "\n" : " ";
    }
    return out;
}

// Removes blanks and line breaks, so the expected bytes can be grouped by field while the actual
// ones come in rows of sixteen. Other characters stay and take part in the comparison.
std::string Squeeze(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p)
    {
        if (*p != ' ' && *p != '\n')
            out += *p;
    }
    return out;
}
} // namespace

TEST(RcParserTest, SmallScriptGivesTheseExactBytes)
{
    // The statements stand in another order than the index expected below, which goes by type.
    // LANGUAGE 9, 1 gives 0x0409, that is 9 + (1 << 10). String 17 falls into block 17 / 16 + 1 =
    // 2, at slot 1.
    const RcCompilation result = Compile(NewTestFolder(), R"(
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
LANGUAGE 9, 1
STRINGTABLE
BEGIN
    17 "Ready"
END
2 ACCELERATORS
BEGIN
    "O", ID_FILE_OPEN, VIRTKEY, CONTROL
END
2 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "E&xit", ID_APP_EXIT
    END
END
)");
    // Numbers are stored low byte first. The header takes 12 bytes and the three index entries 20
    // each, so the data starts at 72, or 0x48. The menu's 50 bytes end at 122 and are padded to
    // 124, or 0x7C; the 37 bytes of strings end at 161 and are padded to 164, or 0xA4. A change to
    // the size of one part therefore moves the offsets of those after it.
    const char* const expected =
        // header and index: menu 2, string block 2, accelerators 2, each English (US)
        "4B524553 0100 0000 03000000"
        "FFFF0400 FFFF0200 0904 0000 48000000 32000000"
        "FFFF0600 FFFF0200 0904 0000 7C000000 25000000"
        "FFFF0900 FFFF0200 0904 0000 A4000000 08000000"
        // the menu: plain, help id 0, one pop-up with one command
        "00 00 00000000 0100"
        "10000000 00000000 00000000 0500 2646696C65 0100"
        "00000000 41E10000 00000000 0500 4526786974 0000"
        "0000"
        // strings 16 to 31: only 17
        "0000 0500 5265616479 00000000000000000000000000000000000000000000000000000000"
        "000000"
        // accelerators: Ctrl+O
        "0100 0900 4F00 01E1";
    // Both sides go through Squeeze, so only the digits are compared, not their layout.
    EXPECT_EQ(Squeeze(Hex(WriteResourceFile(result.entries)).c_str()), Squeeze(expected));
}

TEST(RcParserTest, ControlStatementsHaveTheirClassesAndDefaultStyles)
{
    // Every statement has x 1 and y 2, and those with a size have 3 by 4, which lets the loop
    // below check positions without a column for them. The ids differ, so each item can be found
    // on its own.
    const RcCompilation result = Compile(NewTestFolder(), R"(
#include "platform/ui/WindowStyles.h"
#include "platform/ui/StandardIds.h"
1 DIALOG 0, 0, 200, 100
BEGIN
    LTEXT "l", 10, 1, 2, 3, 4
    RTEXT "r", 11, 1, 2, 3, 4
    CTEXT "c", 12, 1, 2, 3, 4
    PUSHBUTTON "p", 13, 1, 2, 3, 4
    DEFPUSHBUTTON "d", 14, 1, 2, 3, 4
    CHECKBOX "k", 15, 1, 2, 3, 4
    AUTOCHECKBOX "a", 16, 1, 2, 3, 4
    RADIOBUTTON "r", 17, 1, 2, 3, 4
    AUTORADIOBUTTON "a", 18, 1, 2, 3, 4
    STATE3 "s", 19, 1, 2, 3, 4
    AUTO3STATE "a", 20, 1, 2, 3, 4
    GROUPBOX "g", 21, 1, 2, 3, 4
    EDITTEXT 22, 1, 2, 3, 4
    COMBOBOX 23, 1, 2, 3, 4
    LISTBOX 24, 1, 2, 3, 4
    SCROLLBAR 25, 1, 2, 3, 4
    ICON 2, 26, 1, 2
    CONTROL "", 27, BUTTON, BS_AUTOCHECKBOX, 1, 2, 3, 4
    CONTROL "List1", 28, WC_LISTVIEW, LVS_REPORT | WS_BORDER | NOT WS_VISIBLE, 1, 2, 3, 4, WS_EX_CLIENTEDGE
    EDITTEXT 29, 1, 2, 3, 4, ES_AUTOHSCROLL | NOT WS_BORDER
    LTEXT "", IDC_STATIC, 1, 2, 3, 4
    COMBOBOX 30, 1, 2, 3, 4, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL
    COMBOBOX 31, 1, 2, 3, 4, CBS_DROPDOWNLIST | WS_VSCROLL
    COMBOBOX 32, 1, 2, 3, 4, WS_VSCROLL
    COMBOBOX 33, 1, 2, 3, 4, CBS_DROPDOWN | NOT WS_TABSTOP
END
)");
    const DialogTemplate dialog = DialogOf(result, 1);
    // These two styles are common to the controls below, except item 28, whose NOT WS_VISIBLE
    // takes one of them away.
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // A style in the script is added to the statement's default, and NOT clears a bit of it: item
    // 29 gains ES_AUTOHSCROLL, loses WS_BORDER and keeps WS_TABSTOP. CONTROL adds no tab stop, so
    // item 27 lacks the one that AUTOCHECKBOX gives item 16. IDC_STATIC comes back as 0xFFFF,
    // since a plain dialog keeps 16-bit ids.
    const struct
    {
        DWORD id;
        const char* className;
        DWORD style;
    } cases[] = {
        {10, "Static", child | SS_LEFT | WS_GROUP},
        {11, "Static", child | SS_RIGHT | WS_GROUP},
        {12, "Static", child | SS_CENTER | WS_GROUP},
        {13, "Button", child | BS_PUSHBUTTON | WS_TABSTOP},
        {14, "Button", child | BS_DEFPUSHBUTTON | WS_TABSTOP},
        {15, "Button", child | BS_CHECKBOX | WS_TABSTOP},
        {16, "Button", child | BS_AUTOCHECKBOX | WS_TABSTOP},
        {17, "Button", child | BS_RADIOBUTTON},
        {18, "Button", child | BS_AUTORADIOBUTTON},
        {19, "Button", child | BS_3STATE | WS_TABSTOP},
        {20, "Button", child | BS_AUTO3STATE | WS_TABSTOP},
        {21, "Button", child | BS_GROUPBOX},
        {22, "Edit", child | ES_LEFT | WS_BORDER | WS_TABSTOP},
        {23, "ComboBox", child | CBS_SIMPLE | WS_TABSTOP},
        {24, "ListBox", child | LBS_NOTIFY | WS_BORDER},
        {25, "ScrollBar", child | SBS_HORZ},
        {26, "Static", child | SS_ICON},
        {27, "Button", child | BS_AUTOCHECKBOX},
        {28, "SysListView32", WS_CHILD | LVS_REPORT | WS_BORDER},
        {29, "Edit", child | ES_AUTOHSCROLL | WS_TABSTOP},
        {0xFFFF, "Static", child | SS_LEFT | WS_GROUP},
        // A combo box's kind given replaces the default kind instead of adding to it.
        {30, "ComboBox", child | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
        {31, "ComboBox", child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {32, "ComboBox", child | CBS_SIMPLE | WS_VSCROLL | WS_TABSTOP},
        {33, "ComboBox", child | CBS_DROPDOWN},
    };
    // The loop below looks items up by id and would not notice an extra one; the count does.
    ASSERT_EQ(dialog.items.size(), std::size(cases));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const DialogItemTemplate* item = dialog.FindItem(c.id);
        // Fatal, because the item is dereferenced next.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->className, c.className);
        EXPECT_EQ(item->style, c.style);
        EXPECT_EQ(item->x, 1);
        EXPECT_EQ(item->y, 2);
    }
    // The first operand of ICON is a number, so it is kept as a resource id and not as the text
    // "2".
    EXPECT_TRUE(dialog.FindItem(26)->text.Matches(ResourceKey::FromId(2)));
    // The script gives this icon a position but no size, and the missing size is stored as 0.
    EXPECT_EQ(dialog.FindItem(26)->cx, 0);
    EXPECT_EQ(dialog.FindItem(28)->exStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(dialog.FindItem(28)->text.GetName(), "List1");
    EXPECT_EQ(dialog.FindItem(13)->cx, 3);
    EXPECT_EQ(dialog.FindItem(13)->cy, 4);
}

TEST(RcParserTest, DialogFrameFontAndExtendedForm)
{
    // The three dialogs show a full plain header, a header with nothing but its coordinates, and
    // the extended form with its additional fields. DISCARDABLE is accepted and changes none of
    // the values checked.
    const RcCompilation result = Compile(NewTestFolder(), R"(
#include "platform/ui/WindowStyles.h"
130 DIALOG DISCARDABLE 10, 20, 162, 68
STYLE DS_MODALFRAME | WS_POPUP | WS_SYSMENU
CAPTION "Edit Argument"
FONT 8, "MS Sans Serif"
BEGIN
END
131 DIALOG 0, 0, 10, 10
BEGIN
END
132 DIALOGEX 0, 0, 10, 10, 77
EXSTYLE WS_EX_TOOLWINDOW
FONT 9, "Segoe", 700, 1, 238
MENU 3
CLASS "MyDialog"
LANGUAGE 5, 1
BEGIN
    CONTROL "x", 100000, "Button", 0, 1, 2, 3, 4, 0, 55
END
)");
    const DialogTemplate edit = DialogOf(result, 130);
    EXPECT_FALSE(edit.extended);
    // The script's STYLE names neither of the last two: CAPTION adds WS_CAPTION, and FONT adds
    // DS_SETFONT.
    EXPECT_EQ(edit.style,
              static_cast<DWORD>(DS_MODALFRAME | WS_POPUP | WS_SYSMENU | WS_CAPTION | DS_SETFONT));
    EXPECT_EQ(edit.caption, "Edit Argument");
    EXPECT_EQ(edit.x, 10);
    EXPECT_EQ(edit.cx, 162);
    EXPECT_EQ(edit.pointSize, 8);
    EXPECT_EQ(edit.faceName, "MS Sans Serif");
    EXPECT_TRUE(edit.items.empty());

    // Without a STYLE statement the dialog gets this default. It has neither CAPTION nor FONT, so
    // nothing is added.
    EXPECT_EQ(DialogOf(result, 131).style, static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU));

    const DialogTemplate extended = DialogOf(result, 132);
    EXPECT_TRUE(extended.extended);
    // The help id is the fifth number, after the four coordinates; only the extended form is given
    // one here.
    EXPECT_EQ(extended.helpId, 77u);
    EXPECT_EQ(extended.exStyle, static_cast<DWORD>(WS_EX_TOOLWINDOW));
    EXPECT_EQ(extended.weight, 700);
    EXPECT_EQ(extended.italic, 1);
    EXPECT_EQ(extended.charSet, 238);
    EXPECT_TRUE(extended.menu.Matches(ResourceKey::FromId(3)));
    EXPECT_EQ(extended.className, "MyDialog");
    ASSERT_EQ(extended.items.size(), 1u);
    // An id above 65535 is possible in the extended form. In a plain DIALOG the id 70000 is an
    // error, as the error test below expects.
    EXPECT_EQ(extended.items[0].id, 100000u);
    EXPECT_EQ(extended.items[0].helpId, 55u);
    const ResourceEntry* entry = Find(result, ResourceKey::FromId(RESOURCE_DIALOG), ResourceKey::FromId(132));
    ASSERT_NE(entry, nullptr);
    // The LANGUAGE inside the dialog's header sets the language of this entry: 5 + (1 << 10) is
    // 0x0405.
    EXPECT_EQ(entry->language, 0x0405);
}

TEST(RcParserTest, MenusOfBothFormsKeepTheirFlags)
{
    const RcCompilation result = Compile(NewTestFolder(), R"(
#include "platform/ui/res/MenuFlags.h"
3 MENU
BEGIN
    POPUP "&File", GRAYED
    BEGIN
        MENUITEM "&Open", 100, CHECKED, INACTIVE
        MENUITEM SEPARATOR
        MENUITEM "Brea&k", 101, MENUBARBREAK MENUBREAK
    END
    MENUITEM "&Help", 102, HELP
END
4 MENUEX
BEGIN
    POPUP "&Run", 200, 0, MFS_GRAYED, 7
    BEGIN
        MENUITEM "&Go", 70000, MFT_RADIOCHECK, MFS_CHECKED | MFS_DEFAULT
        MENUITEM "", , MFT_SEPARATOR
        MENUITEM "Plain"
    END
END
)");
    const ResourceEntry* plain = Find(result, ResourceKey::FromId(RESOURCE_MENU), ResourceKey::FromId(3));
    ASSERT_NE(plain, nullptr);
    MenuTemplate menu;
    ASSERT_TRUE(DecodeMenuTemplate(plain->data.data(), plain->data.size(), menu));
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.items[0].flags, static_cast<UINT>(MF_POPUP | MF_GRAYED));
    ASSERT_EQ(menu.items[0].items.size(), 3u);
    // INACTIVE becomes MF_DISABLED, which is a different flag from the MF_GRAYED that GRAYED
    // gives.
    EXPECT_EQ(menu.items[0].items[0].flags, static_cast<UINT>(MF_CHECKED | MF_DISABLED));
    EXPECT_EQ(menu.items[0].items[1].flags, static_cast<UINT>(MF_SEPARATOR));
    // The two options in the script have no comma between them, and both are taken.
    EXPECT_EQ(menu.items[0].items[2].flags, static_cast<UINT>(MF_MENUBARBREAK | MF_MENUBREAK));
    EXPECT_EQ(menu.items[1].flags, static_cast<UINT>(MF_HELP));
    EXPECT_EQ(menu.items[1].id, 102u);

    const ResourceEntry* ex = Find(result, ResourceKey::FromId(RESOURCE_MENU), ResourceKey::FromId(4));
    ASSERT_NE(ex, nullptr);
    // The same object is decoded into a second time, so decoding has to replace the earlier items:
    // items[0] must now be the Run pop-up, not File.
    ASSERT_TRUE(DecodeMenuTemplate(ex->data.data(), ex->data.size(), menu));
    EXPECT_TRUE(menu.extended);
    const MenuItemTemplate& run = menu.items[0];
    // The numbers after the text are id, type, state and help id: 200, 0, MFS_GRAYED and 7. Type
    // and state end up together in flags, beside the MF_POPUP that the statement adds.
    EXPECT_EQ(run.flags, static_cast<UINT>(MF_POPUP | MFS_GRAYED));
    EXPECT_EQ(run.id, 200u);
    EXPECT_EQ(run.helpId, 7u);
    EXPECT_EQ(run.items[0].id, 70000u);
    EXPECT_EQ(run.items[0].flags, static_cast<UINT>(MFT_RADIOCHECK | MFS_CHECKED | MFS_DEFAULT));
    // The id between the two commas is left empty in the script, yet the type after it is still
    // read as the type.
    EXPECT_TRUE(run.items[1].IsSeparator());
    // Fields left out at the end of an item count as 0.
    EXPECT_EQ(run.items[2].flags, 0u);
    EXPECT_EQ(run.items[2].id, 0u);
}

TEST(RcParserTest, AcceleratorKeysInEveryForm)
{
    const RcCompilation result = Compile(NewTestFolder(), R"(
#include "platform/ui/VirtualKeys.h"
1 ACCELERATORS
BEGIN
    "^C", 10
    "a", 11, VIRTKEY
    "a", 12, ASCII, ALT
    VK_F1, 13, VIRTKEY, SHIFT, CONTROL, NOINVERT
    65, 14
END
)");
    const ResourceEntry* entry =
        Find(result, ResourceKey::FromId(RESOURCE_ACCELERATOR), ResourceKey::FromId(1));
    ASSERT_NE(entry, nullptr);
    std::vector<ACCEL> table;
    ASSERT_TRUE(DecodeAcceleratorTable(entry->data.data(), entry->data.size(), table));
    // Fatal, because the loop runs over the table and indexes the expected list, which has five
    // rows.
    ASSERT_EQ(table.size(), 5u);
    // The caret form gives the control character: C is 67, and 67 - 64 is 3. With VIRTKEY the
    // letter a becomes the key code of A, while with ASCII it keeps its case. A bare number
    // without a type is taken as a character, so 65 has no flags.
    const struct
    {
        BYTE flags;
        WORD key;
        WORD cmd;
    } expected[] = {
        {0, 3, 10},      {FVIRTKEY, 'A', 11},
        {FALT, 'a', 12}, {FVIRTKEY | FSHIFT | FCONTROL | FNOINVERT, 0x70, 13},
        {0, 65, 14},
    };
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].fVirt, expected[i].flags);
        EXPECT_EQ(table[i].key, expected[i].key);
        EXPECT_EQ(table[i].cmd, expected[i].cmd);
    }
}

TEST(RcParserTest, RawDataImagesAndOwnTypes)
{
    const std::string folder = NewTestFolder();
    // The length is given because the third byte is zero and would otherwise end the string.
    WriteText(folder + "/blob.bin", std::string("\x01\x02\x00\x03", 4));
    WriteBytes(folder + "/dot.bmp", MakeBitmapFile(1, 1, [](int, int) { return 0u; }));
    WriteBytes(folder + "/app.ico", MakeIconFile(1, {16}, [](int, int) { return 0xFF000000u; }));
    WriteBytes(folder + "/hand.cur", MakeIconFile(
                                         2, {32}, [](int, int) { return 0xFF000000u; }, 3, 4));
    const RcCompilation result = Compile(folder, R"(
1 RCDATA
BEGIN
    "ab", 1, 0x10203L, -1
END
FoundCursorAni ANICURSOR "blob.bin"
"Quoted" 300 PRELOAD DISCARDABLE "blob.bin"
7 BITMAP "dot.bmp"
2 ICON "app.ico"
HandCursor CURSOR "hand.cur"
)");
    const ResourceEntry* rcdata = Find(result, ResourceKey::FromId(RESOURCE_RCDATA), ResourceKey::FromId(1));
    ASSERT_NE(rcdata, nullptr);
    // The text is stored without a closing zero. A plain number takes two bytes, low byte first,
    // so 1 gives 1, 0 and -1 gives FF, FF. The L makes it four: 0x10203L gives 3, 2, 1, 0.
    EXPECT_EQ(rcdata->data, (std::vector<BYTE>{'a', 'b', 1, 0, 3, 2, 1, 0, 0xFF, 0xFF}));
    // ANICURSOR is no built-in statement, so the word itself becomes the name of the type.
    const ResourceEntry* ani =
        Find(result, ResourceKey::FromName("ANICURSOR"), ResourceKey::FromName("FoundCursorAni"));
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->data, (std::vector<BYTE>{1, 2, 0, 3}));
    // The type may also be a number, here 300. The words PRELOAD and DISCARDABLE before the file
    // name are passed over, and the name is found although its case differs.
    EXPECT_NE(Find(result, ResourceKey::FromId(300), ResourceKey::FromName("quoted")), nullptr);
    const ResourceEntry* bitmap = Find(result, ResourceKey::FromId(RESOURCE_BITMAP), ResourceKey::FromId(7));
    ASSERT_NE(bitmap, nullptr);
    // What remains is the 40-byte information header and one row, which is padded to 4 bytes even
    // for a single pixel.
    EXPECT_EQ(bitmap->data.size(), 40u + 4); // the file without its 14-byte header
    EXPECT_EQ(bitmap->data[0], 40);
    const ResourceEntry* icon = Find(result, ResourceKey::FromId(RESOURCE_ICON), ResourceKey::FromId(2));
    ASSERT_NE(icon, nullptr);
    // An icon directory starts with a reserved word followed by the type word, whose low byte is
    // this one; 1 stands for icon.
    EXPECT_EQ(icon->data[2], 1);
    EXPECT_NE(Find(result, ResourceKey::FromId(RESOURCE_CURSOR), ResourceKey::FromName("HANDCURSOR")),
              nullptr);
    // The files the script named are dependencies of the resource file.
    EXPECT_EQ(result.dependencies.size(), 5u);
}

TEST(RcParserTest, VersionInformationFromTheScript)
{
    const RcCompilation result = Compile(NewTestFolder(), R"(
VS_VERSION_INFO VERSIONINFO
 FILEVERSION 1,2,3,4
 FILEFLAGSMASK 0x3fL
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "FileVersion", "1, 2, 3, 4\0"
            VALUE "ProductName", "Korvo" " HMI"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
)");
    ASSERT_EQ(result.entries.size(), 1u);
    // An identifier that is no macro names the resource.
    EXPECT_TRUE(result.entries[0].name.Matches(ResourceKey::FromName("VS_VERSION_INFO")));
    const std::vector<BYTE>& data = result.entries[0].data;
    // Checked first and fatally, because the queries below walk through this data. The pointers
    // they return lead into it, so it has to stay alive while they are used.
    ASSERT_TRUE(IsValidVersionInfo(data.data(), data.size()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(data.data(), "\\", &value, &length));
    // Two of the four numbers share a DWORD, the earlier in its high half: 1, 2 gives 0x00010002
    // and 3, 4 gives 0x00030004.
    EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionLS, 0x00030004u);
    ASSERT_TRUE(VerQueryValue(data.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &length));
    // The comparison ends at the first zero byte, so the \0 written in the script makes no
    // difference to it.
    EXPECT_STREQ(static_cast<const char*>(value), "1, 2, 3, 4");
    ASSERT_TRUE(VerQueryValue(data.data(), "\\StringFileInfo\\040904B0\\ProductName", &value, &length));
    // The two neighbouring strings in the script are joined into one value.
    EXPECT_STREQ(static_cast<const char*>(value), "Korvo HMI");
    ASSERT_TRUE(VerQueryValue(data.data(), "\\VarFileInfo\\Translation", &value, &length));
    // The translation is two 16-bit numbers, 0x409 and 1200, which makes 4 bytes.
    EXPECT_EQ(length, 4u);
}

TEST(RcParserTest, StringTablesByLanguageAndExpressions)
{
    const RcCompilation result = Compile(NewTestFolder(), R"(
#define BASE 30000
STRINGTABLE
BEGIN
    BASE + 1, "first" " and more"
    (BASE | 0x10) - 2 * 3 "second"
    ~0xFFFFFFFE "third"
    1 << 4 "fourth"
END
STRINGTABLE LANGUAGE 5, 1
BEGIN
    1 "jedna"
END
)");
    const auto text = [&](WORD language, UINT id) {
        for (const ResourceEntry& entry : result.entries)
        {
            if (entry.type.Matches(ResourceKey::FromId(RESOURCE_STRING)) &&
                entry.name.Matches(ResourceKey::FromId(static_cast<WORD>(id / 16 + 1))) &&
                entry.language == language)
            {
                CString out;
                FindStringInBlock(entry.data.data(), entry.data.size(), id % 16, out);
                return std::string(out.Str());
            }
        }
        return std::string("<none>");
    };
    // The first table names no language and is stored under 0.
    EXPECT_EQ(text(0, 30001), "first and more");
    // Multiplication binds before subtraction. The bit 0x10 is already set in 30000, so the id is
    // 30000 - 6 = 29994. This line of the script also has no comma before its text, which is
    // allowed.
    EXPECT_EQ(text(0, (30000 | 0x10) - 6), "second");
    // Expressions are computed in 32 bits, so the inverse of 0xFFFFFFFE is 1.
    EXPECT_EQ(text(0, 1), "third");
    EXPECT_EQ(text(0, 16), "fourth");
    // The id 1 is also used in the first table. This is no duplicate, because the language is part
    // of what tells the entries apart.
    EXPECT_EQ(text(0x0405, 1), "jedna");
    EXPECT_EQ(text(0x0405, 16), "<none>");
}

TEST(RcParserTest, ErrorsNameTheFileAndLine)
{
    const std::string folder = NewTestFolder();
    // Both files stay in place for all cases, while t.rc is written anew for each.
    WriteText(folder + "/not.bmp", "not a bitmap");
    WriteBytes(folder + "/hand.cur", MakeIconFile(
                                         2, {32}, [](int, int) { return 0xFF000000u; }, 3, 4));
    // An error normally names the line of the token that does not fit, so a missing comma is
    // reported at the BEGIN on the next line. The empty menu is reported at its own statement.
    // 40000 is beyond a signed 16-bit coordinate. Resource type 10 in the duplicate message is
    // RCDATA, and braces work like BEGIN and END. In the last case C3 opens a two-byte UTF-8
    // sequence, which 28 cannot continue.
    const struct
    {
        const char* script;
        const char* error;
    } cases[] = {
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "t.rc:4: error: string 1 is defined twice"},
        {"STRINGTABLE\nBEGIN\n 70000 \"a\"\nEND\n",
         "t.rc:3: error: string id must be a number from 0 to 65535"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n", "t.rc:3: error: END expected, found the end of the file"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n FOO \"x\", 1, 2, 3, 4, 5\nEND\n",
         "t.rc:3: error: unknown control 'FOO'"},
        {"1 DIALOG 0, 0, 10\nBEGIN\nEND\n", "t.rc:2: error: ',' expected, found 'BEGIN'"},
        {"1 DIALOG 0, 0, 10, 10\nSTYLE WS_NOTHING\nBEGIN\nEND\n",
         "t.rc:2: error: 'WS_NOTHING' is not defined"},
        {"1 DIALOG 0, 0, 40000, 10\nBEGIN\nEND\n", "t.rc:1: error: coordinate out of range"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n LTEXT \"x\", 70000, 1, 2, 3, 4\nEND\n",
         "t.rc:3: error: control id does not fit 16 bits"},
        {"1 MENU\nBEGIN\nEND\n", "t.rc:1: error: a menu needs at least one item"},
        {"1 MENU\nBEGIN\n ITEM \"x\", 1\nEND\n", "t.rc:3: error: MENUITEM or POPUP expected, found 'ITEM'"},
        {"1 ACCELERATORS\nBEGIN\n \"ab\", 1\nEND\n",
         "t.rc:3: error: an accelerator key is one ASCII character or '^' and a letter"},
        {"1 ACCELERATORS\nBEGIN\n \"a\", 1, CONTROL\nEND\n", "t.rc:3: error: SHIFT and CONTROL need VIRTKEY"},
        {"1 BITMAP \"not.bmp\"\n", "t.rc:1: error: 'not.bmp' is not a bitmap file"},
        {"\n1 BITMAP \"missing.bmp\"\n", "t.rc:2: error: cannot find file 'missing.bmp'"},
        {"1 ICON \"hand.cur\"\n", "t.rc:1: error: 'hand.cur' is a cursor file, not an icon file"},
        {"1 ICON \"not.bmp\"\n", "t.rc:1: error: 'not.bmp': not an icon or cursor file"},
        {"1 BITMAP notbmp\n", "t.rc:1: error: file name in quotes expected, found 'notbmp'"},
        {"1 RCDATA\nBEGIN\n 70000\nEND\n",
         "t.rc:3: error: value does not fit 16 bits (write it with L for 32)"},
        {"1 RCDATA\nBEGIN\n 1 / 0\nEND\n", "t.rc:3: error: division by zero"},
        {"1 RCDATA { 1 }\n1 RCDATA { 2 }\n", "t.rc:2: error: resource 1 of type 10 is defined twice"},
        {"1 MESSAGETABLE \"x.bin\"\n", "t.rc:1: error: MESSAGETABLE resources are not supported"},
        {"1 VERSIONINFO\nBEGIN\n VALUE \"x\", \"a\", 1\nEND\n",
         "t.rc:3: error: a VALUE holds texts or numbers, not both"},
        {"70000 RCDATA { 1 }\n", "t.rc:1: error: resource name must be a number from 0 to 65535"},
        {"\"\" RCDATA { 1 }\n", "t.rc:1: error: resource name must not be empty"},
        {"1\n", "t.rc:1: error: resource type expected, found the end of the file"},
        {", RCDATA\n", "t.rc:1: error: resource name expected, found ','"},
        {"STRINGTABLE\nBEGIN\n 1 \"\xC3\x28\"\nEND\n", "t.rc:3: error: text is not valid UTF-8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(ErrorOf(folder, c.script), c.error);
    }
}

TEST(RcParserTest, DependencyFileListsEveryInput)
{
    // Nothing is read from disk here, so the paths need not exist. Each input follows on its own
    // continued line, and the blank in "my dir" gets a backslash because make would otherwise see
    // two files.
    EXPECT_EQ(MakeDependencyFile("/b/K.res", {"/s/K.rc", "/s/my dir/x.bmp"}),
              "/b/K.res: \\\n  /s/K.rc \\\n  /s/my\\ dir/x.bmp\n");
}
