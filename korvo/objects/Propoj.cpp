// The connector: its stored form and drawing.
#include "korvo/objects/Propoj.h"

#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/PropojPropDlg.h"

#include "korvo/util/PenBrushCache.h"

#include "platform/base/Archive.h"
#include "platform/base/Rect.h"
#include "platform/ui/DC.h"

#include <algorithm>

// Keeps, stores and paints a small filled square. Draw uses only m_rect and the colour, so a new
// size shows only because Resize rewrites both rectangles along with m_nSize. The dialog sends an
// entered number through OddSize first and then Resize.
IMPLEMENT_SERIAL_EXPLICIT(CPropoj, CKisRect, 0)

namespace
{
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kByteShift = 24;
} // namespace

CPropoj::CPropoj()
{
    m_rect = RECT{0, 0, kDefaultSize, kDefaultSize};
    m_rcDesign = MakeDesignRect(m_rect);
}

CPropoj::~CPropoj() = default;

void CPropoj::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // Colour and size share one word: colour 0x0000FF with size 5 is stored as 0x050000FF. The
        // masks keep either part from spilling into the other.
        ar << static_cast<DWORD>((m_crColor & kColorBits) |
                                 (static_cast<DWORD>(m_nSize & 0xFF) << kByteShift));
        return;
    }
    DWORD word = 0;
    ar >> word;
    m_crColor = word & kColorBits;
    m_nSize = static_cast<WORD>(word >> kByteShift);
}

void CPropoj::CopyFrom(const CKisRect* other)
{
    // Another kind of object hands over only its base fields.
    if (const auto* connector = dynamic_cast<const CPropoj*>(other); connector && connector != this)
    {
        m_crColor = connector->m_crColor;
        m_nSize = connector->m_nSize;
    }
    if (other)
        CopyBaseFrom(*other);
}

void CPropoj::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    CShareBrush brush(m_crColor & kColorBits);
    dc->FillRect(&r, &brush);
}

CKisRect* CPropoj::Clone() const
{
    return new CPropoj(*this);
}

BOOL CPropoj::IsDynamic()
{
    return FALSE;
}

BOOL CPropoj::IsResizable()
{
    return FALSE;
}

int CPropoj::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CPropojPropDlg>(*this, parent, mode);
}

int CPropoj::GetTypeId() const
{
    return kTypeId;
}

WORD CPropoj::OddSize(unsigned long entered)
{
    // Clamping comes first, so that 0 becomes 3 and `size - 1` cannot wrap. For 8, 7 is cut to 6
    // and the result is 7; 100 is clamped to 12 and gives 11.
    const unsigned long size = std::clamp<unsigned long>(entered, kMinSize, kMaxSize);
    return static_cast<WORD>(((size - 1) & ~1UL) + 1);
}

void CPropoj::Resize(WORD size)
{
    // The size is taken unchecked, so callers pass it through OddSize. The top-left corner stays
    // put and the square grows right and down.
    m_nSize = size;
    m_rcDesign.right = static_cast<SHORT>(m_rcDesign.left + size);
    m_rcDesign.bottom = static_cast<SHORT>(m_rcDesign.top + size);
    m_rect = RECT{m_rcDesign.left, m_rcDesign.top, m_rcDesign.right, m_rcDesign.bottom};
}
