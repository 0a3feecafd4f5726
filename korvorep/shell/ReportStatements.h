// The confirmation of a report document's own head and foot SQL statements: they change the
// database with the report generator's login, so whoever runs a document confirms them once.
// The report generator's profile (section "Confirmed statements") remembers each document's
// path with the digest of what was confirmed; a change of any statement asks again. Where
// nobody can be asked (the unattended printing), unconfirmed statements run only when the
// command line carries kRunStatementsSwitch; otherwise the report is made without them and the
// program log says why.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CKorvolibDoc;
class CWinApp;

constexpr const char* kRunStatementsSwitch = "--run-statements";
constexpr const char* kConfirmedStatementsSection = "Confirmed statements";

// Takes the switch out of the arguments wherever it stands (the other tokens keep their
// order); TRUE when it was there.
BOOL TakeRunStatementsSwitch(std::vector<CString>& arguments);

// The document's statements as the user reads them: every report's head and foot statements
// with their places.
CString DescribeReportStatements(const CKorvolibDoc& document);
// The digest (hexadecimal BLAKE2b) of every report's statements with their places; any change
// gives another.
CString DigestReportStatements(const CKorvolibDoc& document);

// Whether the document's statements may run now. Confirmed before (the same path and digest in
// the profile): yes. Otherwise with a user present (not unattended) the user is asked, and a
// yes is remembered; unattended, yes only with the switch. Every no is logged with its reason.
BOOL ConfirmReportStatements(CWinApp& app, const CKorvolibDoc& document, BOOL unattended, BOOL runSwitch);
