/*
 * Carries event definitions, or stations with their blocks and variables, between object lists and
 * one flat ODBC table. An export checks the table name, opens the source, creates the table and
 * sends rows through RowWriter, in a transaction where the source allows one. An import first
 * finds the marker column, whose version decides which columns may be asked for. It then reads
 * events in one query, or stations in five steps: descriptions, variants, stations, blocks,
 * variables, where later steps need what earlier ones built. A refused row usually leaves its
 * reason in m_error.
 */
#include "korvo/repository/ExpImp.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/ServerList.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/tools/ProgresDlg.h"

#include "lang/Resource.h"

#include "platform/db/CompiledOnce.h"
#include "platform/db/DataSources.h"
#include "platform/db/Diagnostics.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/Statement.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DataSourceDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One value of a row as it is bound: NULL where the row does not fill the column.
struct ExpImpCell
{
    enum Kind
    {
        Null,
        Whole,
        Real,
        Text,
    };
    // Tells which of the three members below holds the value; the others keep their defaults and
    // mean nothing.
    Kind kind = Null;
    LONG whole = 0;
    double real = 0;
    std::string text;
};

// Holds one cell per column of the kind, in the table's column order, since the INSERT names no
// columns and binds by position. Cells start as Null and are filled by column name, so a column
// nobody sets goes out as NULL.
class ExpImpRow
{
public:
    explicit ExpImpRow(char kind) : m_kind(kind), m_cells(ExpImpColumns(kind).size()) {}
    void Whole(const char* column, long long value)
    {
        ExpImpCell& c = At(column);
        c.kind = ExpImpCell::Whole;
        // 32-bit fields go as signed numbers: an unsigned value of 2^31 or more is negative.
        c.whole = static_cast<LONG>(static_cast<DWORD>(value));
    }
    void Real(const char* column, double value)
    {
        ExpImpCell& c = At(column);
        c.kind = ExpImpCell::Real;
        c.real = value;
    }
    void Float(const char* column, float value) { Real(column, ExpImpFloatValue(value)); }
    // A null pointer becomes an empty text and not NULL. That matters for the columns by which the
    // import tells row types apart, as it tests them with IS NULL.
    void Text(const char* column, const char* value)
    {
        ExpImpCell& c = At(column);
        c.kind = ExpImpCell::Text;
        c.text = value ? value : "";
    }
    // Leaves the cell Null for a missing or empty text, where Text would write an empty one.
    void TextIfAny(const char* column, const char* value)
    {
        if (value && *value)
            Text(column, value);
    }
    const std::vector<ExpImpCell>& Cells() const { return m_cells; }

private:
    // The index found is used as it is, so the name must be one of the columns of the row's kind.
    ExpImpCell& At(const char* column)
    {
        return m_cells[static_cast<std::size_t>(ExpImpColumnIndex(m_kind, column))];
    }
    char m_kind;
    std::vector<ExpImpCell> m_cells;
};

