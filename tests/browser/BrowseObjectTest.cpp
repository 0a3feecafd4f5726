// The node base of the browse tree over small node kinds of the test's own: the checks of the
// nine methods, the cached children and their refresh, the property cursor, ownership and the
// parent link that a released tree clears.
#include "browser/BrowseObject.h"

#include "browser/ModuleLock.h"
#include "browser/OPCBrowser.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvo::browser;

namespace
{
// One row of a node's property table. Its position in the vector is the index GetProperty looks
// up, so the first row answers to property 0.
struct Property
{
    const char16_t* name;
    const char16_t* description;
    LONG value;
};

// A node kind with a given number of children, a property table, and a count of how often
// its children were enumerated.
class CTestNode final : public CBrowseObject
{
public:
    // Builds a node whose child count and property table are set before anyone else sees it. The
    // caller owns one reference and gives it back with Release.
    static CTestNode* Make(BROWSEOBJECTTYPE type, ULONG children = 0, std::vector<Property> properties = {})
    {
        auto* node = new CTestNode(type);
        node->m_childrenToMake = children;
        node->m_properties = std::move(properties);
        return Referenced(node);
    }
    HRESULT GetName(BSTR* name) override
    {
        *name = SysAllocString(m_name.c_str());
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    // S_FALSE for a node without children is a success code, so EnumObjects still answers S_OK
    // with an empty enumerator.
    HRESULT EnumChildren() override
    {
        // Counted before the failure check, so a failed attempt shows up in the count as well.
        ++enumerations;
        if (failEnumeration != S_OK)
        {
            // Half an expansion made before the failure is not kept.
            AddChild(Make(BOT_ITEM));
            return failEnumeration;
        }
        // A child's name is the parent's name, a dot and a letter: under "node", i = 0 gives
        // "node.a" and i = 1 gives "node.b". The letter wraps after 26 children, so i = 26 gives
        // "node.a" again.
        for (ULONG i = 0; i < m_childrenToMake; ++i)
        {
            CTestNode* child = new CTestNode(BOT_ITEM);
            child->m_name = m_name + u"." + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
            // The reference made here passes to AddChild. This loop never releases the child
            // itself, and the module lock test relies on the tree letting it go.
            const HRESULT hr = AddChild(Referenced(child));
            if (FAILED(hr))
                return hr;
        }
        return m_childrenToMake ? S_OK : S_FALSE;
    }
    // Returns whatever the test stored in failPreparation. The count shows whether the base asks
    // once and then keeps the answer, even a failure.
    HRESULT PrepareProperties() override
    {
        ++preparations;
        return failPreparation;
    }
    HRESULT GetProperty(LONG index, BSTR* name, BSTR* description, VARIANT* value) override
    {
        // An empty table hands over to the base, which answers E_NOTIMPL. That differs from the
        // S_FALSE of a table whose end has been passed, and the cursor treats the two differently.
        if (m_properties.empty())
            return CBrowseObject::GetProperty(index, name, description, value);
        // The cursor starts at -1, so a negative index does arrive here. With two rows, 0 and 1
        // pass, while -1 and 2 give S_FALSE and leave the outputs untouched.
        if (index < 0 || static_cast<size_t>(index) >= m_properties.size())
            return S_FALSE;
        const Property& row = m_properties[static_cast<size_t>(index)];
        // Value and description are optional. The name is written without a test, which works
        // because NextProperty refuses a null name before it gets here.
        if (value)
        {
            // The caller's variant counts as uninitialised: its old content is overwritten, not
            // freed.
            VariantInit(value);
            value->vt = VT_I4;
            value->lVal = row.value;
        }
        *name = SysAllocString(row.name);
        if (description)
            *description = SysAllocString(row.description);
        return S_OK;
    }

    int enumerations = 0;
    int preparations = 0;
    // Public so that a test can fail one expansion and then let the next one succeed on the same
    // node.
    HRESULT failEnumeration = S_OK;
    HRESULT failPreparation = S_OK;

private:
    // Every test node has the subtype BOST_DA, which the type test reads back through
    // GetBrowseObjectType.
    explicit CTestNode(BROWSEOBJECTTYPE type) : CBrowseObject(type, BOST_DA) {}
    ULONG m_childrenToMake = 0;
    std::vector<Property> m_properties;
    std::u16string m_name = u"node";
};

// Expands the node once and returns its children in order. The pointers carry no reference: they
// stay usable only while the node, an enumerator or the test itself holds the children.
std::vector<IUnknown*> Children(IBaseBrowserObject* node, LONG refresh, HRESULT expected = S_OK)
{
    // A start value no test node's child count matches, so the comparison at the end fails if
    // EnumObjects leaves the count unwritten.
    DWORD count = 99;
    IEnumUnknown* enumerator = nullptr;
    EXPECT_EQ(node->EnumObjects(&count, &enumerator, refresh), expected);
    std::vector<IUnknown*> result;
    if (!enumerator)
        return result;
    IUnknown* child = nullptr;
    ULONG fetched = 0;
    while (enumerator->Next(1, &child, &fetched) == S_OK)
    {
        EXPECT_NE(child, nullptr);
        result.push_back(child);
        // Next gave a reference with each child. Dropping it at once leaves the lock and lifetime
        // checks of the callers undisturbed.
        child->Release();
    }
    enumerator->Release();
    EXPECT_EQ(count, result.size());
    return result;
}

// Copies the name and frees the original. It was allocated as a BSTR, hence SysFreeString, which
// also accepts null; a null name becomes empty text.
std::u16string Name(IBaseBrowserObject* node)
{
    LPWSTR name = nullptr;
    node->GetObjectName(&name);
    std::u16string text = name ? name : u"";
    SysFreeString(name);
    return text;
}

const std::vector<Property> kTwoProperties{{u"ItemID", u"Item ID", 7}, {u"Rights", u"Access rights", 1}};
} // namespace

TEST(BrowseObjectTest, ChildrenAreCachedUntilARefreshMakesThemAnew)
{
    CTestNode* node = CTestNode::Make(BOT_BRANCH, 3);
    const auto first = Children(node, FALSE);
    ASSERT_EQ(first.size(), 3u);
    // The vectors hold pointers, so equality means the same objects in the same order, not merely
    // equal names.
    EXPECT_EQ(Children(node, FALSE), first) << "without a refresh the same objects come back";
    EXPECT_EQ(node->enumerations, 1);

    // A client keeps an enumerator and a child of the first expansion across the refresh.
    DWORD count = 0;
    IEnumUnknown* kept = nullptr;
    // This enumerator keeps the first expansion alive through the refresh. Without it a new child
    // could be given the address of a deleted one, and the comparison of old and new pointers
    // below would prove nothing.
    ASSERT_EQ(node->EnumObjects(&count, &kept, FALSE), S_OK);
    IUnknown* keptChild = first[0];
    // The pointer from Children is only borrowed, so the test takes its own reference before the
    // refresh drops the node's hold on the old children.
    keptChild->AddRef();

    const auto second = Children(node, TRUE);
    EXPECT_EQ(node->enumerations, 2);
    ASSERT_EQ(second.size(), 3u) << "the count restarts from zero on a refresh";
    for (IUnknown* child : second)
        EXPECT_EQ(std::find(first.begin(), first.end(), child), first.end());

    // The enumerator handed out before still lists the first expansion.
    IUnknown* elements[4]{};
    ULONG fetched = 0;
    // Four are asked for and three exist, so Next hands over the three and reports the shortfall
    // with S_FALSE.
    EXPECT_EQ(kept->Next(4, elements, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    for (ULONG i = 0; i < fetched; ++i)
    {
        EXPECT_EQ(elements[i], first[i]);
        elements[i]->Release();
    }
    kept->Release();

    // A child of an earlier expansion still finds its living parent.
    auto* child = static_cast<IBaseBrowserObject*>(keptChild);
    IUnknown* parent = nullptr;
    EXPECT_EQ(child->GetParent(&parent), S_OK);
    // The cast goes through IBaseBrowserObject so that the same IUnknown base pointer is compared
    // as the one GetParent returns.
    EXPECT_EQ(parent, static_cast<IUnknown*>(static_cast<IBaseBrowserObject*>(node)));
    parent->Release();
    keptChild->Release();
    node->Release();
}

TEST(BrowseObjectTest, NodeWithoutChildrenGivesAnEmptyEnumeratorAndEnumeratesAgain)
{
    CTestNode* item = CTestNode::Make(BOT_ITEM);
    EXPECT_TRUE(Children(item, FALSE).empty());
    EXPECT_TRUE(Children(item, FALSE).empty());
    // Both calls above reach EnumChildren, in contrast to the branch with three children, which
    // counts one for two calls.
    EXPECT_EQ(item->enumerations, 2) << "a node that keeps no array asks again on every call";
    item->Release();
}

TEST(BrowseObjectTest, FailedExpansionIsReturnedKeepsNothingAndIsTriedAgain)
{
    CTestNode* node = CTestNode::Make(BOT_BRANCH, 2);
    node->failEnumeration = E_FAIL;
    DWORD count = 5;
    // An invalid non-null pointer and a count of 5 go in, so the checks show that a failing call
    // clears both outputs.
    IEnumUnknown* enumerator = reinterpret_cast<IEnumUnknown*>(0x1);
    EXPECT_EQ(node->EnumObjects(&count, &enumerator, FALSE), E_FAIL);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(enumerator, nullptr);
    node->failEnumeration = S_OK;
    // The failed attempt had already added one child before it returned. Were that one kept, this
    // would find three.
    EXPECT_EQ(Children(node, FALSE).size(), 2u) << "no child of the failed attempt is left over";
    // One failed attempt and one successful one.
    EXPECT_EQ(node->enumerations, 2);
    node->Release();
}

TEST(BrowseObjectTest, NullRequiredPointersAreRefused)
{
    // The node has properties, so a zero preparation count at the end comes from the refusals and
    // not from an empty table.
    CTestNode* node = CTestNode::Make(BOT_ITEM, 0, kTwoProperties);
    DWORD count = 0;
    DWORD id = 0;
    LPWSTR name = nullptr;
    IEnumUnknown* enumerator = nullptr;
    struct Case
    {
        const char* call;
        HRESULT result;
    };
    // The calls run here, in the order listed and on one node; the loop below only compares their
    // results.
    const Case cases[] = {
        {"GetObjectName", node->GetObjectName(nullptr)},
        {"EnumObjects count", node->EnumObjects(nullptr, &enumerator, FALSE)},
        {"EnumObjects enumerator", node->EnumObjects(&count, nullptr, FALSE)},
        {"GetFullObjectName", node->GetFullObjectName(nullptr)},
        {"GetBrowseObjectType", node->GetBrowseObjectType(nullptr, nullptr, nullptr)},
        {"GetParent", node->GetParent(nullptr)},
        {"NextProperty id", node->NextProperty(nullptr, &name, nullptr, nullptr)},
        {"NextProperty name", node->NextProperty(&id, nullptr, nullptr, nullptr)},
        {"GetFlags", node->GetFlags(nullptr)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, E_INVALIDARG) << c.call;
    EXPECT_EQ(node->enumerations, 0);
    EXPECT_EQ(node->preparations, 0) << "a refused call prepares nothing";
    node->Release();
}

TEST(BrowseObjectTest, TypeNamesParentAndHasChildrenOfTheBase)
{
    COPCBrowser* root = COPCBrowser::Create();
    // The test takes its own reference on the created root, matched by the Release at the end.
    root->AddRef();
    BROWSEOBJECTTYPE type = BOT_ITEM;
    EXPECT_EQ(root->GetBrowseObjectType(&type, nullptr, nullptr), S_OK);
    EXPECT_EQ(type, BOT_NOTYPE);

    LPWSTR name = nullptr;
    EXPECT_EQ(root->GetObjectName(&name), S_FALSE);
    // S_FALSE still comes with an allocated empty string, so the caller has something to free.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(SysStringLen(name), 0u);
    SysFreeString(name);
    unsigned short* full = nullptr;
    EXPECT_EQ(root->GetFullObjectName(&full), S_FALSE);
    // The full name comes out as unsigned short*, so it is cast back to BSTR to be freed.
    SysFreeString(reinterpret_cast<BSTR>(full));

    IUnknown* parent = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(root->GetParent(&parent), S_FALSE);
    EXPECT_EQ(parent, nullptr);

    LONG has = 5;
    EXPECT_EQ(root->HasChildren(&has), E_NOTIMPL);
    // Null gets E_NOTIMPL and not E_INVALIDARG, and the value 5 above survives: HasChildren
    // answers without looking at its argument.
    EXPECT_EQ(root->HasChildren(nullptr), E_NOTIMPL);
    EXPECT_EQ(has, 5);

    // The start values differ from the expected BOST_DA and 0, so both outputs must really be
    // written.
    BROWSEOBJECTSUBTYPE subtype = BOST_AE;
    DWORD flags = 9;
    CTestNode* node = CTestNode::Make(BOT_BRANCH);
    EXPECT_EQ(node->GetBrowseObjectType(&type, &subtype, &flags), S_OK);
    EXPECT_EQ(type, BOT_BRANCH);
    EXPECT_EQ(subtype, BOST_DA);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(Name(node), u"node");
    node->Release();
    root->Release();
}

TEST(BrowseObjectTest, PropertyCursor)
{
    // One call on the cursor. For a reset only the action counts; its other fields are not
    // compared.
    struct Step
    {
        enum Action
        {
            next,
            reset
        } action;
        HRESULT result;
        // The id expected after the call. 77 is the value the loop puts in beforehand, so it means
        // that nothing was written.
        DWORD id;
        const char16_t* name;
    };
    struct Case
    {
        const char* what;
        std::vector<Property> properties;
        HRESULT preparation;
        std::vector<Step> steps;
    };
    // The id is the cursor before it moves: -1 reads as 0xFFFFFFFF. S_FALSE still advances, so ids
    // run on to 2 and 3 past two rows, while E_NOTIMPL leaves the cursor at 0. A failed
    // preparation returns before the id is written.
    const Case cases[] = {
        {"before any reset the cursor is -1 and moves to 0",
         kTwoProperties,
         S_OK,
         {{Step::next, S_FALSE, 0xFFFFFFFFu, nullptr}, {Step::next, S_OK, 0, u"ItemID"}}},
        {"past the end S_FALSE again and again; a reset starts over",
         kTwoProperties,
         S_OK,
         {{Step::reset, S_OK, 0, nullptr},
          {Step::next, S_OK, 0, u"ItemID"},
          {Step::next, S_OK, 1, u"Rights"},
          {Step::next, S_FALSE, 2, nullptr},
          {Step::next, S_FALSE, 3, nullptr},
          {Step::reset, S_OK, 0, nullptr},
          {Step::next, S_OK, 0, u"ItemID"}}},
        {"a node without properties writes the index and does not advance",
         {},
         S_OK,
         {{Step::reset, S_OK, 0, nullptr},
          {Step::next, E_NOTIMPL, 0, nullptr},
          {Step::next, E_NOTIMPL, 0, nullptr}}},
        {"a failed preparation is kept",
         kTwoProperties,
         E_ACCESSDENIED,
         {{Step::reset, S_OK, 0, nullptr},
          {Step::next, E_ACCESSDENIED, 77, nullptr},
          {Step::reset, S_OK, 0, nullptr},
          {Step::next, E_ACCESSDENIED, 77, nullptr}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a new node, so cursor and preparation state never carry over from the
        // case before.
        CTestNode* node = CTestNode::Make(BOT_ITEM, 0, c.properties);
        node->failPreparation = c.preparation;
        for (const Step& step : c.steps)
        {
            if (step.action == Step::reset)
            {
                EXPECT_EQ(node->ResetProperty(), S_OK);
                continue;
            }
            DWORD id = 77;
            LPWSTR name = nullptr;
            LPWSTR description = nullptr;
            VARIANT value;
            // Starting as VT_BSTR makes the later VT_I4 check prove that the type was written. The
            // null string leaves nothing to free.
            value.vt = VT_BSTR;
            value.bstrVal = nullptr;
            EXPECT_EQ(node->NextProperty(&id, &name, &description, &value), step.result);
            EXPECT_EQ(id, step.id);
            if (step.name)
            {
                ASSERT_NE(name, nullptr);
                EXPECT_EQ(std::u16string(name), step.name);
                EXPECT_NE(description, nullptr);
                EXPECT_EQ(value.vt, VT_I4);
            }
            else
            {
                EXPECT_EQ(name, nullptr);
            }
            SysFreeString(name);
            SysFreeString(description);
        }
        // This holds for the case with two resets as well as for the one with none, where
        // NextProperty alone has to bring the preparation about.
        EXPECT_EQ(node->preparations, 1) << "properties are prepared once";
        node->Release();
    }
}

TEST(BrowseObjectTest, ChildKeptAfterItsTreeIsReleasedLosesItsParentCleanly)
{
    CTestNode* node = CTestNode::Make(BOT_BRANCH, 2);
    auto children = Children(node, FALSE);
    ASSERT_EQ(children.size(), 2u);
    auto* child = static_cast<IBaseBrowserObject*>(children[1]);
    // Taken before the node goes, since the borrowed pointer would otherwise die with the tree.
    child->AddRef();
    node->Release();

    IUnknown* parent = reinterpret_cast<IUnknown*>(0x1);
    // The child holds no reference that keeps its parent alive. The parent clears the link as it
    // goes, so GetParent answers S_FALSE and null instead of a dangling pointer.
    EXPECT_EQ(child->GetParent(&parent), S_FALSE);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(Name(child), u"node.b");
    child->Release();
}

TEST(BrowseObjectTest, ModuleStaysLockedWhileANodeOrEnumeratorLives)
{
    // The checks are relative to this count, so they do not depend on what else holds the module.
    const LONG before = ModuleLockCount();
    CTestNode* node = CTestNode::Make(BOT_BRANCH, 2);
    DWORD count = 0;
    IEnumUnknown* enumerator = nullptr;
    ASSERT_EQ(node->EnumObjects(&count, &enumerator, FALSE), S_OK);
    EXPECT_EQ(ModuleLockCount(), before + 4) << "the node, two children and the enumerator";
    IEnumUnknown* clone = nullptr;
    ASSERT_EQ(enumerator->Clone(&clone), S_OK);
    // With the node and the first enumerator both gone, the clone alone must keep the children it
    // has yet to list.
    node->Release();
    enumerator->Release();
    EXPECT_GT(ModuleLockCount(), before) << "the clone holds the children";
    clone->Release();
    // Back to the start: the clone was the last owner, and no child or enumerator is left behind.
    EXPECT_EQ(ModuleLockCount(), before);
}
