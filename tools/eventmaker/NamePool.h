#pragma once
// Player names and numbers for generated events, drawn from a fixed
// generator so that a seed always gives the same players. Names use ASCII and
// Latin-1 letters only: text index keys are built for those.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace korvex::maker {

struct Player {
    std::int32_t id = 0;
    std::string first;
    std::string last;
};

class NamePool {
public:
    explicit NamePool(std::uint32_t seed) : m_rng(seed) {}

    // A number in [0, n); the same sequence on every platform.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(m_rng() % n); }

    // `count` players with distinct numbers in [firstId, lastId], in random order.
    // Throws std::invalid_argument when the range is too small.
    std::vector<Player> players(int count, std::int32_t firstId, std::int32_t lastId);

    template <typename T>
    void shuffle(std::vector<T>& items)
    {
        for (std::size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[below(static_cast<std::uint32_t>(i))]);
    }

private:
    std::mt19937 m_rng;
};

}  // namespace korvex::maker