namespace
{
// Narrower fields take their own range, never the low bits of a larger number: an Offset of
// 65541 is no offset 5, and a PassLevel of 65536 is no group mask 0 that lets every level write.
constexpr long long kWordMax = 0xFFFF;
constexpr long long kByteMax = 0xFF;

// Needed for cells that are NULL: they carry no value to tell the type, so the column's declared
// type does. Whatever is neither text nor double goes as a 32-bit integer.
SQLSMALLINT SqlTypeOf(ExpImpType type)
{
    switch (type)
    {
    case ExpImpType::Text:
        return SQL_VARCHAR;
    case ExpImpType::Double:
        return SQL_DOUBLE;
    default:
        return SQL_INTEGER;
    }
}

// The values go in the column order of the table the export has just created, so the INSERT names
// no columns: SQLite looks each named column up among all of the table's (135 of them) at every
// compilation (which its ODBC driver makes once only in the form CompiledOnceText gives). The
// marker column at the end is never filled.
CString InsertText(char kind, const CString& table)
{
    CString marks;
    for (std::size_t i = 0; i < ExpImpColumns(kind).size(); ++i)
        marks += marks.IsEmpty() ? "?" : ",?";
    // A kind of three columns gives "INSERT INTO T VALUES (?,?,?,NULL)": one mark per column and
    // the fixed NULL for the marker.
    return CString("INSERT INTO ") + table + " VALUES (" + marks + ",NULL)";
}

CString Message(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// Characters of a UTF-8 text (a continuation byte is no character of its own).
std::size_t CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    // A byte of the form 10xxxxxx continues a character. In the two bytes C3 A9 the first counts
    // and the second is passed over, which makes one character.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

std::size_t CharacterCount(const CString& text)
{
    return CharacterCount(std::string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
}

// A text cut to a number of characters, never inside one.
CString CutCharacters(const CString& text, std::size_t limit)
{
    // Counts lead bytes and stops at the one that would begin character number limit + 1. With a
    // limit of 2, "a", a two-byte letter and "b" are cut before "b", which leaves three bytes. The
    // count rises on lead bytes alone, as the test before && fails for the others. A text within
    // the limit comes back unchanged.
    std::size_t count = 0;
    const char* begin = text.GetString();
    for (const char* p = begin; *p; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80 && count++ == limit)
            return CString(std::string(begin, static_cast<std::size_t>(p - begin)).c_str());
    return text;
}

// A number's shortest text that reads back as the same value.
template <class Number> std::string_view NumberText(Number value, char (&text)[32])
{
    // to_chars writes no terminating zero, so the length comes from the end pointer. The view
    // points into the caller's buffer and holds until that buffer is used again.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string_view(text, static_cast<std::size_t>(result.ptr - text));
}

// One row as the reader fetched it: every column by name, a NULL as empty text or 0. One
// object serves every row of a query, so that the names are indexed once and the texts keep
// their storage; a row is read by name a hundred times over.
class FetchedRow
{
public:
    // The index and the name list keep views of the column names, not copies, so the texts behind
    // the pointers must outlive this object.
    explicit FetchedRow(const std::vector<const char*>& columns) : m_texts(columns.size())
    {
        m_index.reserve(columns.size());
        m_names.reserve(columns.size());
        std::size_t size = 16;
        // Doubling from 16 keeps the size a power of two, which the mask in Index relies on. It
        // ends at four slots per column or more: 100 columns need 400 and get 512.
        while (size < columns.size() * 4)
            size *= 2;
        m_seen.resize(size);
        for (std::size_t i = 0; i < columns.size(); ++i)
        {
            m_index.emplace(columns[i], i);
            m_names.emplace_back(columns[i]);
        }
    }
    // After the statement's execution: every column gets a buffer of its own, as wide as its
    // declared size allows, where the driver lets a bound column be read again whole (a text
    // longer than its buffer is then read by itself). Fetched into buffers, a hundred columns
    // cost the driver about a quarter less than asked for one by one.
    void Bind(CStatement& statement, HDBC connection)
    {
        constexpr SQLUINTEGER kNeeded = SQL_GD_BOUND | SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER;
        SQLUINTEGER extensions = 0;
        if (!SQL_SUCCEEDED(
                SQLGetInfo(connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr)) ||
            (extensions & kNeeded) != kNeeded)
            return;
        std::vector<std::size_t> starts;
        std::size_t total = 0;
        for (std::size_t i = 0; i < m_texts.size(); ++i)
        {
            SQLULEN size = 0;
            SQLSMALLINT type = 0, digits = 0, nullable = 0, nameLength = 0;
            SQLCHAR name[8];
            // Just the size matters here; the eight bytes for the name let the driver cut it. If
            // the call fails, size stays 0 and the column gets the 1024 bytes below.
            SQLDescribeCol(statement, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLength, &type,
                           &size, &digits, &nullable);
            // A character takes up to four bytes; a number's text is short.
            const std::size_t width =
                size == 0 || size > 255 ? 1024 : std::max<std::size_t>(64, size * 4 + 1);
            starts.push_back(total);
            // A declared size of 63 gives 63 * 4 + 1 = 253 bytes, a size of 10 is raised from 41
            // to 64, and an unknown size or one above 255 gets 1024.
            m_widths.push_back(width);
            total += width;
        }
        // Both vectors take their final size before the first column is bound. The driver keeps
        // pointers into them and writes there at each fetch, so they must not grow or be freed
        // while the statement fetches.
        m_buffer.assign(total, '\0');
        m_lengths.assign(m_texts.size(), 0);
        for (std::size_t i = 0; i < m_texts.size(); ++i)
            if (!SQL_SUCCEEDED(SQLBindCol(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR,
                                          m_buffer.data() + starts[i], static_cast<SQLLEN>(m_widths[i]),
                                          &m_lengths[i])))
            {
                // One column that cannot be bound gives up the binding of all of them, so that
                // Read has a single way for the whole row. m_starts is still empty at this point.
                SQLFreeStmt(statement, SQL_UNBIND);
                m_widths.clear();
                return;
            }
        // Set last, as a filled m_starts is what tells Read that the buffers are in use.
        m_starts = std::move(starts);
    }
    // The statement's current row.
    void Read(CStatement& statement)
    {
        for (std::size_t i = 0; i < m_texts.size(); ++i)
        {
            // An unbound column is given SQL_NO_TOTAL, which fails both tests below and ends in
            // GetText. A bound one carries the length the driver reported at this fetch.
            const SQLLEN length = m_starts.empty() ? SQL_NO_TOTAL : m_lengths[i];
            if (length == SQL_NULL_DATA)
                m_texts[i].Empty();
            else if (length >= 0 && static_cast<std::size_t>(length) < m_widths[i])
                std::memcpy(m_texts[i].GetBufferSetLength(static_cast<int>(length)),
                            m_buffer.data() + m_starts[i], static_cast<std::size_t>(length));
            else
                statement.GetText(static_cast<SQLUSMALLINT>(i + 1), m_texts[i]);
        }
    }
    const CString& Text(const char* column) const { return m_texts[Index(column)]; }
    // The column's number; FALSE when it is no finite number (an empty text reads as 0).
    BOOL Number(const char* column, double& value) const
    {
        const CString& text = m_texts[Index(column)];
        value = 0;
        if (text.IsEmpty())
            return TRUE;
        char* end = nullptr;
        value = std::strtod(text.GetString(), &end);
        // Trailing spaces are allowed, so "12 " is 12 while "12x" fails. A text of spaces alone
        // converts nothing and reads as 0. strtod also takes "inf" and "nan", which is why the
        // result must be finite.
        while (end && *end == ' ')
            ++end;
        return end && *end == 0 && std::isfinite(value);
    }
    // A whole number within [min, max] (the fractional part dropped toward zero).
    BOOL Whole(const char* column, long long min, long long max, long long& value) const
    {
        double number = 0;
        // The range is tested before the fraction is dropped, so 65535.5 fails a maximum of 65535
        // and -0.5 fails a minimum of 0, while 3.9 within the range gives 3. The output stays
        // untouched on failure.
        if (!Number(column, number) || number < static_cast<double>(min) || number > static_cast<double>(max))
            return FALSE;
        value = static_cast<long long>(std::trunc(number));
        return TRUE;
    }

private:
    // A reader names its columns with literals, so the same pointer comes again every row: it
    // is looked up by address in a small open table first (the name compared, should the
    // address hold another text now) and by name only the first time. A hundred questions a
    // row made a general map's division and node walk a share of the import.
    struct Seen
    {
        // Null marks a free slot, which ends a search.
        const char* column = nullptr;
        std::size_t index = 0;
    };
    // Folds higher address bits into the low ones before masking, so that addresses with equal low
    // bits can still land in different slots.
    static std::size_t Slot(const char* column, std::size_t mask)
    {
        const auto bits = reinterpret_cast<std::uintptr_t>(column);
        return static_cast<std::size_t>((bits ^ (bits >> 7)) & mask);
    }
    // Compares as many characters as the stored name has and then asks for the end of the text
    // there. "LoLo" matches the two characters of "Lo" but goes on with "L", so it is another
    // column.
    bool Names(std::size_t index, const char* column) const
    {
        const std::string_view name = m_names[index];
        return std::strncmp(name.data(), column, name.size()) == 0 && column[name.size()] == 0;
    }
    // A name outside the query's columns gives index 0, the first column. A reader must therefore
    // list each column it asks for, and must not ask for one that it left out because of the
    // table's version.
    std::size_t ByName(const char* column) const
    {
        const auto found = m_index.find(column);
        return found != m_index.end() ? found->second : 0;
    }
    // Walks from the address's slot, wrapping at the end, until it meets the same pointer or a
    // free slot. At a free slot the name is looked up in the map and the answer is stored for the
    // next row.
    std::size_t Index(const char* column) const
    {
        const std::size_t mask = m_seen.size() - 1;
        std::size_t slot = Slot(column, mask);
        for (; m_seen[slot].column; slot = (slot + 1) & mask)
            if (m_seen[slot].column == column)
                return Names(m_seen[slot].index, column) ? m_seen[slot].index : ByName(column);
        const std::size_t index = ByName(column);
        // At most half full, so that every walk meets an empty slot.
        if (m_seenCount * 2 < m_seen.size())
        {
            m_seen[slot] = {column, index};
            ++m_seenCount;
        }
        return index;
    }
    // For a name listed twice the first position counts, as emplace keeps the entry already there.
    std::unordered_map<std::string_view, std::size_t> m_index;
    std::vector<std::string_view> m_names;
    // Mutable because the const readers fill it on the way; it is a memory of lookups and no part
    // of the row's value.
    mutable std::vector<Seen> m_seen;
    mutable std::size_t m_seenCount = 0;
    std::vector<CString> m_texts;
    // The bound columns' buffers (none where the driver cannot read a bound column again).
    std::vector<char> m_buffer;
    // Offsets into m_buffer, one per column; empty means that nothing is bound.
    std::vector<std::size_t> m_starts;
    std::vector<std::size_t> m_widths;
    // Written by the driver at each fetch: the length of the column's text in bytes, or a negative
    // mark such as SQL_NULL_DATA.
    std::vector<SQLLEN> m_lengths;
};

// The wait cursor while an export or import runs.
struct WaitCursor
{
    WaitCursor() { AfxBeginWaitCursor(); }
    ~WaitCursor() { AfxEndWaitCursor(); }
    // A copy would end the wait cursor a second time, so copying is ruled out.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The value of a connect text's entry; empty when it has none.
CString EntryValue(const CString& connect, const char* key)
{
    // Walks the entries between semicolons. For the key "DSN", "Driver=X;dsn = Plant" gives "
    // Plant": the name is trimmed and compared without regard to case, the value is returned as
    // written. Whole names are compared, so FILEDSN does not answer for DSN. The first match wins
    // and an entry without an equals sign is passed over.
    int start = 0;
    while (start < connect.GetLength())
    {
        int end = connect.Find(';', start);
        if (end < 0)
            end = connect.GetLength();
        const CString entry = connect.Mid(start, end - start);
        const int equals = entry.Find('=');
        if (equals >= 0)
        {
            CString name = entry.Left(equals);
            name.Trim();
            if (name.CompareNoCase(key) == 0)
                return entry.Mid(equals + 1);
        }
        start = end + 1;
    }
    return CString();
}
// The program's one-bar progress dialog, over the active window.
class ProgressDialog : public ExpImpProgress
{
public:
    void Begin(int count) override
    {
        // The active window is taken before the dialog exists, so that End can return the focus to
        // it.
        m_owner = ::GetActiveWindow();
        m_dialog = std::make_unique<CProgresDlg>(CWnd::FromHandle(m_owner));
        m_dialog->Start();
        m_dialog->SetTextFromId(IDS_EXCHANGE_PROGRESS);
        m_dialog->SetRange(0, count, 1);
    }
    void Step() override
    {
        if (m_dialog)
            m_dialog->StepIt();
    }
    void End() override
    {
        // The window may be gone already, so its handle is tested before it is hidden and
        // destroyed.
        if (m_dialog && m_dialog->GetSafeHwnd())
        {
            m_dialog->ShowWindow(SW_HIDE);
            m_dialog->DestroyWindow();
        }
        m_dialog.reset();
        // The window the export was started from is the active one again.
        if (m_owner && ::IsWindow(m_owner))
            ::SetActiveWindow(m_owner);
    }

private:
    HWND m_owner = nullptr;
    std::unique_ptr<CProgresDlg> m_dialog;
};
} // namespace

// Chooses the text to keep for the next opening. The driver's completed text is taken if it names
// a data source, a file or a driver; otherwise the text the source was opened with, unless that is
// empty.
CString CExpImp::ReopenableConnect(const CString& completed, const CString& opened)
{
    const CString text = WithoutOdbcPrefix(completed);
    for (const char* key : {"DSN", "FILEDSN", "DRIVER"})
        if (!EntryValue(text, key).IsEmpty())
            return text;
    return opened.IsEmpty() ? text : opened;
}

// Run after a successful opening, so that m_connect holds a text with which Prologue can open the
// same source later without asking. The cursor option that OpenDataSource adds goes through
// WithoutCursorFetch first.
void CExpImp::RefreshConnect()
{
    m_connect = ReopenableConnect(WithoutCursorFetch(GetConnect(), m_connect), m_connect);
}

CExpImp::CExpImp(char kind, int direction, int sourceOption)
    : m_kind(kind), m_direction(direction), m_sourceOption(sourceOption)
{}

CExpImp::~CExpImp() = default;

// With a prompt the user chooses the source and failures are shown in a message box. Without one
// the remembered m_connect is tried and a failure is silent, which lets Prologue try first and ask
// later.
BOOL CExpImp::OpenDataSource(BOOL prompt)
{
    if (prompt)
    {
        // The old choice is dropped before the dialog opens, so after a Cancel no remembered
        // source is left.
        m_connect.Empty();
        // The driver manager here cannot ask: the user chooses among its data sources by
        // name, or an SQLite database file. Cancel ends as the driver manager's Cancel does,
        // without a message.
        std::vector<CString> names;
        ListOdbcDataSourceNames(names);
        CDataSourceDialog choice(std::move(names), CWnd::GetActiveWindow());
        if (choice.DoModal() != IDOK)
            return FALSE;
        m_connect = choice.ConnectText();
    }
    try
    {
        // An import's queries read most of the table: the drivers hand it over as it is
        // fetched rather than reading all of it first (the exchange file has no other writer
        // for SQLite's read lock to keep waiting).
        if (!OpenEx(WithCursorFetch(m_connect, true).GetString(), noOdbcDialog))
            return FALSE;
    }
    catch (const CDBException& e)
    {
        CString error = e.m_strError;
        // Drops the last character of the driver's text. An empty text is left alone, as its
        // length less one would be negative.
        if (!error.IsEmpty())
            error = error.Left(error.GetLength() - 1);
        const CString message = CString("Nelze otevrit databazi!\n") + error;
        if (prompt)
            AfxMessageBox(message.GetString());
        // Closes what a failed opening may have left behind, so that a later attempt starts from a
        // closed connection.
        CDatabase::Close();
        return FALSE;
    }
    catch (const std::bad_alloc&)
    {
        if (prompt)
            AfxMessageBox("Nelze otevrit databazi - out of memory!\n");
        CDatabase::Close();
        return FALSE;
    }
    return TRUE;
}

// The connect text is refreshed after a successful opening alone, since it is derived from what
// the open connection reports.
BOOL CExpImp::Connect(BOOL prompt)
{
    if (!OpenDataSource(prompt))
        return FALSE;
    RefreshConnect();
    return TRUE;
}

// m_connect is kept, so the next Prologue can open the same source again without asking.
void CExpImp::Close()
{
    CDatabase::Close();
}

// Turns an ODBC result into a yes or no and logs the diagnostics. SQL_NO_DATA counts as success,
// so a fetch loop must test for it before calling here, or it would not see the end of the rows.
BOOL CExpImp::CheckResult(SQLRETURN result, HSTMT statement, const char* label, const char* /*extra*/)
{
    switch (static_cast<SQLSMALLINT>(result))
    {
    case SQL_SUCCESS:
    case SQL_NO_DATA:
        return TRUE;
    case SQL_INVALID_HANDLE:
        OdbcLog(CString(label) + "\nODBC Error, Invalid handle\n");
        return FALSE;
    case SQL_ERROR:
    case SQL_SUCCESS_WITH_INFO: {
        std::vector<OdbcDiagRecord> records;
        // The connection's records are asked first and the statement's are used if there are none.
        if (m_hdbc != SQL_NULL_HDBC)
            records = GetOdbcDiagRecords(SQL_HANDLE_DBC, m_hdbc);
        if (records.empty() && statement != SQL_NULL_HSTMT)
            records = GetOdbcDiagRecords(SQL_HANDLE_STMT, statement);
        OdbcLog(FormatOdbcLogLine(label, records));
        // A success with information is logged like an error but lets the work go on.
        return result == SQL_SUCCESS_WITH_INFO;
    }
    // Results such as SQL_NEED_DATA end here: a failure without a line in the log.
    default:
        return FALSE;
    }
}

// Adds the names of the source's plain tables to the array without emptying it first. When a later
// fetch fails, the names already added stay in it.
BOOL CExpImp::GetTable(CStringArray& tables)
{
    if (!IsOpen())
        return FALSE;
    CStatement statement(*this);
    if (!CheckResult(statement.Tables(nullptr, nullptr, nullptr, "'TABLE'"), statement, "GetTable Exec"))
        return FALSE;
    for (;;)
    {
        const SQLRETURN rc = statement.Fetch();
        if (rc == SQL_NO_DATA)
            return TRUE;
        if (!CheckResult(rc, statement, "GetTable GetData"))
            return FALSE;
        CString name;
        // Column 3 of the result of ODBC's table catalogue is the table's name.
        if (!CheckResult(statement.GetText(3, name), statement, "GetTable GetData"))
            return FALSE;
        tables.Add(name.Left(299));
    }
}

// Makes sure that the source is open: an open connection is used as it is, a closed one is first
// tried with the remembered text in silence, and after that the user is asked. m_error is emptied
// on entry, so it speaks of the current run.
BOOL CExpImp::Prologue()
{
    m_error.Empty();
    if (!IsOpen() && OpenDataSource(FALSE))
        RefreshConnect();
    if (!IsOpen() && !Connect(TRUE))
    {
        // Set for a cancelled choice as well, since Connect returns FALSE for both.
        m_error = Message(IDS_ARCHIVE_TEST_FAILED);
        return FALSE;
    }
    return TRUE;
}

BOOL CExpImp::CheckTableName()
{
    // The name goes into the statements' text: only a plain identifier, never quoted.
    if (CheckSqlIdentifier(m_table.GetString(), 0) != SqlIdentifierFault::None)
    {
        m_error = Message(IDS_EXCHANGE_BAD_TABLE_NAME);
        return FALSE;
    }
    return TRUE;
}

BOOL CExpImp::Export(const CObArray& source)
{
    const WaitCursor wait;
    // The name is checked first, so a refused one costs no connection and no dialog. Prologue does
    // not run then and cannot empty the message that CheckTableName has just left.
    if (!CheckTableName() || !Prologue())
        return FALSE;
    ExpImpTypeNames names;
    if (!DiscoverExpImpTypeNames(*this, names))
        return FALSE;
    // Drop, create and the rows are one change of the data source: a failure leaves it as it was.
    const BOOL transaction = CanTransact() && BeginTrans();
    // From here on a failure does not return at once but clears ok, so that the transaction below
    // is closed on every path.
    BOOL ok = TRUE;
    {
        // The inner block destroys the statement before the transaction is committed or rolled
        // back.
        CStatement statement(*this);
        if (!CheckResult(statement.GetHandle() ? SQL_SUCCESS : SQL_ERROR, statement, "Export - Alloc"))
            ok = FALSE;
        if (ok && m_dropFirst)
            ok = CheckResult(statement.ExecDirect((CString("DROP TABLE ") + m_table).GetString()), statement,
                             "Export - Exec1");
        // The same statement runs the DROP, the CREATE and the rows, so its cursor is closed
        // before each reuse.
        statement.CloseCursor();
        if (ok)
            ok = CheckResult(
                statement.ExecDirect(
                    BuildExpImpCreateText(m_kind, m_table, names, ExpImpQuote(*this)).GetString()),
                statement, "Export - Exec2");
        statement.CloseCursor();
        if (ok)
        {
            ProgressDialog dialog;
            // A progress object set by the caller replaces the dialog. The dialog variable costs
            // nothing then, as its window is made in Begin.
            ExpImpProgress& progress = m_progress ? *m_progress : dialog;
            // The range counts the source's objects, not the table's rows: a station with three
            // variants writes three rows and makes one step.
            progress.Begin(static_cast<int>(source.GetSize()));
            ok = ExportRows(statement, source, progress);
            // Reached after a failure too, since ExportRows reports by its result; the dialog is
            // closed either way.
            progress.End();
        }
    }
    if (transaction)
    {
        // A commit that fails makes the whole export fail. Without a transaction nothing is undone
        // and the result of the rows stands.
        if (ok)
            ok = CommitTrans();
        else
            Rollback();
    }
    return ok;
}

namespace
{
// The rows of an export on their way into the table: in batches through parameter arrays where
// the driver has them (binding the 135 values of every row one by one cost more than the
// driver's own work for the row), else one by one.
class RowWriter
{
public:
    // Asks the driver once for what decides the way of every row: whether it has parameter arrays,
    // and whether numbers should go as text.
    RowWriter(CExpImp& gateway, CStatement& statement, const char* label)
        : m_gateway(gateway), m_statement(statement), m_columns(ExpImpColumns(gateway.m_kind)), m_label(label)
    {
        SQLUSMALLINT arrays = SQL_FALSE;
        m_useArrays = SQL_SUCCEEDED(SQLGetFunctions(gateway.m_hdbc, SQL_API_SQLPARAMOPTIONS, &arrays)) &&
                      arrays == SQL_TRUE;
        // PostgreSQL's driver writes a typed value into the statement's text as a literal the
        // server must convert again for every value: a double as '1.5'::float8, a whole as a
        // 32-bit number a small column casts down. A quoted text the server reads straight as
        // the column's type; it is the number's shortest text that reads back as the same
        // value, so the table holds what the typed value would have given.
        CString dbms;
        GetOdbcInfoText(gateway.m_hdbc, SQL_DBMS_NAME, dbms);
        m_numbersAsText = dbms.Find("PostgreSQL") >= 0;
    }

    // Takes the row over and sends the batch when its 1000th row arrives. Of 2500 rows, 2000 go
    // out in two batches and 500 wait, so the caller must end with Flush. Without parameter arrays
    // the row is executed at once and nothing waits.
    BOOL Write(ExpImpRow&& row)
    {
        if (!m_useArrays)
            return WriteOne(row);
        m_batch.push_back(std::move(row));
        return m_batch.size() < kBatchRows ? TRUE : Flush();
    }

    // Picks the column types from the values waiting, then sends them in one execution, or row by
    // row when one type per column cannot hold them.
    BOOL Flush()
    {
        if (m_batch.empty())
            return TRUE;
        // Stays false for the text form, where any mixture of values can share a column.
        bool mixed = false;
        std::vector<CParamArray::Column> bound = m_numbersAsText ? TextColumns() : TypedColumns(mixed);
        BOOL ok = TRUE;
        if (mixed)
        {
            for (std::size_t r = 0; ok && r < m_batch.size(); ++r)
                ok = WriteOne(m_batch[r]);
        }
        else
        {
            CParamArray values(std::move(bound), m_batch.size());
            Fill(values);
            ok =
                m_gateway.CheckResult(m_statement.ExecuteArray(values, m_batch.size()), m_statement, m_label);
        }
        // The batch is emptied after a failure as well, so a second Flush would not send the same
        // rows again.
        m_batch.clear();
        return ok;
    }

private:
    static constexpr std::size_t kBatchRows = 1000;
    // The least width of a column sent as text, and the size of the buffer in Fill. It must stay
    // equal to the array size in NumberText's parameter, or the call there does not compile.
    static constexpr SQLULEN kNumberCharacters = 32;

    // One row's values bound one by one: the way for a driver without parameter arrays, and
    // for a batch whose column holds a text beside numbers.
    BOOL WriteOne(const ExpImpRow& row)
    {
        // Clears the parameters of the row before, as each column is bound anew according to its
        // own cell.
        m_statement.ResetParams();
        const auto& cells = row.Cells();
        for (std::size_t i = 0; i < cells.size(); ++i)
        {
            const ExpImpCell& c = cells[i];
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            SQLRETURN rc = SQL_SUCCESS;
            switch (c.kind)
            {
            case ExpImpCell::Null:
                // A NULL still needs an SQL type, which comes from the column's declaration.
                rc = m_statement.SetNullParam(number, SqlTypeOf(m_columns[i].type));
                break;
            case ExpImpCell::Whole:
                rc = m_statement.SetLongParam(number, c.whole);
                break;
            case ExpImpCell::Real:
                rc = m_statement.SetDoubleParam(number, c.real);
                break;
            case ExpImpCell::Text:
                rc = m_statement.SetTextParam(number, c.text);
                break;
            }
            if (!m_gateway.CheckResult(rc, m_statement, m_label))
                return FALSE;
        }
        return m_gateway.CheckResult(m_statement.Execute(), m_statement, m_label);
    }

    // On PostgreSQL every column goes as text, as wide as its widest.
    std::vector<CParamArray::Column> TextColumns() const
    {
        std::vector<CParamArray::Column> bound;
        for (std::size_t i = 0; i < m_columns.size(); ++i)
        {
            // Numbers fit the 32 characters, as a double's shortest text takes 24 at the most, so
            // only longer texts widen the column.
            SQLULEN characters = kNumberCharacters;
            for (const ExpImpRow& row : m_batch)
                if (row.Cells()[i].kind == ExpImpCell::Text)
                    characters =
                        std::max<SQLULEN>(characters, CharacterCount(std::string_view(row.Cells()[i].text)));
            bound.push_back({SQL_C_CHAR, SQL_VARCHAR, characters});
        }
        return bound;
    }

    // Elsewhere each column is bound as its values are: a column of wholes as 32-bit numbers,
    // one that holds a real as doubles (a whole beside it is exact there), texts as texts. A
    // column that holds a text beside numbers makes the batch `mixed`.
    std::vector<CParamArray::Column> TypedColumns(bool& mixed) const
    {
        std::vector<CParamArray::Column> bound;
        // Ends at the first mixed column. The list is incomplete then, and Flush does not use it
        // in that case.
        for (std::size_t i = 0; i < m_columns.size() && !mixed; ++i)
        {
            bool whole = false, real = false, text = false;
            // Starts at 1 so that a column of empty texts still has a width.
            SQLULEN characters = 1;
            for (const ExpImpRow& row : m_batch)
            {
                const ExpImpCell& c = row.Cells()[i];
                whole = whole || c.kind == ExpImpCell::Whole;
                real = real || c.kind == ExpImpCell::Real;
                if (c.kind == ExpImpCell::Text)
                {
                    text = true;
                    characters = std::max<SQLULEN>(characters, CharacterCount(std::string_view(c.text)));
                }
            }
            // Wholes beside reals are no mixture: the cells 3, 2.5 and NULL make a column of
            // doubles. A text beside either of them is one, as no typed array holds both.
            mixed = text && (whole || real);
            if (text)
                bound.push_back({SQL_C_CHAR, SQL_VARCHAR, characters});
            else if (real)
                bound.push_back({SQL_C_DOUBLE, SQL_DOUBLE, 0});
            else if (whole)
                bound.push_back({SQL_C_SLONG, SQL_INTEGER, 0});
            else
            {
                // No row of the batch fills the column, so its declared type decides, and a width
                // of 1 is enough for NULLs.
                const SQLSMALLINT sqlType = SqlTypeOf(m_columns[i].type);
                bound.push_back({sqlType == SQL_VARCHAR  ? SQLSMALLINT(SQL_C_CHAR)
                                 : sqlType == SQL_DOUBLE ? SQLSMALLINT(SQL_C_DOUBLE)
                                                         : SQLSMALLINT(SQL_C_SLONG),
                                 sqlType, 1});
            }
        }
        return bound;
    }

    // Copies the batch into the arrays cell by cell. The columns must have been derived from this
    // same batch, since their types and widths were fitted to its values.
    void Fill(CParamArray& values) const
    {
        char text[kNumberCharacters];
        for (std::size_t r = 0; r < m_batch.size(); ++r)
        {
            const auto& cells = m_batch[r].Cells();
            for (std::size_t i = 0; i < cells.size(); ++i)
            {
                const ExpImpCell& c = cells[i];
                switch (c.kind)
                {
                case ExpImpCell::Null:
                    values.SetNull(r, i);
                    break;
                case ExpImpCell::Whole:
                    if (m_numbersAsText)
                        (void)values.SetText(r, i, NumberText(c.whole, text));
                    else if (!values.SetLong(r, i, c.whole))
                        values.SetDouble(r, i, c.whole);
                    break;
                case ExpImpCell::Real:
                    if (m_numbersAsText)
                        (void)values.SetText(r, i, NumberText(c.real, text));
                    else
                        values.SetDouble(r, i, c.real);
                    break;
                case ExpImpCell::Text:
                    (void)values.SetText(r, i, c.text); // its column is as wide as its widest text
                    break;
                }
            }
        }
    }

    // The gateway and the statement are borrowed and must outlive the writer. The statement must
    // be prepared with the INSERT before the first row is written.
    CExpImp& m_gateway;
    CStatement& m_statement;
    const std::vector<ExpImpColumn>& m_columns;
    const char* m_label;
    bool m_useArrays = false;
    bool m_numbersAsText = false;
    std::vector<ExpImpRow> m_batch;
};

// The event definition's texts and flags by column: the table's columns as data, which the
// writer and the reader both walk.
struct EventText
{
    const char* column;
    int index;
    bool always; // written even when empty
};
// The name is written even when empty; the other texts leave their column NULL. Both forms read
// back as an empty text, so the difference shows in the table alone.
const EventText kEventTexts[] = {{"EventName", CErrorMessage::kTextKey, true},
                                 {"MessageString", CErrorMessage::kTextMessage, false},
                                 {"PMakerName", CErrorMessage::kTextName, false},
                                 {"Explanation", CErrorMessage::kTextFurther, false},
                                 {"SoundNameShow", CErrorMessage::kTextStartSound, false},
                                 {"SoundNameHide", CErrorMessage::kTextEndSound, false},
                                 {"ExeName", CErrorMessage::kTextProgram, false}};

// Names a bit by the byte it lives in and its mask. The writer tests the bit, the reader sets or
// clears it and leaves the byte's other bits alone.
struct EventFlag
{
    const char* column;
    BYTE CErrorMessage::*bits;
    BYTE mask;
};
// These bits share m_flags with the value type and the event class, which the reader stores
// through masks of their own before it walks this table.
const EventFlag kEventFlags[] = {{"Archive", &CErrorMessage::m_flags, CErrorMessage::kFlagArchive},
                                 {"Confirm", &CErrorMessage::m_flags, CErrorMessage::kFlagAcknowledge},
                                 {"Syntetize", &CErrorMessage::m_flags, CErrorMessage::kFlagTextFromVariable},
                                 {"EndIfInvalid", &CErrorMessage::m_flags, CErrorMessage::kFlagEndIfInvalid}};
const EventFlag kEventExtras[] = {
    {"ExeFile", &CErrorMessage::m_extra, CErrorMessage::kExtraRunProgram},
    {"Minim", &CErrorMessage::m_extra, CErrorMessage::kExtraMinimised},
    {"Maxim", &CErrorMessage::m_extra, CErrorMessage::kExtraMaximised},
    {"ViewMess", &CErrorMessage::m_extra, CErrorMessage::kExtraAlsoShow},
    {"EffectOnStatus", &CErrorMessage::m_options, CErrorMessage::kOptionCounted}};

// The row of one event definition.
ExpImpRow EventRow(const CErrorMessage& event)
{
    ExpImpRow row(kExpImpEvents);
    const int valueType = event.GetValueType();
    for (const EventText& t : kEventTexts)
    {
        if (t.always)
            row.Text(t.column, event.GetText(t.index));
        else
            row.TextIfAny(t.column, event.GetText(t.index));
    }
    row.Whole("ValueType", valueType);
    row.Whole("EventLevel", event.GetEventClass());
    // The comparison gives 1 or 0, whatever the position of the bit in its byte.
    for (const EventFlag& f : kEventFlags)
        row.Whole(f.column, (event.*f.bits & f.mask) != 0);
    for (const EventFlag& f : kEventExtras)
        row.Whole(f.column, (event.*f.bits & f.mask) != 0);
    row.Whole("BoundType", event.m_kind);
    row.Whole("Gr", event.m_groupMask);
    // The range is written for long and float events. For other value types both columns stay NULL
    // and read back as 0.
    if (valueType == kValueLong)
    {
        // Every 32-bit number is exact as a double, so a long loses nothing in the column of
        // reals.
        row.Real("MinValue", event.m_rangeLow.Long());
        row.Real("MaxValue", event.m_rangeHigh.Long());
    }
    else if (valueType == kValueFloat)
    {
        row.Float("MinValue", event.m_rangeLow.Float());
        row.Float("MaxValue", event.m_rangeHigh.Float());
    }
    row.Whole("EventID", event.m_variableId);
    return row;
}
} // namespace

// Prepares the INSERT once and runs through the source, turning each object it knows into rows.
// Objects of other classes are passed over without a row or a progress step. The first failure
// ends the export, and Export then rolls back if it holds a transaction.
BOOL CExpImp::ExportRows(CStatement& statement, const CObArray& source, ExpImpProgress& progress)
{
    const char* label = m_kind == kExpImpEvents ? "Export - Exec3" : "SaveIt - Exec1";
    if (!CheckResult(statement.Prepare(CompiledOnceText(m_hdbc, InsertText(m_kind, m_table)).GetString()),
                     statement, label))
        return FALSE;
    RowWriter writer(*this, statement, label);
    for (INT_PTR i = 0; i < source.GetSize(); ++i)
    {
        if (m_kind == kExpImpEvents)
        {
            const auto* event = dynamic_cast<const CErrorMessage*>(source[i]);
            if (!event)
                continue;
            if (!writer.Write(EventRow(*event)))
                return FALSE;
            progress.Step();
            continue;
        }
        CObject* object = source[i];
        // The level says how deep the object lies: 0 a station, 1 a block, 2 a variable. SaveIt
        // takes it to find the owners whose columns the row repeats.
        int level = -1;
        if (dynamic_cast<CPMakerConf*>(object))
            level = 2;
        else if (dynamic_cast<CDbs*>(object))
            level = 1;
        else if (dynamic_cast<CStation*>(object))
            level = 0;
        if (level < 0)
            continue;
        // A station gives a row for each of its connection variants; a block or a variable gives
        // one.
        std::vector<ExpImpRow> rows;
        if (!SaveIt(*object, level, rows))
            return FALSE;
        for (ExpImpRow& row : rows)
            if (!writer.Write(std::move(row)))
                return FALSE;
        progress.Step();
    }
    // Sends the rows of the last, incomplete batch; without this call they would be lost in
    // silence.
    return writer.Flush();
}

namespace
{
// The process variable's columns as data, which the writer and the reader both walk: its
// one-bit flags in the groups the reader takes them in, its texts, its limits.
struct VariableFlag
{
    const char* column;
    // Functions instead of a member pointer, since they can also reach a bit-field, which no
    // pointer can name.
    BYTE (*get)(const PMakerFlags& flags);
    void (*set)(PMakerFlags& flags, BYTE value);
};
// The column's name is the field's name turned into text, so renaming a field would also rename
// its column and cut the tie to tables already written. The setter keeps the lowest bit, which
// suits the one-bit groups; the reader handles the wider fields without it.
#define KORVO_VARIABLE_FLAG(name)                                                                            \
    VariableFlag                                                                                             \
    {                                                                                                        \
#name, [](const PMakerFlags& f) -> BYTE { return f.name; }, [](PMakerFlags & f,                      \
                                                                       BYTE value) { f.name = value & 1; }   \
    }
// Read at the end of VariableReader::ReadIdentity. A flag's group and its place in it decide when
// its column is checked, and so which of several bad columns a refusal names.
const VariableFlag kCheckFlags[] = {
    KORVO_VARIABLE_FLAG(CheckValid),        KORVO_VARIABLE_FLAG(CritMessLo),
    KORVO_VARIABLE_FLAG(EndEessIfInvalid),  KORVO_VARIABLE_FLAG(ArchiveMess),
    KORVO_VARIABLE_FLAG(NotAccesible),      KORVO_VARIABLE_FLAG(UseTimeInArchive),
    KORVO_VARIABLE_FLAG(RegardlessOfValid), KORVO_VARIABLE_FLAG(SoftSchedulAllowed),
    KORVO_VARIABLE_FLAG(FitValueHi),        KORVO_VARIABLE_FLAG(FitValueLo),
    KORVO_VARIABLE_FLAG(ComputeByRanges),   KORVO_VARIABLE_FLAG(AditionalCompute)};
// The first columns read by ReadOptions. Compute is also looked at after the whole row is read, to
// decide about the scaling.
const VariableFlag kSendFlags[] = {KORVO_VARIABLE_FLAG(SendToSys), KORVO_VARIABLE_FLAG(StoreWithTime),
                                   KORVO_VARIABLE_FLAG(Compute)};
const VariableFlag kSaveFlags[] = {KORVO_VARIABLE_FLAG(Autosave), KORVO_VARIABLE_FLAG(StoreOdbc)};
const VariableFlag kWriteFlags[] = {
    KORVO_VARIABLE_FLAG(Const),          KORVO_VARIABLE_FLAG(Confirm),
    KORVO_VARIABLE_FLAG(Readonly),       KORVO_VARIABLE_FLAG(DdeReadonly),
    KORVO_VARIABLE_FLAG(UseDdeExtValid), KORVO_VARIABLE_FLAG(UseDerDdeExtValid)};
const VariableFlag kMessageFlags[] = {
    KORVO_VARIABLE_FLAG(MasterArchVar),     KORVO_VARIABLE_FLAG(FitValue),
    KORVO_VARIABLE_FLAG(WarnMessHi),        KORVO_VARIABLE_FLAG(CritMessHi),
    KORVO_VARIABLE_FLAG(MultigroupMessage), KORVO_VARIABLE_FLAG(AdditionalMuldiv),
    KORVO_VARIABLE_FLAG(EffectOnWarn),      KORVO_VARIABLE_FLAG(WarnMessLo),
    KORVO_VARIABLE_FLAG(EffectOnCrit),      KORVO_VARIABLE_FLAG(ConfirmWarn),
    KORVO_VARIABLE_FLAG(ConfirmCrit),       KORVO_VARIABLE_FLAG(ChangeOnlyArchDead),
    KORVO_VARIABLE_FLAG(Shownew),           KORVO_VARIABLE_FLAG(Dearch)};
// The flags the reader takes one by one (some wider than a bit, some with rules of their own);
// the writer writes them as they are.
const VariableFlag kOwnRuleFlags[] = {
    KORVO_VARIABLE_FLAG(PropBit),         KORVO_VARIABLE_FLAG(ConstType),
    KORVO_VARIABLE_FLAG(Store),           KORVO_VARIABLE_FLAG(Dependent),
    KORVO_VARIABLE_FLAG(ActivatedBy),     KORVO_VARIABLE_FLAG(StoringSel),
    KORVO_VARIABLE_FLAG(BoundsInPercent), KORVO_VARIABLE_FLAG(ValuesInPercent),
    KORVO_VARIABLE_FLAG(SmoothType),      KORVO_VARIABLE_FLAG(CheckArchTraffic),
    KORVO_VARIABLE_FLAG(WarningLevel),    KORVO_VARIABLE_FLAG(CriticalLevel)};
#undef KORVO_VARIABLE_FLAG

// Ties a column to one of the variable's numbered texts. A longer text in the table is cut to the
// limit, counted in characters, and not refused.
struct VariableText
{
    const char* column;
    int index;
    std::size_t limit; // the characters the reader keeps
};
// The texts 0 and 2 are not listed: the variable's name and DDEItemName are written and read on
// their own, the name being refused when too long and not cut.
const VariableText kVariableTexts[] = {
    {"MinInputName", 12, 63}, {"MaxInputName", 13, 63},  {"LoName", 9, 63},       {"LoloName", 8, 63},
    {"HiName", 10, 63},       {"HihiName", 11, 63},      {"PhysicalUnit", 3, 9},  {"MeasureUnit", 6, 9},
    {"CompUnit", 7, 9},       {"TimePmakerName", 5, 63}, {"TextComment", 1, 255}, {"ValidPMakerName", 4, 63},
    {"ArchStation", 14, 14}};

// A limit in the variable's value type, or in percent of its range (from its base, of its
// span) where the variable keeps its values in percent.
struct VariableLimit
{
    const char* column;
    LongOrFloat CPMakerConf::*field;
    // The two conversions of an entry must be each other's inverse, or a limit exported in percent
    // would come back as another value.
    double (CPMakerConf::*toPercent)(LongOrFloat) const;
    void (CPMakerConf::*fromPercent)(float, LongOrFloat&) const;
};
// Both directions walk this table, so a limit added here is written at once, but the reader also
// needs its column in kVariableColumns and the export needs it among the kind's columns.
const VariableLimit kVariableLimits[] = {
    {"Lo", &CPMakerConf::Lo, &CPMakerConf::ValueToPercentFromBase, &CPMakerConf::PercentToValueFromBase},
    {"LoLo", &CPMakerConf::LoLo, &CPMakerConf::ValueToPercentFromBase, &CPMakerConf::PercentToValueFromBase},
    {"Hi", &CPMakerConf::Hi, &CPMakerConf::ValueToPercentFromBase, &CPMakerConf::PercentToValueFromBase},
    {"HiHi", &CPMakerConf::HiHi, &CPMakerConf::ValueToPercentFromBase, &CPMakerConf::PercentToValueFromBase},
    {"ValidMin", &CPMakerConf::ValidMin, &CPMakerConf::ValueToPercent, &CPMakerConf::PercentToValue},
    {"ValidMax", &CPMakerConf::ValidMax, &CPMakerConf::ValueToPercent, &CPMakerConf::PercentToValue},
    {"MinInput", &CPMakerConf::MinInput, &CPMakerConf::ValueToPercent, &CPMakerConf::PercentToValue},
    {"MaxInput", &CPMakerConf::MaxInput, &CPMakerConf::ValueToPercent, &CPMakerConf::PercentToValue},
    {"MinShow", &CPMakerConf::MinShow, &CPMakerConf::ValueToPercent, &CPMakerConf::PercentToValue},
    {"MaxShow", &CPMakerConf::MaxShow, &CPMakerConf::ValueToPercent, &CPMakerConf::PercentToValue},
    {"DeadBand", &CPMakerConf::DeadBand, &CPMakerConf::SpanToPercent, &CPMakerConf::PercentToSpan}};
} // namespace

namespace
{
// A number of the variable's value type: decimal for long, the float's "%g" for float.
void Typed(ExpImpRow& row, const char* column, int constType, LongOrFloat value)
{
    // Callers come here for long and float variables, so everything but long can be taken as
    // float.
    if (constType == kValueLong)
        row.Real(column, value.Long());
    else
        row.Float(column, value.Float());
}

// The variable's archiving columns: the interval, and where the variable depends on a master or
// checks its archive traffic, the master's and the check's.
void ArchiveColumns(const CPMakerConf& v, ExpImpRow& row)
{
    const PMakerFlags& f = v.Flags;
    const int type = f.ConstType;
    const CPMArchSimple* archive = v.GetArchive();
    // Null both when there is no archive and when it is a simple one; the columns of the master
    // and the check are then left NULL.
    const auto* complex = dynamic_cast<const CPMArchComplex*>(archive);
    if (archive)
        row.Whole("Interval", archive->Interval);
    // The interval above is written for any archive. The columns below belong to variables with a
    // master or a traffic check and stay NULL for the others.
    if (!f.Dependent && !f.CheckArchTraffic)
        return;
    if (complex)
    {
        row.Text("MasterPmName", complex->MasterPmName);
        row.Whole("ArchPeriod", complex->ArchPeriod);
        row.Whole("ActivInterval", complex->ActivInterval);
        row.Whole("ArchCheckTime", complex->ArchCheckTime);
        row.Whole("ArchCheckQuant", complex->ArchCheckQuant);
    }
    if (archive)
        row.Whole("ArchTableNum", archive->ArchTableNum);
    // The remaining columns are numbers of the variable's value type, which a text or other type
    // cannot give.
    if (type != kValueLong && type != kValueFloat)
        return;
    if (complex)
    {
        Typed(row, "MinRange", type, complex->MinRange);
        Typed(row, "MaxRange", type, complex->MaxRange);
    }
    if (archive)
    {
        if (f.ValuesInPercent)
            row.Float("DeadBandArch", static_cast<float>(v.SpanToPercent(archive->DeadBandArch)));
        else
            Typed(row, "DeadBandArch", type, archive->DeadBandArch);
    }
}
} // namespace

// Builds the table rows of one object. A row repeats the columns of the owners: a variable's row
// also holds its block's and its station's. The import tells the rows apart by what is NULL: a
// station's has no BufferName, a block's has one but no PMakerName, a variable's has a PMakerName.
BOOL CExpImp::SaveIt(CObject& object, int level, std::vector<ExpImpRow>& rows)
{
    CStation* station = nullptr;
    CDbs* block = nullptr;
    CPMakerConf* variable = nullptr;
    if (level == 0)
        station = dynamic_cast<CStation*>(&object);
    else if (level == 1)
        block = dynamic_cast<CDbs*>(&object);
    else
    {
        variable = dynamic_cast<CPMakerConf*>(&object);
        block = variable ? variable->GetOwner() : nullptr;
    }
    if (block)
        station = block->GetOwner();
    // A block without a station, or a variable without a block, cannot be written with its place,
    // and the export fails.
    if (!station || (level > 0 && !block))
        return FALSE;
    SysDescription* description = station->GetDescription();
    // A station's rows are its server's connection variants, so a station without a description
    // gives none and still succeeds. Blocks and variables have one row.
    const int count = level == 0 ? (description ? description->GetVariantCount() : 0) : 1;
    for (int i = 0; i < count; ++i)
    {
        ExpImpRow row(kExpImpStations);
        row.Text("StationName", station->StationName);
        row.Text("CompHome", JoinHomeComputers(station->CompHome));
        row.Whole("StAttr1", station->StAttr1);
        row.Whole("StAttr2", station->StAttr2);
        row.Whole("StAttr3", station->StAttr3);
        row.Whole("StAttr4", station->StAttr4);
        row.Text("CompBridge", station->CompBridge);
        row.Whole("TypeComm", station->TypeComm);
        row.Text("ServerName", description ? description->GetName().GetString() : "");
        row.Whole("SwitchAuto", station->SwitchAuto);
        if (level == 0)
        {
            static const char kLetters[] = "BDMSO";
            const int kind = description->GetKind();
            // The letter is taken by position: kind 0 gives B and kind 4 gives O. A kind outside 0
            // to 4 is written as M.
            const char letter[2] = {kind >= 0 && kind <= 4 ? kLetters[kind] : 'M', 0};
            row.Text("ServerType", letter);
            row.Text("VariantName", description->GetVariantText(SysDescription::kVariantName, i));
            row.Whole("VariantCount", description->GetVariantCount());
            row.Whole("ActualVariant", description->GetCurrentVariant());
            row.Whole("ServerSwitchAuto", description->ServerSwitchAuto);
            row.Text("VariantServer", description->GetVariantText(SysDescription::kVariantServer, i));
            row.Text("VariantShare", description->GetVariantText(SysDescription::kVariantShare, i));
            row.Text("VariantEXE", description->GetVariantText(SysDescription::kVariantEXE, i));
            row.Text("VariantTopic", description->GetVariantText(SysDescription::kVariantTopic, i));
            row.Text("VariantComputer", description->GetVariantText(SysDescription::kVariantComputer, i));
            row.Whole("VariantNet", description->GetVariantNet(i) ? 1 : 0);
            const char restriction[2] = {description->GetNetworkLetter(i), 0};
            row.Text("VariantNetRestr", restriction);
            // Variant 0 has a special part at the import: its row supplies the server description
            // and the station itself, the other rows just their variant.
            row.Whole("VariantNumber", i);
            row.Text("VariantCLSID", description->GetVariantText(SysDescription::kVariantCLSID, i));
        }
        else
        {
            // The variant columns stay NULL in these rows, so a query for VariantNumber = 0 does
            // not meet them.
            row.Text("BufferName", block->BufferName);
            row.Whole("BufferSize", block->BufferSize);
            row.Whole("Period", block->Period);
            row.Float("Hysterezis", block->Hysterezis);
            row.Whole("ExpireTime", block->ExpireTime);
            row.Whole("BuffAttr1", block->BuffAttr1);
            row.Whole("BuffAttr2", block->BuffAttr2);
            row.Whole("Convert_VT_BOOL", (block->BlockFlags & CDbs::kConvert_VT_BOOL) != 0);
        }
        if (variable)
            VariableColumns(*variable, row);
        rows.push_back(std::move(row));
    }
    return TRUE;
}

// Fills the variable's part of a row. The tables of flags, texts and limits give most columns, and
// the value type decides which number columns are filled at all.
void CExpImp::VariableColumns(const CPMakerConf& v, ExpImpRow& row)
{
    const PMakerFlags& f = v.Flags;
    const int type = f.ConstType;
    row.Text("PMakerName", v.GetNameText());
    row.Whole("PMakerID", v.PMakerID);
    row.Text("DDEItemName", v.GetText(2));
    row.Whole("Offset", v.Offset);
    row.Whole("PMakerType", v.PMakerType);
    row.Whole("OPC_Unc_Mask", v.OPC_Unc_Mask);
    row.Whole("PMakerGroup", v.PMakerGroup);
    row.Whole("PassLevel", v.PassLevel);
    for (const VariableFlag& flag : kCheckFlags)
        row.Whole(flag.column, flag.get(f));
    for (const VariableFlag& flag : kSendFlags)
        row.Whole(flag.column, flag.get(f));
    for (const VariableFlag& flag : kSaveFlags)
        row.Whole(flag.column, flag.get(f));
    for (const VariableFlag& flag : kWriteFlags)
        row.Whole(flag.column, flag.get(f));
    for (const VariableFlag& flag : kMessageFlags)
        row.Whole(flag.column, flag.get(f));
    for (const VariableFlag& flag : kOwnRuleFlags)
        row.Whole(flag.column, flag.get(f));
    for (const VariableText& t : kVariableTexts)
        row.Text(t.column, v.GetText(t.index));
    // The constant's text exists for text variables, just as the limits and the number constant
    // below are written for long and float ones.
    if (type == kValueText)
        row.Text("Sconst", v.Sconst);
    if (type == kValueLong || type == kValueFloat)
    {
        for (const VariableLimit& limit : kVariableLimits)
        {
            // The stored limit is in the value type; with ValuesInPercent set it is written as a
            // percentage, and the reader turns it back by the same flag.
            if (f.ValuesInPercent)
                row.Float(limit.column, static_cast<float>((v.*limit.toPercent)(v.*limit.field)));
            else
                Typed(row, limit.column, type, v.*limit.field);
        }
        // Written in the value type even when the limits go in percent, so that the reader has the
        // engineering range before it turns percentages back.
        Typed(row, "MaxEngineer", type, v.MaxEngineer);
        Typed(row, "MinEngineer", type, v.MinEngineer);
        Typed(row, "Lconst", type, v.Lconst);
        // The raw range is asked from the variable and passes through one variable for both ends.
        // The reader gets the two ends back and hands them to SetScaling.
        LongOrFloat raw;
        v.GetRawMax(raw);
        Typed(row, "MeasureMax", type, raw);
        v.GetRawMin(raw);
        Typed(row, "MeasureMin", type, raw);
    }
    row.Float("Compk", v.Compk);
    row.Float("Compq", v.Compq);
    row.Float("CompAditional", v.CompAditional);
    if (const CPMSmooth* smooth = v.GetSmooth())
    {
        // Type 2 has a period and type 3 a filter time. For other types both columns stay NULL.
        if (f.SmoothType == 2)
            row.Real("AverragePer", smooth->GetAverragePer());
        else if (f.SmoothType == 3)
            row.Float("TimeFiltr", smooth->GetTimeFiltr());
    }
    ArchiveColumns(v, row);
}

// Lists the table's column names from the catalogue, without reading a row. The table's name is
// folded first because the statements use it unquoted, and a source may store such a name in
// another case. A table that does not exist gives no rows here, hence TRUE and an empty list.
BOOL CExpImp::ReadColumns(CStringArray& columns)
{
    CStatement statement(*this);
    if (!CheckResult(statement.Columns(nullptr, nullptr,
                                       FoldSqlIdentifier(m_hdbc, m_table.GetString()).GetString(), nullptr),
                     statement, "Import - Exec1"))
        return FALSE;
    for (;;)
    {
        const SQLRETURN rc = statement.Fetch();
        if (rc == SQL_NO_DATA)
            return TRUE;
        if (!CheckResult(rc, statement, "Import - Exec1"))
            return FALSE;
        CString name;
        // Column 4 of the result of ODBC's column catalogue is the column's name.
        statement.GetText(4, name);
        columns.Add(name);
    }
}

// Nothing is read before the marker is found, since its version says which columns the table has.
// A table without a marker is refused as no exchange table of this kind.
BOOL CExpImp::Import(CObArray& list)
{
    const WaitCursor wait;
    if (!CheckTableName() || !Prologue())
        return FALSE;
    CStringArray columns;
    if (!ReadColumns(columns))
        return FALSE;
    int version = 0;
    if (!FindExpImpMarker(columns, m_kind, version))
    {
        m_error = Message(IDS_EXCHANGE_NO_MARKER);
        return FALSE;
    }
    m_version = static_cast<WORD>(version);
    CStatement statement(*this);
    if (!CheckResult(statement.GetHandle() ? SQL_SUCCESS : SQL_ERROR, statement, "Import - Alloc"))
        return FALSE;
    if (m_kind == kExpImpEvents)
        return ImportEvents(statement, list);
    // The stations need several queries one after another, each with a statement of its own, so
    // the one made here serves the events.
    return ImportStations(list);
}

// Reads the events in one query and checks each row completely. The caller's list gets them after
// the last row, so a refused row or a database failure adds nothing.
BOOL CExpImp::ImportEvents(CStatement& statement, CObArray& events)
{
    std::vector<const char*> names;
    CString select;
    for (const ExpImpColumn& column : ExpImpColumns(kExpImpEvents))
    {
        names.push_back(column.name);
        select +=
            CString(select.IsEmpty() ? "SELECT " : ",") + ExpImpColumnText(column.name, ExpImpQuote(*this));
    }
    select += CString(" FROM ") + m_table;
    if (!CheckResult(statement.ExecDirect(select.GetString()), statement, "Import - Exec1"))
        return FALSE;
    std::vector<std::unique_ptr<CErrorMessage>> read;
    // The row is not bound to buffers here, so Read fetches its columns one by one.
    FetchedRow row(names);
    for (int rowNumber = 1;; ++rowNumber)
    {
        const SQLRETURN rc = statement.Fetch();
        if (rc == SQL_NO_DATA)
            break;
        if (!CheckResult(rc, statement, "Import - Exec1"))
            return FALSE;
        row.Read(statement);
        auto event = std::make_unique<CErrorMessage>();
        BOOL good = TRUE;
        // Reads a number and keeps its low 16 bits. Signed and unsigned 32-bit values both pass,
        // so -1 gives 65535. After a first failure good stays FALSE and the remaining calls return
        // 0, which is harmless because the row is refused at its end.
        auto small = [&](const char* column) {
            long long value = 0;
            good = good && row.Whole(column, INT32_MIN, UINT32_MAX, value);
            return static_cast<unsigned>(value) & 0xFFFFu;
        };
        auto flag = [&](const EventFlag& f) {
            BYTE& bits = (*event).*f.bits;
            // The lowest bit of the column decides, so 1 and 3 set the flag and 2 clears it.
            bits = static_cast<BYTE>((small(f.column) & 1) ? (bits | f.mask) : (bits & ~f.mask));
        };
        for (const EventText& t : kEventTexts)
        {
            // A text over the limit is refused, never cut.
            if (CharacterCount(row.Text(t.column)) > 254)
                good = FALSE;
            event->SetText(t.index, row.Text(t.column).GetString());
        }
        const unsigned valueType = small("ValueType") & 3;
        unsigned level = small("EventLevel");
        // An event class outside 1 to 3 is no reason to refuse the row; it becomes 3.
        if (level < 1 || level > 3)
            level = 3;
        // The old type and class are cleared first, then the type goes to the lowest two bits and
        // the class above them. Type 1 with class 2 gives 1 | 8 = 9.
        event->m_flags = static_cast<BYTE>(
            (event->m_flags & ~(CErrorMessage::kFlagValueType | CErrorMessage::kFlagClass)) | valueType |
            (level << 2));
        for (const EventFlag& f : kEventFlags)
            flag(f);
        const unsigned boundType = small("BoundType");
        // Kinds 0 to 7 are kept and anything above becomes 1.
        event->m_kind = static_cast<BYTE>(boundType < 8 ? boundType : 1);
        long long groups = 0;
        // The group mask takes the full check of its range, as cutting a wider number would change
        // the groups.
        good = good && row.Whole("Gr", 0, kWordMax, groups);
        event->m_groupMask = static_cast<WORD>(groups);
        double low = 0;
        double high = 0;
        good = good && row.Number("MinValue", low) && row.Number("MaxValue", high);
        // A range turned round is closed at its upper end: 10 to 5 becomes 5 to 5. With low at or
        // below high from here on, the long case below needs to test one side of each bound.
        if (low > high)
            low = high;
        if (valueType == kValueLong)
        {
            // Truncated toward zero; a bound no long can hold is refused.
            good = good && std::trunc(low) >= INT32_MIN && std::trunc(high) <= INT32_MAX;
            if (good)
            {
                event->m_rangeLow.SetLong(static_cast<LONG>(std::trunc(low)));
                event->m_rangeHigh.SetLong(static_cast<LONG>(std::trunc(high)));
            }
        }
        else if (valueType == kValueFloat)
        {
            // Tested before the conversion, since a double beyond the range of float has no
            // defined float value.
            good =
                good && std::fabs(low) <= 3.4028234663852886e38 && std::fabs(high) <= 3.4028234663852886e38;
            event->m_rangeLow.SetFloat(static_cast<float>(low));
            event->m_rangeHigh.SetFloat(static_cast<float>(high));
        }
        for (const EventFlag& f : kEventExtras)
            flag(f);
        long long id = 0;
        good = good && row.Whole("EventID", INT32_MIN, UINT32_MAX, id);
        event->m_variableId = static_cast<DWORD>(id);
        // The checks above merely gather into good; the decision falls here, so the message names
        // the row and not the column.
        if (!good)
        {
            m_error.Format("%s: row %d", Message(IDS_STATION_IMPORT_FAILED).GetString(), rowNumber);
            return FALSE;
        }
        read.push_back(std::move(event));
    }
    for (auto& event : read)
        events.Add(event.release());
    return TRUE;
}

// Returns FALSE in every case, so that a row's action can refuse and end the query in one
// statement.
BOOL CExpImp::Refuse(const CString& message, int row)
{
    CString where;
    where.Format(" (row %d)", row);
    m_error = message + where;
    return FALSE;
}

namespace
{
// Runs one SELECT of the named columns and hands every row to the action; FALSE at the first
// failure (the action's or the database's).
template <class Action>
BOOL SelectRows(CExpImp& gateway, const std::vector<const char*>& columns, const CString& from,
                const std::vector<std::string>& arguments, const char* label, Action action)
{
    // The quote is asked from the source once for all the columns of the query.
    const CString quote = ExpImpQuote(gateway);
    CString select;
    for (const char* column : columns)
        select += CString(select.IsEmpty() ? "SELECT " : ",") + ExpImpColumnText(column, quote);
    select += " " + from;
    CStatement statement(gateway);
    if (!gateway.CheckResult(statement.Prepare(select.GetString()), statement, label))
        return FALSE;
    // Arguments fill the question marks of the from part in their order and must be set before the
    // execution.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (!gateway.CheckResult(statement.SetTextParam(static_cast<SQLUSMALLINT>(i + 1), arguments[i]),
                                 statement, label))
            return FALSE;
    if (!gateway.CheckResult(statement.Execute(), statement, label))
        return FALSE;
    // The buffers are bound after the execution and before the first fetch, as Bind asks the
    // driver about the result's columns.
    FetchedRow row(columns);
    row.Bind(statement, gateway.m_hdbc);
    // The number counts the rows of this query from 1. The conditions leave rows out, so a
    // message's row is a row of the query and not a position in the table.
    for (int number = 1;; ++number)
    {
        const SQLRETURN rc = statement.Fetch();
        if (rc == SQL_NO_DATA)
            return TRUE;
        if (!gateway.CheckResult(rc, statement, label))
            return FALSE;
        row.Read(statement);
        // The action runs while the statement is still open. When it refuses, it has set m_error
        // itself where there is something to say; nothing is added here.
        if (!action(row, number))
            return FALSE;
    }
}

const char* const kNameTooLong = "A name of the table is longer than 63 characters";
const char* const kBadNumber = "A number of the table is out of range";

// Asks the row's numbers one after another and keeps the first column that does not fit its
// range, so that the refusal can name it.
class NumberCheck
{
public:
    explicit NumberCheck(const FetchedRow& row) : m_row(row) {}
    // After the first column that does not fit, later calls read nothing and return 0. The values
    // may be used once Bad() has been found null. The default range takes a 32-bit number in its
    // signed and its unsigned form.
    long long Whole(const char* column, long long min = INT32_MIN, long long max = UINT32_MAX)
    {
        long long value = 0;
        if (!m_bad && !m_row.Whole(column, min, max, value))
            m_bad = column;
        return value;
    }
    // A condition of its own on a column already read.
    void Require(bool holds, const char* column)
    {
        // Shares the rule of Whole: the first failure is kept and later ones do not replace it.
        if (!m_bad && !holds)
            m_bad = column;
    }
    const char* Bad() const { return m_bad; }

private:
    const FetchedRow& m_row;
    const char* m_bad = nullptr;
};

// The columns the variable reader asks for (from version 334 also PMakerGroup and Sconst).
const char* const kVariableColumns[] = {
    "StationName",
    "BufferName",
    "PMakerName",
    "DDEItemName",
    "Offset",
    "PropBit",
    "PMakerType",
    "Store",
    "Dependent",
    "OPC_Unc_Mask",
    "ActivatedBy",
    "StoringSel",
    "MinInputName",
    "MaxInputName",
    "LoName",
    "LoloName",
    "HiName",
    "HihiName",
    "CheckValid",
    "CritMessLo",
    "EndEessIfInvalid",
    "ArchiveMess",
    "NotAccesible",
    "PhysicalUnit",
    "MeasureUnit",
    "CompUnit",
    "UseTimeInArchive",
    "RegardlessOfValid",
    "SoftSchedulAllowed",
    "FitValueHi",
    "FitValueLo",
    "BoundsInPercent",
    "ValuesInPercent",
    "AditionalCompute",
    "Lo",
    "LoLo",
    "Hi",
    "HiHi",
    "ValidMin",
    "ValidMax",
    "MinInput",
    "MaxInput",
    "DeadBand",
    "MinShow",
    "MaxShow",
    "MaxEngineer",
    "MinEngineer",
    "Lconst",
    "MeasureMax",
    "MeasureMin",
    "SendToSys",
    "StoreWithTime",
    "TimePmakerName",
    "Compute",
    "Compk",
    "Compq",
    "Autosave",
    "StoreOdbc",
    "PassLevel",
    "TextComment",
    "ValidPMakerName",
    "Const",
    "Confirm",
    "Readonly",
    "DdeReadonly",
    "UseDdeExtValid",
    "UseDerDdeExtValid",
    "SmoothType",
    "CompAditional",
    "MasterArchVar",
    "CheckArchTraffic",
    "ArchStation",
    "FitValue",
    "WarnMessHi",
    "CritMessHi",
    "MultigroupMessage",
    "AdditionalMuldiv",
    "EffectOnWarn",
    "WarnMessLo",
    "EffectOnCrit",
    "ConfirmWarn",
    "ConfirmCrit",
    "WarningLevel",
    "CriticalLevel",
    "ChangeOnlyArchDead",
    "Shownew",
    "Dearch",
    "AverragePer",
    "TimeFiltr",
    "Interval",
    "MasterPmName",
    "ArchPeriod",
    "ActivInterval",
    "ArchCheckTime",
    "ArchCheckQuant",
    "ArchTableNum",
    "MinRange",
    "MaxRange",
    "DeadBandArch",
    "ConstType",
    "ComputeByRanges",
    "PMakerID",
};

// Reads one variable's row into a variable of its own, asking the row's numbers in the order
// they always were asked, so that a refusal names the first column that does not fit.
class VariableReader
{
public:
    VariableReader(const FetchedRow& row, int version) : m_row(row), m_numbers(row), m_version(version) {}

