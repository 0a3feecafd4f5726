// Regional formats: short-date pictures into date formats and field orders, Windows pictures
// into strftime formats, input pictures from the language's field letters, and the decimal
// separator of numbers shown to the user.
#include "korvo/util/LocaleFormats.h"

#include "korvo/util/LocaleTime.h"

#include "platform/base/Profile.h"
#include "platform/base/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace
{
// The map lives inside a function because the loader below is installed as a plain function
// pointer and cannot carry state of its own. ScopedStrings fills and empties this one map, so two
// of them alive at once would share it.
std::map<UINT, std::string>& Strings()
{
    static std::map<UINT, std::string> strings;
    return strings;
}

// An unknown id returns FALSE and leaves the output as it was, so a test has to supply each id it
// wants found.
BOOL LoadTestString(UINT id, CString& out)
{
    const auto it = Strings().find(id);
    if (it == Strings().end())
        return FALSE;
    out = it->second.c_str();
    return TRUE;
}

// Installs string resources for one test.
class ScopedStrings
{
public:
    // The loader in use is read in the initialiser list, before the body installs the test loader.
    // Reading it later would save the test loader as the previous one.
    explicit ScopedStrings(std::map<UINT, std::string> strings) : m_previous(GetStringLoader())
    {
        Strings() = std::move(strings);
        SetStringLoader(&LoadTestString);
    }
    ~ScopedStrings()
    {
        // The earlier loader goes back before the map is emptied, so the test loader is no longer
        // installed when its strings disappear.
        SetStringLoader(m_previous);
        Strings().clear();
    }

private:
    StringLoader m_previous;
};

void SetIntl(const char* key, const char* value)
{
    // A failed ASSERT returns from this helper only; the calling test carries on with the value
    // not written.
    ASSERT_TRUE(WriteProfileString("intl", key, value));
}

// Both values are written before the rebuild, because GetLocaleFormats shows what the last
// BuildLocaleFormats call made of them. Other settings, such as sTime, must also be written before
// this call to be picked up.
void SetRegional(const char* shortDate, const char* dateSeparator)
{
    SetIntl("sShortDate", shortDate);
    SetIntl("sDate", dateSeparator);
    BuildLocaleFormats();
}

std::string Order()
{
    std::string out;
    // Each field number indexes the letters: 0 is D, 1 is M and 2 is Y, so an order of 2, 1, 0
    // reads "YMD". Numbers outside that range would not give a letter.
    for (int field : GetLocaleFormats().dateFieldOrder)
        out += "DMY"[field];
    return out;
}
} // namespace

TEST(LocaleFormatsTest, ShortDatePicturesGiveDateFormatsAndFieldOrders)
{
    // Each row gives a picture and separator, then the expected numeric date, day and month, field
    // order and full short date. With "dddd, d.MMMM yyyy" the numeric date turns the month name
    // into %m, while the full short date keeps it as %B.
    const struct
    {
        const char* shortDate;
        const char* separator;
        const char* dateFormat;
        const char* dayMonthFormat;
        const char* order;
        const char* shortDateFormat;
    } cases[] = {
        {"d.M.yyyy", ".", "%#d.%#m.%Y", "%#d.%#m.", "DMY", "%#d.%#m.%Y"},
        {"M/d/yy", "/", "%#m/%#d/%y", "%#m/%#d", "MDY", "%#m/%#d/%y"},
        // The weekday name does not settle the day; the month name holds the month's place.
        {"dddd, d.MMMM yyyy", ".", "%#d.%m.%Y", "%#d.%m.", "DMY", "%A, %#d.%B %Y"},
        // Without a year the year is appended at the end of the order.
        {"d.M.", ".", "%#d.%#m.%y", "%#d.%#m.", "DMY", "%#d.%#m."},
        {"yyyy-MM-dd", "-", "%Y-%m-%d", "%m-%d", "YMD", "%Y-%m-%d"},
        {"yyy/M/d", "/", "%#Y/%#m/%#d", "%#m/%#d", "YMD", "%#Y/%#m/%#d"},
        // Quoted text is skipped while the fields are looked for.
        {"'dMy' dd/MM/y", "/", "%d/%m/%#y", "%d/%m", "DMY", "dMy %d/%m/%#y"},
        // Only the first run of a settled field counts.
        {"d.M.yy d", ".", "%#d.%#m.%y", "%#d.%#m.", "DMY", "%#d.%#m.%y %#d"},
        // A separator that is a percent sign stays one inside the formats.
        {"d%M%yy", "%", "%#d%%%#m%%%y", "%#d%%%#m", "DMY", "%#d%%%#m%%%y"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shortDate);
        SetRegional(c.shortDate, c.separator);
        const LocaleFormats& f = GetLocaleFormats();
        EXPECT_EQ(f.dateFormat, c.dateFormat);
        EXPECT_EQ(f.dayMonthFormat, c.dayMonthFormat);
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(f.shortDateFormat, c.shortDateFormat);
    }
}

