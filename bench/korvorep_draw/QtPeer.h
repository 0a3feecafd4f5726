// The peer of the report page drawing benchmark: the same texts and lines drawn by Qt
// directly into an image of the page, without the device context layer. Qt-free interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct PeerText
{
    int left;
    int top;
    int right;
    int bottom;
    std::string text;
    unsigned colour;     // 0xRRGGBB
    unsigned background; // 0xRRGGBB
    // Word-wrapped from the top (else one line, centred).
    bool wrap = false;
};

struct PeerLine
{
    int x1;
    int y1;
    int x2;
    int y2;
    unsigned colour;
    int width = 1;
    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
    int style = 0;
};

class QtPagePeer
{
public:
    QtPagePeer(int width, int height, int fontPixels);
    ~QtPagePeer();
    QtPagePeer(const QtPagePeer&) = delete;
    QtPagePeer& operator=(const QtPagePeer&) = delete;

    // The page white, each text's cell filled with its background and the text centred in it,
    // then the lines.
    void Draw(const std::vector<PeerText>& texts, const std::vector<PeerLine>& lines);
    // A pixel of the last drawing (0xRRGGBB), so that the work is not left out.
    unsigned Pixel(int x, int y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
