#pragma once
// The common insert, done in the leaf's own bytes: the entry joins a leaf
// that has room for it, and no node above it changes (it is not the new last
// entry of a leaf its parent names in an entry). Every page it reads is one
// whose bytes passed the checks a full decode makes before a change.
// Anything else (a split, a duplicate, damage, a form encode would not write)
// makes it return false without writing, for the full rewrite to do or refuse.

#include "jet/index/IndexPageStore.h"

#include <cstdint>
#include <span>

namespace jet {

// The entry's key and row pointer must already be valid (length, page range);
// checkUnique asks for the unique-key check against its neighbours.
bool insertInPlace(IndexPageStore& store, uint32_t root, std::span<const uint8_t> key, uint32_t dataPage,
                   uint8_t dataRow, bool checkUnique);

}  // namespace jet
