// The report generator's test items.
#include "tests/support/ReportItems.h"

#include "platform/base/Archive.h"

namespace korvo::test
{
// Gives the test item its stored form, its copies and its slot setters, and registers its class
// under borrowed names. Serialize writes and reads the same field order after the base record,
// while Clone goes through CopyFrom, which also carries settings that are never stored. The font
// and bitmap setters act on slot 0 and ignore other indexes. ScopedItemClassName registers a
// renamed copy of the class record, which lives as long as the scope object.
IMPLEMENT_SERIAL(CTestReportItem, CKisRect, 0)

void CTestReportItem::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The reading below takes the same widths in the same order, so a change here needs its
        // twin there. The line flag, settings key and LOGFONT are not stored.
        ar << static_cast<LONG>(m_type) << static_cast<BYTE>(m_dynamic) << static_cast<BYTE>(m_rowItem)
           << static_cast<BYTE>(m_variableOptional) << m_groupMode;
        ar << static_cast<LONG>(m_font) << static_cast<LONG>(m_bitmap) << m_bitmapName;
        return;
    }
    LONG type = 0;
    BYTE dynamic = 0, rowItem = 0, optional = 0;
    ar >> type >> dynamic >> rowItem >> optional >> m_groupMode;
    m_type = type;
    m_dynamic = dynamic;
    m_rowItem = rowItem;
    m_variableOptional = optional;
    LONG font = -1;
    LONG bitmap = -1;
    ar >> font >> bitmap >> m_bitmapName;
    m_font = font;
    m_bitmap = bitmap;
}

CKisRect* CTestReportItem::Clone() const
{
    auto* copy = new CTestReportItem;
    copy->CopyFrom(this);
    return copy;
}

void CTestReportItem::CopyFrom(const CKisRect* item)
{
    // An item of another class passes on only its base part. The clear count is not copied, so a
    // clone starts at 0.
    if (const auto* other = dynamic_cast<const CTestReportItem*>(item))
    {
        m_type = other->m_type;
        m_dynamic = other->m_dynamic;
        m_rowItem = other->m_rowItem;
        m_groupMode = other->m_groupMode;
        m_variableOptional = other->m_variableOptional;
        m_line = other->m_line;
        m_settingsKey = other->m_settingsKey;
        m_logFont = other->m_logFont;
        m_font = other->m_font;
        m_bitmapName = other->m_bitmapName;
        m_bitmap = other->m_bitmap;
    }
    CopyBaseFrom(item);
}

BOOL CTestReportItem::HasSameSettings(const CKisRect* item) const
{
    const auto* other = dynamic_cast<const CTestReportItem*>(item);
    return other && other->m_settingsKey == m_settingsKey;
}

void CTestReportItem::SetLogFont(int index, const LOGFONT* logFont)
{
    if (index == 0 && logFont)
        m_logFont = *logFont;
}

void CTestReportItem::SetFont(int index, int number)
{
    if (index == 0)
        m_font = number;
}

void CTestReportItem::SetBitmapName(int index, const char* name)
{
    if (index == 0)
        m_bitmapName = name ? name : "";
}

void CTestReportItem::SetBitmap(int index, int number)
{
    if (index == 0)
        m_bitmap = number;
}

std::unique_ptr<CTestReportItem> MakeItem(int type, LONG left, LONG top, LONG right, LONG bottom, WORD group)
{
    auto item = std::make_unique<CTestReportItem>();
    item->m_type = type;
    const RECT rect{left, top, right, bottom};
    item->SetRect(&rect);
    item->m_wGroup = group;
    return item;
}

ScopedItemClassName::ScopedItemClassName(const char* name) : m_name(name)
{
    // With the name taken, m_init stays null and Registered() returns false.
    if (CRuntimeClass::FromName(name))
        return;
    m_class = *RUNTIME_CLASS(CTestReportItem);
    // The record points into m_name's buffer, so m_name must stay unchanged while the class is
    // registered.
    m_class.m_lpszClassName = m_name.c_str();
    m_init = std::make_unique<AFX_CLASSINIT>(&m_class);
}

// Members go in reverse order: m_init first, while the class record and name it refers to still
// exist.
ScopedItemClassName::~ScopedItemClassName() = default;
} // namespace korvo::test
