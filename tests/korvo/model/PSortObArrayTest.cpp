// The sorted variable index: lookups by name exactly and by their start (the incremental
// search of the lists), by comment and name, sorting by coordinates, and the agreement of sort
// and search under code-point order and a locale's order with names that differ in case and
// hold non-ASCII letters.
#include "korvo/model/PSortObArray.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Variables owned by the test, entered into indexes by pointer.
class Variables
{
public:
    CPMaker* Add(const std::string& name, const std::string& comment = "")
    {
        m_owned.push_back(std::make_unique<CPMaker>());
        CPMaker* variable = m_owned.back().get();
        variable->SetText(kPMakerName, name.c_str());
        variable->SetText(kTextComment, comment.c_str());
        return variable;
    }
    void Fill(CPSortObArray& index) const
    {
        for (const auto& variable : m_owned)
            index.Add(variable.get());
    }

private:
    std::vector<std::unique_ptr<CPMaker>> m_owned;
};

std::vector<std::string> Names(const CPSortObArray& index)
{
    std::vector<std::string> names;
    for (int i = 0; i < index.GetSize(); ++i)
        names.push_back(index.GetVariable(i)->GetNameText());
    return names;
}

const std::vector<std::string> kMixedNames = {
    "alpha",  "Alpha", "ALPHA", "Äpfel", "äpfel", "Ärger",  "zebra", "Zürich", "ZÜRICH",
    "zurich", "émile", "Émile", "čaj",   "Čaj",   "chleba", "cukr",  "Hora",   "hora",
    "ida",    "_x",    "10",    "9",     "BETA",  "beta",   "betx"};

// Every name is found exactly at its place, a name differing only in case is a different name,
// and the incremental search finds every name written in other case at once.
void ExpectSearchAgreesWithSort(std::shared_ptr<const CCollation> collation)
{
    Variables variables;
    for (const std::string& name : kMixedNames)
        variables.Add(name);
    CPSortObArray index(collation);
    variables.Fill(index);
    index.Sort();
    for (int i = 0; i + 1 < index.GetSize(); ++i)
        EXPECT_LT(ComparePMakerName(*collation, *index.GetVariable(i), *index.GetVariable(i + 1)), 0);
    for (int i = 0; i < index.GetSize(); ++i)
    {
        const std::string name = index.GetVariable(i)->GetNameText();
        SCOPED_TRACE(name);
        EXPECT_EQ(index.FindIndexByName(name.c_str()), i);
        EXPECT_EQ(index.FindByName(name.c_str()), index.GetVariable(i));
        CString upper(name.c_str());
        upper.MakeUpper();
        const int nearest = index.FindNearestByName(upper);
        ASSERT_GE(nearest, 0);
        EXPECT_EQ(collation->CompareNoCase(index.GetVariable(nearest)->GetNameText(), upper), 0);
    }
    EXPECT_EQ(index.FindByName("Zebra"), nullptr);
    EXPECT_EQ(index.FindIndexByName("alph"), -1);
}

// Names and comments as the index meets them: case, accents, letters that fold to several or
// to other letters, characters the Czech order ignores ("9'Ch" and "9Ch", whose Czech sort
// keys order them otherwise than the comparison does), bytes that are no UTF-8, digits, empty
// texts and texts that differ only in case.
const std::vector<std::string> kOrderTable = {
    "alpha", "Alpha", "ALPHA", "Äpfel", "äpfel", "Ärger",   "zebra",  "Zürich", "ZÜRICH", "zurich",
    "émile", "Émile", "Emile", "čaj",   "Čaj",   "chleba",  "Chleba", "cukr",   "Hora",   "hora",
    "ida",   "_x",    "x_",    "10",    "9",     "9'Ch",    "9Ch",    "9ch",    "a b",    "a-b",
    "a_b",   "ab",    "A'B",   "",      "\xFF",  "\xC3",    "Ab\xC3", "ß",      "SS",     "ss",
    "ǅ",     "Ǆ",     "ı",     "I",     "İ",     "i",       "ﬁ",      "fi",     "Ω",      "ω",
    "中",    "😀",     "0😀Ř",   "-0ř",   "x\x7F", "Tank\t1", "TANK1",  "tank1",  "Tank_1", "Tank-1",
    "ŘEKA",  "řeka",  "Reka",  "réka",  "Žlab",  "zlab",    "Zlab",   "Věž",    "VEZ",    "vez"};

