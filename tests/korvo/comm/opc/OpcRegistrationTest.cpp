// The OPC server's registry entries as the hive file shows them after registration and after
// unregistration, the refusal of a program path that is not absolute, and a registration whose
// registry writes fail, which reports the failure.
#include "korvo/comm/opc/OpcSHandler.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/TestSupport.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"

#include <gtest/gtest.h>

namespace
{
std::string HivePath()
{
    return HostPath(JoinPath(GetInstallationFolder(), "HKEY_CLASSES_ROOT.reg").GetString());
}

void CreateKey(const char* path)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, path, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}
} // namespace

TEST(OpcRegistrationTest, RegistryAfterRegistrationAndUnregistration)
{
    korvo::test::LoadEnglishLanguageLibrary();
    COpcSHandler handler;
    ASSERT_EQ(handler.RegisterServer("/opt/korvo/bin/korvo"), S_OK);
    EXPECT_EQ(korvo::test::ReadText(HivePath()),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CLASSES_ROOT]\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID]\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{7A3C9E51-0D42-4B6F-8E19-C2D54F8A6B30}]\n"
              "@=\"Korvo OPC Server\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{7A3C9E51-0D42-4B6F-8E19-C2D54F8A6B30}\\LocalServer32]\n"
              "@=\"/opt/korvo/bin/korvo\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{7A3C9E51-0D42-4B6F-8E19-C2D54F8A6B30}\\ProgID]\n"
              "@=\"HALM.OPC_Korvo.1\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\HALM.OPC_Korvo.1]\n"
              "@=\"Korvo OPC Server\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\HALM.OPC_Korvo.1\\CLSID]\n"
              "@=\"{7A3C9E51-0D42-4B6F-8E19-C2D54F8A6B30}\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\HALM.OPC_Korvo.1\\OPC]\n"
              "\n");

    // What configuration tools may have added goes too; other entries stay.
    CreateKey("AppID\\{7A3C9E51-0D42-4B6F-8E19-C2D54F8A6B30}");
    CreateKey("AppID\\test_korvo_comm");
    CreateKey("AppID\\Other.exe");
    ASSERT_EQ(handler.UnregisterServer(), S_OK);
    EXPECT_EQ(korvo::test::ReadText(HivePath()), "REGEDIT4\n"
                                                 "\n"
                                                 "[HKEY_CLASSES_ROOT]\n"
                                                 "\n"
                                                 "[HKEY_CLASSES_ROOT\\AppID]\n"
                                                 "\n"
                                                 "[HKEY_CLASSES_ROOT\\AppID\\Other.exe]\n"
                                                 "\n"
                                                 "[HKEY_CLASSES_ROOT\\CLSID]\n"
                                                 "\n");
    // Unregistering what is not registered succeeds.
    EXPECT_EQ(handler.UnregisterServer(), S_OK);
}

TEST(OpcRegistrationTest, OnlyAnAbsoluteProgramIsEnteredAndFailuresAreReported)
{
    korvo::test::LoadEnglishLanguageLibrary();
    COpcSHandler handler;
    // A bare name could start another program of that name.
    EXPECT_EQ(handler.RegisterServer("Korvo.Exe"), E_INVALIDARG);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "HALM.OPC_Korvo.1", &key), ERROR_FILE_NOT_FOUND);
    // No program path: the running program's own.
    ASSERT_EQ(handler.RegisterServer(nullptr), S_OK);
    char value[512] = {};
    LONG size = sizeof value;
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "CLSID\\{7A3C9E51-0D42-4B6F-8E19-C2D54F8A6B30}\\LocalServer32",
                            value, &size),
              ERROR_SUCCESS);
    EXPECT_TRUE(value[0] == '\\' || value[0] == '/') << value; // absolute, in the system's form
    EXPECT_NE(std::string(value).find("test_korvo_comm"), std::string::npos);

    // A hive that cannot be written: the registration says so.
    korvo::test::WriteText(HivePath(), "not a hive\n");
    EXPECT_TRUE(FAILED(handler.RegisterServer("/opt/korvo/bin/korvo")));
    EXPECT_TRUE(FAILED(handler.UnregisterServer()));
    korvo::test::WriteText(HivePath(), "REGEDIT4\n\n");
}
