// Type libraries of the system's text form: what a client reads of one, texts that do not
// read, and the registry after registering and unregistering one (an interface another
// library has taken over since stays with it).
#include "platform/com/TypeLibrary.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/base/String.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/Guid.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Loads a small type library from its text form and checks what a COM client gets back through
// ITypeLib and ITypeInfo, then what registering and unregistering it does to the stored registry
// text. The sample below feeds both the reading test and the registration test. Describe walks a
// loaded library and flattens it into lines, with Documented fetching the names and help strings,
// and Hive returns the registry file, so the tests can compare whole strings. The steps of the
// registration test build on each other: interface keys left by its first round are still there
// when the second begins.
const char kLibrary[] =
    "# A library of two interfaces.\n"
    "library TestLib {10000000-0000-0000-0000-000000000001} 2.1 0x409 \"Test 2.1 Library\"\n"
    "enum COLOUR \"colours\"\n"
    "    RED 0\n"
    "    GREEN -2\n"
    "end\n"
    "interface IFirst {10000000-0000-0000-0000-000000000002} \"the first\"\n"
    "    One \"method One\"\n"
    "    Two \"method Two\"\n"
    "end\n"
    "interface ISecond {10000000-0000-0000-0000-000000000003} \"the second\"\n"
    "end\n"
    "coclass Thing {10000000-0000-0000-0000-000000000004} \"Thing Class\"\n"
    "    ISecond\n"
    "    IFirst\n"
    "end\n";

// A null string shows as "(null)", so a test can tell a missing name or help string from one that
// is present but empty.
std::string Narrow(BSTR text)
{
    return text ? Utf16ToUtf8(text).GetString() : std::string("(null)");
}

// Gives the name and quoted help string of one member, or of the type itself when the member is
// MEMBERID_NIL. A failed lookup becomes "?", which then shows up as a difference in the compared
// text instead of stopping the walk.
std::string Documented(ITypeInfo* type, MEMBERID member)
{
    BSTR name = nullptr;
    BSTR help = nullptr;
    if (FAILED(type->GetDocumentation(member, &name, &help, nullptr, nullptr)))
        return "?";
    const std::string text = Narrow(name) + " \"" + Narrow(help) + "\"";
    // The caller owns both strings that GetDocumentation hands out, so they are freed once their
    // text has been copied.
    SysFreeString(name);
    SysFreeString(help);
    return text;
}

