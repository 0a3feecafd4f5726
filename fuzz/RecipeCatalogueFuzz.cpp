// The recipe file "receipt.dat": the input is the file in the program folder, read as the
// program reads it at start (the project list, the recipes with their variants, the older
// layouts converted). A file that was read must give a consistent catalogue.
#include "fuzz/FuzzSupport.h"

#include "korvo/app/RecipeCatalogue.h"
#include "korvo/screens/ScreenClasses.h"

#include "platform/base/Path.h"

namespace
{
std::string g_programFolder;

BOOL NoTexts(UINT, CString&)
{
    return FALSE;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    RegisterScreenClasses();
    g_programFolder = korvo::fuzz::Subfolder("program");
    SetStringLoader(NoTexts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_programFolder + "/receipt.dat", data, size);
    CRecipeCatalogue catalogue;
    int shown = 0;
    catalogue.m_showMessage = [&shown](const CString&) { ++shown; };
    if (!catalogue.LoadReceiptFile(SystemPath(g_programFolder)))
    {
        if (catalogue.GetProjectCount() != 0 || catalogue.GetRecipeCount() != 0)
            korvo::fuzz::Broken("a file that was not read left records behind");
        return 0;
    }
    int running = 0;
    for (int r = 0; r < catalogue.GetRecipeCount(); ++r)
    {
        COneMainGr* recipe = catalogue.GetRecipe(r);
        for (int v = 0; v < recipe->GetVariantCount(); ++v, ++running)
        {
            if (catalogue.GetVariantIndex(r, v) != running)
                korvo::fuzz::Broken("variant indexes do not run through the recipes");
            (void)recipe->GetVariant(v)->m_strFile.GetLength();
        }
    }
    for (int p = 0; p < catalogue.GetProjectCount(); ++p)
        (void)catalogue.GetProject(p)->m_strText.GetLength();
    return 0;
}
