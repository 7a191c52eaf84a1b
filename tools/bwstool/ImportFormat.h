#pragma once
// Reading back what `bwstool export` writes (ExportFormat.h): lines of
// tab-separated fields, each field in the form its column's type is written
// in, \N for Null.

#include "jet/Database.h"
#include "jet/Value.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bwstool {

// A field that is not in the form its column is written in; the text says why.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The fields of one line, split at its tabs, still escaped.
std::vector<std::string_view> splitFields(std::string_view line);
// A text field with its \\ \t \r \n escapes undone; throws FieldError for any other escape.
std::string unescapeText(std::string_view field);
// The value a field stands for in `column`; throws FieldError.
jet::Value importField(const jet::Column& column, std::string_view field);

}  // namespace bwstool
