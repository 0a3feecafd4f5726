// A virtual display with a window manager on which a real program is driven as a hand drives it:
// the window system's own mouse and key events (xdotool), windows found by their titles, their
// places read from the window system (xwininfo), pictures of the whole screen (ImageMagick's
// import) read back pixel by pixel, and controls found from the dialog templates of the language
// resources, their dialog units mapped to pixels as the platform's dialog manager maps them.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvo::test
{
class Program;

struct ScreenRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ScreenPoint
{
    int x = 0;
    int y = 0;
};

// A picture of the screen, its pixels as red, green, blue bytes.
class ScreenShot
{
public:
    bool Read(const std::filesystem::path& ppm);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // 0 outside the picture.
    unsigned char Red(int x, int y) const { return At(x, y, 0); }
    unsigned char Green(int x, int y) const { return At(x, y, 1); }
    unsigned char Blue(int x, int y) const { return At(x, y, 2); }
    bool IsWhite(int x, int y) const { return Red(x, y) >= 250 && Green(x, y) >= 250 && Blue(x, y) >= 250; }

private:
    unsigned char At(int x, int y, int channel) const;
    int m_width = 0;
    int m_height = 0;
    std::vector<unsigned char> m_pixels;
};

// The dialog templates of resource scripts: each dialog's size and its controls' rectangles in
// dialog units, by the names the scripts give them.
class DialogTemplates
{
public:
    struct Dialog
    {
        ScreenRect size; // x, y, cx, cy of the template
        std::map<std::string, ScreenRect> controls;
    };
    // Reads every ".rc" file of the folder.
    void ReadFolder(const std::filesystem::path& folder);
    const Dialog* Find(const std::string& name) const;

private:
    std::map<std::string, Dialog> m_dialogs;
};

class XSession
{
public:
    // The tools it needs that are missing ("" when none is).
    static std::string MissingTools();

    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts the virtual display on a free number and the window manager on it; the error when
    // either does not come up.
    std::string Start(const std::filesystem::path& folder);
    std::string Display() const { return ":" + std::to_string(m_display); }

    // A command of the X tools on the display; its output.
    std::string Run(const std::string& command) const;

    // The first visible window whose title matches the regular expression, once there is one;
    // `alive`, when given, is asked between the looks and ends the wait when it says false.
    std::optional<std::string> WaitForWindow(const std::string& title, std::chrono::seconds limit,
                                             const std::function<bool()>& alive = {}) const;
    bool WaitUntilGone(const std::string& window, std::chrono::seconds limit) const;
    // A visible window without a title of the program's class: an open menu or a drop-down list.
    std::optional<std::string> WaitForPopup(const std::string& programClass,
                                            std::chrono::seconds limit) const;
    std::vector<std::string> VisibleWindows(const std::string& title) const;
    std::string TitleOf(const std::string& window) const;
    // The client area of a window on the screen.
    std::optional<ScreenRect> Geometry(const std::string& window) const;

    void Click(ScreenPoint at) const;
    void Key(const std::string& keys) const;
    void Type(const std::string& text) const;
    void Activate(const std::string& window) const;

    // The whole screen now, written to `png` when given.
    std::optional<ScreenShot> Shoot(const std::filesystem::path& png = {}) const;

private:
    int m_display = -1;
    std::filesystem::path m_folder;
    std::unique_ptr<Program> m_server;
    std::unique_ptr<Program> m_manager;
};

// Dialog units to pixels with the dialog font's base units, rounded as the platform rounds.
int DialogUnitsToPixels(int units, int base, int divisor);

} // namespace korvo::test
