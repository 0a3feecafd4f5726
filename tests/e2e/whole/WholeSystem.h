// What the steps of the whole-system test share: the scratch folder the plant's project lives in,
// the main program started in this process as a user starts it (its own application class over
// a fresh installation), the pictures of the windows a step passes through (numbered in order,
// one log line each), and the guard that names the step in every failure.
#pragma once

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"

#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ShellServices;

namespace korvo::e2e
{
// The names the plant is built with; later steps find the plant's objects by them.
namespace plant
{
inline constexpr const char* kProjectName = "Plant.KPR";
// The engineer's password of access level 0, given to the installation's set-up tool.
inline constexpr const char* kEngineerPassword = "Plant-engineer-0";
// The communication servers of the second Korvo installation (the one the two-instance test
// runs beside this one): its DDE share (of service "Korvo", topic "Parameter" there) and its OPC
// server, on the computer both stations name.
inline constexpr const char* kPeerComputer = "KORVOPEER";
inline constexpr const char* kDdeServerName = "KORVO_PEER_DDE";
inline constexpr const char* kDdeShare = "KorvoParameter";
inline constexpr const char* kOpcServerName = "KORVO_PEER_OPC";
inline constexpr const char* kOpcProgId = "HALM.OPC_Korvo.1";
// The class the installation registers for that ProgID.
inline constexpr const char* kOpcClassId = "{7A3C9E51-0D42-4B6F-8E19-C2D54F8A6B30}";
inline constexpr const char* kDdeStation = "PEER_DDE";
inline constexpr const char* kOpcStation = "PEER_OPC";
inline constexpr const char* kDdeBlock = "DDE_TANK";
inline constexpr const char* kOpcBlock = "OPC_TANK";
} // namespace plant

class WholeSystem
{
public:
    WholeSystem();
    ~WholeSystem();
    WholeSystem(const WholeSystem&) = delete;
    WholeSystem& operator=(const WholeSystem&) = delete;

    // The folder the engineer saves the project into (host form).
    const std::string& Scratch() const { return m_scratch; }
    std::string ProjectPath() const { return m_scratch + "/" + plant::kProjectName; }

    // Starts the main program in this process; `fresh` installs it anew first (an empty
    // installation whose set-up tool gave level 0 the engineer's password). Every message box is
    // recorded and answered as a user who agrees would answer it.
    void StartProgram(bool fresh);
    // Logs in at the level through the main window's log-in dialog with the password typed.
    void LogIn(int level, const char* password);
    // Closes the main window as the user does and ends the program.
    void CloseProgram();
    bool IsRunning() const { return m_app != nullptr; }

    CKorvolibApp& App() const { return *m_app; }
    CMainFrame* Frame() const;
    CKorvolibDoc* Project() const;
    // The main window's title bar text.
    std::string MainWindowTitle() const;
    // A command of the main window's menu or tool bar.
    void Command(UINT id) const;
    // Delivers what waits and gives the program its idle time.
    void Settle() const;

    // Writes the window as the next numbered picture ("NN-<name>.png") and logs one line
    // naming it and what it shows.
    void Picture(HWND window, const std::string& name, const std::string& shows);
    // Takes a picture that another program wrote (host path) as the next numbered one, moved
    // into the picture folder, with its log line.
    void AdoptPicture(const std::string& file, const std::string& name, const std::string& shows);
    const std::string& PictureFolder() const { return m_pictures; }
    const std::vector<std::string>& PictureNames() const { return m_pictureNames; }

    // The texts of the message boxes since the last call.
    std::vector<std::string> TakeBoxes();

private:
    // The next numbered file name of a picture, logged with what it shows.
    std::string NextPicture(const std::string& name, const std::string& shows);

    std::string m_scratch;
    std::string m_pictures;
    int m_nextPicture = 1;
    std::vector<std::string> m_pictureNames;
    std::vector<std::string> m_boxes;
    std::unique_ptr<ShellServices> m_shell;
    struct Installed;
    std::unique_ptr<Installed> m_installed;
    std::unique_ptr<CKorvolibApp> m_app;
};

// Names the step in every failure inside it and in the log.
class Step
{
public:
    explicit Step(const char* name);
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

private:
    testing::ScopedTrace m_trace;
};

// The steps, in the order the test takes them.
void BuildStations(WholeSystem& system);
void BuildScriptsAndEvents(WholeSystem& system);
void BuildCalendarsAndRecipes(WholeSystem& system);
void ReadTheEngineeringBack(WholeSystem& system);
void BuildLibrary(WholeSystem& system);
void DrawPages(WholeSystem& system);
void SaveToTheRepository(WholeSystem& system);
void RunThePlant(WholeSystem& system);
void PrintTheReports(WholeSystem& system);
} // namespace korvo::e2e
