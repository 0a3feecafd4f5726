// The recipe catalogue's load of "receipt.dat": the current layout (golden bytes), every older
// layout it converts, files it refuses, damaged files (nothing half loaded), and the running
// variant index.
#include "korvo/app/RecipeCatalogue.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Path.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
// Builds "receipt.dat" images byte by byte, has a recipe catalogue load or save them in a test
// folder, and compares the lists, indexes, log lines and messages that result. The string function
// here stands in for the program's texts, so expected messages are fixed words, and the fixture
// installs it before a test and puts the previous one back afterwards. Header and AddRecipesAB
// assemble the bytes, WriteFile stores them and Load reads them. The catalogue keeps its state
// between loads, so tests that loop over cases rely on a load replacing what the previous case
// left.
BOOL Texts(UINT id, CString& out)
{
    switch (id)
    {
    case 10178:
        out = "recipes not converted";
        return TRUE;
    case 10289:
        out = "%1 is of a newer version";
        return TRUE;
    case 10102:
        out = "kept as %s";
        return TRUE;
    default:
        return FALSE;
    }
}

class RecipeCatalogueTest : public testing::Test
{
protected:
    // The current loader is taken in the initializer list, before the body replaces it, so the
    // destructor can restore what was there before the test.
    RecipeCatalogueTest() : m_previousLoader(GetStringLoader())
    {
        SetStringLoader(Texts);
        m_folder = korvo::test::NewTestFolder();
        // Messages go into a list in place of the screen, so a test can check both their text and
        // their number.
        m_catalogue.m_showMessage = [this](const CString& text) { m_shown.push_back(text.Str()); };
    }
    ~RecipeCatalogueTest() override { SetStringLoader(m_previousLoader); }

    void WriteFile(const Bytes& bytes) { korvo::test::WriteBytes(m_folder + "/receipt.dat", bytes); }
    // The catalogue receives the folder and adds the file name itself, which is why WriteFile has
    // to use exactly "receipt.dat".
    BOOL Load() { return m_catalogue.LoadReceiptFile(SystemPath(m_folder)); }

    // "name=path" of every project entry, and "recipe: variant=file, ..." of every recipe.
    std::vector<std::string> Projects() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_catalogue.GetProjectCount(); ++i)
            out.push_back(m_catalogue.GetProject(i)->m_strName.Str() + "=" +
                          m_catalogue.GetProject(i)->m_strText.Str());
        return out;
    }
    std::vector<std::string> Recipes() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_catalogue.GetRecipeCount(); ++i)
        {
            const COneMainGr* recipe = m_catalogue.GetRecipe(i);
            std::string line = recipe->m_strName.Str() + ":";
            // A recipe without variants gives just its name and the colon, as in "None:".
            for (int v = 0; v < recipe->GetVariantCount(); ++v)
                line += " " + recipe->GetVariant(v)->m_strName.Str() + "=" +
                        recipe->GetVariant(v)->m_strFile.Str();
            out.push_back(line);
        }
        return out;
    }

    // A catalogue that holds something before a load that must discard it.
    void FillCatalogue()
    {
        m_catalogue.m_projects.Add(new COneProject("Old", "\\old.KPR"));
        auto* recipe = new COneMainGr;
        recipe->m_strName = "Old";
        m_catalogue.m_recipes.Add(recipe);
        // Both indexes start at 0, a valid position, so a test can see a failed load set them to
        // -1. They also put a recipe in use, which decides whether a missing file is logged.
        m_catalogue.m_projectIndex = 0;
        m_catalogue.m_variantIndex = 0;
    }

    StringLoader m_previousLoader;
    std::string m_folder;
    CRecipeCatalogue m_catalogue;
    std::vector<std::string> m_shown;
};

// Writes the letters KVR, the version's characters and a closing zero: "313" gives seven bytes,
// and the object archive starts at offset 7. The text is not checked, so a test can also pass
// "abc".
ArchiveBytes Header(const char* version)
{
    ArchiveBytes bytes;
    bytes.U8('K').U8('V').U8('R');
    for (const char* c = version; *c; ++c)
        bytes.U8(static_cast<unsigned char>(*c));
    // The chained call yields the builder through an expression, not as the plain local variable,
    // so the move is spelled out to avoid copying the bytes.
    return std::move(bytes.U8(0));
}

