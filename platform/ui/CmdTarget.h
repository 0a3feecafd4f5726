// CCmdTarget and the message maps: each class that handles messages or commands lists them
// in its own map (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP) and chains to its base class's
// map; windows look up window messages there, and commands (WM_COMMAND with a command id and
// a notification code) are routed from target to target through OnCmdMsg. The window
// message entries (ON_WM_PAINT, ...) are in Wnd.h.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Rect.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WinUser.h"

class CCmdTarget;

// OnCmdMsg codes besides the controls' notification codes.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Filled by OnCmdMsg instead of calling a handler: who would handle the command.
struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget;
};

// What an entry's handler is called with, and where it leaves the message's result.
struct AFX_MSGCALL
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;
    int nCode;
    void* pExtra;
    LRESULT result;
};

// Calls the member function of an entry; FALSE means it did not handle the message (an
// extended command handler that declined, an update handler that continued routing).
using AFX_MSGHANDLER = BOOL (*)(CCmdTarget* target, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage; // the window message; WM_COMMAND for command, control and update entries
    int nCode;     // CN_COMMAND, CN_UPDATE_COMMAND_UI or a notification code (WM_COMMAND)
    UINT nID;      // first and last command or control id (WM_COMMAND)
    UINT nLastID;
    const UINT* pRegisteredMessage; // ON_REGISTERED_MESSAGE: the variable holding the number
    AFX_MSGHANDLER pfn;             // null ends a map
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The first entry of one map for a window message (not WM_COMMAND), or null.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT message);
// Whether the map or one of its bases has an entry for the window message.
BOOL AfxMessageMapsHaveEntry(const AFX_MSGMAP* map, UINT message);

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Looks for a handler of the command (nCode CN_COMMAND or a control notification) or its
    // update handler (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) in this object's maps, most
    // derived first. With handlerInfo nothing is called: it tells who would handle it.
    // Classes that route further (frames to their view, documents, the application) override
    // it and ask the others in turn.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo);

    // The wait cursor for the whole program, counted.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---- Declaring and defining a map ----

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                        \
    {                                                                                                        \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                          \
    {                                                                                                        \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass [[maybe_unused]] = baseClass;                                                     \
        static const AFX_MSGMAP_ENTRY kMessageEntries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    {                                                                                                        \
        0, 0, 0, 0, nullptr, nullptr                                                                         \
    }                                                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP kMessageMap = {&TheBaseClass::GetThisMessageMap, &kMessageEntries[0]};           \
    return &kMessageMap;                                                                                     \
    }

// The handler of an entry: a function that turns the call into the member's arguments. The
// member is named without its class, as it is declared in ThisClass or one of its bases.
#define KORVO_MSG_HANDLER(...)                                                                               \
    [](CCmdTarget* korvoTarget, AFX_MSGCALL& call) -> BOOL {                                                 \
        [[maybe_unused]] ThisClass* self = static_cast<ThisClass*>(korvoTarget);                             \
        __VA_ARGS__                                                                                          \
    }

// ---- Commands ----

// void memberFxn()
#define ON_COMMAND(id, memberFxn)                                                                            \
    {                                                                                                        \
        WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,                       \
            KORVO_MSG_HANDLER(self->memberFxn(); return TRUE;)                                               \
    }                                                                                                        \
    ,

// void memberFxn(UINT nID)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                              \
    {                                                                                                        \
        WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,                   \
            KORVO_MSG_HANDLER(self->memberFxn(call.nID); return TRUE;)                                       \
    }                                                                                                        \
    ,

// BOOL memberFxn(UINT nID): FALSE passes the command on to the next handler.
#define ON_COMMAND_EX(id, memberFxn)                                                                         \
    {                                                                                                        \
        WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,                       \
            KORVO_MSG_HANDLER(return self->memberFxn(call.nID) ? TRUE : FALSE;)                              \
    }                                                                                                        \
    ,

#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                           \
    {                                                                                                        \
        WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,                   \
            KORVO_MSG_HANDLER(return self->memberFxn(call.nID) ? TRUE : FALSE;)                              \
    }                                                                                                        \
    ,

// void memberFxn(CCmdUI* pCmdUI)
#define ON_UPDATE_COMMAND_UI(id, memberFxn) ON_UPDATE_COMMAND_UI_RANGE(id, id, memberFxn)

#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                    \
    {                                                                                                        \
        WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,         \
            KORVO_MSG_HANDLER(auto* korvoUi = static_cast<CCmdUI*>(call.pExtra);                             \
                              korvoUi->m_bContinueRouting = FALSE; self->memberFxn(korvoUi);                 \
                              return korvoUi->m_bContinueRouting ? FALSE : TRUE;)                            \
    }                                                                                                        \
    ,

// A control's notification (WM_COMMAND with the code in the high word): void memberFxn()
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                               \
    {                                                                                                        \
        WM_COMMAND, static_cast<int>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), nullptr,    \
            KORVO_MSG_HANDLER(self->memberFxn(); return TRUE;)                                               \
    }                                                                                                        \
    ,

// void memberFxn(UINT nID)
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                                 \
    {                                                                                                        \
        WM_COMMAND, static_cast<int>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast),         \
            nullptr, KORVO_MSG_HANDLER(self->memberFxn(call.nID); return TRUE;)                              \
    }                                                                                                        \
    ,

// ---- Any message ----

// LRESULT memberFxn(WPARAM wParam, LPARAM lParam)
#define ON_MESSAGE(message, memberFxn)                                                                       \
    {                                                                                                        \
        static_cast<UINT>(message), 0, 0, 0, nullptr,                                                        \
            KORVO_MSG_HANDLER(call.result = self->memberFxn(call.wParam, call.lParam); return TRUE;)         \
    }                                                                                                        \
    ,

// The number is read from the variable when messages arrive, so it may be registered (with
// RegisterWindowMessage) while static objects are made.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                                   \
    {                                                                                                        \
        0, 0, 0, 0, &(nMessageVariable),                                                                     \
            KORVO_MSG_HANDLER(call.result = self->memberFxn(call.wParam, call.lParam); return TRUE;)         \
    }                                                                                                        \
    ,
