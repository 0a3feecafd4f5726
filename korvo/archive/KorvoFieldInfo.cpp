// A column of an archive table.
#include "korvo/archive/KorvoFieldInfo.h"

// Keeps the addresses of a column's value and indicator without owning them, so those buffers must
// outlive their use.
IMPLEMENT_DYNAMIC(CKorvoFieldInfo, CObject)

CKorvoFieldInfo::CKorvoFieldInfo(SWORD requestedType, const char* columnName, void* data, SQLLEN* indicator)
    : m_strColumnName(columnName), m_nRequestedType(requestedType), m_pData(data), m_pIndicator(indicator)
{}

CKorvoFieldInfo::~CKorvoFieldInfo() = default;