// Two recipes: "A" with two variants and "B" with three.
void AddRecipesAB(ArchiveBytes& bytes, bool withProjectFiles = false)
{
    bytes.Object("CObArray").Count(2);
    bytes.Object("COneMainGr").Str("A");
    // In the layout of the 250 and 303 cases a recipe's own project path stands between its name
    // and its variant list. The flag must match the version in the header, or the reader takes the
    // wrong bytes for the list.
    if (withProjectFiles)
        bytes.Str("\\plant\\a.KPR");
    // The count is written ahead of the elements and has to equal the number of objects that
    // follow; nothing here derives it.
    bytes.Object("CObArray").Count(2);
    bytes.Object("COneSecGr").Str("a1").Str("\\d\\a1.KDF");
    bytes.Object("COneSecGr").Str("a2").Str("\\d\\a2.KDF");
    bytes.Object("COneMainGr").Str("B");
    if (withProjectFiles)
        bytes.Str("\\plant\\b.KPR");
    bytes.Object("CObArray").Count(3);
    bytes.Object("COneSecGr").Str("b1").Str("\\d\\b1.KDF");
    bytes.Object("COneSecGr").Str("b2").Str("\\d\\b2.KDF");
    bytes.Object("COneSecGr").Str("b3").Str("\\d\\b3.KDF");
}
} // namespace

TEST_F(RecipeCatalogueTest, Version313HoldsTheProjectListThenTheRecipeList)
{
    ArchiveBytes bytes = Header("313");
    bytes.Object("CObArray").Count(2);
    bytes.Object("COneProject").Str("Boiler").Str("\\plant\\boiler.KPR");
    bytes.Object("COneProject").Str("Turbine").Str("\\plant\\turbine.KPR");
    AddRecipesAB(bytes);
    // The file as the program writes it, byte for byte: magic, three digits, a zero, then the
    // object archive with its class records at first use.
    const Bytes& golden = bytes.Get();
    // The length 7 is given explicitly because the text holds a zero; without it the string would
    // end after "KVR313" and the comparison would fail.
    ASSERT_EQ(std::string(golden.begin(), golden.begin() + 7), std::string("KVR313\0", 7));
    // Two 0xFF bytes are the archive's tag for a class that appears for the first time, so the
    // list's class record follows directly after the header.
    ASSERT_EQ(golden[7], 0xFF);
    ASSERT_EQ(golden[8], 0xFF);
    WriteFile(golden);

    korvo::test::LogCapture log;
    EXPECT_TRUE(Load());
    EXPECT_EQ(Projects(),
              (std::vector<std::string>{"Boiler=\\plant\\boiler.KPR", "Turbine=\\plant\\turbine.KPR"}));
    EXPECT_EQ(Recipes(), (std::vector<std::string>{"A: a1=\\d\\a1.KDF a2=\\d\\a2.KDF",
                                                   "B: b1=\\d\\b1.KDF b2=\\d\\b2.KDF b3=\\d\\b3.KDF"}));
    EXPECT_EQ(log.Count(), 0);
    EXPECT_TRUE(m_shown.empty());
    // The project file version is the caller's again.
    EXPECT_EQ(GetProjectFileVersion(), kProjectFileVersion);
}

