// The sort orders of the input overview: each has a name for the overview's choice box and
// sorts a variable array in place (on the overview's sorting worker, so without the array's
// mutex: the array is the overview's own copy).
#pragma once

#include "korvo/model/PSortObArray.h"

#include "platform/base/String.h"

class CPMSort
{
public:
    CPMSort(UINT nameId, PMakerComparator comparator);
    virtual ~CPMSort() = default;
    CPMSort(const CPMSort&) = delete;
    CPMSort& operator=(const CPMSort&) = delete;

    virtual void Sort(CPSortObArray& variables);

    CString m_strName;

private:
    PMakerComparator m_comparator;
};

class CPMSort_Name : public CPMSort
{
public:
    CPMSort_Name();
};
class CPMSort_Name_Desc : public CPMSort
{
public:
    CPMSort_Name_Desc();
};
class CPMSort_Comment : public CPMSort
{
public:
    CPMSort_Comment();
};
class CPMSort_Comment_Desc : public CPMSort
{
public:
    CPMSort_Comment_Desc();
};
class CPMSort_CoordName : public CPMSort
{
public:
    CPMSort_CoordName();
};
class CPMSort_CoordName_Desc : public CPMSort
{
public:
    CPMSort_CoordName_Desc();
};
class CPMSort_CoordComment : public CPMSort
{
public:
    CPMSort_CoordComment();
};
class CPMSort_CoordComment_Desc : public CPMSort
{
public:
    CPMSort_CoordComment_Desc();
};
