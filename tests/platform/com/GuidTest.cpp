// Identifier texts both ways and class names through the registry.
#include "platform/com/Guid.h"

#include "platform/base/Registry.h"
#include "platform/com/Registration.h"
#include "platform/com/TaskMemory.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// In the text form the first three fields print as hex numbers, while the last eight bytes print
// in memory order with a dash after the second. The bytes within that array all differ, so a
// swapped pair would show in the comparisons with kClassText.
constexpr CLSID kClass{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
constexpr char16_t kClassText[] = u"{0123ABCD-4567-89EF-0123-456789ABCDEF}";

// Takes over a string the library allocated: the copy is made first, then the original goes back
// to the task allocator. A null pointer yields an empty string, so this helper does not tell the
// two apart.
std::u16string Taken(LPOLESTR text)
{
    std::u16string copy = text ? text : u"";
    CoTaskMemFree(text);
    return copy;
}

// Writes the default value of the ProgID's CLSID subkey, the entry that leads from a name to a
// class. The size passed includes the terminator. A failed ASSERT returns from this helper only,
// so the calling test goes on.
void RegisterProgId(const char* progId, const char* classText)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, (std::string(progId) + "\\CLSID").c_str(), &key),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(classText),
                            static_cast<DWORD>(std::char_traits<char>::length(classText) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
} // namespace

TEST(GuidTest, TextsOfIdentifiers)
{
    // 38 visible characters (2 braces, 32 hex digits, 4 dashes) plus the terminator make 39; the
    // returned length counts the terminator too.
    OLECHAR text[39];
    EXPECT_EQ(StringFromGUID2(kClass, text, 39), 39);
    EXPECT_EQ(std::u16string(text), kClassText);
    EXPECT_EQ(StringFromGUID2(kClass, text, 38), 0); // no room for the terminator
    LPOLESTR allocated = nullptr;
    ASSERT_EQ(StringFromCLSID(kClass, &allocated), S_OK);
    EXPECT_EQ(Taken(allocated), kClassText);
    EXPECT_EQ(GuidToText(kClass), "{0123ABCD-4567-89EF-0123-456789ABCDEF}");

    const struct
    {
        const char16_t* text;
        HRESULT result;
    } cases[] = {
        {u"{0123ABCD-4567-89EF-0123-456789ABCDEF}", S_OK},
        {u"{0123abcd-4567-89ef-0123-456789abcdef}", S_OK},              // either case reads
        {u"0123ABCD-4567-89EF-0123-456789ABCDEF", CO_E_CLASSSTRING},    // no braces: no ProgID of that name
        {u"{0123ABCD-4567-89EF-0123-456789ABCDE}", CO_E_CLASSSTRING},   // one digit short
        {u"{0123ABCD-4567-89EF-0123-456789ABCDEFF}", CO_E_CLASSSTRING}, // one too many
        {u"{0123ABCD_4567-89EF-0123-456789ABCDEF}", CO_E_CLASSSTRING},  // a dash missing
        {u"{0123ABCD-4567-89EF-0123-456789ABCDEG}", CO_E_CLASSSTRING},  // not hex
        {u"", CO_E_CLASSSTRING},
        {u"No.Such.ProgID", CO_E_CLASSSTRING},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(Utf16ToUtf8(c.text).GetString()));
        CLSID parsed{};
        EXPECT_EQ(CLSIDFromString(c.text, &parsed), c.result);
        if (c.result == S_OK)
        {
            EXPECT_EQ(parsed, kClass);
        }
    }
    // Starts as a real class, so the comparison below proves that the call wrote the null class.
    CLSID parsed = kClass;
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), S_OK); // the platform's null means the null class
    EXPECT_EQ(parsed, CLSID_NULL);
    IID iid{};
    EXPECT_EQ(IIDFromString(kClassText, &iid), S_OK);
    EXPECT_EQ(iid, kClass);
    // Unlike CLSIDFromString, this function takes no ProgIDs, and it reports bad text with a
    // different error code.
    EXPECT_EQ(IIDFromString(u"Korvo.Some.1", &iid), E_INVALIDARG);
}

TEST(GuidTest, ProgIdsThroughTheRegistry)
{
    RegisterProgId("Korvo.Test.1", "{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    RegisterProgId("Korvo.Broken.1", "not an identifier");
    HKEY key = nullptr;
    // Korvo.Test gets no CLSID subkey here, only CurVer, so it can resolve only by going on to
    // Korvo.Test.1 and reading the class there.
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Korvo.Test\\CurVer", &key), ERROR_SUCCESS);
    // 13 bytes: the 12 characters of the name and the terminator.
    ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("Korvo.Test.1"), 13),
              ERROR_SUCCESS);
    RegCloseKey(key);

    const struct
    {
        const char16_t* progId;
        HRESULT result;
    } cases[] = {
        {u"Korvo.Test.1", S_OK},
        {u"korvo.test.1", S_OK}, // key names ignore case
        {u"Korvo.Test", S_OK},   // through CurVer
        {u"Korvo.Broken.1", CO_E_CLASSSTRING},
        {u"Korvo.Missing.1", CO_E_CLASSSTRING},
        {u"CLSID\\{0123ABCD-4567-89EF-0123-456789ABCDEF}", CO_E_CLASSSTRING}, // one key name only
        {u"", CO_E_CLASSSTRING},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(Utf16ToUtf8(c.progId).GetString()));
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.result);
        if (c.result == S_OK)
        {
            EXPECT_EQ(clsid, kClass);
        }
    }
    // CLSIDFromString takes a ProgID where the text is not an identifier.
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(u"Korvo.Test.1", &clsid), S_OK);
    EXPECT_EQ(clsid, kClass);

    LPOLESTR progId = nullptr;
    // So far only the way from name to class has been written. This check has to come before
    // RegisterClassEntries, which adds what the way back from class to name needs.
    EXPECT_EQ(ProgIDFromCLSID(kClass, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);
    ClassRegistration registration;
    registration.clsid = kClass;
    registration.progId = "Korvo.Test.1";
    ASSERT_EQ(RegisterClassEntries(registration), S_OK);
    ASSERT_EQ(ProgIDFromCLSID(kClass, &progId), S_OK);
    EXPECT_EQ(Taken(progId), u"Korvo.Test.1");
}
