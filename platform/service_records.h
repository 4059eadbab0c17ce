#pragma once
// What the simulated services did, for tests and scenarios: one record per
// request and answer (a fetch, an activation, an analytics event, later an ad
// request), and a list of violations: things a real service or store review
// would hold against the game. Tests assert on records and on "no violations".
// Per engine; records are capped (the oldest go first), violations are not.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ServiceRecord {
    uint64_t sequence = 0;  // from 1, never reused in a run
    std::string service;    // "remote-config", "dependencies", "analytics.app" ...
    std::string what;       // "fetch", "fetch-failed", "activate", "event" ...
    std::string detail;
    double realTime = 0;    // the engine's real clock
    double wallTime = 0;    // the device clock
};

class ServiceRecords {
public:
    static void Add(std::string_view service, std::string_view what, std::string_view detail = {});
    static void Violation(std::string_view service, std::string_view text);

    static const std::vector<ServiceRecord>& All();
    // Records of one service (and of one kind, when `what` is not empty), oldest first.
    static std::vector<ServiceRecord> Of(std::string_view service, std::string_view what = {});
    static const std::vector<std::string>& Violations();
    static void SetCapacity(size_t maxRecords);
};

}  // namespace engine
