// The bitmap item: its stored form (the name only without a table entry), its size, its
// drawing on the screen and on the printer, and its property dialog.
#include "korvorep/items/StaBit.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/StaBitDlg.h"

#include "platform/base/Archive.h"
#include "platform/base/GlobalMemory.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/StandardIds.h"

#include <memory>

// Keeps, sizes and draws one bitmap of a report, reached through an index into the document's
// bitmap table with the file name held beside it. The rectangle follows the table's image through
// RecalcMetrics, which ApplyFileName runs after each change of index. Draw takes the table's image
// for the screen and goes back to the file for the printer. Editing works on a clone that is
// copied back only on OK.
IMPLEMENT_SERIAL_EXPLICIT(CStaBit, CKisRect, 0)

CStaBit::CStaBit() = default;

CStaBit::CStaBit(const CStaBit& other) : CKisRect(other)
{
    CopyFrom(&other);
}

CStaBit::~CStaBit() = default;

// The index decides whether a name follows it in the archive, so writer and reader must test for
// -1 at the same place. With index 3 no name is stored, and loading leaves m_strFileName empty.
void CStaBit::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << static_cast<DWORD>(m_bkColour) << m_groupMode << static_cast<SHORT>(m_bitmapIndex);
        // An image in the table is named by the table.
        if (m_bitmapIndex == -1)
            ar << m_strFileName;
        return;
    }
    DWORD colour = 0;
    WORD groupMode = 0;
    SHORT index = 0;
    ar >> colour >> groupMode >> index;
    CString name;
    if (index == -1)
        ar >> name;
    // Assigned only after the last read, so a read that throws leaves these four members as they
    // were.
    m_bkColour = colour;
    m_groupMode = groupMode;
    m_bitmapIndex = index;
    m_strFileName = name;
}

void CStaBit::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CStaBit*>(item);
    if (!other || other == this)
        return;
    m_strFileName = other->m_strFileName;
    m_bkColour = other->m_bkColour;
    m_bitmapIndex = other->m_bitmapIndex;
    m_groupMode = other->m_groupMode;
    CopyBaseFrom(other);
}

CKisRect* CStaBit::Clone() const
{
    return new CStaBit(*this);
}

SIZE CStaBit::GetImageSize() const
{
    // An index outside the table is no image.
    HBITMAP image = m_bitmapIndex >= 0 ? GetReportBitmap(m_bitmapIndex) : nullptr;
    BITMAP info{};
    if (!image || ::GetObject(image, sizeof info, &info) == 0)
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

void CStaBit::RecalcMetrics()
{
    // Index -1 gives the 20 x 20 size, while an index that finds no image gives 0 x 0, which Draw
    // skips. A 64 x 32 image at (100, 50) makes the rectangle (100, 50, 164, 82).
    SIZE size{kEmptySize, kEmptySize};
    if (m_bitmapIndex != -1)
        size = GetImageSize();
    const RECT rect{m_rect.left, m_rect.top, m_rect.left + size.cx, m_rect.top + size.cy};
    SetRect(&rect);
}

void CStaBit::ApplyFileName(const CString& name)
{
    if (name == m_strFileName)
        return;
    if (name.IsEmpty())
    {
        m_bitmapIndex = -1;
        m_strFileName.Empty();
        RecalcMetrics();
        return;
    }
    // The table is asked first; index and name change together, and only once it has given an
    // entry.
    const int index = AddReportBitmap(name);
    if (index < 0)
        return;
    m_bitmapIndex = index;
    m_strFileName = name;
    RecalcMetrics();
}

void CStaBit::Draw(CDC* dc, CView*, int divisor)
{
    if (!dc || m_bitmapIndex == -1)
        return;
    if (divisor < 1)
        divisor = 1;
    const SIZE size = GetImageSize();
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const RECT r{m_rect.left / divisor, m_rect.top / divisor, m_rect.right / divisor,
                 m_rect.bottom / divisor};
    if (dc->IsPrinting())
    {
        // The printer gets the file's full image; a file that cannot be read prints nothing.
        const CKorvolibDoc* document = GetCurrentReportDocument();
        HGLOBAL file =
            LoadBitmapFileImage(document ? document->ResolveBitmapFile(m_strFileName) : m_strFileName);
        if (!file)
            return;
        StretchDibFile(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, file, size.cx, size.cy);
        ::GlobalFree(file);
        return;
    }
    // The document's shared memory context, or one of its own without a document's state.
    CDC* memory = GetBitmapMemoryDC();
    CDC own;
    if (!memory)
    {
        if (!own.CreateCompatibleDC(dc))
            return;
        memory = &own;
    }
    // A bitmap can be selected into only one device context at a time, so the old one must go back
    // after the copy to release the table's image.
    CBitmap* old = memory->SelectObject(CBitmap::FromHandle(GetReportBitmap(m_bitmapIndex)));
    // Divisor 1 copies pixel for pixel; at divisor 4 a rectangle from 40 to 200 becomes 10 to 50
    // and the image is shrunk into it.
    if (divisor == 1)
        dc->BitBlt(r.left, r.top, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    else
        dc->StretchBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, size.cx, size.cy,
                       SRCCOPY);
    memory->SelectObject(old);
}

BOOL CStaBit::EditProperties(CWnd* parent, int)
{
    std::unique_ptr<CStaBit> working(static_cast<CStaBit*>(Clone()));
    CStaBitDlg dialog(working.get(), parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    CopyFrom(working.get());
    return TRUE;
}
