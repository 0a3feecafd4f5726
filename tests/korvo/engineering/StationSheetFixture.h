// What the station sheet's tests share: a project document (stations, removed variables and the
// database switches) installed as the sheet's link, and a sheet whose user is scripted: the
// names it types, its answers to the questions, and a record of the messages, beeps and tree
// notifications.
#pragma once

#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetLink.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/ServerList.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvo::test
{
class FakeDocument : public StationSheetLink
{
public:
    ~FakeDocument() override
    {
        for (int i = 0; i < stations.GetSize(); ++i)
            delete stations.GetAt(i);
        for (int i = 0; i < removed.GetSize(); ++i)
            delete removed.GetAt(i);
    }
    const CObArray* GetDocumentStations() override { return &stations; }
    const CObArray* GetDocumentRemovedVariables() override { return &removed; }
    const CServerList* GetKnownDescriptions() override { return &servers; }
    const CStringArray* GetDocumentComputers() override { return &computers; }
    const CStringArray* GetArchiveTableNames() override { return &archiveTables; }
    BOOL HasArchiveDatabaseSettings() override { return archiveDatabase; }
    BOOL IsDatabaseLinked() override { return linked; }
    BOOL IsTagLockMissing() override { return tagLockMissing; }
    void FindObjects(int kind, int mode, const CString& name) override
    {
        searches.push_back(std::to_string(kind) + "," + std::to_string(mode) + "," + name.GetString());
    }
    void FindNextObject() override { searches.push_back("next"); }
    void UnmarkFoundObjects() override { ++unmarks; }

    static CStation* MakeStationNamed(const char* name)
    {
        auto* station = new CStation;
        station->StationName = name;
        return station;
    }

    // Everything the document holds, as stored bytes (stations and removed variables).
    Bytes Snapshot()
    {
        Bytes all;
        for (int i = 0; i < stations.GetSize(); ++i)
        {
            const Bytes one = StoredBytes(*static_cast<CStation*>(stations.GetAt(i)));
            all.insert(all.end(), one.begin(), one.end());
        }
        for (int i = 0; i < removed.GetSize(); ++i)
        {
            auto* variable = static_cast<CPMakerConf*>(removed.GetAt(i));
            const Bytes one = StoredBytes(*variable);
            all.insert(all.end(), one.begin(), one.end());
            all.push_back(static_cast<unsigned char>(variable->m_deleted));
            all.push_back(static_cast<unsigned char>(variable->m_knownToDatabase));
        }
        return all;
    }

    CObArray stations;
    CObArray removed;
    // The program's communication-system descriptions.
    CServerList servers;
    CStringArray computers;
    CStringArray archiveTables;
    BOOL archiveDatabase = FALSE;
    BOOL linked = FALSE;
    BOOL tagLockMissing = FALSE;
    std::vector<std::string> searches;
    int unmarks = 0;
};

// Installs a link for the scope and puts the one before back.
using LinkScope = CSeam<StationSheetLink>::CScoped;

class ScriptedSheet : public CStationSheet
{
public:
    ScriptedSheet() : CStationSheet(nullptr, nullptr) {}
    ~ScriptedSheet() override { DeleteLists(); }

    // Each name typed in turn; nullopt cancels. Without a name left the dialog is cancelled.
    std::deque<std::optional<std::string>> names;
    // The name shown in each dialog.
    std::vector<std::string> shown;
    // Answers to yes/no questions by message (yes when not given).
    std::map<UINT, int> answers;
    std::vector<UINT> messages;
    std::vector<std::string> arguments;
    std::vector<std::pair<int, LPARAM>> notifications;
    int beeps = 0;

    BOOL AskName(CString& name) override
    {
        shown.emplace_back(name.GetString());
        if (names.empty())
            return FALSE;
        std::optional<std::string> typed = names.front();
        names.pop_front();
        if (!typed)
            return FALSE;
        name = typed->c_str();
        return !name.IsEmpty();
    }
    int ShowMessage(UINT stringId, UINT type, const char* argument) override
    {
        messages.push_back(stringId);
        arguments.emplace_back(argument ? argument : "");
        if ((type & MB_TYPEMASK) != MB_YESNO)
            return IDOK;
        const auto it = answers.find(stringId);
        return it == answers.end() ? IDYES : it->second;
    }
    void Beep() override { ++beeps; }
    void NotifyTree(int code, LPARAM parameter) override
    {
        notifications.emplace_back(code, parameter);
        if (tree)
            tree->SendMessage(WM_COMMAND, MAKEWPARAM(kTreeNotifyId, code), parameter);
        else
            CStationSheet::NotifyTree(code, parameter);
    }
    // A tree of the test's own that hears the notifications (the panel's passes them on).
    CWnd* tree = nullptr;

    CStation* Station(const char* name) const
    {
        for (int i = 1; i < m_stations.GetSize(); ++i)
            if (GetStation(i)->StationName == name)
                return GetStation(i);
        return nullptr;
    }
    CPMakerConf* Variable(const char* name) const
    {
        for (int s = 1; s < m_stations.GetSize(); ++s)
            for (int b = 0; b < GetStation(s)->GetDbsCount(); ++b)
            {
                CDbs* dbs = GetStation(s)->GetDbs(b);
                for (int v = 0; v < dbs->GetVariableCount(); ++v)
                    if (std::string(dbs->GetVariable(v)->GetNameText()) == name)
                        return dbs->GetVariable(v);
            }
        return nullptr;
    }
    std::vector<std::string> StationNames() const
    {
        std::vector<std::string> out;
        for (int i = 1; i < m_stations.GetSize(); ++i)
            out.emplace_back(GetStation(i)->StationName.GetString());
        return out;
    }
    static std::vector<std::string> VariableNames(const CDbs* dbs)
    {
        std::vector<std::string> out;
        for (int v = 0; v < dbs->GetVariableCount(); ++v)
            out.emplace_back(dbs->GetVariable(v)->GetNameText());
        return out;
    }
};

// Builders of the document's objects.
inline CStation* MakeStation(const char* name, int kind, const char* serverName)
{
    auto* station = new CStation;
    station->StationName = name;
    auto* description = new SysDescription(kind);
    description->SetKind(kind);
    if (serverName)
        description->SetName(serverName);
    station->SetDescription(description);
    return station;
}

inline CDbs* MakeDbs(CStation* station, const char* name, WORD size)
{
    auto* dbs = new CDbs(station);
    dbs->BufferName = name;
    dbs->BufferSize = size;
    station->AddDbs(dbs);
    return dbs;
}

inline CPMakerConf* MakeVariable(CDbs* dbs, const char* name, BYTE type, WORD offset, BYTE bit = 0,
                                 DWORD id = 0)
{
    auto* variable = new CPMaker(dbs);
    variable->SetText(kPMakerName, name);
    variable->PMakerType = type;
    variable->Offset = offset;
    variable->Flags.PropBit = bit;
    variable->PMakerID = id;
    dbs->AddVariable(variable);
    return variable;
}

// A plant of two stations: "Boiler" on a block server (PLC1) with block DB1 (16 bytes: Temp,
// Level, Pump) and DB2 (empty), and "Memory" on the process memory with block M1 (Setpoint).
inline void MakePlant(FakeDocument& document)
{
    CStation* boiler = MakeStation("Boiler", SysDescription::kBlockServer, "PLC1");
    CDbs* db1 = MakeDbs(boiler, "DB1", 16);
    MakeVariable(db1, "Temp", 4, 0, 0, 101);
    MakeVariable(db1, "Level", 2, 4, 0, 102);
    MakeVariable(db1, "Pump", 0, 6, 3, 103);
    MakeDbs(boiler, "DB2", 0);
    CStation* memory = MakeStation("Memory", SysDescription::kProcessMemory, nullptr);
    CDbs* m1 = MakeDbs(memory, "M1", 0);
    CPMakerConf* setpoint = MakeVariable(m1, "Setpoint", 129, 0, 0, 104);
    setpoint->SetText(kHiName, "Temp");
    setpoint->SetText(kValidPMakerName, "Temp");
    document.stations.Add(boiler);
    document.stations.Add(memory);
}
} // namespace korvo::test
