#pragma once
// Records for the store's tests: a schema-2 record of a run, with as many
// measurements as asked, its keys as the demo writes them.

#include <common/Uuid.h>

#include <nlohmann/json.hpp>

#include <string>

namespace talvane_results_test {

struct RunShape {
    std::string stationName = "bench-1";
    std::string serial = "SN0001";
    std::string product = "GSM900 handset";
    std::string timestamp = "2026-12-23T19:20:01+00:00";
    std::string result = "pass";
    int entries = 3;
    double base = 30.0;
};

inline nlohmann::json MakeRecord(const RunShape& shape = {})
{
    nlohmann::json entries = nlohmann::json::array();
    for (int i = 0; i < shape.entries; ++i)
        entries.push_back({{"name", "tx_power_pcl_" + std::to_string(i)},
                           {"result", "pass"},
                           {"value", shape.base + i * 0.25},
                           {"unit", "dBm"},
                           {"limits", {{"low", shape.base - 2.0}, {"high", shape.base + 20.0}}},
                           {"limit_source", "3GPP TS 45.005 4.1.1"},
                           {"time_s", 0.125},
                           {"error", nullptr}});
    return {{"schema", 2},
            {"id", *talvane_common::NewUuidV4()},
            {"timestamp", shape.timestamp},
            {"library", "1.0.0.1"},
            {"station", "simulated (scenario normal, seed 1)"},
            {"handset_serial", shape.serial},
            {"tester", "Talvane,CMU,1,1.0"},
            {"clock", "bus clock of the simulated station"},
            {"result", shape.result},
            {"done", true},
            {"station_name", shape.stationName},
            {"product", shape.product},
            {"limit_set", {{"name", "demo"}, {"version", "1"}, {"sha256", std::string(64, 'a')}}},
            {"tester_s", 28.5},
            {"wall_s", 0.5},
            {"results", entries}};
}

inline std::string MakeRecordText(const RunShape& shape = {})
{
    return MakeRecord(shape).dump();
}

}  // namespace talvane_results_test
