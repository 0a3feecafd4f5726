// The recipe catalogue's records: their stored forms (golden bytes) in the current layout and
// in the recipe layout of versions 232 to 303, damaged records, and copies.
#include "korvo/screens/RecipeRecords.h"

#include "korvo/screens/OnePage.h"
#include "korvo/util/FileVersions.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>

using korvo::test::ArchiveBytes;
using korvo::test::LoadBytes;
using korvo::test::LoadObjectBytes;
using korvo::test::StoredBytes;
using korvo::test::StoredObjectBytes;

namespace
{
class RecipeRecordsTest : public testing::Test
{};

ArchiveBytes RecipeWithTwoVariants()
{
    // Serves both as the expected stored form and as input for loading, so the two directions are
    // tested against the same bytes. The calls chain on a temporary; std::move lets the returned
    // object take over its contents before the temporary ends.
    return std::move(ArchiveBytes()
                         .Object("COneMainGr")
                         .Str("Summer")
                         .Object("CObArray")
                         .Count(2)
                         .Object("COneSecGr")
                         .Str("Low")
                         .Str("\\data\\00000.KDF")
                         .Object("COneSecGr")
                         .Str("High")
                         .Str("\\data\\00001.KDF"));
}
} // namespace

TEST_F(RecipeRecordsTest, AProjectEntryAndAVariantAreTheirTwoTexts)
{
    COneProject project("Boiler house", "\\plant\\boiler.KPR");
    // StoredObjectBytes puts the class name before the texts, while StoredBytes, used for the
    // variant below, gives the record's own contents alone.
    EXPECT_EQ(StoredObjectBytes(&project),
              ArchiveBytes().Object("COneProject").Str("Boiler house").Str("\\plant\\boiler.KPR").Get());
    COneSecGr variant("Low", "\\data\\00000.KDF");
    EXPECT_EQ(StoredBytes(variant), ArchiveBytes().Str("Low").Str("\\data\\00000.KDF").Get());

    COneProject back;
    // C3 B6 is the UTF-8 form of one letter, an o with two dots. The name must come back with the
    // same bytes, not converted to another encoding.
    LoadBytes(back, ArchiveBytes().Str("K\xC3\xB6tel").Str("").Get());
    EXPECT_EQ(back.m_strName, "K\xC3\xB6tel");
    EXPECT_TRUE(back.m_strText.IsEmpty());
}

TEST_F(RecipeRecordsTest, ARecipeIsItsNameAndItsVariantArray)
{
    COneMainGr recipe;
    recipe.m_strName = "Summer";
    recipe.AddVariant(new COneSecGr("Low", "\\data\\00000.KDF"));
    recipe.AddVariant(new COneSecGr("High", "\\data\\00001.KDF"));
    EXPECT_EQ(StoredObjectBytes(&recipe), RecipeWithTwoVariants().Get());

    COneMainGr empty;
    // A recipe without variants still stores an array object, with a count of 0, and not a null
    // reference. A null in that place is one of the damaged records further down.
    EXPECT_EQ(StoredBytes(empty), ArchiveBytes().Str("").Object("CObArray").Count(0).Get());

    std::unique_ptr<CObject> object(LoadObjectBytes(RecipeWithTwoVariants().Get()));
    // The loader creates the object from the class name in the bytes, so the cast checks that the
    // right class was made. The unique_ptr keeps ownership; read merely borrows.
    auto* read = dynamic_cast<COneMainGr*>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_strName, "Summer");
    ASSERT_EQ(read->GetVariantCount(), 2);
    EXPECT_EQ(read->GetVariant(1)->m_strName, "High");
    EXPECT_EQ(read->GetVariant(1)->m_strFile, "\\data\\00001.KDF");
}

