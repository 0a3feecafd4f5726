// The OPC test peers' server: the small project and its run cycle.
#include "tests/korvo/comm/opc/peers/PeerOpcServer.h"

#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/comm/opc/OpcServerEnvironment.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/util/LanguageLibrary.h"

#include "tests/korvo/comm/BlockVariables.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Sync.h"

#include <chrono>
#include <vector>

namespace
{
// Is the handler's environment and the station in one object, so that a lookup by name and the
// list of names both reach the block into which ServePeerOpcProject adds its variables.
class Project : public OpcServerEnvironment, public korvo::test::BlockStation
{
public:
    BOOL IsProjectLoaded() override { return TRUE; }
    BOOL IsRunning() override { return TRUE; }
    CPMaker* FindVariable(const char* name) override { return Find(name); }
    BOOL ListVariableNames(std::vector<CString>& names) override
    {
        korvo::test::ListBlockVariableNames(*m_block, names);
        return TRUE;
    }
    CMutex& GetVariableListMutex() override { return m_mutex; }

private:
    CMutex m_mutex;
};

} // namespace

int ServePeerOpcProject(const std::function<void()>& onStarted)
{
    SetCurrentCycleTime(1700000000);
    CLanguageLibrary language;
    int index = 0;
    language.LoadLanguageLibrary("ENGLISH", &index);
    Project project;
    // Declared after project and outside the handler's block: the handler is destroyed first, then
    // the installation ends, and only then does the project go.
    CSeam<OpcServerEnvironment>::CScoped installed(&project);
    CPMaker* level = project.Add("Level", kValueLong);
    level->MinEngineer = LongOrFloat::FromLong(0);
    level->MaxEngineer = LongOrFloat::FromLong(100);
    level->WriteLong(42);
    project.Add("Flow", kValueFloat)->WriteFloat(2.5f);
    CPMaker* name = project.Add("Name", kValueText);
    name->WriteText("Tank");
    name->Flags.Readonly = 1;
    int result = 0;
    {
        COpcSHandler handler;
        if (FAILED(handler.StartServer()))
            return 2;
        // Called before the first pass of the loop, so the callback must return for the cycle to
        // start.
        onStarted();
        handler.BindItems();
        const auto started = std::chrono::steady_clock::now();
        auto lastSeen = started;
        bool served = false;
        for (;;)
        {
            // Waits at most 10 ms but wakes early for a message, so a cycle can follow sooner than
            // that.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            {} // calls run inside PeekMessage
            handler.UpdateItems();
            const auto now = std::chrono::steady_clock::now();
            if (handler.GetLiveServerObjectCount() > 0)
            {
                // Once set, served stays set and the 20 s limit no longer applies. Each pass with
                // a live server object moves lastSeen: with the last one seen at 3.0 s the loop
                // ends on the first pass after 3.5 s, and a client that comes back before then
                // starts the half second anew.
                served = true;
                lastSeen = now;
            }
            else if (served && now - lastSeen > std::chrono::milliseconds(500))
                break;
            else if (!served && now - started > std::chrono::seconds(20))
            {
                result = 1;
                break;
            }
        }
        handler.UnbindItems();
        handler.ProcessWrites();
        handler.StopServer();
    }
    return result;
}
