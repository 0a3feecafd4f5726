// SysDescription: the description of the data server or communication system a station talks
// to: its kind, its connection variants (for example a main and a backup computer) with the
// settings each needs, which variant is current, and the run-time link of the communication
// layer. The machine's list of known servers is kept below the registry key
// "SOFTWARE\HALM\Korvo\Servers" of HKEY_LOCAL_MACHINE, one subkey per server; an older
// installation kept it in the program profile.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <functional>
#include <string_view>

class DdeServerLink;
struct RegKeyContents;
class OpcServerLink;

// Where the message of a failed registry write of a server description goes: a window above
// shows it. None installed: nowhere.
class ServerSaveErrorLink
{
public:
    virtual ~ServerSaveErrorLink() = default;
    virtual void ShowSaveError(const CString& text) = 0;
};
template <> CSeam<ServerSaveErrorLink>::Slot CSeam<ServerSaveErrorLink>::s_slot;

class SysDescription : public CObject
{
    DECLARE_SERIAL(SysDescription)
public:
    enum Kind : int
    {
        kBlockServer = 0,
        kDdeServer = 1,
        kProcessMemory = 2, // "_Memory"
        kSystemValues = 3,  // "_System"
        kOpcServer = 4
    };
    // The per-variant texts.
    enum VariantText : int
    {
        kVariantName,     // display name
        kVariantServer,   // DDE service of a local server; program or class identifier of an OPC server
        kVariantCLSID,    // class identifier of an OPC server
        kVariantShare,    // network DDE share (topic of a network variant)
        kVariantEXE,      // program that starts a local server
        kVariantTopic,    // DDE topic of a local server
        kVariantComputer, // the other computer of a network variant
        kVariantTextCount
    };

    static constexpr const char* kMemoryName = "_Memory";
    static constexpr const char* kSystemName = "_System";
    static constexpr const char* kServersKey = "SOFTWARE\\HALM\\Korvo\\Servers";
    // The topic of a local block data server.
    static constexpr const char* kBlockServerTopic = "valdex";
    // More variants than this are damaged settings.
    static constexpr int kMaxVariants = 1024;

    // One variant with empty texts, kind 0.
    SysDescription();
    // Kinds 2 and 3 give the internal descriptions "_Memory" and "_System" (name and first
    // variant name); any other value a default description.
    explicit SysDescription(int kind);
    // Everything but the current variant (0), the links and the sharing stations.
    SysDescription(const SysDescription& other);
    SysDescription& operator=(const SysDescription&) = delete;

    const CString& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    BOOL IsInternal() const { return m_kind == kProcessMemory || m_kind == kSystemValues; }

    int GetVariantCount() const { return m_variantCount; }
    // Resizes every per-variant list (new variants empty, flags 0); the current variant stays
    // inside the new count.
    void SetVariantCount(int count);
    int GetCurrentVariant() const { return m_currentVariant; }
    // Makes a variant current in the configuration (no connection is touched), kept inside
    // the variants.
    void SetCurrentVariant(int index)
    {
        m_currentVariant = index < 0 ? 0 : (index >= m_variantCount ? m_variantCount - 1 : index);
    }

    // Texts and flags of variant `variant`; "" and FALSE outside the variants.
    const CString& GetVariantText(VariantText which, int variant) const;
    void SetVariantText(VariantText which, int variant, const char* text);
    BOOL GetNetworkOption(int variant) const;
    void SetNetworkOption(int variant, BOOL on);
    BOOL GetVariantNet(int variant) const;
    void SetVariantNet(int variant, BOOL on);
    // The network mode of a variant as one letter: "X" no network option, "L" option without
    // VariantNet, "N" both.
    char GetNetworkLetter(int variant) const;

    // Item names of a block data server: four of the station (0-3), two of the block (0-1).
    const CString& GetStationItem(int index) const;
    void SetStationItem(int index, const char* text);
    const CString& GetBlockItem(int index) const;
    void SetBlockItem(int index, const char* text);

