#pragma once
// Complete event files shaped like the ones scoring programs prepare, and
// player databases, for demos and tests. The same options and seed always
// give the same rows.
//
// An event holds Section (letters A, B, ... and identifiers 1, 2, ...),
// Tables (one row a table), RoundData (the movement's rows, by section, then
// round, then table), Settings (one row), PlayerNames, PlayerNumbers (one row
// a seat, N E S W, not yet entered: Number empty, Processed true) and an
// empty ReceivedData.

#include "tools/eventmaker/Movement.h"

#include <cstdint>
#include <string>

namespace korvex::maker {

enum class NameSource { Table, Nbo };

struct EventOptions {
    int sections = 2;
    int tables = 7;  // a section
    int rounds = 7;
    int boardsPerRound = 3;
    MovementKind movement = MovementKind::Mitchell;
    bool textIdentifiers = false;  // Section identifiers as Text(4) instead of Long
    NameSource names = NameSource::Table;  // Settings.BM2NameSource 0, or 1 for the NBO database
    int players = -1;  // rows of PlayerNames; -1: five for each table
    std::uint32_t seed = 1;
};

inline constexpr int kMaxSections = 78;  // what the event schedule holds
inline constexpr int kMaxTables = 99;
inline constexpr int kMaxBoard = 255;  // board, table and round numbers are sent as bytes
inline constexpr int kMaxPlayers = 100000;

// Throws std::invalid_argument naming the option at fault.
void checkEventOptions(const EventOptions& options);

// Creates the event file at `path`, which must not exist (jet::Error 3204).
// Bad options throw std::invalid_argument before anything is written.
void makeEvent(const std::string& path, const EventOptions& options);

// Creates a player database: table PlayerNameDatabase with `players` rows of
// distinct IDs (10000-99999) and "Surname, First" names.
void makePlayerDatabase(const std::string& path, int players, std::uint32_t seed);

}  // namespace korvex::maker
