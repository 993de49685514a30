#pragma once
// The six NI-488.2 calls of the simulated bus, on board 0 and its devices, as
// a driver library exports them (drivers/simbus, and the simulated station
// that carries the bus inside): each takes the bus lock, applies the faults a
// test asked for, sets the exported status words and writes one transcript
// line. A face calls them and nothing else.

namespace sim::bus {

int Ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
int Ibonl(int ud, int value);
int Ibtmo(int ud, int value);
int Ibwait(int ud, int mask);
int Ibwrt(int ud, const void* buffer, long count);
int Ibrd(int ud, void* buffer, long count);

}  // namespace sim::bus
