// CYAxis: the value axis of the trend graphs. It divides a numeric range into labelled steps
// of 5, (3), 2 or 1 times a power of ten, measures the room its labels need and draws line,
// ticks and labels down one edge of its rectangle. It is no graphic object: its owner sets
// the rectangle, font and range, divides it and draws it, and stores it inside its own record.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

class CDC;

class CYAxis : public CObject
{
    DECLARE_SERIAL(CYAxis)
public:
    // Options.
    static constexpr BYTE kStepThree = 0x01;   // the multiplier 3 is tried besides 5, 2 and 1
    static constexpr BYTE kEngineering = 0x02; // exponent a multiple of 3, digit limits apply
    static constexpr BYTE kGrid = 0x04;        // the owner draws grid lines
    static constexpr BYTE kOwnerOption3 = 0x08;
    static constexpr BYTE kOwnerOption4 = 0x10;
    static constexpr BYTE kFixedFormat = 0x20; // computed decimals; clear: "%.7g"
    // State.
    static constexpr BYTE kStateOwner0 = 0x01;
    static constexpr BYTE kStateOwner1 = 0x02;
    static constexpr BYTE kStateRight = 0x04;    // line on the right edge, labels to its left
    static constexpr BYTE kStateExponent = 0x08; // the exponent label is shown

    // Digits and width are held to these ranges when a file gives them.
    static constexpr int kMinDigits = 2;
    static constexpr int kMaxDigits = 14;
    static constexpr int kMinWidth = 3;
    static constexpr int kMaxWidth = 15;

    CYAxis();

    // Everything but state bits 0 and 3 and the owner's home and data ranges.
    void CopyFrom(const CYAxis& other);
    // Colour with the options in the top byte, font id (an inline font when 0xFFFF), stored
    // maximum and minimum, and from file version 338 on digits and width. Older files get the
    // fixed format and keep the current digits and width.
    void Serialize(CArchive& ar) override;

    // Sets the label spacing from the axis font; minSize and fullSize are the band the labels
    // need for two and for two and a half spacings, halfHeight half a text line. Any result
    // pointer may be null.
    void CalcLabelSize(CDC* dc, SIZE* minSize, SIZE* fullSize, int* halfHeight);
    // Divides the range over the rectangle's height.
    void CalcScale();
    int GetDivisionPos(int i) const;
    void Draw(CDC* dc, const POINT* origin);

    // The label format of the current division ("%.Nf" or "%.7g").
    CString LabelFormat() const;
    // The label of division i, counted from the top tick down.
    CString LabelText(int i) const;

    CObject* m_pOwner = nullptr;
    RECT m_rect = {0, 0, 0, 0};
    int m_nDivisions = 0;
    int m_nLength = 1;
    float m_fLowest = 0.0f;
    float m_fHighest = 1.0f;
    float m_fStep = 0.0f;
    float m_fMin = 111.0f;
    float m_fMax = 760.0f;
    float m_fStoredMin = 0.0f;
    float m_fStoredMax = 0.0f;
    float m_fHomeMin = 0.0f;
    float m_fHomeMax = 0.0f;
    signed char m_nDigits = 4;
    signed char m_nWidth = 5;
    float m_fDataMax = 0.0f;
    float m_fDataMin = 0.0f;
    float m_fScaleDivisor = 1.0f;
    COLORREF m_color = 0xFF0000;
    WORD m_nFont = 0;
    int m_nSpacing = 40;
    int m_nIntDigits = 0;
    int m_nExponent = 0;
    BYTE m_nOptions = kEngineering | kGrid | kFixedFormat;
    BYTE m_nState = kStateRight;
};
