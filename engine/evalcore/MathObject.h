// CMathObject: the base of every object of the script engine. It fixes the shared virtual
// interface (kind tests, arity tests, names and texts, tracing, debugger marks, plain-file
// reading and writing) and holds the message pump that the debugger turns between steps.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <cstddef>
#include <cstdio>
#include <vector>

class CArchive;
class CActionBase;
class CArgBase;
class CMathTreeBase;

// An item of a host's tree display; the engine only hands it back to the host.
using MathTreeItem = void*;

// Pumps the thread's message queue once until it is empty. The user-interface layer installs
// it; until then the engine's pump does nothing.
using MathMessagePump = void (*)();

class CMathObject : public CObject
{
    DECLARE_DYNCREATE(CMathObject)
public:
    CMathObject();
    CMathObject(const CMathObject& other);
    CMathObject& operator=(const CMathObject& other) = default;
    ~CMathObject() override;

    // Objects of the engine come and go by the thousand with every compilation (actions,
    // temporaries, constants): their blocks are kept for the next ones on the thread that
    // frees them, up to a bound, instead of going back to the C library each time.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    void Serialize(CArchive& ar) override;
    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;

    // Kind codes: 0 arguments, 1 other objects, 2 conditional operators, 3 the loop operator.
    virtual int GetType();
    virtual BOOL IsAction();
    virtual BOOL IsActive();
    virtual BOOL IsArg();
    virtual BOOL IsOper();
    virtual BOOL IsFcn();
    virtual BOOL IsOperSet();
    virtual BOOL IsArgSet();
    virtual BOOL HasChanged();
    virtual BOOL Is0ary();
    virtual BOOL Is1ary();
    virtual BOOL Is2ary();
    virtual BOOL IsNary();
    virtual BOOL IsArgOr0ary();
    virtual BOOL IsOnly2ary();
    virtual BOOL IsElse();
    virtual BOOL IsLPar();
    virtual BOOL IsRPar();
    virtual BOOL IsLBrace();
    virtual BOOL IsRBrace();
    virtual BOOL IsLBracket();
    virtual BOOL IsRBracket();
    virtual BOOL IsSemicol();
    virtual BOOL IsLA();
    virtual BOOL IsRB();
    virtual BOOL IsLUB();
    virtual const char* GetName();
    virtual const char* GetTypeText();
    virtual CString GetValueText();
    virtual void GetValueText(CString& out);
    virtual void AppendName(CString& out);
    virtual void AppendValue(CString& out);
    virtual void AppendType(CString& out);
    virtual void AppendClassName(CString& out);
    virtual int ReadFromFile(FILE* file, int text);
    virtual int ReadFromFile(const char* path, int text);
    virtual int PrintToFile(FILE* file, int text);
    virtual int PrintToFile(const char* path, int text, int append);
    // Writes the text into the object's text buffer and returns it; the text stays valid
    // until the next call on the same object.
    virtual const char* GetDescription();
    virtual MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item);
    virtual void Trace(int level);
    virtual void Trace(CString& out, int withValue);
    virtual BOOL IsBrkPoint();
    virtual BOOL IsBrkLine();
    virtual void SetBrkPoint();
    virtual void SetBrkLine();

    // Runs the installed message pump once (nothing when none is installed).
    static void YYield();
    // Pumps once, then keeps pumping until the tick count has passed entry + ms.
    static void Wait(DWORD ms);
    static void SetMessagePump(MathMessagePump pump);
    static MathMessagePump GetMessagePump();

    // Object fields of the stored scripts: an object (class once, then its record; null as
    // the null reference; a repeated object as a back-reference) or a string. Loading takes
    // only an object of the field's class; any other class is an archive error
    // (CArchiveException::badClass), so that no action ever runs with a missing part.
    // An action field owns its action: on loading it must be a new object, never a
    // back-reference, so that no two owners or a cycle can come out of damaged data.
    static void SerializePtr(CArchive& ar, CMathObject*& object);
    static void SerializePtr(CArchive& ar, CActionBase*& action);
    static void SerializePtr(CArchive& ar, CArgBase*& arg);
    static void SerializePtr(CArchive& ar, CString& text);

    // The private clipboard format of arguments; 0 while none is registered.
    static UINT m_nClipFormatArg;

protected:
    CString m_strText;
};

// Collects every engine object created on this thread while it lives, so that a load that
// fails part-way destroys everything it made. Trackers nest: the innermost one collects, and
// what it leaves alive passes to the one around it when it ends. Whatever a tracker may
// destroy must be a heap object that nothing else keeps: code run while one lives makes no
// static or longer-lived engine objects.
class CMathObjectTracker
{
public:
    CMathObjectTracker();
    ~CMathObjectTracker();
    CMathObjectTracker(const CMathObjectTracker&) = delete;
    CMathObjectTracker& operator=(const CMathObjectTracker&) = delete;

    // Destroys every collected object that is still alive: actions are first disarmed
    // (NullPointers) so that none destroys another, then argument sets, then the rest.
    void DestroyAll();
    std::size_t GetCount() const;
    // The objects collected and still alive, in no particular order.
    std::vector<CMathObject*> GetObjects() const;
    // Records that an object being read has an owner other than the set it would otherwise
    // belong to (a constant that a function took over), in every tracker of the thread.
    static void MarkOwned(CMathObject* object);
    BOOL IsMarkedOwned(CMathObject* object) const;

private:
    friend class CMathObject;
    struct Impl;
    Impl* m_pImpl;
    CMathObjectTracker* m_pOuter;
};
