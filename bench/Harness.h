#pragma once
// What every benchmark of talvane shares: the driver whose calls do nothing,
// reached directly for the floors, and cases that pair a call of the library
// with its floor, so that one run gives the ratio of each.
//
// A floor is what the same work costs without the library: the driver calls
// that the library makes, made directly with the same bytes, and the reply
// read with atof; for the splitters, one pass with memchr that emplaces each
// field into a std::vector<std::string>. Before it is timed, each pair runs
// once against the recording driver and must make the same calls.

#include "NullGpib.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

// The null driver's calls, for the floors (the library binds its own).
struct NullDriver {
    int (*ibwrt)(int ud, const void* buffer, long count);
    int (*ibrd)(int ud, void* buffer, long count);
    int (*ibwait)(int ud, int mask);
    const volatile long* ibcntl;
    NullGpibSetReply setReply;
    NullGpibRecord record;
    NullGpibTakeLog takeLog;
};
const NullDriver& Driver();

// The descriptor that the library's open gets from the null driver.
constexpr int kDescriptor = 1;

void SetReply(const std::string& bytes);

// n fields "-1.2346E+01" joined by commas, as the tester averages an array.
std::string Fields(int n);

// A case: the library's call and its floor, each one pass of the work.
// prepare runs before either is timed (reply, connection); the two must then
// make the same driver calls. maxRatio and maxExcessNs are the targets.
struct Pair {
    const char* name;
    void (*prepare)();
    void (*talvane)();
    void (*floor)();
    double maxRatio;
    double maxExcessNs;  // 0: none
};
void Register(const Pair& pair);

// Rows of the table that are not a pair: the demo plan and the heap.
struct Row {
    std::string name;
    std::string talvane;
    std::string floor;
    std::string ratio;
    std::string target;
    bool met;
};
void AddRow(const Row& row);

void RegisterSplitCases();
void RegisterFlatCases();
void RegisterMemberCases();
// The line's figures over a store of 1 M measurements, against SQL on the
// same file, and the program's page of it (a build with the results store).
void RegisterLineCases();
// The heap row calls each of the measured pairs.
void RegisterPlanAndHeap(const std::vector<Pair>& measured);

// The child process of the demo plan case: runs the plan on the simulated
// tester and prints what it measured. Returns the exit status.
int RunDemoPlanChild(const char* variant);

}  // namespace bench
