/*
 * Drives a virtual X display by running command-line tools through the shell and parsing the text
 * they print. Start comes first: it picks the display number, launches the server and then the
 * window manager, and the session's later calls put that number before their commands. Window ids
 * travel as decimal strings from the searches to the calls that take a window. The waits look
 * again every 100 ms until a steady-clock deadline. The picture and template readers need no
 * display: one parses a PPM file, the other gathers control rectangles in dialog units, which
 * DialogUnitsToPixels scales.
 */
#include "tests/e2e/hand/XSession.h"

#include "tests/e2e/ChildProgram.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace korvo::test
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
// Runs the command in a shell and blocks until it ends. The appended redirection mixes errors into
// the output, but in a pipeline it covers the last command only. `status` gets the raw wait status
// from pclose, or -1 when the pipe could not be opened; 0 means the command succeeded.
std::string Capture(const std::string& command, int* status = nullptr)
{
    std::string output;
    int ended = -1;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        ended = ::pclose(pipe);
    }
    if (status)
        *status = ended;
    return output;
}

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and reopens: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The shell's own lookup prints nothing for a missing tool, so empty means not found. The trailing
// newline has to go because the result is also used as a program path.
std::string PathOf(const std::string& tool)
{
    std::string found = Capture("command -v " + tool);
    while (!found.empty() && std::isspace(static_cast<unsigned char>(found.back())))
        found.pop_back();
    return found;
}

// The window ids of a search's output, without the errors the tools print beside them.
std::vector<std::string> WindowIds(const std::string& text)
{
    // Capture mixes errors with results, so a line counts only when it is digits throughout:
    // 62914561 stays, a warning goes. Order is kept, and callers may take the first.
    std::vector<std::string> ids;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(line);
    return ids;
}

// The statement's arguments after its keyword, split at the commas outside quotes.
std::vector<std::string> Arguments(const std::string& text)
{
    // The quotes stay in the argument and only switch the comma rule off: "Name,
    // first",IDC_A,7,7,50,8 gives six arguments, not seven. A doubled quote inside a string
    // switches twice and so changes nothing.
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    for (const char c : text)
    {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
        {
            arguments.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    arguments.push_back(current);
    // A blank argument becomes empty instead of being dropped, since AddControl finds the name and
    // rectangle by position.
    for (std::string& argument : arguments)
    {
        const auto first = argument.find_first_not_of(" \t\r");
        const auto last = argument.find_last_not_of(" \t\r");
        argument = first == std::string::npos ? std::string() : argument.substr(first, last - first + 1);
    }
    return arguments;
}

bool ToInt(const std::string& text, int& value)
{
    try
    {
        // stoi throws when there is no number or it overflows, and stops quietly at other text.
        // Comparing the used length refuses "12x", though `value` is already 12 by then, so
        // callers must test the result.
        std::size_t used = 0;
        value = std::stoi(text, &used);
        return used == text.size();
    }
    catch (...)
    {
        return false;
    }
}

// One control statement into the dialog's controls by the control's name.
void AddControl(const std::string& statement, DialogTemplates::Dialog& dialog)
{
    static const std::regex keyword("^\\s*([A-Z0-9]+)\\s+(.*)$");
    std::smatch match;
    if (!std::regex_match(statement, match, keyword))
        return;
    const std::string kind = match[1];
    const std::vector<std::string> arguments = Arguments(match[2]);
    // Without a text: the name comes first, then the rectangle.
    const bool untitled =
        kind == "EDITTEXT" || kind == "LISTBOX" || kind == "COMBOBOX" || kind == "SCROLLBAR";
    // PUSHBUTTON "OK",IDOK,10,20,50,14 has its name at 1 and rectangle at 2 to 5. EDITTEXT starts
    // with the name, so the rectangle is at 1 to 4. CONTROL has a class and style between them,
    // which moves the rectangle to 4 to 7.
    const std::size_t name = untitled ? 0 : 1;
    const std::size_t rect = kind == "CONTROL" ? 4 : name + 1;
    // Arguments after the rectangle, such as styles, are allowed and ignored; a shorter statement
    // adds no control.
    if (arguments.size() < rect + 4)
        return;
    ScreenRect r;
    if (!ToInt(arguments[rect], r.x) || !ToInt(arguments[rect + 1], r.y) ||
        !ToInt(arguments[rect + 2], r.width) || !ToInt(arguments[rect + 3], r.height))
        return;
    // A combo box's height is its list's when dropped; a click goes to its field.
    if (kind == "COMBOBOX")
        r.height = std::min(r.height, 12);
    // The name is the key, so when several controls of a dialog share one, the last stays.
    dialog.controls[arguments[name]] = r;
}
} // namespace

// Rounds to the nearest pixel, halves away from zero, for a positive divisor. With 7 units, base 6
// and divisor 4, 42 + 2 = 44 gives 11 for 10.5; -7 units give -11. The product is widened first so
// that it cannot overflow an int.
int DialogUnitsToPixels(int units, int base, int divisor)
{
    const long long product = static_cast<long long>(units) * base;
    return static_cast<int>(product >= 0 ? (product + divisor / 2) / divisor
                                         : -((-product + divisor / 2) / divisor));
}

// ---- Pictures ----

bool ScreenShot::Read(const fs::path& ppm)
{
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> m_width >> m_height >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would
    // swallow pixel bytes that happen to look like spaces.
    in.get();
    // A maximum of 255 means one byte per channel, on which the three bytes per pixel below
    // depend.
    if (!in || magic != "P6" || maximum != 255 || m_width <= 0 || m_height <= 0)
        return false;
    m_pixels.resize(static_cast<std::size_t>(m_width) * m_height * 3);
    in.read(reinterpret_cast<char*>(m_pixels.data()), static_cast<std::streamsize>(m_pixels.size()));
    // A short read means the file was cut off, so the picture is refused.
    return static_cast<std::size_t>(in.gcount()) == m_pixels.size();
}

// Rows follow each other without padding. In a picture 1280 wide, green at x=2, y=1 is byte (1280
// + 2) * 3 + 1 = 3847. Outside points give 0, so IsWhite is false there.
unsigned char ScreenShot::At(int x, int y, int channel) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 3 + channel];
}

