// The set-value button: the press, the enable rule, the face, the font that follows the zoom,
// copies and the stored form.
#include "korvo/objects/SetValue.h"
#include "korvo/objects/detail/SetValuePropDlg.h"

#include "korvo/model/PMaker.h"
#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/PickDialogs.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/base/Rect.h"

// Implements a button that writes a stored preset or the value of a source variable into a target
// variable. One flag byte holds the mode, value type, frame, zoom and pressed bits; kFromSource
// decides whether two or three variable slots are in use, and SizeSlots brings the slots into line
// after that bit changes. MouseHit and OnClick set the pressed bit, OnRelease clears it, and
// GetFace turns the fields into the face that Draw paints. Loading fills a temporary button and
// takes it over through CopySettings once the record has passed its checks.
IMPLEMENT_SERIAL_EXPLICIT(CSetValue, CKisRect, 0)

namespace
{
constexpr WORD kInlineNumber = 0xFFFF;
// The button's record has one layout, whose inline font is always the 60-byte LOGFONT.
constexpr int kWideFontVersion = 250;
constexpr int kHitMargin = 5;
} // namespace

CSetValue::CSetValue()
{
    // Two slots match the default flags 0x2B, which lack kFromSource: 0x20 is type long, 0x08 the
    // frame, and 0x03 the two zoom bits.
    m_slots.names.SetSize(2);
}

CSetValue::CSetValue(const CSetValue& other) : CKisRect(other)
{
    CopySettings(other);
    // CopySettings takes the names but no variable pointers. The copy starts unbound, and a press
    // on it writes nothing until SetVar has given it a target.
    for (CArgLFBase*& variable : m_slots.vars)
        variable = nullptr;
}

void CSetValue::SizeSlots()
{
    const int count = HasSource() ? 3 : 2;
    if (m_slots.names.GetSize() != count)
        m_slots.names.SetSize(count);
    // Without a source the third pointer must not linger, or a later UseSource would bring back
    // the old variable under an empty name. The variable itself is not deleted.
    if (count == 2)
        m_slots.vars[kSourceSlot] = nullptr;
}

void CSetValue::CopySettings(const CSetValue& other)
{
    if (&other == this)
        return;
    m_textColor = other.m_textColor;
    m_faceWord = other.m_faceWord;
    m_caption = other.m_caption;
    m_nBitmap = other.m_nBitmap;
    // The whole byte is taken, pressed bit included. SizeSlots at the end reads kFromSource from
    // it, so it must run after this line.
    m_nFlags = other.m_nFlags;
    m_slots.names.Copy(other.m_slots.names);
    m_nFontHeight = other.m_nFontHeight;
    m_nFontWidth = other.m_nFontWidth;
    m_nFont = other.m_nFont;
    m_preset = other.m_preset;
    SizeSlots();
}

// ---- Stored form ----

void CSetValue::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        m_slots.names.Serialize(ar);
        ar << m_caption << StoredSlotNumber(m_nFont) << m_nFontHeight << m_nFontWidth;
        ar << m_faceWord << static_cast<DWORD>(m_textColor) << m_nBitmap;
        // A button saved while held down has flags 0xAB and is stored as 0x2B.
        ar << static_cast<BYTE>(m_nFlags & ~kPressed);
        // The preset is stored as raw bits whatever its type; the type bits in the flags tell
        // whether they are a long or a float.
        ar << m_preset.bits;
        return;
    }
    // Read into a new button first, so that a damaged record leaves this one as it was.
    CSetValue read;
    read.m_slots.names.Serialize(ar);
    ar >> read.m_caption >> read.m_nFont;
    // An inline font comes right after its id.
    LOGFONT inlineFont{};
    if (read.m_nFont == kInlineNumber)
        inlineFont = ReadInlineFontRecord(ar, kWideFontVersion);
    ar >> read.m_nFontHeight >> read.m_nFontWidth;
    DWORD textColor = 0;
    ar >> read.m_faceWord >> textColor >> read.m_nBitmap >> read.m_nFlags >> read.m_preset.bits;
    const int names = read.m_slots.names.GetSize();
    // Two or three names are the only valid counts. The check does not compare the count with
    // kFromSource.
    if (names != 2 && names != 3)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredTexts(ar, read.m_slots.names);
    RequireStoredText(ar, read.m_caption);
    read.m_textColor = textColor;
    read.m_nFlags &= static_cast<BYTE>(~kPressed);
    // The flag wins over the stored count: three names without kFromSource are cut to two, and two
    // names with it gain an empty third.
    read.SizeSlots();
    // The font joins the document's table only after the checks above, so a rejected record leaves
    // no font behind.
    if (read.m_nFont == kInlineNumber)
        read.m_nFont = static_cast<WORD>(AddDocFont(inlineFont));
    CopySettings(read);
}

