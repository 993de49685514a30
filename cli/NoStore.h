#pragma once
// What the program says where its build has no results store (the Windows
// build: Debian offers neither SQLite nor libpq for that target), when asked
// for `results` or `--store`. One line, the same wherever it is said.

namespace talvane_cli {

inline constexpr const char kNoResultsStore[] =
    "this build has no results store (no SQLite or PostgreSQL for Windows): write the record with --json FILE "
    "and store it with `talvane results add FILE` on a Linux station";

}  // namespace talvane_cli
