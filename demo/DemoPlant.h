// What the parts of the demo project generator share: the names the pages, the script, the
// schedule, the report and the peer stations agree on.
#pragma once

#include "platform/base/Rect.h"
#include "platform/base/Types.h"

#include <functional>
#include <string>

class CFontBitmapTables;
class COnePage;
class CProjectContent;

namespace demo
{
// The plant: a tank filled by a pump and emptied through a valve.
constexpr const char* kLevel = "LEVEL";        // m, 0 to 10
constexpr const char* kFlow = "FLOW";          // m3/h through the outlet valve
constexpr const char* kInflow = "INFLOW";      // m3/h delivered by the pump
constexpr const char* kPump = "PUMP";          // 0 stopped, 1 running
constexpr const char* kValve = "VALVE";        // 0 closed, 1 open
constexpr const char* kSetPoint = "SP_INFLOW"; // the pump's delivery set point, m3/h
constexpr const char* kMode = "MODE";          // the pump's mode: 0 off, 1 manual, 2 auto
constexpr const char* kPageSelect = "PAGE_SELECT";
constexpr const char* kInputEnable = "INPUT_ENABLE"; // operator input on (1) or off (0)
constexpr const char* kRemoteAck = "REMOTE_ACK";
// The tank's state from the level: 0 low, 1 normal, 2 high (the script derives it).
constexpr const char* kTankState = "TANK_STATE";
// The outflow of the hour so far, m3 (the script totals FLOW), and the time it was totalled to.
constexpr const char* kFlowTotal = "FLOW_HOUR";
constexpr const char* kTotalTime = "FLOW_HOUR_TIME";
// The time of the run cycle (seconds since 1970) as the script reads it.
constexpr const char* kClockTime = "CLOCK_TIME";
// The pages' titles: text constants.
constexpr const char* kTitleOverview = "TITLE_OVERVIEW";
constexpr const char* kTitleFlows = "TITLE_FLOWS";
constexpr const char* kTitleInstruments = "TITLE_INSTRUMENTS";
constexpr const char* kTitlePlantState = "TITLE_PLANT_STATE";
// The peer's values as the two stations read them, and the value written back.
constexpr const char* kPeerLevelDde = "PEER_LEVEL_DDE";
constexpr const char* kPeerFlowDde = "PEER_FLOW_DDE";
constexpr const char* kPeerAckDde = "PEER_ACK_DDE";
constexpr const char* kPeerLevelOpc = "PEER_LEVEL_OPC";
constexpr const char* kPeerFlowOpc = "PEER_FLOW_OPC";

// Page numbers: the page-switch variable opens a page by its number.
constexpr int kOverviewPage = 1;
constexpr int kFlowPage = 2;
constexpr int kInstrumentsPage = 3;
constexpr int kProfilePage = 4;
constexpr int kMotionPage = 5;
constexpr int kPlantStatePage = 6;
// The template page of a machine (parameters A: on/off, B: flow), opened by the overview's
// template switches of the pump and the valve, never by its number.
constexpr int kUnitPage = 7;
constexpr const char* kUnitPageName = "Unit";
constexpr int kTrendsPage = 8;

// The overview, the flow page, the instruments page and the profile page, drawn with fonts of the
// tables.
void AddPages(CProjectContent& content, CFontBitmapTables& tables);
// The page "Motion": pump and valve as state bitmaps, a marker moving with the level, a set
// point slider and a level lamp, with the bitmaps it writes into `folder`; the overview gets
// a button that opens it.
void AddMotionPage(CProjectContent& content, CFontBitmapTables& tables, const char* folder);
// A two-look page switch (released grey, pressed light blue) that opens the page of that name.
void AddPageSwitch(COnePage& page, RECT where, const char* caption, const char* target, WORD font);
// The overview's drawing of the plant beneath its live objects: the tank, the pipes with their
// joints, the pump as a picture written into `folder`, the labels (one turned along the tank)
// and the current recipe and variant; false when the picture cannot be written.
bool AddOverviewDrawing(CProjectContent& content, CFontBitmapTables& tables, const std::string& folder);
// Writes a 24-bit bitmap file, pixel(x, y) its colour (y from the top), and enters it in the
// tables; its slot.
WORD WriteBitmapFile(CFontBitmapTables& tables, const std::string& path, int width, int height,
                     const std::function<COLORREF(int, int)>& pixel);
// The plant state page, after the others, with the bitmap files it shows written into
// `folder`; false when they cannot be written.
bool AddPlantStatePage(CProjectContent& content, CFontBitmapTables& tables, const std::string& folder);
// The template page "Unit", after the others, and on the overview the template switches that
// open an instance of it for the pump and for the valve.
void AddUnitPage(CProjectContent& content, CFontBitmapTables& tables);
// The page "Trends", after the plant state page: a trend graph of the level with its limit
// zones, the inflow, the outflow and the set point, filled from the archive at the run start;
// the overview gets a button that opens it.
void AddTrendsPage(CProjectContent& content, CFontBitmapTables& tables);
} // namespace demo
