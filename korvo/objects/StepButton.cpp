// The step button: stepping with and without wrap-around, the looks of the states, the press,
// the font that follows the zoom, copies and the stored form with its older layouts.
#include "korvo/objects/StepButton.h"
#include "korvo/objects/detail/StepButtonPropDlg.h"

#include "korvo/model/PMaker.h"
#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/base/Rect.h"

#include <algorithm>
#include <vector>

// Keeps a state number, the looks of the states and two variable names, and turns presses into new
// values of the target variable. OnClick and OnClick2 go through Step, which asks NextState for
// the new state and writes it to the target; Refresh brings values set elsewhere back into
// m_nState. That number may lie outside 0 to N-1, so LookOf limits it before choosing a look.
// Whether a state has one look or two is stored nowhere: it follows from the caption count, so the
// four look arrays must change together.
IMPLEMENT_SERIAL_EXPLICIT(CStepButton, CKisRect, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kFirstArrayFieldsVersion = 235; // arrays in their own forms, not archived objects
constexpr int kFirstBitmapIdsVersion = 248;   // bitmaps by number only, no file name list
constexpr int kFirstNamesVersion = 251;       // the variable names of the object itself

constexpr WORD kInlineNumber = 0xFFFF;

// Keeps the entries of `looks` in that order.
template <class Array> void KeepLooks(Array& array, const std::vector<int>& looks)
{
    // The entries are gathered before the array is resized, since the order may repeat or skip
    // indexes and a shorter size would drop entries still needed. Each index must exist. The order
    // 1, 3 on four entries leaves two, the old second and fourth.
    std::vector<std::remove_cvref_t<decltype(array.GetAt(0))>> kept;
    for (int look : looks)
        kept.push_back(array.GetAt(look));
    array.SetSize(static_cast<int>(kept.size()));
    for (int i = 0; i < static_cast<int>(kept.size()); ++i)
        array.SetAt(i, kept[static_cast<std::size_t>(i)]);
}
} // namespace

CStepButton::CStepButton() : CFaceButton(kStoredFlags)
{
    m_slots.names.SetSize(2);
}

CStepButton::CStepButton(const CStepButton& other) : CFaceButton(other)
{
    CopySettings(other);
    // A copy takes the names but no bound variable, so its presses change only its own state until
    // SetVar binds a target.
    for (CArgLFBase*& variable : m_slots.vars)
        variable = nullptr;
}

void CStepButton::CopySettings(const CStepButton& other)
{
    if (&other == this)
        return;
    CopyFaceSettings(other);
    m_slots.names.Copy(other.m_slots.names);
    m_nStates = other.m_nStates;
    m_nState = other.m_nState;
}

// ---- Stored form ----

void CStepButton::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        m_slots.names.Serialize(ar);
        m_captions.Serialize(ar);
        ar << m_nStates << StoredSlotNumber(m_nFont) << m_nFontHeight << m_nFontWidth;
        m_faceWords.Serialize(ar);
        m_textColors.Serialize(ar);
        m_bitmaps.Serialize(ar);
        ar << static_cast<BYTE>(m_nFlags & ~(kShiftPressed | kPressed));
        return;
    }
    // Read into a new button first, so that a damaged record leaves this one as the base part
    // made it.
    const int version = GetProjectFileVersion();
    CStepButton read;
    // Records before 251 bring no names in this part. The names this button holds after the base
    // part was read are therefore lent to the new one; otherwise CopySettings below would replace
    // them with empty ones.
    read.m_slots.names.Copy(m_slots.names);
    CStringArray bitmapNames;
    LOGFONT inlineFont{};
    if (version >= kFirstArrayFieldsVersion)
        read.LoadLayout235(ar, version, bitmapNames, inlineFont);
    else
        read.LoadLayout234(ar, version, bitmapNames, inlineFont);

    // The four look arrays share one length, N or 2N, with N at least 1.
    const int looks = read.m_captions.GetSize();
    const int states = read.m_nStates;
    // N is tested first, because 0 states with 0 captions would pass the length test. With N = 3,
    // 3 or 6 captions are accepted and 5 are refused. One look number indexes all four arrays
    // later, so their lengths must agree.
    if (states < 1 || (looks != states && looks != 2 * states) || read.m_textColors.GetSize() != looks ||
        read.m_faceWords.GetSize() != looks || read.m_bitmaps.GetSize() != looks ||
        read.m_slots.names.GetSize() != 2)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredTexts(ar, read.m_slots.names);
    RequireStoredTexts(ar, read.m_captions);
    RequireStoredTexts(ar, bitmapNames);
    read.m_nFlags &= kStoredFlags;
    // Runs after the checks, on arrays of known length. The loaders fill bitmapNames only for
    // records before 248; for later ones it is empty.
    read.TakeStoredBitmapsAndFont(ar, version < kFirstBitmapIdsVersion, bitmapNames, inlineFont);
    CopySettings(read);
}