// The order the index has always had: the comparator's own sort of the variables in the
// order they were entered.
std::vector<CPMaker*> ComparatorOrder(const CCollation& collation, PMakerComparator comparator,
                                      const std::vector<CPMaker*>& entered)
{
    std::vector<CObject*> objects(entered.begin(), entered.end());
    std::sort(objects.begin(), objects.end(), [&](CObject* a, CObject* b) {
        return comparator(collation, *static_cast<CPMakerConf*>(a), *static_cast<CPMakerConf*>(b)) < 0;
    });
    std::vector<CPMaker*> variables;
    for (CObject* object : objects)
        variables.push_back(static_cast<CPMaker*>(object));
    return variables;
}

std::vector<CPMaker*> Elements(const CPSortObArray& index)
{
    std::vector<CPMaker*> elements;
    for (int i = 0; i < index.GetSize(); ++i)
        elements.push_back(index.GetVariable(i));
    return elements;
}

// The starts of texts (of every `step`th text), whole and upper-cased, and texts that no
// element holds.
std::vector<std::string> SearchTexts(const std::vector<std::string>& texts, std::size_t step)
{
    std::vector<std::string> searched = {"", "zzz", "Alph", "9'", "ch", "Ř", "\xC3\xBF"};
    for (std::size_t i = 0; i < texts.size(); i += step)
    {
        const std::string& text = texts[i];
        for (std::size_t length = 1; length <= text.size(); ++length)
            searched.push_back(text.substr(0, length));
        CString upper(text.c_str());
        upper.MakeUpper();
        searched.push_back(upper.GetString());
    }
    return searched;
}

// Variables named and commented from the texts, entered in a shuffled order; every sort order
// that the index sorts by keys gives the comparator's own order, and every search of the
// sorted index answers as in an index in the comparator's own order.
void ExpectTheComparatorsOwnOrder(std::shared_ptr<const CCollation> collation,
                                  const std::vector<std::string>& names,
                                  const std::vector<std::string>& comments, unsigned seed,
                                  std::size_t searchStep)
{
    Variables variables;
    std::vector<CPMaker*> entered;
    for (std::size_t i = 0; i < names.size(); ++i)
        entered.push_back(variables.Add(names[i], comments[i % comments.size()]));
    std::shuffle(entered.begin(), entered.end(), std::mt19937(seed));

    const struct
    {
        const char* name;
        PMakerComparator comparator;
    } orders[] = {{"name", ComparePMakerName},
                  {"name descending", ComparePMakerName_Desc},
                  {"comment", ComparePMakerComment},
                  {"comment descending", ComparePMakerComment_Desc},
                  {"comment and name", ComparePMakerCommentAndName}};
    for (const auto& order : orders)
    {
        SCOPED_TRACE(std::string(collation->GetLocaleName()) + ", " + order.name);
        CPSortObArray index(collation);
        for (CPMaker* variable : entered)
            index.Add(variable);
        index.Sort(order.comparator);
        const std::vector<CPMaker*> expected = ComparatorOrder(*collation, order.comparator, entered);
        ASSERT_EQ(Elements(index), expected);
        CPSortObArray unsortedCopy(collation);
        for (CPMaker* variable : entered)
            unsortedCopy.Add(variable);
        unsortedCopy.SortWith(order.comparator);
        EXPECT_EQ(Elements(unsortedCopy), expected);
    }

    // The searches of the document's two indexes.
    CPSortObArray byName(collation);
    CPSortObArray byComment(collation);
    for (CPMaker* variable : entered)
    {
        byName.Add(variable);
        byComment.Add(variable);
    }
    byName.Sort();
    byComment.Sort(ComparePMakerCommentAndName);
    CPSortObArray nameReference(collation);
    for (CPMaker* variable : ComparatorOrder(*collation, ComparePMakerName, entered))
        nameReference.Add(variable);
    CPSortObArray commentReference(collation);
    for (CPMaker* variable : ComparatorOrder(*collation, ComparePMakerCommentAndName, entered))
        commentReference.Add(variable);
    for (const std::string& text : SearchTexts(names, searchStep))
    {
        SCOPED_TRACE(collation->GetLocaleName() + ", name " + text);
        EXPECT_EQ(byName.FindIndexByName(text.c_str()), nameReference.FindIndexByName(text.c_str()));
        EXPECT_EQ(byName.FindNearestByName(text.c_str()), nameReference.FindNearestByName(text.c_str()));
    }
    for (const std::string& text : SearchTexts(comments, searchStep))
    {
        SCOPED_TRACE(collation->GetLocaleName() + ", comment " + text);
        EXPECT_EQ(byComment.FindNearestByComment(text.c_str()),
                  commentReference.FindNearestByComment(text.c_str()));
        for (std::size_t i = 0; i < names.size(); i += 7 * searchStep)
            EXPECT_EQ(byComment.FindIndexByCommentAndName(text.c_str(), names[i].c_str()),
                      commentReference.FindIndexByCommentAndName(text.c_str(), names[i].c_str()));
    }
}

