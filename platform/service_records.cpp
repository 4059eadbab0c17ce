/*
 * Logs service activity in one RecordState per engine. Add appends numbered, time-stamped records
 * and trims old ones, while Violation fills a separate list. All and Violations return the live
 * vectors, whose elements may move on the next addition; Of returns copies.
 */
#include "service_records.h"

#include "device_clock.h"
#include "engine.h"
#include "per_engine.h"
#include "time.h"

namespace engine {

namespace {

struct RecordState {
    std::vector<ServiceRecord> records;
    std::vector<std::string> violations;
    uint64_t next = 1;
    size_t capacity = 20000;
};

RecordState& State() { return PerEngine<RecordState>(); }

}  // namespace

void ServiceRecords::Add(std::string_view service, std::string_view what, std::string_view detail) {
    RecordState& s = State();
    // A capacity of 0 turns trimming off. A full list of 20000 loses 5001 records at once, so the
    // costly shift at the front is rare; the + 1 removes at least one from a tiny list.
    if (s.capacity && s.records.size() >= s.capacity)
        s.records.erase(s.records.begin(), s.records.begin() + static_cast<long>(s.records.size() / 4 + 1));
    s.records.push_back(ServiceRecord{s.next++, std::string(service), std::string(what), std::string(detail),
                                      Time::RealTime(), DeviceClock::Now()});
}

void ServiceRecords::Violation(std::string_view service, std::string_view text) {
    State().violations.push_back(std::string(service) + ": " + std::string(text));
}

const std::vector<ServiceRecord>& ServiceRecords::All() { return State().records; }

std::vector<ServiceRecord> ServiceRecords::Of(std::string_view service, std::string_view what) {
    std::vector<ServiceRecord> out;
    for (const ServiceRecord& r : State().records)
        if (r.service == service && (what.empty() || r.what == what)) out.push_back(r);
    return out;
}

const std::vector<std::string>& ServiceRecords::Violations() { return State().violations; }

void ServiceRecords::SetCapacity(size_t maxRecords) { State().capacity = maxRecords; }

}  // namespace engine
