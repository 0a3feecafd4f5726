/*
 * Builds tags from the project's lists, one category at a time, and does all sorting, numbering
 * and checking on them. Load copies each identifier into a tag that also points to its project
 * object, and WriteBack returns it through that pointer, with the tag's kind telling which class
 * to cast to. The loaded flags steer both: unloaded categories are filled on demand and are passed
 * over when writing. Renumber and Check walk the tags in the children's current order, so the
 * chosen sorting affects which object gets which number. The tags are owned by their parents, and
 * reloading a category destroys all those below it.
 */
#include "korvo/engineering/IDTag.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "platform/base/Array.h"
#include "platform/base/Map.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace
{

// The first of the three images of a station, its blocks and its variables, by server kind.
int ImageBaseOfServerKind(int kind)
{
    // Each kind has three images in a row and the bases are three apart: kind 4 uses 2 to 4, kind
    // 3 uses 5 to 7, and kind 0 uses 14 to 16. An unknown kind looks like kind 0.
    switch (kind)
    {
    case 0:
        return 14;
    case 1:
        return 11;
    case 2:
        return 8;
    case 3:
        return 5;
    case 4:
        return 2;
    default:
        return 14;
    }
}

int ClampId(DWORD id)
{
    // Identifiers are stored unsigned; one above INT_MAX is no number the manager can show.
    return id > 0x7FFFFFFFu ? 0 : static_cast<int>(id);
}

// Adds a tag for each CTypeObject in the map and skips values of other classes. The tag is named
// by the object, not by the map key. A map has no useful order, so Load sorts afterwards.
void AppendMapTags(CIDTag& category, CMapStringToOb* map, int kind)
{
    if (map == nullptr)
        return;
    POSITION pos = map->GetStartPosition();
    while (pos != nullptr)
    {
        CString key;
        CObject* value = nullptr;
        map->GetNextAssoc(pos, key, value);
        auto* object = dynamic_cast<CTypeObject*>(value);
        if (object == nullptr)
            continue;
        category.Children().push_back(
            std::make_unique<CIDTag>(object->m_strName, ClampId(object->m_nId), kind, &category, object));
    }
}

} // namespace

// A null name becomes empty text. The parent and the project object are only pointed to, not
// owned, so the object must live until WriteBack has used it.
CIDTag::CIDTag(const char* name, int id, int kind, CIDTag* parent, CObject* object)
    : m_strName(name != nullptr ? name : ""), m_nId(id < 1 ? 0 : id), m_nKind(kind), m_pParent(parent),
      m_pObject(object)
{}

CString CIDTag::GetText() const
{
    if (!IsObject())
        return m_strName;
    CString text;
    // Number 7 of "Pump" gives "00007 - Pump". Five is the least width, so 123456 is shown in
    // full, and an object without an identifier shows 00000.
    text.Format("%05d - %s", m_nId, static_cast<const char*>(m_strName));
    return text;
}

CString CIDTag::GetPathName() const
{
    CString text;
    // The parents are tested before use; a tag without them falls through to its bare name.
    if (m_nKind == kDataBlock && m_pParent != nullptr)
        text.Format("%s/%s", static_cast<const char*>(m_pParent->m_strName),
                    static_cast<const char*>(m_strName));
    else if (m_nKind == kVariable && m_pParent != nullptr && m_pParent->m_pParent != nullptr)
        text.Format("%s/%s/%s", static_cast<const char*>(m_pParent->m_pParent->m_strName),
                    static_cast<const char*>(m_pParent->m_strName), static_cast<const char*>(m_strName));
    else
        text = m_strName;
    return text;
}

// Gives the text by which Check orders its result. A variable "Speed" gives "P-Speed", and a block
// "DB1" of station "Press" gives "Press-DB1". Keys need not be unique.
CString CIDTag::GetDuplicateKey() const
{
    CString prefix;
    switch (m_nKind)
    {
    case kStation:
        prefix = "S";
        break;
    case kDataBlock:
        prefix = m_pParent != nullptr ? m_pParent->m_strName : CString();
        break;
    case kVariable:
        prefix = "P";
        break;
    case kMessage:
        prefix = "E";
        break;
    case kModule:
        prefix = "M";
        break;
    case kServer:
        prefix = "O";
        break;
    case kGroup:
        prefix = "G";
        break;
    default:
        break;
    }
    CString key;
    key.Format("%s-%s", static_cast<const char*>(prefix), static_cast<const char*>(m_strName));
    return key;
}