// Every type, member and value of a library, one a line.
std::string Describe(ITypeLib* library)
{
    std::string text;
    BSTR name = nullptr;
    BSTR help = nullptr;
    // Index -1 asks for the documentation of the library itself; indexes from 0 up would ask for
    // one of its types.
    library->GetDocumentation(-1, &name, &help, nullptr, nullptr);
    TLIBATTR* attributes = nullptr;
    library->GetLibAttr(&attributes);
    char head[160];
    // The temporary strings behind the c_str() pointers live until the end of this whole call, so
    // they can be passed directly. The locale is printed in hexadecimal without a prefix: 0x409 in
    // the text comes out as 409.
    std::snprintf(head, sizeof head, "%s \"%s\" %s %u.%u %x\n", Narrow(name).c_str(), Narrow(help).c_str(),
                  GuidToText(attributes->guid).GetString(), attributes->wMajorVerNum,
                  attributes->wMinorVerNum, attributes->lcid);
    text += head;
    // The attributes belong to the library and go back through its own release call, after the
    // last field has been read. The same pattern holds below for type attributes, functions and
    // variables.
    library->ReleaseTLibAttr(attributes);
    SysFreeString(name);
    SysFreeString(help);
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i)
    {
        ITypeInfo* type = nullptr;
        library->GetTypeInfo(i, &type);
        TYPEATTR* typeAttributes = nullptr;
        type->GetTypeAttr(&typeAttributes);
        TYPEKIND kind{};
        library->GetTypeInfoType(i, &kind);
        // The names stand in the order of the TYPEKIND values, 0 for an enum up to 5 for a
        // coclass, because the kind is used directly as the index.
        static const char* const kinds[] = {"enum", "record", "module", "interface", "dispatch", "coclass"};
        text += std::string(kinds[kind]) + " " + Documented(type, MEMBERID_NIL);
        // An enum line in the text form carries no GUID, so none is printed for it.
        if (kind != TKIND_ENUM)
            text += std::string(" ") + GuidToText(typeAttributes->guid).GetString();
        text += "\n";
        for (UINT f = 0; f < typeAttributes->cFuncs; ++f)
        {
            FUNCDESC* function = nullptr;
            type->GetFuncDesc(f, &function);
            // oVft is a byte offset into the method table, and dividing by the pointer size gives
            // the slot. With 8-byte pointers the first method of IFirst lies at offset 24, slot 3,
            // because IUnknown's three methods take slots 0 to 2.
            text += "  " + Documented(type, function->memid) + " slot " +
                    std::to_string(function->oVft / static_cast<SHORT>(sizeof(void*))) + "\n";
            type->ReleaseFuncDesc(function);
        }
        for (UINT v = 0; v < typeAttributes->cVars; ++v)
        {
            VARDESC* variable = nullptr;
            type->GetVarDesc(v, &variable);
            BSTR constant = nullptr;
            type->GetDocumentation(variable->memid, &constant, nullptr, nullptr, nullptr);
            // The value is reached through a pointer inside the description, so it must be read
            // before ReleaseVarDesc. Reading lVal treats the constant as a signed long, which
            // keeps GREEN at -2.
            text += "  " + Narrow(constant) + " = " + std::to_string(variable->lpvarValue->lVal) + "\n";
            SysFreeString(constant);
            type->ReleaseVarDesc(variable);
        }
        for (UINT c = 0; c < typeAttributes->cImplTypes; ++c)
        {
            ITypeInfo* implemented = nullptr;
            type->GetImplTypeInfo(c, &implemented);
            // Interfaces are listed in the order the coclass names them, so ISecond comes before
            // IFirst although it is declared after it.
            text += "  implements " + Documented(implemented, MEMBERID_NIL) + "\n";
            implemented->Release();
        }
        type->ReleaseTypeAttr(typeAttributes);
        type->Release();
    }
    return text;
}

// Reads the HKEY_CLASSES_ROOT file from the installation folder rather than asking the registry
// functions, so the tests see what has really been written by the time a call returns.
std::string Hive()
{
    return korvo::test::ReadText(
        HostPath(JoinPath(GetInstallationFolder(), "HKEY_CLASSES_ROOT.reg").GetString()));
}
} // namespace