// ---- Variables ----

const char* CSetValue::GetVarName(int index)
{
    return m_slots.Name(index);
}

CArgLFBase* CSetValue::GetVar(int index)
{
    return m_slots.Var(index, GetVarCount());
}

void CSetValue::SetVar(int index, CArgLFBase* variable)
{
    m_slots.SetVar(index, variable, GetVarCount());
}

void CSetValue::SetVarName(int index, const char* name)
{
    m_slots.SetName(index, name);
}

int CSetValue::GetVarCount()
{
    return HasSource() ? 3 : 2;
}

void CSetValue::SetMainVarName(const char* name)
{
    SetVarName(kTargetSlot, name);
}

int CSetValue::GetMainVarIndex(POINT)
{
    return kTargetSlot;
}

CArgLFBase* CSetValue::GetMainVar(POINT)
{
    return m_slots.vars[kTargetSlot];
}

BOOL CSetValue::BlinksOnChange()
{
    return HasSource() ? BlinksOnChangeOf(m_slots.vars[kSourceSlot]) : FALSE;
}

int CSetValue::GetValueState()
{
    const int target = ValueStateOf(m_slots.vars[kTargetSlot]);
    if (!HasSource())
        return target;
    const int source = ValueStateOf(m_slots.vars[kSourceSlot]);
    // With two variables, kStateByProgram on either side outranks kStateBad on the other. States
    // other than these two count as valid.
    if (target == CPMaker::kStateByProgram || source == CPMaker::kStateByProgram)
        return CPMaker::kStateByProgram;
    if (target == CPMaker::kStateBad || source == CPMaker::kStateBad)
        return CPMaker::kStateBad;
    return CPMaker::kStateValid;
}

CString CSetValue::GetSlotName(int slot)
{
    if (slot == kSourceSlot)
        return SlotNameText(IDS_SLOT_SOURCE);
    return EnableOrValueSlotName(slot, IDS_SLOT_VALUE);
}

int CSetValue::HasEnableVar()
{
    return 1;
}

BOOL CSetValue::IsEnabled()
{
    if (!IsEnabledBy(m_slots.vars[kEnableSlot]))
        return FALSE;
    // In source mode the value to be written must be good, and the target's state is not asked. In
    // preset mode a bad target is accepted, since the press does not read its old value; only
    // kStateByProgram forbids it.
    if (HasSource())
        return ValueStateOf(m_slots.vars[kSourceSlot]) == CPMaker::kStateValid;
    return ValueStateOf(m_slots.vars[kTargetSlot]) != CPMaker::kStateByProgram;
}

void CSetValue::SetValueType(int type)
{
    // A refused type leaves the old one in place. Text needs a source because the preset holds
    // only a long or a float.
    if (type < kTypeLong || type > kTypeText || (type == kTypeText && !HasSource()))
        return;
    // Type float on flags 0x2B: clearing the type bits leaves 0x0B, and 2 shifted by 5 adds 0x40,
    // which gives 0x4B.
    m_nFlags = static_cast<BYTE>((m_nFlags & ~kTypeMask) | (type << kTypeShift));
}

void CSetValue::UsePreset()
{
    m_nFlags &= static_cast<BYTE>(~kFromSource);
    // Text has no preset form, so it falls back to long: flags 0x7B become 0x6B without the source
    // bit and then 0x2B. The preset bits stay as they are.
    if (GetValueType() == kTypeText)
        m_nFlags = static_cast<BYTE>((m_nFlags & ~kTypeMask) | (kTypeLong << kTypeShift));
    SizeSlots();
}

void CSetValue::UseSource()
{
    m_nFlags |= kFromSource;
    SizeSlots();
}

// ---- Copies ----

void CSetValue::CopyFrom(const CKisRect* other)
{
    if (const auto* button = dynamic_cast<const CSetValue*>(other))
        CopySettings(*button);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CSetValue::Clone() const
{
    return new CSetValue(*this);
}

// ---- Drawing ----

ButtonFace CSetValue::GetFace() const
{
    ButtonFace face;
    face.word = m_faceWord;
    face.textColor = m_textColor;
    face.bitmap = m_nBitmap;
    face.font = m_nFont;
    face.caption = m_caption;
    face.pressed = IsPressed();
    face.framed = (m_nFlags & kButtonFrame) != 0;
    face.bitmapFollowsPress = TRUE;
    face.invalid = !(m_nValidity & VALID_NOW);
    return face;
}

void CSetValue::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    DrawButtonFace(dc, r, GetFace());
}

