// A second program with a small project, serving its process variables through the program's
// own server ("Korvo", "Parameter") and running its cycle every few milliseconds, for the tests
// of conversations between two programs. The cycle's time stays at 1700000000, so records carry
// known times. It serves until it is ended.
//   korvo_dde_pmserver
#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/dde/DdePmServer.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"

#include "tests/korvo/comm/BlockVariables.h"

#include "platform/base/MessageQueue.h"

namespace
{
class Project : public DdeEnvironment, public korvo::test::BlockStation
{
public:
    CPMaker* FindVariable(const char* name) override { return Find(name); }
};
} // namespace

int main()
{
    SetCurrentCycleTime(1700000000);
    Project project;
    CSeam<DdeEnvironment>::CScoped installed(&project);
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
