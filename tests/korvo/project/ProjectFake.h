// A stand-in for the project document in the tests of the project's companion files: it owns
// stations and server descriptions, keeps the paths and flags the files read and set, and
// counts the calls back. Also small builders of a process model.
#pragma once

#include "korvo/project/DataFile.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/SystemDescriptionFile.h"

namespace korvo::test
{
class ProjectFake : public SystemFileDocument, public DataFileDocument
{
public:
    ProjectFake() = default;
    ProjectFake(const ProjectFake&) = delete;
    ProjectFake& operator=(const ProjectFake&) = delete;
    ~ProjectFake() override
    {
        DeleteArrayObjects(stations);
        DeleteArrayObjects(servers);
    }

    CObArray& GetStationArray() override { return stations; }
    CObArray& GetServerDescriptionArray() override { return servers; }
    CString GetSystemFilePath() const override { return systemPath; }
    void SetSystemFilePath(const CString& path) override { systemPath = path; }
    BOOL IsConfigurationForm() const override { return configurationForm; }
    void SetConfigurationForm(BOOL set) override { configurationForm = set; }
    void RebuildPMakerList() override { ++rebuilds; }

    CString GetDataFilePath() const override { return dataPath; }
    void SetDataFilePath(const CString& path) override { dataPath = path; }
    void OnDataFileLoaded() override { ++dataLoads; }
    void OnDataFileSaved() override { ++dataSaves; }

    // A station with one data block, to which variables are added.
    CDbs* AddStation(const char* name, const char* blockName)
    {
        auto* station = new CStation;
        station->StationName = name;
        auto* block = new CDbs;
        block->BufferName = blockName;
        station->AddDbs(block);
        stations.Add(station);
        return block;
    }
    static CPMaker* AddVariable(CDbs& block, const char* name, int valueType, BOOL sendToSys)
    {
        auto* variable = new CPMaker;
        variable->PMakerType = kTypeInternal;
        variable->Flags.ConstType = static_cast<BYTE>(valueType);
        variable->Flags.SendToSys = sendToSys ? 1 : 0;
        variable->SetText(kPMakerName, name);
        block.AddVariable(variable);
        return variable;
    }
    CStation* Station(int index) const { return static_cast<CStation*>(stations.GetAt(index)); }

    CObArray stations;
    CObArray servers;
    CString systemPath;
    BOOL configurationForm = FALSE;
    int rebuilds = 0;
    CString dataPath;
    int dataLoads = 0;
    int dataSaves = 0;
};
} // namespace korvo::test
