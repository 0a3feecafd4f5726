// Identifiers of the OPC interfaces and of the server categories, as the OPC Foundation
// publishes them.
#pragma once

#include "platform/com/ComTypes.h"

// Supplies the identifiers by which interfaces are asked for and kinds of server are looked up, as
// constants that can be used in constant expressions. Those of the Data Access interfaces differ
// in their first field alone, so this macro takes that field and adds the shared rest: 0x39C13A4D
// becomes 39C13A4D-011E-11D0-9675-0020AFD8ADB3. The other identifiers are written out in full. The
// constants are inline, so the files that include them share one object for each.
#define KORVO_OPC_DA_IID(first)                                                                              \
    IID                                                                                                      \
    {                                                                                                        \
        first, 0x011E, 0x11D0,                                                                               \
        {                                                                                                    \
            0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3                                                   \
        }                                                                                                    \
    }

inline constexpr IID IID_IOPCServer = KORVO_OPC_DA_IID(0x39C13A4D);
inline constexpr IID IID_IOPCServerPublicGroups = KORVO_OPC_DA_IID(0x39C13A4E);
inline constexpr IID IID_IOPCBrowseServerAddressSpace = KORVO_OPC_DA_IID(0x39C13A4F);
inline constexpr IID IID_IOPCGroupStateMgt = KORVO_OPC_DA_IID(0x39C13A50);
inline constexpr IID IID_IOPCPublicGroupStateMgt = KORVO_OPC_DA_IID(0x39C13A51);
inline constexpr IID IID_IOPCSyncIO = KORVO_OPC_DA_IID(0x39C13A52);
inline constexpr IID IID_IOPCAsyncIO = KORVO_OPC_DA_IID(0x39C13A53);
inline constexpr IID IID_IOPCItemMgt = KORVO_OPC_DA_IID(0x39C13A54);
inline constexpr IID IID_IEnumOPCItemAttributes = KORVO_OPC_DA_IID(0x39C13A55);
// The first field jumps from 0x39C13A55 to 0x39C13A70 here, where the version 2.0 interfaces
// begin; the numbers are fixed by the standard and cannot be closed up.
inline constexpr IID IID_IOPCDataCallback = KORVO_OPC_DA_IID(0x39C13A70);
inline constexpr IID IID_IOPCAsyncIO2 = KORVO_OPC_DA_IID(0x39C13A71);
inline constexpr IID IID_IOPCItemProperties = KORVO_OPC_DA_IID(0x39C13A72);

#undef KORVO_OPC_DA_IID

inline constexpr IID IID_IOPCCommon{
    0xF31DFDE2, 0x07B6, 0x11D2, {0xB2, 0xD8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};
// Differs from IID_IOPCCommon only in the last digit of the first field, 1 instead of 2.
inline constexpr IID IID_IOPCShutdown{
    0xF31DFDE1, 0x07B6, 0x11D2, {0xB2, 0xD8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};

// Historical Data Access 1.0 and Alarms and Events 1.0.
inline constexpr IID IID_IOPCHDA_Server{
    0x1F1217B0, 0xDEE0, 0x11D2, {0xA5, 0xE5, 0x00, 0x00, 0x86, 0x33, 0x93, 0x99}};
inline constexpr IID IID_IOPCHDA_Browser{
    0x1F1217B1, 0xDEE0, 0x11D2, {0xA5, 0xE5, 0x00, 0x00, 0x86, 0x33, 0x93, 0x99}};
inline constexpr IID IID_IOPCEventServer{
    0x65168851, 0x5783, 0x11D1, {0x84, 0xA0, 0x00, 0x60, 0x8C, 0xB8, 0xA7, 0xE9}};

// Server categories: Data Access 1.0 and 2.0, Alarms and Events 1.0, Historical Data Access 1.0.
inline constexpr CATID CATID_OPCDAServer10{
    0x63D5F430, 0xCFE4, 0x11D1, {0xB2, 0xC8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};
// A category, not an interface: it serves to find servers of version 2.0 and is no argument for
// QueryInterface. It differs from the 1.0 category in the first field, 0x63D5F432 instead of
// 0x63D5F430.
inline constexpr CATID CATID_OPCDAServer20{
    0x63D5F432, 0xCFE4, 0x11D1, {0xB2, 0xC8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};
inline constexpr CATID CATID_OPCAEServer10{
    0x58E13251, 0xAC87, 0x11D1, {0x84, 0xD5, 0x00, 0x60, 0x8C, 0xB8, 0xA7, 0xE9}};
inline constexpr CATID CATID_OPCHDAServer10{
    0x7DE5B060, 0xE089, 0x11D2, {0xA5, 0xE6, 0x00, 0x00, 0x86, 0x33, 0x93, 0x99}};
