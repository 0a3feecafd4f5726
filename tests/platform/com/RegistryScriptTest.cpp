// Registry scripts as the hive file shows them after registration, a second registration and
// unregistration; the markers, replacements that stay names and values, and scripts that do
// not read changing nothing.
#include "platform/com/RegistryScript.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/com/ComErrors.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Runs registry scripts on HKEY_CLASSES_ROOT and compares the hive file, read afresh by Hive(),
// with the expected text. The first test plants keys with MakeKey, then runs kScript twice to
// register and twice to unregister, expecting kRegistered after both registrations. The second
// runs scripts with one mistake each and expects the same error and an unchanged file every time.
std::string Hive()
{
    return korvo::test::ReadText(
        HostPath(JoinPath(GetInstallationFolder(), "HKEY_CLASSES_ROOT.reg").GetString()));
}

// NoRemove keeps Shared when the script is unregistered, ForceRemove empties Own before it is made
// again, and Delete takes Obsolete out with what is below it. Inside quotes, '' stands for one
// quote and %% for one percent sign, so 'it''s %%' is stored as it's %. A brace directly before a
// GUID starts a key name, not a block.
const char kScript[] = R"(HKCR
{
    Test.Script.1 = s 'A Class'
    {
        CLSID = s '{00000000-1111-2222-3333-444444444444}'
    }
    NoRemove Shared
    {
        {00000000-1111-2222-3333-444444444444} = s 'a braced name'
        ForceRemove Own = s 'made anew'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
                val Count = d '0x10'
            }
            'Quoted Name' = s 'it''s %%'
        }
        val OwnValue = s 'x'
        Delete Obsolete
    }
}
)";

// Keys are sorted, but values keep the order of the script: ThreadingModel stands before Count.
// Stale and Obsolete are gone, while Keep, which the script does not mention, remains.
const char kRegistered[] = "REGEDIT4\n"
                           "\n"
                           "[HKEY_CLASSES_ROOT]\n"
                           "\n"
                           "[HKEY_CLASSES_ROOT\\Shared]\n"
                           "\"OwnValue\"=\"x\"\n"
                           "\n"
                           "[HKEY_CLASSES_ROOT\\Shared\\Keep]\n"
                           "\n"
                           "[HKEY_CLASSES_ROOT\\Shared\\Own]\n"
                           "@=\"made anew\"\n"
                           "\n"
                           "[HKEY_CLASSES_ROOT\\Shared\\Own\\InprocServer32]\n"
                           "@=\"/opt/it's {odd}/lib.so\"\n"
                           "\"ThreadingModel\"=\"Both\"\n"
                           "\"Count\"=dword:00000010\n"
                           "\n"
                           "[HKEY_CLASSES_ROOT\\Shared\\Own\\Quoted Name]\n"
                           "@=\"it's %\"\n"
                           "\n"
                           "[HKEY_CLASSES_ROOT\\Shared\\{00000000-1111-2222-3333-444444444444}]\n"
                           "@=\"a braced name\"\n"
                           "\n"
                           "[HKEY_CLASSES_ROOT\\Test.Script.1]\n"
                           "@=\"A Class\"\n"
                           "\n"
                           "[HKEY_CLASSES_ROOT\\Test.Script.1\\CLSID]\n"
                           "@=\"{00000000-1111-2222-3333-444444444444}\"\n"
                           "\n";

// Creates missing parent keys too, so the first call below also makes Shared and Own. A failed
// ASSERT leaves only this helper; the calling test goes on.
void MakeKey(const char* path)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, path, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}
} // namespace

TEST(RegistryScriptTest, RegistersAgainAndTakesOutWhatItOwns)
{
    // Keys of others and of an older version: a stale key below the ForceRemove key, an
    // obsolete key, and a key of another owner in the shared key.
    MakeKey("Shared\\Own\\Stale");
    MakeKey("Shared\\Obsolete\\Below");
    MakeKey("Shared\\Keep");
    // A path with a quote and braces is a value, never script.
    const RegistryReplacements replacements{{"MODULE", "/opt/it's {odd}/lib.so"}};

    ASSERT_EQ(RunRegistryScript(kScript, replacements, true), S_OK);
    EXPECT_EQ(Hive(), kRegistered);
    // Own exists this time with its subkeys and must be rebuilt without leftovers or duplicates.
    ASSERT_EQ(RunRegistryScript(kScript, replacements, true), S_OK);
    EXPECT_EQ(Hive(), kRegistered) << "a second registration gives the same registry";

    // The same script drives removal: Test.Script.1, Own and the braced key go whole, and OwnValue
    // is taken out of Shared.
    ASSERT_EQ(RunRegistryScript(kScript, replacements, false), S_OK);
    EXPECT_EQ(Hive(), "REGEDIT4\n\n[HKEY_CLASSES_ROOT]\n\n[HKEY_CLASSES_ROOT\\Shared]\n\n"
                      "[HKEY_CLASSES_ROOT\\Shared\\Keep]\n\n")
        << "the kept key loses only what the script set in it";
    EXPECT_EQ(RunRegistryScript(kScript, replacements, false), S_OK) << "what is not there is no error";
    // Unregistration leaves Shared and Keep in place, so the test removes them itself.
    RegDeleteTree(HKEY_CLASSES_ROOT, "Shared");
}

TEST(RegistryScriptTest, ScriptsThatDoNotReadChangeNothing)
{
    // Taken as it is rather than assumed empty, so keys already in the registry do not disturb the
    // comparison.
    const std::string before = Hive();
    // MODULE is the one name given, which makes %OTHER% in the cases below a replacement without a
    // value.
    const RegistryReplacements module{{"MODULE", "/lib.so"}};
    const struct
    {
        const char* what;
        const char* script;
    } cases[] = {
        {"unknown root", "HKXX { A }"},
        {"unclosed block", "HKCR { A = s 'x' { B }"},
        {"unclosed quote", "HKCR { A = s 'x }"},
        {"unknown value type", "HKCR { A = q 'x' }"},
        {"value outside a key", "HKCR { val A = s 'x' }"},
        {"replacement not given", "HKCR { A = s '%OTHER%' }"},
        {"percent sign alone", "HKCR { A = s '50%' }"},
        {"a good key before a bad one", "HKCR { Good = s 'x' Bad = s }"},
        {"a number that is none", "HKCR { Good = s 'x' { val N = d 'many' } }"},
        {"a number past 32 bits", "HKCR { Good = d '0x100000000' }"},
        {"a negative number", "HKCR { Good = d '-1' }"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Some cases begin with a valid key, such as Good before Bad. The whole script must
        // therefore be read before anything is written, or Good would show up in the hive. The
        // number 0x100000000 is one more than 32 bits hold.
        EXPECT_EQ(RunRegistryScript(c.script, module, true), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
        EXPECT_EQ(Hive(), before);
    }
    // A module file that does not exist gives the error for a resource not found, not the one for
    // a script that does not read.
    EXPECT_EQ(UpdateRegistryFromResource("/nowhere/libnone.so", 101, true),
              HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND));
}
