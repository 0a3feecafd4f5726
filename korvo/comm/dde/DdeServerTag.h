// CDdeServerTag: an item of the server of process variables: the variable it stands for, the
// value and state it last advised, how many advise links it has (none for an item that only
// took a poke), and a poked value waiting for the next run cycle with the peer that poked it.
#pragma once

#include "korvo/comm/dde/DdeTag.h"

#include "platform/base/String.h"

class CPMaker;
class CDdePmServer;

class CDdeServerTag : public CDdeTag
{
    DECLARE_DYNAMIC(CDdeServerTag)
public:
    static constexpr BYTE kPokePending = 0x02;
    static constexpr BYTE kAdvised = 0x04;
    // Advised value states.
    static constexpr BYTE kStateGood = 0;
    static constexpr BYTE kStateHeld = 1;
    static constexpr BYTE kStateBad = 2;

    CDdeServerTag(CDdePmServer* server, HSZ item, CPMaker* variable);

    // Applies a waiting poke to the variable (and records it in the log of other programs'
    // writes), then posts the item to its links when its value or state changed, or a link is
    // new.
    void Update() override;

    CPMaker* m_pVariable = nullptr;
    DWORD m_lastValue = 0;
    CString m_lastText;
    LONG m_adviseCount = 0;
    BYTE m_lastState = kStateGood;
    BYTE m_flags = 0;
    DWORD m_pendingValue = 0;
    CString m_pendingText;
    LONG m_pokeTime = -1;
    WORD m_pokedQuality = 0;
    CString m_pokePeer;

private:
    CDdePmServer* m_pServer;
};
