/*
 * Classifies a database file from page 0 and extracts its Jet 4 settings. readHeader reads at most
 * the first 0xA0 bytes. It rejects each kind of file it cannot read with its own error code, in a
 * fixed order: empty, foreign signature, too short to name, other engine or version, truncated. It
 * then unmasks the header with kHeaderMask, reads the settings, and rejects encrypted or
 * password-protected files.
 */
#include "jet/format/Header.h"

#include "jet/format/Bytes.h"
#include "jet/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace jet {

const std::array<std::uint8_t, 128> kHeaderMask = {
    0xB5, 0x6F, 0x03, 0x62, 0x61, 0x08, 0xC2, 0x55, 0xEB, 0xA9, 0x67, 0x72, 0x43, 0x3F, 0x00, 0x9C,
    0x7A, 0x9F, 0x90, 0xFF, 0x80, 0x9A, 0x31, 0xC5, 0x79, 0xBA, 0xED, 0x30, 0xBC, 0xDF, 0xCC, 0x9D,
    0x63, 0xD9, 0xE4, 0xC3, 0x7B, 0x42, 0xFB, 0x8A, 0xBC, 0x4E, 0x86, 0xFB, 0xEC, 0x37, 0x5D, 0x44,
    0x9C, 0xFA, 0xC6, 0x5E, 0x28, 0xE6, 0x13, 0xB6, 0x8A, 0x60, 0x54, 0x94, 0x7B, 0x36, 0xF5, 0x72,
    0xDF, 0xB1, 0x77, 0xF4, 0x13, 0x43, 0xCF, 0xAF, 0xB1, 0x33, 0x34, 0x61, 0x79, 0x5B, 0x92, 0xB5,
    0x7C, 0x2A, 0x05, 0xF1, 0x7C, 0x99, 0x01, 0x1B, 0x98, 0xFD, 0x12, 0x4F, 0x4A, 0x94, 0x6C, 0x3E,
    0x60, 0x26, 0x5F, 0x95, 0xF8, 0xD0, 0x89, 0x24, 0x85, 0x67, 0xC6, 0x1F, 0x27, 0x44, 0xD2, 0xEE,
    0xCF, 0x65, 0xED, 0xFF, 0x07, 0xC7, 0x46, 0xA1, 0x78, 0x16, 0x0C, 0xED, 0xE9, 0x2D, 0x62, 0xD4,
};

namespace {

constexpr std::size_t kMaskStart = dbheader::kMaskStart;
constexpr std::size_t kHeaderBytes = 0xA0;  // everything the checks look at
constexpr std::uint32_t kMinPages = 3;      // header, global map, catalog definition

const char kJetName[] = "Standard Jet DB";
const char kAceName[] = "Standard ACE DB";
const char kMsisamName[] = "MSISAM Database";

// The comparison spans all 16 bytes, so the terminating NUL must match too, and a name that merely
// starts the same way does not match.
bool nameIs(const std::uint8_t* at, const char* name) { return std::memcmp(at, name, dbheader::kEngineNameLength) == 0; }

[[noreturn]] void truncated()
{
    throw Error(err::kTruncatedFile, "the database file is truncated: it ends before its first pages are complete");
}

}  // namespace