    // Everything but the name and the placement, into the variable of a block of a server of
    // the kind; the raw range of the scaling into rawMax and rawMin.
    void Read(CPMakerConf& v, CPMArchComplex& archive, int serverKind, LongOrFloat& rawMax,
              LongOrFloat& rawMin)
    {
        // The order is needed and not just a habit. ReadIdentity sets the value type, the percent
        // flags and the engineering range that ReadLimits works with, and ReadOptions sets
        // SmoothType, which ReadArchiving branches on.
        ReadIdentity(v, serverKind);
        ReadLimits(v, archive, rawMax, rawMin);
        ReadOptions(v);
        ReadArchiving(v, archive);
    }
    // The first column that did not fit, or null.
    const char* Bad() const { return m_numbers.Bad(); }

private:
    // Brings the signed and the unsigned form to one value: -1 and 4294967295 both give
    // 0xFFFFFFFF. Callers with narrower fields pass a range or mask the result.
    DWORD Whole(const char* column, long long min = INT32_MIN, long long max = UINT32_MAX)
    {
        return static_cast<DWORD>(m_numbers.Whole(column, min, max));
    }
    double Real(const char* column)
    {
        double value = 0;
        // The number goes through Require, so a column that is no number is noted by name like a
        // whole out of range.
        m_numbers.Require(m_row.Number(column, value), column);
        return value;
    }
    float AsFloat(const char* column)
    {
        const double value = Real(column);
        m_numbers.Require(std::fabs(value) <= 3.4028234663852886e38, column);
        return static_cast<float>(value);
    }
    void Typed(const char* column, int type, LongOrFloat& out)
    {
        // The column is read before the type is looked at, so a text that is no number refuses the
        // row even for a variable whose type does not use it. The output then stays as it was for
        // types other than long and float.
        const double value = Real(column);
        if (type == kValueFloat)
        {
            m_numbers.Require(std::fabs(value) <= 3.4028234663852886e38, column);
            out.SetFloat(static_cast<float>(value));
        }
        else if (type == kValueLong)
        {
            // Tested on the truncated value, so 2147483647.9 still fits a long and gives
            // 2147483647. Outside the range the conversion would be undefined, so it is left out
            // and the column noted.
            const bool fits = std::trunc(value) >= INT32_MIN && std::trunc(value) <= INT32_MAX;
            m_numbers.Require(fits, column);
            if (fits)
                out.SetLong(static_cast<LONG>(std::trunc(value)));
        }
    }
    // Any whole number passes and its lowest bit counts; the array's size comes from the argument,
    // so a group can grow without a change here.
    template <std::size_t N> void Flags(const VariableFlag (&flags)[N], PMakerFlags& f)
    {
        for (const VariableFlag& flag : flags)
            flag.set(f, static_cast<BYTE>(Whole(flag.column) & 1));
    }