// ---- Operator input ----

BOOL CSetValue::IsOperable()
{
    return TRUE;
}

BOOL CSetValue::MouseHit(int x, int y)
{
    // The sums are done in 64 bits so that the margin cannot overflow at extreme coordinates. The
    // edges count as inside: a left edge of 10 accepts x from 5 on.
    const LONGLONG px = x;
    const LONGLONG py = y;
    const bool inside = px >= static_cast<LONGLONG>(m_rect.left) - kHitMargin &&
                        px <= static_cast<LONGLONG>(m_rect.right) + kHitMargin &&
                        py >= static_cast<LONGLONG>(m_rect.top) - kHitMargin &&
                        py <= static_cast<LONGLONG>(m_rect.bottom) + kHitMargin;
    // This is more than a query: a point outside also releases a pressed button.
    if (inside)
        m_nFlags |= kPressed;
    else
        m_nFlags &= static_cast<BYTE>(~kPressed);
    return inside ? TRUE : FALSE;
}

void CSetValue::OnClick(int, int)
{
    // The button looks pressed even if no target is bound and nothing is written. The enable rule
    // is not checked here; a caller that wants it obeyed asks IsEnabled first.
    m_nFlags |= kPressed;
    CArgLFBase* target = m_slots.vars[kTargetSlot];
    if (!target)
        return;
    const int type = GetValueType();
    if (!HasSource())
    {
        if (type == kTypeLong)
            target->SetLong(m_preset.Long());
        else if (type == kTypeFloat)
            target->SetFloat(m_preset.Float());
        return;
    }
    CArgLFBase* source = m_slots.vars[kSourceSlot];
    if (!source)
        return;
    // The button's value type, not that of the variables, picks the accessor used on both sides.
    switch (type)
    {
    case kTypeLong:
        target->SetLong(source->GetLong());
        break;
    case kTypeFloat:
        target->SetFloat(source->GetFloat());
        break;
    case kTypeText: {
        auto* from = dynamic_cast<CPMaker*>(source);
        auto* to = dynamic_cast<CPMaker*>(target);
        // Text passes only between two CPMaker variables; with any other kind the target keeps its
        // value.
        if (from && to)
        {
            // A copy first: the source may be the target itself.
            const CString text = from->GetValueText();
            to->ClearValue(text);
        }
        break;
    }
    default:
        break;
    }
}

void CSetValue::OnRelease(int, int)
{
    m_nFlags &= static_cast<BYTE>(~kPressed);
}

BOOL CSetValue::Refresh()
{
    return FALSE;
}

void CSetValue::AfterLoad() {}

void CSetValue::GetValueText(CArgLFBase* variable, CString& text)
{
    // Emptied first, so each path that finds no usable value leaves an empty string rather than
    // the caller's old text.
    text.Empty();
    if (ValueStateOf(variable) != CPMaker::kStateValid)
        return;
    switch (GetValueType())
    {
    case kTypeFloat:
        text = FormatString("%g", static_cast<double>(variable->GetFloat()));
        break;
    case kTypeText:
        if (auto* processVariable = dynamic_cast<CPMaker*>(variable))
            text = processVariable->GetValueText();
        break;
    // Takes long, and also a type of 0, which the two type bits can hold after loading.
    default:
        text = FormatString("%d", static_cast<int>(variable->GetLong()));
        break;
    }
}

// ---- Fonts and bitmaps ----

int CSetValue::GetBitmapCount() const
{
    return 1;
}

int CSetValue::GetFontCount() const
{
    return 1;
}

void CSetValue::SetFont(int, WORD number)
{
    m_nFont = number;
}

void CSetValue::SetBitmap(int, WORD number)
{
    m_nBitmap = number;
}

WORD CSetValue::GetFont(int) const
{
    return m_nFont;
}

WORD CSetValue::GetBitmap(int) const
{
    return m_nBitmap;
}

void CSetValue::Layout(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    LayoutWithFont(containerDesign, containerRect, m_nFont, m_nFontHeight, m_nFontWidth,
                   (m_nFlags & kFontFollowsZoom) != 0, (m_nFlags & kZoomByHeight) != 0);
}

// ---- Properties ----

int CSetValue::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CSetValuePropDlg>(*this, parent, mode);
}

int CSetValue::GetTypeId() const
{
    return kTypeId;
}
