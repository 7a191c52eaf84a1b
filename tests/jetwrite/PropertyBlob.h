/*
 * Builds a column property blob byte by byte, with every number little-endian: a four-byte header,
 * one chunk tagged 0x80 that lists the two property names, then one chunk tagged 0x01 per Property
 * carrying its column name and a single entry. Each chunk starts with a 32-bit length that counts
 * its own 6-byte header, and a Property refers to its name by position in that list.
 */
#pragma once
// Column property blobs (MSysObjects.LvProp) as Access lays them out, for
// tests that give columns a DefaultValue or Required.

#include "jet/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jetwrite {

// Low byte first: 0x1234 becomes 0x34, 0x12.
inline void add16(jet::Blob& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void add32(jet::Blob& b, std::uint32_t v)
{
    add16(b, static_cast<std::uint16_t>(v));
    add16(b, static_cast<std::uint16_t>(v >> 16));
}
// Each ASCII character becomes two bytes, the character then zero; the uint8_t cast keeps a char
// above 127 from sign-extending into the high byte.
inline jet::Blob ucs2(const std::string& ascii)
{
    jet::Blob b;
    for (char c : ascii)
        add16(b, static_cast<std::uint8_t>(c));
    return b;
}

struct Property {
    const char* column;
    std::uint16_t name;  // index into {"Required", "DefaultValue"}
    std::uint8_t type;
    jet::Blob value;
};

// An LvProp blob as Access lays it out.
inline jet::Blob propertyBlob(const std::vector<Property>& properties)
{
    // Worked size: Required gives 2+16 bytes and DefaultValue 2+24, so names is 44 bytes and the
    // name chunk's length field holds 50.
    jet::Blob blob = {'M', 'R', '2', 0};
    jet::Blob names;
    for (const char* n : {"Required", "DefaultValue"}) {
        const jet::Blob u = ucs2(n);
        add16(names, static_cast<std::uint16_t>(u.size()));
        names.insert(names.end(), u.begin(), u.end());
    }
    add32(blob, static_cast<std::uint32_t>(6 + names.size()));
    add16(blob, 0x80);
    blob.insert(blob.end(), names.begin(), names.end());
    for (const Property& p : properties) {
        const jet::Blob name = ucs2(p.column);
        jet::Blob body;
        add32(body, static_cast<std::uint32_t>(6 + name.size()));
        add16(body, static_cast<std::uint16_t>(name.size()));
        body.insert(body.end(), name.begin(), name.end());
        // The entry length 8 counts its own two bytes, the zero, the type, the name index and the
        // value-size field.
        add16(body, static_cast<std::uint16_t>(8 + p.value.size()));
        body.push_back(0);
        body.push_back(p.type);
        add16(body, p.name);
        add16(body, static_cast<std::uint16_t>(p.value.size()));
        body.insert(body.end(), p.value.begin(), p.value.end());
        add32(blob, static_cast<std::uint32_t>(6 + body.size()));
        add16(blob, 0x01);
        blob.insert(blob.end(), body.begin(), body.end());
    }
    return blob;
}

}  // namespace jetwrite
