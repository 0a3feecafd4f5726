// CFaceButton: what the buttons drawn with the shared button face keep alike. Each look has a
// caption, a text colour, a face word and a bitmap id, side by side in four lists; one font
// with its design size follows the zoom as the low two flag bits say; bit 7 is the run-time
// press. Each button stores these in its own layout and says which look shows.
#pragma once

#include "korvo/objects/ButtonFace.h"
#include "korvo/objects/KisRect.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

class CFaceButton : public CKisRect
{
public:
    // Flags every face button shares.
    static constexpr BYTE kFontFollowsZoom = 0x01;
    static constexpr BYTE kZoomByHeight = 0x02;
    static constexpr BYTE kPressed = 0x80; // run time (and the pressed look in the dialog)

    CFaceButton& operator=(const CFaceButton&) = delete;

    // The current look's face; nothing without looks.
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    int GetBitmapCount() const override;
    int GetFontCount() const override;
    void SetFont(int index, WORD number) override;
    void SetBitmap(int index, WORD number) override;
    WORD GetFont(int index) const override;
    WORD GetBitmap(int index) const override;
    void Layout(const DESIGNRECT& containerDesign, const RECT& containerRect) override;
    BOOL IsOperable() override;
    // Pressed within 5 pixels around the screen rectangle.
    BOOL MouseHit(int x, int y) override;
    void OnRelease(int x, int y) override;

    BOOL IsPressed() const { return (m_nFlags & kPressed) != 0; }
    virtual int GetLookCount() const = 0;
    virtual int GetCurrentLook() const = 0;
    virtual ButtonFace GetFace(int look) const = 0;

    CStringArray m_captions;
    CDWordArray m_textColors;
    CDWordArray m_faceWords;
    CWordArray m_bitmaps;
    SHORT m_nFontHeight = 10;
    SHORT m_nFontWidth = 0;
    WORD m_nFont = 0;
    BYTE m_nFlags = 0;

protected:
    // One grey look without caption, colour or bitmap.
    explicit CFaceButton(BYTE flags);
    // The base fields only: the button copies its settings itself.
    CFaceButton(const CFaceButton& other);

    // The looks, flags and font.
    void CopyFaceSettings(const CFaceButton& other);
    // The look's caption, colours, bitmap, font and the press; framed with the flag given.
    ButtonFace LookFace(int look, BYTE frameFlag) const;
    // For a released look with perhaps a pressed one: two looks (look 0 copied) or one (look 1
    // dropped, and the press with it).
    void SetReleasedAndPressedLooks(BOOL two);
    // After reading a stored record: with bitmaps by name, each bitmap id 0xFFFF takes the next
    // name of the list into the document's bitmaps (fewer names than that is a damaged record);
    // a font id 0xFFFF takes the font stored in the record into the document's fonts.
    void TakeStoredBitmapsAndFont(CArchive& ar, BOOL bitmapsByName, const CStringArray& bitmapNames,
                                  const LOGFONT& inlineFont);
};
