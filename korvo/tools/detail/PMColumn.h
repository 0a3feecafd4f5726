// The columns of the process-variable lists (the input overview): a column whose row objects
// are process variables, the thirteen columns the overview offers, and the value column that
// shows, parses and writes the variables' values and marks the changes still queued.
#pragma once

#include "korvo/util/ListCtrlColumn.h"

#include "platform/ui/GdiObject.h"

#include <unordered_map>

class CPMaker;
class CInpOverChange;

class CPMColumn : public CListCtrlColumn
{
public:
    CPMColumn(UINT captionId, int id, int width);

    // The row objects are variables: edited texts and cell texts go to the variable forms.
    BOOL ApplyText(DWORD_PTR rowObject, CString& text) override;
    void GetCellText(DWORD_PTR rowObject, CString& text) override;
    // The overview's orders are its own: a click on a header sorts nothing.
    BOOL IsSortable() override { return FALSE; }

    // Writes the text to the variable at once; TRUE when it took it.
    virtual BOOL ApplyVariableText(CPMaker* variable, CString& text);
    // A change record for the typed text (the text may be rewritten), or null.
    virtual CInpOverChange* ParseEditText(CPMaker* variable, CString& text);
    virtual void GetVariableText(CPMaker* variable, CString& text);
    // For the text of many rows: the overview's list holds the value mutex around each row, so
    // these read the value, its time and quality without taking it again.
    void AppendCellText(DWORD_PTR rowObject, std::string& out, CString& cell) override;
    virtual void AppendVariableText(CPMaker* variable, std::string& out, CString& cell);

    // The changes queued for the variables (not owned: the overview's queue owns them).
    std::unordered_map<CPMaker*, CInpOverChange*> m_changes;
};

class CPMColumn_Date : public CPMColumn
{
public:
    CPMColumn_Date();
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;
};

class CPMColumn_Time : public CPMColumn
{
public:
    CPMColumn_Time();
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;
};

class CPMColumn_Name : public CPMColumn
{
public:
    CPMColumn_Name();
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;
};

class CPMColumn_Value : public CPMColumn
{
public:
    static constexpr COLORREF kBadColour = RGB(192, 192, 192);
    static constexpr COLORREF kChangeColour = RGB(255, 0, 0);

    CPMColumn_Value();

    // The normal font equals the list's; the heavy one has 7/4 of its weight.
    void CreateFonts(CFont* listFont);

    BOOL IsEditable(DWORD_PTR rowObject) override;
    BOOL AcceptsUnchangedText(DWORD_PTR rowObject) override;
    BOOL GetCellStyle(DWORD_PTR rowObject, CellStyle* style) override;
    BOOL ApplyVariableText(CPMaker* variable, CString& text) override;
    CInpOverChange* ParseEditText(CPMaker* variable, CString& text) override;
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;

    CFont m_fontNormal;
    CFont m_fontHeavy;

private:
    // The caller holds the value mutex.
    void ValueTextLocked(CPMaker* variable, CString& text);
};

class CPMColumn_PhysicalUnit : public CPMColumn
{
public:
    CPMColumn_PhysicalUnit();
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;
};

class CPMColumn_Quality : public CPMColumn
{
public:
    CPMColumn_Quality();
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;
};

class CPMColumn_Comment : public CPMColumn
{
public:
    CPMColumn_Comment();
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;
};

class CPMColumn_Type : public CPMColumn
{
public:
    CPMColumn_Type();
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;
};

class CPMColumn_Station : public CPMColumn
{
public:
    CPMColumn_Station();
    void GetVariableText(CPMaker* variable, CString& text) override;
};

class CPMColumn_Buffer : public CPMColumn
{
public:
    CPMColumn_Buffer();
    void GetVariableText(CPMaker* variable, CString& text) override;
};

class CPMColumn_Offset : public CPMColumn
{
public:
    CPMColumn_Offset();
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;
};

class CPMColumn_Bit : public CPMColumn
{
public:
    CPMColumn_Bit();
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;
};

class CPMColumn_DDE_OPC_Item : public CPMColumn
{
public:
    CPMColumn_DDE_OPC_Item();
    void GetVariableText(CPMaker* variable, CString& text) override;
    void AppendVariableText(CPMaker* variable, std::string& out, CString& cell) override;
};

// What a typed text means for a variable of the given kind: blanks at both ends are taken off
// (in `text`); an empty text invalidates. A number must make up the whole text: a long an
// integer within 32 bits, a float a finite value within the float range.
enum class TypedValueKind
{
    Invalidate,
    Long,
    Float,
    None,
};
struct TypedValue
{
    TypedValueKind kind = TypedValueKind::None;
    LONG longValue = 0;
    float floatValue = 0.0f;
};
TypedValue ParseTypedValue(CString& text, BOOL isLong);
