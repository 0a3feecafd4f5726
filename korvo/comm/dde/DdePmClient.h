// CDdePmClient: the client of a station whose server is a DDE server: one item per distinct
// DDE item name among its variables (a variable without one is its own item).
#pragma once

#include "korvo/comm/dde/DdeClient.h"

class CPMaker;

class CDdePmClient : public CDdeClient
{
    DECLARE_DYNAMIC(CDdePmClient)
public:
    // The run start makes one per description of the DDE kind whose data blocks have
    // variables; it connects at once.
    explicit CDdePmClient(SysDescription* description);

    // Binds a variable to the item of its DDE item name (made when new); the variable shows the
    // failure quality until data arrives.
    void AddVariable(CPMaker* variable);
};
