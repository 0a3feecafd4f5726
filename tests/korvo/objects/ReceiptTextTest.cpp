// The recipe text: its stored form, the name it fetches when the recipe change counter moves
// (variant or recipe name, locked, no variant, an empty recipe list), the counter forgotten by
// copies and at run start, and drawing with and without a font.
#include "korvo/objects/ReceiptText.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/util/FileVersions.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// Recipes of variants, as the main window's recipe list answers; the current variant by its
// running index.
class FakeRecipes : public RecipeNames
{
public:
    int GetVariantIndex() const override { return current; }
    int GetRecipeCount() const override { return static_cast<int>(recipes.size()); }
    CString GetRecipeName(int recipe) const override
    {
        return recipe >= 0 && recipe < GetRecipeCount() ? CString(recipes[recipe].first.c_str()) : CString();
    }
    CString GetVariantName(int index) const override
    {
        int recipe = 0;
        int variant = 0;
        return FindVariant(index, recipe, variant) ? CString(recipes[recipe].second[variant].c_str())
                                                   : CString();
    }
    BOOL FindVariant(int index, int& recipe, int& variant) const override
    {
        if (index < 0)
            return FALSE;
        for (recipe = 0; recipe < GetRecipeCount(); ++recipe)
        {
            const int count = static_cast<int>(recipes[recipe].second.size());
            if (index < count)
            {
                variant = index;
                return TRUE;
            }
            index -= count;
        }
        return FALSE;
    }

    std::vector<std::pair<std::string, std::vector<std::string>>> recipes{
        {"Bread", {"Rye", "Wheat"}},
        {"Cake", {"Lemon"}},
    };
    int current = -1;
};

// The main window's state with the fake recipe list installed, reset afterwards.
struct RecipeState
{
    RecipeState()
    {
        ResetMainFrameState();
        GetMainFrameState().m_pRecipes = &recipes;
    }
    ~RecipeState() { ResetMainFrameState(); }
    void Change(int variant)
    {
        recipes.current = variant;
        ++GetMainFrameState().m_recipeChangeCounter;
    }
    FakeRecipes recipes;
};
} // namespace

TEST(ReceiptTextTest, TheNewRecipeTextAndItsStoredForm)
{
    CReceiptText text;
    EXPECT_EQ(text.GetTypeId(), 2008);
    EXPECT_STREQ(text.GetRuntimeClass()->m_lpszClassName, "CReceiptText");
    EXPECT_EQ(text.m_nFlags, 0xEA);
    EXPECT_EQ(text.m_nNameChoice, 1);
    EXPECT_EQ(text.m_nCounterSeen, -1);
    EXPECT_FALSE(text.IsDynamic());
    EXPECT_EQ(text.GetFontCount(), 1);
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CReceiptText")->CreateObject());
    EXPECT_NE(dynamic_cast<CReceiptText*>(made.get()), nullptr);

    text.m_crText = RGB(1, 2, 3);
    text.m_crBackground = RGB(4, 5, 6);
    text.m_nFontHeight = 14;
    text.m_nFontWidth = 2;
    text.m_nFont = 3;
    text.m_strShown = "not stored";
    ArchiveBytes golden;
    DefaultBase(golden).U32(0xEA030201).U16(14).U16(2).U16(3).U32(0x01060504);
    EXPECT_EQ(StoredBytes(text), golden.Get());

    // A name choice byte of 3 is read as 1.
    ArchiveBytes three;
    DefaultBase(three).U32(0x6A0000FF).U16(10).U16(0).U16(1).U32(0x03FFFFFF);
    CReceiptText read;
    LoadBytes(read, three.Get());
    EXPECT_EQ(read.m_nNameChoice, 1);
    EXPECT_EQ(read.m_nFlags, 0x6A);
    EXPECT_EQ(read.m_crText, 0xFFu);

    // An inline font: 50 bytes below version 250.
    {
        CProjectFileVersionScope version(249);
        RecordingDocument document;
        ObjectApplication application(&document);
        ArchiveBytes old;
        OldBase(old, 249, "").U32(0xEA000000).U16(16).U16(0).U16(0xFFFF).U32(0x00FFFFFF);
        FontRecord(old, false);
        CReceiptText inlineFont;
        LoadBytes(inlineFont, old.Get());
        ASSERT_EQ(document.fonts.size(), 1u);
        EXPECT_EQ(document.fonts[0].lfHeight, -16);
        EXPECT_EQ(inlineFont.m_nFont, 40);
        EXPECT_EQ(inlineFont.m_nNameChoice, 0);
    }

    // Damaged: cut short; an inline font whose face does not end.
    {
        RecordingDocument document;
        ObjectApplication application(&document);
        ArchiveBytes cut;
        DefaultBase(cut).U32(0xEA000000).U16(10);
        ArchiveBytes face;
        DefaultBase(face).U32(0xEA000000).U16(10).U16(0).U16(0xFFFF).U32(0);
        face.I32(-16).I32(0).I32(0).I32(0).I32(400).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
        for (int i = 0; i < 32; ++i)
            face.U8('A');
        for (const ArchiveBytes* bytes : {&cut, &face})
        {
            CReceiptText broken;
            broken.m_nFont = 5;
            EXPECT_THROW(LoadBytes(broken, bytes->Get()), CArchiveException);
            EXPECT_EQ(broken.m_nFont, 5);
        }
        EXPECT_TRUE(document.fonts.empty());
    }
}