TEST_F(RecipeRecordsTest, RecipesOfVersions232To303CarryTheirProjectFile)
{
    struct Case
    {
        int version;
        bool withProject;
    };
    // 232 and 303 are the first and last versions with the extra text, and 231 and 304 are their
    // neighbours just outside, so a limit that is off by one fails here.
    for (const Case c :
         {Case{231, false}, Case{232, true}, Case{303, true}, Case{304, false}, Case{313, false}})
    {
        SCOPED_TRACE(c.version);
        // The version is a global setting that the record consults while loading, so it must be
        // set before LoadBytes.
        SetProjectFileVersion(c.version);
        ArchiveBytes bytes;
        bytes.Str("Winter");
        // The project file stands between the name and the variant array. If it were not read for
        // these versions, the loader would take it for the start of the array.
        if (c.withProject)
            bytes.Str("\\plant\\winter.KPR");
        bytes.Object("CObArray").Count(1).Object("COneSecGr").Str("Only").Str("\\data\\w.KDF");

        CObArray projects;
        {
            // The list receives entries just while this scope lives. The recipe is destroyed at
            // the same brace, so the checks below also show that the project entry does not belong
            // to it.
            CRecipeProjectListScope scope(projects);
            COneMainGr recipe;
            LoadBytes(recipe, bytes.Get());
            EXPECT_EQ(recipe.m_strName, "Winter");
            ASSERT_EQ(recipe.GetVariantCount(), 1);
            EXPECT_EQ(recipe.GetVariant(0)->m_strFile, "\\data\\w.KDF");
        }
        ASSERT_EQ(projects.GetSize(), c.withProject ? 1 : 0);
        if (c.withProject)
        {
            auto* project = static_cast<COneProject*>(projects.GetAt(0));
            // The entry is made from two parts of the record: its name is the recipe's name, and
            // its text is the project file.
            EXPECT_EQ(project->m_strName, "Winter");
            EXPECT_EQ(project->m_strText, "\\plant\\winter.KPR");
        }
        // The array holds bare pointers and does not delete them itself, so the records are freed
        // explicitly in each round.
        DeleteOwnedRecords(projects);
    }
    // Without a list to receive it the entry is dropped.
    SetProjectFileVersion(250);
    COneMainGr recipe;
    LoadBytes(recipe, ArchiveBytes().Str("A").Str("\\a.KPR").Object("CObArray").Count(0).Get());
    // No scope is open here, so this also shows that the scopes in the loop took their lists away
    // when they ended.
    EXPECT_EQ(CRecipeProjectListScope::Current(), nullptr);
}

