// Library identities: attach and detach, the list of attached libraries, and strings of a
// library's own resources.
#include "engine/evalcore/DLL.h"

#include <gtest/gtest.h>

namespace
{
// Checks a library identity through its life: building it with a registration callback, attaching
// it to a module, finding it in the process-wide list and detaching it again. String loading is
// tested with a fake module switch and a fake loader that share g_current. The library has to make
// its own module current, load the string and then put the previous module back.
void RegisterTwo(CDLL& dll)
{
    static int a, b;
    dll.GetRegFcn().Register(&a, "a");
    dll.GetRegFcn().Register(&b, "b");
}

int g_module;
int g_otherModule;
HINSTANCE g_current = nullptr;

// Returns the module that was current before, which is what the library needs to restore it
// afterwards.
HINSTANCE SwitchModule(HINSTANCE module)
{
    HINSTANCE previous = g_current;
    g_current = module;
    return previous;
}

// Succeeds only for string 64 while g_module is current, so a load without the switch would fail.
BOOL LoadFromCurrent(UINT id, CString& out)
{
    if (g_current != reinterpret_cast<HINSTANCE>(&g_module) || id != 64)
        return FALSE;
    out = "if#condition";
    return TRUE;
}
} // namespace

TEST(DLLTest, AttachDetachAndTheListOfAttachedLibraries)
{
    CDLL dll("NUMSET.DLL", 2, 0x03000003, RegisterTwo);
    EXPECT_EQ(dll.GetRegFcn().GetPackageName(), "NUMSET.DLL");
    // Both functions are registered before the library is attached.
    EXPECT_EQ(dll.GetRegFcn().GetRegCount(), 2u);
    EXPECT_EQ(dll.GetInstance(), nullptr);

    const auto instance = reinterpret_cast<HINSTANCE>(&g_module);
    EXPECT_TRUE(dll.DllMain(instance, CDLL::reasonAttach, nullptr));
    EXPECT_EQ(dll.GetInstance(), instance);
    EXPECT_EQ(dll.GetModule(), instance);
    EXPECT_EQ(dll.GetRcModule(), instance);
    CDLL* last = CDLL::GetFirstDLL();
    while (last && last->GetNextDLL())
        last = last->GetNextDLL();
    // Attaching appends to the end of the list, so the newest library is the last one.
    EXPECT_EQ(last, &dll);

    dll.SetPathName("\\opt\\korvo\\NUMSET.DLL");
    EXPECT_EQ(dll.GetPathName(), "\\opt\\korvo\\NUMSET.DLL");

    EXPECT_TRUE(dll.DllMain(instance, CDLL::reasonDetach, nullptr));
    EXPECT_EQ(dll.GetInstance(), nullptr);
    for (CDLL* attached = CDLL::GetFirstDLL(); attached; attached = attached->GetNextDLL())
        EXPECT_NE(attached, &dll);
}

TEST(DLLTest, StringsComeFromTheLibrarysOwnResources)
{
    CDLL dll("NUMSET.DLL", 2, 0x03000003);
    dll.DllMain(reinterpret_cast<HINSTANCE>(&g_module), CDLL::reasonAttach, nullptr);
    CString text = "old";

    // Without a switch of resource modules no library's string can be loaded.
    dll.LoadStringA(text, 64);
    // A failed load empties the text instead of leaving the old content.
    EXPECT_EQ(text, "");

    CDLL::SetResourceModuleSwitch(SwitchModule);
    CScopedStringLoader strings(LoadFromCurrent);
    // Starting from another module proves both the switch and the restoring.
    g_current = reinterpret_cast<HINSTANCE>(&g_otherModule);
    dll.LoadStringA(text, 64);
    EXPECT_EQ(text, "if#condition");
    EXPECT_EQ(g_current, reinterpret_cast<HINSTANCE>(&g_otherModule));
    dll.LoadStringA(text, 0);
    EXPECT_EQ(text, "");
    dll.LoadStringA(text, 65);
    EXPECT_EQ(text, "");
    // The switch is static and would otherwise stay set for later tests.
    CDLL::SetResourceModuleSwitch(nullptr);
}