CIDTagTree::CIDTagTree(const IDProjectLists& lists, const char* const categoryNames[kCategoryCount + 1])
    : m_lists(lists)
{
    m_root = std::make_unique<CIDTag>(categoryNames[0], 0, CIDTag::kRoot, nullptr, nullptr);
    for (int i = 0; i < kCategoryCount; ++i)
    {
        // The index follows the kinds: i = 0 makes kVariables (1) with name 1, and i = 4 makes
        // kServers (5) with name 5.
        m_root->Children().push_back(
            std::make_unique<CIDTag>(categoryNames[i + 1], 0, CIDTag::kVariables + i, m_root.get(), nullptr));
        // Category() uses these pointers rather than the position below the root, because sorting
        // by name may reorder the root's children.
        m_categories[i] = m_root->Children().back().get();
    }
}

void CIDTagTree::Load(int category)
{
    CIDTag& node = Category(category);
    // Destroys the old tags with any numbers not yet written back; pointers to them held elsewhere
    // become invalid here.
    node.Children().clear();
    switch (category)
    {
    case CIDTag::kVariables:
        if (m_lists.stations != nullptr)
            for (int s = 0; s < m_lists.stations->GetSize(); ++s)
            {
                auto* station = dynamic_cast<CStation*>(m_lists.stations->GetAt(s));
                // Entries of another class, or null ones, are skipped, so WriteBack can rely on
                // the object's class.
                if (station == nullptr)
                    continue;
                node.Children().push_back(std::make_unique<CIDTag>(station->GetNameText(),
                                                                   ClampId(station->m_databaseId),
                                                                   CIDTag::kStation, &node, station));
                // The reference stays good while the list grows, since the vector moves only the
                // owning pointers and not the tags.
                CIDTag& stationTag = *node.Children().back();
                const SysDescription* server = station->GetDescription();
                // A station without a description is shown like server kind 0, with base 14.
                stationTag.m_nImageBase = ImageBaseOfServerKind(server != nullptr ? server->GetKind() : 0);
                auto& blocks = station->GetDbsArray();
                for (int b = 0; b < blocks.GetSize(); ++b)
                {
                    CDbs* block = blocks.GetAt(b);
                    stationTag.Children().push_back(
                        std::make_unique<CIDTag>(block->GetNameText(), ClampId(block->m_databaseId),
                                                 CIDTag::kDataBlock, &stationTag, block));
                    CIDTag& blockTag = *stationTag.Children().back();
                    // The base is handed down to blocks and variables so that a tag's image can be
                    // found without climbing to its station.
                    blockTag.m_nImageBase = stationTag.m_nImageBase;
                    auto& variables = block->GetVariableArray();
                    blockTag.Children().reserve(static_cast<size_t>(variables.GetSize()));
                    for (int v = 0; v < variables.GetSize(); ++v)
                    {
                        CPMakerConf* variable = variables.GetAt(v);
                        blockTag.Children().push_back(
                            std::make_unique<CIDTag>(variable->GetNameText(), ClampId(variable->PMakerID),
                                                     CIDTag::kVariable, &blockTag, variable));
                        blockTag.Children().back()->m_nImageBase = stationTag.m_nImageBase;
                    }
                }
            }
        break;
    case CIDTag::kMessages:
        if (m_lists.messages != nullptr)
            for (int i = 0; i < m_lists.messages->GetSize(); ++i)
            {
                auto* message = dynamic_cast<CErrorMessage*>(m_lists.messages->GetAt(i));
                if (message == nullptr)
                    continue;
                // A message goes by its first text; one without texts gets an empty name.
                const char* name = message->GetTexts().GetSize() > 0 ? message->GetText(0) : "";
                node.Children().push_back(std::make_unique<CIDTag>(name, ClampId(message->m_variableId),
                                                                   CIDTag::kMessage, &node, message));
            }
        break;
    case CIDTag::kScripts:
        AppendMapTags(node, m_lists.modules, CIDTag::kModule);
        break;
    case CIDTag::kGroups:
        AppendMapTags(node, m_lists.groups, CIDTag::kGroup);
        break;
    case CIDTag::kServers:
        if (m_lists.servers != nullptr)
            for (int i = 0; i < m_lists.servers->GetSize(); ++i)
            {
                auto* server = dynamic_cast<SysDescription*>(m_lists.servers->GetAt(i));
                if (server == nullptr)
                    continue;
                node.Children().push_back(std::make_unique<CIDTag>(
                    server->GetName(), ClampId(server->m_databaseId), CIDTag::kServer, &node, server));
            }
        break;
    default:
        return;
    }
    // Also set when the project has no such list: the category then counts as loaded and empty and
    // is not tried again.
    m_loaded[category - 1] = TRUE;
    SortChildren(node, TRUE);
}

// Leaves loaded categories alone, so numbers changed in their tags survive.
void CIDTagTree::LoadScope(BOOL extended)
{
    const int last = extended ? kCategoryCount : CIDTag::kMessages;
    for (int category = 1; category <= last; ++category)
        if (!IsLoaded(category))
            Load(category);
}

