// A small project for the identifier manager's tests.
#pragma once

#include "korvo/engineering/IDTag.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "platform/base/Array.h"
#include "platform/base/Map.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvo::test
{
// ST1 (server kind 2) with blocks B1 {A, B, C} and B2 {D, E}; ST2 (server kind 4) with B3 {F};
// message definitions M1, M2; server SRV; script module MOD; group GRP. Identifiers are set
// by name, every other one 0.
struct IdProject
{
    // Lists() hands these five containers to the tree. They hold raw pointers, and the destructor
    // deletes the entries.
    CObArray stations;
    CObArray messages;
    CObArray servers;
    CMapStringToOb modules;
    CMapStringToOb groups;
    // Maps a name to a function that returns a reference to the object's number, because the
    // classes keep it under different field names. The captured pointers are valid only while the
    // objects live. All names share this map, so a second object of the same name would replace
    // the first entry.
    std::map<std::string, std::function<DWORD&()>> ids;

    explicit IdProject(const std::map<std::string, int>& initial = {})
    {
        AddStation("ST1", 2, {{"B1", {"A", "B", "C"}}, {"B2", {"D", "E"}}});
        AddStation("ST2", 4, {{"B3", {"F"}}});
        for (const char* name : {"M1", "M2"})
        {
            auto* message = new CErrorMessage();
            // Text 0 is the name by which the tree shows and finds the message.
            message->SetText(0, name);
            messages.Add(message);
            ids[name] = [message]() -> DWORD& { return message->m_variableId; };
        }
        auto* server = new SysDescription();
        server->SetName("SRV");
        servers.Add(server);
        ids["SRV"] = [server]() -> DWORD& { return server->m_databaseId; };
        // Modules and groups are of one class and differ by their kind and by the map that holds
        // them.
        auto* module = new CTypeObject("MOD", CTypeObject::kMath, 0);
        modules.SetAt("MOD", module);
        ids["MOD"] = [module]() -> DWORD& { return module->m_nId; };
        auto* group = new CTypeObject("GRP", CTypeObject::kGroup, 0);
        groups.SetAt("GRP", group);
        ids["GRP"] = [group]() -> DWORD& { return group->m_nId; };
        // Runs last, when every name is registered; an unknown name makes at() throw.
        for (const auto& [name, id] : initial)
            ids.at(name)() = static_cast<DWORD>(id);
    }

    // Deletes the entries of the five containers only; blocks and variables hang below their
    // station and are not deleted here.
    ~IdProject()
    {
        for (CObArray* array : {&stations, &messages, &servers})
            for (int i = 0; i < array->GetSize(); ++i)
                delete array->GetAt(i);
        for (CMapStringToOb* map : {&modules, &groups})
        {
            POSITION pos = map->GetStartPosition();
            while (pos != nullptr)
            {
                CString key;
                CObject* value = nullptr;
                // Moves pos on before the value is deleted, so the walk does not need the deleted
                // object. The entry stays in the map, which is itself destroyed right after.
                map->GetNextAssoc(pos, key, value);
                delete value;
            }
        }
    }

    // A copy would delete the same objects a second time, and its ids would still refer to the
    // original's objects.
    IdProject(const IdProject&) = delete;
    IdProject& operator=(const IdProject&) = delete;

    // Builds from the top down: a block is constructed with its station and a variable with its
    // block, and each is then added to the array of the object above it. The order given here is
    // the order of the nodes.
    void AddStation(const char* name, int serverKind,
                    const std::vector<std::pair<const char*, std::vector<const char*>>>& blocks)
    {
        auto* station = new CStation();
        station->StationName = name;
        // The kind decides the image in the tree: 2 leads to image 8, 4 to image 2.
        station->GetDescription()->SetKind(serverKind);
        ids[name] = [station]() -> DWORD& { return station->m_databaseId; };
        for (const auto& [blockName, variables] : blocks)
        {
            auto* block = new CDbs(station);
            block->BufferName = blockName;
            station->GetDbsArray().Add(block);
            ids[blockName] = [block]() -> DWORD& { return block->m_databaseId; };
            for (const char* variableName : variables)
            {
                auto* variable = new CPMakerConf(block);
                variable->SetText(0, variableName);
                block->GetVariableArray().Add(variable);
                ids[variableName] = [variable]() -> DWORD& { return variable->PMakerID; };
            }
        }
        stations.Add(station);
    }

    // Returns the addresses of the members, so the project has to outlive a tree built from them.
    IDProjectLists Lists() { return {&stations, &messages, &servers, &modules, &groups}; }
};

} // namespace korvo::test
