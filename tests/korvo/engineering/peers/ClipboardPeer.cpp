// A second program for the station sheet's clipboard tests: it makes a small plant, copies one
// object of it to the clipboard through its own station sheet and keeps the clipboard served
// until it is told to stop.
//   korvo_station_clipboard_peer <station|block|variable> <ready file> <stop file>
// It writes the ready file once the copy is on the clipboard and ends when the stop file
// exists (or after 60 seconds).
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetLink.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{
class PeerDocument : public StationSheetLink
{
public:
    PeerDocument()
    {
        auto* station = new CStation;
        station->StationName = "Remote";
        auto* description = new SysDescription(0);
        description->SetName("PLC9");
        station->SetDescription(description);
        auto* block = new CDbs(station);
        block->BufferName = "RB1";
        block->BufferSize = 12;
        station->AddDbs(block);
        const char* names[] = {"RemoteA", "RemoteB"};
        for (int i = 0; i < 2; ++i)
        {
            auto* variable = new CPMaker(block);
            variable->SetText(kPMakerName, names[i]);
            variable->PMakerType = 2;
            variable->Offset = static_cast<WORD>(2 * i);
            variable->PMakerID = static_cast<DWORD>(900 + i);
            block->AddVariable(variable);
        }
        m_stations.Add(station);
    }
    ~PeerDocument() override
    {
        for (int i = 0; i < m_stations.GetSize(); ++i)
            delete m_stations.GetAt(i);
    }
    const CObArray* GetDocumentStations() override { return &m_stations; }

private:
    CObArray m_stations;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    if (!AfxWinInit(argc, argv))
        return 3;
    int result = 0;
    {
        PeerDocument document;
        CSeam<StationSheetLink>::CScoped link(&document);
        CStationSheet sheet(nullptr, nullptr);
        CStation* station = sheet.GetStation(1);
        const std::string what = argv[1];
        BOOL copied = FALSE;
        if (what == "station")
            copied = sheet.CopyStationToClipboard(station);
        else if (what == "block")
            copied = sheet.CopyDbsToClipboard(station->GetDbs(0));
        else
            copied = sheet.CopyPMakerToClipboard(station->GetDbs(0)->GetVariable(1));
        if (copied)
        {
            std::ofstream(argv[2]) << "ready\n";
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!std::filesystem::exists(argv[3]) && std::chrono::steady_clock::now() < end)
            {
                AfxPumpWaitingMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        else
        {
            result = 1;
        }
        sheet.DeleteLists();
    }
    AfxWinTerm();
    return result;
}
