// CDdePmClientTag: an item of a DDE station that serves every variable with its DDE item name:
// it reads what the server sends in the item's format, stores value, quality and time into
// each variable in its value type, sends the value of a variable the program wrote, and
// decides what a refused transaction means (the previous format, polling, or no more writes).
#pragma once

#include "korvo/comm/dde/DdeClientTag.h"
#include "korvo/model/CommLinks.h"

#include <vector>

class CPMaker;

class CDdePmClientTag : public CDdeClientTag, public PMakerItemLink
{
    DECLARE_DYNAMIC(CDdePmClientTag)
public:
    // Kinds of the last received value (bits 0 to 2 of the kind flags).
    static constexpr BYTE kKindMask = 0x07;
    static constexpr BYTE kKindTextData = 4; // text of CF_TEXT data
    static constexpr BYTE kNumbersWanted = 0x10;
    static constexpr BYTE kTextWanted = 0x20;
    static constexpr BYTE kNumberValid = 0x40;

    CDdePmClientTag(CDdeClient* client, const char* name, const std::vector<UINT>* formats);
    ~CDdePmClientTag() override;

    // Binds the variable: it points back to this item and shows the failure quality.
    void AddVariable(CPMaker* variable);
    const std::vector<CPMaker*>& GetVariables() const { return m_variables; }

    UINT OnData(HDDEDATA data) override;
    void OnTransactionComplete(HDDEDATA result) override;
    void Write() override;
    void Reset() override;
    void SetQuality(WORD quality, BOOL markFailed) override;
    void MarkFailed() override;
    void ApplyToVariables() override;
    void GetName(CString& name) override;

    // The variable's link.
    BOOL IsWritable() const override { return (m_flags & kWritable) != 0; }
    void RequestWrite(CPMaker& variable) override;

    // What was received last.
    LONG m_longValue = 0;
    float m_floatValue = 0.0f;
    double m_number = 0.0;
    CString m_text;
    BYTE m_kindFlags = 0;
    LONG m_valueTime = -1;
    CPMaker* m_pLastWritten = nullptr;
    WORD m_quality = kFailureQuality;

private:
    // Reads data in the item's format; false for a format the item does not read.
    bool TakeData(const BYTE* bytes, std::size_t size);
    // The received value in the variable's value type: the raw value or text; false makes the
    // variable invalid with value 0.
    bool ValueFor(const CPMaker& variable, DWORD& raw, CString& text) const;

    std::vector<CPMaker*> m_variables;
};
