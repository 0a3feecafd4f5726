// A version's properties read a table at a time.
#include "korvo/repository/detail/ConfVersionProperties.h"

#include "korvo/repository/ConfDatabase.h"
#include "korvo/repository/detail/ConfStep.h"

#include "platform/db/Diagnostics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace
{
constexpr const char* kExec = "LoadProp - Exec1";
constexpr const char* kFetch = "LoadProp - Fetch1";

// Pairs a fetched row with its object's id for as long as the rows need sorting. After the
// grouping the id survives as the key in m_byObject, so m_rows holds the bare rows.
struct ObjectRow
{
    DWORD object = 0;
    ConfPropRow row;
};
} // namespace

void ConfVersionProperties::Forget()
{
    m_read = false;
    // Swapping with an empty vector gives the storage back, where clear() would keep the capacity
    // of a whole version's rows.
    std::vector<ConfPropRow>().swap(m_rows);
    m_byObject.clear();
    m_faults.clear();
}

// Runs one query per table, sorts the rows of both together and stores them as one run per object.
// m_read turns true on the last step, so a read that fails halfway leaves it false.
BOOL ConfVersionProperties::Read(CConfDatabase& database, WORD projectId, DWORD versionId)
{
    Forget();
    ConfStep step(database);
    if (!step.Alloc("LoadProp - Alloc1"))
        return FALSE;
    const std::vector<ConfArgument> key = {ConfArgument::Of(projectId), ConfArgument::Of(versionId)};
    std::vector<ObjectRow> read;
    for (const bool texts : {true, false})
    {
        const char* sql = texts
                              ? "SELECT id_object,prop_num,item FROM OBJ_STRING_PROP WHERE id_project=? AND "
                                "id_version=?"
                              : "SELECT id_object,prop_num,item FROM OBJ_REAL_PROP WHERE id_project=? AND "
                                "id_version=?";
        if (!step.Execute(sql, key, kExec))
            return FALSE;
        BOOL ok = FALSE;
        while (step.Next(kFetch, &ok))
        {
            long long object = 0, number = 0;
            if (!step.Whole(1, LLONG_MIN, LLONG_MAX, object, kFetch) ||
                !step.Whole(2, LLONG_MIN, LLONG_MAX, number, kFetch))
                return FALSE;
            // No object of another width can be asked for.
            if (object < 0 || object > 0xFFFFFFFFLL)
                continue;
            ObjectRow entry;
            entry.object = static_cast<DWORD>(object);
            entry.row.isText = texts;
            // The checks of the object's own query, told when the object is asked for.
            CString fault;
            if (number < 0 || number > 0xFFFF)
                fault = CString(kFetch) + "\ncolumn 1 holds " + CString(std::to_string(number).c_str()) +
                        ", outside 0..65535";
            entry.row.number = static_cast<WORD>(number);
            if (texts)
            {
                if (!step.Text(3, entry.row.text))
                    return FALSE;
            }
            else
            {
                // Read as the object's query reads it, the check kept for the object.
                double real = 0;
                SQLLEN indicator = 0;
                const SQLRETURN rc =
                    SQLGetData(step.Handle(), 3, SQL_C_DOUBLE, &real, sizeof real, &indicator);
                if (!database.CheckResult(rc, step.Handle(), kFetch))
                    return FALSE;
                entry.row.real = indicator == SQL_NULL_DATA ? 0 : real;
                if (!std::isfinite(entry.row.real) && fault.IsEmpty())
                    fault = CString(kFetch) + "\na stored number is not finite";
            }
            if (!fault.IsEmpty())
            {
                // emplace keeps the first fault of an object and ignores later ones. The row
                // itself is dropped but the reading goes on, so one bad row costs its own object
                // and not the whole version.
                m_faults.emplace(entry.object, fault);
                continue;
            }
            read.push_back(std::move(entry));
        }
        if (!ok)
            return FALSE;
        step.Reuse();
    }
    // Objects ascend, an object's texts come before its numbers, and each group ascends by number.
    // The rows (7, real 2), (5, real 1), (7, text 9) become (5, real 1), (7, text 9), (7, real 2).
    // Equal rows stay in the order fetched.
    std::stable_sort(read.begin(), read.end(), [](const ObjectRow& a, const ObjectRow& b) {
        if (a.object != b.object)
            return a.object < b.object;
        if (a.row.isText != b.row.isText)
            return a.row.isText;
        return a.row.number < b.row.number;
    });
    m_rows.reserve(read.size());
    // The inner loop moves i to the next object, and the range kept is half open. In the example
    // above object 5 gets 0 to 1 and object 7 gets 1 to 3.
    for (std::size_t i = 0; i < read.size();)
    {
        const DWORD object = read[i].object;
        const std::size_t first = m_rows.size();
        for (; i < read.size() && read[i].object == object; ++i)
            m_rows.push_back(std::move(read[i].row));
        m_byObject.emplace(object, std::make_pair(first, m_rows.size()));
    }
    m_projectId = projectId;
    m_versionId = versionId;
    m_read = true;
    return TRUE;
}

// FALSE means that the object had a faulty row, whose text is logged at each call. An object
// without rows is no failure: it gives TRUE and an empty list.
BOOL ConfVersionProperties::Rows(DWORD objectId, std::vector<ConfPropRow>& rows) const
{
    rows.clear();
    if (const auto fault = m_faults.find(objectId); fault != m_faults.end())
    {
        OdbcLog(fault->second);
        return FALSE;
    }
    const auto found = m_byObject.find(objectId);
    if (found != m_byObject.end())
        rows.assign(m_rows.begin() + static_cast<std::ptrdiff_t>(found->second.first),
                    m_rows.begin() + static_cast<std::ptrdiff_t>(found->second.second));
    return TRUE;
}
