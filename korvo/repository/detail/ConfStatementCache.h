// ConfStatementCache: the prepared statements of one connection by their text. A step borrows
// the statement of its text (prepared once, then executed again and again with new values
// bound) and gives it back when it moves on; a text in use by another step gets a statement of
// its own, so that nested steps never share a cursor. Every statement goes when the connection
// closes, before its handle does; a lease from before that is recognised and dropped.
// The texts are the program's own statements: every value is still a bound parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CDatabase;
class CStatement;

class ConfStatementCache
{
public:
    struct Entry
    {
        std::string sql;
        std::unique_ptr<CStatement> statement;
        bool prepared = false;
        bool lent = false;
    };

    ConfStatementCache();
    ~ConfStatementCache();
    ConfStatementCache(const ConfStatementCache&) = delete;
    ConfStatementCache& operator=(const ConfStatementCache&) = delete;

    // An idle statement of the text (prepared), or a new one allocated on the connection for
    // the caller to prepare. Throws the CDBException of a failed allocation.
    Entry* Borrow(CDatabase& database, const std::string& sql);
    // Back to the cache, its cursor closed and its values unbound; a lease of an earlier
    // generation is ignored (its statement went with the connection).
    void GiveBack(Entry* entry, std::uint64_t generation);
    // Removes a statement that could not be prepared.
    void Discard(Entry* entry, std::uint64_t generation);
    // Frees every statement (the connection closes); leases out become stale.
    void Clear();

    std::uint64_t Generation() const { return m_generation; }

private:
    std::unordered_map<std::string, std::vector<std::unique_ptr<Entry>>> m_entries;
    std::uint64_t m_generation = 0;
};