    // The identifier, the engineering range, the place in the block, the device type, the
    // texts and the checks.
    void ReadIdentity(CPMakerConf& v, int serverKind)
    {
        PMakerFlags& f = v.Flags;
        v.PMakerID = Whole("PMakerID");
        // Read ahead of the limits, which are taken as percentages or as plain values according to
        // ValuesInPercent.
        f.BoundsInPercent = Whole("BoundsInPercent") & 1;
        f.ValuesInPercent = Whole("ValuesInPercent") & 1;
        // Two bits hold the value type. It is kept in m_type too, for the typed columns of the
        // later parts.
        m_type = static_cast<int>(Whole("ConstType") & 3);
        f.ConstType = static_cast<BYTE>(m_type);
        Typed("MaxEngineer", m_type, v.MaxEngineer);
        Typed("MinEngineer", m_type, v.MinEngineer);
        v.Offset = static_cast<WORD>(Whole("Offset", 0, kWordMax));
        f.Dependent = Whole("Dependent") & 1;
        f.CheckArchTraffic = Whole("CheckArchTraffic") & 1;
        v.SetText(2, CutCharacters(m_row.Text("DDEItemName"), 63));
        f.PropBit = Whole("PropBit") & 7;
        // Read and checked whatever the server is, so a number over 255 refuses the row even where
        // the server's kind replaces it below.
        const BYTE typeColumn = static_cast<BYTE>(Whole("PMakerType", 0, kByteMax));
        v.PMakerType = serverKind == SysDescription::kDdeServer       ? 128
                       : serverKind == SysDescription::kProcessMemory ? 129
                       : serverKind == SysDescription::kOpcServer     ? 127
                                                                      : typeColumn;
        f.Store = Whole("Store") & 1;
        v.OPC_Unc_Mask = static_cast<BYTE>(Whole("OPC_Unc_Mask", 0, kByteMax));
        const DWORD activatedBy = Whole("ActivatedBy") & 0xF;
        // Four bits are read but 0 to 3 are valid: 5 becomes 0, while 19 loses its upper bit first
        // and becomes 3.
        f.ActivatedBy = static_cast<BYTE>(activatedBy > 3 ? 0 : activatedBy);
        f.StoringSel = Whole("StoringSel") & 3;
        // SetText takes the same index the writer passed to GetText, so both sides stay in step
        // through the one table.
        for (const VariableText& t : kVariableTexts)
            v.SetText(t.index, CutCharacters(m_row.Text(t.column), t.limit));
        Flags(kCheckFlags, f);
    }

