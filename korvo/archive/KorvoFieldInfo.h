// CKorvoFieldInfo: one column of an archive table as the ODBC store sees it: the data
// source's type for it (from the type information of the driver), the size the existing
// table gives it, and where its value and its length or indicator are bound from while a
// record or entry is written.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/db/Odbc.h"

class CKorvoFieldInfo : public CObject
{
    DECLARE_DYNAMIC(CKorvoFieldInfo)
public:
    // The requested SQL type, the column's name and the addresses its value and its length
    // or indicator are bound from; the decimal digits start at 0.
    CKorvoFieldInfo(SWORD requestedType, const char* columnName, void* data, SQLLEN* indicator);
    ~CKorvoFieldInfo() override;
    CKorvoFieldInfo(const CKorvoFieldInfo&) = delete;
    CKorvoFieldInfo& operator=(const CKorvoFieldInfo&) = delete;

    CString m_strTypeName; // the data source's name of the type
    CString m_strColumnName;
    SWORD m_nDataType = 0;      // the data source's data type
    SWORD m_nRequestedType = 0; // the SQL type asked for
    // The C type the column's values are bound as (SQL_C_...): the kind of value it carries.
    SWORD m_nBindingType = 0;
    CString m_strCreateParams;
    CString m_strPrecision;
    CString m_strLiteralPrefix;
    CString m_strLiteralSuffix;
    SQLULEN m_nColumnSize = 0;
    SWORD m_nDecimalDigits = 0;
    SWORD m_nNullable = 0;
    SWORD m_nSearchable = 0;
    void* m_pData = nullptr;
    SQLLEN* m_pIndicator = nullptr;
    // Bytes of one value where the values of several rows are bound as an array.
    SQLLEN m_nBufferLength = 0;
};
