// CDynBit, the dynamic bitmap: one of several bitmaps chosen by the value of its variable
// (value 0 the first, value 1 the second, …), so that two states show the state of a bit. A
// pure indicator of the size of its largest bitmap.
#pragma once

#include "korvo/objects/detail/SingleVarObject.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"

class CDynBit : public CSingleVarObject
{
    DECLARE_SERIAL(CDynBit)
public:
    static constexpr int kTypeId = 2016;
    // A state word: the transparent colour and whether the bitmap is drawn transparently.
    static constexpr DWORD kColorMask = 0x00FFFFFF;
    static constexpr DWORD kTransparent = 0x01000000;
    static constexpr DWORD kDefaultState = 0xC0C0C0;
    // The size without any bitmap.
    static constexpr LONG kEmptySize = 20;

    // One state without a bitmap; the object keeps its size when its item is laid out.
    CDynBit();
    CDynBit(const CDynBit& other);
    CDynBit& operator=(const CDynBit&) = delete;
    ~CDynBit() override;

    // After the base fields: the variable name, the bitmap ids, the state words. Older files
    // are read in their layouts (archived arrays up to version 234, bitmap file names before
    // 248). A damaged record leaves the object as it was.
    void Serialize(CArchive& ar) override;

    // Everything but the variable, which stays this object's own.
    void CopyFrom(const CKisRect* other) override;
    // The state's bitmap at the top-left corner, cut at the right and bottom; nothing under it.
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    // A copy whose variable is not bound.
    CKisRect* Clone() const override;
    int GetBitmapCount() const override;
    void SetBitmap(int index, WORD number) override;
    WORD GetBitmap(int index) const override;
    BOOL IsResizable() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // The size of the largest bitmap of all states (20 x 20 without any), from the top-left.
    void RecalcMetrics() override;
    void AfterLoad() override;
    // Always long: the value picks a state.
    int GetValueType() const override;

    int GetStateCount() const { return m_states.GetSize(); }
    // The shown value held to the states.
    int GetCurrentState() const;
    // Below 1 gives 1; new states copy state 0, fewer cut both arrays.
    void SetStateCount(int count);

    CDWordArray m_states;
    CWordArray m_bitmaps;

private:
    void CopyFieldsFrom(const CDynBit& other);
};