    // The limits: back from percent, or in the value type; the constants and the raw range.
    void ReadLimits(CPMakerConf& v, CPMArchComplex& archive, LongOrFloat& rawMax, LongOrFloat& rawMin)
    {
        const PMakerFlags& f = v.Flags;
        for (const VariableLimit& limit : kVariableLimits)
        {
            // The same branch as in the writer: the flag read from this very row says how its
            // limits were written.
            if (f.ValuesInPercent)
                (v.*limit.fromPercent)(AsFloat(limit.column), v.*limit.field);
            else
                Typed(limit.column, m_type, v.*limit.field);
        }
        // The archive's dead band follows the rule of the limits but belongs to the archive
        // object, so it is no entry of their table.
        if (f.ValuesInPercent)
            v.PercentToSpan(AsFloat("DeadBandArch"), archive.DeadBandArch);
        else
            Typed("DeadBandArch", m_type, archive.DeadBandArch);
        if (m_type == kValueText)
            v.Sconst = m_version >= 334 ? CutCharacters(m_row.Text("Sconst"), 63) : CString();
        Typed("Lconst", m_type, v.Lconst);
        // Returned to the caller and not stored, because the scaling is set after the whole row
        // has been read and checked.
        Typed("MeasureMax", m_type, rawMax);
        Typed("MeasureMin", m_type, rawMin);
        // The writer fills these columns under the same condition; for other variables the
        // archive's range stays as it was made.
        if (f.Dependent || f.CheckArchTraffic)
        {
            Typed("MinRange", m_type, archive.MinRange);
            Typed("MaxRange", m_type, archive.MaxRange);
        }
    }