TEST(TypeLibraryTest, ClientReadsNamesHelpStringsMembersAndValues)
{
    const std::string file = korvo::test::NewTestFolder() + "/test.types";
    korvo::test::WriteText(file, kLibrary);
    ITypeLib* library = nullptr;
    ASSERT_EQ(LoadTypeLib(Utf8ToUtf16(file).c_str(), &library), S_OK);
    EXPECT_EQ(Describe(library),
              "TestLib \"Test 2.1 Library\" {10000000-0000-0000-0000-000000000001} 2.1 409\n"
              "enum COLOUR \"colours\"\n"
              "  RED = 0\n"
              "  GREEN = -2\n"
              "interface IFirst \"the first\" {10000000-0000-0000-0000-000000000002}\n"
              "  One \"method One\" slot 3\n"
              "  Two \"method Two\" slot 4\n"
              "interface ISecond \"the second\" {10000000-0000-0000-0000-000000000003}\n"
              "coclass Thing \"Thing Class\" {10000000-0000-0000-0000-000000000004}\n"
              "  implements ISecond \"the second\"\n"
              "  implements IFirst \"the first\"\n");

    ITypeInfo* type = nullptr;
    // Only the last byte differs between the sample's GUIDs; 3 picks ISecond, the interface
    // without methods that the next checks need.
    constexpr GUID second{0x10000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
    ASSERT_EQ(library->GetTypeInfoOfGuid(second, &type), S_OK);
    EXPECT_EQ(Documented(type, MEMBERID_NIL), "ISecond \"the second\"");
    EXPECT_EQ(type->GetDocumentation(0x60010000, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
    // Starting from a pointer that is not null proves that the failing call itself writes null to
    // it.
    FUNCDESC* function = reinterpret_cast<FUNCDESC*>(0x1);
    EXPECT_EQ(type->GetFuncDesc(0, &function), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(function, nullptr);
    type->Release();
    // The sample has four types, at indexes 0 to 3, so both 5 here and 9 in the next call lie past
    // the end.
    EXPECT_EQ(library->GetTypeInfo(5, &type), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(library->GetDocumentation(9, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
    library->Release();
}

TEST(TypeLibraryTest, TextsThatDoNotRead)
{
    // A valid library line. Cases that begin with it must fail because of what follows, not
    // because of the header.
    const std::string head = "library L {10000000-0000-0000-0000-000000000001} 1.0 0 \"L\"\n";
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"no library line", "interface I {10000000-0000-0000-0000-000000000002} \"I\"\nend\n"},
        {"a type before the library", "enum E\nend\n" + head},
        {"two library lines", head + head},
        {"a bad version", "library L {10000000-0000-0000-0000-000000000001} one 0 \"L\"\n"},
        {"a bad identifier", head + "interface I {nothing} \"I\"\nend\n"},
        {"an open type", head + "enum E\n  A 1\n"},
        {"a constant without value", head + "enum E\n  A\nend\n"},
        {"a method without help",
         head + "interface I {10000000-0000-0000-0000-000000000002} \"I\"\n  M\nend\n"},
        {"a class of an unknown interface",
         head + "coclass C {10000000-0000-0000-0000-000000000003} \"C\"\n  INone\nend\n"},
        {"an unclosed text", "library L {10000000-0000-0000-0000-000000000001} 1.0 0 \"L\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The made-up address must be replaced by null on failure, so that a caller who ignores
        // the result does not release a pointer that was never set.
        ITypeLib* library = reinterpret_cast<ITypeLib*>(0x1);
        EXPECT_EQ(LoadTypeLibFromText(c.text.data(), c.text.size(), &library), TYPE_E_INVDATAREAD);
        EXPECT_EQ(library, nullptr);
    }
    ITypeLib* library = nullptr;
    // A file that cannot be opened gives a different error from one whose content does not read,
    // and a null path is refused as a bad argument.
    EXPECT_EQ(LoadTypeLib(u"/nowhere/libnone.so", &library), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(LoadTypeLib(nullptr, &library), E_INVALIDARG);
}

TEST(TypeLibraryTest, RegisteredAndTakenOut)
{
    ITypeLib* library = nullptr;
    ASSERT_EQ(LoadTypeLibFromText(kLibrary, std::strlen(kLibrary), &library), S_OK);
    // With no help folder given, HELPDIR is taken from the folder of the library's path:
    // "/opt/test/libtest.so" gives "/opt/test".
    ASSERT_EQ(RegisterTypeLib(library, u"/opt/test/libtest.so", nullptr), S_OK);
    library->Release();
    // The whole file is compared, so nothing else may be registered under this root beforehand.
    // Only the two interfaces and the library get keys; the enum and the coclass leave no trace.
    EXPECT_EQ(Hive(),
              "REGEDIT4\n\n"
              "[HKEY_CLASSES_ROOT]\n\n"
              "[HKEY_CLASSES_ROOT\\Interface]\n\n"
              "[HKEY_CLASSES_ROOT\\Interface\\{10000000-0000-0000-0000-000000000002}]\n"
              "@=\"IFirst\"\n\n"
              "[HKEY_CLASSES_ROOT\\Interface\\{10000000-0000-0000-0000-000000000002}\\TypeLib]\n"
              "@=\"{10000000-0000-0000-0000-000000000001}\"\n"
              "\"Version\"=\"2.1\"\n\n"
              "[HKEY_CLASSES_ROOT\\Interface\\{10000000-0000-0000-0000-000000000003}]\n"
              "@=\"ISecond\"\n\n"
              "[HKEY_CLASSES_ROOT\\Interface\\{10000000-0000-0000-0000-000000000003}\\TypeLib]\n"
              "@=\"{10000000-0000-0000-0000-000000000001}\"\n"
              "\"Version\"=\"2.1\"\n\n"
              "[HKEY_CLASSES_ROOT\\TypeLib]\n\n"
              "[HKEY_CLASSES_ROOT\\TypeLib\\{10000000-0000-0000-0000-000000000001}]\n\n"
              "[HKEY_CLASSES_ROOT\\TypeLib\\{10000000-0000-0000-0000-000000000001}\\2.1]\n"
              "@=\"Test 2.1 Library\"\n\n"
              "[HKEY_CLASSES_ROOT\\TypeLib\\{10000000-0000-0000-0000-000000000001}\\2.1\\409]\n\n"
              "[HKEY_CLASSES_ROOT\\TypeLib\\{10000000-0000-0000-0000-000000000001}\\2.1\\409\\linux]\n"
              "@=\"/opt/test/libtest.so\"\n\n"
              "[HKEY_CLASSES_ROOT\\TypeLib\\{10000000-0000-0000-0000-000000000001}\\2.1\\FLAGS]\n"
              "@=\"0\"\n\n"
              "[HKEY_CLASSES_ROOT\\TypeLib\\{10000000-0000-0000-0000-000000000001}\\2.1\\HELPDIR]\n"
              "@=\"/opt/test\"\n\n");

    // Unregistration reads the registered file: here it is gone, so no interface is known and
    // the interfaces stay; the library's keys go.
    constexpr GUID libId{0x10000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    // Version 2.1 and locale 0x409 must match the key path 2.1\409. SYS_WIN32 finds the entry
    // although the key holding the path is named linux.
    EXPECT_EQ(UnRegisterTypeLib(libId, 2, 1, 0x409, SYS_WIN32), S_OK);
    // The search text needs a brace right after "TypeLib\", so the TypeLib keys under the
    // surviving interfaces do not match it.
    EXPECT_EQ(Hive().find("TypeLib\\{10000000"), std::string::npos);
    EXPECT_NE(Hive().find("Interface\\{10000000-0000-0000-0000-000000000002}"), std::string::npos);
    // The first call removed the library's keys, so a second one finds nothing to unregister.
    EXPECT_EQ(UnRegisterTypeLib(libId, 2, 1, 0x409, SYS_WIN32), TYPE_E_LIBNOTREGISTERED);

    // With the file there: its interfaces go, except one another library has taken over.
    const std::string file = korvo::test::NewTestFolder() + "/test.types";
    korvo::test::WriteText(file, kLibrary);
    ASSERT_EQ(LoadTypeLib(Utf8ToUtf16(file).c_str(), &library), S_OK);
    // This registers over the interface keys that the first round left behind. The path now names
    // a file that exists, which the unregistration below has to load to learn the interfaces.
    ASSERT_EQ(RegisterTypeLib(library, Utf8ToUtf16(file).c_str(), u"/help"), S_OK);
    library->Release();
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKey(HKEY_CLASSES_ROOT, "Interface\\{10000000-0000-0000-0000-000000000003}\\TypeLib", &key),
        ERROR_SUCCESS);
    const char other[] = "{20000000-0000-0000-0000-000000000001}";
    // A null value name sets the key's default value, the library that owns the interface. The
    // size counts the terminating zero, as REG_SZ data should; the Version value is not touched.
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
    RegCloseKey(key);
    EXPECT_EQ(UnRegisterTypeLib(libId, 2, 1, 0x409, SYS_WIN32), S_OK);
    // IFirst is gone because its TypeLib key still named this library, while ISecond stays with
    // its new owner and the old Version. The Interface and TypeLib parent keys remain, the latter
    // with nothing below it.
    EXPECT_EQ(Hive(), "REGEDIT4\n\n"
                      "[HKEY_CLASSES_ROOT]\n\n"
                      "[HKEY_CLASSES_ROOT\\Interface]\n\n"
                      "[HKEY_CLASSES_ROOT\\Interface\\{10000000-0000-0000-0000-000000000003}]\n"
                      "@=\"ISecond\"\n\n"
                      "[HKEY_CLASSES_ROOT\\Interface\\{10000000-0000-0000-0000-000000000003}\\TypeLib]\n"
                      "@=\"{20000000-0000-0000-0000-000000000001}\"\n"
                      "\"Version\"=\"2.1\"\n\n"
                      "[HKEY_CLASSES_ROOT\\TypeLib]\n\n");
}