TEST(LocaleFormatsTest, WindowsPicturesBecomeStrftimeFormats)
{
    // The length of a run picks the format: "d" gives %#d, "dd" gives %d, and a run past the
    // longest known form keeps that form, so "ddddd" gives %A like "dddd". The quote character
    // also selects the letters: with the double quote, D, Y and p are fields and d, y and t are
    // plain text; with the single quote it is the reverse. A doubled quote yields one quote, and a
    // percent sign in plain text is doubled so that strftime prints it.
    const struct
    {
        const char* picture;
        char quote;
        const char* expected;
    } cases[] = {
        {"h:mm:ss tt", '\'', "%#I:%M:%S %#p"},
        {"HH:mm:ss", '\'', "%H:%M:%S"},
        {"H:m:s", '\'', "%#H:%#M:%#S"},
        {"hhh HHHH mmm sss", '\'', "%I %H %M %S"},
        {"d dd ddd dddd ddddd", '\'', "%#d %d %a %A %A"},
        {"M MM MMM MMMM", '\'', "%#m %m %b %B"},
        {"y yy yyy yyyy yyyyy", '\'', "%#y %y %#Y %Y %Y"},
        {"W WW w ww", '\'', "%#W %W %w %w"},
        {"tt t", '\'', "%#p %#p"},
        {"D Y p", '\'', "D Y p"},
        {"'o''clock' H", '\'', "o'clock %#H"},
        {"''H''", '\'', "'%#H'"},
        {"'unterminated", '\'', "unterminated"},
        {"DD.MM.YYYY hh:mm", '"', "%d.%m.%Y %I:%M"},
        {"d y t p", '"', "d y t %p"},
        {"\"Y\"YY", '"', "Y%y"},
        {"100% H", '\'', "100%% %#H"},
        {"'50%'", '\'', "50%%"},
        {"\xD0\xB3. yyyy", '\'', "\xD0\xB3. %Y"},
        {"", '\'', ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(ConvertDatePicture(c.picture, c.quote), c.expected);
    }
}

TEST(LocaleFormatsTest, PicturesUseTheLanguagesFieldLetters)
{
    // The time separator has to be set first, since SetRegional does the rebuild that takes it in.
    SetIntl("sTime", ".");
    SetRegional("d.M.yyyy", ".");
    EXPECT_EQ(GetDayPicture(), "d");
    EXPECT_EQ(GetTimePicture(FALSE, TRUE), "H");
    EXPECT_EQ(GetDateTimePicture(TRUE, TRUE), "d.M.y H.m.s");

    // The fields stand in the order year, month, day, hour, minute, second. That is why 'y' gives
    // "r" and the minutes appear as "n", which keeps them apart from the month's "m".
    ScopedStrings strings({{30656, "r|m|d|h|n|s"}});
    SetIntl("sTime", ":");
    SetRegional("M/d/yyyy", "/");
    EXPECT_EQ(GetDayPicture(), "d");
    EXPECT_EQ(GetTimePicture(FALSE, FALSE), "h");
    EXPECT_EQ(GetTimePicture(TRUE, FALSE), "h:n");
    EXPECT_EQ(GetTimePicture(TRUE, TRUE), "h:n:s");
    EXPECT_EQ(GetDateTimePicture(TRUE, FALSE), "m/d/r h:n");
    EXPECT_EQ(GetFieldPicture('y'), "r");
    // A letter that names no field, and a zero character, give an empty picture instead of being
    // echoed back.
    EXPECT_EQ(GetFieldPicture('q'), "");
    EXPECT_EQ(GetFieldPicture(0), "");
}

TEST(LocaleFormatsTest, EmptyFieldLettersFallBackToTheLetter)
{
    // The second field is empty, so the month falls back to the 'M' that was asked for. No rebuild
    // is needed between installing the string and asking for a field.
    ScopedStrings strings({{30656, "R||D"}});
    EXPECT_EQ(GetFieldPicture('y'), "R");
    EXPECT_EQ(GetFieldPicture('M'), "M");
    EXPECT_EQ(GetFieldPicture('d'), "D");
    EXPECT_EQ(GetFieldPicture('s'), "D"); // fewer fields: the last one
}

TEST(LocaleFormatsTest, MissingOrEmptyValuesTakeTheDefaults)
{
    SetIntl("sTime", "");
    SetIntl("sDate", "");
    SetIntl("sTimeFormat", "");
    SetIntl("sShortDate", "");
    // This is the only setting with a value here. It arrives as clockMode 1, yet the empty
    // sTimeFormat still yields the 12-hour default.
    SetIntl("iTime", "1");
    BuildLocaleFormats();
    const LocaleFormats& f = GetLocaleFormats();
    EXPECT_EQ(f.clockMode, 1);
    EXPECT_EQ(f.timeSeparator, ":");
    EXPECT_EQ(f.dateSeparator, ".");
    EXPECT_EQ(f.timeFormat, "%#I:%M:%S %#p");
    EXPECT_EQ(f.dateFormat, "%#m.%#d.%y");
    // The index selects how many parts are shown: 1 stands for hours and minutes, 2 adds the
    // seconds.
    EXPECT_EQ(f.formats24[2], "%H:%M:%S");
    EXPECT_EQ(f.formats12[1], "%I:%M %p");
}

TEST(LocaleFormatsTest, SeparatorsAreWholeCharacters)
{
    SetIntl("sTime", "\xE2\x88\xB6"); // U+2236, three bytes
    SetIntl("sDate", "\xC2\xB7x");    // U+00B7 and more: the first character only
    BuildLocaleFormats();
    const LocaleFormats& f = GetLocaleFormats();
    EXPECT_EQ(f.timeSeparator, "\xE2\x88\xB6");
    EXPECT_EQ(f.dateSeparator, "\xC2\xB7");
    EXPECT_EQ(f.formats24[1], "%H\xE2\x88\xB6%M");
}

TEST(LocaleFormatsTest, DecimalSeparatorOfShownNumbers)
{
    HKEY key = nullptr;
    // The call opens the key if it exists and creates it otherwise. The assertion ends the test on
    // failure, because the later writes need a valid handle.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto setDecimal = [&](const char* text) {
        // The size of a REG_SZ value includes the terminating zero, hence the length plus one.
        RegSetValueEx(key, "sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                      static_cast<DWORD>(std::strlen(text) + 1));
    };
    setDecimal(",");
    ReadDecimalSeparator(TRUE);
    EXPECT_EQ(GetDecimalSeparator(), ",");

    // TRUE puts the registry's comma in force and FALSE the point, so "1,5" becomes "1.5" under
    // FALSE. Only the first separator is replaced: "1.5.6" ends as "1,5.6". Exponents and signs
    // stay untouched.
    const struct
    {
        BOOL on;
        const char* text;
        const char* expected;
    } cases[] = {
        {TRUE, "1.5", "1,5"},           {FALSE, "1,5", "1.5"}, {TRUE, "1,5", "1,5"},     {TRUE, "2", "2"},
        {TRUE, "-1.5e+10", "-1,5e+10"}, {FALSE, "1.5", "1.5"}, {TRUE, "1.5.6", "1,5.6"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ReadDecimalSeparator(c.on);
        CString text = c.text;
        LocalizeDecimalSeparator(text);
        EXPECT_EQ(text, c.expected);
    }

    // The comma is put back in force explicitly, so this part does not depend on which row of the
    // table came last.
    ReadDecimalSeparator(TRUE);
    CString typed = "3,25";
    DelocalizeDecimalSeparator(typed);
    EXPECT_EQ(typed, "3.25");

    // A text longer than three characters is not a separator: the last one stays.
    setDecimal("abcd");
    ReadDecimalSeparator(TRUE);
    EXPECT_EQ(GetDecimalSeparator(), ",");
    // Without the registry value the profile's setting counts.
    RegDeleteValue(key, "sDecimal");
    RegCloseKey(key);
    SetIntl("sDecimal", "\xD9\xAB"); // U+066B, the Arabic decimal separator
    ReadDecimalSeparator(TRUE);
    EXPECT_EQ(GetDecimalSeparator(), "\xD9\xAB");
    CString arabic = "0.5";
    LocalizeDecimalSeparator(arabic);
    // The literal is split because a hex escape swallows all hex digits after it: written in one
    // piece, the 5 would become part of the escape.
    EXPECT_EQ(arabic, "0\xD9\xAB"
                      "5");
}
