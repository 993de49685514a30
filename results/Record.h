#pragma once
// The record check: a run's record (schema 1 or 2, as docs/results-record.md
// lists its keys) parsed from its JSON text and held to its layout
// before anything of it reaches a store. A record is taken whole or refused
// whole, with its first bad key named, so that a station's operator knows
// which writer to mend.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvane_results {

struct CheckedEntry {
    std::string name;
    std::string result;                   // "pass" or "fail"
    std::optional<double> value;
    std::optional<std::string> unit;
    std::optional<double> low;
    std::optional<double> high;
    std::optional<std::string> limitSource;
    std::optional<double> timeS;
    std::optional<std::string> error;
};

struct CheckedRecord {
    int schema = 0;
    std::string id;                       // schema 2: its UUID; schema 1: SHA-256 of the file's bytes
    std::int64_t timeUs = 0;              // the timestamp, microseconds since 1970 UTC
    std::string timestamp;                // as written
    std::string library;
    std::string station;                  // where the tester is
    std::string stationName;              // which bench ran it (schema 1: as the writer of the store names it)
    std::optional<std::string> product;
    std::optional<std::string> handsetSerial;
    std::optional<std::string> tester;
    std::string clock;
    std::string result;                   // "pass", "fail" or "stopped"
    bool done = true;                     // schema 1: true (a fail counts as done)
    std::optional<double> testerS;
    double wallS = 0.0;
    bool hasLimitSet = false;
    std::string limitSetName;
    std::string limitSetVersion;
    std::string limitSetSha256;
    std::vector<CheckedEntry> entries;
    std::string json;                     // the record's text, whole
};

// Parses and checks a record's text. stationNameOfSchema1 names the bench of
// a schema-1 record (which has no station_name); it must not be empty then.
// Throws StoreError (Kind::Refused) whose line names the first bad key, such
// as "results[3].value: not a finite number" or "station_name: missing".
CheckedRecord CheckRecord(std::string_view text, const std::string& stationNameOfSchema1);

}  // namespace talvane_results
