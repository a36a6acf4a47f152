#pragma once
// The acquisition description that the strip chart and the rate meter hand to
// the counting operations: per channel the element and x-ray line measured,
// the beam current and the detector deadtime. The displays fill only the beam
// current; the simulated instrument reads the beam current and the deadtime.

#include <QString>
#include <array>

struct SampleChannel {
    QString ElementSymbol;
    QString XraySymbol;
    float BeamCurrent = 0.0f;  // nA
    float Deadtime = 0.0f;     // s
};

struct SampleSetup {
    static constexpr int MaxChannels = 32;
    std::array<SampleChannel, MaxChannels + 1> Channels;  // 1-based, channel c of a count

    // Channel `c`, or an empty channel for a number outside 1..MaxChannels.
    const SampleChannel& channel(int c) const {
        static const SampleChannel none;
        return c >= 1 && c <= MaxChannels ? Channels[c] : none;
    }
};
