#pragma once
// A random source that returns the values a test chose, in order, and notes
// every call, so a test can check both the order of the draws and how many
// values a routine took.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "sending/RandomSource.h"

namespace korvex::test {

class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<float> values) : m_values(std::move(values)) {}

    float next() override
    {
        m_calls += 'n';
        if (m_next == m_values.size()) {
            ADD_FAILURE() << "drew more than the " << m_values.size() << " scripted values";
            return 0.0f;
        }
        return m_values[m_next++];
    }
    void reseedFromClock() override { m_calls += 'R'; }
    void fixedStart() override { m_calls += 'F'; }

    // One letter per call: n next, R reseed, F fixed start.
    const std::string& calls() const { return m_calls; }
    std::size_t unused() const { return m_values.size() - m_next; }

private:
    std::vector<float> m_values;
    std::size_t m_next = 0;
    std::string m_calls;
};

// A value r for which d(n) = floor(r * n) + 1 is k: the middle of k's share
// of 0..1, far from both edges.
inline float valueFor(int k, int n)
{
    return (static_cast<float>(k) - 0.5f) / static_cast<float>(n);
}

}  // namespace korvex::test
