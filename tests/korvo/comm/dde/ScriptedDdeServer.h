// A DDE server for the client tests, on the test's thread: it answers from a script (values
// per item and format, what it refuses) and records every transaction it sees. It only runs
// while the test pumps its thread, so a test that does not pump has a server that stays silent.
#pragma once

#include "tests/support/DdeSupport.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvo::test
{
// Setting a value only changes the script. A client sees it when it requests the item, or when
// Post makes DDEML ask Serve for the linked item's current bytes.
class ScriptedDdeServer
{
public:
    struct Seen
    {
        UINT type;
        std::string item;
        UINT format;
        std::vector<BYTE> data;
    };

    // The callback keeps this pointer, so the object must stay at its address while m_instance can
    // call it. Skipping connect confirms keeps them out of the recorded transactions.
    ScriptedDdeServer(int slot, const char* service, const char* topic)
        : m_instance(
              slot,
              [this](UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
                  return Serve(type, format, hsz1, hsz2, data);
              },
              APPCMD_FILTERINITS | CBF_SKIP_CONNECT_CONFIRMS)
    {
        // The topic handle has to exist before the name is registered, because Serve compares each
        // connect with it.
        m_topic = m_instance.Str(topic);
        DdeNameService(m_instance.Id(), m_instance.Str(service), nullptr, DNS_REGISTER);
    }

    void Set(const std::string& item, UINT format, const std::vector<BYTE>& bytes)
    {
        m_values[{item, format}] = bytes;
    }
    void SetText(const std::string& item, const std::string& text)
    {
        // Format 1 is CF_TEXT. The + 1 takes the zero byte along, so "30" is stored as three
        // bytes.
        Set(item, 1, std::vector<BYTE>(text.c_str(), text.c_str() + text.size() + 1));
    }
    // Sends the item to its links.
    void Post(const std::string& item)
    {
        DdePostAdvise(m_instance.Id(), m_topic, m_instance.Str(item.c_str()));
    }
    void End() { m_instance.End(); }

    // An empty item counts the transactions of that type for all items.
    int Count(UINT type, const std::string& item = std::string()) const
    {
        int count = 0;
        for (const Seen& one : seen)
            count += one.type == type && (item.empty() || one.item == item) ? 1 : 0;
        return count;
    }

    // Applies to plain requests only; a link in the same format still gets its data.
    std::set<UINT> refuseRequests; // formats
    std::set<UINT> refuseAdvises;  // formats
    bool refusePokes = false;
    std::set<std::string> refusePokeItems;
    std::vector<Seen> seen;

private:
    HDDEDATA Serve(UINT type, UINT format, HSZ hsz1, HSZ hsz2, HDDEDATA data)
    {
        char name[256] = {};
        DdeQueryStringA(m_instance.Id(), hsz2, name, sizeof(name), CP_WINANSI);
        std::vector<BYTE> bytes;
        // The bytes are copied because the data handle is only valid during the callback.
        if (data)
        {
            DWORD size = 0;
            const BYTE* at = DdeAccessData(data, &size);
            bytes.assign(at, at + size);
            DdeUnaccessData(data);
        }
        // Connects are left out. The others are recorded before the answer is chosen, so a refused
        // transaction counts too.
        if (type != XTYP_CONNECT)
            seen.push_back(Seen{type, name, format, bytes});
        switch (type)
        {
        case XTYP_CONNECT:
            return hsz1 == m_topic ? DdeYes() : nullptr;
        case XTYP_REQUEST:
        case XTYP_ADVREQ: {
            if (type == XTYP_REQUEST && refuseRequests.count(format))
                return nullptr;
            auto it = m_values.find({name, format});
            if (it == m_values.end())
                return nullptr;
            // Created without HDATA_APPOWNED, so DDEML owns the handle once it is returned and
            // each answer needs a new one.
            return DdeCreateDataHandle(m_instance.Id(), it->second.data(),
                                       static_cast<DWORD>(it->second.size()), 0, hsz2, format, 0);
        }
        case XTYP_ADVSTART:
            // A link is accepted even for an item that has no value yet.
            return refuseAdvises.count(format) ? nullptr : DdeYes();
        case XTYP_POKE:
            return refusePokes || refusePokeItems.count(name) ? nullptr : DdeAck();
        default:
            return nullptr;
        }
    }

    TestDdeInstance m_instance;
    HSZ m_topic = nullptr;
    std::map<std::pair<std::string, UINT>, std::vector<BYTE>> m_values;
};
} // namespace korvo::test
