#pragma once
// The one failure type of the engine. Every failure carries a number and a
// description up to the routine that reports it to the operator as
// "Error N (description) in procedure ...". The numbers follow the ones that
// Access users know for the common cases; the descriptions are our own.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace jet {

namespace err {
inline constexpr int kOverflow = 6;           // value does not fit the target type
inline constexpr int kSubscript = 9;          // subscript out of range
inline constexpr int kTypeMismatch = 13;      // value cannot be converted
inline constexpr int kNoCurrentRow = 3021;    // cursor is before the first or after the last row
inline constexpr int kDuplicateKey = 3022;    // a unique index already holds this key
inline constexpr int kFileNotFound = 3024;    // no file at that path
inline constexpr int kNotDatabase = 3049;     // not an Access database at all
inline constexpr int kFileInUse = 3051;       // cannot open the file (permissions, sharing)
inline constexpr int kNoSuchTable = 3078;     // no table of that name
inline constexpr int kReadOnly = 3027;        // the database is opened read-only
inline constexpr int kFieldTooSmall = 3163;   // text longer than the column allows
inline constexpr int kRowLocked = 3260;       // file stayed locked by another process
inline constexpr int kUpdateWithoutEdit = 3020;  // Update or setField without Edit or AddNew
inline constexpr int kRecordTooLarge = 3047;  // a row would not fit a page
inline constexpr int kFieldNotUpdatable = 3164;  // e.g. an autonumber
inline constexpr int kObjectClosed = 3420;    // a closed database or recordset used again
inline constexpr int kRequiredNull = 3314;    // Null in a column whose Required property is set
inline constexpr int kWriteConflict = 3197;  // another process changed the row since it was read
inline constexpr int kRelatedRecordsExist = 3200;     // a changed key that rows of another table still use
inline constexpr int kRelatedRecordRequired = 3201;  // no row of the referenced table holds the key
inline constexpr int kRecordDeleted = 3167;   // another process deleted the current row
inline constexpr int kNoSuchField = 3265;     // no field of that name
inline constexpr int kUnrecognisedFormat = 3343;  // a format this engine does not read
inline constexpr int kPassword = 3031;        // password-protected or encrypted
inline constexpr int kIo = 3043;              // disk or network error
inline constexpr int kDiskFull = 3026;        // no space left on the disk
inline constexpr int kInvalidUseOfNull = 94;  // a Null where a number is needed
// One number per kind of file the engine refuses, so the operator can tell them apart.
inline constexpr int kEmptyFile = 3901;       // the file has no bytes at all
inline constexpr int kTruncatedFile = 3902;   // shorter than its header, or not whole pages
inline constexpr int kJet3Format = 3903;      // Access 97 (Jet 3)
inline constexpr int kAceFormat = 3904;       // Access 2007 and later (.accdb)
inline constexpr int kEncrypted = 3905;       // pages are RC4-encrypted
inline constexpr int kCorrupt = 3906;         // a page, pointer or length inside the file is wrong
// 3907 and 3908 belong to the index code (IndexErrors.h).
inline constexpr int kBrokenHandle = 3909;    // a failed commit could not be undone; reopen the database
inline constexpr int kUnrecoveredJournal = 3910;  // an interrupted update waits in the journal beside the file
inline constexpr int kUnsupported = 3911;     // a limit or a feature of the format this engine does not handle
}  // namespace err

// Besides the text, what the operator needs to act on: the table involved,
// the damaged page, and for a failed system call the OS error number. Each is
// known only where the failure is found or passes through, and the text never
// changes when one is added.
class Error : public std::exception {
public:
    Error(int number, std::string description)
        : m_number(number), m_description(std::move(description)) {}

    int number() const noexcept { return m_number; }
    const std::string& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

    const std::optional<std::string>& table() const noexcept { return m_table; }
    std::optional<std::uint32_t> page() const noexcept { return m_page; }
    int osError() const noexcept { return m_osError; }  // errno of the failed call, 0 when none

    Error& withTable(std::string name) & { m_table = std::move(name); return *this; }
    Error&& withTable(std::string name) && { m_table = std::move(name); return std::move(*this); }
    Error& withPage(std::uint32_t page) & { m_page = page; return *this; }
    Error&& withPage(std::uint32_t page) && { m_page = page; return std::move(*this); }
    Error& withOsError(int error) & { m_osError = error; return *this; }
    Error&& withOsError(int error) && { m_osError = error; return std::move(*this); }

private:
    int m_number;
    std::string m_description;
    std::optional<std::string> m_table;
    std::optional<std::uint32_t> m_page;
    int m_osError = 0;
};

// Runs f; a failure on the way out names `table` unless something deeper
// already named one (a long value's or an index's own table).
template <class F>
decltype(auto) inTable(const std::string& table, F&& f)
{
    try {
        return f();
    } catch (Error& e) {
        if (!e.table())
            e.withTable(table);
        throw;
    }
}

}  // namespace jet
