// The sorted variable index: lookups by name exactly and by their start (the incremental
// search of the lists), by comment and name, sorting by coordinates, and the agreement of sort
// and search under code-point order and a locale's order with names that differ in case and
// hold non-ASCII letters.
#include "korvo/model/PSortObArray.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include <gtest/gtest.h>

#include <memory>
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
} // namespace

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