// The setting also holds for categories loaded later, since Load sorts by it.
void CIDTagTree::SetSortById(BOOL byId)
{
    m_sortById = byId;
    SortChildren(*m_root, TRUE);
}

void CIDTagTree::SortChildren(CIDTag& node, BOOL deep)
{
    auto& children = node.Children();
    // A stable sort keeps the former order among equals, which matters for numbers because many
    // tags may have 0. Names are compared byte by byte, so capital letters come before small ones.
    if (m_sortById)
        std::stable_sort(children.begin(), children.end(),
                         [](const auto& a, const auto& b) { return a->GetId() < b->GetId(); });
    else
        std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
            return std::strcmp(a->GetName(), b->GetName()) < 0;
        });
    if (deep)
        for (auto& child : children)
            if (!child->Children().empty())
                SortChildren(*child, TRUE);
}

// Tells whether a tag's number counts in the given scope: variables and messages do in both, the
// other objects only in the extended one, and category nodes in neither.
BOOL CIDTagTree::InExtent(const CIDTag& tag, BOOL extended) const
{
    switch (tag.GetKind())
    {
    case CIDTag::kVariable:
    case CIDTag::kMessage:
        return TRUE;
    case CIDTag::kStation:
    case CIDTag::kDataBlock:
    case CIDTag::kModule:
    case CIDTag::kServer:
    case CIDTag::kGroup:
        return extended;
    default:
        return FALSE;
    }
}

namespace
{

// Collects the objects below the node from top to bottom, a station before its blocks and a block
// before its variables. The node itself is left out, so renumbering a station does not touch the
// station's own number.
void CollectObjects(CIDTag& node, std::vector<CIDTag*>& out)
{
    for (auto& child : node.Children())
    {
        if (child->IsObject())
            out.push_back(child.get());
        CollectObjects(*child, out);
    }
}

} // namespace

// Gathers the objects whose numbers are to be avoided, from all loaded categories in scope and not
// just from the branch being renumbered.
void CIDTagTree::CollectExtent(BOOL extended, std::vector<CIDTag*>& out)
{
    std::vector<CIDTag*> all;
    for (int category = 1; category <= kCategoryCount; ++category)
        if (IsLoaded(category) && (extended || category <= CIDTag::kMessages))
            CollectObjects(Category(category), all);
    for (CIDTag* tag : all)
        if (InExtent(*tag, extended))
            out.push_back(tag);
}

// Picks the objects below the scope node and numbers them by one of three rules. The sequential
// rule overwrites existing numbers; the other two fill in only objects that have 0.
std::vector<CIDTag*> CIDTagTree::Renumber(CIDTag& scope, int rule, int start, BOOL extended)
{
    LoadScope(extended);

    std::vector<CIDTag*> candidates;
    switch (scope.GetKind())
    {
    case CIDTag::kRoot:
        for (int category = 1; category <= (extended ? kCategoryCount : CIDTag::kMessages); ++category)
            CollectObjects(Category(category), candidates);
        break;
    case CIDTag::kVariables:
    case CIDTag::kMessages:
    case CIDTag::kScripts:
    case CIDTag::kGroups:
    case CIDTag::kServers:
    case CIDTag::kStation:
    case CIDTag::kDataBlock:
        CollectObjects(scope, candidates);
        break;
    default:
        // Single variables, messages, modules, servers and groups have nothing below them, so
        // nothing changes.
        return {};
    }
    std::vector<CIDTag*> inScope;
    for (CIDTag* tag : candidates)
    {
        // The variables' category holds stations and blocks; they are numbered only when the
        // extended scope shows them as objects of their own.
        const int kind = tag->GetKind();
        if ((kind == CIDTag::kStation || kind == CIDTag::kDataBlock) && !extended)
            continue;
        inScope.push_back(tag);
    }

    std::vector<CIDTag*> changed;
    if (rule == kSequential)
    {
        // Numbers past INT_MAX cannot be stored; the counter stops rather than wrapping to 0.
        long long counter = start < 1 ? 1 : start;
        for (CIDTag* tag : inScope)
        {
            if (counter > 0x7FFFFFFF)
                break;
            tag->SetId(static_cast<int>(counter++));
            changed.push_back(tag);
        }
        return changed;
    }

    std::vector<CIDTag*> extent;
    // Taken before any number is given out, so it reflects the numbers in use at the start. In the
    // plain scope the numbers of stations and blocks are not included.
    CollectExtent(extended, extent);
    if (rule == kAfterHighest)
    {
        long long highest = 0;
        for (const CIDTag* tag : extent)
            highest = std::max<long long>(highest, tag->GetId());
        // With 3, 0, 10, 0 in scope and 10 the highest, the empty ones become 11 and 12. Once
        // INT_MAX is reached, the remaining objects keep 0.
        for (CIDTag* tag : inScope)
            if (tag->GetId() == 0 && highest < 0x7FFFFFFF)
            {
                tag->SetId(static_cast<int>(++highest));
                changed.push_back(tag);
            }
        return changed;
    }
    if (rule == kFillGaps)
    {
        std::set<int> present;
        for (const CIDTag* tag : extent)
            if (tag->GetId() > 0)
                present.insert(tag->GetId());
        // The search never has to go back, because every number below next is already taken. With
        // 1, 0, 4, 0, 0 the empty ones become 2, 3 and 5.
        int next = 1;
        for (CIDTag* tag : inScope)
        {
            if (tag->GetId() != 0)
                continue;
            while (present.count(next) != 0)
                ++next;
            tag->SetId(next);
            // Marks the number as used, so that the next object does not get it again.
            present.insert(next);
            changed.push_back(tag);
        }
    }
    return changed;
}

