/*
 * Builds a list of players with distinct random numbers, each with a first and last name taken
 * from two fixed name tables. Every draw comes from the pool's one generator, so the same seed
 * gives the same list. A candidate number is drawn and thrown away if already used, and only a new
 * number draws its two names, so the number of generator calls depends on how often numbers
 * repeat.
 */
#include "tools/eventmaker/NamePool.h"

#include <set>
#include <stdexcept>

namespace korvex::maker {

namespace {

// Short enough that "First Last" fits 18 characters.
const char* const kFirstNames[] = {
    "Anna", "Björn", "Chloé", "David", "Elena", "Frank", "Greta", "Hugo", "Inès", "Jonas",
    "Karin", "Lars", "Maria", "Nils", "Olga", "Pierre", "Rosa", "Sören", "Tomás", "Ute",
    "Véra", "Willem", "Zoë", "Ángel", "Émile", "Jürgen", "Mónica", "Øyvind", "Ramón", "Sophie",
};
const char* const kLastNames[] = {
    "Andersen", "Bauer", "Castaño", "Dubois", "Eriksson", "Fischer", "García", "Hansen", "Ibáñez", "Jensen",
    "König", "Lefèvre", "Müller", "Núñez", "Olsen", "Petit", "Quintero", "Roux", "Schäfer", "Thérault",
    "Ullmann", "Vogel", "Weiß", "Yates", "Zoller", "Ødegård", "Brønstad", "François", "Peña", "Strauß",
};

// The array is taken by reference so that N is its element count; one draw from the pool picks the
// entry.
template <std::size_t N>
const char* pick(NamePool& pool, const char* const (&names)[N])
{
    return names[pool.below(N)];
}

}  // namespace

std::vector<Player> NamePool::players(int count, std::int32_t firstId, std::int32_t lastId)
{
    // The range's size is worked out in 64 bits so that lastId - firstId + 1 cannot overflow
    // int32. For example, firstId 1 and lastId 10 allow at most 10 players, and a negative count
    // is refused.
    if (count < 0 || static_cast<std::int64_t>(lastId) - firstId + 1 < count)
        throw std::invalid_argument("not enough player numbers for " + std::to_string(count) + " players");
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(lastId) - firstId + 1);
    std::set<std::int32_t> used;
    std::vector<Player> out;
    while (static_cast<int>(out.size()) < count) {
        const std::int32_t id = firstId + static_cast<std::int32_t>(below(span));
        if (!used.insert(id).second)
            continue;
        out.push_back({id, pick(*this, kFirstNames), pick(*this, kLastNames)});
    }
    return out;
}

}  // namespace korvex::maker