Header readHeader(const PageSource& source)
{
    const std::uint64_t size = source.size();
    if (size == 0)
        throw Error(err::kEmptyFile, "the database file is empty");

    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderBytes)));
    source.read(0, head.data(), head.size());

    // Recognise the kind of file from as much of the signature as there is.
    static const std::uint8_t kSignature[4] = {0x00, 0x01, 0x00, 0x00};
    // A file shorter than the signature is compared only over the bytes it has. So a two-byte file
    // starting 00 01 reaches the truncation test below instead of being reported as foreign.
    const std::size_t sigSeen = std::min<std::size_t>(head.size(), sizeof kSignature);
    if (std::memcmp(head.data() + dbheader::kSignature, kSignature, sigSeen) != 0)
        throw Error(err::kNotDatabase, "not an Access database: the file does not start with an Access header");
    if (head.size() < kMaskStart) {
        // Example: a 10-byte file leaves 6 bytes of the name, and if those 6 match the start of
        // the Jet or ACE name, the file counts as a truncated database.
        const std::size_t nameSeen = head.size() > dbheader::kEngineName
                                         ? std::min<std::size_t>(head.size() - dbheader::kEngineName,
                                                                 dbheader::kEngineNameLength)
                                         : 0;
        if (std::memcmp(head.data() + dbheader::kEngineName, kJetName, nameSeen) == 0 ||
            std::memcmp(head.data() + dbheader::kEngineName, kAceName, nameSeen) == 0)
            truncated();
        throw Error(err::kNotDatabase, "not an Access database: the file does not start with an Access header");
    }
    const std::uint8_t* name = head.data() + dbheader::kEngineName;
    const std::uint32_t version = Bytes(head.data(), head.size()).u32(dbheader::kVersion);
    if (nameIs(name, kAceName))
        throw Error(err::kAceFormat, "not a Jet 4 database: Access 2007 and later (.accdb, ACE) files are not supported");
    if (nameIs(name, kMsisamName))
        throw Error(err::kUnrecognisedFormat, "not a Jet 4 database: Microsoft Money (MSISAM) files are not supported");
    if (!nameIs(name, kJetName))
        throw Error(err::kNotDatabase, "not an Access database: the file does not start with an Access header");
    if (version == 0)
        throw Error(err::kJet3Format, "not a Jet 4 database: Access 97 (Jet 3) files are not supported");
    // Versions are checked only after the engine name. So a file with the Jet name and version 0
    // is reported as Jet 3, while versions 2 to 6 are reported as ACE.
    if (version >= 2 && version <= 6)
        throw Error(err::kAceFormat, "not a Jet 4 database: Access 2007 and later (.accdb, ACE) files are not supported");
    if (version != 1)
        throw Error(err::kUnrecognisedFormat, "not a Jet 4 database: unknown file format version " + std::to_string(version));
    // The size test also requires a whole number of pages, so a file cut off inside a page counts
    // as truncated.
    if (size < kMinPages * kPageSize || size % kPageSize != 0)
        truncated();

    // After the size test, head holds all 0xA0 bytes, which covers the 128 masked bytes starting
    // at 0x18.
    for (std::size_t i = 0; i < kHeaderMask.size(); ++i)
        head[kMaskStart + i] ^= kHeaderMask[i];
    const Bytes b(head.data(), head.size());
    Header h;
    h.codePage = b.u16(dbheader::kCodePage);
    h.databaseKey = b.u32(dbheader::kDatabaseKey);
    h.sortOrder = b.u16(dbheader::kSortOrder);
    h.sortVersion = b.u8(dbheader::kSortVersion);
    std::uint64_t bits = b.u64(dbheader::kCreated);
    // memcpy copies the 64-bit pattern into the double without breaking aliasing rules.
    std::memcpy(&h.created, &bits, sizeof bits);
    if (h.databaseKey != 0)
        throw Error(err::kEncrypted, "the database is encrypted; encrypted databases are not supported");

    // The password is stored XORed with the whole days of the creation date.
    std::uint8_t dateMask[4] = {0, 0, 0, 0};
    // The range test keeps the conversion to int32 defined; NaN, infinities and far-off dates
    // leave the mask at zero. Example: created 36526.5 truncates to 36526 = 0x8EAE, so the mask
    // bytes are AE 8E 00 00.
    if (std::isfinite(h.created) && h.created > -2147483648.0 && h.created < 2147483647.0) {
        const auto days = static_cast<std::uint32_t>(static_cast<std::int32_t>(h.created));
        for (int i = 0; i < 4; ++i)
            dateMask[i] = static_cast<std::uint8_t>(days >> (8 * i));
    }
    for (std::size_t i = 0; i < dbheader::kPasswordLength; ++i) {
        const std::uint8_t raw = b.u8(dbheader::kPassword + i);
        // A byte passes when it is zero or equals its mask byte, so a password area of zeros and
        // one holding the repeated mask both pass.
        if (raw != 0 && (raw ^ dateMask[i % 4]) != 0)
            throw Error(err::kPassword, "the database is protected by a password; such databases are not supported");
    }
    return h;
}

}  // namespace jet
