// Report items for the report generator's tests: an item whose kind (type number, dynamic or
// static, row item, group mode, whether it needs a variable, whether it matches its group's
// leader) a test sets, with one font slot and one bitmap slot and a stored form of its own
// (the item base record, the two table numbers and the bitmap file). Registered under its own
// class name, and, for a scope, under any other name (the item prototypes' class names).
#pragma once

#include "korvorep/core/KisRect.h"

#include <memory>
#include <string>
#include <vector>

namespace korvo::test
{
class CTestReportItem : public CKisRect
{
    DECLARE_SERIAL(CTestReportItem)
public:
    CTestReportItem() = default;

    void Serialize(CArchive& ar) override;
    CKisRect* Clone() const override;
    void CopyFrom(const CKisRect* item) override;
    int GetTypeId() const override { return m_type; }
    BOOL IsDynamic() const override { return m_dynamic; }
    BOOL IsRowItem() const override { return m_rowItem; }
    WORD GetGroupMode() const override { return m_groupMode; }
    BOOL IsVariableOptional() const override { return m_variableOptional; }
    BOOL IsLine() const override { return m_line; }
    BOOL HasSameSettings(const CKisRect* item) const override;
    int GetFontCount() const override { return 1; }
    LOGFONT* GetLogFont(int index) override { return index == 0 ? &m_logFont : nullptr; }
    void SetLogFont(int index, const LOGFONT* logFont) override;
    void SetFont(int index, int number) override;
    int GetFont(int index) const override { return index == 0 ? m_font : -1; }
    int GetBitmapCount() const override { return 1; }
    CString GetBitmapName(int index) const override { return index == 0 ? m_bitmapName : CString(); }
    void SetBitmapName(int index, const char* name) override;
    void SetBitmap(int index, int number) override;
    int GetBitmap(int index) const override { return index == 0 ? m_bitmap : -1; }
    void ClearResults() override { ++m_clears; }

    int m_type = 2007;
    BOOL m_dynamic = TRUE;
    BOOL m_rowItem = FALSE;
    WORD m_groupMode = 0;
    BOOL m_variableOptional = TRUE;
    BOOL m_line = FALSE;
    // Items of the same settings key agree with each other.
    int m_settingsKey = 0;
    LOGFONT m_logFont{};
    int m_font = -1;
    CString m_bitmapName;
    int m_bitmap = -1;
    int m_clears = 0;
};

// An item at a rectangle (left, top, right, bottom) of a type.
std::unique_ptr<CTestReportItem> MakeItem(int type, LONG left, LONG top, LONG right, LONG bottom,
                                          WORD group = 0);

// The test item's class under another class name for the life of the object, unless a class
// of that name is registered already.
class ScopedItemClassName
{
public:
    explicit ScopedItemClassName(const char* name);
    ~ScopedItemClassName();
    ScopedItemClassName(const ScopedItemClassName&) = delete;
    ScopedItemClassName& operator=(const ScopedItemClassName&) = delete;
    bool Registered() const { return m_init != nullptr; }

private:
    std::string m_name;
    CRuntimeClass m_class{};
    std::unique_ptr<AFX_CLASSINIT> m_init;
};
} // namespace korvo::test