std::vector<CIDTag*> CIDTagTree::Check(BOOL extended, int category, std::map<int, CIDTag*>* inUse)
{
    LoadScope(extended);

    std::vector<CIDTag*> objects;
    for (int c = 1; c <= kCategoryCount; ++c)
    {
        // With a single category, only duplicates within it are found; a number shared between a
        // variable and a message shows up only with category 0.
        if (category != 0 && c != category)
            continue;
        if (!extended && c > CIDTag::kMessages)
            continue;
        CollectObjects(Category(c), objects);
    }

    std::map<int, CIDTag*> seen;
    std::set<CIDTag*> listed;
    std::vector<CIDTag*> list;
    auto add = [&](CIDTag* tag) {
        // The set keeps a tag from being listed twice. If three tags share 7, the second adds the
        // first and itself, and the third adds only itself.
        if (listed.insert(tag).second)
            list.push_back(tag);
    };
    for (CIDTag* tag : objects)
    {
        const int kind = tag->GetKind();
        if (!extended && (kind == CIDTag::kStation || kind == CIDTag::kDataBlock))
            continue;
        // A missing number is never a duplicate; in the plain scope such objects are simply passed
        // over.
        if (tag->GetId() <= 0)
        {
            if (extended)
                add(tag);
            continue;
        }
        // An existing entry is not replaced, so the map keeps the first holder of each number.
        auto [it, inserted] = seen.emplace(tag->GetId(), tag);
        if (!inserted)
        {
            add(it->second);
            add(tag);
        }
    }
    // The list is shown by key; objects of one key (two message definitions of one first text)
    // keep their order.
    std::vector<std::pair<CString, CIDTag*>> keyed;
    // The keys are built once for each tag here instead of in every comparison of the sort.
    keyed.reserve(list.size());
    for (CIDTag* tag : list)
        keyed.emplace_back(tag->GetDuplicateKey(), tag);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a.first, b.first) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        list[i] = keyed[i].second;
    // Replaces the caller's map with all numbers met in the checked categories, not only the
    // duplicated ones. It must come after the loop, since seen is emptied.
    if (inUse != nullptr)
        *inUse = std::move(seen);
    return list;
}

void CIDTagTree::WriteBack()
{
    for (int category = 1; category <= kCategoryCount; ++category)
    {
        // An unloaded category has no tags, and its project objects keep their identifiers.
        if (!IsLoaded(category))
            continue;
        std::vector<CIDTag*> tags;
        CollectObjects(Category(category), tags);
        for (CIDTag* tag : tags)
        {
            // A tag's number is never negative, so the cast keeps its value; 0 is written for an
            // object without an identifier.
            const DWORD id = static_cast<DWORD>(tag->GetId());
            // The unchecked casts hold because Load gives each kind only to objects of the
            // matching class. A new object kind needs a case here, or its numbers would be
            // dropped.
            switch (tag->GetKind())
            {
            case CIDTag::kStation:
                static_cast<CStation*>(tag->GetObject())->m_databaseId = id;
                break;
            case CIDTag::kDataBlock:
                static_cast<CDbs*>(tag->GetObject())->m_databaseId = id;
                break;
            case CIDTag::kVariable:
                static_cast<CPMakerConf*>(tag->GetObject())->PMakerID = id;
                break;
            case CIDTag::kMessage:
                static_cast<CErrorMessage*>(tag->GetObject())->m_variableId = id;
                break;
            case CIDTag::kModule:
            case CIDTag::kGroup:
                static_cast<CTypeObject*>(tag->GetObject())->m_nId = id;
                break;
            case CIDTag::kServer:
                static_cast<SysDescription*>(tag->GetObject())->m_databaseId = id;
                break;
            default:
                break;
            }
        }
    }
}
