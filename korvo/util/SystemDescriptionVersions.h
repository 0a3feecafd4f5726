// The format versions at which the stored system description changed: the first version that
// stores the change. The main program and the report generator each read the file with their own
// classes; both take the versions from here so that they stay in step with the stored form.
#pragma once

namespace SystemDescriptionVersion
{
// ---- the station record

// From here the station head names its server; before, it ends with a fifth 16-bit word.
inline constexpr int kStationServerName = 206;
// From here (up to kServerDescription) a server kind follows the station's data blocks.
inline constexpr int kStationServerKind = 254;
// From here the station stores a server description object instead of the server's name and kind.
inline constexpr int kServerDescription = 320;
// From here the station stores its home folder and the bridge computer.
inline constexpr int kStationHome = 325;
// From here the station stores its kind of communication.
inline constexpr int kStationCommunication = 327;
// From here the station's home folders are a list and the station and the server description
// each store their automatic switching.
inline constexpr int kAutomaticSwitching = 332;

// ---- the server description

// Before this the description's name carries a prefix up to its first full stop.
inline constexpr int kDescriptionPlainName = 331;
// From here the description stores the class ids of its variants.
inline constexpr int kDescriptionClassIds = 335;

// ---- the data block

// From here the block stores its expiry time.
inline constexpr int kBlockExpiry = 311;
// From here the block's period is 32 bits followed by a hysteresis; before, a 16-bit period.
inline constexpr int kBlockPeriodHysteresis = 315;
// Before this the stored expiry time is not used.
inline constexpr int kBlockExpiryUsed = 316;
// From here the block stores its flags.
inline constexpr int kBlockFlags = 336;

// ---- the variable record

// From here the old access byte carries the first flag of the third flag byte.
inline constexpr int kVariableThirdFlag = 205;
// From here the constant is a flag (in the old access byte until kVariableAccessLevel); before, a
// 16-bit word and the constant's value follow the interval.
inline constexpr int kVariableConstantFlag = 232;
// From here the third flag byte and the access level (a word after the flags) are stored apart;
// before, one old access byte holds the level and two flags.
inline constexpr int kVariableAccessLevel = 233;
// From here the input range, the limits, the display range, the comment and the dead band are
// stored (before kVariableObjects each parameter a constant or the name of a supplying variable).
inline constexpr int kVariableRanges = 235;
// From here the validity variable's name, the identifiers and the validity limits follow.
inline constexpr int kVariableValidity = 247;
// From here the DDE item's name is stored.
inline constexpr int kVariableDdeItem = 256;
// From here the variable's archive id is stored.
inline constexpr int kVariableArchiveId = 257;
// From here the smoothing setting is stored.
inline constexpr int kVariableSmoothing = 261;
// From here the archive traffic check is stored.
inline constexpr int kVariableArchiveCheck = 262;
// From here the fourth flag byte and the time variable's name are stored.
inline constexpr int kVariableFourthFlag = 264;
// From here the offset is a 16-bit word; before, a byte.
inline constexpr int kVariableWideOffset = 267;
// From here the fourth flag byte is stored whole; before, only its first bit counts.
inline constexpr int kVariableWholeFourthFlag = 311;
// From here the archive table number is stored.
inline constexpr int kVariableArchiveTable = 317;
// From here the interval is 32 bits; before, 16 bits without sign.
inline constexpr int kVariableLongInterval = 319;
// From here the texts are one list, the flags eight bytes, and the archive and smoothing settings
// objects of their own; the older layouts keep them among the fields.
inline constexpr int kVariableObjects = 321;
// From here the eighth flag byte is stored.
inline constexpr int kVariableEighthFlag = 323;
// From here the OPC uncertainty mask is stored.
inline constexpr int kVariableOpcMask = 329;
// From here a text constant is stored.
inline constexpr int kVariableTextConstant = 334;
} // namespace SystemDescriptionVersion