    // Sending, conversion, saving, writing, smoothing, messages and their levels, the group.
    void ReadOptions(CPMakerConf& v)
    {
        PMakerFlags& f = v.Flags;
        Flags(kSendFlags, f);
        // Read for every variable. The caller replaces the conversion through SetScaling where it
        // is to be computed from the ranges.
        v.Compk = AsFloat("Compk");
        v.Compq = AsFloat("Compq");
        Flags(kSaveFlags, f);
        v.PassLevel = static_cast<WORD>(Whole("PassLevel", 0, kWordMax));
        Flags(kWriteFlags, f);
        f.SmoothType = Whole("SmoothType") & 3;
        v.CompAditional = AsFloat("CompAditional");
        Flags(kMessageFlags, f);
        const DWORD warning = Whole("WarningLevel") & 3;
        // Two bits give 0 to 3 and 0 is no level, so an empty column or a value such as 4 becomes
        // 1. CriticalLevel follows the same rule.
        f.WarningLevel = static_cast<BYTE>(warning ? warning : 1);
        const DWORD critical = Whole("CriticalLevel") & 3;
        f.CriticalLevel = static_cast<BYTE>(critical ? critical : 1);
        if (m_version >= 334)
            v.PMakerGroup = Whole("PMakerGroup");
    }