// ---- Templates ----

void DialogTemplates::ReadFolder(const fs::path& folder)
{
    // The position may be negative, the size may not. IDD_A DIALOGEX 0, 0, 186, 95 gives the size
    // {0, 0, 186, 95}; other words between DIALOG and the numbers prevent a match.
    static const std::regex header(
        "^(\\w+)\\s+DIALOG(?:EX)?\\s+(-?\\d+)\\s*,\\s*(-?\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+).*$");
    static const std::regex statementStart("^\\s*[A-Z0-9]+\\s.*$");
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        if (entry.path().extension() != ".rc")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        // `dialog` is set from a header to its END, `inside` from BEGIN on, so the style, caption
        // and font lines between header and BEGIN are passed over. Both start afresh for each
        // script.
        Dialog* dialog = nullptr;
        bool inside = false;
        std::string statement;
        // A statement is known to be complete only when the next one starts or the dialog ends, so
        // it is collected first and added at those two points.
        const auto flush = [&] {
            if (dialog && !statement.empty())
                AddControl(statement, *dialog);
            statement.clear();
        };
        while (std::getline(in, line))
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::smatch match;
            if (!dialog && std::regex_match(line, match, header))
            {
                // A name met again reuses its entry: the size is replaced and the controls are
                // merged into those already there.
                dialog = &m_dialogs[match[1]];
                dialog->size = ScreenRect{std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4]),
                                          std::stoi(match[5])};
                inside = false;
                continue;
            }
            if (!dialog)
                continue;
            const auto first = line.find_first_not_of(" \t");
            const std::string trimmed = first == std::string::npos ? std::string() : line.substr(first);
            if (trimmed == "BEGIN")
            {
                inside = true;
                continue;
            }
            if (trimmed == "END")
            {
                // Must come before the pointer is cleared, or the dialog's last control would be
                // lost.
                flush();
                dialog = nullptr;
                inside = false;
                continue;
            }
            if (!inside || trimmed.empty() || trimmed.rfind("//", 0) == 0)
                continue;
            // A statement goes on over the lines that do not start with a keyword.
            if (std::regex_match(trimmed, statementStart) &&
                std::isupper(static_cast<unsigned char>(trimmed[0])) &&
                trimmed.find_first_of(" \t") != std::string::npos &&
                trimmed.substr(0, trimmed.find_first_of(" \t")).find('_') == std::string::npos)
            {
                flush();
                statement = trimmed;
            }
            else
            {
                // A continuation such as BS_AUTOCHECKBOX | WS_TABSTOP,7,7,50,10 has an underscore
                // in its first word, so it joins the CONTROL line before it and completes its
                // rectangle.
                statement += " " + trimmed;
            }
        }
    }
}

