// CPSortObArray: an index of process variables (pointers, not owned: the data blocks own the
// variables) that can be sorted and searched by name, by comment or by source coordinates.
// The project document keeps the index of all its variables sorted by name for the lookups of
// the DDE server, the page views, the archive retrieval and the variable lists; the operator
// tools sort their own copies with the comparators below.
//
// Sorting and searching use the collation the index was made with (Collation.h), so a search
// always agrees with the order of the sort. Sort, the find operations and the incremental
// searches hold the index's mutex; SortWith does not (it serves private copies).
#pragma once

#include "korvo/util/Collation.h"
#include "korvo/model/PMaker.h"

#include "platform/base/Array.h"
#include "platform/base/Sync.h"

#include <memory>
#include <vector>

// Negative, zero or positive, as a comparison of two variables under a collation.
using PMakerComparator = int (*)(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);

// The sort orders of the lists.
int ComparePMakerName(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
int ComparePMakerComment(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
int ComparePMakerCoordName(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
int ComparePMakerCoordComment(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
int ComparePMakerName_Desc(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
int ComparePMakerComment_Desc(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
int ComparePMakerCoordName_Desc(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
int ComparePMakerCoordComment_Desc(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
// The orders the searches use.
int ComparePMakerNameNoCase(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
int ComparePMakerCommentNoCase(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
int ComparePMakerCommentAndName(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);
// Source coordinates: the station, then by the kind of its server the block, offset and bit,
// the item name, the block or the data type's name.
int ComparePMakerCoordinates(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b);

class CPSortObArray : public CObArray
{
public:
    // With the process's collation as it is now.
    CPSortObArray();
    explicit CPSortObArray(std::shared_ptr<const CCollation> collation);
    ~CPSortObArray() override;
    CPSortObArray(const CPSortObArray&) = delete;
    CPSortObArray& operator=(const CPSortObArray&) = delete;

    CPMaker* GetVariable(int index) const { return static_cast<CPMaker*>(GetAt(index)); }
    const CCollation& GetCollation() const { return *m_collation; }

    // Sorts by name under the mutex; an empty index is left alone.
    void Sort();
    // Sorts with the comparator under the mutex (the document's comment index).
    void Sort(PMakerComparator comparator);
    // Sorts with the comparator without the mutex.
    void SortWith(PMakerComparator comparator);

    // Binary searches of an index sorted by name; null or -1 when not found (also for an
    // empty index, which takes no lock).
    CPMaker* FindByName(const char* name);
    int FindIndexByName(const char* name);
    // Binary search of an index sorted by comment, then name.
    int FindIndexByCommentAndName(const char* comment, const char* name);
    // The incremental search of the variable lists: the position of the element that shares
    // the longest start with the text (without case); -1 when none shares any.
    int FindNearestByName(const char* text);
    int FindNearestByComment(const char* text);
    // The names of the variables in index order, taken under the mutex (other threads list
    // them while the document may sort).
    std::vector<CString> GetNames();

private:
    int BinarySearch(PMakerComparator comparator, int& lastProbed) const;
    int FindNearest(PMakerComparator comparator, int textIndex, const char* text);
    void SortElements(PMakerComparator comparator);

    std::shared_ptr<const CCollation> m_collation;
    CPMaker m_key; // holds the wanted name and comment during a search
    CMutex m_mutex;
};
