// CIDTag and CIDTagTree: the identifier manager's tree of every identified object of a project
// (stations, data blocks, variables, message definitions, script modules, groups and server
// descriptions) with the three renumbering rules, the duplicate check and the write back. The
// tree works on its own numbers; the project's objects change only in WriteBack.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <map>
#include <memory>
#include <vector>

class CMapStringToOb;
class CObArray;
struct KorvoTreeItem;

class CIDTag
{
public:
    enum Kind : int
    {
        kRoot = 0,
        kVariables = 1,
        kMessages = 2,
        kScripts = 3,
        kGroups = 4,
        kServers = 5,
        kStation = 6,
        kDataBlock = 7,
        kVariable = 8,
        kMessage = 9,
        kModule = 10,
        kServer = 11,
        kGroup = 12
    };

    // A value below 1 means no identifier and is kept as 0.
    CIDTag(const char* name, int id, int kind, CIDTag* parent, CObject* object);

    const CString& GetName() const { return m_strName; }
    int GetId() const { return m_nId; }
    void SetId(int id) { m_nId = id < 1 ? 0 : id; }
    int GetKind() const { return m_nKind; }
    CIDTag* GetParent() const { return m_pParent; }
    CObject* GetObject() const { return m_pObject; }
    BOOL IsObject() const { return m_nKind >= kStation; }

    // "%05d - %s" for an object; the name for the root and the categories.
    CString GetText() const;
    // Station and block names joined by slashes for blocks and variables; the name otherwise.
    CString GetPathName() const;
    // The duplicate list's key: the kind's letter (a block: its station's name), "-", the name.
    CString GetDuplicateKey() const;

    std::vector<std::unique_ptr<CIDTag>>& Children() { return m_children; }
    const std::vector<std::unique_ptr<CIDTag>>& Children() const { return m_children; }

    // The tree item that shows the tag; the dialog sets it.
    KorvoTreeItem* m_hItem = nullptr;
    // The first of the three images of a station's tree (by its server's kind); 0 otherwise.
    int m_nImageBase = 0;

private:
    CString m_strName;
    int m_nId = 0;
    int m_nKind = kRoot;
    CIDTag* m_pParent = nullptr;
    // The project object whose identifier the tag carries; null for the root and the categories.
    CObject* m_pObject = nullptr;
    std::vector<std::unique_ptr<CIDTag>> m_children;
};

// The project lists the manager reads and writes; the caller keeps them alive while it runs.
struct IDProjectLists
{
    CObArray* stations = nullptr;      // CStation
    CObArray* messages = nullptr;      // CErrorMessage
    CObArray* servers = nullptr;       // SysDescription
    CMapStringToOb* modules = nullptr; // CTypeObject (script modules)
    CMapStringToOb* groups = nullptr;  // CTypeObject (groups)
};

class CIDTagTree
{
public:
    enum Rule : int
    {
        kSequential = 1,
        kAfterHighest = 2,
        kFillGaps = 3
    };
    static constexpr int kCategoryCount = 5;

    CIDTagTree(const IDProjectLists& lists, const char* const categoryNames[kCategoryCount + 1]);

    CIDTag& Root() { return *m_root; }
    // 1 to 5.
    CIDTag& Category(int category) { return *m_categories[category - 1]; }
    BOOL IsLoaded(int category) const { return m_loaded[category - 1]; }

    // Builds the category's tags again from the project (sorted as the tree sorts).
    void Load(int category);
    // Loads every category in scope not yet loaded (3 to 5 only in the extended scope).
    void LoadScope(BOOL extended);

    BOOL IsSortedById() const { return m_sortById; }
    void SetSortById(BOOL byId);
    // Sorts the node's children (and, with deep, every level below).
    void SortChildren(CIDTag& node, BOOL deep);

    // Renumbers the objects in the node's scope by the rule; start counts for the sequential
    // rule only (below 1: 1). The tags that took a new number, in order.
    std::vector<CIDTag*> Renumber(CIDTag& scope, int rule, int start, BOOL extended);

    // Finds duplicate identifiers (and, in the extended scope, objects without one) in every
    // category (category 0) or in one. The listed tags in key order, each once; inUse gets the
    // identifiers seen with their first holder.
    std::vector<CIDTag*> Check(BOOL extended, int category, std::map<int, CIDTag*>* inUse);

    // Writes the identifiers of every loaded category into the project's objects.
    void WriteBack();

private:
    BOOL InExtent(const CIDTag& tag, BOOL extended) const;
    void CollectExtent(BOOL extended, std::vector<CIDTag*>& out);

    IDProjectLists m_lists;
    std::unique_ptr<CIDTag> m_root;
    CIDTag* m_categories[kCategoryCount] = {};
    BOOL m_loaded[kCategoryCount] = {};
    BOOL m_sortById = FALSE;
};