TEST_F(RecipeRecordsTest, DamagedRecordsAreArchiveErrors)
{
    struct Case
    {
        const char* name;
        korvo::test::Bytes bytes;
        int cause;
    };
    ArchiveBytes backReference;
    backReference.Str("R").Object("CObArray").Count(2).Object("COneSecGr").Str("a").Str("b");
    // Needs the index of the variant just written, so these bytes are built in steps and not in
    // one chain. The count is 2, but the second element refers back to the first; accepted, the
    // recipe would hold one variant twice and free it twice.
    backReference.BackReference(backReference.LastObjectIndex());
    // Each case breaks one thing and names the cause expected for it. C3 opens a two-byte UTF-8
    // sequence whose second byte does not follow, and FF occurs nowhere in UTF-8. The last case
    // promises three variants but ends after one.
    const Case cases[] = {
        {"a project where a variant belongs",
         ArchiveBytes().Str("R").Object("CObArray").Count(1).Object("COneProject").Str("a").Str("b").Get(),
         CArchiveException::badClass},
        {"a variant read twice", backReference.Get(), CArchiveException::badIndex},
        {"no variant array", ArchiveBytes().Str("R").Null().Get(), CArchiveException::badIndex},
        {"a name that is not UTF-8", ArchiveBytes().Str("\xC3").Object("CObArray").Count(0).Get(),
         CArchiveException::generic},
        {"a file that is not UTF-8",
         ArchiveBytes().Str("R").Object("CObArray").Count(1).Object("COneSecGr").Str("a").Str("\xFF").Get(),
         CArchiveException::generic},
        {"cut short",
         ArchiveBytes().Str("R").Object("CObArray").Count(3).Object("COneSecGr").Str("a").Str("b").Get(),
         CArchiveException::endOfFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        COneMainGr recipe;
        try
        {
            LoadBytes(recipe, c.bytes);
            // Reached only if the load accepts the damaged bytes. An exception of another type is
            // not caught here and fails the test through the framework.
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
        // What was read whole stays with the recipe, which frees it.
        EXPECT_LE(recipe.GetVariantCount(), 1);
    }
}

TEST_F(RecipeRecordsTest, CopiesOfRecipesAndProjectEntries)
{
    COneMainGr recipe;
    recipe.m_strName = "Summer";
    recipe.AddVariant(new COneSecGr("Low", "\\data\\00000.KDF"));
    recipe.AddVariant(new COneSecGr("High", "\\data\\00001.KDF"));
    std::unique_ptr<COneMainGr> copy(recipe.Clone());
    ASSERT_NE(copy, nullptr);
    // Equal bytes show that the contents match, and the two pointer checks after it show that
    // neither the array nor a variant is shared. Shared ones would be freed twice.
    EXPECT_EQ(StoredObjectBytes(copy.get()), RecipeWithTwoVariants().Get());
    EXPECT_NE(copy->GetVariant(0), recipe.GetVariant(0));
    EXPECT_NE(copy->m_pVariants, recipe.m_pVariants);

    // A variant that cannot be copied leaves no copy at all.
    recipe.AddVariant(nullptr);
    EXPECT_EQ(recipe.Clone(), nullptr);

    // Copying a project entry constructs one, which starts the page numbers anew.
    SetPageNumberCounter(12);
    COneProject project("Boiler house", "\\plant\\boiler.KPR");
    // Set again because constructing project has just restarted the counter. Only with this second
    // 12 does the final 0 prove that Clone restarted it.
    SetPageNumberCounter(12);
    std::unique_ptr<COneProject> projectCopy(project.Clone());
    EXPECT_EQ(projectCopy->m_strName, "Boiler house");
    EXPECT_EQ(projectCopy->m_strText, "\\plant\\boiler.KPR");
    EXPECT_EQ(GetPageNumberCounter(), 0);
}

// The list dialogs edit a deep copy: changing or deleting the copy's entries leaves the
// original whole.
TEST_F(RecipeRecordsTest, ACopyOfTheListsIsDeep)
{
    CObArray recipes;
    auto* recipe = new COneMainGr;
    recipe->m_strName = "Tank";
    recipe->AddVariant(new COneSecGr("Normal", "\\d\\00000.KDF"));
    recipe->AddVariant(new COneSecGr("High", "\\d\\00001.KDF"));
    recipes.Add(recipe);
    CObArray copy;
    ASSERT_TRUE(CopyRecipeList(recipes, copy));
    ASSERT_EQ(copy.GetSize(), 1);
    auto* copied = static_cast<COneMainGr*>(copy.GetAt(0));
    ASSERT_NE(copied, recipe);
    ASSERT_NE(copied->m_pVariants, recipe->m_pVariants);
    // Changes the copy and then deletes it whole. With a shared variant the original would read
    // "Changed", or memory already freed, where "High" is expected.
    copied->GetVariant(1)->m_strName = "Changed";
    DeleteOwnedRecords(copy);
    EXPECT_EQ(recipe->GetVariant(1)->m_strName, CString("High"));
    // The running index over the copy's kind of list.
    EXPECT_EQ(GetRecipeVariantIndex(recipes, 0, 1), 1);
    // The running index counts on through the variants. The single recipe has two, at 0 and 1, so
    // index 2 is past the end and gives null.
    EXPECT_EQ(GetRecipeVariantAt(recipes, 1), recipe->GetVariant(1));
    EXPECT_EQ(GetRecipeVariantAt(recipes, 2), nullptr);

    CObArray projects;
    projects.Add(new COneProject("Demo", "\\demo\\Demo.KPR"));
    CObArray projectCopy;
    ASSERT_TRUE(CopyProjectList(projects, projectCopy));
    EXPECT_EQ(static_cast<COneProject*>(projectCopy.GetAt(0))->m_strText, CString("\\demo\\Demo.KPR"));
    EXPECT_NE(projectCopy.GetAt(0), projects.GetAt(0));
    // Each of the three arrays owns its records separately, so each needs its own call. The copied
    // recipe list was already freed above.
    DeleteOwnedRecords(projectCopy);
    DeleteOwnedRecords(projects);
    DeleteOwnedRecords(recipes);
}
