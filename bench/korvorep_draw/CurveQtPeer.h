// The peer of the control chart curve benchmark: the same points drawn by Qt as one polyline
// into an image of the same size. Qt-free interface.
#pragma once

#include <memory>
#include <vector>

class QtCurvePeer
{
public:
    QtCurvePeer(int width, int height);
    ~QtCurvePeer();
    QtCurvePeer(const QtCurvePeer&) = delete;
    QtCurvePeer& operator=(const QtCurvePeer&) = delete;

    // The polyline through the points (x, y pairs), pen width and colour 0xRRGGBB.
    void Draw(const std::vector<int>& points, int width, unsigned colour);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
