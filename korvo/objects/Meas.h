// The meters: a needle over an arc of tick marks shows the value of one process variable.
// CMeas (2009) is the quarter-circle meter, its 90-degree scale over the bottom centre of its
// rectangle; CMeas4 (2010) the round meter, its 270-degree scale around the centre from the
// lower left over the top to the lower right. Both keep the same data and stored form; in a
// rectangle that is not square the scale is an ellipse.
#pragma once

#include "korvo/objects/KisRect.h"

#include "platform/base/Array.h"

class CMeter : public CKisRect
{
    DECLARE_DYNAMIC(CMeter)
public:
    // Flags.
    static constexpr BYTE kTransparent = 0x01;
    static constexpr BYTE kFrame = 0x02;
    static constexpr BYTE kShadow = 0x04;
    static constexpr COLORREF kShadowColor = 0x7F7F7F;

    // The scale of a meter form: where it starts, how far it turns, its radii.
    struct Form
    {
        double startAngle; // of the minimum, radians
        double sweep;      // clockwise, radians
        double valuePerRadianFactor;
        double unitYPerPixel;
        bool pivotAtBottom;
        double majorRadius;
        double minorRadius;
        double innerRadius;
        double needleRadius;
    };

    ~CMeter() override;

    // After the base fields: the variable's name (from version 251), the scale colour with
    // the flags in the top byte, the background colour with the major count, the needle
    // colour with the minor count, the maximum and the minimum.
    void Serialize(CArchive& ar) override;
    // One variable, whatever slot is asked.
    const char* GetVarName(int index) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    int GetVarCount() override;
    void SetMainVarName(const char* name) override;
    CArgLFBase* GetMainVar(POINT point) override;
    BOOL BlinksOnChange() override;
    int GetValueState() override;
    // Every field but the bound variable, then the base fields.
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    BOOL NeedsRecalcMetrics() const override;
    // The variable's value as a float: 1 when it differs (bit for bit) from the shown value,
    // which takes it. Unbound: 0.
    BOOL Refresh() override;

    // The settings, the shown value, the computed values, the marks and the variable's name.
    void CopySettings(const CMeter& other);
    int GetMarkCount() const { return m_markOuterX.GetSize(); }
    POINT GetMarkOuter(int i) const;
    POINT GetMarkInner(int i) const;
    // The needle's pivot and tip in screen coordinates for the shown value.
    POINT GetNeedlePivot() const;
    POINT GetNeedleTip() const;
    // The needle's angle in radians, counter-clockwise from the positive x axis. The value is
    // held within the range; a value or range that is no finite number, or a range of no
    // width, puts the needle on the minimum mark.
    double GetNeedleAngle() const;

    CString m_strVarName;
    CArgLFBase* m_pVar = nullptr;
    COLORREF m_crScale = 0;
    COLORREF m_crBackground = 0xFFFFFF;
    COLORREF m_crNeedle = 0x80;
    BYTE m_nMajor = 5;
    BYTE m_nMinor = 4;
    float m_fMax = 10.0f;
    float m_fMin = -10.0f;
    float m_fValue = 0.0f;
    float m_fValuePerRadian = 0;
    float m_fCentreX = 0;
    float m_fCentreY = 0;
    float m_fUnitX = 0;
    float m_fUnitY = 0;
    CWordArray m_markOuterX;
    CWordArray m_markOuterY;
    CWordArray m_markInnerX;
    CWordArray m_markInnerY;
    BYTE m_nFlags = kFrame;

protected:
    explicit CMeter(const Form& form);
    CMeter(const CMeter& other);

    void BuildMarks();

private:
    POINT PointAt(double radius, double angle) const;
    void ClearMarks();

    const Form* m_form;
};

class CMeas : public CMeter
{
    DECLARE_SERIAL(CMeas)
public:
    static constexpr int kTypeId = 2009;
    // 100 x 80.
    CMeas();
    CMeas(const CMeas& other) = default;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // Marks from 135 degrees (the minimum) to 45 degrees around the bottom centre.
    void RecalcMetrics() override;
};

class CMeas4 : public CMeter
{
    DECLARE_SERIAL(CMeas4)
public:
    static constexpr int kTypeId = 2010;
    // 100 x 100.
    CMeas4();
    CMeas4(const CMeas4& other) = default;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // Marks from 225 degrees (the minimum) over the top to -45 degrees around the centre.
    void RecalcMetrics() override;
};
