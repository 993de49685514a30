# Caller input and tester replies at the edges, on every surface.
talvane_add_test(NAME edge_test STATIC SOURCES edge/EdgeCountTest.cpp edge/EdgeNumberTest.cpp edge/EdgeReplyTest.cpp
  edge/EdgeIntegerTest.cpp edge/EdgeStringTest.cpp edge/EdgePointerTest.cpp)
