// Type names and quality phrases.
#include "korvo/model/ValueTexts.h"

#include <array>

namespace
{
// The table is built at the first call and then shared: LoadTypeNames, ClearTypeNames and
// GetTypeNameText all work on this one instance. Nothing here locks it, so loading or clearing
// must not overlap with a reader.
std::array<CString, 256>& TypeNames()
{
    static std::array<CString, 256> names;
    return names;
}

// Indexes into kQualityPhrases, so both lists must keep the same order. The eight values from
// kBadNonSpecific to kBadOutOfService must also stay in sub-status order, because
// GetQualityTextParts computes them instead of naming them.
enum Phrase
{
    kUnknown,
    kGoodUnknown,
    kGoodNonSpecific,
    kGoodLocalOverride,
    kBadUnknown,
    kBadNonSpecific,
    kBadConfigurationError,
    kBadNotConnected,
    kBadDeviceFailure,
    kBadSensorFailure,
    kBadLastKnownValue,
    kBadCommFailure,
    kBadOutOfService,
    kUncertainUnknown,
    kUncertainNonSpecific,
    kUncertainLastUsableValue,
    kUncertainSensorNotAccurate,
    kUncertainUnitsExceeded,
    kUncertainSubNormal
};

// Index of the program-made suffix in kQualitySuffixes, just past the values 0 to 3 that the two
// limit bits can take.
constexpr int kByKorvo = 4;
} // namespace

const char* const kQualityPhrases[kQualityPhraseCount] = {"Unknown",
                                                          "Good, unknown",
                                                          "Good, non specific",
                                                          "Good, local override",
                                                          "Bad, unknown",
                                                          "Bad, non specific",
                                                          "Bad, configuration error",
                                                          "Bad, not connected",
                                                          "Bad, device failure",
                                                          "Bad, sensor failure",
                                                          "Bad, last known value",
                                                          "Bad, comm failure",
                                                          "Bad, out of service",
                                                          "Uncertain, unknown",
                                                          "Uncertain, non specific",
                                                          "Uncertain, last usable value",
                                                          "Uncertain, sensor not accurate",
                                                          "Uncertain, engineering units exceeded",
                                                          "Uncertain, sub-normal"};

const char* const kQualitySuffixes[5] = {"", ", low limited", ", high limited", ", constant", ", by korvo"};

void LoadTypeNames()
{
    auto& names = TypeNames();
    for (UINT code = 0; code < names.size(); ++code)
    {
        CString name;
        // The slot is overwritten even when the string is missing, so a second load keeps no name
        // from the first.
        if (!name.LoadString(kTypeNameStringBase + code))
            name.Empty();
        names[code] = name;
    }
}

void ClearTypeNames()
{
    for (CString& name : TypeNames())
        name.Empty();
}

// A BYTE cannot go past the 256 entries, so the index needs no check. The result refers into the
// table, so a later load or clear changes the text seen through it.
const CString& GetTypeNameText(BYTE code)
{
    return TypeNames()[code];
}

// Splits the word into status (0xC0), sub-status (0x3C) and limit (3) and hands out pointers to
// constant texts, which the caller must not free. For 0xD9 the status is 0xC0, the sub-status 0x18
// and the limit 1, which gives "Good, local override" and ", low limited".
void GetQualityTextParts(WORD quality, const char** phraseText, const char** suffixText)
{
    const unsigned subStatus = quality & 0x3C;
    const unsigned limit = quality & 3;
    int phrase = kUnknown;
    int suffix = 0;
    switch (quality & 0xC0)
    {
    case 0xC0:
        phrase = subStatus == 0 ? kGoodNonSpecific : subStatus == 0x18 ? kGoodLocalOverride : kGoodUnknown;
        suffix = static_cast<int>(limit);
        break;
    case 0x40:
        switch (subStatus)
        {
        case 0x00:
            phrase = kUncertainNonSpecific;
            break;
        case 0x04:
            phrase = kUncertainLastUsableValue;
            break;
        case 0x10:
            phrase = kUncertainSensorNotAccurate;
            break;
        case 0x14:
            phrase = kUncertainUnitsExceeded;
            break;
        case 0x18:
            phrase = kUncertainSubNormal;
            break;
        default:
            phrase = kUncertainUnknown;
            break;
        }
        suffix = static_cast<int>(limit);
        break;
    case 0x00:
        phrase = kBadUnknown;
        // Sub-status values are multiples of 4, so 0x00 to 0x1C map onto eight consecutive
        // phrases: 0x08 / 4 = 2 gives "Bad, not connected". Higher ones keep "Bad, unknown".
        if (subStatus <= 0x1C)
            phrase = kBadNonSpecific + static_cast<int>(subStatus / 4);
        if (quality & 0x200)
            suffix = kByKorvo;
        break;
    // Reached for status 0x80; its limit bits are ignored and the suffix stays empty.
    default:
        phrase = kUnknown;
        break;
    }
    *phraseText = kQualityPhrases[phrase];
    *suffixText = kQualitySuffixes[suffix];
}

CString FormatQuality(WORD quality)
{
    const char* phrase = nullptr;
    const char* suffix = nullptr;
    GetQualityTextParts(quality, &phrase, &suffix);
    CString text(phrase);
    text += suffix;
    return text;
}
