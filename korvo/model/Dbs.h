// CDbs: a data block of a station: a block of raw bytes that a control system or data server
// transfers as a whole, with its refresh settings, and the owner of the process variables that
// live in it. Once per run cycle the block merges what the server delivered into its current
// image, keeping the bits its hold masks hold (values written by the program), and marks its
// variables for refresh. For servers that deliver single items the block only groups variables.
#pragma once

#include "korvo/model/ComStaDbsPmk.h"

#include "platform/base/Array.h"

#include <vector>

class CStation;
class CPMakerConf;
class DbsLink;
class OpcGroupLink;

class CDbs : public CComStaDbsPmk
{
    DECLARE_SERIAL(CDbs)
public:
    // Run flags.
    static constexpr BYTE kRunInvalidate = 0x02;  // request: refresh every variable
    static constexpr BYTE kRunNewData = 0x04;     // the server delivered new data
    static constexpr BYTE kRunMerged = 0x08;      // data were merged
    static constexpr BYTE kRunFailed = 0x10;      // the delivery failed
    static constexpr BYTE kRunFailureSeen = 0x20; // the failure was seen in the previous cycle
    // Block flags (stored).
    static constexpr BYTE kConvert_VT_BOOL = 0x01; // OPC boolean values are converted

    static constexpr LONG kMaxExpireTime = 43200000;
    static constexpr LONG kExpireNever = 0x7FFFFFFF;

    CDbs();
    explicit CDbs(CStation* owner);
    // Copies the settings and the current image, not the run-time buffers; with copyVariables
    // also every variable (a bare configuration as a configuration, any other as a run-time
    // variable), each owned by the new block.
    CDbs(const CDbs& other, CStation* owner, BOOL copyVariables);
    CDbs(const CDbs&) = delete;
    CDbs& operator=(const CDbs&) = delete;
    ~CDbs() override;

    int GetObjectKind() const override;
    const CString& GetNameString() const override;
    const char* GetNameText() const override;

    CStation* GetOwner() const { return m_pOwner; }
    // The item of the block in its data server's conversation: the station's name, " - " and
    // the block's name.
    CString GetDdeItemName() const;
    void SetOwner(CStation* owner) { m_pOwner = owner; }
    DbsLink* GetLink() const { return m_pLink; }
    void SetLink(DbsLink* link) { m_pLink = link; }
    // The block's OPC group while its station is an OPC server and connected.
    OpcGroupLink* GetOpcGroup() const { return m_pOpcGroup; }
    void SetOpcGroup(OpcGroupLink* group) { m_pOpcGroup = group; }
    // The update rate requested of the server for this block (run time; kept by copies).
    LONG GetRequestedRate() const { return static_cast<LONG>(m_requestedRate); }
    void SetRequestedRate(LONG rate) { m_requestedRate = static_cast<DWORD>(rate); }

    // The variables, owned by the block.
    int GetVariableCount() const { return m_variables.GetSize(); }
    CPMakerConf* GetVariable(int index) const;
    // Takes ownership and makes this block the variable's owner.
    void AddVariable(CPMakerConf* variable);
    // The array itself, for editing that reorders or takes variables out.
    CTypedPtrArray<CObArray, CPMakerConf*>& GetVariableArray() { return m_variables; }
    void DeleteVariables();

    // Clamps the settings by the kind of the owner station's server.
    void ValidateSettings();
    // Allocated size := BufferSize rounded up to a multiple of 4 (at least 4); new zeroed
    // current and incoming images and hold masks of that size.
    void AllocateBuffers();
    // Frees the incoming image and the hold masks (the current image stays).
    void FreeBuffers();
    // Sets every constant variable (and, when asked, every variable sent to the control
    // system) from its configuration and sends it with a good quality.
    void ApplyConstants(BOOL includeSendToSys);
    // One run-cycle step, driven by the run flags; `time` is the cycle's time.
    void ProcessCycle(LONG time);

    // A value written into the block: the bits of `mask` of `raw` go into the current image at
    // `offset` (byte i of raw at offset + i) and into hold mask 2; the link is told that the
    // image holds written bits, and the block asks for a refresh of its variables. Bytes
    // outside the image are left out.
    void TakeWrittenValue(WORD offset, DWORD raw, DWORD mask);

    BYTE GetRunFlags() const { return m_runFlags; }
    void SetRunFlags(BYTE flags) { m_runFlags = flags; }
    LONG GetNewestChangeTime() const { return m_newestChange; }
    void SetNewestChangeTime(LONG time) { m_newestChange = time; }
    void RaiseNewestChangeTime(LONG time)
    {
        if (time > m_newestChange)
            m_newestChange = time;
    }
    LONG GetLastMergeTime() const { return m_lastMergeTime; }
    DWORD GetAllocatedSize() const { return m_allocatedSize; }

    // The images and masks; empty while not allocated. The communication layer fills the
    // incoming image and the hold masks.
    std::vector<BYTE>& CurrentImage() { return m_current; }
    std::vector<BYTE>& IncomingImage() { return m_incoming; }
    std::vector<BYTE>& HoldMask1() { return m_holdMask1; }
    std::vector<BYTE>& HoldMask2() { return m_holdMask2; }
    const std::vector<BYTE>& CurrentImage() const { return m_current; }

    // Name (string), BuffAttr1, BufferSize, BuffAttr2 (16 bits each), Period (32),
    // Hysterezis (float), the variables array as an object, ExpireTime (32), block flags (8).
    void Serialize(CArchive& ar) override;

    CString BufferName;
    WORD BuffAttr1 = 0;
    WORD BuffAttr2 = 0;
    WORD BufferSize = 0;
    DWORD Period = 0;
    float Hysterezis = 0.0f;
    LONG ExpireTime = 0;
    BYTE BlockFlags = 0;

private:
    template <class Action> void ForEachRunTimeVariable(Action action);

    CStation* m_pOwner = nullptr;
    DbsLink* m_pLink = nullptr;
    OpcGroupLink* m_pOpcGroup = nullptr;
    DWORD m_spare1 = 0;
    DWORD m_allocatedSize = 0; // up to 65536
    DWORD m_requestedRate = 0;
    std::vector<BYTE> m_current;
    std::vector<BYTE> m_incoming;
    std::vector<BYTE> m_holdMask1;
    std::vector<BYTE> m_holdMask2;
    LONG m_lastMergeTime = 0;
    LONG m_newestChange = -1;
    BYTE m_runFlags = 0;
    DWORD m_spare2 = 0;
    CTypedPtrArray<CObArray, CPMakerConf*> m_variables;
};
