// ConfVersionProperties: the numbered properties of every object of one version, read with one
// query per property table and kept grouped by object, so that a load asks the database twice
// instead of twice for every variable and event. An object's rows come out as the query of
// that object alone gives them (its texts, then its numbers, each in ascending number), and a
// row that fails its check fails only its own object, when that object is asked for.
#pragma once

#include "korvo/repository/detail/PropertyNumbers.h"

#include "platform/base/String.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

class CConfDatabase;

class ConfVersionProperties
{
public:
    // Reads both property tables of the version; FALSE (logged) when a query fails.
    BOOL Read(CConfDatabase& database, WORD projectId, DWORD versionId);
    bool Holds(WORD projectId, DWORD versionId) const
    {
        return m_read && m_projectId == projectId && m_versionId == versionId;
    }
    // The object's rows (none: an object without properties); FALSE, logged, when one of them
    // failed its check.
    BOOL Rows(DWORD objectId, std::vector<ConfPropRow>& rows) const;
    // Lets the rows go.
    void Forget();

private:
    bool m_read = false;
    WORD m_projectId = 0;
    DWORD m_versionId = 0;
    std::vector<ConfPropRow> m_rows;
    std::unordered_map<DWORD, std::pair<std::size_t, std::size_t>> m_byObject;
    // The objects with a row that failed its check: what the check logs.
    std::unordered_map<DWORD, CString> m_faults;
};