    // The smoothing's period or filter time, and the archiving columns.
    void ReadArchiving(CPMakerConf& v, CPMArchComplex& archive)
    {
        // The period is read for type 2 and the filter time for every other type, where an empty
        // column gives 0. The variable must already have its smoothing object, as GetSmooth is
        // used without a test.
        if (v.Flags.SmoothType == 2)
        {
            const double period = Real("AverragePer");
            const bool fits = std::trunc(period) >= INT32_MIN && std::trunc(period) <= INT32_MAX;
            m_numbers.Require(fits, "AverragePer");
            // A period that does not fit is noted in the check and not converted, since the cast
            // would be undefined.
            if (fits)
                v.GetSmooth()->SetAverragePer(static_cast<LONG>(std::trunc(period)));
        }
        else
            v.GetSmooth()->SetTimeFiltr(AsFloat("TimeFiltr"));
        // Read for every variable, also where the writer left the columns NULL; those give 0 or an
        // empty text.
        archive.Interval = static_cast<LONG>(Whole("Interval"));
        archive.MasterPmName = CutCharacters(m_row.Text("MasterPmName"), 63);
        archive.ArchPeriod = static_cast<WORD>(Whole("ArchPeriod", 0, kWordMax));
        archive.ActivInterval = static_cast<WORD>(Whole("ActivInterval", 0, kWordMax));
        archive.ArchCheckTime = static_cast<LONG>(Whole("ArchCheckTime"));
        archive.ArchCheckQuant = static_cast<WORD>(Whole("ArchCheckQuant", 0, kWordMax));
        archive.ArchTableNum = static_cast<BYTE>(Whole("ArchTableNum", 0, kByteMax));
    }

    const FetchedRow& m_row;
    NumberCheck m_numbers;
    int m_version;
    // Set by ReadIdentity and used by the parts that follow it.
    int m_type = 0;
};

// What the caller's stations held before an import, so that a failure can take back what was
// added to them.
class ImportUndo
{
public:
    // Notes counts and not copies. That is enough because the import adds to the caller's stations
    // and blocks and removes nothing from them.
    explicit ImportUndo(const std::vector<CStation*>& stations)
    {
        for (CStation* station : stations)
        {
            m_blockCounts.emplace_back(station, station->GetDbsCount());
            for (int b = 0; b < station->GetDbsCount(); ++b)
                m_variableCounts.emplace_back(station->GetDbs(b), station->GetDbs(b)->GetVariableCount());
        }
    }
    // Deletes from the end until the old count is reached: a block that had 5 variables and now
    // has 8 loses the last three. It relies on additions standing at the end. Stations built by
    // the import are not treated here, as their unique pointers free them.
    void TakeBack() const
    {
        for (auto& [block, count] : m_variableCounts)
            while (block->GetVariableCount() > count)
            {
                delete block->GetVariable(block->GetVariableCount() - 1);
                block->GetVariableArray().RemoveAt(block->GetVariableCount() - 1);
            }
        for (auto& [station, count] : m_blockCounts)
            while (station->GetDbsCount() > count)
            {
                delete station->GetDbs(station->GetDbsCount() - 1);
                station->GetDbsArray().RemoveAt(station->GetDbsCount() - 1);
            }
    }

private:
    std::vector<std::pair<CStation*, int>> m_blockCounts;
    std::vector<std::pair<CDbs*, int>> m_variableCounts;
};

// Compares names exactly and returns the first match, or null when there is none.
CStation* FindStation(const std::vector<CStation*>& stations, const CString& name)
{
    for (CStation* station : stations)
        if (station->StationName == name)
            return station;
    return nullptr;
}
} // namespace

CString CExpImp::BadNumber(const char* column) const
{
    CString text;
    text.Format("%s: column %s of table %s", kBadNumber, column, m_table.GetString());
    return text;
}

BOOL CExpImp::ImportStations(CObArray& list)
{
    // Everything is built apart and handed over only when the whole table has been read.
    std::vector<std::unique_ptr<CStation>> built;
    // The places that blocks and variables can go to: the caller's stations first, then those read
    // in step 3. The pointers are borrowed, from the list or from built.
    std::vector<CStation*> stations;
    // The walk begins at index 1, so element 0 of the list takes no part in the name checks or in
    // the placement.
    for (INT_PTR i = 1; i < list.GetSize(); ++i)
        if (auto* station = dynamic_cast<CStation*>(list[i]))
            stations.push_back(station);
    // Must be taken before step 4, the first that can add to the caller's stations. Steps 1 to 3
    // work on objects of their own, which is why their failures return without TakeBack.
    const ImportUndo undo(stations);
    ImportedDescriptions descriptions;
    if (!ImportDescriptions(descriptions) || !ImportVariants(descriptions))
        return FALSE;
    // The last station read is handed on to step 4 as the place for blocks that name no station;
    // the last block goes to step 5 in the same way.
    CStation* currentStation = nullptr;
    if (!ImportStationRows(descriptions, stations, built, currentStation))
        return FALSE;
    CDbs* currentBlock = nullptr;
    if (!ImportBlocks(stations, currentStation, currentBlock) || !ImportVariables(stations, currentBlock))
    {
        undo.TakeBack();
        return FALSE;
    }
    for (auto& station : built)
        list.Add(station.release());
    // Reached after all five steps, when the list has become the owner of the new stations.
    return TRUE;
}

// Step 1: the server descriptions of the table.
BOOL CExpImp::ImportDescriptions(ImportedDescriptions& descriptions)
{
    // Each station has one row with variant 0, so this condition meets a server once per station
    // that uses it and leaves out block and variable rows.
    const CString variantZero = "FROM " + m_table + " WHERE VariantNumber = 0";
    return SelectRows(*this, {"ServerName", "ServerType", "VariantCount", "ServerSwitchAuto"}, variantZero,
                      {}, "Import- Exec2", [&](const FetchedRow& row, int number) {
                          const CString name = row.Text("ServerName");
                          if (CharacterCount(name) > 63)
                              return Refuse(kNameTooLong, number);
                          // Several stations can share a server; the first row describes it and
                          // the others are skipped.
                          if (descriptions.count(name.GetString()))
                              return TRUE;
                          // The kind is the column's first letter, as the table writes it.
                          CString type = row.Text("ServerType").Left(1);
                          type.MakeUpper();
                          // No description is built for these two letters. Step 3 then looks for
                          // such a server among the configured ones.
                          if (type == "M" || type == "S")
                              return TRUE;
                          // The switch is a byte: a wider number is refused, never cut to its low
                          // byte, which would turn 256 into "off".
                          NumberCheck numbers(row);
                          // An empty text would pass as 0, so a missing count is refused
                          // expressly.
                          numbers.Require(!row.Text("VariantCount").IsEmpty(), "VariantCount");
                          const long long count = numbers.Whole("VariantCount", 0, kByteMax);
                          const long long switchAuto = numbers.Whole("ServerSwitchAuto", 0, kByteMax);
                          if (numbers.Bad())
                              return Refuse(BadNumber(numbers.Bad()), number);
                          auto d = std::make_unique<SysDescription>();
                          // D and O have kinds of their own; every other letter that came this
                          // far, and an empty column too, gives a block server.
                          d->SetKind(type == "D"   ? SysDescription::kDdeServer
                                     : type == "O" ? SysDescription::kOpcServer
                                                   : SysDescription::kBlockServer);
                          d->SetName(name.GetString());
                          d->SetVariantCount(static_cast<int>(count));
                          d->ServerSwitchAuto = static_cast<BYTE>(switchAuto);
                          descriptions[name.GetString()] = std::move(d);
                          return TRUE;
                      });
}

// Step 2: their connection variants.
BOOL CExpImp::ImportVariants(ImportedDescriptions& descriptions)
{
    // One query per server found in step 1. The variant count must be set by then, as it bounds
    // the numbers accepted below.
    for (auto& [name, d] : descriptions)
    {
        std::vector<const char*> columns = {"VariantName",     "VariantNumber", "VariantServer",
                                            "VariantShare",    "VariantEXE",    "VariantTopic",
                                            "VariantComputer", "VariantNet",    "VariantNetRestr"};
        // The column exists from version 335 on; asking an older table for it would make the whole
        // query fail.
        if (m_version >= 335)
            columns.push_back("VariantCLSID");
        SysDescription* description = d.get();
        // The name is bound as a parameter, so it may hold any character. Rows with a BufferName
        // belong to blocks and are left out.
        if (!SelectRows(*this, columns, "FROM " + m_table + " WHERE ServerName = ? AND BufferName IS NULL",
                        {name}, "Import- Exec2", [&](const FetchedRow& row, int number) {
                            long long variant = -1;
                            // A row without a number, or with one beyond the count, is skipped and
                            // does not stop the import. With a count of 3 the numbers 0 to 2 are
                            // taken. Stations sharing a server repeat its variants, and a later
                            // row overwrites an earlier one.
                            if (row.Text("VariantNumber").IsEmpty() ||
                                !row.Whole("VariantNumber", 0, description->GetVariantCount() - 1, variant))
                                return TRUE;
                            const int v = static_cast<int>(variant);
                            static const struct
                            {
                                const char* column;
                                SysDescription::VariantText text;
                            } texts[] = {{"VariantName", SysDescription::kVariantName},
                                         {"VariantServer", SysDescription::kVariantServer},
                                         {"VariantShare", SysDescription::kVariantShare},
                                         {"VariantEXE", SysDescription::kVariantEXE},
                                         {"VariantTopic", SysDescription::kVariantTopic},
                                         {"VariantComputer", SysDescription::kVariantComputer}};
                            for (const auto& t : texts)
                                description->SetVariantText(t.text, v, CutCharacters(row.Text(t.column), 63));
                            description->SetVariantText(
                                SysDescription::kVariantCLSID, v,
                                m_version >= 335 ? CutCharacters(row.Text("VariantCLSID"), 63).GetString()
                                                 : "");
                            long long net = 0;
                            if (!row.Whole("VariantNet", INT32_MIN, UINT32_MAX, net))
                                return Refuse(kBadNumber, number);
                            CString letter = row.Text("VariantNetRestr").Left(1);
                            letter.MakeUpper();
                            // L and N switch the network option on and decide the net flag
                            // themselves. X switches it off and takes the flag from VariantNet.
                            // Any other letter leaves both as they were.
                            if (letter == "L" || letter == "N")
                            {
                                description->SetNetworkOption(v, TRUE);
                                description->SetVariantNet(v, letter == "N");
                            }
                            else if (letter == "X")
                            {
                                description->SetNetworkOption(v, FALSE);
                                description->SetVariantNet(v, (net & 1) != 0);
                            }
                            return TRUE;
                        }))
            return FALSE;
    }
    return TRUE;
}

