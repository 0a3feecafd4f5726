// The repository target's embedded database and the project its seeds are made from.
#include "fuzz/RepositorySupport.h"

#include "fuzz/FuzzSupport.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfDatabase.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"

namespace korvo::fuzz
{
namespace
{
// PrepareRepository sets this in host form and RepositoryFile reads it. Before that call it is
// empty and RepositoryFile would give "/confdb.db", a path at the root.
std::string g_folder;

// The first project listed, at its last listed version, with every lock; none listed: Cancel.
class Answers : public ProjectDatabaseDialogs
{
public:
    int ChooseVersion(CConfDatabase& gateway) override
    {
        if (gateway.projects.GetSize() == 0)
            return IDCANCEL;
        const CAllProjectProp* project = gateway.projects[0];
        gateway.projectId = gateway.writeProjectId = project->projectId;
        // The index is the size less one, so of three versions the entry at index 2 is taken. A
        // project listed without versions gets version 1 instead of an index of -1.
        gateway.versionId = project->versions.GetSize() > 0
                                ? project->versions[project->versions.GetSize() - 1]->versionId
                                : 1;
        gateway.rights = 0x1F;
        gateway.lockedByOthers = FALSE;
        return IDOK;
    }
    int AskNewVersion(CConfDatabase& gateway) override
    {
        gateway.versionComment = "next";
        return IDOK;
    }
    int AskNewProject(CConfDatabase& gateway) override
    {
        gateway.newProjectName = "PLANT";
        gateway.projectComment = "a plant";
        return IDOK;
    }
};
// The seam is given this object's address, so it has static lifetime and outlasts every document
// that asks it.
Answers g_answers;

// The variable is created for the block it is then added to, and nothing here deletes it. The
// pointer returned lets the caller set more on it, as AddPlant does with the upper value of FLOW.
CPMakerConf* AddVariable(CDbs& block, const char* name, int valueType, const char* comment)
{
    auto* variable = new CPMakerConf(&block);
    variable->SetText(kPMakerName, name);
    variable->SetText(kTextComment, comment);
    variable->ChangeValueType(valueType);
    variable->MakeConsistent();
    block.AddVariable(variable);
    return variable;
}

// Fills the content directly rather than through the document's commands, so the variable list has
// to be rebuilt once the stations, blocks and variables are in place.
void AddPlant(CKorvolibDoc& doc)
{
    CProjectContent& c = doc.Content();
    auto* station = new CStation;
    station->StationName = "ST1";
    // The same name that PrepareRepository gives this computer; change the two together.
    station->CompHome.Add("STATION-A");
    auto* description = new SysDescription;
    description->SetKind(SysDescription::kBlockServer);
    description->SetName("VALDEX");
    station->SetDescription(description);
    auto* block = new CDbs;
    block->BufferName = "B1";
    block->BufferSize = 16;
    station->AddDbs(block);
    AddVariable(*block, "LEVEL", kValueLong, "level of the tank");
    CPMakerConf* flow = AddVariable(*block, "FLOW", kValueFloat, "flow");
    flow->Hi.SetFloat(90.5f);
    AddVariable(*block, "STATE", kValueText, "");
    // This block gets no variables and no size of its own, so the saved project also holds an
    // empty block.
    auto* second = new CDbs;
    second->BufferName = "B2";
    station->AddDbs(second);
    c.m_stations.Add(station);

    auto* event = new CErrorMessage;
    event->SetText(CErrorMessage::kTextKey, "HIGH");
    event->SetText(CErrorMessage::kTextMessage, "level high");
    event->SetText(CErrorMessage::kTextName, "LEVEL");
    c.m_events.Add(event);

    auto* math = new CConfMathObject;
    math->m_strName = "Control";
    math->m_strText = "LEVEL = LEVEL + 1;";
    c.m_registryM.SetAt("Control", math);
    auto* tag = new CTypeObject("LEVEL", CTypeObject::kTag, 1);
    c.m_registryT.SetAt("LEVEL", tag);
    auto* group = new CConfGroup;
    group->m_strName = "G";
    // The group holds the very objects entered in the two registries above, not copies of them.
    group->m_members.Add(tag);
    group->m_members.Add(math);
    c.m_registryG.SetAt("G", group);
    c.RebuildVariableList();
}
} // namespace

void PrepareRepository(const std::string& folder)
{
    g_folder = folder;
    SetEmbeddedConfFolder(SystemPath(folder));
    ConfCachedConnect().Empty();
    ConfPasswordPart().Empty();
    // The open works are told apart by the computer's name.
    HKEY key = nullptr;
    const char name[] = "STATION-A";
    if (RegCreateKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                     &key) != ERROR_SUCCESS)
        Broken("the computer's name could not be set");
    // The size counts the terminating null, as REG_SZ data should: 10 bytes for the nine
    // characters.
    RegSetValueEx(key, "ComputerName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
    RegCloseKey(key);
    CSeam<ProjectDatabaseDialogs>::Install(&g_answers);
}

std::string RepositoryFile()
{
    return g_folder + "/confdb.db";
}

bool SaveRepositoryProject()
{
    CKorvolibDoc doc;
    doc.OnNewDocument();
    AddPlant(doc);
    // The work is closed only if the project was created. The result is kept in a variable so that
    // the cached connect string is emptied after a failure too.
    const bool saved = doc.OnNewDatabaseProject() && doc.CloseDatabaseWork();
    ConfCachedConnect().Empty();
    return saved;
}
} // namespace korvo::fuzz
