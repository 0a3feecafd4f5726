// The alarm window's record of one event.
#include "korvo/events/ErrorMessOut.h"

#include "korvo/model/ErrorMessage.h"
#include "korvo/util/LocaleTime.h"

// Holds what the alarm window keeps of one event and builds its display line. The constructor
// derives the starting flags from the definition, which may be null; later changes are made
// directly on the public fields.
IMPLEMENT_DYNAMIC(CErrorMessOut, CObject)

CErrorMessOut::CErrorMessOut(CErrorMessage* definition, const CString& text, LONGLONG raiseTime,
                             WORD cycleSequence, BOOL repeatReminder, LONG lineNumber)
    : m_text(text), m_raiseTime(raiseTime), m_cycleSequence(cycleSequence), m_repeatReminder(repeatReminder),
      m_lineNumber(lineNumber), m_pDefinition(definition)
{
    // Without a definition the kind counts as a range, so the record starts active, and the
    // missing flag makes it start acknowledged.
    const int kind =
        definition ? static_cast<int>(definition->m_kind) : static_cast<int>(CErrorMessage::kKindRange);
    const bool momentary = kind == CErrorMessage::kKindChange || kind == CErrorMessage::kKindIncrease ||
                           kind == CErrorMessage::kKindDecrease;
    m_active = momentary ? FALSE : TRUE;
    const bool asksAcknowledgement = definition && (definition->m_flags & CErrorMessage::kFlagAcknowledge);
    m_acknowledged = asksAcknowledgement ? FALSE : TRUE;
}

CString CErrorMessOut::MakeText(LONGLONG raiseTime, const char* message)
{
    return CLocaleTime(raiseTime).FormatTime(TRUE, TRUE, FALSE, TRUE) + " - " + (message ? message : "");
}