    // The run-time links of the communication layer (not owned).
    DdeServerLink* GetDdeLink() const { return m_pDdeLink; }
    void SetDdeLink(DdeServerLink* link) { m_pDdeLink = link; }
    OpcServerLink* GetOpcLink() const { return m_pOpcLink; }
    void SetOpcLink(OpcServerLink* link) { m_pOpcLink = link; }
    // In run mode: the stations that share this description, joined by ",".
    const CString& GetSharingStations() const { return m_sharingStations; }
    void AddSharingStation(const char* station);

    // Name, kind, VariantCount, the six item names, ServerSwitchAuto, then the lists (count,
    // then the elements): names, servers, shares, programs, topics, network options,
    // VariantNet, computers and class identifiers.
    void Serialize(CArchive& ar) override;

    // The description of this name from its registry subkey; FALSE for the internal names, a
    // missing key or type, an unknown type letter and a missing or zero variant count.
    BOOL LoadFromRegistry();
    // Writes the description into its registry subkey. A failure is shown once per list: when
    // *showError is TRUE, the message goes to the error display and *showError becomes FALSE.
    BOOL SaveToRegistry(BOOL* showError);
    // Adds the description's subkey, as SaveToRegistry writes it, to the new contents of the
    // servers key; FALSE (nothing added) for an internal description or a name that is no key.
    BOOL AddToRegistryContents(RegKeyContents& servers) const;
    // Whether a server of this name can have its own subkey: not empty, no "\", no control
    // character, at most 255 bytes.
    static BOOL IsStorableName(const char* name);
    // The older layout from the program profile (section = the name); FALSE without "Type".
    BOOL LoadFromProfile();
    // Empties the texts that a variant's kind and network mode do not use.
    void ClearUnusedEntries();

    // Same name; with compareNetwork also the same ServerSwitchAuto, variant count and, per
    // variant, VariantNet and computer.
    BOOL IsSameServer(const SysDescription& other, BOOL compareNetwork) const;
    // Both internal or both not, the same variant count, and VariantNet equal where the other
    // variant has the network option.
    BOOL IsCompatible(const SysDescription& other) const;
    // ServerSwitchAuto, the unnamed value, and per variant VariantNet and computer.
    void CopyNetworkSettings(const SysDescription& other);

    // Whether the run start gave the description the client of its kind (only descriptions
    // whose stations carry process variables get one).
    BOOL HasLinkForKind() const;
    BOOL IsConnected() const;
    // "OK"/"!!!" for DDE links, the OPC server state from the language library, "!!!"/"???"
    // while an OPC link is not connected; empty for the internal kinds.
    CString GetStatusText() const;
    // Switches the link to another variant (clamped into the variants) and makes it reconnect
    // at once; nothing without a link, for a single variant or for the current one.
    void SelectVariant(int index);
    // The next variant, after the last the first.
    void SelectNextVariant();
    // The DDE service and topic of the current variant: "\\computer\NDDE$" and the share for a
    // network variant, else the server and the topic ("valdex" for a block data server).
    CString GetDdeService() const;
    CString GetDdeTopic() const;

    BYTE ServerSwitchAuto = 1; // switch to the next variant when a connection fails
    // The description's identifier in the project database; 0 while it has none (memory only).
    DWORD m_databaseId = 0;

private:
    BOOL HasVariant(int variant) const { return variant >= 0 && variant < m_variantCount; }
    void SizeLists(int count);
    LONG WriteToKey(HKEY key) const;
    // The string values of the subkey, "Type" first ("VariantCount" is a number), each handed
    // to `put` with its name (valid during the call only).
    void
    ForEachRegistryText(const std::function<void(std::string_view name, std::string_view text)>& put) const;
    void ReportSaveError(LONG error, BOOL* showError) const;

    CString m_name;
    int m_variantCount = 1;
    int m_currentVariant = 0;
    CStringArray m_texts[kVariantTextCount];
    CByteArray m_networkOption;
    CByteArray m_variantNet;
    BYTE m_unnamed = 0;
    CString m_stationItems[4];
    CString m_blockItems[2];
    int m_kind = kBlockServer;
    DdeServerLink* m_pDdeLink = nullptr;
    OpcServerLink* m_pOpcLink = nullptr;
    CString m_sharingStations;
};