// Null for a dialog that was not read. The pointer leads into this object's map and must not
// outlive it.
const DialogTemplates::Dialog* DialogTemplates::Find(const std::string& name) const
{
    const auto found = m_dialogs.find(name);
    return found == m_dialogs.end() ? nullptr : &found->second;
}

// ---- The session ----

std::string XSession::MissingTools()
{
    std::string missing;
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import"})
        if (PathOf(tool).empty())
            missing += std::string(missing.empty() ? "" : ", ") + tool;
    return missing;
}

// Defined here because the header only declares Program, and unique_ptr needs the complete type to
// destroy one.
XSession::XSession() = default;

XSession::~XSession()
{
    // The window manager is a client of the display, so it ends before the server. Either pointer
    // is null when Start did not get that far.
    if (m_manager)
        m_manager->Terminate();
    m_manager.reset();
    if (m_server)
        m_server->Terminate();
    m_server.reset();
}

// Returns an empty string on success. After an error a started server is still held, and the
// destructor ends it.
std::string XSession::Start(const fs::path& folder)
{
    m_folder = folder;
    fs::create_directories(folder);
    // A display number nobody uses, far from the ones people and other tests take first.
    for (int number = 140 + static_cast<int>(::getpid() % 200); number < 1000; ++number)
    {
        // The search starts at 140 plus the process id modulo 200, so 4321 starts at 261 and
        // parallel runs tend to start apart. Either a socket or a lock file marks a number as
        // taken.
        if (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
            fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        m_display = number;
        break;
    }
    if (m_display < 0)
        return "no free display number";
    m_server = std::make_unique<Program>(
        PathOf("Xvfb"),
        std::vector<std::string>{Display(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        EnvironmentWith({}), folder / "xvfb.log");
    // One deadline covers both programs: if the display takes 10 seconds, the window manager has
    // 20 left.
    const auto end = std::chrono::steady_clock::now() + 30s;
    int status = -1;
    while (true)
    {
        // A running process may not accept connections yet; a successful query of the root window
        // shows that it does.
        Capture("DISPLAY=" + Display() + " xwininfo -root", &status);
        if (status == 0)
            break;
        if (!m_server->Running() || std::chrono::steady_clock::now() > end)
            return "the virtual display did not start: " + ReadText(folder / "xvfb.log");
        std::this_thread::sleep_for(100ms);
    }
    m_manager = std::make_unique<Program>(PathOf("openbox"), std::vector<std::string>{},
                                          EnvironmentWith({"DISPLAY=" + Display()}), folder / "openbox.log");
    // The window manager is there once it names itself on the root window.
    while (Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos)
    {
        if (!m_manager->Running() || std::chrono::steady_clock::now() > end)
            return "the window manager did not start: " + ReadText(folder / "openbox.log");
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

// The shell sets DISPLAY for the first command only, and the exit status is dropped. Callers quote
// their own arguments.
std::string XSession::Run(const std::string& command) const
{
    return Capture("DISPLAY=" + Display() + " " + command);
}

std::vector<std::string> XSession::VisibleWindows(const std::string& title) const
{
    // Quoting protects the title from the shell, not from xdotool, which still reads it as a
    // regular expression.
    return WindowIds(Run("xdotool search --onlyvisible --name " + Quoted(title)));
}

std::optional<std::string> XSession::WaitForWindow(const std::string& title, std::chrono::seconds limit,
                                                   const std::function<bool()>& alive) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true)
    {
        // Looks before checking the time, so even a zero limit gets one look.
        const std::vector<std::string> windows = VisibleWindows(title);
        if (!windows.empty())
            return windows.front();
        if (std::chrono::steady_clock::now() > end || (alive && !alive()))
            return std::nullopt;
        std::this_thread::sleep_for(100ms);
    }
}

std::optional<std::string> XSession::WaitForPopup(const std::string& programClass,
                                                  std::chrono::seconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true)
    {
        for (const std::string& window :
             WindowIds(Run("xdotool search --onlyvisible --classname " + Quoted("^" + programClass + "$"))))
        {
            // Its title is empty or missing.
            const std::string name = Run("xprop -id " + window + " WM_NAME");
            // xprop prints a title in double quotes, so an answer with one belongs to a titled
            // window of the same class, such as the main window, and is passed over.
            if (name.find("not found") != std::string::npos || name.find('"') == std::string::npos)
                return window;
        }
        if (std::chrono::steady_clock::now() > end)
            return std::nullopt;
        std::this_thread::sleep_for(100ms);
    }
}

bool XSession::WaitUntilGone(const std::string& window, std::chrono::seconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true)
    {
        int status = -1;
        const std::string answer =
            Capture("DISPLAY=" + Display() + " xwininfo -id " + window + " 2>&1 | grep 'Map State'", &status);
        // The status is grep's, so it is not 0 when xwininfo no longer reports a map state for the
        // window. A window that still exists but is unmapped counts as gone too.
        if (status != 0 || answer.find("IsViewable") == std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(100ms);
    }
}

std::string XSession::TitleOf(const std::string& window) const
{
    std::string title = Run("xdotool getwindowname " + window);
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
        title.pop_back();
    return title;
}

std::optional<ScreenRect> XSession::Geometry(const std::string& window) const
{
    const std::string text = Run("xwininfo -id " + window);
    // Finds the first place of the label and reads the number after it; atoi skips the spaces
    // between. Case matters: "Border width:" is not taken for "Width:".
    const auto number = [&](const char* label) -> std::optional<int> {
        const auto at = text.find(label);
        if (at == std::string::npos)
            return std::nullopt;
        return std::atoi(text.c_str() + at + std::char_traits<char>::length(label));
    };
    const auto x = number("Absolute upper-left X:");
    const auto y = number("Absolute upper-left Y:");
    const auto width = number("Width:");
    const auto height = number("Height:");
    if (!x || !y || !width || !height)
        return std::nullopt;
    return ScreenRect{*x, *y, *width, *height};
}

void XSession::Click(ScreenPoint at) const
{
    // The sync option waits for the pointer to arrive before the left button is clicked.
    // Coordinates are those of the whole screen, as Geometry gives them.
    Run("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}

void XSession::Key(const std::string& keys) const
{
    // Left unquoted so that "Tab Tab Return" reaches xdotool as three keys.
    Run("xdotool key --delay 40 " + keys);
}

void XSession::Type(const std::string& text) const
{
    Run("xdotool type --delay 40 " + Quoted(text));
}

void XSession::Activate(const std::string& window) const
{
    // Waits until the window is active, so that keys sent next go to it.
    Run("xdotool windowactivate --sync " + window);
}

std::optional<ScreenShot> XSession::Shoot(const fs::path& png) const
{
    const fs::path ppm = m_folder / "screen.ppm";
    // Depth 8 gives the one-byte channels that Read insists on. The same file is overwritten by
    // each picture.
    Run("import -window root -depth 8 " + Quoted("ppm:" + ppm.string()));
    ScreenShot shot;
    if (!shot.Read(ppm))
        return std::nullopt;
    // The pixels come from the PPM file; the PNG is an extra copy and does not affect the result.
    if (!png.empty())
        Run("convert " + Quoted(ppm.string()) + " " + Quoted(png.string()));
    return shot;
}
} // namespace korvo::test