std::vector<std::shared_ptr<const CCollation>> Collations()
{
    std::vector<std::shared_ptr<const CCollation>> collations = {std::make_shared<const CCollation>("C")};
    auto czech = std::make_shared<const CCollation>("cs_CZ.UTF-8");
    if (czech->IsLocaleCollation())
        collations.push_back(czech);
    return collations;
}

// Names made of the table's pieces, as many as asked, each once unless duplicates are wanted.
std::vector<std::string> GeneratedTexts(std::size_t count, unsigned seed, bool duplicates)
{
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    std::set<std::string> seen;
    while (texts.size() < count)
    {
        std::string text;
        const int pieces = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < pieces; ++i)
            text += kOrderTable[random() % kOrderTable.size()];
        if (duplicates || seen.insert(text).second)
            texts.push_back(text);
    }
    return texts;
}
} // namespace

TEST(PSortObArrayTest, TheOrderAndTheSearchesOfTheTableAreTheComparatorsOwn)
{
    std::vector<std::string> comments = kOrderTable;
    std::reverse(comments.begin(), comments.end());
    comments.resize(comments.size() / 2); // comments repeat, as they do in projects
    for (const auto& collation : Collations())
        ExpectTheComparatorsOwnOrder(collation, kOrderTable, comments, 1, 1);
}

TEST(PSortObArrayTest, TheOrderAndTheSearchesOfManyTextsAreTheComparatorsOwn)
{
    for (const auto& collation : Collations())
    {
        // Unique names, and names that repeat (whose places among each other only the
        // comparator's own sort gives).
        ExpectTheComparatorsOwnOrder(collation, GeneratedTexts(3000, 2, false), GeneratedTexts(800, 3, false),
                                     4, 25);
        ExpectTheComparatorsOwnOrder(collation, GeneratedTexts(1500, 5, true), GeneratedTexts(300, 6, true),
                                     7, 25);
    }
}

TEST(PSortObArrayTest, EmptyIndex)
{
    CPSortObArray index;
    index.Sort();
    index.SortWith(ComparePMakerComment);
    EXPECT_EQ(index.FindByName("A"), nullptr);
    EXPECT_EQ(index.FindIndexByName("A"), -1);
    EXPECT_EQ(index.FindIndexByCommentAndName("c", "A"), -1);
    EXPECT_EQ(index.FindNearestByName("A"), -1);
    EXPECT_EQ(index.FindNearestByComment("A"), -1);
}

