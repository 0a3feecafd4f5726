// An archive store for the tests of the archive writer and what builds on it: it keeps what
// it is given in memory, fails connecting, writing or its table checks on demand, and
// records every call. Its script outlives the store (the writer deletes its store), so a
// test keeps the script and installs a factory that makes stores over it.
#pragma once

#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/KorDatabase.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/util/ProgramState.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace korvo::test
{
// One transaction as the store was given it.
struct StoredTransaction
{
    WORD type = 0;
    WORD subCode = 0;
    BOOL forced = FALSE;
    std::vector<BYTE> data;
    std::vector<BYTE> blockList;
    // The variable number of the first value record, or the identifier of the first event
    // entry: what the tests tell transactions apart by.
    LONG key = 0;
    bool eventClass = false; // a CArchiveTransactionEvent
};

struct ArchiveStoreScript
{
    std::mutex lock;
    // Failures on demand.
    bool connectFails = false;
    bool writeFails[kArchiveKindCount] = {};
    bool tablesFound = true;   // HasAnyTable
    bool checkTablesOk = true; // CheckTables
    // Calls.
    int stores = 0;
    int connects = 0;
    int disconnects = 0;
    int checkTables = 0;
    int hasAnyTable = 0;
    int writeAttempts[kArchiveKindCount] = {};
    std::vector<StoredTransaction> written;
    // Called with each transaction before it is written or refused (outside the lock).
    std::function<void(const CArchiveTransaction&)> onWrite;
    // Called at every connection attempt before it is answered (outside the lock).
    std::function<void()> onConnect;

    // Back to no failures and no calls (the hooks stay).
    void Reset()
    {
        std::lock_guard guard(lock);
        connectFails = false;
        for (bool& fails : writeFails)
            fails = false;
        tablesFound = checkTablesOk = true;
        stores = connects = disconnects = checkTables = hasAnyTable = 0;
        for (int& attempts : writeAttempts)
            attempts = 0;
        written.clear();
    }

    std::vector<LONG> Keys(WORD type = 0)
    {
        std::lock_guard guard(lock);
        std::vector<LONG> keys;
        for (const StoredTransaction& t : written)
        {
            if (type == 0 || t.type == type)
                keys.push_back(t.key);
        }
        return keys;
    }
    int WrittenCount()
    {
        std::lock_guard guard(lock);
        return static_cast<int>(written.size());
    }
};

class CArchiveTestStore : public CKorDatabase
{
public:
    CArchiveTestStore(const ArchiveStoreLinks& links, std::shared_ptr<ArchiveStoreScript> script)
        : m_script(std::move(script))
    {
        Attach(links);
        std::lock_guard guard(m_script->lock);
        ++m_script->stores;
    }

    HRESULT Connect() override
    {
        if (m_script->onConnect)
            m_script->onConnect();
        std::lock_guard guard(m_script->lock);
        ++m_script->connects;
        m_connected = !m_script->connectFails;
        return m_connected ? S_OK : E_FAIL;
    }
    BOOL IsConnected() const override { return m_connected; }
    void Disconnect() override
    {
        std::lock_guard guard(m_script->lock);
        ++m_script->disconnects;
        m_connected = false;
    }
    BOOL WriteValues(CArchiveTransaction* t) override { return Take(kArchiveValues, t); }
    BOOL WriteAsyncValues(CArchiveTransaction* t) override { return Take(kArchiveAsyncValues, t); }
    BOOL WriteEvents(CArchiveTransaction* t) override { return Take(kArchiveEvents, t); }
    BOOL CheckTables() override
    {
        std::lock_guard guard(m_script->lock);
        ++m_script->checkTables;
        return m_script->checkTablesOk;
    }
    BOOL HasAnyTable() override
    {
        std::lock_guard guard(m_script->lock);
        ++m_script->hasAnyTable;
        return m_script->tablesFound;
    }

private:
    BOOL Take(ArchiveKind kind, CArchiveTransaction* t)
    {
        if (m_script->onWrite)
            m_script->onWrite(*t);
        bool fails = false;
        {
            std::lock_guard guard(m_script->lock);
            ++m_script->writeAttempts[kind];
            fails = m_script->writeFails[kind];
            if (!fails)
            {
                StoredTransaction stored;
                stored.type = t->m_type;
                stored.subCode = t->m_subCode;
                stored.forced = t->m_forced;
                stored.data.assign(t->GetData(), t->GetData() + t->m_byteLength);
                stored.blockList.assign(t->m_blockList.GetData(),
                                        t->m_blockList.GetData() + t->m_blockList.GetSize());
                stored.eventClass = t->IsKindOf(RUNTIME_CLASS(CArchiveTransactionEvent)) != FALSE;
                const std::size_t at = kind == kArchiveEvents ? 94 : 66;
                if (t->m_byteLength >= at + 4)
                    stored.key = static_cast<LONG>(ReadLittleDword(t->GetData() + at));
                m_script->written.push_back(std::move(stored));
            }
        }
        CompleteWrite(t, fails ? FALSE : TRUE);
        return fails ? FALSE : TRUE;
    }

    std::shared_ptr<ArchiveStoreScript> m_script;
    std::atomic<bool> m_connected{false};
};

// A new store of one kind, or none when it cannot be made.
using ArchiveStoreMaker = std::function<std::unique_ptr<CKorDatabase>(const ArchiveStoreLinks& links)>;

// Makes the stores of one kind while it lives; the other kinds are made by the factory
// installed before it.
class ScopedArchiveStoreFactory : public ArchiveStoreFactory
{
public:
    ScopedArchiveStoreFactory(DWORD kind, ArchiveStoreMaker maker)
        : m_kind(kind), m_maker(std::move(maker)), m_before(CSeam<ArchiveStoreFactory>::Get()),
          m_installed(this)
    {}
    std::unique_ptr<CKorDatabase> MakeStore(DWORD kind, const ArchiveStoreLinks& links) override
    {
        if (kind == m_kind)
            return m_maker ? m_maker(links) : nullptr;
        return m_before ? m_before->MakeStore(kind, links) : nullptr;
    }

private:
    DWORD m_kind;
    ArchiveStoreMaker m_maker;
    ArchiveStoreFactory* m_before;
    CSeam<ArchiveStoreFactory>::CScoped m_installed;
};

// Makes test stores over the script for a store kind while it lives.
class ScopedArchiveTestStores : public ScopedArchiveStoreFactory
{
public:
    explicit ScopedArchiveTestStores(std::shared_ptr<ArchiveStoreScript> script,
                                     DWORD kind = ArchiveSettings::kOdbcStore)
        : ScopedArchiveStoreFactory(
              kind, [script](const ArchiveStoreLinks& links) -> std::unique_ptr<CKorDatabase> {
                  return std::make_unique<CArchiveTestStore>(links, script);
              })
    {}
};
} // namespace korvo::test
