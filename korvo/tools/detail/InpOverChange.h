// CInpOverChange: a value typed into the input overview that waits to be written to its
// variable. The overview's queue owns the records; whoever takes one out deletes it.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CPMaker;

class CInpOverChange
{
public:
    static constexpr int kKindValue = 0;
    static constexpr int kKindInvalidate = 2;

    explicit CInpOverChange(CPMaker* variable) : m_pVariable(variable) {}
    virtual ~CInpOverChange() = default;
    CInpOverChange(const CInpOverChange&) = delete;
    CInpOverChange& operator=(const CInpOverChange&) = delete;

    // Writes the change; 0 on success, 1 when the variable did not take it (read back).
    virtual int Apply() = 0;
    virtual int GetKind() = 0;
    virtual void GetText(CString& text) = 0;

    CPMaker* GetVariable() const { return m_pVariable; }

protected:
    CPMaker* m_pVariable;
};

class CInpOverChangeLong : public CInpOverChange
{
public:
    CInpOverChangeLong(CPMaker* variable, LONG value) : CInpOverChange(variable), m_value(value) {}
    int Apply() override;
    int GetKind() override { return kKindValue; }
    void GetText(CString& text) override;
    LONG GetValue() const { return m_value; }

private:
    LONG m_value;
};

class CInpOverChangeFloat : public CInpOverChange
{
public:
    CInpOverChangeFloat(CPMaker* variable, float value) : CInpOverChange(variable), m_value(value) {}
    int Apply() override;
    int GetKind() override { return kKindValue; }
    void GetText(CString& text) override;
    float GetValue() const { return m_value; }

private:
    float m_value;
};

class CInpOverChangeInvalidate : public CInpOverChange
{
public:
    explicit CInpOverChangeInvalidate(CPMaker* variable) : CInpOverChange(variable) {}
    int Apply() override;
    int GetKind() override { return kKindInvalidate; }
    void GetText(CString& text) override { text = "*"; }
};

// The writes themselves, shared with the value column's write at once: TRUE when the
// variable is valid afterwards and reads back the value (a float bit for bit). The value
// mutex is held, since communication workers write values too.
BOOL WriteVariableLong(CPMaker& variable, LONG value);
BOOL WriteVariableFloat(CPMaker& variable, float value);
void InvalidateVariable(CPMaker& variable);