TEST(PSortObArrayTest, IncrementalSearchByName)
{
    Variables variables;
    variables.Add("BETX");
    variables.Add("ALPHA");
    variables.Add("BETA");
    CPSortObArray index;
    variables.Fill(index);
    index.Sort();
    ASSERT_EQ(Names(index), (std::vector<std::string>{"ALPHA", "BETA", "BETX"}));
    const struct
    {
        const char* text;
        int position;
    } cases[] = {{"bet", 1}, {"xyz", -1}, {"beta", 1}, {"betx", 2}, {"BETY", 1},
                 {"alp", 0}, {"a", 0},    {"aa", 0},   {"b", 1},    {"zz", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(index.FindNearestByName(c.text), c.position) << c.text;
}

TEST(PSortObArrayTest, SearchAgreesWithSortInCodePointOrder)
{
    ExpectSearchAgreesWithSort(std::make_shared<const CCollation>("C"));
}

TEST(PSortObArrayTest, SearchAgreesWithSortInALocaleOrder)
{
    auto czech = std::make_shared<const CCollation>("cs_CZ.UTF-8");
    if (!czech->IsLocaleCollation())
        GTEST_SKIP() << "the system has no cs_CZ.UTF-8 locale";
    ExpectSearchAgreesWithSort(czech);
    // The index keeps its collation when the process collation changes later.
    SetProcessCollation("cs_CZ.UTF-8");
    CPSortObArray index;
    SetProcessCollation("C");
    EXPECT_EQ(index.GetCollation().GetLocaleName(), "cs_CZ.UTF-8");
}

TEST(PSortObArrayTest, CommentIndex)
{
    Variables variables;
    variables.Add("P2", "Pump");
    variables.Add("P1", "Pump");
    variables.Add("T1", "tank level");
    variables.Add("V1", "Valve");
    variables.Add("X1", "");
    CPSortObArray index;
    variables.Fill(index);
    index.Sort(ComparePMakerCommentAndName);
    EXPECT_EQ(Names(index), (std::vector<std::string>{"X1", "P1", "P2", "T1", "V1"}));
    EXPECT_EQ(index.FindIndexByCommentAndName("Pump", "P2"), 2);
    EXPECT_EQ(index.FindIndexByCommentAndName("Pump", "P3"), -1);
    EXPECT_EQ(index.FindIndexByCommentAndName("", "X1"), 0);
    EXPECT_EQ(index.FindNearestByComment("TANK"), 3);
    EXPECT_EQ(index.FindNearestByComment("va"), 4);
    EXPECT_EQ(index.FindNearestByComment("pumpe"), 1);
}

TEST(PSortObArrayTest, SortByCoordinates)
{
    auto* blockServer = new CStation;
    blockServer->StationName = "B";
    auto* dde = new CStation;
    dde->StationName = "A";
    dde->GetDescription()->SetKind(SysDescription::kDdeServer);
    blockServer->GetDescription()->SetKind(SysDescription::kBlockServer);
    auto* db2 = new CDbs;
    db2->BufferName = "DB2";
    auto* db1 = new CDbs;
    db1->BufferName = "DB1";
    blockServer->AddDbs(db2);
    blockServer->AddDbs(db1);
    auto* items = new CDbs;
    dde->AddDbs(items);

    auto add = [](CDbs* block, const char* name, WORD offset, BYTE bit, const char* item) {
        auto* variable = new CPMaker;
        variable->SetText(kPMakerName, name);
        variable->SetText(kDDEItemName, item);
        variable->Offset = offset;
        variable->Flags.PropBit = bit;
        variable->PMakerType = 0;
        block->AddVariable(variable);
        return variable;
    };
    CPSortObArray index;
    index.Add(add(db2, "d2_0", 0, 0, ""));
    index.Add(add(db1, "d1_8_1", 8, 1, ""));
    index.Add(add(db1, "d1_8_0", 8, 0, ""));
    index.Add(add(db1, "d1_300", 300, 0, ""));
    index.Add(add(items, "zz", 0, 0, "item.a"));
    index.Add(add(items, "aa", 0, 0, "item.b"));
    index.SortWith(ComparePMakerCoordName);
    EXPECT_EQ(Names(index), (std::vector<std::string>{"zz", "aa", "d1_8_0", "d1_8_1", "d1_300", "d2_0"}));
    index.SortWith(ComparePMakerCoordName_Desc);
    EXPECT_EQ(Names(index), (std::vector<std::string>{"d2_0", "d1_300", "d1_8_1", "d1_8_0", "aa", "zz"}));
    index.SortWith(ComparePMakerName);
    EXPECT_EQ(Names(index), (std::vector<std::string>{"aa", "d1_300", "d1_8_0", "d1_8_1", "d2_0", "zz"}));
    index.SortWith(ComparePMakerName_Desc);
    EXPECT_EQ(Names(index).front(), "zz");
    delete blockServer;
    delete dde;
}
