// The peer of the printed shapes benchmark: the same frames, rectangles and pictures drawn by
// Qt directly into a PDF page of the same size and resolution. Qt-free interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct PeerFrame
{
    int left, top, right, bottom;
    unsigned colour; // 0xRRGGBB
    int width;
    int style; // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
};

struct PeerFill
{
    int left, top, right, bottom;
    unsigned colour;
    int hatch; // 255 solid, else 0..5
    bool rounded;
    bool masked; // drawn half transparent, as the printer draws the mask pen
};

struct PeerPicture
{
    int left, top, right, bottom;
    std::string file;
};

class QtPdfShapesPeer
{
public:
    QtPdfShapesPeer(const std::string& pdfPath, int dpi);
    ~QtPdfShapesPeer();
    QtPdfShapesPeer(const QtPdfShapesPeer&) = delete;
    QtPdfShapesPeer& operator=(const QtPdfShapesPeer&) = delete;

    // One page more with every shape; the pictures read from their files.
    void DrawPage(const std::vector<PeerFrame>& frames, const std::vector<PeerFill>& fills,
                  const std::vector<PeerPicture>& pictures);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
