// ConfStep: one database step of the repository: execute with bound values, fetch and read
// columns, every result through the gateway's checker with the step's label. The statement of
// each text is borrowed from the connection's cache of prepared statements and given back when
// the step moves to another text or ends, so a text is prepared once per connection. Whole numbers are read
// through 64 bits and checked against the field they go into, so that a value the field cannot hold fails the
// step instead of being cut.
#pragma once

#include "korvo/repository/detail/ConfStatementCache.h"

#include "platform/base/String.h"
#include "platform/db/Odbc.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CConfDatabase;
class CStatement;
struct ConfArgument;

// One of the connection's planner settings for the length of a scope: set when made, reset
// when the scope ends (in a transaction that failed, the rollback gives it back). A failure is
// logged with the label; Set() says whether the setting took.
class ConfPlannerSetting
{
public:
    ConfPlannerSetting(CConfDatabase& database, const char* name, const char* value, const char* label);
    ~ConfPlannerSetting();
    ConfPlannerSetting(const ConfPlannerSetting&) = delete;
    ConfPlannerSetting& operator=(const ConfPlannerSetting&) = delete;
    bool Set() const { return m_set; }

private:
    bool Run(const std::string& sql);

    CConfDatabase& m_database;
    std::string m_name;
    const char* m_label;
    bool m_set = false;
};

class ConfStep
{
public:
    explicit ConfStep(CConfDatabase& database);
    ~ConfStep();
    ConfStep(const ConfStep&) = delete;
    ConfStep& operator=(const ConfStep&) = delete;

    // Whether the step can run: the connection is open (else logged with the label).
    BOOL Alloc(const char* label);
    // Takes the prepared statement of the text (when it differs from the last one), binds and
    // executes.
    BOOL Execute(const char* sql, const std::vector<ConfArgument>& args, const char* label);
    // Executes with a binary value bound as the last parameter.
    BOOL ExecuteWithBytes(const char* sql, const std::vector<ConfArgument>& args, const unsigned char* bytes,
                          std::size_t size, const char* label);
    // Executes the text once for every row of whole numbers (each row one value a marker),
    // the rows sent in arrays of up to kRowsPerArray a round trip. Fails at the first row the
    // database refuses.
    BOOL ExecuteRows(const char* sql, const std::vector<std::vector<long long>>& rows, const char* label);
    static constexpr std::size_t kRowsPerArray = 1000;
    // The same for rows of any values (whole numbers, reals, texts, NULLs; a column holds one
    // kind besides NULL). *changed, when given, receives the rows the executions changed in
    // all.
    BOOL ExecuteValueRows(const char* sql, const std::vector<std::vector<ConfArgument>>& rows,
                          const char* label, SQLLEN* changed = nullptr);
    // PostgreSQL: the text once for each chunk of up to kRowsPerArray rows; its first
    // parameters are the chunk's columns, each bound as one text in the server's array form,
    // the rest `trailing`. One statement a chunk is planned once, where a parameter array is
    // planned row by row. Tables a save filled moments ago have no statistics yet, and the
    // planner then takes a list of keys for most of a table and reads it whole: a text looks its
    // rows up one key at a time (a LATERAL subquery of unnest, kept apart by OFFSET 0), and each
    // execution is planned for the tables as they are then.
    // *changed, when given, receives the rows the executions changed in all.
    struct ArrayColumn
    {
        bool text = false;
        std::vector<long long> numbers;
        std::vector<std::string> texts;
        std::size_t size() const { return text ? texts.size() : numbers.size(); }
    };
    BOOL ExecuteArrays(const char* sql, const std::vector<ArrayColumn>& columns,
                       const std::vector<ConfArgument>& trailing, const char* label,
                       SQLLEN* changed = nullptr);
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
    // The prepared statement of the text, borrowed (and prepared) when the step holds another.
    CStatement* Take(const char* sql, const char* label);
    // The borrowed statement, null when none (or when the connection closed since).
    CStatement* Current() const;
    void GiveBack();

    CConfDatabase& m_database;
    ConfStatementCache::Entry* m_entry = nullptr;
    std::uint64_t m_generation = 0;
    std::deque<SQLBIGINT> m_wholes;
    std::deque<SQLLEN> m_indicators;
};
