# The library's exchanges with the tester (src/exchange, src/parse): replies
# split into fields, and the status poll's paced waits on a clock of the
# test's own.
talvane_add_test(NAME parse_test STATIC SOURCES exchange/ParseTest.cpp)
talvane_add_test(NAME exchange_test STATIC SOURCES exchange/ExchangeTest.cpp)
talvane_add_test(NAME status_poll_test STATIC SOURCES exchange/StatusPollTest.cpp)
