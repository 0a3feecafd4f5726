// The identifier manager's tree: loading the project's objects, the three renumbering rules over
// their scopes, the duplicate check and the write back into the project.
#include "korvo/engineering/IDTag.h"

#include "tests/korvo/engineering/IdProjectFixture.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "platform/base/Array.h"
#include "platform/base/Map.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using korvo::test::IdProject;

namespace
{

// Exercises the identifier tree on a small project in memory: a test builds an IdProject, gives
// its lists to a CIDTagTree, loads, checks or renumbers through the tree, and reads the outcome
// from the nodes or from the project's own fields. The two sides differ until WriteBack copies the
// node numbers into the model, so several tests look at both. Helpers find nodes by name and
// flatten the tree into one string, which lets a table row state a whole outcome. A name's
// position in this array is the category number given to Load, Category and Check, where 0 takes
// in the whole project.
const char* const kCategoryNames[] = {"Project", "Variables", "Messages", "Scripts", "Groups", "Servers"};

// Depth-first search that returns the first match, so of two objects with one name the earlier is
// found. Nodes that are no objects are passed over but still descended into. It loads nothing and
// finds only nodes that already exist.
CIDTag* FindTag(CIDTag& node, const std::string& name)
{
    if (node.IsObject() && std::string(node.GetName()) == name)
        return &node;
    for (auto& child : node.Children())
        if (CIDTag* found = FindTag(*child, name))
            return found;
    return nullptr;
}

// "name=id" of every object of the tree, in the order of the fixture's names.
std::string TreeIds(CIDTagTree& tree)
{
    std::ostringstream out;
    for (const char* name :
         {"ST1", "B1", "A", "B", "C", "B2", "D", "E", "ST2", "B3", "F", "M1", "M2", "MOD", "GRP", "SRV"})
    {
        CIDTag* tag = FindTag(tree.Root(), name);
        // An absent object prints as -1, which keeps it apart from one that is present without a
        // number, printed as 0. Each entry ends in a space, so the expected strings do too.
        out << name << '=' << (tag != nullptr ? tag->GetId() : -1) << ' ';
    }
    return out.str();
}

// Turns a table entry into a node: "root", "cat" followed by a category number, or an object's
// name. A name must exist in the fixture, because the search result is dereferenced.
CIDTag& ScopeNode(CIDTagTree& tree, const std::string& scope)
{
    if (scope == "root")
        return tree.Root();
    if (scope.rfind("cat", 0) == 0)
        return tree.Category(std::stoi(scope.substr(3)));
    // Object nodes exist only after loading, so everything is loaded before the search.
    tree.LoadScope(TRUE);
    return *FindTag(tree.Root(), scope);
}

} // namespace

