#pragma once
// How many generated inputs a test that makes them runs: all of them in an
// ordinary build; an eighth where the sanitizers are on, whose build checks
// memory and undefined behaviour rather than the rules, runs several times
// slower, and is followed by the fuzz targets, which go on where these stop.

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

constexpr int generatedRounds(int rounds) {
    return sanitized ? rounds / 8 : rounds;
}

} // namespace testing_support
