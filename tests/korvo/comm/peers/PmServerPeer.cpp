// A second program with a small project, serving its process variables through the program's
// own server ("Korvo", "Parameter") and running its cycle every few milliseconds, for the tests
// of conversations between two programs. The cycle's time stays at 1700000000, so records carry
// known times. It serves until it is ended.
//   korvo_dde_pmserver
#include "korvo/comm/DdeEnvironment.h"
#include "korvo/comm/DdePartner.h"
#include "korvo/comm/DdePmServer.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"

#include "platform/base/MessageQueue.h"

#include <strings.h>

namespace
{
class Project : public DdeEnvironment
{
public:
    Project()
    {
        m_block = new CDbs(&m_station);
        m_station.AddDbs(m_block);
    }
    CPMaker* Add(const char* name, int type)
    {
        auto* variable = new CPMaker(m_block);
        variable->SetText(kPMakerName, name);
        variable->Flags.ConstType = static_cast<BYTE>(type);
        m_block->AddVariable(variable);
        return variable;
    }
    CPMaker* FindVariable(const char* name) override
    {
        for (int i = 0; i < m_block->GetVariableCount(); ++i)
        {
            auto* variable = static_cast<CPMaker*>(m_block->GetVariable(i));
            if (strcasecmp(variable->GetNameText(), name) == 0)
                return variable;
        }
        return nullptr;
    }

private:
    CStation m_station;
    CDbs* m_block;
};
} // namespace

int main()
{
    SetCurrentCycleTime(1700000000);
    Project project;
    SetDdeEnvironment(&project);
    project.Add("Temp", kValueLong)->WriteLong(25);
    project.Add("Flow", kValueFloat)->WriteFloat(12.5f);
    project.Add("State", kValueText)->WriteText("auf");
    CDdePmServer server(CDdePmServer::kServiceName, CDdePmServer::kTopicName);
    SetDdeServer(&server);
    for (;;)
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {}
        server.UpdateItems();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}