// Step 3: the stations.
BOOL CExpImp::ImportStationRows(const ImportedDescriptions& descriptions, std::vector<CStation*>& stations,
                                std::vector<std::unique_ptr<CStation>>& built, CStation*& currentStation)
{
    return SelectRows(*this,
                      {"StationName", "CompHome", "StAttr1", "StAttr2", "StAttr3", "StAttr4", "CompBridge",
                       "TypeComm", "ServerName", "SwitchAuto"},
                      "FROM " + m_table +
                          " WHERE BufferName IS NULL AND PMakerName IS NULL AND StationName IS NOT NULL AND "
                          "VariantNumber = 0",
                      {}, "Import- Exec2", [&](const FetchedRow& row, int number) {
                          const CString name = row.Text("StationName");
                          if (CharacterCount(name) > 63)
                              return Refuse(kNameTooLong, number);
                          // Looks through the caller's stations and those read so far, so a name
                          // may neither repeat within the table nor meet an existing station.
                          if (FindStation(stations, name))
                              return Refuse(Message(IDS_EXCHANGE_STATION_TAKEN), number);
                          auto station = std::make_unique<CStation>();
                          station->StationName = name;
                          station->CompBridge = CutCharacters(row.Text("CompBridge"), 11);
                          SplitHomeComputers(row.Text("CompHome"), station->CompHome);
                          NumberCheck numbers(row);
                          // The elements of a braced list are evaluated from left to right, so the
                          // first bad attribute is the one named.
                          const long long a[4] = {
                              numbers.Whole("StAttr1", 0, kWordMax), numbers.Whole("StAttr2", 0, kWordMax),
                              numbers.Whole("StAttr3", 0, kWordMax), numbers.Whole("StAttr4", 0, kWordMax)};
                          const long long typeComm = numbers.Whole("TypeComm", 0, kByteMax);
                          const long long switchAuto = numbers.Whole("SwitchAuto", 0, kByteMax);
                          if (numbers.Bad())
                              return Refuse(BadNumber(numbers.Bad()), number);
                          station->StAttr1 = static_cast<WORD>(a[0]);
                          station->StAttr2 = static_cast<WORD>(a[1]);
                          station->StAttr3 = static_cast<WORD>(a[2]);
                          station->StAttr4 = static_cast<WORD>(a[3]);
                          station->TypeComm = static_cast<BYTE>(typeComm);
                          station->SwitchAuto = static_cast<BYTE>(switchAuto);
                          const CString server = row.Text("ServerName");
                          const auto found = descriptions.find(server.GetString());
                          // The table's own description wins over a configured server of the same
                          // name; the configured ones are asked when the table has none, and may
                          // be missing altogether.
                          const SysDescription* description =
                              found != descriptions.end() ? found->second.get()
                              : m_configuredServers       ? m_configuredServers->Find(server.GetString())
                                                          : nullptr;
                          if (!description)
                          {
                              CString text;
                              text.Format(Message(IDS_EXCHANGE_NO_SERVER).GetString(), name.GetString(),
                                          server.GetString());
                              AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
                              // The user has been told in the message box, so no second text is
                              // left for the caller.
                              m_error.Empty();
                              return FALSE;
                          }
                          // Each station gets a copy of its own, so two stations on one server
                          // share no description object.
                          station->SetDescription(new SysDescription(*description));
                          currentStation = station.get();
                          stations.push_back(station.get());
                          // From here built owns the station, while stations and currentStation
                          // point to it until the import ends.
                          built.push_back(std::move(station));
                          return TRUE;
                      });
}

// Step 4: the data blocks, each into the station it names (or the current one).
BOOL CExpImp::ImportBlocks(const std::vector<CStation*>& stations, CStation*& currentStation,
                           CDbs*& currentBlock)
{
    std::vector<const char*> blockColumns = {"StationName", "BufferName", "BufferSize", "Period",
                                             "Hysterezis",  "ExpireTime", "BuffAttr1",  "BuffAttr2"};
    // Older tables lack the column; convert is then 0 below and the flag is cleared.
    if (m_version >= 336)
        blockColumns.push_back("Convert_VT_BOOL");
    return SelectRows(
        *this, blockColumns, "FROM " + m_table + " WHERE PMakerName IS NULL AND BufferName IS NOT NULL", {},
        "Import- Exec3", [&](const FetchedRow& row, int number) {
            const CString name = row.Text("BufferName");
            if (CharacterCount(name) > 63 || CharacterCount(row.Text("StationName")) > 63)
                return Refuse(kNameTooLong, number);
            // Held by a unique pointer until it is placed, so each refusal below frees it.
            auto block = std::make_unique<CDbs>();
            block->BufferName = name;
            NumberCheck numbers(row);
            const long long size = numbers.Whole("BufferSize", 0, kWordMax);
            const long long period = numbers.Whole("Period");
            const long long expire = numbers.Whole("ExpireTime");
            const long long a1 = numbers.Whole("BuffAttr1", 0, kWordMax);
            const long long a2 = numbers.Whole("BuffAttr2", 0, kWordMax);
            double hysteresis = 0;
            // Joins two conditions under one column name: the text must be a number, and the
            // number must fit a float before it is converted.
            numbers.Require(row.Number("Hysterezis", hysteresis) &&
                                std::fabs(hysteresis) <= 3.4028234663852886e38,
                            "Hysterezis");
            const long long convert = m_version >= 336 ? numbers.Whole("Convert_VT_BOOL") : 0;
            if (numbers.Bad())
                return Refuse(BadNumber(numbers.Bad()), number);
            block->BufferSize = static_cast<WORD>(size);
            block->Period = static_cast<DWORD>(period);
            block->Hysterezis = static_cast<float>(hysteresis);
            block->ExpireTime = static_cast<LONG>(expire);
            block->BuffAttr1 = static_cast<WORD>(a1);
            block->BuffAttr2 = static_cast<WORD>(a2);
            if (convert & 1)
                block->BlockFlags |= CDbs::kConvert_VT_BOOL;
            else
                block->BlockFlags &= static_cast<BYTE>(~CDbs::kConvert_VT_BOOL);
            const CString stationName = row.Text("StationName");
            if (stationName.IsEmpty())
            {
                // A block that names no station goes into the current one, unless strict placement
                // is asked for or there is none yet.
                if (m_strictPlacement || !currentStation)
                    return Refuse(Message(IDS_EXCHANGE_NO_STATION), number);
            }
            else
            {
                // A named station also becomes the current one, so following rows without a name
                // join it.
                currentStation = FindStation(stations, stationName);
                if (!currentStation)
                {
                    CString text;
                    text.Format(Message(IDS_EXCHANGE_NOT_PLACED).GetString(), "Buffer", name.GetString());
                    return Refuse(text, number);
                }
            }
            // Block names must be unique within a station, counting the blocks it had before the
            // import; two stations may use the same name.
            for (int b = 0; b < currentStation->GetDbsCount(); ++b)
                if (currentStation->GetDbs(b)->BufferName == name)
                    return Refuse(Message(IDS_EXCHANGE_BLOCK_TAKEN), number);
            // Noted before the release, as the variables of step 5 may need it when their row
            // names no place. The station takes the block over on the next line.
            currentBlock = block.get();
            currentStation->AddDbs(block.release());
            return TRUE;
        });
}

BOOL CExpImp::ImportVariables(std::vector<CStation*>& stations, CDbs*& currentBlock)
{
    std::vector<const char*> columns(std::begin(kVariableColumns), std::end(kVariableColumns));
    // Both columns came with version 334, and VariableReader makes the same test before it asks
    // for them.
    if (m_version >= 334)
    {
        columns.push_back("PMakerGroup");
        columns.push_back("Sconst");
    }
    // Names must be unique over the whole table, whatever station or block they belong to.
    std::unordered_set<std::string> imported;
    // Placement looks the named station and its block up by name: every row names them, and a
    // station may hold many blocks. A station's blocks are indexed when it is first named; of
    // equal names the first block counts, as a walk from the first block would find it.
    std::unordered_map<std::string, std::vector<CStation*>> stationsByName;
    // A list per name, since the caller's stations are not checked for equal names here; step 3
    // guards just the new ones.
    for (CStation* station : stations)
        stationsByName[station->StationName.Str()].push_back(station);
    std::unordered_map<const CStation*, std::unordered_map<std::string, int>> blocksByName;
    auto blocksOf = [&](CStation* station) -> const std::unordered_map<std::string, int>& {
        auto [blocks, added] = blocksByName.try_emplace(station);
        // Walks backwards so that the lowest index is written last and stays. For the blocks A, B,
        // A the entry for A is first 2 and then 0. The index is made once per station, which holds
        // because this step adds no blocks.
        if (added)
            for (int b = station->GetDbsCount() - 1; b >= 0; --b)
                blocks->second[station->GetDbs(b)->BufferName.Str()] = b;
        return blocks->second;
    };
    // The named station's block becomes the current one; FALSE when the row names none.
    auto place = [&](const FetchedRow& row) {
        const CString& stationName = row.Text("StationName");
        const CString& blockName = row.Text("BufferName");
        BOOL placed = FALSE;
        // A row that lacks the station or the block name is not looked up, and the current block
        // stays.
        const auto named = stationName.IsEmpty() || blockName.IsEmpty()
                               ? stationsByName.end()
                               : stationsByName.find(stationName.Str());
        if (named != stationsByName.end())
            for (CStation* station : named->second)
            {
                // Each block a walk would examine becomes the current one: up to the found
                // block, else the station's last.
                const int count = station->GetDbsCount();
                if (count == 0)
                    continue;
                const auto& blocks = blocksOf(station);
                const auto found = blocks.find(blockName.Str());
                placed = placed || found != blocks.end();
                // The current block moves even when the name is not found. In a station with the
                // blocks A and B, a row asking for C leaves B current and reports FALSE; strict
                // placement then refuses the row, otherwise the variable goes into B.
                currentBlock = station->GetDbs(found != blocks.end() ? found->second : count - 1);
            }
        return placed;
    };
    return SelectRows(
        *this, columns, "FROM " + m_table + " WHERE PMakerName IS NOT NULL", {}, "Import- Exec4",
        [&](const FetchedRow& row, int number) {
            const CString& name = row.Text("PMakerName");
            if (CharacterCount(name) > 63 || CharacterCount(row.Text("StationName")) > 63 ||
                CharacterCount(row.Text("BufferName")) > 63)
                return Refuse(kNameTooLong, number);
            // insert reports whether the name was new, so one step both checks and remembers it.
            if (!imported.insert(name.GetString()).second)
                return Refuse(Message(IDS_PMAKER_NAME_TAKEN), number);
            // Placement: the named station's block, else the current block unless strict.
            if (!place(row) && (m_strictPlacement || !currentBlock))
            {
                CString text;
                text.Format(Message(IDS_EXCHANGE_NOT_PLACED).GetString(), "PMaker", name.GetString());
                return Refuse(text, number);
            }
            // Not null here: either place has just set it, or the test above refused a missing
            // one.
            CDbs* block = currentBlock;
            // A process variable of its own, as the sheet makes one: the project's variable list
            // takes it up when the sheet's stations are installed.
            std::unique_ptr<CPMakerConf> v = std::make_unique<CPMaker>(block);
            // Kept under its full type, as the reader fills fields that the variable's own archive
            // pointer does not show.
            auto* archive = new CPMArchComplex;
            v->SetArchive(archive);
            // Must be there before the reader runs, since ReadArchiving writes into the smoothing
            // object.
            v->SetSmooth(new CPMSmooth);
            v->SetText(0, name.GetString());
            // The server's kind decides the device type in ReadIdentity. Without a description the
            // block server is assumed, which leaves the type to the table's column.
            const SysDescription* description =
                block->GetOwner() ? block->GetOwner()->GetDescription() : nullptr;
            LongOrFloat rawMax;
            LongOrFloat rawMin;
            VariableReader reader(row, m_version);
            reader.Read(*v, *archive, description ? description->GetKind() : SysDescription::kBlockServer,
                        rawMax, rawMin);
            // The variable has not joined the block yet, so a refusal frees it with its pointer.
            if (reader.Bad())
                return Refuse(BadNumber(reader.Bad()), number);
            const PMakerFlags& f = v->Flags;
            // Done after the whole row is read, since it needs flags from three groups, the raw
            // range and the engineering range together. Without both flags the factors read from
            // Compk and Compq stay in force.
            if (f.Compute && f.ComputeByRanges)
            {
                if (f.AditionalCompute)
                    v->SetScaling(rawMax, rawMin, v->CompAditional, f.AdditionalMuldiv);
                else
                    v->SetScaling(rawMax, rawMin, 1.0f, TRUE);
            }
            CPMakerConf* added = v.release();
            // The variable is added first and made consistent afterwards, when it already belongs
            // to its block. From here a later failure removes it through ImportUndo, or together
            // with the new station or block that holds it.
            block->AddVariable(added);
            added->MakeConsistent();
            return TRUE;
        });
}