TEST(ReceiptTextTest, TheNameFollowsTheRecipeCounter)
{
    RecipeState state;
    CReceiptText recipeName;
    CReceiptText variantName;
    variantName.m_nNameChoice = CReceiptText::kVariantName;

    struct Step
    {
        const char* name;
        std::function<void()> change;
        const char* recipe;
        const char* variant;
    };
    const Step steps[] = {
        {"no variant", [] {}, "", ""},
        {"Wheat loaded", [&] { state.Change(1); }, "Bread", "Wheat"},
        {"Lemon loaded", [&] { state.Change(2); }, "Cake", "Lemon"},
        // The current index moves without the counter: nothing is fetched.
        {"no counter move", [&] { state.recipes.current = 0; }, "Cake", "Lemon"},
        {"counter moves", [&] { ++GetMainFrameState().m_recipeChangeCounter; }, "Bread", "Rye"},
        // Locked: nothing shown, whichever name is chosen.
        {"locked",
         [&] {
             GetMainFrameState().m_recipeLocked = TRUE;
             state.Change(1);
         },
         "", ""},
        {"unlocked",
         [&] {
             GetMainFrameState().m_recipeLocked = FALSE;
             state.Change(1);
         },
         "Bread", "Wheat"},
        // Cleared: nothing, and not the first recipe's name.
        {"cleared", [&] { state.Change(-1); }, "", ""},
        {"past the end", [&] { state.Change(3); }, "", ""},
        {"again Lemon", [&] { state.Change(2); }, "Cake", "Lemon"},
        // An empty recipe list keeps the recipe name shown before.
        {"empty list",
         [&] {
             state.recipes.recipes.clear();
             state.Change(0);
         },
         "Cake", ""},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.change();
        recipeName.UpdateText();
        variantName.UpdateText();
        EXPECT_STREQ(recipeName.m_strShown, s.recipe);
        EXPECT_STREQ(variantName.m_strShown, s.variant);
    }
}

TEST(ReceiptTextTest, CopiesAndRunStartFetchAgain)
{
    RecipeState state;
    state.Change(0);
    CReceiptText text;
    text.UpdateText();
    EXPECT_STREQ(text.m_strShown, "Bread");
    EXPECT_EQ(text.m_nCounterSeen, 1);

    std::unique_ptr<CKisRect> clone(text.Clone());
    auto* copy = static_cast<CReceiptText*>(clone.get());
    EXPECT_STREQ(copy->m_strShown, "Bread");
    EXPECT_EQ(copy->m_nCounterSeen, -1);

    // The list changed behind the counter: only a reset makes the text look again.
    state.recipes.recipes[0].first = "Rolls";
    text.UpdateText();
    EXPECT_STREQ(text.m_strShown, "Bread");
    text.ResetRuntimeState(nullptr);
    EXPECT_EQ(text.m_nCounterSeen, -1);
    text.UpdateText();
    EXPECT_STREQ(text.m_strShown, "Rolls");
    CReceiptText taken;
    taken.CopyFrom(&text);
    EXPECT_STREQ(taken.m_strShown, "Rolls");
}

TEST(ReceiptTextTest, DrawnWithAndWithoutAFont)
{
    RecipeState state;
    ObjectApplication application;
    const int font = application.AddFont("Arial", -12);
    struct Case
    {
        const char* name;
        int font;
        int variant;
        bool ink;
    };
    const Case cases[] = {
        {"loaded", font, 1, true},
        {"no variant", font, -1, false},
        {"no font", 55, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state.Change(c.variant);
        Canvas canvas(80, 24, kGreen);
        CReceiptText text;
        text.m_nFont = static_cast<WORD>(c.font);
        text.m_nFlags = 0x6A; // word-wrapped: the background is filled whatever is shown
        text.m_crBackground = kRed;
        text.SetRect(RECT{2, 2, 78, 22});
        text.Draw(&canvas.dc, nullptr, nullptr, 1.0f);
        EXPECT_EQ(canvas.At(3, 3), kRed);
        EXPECT_EQ(canvas.At(1, 1), kGreen);
        bool black = false;
        for (int y = 2; y < 22; ++y)
            black = black || canvas.Row(y, 2, 77).find('#') != std::string::npos;
        EXPECT_EQ(black, c.ink);
        if (c.font == 55)
        {
            EXPECT_EQ(text.m_nCounterSeen, -1); // without a font nothing is fetched
        }
    }
}
