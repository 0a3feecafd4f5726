// A stand-in for the project behind the assignment dialog: it owns a registry, stations,
// pages and event definitions as the document does, and records what a per-computer write was
// given instead of writing it. Also the dialog with its questions answered from a list.
#pragma once

#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "korvo/repository/ConfAssignDlg.h"
#include "korvo/repository/ConfAssignProject.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/OnePage.h"

#include "platform/ui/MessageBox.h"

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvo::test
{
// Keeps a whole project in memory so that the dialog can be driven without files. The builders
// fill name-keyed maps and plain arrays, the overrides hand these out by reference so that the
// dialog works on the containers themselves, and each WriteSelection call ends up as one entry in
// written for a test to compare. Type objects are freed by ClearTypeObjects, everything else the
// builders make by the destructor. Copying is deleted because two copies would free the same
// pointers.
class ConfAssignFake : public ConfAssignProject
{
public:
    ConfAssignFake() = default;
    ConfAssignFake(const ConfAssignFake&) = delete;
    ConfAssignFake& operator=(const ConfAssignFake&) = delete;
    ~ConfAssignFake() override
    {
        ClearTypeObjects();
        // CObArray does not delete what its pointers refer to, so the elements are freed by hand.
        // Maps and bins are absent because ClearTypeObjects has just emptied them; computerIds is
        // absent because it carries numbers cast to pointers, such as 4 for PC1, which must not be
        // deleted.
        for (CObArray* array : {&applications, &entries, &stations, &pages, &events})
        {
            for (int i = 0; i < array->GetSize(); ++i)
                delete array->GetAt(i);
            array->RemoveAll();
        }
    }

    CMapStringToOb& Registry(BYTE type) override
    {
        switch (type)
        {
        case 'G':
            return groups;
        case 'T':
            return tags;
        case 'E':
            return eventNames;
        case 'M':
            return maths;
        default:
            // Every letter without a case of its own lands here, including the 'S' that the tests
            // use for pages.
            return screens;
        }
    }
    CObArray& GroupBin() override { return groupBin; }
    CObArray& MathBin() override { return mathBin; }
    CStringArray& ComputerNames() override { return computers; }
    CMapStringToPtr& ComputerIds() override { return computerIds; }
    CObArray& Applications() override { return applications; }
    CObArray& Entries() override { return entries; }
    void ClearTypeObjects() override
    {
        // One object may be reachable twice, for instance from a map and from a bin. The set keeps
        // each address once, so that the deletion at the end frees it once; a null among them is
        // harmless to delete.
        std::set<CObject*> owned;
        for (CMapStringToOb* map : {&groups, &tags, &eventNames, &maths, &screens})
        {
            // An empty map gives a null position and the loop is skipped. GetNextAssoc moves the
            // position on and sets it to null after the last pair.
            POSITION position = map->GetStartPosition();
            while (position)
            {
                CString key;
                CObject* value = nullptr;
                map->GetNextAssoc(position, key, value);
                owned.insert(value);
            }
            map->RemoveAll();
        }
        for (CObArray* bin : {&groupBin, &mathBin})
        {
            for (int i = 0; i < bin->GetSize(); ++i)
                owned.insert(bin->GetAt(i));
            bin->RemoveAll();
        }
        // Entries are not touched here, so the pointers in their m_objects refer to freed objects
        // afterwards and must not be followed.
        for (CObject* object : owned)
            delete object;
    }
    CObArray& Stations() override { return stations; }
    const CObArray& Pages() override { return pages; }
    const CObArray& Events() override { return events; }
    CString ScriptText() override { return scriptText; }
    BOOL IsFromDatabase() override { return fromDatabase; }
    // Null until a test assigns a gateway; the fake keeps ownership.
    CConfDatabase* Gateway() override { return gateway.get(); }
    CString PathName() override { return pathName; }

    // What one write was given, by name.
    struct Written
    {
        std::string path;
        std::vector<std::string> pages;
        std::vector<std::string> events;
        std::string script;
        LONG computerId = 0;
        // Per station: its name, the description's kind, name and variants, the variables.
        struct Station
        {
            std::string name;
            int kind = 0;
            std::string server;
            int homes = 0;
            std::vector<std::string> variants; // "name|server|share|topic|computer|net"
            BYTE switchAuto = 0;
            std::vector<std::string> blocks;
            std::vector<const CPMakerConf*> variables; // valid while the write runs only
            std::vector<std::string> variableNames;
            std::vector<BYTE> types;
        };
        std::vector<Station> stations;
    };
    BOOL WriteSelection(ConfAssignSelection& selection, const CString& path) override
    {
        // Everything is copied into strings and numbers, because the record is read after the
        // write, when the selection and its stations may be gone.
        Written w;
        w.path = path.GetString();
        for (int i = 0; i < selection.pages.GetSize(); ++i)
            w.pages.push_back(static_cast<COnePage*>(selection.pages[i])->m_strName.GetString());
        for (int i = 0; i < selection.events.GetSize(); ++i)
            w.events.push_back(
                static_cast<CErrorMessage*>(selection.events[i])->GetText(CErrorMessage::kTextKey));
        w.script = selection.scriptText.GetString();
        w.computerId = selection.computerId;
        for (int s = 0; s < selection.stations.GetSize(); ++s)
        {
            auto* station = static_cast<CStation*>(selection.stations[s]);
            Written::Station ws;
            ws.name = station->StationName.GetString();
            SysDescription* d = station->GetDescription();
            ws.kind = d->GetKind();
            ws.server = d->GetName().GetString();
            ws.homes = station->CompHome.GetSize();
            ws.switchAuto = d->ServerSwitchAuto;
            for (int v = 0; v < d->GetVariantCount(); ++v)
            {
                // Each of the five texts is followed by a bar even when empty, so a field keeps
                // its place. The texts PC2, HALM.OPC_Korvo.1, two empty ones and PC2 with the net
                // flag set give "PC2|HALM.OPC_Korvo.1|||PC2|1".
                std::string text;
                for (auto which : {SysDescription::kVariantName, SysDescription::kVariantServer,
                                   SysDescription::kVariantShare, SysDescription::kVariantTopic,
                                   SysDescription::kVariantComputer})
                    text += std::string(d->GetVariantText(which, v).GetString()) + "|";
                text += d->GetVariantNet(v) ? "1" : "0";
                ws.variants.push_back(text);
            }
            for (int b = 0; b < station->GetDbsCount(); ++b)
            {
                CDbs* block = station->GetDbs(b);
                ws.blocks.push_back(block->BufferName.GetString());
                for (int v = 0; v < block->GetVariableCount(); ++v)
                {
                    // Names and types grow together across all blocks of the station, so equal
                    // indexes mean the same variable, but which block it came from is not kept.
                    ws.variableNames.push_back(block->GetVariable(v)->GetNameText());
                    ws.types.push_back(block->GetVariable(v)->PMakerType);
                }
            }
            w.stations.push_back(ws);
        }
        // Runs while the selection is still alive, for checks on fields the record lacks. The
        // record is already filled, so changes made by the callback do not reach it, and written
        // does not contain this write yet. An empty function must not be called, hence the test.
        if (onWrite)
            onWrite(selection);
        written.push_back(w);
        // The record is kept even when the result is FALSE, so written counts attempts, not
        // successes.
        return writeResult;
    }

    // ---- Builders ----
    CTypeObject* AddObject(BYTE type, const char* name, DWORD id = 0)
    {
        CTypeObject* object = type == 'G'   ? new CConfGroup
                              : type == 'M' ? static_cast<CTypeObject*>(new CConfMathObject)
                                            : new CTypeObject;
        object->m_strName = name;
        object->m_nType = type;
        object->m_nId = id;
        // A name must be new within its type: SetAt would replace the earlier pointer, and
        // ClearTypeObjects could no longer find that object. The same name under two types is
        // fine, as the maps are separate.
        Registry(type).SetAt(name, object);
        return object;
    }
    CConfGroup* AddGroup(const char* name, std::initializer_list<CTypeObject*> members, DWORD id = 0)
    {
        // The downcast holds because AddObject creates a CConfGroup for 'G'. Members must exist
        // beforehand, so nested groups are built from the innermost outwards.
        auto* group = static_cast<CConfGroup*>(AddObject('G', name, id));
        for (CTypeObject* member : members)
            group->m_members.Add(member);
        return group;
    }
    CDbsConfObject* AddEntry(const char* computer, const char* application,
                             std::initializer_list<CTypeObject*> objects)
    {
        auto* entry = new CDbsConfObject;
        entry->m_strComputer = computer;
        entry->m_strApplication = application;
        for (CTypeObject* object : objects)
            entry->m_objects.Add(object);
        entries.Add(entry);
        return entry;
    }
    CDbsAppConfProp* AddApplication(const char* name, const char* comment = "")
    {
        auto* application = new CDbsAppConfProp;
        application->m_strName = name;
        application->m_strComment = comment;
        applications.Add(application);
        return application;
    }
    CStation* AddStation(const char* name, std::initializer_list<const char*> homes, BYTE typeComm = 0)
    {
        auto* station = new CStation;
        station->StationName = name;
        station->TypeComm = typeComm;
        for (const char* home : homes)
            station->CompHome.Add(home);
        // Each station starts with one block, which AddVariable relies on when it takes GetDbs(0).
        auto* block = new CDbs;
        block->BufferName = "B";
        station->AddDbs(block);
        stations.Add(station);
        return station;
    }
    // The default identifier is nonzero because the dialog asks a question about a variable whose
    // PMakerID is 0. Variables added without an id all share 1.
    static CPMaker* AddVariable(CStation& station, const char* name, DWORD id = 1)
    {
        auto* variable = new CPMaker;
        variable->SetText(kPMakerName, name);
        variable->PMakerID = id;
        station.GetDbs(0)->AddVariable(variable);
        return variable;
    }

    CMapStringToOb groups, tags, eventNames, maths, screens;
    CObArray groupBin, mathBin;
    CStringArray computers;
    CMapStringToPtr computerIds;
    CObArray applications, entries, stations, pages, events;
    CString scriptText;
    BOOL fromDatabase = FALSE;
    std::unique_ptr<CConfDatabase> gateway;
    // The name has two dots on purpose of coverage: cut at the last one it leaves plant.v2, cut at
    // the first only plant.
    CString pathName = "\\projects\\plant.v2.KPR";
    std::vector<Written> written;
    std::function<void(ConfAssignSelection&)> onWrite;
    BOOL writeResult = TRUE;
};

// The dialog with the names it asks for taken from a list (an empty list cancels) and the
// folder chooser answered by the test.
class ConfAssignTestDlg : public CConfAssignDlg
{
public:
    using CConfAssignDlg::CConfAssignDlg;
    BOOL AskName(CString& text, UINT captionId, UINT promptId) override
    {
        // Recorded before the list is checked, so a cancelled question is counted too.
        asked.push_back(captionId);
        (void)promptId;
        // On cancel the caller's text stays as it was. An empty string in the list is an answer,
        // not a cancel.
        if (names.empty())
            return FALSE;
        text = names.front().c_str();
        names.pop_front();
        return TRUE;
    }
    BOOL ChooseFolder(CString& folder) override
    {
        // Unlike the names, the folder is not used up: it answers every call until the test
        // changes it, and an empty one means cancel.
        if (chosenFolder.empty())
            return FALSE;
        folder = chosenFolder.c_str();
        return TRUE;
    }
    std::deque<std::string> names;
    std::vector<UINT> asked;
    std::string chosenFolder;
};
} // namespace korvo::test