void CStepButton::LoadLayout235(CArchive& ar, int version, CStringArray& bitmapNames, LOGFONT& inlineFont)
{
    if (version >= kFirstNamesVersion)
        m_slots.names.Serialize(ar);
    m_captions.Serialize(ar);
    ar >> m_nStates >> m_nFont;
    // The font record follows its marker directly and has to be consumed here, or the height and
    // width below would be read out of the middle of it.
    if (m_nFont == kInlineNumber)
        inlineFont = ReadInlineFontRecord(ar, version);
    ar >> m_nFontHeight >> m_nFontWidth;
    if (version < kFirstBitmapIdsVersion)
    {
        const ArchivedTemporary names = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
        bitmapNames.Copy(*static_cast<const CStringArray*>(names.get()));
    }
    m_faceWords.Serialize(ar);
    m_textColors.Serialize(ar);
    m_bitmaps.Serialize(ar);
    ar >> m_nFlags;
}

void CStepButton::LoadLayout234(CArchive& ar, int version, CStringArray& bitmapNames, LOGFONT& inlineFont)
{
    // Two looks per state: the count of looks, halved.
    WORD looks = 0;
    ar >> looks;
    // The division drops a remainder that the test at the end refuses: 6 looks give 3 states,
    // while 7 also give 3 and then throw.
    m_nStates = static_cast<WORD>(looks / 2);
    {
        const ArchivedTemporary captions = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
        m_captions.Copy(*static_cast<const CStringArray*>(captions.get()));
    }
    ar >> m_nFont;
    if (m_nFont == kInlineNumber)
        inlineFont = ReadInlineFontRecord(ar, version);
    ar >> m_nFontHeight >> m_nFontWidth;
    // The order of these declarations is the order in the record. Face words and text colours
    // share one array class, so swapping the two would not show up as a wrong type.
    const ArchivedTemporary names = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
    const ArchivedTemporary faces = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
    const ArchivedTemporary colours = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
    const ArchivedTemporary bitmaps = ReadArchivedTemporary(ar, RUNTIME_CLASS(CWordArray));
    bitmapNames.Copy(*static_cast<const CStringArray*>(names.get()));
    m_faceWords.Copy(*static_cast<const CDWordArray*>(faces.get()));
    m_textColors.Copy(*static_cast<const CDWordArray*>(colours.get()));
    m_bitmaps.Copy(*static_cast<const CWordArray*>(bitmaps.get()));
    ar >> m_nFlags;
    // An odd count leaves a look without its state.
    if (looks % 2 != 0)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

// ---- Variables ----

const char* CStepButton::GetVarName(int index)
{
    return m_slots.Name(index);
}

CArgLFBase* CStepButton::GetVar(int index)
{
    return m_slots.Var(index);
}

void CStepButton::SetVar(int index, CArgLFBase* variable)
{
    m_slots.SetVar(index, variable);
}

void CStepButton::SetVarName(int index, const char* name)
{
    m_slots.SetName(index, name);
}

int CStepButton::GetVarCount()
{
    return 2;
}

void CStepButton::SetMainVarName(const char* name)
{
    SetVarName(kTargetSlot, name);
}

int CStepButton::GetMainVarIndex(POINT)
{
    return kTargetSlot;
}

CArgLFBase* CStepButton::GetMainVar(POINT)
{
    return m_slots.vars[kTargetSlot];
}

BOOL CStepButton::BlinksOnChange()
{
    return BlinksOnChangeOf(m_slots.vars[kTargetSlot]);
}

int CStepButton::GetValueState()
{
    return ValueStateOf(m_slots.vars[kTargetSlot]);
}

CString CStepButton::GetSlotName(int slot)
{
    return EnableOrValueSlotName(slot, IDS_SLOT_VALUE);
}

int CStepButton::HasEnableVar()
{
    return 1;
}

BOOL CStepButton::IsEnabled()
{
    return IsEnabledBy(m_slots.vars[kEnableSlot]);
}

// ---- States and looks ----

int CStepButton::LimitedState(LONG state) const
{
    // Counting at least one state keeps the upper limit from falling below the lower one, which
    // std::clamp does not allow.
    const LONG last = static_cast<LONG>(std::max<int>(m_nStates, 1)) - 1;
    return static_cast<int>(std::clamp<LONG>(state, 0, last));
}

int CStepButton::LookOf(LONG state) const
{
    const int k = LimitedState(state);
    int look = k;
    // State 1 gives look 2 while pressed and look 3 when released.
    if (HasTwoLooks())
        look = 2 * k + (IsPressed() ? 0 : 1);
    return std::clamp(look, 0, std::max(GetLookCount() - 1, 0));
}

LONG CStepButton::NextState(BOOL up) const
{
    const LONG last = static_cast<LONG>(std::max<int>(m_nStates, 1)) - 1;
    const BOOL wrap = (m_nFlags & kWrap) != 0;
    // The current state may be out of range, and the step brings it back. With N = 4, up from 7
    // gives 0 with wrap-around and 3 without; up from -5 gives 0; down from 7 gives 3; down from
    // -5 gives 3 with wrap-around and 0 without. Comparing with the last state before adding also
    // keeps the largest LONG from overflowing.
    const LONG state = m_nState;
    if (up)
    {
        if (state >= last)
            return wrap ? 0 : last;
        if (state < 0)
            return 0;
        return state + 1;
    }
    if (state > 0)
        return state > last ? last : state - 1;
    return wrap ? last : 0;
}

void CStepButton::SetStateCount(int count)
{
    // The upper limit of 32767 keeps the number of looks, at most 65534, within a WORD.
    count = std::clamp(count, 1, 0xFFFF / 2);
    // Must be asked before any array changes, as the answer depends on the caption count. Growing
    // from 2 to 3 states with two looks gives the order 0, 1, 2, 3, 0, 1. m_nState is left alone,
    // so a state now too high shows the last state's look.
    const BOOL two = HasTwoLooks();
    const int perState = two ? 2 : 1;
    const int looks = count * perState;
    std::vector<int> order;
    for (int i = 0; i < looks; ++i)
        order.push_back(i < GetLookCount() ? i : (two ? i % 2 : 0));
    KeepLooks(m_captions, order);
    KeepLooks(m_textColors, order);
    KeepLooks(m_faceWords, order);
    KeepLooks(m_bitmaps, order);
    m_nStates = static_cast<WORD>(count);
}

void CStepButton::SetTwoLooks(BOOL two)
{
    if (two == HasTwoLooks())
        return;
    // For two states, the order is 0, 0, 1, 1 when doubling and 1, 3 when going back, which drops
    // the pressed looks for good.
    std::vector<int> order;
    for (int k = 0; k < m_nStates; ++k)
    {
        if (two)
            order.insert(order.end(), {k, k});
        else
            order.push_back(2 * k + 1);
    }
    if (!two)
        m_nFlags &= static_cast<BYTE>(~kPressed);
    KeepLooks(m_captions, order);
    KeepLooks(m_textColors, order);
    KeepLooks(m_faceWords, order);
    KeepLooks(m_bitmaps, order);
}

// ---- Copies ----

void CStepButton::CopyFrom(const CKisRect* other)
{
    // Another kind of object gives only its base part, and null changes nothing.
    if (const auto* button = dynamic_cast<const CStepButton*>(other))
        CopySettings(*button);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CStepButton::Clone() const
{
    return new CStepButton(*this);
}

// ---- Drawing ----

ButtonFace CStepButton::GetFace(int look) const
{
    ButtonFace face = LookFace(look, kButtonFrame);
    face.bitmapFollowsPress = TRUE;
    face.invalid = !(m_nValidity & VALID_NOW);
    return face;
}

// ---- Operator input ----

void CStepButton::Step(BOOL up)
{
    // The state moves even without a target. With one, m_nState already equals the value written,
    // so the next Refresh reports no change unless the variable holds something else by then.
    m_nState = NextState(up);
    m_nFlags |= kPressed;
    if (CArgLFBase* target = m_slots.vars[kTargetSlot])
        target->SetLong(m_nState);
}

void CStepButton::OnClick(int, int)
{
    m_nFlags &= static_cast<BYTE>(~kShiftPressed);
    Step((m_nFlags & kStepUp) != 0);
}

void CStepButton::OnClick2(int, int)
{
    m_nFlags |= kShiftPressed;
    Step((m_nFlags & kStepUp) == 0);
}

void CStepButton::OnRelease2(int, int)
{
    m_nFlags &= static_cast<BYTE>(~kPressed);
}

BOOL CStepButton::Refresh()
{
    CArgLFBase* target = m_slots.vars[kTargetSlot];
    if (!target)
        return FALSE;
    const LONG value = target->GetLong();
    if (value == m_nState)
        return FALSE;
    // The value is kept as it is, not limited: limiting it here would make a target stuck at 9
    // with N = 4 differ from m_nState on every call and report a change each time.
    m_nState = value;
    return TRUE;
}

void CStepButton::AfterLoad() {}

void CStepButton::GetValueText(CArgLFBase* variable, CString& text)
{
    text.Empty();
    if (ValueStateOf(variable) != CPMaker::kStateValid)
        return;
    const LONG value = variable->GetLong();
    // With N = 4, one look each and a value of 9, this is caption 3, or the text "3" if that
    // caption is empty.
    text = m_captions.GetAt(LookOf(value));
    if (text.IsEmpty())
        text = FormatString("%ld", static_cast<long>(LimitedState(value)));
}

// ---- Properties ----

int CStepButton::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CStepButtonPropDlg>(*this, parent, mode);
}

int CStepButton::GetTypeId() const
{
    return kTypeId;
}
