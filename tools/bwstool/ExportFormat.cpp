/*
 * Turns stored values into export text: escapeText backslash-escapes the four characters that
 * would split a field or line, and exportField picks a form by value type.
 */
#include "ExportFormat.h"

namespace bwstool {

std::string escapeText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string exportField(const jet::Value& value)
{
    switch (value.type()) {
    // A text field holding \N is written \\N, so it never reads back as Null.
    case jet::ValueType::Null: return "\\N";
    case jet::ValueType::Boolean: return value.asBool() ? "1" : "0";
    case jet::ValueType::Text: return escapeText(value.asText());
    default: return value.toText();
    }
}

}  // namespace bwstool