TEST_F(RecipeCatalogueTest, OlderLayoutsAreConverted)
{
    struct Case
    {
        const char* name;
        Bytes file;
        std::vector<std::string> projects;
        std::vector<std::string> recipes;
        // Whether the load tells the user that the recipes could not be converted. It still
        // returns TRUE in that case.
        bool message;
    };
    auto withHeader = [](const char* version, auto fill) {
        // Without a version there is no header at all: the object archive begins at the first
        // byte, and the load must recognise that as version 0.
        ArchiveBytes bytes = version ? Header(version) : ArchiveBytes();
        fill(bytes);
        return bytes.Get();
    };
    // Recipes of one variant each (and one without), as files before 232 kept them.
    auto oneVariantEach = [](ArchiveBytes& b) {
        b.Object("CObArray").Count(4);
        // The variant holds the project's path here. Conversion moves it to a project entry named
        // after the recipe and gives the variant the same path with its last three characters
        // replaced by KDF: "\plant\boiler.KPR" becomes "\plant\boiler.KDF".
        b.Object("COneMainGr").Str("Boiler").Object("CObArray").Count(1);
        b.Object("COneSecGr").Str("v").Str("\\plant\\boiler.KPR");
        // A path of just three characters has nothing before the ending, so both the project's
        // path and the variant's file come out empty.
        b.Object("COneMainGr").Str("Short").Object("CObArray").Count(1);
        b.Object("COneSecGr").Str("v").Str("KPR");
        // With no variant there is no path to take over, yet the recipe still gets a project
        // entry, with an empty path.
        b.Object("COneMainGr").Str("None").Object("CObArray").Count(0);
        b.Object("COneMainGr").Str("Wide").Object("CObArray").Count(1);
        // The path is four characters but six bytes, as the last two letters take two bytes each
        // in UTF-8. Replacing three characters leaves "\KDF"; replacing three bytes would cut a
        // letter in half.
        b.Object("COneSecGr").Str("v").Str("\\k\xC5\xAF\xC5\xAF");
    };
    const std::vector<std::string> convertedProjects = {"Boiler=\\plant\\boiler.KPR",
                                                        "Short=", "None=", "Wide=\\k\xC5\xAF\xC5\xAF"};
    const std::vector<std::string> convertedRecipes = {"Boiler: v=\\plant\\boiler.KDF",
                                                       "Short: v=", "None:", "Wide: v=\\KDF"};
    // The cases sit on both sides of the layout changes. At 231 a recipe with several variants
    // cannot be converted, so names stay, files are cleared and no project is made. At 250 and 303
    // each recipe's own path becomes a project entry, and from 304 the projects are a list of
    // their own.
    const Case cases[] = {
        {"no header: version 0", withHeader(nullptr, oneVariantEach), convertedProjects, convertedRecipes,
         false},
        {"version 100", withHeader("100", oneVariantEach), convertedProjects, convertedRecipes, false},
        {"digits below 100 count as 100", withHeader("099", oneVariantEach), convertedProjects,
         convertedRecipes, false},
        {"no digits count as 100", withHeader("abc", oneVariantEach), convertedProjects, convertedRecipes,
         false},
        {"version 231 with several variants: files cleared",
         withHeader("231", [](ArchiveBytes& b) { AddRecipesAB(b); }),
         {},
         {"A: a1= a2=", "B: b1= b2= b3="},
         true},
        {"version 250: a project entry per recipe",
         withHeader("250", [](ArchiveBytes& b) { AddRecipesAB(b, true); }),
         {"A=\\plant\\a.KPR", "B=\\plant\\b.KPR"},
         {"A: a1=\\d\\a1.KDF a2=\\d\\a2.KDF", "B: b1=\\d\\b1.KDF b2=\\d\\b2.KDF b3=\\d\\b3.KDF"},
         false},
        {"version 303: the same",
         withHeader("303", [](ArchiveBytes& b) { AddRecipesAB(b, true); }),
         {"A=\\plant\\a.KPR", "B=\\plant\\b.KPR"},
         {"A: a1=\\d\\a1.KDF a2=\\d\\a2.KDF", "B: b1=\\d\\b1.KDF b2=\\d\\b2.KDF b3=\\d\\b3.KDF"},
         false},
        {"version 304: the project list first",
         withHeader("304",
                    [](ArchiveBytes& b) {
                        // The empty project list must stay empty: from this version on, no entries
                        // are made up from the recipes.
                        b.Object("CObArray").Count(0);
                        AddRecipesAB(b);
                    }),
         {},
         {"A: a1=\\d\\a1.KDF a2=\\d\\a2.KDF", "B: b1=\\d\\b1.KDF b2=\\d\\b2.KDF b3=\\d\\b3.KDF"},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Messages pile up in the fixture, so those of the case before are dropped before the
        // comparison.
        m_shown.clear();
        WriteFile(c.file);
        korvo::test::LogCapture log;
        EXPECT_TRUE(Load());
        EXPECT_EQ(Projects(), c.projects);
        EXPECT_EQ(Recipes(), c.recipes);
        EXPECT_EQ(m_shown,
                  c.message ? std::vector<std::string>{"recipes not converted"} : std::vector<std::string>{});
        EXPECT_EQ(log.Count(), 0) << log.Text();
    }
}

TEST_F(RecipeCatalogueTest, AFileThatCannotBeReadLeavesEmptyListsAndALogLine)
{
    ArchiveBytes truncated = Header("313");
    truncated.Object("CObArray").Count(1).Object("COneProject").Str("P").Str("\\p.KPR");
    AddRecipesAB(truncated);
    Bytes cut = truncated.Get();
    // Five bytes less ends the file inside the path of the last variant, b3. By then the projects
    // and recipe A are complete, so the case shows that lists already read are thrown away too.
    cut.resize(cut.size() - 5);

    ArchiveBytes wrongClass = Header("313");
    // A variant is stored as two strings, just like a project, so the bytes would read without
    // error. Only the class name gives the mistake away.
    wrongClass.Object("CObArray").Count(1).Object("COneSecGr").Str("P").Str("\\p.KPR");
    wrongClass.Object("CObArray").Count(0);

    struct Case
    {
        const char* name;
        bool present;
        Bytes file;
        // A part of the one log line the case must produce.
        const char* logged;
    };
    // 314 is one above the version the program writes, the smallest that must be refused. Its
    // expected text also shows that %1 is replaced by the file's name.
    const Case cases[] = {
        {"missing", false, {}, "receipt.dat"},
        {"version 314", true, Header("314").Get(), "receipt.dat is of a newer version"},
        {"version 999", true, Header("999").Get(), "is of a newer version"},
        {"cut short", true, cut, "receipt.dat"},
        {"a variant where a project belongs", true, wrongClass.Get(), "receipt.dat"},
        {"header only", true, Header("313").Get(), "receipt.dat"},
        {"empty", true, Bytes{}, "receipt.dat"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before. The result is ignored, since the first case has
        // none to remove.
        std::remove((m_folder + "/receipt.dat").c_str());
        if (c.present)
            WriteFile(c.file);
        // Refilled for each case, because the failed load before it emptied the lists and reset
        // the indexes.
        FillCatalogue();
        korvo::test::LogCapture log;
        EXPECT_FALSE(Load());
        EXPECT_EQ(m_catalogue.GetProjectCount(), 0);
        EXPECT_EQ(m_catalogue.GetRecipeCount(), 0);
        EXPECT_EQ(m_catalogue.m_projectIndex, -1);
        EXPECT_EQ(m_catalogue.m_variantIndex, -1);
        EXPECT_EQ(log.Count(), 1) << log.Text();
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        EXPECT_EQ(GetProjectFileVersion(), kProjectFileVersion);
    }
}

// An installation without recipes has no file: its starts say nothing of it. Where a recipe was
// in use the missing file is said once, not at every load.
TEST_F(RecipeCatalogueTest, AMissingFileIsSaidOnlyWhereARecipeWasInUseAndOnce)
{
    {
        // The block ends this capture before the next one begins, so the two counts stay apart.
        korvo::test::LogCapture log;
        EXPECT_FALSE(Load());
        EXPECT_FALSE(Load());
        EXPECT_EQ(log.Count(), 0) << log.Text();
    }
    korvo::test::LogCapture log;
    FillCatalogue();
    EXPECT_FALSE(Load());
    // The failed load reset the indexes, so a recipe is put in use again. Without this the second
    // load would be silent because none is in use, and would not show that the line is logged
    // once.
    FillCatalogue();
    EXPECT_FALSE(Load());
    EXPECT_EQ(log.Count(), 1) << log.Text();
    EXPECT_NE(log.Text().find("receipt.dat"), std::string::npos) << log.Text();
}

TEST_F(RecipeCatalogueTest, TheRunningVariantIndexCountsTheVariantsOfTheRecipesBefore)
{
    ArchiveBytes bytes = Header("313");
    bytes.Object("CObArray").Count(0);
    AddRecipesAB(bytes);
    WriteFile(bytes.Get());
    ASSERT_TRUE(Load());
    struct Case
    {
        int recipe;
        int variant;
        int index;
    };
    // Recipe 1, variant 2 gives 4: the two variants of A plus 2. The variant has no upper check,
    // so 7 gives 9 although B has three, while a recipe outside the list or a negative variant
    // gives -1.
    const Case cases[] = {{0, 0, 0},  {0, 1, 1},   {1, 0, 2},   {1, 2, 4},  {1, 7, 9},
                          {2, 0, -1}, {-1, 0, -1}, {0, -1, -1}, {-2, 0, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.recipe << "," << c.variant);
        EXPECT_EQ(m_catalogue.GetVariantIndex(c.recipe, c.variant), c.index);
    }
}

// The split of a running index and the names, as the recipe texts ask them: A has a1 and a2,
// B has b1 to b3.
TEST_F(RecipeCatalogueTest, ARunningIndexSplitsIntoRecipeAndVariantWithTheirNames)
{
    ArchiveBytes bytes = Header("313");
    bytes.Object("CObArray").Count(0);
    AddRecipesAB(bytes);
    WriteFile(bytes.Get());
    ASSERT_TRUE(Load());
    struct Case
    {
        int index;
        BOOL found;
        int recipe;
        int variant;
        const char* variantName;
    };
    // Index 4 less A's two variants leaves 2, which is b3. Index 5 is the first past the end: the
    // recipe comes out as the recipe count, 2, and the variant as 0, the same as for 70. Negative
    // indexes give 0 and 0.
    const Case cases[] = {{0, TRUE, 0, 0, "a1"}, {1, TRUE, 0, 1, "a2"}, {2, TRUE, 1, 0, "b1"},
                          {4, TRUE, 1, 2, "b3"}, {5, FALSE, 2, 0, ""},  {70, FALSE, 2, 0, ""},
                          {-1, FALSE, 0, 0, ""}, {-7, FALSE, 0, 0, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // 99 is no expected result, so the checks prove that both outputs are written even when
        // nothing is found.
        int recipe = 99;
        int variant = 99;
        EXPECT_EQ(m_catalogue.FindVariant(c.index, recipe, variant), c.found);
        EXPECT_EQ(recipe, c.recipe);
        EXPECT_EQ(variant, c.variant);
        EXPECT_EQ(m_catalogue.GetVariantName(c.index), CString(c.variantName));
    }
    EXPECT_EQ(m_catalogue.GetRecipeName(0), CString("A"));
    EXPECT_EQ(m_catalogue.GetRecipeName(1), CString("B"));
    EXPECT_TRUE(m_catalogue.GetRecipeName(2).IsEmpty());
    EXPECT_TRUE(m_catalogue.GetRecipeName(-1).IsEmpty());
}

// Every change of the current variant and every load of the lists is counted; an index a
// 16-bit field cannot hold makes no variant current.
TEST_F(RecipeCatalogueTest, ChangesOfTheCurrentVariantAndLoadsAreCounted)
{
    // Two below the DWORD's wrap, so the cases carry the counter through 0xFFFFFFFF to 0 and
    // beyond.
    DWORD counter = 0xFFFFFFFE;
    m_catalogue.SetVariantIndex(3); // no counter yet: nothing to count
    EXPECT_EQ(m_catalogue.m_variantIndex, 3);
    m_catalogue.m_pChangeCounter = &counter;
    struct Case
    {
        int index;
        SHORT current;
    };
    // Setting 4 twice counts twice, as the counter counts calls and not differences. 0x7FFF is the
    // largest SHORT; 0x8000 would turn into -32768 if simply narrowed, and becomes -1 instead.
    const Case cases[] = {{4, 4}, {4, 4}, {-1, -1}, {0x7FFF, 0x7FFF}, {0x8000, -1}, {-2, -1}};
    DWORD expected = counter;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        m_catalogue.SetVariantIndex(c.index);
        EXPECT_EQ(m_catalogue.m_variantIndex, c.current);
        EXPECT_EQ(counter, ++expected); // wraps past 0xFFFFFFFF
    }
    // A load counts whether it read the file or not.
    EXPECT_FALSE(Load());
    EXPECT_EQ(counter, ++expected);
    ArchiveBytes bytes = Header("313");
    bytes.Object("CObArray").Count(0);
    AddRecipesAB(bytes);
    WriteFile(bytes.Get());
    EXPECT_TRUE(Load());
    EXPECT_EQ(counter, ++expected);
}

// The lists written back are the file the program reads, byte for byte; a write that fails
// keeps the old file and the lists in memory and says why.
TEST_F(RecipeCatalogueTest, SavingWritesVersion313AndAFailureKeepsTheListsAndTheFile)
{
    ArchiveBytes bytes = Header("313");
    bytes.Object("CObArray").Count(2);
    bytes.Object("COneProject").Str("Boiler").Str("\\plant\\boiler.KPR");
    bytes.Object("COneProject").Str("Turbine").Str("\\plant\\turbine.KPR");
    AddRecipesAB(bytes);
    // A copy of the expected bytes, built independently of the catalogue's own writing.
    const Bytes golden = bytes.Get();

    // A list built in memory, as the dialogs leave it.
    ASSERT_FALSE(Load());
    // The load before this found no file, but it told the catalogue its folder; the save takes no
    // path and depends on that.
    m_catalogue.m_projects.Add(new COneProject("Boiler", "\\plant\\boiler.KPR"));
    m_catalogue.m_projects.Add(new COneProject("Turbine", "\\plant\\turbine.KPR"));
    // A has two variants, so a null fills its third place and is skipped below.
    const char* names[2][3] = {{"a1", "a2", nullptr}, {"b1", "b2", "b3"}};
    for (int r = 0; r < 2; ++r)
    {
        auto* recipe = new COneMainGr;
        recipe->m_strName = r == 0 ? "A" : "B";
        for (const char* name : names[r])
            if (name)
                recipe->AddVariant(new COneSecGr(name, ("\\d\\" + std::string(name) + ".KDF").c_str()));
        m_catalogue.m_recipes.Add(recipe);
    }
    korvo::test::LogCapture log;
    ASSERT_TRUE(m_catalogue.SaveReceiptFile());
    EXPECT_EQ(korvo::test::ReadBytes(m_folder + "/receipt.dat"), golden);
    EXPECT_EQ(log.Count(), 0) << log.Text();

    // The file's place is taken by a folder: nothing can replace it.
    std::remove((m_folder + "/receipt.dat").c_str());
    // A folder of the same name makes the replacing step fail even for a user with full rights,
    // which a write-protected file might not.
    std::filesystem::create_directories(m_folder + "/receipt.dat");
    EXPECT_FALSE(m_catalogue.SaveReceiptFile());
    ASSERT_EQ(m_shown.size(), 1u);
    // The reason shown to the user must also be in the log, word for word.
    EXPECT_NE(log.Text().find(m_shown[0]), std::string::npos) << log.Text();
    EXPECT_TRUE(std::filesystem::is_directory(m_folder + "/receipt.dat"));
    EXPECT_EQ(Recipes().size(), 2u);
    EXPECT_EQ(Projects().size(), 2u);
}

// A file of a newer program, or a damaged one, is moved aside before the first write, never
// over an earlier copy.
TEST_F(RecipeCatalogueTest, AFileThatCouldNotBeReadIsKeptAsABackupBeforeTheFirstWrite)
{
    ArchiveBytes damaged = Header("313");
    // The list promises three objects and the file ends there, so the load fails although the
    // version is the current one.
    damaged.Object("CObArray").Count(3);
    struct Case
    {
        const char* name;
        Bytes file;
        bool earlierBackup;
        const char* backup;
    };
    // The backup's name carries the version from the file's header, 314 or 313. If that name is
    // taken, a number goes in before the ending, giving "receipt.dat.314.1.bak".
    const Case cases[] = {
        {"version 314", Header("314").Get(), false, "receipt.dat.314.bak"},
        {"version 314 beside an earlier backup", Header("314").Get(), true, "receipt.dat.314.1.bak"},
        {"damaged", damaged.Get(), false, "receipt.dat.313.bak"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps earlier backups from changing the expected name and the
        // file count at the end. The load below points the catalogue to it.
        m_folder = korvo::test::NewTestFolder();
        WriteFile(c.file);
        if (c.earlierBackup)
            korvo::test::WriteBytes(m_folder + "/receipt.dat.314.bak", Bytes{1, 2, 3});
        korvo::test::LogCapture log;
        EXPECT_FALSE(Load());
        m_catalogue.m_projects.Add(new COneProject("New", "\\new.KPR"));
        ASSERT_TRUE(m_catalogue.SaveReceiptFile());
        // The backup must equal the refused file byte for byte, so that a newer program could
        // still read it.
        EXPECT_EQ(korvo::test::ReadBytes(m_folder + "/" + c.backup), c.file);
        if (c.earlierBackup)
        {
            EXPECT_EQ(korvo::test::ReadBytes(m_folder + "/receipt.dat.314.bak"), (Bytes{1, 2, 3}));
        }
        EXPECT_NE(log.Text().find(c.backup), std::string::npos) << log.Text();
        // This successful load also ends the refused state, which the second save below depends
        // on.
        ASSERT_TRUE(Load());
        EXPECT_EQ(Projects(), std::vector<std::string>{"New=\\new.KPR"});
        // Read now: the next write replaces it.
        ASSERT_TRUE(m_catalogue.SaveReceiptFile());
        // The file and its backup make two entries, three with the earlier backup. One more would
        // mean that the second save had made a backup of a file it could read.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), c.earlierBackup ? 3 : 2);
    }
}
