// ConfStep: one database step of the repository on its own statement: allocate, execute with
// bound values, fetch and read columns, every result through the gateway's checker with the
// step's label. Whole numbers are read through 64 bits and checked against the field they go
// into, so that a value the field cannot hold fails the step instead of being cut.
#pragma once

#include "platform/base/String.h"
#include "platform/db/Odbc.h"

#include <deque>
#include <memory>
#include <vector>

class CConfDatabase;
class CStatement;
struct ConfArgument;

class ConfStep
{
public:
    explicit ConfStep(CConfDatabase& database);
    ~ConfStep();
    ConfStep(const ConfStep&) = delete;
    ConfStep& operator=(const ConfStep&) = delete;

    BOOL Alloc(const char* label);
    // Prepares (when the text differs from the last one), binds and executes.
    BOOL Execute(const char* sql, const std::vector<ConfArgument>& args, const char* label);
    // Executes with a binary value bound as the last parameter.
    BOOL ExecuteWithBytes(const char* sql, const std::vector<ConfArgument>& args, const unsigned char* bytes,
                          std::size_t size, const char* label);
    SQLRETURN Fetch();
    // The rows the last UPDATE, INSERT or DELETE changed (-1 when the driver cannot tell).
    SQLLEN ChangedRows();
    // Fetches the next row: TRUE with a row, FALSE at the end (*ok says whether the end was
    // clean; a failed fetch is logged with the label).
    BOOL Next(const char* label, BOOL* ok);
    // Closes the cursor and unbinds, ready for the next statement on the same handle.
    void Reuse();
    HSTMT Handle() const;

    // Column readers (from 1). A NULL reads as 0 or empty.
    BOOL Whole(SQLUSMALLINT column, long long min, long long max, long long& value, const char* label);
    BOOL Real(SQLUSMALLINT column, double& value, const char* label);
    BOOL Text(SQLUSMALLINT column, CString& value);
    BOOL Bytes(SQLUSMALLINT column, std::vector<unsigned char>& value, const char* label);

private:
    BOOL Bind(const std::vector<ConfArgument>& args, const char* label);

    CConfDatabase& m_database;
    std::unique_ptr<CStatement> m_statement;
    std::string m_prepared;
    std::deque<SQLBIGINT> m_wholes;
    std::deque<SQLLEN> m_indicators;
};
