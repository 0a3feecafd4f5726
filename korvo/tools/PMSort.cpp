/*
 * Makes each ordering of the variables an object that carries a name to display and a comparison
 * function. The derived classes differ only in the string id and comparator they pass to the base,
 * and Sort hands that comparator to the array.
 */
#include "korvo/tools/detail/PMSort.h"

#include "lang/ids/Tools.h"

CPMSort::CPMSort(UINT nameId, PMakerComparator comparator) : m_comparator(comparator)
{
    // The text is copied when the object is made, so a language switched later does not change it.
    m_strName.LoadString(nameId);
}

void CPMSort::Sort(CPSortObArray& variables)
{
    variables.SortWith(m_comparator);
}

CPMSort_Name::CPMSort_Name() : CPMSort(IDS_VARIABLE_SORT_NAME, ComparePMakerName) {}
CPMSort_Name_Desc::CPMSort_Name_Desc() : CPMSort(IDS_VARIABLE_SORT_NAME_DESC, ComparePMakerName_Desc) {}
CPMSort_Comment::CPMSort_Comment() : CPMSort(IDS_VARIABLE_SORT_COMMENT, ComparePMakerComment) {}
CPMSort_Comment_Desc::CPMSort_Comment_Desc()
    : CPMSort(IDS_VARIABLE_SORT_COMMENT_DESC, ComparePMakerComment_Desc)
{}
CPMSort_CoordName::CPMSort_CoordName() : CPMSort(IDS_VARIABLE_SORT_COORD_NAME, ComparePMakerCoordName) {}
CPMSort_CoordName_Desc::CPMSort_CoordName_Desc()
    : CPMSort(IDS_VARIABLE_SORT_COORD_NAME_DESC, ComparePMakerCoordName_Desc)
{}
CPMSort_CoordComment::CPMSort_CoordComment()
    : CPMSort(IDS_VARIABLE_SORT_COORD_COMMENT, ComparePMakerCoordComment)
{}
CPMSort_CoordComment_Desc::CPMSort_CoordComment_Desc()
    : CPMSort(IDS_VARIABLE_SORT_COORD_COMMENT_DESC, ComparePMakerCoordComment_Desc)
{}
