// The prepared statements of the project database's connection.
#include "korvo/repository/detail/ConfStatementCache.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <algorithm>

ConfStatementCache::ConfStatementCache() = default;

ConfStatementCache::~ConfStatementCache() = default;

// Lends an idle prepared statement of the same text or adds a new one. Lent statements are passed
// over, so two steps using the same text at once each have their own cursor. A new entry is not
// yet prepared; the borrower does that.
ConfStatementCache::Entry* ConfStatementCache::Borrow(CDatabase& database, const std::string& sql)
{
    std::vector<std::unique_ptr<Entry>>& entries = m_entries[sql];
    for (const auto& entry : entries)
        if (!entry->lent && entry->prepared)
        {
            entry->lent = true;
            return entry.get();
        }
    auto entry = std::make_unique<Entry>();
    entry->sql = sql;
    entry->statement = std::make_unique<CStatement>(database);
    entry->lent = true;
    entries.push_back(std::move(entry));
    // Entries are held by pointer, so this address stays valid when the list grows.
    return entries.back().get();
}

void ConfStatementCache::GiveBack(Entry* entry, std::uint64_t generation)
{
    // Clear destroys the entries, so an entry of an older generation may no longer be touched; the
    // numbers are compared before anything is read from it.
    if (!entry || generation != m_generation)
        return;
    entry->statement->CloseCursor();
    entry->statement->Unbind();
    entry->statement->ResetParams();
    // Marked idle after the cursor, columns and parameters are released, so the next borrower
    // finds none of them.
    entry->lent = false;
}

void ConfStatementCache::Discard(Entry* entry, std::uint64_t generation)
{
    if (!entry || generation != m_generation)
        return;
    const auto found = m_entries.find(entry->sql);
    if (found == m_entries.end())
        return;
    auto& entries = found->second;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [entry](const std::unique_ptr<Entry>& e) { return e.get() == entry; }),
                  entries.end());
    // Dropping the empty list keeps texts that failed to prepare from piling up as keys.
    if (entries.empty())
        m_entries.erase(found);
}

void ConfStatementCache::Clear()
{
    m_entries.clear();
    // Makes entries still held by steps count as stale.
    ++m_generation;
}