TEST(IDTagTest, RenumberingRulesOverTheirScopes)
{
    // Identifiers 1, 2, 5 among the variables, 9 for a message, and a station (3) and a group (2)
    // that count only in the extended scope.
    const std::map<std::string, int> initial{{"A", 1}, {"B", 2}, {"D", 5}, {"M2", 9}, {"ST2", 3}, {"GRP", 2}};
    struct Case
    {
        const char* what;
        const char* scope;
        // Rule 1 numbers the scope in sequence and overwrites what is there. Rules 2 and 3 keep
        // existing numbers and serve only objects at 0: 2 continues after the highest number in
        // use, 3 takes the lowest free one.
        int rule;
        // The rows set it only for the sequential rule. With 0 the count begins at 1, as on the
        // station, where A to E become 1 to 5.
        int start;
        // False limits both the numbers regarded as taken and the objects to be numbered to
        // variables and messages. In the first row C therefore gets 3 although ST2 holds it; in
        // the second, B1, C, B2 and E get 4, 6, 7 and 8, stepping over 3 and 5.
        bool extended;
        const char* expected;
    };
    // The scope node itself gets no number: ST1 stays 0 even in its extended row. The sequential
    // rule does not look outside its scope, so on B2 it gives D and E the 1 and 2 that A and B
    // already hold. With 9 as the highest number, the ten objects at 0 take 10 to 19 on the
    // extended root, in tree order.
    const Case cases[] = {
        {"fill gaps in a station: 3 and 4", "ST1", 3, 0, false,
         "ST1=0 B1=0 A=1 B=2 C=3 B2=0 D=5 E=4 ST2=3 B3=0 F=0 M1=0 M2=9 MOD=0 GRP=2 SRV=0 "},
        {"fill gaps, extended: blocks too, station and group numbers taken", "ST1", 3, 0, true,
         "ST1=0 B1=4 A=1 B=2 C=6 B2=7 D=5 E=8 ST2=3 B3=0 F=0 M1=0 M2=9 MOD=0 GRP=2 SRV=0 "},
        {"sequential on a station: only variables, across blocks", "ST1", 1, 0, false,
         "ST1=0 B1=0 A=1 B=2 C=3 B2=0 D=4 E=5 ST2=3 B3=0 F=0 M1=0 M2=9 MOD=0 GRP=2 SRV=0 "},
        {"sequential from a start number", "ST1", 1, 100, false,
         "ST1=0 B1=0 A=100 B=101 C=102 B2=0 D=103 E=104 ST2=3 B3=0 F=0 M1=0 M2=9 MOD=0 GRP=2 SRV=0 "},
        {"sequential on a block", "B2", 1, 0, false,
         "ST1=0 B1=0 A=1 B=2 C=0 B2=0 D=1 E=2 ST2=3 B3=0 F=0 M1=0 M2=9 MOD=0 GRP=2 SRV=0 "},
        {"sequential on the root: variables then messages", "root", 1, 1, false,
         "ST1=0 B1=0 A=1 B=2 C=3 B2=0 D=4 E=5 ST2=3 B3=0 F=6 M1=7 M2=8 MOD=0 GRP=2 SRV=0 "},
        {"after the highest on the messages", "cat2", 2, 0, false,
         "ST1=0 B1=0 A=1 B=2 C=0 B2=0 D=5 E=0 ST2=3 B3=0 F=0 M1=10 M2=9 MOD=0 GRP=2 SRV=0 "},
        {"after the highest on the root, extended: every category", "root", 2, 0, true,
         "ST1=10 B1=11 A=1 B=2 C=12 B2=13 D=5 E=14 ST2=3 B3=15 F=16 M1=17 M2=9 MOD=18 GRP=2 SRV=19 "},
        {"after the highest where all are numbered", "cat4", 2, 0, true,
         "ST1=0 B1=0 A=1 B=2 C=0 B2=0 D=5 E=0 ST2=3 B3=0 F=0 M1=0 M2=9 MOD=0 GRP=2 SRV=0 "},
        {"a variable is no scope", "A", 1, 0, true,
         "ST1=0 B1=0 A=1 B=2 C=0 B2=0 D=5 E=0 ST2=3 B3=0 F=0 M1=0 M2=9 MOD=0 GRP=2 SRV=0 "},
        {"a script module is no scope", "MOD", 3, 0, true,
         "ST1=0 B1=0 A=1 B=2 C=0 B2=0 D=5 E=0 ST2=3 B3=0 F=0 M1=0 M2=9 MOD=0 GRP=2 SRV=0 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row gets its own project and tree, since one row's renumbering would change the
        // starting numbers of the next.
        IdProject project(initial);
        CIDTagTree tree(project.Lists(), kCategoryNames);
        tree.LoadScope(TRUE);
        tree.Renumber(ScopeNode(tree, c.scope), c.rule, c.start, c.extended);
        EXPECT_EQ(TreeIds(tree), c.expected);
        // Nothing reaches the project before the write back.
        EXPECT_EQ(project.ids.at("C")(), 0u);
        EXPECT_EQ(project.ids.at("M1")(), 0u);
    }
}

TEST(IDTagTest, SequentialNumbersStopBeforeOverflow)
{
    IdProject project;
    CIDTagTree tree(project.Lists(), kCategoryNames);
    // No Load call comes first: Renumber loads the category it works on. Both messages start at 0;
    // M1 takes the largest signed 32-bit value, and as no number follows it, M2 stays at 0 and out
    // of the returned list.
    const auto changed = tree.Renumber(tree.Category(2), CIDTagTree::kSequential, 0x7FFFFFFF, FALSE);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(FindTag(tree.Root(), "M1")->GetId(), 0x7FFFFFFF);
    EXPECT_EQ(FindTag(tree.Root(), "M2")->GetId(), 0);
}

TEST(IDTagTest, CheckListsDuplicatesAndMissingIdentifiers)
{
    struct Case
    {
        const char* what;
        std::map<std::string, int> ids;
        // Without it only numbers shared among variables and messages are reported; the first row
        // leaves C, E, F and both messages at 0 and lists none of them. With it the other kinds of
        // object take part, and an object at 0 is listed as well.
        bool extended;
        // Limits the comparison as well as the listing: with 2 the variable C is out of view, so
        // the 4 of M1 is no longer shared.
        int category;
        std::vector<std::string> listed; // path names in key order
    };
    // The long extended row names every object but MOD, which therefore stays at 0, and gives ST1
    // and GRP the same 3; those are the three listed.
    const Case cases[] = {
        {"two variables of one number in two blocks",
         {{"A", 7}, {"D", 7}, {"B", 1}},
         false,
         0,
         {"ST1/B1/A", "ST1/B2/D"}},
        {"three holders listed once each",
         {{"A", 7}, {"D", 7}, {"F", 7}},
         false,
         0,
         {"ST1/B1/A", "ST1/B2/D", "ST2/B3/F"}},
        {"a variable and a message share one number", {{"C", 4}, {"M1", 4}}, false, 0, {"M1", "ST1/B1/C"}},
        {"the messages alone do not see the variable", {{"C", 4}, {"M1", 4}}, false, 2, {}},
        {"stations and groups count only in the extended scope", {{"ST1", 3}, {"GRP", 3}}, false, 0, {}},
        {"extended: shared numbers and every object without one",
         {{"ST1", 3},
          {"GRP", 3},
          {"ST2", 1},
          {"B1", 2},
          {"B2", 5},
          {"B3", 6},
          {"A", 8},
          {"B", 9},
          {"C", 10},
          {"D", 11},
          {"E", 12},
          {"F", 13},
          {"M1", 14},
          {"M2", 15},
          {"SRV", 16}},
         true,
         0,
         {"GRP", "MOD", "ST1"}},
        {"extended, one category", {{"MOD", 0}}, true, 5, {"SRV"}},
        {"nothing wrong",
         {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}, {"F", 6}, {"M1", 7}, {"M2", 8}},
         false,
         0,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IdProject project(c.ids);
        CIDTagTree tree(project.Lists(), kCategoryNames);
        // Check fills this with the numbers in use. Holders of one number share a key, so the map
        // keeps a single one of them; the loop below asks only that a tag carries the number it is
        // filed under.
        std::map<int, CIDTag*> inUse;
        std::vector<std::string> listed;
        for (const CIDTag* tag : tree.Check(c.extended, c.category, &inUse))
            listed.emplace_back(static_cast<const char*>(tag->GetPathName()));
        EXPECT_EQ(listed, c.listed);
        for (const auto& [id, tag] : inUse)
            EXPECT_EQ(tag->GetId(), id);
    }
}

TEST(IDTagTest, LoadShowsTextsImagesAndSortOrder)
{
    IdProject project({{"A", 30}, {"B", 2}, {"C", 10}, {"M1", 5}});
    CIDTagTree tree(project.Lists(), kCategoryNames);
    EXPECT_FALSE(tree.IsLoaded(1));
    tree.Load(1);
    EXPECT_TRUE(tree.IsLoaded(1));
    EXPECT_FALSE(tree.IsLoaded(2));

    // The reference stays in use while the children are sorted below, so a sort must not recreate
    // this node.
    CIDTag& block = *FindTag(tree.Root(), "B1");
    // Object texts pad the number to five digits, also for 0; a category shows its name alone.
    EXPECT_EQ(std::string(block.GetText()), "00000 - B1");
    EXPECT_EQ(std::string(FindTag(tree.Root(), "A")->GetText()), "00030 - A");
    EXPECT_EQ(std::string(tree.Category(1).GetText()), "Variables");
    EXPECT_EQ(std::string(block.GetDuplicateKey()), "ST1-B1");
    // A block's key includes its station, while a variable's carries neither station nor block.
    EXPECT_EQ(std::string(FindTag(tree.Root(), "A")->GetDuplicateKey()), "P-A");
    // Server kinds 2 and 4 take images 8 and 2 on.
    EXPECT_EQ(FindTag(tree.Root(), "ST1")->m_nImageBase, 8);
    EXPECT_EQ(FindTag(tree.Root(), "F")->m_nImageBase, 2);

    auto order = [&block]() {
        std::string names;
        for (const auto& child : block.Children())
            names += child->GetName();
        return names;
    };
    EXPECT_EQ(order(), "ABC");
    // B has 2, C 10 and A 30, an order unlike that of the names, so the switch shows in both
    // directions.
    tree.SetSortById(TRUE);
    EXPECT_EQ(order(), "BCA");
    tree.SetSortById(FALSE);
    EXPECT_EQ(order(), "ABC");

    // A negative number typed for an object is kept as no number.
    CIDTag* a = FindTag(tree.Root(), "A");
    a->SetId(-4);
    EXPECT_EQ(a->GetId(), 0);
    // The constructor applies the same rule as SetId.
    EXPECT_EQ(CIDTag("x", -1, CIDTag::kVariable, nullptr, nullptr).GetId(), 0);
}

TEST(IDTagTest, WriteBackReachesOnlyLoadedCategoriesEachObjectOnce)
{
    IdProject project({{"M2", 9}});
    // A second message definition of the same first text must keep its own number.
    auto* twin = new CErrorMessage();
    twin->SetText(0, "M1");
    twin->m_variableId = 40;
    // From here the project's destructor deletes the definition. Its text equals that of M1, so a
    // write back that matched objects by text would mix up the two numbers.
    project.messages.Add(twin);

    CIDTagTree tree(project.Lists(), kCategoryNames);
    tree.Load(2);
    // M1 is the only message at 0 and gets 1, the lowest free number; 9 and 40 stay.
    tree.Renumber(tree.Category(2), CIDTagTree::kFillGaps, 0, FALSE);
    // Without the write back the project keeps its numbers.
    EXPECT_EQ(project.ids.at("M1")(), 0u);
    tree.WriteBack();
    EXPECT_EQ(project.ids.at("M1")(), 1u);
    EXPECT_EQ(project.ids.at("M2")(), 9u);
    EXPECT_EQ(twin->m_variableId, 40u);
    // The variables were never loaded: their numbers stay.
    EXPECT_EQ(project.ids.at("A")(), 0u);

    tree.LoadScope(TRUE);
    // With everything loaded, the second write back reaches all categories. The sequential rule
    // also replaces the numbers given earlier, beginning at 500.
    tree.Renumber(tree.Root(), CIDTagTree::kSequential, 500, TRUE);
    tree.WriteBack();
    // Only the lower bound is checked, so the loop does not depend on the order in which the tree
    // is walked.
    for (const char* name : {"ST1", "B1", "A", "B3", "F", "MOD", "GRP", "SRV"})
        EXPECT_GE(project.ids.at(name)(), 500u) << name;
}

TEST(IDTagTest, MessageDefinitionsShowCheckAndKeepTheirEventNumbers)
{
    // The number a message definition shows, is checked by and gets back is its event number,
    // the one the project files and the exchange tables store.
    IdProject project;
    auto* first = static_cast<CErrorMessage*>(project.messages[0]);
    auto* second = static_cast<CErrorMessage*>(project.messages[1]);
    first->m_variableId = 7;
    second->m_variableId = 7;
    auto* variable = static_cast<CStation*>(project.stations[0])->GetDbs(0)->GetVariable(0);
    // The variable gets a number unlike the messages' 7, so a mix-up of the two fields would show
    // in the rows below.
    variable->PMakerID = 9;
    CIDTagTree tree(project.Lists(), kCategoryNames);
    tree.Load(CIDTag::kMessages);
    struct Case
    {
        const char* what;
        std::string shown;
        std::string expected;
    };
    std::vector<std::string> listed;
    // Must run before M2 is changed, since afterwards the two messages no longer share a number.
    // The map of used numbers is optional and left out here.
    for (const CIDTag* tag : tree.Check(FALSE, 0, nullptr))
        listed.emplace_back(static_cast<const char*>(tag->GetPathName()));
    std::string joined;
    for (const std::string& name : listed)
        joined += name + " ";
    FindTag(tree.Root(), "M2")->SetId(12);
    tree.WriteBack();
    // The initialisers read the tree and the model at this point, after the write back, so moving
    // this table up would make its rows hold the old numbers.
    const Case cases[] = {
        {"shown", static_cast<const char*>(FindTag(tree.Root(), "M1")->GetText()), "00007 - M1"},
        {"a shared event number is a duplicate", joined, "M1 M2 "},
        {"written back", std::to_string(second->m_variableId), "12"},
        {"the other kept", std::to_string(first->m_variableId), "7"},
        {"the variable's number untouched", std::to_string(variable->PMakerID), "9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.shown, c.expected);
    }
}
