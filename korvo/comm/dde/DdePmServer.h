// CDdePmServer: the program's server of process variables in run mode, service "Korvo" and
// topic "Parameter", one item per variable by its name. Other programs request values in
// CF_TEXT or in the two value record formats, keep advise links, which are posted when a
// value or its state changes, and poke values, which the variable takes in the next run
// cycle. The run start makes it and keeps it as the process's server; the run cycle calls
// UpdateItems once per cycle; the run stop deletes it.
#pragma once

#include "korvo/comm/dde/DdePartner.h"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>

class CPMaker;
class CDdeServerTag;

class CDdePmServer : public CDdePartner
{
    DECLARE_DYNAMIC(CDdePmServer)
public:
    static constexpr const char* kServiceName = "Korvo";
    static constexpr const char* kTopicName = "Parameter";
    // The longest item name a variable can have.
    static constexpr int kMaxItemName = 200;

    // Registers the service. Peers' writes follow the installation's ExternalWrites value as
    // it is now.
    CDdePmServer(const char* service, const char* topic);
    ~CDdePmServer() override;

    // The variable of the item's name in the project's index, or none.
    CPMaker* FindVariable(HSZ item);
    // A new advise link on the item (the format was checked already).
    BOOL AdviseStart(HSZ item, UINT format);
    // One link less; the item goes with its last link. FALSE for an unknown item.
    BOOL AdviseStop(HSZ item);
    CDdeServerTag* FindAdviseItem(HSZ item) const;
    // The variable's value in the format, or none.
    HDDEDATA RenderData(HSZ item, CPMaker* variable, UINT format);
    // Keeps a poked value for the next run cycle: DDE_FACK, or 0 when refused. The
    // conversation names the peer in the log line of a refusal.
    UINT Poke(HSZ item, HDDEDATA data, UINT format, HCONV conversation = nullptr);
    // Once per run cycle.
    void UpdateItems();

    int GetAdviseItemCount() const { return static_cast<int>(m_adviseItems.size()); }
    int GetPokeItemCount() const { return static_cast<int>(m_pokeItems.size()); }

private:
    // Whether the peer (as PeerName gives it) may write the variable; a refusal is logged once
    // per peer and variable.
    bool PeerMayWrite(CPMaker& variable, const std::string& peer);

    std::unordered_map<HSZ, CDdeServerTag*> m_adviseItems;
    std::unordered_map<std::string, CDdeServerTag*> m_pokeItems;
    DWORD m_externalWrites;
    std::set<std::pair<std::string, std::string>> m_refusalsLogged;
};
